// Pagination of real windows: every character 10 pixels wide and 20 high,
// 96 pixels per inch, Letter pages with inch margins at top and bottom, so
// that a page holds 43 lines of body (864 pixels).
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

constexpr int32_t kLine = 20;
constexpr int32_t kPerPage = 864 / kLine;  // 43

class WrxPaginateTest : public WrxHostTest {
 protected:
  void TearDown() override {
    g_wrxPaginateHooks = saved_;
    WrxHostTest::TearDown();
  }
  // A print-view window shown on top at the screen's corner, for tests
  // that read what it paints; null when it could not be made.
  WrxWindow* ShownPrintWindow(int width, int height, const std::string& text) {
    WrxArgList a = HiddenArgs(WRX_WORDWRAP);
    a.style = WS_POPUP | WS_VISIBLE | WRX_WORDWRAP;
    a.x = 0, a.y = 0, a.width = width, a.height = height;
    a.printView = 1;
    SetArgsText(a, text);
    HWND hwnd = CreateWrxWindow(&a);
    if (!hwnd) return nullptr;
    windows_.push_back(hwnd);
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, width, height, SWP_SHOWWINDOW);
    return GetWrxWindow(hwnd);
  }
  // A print-view window laid out with the pinned font.
  WrxWindow* PrintWindow(const std::string& text) {
    WrxArgList a = HiddenArgs(WRX_WORDWRAP);
    a.printView = 1;
    SetArgsText(a, text);
    HWND hwnd = CreateWrxWindow(&a);
    windows_.push_back(hwnd);
    WrxWindow* w = GetWrxWindow(hwnd);
    // Letter whatever paper an earlier window in this process left the
    // printer on (the pinned heights count lines on Letter).
    WrxSetPaper(hwnd, DMPAPER_LETTER, 0, 0, DMORIENT_PORTRAIT, 0);
    for (int c = 0; c < 256; ++c) w->fonts[0].widths[c] = 10;
    w->fonts[0].lineHeight = kLine;
    w->fonts[0].baseLine = 16;
    w->fonts[0].extLeading = 0;
    w->resX = w->resY = w->prnResX = w->prnResY = 96;
    w->textRect = RECT{0, 0, 400, 300};
    w->textWidth = 400, w->textHeight = 300;
    w->linesPerWindow = 15;
    w->sections[0].topMargin = w->sections[0].bottomMargin = 1.0f;
    Repaginate(w, 0, 0, 0, 0);
    return w;
  }
  static std::string Numbered(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  }
  // A header (and a footer, when asked) given the line "Running"; false when
  // one could not be made. The pages are left for the caller to lay out.
  static bool RunningHeader(WrxWindow* w, bool footer) {
    if (CreateHdrFtr(w, 256, 0) != 1 || (footer && CreateHdrFtr(w, 512, 0) != 1)) return false;
    RecalcSections(w);
    const wrxsect::WrxSectionPage& sp = w->sectionPages[0];
    if (sp.hdrFirst < 0 || (footer && sp.ftrFirst < 0)) return false;
    std::vector<int32_t> lines = {sp.hdrFirst + 1};
    if (footer) lines.push_back(sp.ftrFirst + 1);
    for (int32_t line : lines) {
      w->curLine = line, w->curCol = 0;
      for (char c : std::string("Running")) SendMessageA(w->hwnd, WM_CHAR, WPARAM(c), 0);
    }
    return true;
  }
  // Each page's first line as the layout says.
  static std::vector<int32_t> FirstLines(const WrxWindow* w) {
    std::vector<int32_t> out;
    for (int32_t p = 0; p < w->pageCount; ++p) out.push_back(PageFirstLine(w, p));
    return out;
  }
  // What the pinned heights give: a new page every 43 body lines.
  static std::vector<int32_t> Expected(WrxWindow* w) {
    std::vector<int32_t> out{0};
    int32_t y = 0;
    for (int32_t k = 0; k < w->lineCount; ++k) {
      const int32_t h = GetLineHeight(w, k);
      if (y + h > kPerPage * kLine && y > 0) out.push_back(k), y = 0;
      y += h;
    }
    return out;
  }
  static bool PageModeOn(WrxWindow* w) {
    SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_PAGEMODE, 0);
    return w->arg.pageMode != 0;
  }
  // Runs the timer's passes until pagination is complete; how many it took.
  static int RunTimer(WrxWindow* w) {
    int passes = 0;
    while (passes < 10000 && Repaginate(w, 1, 0, 0, 0)) ++passes;
    return passes;
  }
  WrxPaginateHooks saved_ = g_wrxPaginateHooks;
};

int g_chunks = 0;
HWND g_typeInto = nullptr;

// The user types while the pass runs: a key arrives after the second chunk.
void TypeDuringPass(WrxWindow*, int32_t) {
  if (++g_chunks == 2) PostMessageA(g_typeInto, WM_CHAR, 'x', 0);
}
}  // namespace

TEST_F(WrxPaginateTest, PageCountsAndFirstLinesFollowTheLineHeights) {
  for (int pages : {1, 2, 50}) {
    WrxWindow* w = PrintWindow(Numbered(pages * kPerPage - 3));
    for (int32_t k = 0; k < w->lineCount; ++k)
      ASSERT_EQ(w->lines[k]->height, kLine) << k << " para " << w->lines[k]->para << " len " << w->lines[k]->length;
    EXPECT_EQ(w->pageCount, pages) << pages;
    EXPECT_EQ(FirstLines(w), Expected(w)) << pages;
    EXPECT_EQ(w->pageTable.back(), w->lineCount) << "the closing entry holds the line count";
    // Lines typed on page 1 push every page down; the pass after the
    // command finds the same pages as a full repagination (671).
    w->curLine = 1, w->curCol = 0;
    for (int i = 0; i < 5; ++i) SendMessageA(w->hwnd, WM_CHAR, 13, 0);
    EXPECT_EQ(FirstLines(w), Expected(w)) << pages << " after typing";
    const std::vector<int32_t> incremental = w->pageTable;
    SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
    EXPECT_EQ(w->pageTable, incremental) << pages;
  }
}

TEST_F(WrxPaginateTest, AThousandPagesLayOutAndTheThumbTakesThePageThatHoldsIt) {
  WrxWindow* w = PrintWindow(Numbered(1000 * kPerPage - 3));
  ASSERT_EQ(w->pageCount, 1000);
  EXPECT_EQ(FirstLines(w), Expected(w));
  // An edit on page 1 leaves the rest to the timer; its passes end with the
  // table a full pass makes.
  w->curLine = 1, w->curCol = 0;
  SendMessageA(w->hwnd, WM_CHAR, 13, 0);
  EXPECT_NE(w->paginationTimer, 0u) << "5000 lines and more paginate from the timer";
  EXPECT_GT(RunTimer(w), 0);
  EXPECT_EQ(FirstLines(w), Expected(w));
  const std::vector<int32_t> incremental = w->pageTable;
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  EXPECT_EQ(w->pageTable, incremental);

  ASSERT_TRUE(PageModeOn(w));
  struct Thumb {
    int percent, page;
  } thumbs[] = {{0, 0}, {50, 500}, {100, 999}};
  for (const Thumb& t : thumbs) {
    SendMessageA(w->hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, t.percent), 0);
    EXPECT_EQ(w->currentPage, t.page) << t.percent << "%";
    EXPECT_EQ(PageOfLine(w, w->curLine), t.page) << t.percent << "%";
  }
  SendMessageA(w->hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  EXPECT_EQ(w->vScrollPos, 0);
  EXPECT_EQ(w->curLine, 0);
}

TEST_F(WrxPaginateTest, HardBreaksAndKeepRulesInARealDocument) {
  {
    WrxWindow* w = PrintWindow("");
    EXPECT_EQ(w->pageCount, 1) << "empty document";
  }
  {
    WrxWindow* w = PrintWindow(Numbered(10));
    w->curLine = 5, w->curCol = 0;
    ASSERT_EQ(InsertPageBreak(w->hwnd, 0), 1);
    SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
    ASSERT_EQ(w->pageCount, 2) << "page break ending page 1";
    EXPECT_LT(w->pageTable[1], 0) << "a page after a hard break";
    EXPECT_EQ(PageFirstLine(w, 1), ~w->pageTable[1] + 1);
    EXPECT_EQ(w->lines[PageFirstLine(w, 1) - 1]->info->flags & LI_PAGEBREAK, uint32_t{LI_PAGEBREAK});
  }
  {
    // A heading kept with the next paragraph moves with it to page 2.
    WrxWindow* w = PrintWindow(Numbered(60));
    wrxfmt::WrxParaRecord p = w->paras[size_t(w->lines[kPerPage - 1]->para)];
    p.flags |= PF_KEEPNEXT;
    w->paras.push_back(p);
    w->lines[kPerPage - 1]->para = int32_t(w->paras.size()) - 1;
    SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
    EXPECT_EQ(PageFirstLine(w, 1), kPerPage - 1) << "keep-with-next heading moved";
  }
  {
    // One paragraph of 60 wrapped lines kept together cannot move: it
    // breaks where the page is full.
    std::string words;
    for (int i = 0; i < 60 * 8; ++i) words += "word" + std::to_string(i % 10) + "    ";
    WrxWindow* w = PrintWindow(words);
    ASSERT_GT(w->lineCount, kPerPage);
    wrxfmt::WrxParaRecord p = w->paras[size_t(w->lines[0]->para)];
    p.flags |= PF_KEEP;
    w->paras.push_back(p);
    for (int32_t k = 0; k < w->lineCount; ++k) w->lines[k]->para = int32_t(w->paras.size()) - 1;
    SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
    EXPECT_EQ(PageFirstLine(w, 1), kPerPage) << "keep-together longer than a page";
  }
  {
    // Sections from documents: no columns, a column space wider than the
    // page, margins past the paper. Pages still come out, each with a line.
    WrxWindow* w = PrintWindow(Numbered(20));
    w->sections[0].columns = 0;
    w->sections[0].columnSpace = 30;
    w->sections[0].topMargin = w->sections[0].bottomMargin = 9;
    SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
    EXPECT_GE(w->pageCount, 1);
    EXPECT_LE(w->pageCount, w->lineCount);
    EXPECT_EQ(w->pageTable.back(), w->lineCount);
  }
  {
    // An object character needs a picture font: a text font inserts nothing.
    WrxWindow* w = PrintWindow("abc");
    const std::string before = LineText(w->hwnd, 0);
    EXPECT_EQ(WrxInsertObjectId(w->hwnd, 0, 0), 0);
    EXPECT_EQ(LineText(w->hwnd, 0), before);
    EXPECT_EQ(WrxObjNoop(nullptr), 1) << "the writers' object hook adds nothing";
  }
}

// A layout pass asks for a repaint only when the view can have changed: the
// cursor's page moved, the cursor's page is not wrapped to its end yet, or
// a paragraph frame may have moved.
TEST_F(WrxPaginateTest, ALayoutPassAsksForARepaintOnlyWhenTheCursorsPageCanHaveChanged) {
  WrxWindow* w = PrintWindow(Numbered(3 * kPerPage));
  ASSERT_EQ(w->pageCount, 3);
  w->curLine = 1;
  EXPECT_EQ(LayoutPages(w), 0) << "nothing changed";
  w->staleLine = PageFirstLine(w, 2);
  EXPECT_EQ(LayoutPages(w), 0) << "only pages after the cursor's wait for wrapping";
  w->staleLine = PageFirstLine(w, 1) - 1;
  EXPECT_EQ(LayoutPages(w), 1) << "the cursor's page waits for wrapping";
  w->staleLine = w->lineCount;
  w->curLine = PageFirstLine(w, 1);
  EXPECT_EQ(LayoutPages(w), 1) << "the cursor went to another page";
  EXPECT_EQ(LayoutPages(w), 0);
  w->lines[5]->frame = 1;
  EXPECT_EQ(LayoutPages(w), 1) << "a frame may have moved";
  w->lines[5]->frame = 0;
}

// A plain pass keeps the view with the text: the fitted page view wraps to
// the window as it is now, the first screen line follows a cursor that the
// rewrap moved down, and waiting mouse moves are taken one a new page.
TEST_F(WrxPaginateTest, APlainPassFollowsTheWindowTheCursorAndTheMouse) {
  std::string paragraph;
  for (int i = 0; i < 300; ++i) paragraph += "word ";
  {
    WrxWindow* w = PrintWindow(paragraph + "\r\n");
    // Fitted to a window of 200 pixels, which has since grown to 600.
    w->arg.pageViewOption = 1;
    w->textRect = RECT{0, 0, 200, 300};
    w->curLine = 0, w->curCol = 0;
    WordWrap(w, 0, w->lineCount);
    ASSERT_LE(w->lines[0]->length, 21);
    Repaginate(w, 0, 0, 0, 0);
    RECT client;
    GetClientRect(w->hwnd, &client);
    EXPECT_EQ(w->textRect.right - w->textRect.left, client.right - client.left);
    EXPECT_GT(w->lines[0]->length, 50) << "rewrapped to the window's width";
  }
  {
    WrxWindow* w = PrintWindow(paragraph + "\r\n");
    w->curLine = w->lineCount - 1, w->curCol = 0;
    w->firstLine = std::max(0, w->curLine - 5);
    const int32_t linesBefore = w->lineCount;
    w->sections[0].leftMargin = 4.5f;  // a narrower page: many more lines
    Repaginate(w, 0, 0, 0, 0);
    ASSERT_GT(w->lineCount, linesBefore + w->linesPerWindow);
    EXPECT_GE(w->firstLine, w->curLine - (w->linesPerWindow - 1)) << "the cursor is on the screen";
    EXPECT_LE(w->firstLine, w->curLine);
  }
  {
    WrxWindow* w = PrintWindow(Numbered(4 * kPerPage + 5));
    ASSERT_EQ(w->pageCount, 5);
    MSG m;
    while (PeekMessageA(&m, w->hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {}
    for (int i = 0; i < 10; ++i) PostMessageA(w->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(5 + i, 5));
    Repaginate(w, 0, 0, 0, 0);
    int left = 0;
    while (PeekMessageA(&m, w->hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) ++left;
    EXPECT_EQ(left, 10 - 4) << "one move a new page";
    EXPECT_EQ(m.lParam, MAKELPARAM(14, 5)) << "the latest moves stay";
  }
}

// The timer's pass leaves a key the user typed meanwhile in the queue and
// stops; the key is handled, and later passes complete the table.
TEST_F(WrxPaginateTest, ATimerPassGivesWayToTyping) {
  WrxWindow* w = PrintWindow(Numbered(6000));
  g_chunks = 0;
  g_typeInto = w->hwnd;
  g_wrxPaginateHooks.chunkDone = TypeDuringPass;
  w->staleLine = 0;
  ++w->modified;
  ASSERT_EQ(Repaginate(w, 1, 0, 0, 0), 1);
  EXPECT_EQ(g_chunks, 2) << "the pass stopped at the key";
  EXPECT_LT(w->staleLine, w->lineCount - 1) << "the pass did not end";
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, w->hwnd, WM_CHAR, WM_CHAR, PM_REMOVE)) << "the key stays queued";
  const std::string before = LineText(w->hwnd, w->curLine);
  DispatchMessageA(&m);
  EXPECT_EQ(LineText(w->hwnd, w->curLine).size(), before.size() + 1) << "the key was typed";
  g_wrxPaginateHooks = saved_;
  EXPECT_GT(RunTimer(w), 0);
  const std::vector<int32_t> incremental = w->pageTable;
  EXPECT_EQ(FirstLines(w), Expected(w));
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  EXPECT_EQ(w->pageTable, incremental);
  // A key already waiting: the timer's pass does not start at all.
  w->staleLine = 0;
  ++w->modified;
  PostMessageA(w->hwnd, WM_CHAR, 'y', 0);
  EXPECT_EQ(Repaginate(w, 1, 0, 0, 0), 0);
  EXPECT_EQ(w->staleLine, 0);
  EXPECT_TRUE(PeekMessageA(&m, w->hwnd, WM_CHAR, WM_CHAR, PM_REMOVE)) << "the key stays queued";
}

// The page record beside a section holds what its header and footer take
// of each page after a layout; the lone section is closed by no break.
TEST_F(WrxPaginateTest, TheSectionsPageRecordHoldsItsHeaderAndFooterHeights) {
  WrxWindow* w = PrintWindow(Numbered(100));
  ASSERT_TRUE(RunningHeader(w, true));
  w->sections[0].endPage = 7, w->sections[0].usedHeight = 99;  // left from an earlier layout
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  EXPECT_EQ(w->sectionPages[0].headerHeight, kLine) << "a line of header text";
  EXPECT_EQ(w->sectionPages[0].footerHeight, kLine) << "a line of footer text";
  EXPECT_EQ(w->sections[0].endPage, -1);
  EXPECT_EQ(w->sections[0].usedHeight, 0);
}

// Page mode shows pages: each page on view has its header at the top
// margin, the body under it and the footer at the foot of the printable
// area; Page Down moves by pages.
TEST_F(WrxPaginateTest, PagesOnViewHaveTheirHeadersAndFooters) {
  WrxWindow* w = PrintWindow(Numbered(100));
  // Each gets a line of text (an empty one takes no room).
  ASSERT_TRUE(RunningHeader(w, true));
  const wrxsect::WrxSectionPage& sp = w->sectionPages[0];
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  ASSERT_EQ(GetLineHeight(w, sp.hdrFirst + 1), kLine);
  // Header and footer take a line each from every page's body.
  EXPECT_EQ(PageFirstLine(w, 1) - 6, kPerPage - 2);
  ASSERT_TRUE(PageModeOn(w));
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_HDRFTRVIEW, 0);
  ASSERT_TRUE(w->hdrFtrShown);
  w->hdrFtrEdit = 0;  // viewed, not edited
  const int32_t pageHeight = 1056;
  for (int page = 0; page < 3; ++page) {
    w->vScrollPos = page * pageHeight;
    w->textFrameCount = 0;
    ASSERT_EQ(CreateFrames(w), 1);
    int headers = 0, footers = 0, bodies = 0;
    for (int32_t f = 0; f < w->textFrameCount; ++f) {
      const WrxTextFrame& fr = w->textFrames[f];
      if (fr.noText) continue;
      const int32_t pageTop = PageTopY(w, wrxpage::PageAtY(w->pageTops, FrameTop(fr) - w->textRect.top));
      if (fr.firstLine > sp.hdrFirst && fr.lastLine < sp.hdrLast) {
        ++headers;
        EXPECT_EQ(FrameTop(fr) - pageTop, 96 - MulDiv(40, 96, 1440)) << "a header 40 twips above the top margin";
      } else if (fr.firstLine > sp.ftrFirst && fr.lastLine < sp.ftrLast) {
        ++footers;
        EXPECT_EQ(FrameTop(fr) - pageTop, 96 + 864 - kLine) << "a footer at the foot";
      } else {
        ++bodies;
        EXPECT_GE(FrameTop(fr) - pageTop, 96 + kLine) << "the body under the header";
      }
    }
    const int32_t shown = w->lastBuiltPage - w->firstBuiltPage + 1;
    EXPECT_EQ(headers, shown) << page;
    EXPECT_EQ(footers, shown) << page;
    EXPECT_GE(bodies, shown) << page;
  }
  // Line down from the last body line of page 1 goes over the footer and the
  // next header to the first body line of page 2, and the view follows it.
  w->vScrollPos = 0;
  CreateFrames(w);
  w->curLine = PageFirstLine(w, 1) - 1, w->curCol = 0;
  ASSERT_FALSE(IsHdrFtrLine(w, w->curLine));
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_DOWN, 0);
  EXPECT_EQ(w->curLine, PageFirstLine(w, 1)) << "line down across a page end";
  EXPECT_EQ(w->currentPage, 1);
  const int32_t y = CalcLineY(w, w->curLine);
  EXPECT_GE(y, w->vScrollPos + w->textRect.top);
  EXPECT_LE(y + kLine, w->vScrollPos + w->textRect.bottom) << "the line is on view";
  EXPECT_EQ(y, PageTopY(w, 1) + 96 + kLine) << "under page 2's header";
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_UP, 0);
  EXPECT_EQ(w->curLine, PageFirstLine(w, 1) - 1) << "and back up";
  // Character right at the end of a header line stays in the header; left
  // at its start likewise; at the end of the last body line of a page it
  // goes over the footer and the next header to page 2.
  const int32_t headerLine = sp.hdrFirst + 1;
  struct Step {
    const char* name;
    int32_t line, col, command, wantLine, wantCol;
  } steps[] = {
      {"right at a header's end", headerLine, w->lines[headerLine]->length - 1, WRX_CMD_RIGHT, headerLine,
       w->lines[headerLine]->length - 1},
      {"left at a header's start", headerLine, 0, WRX_CMD_LEFT, headerLine, 0},
      {"right across a page end", PageFirstLine(w, 1) - 1, w->lines[PageFirstLine(w, 1) - 1]->length - 1, WRX_CMD_RIGHT,
       PageFirstLine(w, 1), 0},
      {"left back across it", PageFirstLine(w, 1), 0, WRX_CMD_LEFT, PageFirstLine(w, 1) - 1,
       w->lines[PageFirstLine(w, 1) - 1]->length - 1},
  };
  for (const Step& st : steps) {
    w->hdrFtrEdit = IsHdrFtrLine(w, st.line) ? 1 : 0;
    w->curLine = st.line, w->curCol = st.col;
    SendMessageA(w->hwnd, WM_COMMAND, st.command, 0);
    EXPECT_EQ(w->curLine, st.wantLine) << st.name;
    EXPECT_EQ(w->curCol, st.wantCol) << st.name;
  }
  w->hdrFtrEdit = 0;
  // Page Down from the top goes down by a window less one and a half lines.
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_FILEBEGIN, 0);
  w->vScrollPos = 0;
  const int32_t line = w->curLine;
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_PAGEDOWN, 0);
  EXPECT_EQ(w->vScrollPos, w->textHeight - kLine * 3 / 2);
  EXPECT_GT(w->curLine, line);
  for (int i = 0; i < 40; ++i) SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_PAGEDOWN, 0);
  EXPECT_EQ(w->currentPage, w->pageCount - 1) << "Page Down reaches the last page";
  EXPECT_EQ(w->vScrollPos, SumPageHeights(w, 0, w->pageCount) - w->textHeight) << "and stops at its end";
}

// The page layout's frames are made again for each view; frames set by
// other means (a table's cells laid out by hand) are kept, and no frames are
// made outside page mode.
TEST_F(WrxPaginateTest, FramesOfTheLayoutFollowTheViewAndOthersAreKept) {
  WrxWindow* w = PrintWindow(Numbered(200));
  ASSERT_TRUE(PageModeOn(w));
  struct Case {
    int32_t scroll, firstPage, lastPage;
  } cases[] = {{0, 0, 0}, {1000, 0, 1}, {1056 * 2 + 10, 2, 2}, {1056 * 4 - 100, 3, 4}};
  for (const Case& c : cases) {
    w->vScrollPos = c.scroll;
    ASSERT_EQ(CreateFrames(w), 1) << c.scroll;
    EXPECT_EQ(w->firstBuiltPage, c.firstPage) << c.scroll;
    EXPECT_EQ(w->lastBuiltPage, c.lastPage) << c.scroll;
    // The first line of a page on view stands at its page's top margin.
    const int32_t line = PageFirstLine(w, c.lastPage);
    EXPECT_EQ(CalcLineY(w, line), PageTopY(w, c.lastPage) + 96) << c.scroll;
    EXPECT_GE(GetLineFrameId(w, line), 0) << c.scroll;
  }
  // A line off the view is measured where its page puts it.
  EXPECT_EQ(CalcLineY(w, kPerPage * 4 + 3), PageTopY(w, 4) + 96 + 3 * kLine);
  WrxWindow* v = PrintWindow("a\r\nb\r\n");
  v->arg.pageMode = 1;
  ASSERT_EQ(InitFrameSlot(v, 0), 1);
  v->textFrames[0].firstLine = 1, v->textFrames[0].lastLine = 1;
  v->textFrameCount = 1;
  EXPECT_EQ(CreateFrames(v), 0);
  EXPECT_EQ(v->textFrames[0].firstLine, 1);
  v->arg.pageMode = 0;
  v->textFrameCount = 0;
  EXPECT_EQ(CreateFrames(v), 0) << "not in page mode";
}

// Frames that cannot be had leave the window open with what was made: each
// failed attempt is told of once, and frames come back with the memory.
TEST_F(WrxPaginateTest, AFrameTableThatCannotGrowKeepsTheWindow) {
  WrxWindow* w = PrintWindow(Numbered(100));
  ASSERT_TRUE(PageModeOn(w));
  FreeTextFrames(w);
  g_errors.clear();
  WrxFailAllocationsAfter(0);
  EXPECT_EQ(CreateFrames(w), 1);
  WrxFailAllocationsAfter(-1);
  EXPECT_EQ(std::count(g_errors.begin(), g_errors.end(), 108), 1) << "one report for one failure";
  EXPECT_TRUE(IsWindow(w->hwnd));
  EXPECT_EQ(w->textFrameCount, 0);
  ASSERT_EQ(CreateFrames(w), 1);
  EXPECT_EQ(w->textFrameCount, 2) << "with memory back: the page's paper and its body";
}

// The frame table starts at 1500 and grows by 50 as more pages come on
// view (a window as tall as hundreds of pages, one line on each), keeping
// every frame made.
TEST_F(WrxPaginateTest, TheFrameTableGrowsBy50From1500) {
  std::string text;
  for (int i = 0; i < 900; ++i) text += "p\x0C";
  WrxWindow* w = PrintWindow(text);
  ASSERT_GE(w->pageCount, 850);
  ASSERT_TRUE(PageModeOn(w));
  EXPECT_EQ(w->textFrameCapacity, 1500);
  g_errors.clear();
  std::vector<int32_t> capacities{w->textFrameCapacity};
  for (int32_t pages = 700; pages <= 850; pages += 5) {
    w->vScrollPos = 0, w->textHeight = PageTopY(w, pages) - w->textRect.top - 1;
    w->textFrameCount = 0;
    ASSERT_EQ(CreateFrames(w), 1);
    ASSERT_LE(w->textFrameCount, w->textFrameCapacity);
    if (w->textFrameCapacity != capacities.back()) capacities.push_back(w->textFrameCapacity);
    // Each page on view has its paper and its line.
    ASSERT_EQ(w->lastBuiltPage - w->firstBuiltPage + 1, pages);
    ASSERT_EQ(w->textFrames[w->textFrameCount - 1].firstLine, PageFirstLine(w, pages - 1)) << pages;
  }
  ASSERT_GE(capacities.size(), 3u);
  EXPECT_EQ(capacities[1], 1550);
  EXPECT_EQ(capacities[2], 1600);
  EXPECT_TRUE(g_errors.empty());
}

// A two-column section: lines wrap to the column's width, a page holds two
// columns of 43 lines, and the second column's frame stands beside the
// first, a column and its space to the right.
TEST_F(WrxPaginateTest, TwoColumnsStandSideBySideOnEachPage) {
  WrxWindow* w = PrintWindow(Numbered(150));
  w->sections[0].columns = 2;
  w->sections[0].columnSpace = 0.5f;
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  const wrxpage::PageBox box = SectionPageBox(w, 0);
  EXPECT_EQ(box.columnWidth, (576 - 48) / 2);
  EXPECT_EQ(GetLineTextWidth(w, 3), box.columnWidth) << "lines wrap to the column";
  EXPECT_EQ(FirstLines(w), (std::vector<int32_t>{0, 2 * kPerPage}));
  EXPECT_EQ(w->columnStarts, (std::vector<int32_t>{kPerPage, 3 * kPerPage}));
  ASSERT_TRUE(PageModeOn(w));
  w->vScrollPos = 0;
  ASSERT_EQ(CreateFrames(w), 1);
  std::vector<int32_t> lefts, firsts;
  for (int32_t f = 0; f < w->textFrameCount; ++f)
    if (!w->textFrames[f].noText)
      lefts.push_back(FrameLeft(w->textFrames[f])), firsts.push_back(w->textFrames[f].firstLine);
  EXPECT_EQ(lefts, (std::vector<int32_t>{120, 120 + box.columnWidth + 48}));
  EXPECT_EQ(firsts, (std::vector<int32_t>{0, kPerPage}));
  EXPECT_EQ(CalcLineY(w, kPerPage), PageTopY(w, 0) + 96) << "the second column starts at the top";
}

// A text box (a paragraph frame) on page 2: its lines take no room in the
// flow, the frame goes on the page of its first line and stands where its
// record places it, from the margins.
TEST_F(WrxPaginateTest, AParagraphFrameStandsWhereItIsPlacedOnItsPage) {
  WrxWindow* w = PrintWindow(Numbered(100));
  const int32_t frame = GetParaFrameSlot(w);
  ASSERT_GT(frame, 0);
  const int32_t words[][2] = {{0, 1}, {1, 1440}, {2, 2880}, {4, 2880}, {7, 720}, {9, -1}, {10, 0x40}};
  for (const auto& word : words) memcpy(w->frames[size_t(frame)].bytes + 4 * word[0], &word[1], 4);
  const int32_t first = kPerPage + 7;
  w->lines[first]->frame = w->lines[first + 1]->frame = frame;
  LayoutPages(w);
  EXPECT_EQ(FrameWordValue(w, frame, 9), 1) << "the frame's page";
  EXPECT_EQ(PageFirstLine(w, 2), 2 * kPerPage + 2) << "its lines take no room in the flow";
  ASSERT_TRUE(PageModeOn(w));
  w->vScrollPos = PageTopY(w, 1) - w->textRect.top;
  ASSERT_EQ(CreateFrames(w), 1);
  int found = 0;
  for (int32_t f = 0; f < w->textFrameCount; ++f) {
    const WrxTextFrame& fr = w->textFrames[f];
    if (fr.paraFrame != frame) continue;
    ++found;
    EXPECT_EQ(fr.firstLine, first);
    EXPECT_EQ(fr.lastLine, first + 1);
    EXPECT_EQ(FrameLeft(fr), 120 + 96) << "an inch right of the margin";
    EXPECT_EQ(FrameTop(fr), PageTopY(w, 1) + 96 + 192) << "two inches below the top margin";
    EXPECT_EQ(fr.screenWidth, 192);
  }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(CalcLineY(w, first + 2), CalcLineY(w, first - 1) + kLine) << "the flow goes on under the line before";
}

// A text box whose lines went away stands on no page after the next layout
// (text would flow around an empty spot otherwise); a drawing object, which
// has no lines, stays on its page.
TEST_F(WrxPaginateTest, AFrameWithoutLinesLeavesItsPageButADrawingObjectStays) {
  WrxWindow* w = PrintWindow(Numbered(100));
  const int32_t box = GetParaFrameSlot(w);
  ASSERT_GT(box, 0);
  const int32_t boxWords[][2] = {{0, 1}, {1, 1440}, {2, 2880}, {4, 2880}, {7, 720}, {9, -1}};
  for (const auto& word : boxWords) memcpy(w->frames[size_t(box)].bytes + 4 * word[0], &word[1], 4);
  const int32_t first = kPerPage + 7;
  w->lines[first]->frame = w->lines[first + 1]->frame = box;
  const int32_t object = GetParaFrameSlot(w);
  ASSERT_GT(object, 0);
  ASSERT_NE(object, box);
  const int32_t objectWords[][2] = {{0, 1}, {1, 1440}, {2, 2880}, {4, 2880}, {7, 720}, {9, 2}, {10, 0x100}};
  for (const auto& word : objectWords) memcpy(w->frames[size_t(object)].bytes + 4 * word[0], &word[1], 4);
  LayoutPages(w);
  ASSERT_EQ(FrameWordValue(w, box, 9), 1);
  w->lines[first]->frame = w->lines[first + 1]->frame = 0;
  LayoutPages(w);
  EXPECT_EQ(FrameWordValue(w, box, 9), -1) << "the box without lines";
  EXPECT_EQ(FrameWordValue(w, object, 9), 2) << "the drawing object";
  int32_t start = 0, width = 0, blocking = 0;
  const RECT band{0, 0, 2000, 2000};
  FrameGapAt(w, 1, 0, &band, &start, &width, &blocking);
  EXPECT_EQ(width, 0) << "no text flows around the box on its old page";
}

// Laying out the pages between the hard breaks around the cursor leaves an
// earlier edit still to be rewrapped by the next pass.
TEST_F(WrxPaginateTest, AStretchAroundTheCursorKeepsAnEarlierEditStale) {
  WrxWindow* w = PrintWindow(Numbered(40));
  w->curLine = 20, w->curCol = 0;
  ASSERT_EQ(InsertPageBreak(w->hwnd, 0), 1);
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  ASSERT_EQ(w->pageCount, 2);
  w->staleLine = 5;  // an edit on page 1
  ++w->modified;
  w->curLine = 30;
  ASSERT_EQ(Repaginate(w, 0, 1, 0, 0), 1);
  EXPECT_EQ(w->staleLine, 5);
  EXPECT_EQ(Repaginate(w, 1, 0, 0, 0), 1) << "the next pass still has work";
  EXPECT_EQ(w->staleLine, w->lineCount);
  EXPECT_EQ(Repaginate(w, 1, 0, 0, 0), 0) << "and then none";
}

// An RTF document read in page mode comes with its pages laid out, before
// any input; a long one read into a window made unshown has only its first
// 1000 lines wrapped, the rest left to the passes that follow.
TEST_F(WrxPaginateTest, AnRtfDocumentReadInPageModeComesWithItsPages) {
  struct Case {
    const char* name;
    int paragraphs;
    bool unshown;
    bool whole;
  };
  const Case cases[] = {{"short, unshown", 3, true, true},
                        {"long, shown", 5000, false, true},
                        {"long, unshown", 5000, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrxWindow* w = PrintWindow("x\r\n");
    if (!c.unshown) w->arg.style &= ~DWORD(WRX_HIDDEN);
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}first\\page second\\page third";
    for (int i = 3; i < c.paragraphs; ++i) rtf += "\\par p" + std::to_string(i);
    rtf += "}";
    const std::string file = TempDir() + "\\pages.rtf";
    WriteFileBytes(file, rtf);
    w->pageCount = 0;
    ASSERT_EQ(ReadWrxFile(w->hwnd, file.c_str()), 1);
    ASSERT_GE(w->lineCount, c.paragraphs);
    EXPECT_GE(w->pageCount, 3);
    EXPECT_LT(PageFirstLine(w, 1), PageFirstLine(w, 2));
    if (c.whole) {
      EXPECT_EQ(w->paginatedAt, w->modified);
      EXPECT_GE(w->staleLine, w->lineCount - 1);
    } else {
      EXPECT_GE(w->staleLine, 1000);
      EXPECT_LT(w->staleLine, 1100);
    }
  }
}

// The pages between the hard breaks around the cursor are found on pages
// laid out for the lines as they are now, not as an earlier pass left them:
// lines deleted above a break since then do not cut the stretch short.
TEST_F(WrxPaginateTest, AStretchAroundTheCursorIsFoundOnTheLinesAsTheyAreNow) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "line " + std::to_string(100 + i) + " " + std::string(31, 'x') + "\r\n";
  WrxWindow* w = PrintWindow(text);
  w->curLine = 60, w->curCol = 0;
  ASSERT_EQ(InsertPageBreak(w->hwnd, 0), 1);
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  ASSERT_GE(w->pageCount, 3);
  // Forty lines go from the top with no pass since: the break now stands
  // near line 20, the stored pages still put it near line 60.
  ASSERT_EQ(ShiftLines(w, 0, 40, 'D'), 1);
  // A wider left margin: every line of the section wraps in two.
  w->sections[0].leftMargin = 4.0f;
  SetSectionPageSizes(w);
  w->curLine = 30, w->curCol = 0;
  ASSERT_EQ(Repaginate(w, 0, 1, 0, 0), 1);
  int32_t breakLine = -1;
  for (int32_t line = 0; line < w->lineCount && breakLine < 0; ++line)
    if (w->lines[line]->info && (w->lines[line]->info->flags & LI_PAGEBREAK)) breakLine = line;
  ASSERT_GE(breakLine, 0);
  for (int32_t line = breakLine + 1; line < w->lineCount; ++line)
    EXPECT_LE(w->lines[line]->length, 33) << "line " << line << " of " << w->lineCount << ": "
                                          << std::string(w->lines[line]->text, size_t(w->lines[line]->length));
}

// The horizontal thumb in page mode scrolls over the page's width: 100 %
// brings the page's right edge to the window's right edge; a page narrower
// than the window does not scroll.
TEST_F(WrxPaginateTest, TheHorizontalThumbScrollsOverThePage) {
  WrxWindow* w = PrintWindow(Numbered(10));
  ASSERT_TRUE(PageModeOn(w));
  const int32_t room = GetPageWidthPixels(w) - w->textWidth;
  ASSERT_EQ(GetPageWidthPixels(w), 816);
  ASSERT_GT(room, 0);
  struct Case {
    int percent, offset;
  } cases[] = {{100, room}, {50, room / 2}, {0, 0}};
  for (const Case& c : cases) {
    SendMessageA(w->hwnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c.percent), 0);
    EXPECT_EQ(w->hOffset, c.offset) << c.percent << "%";
  }
  SendMessageA(w->hwnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 100), 0);
  w->textWidth = 900;
  SendMessageA(w->hwnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  EXPECT_EQ(w->hOffset, room) << "a page narrower than the window does not scroll";
}

// Scrolling a line or sideways in page mode copies from the picture of the
// pages around the view: the first scroll after page mode began repaints
// whole, the next ones draw no page until the view needs another pair of
// pages; any paint (an edit) drops the picture.
TEST_F(WrxPaginateTest, LineScrollsCopyFromAPictureOfThePagesAroundTheView) {
  WrxWindow* w = ShownPrintWindow(500, 360, Numbered(200));
  ASSERT_NE(w, nullptr);
  HWND hwnd = w->hwnd;
  ASSERT_TRUE(PageModeOn(w));
  ASSERT_GE(w->pageCount, 3);
  const int32_t step = w->fonts[0].lineHeight;
  auto down = [hwnd](int times) {
    for (int i = 0; i < times; ++i) SendMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  };
  down(1);
  EXPECT_EQ(w->scrollPictureBuilds, 0) << "the first scroll repaints whole";
  EXPECT_EQ(w->vScrollPos, step);
  const long passes = w->paintPasses;
  down(4);
  EXPECT_EQ(w->vScrollPos, 5 * step);
  EXPECT_EQ(w->scrollPictureBuilds, 1) << "one picture for the scrolls within its pages";
  EXPECT_EQ(w->paintPasses, passes) << "no page drawn again";
  EXPECT_EQ(w->scrollPictureFirst, 0);
  EXPECT_EQ(w->scrollPictureLast, 1);
  SendMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
  SendMessageA(hwnd, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
  EXPECT_EQ(w->vScrollPos, 4 * step);
  EXPECT_GT(w->hOffset, 0);
  EXPECT_EQ(w->scrollPictureBuilds, 1) << "up and sideways from the same picture";
  // Further down the window's middle passes into page 2's lower half: pages
  // 2 and 3 are drawn.
  const int32_t target = w->pageTops[1] + (w->pageTops[2] - w->pageTops[1]) * 3 / 4 - w->textHeight / 2;
  int presses = 0;
  while (w->vScrollPos < target && presses++ < 400) down(1);
  EXPECT_EQ(w->scrollPictureFirst, 1);
  EXPECT_EQ(w->scrollPictureLast, 2);
  EXPECT_GE(w->scrollPictureBuilds, 2);
  EXPECT_EQ(PageOfLine(w, w->curLine), w->currentPage) << "the cursor went along";
  EXPECT_GE(w->currentPage, 1);
  // Typing paints: the picture no longer shows the text.
  SendMessageA(hwnd, WM_CHAR, 'x', 0);
  EXPECT_EQ(w->scrollPicture, nullptr);
}

// Command 718 puts the cursor's paragraph into a new boxed frame: a line of
// its own before the paragraph, an inch and a half wide and an inch high,
// shown as a frame of the page. The insertion is no undo step, so an Undo
// after it finds nothing of the typing before it to replay at moved places.
TEST_F(WrxPaginateTest, ADrawObjectFramesTheCursorsParagraphAndLeavesNothingToUndo) {
  WrxWindow* w = PrintWindow(Numbered(100));
  ASSERT_TRUE(PageModeOn(w));
  w->curLine = 20, w->curCol = 4;
  for (char c : std::string("abc")) SendMessageA(w->hwnd, WM_CHAR, WPARAM(c), 0);
  // The text of the lines outside any frame.
  auto text = [w]() {
    std::string all;
    for (int32_t k = 0; k < w->lineCount; ++k)
      if (!w->lines[k]->frame) all += LineText(w->hwnd, k);
    return all;
  };
  const std::string before = text();
  ASSERT_NE(before.find("lineabc 20"), std::string::npos);
  const std::string paragraph = LineText(w->hwnd, 12);
  const int32_t lines = w->lineCount;
  w->curLine = 12, w->curCol = 2;
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_DRAWOBJECT, 0);
  ASSERT_EQ(w->lineCount, lines + 1);
  const int32_t frame = w->lines[12]->frame;
  ASSERT_GT(frame, 0);
  EXPECT_EQ(w->curLine, 12) << "the cursor goes into the frame";
  EXPECT_EQ(LineText(w->hwnd, 13), paragraph) << "the paragraph follows its frame";
  const wrxfmt::WrxParaRecord& para = w->paras[size_t(w->lines[12]->para)];
  EXPECT_EQ(para.placement & 1, 1);
  EXPECT_EQ(para.flags & PF_BORDERSIDES, PF_BORDERSIDES) << "a box";
  struct Word {
    int index, value;
    const char* what;
  } words[] = {{0, 1, "in use"},         {4, 2160, "width"},
               {5, 80, "text distance"}, {6, 1440, "least height"},
               {7, 1440, "height"},      {8, 180, "distance from the text"},
               {9, 0, "page"},           {3, 0, "y from the paragraph"}};
  for (const Word& word : words) EXPECT_EQ(FrameWordValue(w, frame, word.index), word.value) << word.what;
  EXPECT_EQ(FrameWordValue(w, frame, 1), MulDiv(20, 1440, 96)) << "x: the cursor's two characters";
  ASSERT_EQ(CreateFrames(w), 1);
  int shown = 0;
  for (int32_t f = 0; f < w->textFrameCount; ++f) {
    if (w->textFrames[f].paraFrame != frame) continue;
    ++shown;
    EXPECT_EQ(w->textFrames[f].screenWidth, 144);
    EXPECT_EQ(w->textFrames[f].borderSides, 15) << "boxed on four sides";
    EXPECT_EQ(w->textFrames[f].spaceLeft, MulDiv(80 + 15, 96, 1440)) << "the text inside the box";
  }
  EXPECT_EQ(shown, 1);
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  EXPECT_EQ(w->lineCount, lines + 1) << "Undo leaves the frame";
  EXPECT_EQ(text(), before) << "and every character typed before it";
}

// The three kinds of drawing object as the kind dialog's answers make them:
// white filled, a black outline of 20 twips, 40 twips inside; a rectangle's
// least height its height, a line no height at all.
TEST_F(WrxPaginateTest, DrawingObjectsOfEachKindStartWithTheirLook) {
  struct Case {
    int kind;
    int32_t flag, height, minHeight;
  } cases[] = {{1, 0x80, 1440, 1440}, {2, 0x200, 720, 720}, {3, 0x100, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    WrxWindow* w = PrintWindow(Numbered(30));
    ASSERT_TRUE(PageModeOn(w));
    w->curLine = 10, w->curCol = 0;
    const int id = DrawObjectParam(w->hwnd, c.kind, 0, 0, 2160, c.kind == 2 ? 720 : -1);
    ASSERT_GT(id, 0);
    EXPECT_EQ(FrameWordValue(w, id, 10) & 0xF80, c.flag | 0x400) << "its kind, its outline drawn";
    EXPECT_EQ(FrameWordValue(w, id, 7), c.height);
    EXPECT_EQ(FrameWordValue(w, id, 6), c.minHeight);
    const int32_t look[][2] = {{13, 0xFFFFFF}, {14, 1}, {5, 40}, {15, 20}, {17, 0}};
    for (const auto& word : look) EXPECT_EQ(FrameWordValue(w, id, word[0]), word[1]) << "word " << word[0];
  }
  WrxWindow* w = PrintWindow(Numbered(10));
  w->curLine = 2;
  EXPECT_EQ(DrawObjectParam(w->hwnd, 4, 0, 0, 100, 100), 0) << "no fourth kind";
  WrxArgList a = HiddenArgs(WRX_WORDWRAP);
  SetArgsText(a, Numbered(10));
  HWND plain = CreateWrxWindow(&a);
  windows_.push_back(plain);
  EXPECT_EQ(DrawObjectParam(plain, 1, 0, 0, 100, 100), 0) << "not laid out for the printer";
}

// What an object's position counts from: the object stays where it stands
// on its page, its stored relative y follows the base; the base it already
// has is no change.
TEST_F(WrxPaginateTest, AnObjectsPositionBaseChangesOnlyWhatItCountsFrom) {
  WrxWindow* w = PrintWindow(Numbered(30));
  ASSERT_TRUE(PageModeOn(w));
  w->curLine = 10, w->curCol = 0;
  const int id = DrawObjectParam(w->hwnd, 2, 0, 0, 1440, 720);
  ASSERT_GT(id, 0);
  const int32_t y = FrameWordValue(w, id, 2);
  const int32_t top = int32_t(w->sections[0].topMargin * 1440);
  struct Case {
    int base, result;
    int32_t flags, relative;
    bool modifies;
  } cases[] = {
      {2, 1, 0, FrameWordValue(w, id, 3), false},  // already from its paragraph
      {0, 1, 0x20, y + top, true},
      {0, 1, 0x20, y + top, false},
      {1, 1, 0x40, y, true},
      {3, 0, 0x40, y, false},
      {-1 - 1, 0, 0x40, y, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const int32_t modified = w->modified;
    EXPECT_EQ(ObjectPosParam(w->hwnd, id, c.base), c.result);
    EXPECT_EQ(FrameWordValue(w, id, 10) & 0x60, c.flags);
    EXPECT_EQ(FrameWordValue(w, id, 3), c.relative);
    EXPECT_EQ(FrameWordValue(w, id, 2), y) << "it stays where it is";
    EXPECT_EQ(w->modified != modified, c.modifies);
  }
  // Back to its paragraph: the distance down from the paragraph after it.
  ASSERT_EQ(ObjectPosParam(w->hwnd, id, 2), 1);
  EXPECT_EQ(FrameWordValue(w, id, 10) & 0x60, 0);
  const int32_t anchorTop = MulDiv(w->lines[w->curLine + 1]->pageY, 1440, 96);
  EXPECT_EQ(FrameWordValue(w, id, 3), y - anchorTop);
}

// The outline and fill of a drawing object: dotted sets both outline bits,
// none clears both; a negative width, another object or a paragraph frame
// is refused with nothing changed.
TEST_F(WrxPaginateTest, AnObjectsOutlineAndFillAreItsAttributes) {
  WrxWindow* w = PrintWindow(Numbered(30));
  ASSERT_TRUE(PageModeOn(w));
  w->curLine = 10, w->curCol = 0;
  const int id = DrawObjectParam(w->hwnd, 2, 0, 0, 1440, 720);
  ASSERT_GT(id, 0);
  w->curLine = 20, w->curCol = 0;
  const int frame = InsertDrawObject(w->hwnd, -1, -1, -1, -1, 1);
  ASSERT_GT(frame, 0);
  struct Case {
    int32_t id;
    int outline;
    int32_t width;
    int fill, result;
    int32_t bits, storedWidth, pattern;
  } cases[] = {
      {id, 2, 60, 1, 1, 0xC00, 60, 1}, {id, 1, 30, 0, 1, 0x400, 30, 0}, {id, 0, 30, 1, 1, 0, 30, 1},
      {id, 1, -5, 1, 0, 0, 30, 1},     {id, 3, 30, 1, 0, 0, 30, 1},     {frame, 1, 30, 1, 0, 0, 30, 1},
      {999, 1, 30, 1, 0, 0, 30, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " " << c.outline << " " << c.width);
    EXPECT_EQ(ObjectAttribParam(w->hwnd, c.id, c.outline, c.width, RGB(0, 0, 255), c.fill, RGB(255, 0, 0)), c.result);
    EXPECT_EQ(FrameWordValue(w, id, 10) & 0xC00, c.bits);
    EXPECT_EQ(FrameWordValue(w, id, 15), c.storedWidth);
    EXPECT_EQ(FrameWordValue(w, id, 14), c.pattern);
  }
  EXPECT_EQ(FrameWordValue(w, id, 17), int32_t(RGB(0, 0, 255)));
  EXPECT_EQ(FrameWordValue(w, id, 13), int32_t(RGB(255, 0, 0)));
  w->arg.pageMode = 0;
  EXPECT_EQ(ObjectAttribParam(w->hwnd, id, 1, 30, 0, 1, 0), 0) << "page mode only";
  EXPECT_EQ(ObjectPosParam(w->hwnd, id, 0), 0) << "page mode only";
}

// Where a new frame anchors: at the start of the cursor's paragraph, after
// a line that ends one; a line before it that does not end its paragraph
// gets its end, unless that would make it too long (error 88, nothing
// changed); either way nothing of the text before is left to undo.
TEST_F(WrxPaginateTest, AFramesAnchorFollowsAParagraphEnd) {
  WrxWindow* w = PrintWindow(Numbered(10));
  const int32_t anchors[][2] = {{0, 0}, {4, 4}, {9, 9}};
  for (const auto& a : anchors) EXPECT_EQ(FindAnchorLine(w, a[0]), a[1]) << a[0];
  EXPECT_TRUE(IsParaEndLine(w, 3));
  EXPECT_FALSE(IsParaEndLine(w, w->lineCount - 1)) << "the last line";
  // Page 2 begins inside a paragraph: the line before it has no paragraph
  // end. Once it is as long as a line may be, the anchor is refused.
  WrxWindow* v = PrintWindow(Numbered(100));
  const int32_t first = PageFirstLine(v, 1), before = first - 1;
  ASSERT_GT(first, 0);
  struct Case {
    int32_t length;
    int32_t anchor;
    bool error, ended;
  } cases[] = {{WRX_MAXLINELEN, -1, true, false}, {12, first, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    v->curLine = 2, v->curCol = 0;
    SendMessageA(v->hwnd, WM_CHAR, 'q', 0);
    ASSERT_FALSE(v->undo.empty()) << "typing to undo";
    ASSERT_EQ(PageFirstLine(v, 1), first);
    const int32_t old = v->lines[before]->length;
    ASSERT_EQ(LineAlloc(v, before, old, c.length), 1);
    memset(v->lines[before]->text, 'x', size_t(c.length));
    v->lines[before]->flags &= ~uint32_t(LF_PARAEND);
    g_errors.clear();
    EXPECT_EQ(FindAnchorLine(v, first), c.anchor);
    EXPECT_EQ(std::count(g_errors.begin(), g_errors.end(), 88), c.error ? 1 : 0);
    EXPECT_TRUE(v->undo.empty()) << "nothing left to replay at moved places";
    const WrxLine* l = v->lines[before];
    EXPECT_EQ(l->length, c.ended ? c.length + 1 : c.length);
    EXPECT_EQ(l->length > 0 && uint8_t(l->text[l->length - 1]) == v->paraEnd, c.ended);
  }
}

// No frame where it would not be one of the body's: in a frame already, or
// in a window without the printer's layout.
TEST_F(WrxPaginateTest, ADrawObjectIsRefusedOutsideTheBody) {
  WrxWindow* w = PrintWindow(Numbered(10));
  w->curLine = 3, w->curCol = 0;
  const int frame = InsertDrawObject(w->hwnd, -1, -1, -1, -1, 0);
  ASSERT_GT(frame, 0);
  EXPECT_EQ(w->paras[size_t(w->lines[3]->para)].flags & PF_BORDERSIDES, 0) << "no box asked";
  EXPECT_EQ(InsertDrawObject(w->hwnd, -1, -1, -1, -1, 1), 0) << "the cursor stands in the frame";
  WrxArgList a = HiddenArgs(WRX_WORDWRAP);
  SetArgsText(a, Numbered(10));
  HWND plain = CreateWrxWindow(&a);
  windows_.push_back(plain);
  const int32_t count = GetWrxWindow(plain)->lineCount;
  EXPECT_EQ(InsertDrawObject(plain, -1, -1, -1, -1, 1), 0);
  EXPECT_EQ(GetWrxWindow(plain)->lineCount, count);
}

// A text box put around a paragraph under a header: the text beside it in
// the page view leaves the box's room free, on the rows the box covers and
// no others.
TEST_F(WrxPaginateTest, TextBesideATextBoxFlowsAroundItWhereThePageShowsIt) {
  std::string text;
  for (int p = 0; p < 8; ++p) {
    for (int k = 0; k < 20; ++k) text += "word ";
    text += "\r\n";
  }
  WrxWindow* w = PrintWindow(text);
  ASSERT_TRUE(RunningHeader(w, false));
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  // The third paragraph goes into a box an inch from the margin, an inch
  // square, 180 twips (12 pixels) kept from the text.
  int32_t anchor = 0;
  for (int paras = 0; anchor < w->lineCount && paras < 2; ++anchor)
    if (!IsHdrFtrLine(w, anchor) && !(w->lines[anchor]->info && (w->lines[anchor]->info->flags & (LI_HEADER | LI_FOOTER))) &&
        (w->lines[anchor]->flags & LF_PARAEND))
      ++paras;
  w->curLine = anchor, w->curCol = 0;
  const int frame = InsertDrawObject(w->hwnd, 1440, 0, 1440, 1440, 1);
  ASSERT_GT(frame, 0);
  ASSERT_TRUE(PageModeOn(w));
  w->vScrollPos = 0, w->textFrameCount = 0;
  ASSERT_EQ(CreateFrames(w), 1);
  RECT box{};
  int32_t body = -1;
  for (int32_t f = 0; f < w->textFrameCount; ++f) {
    const WrxTextFrame& fr = w->textFrames[f];
    if (fr.paraFrame == frame) box = RECT{FrameLeft(fr), FrameTop(fr), FrameLeft(fr) + fr.screenWidth,
                                          FrameTop(fr) + fr.screenHeight};
    if (!fr.noText && !fr.paraFrame && !IsHdrFtrLine(w, fr.firstLine) && body < 0) body = f;
  }
  ASSERT_GT(box.bottom, box.top) << "the box is on the page";
  ASSERT_GE(body, 0);
  const WrxTextFrame& fr = w->textFrames[body];
  const int32_t margin = FrameLeft(fr) + fr.spaceLeft;
  EXPECT_EQ(box.left - margin, 96);
  int beside = 0, split = 0, under = 0;
  for (int32_t f = 0; f < w->textFrameCount; ++f) {
    const WrxTextFrame& run = w->textFrames[f];
    if (run.noText || run.paraFrame || IsHdrFtrLine(w, run.firstLine)) continue;
    for (int32_t k = run.firstLine; k <= run.lastLine; ++k) {
      const int32_t top = LineYInFrame(w, f, k), bottom = top + GetLineHeight(w, k);
      const WrxLine* l = w->lines[k];
      const int32_t start = GetColumnX(w, 0, k, 0);
      bool left = false, right = false;
      for (int32_t c = 0; c + 1 < l->length; ++c) {
        if (l->text[c] == ' ') continue;
        // Every character is 10 pixels wide; a jump over the box comes before it.
        const int32_t x0 = margin + GetColumnX(w, c, k, 0) - start, x1 = x0 + 10;
        const bool across = top < box.bottom && bottom > box.top;
        if (across) {
          EXPECT_TRUE(x1 <= box.left || x0 >= box.right) << "line " << k << " column " << c << " under the box";
        }
        left |= x1 <= box.left, right |= x0 >= box.right;
      }
      if (top < box.bottom && bottom > box.top) ++beside, split += left && right;
      if (top >= box.bottom + 12) under += l->info && (l->info->flags & LI_FRAMEGAP) ? 1 : 0;
    }
  }
  EXPECT_GE(beside, 4) << "the box stands beside several rows";
  EXPECT_GE(split, 3) << "with text on both sides";
  EXPECT_EQ(under, 0) << "rows below the box take the full width";
}

// A text box moved down the page anchors at the paragraph found there, and
// the text there flows around it; moved onto the header it becomes the
// header's, and the body keeps its pages.
TEST_F(WrxPaginateTest, AMovedTextBoxAnchorsWhereItLandsAndTakesAHeadersBits) {
  WrxWindow* w = PrintWindow(Numbered(100));
  ASSERT_EQ(CreateHdrFtr(w, 256, 0), 1);
  ASSERT_EQ(CreateHdrFtr(w, 512, 0), 1);  // editing headers later adds no group
  RecalcSections(w);
  w->curLine = w->sectionPages[0].hdrFirst + 1, w->curCol = 0;
  for (char c : std::string("Running")) SendMessageA(w->hwnd, WM_CHAR, WPARAM(c), 0);
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  ASSERT_TRUE(PageModeOn(w));
  auto lineOf = [w](const std::string& text) {
    for (int32_t k = 0; k < w->lineCount; ++k)
      if (std::string(w->lines[k]->text, size_t(std::max(0, w->lines[k]->length))).rfind(text, 0) == 0) return k;
    return -1;
  };
  w->curLine = lineOf("line 3\x15"), w->curCol = 0;
  const int frame = InsertDrawObject(w->hwnd, 0, 0, 1440, 720, 1);
  ASSERT_GT(frame, 0);
  const std::vector<int32_t> pages = FirstLines(w);
  // Typing before the move leaves nothing Undo could replay after it.
  w->curLine = lineOf("line 5\x15"), w->curCol = 0;
  SendMessageA(w->hwnd, WM_CHAR, WPARAM('x'), 0);
  const int32_t target = lineOf("line 20\x15");
  ASSERT_GT(target, 0);
  const int32_t y = MulDiv(w->lines[target]->pageY, 1440, 96);
  ASSERT_EQ(SetDrawObjectRect(w->hwnd, frame, 0, y, -1, -1), 1);
  EXPECT_TRUE(w->undo.empty()) << "no undo step replays the old places";
  const int32_t anchor = lineOf("line 20\x15");
  EXPECT_EQ(w->lines[anchor - 1]->frame, frame) << "its line stands before the paragraph it landed on";
  EXPECT_EQ(w->lines[lineOf("line 3\x15") - 1]->frame, 0) << "and left its old place";
  EXPECT_EQ(FrameWordValue(w, frame, 2), y);
  EXPECT_EQ(FrameWordValue(w, frame, 3), 0) << "right at its anchor";
  EXPECT_EQ(FrameWordValue(w, frame, 1), 0);
  EXPECT_EQ(GetColumnX(w, 0, anchor, 0) - GetColumnX(w, -1, anchor, 0), 96 + 12)
      << "the text there starts right of it and its distance";
  w->vScrollPos = 0, w->textFrameCount = 0;
  ASSERT_EQ(CreateFrames(w), 1);
  int shown = 0;
  for (int32_t f = 0; f < w->textFrameCount; ++f) {
    const WrxTextFrame& fr = w->textFrames[f];
    if (fr.paraFrame != frame) continue;
    ++shown;
    EXPECT_EQ(FrameTop(fr), PageTopY(w, 0) + 96 + MulDiv(y, 96, 1440));
    EXPECT_EQ(FrameLeft(fr), 120);
  }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(FirstLines(w), pages) << "a box apart from the flow moves no page";

  // Onto the header, while headers are edited: its paragraph takes the
  // header bit, the header and the pages stay as they were, and every page
  // on view shows it.
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_HDRFTREDIT, 0);
  ASSERT_TRUE(w->hdrFtrEdit);
  ASSERT_EQ(SetDrawObjectRect(w->hwnd, frame, 2880, 0, -1, -1), 1);
  int32_t first = -1;
  for (int32_t k = 0; k < w->lineCount && first < 0; ++k)
    if (w->lines[k]->frame == frame) first = k;
  ASSERT_GE(first, 0);
  EXPECT_TRUE(IsHdrFtrLine(w, first)) << "a header paragraph now";
  EXPECT_TRUE(w->paras[size_t(w->lines[first]->para)].flags & PF_HEADER);
  EXPECT_EQ(FirstLines(w), pages);
  w->vScrollPos = PageTopY(w, 1) - w->textRect.top - 100, w->textFrameCount = 0;
  ASSERT_EQ(CreateFrames(w), 1);
  shown = 0;
  for (int32_t f = 0; f < w->textFrameCount; ++f) shown += w->textFrames[f].paraFrame == frame;
  EXPECT_EQ(shown, 2) << "on page 1 and page 2";
}

// A frame holding one picture takes the picture's width, or gives the
// picture its own; a frame flagged to follow its one line takes that line's
// width once and keeps it; a frame with text is not fitted.
TEST_F(WrxPaginateTest, PictureAndOneLineFramesFitTheirContentOnce) {
  WrxWindow* w = PrintWindow(Numbered(10));
  ASSERT_TRUE(PageModeOn(w));
  w->curLine = 3, w->curCol = 0;
  const int frame = InsertDrawObject(w->hwnd, 0, 0, 2160, 1440, 0);
  ASSERT_GT(frame, 0);
  const int32_t line = w->curLine;
  ASSERT_EQ(w->lines[line]->frame, frame);
  const int picture = NewPictureId(w);
  ASSERT_GT(picture, 0);
  w->fonts[picture].pict->width = 72, w->fonts[picture].pict->height = 36;  // points
  ASSERT_EQ(SizePictureForScreen(w, picture), 1);
  ASSERT_EQ(WrxInsertObjectId(w->hwnd, picture, 0), 1);
  EXPECT_EQ(FrameWordValue(w, frame, 4), 2 * (80 + 720)) << "the picture's width and the text distance";
  EXPECT_EQ(FrameWordValue(w, frame, 7), 0) << "its height from its line";
  // The other way: the picture fills the frame beside the paragraph's end.
  const int32_t wide = 2 * 80 + 2880;
  memcpy(w->frames[size_t(frame)].bytes + 4 * 4, &wide, 4);
  ASSERT_EQ(FitPictFrame(w, line, 1), 1);
  EXPECT_EQ(w->fonts[picture].pict->width, 144 - MulDiv(10, 72, 96));
  EXPECT_EQ(w->fonts[picture].lineHeight, MulDiv(w->fonts[picture].pict->height, 96, 72));

  // A frame with text in it is left as it is.
  w->curLine = 8, w->curCol = 0;
  const int text = InsertDrawObject(w->hwnd, 0, 0, 2160, 1440, 0);
  ASSERT_GT(text, 0);
  const int32_t textLine = w->curLine;
  for (char c : std::string("abcd")) SendMessageA(w->hwnd, WM_CHAR, WPARAM(c), 0);
  EXPECT_EQ(FitPictFrame(w, textLine, 0), 0);
  EXPECT_EQ(FitPictFrame(w, 0, 0), 0) << "a line in no frame";
  EXPECT_EQ(FrameWordValue(w, text, 4), 2160);
  // Flagged to follow its line: the text's 40 pixels, the text distance on
  // both sides and 40 twips, once.
  const int32_t flags = FrameWordValue(w, text, 10) | 0x10;
  memcpy(w->frames[size_t(text)].bytes + 4 * 10, &flags, 4);
  w->vScrollPos = 0, w->textFrameCount = 0;
  ASSERT_EQ(CreateFrames(w), 1);
  EXPECT_EQ(FrameWordValue(w, text, 4), MulDiv(40, 1440, 96) + 2 * 80 + 40);
  EXPECT_EQ(FrameWordValue(w, text, 10) & 0x10, 0);
  w->curLine = textLine, w->curCol = 4;
  for (char c : std::string("efgh")) SendMessageA(w->hwnd, WM_CHAR, WPARAM(c), 0);
  w->textFrameCount = 0;
  ASSERT_EQ(CreateFrames(w), 1);
  EXPECT_EQ(FrameWordValue(w, text, 4), MulDiv(40, 1440, 96) + 2 * 80 + 40) << "then it keeps that width";
  // A hanging first line starts left of the paragraph's indent: the frame
  // is as wide as the line where it stands.
  const int32_t roomy = 4320, refit = FrameWordValue(w, text, 10) | 0x10;
  memcpy(w->frames[size_t(text)].bytes + 4 * 4, &roomy, 4);
  ASSERT_EQ(WrxRewrap(w->hwnd), 1);
  ASSERT_EQ(w->lines[textLine]->frame, text);
  ASSERT_EQ(w->lines[textLine]->length, 9) << "abcdefgh on one line";
  wrxfmt::WrxParaRecord hanging = w->paras[size_t(w->lines[textLine]->para)];
  hanging.leftIndent = 720, hanging.firstIndent = -360;
  w->lines[textLine]->para = FindOrAddPara(w, w->lines[textLine]->para, hanging);
  memcpy(w->frames[size_t(text)].bytes + 4 * 10, &refit, 4);
  w->textFrameCount = 0;
  ASSERT_EQ(CreateFrames(w), 1);
  EXPECT_EQ(FrameWordValue(w, text, 10) & 0x10, 0);
  EXPECT_EQ(FrameWordValue(w, text, 4), MulDiv(80, 1440, 96) + 720 - 360 + 2 * 80 + 40);
}

namespace {

WNDPROC g_controlProc = nullptr;
int g_paints = 0;

LRESULT CALLBACK CountPaints(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) ++g_paints;
  return CallWindowProcA(g_controlProc, hwnd, msg, wp, lp);
}
}  // namespace

// A text box whose text is shorter than its least height, shown in a
// window: a change paints the view a few times, and then it rests (painting
// lays out the frames, so a frame that asked for a paint on each layout
// would paint for ever).
TEST_F(WrxPaginateTest, AShortTextBoxDoesNotKeepThePageViewPainting) {
  WrxArgList a = HiddenArgs(WRX_WORDWRAP);
  a.style = WS_POPUP | WS_VISIBLE | WRX_WORDWRAP;
  a.width = 500, a.height = 400;
  a.printView = 1;
  SetArgsText(a, Numbered(60));
  HWND hwnd = CreateWrxWindow(&a);
  ASSERT_NE(hwnd, nullptr);
  windows_.push_back(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_TRUE(PageModeOn(w));
  w->curLine = 4, w->curCol = 0;
  ASSERT_GT(InsertDrawObject(hwnd, 0, 0, 2160, 2880, 1), 0);  // two inches, for one line
  SendMessageA(hwnd, WM_CHAR, WPARAM('x'), 0);
  g_controlProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, LONG_PTR(CountPaints)));
  g_paints = 0;
  InvalidateRect(hwnd, nullptr, TRUE);
  MSG m;
  for (int rounds = 0; rounds < 500 && PeekMessageA(&m, hwnd, 0, 0, PM_REMOVE); ++rounds) DispatchMessageA(&m);
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, LONG_PTR(g_controlProc));
  EXPECT_GE(g_paints, 1);
  EXPECT_LE(g_paints, 3) << "the view rests once painted";
}

// Scrolling from the picture of the pages: the picture holds an embedded
// control's outline, and the control window moves with the text it stands
// in.
TEST_F(WrxPaginateTest, AnEmbeddedControlScrollsWithThePictureOfThePages) {
  WrxWindow* w = ShownPrintWindow(500, 360, Numbered(200));
  ASSERT_NE(w, nullptr);
  HWND hwnd = w->hwnd;
  ASSERT_TRUE(PageModeOn(w));
  ASSERT_EQ(SetWrxCursorPos(hwnd, 6, 0, 0), 1);
  ASSERT_GT(WrxInsertControl(hwnd, "Edit", WS_CHILD | WS_BORDER, 1440, 300, 0, 2200, 1), 0);
  HWND edit = GetDlgItem(hwnd, 2200);
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(SetWrxCursorPos(hwnd, 0, 0, 0), 1);
  const int32_t step = w->fonts[0].lineHeight;
  auto down = [hwnd](int times) {
    for (int i = 0; i < times; ++i) SendMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  };
  auto top = [&] {
    RECT r{};
    GetWindowRect(edit, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  down(1);  // drawn whole
  const RECT start = top();
  const int builds = w->scrollPictureBuilds;
  down(3);
  ASSERT_GT(w->scrollPictureBuilds, builds) << "the scrolls copied from a picture";
  const RECT moved = top();
  EXPECT_EQ(moved.top, start.top - 3 * step);
  EXPECT_EQ(moved.left, start.left);
  // The picture shows where the control stands: its outline, black.
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, w->scrollPicture);
  const int32_t pictureY = moved.top - w->textRect.top + (w->vScrollPos - w->pageTops[size_t(w->scrollPictureFirst)]);
  const int32_t pictureX = moved.left + w->hOffset;
  EXPECT_EQ(GetPixel(memory, pictureX + 20, pictureY) & 0xFFFFFF, 0u) << "the outline's top";
  SelectObject(memory, old);
  DeleteDC(memory);
}

// Line down and up in page mode: within a page the caret moves while the
// line shows whole; across a page's edge the cursor goes to the next or the
// previous page and the view puts it at half the window's height.
TEST_F(WrxPaginateTest, LineStepsAcrossAPageEdgeShowTheCursorAtHalfTheWindow) {
  WrxWindow* w = PrintWindow(Numbered(200));
  ASSERT_TRUE(PageModeOn(w));
  ASSERT_GE(w->pageCount, 3);
  const int32_t half = w->textRect.top + w->textHeight / 2;
  auto windowY = [w] { return CalcLineY(w, w->curLine) - w->vScrollPos; };

  // A step inside the page, the line on view: only the caret moves.
  w->vScrollPos = 0;
  CreateFrames(w);
  w->curLine = 2, w->curCol = 0;
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_DOWN, 0);
  EXPECT_EQ(w->curLine, 3);
  EXPECT_EQ(w->vScrollPos, 0);

  const int32_t last = PageFirstLine(w, 2) - 1;  // the second page's last line
  struct Step {
    const char* name;
    int32_t from, command, key, to, page;
  } steps[] = {
      {"down from a page's last line", last, WRX_CMD_DOWN, VK_DOWN, last + 1, 2},
      {"up from a page's first line", last + 1, WRX_CMD_UP, VK_UP, last, 1},
  };
  for (const Step& st : steps) {
    // The command, and the arrow key the user presses.
    for (bool byKey : {false, true}) {
      SCOPED_TRACE(std::string(st.name) + (byKey ? " by key" : " by command"));
      // The line the cursor leaves on view near the window's bottom.
      w->vScrollPos = std::max<int32_t>(0, CalcLineY(w, st.from) - w->textRect.bottom + 2 * kLine);
      CreateFrames(w);
      w->curLine = st.from, w->curCol = 0;
      w->currentPage = PageOfLine(w, st.from);
      if (byKey) {
        SendMessageA(w->hwnd, WM_KEYDOWN, WPARAM(st.key), 1);
        SendMessageA(w->hwnd, WM_KEYUP, WPARAM(st.key), 1 | (1u << 30) | (1u << 31));
      } else {
        SendMessageA(w->hwnd, WM_COMMAND, st.command, 0);
      }
      EXPECT_EQ(w->curLine, st.to);
      EXPECT_EQ(w->currentPage, st.page);
      EXPECT_EQ(windowY(), half);
      EXPECT_EQ(w->cursorOffset, half);
    }
  }
}

// Going to a line in page mode brings its page on view: the line at the
// window's top, or at half its height when the caller does not keep it there.
TEST_F(WrxPaginateTest, GoingToALineInPageModeShowsItsPage) {
  WrxWindow* w = PrintWindow(Numbered(200));
  ASSERT_TRUE(PageModeOn(w));
  ASSERT_GE(w->pageCount, 3);
  const int32_t line = PageFirstLine(w, 2) + 4;  // on the third page
  struct Case {
    int keep;
    int32_t windowY;
  } cases[] = {{1, w->textRect.top}, {0, w->textRect.top + w->textHeight / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    w->vScrollPos = 0;
    w->currentPage = 0;
    CreateFrames(w);
    ASSERT_EQ(WrxGoToLine(w->hwnd, line, c.keep), 1);
    EXPECT_EQ(w->curLine, line);
    EXPECT_EQ(w->currentPage, 2);
    EXPECT_EQ(CalcLineY(w, line) - w->vScrollPos, c.windowY);
    EXPECT_GE(GetLineFrameId(w, line), 0) << "the page view holds the line";
  }
}

// While the headers and footers are edited, the start of the document is the
// first page's header text (not its delimiter, which takes no typing) and its
// end is the last page.
TEST_F(WrxPaginateTest, DocumentStartAndEndWhileEditingHeadersAndFooters) {
  WrxWindow* w = PrintWindow(Numbered(200));
  ASSERT_TRUE(PageModeOn(w));
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_HDRFTREDIT, 0);
  ASSERT_EQ(w->hdrFtrEdit, 1);
  ASSERT_GE(w->pageCount, 3);
  ASSERT_EQ(LineText(w->hwnd, 0), "\x11") << "the header's delimiter";
  ASSERT_TRUE(IsHdrFtrLine(w, 1));
  // From the body of the last page, and from the header while the view shows
  // the last page.
  for (const bool inHeader : {false, true}) {
    SCOPED_TRACE(inHeader);
    SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_FILEEND, 0);
    EXPECT_EQ(w->curLine, w->lineCount - 1);
    EXPECT_EQ(w->currentPage, w->pageCount - 1) << "the end is on the last page";
    if (inHeader) w->curLine = 1, w->curCol = 0;
    SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_FILEBEGIN, 0);
    EXPECT_EQ(w->curLine, 1) << "the header's own line";
    EXPECT_EQ(w->curCol, 0);
    EXPECT_EQ(w->currentPage, 0) << "on the first page";
    EXPECT_LT(w->vScrollPos, PageTopY(w, 1)) << "the view shows the first page";
  }
}

// A row is as tall on the page as it is drawn: its minimum height and its
// cells' borders count, so rows of an inch move to the next page once the
// page is full instead of running past its bottom.
TEST_F(WrxPaginateTest, TableRowsTakeTheirMinimumHeightAndBordersOnThePage) {
  WrxWindow* w = PrintWindow("\r\n");
  w->curLine = 0, w->curCol = 0;
  ASSERT_EQ(TableParam(w->hwnd, 10, 2, 0), 1);
  ASSERT_EQ(RowHeightParam(w->hwnd, 1440, 1, 0), 1);
  Repaginate(w, 0, 0, 0, 0);
  // Rows of 96 pixels and a row-end line of 20: seven on a page of 864.
  ASSERT_GE(w->pageCount, 2);
  EXPECT_EQ(PageFirstLine(w, 1), 7 * 3);
  // Borders of 90 twips (6 pixels) above and below each cell on rows that
  // need no minimum. Where two rows line up, the edge between them counts
  // once: half (3 pixels) in each row. The first row takes 6 + 20 + 3 and
  // its row end 20; every further row 3 + 20 + 3 + 20: eighteen rows on the
  // first page.
  WrxWindow* v = PrintWindow("\r\n");
  v->curLine = 0, v->curCol = 0;
  ASSERT_EQ(TableParam(v->hwnd, 20, 2, 0), 1);
  ASSERT_EQ(CellBorderParam(v->hwnd, 4, 90, 90, 0, 0, 0), 1);
  Repaginate(v, 0, 0, 0, 0);
  ASSERT_GE(v->pageCount, 2);
  EXPECT_EQ(PageFirstLine(v, 1), 18 * 3);
  EXPECT_EQ(v->rows[size_t(v->cells[size_t(v->lines[0]->cell)].row)].height, 6 + 20 + 3);
  EXPECT_EQ(v->rows[size_t(v->cells[size_t(v->lines[3]->cell)].row)].height, 3 + 20 + 3);
  // Rows that do not line up (every other one moved right) share no edge:
  // 20 + 12 for the cells, 20 for the row end, sixteen rows.
  for (size_t k = 1; k < v->rows.size(); k += 2)
    if (v->rows[k].inUse) v->rows[k].left = 720;
  Repaginate(v, 0, 0, 0, 0);
  EXPECT_EQ(PageFirstLine(v, 1), 16 * 3);
  // The wider of two borders decides a shared edge: 180 twips (12 pixels)
  // under every cell and 90 over it count 6 on each side.
  for (size_t k = 1; k < v->rows.size(); ++k) v->rows[k].left = 0;
  for (size_t k = 1; k < v->cells.size(); ++k) v->cells[k].borderWidths[1] = 180;
  Repaginate(v, 0, 0, 0, 0);
  EXPECT_EQ(v->rows[size_t(v->cells[size_t(v->lines[3]->cell)].row)].height, 6 + 20 + 6);
}

// A cell that spans rows raises its own row only by what the rows below it
// leave uncovered, and a cell continuing a merged one counts no height.
TEST_F(WrxPaginateTest, SpanningAndMergedCellsCountOnceInTheRowHeights) {
  WrxWindow* w = PrintWindow("\r\n");
  w->curLine = 0, w->curCol = 0;
  ASSERT_EQ(TableParam(w->hwnd, 3, 2, 0), 1);  // row r: cells at 3r, 3r+1, its end at 3r+2
  auto lines = [](int n) {
    std::string t = "a";
    for (int i = 1; i < n; ++i) t += "\r\na";
    return t;
  };
  auto fill = [w](int32_t line, const std::string& text) {
    SetWrxCursorPos(w->hwnd, line, 0, 0);
    ASSERT_EQ(WrxInsertBuffer(w->hwnd, text.c_str(), 0), 1);
  };
  // From the bottom up, so the lines above keep their places.
  fill(7, lines(15));  // row 2, second cell
  fill(6, lines(40));  // row 2, first cell: continues the spanning cell
  fill(4, lines(15));  // row 1, second cell
  fill(3, lines(40));  // row 1, first cell: continues the spanning cell
  fill(0, lines(30));  // row 0, first cell: spans the three rows
  Repaginate(w, 0, 0, 0, 0);
  std::vector<int32_t> rows, cells;
  for (int32_t k = 0; k < w->lineCount; ++k) {
    const int32_t c = w->lines[k]->cell;
    if (!c || (k > 0 && w->lines[k - 1]->cell == c)) continue;
    if (std::find(rows.begin(), rows.end(), w->cells[size_t(c)].row) == rows.end())
      rows.push_back(w->cells[size_t(c)].row);
    if (w->cells[size_t(c)].previous <= 0) cells.push_back(c);
  }
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(cells.size(), 3u);
  w->cells[size_t(cells[0])].rowSpan = 3;
  w->cells[size_t(cells[1])].flags |= 16;
  w->cells[size_t(cells[2])].flags |= 16;
  Repaginate(w, 0, 0, 0, 0);
  // The rows below take 300 each, which covers the spanning cell's 600:
  // its row is as high as its other cell.
  EXPECT_EQ(w->rows[size_t(rows[0])].height, kLine);
  EXPECT_EQ(w->rows[size_t(rows[1])].height, 15 * kLine);
  EXPECT_EQ(w->rows[size_t(rows[2])].height, 15 * kLine);
  EXPECT_EQ(w->pageCount, 1) << "three rows, their ends and the last line: 700 pixels";
  // A spanning cell taller than the rows it spans: the rest goes to its row.
  fill(0, lines(30));  // 59 lines now
  Repaginate(w, 0, 0, 0, 0);
  EXPECT_EQ(w->rows[size_t(rows[0])].height, 59 * kLine - 2 * 15 * kLine);
  SetWrxModify(w->hwnd, 0);
}

// Paragraphs that become a header or a footer leave the body: the page
// count and page breaks a host reads right after the change, before any
// paint, already leave them out; taking the bit off brings them back.
TEST_F(WrxPaginateTest, HeaderAndFooterBitsRepaginateAtOnce) {
  WrxWindow* w = PrintWindow(Numbered(60));
  ASSERT_EQ(w->pageCount, 2);
  const std::vector<int32_t> before = FirstLines(w);
  auto pagesSeen = [w] {
    WrxFieldRec f{};
    EXPECT_EQ(GetWrxFieldAt(w->hwnd, &f, 0), 1);
    return f.pageCount;
  };
  struct Case {
    int bits, on, repaint, pages;
  } cases[] = {{PF_HEADER, 1, 0, 1}, {PF_HEADER, 0, 0, 2}, {PF_FOOTER, 1, 1, 1}, {PF_FOOTER, 0, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.on ? " on" : " off") + (c.repaint ? ", painted" : ""));
    // Twenty lines out of the body leave 40, one page.
    w->hilight = 1, w->hlFirstLine = 10, w->hlLastLine = 29, w->hlFirstCol = w->hlLastCol = 0;
    ASSERT_EQ(SetWrxParaFlags(w->hwnd, c.bits, c.on, c.repaint), 1);
    EXPECT_EQ(pagesSeen(), c.pages);
    if (c.pages == 2) {
      EXPECT_EQ(FirstLines(w), before);
    }
  }
}

namespace {

// The frames on view of page `page` (the view scrolled to its top).
std::vector<WrxTextFrame> PageFrames(WrxWindow* w, int32_t page) {
  w->vScrollPos = PageTopY(w, page) - w->textRect.top;
  w->textFrameCount = 0;
  EXPECT_EQ(CreateFrames(w), 1);
  std::vector<WrxTextFrame> out;
  for (int32_t f = 0; f < w->textFrameCount; ++f)
    if (wrxpage::PageAtY(w->pageTops, FrameTop(w->textFrames[f]) - w->textRect.top) == page)
      out.push_back(w->textFrames[f]);
  return out;
}

// The top of the first frame holding body text, from its page's top.
int32_t BodyTop(WrxWindow* w, int32_t page) {
  for (const WrxTextFrame& fr : PageFrames(w, page))
    if (!fr.noText && !fr.paraFrame && !IsHdrFtrLine(w, fr.firstLine)) return FrameTop(fr) - PageTopY(w, page);
  return -1;
}

int HeaderFrames(WrxWindow* w, int32_t page) {
  int count = 0;
  for (const WrxTextFrame& fr : PageFrames(w, page))
    count += !fr.noText && !fr.paraFrame && IsHdrFtrLine(w, fr.firstLine) &&
             (w->paras[size_t(w->lines[fr.firstLine]->para)].flags & PF_HEADER);
  return count;
}
}  // namespace

// A text box placed by its paragraph goes down with it when lines are
// typed above, and its page position is written back; one placed by the
// page or the margin stays where it is.
TEST_F(WrxPaginateTest, ATextBoxPlacedByItsParagraphFollowsItWhenTextIsTypedAbove) {
  struct Case {
    const char* name;
    int base;
    bool follows;
  } cases[] = {{"by its paragraph", 2, true}, {"by the margin", 1, false}, {"by the page", 0, false}};
  for (const Case& c : cases) {
    WrxWindow* w = PrintWindow(Numbered(30));
    ASSERT_TRUE(PageModeOn(w));
    w->curLine = 10, w->curCol = 0;
    // 240 twips (16 pixels) below the top of "line 10".
    const int frame = InsertDrawObject(w->hwnd, 0, 240, 1440, 720, 1);
    ASSERT_GT(frame, 0);
    ASSERT_EQ(ObjectPosParam(w->hwnd, frame, c.base), 1) << c.name;
    auto boxTop = [&] {
      for (const WrxTextFrame& fr : PageFrames(w, 0))
        if (fr.paraFrame == frame) return FrameTop(fr) - PageTopY(w, 0);
      return -1;
    };
    const int32_t before = boxTop();
    EXPECT_EQ(before, 96 + 10 * kLine + 16) << c.name;
    w->curLine = 2, w->curCol = 0;
    for (int i = 0; i < 3; ++i) SendMessageA(w->hwnd, WM_CHAR, WPARAM('\r'), 0);
    ASSERT_EQ(LineText(w->hwnd, 5).substr(0, 6), "line 2") << c.name << ": three lines typed above";
    const int32_t after = boxTop();
    EXPECT_EQ(after - before, c.follows ? 3 * kLine : 0) << c.name;
    if (c.follows) {
      EXPECT_EQ(FrameWordValue(w, frame, 2), MulDiv(13 * kLine, 1440, 96) + 240)
          << "its page y from the top margin: under thirteen lines";
      EXPECT_EQ(FrameWordValue(w, frame, 3), 240) << "still 240 twips below its paragraph";
    }
  }
}

// Pages show their header and footer while they are viewed or edited;
// otherwise the body starts at the top margin. The page breaks stay where
// paper has them.
TEST_F(WrxPaginateTest, HeadersShowOnlyWhileViewedOrEdited) {
  WrxWindow* w = PrintWindow(Numbered(100));
  ASSERT_EQ(CreateHdrFtr(w, 256, 0), 1);
  ASSERT_EQ(CreateHdrFtr(w, 512, 0), 1);
  RecalcSections(w);
  for (int32_t line : {w->sectionPages[0].hdrFirst + 1, w->sectionPages[0].ftrFirst + 1}) {
    w->curLine = line, w->curCol = 0;
    for (char c : std::string("Running")) SendMessageA(w->hwnd, WM_CHAR, WPARAM(c), 0);
  }
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  ASSERT_TRUE(PageModeOn(w));
  const std::vector<int32_t> pages = FirstLines(w);
  struct Step {
    const char* name;
    int command;  // 0: as it is
    bool shown;
  } steps[] = {
      {"neither viewed nor edited", 0, false},
      {"viewed", WRX_CMD_HDRFTRVIEW, true},
      {"view off, still edited: shown dimmed", WRX_CMD_HDRFTRVIEW, true},
      {"editing off", WRX_CMD_HDRFTREDIT, false},
  };
  for (const Step& s : steps) {
    if (s.command) SendMessageA(w->hwnd, WM_COMMAND, s.command, 0);
    for (int32_t page : {0, 1}) {
      EXPECT_EQ(HeaderFrames(w, page), s.shown ? 1 : 0) << s.name << ", page " << page;
      EXPECT_EQ(BodyTop(w, page), 96 + (s.shown ? kLine : 0)) << s.name << ", page " << page;
    }
    const int32_t line = PageFirstLine(w, 1) + 2;
    EXPECT_EQ(CalcLineY(w, line), PageTopY(w, 1) + 96 + (s.shown ? 3 : 2) * kLine) << s.name;
    EXPECT_EQ(FirstLines(w), pages) << s.name;
  }
}

// A section without a header of its own shows the nearest earlier
// section's, and its body starts under it.
TEST_F(WrxPaginateTest, ASectionWithoutAHeaderShowsTheOneBefore) {
  WrxWindow* w = PrintWindow(
      "{\\rtf1\\ansi\\sectd\\sbkpage{\\header\\pard Top line\\par}\\pard First\\par"
      "\\sect\\sectd\\sbkpage\\pard Second\\par\\sect\\sectd\\sbkpage\\pard Third\\par}");
  RecalcSections(w);
  ASSERT_EQ(w->sections.size(), 3u);
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_HDRFTREDIT, 0);  // page mode, headers edited
  ASSERT_TRUE(w->arg.pageMode && w->hdrFtrEdit);
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  ASSERT_EQ(w->pageCount, 3);
  const int32_t header = w->sectionPages[size_t(PageSection(w, 0))].hdrFirst + 1;
  ASSERT_EQ(LineText(w->hwnd, header).substr(0, 8), "Top line");
  const int32_t height = GetLineHeight(w, header);
  ASSERT_GT(height, 0);
  for (int32_t page = 0; page < 3; ++page) {
    int shown = 0;
    for (const WrxTextFrame& fr : PageFrames(w, page)) shown += !fr.noText && fr.firstLine == header;
    EXPECT_EQ(shown, 1) << "page " << page << " shows the first section's header";
    EXPECT_EQ(BodyTop(w, page), 96 + height) << "page " << page;
  }
}

// A text box anchored in the footer is a frame of its own on every page on
// view, and its lines are no part of the footer's text.
TEST_F(WrxPaginateTest, ATextBoxInTheFooterStandsApartFromItsText) {
  WrxWindow* w = PrintWindow(
      "{\\rtf1\\ansi{\\footer\\pard Foot text\\par"
      "\\pard{\\do\\dobxmargin\\dobypara\\dptxbx\\dptxbxmar60{\\dptxbxtext\\pard Boxed\\par}\\dpx360\\dpy0"
      "\\dpxsize2160\\dpysize720}Foot end\\par}"
      "\\pard Body\\par}");
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_HDRFTREDIT, 0);
  ASSERT_TRUE(w->arg.pageMode && w->hdrFtrEdit);
  int32_t boxed = -1;
  for (int32_t k = 0; k < w->lineCount && boxed < 0; ++k)
    if (LineText(w->hwnd, k).substr(0, 5) == "Boxed") boxed = k;
  ASSERT_GE(boxed, 0);
  const int32_t frame = w->lines[boxed]->frame;
  ASSERT_GT(frame, 0);
  ASSERT_TRUE(IsHdrFtrLine(w, boxed));
  int boxes = 0, footerText = 0;
  for (const WrxTextFrame& fr : PageFrames(w, 0)) {
    if (fr.noText) continue;
    if (fr.paraFrame == frame) {
      ++boxes;
      EXPECT_EQ(fr.firstLine, boxed);
      EXPECT_EQ(FrameLeft(fr), 120 + MulDiv(360, 96, 1440)) << "x from the margin";
      EXPECT_GT(FrameTop(fr) - PageTopY(w, 0), 96 + 864 - 3 * kLine) << "down in the footer";
      continue;
    }
    if (IsHdrFtrLine(w, fr.firstLine)) {
      ++footerText;
      EXPECT_TRUE(boxed < fr.firstLine || boxed > fr.lastLine) << "the box's line in the footer's text";
    }
  }
  EXPECT_EQ(boxes, 1);
  EXPECT_GE(footerText, 1);
}

// In page mode a step right past the window's right edge moves the view by
// the character stepped onto, and a step left past its left edge by the
// character before the cursor: the page does not jump by half a window.
TEST_F(WrxPaginateTest, StepsPastTheWindowsEdgeMoveThePageByACharacter) {
  WrxWindow* w = ShownPrintWindow(400, 300, std::string(70, 'm') + "\r\n" + Numbered(5));
  ASSERT_NE(w, nullptr);
  HWND hwnd = w->hwnd;
  ASSERT_TRUE(PageModeOn(w));
  ASSERT_GT(GetPageWidthPixels(w), w->textWidth + 100) << "the page is wider than the window";
  auto x = [w](int32_t col) { return GetColumnX(w, col, 0, 0); };
  // The last column whose character ends inside the window.
  int32_t col = 0;
  while (x(col + 2) <= w->textWidth) ++col;
  ASSERT_LT(col + 2, w->lines[0]->length);
  w->curLine = 0, w->curCol = col;
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_RIGHT, 0);
  ASSERT_EQ(w->curCol, col + 1);
  EXPECT_EQ(w->hOffset, x(col + 2) - x(col + 1)) << "by the character's width";
  EXPECT_GE(w->hOffset + w->textWidth, x(col + 2)) << "which shows it whole";
  const int32_t once = w->hOffset;
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_RIGHT, 0);
  EXPECT_EQ(w->hOffset, once + (x(col + 3) - x(col + 2))) << "and again by the next one";
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_LEFT, 0);
  EXPECT_EQ(w->hOffset, once + (x(col + 3) - x(col + 2))) << "a step back within the window keeps the view";

  // On to the line's end and back to its start: every step keeps the
  // character at the cursor (right) or before it (left) on view, and the
  // view moves only by that character.
  const int32_t last = w->lines[0]->length - 2;  // the last 'm'
  int rightScrolls = 0, leftScrolls = 0;
  for (int steps = 0; w->curLine == 0 && w->curCol < last && steps < 100; ++steps) {
    const int32_t before = w->hOffset;
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_RIGHT, 0);
    const int32_t c = w->curCol;
    EXPECT_LE(x(c + 1), w->hOffset + w->textWidth) << "column " << c;
    if (w->hOffset != before) {
      ++rightScrolls;
      EXPECT_EQ(w->hOffset - before, x(c + 1) - x(c)) << "column " << c;
    }
  }
  // Over the line's end to the next line's start, and back.
  for (int steps = 0; w->curLine == 0 && steps < 5; ++steps) SendMessageA(hwnd, WM_COMMAND, WRX_CMD_RIGHT, 0);
  ASSERT_EQ(w->curLine, 1);
  EXPECT_EQ(w->hOffset, std::max(0, GetColumnX(w, 1, 1, 0) - w->textWidth)) << "the next line's start on view";
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_LEFT, 0);
  ASSERT_EQ(w->curLine, 0);
  EXPECT_LE(x(w->curCol + 1), w->hOffset + w->textWidth) << "back at the line's end, on view";
  EXPECT_GE(x(w->curCol - 1), w->hOffset);
  for (int steps = 0; w->curLine == 0 && w->curCol > 1 && steps < 100; ++steps) {
    const int32_t before = w->hOffset;
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_LEFT, 0);
    const int32_t c = w->curCol;
    EXPECT_GE(x(c - 1), w->hOffset) << "column " << c;
    if (w->hOffset != before) {
      ++leftScrolls;
      EXPECT_EQ(before - w->hOffset, std::min(x(c) - x(c - 1), before)) << "column " << c;
    }
  }
  EXPECT_EQ(w->curLine, 0);
  EXPECT_GT(rightScrolls, 5);
  EXPECT_GT(leftScrolls, 5);
}

// A footer of two lines typed with Enter takes two lines' room on every
// page, and the page shows both, whether headers are viewed or edited.
TEST_F(WrxPaginateTest, AFooterTypedOnTwoLinesIsTwoLinesHigh) {
  struct Case {
    const char* name;
    int command;
    const char* typed;
  } cases[] = {{"viewed", WRX_CMD_HDRFTRVIEW, "One\rTwo"},
               {"edited", WRX_CMD_HDRFTREDIT, "One\rTwo"},
               {"edited, Enter first", WRX_CMD_HDRFTREDIT, "\rTwo"}};
  for (const Case& c : cases) {
    WrxWindow* w = PrintWindow(Numbered(100));
    ASSERT_TRUE(PageModeOn(w));
    SendMessageA(w->hwnd, WM_COMMAND, c.command, 0);
    RecalcSections(w);
    const int32_t footer = w->sectionPages[0].ftrFirst + 1;
    ASSERT_GT(footer, 0) << c.name;
    w->curLine = footer, w->curCol = 0;
    for (const char* p = c.typed; *p; ++p) SendMessageA(w->hwnd, WM_CHAR, WPARAM(*p), 0);
    ASSERT_EQ(w->sectionPages[0].ftrLast, footer + 2) << c.name << ": two lines between the delimiters";
    EXPECT_EQ(w->sectionPages[0].footerHeight, 2 * kLine) << c.name;
    const int32_t top = PageTopY(w, 0) + 96 + 864 - 2 * kLine;
    PageFrames(w, 0);
    EXPECT_EQ(CalcLineY(w, footer), top) << c.name << ": ending at the bottom margin";
    EXPECT_EQ(CalcLineY(w, footer + 1), top + kLine) << c.name;
  }
}

namespace {

class WrxPaperTest : public WrxPaginateTest {};

// Margins that leave less than an inch of the page are cut to leave one:
// the second of the pair first, then the first.
TEST_F(WrxPaperTest, MarginsThatDoNotFitAreCutToLeaveAnInch) {
  WrxWindow* w = PrintWindow(Numbered(3));
  struct Case {
    const char* name;
    float left, right, top, bottom;  // inches to leave from the page's size
    float wantLeft, wantRight, wantTop, wantBottom;
  };
  const float width = w->sectionPages[0].pageWidth, height = w->sectionPages[0].pageHeight;
  ASSERT_GT(width, 4.0f);
  ASSERT_GT(height, 6.0f);
  const Case cases[] = {
      {"they fit", 1, 1, 1, 1, 1, 1, 1, 1},
      {"the second is cut", width / 2, width / 2, height / 2, height / 2, width / 2, width / 2 - 1, height / 2,
       height / 2 - 1},
      {"the first takes what is left", width, 1, height, 2, width - 1, 0, height - 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrxSection& s = w->sections[0];
    s.leftMargin = c.left, s.rightMargin = c.right, s.topMargin = c.top, s.bottomMargin = c.bottom;
    SetSectionPageSizes(w);
    EXPECT_NEAR(s.leftMargin, c.wantLeft, 0.001);
    EXPECT_NEAR(s.rightMargin, c.wantRight, 0.001);
    EXPECT_NEAR(s.topMargin, c.wantTop, 0.001);
    EXPECT_NEAR(s.bottomMargin, c.wantBottom, 0.001);
  }
}

}  // namespace
