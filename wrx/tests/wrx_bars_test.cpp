// The status line, ruler and format toolbar of a shown control window: what
// they tell the host, what a press or typed name changes, and where the text
// area goes. The windows are shown, since only a window on the screen
// paints and updates them.
#include "wrx/tests/wrx_pixels.h"
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_styles.h"
#include "tests/support/tool_skip.h"
#include "wrx/tests/wrx_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

int g_beeps = 0;
void CountBeep(UINT) { ++g_beeps; }

class WrxBarsTest : public WrxHostTest {
 protected:
  void SetUp() override {
    WrxHostTest::SetUp();
    g_beeps = 0;
    g_wrxHooks.beep = CountBeep;
    ShowWindow(HostWindow(), SW_SHOW);
  }
  void TearDown() override {
    WrxHostTest::TearDown();
    ShowWindow(HostWindow(), SW_HIDE);
    g_wrxHooks.beep = kDefaultWrxHooks.beep;
  }
  HWND Shown(const std::string& text, DWORD style, int pointSize = 12) {
    WrxArgList a = HiddenArgs(style | WRX_WORDWRAP);
    a.pointSize = pointSize;
    a.statusLine = (style & WRX_STATUSLINE) != 0;
    a.ruler = (style & WRX_RULER) != 0;
    a.toolbar = (style & WRX_TOOLBAR) != 0;
    a.border = (style & WRX_BORDER) != 0;
    SetArgsText(a, text);
    HWND hwnd = CreateWrxWindow(&a);
    if (!hwnd) return nullptr;
    windows_.push_back(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    SetFocus(hwnd);
    UpdateWindow(hwnd);
    return hwnd;
  }
  static int Notices(UINT code) {
    return int(std::count_if(g_notices.begin(), g_notices.end(), [&](const Notice& n) { return n.code == code; }));
  }
};

TEST_F(WrxBarsTest, StatusValuesGoToTheHostWithoutAnOwnStatusLineAndGrowTheirFieldWithIt) {
  HWND plain = Shown("one\r\ntwo\r\nthree\r\nfour\r\n", 0);
  ASSERT_NE(plain, nullptr);
  g_notices.clear();
  for (int i = 0; i < 3; ++i) SendMessageA(plain, WM_COMMAND, WRX_CMD_DOWN, 0);  // down
  EXPECT_GE(Notices(WRXN_STATUS), 3) << "every update";
  for (const Notice& n : g_notices) {
    if (n.code == WRXN_STATUS) {
      EXPECT_EQ(HWND(n.wp), plain);
    }
  }
  CloseWrx(plain, 0);

  // A long document: the line field takes six digits instead of cutting one.
  std::string text;
  for (int i = 0; i < 123460; ++i) text += "x\r\n";
  HWND hwnd = Shown(text, WRX_STATUSLINE);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  g_notices.clear();
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DOWN, 0);
  EXPECT_EQ(Notices(WRXN_STATUS), 0) << "its own status line shows the values";
  SetWrxCursorPos(hwnd, 0, 0, 0);
  EXPECT_EQ(w->statusChars[0], 3);
  EXPECT_EQ(w->statusChars[1], 5);
  EXPECT_EQ(w->statusChars[2], 4);
  const int32_t lineX = w->statusX[1], columnX = w->statusX[2];
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_FILEEND, 0);  // to the end
  EXPECT_GE(w->curLine, 123455);
  EXPECT_EQ(w->statusChars[1], 6) << "line 123456 whole";
  EXPECT_EQ(w->statusX[1], lineX);
  EXPECT_GT(w->statusX[2], columnX) << "the column moved right to make room";
  EXPECT_LT(w->textRect.bottom, w->winRect.bottom - w->statusHeight) << "the status line is below the text";
}

// In page-break view the status line gives the page and the line counted
// from the top of that page.
TEST_F(WrxBarsTest, PageBreakViewCountsTheLineFromItsPage) {
  WrxArgList a = HiddenArgs(WRX_WORDWRAP | WRX_PRINTVIEW | WRX_STATUSLINE);
  a.statusLine = 1;
  a.printView = 1;
  SetArgsText(a, "{\\rtf1 one\\par two\\par three\\par\\page four\\par five\\par six\\par}");
  HWND hwnd = CreateWrxWindow(&a);
  ASSERT_NE(hwnd, nullptr);
  windows_.push_back(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  WrxRepaginate(hwnd, 1);
  ASSERT_GE(w->pageCount, 2);
  const int32_t last = w->lineCount - 1;
  const int32_t top = PageFirstLine(w, PageOfLine(w, last));
  ASSERT_GT(top, 0);
  SetWrxCursorPos(hwnd, last, 0, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_HOME, 0);
  UpdateWindow(hwnd);
  EXPECT_EQ(w->statusShown[0], PageOfLine(w, last) + 1) << "the page";
  EXPECT_EQ(w->statusShown[1], last - top + 1) << "the line within the page";
  EXPECT_EQ(w->statusShown[2], 1);
}

// The ruler's default-stop marks follow the window's default tab width.
TEST_F(WrxBarsTest, RulerMarksTheWindowsDefaultTabStops) {
  HWND hwnd = Shown("A paragraph\r\n", WRX_RULER);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  const int res = w->resX > 0 ? w->resX : 96;
  const int below = w->rulerTop + w->halfRuler + 2;  // under the baseline: only stops and markers
  auto marked = [&](int twips) {
    const Pixels p = CaptureClient(hwnd);
    const int x = w->textRect.left + MulDiv(twips, res, 1440);
    return p.At(x, below) == 0;
  };
  w->rulerForced = 1;
  DrawRuler(w, 0);
  EXPECT_TRUE(marked(720));
  EXPECT_TRUE(marked(1440));
  EXPECT_EQ(SetWrxDefTabWidth(hwnd, 1440, 1), 720);
  DrawRuler(w, 0);
  EXPECT_FALSE(marked(720)) << "no stop at half an inch any more";
  EXPECT_TRUE(marked(1440));
  EXPECT_TRUE(marked(2880));
}

// The scale runs over the page width less the margins of the cursor's own
// section, whoever asks for the ruler (here a forced redraw, not a paint).
TEST_F(WrxBarsTest, RulerScaleTakesTheCursorsSection) {
  HWND hwnd = Shown("First\r\nSecond\r\n", WRX_RULER);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(w->sections.size(), 1u);
  wrxfmt::WrxSectionRecord narrow = w->sections[0];
  w->sections[0].leftMargin = w->sections[0].rightMargin = 3.0f;
  w->sections[0].lastLine = 0;
  narrow.inUse = 1;
  narrow.firstLine = narrow.lastLine = 1;
  narrow.leftMargin = narrow.rightMargin = 0.5f;
  w->sections.push_back(narrow);
  const int32_t ppi = w->resX > 0 ? w->resX : 96;
  const int32_t x0 = w->textRect.left - w->hOffset;
  auto endFor = [&](float margins) {
    return std::max<int32_t>(w->textRect.right, x0 + int32_t((w->paperWidth - margins) * float(ppi)));
  };
  ASSERT_NE(endFor(1.0f), endFor(6.0f)) << "the two sections' scales end apart";
  w->curLine = 1, w->curCol = 0;
  w->rulerSection = 0;  // last drawn for the first line
  w->rulerForced = 1;
  DrawRuler(w, 0);
  EXPECT_EQ(w->rulerSection, 1);
  EXPECT_EQ(w->rulerScaleKey[3], endFor(1.0f));
  w->curLine = 0;
  w->rulerForced = 1;
  DrawRuler(w, 0);
  EXPECT_EQ(w->rulerScaleKey[3], endFor(6.0f));
}

// In page mode the ruler counts from the left edge of the text on the page
// (the frame that holds the cursor), not from the window's edge.
TEST_F(WrxBarsTest, PageModeRulerStartsAtTheTextOnThePage) {
  WrxArgList a = HiddenArgs(WRX_WORDWRAP | WRX_PRINTVIEW | WRX_PAGEMODE | WRX_RULER);
  a.style = WS_POPUP | WS_VISIBLE | WRX_WORDWRAP | WRX_PRINTVIEW | WRX_PAGEMODE | WRX_RULER;
  a.x = 0, a.y = 0, a.width = 700, a.height = 400;
  a.ruler = a.printView = a.pageMode = 1;
  SetArgsText(a, "A paragraph on the page\r\n");
  HWND hwnd = CreateWrxWindow(&a);
  ASSERT_NE(hwnd, nullptr);
  windows_.push_back(hwnd);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 700, 400, SWP_SHOWWINDOW);
  SetFocus(hwnd);
  UpdateWindow(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_TRUE(w->arg.pageMode);
  const int32_t f = GetLineFrameId(w, w->curLine);
  ASSERT_GE(f, 0);
  ASSERT_LT(f, w->textFrameCount);
  const WrxTextFrame& frame = w->textFrames[f];
  const int32_t textLeft = w->textRect.left + FrameLeft(frame) + frame.spaceLeft - w->hOffset;
  ASSERT_GT(textLeft, w->textRect.left) << "the page's margin lies between the window's edge and the text";
  w->rulerForced = 1;
  DrawRuler(w, 0);
  int32_t leftMarker = -1;
  for (const auto& o : w->dragTable.objects)
    if (o.inUse && o.kind == wrxdrag::kLeftIndent) leftMarker = o.work.left;
  EXPECT_EQ(leftMarker, w->winRect.left + textLeft) << "a paragraph without indent has its marker at the ruler's zero";
  // The zero tick is drawn there too: black from the top of the ruler.
  const Pixels p = CaptureClient(hwnd);
  EXPECT_EQ(p.At(textLeft, w->rulerTop + 1), 0u);
}

// A control's window that lay over the inset border leaves no trace there
// once the paint that moved it is done: the crossed strips take the
// background again, the others are left as they are.
TEST_F(WrxBarsTest, CrossedBorderStripsGetTheirBackgroundBack) {
  HWND hwnd = Shown("Some text\r\n", WRX_BORDER);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_TRUE(w->arg.border);
  const RECT& t = w->textRect;
  const int dx = MulDiv(75, w->resX, 1440), dy = MulDiv(75, w->resY, 1440);
  ASSERT_GE(dx, 2);
  const POINT left{t.left - dx / 2, (t.top + t.bottom) / 2}, right{t.right + dx / 2, (t.top + t.bottom) / 2};
  const POINT top{(t.left + t.right) / 2, t.top - dy / 2};
  HDC dc = GetDC(hwnd);
  for (POINT p : {left, right, top}) {
    RECT blot{p.x - 1, p.y - 1, p.x + 1, p.y + 1};
    FillRect(dc, &blot, HBRUSH(GetStockObject(BLACK_BRUSH)));
  }
  ReleaseDC(hwnd, dc);
  w->overlapEdges = 1 | 4;  // a control crossed the left and the top edge
  RepaintOverlaps(w);
  GdiFlush();
  const Pixels p = CaptureClient(hwnd);
  EXPECT_EQ(p.At(left.x, left.y), 0xFFFFFFu) << "left strip";
  EXPECT_EQ(p.At(top.x, top.y), 0xFFFFFFu) << "top strip";
  EXPECT_EQ(p.At(right.x, right.y), 0u) << "the right edge was not crossed";
}

TEST_F(WrxBarsTest, TheStatusLineShowsTheModeAnInsertPressChose) {
  HWND hwnd = Shown("some text\r\n", WRX_STATUSLINE);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  RECT client{};
  GetClientRect(hwnd, &client);
  const RECT status{client.left, w->textRect.bottom, client.right, client.bottom};
  auto statusPixels = [&]() {
    const Pixels p = CaptureClient(hwnd);
    std::vector<uint32_t> rows;
    for (int y = status.top; y < status.bottom && y < p.height; ++y)
      for (int x = status.left; x < status.right && x < p.width; ++x) rows.push_back(p.At(x, y));
    return rows;
  };
  auto redrawn = [&]() {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return statusPixels();
  };
  const std::vector<uint32_t> inserting = statusPixels();
  ASSERT_FALSE(inserting.empty());
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_INSERTMODE, 0);
    ASSERT_EQ(w->insertMode, mode);
    const std::vector<uint32_t> shown = statusPixels();
    EXPECT_EQ(shown, redrawn()) << "the line shows the new mode without waiting for a repaint";
    EXPECT_EQ(shown == inserting, mode == 1) << "\"OT \" and \"INS\" differ";
  }
}

TEST_F(WrxBarsTest, ToolbarTakesTypedNamesAndSizesAndItsButtons) {
  HWND hwnd = Shown("plain words here\r\nsecond paragraph\r\n", WRX_TOOLBAR);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_NE(w->toolbar, nullptr);
  EXPECT_GT(w->toolbarHeight, 0);
  EXPECT_GE(w->textRect.top, w->toolbarHeight) << "the text starts below the toolbar";
  HWND face = FindEditChild(w->toolbar, 779), size = FindEditChild(w->toolbar, 780);
  ASSERT_NE(face, nullptr);
  ASSERT_NE(size, nullptr);
  char shown[64];
  GetWindowTextA(face, shown, sizeof shown);
  EXPECT_STREQ(shown, "Arial");
  GetWindowTextA(size, shown, sizeof shown);
  EXPECT_STREQ(shown, "12");

  // Moving inside one run tells the host nothing.
  SetWrxCursorPos(hwnd, 0, 1, 0);
  g_notices.clear();
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_RIGHT, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_RIGHT, 0);
  EXPECT_EQ(Notices(WRXN_FORMAT), 0);
  EXPECT_EQ(w->curCol, 3);

  // Enter in the face field applies the typed face, kept to 31 characters.
  SetWindowTextA(face, "Courier New");
  SendMessageA(face, WM_CHAR, 13, 0);
  EXPECT_STREQ(w->fonts[GetCurrentFont(w)].face, "Courier New");
  // Enter in the size field beeps and applies the size; sizes that cannot
  // be drawn change nothing.
  struct Case {
    const char* typed;
    int32_t size;
  } cases[] = {{"30", 30}, {"0", 30}, {"1000", 30}, {"abc", 30}, {"9pt", 9}};
  for (const Case& c : cases) {
    SetWindowTextA(size, c.typed);
    const int beeps = g_beeps;
    SendMessageA(size, WM_CHAR, 13, 0);
    EXPECT_EQ(w->fonts[GetCurrentFont(w)].pointSize, c.size) << c.typed;
    EXPECT_GE(g_beeps, beeps + 1) << c.typed;
  }
  // Bold and centring from their buttons, as a press draws them.
  SendMessageA(GetDlgItem(w->toolbar, 840), BM_CLICK, 0, 0);
  EXPECT_TRUE(w->fonts[GetCurrentFont(w)].style & 2) << "bold";
  SendMessageA(GetDlgItem(w->toolbar, 845), BM_CLICK, 0, 0);
  const int32_t para = w->lines[w->curLine]->para;
  EXPECT_TRUE(w->paras[size_t(para)].flags & 1) << "centred";
  SendMessageA(GetDlgItem(w->toolbar, 847), BM_CLICK, 0, 0);
  EXPECT_GT(w->paras[size_t(w->lines[w->curLine]->para)].leftIndent, 0);
  // Into the next paragraph, in another font: the host hears of the move,
  // of the font and of the paragraph, once each.
  g_notices.clear();
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DOWN, 0);
  EXPECT_EQ(w->curLine, 1);
  EXPECT_EQ(Notices(WRXN_FORMAT), 3);
  // Command 681 takes the toolbar away and gives its room to the text.
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_TOOLBAR, 0);
  EXPECT_EQ(w->toolbar, nullptr);
  EXPECT_EQ(w->textRect.top, 0);
  SetWrxModify(hwnd, 0);
}

// The size list, dropped down, offers the sizes the typeface comes in: a
// raster face's own, the standard list for a face of any size.
TEST_F(WrxBarsTest, ToolbarSizeListOffersTheSizesOfTheFace) {
  const std::vector<std::string> rasterSizes = AddRasterFace();
  if (rasterSizes.empty()) SKIP_WITHOUT_TOOL("a raster face");
  HWND hwnd = Shown("Some words\r\n", WRX_TOOLBAR);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  HWND sizes = GetDlgItem(w->toolbar, 780);
  auto dropped = [&] {
    SendMessageA(sizes, CB_SHOWDROPDOWN, TRUE, 0);
    std::vector<std::string> entries = ComboEntries(sizes);
    SendMessageA(sizes, CB_SHOWDROPDOWN, FALSE, 0);
    return entries;
  };
  const std::vector<std::string> standard{" 4", " 6", " 7", " 8", " 9", "10", "11", "12",
                                          "14", "16", "18", "20", "24", "30", "36", "72"};
  EXPECT_EQ(dropped(), standard) << "Arial comes in any size";
  EXPECT_EQ(SendMessageA(sizes, CB_GETCURSEL, 0, 0), 7) << "12 selected";
  SelectWrxText(hwnd, 0, 0, 0, 4, 0);
  ASSERT_TRUE(SetWrxFontFace(hwnd, kRasterFace, 1));
  SetWrxCursorPos(hwnd, 0, 2, 0);
  EXPECT_EQ(dropped(), rasterSizes) << "the raster face's own sizes";
  RemoveRasterFace();
  SetWrxModify(hwnd, 0);
}

TEST_F(WrxBarsTest, ReadOnlyToolbarDisablesTheFontAndStyleControls) {
  HWND hwnd = Shown("read only\r\n", WRX_TOOLBAR | WRX_READONLY);
  ASSERT_NE(hwnd, nullptr);
  HWND bar = GetWrxWindow(hwnd)->toolbar;
  ASSERT_NE(bar, nullptr);
  for (int id : {779, 780, 840, 841, 842}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(bar, id))) << id;
  for (int id : {844, 847, 849}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(bar, id))) << id;
}

TEST_F(WrxBarsTest, RulerClicksSetAndTakeAwayTabStops) {
  HWND hwnd = Shown("A paragraph\r\n", WRX_RULER | WRX_TOOLBAR | WRX_STATUSLINE);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  EXPECT_EQ(w->rulerTop, w->toolbarHeight);
  EXPECT_EQ(w->textRect.top, w->toolbarHeight + 2 * w->halfRuler);
  const int res = w->resX > 0 ? w->resX : 96;
  const LPARAM at = MAKELPARAM(w->textRect.left + 2 * res, w->rulerTop + w->halfRuler);
  auto stops = [&] {
    const int32_t p = w->lines[0]->para;
    const int32_t id = w->paras[size_t(p)].tabId;
    return id > 0 ? wrxpara::TabFromRecord(w->tabs[size_t(id)]) : wrxpara::WrxTab{};
  };
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(hwnd, WM_LBUTTONUP, 0, at);
  wrxpara::WrxTab t = stops();
  ASSERT_EQ(t.count, 1);
  EXPECT_NEAR(t.positions[0], 2880, 15);
  EXPECT_EQ(t.kinds[0], 0);
  // A right press makes a right stop; a press on a stop takes it away.
  SendMessageA(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(w->textRect.left + res, w->rulerTop + 2));
  t = stops();
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.kinds[0], 1);
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(hwnd, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(stops().count, 1);
  EXPECT_EQ(w->curLine, 0) << "a press on the ruler does not move the cursor";
  SetWrxModify(hwnd, 0);
}

// The bars take room from the text: a step of the cursor past the bottom
// scrolls one line and paints once, and the cursor's line is shown whole.
// Counted short by the status line's height, the window scrolled one line too
// few and every step was painted twice.
TEST_F(WrxBarsTest, AStepPastTheBottomScrollsOnceWhateverTheBarsTake) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "line " + std::to_string(i) + "\r\n";
  const DWORD bars[] = {0, WRX_STATUSLINE, WRX_RULER, WRX_TOOLBAR, WRX_RULER | WRX_STATUSLINE | WRX_TOOLBAR};
  for (int points : {8, 10, 12, 16})
    for (DWORD style : bars) {
      SCOPED_TRACE("points " + std::to_string(points) + ", bars " + std::to_string(style));
      HWND hwnd = Shown(text, style, points);
      ASSERT_NE(hwnd, nullptr);
      WrxWindow* w = GetWrxWindow(hwnd);
      for (int i = 0; i < w->linesPerWindow + 5; ++i) SendMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 0);
      ASSERT_GT(w->firstLine, 0) << "scrolled";
      for (int i = 0; i < 5; ++i) {
        const long passes = w->paintPasses;
        const int32_t first = w->firstLine;
        SendMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(w->paintPasses - passes, 1) << "one paint for one step";
        EXPECT_EQ(w->firstLine, first + 1);
        EXPECT_LE(CalcLineY(w, w->curLine) + GetLineHeight(w, w->curLine), w->textRect.bottom)
            << "the cursor's line is whole";
      }
      CloseWrx(hwnd, 0);
      windows_.erase(std::remove(windows_.begin(), windows_.end(), hwnd), windows_.end());
    }
}

}  // namespace

// The ruler's markers drag: the left indent keeps the first line where it
// is, the right indent and the first line move alone, a stop moves to the
// 90-twip grid; a release where the press was changes nothing, and a drag
// whose capture another window takes is cancelled.
TEST_F(WrxBarsTest, RulerMarkersDragIndentsAndStops) {
  struct Case {
    const char* name;
    int32_t kind;
    int dx;  // pixels
    bool loseCapture;
    int32_t left, right, first;  // the paragraph's after the drag
    int32_t stop;                // its one stop after the drag
  };
  const int res = 96;  // checked below: the cases are in this resolution's pixels
  const Case cases[] = {
      {"left indent", wrxdrag::kLeftIndent, 48, false, 1440, 0, -720, 2880},
      {"right indent", wrxdrag::kRightIndent, -24, false, 720, 360, 0, 2880},
      {"first line", wrxdrag::kFirstIndent, 24, false, 720, 0, 360, 2880},
      {"stop to the grid", wrxdrag::kTabStop, 32, false, 720, 0, 0, 3330},
      {"no movement", wrxdrag::kLeftIndent, 0, false, 720, 0, 0, 2880},
      {"capture lost", wrxdrag::kLeftIndent, 48, true, 720, 0, 0, 2880},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = Shown("{\\rtf1\\pard\\li720\\tx2880 A paragraph\\tab with a stop\\par}", WRX_RULER);
    ASSERT_NE(hwnd, nullptr);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_EQ(w->resX, res);
    w->rulerForced = 1;
    DrawRuler(w, 0);
    const wrxdrag::DragObject* marker = nullptr;
    for (const wrxdrag::DragObject& o : w->dragTable.objects)
      if (o.inUse && o.kind == c.kind) marker = &o;
    ASSERT_NE(marker, nullptr);
    const int x = (marker->zones[0].left + marker->zones[0].right) / 2;
    const int y = (marker->zones[0].top + marker->zones[0].bottom) / 2;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    EXPECT_EQ(GetCapture(), hwnd);
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + c.dx / 2, y + 40));
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + c.dx, y + 40));
    if (c.loseCapture) SetCapture(HostWindow());
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x + c.dx, y + 40));
    if (c.loseCapture) ReleaseCapture();
    EXPECT_NE(GetCapture(), hwnd);
    const wrxfmt::WrxParaRecord& p = w->paras[size_t(w->lines[0]->para)];
    EXPECT_EQ(p.leftIndent, c.left);
    EXPECT_EQ(p.rightIndent, c.right);
    EXPECT_EQ(p.firstIndent, c.first);
    ASSERT_GT(p.tabId, 0);
    const wrxpara::WrxTab t = wrxpara::TabFromRecord(w->tabs[size_t(p.tabId)]);
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(t.positions[0], c.stop);
    EXPECT_EQ(w->curLine, 0) << "the drag leaves the cursor";
    SetWrxModify(hwnd, 0);
    CloseWrx(hwnd, 0);
    windows_.pop_back();
  }
}

// While a paragraph style is edited the ruler shows the style's markers, and
// dragging them changes the style, not the paragraph under the cursor.
TEST_F(WrxBarsTest, RulerDragsTheEditedParagraphStyle) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t object;  // the stop's index for a stop
    int dx;          // pixels at 96 per inch
    int32_t left, first;
    std::vector<int32_t> stops;  // the style's after the drag
  };
  const Case cases[] = {
      {"the style's second stop", wrxdrag::kTabStop, 1, 32, 720, 0, {2880, 4770}},
      {"the style's left indent", wrxdrag::kLeftIndent, 0, 48, 1440, -720, {2880, 4320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = Shown("{\\rtf1\\pard\\li720\\tx2880 A paragraph\\tab with a stop\\par}", WRX_RULER);
    ASSERT_NE(hwnd, nullptr);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_EQ(w->resX, 96);
    const int style = EditStyleParam(hwnd, 1, "Quote", 1, 2, 0);
    ASSERT_GE(style, 2);
    ASSERT_EQ(SetTabParam(hwnd, 0, 4320, 0, 0), 1);  // the style's, not the text's
    w->rulerForced = 1;
    DrawRuler(w, 0);
    const wrxdrag::DragObject* marker = nullptr;
    for (const wrxdrag::DragObject& o : w->dragTable.objects)
      if (o.inUse && o.kind == c.kind && o.object == c.object) marker = &o;
    ASSERT_NE(marker, nullptr) << "the style's marker can be dragged";
    const int x = (marker->zones[0].left + marker->zones[0].right) / 2;
    const int y = (marker->zones[0].top + marker->zones[0].bottom) / 2;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + c.dx, y + 40));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x + c.dx, y + 40));
    ASSERT_EQ(EditStyleParam(hwnd, 0, nullptr, 0, 0, 0), style);  // ends the edit
    const wrxstyle::WrxStyle s = GetStyle(w, style);
    EXPECT_EQ(s.leftIndent, c.left);
    EXPECT_EQ(s.firstIndent, c.first);
    ASSERT_GT(s.tabId, 0);
    const wrxpara::WrxTab st = wrxpara::TabFromRecord(w->tabs[size_t(s.tabId)]);
    EXPECT_EQ(std::vector<int32_t>(st.positions, st.positions + st.count), c.stops);
    const wrxfmt::WrxParaRecord& p = w->paras[size_t(w->lines[0]->para)];
    EXPECT_EQ(p.leftIndent, 720) << "the paragraph keeps its own";
    const wrxpara::WrxTab pt = wrxpara::TabFromRecord(w->tabs[size_t(p.tabId)]);
    EXPECT_EQ(std::vector<int32_t>(pt.positions, pt.positions + pt.count), std::vector<int32_t>{2880});
    SetWrxModify(hwnd, 0);
    CloseWrx(hwnd, 0);
    windows_.pop_back();
  }
}

// The update after a command brings the ruler to the cursor's paragraph:
// moving into a paragraph of other indents in the same section shows them,
// and moving back shows the first ones again, also when no paint follows.
TEST_F(WrxBarsTest, TheRulerFollowsTheCursorIntoAParagraphOfOtherIndents) {
  HWND hwnd = Shown("{\\rtf1\\pard\\li720 First\\par\\pard\\li2880\\fi360 Second\\par}", WRX_RULER);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(w->sections.size(), 1u);
  ASSERT_NE(w->lines[0]->para, w->lines[1]->para);
  SetWrxCursorPos(hwnd, 0, 0, 1);
  w->rulerForced = 1;
  DrawRuler(w, 0);
  const std::vector<int32_t> first = w->rulerShown;
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DOWN, 0);
  ASSERT_EQ(w->curLine, 1);
  EXPECT_NE(w->rulerShown, first) << "the ruler still shows the first paragraph";
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UP, 0);
  ASSERT_EQ(w->curLine, 0);
  EXPECT_EQ(w->rulerShown, first);
  // A host that places the cursor without a repaint and then asks for the
  // update: no paint draws the ruler, the update does.
  const std::vector<int32_t> second = [&] {
    SetWrxCursorPos(hwnd, 1, 0, 1);
    return w->rulerShown;
  }();
  SetWrxCursorPos(hwnd, 0, 0, 1);
  ASSERT_EQ(w->rulerShown, first);
  SetWrxCursorPos(hwnd, 1, 0, 0);
  SendMessageA(hwnd, 1034, 0, 0);
  EXPECT_EQ(w->rulerShown, second) << "the ruler still shows the paragraph the cursor left";
}

// While a key for the window waits (or a mouse move that extends a
// selection), the update leaves the format toolbar; it catches up with the
// next update that finds no such input.
TEST_F(WrxBarsTest, TheToolbarWaitsForKeysAndSelectingMovesToBeTaken) {
  struct Case {
    const char* name;
    UINT waiting;
    int32_t selecting;
    bool updated;
  };
  const Case cases[] = {
      {"a key down", WM_KEYDOWN, 0, false},
      {"a character", WM_CHAR, 0, false},
      {"a move while selecting", WM_MOUSEMOVE, 1, false},
      {"a move without a selection", WM_MOUSEMOVE, 0, true},
      {"a key up", WM_KEYUP, 0, true},
  };
  HWND hwnd = Shown("First line\r\nSecond line\r\n", WRX_TOOLBAR);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_TRUE(w->focused);
  constexpr int32_t kStale = -7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->shownFont = kStale;
    w->selecting = c.selecting;
    PostMessageA(hwnd, c.waiting, c.waiting == WM_CHAR ? 'x' : VK_DOWN, 0);
    SendMessageA(hwnd, 1034, 0, 0);  // the update, as a deferred edit asks it
    EXPECT_EQ(w->shownFont != kStale, c.updated);
    MSG m;
    while (PeekMessageA(&m, hwnd, c.waiting, c.waiting, PM_REMOVE)) {}
    w->selecting = 0;
    SendMessageA(hwnd, 1034, 0, 0);
    EXPECT_NE(w->shownFont, kStale) << "the toolbar did not catch up";
  }
}
