// An add-on tool that writes down every call: the raw command line and each
// word as the C runtime splits it, one call a block, in the file named by
// ADDTOOL_LOG. Event 8 (install) puts itself into the program INI file's
// Addons list and writes its own section. ADDTOOL_SLEEP_MS makes a call last
// that long; ADDTOOL_EXIT makes it end with that code.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Env(const char* name) {
  char value[MAX_PATH] = "";
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n && n < sizeof value ? value : "";
}

void Register(const std::string& ini) {
  char addons[512] = "";
  GetPrivateProfileStringA("Main", "Addons", "", addons, sizeof addons, ini.c_str());
  std::string list = addons;
  if (list.find("addtool") == std::string::npos) list = list.empty() ? "addtool" : list + ",addtool";
  WritePrivateProfileStringA("Main", "Addons", list.c_str(), ini.c_str());
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  WritePrivateProfileStringA("Addon.addtool", "Program", self, ini.c_str());
  WritePrivateProfileStringA("Addon.addtool", "Menu", "Add Tool", ini.c_str());
  WritePrivateProfileStringA("Addon.addtool", "Description", "The stand-in tool", ini.c_str());
  WritePrivateProfileStringA("Addon.addtool", "HotKey", "F9", ini.c_str());
  WritePrivateProfileStringA("Addon.addtool", "Flags", "11", ini.c_str());
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::string log = Env("ADDTOOL_LOG");
  if (!log.empty()) {
    // Appending in one write keeps the blocks of tools running at once apart.
    std::string block = std::string("line: ") + GetCommandLineA() + "\n";
    for (int i = 1; i < __argc; ++i) block += "word " + std::to_string(i) + ": " + __argv[i] + "\n";
    block += "end\n";
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 200 && file == INVALID_HANDLE_VALUE; ++tries) {
      file = CreateFileA(log.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) Sleep(20);
    }
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
      CloseHandle(file);
    }
  }
  if (__argc > 3 && std::strcmp(__argv[3], "8") == 0) {
    std::string ini = Env("ADDTOOL_INI");
    if (ini.empty()) {
      char dir[MAX_PATH] = "";
      GetCurrentDirectoryA(sizeof dir, dir);
      ini = std::string(dir) + "\\fenwold.ini";
    }
    Register(ini);
  }
  std::string sleep = Env("ADDTOOL_SLEEP_MS");
  if (!sleep.empty()) Sleep(static_cast<DWORD>(std::atol(sleep.c_str())));
  std::string code = Env("ADDTOOL_EXIT");
  return code.empty() ? 0 : std::atoi(code.c_str());
}
