/*
 * Runs the small text helpers against tables of inputs and expected results: date parsing across
 * zones and forms, reply-prefix stripping in its pointer, array and sized forms, line escaping,
 * line-start prefix search, header parameters, folded header reading and in-place character swaps.
 * The date tests fix the local zone through ZoneGuard. The header-reading test feeds
 * ReadHeaderLine from g_lines through installed callbacks and puts kNoMessageLines back when it
 * ends.
 */
#include "core/small_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// 2000-03-05 14:07:33 UTC.
constexpr time_t kMarch5 = 952265253;

// Sets the clock hook's local zone for one scope; the destructor puts LocalZoneOffsetNow back
// rather than the hook found before, so two guards do not nest.
struct ZoneGuard {
  explicit ZoneGuard(int (*zone)()) { g_clockHooks.localZoneOffset = zone; }
  ~ZoneGuard() { g_clockHooks.localZoneOffset = LocalZoneOffsetNow; }
};

}  // namespace

TEST(ParseDate, ZonesAndForms) {
  // A time with no zone is read as local: 14:07:33 an hour east is 13:07:33 UTC, hence kMarch5 -
  // 3600, while an explicit -0500 gives 19:07:33 UTC, kMarch5 + 5 * 3600.
  ZoneGuard guard([] { return 60; });  // the machine runs an hour east
  struct Case {
    const char* text;
    time_t expected;
  } cases[] = {
      {"Sun, 5 Mar 2000 14:07:33 -0500", kMarch5 + 5 * 3600},
      {"Sun, 5 Mar 2000 14:07:33 +0130", kMarch5 - 90 * 60},
      {"Sun, 5 Mar 2000 14:07:33 GMT", kMarch5},
      {"Sun, 5 Mar 2000 14:07:33 UTC", kMarch5},
      {"5 Mar 2000 14:07:33 GMT0", kMarch5},
      {"5 Mar 2000 14:07:33 BST", kMarch5 - 3600},
      {"5 Mar 2000 14:07:33 BST-1", kMarch5 - 3600},
      {"5 Mar 2000 14:07:33 EST", kMarch5 + 5 * 3600},
      {"5 Mar 2000 14:07:33 est", kMarch5 + 5 * 3600},
      {"5 Mar 2000 14:07:33 CST", kMarch5 + 6 * 3600},
      {"5 Mar 2000 14:07:33 MST", kMarch5 + 7 * 3600},
      {"5 Mar 2000 14:07:33 PST", kMarch5 + 8 * 3600},
      {"5 Mar 2000 14:07:33 EDT", kMarch5 + 4 * 3600},
      {"5 Mar 2000 14:07:33 CDT", kMarch5 + 5 * 3600},
      {"5 Mar 2000 14:07:33 MDT", kMarch5 + 6 * 3600},
      {"5 Mar 2000 14:07:33 PDT", kMarch5 + 7 * 3600},
      {"5 Mar 2000 14:07:33 -0500 (EST) GMT", kMarch5 + 5 * 3600},  // only the first zone counts
      {"Sun, 5 Mar 2000 14:07:33", kMarch5 - 3600},                 // the machine's zone
      {"05-Mar-2000 14:07", kMarch5 - 33 - 3600},                   // the single-line form
      {"March 5, 2000 14:07:33 GMT", kMarch5},
      {"3 5 2000 14:07:33 GMT", kMarch5},  // numbers: month, day, year
      {"5 Mar 00 14:07:33 GMT", kMarch5},
      {"Sun 5 Mar 2000 GMT", kMarch5 - (14 * 3600 + 7 * 60 + 33)},  // no time: midnight
      {"2000-03-05 14:07:33 GMT", kMarch5},
      {"Sun, 05 Mar 2000 14:07:33 +0000 (EST)", kMarch5},
      {"05-Mar-1999 14:07", kMarch5 - 33 - 3600 - 366 * 86400},  // "-1999" is the year
      // A number too long for any field is passed over, as one out of range is.
      {"Sun, 5 Mar 2000 14:07:33 GMT (12345678901234)", kMarch5},
      {"1234567890123 Mar 5 2000 14:07:33 GMT", kMarch5},
  };
  // The 1999 row lies 366 days back, as 29 February 2000 falls in between.
  for (const Case& c : cases) EXPECT_EQ(ParseDate(c.text), c.expected) << c.text;
}

TEST(ParseDate, NumbersAndYears) {
  ZoneGuard guard([] { return 0; });
  // Day count since 1 January 1970 in UTC, or -1 where ParseDate gives 0, its no-date result.
  auto dayOf = [](const char* text) {
    time_t t = ParseDate(text);
    return t ? static_cast<long long>(t / 86400) : -1;
  };
  // 12 5 99: month 12, day 5, year 1999.
  EXPECT_EQ(ParseDate("12 5 99"), 944352000);
  // 81 means 1981: the eleven years from 1970 hold three leap days, and 11 * 365 + 3 = 4018.
  EXPECT_EQ(dayOf("1 Jan 81"), 4018);
  EXPECT_EQ(dayOf("1 Jan 99"), dayOf("1 Jan 1999"));
  EXPECT_EQ(dayOf("1 Jan 0"), dayOf("1 Jan 2000"));
  EXPECT_EQ(dayOf("1 Jan 37") - dayOf("1 Jan 0"), 13515);
  if (sizeof(time_t) > 4) {
    // 80 years at 365.25 days are 29220, so 80 is 2080: 0, 37 and 80 count from 2000, while 81 and
    // 99 fall in the 1900s.
    EXPECT_EQ(dayOf("1 Jan 80") - dayOf("1 Jan 0"), 29220);
    EXPECT_EQ(dayOf("1 Jan 2099") - dayOf("1 Jan 80"), 6940);
  } else {
    EXPECT_EQ(dayOf("1 Jan 80"), -1);  // past 2038: no date rather than a wrapped one
  }
  EXPECT_EQ(dayOf("1 Mar 2000") - dayOf("29 Feb 2000"), 1);
}

// Each row lacks a day or a year, names a day the month lacks, a year before 1970, hour 25 or
// minute 61, holds an overlong number, or holds no date at all.
TEST(ParseDate, GarbageIsNoDate) {
  for (const char* text :
       {"", "garbage", "Mar 2000", "5 Mar", "31 Feb 2000", "29 Feb 1999", "5 Mar 1850", "5 Mar 2000 25:00",
        "5 Mar 2000 12:61", "99999999999999999999:1 5 Mar 2000", "::::", "+0100 -0100"})
    EXPECT_EQ(ParseDate(text), 0) << text;
  EXPECT_EQ(ParseDate(nullptr), 0);
}

// Leading Re, Fw, Fwd, AW, SV and Reply to markers, in any case and with [n] or (n) counts, are
// removed, as is a trailing " - reply"; lookalikes such as "Re[x]" or "Re (see below)" stay, and a
// doubled Re inside the text shrinks to one.
TEST(StripReplyPrefix, PrefixesAndEndings) {
  struct Case {
    const char* subject;
    const char* stripped;
  } cases[] = {
      {"Re: Re[2]: FW: word - reply", "word"},
      {"RE: FWD: fw: Re(3): Re (12) AW: SV: word", "word"},
      {"Re: Reply to: Reply to: Budget", "Budget"},
      {"Re[2] Budget", "Budget"},
      {"Re[4:Budget", "Budget"},
      {"Re (see below) Budget", "Re (see below) Budget"},
      {"Re[x]: Budget", "Re[x]: Budget"},
      {"Re: Re (2 Budget", "Re (2 Budget"},  // stops at the malformed numbered form
      {"   Budget", "Budget"},
      {"Budget - REPLY", "Budget"},
      {" - reply", "- reply"},  // 8 characters: the ending stays, the blank goes
      {"Report", "Report"},
      {"aw: sv: Fw: Answer", "Answer"},
      {"Sven's answer", "Sven's answer"},
      {"\xC4W: \xE4w: word", "\xC4W: \xE4w: word"},  // letters that only look like a prefix's
      {"Lunch (was Re: Re: dinner)", "Lunch (was Re: dinner)"},
      {"Lunch (was Re: dinner)", "Lunch (was Re: dinner)"},
      {"Re:RE:re: word", "word"},
      {"Re: Re: Reply to: word", "word"},
      {"Re: Lunch (was Re: Re: dinner)", "Lunch (was Re: dinner)"},
      {"Re: a Re: Re: b", "a Re: b"},
      {"Re: Re: Re: Re: Re: a (was Re: Re: b)", "a (was Re: b)"},
      {"A longer subject of several words, Re: Re: then more", "A longer subject of several words, Re: then more"},
      {"Re:Re: Re:", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(StripReplyPrefix(c.subject), c.stripped) << c.subject;
    // The form for a subject in an array, which reads it a word at a time:
    // the array ends right after the terminator, where the address checker
    // sees any read past it.
    const size_t size = std::strlen(c.subject) + 1;
    // Held on the heap at its exact size, so a word-wide read that runs past the terminator leaves
    // the allocation and the address checker reports it.
    std::vector<char> held(c.subject, c.subject + size);
    char stripped[kStrippedSubjectSize];
    StripReplyPrefixInto(held.data(), held.size(), stripped);
    EXPECT_STREQ(stripped, c.stripped) << c.subject;
    // In a larger array, as a message's fields hold it, with what an
    // earlier subject left after the terminator.
    for (size_t extra : {1, 7, 8, 9, 16}) {
      std::vector<char> roomy(held);
      // Alternating 'x' and ':' after the terminator; the counts 1, 7, 8, 9 and 16 fall on either
      // side of a multiple of 8 bytes.
      for (size_t i = 0; i < extra; ++i) roomy.push_back(i % 2 ? ':' : 'x');
      StripReplyPrefixInto(roomy.data(), roomy.size(), stripped);
      EXPECT_STREQ(stripped, c.stripped) << c.subject << " with " << extra << " bytes after it";
    }
  }
  // An array with no terminator is read to its end and no further.
  std::vector<char> unterminated(100, 'a');
  char stripped[kStrippedSubjectSize];
  StripReplyPrefixInto(unterminated.data(), unterminated.size(), stripped);
  EXPECT_EQ(std::string(stripped), std::string(100, 'a'));

  char reply[200];
  StripReplyPrefix("Re: Re: Budget", reply, sizeof reply);
  EXPECT_STREQ(reply, "Re: Budget");
  std::string longSubject(500, 'a');
  // 500 characters into 200 bytes leave 199 and the terminator, in the buffer and in the returned
  // text alike.
  EXPECT_EQ(std::strlen(StripReplyPrefix(longSubject.c_str(), reply, sizeof reply)), 199u);
  EXPECT_EQ(std::strlen(reply), 199u);
  // A smaller buffer gets what fits, and nothing past its end (the heap
  // copy lets the address checker see the end).
  for (size_t size : {1u, 5u, 100u}) {
    std::vector<char> small(size, 'x');
    StripReplyPrefix(longSubject.c_str(), small.data(), small.size());
    EXPECT_EQ(std::strlen(small.data()), size - 1);
  }
}

TEST(EscapeLine, RoundTripsAndStaysOneLine) {
  const char* texts[] = {"back\\slash\r\nnext line\n", "", "plain", "\\r is not a CR", "\\\\\\"};
  for (const char* text : texts) {
    std::string escaped = EscapeLine(text);
    EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_STREQ(UnescapeLine(escaped.c_str()), text) << text;
  }
  EXPECT_STREQ(EscapeLine("a\\b\rc\nd"), "a\\\\b\\rc\\nd");
  EXPECT_STREQ(UnescapeLine("odd \\x and trailing \\"), "odd \\x and trailing \\");
  // A text too long for the buffer is cut between escapes, never inside one.
  std::string huge(ESCAPED_LINE_MAX, '\n');
  // Each newline escapes to two bytes, so output capped at ESCAPED_LINE_MAX bytes holds
  // ESCAPED_LINE_MAX / 2 whole escapes and unescapes to that many newlines.
  std::string escaped = EscapeLine(huge.c_str());
  EXPECT_EQ(escaped.size(), ESCAPED_LINE_MAX);
  EXPECT_EQ(std::string(UnescapeLine(escaped.c_str())), std::string(ESCAPED_LINE_MAX / 2, '\n'));
}

// A match counts only at the block's start or just after CR or LF, in any case, and points just
// past the prefix; "X-Subject:" holds "Subject:" mid-line and is passed over.
TEST(FindLinePrefix, LineStartsOnly) {
  const char block[] = "From: ann\r\nsubject: one\nX-Subject: two\rSUBJECT: three";
  EXPECT_STREQ(FindLinePrefix("Subject: ", block), "one\nX-Subject: two\rSUBJECT: three");
  EXPECT_STREQ(FindLinePrefix("from:", block), " ann\r\nsubject: one\nX-Subject: two\rSUBJECT: three");
  EXPECT_EQ(FindLinePrefix("Date:", block), nullptr);
  EXPECT_EQ(FindLinePrefix("ann", block), nullptr);
  EXPECT_EQ(FindLinePrefix("", ""), nullptr);
  EXPECT_EQ(FindLinePrefix("x", nullptr), nullptr);
}

// Names match whole and in any case, so "xfilename" is skipped; quotes go but a semicolon inside
// them stays, blanks and CRLF are trimmed, encoded words are decoded, and a name without a value
// gives null.
TEST(GetHeaderParam, ValuesQuotesAndNames) {
  struct Case {
    const char* line;
    const char* name;
    const char* value;  // null: absent
  } cases[] = {
      {"multipart/mixed; boundary=\"--=_part 1; x\"", "boundary", "--=_part 1; x"},
      {"multipart/mixed; BOUNDARY=abc; charset=x", "boundary", "abc"},
      {"text/plain; charset = iso-8859-1 \r\n", "Charset", "iso-8859-1"},
      {"attachment; xfilename=a; filename=b.txt", "filename", "b.txt"},
      {"attachment; filename=\"=?iso-8859-1?Q?r=E9sum=E9.txt?=\"", "filename", "r\xe9sum\xe9.txt"},
      {"text/plain", "charset", nullptr},
      {"text/plain; charset", "charset", nullptr},
      {"text/plain; name=\"unterminated", "name", "unterminated"},
  };
  for (const Case& c : cases) {
    char out[64] = "untouched";
    char* result = GetHeaderParam(c.line, c.name, out, sizeof out);
    if (c.value)
      EXPECT_STREQ(result, c.value) << c.line;
    else
      EXPECT_EQ(result, nullptr) << c.line;
  }
  char tiny[4];
  EXPECT_STREQ(GetHeaderParam("x; name=abcdef", "name", tiny, sizeof tiny), "abc");
}

namespace {
std::vector<std::string> g_lines;
size_t g_next;
int ReadTestLine(char* buffer, size_t size) {
  if (g_next >= g_lines.size()) return 0;
  std::strncpy(buffer, g_lines[g_next].c_str(), size - 1);
  buffer[size - 1] = 0;
  ++g_next;
  return static_cast<int>(std::strlen(buffer));
}
// Positions are line indexes, so a reader that looks at the line after a header can seek back to
// it.
long TellTestLine() { return static_cast<long>(g_next); }
void SeekTestLine(long at) { g_next = static_cast<size_t>(at); }
}  // namespace

TEST(ReadHeaderLine, JoinsContinuationLines) {
  g_messageLines = {ReadTestLine, TellTestLine, SeekTestLine};
  g_lines = {"Content-Type: multipart/mixed;\r\n", "\tboundary=\"b1\"\r\n", " charset=x\r\n", "To: ann\r\n"};
  g_next = 0;
  char out[HEADER_LINE_MAX + 1];
  // The return counts raw bytes read, 32, 16 and 12 for the three lines with their CRLFs, while
  // the output drops the line ends and keeps each continuation's leading tab or blank.
  EXPECT_EQ(ReadHeaderLine(out, sizeof out), 32 + 16 + 12);
  EXPECT_STREQ(out, "Content-Type: multipart/mixed;\tboundary=\"b1\" charset=x");
  EXPECT_EQ(ReadHeaderLine(out, sizeof out), 9);
  EXPECT_STREQ(out, "To: ann");
  EXPECT_EQ(ReadHeaderLine(out, sizeof out), 0);

  // A header folded over many lines stays below 4095 characters.
  g_lines.assign(1, "X-Long: start\r\n");
  for (int i = 0; i < 100; ++i) g_lines.push_back(" " + std::string(100, 'y') + "\r\n");
  g_next = 0;
  ReadHeaderLine(out, sizeof out);
  // The joined text stops at HEADER_LINE_MAX - 1 characters though the buffer holds more, yet all
  // 101 lines are still consumed.
  EXPECT_EQ(std::strlen(out), HEADER_LINE_MAX - 1);
  EXPECT_EQ(g_next, g_lines.size());
  g_messageLines = kNoMessageLines;
}

// Each helper works in place and returns the text: stripcrlf drops every trailing CR and LF, strtr
// swaps one character throughout, strsetchar replaces any character of a set.
TEST(SmallText, CharacterReplacement) {
  char text[] = "a-b-c\r\n\r\n";
  EXPECT_STREQ(stripcrlf(text), "a-b-c");
  EXPECT_STREQ(strtr(text, '-', '+'), "a+b+c");
  EXPECT_STREQ(strsetchar(text, "+c", '_'), "a_b__");
  EXPECT_EQ(strtr(nullptr, 'a', 'b'), nullptr);
  char empty[] = "";
  EXPECT_STREQ(strtr(empty, 0, 'x'), "");
}
