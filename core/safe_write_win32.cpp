// The Windows calls of the safe rewrite.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>

#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/safe_write.h"

FILE* CreateTempBeside(const char* temp) {
  // Private to this write: one attempt, no retries for a name in use.
  char expanded[MAX_PATH];
  NormalisePath(temp, expanded, sizeof expanded);
  int fd = _sopen(expanded, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE* file = _fdopen(fd, "w+b");
  if (!file) _close(fd);
  return file;
}

bool CloseTemp(FILE* file) {
  // The bytes still in the stream's buffer go now: a write that fails inside
  // fclose is not always reported by it (Wine's C library).
  bool ok = std::fflush(file) == 0;
  ok = std::ferror(file) == 0 && ok;
  return std::fclose(file) == 0 && ok;
}

bool MoveToFreeName(const char* from, const char* to) { return MoveFileA(from, to) != 0; }

bool MoveOver(const char* from, const char* to) {
  char source[MAX_PATH], target[MAX_PATH];
  NormalisePath(from, source, sizeof source);
  NormalisePath(to, target, sizeof target);
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) break;
    Sleep(100);
  }
  return false;
}

bool ReplaceReadFile(const char* from, const char* to) {
  char source[MAX_PATH], target[MAX_PATH];
  if (NormalisePath(from, source, sizeof source) || NormalisePath(to, target, sizeof target)) return false;
  unsigned attempt = 1;
  for (;;) {
    if (MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) return false;
    // "~" and digits after the extension: never a name a reindex takes for a log.
    char aside[MAX_PATH];
    const int length = std::snprintf(aside, sizeof aside, "%s~%lx%lx", target, GetCurrentProcessId(), GetTickCount());
    if (length > 0 && static_cast<size_t>(length) < sizeof aside && MoveFileExA(target, aside, 0)) {
      if (MoveFileExA(source, target, MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(aside);
        DebugLogF("replaced %s while another program read it\n", target);
        return true;
      }
      MoveFileExA(aside, target, 0);
    }
    if (!WaitForHeldFile(to, &attempt)) return false;
  }
}

namespace {
void EraseTemp(const char* temp) { EraseFileOnce(temp); }
}  // namespace

const SafeWriteHooks kDefaultSafeWriteHooks = {CreateTempBeside, CloseTemp, MoveOver, EraseTemp};
