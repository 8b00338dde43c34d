// The progress bar control "stext": range in window word 0, position in word 2.
#include <windows.h>

#include "shell/progress_bar.h"
#include "shell/progress_bar_model.h"

namespace {

// Sign-extends the 16-bit word through short. Store keeps every stored value in 0..32767, so the
// readings here are never negative.
int Word(HWND window, int offset) { return static_cast<short>(GetWindowWord(window, offset)); }

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT r;
  GetClientRect(window, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  // The 3-pixel inset keeps the blue blocks inside the sunken edge drawn just before.
  RECT inner = {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
  int width = inner.right - inner.left, height = inner.bottom - inner.top;
  // Word 2 holds the position and word 0 the range, as WM_CREATE lays them out.
  int filled = ProgressFillWidth(width, Word(window, 2), Word(window, 0));
  ProgressBlock blocks[512];
  // The array's size is passed as the limit, so the blocks written fit in the stack array.
  int n = ProgressBlocks(filled, height, blocks, 512);
  // The brush is made for each paint and deleted before EndPaint, so no GDI object outlives the
  // call.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 127));
  for (int i = 0; i < n; ++i) {
    RECT block = {inner.left + blocks[i].left, inner.top, inner.left + blocks[i].right, inner.bottom};
    FillRect(dc, &block, blue);
  }
  DeleteObject(blue);
  EndPaint(window, &paint);
}

void Store(HWND window, int offset, int value) {
  // Clamping to 0..32767 lets the value fit a signed short, so Word reads it back unchanged. For
  // example, advancing position 32760 by 20 stores 32767.
  if (value < 0) value = 0;
  if (value > 32767) value = 32767;
  SetWindowWord(window, offset, static_cast<WORD>(value));
  // Erasing and invalidating the whole client area makes the next WM_PAINT redraw the bar.
  InvalidateRect(window, nullptr, TRUE);
}

LRESULT CALLBACK ProgressBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // A new bar starts with range 100 and position 0.
      SetWindowWord(window, 0, 100);
      SetWindowWord(window, 2, 0);
      return 0;
    case PROGRESS_SET_RANGE: Store(window, 0, static_cast<int>(wParam)); return 0;
    case PROGRESS_SET_POSITION: Store(window, 2, static_cast<int>(wParam)); return 0;
    // The sum is clamped only by Store, not by the range, so the position can pass the range.
    case PROGRESS_ADVANCE: Store(window, 2, Word(window, 2) + static_cast<int>(wParam)); return 0;
    case WM_PAINT: Paint(window); return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool RegisterProgressBar(HINSTANCE instance) {
  WNDCLASSA existing;
  // Registering an existing class a second time would fail, so a class already present counts as
  // success.
  if (GetClassInfoA(instance, "stext", &existing)) return true;
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
  wc.lpfnWndProc = ProgressBarProc;
  // Word offsets 0 and 2 hold the range and the position.
  wc.cbWndExtra = 2 * sizeof(WORD);  // the range and the position
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(19));
  wc.lpszClassName = "stext";
  return RegisterClassA(&wc) != 0;
}
