// The native build's moderator files: the C library, no user, no choice.
#include <sys/stat.h>

#include "core/safe_write.h"
#include "subscribe/moderators.h"

namespace {
// The bare name, so the file is looked for in the process's current directory.
std::string Path() { return "moderate.ww"; }
FILE* OpenEdit(const char* path) { return fopen(path, "r+b"); }
FILE* OpenRead(const char* path) { return fopen(path, "rb"); }
void Close(FILE* file) { fclose(file); }
// False when stat fails, leaving *modified untouched; otherwise the file's last write time.
bool Modified(const char* path, time_t* modified) {
  struct stat info;
  if (stat(path, &info) != 0) return false;
  *modified = info.st_mtime;
  return true;
}
// This build keeps no change-test time, so the seen time is dropped.
void Seen(time_t) {}
const char* NoUser() { return ""; }
bool NoChoice(char*, size_t) { return false; }
}  // namespace

const ModeratorListHooks kDefaultModeratorListHooks = {
    Path, OpenEdit, OpenRead, Close, Modified, Seen, NoUser, NoChoice, &kStdioSafeWriteHooks};
ModeratorListHooks g_moderatorListHooks = kDefaultModeratorListHooks;
