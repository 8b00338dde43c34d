// Replacing a stored-connection file on Windows, where a rename refuses an
// existing target: the new file is moved over the old one in one step.
#include <windows.h>

#include <cstdio>
#include <string>

#include "commkit/session/conn_store.h"

bool StoreReplaceFile(const char* path, const std::string& bytes) {
  std::string temporary = std::string(path) + ".new";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  bool good = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  good = std::fflush(f) == 0 && good;
  good = std::fclose(f) == 0 && good;
  // A reader holding the file a moment (another instance reading its
  // settings) refuses the move; it is tried again a few times.
  for (int attempt = 0; good && attempt < 20; ++attempt) {
    if (MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
    Sleep(25);
  }
  DeleteFileA(temporary.c_str());
  return false;
}

std::string StoreInstalledEntry() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Dravenet\\Installed Connectoid", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  char name[81] = {};
  DWORD type = 0, size = sizeof name - 1;
  LONG result = RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return {};
  name[sizeof name - 1] = 0;
  return name;
}

char StorePathSeparator() { return '\\'; }
