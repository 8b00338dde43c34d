// The window classes other subsystems own, which they install before the
// shell registers them, and what every MDI child shares.
#pragma once
#include <windows.h>
#include "app/shell_ops.h"

// The window procedures of classes whose windows other subsystems build. The
// owners' procedures go in here before RegisterWindowClasses runs, which then
// registers them in the table's order; a class left null is not registered
// there (its owner may register it itself).
struct WindowClassProcs {
  WNDPROC browser;        // "Lindle Cask"
  WNDPROC outbasket;      // "Marrowfold"
  WNDPROC toolbar;        // "Quenby Gold"
  WNDPROC toolbarTip;     // "Haskel Dark"
  WNDPROC connect;        // "Corrin Pale"
  WNDPROC subscribe;      // "Harrow Mild"
  WNDPROC bookmarks;      // "Carrow Porter"
  WNDPROC resumes;        // "Tollicks Pale Ale"
  WNDPROC fileList;       // "Tandry Ale"
  WNDPROC scheduler;      // "Kestle Gold"
  WNDPROC portrait;       // "Old Wendle"
  WNDPROC messageBase;    // "Old Harl"
  WNDPROC addressBook;    // "Brackle Stout"
  WNDPROC editor;         // "Bramblewick"
  WNDPROC messageWindow;  // "Cask Reserve"
  WNDPROC libraryList;    // "Old Thistle"
  WNDPROC fontPreview;    // "Cellar Pike"
  WNDPROC tipOfTheDay;    // "Tolvey Special"
  // The shared controls registered after the table; each returns 0 on failure.
  BOOL (*registerVlbClass)(HINSTANCE);
  BOOL (*registerProgressBar)(HINSTANCE);
  BOOL (*registerTabControl)(HINSTANCE);
  BOOL (*htmlInit)(HINSTANCE);
  BOOL (*registerWrxClass)(HINSTANCE);
};
extern WindowClassProcs g_windowClassProcs;
// No owner's class; the shared controls succeed without registering, but the
// rich-text control registers itself.
extern const WindowClassProcs kDefaultWindowClassProcs;

// The default procedure of the program's MDI children: activating one loads
// the main menu for it (g_serviceConfigHooks.rebuildMainMenu).
LRESULT DefChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool IsActiveChildMaximized(HWND mdiClient);
struct WindowPlacement;
// Opens an MDI child of the class in the frame's client at a kept place
// (maximized when it was), or where the client puts new windows when the
// place is null or was never kept; the new window, or null. The window's
// WM_CREATE finds param in the MDICREATESTRUCT its CREATESTRUCT points to.
HWND OpenMdiChildAt(const char* className, const char* title, const WindowPlacement* place, LPARAM param = 0);
// The frame's open MDI child of the class, or null: how a caller outside a
// window's messages finds the window, and through it its record.
HWND FindMdiChild(const char* className);
// The record a window keeps its state in (GWLP_USERDATA): null for a null
// window, and before its creation set the record or after its end cleared it.
template <typename Record>
Record* WindowRecord(HWND window) {
  return window ? reinterpret_cast<Record*>(GetWindowLongPtrA(window, GWLP_USERDATA)) : nullptr;
}
inline void SetWindowRecord(HWND window, void* record) {
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
}
// Moves the focus to the next (or previous) control of its window; buttons
// only when the focus is on a button or a list.
void NextFocus(bool forward);
// Removes empty pop-ups and doubled, leading and trailing separators; the
// items left.
int TidyMenu(HMENU menu);
