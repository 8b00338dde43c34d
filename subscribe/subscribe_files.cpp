// The subscription files through the C library, for both builds; only the
// safe rewrite's calls differ (subscribe_safe_*.cpp).
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/text1252.h"
#include "subscribe/subscribe_lists.h"

// Each build defines this once; kDefaultSubscribeFileHooks takes its result during static
// initialisation.
const SafeWriteHooks* SubscribeDefaultSafeWrite();

namespace {
FILE* OpenRead(const char* path, bool* busy) {
  // errno is cleared first so that a stale EACCES is not read as busy.
  errno = 0;
  FILE* in = fopen(path, "rb");
  // Another instance's exclusive hold shows as access denied.
  if (busy) *busy = !in && errno == EACCES;
  return in;
}

bool Examine(const char* path, int64_t* size, time_t* modified) {
  struct stat info;
  // When stat fails, false is returned and both outputs are left untouched.
  if (stat(path, &info) != 0) return false;
  *size = info.st_size;
  *modified = info.st_mtime;
  return true;
}

bool SetModified(const char* path, time_t modified) {
  // Both the access time and the modification time are set to the same value.
  struct utimbuf times = {modified, modified};
  return utime(path, &times) == 0;
}

bool Remove(const char* path) { return std::remove(path) == 0; }

std::vector<std::string> NamFiles(const char* dir) {
  std::vector<std::string> names;
  std::error_code error;
  // A directory error ends the scan early, keeping whatever names were already found.
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Only plain file names are returned, with any-case ".nam" and at least one character before
    // it.
    if (name.size() > 4 && SameText1252(std::string_view(name).substr(name.size() - 4), ".nam")) names.push_back(name);
  }
  // Sorted by byte order, so the result does not depend on the directory's own order.
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

const SubscribeFileHooks kDefaultSubscribeFileHooks = {OpenRead, Examine,  SetModified,
                                                       Remove,   NamFiles, SubscribeDefaultSafeWrite()};
SubscribeFileHooks g_subscribeFileHooks = kDefaultSubscribeFileHooks;
