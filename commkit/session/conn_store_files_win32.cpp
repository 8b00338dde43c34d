// The toolbox's file calls on Windows, where a rename refuses an existing
// target: the new file is moved over the old one in one step.
#include <windows.h>

#include <share.h>

#include <cstdio>
#include <string>

#include "commkit/session/conn_store.h"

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

}  // namespace

const SafeWriteHooks kToolboxSafeWriteHooks = {CreateTempWaiting, StdioCloseTemp, MoveOverWaiting, StdioEraseTemp};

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
