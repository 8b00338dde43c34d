// A print job's calls to the spooler, with a memory context standing in for
// the printer: every started job ends in EndDoc or AbortDoc, a failure is told
// once and makes the result 0, and a cancel in the box ends the job quietly.
#include "wrx/tests/wrx_test_host.h"

#include <string>
#include <vector>

using namespace wrxtest;

namespace {

std::vector<std::string> g_calls;
int g_failAt = -1;  // the call (by its place in g_calls) that fails
bool g_cancelOnFirstPage = false;

bool Fails() { return int(g_calls.size()) - 1 == g_failAt; }

HDC FakeCreateDC(const char*, const char*, const char*, const DEVMODEA*) {
  g_calls.push_back("createdc");
  return Fails() ? nullptr : CreateCompatibleDC(nullptr);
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
int FakeEndPage(HDC) {
  g_calls.push_back("endpage");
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

class WrxPrintTest : public WrxHostTest {
 protected:
  void SetUp() override {
    WrxHostTest::SetUp();
    g_calls.clear();
    g_failAt = -1;
    g_cancelOnFirstPage = false;
    g_wrxPrintHooks = {FakeCreateDC, FakeStartDoc, FakeStartPage, FakeEndPage, FakeEndDoc, FakeAbortDoc};
  }
  void TearDown() override {
    g_wrxPrintHooks = kDefaultWrxPrintHooks;
    g_boxes.clear();  // the boxes a case expects were checked there
    WrxHostTest::TearDown();
  }

  // A document of two and a half pages on a printer of our own naming.
  HWND Document() {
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
    EXPECT_EQ(WrxSetPrinter(hwnd, "Desk printer", "deskjet", "LPT1:", mode), 1);
    GlobalFree(mode);  // the window keeps a copy
    return hwnd;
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
  for (int command : {643, 645, 717}) EXPECT_EQ(WrxMenuEnable(hwnd, command), UINT(MF_GRAYED)) << command;
}

TEST_F(WrxPrintTest, AWindowWithAPrinterOffersPrint) {
  HWND hwnd = Document();
  EXPECT_EQ(WrxMenuEnable(hwnd, 643), UINT(MF_ENABLED));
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
    HWND hwnd = CreateFromText(c.text, 0);
    windows_.push_back(hwnd);
    HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    static_cast<DEVMODEA*>(GlobalLock(mode))->dmSize = sizeof(DEVMODEA);
    GlobalUnlock(mode);
    ASSERT_EQ(WrxSetPrinter(hwnd, "Desk printer", "deskjet", "LPT1:", mode), 1);
    GlobalFree(mode);
    EXPECT_EQ(WrxPrint(hwnd, 0), 1);
    int started = 0, ended = 0;
    for (const std::string& call : g_calls) started += call == "startpage", ended += call == "endpage";
    EXPECT_EQ(started, c.pages) << Calls();
    EXPECT_EQ(ended, c.pages);
    EXPECT_EQ(g_calls.back(), "enddoc");
  }
}

}  // namespace
