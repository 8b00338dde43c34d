// The message rules library: each entry writes down the nine arguments it was
// given (texts, or "(null)"; the flag; the window's class) in the file named
// by INTDLG32_LOG and shows a modal box that the caller waits for. The
// entries are C calls, exported by number only.
#include <windows.h>

#include <string>

namespace {

std::string Text(const char* text) { return text ? std::string("\"") + text + "\"" : "(null)"; }

int Entry(int ordinal, const char* dataDir, const char* user, const char* ini, const char* folder, const char* author,
          const char* subject, const char* service, DWORD flag, HWND window) {
  char cls[64] = "(none)";
  if (window) GetClassNameA(window, cls, sizeof cls);
  std::string line = "ordinal " + std::to_string(ordinal) + ": " + Text(dataDir) + " " + Text(user) + " " +
                     Text(ini) + " " + Text(folder) + " " + Text(author) + " " + Text(subject) + " " +
                     Text(service) + " " + std::to_string(flag & 0xffff) + " " + cls + "\n";
  char log[MAX_PATH] = "";
  DWORD n = GetEnvironmentVariableA("INTDLG32_LOG", log, sizeof log);
  if (n && n < sizeof log) {
    HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      CloseHandle(file);
    }
  }
  std::string title = "Message Rules " + std::to_string(ordinal);
  MessageBoxA(window, line.c_str(), title.c_str(), MB_OK);
  return 1;
}

}  // namespace

#define RULES_ENTRY(name, ordinal)                                                                                  \
  extern "C" int name(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f,   \
                      const char* g, DWORD flag, HWND window) {                                                   \
    return Entry(ordinal, a, b, c, d, e, f, g, flag, window);                                                     \
  }

RULES_ENTRY(RulesKill, 1)
RULES_ENTRY(RulesEdit, 2)
RULES_ENTRY(RulesGet, 5)
RULES_ENTRY(RulesRedirect, 13)
