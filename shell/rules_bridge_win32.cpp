// The message rules commands: the outside rules library, bound by number from
// the program's own directory, called with what the current message and
// folder give. Without the library or one of its entries the commands stay
// unavailable.
#include <windows.h>

#include <string>

#include "app/browser_state.h"
#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "compose/addr_book_window.h"
#include "compose/addr_list.h"
#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/rights.h"
#include "msgbase/message_ops.h"
#include "msgbase/topic_open.h"
#include "shell/admin_tools.h"
#include "shell/rules_bridge.h"

namespace {

// The entries are C calls taking the nine arguments.
using RuleEntry = int (*)(const char* dataDir, const char* user, const char* programIni, const char* folder,
                          const char* author, const char* subject, const char* service, DWORD administrator,
                          HWND window);

// The rules library is loaded once for the process.
HMODULE s_library = nullptr;

RuleEntry EntryFor(int ordinal) {
  return s_library ? reinterpret_cast<RuleEntry>(
                         reinterpret_cast<void*>(GetProcAddress(s_library, MAKEINTRESOURCEA(ordinal))))
                   : nullptr;
}

std::string ProgramDirectory() {
  char path[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir(path, n < sizeof path ? n : 0);
  size_t slash = dir.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
}

// Only the program's own copy: one found on the search path might come from
// the shared data directory.
bool BindLibrary() {
  s_library = LoadLibraryA((ProgramDirectory() + "INTDLG32.dll").c_str());
  if (!s_library) return false;
  int count = 0;
  const RuleCommand* rows = RuleCommands(&count);
  for (int i = 0; i < count; ++i) {
    if (!EntryFor(rows[i].ordinal)) {
      FreeLibrary(s_library);
      s_library = nullptr;
      return false;
    }
  }
  return true;
}

void RunRuleDialog(int command) {
  const RuleCommand* row = FindRuleCommand(command);
  RuleEntry entry = row ? EntryFor(row->ordinal) : nullptr;
  if (!entry) return;
  std::string folder = g_browserOps.CurFolderName();
  if (sameservice(folder.c_str(), "local") && !row->ruleEditor) return;
  size_t colon = folder.find(':');
  std::string service = colon == std::string::npos ? std::string("local") : folder.substr(0, colon);
  std::string word = RuleFolderWord(folder, isnewsfolder(folder.c_str()), ismailfolder(folder.c_str()) != 0,
                                    g_userRights.administratorMode);
  long number = g_topic.log && g_browser.open ? g_browser.currentMessage : 0;
  std::string author, subject;
  if (number > 0) {
    CAddrList senders;
    MessageSenders(number, &senders);
    if (senders.Count() > 0 && senders.At(0)) author = senders.At(0)->address;
    char text[4096] = "";
    if (GetHeaderField(number, "Subject", text, sizeof text, false) > 0) subject = text;
  }
  HWND window = g_shell.frame;
  if (row->ruleEditor && g_browserOps.mbwWindow()) window = g_browserOps.mbwWindow();
  std::string programIni = ProgramDirectory() + "fenwold.ini";
  HWND focus = GetFocus();
  entry(g_app.dataDir, g_app.userName, programIni.c_str(), word.c_str(), row->author ? author.c_str() : nullptr,
        row->subject ? subject.c_str() : nullptr, service.c_str(), g_userRights.administratorMode ? 1 : 0, window);
  if (focus && IsWindow(focus)) SetFocus(focus);
}

}  // namespace

// Only when the rules library is beside the program.
void AddRulesOperations(ShellOps& ops) {
  if (BindLibrary()) ops.MessageRulesDialog = RunRuleDialog;
}
