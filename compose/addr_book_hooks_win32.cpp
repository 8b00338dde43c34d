// The store's services on Windows: the system locale's comparison, the shared
// read of the file layer, the program's safe rewrite, the user's sort setting.
#include <windows.h>

#include "compose/addr_book.h"
#include "core/fileio.h"
#include "core/safe_write.h"
#include "core/user_settings.h"

namespace {
int CompareLocale(const char* a, const char* b) {
  return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) - 2;
}
bool SortFirst() { return g_user.addressBookSortFirst != 0; }
int ReadAll(const char* path, std::string* bytes) {
  FILE* f = fopen_r(path, FO_BINARY | FO_QUIET);
  if (!f) return -1;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
  const bool failed = ferror(f) != 0;
  fileclose(f);
  return failed ? 0 : 1;
}
bool Replace(const char* path, const char* data, size_t size) {
  return WriteFileSafely(path, [&](FILE* f) { return fwrite(data, 1, size, f) == size; });
}
}  // namespace

const AddrBookHooks kDefaultAddrBookHooks = {CompareLocale, SortFirst, ReadAll, Replace};
// A seam for the whole process, replaced by tests.
AddrBookHooks g_addrBookHooks = kDefaultAddrBookHooks;
