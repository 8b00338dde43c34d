// UpdateCommandStates: the enabled state of every command, from one table of
// conditions over the situation; it drives the menu items and the toolbar.
#include <windows.h>

#include <cstring>

#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/online_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/rights.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "resources/online_ids.h"
#include "shell/commands.h"
#include "shell/commands_table.h"
#include "shell/menus.h"

namespace {

// What the conditions read, gathered once per refresh.
struct Situation {
  // Which MDI child is active; the single-child flags below are derived from it, so each row can
  // test one flag.
  ActiveChild child;
  // Whether the current service is "quorl", "dvn" or "local", per iscurservice.
  bool quorl, dvn, local;
  bool topicOpen, mailFolder, libraryFolder, folderNamed;
  bool editor, addressBook, connect, bookmarks, browser, messageBase, subscribe;
  // The user's rights; newServices holds RIGHT_MODERATOR.
  bool admin, connectRight, cancel, reindex, prune, review, subscribeRight, reconstruct, import, newServices;
  bool history, moderates, dvnModerator, terminal;
  bool clipboardMessage, clipboardText;
};

// Takes one snapshot, so every row of a refresh is judged against the same state; each refresh and
// each CommandEnabledNow call gathers afresh.
Situation Gather() {
  Situation s{};
  s.child = g_shellOps.ActiveChildKind();
  s.quorl = iscurservice("quorl");
  s.dvn = iscurservice("dvn");
  s.local = iscurservice("local");
  s.topicOpen = g_topic.log != nullptr;
  // The folder name is read only while a topic is open; otherwise it is "", so mailFolder and
  // libraryFolder stay false.
  const char* folder = s.topicOpen ? g_topic.openName : "";
  s.mailFolder = s.topicOpen && ismailfolder(folder);
  s.libraryFolder = s.topicOpen && IsDvnLibraryFolder(folder);
  const char* current = g_browserOps.CurFolderName();
  s.folderNamed = current && *current;
  s.editor = s.child == ActiveChild::Editor;
  s.addressBook = s.child == ActiveChild::AddressBook;
  s.connect = s.child == ActiveChild::Connect;
  s.bookmarks = s.child == ActiveChild::BookmarkManager;
  s.browser = s.child == ActiveChild::Browser;
  s.messageBase = s.child == ActiveChild::MessageBase;
  s.subscribe = s.child == ActiveChild::Subscribe;
  s.admin = HasRight(RIGHT_ADMINISTRATOR);
  s.connectRight = HasRight(RIGHT_CONNECT);
  s.cancel = HasRight(RIGHT_CANCEL);
  s.reindex = HasRight(RIGHT_REINDEX);
  s.prune = HasRight(RIGHT_PRUNE);
  s.review = HasRight(RIGHT_REVIEW);
  s.subscribeRight = HasRight(RIGHT_SUBSCRIBE);
  s.reconstruct = HasRight(RIGHT_RECONSTRUCT);
  s.import = HasRight(RIGHT_IMPORT);
  s.newServices = HasRight(RIGHT_MODERATOR);
  s.history = g_browserOps.HasHistory();
  s.moderates = g_browserOps.CanModerateTopic();
  s.dvnModerator = g_browserOps.DvnModerator();
  s.terminal = g_onlineOps.TerminalConnectionRuns();
  // The format id is registered once per process, on the first gather.
  static UINT messageFormat = RegisterClipboardFormatA("500_MESSAGE");
  s.clipboardMessage = IsClipboardFormatAvailable(messageFormat);
  s.clipboardText = IsClipboardFormatAvailable(CF_TEXT);
  return s;
}

// An inclusive range of command ids and the condition that enables all of them.
struct StateRow {
  int first, last;
  bool (*enabled)(const Situation& s);
};

// Turns a condition over s into a captureless lambda, which converts to the row's function
// pointer.
#define WHEN(condition) [](const Situation& s) -> bool { return condition; }

// Searched in order; the first row whose range holds an id decides it. An id with no row stays
// enabled, because callers preset true.
const StateRow kStates[] = {
    {IDM_PROXY_SETUP, IDM_PROXY_SETUP, WHEN(s.admin)},
    {IDM_PRUNE_OPTIONS, IDM_PRUNE_OPTIONS, WHEN(s.admin)},
    {IDM_USERS, IDM_USERS, WHEN(s.admin)},
    {IDM_START_SCHEDULER, IDM_START_SCHEDULER, WHEN(s.admin)},
    {IDM_PASTE_AS_REFERENCE, IDM_PASTE_AS_REFERENCE, WHEN(s.editor&& s.clipboardMessage)},
    {IDM_PASTE_AS_QUOTED, IDM_PASTE_AS_QUOTED, WHEN(s.editor&& s.clipboardText)},
    {IDM_SELECT_ALL, IDM_SELECT_ALL,
     WHEN(s.editor || s.addressBook || s.browser || s.bookmarks || s.messageBase || s.connect || s.subscribe)},
    {IDM_PREVIOUS_MESSAGE, IDM_PREVIOUS_MESSAGE, WHEN(s.history)},
    {IDM_CLOSE, IDM_CLOSE, WHEN(s.child != ActiveChild::None)},
    {IDM_SAVE_FOR_LATER, IDM_SAVE_FOR_LATER, WHEN(s.editor)},
    {IDM_SAVE_AS_BOILERPLATE, IDM_SAVE_AS_BOILERPLATE, WHEN(s.editor)},
    {IDM_INSERT_BOILERPLATE, IDM_INSERT_BOILERPLATE, WHEN(s.editor)},
    {IDM_INSERT_USER_NOTE, IDM_INSERT_USER_NOTE, WHEN(s.editor)},
    {IDM_QUOTE_MESSAGE, IDM_QUOTE_MESSAGE, WHEN(s.editor)},
    {IDM_INSERT_FILE, IDM_INSERT_FILE, WHEN(s.editor)},
    {IDM_SPELL_CHECK, IDM_SPELL_CHECK, WHEN(s.editor)},
    {IDM_SEND_TO_FIRST, IDM_SEND_TO_ANY_FOLDER, WHEN(s.browser || s.bookmarks)},
    // From the two retired ids before the moderator scripts.
    {IDM_MODERATOR_FIRST - 2, IDM_MODERATOR_LAST, WHEN(s.dvnModerator)},
    {IDM_SAVE_AS, IDM_SAVE_AS, WHEN(s.browser || s.bookmarks || s.addressBook)},
    {IDM_PRINT, IDM_PRINT, WHEN(s.editor || s.browser || s.bookmarks || s.addressBook)},
    {IDM_DOWNLOAD_FILE, IDM_DOWNLOAD_FILE, WHEN(s.browser && (s.local || s.quorl || (s.dvn && !s.mailFolder)))},
    {IDM_GOTO_CURRENT_FILE_LIST, IDM_GOTO_CURRENT_FILE_LIST,
     WHEN(s.browser && (s.local || s.quorl || (s.dvn && !s.mailFolder)))},
    {IDM_UPLOAD_FILE, IDM_UPLOAD_FILE, WHEN(s.browser && (s.local || s.quorl || (s.dvn && !s.mailFolder)))},
    {IDM_EDIT_MESSAGE_RULES, IDM_EDIT_MESSAGE_RULES, WHEN(true)},
    {IDM_KILL_BY_AUTHOR, IDM_GET_BY_AUTHOR, WHEN(s.browser && (!(s.quorl || s.dvn) || s.mailFolder))},
    {IDM_KILL_BY_SUBJECT, IDM_KILL_BY_SUBJECT, WHEN(s.browser && (!(s.quorl || s.dvn) || s.mailFolder))},
    {IDM_REDIRECT_BY_SUBJECT, IDM_REDIRECT_BY_AUTHOR, WHEN(s.browser && (!(s.quorl || s.dvn) || s.mailFolder))},
    {IDM_OPERATE_ON_MESSAGE, IDM_OPERATE_ON_MESSAGE, WHEN(s.browser)},
    {IDM_GOTO_MESSAGE, IDM_GOTO_MESSAGE, WHEN(s.browser)},
    {IDM_RETHREAD_MESSAGE, IDM_RETHREAD_MESSAGE, WHEN(s.browser)},
    {IDM_ORIGINAL_MESSAGE, IDM_ORIGINAL_MESSAGE, WHEN(s.browser)},
    {IDM_FETCH_FULL_MESSAGE, IDM_FETCH_FULL_MESSAGE, WHEN(s.browser)},
    {IDM_MARK_READ, IDM_MARK_UNREAD, WHEN(s.browser)},
    {IDM_MARK_UNREAD_LOCK, IDM_MARK_UNREAD_LOCK, WHEN(s.browser)},
    {IDM_MARK_BOOKMARK, IDM_MARK_BOOKMARK, WHEN(s.browser)},
    {IDM_MARK_IGNORE, IDM_MARK_IGNORE, WHEN(s.browser)},
    {IDM_THREAD_PAGE_DOWN, IDM_THREAD_PAGE_UP, WHEN(s.browser)},
    {IDM_EXIT, IDM_EXIT, WHEN(!s.terminal)},
    {IDM_FIND, IDM_FIND, WHEN(s.messageBase || s.browser || s.addressBook)},
    {IDM_FIND_AGAIN, IDM_FIND_AGAIN, WHEN(s.browser && !g_browserOps.SearchRunning())},
    {IDM_MY_SIGNATURES, IDM_MY_SIGNATURES, WHEN(s.messageBase || s.browser)},
    {IDM_DELETE_RESIGN_FOLDERS, IDM_DELETE_RESIGN_FOLDERS, WHEN(s.messageBase)},
    {IDM_POST_NEW_MESSAGE, IDM_POST_NEW_MESSAGE,
     WHEN(s.messageBase || (s.browser && (s.folderNamed || (!s.mailFolder && !s.libraryFolder))))},
    {IDM_FORWARD_BY_MAIL, IDM_FORWARD_BY_MAIL, WHEN(s.browser && !s.libraryFolder)},
    {IDM_MAIL_REPLY_TO_ALL, IDM_MAIL_REPLY_TO_SENDER, WHEN(s.browser && !s.libraryFolder)},
    {IDM_MAIL_REPLY, IDM_MAIL_REPLY, WHEN(s.browser && !s.libraryFolder)},
    {IDM_REPLY_TO_MESSAGE, IDM_REPLY_TO_MESSAGE, WHEN(s.browser && !s.libraryFolder)},
    {IDM_REVIEW_OUTBASKET, IDM_REVIEW_OUTBASKET, WHEN(s.review && !s.terminal)},
    {IDM_MARK_AS_READ, IDM_MARK_AS_READ, WHEN(s.browser || s.messageBase)},
    {IDM_ADD_TO_ADDRESS_BOOK, IDM_ADD_TO_ADDRESS_BOOK, WHEN(s.browser || s.messageBase)},
    {IDM_CANCEL_MESSAGE, IDM_CANCEL_MESSAGE, WHEN(s.browser&& s.cancel && !s.mailFolder && !s.libraryFolder)},
    {IDM_MARK_DELETE, IDM_MARK_KEEP, WHEN(s.browser&& s.moderates)},
    {IDM_RESUMES, IDM_RESUMES, WHEN(s.quorl)},
    {IDM_MY_RESUME, IDM_MY_RESUME, WHEN(s.quorl)},
    {IDM_CONNECT, IDM_CONNECT, WHEN(s.connectRight && !s.terminal && g_shellOps.CountServices() > 0)},
    {IDM_CONNECT_TO_ALL, IDM_CONNECT_TO_ALL, WHEN(s.connectRight && !s.terminal && g_shellOps.CountServices() > 0)},
    {IDM_SUBSCRIBE, IDM_SUBSCRIBE, WHEN(s.subscribeRight && !s.terminal)},
    {IDM_JOIN_UNLISTED, IDM_JOIN_UNLISTED, WHEN(s.subscribeRight && !s.terminal)},
    {IDM_PRUNE_UNWANTED, IDM_PRUNE_UNWANTED, WHEN(s.prune && !s.terminal)},
    {IDM_IMPORT_MESSAGES, IDM_IMPORT_MESSAGES, WHEN(s.import)},
    {IDM_REINDEX_FOLDERS, IDM_REINDEX_FOLDERS, WHEN(s.reindex && !s.terminal)},
    {IDM_RECONSTRUCT, IDM_RECONSTRUCT, WHEN(s.reconstruct && !s.terminal)},
    {IDM_LOGIN, IDM_LOGIN, WHEN(!s.admin && !s.terminal)},
    {IDM_LOGOUT, IDM_LOGOUT, WHEN(s.admin && !s.terminal)},
    {IDM_MODIFY_MODERATORS_FLIST, IDM_MODIFY_MODERATORS_FLIST,
     WHEN(s.browser&& s.moderates && !s.mailFolder && (s.quorl || s.local))},
    {IDM_NEW_SERVICE, IDM_NEW_SERVICE, WHEN(s.newServices)},
    {IDM_NEW_FOLDER, IDM_NEW_FOLDER, WHEN(s.newServices)},
    {IDM_INSTALL_REMOVE, IDM_INSTALL_REMOVE, WHEN(s.admin && !s.terminal)},
    {IDM_SET_ROUTINE, IDM_SET_ROUTINE, WHEN(s.admin && !s.terminal)},
    {IDM_CURRENTLY_USING, IDM_CURRENTLY_USING, WHEN(s.admin)},
    {IDM_BROADCAST_MESSAGE, IDM_BROADCAST_MESSAGE, WHEN(s.admin)},
    {IDM_COMMS_SETUP, IDM_COMMS_SETUP, WHEN(s.admin && !s.terminal)},
    {IDM_REFRESH_FILE_LISTS, IDM_REFRESH_FILE_LISTS, WHEN(s.messageBase || (s.browser && (s.dvn || s.quorl)))},
    {IDM_POST_FAX, IDM_POST_FAX, WHEN(s.dvn)},
};

#undef WHEN

// The clipboard commands of the frame when no editor or address book sets them.
void SetClipboardStates(const Situation& s) {
  // Copy needs a selected message while the thread list has focus; cut needs both focus and a
  // selection, in the browser. Paste needs a message on the clipboard, and Clear is always off.
  bool threadFocus = g_browserOps.ThreadListFocused();
  bool selected = g_browserOps.MessageSelected();
  SetToolbarState(IDM_COPY, (!threadFocus || selected) && CommandAvailable(IDM_COPY));
  SetToolbarState(IDM_UNDO, s.history && CommandAvailable(IDM_UNDO));
  SetToolbarState(IDM_PASTE, (s.bookmarks || s.browser || s.messageBase) && s.clipboardMessage);
  SetToolbarState(IDM_CUT, s.browser && threadFocus && selected && CommandAvailable(IDM_CUT));
  SetToolbarState(IDM_CLEAR, false);
}

// Leaves *enabled untouched and returns false when no row covers the id.
bool StateRule(const Situation& s, int id, bool* enabled) {
  for (const StateRow& row : kStates) {
    if (id < row.first || id > row.last) continue;
    *enabled = row.enabled(s);
    return true;
  }
  return false;
}

// The Connect window follows a connection's start and end: while one runs
// none of its controls can start another; when none runs they come back and
// the window sets them again for the services chosen.
void FollowConnectionInConnectWindow(bool running) {
  // The state starts as not running, so only a change between calls touches the window, and the
  // first call with nothing running does nothing.
  static bool ranBefore = false;
  const bool changed = running != ranBefore;
  ranBefore = running;
  HWND connect = changed ? g_shellOps.WindowOf(ActiveChild::Connect) : nullptr;
  if (!connect) return;
  static const int kControls[] = {IDC_CONNECT_SERVICES, IDC_CONNECT_METHODS, IDOK,          IDC_CONNECT_ACTIONS_ONLY,
                                  IDC_CONNECT_MANUAL,   IDC_CONNECT_SETUP,   IDC_CONNECT_HELP, IDCANCEL,
                                  IDC_CONNECT_CLOSE,    IDC_CONNECT_CHANGE};
  for (int id : kControls)
    if (HWND control = GetDlgItem(connect, id)) EnableWindow(control, !running);
  // After every control is re-enabled, a selection-change notice from the services list makes the
  // window set them again for the services chosen.
  if (!running)
    SendMessageA(connect, WM_COMMAND, MAKEWPARAM(IDC_CONNECT_SERVICES, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(connect, IDC_CONNECT_SERVICES)));
}

}  // namespace

// Applies the same three tests as the toolbar loop in UpdateCommandStates, against a fresh
// snapshot.
bool CommandEnabledNow(int id) {
  Situation s = Gather();
  bool enabled = true;
  StateRule(s, id, &enabled);
  return enabled && MayRunCommand(id) && CommandAvailable(id);
}

void UpdateCommandStates() {
  // While a child window is being created, the refresh is only recorded as requested.
  if (g_shell.childBeingCreated) {
    g_shell.menuChangeRequested = true;
    return;
  }
  if (g_app.fatalError) return;
  Situation s = Gather();
  // An active editor or address book sets the main menu's items itself on WM_INITMENUPOPUP, the
  // clipboard group included; otherwise the frame sets the clipboard group.
  if (s.editor) {
    if (HWND editor = g_composeOps.ActiveEditorWindow())
      SendMessageA(editor, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(g_shell.mainMenu), 0);
  } else if (s.addressBook) {
    if (HWND book = g_shellOps.WindowOf(ActiveChild::AddressBook))
      SendMessageA(book, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(g_shell.mainMenu), 0);
  } else {
    SetClipboardStates(s);
  }
  int count = 0;
  const CommandRow* rows = CommandRows(&count);
  for (int r = 0; r < count; ++r) {
    for (int id = rows[r].first; id <= rows[r].last; ++id) {
      // Skipped so the loop does not overwrite what the child or SetClipboardStates just set.
      if (id == IDM_COPY || id == IDM_UNDO || id == IDM_CUT || id == IDM_PASTE || id == IDM_CLEAR)
        continue;  // the clipboard group
      bool enabled = true;
      StateRule(s, id, &enabled);
      SetToolbarState(id, enabled && MayRunCommand(id) && CommandAvailable(id));
    }
  }
  // The message base window's Properties button follows the administrator right.
  if (HWND mbw = g_shellOps.WindowOf(ActiveChild::MessageBase))
    if (HWND properties = GetDlgItem(mbw, IDM_MBW_PROPERTIES)) EnableWindow(properties, s.admin);
  // Passes the connection state on every refresh; FollowConnectionInConnectWindow acts only when
  // it changes.
  FollowConnectionInConnectWindow(s.terminal);
  g_menuState.justRebuilt = false;
  // A rebuild that still leaves a pop-up disabled must not rebuild again.
  static bool rebuilding = false;
  if (g_shell.mainMenu && g_shell.frame && !rebuilding) {
    // Sets the flag for this block's scope and clears it on every exit, the early return included.
    // A refresh reached again from LoadMainMenu therefore skips this check.
    struct Guard {
      Guard() { rebuilding = true; }
      ~Guard() { rebuilding = false; }
    } guard;
    HMENU menu = g_shell.mainMenu;
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
      if (!GetSubMenu(menu, i)) continue;
      // Any disabled or grayed top-level pop-up reloads the whole menu and ends the refresh,
      // skipping CheckPopupsEnabled.
      if (GetMenuState(menu, i, MF_BYPOSITION) & (MF_DISABLED | MF_GRAYED)) {
        LoadMainMenu();
        return;
      }
    }
    CheckPopupsEnabled(menu);
  }
}
