// The down arrow held through 1,000 paragraphs of differing tab stops and
// indents, in a shown control window with its ruler, status line and format
// toolbar beside the same window without them, in the same run. The keys are
// posted a few at a time as a held key repeats, so the ruler may wait while
// keys are queued. Goal: per step within 1.3x. "ruler", "status" or
// "toolbar" measures that one alone; a number instead is the paragraphs.
#include "wrx/wrx.h"
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "bench/bench_check.h"
#include "bench/bench_clock.h"
#include "bench/bench_dir.h"

namespace {

// The paragraphs of the document: 1,000 unless given.
int g_paragraphs = 1000;

std::string Document() {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
  for (int i = 0; i < g_paragraphs; ++i) {
    const int li = (i % 5) * 360, fi = (i % 3) * 180, ri = (i % 4) * 240;
    rtf += "\\pard\\li" + std::to_string(li) + "\\fi" + std::to_string(fi) + "\\ri" + std::to_string(ri);
    const char* kinds[] = {"", "\\tqr", "\\tqc", "\\tqdec"};
    for (int k = 0; k < 1 + i % 4; ++k)
      rtf += std::string(kinds[(i + k) % 4]) + "\\tx" + std::to_string(1440 + k * 1080 + (i % 7) * 60);
    rtf += "\\fs20 Paragraph " + std::to_string(i) + "\\tab one\\tab two\\par";
  }
  return rtf + "}";
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// Seconds per step of the cursor from the first line to the last.
double Walk(HINSTANCE instance, HWND frame, const std::string& file, DWORD extras, int* steps) {
  RECT client;
  GetClientRect(frame, &client);
  WrxArgList a{};
  a.width = client.right, a.height = client.bottom, a.initialLine = 1, a.inputKind = 'F', a.lineDelimiter = 13;
  a.saveType = 3, a.wordWrap = 1, a.vScroll = 1, a.instance = instance, a.parent = frame;
  a.style = WS_CHILD | WS_VSCROLL | WRX_VSCROLL | WRX_WORDWRAP | extras;
  a.ruler = (extras & WRX_RULER) != 0, a.statusLine = (extras & WRX_STATUSLINE) != 0;
  a.toolbar = (extras & WRX_TOOLBAR) != 0;
  snprintf(a.fileName, sizeof a.fileName, "%s", file.c_str());
  strcpy(a.typeface, "Arial");
  a.pointSize = 10;
  HWND hwnd = CreateWrxWindow(&a);
  if (!BenchCheck(hwnd != nullptr, "no control window")) return 0;
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(hwnd);
  UpdateWindow(hwnd);
  Pump();
  WrxWindow* w = GetWrxWindow(hwnd);
  const int32_t last = w->lineCount - 1;
  int count = 0;
  const double t0 = Now();
  while (w->curLine < last && count < 20000) {
    // A held key: a few repeats queue up before the window takes them.
    for (int k = 0; k < 3; ++k) PostMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 0);
    count += 3;
    Pump();
  }
  const double t = Now() - t0;
  if (BenchPlant()) w->curLine -= 1;  // a key press lost
  *steps = w->curLine;
  // 1,000 paragraphs of text, each at least one line, walked to the last.
  BenchCheck(last >= g_paragraphs - 1 && w->curLine == last,
             "the cursor reached line %d of %d (%d paragraphs expected)", int(w->curLine), int(last), g_paragraphs);
  CloseWrx(hwnd, 0);
  Pump();
  return *steps > 0 ? t / *steps : 0;
}

}  // namespace

int main(int argc, char** argv) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterWrxClass(instance);
  SetWrxSharedFlags(WRXF_SILENT);
  // A number first is the paragraphs; else the one bar to measure alone.
  const bool numbered = argc > 1 && std::isdigit(static_cast<unsigned char>(argv[1][0]));
  if (numbered) g_paragraphs = std::max(10, std::atoi(argv[1]));
  const std::string file = BenchTempPrefix() + "wrx_bars_bench.rtf";
  FILE* f = fopen(file.c_str(), "wb");
  if (!f) return 1;
  const std::string rtf = Document();
  fwrite(rtf.data(), 1, rtf.size(), f);
  fclose(f);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = "WrxBarsBench";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "WrxBarsBench", "bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 760, 520, nullptr,
                               nullptr, instance, nullptr);
  DWORD extras = WRX_RULER | WRX_STATUSLINE | WRX_TOOLBAR;
  if (argc > 1 && !numbered) {
    extras = !strcmp(argv[1], "ruler") ? WRX_RULER : !strcmp(argv[1], "status") ? WRX_STATUSLINE : WRX_TOOLBAR;
    std::printf("only the %s\n", argv[1]);
  }
  double with = 1e9, without = 1e9;
  int steps = 0;
  for (int round = 0; round < 5; ++round) {
    with = std::min(with, Walk(instance, frame, file, extras, &steps));
    without = std::min(without, Walk(instance, frame, file, 0, &steps));
  }
  std::printf("down arrow through %d lines\n", steps);
  std::printf("with ruler, status line, toolbar  %8.1f us per step\n", with * 1e6);
  std::printf("without them                      %8.1f us per step\n", without * 1e6);
  std::printf("ratio %6.2f (goal 1.3)\n", without > 0 ? with / without : 0.0);
  DestroyWindow(frame);
  DeleteFileA(file.c_str());
  return BenchExitCode();
}
