#include "toolbox_ini.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commkit/session/conn_store.h"
#include "core/profile_write.h"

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
  bool ok = WriteProfileChanges(path.c_str(), &change, 1, kToolboxSafeWriteHooks);
  // This process's profile calls may hold the file as last read; a file
  // replaced within one tick of the file clock would look unchanged to them.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
  return ok ? 1 : 0;
}
