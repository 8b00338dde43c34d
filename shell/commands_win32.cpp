// FrameCommand: one table from command id to the operation that owns it.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/child_process.h"
#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/maintenance_ops.h"
#include "app/online_ops.h"
#include "app/shell_ops.h"
#include "app/subscribe_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/folder_lookup.h"
#include "core/help.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/text1252.h"
#include "msgbase/import_queue.h"
#include "msgbase/message_ops.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "resources/menus_ids.h"
#include "shell/broadcast.h"
#include "shell/commands.h"
#include "shell/commands_table.h"
#include "shell/menus.h"
#include "shell/startup.h"
#include "shell/status_bar.h"
#include "shell/window_classes.h"

namespace {

// The view's selection as the last command found it, one command at a time.
char s_selectionText[81] = "";

// A topic counts as open exactly when its log pointer is set; the checks of an open topic below
// all go through this test.
bool TopicOpen() { return g_topic.log != nullptr; }
ActiveChild Child() { return g_shellOps.ActiveChildKind(); }

// The message is sent synchronously, so the target has handled the command when Forward returns; a
// null window drops the command silently.
void Forward(HWND window, int id, LPARAM lParam) {
  if (window) SendMessageA(window, WM_COMMAND, id, lParam);
}
// When no editor is active, the null window makes Forward drop the command.
void ToEditor(int id, LPARAM lParam) { Forward(g_composeOps.ActiveEditorWindow(), id, lParam); }
// Asks the MDI client for its active child; without a client there can be no child, so null is
// returned and ToActiveChild drops the command.
HWND ActiveMdiChild() {
  return g_shell.mdiClient ? reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}
void ToActiveChild(int id, LPARAM lParam) { Forward(ActiveMdiChild(), id, lParam); }

// The buffer is cleared first so that a view which cannot copy leaves an empty string rather than
// the previous command's text. The call gets 80 as its limit and byte 80 is zeroed afterward, so
// the buffer holds at most 80 characters however GetViewSelText fills it.
void FillSelectionText() {
  s_selectionText[0] = 0;
  if (g_browserOps.ViewCanCopy()) g_browserOps.GetViewSelText(s_selectionText, 80);
  s_selectionText[80] = 0;
}

// After log-in or log-out as administrator: the service's rules and the menu
// follow the new rights.
void AfterAdministratorChange() {
  SetMainTitle();
  // The service is the part of the open topic's name before its first colon; for example
  // "alpha:beta" gives "alpha" for LoadFolderConf.
  if (TopicOpen()) {
    char service[16] = "";
    const char* colon = std::strchr(g_topic.openName, ':');
    // The service part must leave room for the terminator in the 16-byte buffer, so it can have at
    // most 15 characters; a longer part, or a name with no colon, skips the reload while the menu
    // and status bar are still refreshed.
    if (colon && colon - g_topic.openName < static_cast<int>(sizeof service)) {
      std::memcpy(service, g_topic.openName, colon - g_topic.openName);
      service[colon - g_topic.openName] = 0;
      LoadFolderConf(service);
    }
  }
  // Runs whether or not a topic is open or a service was found.
  LoadMainMenu();
  RepaintStatusBar();
}

// Writes into out the service part of the open topic's name, or of the browser's current folder
// when no topic is open; size must be at least 1. The result is empty when there is no name or no
// colon, and a longer part is cut to size - 1 characters, e.g. "gamma:x" with size 4 gives "gam".
// Callers pass 16 bytes and hand on even an empty result.
void CurrentService(char* out, size_t size) {
  out[0] = 0;
  const char* name = TopicOpen() ? g_topic.openName : g_browserOps.CurFolderName();
  const char* colon = name ? std::strchr(name, ':') : nullptr;
  if (!colon) return;
  size_t n = static_cast<size_t>(colon - name);
  if (n >= size) n = size - 1;
  std::memcpy(out, name, n);
  out[n] = 0;
}

// Queue commands get the browser's current folder only while a topic or the message base is open;
// otherwise they get an empty folder name.
const char* FolderForQueue() {
  return TopicOpen() || g_browserOps.MessageBaseOpen() ? g_browserOps.CurFolderName() : "";
}

// While the folders are walked no message is dispatched by the file layer's
// waits: a key or a poll met there would start on a half-opened folder.
class NestedPumpingSuppressed {
 public:
  // The previous value is saved so nested guards unwind in order: an outer guard that found false
  // and an inner one that found true leave true when the inner ends and false when the outer ends.
  NestedPumpingSuppressed() : was_(g_app.quitSeen) { g_app.quitSeen = true; }
  // Writing back on destruction returns the flag to its prior state on each way out of the guarded
  // block, early returns included.
  ~NestedPumpingSuppressed() { g_app.quitSeen = was_; }

 private:
  // The flag as it was at construction, written back by the destructor.
  bool was_;
};

// The history entry is pushed before the guard exists, so only NextWaitingFolder runs with nested
// dispatch held off.
void NextFolder(int, LPARAM) {
  g_browserOps.PushHistory();
  NestedPumpingSuppressed quiet;
  NextWaitingFolder();
}

// Next Unread Message: in the open topic, else through the folders.
void NextUnread(int, LPARAM) {
  // The current place is recorded before either branch moves, including the branch that ends up
  // finding no new message.
  g_browserOps.PushHistory();
  if (TopicOpen() && g_browserOps.TopicHasUnread()) {
    // With unread messages left in the open topic, the move stays inside that topic and the folder
    // walk below is skipped.
    g_browserOps.SelectMessageAt(3);
    return;
  }
  {
    NestedPumpingSuppressed quiet;
    // The open topic is closed before the search, so a topic that is open afterward is one that
    // nextNewMessage opened; the TopicOpen test below relies on this.
    logclose();
    // Folders are refreshed only when an import was flagged and its queue has drained, so the
    // search runs over the refreshed folder list.
    if (g_importWaiting && ImportQueueEmpty()) RefreshFolders();
    g_topicOpenHooks.nextNewMessage();
  }
  // When nothing was found, the user sees the status message, the browser is closed and the cursor
  // is set back to the arrow.
  if (!TopicOpen()) {
    setstatusid(IDS_NO_NEW_MESSAGES);
    g_topicOpenHooks.closeBrowser();
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return;
  }
  // The user goes on reading with the keys: the thread list takes them.
  HWND browser = g_shellOps.WindowOf(ActiveChild::Browser);
  // An iconic browser is restored before focus moves, so the thread list that takes the keys is on
  // screen.
  if (browser && IsIconic(browser)) ShowWindow(browser, SW_RESTORE);
  if (HWND list = g_browserOps.threadList()) SetFocus(list);
}

// When the browser is already open on a topic, the command only brings the browser forward and no
// search runs. Otherwise it looks for the next new message and, if none turns up, opens the first
// conference in the list.
void ShowBrowserOrNext(int, LPARAM) {
  if (g_topicOpenHooks.browserOpen() && TopicOpen()) {
    HWND browser = g_shellOps.WindowOf(ActiveChild::Browser);
    if (browser) {
      if (IsIconic(browser)) ShowWindow(browser, SW_RESTORE);
      // Activation goes through the MDI client with WM_MDIACTIVATE, which makes the browser the
      // active MDI child.
      SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(browser), 0);
    }
    return;
  }
  {
    // This is the same search as in NextUnread, but the open topic is not closed first, and the
    // browser is left as it is when nothing turns up.
    NestedPumpingSuppressed quiet;
    if (g_importWaiting && ImportQueueEmpty()) RefreshFolders();
    g_topicOpenHooks.nextNewMessage();
  }
  // The fallback applies when the search opened nothing and the list has at least one entry; with
  // no list, or an empty one, the command ends with no change.
  if (!TopicOpen() && g_conferenceList && g_conferenceList->Count() > 0) {
    SmartPointer first;
    first.Get(*g_conferenceList, 0);
    char name[CONF_NAME_SIZE];
    // The name is copied out before Unbind and bounded to CONF_NAME_SIZE - 1 characters, so
    // SwitchTopic gets a local buffer rather than the bound element.
    std::snprintf(name, sizeof name, "%s", static_cast<const char*>(first.element));
    first.Unbind();
    SwitchTopic(name);
  }
}

// The five order commands map to reading modes by their offset from IDM_ORDER_THREADS: the first
// id gives 4 and the fourth gives 3. The row's id range must not run past the five entries of
// kOrders.
void MessageOrderCommand(int id, LPARAM) {
  static const int kOrders[] = {4, 5, 6, 3, 7};
  uint32_t order = kOrders[id - IDM_ORDER_THREADS];
  // Choosing the mode already in use returns at once, so nothing is pumped, saved or rebuilt.
  if (g_user.readingMode == order) return;
  g_user.readingMode = order;
  // With the browser closed, the new mode is only stored: pending messages are pumped, command
  // states are updated and settings are saved. With the browser open, it is rebuilt for the new
  // mode, and this branch does not call SaveSettings itself.
  if (!g_topicOpenHooks.browserOpen()) {
    PumpMessages();
    UpdateCommandStates();
    SaveSettings();
  } else {
    g_browserOps.RecreateBrowser();
  }
}

// The set index is the id's offset from IDM_BOOKMARK_SET_FIRST. An open bookmark manager is told
// to refresh, and when none is open the forward is dropped.
void BookmarkSetCommand(int id, LPARAM) {
  g_browserOps.SelectBookmarkSet(id - IDM_BOOKMARK_SET_FIRST);
  Forward(g_shellOps.WindowOf(ActiveChild::BookmarkManager), IDM_REFRESH_WINDOW, 0);
  RepaintStatusBar();
}

// Service menu items, resolved by the item's text.
void ServiceMenuCommand(int id, LPARAM lParam) {
  char text[201];
  // Items whose text cannot be read fall back to the default frame procedure, as ids with no row
  // do in FrameCommand.
  if (!MenuItemText(g_shell.mainMenu, id, text, sizeof text, false)) {
    DefFrameProcA(g_shell.frame, g_shell.mdiClient, WM_COMMAND, id, lParam);
    return;
  }
  char service[16];
  CurrentService(service, sizeof service);
  // Fixed items are matched on their full text, accelerator part included, so "View
  // Resumes...\tCtrl+R" matches only while the menu shows exactly that text; the first match runs
  // and returns.
  if (SameText1252(text, "Modify Moderators Flist")) return g_subscribeOps.OpenModerateFileList(service);
  if (SameText1252(text, "Get Conference Information")) return g_subscribeOps.MarkFolderForInfo();
  if (SameText1252(text, "Search Membership")) return g_browserOps.SearchMembership();
  if (SameText1252(text, "Remote Search")) return g_browserOps.RemoteSearch();
  if (SameText1252(text, "View Resumes...\tCtrl+R")) return g_subscribeOps.OpenResumesWindow();
  if (SameText1252(text, "Edit My Resume...")) return g_subscribeOps.ShowResume();
  // Other items are looked up among the service's script commands, bounded both by the configured
  // count and by MAX_SCRIPT_COMMANDS. The first command whose menu name matches is run by its
  // keyword, after the selection text is refreshed; an item that matches nothing does nothing.
  for (int i = 0; i < g_hconf.commandCount && i < MAX_SCRIPT_COMMANDS; ++i) {
    if (!SameText1252(text, g_hconf.commands[i].menuName)) continue;
    FillSelectionText();
    g_messageOpsHooks.makeScriptCmd(g_hconf.commands[i].keyword);
    return;
  }
}

void StartServiceWizard(int, LPARAM) {
  // WinExec returns a value above 31 on success; any lower value other than 16 shows the warning.
  UINT result = WinExec("kestrun.exe", SW_SHOWNORMAL);
  if (result < 32 && result != 16) msgwarnid(IDS_KESTRUN_FAILED);
}

// The prompt starts from the view's selection, at most 80 characters, so it always fits the
// 256-byte line. The edited line becomes the script command, and a cancelled prompt runs nothing.
void UserScript(int, LPARAM) {
  FillSelectionText();
  char line[256];
  std::snprintf(line, sizeof line, "%s", s_selectionText);
  if (askstrwnd(loadstr(IDS_USER_SCRIPT), loadstr(IDS_USER_SCRIPT), line)) g_messageOpsHooks.makeScriptCmd(line);
}

// The prompt offers the selection as the default name, and the switch happens only if findconf
// finds a folder of that name; an unknown name or a cancelled prompt changes nothing. The folder
// is unbound before the switch.
void JoinByName(int, LPARAM) {
  FillSelectionText();
  char name[256];
  std::snprintf(name, sizeof name, "%s", s_selectionText);
  if (!askstrwnd(loadstr(IDS_JOIN_CONFERENCE), loadstr(IDS_JOIN_CONFERENCE), name)) return;
  SmartPointer folder;
  if (findconf(folder, name)) {
    folder.Unbind();
    SwitchTopic(name);
  }
}

// The three message base zoom ids map by offset from IDM_MBW_ZOOM_THREAD: the first gives mode 1,
// the second 0 and the third 2. The mode is set first; then an active message base window gets
// command 1, or else the browser takes focus when a topic is open in it.
void ZoomCommand(int id, LPARAM) {
  static const int kModes[] = {1, 0, 2};
  g_browserOps.SetZoomMode(kModes[id - IDM_MBW_ZOOM_THREAD]);
  if (Child() == ActiveChild::MessageBase) {
    Forward(g_shellOps.WindowOf(ActiveChild::MessageBase), 1, 0);
  } else if (TopicOpen() && g_topicOpenHooks.browserOpen()) {
    if (HWND browser = g_shellOps.WindowOf(ActiveChild::Browser)) SetFocus(browser);
  }
}

// An active message base window refreshes itself. Otherwise a library list is requested for the
// current service, whose name may be empty.
void RefreshFileLists(int, LPARAM) {
  if (Child() == ActiveChild::MessageBase)
    return Forward(g_shellOps.WindowOf(ActiveChild::MessageBase), IDM_REFRESH_WINDOW, 0);
  char service[16];
  CurrentService(service, sizeof service);
  g_subscribeOps.RequestLibraryList(service, 0);
}

// Copy targets come in priority order: a file or library list, then an editor window, then the
// address book, then the browser. Because the editor check comes before the address book, the
// address book gets the command only when ActiveEditorWindow returns null.
void Copy(int id, LPARAM lParam) {
  ActiveChild child = Child();
  if (child == ActiveChild::FileList || child == ActiveChild::LibraryList) return ToActiveChild(id, lParam);
  if (HWND editor = g_composeOps.ActiveEditorWindow()) return Forward(editor, id, lParam);
  if (child == ActiveChild::AddressBook) return ToActiveChild(id, lParam);
  // The browser's copy is the fallback when none of the windows above takes the command.
  g_browserOps.CopyCommand();
}

// The four listed child kinds take the command themselves; anything else goes to the editor, and
// is dropped when there is none. IDM_CUT outside the browser also lands here and keeps its own id.
void Paste(int id, LPARAM lParam) {
  ActiveChild child = Child();
  if (child == ActiveChild::AddressBook || child == ActiveChild::MessageBase || child == ActiveChild::Browser ||
      child == ActiveChild::BookmarkManager)
    return ToActiveChild(id, lParam);
  ToEditor(id, lParam);
}

// Ids map by offset from IDM_MODERATOR_FIRST to the keyword sent as a script command, so the row's
// range must not run past the twelve entries; the last four offsets all give the same keyword.
void ModeratorScript(int id, LPARAM) {
  static const char* const kCommands[] = {"modss",      "hold",  "fmb1",     "fmbnew",   "fma",      "delete",
                                          "forumstats", "users", "relmerge", "relmerge", "relmerge", "relmerge"};
  g_messageOpsHooks.makeScriptCmd(kCommands[id - IDM_MODERATOR_FIRST]);
}

// OP turns an expression into an availability predicate that is evaluated at each check, so a hook
// installed after start-up makes its command available from then on. Rows with nullptr in this
// place have no predicate and are always available.
#define OP(installed) [] { return installed; }
// A command of the service's scripts is queued by the outbasket, through the
// message base's table.
// The next new message is the browser's, which the open topic calls up to.
#define NEXT_NEW_MESSAGE_SET (g_topicOpenHooks.nextNewMessage != kDefaultTopicOpenHooks.nextNewMessage)
// This is true once makeScriptCmd has been replaced by a hook other than the default; the user
// script and moderator rows depend on it.
#define SCRIPT_COMMANDS_SET (g_messageOpsHooks.makeScriptCmd != kDefaultMessageOpsHooks.makeScriptCmd)
// DO wraps the given statements in a handler whose parameters are named id and lParam, so a row's
// code can use the id that matched, as the range rows do with their offsets.
#define DO(call) [](int id, LPARAM lParam) { call; }

// Sorted by first id.
const CommandRow kRows[] = {
    {IDM_ABOUT, IDM_ABOUT, 0, DO(g_shellOps.AboutBox(GetActiveWindow())), OP(SHELL_OP_SET(AboutBox))},
    {IDM_ADDRESS_BOOK, IDM_ADDRESS_BOOK, 0, DO(g_composeOps.OpenAddressBook()), OP(COMPOSE_OP_SET(OpenAddressBook))},
    {IDM_IMPORT_MESSAGES, IDM_IMPORT_MESSAGES, RIGHT_IMPORT, DO(g_shellOps.ShowImportQueue()),
     OP(SHELL_OP_SET(ShowImportQueue))},
    {IDM_INSTALL_REMOVE, IDM_INSTALL_REMOVE, RIGHT_ADMINISTRATOR, DO(g_shellOps.ShowToolManager(); LoadMainMenu()),
     OP(SHELL_OP_SET(ShowToolManager))},
    {IDM_HOTKEY_FIRST, IDM_HOTKEY_LAST, 0, DO(g_shellOps.CheckHotkey(id + 112)), OP(SHELL_OP_SET(CheckHotkey))},
    {IDM_LOGIN, IDM_LOGIN, 0, DO(g_shellOps.ToggleAdministrator(); AfterAdministratorChange()),
     OP(SHELL_OP_SET(ToggleAdministrator))},
    {IDM_CONNECT, IDM_CONNECT, RIGHT_CONNECT, DO(g_onlineOps.OpenConnectWindow(0)),
     OP(ONLINE_OP_SET(OpenConnectWindow))},
    {IDM_BOOKMARKS, IDM_BOOKMARKS, 0, DO(g_browserOps.OpenBookmarkManager(1)), OP(BROWSER_OP_SET(OpenBookmarkManager))},
    {IDM_NEXT_BOOKMARKED_MESSAGE, IDM_NEXT_BOOKMARKED_MESSAGE, 0,
     DO(g_browserOps.PushHistory(); g_browserOps.NextBookmarked(); if (!TopicOpen()) g_topicOpenHooks.closeBrowser()),
     OP(BROWSER_OP_SET(NextBookmarked))},
    {IDM_BROADCAST_MESSAGE, IDM_BROADCAST_MESSAGE, RIGHT_ADMINISTRATOR, DO(SendBroadcast()), nullptr},
    {IDM_REINDEX_FOLDERS, IDM_REINDEX_FOLDERS, RIGHT_REINDEX, DO(g_maintenanceOps.RebuildMessageBase()),
     OP(MAINTENANCE_OP_SET(RebuildMessageBase))},
    {IDM_INSERT_BOILERPLATE, IDM_INSERT_BOILERPLATE, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_REPLY_TO_MESSAGE, IDM_REPLY_TO_MESSAGE, 0, DO(g_composeOps.ReplyToMessage(nullptr)),
     OP(COMPOSE_OP_SET(ReplyToMessage))},
    {IDM_COMMS_SETUP, IDM_COMMS_SETUP, RIGHT_ADMINISTRATOR, DO(g_shellOps.CommsSetup(nullptr, 0)),
     OP(SHELL_OP_SET(CommsSetup))},
    {IDM_COPY, IDM_COPY, 0, DO(Copy(id, lParam)), nullptr},
    {IDM_DOWNLOAD_FILE, IDM_DOWNLOAD_FILE, 0,
     DO(FillSelectionText(); g_subscribeOps.QueueFileDownload(FolderForQueue(), "")),
     OP(SUBSCRIBE_OP_SET(QueueFileDownload))},
    {IDM_RUN, IDM_RUN, 0, DO(g_browserOps.RunFile()), OP(BROWSER_OP_SET(RunFile))},
    {IDM_NOTES, IDM_NOTES, 0, DO(g_composeOps.OpenNotes()), OP(COMPOSE_OP_SET(OpenNotes))},
    {IDM_USERS, IDM_USERS, RIGHT_ADMINISTRATOR, DO(g_shellOps.EditUsers()), OP(SHELL_OP_SET(EditUsers))},
    {IDM_MBW_MODIFY_PARTICIPANTS, IDM_MBW_MODIFY_PARTICIPANTS, 0, DO(g_shellOps.DoParticipants()),
     OP(SHELL_OP_SET(DoParticipants))},
    {IDM_EXIT, IDM_EXIT, 0, DO(PostMessageA(g_shell.frame, WM_CLOSE, 0, 0)), nullptr},
    {IDM_POST_FAX, IDM_POST_FAX, 0, DO(g_composeOps.NewFax()), OP(COMPOSE_OP_SET(NewFax))},
    {IDM_SAVE_AS, IDM_SAVE_AS, 0, DO(g_browserOps.SaveAsCommand()), OP(BROWSER_OP_SET(SaveAsCommand))},
    {IDM_FIND, IDM_FIND, 0,
     DO(if (Child() == ActiveChild::AddressBook) ToActiveChild(id, lParam); else g_browserOps.DoFind()),
     [] { return Child() == ActiveChild::AddressBook || BROWSER_OP_SET(DoFind); }},
    {IDM_PROPORTIONAL_FONT, IDM_PROPORTIONAL_FONT, 0, DO(g_browserOps.RecreateMessageView()),
     OP(BROWSER_OP_SET(RecreateMessageView))},
    {IDM_FETCH_FULL_MESSAGE, IDM_FETCH_FULL_MESSAGE, 0, DO(g_browserOps.RefreshLibraryList()),
     OP(BROWSER_OP_SET(RefreshLibraryList))},
    {IDM_GOTO_MESSAGE, IDM_GOTO_MESSAGE, 0, DO(g_browserOps.GotoMessage()), OP(BROWSER_OP_SET(GotoMessage))},
    {IDM_HELP_CONTENTS, IDM_HELP_CONTENTS, 0, DO(ShowHelp(HELPCTX_FINDER, nullptr)), nullptr},
    {IDM_USING_HELP, IDM_USING_HELP, 0, DO(g_ui.winHelp(g_shell.frame, "WINHELP.HLP", 11, 0)), nullptr},
    {IDM_CLEAR_ALL_IGNORE_FLAGS, IDM_CLEAR_ALL_IGNORE_FLAGS, 0, DO(g_browserOps.ClearAllIgnoreFlags()),
     OP(BROWSER_OP_SET(ClearAllIgnoreFlags))},
    {IDM_MESSAGEBASE, IDM_MESSAGEBASE, 0, DO(g_browserOps.OpenMbw()), OP(BROWSER_OP_SET(OpenMbw))},
    {IDM_INSERT_USER_NOTE, IDM_INSERT_USER_NOTE, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_REJOIN_FOLDERS, IDM_REJOIN_FOLDERS, 0, DO(g_browserOps.ShowUnjoined()), OP(BROWSER_OP_SET(ShowUnjoined))},
    {IDM_POST_NEW_MAIL, IDM_POST_NEW_MAIL, 0, DO(g_composeOps.NewMailTo(nullptr)), OP(COMPOSE_OP_SET(NewMailTo))},
    {IDM_MARK_AS_READ, IDM_MARK_AS_READ, 0,
     DO(g_browserOps.MarkAllRead(GetKeyState(VK_SHIFT) < 0 ? IDM_MARK_TOPIC_AS_READ : 0)),
     OP(BROWSER_OP_SET(MarkAllRead))},
    {IDM_MARK_READ, IDM_MARK_READ, 0, DO(g_browserOps.MarkReadCommand()), OP(BROWSER_OP_SET(MarkReadCommand))},
    {IDM_MARK_TOPIC_AS_READ, IDM_MARK_TOPIC_AS_READ, 0, DO(g_browserOps.MarkAllRead(IDM_MARK_TOPIC_AS_READ)),
     OP(BROWSER_OP_SET(MarkAllRead))},
    {IDM_MARK_UNREAD, IDM_MARK_UNREAD, 0, DO(g_browserOps.MarkUnreadCmd()), OP(BROWSER_OP_SET(MarkUnreadCmd))},
    {IDM_MODIFY_MODERATORS_FLIST, IDM_MODIFY_MODERATORS_FLIST, 0,
     DO(char service[16]; CurrentService(service, sizeof service); g_subscribeOps.OpenModerateFileList(service)),
     OP(SUBSCRIBE_OP_SET(OpenModerateFileList))},
    {IDM_THREAD_PAGE_DOWN, IDM_THREAD_PAGE_DOWN, 0, DO(g_browserOps.ThreadListKey(VK_NEXT)),
     OP(BROWSER_OP_SET(ThreadListKey))},
    {IDM_THREAD_PAGE_UP, IDM_THREAD_PAGE_UP, 0, DO(g_browserOps.ThreadListKey(VK_PRIOR)),
     OP(BROWSER_OP_SET(ThreadListKey))},
    {IDM_NEW_SERVICE, IDM_NEW_SERVICE, RIGHT_MODERATOR, DO(StartServiceWizard(id, lParam)), nullptr},
    {IDM_NEXT_FOLDER, IDM_NEXT_FOLDER, 0, DO(NextFolder(id, lParam)), nullptr},
    {IDM_NEXT_UNREAD_MESSAGE, IDM_NEXT_UNREAD_MESSAGE, 0, DO(NextUnread(id, lParam)),
     OP(NEXT_NEW_MESSAGE_SET)},
    {IDM_LOGOUT, IDM_LOGOUT, RIGHT_ADMINISTRATOR,
     DO(g_userRights.administratorMode = false; AfterAdministratorChange()), nullptr},
    {IDM_ORIGINAL_MESSAGE, IDM_ORIGINAL_MESSAGE, 0, DO(g_browserOps.PushHistory(); g_browserOps.RelinkThread()),
     OP(BROWSER_OP_SET(RelinkThread))},
    {IDM_PREVIOUS_FOLDER, IDM_PREVIOUS_FOLDER, 0, DO(g_browserOps.PushHistory(); ReopenTopic()), nullptr},
    {IDM_PRINT, IDM_PRINT, 0, DO(g_browserOps.PrintActive()), OP(BROWSER_OP_SET(PrintActive))},
    {IDM_PRUNE_UNWANTED, IDM_PRUNE_UNWANTED, RIGHT_PRUNE, DO(g_maintenanceOps.PruneMessageBase(1)),
     OP(MAINTENANCE_OP_SET(PruneMessageBase))},
    {IDM_RECONSTRUCT, IDM_RECONSTRUCT, RIGHT_RECONSTRUCT, DO(g_onlineOps.ReconstructService(1)),
     OP(ONLINE_OP_SET(ReconstructService))},
    {IDM_DELETE_RESIGN_FOLDERS, IDM_DELETE_RESIGN_FOLDERS, 0, DO(g_maintenanceOps.DoDelResign()),
     OP(MAINTENANCE_OP_SET(DoDelResign))},
    {IDM_RESUMES, IDM_RESUMES, 0, DO(g_subscribeOps.OpenResumesWindow()), OP(SUBSCRIBE_OP_SET(OpenResumesWindow))},
    {IDM_REVIEW_OUTBASKET, IDM_REVIEW_OUTBASKET, RIGHT_REVIEW, DO(g_onlineOps.Review("", 0)),
     OP(ONLINE_OP_SET(Review))},
    {IDM_JOIN_UNLISTED, IDM_JOIN_UNLISTED, RIGHT_SUBSCRIBE, DO(FillSelectionText(); g_subscribeOps.MarkSelForJoining()),
     OP(SUBSCRIBE_OP_SET(MarkSelForJoining))},
    {IDM_POST_NEW_MESSAGE, IDM_POST_NEW_MESSAGE, 0, DO(g_composeOps.NewMessage(nullptr)),
     OP(COMPOSE_OP_SET(NewMessage))},
    {IDM_PRUNE_OPTIONS, IDM_PRUNE_OPTIONS, RIGHT_ADMINISTRATOR, DO(g_maintenanceOps.SetPruneDialog()),
     OP(MAINTENANCE_OP_SET(SetPruneDialog))},
    {IDM_MY_SIGNATURES, IDM_MY_SIGNATURES, 0, DO(g_composeOps.SignatureDialog()), OP(COMPOSE_OP_SET(SignatureDialog))},
    {IDM_MARK_BOOKMARK, IDM_MARK_BOOKMARK, 0, DO(g_browserOps.MarkBookmarkCmd()), OP(BROWSER_OP_SET(MarkBookmarkCmd))},
    {IDM_MARK_DELETE, IDM_MARK_DELETE, RIGHT_KEEP_DELETE, DO(g_browserOps.MarkDeleteCmd()),
     OP(BROWSER_OP_SET(MarkDeleteCmd))},
    {IDM_MARK_KEEP, IDM_MARK_KEEP, RIGHT_KEEP_DELETE, DO(g_browserOps.MarkKeepCmd()), OP(BROWSER_OP_SET(MarkKeepCmd))},
    {IDM_MARK_IGNORE, IDM_MARK_IGNORE, 0, DO(g_browserOps.MarkIgnoreCmd()), OP(BROWSER_OP_SET(MarkIgnoreCmd))},
    {IDM_UPLOAD_FILE, IDM_UPLOAD_FILE, 0, DO(g_subscribeOps.QueueFileUpload(FolderForQueue(), "")),
     OP(SUBSCRIBE_OP_SET(QueueFileUpload))},
    {IDM_SUBSCRIBE, IDM_SUBSCRIBE, RIGHT_SUBSCRIBE, DO(g_subscribeOps.OpenSubscribeWindow()),
     OP(SUBSCRIBE_OP_SET(OpenSubscribeWindow))},
    {IDM_CURRENTLY_USING, IDM_CURRENTLY_USING, RIGHT_ADMINISTRATOR, DO(g_shellOps.ShowWho()),
     OP(SHELL_OP_SET(ShowWho))},
    {IDM_CANCEL_MESSAGE, IDM_CANCEL_MESSAGE, RIGHT_CANCEL, DO(g_browserOps.UpdateGhostState()),
     OP(BROWSER_OP_SET(UpdateGhostState))},
    {IDM_FIND_AGAIN, IDM_FIND_AGAIN, 0,
     DO(if (Child() == ActiveChild::AddressBook) ToActiveChild(id, lParam); else g_browserOps.FindAgain()), nullptr},
    {IDM_UNDO, IDM_UNDO, 0,
     DO(if (HWND editor = g_composeOps.ActiveEditorWindow()) Forward(editor, id, lParam); else g_browserOps.GoBack()),
     nullptr},
    {IDM_TOOLBAR_BOOKMARK_SET_FIRST, IDM_TOOLBAR_BOOKMARK_SET_LAST, 0, DO(g_browserOps.SelectBookmarkSetCmd(id)),
     OP(BROWSER_OP_SET(SelectBookmarkSetCmd))},
    {IDM_MACRO_RECORD, IDM_MACRO_RECORD, 0, DO(g_shellOps.MacroRecord()), OP(SHELL_OP_SET(MacroRecord))},
    {IDM_MACRO_PLAY, IDM_MACRO_PLAY, 0, DO(g_shellOps.PlayMacroFile(nullptr)), OP(SHELL_OP_SET(PlayMacroFile))},
    {IDM_MACRO_LOAD, IDM_MACRO_LOAD, 0, DO(g_shellOps.MacroLoad()), OP(SHELL_OP_SET(MacroLoad))},
    {IDM_MACRO_SAVE, IDM_MACRO_SAVE, 0, DO(g_shellOps.MacroSave(); LoadMainMenu()), OP(SHELL_OP_SET(MacroSave))},
    {IDM_MACRO_STARTUP, IDM_MACRO_STARTUP, 0, DO(g_shellOps.MacroStartup()), OP(SHELL_OP_SET(MacroStartup))},
    {IDM_MACRO_SLOT_FIRST, IDM_MACRO_SLOT_LAST, 0,
     DO(if (g_menuState.macroSlots[id - IDM_MACRO_SLOT_FIRST][0])
            g_shellOps.PlayMacroFile(g_menuState.macroSlots[id - IDM_MACRO_SLOT_FIRST])),
     OP(SHELL_OP_SET(PlayMacroFile))},
    {IDM_MORE_MACROS, IDM_MORE_MACROS, 0, DO(g_shellOps.MoreMacros()), OP(SHELL_OP_SET(MoreMacros))},
    {IDM_ERASE_FILE, IDM_ERASE_FILE, 0, DO(g_subscribeOps.QueueFileErase("", "")),
     OP(SUBSCRIBE_OP_SET(QueueFileErase))},
    {IDM_MACRO_FILE_FIRST, IDM_MACRO_FILE_LAST, 0,
     DO(char name[32]; char path[MAX_PATH]; std::snprintf(name, sizeof name, "macro%d.kbd", id - IDM_MACRO_FILE_FIRST);
        JoinPath(path, sizeof path, {g_app.dataDir, name}); g_shellOps.PlayMacroFile(path)),
     OP(SHELL_OP_SET(PlayMacroFile))},
    {IDM_INSERT_FILE, IDM_INSERT_FILE, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_SAVE_FOR_LATER, IDM_SAVE_FOR_LATER, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_CUT, IDM_CUT, 0,
     DO(if (Child() == ActiveChild::Browser) g_browserOps.CopyCommandAlt(); else Paste(id, lParam)),
     [] { return Child() != ActiveChild::Browser || BROWSER_OP_SET(CopyCommandAlt); }},
    {IDM_PASTE, IDM_PASTE, 0, DO(Paste(id, lParam)), nullptr},
    {IDM_CLEAR, IDM_CLEAR, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_SELECT_ALL, IDM_SELECT_ALL, 0, DO(ToActiveChild(id, lParam)), nullptr},
    {IDM_MESSAGEBASE_STATISTICS, IDM_MESSAGEBASE_STATISTICS, 0, DO(g_maintenanceOps.DoShowStats()),
     OP(MAINTENANCE_OP_SET(DoShowStats))},
    {IDM_SET_ROUTINE, IDM_SET_ROUTINE, RIGHT_ADMINISTRATOR, DO(g_onlineOps.OpenSchedulerWindow()),
     OP(ONLINE_OP_SET(OpenSchedulerWindow))},
    {IDM_DELETE_ALL_IGNORED, IDM_DELETE_ALL_IGNORED, 0, DO(g_browserOps.MarkBookmarkSet(9)),
     OP(BROWSER_OP_SET(MarkBookmarkSet))},
    {IDM_HELP_SEARCH, IDM_HELP_SEARCH, 0, DO(ShowHelp(HELPCTX_KEY, nullptr)), nullptr},
    {IDM_RETHREAD_MESSAGE, IDM_RETHREAD_MESSAGE, 0, DO(g_browserOps.ReThreadMessages()),
     OP(BROWSER_OP_SET(ReThreadMessages))},
    {IDM_FIND_NEW_MESSAGES_TO_ME, IDM_FIND_NEW_MESSAGES_TO_ME, 0, DO(g_browserOps.FindMessagesToMe()),
     OP(BROWSER_OP_SET(FindMessagesToMe))},
    {IDM_USER_SCRIPT, IDM_USER_SCRIPT, 0, DO(UserScript(id, lParam)),
     OP(SCRIPT_COMMANDS_SET)},
    {IDM_JOIN_BY_NAME, IDM_JOIN_BY_NAME, 0, DO(JoinByName(id, lParam)), nullptr},
    {IDM_SPELL_CHECK, IDM_SPELL_CHECK, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_TOOLBAR_PROPERTIES, IDM_TOOLBAR_PROPERTIES, 0, DO(g_shellOps.DoOptions(1)), OP(SHELL_OP_SET(DoOptions))},
    {IDM_CLOSE, IDM_CLOSE, 0,
     DO(if (HWND child = ActiveMdiChild())
            SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0)),
     nullptr},
    {IDM_FILE_LIST_FIRST, IDM_FILE_LIST_LAST, 0, DO(Forward(g_shellOps.WindowOf(ActiveChild::FileList), id, lParam)),
     nullptr},
    {IDM_PAGE_SETUP, IDM_PAGE_SETUP, 0, DO(g_browserOps.PageSetup()), OP(BROWSER_OP_SET(PageSetup))},
    {IDM_PREVIOUS_MESSAGE, IDM_PREVIOUS_MESSAGE, 0, DO(g_browserOps.GoBack()), OP(BROWSER_OP_SET(GoBack))},
    {IDM_REFRESH_FOLDERS, IDM_REFRESH_FOLDERS, 0, DO(RefreshFolders()), nullptr},
    {IDM_OPERATE_ON_MESSAGE, IDM_OPERATE_ON_MESSAGE, 0, DO(g_browserOps.FollowLink("", 1, nullptr)),
     OP(BROWSER_OP_SET(FollowLink))},
    {IDM_FAVOURITE_FIRST, IDM_FAVOURITE_LAST, 0,
     DO(if (g_favourites[id - IDM_FAVOURITE_FIRST][0]) SwitchTopic(g_favourites[id - IDM_FAVOURITE_FIRST])), nullptr},
    {IDM_MY_RESUME, IDM_MY_RESUME, 0, DO(g_subscribeOps.ShowResume()), OP(SUBSCRIBE_OP_SET(ShowResume))},
    {IDM_TIP_OF_THE_DAY, IDM_TIP_OF_THE_DAY, 0, DO(g_shellOps.ShowTips()), OP(SHELL_OP_SET(ShowTips))},
    {IDM_SERVICE_MENU_FIRST, IDM_SERVICE_MENU_LAST, 0, DO(ServiceMenuCommand(id, lParam)), nullptr},
    {IDM_GOTO_CURRENT_FILE_LIST, IDM_GOTO_CURRENT_FILE_LIST, 0, DO(g_browserOps.GotoFolder()),
     OP(BROWSER_OP_SET(GotoFolder))},
    {IDM_OPTIONS, IDM_OPTIONS, 0, DO(g_shellOps.DoOptions(0)), OP(SHELL_OP_SET(DoOptions))},
    {IDM_ADD_TO_ADDRESS_BOOK, IDM_ADD_TO_ADDRESS_BOOK, 0, DO(g_composeOps.ScanForAddresses()),
     OP(COMPOSE_OP_SET(ScanForAddresses))},
    {IDM_EDITOR_FIRST, IDM_EDITOR_LAST, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_FORWARD_BY_MAIL, IDM_FORWARD_BY_MAIL, 0, DO(g_browserOps.ForwardSelected()),
     OP(BROWSER_OP_SET(ForwardSelected))},
    {IDM_NEXT_HEADER_MODE, IDM_NEXT_HEADER_MODE, 0,
     DO(SetHeaderMode(g_user.headerMode >= 2 ? 0 : g_user.headerMode + 1)), nullptr},
    {IDM_KILL_BY_SUBJECT, IDM_KILL_BY_SUBJECT, 0, DO(g_shellOps.MessageRulesDialog(id)),
     OP(SHELL_OP_SET(MessageRulesDialog))},
    {IDM_START_SCHEDULER, IDM_START_SCHEDULER, RIGHT_ADMINISTRATOR, DO(StartScheduler()), nullptr},
    {IDM_EDIT_MESSAGE_RULES, IDM_EDIT_MESSAGE_RULES, 0, DO(g_shellOps.MessageRulesDialog(id)),
     OP(SHELL_OP_SET(MessageRulesDialog))},
    {IDM_MAIL_REPLY_TO_ALL, IDM_MAIL_REPLY_TO_ALL, 0, DO(g_composeOps.ReplyByMail("all")),
     OP(COMPOSE_OP_SET(ReplyByMail))},
    {IDM_MAIL_REPLY_TO_SENDER, IDM_MAIL_REPLY_TO_SENDER, 0, DO(g_composeOps.ReplyByMail("sender")),
     OP(COMPOSE_OP_SET(ReplyByMail))},
    {IDM_SHORT_MENUS, IDM_FULL_MENUS, 0, DO(g_user.fullMenus = id == IDM_FULL_MENUS; LoadMainMenu(); SaveSettings()),
     nullptr},
    {IDM_ZOOM_THREAD_VIEW, IDM_ZOOM_THREAD_VIEW, 0, DO(g_browserOps.SetZoomMode(1)), OP(BROWSER_OP_SET(SetZoomMode))},
    {IDM_ZOOM_MESSAGE_VIEW, IDM_ZOOM_MESSAGE_VIEW, 0, DO(g_browserOps.SetZoomMode(2)), OP(BROWSER_OP_SET(SetZoomMode))},
    {IDM_MIXED_VIEW, IDM_MIXED_VIEW, 0, DO(g_browserOps.SetZoomMode(0)), OP(BROWSER_OP_SET(SetZoomMode))},
    {IDM_NEXT_ZOOM, IDM_NEXT_ZOOM, 0,
     DO(int zoom = g_browserOps.ZoomMode(); g_browserOps.SetZoomMode(zoom == 0   ? 1
                                                                     : zoom == 1 ? 2
                                                                                 : 0)),
     OP(BROWSER_OP_SET(SetZoomMode))},
    {IDM_MODERATOR_FIRST, IDM_MODERATOR_LAST, 0, DO(ModeratorScript(id, lParam)), OP(SCRIPT_COMMANDS_SET)},
    {IDM_MESSAGEBASE_KEY, IDM_MESSAGEBASE_KEY, 0, DO(g_browserOps.OpenMbw()), OP(BROWSER_OP_SET(OpenMbw))},
    {IDM_MBW_ZOOM_THREAD, IDM_MBW_ZOOM_MESSAGE, 0, DO(ZoomCommand(id, lParam)), OP(BROWSER_OP_SET(SetZoomMode))},
    {IDM_PGP_ENCRYPTION, IDM_PGP_ENCRYPTION, 0, DO(g_composeOps.PgpEncryptDialog()),
     OP(COMPOSE_OP_SET(PgpEncryptDialog))},
    {IDM_REFRESH_FILE_LISTS, IDM_REFRESH_FILE_LISTS, 0, DO(RefreshFileLists(id, lParam)), nullptr},
    {IDM_SET_FAVOURITE_PLACES, IDM_SET_FAVOURITE_PLACES, 0,
     DO(PushHelpContext(8024); g_browserOps.EditFavourites(); PopHelpContext()), OP(BROWSER_OP_SET(EditFavourites))},
    {IDM_ROADMAP_GUIDE, IDM_ROADMAP_GUIDE, 0, DO(ShowHelp(HELPCTX_MAP_CONTENTS, nullptr)), nullptr},
    {IDM_MAIL_REPLY, IDM_MAIL_REPLY, 0, DO(g_composeOps.ReplyByMail(nullptr)), OP(COMPOSE_OP_SET(ReplyByMail))},
    {IDM_SAVE_BOOKMARKS, IDM_SAVE_BOOKMARKS, 0, DO(g_browserOps.SaveBookmarks()), OP(BROWSER_OP_SET(SaveBookmarks))},
    {IDM_CONTEXT_MENU, IDM_CONTEXT_MENU, 0, DO(if (HWND focus = GetFocus()) SendMessageA(focus, WM_RBUTTONUP, 0, 0)),
     nullptr},
    {IDM_HEADERS_FULL, IDM_HEADERS_NONE, 0, DO(SetHeaderMode(id - IDM_HEADERS_FULL)), nullptr},
    {IDM_ORDER_THREADS, IDM_ORDER_REVERSE_CHRONOLOGICAL, 0, DO(MessageOrderCommand(id, lParam)), nullptr},
    {IDM_MESSAGE_STYLES, IDM_MESSAGE_STYLES, 0,
     DO(g_user.highlightQuotes = !g_user.highlightQuotes;
        if (g_topicOpenHooks.browserOpen()) g_browserOps.NoteCurrentMessage(""); SaveSettings()),
     nullptr},
    {IDM_BOOKMARK_SET_FIRST, IDM_BOOKMARK_SET_LAST, 0, DO(BookmarkSetCommand(id, lParam)),
     OP(BROWSER_OP_SET(SelectBookmarkSet))},
    {IDM_KILL_BY_AUTHOR, IDM_GET_BY_AUTHOR, 0, DO(g_shellOps.MessageRulesDialog(id)),
     OP(SHELL_OP_SET(MessageRulesDialog))},
    {IDM_SCHEDULED_JOB_FIRST, IDM_SCHEDULED_JOB_LAST, RIGHT_CONNECT,
     DO(g_onlineOps.RunSchedulerJobNow(id - IDM_SCHEDULED_JOB_FIRST + 1)), OP(ONLINE_OP_SET(RunSchedulerJobNow))},
    {IDM_SHOW_BROWSER_OR_NEXT, IDM_SHOW_BROWSER_OR_NEXT, 0, DO(ShowBrowserOrNext(id, lParam)),
     OP(NEXT_NEW_MESSAGE_SET)},
    {IDM_MAIL_FILTER_SET, IDM_MAIL_FILTER_SET, 0, DO(g_browserOps.MbwSelectFilterSet("Mail")),
     OP(BROWSER_OP_SET(MbwSelectFilterSet))},
    {IDM_MARK_UNREAD_LOCK, IDM_MARK_UNREAD_LOCK, 0, DO(g_browserOps.MarkUnreadLockCmd()),
     OP(BROWSER_OP_SET(MarkUnreadLockCmd))},
    {IDM_NEW_FOLDER, IDM_NEW_FOLDER, RIGHT_MODERATOR, DO(g_shellOps.NewFolder()), OP(SHELL_OP_SET(NewFolder))},
    {IDM_PASTE_AS_REFERENCE, IDM_PASTE_AS_REFERENCE, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_SEND_TO_FIRST, IDM_SEND_TO_LAST, 0,
     DO(if (g_favourites[id - IDM_SEND_TO_FIRST][0])
            g_browserOps.SendToAnyFolder(g_favourites[id - IDM_SEND_TO_FIRST])),
     OP(BROWSER_OP_SET(SendToAnyFolder))},
    {IDM_SEND_TO_ANY_FOLDER, IDM_SEND_TO_ANY_FOLDER, 0, DO(g_browserOps.SendToAnyFolder(nullptr)),
     OP(BROWSER_OP_SET(SendToAnyFolder))},
    {IDM_CONNECT_TO_ALL, IDM_CONNECT_TO_ALL, RIGHT_CONNECT, DO(g_onlineOps.PostConnectRequest()),
     OP(ONLINE_OP_SET(PostConnectRequest))},
    {IDM_EDITOR_INSERT_MODE, IDM_EDITOR_INSERT_MODE, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_PROXY_SETUP, IDM_PROXY_SETUP, RIGHT_ADMINISTRATOR, DO(g_shellOps.ProxyDialog()),
     OP(SHELL_OP_SET(ProxyDialog))},
    {IDM_SAVE_AS_BOILERPLATE, IDM_SAVE_AS_BOILERPLATE, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_REDIRECT_BY_SUBJECT, IDM_REDIRECT_BY_AUTHOR, 0, DO(g_shellOps.MessageRulesDialog(id)),
     OP(SHELL_OP_SET(MessageRulesDialog))},
    {IDM_SOURCE, IDM_SOURCE, 0, DO(g_browserOps.RunIdleRefresh()), OP(BROWSER_OP_SET(RunIdleRefresh))},
    {IDM_MESSAGE_ORDER, IDM_MESSAGE_ORDER, 0, DO(if (g_topicOpenHooks.browserOpen()) g_browserOps.SetMessageOrder(lParam)),
     nullptr},
    {IDM_PASTE_AS_QUOTED, IDM_PASTE_AS_QUOTED, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_TECHNICAL_SUPPORT, IDM_TECHNICAL_SUPPORT, 0, DO(ShowHelp(IDM_TECHNICAL_SUPPORT, nullptr)), nullptr},
    {IDM_QUOTE_MESSAGE, IDM_QUOTE_MESSAGE, 0, DO(ToEditor(id, lParam)), nullptr},
    {IDM_TILE, IDM_TILE, 0, DO(SendMessageA(g_shell.mdiClient, WM_MDITILE, 0, 0)), nullptr},
    {IDM_CASCADE, IDM_CASCADE, 0, DO(SendMessageA(g_shell.mdiClient, WM_MDICASCADE, 0, 0)), nullptr},
    {IDM_CLOSE_ALL, IDM_CLOSE_ALL, 0, DO(CloseAllChildren()), nullptr},
    {IDM_ARRANGE_ICONS, IDM_ARRANGE_ICONS, 0, DO(SendMessageA(g_shell.mdiClient, WM_MDIICONARRANGE, 0, 0)), nullptr},
    {IDM_BROWSER_TOGGLE_FOCUS, IDM_BROWSER_TOGGLE_FOCUS, 0, DO(g_browserOps.ToggleBrowserFocus()),
     OP(BROWSER_OP_SET(ToggleBrowserFocus))},
    {IDM_BROWSER_MARK_READ, IDM_BROWSER_MARK_READ, 0, DO(g_browserOps.MarkReadCommand()),
     OP(BROWSER_OP_SET(MarkReadCommand))},
    {IDM_BROWSER_MARK_DELETE, IDM_BROWSER_MARK_DELETE, RIGHT_KEEP_DELETE, DO(g_browserOps.MarkDeleteCmd()),
     OP(BROWSER_OP_SET(MarkDeleteCmd))},
    {IDM_BROWSER_MARK_IGNORE, IDM_BROWSER_MARK_IGNORE, 0, DO(g_browserOps.MarkIgnoreCmd()),
     OP(BROWSER_OP_SET(MarkIgnoreCmd))},
    {IDM_BROWSER_MARK_KEEP, IDM_BROWSER_MARK_KEEP, RIGHT_KEEP_DELETE, DO(g_browserOps.MarkKeepCmd()),
     OP(BROWSER_OP_SET(MarkKeepCmd))},
    {IDM_BROWSER_REPLY, IDM_BROWSER_REPLY, 0, DO(g_composeOps.BrowserReply()), OP(COMPOSE_OP_SET(BrowserReply))},
    {IDM_BROWSER_REPLY_BY_MAIL, IDM_BROWSER_REPLY_BY_MAIL, 0, DO(g_composeOps.BrowserReplyByMail()),
     OP(COMPOSE_OP_SET(BrowserReplyByMail))},
    {IDM_BROWSER_NEW_MESSAGE, IDM_BROWSER_NEW_MESSAGE, 0, DO(g_composeOps.BrowserNewMessage()),
     OP(COMPOSE_OP_SET(BrowserNewMessage))},
    {IDM_BROWSER_PAGE_UP, IDM_BROWSER_PAGE_UP, 0, DO(g_browserOps.ThreadListPageUp()),
     OP(BROWSER_OP_SET(ThreadListPageUp))},
    {IDM_BROWSER_PAGE_DOWN, IDM_BROWSER_PAGE_DOWN, 0, DO(g_browserOps.ThreadListPageDown()),
     OP(BROWSER_OP_SET(ThreadListPageDown))},
    {IDM_BROWSER_MARK_UNREAD_LOCK, IDM_BROWSER_MARK_UNREAD_LOCK, 0, DO(g_browserOps.MarkUnreadLockCmd()),
     OP(BROWSER_OP_SET(MarkUnreadLockCmd))},
};

#undef OP
#undef DO

}  // namespace

// A linear scan in table order returns the first row whose inclusive range holds id; a single-id
// row has first equal to last. For overlapping ranges the earlier row wins, and the scan does not
// rely on the table being sorted. Ids with no row give null.
const CommandRow* FindCommandRow(int id) {
  for (const CommandRow& row : kRows)
    if (id >= row.first && id <= row.last) return &row;
  return nullptr;
}

// Writes the entry count and returns the whole table; the rows are static, so the pointer stays
// valid for the life of the program.
const CommandRow* CommandRows(int* count) {
  *count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
  return kRows;
}

// Ids with no row, and rows whose right is 0, need no right; this is the same test that
// FrameCommand applies before running a command.
bool MayRunCommand(int id) {
  const CommandRow* row = FindCommandRow(id);
  return !row || !row->right || HasRight(row->right);
}

// Ids with no row, and rows with no predicate, count as available; otherwise the predicate decides
// at the time of the call.
bool CommandAvailable(int id) {
  const CommandRow* row = FindCommandRow(id);
  return !row || !row->available || row->available();
}

// IDM_NEXT_HEADER_MODE steps the mode 0 to 1 to 2 and sends any value from 2 up back to 0, while
// the headers range passes the id's offset from IDM_HEADERS_FULL. The mode is stored before an
// open browser notes its current message again, and settings are saved after the pump, all inside
// the wait bracket.
void SetHeaderMode(int mode) {
  BeginWait();
  g_user.headerMode = mode;
  if (g_topicOpenHooks.browserOpen()) g_browserOps.NoteCurrentMessage("");
  PumpMessages();
  SaveSettings();
  EndWait();
}

// Every WM_COMMAND that reaches the frame comes here, and ids with no row go to DefFrameProcA for
// the default MDI frame handling. Known ids are checked for their right first and for availability
// second, so an id that fails both is refused for the right.
void FrameCommand(int id, LPARAM lParam) {
  const CommandRow* row = FindCommandRow(id);
  if (!row) {
    DefFrameProcA(g_shell.frame, g_shell.mdiClient, WM_COMMAND, id, lParam);
    return;
  }
  // The current command id is saved and put back around the checks and the handler, so a nested
  // FrameCommand call made from inside a handler leaves the outer id in place when it returns.
  int outer = CurrentCommand();
  SetCurrentCommand(id);
  // Keys of removed items and commands posted by other programs arrive too.
  if (row->right && !HasRight(row->right))
    RefuseNoRight(id);
  else if (row->available && !row->available())
    RefuseNotAvailable(id);
  else
    row->handler(id, lParam);
  // The outer id is put back on every path that gets here, refusals included.
  SetCurrentCommand(outer);
}
