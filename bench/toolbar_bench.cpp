// Repaints a toolbar of 100 buttons (glyphs cached, one in three disabled)
// after a change of state, which composes the picture anew, beside the bar
// cleared and each button's glyph copied from one ready bitmap, in the
// same run, and prints the ratio (the goal: within 3x, and under 16 ms a
// repaint). One copy of the whole bar, and a repaint with nothing changed
// (which copies the composed picture), are printed beside it.
#include <windows.h>

#include <cstdio>

#include "bench/bench_check.h"
#include "app/shell_state.h"
#include "bench/bench_clock.h"
#include "core/appstate.h"
#include "shell/toolbar.h"

namespace {

// The 100 buttons: every glyph-table id in turn, no separators.
void FillButtons() {
  int ids[400];
  int n = ToolbarGlyphIds(ids, 400);
  int used = 0;
  for (int i = 0; used < 100; i = (i + 1) % n)
    if (ids[i] != TOOLBAR_SEPARATOR) g_toolbarButtons[used++] = ids[i];
  g_toolbarButtons[used] = 0;
}

// The colour of a pixel of the painted toolbar, to check both ways agree.
bool SameImage(HDC a, HDC b, int width, int height) {
  for (int y = 0; y < height; y += 3)
    for (int x = 0; x < width; x += 7)
      if (GetPixel(a, x, y) != GetPixel(b, x, y)) return false;
  return true;
}

}  // namespace

int main() {
  g_app.instance = GetModuleHandleA(nullptr);
  g_app.dataDir[0] = 0;
  LoadToolbarSettings("bench");
  FillButtons();
  LayoutToolbar();
  for (int i = 0; g_toolbarRows[i].id; ++i) g_toolbarRows[i].enabled = i % 3 != 0;
  const int width = 100 * 24 + 8, height = 29;

  HDC screen = GetDC(nullptr);
  HDC painted = CreateCompatibleDC(screen), cached = CreateCompatibleDC(screen), target = CreateCompatibleDC(screen);
  HBITMAP paintedBitmap = CreateCompatibleBitmap(screen, width, height);
  HBITMAP cachedBitmap = CreateCompatibleBitmap(screen, width, height);
  HBITMAP targetBitmap = CreateCompatibleBitmap(screen, width, height);
  SelectObject(painted, paintedBitmap);
  SelectObject(cached, cachedBitmap);
  SelectObject(target, targetBitmap);
  PaintToolbar(cached, width, height);  // also fills the glyph cache
  BitBlt(target, 0, 0, width, height, cached, 0, 0, SRCCOPY);

  const int rounds = 200;
  double start = Now();
  for (int i = 0; i < rounds; ++i) PaintToolbar(target, width, height);
  GdiFlush();
  double repaint = (Now() - start) / rounds;
  start = Now();
  for (int i = 0; i < rounds; ++i) BitBlt(target, 0, 0, width, height, cached, 0, 0, SRCCOPY);
  GdiFlush();
  double copy = (Now() - start) / rounds;

  // What any toolbar must do when its state changes: clear the bar and draw
  // each button's picture once, here each from one ready bitmap without a
  // selection per button: the like-for-like baseline of a composing repaint.
  start = Now();
  for (int i = 0; i < rounds; ++i) {
    RECT all = {0, 0, width, height};
    FillRect(target, &all, GetSysColorBrush(COLOR_BTNFACE));
    for (int b = 0; g_toolbarRows[b].id; ++b) {
      const ToolbarRect& r = g_toolbarRows[b].rect;
      BitBlt(target, r.left + 2, r.top + 2, 16, 15, cached, r.left + 2, r.top + 2, SRCCOPY);
    }
  }
  GdiFlush();
  double plainDraw = (Now() - start) / rounds;

  // A repaint after a change of state composes the picture again.
  start = Now();
  for (int i = 0; i < rounds; ++i) {
    g_toolbarRows[0].enabled = i % 2;
    PaintToolbar(painted, width, height);
  }
  GdiFlush();
  double recompose = (Now() - start) / rounds;
  g_toolbarRows[0].enabled = 0;
  PaintToolbar(painted, width, height);
  BitBlt(target, 0, 0, width, height, cached, 0, 0, SRCCOPY);

  if (BenchPlant()) PatBlt(painted, 0, 0, width, height, BLACKNESS);  // a repaint that lost the buttons
  bool same = SameImage(painted, cached, width, height);
  std::printf("toolbar repaint after a change of state, 100 buttons  %8.3f ms\n", recompose * 1000);
  std::printf("clearing the bar and 100 glyph copies from one bitmap %7.3f ms\n", plainDraw * 1000);
  std::printf("ratio %.2f (goal: within 3x and under 16 ms); images %s\n",
              plainDraw > 0 ? recompose / plainDraw : 0.0, same ? "agree" : "DIFFER");
  std::printf("copy of one ready bitmap                             %8.3f ms, repaint after a change: ratio %.0f\n",
              copy * 1000, copy > 0 ? recompose / copy : 0.0);
  std::printf("repaint with nothing changed (a cached pass)         %8.3f ms, ratio %.2f to the copy\n",
              repaint * 1000, copy > 0 ? repaint / copy : 0.0);
  ReleaseDC(nullptr, screen);
  BenchCheck(same, "the repaint after a change of state differs from the cached picture");
  return BenchExitCode();
}
