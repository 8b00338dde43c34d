#include "spell/spellfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <sys/locking.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

FILE* spellOpen(const char* path, int mode) {
  static const char* const kModes[] = {"rb", "wb", "w+b", "rt", "wt"};
  if (mode < 0 || mode > 4 || !path || !*path) return nullptr;
#if defined(_WIN32)
  return fopen(path, kModes[mode]);
#else
  // The host library has no text mode; "rt" and "wt" mean "r" and "w".
  static const char* const kHostModes[] = {"rb", "wb", "w+b", "r", "w"};
  (void)kModes;
  return fopen(path, kHostModes[mode]);
#endif
}

void spellClose(FILE* file) {
  if (file) fclose(file);
}

size_t spellRead(FILE* file, void* buffer, size_t size) { return fread(buffer, 1, size, file); }

bool spellReadLine(FILE* file, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

long spellWriteLine(FILE* file, const char* text) {
  size_t n = strlen(text);
  if (fwrite(text, 1, n, file) != n || fputc('\n', file) == EOF) return -1;
  return static_cast<long>(n);
}

int spellSeek(FILE* file, long offset) { return fseek(file, offset, SEEK_SET); }

long spellFileSize(FILE* file) {
  long here = ftell(file);
  if (here < 0 || fseek(file, 0, SEEK_END) != 0) return -1;
  long size = ftell(file);
  fseek(file, here, SEEK_SET);
  return size;
}

uint32_t spellFileTime(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return 0;
  return static_cast<uint32_t>(st.st_mtime);
}

bool spellFileExists(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0;
}

namespace {

constexpr int kLockTries = 1000;  // 10 ms apart: about ten seconds in all
// Temporary names are drawn for the whole process, whichever thread asks.
std::atomic<unsigned> g_tempCounter{0};

int ProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

std::string DirectoryOf(const char* path) {
  std::string p(path);
  size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

}  // namespace

// The side file is removed when its lock is given up, so none is left behind
// once every record is closed. A waiter may thus hold the lock on a side file
// that its last owner has just removed: it counts only when it is still the
// file of that name, else the wait goes on with the new one.
bool spellLock(const char* path, SpellLock& lock) {
  std::string lockPath = std::string(path) + ".lck";
#if defined(_WIN32)
  // Here an open side file cannot be removed (it is never shared for
  // deletion), so the one locked is always the one of that name.
  int fd = -1;
  for (int i = 0; i < kLockTries; ++i) {
    // While its last owner removes it the side file cannot be opened: the
    // lock is busy then, not broken.
    if (fd < 0) fd = _open(lockPath.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EACCES) return false;
    if (fd >= 0) {
      _lseek(fd, 0, SEEK_SET);
      if (_locking(fd, _LK_NBLCK, 1) == 0) {
        lock.fd = fd;
        lock.path = lockPath;
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd >= 0) _close(fd);
  return false;
#else
  int fd = -1;
  for (int i = 0; i < kLockTries; ++i) {
    if (fd < 0) fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat held, named;
      if (fstat(fd, &held) == 0 && stat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino) {
        lock.fd = fd;
        lock.path = lockPath;
        return true;
      }
      close(fd);  // removed by its owner meanwhile: lock the new one
      fd = -1;
      continue;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd >= 0) close(fd);
  return false;
#endif
}

void spellUnlock(SpellLock& lock) {
  if (lock.fd < 0) return;
#if defined(_WIN32)
  _lseek(lock.fd, 0, SEEK_SET);
  _locking(lock.fd, _LK_UNLCK, 1);
  _close(lock.fd);
  // Fails while another process has the side file open to wait for it: that
  // one removes it in its turn.
  remove(lock.path.c_str());
#else
  // Removed while still locked, so a waiter that gets the lock next sees
  // that its file is no longer the one of that name.
  unlink(lock.path.c_str());
  flock(lock.fd, LOCK_UN);
  close(lock.fd);
#endif
  lock.fd = -1;
  lock.path.clear();
}

FILE* spellCreateTemp(const char* path, std::string& tempPath) {
  std::string dir = DirectoryOf(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    snprintf(name, sizeof name, "SRN%05d%04u.TMP", ProcessId() % 100000, g_tempCounter++ % 10000);
    tempPath = dir + name;
#if defined(_WIN32)
    int fd = _open(tempPath.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      FILE* f = _fdopen(fd, "wt");
      if (!f) _close(fd), remove(tempPath.c_str());
      return f;
    }
#else
    int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      FILE* f = fdopen(fd, "w");
      if (!f) close(fd), remove(tempPath.c_str());
      return f;
    }
#endif
    if (errno != EEXIST) break;
  }
  tempPath.clear();
  return nullptr;
}

namespace {
FILE* OpenTextTemp(const char* temp) { return spellOpen(temp, 4); }
}  // namespace

const SafeWriteHooks kDefaultSpellRewriteHooks = {OpenTextTemp, StdioCloseTemp, StdioMoveOver, StdioEraseTemp};
// Spelled out, not copied from the default, so it is set before any other
// file's start-up code can save a lexicon.
SafeWriteHooks g_spellRewriteHooks = {OpenTextTemp, StdioCloseTemp, StdioMoveOver, StdioEraseTemp};

namespace {
// The timing log the whole process writes to, set once by its caller.
std::string g_logPath;
}

void timelogSetFile(const char* path) { g_logPath = path ? path : ""; }

void timelog(const char* format, ...) {
  if (g_logPath.empty()) return;
  FILE* f = fopen(g_logPath.c_str(), "a");
  if (!f) return;
  time_t now = time(nullptr);
  struct tm* t = localtime(&now);
  if (t) fprintf(f, "%02d:%02d:%02d ", t->tm_hour, t->tm_min, t->tm_sec);
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fputc('\n', f);
  fclose(f);
}
