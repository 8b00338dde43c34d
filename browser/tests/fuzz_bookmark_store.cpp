// An arbitrary bookmark file, read both as the user's bookmarks and as a set
// file: whatever is kept has a name and number that fit, and a save of the
// table reads back to the same table.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

#include "browser/bookmark_store.h"

namespace {
bool AnyFolder(const char*, long* first, long* last) {
  *first = 1;
  *last = 1000;
  return true;
}
const BookmarkFolderHooks kAny = {AnyFolder};

std::string Dump(const BookmarkTable& table) {
  std::string out;
  table.ForEach([&](const std::string& folder, int32_t number, uint32_t mask) {
    if (folder.empty() || folder.size() > kBookmarkFolderMax || number <= 0) __builtin_trap();
    if (mask & kBookmarkLastingBits) out += folder + " " + std::to_string(number) + " " + std::to_string(mask) + "\n";
  });
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char path[] = "/tmp/fuzz_bmk_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    unlink(path);
    return 0;
  }
  close(fd);
  // The same bytes as pasted message references.
  for (const PastedMessage& m : ParsePastedMessages(std::string_view(reinterpret_cast<const char*>(data), size)))
    if (m.folder.size() > kBookmarkFolderMax || m.number <= 0) __builtin_trap();
  for (bool keep : {false, true}) {
    BookmarkTable table;
    LoadBookmarkFile(path, keep, &table, kAny);
    BookmarkImport import;
    ImportBookmarkSet(path, BookmarkSetBit(3), &table, &import, kAny);
    const std::string before = Dump(table);
    if (!SaveBookmarkFile(path, table, kStdioSafeWriteHooks)) __builtin_trap();
    BookmarkTable again;
    BookmarkLoad load = LoadBookmarkFile(path, keep, &again, kAny);
    if (load.damaged || Dump(again) != before) __builtin_trap();
    if (before.empty()) break;  // the save erased the file
  }
  unlink(path);
  return 0;
}
