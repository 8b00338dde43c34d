// Opens a topic of news messages of about 3 KB (100,000 by default) twice:
// once without an index (the rebuild through the log walk), once with the
// index the first open wrote; each beside a plain read of the file it reads.
// The rebuild is timed with the walk on as many threads as it takes and on
// the calling thread alone, in the same rounds over the same log.
// The best of five rounds counts (of fifteen opens and reads of the index,
// three a round); the best open's split by step is shown
// beside it. The open's reload of the service
// configuration is also timed alone and shown apart, and both again with a
// service file and special.cnf in place. The open of the index is also timed
// as the first open of a fresh process (what a user meets), beside a plain
// read of the index in a fresh process; the best of three processes each.
// Beside the open, in the same rounds and in fresh processes alike, its
// floor: the least it does, its system calls made plainly (OpenFloor).
// Usage: topic_open_bench [messages] [directory]. Without a directory it
// works in a fresh one of its own (OwnDirectory): a look for a name that is
// not there searches its directory under Wine, so the time would depend on
// what the current directory holds.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_check.h"
#include "bench/bench_dir.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/ini.h"
#include "core/paths.h"
#include "core/appstate.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/service_config.h"
#include "msgbase/msgid_list.h"
#include "msgbase/topic_open.h"
#include "msgbase/topic_scan.h"
#include "msgbase/user_folders.h"

namespace {

const char kFolder[] = "net:comp.lang.c/all";

std::string NewsMessage(long number) {
  std::string body;
  body +=
      "From: Poster " + std::to_string(number % 977) + " <poster" + std::to_string(number % 977) + "@example.com>\r\n";
  body += "Subject: " + std::string(number % 2 ? "Re: " : "") + "Question number " + std::to_string(number / 2) +
          " about pointers\r\n";
  body += "Message-ID: <" + std::to_string(number) + "@example.com>\r\n\r\n";
  while (body.size() < 2900)
    body += "This is the text of the message, written to fill about three kilobytes of body.\r\n";
  size_t size = 0;
  for (char c : body)
    if (c != '\r') ++size;
  std::string m = "==========\r\n" + std::string(kFolder) + " #" + std::to_string(number) + ", from poster" +
                  std::to_string(number % 977) + "@example.com, " + std::to_string(size) +
                  " chars, Tue, 5 Mar 1996 14:07:33 -0500\r\n";
  if (number % 2) m += "Comment to " + std::to_string(number - 1) + "\r\n";
  return m + "----------\r\n" + body;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One read of a file: open, read it through in blocks of blockSize bytes
// (8 KB, the log reader's own, unless given), close.
double PlainRead(const std::string& path, DWORD blockSize = 8192) {
  static char buffer[1 << 16];
  if (blockSize > sizeof buffer) blockSize = sizeof buffer;
  auto start = std::chrono::steady_clock::now();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD got = 0;
  while (ReadFile(h, buffer, blockSize, &got, nullptr) && got > 0) {}
  CloseHandle(h);
  return Seconds(start);
}

// A read of the whole file into memory of its size, allocated for it: in a
// fresh process the first touch of each page costs more than the read.
double ReadIntoMemory(const std::string& path) {
  auto start = std::chrono::steady_clock::now();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  DWORD size = GetFileSize(h, nullptr);
  char* memory = static_cast<char*>(std::malloc(size ? size : 1));
  DWORD got = 0;
  bool ok = memory && ReadFile(h, memory, size, &got, nullptr) && got == size;
  CloseHandle(h);
  std::free(memory);
  return ok ? Seconds(start) : -1;
}

long ReadLog(void* context, char* buffer, size_t size) {
  DWORD got = 0;
  if (!ReadFile(static_cast<HANDLE>(context), buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
  return static_cast<long>(got);
}
long SeekLog(void* context, long offset) {
  DWORD at = SetFilePointer(static_cast<HANDLE>(context), offset, nullptr, FILE_BEGIN);
  return at == INVALID_SET_FILE_POINTER ? -1 : static_cast<long>(at);
}

void AddId(void* context, const ScannedMessage& m) {
  // Stripped as the rebuild's walker strips it.
  char stripped[kStrippedSubjectSize];
  StripReplyPrefixInto(m.fields.subject, sizeof m.fields.subject, stripped);
  MsgIdListAdd(*static_cast<MessageIdList*>(context), m.fields.messageId, stripped, m.number,
               static_cast<long>(m.date));
}

// The rebuild's walk alone, through the same reader and options, with no
// records kept, or with withIds the id list filled (not saved) as well: the
// rest of the rebuild is what logopen adds.
double WalkAlone(const std::string& path, bool withIds, long* messages) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  static VirtualArray ids("msgid", sizeof(MsgIdEntry), CompareMsgIdKeys);
  static VirtualArray subjects("subject", sizeof(MsgIdEntry), CompareMsgIdKeys);
  MessageIdList list;
  list.msgid = &ids;
  list.subject = &subjects;
  MsgIdListOpen(list, nullptr);
  LogSource source;
  source.context = h;
  source.read = ReadLog;
  source.seek = SeekLog;
  static LogReader reader;
  ScanOptions options;
  options.folderName = kFolder;
  options.kind = FolderKindFromName(kFolder);
  options.identity = g_service.emailAddress;
  options.personalAddress = g_service.personalAddress;
  options.nameList = g_service.groupNames;
  auto start = std::chrono::steady_clock::now();
  LogReaderOpen(reader, source, false);
  *messages = ScanTopicLog(reader, options, withIds ? AddId : nullptr, &list);
  double s = Seconds(start);
  LogReaderClose(reader);
  CloseHandle(h);
  return s;
}

long long FileBytes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The least a rebuild on the calling thread does, made plainly: the walk
// through the same reader with the id list filled (WalkAlone), then each of
// the files it writes (the thread file, the id list and the index, as many
// bytes as the rebuild wrote) made beside its place, written in one call,
// closed and moved over its place, through the program's own safe-rewrite
// calls. The id list's sort, the records kept and the thread file's content
// are the rebuild's own work and not in it. The files written are removed.
double RebuildFloor(const std::string& dir, const long long (&sizes)[3], long* messages) {
  static std::string bytes;
  long long most = 0;
  for (long long size : sizes) most = std::max(most, size);
  if (bytes.size() < static_cast<size_t>(most)) bytes.assign(static_cast<size_t>(most), 'x');
  auto start = std::chrono::steady_clock::now();
  double walk = WalkAlone(dir + "topic_open_bench.log", true, messages);
  if (walk < 0) return -1;
  int k = 0;
  for (const char* extension : {".flr.thr", ".flr.id", ".flr.ind"}) {
    const std::string path = dir + "topic_open_bench" + extension, temp = path + "~";
    const size_t size = sizes[k++] > 0 ? static_cast<size_t>(sizes[k - 1]) : 0;
    FILE* f = CreateTempBeside(temp.c_str());
    if (!f) return -1;
    setvbuf(f, nullptr, _IONBF, 0);
    const bool written = std::fwrite(bytes.data(), 1, size, f) == size;
    if (!CloseTemp(f) || !written || !MoveOver(temp.c_str(), path.c_str())) return -1;
  }
  double s = Seconds(start);
  for (const char* extension : {".flr.thr", ".flr.id", ".flr.ind"})
    DeleteFileA((dir + "topic_open_bench" + extension).c_str());
  return s;
}

// The .ind, .thr and .id files a rebuild wrote, one after another.
std::string IndexFiles(const std::string& dir) {
  std::string all;
  for (const char* extension : {".ind", ".thr", ".id"}) {
    FILE* f = std::fopen((dir + "topic_open_bench" + extension).c_str(), "rb");
    if (!f) continue;
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) all.append(buffer, n);
    std::fclose(f);
    all += '|';
  }
  return all;
}

double OpenAndClose(long* messages) {
  std::strcpy(g_topic.openName, kFolder);
  auto start = std::chrono::steady_clock::now();
  int opened = logopen();
  double s = Seconds(start);
  *messages = opened ? LogCva.Count() : -1;
  logclose();
  return s;
}

// The least an open of the index does, made plainly in its order: the wait
// cursor shown and put back; the log and the index opened as the program
// opens every file, as C library streams, each with its time; the log's
// size and the thread file's, which every record of the index is checked
// against; the index read whole in one call and closed; the log read at its
// end, where a message the index does not know would begin; and the looks
// for the user's read marks and for the service's files (fenwold.ini,
// special.cnf and the service's own), none of which is there. Names are
// expanded as the program expands them. The log is closed after the timing,
// as the open leaves it open.
double OpenFloor(const std::string& dir, long* indexBytes) {
  static char buffer[1 << 22];
  auto expanded = [](const std::string& path) {
    char out[MAX_PATH];
    NormalisePath(path.c_str(), out, sizeof out);
    return std::string(out);
  };
  const std::string log = expanded(dir + "topic_open_bench.log"), ind = expanded(dir + "topic_open_bench.ind"),
                    thr = expanded(dir + "topic_open_bench.thr");
  char userDir[MAX_PATH], userInfo[MAX_PATH], ini[MAX_PATH];
  UserFilePath(g_app.userName, ".ui", userDir, sizeof userDir);
  JoinPath(userInfo, sizeof userInfo, {userDir, "topic_open_bench.log"});
  IniFilePath("fenwold.ini", ini, sizeof ini);
  const std::string looks[] = {expanded(userInfo), ini, expanded(dir + "special.cnf"),
                               expanded(dir + "net\\netint.cnf")};
  auto start = std::chrono::steady_clock::now();
  BeginWait();
  FILETIME when;
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILE* logFile = nullptr;
  int fd = _sopen(log.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0);
  if (fd >= 0) logFile = _fdopen(fd, "rb");
  if (logFile) {
    setvbuf(logFile, nullptr, _IONBF, 0);
    GetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(logFile))), nullptr, nullptr, &when);
  }
  *indexBytes = -1;
  fd = _sopen(ind.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYWR, 0);
  if (FILE* index = fd >= 0 ? _fdopen(fd, "rb") : nullptr) {
    setvbuf(index, nullptr, _IONBF, 0);
    GetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(index))), nullptr, nullptr, &when);
    if (logFile) GetFileSize(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(logFile))), nullptr);
    GetFileAttributesExA(thr.c_str(), GetFileExInfoStandard, &data);
    // Its size asked for, as the open knows it from the index's head: Wine
    // touches every page of the memory a read is given.
    const DWORD size = GetFileSize(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(index))), nullptr);
    *indexBytes = static_cast<long>(std::fread(buffer, 1, std::min<size_t>(size, sizeof buffer), index));
    std::fclose(index);
  }
  if (logFile) {
    std::fseek(logFile, -4096, SEEK_END);
    std::fread(buffer, 1, 4096, logFile);
  }
  for (const std::string& look : looks) GetFileAttributesExA(look.c_str(), GetFileExInfoStandard, &data);
  EndWait();
  double s = Seconds(start);
  if (logFile) std::fclose(logFile);
  return s;
}

// What an open spends reloading its service's configuration: the close
// before it left the configuration of no folder.
double ConfigurationReload() {
  LoadFolderConf("");
  auto start = std::chrono::steady_clock::now();
  LoadFolderConf("net");
  double s = Seconds(start);
  LoadFolderConf("");
  return s;
}

// Puts a service file and special.cnf in place, written some minutes ago as
// installed files are, so the reload below reads what a real one does.
void InstallServiceFiles(const std::string& dir) {
  CreateDirectoryA((dir + "net").c_str(), nullptr);
  const std::string files[2][2] = {
      {dir + "net\\net.cnf",
       "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\nA'&Fetch' FETCH fetch %c\r\nA'&Post' POST post %c\r\n"
       "x'&Admin' ADMIN admin\r\nm'&Moderate' MOD moderate %c\r\nrreply\r\nzcancel %n\r\n"},
      {dir + "special.cnf", "S'&Site' SITE site\r\n"}};
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULONGLONG t = ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) - 600ull * 10000000ull;
  FILETIME before = {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
  for (const auto& file : files) {
    HANDLE h = CreateFileA(file[0].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    DWORD wrote = 0;
    WriteFile(h, file[1].data(), static_cast<DWORD>(file[1].size()), &wrote, nullptr);
    SetFileTime(h, nullptr, nullptr, &before);
    CloseHandle(h);
  }
}

void RemoveServiceFiles(const std::string& dir) {
  DeleteFileA((dir + "net\\net.cnf").c_str());
  DeleteFileA((dir + "special.cnf").c_str());
  RemoveDirectoryA((dir + "net").c_str());
}

// A fresh copy of this program does one thing and writes its time and the
// message count to a file: "--fresh open" logopen of the stored index,
// "--fresh read" a plain read of it, "--fresh load" a read into memory,
// "--fresh floor" the least the open does (OpenFloor; the count is the
// bytes it read of the index).
double FreshProcess(const std::string& dir, const char* what, long* messages) {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string result = dir + "topic_open_bench.fresh";
  DeleteFileA(result.c_str());
  // Without its last backslash, which would quote the closing quote.
  std::string command = std::string("\"") + self + "\" --fresh " + what + " \"" + dir.substr(0, dir.size() - 1) + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  double seconds = -1;
  *messages = -1;
  if (FILE* f = std::fopen(result.c_str(), "rb")) {
    if (std::fscanf(f, "%lf %ld", &seconds, messages) != 2) seconds = -1;
    std::fclose(f);
  }
  DeleteFileA(result.c_str());
  return seconds;
}

int Quiet(HWND, const char* text, const char*, UINT) {
  std::fprintf(stderr, "box: %s\n", text);
  return IDOK;
}

void UseDirectory(const std::string& dir) {
  g_ui.messageBox = Quiet;
  lstrcpynA(g_app.dataDir, dir.c_str(), sizeof g_app.dataDir);
  InitDefaults();
  g_hconf.warned = true;  // no service configuration files beside the bench's log
  ConfRec rec = {};
  std::strcpy(rec.name, kFolder);
  std::strcpy(rec.baseName, "topic_open_bench.log");
  Conferences.SetSize(0);
  Conferences.Append(&rec);
}

// Where the bench works when given no directory. The program folds every
// name it opens to lower case, as it keeps its data directory's path. A
// case-insensitive file system finds such a name at once; Wine on a
// case-sensitive one searches each directory of the path whose name on disk
// has capitals for it (the temporary directory's "Temp"), some 15-30 us a file
// call, which is Wine's cost and not the open's. So the bench works where the
// path is lower case on disk: in the temporary directory when its path is,
// else at the root of its drive; in the temporary directory when that cannot
// be made. Empty when none can be.
std::string OwnDirectory() {
  const std::string temp = BenchTempPrefix() + "topic_open\\";
  std::string lower = temp;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != temp && temp.size() > 3 && temp[1] == ':') {
    const std::string root = temp.substr(0, 3) + "pl" + std::to_string(GetCurrentProcessId()) + "_topic_open\\";
    if (CreateDirectoryA(root.c_str(), nullptr)) return root;
  }
  return CreateDirectoryA(temp.c_str(), nullptr) ? temp : std::string();
}

int FreshRun(const char* what, std::string dir) {
  dir += '\\';
  UseDirectory(dir);
  // The program has its windows before it opens a topic: the window system's
  // start in this process (about 80 ms under Wine) is not the open's. Nor is
  // the first load of the wait cursor, which the program's start shows first
  // thing (about 1 ms under Wine).
  BeginWait();
  EndWait();
  long messages = 0;
  std::string ind = dir + "topic_open_bench.ind";
  double seconds = std::strcmp(what, "open") == 0    ? OpenAndClose(&messages)
                   : std::strcmp(what, "read") == 0  ? PlainRead(ind)
                   : std::strcmp(what, "floor") == 0 ? OpenFloor(dir, &messages)
                                                     : ReadIntoMemory(ind);
  FILE* f = std::fopen((dir + "topic_open_bench.fresh").c_str(), "wb");
  if (!f) return 1;
  std::fprintf(f, "%.9f %ld\n", seconds, messages);
  return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  InstallConferenceList();
  g_folderNameHooks = ProgramFolderNameHooks();  // as start-up installs it
  if (argc == 4 && std::strcmp(argv[1], "--fresh") == 0) return FreshRun(argv[2], argv[3]);
  long count = argc > 1 ? std::atol(argv[1]) : 100000;
  // Absolute: loading a service configuration changes the current directory.
  char full[MAX_PATH];
  const std::string own = argc > 2 ? std::string() : OwnDirectory();
  if (argc <= 2 && own.empty()) return 1;
  if (!GetFullPathNameA(argc > 2 ? argv[2] : own.c_str(), sizeof full, full, nullptr)) return 1;
  std::string dir = full;
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  UseDirectory(dir);
  // As in a fresh process below: the window system starts here, and the
  // wait cursor is loaded here, not in the first round's open, which is the
  // open's alone.
  BeginWait();
  EndWait();

  std::string log = dir + "topic_open_bench.log", ind = dir + "topic_open_bench.ind";
  FILE* out = std::fopen(log.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "cannot create %s\n", log.c_str());
    return 1;
  }
  for (long i = 1; i <= count; ++i) {
    std::string m = NewsMessage(i);
    std::fwrite(m.data(), 1, m.size(), out);
  }
  std::fclose(out);

  PlainRead(log);  // warm the file cache for both sides
  double raw = 1e9, rawLarge = 1e9, rebuild = 1e9, rawIndex = 1e9, open = 1e9, configuration = 1e9;
  double walkAlone = 1e9, walkIds = 1e9, openFloor = 1e9, rebuildFloor = 1e9;
  long floorWalked = 0;
  long floorBytes = 0;
  double rebuildOneThread = 1e9;
  // The first round's rebuilds: the workers' blocks are fresh memory then.
  double firstOneThread = 0, firstRebuild = 0;
  RebuildTimes split, splitOneThread;
  OpenTimes openSplit;
  long rebuilt = 0, rebuiltOneThread = 0, opened = 0, walked = 0, walkedIds = 0;
  bool sameFiles = true;
  for (int round = 0; round < 5; ++round) {
    DeleteFileA(ind.c_str());
    double r = PlainRead(log);
    double rl = PlainRead(log, 1 << 16);
    g_rebuildWalk.threads = 1;
    DeleteFileA(ind.c_str());
    double b1 = OpenAndClose(&rebuiltOneThread);
    if (b1 < rebuildOneThread) {
      rebuildOneThread = b1;
      splitOneThread = g_lastRebuildTimes;
    }
    const std::string oneThreadFiles = IndexFiles(dir);
    // The rebuild's floor at the sizes it wrote; the files it removes are
    // the floor's own, beside the rebuild's.
    const long long sizes[3] = {FileBytes(dir + "topic_open_bench.thr"), FileBytes(dir + "topic_open_bench.id"),
                                FileBytes(ind)};
    const double floorNow = RebuildFloor(dir, sizes, &floorWalked);
    if (floorNow >= 0) rebuildFloor = std::min(rebuildFloor, floorNow);
    g_rebuildWalk.threads = 0;
    DeleteFileA(ind.c_str());
    double b = OpenAndClose(&rebuilt);
    if (round == 0) firstOneThread = b1, firstRebuild = b;
    if (b < rebuild) split = g_lastRebuildTimes;
    if (IndexFiles(dir) != oneThreadFiles) sameFiles = false;
    walkAlone = std::min(walkAlone, WalkAlone(log, false, &walked));
    walkIds = std::min(walkIds, WalkAlone(log, true, &walkedIds));
    if (rl < rawLarge) rawLarge = rl;
    // The open and the read it is held to, alternated three times a round:
    // a single call under Wine varies by more than the open's own work.
    for (int again = 0; again < 3; ++again) {
      double ri = PlainRead(ind);
      double o = OpenAndClose(&opened);
      double f = OpenFloor(dir, &floorBytes);
      if (f < openFloor) openFloor = f;
      if (ri < rawIndex) rawIndex = ri;
      if (o < open) {
        open = o;
        openSplit = g_lastOpenTimes;
      }
    }
    double c = ConfigurationReload();
    if (c < configuration) configuration = c;
    if (r < raw) raw = r;
    if (b < rebuild) rebuild = b;
  }
  // The same reload with the service's files in place.
  InstallServiceFiles(dir);
  double installed = 1e9, installedOpen = 1e9;
  for (int round = 0; round < 5; ++round) {
    double c = ConfigurationReload();
    if (c < installed) installed = c;
    double o = OpenAndClose(&opened);
    if (o < installedOpen) installedOpen = o;
  }
  RemoveServiceFiles(dir);
  // The stored index, opened first thing in a fresh process.
  double freshOpen = 1e9, freshRead = 1e9, freshLoad = 1e9, freshFloor = 1e9;
  long freshOpened = -1, ignored = 0, freshFloorBytes = -1;
  for (int round = 0; round < 3; ++round) {
    double o = FreshProcess(dir, "open", &freshOpened);
    double r = FreshProcess(dir, "read", &ignored);
    double l = FreshProcess(dir, "load", &ignored);
    double f = FreshProcess(dir, "floor", &freshFloorBytes);
    if (o < 0 || r < 0 || l < 0 || f < 0 || freshOpened != count) break;
    if (f < freshFloor) freshFloor = f;
    if (l < freshLoad) freshLoad = l;
    if (o < freshOpen) freshOpen = o;
    if (r < freshRead) freshRead = r;
  }
  // One message read back from the rebuilt topic: its header names it.
  std::strcpy(g_topic.openName, kFolder);
  bool found = logopen() && scanmsg(count / 2 + 1) == 1 && g_logReader.remaining > 0;
  logclose();
  std::printf("messages: rebuilt %ld, opened %ld, first open in a fresh process %ld\n", rebuilt, opened, freshOpened);
  // The rebuild's walk reads the log in 64 KB blocks: the same reads, plainly,
  // are the like-for-like baseline; 8 KB reads (the reader's own blocks, more
  // calls) are shown beside it.
  std::printf(
      "rebuild through logopen %.3f s, plain read of the log in 64 KB reads (the walk's blocks) %.3f s: ratio %.2f "
      "(goal within 3)\n",
      rebuild, rawLarge, rawLarge > 0 ? rebuild / rawLarge : 0.0);
  std::printf("  plain read of the log in 8 KB reads %.3f s: ratio %.2f\n", raw, raw > 0 ? rebuild / raw : 0.0);
  std::printf(
      "  split of the best rebuild (walk on %d threads): walk with the records %.3f s, thread file %.4f s, id list "
      "sort and save %.4f s, index %.4f s, the rest of logopen %.4f s\n",
      split.threads, split.walk, split.threadFile, split.idList, split.index,
      rebuild - split.walk - split.threadFile - split.idList - split.index);
  std::printf(
      "  the rebuild's floor (its walk with the id list, then its three files written plainly and moved into "
      "place): %.3f s, %.2f times the read; the rebuild is %.2f times its floor%s\n",
      rebuildFloor, rawLarge > 0 ? rebuildFloor / rawLarge : 0.0, rebuildFloor > 0 ? rebuild / rebuildFloor : 0.0,
      split.threads > 1 ? " (the rebuild walked on several threads, the floor on one)" : "");
  BenchCheck(rebuildFloor < 1e9 && floorWalked == count, "the rebuild's floor walked %ld messages of %ld",
             floorWalked, count);
  std::printf(
      "rebuild with the walk on the calling thread alone %.3f s: ratio %.2f to the read; the walk on %d threads is "
      "%.2fx faster; the same files: %s\n",
      rebuildOneThread, rawLarge > 0 ? rebuildOneThread / rawLarge : 0.0, split.threads,
      rebuild > 0 ? rebuildOneThread / rebuild : 0.0, sameFiles ? "yes" : "NO");
  std::printf("  first round of the process: rebuild %.3f s on %d threads (ratio %.2f), %.3f s on one thread\n",
              firstRebuild, split.threads, rawLarge > 0 ? firstRebuild / rawLarge : 0.0, firstOneThread);
  std::printf(
      "  its split: walk with the records %.3f s, thread file %.4f s, id list sort and save %.4f s, index %.4f s\n",
      splitOneThread.walk, splitOneThread.threadFile, splitOneThread.idList, splitOneThread.index);
  std::printf(
      "  the walk alone on one thread %.3f s (ratio %.2f), with the id list filled %.3f s: the records beside the "
      "one-thread walk %.3f s, of which id list entries %.3f s\n",
      walkAlone, rawLarge > 0 ? walkAlone / rawLarge : 0.0, walkIds, splitOneThread.walk - walkAlone,
      walkIds - walkAlone);
  std::printf("logopen of the index %.4f s, plain read of the index %.4f s: ratio %.2f (goal within 2)\n", open,
              rawIndex, rawIndex > 0 ? open / rawIndex : 0.0);
  std::printf(
      "  split of the best open (microseconds): the log %.0f, the index file's open %.0f, its read and close %.0f, "
      "the log past the index %.0f, the read marks %.0f, the rest %.0f\n",
      openSplit.log * 1e6, openSplit.indexOpen * 1e6, openSplit.indexRead * 1e6, openSplit.logAfterIndex * 1e6,
      openSplit.readMarks * 1e6, openSplit.rest * 1e6);
  std::printf(
      "  the least the open does, its calls made plainly in its order (the floor) %.4f s: ratio %.2f to the read; "
      "the open is %.2fx its floor\n",
      openFloor, rawIndex > 0 ? openFloor / rawIndex : 0.0, openFloor > 0 ? open / openFloor : 0.0);
  // The configuration is the service configuration layer's, read file by
  // file and key by key; shown apart so the message base's share is clear.
  std::printf("  of which reloading the service configuration %.4f s; without it ratio %.2f\n", configuration,
              rawIndex > 0 ? (open - configuration) / rawIndex : 0.0);
  std::printf(
      "with a service file installed: logopen of the index %.4f s, ratio %.2f; reloading the service "
      "configuration %.4f s\n",
      installedOpen, rawIndex > 0 ? installedOpen / rawIndex : 0.0, installed);
  // The open has to put the index into memory the process never touched,
  // and under Wine the first touch of fresh memory costs more than the read:
  // a read into fresh memory of the same size is the like-for-like baseline;
  // a read into one reused buffer is shown beside it.
  std::printf(
      "first logopen of the index in a fresh process %.4f s, read of the index into fresh memory of its size in a "
      "fresh process %.4f s: ratio %.2f (goal within 2)\n",
      freshOpen, freshLoad, freshLoad > 0 ? freshOpen / freshLoad : 0.0);
  std::printf("  plain read of the index into a reused buffer in a fresh process %.4f s: ratio %.2f (information)\n",
              freshRead, freshRead > 0 ? freshOpen / freshRead : 0.0);
  std::printf(
      "  the least the open does (the floor) in a fresh process %.4f s: ratio %.2f to the read into fresh memory; the "
      "open is %.2fx its floor\n",
      freshFloor, freshLoad > 0 ? freshFloor / freshLoad : 0.0, freshFloor > 0 ? freshOpen / freshFloor : 0.0);
  WIN32_FILE_ATTRIBUTE_DATA indexData = {};
  const long indexSize = GetFileAttributesExA(ind.c_str(), GetFileExInfoStandard, &indexData)
                             ? static_cast<long>(indexData.nFileSizeLow)
                             : -2;
  DeleteFileA(log.c_str());
  DeleteFileA(ind.c_str());
  DeleteFileA((dir + "topic_open_bench.thr").c_str());
  DeleteFileA((dir + "topic_open_bench.id").c_str());
  if (argc <= 2) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    SetCurrentDirectoryA(temp);  // the configuration's load may have left it in ours
    RemoveDirectoryTree(own);
  }
  // A message dropped from the rebuild's walk.
  if (BenchPlant()) --rebuilt;
  BenchCheck(rebuilt == count && rebuiltOneThread == count && opened == count && freshOpened == count &&
                 walked == count && walkedIds == count,
             "%ld messages expected in every open: rebuilt %ld (%ld on one thread), opened %ld (%ld in a fresh "
             "process), walked %ld (%ld with the ids)",
             count, rebuilt, rebuiltOneThread, opened, freshOpened, walked, walkedIds);
  BenchCheck(floorBytes == indexSize && freshFloorBytes == indexSize,
             "the floor read %ld bytes of an index of %ld (%ld in a fresh process)", floorBytes, indexSize,
             freshFloorBytes);
  BenchCheck(sameFiles, "the walks on one and on several threads wrote different files");
  BenchCheck(found, "message %ld not found in the rebuilt topic", count / 2 + 1);
  return BenchExitCode();
}
