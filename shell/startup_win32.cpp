// WinMain's steps in their order, and the clean-up after the loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/child_process.h"
#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/maintenance_ops.h"
#include "app/online_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/subscribe_ops.h"
#include "app/tool_tip.h"
#include "browser/browser.h"
#include "browser/command_dialogs.h"
#include "browser/browser_state.h"
#include "browser/bookmarks.h"
#include "browser/mbw.h"
#include "browser/list_window.h"
#include "browser/thread_list.h"
#include "compose/addr_book.h"
#include "compose/addr_book_window.h"
#include "compose/compose.h"
#include "compose/editor_state.h"
#include "compose/markup_view.h"
#include "compose/picture_view.h"
#include "compose/message_view.h"
#include "compose/viewer_html.h"
#include "compose/wrx_link.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/file_exists.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/help.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_queue_dialogs.h"
#include "msgbase/index_carryover.h"
#include "msgbase/maintenance.h"
#include "msgbase/message_ops.h"
#include "msgbase/read_state.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "online/comms_setup.h"
#include "online/connect.h"
#include "online/connect_window.h"
#include "online/ghosts.h"
#include "online/outbasket_window.h"
#include "online/scheduler.h"
#include "online/script_cmd.h"
#include "online/script_params.h"
#include "resources/shell_ids.h"
#include "shell/admin_tools.h"
#include "shell/commands.h"
#include "shell/commands_table.h"
#include "shell/frame.h"
#include "shell/login.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/options_preview_window.h"
#include "shell/progress_bar.h"
#include "shell/protocol_registration_win.h"
#include "shell/service_select.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "shell/status_bar.h"
#include "shell/tab_ctrl.h"
#include "shell/toolbar.h"
#include "shell/author_picture_window.h"
#include "shell/tips_window.h"
#include "shell/subscribe_list.h"
#include "shell/window_classes.h"
#include "spell/spell_front_win32.h"
#include "spell/spellfile.h"
#include "subscribe/moderators.h"
#include "subscribe/file_window.h"
#include "subscribe/library_lists.h"
#include "subscribe/resumes.h"
#include "subscribe/sections_dialogs.h"
#include "subscribe/sections_hooks.h"
#include "subscribe/subscribe_changes.h"
#include "subscribe/subscribe_install.h"
#include "subscribe/subscribe_window.h"
#include "wrx/html/html.h"
#include "wrx/wrx.h"

// The process has one command line and one set of key tables, read by every window.
CommandLine g_commandLine;
AcceleratorTables g_accelerators;

namespace {

// The 3-D control library is loaded once for the process, as the mail libraries are bound.
bool s_ctl3d = false;
HMODULE s_ctl3dLibrary = nullptr;
BOOL(WINAPI* s_ctl3dUnregister)(HINSTANCE) = nullptr;
// The mail libraries are bound once for the process.
bool s_mapiBound = false, s_mapiVimBound = false;

HACCEL LoadTable(const char* name) { return LoadAcceleratorsA(StringModule(), name); }

void ShowTimeZone() {
  _tzset();
  time_t now = time(nullptr);
  char gmt[64] = "", local[64] = "";
  if (struct tm* t = gmtime(&now)) strftime(gmt, sizeof gmt, "%a, %d %b %Y %H:%M", t);
  if (struct tm* t = localtime(&now)) strftime(local, sizeof local, "%a, %d %b %Y %H:%M", t);
  WarnBoxF("_daylight=%d\n_timezone=%ld\n_tzname[0]=%s\n_tzname[1]=%s\ngmt=%s\nlocal=%s", _daylight, _timezone,
           _tzname[0], _tzname[1], gmt, local);
}

// The go target as a link: a news reference resolved to its folder, "pl:" in front.
void GoLink(char* link, size_t size) {
  ResolveNewsLink(link);
  PrefixGoLink(link, size, true);
}

void SelectFilterSet(const char* first) {
  if (!g_browserOps.mbwSelectFilterSet(first) && !g_browserOps.mbwSelectFilterSet("Messages"))
    g_browserOps.mbwSelectFilterSet("All");
}

void OpenInitialWindows(int showState) {
  bool minimised = showState == SW_SHOWMINIMIZED || showState == SW_SHOWMINNOACTIVE || showState == SW_MINIMIZE;
  if (g_user.addressBookOpen) g_composeOps.OpenAddressBook();
  if (g_user.portraitWindow) g_shellOps.openPortraitWindow();
  if (g_user.connectWindow) g_onlineOps.OpenConnectWindow(0);
  if (!minimised) {
    g_browserOps.readMbwFilters();
    if (g_commandLine.readMail)
      SelectFilterSet("Mail");
    else if (g_commandLine.readNews)
      SelectFilterSet("News");
    for (int i = 0; i < Conferences.Count(); ++i) {
      auto* rec = static_cast<ConfRec*>(Conferences.At(i));
      if (!rec) continue;
      if (g_messageBaseHooks.folderFilter(rec))
        rec->flags |= CONF_FILTERED;
      else
        rec->flags &= ~CONF_FILTERED;
    }
    if (!g_commandLine.hasGo) g_topicOpenHooks.nextNewMessage();
  }
  if (g_user.messagebaseWindow) g_browserOps.OpenMbw();
  if (g_commandLine.hasGo) {
    char link[CMDLINE_MAX + 8];
    StrCopyN(link, g_commandLine.go, sizeof link - 4);
    GoLink(link, sizeof link);
    g_browserOps.followLink(link);
  }
  HWND browser = g_browserOps.browserWindow();
  if (!minimised && browser && g_shell.mdiClient)
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(browser), 0);
  // The author picture opened first: the folder list and the browser opened
  // since must not bury it.
  if (HWND portrait = g_shellOps.portraitWindow(); portrait && !minimised)
    SetWindowPos(portrait, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  switch (g_commandLine.compose) {
    case COMPOSE_POST: g_composeOps.NewMessage(g_commandLine.composeText); break;
    case COMPOSE_REPLY_BY_MAIL: g_composeOps.ReplyByMail(g_commandLine.composeText); break;
    case COMPOSE_REPLY: g_composeOps.ReplyToMessage(g_commandLine.composeText); break;
    case COMPOSE_MAILTO:
      if (g_commandLine.composeText[0]) g_composeOps.NewMailTo(g_commandLine.composeText);
      break;
    case COMPOSE_NONE: break;
  }
  if (g_user.maximisedMdi && g_shell.mdiClient) {
    HWND active = reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0));
    if (active) SendMessageA(g_shell.mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(active), 0);
  }
}

void StartConnection() {
  char target[CMDLINE_MAX + 8];
  StrCopyN(target, g_commandLine.connect, sizeof target - 7);
  int command = g_commandLine.connectAo ? 1173 : 1103;
  g_onlineOps.optimiseDials(target);
  if (!std::strchr(target, ';')) {
    g_commandLine.connect[0] = 0;
    g_onlineOps.connect(command, target, g_commandLine.connectCount);
    SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
  } else {
    std::strcat(target, ";close");
    SetConnectList(target);
    g_onlineOps.connect(command, "*", 1);
  }
}

// Start-up from the switches to the first poll, under the guard: a throw of
// the guard ends start-up.
void StartupAfterGuard(int showState) {
  std::memcpy(g_app.switches, g_commandLine.switches, sizeof g_app.switches);
  g_app.noWindows = g_commandLine.noWindows;
  g_app.unattended = g_commandLine.unattended;
  if (g_commandLine.time) ShowTimeZone();
  ReadDataPath();
  // "/build" is what mends a damaged folder list, so it runs before the
  // log-in, which cannot read that list.
  bool rebuiltBeforeLogin = false;
  if (g_commandLine.build && ConfListDamaged()) {
    DebugLog("Startup: the folder list is damaged; rebuilding it before the log-in\n");
    g_maintenanceOps.rebuildAtStartup();
    rebuiltBeforeLogin = true;
  }
  if (!g_commandLine.userName[0]) {
    CloseSplash();
    LoginUser("", "");
  } else {
    LoginUser(g_commandLine.userName, g_commandLine.password);
  }
  if (!g_app.userName[0]) throw CommandAbort();

  g_app.frameReady = true;
  g_shellOps.rebuildAddonBitmaps();
  LoadMainMenu();
  g_app.frameReady = false;
  g_shell.mainMenu = GetMenu(g_shell.frame);
  LayoutFrameBars();
  if (g_shell.toolbar && !g_shell.toolbarShown) ShowWindow(g_shell.toolbar, SW_HIDE);
  g_shellOps.genericCall(32, 6);

  if (IsSchedulerInstance()) {
    ShowWindow(g_shell.frame, SW_SHOWMINNOACTIVE);
  } else {
    bool maximised = g_windowPlacements[WINDOW_MAIN].show == 3;
    ShowWindow(g_shell.frame, showState == SW_SHOWNORMAL && maximised ? SW_SHOWMAXIMIZED : showState);
  }
  UpdateWindow(g_shell.frame);
  SetMainTitle();

  if (g_commandLine.sync) g_shellOps.rescanServiceDirs();
  g_shellOps.loadForumNames("");
  if (!g_app.noWindows) OpenInitialWindows(showState);

  g_app.frameReady = true;
  while (!SetTimer(g_shell.frame, FRAME_TIMER, 1000, nullptr)) {
    if (MsgBoxF(MB_RETRYCANCEL | MB_ICONEXCLAMATION, "%s", loadstr(IDS_TOO_MANY_TIMERS)) == IDCANCEL)
      throw CommandAbort();
  }
  BeginWait();
  g_browserOps.SelectBookmarkSet(g_browserOps.CurrentBookmarkSet());
  g_topicOpenHooks.updateFolderView();
  s_mapiBound = g_composeOps.loadMapi();
  s_mapiVimBound = g_composeOps.loadMapiVim();
  CloseSplash();
  SetMainTitle();
  if (!IsSchedulerInstance()) g_shellOps.writeProtocolRegistrations();
  RestoreCursor();
  HWND threadList = g_browserOps.threadList();
  if (g_topic.log && threadList) {
    FocusIfActive(threadList);
    g_browserOps.fillThreadList();
  } else if (!IsSchedulerInstance()) {
    FocusIfActive(g_shell.frame);
  }
  g_app.startupComplete = true;
  EndWait();
  EndWait();
  if (!g_app.unattended && HasRight(RIGHT_ADMINISTRATOR)) CheckLogSizes();
  changedir(g_app.dataDir);
  LoadMainMenu();
  g_shellOps.repaintToolbar();
  bool job = g_commandLine.build || g_commandLine.prune || g_commandLine.hasConnect;
  if (!job && IsSchedulerInstance()) {
    msgwarnid(IDS_SCHED_USER);
    SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
  }
  if (!g_app.noWindows && !g_composeOps.ActiveEditorWindow() && g_user.tipOfTheDay &&
      PathExists("tips.txt"))
    g_shellOps.ShowTips();
  if (g_user.fullMenus && g_user.startupMacro[0] && !g_app.noWindows) {
    g_shellOps.PlayMacroFile(g_user.startupMacro);
    FILE* macro = std::fopen(g_user.startupMacro, "r");
    if (macro) {
      std::fclose(macro);
    } else {
      g_user.startupMacro[0] = 0;
      WriteSettings(true);
    }
  }
  if (g_commandLine.build && !rebuiltBeforeLogin) g_maintenanceOps.rebuildAtStartup();
  if (g_commandLine.prune) g_maintenanceOps.pruneAtStartup();
  if (g_commandLine.hasConnect) StartConnection();
  if (g_commandLine.prune || g_commandLine.build) SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
  if (g_frame.closeAskedInStartup && IsWindow(g_shell.frame)) {
    g_frame.closeAskedInStartup = false;
    PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
  }
}

// Reindex and prune from the command line run without questions: their
// answers are the ones that change nothing.
void RebuildFromStartup() { RebuildMessageBase(false); }
void PruneFromStartup() { PruneMessageBase(!g_app.unattended); }

void RebuildCommand() { RebuildMessageBase(true); }
void PruneCommand(int interactive) { PruneMessageBase(interactive != 0); }

// The message base's maintenance as the commands and the command line start it.
MaintenanceOps MaintenanceOperations() {
  MaintenanceOps ops = kDefaultMaintenanceOps;
  ops.RebuildMessageBase = RebuildCommand;
  ops.PruneMessageBase = PruneCommand;
  ops.SetPruneDialog = SetPrune;
  ops.DoDelResign = DoDelResign;
  ops.DoShowStats = ShowStats;
  ops.rebuildAtStartup = RebuildFromStartup;
  ops.pruneAtStartup = PruneFromStartup;
  return ops;
}

// The outbasket's queued replies and withdrawals show against the messages
// of the open topic.
int GhostKindOfBrowser(long number) { return GetGhostKind(number); }
bool NextGhostOfBrowser(int* position, long* number, bool* reply, bool* cancel) {
  int isReply = 0, isWithdraw = 0;
  if (!NextGhost(position, number, &isReply, &isWithdraw)) return false;
  *reply = isReply != 0;
  *cancel = isWithdraw != 0;
  return true;
}

// Set Routine with no folder open asks which service's jobs to set.
std::string SelectRoutineService(const char* prompt) {
  char key[9] = "";
  return SelectService(prompt, key, sizeof key, SELECT_NET_QUORL_DVN) == 0 ? std::string(key) : std::string();
}

// The rich-text control's diagnostics go to the debug log.
void WrxDebugLine(const char* line) { DebugLogF("%s", line); }

// The browser's message pane is the message view on a rich-text control.
HWND CreateBrowserView(HWND browser) { return ResetMessageView(browser); }
void ShowInBrowserView(HWND view, long number) {
  if (!view || number <= 0) return;
  // Mail and news keep their own header: without saying so the view shows
  // raw MIME and HTML source, and Header Mode has nothing to choose from.
  const char* folder = g_topic.log ? g_topic.openName : "";
  BuildMessageDisplay(view, sameservice(folder, "dvn"), MessagesHaveOwnHeader(folder), number, false, false);
}

// The personal address book's names, read from its file: the store may hold
// the book another window shows.
void AddressBookNames(std::vector<std::string>* names) {
  std::string path = AddressBookPathFor(g_app.dataDir, g_app.userName, true);
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return;
  char line[kAddrLineMax + 2];
  while (std::fgets(line, sizeof line, file)) {
    size_t length = std::strcspn(line, "\r\n");
    AddrBookEntry entry;
    if (ParseAddressLine(line, length, &entry) && !IsAddressGroup(entry)) names->push_back(entry.name);
  }
  std::fclose(file);
}

// The script command parameter dialog's lists and choosers.
ScriptParamsHooks ProgramScriptParamsHooks() {
  ScriptParamsHooks hooks = kDefaultScriptParamsHooks;
  hooks.chooseForumSections = ChooseForumSections;
  hooks.chooseLibraries = RequestLibraryListSel;
  hooks.loadLibraries = [](HWND combo, const char* folder) { LoadListBox(combo, folder, "Libraries Available"); };
  hooks.loadSections = [](HWND combo, const char* folder) { ChooseFolderSections(combo, folder); };
  hooks.addressBookNames = AddressBookNames;
  return hooks;
}

// The user's own address in the open topic's service, as a cancel compares
// it with the message's sender.
void OwnAddressOfOpenTopic(char* out, size_t size) {
  if (!size) return;
  out[0] = 0;
  if (!g_topic.log) return;
  char key[SERVICE_KEY_MAX + 1] = "";
  getservice(key, g_topic.openName);
  LoadServiceSettings(key);
  char quorl[256], bix[256], unused[256];
  ServiceMailDomains("quorl", quorl, unused, sizeof quorl);
  ServiceMailDomains("bix", bix, unused, sizeof bix);
  OwnAddressDomains domains;
  domains.quorl = quorl;
  domains.bix = bix;
  MakeOwnAddress(g_topic.openName, g_service.name, g_service.emailAddress, domains, out, size);
}

void TopicOpenAbort() { AbortCommand(); }
// The user folder file that could not be read or written.
void UserFolderFileAbort() { AbortCommand(); }

// The builders of the tables whose members come from several layers (and
// the shell's own): each starts from the table's default and returns it
// whole, for InstallProgramHooks.

// The status texts on the bar; the long prints to the status window. The
// box, dialog and help calls stay as they stand: Windows' own, or those of a
// test that runs the program in its process and answers start-up's boxes.
UiSeams ProgramUiSeams(const UiSeams& standing) {
  UiSeams seams = standing;
  AddStatusBarSeams(seams);
  seams.statusPrint = StatusPrint;
  seams.closeStatusWindow = [] {
    if (g_shell.statusWindow) SendMessageA(g_shell.statusWindow, WM_COMMAND, IDCANCEL, 0);
  };
  return seams;
}

// Every wait that pumps messages, from start-up on, translates as the loop does.
FileIoHooks ProgramFileIoHooks() {
  FileIoHooks hooks = kDefaultFileIoHooks;
  hooks.preTranslateMessage = PreTranslateAppMessage;
  return hooks;
}

// The fonts rebuilt with the settings; the toolbar's settings of whoever
// logs in read with the user's.
UserSettingsHooks ProgramUserSettingsHooks() {
  UserSettingsHooks hooks = kDefaultUserSettingsHooks;
  AddOptionsSettingsHooks(hooks);
  hooks.readToolbarSettings = ReadToolbarSettingsOfUser;
  return hooks;
}

WrxHooks ProgramWrxHooks() {
  WrxHooks hooks = kDefaultWrxHooks;
  hooks.debugLine = WrxDebugLine;
  return hooks;
}

// The user's unread counts are brought up to date whenever the folder list
// is merged (log-in, a changed list after a connection, reindex, prune).
MessageBaseHooks ProgramMessageBaseHooks() {
  MessageBaseHooks hooks = kDefaultMessageBaseHooks;
  hooks.loadUserInfo = LoadUserInfo;
  hooks.applyFolderOrder = ApplyUserFolderOrder;
  hooks.longOperation = MaintenanceRunning;
  hooks.refreshFolders = RefreshFolders;
  hooks.abortCommand = UserFolderFileAbort;
  AddSubscribeMessageBaseHooks(hooks);
  AddMbwMessageBaseHooks(hooks);
  return hooks;
}

MessageOpsHooks ProgramMessageOpsHooks() {
  MessageOpsHooks hooks = kDefaultMessageOpsHooks;
  hooks.ownAddress = OwnAddressOfOpenTopic;
  AddScriptCmdMessageOpsHooks(hooks);
  AddSubscribeMessageOpsHooks(hooks);
  return hooks;
}

MaintenanceHooks ProgramMaintenanceHooks() {
  MaintenanceHooks hooks = kDefaultMaintenanceHooks;
  hooks.addFolderScriptCmd = AddFolderScriptCmd;
  hooks.browserMessage = [] { return g_browser.open ? g_browser.currentMessage : 0L; };
  hooks.showMessage = [](long number) {
    if (g_browser.open && g_topic.log) SelectMessage(number, g_topic.openName, 1);
  };
  AddSectionMaintenanceHooks(hooks);
  return hooks;
}

// The main menu, rebuilt for the service settings below and the windows above.
ServiceConfigHooks ProgramServiceConfigHooks() {
  ServiceConfigHooks hooks = kDefaultServiceConfigHooks;
  hooks.rebuildMainMenu = LoadMainMenu;
  return hooks;
}

TopicOpenHooks ProgramTopicOpenHooks() {
  TopicOpenHooks hooks = kDefaultTopicOpenHooks;
  hooks.abortCommand = TopicOpenAbort;
  hooks.setMainTitle = SetMainTitle;
  hooks.repaintStatusBar = RepaintStatusBar;
  hooks.updateCommandStates = UpdateCommandStates;
  hooks.isIgnored = IsIgnored;
  AddGhostTopicOpenHooks(hooks);
  AddBrowserTopicOpenHooks(hooks);
  AddMbwTopicOpenHooks(hooks);
  return hooks;
}

WindowClassProcs ProgramWindowClassProcs() {
  WindowClassProcs procs = kDefaultWindowClassProcs;
  AddComposeWindowClasses(procs);
  AddOnlineWindowClasses(procs);
  AddSubscribeWindowClasses(procs);
  AddBrowserWindowClasses(procs);
  AddMbwWindowClass(procs);
  AddTipsWindowClass(procs);
  AddAuthorPictureWindowClass(procs);
  AddToolbarWindowClass(procs);
  AddToolTipWindowClass(procs);
  AddPreviewWindowClass(procs);
  procs.registerProgressBar = [](HINSTANCE instance) -> BOOL { return RegisterProgressBar(instance); };
  procs.registerTabControl = [](HINSTANCE instance) -> BOOL { return TabCtrlModule(instance); };
  procs.htmlInit = [](HINSTANCE instance) -> BOOL { return HtmlInit(instance); };
  return procs;
}

MessageViewHooks ProgramMessageViewHooks() {
  MessageViewHooks hooks = kDefaultMessageViewHooks;
  AddMessageMarkupHooks(hooks);
  AddPictureViewHooks(hooks);
  AddBrowserMessageViewHooks(hooks);
  return hooks;
}

ComposeHooks ProgramComposeHooks() {
  ComposeHooks hooks = kDefaultComposeHooks;
  AddOutbasketEditorComposeHooks(hooks);
  hooks.queuePutResume = [] { QueuePutResume(); };
  return hooks;
}

GhostHooks ProgramGhostHooks() {
  GhostHooks hooks = kDefaultGhostHooks;
  hooks.refreshGhostRows = RefreshGhostRows;
  return hooks;
}

ConnectHooks ProgramConnectHooks() {
  ConnectHooks hooks = kDefaultConnectHooks;
  AddOnlineConnectHooks(hooks);
  AddSubscribeConnectHooks(hooks);
  AddToolConnectHooks(hooks);
  return hooks;
}

// The Connect window's "Change..." hands Dravenet's selections file over.
ConnectWindowHooks ProgramConnectWindowHooks() {
  ConnectWindowHooks hooks = kDefaultConnectWindowHooks;
  hooks.selectMessageSections = [](const char* file) {
    SelectMessageSections("dvn", file);
    return true;
  };
  return hooks;
}

ScriptCmdHooks ProgramScriptCmdHooks() {
  ScriptCmdHooks hooks = kDefaultScriptCmdHooks;
  hooks.currentMessage = [] { return g_browser.currentMessage; };
  return hooks;
}

SchedulerHooks ProgramSchedulerHooks() {
  SchedulerHooks hooks = kDefaultSchedulerHooks;
  hooks.selectService = SelectRoutineService;
  return hooks;
}

SectionHooks ProgramSectionHooks() {
  SectionHooks hooks = kDefaultSectionHooks;
  hooks.selectService = SelectService;
  return hooks;
}

FileListHooks ProgramFileListHooks() {
  FileListHooks hooks = kDefaultFileListHooks;
  AddListWindowFileListHooks(hooks);
  hooks.editPlainFile = [](const char* path, const char* title) {
    if (HWND editor = OpenEditor(EDITOR_PLAIN_FILE, path, path, 0)) SetWindowTextA(editor, title);
  };
  return hooks;
}

// The outbasket's ghosts beside the thread list's rows; the shell's
// dispatcher and status bar; the message shown reaching the tools and the
// author picture through one function.
BrowserHooks ProgramBrowserHooks() {
  BrowserHooks hooks = kDefaultBrowserHooks;
  AddBrowserStateHooks(hooks);
  hooks.getGhostKind = GhostKindOfBrowser;
  hooks.nextGhost = NextGhostOfBrowser;
  hooks.frameCommand = [](int id) { FrameCommand(id, 0); };
  hooks.setStatusProgress = SetStatusProgress;
  hooks.currentMessageShown = [](const char* author) {
    ToolsMessageShown(author);
    AuthorPictureMessageShown(author);
  };
  return hooks;
}

BrowserViewHooks ProgramBrowserViewHooks() {
  BrowserViewHooks hooks = kDefaultBrowserViewHooks;
  hooks.create = CreateBrowserView;
  hooks.show = ShowInBrowserView;
  return hooks;
}

}  // namespace

ShellOps ShellOperations() {
  ShellOps ops = kDefaultShellOps;
  ops.ActiveChildKind = ActiveChildKind;
  ops.WindowOf = WindowOfKind;
  ops.AboutBox = AboutBox;
  // Add preselects the service of the MessageBase window's selection, whichever window is active.
  ops.ShowImportQueue = [] { ShowImportQueue(g_shell.frame, g_messageBaseHooks.selection()); };
  ops.StartupFinished = [] { return g_app.startupComplete; };
  ops.StartupMacroSet = [] { return g_user.startupMacro[0] != 0; };
  ops.loadForumNames = [](const char* service) { LoadForumNames(service); };
  ops.setToolbarState = SetToolbarState;
  ops.layoutToolbar = LayoutToolbar;
  ops.repaintToolbar = [] {
    if (g_shell.toolbar) InvalidateRect(g_shell.toolbar, nullptr, FALSE);
  };
  // The subscription list's load; the browser has a hook of its own.
  ops.setStatusProgress = [](int percent) { SetStatusProgress(percent); };
  ops.statusBarText = [] { return StatusBarShowsText() ? StatusBarText() : ""; };
  AddTipOperations(ops);
  AddOptionsOperations(ops);
  AddAuthorPictureOperations(ops);
  AddProtocolRegistrationOperations(ops);
  AddUserOperations(ops);
  AddParticipantOperations(ops);
  AddToolOperations(ops);
  AddRulesOperations(ops);
  AddMacroOperations(ops);
  return ops;
}

namespace {

void DeleteStatusBarBrush() {
  if (g_shell.shadowBrush) DeleteObject(g_shell.shadowBrush);
  g_shell.shadowBrush = nullptr;
}

void EndStartup() {
  RestoreCursor();
  g_app.aborted = true;
  DeleteStatusBarBrush();
  FreeToolbar();
  if (g_shell.frame && IsWindow(g_shell.frame)) DestroyWindow(g_shell.frame);
  FreeResourceDll();
}

}  // namespace

[[noreturn]] void AbortCommand() {
  RestoreCursor();
  g_app.aborted = true;
  throw CommandAbort();
}

// GetProcAddress gives every export as FARPROC; through void* the cast to the
// export's own type says that this is meant.
template <typename F>
static F ExportOf(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The 3-D library's calls, bound as it loads; a call it lacks stays unset.
static Ctl3dHooks Ctl3dHooksOf(HMODULE library) {
  Ctl3dHooks hooks = kNoCtl3dHooks;
  using Subclass = decltype(Ctl3dHooks::subclassDialog);
  using Colour = decltype(Ctl3dHooks::ctlColor);
  if (auto subclass = ExportOf<Subclass>(library, "Ctl3dSubclassDlg")) hooks.subclassDialog = subclass;
  if (auto colour = ExportOf<Colour>(library, "Ctl3dCtlColorEx")) hooks.ctlColor = colour;
  return hooks;
}

bool InitControlsAndAccelerators() {
  std::srand(static_cast<unsigned>(time(nullptr)) & 0xFFFF);
  if (!IsNewShell()) {
    s_ctl3dLibrary = LoadLibraryA("CTL3D32.DLL");
    if (s_ctl3dLibrary) {
      using Register = BOOL(WINAPI*)(HINSTANCE);
      auto reg = ExportOf<Register>(s_ctl3dLibrary, "Ctl3dRegister");
      auto autoSubclass = ExportOf<Register>(s_ctl3dLibrary, "Ctl3dAutoSubclass");
      s_ctl3dUnregister = ExportOf<Register>(s_ctl3dLibrary, "Ctl3dUnregister");
      s_ctl3d = reg && autoSubclass;
      if (s_ctl3d) {
        reg(g_app.instance);
        autoSubclass(g_app.instance);
        g_ctl3dHooks = Ctl3dHooksOf(s_ctl3dLibrary);
      }
    }
  }
  AcceleratorTables& a = g_accelerators;
  a.modFlist = LoadTable("ModFlistAcc");
  a.my = LoadTable("MyAccelerators");
  a.subscribe = LoadTable("SubscribeAcc");
  a.flist = LoadTable("FlistAcc");
  a.global = LoadTable("GlobalAcc");
  a.msgEd = LoadTable("MsgEd");
  a.nonmodal = LoadTable("Nonmodal");
  a.status = LoadTable("Status");
  a.review = LoadTable("ReviewAcc");
  a.bmk = LoadTable("BmkAcc");
  a.connect = LoadTable("ConnectAcc");
  a.addr = LoadTable("AddrAcc");
  a.sched = LoadTable("SchedAcc");
  a.join = LoadTable("JoinAcc");
  a.butJoin = LoadTable("ButJoinAcc");
  a.res = LoadTable("ResAcc");
  a.view = LoadTable("ViewAcc");
  g_viewAccelerators = a.view;
  a.ctrlTab = LoadTable("CtrlTabAcc");
  return true;
}

void ReadDataPath() {
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  char dir[MAX_PATH], ini[MAX_PATH + 16];
  char* slash = std::strrchr(program, '\\');
  if (slash) {
    slash[1] = 0;
    StrCopyN(dir, program, sizeof dir - 1);
    std::snprintf(ini, sizeof ini, "%sfenwold.ini", dir);
  } else {
    GetCurrentDirectoryA(sizeof dir, dir);
    size_t n = std::strlen(dir);
    if (n && dir[n - 1] != '\\' && n + 1 < sizeof dir) std::strcat(dir, "\\");
    std::strcpy(ini, ".\\fenwold.ini");
  }
  char path[MAX_PATH + 4] = "";
  GetPrivateProfileStringA("Fenwold", "Path", dir, path, MAX_PATH, ini);
  size_t n = std::strlen(path);
  if (n && path[n - 1] != '\\') std::strcat(path, "\\");
  if (path[0] == '\\' && path[1] != '\\') {
    char rooted[MAX_PATH + 4];
    std::snprintf(rooted, sizeof rooted, "%.2s%s", dir, path);
    StrCopyN(path, rooted, MAX_PATH);
  }
  StrCopyN(g_app.dataDir, path, sizeof g_app.dataDir - 1);
  changedir(g_app.dataDir);
}

void ShutdownCleanup() {
  if (!g_app.unattended) {
    HWND import = FindWindowA("MsgImport", nullptr);
    if (import && (ImportQueueEmpty() || askyesnoid(IDS_IMPORT_BUSY))) SendMessageA(import, WM_COMMAND, 2, 0);
  }
  CurrentFolder.Detach();
  g_app.userName[0] = 0;
  FreeToolbar();
  g_browserOps.loadBookmarks();
  for (char* entry : g_findHistory) entry[0] = 0;
  ClearGhosts();
  ClearModeratedList();
  ClearImportQueue();
  if (s_mapiBound) g_composeOps.unloadMapi();
  if (s_mapiVimBound) g_composeOps.unloadMapiVim();
  UnregisterTabCtrlClass();
  DeleteProgramFonts();
  DeleteSmallFonts();
  if (s_ctl3d && s_ctl3dUnregister) s_ctl3dUnregister(g_app.instance);
  g_ctl3dHooks = kNoCtl3dHooks;
  if (s_ctl3dLibrary) FreeLibrary(s_ctl3dLibrary);
  if (g_shell.postitBrush) DeleteObject(g_shell.postitBrush);
  g_shell.postitBrush = nullptr;
  HtmlExit();
  UnloadWrx();
}

// Every table the program fills, each whole as its builder made it, lowest
// layer first. No builder reads another table, so their order is only the
// layers'.
void InstallProgramHooks() {
  InstallConferenceList();
  g_ui = ProgramUiSeams(g_ui);
  g_fileIoHooks = ProgramFileIoHooks();
  g_userSettingsHooks = ProgramUserSettingsHooks();
  g_wrxHooks = ProgramWrxHooks();
  g_folderNameHooks = ProgramFolderNameHooks();
  g_messageBaseHooks = ProgramMessageBaseHooks();
  g_messageOpsHooks = ProgramMessageOpsHooks();
  g_maintenanceHooks = ProgramMaintenanceHooks();
  g_serviceConfigHooks = ProgramServiceConfigHooks();
  g_topicOpenHooks = ProgramTopicOpenHooks();
  // Each subsystem's table of operations, whole, as its owner built it.
  g_maintenanceOps = MaintenanceOperations();
  g_composeOps = ComposeOperations();
  g_onlineOps = OnlineOperations();
  g_subscribeOps = SubscribeOperations();
  g_browserOps = BrowserOperations();
  g_shellOps = ShellOperations();
  g_windowClassProcs = ProgramWindowClassProcs();
  g_messageViewHooks = ProgramMessageViewHooks();
  g_composeHooks = ProgramComposeHooks();
  g_wrxLinkHooks = ProgramWrxLinkHooks();
  g_editorSpellHooks = ProgramEditorSpellHooks();
  g_spellFrontHooks = ProgramSpellFrontHooks();
  g_spellRewriteHooks = ProgramSpellRewriteHooks();
  g_ghostHooks = ProgramGhostHooks();
  g_connectHooks = ProgramConnectHooks();
  g_outbasketWindowHooks = ProgramOutbasketWindowHooks();
  g_outbasketWindowHooks.drawPicture = MbwDrawPicture;
  g_connectWindowHooks = ProgramConnectWindowHooks();
  g_scriptCmdHooks = ProgramScriptCmdHooks();
  g_schedulerHooks = ProgramSchedulerHooks();
  g_scriptParamsHooks = ProgramScriptParamsHooks();
  g_subscribeChangeHooks = ProgramSubscribeChangeHooks();
  g_moderatorListHooks = ProgramModeratorListHooks();
  g_sectionHooks = ProgramSectionHooks();
  g_fileListHooks = ProgramFileListHooks();
  g_subscribeListHooks = ProgramSubscribeListHooks();
  g_browserHooks = ProgramBrowserHooks();
  g_browserViewHooks = ProgramBrowserViewHooks();
}

int RunProgram(HINSTANCE instance, const char* commandLine, int showState) {
  time_t now = time(nullptr);
  if (!localtime(&now)) {
    msgwarnid(IDS_NO_DATE_TIME);
    return 0;
  }
  BeginWait();
  SetErrorMode(SetErrorMode(0) | 0x8005);
  g_app.instance = instance;
  LoadResourceDll(instance);
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  if (version.dwPlatformId == VER_PLATFORM_WIN32s) {
    RestoreCursor();
    msgwarnid(IDS_NEEDS_WIN32);
    return 0;
  }
  // Room for the bursts a connection and the import program post; a system
  // that grants less gets the largest queue it allows.
  for (int size = 120; size > 0 && !SetMessageQueue(size); size -= 10) {
  }
  RegisterClipboardFormatA("500_MESSAGE");
  RegisterClipboardFormatA("500_MESSAGE_LINK");
  ParseCommandLine(commandLine, &g_commandLine);
  if (g_commandLine.programName[0])
    StrCopyN(g_app.programName, g_commandLine.programName, sizeof g_app.programName - 1);
  g_menuState.testMenuSet = g_commandLine.testMenu;
  InstallProgramHooks();
  InitControlsAndAccelerators();
  if (!RegisterWindowClasses(instance)) {
    FreeResourceDll();
    return 0;
  }
  BeginWait();
  if (!g_commandLine.noBitmap) {
    g_app.splashShownAt = GetTickCount();
    g_app.splashWindow =
        CreateWindowA("Halden Harbour Pride", g_app.programName, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  }
  if (!CreateFrameWindow(g_commandLine.scheduler)) {
    FreeResourceDll();
    return 0;
  }
  SetMainTitle();
  ClearHelpWindowContext();
  if (!g_commandLine.scheduler) {
    g_shell.hidden = CreateWindowA("Mossgrove", "Mossgrove", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, g_shell.frame, nullptr,
                                   instance, nullptr);
    if (!g_shell.hidden) {
      FreeResourceDll();
      return 0;
    }
  }
  if (!CreateStatusWindows()) {
    FreeResourceDll();
    return 0;
  }

  try {
    StartupAfterGuard(showState);
  } catch (const CommandAbort&) {
    EndStartup();
    return 0;
  }

  int code = RunMessageLoop();
  DebugLog("DOWN: End of message loop\n");
  DeleteStatusBarBrush();
  ShutdownCleanup();
  FreeResourceDll();
  DebugLog("DOWN: End of program\n");
  return code;
}
