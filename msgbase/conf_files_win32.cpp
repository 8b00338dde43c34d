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
