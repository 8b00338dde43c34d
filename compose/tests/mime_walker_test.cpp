// The view's walk over single messages held in memory: header modes, MIME
// structure, decoders and save names, with files written to a scratch
// directory and compared with the bytes the test encoded.
#include "compose/mime_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compose/tests/mime_test_util.h"

namespace {

namespace fs = std::filesystem;

// A byte string read through the LogSource callbacks: Read copies at most size bytes from position
// and returns 0 once position reaches or passes the end; Seek moves position without a check, so a
// Read after a seek past the end returns 0.
struct MemorySource {
  std::string bytes;
  long position = 0;
  static long Read(void* c, char* buffer, size_t size) {
    auto* m = static_cast<MemorySource*>(c);
    long left = static_cast<long>(m->bytes.size()) - m->position;
    if (left <= 0) return 0;
    long n = left < static_cast<long>(size) ? left : static_cast<long>(size);
    std::memcpy(buffer, m->bytes.data() + m->position, n);
    m->position += n;
    return n;
  }
  static long Seek(void* c, long offset) {
    static_cast<MemorySource*>(c)->position = offset;
    return offset;
  }
};

// The display as a list of lines: "H " header, "T " text, "N " notice.
struct Display {
  std::vector<std::string> lines;
  // Counts overwrite questions; answer is what Ask returns and never is what it reports through
  // its flag.
  int asked = 0;
  int answer = 3;
  bool never = false;
  // The answer storeWarning was given, or -1 if it was not called.
  int stored = -1;
  // What renderHtml returns; false stands for a reader that cannot show HTML.
  bool html = false;
  // The contents of every file handed to the HTML reader, read before the walk deletes its scratch
  // files.
  std::vector<std::string> htmlFiles;
  std::map<long, std::string> subjects;  // the folder, for split postings
  // Bodies of other messages by number, opened by Open when a split posting is followed.
  std::map<long, std::string> bodies;
  // Holds the source the shared reader reads after Open; replacing it frees the previous one.
  std::unique_ptr<MemorySource> other;
  // The walk's own reader, which Open points at another message.
  LogReader* reader = nullptr;

  // Each line is followed by "|", so an empty display is "" and a blank text line shows as "T |".
  std::string Joined() const {
    std::string out;
    for (const auto& l : lines) out += l + "|";
    return out;
  }
  static Display& Of(void* c) { return *static_cast<Display*>(c); }
  static void Text(void* c, const char* line, bool header) {
    Of(c).lines.push_back((header ? "H " : "T ") + std::string(line));
  }
  // Trailing CR and LF are cut; a notice made only of line breaks adds no line.
  static void Notice(void* c, const char* text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    if (!t.empty()) Of(c).lines.push_back("N " + t);
  }
  // Position and ClearFrom let the walk mark a place in the display and cut back to it, which is
  // how a restarted walk removes what it had shown.
  static long Position(void* c) { return static_cast<long>(Of(c).lines.size()); }
  static void ClearFrom(void* c, long at) { Of(c).lines.resize(at); }
  // Counts the question, reports the never flag and returns the set answer.
  static int Ask(void* c, const char*, bool* never) {
    ++Of(c).asked;
    *never = Of(c).never;
    return Of(c).answer;
  }
  static void Store(void* c, int answer) { Of(c).stored = answer; }
  // The file is read here because the walk removes its scratch files afterwards.
  static bool Html(void* c, const char* path) {
    std::ifstream in(path, std::ios::binary);
    Of(c).htmlFiles.push_back(std::string(std::istreambuf_iterator<char>(in), {}));
    return Of(c).html;
  }
  // Numbers absent from subjects count as messages that are not there; erasing an entry stands for
  // a missing part.
  static bool Subject(void* c, long n, char* out, size_t size) {
    auto it = Of(c).subjects.find(n);
    if (it == Of(c).subjects.end()) return false;
    std::snprintf(out, size, "%s", it->second.c_str());
    return true;
  }
  // std::map iterates in ascending number order, so the lowest-numbered exact match wins; 0 means
  // none.
  static long Find(void* c, const char* subject) {
    for (auto& [n, s] : Of(c).subjects)
      if (s == subject) return n;
    return 0;
  }
  // Returns -1 for a number without a body; otherwise the shared reader is reopened on the new
  // bytes and their size is returned, so the walk goes on inside the other message.
  static long Open(void* c, long n) {
    Display& d = Of(c);
    auto it = d.bodies.find(n);
    if (it == d.bodies.end()) return -1;
    d.other = std::make_unique<MemorySource>();
    d.other->bytes = it->second;
    LogSource s{d.other.get(), MemorySource::Read, MemorySource::Seek};
    LogReaderOpen(*d.reader, s, false);
    return static_cast<long>(it->second.size());
  }
};

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Global because the progress hook is a lambda without captures; the progress test clears it
// before each walk.
std::vector<int> g_progress;  // the percentages a walk reported

// Each test works in its own temporary directory, named from the random seed and the test name and
// emptied at start and end; decodePath and tempDir are that directory with a trailing "/".
class MimeWalkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mimewalk" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    options_.decodePath = dir_.string() + "/";
    options_.tempDir = dir_.string() + "/";
    options_.decode = true;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Shows a message; the display lines joined with "|".
  std::string Show(const std::string& message, long number = 1, bool ownHeader = true) {
    // Each call builds a fresh source and reader and clears the display lines, but saved_,
    // options_ and the other Display fields carry over, so successive calls act like one view
    // until saved_ is cleared. A non-null stored_ receives the message rewritten without its
    // attachments; result_ keeps the walk's return value.
    source_ = std::make_unique<MemorySource>();
    source_->bytes = message;
    reader_ = std::make_unique<LogReader>();
    LogReaderOpen(*reader_, LogSource{source_.get(), MemorySource::Read, MemorySource::Seek}, false);
    display_.lines.clear();
    display_.reader = reader_.get();
    MimeWalk walk;
    walk.reader = reader_.get();
    // The walk reads exactly the message's byte count.
    walk.remaining = static_cast<long>(message.size());
    walk.number = number;
    walk.ownHeader = ownHeader;
    walk.options = options_;
    walk.saved = &saved_;
    walk.stored = stored_;
    walk.out = Output();
    result_ = WalkMessage(walk);
    // A change the walk made to warnBeforeOverwrite carries into the next Show; tests that need a
    // known setting set it again before the call.
    options_.warnBeforeOverwrite = walk.options.warnBeforeOverwrite;
    return display_.Joined();
  }
  // MakeMimeOutput supplies the defaults, including fileExists, which only the save-name test
  // replaces.
  MimeOutput Output() {
    MimeOutput out = MakeMimeOutput(&display_);
    out.text = Display::Text;
    out.notice = Display::Notice;
    out.position = Display::Position;
    out.clearFrom = Display::ClearFrom;
    out.askOverwrite = Display::Ask;
    out.storeWarning = Display::Store;
    out.renderHtml = Display::Html;
    out.messageSubject = Display::Subject;
    out.findSubject = Display::Find;
    out.openMessage = Display::Open;
    out.progress = [](void*, int percent) { g_progress.push_back(percent); };
    return out;
  }
  // Saved reads from the directory on disk; Path builds the text the walk puts into its notices.
  std::string Saved(const char* name) { return ReadFile(dir_ / name); }
  // As the walk names it: the decode directory's text and the name.
  std::string Path(const char* name) { return options_.decodePath + name; }
  // Sorted names of every file in the directory, to check what a walk left behind.
  std::vector<std::string> Files() {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
  MimeOptions options_;
  SavedNames saved_;
  Display display_;
  std::string* stored_ = nullptr;
  long result_ = 0;
  std::unique_ptr<MemorySource> source_;
  std::unique_ptr<LogReader> reader_;
};

// A message of 64,000 bytes shows no progress; one of 64,001 bytes does,
// rising to its end.
TEST_F(MimeWalkerTest, ProgressOnlyForMessagesOverSixtyFourThousandBytes) {
  for (size_t size : {size_t(64000), size_t(64001)}) {
    std::string message = "Subject: long\n\n";
    while (message.size() + 60 < size) message += std::string(59, 'x') + "\n";
    // Worked for 64,000: the header is 15 bytes, 1,066 lines of 60 bytes bring it to 63,975, and a
    // last line of 24 'y' plus "\n" makes 64,000; for 64,001 that line has 25 'y'.
    message += std::string(size - message.size() - 1, 'y') + "\n";
    ASSERT_EQ(message.size(), size);
    g_progress.clear();
    Show(message);
    if (size == 64000) {
      EXPECT_TRUE(g_progress.empty()) << g_progress.size();
    } else {
      ASSERT_FALSE(g_progress.empty());
      EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end()));
      // The last report is near the end but need not be 100.
      EXPECT_GE(g_progress.back(), 95);
      EXPECT_LE(g_progress.back(), 100);
    }
  }
}

// Six fields: X-Mailer shows only in mode 0, Message-ID only in modes 0 and 3.
const std::string kMailHeader =
    "From: Ann Smith <ann@example.org>\r\n"
    "To: bob@example.org\r\n"
    "Subject: Lunch\r\n"
    "Date: Thu, 10 Dec 2026 12:00:00 +0000\r\n"
    "Message-ID: <1@example.org>\r\n"
    "X-Mailer: Quill\r\n";

// Mode 1 shows From, To, Subject and Date, and Reply-To only when its address differs from the
// sender's; mode 2 shows neither the header nor the blank line after it.
TEST_F(MimeWalkerTest, HeaderModesChooseTheLinesShown) {
  const std::string same = kMailHeader + "Reply-To: ann@example.org\r\n\r\nSee you.\r\n-- \r\n";
  const std::string other = kMailHeader + "Reply-To: <desk@example.org>\r\n\r\nSee you.\r\n";
  struct Case {
    int mode;
    const std::string* message;
    const char* expected;
  } cases[] = {
      {0, &same,
       "H From: Ann Smith <ann@example.org>|H To: bob@example.org|H Subject: Lunch|"
       "H Date: Thu, 10 Dec 2026 12:00:00 +0000|H Message-ID: <1@example.org>|H X-Mailer: Quill|"
       "H Reply-To: ann@example.org|T |T See you.|T -- |"},
      {1, &same,
       "H From: Ann Smith <ann@example.org>|H To: bob@example.org|H Subject: Lunch|"
       "H Date: Thu, 10 Dec 2026 12:00:00 +0000|T |T See you.|T -- |"},
      {1, &other,
       "H From: Ann Smith <ann@example.org>|H To: bob@example.org|H Subject: Lunch|"
       "H Date: Thu, 10 Dec 2026 12:00:00 +0000|H Reply-To: <desk@example.org>|T |T See you.|"},
      {2, &same, "T See you.|T -- |"},
      {3, &same,
       "H From: Ann Smith <ann@example.org>|H To: bob@example.org|H Subject: Lunch|"
       "H Date: Thu, 10 Dec 2026 12:00:00 +0000|H Message-ID: <1@example.org>|"
       "H Reply-To: ann@example.org|T |T See you.|T -- |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    options_.headerMode = c.mode;
    EXPECT_EQ(Show(*c.message), c.expected);
  }
}

TEST_F(MimeWalkerTest, HeaderEndsWhereAFieldCannotStand) {
  // The leading "From someone" line is not shown, and the fold's tab comes out as a blank, hence
  // "H  subject". Once "Note that: body" has ended the header, "To: not a header" is body too.
  options_.headerMode = 1;
  // A folded Subject stays in the header; "Note that: x" has a blank before its colon.
  EXPECT_EQ(Show("From someone Thu Dec 10\r\nSubject: a long\r\n\tsubject\r\nNote that: body\r\nTo: not a header\r\n"),
            "H Subject: a long|H  subject|T Note that: body|T To: not a header|");
  // ">From " opens the body; encoded words in shown header lines are decoded.
  EXPECT_EQ(Show(">From the desk\r\nSubject: x\r\n"), "T >From the desk|T Subject: x|");
  // "=E9" in a Q encoded word becomes the single byte E9.
  EXPECT_EQ(Show("Subject: =?iso-8859-1?Q?caf=E9?=\r\n\r\nx\r\n"), "H Subject: caf\xE9|T |T x|");
  // A message stored without a header of its own shows every line as body,
  // even a first line that looks like a header line.
  EXPECT_EQ(Show("Notes for: the garden\r\n\r\nline\r\n", 1, false), "T Notes for: the garden|T |T line|");
  // Even "Subject:" alone, or a real-looking Subject line, is body when ownHeader is false.
  EXPECT_EQ(Show("Subject:\r\n\r\nline\r\n", 1, false), "T Subject:|T |T line|");
  EXPECT_EQ(Show("Subject: no header here\r\n\r\nline\r\n", 1, false), "T Subject: no header here|T |T line|");
}

// A note of a folder without headers (the demo's notes): lines that would
// be a MIME header in a mail are its text, and stay so in every header
// mode; a uuencoded file in it is still found.
TEST_F(MimeWalkerTest, ANoteOfAFolderWithoutHeadersHasNoHeader) {
  // Decoding is off so the uuencoded part below is offered, not written.
  options_.decode = false;
  const std::string note =
      "Subject: Photo attached\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"demo-boundary\"\r\n\r\n"
      "--demo-boundary\r\nContent-Type: text/plain\r\n\r\nThe notes are attached.\r\n";
  // In modes 0, 1 and 2 alike the MIME lines and the boundary show as text lines and no "H " line
  // appears.
  for (int mode : {0, 1, 2}) {
    options_.headerMode = mode;
    const std::string shown = Show(note, 30, false);
    EXPECT_EQ(shown.rfind("T Subject: Photo attached|T MIME-Version: 1.0|T Content-Type: multipart/mixed", 0), 0u)
        << mode << ": " << shown;
    EXPECT_NE(shown.find("T --demo-boundary|"), std::string::npos) << mode << ": " << shown;
    EXPECT_EQ(shown.find("H "), std::string::npos) << mode << ": " << shown;
  }
  options_.headerMode = 1;
  const std::string uu = Show(
      "Subject: Photo attached\r\n\r\nThe notes are attached.\r\n\r\nbegin 644 notes.txt\r\n"
      ":5&AE<V4@87)E('1H92!D96UO(&YO=&5S+@H`\r\n`\r\nend\r\n",
      30, false);
  // The encoded lines vanish from the display and the file is offered under the name from its
  // begin line.
  EXPECT_EQ(uu.rfind("T Subject: Photo attached|", 0), 0u) << uu;
  EXPECT_NE(uu.find("[Message contains attachment(s).  Extract notes.txt?]"), std::string::npos) << uu;
  EXPECT_EQ(uu.find(":5&AE"), std::string::npos) << uu;
}

// The boundary parameter sits on a folded line; the preamble is shown in every case below.
const std::string kAlternative = kMailHeader +
                                 "MIME-Version: 1.0\r\n"
                                 "Content-Type: multipart/alternative;\r\n boundary=\"alt\"\r\n\r\n"
                                 "Preamble.\r\n"
                                 "--alt\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nPlain words.\r\n"
                                 "--alt\r\nContent-Type: text/html\r\n\r\n<p>Rich words.</p>\r\n"
                                 "--alt--\r\n";

TEST_F(MimeWalkerTest, AlternativeShowsThePreferredPartOnly) {
  options_.headerMode = 2;
  display_.html = true;
  // With the reader working, the plain part is skipped and the HTML part goes to the reader as a
  // file holding exactly the part's decoded text.
  EXPECT_EQ(Show(kAlternative), "T Preamble.|");
  ASSERT_EQ(display_.htmlFiles.size(), 1u);
  EXPECT_EQ(display_.htmlFiles[0], "<p>Rich words.</p>\r\n");

  // The HTML reader fails: the notice stands for the body.
  display_.html = false;
  EXPECT_EQ(Show(kAlternative), "T Preamble.|N [Unsupported HTML]|");

  // avoidHtml picks the plain part instead, and no scratch file is left behind.
  options_.avoidHtml = true;
  EXPECT_EQ(Show(kAlternative), "T Preamble.|T Plain words.|");
  EXPECT_TRUE(Files().empty());  // scratch files are gone
}

TEST_F(MimeWalkerTest, ScriptInHtmlSavesThePartInstead) {
  options_.headerMode = 2;
  display_.html = true;
  // Tags match regardless of case and attributes, with a tab or blank after the name; iframe and
  // frameset count like script.
  for (const char* tag : {"<script>", "<SCRIPT\ttype=x>", "<iframe src=x>", "<frameset>", "<script src=y>"}) {
    SCOPED_TRACE(tag);
    // The names and the directory are emptied each round so the part, having no name, is saved as
    // save0000.bin every time.
    saved_.Clear();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    display_.htmlFiles.clear();
    std::string html = std::string("<p>a</p>\r\n") + tag + "\r\n";
    std::string message = kMailHeader +
                          "MIME-Version: 1.0\r\nContent-Type: text/html\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\n" +
                          Base64Encode(html, 76);
    // The HTML reader is not called; the base64 part is decoded to disk byte for byte.
    std::string shown = Show(message);
    EXPECT_TRUE(display_.htmlFiles.empty());
    EXPECT_EQ(shown, "N [Attachment decoded to FILE://" + Path("save0000.bin") + "]|");
    EXPECT_EQ(Saved("save0000.bin"), html);
  }
}

// The JPEG part named "photo" gets ".jpg" from its type; in the quoted-printable notes "=3D"
// becomes "=", "=E9" and "=A4" single bytes, and the soft break after "second=20" joins "second
// line".
TEST_F(MimeWalkerTest, NestedMultipartsSaveEachAttachmentByteForByte) {
  const std::string picture = Binary(3000, 1);
  const std::string sheet = Binary(1000, 2);
  const std::string notes = "caf\xE9 = 10\xA4\r\nsecond line\r\n";
  std::string message =
      kMailHeader +
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=outer\r\n\r\n"
      "--outer\r\nContent-Type: multipart/related; boundary=\"rel\"\r\n\r\n"
      "--rel\r\nContent-Type: multipart/mixed; boundary=inner\r\n\r\n"
      "--inner\r\nContent-Type: text/plain\r\n\r\nInner text.\r\n"
      "--inner\r\nContent-Type: image/jpeg; name=\"photo\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      Base64Encode(picture, 76) +
      "--inner--\r\n"
      "--rel\r\nContent-Type: application/octet-stream; name=\"sheet.xls\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n" +
      Base64Encode(sheet, 100) +
      "--rel\r\nContent-Type: text/plain; name=\"notes.txt\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "caf=E9 =3D 10=A4\r\nsecond=20=\r\nline\r\n"
      "--rel--\r\n"
      "--outer\r\nContent-Type: text/plain; name=\"shown.txt\"\r\n\r\nA named text part at the top is shown.\r\n"
      "--outer--\r\n";
  // The unnamed inner text shows, and a named text part at the top level shows rather than being
  // saved.
  options_.headerMode = 2;
  EXPECT_EQ(Show(message), "T Inner text.|N [Attachment decoded to FILE://" + Path("photo.jpg") +
                               "]|N [Attachment decoded to FILE://" + Path("sheet.xls") +
                               "]|N [Attachment decoded to FILE://" + Path("notes.txt") +
                               "]|T A named text part at the top is shown.|");
  EXPECT_EQ(Saved("photo.jpg"), picture);
  EXPECT_EQ(Saved("sheet.xls"), sheet);
  EXPECT_EQ(Saved("notes.txt"), "caf\xE9 = 10\xA4\r\nsecond line\r\n");

  // Decoding off: the notices offer the names, nothing is written.
  saved_.Clear();
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  // With decode off each notice offers the file instead.
  options_.decode = false;
  EXPECT_EQ(Show(message),
            "T Inner text.|N [Message contains attachment(s).  Extract photo.jpg?]|"
            "N [Message contains attachment(s).  Extract sheet.xls?]|"
            "N [Message contains attachment(s).  Extract notes.txt?]|T A named text part at the top is shown.|");
  EXPECT_TRUE(Files().empty());
}

TEST_F(MimeWalkerTest, Base64LinesOfAnyLengthDecode) {
  const std::string data = Binary(1001, 3);
  // The lengths include 3, shorter than a four-character group, so the decoder must carry part of
  // a group to the next line; the text after a blank line still shows.
  for (size_t length : {76u, 80u, 100u, 3u, 1000u}) {
    SCOPED_TRACE(length);
    saved_.Clear();
    std::string message =
        "MIME-Version: 1.0\r\nContent-Type: application/octet-stream; name=b.bin\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        Base64Encode(data, length) + "\r\nAfter the data.\r\n";
    options_.headerMode = 2;
    options_.warnBeforeOverwrite = 1;
    EXPECT_EQ(Show(message), "N [Attachment decoded to FILE://" + Path("b.bin") + "]|T After the data.|");
    EXPECT_EQ(Saved("b.bin"), data);
  }
}

TEST_F(MimeWalkerTest, EnclosedMessagesShowInsideOneAnother) {
  std::string inner = "From: Carl <carl@example.org>\r\nSubject: Inner\r\n\r\nInnermost text.\r\n";
  std::string middle =
      "From: Dora <dora@example.org>\r\nSubject: Middle\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=m2\r\n\r\n"
      "--m2\r\nContent-Type: text/plain\r\n\r\nMiddle text.\r\n"
      "--m2\r\nContent-Type: message/rfc822\r\n\r\n" +
      inner + "--m2--\r\n";
  std::string outer = kMailHeader +
                      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=m1\r\n\r\n"
                      "--m1\r\nContent-Type: text/plain\r\n\r\nOuter text.\r\n"
                      "--m1\r\nContent-Type: message/rfc822\r\n\r\n" +
                      middle + "--m1--\r\n";
  options_.headerMode = 1;
  // Each enclosed message starts with a separator notice, and its header fields are laid out with
  // tabs after the name.
  EXPECT_EQ(Show(outer),
            "H From: Ann Smith <ann@example.org>|H To: bob@example.org|H Subject: Lunch|"
            "H Date: Thu, 10 Dec 2026 12:00:00 +0000|T |T Outer text.|"
            "N ____________________Quoted Message____________________|"
            "H From:\t\tDora <dora@example.org>|H Subject:\tMiddle|T |T Middle text.|"
            "N ____________________Quoted Message____________________|"
            "H From:\t\tCarl <carl@example.org>|H Subject:\tInner|T |T Innermost text.|");
  // No enclosed message is written to a file.
  EXPECT_TRUE(Files().empty());
}

TEST_F(MimeWalkerTest, EnclosingStopsAtEightLevelsAndSavesTheRest) {
  std::string message = "Subject: level 9\r\n\r\nDeepest.\r\n";
  // The loop wraps from level 8 out to level 1, so level 1 is the outer message and level 9 the
  // innermost.
  for (int level = 8; level >= 1; --level)
    message = "Subject: level " + std::to_string(level) +
              "\r\nMIME-Version: 1.0\r\nContent-Type: message/rfc822\r\n\r\n" + message;
  options_.headerMode = 2;
  std::string shown = Show(message);
  size_t quoted = 0;
  for (size_t at = shown.find("Quoted Message"); at != std::string::npos; at = shown.find("Quoted Message", at + 1))
    ++quoted;
  // Levels 2 to 8 each add a separator, seven in all; level 9, one too deep, is saved whole as
  // message.txt.
  EXPECT_EQ(quoted, 7u);
  EXPECT_NE(shown.find("[Attachment decoded to FILE://" + Path("message.txt") + "]"), std::string::npos) << shown;
  EXPECT_EQ(Saved("message.txt"), "Subject: level 9\r\n\r\nDeepest.\r\n");
}

TEST_F(MimeWalkerTest, QuotedPrintableSoftBreaksJoinShownLines) {
  options_.headerMode = 2;
  const std::string qp =
      "MIME-Version: 1.0\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n";
  struct Case {
    const char* body;
    const char* shown;
  } cases[] = {
      // A word split by the encoder's line length comes back whole.
      {"The meeting is on Thurs=\r\nday at noon.\r\nBring caf=E9.\r\n",
       "T The meeting is on Thursday at noon.|T Bring caf\xE9.|"},
      // Several soft breaks in a row make one line; blanks after "=" are padding.
      {"one =\r\ntwo = \t\r\nthree\r\nfour\r\n", "T one two three|T four|"},
      // A soft break on the last line of the message still shows its text.
      {"last=\r\n", "T last|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Show(qp + "\r\n" + c.body), c.shown);
  }
  // Inside a multipart: the line ends with the part, the next part's text stays apart.
  std::string multipart =
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=q\r\n\r\n"
      "--q\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nhalf a li=\r\nne=\r\n"
      "--q\r\nContent-Type: text/plain\r\n\r\nplain=\r\n--q--\r\n";
  // "plain=" stays as written because the second part declares no transfer encoding.
  EXPECT_EQ(Show(multipart), "T half a line|T plain=|");
}

TEST_F(MimeWalkerTest, QuotedPrintableAttachmentsKeepEveryByte) {
  // "=00" is a byte like any other: what follows it on the line is saved too.
  std::string message =
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=q\r\n\r\n"
      "--q\r\nContent-Type: application/octet-stream; name=\"zero.bin\"\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
      "ab=00cd=00=00ef\r\nx=00=\r\ny\r\n=00\r\n"
      "--q--\r\n";
  options_.headerMode = 2;
  EXPECT_EQ(Show(message), "N [Attachment decoded to FILE://" + Path("zero.bin") + "]|");
  // Worked count: "ab\0cd\0\0ef\r\n" is 11 bytes, "x\0y\r\n" 5 once the soft break joins x and its
  // NUL to y, and "\0\r\n" 3, giving 19.
  EXPECT_EQ(Saved("zero.bin"), std::string("ab\0cd\0\0ef\r\nx\0y\r\n\0\r\n", 19));
}

TEST_F(MimeWalkerTest, MissingBoundaryShowsTheWholeTextOnce) {
  std::string message = kMailHeader +
                        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=never\r\n\r\n"
                        "First line.\r\n--other\r\nSecond line.\r\n";
  options_.headerMode = 2;
  // "--other" matches no boundary, so it shows as an ordinary line and nothing is shown twice.
  EXPECT_EQ(Show(message), "T First line.|T --other|T Second line.|");
}

TEST_F(MimeWalkerTest, UuencodedAttachmentsWholeAndSplitOverPostings) {
  const std::string data = Binary(2000, 4);
  options_.headerMode = 2;
  // The "..\\..\\" in the begin line is dropped and the file is saved as x.dat.
  EXPECT_EQ(Show("Here it is.\r\n" + Uuencode("..\\..\\x.dat", data) + "Bye.\r\n", 1, false),
            "T Here it is.|N [Attachment decoded to FILE://" + Path("x.dat") + "]|T Bye.|");
  EXPECT_EQ(Saved("x.dat"), data);

  // Split as "1/3" to "3/3": part 1 holds the begin line.
  std::string lines = UuencodeLines(data);
  // The cuts are 945 and 1890 bytes; part 1 starts with the begin line and part 3 ends with "`"
  // and "end".
  size_t cut1 = 63 * 15, cut2 = 63 * 30;
  display_.subjects = {{10, "pic.dat (1/3)"}, {11, "pic.dat (2/3)"}, {12, "pic.dat (3/3)"}};
  display_.bodies = {{11, lines.substr(cut1, cut2 - cut1)}, {12, lines.substr(cut2) + "`\r\nend\r\n"}};
  options_.multiPart = true;
  std::string part1 = "begin 644 pic.dat\r\n" + lines.substr(0, cut1);
  // Walking message 10 finds parts 2 and 3 through Find, reads them through Open and writes the
  // joined file.
  EXPECT_EQ(Show(part1, 10, false), "N [Attachment decoded to FILE://" + Path("pic.dat") + "]|");
  EXPECT_EQ(Saved("pic.dat"), data);

  // Opening part 2 restarts from part 1.
  Show(lines.substr(cut1, cut2 - cut1), 11, false);
  // The walk returns 10, the number of the part holding the begin line, so the caller can start
  // from there.
  EXPECT_EQ(result_, 10);

  // Without part 3 the notice names the subject sought.
  display_.subjects.erase(12);
  saved_.Clear();
  options_.warnBeforeOverwrite = 1;
  // The walk looks up part 3's subject and, failing, quotes it in the notice; nothing is written.
  EXPECT_EQ(Show(part1, 10, false),
            "N [Unable to find other parts of the multi-part attachment, missing part Subject: \"pic.dat (3/3)\"]|");

  // Following off: what part 2 showed goes, the notice stands.
  options_.multiPart = false;
  // With multiPart off the walk cuts back what it had shown of part 2, "Text before." and the
  // data, leaves one offer, then shows the text after "end".
  EXPECT_EQ(Show("Text before.\r\n" + lines.substr(cut1, cut2 - cut1) + "`\r\nend\r\nAfter.\r\n", 11, false),
            "N [Message contains multipart attachment(s).  Extract?]|T After.|");
}

TEST_F(MimeWalkerTest, SplitPostingsSignaturesAreNotData) {
  // Each part of the posting ends with its writer's signature; none of it
  // belongs to the file.
  const std::string data = Binary(2000, 11);
  const std::string lines = UuencodeLines(data);
  const std::string signature = "-- \r\nAnn Smith, Quill Street\r\nann@example.org\r\n";
  size_t cut1 = 63 * 15, cut2 = 63 * 30;
  display_.subjects = {{10, "sig.dat (1/3)"}, {11, "sig.dat (2/3)"}, {12, "sig.dat (3/3)"}};
  // Part 2 also opens with its own text and a blank line, which must not reach the file either.
  display_.bodies = {{11, "Part two.\r\n\r\n" + lines.substr(cut1, cut2 - cut1) + signature},
                     {12, lines.substr(cut2) + "`\r\nend\r\n" + signature}};
  options_.headerMode = 2;
  options_.multiPart = true;
  std::string shown = Show("begin 644 sig.dat\r\n" + lines.substr(0, cut1) + signature, 10, false);
  EXPECT_EQ(shown.substr(0, shown.find('|') + 1), "N [Attachment decoded to FILE://" + Path("sig.dat") + "]|");
  const std::string saved = Saved("sig.dat");
  // The saved file holds exactly the encoded bytes, none of the signature lines.
  EXPECT_EQ(saved.size(), data.size());
  EXPECT_TRUE(saved == data);

  // Without following, the data stops at the signature and says so.
  saved_.Clear();
  options_.multiPart = false;
  options_.warnBeforeOverwrite = 1;
  // Without following, the data stops at the signature, which is then shown as text after the
  // notice.
  EXPECT_EQ(Show("begin 644 sig.dat\r\n" + lines.substr(0, cut1) + signature, 10, false),
            "N [Unable to decode the attachment sig.dat - unexpected end of message]|T -- |"
            "T Ann Smith, Quill Street|T ann@example.org|");
}

TEST_F(MimeWalkerTest, SplitPartNumbersKeepTheTotalsWidth) {
  options_.headerMode = 2;
  options_.multiPart = true;
  const std::string lines = UuencodeLines(Binary(90, 5));
  struct Case {
    const char* current;
    const char* next;
  } cases[] = {{"f 9 of 10", "f 10 of 10"}, {"f 99/100", "f 100/100"}, {"f 09/10", "f 10/10"}, {"f 1/3", "f 2/3"}};
  // The next subject is built from the current one: "9 of 10" becomes "10 of 10", "99/100" becomes
  // "100/100", and "09/10" becomes "10/10", two digits either way. Find matches exactly, so a
  // wrong width would miss part 2 and give the missing-part notice.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    saved_.Clear();
    options_.warnBeforeOverwrite = 1;
    display_.subjects = {{1, c.current}, {2, c.next}};
    // Part 1 holds the first 63 bytes of the encoded lines after its begin line; part 2 the rest
    // and the end lines.
    display_.bodies = {{2, lines.substr(63) + "`\r\nend\r\n"}};
    std::string shown = Show("begin 644 f.bin\r\n" + lines.substr(0, 63), 1, false);
    EXPECT_EQ(shown, "N [Attachment decoded to FILE://" + Path("f.bin") + "]|");
  }
}

TEST_F(MimeWalkerTest, SaveNamesStayInTheDecodeDirectoryAndNeverClash) {
  struct Case {
    const char* name;
    const char* safe;
  } cases[] = {{"..\\..\\x", "x"},
               {"C:x", "x"},
               {"a/b", "b"},
               {"Report 1.DOC", "report 1.doc"},
               {"we*ird?na|me", "we_ird_na_me"},
               {"..", ""},
               {"", ""},
               {"a`b$c", "a`b$c"},
               // Device names would write to the device and save no file.
               {"nul.txt", "nul_.txt"},
               {"NUL", "nul_"},
               {"aux", "aux_"},
               {"com1.txt", "com1_.txt"},
               {"con", "con_"},
               {"prn", "prn_"},
               {"lpt1", "lpt1_"},
               {"conin$", "conin$_"},
               {"com9.log", "com9_.log"},
               {"nul .txt", "nul_ .txt"},
               {"Aux. . ", "aux_"},
               {"x/nul.tar.gz", "nul_.tar.gz"},
               // Windows drops trailing dots and blanks: the name shown is the file's.
               {"a.txt. ", "a.txt"},
               {" . ", ""},
               // Control characters are unsafe like any other.
               {"a\001b\tc", "a_b_c"}};
  // Directory parts and drive prefixes go, letters are lowered, unsafe and control characters
  // become "_", trailing dots and blanks are trimmed, and a device name gets "_" after its base:
  // "Aux. . " is trimmed to "aux", then becomes "aux_".
  for (const Case& c : cases) EXPECT_EQ(SafeSaveName(c.name), c.safe) << c.name;

  std::string twice = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  for (int i = 0; i < 2; ++i)
    twice += "--b\r\nContent-Type: image/gif; name=\"a.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             Base64Encode(Binary(10 + i, i), 76);
  twice += "--b--\r\n";
  options_.headerMode = 2;
  // The second "a.gif" of the same walk is already in saved_, so it goes to save0000.gif.
  EXPECT_EQ(Show(twice), "N [Attachment decoded to FILE://" + Path("a.gif") + "]|N [Attachment decoded to FILE://" +
                             Path("save0000.gif") + "]|");
  EXPECT_EQ(Saved("a.gif"), Binary(10, 0));
  EXPECT_EQ(Saved("save0000.gif"), Binary(11, 1));

  // Every "save" name taken: nothing is written. The file test says each is
  // there (ten thousand files take minutes to make under the emulator) and
  // counts the names asked: every one, to the last.
  static int asked;
  // Static so the lambda, which captures nothing, can count.
  asked = 0;
  MimeOutput out = Output();
  out.fileExists = [](void*, const char* path) {
    if (fs::path(path).filename().string().rfind("save", 0) != 0) return false;
    ++asked;
    return true;
  };
  // a.gif is remembered from the walk above, so a "save" name is sought; all 9999 tried are
  // reported taken and the result is empty. b.gif is neither remembered nor on disk and keeps its
  // own name.
  EXPECT_EQ(MakeSaveName(options_, saved_, "a.gif", out), "");
  EXPECT_EQ(asked, 9999);
  EXPECT_EQ(MakeSaveName(options_, saved_, "b.gif", out), Path("b.gif"));
}

// warn 3 keeps the old file without asking and warn 1 overwrites without asking; warn 0 asks,
// answer 1 writes and 3 keeps. With the never flag set, the answer 3 is passed to storeWarning.
TEST_F(MimeWalkerTest, OverwriteWarningDecidesWhetherAFileIsWritten) {
  std::string message =
      "MIME-Version: 1.0\r\nContent-Type: application/pdf; name=\"d.pdf\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n" +
      Base64Encode("new", 76);
  options_.headerMode = 2;
  struct Case {
    int warn;
    int answer;
    bool never;
    bool written;
    int asked;
    int stored;
  } cases[] = {
      {3, 1, false, false, 0, -1}, {1, 3, false, true, 0, -1}, {0, 1, false, true, 1, -1},
      {0, 3, false, false, 1, -1}, {0, 3, true, false, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warn * 10 + c.answer);
    saved_.Clear();
    // The old d.pdf is written afresh each round so every case starts with a file to overwrite.
    std::ofstream(dir_ / "d.pdf", std::ios::binary) << "old";
    options_.warnBeforeOverwrite = c.warn;
    display_.answer = c.answer;
    display_.never = c.never;
    display_.asked = 0;
    display_.stored = -1;
    std::string shown = Show(message);
    EXPECT_EQ(Saved("d.pdf"), c.written ? "new" : "old");
    EXPECT_EQ(display_.asked, c.asked);
    EXPECT_EQ(display_.stored, c.stored);
    // A file kept is offered again instead of being reported decoded.
    EXPECT_EQ(shown, c.written ? "N [Attachment decoded to FILE://" + Path("d.pdf") + "]|"
                               : "N [Message contains attachment(s).  Extract d.pdf?]|");
  }
}

TEST_F(MimeWalkerTest, AFullSavedNameTableStillAsksBeforeOverwriting) {
  // Ten files saved already: a name that exists goes to the overwrite
  // question (or "Warn Before Overwrite") like any other, never refused.
  for (int i = 0; i < SAVED_NAME_COUNT; ++i)
    saved_.Remember(Path(("other" + std::to_string(i) + ".bin").c_str()).c_str());
  // The table is filled with other files, so a.gif is not among its names; the uuencoded third
  // part writes a.gif a second time with "uu".
  std::string message =
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: image/gif; name=\"a.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      Base64Encode("later", 76) +
      "--b\r\nContent-Type: image/gif; name=\"new.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      Base64Encode("fresh", 76) + "--b\r\n\r\nbegin 644 a.gif\r\n" + UuencodeLines("uu") + "`\r\nend\r\n--b--\r\n";
  options_.headerMode = 2;
  const std::string decoded = "N [Attachment decoded to FILE://" + Path("a.gif") + "]|";
  const std::string extract = "N [Message contains attachment(s).  Extract a.gif?]|";
  const std::string fresh = "N [Attachment decoded to FILE://" + Path("new.gif") + "]|";
  struct Case {
    int warn, answer, asked;
    const char* left;
    std::string shown;
  } cases[] = {
      {0, 1, 2, "uu", decoded + fresh + decoded},    // asked each time, overwritten
      {0, 3, 2, "earlier", extract + fresh + extract},  // asked, kept
      {3, 1, 0, "earlier", extract + fresh + extract},  // "skip" asks nothing
  };
  // Under warn 0 both a.gif parts ask, hence 2; new.gif did not exist and is written without a
  // question in every case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warn * 10 + c.answer);
    std::ofstream(dir_ / "a.gif", std::ios::binary) << "earlier";
    fs::remove(dir_ / "new.gif");
    options_.warnBeforeOverwrite = c.warn;
    display_.answer = c.answer;
    display_.asked = 0;
    EXPECT_EQ(Show(message), c.shown);
    EXPECT_EQ(Saved("a.gif"), c.left);
    EXPECT_EQ(Saved("new.gif"), "fresh");
    EXPECT_EQ(display_.asked, c.asked);
  }
}

TEST_F(MimeWalkerTest, AMessageShownAgainNeverWritesOverItsEarlierAttachment) {
  // The file saved at the first showing may hold the user's changes by the
  // next one: showing the message again in the same view saves the part
  // under a new name, and in a new view asks before the old file goes.
  std::string message =
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: application/octet-stream; name=\"list.txt\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n" +
      Base64Encode("boots", 76) + "--b--\r\n";
  options_.headerMode = 2;
  EXPECT_EQ(Show(message), "N [Attachment decoded to FILE://" + Path("list.txt") + "]|");
  // Stands for the user editing the saved file between showings.
  std::ofstream(dir_ / "list.txt", std::ios::binary) << "boots and a map";
  display_.answer = 3;  // Cancel, should the walk ask
  display_.asked = 0;
  // Same view: saved_ still holds list.txt, so the part goes to save0000.txt without asking.
  EXPECT_EQ(Show(message), "N [Attachment decoded to FILE://" + Path("save0000.txt") + "]|");
  EXPECT_EQ(Saved("save0000.txt"), "boots");
  EXPECT_EQ(display_.asked, 0) << "a new name asks nothing";
  saved_.Clear();  // a new view
  // New view: list.txt is not remembered and exists on disk, so the walk asks, and Cancel leaves
  // the user's text in place.
  EXPECT_EQ(Show(message), "N [Message contains attachment(s).  Extract list.txt?]|");
  EXPECT_EQ(display_.asked, 1);
  EXPECT_EQ(Saved("list.txt"), "boots and a map");
  EXPECT_EQ(Files(), (std::vector<std::string>{"list.txt", "save0000.txt"}));
}

TEST_F(MimeWalkerTest, AWalkThatStartsAgainSavesEachAttachmentOnce) {
  // The walk starts again from the first line when an HTML body holds a
  // script, or when a declared multipart never meets its boundary. That is
  // still the same showing: the part saved by the first pass is neither
  // saved again under a new name nor asked about.
  const std::string list = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                           "--b\r\nContent-Type: application/octet-stream; name=\"list.txt\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\n" +
                           Base64Encode("boots", 76);
  const struct {
    const char* why;
    std::string message;
  } cases[] = {
      {"a script in the HTML part after it",
       list + "--b\r\nContent-Type: text/html\r\n\r\n<p>a</p>\r\n<script>\r\n--b--\r\n"},
      {"a multipart whose boundary never comes",
       "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=never\r\n\r\nHere.\r\n" +
           Uuencode("list.txt", "boots") + "Bye.\r\n"},
  };
  options_.headerMode = 2;
  display_.html = true;
  // Exactly one notice, no save0000.txt on disk and no question show that the restarted pass did
  // not save the part again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    saved_.Clear();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    display_.asked = 0;
    const std::string shown = Show(c.message);
    const std::string notice = "N [Attachment decoded to FILE://" + Path("list.txt") + "]|";
    EXPECT_NE(shown.find(notice), std::string::npos) << shown;
    EXPECT_EQ(shown.find(notice), shown.rfind(notice)) << "one notice\n" << shown;
    EXPECT_EQ(shown.find("save0000.txt"), std::string::npos) << shown;
    EXPECT_EQ(Saved("list.txt"), "boots");
    EXPECT_FALSE(fs::exists(dir_ / "save0000.txt"));
    EXPECT_EQ(display_.asked, 0);
  }
}

TEST_F(MimeWalkerTest, RemovingAttachmentsKeepsEverythingElse) {
  const std::string data = Binary(500, 6);
  std::string message =
      kMailHeader +
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: text/plain\r\n\r\nKeep me.\r\n\r\nAnd me.\r\n"
      "--b\r\nContent-Type: application/zip; name=z.zip\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      Base64Encode(data, 76) + "--b--\r\n";
  options_.headerMode = 2;
  // The first walk saves z.zip; the second, with stored_ set, produces the rewritten message.
  Show(message);
  ASSERT_EQ(Saved("z.zip"), data);
  std::string stored;
  stored_ = &stored;
  Show(message);
  stored_ = nullptr;
  // The zip part becomes a text/plain part holding the notice; the boundaries and the text part
  // stay as they were.
  std::string expected = kMailHeader +
                         "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                         "--b\r\nContent-Type: text/plain\r\n\r\nKeep me.\r\n\r\nAnd me.\r\n"
                         "--b\r\nContent-Type: text/plain\r\n\r\n[Attachment decoded to FILE://" +
                         Path("z.zip") + "]\r\n--b--\r\n";
  EXPECT_EQ(stored, expected);
  // The rewritten message still parses and shows the notice.
  saved_.Clear();
  // The notice is now part of the message's text, so it comes back as a "T " line.
  EXPECT_EQ(Show(stored), "T Keep me.|T |T And me.|T [Attachment decoded to FILE://" + Path("z.zip") + "]|");
}

TEST_F(MimeWalkerTest, RemovingAttachmentsNamesEachSavedFile) {
  // Repeated and generated names are saved under names of their own; each
  // part's notice must name the file that holds that part.
  std::string message = kMailHeader + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  const char* const types[] = {"image/gif; name=\"a.gif\"", "image/gif; name=\"a.gif\"", "application/octet-stream",
                               "application/octet-stream", "image/gif; name=\"a.gif\""};
  for (int i = 0; i < 5; ++i)
    message += std::string("--b\r\nContent-Type: ") + types[i] + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
               Base64Encode(Binary(40 + i, 20 + i), 76);
  message += "--b--\r\n";
  options_.headerMode = 2;
  // An earlier message of the view saved a.gif already.
  saved_.Remember(Path("a.gif").c_str());
  // Remembering a.gif and having it on disk stands for an earlier message of the view.
  std::ofstream(dir_ / "a.gif") << "earlier";
  // Counters run per extension: the three a.gif parts become save0000 to save0002.gif, the two
  // unnamed octet-stream parts save0000 and save0001.bin.
  const char* const names[] = {"save0000.gif", "save0001.gif", "save0000.bin", "save0001.bin", "save0002.gif"};
  std::string shown;
  for (const char* name : names) shown += "N [Attachment decoded to FILE://" + Path(name) + "]|";
  ASSERT_EQ(Show(message), shown);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Saved(names[i]), Binary(40 + i, 20 + i)) << names[i];

  std::string stored;
  stored_ = &stored;
  Show(message);
  stored_ = nullptr;
  std::string again;
  for (const char* name : names) again += "T [Attachment decoded to FILE://" + Path(name) + "]|";
  saved_.Clear();
  // After removal each notice names the file holding its own part.
  EXPECT_EQ(Show(stored), again);
}

TEST_F(MimeWalkerTest, UnsafeNamesAreSavedUnderSafeNamesAndNeverRemovedUnsaved) {
  // Device names and a NUL in an encoded word: each part lands in a file of
  // its own whose name the notice gives; the NUL never cuts ".txt" off.
  std::string message = kMailHeader + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  // The fourth name is an encoded word whose "=00" decodes to a NUL byte between "a.bat" and
  // ".txt"; it becomes "_", keeping ".txt".
  const char* const names[] = {"nul.txt", "COM1.txt", "aux", "=?us-ascii?Q?a.bat=00.txt?="};
  const char* const files[] = {"nul_.txt", "com1_.txt", "aux_", "a.bat_.txt"};
  for (int i = 0; i < 4; ++i)
    message += std::string("--b\r\nContent-Type: application/octet-stream; name=\"") + names[i] +
               "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Encode(Binary(30 + i, i), 76);
  message += "--b--\r\n";
  options_.headerMode = 2;
  std::string shown;
  for (const char* file : files) shown += "N [Attachment decoded to FILE://" + Path(file) + "]|";
  ASSERT_EQ(Show(message), shown);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Saved(files[i]), Binary(30 + i, i)) << files[i];

  // A saved file gone before the removal: its part stays in the message.
  fs::remove(dir_ / "com1_.txt");
  // Only the com1_.txt part keeps its base64; the nul_.txt part's data is gone from the stored
  // text.
  std::string stored;
  stored_ = &stored;
  Show(message);
  stored_ = nullptr;
  EXPECT_NE(stored.find(Base64Encode(Binary(31, 1), 76)), std::string::npos);
  EXPECT_EQ(stored.find(Base64Encode(Binary(30, 0), 76)), std::string::npos);
  saved_.Clear();
  // The kept part is decoded again and reported as a notice, while the replaced ones are text
  // lines.
  EXPECT_EQ(Show(stored), "T [Attachment decoded to FILE://" + Path("nul_.txt") +
                              "]|N [Attachment decoded to FILE://" + Path("com1_.txt") + "]|T [Attachment decoded to FILE://" +
                              Path("aux_") + "]|T [Attachment decoded to FILE://" + Path("a.bat_.txt") + "]|");
}

TEST_F(MimeWalkerTest, RemovingAWholeMessageAttachmentKeepsItsHeader) {
  const std::string data = Binary(300, 10);
  // The Content-Type is folded, with the name on its second line.
  std::string message =
      "From: a@b.org\r\nSubject: File\r\nMIME-Version: 1.0\r\nContent-Type: application/pdf;\r\n"
      " name=\"f.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      Base64Encode(data, 76);
  options_.headerMode = 2;
  Show(message);
  ASSERT_EQ(Saved("f.pdf"), data);
  std::string stored;
  stored_ = &stored;
  Show(message);
  stored_ = nullptr;
  // The header stays, Content-Transfer-Encoding is dropped, Content-Type becomes text/plain and
  // the body is the notice alone.
  EXPECT_EQ(stored,
            "From: a@b.org\r\nSubject: File\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\n"
            "[Attachment decoded to FILE://" +
                Path("f.pdf") + "]\r\n");
  saved_.Clear();
  options_.headerMode = 1;
  // Mode 1 shows From and Subject only; the MIME lines are hidden.
  EXPECT_EQ(Show(stored), "H From: a@b.org|H Subject: File|T |T [Attachment decoded to FILE://" + Path("f.pdf") + "]|");
}

TEST(MimeDecoders, Base64CarriesStateAcrossLines) {
  Base64Decoder d;
  unsigned char out[16];
  // "SGVsb" decodes its first four characters to "Hel" and keeps "b"; with "G8=" the group "bG8="
  // gives "lo".
  size_t n = d.Line("SGVsb", 5, out);
  n += d.Line("G8=", 3, out + n);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "Hello");
  Base64Decoder e;
  n = e.Line("SGk", 3, out);
  // "SGk" lacks padding; Finish flushes what the short group still held, completing "Hi".
  n += e.Finish(out + n);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "Hi");
}

TEST(MimeDecoders, UudecodeLines) {
  unsigned char out[64];
  EXPECT_EQ(UudecodeLine("`", out), 0);
  // The length character '#' stands for 3 bytes, since uuencode counts up from the blank.
  EXPECT_EQ(UudecodeLine("#0V%T", out), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "Cat");
  // A bad length character, or an empty line, gives -1.
  EXPECT_EQ(UudecodeLine("~bad", out), -1);
  EXPECT_EQ(UudecodeLine("", out), -1);
}

TEST(MimeDecoders, EnrichedBecomesHtml) {
  struct Case {
    const char* enriched;
    const char* html;
  } cases[] = {
      {"a <<b", "a &lt;b\n"},
      {"<bold>x</bold>", "<b>x</b>\n"},
      {"<color><param>red</param>x</color>", "&lt;color&gt;x&lt;/color&gt;\n"},
      {"one\n\ntwo", "one\n<br>\ntwo\n"},
      {"one\ntwo", "one\ntwo\n"},
      {"a & b > c", "a &amp; b &gt; c\n"},
      {"<nofill>a\n\nb</nofill>", "<pre>a\n\nb</pre>\n"},
  };
  // "<<" is a literal "<"; bold becomes b; an unknown command is kept as escaped text while its
  // param is dropped; one line break stays, two become "<br>"; nofill becomes pre with its breaks
  // kept; each result ends with "\n".
  for (const Case& c : cases) EXPECT_EQ(EnrichedToHtml(c.enriched), c.html) << c.enriched;
}

TEST(MimeDecoders, ExtensionsByType) {
  // The type matches regardless of case and parameters after ";" are ignored; an unknown type
  // gives ".bin" only when the second argument is true.
  EXPECT_STREQ(TypeExtension("image/GIF", false), ".gif");
  EXPECT_STREQ(TypeExtension("Image/jpeg; x", false), ".jpg");
  EXPECT_STREQ(TypeExtension("application/x-thing", true), ".bin");
  EXPECT_STREQ(TypeExtension("application/x-thing", false), "");
}

TEST(MimeDecoders, PartialHeaders) {
  PartialInfo info;
  // The folded Content-Type and the quoted id are read from the header.
  EXPECT_TRUE(
      ParsePartialHeader("From x\r\nSubject: a\r\nContent-Type: message/partial;\r\n id=\"abc@x\"; "
                         "number=2; total=3\r\n\r\nbody",
                         &info));
  EXPECT_EQ(info.id, "abc@x");
  EXPECT_EQ(info.number, 2);
  EXPECT_EQ(info.total, 3);
  // A Content-Type after the blank line is body and does not count; part 3 of a total of 2 is
  // refused.
  EXPECT_FALSE(
      ParsePartialHeader("Subject: a\r\n\r\nContent-Type: message/partial; id=a; number=1; total=2\r\n", &info));
  EXPECT_FALSE(ParsePartialHeader("Content-Type: message/partial; id=a; number=3; total=2\r\n", &info));
}

}  // namespace
