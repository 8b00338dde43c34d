// Reindexing: the folder list and the index files rebuilt from the logs on
// disk, with the message base claimed for this instance alone.
//
// Nothing here leaves a folder without its log: the old conf.ww stays held
// and unchanged until the new list is written whole, a topic handed to the
// import program keeps its log under the ".tmp" name until the program has
// rebuilt it, and a ".tmp" whose log is gone (a rebuild stopped dead, or the
// import program failed) is put back in the log's place.
#include <windows.h>

#include <io.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/folder_lookup.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/file_exists.h"
#include "msgbase/conf_files.h"
#include "msgbase/import_queue.h"
#include "msgbase/index_carryover.h"
#include "msgbase/maintenance.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/message_ops.h"
#include "msgbase/reindex_rules.h"
#include "msgbase/topic_index.h"
#include "msgbase/topic_log.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "resources/msgbase_ids.h"

VirtualArray Filenames("Filenames", kFilenameSize);
// One reindex runs at a time in the process; the benchmark reads its split.
ReindexTimes g_reindexTimes;

namespace {

// Adds the seconds since it was made to `into` when it goes.
class AddTime {
 public:
  explicit AddTime(double& into) : into_(into), start_(std::chrono::steady_clock::now()) {}
  ~AddTime() { into_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
  AddTime(const AddTime&) = delete;
  AddTime& operator=(const AddTime&) = delete;

 private:
  double& into_;
  std::chrono::steady_clock::time_point start_;
};

constexpr int kWalkDepth = 8;
// One reindex at a time in the process: the lock it holds and the warning given once a run.
FILE* s_userLock = nullptr;
bool s_fullWarned = false;
int s_notRebuilt = 0;  // topics of this run left as they were: an unattended run fails

// A topic whose index failed the check, handed to the import program once
// the list naming every folder is on disk: stopped before, the list on disk
// is the old one or none, never one that names only the folders rebuilt so
// far; stopped after, the list names the topic too, so that it is not hidden
// while its log waits to be rebuilt.
struct HandOver {
  int slot;
  ConfRec asOpened;  // as listed until the import program has rebuilt it
};
std::vector<HandOver> s_handOvers;


std::string EntryAt(int slot) {
  char entry[kFilenameSize + 1] = {};
  std::memcpy(entry, Filenames.At(slot), kFilenameSize);
  return entry;
}

void WalkLevel(const std::string& top, const std::string& relative, int depth, bool (*enter)(void*, const char*),
               void (*file)(void*, const char*, const char*, const ListedFile&), void* context) {
  if (depth > kWalkDepth) return;
  WIN32_FIND_DATAA found;
  std::string pattern = top + relative + (relative.empty() ? "*" : "\\*");
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> dirs;
  do {
    if (found.cFileName[0] == '.' || found.cFileName[0] == '%') continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      std::string path = relative.empty() ? std::string(found.cFileName) : relative + "\\" + found.cFileName;
      if (enter(context, path.c_str())) dirs.push_back(path);
    } else {
      ListedFile entry;
      entry.size = (static_cast<long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      entry.written =
          (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
      file(context, relative.c_str(), found.cFileName, entry);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  for (const std::string& dir : dirs) WalkLevel(top, dir, depth + 1, enter, file, context);
}

bool EnterForLogs(void*, const char* relative) {
  if (stristr(relative, ".ui")) return false;
  if (!std::strchr(relative, '\\')) return IsServiceDir(relative);
  return true;
}

// The queue keeps a path on the current drive without its drive letter.
void UnqueueHandedCopy(const std::string& path) {
  if (UnqueueImport(path.c_str())) return;
  if (path.size() > 2 && path[1] == ':') UnqueueImport(path.substr(2).c_str());
}

// A topic's ".tmp" copy whose log is gone goes back in the log's place (the
// copy is plain, whatever the log was). True when it was put back.
bool PutBackHandedCopy(const char* relativeDir, const char* name) {
  std::string temp = DataDirPath((std::string(relativeDir) + "\\" + name).c_str());
  std::string log = temp.substr(0, temp.size() - 4);
  for (const char* extension : {"", ".r", ".c", ".rc"}) {
    if (PathExists(log + extension)) return false;  // the import program rebuilt it, or it never left
  }
  UnqueueHandedCopy(temp);
  if (!MoveToFreeName(temp.c_str(), log.c_str())) return false;
  char line[MAX_PATH + 64];
  std::snprintf(line, sizeof line, "-- %s was put back from its copy\r\n", log.c_str());
  PrintStatusLine(line);
  return true;
}

// A copy handed to the import program whose log is in its place is stale: a
// reindex stopped before the log moved into it, after a scrambled log was
// copied but not yet removed, or after the import program rebuilt the log.
// Its queue entry goes, so that no rebuild makes a second log of the folder,
// and so does the copy, whose messages the log holds.
void DropStaleHandedCopies() {
  if (ImportQueueEmpty() || !LockImportQueue(true)) return;
  std::vector<std::string> stale;
  for (int i = ImportQueue.Count() - 1; i >= 0; --i) {
    const auto* queued = static_cast<const ImportQueueEntry*>(ImportQueue.At(i));
    char kind[sizeof queued->kind + 1] = {};
    std::memcpy(kind, queued->kind, sizeof queued->kind);
    if (!SameText1252(kind, "build")) continue;
    char stored[sizeof queued->path + 1] = {};
    std::memcpy(stored, queued->path, sizeof queued->path);
    std::string copy = ImportQueueFilePath(stored);
    if (copy.size() <= 4 || !SameText1252(copy.c_str() + copy.size() - 4, ".tmp")) continue;
    const std::string log = copy.substr(0, copy.size() - 4);
    bool logThere = false;
    for (const char* extension : {"", ".r", ".c", ".rc"}) logThere = logThere || PathExists(log + extension);
    if (!logThere) continue;
    stale.push_back(copy);
    ImportQueue.RemoveAt(i);
  }
  SaveImportQueue();
  for (const std::string& copy : stale) {
    EraseFileOnce(copy.c_str());
    DebugLogF("Reindex: %s, a copy whose log is in its place, left the import queue\n", copy.c_str());
  }
}

// Copies handed to the import program, found by the walk and put back after it.
struct HandedCopies {
  std::vector<std::pair<std::string, std::string>> found;  // directory, name
};

// The logs of "Filenames" as the walk listed them, by entry: a walk ahead is
// asked for with the size and last write the listing gave, without looking
// the log up again. Whatever changed since fails the walk's own check.
std::map<std::string, ListedFile> s_listed;

// Every file the walk listed below the data directory, by its lower-cased
// path relative to it, while the whole base is reindexed: whether a folder's
// index or the one set aside is there is answered from it rather than
// looked up, since a look-up of a file that is not there makes some systems
// read the whole directory. An index this run may have made or moved since
// (two logs of one base name share it) is looked up as before.
struct BaseListing {
  bool complete = false;
  std::set<std::string> files;
  std::set<std::string> touched;
};
BaseListing s_base;

std::string ListingKey(const char* relativeDir, const char* name) {
  std::string key = relativeDir[0] ? std::string(relativeDir) + "\\" + name : std::string(name);
  for (char& c : key) c = LowerChar1252(c);
  return key;
}

// Whether the file beside the log of `entry` with that extension is there.
bool BesideLogExists(const std::string& entry, const std::string& path, const char* extension) {
  const std::string key = ListingKey("", WithExtension(entry, extension).c_str());
  if (!s_base.complete || s_base.touched.count(key)) return PathExists(path);
  return s_base.files.count(key) != 0;
}

// The index and the one set aside of `entry` as this run may change them.
void TouchBesideLog(const std::string& entry) {
  for (const char* extension : {".ind", ".ond"})
    s_base.touched.insert(ListingKey("", WithExtension(entry, extension).c_str()));
}

void AppendEntry(const char* relativeDir, const char* name, const ListedFile* listed = nullptr);

void TakeLog(void* context, const char* relativeDir, const char* name, const ListedFile& entry) {
  s_base.files.insert(ListingKey(relativeDir, name));
  const char* dot = std::strrchr(name, '.');
  if (dot && SameText1252(dot, ".tmp") && LogKindOf(relativeDir, "x") != kNotALog) {
    static_cast<HandedCopies*>(context)->found.emplace_back(relativeDir, name);
    return;
  }
  AppendEntry(relativeDir, name, &entry);
}

void AppendEntry(const char* relativeDir, const char* name, const ListedFile* listed) {
  if (LogKindOf(relativeDir, name) == kNotALog) return;
  char entry[MAX_PATH];
  std::snprintf(entry, sizeof entry, "%s\\%s", relativeDir, name);
  StrLower1252(entry);
  if (std::strlen(entry) >= kFilenameSize) {
    char line[MAX_PATH + 64];
    std::snprintf(line, sizeof line, "File name %s is too long: skipped\r\n", entry);
    PrintStatusLine(line);
    return;
  }
  if (Filenames.Count() >= MAX_CONFERENCES) {
    if (!s_fullWarned) msgwarn("Can't process any more folders");
    s_fullWarned = true;
    return;
  }
  char element[kFilenameSize] = {};
  std::memcpy(element, entry, std::strlen(entry));
  Filenames.Append(element);
  if (listed) s_listed[entry] = *listed;
}

bool HeldByAnother(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

std::vector<std::string> OtherUsersLoggedOn() {
  std::vector<std::string> users;
  char own[9] = {};
  lstrcpynA(own, g_app.userName, sizeof own);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(DataDirPath("*.ulk").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return users;
  do {
    std::string stem = found.cFileName;
    stem = stem.substr(0, stem.find('.'));
    if (SameText1252(stem.c_str(), own)) continue;
    if (HeldByAnother(DataDirPath(found.cFileName))) {
      char lower[MAX_PATH];
      lstrcpynA(lower, stem.c_str(), sizeof lower);
      StrLower1252(lower);
      users.push_back(lower);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return users;
}

bool CopyBytes(const std::string& from, const std::string& to) {
  // Beside the target first, so an old copy stays whole until the new one is.
  std::string temp = to + "~";
  EraseFileOnce(temp.c_str());
  FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  FILE* out = CreateTempBeside(temp.c_str());
  bool ok = out != nullptr;
  std::vector<char> buffer(1 << 16);
  size_t n;
  while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
    ok = std::fwrite(buffer.data(), 1, n, out) == n;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  if (out) ok = CloseTemp(out) && ok;
  ok = ok && MoveOver(temp.c_str(), to.c_str());
  if (!ok) EraseFileOnce(temp.c_str());
  return ok;
}

// The slot of the folder of that name in the list, or -1.
int FolderSlot(const char* name) {
  SmartPointer found;
  if (!findconf(found, name)) return -1;
  int slot = found.Index(Conferences);
  found.Detach();
  return slot;
}

ConfRec* FindFolder(const char* name) {
  int slot = FolderSlot(name);
  return slot < 0 ? nullptr : static_cast<ConfRec*>(Conferences.At(slot));
}

void RemoveFolder(const char* name) {
  int slot = FolderSlot(name);
  if (slot < 0) return;
  CurrentFolder.Detach();
  Conferences.RemoveAt(slot);
}

// The folder names the lists on disk give the logs, by the log's base name
// (lower-cased): a rebuild gives a listed log its folder's own name, which
// the file name cannot always spell (dots, capitals, blanks, characters no
// file name holds). conf.ww as read comes first, then confww.bak, then the
// users' folder files.
class ListedNames {
 public:
  void AddFrom(VirtualArray& list) {
    for (int i = 0; i < list.Count(); ++i)
      if (const auto* rec = static_cast<const ConfRec*>(list.At(i))) Add(*rec);
  }
  void AddFromListFile(const std::string& path) {
    FILE* file = fopen_rlock(path.c_str(), FO_BINARY | FO_QUIET);
    if (!file) return;
    VirtualArray list("Listed names", sizeof(ConfRec));
    ConfFileResult result = ReadConfList(file, list, nullptr);
    fileclose(file);
    if (result == CONFFILE_OK) AddFrom(list);
  }
  void AddFromUserFiles() {
    char pattern[MAX_PATH];
    UserFilePath("*", ".usr", pattern, sizeof pattern);
    if (!pattern[0]) return;
    std::string dir = pattern;
    dir.erase(dir.find_last_of('\\') + 1);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      FILE* file = fopen_r((dir + found.cFileName).c_str(), FO_BINARY | FO_QUIET);
      if (!file) continue;
      VirtualArray list("Listed names", sizeof(ConfRec));
      UserFileHead head = {};
      UserFileResult result = ReadUserFolders(file, list, &head);
      fileclose(file);
      if (result == USERFILE_OK) AddFrom(list);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // The listed name of the log, or empty.
  std::string Of(const std::string& entry) const {
    auto found = names_.find(Key(entry.c_str(), entry.size()));
    return found == names_.end() ? std::string() : found->second;
  }

 private:
  static std::string Key(const char* base, size_t length) {
    std::string key(base, length);
    for (char& c : key) c = static_cast<char>(ToLower1252(static_cast<unsigned char>(c)));
    return key;
  }
  void Add(const ConfRec& rec) {
    if (!ConfRecUsable(rec)) return;
    std::string name(rec.name, strnlen(rec.name, sizeof rec.name));
    names_.emplace(Key(rec.baseName, strnlen(rec.baseName, sizeof rec.baseName)), name);  // the first list wins
  }
  std::map<std::string, std::string> names_;
};

// A damaged conf.ww is copied aside as conf.bad (conf1.bad, ... when that is
// taken) before the rebuild replaces it, so nothing of it is lost, and
// confww.bak keeps the last list that read. The copy's path, or empty.
std::string KeepDamagedList(const std::string& list) {
  for (int n = 0; n < 100; ++n) {
    std::string aside = DataDirPath(n ? ("conf" + std::to_string(n) + ".bad").c_str() : "conf.bad");
    if (PathExists(aside)) continue;
    return CopyBytes(list, aside) ? aside : std::string();
  }
  return "";
}

void ReportCancelled() {
  // The list from before the reindex goes back, so the program can go on.
  std::string backup = DataDirPath("confww.bak"), list = DataDirPath("conf.ww");
  rdconf(-1);
  // A backup is made only of a list longer than its header; anything shorter
  // is what a failed copy left, never a list to put back.
  bool restored = FileLength(backup) > 10 && CopyBytes(backup, list);
  if (!restored) EraseFileOnce(list.c_str());
  NoteUnlessUnattended(restored ? "Reindexing halted.\n\nThe folder list from before the reindex was put back; "
                                  "folders it does not know appear after the next Reindex."
                                : "Reindexing halted.\n\nYou must run Reindex again before continuing");
}

// The folder name the log's first message states, lower-cased as the list
// keeps names; "" when it states none.
std::string HeaderFolderName(const std::string& entry) {
  std::string path = FolderLog(entry.c_str());
  if (path.empty()) return "";
  FILE* file = fopen_r(path.c_str(), FO_BINARY | FO_QUIET);
  if (!file) return "";
  auto reader = std::make_unique<LogReader>();
  LogReaderOpen(*reader, StdioSource(file), LogKindOfExtension(entry.c_str()) == kScrambledLog);
  char folder[sizeof(ConfRec::name)] = "";
  const bool found = FirstMessageFolder(*reader, folder, sizeof folder);
  LogReaderClose(*reader);
  fileclose(file);
  if (!found) return "";
  for (char* c = folder; *c; ++c) *c = static_cast<char>(ToLower1252(static_cast<unsigned char>(*c)));
  return BareLocalName(folder);
}

// The name a rebuilt log's folder takes: a list's name, else the one its
// messages state, else one spelt from its path.
std::string ReindexName(const std::string& entry, const ListedNames& listed) {
  std::string name = listed.Of(entry);
  if (name.empty()) name = HeaderFolderName(entry);
  if (name.empty()) name = FolderNameOfEntry(entry.c_str());
  return name;
}

// Larger logs are walked at their own rebuild (in pieces from 40 MB,
// kSmallestParallelLog): their messages would hold much memory while they wait.
constexpr long long kMostBytesWalkedAhead = 32LL << 20;

// Asks for the walks of the entry at `slot` and those after it, one more
// than can walk at once; `asked` is the first entry not yet asked for.
void WalkEntriesAhead(int slot, int& asked, const ListedNames& listed) {
  const int depth = RebuildWalksAhead();
  if (asked < slot) asked = slot;
  while (depth > 0 && asked < Filenames.Count() && asked <= slot + depth) {
    const std::string entry = EntryAt(asked++);
    const LogKind kind = LogKindOfExtension(entry.c_str());
    if (kind == kNotALog) continue;
    if (FolderLog(entry.c_str()).empty()) continue;
    ConfRec rec = {};
    lstrcpynA(rec.name, ReindexName(entry, listed).c_str(), sizeof rec.name);
    std::memcpy(rec.baseName, entry.c_str(), std::min(entry.size(), sizeof rec.baseName - 1));
    const auto seen = s_listed.find(entry);
    WalkRebuildAhead(rec.name, rec.baseName, kind == kScrambledLog, kMostBytesWalkedAhead,
                     seen != s_listed.end() ? seen->second.size : -1,
                     seen != s_listed.end() ? seen->second.written : 0);
  }
}

// One entry of "Filenames"; false when the rebuild stops.
bool RebuildEntry(int& slot, DWORD started, int total, const ListedNames& listed, int& asked) {
  AddTime turn(g_reindexTimes.folders);
  WalkEntriesAhead(slot, asked, listed);
  std::string entry = EntryAt(slot);
  std::string service = entry.substr(0, std::min(entry.find('\\'), static_cast<size_t>(8)));
  LoadServiceSettings(service.c_str());
  LogKind kind = LogKindOfExtension(entry.c_str());
  if (kind == kNotALog) return true;
  ConfRec rec = {};
  lstrcpynA(rec.name, ReindexName(entry, listed).c_str(), sizeof rec.name);
  std::memcpy(rec.baseName, entry.c_str(), std::min(entry.size(), sizeof rec.baseName - 1));
  rec.flags = kind == kScrambledLog ? uint32_t{CONF_SCRAMBLED} : 0u;
  if (std::strchr(rec.name, '\xFF')) rec.flags |= CONF_COMPOSITE;
  rec.order = -1;
  char shown[101];
  lstrcpynA(shown, rec.name, sizeof shown);
  FixNameCase(shown);
  // A folder of the base takes a few milliseconds: names shown at that pace
  // cost more than they tell, and the pump with them.
  ScanHoldText(IDC_SCAN_FOLDER, shown);
  ScanPaceNow();
  if (g_app.cancelTask) return false;  // answered in that pump: this folder is not begun

  char line[400];
  std::string log = FolderLog(rec.baseName);
  if (log.empty()) return true;
  if (ConfRec* other = FindFolder(rec.name)) {
    // Another log holds this folder: its index (the same file) stays as built.
    std::snprintf(line, sizeof line, "Files %.*s and %s both hold messages from %s\n",
                  static_cast<int>(sizeof other->baseName), other->baseName, entry.c_str(), rec.name);
    PrintStatusLine(line);
    return true;
  }
  std::string index = WithExtension(log, ".ind"), older = WithExtension(log, ".ond");
  bool oldIndex = false;
  const bool indexThere = BesideLogExists(entry, index, ".ind");
  const bool olderThere = !indexThere && BesideLogExists(entry, older, ".ond");
  TouchBesideLog(entry);
  if (indexThere) {
    EraseFileOnce(older.c_str());
    oldIndex = MoveToFreeName(index.c_str(), older.c_str());
    DieAt("index move");
  } else if (olderThere) {
    oldIndex = true;  // set aside by a rebuild that was stopped: its marks are still to carry over
  }
  Conferences.InsertSorted(&rec);
  g_noOldIndex = !oldIndex;
  bool opened;
  {
    AddTime open(g_reindexTimes.opens);
    opened = OpenFolderTopic(rec.name) && g_topic.log;
  }
  g_noOldIndex = false;
  if (!opened || LogCva.Count() == 0) {
    if (g_topic.log) logclose();
    std::snprintf(line, sizeof line, "Message file %s contains no messages\n", entry.c_str());
    EraseFileOnce(index.c_str());
    EraseFileOnce(WithExtension(log, ".thr").c_str());
    EraseFileOnce(older.c_str());
    PrintStatusLine(line);
    RemoveFolder(rec.name);
    return true;
  }
  bool sound;
  ConfRec asOpened = rec;
  {
    AddTime close(g_reindexTimes.closes);
    ConfRec* live = CheckTopicIndex();
    sound = live != nullptr;
    if (sound && g_messageOpsHooks.canModerateTopic(rec.name)) live->flags |= 8;
    // As opened: listed again when it cannot be rebuilt, rather than hidden.
    if (const ConfRec* listedNow = FindFolder(rec.name)) asOpened = *listedNow;
    logclose();
    // Without an old index, none was set aside to erase.
    if (oldIndex) {
      ConvertIndexFile(index.c_str(), older.c_str());
      EraseFileOnce(older.c_str());
    }
  }
  DieAt("scan");
  if (!sound) {
    RemoveFolder(rec.name);
    s_handOvers.push_back({slot, asOpened});
  }
  if (g_app.cancelTask) return false;
  ScanHoldElapsed(started);
  ScanHoldProgress(slot + 1, total);
  return true;
}

bool HoldsNoMessages(const ConfRec& rec) { return rec.last == 0 || rec.last < rec.first; }

// The empty folders of the list from before that the rebuild did not list
// again go back, empty.
void KeepEmptyFolders(const std::vector<ConfRec>& empty) {
  for (ConfRec rec : empty) {
    char name[sizeof rec.name + 1] = {};
    std::memcpy(name, rec.name, strnlen(rec.name, sizeof rec.name));
    if (!ConfRecUsable(rec) || FindFolder(name)) continue;
    rec.first = rec.last = 0;
    rec.waiting = 0;
    rec.selected = 0;
    Conferences.InsertSorted(&rec);
  }
}

}  // namespace

// ---- claiming the base ----

int ClaimMessageBase() {
  if (HWND import = FindWindowA("MsgImport", nullptr)) {
    LockImportQueue(false);
    if (ImportQueue.Count() > 0 && !AskUnlessUnattended("Okay to shutdown message import ?", false)) {
      // An unattended run says why it did nothing (and its exit code fails).
      if (g_app.unattended)
        PrintStatusLine("Reindex can't start: Message Import is still importing into this data directory\r\n");
      return 0;
    }
    SendMessageA(import, WM_COMMAND, 2, 0);
    DWORD until = GetTickCount() + 3000;
    while (static_cast<LONG>(until - GetTickCount()) > 0) {
      PumpMessages();
      Sleep(50);
    }
  }
  if (s_userLock) return 1;
  s_userLock = openuserlock("usrlock");
  if (!s_userLock) {
    NoteUnlessUnattended("System is already waiting for users to log off\r\n");
    return 0;
  }
  if (!g_app.userName[0]) return 1;
  bool listed = false;
  for (;;) {
    std::vector<std::string> users = OtherUsersLoggedOn();
    if (users.empty()) {
      // The list of users waited for has done its work.
      if (listed) g_ui.closeStatusWindow();
      return 1;
    }
    if (!listed) {
      PrintStatusLine("Waiting for all users to log off\r\n");
      PrintStatusLine("Users currently logged on:\r\n");
      listed = true;
    }
    for (const std::string& user : users) PrintStatusLine(("  " + user + "\r\n").c_str());
    if (!AskUnlessUnattended("Continue waiting ?", false)) {
      ReleaseMessageBase();
      return 0;
    }
  }
}

void ReleaseMessageBase() {
  // Closing deletes it.
  if (s_userLock) fileclose(s_userLock);
  s_userLock = nullptr;
}

// ---- the walk ----

void WalkDataDirectory(const char* dir, bool (*enter)(void* context, const char* relativeDir),
                       void (*file)(void* context, const char* relativeDir, const char* name, const ListedFile& entry),
                       void* context) {
  WalkLevel(dir, "", 0, enter, file, context);
}

namespace {
void NoteLog(void* found, const char* relativeDir, const char* name, const ListedFile&) {
  const char* dot = std::strrchr(name, '.');
  // A log handed to the import program counts: it comes back in its place.
  const bool handed = dot && SameText1252(dot, ".tmp") && LogKindOf(relativeDir, "x") != kNotALog;
  if (handed || LogKindOf(relativeDir, name) != kNotALog) *static_cast<bool*>(found) = true;
}
}  // namespace

bool LogsOnDisk() {
  bool found = false;
  WalkDataDirectory(g_app.dataDir, EnterForLogs, NoteLog, &found);
  return found;
}

void ScanForLogs() {
  s_fullWarned = false;
  s_listed.clear();
  s_base = BaseListing();
  HandedCopies copies;
  WalkDataDirectory(g_app.dataDir, EnterForLogs, TakeLog, &copies);
  s_base.complete = true;
  for (const auto& [dir, name] : copies.found) {
    if (!PutBackHandedCopy(dir.c_str(), name.c_str())) continue;
    AppendEntry(dir.c_str(), name.substr(0, name.size() - 4).c_str());
  }
}

// ---- one topic ----

ConfRec* CheckTopicIndex() {
  ConfRec* rec = CurrentFolder.Bound() ? static_cast<ConfRec*>(CurrentFolder.element) : nullptr;
  if (!rec || !g_topic.log) return nullptr;
  // Kept from one folder to the next: fresh memory costs more than the copy.
  static std::vector<MsgIndexRec> records;
  records.resize(static_cast<size_t>(LogCva.Count()));
  for (int i = 0; i < LogCva.Count(); ++i) records[i] = *static_cast<MsgIndexRec*>(LogCva.At(i));
  std::string fault = CheckIndexRecords(records.data(), records.size(), rec->first, rec->last);
  if (fault.empty()) return rec;
  char head[200];
  std::snprintf(head, sizeof head, "File %.*s has errors:\r\n", static_cast<int>(sizeof rec->baseName), rec->baseName);
  PrintStatusLine(head);
  PrintStatusLine(fault.c_str());
  return nullptr;
}

int copyfile(const char* source, const char* destination) {
  FILE* in = fopen_rlock(source, FO_BINARY | FO_QUIET);
  if (!in) return 0;
  FILE* out = fopen_w(destination, FO_BINARY | FO_QUIET);
  if (!out) {
    fileclose(in);
    return 0;
  }
  std::vector<unsigned char> buffer(8192);
  size_t n;
  bool ok = true;
  while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
    for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>((buffer[i] << 4) | (buffer[i] >> 4));
    ok = std::fwrite(buffer.data(), 1, n, out) == n;
  }
  ok = ok && !std::ferror(in) && std::fflush(out) == 0 && !std::ferror(out) &&
       FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out))));
  fileclose(in);
  fileclose(out);
  DieAt("copyfile");
  if (!ok) {
    // The source stays; a part-written destination must not pass for a copy.
    EraseFileOnce(destination);
    return 0;
  }
  EraseFileOnce(source);
  return 1;
}

bool RebuildTopic(int slot) {
  std::string entry = EntryAt(slot);
  std::string log = FolderLog(entry.c_str());
  long long size = log.empty() ? -1 : FileLength(log);
  if (size < 0) return false;
  char line[MAX_PATH + 64];
  ULARGE_INTEGER free;
  if (GetDiskFreeSpaceExA(g_app.dataDir, &free, nullptr, nullptr) &&
      free.QuadPart < static_cast<unsigned long long>(size) + 8192) {
    ScanSetText(IDC_SCAN_STATUS, "Not enough disk space");
    std::snprintf(line, sizeof line, "-- %s: not enough disk space to rebuild it\r\n", log.c_str());
    PrintStatusLine(line);
    return false;
  }
  char service[16];
  lstrcpynA(service, entry.substr(0, entry.find('\\')).c_str(), sizeof service);
  StrLower1252(service);
  const char* dot = std::strrchr(entry.c_str(), '.');
  bool scrambled = dot && !std::strchr(dot, '\\') && (std::strchr(dot, 'c') || std::strchr(dot, 'C'));
  std::string temp = WithExtension(log, ".tmp");
  EraseFileOnce(WithExtension(log, ".ind").c_str());
  EraseFileOnce(WithExtension(log, ".thr").c_str());
  // The copy is queued before the log moves into it: stopped at any point
  // after, the log is in its place or its copy waits in the queue, and the
  // import program rebuilds it whether or not the folder list still names it.
  UnqueueHandedCopy(temp);
  EraseFileOnce(temp.c_str());
  FILE* placeholder = CreateTempBeside(temp.c_str());
  bool queued = placeholder && CloseTemp(placeholder) && QueueImport(service, temp.c_str(), "build", 0x00000C00);
  if (queued) DieAt("copy queued");
  bool moved = queued && (scrambled ? copyfile(log.c_str(), temp.c_str()) == 1
                                    : MoveOver(log.c_str(), temp.c_str()));
  if (!moved) {
    if (queued) UnqueueHandedCopy(temp);
    EraseFileOnce(temp.c_str());
    std::snprintf(line, sizeof line, "-- %s could not be handed to Message Import to be rebuilt\r\n", log.c_str());
    PrintStatusLine(line);
    return false;
  }
  DieAt("log move");
  wtconf();
  EraseFileOnce(DataDirPath("import.ok").c_str());
  g_maintenanceHooks.runAndWait("import32.exe build");
  bool rebuilt = PathExists(DataDirPath("import.ok"));
  if (!rebuilt) {
    std::snprintf(line, sizeof line, "-- ERROR: file %s requires manual processing\r\n", log.c_str());
    PrintStatusLine(line);
    // The log goes back as it was, and the program is not asked again.
    if (!PathExists(log)) {
      UnqueueHandedCopy(temp);
      if (scrambled)
        copyfile(temp.c_str(), log.c_str());
      else
        MoveToFreeName(temp.c_str(), log.c_str());
    }
  } else {
    EraseFileOnce(temp.c_str());
    PrintStatusLine("-- Errors fixed by Message Import\r\n");
  }
  rdconf(1);
  return rebuilt;
}

void RestoreFolderFlags() {
  if (Conferences.Count() == 0) return;
  FILE* file = fopen_rlock(DataDirPath("confww.bak").c_str(), FO_BINARY | FO_QUIET);
  if (!file) return;
  VirtualArray backup("confww.bak", sizeof(ConfRec));
  uint32_t header = 0;
  ConfFileResult result = ReadConfList(file, backup, &header);
  fileclose(file);
  if (result != CONFFILE_OK) return;
  for (int i = 0; i < backup.Count(); ++i) {
    const ConfRec* old = static_cast<ConfRec*>(backup.At(i));
    char name[sizeof old->name + 1] = {};
    std::memcpy(name, old->name, strnlen(old->name, sizeof old->name));
    if (ConfRec* live = FindFolder(name)) live->flags |= old->flags & 0x998;
  }
}

namespace {
// The topics to hand over keep their place in the list the import program
// is handed: it rebuilds each under the name listed for its log.
void ListHandedOver() {
  for (const HandOver& handOver : s_handOvers)
    if (!FindFolder(handOver.asOpened.name)) Conferences.InsertSorted(&handOver.asOpened);
}

void HandOverTopics() {
  for (const HandOver& handOver : s_handOvers) {
    if (g_app.cancelTask) break;
    if (!RebuildTopic(handOver.slot)) {
      ++s_notRebuilt;
      if (!FindFolder(handOver.asOpened.name)) Conferences.InsertSorted(&handOver.asOpened);
    }
  }
  s_handOvers.clear();
}

// The old list kept as confww.bak; a damaged one set aside whole with an
// empty one in its place; a missing one stays missing until the new list
// is written whole, and is not held meanwhile (the base is this instance's alone).
bool SetAsideOldList(bool listRead) {
  std::string list = DataDirPath("conf.ww");
  bool ok = true;
  if (listRead && FileLength(list) > 10 && !CopyBytes(list, DataDirPath("confww.bak"))) {
    WarnBoxF("Can't write '%s'", DataDirPath("confww.bak").c_str());
    ok = false;
  }
  const bool damaged = !listRead && ConfListDamaged();
  if (ok && damaged) {
    std::string aside = KeepDamagedList(list);
    if (aside.empty()) {
      WarnBoxF("Can't write '%s'", DataDirPath("conf.bad").c_str());
      ok = false;
    } else {
      char line[MAX_PATH + 80];
      std::snprintf(line, sizeof line, "The damaged folder list was kept as %s\r\n", aside.c_str());
      PrintStatusLine(line);
    }
    VirtualArray empty("Conferences empty", sizeof(ConfRec));
    ok = ok && ReplaceConfList(list.c_str(), empty, 0);
  }
  return ok && (listRead || damaged ? rdconf(1) != 0 : true);
}

// The logs this run rebuilds: every one on disk, or those of the folders in scope.
void GatherLogs(int scope, const std::vector<std::string>& marked) {
  Filenames.SetSize(0);
  s_listed.clear();
  s_base = BaseListing();
  DropStaleHandedCopies();
  if (scope == kScopeAll) {
    Conferences.SetSize(0);
    CurrentFolder.Detach();
    ScanForLogs();
  } else {
    for (const std::string& name : marked) {
      ConfRec* rec = FindFolder(name.c_str());
      if (!rec) continue;
      char element[kFilenameSize] = {};
      std::memcpy(element, rec->baseName, kFilenameSize - 1);
      Filenames.Append(element);
      RemoveFolder(name.c_str());
    }
  }
}

}  // namespace

// ---- the command ----

int RebuildMessageBase(bool ask) {
  UnattendedJob job;
  CloseSplash();
  int scope = ask ? AskScope("WhichBuild") : kScopeAll;
  if (!scope) return 0;
  char remembered[100];
  lstrcpynA(remembered, g_topic.openName, sizeof remembered);
  bool wasOpen = g_topic.log != nullptr;
  if (wasOpen) logclose();
  auto mark = std::chrono::steady_clock::now();
  auto lap = [&mark](double& into) {
    const auto now = std::chrono::steady_clock::now();
    into += std::chrono::duration<double>(now - mark).count();
    mark = now;
  };
  const bool listRead = rdconf(0) != 0;
  std::vector<std::string> marked;
  // A folder without messages has no log for the rebuild to find (New Folder
  // makes none) or one that holds nothing: it would be lost, and a folder
  // the user made stays until the user deletes it.
  std::vector<ConfRec> empty;
  for (int i = 0; i < Conferences.Count(); ++i) {
    const ConfRec* rec = static_cast<ConfRec*>(Conferences.At(i));
    const bool inScope = scope == kScopeAll || InScope(*rec, scope);
    if (scope != kScopeAll && inScope) marked.push_back(rec->name);
    if (inScope && HoldsNoMessages(*rec)) empty.push_back(*rec);
  }
  auto reopen = [&] {
    if (wasOpen && remembered[0] && !(g_app.mainWindow && IsIconic(g_app.mainWindow))) SwitchTopic(remembered);
  };
  lap(g_reindexTimes.listRead);
  const int haveBase = ClaimMessageBase();
  lap(g_reindexTimes.claim);
  if (!haveBase) {
    job.failed = true;
    if (g_app.userName[0] && CheckUserFile(g_app.userName)) rduconf();
    reopen();
    return 0;
  }
  BeginWait();
  CreateScanDialog("Reindexing Message Base");
  lap(g_reindexTimes.dialog);
  // Up while the list is read and the logs are found; started before the
  // dialog, they would hold up its creation.
  StartRebuildWalksAhead();
  bool ok = SetAsideOldList(listRead);
  ListedNames listed;
  if (ok) {
    listed.AddFrom(Conferences);
    listed.AddFromListFile(DataDirPath("confww.bak"));
    listed.AddFromUserFiles();
  }
  lap(g_reindexTimes.listRead);
  if (!ok) {
    job.failed = true;
    DestroyScanDialog();
    ReleaseMessageBase();
    EndWait();
    reopen();
    return 0;
  }
  int result = 0;
  {
    MaintenanceRun running;
    struct Claimed {
      Claimed() { g_messageBaseClaimed = true; }
      ~Claimed() { g_messageBaseClaimed = false; }
    } claimed;
    GatherLogs(scope, marked);
    lap(g_reindexTimes.findLogs);
    s_notRebuilt = 0;
    const DWORD started = GetTickCount();
    const int total = Filenames.Count();
    ScanSetProgress(0, total);
    int asked = 0;
    s_handOvers.clear();
    for (int slot = 0; slot < Filenames.Count(); ++slot)
      if (!RebuildEntry(slot, started, total, listed, asked)) break;
    mark = std::chrono::steady_clock::now();  // the turns counted themselves
    EndRebuildWalksAhead();
    if (!g_app.cancelTask && !s_handOvers.empty()) {
      KeepEmptyFolders(empty);
      ListHandedOver();
      RestoreFolderFlags();
      DieAt("list before hand-over");
      if (!wtconf()) job.failed = true;
      HandOverTopics();
    }
    s_handOvers.clear();
    bool cancelled = g_app.cancelTask;
    DestroyScanDialog();
    lap(g_reindexTimes.dialog);
    g_app.cancelTask = false;
    if (cancelled) {
      ReportCancelled();
      ReleaseMessageBase();
      EndWait();
      return 0;
    }
    KeepEmptyFolders(empty);
    RestoreFolderFlags();
    DieAt("folder-list write");
    if (!wtconf()) job.failed = true;
    if (s_notRebuilt > 0) {
      char line[96];
      std::snprintf(line, sizeof line, "Reindex: %d folder(s) could not be rebuilt\r\n", s_notRebuilt);
      PrintStatusLine(line);
      job.failed = true;
    }
    result = 1;
  }
  rdconf(0);
  if (g_app.userName[0] && CheckUserFile(g_app.userName)) rduconf();
  ReleaseMessageBase();
  g_messageBaseHooks.refreshFolders();
  EndWait();
  lap(g_reindexTimes.listWrite);
  reopen();
  return result;
}
