#include "toolbox_ini.h"

#include <windows.h>

#include <share.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/profile_write.h"

namespace {

// Private to one save; another writer's save is over in moments, and waiting
// for it keeps both changes.
FILE* CreateTempWaiting(const char* temp) {
  for (int attempt = 0;; ++attempt) {
    if (FILE* file = _fsopen(temp, "wb", _SH_DENYRW)) return file;
    if (attempt == 40) return nullptr;
    Sleep(50);
  }
}

// A program reading the old file holds it for a moment.
bool MoveOverWaiting(const char* from, const char* to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    DWORD error = GetLastError();
    if (attempt == 50 ||
        (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION))
      return false;
    Sleep(100);
  }
}

const SafeWriteHooks kToolboxIniHooks = {CreateTempWaiting, StdioCloseTemp, MoveOverWaiting, StdioEraseTemp};

}  // namespace

int ToolboxIniWrite(const char* section, const char* key, const char* value, const char* file) {
  if (!section) return WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
  std::string path = file;
  if (!std::strpbrk(file, "\\/:")) {
    char directory[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryA(directory, sizeof directory);
    if (length == 0 || length >= sizeof directory) return 0;
    path = directory;
    if (path.back() != '\\') path += '\\';
    path += file;
  }
  const ProfileChange change = {section, key, value};
  bool ok = WriteProfileChanges(path.c_str(), &change, 1, kToolboxIniHooks);
  // This process's profile calls may hold the file as last read; a file
  // replaced within one tick of the file clock would look unchanged to them.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
  return ok ? 1 : 0;
}
