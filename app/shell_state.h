// The program's top-level windows, created by the frame and read by the
// dispatcher, the menus and the toolbar.
#pragma once
#include <windows.h>

struct ShellWindows {
  HWND frame = nullptr;
  HWND mdiClient = nullptr;
  HWND statusBar = nullptr;
  HWND toolbar = nullptr;
  HMENU mainMenu = nullptr;
  HWND hidden = nullptr;        // "Mossgrove": the thread list keeps its position in its title
  HWND statusWindow = nullptr;  // "Status Information"
  WNDPROC mdiClientPrevProc = nullptr;
  bool childBeingCreated = false;
  bool menuChangeRequested = false;  // set by the menus while a child is being created
  HBRUSH shadowBrush = nullptr;      // button shadow, painted by the frame
  HBRUSH postitBrush = nullptr;      // background of the note windows
  int toolbarHeight = 0;             // 0 unless the toolbar is shown at the top
  int toolbarWidth = 0;              // 0 unless the toolbar is shown at the left
  bool toolbarShown = false;
  bool toolbarAtLeft = false;
  bool largeButtons = false;
};
extern ShellWindows g_shell;

// The modeless windows whose keys the main loop translates with `Nonmodal`:
// the File List and Library List windows, at most 8.
enum : int { MODELESS_ROWS = 8 };
struct ModelessRow {
  HWND window;
  LPARAM data;
};
extern ModelessRow g_modelessWindows[MODELESS_ROWS];
// Enters a window in a free row; false when all rows are used.
bool AddModelessWindow(HWND window);
void RemoveModelessWindow(HWND window);

// Messages the frame takes from the other parts of the program.
enum : UINT {
  MSG_MACRO_ENDED = 33068,
  MSG_POLL_NOW = 33171,
  MSG_FOLLOW_LINK = 33269,
  MSG_SAVE_BOOKMARKS = 33270,
  MSG_LOAD_BOOKMARKS = 33271,
  MSG_CONNECT = 33273,
};
