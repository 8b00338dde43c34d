/*
 * Writes a file through a temporary file beside it and then moves that over the original, and
 * changes several files as one through a journal of "<temp>\t<path>" lines. Each file step goes
 * through a hooks table, so the same order runs with the stdio calls here or any other table:
 * create, write, flush, close, move, and erase the temporary on failure. WriteFilesTogether runs
 * FinishFilesTogether before and after its own change, so a journal left by an interrupted change
 * is completed first.
 */
#include "core/safe_write.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
// "wb" truncates a temporary file left by an earlier attempt.
FILE* StdioCreateTemp(const char* temp) { return std::fopen(temp, "wb"); }
}  // namespace

bool StdioCloseTemp(FILE* file) {
  // The bytes still in the stream's buffer go now: a write that fails inside
  // fclose is not always reported by it (Wine's C library).
  bool ok = std::fflush(file) == 0;
  // The error flag also catches earlier writes that failed without the flush noticing.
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

// Only a dot after the last slash of either kind starts an extension: "dir.d\file" gives
// "dir.d\file.new" and "dir/x.txt" gives "dir/x.new". The 5 counts ".new" and its terminator.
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
  // memmove, since out may be the same buffer as path.
  std::memmove(out, path, stem);
  std::memcpy(out + stem, ".new", 5);
}

bool WriteFileSafelyVia(const char* path, const char* temp, const std::function<bool(FILE*)>& write,
                        const SafeWriteHooks& hooks) {
  // An empty name, from a TempPathBeside that did not fit, or a temporary equal to path is
  // refused, since creating it would truncate the very file it is meant to replace.
  if (!temp[0] || std::strcmp(temp, path) == 0) return false;
  FILE* file = hooks.createTemp(temp);
  if (!file) return false;
  bool ok = write(file);
  ok = std::fflush(file) == 0 && ok;
  ok = hooks.closeTemp(file) && ok;
  // The move happens only after writing, flushing and closing all succeeded; any failure erases
  // the temporary and the old file stays as it was.
  ok = ok && hooks.moveOver(temp, path);
  if (!ok) hooks.eraseTemp(temp);
  return ok;
}

bool WriteFileSafely(const char* path, const std::function<bool(FILE*)>& write, const SafeWriteHooks& hooks) {
  char temp[1024];
  TempPathBeside(path, temp, sizeof temp);
  return WriteFileSafelyVia(path, temp, write, hooks);
}

namespace {
bool FileThere(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}
}  // namespace

// No journal means nothing is pending. A read error returns false and keeps the journal. A pair
// whose temporary is gone was already moved and is skipped, as is a line without a tab. The
// journal is erased only when every move succeeded, so a failed one is retried next time.
bool FinishFilesTogether(const char* journal, const SafeWriteHooks& hooks) {
  FILE* in = std::fopen(journal, "rb");
  if (!in) return true;
  std::string text;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, n);
  const bool read = !std::ferror(in);
  std::fclose(in);
  if (!read) return false;
  // The journal is put in place whole, so each of its lines is whole:
  // "<new file>\t<file>\n".
  bool ok = true;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // A final line without a newline is still taken.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string temp = line.substr(0, tab), path = line.substr(tab + 1);
    if (FileThere(temp.c_str())) ok = hooks.moveOver(temp.c_str(), path.c_str()) && ok;
  }
  if (ok) hooks.eraseTemp(journal);
  return ok;
}

bool WriteFilesTogether(const char* journal, const std::vector<FileRewrite>& files, const SafeWriteHooks& hooks) {
  // A change stopped earlier is made whole before this one begins.
  if (!FinishFilesTogether(journal, hooks)) return false;
  std::vector<std::string> temps;
  bool ok = true;
  for (const FileRewrite& rewrite : files) {
    // Pushed before creating, so even a file that failed partway is erased on failure. The loop
    // stops at the first failure, and the journal is written only when all succeeded, through
    // WriteFileSafely, so it appears whole or not at all.
    temps.push_back(rewrite.path + "~");
    FILE* file = hooks.createTemp(temps.back().c_str());
    ok = file != nullptr;
    if (file) {
      ok = rewrite.write(file);
      ok = std::fflush(file) == 0 && ok;
      ok = hooks.closeTemp(file) && ok;
    }
    if (!ok) break;
  }
  std::string lines;
  for (size_t i = 0; i < temps.size(); ++i) lines += temps[i] + "\t" + files[i].path + "\n";
  ok = ok && WriteFileSafely(
                 journal, [&](FILE* out) { return std::fwrite(lines.data(), 1, lines.size(), out) == lines.size(); },
                 hooks);
  if (!ok) {
    for (const std::string& temp : temps) hooks.eraseTemp(temp.c_str());
    return false;
  }
  return FinishFilesTogether(journal, hooks);
}
