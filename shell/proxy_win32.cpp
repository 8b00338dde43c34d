// The Proxy Setup dialog: whether, and through which proxy, the engine
// programs connect. The program only stores the answer in its INI file.
#include <windows.h>

#include <string>
#include <vector>

#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/help.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/ui_seams.h"
#include "core/dlg_items.h"
#include "resources/options_ids.h"
#include "shell/options.h"
#include "shell/proxy_model.h"

namespace {

constexpr long kProxyHelpTopic = 1995;

// The combo index doubles as the type because the entries are added in PROXY_ value order. With no
// selection, the type is none.
int SelectedType(HWND dialog) {
  const LRESULT at = SendDlgItemMessageA(dialog, IDC_PROXY_TYPE, CB_GETCURSEL, 0, 0);
  return at == CB_ERR ? PROXY_NONE : static_cast<int>(at);
}

void SetEnabledStates(HWND dialog) {
  const int type = SelectedType(dialog);
  // Server and port are enabled for Web and SOCKS 5. User and password are enabled only for SOCKS
  // 5.
  for (int id : {IDC_PROXY_SERVER, IDC_PROXY_PORT}) EnableWindow(GetDlgItem(dialog, id), ProxyServerEnabled(type));
  for (int id : {IDC_PROXY_USER, IDC_PROXY_PASSWORD}) EnableWindow(GetDlgItem(dialog, id), ProxyUserEnabled(type));
}

void OnProxyInitDialog(HWND dialog) {
  const ProxySettings s = ReadProxySettings([](const char* key) { return std::string(GetIniString("Main", key)); });
  // This order must match PROXY_NONE, PROXY_WEB and PROXY_SOCKS5, since SelectedType uses the
  // index as the type.
  for (const char* type : {"None", "Web Proxy", "SOCKS 5"})
    SendDlgItemMessageA(dialog, IDC_PROXY_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
  // ReadProxySettings gives only 0, 1 or 2, so the index always names one of the three entries.
  SendDlgItemMessageA(dialog, IDC_PROXY_TYPE, CB_SETCURSEL, static_cast<WPARAM>(s.type), 0);
  // The field limits match what Cut and ProxyPasswordLimit keep, so typed text is stored whole.
  for (int id : {IDC_PROXY_SERVER, IDC_PROXY_USER}) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kProxyValueMax, 0);
  SendDlgItemMessageA(dialog, IDC_PROXY_PORT, EM_LIMITTEXT, kProxyPortDigits, 0);
  SendDlgItemMessageA(dialog, IDC_PROXY_PASSWORD, EM_LIMITTEXT, static_cast<WPARAM>(ProxyPasswordLimit()), 0);
  SetDlgItemTextA(dialog, IDC_PROXY_SERVER, s.server.c_str());
  SetDlgItemTextA(dialog, IDC_PROXY_PORT, s.port.c_str());
  SetDlgItemTextA(dialog, IDC_PROXY_USER, s.user.c_str());
  SetDlgItemTextA(dialog, IDC_PROXY_PASSWORD, s.password.c_str());
  // Called after the fields are filled, so disabled fields still show their loaded values.
  SetEnabledStates(dialog);
}

void OnProxyTypeChosen(HWND dialog) {
  const char* port = ProxyUsualPort(SelectedType(dialog));
  // For None, ProxyUsualPort returns "", so the port field keeps what the user typed.
  if (port[0]) SetDlgItemTextA(dialog, IDC_PROXY_PORT, port);
  SetEnabledStates(dialog);
}

void OnProxyOk(HWND dialog) {
  ProxySettings s;
  s.type = SelectedType(dialog);
  s.server = DlgItemString(dialog, IDC_PROXY_SERVER);
  s.port = DlgItemString(dialog, IDC_PROXY_PORT);
  // A port the engines cannot open is refused here, where it can be
  // corrected; a disabled field keeps what it held.
  if (ProxyServerEnabled(s.type) && !ProxyPortAcceptable(s.port)) {
    WarnBoxF("The port number must be between 1 and 65535.");
    // The port text is selected for correction. The dialog stays open and nothing is written.
    HWND port = GetDlgItem(dialog, IDC_PROXY_PORT);
    SetFocus(port);
    SendMessageA(port, EM_SETSEL, 0, -1);
    return;
  }
  // User and password are read even when disabled, so they keep the values that were loaded.
  s.user = DlgItemString(dialog, IDC_PROXY_USER);
  s.password = DlgItemString(dialog, IDC_PROXY_PASSWORD);
  // All five keys under Main are rewritten on each OK.
  WriteProxySettings(s, [](const char* key, const std::string& value) { WriteIniString("Main", key, value.c_str()); });
  EndDialog(dialog, 1);
}

void OnProxyCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_PROXY_TYPE:
      // Only a selection change reacts. Other combo notifications are ignored.
      if (code == CBN_SELCHANGE) OnProxyTypeChosen(dialog);
      break;
    case IDOK: OnProxyOk(dialog); break;
    // Cancel closes the dialog without writing anything.
    case IDCANCEL: EndDialog(dialog, 0); break;
    case IDC_PROXY_HELP: ShowHelp(kProxyHelpTopic, nullptr); break;
  }
}

INT_PTR CALLBACK ProxySetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Help shows this dialog's own topic: the hook's answer to the same button
  // would open a second one.
  if (message != WM_COMMAND || LOWORD(wParam) != IDC_PROXY_HELP) DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    // Returning TRUE lets the dialog manager set the default focus.
    case WM_INITDIALOG: OnProxyInitDialog(dialog); return TRUE;
    case WM_COMMAND: OnProxyCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
  }
  return FALSE;
}

}  // namespace

// The dialog's result is unused, since OnProxyOk has already written the settings.
void DoProxySetup() { g_ui.dialogBox(g_app.instance, "ProxySetup", g_shell.frame, ProxySetupProc, 0); }
