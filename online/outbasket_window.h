// The outbasket window "Marrowfold" (Win32): every queued action of the
// services under a heading row per service, to hold, release, delete and
// edit; also the preview a connection shows before it sends.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "online/action_file.h"
#include "resources/command_ids.h"

// Control and command ids of the window.
enum : int {
  kReviewList = 4084,
  kReviewEdit = IDM_OUTBASKET_EDIT,
  kReviewDelete = IDM_OUTBASKET_DELETE,
  kReviewHold = IDM_OUTBASKET_HOLD,
  kReviewHelp = IDM_OUTBASKET_HELP,
  kReviewCollapse = IDM_COLLAPSE_ROW,
  kReviewExpand = IDM_EXPAND_ROW,
  kReviewSelectAll = IDM_SELECT_ALL,
  kReviewNextControl = IDM_NEXT_CONTROL,
  kReviewPreviousControl = IDM_PREVIOUS_CONTROL,
  kReviewEnterKey = IDM_ENTER_KEY,
  kReviewMarkChanged = 5812,
};

// What the window needs of other windows. The defaults: no message editor
// (editing a queued message is refused until InstallOutbasketEditor), the MDI
// client of the frame, no message-base selection.
struct OutbasketWindowHooks {
  // Opens a message editor on a queued message. When the editor sends, the
  // record's lines and body are rewritten and the window gets command 5812
  // (argument 1 for the editor's Hold button); the window waits until the
  // editor is gone. Null when none opened.
  HWND (*editMessage)(HWND owner, OutbasketAction* action);
  HWND (*mdiClient)();
  // The folder selected in the message-base window; "" when none.
  const char* (*selectedFolder)();
  // Draws one of the program's named pictures ("wunreadm", "wunreadn",
  // "wscript") with its top left corner at x, y: the program's are the ones
  // the MessageBase window draws; by default the window's own small ones.
  void (*drawPicture)(HDC dc, const char* name, int x, int y);
};
extern OutbasketWindowHooks g_outbasketWindowHooks;
extern const OutbasketWindowHooks kDefaultOutbasketWindowHooks;

// Opens the window over the services (one when service is set) or a fixed
// action file. An open window is sent OK (Cancel when its last review ended
// with OK) and closes instead. In preview it returns once the window has
// gone, true when it ended with OK.
bool Review(const char* service, const char* fixedFile, int preview);
HWND OutbasketWindow();
LRESULT CALLBACK OutbasketWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The context menu of the window at a screen point.
void PopReviewMenu(HWND window, POINT screen);

// The window's list as it stands, for the tests that drive it.
ActionList* OutbasketWindowList();

struct WindowClassProcs;
struct ComposeHooks;
struct ConnectHooks;
// The outbasket's, Connect's and the scheduler's window classes; a
// connection's review of the outbasket and its due routine jobs; the
// outbasket window's table whole (its editor of queued messages, the folder
// a new action goes to).
void AddOnlineWindowClasses(WindowClassProcs& procs);
void AddOnlineConnectHooks(ConnectHooks& hooks);
OutbasketWindowHooks ProgramOutbasketWindowHooks();
struct OnlineOps;
void AddOutbasketOperations(OnlineOps& ops);
// The outbasket's and the connections' operations, built from their
// functions; start-up installs the table whole (g_onlineOps).
OnlineOps OnlineOperations();
// Edits queued messages in the program's message editor, through its
// action-editing entry and hooks.
void AddOutbasketEditorHooks(OutbasketWindowHooks& hooks);
void AddOutbasketEditorComposeHooks(ComposeHooks& hooks);
