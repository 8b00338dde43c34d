// Where the online windows open and what they remember of where the user left
// them: each under its own row of the window settings (Windows/<kind>).
#pragma once
#include <windows.h>

#include "app/status_bar.h"
#include "core/user_settings.h"

enum : int {
  kViewerWindowKind = 8,          // "Viewer": the file and library list windows
  kReviewWindowKind = 9,          // "Review": the outbasket window
  kSchedulerWindowKind = 13,      // "Scheduler"
  kModerateFlistWindowKind = 18,  // "Moderate Flist": the file window
  kConnectWindowKind = 21,        // "Connect"
};

// The create record's place: where the user left a window of this kind, else
// the system's default position at the given first size.
inline void PlaceByKind(MDICREATESTRUCTA* create, int kind, int width, int height) {
  const WindowPlacement& p = g_windowPlacements[kind];
  const bool kept = p.width > 0 && p.height > 0 && p.left != CW_USEDEFAULT;
  create->x = kept ? p.left : CW_USEDEFAULT;
  create->y = kept ? p.top : CW_USEDEFAULT;
  create->cx = kept ? p.width : width;
  create->cy = kept ? p.height : height;
  if (kept && p.show == 3) create->style |= WS_MAXIMIZE;
}

// The property that marks a window whose place is final (see PlaceIsFinal).
inline const char* const kPlaceFinalProp = "PelmoraPlaceFinal";

// Called when the window starts to close (and its property removed when it
// is destroyed): from then on it keeps the place it had. The MDI client
// restores a maximised child that goes, to maximise the next one, which is
// no choice of the user's.
inline void PlaceIsFinal(HWND window) { SetPropA(window, kPlaceFinalProp, reinterpret_cast<HANDLE>(1)); }
inline void ForgetPlaceIsFinal(HWND window) { RemovePropA(window, kPlaceFinalProp); }

// Records the window's place under its kind on WM_MOVE and WM_SIZE.
inline void KeepPlaceByKind(HWND window, UINT message, WPARAM wParam, int kind) {
  if (GetPropA(window, kPlaceFinalProp)) return;
  KeepWindowPlace(window, kind);
}

// As KeepPlaceByKind, for the messages WM_MOVE, WM_SIZE, WM_SHOWWINDOW and
// WM_DESTROY. The MDI client hides a child before it destroys it, and a
// maximised child is restored on the way: that restore is no choice of the
// user's, so a window hidden while maximised is kept as maximised.
inline void KeepShownPlaceByKind(HWND window, UINT message, WPARAM wParam, int kind) {
  static const char kHiddenZoomed[] = "PlaceHiddenZoomed";
  switch (message) {
    case WM_SHOWWINDOW:
      if (!wParam && IsZoomed(window)) SetPropA(window, kHiddenZoomed, reinterpret_cast<HANDLE>(1));
      break;
    case WM_DESTROY:
      if (RemovePropA(window, kHiddenZoomed)) g_windowPlacements[kind].show = 3;
      break;
    default:
      if (IsWindowVisible(window) && !GetPropA(window, kHiddenZoomed)) KeepWindowPlace(window, kind);
      break;
  }
}
