#include "core/safe_write.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
FILE* StdioCreateTemp(const char* temp) { return std::fopen(temp, "wb"); }
}  // namespace

bool StdioCloseTemp(FILE* file) {
  // The bytes still in the stream's buffer go now: a write that fails inside
  // fclose is not always reported by it (Wine's C library).
  bool ok = std::fflush(file) == 0;
  ok = std::ferror(file) == 0 && ok;
  return std::fclose(file) == 0 && ok;
}

bool StdioMoveOver(const char* from, const char* to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  return !error;
}

void StdioEraseTemp(const char* temp) { std::remove(temp); }

const SafeWriteHooks kStdioSafeWriteHooks = {StdioCreateTemp, StdioCloseTemp, StdioMoveOver, StdioEraseTemp};

void TempPathBeside(const char* path, char* out, size_t size) {
  if (size == 0) return;
  const char* slash = std::strrchr(path, '\\');
  const char* forward = std::strrchr(path, '/');
  if (forward && (!slash || forward > slash)) slash = forward;
  const char* dot = std::strrchr(path, '.');
  size_t stem = dot && (!slash || dot > slash) ? static_cast<size_t>(dot - path) : std::strlen(path);
  if (stem + 5 > size) {
    out[0] = 0;
    return;
  }
  std::memmove(out, path, stem);
  std::memcpy(out + stem, ".new", 5);
}

bool WriteFileSafelyVia(const char* path, const char* temp, const std::function<bool(FILE*)>& write,
                        const SafeWriteHooks& hooks) {
  if (!temp[0] || std::strcmp(temp, path) == 0) return false;
  FILE* file = hooks.createTemp(temp);
  if (!file) return false;
  bool ok = write(file);
  ok = std::fflush(file) == 0 && ok;
  ok = hooks.closeTemp(file) && ok;
  ok = ok && hooks.moveOver(temp, path);
  if (!ok) hooks.eraseTemp(temp);
  return ok;
}

bool WriteFileSafely(const char* path, const std::function<bool(FILE*)>& write, const SafeWriteHooks& hooks) {
  char temp[1024];
  TempPathBeside(path, temp, sizeof temp);
  return WriteFileSafelyVia(path, temp, write, hooks);
}
