// Pruning: the settings and the prune list, the days of each folder, and the
// pass that rewrites the logs, archives what it drops and removes dormant
// folders.
//
// A log is never without its messages: the kept messages go to prune.tmp;
// prune.jnl records the archive's length before the dropped ones are written
// to the archive's end, and once both are on disk prune.tmp replaces the log
// in one move. A pass that finds prune.jnl beside a prune.tmp died before the
// move: the archive is cut back to its recorded length and the log stands as
// it was. Without prune.tmp the move was done and the archive holds the
// folder's messages once. (A dormant folder's one message still goes through
// prune.arc, appended after the journal.)
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/small_text.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/file_exists.h"
#include "msgbase/conf_files.h"
#include "msgbase/index_carryover.h"
#include "msgbase/maintenance.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/msg_fields.h"
#include "msgbase/prune_commit.h"
#include "msgbase/topic_index.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "resources/msgbase_ids.h"

// One prune pass at a time in the process: its settings and list, read by the pass and its dialogs.
PruneSettings g_pruneSettings;
std::vector<PruneEntry> g_pruneList;
bool g_pruneIndexFromKept = true;

namespace {

constexpr char kPruneTemp[] = "prune.tmp";
constexpr char kPruneArchiveStretch[] = "prune.arc";
constexpr char kPruneJournal[] = "prune.jnl";
// Dormant folders deleted by a pass whose folder list is not yet written.
constexpr char kPruneDeleted[] = "prune.del";
constexpr size_t kMaxPruneListBytes = 4 << 20;

// The lock a pass holds on the message base for the process.
FILE* s_pruneLock = nullptr;


// A file written whole and flushed to disk, or false.
bool WriteFileSynced(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size() && FlushFileBuffers(file);
  return CloseHandle(file) && ok;
}

bool ReadSmallFile(const std::string& path, std::string* out, size_t limit) {
  out->clear();
  FILE* file = fopen_rlock(path.c_str(), FO_BINARY | FO_QUIET);
  if (!file) return false;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && out->size() <= limit) out->append(buffer, n);
  bool ok = !std::ferror(file) && out->size() <= limit;
  fileclose(file);
  return ok;
}

// Index bytes gathered in memory (AppendingSink) are read back from there.
struct StringReader {
  const std::string* bytes;
  size_t at;
  LogSource Source() {
    LogSource source;
    source.context = this;
    source.read = [](void* context, char* buffer, size_t size) -> long {
      auto* r = static_cast<StringReader*>(context);
      const size_t n = std::min(size, r->bytes->size() - r->at);
      std::memcpy(buffer, r->bytes->data() + r->at, n);
      r->at += n;
      return static_cast<long>(n);
    };
    source.seek = [](void* context, long offset) -> long {
      auto* r = static_cast<StringReader*>(context);
      if (offset < 0 || static_cast<size_t>(offset) > r->bytes->size()) return -1;
      r->at = static_cast<size_t>(offset);
      return offset;
    };
    return source;
  }
};

// The whole file in one read, others kept from writing it meanwhile.
bool ReadWholeFile(const std::string& path, std::string* out, size_t limit) {
  out->clear();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<unsigned long long>(size.QuadPart) <= limit;
  if (ok) {
    out->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = out->empty() ||
         (ReadFile(file, &(*out)[0], static_cast<DWORD>(out->size()), &got, nullptr) && got == out->size());
  }
  CloseHandle(file);
  return ok;
}

IniKey* PruneTable() {
  static char days[kIniStringValue];
  static uint32_t purge, firstPrune, sequence;
  static char fileName[kIniStringValue];
  static IniKey table[] = {
      {"Default Days", days, INI_STRING, 0},     {"Purge", &purge, INI_FLAG, 0},
      {"First Prune", &firstPrune, INI_FLAG, 0}, {"Filename", fileName, INI_STRING, 0},
      {"Sequence", &sequence, INI_UNSIGNED, 0},  {"", nullptr, 0, 0},
  };
  return table;
}

// ---- the commit of one folder, through the journalled step ----

bool RemoveFile(const std::string& path) { return EraseFileOnce(path.c_str()) != 0; }

bool ReadAllLimited(const std::string& path, std::string* out, size_t limit) { return ReadSmallFile(path, out, limit); }

// Appends under an exclusive open, as only one pass may write an archive.
bool AppendSynced(const std::string& to, const std::string& from) {
  int fd = _sopen(to.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  FILE* out = _fdopen(fd, "ab");
  if (!out) {
    _close(fd);
    return false;
  }
  FILE* in = std::fopen(from.c_str(), "rb");
  bool ok = in != nullptr;
  std::vector<char> buffer(1 << 16);
  size_t n;
  while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
    ok = std::fwrite(buffer.data(), 1, n, out) == n;
  if (in) {
    ok = ok && !std::ferror(in);
    std::fclose(in);
  }
  ok = ok && std::fflush(out) == 0 && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out))));
  return std::fclose(out) == 0 && ok;
}

bool MoveFileOver(const std::string& from, const std::string& to) { return MoveOver(from.c_str(), to.c_str()); }

bool CutFileBack(const std::string& path, long long length) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER to;
  to.QuadPart = length;
  bool ok = SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && SetEndOfFile(file) && FlushFileBuffers(file);
  return CloseHandle(file) && ok;
}

const PruneFileOps& Ops() {
  static const PruneFileOps ops = {PathExists,       FileLength, WriteFileSynced, ReadAllLimited, AppendSynced,
                                   MoveFileOver, RemoveFile, CutFileBack,     DieAt};
  return ops;
}

PruneWorkFiles WorkFiles() {
  return {DataDirPath(kPruneTemp), DataDirPath(kPruneArchiveStretch), DataDirPath(kPruneJournal)};
}

// Puts right what a pass that was stopped dead left behind. With `finish`
// (the folder list loaded) a committed folder is also brought to its end:
// the new log's index with the old marks, or the dormant folder's deletion.
void RecoverStoppedPrune(bool finish = false) {
  PruneRecovery r = RecoverPruneCommit(Ops(), WorkFiles());
  if (r.stuck) {
    WarnBoxF("Can't restore '%s' after an interrupted prune", r.commit.archive.c_str());
    return;
  }
  if (!r.found) return;
  DebugLogF("Prune: the interrupted pass over %s was %s\n", r.commit.log.c_str(), r.committed ? "complete" : "undone");
  if (!r.committed || !finish) return;
  if (r.commit.dormant) {
    DeleteFolder(r.commit.folder.c_str(), true);
  } else if (PathExists(WithExtension(r.commit.log, ".ond")) && OpenFolderTopic(r.commit.folder.c_str())) {
    logclose();
    ConvertIndexFile(WithExtension(r.commit.log, ".ind").c_str(), WithExtension(r.commit.log, ".ond").c_str());
  }
}

// ---- the archive ----

// The folder's archive name: the full one, or the shorter one when the full
// one will not open. Empty (reported) when neither does.
std::string ArchivePath(const ConfRec& rec) {
  time_t now = std::time(nullptr);
  struct tm local = *std::localtime(&now);
  std::string name;
  for (size_t cut : {static_cast<size_t>(0), static_cast<size_t>(8)}) {
    name = BuildArchiveName(g_pruneSettings.fileName, local, rec.name, g_pruneSettings.sequence, cut);
    if (name.size() < 2 || (name[1] != ':' && name[0] != '\\')) name = DataDirPath(name.c_str());
    int fd = _sopen(name.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      _close(fd);
      return name;
    }
  }
  WarnBoxF("Can't open '%s'", name.c_str());
  return "";
}

// ---- the open topic's messages as bytes of its log ----

struct MessageExtents {
  std::vector<uint32_t> offsets;  // sorted
  long long logLength = 0;
  // The bytes of the message at `offset`: up to the next message's start.
  uint32_t EndOf(uint32_t offset) const {
    auto next = std::upper_bound(offsets.begin(), offsets.end(), offset);
    return next == offsets.end() ? static_cast<uint32_t>(logLength) : *next;
  }
};

// The log read a large block at a time: the messages come in log order, so
// one seek and read serve hundreds of them.
// Its buffer is kept from one folder to the next: fresh memory is slow to
// touch under Wine.
struct LogWindow {
  static constexpr size_t kBlock = 1 << 20;
  LogWindow() { bytes.swap(Spare()); }
  ~LogWindow() { bytes.swap(Spare()); }
  LogWindow(const LogWindow&) = delete;
  LogWindow& operator=(const LogWindow&) = delete;
  static std::vector<char>& Spare() {
    static std::vector<char> spare;
    return spare;
  }
  std::vector<char> bytes;
  long long at = -1;  // log offset of bytes[0]
  size_t have = 0;
};

struct FolderPass {
  FILE* log = nullptr;
  bool scrambled = false;
  MessageExtents extents;
  LogWindow window;
  FILE* kept = nullptr;     // prune.tmp
  FILE* dropped = nullptr;  // prune.arc, when this folder archives
  const char* folder = "";  // for the stretch's service line, written before its first message
  bool headed = false;
  bool ok = true;
  bool readFailed = false;  // a message to keep could not be read from the log
  // The kept messages' records, their offsets those of prune.tmp.
  std::vector<IndexRec> keptIndex;
  std::vector<MsgIndexRec> keptRecs;
  unsigned long long keptBytes = 0;
};

void ServiceHeader(FILE* file, const char* name);

// The bytes [start, end) of the log, from the window (read anew when they
// are not all in it); null when they cannot be read.
const char* LogBytes(FolderPass& pass, uint32_t start, uint32_t end) {
  LogWindow& w = pass.window;
  const size_t size = end - start;
  if (w.at < 0 || start < w.at || end > w.at + static_cast<long long>(w.have)) {
    const size_t want = std::max(LogWindow::kBlock, size);
    if (w.bytes.size() < want) w.bytes.resize(want);
    w.at = -1;
    if (std::fseek(pass.log, static_cast<long>(start), SEEK_SET) != 0) return nullptr;
    w.have = std::fread(w.bytes.data(), 1, want, pass.log);
    w.at = start;
    if (w.have < size) return nullptr;
  }
  return w.bytes.data() + (start - w.at);
}

// Copies the message at `slot` to `file`; false when it cannot be read.
// *copied: the bytes it takes in `file`.
bool CopyMessage(FolderPass& pass, int slot, FILE* file, size_t* copied = nullptr) {
  auto* index = static_cast<IndexRec*>(IndexArray.At(slot));
  uint32_t start = index->logOffset;
  uint32_t end = pass.extents.EndOf(start);
  if (end <= start || end > pass.extents.logLength) return false;
  const char* bytes = LogBytes(pass, start, end);
  if (!bytes) return false;
  const size_t size = end - start;
  if (std::fwrite(bytes, 1, size, file) != size) pass.ok = false;
  // A message that ends the log without a line end gets one, stored as the log stores it.
  char last = bytes[size - 1];
  if (pass.scrambled) last = static_cast<char>(((last & 0x0F) << 4) | ((last >> 4) & 0x0F));
  if (last != '\n' && std::fwrite(pass.scrambled ? "\xD0\xA0" : "\r\n", 1, 2, file) != 2) pass.ok = false;
  if (copied) *copied = size + (last != '\n' ? 2 : 0);
  return true;
}

// KeepMessage: 1 when the message went to prune.tmp. A message that should
// stay but cannot be read stops the folder's prune, which then changes nothing.
int KeepMessageAt(FolderPass& pass, int slot) {
  size_t copied = 0;
  if (!CopyMessage(pass, slot, pass.kept, &copied)) {
    pass.ok = false;
    pass.readFailed = true;
    return 0;
  }
  IndexRec index = *static_cast<IndexRec*>(IndexArray.At(slot));
  index.logOffset = static_cast<uint32_t>(pass.keptBytes);
  pass.keptIndex.push_back(index);
  pass.keptRecs.push_back(*static_cast<MsgIndexRec*>(LogCva.At(slot)));
  pass.keptBytes += copied;
  return 1;
}

void ArchiveAt(FolderPass& pass, int slot) {
  if (!pass.dropped) return;
  if (!pass.headed) ServiceHeader(pass.dropped, pass.folder);
  pass.headed = true;
  CopyMessage(pass, slot, pass.dropped);
}

int32_t AgeOfSlot(void*, size_t slot) {
  return static_cast<int32_t>(msgage(static_cast<MsgIndexRec*>(LogCva.At(static_cast<int>(slot)))->number));
}

bool HasServicePrefix(const char* name) { return std::strchr(name, ':') != nullptr; }

std::string ServiceKeyOf(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? std::string(name, colon) : std::string("local");
}

// Written through a large buffer: the pass writes message by message.
FILE* CreateExclusive(const std::string& path) {
  int fd = _sopen(path.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE* file = _fdopen(fd, "w+b");
  if (!file)
    _close(fd);
  else
    std::setvbuf(file, nullptr, _IOFBF, 1 << 18);
  return file;
}

// The archive opened to take a folder's dropped messages at its end, held
// for this pass alone, written through the same large buffer.
FILE* OpenArchiveForAppend(const std::string& path) {
  int fd = _sopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE* file = _fdopen(fd, "ab");
  if (!file)
    _close(fd);
  else
    std::setvbuf(file, nullptr, _IOFBF, 1 << 18);
  return file;
}

// Flushes a file to disk on a thread of its own while the caller flushes
// another, so the two waits for the disk overlap. Made once and kept for the
// process: starting a thread costs milliseconds under Wine.
class SideFlush {
 public:
  static SideFlush& Get() {
    static SideFlush* flusher = new SideFlush;
    return *flusher;
  }
  // False when no thread could be had: the caller flushes the file itself.
  bool Start(HANDLE file) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!started_) {
      try {
        std::thread(&SideFlush::Serve, this).detach();
      } catch (const std::system_error&) {
        return false;
      }
      started_ = true;
    }
    file_ = file;
    pending_ = true;
    lock.unlock();
    changed_.notify_all();
    return true;
  }
  // Whether the flush begun by Start reached the disk.
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !pending_; });
    return flushed_;
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return pending_; });
      HANDLE file = file_;
      lock.unlock();
      const bool flushed = FlushFileBuffers(file) != 0;
      lock.lock();
      flushed_ = flushed;
      pending_ = false;
      changed_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false, pending_ = false, flushed_ = false;
  HANDLE file_ = nullptr;
};

HANDLE HandleOf(FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

// Both files written out and on disk before either is closed; true when
// both made it.
bool CloseBothSynced(FILE* first, FILE* second, bool* firstOk, bool* secondOk) {
  *firstOk = std::fflush(first) == 0 && !std::ferror(first);
  *secondOk = std::fflush(second) == 0 && !std::ferror(second);
  const bool aside = *secondOk && SideFlush::Get().Start(HandleOf(second));
  *firstOk = *firstOk && FlushFileBuffers(HandleOf(first));
  if (aside)
    *secondOk = SideFlush::Get().Wait();
  else
    *secondOk = *secondOk && FlushFileBuffers(HandleOf(second));
  *firstOk = std::fclose(first) == 0 && *firstOk;
  *secondOk = std::fclose(second) == 0 && *secondOk;
  return *firstOk && *secondOk;
}

bool CloseSynced(FILE* file) {
  bool ok = std::fflush(file) == 0 && !std::ferror(file) &&
            FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
  return std::fclose(file) == 0 && ok;
}

void ServiceHeader(FILE* file, const char* name) {
  std::fprintf(file, "\r\n#pragma service=%s\r\n", HasServicePrefix(name) ? ServiceKeyOf(name).c_str() : "local");
}

enum class Commit { Done, Failed };

// Appends the folder's archive stretch and puts prune.tmp in the place of the
// log (or, dormant, readies the folder's deletion), journalled.
Commit CommitFolder(const ConfRec& rec, const std::string& logPath, bool archiving, bool dormant) {
  PruneCommit commit;
  commit.log = logPath;
  commit.folder = rec.name;
  commit.dormant = dormant;
  if (archiving && FileLength(DataDirPath(kPruneArchiveStretch)) > 0) {
    commit.archive = ArchivePath(rec);
    if (commit.archive.empty()) {
      RecoverStoppedPrune();
      return Commit::Failed;
    }
  }
  switch (CommitPrunedFolder(Ops(), WorkFiles(), commit)) {
    case PruneCommitResult::kDone: return Commit::Done;
    case PruneCommitResult::kJournalFailed: WarnBoxF("Can't open '%s'", DataDirPath(kPruneJournal).c_str()); break;
    case PruneCommitResult::kArchiveFailed: WarnBoxF("Can't write '%s'", commit.archive.c_str()); break;
    case PruneCommitResult::kReplaceFailed:
      WarnBoxF("Can't rename '%s' to '%s'", DataDirPath(kPruneTemp).c_str(), logPath.c_str());
      break;
  }
  RecoverStoppedPrune();
  return Commit::Failed;
}

void FinishCommit() { EndPruneCommit(Ops(), WorkFiles()); }

bool DiskHasRoomFor(long long bytes) {
  ULARGE_INTEGER free;
  if (!GetDiskFreeSpaceExA(g_app.dataDir, &free, nullptr, nullptr)) return true;
  return static_cast<long long>(free.QuadPart) >= bytes;
}

void DisplayName(const char* name, char* out, size_t size) {
  char shown[101];
  lstrcpynA(shown, name, sizeof shown);
  if (isnewsfolder(shown)) strtr(shown, '/', '.');
  FixNameCase(shown);
  std::string doubled;
  for (const char* p = shown; *p; ++p) {
    doubled += *p;
    if (*p == '&') doubled += '&';
  }
  lstrcpynA(out, doubled.c_str(), static_cast<int>(size));
}

// The new log's index, with the marks of the old one carried over. An index
// the pass wrote from the kept messages is already there; otherwise an open
// rebuilds it from the new log first.
void CarryOverMarks(int i, const ConfRec& rec, const std::string& logPath, long keptFirst, bool indexWritten) {
  auto* pruned = static_cast<ConfRec*>(Conferences.At(i));
  if (keptFirst > 0 && pruned->readMark < keptFirst - 1) pruned->readMark = static_cast<int32_t>(keptFirst - 1);
  if (!indexWritten && OpenFolderTopic(rec.name)) {
    if (g_topic.first > g_topic.last) g_topic.first = g_topic.last = 0;
    logclose();
  }
  char index[MAX_PATH], older[MAX_PATH];
  lstrcpynA(index, logPath.c_str(), sizeof index);
  setext(index, ".ind", sizeof index);
  lstrcpynA(older, logPath.c_str(), sizeof older);
  setext(older, ".ond", sizeof older);
  ConvertIndexFile(index, older);
  // The record's read mark and unread count as the carried-over marks give them.
  if (OpenFolderTopic(rec.name)) logclose();
}

// The new log's index and thread file from the kept messages' records, as a
// rebuild that read the new log would write them: offsets in the new log,
// thread records copied in log order, only the flags found in the log (the
// marks come over from the old index as after a rebuild). Written once the log
// is in place, each through a file beside it, the index last: a stop before
// leaves no index, and the next open rebuilds it. False (nothing written) when
// it cannot be done; the open then rebuilds as well.
bool WriteKeptIndex(const std::string& logPath, const FolderPass& pass) {
  const size_t count = pass.keptIndex.size();
  if (count == 0 || pass.keptBytes != static_cast<unsigned long long>(FileLength(logPath)) ||
      pass.keptBytes > 0x7FFFFFFFull)
    return false;
  const std::string thrPath = WithExtension(logPath, ".thr");
  const std::string indexPath = WithExtension(logPath, ".ind");
  // Kept for the next folder, as the window is.
  static std::string oldThr, newThr;
  if (!ReadWholeFile(thrPath, &oldThr, 1u << 30)) return false;
  newThr.clear();
  newThr.reserve(count * sizeof(ThreadRecord));
  VirtualArray index("Pruned index", sizeof(IndexRec));
  VirtualArray logCva("Pruned log cva", sizeof(MsgIndexRec), CompareMsgNumbers);
  for (size_t k = 0; k < count; ++k) {
    IndexRec at = pass.keptIndex[k];
    if (at.thrOffset > oldThr.size() || oldThr.size() - at.thrOffset < sizeof(ThreadRecord)) return false;
    newThr.append(oldThr, at.thrOffset, sizeof(ThreadRecord));
    at.thrOffset = static_cast<uint32_t>(k * sizeof(ThreadRecord));
    MsgIndexRec rec = pass.keptRecs[k];
    rec.flags &= kFoundByTheWalk;
    if (k > 0 && rec.number <= pass.keptRecs[k - 1].number) return false;
    if (!index.Append(&at) || !logCva.Append(&rec)) return false;
  }
  auto writeBeside = [](const std::string& path, auto&& write) {
    std::string temp = path + "~";
    EraseFileOnce(temp.c_str());
    FILE* out = CreateTempBeside(temp.c_str());
    bool ok = out && write(out);
    if (out) ok = CloseTemp(out) && ok;
    ok = ok && MoveOver(temp.c_str(), path.c_str());
    if (!ok) EraseFileOnce(temp.c_str());
    return ok;
  };
  if (!writeBeside(thrPath,
                   [&](FILE* out) { return std::fwrite(newThr.data(), 1, newThr.size(), out) == newThr.size(); }))
    return false;
  DieAt("kept index");
  const TopicIndexArrays arrays{&index, &logCva, nullptr};
  static std::string bytes, withMarks;
  bytes.clear();
  if (WriteTopicIndex(AppendingSink(&bytes), arrays, pass.keptRecs.front().number, pass.keptRecs.back().number, 0) != 1)
    return false;
  // The old index's marks go in now, as the carry-over after the pass would
  // put them, so the index is written once; an old index that does not read
  // is left to that carry-over, which reports it.
  const std::string olderPath = WithExtension(logPath, ".ond");
  bool carriedOver = false;
  if (FILE* older = fopen_rlock(olderPath.c_str(), FO_BINARY | FO_QUIET)) {
    VirtualArray carriedIndex("Carried index", sizeof(IndexRec));
    VirtualArray carriedCva("Carried log cva", sizeof(MsgIndexRec), CompareMsgNumbers);
    const TopicIndexArrays carried{&carriedIndex, &carriedCva, nullptr};
    StringReader kept{&bytes, 0};
    const LogSource olderSource = StdioSource(older);
    TopicIndexHeader header;
    int marks = 0;
    carriedOver = CarryIndexMarks(kept.Source(), &olderSource, carried, &header, &marks) == CARRYOVER_OK;
    fileclose(older);
    if (carriedOver && marks > 0) {
      withMarks.clear();
      if (WriteTopicIndex(AppendingSink(&withMarks), carried, header.first, header.last, 0) != 1) return false;
      bytes.swap(withMarks);
    }
  }
  if (!writeBeside(indexPath,
                   [&](FILE* out) { return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(); }))
    return false;
  if (carriedOver) EraseFile(olderPath.c_str());
  return true;
}

// A dormant folder: one message, older than the folder keeps, not kept, goes
// (after its message is archived). False when its commit failed.
bool PruneIfDormant(int& i, const ConfRec& rec, const std::string& logPath, int32_t days, bool archive) {
  auto* now = static_cast<ConfRec*>(Conferences.At(i));
  if (!g_app.cancelTask && g_pruneSettings.purge && days >= 0 && now->first == now->last && FileLength(logPath) >= 0 &&
      OpenFolderTopic(rec.name)) {
    bool dormant = false;
    if (LogCva.Count() == 1) {
      auto* only = static_cast<MsgIndexRec*>(LogCva.At(0));
      dormant = msgage(only->number) > days && !(only->flags & kMsgKeep);
      if (dormant && archive) {
        FolderPass one;
        one.log = g_topic.log;
        one.extents.logLength = _filelengthi64(_fileno(g_topic.log));
        one.extents.offsets.push_back(static_cast<IndexRec*>(IndexArray.At(0))->logOffset);
        one.dropped = CreateExclusive(DataDirPath(kPruneArchiveStretch));
        one.folder = rec.name;
        if (one.dropped) {
          ArchiveAt(one, 0);
          dormant = CloseSynced(one.dropped) && one.ok;
        } else {
          dormant = false;
        }
      }
    }
    logclose();
    if (dormant) {
      if (CommitFolder(rec, logPath, archive, true) == Commit::Failed) return false;
      char line[400];
      std::snprintf(line, sizeof line, "Removing '%s'\r\n", rec.name);
      PrintStatusLine(line);
      DeleteFolder(rec.name, true);
      std::string deleted;
      ReadSmallFile(DataDirPath(kPruneDeleted), &deleted, 1 << 20);
      WriteFileSynced(DataDirPath(kPruneDeleted), deleted + rec.name + "\r\n");
      FinishCommit();
      --i;  // the list shrank
    }
  }
  return true;
}

// Closes the folder's kept messages and archive stretch, both on disk, and
// the topic; false (reported, the folder put back as it was) when a message
// could not be read or a file written.
bool CloseFolderPass(FolderPass& pass, const std::string& archive, const std::string& logPath) {
  bool written = true, archived = true;
  if (pass.dropped)
    CloseBothSynced(pass.kept, pass.dropped, &written, &archived);
  else
    written = CloseSynced(pass.kept);
  written = written && pass.ok;
  logclose();
  if (pass.readFailed) {
    WarnBoxF("Can't read '%s'", logPath.c_str());
    RecoverStoppedPrune();
    return false;
  }
  if (!written || !archived) {
    WarnBoxF("Can't write '%s'", written ? archive.c_str() : DataDirPath(kPruneTemp).c_str());
    RecoverStoppedPrune();
    return false;
  }
  return true;
}

// The pass over one folder; false ends the pass. *skipped counts the folders
// it could not prune (an unattended run fails on any).
bool PruneOneFolder(int& i, int32_t days, bool archiving, long* removed, int marked, int* done, DWORD started,
                    int* skipped) {
  ConfRec rec = *static_cast<ConfRec*>(Conferences.At(i));
  std::string service = ServiceKeyOf(rec.name);
  LoadServiceSettings(service.c_str());
  ++*done;
  if (std::strchr(rec.name, '\xFF')) return true;
  char shown[220];
  DisplayName(rec.name, shown, sizeof shown);
  ScanHoldText(IDC_SCAN_FOLDER, shown);
  ScanPaceNow();
  if (days == kPruneNever) return true;

  char line[400];
  std::string logPath = FolderLog(rec.baseName);
  long long logLength = logPath.empty() ? -1 : FileLength(logPath);
  if (logLength < 0) {
    std::snprintf(line, sizeof line, "Can't open file for %s: skipped\r\n", rec.name);
    PrintStatusLine(line);
    // A folder that never had a message has no log, and nothing to prune.
    if (rec.last > 0) ++*skipped;
    return true;
  }
  if (!DiskHasRoomFor(logLength)) {
    std::snprintf(line, sizeof line, "%s - insufficient disk space: skipped\r\n", rec.name);
    PrintStatusLine(line);
    ++*skipped;
    return true;
  }
  g_topic.exclusiveOpen = true;
  if (!OpenFolderTopic(rec.name) || !g_topic.log) {
    g_topic.exclusiveOpen = false;
    std::snprintf(line, sizeof line,
                  "Unable to prune messages from %s because another user is accessing the folder\r\n", rec.name);
    PrintStatusLine(line);
    ++*skipped;
    return true;
  }
  // Work: anything marked for deletion, or, for a folder pruned by age, an old first message.
  const int count = LogCva.Count();
  bool work = false;
  if (g_topic.first <= g_topic.last && count > 0) {
    for (int s = 0; s < count && !work; ++s) {
      auto* m = static_cast<MsgIndexRec*>(LogCva.At(s));
      work = (m->flags & kMsgMarkedForDeletion) && !(m->flags & kMsgMissing);
    }
    if (!work && days >= 0) work = msgage(static_cast<MsgIndexRec*>(LogCva.At(0))->number) >= days;
  }
  if (!work) {
    logclose();
    return true;
  }

  FolderPass pass;
  pass.log = g_topic.log;
  pass.scrambled = (rec.flags & CONF_SCRAMBLED) != 0;
  pass.extents.logLength = _filelengthi64(_fileno(g_topic.log));
  for (int s = 0; s < IndexArray.Count(); ++s)
    pass.extents.offsets.push_back(static_cast<IndexRec*>(IndexArray.At(s))->logOffset);
  std::sort(pass.extents.offsets.begin(), pass.extents.offsets.end());
  pass.kept = CreateExclusive(DataDirPath(kPruneTemp));
  if (!pass.kept) {
    WarnBoxF("Can't open '%s'", DataDirPath(kPruneTemp).c_str());
    logclose();
    return false;
  }
  std::vector<MsgIndexRec> records(static_cast<size_t>(count));
  for (int s = 0; s < count; ++s) records[s] = *static_cast<MsgIndexRec*>(LogCva.At(s));
  std::vector<int32_t> ages = ComputeThreadAges(records.data(), records.size(), g_topic.first, AgeOfSlot, nullptr);
  std::vector<PruneAction> plan =
      PlanPrune(records.data(), ages.data(), records.size(), g_topic.last, HasServicePrefix(rec.name), days);

  // What the folder drops goes straight to the end of its archive, under a
  // journal of the archive's length written first: a stop before the log is
  // replaced cuts the archive back, as it would a stretch appended later.
  PruneCommit commit;
  commit.log = logPath;
  commit.folder = rec.name;
  bool archive = archiving && !pass.scrambled &&
                 std::find(plan.begin(), plan.end(), PruneAction::kArchive) != plan.end();
  if (archive) {
    commit.archive = ArchivePath(rec);
    bool begun = !commit.archive.empty() && BeginPrunedFolder(Ops(), WorkFiles(), commit);
    if (begun) {
      pass.dropped = OpenArchiveForAppend(commit.archive);
      pass.folder = rec.name;
    }
    if (!pass.dropped) {
      if (!commit.archive.empty())
        WarnBoxF(begun ? "Can't write '%s'" : "Can't open '%s'",
                 begun ? commit.archive.c_str() : DataDirPath(kPruneJournal).c_str());
      std::fclose(pass.kept);
      logclose();
      RecoverStoppedPrune();
      return false;
    }
  }
  // Numbers up to the read mark that the prune removes were read; what stays
  // after them was not, unless its own mark says so. The rebuild of the new
  // log keeps a mark that still lies in the new range.
  long keptFirst = 0;
  for (int s = 0; s < count && !keptFirst; ++s)
    if (plan[s] == PruneAction::kKeep) keptFirst = records[s].number;
  int kept = 0;
  DieAt("keep");
  for (int s = 0; s < count && pass.ok; ++s) {
    ScanPace();
    if (plan[s] == PruneAction::kKeep)
      kept += KeepMessageAt(pass, s);
    else if (plan[s] == PruneAction::kArchive)
      ArchiveAt(pass, s);
  }
  DieAt("scan");
  if (!CloseFolderPass(pass, commit.archive, logPath)) return false;
  // Counted once the folder's prune is sure to stand: a stopped one removes nothing.
  *removed += std::max(count - kept, 0);

  if (archive) {
    DieAt("archive append");
    if (ReplacePrunedLog(Ops(), WorkFiles(), commit) != PruneCommitResult::kDone) {
      WarnBoxF("Can't rename '%s' to '%s'", DataDirPath(kPruneTemp).c_str(), logPath.c_str());
      RecoverStoppedPrune();
      return false;
    }
  } else if (CommitFolder(rec, logPath, false, false) == Commit::Failed) {
    return false;
  }
  FinishCommit();

  FolderKind kind = FolderKindFromName(rec.name);
  // Mail and news folders keep a list of their messages' ids, which only a
  // read of the new log gives.
  const bool indexWritten = g_pruneIndexFromKept && !kind.mail && !kind.news && WriteKeptIndex(logPath, pass);
  if (!indexWritten) DebugLogF("Prune: the index of %s is rebuilt from its log\n", rec.name);
  CarryOverMarks(i, rec, logPath, keptFirst, indexWritten);
  if (!PruneIfDormant(i, rec, logPath, days, archiving && !pass.scrambled)) return false;

  std::snprintf(line, sizeof line, "%ld messages removed", *removed);
  ScanHoldText(IDC_SCAN_MESSAGE, line);
  ScanHoldElapsed(started);
  ScanHoldProgress(*done, marked);
  return true;
}

}  // namespace

// ---- settings and the prune list ----

void ReadPruneSettings() {
  IniKey* table = PruneTable();
  std::snprintf(static_cast<char*>(table[0].target), kIniStringValue, "30");
  *static_cast<uint32_t*>(table[1].target) = 0;
  *static_cast<uint32_t*>(table[2].target) = 1;
  static_cast<char*>(table[3].target)[0] = 0;
  *static_cast<uint32_t*>(table[4].target) = 0;
  readmainini("Prune", table);
  g_pruneSettings.defaultDays = ParsePruneDays(static_cast<char*>(table[0].target));
  g_pruneSettings.purge = *static_cast<uint32_t*>(table[1].target) != 0;
  g_pruneSettings.firstPrune = *static_cast<uint32_t*>(table[2].target) != 0;
  lstrcpynA(g_pruneSettings.fileName, static_cast<char*>(table[3].target), sizeof g_pruneSettings.fileName);
  g_pruneSettings.sequence = *static_cast<uint32_t*>(table[4].target);
}

bool WritePruneSettings() {
  IniKey* table = PruneTable();
  std::snprintf(static_cast<char*>(table[0].target), kIniStringValue, "%d", g_pruneSettings.defaultDays);
  *static_cast<uint32_t*>(table[1].target) = g_pruneSettings.purge;
  *static_cast<uint32_t*>(table[2].target) = g_pruneSettings.firstPrune;
  lstrcpynA(static_cast<char*>(table[3].target), g_pruneSettings.fileName, kIniStringValue);
  *static_cast<uint32_t*>(table[4].target) = g_pruneSettings.sequence;
  writemainini("Prune", table);
  return true;
}

bool LockPruneList() {
  if (s_pruneLock) return true;
  std::string path = DataDirPath("confpru.lck");
  int fd = _sopen(path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  s_pruneLock = _fdopen(fd, "r+b");
  if (!s_pruneLock) _close(fd);
  return s_pruneLock != nullptr;
}

void UnlockPruneList() {
  if (!s_pruneLock) return;
  std::fclose(s_pruneLock);
  s_pruneLock = nullptr;
  EraseFileOnce(DataDirPath("confpru.lck").c_str());
}

bool ReadPruneList() {
  g_pruneList.clear();
  std::string text;
  std::string path = DataDirPath("conf.pru");
  if (!PathExists(path)) return true;
  if (!ReadSmallFile(path, &text, kMaxPruneListBytes) || !ParsePruneList(text, &g_pruneList)) {
    const char* refusal = "There is a format error in CONF.PRU";
    if (g_app.unattended) {
      // No box for a run nobody watches: it says so where such a run reports.
      PrintStatusLine((std::string(refusal) + "\r\n").c_str());
      DebugLogF("Prune: stopped: %s\n", refusal);
    } else {
      NoteUnlessUnattended(refusal);
    }
    return false;
  }
  return true;
}

bool WritePruneList() {
  std::string path = DataDirPath("conf.pru");
  std::string text = FormatPruneList(g_pruneList);
  if (text.empty()) {
    EraseFileOnce(path.c_str());
    return true;
  }
  std::string temp = DataDirPath("confpru.new");
  EraseFileOnce(temp.c_str());
  FILE* file = CreateTempBeside(temp.c_str());
  bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file) ok = CloseTemp(file) && ok;
  ok = ok && MoveOver(temp.c_str(), path.c_str());
  if (!ok) {
    EraseFileOnce(temp.c_str());
    WarnBoxF("Unable to write '%s'", path.c_str());
  }
  return ok;
}

void DropPruneFolder(const char* name) {
  if (!LockPruneList()) {
    DebugLogF("DropPruneFolder: conf.pru is being edited; '%s' keeps its entry\n", name);
    return;
  }
  if (ReadPruneList() && RemovePruneEntry(g_pruneList, name)) WritePruneList();
  UnlockPruneList();
}

// ---- days ----

long msgdaynum(long number) {
  int slot = msgindex(number, 1);
  time_t date = slot >= 0 ? static_cast<IndexRec*>(IndexArray.At(slot))->date : 0;
  struct tm* local = slot >= 0 ? std::localtime(&date) : nullptr;
  if (!local) {
    char text[200];
    std::snprintf(text, sizeof text, "Message %s #%ld not found.", g_topic.openName, number);
    setstatus(text);
    return 0;
  }
  return CalendarDayNumber(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday);
}

long msgage(long number) {
  int slot = msgindex(number, 1);
  if (slot < 0 || static_cast<IndexRec*>(IndexArray.At(slot))->date == 0) {
    char text[200];
    std::snprintf(text, sizeof text, "Message %s #%ld has no date/time stamp - reindexing is required.",
                  g_topic.openName, number);
    setstatus(text);
    return 0;
  }
  long day = msgdaynum(number);
  if (day == 0) return 0;
  time_t now = std::time(nullptr);
  struct tm local = *std::localtime(&now);
  return CalendarDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - day;
}

bool AssignPruneDays(std::vector<int32_t>* days) {
  ReadPruneSettings();
  if (g_pruneSettings.defaultDays == 0 &&
      !AskUnlessUnattended("You have your message prune options set to 0 days.  If you continue you will lose all "
                           "messages!\nContinue ?",
                           false))
    return false;
  if (!g_pruneSettings.fileName[0] && g_pruneSettings.firstPrune && !g_app.unattended) {
    if (!AskUnlessUnattended("You have no message prune options set.\n\nContinue anyway ?", false)) return false;
    g_pruneSettings.firstPrune = false;
    WritePruneSettings();
  }
  if (!PathExists(DataDirPath("conf.pru"))) {
    g_pruneList.clear();
    if (!g_app.unattended && !AskUnlessUnattended("No prune options configured. OK to continue ?", false)) return false;
  } else if (!ReadPruneList()) {
    return false;
  }
  const int count = Conferences.Count();
  std::vector<PruneFolder> folders(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) folders[i].name = static_cast<ConfRec*>(Conferences.At(i))->name;
  AssignFolderDays(g_pruneList, g_pruneSettings.defaultDays, folders.data(), folders.size());
  days->resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) (*days)[i] = folders[i].days;
  return true;
}

// ---- the pass ----

// Folders deleted by a pass that stopped before it wrote the folder list go
// from the list now.
void ForgetDeletedFolders() {
  std::string deleted;
  if (!PathExists(DataDirPath(kPruneDeleted)) || !ReadSmallFile(DataDirPath(kPruneDeleted), &deleted, 1 << 20)) return;
  size_t at = 0;
  while (at < deleted.size()) {
    size_t end = deleted.find("\r\n", at);
    if (end == std::string::npos) break;
    std::string name = deleted.substr(at, end - at);
    at = end + 2;
    for (int i = 0; i < Conferences.Count(); ++i) {
      if (!SameText1252(static_cast<ConfRec*>(Conferences.At(i))->name, name.c_str())) continue;
      DeleteFolder(name.c_str(), true);
      break;
    }
  }
}

long PrunePass(int scope, int* skipped) {
  int skippedHere = 0;
  if (!skipped) skipped = &skippedHere;
  *skipped = 0;
  RecoverStoppedPrune(true);
  ForgetDeletedFolders();
  std::vector<char> marks;
  int marked = 0;
  for (int i = 0; i < Conferences.Count(); ++i) {
    bool mark = InScope(*static_cast<ConfRec*>(Conferences.At(i)), scope);
    marks.push_back(mark);
    marked += mark;
  }
  std::vector<int32_t> days;
  if (!AssignPruneDays(&days)) return -1;
  if (!CreateScanDialog("Removing old and deleted messages")) return -1;
  ScanSetProgress(0, marked);
  ++g_pruneSettings.sequence;
  WritePruneSettings();
  const DWORD started = GetTickCount();
  const bool archiving = g_pruneSettings.fileName[0] != 0;

  long removed = 0;
  int done = 0;
  bool stopped = false;
  for (int i = 0; i < Conferences.Count(); ++i) {
    if (!marks[i]) continue;
    if (g_app.cancelTask) break;
    int before = Conferences.Count();
    int at = i;
    if (!PruneOneFolder(at, days[i], archiving, &removed, marked, &done, started, skipped)) {
      stopped = true;
      break;
    }
    if (Conferences.Count() < before) {
      marks.erase(marks.begin() + i);
      days.erase(days.begin() + i);
      --i;
    }
  }
  DestroyScanDialog();
  g_app.cancelTask = false;
  // The folders after a failure that ended the pass were not pruned either.
  if (stopped) *skipped += std::max(marked - done, 0) + 1;
  return removed;
}

void PruneMessageBase(bool ask) {
  UnattendedJob job;
  int scope = kScopeAll;
  if (ask) {
    scope = AskScope("WhichPrune");
    if (!scope) return;
  }
  BeginWait();
  char remembered[100];
  lstrcpynA(remembered, g_topic.openName, sizeof remembered);
  bool wasOpen = g_topic.log != nullptr;
  if (wasOpen) logclose();
  long removed = -1;
  {
    MaintenanceRun running;
    if (!rdconf(1)) {
      job.failed = true;
      NoteUnlessUnattended(
          "%PROGRAM% is unable to prune messages from the messagebase at this time.\n\nPlease try again later.");
    } else {
      int skipped = 0;
      removed = PrunePass(scope, &skipped);
      if (removed < 0) job.failed = true;  // stopped before it began
      if (g_app.unattended && skipped > 0) {
        // A run nobody watches that left folders unpruned has failed, and says so.
        char line[96];
        std::snprintf(line, sizeof line, "Prune: %d folder(s) were not pruned\r\n", skipped);
        PrintStatusLine(line);
        job.failed = true;
      }
      DieAt("folder-list write");
      if (wtconf()) EraseFileOnce(DataDirPath(kPruneDeleted).c_str());
      // Swap files a stopped program left in the work directory.
      WIN32_FIND_DATAA found;
      std::string pattern = DataDirPath("temp\\MSW*");
      HANDLE search = FindFirstFileA(pattern.c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        if (AskUnlessUnattended("%PROGRAM% has found some temporary files in the TEMP work directory.\n\n"
                                "Would you like %PROGRAM% to erase them ?",
                                false)) {
          do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
              EraseFileOnce(DataDirPath((std::string("temp\\") + found.cFileName).c_str()).c_str());
          } while (FindNextFileA(search, &found));
        }
        FindClose(search);
      }
      if (removed >= 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%ld messages removed", removed);
        if (g_app.unattended)
          DebugLogF("Prune: %s\n", text);
        else
          MsgBoxF(MB_OK | MB_ICONINFORMATION, "%s", text);
      }
    }
  }
  if (g_app.userName[0] && CheckUserFile(g_app.userName)) rduconf();
  // The pruned folders' counts changed under the MessageBase window and the
  // status bar: both count again, as after a reindex.
  g_messageBaseHooks.refreshFolders();
  if (wasOpen && remembered[0]) SwitchTopic(remembered);
  EndWait();
}
