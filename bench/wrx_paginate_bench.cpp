// Pagination of about 1,000 Letter pages in page mode (two fonts, headings
// kept with the next paragraph, a header and a footer, a hard page break
// every 50 pages, a table every 20, a section in two columns) in a visible
// 1000x800 window. In the same run it times:
// a full repagination (671) beside a whole-document rewrap in the same
// state; the page layout per page at 100 and at 1,000 pages; the longest
// stretch between two input tests of the timer's pass after an edit on
// page 1 (each stretch at its best of five passes), beside one 100-line
// rewrap plus one page layout (best of five); and Page Down
// (601) through every page, first pages beside last ones.
//   wrx_paginate_bench [pages]
#include "wrx/wrx.h"
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "bench/bench_check.h"
#include "bench/bench_clock.h"

namespace {

double g_lastChunk = 0;
std::vector<double> g_stretches;

void TimeChunk(WrxWindow*, int32_t) {
  const double now = Now();
  if (g_lastChunk > 0) g_stretches.push_back(now - g_lastChunk);
  g_lastChunk = now;
}

// What a message loop would have taken from the queue before the timer
// fires: the pass gives way to any key or mouse message left there.
void HandleWaitingInput() {
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
         PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
    DispatchMessageA(&m);
}

// Paragraphs for about `pages` pages of 12-point text.
std::string Document(int pages) {
  std::string text;
  const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
  for (unsigned k = 0; k < unsigned(pages) * 12; ++k) {
    if (k % 20 == 0) {
      text += "Heading " + std::to_string(k / 20) + "\r\n";
      continue;
    }
    for (int n = 0; n < 40; ++n) (text += words[(k + n * 3) % 8]) += ' ';
    text += "\r\n";
  }
  return text;
}

HWND Open(HINSTANCE instance, const std::string& text) {
  WrxArgList a{};
  a.width = 1000, a.height = 800;
  a.wordWrap = 1;
  a.printView = 1;
  a.initialLine = 1;
  a.inputKind = 'B';
  a.lineDelimiter = 13;
  a.saveType = 4;
  a.instance = instance;
  a.style = WS_POPUP | WS_VISIBLE | WRX_WORDWRAP | WRX_PRINTVIEW;
  strcpy(a.typeface, "Arial");
  a.pointSize = 12;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(h), text.data(), text.size());
  GlobalUnlock(h);
  a.bufferHandle = h;
  a.bufferSize = int32_t(text.size());
  HWND hwnd = CreateWrxWindow(&a);
  if (!hwnd) return nullptr;
  WrxWindow* w = GetWrxWindow(hwnd);
  // Every third paragraph in bold Times; headings kept with what follows.
  const int bold = SetWrxFont(hwnd, -1, 0, "Times New Roman", 14, 2, 0, 0xFFFFFF, 0, 0);
  wrxfmt::WrxParaRecord heading = w->paras[0];
  heading.flags |= PF_KEEPNEXT;
  w->paras.push_back(heading);
  const int32_t headingPara = int32_t(w->paras.size()) - 1;
  for (int32_t line = 0; line < w->lineCount; ++line) {
    if (w->lines[line]->length > 0 && w->lines[line]->text[0] == 'H') w->lines[line]->para = headingPara;
    if (line % 3) continue;
    uint8_t* ids = OpenFontCodes(w, line);
    if (!ids) continue;
    memset(ids, bold, size_t(w->lines[line]->length));
    CloseFontCodes(w, line);
  }
  // A header and a footer with a line of text each.
  CreateHdrFtr(w, 256, 0);
  CreateHdrFtr(w, 512, 0);
  RecalcSections(w);
  for (int32_t line : {w->sectionPages[0].hdrFirst + 1, w->sectionPages[0].ftrFirst + 1}) {
    w->curLine = line, w->curCol = 0;
    for (char c : std::string("Running text")) SendMessageA(hwnd, WM_CHAR, WPARAM(c), 0);
  }
  w->curLine = 0, w->curCol = 0;
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  return hwnd;
}

// Hard page breaks every 50 pages, a 4 x 3 table every 20 and a section in
// two columns over 20 pages (from the end, so that the lines of the pages
// before stay where the layout found them). The two-column section.
int32_t AddBreaksTablesAndColumns(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  const int32_t twoColumnsFirst = std::min(300, w->pageCount / 3), twoColumnsEnd = twoColumnsFirst + 20;
  for (int32_t p = w->pageCount - 1; p > 0; --p) {
    if (p == twoColumnsFirst || p == twoColumnsEnd) {
      w->curLine = PageFirstLine(w, p) + 1, w->curCol = 0;
      WrxSectBreak(hwnd, 0);
    }
    if (p % 20 == 10) {
      w->curLine = PageFirstLine(w, p) + 5, w->curCol = 0;
      TableParam(hwnd, 4, 3, 0);
    }
    if (p % 50 == 0) {
      w->curLine = PageFirstLine(w, p), w->curCol = 0;
      InsertPageBreak(hwnd, 0);
    }
  }
  RecalcSections(w);
  const int32_t twoColumns = GetLineSection(w, PageFirstLine(w, twoColumnsFirst) + 3);
  w->sections[size_t(twoColumns)].columns = 2;
  w->sections[size_t(twoColumns)].columnSpace = 0.5f;
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  return twoColumns;
}

double TimeLayout(WrxWindow* w, int rounds) {
  const double t0 = Now();
  for (int i = 0; i < rounds; ++i) LayoutPages(w);
  return (Now() - t0) / rounds / std::max(1, w->pageCount);
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? atoi(argv[1]) : 1000;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterWrxClass(instance);
  SetWrxSharedFlags(WRXF_SILENT);
  HWND hwnd = Open(instance, Document(pages));
  if (!hwnd) return fprintf(stderr, "no window\n"), 1;
  WrxWindow* w = GetWrxWindow(hwnd);
  const int32_t twoColumns = AddBreaksTablesAndColumns(hwnd);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PAGEMODE, 0);  // page mode
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  printf("%d lines, %d pages, %zu sections (section %d in %d columns)\n", w->lineCount, w->pageCount,
         w->sections.size(), twoColumns, int(w->sections[size_t(twoColumns)].columns));
  // About the pages asked for, with the two section breaks and the columns in place.
  int32_t laidOut = w->pageCount;
  if (BenchPlant()) laidOut /= 2;  // half the pages lost from the layout
  BenchCheck(laidOut >= pages * 8 / 10 && laidOut <= pages * 2, "%d pages laid out for about %d", laidOut, pages);
  BenchCheck(w->sections.size() >= 3 && w->sections[size_t(twoColumns)].columns == 2,
             "%zu sections, the two-column one has %d columns", w->sections.size(),
             int(w->sections[size_t(twoColumns)].columns));

  // Full repagination beside a whole-document rewrap, unchanged.
  double t0 = Now();
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  const double full = Now() - t0;
  t0 = Now();
  WrxRewrap(hwnd);
  const double rewrap = Now() - t0;
  BenchCheck(w->pageCount == laidOut, "an unchanged repagination made %d pages, not %d", w->pageCount, laidOut);
  printf("unchanged: repaginate %.1f ms, rewrap %.1f ms, ratio %.2f (goal 1.5)\n", full * 1e3, rewrap * 1e3,
         full / rewrap);
  // After a margin change that rewraps every line.
  w->sections[0].leftMargin += 0.25f;
  t0 = Now();
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  const double fullMargin = Now() - t0;
  w->sections[0].leftMargin -= 0.25f;
  t0 = Now();
  WrxRewrap(hwnd);
  const double rewrapMargin = Now() - t0;
  printf("margin change: repaginate %.1f ms, rewrap %.1f ms, ratio %.2f (goal 1.5)\n", fullMargin * 1e3,
         rewrapMargin * 1e3, fullMargin / rewrapMargin);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_REPAGINATE, 0);
  BenchCheck(w->pageCount == laidOut, "after the margin went back, %d pages, not %d", w->pageCount, laidOut);

  // The page layout per page at 1,000 pages and at 100.
  const double perPageLarge = TimeLayout(w, 5);
  HWND small = Open(instance, Document(std::max(1, pages / 10)));
  AddBreaksTablesAndColumns(small);
  const double perPageSmall = TimeLayout(GetWrxWindow(small), 20);
  printf("layout per page: %d pages %.2f us, %d pages %.2f us, ratio %.2f (goal 1.2)\n", w->pageCount,
         perPageLarge * 1e6, GetWrxWindow(small)->pageCount, perPageSmall * 1e6, perPageLarge / perPageSmall);
  DestroyWindow(small);

  // The timer's pass after an edit on page 1: the longest stretch between
  // two input tests (the last one ends with the layout of every page)
  // beside one 100-line rewrap plus one layout. A stretch of
  // 0.1 ms on a busy machine is often stretched by the scheduler, so the
  // pass runs five times after the same edit and each stretch counts at its
  // best (a chunk slow every time stays slow), as the baseline counts its
  // best of five. A pass before them, not counted, starts from the state the
  // layouts above left (it rewraps one chunk more).
  constexpr int kPasses = 5;
  std::vector<double> best;  // the best of each stretch, by its place in the pass
  double longestOnce = 0;
  int passes = 0;
  bool samePasses = true;
  for (int round = -1; round < kPasses; ++round) {
    w->curLine = 60, w->curCol = 0;
    SendMessageA(hwnd, WM_CHAR, 'x', 0);
    g_wrxPaginateHooks.chunkDone = TimeChunk;
    g_stretches.clear();
    passes = 0;
    // A stretch runs from the loop's input test to the pass's next one, or to
    // its return after the layout of every page that ends it.
    int more = 0;
    do {
      HandleWaitingInput();
      g_lastChunk = Now();
      more = Repaginate(w, 1, 0, 0, 0);
      TimeChunk(w, -1);
    } while (more && ++passes < 100000);
    g_wrxPaginateHooks.chunkDone = [](WrxWindow*, int32_t) {};
    BenchCheck(passes < 100000 && !g_stretches.empty(), "the timer's pass did not finish (%d calls, %zu input tests)",
               passes + 1, g_stretches.size());
    if (round < 0) continue;
    if (round == 0) best = g_stretches;
    samePasses = samePasses && g_stretches.size() == best.size();
    for (size_t i = 0; i < std::min(best.size(), g_stretches.size()); ++i) best[i] = std::min(best[i], g_stretches[i]);
    for (double t : g_stretches) longestOnce = std::max(longestOnce, t);
  }
  BenchCheck(samePasses, "the passes after the same edit took different numbers of chunks");
  std::sort(best.begin(), best.end());
  const double longest = best.empty() ? 0 : best.back();
  const double median = best.empty() ? 0 : best[best.size() / 2];
  double step = 1e9;
  for (int round = 0; round < kPasses; ++round) {
    t0 = Now();
    w->curLine = 200, w->curCol = 0;
    WordWrap(w, 200, 100);
    LayoutPages(w);
    step = std::min(step, Now() - t0);
  }
  printf(
      "timer pass: %d calls, %zu input tests; longest stretch %.2f ms (median %.2f ms), one 100-line rewrap + "
      "layout %.2f ms, ratio %.2f (goal 1.5)\n",
      passes + 1, best.size(), longest * 1e3, median * 1e3, step * 1e3, longest / step);
  printf("  each stretch at its best of %d passes; the longest of any one pass %.2f ms, ratio %.2f (information)\n",
         kPasses, longestOnce * 1e3, longestOnce / step);

  // Page Down through every page.
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_FILEBEGIN, 0);
  WrxRefreshWindow(hwnd, 1);
  std::vector<double> times;
  int presses = 0;
  while (w->vScrollPos < SumPageHeights(w, 0, w->pageCount) - w->textHeight && presses < pages * 4) {
    t0 = Now();
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PAGEDOWN, 0);
    UpdateWindow(hwnd);
    times.push_back(Now() - t0);
    ++presses;
  }
  // Page Down went through every page to the end.
  BenchCheck(w->vScrollPos >= SumPageHeights(w, 0, w->pageCount) - w->textHeight && presses > 0,
             "Page Down stopped after %d presses of %d pages", presses, w->pageCount);
  const size_t n = std::min<size_t>(20, times.size() / 2);
  double first = 0, last = 0, total = 0;
  for (size_t i = 0; i < n; ++i) first += times[i], last += times[times.size() - 1 - i];
  for (double t : times) total += t;
  printf("page down: %d presses, %.2f ms each; first %zu %.2f ms, last %zu %.2f ms each\n", presses,
         total / std::max(1, presses) * 1e3, n, first / std::max<size_t>(1, n) * 1e3, n,
         last / std::max<size_t>(1, n) * 1e3);
  SetWrxModify(hwnd, 0);
  DestroyWindow(hwnd);
  return BenchExitCode();
}
