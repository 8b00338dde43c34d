// Opening and closing the one open topic, and the lookups of its messages.
#include "msgbase/topic_open.h"

#include <windows.h>

#include <io.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/file_exists.h"
#include "core/fileio.h"
#include "core/folder_lookup.h"
#include "core/folder_names.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/safe_write.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "core/small_text.h"
#include "core/text1252.h"
#include "msgbase/change_detect.h"
#include "msgbase/conf_files.h"
#include "msgbase/import_queue.h"
#include "msgbase/msg_fields.h"
#include "msgbase/msgid_list.h"
#include "msgbase/read_state.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_index.h"
#include "msgbase/topic_scan.h"
#include "msgbase/topic_scan_parallel.h"
#include "msgbase/user_folders.h"
#include "msgbase/user_info.h"

// One topic is open in the process at a time: its state and timings, and a
// reindex's hold on the message base, which every window reads.
OpenTopicState g_topic;
LogReader g_logReader;
RebuildTimes g_lastRebuildTimes;
RebuildTimes g_rebuildTotals;
OpenTimes g_lastOpenTimes;
RebuildWalkSettings g_rebuildWalk;
bool g_messageBaseClaimed = false;
bool g_noOldIndex = false;
namespace {
void Nothing() {}
bool No() { return false; }
int ThreadOrder() { return 4; }
bool NoFolder(const ConfRec*) { return false; }
bool NotIgnored(long) { return false; }
}  // namespace

// Until the browser, the shell and the outbasket install theirs: no browser,
// thread order, nothing ignored or resigned, nothing to repaint or abandon.
const TopicOpenHooks kDefaultTopicOpenHooks = {
    Nothing,      // browse
    Nothing,      // closeBrowser
    No,           // browserOpen
    ThreadOrder,  // messageOrder
    Nothing,      // nextNewMessage
    NoFolder,     // resignFilter
    Nothing,      // repaintList
    Nothing,      // updateFolderView
    Nothing,      // updateCommandStates
    Nothing,      // setMainTitle
    Nothing,      // repaintStatusBar
    NotIgnored,   // isIgnored
    No,           // ghostsChanged
    Nothing,      // refreshGhosts
    Nothing,      // abortCommand
    Nothing,      // closeBrowserWindow
};
// A seam for the whole process, replaced by tests.
TopicOpenHooks g_topicOpenHooks = kDefaultTopicOpenHooks;

static void NoPace(long) {}
const RebuildPaceHooks kDefaultRebuildPaceHooks = {NoPace};
// One for the process: the progress dialog paces every rebuild while it is open.
RebuildPaceHooks g_rebuildPaceHooks = kDefaultRebuildPaceHooks;
bool RebuildPaced() { return g_rebuildPaceHooks.pace != kDefaultRebuildPaceHooks.pace; }

namespace {

constexpr unsigned long kRightKeepMarks = 0x400;
// "log cva" gives way to a message put between the others once it holds
// kMaxLogCvaRecords, and to one appended at slot kMaxLogCvaSlot or beyond.
constexpr int kMaxLogCvaRecords = 999999;
constexpr int kMaxLogCvaSlot = 1000000;

// The open topic's lookups by message id and subject, one topic at a time.
VirtualArray s_msgIds("msgid", sizeof(MsgIdEntry), CompareMsgIdKeys);
VirtualArray s_subjects("subject", sizeof(MsgIdEntry), CompareMsgIdKeys);

ConfRec* Folder() { return CurrentFolder.Bound() ? static_cast<ConfRec*>(CurrentFolder.element) : nullptr; }

bool LongOperation() { return g_messageBaseHooks.longOperation(); }
bool BrowserOpen() { return g_topicOpenHooks.browserOpen(); }
void CloseBrowser() { g_topicOpenHooks.closeBrowser(); }
void Call(void (*hook)()) { hook(); }
int MessageOrder() { return g_topicOpenHooks.messageOrder(); }

const char* OpenFolderName() { return g_topic.log ? g_topic.openName : nullptr; }

void Copy(char* to, const char* from, size_t size) { lstrcpynA(to, from ? from : "", static_cast<int>(size)); }

// A path beside the log with another extension.
void PathWithExtension(const char* logPath, const char* extension, char* out) {
  Copy(out, logPath, MAX_PATH);
  setext(out, extension, MAX_PATH);
}

// The file's time exactly as filetime gives it (the same conversion), from
// its directory entry in one call: the directory search behind filetime
// costs more under some systems than reading a whole index.
time_t FileTimeOf(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return -1;
  FILETIME when = data.ftLastWriteTime;
  if (!when.dwLowDateTime && !when.dwHighDateTime) when = data.ftCreationTime;
  return CalendarTime(when);
}

// A file's times from the handle the open holds: no second look-up of the
// path the open just made.
bool HandleTimes(FILE* file, FILETIME* created, FILETIME* written) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && GetFileTime(handle, created, nullptr, written);
}
// As FileTimeOf(path), for a file the open holds.
time_t FileTimeOf(FILE* file) {
  FILETIME created, written;
  if (!HandleTimes(file, &created, &written)) return -1;
  if (!written.dwLowDateTime && !written.dwHighDateTime) written = created;
  return CalendarTime(written);
}

void ReloadServiceConfig() {
  char key[SERVICE_KEY_MAX + 1] = "";
  if (g_topic.log) getservice(key, g_topic.openName);
  LoadFolderConf(key);
}

struct LogCvaIgnored {
  static bool Test(void*, long number) { return g_topicOpenHooks.isIgnored(number); }
};

// The temporary file of the open topic's thread file, held by this instance
// while it refreshes the topic (ClaimOpenTopicIndex): another instance sees
// a rewrite running and leaves its own refresh for later, and a rebuild of
// this refresh writes into it.
struct IndexClaim {
  char temp[MAX_PATH] = "";
  FILE* file = nullptr;
};
IndexClaim s_claim;

// Rewrites a file through a temporary one beside it; the old file stays
// until the new one is whole.
struct TempRewrite {
  char path[MAX_PATH] = "";
  char temp[MAX_PATH] = "";
  FILE* file = nullptr;
  // Cleared: a temporary file that another program holds fails the begin at
  // once (held is then set) instead of being waited for.
  bool waitForHolder = true;
  bool held = false;

  bool Begin(const char* target) {
    Copy(path, target, sizeof path);
    std::snprintf(temp, sizeof temp, "%s~", target);
    if (s_claim.file && std::strcmp(s_claim.temp, temp) == 0) {
      file = s_claim.file;
      s_claim.file = nullptr;
      return true;
    }
    file = CreateWaiting(temp, true, waitForHolder ? nullptr : &held);
    return file != nullptr;
  }
  // Writes the file itself: only for one nothing reads until it is whole,
  // so a write stopped half way does no harm.
  bool BeginInPlace(const char* target) {
    Copy(path, target, sizeof path);
    temp[0] = 0;
    file = CreateWaiting(target);
    return file != nullptr;
  }
  // Another instance or the import program rewriting the same file holds it
  // for the time of its rewrite: waited for as any held file. A temporary
  // file left by an earlier run that stopped half way is cut to nothing by
  // the create; only one the create is refused (a hidden one, on Windows)
  // is erased first, as looking for one that is not there costs as much as
  // the create.
  // held: null to wait for a holder, else set when one holds the file.
  static FILE* CreateWaiting(const char* name, bool eraseLeftover = false, bool* held = nullptr) {
    unsigned attempt = 1;
    for (;;) {
      errno = 0;
      if (FILE* created = CreateTempBeside(name)) return created;
      const int error = errno;
      if (error == EACCES && eraseLeftover) {
        eraseLeftover = false;
        if (EraseFileOnce(name) == 0) continue;
      }
      if (error == EACCES && held) *held = true;
      if (error != EACCES || held || !WaitForHeldFile(name, &attempt)) return nullptr;
    }
  }
  bool Finish(bool ok) {
    if (file) ok = CloseTemp(file) && ok;
    file = nullptr;
    if (!temp[0]) {
      if (!ok) EraseFileOnce(path);
      return ok;
    }
    ok = ok && ReplaceReadFile(temp, path);
    if (!ok) EraseFileOnce(temp);
    return ok;
  }
};

// The index this process wrote or found last, as its directory entry stood
// then: a close right after the open that wrote it finds the same bytes
// without reading them back. Any later write of the file changes its time.
struct KnownIndex {
  std::string path, bytes;
  FILETIME written = {};
};
// One for the process: the index this process wrote or found last.
KnownIndex s_knownIndex;

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The file's time as FileTimeOf gives it, from its directory entry.
time_t TimeOfEntry(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  FILETIME when = data.ftLastWriteTime;
  if (!when.dwLowDateTime && !when.dwHighDateTime) when = data.ftCreationTime;
  return CalendarTime(when);
}

// The file's time as FileTimeOf gives it, from the same look. The bytes are
// copied into the remembered ones, whose memory serves folder after folder.
time_t RememberIndex(const char* path, const std::string& bytes) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
    s_knownIndex.path.clear();
    return -1;
  }
  if (data.nFileSizeHigh != 0 || data.nFileSizeLow != bytes.size()) {
    s_knownIndex.path.clear();
  } else {
    s_knownIndex.path = path;
    s_knownIndex.bytes.assign(bytes);
    s_knownIndex.written = data.ftLastWriteTime;
  }
  return TimeOfEntry(data);
}

// True when the file holds exactly these bytes, its time (as FileTimeOf
// gives it) in *time. Reading an index back costs far less than replacing it
// (a new file, its flush and the rename), and a reindex closes each topic
// right after its open wrote the same index.
bool FileHolds(const char* path, const std::string& bytes, time_t* time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) || data.nFileSizeHigh != 0 ||
      data.nFileSizeLow != bytes.size())
    return false;
  *time = TimeOfEntry(data);
  if (s_knownIndex.path == path && SameTime(s_knownIndex.written, data.ftLastWriteTime))
    return s_knownIndex.bytes == bytes;
  // Shared every way: the look must never hold up another instance's
  // replace or the import program's delete of the file.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Kept from one close to the next, and never shrunk: fresh memory costs
  // more than reading the index into it. One byte past the index shows a
  // longer file.
  static std::vector<unsigned char> held;
  const size_t wanted = bytes.size() + 1;
  if (held.size() < wanted) held.resize(wanted);
  DWORD got = 0, total = 0;
  bool ok = true;
  while (total < wanted) {
    if (!ReadFile(file, held.data() + total, static_cast<DWORD>(wanted - total), &got, nullptr)) ok = false;
    if (!ok || got == 0) break;
    total += got;
  }
  CloseHandle(file);
  return ok && total == bytes.size() && std::memcmp(held.data(), bytes.data(), bytes.size()) == 0;
}

// inPlace: the caller knows no index is on disk and none need be kept whole
// (a reindex's rebuild of a folder without one). lookFirst false: the open
// just found none, so the look for the same bytes is skipped (a name that is
// not there costs a search of its directory under Wine). The time of the
// index as FileTimeOf gives it, -1 when none could be written.
time_t WriteIndexFile(const char* indexPath, long first, long last, bool inPlace = false, bool lookFirst = true) {
  // Kept from one index to the next: fresh memory costs more than the bytes.
  static std::string bytes;
  bytes.clear();
  TopicIndexArrays arrays{&IndexArray, &LogCva, &Synopsis};
  bool ok = WriteTopicIndex(AppendingSink(&bytes), arrays, first, last, MessageOrder()) == 1;
  time_t held = -1;
  if (ok && !inPlace && lookFirst && FileHolds(indexPath, bytes, &held)) return held;
  int error = 0;
  TempRewrite out;
  ok = ok && (inPlace ? out.BeginInPlace(indexPath) : out.Begin(indexPath));
  // One write of the whole index, not the stream's pieces of it.
  if (ok) setvbuf(out.file, nullptr, _IONBF, 0);
  if (!ok) error = errno;
  if (ok && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out.file) != bytes.size()) {
    ok = false;
    error = errno;
  }
  if (!out.Finish(ok)) {
    if (!error) error = static_cast<int>(GetLastError());
    WarnBoxF("Index File Error. File Name: %s;  Dos Error Code:%d\n", indexPath, error);
    return -1;
  }
  return RememberIndex(indexPath, bytes);
}

// ---- the reindex path of scanmsg ----

// The thread file's records gathered and written 256 KB at a time, past the
// stream's own buffer: a record is 125 bytes, there is one per message, and
// each write is a call into the system.
struct ThreadFileWriter {
  FILE* file = nullptr;
  std::vector<unsigned char>& bytes = Buffer();
  size_t used = 0;
  bool ok = true;

  // False once any write failed.
  bool Add(const ThreadRecord& record, bool scrambled) {
    EncodeThreadRecord(record, scrambled, bytes.data() + used);
    used += sizeof(ThreadRecord);
    return used + sizeof(ThreadRecord) <= bytes.size() || Flush();
  }
  bool Flush() {
    if (used && std::fwrite(bytes.data(), 1, used, file) != used) ok = false;
    used = 0;
    return ok;
  }
  static constexpr size_t kFlushSize = 1 << 18;
  // One topic is rebuilt at a time; its buffer serves the next rebuild too,
  // as fresh memory costs more than the records.
  static std::vector<unsigned char>& Buffer() {
    static std::vector<unsigned char> buffer(kFlushSize);
    return buffer;
  }
};

// Records that rise past the last of the arrays wait here and go in a run
// at a time: one message's pair each, appended one by one, costs more than
// the rest of taking the message.
constexpr size_t kMostPending = 1024;

struct Rebuild {
  ThreadFileWriter thr;
  uint32_t thrLength = 0;  // the thread file starts empty
  bool scrambled = false;
  MessageIdList* ids = nullptr;
  bool ok = true;
  long first = kReindexNumber, last = 0;
  std::vector<MsgIndexRec> pendingCva;
  std::vector<IndexRec> pendingIndex;
};

int32_t NumberAt(int slot) { return static_cast<MsgIndexRec*>(LogCva.At(slot))->number; }

// The slot of the first record whose number is not below `number`.
int LowerBound(long number) {
  int low = 0, high = LogCva.Count();
  while (low < high) {
    int mid = low + (high - low) / 2;
    if (NumberAt(mid) < number)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

void AppendPending(Rebuild& b) {
  const int n = static_cast<int>(b.pendingCva.size());
  if (n == 0) return;
  LogCva.AppendRun(b.pendingCva.data(), n);
  IndexArray.AppendRun(b.pendingIndex.data(), n);
  b.pendingCva.clear();
  b.pendingIndex.clear();
}

void DropOldest(Rebuild& b) {
  LogCva.RemoveAt(0);
  IndexArray.RemoveAt(0);
  if (LogCva.Count() > 0) b.first = NumberAt(0);
}

void TraceInvolvement(long number, const char* who, const char* realName, const char* messageEmail,
                      const char* email) {
  DebugLogF("Involvement: msg=%ld, who='%s', realname='%s', msgemail='%s', email='%s'\n", number, who, realName,
            messageEmail, email);
}

void AddScanned(void* context, const ScanRecord& m) {
  Rebuild& b = *static_cast<Rebuild*>(context);
  IndexRec index = {m.logOffset, 0, static_cast<int32_t>(m.date)};
  index.thrOffset = b.thrLength;
  if (!b.thr.Add(m.thread, b.scrambled)) b.ok = false;
  b.thrLength += sizeof(ThreadRecord);
  MsgIndexRec rec = {static_cast<int32_t>(m.number), static_cast<int32_t>(m.parent), m.flags};

  const size_t pending = b.pendingCva.size();
  const int held = LogCva.Count();
  const bool rising = pending ? b.pendingCva.back().number < m.number : held == 0 || NumberAt(held - 1) < m.number;
  if (rising && held + static_cast<long>(pending) < kMaxLogCvaSlot) {
    b.pendingCva.push_back(rec);
    b.pendingIndex.push_back(index);
    if (b.pendingCva.size() >= kMostPending) AppendPending(b);
  } else {
    AppendPending(b);
    int count = LogCva.Count();
    if (count == 0 || NumberAt(count - 1) < m.number) {
      if (count >= kMaxLogCvaSlot) DropOldest(b);
      LogCva.Append(&rec);
      IndexArray.Append(&index);
    } else {
      int slot = LowerBound(m.number);
      if (slot < count && NumberAt(slot) == m.number) {
        std::memcpy(LogCva.At(slot), &rec, sizeof rec);
        std::memcpy(IndexArray.At(slot), &index, sizeof index);
      } else {
        if (count >= kMaxLogCvaRecords) {
          DropOldest(b);
          slot = slot > 0 ? slot - 1 : 0;
        }
        LogCva.InsertAt(slot, &rec);
        IndexArray.InsertAt(slot, &index);
      }
    }
  }
  // The arrays' first is read once the walk is over.
  if (m.number > b.last) b.last = m.number;
  if (b.ids) {
    MsgIdListAdd(*b.ids, m.messageId, m.strippedSubject, m.number, static_cast<long>(m.date));
  }
  g_rebuildPaceHooks.pace(g_messageBaseClaimed ? m.number : 0);
}

double SecondsNow() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The rebuild's workers read the log through one handle between them, each
// at a place of its own: under some systems each open and close of a file is
// a round trip to a server, and the pieces of one log are walked at once. A
// read moves the handle's own place under the log's lock first (a read from
// a place given with the call is a further round trip there). Shared as the
// import program and other instances need it; when the log was opened
// denying all sharing, none opens and the walk keeps to one thread.
struct SharedLog {
  explicit SharedLog(const char* name, HANDLE h) : path(name), handle(h) { InitializeCriticalSection(&reading); }
  ~SharedLog() { DeleteCriticalSection(&reading); }
  std::string path;
  HANDLE handle;
  int users = 1;
  CRITICAL_SECTION reading;
};
// Made before any worker starts, and never torn down: a worker may still
// close its piece's source while the process ends.
struct SharedLogs {
  SharedLogs() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  std::vector<SharedLog*> logs;  // guarded by lock
};
SharedLogs& Shared() {
  static SharedLogs* shared = new SharedLogs;
  return *shared;
}

struct LogCursor {
  SharedLog* log;
  long long at;
};

long ReadAtCursor(void* context, char* buffer, size_t size) {
  auto* cursor = static_cast<LogCursor*>(context);
  LARGE_INTEGER place;
  place.QuadPart = cursor->at;
  DWORD got = 0;
  EnterCriticalSection(&cursor->log->reading);
  const bool ok = SetFilePointerEx(cursor->log->handle, place, nullptr, FILE_BEGIN) &&
                  ReadFile(cursor->log->handle, buffer, static_cast<DWORD>(size), &got, nullptr);
  LeaveCriticalSection(&cursor->log->reading);
  if (!ok) return -1;
  cursor->at += got;
  return static_cast<long>(got);
}
long SeekCursor(void* context, long offset) {
  if (offset < 0) return -1;
  static_cast<LogCursor*>(context)->at = offset;
  return offset;
}

// The context is the log's path.
bool OpenLogAgain(void* path, LogSource* source) {
  const char* name = static_cast<const char*>(path);
  SharedLog* log = nullptr;
  SharedLogs& open = Shared();
  EnterCriticalSection(&open.lock);
  for (SharedLog* shared : open.logs)
    if (shared->path == name) {
      ++shared->users;
      log = shared;
      break;
    }
  if (!log) {
    HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      log = new SharedLog(name, handle);
      open.logs.push_back(log);
    }
  }
  LeaveCriticalSection(&open.lock);
  if (!log) return false;
  source->context = new LogCursor{log, 0};
  source->read = ReadAtCursor;
  source->seek = SeekCursor;
  return true;
}
void CloseLogAgain(void*, LogSource* source) {
  auto* cursor = static_cast<LogCursor*>(source->context);
  SharedLogs& open = Shared();
  SharedLog* last = nullptr;
  EnterCriticalSection(&open.lock);
  for (size_t i = 0; i < open.logs.size(); ++i) {
    if (open.logs[i] != cursor->log) continue;
    if (--open.logs[i]->users == 0) {
      last = open.logs[i];
      open.logs.erase(open.logs.begin() + static_cast<long>(i));
    }
    break;
  }
  LeaveCriticalSection(&open.lock);
  if (last) {
    CloseHandle(last->handle);
    delete last;
  }
  delete cursor;
}

// A run nobody watches is never stopped by a box: the next open rebuilds
// what could not be written.
void CantOpen(const char* path) {
  char text[MAX_PATH + 32];
  std::snprintf(text, sizeof text, "Can't open '%s'", path);
  if (g_app.unattended)
    DebugLogF("%s\n", text);
  else
    msgnote(text);
}

// What a rebuild keeps of the records it replaces: the marks the user and
// the browser set. What the walk finds out again (kFoundByTheWalk) comes
// from the log.
struct KeptMark {
  int32_t number;
  uint16_t flags;
};

std::vector<KeptMark> MarksOfLogCva() {
  std::vector<KeptMark> marks;
  marks.reserve(static_cast<size_t>(LogCva.Count()));
  for (int i = 0; i < LogCva.Count(); ++i) {
    const auto* r = static_cast<const MsgIndexRec*>(LogCva.At(i));
    if (r && (r->flags & ~kFoundByTheWalk)) marks.push_back({r->number, r->flags});
  }
  return marks;
}

// Both lists rise by number.
void PutBackMarks(const std::vector<KeptMark>& marks) {
  size_t k = 0;
  for (int i = 0; i < LogCva.Count() && k < marks.size(); ++i) {
    auto* r = static_cast<MsgIndexRec*>(LogCva.At(i));
    if (!r) break;
    while (k < marks.size() && marks[k].number < r->number) ++k;
    if (k < marks.size() && marks[k].number == r->number)
      r->flags = static_cast<uint16_t>((r->flags & kFoundByTheWalk) | (marks[k].flags & ~kFoundByTheWalk));
  }
}

// The open log's last write, as a walk ahead of it notes it.
uint64_t StampOf(const FILETIME& written) {
  return (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
}
uint64_t OpenLogStamp() {
  FILETIME written = {};
  return g_topic.log && HandleTimes(g_topic.log, nullptr, &written) ? StampOf(written) : 0;
}

// From the handle in one call: the C library's length moves the file
// pointer to the end and back, three calls into the system.
long OpenLogSize() {
  if (!g_topic.log) return -1;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(g_topic.log)));
  LARGE_INTEGER size;
  if (handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle, &size) || size.QuadPart > LONG_MAX) return -1;
  return static_cast<long>(size.QuadPart);
}

// The walk's options for a folder, with the texts they point to; the
// service's settings are loaded for it.
struct RebuildOptions {
  ScanOptions scan;
  char key[SERVICE_KEY_MAX + 1] = "";
  char quorlDomains[2][256] = {};
};

void PrepareRebuildOptions(const char* folderName, RebuildOptions& out) {
  FolderKind kind = FolderKindFromName(folderName);
  getservice(out.key, folderName);
  LoadServiceSettings(out.key);
  ScanOptions& options = out.scan;
  options.folderName = folderName;
  options.kind = kind;
  options.identity = sameservice(out.key, "net") ? g_service.emailAddress : g_service.name;
  options.personalAddress = g_service.personalAddress;
  options.nameList = g_service.groupNames;
  if (kind.quorl) {
    ServiceMailDomains(out.key, out.quorlDomains[0], out.quorlDomains[1], sizeof out.quorlDomains[0]);
    options.quorlMailDomains[0] = out.quorlDomains[0];
    options.quorlMailDomains[1] = out.quorlDomains[1];
  }
}

// Where the open of a folder with that base name finds its log.
void TopicLogPath(const char* baseName, size_t baseSize, char* out, size_t outSize) {
  char base[sizeof(ConfRec::baseName) + 1] = {};
  std::memcpy(base, baseName, strnlen(baseName, std::min(baseSize, sizeof base - 1)));
  char joined[MAX_PATH * 2];
  JoinPath(joined, sizeof joined, {g_app.dataDir, base});
  NormalisePath(joined, out, outSize);
}

// The three files a rebuild of the open topic rewrites.
struct TopicIndexFiles {
  char index[MAX_PATH], thr[MAX_PATH], ids[MAX_PATH];
  TopicIndexFiles() {
    PathWithExtension(g_topic.logPath, ".ind", index);
    PathWithExtension(index, ".thr", thr);
    PathWithExtension(g_topic.logPath, ".id", ids);
  }
};

// Whether a program holds the temporary file of a rewrite of target now.
bool RewriteRuns(const char* target) {
  char temp[MAX_PATH + 1], expanded[MAX_PATH];
  std::snprintf(temp, sizeof temp, "%s~", target);
  if (s_claim.file && std::strcmp(s_claim.temp, temp) == 0) return false;  // this instance's own
  if (NormalisePath(temp, expanded, sizeof expanded)) return false;
  // Asked for reading: a handle without access meets no share mode.
  HANDLE file = CreateFileA(expanded, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);  // a leftover of a stopped run: nobody writes it
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool IndexRewriteRuns(const TopicIndexFiles& files) {
  return RewriteRuns(files.thr) || RewriteRuns(files.index) || RewriteRuns(files.ids);
}

// waitForOthers false: while another program rewrites the same index (it
// makes it from the same log) nothing is done and -1 is returned, the
// topic in memory as it was.
int ReindexOpenTopic(bool waitForOthers) {
  ConfRec* rec = Folder();
  if (!g_topic.log || !rec) return 0;
  const TopicIndexFiles files;
  if (!waitForOthers && IndexRewriteRuns(files)) return -1;
  BeginWait();
  // -1: the open found no index (or none could be written since).
  const bool indexMayBeThere = g_topic.indexTime != -1;
  g_topic.cachedNumber = kNoCachedMessage;
  FolderKind kind = FolderKindFromName(g_topic.openName);
  bool browserWasOpen = BrowserOpen();
  if (browserWasOpen) CloseBrowser();

  const char* indexPath = files.index;
  const char* thrPath = files.thr;
  const char* idPath = files.ids;
  TempRewrite thr, ids;
  thr.waitForHolder = waitForOthers;
  // A thread file is read only through its index. With the base this
  // instance's alone and no index on disk, no reader can meet it half
  // written, and the next open rebuilds both should this one stop: it is
  // written in place, without a second file and its rename.
  const bool inPlace =
      g_messageBaseClaimed && (g_noOldIndex || (!PathExists(indexPath) &&
                                                GetLastError() == ERROR_FILE_NOT_FOUND));
  if (!(inPlace && thr.BeginInPlace(thrPath)) && !thr.Begin(thrPath)) {
    EndWait();
    if (thr.held) {
      if (browserWasOpen) Call(g_topicOpenHooks.browse);
      return -1;
    }
    LogCva.SetSize(0);
    IndexArray.SetSize(0);
    Synopsis.SetSize(0);
    CantOpen(thrPath);
    return 0;
  }
  // The messages that were indexed before keep their marks.
  std::vector<KeptMark> marks = MarksOfLogCva();
  LogCva.SetSize(0);
  IndexArray.SetSize(0);
  // The thread order points into the old slots; the browser builds it anew.
  Synopsis.SetSize(0);
  bool keepIds = kind.mail || kind.news;
  if (keepIds && !ids.Begin(idPath)) {
    thr.Finish(false);
    CantOpen(idPath);
    EndWait();
    return 0;
  }
  // The list is written in 64 KB pieces of its own: through the stream's
  // small buffer each piece would be two calls into the system.
  if (keepIds) setvbuf(ids.file, nullptr, _IONBF, 0);
  MessageIdList list;
  list.msgid = &s_msgIds;
  list.subject = &s_subjects;
  list.pump = PumpMessages;
  char dravenetDomain[256] = "", unused[256];
  if (keepIds) {
    ServiceMailDomains("dvn", dravenetDomain, unused, sizeof dravenetDomain);
    MsgIdListOpen(list, nullptr);
  }
  list.dravenetMailDomain = dravenetDomain;

  RebuildOptions prepared;
  PrepareRebuildOptions(g_topic.openName, prepared);
  // The trace names each message in log order: one walking thread, no walk ahead.
  if (g_app.debugLog) prepared.scan.involvement = TraceInvolvement;
  const ScanOptions& options = prepared.scan;

  Rebuild build;
  build.thr.file = thr.file;
  setvbuf(thr.file, nullptr, _IONBF, 0);
  build.pendingCva.reserve(kMostPending);
  build.pendingIndex.reserve(kMostPending);
  build.scrambled = (rec->flags & CONF_SCRAMBLED) != 0;
  build.ids = keepIds ? &list : nullptr;
  RebuildTimes& times = g_lastRebuildTimes;
  double at = SecondsNow(), was = at;
  auto lap = [&](double& into) {
    at = SecondsNow();
    into = at - was;
    was = at;
  };
  ParallelScanSetup walk;
  walk.opener.context = g_topic.logPath;
  walk.opener.open = OpenLogAgain;
  walk.opener.close = CloseLogAgain;
  walk.aheadKey = g_topic.logPath;
  // Measured before the walk: what is appended meanwhile counts as not yet indexed.
  walk.logSize = OpenLogSize();
  walk.logStamp = OpenLogStamp();
  walk.threads = g_rebuildWalk.threads;
  if (options.involvement) {
    walk.threads = 1;
    walk.aheadKey = nullptr;
  }
  walk.pieceBytes = g_rebuildWalk.pieceBytes;
  times.threads = ParallelScanThreads(walk);
  ScanTopicLogParallel(g_logReader, options, walk, AddScanned, &build);
  AppendPending(build);
  if (LogCva.Count() > 0) build.first = NumberAt(0);
  PutBackMarks(marks);
  lap(times.walk);

  if (!thr.Finish(build.thr.Flush() && build.ok)) CantOpen(thrPath);
  lap(times.threadFile);
  if (keepIds && !ids.Finish(MsgIdListSave(list, ids.file) == 1)) CantOpen(idPath);
  lap(times.idList);

  if (LogCva.Count() > 0) {
    g_topic.first = build.first;
    g_topic.last = build.last;
  } else {
    g_topic.first = g_topic.last = 0;
  }
  rec->first = g_topic.first;
  rec->last = g_topic.last;
  // Written now as well as at close, so a topic that is never closed (a
  // stopped program) does not rebuild again at its next open. The file just
  // written is the one close compares with: the time noted at open would
  // make close take it for another instance's and skip later changes. One
  // that could not be written is tried again at close.
  g_topic.indexTime = WriteIndexFile(indexPath, g_topic.first > g_topic.last ? 0 : g_topic.first, g_topic.last,
                                     inPlace && g_noOldIndex, indexMayBeThere);
  g_topic.indexLogSize = walk.logSize;
  lap(times.index);
  g_rebuildTotals.walk += times.walk;
  g_rebuildTotals.threadFile += times.threadFile;
  g_rebuildTotals.idList += times.idList;
  g_rebuildTotals.index += times.index;
  g_topic.indexChanged = true;
  if (browserWasOpen) Call(g_topicOpenHooks.browse);
  EndWait();
  return 1;
}

void ReportMissing(long number) {
  if (g_topic.opening) throw TopicRecovery{};
  if (number >= g_topic.first && number <= g_topic.last) {
    msgwarn("Index File Error");
  } else {
    char text[300];
    Copy(text,
         "%PROGRAM% has detected an index range error in your message database.\n\n"
         "To correct the problem please run Reindex.",
         sizeof text);
    ExpandTextMacros(text, sizeof text);
    msgwarn(text);
  }
  WarnBoxF("first %ld last %ld current %ld num %ld\n", g_topic.first, g_topic.last, g_topic.readMark, number);
  Call(g_topicOpenHooks.abortCommand);
}

// ---- logopen ----

// A reindex hands a log to the import program as "<log>.tmp" (moved, or for a
// log whose extension has a 'c' copied with its halves swapped back) until the
// program writes the log anew; a kill of both leaves only the copy, and the
// folder would have no log until the next reindex. With no import program at
// work the copy goes back in its place, and out of the queue.
bool PutBackHandedLog(const char* logPath) {
  char temp[MAX_PATH];
  PathWithExtension(logPath, ".tmp", temp);
  // The import program holds import.lck (gone with it) while it runs here.
  char importLock[MAX_PATH];
  if (!std::strcmp(temp, logPath) || PathExists(logPath) || !PathExists(temp) ||
      !JoinPath(importLock, sizeof importLock, {g_app.dataDir, "import.lck"}) || PathExists(importLock))
    return false;
  const char* name = std::strrchr(logPath, '\\');
  const char* dot = std::strrchr(name ? name : logPath, '.');
  bool swapped = dot && (std::strchr(dot, 'c') || std::strchr(dot, 'C'));
  bool ok;
  if (!swapped) {
    ok = MoveToFreeName(temp, logPath);
  } else {
    FILE* in = fileopen(temp, _O_RDONLY | _O_BINARY, "rb", LOCK_DENY_WRITE | LOCK_QUIET);
    ok = in && WriteFileSafely(logPath, [&](FILE* out) {
           unsigned char buffer[1 << 16];
           size_t n;
           while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
             for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>((buffer[i] << 4) | (buffer[i] >> 4));
             if (std::fwrite(buffer, 1, n, out) != n) return false;
           }
           return !std::ferror(in);
         });
    if (in) fileclose(in);
    if (ok) EraseFileOnce(temp);
  }
  if (!ok) return false;
  // The queue may name it with or without its drive.
  if (!UnqueueImport(temp) && temp[0] && temp[1] == ':') UnqueueImport(temp + 2);
  DebugLogF("logopen(): %s was put back from its copy %s\n", logPath, temp);
  return true;
}

// A folder that has never held a message (New Folder made it; its log comes
// with its first message) opens empty: its log is made, with the directories
// of its base name, instead of being reported missing. A folder whose range
// says it held messages keeps its missing log reported; pruning (which asks
// for the log alone) has nothing to do in a folder without one.
bool MakeEmptyLog(const ConfRec& rec, const char* logPath) {
  if (rec.first != 0 || rec.last != 0) return false;
  char base[sizeof rec.baseName + 1] = {};
  std::memcpy(base, rec.baseName, strnlen(rec.baseName, sizeof rec.baseName));
  if (!base[0] || std::strstr(base, "..") || base[0] == '\\' || std::strchr(base, ':')) return false;
  for (char* at = std::strchr(base, '\\'); at; at = std::strchr(at + 1, '\\')) {
    *at = 0;
    char dir[MAX_PATH];
    if (JoinPath(dir, sizeof dir, {g_app.dataDir, base})) makedir(dir);  // may exist already
    *at = '\\';
  }
  FILE* made = fileopen(logPath, _O_WRONLY | _O_CREAT | _O_BINARY, "ab", LOCK_QUIET);
  if (!made) return false;
  fileclose(made);
  DebugLogF("logopen(): %s made for a folder without messages\n", logPath);
  return true;
}

void ReportOpenFailure(const ConfRec& rec, const char* path, int error) {
  DebugLogF("logopen(): fn=%s, errno=%d\n", path, error);
  if (g_topic.exclusiveOpen) return;
  char name[101];
  Copy(name, rec.name, sizeof name);
  FixNameCase(name);
  DWORD attributes = GetFileAttributesA(path);
  bool missing = attributes == INVALID_FILE_ATTRIBUTES &&
                 (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
  if (!missing && error == EACCES) {
    WarnBoxF("'%s' is locked by another user or program.\n\nFilename is '%s'", name, path);
    return;
  }
  if (!missing) {
    char base[sizeof rec.baseName + 1] = {};
    std::memcpy(base, rec.baseName, strnlen(rec.baseName, sizeof rec.baseName));
    char status[128];
    std::snprintf(status, sizeof status, "%s: File error %d", base, error);
    setstatus(status);
  }
  WarnBoxF("Can't find message file for folder '%s'", name);
}

// The read mark kept in the record, brought inside the range the index gives;
// true when the first message must show unread afterwards.
bool ReconcileLoadedReadMark(ConfRec& rec) {
  bool firstUnread = false;
  long mark = rec.readMark;
  if (mark > g_topic.last) mark = g_topic.last;
  if (mark < g_topic.first) {
    mark = g_topic.first;
    firstUnread = true;
  }
  rec.readMark = mark;
  g_topic.readMark = mark;
  MarkReadUpTo(LogCva, mark);
  ReadUserInfo();
  return firstUnread;
}

// True when a message starts in the log after the one at offset, the
// furthest one an index knows: the log grew past its index (the import
// program appended, and an instance wrote back the index it had). Counted as
// the rebuild's walk counts: the body by its stated size, then every line
// that opens a message.
bool LogHasMessagesAfter(uint32_t offset) {
  MessageHeader header;
  bool found = false;
  if (ReadMessageStartAt(g_logReader, static_cast<long>(offset), &header) != 0) {
    while (g_logReader.remaining > 0) {
      long n = readmsgline(g_logReader);
      if (n <= 0) break;
      g_logReader.remaining -= n;
    }
    g_logReader.remaining = 0;
    for (;;) {
      SkipUnwantedLines(g_logReader, "=>", nullptr);
      if (readmsgline(g_logReader) == 0) break;
      if (IsMessageStart(g_logReader, &header)) {
        found = true;
        break;
      }
    }
  }
  // Nothing of this look stays buffered: the log may change before the next read.
  LogReaderOpen(g_logReader, g_logReader.source, g_logReader.scrambled);
  return found;
}

enum class IndexLoad { kLoaded, kUnusable, kBehindTheLog };

// Notes the index's time (close compares with it) and reads the index.
IndexLoad LoadIndex(ConfRec& rec, const char* indexPath) {
  OpenTimes& times = g_lastOpenTimes;
  double was = SecondsNow();
  auto lap = [&](double& into) {
    double at = SecondsNow();
    into = at - was;
    was = at;
  };
  errno = 0;
  FILE* file = fileopen(indexPath, _O_RDONLY | _O_BINARY, "rb", LOCK_DENY_WRITE | LOCK_QUIET);
  if (!file) {
    // A missing index has no time: it is not looked for a second time.
    g_topic.indexTime = errno == ENOENT ? -1 : FileTimeOf(indexPath);
    return IndexLoad::kUnusable;
  }
  g_topic.indexTime = FileTimeOf(file);
  // The reader asks for whole chunks of records, which go straight into the
  // arrays; through the stream's small buffer each would take two reads.
  setvbuf(file, nullptr, _IONBF, 0);
  char thrPath[MAX_PATH];
  PathWithExtension(indexPath, ".thr", thrPath);
  TopicIndexLimits limits;
  // Sizes from the open log's handle and the thread file's directory entry:
  // opening a file only to measure it costs more than reading the index.
  long logSize = OpenLogSize();
  limits.logSize = logSize < 0 ? 0 : logSize;
  // A thread file that is gone makes every record of the index point nowhere.
  WIN32_FILE_ATTRIBUTE_DATA thr;
  limits.thrSize = GetFileAttributesExA(thrPath, GetFileExInfoStandard, &thr) && thr.nFileSizeHigh == 0 &&
                           thr.nFileSizeLow <= static_cast<DWORD>(LONG_MAX)
                       ? static_cast<long>(thr.nFileSizeLow)
                       : 0;
  lap(times.indexOpen);
  TopicIndexHeader header;
  TopicIndexArrays arrays{&IndexArray, &LogCva, &Synopsis};
  arrays.logCvaByNumber = true;
  int result = ReadTopicIndex(StdioSource(file), arrays, &header, limits);
  fileclose(file);
  lap(times.indexRead);
  if (result != kIndexRead) return IndexLoad::kUnusable;
  // Its records are kept for their marks; the rebuild finds the rest.
  const bool behind = LogHasMessagesAfter(header.furthestLogOffset);
  lap(times.logAfterIndex);
  if (behind) return IndexLoad::kBehindTheLog;
  // An order read back rising by number needs no sort.
  if (Synopsis.Count() > 1 && !(Synopsis.Sorted() && Synopsis.Compare() == CompareSynNodes))
    Synopsis.Sort(CompareSynNodes);
  g_topic.first = header.first;
  g_topic.last = header.last;
  rec.first = header.first;
  rec.last = header.last;
  g_topic.indexLogSize = limits.logSize;
  return IndexLoad::kLoaded;
}

// keepMarks: the arrays hold an index that is behind the log, whose marks
// the rebuild keeps.
void RebuildOnOpen(ConfRec& rec, const char* indexPath, bool keepMarks) {
  if (!keepMarks) {
    LogCva.SetSize(0);
    IndexArray.SetSize(0);
  }
  Synopsis.SetSize(0);
  setstatus("Recreating .ind file");
  g_topic.last = 0;
  g_topic.first = kReindexNumber;
  // A rebuild that wrote the index noted its time from the file itself:
  // only one that did not is looked for on disk.
  const bool written = scanmsg(kReindexNumber) == 1 && g_topic.indexTime != -1;
  if (!LongOperation() && !written) {
    FILE* check = fopen_r(indexPath, FO_BINARY | FO_QUIET);
    if (check)
      fileclose(check);
    else
      setstatus("Message file is corrupted; Cannot create index");
  }
  if (g_topic.first > g_topic.last || LogCva.Count() == 0) g_topic.first = g_topic.last = 0;
  rec.first = g_topic.first;
  rec.last = g_topic.last;
  long mark = rec.readMark;
  // first - 1 stands for "nothing read" and stays so.
  if (mark > g_topic.last || mark < g_topic.first - 1) mark = g_topic.last;
  if (mark < 0) mark = 0;
  rec.readMark = mark;
  g_topic.readMark = mark;
  MarkReadUpTo(LogCva, mark);
  // The rebuild noted the time of the index it wrote (or -1 when it could not
  // write one): close then writes later changes, but never over an index
  // that another instance, or the import program by deleting it, replaced.
}

// Steps of the open after the recovery point; 1 opened, 0 not (nothing open).
int OpenTopicSteps(bool repair) {
  DebugLog("logopen() start\n");
  BeginWait();
  if (g_topic.remergeUserFolders && !LongOperation()) {
    wtuconf();
    rduconf();
    Call(g_messageBaseHooks.loadUserInfo);
    g_topic.remergeUserFolders = false;
  }
  g_topic.indexChanged = false;
  if (!findconf(CurrentFolder, g_topic.openName)) {
    EndWait();
    return 0;
  }
  ConfRec& rec = *Folder();
  TopicLogPath(rec.baseName, sizeof rec.baseName, g_topic.logPath, sizeof g_topic.logPath);
  rec.flags &= ~CONF_VISITED;
  g_topic.openFlags = rec.flags;

  OpenTimes& times = g_lastOpenTimes;
  times = OpenTimes();
  double was = SecondsNow();
  bool exclusive = g_topic.exclusiveOpen;
  errno = 0;
  FILE* log = fileopen(g_topic.logPath, _O_RDONLY | _O_BINARY, "rb", (exclusive ? LOCK_EXCLUSIVE : 0) | LOCK_QUIET);
  int error = errno;
  if (!log && error == ENOENT && PutBackHandedLog(g_topic.logPath)) {
    errno = 0;
    log = fileopen(g_topic.logPath, _O_RDONLY | _O_BINARY, "rb", (exclusive ? LOCK_EXCLUSIVE : 0) | LOCK_QUIET);
    error = errno;
  }
  if (!log && error == ENOENT && !exclusive && MakeEmptyLog(rec, g_topic.logPath)) {
    errno = 0;
    log = fileopen(g_topic.logPath, _O_RDONLY | _O_BINARY, "rb", (exclusive ? LOCK_EXCLUSIVE : 0) | LOCK_QUIET);
    error = errno;
  }
  if (!log) {
    ReportOpenFailure(rec, g_topic.logPath, error);
    g_topic.exclusiveOpen = false;
    g_topic.log = nullptr;
    EndWait();
    return 0;
  }
  g_topic.exclusiveOpen = false;
  // The line reader has its own block buffer; a second one only copies.
  setvbuf(log, nullptr, _IONBF, 0);
  g_topic.log = log;
  g_topic.logTime = FileTimeOf(log);
  g_logTime = g_topic.logTime;  // the poll's change test starts from the open
  DebugLogF("logopen(): _logtime=%d\n", static_cast<int>(g_topic.logTime));
  LogReaderOpen(g_logReader, StdioSource(log), (rec.flags & CONF_SCRAMBLED) != 0);
  g_logReader.notices.status = setstatus;
  g_logReader.notices.box = msgwarn;
  g_topic.cachedNumber = kNoCachedMessage;

  char indexPath[MAX_PATH];
  PathWithExtension(g_topic.logPath, ".ind", indexPath);
  times.log = SecondsNow() - was;
  // Each open empties and refills these; the blocks of the last topic serve
  // the next rather than going back to the system and being asked for again.
  for (VirtualArray* array : {&IndexArray, &LogCva, &Synopsis}) array->KeepBlocksWhenEmptied(true);
  IndexArray.SetSize(0);
  g_topic.readMark = 0;
  g_topic.indexLogSize = -1;
  bool firstUnread = false;
  // A reindex that found no index for the folder does not look again.
  const bool noIndex = g_noOldIndex && g_messageBaseClaimed;
  if (repair) g_topic.indexTime = FileTimeOf(indexPath);
  if (noIndex) g_topic.indexTime = -1;
  IndexLoad loaded = repair || noIndex ? IndexLoad::kUnusable : LoadIndex(rec, indexPath);
  if (loaded == IndexLoad::kLoaded) {
    was = SecondsNow();
    firstUnread = ReconcileLoadedReadMark(rec);
    times.readMarks = SecondsNow() - was;
  } else {
    RebuildOnOpen(rec, indexPath, loaded == IndexLoad::kBehindTheLog);
  }
  if (firstUnread && LogCva.Count() > 0) static_cast<MsgIndexRec*>(LogCva.At(0))->flags &= ~kMsgRead;
  if (std::strchr(g_topic.openName, '\xFF')) MarkReadUpTo(LogCva, g_topic.last);

  DebugLog("logopen() after index file has been loaded\n");
  was = SecondsNow();
  if (!LongOperation()) {
    setstatus("");
    ReloadServiceConfig();
    if (g_topicOpenHooks.ghostsChanged()) Call(g_topicOpenHooks.refreshGhosts);
    Call(g_topicOpenHooks.setMainTitle);
    g_messageBaseHooks.selectFolder(g_topic.openName);
    // The open folder's live count now stands for its stored one, in its
    // row and in its conference's and service's totals alike.
    Call(g_topicOpenHooks.repaintList);
    Call(g_topicOpenHooks.repaintStatusBar);
    Call(g_topicOpenHooks.updateCommandStates);
    rec.flags &= ~CONF_RESIGNED;
    Call(g_topicOpenHooks.browse);
  }
  EndWait();
  times.rest = SecondsNow() - was;
  return 1;
}

// Gives up what a failed open left behind.
void DropHalfOpenTopic() {
  CloseBrowser();
  if (g_topic.log) fileclose(g_topic.log);
  g_topic.log = nullptr;
  LogReaderClose(g_logReader);
  g_topicOpenHooks.closeBrowserWindow();  // else its empty frame stays on screen
}

bool OwnMailFolder() {
  if (!ismailfolder(g_topic.openName) || !g_app.userName[0]) return false;
  const char* after = std::strpbrk(g_topic.openName, "/ ");
  return after && SameText1252(after + 1, g_app.userName);
}

}  // namespace

void ReleaseOpenTopicIndex() {
  if (!s_claim.file) return;
  CloseTemp(s_claim.file);
  s_claim.file = nullptr;
  EraseFileOnce(s_claim.temp);
}

bool ClaimOpenTopicIndex() {
  ReleaseOpenTopicIndex();
  if (!g_topic.log) return true;
  const TopicIndexFiles files;
  if (RewriteRuns(files.index) || RewriteRuns(files.ids)) return false;
  std::snprintf(s_claim.temp, sizeof s_claim.temp, "%s~", files.thr);
  errno = 0;
  s_claim.file = CreateTempBeside(s_claim.temp);
  // One that cannot be made for another reason is no other's rewrite: the
  // rebuild meets that as it always did.
  return s_claim.file || errno != EACCES;
}

int logopen() {
  if (g_topic.guard) return 0;
  g_topic.guard = true;
  g_topic.opening = true;
  bool repair = false;
  int result = 0;
  for (;;) {
    try {
      result = OpenTopicSteps(repair);
      break;
    } catch (const TopicRecovery&) {
      g_topic.opening = false;
      EndWait();
      DropHalfOpenTopic();
      char name[101];
      Copy(name, g_topic.openName, sizeof name);
      FixNameCase(name);
      char question[400];
      std::snprintf(question, sizeof question,
                    "%%PROGRAM%% has detected a problem with folder '%s'.\n\n"
                    "Do you want %%PROGRAM%% to try to repair the file ?",
                    name);
      ExpandTextMacros(question, sizeof question);
      // A repair that meets the same problem again is not offered twice.
      if (repair || !askyesno(question)) {
        result = 0;
        break;
      }
      repair = true;
      g_topic.opening = true;
    }
  }
  g_topic.guard = false;
  g_topic.opening = false;
  DebugLog("logopen() close\n");
  return result;
}

void logclose() {
  if (g_topic.guard || !g_topic.log) return;
  g_topic.guard = true;
  BeginWait();
  bool write = OwnMailFolder() || LongOperation() || HasRight(kRightKeepMarks) || g_topic.indexChanged;
  char indexPath[MAX_PATH];
  PathWithExtension(g_topic.logPath, ".ind", indexPath);
  // Another instance that rewrote the index since our open wins.
  time_t onDisk = FileTimeOf(indexPath);
  bool theirs = g_topic.indexTime != -1 && onDisk != g_topic.indexTime;
  // The log changed since the index in memory was made: written as it is, it
  // would hide what the import program added. It is brought up to date first,
  // its marks kept, unless another instance's index stands there; one the
  // import program deleted for being behind the log is no other's.
  bool rebuilt = false;
  if (write && g_topic.indexLogSize >= 0 && OpenLogSize() != g_topic.indexLogSize && (!theirs || onDisk == -1)) {
    if (BrowserOpen()) CloseBrowser();
    // Another instance making the index from the log now is not waited for:
    // its index stands, as one written since the open does.
    rebuilt = ReindexOpenTopic(false) == 1;
    if (!rebuilt) write = false;
  }
  ConfRec* rec = Folder();
  long mark = ReadMarkFromReadBits(LogCva, g_topic.first, g_topic.last);
  g_topic.readMark = mark;
  if (rec) {
    rec->first = g_topic.first;
    rec->last = g_topic.last;
    rec->readMark = mark;
    UnreadCountOptions options;
    options.folderName = g_topic.openName;
    options.last = g_topic.last;
    options.isIgnored = LogCvaIgnored::Test;
    options.recomputeReadMark = g_recomputeReadMark;
    // The record keeps the mark of the read bits; the option recomputes the
    // open topic's own.
    rec->waiting = countunread(LogCva, options, &g_topic.readMark);
  }

  // A run showing its progress window closes topic after topic and pumps
  // from its own loop; a quiet one still gets the pumps here.
  const bool pump = !(LongOperation() && RebuildPaced());
  if (write) {
    // The rebuild wrote the index as it stands now, with the marks.
    if (!rebuilt && !theirs) WriteIndexFile(indexPath, g_topic.first, g_topic.last);
    if (pump) PumpMessages();
  }

  if (BrowserOpen()) CloseBrowser();
  if (pump) PumpMessages();
  if (!LongOperation() && g_app.userName[0]) {
    WriteUserInfo();
    wtuconf();
  }
  fileclose(g_topic.log);
  g_topic.log = nullptr;
  LogReaderClose(g_logReader);
  // Forgotten, its memory kept for the next topic's index.
  s_knownIndex.path.clear();
  s_knownIndex.bytes.clear();
  if (!LongOperation()) {
    Call(g_topicOpenHooks.updateCommandStates);
    Call(g_topicOpenHooks.repaintStatusBar);
  }
  Copy(g_topic.previousName, g_topic.openName, sizeof g_topic.previousName);
  // A reindex closes folder after folder, and its opens load nothing: the
  // configuration of no open folder stands from before it (its files are
  // looked at again, and the menu rebuilt, at each load).
  if (!g_topic.switching && !g_messageBaseClaimed) ReloadServiceConfig();
  Call(g_topicOpenHooks.setMainTitle);
  Call(g_topicOpenHooks.repaintList);
  Call(g_topicOpenHooks.updateFolderView);
  EndWait();
  g_topic.guard = false;
}

int RebuildWalksAhead() { return g_rebuildWalk.threads == 0 && g_rebuildWalk.pieceBytes == 0 ? WalkAheadWorkers() : 0; }

void WalkRebuildAhead(const char* folderName, const char* baseName, bool scrambled, long long mostBytes,
                      long long listedSize, uint64_t listedWritten) {
  if (RebuildWalksAhead() == 0) return;
  char path[MAX_PATH];
  TopicLogPath(baseName, sizeof(ConfRec::baseName), path, sizeof path);
  long long size = listedSize;
  uint64_t written = listedWritten;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (size < 0) {
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) || data.nFileSizeHigh != 0) return;
    size = data.nFileSizeLow;
    written = StampOf(data.ftLastWriteTime);
  }
  if (size > LONG_MAX || size > mostBytes) return;
  RebuildOptions prepared;
  PrepareRebuildOptions(folderName, prepared);
  WalkAheadRequest request;
  request.key = path;
  request.options = prepared.scan;
  request.scrambled = scrambled;
  request.suppressHeaderWarning = g_logReader.suppressHeaderWarning;
  request.logSize = static_cast<long>(size);
  request.logStamp = written;
  request.opener.open = OpenLogAgain;
  request.opener.close = CloseLogAgain;
  WalkAhead(request);
}

void StartRebuildWalksAhead() {
  if (RebuildWalksAhead() > 0) StartWalkAheadWorkers();
}

void EndRebuildWalksAhead() { DropWalksAhead(); }

void SwitchTopic(const char* name) {
  if (g_topic.guard) return;
  // A name the folder list does not hold would close the open folder and
  // leave an empty browser under its caption: keep it open and say so.
  char wanted[100], old[100];
  {
    SmartPointer probe;
    if (!name || !*name || !findconf(probe, name)) {
      char shown[101] = "";
      if (name) Copy(shown, name, sizeof shown);
      FixNameCase(shown);
      char text[200];
      std::snprintf(text, sizeof text, "Folder '%s' cannot be opened: it is not in the folder list.", shown);
      // A maintenance pass or an unattended run must not stop on a box.
      if (LongOperation() || g_app.unattended)
        setstatus(text);
      else
        msgwarn(text);
      return;
    }
    // Opened by the name the list holds ("local:" dropped).
    Copy(wanted, static_cast<const ConfRec*>(probe.element)->name, sizeof wanted);
  }
  Copy(old, g_topic.openName, sizeof old);
  g_topic.switching = true;
  if (g_topic.log) logclose();
  Copy(g_topic.requestedName, wanted, sizeof g_topic.requestedName);
  Copy(g_topic.openName, wanted, sizeof g_topic.openName);
  Copy(g_topic.previousName, old, sizeof g_topic.previousName);
  logopen();
  g_topic.switching = false;
  if (!g_topic.log) ReloadServiceConfig();
  EndWait();
}

int ReopenTopic() {
  if (!g_topic.previousName[0]) {
    msgnote("No folder to rejoin");
    return 0;
  }
  char previous[100];
  Copy(previous, g_topic.previousName, sizeof previous);
  if (g_topic.log) logclose();
  Copy(g_topic.requestedName, previous, sizeof g_topic.requestedName);
  Copy(g_topic.openName, previous, sizeof g_topic.openName);
  int result = logopen();
  g_topic.previousName[0] = 0;
  return result;
}

void NextWaitingFolder() {
  ConfRec* open = g_topic.log ? Folder() : nullptr;
  if (!open) {
    Call(g_topicOpenHooks.nextNewMessage);
    return;
  }
  open->flags |= CONF_VISITED;
  bool any = false, unvisited = false;
  for (int i = 0; i < Conferences.Count(); ++i) {
    ConfRec* c = static_cast<ConfRec*>(Conferences.At(i));
    if (!c || (c->flags & CONF_RESIGNED) || c->waiting == 0) continue;
    if (g_topicOpenHooks.resignFilter(c)) continue;
    if (SameText1252(c->name, g_topic.openName)) continue;
    any = true;
    if (!(c->flags & CONF_VISITED)) unvisited = true;
  }
  if (!any) {
    msgnote("No messages waiting in other folders");
    return;
  }
  if (!unvisited) {
    for (int i = 0; i < Conferences.Count(); ++i) {
      ConfRec* c = static_cast<ConfRec*>(Conferences.At(i));
      if (c) c->flags &= ~CONF_VISITED;
    }
  }
  logclose();
  SmartPointer closed;
  if (findconf(closed, g_topic.previousName)) {
    ConfRec* c = static_cast<ConfRec*>(closed.element);
    if (c->waiting > 0) c->flags |= CONF_VISITED;
  }
  Call(g_topicOpenHooks.nextNewMessage);
}

int scanmsg(long number) {
  if (!g_topic.log) return 0;
  g_logReader.remaining = 0;
  if (number > kMaxMessageNumber) return ReindexOpenTopic(true);
  for (int attempt = 0; attempt < 2; ++attempt) {
    long offset;
    if (number != g_topic.cachedNumber || number == 0) {
      if (number < g_topic.first || number > g_topic.last) return 0;
      int slot = findmsgidx(static_cast<int32_t>(number));
      if (slot < 0) return 0;
      offset = static_cast<long>(static_cast<IndexRec*>(IndexArray.At(slot))->logOffset);
      DebugLogF("scanmsg(%ld): Seeking to offset %ld\n", number, offset);
      g_topic.cachedNumber = number;
      g_topic.cachedOffset = offset;
    } else {
      offset = g_topic.cachedOffset;
    }
    MessageHeader header;
    if (ReadMessageStartAt(g_logReader, offset, &header) == number) return 1;
    if (attempt == 0 && !ReindexOpenTopic(true)) return 0;
    g_topic.cachedNumber = kNoCachedMessage;
  }
  return 0;
}

int IsOwnMessage(long number) {
  OwnMessageQuery query;
  MessageHeader header;
  // scanmsg keeps the message's offset; the header is read again from it for
  // the author, and the fields follow it.
  query.found = scanmsg(number) == 1 && ReadMessageStartAt(g_logReader, g_topic.cachedOffset, &header) == number;
  if (!query.found) return 0;
  MessageFields fields = {};
  GetMessageFields(g_logReader, FolderKindFromName(g_topic.openName), fields);
  char key[SERVICE_KEY_MAX + 1] = "";
  getservice(key, g_topic.openName);
  LoadServiceSettings(key);
  char quorl[256], bix[256], unused[256], own[512];
  ServiceMailDomains("quorl", quorl, unused, sizeof quorl);
  ServiceMailDomains("bix", bix, unused, sizeof bix);
  OwnAddressDomains domains;
  domains.quorl = quorl;
  domains.bix = bix;
  MakeOwnAddress(g_topic.openName, g_service.name, g_service.emailAddress, domains, own, sizeof own);
  query.dravenet = sameservice(g_topic.openName, "dvn");
  query.author = header.author;
  query.from = fields.sender;
  query.serviceUserName = g_service.name;
  query.ownAddress = own;
  return IsOwnMessage(query);
}

int msgindex(long number, int quiet) {
  if (!CurrentFolder.Bound()) return 0;
  int slot = -1;
  if (number >= g_topic.first && number <= g_topic.last) slot = findmsgidx(static_cast<int32_t>(number));
  if (slot >= 0) return slot;
  if (!quiet) ReportMissing(number);
  return -1;
}

MsgIndexRec* getmsghdr(long number, int quiet) {
  static MsgIndexRec standBy;
  int slot = msgindex(number, quiet);
  if (slot >= 0 && CurrentFolder.Bound()) {
    MsgIndexRec* rec = static_cast<MsgIndexRec*>(LogCva.At(slot));
    if (rec) return rec;
  }
  standBy = {static_cast<int32_t>(number), 0, kMsgMissing};
  return &standBy;
}

FolderNameHooks ProgramFolderNameHooks() {
  FolderNameHooks hooks = kDefaultFolderNameHooks;
  hooks.openFolderName = OpenFolderName;
  return hooks;
}
