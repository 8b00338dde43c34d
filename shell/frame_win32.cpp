// The main frame's window procedure.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/online_ops.h"
#include "app/shell_ops.h"
#include "app/subscribe_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/help.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/service_dirs.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "core/small_text.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/folder_paths.h"
#include "msgbase/change_detect.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_queue_dialogs.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "online/connect.h"
#include "resources/shell_ids.h"
#include "shell/broadcast.h"
#include "shell/cmdline.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/login.h"
#include "shell/menus.h"
#include "shell/poll_rules.h"
#include "shell/postits.h"
#include "shell/startup.h"
#include "shell/status_bar.h"
#include "shell/window_classes.h"

// The program's one frame window, whose state every part reads.
FrameState g_frame;

namespace {

// Messages the frame answers without a name of their own elsewhere: one that
// is ignored, and three that report an allocation failure (0x500 in the high
// word of lParam).
enum : UINT {
  MSG_IGNORED = 1429,
  MSG_MEMORY_REPORT_1 = 2005,
  MSG_MEMORY_REPORT_2 = 2006,
  MSG_MEMORY_REPORT_3 = 2008,
};


// Links queued for message 33269 by this program, by ticket.
std::vector<std::string> s_pendingLinks;

// True while a message-base long operation runs, or while something is busy and has set a modal
// owner; OnClose refuses to close the frame then.
bool LongTask() { return g_messageBaseHooks.longOperation() || (g_app.busyCount > 0 && g_app.modalOwner != nullptr); }

// Placements are written only for a logged-in user, so the values gathered before login are not
// stored.
void WritePlacements() {
  if (UserLoggedIn()) WriteWindowPlacements(WINDOW_MAIN);
}

void OnCreate(HWND window) {
  HMENU menu = GetMenu(window);
  HMENU windowMenu = nullptr;
  // The MDI window list goes into the second-to-last top-level menu. With fewer than two items, no
  // menu gets the list.
  if (menu && GetMenuItemCount(menu) >= 2) windowMenu = GetSubMenu(menu, GetMenuItemCount(menu) - 2);
  CLIENTCREATESTRUCT client = {windowMenu, FIRST_MDI_CHILD};
  // Created with zero size; LayoutFrame gives it its place when WM_SIZE arrives. Child windows get
  // ids counting up from FIRST_MDI_CHILD.
  g_shell.mdiClient =
      CreateWindowExA(WS_EX_CLIENTEDGE, "mdiclient", nullptr, WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, window,
                      reinterpret_cast<HMENU>(MDI_CLIENT_ID), g_app.instance, &client);
  if (g_shell.mdiClient) {
    SetWindowPos(g_shell.mdiClient, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindowQuiet(g_shell.mdiClient, SW_SHOW);
    // The previous window procedure is kept so that MdiClientSubclassProc can pass on what it does
    // not handle.
    g_shell.mdiClientPrevProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(g_shell.mdiClient, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MdiClientSubclassProc)));
  }
  g_frame.font = CreateDialogFont();
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, g_frame.font);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  // The previous font is selected back before the DC is released, so the shared window DC is not
  // left holding the frame's font.
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  // Derived from the dialog font: with tmHeight 13 and tmExternalLeading 3, lineHeight is 20 and
  // smallGap is 4.
  g_frame.lineHeight = metrics.tmHeight + metrics.tmExternalLeading + 4;
  g_frame.smallGap = (metrics.tmHeight + metrics.tmExternalLeading) / 4;
  g_frame.splitCursor = LoadCursorA(g_app.instance, "SplitCursor");
  g_frame.splitThreadCursor = LoadCursorA(g_app.instance, "SplitThread");
  g_frame.splitRatio = 0.4f;
  RECT rect;
  GetClientRect(window, &rect);
  g_frame.splitPosition = rect.bottom / 2;
  g_frame.idle = true;
  g_frame.closing = false;
}

// Does nothing until both the status bar and the MDI client exist and the client area is at least
// 101 pixels each way. The toolbar sits on top (37 or 29 pixels high) or on the left (38 or 32
// wide), and the MDI client takes the rest above the status bar. For example, at 800x600 with a
// 20-pixel status bar and a small top toolbar: toolbar 0,0,800,29, MDI 0,29,800,551, status
// 0,580,800,20.
void LayoutFrame(int width, int height) {
  if (!g_shell.statusBar || !g_shell.mdiClient || width < 101 || height < 101) return;
  int status = g_user.statusBar ? StatusBarHeight() : 0;
  int above = height - status;
  // Both are zeroed first so that a hidden toolbar reads as 0 to other code, such as OnSetCursor's
  // toolbar test.
  g_shell.toolbarHeight = g_shell.toolbarWidth = 0;
  if (!g_shell.toolbarShown || !g_shell.toolbar) {
    MoveWindow(g_shell.mdiClient, 0, 0, width, above, TRUE);
  } else if (!g_shell.toolbarAtLeft) {
    g_shell.toolbarHeight = g_shell.largeButtons ? 37 : 29;
    MoveWindow(g_shell.toolbar, 0, 0, width, g_shell.toolbarHeight, TRUE);
    MoveWindow(g_shell.mdiClient, 0, g_shell.toolbarHeight, width, above - g_shell.toolbarHeight, TRUE);
  } else {
    g_shell.toolbarWidth = g_shell.largeButtons ? 38 : 32;
    MoveWindow(g_shell.toolbar, 0, 0, g_shell.toolbarWidth, above, TRUE);
    MoveWindow(g_shell.mdiClient, g_shell.toolbarWidth, 0, width - g_shell.toolbarWidth, above, TRUE);
  }
  if (g_user.statusBar)
    MoveWindow(g_shell.statusBar, 0, above, width, status, TRUE);
  else
    MoveWindow(g_shell.statusBar, 0, 0, 0, 0, TRUE);
}

void OnMove(HWND window) {
  // Only the position is stored, and only for a normal window that has been shown, so a maximised
  // or minimised frame keeps its restored position.
  if (!UserLoggedIn() || !g_frame.shown || IsZoomed(window) || IsIconic(window)) return;
  RECT rect;
  GetWindowRect(window, &rect);
  g_windowPlacements[WINDOW_MAIN].left = rect.left;
  g_windowPlacements[WINDOW_MAIN].top = rect.top;
  WritePlacements();
}

void OnSize(HWND window, WPARAM type, int width, int height) {
  if (UserLoggedIn() && g_frame.shown) {
    WindowPlacement& place = g_windowPlacements[WINDOW_MAIN];
    // When maximised, only the show state (3) changes, so the stored normal rectangle is kept for
    // restoring. When minimised, nothing is changed, but the placement is still written.
    if (type == SIZE_MAXIMIZED) {
      place.show = 3;
    } else if (type != SIZE_MINIMIZED) {
      RECT rect;
      GetWindowRect(window, &rect);
      place = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 1};
    }
    WritePlacements();
  }
  // Skipped when minimised; LayoutFrame would ignore the small size anyway.
  if (type != SIZE_MINIMIZED) LayoutFrame(width, height);
}

void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  // The only drawing the frame does itself: the sunken edge around the MDI client, in the frame's
  // own client area.
  if (g_shell.mdiClient) Draw3dFrameAround(dc, window, g_shell.mdiClient);
  EndPaint(window, &ps);
}

void OnSetCursor(HWND window) {
  POINT point;
  GetCursorPos(&point);
  ScreenToClient(window, &point);
  // Moving below the toolbar band clears any status text left there, such as a toolbar button's
  // description. The message then also goes on to DefFrameProcA.
  if (point.y > g_shell.toolbarHeight && StatusBarShowsText()) SetStatusText("");
  RestoreCursor();
}

// The switches of a second start, as WM_COPYDATA hands them over; 0 tells
// the second start that this instance is closing and it must come up itself.
LRESULT OnCopyData(const COPYDATASTRUCT* data) {
  if (g_frame.closing) {
    DebugLog("WM_COPYDATA: refused while closing\n");
    return 0;
  }
  // With no data, 1 is still returned, so the second start does not come up by itself.
  if (!data || !data->lpData) return 1;
  HandoffSwitches switches;
  ParseHandoffSwitches(static_cast<const char*>(data->lpData), data->cbData, &switches);
  if (switches.refused) {
    DebugLog("WM_COPYDATA: switches too long, refused\n");
    return 1;
  }
  DebugLogF("WM_COPYDATA: go='%s' readmail=%d readnews=%d compose=%d '%s'\n", switches.go, switches.readMail,
            switches.readNews, static_cast<int>(switches.compose), switches.composeText);
  if (switches.hasGo) {
    char link[HANDOFF_VALUE_MAX + 4];
    StrCopyN(link, switches.go, sizeof link - 4);
    ResolveNewsLink(link);
    PrefixGoLink(link, sizeof link, false);
    // Followed after the hand-off returns: the second start waits in
    // SendMessage until then, and following may open windows and ask.
    PostMessageA(g_shell.frame, MSG_FOLLOW_LINK, 0, QueueFrameLink(link));
  } else if (switches.readMail || switches.readNews) {
    // The filter set is tried in order: "Mail" or "News", then "Messages", then "All".
    const char* first = switches.readMail ? "Mail" : "News";
    if (!g_browserOps.mbwSelectFilterSet(first) && !g_browserOps.mbwSelectFilterSet("Messages"))
      g_browserOps.mbwSelectFilterSet("All");
  }
  // Composing runs after any go link or filter change. A mailto with empty text opens nothing.
  switch (switches.compose) {
    case COMPOSE_MAILTO:
      if (switches.composeText[0]) g_composeOps.NewMailTo(switches.composeText);
      break;
    case COMPOSE_POST: g_composeOps.NewMessage(switches.composeText); break;
    case COMPOSE_REPLY_BY_MAIL: g_composeOps.ReplyByMail(switches.composeText); break;
    case COMPOSE_REPLY: g_composeOps.ReplyToMessage(switches.composeText); break;
    case COMPOSE_NONE: break;
  }
  return 1;
}

LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  // Handled before the readiness test, so this focus change happens even while another command
  // runs.
  if (id == IDM_NEXT_CONTROL) FocusIfActive(FindWindowA(nullptr, "ReThread Messages"));
  if (!g_app.frameReady || g_app.fatalError || !g_frame.idle)
    return DefFrameProcA(window, g_shell.mdiClient, WM_COMMAND, wParam, lParam);
  if (g_frame.helpRequest) {
    // A help request set by OnEnterIdle takes this one command: help is shown for its id and the
    // command is not run.
    g_frame.helpRequest = false;
    ShowHelp(id, nullptr);
    return 0;
  }
  // Clearing idle blocks nested commands, timer polls and closes until the command ends.
  g_frame.idle = false;
  PushHelpContext(id);
  // Taken before the command so that a refusal made during it can be seen at the end.
  const int refusals = CommandRefusals();
  try {
    // When checkTrap returns true, FrameCommand is not called.
    if (!g_shellOps.checkTrap(id, lParam)) FrameCommand(id, lParam);
    ThrowIfAbortPending();
  } catch (const CommandAbort&) {
    DebugLogF("Command %d abandoned\n", id);
    g_app.fatalError = true;
    g_app.abortPending = false;
    FreeToolbar();
    DestroyWindow(window);
    CurrentFolder.Detach();
    return 0;
  }
  EndWait();
  PopHelpContext();
  // Find leaves its text, and a refused command's reason must stay readable.
  if (id != IDM_FIND && id != IDM_FIND_AGAIN && id != IDM_FIND_NEW_MESSAGES_TO_ME && CommandRefusals() == refusals)
    SetStatusText("");
  g_frame.idle = true;
  return 0;
}

void OnMenuSelect(WPARAM wParam, LPARAM lParam) {
  UINT item = LOWORD(wParam), flags = HIWORD(wParam);
  // A menu closing (flags 0xFFFF with no menu) or a popup item clears the status text.
  if ((flags == 0xFFFF && !lParam) || (flags & MF_POPUP)) {
    SetStatusText("");
    return;
  }
  // Service and bookmark-set items have no fixed description, so their own menu text is shown: the
  // part before the tab, without the ampersands. "&Mail\tCtrl+M" shows as "Mail". The range
  // includes the id one past IDM_SERVICE_MENU_LAST.
  if ((item >= IDM_SERVICE_MENU_FIRST && item <= IDM_SERVICE_MENU_LAST + 1) ||
      (item >= IDM_BOOKMARK_SET_FIRST && item <= IDM_BOOKMARK_SET_LAST)) {
    char text[81] = "";
    GetMenuStringA(reinterpret_cast<HMENU>(lParam), item, text, sizeof text, MF_BYCOMMAND);
    text[std::strcspn(text, "\t")] = 0;
    char plain[81];
    size_t n = 0;
    for (const char* p = text; *p; ++p)
      if (*p != '&') plain[n++] = *p;
    plain[n] = 0;
    SetStatusText(plain);
    return;
  }
  // Every other item shows the status string for its id.
  setstatusid(item);
}

void CheckItem(HMENU menu, UINT id, bool on) {
  // An item missing from this menu (GetMenuState gives -1) is left alone, so one handler serves
  // every menu.
  if (GetMenuState(menu, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) return;
  CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// A group of items with one marked: a radio mark on a new shell.
void MarkGroup(HMENU menu, UINT first, UINT last, UINT marked) {
  bool any = false;
  // Nothing is done when no id of the group is in this menu.
  for (UINT id = first; id <= last; ++id) any = any || GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1);
  if (!any) return;
  // CheckMenuRadioItem is used only when the marked id lies within the group. Any other value
  // falls through to plain check marks, where an id outside the group leaves every item unchecked.
  if (IsNewShell() && marked >= first && marked <= last) {
    for (UINT id = first; id <= last; ++id) CheckItem(menu, id, false);
    CheckMenuRadioItem(menu, first, last, marked, MF_BYCOMMAND);
    return;
  }
  for (UINT id = first; id <= last; ++id) CheckItem(menu, id, id == marked);
}

void OnInitMenu(HMENU menu) {
  // menuGuard stops UpdateCommandStates from running again if it sends menu messages itself; it
  // runs only when there are conferences.
  if (Conferences.Count() && g_frame.menuGuard == 0) {
    ++g_frame.menuGuard;
    UpdateCommandStates();
    --g_frame.menuGuard;
  }
  HWND editor = g_composeOps.ActiveEditorWindow();
  HWND address = g_composeOps.addressBookWindow();
  HWND focus = GetFocus();
  // Edit-related menu states come from the active editor or, when the focus is inside it, the
  // address book. Otherwise copy is enabled and find-again follows whether a topic log is open.
  if (editor) {
    SendMessageA(editor, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  } else if (address && focus && (focus == address || IsChild(address, focus))) {
    SendMessageA(address, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  } else {
    g_shellOps.setToolbarState(IDM_COPY, true);
    g_shellOps.setToolbarState(IDM_FIND_AGAIN, g_topic.log != nullptr);
  }
  // Macro items are updated only in menus that hold the play item. Recording needs no playback;
  // load and start-up need neither; play and save also need a loaded macro.
  if (GetMenuState(menu, IDM_MACRO_PLAY, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
    bool playing = g_shellOps.macroPlaying(), recording = g_shellOps.macroRecording();
    auto enable = [&](UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    enable(IDM_MACRO_RECORD, !playing);
    enable(IDM_MACRO_LOAD, !playing && !recording);
    enable(IDM_MACRO_STARTUP, !playing && !recording);
    bool idleMacro = !playing && !recording && g_shellOps.macroLoaded();
    enable(IDM_MACRO_PLAY, idleMacro);
    enable(IDM_MACRO_SAVE, idleMacro);
  }
}

// Searches the popups of root depth-first, so popups nested at any level count as part of the main
// menu.
bool HoldsPopup(HMENU root, HMENU popup) {
  const int count = root ? GetMenuItemCount(root) : 0;
  for (int i = 0; i < count; ++i) {
    HMENU sub = GetSubMenu(root, i);
    if (sub && (sub == popup || HoldsPopup(sub, popup))) return true;
  }
  return false;
}

// A list the main menu fills when it is built (favourites, tools, ...).
bool HoldsPlaceholder(HMENU menu) {
  for (UINT id : {IDM_PLACE_SCRIPTS, IDM_PLACE_MACROS, IDM_PLACE_TOOLS, IDM_PLACE_FAVOURITES, IDM_PLACE_SEND_TO,
                  IDM_PLACE_SCHEDULED_JOBS})
    if (GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1)) return true;
  return false;
}

void OnInitMenuPopup(HMENU menu) {
  // A context menu tracked over the frame that holds one of the main menu's
  // lists gets them, with the texts the main menu got when it was built;
  // menus made whole by their owner (the status bar's sets) stay as made.
  if (menu != g_shell.mainMenu && !HoldsPopup(g_shell.mainMenu, menu) && HoldsPlaceholder(menu)) {
    ExpandMenuPlaceholders(menu);
    TidyMenu(menu);
    RefreshMenuTexts(menu);
  }
  MarkGroup(menu, IDM_SHORT_MENUS, IDM_FULL_MENUS, g_user.fullMenus ? IDM_FULL_MENUS : IDM_SHORT_MENUS);
  MarkGroup(menu, IDM_HEADERS_FULL, IDM_HEADERS_NONE,
            IDM_HEADERS_FULL + (g_user.headerMode <= 2 ? g_user.headerMode : 0));
  int set = g_browserOps.CurrentBookmarkSet();
  // The old shell marks only the first ten bookmark sets.
  UINT lastSet = IsNewShell() ? IDM_BOOKMARK_SET_LAST : IDM_BOOKMARK_SET_FIRST + 9;
  MarkGroup(menu, IDM_BOOKMARK_SET_FIRST, lastSet, IDM_BOOKMARK_SET_FIRST + set);
  // Reading modes other than 3 to 7 leave order at 0, which matches no item, so the whole order
  // group is unchecked.
  UINT order = 0;
  switch (g_user.readingMode) {
    case 4: order = IDM_ORDER_THREADS; break;
    case 5: order = IDM_ORDER_ROOTS_ONLY; break;
    case 6: order = IDM_ORDER_CHRONOLOGICAL; break;
    case 3: order = IDM_ORDER_UNREAD_ONLY; break;
    case 7: order = IDM_ORDER_REVERSE_CHRONOLOGICAL; break;
  }
  MarkGroup(menu, IDM_ORDER_THREADS, IDM_ORDER_REVERSE_CHRONOLOGICAL, order);
  CheckItem(menu, IDM_MESSAGE_STYLES, g_user.highlightQuotes != 0);
  HWND editor = g_composeOps.ActiveEditorWindow();
  CheckItem(menu, IDM_WORD_WRAP, editor && g_composeOps.wordWrapOf(editor));
  CheckItem(menu, IDM_PROPORTIONAL_FONT, !g_user.fixedFont);
}

void OnTimer(HWND window) {
  // Nothing at all runs during a long operation or a rethread, not even the import-tool poll or
  // the tick count.
  if (g_messageBaseHooks.longOperation() || g_browserOps.rethreading()) return;
  PollImportTool();
  ++g_frame.pollCounter;
  // With pollPeriod 5, the poll runs on the sixth tick after a reset. While the frame is busy, the
  // counter keeps growing, so the poll runs on the first idle tick.
  bool due = g_frame.pollCounter > g_main.pollPeriod || g_frame.pollNow;
  if (!due || !g_frame.idle || ConferencesBusy || IsRefreshing()) return;
  g_frame.pollCounter = 0;
  ++g_frame.polls;
  PollBroadcasts();
  // Broadcasts are polled even while minimised. The rest waits, and pollNow stays set until a poll
  // runs with the frame not minimised.
  if (IsIconic(window)) return;
  g_frame.idle = false;
  g_frame.pollNow = false;
  PollPostits();
  if (confchanged()) {
    // The beep is skipped while earlier changes are still waiting, so one beep is heard per batch
    // of waiting changes.
    if (g_user.sound && !g_importWaiting) MessageBeep(MB_OK);
    // Folders are refreshed at once only when the user asked for that and the import queue is
    // empty. Otherwise the change is marked as waiting and shown on the status bar.
    if (g_user.alwaysRefreshUnread && ImportQueueEmpty()) {
      g_importWaiting = false;
      RefreshFolders();
    } else {
      g_importWaiting = true;
      RepaintStatusBar();
    }
  }
  if (modchanged()) g_subscribeOps.loadModeratedList(0);
  if (g_topicOpenHooks.ghostsChanged()) g_topicOpenHooks.refreshGhosts();
  g_frame.idle = true;
}

// The service directories whose action files hold items (or all but local).
void CollectServices(bool onlyWithItems, std::vector<std::string>* names) {
  const std::string pattern = DataDirPath("*");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // Entries starting with '.' (including "." and "..") or '%' are skipped.
    if (found.cFileName[0] == '.' || found.cFileName[0] == '%') continue;
    char name[MAX_PATH];
    StrCopyN(name, found.cFileName, sizeof name - 1);
    StrLower1252(name);
    if (!IsServiceDir(name)) continue;
    // With onlyWithItems, a service is kept only if its outbasket holds items. Otherwise every
    // service directory except "local" is kept.
    if (onlyWithItems ? !ServiceOutbasketHasItems(name) : std::strcmp(name, "local") == 0) continue;
    names->push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Asks about items in the outbasket; false when the close is refused.
bool CheckOutbasketOnClose(HWND window) {
  std::vector<std::string> names;
  CollectServices(true, &names);
  // With no service holding items, the close goes ahead without a question.
  if (names.empty()) return true;
  std::vector<const char*> pointers;
  for (const std::string& name : names) pointers.push_back(name.c_str());
  char list[128];
  JoinOutbasketServices(pointers.data(), static_cast<int>(pointers.size()), list, sizeof list);
  char text[512];
  std::snprintf(text, sizeof text, loadstr(IDS_OUTBASKET_ITEMS), list);
  char caption[64];
  StrCopyN(caption, loadstr(IDS_PROGRAM_CAPTION), sizeof caption - 1);
  DebugLogF("WM_CLOSE: %s\n", text);
  // No is the default button. Cancel refuses the close, and No lets it go on.
  int answer = g_ui.messageBox(GetFocus(), text, caption, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) {
    // Yes posts a connect for the services with items (wParam 1) and refuses this close. Posting
    // lets the connect run after WM_CLOSE has returned.
    PostMessageA(window, MSG_CONNECT, 1, 0);
    return false;
  }
  return true;
}

LRESULT OnClose(HWND window) {
  DebugLog("DOWN: WindProc - WM_CLOSE #1\n");
  // During start-up, the close is remembered in closeAskedInStartup instead of being dropped.
  if (!g_app.startupComplete && (!g_app.frameReady || LongTask() || !g_frame.idle)) {
    // Start-up's own message pumps see the close: dropped, the user's close
    // of a window that has just appeared would be lost.
    g_frame.closeAskedInStartup = true;
    return 0;
  }
  if (!g_app.frameReady || LongTask() || !g_frame.idle) return 0;
  // A running terminal connection blocks the close with a warning, unless Shift is held.
  if (g_onlineOps.TerminalConnectionRuns() && !(GetKeyState(VK_SHIFT) & 0x8000)) {
    msgwarnid(IDS_TERMINAL_SESSION);
    return 0;
  }
  // Set before the child windows are asked, so a second start's hand-off during those questions is
  // refused. It is cleared again if the close is refused.
  g_frame.closing = true;
  bool close = QueryCloseChildren();
  if (close) {
    // Whether the active child is maximised is kept in the user settings for the next session.
    g_frame.childMaximised = g_shell.mdiClient && IsActiveChildMaximized(g_shell.mdiClient);
    g_user.maximisedMdi = g_frame.childMaximised;
    DebugLog("DOWN: WindProc - WM_CLOSE #2\n");
    close = !g_user.warnOnReplys || CheckOutbasketOnClose(window);
  }
  if (!close) {
    g_frame.closing = false;
    return 0;
  }
  DebugLog("DOWN: WindProc - WM_CLOSE #3\n");
  if (UserLoggedIn())
    for (int slot = 0; slot < WINDOW_KIND_COUNT; ++slot) WriteWindowPlacements(slot);
  DebugLog("DOWN: WindProc - WM_CLOSE #4\n");
  if (g_topicOpenHooks.browserOpen()) g_topicOpenHooks.closeBrowser();
  DebugLog("DOWN: WindProc - WM_CLOSE #5\n");
  FreeToolbar();
  DebugLog("DOWN: WindProc - WM_CLOSE #6\n");
  DebugLog("DOWN: WindProc - WM_CLOSE #7\n");
  // The menu is detached and destroyed explicitly before the window is destroyed.
  if (HMENU menu = GetMenu(window)) {
    SetMenu(window, nullptr);
    DestroyMenu(menu);
  }
  DestroyWindow(window);
  DebugLog("DOWN: WindProc - WM_CLOSE #8\n");
  return 0;
}

void OnDestroy(HWND window) {
  DebugLog("DOWN: WindProc - WM_DESTROY #1\n");
  // Set first so that commands arriving while the frame is torn down go to DefFrameProcA only.
  g_app.fatalError = true;
  if (!g_loginFailed && UserLoggedIn()) g_shellOps.genericCall(64, 7);
  DebugLog("DOWN: WindProc - WM_DESTROY #2\n");
  CloseAllChildren();
  CloseHelp();
  DebugLog("DOWN: WindProc - WM_DESTROY #3\n");
  // The timer is stopped before the session is released, so no poll runs against a closed session.
  KillTimer(window, FRAME_TIMER);
  ReleaseSession();
  DebugLog("DOWN: WindProc - WM_DESTROY #4\n");
  g_browserOps.freeStateIcons();
  if (g_frame.font) DeleteObject(g_frame.font);
  g_frame.font = nullptr;
  DebugLog("DOWN: WindProc - WM_DESTROY #5\n");
  if (window == g_shell.frame) g_shell.frame = nullptr;
  // Exit code 1 when a job failed, otherwise 0.
  PostQuitMessage(g_app.jobFailed ? 1 : 0);
}

void OnConnectMessage(WPARAM wParam) {
  // wParam 0 connects every service except "local", wParam 1 connects the services whose
  // outbaskets hold items, and wParam 2 keeps the current connect list. For 0 and 1, review before
  // connecting is switched off for this connect and restored afterwards.
  uint32_t review = g_user.reviewBeforeConnect;
  if (wParam == 0 || wParam == 1) g_user.reviewBeforeConnect = 0;
  char list[400];
  StrCopyN(list, ConnectList(), sizeof list - 1);
  if (wParam != 2) {
    list[0] = 0;
    std::vector<std::string> names;
    CollectServices(wParam == 1, &names);
    for (const std::string& name : names) {
      // Names are joined with ';', so "cix" and "mail" give "cix;mail"; the text is cut at the
      // buffer size.
      if (list[0]) StrCatN(list, ";", sizeof list - 1 - std::strlen(list));
      StrCatN(list, name.c_str(), sizeof list - 1 - std::strlen(list));
    }
  }
  StrLower1252(list);
  SetConnectList(list);
  // An empty list is still stored, but no connect is started.
  if (list[0]) {
    g_onlineOps.optimiseDials(ConnectList());
    g_onlineOps.connect(IDM_CONNECT, ConnectList(), 1);
  }
  g_user.reviewBeforeConnect = review;
}

void OnFollowLink(WPARAM wParam, LPARAM lParam) {
  if (wParam == 1) {
    // wParam 1 carries a conference index rather than a ticket; an index out of range is ignored.
    if (lParam >= 0 && lParam < Conferences.Count()) {
      auto* rec = static_cast<ConfRec*>(Conferences.At(static_cast<int>(lParam)));
      if (rec) SwitchTopic(rec->name);
    }
    return;
  }
  size_t ticket = static_cast<size_t>(lParam);
  // Tickets are 1-based. A ticket of 0, out of range or already used does nothing.
  if (ticket == 0 || ticket > s_pendingLinks.size() || s_pendingLinks[ticket - 1].empty()) return;
  // Copied and cleared before following, so a ticket is followed only once. The vector does not
  // shrink, so later tickets stay valid.
  std::string link = s_pendingLinks[ticket - 1];
  s_pendingLinks[ticket - 1].clear();
  g_browserOps.followLink(link.c_str());
}

void OnDisplayChange(HWND window) {
  // The menu is rebuilt and the state icons reloaded, and the whole frame is repainted for the new
  // display or settings.
  LoadMainMenu();
  if (g_topicOpenHooks.browserOpen()) g_browserOps.loadStateIcons();
  InvalidateRect(window, nullptr, TRUE);
}

// F1 held in a menu asks for the help of the item under the cursor.
void OnEnterIdle(HWND window, WPARAM source) {
  if (source == MSGF_MENU && (GetKeyState(VK_F1) & 0x8000)) {
    g_frame.helpRequest = true;
    // Enter picks the highlighted item; OnCommand then sees helpRequest and shows that item's help
    // instead of running it.
    PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);
  }
}

void OnShowWindow(bool showing) {
  // Only set, never cleared here. It gates the placement saving in OnMove and OnSize, so sizes
  // seen while the frame is being created are not stored.
  if (showing) g_frame.shown = true;
}

void OnRightButtonUp(HWND window, LPARAM lParam) {
  // The coordinates are sign-extended, so positions left of or above the origin stay negative.
  POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  g_browserOps.showMvwMenu(window, point);
}

void OnMacroEnded(WPARAM result) {
  DebugLogF("Frame: macro ended (%d)\n", static_cast<int>(result));
  RepaintStatusBar();
}

void OnPollNow() {
  // The next timer tick then polls whatever the counter says. An open import-queue dialog is
  // refreshed at once.
  g_frame.pollNow = true;
  if (HWND queue = ImportQueueDialog()) SendMessageA(queue, WM_COMMAND, IDM_REFRESH_WINDOW, 0);
}

void OnMemoryReport(LPARAM lParam) {
  // Only a high word of 0x500 warns; other values of these messages are ignored.
  if (HIWORD(lParam) == 0x500) msgwarnid(IDS_OUT_OF_MEMORY);
}

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Sees every message before the switch. Cases that break rather than return also go on to
  // DefFrameProcA.
  HelpMenuSelect(window, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: OnCreate(window); return 0;
    case WM_MOVE: OnMove(window); return 0;
    case WM_SIZE: OnSize(window, wParam, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SHOWWINDOW: OnShowWindow(wParam != 0); break;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_SETCURSOR: OnSetCursor(window); break;
    case WM_DRAWITEM:
    // Only control id 2000 is drawn by the browser; other owner-drawn items get 0.
    case WM_MEASUREITEM: return wParam == 2000 ? g_browserOps.paintThreadRow(message, lParam) : 0;
    case WM_WININICHANGE:
    case WM_DISPLAYCHANGE: OnDisplayChange(window); break;
    case WM_COMMAND: return OnCommand(window, wParam, lParam);
    case WM_MENUSELECT: OnMenuSelect(wParam, lParam); break;
    case WM_ENTERIDLE: OnEnterIdle(window, wParam); break;
    case WM_INITMENU: OnInitMenu(reinterpret_cast<HMENU>(wParam)); return 0;
    case WM_INITMENUPOPUP: OnInitMenuPopup(reinterpret_cast<HMENU>(wParam)); return 0;
    case WM_RBUTTONUP: OnRightButtonUp(window, lParam); return 0;
    case WM_COPYDATA: return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_TIMER:
      if (wParam == FRAME_TIMER) OnTimer(window);
      return 0;
    case WM_CLOSE: return OnClose(window);
    // Windows asks whether the session may end; the answer is whether every child agrees to close.
    case WM_QUERYENDSESSION: return QueryCloseChildren();
    case WM_DESTROY: OnDestroy(window); return 0;
    case MSG_MACRO_ENDED: OnMacroEnded(wParam); return 0;
    case MSG_POLL_NOW: OnPollNow(); return 0;
    case MSG_FOLLOW_LINK: OnFollowLink(wParam, lParam); return 0;
    case MSG_SAVE_BOOKMARKS: g_browserOps.saveBookmarks(); return 0;
    case MSG_LOAD_BOOKMARKS: g_browserOps.loadBookmarks(); return 0;
    case MSG_CONNECT: OnConnectMessage(wParam); return 0;
    case MSG_IGNORED: return 0;
    case MSG_MEMORY_REPORT_1:
    case MSG_MEMORY_REPORT_2:
    case MSG_MEMORY_REPORT_3: OnMemoryReport(lParam); return 0;
  }
  return DefFrameProcA(window, g_shell.mdiClient, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message goes through GuardedWndProc before FrameProc.
  return GuardedWndProc<FrameProc>(window, message, wParam, lParam);
}

bool CreateFrameWindow(bool scheduler) {
  // "PL2" is used for a scheduler start. mainWindow is set even when creation fails.
  g_shell.frame =
      CreateWindowA(scheduler ? "PL2" : "PL", g_app.programName, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, g_app.instance, nullptr);
  g_app.mainWindow = g_shell.frame;
  return g_shell.frame != nullptr;
}

void ResolveNewsLink(char* text) {
  // Text that already holds a '/' is taken as resolved and left alone.
  if (std::strchr(text, '/')) return;
  if (StartsWithNoCase(text, "news:")) stripservice(text);
  text[std::strcspn(text, " ")] = 0;
  // Dots become slashes for the comparison. "comp.lang.c" becomes "comp/lang/c" and matches a
  // conference named "svc:comp/lang/c", whose full name then replaces the text.
  strtr(text, '.', '/');
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec) continue;
    const char* colon = std::strchr(rec->name, ':');
    const char* bare = colon ? colon + 1 : rec->name;
    if (SameText1252(bare, text)) {
      // The copy is cut to 199 characters, which relies on the 200-byte buffer the header
      // requires.
      StrCopyN(text, rec->name, 199);
      return;
    }
  }
  // With no match, the slashes go back to dots. Every slash came from a dot, since text with a
  // slash returned at the top, so only the cut at the first space remains.
  strtr(text, '/', '.');
}

int OutbasketHasItems(const char* path) {
  // A missing or unreadable file counts as empty (0).
  FILE* file = fopen_r(path, FO_QUIET);
  if (!file) return 0;
  std::vector<char> line(4097);
  int items = 0;
  OutbasketItemScan scan;
  // Lines are read up to 4096 characters, and the scan stops at the first line OutbasketItemScan
  // reports as an item, so the result is 1 or 0.
  while (std::fgets(line.data(), static_cast<int>(line.size()), file)) {
    if (scan.Item(line.data())) {
      items = 1;
      break;
    }
  }
  fileclose(file);
  return items;
}

bool ServiceOutbasketHasItems(const char* service) {
  char path[MAX_PATH], name[MAX_PATH];
  std::snprintf(name, sizeof name, "%s.bsc", service);
  // Tried in order: dataDir/service.bsc, then dataDir/service/service.bsc.
  if (JoinPath(path, sizeof path, {g_app.dataDir, name}) && OutbasketHasItems(path)) return true;
  if (JoinPath(path, sizeof path, {g_app.dataDir, service, name}) && OutbasketHasItems(path)) return true;
  // The outbasket itself names the file by the key cut to 8 characters.
  if (std::strlen(service) <= 8) return false;
  // For "longservice", this tries dataDir/longservice/longserv.bsc.
  std::snprintf(name, sizeof name, "%.8s.bsc", service);
  return JoinPath(path, sizeof path, {g_app.dataDir, service, name}) && OutbasketHasItems(path) != 0;
}

bool IsNewShell() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  // True on the Windows 9x platform, or for any major version of 4 or higher.
  return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS || version.dwMajorVersion >= 4;
}

bool IsWinNT() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}


// Thin wrappers that pass start and end straight through to EM_GETSEL and EM_SETSEL.
LRESULT EditGetSel(HWND edit, WPARAM start, LPARAM end) { return SendMessageA(edit, EM_GETSEL, start, end); }
LRESULT EditSetSel(HWND edit, WPARAM start, LPARAM end) { return SendMessageA(edit, EM_SETSEL, start, end); }


LPARAM QueueFrameLink(const char* link) {
  // A null link is stored as empty, which OnFollowLink ignores. The ticket is the new size, the
  // 1-based index of this entry.
  s_pendingLinks.push_back(link ? link : "");
  return static_cast<LPARAM>(s_pendingLinks.size());
}
