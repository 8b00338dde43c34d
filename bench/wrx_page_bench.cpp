// Pages down (command 601) through a 20 MB word-wrap document in two fonts (every
// third paragraph in the second) in
// a visible 1000x800 window, and in the same run draws the same rows with one
// plain ExtTextOut each, in the row's own font (the fonts taken in turn, each
// selected once) and, as before, all in the first font. Under Wine a row of
// the bold Times costs about twice a row of the Arial, so only the first is
// the same work. Prints the first and last pages' times and the ratios,
// and where a page's time goes besides drawing: its rewraps (a page seen
// before is not wrapped again) and the caret, hidden while the rows are
// drawn and shown again at the cursor. A repaint of a page the screen holds
// as drawn leaves it; one after the screen lost it draws it again. Ratios
// are also given to the rows drawn as the control draws them, plainly: each
// in its font at its widths, filled to the edge.
//
// Under Wine what a thread draws reaches the screen when it next looks for a
// message. Every timed span, a page down's and each of the plain rows', starts
// after the pixels drawn before it reached the screen and ends with that look,
// as a message loop's: each pays for putting its own pixels there and none for
// another's. The caret calls do not put them there (the look after a page
// down costs as much as the look after the plain rows, both printed), so
// neither span stops its clock before its pixels are on the screen; a span
// that ended before the look would leave out a share that a user waits for.
// The floor's caret is also timed inside the rows' own span, hidden before
// and placed and shown after them, as a page down calls it: alone, in a loop
// of nothing else, its calls cost less than after a page of drawing.
// Then a page down is split: its rewrap (a page first seen against one seen
// before), the caret (with the focus against without), its rows and the
// rest; each figure the median of pages taken in turn, as the load moves.
// What a page down drew is checked: every row of text on the page must show
// ink in its place, the window emptied before the command.
#include "wrx/wrx.h"
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "bench/bench_check.h"
#include "bench/bench_clock.h"

namespace {

// Puts what was drawn on the screen, as the message loop's next look does.
void ShowDrawn(HWND hwnd) {
  MSG m;
  PeekMessageA(&m, hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE | PM_NOYIELD);
}

// A command's time with its pixels put on the screen, after those before;
// *shown, when given, gets the share of putting them there.
double TimeCommand(HWND hwnd, int command, double* shown = nullptr) {
  ShowDrawn(hwnd);
  const double t0 = Now();
  SendMessageA(hwnd, WM_COMMAND, WPARAM(command), 0);
  const double t1 = Now();
  ShowDrawn(hwnd);
  const double t2 = Now();
  if (shown) *shown = t2 - t1;
  return t2 - t0;
}

// The window's pixels, 32 bits each, rows from the top.
std::vector<uint32_t> Capture(HWND hwnd, int width, int height) {
  std::vector<uint32_t> pixels;
  HDC dc = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    GdiFlush();
    pixels.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(width) * size_t(height));
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(hwnd, dc);
  return pixels;
}

// Whether a row of text shows in its place: a dark pixel between its top
// and bottom (the text is black on white).
bool InkBetween(const std::vector<uint32_t>& pixels, int width, int top, int bottom) {
  for (int y = std::max(top, 0); y < bottom && size_t(y + 1) * size_t(width) <= pixels.size(); ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      if ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 3 * 128) return true;
    }
  return false;
}

// The rows of the page shown that hold text but show no ink in their place;
// *rows gets how many rows held text.
int RowsWithoutInk(HWND hwnd, WrxWindow* w, int width, int height, int* rows) {
  const std::vector<uint32_t> pixels = Capture(hwnd, width, height);
  int missing = 0;
  *rows = 0;
  int32_t y = 0;
  for (int32_t line = w->firstLine; line < w->lineCount && y < height; ++line) {
    const int32_t rowHeight = GetLineHeight(w, line);
    const WrxLine* l = w->lines[line];
    bool text = false;
    for (int32_t c = 0; c < l->length && !text; ++c) text = uint8_t(l->text[c]) > ' ';
    // A row cut by the window's bottom may show only its blank top.
    if (text && y + rowHeight <= height) {
      ++*rows;
      if (!InkBetween(pixels, width, y, y + rowHeight)) ++missing;
    }
    y += rowHeight;
  }
  return missing;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? atol(argv[1]) : 20;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterWrxClass(instance);
  SetWrxSharedFlags(WRXF_SILENT);
  std::string text;
  const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
  for (unsigned k = 0; text.size() < size_t(megabytes) * 1024 * 1024; ++k) {
    for (int n = 0; n < 14; ++n) (text += words[(k + n * 3) % 8]) += ' ';
    text += "\r\n";
  }
  WrxArgList a{};
  a.width = 1000, a.height = 800;
  a.wordWrap = 1;
  a.initialLine = 1;
  a.inputKind = 'B';
  a.lineDelimiter = 13;
  a.saveType = 4;
  a.instance = instance;
  a.style = WS_POPUP | WS_VISIBLE | WRX_WORDWRAP;
  strcpy(a.typeface, "Arial");
  a.pointSize = 12;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(h), text.data(), text.size());
  GlobalUnlock(h);
  a.bufferHandle = h;
  a.bufferSize = int32_t(text.size());
  HWND hwnd = CreateWrxWindow(&a);
  if (!hwnd) return fprintf(stderr, "no window\n"), 1;
  WrxWindow* w = GetWrxWindow(hwnd);
  long paragraphs = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++paragraphs;
  BenchCheck(w->lineCount == paragraphs || w->lineCount == paragraphs + 1, "%d lines loaded, not %ld", w->lineCount,
             paragraphs);
  if (BenchPlant()) SetWrxLine(hwnd, 0, "", nullptr);  // the first line's text dropped from the load
  // A wrapped paragraph's line ends in the paragraph mark.
  const std::string firstParagraph = text.substr(0, text.find("\r\n")) + char(WRX_PARAEND);
  const std::string firstLine = w->lineCount > 0 && w->lines[0]->text
                                    ? std::string(w->lines[0]->text, size_t(w->lines[0]->length))
                                    : std::string();
  BenchCheck(firstLine == firstParagraph, "the first line is not the document's (%zu bytes \"%s\", not %zu)",
             firstLine.size(), firstLine.c_str(), firstParagraph.size());
  // The second font: every third paragraph in bold Times.
  const int bold = SetWrxFont(hwnd, -1, 0, "Times New Roman", 14, 2, 0, 0xFFFFFF, 0, 0);
  for (int32_t line = 0; line < w->lineCount; line += 3) {
    uint8_t* ids = OpenFontCodes(w, line);
    if (!ids) continue;
    memset(ids, bold, size_t(w->lines[line]->length));
    CloseFontCodes(w, line);
  }
  WrxRefreshWindow(hwnd, 1);
  BenchCheck(GetCharFont(w, 0, 0) == bold && GetCharFont(w, 1, 0) == 0, "the second font is not on every third line");
  const int pages = argc > 2 ? atoi(argv[2]) : 400;
  std::vector<double> times, alikeTimes;
  double plainTotal = 0, ownTotal = 0, alikeTotal = 0, shownTotal = 0;
  std::vector<std::pair<int32_t, int32_t>> pageRows;  // line, y
  HDC dc = GetDC(hwnd);
  long checked = 0;
  const long pageWraps = w->paintWraps;
  const bool focused = GetFocus() == hwnd && w->caretShown;
  std::vector<double> seen, bare;
  // The look that ends a page down's span and a plain rows' span; the floor
  // with the caret called in its span.
  std::vector<double> pageShown, plainShown, floorTimes;
  long inkRows = 0, inkMissing = 0;
  int firstMissingPage = 0;
  for (int p = 0; p < pages; ++p) {
    const int32_t before = w->firstLine;
    // The window emptied first, so that only what the page down draws can
    // show as ink in its rows' places (the rows drawn plainly before it
    // stand there too).
    if (HDC clear = GetDC(hwnd)) {
      PatBlt(clear, 0, 0, 1000, 800, WHITENESS);
      ReleaseDC(hwnd, clear);
    }
    double shown = 0;
    times.push_back(TimeCommand(hwnd, WRX_CMD_PAGEDOWN, &shown));
    pageShown.push_back(shown);
    if (BenchPlant() && p == 0) {  // a control that draws no text: its rows left empty
      HDC empty = GetDC(hwnd);
      PatBlt(empty, 0, 0, 1000, 800, WHITENESS);
      ReleaseDC(hwnd, empty);
    }
    int rows = 0;
    const int missing = RowsWithoutInk(hwnd, w, 1000, 800, &rows);
    inkRows += rows;
    inkMissing += missing;
    if (missing && !firstMissingPage) firstMissingPage = p + 1;
    if (w->firstLine <= before) {
      // Only the last page may stay: no more than a window of rows after it.
      BenchCheck(w->firstLine + 80 >= w->lineCount, "page %d: Page Down left the view at line %d of %d", p + 1,
                 int(w->firstLine), w->lineCount);
      break;
    }
    // The split: the page paged down to again after a page up, with the
    // focus and then without it (no caret).
    if (focused) {
      TimeCommand(hwnd, WRX_CMD_PAGEUP);
      seen.push_back(TimeCommand(hwnd, WRX_CMD_PAGEDOWN));
      SetFocus(nullptr);
      TimeCommand(hwnd, WRX_CMD_PAGEUP);
      bare.push_back(TimeCommand(hwnd, WRX_CMD_PAGEDOWN));
      SetFocus(hwnd);
    }
    // The same rows, one ExtTextOut each, in font 0.
    ShowDrawn(hwnd);
    const double t1 = Now();
    SelectObject(dc, w->fonts[0].font);
    int32_t y = 0;
    for (int32_t line = w->firstLine; line < w->lineCount && y < 800; ++line) {
      ExtTextOutA(dc, 0, y, ETO_OPAQUE, nullptr, w->lines[line]->text, UINT(w->lines[line]->length), nullptr);
      y += GetLineHeight(w, line);
      ++checked;
    }
    ShowDrawn(hwnd);
    plainTotal += Now() - t1;
    // The same rows, one ExtTextOut each, in their own fonts: each font
    // selected once and its rows drawn.
    ShowDrawn(hwnd);
    const double t4 = Now();
    pageRows.clear();
    y = 0;
    for (int32_t line = w->firstLine; line < w->lineCount && y < 800; ++line) {
      pageRows.emplace_back(line, y);
      y += GetLineHeight(w, line);
    }
    for (int pass = 0; pass < 2; ++pass) {
      const int id = pass == 0 ? 0 : bold;
      SelectObject(dc, w->fonts[id].font);
      for (const auto& [line, top] : pageRows)
        if ((w->lines[line]->length ? GetCharFont(w, line, 0) : 0) == id)
          ExtTextOutA(dc, 0, top, ETO_OPAQUE, nullptr, w->lines[line]->text, UINT(w->lines[line]->length), nullptr);
    }
    const double t4b = Now();
    ShowDrawn(hwnd);
    plainShown.push_back(Now() - t4b);
    ownTotal += Now() - t4;
    // The same rows as the control draws them: each in its own font, at its
    // characters' widths, the row filled to the window's right edge.
    const auto drawAlike = [&] {
      int32_t top = 0;
      HFONT selected = nullptr;
      for (int32_t line = w->firstLine; line < w->lineCount && top < 800; ++line) {
        const WrxLine* l = w->lines[line];
        const int id = l->length ? GetCharFont(w, line, 0) : 0;
        if (w->fonts[id].font != selected) SelectObject(dc, selected = w->fonts[id].font);
        INT dx[WRX_MAXLINELEN];
        const int count = std::min<int>(l->length, WRX_MAXLINELEN);
        for (int k = 0; k < count; ++k) dx[k] = w->fonts[id].widths[uint8_t(l->text[k])];
        const int32_t height = GetLineHeight(w, line);
        const RECT row{0, top, 1000, top + height};
        ExtTextOutA(dc, 0, top, ETO_OPAQUE | ETO_CLIPPED, &row, l->text, UINT(count), dx);
        top += height;
      }
      GdiFlush();
    };
    if (focused) {
      // The floor in one span: the caret hidden, the rows drawn alike, the
      // caret placed elsewhere and shown, then put back (untimed) where the
      // control keeps it.
      ShowDrawn(hwnd);
      const double t7 = Now();
      HideCaret(hwnd);
      drawAlike();
      SetCaretPos(w->caretX + 1, w->caretY);
      ShowCaret(hwnd);
      ShowDrawn(hwnd);
      floorTimes.push_back(Now() - t7);
      SetCaretPos(w->caretX, w->caretY);
    }
    ShowDrawn(hwnd);
    const double t3 = Now();
    drawAlike();
    // Those rows put on the screen.
    const double t6 = Now();
    ShowDrawn(hwnd);
    shownTotal += Now() - t6;
    alikeTotal += Now() - t3;
    alikeTimes.push_back(Now() - t3);
  }
  // Painting alone: the last page asked for again, its rows already wrapped
  // and on the screen as drawn; then drawn again after the screen lost them.
  const long pagesWrapped = w->paintWraps - pageWraps;
  const int repaints = 200;
  const long repaintWraps = w->paintWraps, skippedBefore = w->paintsSkipped;
  const double t2 = Now();
  for (int k = 0; k < repaints; ++k) {
    w->paintScope = 3;
    PaintWrx(w);
    ShowDrawn(hwnd);
  }
  const double repaint = (Now() - t2) / repaints;
  const long repaintsWrapped = w->paintWraps - repaintWraps, repaintsSkipped = w->paintsSkipped - skippedBefore;
  const double t5 = Now();
  for (int k = 0; k < repaints; ++k) {
    ForgetDrawnPage(w);
    w->paintScope = 3;
    PaintWrx(w);
    ShowDrawn(hwnd);
  }
  const double redraw = (Now() - t5) / repaints;
  BenchCheck(w->paintsSkipped - skippedBefore == repaintsSkipped, "a page the screen had lost was not drawn again");
  // Where a repaint's time goes: drawing the rows alone, against the same
  // rows drawn plainly; the rest is the rewrap of the rows a paint lays out.
  std::vector<double> rowTimes;
  for (int k = 0; k < repaints; ++k) {
    ShowDrawn(hwnd);
    const double t = Now();
    DrawScreenRows(w, 0, 99);
    ShowDrawn(hwnd);
    rowTimes.push_back(Now() - t);
  }
  double drawRows = 0;
  for (double t : rowTimes) drawRows += t;
  drawRows /= repaints;
  // The caret's part of a page: hidden, placed at the cursor of another page
  // and shown, as a paint does when the window has the focus.
  double caret = 0;
  if (focused) {
    caret = Now();
    for (int k = 0; k < repaints; ++k) {
      HideCaret(hwnd);
      SetCaretPos(k % 2 ? 40 : 80, k % 2 ? 20 : 60);
      ShowCaret(hwnd);
    }
    caret = (Now() - caret) / repaints;
    ShowWrxCaret(w);
  }
  ReleaseDC(hwnd, dc);
  BenchCheck(!times.empty() && checked > 0, "no page was paged to");
  BenchCheck(inkMissing == 0 && inkRows > 0, "%ld of %ld rows of text showed no ink where a page down put them (first on page %d)",
             inkMissing, inkRows, firstMissingPage);
  const size_t n = times.size();
  if (n == 0) return BenchExitCode();
  const size_t tenth = std::max<size_t>(1, n / 10);
  double first = 0, last = 0, total = 0;
  for (size_t k = 0; k < tenth; ++k) first += times[k], last += times[n - 1 - k];
  for (double t : times) total += t;
  printf("lines %d, pages %zu, rows drawn plainly %ld, rows of text seen inked after a page down %ld of %ld\n",
         w->lineCount, n, checked, inkRows - inkMissing, inkRows);
  printf("page down: %.3f ms per page (first tenth %.3f ms, last tenth %.3f ms)\n", 1000 * total / double(n),
         1000 * first / double(tenth), 1000 * last / double(tenth));
  printf("plain ExtTextOut of the same rows in their own fonts: %.3f ms per page; all in the first font: %.3f ms\n",
         1000 * ownTotal / double(n), 1000 * plainTotal / double(n));
  const double alike = std::max(alikeTotal / double(n), 1e-9);
  printf(
      "repainting an unchanged page: %.3f ms (ratio to plain %.2f, to the rows drawn alike %.2f), %ld of %d left "
      "on the screen\n",
      1000 * repaint, repaint / std::max(ownTotal / double(n), 1e-9), repaint / alike, repaintsSkipped, repaints);
  printf("repainting a page the screen lost: %.3f ms (ratio to plain %.2f, to the rows drawn alike %.2f)\n",
         1000 * redraw, redraw / std::max(ownTotal / double(n), 1e-9), redraw / alike);
  printf("drawing its rows: %.3f ms (ratio to plain %.2f, to the rows drawn alike %.2f)\n", 1000 * drawRows,
         drawRows / std::max(ownTotal / double(n), 1e-9), drawRows / alike);
  printf("the rows as the control draws them, plainly: %.3f ms per page (ratio to plain %.2f)\n", 1000 * alike,
         alikeTotal / std::max(ownTotal, 1e-9));
  printf("of which putting them on the screen (the next look for a message): %.3f ms per page\n",
         1000 * shownTotal / double(n));
  printf("rewraps: %.2f per page paged to, %ld in %d repaints of an unchanged page\n", double(pagesWrapped) / double(n),
         repaintsWrapped, repaints);
  if (focused)
    printf("the caret hidden, placed and shown: %.3f ms (ratio to plain %.2f)\n", 1000 * caret,
           caret / std::max(ownTotal / double(n), 1e-9));
  else
    printf("the caret: none (the window has no focus)\n");
  if (focused && !seen.empty()) {
    const double fresh = Median(times), again = Median(seen), noCaret = Median(bare), rows = Median(rowTimes);
    printf(
        "a page down split (medians, ms): %.3f a page first seen = its rewrap %.3f + the caret %.3f + its rows %.3f + "
        "the rest %.3f (a page seen before %.3f, without the caret %.3f)\n",
        1000 * fresh, 1000 * (fresh - again), 1000 * (again - noCaret), 1000 * rows, 1000 * (noCaret - rows),
        1000 * again, 1000 * noCaret);
    const double alikeMedian = std::max(Median(alikeTimes), 1e-9);
    printf("ratio of the medians, page down / the rows drawn alike: %.2f (without the caret %.2f)\n",
           fresh / alikeMedian, noCaret / alikeMedian);
  }
  printf("ratio page down / plain in the rows' own fonts: %.2f (all in the first font: %.2f); last / first: %.2f\n",
         total / std::max(ownTotal, 1e-9), total / std::max(plainTotal, 1e-9), last / std::max(first, 1e-9));
  printf("ratio page down / the rows drawn alike: %.2f\n", total / std::max(alikeTotal, 1e-9));
  // The least a page down does: its rows drawn as the control draws them,
  // plainly, and with the focus the caret hidden while they are drawn, then
  // placed and shown (three calls that Wine makes round trips each).
  const double least = alike + caret, own = std::max(ownTotal / double(n), 1e-9);
  printf("floor: the rows drawn alike%s %.3f ms a page, %.2f times the plain rows in their own fonts; page down is "
         "%.2f times its floor\n",
         focused ? " and the caret hidden, placed and shown:" : ":", 1000 * least, least / own,
         total / double(n) / std::max(least, 1e-9));
  // By medians as well: a loaded machine's spikes move the means.
  const double leastMedian = Median(alikeTimes) + caret;
  printf("floor by medians: %.3f ms a page; page down's median %.3f ms is %.2f times it\n", 1000 * leastMedian,
         1000 * Median(times), Median(times) / std::max(leastMedian, 1e-9));
  printf("putting the pixels on the screen (the look that ends a span, medians): after a page down %.3f ms, after "
         "the plain rows in their own fonts %.3f ms\n",
         1000 * Median(pageShown), 1000 * Median(plainShown));
  if (!floorTimes.empty())
    printf("floor with the caret called in the rows' span, as a page down calls it: %.3f ms a page (median), %.2f "
           "times the plain rows; page down's median is %.2f times it\n",
           1000 * Median(floorTimes), Median(floorTimes) / own, Median(times) / std::max(Median(floorTimes), 1e-9));
  DestroyWindow(hwnd);
  return BenchExitCode();
}
