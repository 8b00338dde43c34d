// The message view on a real control: messages written here are imported by
// import32.exe into a news folder, opened with logopen and shown with
// BuildMessageDisplay; the view is read back from the control's lines and a
// screenshot of the host window is saved.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compose/attachments.h"
#include "compose/message_view.h"
#include "compose/tests/mime_test_util.h"
#include "core/user_settings.h"
#include "msgbase/change_detect.h"
#include "msgbase/import_queue_file.h"
#include "msgbase/import_text.h"
#include "msgbase/tests/topic_fixture.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

constexpr char kFolder[] = "net:comp.test/all";
// The date given in each message's import record; the Date line the view shows comes from kHeader
// instead.
constexpr char kDate[] = "Thu, 10 Dec 2026 14:00";

// The host only hands every message to DefWindowProcA; it exists to parent the view control and to
// be captured by Screenshot.
LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Tests drive the real display path: Import runs the import program over a batch file, logopen
// opens the folder, and Show builds one message on a fresh control whose rows Lines joins back
// into paragraphs. control_ belongs to the fixture and is closed before each rebuild and in
// TearDown.
class MessageViewTest : public TopicFixture {
 protected:
  void SetUp() override {
    TopicFixture::SetUp();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // The wrx class is registered before any control exists, since Import and Show create controls
    // of it.
    RegisterWrxClass(instance);
    SetWrxSharedFlags(WRXF_SILENT);
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = instance;
    wc.lpszClassName = "ViewTestHost";
    // A class brush given as a system color index plus one, the usual Win32 form, paints the host
    // in the window color.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&wc);
    host_ = CreateWindowExA(0, "ViewTestHost", "view", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                            nullptr, instance, nullptr);
    // An assertion in SetUp ends the test if the host window could not be made.
    ASSERT_TRUE(host_);
    g_user.headerMode = 1;
    g_user.autoDecode = 1;
    g_user.warnBeforeOverwrite = 1;
    g_user.multiPart = 1;
    lstrcpynA(g_user.decodePath, dir_.c_str(), sizeof g_user.decodePath);
  }
  void TearDown() override {
    // g_importProgram is put back first: the partials test replaces its start function, and the
    // global would otherwise keep it for every later test.
    g_importProgram = savedImportProgram_;
    if (control_) CloseWrx(control_, 0);
    DestroyWindow(host_);
    TopicFixture::TearDown();
  }

  // Imports the bodies (each a whole mail text) as messages 1, 2, ... of the folder.
  void Import(const std::vector<std::string>& bodies) {
    // conf.ww is written with an empty list, so the folder exists only once the import has read
    // the NewFolderPragma at the head of the batch text; rdconf then reads the list back.
    VirtualArray list("l", sizeof(ConfRec));
    FILE* f = std::fopen(Path("conf.ww").c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_TRUE(WriteConfList(f, list, 0));
    std::fclose(f);
    std::string text = NewFolderPragma("comp.test", "all");
    // Each body gets the same record (folder, author, kDate), so the messages are numbered in the
    // order of the vector.
    for (const std::string& body : bodies) text += ImportMessageText({kFolder, 0, "ann@example.org", kDate, 0}, body);
    WriteWholeFile(Path("batch.tmp"), text);
    // The queue holds one entry naming batch.tmp with service "net" and kind "messages";
    // import.dat is written to dir_, the directory import32 is given in RunImport.
    VirtualArray queue("q", sizeof(ImportQueueEntry));
    ImportQueueEntry e = {};
    lstrcpynA(e.path, Path("batch.tmp").c_str(), sizeof e.path);
    lstrcpynA(e.service, "net", sizeof e.service);
    lstrcpynA(e.kind, "messages", sizeof e.kind);
    queue.Append(&e);
    f = std::fopen(Path("import.dat").c_str(), "w+b");
    ASSERT_TRUE(f);
    ASSERT_TRUE(WriteImportQueue(f, queue));
    std::fclose(f);
    RunImport();
    ASSERT_EQ(rdconf(0), 1);
    lstrcpynA(g_topic.openName, kFolder, sizeof g_topic.openName);
    // On failure the import log is printed with the assertion, since it tells why the folder did
    // not open.
    ASSERT_EQ(logopen(), 1) << ReadWholeFile(Path("import.log"));
    // Import leaves a live control_; each Show replaces it with a new one.
    control_ = ResetMessageView(host_);
    ASSERT_TRUE(control_);
  }
  void RunImport() {
    // The directory is quoted so a path with blanks stays one argument. Only the start is checked;
    // whether the import worked is judged afterwards by rdconf and logopen.
    const testproc::Exit exit = testproc::Run(IMPORT32_EXE, "import32.exe \"" + dir_ + "\"");
    ASSERT_TRUE(exit.started) << exit.error;
  }
  // Each display on a view of its own, as a view window makes it.
  std::vector<std::string> Show(long number) {
    // Closing the previous control first means nothing of an earlier display can remain in the one
    // being read.
    if (control_) CloseWrx(control_, 0);
    control_ = ResetMessageView(host_);
    EXPECT_TRUE(control_);
    BuildMessageDisplay(control_, false, true, number, false, false);
    return Lines();
  }
  // The view's paragraphs, without the blank ones at either end.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    char text[4100];
    // Rows wrapped at the window's width join up to the paragraph mark.
    std::string paragraph;
    // GetWrxLine returns a negative count past the last row, which ends the loop.
    for (long i = 0;; ++i) {
      int n = GetWrxLine(control_, i, text, sizeof text, nullptr, 0);
      if (n < 0) break;
      if (n > static_cast<int>(sizeof text) - 1) n = sizeof text - 1;  // the length is the whole line's
      // A row ending in a control character (the paragraph mark) or an empty row closes a
      // paragraph; any other row is a wrap of the same paragraph. For instance rows "Kept " and
      // "text." plus a mark are appended in two steps and pushed once as "Kept text.".
      bool ends = n == 0 || static_cast<unsigned char>(text[n - 1]) < ' ';
      while (n > 0 && static_cast<unsigned char>(text[n - 1]) < ' ') --n;
      paragraph.append(text, n);
      if (!ends) continue;
      lines.push_back(paragraph);
      paragraph.clear();
    }
    // A last paragraph whose final row had no mark is still kept.
    if (!paragraph.empty()) lines.push_back(paragraph);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    return lines;
  }
  // The bitmap goes to SCREENSHOT_DIR under the given name, and a failure names the file.
  void Screenshot(const char* name) {
    EXPECT_TRUE(testwin::SaveScreenBitmap(host_, std::string(SCREENSHOT_DIR) + "/" + name)) << name;
  }

  HWND host_ = nullptr;
  HWND control_ = nullptr;
  // Captured when the fixture is built, before any test body has changed g_importProgram.
  ImportProgramSeam savedImportProgram_ = g_importProgram;
};

// The shared head of every imported message; each body adds its own Subject and MIME lines after
// these four fields.
const std::string kHeader =
    "From: Ann Smith <ann@example.org>\r\nNewsgroups: comp.test\r\nDate: Thu, 10 Dec 2026 14:00:00 +0000\r\n"
    "Message-ID: <m@example.org>\r\n";

// Seven messages are imported as numbers 1 to 7: an alternative, a photo attachment, a forwarded
// message, a uuencoded file split over 4 to 6, and a multipart whose boundary never appears.
TEST_F(MessageViewTest, ImportedMessagesShowWithTheirPartsAndFiles) {
  const std::string picture = Binary(4000, 7);
  const std::string data = Binary(1500, 8);
  std::string lines = UuencodeLines(data);
  // The cuts, 693 and 1386 bytes, split the encoded lines into three postings; only part 1 has the
  // begin line and only part 3 the closing "`" and "end".
  size_t cut1 = 63 * 11, cut2 = 63 * 22;
  Import({
      kHeader + "Subject: Choices\r\nReply-To: desk@example.org\r\nMIME-Version: 1.0\r\n"
                "Content-Type: multipart/alternative; boundary=a\r\n\r\n"
                "--a\r\nContent-Type: text/plain\r\n\r\nPlain body.\r\n"
                "--a\r\nContent-Type: text/html\r\n\r\n<p>Rich body.</p>\r\n--a--\r\n",
      kHeader +
          "Subject: Photo\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=m\r\n\r\n"
          "--m\r\nContent-Type: text/plain\r\n\r\nSee the photo.\r\n"
          "--m\r\nContent-Type: image/gif; name=\"photo\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
          Base64Encode(picture, 100) + "--m--\r\n",
      kHeader + "Subject: Forwarded\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=f\r\n\r\n"
                "--f\r\nContent-Type: message/rfc822\r\n\r\nFrom: Carl <carl@example.org>\r\nSubject: Inner\r\n\r\n"
                "Inner text.\r\n--f--\r\n",
      kHeader + "Subject: file.bin (1/3)\r\n\r\nbegin 644 file.bin\r\n" + lines.substr(0, cut1),
      kHeader + "Subject: file.bin (2/3)\r\n\r\n" + lines.substr(cut1, cut2 - cut1),
      kHeader + "Subject: file.bin (3/3)\r\n\r\n" + lines.substr(cut2) + "`\r\nend\r\n",
      kHeader + "Subject: Broken\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=zz\r\n\r\n"
                "All of it shows.\r\n",
  });
  const std::string from = "From: Ann Smith <ann@example.org>";
  const std::string date = "Date: Thu, 10 Dec 2026 14:00:00 +0000";
  // Each case shows one message under one header mode (g_user.headerMode) and lists the paragraphs
  // expected; in mode 2 the alternative shows only its HTML part's text, and showing part 5 alone
  // still decodes the whole file.bin from messages 4 to 6.
  struct Case {
    long number;
    int mode;
    std::vector<std::string> expected;
  } cases[] = {
      {1,
       0,
       {from, "Newsgroups: comp.test", date, "Message-ID: <m@example.org>", "Subject: Choices",
        "Reply-To: desk@example.org", "MIME-Version: 1.0", "Content-Type: multipart/alternative; boundary=a", "",
        "Content-Type: text/html", "", "", "Rich body."}},
      {1,
       1,
       {from, "Newsgroups: comp.test", date, "Subject: Choices", "Reply-To: desk@example.org", "", "", "",
        "Rich body."}},
      {1, 2, {"Rich body."}},
      {2, 2, {"See the photo.", "", "[Attachment decoded to FILE://" + dir_ + "photo.gif]"}},
      {3, 2, {"____________________Quoted Message____________________", "Inner text."}},
      {3,
       1,
       {from, "Newsgroups: comp.test", date, "Subject: Forwarded", "",
        "____________________Quoted Message____________________", "From:  Carl <carl@example.org>", "Subject: Inner",
        "", "Inner text."}},
      {5, 2, {"[Attachment decoded to FILE://" + dir_ + "file.bin]"}},
      {7, 2, {"All of it shows."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " mode " + std::to_string(c.mode));
    g_user.headerMode = c.mode;
    // Clearing the saved names makes each showing a new view; otherwise a second showing of
    // message 2 would save the photo under a "save" name, as the walker tests show for a message
    // shown again in one view.
    g_savedNames.Clear();
    EXPECT_EQ(Show(c.number), c.expected);
  }
  // After all cases the decoded files must match the bytes that were encoded.
  EXPECT_EQ(ReadWholeFile(Path("photo.gif")), picture);
  EXPECT_EQ(ReadWholeFile(Path("file.bin")), data);
  // Mode 1 is set back for the screenshot of the photo message.
  g_user.headerMode = 1;
  Show(2);
  Screenshot("message_view.bmp");
}

TEST_F(MessageViewTest, ScriptInALaterHtmlPartRebuildsTheDisplayOnce) {
  // The first HTML part is already in the control when the second turns out
  // to hold a script: the display starts again from nothing.
  Import({kHeader + "Subject: Scripted\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=s\r\n\r\n"
                    "--s\r\nContent-Type: text/html\r\n\r\n<p>First part.</p>\r\n"
                    "--s\r\nContent-Type: text/html\r\n\r\n<p>Second</p><script>alert(1)</script>\r\n--s--\r\n"});
  g_user.headerMode = 1;
  std::vector<std::string> lines = Show(1);
  // Were anything of the first pass left in the control, "Subject: Scripted" or "First part."
  // would be counted twice.
  int subjects = 0, firsts = 0;
  for (const std::string& line : lines) {
    subjects += line == "Subject: Scripted";
    firsts += line.find("First part.") != std::string::npos;
  }
  EXPECT_EQ(subjects, 1);
  EXPECT_EQ(firsts, 1);
  // The second part ends the display as its raw markup, not rendered.
  EXPECT_EQ(lines.back(), "<p>Second</p><script>alert(1)</script>");
}

TEST_F(MessageViewTest, ANotedLineIsOnTopOnceTheDisplayIsBuilt) {
  // A long body makes the control scroll; mode 2 leaves only the body lines to show.
  std::string body = kHeader + "Subject: Long\r\n\r\n";
  for (int i = 1; i <= 120; ++i) body += "Line " + std::to_string(i) + ".\r\n";
  Import({body});
  g_user.headerMode = 2;
  const struct {
    long noted;
    long top;  // -1: the last line
    bool atEnd;
  } cases[] = {{-1, 0, false}, {40, 40, false}, {100000, -1, true}};
  for (const auto& c : cases) {
    g_viewScrollLine = c.noted;
    Show(1);
    // The noted line is reset right after the build so the next display is not scrolled too.
    g_viewScrollLine = -1;
    WrxFieldRec field{};
    // The record's size is filled in before GetWrxField is called, as its size field asks.
    field.size = sizeof field;
    ASSERT_TRUE(GetWrxField(control_, &field));
    const long top = c.top < 0 ? field.lineCount - 1 : c.top;
    EXPECT_EQ(field.firstLine, top) << c.noted;
    EXPECT_EQ(field.cursorLine, top) << c.noted;
    // Otherwise the scroll position is the top's share of the line count in hundredths: were
    // lineCount 120, top 40 would give 40 * 100 / 120 = 33.
    EXPECT_EQ(GetScrollPos(control_, SB_VERT), c.atEnd ? 100 : top * 100 / field.lineCount) << c.noted;
  }
}

TEST_F(MessageViewTest, PartialsJoinAndRemovedAttachmentsLeaveTheRestParsing) {
  // start is replaced by a function that runs nothing and returns 33, so after ReassemblePartials
  // and DecodeAttachments the test runs import32 itself with RunImport.
  g_importProgram.start = [](const char*, UINT) -> UINT { return 33; };
  std::string enclosed = "From: Eve <eve@example.org>\r\nSubject: Big\r\n\r\n";
  std::vector<std::string> chunks(3);
  for (int i = 0; i < 30; ++i) chunks[i / 10] += "Line " + std::to_string(i) + " of the long text.\r\n";
  chunks[0] = enclosed + chunks[0];
  std::vector<std::string> bodies;
  // Each part is a message/partial with id "p1@x", its number and total 3; the parameters are
  // folded onto a second header line.
  for (int k = 1; k <= 3; ++k)
    bodies.push_back(kHeader + "Subject: Big (part " + std::to_string(k) +
                     ")\r\nMIME-Version: 1.0\r\nContent-Type: message/partial; id=\"p1@x\";\r\n number=" +
                     std::to_string(k) + "; total=3\r\n\r\n" + chunks[k - 1]);
  const std::string zip = Binary(700, 9);
  bodies.push_back(kHeader +
                   "Subject: Zip\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=z\r\n\r\n"
                   "--z\r\nContent-Type: text/plain\r\n\r\nKept text.\r\n"
                   "--z\r\nContent-Type: application/zip; name=a.zip\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                   Base64Encode(zip, 76) + "--z--\r\n");
  Import(bodies);

  // The three parts make one joined message, imported after the four already there, so it becomes
  // message 5.
  EXPECT_EQ(ReassemblePartials(), 1);
  RunImport();
  logclose();
  ASSERT_EQ(logopen(), 1);
  ASSERT_EQ(g_topic.last, 5);
  g_user.headerMode = 1;
  std::vector<std::string> joined = Show(5);
  // Two header lines, a blank and thirty text lines give at least 33 paragraphs; joined[3] is the
  // first text line after the blank.
  ASSERT_GE(joined.size(), 33u);
  EXPECT_EQ(joined[0], "From: Eve <eve@example.org>");
  EXPECT_EQ(joined[1], "Subject: Big");
  EXPECT_EQ(joined[3], "Line 0 of the long text.");
  EXPECT_EQ(joined.back(), "Line 29 of the long text.");

  // Not decoded in this view: the message is the attachment's only copy, so
  // nothing is removed.
  g_user.headerMode = 2;
  // With decoding off nothing is saved in this view, so DecodeAttachments refuses and the stored
  // message still holds the zip's first base64 line.
  g_user.autoDecode = 0;
  EXPECT_EQ(Show(4), (std::vector<std::string>{"Kept text.", "", "[Message contains attachment(s).  Extract a.zip?]"}));
  EXPECT_FALSE(DecodeAttachments(control_, 4, false, true));
  std::string before;
  ASSERT_TRUE(StoredMessageText(4, &before));
  EXPECT_NE(before.find(Base64Encode(zip, 76).substr(0, 76)), std::string::npos);
  g_user.autoDecode = 1;

  // Remove the saved attachment: the stored message keeps its text and parses.
  g_savedNames.Clear();
  // With decoding on and the saved names cleared, the zip is written as a.zip under dir_.
  EXPECT_EQ(Show(4), (std::vector<std::string>{"Kept text.", "", "[Attachment decoded to FILE://" + dir_ + "a.zip]"}));
  EXPECT_EQ(ReadWholeFile(Path("a.zip")), zip);
  // The message that replaces it is the display with the long list's header
  // fields, in a "msw%d.tmp" of the data directory.
  ASSERT_TRUE(DecodeAttachments(control_, 4, false, true));
  EXPECT_EQ(g_user.headerMode, 2u) << "the header mode is restored";
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Kept text.", "", "[Attachment decoded to FILE://" + dir_ + "a.zip]"}))
      << "the display is built again as before, nothing saved again";
  // No second copy is saved under a "save" name when the display is rebuilt.
  EXPECT_FALSE(std::filesystem::exists(Path("save0000.zip")));
  // The rewritten message reaches the folder only once import32 has run and the folder is
  // reopened.
  RunImport();
  logclose();
  ASSERT_EQ(logopen(), 1);
  std::string stored;
  ASSERT_TRUE(StoredMessageText(4, &stored));
  EXPECT_EQ(stored.find(Base64Encode(zip, 76).substr(0, 76)), std::string::npos);
  // The rewritten message keeps no MIME lines, only the header, the kept text and a notice whose
  // path is now in quotes.
  EXPECT_EQ(stored.find("Content-Type"), std::string::npos) << stored;
  EXPECT_EQ(stored.rfind("From: Ann Smith <ann@example.org>\r\n", 0), 0u) << "the header stays the message's first lines";
  EXPECT_NE(stored.find("Subject: Zip"), std::string::npos);
  EXPECT_NE(stored.find("Kept text.\r\n"), std::string::npos) << stored;
  EXPECT_NE(stored.find("[Attachment decoded to FILE://\"" + dir_ + "a.zip\"]"), std::string::npos) << stored;
  g_savedNames.Clear();
  // The display's two line breaks before the notice (one in mode 2) stay.
  EXPECT_EQ(Show(4),
            (std::vector<std::string>{"Kept text.", "", "", "[Attachment decoded to FILE://\"" + dir_ + "a.zip\"]"}));
}

// The text drops the blank lines before the header, quotes the unquoted path, leaves the quoted
// one as it is and ends with a line break; the body's size is written as ten zero-padded digits,
// and the record's last field, 3, gives the "Comment to 3." line.
TEST(RemovedAttachmentsText, CountsItsTextOverTheZerosAndQuotesEveryPath) {
  const std::string text = RemovedAttachmentsText({"net:comp/x", 7, "ann", "Thu, 10 Dec 2026 12:30", 3},
                                                  "\r\n\r\nSubject: Zip\r\n\r\nKept.\r\n[Attachment decoded to FILE://C:\\d\\a.zip]\r\n"
                                                  "[Attachment decoded to FILE://\"C:\\my d\\b.zip\"]");
  const std::string body =
      "Subject: Zip\r\n\r\nKept.\r\n[Attachment decoded to FILE://\"C:\\d\\a.zip\"]\r\n"
      "[Attachment decoded to FILE://\"C:\\my d\\b.zip\"]\r\n";
  char count[16];
  std::snprintf(count, sizeof count, "%010d", static_cast<int>(body.size()));
  EXPECT_EQ(text, "==========\r\nnet:comp/x #7, from ann, " + std::string(count) +
                      " chars, Thu, 10 Dec 2026 12:30\r\nComment to 3.\r\n----------\r\n" + body);
}

// "twelve bytes" is 12 characters; the count is left in a ten-wide field padded with blanks, "12"
// plus eight, then the blank before "chars". With the record's last field 0 there is no "Comment
// to" line.
TEST(JoinedPartsText, TheCountStandsPaddedWhereTheZerosWere) {
  EXPECT_EQ(JoinedPartsText({"net:alt/bin", 0, "cy", "Thu, 10 Dec 2026 14:00", 0}, "twelve bytes"),
            "==========\r\nnet:alt/bin #0, from cy, 12         chars, Thu, 10 Dec 2026 14:00\r\n----------\r\n"
            "twelve bytes");
}

}  // namespace
