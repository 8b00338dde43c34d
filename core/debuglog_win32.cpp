#include "core/debuglog.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/appstate.h"
#include "core/fileio.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "resources/resource.h"

namespace {

// One debug file for the process.
char g_logPath[MAX_PATH] = "";

// The root of the drive that is current now, followed by the name.
void RootOfCurrentDrive(char* out, size_t size, const char* name) {
  char dir[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof dir, dir);
  char root[4] = "";
  std::memcpy(root, dir, 3);
  root[3] = 0;
  JoinPath(out, size, {root, name});
}

// "%d %b %Y %H:%M:%S" with English month names whatever the locale.
void TimeStamp(char* out, size_t size) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t now = time(nullptr);
  struct tm* t = localtime(&now);
  if (!t) {
    out[0] = 0;
    return;
  }
  std::snprintf(out, size, "%02d %s %04d %02d:%02d:%02d", t->tm_mday, kMonths[t->tm_mon], t->tm_year + 1900, t->tm_hour,
                t->tm_min, t->tm_sec);
}

}  // namespace

void DebugLog(const char* text) {
  if (!g_app.debugLog) return;
  if (!g_logPath[0]) RootOfCurrentDrive(g_logPath, sizeof g_logPath, "debug.txt");
  char stamp[32];
  TimeStamp(stamp, sizeof stamp);
  // Every program on the machine traces to this file: the whole line goes
  // in one append (the runtime's appends seek and write in pieces, and two
  // processes' lines came out cut into each other). Lines end in CR LF.
  std::string line = std::string(stamp) + " ";
  for (const char* c = text ? text : ""; *c; ++c) {
    if (*c == '\n') line += '\r';
    line += *c;
  }
  // A plain open: tracing reports no failure, and a file held by another
  // program loses the line.
  HANDLE file = CreateFileA(g_logPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // Writers take turns on a byte far past the end, which no reader touches;
  // the wait is bounded (another writer holds it for one line).
  OVERLAPPED turn = {};
  turn.OffsetHigh = 0x7FFFFFFF;
  bool locked = false;
  for (int attempt = 0; attempt < 200 && !locked; ++attempt) {
    locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &turn) != 0;
    if (!locked) Sleep(1);
  }
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  if (locked) UnlockFileEx(file, 0, 1, 0, &turn);
  CloseHandle(file);
}

void DebugLogF(const char* format, ...) {
  if (!g_app.debugLog) return;  // no formatting work while tracing is off
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  DebugLog(text);
}

const char* DebugLogPath() { return g_logPath; }

void CheckLogSizes() {
  struct ReportFile {
    char path[MAX_PATH];
    long threshold;
    int question;
  } files[3];
  RootOfCurrentDrive(files[0].path, MAX_PATH, "debug.txt");
  files[0].threshold = 5000000;
  files[0].question = IDS_DEBUG_LOG_LARGE;
  JoinPath(files[1].path, MAX_PATH, {g_app.dataDir, "import.log"});
  files[1].threshold = 1000000;
  files[1].question = IDS_IMPORT_LOG_LARGE;
  JoinPath(files[2].path, MAX_PATH, {g_app.dataDir, "postits.log"});
  files[2].threshold = 1000000;
  files[2].question = IDS_POSTITS_LOG_LARGE;
  for (auto& file : files) {
    FILE* f = fopen_r(file.path, FO_BINARY | FO_QUIET);
    if (!f) continue;
    fseek(f, 0, SEEK_END);
    long length = ftell(f);
    bool erase = length >= file.threshold + 1 && askyesnoid(file.question);
    fileclose(f);
    if (erase) EraseFile(file.path);
  }
}
