#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "browser/bookmarks.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/thread_row_text.h"
#include "browser/vlb.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "core/virtual_array.h"
#include "msgbase/conf_list.h"
#include "msgbase/msg_fields.h"
#include "msgbase/read_state.h"
#include "msgbase/scan_text.h"
#include "msgbase/topic_index.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"

namespace {

int NoGhost(long) { return 0; }
bool NoNextGhost(int*, long*, bool*, bool*) { return false; }
void NoCommand(int) {}
void NoHistory(const char*, long) {}
void NoProgress(int) {}
void NoAuthor(const char*) {}
int NoManagerSelection(void (*)(bool, int, int)) { return -1; }

// The open topic's thread file, one topic open at a time in the process.
FILE* g_threadFile;
// Where the last read of the open thread file ended; -1 unknown. Rows shown
// one after another mostly have their records one after another, and a read
// that starts where the last ended needs no seek (a seek drops the buffer).
long g_threadFileAt = -1;
unsigned char* g_rowCache;  // kRowCacheRows rows: owning node (32-bit), then the 125-byte record
int g_rowCacheNext;
long g_threadFileReads;
int g_databaseErrors;  // one count for the whole run

bool Node(int node, SynNode* out) { return ReadSynNode(node, out); }

MsgIndexRec* IndexOfSlot(int slot) {
  return slot >= 0 && slot < LogCva.Count() ? static_cast<MsgIndexRec*>(LogCva.At(slot)) : nullptr;
}
uint16_t FlagsOfNode(const SynNode& n) {
  MsgIndexRec* rec = IndexOfSlot(n.indexSlot);
  return rec ? rec->flags : 0;
}
IndexRec* IndexRecOfSlot(int slot) {
  return slot >= 0 && slot < IndexArray.Count() ? static_cast<IndexRec*>(IndexArray.At(slot)) : nullptr;
}

LRESULT List(UINT op, LPARAM l = 0) { return g_browser.list ? VlbCommand(g_browser.list, op, 0, l) : -1; }

void ThreadFilePath(char* out) {
  char path[MAX_PATH];
  lstrcpynA(path, g_topic.logPath, MAX_PATH);
  char* dot = std::strrchr(path, '.');
  char* slash = std::strrchr(path, '\\');
  if (dot && (!slash || dot > slash)) *dot = 0;
  snprintf(out, MAX_PATH, "%s.thr", path);
}

void ShowCantOpen(const char* path) {
  char text[400];
  snprintf(text, sizeof text, "Can't open '%s'", path);
  msgwarn(text);
}

// One wait for the thread file at a time in the process.
bool g_waitingForThreadFile;

// Shared for deleting too: the list keeps the file open while the folder
// is, and another instance that rebuilds the folder then sets this file
// aside and puts its new one in the name's place (a file open without that
// share could not be replaced at all). This list goes on reading the file
// its index was made with.
FILE* OpenSharedForReading(const char* path, DWORD* error) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  *error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  FILE* f = _fdopen(fd, "rb");
  if (!f) _close(fd);
  return f;
}

// The thread file opened for reading. Another instance rewriting it holds it
// for a moment: waited for as the folder's open waits, with no box unless it
// stays held as long as the file layer would wait. A read that comes while
// the wait pumps messages (a row painted meanwhile) does not wait again: it
// shows the row as missing, and the list is painted again after the wait.
FILE* OpenThreadFile(const char* path) {
  unsigned attempt = 1;
  for (;;) {
    DWORD error = 0;
    if (FILE* f = OpenSharedForReading(path, &error)) {
      if (attempt > 1 && g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
      return f;
    }
    // Gone for the moment another instance puts its new file in the name's
    // place; a file that stays gone is missing.
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                      error == ERROR_LOCK_VIOLATION || (error == ERROR_FILE_NOT_FOUND && attempt < 3);
    if (!held) break;
    if (g_waitingForThreadFile) return nullptr;
    if (attempt == 1) DebugLogF("thread list: %s is held, waiting\n", path);
    g_waitingForThreadFile = true;
    const bool waited = WaitForHeldFile(path, &attempt);
    g_waitingForThreadFile = false;
    if (!waited) break;
  }
  ShowCantOpen(path);
  return nullptr;
}

bool ScrambledFolder() { return (g_topic.openFlags & CONF_SCRAMBLED) != 0; }

// Reads the node's record from the thread file at its IndexRec offset.
bool ReadRecordOf(const SynNode& n, ThreadRecord* out) {
  IndexRec* ir = IndexRecOfSlot(n.indexSlot);
  if (!ir) return false;
  const long offset = static_cast<long>(ir->thrOffset);
  FILE* f = g_threadFile;
  char path[MAX_PATH];
  if (!f) {
    ThreadFilePath(path);
    f = OpenThreadFile(path);
    if (!f) return false;
  }
  bool ok = false;
  if (f == g_threadFile && offset == g_threadFileAt) ok = std::fread(out, sizeof *out, 1, f) == 1;
  // Anything else, or a read that found the old end of a file grown since, seeks.
  if (!ok) ok = std::fseek(f, offset, SEEK_SET) == 0 && std::fread(out, sizeof *out, 1, f) == 1;
  if (f == g_threadFile) g_threadFileAt = ok ? offset + static_cast<long>(sizeof *out) : -1;
  if (f != g_threadFile) std::fclose(f);
  ++g_threadFileReads;
  if (!ok) return false;
  // A full field has no terminator: the fields are read by their widths.
  if (ScrambledFolder()) UnscrambleThreadRecord(out);
  return true;
}

void MissingRecord(ThreadRecord* r) {
  std::memset(r, 0, sizeof *r);
  lstrcpynA(r->author, "*unknown*", sizeof r->author);
  lstrcpynA(r->subject, "*missing message*", sizeof r->subject);
}

uint16_t LocalAuthorFlags(int node) {
  ThreadRecord r;
  BuildThreadRow(reinterpret_cast<char*>(&r), node);
  char author[sizeof r.author + 1], subject[sizeof r.subject + 1];
  ThreadRecordText(r, author, subject);
  uint16_t flags = 0;
  if (g_app.userName[0] && SameText1252(author, g_app.userName)) flags |= kSynInvolved;
  if (g_service.groupNames[0] && MatchNameList(author, g_service.groupNames)) flags |= kSynGroup;
  return flags;
}

long RootOf(long number) { return ThreadRoot(LogCva, number); }
void LogText(const char* text) { DebugLog(text); }
void DiskFull() { msgwarn("Not enough disk space"); }

ThreadOrderServices Services() {
  ThreadOrderServices s;
  s.ghostKind = g_browserHooks.getGhostKind;
  s.inCurrentSet = IsBookmarkedInSet;
  s.isIgnored = IsIgnored;
  s.threadRoot = RootOf;
  s.authorFlags = LocalAuthorFlags;
  s.debugLog = LogText;
  s.diskFull = DiskFull;
  FolderBookmarkState(&s.folderHasIgnored, &s.folderHasBookmarks);
  char service[32] = "";
  const char* colon = std::strchr(g_topic.openName, ':');
  if (colon) lstrcpynA(service, g_topic.openName, static_cast<int>(std::min<size_t>(colon - g_topic.openName + 1, 32)));
  s.localService = !colon || SameText1252(service, "local");
  return s;
}

// The root of the node's thread: back along previous to level 0.
int RootNodeOf(int node) {
  SynNode n;
  for (long steps = 0; steps < kMaxLinkSteps && Node(node, &n); ++steps) {
    if (n.level == 0) return node;
    node = n.previous;
  }
  return node;
}

int CurrentNode() { return g_browser.currentMessage > 0 ? SynNodeOfMessage(g_browser.currentMessage) : -1; }

int RowOfNode(int node) { return static_cast<int>(List(kVlbFindValue, node)); }

// Half the rows the list pane shows, for centring a found row.
int HalfPage() {
  int rows = g_browser.listRows > 0 ? g_browser.listRows : static_cast<int>(List(kVlbRowsPerPage));
  return rows / 2;
}

void CentreRow(int row) {
  if (row < 0) return;
  int half = HalfPage();
  List(kVlbSetTopRow, row > half ? row - half : 0);
}

void SetRedraw(bool on) {
  if (!g_browser.list) return;
  SendMessageA(g_browser.list, WM_SETREDRAW, on, 0);
  if (on) InvalidateRect(g_browser.list, nullptr, FALSE);
}

bool IsUnread(const SynNode& n) { return !(FlagsOfNode(n) & kMsgRead); }

// The first unread node of the ring from `from` on (`from` included); -1 none.
int FirstUnreadFrom(int from) {
  SynNode n;
  int node = from;
  for (long steps = 0; steps < kMaxLinkSteps && Node(node, &n); ++steps) {
    if (IsUnread(n)) return node;
    node = n.next;
    if (node == from) break;
  }
  return -1;
}

// The first unread node of the ring after `from`, going round to it but not
// including it; -1 none.
int FirstUnreadAfter(int from) {
  SynNode n;
  if (!Node(from, &n) || n.next == from) return -1;
  const int found = FirstUnreadFrom(n.next);
  return found == from ? -1 : found;
}

int LastRootNode() {
  SynNode zero;
  return Node(0, &zero) ? zero.previousRoot : 0;
}

}  // namespace

int MessageOrder = kOrderThreads;
const BrowserHooks kDefaultBrowserHooks = {NoGhost,    NoNextGhost, NoCommand,         NoHistory,
                                           NoProgress, NoAuthor,    NoManagerSelection};
// A seam for the whole process, replaced by tests.
BrowserHooks g_browserHooks = kDefaultBrowserHooks;

// --- Thread order of the open folder -----------------------------------------

int SynNodeOfMessage(long number) {
  if (number > g_topic.last) return -1;
  int node = findsynnode(static_cast<int32_t>(number));
  if (node >= 0) return node;
  if (++g_databaseErrors <= 4) {
    char text[600];
    snprintf(text, sizeof text,
             "%%PROGRAM%% has detected an error in your message database in folder '%s'.\n\nTo correct the problem "
             "please run Reindex.",
             g_topic.openName);
    ExpandTextMacros(text, sizeof text);
    msgwarn(text);
  }
  // Node 0 would make the command act on another message: callers skip it.
  return -1;
}

int syn_scan(int firstSlot, uint16_t hideMask, int kept) {
  return ScanThreadOrder(Services(), firstSlot, hideMask, kept != 0);
}

int BuildChronoOrder(int firstSlot, uint16_t hideMask) {
  return BuildChronologicalOrder(Services(), firstSlot, hideMask, MessageOrder == kOrderReverseChronological);
}

void ReleaseThreadOrder() {
  if (g_threadFile) std::fclose(g_threadFile);
  g_threadFile = nullptr;
  g_threadFileAt = -1;
  std::free(g_rowCache);
  g_rowCache = nullptr;
  g_rowCacheNext = 0;
}

namespace {

// Every node marked when its message is in the current set, and only those.
void MarkNodesOfCurrentSet() {
  const bool any = Bookmarks().FolderHas(BookmarkFolder(), CurrentSetBit());
  for (int i = 0; i < Synopsis.Count(); ++i) {
    auto* n = static_cast<SynNode*>(Synopsis.At(i));
    if (!n) continue;
    if (any && IsBookmarkedInSet(n->number))
      n->flags |= kSynBookmarked;
    else
      n->flags &= static_cast<uint16_t>(~kSynBookmarked);
  }
}

}  // namespace

int PrepareThreadOrder() {
  SetBookmarkFolder(g_topic.openName);
  MessageOrder = NormaliseMessageOrder(MessageOrder);
  uint16_t hideMask = MessageOrder == kOrderUnreadOnly ? kMsgRead : 0;
  if (g_user.hideDeleted) hideMask |= kMsgMarkedForDeletion;
  ReleaseThreadOrder();
  char path[MAX_PATH];
  ThreadFilePath(path);
  g_threadFile = OpenThreadFile(path);
  if (!g_threadFile) return 0;
  const bool rebuilt = MessageOrder == kOrderUnreadOnly || MessageOrder == kOrderChronological ||
                       MessageOrder == kOrderReverseChronological;
  if (rebuilt) Synopsis.SetSize(0);
  FirstShown first = FindFirstShown(hideMask);
  bool kept = Synopsis.Count() > 0;
  if (kept && Synopsis.Count() != (g_user.hideDeleted ? first.notDeleted : first.all)) {
    Synopsis.SetSize(0);
    kept = false;
  }
  g_rowCache = static_cast<unsigned char*>(std::malloc(kRowCacheRows * kRowCacheRowBytes));
  if (g_rowCache)
    for (int i = 0; i < kRowCacheRows; ++i) std::memset(g_rowCache + i * kRowCacheRowBytes, 0xFF, 4);
  g_rowCacheNext = 0;
  if (kept) ResetKeptNodes();
  int result = MessageOrder >= kOrderChronological ? BuildChronoOrder(first.slot, hideMask)
                                                   : syn_scan(first.slot, hideMask, kept);
  if (!result) return 0;
  if (kept) MarkNodesOfCurrentSet();
  return 1;
}

void RefreshBookmarkMarks() {
  if (!g_browser.open || !g_browser.list) return;
  MarkNodesOfCurrentSet();
  InvalidateRect(g_browser.list, nullptr, FALSE);
}

int MessageOrderCommandValue(int command) {
  switch (command) {
    case IDM_ORDER_THREADS: return kOrderThreads;
    case IDM_ORDER_ROOTS_ONLY: return kOrderRootsOnly;
    case IDM_ORDER_CHRONOLOGICAL: return kOrderChronological;
    case IDM_ORDER_UNREAD_ONLY: return kOrderUnreadOnly;
    case IDM_ORDER_REVERSE_CHRONOLOGICAL: return kOrderReverseChronological;
    default: return 0;
  }
}

void SetMessageOrder(int command) {
  int order = MessageOrderCommandValue(command);
  if (!order || order == MessageOrder) return;
  MessageOrder = order;
  g_user.readingMode = static_cast<uint32_t>(order);
  if (!g_browser.open) return;
  long current = g_browser.currentMessage;
  char folder[100];
  lstrcpynA(folder, g_browser.folder, sizeof folder);
  g_topicOpenHooks.closeBrowser();
  g_topicOpenHooks.browse();
  SelectMessage(current, folder, 1);
}

// --- Rows and the row cache --------------------------------------------------

int RowCacheSlotOf(int node) {
  SynNode n;
  return Node(node, &n) ? n.rowCacheSlot : -1;
}

long ThreadFileReads() { return g_threadFileReads; }

int BuildThreadRow(char* row, int node) {
  SynNode n;
  ThreadRecord record;
  if (!Node(node, &n)) {
    MissingRecord(&record);
    std::memcpy(row, &record, sizeof record);
    return 0;
  }
  if (g_threadFile && g_rowCache) {
    int slot = n.rowCacheSlot;
    if (slot < 0 || slot >= kRowCacheRows) {
      slot = g_rowCacheNext;
      unsigned char* line = g_rowCache + slot * kRowCacheRowBytes;
      int32_t owner;
      std::memcpy(&owner, line, 4);
      if (owner >= 0 && owner != node) {
        if (auto* old = static_cast<SynNode*>(Synopsis.At(owner))) old->rowCacheSlot = -1;
      }
      if (!ReadRecordOf(n, &record)) MissingRecord(&record);
      std::memcpy(line, &node, 4);
      std::memcpy(line + 4, &record, sizeof record);
      if (auto* self = static_cast<SynNode*>(Synopsis.At(node))) self->rowCacheSlot = slot;
      g_rowCacheNext = (g_rowCacheNext + 1) % kRowCacheRows;
    }
    std::memcpy(row, g_rowCache + slot * kRowCacheRowBytes + 4, sizeof record);
    return 1;
  }
  // Without the cache the record is read where the index says it is.
  bool ok = ReadRecordOf(n, &record);
  if (!ok) MissingRecord(&record);
  std::memcpy(row, &record, sizeof record);
  return ok;
}

// The record as the message's own header and text give it now, over what the
// thread file holds. Mail the user sent keeps the thread file's "!" author:
// only the index walk knows the recipients' text it is made of.
bool RecordFromHeader(long number, ThreadRecord* record) {
  MessageHeader header;
  if (scanmsg(number) != 1 || ReadMessageStartAt(g_logReader, g_topic.cachedOffset, &header) != number) return false;
  MessageFields fields = {};
  const FolderKind kind = FolderKindFromName(g_topic.openName);
  GetMessageFields(g_logReader, kind, fields);
  ThreadRecord fresh = ThreadRecord();
  if (kind.mail && record->author[0] == '!')
    std::memcpy(fresh.author, record->author, sizeof fresh.author);
  else
    CopyScanField(fresh.author, header.author, sizeof fresh.author - 1);
  if (header.parent < 1)
    CopyScanField(fresh.subject, fields.subject, sizeof fresh.subject - 1);
  else
    CopyScanField(fresh.subject, fields.summary, sizeof fresh.subject - 1);
  *record = fresh;
  return true;
}

void RefreshThreadRow(long number) {
  int node = findsynnode(static_cast<int32_t>(number));
  SynNode n;
  if (node < 0 || !Node(node, &n) || !g_rowCache || !g_threadFile) return;
  // The node takes a cache row as any painted row does; its text is then
  // replaced by the header's.
  ThreadRecord record;
  BuildThreadRow(reinterpret_cast<char*>(&record), node);
  if (!Node(node, &n) || n.rowCacheSlot < 0 || n.rowCacheSlot >= kRowCacheRows) return;
  if (!RecordFromHeader(number, &record)) return;
  std::memcpy(g_rowCache + n.rowCacheSlot * kRowCacheRowBytes + 4, &record, sizeof record);
}

// --- Filling and the current message -----------------------------------------

void FillThreadList() {
  if (!g_browser.list) return;
  SetRedraw(false);
  List(kVlbReset);
  List(kVlbModeMultiple);
  const int count = Synopsis.Count();
  if (count == 0 || LogCva.Count() == 0) {
    SetRedraw(true);
    return;
  }
  const bool wholeThreads = MessageOrder == kOrderUnreadOnly || MessageOrder == kOrderThreads;
  // Only the two links are taken, chunk by chunk, into buffers kept from one
  // fill to the next: a copy of every whole node costs more than the walk.
  static std::vector<int32_t> links;  // node i: next at 2i, nextRoot at 2i + 1
  static std::vector<int32_t> rows;
  links.resize(static_cast<size_t>(count) * 2);
  Synopsis.ForEachRun([&](void* run, int first, int n) {
    const auto* chunk = static_cast<const SynNode*>(run);
    int32_t* to = links.data() + static_cast<size_t>(first) * 2;
    for (int j = 0; j < n; ++j) {
      to[2 * j] = chunk ? chunk[j].next : -1;
      to[2 * j + 1] = chunk ? chunk[j].nextRoot : -1;
    }
  });
  auto valid = [&](int node) { return node >= 0 && node < count; };
  auto next = [&](int node) { return links[static_cast<size_t>(node) * 2]; };
  auto nextRoot = [&](int node) { return links[static_cast<size_t>(node) * 2 + 1]; };
  rows.clear();
  rows.reserve(static_cast<size_t>(count));
  int root = 0;
  long rootSteps = 0;
  while (valid(root) && rootSteps++ < kMaxLinkSteps) {
    rows.push_back(root);
    if (wholeThreads) {
      int node = next(root);
      for (long steps = 0; node != root && valid(node) && steps < kMaxLinkSteps; ++steps) {
        rows.push_back(node);
        node = next(node);
      }
    }
    root = nextRoot(root);
    if (root == 0) break;
  }
  VlbAppendRows(g_browser.list, rows.data(), static_cast<int>(rows.size()));
  SetRedraw(true);
  AnnounceReaderPosition();
}

namespace {
struct ReaderPosition {
  char folder[100] = "";
  long number = 0;
};
// One reader per program, whichever browser window shows it: the title
// outlives the window.
ReaderPosition g_shownNow, g_shownBefore;
}  // namespace

void NoteReaderPosition(const char* folder, long number) {
  if (g_shownNow.folder[0] && (number != g_shownNow.number || !SameText1252(folder, g_shownNow.folder)))
    g_shownBefore = g_shownNow;
  lstrcpynA(g_shownNow.folder, folder, sizeof g_shownNow.folder);
  g_shownNow.number = number;
  if (!g_shownBefore.folder[0]) g_shownBefore = g_shownNow;
  AnnounceReaderPosition();
}

void AnnounceReaderPosition() {
  // The scheduler's instance has no hidden window.
  if (!g_shell.hidden || !g_shownNow.folder[0]) return;
  char title[2 * sizeof g_shownNow.folder + 32];
  std::snprintf(title, sizeof title, "%s,%ld,%s,%ld,", g_shownNow.folder, g_shownNow.number, g_shownBefore.folder,
                g_shownBefore.number);
  SetWindowTextA(g_shell.hidden, title);
}

void NoteCurrentMessage(const char* folder) {
  int row = static_cast<int>(List(kVlbCaret));
  if (row < 0) return;
  SynNode n;
  if (!Node(static_cast<int>(List(kVlbRowValue, row)), &n)) return;
  const char* name = folder ? folder : g_browser.folder;
  if (name != g_browser.folder) lstrcpynA(g_browser.folder, name, sizeof g_browser.folder);
  for (char* p = g_browser.folder; *p; ++p) *p = static_cast<char>(ToLower1252(static_cast<unsigned char>(*p)));
  g_browser.currentMessage = n.number;
  g_browser.refreshPending = true;
}

void SyncCurrentMessage() { NoteCurrentMessage(nullptr); }

int CurrentThreadCollapsed() {
  int node = CurrentNode();
  SynNode n;
  if (node < 0 || !Node(node, &n) || n.level != 0) return 0;
  if (n.next == node) return 1;
  int row = RowOfNode(node);
  return row < 0 || List(kVlbRowValue, row + 1) != n.next ? 1 : 0;
}

void ExpandThread() {
  int root = RootNodeOf(CurrentNode());
  SynNode n;
  if (root < 0 || !Node(root, &n) || n.next == root) return;
  int row = RowOfNode(root);
  if (row < 0 || List(kVlbRowValue, row + 1) == n.next) return;
  SetRedraw(false);
  int node = n.next;
  SynNode m;
  for (long steps = 0; node != root && steps < kMaxLinkSteps && Node(node, &m); ++steps) {
    int32_t pair[2] = {++row, node};
    if (List(kVlbInsertRow, reinterpret_cast<LPARAM>(pair)) != 0) break;
    node = m.next;
  }
  SetRedraw(true);
}

void CollapseThread() {
  int root = RootNodeOf(CurrentNode());
  int row = RowOfNode(root);
  if (row < 0) return;
  SetRedraw(false);
  SynNode n;
  for (long steps = 0; steps < kMaxLinkSteps; ++steps) {
    LRESULT value = List(kVlbRowValue, row + 1);
    if (value < 0 || !Node(static_cast<int>(value), &n) || n.level == 0) break;
    List(kVlbDeleteRow, row + 1);
  }
  List(kVlbSelectRow, row);
  SyncCurrentMessage();
  SetRedraw(true);
}

void ThreadListNotify(int code) {
  if (code == kVlbNotifySelChange) {
    if (List(kVlbAddMode) == 0) {
      NoteCurrentMessage(nullptr);
      g_browserOps.fillThreadList();
    }
    return;
  }
  if (code != kVlbNotifyDoubleClick) return;
  if (g_browser.libraryFolder || g_browser.composite) {
    g_browserHooks.frameCommand(kDownloadFileCommand);
    return;
  }
  if (CurrentThreadCollapsed()) {
    ExpandThread();
    SelectMessage(g_browser.currentMessage, g_browser.folder, 0);
  } else {
    CollapseThread();
  }
}

int SelectMessage(long number, const char* folder, int show) {
  if (!g_browser.open || !g_browser.list || number < g_topic.first || number > g_topic.last) return 0;
  int node = findsynnode(static_cast<int32_t>(number));
  if (node < 0) return 0;
  int row = RowOfNode(node);
  if (row < 0) {
    if (MessageOrder == kOrderRootsOnly && CurrentNode() >= 0 && !CurrentThreadCollapsed()) CollapseThread();
    int root = RootNodeOf(node);
    if (root != node) {
      SynNode r;
      if (Node(root, &r)) g_browser.currentMessage = r.number;
      ExpandThread();
    }
    row = RowOfNode(node);
  }
  if (row < 0) return 0;
  List(kVlbSelectRow, row);
  if (show) CentreRow(row);
  NoteCurrentMessage(folder ? folder : g_browser.folder);
  return 1;
}

// --- Walks over the selection and threads ------------------------------------

int ApplyToSelection(SelectionCallback callback, bool wholeThread) {
  if (const int lines = g_browserHooks.bookmarkManagerSelection(callback); lines >= 0) return lines;
  HGLOBAL block = reinterpret_cast<HGLOBAL>(List(kVlbSelectedRows));
  if (reinterpret_cast<LRESULT>(block) == -1 || reinterpret_cast<LRESULT>(block) == -2 || !block) return 0;
  const int count = static_cast<int>(GlobalSize(block) / sizeof(int32_t));
  std::vector<int32_t> rows(static_cast<size_t>(count));
  std::memcpy(rows.data(), GlobalLock(block), rows.size() * sizeof(int32_t));
  GlobalUnlock(block);
  GlobalFree(block);
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  bool first = true;
  for (int i = 0; i < count; ++i) {
    if (i < 25 || (count >= 25 && i % (count / 25) == 0)) g_browserHooks.setStatusProgress(MulDiv(i, 100, count));
    int node = static_cast<int>(List(kVlbRowValue, rows[i]));
    SynNode n;
    if (!Node(node, &n)) continue;
    const bool collapsedRoot =
        wholeThread && n.level == 0 && n.next != node && List(kVlbRowValue, rows[i] + 1) != n.next;
    if (!collapsedRoot) {
      callback(first, n.indexSlot, node);
      first = false;
      continue;
    }
    int at = node;
    SynNode m;
    for (long steps = 0; steps < kMaxLinkSteps && Node(at, &m); ++steps) {
      callback(first, m.indexSlot, at);
      first = false;
      at = m.next;
      if (at == node) break;
    }
  }
  g_browserHooks.setStatusProgress(0);
  SetCursor(previous);
  return count;
}

// Counts the messages of the number's thread that `wanted` accepts, from its
// root; with `firstOnly` the walk stops at the first one.
template <typename Wanted>
long CountInThread(long number, bool firstOnly, Wanted wanted) {
  int start = findsynnode(static_cast<int32_t>(number));
  if (start < 0) return 0;
  int root = RootNodeOf(start);
  long count = 0, steps = 0;
  int node = root;
  SynNode n;
  while (Node(node, &n)) {
    if (++steps > kMaxLinkSteps) {
      msgwarn("Error: loop overrun");
      return kMaxLinkSteps;
    }
    if (wanted(n)) {
      ++count;
      if (firstOnly) return 1;
    }
    node = n.next;
    if (node == root) break;
  }
  return count;
}

long CountUnreadInThread(long number, bool countAll) {
  return CountInThread(number, !countAll, [](const SynNode& n) { return IsUnread(n); });
}

long CountThreadUnread(long number) {
  if (MessageOrder == kOrderChronological || Synopsis.Count() == 0) return CountThreadUnreadInIndex(number);
  return CountInThread(number, false, [](const SynNode& n) {
    const uint16_t f = FlagsOfNode(n);
    return !(f & kMsgRead) || (f & kMsgUnreadLock);
  });
}

long CountThreadMessages(long number) {
  return CountInThread(number, false, [](const SynNode&) { return true; });
}

long MarkThreadRead(long number) {
  int start = findsynnode(static_cast<int32_t>(number));
  if (start < 0) return 0;
  int root = RootNodeOf(start);
  long marked = 0, steps = 0;
  int node = root;
  SynNode n;
  while (Node(node, &n)) {
    if (++steps > kMaxLinkSteps) {
      msgwarn("Error: loop overrun");
      return 0;
    }
    if (MsgIndexRec* rec = IndexOfSlot(n.indexSlot); rec && !(rec->flags & kMsgRead)) {
      rec->flags |= kMsgRead;
      ++marked;
    }
    node = n.next;
    if (node == root) break;
  }
  return marked;
}

unsigned ThreadSummary(long number) {
  int start = findsynnode(static_cast<int32_t>(number));
  if (start < 0) return 0;
  int root = RootNodeOf(start);
  unsigned all = kSummaryAllDeleted | kSummaryAllKept, some = 0;
  int node = root;
  SynNode n;
  for (long steps = 0; steps < kMaxLinkSteps && Node(node, &n); ++steps) {
    uint16_t f = FlagsOfNode(n);
    if (!(f & kMsgMarkedForDeletion)) all &= ~kSummaryAllDeleted;
    if (!(f & kMsgKeep)) all &= ~kSummaryAllKept;
    if (f & kMsgMarkedForDeletion) some |= kSummarySomeDeleted;
    if (f & kMsgKeep) some |= kSummarySomeKept;
    if (f & kMsgFetchFull) some |= kSummaryDownload;
    if (f & kMsgUnreadLock) some |= kSummaryUnreadLock;
    if (n.flags & kSynBookmarked) some |= kSummaryBookmarked;
    node = n.next;
    if (node == root) break;
  }
  return all | some;
}

void NextUnreadInFolder(unsigned flags) {
  int current = CurrentNode();
  SynNode cur;
  if (current < 0 || !Node(current, &cur)) return;
  const bool ignored = (cur.flags & kSynIgnored) != 0;
  int target = -1;
  if (!ignored && CountUnreadInThread(cur.number, false)) {
    if (CurrentThreadCollapsed()) ExpandThread();
    // The message on show is not the next one, even while still unread.
    target = FirstUnreadAfter(current);
  }
  const int currentRoot = RootNodeOf(current);
  if (target < 0) {
    // One thread open at a time in the roots order, the root's own too.
    if (MessageOrder == kOrderRootsOnly && !CurrentThreadCollapsed()) CollapseThread();
    SynNode r;
    int root = currentRoot;
    for (long steps = 0; steps < kMaxLinkSteps && Node(root, &r); ++steps) {
      root = r.nextRoot;
      if (root == currentRoot) break;
      SynNode t;
      if (!Node(root, &t)) break;
      if (t.flags & kSynIgnored) continue;
      int found = FirstUnreadFrom(root);
      if (found >= 0) {
        target = found;
        break;
      }
    }
    if (target < 0) {
      if (currentRoot == LastRootNode() || (flags & kNextUnreadLeaveFolderNow)) {
        if (flags & kNextUnreadMayLeaveFolder) g_topicOpenHooks.nextNewMessage();
        return;
      }
      target = LastRootNode();
    }
  }
  SynNode t;
  if (!Node(target, &t)) return;
  if (RowOfNode(target) < 0) {
    g_browser.currentMessage = t.number;
    ExpandThread();
  }
  int row = RowOfNode(target);
  if (row < 0) return;
  List(kVlbSelectRow, row);
  CentreRow(row);
  SyncCurrentMessage();
}

void MarkReadAndAdvance(unsigned flags) {
  int node = CurrentNode();
  SynNode n;
  if (node >= 0 && Node(node, &n)) {
    if (MsgIndexRec* rec = IndexOfSlot(n.indexSlot)) rec->flags |= kMsgRead;
  }
  NextUnreadInFolder(flags);
  if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
  SyncCurrentMessage();
  g_topicOpenHooks.updateFolderView();
}

void SelectNextUnread() {
  // The message on show has been read, unless the user locked it unread.
  int node = CurrentNode();
  SynNode n;
  if (node >= 0 && Node(node, &n))
    if (MsgIndexRec* rec = IndexOfSlot(n.indexSlot); rec && !(rec->flags & kMsgUnreadLock)) rec->flags |= kMsgRead;
  NextUnreadInFolder(kNextUnreadMayLeaveFolder);
  if (!g_browser.open) return;  // gone on to another folder, or to none
  if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
  SyncCurrentMessage();
  g_topicOpenHooks.updateFolderView();
}

void RefreshGhostRows() {
  if (!g_browser.open) return;
  for (int i = 0; i < Synopsis.Count(); ++i)
    if (auto* n = static_cast<SynNode*>(Synopsis.At(i)))
      n->flags &= static_cast<uint16_t>(~(kSynReplyQueued | kSynCancelQueued));
  int position = -1;  // before the first ghost
  long number;
  bool reply, cancel;
  while (g_browserHooks.nextGhost(&position, &number, &reply, &cancel)) {
    int node = findsynnode(static_cast<int32_t>(number));
    if (node < 0) continue;
    if (auto* n = static_cast<SynNode*>(Synopsis.At(node))) {
      if (reply) n->flags |= kSynReplyQueued;
      if (cancel) n->flags |= kSynCancelQueued;
    }
  }
  if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
}
