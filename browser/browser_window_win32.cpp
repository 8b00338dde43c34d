#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "app/window_classes.h"
#include "browser/browser.h"
#include "browser/bookmarks.h"
#include "browser/browser_layout.h"
#include "browser/list_window.h"
#include "browser/mbw.h"
#include "browser/message_ops.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/thread_row_text.h"
#include "browser/vlb.h"
#include "compose/message_view.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/folder_paths.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/user_settings.h"
#include "core/text1252.h"
#include "msgbase/conf_list.h"
#include "msgbase/msg_fields.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "wrx/wrx.h"

namespace {

const char kBrowserClass[] = "Lindle Cask";
const char kPaneBarClass[] = "Cask Reserve";
int g_barHeight = 24;  // the pane bar's, measured from its font when the panes are made

float SplitRatioSetting() { return static_cast<float>(g_windowRatio); }

// Without the reading subsystem's view (tests of the lists and panes) an
// empty pane stands in its place, so the browser still has its three panes.
HWND EmptyView(HWND browser) {
  return CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 10, 10, browser, nullptr, GetModuleHandleA(nullptr), nullptr);
}
void NoShowMessage(HWND, long) {}

long g_lastEmptyNotice = -2;  // the message for which "This folder is empty" was last set
long g_browserBuilds = 0;      // counts the panes taken down: a show that outlived its panes stops
// The rows that browse() selects on its way to the message the folder opens
// at are not shown: each build saves the message's attachments, so the user
// would find files of messages never shown, and the one shown saved twice.
// That message is shown once, by the idle step, when the folder is open.
bool g_browserOpening = false;
// The program's one browser's zoom before the last change.
int g_previousZoomMode = 0;

// Where the reader was when the browser last closed: the message, the view's
// place in it and whether the view had the focus. Showing that message again
// puts the reader back there, once.
struct RememberedPlace {
  bool set = false;
  char folder[100] = "";
  long number = 0;
  WrxFieldRec field = {};
  bool viewFocus = false;
};
RememberedPlace g_remembered;

void RememberPlace() {
  g_remembered.set = false;
  if (!g_browser.open || !g_browser.view) return;
  WrxFieldRec field = {};
  field.size = sizeof field;
  if (!GetWrxField(g_browser.view, &field)) return;
  lstrcpynA(g_remembered.folder, g_browser.folder, sizeof g_remembered.folder);
  g_remembered.number = g_browser.currentMessage;
  g_remembered.field = field;
  g_remembered.viewFocus = ViewHasFocus();
  g_remembered.set = true;
}

void RestorePlace(long number) {
  if (!g_remembered.set || g_remembered.number != number ||
      !SameText1252(g_remembered.folder, g_browser.folder) || !g_browser.view)
    return;
  g_remembered.set = false;
  WrxFieldRec field = {};
  field.size = sizeof field;
  if (!GetWrxField(g_browser.view, &field)) return;
  const WrxFieldRec& was = g_remembered.field;
  const int32_t last = field.lineCount > 0 ? field.lineCount - 1 : 0;
  field.firstLine = was.firstLine < 0 ? 0 : was.firstLine > last ? last : was.firstLine;
  field.cursorLine = was.cursorLine < 0 ? 0 : was.cursorLine > last ? last : was.cursorLine;
  field.cursorColumn = was.cursorColumn < 0 ? 0 : was.cursorColumn;
  SetWrxField(g_browser.view, &field);
  InvalidateRect(g_browser.view, nullptr, FALSE);
  FocusIfActive(g_remembered.viewFocus ? g_browser.view : g_browser.list);
}

void SetPaneText(const char* text) {
  if (g_browser.paneBar) SetWindowTextA(g_browser.paneBar, text);
}

// The window title: the folder's name, news folders written with dots.
void BrowserTitle(char* out, size_t size) {
  if (!g_topic.openName[0]) {
    lstrcpynA(out, "Message Window", static_cast<int>(size));
    return;
  }
  char name[100];
  lstrcpynA(name, g_topic.openName, sizeof name);
  if (isnewsfolder(name) && !ismailfolder(name)) {
    if (char* tail = std::strstr(name, "/.")) std::memmove(tail, tail + 2, std::strlen(tail + 2) + 1);
    for (char* p = name; *p; ++p)
      if (*p == '/') *p = '.';
  }
  // The name's capitals, as the main title gives them: the browser is made
  // again (Options, a new order) without that title being set anew.
  FixNameCase(name);
  lstrcpynA(out, name, static_cast<int>(size));
}

void DestroyPanes() {
  for (HWND* pane : {&g_browser.list, &g_browser.paneBar, &g_browser.view}) {
    if (*pane) DestroyWindow(*pane);
    *pane = nullptr;
  }
}

// The view's temporary file, "<first 8 characters of the user's name>.msg" in
// the data directory, goes with the folder it was written for.
void DeleteViewFile() {
  if (!g_app.dataDir[0] || !g_app.userName[0]) return;
  const std::string path = UserFilePath("msg");
  if (!path.empty()) DeleteFileA(path.c_str());
}

// The first unread message of the first thread that has one; -1 none. With
// bookmarks in the folder, a thread whose root the user ignores is passed
// over (in the chronological orders its messages are not marked read).
int FirstUnreadNode() {
  const std::vector<SynNode>& nodes = CopyOfSynopsis();
  if (nodes.empty()) return -1;
  const bool threads = MessageOrder == kOrderThreads || MessageOrder == kOrderUnreadOnly;
  bool hasIgnored = false, hasEntries = false;
  FolderBookmarkState(&hasIgnored, &hasEntries);
  auto ignored = [&](const SynNode& root) { return hasEntries && IsIgnored(root.number); };
  auto unread = [](const SynNode& n) {
    auto* rec = static_cast<MsgIndexRec*>(LogCva.At(n.indexSlot));
    return rec && !(rec->flags & kMsgRead);
  };
  int root = 0;
  for (long steps = 0; steps < kMaxLinkSteps; ++steps) {
    int node = root;
    for (long inner = 0; inner < kMaxLinkSteps && !ignored(nodes[root]); ++inner) {
      if (unread(nodes[node])) return threads ? node : root;
      node = nodes[node].next;
      if (node == root || node < 0 || node >= static_cast<int>(nodes.size())) break;
    }
    root = nodes[root].nextRoot;
    if (root <= 0 || root >= static_cast<int>(nodes.size())) break;
  }
  return -1;
}

// The view is a pane of the browser; a view made as a window of its own is
// turned into a child, so it moves and closes with the browser.
void AdoptView(HWND view) {
  if (!view) return;
  LONG_PTR style = GetWindowLongPtrA(view, GWL_STYLE);
  if (style & WS_CHILD) return;
  style &= ~static_cast<LONG_PTR>(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU);
  SetWindowLongPtrA(view, GWL_STYLE, style | WS_CHILD);
  SetParent(view, g_browser.window);
}

bool CurrentOfTopic() { return g_browser.open; }
HWND BrowserWindowOfShell() { return g_browser.window; }
HWND ThreadListOfShell() { return g_browser.list; }
void SelectMessageOfShell(long number, const char* folder, int show) { SelectMessage(number, folder, show); }
int OrderOfBrowser() { return MessageOrder; }

}  // namespace

const BrowserViewHooks kDefaultBrowserViewHooks = {EmptyView, NoShowMessage};
// A seam for the whole process, replaced by tests.
BrowserViewHooks g_browserViewHooks = kDefaultBrowserViewHooks;

BOOL RegisterBrowserClasses(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = BrowserFrameProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kBrowserClass;
  BOOL ok = RegisterClassA(&wc) != 0;
  wc.lpfnWndProc = PaneBarProc;
  wc.lpszClassName = kPaneBarClass;
  wc.style = CS_DBLCLKS;
  ok = (RegisterClassA(&wc) != 0) && ok;
  return RegisterVlbClass(instance) && ok;
}

bool BrowsingVirtualFolder() { return g_browser.composite; }

HWND OpenBrowserWindow() {
  char title[120];
  BrowserTitle(title, sizeof title);
  const WindowPlacement& p = g_windowPlacements[kBrowserPlacementSlot];
  const bool remembered = p.left != -1 && p.width > 0;
  if (!g_shell.mdiClient) return nullptr;
  // A placement made for a larger frame (or the first start's estimate of
  // the panes' room) is cut to the MDI client, so no edge lies beyond it.
  int width = p.width, height = p.height;
  RECT area;
  GetClientRect(g_shell.mdiClient, &area);
  if (remembered && area.right > 100 && area.bottom > 100) {
    if (p.left >= 0 && p.left < area.right && p.left + width > area.right) width = area.right - p.left;
    if (p.top >= 0 && p.top < area.bottom && p.top + height > area.bottom) height = area.bottom - p.top;
  }
  MDICREATESTRUCTA create = {kBrowserClass,
                             title,
                             GetModuleHandleA(nullptr),
                             remembered ? p.left : CW_USEDEFAULT,
                             remembered ? p.top : CW_USEDEFAULT,
                             remembered ? width : CW_USEDEFAULT,
                             remembered ? height : CW_USEDEFAULT,
                             WS_CLIPCHILDREN,
                             0};
  HWND window = reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  // The scheduler's instance works unseen: its browser comes up minimised
  // without taking the activation from the window the user is in.
  if (window) ShowWindowQuiet(window, SW_SHOW);
  return window;
}

void LayoutBrowser(LPARAM size) {
  if (!g_browser.window) return;
  RECT client;
  GetClientRect(g_browser.window, &client);
  if (size) client.right = LOWORD(size), client.bottom = HIWORD(size);
  VlbState* s = g_browser.list ? VlbStateOf(g_browser.list) : nullptr;
  BrowserLayoutInput in = {client.right,        client.bottom,         g_browser.zoomMode,
                           g_browser.composite, SplitRatioSetting(),   s ? s->rowHeight : 16,
                           g_barHeight,         BrowserHeaderHeight(), IsZoomed(g_browser.window) != 0};
  BrowserLayout l = ComputeBrowserLayout(in);
  // The user's own ratio stays as stored; only an unusable one is replaced.
  if (l.ratio != in.ratio) g_windowRatio = l.ratio;
  g_browser.listRows = l.halfPage * 2;
  if (g_browser.list) MoveWindow(g_browser.list, l.list.x, l.list.y, l.list.width, l.list.height, TRUE);
  if (g_browser.paneBar) MoveWindow(g_browser.paneBar, l.bar.x, l.bar.y, l.bar.width, l.bar.height, TRUE);
  if (g_browser.view) MoveWindow(g_browser.view, l.view.x, l.view.y, l.view.width, l.view.height, TRUE);
  if (g_browser.list) {
    LRESULT caret = VlbCommand(g_browser.list, kVlbCaret, 0, 0);
    VlbCommand(g_browser.list, kVlbSetTopRow, 0, caret > l.halfPage ? caret - l.halfPage : 0);
  }
}

void browse() {
  if (g_topic.switching) g_sameConferenceFirst = true;
  MessageOrder = NormaliseMessageOrder(static_cast<int>(g_user.readingMode));
  g_browser.composite = std::strchr(g_topic.openName, '\xFF') != nullptr;
  g_browser.mailFolder = ismailfolder(g_topic.openName);
  g_browser.newsFolder = isnewsfolder(g_topic.openName);
  g_browser.libraryFolder = IsDvnLibraryFolder(g_topic.openName);
  ReadAuthorRules();
  g_browser.numberColumn = true;
  g_browser.zoomMode = g_user.zoomMode <= 2 ? static_cast<int>(g_user.zoomMode) : 0;
  if (!g_browser.window || !IsWindow(g_browser.window)) {
    g_browser.window = OpenBrowserWindow();
  } else {
    // A folder opened from another window (the MessageBase window, a link)
    // is where the user's keys go next.
    if (g_shell.mdiClient)
      SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(g_browser.window), 0);
    if (IsIconic(g_browser.window)) ShowWindow(g_browser.window, SW_RESTORE);
  }
  if (!g_browser.window) return;
  char title[120];
  BrowserTitle(title, sizeof title);
  SetWindowTextA(g_browser.window, title);
  // A composite folder's rows line up their columns in the fixed-pitch font.
  const FontTableEntry& threadEntry = g_fonts[g_browser.composite ? 10 : 0];
  g_browser.threadFont =
      threadEntry.font ? threadEntry.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  char digits[16];
  g_browser.numberDigits = 1 + snprintf(digits, sizeof digits, "%ld", g_topic.last);
  RECT client;
  GetClientRect(g_browser.window, &client);
  if (client.right <= 100 || client.bottom <= 100) return;

  HINSTANCE instance = GetModuleHandleA(nullptr);
  g_browser.list = CreateWindowA("VLBCLASS", "TpBrowse", WS_CHILD | WS_VSCROLL, 0, 0, 10, 10, g_browser.window,
                                 reinterpret_cast<HMENU>(kThreadListId), instance, nullptr);
  if (!g_browser.list) return;
  VlbCommand(g_browser.list, kVlbReset, 0, 0);
  VlbCommand(g_browser.list, kVlbModeMultiple, 0, 0);
  VlbCommand(g_browser.list, kVlbSetDrawCallback, 0, reinterpret_cast<LPARAM>(PaintThreadRow));
  SendMessageA(g_browser.list, WM_SETFONT, reinterpret_cast<WPARAM>(g_browser.threadFont), 0);
  SubclassThreadList(g_browser.list);
  g_barHeight = InfoBarHeight();
  g_browser.paneBar = CreateWindowA("Cask Reserve", "", WS_CHILD, 0, 0, 10, g_barHeight, g_browser.window,
                                    reinterpret_cast<HMENU>(kPaneBarId), instance, nullptr);
  if (!g_browser.paneBar) {
    DestroyPanes();
    return;
  }
  g_browser.view = g_browserViewHooks.create(g_browser.window);
  if (!g_browser.view) {
    DestroyPanes();
    return;
  }
  AdoptView(g_browser.view);
  // Files dropped on the browser's view are not imported there.
  DragAcceptFiles(g_browser.view, FALSE);
  SubclassMessageView(g_browser.view);
  LayoutBrowser(0);
  // Ordering and listing a large folder takes a while.
  BeginWait();
  LoadStateIcons();
  g_browser.levelOffset = 0;
  g_browser.readSinceOpen = 0;
  g_browser.open = true;  // the thread list paints only while the browser is open
  if (!PrepareThreadOrder()) {
    CloseBrowser();
    EndWait();
    return;
  }
  PurgeViewedFiles();
  LoadDownloadedFiles();
  LoadQueuedDownloads();
  DebugLog("browse() before init_root()\n");
  g_browserOpening = true;
  FillThreadList();
  DebugLog("browse() after init_root()\n");
  lstrcpynA(g_browser.folder, g_topic.openName, sizeof g_browser.folder);
  StrLower1252(g_browser.folder);
  const LRESULT rows = VlbCommand(g_browser.list, kVlbRowCount, 0, 0);
  if (rows > 0) {
    int node = g_browser.composite ? 0 : FirstUnreadNode();
    if (!g_browser.composite) DebugLog("browse() after found unread\n");
    SendMessageA(g_browser.list, WM_SETREDRAW, FALSE, 0);
    int row = -1;
    if (node >= 0) {
      SynNode n;
      if (ReadSynNode(node, &n) && SelectMessage(n.number, g_browser.folder, 1)) row = 0;
      DebugLog("browse() isunread==1\n");
    }
    if (row < 0) {
      DebugLog("browse() isunread==0\n");
      VlbCommand(g_browser.list, kVlbSelectRow, 0, rows - 1);
      NoteCurrentMessage(g_browser.folder);
      int half = g_browser.listRows / 2;
      VlbCommand(g_browser.list, kVlbSetTopRow, 0, rows - 1 > half ? rows - 1 - half : 0);
    }
    SendMessageA(g_browser.list, WM_SETREDRAW, TRUE, 0);
  } else {
    g_browser.currentMessage = 0;
  }
  DebugLog("browse() before StoreHistory()\n");
  g_browserHooks.pushHistory(g_browser.folder, g_browser.currentMessage);
  g_browserOpening = false;
  g_browser.refreshPending = true;
  g_browser.lastShown = -1;
  ShowWindow(g_browser.list, SW_SHOW);
  ShowWindow(g_browser.paneBar, SW_SHOW);
  if (g_browser.view) ShowWindow(g_browser.view, SW_SHOW);
  // Switching redraw back on made the list visible before it was shown, so
  // showing it painted nothing: paint it whole now.
  RedrawWindow(g_browser.list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  // The keys go to the list only when they were the browser's already (a
  // pane taken down with the old list leaves them nowhere): another window
  // the user is in keeps them.
  const HWND focus = GetFocus();
  if (!focus || focus == g_browser.window || IsChild(g_browser.window, focus)) SetFocus(g_browser.list);
  UpdateFolderView();
  if (rows == 0) ShowCurrentMessage();
  InvalidateRect(g_browser.window, nullptr, TRUE);
  EndWait();
  DebugLog("browse() done\n");
}

void CloseBrowser() {
  if (!g_browser.open && !g_browser.list) return;
  // A path that closes the folder during the view's wait for a converter
  // ends that build here: its view goes, and its reader moves to another topic.
  AbandonMessageViewBuild();
  ++g_browserBuilds;
  // Back returns to the message the reader leaves, whichever way the folder
  // is left (the MessageBase window, a delete, a search).
  if (g_browser.open) g_browserHooks.pushHistory(g_browser.folder, g_browser.currentMessage);
  RememberPlace();
  FreeStateIcons();
  DestroyPanes();
  DeleteViewFile();
  PurgeViewedFiles();
  g_browser.open = false;
  // The commands that need an open folder are greyed at once, also when the
  // browser is only being rebuilt (a new order, Options).
  g_topicOpenHooks.updateCommandStates();
  FreeDownloadLists();
  Synopsis.SetSize(0);
  ReleaseThreadOrder();
  g_lastEmptyNotice = -2;
  if (g_browser.window) InvalidateRect(g_browser.window, nullptr, TRUE);
}

int ZoomModeOfCommand(int command) {
  switch (command) {
    case IDM_MIXED_VIEW: return 0;
    case IDM_ZOOM_THREAD_VIEW: return 1;
    case IDM_ZOOM_MESSAGE_VIEW: return 2;
    default: return -1;
  }
}

int PreviousZoomMode() { return g_previousZoomMode; }



void SetZoomMode(int mode) {
  if (mode < 0 || mode > 2 || mode == g_browser.zoomMode || g_browser.composite) return;
  g_previousZoomMode = g_browser.zoomMode;
  g_browser.zoomMode = mode;
  g_user.zoomMode = static_cast<uint32_t>(mode);
  LayoutBrowser(0);
  for (HWND pane : {g_browser.window, g_browser.list, g_browser.paneBar, g_browser.view})
    if (pane) RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // What the new layout set off (sizes, paints) is dealt with before the
  // settings are written.
  MSG waiting;
  for (int i = 0; i < 200 && !g_app.quitSeen && PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE); ++i) PumpMessages();
  // The toolbar's zoom buttons show the mode.
  g_topicOpenHooks.updateCommandStates();
  SaveSettings();
}

void RecreateMessageView() {
  // The view being built stays until its build ends.
  if (RunAfterViewBuild(RecreateMessageView)) return;
  g_user.fixedFont = !g_user.fixedFont;
  if (!g_browser.open || !g_browser.window) return;
  BeginWait();
  const bool hadFocus = g_browser.view && GetFocus() == g_browser.view;
  if (g_browser.view) DestroyWindow(g_browser.view);
  g_browser.view = g_browserViewHooks.create(g_browser.window);
  AdoptView(g_browser.view);
  if (g_browser.view) {
    DragAcceptFiles(g_browser.view, FALSE);
    SubclassMessageView(g_browser.view);
    ShowWindow(g_browser.view, SW_SHOW);
    if (hadFocus) SetFocus(g_browser.view);
  }
  LayoutBrowser(0);
  g_browser.lastShown = -1;
  g_browser.refreshPending = true;
  ShowCurrentMessage();
  EndWait();
}

bool ViewHasFocus() {
  if (g_user.oldMvw || g_browser.composite || g_browser.zoomMode == 1) return false;
  if (g_browser.zoomMode == 2) return true;
  return g_browser.view && GetFocus() == g_browser.view;
}

void ToggleBrowserFocus() {
  // With "Old MVW" the view never counts as focused: the toggle always goes to it.
  HWND target = ViewHasFocus() || !g_browser.view ? g_browser.list : g_browser.view;
  if (!target) return;
  // The view takes the focus by bringing the browser to the top, which gives
  // the focus back to the pane it last had: that is the one chosen now.
  RememberBrowserFocus(target);
  FocusIfActive(target);
}

namespace {

// What the information bar shows of the message beyond its thread record:
// the recipients, the length and the date, from the message's header.
struct InfoBarHeader {
  bool read = false;
  char sender[100] = "";
  char to[100] = "";
  long length = 0;
  char on[100] = "";
};

// The header line gives the length and the date; the header's fields (read
// on into the message) only when the recipients or the sender are shown.
InfoBarHeader ReadInfoBarHeader(long number, bool withFields) {
  InfoBarHeader h;
  MessageHeader header;
  if (!g_topic.log || scanmsg(number) != 1 || ReadMessageStartAt(g_logReader, g_topic.cachedOffset, &header) != number)
    return h;
  h.read = true;
  h.length = header.size;
  lstrcpynA(h.on, header.dateText, sizeof h.on);
  if (!withFields) return h;
  MessageFields fields = {};
  GetMessageFields(g_logReader, FolderKindFromName(g_topic.openName), fields);
  lstrcpynA(h.sender, fields.sender, sizeof h.sender);
  lstrcpynA(h.to, fields.recipients, sizeof h.to);
  if (!h.on[0]) lstrcpynA(h.on, fields.date, sizeof h.on);
  return h;
}

}  // namespace

void BuildInfoBar(char* out, size_t size, long number, unsigned fields) {
  if (size == 0) return;
  out[0] = 0;
  const char mark = '\xFE';
  size_t used = 0;
  auto add = [&](const char* format, const char* text, long value) {
    if (used + 1 >= size) return;
    int n = text ? snprintf(out + used, size - used, format, mark, text, mark)
                 : snprintf(out + used, size - used, format, mark, value, mark);
    if (n > 0) used += static_cast<size_t>(n) < size - used ? n : size - used - 1;
  };
  const AuthorShowRules rules = OpenFolderAuthorRules();
  int node = findsynnode(static_cast<int32_t>(number));
  ThreadRecord record = {};
  if (node >= 0) BuildThreadRow(reinterpret_cast<char*>(&record), node);
  char author[kShownAuthorSize], subject[kShownSubjectSize];
  ShownAuthor(record, rules, author, sizeof author);
  ShownSubject(record, subject, sizeof subject);
  const bool senderForm = (fields & 0x100) && !(fields & 0x02);
  const bool withFields = (fields & 0x04) || senderForm;
  const InfoBarHeader header = withFields || (fields & 0x30) ? ReadInfoBarHeader(number, withFields) : InfoBarHeader();
  char to[sizeof header.to], sender[sizeof header.sender];
  lstrcpynA(to, header.to, sizeof to);
  lstrcpynA(sender, header.sender[0] ? header.sender : author, sizeof sender);
  ShowUnderscores(to, rules);
  ShowUnderscores(sender, rules);

  if (fields & 0x80) add("%c%s%c  ", g_topic.openName, 0);
  if ((fields & 0x01) && g_browser.numberColumn) add("message  %c%ld%c  ", nullptr, number);
  // The thread list's author, or with 0x100 alone the sender as the header gives it.
  if (fields & 0x02)
    add("from  %c%s%c  ", author, 0);
  else if (senderForm)
    add("from  %c%s%c  ", sender, 0);
  if (fields & 0x04) add("to  %c%s%c  ", to, 0);
  if (fields & 0x08) add("subject  %c%s%c  ", subject, 0);
  // A chosen piece keeps its place when the message has no value for it, so
  // the pieces after it stay where the reader looks for them.
  if (fields & 0x10) add("length  %c%ld%c  ", nullptr, header.length);
  if (fields & 0x20) add("on  %c%s%c  ", header.on, 0);
  const int slot = findmsgidx(static_cast<int32_t>(number));
  auto* rec = slot >= 0 ? static_cast<MsgIndexRec*>(LogCva.At(slot)) : nullptr;
  if ((fields & 0x40) && rec && rec->commentTo > 0) add("reply to  %c%ld%c", nullptr, rec->commentTo);
}

void ShowCurrentMessage() {
  if (!g_browser.open) return;
  if (LogCva.Count() == 0) {
    if (g_lastEmptyNotice != g_browser.currentMessage) {
      SetPaneText("This folder is empty");
      g_browserHooks.currentMessageShown("");
    }
    g_lastEmptyNotice = g_browser.currentMessage;
    g_browser.refreshPending = false;
    return;
  }
  // A command being abandoned through the fatal-error guard shows nothing more.
  if (g_app.abortPending) {
    g_browser.refreshPending = false;
    return;
  }
  if (g_browser.currentMessage != g_browser.lastShown) {
    if (g_browserOpening) return;
    // Holding a key moves through the list without reading every message.
    if (GetQueueStatus(QS_KEY | QS_MOUSEBUTTON) & (QS_KEY | QS_MOUSEBUTTON)) return;
    // A converter's wait inside a view's build runs the idle step, and so
    // this, again: the bar's header read would move the log reader under
    // that build. The message is shown once the build has ended.
    if (MessageViewBuilding()) {
      g_browser.refreshPending = true;
      return;
    }
    const long number = g_browser.currentMessage;
    // A message that cannot be read leaves the bar and the view as they were.
    if (!g_browser.view || !g_topic.log || scanmsg(number) != 1) {
      g_browser.refreshPending = false;
      return;
    }
    char text[600];
    if (g_browser.composite)
      text[0] = 0;
    else
      BuildInfoBar(text, sizeof text, number, g_user.informationBarFlags);
    SetPaneText(text);
    // The status bar counts the open folder's messages from the first shown.
    UpdateFolderView();
    const long builds = g_browserBuilds;
    g_browserViewHooks.show(g_browser.view, number);
    // The folder closed during the build's wait: this message is no longer
    // the current folder's, and the new folder's is shown by its own refresh.
    if (builds != g_browserBuilds) return;
    g_browser.lastShown = number;
    NoteReaderPosition(g_topic.openName, number);
    RestorePlace(number);
    // Every message shown goes into the back-history, however the reader
    // came to it (a click, the arrow keys, a link), not only the commands
    // that move: Back then walks the messages read, not just the last two.
    g_browserHooks.pushHistory(g_browser.folder, number);
    ThreadRecord record = {};
    const int node = findsynnode(static_cast<int32_t>(number));
    if (node >= 0) BuildThreadRow(reinterpret_cast<char*>(&record), node);
    char author[sizeof record.author + 1] = "";
    std::memcpy(author, record.author, sizeof record.author);  // a full field has no terminator
    g_browserHooks.currentMessageShown(author);
  }
  // A move during the build's wait is shown by the next idle step.
  g_browser.refreshPending = g_browser.currentMessage != g_browser.lastShown;
}

// The main loop's idle step shows the message the list moved to once input
// has stopped arriving.
static bool MessageShowPending() { return g_browser.refreshPending; }

// The folder it shows is gone: the window goes too, closing the folder as
// a close of the window by the user does.
static void CloseBrowserWindow() {
  if (g_browser.window && IsWindow(g_browser.window)) SendMessageA(g_browser.window, WM_CLOSE, 0, 0);
}

void AddBrowserTopicOpenHooks(TopicOpenHooks& hooks) {
  hooks.nextNewMessage = NextNewMessage;
  hooks.updateFolderView = UpdateFolderView;
  hooks.messageOrder = OrderOfBrowser;
  hooks.browse = browse;
  hooks.closeBrowser = CloseBrowser;
  hooks.browserOpen = CurrentOfTopic;
  hooks.closeBrowserWindow = CloseBrowserWindow;
}

void AddBrowserWindowClasses(WindowClassProcs& procs) {
  procs.browser = BrowserFrameProc;
  procs.messageWindow = PaneBarProc;
  procs.registerVlbClass = RegisterVlbClass;
  AddBookmarkManagerClass(procs);
  AddListWindowClass(procs);
}

void AddBrowserStateHooks(BrowserHooks& hooks) {
  AddBackHistoryHooks(hooks);
  AddBookmarkManagerHooks(hooks);
}

void AddBrowserWindowOperations(BrowserOps& ops) {
  ops.showMvwMenu = ShowMvwMenu;
  ops.threadListRefillPending = MessageShowPending;
  ops.fillThreadList = ShowCurrentMessage;
  ops.browserWindow = BrowserWindowOfShell;
  ops.threadList = ThreadListOfShell;
  ops.loadStateIcons = LoadStateIcons;
  ops.freeStateIcons = FreeStateIcons;
  ops.selectMessage = SelectMessageOfShell;
  ops.browsingComposite = BrowsingVirtualFolder;
  ops.followLink = FollowLink;
}

BrowserOps BrowserOperations() {
  BrowserOps ops = kDefaultBrowserOps;
  AddBrowserWindowOperations(ops);
  AddBrowserCommandOperations(ops);
  AddMarkAllReadOperations(ops);
  AddMessageOpsOperations(ops);
  AddBookmarkFileOperations(ops);
  AddBookmarkManagerOperations(ops);
  AddFindOperations(ops);
  AddBackHistoryOperations(ops);
  AddRejoinOperations(ops);
  AddFollowLinkOperations(ops);
  AddPrintOperations(ops);
  AddMbwOperations(ops);
  return ops;
}
