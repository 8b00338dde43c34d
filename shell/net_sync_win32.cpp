// At start-up with "/sync": every Internet service directory gets the newest
// configuration file and list.ini. Each copy goes to a temporary file beside
// its target and replaces the target only once it is whole.
#include <windows.h>

#include <cstring>

#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/folder_names.h"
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
    const std::string temp = copy.to + ".new";
    // A failed copy erases its own target, the temporary: the old file stays.
    if (!CopyFileChunked(copy.from.c_str(), temp.c_str())) return;
    if (!MoveFileExA(temp.c_str(), copy.to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      DeleteFileA(temp.c_str());
      return;
    }
  }
}
