#include "core/folder_paths.h"
#include "msgbase/change_detect.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/resstr.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/user_folders.h"

// One per process: the times the open topic and the moderator list were last read, for every window to compare.
time_t g_logTime = -1;
time_t g_moderateTime = -1;

const ImportProgramSeam kDefaultImportProgramSeam = {
    [](const char* commandLine, UINT show) -> UINT { return WinExec(commandLine, show); },
};
// A seam for the whole process, replaced by tests.
ImportProgramSeam g_importProgram = kDefaultImportProgramSeam;

namespace {

// The program's directory with its trailing backslash.
std::string ProgramDir() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir = path;
  size_t slash = dir.rfind('\\');
  return slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
}

}  // namespace

int confchanged() {
  std::string path = DataDirPath({"confnew.ww"});
  // To the system's own unit, not the second: the import program and a
  // connection's end can both touch the marker within one second.
  long long now = filestamp(path.c_str());
  if (now == g_userMergeConfnewTime) return 0;
  DebugLogF("confchanged(): fn='%s', new=%lld, before=%lld\n", path.c_str(), now, g_userMergeConfnewTime);
  return 1;
}

int logchanged() {
  if (!CurrentFolder.Bound()) return 0;
  auto* folder = static_cast<const ConfRec*>(CurrentFolder.element);
  char base[sizeof folder->baseName + 1] = "";
  std::memcpy(base, folder->baseName, sizeof folder->baseName);
  std::string path = DataDirPath({base});
  time_t now = filetime(path.c_str());
  if (now == g_logTime) return 0;
  DebugLogF("logchanged(): fn='%s', new=%ld, before=%ld\n", path.c_str(), static_cast<long>(now),
            static_cast<long>(g_logTime));
  g_logTime = now;
  return 1;
}

int modchanged() {
  std::string path = DataDirPath({"moderate.ww"});
  time_t now = filetime(path.c_str());
  if (now == g_moderateTime) return 0;
  DebugLogF("modchanged(): fn='%s', new=%ld, before=%ld\n", path.c_str(), static_cast<long>(now),
            static_cast<long>(g_moderateTime));
  return 1;
}

uintptr_t RunImportProgram() {
  if (HWND window = FindWindowA("PLCheckClass", nullptr)) return reinterpret_cast<uintptr_t>(window);
  for (const char* name : {"IMPORT", "IMPORT.EXE", "IMPORT32.EXE"})
    if (HMODULE module = GetModuleHandleA(name)) return reinterpret_cast<uintptr_t>(module);

  // The import program takes the rest of its command line as the user name.
  char commandLine[MAX_PATH + 128];
  std::snprintf(commandLine, sizeof commandLine, "%simport%s.exe %s", ProgramDir().c_str(), "32", g_app.userName);
  UINT result = g_importProgram.start(commandLine, g_user.importToForeground ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE);
  if (result < 32 && result != 16) WarnBoxF("WinExec(%s) error %d", commandLine, static_cast<int>(result));
  return result;
}
