// The main loop, the pre-translation of keys, the folder refresh and the
// focus walk of the MDI windows.
#include <cstring>

#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/resstr.h"
#include "core/user_settings.h"
#include "msgbase/change_detect.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "online/connect_window.h"
#include "online/outbasket_window.h"
#include "online/scheduler.h"
#include "resources/shell_ids.h"
#include "shell/commands.h"
#include "shell/startup.h"
#include "shell/status_bar.h"
#include "shell/toolbar.h"
#include "subscribe/file_window.h"
#include "subscribe/resumes.h"
#include "subscribe/subscribe_window.h"

namespace {

// One refresh at a time for the process, whichever window asked.
bool s_refreshing = false;

bool Translate(HWND window, HACCEL table, MSG* msg) {
  return window && table && TranslateAcceleratorA(window, table, msg);
}

bool IsFocusOrChildOf(HWND focus, HWND window) {
  return window && focus && (focus == window || GetParent(focus) == window);
}

bool CtrlOrAlt() { return (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000); }

bool TitleIs(HWND window, const char* title) {
  char text[64] = "";
  if (window) GetWindowTextA(window, text, sizeof text);
  return window && std::strcmp(text, title) == 0;
}

}  // namespace

bool IsRefreshing() { return s_refreshing; }

NoNestedPumping::NoNestedPumping() : was_(g_app.quitSeen) { g_app.quitSeen = true; }
NoNestedPumping::~NoNestedPumping() { g_app.quitSeen = was_; }

bool PreTranslateAppMessage(MSG* msg) {
  CheckToolTipMessage(msg);
  const AcceleratorTables& a = g_accelerators;
  HWND frame = g_shell.frame;
  HWND focus = GetFocus();
  if (focus) {
    for (const ModelessRow& row : g_modelessWindows) {
      if (!row.window || (row.window != focus && row.window != GetParent(focus))) continue;
      if (Translate(row.window, a.nonmodal, msg) || Translate(frame, a.global, msg)) return true;
    }
    HWND parent = GetParent(focus);
    if (TitleIs(parent, "ReThread Messages")) {
      if (Translate(parent, a.ctrlTab, msg) || IsDialogMessageA(parent, msg)) return true;
    }
  }
  if (FindWindowA(nullptr, "ReThread Messages") && Translate(frame, a.ctrlTab, msg)) return true;
  HWND editor = g_composeOps.ActiveEditorWindow();
  if (editor && Translate(editor, a.msgEd, msg)) return true;

  struct Row {
    HWND window;
    HACCEL table;
    bool global;
    int plainKeysControl;
  };
  const Row rows[] = {
      {g_browserOps.mbwWindow(), g_user.hideButtons ? a.join : a.butJoin, true, 4098},
      {SubscribeWindowHandle(), a.subscribe, false, 14673},
      {g_composeOps.addressBookWindow(), a.addr, false, 0},
      {ConnectWindowHandle(), a.connect, false, 0},
      {SchedulerWindowHandle(), a.sched, true, 0},
      {ResumesWindowHandle(), a.res, false, 0},
      {g_browserOps.bookmarkManagerWindow(), a.bmk, true, 0},
      {ModerateFileListWindow(), a.modFlist, true, 0},
      {OutbasketWindow(), a.review, true, 0},
      {g_shell.statusWindow, a.status, false, 0},
  };
  for (const Row& row : rows) {
    if (!IsFocusOrChildOf(focus, row.window)) continue;
    if (row.plainKeysControl && GetDlgCtrlID(focus) == row.plainKeysControl && !CtrlOrAlt()) return false;
    if (Translate(row.window, row.table, msg)) return true;
    if (row.global && Translate(frame, a.global, msg)) return true;
  }
  HWND browser = g_browserOps.browserWindow();
  if (g_browserOps.threadList() && focus && (focus == browser || IsChild(browser, focus))) {
    if (Translate(frame, a.my, msg) || Translate(frame, a.global, msg)) return true;
    if (g_browserOps.browsingComposite() && Translate(frame, a.flist, msg)) return true;
  }
  if (g_shell.mdiClient && TranslateMDISysAccel(g_shell.mdiClient, msg)) return true;
  if (focus && focus == g_shell.mdiClient && Translate(frame, a.global, msg)) return true;
  HWND portrait = g_shellOps.portraitWindow();
  if (focus && focus == portrait && Translate(portrait, a.global, msg)) return true;
  return false;
}

int RunMessageLoop() {
  SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
  MSG msg = {};
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    if (!PreTranslateAppMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // A guard caught at a window procedure outside any command ends here.
    g_app.abortPending = false;
    MSG peek;
    if (!g_app.aborted && g_browserOps.threadListRefillPending() && !PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE))
      g_browserOps.fillThreadList();
    if (g_app.quitSeen) break;
  }
  return static_cast<int>(msg.wParam);
}

namespace {
HWND ActiveMdiChild() {
  return g_shell.mdiClient ? reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0))
                           : nullptr;
}

// When the re-open brought the browser up: the active MDI child active again,
// and the browser back under the window that lay over it. A window opened
// meanwhile keeps its place.
void KeepMdiOrder(HWND active, HWND browser, HWND aboveBrowser) {
  if (!active || !IsWindow(active) || active == browser || !browser || ActiveMdiChild() != browser) return;
  if (ActiveMdiChild() != active) SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(active), 0);
  if (browser && IsWindow(browser) && aboveBrowser && IsWindow(aboveBrowser) && aboveBrowser != browser)
    SetWindowPos(browser, aboveBrowser, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Steps of the refresh that nothing may interrupt: the open topic closed and
// opened again over the re-read lists. True when the topic's log had changed.
bool RereadFoldersAndTopic() {
  NoNestedPumping noNested;
  bool logChanged = logchanged() != 0;
  bool topicOpen = g_topic.log != nullptr;
  char openName[100] = "";
  std::memcpy(openName, g_topic.openName, sizeof openName);
  if (topicOpen)
    logclose();
  else
    wtuconf();
  rduconf();
  if (topicOpen) SwitchTopic(openName);
  ReleaseOpenTopicIndex();
  g_topicOpenHooks.updateFolderView();
  if (g_browserOps.mbwWindow()) {
    g_messageBaseHooks.fillList();
    if (g_topic.log) g_messageBaseHooks.selectFolder(g_topic.openName);
  }
  EndWait();
  // What waited is shown now: the status bar's mark goes.
  g_importWaiting = false;
  RepaintStatusBar();
  setstatusid(logChanged ? IDS_FOLDER_UPDATED : IDS_FOLDER_LIST_UPDATED);
  return logChanged;
}

}  // namespace

void RefreshFolders() {
  // Before a log-in (an unattended "/build") there is no user's list to merge.
  if (!g_app.userName[0]) return;
  // Another instance making the open folder's index from the changed log
  // would be waited for here with nothing answered, and then made again:
  // the refresh waits for the next poll instead, the status bar showing
  // that changes wait, and uses that index.
  if (!ClaimOpenTopicIndex()) {
    g_importWaiting = true;
    RepaintStatusBar();
    return;
  }
  HWND focus = GetFocus();
  HWND threadList = g_browserOps.threadList();
  bool listHadFocus = focus && focus == threadList;
  // Reading the open folder again opens it in the browser, which brings the
  // browser to the front; the windows stay in their order instead (Connect
  // after a run stays over the browser).
  const HWND active = ActiveMdiChild(), browser = g_browserOps.browserWindow();
  const HWND aboveBrowser = browser && browser != active ? GetWindow(browser, GW_HWNDPREV) : nullptr;
  BeginWait();
  s_refreshing = true;
  RereadFoldersAndTopic();
  s_refreshing = false;
  KeepMdiOrder(active, browser, aboveBrowser);
  if (focus && IsWindow(focus) && (listHadFocus || IsChild(g_browserOps.browserWindow(), focus))) FocusIfActive(focus);
  UpdateCommandStates();
}
