#include "msgbase/conf_files.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstring>

#include "core/fileio.h"
#include "core/text1252.h"
#include "msgbase/conf_list.h"

namespace {
// The process's hold of the lock: rdconf's and rdconfpuva's share it.
struct ConfListLock {
  FILE* file = nullptr;
  int holds = 0;
};
ConfListLock s_lock;

bool WriteTemp(const char* temp, VirtualArray& list, uint32_t header) {
  FILE* file = CreateTempBeside(temp);
  if (!file) return false;
  bool ok = WriteConfList(file, list, header);
  ok = CloseTemp(file) && ok;
  if (!ok) EraseFileOnce(temp);
  return ok;
}
}  // namespace

bool ReplaceConfList(const char* path, VirtualArray& list, uint32_t header) {
  return WriteFileSafely(path, [&](FILE* file) { return WriteConfList(file, list, header); });
}

bool RewriteHeldConfList(FILE* held, const char* path, VirtualArray& list, uint32_t header) {
  char temp[MAX_PATH];
  TempPathBeside(path, temp, sizeof temp);
  const bool written = WriteTemp(temp, list, header);
  // Given up only once the new list is whole, which then takes the old
  // one's place: stopped at any moment, the file is the old list or the new.
  fileclose(held);
  if (!written) return false;
  if (MoveOver(temp, path)) return true;
  EraseFileOnce(temp);
  return false;
}

bool LockConfList(const char* listPath, bool update) {
  if (s_lock.holds > 0) {
    ++s_lock.holds;
    return true;
  }
  char path[MAX_PATH];
  StrCopyN(path, listPath, sizeof path - 1);
  char* slash = std::strrchr(path, '\\');
  const size_t dir = slash ? static_cast<size_t>(slash - path) + 1 : 0;
  if (dir + sizeof kConfListLock > sizeof path) return false;
  std::memcpy(path + dir, kConfListLock, sizeof kConfListLock);
  s_lock.file = update ? fileopen(path, _O_RDWR | _O_CREAT | _O_BINARY, "r+b", LOCK_EXCLUSIVE | LOCK_QUIET)
                       : fileopen(path, _O_RDONLY | _O_CREAT | _O_BINARY, "rb", LOCK_DENY_WRITE | LOCK_QUIET);
  if (!s_lock.file) return false;
  s_lock.holds = 1;
  return true;
}

void UnlockConfList() {
  if (s_lock.holds <= 0 || --s_lock.holds > 0) return;
  fileclose(s_lock.file);
  s_lock.file = nullptr;
}
