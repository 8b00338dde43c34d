// Colouring a 1 MB block (SetWrxColor) beside making the same block bold
// (WrxSetCharStyle, through the same character-format dispatcher) in the same
// run, each on a fresh hidden control; prints both times and their ratio
// (the goal: colour within 1.2x of bold).
#include "bench/bench_check.h"
#include "wrx/wrx.h"
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "bench/bench_clock.h"

namespace {

std::string Document(size_t bytes) {
  std::string text;
  const char* words[] = {"message ", "conference ", "topic ", "reply ", "the ", "of ", "offline ", "reader "};
  for (unsigned i = 0; text.size() < bytes; ++i) {
    std::string line;
    for (unsigned k = 0; line.size() < 64; ++k) line += words[(i * 7 + k * 3) % 8];
    text += line + "\r\n";
  }
  return text;
}

HWND Load(HINSTANCE instance, const std::string& text) {
  WrxArgList a{};
  a.width = 600, a.height = 400, a.initialLine = 1, a.inputKind = 'B', a.lineDelimiter = 13;
  a.instance = instance;
  a.style = WRX_HIDDEN | WRX_WORDWRAP;
  strcpy(a.typeface, "Arial");
  a.pointSize = 12;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(h), text.data(), text.size());
  GlobalUnlock(h);
  a.bufferHandle = h;
  a.bufferSize = int32_t(text.size());
  return CreateWrxWindow(&a);
}

// The time of `change` on the first 1 MB of a fresh document, best of three;
// false in `*ok` when the block did not take the change.
template <typename Change, typename Check>
double Time(HINSTANCE instance, const std::string& text, Change change, Check check, bool* ok) {
  double fastest = 1e9;
  for (int run = 0; run < 3; ++run) {
    HWND hwnd = Load(instance, text);
    WrxWindow* w = GetWrxWindow(hwnd);
    int32_t last = 0;
    for (long bytes = 0; bytes < (1l << 20) && last < w->lineCount - 1; ++last) bytes += w->lines[last]->length + 2;
    SelectWrxText(hwnd, 0, 0, last, 0, 0);
    if (BenchPlant()) SelectWrxText(hwnd, 0, 0, 0, 1, 0);  // the change reaches the first character alone
    const double t0 = Now();
    change(hwnd);
    fastest = std::min(fastest, Now() - t0);
    if (!check(w->fonts[GetCharFont(w, last / 2, 3)])) *ok = false;
    SetWrxModify(hwnd, 0);
    CloseWrx(hwnd, 0);
  }
  return fastest;
}

}  // namespace

int main() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterWrxClass(instance);
  SetWrxSharedFlags(WRXF_SILENT);
  const std::string text = Document(3u << 20);
  bool ok = true;
  const double colour = Time(
      instance, text, [](HWND h) { SetWrxColor(h, RGB(200, 0, 0), 0); },
      [](const WrxFont& f) { return f.textColor == RGB(200, 0, 0); }, &ok);
  const double bold = Time(
      instance, text, [](HWND h) { WrxSetCharStyle(h, 2, 1, 0); }, [](const WrxFont& f) { return (f.style & 2) != 0; },
      &ok);
  BenchCheck(ok, "the block did not take the change");
  std::printf("1 MB block: colour %8.4f s   bold %8.4f s   ratio %6.2f\n", colour, bold,
              bold > 0 ? colour / bold : 0.0);
  return BenchExitCode();
}
