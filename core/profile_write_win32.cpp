// The program's profile writes: whole-file rewrites through the safe rewrite.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/profile_write.h"

namespace {

// Another writer of the same file holds its temporary file only for the time
// of one rewrite; waiting for it keeps both changes.
FILE* CreateTempWaiting(const char* temp) {
  for (int attempt = 0;; ++attempt) {
    if (FILE* file = CreateTempBeside(temp)) return file;
    if (attempt == 40) return nullptr;
    Sleep(50);
  }
}

// Where the profile calls take the file: a bare name is in the Windows
// directory.
std::string ProfileFilePath(const char* path) {
  if (std::strpbrk(path, "\\/:")) return path;
  char directory[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryA(directory, sizeof directory);
  if (length == 0 || length >= sizeof directory) return path;
  std::string joined = directory;
  if (joined.back() != '\\') joined += '\\';
  return joined + path;
}

// A file in UTF-16 the profile calls convert on their own; its bytes cannot
// be changed as text of the system's code page.
bool IsWideFile(const std::string& path) {
  unsigned char head[2] = {};
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return got == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
}

}  // namespace

bool WriteProfileKeys(const char* path, const ProfileChange* changes, size_t count) {
  const std::string file = ProfileFilePath(path);
  bool ok;
  if (IsWideFile(file)) {
    ok = true;
    for (size_t i = 0; i < count; ++i)
      ok = WritePrivateProfileStringA(changes[i].section, changes[i].key, changes[i].value, file.c_str()) && ok;
  } else {
    SafeWriteHooks hooks = kDefaultSafeWriteHooks;
    hooks.createTemp = CreateTempWaiting;
    ok = WriteProfileChanges(file.c_str(), changes, count, hooks);
  }
  // The profile calls of this process may hold the file as it was read last;
  // a file replaced within the same tick of the file clock would look
  // unchanged to them.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
  return ok;
}

int WriteProfileKey(const char* section, const char* key, const char* value, const char* path) {
  if (!section) return WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
  const ProfileChange change = {section, key, value};
  return WriteProfileKeys(path, &change, 1) ? 1 : 0;
}
