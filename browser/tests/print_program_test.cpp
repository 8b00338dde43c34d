// Print as a user reaches it: pl32.exe on a fresh demo with a mail folder open
// in the browser, Print (1188) from the frame, and the PDF the print queue
// writes read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/settings.h"
#include "msgbase/conf_list.h"
#include "tests/support/demo.h"
#include "tests/support/process.h"
#include "tests/support/files.h"
#include "tests/support/printed_pdf.h"
#include "tests/support/window_fixture.h"
#include "tests/support/tool_skip.h"

namespace {

constexpr int kPrint = 1188;
constexpr int kPageSetup = 1468;
constexpr int kSaveAs = 1147;
constexpr int kGotoFileList = 1691;

// The file list of the general chat: a composite folder whose entries are
// one-line messages naming a file each.
const char kFileListFolder[] = "quorl:chat/general\xFF";
const char* const kListedFiles[] = {"faq.zip      12034  Questions asked often", "rules.txt     2210  The chat's rules",
                                    "logo.bmp      9000  The chat's picture"};

bool AddFileListFolder(const std::string& data) {
  lstrcpynA(g_app.dataDir, data.c_str(), sizeof g_app.dataDir);
  InitDefaults();
  lstrcpynA(g_main.messagePathExpanded, data.c_str(), sizeof g_main.messagePathExpanded);
  if (rdconf(0) != 1) return false;
  std::string log;
  int n = 0;
  for (const char* entry : kListedFiles) {
    const std::string body = std::string(entry) + "\r\n";
    log += "==========\r\n" + std::string(kFileListFolder) + " #" + std::to_string(++n) + ", from librarian, " +
           std::to_string(body.size() - 1) + " chars, Tue, 5 Mar 1996 14:07:33 -0500\r\n----------\r\n" + body;
  }
  FILE* f = std::fopen((data + "flist.log").c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(log.data(), 1, log.size(), f) == log.size();
  std::fclose(f);
  ConfRec rec = {};
  lstrcpynA(rec.name, kFileListFolder, sizeof rec.name);
  lstrcpynA(rec.baseName, "flist.log", sizeof rec.baseName);
  rec.first = 1;
  rec.last = n;
  rec.waiting = n;
  rec.order = -1;
  Conferences.Append(&rec);
  const bool ok = written && wtconf() == 1;
  Conferences.SetSize(0);
  return ok;
}

std::string ReadWhole(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The smallest left edge of any word on the PDF's pages, in points.
double LeftEdge(const std::string& boxes) {
  double left = 1e9;
  for (size_t at = boxes.find("<word xMin=\""); at != std::string::npos; at = boxes.find("<word xMin=\"", at + 1))
    left = std::min(left, std::atof(boxes.c_str() + at + 12));
  return left;
}

std::string TextOf(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

BOOL CALLBACK FindMultiLineEdit(HWND window, LPARAM found);

class PrintProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\nreply\nmessage\n", &program_, &data_), "");
  }

  bool Running() { return run_.Running(); }

  template <typename Condition>
  bool WaitFor(Condition done, DWORD timeoutMs = 30000) {
    return run_.WaitFor(done, timeoutMs);
  }

  // The program on the demo with its local mail open in the browser.
  HWND Start() { return Start("demo secret /NOBMP /go=pl:mail/demo"); }
  HWND Start(const std::string& words) { return frame_ = run_.Start(program_, words); }

  // The number of the message the browser shows, from its information bar.
  long Shown() {
    HWND client = FindWindowExA(frame_, nullptr, "MDIClient", nullptr);
    HWND browser = client ? FindWindowExA(client, nullptr, "Lindle Cask", nullptr) : nullptr;
    const std::string bar = TextOf(testwin::VisibleDescendant(browser, "Cask Reserve"));
    size_t at = bar.find("message  \xFE");  // the piece "message", whichever pieces go before it
    if (at == std::string::npos) return 0;
    at = bar.find_first_of("0123456789", at);
    return at == std::string::npos ? 0 : std::atol(bar.c_str() + at);
  }

  // A new mail message's editor, once it shows: its body, the multi-line
  // field, or 0.
  HWND NewMailBody() {
    PostMessageA(frame_, WM_COMMAND, 1168, 0);  // a new mail message
    HWND client = FindWindowExA(frame_, nullptr, "MDIClient", nullptr);
    HWND editor = nullptr;
    if (!WaitFor([&] { return (editor = FindWindowExA(client, nullptr, "Bramblewick", nullptr)) != nullptr; }))
      return nullptr;
    HWND body = nullptr;
    WaitFor([&] {
      EnumChildWindows(editor, FindMultiLineEdit, reinterpret_cast<LPARAM>(&body));
      return body != nullptr;
    });
    return body;
  }

  testfs::TempDir dir_;
  std::string program_, data_;
  testproc::Program run_;  // after dir_: the program ends before its directory goes
  HWND frame_ = nullptr;
};

// The open message goes to paper with its folder line, its header lines and
// its body.
TEST_F(PrintProgram, PrintPutsTheOpenMessageWithItsHeaderLinesOnPaper) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  ASSERT_NE(Start(), nullptr);
  long shown = 0;
  ASSERT_TRUE(WaitFor([&] { return (shown = Shown()) > 0; })) << "the browser shows a message";
  struct Expected {
    const char* subject;
    const char* body;
  };
  const Expected expected = shown == 1 ? Expected{"Trip photos", "The list of what to bring is attached."}
                                       : Expected{"Club news", "The walk is on"};
  const std::set<std::string> before = testpdf::Pdfs();
  WaitForInputIdle(run_.handle(), 5000);
  PostMessageA(frame_, WM_COMMAND, kPrint, 0);
  ASSERT_TRUE(testwin::AnswerPrintDialog(run_.id())) << "the print dialog";
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  const std::string text = testpdf::PdfText(pdf);
  EXPECT_NE(text.find("mail/demo #" + std::to_string(shown)), std::string::npos) << text;
  EXPECT_NE(text.find(expected.subject), std::string::npos) << text;
  EXPECT_NE(text.find(expected.body), std::string::npos) << text;
  const std::string info = testpdf::PdfInfo(pdf);
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
  EXPECT_TRUE(Running()) << "the program goes on after printing";
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), testtime::Scaled(30000)), WAIT_OBJECT_0);
}

// Print asks which printer in the print dialog: Cancel there prints nothing
// and tells nothing; OK prints on the printer it offers.
TEST_F(PrintProgram, PrintAsksForThePrinterAndCancelPrintsNothing) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  ASSERT_NE(Start(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return Shown() > 0; })) << "the browser shows a message";
  WaitForInputIdle(run_.handle(), 5000);
  const std::set<std::string> before = testpdf::Pdfs();
  PostMessageA(frame_, WM_COMMAND, kPrint, 0);
  HWND dialog = testwin::WaitForProcessDialog(run_.id(), "Print");
  ASSERT_NE(dialog, nullptr) << "Print shows the print dialog";
  testwin::SaveWindowPng(dialog, testwin::ScreenshotDirectory() + "print_dialog.png");
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
  WaitForInputIdle(run_.handle(), 5000);
  EXPECT_EQ(testwin::WaitForProcessDialog(run_.id(), "", 2000), nullptr) << "a cancelled dialog ends the job silently";
  EXPECT_TRUE(testpdf::WaitForNewPdf(before, 10000).empty()) << "nothing printed";

  PostMessageA(frame_, WM_COMMAND, kPrint, 0);
  ASSERT_TRUE(testwin::AnswerPrintDialog(run_.id())) << "the print dialog";
  EXPECT_FALSE(testpdf::WaitForNewPdf(before).empty()) << "no PDF from the queue";
  EXPECT_TRUE(Running());
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), testtime::Scaled(30000)), WAIT_OBJECT_0);
}

// Page Setup shows the stored margins, OK stores the same numbers again
// (no twip lost on the way through the dialog's units), and Print puts the
// text at the stored left margin.
TEST_F(PrintProgram, PageSetupKeepsTheStoredMarginsAndPrintUsesThem) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  const std::string ini = data_ + "demo.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("Main", "Printer Margin", "2880 1440 1000 720", ini.c_str()));
  ASSERT_NE(Start(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return Shown() > 0; })) << "the browser shows a message";
  WaitForInputIdle(run_.handle(), 5000);
  // Another margin in the file meanwhile shows whether OK wrote it.
  ASSERT_TRUE(WritePrivateProfileStringA("Main", "Printer Margin", "1 1 1 1", ini.c_str()));
  PostMessageA(frame_, WM_COMMAND, kPageSetup, 0);
  // The system's dialog, titled "Page Setup" or, under Wine, "Setup Page".
  HWND page = nullptr;
  WaitFor([&] { return (page = testwin::VisibleWindowOf(run_.id(), "#32770", "Page")) != nullptr; });
  ASSERT_NE(page, nullptr) << "Page Setup opens";
  RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  testwin::SaveWindowPng(page, testwin::ScreenshotDirectory() + "print_page_setup.png");
  char left[32] = "";
  GetDlgItemTextA(page, 0x483, left, sizeof left);  // the dialog's left margin field
  EXPECT_TRUE(std::string(left).find("2") == 0 || std::string(left).find("50.8") == 0) << left;
  PostMessageA(page, WM_COMMAND, IDOK, 0);
  char stored[64] = "";
  EXPECT_TRUE(WaitFor([&] {
    GetPrivateProfileStringA("Main", "Printer Margin", "", stored, sizeof stored, ini.c_str());
    // A read while the program rewrites the file may find it empty.
    return stored[0] && std::string(stored) != "1 1 1 1";
  })) << "OK stores the margins";
  EXPECT_STREQ(stored, "2880 1440 1000 720");

  const std::set<std::string> before = testpdf::Pdfs();
  PostMessageA(frame_, WM_COMMAND, kPrint, 0);
  ASSERT_TRUE(testwin::AnswerPrintDialog(run_.id())) << "the print dialog";
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  EXPECT_NEAR(LeftEdge(testpdf::PdfBoxes(pdf)), 144.0, 2.0) << "two inches in";
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), testtime::Scaled(30000)), WAIT_OBJECT_0);
}

// Save As appends the selected message to the file the user names, again on
// a second Save As; a file another program holds is told, not written.
TEST_F(PrintProgram, SaveAsAppendsTheMessageAndTellsAFileItCannotOpen) {
  ASSERT_NE(Start(), nullptr);
  long shown = 0;
  ASSERT_TRUE(WaitFor([&] { return (shown = Shown()) > 0; })) << "the browser shows a message";
  const char* subject = shown == 1 ? "Trip photos" : "Club news";
  WaitForInputIdle(run_.handle(), 5000);
  const std::string file = dir_.path() + "saved.txt";
  // First in the original form (a mail folder's memo), then in the log's own.
  const std::string memo = "Memo #" + std::to_string(shown) + " (";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    PostMessageA(frame_, WM_COMMAND, kSaveAs, 0);
    if (round == 2) {
      HWND dialog = testwin::WaitForProcessDialog(run_.id(), "Save As");
      ASSERT_NE(dialog, nullptr);
      HWND types = GetDlgItem(dialog, 0x470);  // the dialog's list of file types
      ASSERT_NE(types, nullptr);
      SendMessageA(types, CB_SETCURSEL, 1, 0);
      // The choice as the list reports it when it closes on an item.
      for (WORD code : {WORD(CBN_SELCHANGE), WORD(CBN_SELENDOK)})
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(0x470, code), reinterpret_cast<LPARAM>(types));
    }
    ASSERT_TRUE(testwin::AnswerFileDialog(run_.id(), "Save As", file.c_str()));
    EXPECT_TRUE(WaitFor([&] { return Count(ReadWhole(file), subject) == size_t(round); })) << ReadWhole(file);
    EXPECT_EQ(Count(ReadWhole(file), memo), 1u) << ReadWhole(file);
  }
  char stored[MAX_PATH] = "";
  GetPrivateProfileStringA("Main", "Message File", "", stored, sizeof stored, (data_ + "demo.ini").c_str());
  EXPECT_STREQ(stored, file.c_str()) << "the name is kept for the next Save As";

  const size_t size = ReadWhole(file).size();
  HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  PostMessageA(frame_, WM_COMMAND, kSaveAs, 0);
  ASSERT_TRUE(testwin::AnswerFileDialog(run_.id(), "Save As", file.c_str()));
  HWND told = testwin::WaitForProcessDialog(run_.id(), ("Can't open '" + file + "'").c_str());
  EXPECT_NE(told, nullptr);
  if (told) PostMessageA(told, WM_COMMAND, IDOK, 0);
  CloseHandle(held);
  EXPECT_EQ(ReadWhole(file).size(), size) << "nothing written";
  EXPECT_TRUE(Running());
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), testtime::Scaled(30000)), WAIT_OBJECT_0);
}

// In a file list (a composite folder) Print puts one line per listed file on
// paper and Save As appends the same lines to the file named.
TEST_F(PrintProgram, PrintAndSaveAsInAFileListGiveOneLinePerFile) {
  ASSERT_TRUE(AddFileListFolder(data_));
  ASSERT_NE(Start("demo secret /NOBMP /go=pl:quorl:chat/general"), nullptr);
  ASSERT_TRUE(WaitFor([&] { return Shown() > 0; })) << "the browser shows a message";
  WaitForInputIdle(run_.handle(), 5000);
  PostMessageA(frame_, WM_COMMAND, kGotoFileList, 0);
  HWND client = FindWindowExA(frame_, nullptr, "MDIClient", nullptr);
  ASSERT_TRUE(WaitFor([&] {
    return TextOf(FindWindowExA(client, nullptr, "Lindle Cask", nullptr)).find("eneral") != std::string::npos &&
           Shown() == 0;
  })) << TextOf(FindWindowExA(client, nullptr, "Lindle Cask", nullptr));
  WaitForInputIdle(run_.handle(), 5000);
  testwin::SaveWindowPng(frame_, testwin::ScreenshotDirectory() + "print_file_list.png");

  if (!testpdf::PrintedDir().empty()) {
    const std::set<std::string> before = testpdf::Pdfs();
    PostMessageA(frame_, WM_COMMAND, kPrint, 0);
    ASSERT_TRUE(testwin::AnswerPrintDialog(run_.id())) << "the print dialog";
    const std::string pdf = testpdf::WaitForNewPdf(before);
    ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
    const std::string text = testpdf::PdfText(pdf);
    size_t at = 0;
    for (const char* entry : kListedFiles) {
      const std::string name = std::string(entry).substr(0, std::strcspn(entry, " "));
      const size_t found = text.find(name, at);
      EXPECT_NE(found, std::string::npos) << name << " in order\n" << text;
      if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(text.find("librarian"), std::string::npos) << "entries only\n" << text;
  }

  const std::string file = dir_.path() + "files.txt";
  WaitForInputIdle(run_.handle(), 5000);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    PostMessageA(frame_, WM_COMMAND, kSaveAs, 0);
    ASSERT_TRUE(testwin::AnswerFileDialog(run_.id(), "Save As", file.c_str()));
    std::string lines;
    for (const char* entry : kListedFiles) lines += std::string(entry) + "\n";
    std::string expected;
    for (int k = 0; k < round; ++k) expected += lines;
    EXPECT_TRUE(WaitFor([&] { return ReadWhole(file) == expected; })) << ReadWhole(file);
  }
  EXPECT_TRUE(Running());
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), testtime::Scaled(30000)), WAIT_OBJECT_0);
}

// The first multi-line edit field under the window enumerated.
BOOL CALLBACK FindMultiLineEdit(HWND window, LPARAM found) {
  char name[32] = "";
  GetClassNameA(window, name, sizeof name);
  if (lstrcmpiA(name, "Edit") != 0 || !(GetWindowLongA(window, GWL_STYLE) & ES_MULTILINE)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Print with a mail editor active prints what the editor holds: its review
// heading and the body typed so far.
TEST_F(PrintProgram, PrintInAnEditorPrintsItsMessageAsReviewed) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  ASSERT_NE(Start(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return Shown() > 0; })) << "the browser shows a message";
  WaitForInputIdle(run_.handle(), 5000);
  HWND body = NewMailBody();
  ASSERT_TRUE(body) << "a new mail message's editor with its body";
  SendMessageA(body, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Printed straight from the editor."));
  const std::set<std::string> before = testpdf::Pdfs();
  PostMessageA(frame_, WM_COMMAND, kPrint, 0);
  ASSERT_TRUE(testwin::AnswerPrintDialog(run_.id())) << "the print dialog";
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  const std::string text = testpdf::PdfText(pdf);
  for (const char* part : {"Message:", "From:", "Subject:", "Printed straight from the editor."})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(text.find("Club news"), std::string::npos) << "not the browser's message";
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  // The editor may ask about its unsent text; the test's clean-up ends it.
}

}  // namespace

namespace {

// Every word's box on the PDF's pages, in points, in page order.
struct WordBox {
  double xMin, yMin, xMax, yMax;
  std::string word;
};
std::vector<WordBox> Words(const std::string& boxes) {
  std::vector<WordBox> words;
  for (size_t at = boxes.find("<word "); at != std::string::npos; at = boxes.find("<word ", at + 1)) {
    auto value = [&](const char* name) {
      const size_t v = boxes.find(name, at);
      return v == std::string::npos ? 0.0 : std::atof(boxes.c_str() + v + std::strlen(name));
    };
    WordBox w{value("xMin=\""), value("yMin=\""), value("xMax=\""), value("yMax=\""), ""};
    const size_t open = boxes.find('>', at), close = boxes.find("</word>", at);
    if (open != std::string::npos && close != std::string::npos && open < close)
      w.word = boxes.substr(open + 1, close - open - 1);
    words.push_back(w);
  }
  return words;
}

// The first word of each line that begins with one of `labels`, right of the
// label: where the printed header puts each value.
std::vector<WordBox> ValuesOf(const std::vector<WordBox>& words, const std::vector<std::string>& labels) {
  std::vector<WordBox> values;
  for (const std::string& label : labels) {
    WordBox value{-1, 0, 0, 0, ""};
    for (const WordBox& l : words) {
      if (l.word != label) continue;
      for (const WordBox& w : words)
        if (std::abs(w.yMin - l.yMin) < 0.5 && w.xMin > l.xMax && (value.xMin < 0 || w.xMin < value.xMin)) value = w;
      break;
    }
    value.word = label + " " + value.word;
    values.push_back(value);
  }
  return values;
}

// A printed message's header values stand in one column whatever the label
// (the half-inch tab stops put "To:" a stop further than "From:").
TEST_F(PrintProgram, PrintedHeaderValuesLineUp) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  ASSERT_NE(Start("demo secret /NOBMP /go=pl:mail/demo#3"), nullptr);
  ASSERT_TRUE(WaitFor([&] { return Shown() == 3; })) << "the browser shows the mail with links";
  WaitForInputIdle(run_.handle(), 5000);
  const std::set<std::string> before = testpdf::Pdfs();
  PostMessageA(frame_, WM_COMMAND, kPrint, 0);
  ASSERT_TRUE(testwin::AnswerPrintDialog(run_.id())) << "the print dialog";
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  const std::vector<WordBox> values = ValuesOf(Words(testpdf::PdfBoxes(pdf)), {"Message:", "From:", "To:", "Subject:"});
  ASSERT_GT(values[0].xMin, 0) << testpdf::PdfText(pdf);
  for (const WordBox& v : values) EXPECT_NEAR(v.xMin, values[0].xMin, 1.0) << v.word << "\n" << testpdf::PdfText(pdf);
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(run_.handle(), testtime::Scaled(30000)), WAIT_OBJECT_0);
}

// Print in the editor after a print from the browser: the header's values in
// one column, a link in the body's size like the words around it (it printed
// in the larger plain default font), and no window of the print document left
// on the screen (one titled "(UNNAMED)" stayed at the top left).
TEST_F(PrintProgram, PrintInTheEditorAfterTheBrowserKeepsLinksAndLeavesNoWindow) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  ASSERT_NE(Start(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return Shown() > 0; })) << "the browser shows a message";
  WaitForInputIdle(run_.handle(), 5000);
  std::set<std::string> before = testpdf::Pdfs();
  PostMessageA(frame_, WM_COMMAND, kPrint, 0);
  ASSERT_TRUE(testwin::AnswerPrintDialog(run_.id())) << "the print dialog";
  ASSERT_FALSE(testpdf::WaitForNewPdf(before).empty()) << "no PDF from the queue";
  WaitForInputIdle(run_.handle(), 5000);
  HWND body = NewMailBody();
  ASSERT_TRUE(body) << "a new mail message's editor with its body";
  SendMessageA(body, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("The route is at http://www.example.com/walks for all.\r\n"));
  before = testpdf::Pdfs();
  PostMessageA(frame_, WM_COMMAND, kPrint, 0);
  ASSERT_TRUE(testwin::AnswerPrintDialog(run_.id())) << "the print dialog";
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  const std::vector<WordBox> words = Words(testpdf::PdfBoxes(pdf));
  const std::vector<WordBox> values = ValuesOf(words, {"Message:", "From:"});
  ASSERT_GT(values[0].xMin, 0) << testpdf::PdfText(pdf);
  EXPECT_NEAR(values[1].xMin, values[0].xMin, 1.0) << testpdf::PdfText(pdf);
  const WordBox* link = nullptr;
  const WordBox* route = nullptr;
  for (const WordBox& w : words) {
    if (w.word == "http://www.example.com/walks") link = &w;
    if (w.word == "route") route = &w;
  }
  ASSERT_TRUE(link && route) << testpdf::PdfText(pdf);
  EXPECT_NEAR(link->yMax - link->yMin, route->yMax - route->yMin, 0.3) << "the link's size";
  EXPECT_NEAR(link->yMax, route->yMax, 0.3) << "on the same base line";
  WaitForInputIdle(run_.handle(), 5000);
  EXPECT_EQ(testwin::VisibleWindowOf(run_.id(), nullptr, "(UNNAMED)"), nullptr);
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  // The editor may ask about its unsent text; the test's clean-up ends it.
}

// Landscape chosen in Page Setup: the page turns and the lines run the
// turned page's width (they broke at the upright page's width).
TEST_F(PrintProgram, LandscapeLinesRunTheTurnedPagesWidth) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  ASSERT_NE(Start(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return Shown() > 0; })) << "the browser shows a message";
  WaitForInputIdle(run_.handle(), 5000);
  PostMessageA(frame_, WM_COMMAND, kPageSetup, 0);
  HWND page = nullptr;
  WaitFor([&] { return (page = testwin::VisibleWindowOf(run_.id(), "#32770", "Page")) != nullptr; });
  ASSERT_NE(page, nullptr) << "Page Setup opens";
  HWND landscape = GetDlgItem(page, 0x421);  // the dialog's Landscape button
  ASSERT_NE(landscape, nullptr);
  SendMessageA(landscape, BM_CLICK, 0, 0);
  PostMessageA(page, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(page); }));
  WaitForInputIdle(run_.handle(), 5000);
  HWND body = NewMailBody();
  ASSERT_TRUE(body) << "a new mail message's editor with its body";
  std::string text;
  for (int k = 0; k < 40; ++k) text += "word" + std::to_string(k) + " ";
  SendMessageA(body, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  const std::set<std::string> before = testpdf::Pdfs();
  PostMessageA(frame_, WM_COMMAND, kPrint, 0);
  ASSERT_TRUE(testwin::AnswerPrintDialog(run_.id())) << "the print dialog";
  const std::string pdf = testpdf::WaitForNewPdf(before);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  const std::string info = testpdf::PdfInfo(pdf);
  const bool turned = info.find("Page rot:        90") != std::string::npos ||
                      info.find("Page rot:        270") != std::string::npos ||
                      info.find("792 x 612") != std::string::npos;
  EXPECT_TRUE(turned) << info;
  double right = 0;
  for (const WordBox& w : Words(testpdf::PdfBoxes(pdf))) right = std::max(right, w.xMax);
  // Past the upright Letter page's 8.5 inches less its margins.
  EXPECT_GT(right, 612.0) << testpdf::PdfText(pdf);
  PostMessageA(frame_, WM_CLOSE, 0, 0);
}

}  // namespace
