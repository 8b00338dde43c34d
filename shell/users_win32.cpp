// The list of users logged in: a held lock file in the data directory is a
// user at work.
#include <windows.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/commands_hooks.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "resources/tools_ids.h"
#include "shell/admin_tools.h"
#include "shell/login.h"
#include "shell/users.h"

namespace {

std::string DataPath(const std::string& name) { return std::string(g_app.dataDir) + name; }

// The stored name of a user folder file; empty when it cannot be read.
std::string StoredUserName(const std::string& usrPath) {
  FILE* file = std::fopen(usrPath.c_str(), "rb");
  if (!file) return std::string();
  std::string bytes(USER_HEAD_SIZE, '\0');
  size_t got = std::fread(&bytes[0], 1, bytes.size(), file);
  std::fclose(file);
  UserHead head;
  if (got != bytes.size() || !ParseUserHead(bytes, &head)) return std::string();
  return head.name;
}

// Held means another process has it open: an exclusive open fails for a
// reason other than its absence.
bool LockIsHeld(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

void FillWhoList(HWND list) {
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(DataPath("*.ulk").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string lock = found.cFileName;
    if (lstrcmpiA(lock.c_str(), "import.ulk") == 0 || !LockIsHeld(DataPath(lock))) continue;
    std::string name = StoredUserName(DataPath(lock.substr(0, lock.find('.')) + ".usr"));
    if (name.empty()) continue;
    struct stat info = {};
    std::string when;
    if (stat(DataPath(lock).c_str(), &info) == 0) {
      time_t modified = info.st_mtime;
      if (const char* text = std::ctime(&modified)) when = text;
    }
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WhoLine(name, when).c_str()));
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

INT_PTR CALLBACK WhoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND list = GetDlgItem(dialog, IDC_USER_LIST);
      INT tabStop = 7 * 4;  // seven dialog base units, in template units
      SendMessageA(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
      BeginWait();
      FillWhoList(list);
      EndWait();
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

void ShowWho() { DialogBoxParamA(g_app.instance, "WHO", g_shell.frame, WhoProc, 0); }

// In administrator mode the mode ends without a question; otherwise the
// password is asked and compared as log-in compares passwords.
void ToggleAdministrator() {
  if (g_userRights.administratorMode) {
    g_userRights.administratorMode = false;
    return;
  }
  char typed[80] = "";
  if (!paskstr("Administrator Password", typed)) return;
  if (AdministratorPasswordMatches(typed, HeldPasswordSwapped())) g_userRights.administratorMode = true;
}

}  // namespace

void InstallUsers() {
  g_commandHooks.ShowWho = ShowWho;
  g_commandHooks.ToggleAdministrator = ToggleAdministrator;
}
