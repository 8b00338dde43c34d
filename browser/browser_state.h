// The browser's shared state (g_browser, in app/) and what it asks of the
// subsystems that come after it.
#pragma once
#include <windows.h>

#include "app/browser_state.h"
#include "resources/command_ids.h"

// The thread list's control id in the browser.
constexpr int kThreadListId = 2000;
// The frame command that a double-click in a library or composite folder sends.
constexpr int kDownloadFileCommand = IDM_DOWNLOAD_FILE;

// "Reading Mode": 3 to 7 (anything else reads as 5).
extern int MessageOrder;

// Calls into subsystems built later. Defaults do the least: no outbasket
// ghosts, no history, no frame to send commands to.
struct BrowserHooks {
  int (*getGhostKind)(long number);  // GetGhostKind
  // NextGhost: the open topic's next ghost; false at the end. *position
  // starts at -1.
  bool (*nextGhost)(int* position, long* number, bool* reply, bool* cancel);
  void (*frameCommand)(int id);                          // FrameCommand
  void (*pushHistory)(const char* folder, long number);  // PushHistory
  void (*setStatusProgress)(int percent);                // the status bar's progress value
  // A new current message is shown: its author ("" in an empty folder), for
  // the author picture.
  void (*currentMessageShown)(const char* author);
  // While the Bookmark Manager is the active window, selection walks act on
  // its selected lines: the callback for each of their messages, and the
  // number of lines; -1 when the manager is not active.
  int (*bookmarkManagerSelection)(void (*callback)(bool first, int indexSlot, int node));
};
extern BrowserHooks g_browserHooks;
extern const BrowserHooks kDefaultBrowserHooks;
