/*
 * Shares the frame's status bar and window placing: counts for the icon view, an immediate
 * repaint, placements kept in g_windowPlacements slots, and the dialog fonts. KeepWindowPlace
 * chooses between storing only a show value and storing the whole rectangle.
 */
#include "app/status_bar.h"

#include "app/shell_state.h"
#include "core/user_settings.h"

// Counts for the frame's one status bar, set by the parts that know them.
StatusCounts g_statusCounts;

void RepaintStatusBar() {
  if (!g_shell.statusBar) return;
  InvalidateRect(g_shell.statusBar, nullptr, FALSE);
  UpdateWindow(g_shell.statusBar);
}

void SaveWindowState(HWND window, int state, int slot, bool onlyState) {
  if (slot < 0 || slot >= WINDOW_KIND_COUNT || !window) return;
  WindowPlacement& place = g_windowPlacements[slot];
  if (onlyState) {
    // SIZE_MAXIMIZED (2) stores show 3 and SIZE_MINIMIZED (1) stores show 2; any other state
    // leaves the slot as it was.
    if (state == 2)
      place.show = 3;
    else if (state == 1)
      place.show = 2;
    return;
  }
  // A zoomed or iconic window's rectangle is not its restored size, so the slot keeps the last
  // restored one.
  if (IsZoomed(window) || IsIconic(window)) return;
  RECT rect;
  GetWindowRect(window, &rect);
  HWND parent = GetParent(window);
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  place.left = rect.left == CW_USEDEFAULT ? 0 : rect.left;
  place.top = rect.top == CW_USEDEFAULT ? 0 : rect.top;
  place.width = rect.right - rect.left;
  place.height = rect.bottom - rect.top;
  place.show = 1;
}

void KeepWindowPlace(HWND window, int slot) {
  if (IsZoomed(window))
    SaveWindowState(window, SIZE_MAXIMIZED, slot, true);
  else if (IsIconic(window))
    SaveWindowState(window, SIZE_MINIMIZED, slot, true);
  else
    SaveWindowState(window, SIZE_RESTORED, slot, false);
}

HFONT CreateDialogFont() {
  HDC dc = GetDC(nullptr);
  // At 96 dots per inch MulDiv(10, 96, 72) is 13, so the height is -13; a negative value asks for
  // the character height.
  int height = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(nullptr, dc);
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
}

HFONT CreateSmallFont() {
  HDC dc = GetDC(nullptr);
  int height = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(nullptr, dc);
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
}
