// Registers the program as a mail and news client and as the handler of its
// URL schemes at every interactive start, and offers to become the default
// client ("DefMailNews"). Registry failures are passed over: the start goes on.
#include <windows.h>

#include <string>
#include <vector>

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/resstr.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/text1252.h"
#include "resources/shell_ids.h"
#include "shell/protocol_registration.h"
#include "shell/protocol_registration_win.h"

namespace {

HKEY RootKey(RegistryRoot root) { return root == RegistryRoot::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE; }

void WriteRegistryValue(const RegistryValue& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(RootKey(value.root), value.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD type = value.binary ? REG_BINARY : REG_SZ;
  const DWORD size = static_cast<DWORD>(value.data.size() + (value.binary ? 0 : 1));
  RegSetValueExA(key, value.name.empty() ? nullptr : value.name.c_str(), 0, type,
                 reinterpret_cast<const BYTE*>(value.data.c_str()), size);
  RegCloseKey(key);
}

std::string ReadRegistryDefault(RegistryRoot root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(RootKey(root), path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char data[521] = "";
  DWORD size = sizeof data - 1, type = 0;
  std::string result;
  if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    data[size < sizeof data ? size : sizeof data - 1] = 0;
    result = data;
  }
  RegCloseKey(key);
  return result;
}

INT_PTR AskDefault(HWND owner) { return g_ui.dialogBox(g_app.instance, "DefMailNews", owner, DefMailNewsDlgProc, 0); }

void OnDefMailNewsInitDialog(HWND dialog) {
  // The dialog hook names the program only in the caption and its two
  // expanding labels.
  std::string text = std::string(g_app.programName) +
                     " is not currently your default mail and news reader.\nWould you like to make it your "
                     "default mail and news reader?";
  SetDlgItemTextA(dialog, IDC_DEFMAILNEWS_TEXT, text.c_str());
  CheckDlgButton(dialog, IDC_DEFMAILNEWS_CHECK, BST_CHECKED);
}

// Yes is 1; No, which is also the Escape key's cancel, 2. Either stores the check.
INT_PTR OnDefMailNewsCommand(HWND dialog, int id) {
  if (id != IDC_DEFMAILNEWS_YES && id != IDC_DEFMAILNEWS_NO) return 0;
  g_user.checkDefaultMailAndNews = IsDlgButtonChecked(dialog, IDC_DEFMAILNEWS_CHECK) == BST_CHECKED ? 1 : 0;
  WriteSettings(true);
  EndDialog(dialog, id == IDC_DEFMAILNEWS_YES ? 1 : 0);
  return 1;
}

INT_PTR CALLBACK DefaultClientPrompt(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: OnDefMailNewsInitDialog(dialog); return 1;
    case WM_COMMAND: return OnDefMailNewsCommand(dialog, LOWORD(wParam));
  }
  return 0;
}

}  // namespace

const RegistryHooks kDefaultRegistryHooks = {WriteRegistryValue, ReadRegistryDefault, AskDefault};
// A seam for the whole process, replaced by tests.
RegistryHooks g_registryHooks = kDefaultRegistryHooks;

INT_PTR CALLBACK DefMailNewsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedDialogCall(DefaultClientPrompt, dialog, message, wParam, lParam);
}

void RegisterProtocols() {
  if (SameText1252(g_app.userName, "sched")) return;
  char module[521] = "";
  GetModuleFileNameA(nullptr, module, sizeof module - 1);
  const std::string quoted = QuotedProgramPath(module);
  const std::string words = LoginWords(g_app.userName, g_settingsSet);
  for (const RegistryValue& value : ClientRegistrations(g_app.programName, quoted, words))
    g_registryHooks.writeValue(value);
  // Nobody is there to answer in a run without windows or one started for a job.
  if (!g_user.checkDefaultMailAndNews || g_app.noWindows || g_app.unattended) return;
  const std::string mail = g_registryHooks.readDefault(RegistryRoot::LocalMachine, "SOFTWARE\\Clients\\mail");
  const std::string news = g_registryHooks.readDefault(RegistryRoot::LocalMachine, "SOFTWARE\\Clients\\news");
  if (!DefaultClientQuestionNeeded(mail, news, g_app.programName)) return;
  if (g_registryHooks.askDefault(g_shell.frame) != 1) return;
  for (const RegistryValue& value : DefaultClientRegistrations(g_app.programName, quoted, words))
    g_registryHooks.writeValue(value);
}

void AddProtocolRegistrationOperations(ShellOps& ops) { ops.writeProtocolRegistrations = RegisterProtocols; }
