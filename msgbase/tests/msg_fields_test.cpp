/*
 * Tests GetMessageFields. It reads one message through a log reader and fills a MessageFields
 * record with sender, recipients, subject, message id, date, a one-line summary and a header-only
 * flag, following the folder kind FolderKindFromName gives. Each body is placed in a MemoryLog
 * ahead of a separator and further text, and the reader's remaining count is set to the body's
 * size, so the tests can also check that reading stops at the message's end. Further tests cover
 * trimming, reuse of a record, keyword matching, the inline scan helpers against the general ones,
 * summary rejection rules, reader block boundaries, IsHeaderLine and folder kinds.
 */
#include "msgbase/msg_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text1252.h"
#include "msgbase/scan_text.h"
#include "msgbase/tests/memory_log.h"

namespace {

// The reader's remaining size counts LF but not CR, so CRs are left out. For example,
// "one\r\ntwo\r\n" counts 8.
long BodySize(const std::string& body) {
  long n = 0;
  for (char c : body)
    if (c != '\r') ++n;
  return n;
}

// The fields of a message whose body is `body`, read in folder `folder`.
MessageFields FieldsOf(const char* folder, const std::string& body, long* left = nullptr) {
  // Text after the separator must never reach the fields; if the read overran remaining it could
  // turn up in them.
  MemoryLog log;
  log.bytes = body + "==========\nnext message must never be read\n";
  auto r = OpenReader(log);
  r->remaining = BodySize(body);
  MessageFields f;
  // Every read here is expected to report 1.
  EXPECT_EQ(GetMessageFields(*r, FolderKindFromName(folder), f), 1);
  // Lets a caller check how much of the size the read used up.
  if (left) *left = r->remaining;
  return f;
}

// One message and the fields expected from it. A null subject stands for the over-long case
// checked separately in the loop.
struct FieldCase {
  const char* name;
  const char* folder;
  std::string body;
  const char* sender;
  const char* recipients;
  const char* subject;
  const char* messageId;
  const char* date;
  const char* summary;
};

TEST(MessageFields, HeaderCasesOfEveryService) {
  // Several cases pin down the service rules. A mail envelope "From " line is not the sender, and
  // an empty "<>" id stays empty. Base64 text yields no summary. Conferencing folders read no
  // headers unless their first line is a header. A composite folder takes its first line as both
  // subject and summary.
  const FieldCase cases[] = {
      {"news with attribution and quotes", "net:comp.lang.c/all",
       "Path: a!b\r\nFrom: Bob Smith <bob@example.com>\r\nNewsgroups: comp.lang.c\r\n"
       "Subject: Re: pointers\r\nDate: Tue, 5 Mar 1996 14:07:33 -0500\r\n"
       "Message-ID: <abc@example.com>\r\n\r\n"
       "In article <x@y>, ann@z.com wrote:\r\n> quoted line\r\n>> older\r\n\r\nMy own text here.\r\n",
       "Bob Smith <bob@example.com>", "", "Re: pointers", "<abc@example.com>", "Tue, 5 Mar 1996 14:07:33 -0500",
       "My own text here."},
      {"mail with envelope line", "net:mail/inbox",
       "From bob@example.com Tue Mar  5 14:07:33 1996\nReturn-Path: <bob@example.com>\n"
       "From: Bob <bob@example.com>\nTo: Ann <ann@example.com>\nSubject: Lunch\nMessage-Id: <>\n\n"
       "Hi Ann,\n\nShall we meet at noon?\n",
       "Bob <bob@example.com>", "Ann <ann@example.com>", "Lunch", "", "", "Shall we meet at noon?"},
      {"mime multipart, quoted-printable part, folded boundary", "msmail:inbox/all",
       "From: a@b.c\nMime-Version: 1.0\nContent-Type: multipart/mixed;\n\tboundary=\"=_XYZ\"\nSubject: Menu\n\n"
       "This is a multi-part message in MIME format.\n--=_XYZ\nContent-Type: text/plain\n"
       "Content-Transfer-Encoding: quoted-printable\n\nCaf=E9 au lait is very =\nnice today\n--=_XYZ--\n",
       "a@b.c", "", "Menu", "", "", "This is a multi-part message in MIME format."},
      {"mime part text after a rejected preamble", "msmail:inbox/all",
       "Mime-Version: 1.0\nContent-Type: multipart/alternative; boundary=b1\n\n"
       "--b1\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
       "Caf=E9 au lait is very =\nnice today\n--b1--\n",
       "", "", "", "", "", "Caf\xE9 au lait is very nice today"},
      {"base64-only body", "net:mail/inbox",
       "From: a@b.c\nSubject: Picture\nContent-Transfer-Encoding: base64\n\nSGVsbG8gd29ybGQgaGVyZQ==\n"
       "VGhpcyBpcyBub3QgYSBzdW1tYXJ5\n",
       "a@b.c", "", "Picture", "", "", ""},
      {"base64 first part stops the scan", "net:mail/inbox",
       "Mime-Version: 1.0\nContent-Type: multipart/mixed; boundary=zz\n\n--zz\n"
       "Content-Transfer-Encoding: base64\n\nSGVsbG8=\n--zz\n\nPlain second part text\n",
       "", "", "", "", "", ""},
      {"a part separator in the header clears a base64 encoding before it", "net:mail/inbox",
       "Mime-Version: 1.0\nContent-Type: multipart/mixed; boundary=zz\nContent-Transfer-Encoding: base64\n--zz\n"
       "Content-Type: text/plain\n\nPlain part text\n",
       "", "", "", "", "", "Plain part text"},
      {"dravenet header lines", "dvn:widgets/general",
       "Fm: Ann Lee 71234,567\nTo: All\nSubj: Widget sizes\n\nDear all,\nThe large size ships in May.\n",
       "Ann Lee 71234,567", "All", "Widget sizes", "", "", "The large size ships in May."},
      {"conferencing greeting then sentence", "quorl:chat/general", "Hi Bob,\n\nThat is the sentence that counts.\n",
       "", "", "", "", "", "That is the sentence that counts."},
      {"conferencing text does not read header fields", "bix:c/t",
       "Subject line without colon space\nTo: nobody here\nPlain text follows.\n", "", "", "", "", "",
       "Subject line without colon space"},
      {"text folder entered in header mode by its first line", "quorl:chat/general",
       "From: Zed <z@q.org>\nSubject: Found\n\nActual words.\n", "Zed <z@q.org>", "", "Found", "", "", "Actual words."},
      {"local news folder starts in text mode", "local:usenet/saved", "Subject:x\nSomething said here\n", "", "", "",
       "", "", "Something said here"},
      {"header ends at a prose line", "net:mail/inbox", "From: a@b.c\nThis is prose: yes\nMore\n", "a@b.c", "", "", "",
       "", "This is prose: yes"},
      {"private marker and included message", "ccmail:inbox/all",
       "-- PRIVATE MESSAGE --\nSubject: Fwd\n\n- ----- Begin Included Message -----\nInner text ignored\n"
       "- ----- End Included Message -----\nOutside text counts.\n",
       "", "", "Fwd", "", "", "Outside text counts."},
      {"title keyword removed", "quorl:a/b", "TITLE: The real title  \n", "", "", "", "", "", "The real title"},
      {"subject keyword removed", "bix:a/b", "\nsubject: it works\n", "", "", "", "", "", "it works"},
      {"title keyword in any case", "quorl:a/b", "tItLe: Mixed case\n", "", "", "", "", "", "Mixed case"},
      {"a keyword without its blank stays", "bix:a/b", "\nSubject:no blank, kept\n", "", "", "", "", "",
       "Subject:no blank, kept"},
      {"header only marker takes the subject", "net:comp.x/y",
       "Subject: Only headers\n\n*** Header Only *** fetch it\n", "", "", "Only headers", "", "", "Only headers"},
      {"composite folder takes the first line", "local:results\xFF/find", "First line is everything\r\nSecond\r\n", "",
       "", "First line is everything", "", "", "First line is everything"},
      {"quorl news header block", "quorlnews:rec.arts/all",
       "Article: 1234 of rec.arts\nFrom: pat@quorl.example (Pat Doe)\nSubject: Films\n\n"
       "pat@quorl.example (Pat Doe) writes:\n: quoted with a colon\nI liked the second one.\n",
       "pat@quorl.example (Pat Doe)", "", "Films", "", "", "I liked the second one."},
      {"delnews header block", "delnews:comp.misc/all",
       "Newsgroups: comp.misc\nFrom: lee@d.example\nSubject: Hello\nDate: 1 Apr 1997 10:00\n\n"
       "In message <a@b> lee said:\nNew text for the group.\n",
       "lee@d.example", "", "Hello", "", "1 Apr 1997 10:00", "New text for the group."},
      {"caucus conference text", "caucus:design/item", "Hello all\n\nThe draft is on the shared disk.\n", "", "", "",
       "", "", "The draft is on the shared disk."},
      {"tbbs text with replies note", "tbbs:board/general",
       "There are 2 more replies\n<G>\nNew board rules start Monday.\n", "", "", "", "", "",
       "New board rules start Monday."},
      {"long values are cut to 99", "net:mail/inbox", "Subject: " + std::string(300, 's') + "\n\nok text\n", "", "",
       nullptr, "", "", "ok text"},
  };
  for (const FieldCase& c : cases) {
    MessageFields f = FieldsOf(c.folder, c.body);
    EXPECT_STREQ(f.sender, c.sender) << c.name;
    EXPECT_STREQ(f.recipients, c.recipients) << c.name;
    if (c.subject) {
      EXPECT_STREQ(f.subject, c.subject) << c.name;
    } else {
      EXPECT_EQ(std::string(f.subject), std::string(99, 's')) << c.name;
    }
    EXPECT_STREQ(f.messageId, c.messageId) << c.name;
    EXPECT_STREQ(f.date, c.date) << c.name;
    EXPECT_STREQ(f.summary, c.summary) << c.name;
  }
}

// A value loses the blanks, TABs, CRs and LFs that end it, and only those:
// the control bytes beside them in the code table stay.
TEST(MessageFields, ValuesLoseOnlyTheBlanksThatEndThem) {
  const std::string cut(97, 's');  // a 99-byte cut ends after the two CRs
  // Each pair is a subject value and what is kept. Trailing blank, TAB, CR and LF go; VT, FF, BS,
  // 0x1F, '!', 0xA0, 0x89 and 0x8D stay. The cut applies before trimming: 97 's' plus "\r\rmore"
  // cuts to 99 bytes ending in the two CRs, which are then dropped.
  const std::pair<std::string, std::string> cases[] = {
      {"x \t \t", "x"},    {"x\x0b", "x\x0b"}, {"x\x0c", "x\x0c"}, {"x\x08", "x\x08"}, {"x\x1f", "x\x1f"},
      {"x!", "x!"},        {"x\xa0", "x\xa0"}, {"x\x89", "x\x89"}, {"x\x8d", "x\x8d"}, {cut + "\r\rmore", cut},
      {cut + "\t\r", cut},
  };
  for (const auto& [value, expected] : cases) {
    // The CR before the LF must go as well, since a CR is one of the trimmed bytes.
    MessageFields f = FieldsOf("net:mail/inbox", "Subject: " + value + "\r\n\nbody text\n");
    EXPECT_EQ(f.subject, expected) << value;
  }
  // The reader gives a TAB as a blank; a decoded one ends a summary too.
  MessageFields f = FieldsOf("net:mail/inbox", "Content-Transfer-Encoding: quoted-printable\n\nText=09=20=09\nmore\n");
  // =09=20=09 decodes to TAB, blank and TAB, all dropped from the end.
  EXPECT_STREQ(f.summary, "Text");
}

// A record filled for one message and read into again holds only the
// second message's fields: what the first left past the ends of the texts
// counts for nothing.
TEST(MessageFields, ARecordReadAgainHoldsOnlyTheNextMessage) {
  // The first message sets every field and the header-only flag. Its summary is longer than the
  // second message's, so stale bytes would show if they were kept.
  const std::string first =
      "From: A <a@b.c>\nTo: x@y.z\nSubject: first subject\nMessage-ID: <id@x>\nDate: 1 Apr 1997\n\n"
      "TITLE: abcde: first text\n*** Header Only ***\n";
  // The second message has only a subject. Its body line "TITLE" has no colon, so it stays as the
  // summary.
  const std::string second = "Subject: s\n\nTITLE\n";
  MemoryLog log;
  log.bytes = first + second + "==========\n";
  auto r = OpenReader(log);
  MessageFields f;
  r->remaining = BodySize(first);
  // This read fills f from the first message; the next read reuses f for the second.
  GetMessageFields(*r, FolderKindFromName("net:mail/inbox"), f);
  ASSERT_STREQ(f.summary, "abcde: first text");
  ASSERT_TRUE(f.headerOnlyMarker);
  r->remaining = BodySize(second);
  GetMessageFields(*r, FolderKindFromName("net:mail/inbox"), f);
  // A zeroed record read from the second message alone is what f must now equal.
  MessageFields fresh = {};
  MemoryLog alone;
  alone.bytes = second;
  auto r2 = OpenReader(alone);
  r2->remaining = BodySize(second);
  GetMessageFields(*r2, FolderKindFromName("net:mail/inbox"), fresh);
  auto texts = [](const MessageFields& m) {
    return std::string(m.date) + "|" + m.sender + "|" + m.recipients + "|" + m.subject + "|" + m.messageId + "|" +
           m.summary + "|" + (m.headerOnlyMarker ? "notice" : "");
  };
  EXPECT_EQ(texts(f), texts(fresh));
  // Only the subject and the summary are set, and there is no header-only notice.
  EXPECT_EQ(texts(fresh), "|||s||TITLE|");
}

// Header keywords are told apart by where their colon falls, in any case;
// lines that only resemble a keyword leave the fields alone.
TEST(MessageFields, HeaderKeywordsInAnyCaseAndTheirLookalikes) {
  // The first keyword of each kind wins whatever its case, and values are trimmed at both ends.
  // "To:" followed by a TAB and "Fm:" with no blank are still read. A blank before the colon makes
  // the line prose, which ends the header, so the later Subject is never read. An empty id gives
  // way to the next one. A keyword holding an eight-bit byte is ignored.
  const FieldCase cases[] = {
      {"keywords in other cases, the first of each kind counts", "net:mail/inbox",
       "FROM: A <a@b.c>\nfrom: Second <c@d.e>\nSUBJECT:  Caps  \nsubj: later\nmessage-id: <X@Y>\n"
       "DATE: 1 Apr 1997\nTO: x@y.z\n\nbody text\n",
       "A <a@b.c>", "x@y.z", "Caps", "<X@Y>", "1 Apr 1997", "body text"},
      {"lookalike keywords", "net:mail/inbox",
       "From-Address: z@z.z\nX-From: y@y.y\nSubjects: no\nMessage-Ids: <no@no>\nTo:\tTabbed\nFm:Short\n\ntext\n",
       "Short", "Tabbed", "", "", "", "text"},
      {"a blank before the colon is prose", "net:mail/inbox", "Subject : spaced\nSubject: late\n", "", "", "", "", "",
       "Subject : spaced"},
      {"an empty id gives way to the next", "net:comp.lang.c/all",
       "Message-ID: <>\nMessage-Id: <real@x>\nMessage-ID: <third@x>\n\nwords\n", "", "", "", "<real@x>", "", "words"},
      {"quoted and commented addresses are kept as written", "net:mail/inbox",
       "From: \"Doe, Jane\" (the boss) <jane@x.org>\nTo: 'Bob' <bob@y.org>, ann@z.org (Ann)\r\n"
       "Date: Sat, 29 Feb 2000 23:59:60 +1400 (odd)\n\nx y\n",
       "\"Doe, Jane\" (the boss) <jane@x.org>", "'Bob' <bob@y.org>, ann@z.org (Ann)", "", "",
       "Sat, 29 Feb 2000 23:59:60 +1400 (odd)", "x y"},
      {"keyword cases of the encoding", "net:mail/inbox",
       "Subject: Enc\nCONTENT-TRANSFER-ENCODING: BASE64\n\nSGVsbG8=\n", "", "", "Enc", "", "", ""},
      {"a longer keyword than any is no encoding", "net:mail/inbox",
       "Content-Transfer-Encodings: base64\nContent-Transfer-Encoding\xE9: base64\n\nplain words\n", "", "", "", "", "",
       "plain words"},
      {"folded type with its boundary on the next line", "net:mail/inbox",
       "MIME-VERSION: 1.0\ncontent-type: MULTIPART/mixed;\n boundary=\"b 1\"\nsubject: s\n\n--b 1\n"
       "content-transfer-encoding: Quoted-Printable\n\nSoft =\nbreak\n--b 1--\n",
       "", "", "s", "", "", "Soft break"},
      {"an eight-bit keyword is none", "net:mail/inbox",
       "Subj\xE9"
       "ct: x\nFrom: f@g.h\n\nok\n",
       "f@g.h", "", "", "", "", "ok"},
  };
  for (const FieldCase& c : cases) {
    MessageFields f = FieldsOf(c.folder, c.body);
    EXPECT_STREQ(f.sender, c.sender) << c.name;
    EXPECT_STREQ(f.recipients, c.recipients) << c.name;
    EXPECT_STREQ(f.subject, c.subject) << c.name;
    EXPECT_STREQ(f.messageId, c.messageId) << c.name;
    EXPECT_STREQ(f.date, c.date) << c.name;
    EXPECT_STREQ(f.summary, c.summary) << c.name;
  }
}

// The walk's inline text helpers give what the general ones give.
TEST(MessageFields, ScanTextMatchesTheGeneralHelpers) {
  // Every byte of the text against every ASCII prefix character, also as the
  // second character of the prefix.
  for (int p = 1; p < 128; ++p)
    for (int t = 0; t < 256; ++t) {
      // Every ASCII prefix byte against every text byte, eight-bit ones included: the ASCII-only
      // compare must agree with the general one.
      const char prefix[] = {static_cast<char>(p), 0};
      const char text[] = {static_cast<char>(t), 0};
      ASSERT_EQ(StartsWithAsciiNoCase(text, prefix), StartsWithNoCase(text, prefix)) << p << " " << t;
      // The same compare as the second character, after a matching 'x'/'X' pair.
      const char prefix2[] = {'x', static_cast<char>(p), 0};
      const char text2[] = {'X', static_cast<char>(t), 0};
      ASSERT_EQ(StartsWithAsciiNoCase(text2, prefix2), StartsWithNoCase(text2, prefix2)) << p << " " << t;
    }
  // 72 characters, enough for every length and count the loops below try.
  const std::string source = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (size_t length = 0; length <= 70; ++length)
    for (size_t n = 0; n <= 72; ++n) {
      const std::string text = source.substr(0, length);
      // Both buffers are prefilled with '#', so any byte one helper writes and the other does not
      // shows up as a difference.
      std::string expected(80, '#'), got(80, '#');
      StrCopyN(expected.data(), text.c_str(), n);
      CopyScanText(got.data(), text.c_str(), n);
      ASSERT_EQ(got, expected) << length << " " << n;
      // The same text in an array of its own, the bytes after its end not
      // zero: the word-wise length must stop at the terminator.
      char held[72];
      std::memset(held, 'Z', sizeof held);
      std::memcpy(held, text.c_str(), text.size() + 1);
      std::string fromArray(80, '#');
      CopyScanField(fromArray.data(), held, n);
      ASSERT_EQ(fromArray, expected) << length << " " << n;
    }
  // CopyScanBytes copies exactly n bytes. Writing at offset 1 keeps the first '#', and the 80 - 1
  // - n bytes after the copy must be left untouched.
  for (size_t n = 0; n <= 70; ++n) {
    std::string to(80, '#');
    CopyScanBytes(to.data() + 1, source.data(), n);
    ASSERT_EQ(to, "#" + source.substr(0, n) + std::string(79 - n, '#')) << n;
  }
  // SameScanText equals a strcmp of zero, including the empty text and texts that are prefixes of
  // "abc" or longer than it.
  for (const char* other : {"", "a", "ab", "abc", "abd", "b"})
    EXPECT_EQ(SameScanText("abc", other), !std::strcmp("abc", other));
}

TEST(MessageFields, LinesThatAreNeverASummary) {
  const char* const rejected[] = {
      "\n",
      "> quoted",
      "| quoted",
      ": colon",
      ") paren",
      "<< arrows",
      "<G> grin",
      "<bg> big grin",
      "<VBG> x",
      ":-) smile",
      "-> arrow",
      " > indented quote",
      "In article <a@b> someone",
      "====== rule",
      "-- signature",
      "in-reply-to: x",
      "X-NO-ARCHIVE: yes",
      "Excerpts from a mail",
      "begin 644 file.zip",
      "Message text written by x",
      "From: someone else",
      "**COPIED FROM: >>> there",
      "There is 1 reply",
      "There are 3 more replies",
      "Only the header of this message was collected",
      "Only the header of this message was collected.",
      "[Mark the message for collection]",
      "Dear Bob,",
      "Hello everybody",
      "Hi Ann",
      "Yo dude",
      "Bob,",
      "Thanks;",
      "Note:",
      "On 5 Mar 1996 someone posted",
      "Ann wrote: indeed",
      "Bob writes: so",
      "^^^^ look up",
      "He said: no",
      "they say: yes",
      "in newsgroup comp.x someone",
      "In message <a@b> x",
      "wrote: at the start",
      "an essay: mine",
      "mid Sep here",
      "so Dec was cold",
  };
  for (const char* line : rejected) {
    // A leading empty line first, then the line under test: the summary must skip it and take the
    // next line.
    MessageFields f = FieldsOf("net:comp.x/y", std::string("\n") + line + "\nAccepted line here.\n");
    EXPECT_STREQ(f.summary, "Accepted line here.") << line;
  }
  // Long greetings and the news-only attribution rules do not reject.
  const std::pair<const char*, const char*> accepted[] = {
      {"quorl:a/b", "Hello everybody out there, how are you?"},
      {"quorl:a/b", "Ann wrote: indeed"},
      {"quorl:a/b", "He said: no"},
  };
  // Near the attribution and date rules without meeting them.
  for (const char* line : {"He wrote it down then", "It was marked Mars today", "Jane writes well, I think", "a ^^^ b",
                           "The sayer: spoke", "in jan we go", "ends in Mar", "the Mar-5 plan"}) {
    // These lines come close to a date or attribution rule without meeting it, so they become the
    // summary themselves.
    MessageFields f = FieldsOf("net:comp.x/y", std::string("\n") + line + "\nSecond line here.\n");
    EXPECT_STREQ(f.summary, line) << line;
  }
  // In a conferencing folder, a greeting this long and the news-only attribution rules do not
  // reject the line.
  for (const auto& [folder, line] : accepted) {
    MessageFields f = FieldsOf(folder, std::string(line) + "\nsecond line\n");
    EXPECT_STREQ(f.summary, line) << line;
  }
  // The kind's signatureName is set, so a line starting with it is skipped and the next line is
  // the summary.
  FolderKind kind = FolderKindFromName("quorl:a/b");
  kind.signatureName = "ZORK";
  MemoryLog log;
  log.bytes = "ZORK\x01 signature\nReal text\n";
  auto r = OpenReader(log);
  r->remaining = BodySize(log.bytes);
  MessageFields f;
  GetMessageFields(*r, kind, f);
  EXPECT_STREQ(f.summary, "Real text");
}

// The texts a summary may not start with are compared a word at a time:
// one that differs in its last byte, or that the line ends one byte short
// of, is no such text.
TEST(MessageFields, LinesNearlyStartingAsRejectedTextsAreSummaries) {
  // Each text that rejects a line as a summary when the line starts with it.
  const std::string starts[] = {
      "In article ",        "======",    "Excerpts from ", "begin ", "Message text written by ", "From:",
      "**COPIED FROM: >>>", "There are "};
  for (const std::string& start : starts) {
    // Two near misses for each text: the text with its last byte changed to 'X', and the text one
    // byte short, for example "In article" without its blank.
    std::string changed = start;
    changed.back() = 'X';
    const std::string cut = start.substr(0, start.size() - 1);
    for (const std::string& line : {changed + "7 more", cut}) {
      // Both line ends are tried, so a CR right after the shortened text does not count as its
      // last byte.
      for (const char* end : {"\n", "\r\n"}) {
        MessageFields f = FieldsOf("net:comp.x/y", "\n" + line + end + "Second line here.\n");
        EXPECT_EQ(f.summary, line) << line;
      }
    }
  }
}

// The marks the summary rules look for count wherever they fall in a line,
// whatever comes before them.
TEST(MessageFields, SummaryRulesSeeMarksAtEveryPlace) {
  // Lines the summary rules reject, and lines near those rules that they accept, each shifted by
  // every pad of 1 to 40 bytes.
  const char* const rejected[] = {"mid Sep here", "Ann wrote: indeed", "^^^^ look up", "so Dec was cold"};
  const char* const accepted[] = {"He wrote it down then", "It was marked Mars today", "in jan we go",
                                  "the Mar-5 plan", "a ^^^ b"};
  for (size_t pad = 1; pad <= 40; ++pad) {
    const std::string before(pad, 'p');
    for (const char* line : rejected) {
      MessageFields f = FieldsOf("net:comp.x/y", "\n" + before + " " + line + "\nAccepted line here.\n");
      EXPECT_STREQ(f.summary, "Accepted line here.") << pad << " " << line;
    }
    for (const char* line : accepted) {
      const std::string text = before + " " + line;
      MessageFields f = FieldsOf("net:comp.x/y", "\n" + text + "\nSecond line here.\n");
      // With a long pad an accepted line can exceed the summary field, so the expected text is cut
      // to the field's size less its terminator.
      EXPECT_EQ(f.summary, text.substr(0, sizeof f.summary - 1)) << pad << " " << line;
    }
    // Punctuation in a line without a blank rejects it.
    const std::string word = before + ";" + before;
    EXPECT_STREQ(FieldsOf("net:comp.x/y", "\n" + word + "\nAccepted line here.\n").summary, "Accepted line here.")
        << word;
    // The same letters without the punctuation make an ordinary summary; a pad of 3 gives
    // "pppppp".
    EXPECT_EQ(FieldsOf("net:comp.x/y", "\n" + before + before + "\nSecond line here.\n").summary, before + before);
  }
}

// Header lines are read where they lie in the reader's block when they can
// be, and copied when they cannot (split by the block's end, holding bytes
// the reader changes, longer than the line limit): the fields come out the
// same wherever the blocks end, and the reader stands on the next message
// with its bytes as they were.
TEST(MessageFields, FieldsAlikeWhereverTheBlocksEnd) {
  // Far longer than a line, so the header line must be copied in parts and cut to 99 bytes.
  const std::string longSubject(5000, 's');
  struct BlockCase {
    const char* name;
    const char* folder;
    std::string body;
    std::string sender, subject, messageId, summary;
  };
  // The third body is built with an explicit length of 78, so its embedded NUL is kept in the
  // string.
  const BlockCase cases[] = {
      {"news, CR LF", "net:comp.lang.c/all",
       "Path: a!b\r\nFrom: Bob Smith <bob@example.com>\r\nSubject: Re: pointers\r\n"
       "Message-ID: <abc@example.com>\r\n\r\nIn article <x@y>, ann@z.com wrote:\r\n> quoted line\r\n\r\n"
       "My own text here.\r\nMore text.\r\n",
       "Bob Smith <bob@example.com>", "Re: pointers", "<abc@example.com>", "My own text here."},
      {"news, LF", "net:comp.lang.c/all",
       "Path: a!b\nFrom: Bob Smith <bob@example.com>\nSubject: Re: pointers\nMessage-ID: <abc@example.com>\n\n"
       "In article <x@y>, ann@z.com wrote:\n> quoted line\n\nMy own text here.\nMore text.\n",
       "Bob Smith <bob@example.com>", "Re: pointers", "<abc@example.com>", "My own text here."},
      // The reader turns TAB and NUL into blanks and keeps a CR that ends no line.
      {"tab, NUL and a lone CR in values", "net:mail/inbox",
       std::string("From:\tAnn <a@b.c>  \r\nSubject: one\ttwo\0three\r\nMessage-Id: <m\r1>\r\n\r\nText\there.\r\n", 78),
       "Ann <a@b.c>", "one two three", "<m\r1>", "Text here."},
      {"a subject longer than the line limit", "net:mail/inbox",
       "From: a@b.c\r\nSubject: " + longSubject + "\r\n\r\nBody line.\r\n", "a@b.c", std::string(99, 's'), "",
       "Body line."},
  };
  for (const BlockCase& c : cases) {
    // 0: the reader's own 8 KB block; else blocks of that many bytes, so
    // that the block's end falls at every place of the header in turn.
    for (long capacity = 0; capacity <= 160; capacity += capacity ? 1 : 8) {
      MemoryLog log;
      log.bytes = c.body + "==========\r\nnext\r\n";
      auto r = OpenReader(log);
      // The block is allocated one byte longer than the capacity the reader is given.
      std::vector<char> block(static_cast<size_t>(capacity) + 1);
      if (capacity) LogReaderUseBlock(*r, block.data(), capacity);
      r->remaining = BodySize(c.body);
      MessageFields f;
      GetMessageFields(*r, FolderKindFromName(c.folder), f);
      const std::string where = std::string(c.name) + ", blocks of " + std::to_string(capacity);
      EXPECT_EQ(f.sender, c.sender) << where;
      EXPECT_EQ(f.subject, c.subject) << where;
      EXPECT_EQ(f.messageId, c.messageId) << where;
      EXPECT_EQ(f.summary, c.summary) << where;
      // After the read the whole size is used, the position is at the body's end, and the next
      // line is the separator with its bytes unchanged.
      EXPECT_EQ(r->remaining, 0) << where;
      EXPECT_EQ(msgtell(*r), static_cast<long>(c.body.size())) << where;
      ASSERT_GT(readmsgline(*r), 0) << where;
      EXPECT_STREQ(r->line, "==========\r\n") << where;
    }
  }
}

// The remaining size bounds the read; it does not have to match the text that is there.
TEST(MessageFields, BodySizeBoundsTheRead) {
  // A size past the end of the log: reads to the end and stops.
  MemoryLog log;
  log.bytes = "Subject: s\n\nText\n";
  auto r = OpenReader(log);
  // Far more than the log holds: the read ends at the log's end, and a further line read gives 0.
  r->remaining = 1000000;
  MessageFields f;
  GetMessageFields(*r, FolderKindFromName("net:mail/inbox"), f);
  EXPECT_STREQ(f.summary, "Text");
  EXPECT_EQ(readmsgline(*r), 0);
  // The size counts LF but not CR, and the next message is not touched.
  long left = -1;
  // BodySize gives 8 here, and the read uses all of it without reaching the separator.
  FieldsOf("bix:a/b", "one\r\ntwo\r\n", &left);
  EXPECT_EQ(left, 0);
}

// Either marker text counts on any body line, but an indented marker does not.
TEST(MessageFields, HeaderOnlyMarkerSeenOnAnyLine) {
  EXPECT_TRUE(FieldsOf("dvn:f/s", "Subj: x\n\nOnly the header of this message was collected\n").headerOnlyMarker);
  EXPECT_TRUE(FieldsOf("net:a.b/c", "Subject: x\n\nfirst\nsecond\n*** Header Only ***\n").headerOnlyMarker);
  EXPECT_FALSE(FieldsOf("net:a.b/c", "Subject: x\n\nfirst\n  *** Header Only ***\n").headerOnlyMarker);
}

// A keyword with nothing after its colon, or with no blank after it, is not a header line. A "From
// " line counts only in the envelope shape shown. X-Mailer and Hello are not keywords it knows.
TEST(MessageFields, IsHeaderLine) {
  const std::pair<const char*, bool> cases[] = {
      {"Subject:", false},
      {"Subject: hello", true},
      {"subject:\tvalue", true},
      {"From bob@example.com Tue Mar 5", true},
      {"From the desk of Bob", false},
      {"Mime-Version: 1.0", true},
      {"Received: from x", true},
      {"Newsgroups: a.b", true},
      {"Path: a!b", true},
      {"Article: 12 of comp.x", true},
      {"Return-Path: <a@b>", true},
      {"X-Mailer: something", false},
      {"Date:Tue", false},
      {"Hello: there", false},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(IsHeaderLine(line), expected) << line;
}

TEST(MessageFields, FolderKinds) {
  struct KindCase {
    const char* name;
    bool mail, news, dravenet, quorl, local, composite;
  };
  // The flags combine. net:mail/inbox is both mail and news, quorl:@ail is mail and quorl, and
  // local:usenet is news and local. The name with byte 0xFF before its slash is composite.
  const KindCase cases[] = {
      {"net:mail/inbox", true, true, false, false, false, false},
      {"net:comp.lang.c/all", false, true, false, false, false, false},
      {"msmail:inbox/x", true, false, false, false, false, false},
      {"quorl:@ail/x", true, false, false, true, false, false},
      {"quorlnews:rec.x/all", false, true, false, false, false, false},
      {"quorl:usenet/rec.x", false, true, false, true, false, false},
      {"dvn:forum/section", false, false, true, false, false, false},
      {"local:news/saved", false, false, false, false, true, false},
      {"local:usenet/saved", false, true, false, false, true, false},
      {"bix:conf/topic", false, false, false, false, false, false},
      {"bookmarks\xFF/set", false, false, false, false, false, true},
  };
  for (const KindCase& c : cases) {
    FolderKind k = FolderKindFromName(c.name);
    EXPECT_EQ(k.mail, c.mail) << c.name;
    EXPECT_EQ(k.news, c.news) << c.name;
    EXPECT_EQ(k.dravenet, c.dravenet) << c.name;
    EXPECT_EQ(k.quorl, c.quorl) << c.name;
    EXPECT_EQ(k.local, c.local) << c.name;
    EXPECT_EQ(k.composite, c.composite) << c.name;
  }
}

}  // namespace
