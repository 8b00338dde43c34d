// The mark commands of the thread list and the move that follows a mark.
#include <windows.h>

#include "browser/bookmarks.h"
#include "browser/browser.h"
#include "browser/find.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/vlb.h"
#include "core/folder_names.h"
#include "core/rights.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/message_ops.h"
#include "msgbase/read_state.h"
#include "msgbase/topic_open.h"

namespace {

// The direction of a toggling command, decided at its first message.
bool g_on;
// Rec and NodeAt return null for an index outside LogCva or Synopsis, and every caller stops or
// skips on null, so a stale slot or node from the selection does nothing.
bool g_keepRead;  // Shift held at the first message

MsgIndexRec* Rec(int slot) {
  return slot >= 0 && slot < LogCva.Count() ? static_cast<MsgIndexRec*>(LogCva.At(slot)) : nullptr;
}
SynNode* NodeAt(int node) {
  return node >= 0 && node < Synopsis.Count() ? static_cast<SynNode*>(Synopsis.At(node)) : nullptr;
}

// Called by the toggles for each message but acts only on the first. That message's state fixes
// the direction for the whole selection: if the first is unmarked, every selected message is
// marked on, whatever its own state. The Shift key is also read only at that point.
void Begin(bool first, bool on) {
  if (!first) return;
  g_on = on;
  g_keepRead = GetKeyState(VK_SHIFT) < 0;
}

// The first-message and node arguments are unused here; only the slot's read flag changes.
void SetRead(bool first, int slot, int) {
  if (MsgIndexRec* r = Rec(slot)) r->flags |= kMsgRead;
}
// The current message is a root whose thread has more than it.
bool ThreadHasReplies() {
  // A node whose next link points back to itself counts as having no other member. A missing node
  // also gives false.
  const int node = SynNodeOfMessage(g_browser.currentMessage);
  SynNode* n = NodeAt(node);
  return n && n->next != node;
}
void ClearRead(bool first, int slot, int) {
  if (MsgIndexRec* r = Rec(slot)) r->flags &= ~kMsgRead;
}
void ToggleDelete(bool first, int slot, int) {
  MsgIndexRec* r = Rec(slot);
  if (!r) return;
  // Marking for deletion also clears keep, so a message never holds both marks after this toggle.
  // Turning the mark off leaves keep untouched.
  Begin(first, !(r->flags & kMsgMarkedForDeletion));
  r->flags = g_on ? (r->flags | kMsgMarkedForDeletion) & ~kMsgKeep : r->flags & ~kMsgMarkedForDeletion;
  // Shift held at the first message leaves each message's read state as it was. Otherwise every
  // toggled message also becomes read.
  if (!g_keepRead) r->flags |= kMsgRead;
}
void ToggleKeep(bool first, int slot, int) {
  MsgIndexRec* r = Rec(slot);
  if (!r) return;
  Begin(first, !(r->flags & kMsgKeep));
  // The mirror of ToggleDelete: keeping clears the deletion mark.
  r->flags = g_on ? (r->flags | kMsgKeep) & ~kMsgMarkedForDeletion : r->flags & ~kMsgKeep;
  if (!g_keepRead) r->flags |= kMsgRead;
}
void ToggleUnreadLock(bool first, int slot, int) {
  MsgIndexRec* r = Rec(slot);
  if (!r) return;
  Begin(first, !(r->flags & kMsgUnreadLock));
  if (g_on) {
    // Locking unread clears the read flag even when Shift is up. Only the unlock branch honours
    // g_keepRead.
    r->flags = (r->flags | kMsgUnreadLock) & ~kMsgRead;
  } else {
    r->flags &= ~kMsgUnreadLock;
    if (!g_keepRead) r->flags |= kMsgRead;
  }
}
void ToggleBookmark(bool first, int slot, int node) {
  MsgIndexRec* r = Rec(slot);
  if (!r) return;
  const long number = r->number;
  Begin(first, !IsBookmarkedInSet(number));
  if (g_on) NameCurrentSetIfUnnamed();
  // Measured before SetBookmarkedInSet, so the bookmark manager is told only when the set really
  // changes, not when a message already in the wanted state is passed again.
  const bool changed = IsBookmarkedInSet(number) != g_on;
  SetBookmarkedInSet(number, g_on);
  if (changed) BookmarkManagerMarked(number, g_on);
  if (SynNode* n = NodeAt(node)) n->flags = g_on ? n->flags | kSynBookmarked : n->flags & ~kSynBookmarked;
}
void ToggleIgnore(bool first, int slot, int node) {
  MsgIndexRec* r = Rec(slot);
  if (!r) return;
  const long number = r->number;
  // The ignore state is stored on the thread's root number, not the message. In a selection the
  // direction comes from whether the first message's root was ignored.
  const long root = ThreadRoot(LogCva, number);
  if (first) Begin(true, !IsIgnored(root));
  r = Rec(slot);
  SetIgnored(root, g_on);  // the flag lasts on the root: it ignores the whole thread
  if (g_on)
    r->flags |= kMsgRead | kMsgIgnoredInView;
  else
    r->flags &= ~kMsgIgnoredInView;
  if (SynNode* n = NodeAt(node)) n->flags = g_on ? n->flags | kSynIgnored : n->flags & ~kSynIgnored;
}

// Maps the letter passed by each mark command to the user's movement setting for it. Any other
// letter, including the 0 passed by the read and unread commands, gives 0, which AdvanceAfterMark
// treats as "stay".
uint32_t MovementSetting(char letter) {
  switch (letter) {
    case 'B': return g_user.movementModeB;
    case 'D': return g_user.movementModeD;
    case 'F': return g_user.movementModeF;
    case 'I': return g_user.movementModeI;
    case 'K': return g_user.movementModeK;
    case 'L': return g_user.movementModeL;
    default: return 0;
  }
}

bool FolderHasUnread() {
  for (int i = 0; i < LogCva.Count(); ++i)
    if (MsgIndexRec* r = Rec(i); r && !(r->flags & kMsgRead)) return true;
  return false;
}

// Repaints the thread list and asks the folder view to refresh, so its counts follow the changed
// flags.
void Finish() {
  if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
  g_topicOpenHooks.updateFolderView();
}

int Mark(SelectionCallback callback, bool wholeThread, char letter) {
  if (!g_browser.open || !g_topic.log) return 0;
  // Ctrl widens any mark to whole threads. The move after marking happens only when exactly one
  // row was marked and the command has a movement letter.
  const int rows = ApplyToSelection(callback, wholeThread || GetKeyState(VK_CONTROL) < 0);
  if (rows == 1 && letter) AdvanceAfterMark(letter);
  Finish();
  return rows;
}

// Delete and keep change what every reader of the folder keeps: the user's
// own mail, a holder of the keep-and-delete right or the topic's moderator.
bool MayChangeKeeping() {
  return ismailfolder(g_topic.openName) || HasRight(RIGHT_KEEP_DELETE) ||
         g_messageOpsHooks.canModerateTopic(g_topic.openName);
}

}  // namespace

int AdvanceAfterMark(char letter) {
  if (!g_browser.list || !g_topic.log) return 0;
  const uint32_t value = MovementSetting(letter);
  // Movement settings: 0 or above 4 stay put; 1 moves one row down; 2 collapses the thread first,
  // then moves down; 3 goes to the next unread in this folder; 4 does the same but may leave the
  // folder.
  if (value == 0 || value > 4) return 1;
  if (value == 2) {
    if (!CurrentThreadCollapsed()) CollapseThread();
  }
  if (value <= 2) {
    LRESULT caret = VlbCommand(g_browser.list, kVlbCaret, 0, 0);
    LRESULT count = VlbCommand(g_browser.list, kVlbRowCount, 0, 0);
    // The caret moves only when a row exists below it; on the last row it stays, yet the current
    // message is still resynced and selected.
    if (caret >= 0 && caret + 1 < count) VlbCommand(g_browser.list, kVlbSelectRow, 0, caret + 1);
    SyncCurrentMessage();
    SelectMessage(g_browser.currentMessage, g_browser.folder, 1);
    return 1;
  }
  if (FolderHasUnread()) {
    // Multiplying by the comparison passes kNextUnreadMayLeaveFolder only for setting 4, and 0 for
    // setting 3.
    MarkReadAndAdvance(kNextUnreadMayLeaveFolder * (value == 4));
    SelectMessage(g_browser.currentMessage, g_browser.folder, 1);
    return 1;
  }
  if (value == 4) {
    // The window handle is read before the log closes and is checked with IsWindow before WM_CLOSE
    // is sent, so the close is sent only to a window that still exists.
    HWND browser = g_browser.window;
    logclose();
    g_topicOpenHooks.nextNewMessage();
    if (g_topic.log && g_browser.open) {
      SelectMessage(g_browser.currentMessage, g_browser.folder, 1);
    } else {
      g_ui.setStatusText("No new messages");
      if (browser && IsWindow(browser)) SendMessageA(browser, WM_CLOSE, 0, 0);
    }
  }
  return 1;
}

int MarkReadCommand() {
  if (!g_browser.open || !g_topic.log) return 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  // With several rows selected the command becomes a plain SetRead mark over them, with no history
  // entry and no move.
  if (VlbCommand(g_browser.list, kVlbSelectedCount, 0, 0) > 1) return Mark(SetRead, ctrl, 0);
  g_browserHooks.pushHistory(g_browser.folder, g_browser.currentMessage);
  long marked = 0;
  if (ctrl) {
    marked = MarkThreadRead(g_browser.currentMessage);
  } else if (MessageOrder != kOrderChronological && MessageOrder != kOrderReverseChronological &&
             CurrentThreadCollapsed() && ThreadHasReplies()) {
    // The replies are not on show: reading the root reads them all.
    marked = MarkThreadRead(g_browser.currentMessage);
    if (marked) {
      const LRESULT caret = VlbCommand(g_browser.list, kVlbCaret, 0, 0);
      // Selecting the caret's own row again makes the list show the thread's changed state.
      if (caret >= 0) VlbCommand(g_browser.list, kVlbSelectRow, 0, caret);
      g_topicOpenHooks.updateFolderView();
    }
  } else if (MsgIndexRec* r = Rec(findmsgidx(static_cast<int32_t>(g_browser.currentMessage)));
             r && !(r->flags & kMsgRead)) {
    // Only counted here; the flag itself is set by MarkReadAndAdvance below. An already read
    // message counts 0.
    marked = 1;
  }
  // The number read is added to the browser's running count for this opening of the folder, and is
  // also the command's result.
  g_browser.readSinceOpen += marked;
  MarkReadAndAdvance(0);
  Finish();
  return static_cast<int>(marked);
}
int MarkUnreadCmd() { return Mark(ClearRead, false, 0); }
// Delete and keep are refused, returning 0 rows, unless MayChangeKeeping allows them. Ignore
// always works on whole threads.
int MarkDeleteCmd() { return MayChangeKeeping() ? Mark(ToggleDelete, false, 'D') : 0; }
int MarkKeepCmd() { return MayChangeKeeping() ? Mark(ToggleKeep, false, 'K') : 0; }
int MarkUnreadLockCmd() { return Mark(ToggleUnreadLock, false, 'L'); }
int MarkBookmarkCmd() { return Mark(ToggleBookmark, false, 'B'); }
int MarkIgnoreCmd() { return Mark(ToggleIgnore, true, 'I'); }

// The page keys scroll the thread list as its scroll bar would, without moving the caret.
void ThreadListPageUp() {
  if (g_browser.list) SendMessageA(g_browser.list, WM_VSCROLL, SB_PAGEUP, 0);
}
void ThreadListPageDown() {
  if (g_browser.list) SendMessageA(g_browser.list, WM_VSCROLL, SB_PAGEDOWN, 0);
}
