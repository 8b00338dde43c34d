/*
 * Builds paths under the data directory held in g_app.dataDir. It also rewrites a chosen path into
 * the form kept in settings: relative to the data directory's drive, or, when the data directory
 * is a network path, starting with the drive's connection.
 */
#include "core/folder_paths.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/appstate.h"
#include "core/fileio.h"
#include "core/paths.h"
#include "core/folder_names.h"
#include "core/service_keys.h"
#include "core/text1252.h"

std::string ServiceDir(const std::string& service) { return std::string(g_app.dataDir) + service + "\\"; }

std::string DataDirPath(std::initializer_list<const char*> parts) {
  char path[MAX_PATH];
  // Each part is joined onto the result so far in a second buffer, so JoinPath never reads and
  // writes the same array. Any join that fails empties the whole result.
  if (!JoinPath(path, sizeof path, {g_app.dataDir})) return "";
  for (const char* part : parts) {
    char longer[MAX_PATH];
    if (!JoinPath(longer, sizeof longer, {path, part})) return "";
    std::memcpy(path, longer, sizeof path);
  }
  return path;
}

std::string UserFilePath(const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%.8s.%s", g_app.userName, extension);
  return DataDirPath({name});
}

char* bscname(char* out, size_t size) {
  if (size == 0) return out;
  char key[SERVICE_KEY_MAX + 1] = "";
  const char* open = OpenFolderNameOrNull();
  getservice(key, open);
  char name[16];
  // At most 8 key characters, plus ".bsc" and the null, take 13 bytes, which fits in name.
  snprintf(name, sizeof name, "%.8s.bsc", key);
  JoinPath(out, size, {g_app.dataDir, key, name});
  return out;
}

int MakeStoredPath(char* path, size_t size) {
  auto hasDrive = [](const char* p) { return IsAlpha1252(static_cast<unsigned char>(p[0])) && p[1] == ':'; };
  if (!path || !hasDrive(path)) return 1;
  const char* dataDir = g_app.dataDir;
  if (hasDrive(dataDir) &&
      ToUpper1252(static_cast<unsigned char>(dataDir[0])) == ToUpper1252(static_cast<unsigned char>(path[0]))) {
    // The path is on the same drive as the data directory, with letters compared case-folded.
    // "d:\maps\a.bsc" against "D:\data\" drops 3 bytes and becomes "maps\a.bsc"; a drive-relative
    // "D:a.bsc" drops 2.
    size_t cut = path[2] == '\\' ? 3 : 2;
    std::memmove(path, path + cut, std::strlen(path + cut) + 1);
    return 0;
  }
  // The connection lookup is tried only when the data directory starts with two backslashes, as a
  // UNC path does.
  if (dataDir[0] != '\\' || dataDir[1] != '\\') return 1;
  path[0] = static_cast<char>(ToUpper1252(static_cast<unsigned char>(path[0])));
  char drive[3] = {path[0], ':', 0};
  char remote[MAX_PATH];
  DWORD length = sizeof remote;
  if (GetNetConnection(drive, remote, &length) != NO_ERROR) return 1;
  remote[sizeof remote - 1] = 0;
  char joined[2 * MAX_PATH];
  snprintf(joined, sizeof joined, "%s%s", remote, path + 2);
  // A result that does not fit stays as it was rather than cut.
  if (std::strlen(joined) >= size) return 1;
  std::strcpy(path, joined);
  return 0;
}
