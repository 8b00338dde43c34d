/*
 * Shows the sign-in dialog and hands its answer to the program. SignInDialog fills a LoginFields
 * record and switches to the "default" user's settings, then passes the record's address to the
 * dialog. LoginDialogProc stores that address at WM_INITDIALOG and finds it again for each later
 * command. The name and password are copied out only when the dialog ends with 1.
 */
#include <windows.h>

#include <cstring>

#include "core/appstate.h"
#include "core/resstr.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/user_folders.h"
#include "online/login_script.h"
#include "resources/shell_ids.h"

namespace {

// The edit boxes accept up to FIELD_LIMIT characters, but each buffer below holds FIELD_READ plus
// a terminator, so only the first 18 characters of each field are read back.
enum : int { FIELD_LIMIT = 40, FIELD_READ = 18 };

struct LoginFields {
  char prefill[64];
  char name[FIELD_READ + 1];
  char password[FIELD_READ + 1];
};

void OnInit(HWND dialog, LoginFields* fields) {
  // Until this runs, DWLP_USER holds nothing, so a command that arrives earlier finds null fields;
  // OnCommand checks for that.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(fields));
  SendDlgItemMessageA(dialog, IDC_LOGIN_NAME, EM_LIMITTEXT, FIELD_LIMIT, 0);
  SendDlgItemMessageA(dialog, IDC_LOGIN_PASSWORD, EM_LIMITTEXT, FIELD_LIMIT, 0);
  SetDlgItemTextA(dialog, IDC_LOGIN_NAME, fields->prefill);
  if (g_main.newUsers) {
    char title[160] = "";
    GetWindowTextA(dialog, title, sizeof title);
    StrCatN(title, loadstr(IDS_NEW_IF_NONE), sizeof title - 1 - std::strlen(title));
    SetWindowTextA(dialog, title);
  }
  // When a name is already filled in, the caret goes straight to the password box.
  SetFocus(GetDlgItem(dialog, fields->prefill[0] ? IDC_LOGIN_PASSWORD : IDC_LOGIN_NAME));
}

void OnOk(HWND dialog, LoginFields* fields) {
  GetDlgItemTextA(dialog, IDC_LOGIN_NAME, fields->name, sizeof fields->name);
  GetDlgItemTextA(dialog, IDC_LOGIN_PASSWORD, fields->password, sizeof fields->password);
  // No name is no answer yet: OK leaves the sign-in open, where ending it
  // would end the program as a cancel does.
  if (!fields->name[0]) {
    SetFocus(GetDlgItem(dialog, IDC_LOGIN_NAME));
    return;
  }
  // The name "new" may go without a password; any other name may not.
  if (!SameText1252(fields->name, "new") && !fields->password[0]) {
    SetFocus(GetDlgItem(dialog, IDC_LOGIN_PASSWORD));
    return;
  }
  EndDialog(dialog, 1);
}

void OnCommand(HWND dialog, LoginFields* fields, int id) {
  if (id == IDOK && fields)
    OnOk(dialog, fields);
  else if (id == IDCANCEL)
    EndDialog(dialog, 0);
}

INT_PTR CALLBACK LoginDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  auto* fields = reinterpret_cast<LoginFields*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    // Returning FALSE keeps Windows from setting the default focus, since OnInit has already
    // placed it.
    case WM_INITDIALOG: OnInit(dialog, reinterpret_cast<LoginFields*>(lParam)); return FALSE;
    case WM_COMMAND: OnCommand(dialog, fields, LOWORD(wParam)); return TRUE;
    default: break;
  }
  return FALSE;
}

}  // namespace

int SignInDialog(const char* userName) {
  LoginFields fields = {};
  StrCopyN(fields.prefill, userName ? userName : "", sizeof fields.prefill - 1);
  StrCopyN(g_app.userName, "default", sizeof g_app.userName - 1);
  // The dialog is drawn with the "default" user's fonts and colours, not
  // those of whoever signed in last; the user's own come after sign-in.
  const int set = g_settingsSet;
  SetSettingsUser("default", 0);
  ReadSettings();
  g_settingsSet = set;
  INT_PTR result =
      g_ui.dialogBox(StringModule(), "TRENDYLOGIN", nullptr, LoginDialogProc, reinterpret_cast<LPARAM>(&fields));
  g_app.userName[0] = 0;
  // Cancel gives 0, and any result other than 1 counts the same. The user name stays empty in
  // either case.
  if (result != 1) return 0;
  StrCopyN(g_app.userName, fields.name, sizeof g_app.userName - 1);
  StrCopyN(g_userPassword, fields.password, sizeof g_userPassword - 1);
  return 1;
}
