// The browser's operations in its table (g_browserOps): installing them
// enables their menu items and toolbar buttons.
#include <windows.h>

#include "app/browser_ops.h"
#include "browser/browser.h"
#include "browser/list_window.h"
#include "browser/message_ops.h"
#include "browser/run_file.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/vlb.h"
#include "compose/message_view.h"
#include "core/folder_names.h"
#include "core/rights.h"
#include "msgbase/conf_list.h"
#include "msgbase/records.h"
#include "msgbase/topic_open.h"
#include "subscribe/moderators.h"
#include "wrx/wrx.h"

namespace {

void MarkRead() { MarkReadCommand(); }
void MarkUnread() { MarkUnreadCmd(); }
void MarkDelete() { MarkDeleteCmd(); }
void MarkKeep() { MarkKeepCmd(); }
void MarkIgnore() { MarkIgnoreCmd(); }
void MarkBookmark() { MarkBookmarkCmd(); }
void MarkUnreadLock() { MarkUnreadLockCmd(); }
void Forward() { ForwardSelected(); }
void ListKey(int key) { ThreadListKey(key); }

// Copy: the view's selected text while the view has the focus and a
// selection, else the selected messages.
void Copy() {
  if (ViewHasFocus() && g_browser.view) {
    SendMessageA(g_browser.view, WM_COMMAND, WRX_CMD_COPY, 0);
    return;
  }
  CopyMessagesToClipboard(0);
}

// Cut: the view's selection can only be copied; selected messages are copied
// and marked for deletion.
void Cut() {
  if (ViewHasFocus() && g_browser.view) {
    SendMessageA(g_browser.view, WM_COMMAND, WRX_CMD_COPY, 0);
    return;
  }
  CopyMessagesToClipboard(1);
}

// Until the moderator list is kept, the administrator moderates every topic.
bool MayModerate() { return g_topic.log && CanModerateTopic(g_topic.openName); }

void GotoOpenFolder() { GotoFolder(nullptr); }
void AskGotoMessage() { GotoMessage(0, nullptr); }

// A new order or new fonts: the browser is made again on the message the
// reader was on, not on the folder's first unread one.
void RecreateBrowser() {
  if (!g_topic.log) return;
  const long current = g_browser.open ? g_browser.currentMessage : 0;
  char folder[sizeof g_browser.folder];
  lstrcpynA(folder, g_browser.folder, sizeof folder);
  CloseBrowser();
  browse();
  if (current > 0) SelectMessage(current, folder, 1);
}

void SelectAt(int how) {
  if (how == 3) SelectNextUnread();
}

void NoteCurrent(const char* folder) {
  g_browser.lastShown = -1;
  NoteCurrentMessage(folder && folder[0] ? folder : g_browser.folder);
  ShowCurrentMessage();
}

// "So&urce": the current message once more, as it is stored.
void ShowSource() {
  if (!g_browser.open || g_browser.currentMessage <= 0) return;
  g_viewSource = true;
  g_browser.lastShown = -1;
  NoteCurrentMessage(g_browser.folder);
  g_browserViewHooks.show(g_browser.view, g_browser.currentMessage);
  g_browser.lastShown = g_browser.currentMessage;
  g_browser.refreshPending = false;
  g_viewSource = false;
}

// A Dravenet forum the user moderates carries folder flag 8.
constexpr uint32_t kFolderModerated = 0x0008;
bool DravenetModerator() {
  const auto* rec = CurrentFolder.Bound() ? static_cast<const ConfRec*>(CurrentFolder.element) : nullptr;
  return g_topic.log && rec && (rec->flags & kFolderModerated) && sameservice(g_topic.openName, "dvn");
}

// The thread list's own notices, when they reach the frame.
void ThreadListCommand(LPARAM notice) {
  if (g_browser.open) ThreadListNotify(HIWORD(notice));
}

// The message after number as the view lists them: along the threads when
// it shows threads (the last of a thread leads to the next root), else by
// number; 0 after the last.
long NextInViewOrder(long number) {
  const bool threads =
      MessageOrder == kOrderThreads || MessageOrder == kOrderRootsOnly || MessageOrder == kOrderUnreadOnly;
  if (!g_browser.open || !threads) return number < g_topic.last ? number + 1 : 0;
  SynNode n;
  const int node = findsynnode(static_cast<int32_t>(number));
  if (node < 0 || !ReadSynNode(node, &n) || !ReadSynNode(n.next, &n)) return 0;
  // A thread's nodes form a ring: past its last comes its root again.
  if (n.level == 0 && (n.nextRoot == 0 || !ReadSynNode(n.nextRoot, &n))) return 0;
  return n.number;
}

// Owner-drawn rows of the thread list's id that reach the frame: a row is
// as high as the thread font's line and is drawn by the list's own painter.
LRESULT ThreadRowItem(UINT message, LPARAM item) {
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(item);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = g_browser.threadFont ? SelectObject(dc, g_browser.threadFont) : nullptr;
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    measure->itemHeight = static_cast<UINT>(metrics.tmHeight + metrics.tmExternalLeading);
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(item);
    PaintThreadRow(draw->hwndItem, static_cast<int>(draw->CtlID), static_cast<int>(draw->itemID),
                   static_cast<int32_t>(draw->itemData), draw->hDC, &draw->rcItem, (draw->itemState & ODS_FOCUS) != 0,
                   (draw->itemState & ODS_SELECTED) != 0);
    return TRUE;
  }
  return 0;
}

bool ListFocused() { return g_browser.list && GetFocus() == g_browser.list; }
bool Selected() { return g_browser.open && g_browser.currentMessage > 0; }
int Zoom() { return g_browser.zoomMode; }
bool TopicHasUnread() {
  for (int i = 0; i < LogCva.Count(); ++i) {
    auto* rec = static_cast<const MsgIndexRec*>(LogCva.At(i));
    if (rec && !(rec->flags & kMsgRead)) return true;
  }
  return false;
}

}  // namespace

void AddBrowserMessageViewHooks(MessageViewHooks& hooks) {
  hooks.nextInViewOrder = NextInViewOrder;
  hooks.viewedFile = AddViewedFile;
}

void AddBrowserCommandOperations(BrowserOps& ops) {
  ops.RunFile = RunFile;
  ops.MarkReadCommand = MarkRead;
  ops.MarkUnreadCmd = MarkUnread;
  ops.MarkDeleteCmd = MarkDelete;
  ops.MarkKeepCmd = MarkKeep;
  ops.MarkIgnoreCmd = MarkIgnore;
  ops.MarkBookmarkCmd = MarkBookmark;
  ops.MarkUnreadLockCmd = MarkUnreadLock;
  ops.ThreadListKey = ListKey;
  ops.ThreadListPageUp = ThreadListPageUp;
  ops.ThreadListPageDown = ThreadListPageDown;
  ops.CopyCommand = Copy;
  ops.CopyCommandAlt = Cut;
  ops.ForwardSelected = Forward;
  ops.CanModerateTopic = MayModerate;
  ops.DvnModerator = DravenetModerator;
  ops.RunIdleRefresh = ShowSource;
  ops.SetMessageOrder = ThreadListCommand;
  ops.paintThreadRow = ThreadRowItem;
  ops.RecreateMessageView = RecreateMessageView;
  ops.SetZoomMode = SetZoomMode;
  ops.ToggleBrowserFocus = ToggleBrowserFocus;
  ops.RecreateBrowser = RecreateBrowser;
  ops.SelectMessageAt = SelectAt;
  ops.NoteCurrentMessage = NoteCurrent;
  ops.ThreadListFocused = ListFocused;
  ops.MessageSelected = Selected;
  ops.ZoomMode = Zoom;
  ops.CurFolderName = CurFolderName;
  ops.SelFolderName = SelFolderName;
  ops.ViewCanCopy = ViewCanCopy;
  ops.GetViewSelText = GetViewSelText;
  ops.TopicHasUnread = TopicHasUnread;
  ops.GotoFolder = GotoOpenFolder;
  ops.GotoMessage = AskGotoMessage;
}
