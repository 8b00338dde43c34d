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
  if (!WriteTemp(temp, list, header)) return false;
  // Room first: once the file has its new length, overwriting cannot run out
  // of disk. The old tail past the new end stays; the count bounds the records.
  const long long needed = 10 + static_cast<long long>(list.Count()) * sizeof(ConfRec);
  int fd = _fileno(held);
  std::fflush(held);
  long long length = _filelengthi64(fd);
  if (length < 0 || (needed > length && _chsize_s(fd, needed) != 0)) {
    EraseFileOnce(temp);
    return false;
  }
  std::rewind(held);
  bool ok = WriteConfList(held, list, header) && std::ferror(held) == 0;
  // A failed overwrite leaves the complete list in the temporary file.
  if (ok) EraseFileOnce(temp);
  return ok;
}
