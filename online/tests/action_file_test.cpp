/*
 * Tests reading and writing the outbasket action file: entries are parsed from raw bytes into an
 * ActionList and written back, and the output must match the input byte for byte, or a normalised
 * form that itself rewrites unchanged. RoundTrip drives most cases by calling ParseActionFile and
 * then WriteActionFile on the same list, collecting any parse complaints in a problems string.
 * Other tests look at the parsed records directly. Others check how ReadHeaderField copies one
 * header value into a bounded buffer, and what single entry FormatScriptEntry produces for
 * appending.
 */
#include "online/action_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses file into list, with problems receiving any complaints when it is given, and returns what
// WriteActionFile makes of that list for the same service. The parser's return value is dropped,
// so callers check the list or the output instead.
std::string RoundTrip(const std::string& file, const char* service, ActionList* list, std::string* problems = nullptr) {
  ParseActionFile(file.data(), file.size(), service, list, problems);
  return WriteActionFile(*list, service);
}

std::string Text(const OutbasketAction& action) {
  // An action's text is a pointer plus a length rather than a terminated string, so it is copied
  // by length. A null pointer, as on entries without a block or body, gives an empty string.
  return action.text ? std::string(action.text, action.textLength) : std::string();
}

// An edit body holding a line shaped like an entry header, a lone dot and an /EXIT line. Because
// an edit body is read by the byte count after Body:, none of these may end the entry or start a
// new one.
const std::string kEditBody =
    "Hello,\r\n;-; id:\tbob type:\tscript script:\tLooks like a header priority:\t1\r\n.\r\n/EXIT\r\nbye";

struct RoundTripCase {
  const char* name;
  const char* service;
  std::string file;
};

TEST(ActionFile, EveryEntryKindRoundTripsByteForByte) {
  // Each case is already in the writer's own form, so parsing and writing must reproduce it
  // exactly and report no problems. The edit cases build Body: from kEditBody's length, so the
  // count always matches the bytes that follow. The escaping case shows block lines that begin
  // with a dot written with one more dot in front.
  const RoundTripCase cases[] = {
      {"plain script with arguments", "cix",
       ";-; id:\tann type:\tscript script:\tDownload messages priority:\t90 #:\tchat/general #:\t50\r\n"
       "Download\r\nchat/general\r\n50\r\n"},
      {"held script, title with blanks", "cix",
       ";#; id:\tann type:\tscript script:\tDownload waiting messages priority:\t90\r\nDownloadWaiting\r\n"},
      {"no id, negative priority", "cix", ";-; id:\t type:\tscript script:\tFetch Mail priority:\t-5\r\nFetch\r\n"},
      {"counted entry with a text block", "cix",
       ";-; id:\tann type:\tscript script:\tUpload file priority:\t50 #:\ta #:\tb\r\n3UploadFile\r\na\r\nb\r\n"
       "first block line\r\n\r\nlast block line\r\n.\r\n"},
      {"counted entry of dvn", "dvn",
       ";-; id:\tann type:\tscript script:\tUpload file priority:\t50 #:\tx\r\n2Upload\r\nx\r\ntext\r\n/exit\r\n"},
      {"block lines that would end the block are escaped", "cix",
       ";-; id:\tann type:\tscript script:\tUpload file priority:\t50\r\n1Up\r\n..\r\n./EXIT\r\n..dots\r\n"
       ".;-; id:\tx\r\nplain\r\n.\r\n"},
      {"edit entry, body with header-like lines", "cix",
       ";-; id:\tann type:\tedit\r\nMessageStart: 1.0\r\nbSay: y\r\nszFolders: chat/general\r\nBody: " +
           std::to_string(kEditBody.size()) + "\r\n" + kEditBody + "\r\nMessageEnd:\r\n"},
      {"held edit entry with an empty body", "cix",
       ";#; id:\tann type:\tedit\r\nMessageStart: 1.0\r\nBody: 0\r\n\r\nMessageEnd:\r\n"},
      {"several entries", "cix",
       ";-; id:\ta type:\tscript script:\tOne priority:\t1\r\nOne\r\n"
       ";#; id:\tb type:\tscript script:\tTwo priority:\t2 #:\tz\r\nTwo\r\nz\r\n"
       ";-; id:\tc type:\tedit\r\nMessageStart: 1.0\r\nBody: 2\r\nhi\r\nMessageEnd:\r\n"},
  };
  for (const auto& c : cases) {
    ActionList list;
    std::string problems;
    // The case name is streamed after each expectation so that a failure shows which kind of entry
    // broke.
    EXPECT_EQ(c.file, RoundTrip(c.file, c.service, &list, &problems)) << c.name;
    EXPECT_EQ("", problems) << c.name;
  }
}

// The same file with LF, CR LF or CR alone at its line ends: the same
// entries, written back with CR LF; nothing runs into the entry before it.
TEST(ActionFile, EveryLineEndReadsAlike) {
  // Written with LF; withEnds swaps each LF for the line end under test. The edit body is five
  // bytes, matching Body: 5, and the counted entry's block runs to the lone dot.
  const std::string file =
      ";-; id:\tann type:\tscript script:\tDownload priority:\t90 #:\tchat/general\nDownload\nchat/general\n"
      ";-; id:\tann type:\tscript script:\tUpload file priority:\t50 #:\ta\n2Up\na\nline one\n.x\n.\n"
      ";-; id:\tann type:\tedit\nMessageStart: 1.0\nbSay: y\nBody: 5\nabcde\nMessageEnd:\n"
      ";#; id:\tann type:\tscript script:\tHeld priority:\t5\nHeldCommand\n";
  auto withEnds = [&](const char* end) {
    std::string out;
    for (char c : file) {
      if (c == '\n')
        out += end;
      else
        out += c;
    }
    return out;
  };
  ActionList expected;
  // The CR LF reading is the reference: its four records are what the LF and CR-only readings must
  // match in title, held flag and line count.
  RoundTrip(withEnds("\r\n"), "cix", &expected);
  ASSERT_EQ(expected.records.size(), 4u);
  for (const char* end : {"\n", "\r"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR" : "LF");
    ActionList list;
    std::string problems;
    std::string again = RoundTrip(withEnds(end), "cix", &list, &problems);
    EXPECT_EQ(problems, "");
    ASSERT_EQ(list.records.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_STREQ(list.records[i].title, expected.records[i].title) << i;
      EXPECT_EQ(list.records[i].held, expected.records[i].held) << i;
      EXPECT_EQ(list.records[i].lines->count(), expected.records[i].lines->count()) << i;
    }
    // Record 2 is the edit entry: with Body: 5 exactly abcde must be taken, whichever line end
    // follows it.
    EXPECT_EQ(Text(list.records[2]), "abcde");
    // The block of record 1 must begin with its first line, so neither the header nor the counted
    // lines before it leaked into the text.
    EXPECT_EQ(Text(list.records[1]).find("line one"), 0u);
    // Once written, the file reads as the CR LF one does.
    ActionList reread;
    // again was written with CR LF, so reading and writing it once more must give the same bytes.
    EXPECT_EQ(RoundTrip(again, "cix", &reread), again);
    EXPECT_EQ(reread.records.size(), 4u);
  }
}

TEST(ActionFile, ReadsFieldsLinesBodyAndBlock) {
  // Begins with a stray line that belongs to no entry; the parse reports it but still reads all
  // three entries. The held entry's #: field is not where its lines come from: lines are the
  // command and argument lines after the header.
  std::string file =
      "garbage before the first entry\r\n"
      ";#; id:\tann type:\tscript script:\tDownload waiting messages priority:\t-0 #:\tignored\r\n"
      "Download\r\nchat/general\r\n"
      ";-; id:\tbob type:\tedit\r\nMessageStart: 1.0\r\nbReply: y\r\nBody: " +
      std::to_string(kEditBody.size()) + "\r\n" + kEditBody +
      "\r\nMessageEnd:\r\n"
      ";-; id:\tcy type:\tscript script:\tUpload file priority:\t50\r\n2Up\r\nname\r\n..\r\nline\r\n/Exit\r\n";
  ActionList list;
  std::string problems;
  // ParseActionFile returns the number of entries read; the stray leading line is not counted.
  ASSERT_EQ(3, ParseActionFile(file.data(), file.size(), "cix", &list, &problems));
  ASSERT_EQ(3u, list.records.size());
  OutbasketAction& held = list.records[0];
  EXPECT_EQ(1u, held.held);
  EXPECT_STREQ("ann", held.id);
  EXPECT_STREQ("Download waiting messages", held.title);
  // A priority of -0 reads as the integer 0.
  EXPECT_EQ(0, held.priority);
  // The record carries the service passed to the parse; the file names none.
  EXPECT_STREQ("cix", held.service);
  ASSERT_EQ(2, held.lines->count());
  // lines holds the command at index 0, followed by the argument lines.
  EXPECT_STREQ("chat/general", held.lines->get(1));
  EXPECT_EQ(nullptr, held.text);

  OutbasketAction& edit = list.records[1];
  EXPECT_EQ(1u, edit.edit);
  EXPECT_EQ(0u, edit.held);
  EXPECT_EQ(kEditBody, Text(edit));
  EXPECT_EQ(2, edit.lines->count());

  OutbasketAction& counted = list.records[2];
  EXPECT_EQ(2, counted.lines->count());
  // The leading 2 in 2Up says that two lines, the command and name, come before the block. The
  // /Exit line ends the block and is not part of the text.
  EXPECT_EQ(".\r\nline\r\n", Text(counted));  // the escaped "." is the user's own line
  EXPECT_NE(std::string::npos, problems.find("outside any entry"));
}

TEST(ActionFile, NormalisesWhatItCannotKeep) {
  // Each in value is accepted but is not in the writer's form; out is what the writer makes of it,
  // and out read and written again must not change. The cases show -0 written as 0, and a missing
  // priority added as 0. The dvn block terminator is written in lower case. A block cut off by the
  // end of the file is closed with a lone dot, and a header cut off is completed with priority 0.
  const struct {
    const char* service;
    std::string in, out;
  } cases[] = {
      {"cix", ";-; id:\tann type:\tscript script:\tFetch Mail priority:\t-0\nFetch\n",
       ";-; id:\tann type:\tscript script:\tFetch Mail priority:\t0\r\nFetch\r\n"},
      {"cix", ";-; id:\tann type:\tscript script:\tNo priority\r\nCmd\r\n",
       ";-; id:\tann type:\tscript script:\tNo priority priority:\t0\r\nCmd\r\n"},
      {"dvn", ";-; id:\tann type:\tscript script:\tUp priority:\t5\r\n1Up\r\nblock\r\n/EXIT\r\n",
       ";-; id:\tann type:\tscript script:\tUp priority:\t5\r\n1Up\r\nblock\r\n/exit\r\n"},
      // A block cut off by the end of the file gets its terminator.
      {"cix", ";-; id:\tann type:\tscript script:\tUp priority:\t5\r\n1Up\r\nblock",
       ";-; id:\tann type:\tscript script:\tUp priority:\t5\r\n1Up\r\nblock\r\n.\r\n"},
      // A header alone at the end of the file.
      {"cix", ";-; id:\tann type:\tscript script:\tCut", ";-; id:\tann type:\tscript script:\tCut priority:\t0\r\n"},
  };
  for (const auto& c : cases) {
    ActionList list;
    EXPECT_EQ(c.out, RoundTrip(c.in, c.service, &list));
    ActionList again;
    EXPECT_EQ(c.out, RoundTrip(c.out, c.service, &again)) << "rewriting is stable";
  }
}

TEST(ActionFile, CountedEntryWithoutBlockKeepsTheNextEntry) {
  // The counted header promises two lines and a block, but the line after them is another entry
  // header. The parser must stop there rather than take that header as block text, so the first
  // record gets no text and the second survives.
  std::string file =
      ";-; id:\tann type:\tscript script:\tUpload file priority:\t50 #:\tname\r\n2Up\r\nname\r\n"
      ";-; id:\tann type:\tscript script:\tNext priority:\t1\r\nNext\r\n";
  ActionList list;
  EXPECT_EQ(file, RoundTrip(file, "cix", &list));
  ASSERT_EQ(2u, list.records.size());
  EXPECT_EQ(nullptr, list.records[0].text);
  EXPECT_STREQ("Next", list.records[1].title);
}

TEST(ActionFile, DamagedBodiesAreKeptHeldWithEveryByte) {
  const std::string next = ";-; id:\tann type:\tscript script:\tNext priority:\t1\r\nNext\r\n";
  // Each edit entry has a Body: count that cannot be trusted. The parser must still end the body
  // before the MessageEnd line or the next entry header, keep every byte it saw as text, mark the
  // entry held, and report the entry under Entry 1. With no Body: line at all the text is empty.
  const struct {
    const char* name;
    std::string file;
    std::string body;
  } cases[] = {
      {"count larger than the file",
       ";-; id:\tann type:\tedit\r\nMessageStart: 1.0\r\nBody: 10485760\r\nshort body\r\nMessageEnd:\r\n" + next,
       "short body"},
      {"count shorter than the body",
       ";-; id:\tann type:\tedit\r\nMessageStart: 1.0\r\nBody: 3\r\nlonger body\r\nMessageEnd:\r\n" + next,
       "longer body"},
      {"count that is not a number",
       ";-; id:\tann type:\tedit\r\nMessageStart: 1.0\r\nBody: many\r\nbody\r\nmore\r\n" + next, "body\r\nmore\r\n"},
      {"no body at all", ";-; id:\tann type:\tedit\r\nMessageStart: 1.0\r\n" + next, ""},
  };
  for (const auto& c : cases) {
    ActionList list;
    std::string problems;
    std::string written = RoundTrip(c.file, "cix", &list, &problems);
    ASSERT_EQ(2u, list.records.size()) << c.name;
    // held is set in every damaged case, though each header was written ;-;.
    EXPECT_EQ(1u, list.records[0].held) << c.name;
    EXPECT_EQ(c.body, Text(list.records[0])) << c.name;
    EXPECT_STREQ("Next", list.records[1].title) << c.name;
    EXPECT_NE(std::string::npos, problems.find("Entry 1:")) << c.name;
    // The rewritten file is whole: it reads back without problems.
    ActionList again;
    std::string later;
    // The rewrite carries a Body count that matches its text, so the second pass reports nothing
    // and reproduces it.
    EXPECT_EQ(written, RoundTrip(written, "cix", &again, &later)) << c.name;
    EXPECT_EQ("", later) << c.name;
  }
}

TEST(ActionFile, HeaderFieldValues) {
  // The value starts after the key and runs across blanks up to the blank before the next key. A
  // tab or line end also ends it, as in noblank and 90. A key that is absent gives an empty
  // string.
  const struct {
    const char* header;
    const char* key;
    const char* value;
  } cases[] = {
      {";-; id:\tann type:\tscript", "id:\t", "ann"},
      {";-; id:\tAnn Smith type:\tscript", "id:\t", "Ann Smith"},
      {";-; id:\t type:\tscript", "id:\t", ""},
      {"script:\tDownload waiting messages priority:\t90", "script:\t", "Download waiting messages"},
      {"priority:\t90\r\n", "priority:\t", "90"},
      {"id:\tnoblank\tnext", "id:\t", "noblank"},
      {"type:\tedit", "script:\t", ""},
  };
  for (const auto& c : cases) {
    char out[100];
    ReadHeaderField(c.header, c.key, out, sizeof out);
    EXPECT_STREQ(c.value, out) << c.header;
  }
  // The output buffer holds five bytes, so the value is cut to four characters plus the
  // terminator.
  char small[5];
  ReadHeaderField("id:\tverylongname type:", "id:\t", small, sizeof small);
  EXPECT_STREQ("very", small);
}

TEST(ActionFile, ScriptEntryAsAppended) {
  // The null slot between the arguments is skipped. The CR LF inside an argument becomes two
  // blanks in both the header field and its line. The entry ends its lines with LF alone, which
  // the parser accepts.
  const char* args[4] = {"chat/general", nullptr, "line\r\nbreak", nullptr};
  std::string entry = FormatScriptEntry("ann", "Download messages", 90, "Download", args);
  EXPECT_EQ(
      ";-; id:\tann type:\tscript script:\tDownload messages priority:\t90 #:\tchat/general #:\tline  break\n"
      "Download\nchat/general\nline  break\n",
      entry);
  ActionList list;
  ParseActionFile(entry.data(), entry.size(), "cix", &list);
  ASSERT_EQ(1u, list.records.size());
  // Three lines: the command and its two arguments.
  EXPECT_EQ(3, list.records[0].lines->count());
  EXPECT_EQ(90, list.records[0].priority);
}

TEST(ActionFile, LongLinesAreKeptInPieces) {
  // A 10000-byte line must survive the parse: it is kept split across several line entries, which,
  // joined in order from index 1, give it back whole.
  std::string longLine(10000, 'x');
  std::string file = ";-; id:\tann type:\tscript script:\tLong priority:\t1\r\nCmd\r\n" + longLine + "\r\n";
  ActionList list;
  ParseActionFile(file.data(), file.size(), "cix", &list);
  ASSERT_EQ(1u, list.records.size());
  std::string joined;
  for (int i = 1; i < list.records[0].lines->count(); i++) joined += list.records[0].lines->get(i);
  EXPECT_EQ(longLine, joined);
  // Its header, with every piece as an argument field, reads back the same.
  std::string written = WriteActionFile(list, "cix");
  ActionList again;
  EXPECT_EQ(written, RoundTrip(written, "cix", &again));
}

}  // namespace
