// Prints a document of 100 pages (or as many as given) from a hidden
// rich-text control to the default printer (the build tree's PDF queue:
// scripts/print-queue.sh), the time in WrxPrint until EndDoc returns, beside
// one TextOut per line of the same lines, page by page, through the same
// printer context in the same run; prints both times and the ratio (the
// goal: within 2x). Then paints one preview page at "Fitted" into a window
// beside one ExtTextOut per line of that page into the same window (the
// goal: within 3x).
#include "wrx/wrx.h"
#include "wrx/wrx_block.h"

#include <winspool.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_clock.h"

namespace {

double g_endDocAt = 0;
int TimedEndDoc(HDC dc) {
  const int result = kDefaultWrxPrintHooks.endDoc(dc);
  g_endDocAt = Now();
  return result;
}

}  // namespace

// Usage: wrx_print_bench [pages, 100 unless given]
int main(int argc, char** argv) {
  const int wanted = argc > 1 && std::atoi(argv[1]) > 0 ? std::min(std::atoi(argv[1]), 400) : 100;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterWrxClass(instance);
  SetWrxSharedFlags(WRXF_SILENT);
  std::string text;
  std::vector<std::string> lines;
  // 47.9 lines a page: the last page is part full.
  for (int i = 1; i <= 4790 * wanted / 100; ++i) {
    lines.push_back("Line " + std::to_string(i) + " of the printed ledger, a row of plain words.");
    text += lines.back() + "\r";
  }
  WrxArgList a{};
  a.width = 600, a.height = 400, a.initialLine = 1, a.inputKind = 'B', a.lineDelimiter = 13, a.saveType = 4;
  a.instance = instance;
  a.style = WRX_HIDDEN | WRX_WORDWRAP;
  a.wordWrap = 1;
  strcpy(a.typeface, "Arial");
  a.pointSize = 12;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(h), text.data(), text.size());
  GlobalUnlock(h);
  a.bufferHandle = h;
  a.bufferSize = int32_t(text.size());
  // Wine lists the print server's queues, and makes one the default, when a
  // process first loads the spooler; the control reads the default from the
  // profile alone, so the spooler is asked first.
  char printer[256] = "";
  DWORD printerSize = sizeof printer;
  if (!GetDefaultPrinterA(printer, &printerSize)) {
    BenchCheck(false, "no default printer: run through bench/run.sh, or source scripts/print-queue.sh before "
               "scripts/wine-env.sh");
    return BenchExitCode();
  }
  std::printf("printer: %s\n", printer);
  HWND hwnd = CreateWrxWindow(&a);
  if (!hwnd || !WrxSetPrinter(hwnd, "", "", "", nullptr)) {
    BenchCheck(false, "the control found no printer (the default is %s)", printer);
    return BenchExitCode();
  }
  WrxWindow* w = GetWrxWindow(hwnd);
  g_wrxPrintHooks.endDoc = TimedEndDoc;
  const double start = Now();
  if (!WrxPrint(hwnd, 0)) {
    BenchCheck(false, "WrxPrint failed");
    return BenchExitCode();
  }
  const double control = g_endDocAt - start;
  int pages = int(w->printedPages);
  if (BenchPlant()) --pages;  // a page the printer never got
  std::printf("control: %d pages, %zu lines\n", pages, lines.size());
  BenchCheck(pages == wanted, "the control printed %d pages, not %d", pages, wanted);

  // The same lines, as many per page, one TextOut each, same context.
  HDC dc = w->prnDC;
  if (!dc || pages < 1) return 1;
  const size_t perPage = (lines.size() + size_t(pages) - 1) / size_t(pages);
  const int lineHeight = GetDeviceCaps(dc, LOGPIXELSY) / 6;
  const double plainStart = Now();
  DOCINFOA info{};
  info.cbSize = sizeof info;
  info.lpszDocName = "Pelmora bench";
  if (StartDocA(dc, &info) <= 0) return 1;
  HFONT font = CreateFontA(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                           0, 0, "Arial");
  for (size_t at = 0; at < lines.size(); at += perPage) {
    StartPage(dc);
    SelectObject(dc, font);
    int y = GetDeviceCaps(dc, LOGPIXELSY);
    for (size_t k = at; k < at + perPage && k < lines.size(); ++k, y += lineHeight)
      TextOutA(dc, GetDeviceCaps(dc, LOGPIXELSX), y, lines[k].c_str(), int(lines[k].size()));
    EndPage(dc);
  }
  EndDoc(dc);
  const double plain = Now() - plainStart;
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  char label[40];
  std::snprintf(label, sizeof label, "print %d pages", pages);
  std::printf("%-34s %8.3f s   TextOut %8.3f s   ratio %6.2f (goal 2)\n", label, control, plain,
              plain > 0 ? control / plain : 0.0);
  g_wrxPrintHooks = kDefaultWrxPrintHooks;

  // The preview: the control's page drawn fitted into a shown window.
  HWND shown = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr, instance, nullptr);
  if (!shown || !PrintPreview(hwnd, 0)) return 1;
  HDC screen = GetDC(shown);
  const int rounds = 20;
  double best = 1e9, bestPlain = 1e9;
  HFONT small = CreateFontA(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  for (int r = 0; r < 3; ++r) {
    double t0 = Now();
    for (int k = 0; k < rounds; ++k) PaintPreview(w, screen);
    GdiFlush();
    best = std::min(best, (Now() - t0) / rounds);
    t0 = Now();
    for (int k = 0; k < rounds; ++k) {
      HGDIOBJ old = SelectObject(screen, small);
      for (size_t i = 0; i < perPage; ++i)
        ExtTextOutA(screen, 200, 20 + int(i) * 7, 0, nullptr, lines[i].c_str(), UINT(lines[i].size()), nullptr);
      SelectObject(screen, old);
    }
    GdiFlush();
    bestPlain = std::min(bestPlain, (Now() - t0) / rounds);
  }
  // The figure counts only if the page's text was drawn.
  PaintPreview(w, screen);
  GdiFlush();
  int dark = 0;
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 600; x += 2)
      if (GetRValue(GetPixel(screen, x, y)) < 128 && GetPixel(screen, x, y) != CLR_INVALID) ++dark;
  std::printf("preview: %d dark pixels sampled\n", dark);
  BenchCheck(dark > 0, "the preview page drew no text");
  std::printf("%-34s %8.3f ms  ExtTextOut %8.3f ms   ratio %6.2f (goal 3)\n", "preview page, fitted", best * 1000,
              bestPlain * 1000, bestPlain > 0 ? best / bestPlain : 0.0);
  DeleteObject(small);
  ReleaseDC(shown, screen);
  PrintPreview(hwnd, 0);
  DestroyWindow(shown);
  DestroyWindow(hwnd);
  return BenchExitCode();
}
