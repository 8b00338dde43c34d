// The program's moderator files: the locked opens of the file layer, the
// change test's time, the logged-in user.
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/folder_paths.h"
#include "core/safe_write.h"
#include "msgbase/change_detect.h"
#include "subscribe/moderators.h"

namespace {
std::string Path() { return DataDirPath("moderate.ww"); }
FILE* OpenEdit(const char* path) { return fopen_rw(path, FO_BINARY | FO_QUIET); }
FILE* OpenRead(const char* path) { return fopen_rlock(path, FO_BINARY | FO_QUIET); }
void Close(FILE* file) { fileclose(file); }
// The same time the change test reads.
bool Modified(const char* path, time_t* modified) {
  *modified = filetime(path);
  return *modified != static_cast<time_t>(-1);
}
void Seen(time_t modified) { g_moderateTime = modified; }
const char* UserName() { return g_app.userName; }
// No user list to choose from yet: as a cancelled choice.
bool NoChoice(char*, size_t) { return false; }
}  // namespace

const ModeratorListHooks kDefaultModeratorListHooks = {
    Path, OpenEdit, OpenRead, Close, Modified, Seen, UserName, NoChoice, &kDefaultSafeWriteHooks};
// A seam for the whole process, replaced by tests.
ModeratorListHooks g_moderatorListHooks = kDefaultModeratorListHooks;
