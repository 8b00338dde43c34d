// The list of users logged in: a held lock file in the data directory is a
// user at work.
#include <windows.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/file_exists.h"
#include "browser/find.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/safe_write.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "resources/shell_ids.h"
#include "resources/tools_ids.h"
#include "shell/admin_tools.h"
#include "core/folder_names.h"
#include "core/user_settings.h"
#include "core/text1252.h"
#include "core/folder_paths.h"
#include "msgbase/conf_list.h"
#include "shell/login.h"
#include "shell/postits.h"
#include "shell/status_bar.h"
#include "shell/users.h"
#include "subscribe/moderators.h"

namespace {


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
  HANDLE search = FindFirstFileA(DataDirPath("*.ulk").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string lock = found.cFileName;
    if (SameText1252(lock.c_str(), "import.ulk") || !LockIsHeld(DataDirPath(lock))) continue;
    std::string name = StoredUserName(DataDirPath(lock.substr(0, lock.find('.')) + ".usr"));
    if (name.empty()) continue;
    struct stat info = {};
    std::string when;
    if (stat(DataDirPath(lock).c_str(), &info) == 0) {
      time_t modified = info.st_mtime;
      if (const char* text = std::ctime(&modified)) when = text;
    }
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WhoLine(name, when).c_str()));
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

void OnWhoInitDialog(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_USER_LIST);
  INT tabStop = 7 * 4;  // seven dialog base units, in template units
  SendMessageA(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
  BeginWait();
  FillWhoList(list);
  EndWait();
}

INT_PTR CALLBACK WhoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: OnWhoInitDialog(dialog); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) break;
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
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

// The users of the data directory: each user folder file whose stored name
// begins with the file name's first character.
void FillUserList(HWND list) {
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(DataDirPath("*.usr").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = StoredUserName(DataDirPath(found.cFileName));
      if (IsListedUserFile(found.cFileName, name))
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  SendMessageA(list, LB_SETCURSEL, 0, 0);
}

// One's own password changes in memory and goes out with the next write of
// the folder file, which would otherwise put the old one back; another
// user's file is rewritten whole beside itself while its lock is held here,
// and never while that user is logged in.
void ChangePassword(const std::string& name) {
  char typed[80] = "";
  if (!paskstr("Password: ", typed)) return;
  switch (CheckNewPassword(typed)) {
    case PasswordCheck::Empty: msgwarn("Passwords cannot be empty passwords"); return;
    case PasswordCheck::TooLong: msgwarn("Passwords may hold at most 19 characters"); return;
    case PasswordCheck::Ok: break;
  }
  if (SameUserStem(name, g_app.userName)) {
    lstrcpynA(g_userPassword, typed, sizeof g_userPassword);
    if (WriteUserFolderFile()) {
      SetStatusText("Password has been changed");
      return;
    }
    msgwarn("The password could not be changed");
    return;
  }
  std::string stem = UserStem(name);
  HANDLE lock = CreateFileA(DataDirPath(stem + ".ulk").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    msgwarn("The password could not be changed: the user is logged in");
    return;
  }
  std::string path = DataDirPath(stem + ".usr");
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
  }
  std::string changed = WithUserPassword(bytes, typed);
  bool done = changed != bytes && WriteFileSafely(path.c_str(), [&](FILE* out) {
                return std::fwrite(changed.data(), 1, changed.size(), out) == changed.size();
              });
  CloseHandle(lock);
  if (done)
    SetStatusText("Password has been changed");
  else
    msgwarn("The password could not be changed");
}

// Everything under a user's information directory, then the directory.
void RemoveTree(const std::string& directory) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.cFileName[0] == '.') continue;
      std::string path = directory + "\\" + found.cFileName;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileA(path.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(directory.c_str());
}

// The user's lock is taken here first, so nothing is deleted while the user
// is logged in, nor can the user log in halfway through.
bool RemoveUser(const std::string& name) {
  if (SameUserStem(name, g_app.userName)) {
    msgwarn("You can't delete yourself!");
    return false;
  }
  std::string stem = UserStem(name);
  std::string usr = DataDirPath(stem + ".usr");
  if (!PathExists(usr)) {
    WarnBoxF("No user '%s'", name.c_str());
    return false;
  }
  if (!askyesno(("Remove '" + name + "' ?").c_str())) return false;
  HANDLE lock = CreateFileA(DataDirPath(stem + ".ulk").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock == INVALID_HANDLE_VALUE || !DeleteFileA(usr.c_str())) {
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    msgwarn("User not removed - probably logged on");
    return false;
  }
  for (const std::string& file : UserSideFiles(stem))
    if (file != stem + ".ulk") DeleteFileA(DataDirPath(file).c_str());
  std::string info = DataDirPath(stem + ".ui");
  if (DirectoryExists(info)) RemoveTree(info);
  CloseHandle(lock);
  SetStatusText("User removed");
  return true;
}

// The name a new user is to have: asked until it makes files of its own;
// false when the user gives up.
bool AskNewUserName(std::string* name) {
  for (;;) {
    char typed[80] = "";
    if (!askstr("User Name: ", typed, sizeof typed)) return false;
    switch (CheckNewUserName(typed)) {
      case UserNameCheck::Empty: continue;
      case UserNameCheck::NotPrintable: msgwarn("User names must contain printable characters only"); continue;
      case UserNameCheck::Reserved: msgwarnid(IDS_RESERVED_NAME); continue;
      case UserNameCheck::BadCharacter:
        msgwarn("User names cannot hold \\ / : * ? \" < > | nor begin with \".\"");
        continue;
      case UserNameCheck::TooLong: msgwarn("User names may hold at most 19 characters"); continue;
      case UserNameCheck::Ok: break;
    }
    if (PathExists(DataDirPath(UserStem(typed) + ".usr"))) {
      msgwarn("The first 8 characters of a user name must be unique");
      continue;
    }
    *name = typed;
    return true;
  }
}

bool AskNewPassword(std::string* password) {
  for (;;) {
    char typed[80] = "";
    if (!paskstr("Password: ", typed, sizeof typed)) return false;
    switch (CheckNewPassword(typed)) {
      case PasswordCheck::Empty: msgwarn("Passwords cannot be empty passwords"); continue;
      case PasswordCheck::TooLong: msgwarn("Passwords may hold at most 19 characters"); continue;
      case PasswordCheck::Ok: *password = typed; return true;
    }
  }
}

void ReadUserSettings(const char* name) {
  SetSettingsUser(name, g_settingsSet);
  ReadSettings();
  for (int kind = 0; kind < WINDOW_KIND_COUNT; ++kind) ReadWindowPlacements(kind);
}

// Without a template file the new user starts from the list in memory, less
// the resigned folders and the mail.
void DropResignedAndMail() {
  for (int i = Conferences.Count() - 1; i >= 0; --i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (rec && ((rec->flags & CONF_RESIGNED) || ismailfolder(rec->name))) Conferences.RemoveAt(i);
  }
}

// A new user made from a template user's folders and settings. Both prompts
// come before anything changes, so giving up leaves everything as it was;
// afterwards the current user always comes back, with own settings and folders
// read again. Settings of other users are read for their values only.
int AddUser(const char* templateName) {
  std::string name, password;
  if (!AskNewUserName(&name) || !AskNewPassword(&password)) return 0;
  char savedName[sizeof g_app.userName], savedPassword[sizeof g_userPassword], savedFile[sizeof g_userFileName];
  lstrcpynA(savedName, g_app.userName, sizeof savedName);
  lstrcpynA(savedPassword, g_userPassword, sizeof savedPassword);
  lstrcpynA(savedFile, g_userFileName, sizeof savedFile);
  wtuconf();
  SaveSettings();
  BeginWait();
  g_settingsRebuild = false;
  std::string templatePath = DataDirPath(UserStem(templateName) + ".usr");
  if (PathExists(templatePath)) {
    CurrentFolder.Detach();
    Conferences.SetSize(0);
    lstrcpynA(g_app.userName, templateName, sizeof g_app.userName);
    lstrcpynA(g_userPassword, "", sizeof g_userPassword);
    lstrcpynA(g_userFileName, templatePath.c_str(), sizeof g_userFileName);
    ReadUserSettings(templateName);
    if (!SameText1252(name.c_str(), "default") && SameText1252(templateName, "default")) g_user.userFlags |= 1;
    uint32_t flags = g_user.userFlags;
    rduconf();
    g_user.userFlags = flags;
  } else {
    DropResignedAndMail();
  }
  lstrcpynA(g_app.userName, name.c_str(), sizeof g_app.userName);
  lstrcpynA(g_userPassword, password.c_str(), sizeof g_userPassword);
  g_userFileName[0] = 0;
  bool written = WriteUserFolderFile() != 0;
  g_user.lastPostIt = static_cast<uint32_t>(PostitsPending());
  g_user.userFlags &= ~4u;
  SetSettingsUser(name.c_str(), g_settingsSet);
  SaveSettings();
  for (int kind = 0; kind < WINDOW_KIND_COUNT; ++kind) WriteWindowPlacements(kind);

  lstrcpynA(g_app.userName, savedName, sizeof g_app.userName);
  lstrcpynA(g_userPassword, savedPassword, sizeof g_userPassword);
  lstrcpynA(g_userFileName, savedFile, sizeof g_userFileName);
  ReadUserSettings(savedName);
  CurrentFolder.Detach();
  rduconf();
  g_settingsRebuild = true;
  EndWait();
  if (!written) {
    msgwarn("The new user could not be created");
    return 0;
  }
  SetStatusText("New user created");
  return 1;
}

// The selected name of the list; false when none is selected.
bool SelectedUser(HWND list, char (&name)[USER_FIELD_SIZE * 2]) {
  name[0] = 0;
  int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  if (at < 0 || SendMessageA(list, LB_GETTEXTLEN, at, 0) >= static_cast<LRESULT>(sizeof name)) return false;
  SendMessageA(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(name));
  return true;
}

// Hands the chosen name to the chooser's buffer, if it has one.
void EndUsers(HWND dialog, HWND list, int id) {
  if (auto* chosen = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER))) {
    char name[USER_FIELD_SIZE * 2] = "";
    if (id == IDOK) SelectedUser(list, name);
    lstrcpynA(chosen, name, USER_FIELD_SIZE);
  }
  EndDialog(dialog, id);
}

void AddUserLike(HWND list, bool copySelected) {
  char name[USER_FIELD_SIZE * 2] = "default";
  if (copySelected && !SelectedUser(list, name)) return;
  int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  if (AddUser(name)) {
    FillUserList(list);
    SendMessageA(list, LB_SETCURSEL, at < 0 ? 0 : at, 0);
  }
}

void ChangeSelectedPassword(HWND list) {
  char name[USER_FIELD_SIZE * 2] = "";
  if (SelectedUser(list, name)) ChangePassword(name);
}

void RemoveSelectedUser(HWND list) {
  int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  char name[USER_FIELD_SIZE * 2] = "";
  if (!SelectedUser(list, name)) return;
  if (RemoveUser(name)) {
    int left = static_cast<int>(SendMessageA(list, LB_DELETESTRING, at, 0));
    SendMessageA(list, LB_SETCURSEL, at < left ? at : left - 1, 0);
  }
}

INT_PTR OnUsersCommand(HWND dialog, HWND list, int id) {
  switch (id) {
    case IDOK:
    case IDCANCEL: EndUsers(dialog, list, id); return TRUE;
    case IDC_USER_ADD:
    case IDC_USER_COPY: AddUserLike(list, id == IDC_USER_COPY); return TRUE;
    case IDC_USER_PASSWORD: ChangeSelectedPassword(list); return TRUE;
    case IDC_USER_REMOVE: RemoveSelectedUser(list); return TRUE;
  }
  return FALSE;
}

// User Management, and the chooser when lParam names the buffer for the
// chosen name (at least USER_FIELD_SIZE bytes).
INT_PTR CALLBACK EditUsersProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  HWND list = GetDlgItem(dialog, IDC_USER_LIST);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      FillUserList(list);
      return TRUE;
    case WM_COMMAND: return OnUsersCommand(dialog, list, LOWORD(wParam));
  }
  return FALSE;
}

// Add and Copy empty and read again the folder list under the open folder:
// the folder is opened again from its name afterwards, at the same message.
void EditUsers() {
  const TopicPosition position = SaveTopicPosition();
  DialogBoxParamA(g_app.instance, "EDITUSERS", g_shell.frame, EditUsersProc, 0);
  if (g_topic.log) logclose();
  RestoreTopicPosition(position);
}

bool SelectUserInto(char* out, size_t size) {
  char chosen[USER_FIELD_SIZE] = "";
  INT_PTR result = DialogBoxParamA(g_app.instance, "SELUSER", GetActiveWindow() ? GetActiveWindow() : g_shell.frame,
                                   EditUsersProc, reinterpret_cast<LPARAM>(chosen));
  lstrcpynA(out, result == IDOK ? chosen : "", static_cast<int>(size));
  return result == IDOK;
}

}  // namespace

void SelectUser(char* buffer) { SelectUserInto(buffer, USER_FIELD_SIZE); }

size_t GetWindowsUserName(char* buffer, size_t size) {
  if (!size) return 0;
  char name[40] = "";
  DWORD length = sizeof name;
  if (!GetUserNameA(name, &length)) name[0] = 0;
  StrCopyN(buffer, name, size - 1);
  return std::strlen(buffer);
}

ModeratorListHooks ProgramModeratorListHooks() {
  ModeratorListHooks hooks = kDefaultModeratorListHooks;
  hooks.selectUser = SelectUserInto;
  return hooks;
}

void AddUserOperations(ShellOps& ops) {
  ops.EditUsers = EditUsers;
  ops.ShowWho = ShowWho;
  ops.ToggleAdministrator = ToggleAdministrator;
}
