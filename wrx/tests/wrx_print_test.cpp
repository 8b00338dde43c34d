// A print job's calls to the spooler, with a memory context standing in for
// the printer: every started job ends in EndDoc or AbortDoc, a failure is told
// once and makes the result 0, and a cancel in the box ends the job quietly.
#include "core/dlg_items.h"
#include "tests/support/dialog_driver.h"
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_dlgmodel.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

std::vector<std::string> g_calls;
int g_failAt = -1;  // the call (by its place in g_calls) that fails
bool g_cancelOnFirstPage = false;

bool Fails() { return int(g_calls.size()) - 1 == g_failAt; }

// A sheet the fake printer draws on, white, at the screen's resolution
// (null: a memory context of one pixel).
HBITMAP g_sheet = nullptr;
uint32_t* g_sheetBits = nullptr;
constexpr int kSheetWidth = 850, kSheetHeight = 1100;

// The paper and orientation the printer context was last made for.
short g_madePaper = 0, g_madeOrientation = 0;
HDC FakeCreateDC(const char*, const char*, const char*, const DEVMODEA* mode) {
  g_calls.push_back("createdc");
  if (mode) g_madePaper = mode->dmPaperSize, g_madeOrientation = mode->dmOrientation;
  if (Fails()) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (g_sheet) SelectObject(dc, g_sheet);
  return dc;
}
int FakeStartDoc(HDC, const DOCINFOA*) {
  g_calls.push_back("startdoc");
  return Fails() ? -1 : 1;
}
int FakeStartPage(HDC) {
  g_calls.push_back("startpage");
  return Fails() ? -1 : 1;
}
// The user's Cancel: a command to the box the job shows.
BOOL CALLBACK CancelBox(HWND window, LPARAM) {
  char title[32] = "";
  GetWindowTextA(window, title, sizeof title);
  if (std::string(title) == "Pelmora" && IsWindowVisible(window)) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}
// Runs as each page is finished, while what was drawn on it stands.
std::function<void()> g_atEndPage;
int FakeEndPage(HDC) {
  g_calls.push_back("endpage");
  if (g_atEndPage) g_atEndPage();
  if (g_cancelOnFirstPage) EnumThreadWindows(GetCurrentThreadId(), CancelBox, 0);
  return Fails() ? -1 : 1;
}
int FakeEndDoc(HDC) {
  g_calls.push_back("enddoc");
  return Fails() ? -1 : 1;
}
int FakeAbortDoc(HDC) {
  g_calls.push_back("abortdoc");
  return 1;
}
// The printer set-up dialog: what it was handed, and the user's answer.
struct SetupAnswer {
  bool ok = true;
  short orientation = DMORIENT_PORTRAIT;
  std::string driver, device, port;  // what the dialog read from the names block
  DWORD flags = 0;
};
SetupAnswer g_setup;
BOOL FakePrintDlg(PRINTDLGA* request) {
  g_calls.push_back("printdlg");
  g_setup.flags = request->Flags;
  const SIZE_T size = GlobalSize(request->hDevNames);
  const auto* block = static_cast<const uint8_t*>(GlobalLock(request->hDevNames));
  wrxdlg::ReadDevNames(block, size, &g_setup.driver, &g_setup.device, &g_setup.port);
  GlobalUnlock(request->hDevNames);
  if (auto* dm = request->hDevMode ? static_cast<DEVMODEA*>(GlobalLock(request->hDevMode)) : nullptr) {
    dm->dmOrientation = g_setup.orientation;
    dm->dmFields |= DM_ORIENTATION;
    GlobalUnlock(request->hDevMode);
  }
  return g_setup.ok;
}

class WrxPrintTest : public WrxHostTest {
 protected:
  void SetUp() override {
    WrxHostTest::SetUp();
    g_calls.clear();
    g_failAt = -1;
    g_cancelOnFirstPage = false;
    g_setup = SetupAnswer{};
    g_wrxPrintHooks = {FakeCreateDC, FakeStartDoc, FakeStartPage, FakeEndPage, FakeEndDoc, FakeAbortDoc, FakePrintDlg};
  }
  void TearDown() override {
    if (g_sheet) DeleteObject(g_sheet);
    g_sheet = nullptr, g_sheetBits = nullptr;
    testwin::ClearDialogDrivers();
    g_wrxPrintHooks = kDefaultWrxPrintHooks;
    g_atEndPage = nullptr;
    g_boxes.clear();  // the boxes a case expects were checked there
    WrxHostTest::TearDown();
  }

  // A document of two and a half pages on a printer of our own naming.
  HWND Document(const char* port = "LPT1:") {
    std::string text;
    for (int i = 1; i <= 120; ++i) text += "Line " + std::to_string(i) + " of the document.\r";
    HWND hwnd = CreateFromText(text, WRX_WORDWRAP);
    windows_.push_back(hwnd);
    HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(mode));
    dm->dmSize = sizeof(DEVMODEA);
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmPaperSize = DMPAPER_LETTER;
    GlobalUnlock(mode);
    EXPECT_EQ(WrxSetPrinter(hwnd, "Desk printer", "deskjet", port, mode), 1);
    GlobalFree(mode);  // the window keeps a copy
    return hwnd;
  }

  // Lines without word wrap on a printer of our own naming; null when the
  // printer could not be set.
  HWND PlainOnPrinter(const std::string& text) {
    HWND hwnd = CreateFromText(text, 0);
    windows_.push_back(hwnd);
    HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    static_cast<DEVMODEA*>(GlobalLock(mode))->dmSize = sizeof(DEVMODEA);
    GlobalUnlock(mode);
    const int set = WrxSetPrinter(hwnd, "Desk printer", "deskjet", "LPT1:", mode);
    GlobalFree(mode);
    return set == 1 ? hwnd : nullptr;
  }
};

std::string Calls() {
  std::string all;
  for (const std::string& c : g_calls) all += (all.empty() ? "" : " ") + c;
  return all;
}

TEST_F(WrxPrintTest, EveryStartedJobEndsAndAFailureIsToldOnceAndGivesZero) {
  struct Case {
    const char* name;
    int failAt;          // -1: nothing fails
    int result;          // of WrxPrint
    int error;           // the code told, 0 none
    const char* ending;  // how the calls end
  };
  const Case cases[] = {
      {"all well", -1, 1, 0, "endpage enddoc"},
      {"no printer context", 0, 0, 46, "createdc"},
      {"the job does not start", 1, 0, 72, "startdoc"},
      {"the first page does not start", 2, 0, 72, "startpage abortdoc"},
      {"the first page does not finish", 3, 0, 25, "endpage abortdoc"},
      {"a later page does not start", 4, 0, 72, "startpage abortdoc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRecords();
    g_calls.clear();
    g_failAt = c.failAt;
    HWND hwnd = Document();
    EXPECT_EQ(WrxPrint(hwnd, 0), c.result);
    const std::string calls = Calls();
    EXPECT_EQ(calls.substr(calls.size() - std::min(calls.size(), strlen(c.ending))), c.ending) << calls;
    if (c.error)
      EXPECT_EQ(g_errors, std::vector<int>{c.error});
    else
      EXPECT_TRUE(g_errors.empty());
    EXPECT_TRUE(IsWindowEnabled(hwnd)) << "the window takes input again";
    g_boxes.clear();
  }
}

TEST_F(WrxPrintTest, AllPagesGoOutEachStartedAndEndedOnce) {
  HWND hwnd = Document();
  ASSERT_EQ(WrxPrint(hwnd, 0), 1);
  int started = 0, ended = 0;
  for (const std::string& c : g_calls) started += c == "startpage", ended += c == "endpage";
  EXPECT_GE(started, 2) << Calls();
  EXPECT_EQ(started, ended);
  EXPECT_EQ(g_calls.back(), "enddoc");
  // The failing EndDoc is told and the job counts as failed.
  g_calls.clear();
  g_failAt = 2 + 2 * started;  // after the context, StartDoc and the pages
  EXPECT_EQ(WrxPrint(hwnd, 0), 0);
  EXPECT_EQ(g_calls.back(), "enddoc");
  EXPECT_EQ(g_errors, std::vector<int>{26});
}

TEST_F(WrxPrintTest, CancelInTheBoxAbortsTheJobWithoutABox) {
  HWND hwnd = Document();
  g_cancelOnFirstPage = true;
  EXPECT_EQ(WrxPrint(hwnd, 0), 1) << "the user's choice is no failure";
  EXPECT_EQ(Calls(), "createdc startdoc startpage endpage abortdoc");
  EXPECT_TRUE(g_errors.empty());
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(IsWindowEnabled(hwnd));
}

TEST_F(WrxPrintTest, TheCancelBoxStandsCentredOverItsOwner) {
  HWND hwnd = Document();
  HWND host = GetAncestor(hwnd, GA_ROOT);
  RECT was{};
  GetWindowRect(host, &was);
  SetWindowPos(host, nullptr, 40, 30, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT box{}, owner{};
  HWND focus = nullptr, cancel = nullptr;
  g_atEndPage = [&]() {
    WrxWindow* w = GetWrxWindow(hwnd);
    if (!w->abortBox || box.right) return;
    GetWindowRect(w->abortBox, &box);
    GetWindowRect(GetWindow(w->abortBox, GW_OWNER), &owner);
    focus = GetFocus();
    cancel = GetDlgItem(w->abortBox, IDCANCEL);
  };
  const int printed = WrxPrint(hwnd, 0);
  SetWindowPos(host, nullptr, was.left, was.top, was.right - was.left, was.bottom - was.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(printed, 1);
  ASSERT_GT(box.right, box.left) << "the box was up while the pages went out";
  EXPECT_NEAR((box.left + box.right) / 2, (owner.left + owner.right) / 2, 1);
  EXPECT_NEAR((box.top + box.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
  EXPECT_EQ(focus, cancel) << "Enter or Space cancels at once";
}

TEST_F(WrxPrintTest, WithoutAPrinterNothingPrints) {
  HWND hwnd = Document();
  g_failAt = 0;  // the printer's context cannot be made: the window keeps no printer
  EXPECT_EQ(WrxSetPrinter(hwnd, "Gone", "gone.drv", "LPT9:", nullptr) && WrxHasPrinter(hwnd) ? 1 : 0, 0);
  g_calls.clear();
  g_errors.clear();
  g_boxes.clear();
  EXPECT_EQ(WrxPrint(hwnd, 0), 0);
  EXPECT_TRUE(g_calls.empty()) << Calls();
  EXPECT_TRUE(g_errors.empty());
  for (int command : {WRX_CMD_PRINT, WRX_CMD_PRINTOPTIONS, WRX_CMD_PREVIEW})
    EXPECT_EQ(WrxMenuEnable(hwnd, command), UINT(MF_GRAYED)) << command;
}

// A preview that cannot start changes nothing: the window stays as it was,
// painting and taking commands.
TEST_F(WrxPrintTest, APreviewThatCannotStartLeavesTheWindowAsItWas) {
  struct Case {
    const char* name;
    bool printer;
    bool wrap;
  } cases[] = {{"no printer", false, true}, {"no printer, plain lines", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = CreateFromText("One line\rAnother\r", c.wrap ? DWORD(WRX_WORDWRAP) : DWORD(0));
    windows_.push_back(hwnd);
    if (c.printer) {
      HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
      static_cast<DEVMODEA*>(GlobalLock(mode))->dmSize = sizeof(DEVMODEA);
      GlobalUnlock(mode);
      ASSERT_EQ(WrxSetPrinter(hwnd, "Desk printer", "deskjet", "LPT1:", mode), 1);
      GlobalFree(mode);
    } else {
      g_failAt = 0;
      WrxSetPrinter(hwnd, "Gone", "gone.drv", "LPT9:", nullptr);
      g_failAt = -1;
    }
    WrxWindow* w = GetWrxWindow(hwnd);
    const int32_t printView = w->arg.printView, pageMode = w->arg.pageMode, paintOn = w->paintOn;
    EXPECT_EQ(PrintPreview(hwnd, 1), 0);
    EXPECT_EQ(w->preview, 0);
    EXPECT_EQ(w->previewBar, nullptr);
    EXPECT_EQ(w->arg.printView, printView);
    EXPECT_EQ(w->arg.pageMode, pageMode);
    EXPECT_EQ(w->paintOn, paintOn);
    EXPECT_EQ(WrxMenuEnable(hwnd, WRX_CMD_JUMP), UINT(MF_ENABLED)) << "commands are not held back";
  }
}

TEST_F(WrxPrintTest, AWindowWithAPrinterOffersPrint) {
  HWND hwnd = Document();
  EXPECT_EQ(WrxMenuEnable(hwnd, WRX_CMD_PRINT), UINT(MF_ENABLED));
}

TEST_F(WrxPrintTest, PlainLinesStartANewPageAfterAFormFeedLine) {
  struct Case {
    const char* name;
    std::string text;
    int pages;
  };
  std::string long_;
  for (int i = 0; i < 60; ++i) long_ += "Row " + std::to_string(i) + "\r";
  const Case cases[] = {
      {"one short page", "First\rSecond\r", 1},
      {"a form feed line", "Before\r\f\rAfter\r", 2},
      {"more lines than a page holds", long_, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls.clear();
    HWND hwnd = PlainOnPrinter(c.text);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(WrxPrint(hwnd, 0), 1);
    int started = 0, ended = 0;
    for (const std::string& call : g_calls) started += call == "startpage", ended += call == "endpage";
    EXPECT_EQ(started, c.pages) << Calls();
    EXPECT_EQ(ended, c.pages);
    EXPECT_EQ(g_calls.back(), "enddoc");
  }
}

int Pages() {
  int started = 0;
  for (const std::string& c : g_calls) started += c == "startpage";
  return started;
}

// The preview of lines without word wrap has the pages paper gets: the same
// form feeds and the same cuts of lines wider than the paper; leaving it
// takes the pages away again.
TEST_F(WrxPrintTest, APreviewOfPlainLinesHasThePrintedPages) {
  std::string rows, wide;
  for (int i = 0; i < 60; ++i) rows += "Row " + std::to_string(i) + "\r";
  for (int i = 0; i < 45; ++i) wide += std::string(400, 'W') + "\r";
  struct Case {
    const char* name;
    std::string text;
    int pages;
  };
  const Case cases[] = {
      {"one short page", "First\rSecond\r", 1},
      {"a form feed line", "Before\r\f\rAfter\r", 2},
      {"more lines than a page holds", rows, 2},
      {"lines cut where the paper ends", wide, 0},  // as many as printing makes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = PlainOnPrinter(c.text);
    ASSERT_NE(hwnd, nullptr);
    g_calls.clear();
    ASSERT_EQ(WrxPrint(hwnd, 0), 1);
    const int printed = Pages();
    if (c.pages) {
      EXPECT_EQ(printed, c.pages);
    }
    WrxWindow* w = GetWrxWindow(hwnd);
    w->curLine = w->lineCount - 1;
    ASSERT_EQ(PrintPreview(hwnd, 0), 1);
    EXPECT_EQ(w->preview, 1);
    EXPECT_EQ(w->pageCount, printed);
    EXPECT_EQ(w->previewPage, printed - 1) << "the cursor's page";
    if (c.text == wide) {
      // Each wide line takes several rows: the pages hold fewer lines than rows.
      EXPECT_GT(printed, 2);
      EXPECT_LT(PageFirstLine(w, 1), 30);
    }
    EXPECT_EQ(PrintPreview(hwnd, 0), 1);
    EXPECT_EQ(w->preview, 0);
    EXPECT_EQ(w->pageCount, 0) << "no pages outside the preview";
    EXPECT_EQ(w->arg.wordWrap, 0);
  }
}

// Runs `print` with drivers queued for the dialogs it opens.
template <typename Print>
int WithDialogs(std::vector<testwin::DialogDriver> drivers, Print print) {
  for (auto& d : drivers) testwin::DriveNextDialog(d);
  testwin::StartDialogDriver();
  const int result = print();
  testwin::ClearDialogDrivers();
  return result;
}

void Press(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Print from the control asks what to print: all, the highlighted block, or
// nothing; the block choice without a block is refused and the dialog stays.
TEST_F(WrxPrintTest, TheRangeQuestionChoosesAllTheBlockOrNothing) {
  HWND hwnd = Document();
  ASSERT_EQ(WrxPrint(hwnd, 0), 1);
  const int all = Pages();
  ASSERT_GE(all, 2);
  struct Case {
    const char* name;
    bool block;   // a block of two lines is highlighted first
    int choose;   // the radio button pressed, 0 none
    int button;   // then
    int result;
    int pages;    // sent to the printer
  };
  const Case cases[] = {
      {"cancel prints nothing", false, 0, IDCANCEL, 0, 0},
      {"all without a block", false, 0, IDOK, 1, all},
      {"the block alone", true, 0, IDOK, 1, 1},
      {"all though a block is highlighted", true, 773, IDOK, 1, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND doc = Document();
    if (c.block) {
      ASSERT_EQ(SelectWrxText(doc, 3, 0, 4, 5, 0), 1);
    }
    g_calls.clear();
    int shownChoice = 0;
    const int result = WithDialogs({[&](HWND d) {
                                     shownChoice =
                                         IsDlgButtonChecked(d, WRX_IDC_PRINT_BLOCK) == BST_CHECKED ? 774 : 773;
                                     if (c.choose) Press(d, c.choose);
                                     Press(d, c.button);
                                   }},
                                   [&] { return WrxPrint(doc, 1); });
    EXPECT_EQ(shownChoice, c.block ? 774 : 773) << "the dialog starts at what is highlighted";
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Pages(), c.pages) << Calls();
  }
  // The block choice with nothing highlighted: told, and the dialog stays
  // until the user takes all or cancels.
  g_boxes.clear();
  g_calls.clear();
  bool stayed = false;
  const int result = WithDialogs({[&](HWND d) {
                                   Press(d, 774);
                                   Press(d, IDOK);
                                   stayed = IsWindow(d) && IsWindowVisible(d);
                                   Press(d, IDCANCEL);
                                 }},
                                 [&] { return WrxPrint(hwnd, 1); });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "No Highlighted Block Found!");
  EXPECT_EQ(g_boxes[0].title, "Invalid Selection");
  EXPECT_EQ(Pages(), 0);
}

// Printer set-up hands the dialog the window's printer names whole, however
// long; the answer's orientation becomes every section's, a cancel changes
// nothing.
TEST_F(WrxPrintTest, PrinterSetupTurnsEverySectionOrLeavesAllOnCancel) {
  const std::string longPort = "CUPS:" + std::string(95, 'q');
  struct Case {
    const char* name;
    std::string port;
    bool ok;
    short orientation;
    int sections;
  };
  const Case cases[] = {
      {"landscape", "LPT1:", true, DMORIENT_LANDSCAPE, 2},
      {"cancel", "LPT1:", false, DMORIENT_LANDSCAPE, 1},
      {"a port of 100 characters", longPort, true, DMORIENT_LANDSCAPE, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = Document(c.port.c_str());
    WrxWindow* w = GetWrxWindow(hwnd);
    const int modified = w->modified;
    g_setup.ok = c.ok;
    g_setup.orientation = c.orientation;
    g_calls.clear();
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PRINTOPTIONS, 0);
    EXPECT_EQ(Calls(), "printdlg" + std::string(c.ok ? " createdc" : "")) << "a new context for the new paper";
    EXPECT_TRUE(g_setup.flags & PD_PRINTSETUP);
    EXPECT_EQ(g_setup.device, "Desk printer");
    EXPECT_EQ(g_setup.driver, "deskjet");
    EXPECT_EQ(g_setup.port, c.port);
    for (const wrxfmt::WrxSectionRecord& s : w->sections) EXPECT_EQ(s.orientation == 2 ? 2 : 1, c.sections);
    EXPECT_EQ(w->modified > modified, c.ok);
    EXPECT_EQ(w->prnPort, c.port) << "the window keeps its printer";
    EXPECT_TRUE(WrxHasPrinter(hwnd));
  }
}

// The page margins dialog: refused margins leave no room for an inch of text,
// and are told; taken ones are the cursor section's.
TEST_F(WrxPrintTest, PageMarginsAreTheSectionsOnceTheyLeaveRoomForText) {
  HWND hwnd = Document();
  WrxWindow* w = GetWrxWindow(hwnd);
  w->sections[0].leftMargin = 1.0f;
  std::string shown;
  bool stayed = false;
  WithDialogs({[&](HWND d) {
                char text[32] = "";
                GetDlgItemTextA(d, WRX_IDC_MARGIN_LEFT, text, sizeof text);
                shown = text;
                SetDlgItemTextA(d, WRX_IDC_MARGIN_LEFT, "4");
                SetDlgItemTextA(d, WRX_IDC_MARGIN_RIGHT, "4");
                Press(d, IDOK);
                stayed = IsWindowVisible(d) != 0;
                SetDlgItemTextA(d, WRX_IDC_MARGIN_LEFT, "1.5");
                SetDlgItemTextA(d, WRX_IDC_MARGIN_RIGHT, "0.75");
                SetDlgItemTextA(d, WRX_IDC_MARGIN_TOP, "2");
                SetDlgItemTextA(d, WRX_IDC_MARGIN_BOTTOM, "0.5");
                Press(d, IDOK);
              }},
              [&] { return int(SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PAGESETUP, 0)); });
  EXPECT_EQ(shown, "1.00");
  EXPECT_TRUE(stayed);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "Margin(s) Too Large!");
  const wrxfmt::WrxSectionRecord& s = w->sections[0];
  EXPECT_FLOAT_EQ(s.leftMargin, 1.5f);
  EXPECT_FLOAT_EQ(s.rightMargin, 0.75f);
  EXPECT_FLOAT_EQ(s.topMargin, 2.0f);
  EXPECT_FLOAT_EQ(s.bottomMargin, 0.5f);
}

}  // namespace

// A page-number field in a header or footer shows the number of each page it
// is drawn on: on paper, in the preview and on the screen.
TEST_F(WrxPrintTest, PageNumberFieldsShowEachPagesNumber) {
  std::string rtf =
      "{\\rtf1{\\header\\pard Head {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}\\par}"
      "{\\footer\\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} of the letter\\par}";
  for (int page = 1; page <= 11; ++page) rtf += "\\pard Body of page " + std::to_string(page) + "\\par\\page";
  rtf += "\\pard End\\par}";
  HWND hwnd = CreateFromText(rtf, WRX_WORDWRAP);
  windows_.push_back(hwnd);
  HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
  static_cast<DEVMODEA*>(GlobalLock(mode))->dmSize = sizeof(DEVMODEA);
  GlobalUnlock(mode);
  ASSERT_EQ(WrxSetPrinter(hwnd, "Desk printer", "deskjet", "LPT1:", mode), 1);
  GlobalFree(mode);
  WrxWindow* w = GetWrxWindow(hwnd);
  auto lineWith = [&](const std::string& start) {
    for (int32_t i = 0; i < w->lineCount; ++i)
      if (LineText(hwnd, i).rfind(start, 0) == 0) return i;
    return -1;
  };
  ASSERT_GE(lineWith("Page 7"), 0);
  std::vector<std::string> footers, headers;
  g_atEndPage = [&] {
    const int32_t footer = lineWith("Page "), header = lineWith("Head ");
    footers.push_back(footer >= 0 ? LineText(hwnd, footer) : "");
    headers.push_back(header >= 0 ? LineText(hwnd, header) : "");
  };
  ASSERT_EQ(WrxPrint(hwnd, 0), 1);
  ASSERT_EQ(footers.size(), 12u) << Calls();
  for (size_t k = 0; k < footers.size(); ++k) {
    EXPECT_EQ(footers[k], "Page " + std::to_string(k + 1) + " of the letter\x15") << "paper page " << k + 1;
    EXPECT_EQ(headers[k], "Head " + std::to_string(k + 1) + "\x15") << "paper page " << k + 1;
  }
  EXPECT_FALSE(w->modified) << "numbering is no change to the document";
  // The preview draws each page with its own number.
  g_atEndPage = nullptr;
  ASSERT_EQ(PrintPreview(hwnd, 0), 1);
  for (int32_t page : {1, 10, 0}) {
    w->previewPage = page;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(GetDC(nullptr), 400, 500);
    HGDIOBJ old = SelectObject(dc, bmp);
    PaintPreview(w, dc);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    EXPECT_EQ(LineText(hwnd, lineWith("Page ")), "Page " + std::to_string(page + 1) + " of the letter\x15")
        << "preview page " << page + 1;
  }
  EXPECT_EQ(PrintPreview(hwnd, 0), 1) << "the preview ends";
  EXPECT_FALSE(w->modified);
}

namespace {

// A white sheet for the fake printer to draw on.
void MakeSheet() {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kSheetWidth, info.bmiHeader.biHeight = -kSheetHeight;
  info.bmiHeader.biPlanes = 1, info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  g_sheet = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  g_sheetBits = static_cast<uint32_t*>(bits);
  std::fill(g_sheetBits, g_sheetBits + kSheetWidth * kSheetHeight, 0xFFFFFFu);
}

bool Dark(uint32_t pixel) { return (pixel & 0xFF) < 80 && ((pixel >> 8) & 0xFF) < 80 && ((pixel >> 16) & 0xFF) < 80; }

// The longest run of dark pixels along a row of the sheet.
int LongestDarkRow() {
  int longest = 0;
  for (int y = 0; y < kSheetHeight; ++y)
    for (int x = 0, run = 0; x < kSheetWidth; ++x) {
      run = Dark(g_sheetBits[y * kSheetWidth + x]) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  return longest;
}

RECT ScreenRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// The longest run of dark pixels down a column of the sheet.
int LongestDarkColumn() {
  int longest = 0;
  for (int x = 0; x < kSheetWidth; ++x)
    for (int y = 0, run = 0; y < kSheetHeight; ++y) {
      run = Dark(g_sheetBits[y * kSheetWidth + x]) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  return longest;
}

}  // namespace

// Lines without word wrap go onto paper in their own fonts, as the screen
// shows them: a line of 36 points prints as tall as it is.
TEST_F(WrxPrintTest, PlainLinesPrintInTheirOwnFonts) {
  struct Case {
    const char* name;
    const char* rtf;
    int least, most;  // the tallest stroke, in pixels at 96 per inch
  };
  const Case cases[] = {
      {"ten points", "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 small line\\par}", 5, 14},
      {"a line of 36 points after one of ten",
       "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 small line\\par\\fs72 BIG\\par}", 28, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = PlainOnPrinter(c.rtf);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_EQ(GetWrxWindow(hwnd)->arg.wordWrap, 0);
    MakeSheet();
    int tallest = 0;
    g_atEndPage = [&] { tallest = std::max(tallest, LongestDarkColumn()); };
    ASSERT_EQ(WrxPrint(hwnd, 0), 1);
    EXPECT_GE(tallest, c.least);
    EXPECT_LE(tallest, c.most);
    g_atEndPage = nullptr;
    DeleteObject(g_sheet);
    g_sheet = nullptr, g_sheetBits = nullptr;
  }
}

// An embedded control comes out on paper as its outline, as wide as it is
// on the page; the control window itself stays where the screen shows it,
// through the print and the preview.
TEST_F(WrxPrintTest, EmbeddedControlsPrintAsShapesAndStayOnTheScreen) {
  HWND hwnd = Document();
  ASSERT_EQ(SetWrxCursorPos(hwnd, 0, 0, 0), 1);
  const int id = WrxInsertControl(hwnd, "Edit", WS_CHILD | WS_BORDER | ES_LEFT, 2880, 400, 0, 2100, 1);
  ASSERT_GT(id, 0);
  HWND edit = GetDlgItem(hwnd, 2100);
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, "typed");
  WrxWindow* w = GetWrxWindow(hwnd);
  WrxRefreshWindow(hwnd, 1);
  const RECT before = ScreenRect(edit);
  const int width = MulDiv(w->fonts[id].pict->width, 96, 72);
  ASSERT_GT(width, 100);
  MakeSheet();
  int longest = 0;
  g_atEndPage = [&] {
    if (!longest) longest = LongestDarkRow();
  };
  ASSERT_EQ(WrxPrint(hwnd, 0), 1);
  EXPECT_GE(longest, width - 2) << "the control's outline on the first page";
  EXPECT_LE(longest, width + 2);
  RECT after = ScreenRect(edit);
  EXPECT_TRUE(EqualRect(&before, &after)) << "printing leaves the control where it was";
  ASSERT_EQ(PrintPreview(hwnd, 0), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(GetDC(nullptr), 400, 500);
  HGDIOBJ old = SelectObject(dc, bmp);
  PaintPreview(w, dc);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  after = ScreenRect(edit);
  EXPECT_TRUE(EqualRect(&before, &after)) << "so does the preview";
  EXPECT_EQ(PrintPreview(hwnd, 0), 1);
}

// Each kind of control as its shape: its middle tells a checked box (its
// diagonals cross there) and a checked radio button (a filled dot) from
// unchecked ones; a password edit shows stars, not its text.
TEST_F(WrxPrintTest, ControlShapesShowTheirKindAndState) {
  HWND host = HostWindow();
  struct Case {
    const char* name;
    const char* cls;
    DWORD style;
    bool check;
    const char* text;
    bool darkMiddle;
  } cases[] = {
      {"checked box", "Button", BS_AUTOCHECKBOX, true, "", true},
      {"empty box", "Button", BS_AUTOCHECKBOX, false, "", false},
      {"chosen radio", "Button", BS_AUTORADIOBUTTON, true, "", true},
      {"radio", "Button", BS_AUTORADIOBUTTON, false, "", false},
      {"push button", "Button", BS_PUSHBUTTON, false, "", false},
  };
  HDC dc = CreateCompatibleDC(nullptr);
  MakeSheet();
  HGDIOBJ old = SelectObject(dc, g_sheet);
  const RECT r{100, 100, 160, 160};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND control = CreateWindowA(c.cls, c.text, WS_CHILD | c.style, 0, 0, 60, 60, host, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    if (c.check) SendMessageA(control, BM_SETCHECK, BST_CHECKED, 0);
    std::fill(g_sheetBits, g_sheetBits + kSheetWidth * kSheetHeight, 0xFFFFFFu);
    ASSERT_EQ(PrintControlShape(nullptr, dc, control, &r), 1);
    GdiFlush();
    EXPECT_EQ(Dark(g_sheetBits[130 * kSheetWidth + 130]), c.darkMiddle);
    // Its top edge, whatever its shape, crosses the middle column.
    int outline = 0;
    for (int y = 100; y < 112; ++y) outline += Dark(g_sheetBits[y * kSheetWidth + 130]);
    EXPECT_GT(outline, 0) << "its outline";
    DestroyWindow(control);
  }
  // A password edit and a plain one with the same text: the stars are not
  // the letters.
  auto edit = [&](DWORD style) {
    HWND control = CreateWindowA("Edit", "secret", WS_CHILD | style, 0, 0, 200, 30, host, nullptr, nullptr, nullptr);
    std::fill(g_sheetBits, g_sheetBits + kSheetWidth * kSheetHeight, 0xFFFFFFu);
    const RECT box{300, 300, 500, 330};
    PrintControlShape(nullptr, dc, control, &box);
    GdiFlush();
    std::vector<uint32_t> inside;
    for (int y = 302; y < 328; ++y)
      for (int x = 302; x < 498; ++x) inside.push_back(g_sheetBits[y * kSheetWidth + x]);
    DestroyWindow(control);
    return inside;
  };
  const std::vector<uint32_t> plain = edit(0), hidden = edit(ES_PASSWORD);
  EXPECT_NE(plain, hidden);
  EXPECT_NE(std::count_if(hidden.begin(), hidden.end(), Dark), 0) << "the stars are drawn";
  SelectObject(dc, old);
  DeleteDC(dc);
}

// The fonts no window uses any more, those a print made for the printer
// among them, are deleted once the print is over.
TEST_F(WrxPrintTest, APrintLeavesNoUnusedFontBehind) {
  HWND hwnd = Document();
  const int open = FontCacheEntries();
  HWND gone = CreateFromText("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs74 A size no other window has\\par}", WRX_WORDWRAP);
  const int withIt = FontCacheEntries();
  ASSERT_GT(withIt, open);
  SetWrxModify(gone, 0);
  CloseWrx(gone, 0);
  EXPECT_EQ(FontCacheEntries(), withIt) << "kept until asked for";
  ASSERT_EQ(WrxPrint(hwnd, 0), 1);
  EXPECT_EQ(FontCacheEntries(), open) << "the closed window's font went, the open one's stay";
  WrxWindow* w = GetWrxWindow(hwnd);
  EXPECT_NE(w->fonts[0].font, nullptr);
  EXPECT_GT(FontCacheUseCount(w->fonts[0].cacheIndex), 0);
}


// Boxed paragraphs on paper: two of one format share one box, a third of
// another indent has its own, so three rules run across the page's width
// above, between and below them and a fourth closes the last box.
TEST_F(WrxPrintTest, BoxedParagraphsOfOneFormatShareOneBoxOnPaper) {
  HWND hwnd = CreateFromText(
      "{\\rtf1\\pard\\box\\brdrs One boxed paragraph\\par\\pard\\box\\brdrs Two in the same box\\par"
      "\\pard\\li720\\box\\brdrs Three, indented\\par\\pard Plain\\par}",
      WRX_WORDWRAP);
  windows_.push_back(hwnd);
  HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
  static_cast<DEVMODEA*>(GlobalLock(mode))->dmSize = sizeof(DEVMODEA);
  GlobalUnlock(mode);
  ASSERT_EQ(WrxSetPrinter(hwnd, "Desk printer", "deskjet", "LPT1:", mode), 1);
  GlobalFree(mode);
  MakeSheet();
  int rules = 0;
  g_atEndPage = [&] {
    bool previous = false;
    for (int y = 0; y < kSheetHeight; ++y) {
      int longest = 0;
      for (int x = 0, run = 0; x < kSheetWidth; ++x) {
        run = Dark(g_sheetBits[y * kSheetWidth + x]) ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      const bool rule = longest > 400;
      if (rule && !previous) ++rules;
      previous = rule;
    }
  };
  ASSERT_EQ(WrxPrint(hwnd, 0), 1);
  EXPECT_EQ(rules, 4) << "top and bottom of the shared box, then of the indented one";
}

// The preview's bar as the user works it: a chosen zoom, a typed one applied
// by Enter in the field (with or without its percent sign, "fitted" in any
// case), the one/two page switch, and a typed zoom shown again next time.
TEST_F(WrxPrintTest, ThePreviewBarTakesChosenAndTypedZooms) {
  HWND hwnd = Document();
  WrxWindow* w = GetWrxWindow(hwnd);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  ASSERT_EQ(w->preview, 1);
  HWND bar = w->previewBar;
  ASSERT_TRUE(bar);
  HWND zoom = GetDlgItem(bar, WRX_IDC_PREVIEW_ZOOM);
  HWND edit = FindEditChild(bar, WRX_IDC_PREVIEW_ZOOM);
  ASSERT_TRUE(edit);
  EXPECT_EQ(SendMessageA(zoom, CB_GETCOUNT, 0, 0), 8);
  EXPECT_EQ(DlgItemString(bar, WRX_IDC_PREVIEW_ZOOM, 31), "Fitted");
  SendMessageA(zoom, CB_SETCURSEL, 4, 0);
  SendMessageA(bar, WM_COMMAND, MAKEWPARAM(WRX_IDC_PREVIEW_ZOOM, CBN_SELCHANGE), LPARAM(zoom));
  EXPECT_EQ(w->previewZoom, 75);
  struct Typed {
    const char* text;
    int32_t zoom;
  } typed[] = {{"120%", 120}, {"", 120}, {"fitted", 0}, {"60", 60}};
  for (const Typed& t : typed) {
    SetWindowTextA(edit, t.text);
    SendMessageA(edit, WM_CHAR, 13, 0);
    EXPECT_EQ(w->previewZoom, t.zoom) << "typed \"" << t.text << "\"";
  }
  EXPECT_EQ(DlgItemString(bar, WRX_IDC_PREVIEW_PAGES, 31), "Two Page");
  SendMessageA(bar, WM_COMMAND, MAKEWPARAM(WRX_IDC_PREVIEW_PAGES, BN_CLICKED), 0);
  EXPECT_EQ(w->previewPages, 2);
  EXPECT_EQ(DlgItemString(bar, WRX_IDC_PREVIEW_PAGES, 31), "One Page");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  ASSERT_EQ(w->preview, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  ASSERT_TRUE(w->previewBar);
  EXPECT_EQ(DlgItemString(w->previewBar, WRX_IDC_PREVIEW_ZOOM, 31), "60");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
}

// A window closed while its preview shows: the preview's bar and its zoom
// field go with it without reaching the control's freed block.
static HWND g_closedBar = nullptr;
static LONG_PTR g_barBlockAtFieldEnd = -1;
static LRESULT CALLBACK WatchFieldEnd(int code, WPARAM wp, LPARAM lp) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && m->message == WM_DESTROY && g_closedBar && GetParent(GetParent(m->hwnd)) == g_closedBar)
    g_barBlockAtFieldEnd = GetWindowLongPtrA(g_closedBar, DWLP_USER);
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(WrxPrintTest, AWindowClosedDuringItsPreviewTakesTheBarWithIt) {
  HWND hwnd = Document();
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  HWND bar = GetWrxWindow(hwnd)->previewBar;
  ASSERT_TRUE(bar);
  HWND edit = FindEditChild(bar, WRX_IDC_PREVIEW_ZOOM);
  ASSERT_TRUE(edit);
  g_closedBar = bar;
  g_barBlockAtFieldEnd = -1;
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchFieldEnd, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(hook);
  DestroyWindow(hwnd);
  UnhookWindowsHookEx(hook);
  g_closedBar = nullptr;
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(g_barBlockAtFieldEnd, 0) << "the zoom field ended while its bar still named the freed block";
}

// While the preview shows, its scroll and paging keys move it and every
// other command is refused.
TEST_F(WrxPrintTest, ThePreviewTakesOnlyItsKeys) {
  HWND hwnd = Document();
  WrxWindow* w = GetWrxWindow(hwnd);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  ASSERT_EQ(w->preview, 1);
  ASSERT_GE(w->pageCount, 2);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_SELECTALL, 0);
  EXPECT_EQ(w->hilight, 0) << "select all is refused";
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DOWN, 0);
  EXPECT_TRUE(w->previewPage != 0 || w->previewScrollY != 0) << "the arrow key moves the preview";
  const int32_t page = w->previewPage, y = w->previewScrollY;
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PAGEUP, 0);
  EXPECT_TRUE(w->previewPage != page || w->previewScrollY != y) << "the page key moves";
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  EXPECT_EQ(w->preview, 0);
}

// A host that asks for one orientation throughout has a new printer's
// orientation turn every section; without the flag each section keeps its own.
TEST_F(WrxPrintTest, APrintersOrientationTurnsEverySectionWhenTheHostAsks) {
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole document" : "per section");
    HWND hwnd = CreateFromText("{\\rtf1 first\\par\\sect second\\par}", WRX_WORDWRAP);
    windows_.push_back(hwnd);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_GE(w->sections.size(), 2u);
    if (whole) SetWrxFlags(hwnd, WRXF_ONEORIENTATION);
    HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(mode));
    dm->dmSize = sizeof(DEVMODEA);
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm->dmOrientation = DMORIENT_LANDSCAPE;
    dm->dmPaperSize = DMPAPER_LETTER;
    GlobalUnlock(mode);
    ASSERT_EQ(WrxSetPrinter(hwnd, "Desk printer", "deskjet", "LPT1:", mode), 1);
    GlobalFree(mode);
    for (size_t s = 0; s < 2; ++s) EXPECT_EQ(w->sections[s].orientation == 2, whole) << "section " << s;
  }
}

// A block of nothing (both ends at one place) is no block: the whole
// document prints.
TEST_F(WrxPrintTest, AnEmptyBlockPrintsTheWholeDocument) {
  HWND hwnd = Document();
  ASSERT_EQ(WrxPrint(hwnd, 0), 1);
  const std::vector<std::string> whole = g_calls;
  g_calls.clear();
  SelectWrxText(hwnd, 1, 2, 1, 2, 0);
  EXPECT_EQ(WrxPrint(hwnd, 0), 1);
  EXPECT_EQ(g_calls, whole);
  EXPECT_EQ(GetWrxWindow(hwnd)->hilight, 0);
}

// A tab's underline leader runs just below the text's base line, as on the
// screen, not down at the bottom of a tall line's descent.
TEST_F(WrxPrintTest, AnUnderlineLeaderRunsJustBelowTheBaseLine) {
  HWND hwnd = CreateFromText("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs72\\pard\\tlul\\tx7000 xx\\tab xx\\par}", WRX_WORDWRAP);
  windows_.push_back(hwnd);
  HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
  static_cast<DEVMODEA*>(GlobalLock(mode))->dmSize = sizeof(DEVMODEA);
  GlobalUnlock(mode);
  ASSERT_EQ(WrxSetPrinter(hwnd, "Desk printer", "deskjet", "LPT1:", mode), 1);
  GlobalFree(mode);
  MakeSheet();
  int leaderRow = -1, longest = 0, glyphBottom = -1;
  g_atEndPage = [&] {
    for (int y = 0; y < kSheetHeight; ++y)
      for (int x = 0, run = 0; x < kSheetWidth; ++x) {
        run = Dark(g_sheetBits[y * kSheetWidth + x]) ? run + 1 : 0;
        if (run > longest) longest = run, leaderRow = y;
      }
    for (int y = leaderRow - 1; y >= 0 && glyphBottom < 0; --y)
      for (int x = 0; x < kSheetWidth; ++x)
        if (Dark(g_sheetBits[y * kSheetWidth + x])) {
          glyphBottom = y;
          break;
        }
  };
  ASSERT_EQ(WrxPrint(hwnd, 0), 1);
  ASSERT_GT(longest, 150) << "the leader crosses the tab's gap";
  ASSERT_GE(glyphBottom, 0);
  EXPECT_GE(leaderRow - glyphBottom, 1);
  EXPECT_LE(leaderRow - glyphBottom, 4) << "leader at row " << leaderRow << ", letters end at row " << glyphBottom;
}

// A device mode changed behind the window (by its driver or another
// program) gets the window's paper and orientation back before the print.
TEST_F(WrxPrintTest, ThePrintGoesOnTheWindowsPaperWhateverTheModeWasChangedTo) {
  HWND hwnd = Document();
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(w->paperSize, DMPAPER_LETTER);
  ASSERT_EQ(w->paperOrientation, DMORIENT_PORTRAIT);
  auto* dm = static_cast<DEVMODEA*>(GlobalLock(w->prnDevMode));
  ASSERT_NE(dm, nullptr);
  dm->dmPaperSize = DMPAPER_A4;
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  GlobalUnlock(w->prnDevMode);
  g_madePaper = g_madeOrientation = 0;
  ASSERT_EQ(WrxPrint(hwnd, 0), 1);
  EXPECT_EQ(g_madePaper, DMPAPER_LETTER);
  EXPECT_EQ(g_madeOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(w->paperSize, DMPAPER_LETTER);
}

// The fitted preview fills the window's height with the page and leaves the
// rest of the text area white, as the page's own paper is.
TEST_F(WrxPrintTest, TheFittedPreviewFillsTheHeightOnWhite) {
  HWND hwnd = Document();
  WrxWindow* w = GetWrxWindow(hwnd);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  ASSERT_EQ(w->preview, 1);
  ASSERT_EQ(w->previewZoom, 0);
  RECT client;
  GetClientRect(hwnd, &client);
  ASSERT_GT(client.right, 100);
  ASSERT_GT(client.bottom, 100);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(bitmap);
  HGDIOBJ old = SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, client.right, client.bottom, BLACKNESS);
  PaintPreview(w, dc);
  const auto* px = static_cast<const uint32_t*>(bits);
  auto at = [&](int x, int y) { return px[size_t(y) * size_t(client.right) + size_t(x)] & 0xFFFFFF; };
  int top = 0;
  if (w->previewBar) {
    RECT bar;
    GetWindowRect(w->previewBar, &bar);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&bar), 2);
    top = std::max<int>(0, bar.bottom);
  }
  ASSERT_LT(top + 50, client.bottom);
  // A letter page is narrower than it is tall: it stands in the middle with
  // white on both sides, its outline at the area's top edge.
  ASSERT_GT(client.right, (client.bottom - top) * 85 / 110 + 20) << "a window wider than a page";
  EXPECT_EQ(at(1, client.bottom - 2), 0xFFFFFFu) << "the surround is white";
  EXPECT_EQ(at(client.right - 2, top + 1), 0xFFFFFFu) << "the surround is white";
  EXPECT_EQ(at(client.right / 2, top), 0x000000u) << "the page's outline starts at the area's top";
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
}

// A new printer for a window that shows pages lays them out again, and the
// next interruptible pass rewraps from the top. It counts as a change to the
// document only when it turns the document's sections (the host asked for
// one orientation throughout); a printer Windows reports changed leaves an
// unchanged document unchanged.
TEST_F(WrxPrintTest, ANewPrinterLaysThePagesOutAgain) {
  WrxArgList a = HiddenArgs(WRX_WORDWRAP);
  a.printView = 1;
  std::string text;
  for (int i = 1; i <= 80; ++i) text += "Line " + std::to_string(i) + " of the document.\r";
  SetArgsText(a, text);
  HWND hwnd = CreateWrxWindow(&a);
  ASSERT_NE(hwnd, nullptr);
  windows_.push_back(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  SetWrxFlags(hwnd, WRXF_ONEORIENTATION);
  struct Case {
    short orientation;
    int32_t counted;  // added to the modification count
  };
  const Case cases[] = {{DMORIENT_PORTRAIT, 0}, {DMORIENT_LANDSCAPE, 1}, {DMORIENT_LANDSCAPE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(mode));
    dm->dmSize = sizeof(DEVMODEA);
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm->dmOrientation = c.orientation;
    dm->dmPaperSize = DMPAPER_LETTER;
    GlobalUnlock(mode);
    w->staleLine = w->lineCount;
    w->paginatedAt = w->modified;
    const int32_t before = w->modified;
    EXPECT_EQ(WrxSetPrinter(hwnd, "Desk printer", "deskjet", "LPT1:", mode), 1);
    GlobalFree(mode);
    EXPECT_EQ(w->modified, before + c.counted);
    EXPECT_NE(w->paginatedAt, w->modified) << "the next pass rewraps";
    EXPECT_EQ(w->staleLine, 0);
    EXPECT_GT(w->pageCount, 0);
    EXPECT_GT(w->lines[0]->height, 0) << "measured again";
  }
}

// The preview shows the pages paper gets, whatever the view shows: a view
// fitted to a narrow window does not wrap the preview's lines, and footnote
// text shown in the view is not on its pages. Leaving it, the view is as it
// was.
TEST_F(WrxPrintTest, ThePreviewShowsThePagesPaperGets) {
  const std::string sentence = "Opening paragraph of the quarterly letter to everyone.";
  WrxArgList a = HiddenArgs(WRX_WORDWRAP);
  a.printView = a.pageMode = a.pageViewOption = 1;
  SetArgsText(a, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + sentence +
                     "\\par Body before the note{\\footnote \\pard\\plain\\fs20 Footnote words here.}"
                     " and after it.\\par}");
  HWND hwnd = CreateWrxWindow(&a);
  ASSERT_NE(hwnd, nullptr);
  windows_.push_back(hwnd);
  HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
  auto* dm = static_cast<DEVMODEA*>(GlobalLock(mode));
  dm->dmSize = sizeof(DEVMODEA);
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  dm->dmOrientation = DMORIENT_PORTRAIT;
  dm->dmPaperSize = DMPAPER_LETTER;
  GlobalUnlock(mode);
  ASSERT_EQ(WrxSetPrinter(hwnd, "Desk printer", "deskjet", "LPT1:", mode), 1);
  GlobalFree(mode);
  WrxWindow* w = GetWrxWindow(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  MoveWindow(hwnd, 0, 0, 160, 400, TRUE);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_FOOTNOTEVIEW, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  ASSERT_EQ(w->footnoteShown, 1);
  ASSERT_EQ(w->arg.pageViewOption, 1);
  auto whole = [&] {
    for (int32_t k = 0; k < w->lineCount; ++k)
      if (LineText(hwnd, k).find(sentence) != std::string::npos) return true;
    return false;
  };
  ASSERT_FALSE(whole()) << "the view wraps to the narrow window";
  const int32_t lines = w->lineCount;
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  ASSERT_EQ(w->preview, 1);
  EXPECT_TRUE(whole()) << "the preview's lines are the paper's";
  EXPECT_EQ(w->footnoteShown, 0) << "footnote text is no text of the page";
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PREVIEW, 0);
  ASSERT_EQ(w->preview, 0);
  EXPECT_EQ(w->footnoteShown, 1);
  EXPECT_EQ(w->arg.pageViewOption, 1);
  EXPECT_FALSE(whole()) << "the view wraps to its window again";
  EXPECT_EQ(w->lineCount, lines);
}

// The job pumps the thread's messages between pages: a host's command or a
// timer tick for the printing window, sent or posted meanwhile, is not run
// under the pages, and the window takes commands again once the job is out.
TEST_F(WrxPrintTest, CommandsThatComeDuringAPrintAreNotRun) {
  HWND hwnd = Document();
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(w->curLine, 0);
  int pages = 0;
  LRESULT sentAnswer = -1;
  g_atEndPage = [&] {
    if (++pages != 1) return;
    PostMessageA(hwnd, WM_COMMAND, WRX_CMD_FILEEND, 0);
    PostMessageA(hwnd, WM_TIMER, 9182, 0);
    sentAnswer = SendMessageA(hwnd, WM_COMMAND, WRX_CMD_SELECTALL, 0);
  };
  ASSERT_EQ(WrxPrint(hwnd, 0), 1);
  EXPECT_GE(pages, 2);
  EXPECT_EQ(sentAnswer, 0);
  EXPECT_EQ(w->curLine, 0) << "the posted move to the end ran during the print";
  EXPECT_EQ(w->hilight, 0) << "the sent select-all ran during the print";
  EXPECT_EQ(w->busy, 0);
  g_atEndPage = nullptr;
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_FILEEND, 0);
  EXPECT_EQ(w->curLine, w->lineCount - 1) << "the window no longer takes commands";
}
