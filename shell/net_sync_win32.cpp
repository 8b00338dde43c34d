// At start-up with "/sync": every Internet service directory gets the newest
// configuration file and list.ini. Each copy goes to a temporary file beside
// its target and replaces the target only once it is whole.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/safe_write.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "shell/net_sync.h"
#include "shell/options.h"

namespace {

NetDirFile FileAt(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return {};
  return {true,
          (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime};
}

std::string DataDir() {
  std::string dir = g_main.messagePath[0] ? g_main.messagePath : g_app.dataDir;
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

// The whole of the file at `from` into `out`; false when a read or write failed.
bool CopyStream(const char* from, FILE* out) {
  FILE* in = std::fopen(from, "rb");
  if (!in) return false;
  char buffer[65536];
  bool ok = true;
  for (size_t got; ok && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    ok = std::fwrite(buffer, 1, got, out) == got;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  return ok;
}

}  // namespace

void SyncNetServiceConfig() {
  const std::string data = DataDir();
  if (data.empty()) return;
  std::vector<NetDirFiles> dirs;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((data + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || std::strchr(found.cFileName, '.') ||
        !IsServiceDir(found.cFileName) || !sameservice(found.cFileName, "net"))
      continue;
    NetDirFiles d;
    d.name = found.cFileName;
    d.dir = data + d.name;
    d.intConfig = FileAt(d.dir + "\\" + NetIntConfigName(d.name));
    d.config = FileAt(d.dir + "\\" + d.name + ".cnf");
    d.list = FileAt(d.dir + "\\list.ini");
    dirs.push_back(d);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  for (const NetCopy& copy : PlanNetSync(dirs)) {
    // A failed copy leaves the old file as it was.
    if (!WriteFileSafely(copy.to.c_str(), [&](FILE* out) { return CopyStream(copy.from.c_str(), out); })) return;
  }
}
