// 20 topics of 5,000 messages of about 2 KB (threads of ten, of many ages) in
// a fresh data directory (the logs flushed, a settings file as a user's): a
// full reindex against reading the 20 logs with plain ReadFile calls, in
// rounds (each a plain read, then a reindex of the base as it was at first,
// its files of the round before removed untimed, and then the reindex's
// floor), the median round's figures and the range of the rounds' ratios
// printed; then a prune that drops half the threads into
// an archive against copying the logs with plain file calls. Checks that the
// reindex listed every message, that every round wrote the same files byte
// for byte, and that the prune halved the base. The
// progress dialog's open, first paint and close (the close of a visible window
// waits for a window manager under Wine, about 2 s where none runs) is timed on
// its own (the median of five) and reported beside the work, which is the
// command less that figure.
// Usage: maintenance_bench [messages per topic [walk threads, 0 automatic [bytes per walk piece [rounds]]]]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_dir.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"

namespace {

constexpr int kTopics = 20;
constexpr DWORD kBuffer = 64 * 1024;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string DateDaysAgo(int days) {
  time_t when = std::time(nullptr) - static_cast<time_t>(days) * 86400;
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", std::gmtime(&when));
  return text;
}

// Thread t (of ten messages) is (7t + 150) % 200 days old (the first one old, as a pass looks at it first): about half the threads are older than 100 days.
std::string TopicLog(int topic, int messages) {
  std::string log;
  log.reserve(static_cast<size_t>(messages) * 2200);
  std::string folder = "quorl:bench/topic" + std::to_string(topic);
  for (int k = 1; k <= messages; ++k) {
    int thread = (k - 1) / 10;
    std::string body = "Subject: thread " + std::to_string(thread) + "\n\n";
    while (body.size() < 2000) body += "The text of a message of about two kilobytes, line after line.\n";
    log += "==========\n" + folder + " #" + std::to_string(k) + ", from poster" + std::to_string(k % 97) + ", " +
           std::to_string(body.size()) + " chars, " + DateDaysAgo((thread * 7 + 150) % 200) + "\n";
    if ((k - 1) % 10) log += "Comment to " + std::to_string(k - 1) + ".\n";
    log += "----------\n" + body;
  }
  return log;
}

std::string LogPath(const std::string& dir, int topic) { return dir + "quorl\\bench\\topic" + std::to_string(topic); }

long long PlainRead(const std::string& dir) {
  std::vector<char> buffer(kBuffer);
  long long total = 0;
  for (int t = 0; t < kTopics; ++t) {
    HANDLE file =
        CreateFileA(LogPath(dir, t).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD n = 0;
    while (ReadFile(file, buffer.data(), kBuffer, &n, nullptr) && n) total += n;
    CloseHandle(file);
  }
  return total;
}

// The least a reindex does, made plainly: each log read through in 64 KB
// reads, and each file the reindex wrote beside it (the index, the thread
// file and the id list, at the sizes it wrote) made, written in one call and
// closed. The walk's reading of each message, the folder list and the
// progress dialog are not in it. The files it writes are removed.
double ReindexFloor(const std::string& dir, long long* read) {
  std::vector<char> buffer(kBuffer);
  static std::string bytes;
  *read = 0;
  auto start = Clock::now();
  for (int t = 0; t < kTopics; ++t) {
    HANDLE file =
        CreateFileA(LogPath(dir, t).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD n = 0;
    while (ReadFile(file, buffer.data(), kBuffer, &n, nullptr) && n) *read += n;
    CloseHandle(file);
    for (const char* extension : {".ind", ".thr", ".id"}) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (!GetFileAttributesExA((LogPath(dir, t) + extension).c_str(), GetFileExInfoStandard, &data)) continue;
      if (bytes.size() < data.nFileSizeLow) bytes.assign(data.nFileSizeLow, 'x');
      HANDLE out = CreateFileA((LogPath(dir, t) + extension + "f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
      DWORD written = 0;
      WriteFile(out, bytes.data(), data.nFileSizeLow, &written, nullptr);
      CloseHandle(out);
    }
  }
  const double seconds = Seconds(start);
  for (int t = 0; t < kTopics; ++t)
    for (const char* extension : {".ind", ".thr", ".id"}) DeleteFileA((LogPath(dir, t) + extension + "f").c_str());
  return seconds;
}

// The copy's share spent waiting for its flushes, printed as information:
// on a busy disk it is most of the copy.
double g_copyFlushSeconds = 0;

long long PlainCopy(const std::string& dir) {
  std::vector<char> buffer(kBuffer);
  long long total = 0;
  for (int t = 0; t < kTopics; ++t) {
    std::string from = LogPath(dir, t), to = from + ".copy";
    HANDLE in = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0, written = 0;
    while (ReadFile(in, buffer.data(), kBuffer, &n, nullptr) && n) {
      WriteFile(out, buffer.data(), n, &written, nullptr);
      total += written;
    }
    auto flushed = Clock::now();
    FlushFileBuffers(out);
    g_copyFlushSeconds += Seconds(flushed);
    CloseHandle(in);
    CloseHandle(out);
    DeleteFileA(to.c_str());
  }
  return total;
}

// What a reindex writes (the folder list, and each topic's index, thread
// file and id list), each file's FNV-1a by name, for the rounds' comparison.
std::vector<std::pair<std::string, uint64_t>> WrittenFiles(const std::string& dir) {
  std::vector<std::pair<std::string, uint64_t>> files;
  auto add = [&](const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    uint64_t hash = 1469598103934665603ull;
    std::vector<unsigned char> buffer(kBuffer);
    DWORD n = 0;
    while (ReadFile(f, buffer.data(), kBuffer, &n, nullptr) && n)
      for (DWORD i = 0; i < n; ++i) hash = (hash ^ buffer[i]) * 1099511628211ull;
    CloseHandle(f);
    files.emplace_back(path.substr(dir.size()), hash);
  };
  add(dir + "conf.ww");
  for (int t = 0; t < kTopics; ++t)
    for (const char* extension : {".ind", ".thr", ".id"}) add(LogPath(dir, t) + extension);
  return files;
}

// The base as it was before the first reindex: no list, no index, thread
// file or id list.
void ForgetReindex(const std::string& dir) {
  for (const char* name : {"conf.ww", "confww.bak", "confnew.ww"}) DeleteFileA((dir + name).c_str());
  for (int t = 0; t < kTopics; ++t)
    for (const char* extension : {".ind", ".thr", ".id", ".ond"}) DeleteFileA((LogPath(dir, t) + extension).c_str());
}

long long FileBytes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The dialog shown is also painted: the command's first pump of the queue
// paints it, which is the dialog's cost rather than the work's.
double DialogOpenAndClose() {
  auto start = Clock::now();
  CreateScanDialog("Bench");
  for (int i = 0; i < 16 && HIWORD(GetQueueStatus(QS_ALLINPUT)); ++i) PumpMessages();
  DestroyScanDialog();
  g_app.cancelTask = false;
  return Seconds(start);
}

void WrittenLongAgo(const std::string& path) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t;
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= 3600ull * 10000000ull;
  FILETIME when = {t.LowPart, t.HighPart};
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(h, nullptr, nullptr, &when);
  CloseHandle(h);
}

int Quiet(HWND, const char* text, const char*, UINT) {
  std::fprintf(stderr, "box: %s\n", text);
  return IDOK;
}

}  // namespace

int main(int argc, char** argv) {
  InstallConferenceList();
  g_messageBaseHooks.longOperation = MaintenanceRunning;
  const int messages = argc > 1 ? std::atoi(argv[1]) : 5000;
  if (argc > 2) g_rebuildWalk.threads = std::atoi(argv[2]);
  if (argc > 3) g_rebuildWalk.pieceBytes = std::atol(argv[3]);
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string dir = std::string(temp) + "pl_maint_bench_" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  CreateDirectoryA((dir + "quorl").c_str(), nullptr);
  CreateDirectoryA((dir + "quorl\\bench").c_str(), nullptr);
  if (FILE* cnf = std::fopen((dir + "quorl\\quorl.cnf").c_str(), "wb")) std::fclose(cnf);
  // The settings file as a user's stands: the service has its account, and
  // the file was written long before.
  FILE* ini = std::fopen((dir + "fenwold.ini").c_str(), "wb");
  std::fputs("[Service quorl]\r\nName=bench\r\n"
             "[Prune]\r\nDefault Days=100\r\nFirst Prune=NO\r\nFilename=archive_%s.txt\r\n",
             ini);
  std::fclose(ini);
  WrittenLongAgo(dir + "fenwold.ini");
  long long bytes = 0;
  for (int t = 0; t < kTopics; ++t) {
    std::string log = TopicLog(t, messages);
    // Flushed here, so that neither the read nor the reindex shares the disk
    // with the system writing these bytes back.
    HANDLE f = CreateFileA(LogPath(dir, t).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, log.data(), static_cast<DWORD>(log.size()), &written, nullptr);
    FlushFileBuffers(f);
    CloseHandle(f);
    bytes += static_cast<long long>(log.size());
  }
  lstrcpynA(g_app.dataDir, dir.c_str(), sizeof g_app.dataDir);
  InitDefaults();
  lstrcpynA(g_main.messagePath, dir.c_str(), sizeof g_main.messagePath);
  lstrcpynA(g_main.messagePathExpanded, dir.c_str(), sizeof g_main.messagePathExpanded);
  g_hconf.warned = true;
  g_app.unattended = true;
  g_ui.messageBox = Quiet;

  // The process's first window also starts Wine's desktop: not the dialog's cost.
  const double firstWindow = DialogOpenAndClose();
  // The median of a few: one open and close varies by a third from run to run.
  std::vector<double> dialogs;
  for (int i = 0; i < 5; ++i) dialogs.push_back(DialogOpenAndClose());
  std::sort(dialogs.begin(), dialogs.end());
  const double dialog = dialogs[dialogs.size() / 2];
  // Rounds, each a plain read and then a reindex of the base as it was at
  // first: one run on a busy machine varies by half.
  struct Round {
    double read = 0, reindex = 0, floor = 0;
    RebuildTimes split;
    ReindexTimes steps;
    int threads = 0;
  };
  std::vector<Round> done;
  long long read = 0;
  int rebuilt = 1;
  long total = 0;
  std::vector<std::pair<std::string, uint64_t>> firstFiles;
  bool sameFiles = true;
  long long floorRead = bytes;
  for (int r = 0; r < rounds; ++r) {
    if (r > 0) ForgetReindex(dir);
    Round round;
    auto start = Clock::now();
    read = PlainRead(dir);
    round.read = Seconds(start);
    g_rebuildTotals = RebuildTimes{};
    g_reindexTimes = ReindexTimes{};
    start = Clock::now();
    rebuilt = std::min(rebuilt, RebuildMessageBase(false));
    round.reindex = Seconds(start);
    round.split = g_rebuildTotals;
    round.steps = g_reindexTimes;
    round.threads = g_lastRebuildTimes.threads;
    long long floorBytes = 0;
    round.floor = ReindexFloor(dir, &floorBytes);
    if (floorBytes != bytes) floorRead = floorBytes;
    done.push_back(round);
    total = 0;
    for (int i = 0; i < Conferences.Count(); ++i) {
      auto* rec = static_cast<ConfRec*>(Conferences.At(i));
      total += rec->last - rec->first + 1;
    }
    std::vector<std::pair<std::string, uint64_t>> files = WrittenFiles(dir);
    if (r == 0) firstFiles = files;
    if (BenchPlant() && r == rounds - 1 && !files.empty()) ++files.back().second;  // a byte the last round got wrong
    if (r > 0 && files != firstFiles) sameFiles = false;
  }
  // The round of the median ratio stands for the run; the range beside it.
  std::vector<size_t> order(done.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto ratioOf = [&](const Round& r) { return std::max(0.0, r.reindex - dialog) / r.read; };
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ratioOf(done[a]) < ratioOf(done[b]); });
  const Round& median = done[order[order.size() / 2]];
  const double lowest = ratioOf(done[order.front()]), highest = ratioOf(done[order.back()]);
  const double readSeconds = median.read, reindexSeconds = median.reindex;
  const RebuildTimes reindexSplit = median.split;
  const ReindexTimes reindexSteps = median.steps;
  const int reindexThreads = median.threads;
  if (BenchPlant()) --total;  // a message the reindex lost
  bool reindexOk = rebuilt == 1 && read == bytes && total == static_cast<long>(kTopics) * messages;

  const double floorSeconds = median.floor;
  auto start = Clock::now();
  long long copied = PlainCopy(dir);
  double copySeconds = Seconds(start);
  g_lastRebuildTimes.walk = -1;
  start = Clock::now();
  PruneMessageBase(false);
  double pruneSeconds = Seconds(start);
  // The pruned logs' indexes come from the kept messages' records; a walk
  // here means some folder was read again.
  const bool pruneWalked = g_lastRebuildTimes.walk >= 0;
  long long left = 0;
  for (int t = 0; t < kTopics; ++t) left += FileBytes(LogPath(dir, t));
  long long archived = FileBytes(dir + "archive_quorl.txt");
  bool pruneOk = copied == bytes && left > bytes * 4 / 10 && left < bytes * 6 / 10 && archived + left >= bytes;

  RemoveDirectoryTree(dir);

  const double reindexWork = std::max(0.0, reindexSeconds - dialog);
  const double pruneWork = std::max(0.0, pruneSeconds - dialog);
  std::printf("progress dialog open, first paint and close: %.3f s (the process's first window %.3f s)\n", dialog,
              firstWindow);
  std::printf("reindex of %d topics x %d messages (%.1f MB): %.3f s of work (%.3f s with the dialog); plain read %.3f s;"
              " ratio %.2f (goal 4)%s\n",
              kTopics, messages, bytes / 1048576.0, reindexWork, reindexSeconds, readSeconds,
              reindexWork / readSeconds, reindexOk ? "" : "  RESULTS WRONG");
  std::printf("  the median of %d rounds (each a plain read, then the reindex); their ratios range %.2f-%.2f\n",
              rounds, lowest, highest);
  // Every second of the reindex, by where the command spent it: the
  // rebuilds' own parts inside the folders' opens, the rest of each open and
  // close and of each folder's turn, and the command's steps around them.
  const double rebuilds = reindexSplit.walk + reindexSplit.threadFile + reindexSplit.idList + reindexSplit.index;
  const double steps = reindexSteps.claim + reindexSteps.listRead + reindexSteps.findLogs + reindexSteps.folders +
                       reindexSteps.listWrite + reindexSteps.dialog;
  std::printf("  of it: log walks %.3f s (%d threads when walked in place; %d workers walk the next logs ahead), thread files %.3f s, id lists %.3f s, indexes %.3f s\n",
              reindexSplit.walk, reindexThreads, RebuildWalksAhead(), reindexSplit.threadFile, reindexSplit.idList,
              reindexSplit.index);
  std::printf("  the folders' opens beyond their rebuilds %.3f s, their closes %.3f s, the rest of their turns %.3f s\n",
              reindexSteps.opens - rebuilds, reindexSteps.closes,
              reindexSteps.folders - reindexSteps.opens - reindexSteps.closes);
  std::printf("  the base claimed %.3f s, the folder list read and its names %.3f s, the logs found %.3f s, the list "
              "written %.3f s, the dialog %.3f s; not in any of these %.3f s\n",
              reindexSteps.claim, reindexSteps.listRead, reindexSteps.findLogs, reindexSteps.listWrite,
              reindexSteps.dialog, reindexSeconds - steps);
  std::printf("  the reindex's floor (each log read and its files written plainly, the walk's work not in it): %.3f s, "
              "%.2f times the plain read; the reindex's work is %.2f times its floor\n",
              floorSeconds, floorSeconds / readSeconds, reindexWork / floorSeconds);
  std::printf("prune of half the threads into an archive: %.3f s of work (%.3f s with the dialog); plain copy %.3f s;"
              " ratio %.2f (goal 3)%s\n",
              pruneWork, pruneSeconds, copySeconds, pruneWork / copySeconds, pruneOk ? "" : "  RESULTS WRONG");
  std::printf("prune: a log read again to index it: %s\n", pruneWalked ? "yes" : "no");
  std::printf("plain copy's flushes: %.3f s of its %.3f s\n", g_copyFlushSeconds, copySeconds);
  BenchCheck(floorRead == bytes, "the reindex's floor read %lld bytes of %lld", floorRead, bytes);
  BenchCheck(sameFiles, "every round of the reindex wrote the files of the first, byte for byte");
  BenchCheck(reindexOk, "the reindex: %ld messages, %lld bytes read of %lld (%d topics of %d messages expected)",
             total, read, bytes, kTopics, messages);
  BenchCheck(pruneOk, "the prune: %lld bytes left and %lld archived of %lld", left, archived, bytes);
  return BenchExitCode();
}
