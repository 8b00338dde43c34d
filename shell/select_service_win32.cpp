// Select Service, the chooser many commands open before they act on a
// service, and Comms Setup, which opens the connection settings of the
// chosen one.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/online_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/help.h"
#include "core/resstr.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "resources/options_ids.h"
#include "shell/options.h"
#include "shell/service_select.h"

namespace {

constexpr long kSelectServiceHelp = 1135;

// Passed to the dialog by pointer through lParam. It lives on SelectService's stack while the
// modal dialog runs.
struct Chooser {
  const char* title;
  // Kept in lower case so they compare directly with the lowered preselection.
  std::vector<std::string> services;  // lower case
  std::string preselected;
  // Set only when a row is actually chosen.
  std::string chosen;
};
// The dialog's chooser, handed to it at WM_INITDIALOG.
Chooser* ChooserOf(HWND dialog) { return reinterpret_cast<Chooser*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

std::vector<std::string> ServiceDirectoryNames() {
  std::vector<std::string> out;
  const std::string data = g_app.dataDir;
  WIN32_FIND_DATAA found;
  // The pattern appends "*" directly to dataDir, so dataDir must end in a separator to list its
  // contents.
  HANDLE find = FindFirstFileA((data + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    // Keeps directories whose names have no dot, which also skips "." and "..", do not start with
    // '%', and pass IsServiceDir.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !std::strchr(found.cFileName, '.') &&
        found.cFileName[0] != '%' && IsServiceDir(found.cFileName))
      out.push_back(LowerText1252(found.cFileName));
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return out;
}

std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  for (int i = 0; i < Conferences.Count(); ++i)
    if (const auto* rec = static_cast<const ConfRec*>(Conferences.At(i))) names.push_back(rec->name);
  return names;
}

std::string ShownName(const std::string& service) {
  // FixNameCase edits in place, so the name is copied into a terminated, writable buffer.
  std::vector<char> text(service.begin(), service.end());
  text.push_back(0);
  FixNameCase(text.data());
  return text.data();
}

void OnSelectServiceInitDialog(HWND dialog, LPARAM lParam) {
  // Stored first, because ChooserOf on the next line reads it.
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  const Chooser* chooser = ChooserOf(dialog);
  if (chooser->title && chooser->title[0]) SetWindowTextA(dialog, chooser->title);
  HWND list = GetDlgItem(dialog, IDC_SELSERVICE_LIST);
  int selected = 0;
  for (size_t i = 0; i < chooser->services.size(); ++i) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ShownName(chooser->services[i]).c_str()));
    // The last match wins. If nothing matches, the first row stays selected.
    if (chooser->services[i] == chooser->preselected) selected = static_cast<int>(i);
  }
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void ChooseSelectedService(HWND dialog) {
  const LRESULT at = SendDlgItemMessageA(dialog, IDC_SELSERVICE_LIST, LB_GETCURSEL, 0, 0);
  Chooser* chooser = ChooserOf(dialog);
  // With no selection, LB_ERR is negative and the dialog stays open.
  if (at < 0 || static_cast<size_t>(at) >= chooser->services.size()) return;
  chooser->chosen = chooser->services[static_cast<size_t>(at)];
  // 0 marks a choice. Cancel ends with -1.
  EndDialog(dialog, 0);
}

void OnSelectServiceCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_SELSERVICE_LIST:
      if (code == LBN_DBLCLK) ChooseSelectedService(dialog);
      break;
    case IDOK: ChooseSelectedService(dialog); break;
    case IDCANCEL: EndDialog(dialog, -1); break;
    case IDC_SELSERVICE_HELP: ShowHelp(kSelectServiceHelp, nullptr); break;
  }
}

INT_PTR CALLBACK SelectServiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Help shows this dialog's own topic: the hook's answer to the same button
  // would open a second one.
  if (message != WM_COMMAND || LOWORD(wParam) != IDC_SELSERVICE_HELP) DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: OnSelectServiceInitDialog(dialog, lParam); return TRUE;
    case WM_COMMAND: OnSelectServiceCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
  }
  return FALSE;
}

}  // namespace

int SelectService(const char* title, char* service, size_t size, int mode) {
  // A null or zero-sized buffer fails at once with -1.
  if (!service || !size) return -1;
  Chooser chooser;
  chooser.title = title;
  chooser.services = ServicesForMode(ServiceDirectoryNames(), mode, FolderNames());
  if (chooser.services.empty()) return -1;
  const char* current = g_browserOps.CurFolderName();
  // The preselection is, in order: the caller's text, the service part of the current folder, else
  // "local". For example, "nntp:comp.x" preselects "nntp".
  if (service[0])
    chooser.preselected = LowerText1252(service);
  else if (current && current[0]) {
    const char* colon = std::strchr(current, ':');
    chooser.preselected = colon ? LowerText1252(std::string(current, colon)) : "local";
  } else {
    chooser.preselected = "local";
  }
  // With one candidate, it is taken without showing the dialog.
  if (chooser.services.size() == 1) {
    chooser.chosen = chooser.services.front();
  } else {
    const INT_PTR result = g_ui.dialogBox(g_app.instance, "SELSERVICE", g_shell.frame, SelectServiceProc,
                                          reinterpret_cast<LPARAM>(&chooser));
    // Cancel (-1) and any other non-zero result give -1, with the buffer unchanged.
    if (result != 0) return -1;
  }
  // "local" is returned as an empty string.
  const std::string out = chooser.chosen == "local" ? "" : chooser.chosen;
  // The answer must fit with its terminator. Otherwise -1 is returned and the buffer is left
  // unchanged.
  if (out.size() >= size) return -1;
  std::memcpy(service, out.c_str(), out.size() + 1);
  return 0;
}

// Connect is offered while a service other than local is there.
int CountServicesBesideLocal() { return CountServiceDirs(ServiceDirectoryNames(), false, {}); }

int CommsSetup(const char* service, int session) {
  // 9 bytes: 8 characters plus the terminator. lstrcpynA cuts longer names.
  char key[9] = "";
  if (service && service[0]) {
    lstrcpynA(key, service, sizeof key);
  } else {
    const int chosen = SelectService(loadstr(IDS_COMMS_SETUP_TITLE), key, sizeof key, SELECT_ALL_BUT_LOCAL);
    // A failed or cancelled choice passes on SelectService's -1.
    if (chosen != 0) return chosen;
  }
  // An empty key, which is what the local service returns, leaves nothing to set up.
  if (!key[0]) return 0;
  // The terminal services' own dialog is another subsystem's, reached by its
  // operation, which refuses until that subsystem installs it.
  if (sameservice(key, "net"))
    Net(key);
  else if (sameservice(key, "dvn") || sameservice(key, "quorl"))
    g_onlineOps.CommsSetupDialog(key, session);
  // The chosen service's settings are reloaded after whichever dialog ran.
  LoadServiceSettings(key);
  return 0;
}
