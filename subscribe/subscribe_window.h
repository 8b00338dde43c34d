// The subscribe window (Win32).
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

// Focuses the window when it exists, else creates it.
void OpenSubscribeWindow();
// The window, or null when none is open.
HWND SubscribeWindowHandle();
// "Join unlisted": a name to join on a service. service: a chooser entry or
// a service key to show (none: the one last used); the chooser can be
// changed only when a service is given and chooserEnabled. True when joined.
bool DoSubscribeUnlisted(const char* service, const char* name, bool chooserEnabled);
// The frame's "Join Unlisted..." for the current folder or the selected text.
void MarkSelForJoining();
struct WindowClassProcs;
// The window's class; its command goes into g_subscribeOps.
void AddSubscribeWindowClass(WindowClassProcs& procs);
struct SubscribeOps;
void AddSubscribeWindowOperations(SubscribeOps& ops);

// The virtual list box the window shows its rows in, which belongs to a
// higher layer; it fills this table at start-up. Without it the window has
// no list and is not created.
typedef void (*SubscribeDrawRow)(HWND list, int id, int row, int32_t value, HDC dc, const RECT* rect,
                                 BOOL caretWithFocus, BOOL selected);
struct SubscribeListHooks {
  // Multiple selection, and the rows drawn by the callback.
  void (*setUp)(HWND list, SubscribeDrawRow draw);
  void (*reset)(HWND list);
  void (*append)(HWND list, const int32_t* values, int count);
  // The values of the selected rows.
  std::vector<uint32_t> (*selectedValues)(HWND list);
  void (*selectAll)(HWND list);
  int (*rowCount)(HWND list);
  uint32_t (*rowValue)(HWND list, int row);
  void (*insertRow)(HWND list, int row, uint32_t value);
  void (*deleteRow)(HWND list, int row);
  int (*caret)(HWND list);
  void (*setCaret)(HWND list, int row);
  int (*topRow)(HWND list);
  void (*setTopRow)(HWND list, int row);
  int (*rowsPerPage)(HWND list);
  // Adds a row to the selection.
  void (*selectRow)(HWND list, int row);
  // The notification codes of a double click and of a selection change.
  int doubleClick;
  int selectionChange;
};
extern SubscribeListHooks g_subscribeListHooks;
extern const SubscribeListHooks kDefaultSubscribeListHooks;
