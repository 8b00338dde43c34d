// The store's services where no system exists (native builds): keys compared
// by the 1252 lower-case map, the C library's files, the stdio safe rewrite.
#include <cstring>

#include "compose/addr_book.h"
#include "core/safe_write.h"
#include "core/text1252.h"

namespace {
bool Never() { return false; }
int ReadAll(const char* path, std::string* bytes) {
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
  const bool failed = ferror(f) != 0;
  fclose(f);
  return failed ? 0 : 1;
}
bool Replace(const char* path, const char* data, size_t size) {
  return WriteFileSafely(
      path, [&](FILE* f) { return fwrite(data, 1, size, f) == size; }, kStdioSafeWriteHooks);
}
}  // namespace

const AddrBookHooks kDefaultAddrBookHooks = {[](const char* a, const char* b) { return CompareNoCase1252(a, b); }, Never,
                                             ReadAll, Replace};
AddrBookHooks g_addrBookHooks = kDefaultAddrBookHooks;
