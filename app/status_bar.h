// What the subsystems' windows share of the frame's status bar and window
// placing: the counts the status bar's icon view shows, its repaint, the
// saving of a window's placement and the dialog fonts.
#pragma once
#include <windows.h>

// What the icon view shows; the browser and the message base keep it current.
struct StatusCounts {
  long thread = -1;  // -1: none
  long topic = -1;
  long total = 0;
  long mail = 0;
};
extern StatusCounts g_statusCounts;
void RepaintStatusBar();

// Keeps a window's placement (slot of g_windowPlacements) for the next start;
// with onlyState, only whether it is maximised (state 2) or minimised (1).
void SaveWindowState(HWND window, int state, int slot, bool onlyState);
// An MDI window's place kept in its slot on WM_MOVE and WM_SIZE: maximised
// or minimised as the state only, else as the window's rectangle.
void KeepWindowPlace(HWND window, int slot);

HFONT CreateDialogFont();
HFONT CreateSmallFont();
