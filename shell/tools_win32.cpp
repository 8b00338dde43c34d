// Add-on tools in the running program: the installed list read from the
// program INI file, the calls at each event, the Tools menu items and function
// keys, the toolbar bitmaps and the Tool Manager.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/child_process.h"
#include "app/shell_ops.h"
#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser_state.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/file_exists.h"
#include "core/fileio.h"
#include "core/folder_paths.h"
#include "core/help.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "online/connect.h"
#include "resources/tools_ids.h"
#include "shell/admin_tools.h"
#include "shell/author_picture_window.h"
#include "shell/status_bar.h"
#include "shell/tools.h"

namespace {

// The last tool's section read: read again only for another tool.
ToolInfo s_cached;
// False until the first read and after every WriteTool or install, so the next ReadTool goes back
// to the INI file even for the same name.
bool s_cachedValid = false;
// While a connection step calls the tools: the service's pseudo-folder.
std::string s_pseudoFolder;
// Set by ToolsMessageShown for the message on show; CurrentContext passes it only while no
// connection step is calling the tools.
std::string s_author;
// True while a tool is waited for, whether by RunTool or by the Tool Manager around install and
// removal; UpdateButtons disables the Manager's buttons then, and OK and Cancel do not close it.
bool s_toolRunning = false;
// The ids the frame hands to the tools first.
constexpr int kLastToolCommand = 1099;

// Copies at most the first most characters, and shorter text whole; e.g. a 300-character Program
// value keeps its first 259.
std::string Limited(const char* text, size_t most) { return std::string(text).substr(0, most); }

// Reads the section "Addon.<name>" of the program INI file and trims each text to its field
// length; a missing key leaves its field empty and flags 0. Only one tool is cached, so
// alternating between two names rereads the file every time.
ToolInfo ReadTool(const std::string& name) {
  if (s_cachedValid && s_cached.name == name) return s_cached;
  char program[kIniStringValue] = "", menu[kIniStringValue] = "", description[kIniStringValue] = "";
  char bitmap[kIniStringValue] = "", hotKey[kIniStringValue] = "";
  uint32_t flags = 0;
  IniKey table[] = {{"Program", program, INI_STRING, 0},         {"Menu", menu, INI_STRING, 0},
                    {"Description", description, INI_STRING, 0}, {"Bitmap", bitmap, INI_STRING, 0},
                    {"HotKey", hotKey, INI_STRING, 0},           {"Flags", &flags, INI_UNSIGNED, 0},
                    {"", nullptr, 0, 0}};
  readmainini(("Addon." + name).c_str(), table);
  ToolInfo tool;
  tool.name = name;
  tool.program = Limited(program, 259);
  tool.menu = Limited(menu, 79);
  tool.description = Limited(description, 79);
  tool.bitmap = bitmap;
  tool.hotKey = Limited(hotKey, 23);
  tool.flags = flags;
  s_cached = tool;
  s_cachedValid = true;
  return tool;
}

// Each text is cut to the INI buffer by lstrcpynA, which always terminates it. The cache is
// dropped because it may still hold this tool's old values.
void WriteTool(const ToolInfo& tool) {
  char program[kIniStringValue], menu[kIniStringValue], description[kIniStringValue], bitmap[kIniStringValue],
      hotKey[kIniStringValue];
  lstrcpynA(program, tool.program.c_str(), sizeof program);
  lstrcpynA(menu, tool.menu.c_str(), sizeof menu);
  lstrcpynA(description, tool.description.c_str(), sizeof description);
  lstrcpynA(bitmap, tool.bitmap.c_str(), sizeof bitmap);
  lstrcpynA(hotKey, tool.hotKey.c_str(), sizeof hotKey);
  uint32_t flags = tool.flags;
  IniKey table[] = {{"Program", program, INI_STRING, 0},         {"Menu", menu, INI_STRING, 0},
                    {"Description", description, INI_STRING, 0}, {"Bitmap", bitmap, INI_STRING, 0},
                    {"HotKey", hotKey, INI_STRING, 0},           {"Flags", &flags, INI_UNSIGNED, 0},
                    {"", nullptr, 0, 0}};
  writemainini(("Addon." + tool.name).c_str(), table);
  s_cachedValid = false;
}

// In the order the program INI's addon list names them; a name without a section still yields a
// tool, with empty fields.
std::vector<ToolInfo> InstalledTools() {
  std::vector<ToolInfo> tools;
  for (const std::string& name : SplitAddons(g_main.addons)) tools.push_back(ReadTool(name));
  return tools;
}

// Draws names from rand() until FindWindowA finds no window with that title.
std::string UniqueName() {
  for (;;) {
    char name[32];
    std::snprintf(name, sizeof name, "UNIQUE#%d", std::rand());
    if (!FindWindowA(nullptr, name)) return name;
  }
}

// During a connection step the folder is the service's pseudo-folder, and author and message
// number are left out. Otherwise the folder is the open one when a topic log is open, and the
// number is the browser's current message when the browser is open, else 0.
ToolContext CurrentContext() {
  std::string folder = !s_pseudoFolder.empty() ? s_pseudoFolder : g_topic.log ? g_topic.openName : "";
  long number = !s_pseudoFolder.empty() || !g_browser.open ? 0 : g_browser.currentMessage;
  return MakeToolContext(folder, s_pseudoFolder.empty() ? s_author : std::string(), number, g_app.userName);
}

// The one starter: the program directory is current while the tool starts.
// 0 started (and, waiting, ended), -1 not started.
int RunTool(const std::string& program, const std::string& arguments, bool wait) {
  // The program directory is made current only when its path is non-empty, and the previous
  // directory is restored whether or not the start succeeded.
  std::string line = ToolCommandLine(program, arguments);
  char previous[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof previous, previous);
  if (g_main.exePathExpanded[0]) SetCurrentDirectoryA(g_main.exePathExpanded);
  int result;
  if (wait) {
    s_toolRunning = true;
    result = RunAndWait(line.c_str(), SW_SHOWNORMAL) ? 0 : -1;
    s_toolRunning = false;
  } else {
    // WinExec results below 32 mean failure; callers show no warning of their own, since the one
    // below covers both ways of starting.
    result = WinExec(line.c_str(), SW_SHOWNORMAL) < 32 ? -1 : 0;
  }
  SetCurrentDirectoryA(previous);
  if (result < 0) msgwarn("Unable to execute tool");
  return result;
}

// Only a chosen tool, startup and shutdown start without waiting; for any other event each tool
// must end before the next one starts.
bool EventWaits(int event) { return event != TOOL_EVENT_CHOSEN && event != TOOL_EVENT_STARTUP && event != TOOL_EVENT_SHUTDOWN; }

// These two events get ToolSetArguments, which carry the user name instead of the folder context.
bool ConcernsToolSet(int event) { return event == TOOL_EVENT_SET_CHANGED || event == TOOL_EVENT_REMOVED; }

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

// Starts, one after another, the tools ToolsForMask picks for mask, each with a fresh unique name.
// A failed start only warns, and the result is 0 whatever happens.
int GenericCall(unsigned mask, int event, bool wait) {
  std::vector<ToolInfo> tools = InstalledTools();
  DebugLogF("GenericCall: addons='%s'\n", WithoutBlanks(g_main.addons).c_str());
  for (const ToolInfo* tool : ToolsForMask(tools, mask)) {
    std::string unique = UniqueName();
    std::string arguments = ConcernsToolSet(event) ? ToolSetArguments(unique, tool->name, event, g_app.userName)
                                                   : ToolArguments(unique, tool->name, event, CurrentContext());
    DebugLogF("GeneralCall(%s)\n", arguments.c_str());
    RunTool(tool->program, arguments, wait);
  }
  return 0;
}

void ShellGenericCall(int mask, int event) { GenericCall(static_cast<unsigned>(mask), event, EventWaits(event)); }

// s_pseudoFolder is set only for the duration of the calls; e.g. service "svc" gives "svc:~/~". It
// is cleared afterwards, so later calls see the open folder again.
bool CallAroundConnection(const char* what, const char* service, unsigned mask, int event) {
  DebugLogF("%s(%s)\n", what, service);
  s_pseudoFolder = std::string(service) + ":~/~";
  int result = GenericCall(mask, event, true);
  s_pseudoFolder.clear();
  return result != 0;
}

bool CallPreProcess(const char* service) {
  return CallAroundConnection("CallPreProcess", service, TOOL_BEFORE_CONNECT, TOOL_EVENT_BEFORE_CONNECT);
}
bool CallPostProcess(const char* service) {
  return CallAroundConnection("CallPostProcess", service, TOOL_AFTER_CONNECT, TOOL_EVENT_AFTER_CONNECT);
}

// The chosen tool: the program in quotes, then the context's words.
void StartChosen(const ToolInfo& tool) {
  // Never waits, so the menu command or key returns at once.
  RunTool(tool.program, ToolArguments(UniqueName(), tool.name, TOOL_EVENT_CHOSEN, CurrentContext()), false);
}

// A tool without the admin-only flag starts for anyone; otherwise it needs the administrator
// right, else a warning and false.
bool MayStart(const ToolInfo& tool) {
  if (!(tool.flags & TOOL_ADMIN_ONLY) || HasRight(RIGHT_ADMINISTRATOR)) return true;
  msgwarn("Administrator only!");
  return false;
}

// Handles only ids in the tool range; false leaves the command unhandled for other ids, for ids
// with no menu tool, and for a refused start. The lookup goes through ToolForMenuId over the same
// installed list that BuildToolsMenu numbered.
bool CheckTrap(int command, LPARAM) {
  DebugLog("CheckTrap()\n");
  if (command < TOOL_FIRST_MENU_ID || command > kLastToolCommand) return false;
  std::vector<ToolInfo> tools = InstalledTools();
  const ToolInfo* tool = ToolForMenuId(tools, command);
  if (!tool || !MayStart(*tool)) return false;
  StartChosen(*tool);
  return true;
}

int CheckHotkey(int value) {
  // The key value less 112 is the id ToolHotKeyMatches compares; e.g. 113 gives 1. Every tool with
  // that key starts in list order, until one is refused, which stops the rest.
  const int id = value - 112;
  for (const ToolInfo& tool : InstalledTools()) {
    DebugLog("CheckHotkey()\n");
    if (!ToolHotKeyMatches(tool, id)) continue;
    if (!MayStart(tool)) break;
    StartChosen(tool);
  }
  return 0;
}

// Returns the count of tool items appended, and 0 without adding even a separator when there are
// none.
int BuildToolsMenu(HMENU menu) {
  std::vector<ToolInfo> tools = InstalledTools();
  std::vector<const ToolInfo*> items = MenuTools(tools);
  if (items.empty()) return 0;
  // The letters the menu's own items use are taken.
  std::string used;
  // The letter after the first '&' of each existing item, upper-cased, goes into used, which
  // ToolMenuText receives for every tool appended.
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    char text[128] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    if (const char* amp = std::strchr(text, '&'))
      if (amp[1]) used.push_back(UpperChar1252(amp[1]));
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  int id = TOOL_FIRST_MENU_ID;
  // Ids run up from TOOL_FIRST_MENU_ID in MenuTools order, the order CheckTrap maps them back by.
  for (const ToolInfo* tool : items) AppendMenuA(menu, MF_STRING, id++, ToolMenuText(*tool, &used).c_str());
  return static_cast<int>(items.size());
}

// The toolbar's picture of a tool, by the text of its menu item.
HBITMAP GetToolBitmap(const char* menuText) {
  DebugLog("GetToolBitmap()\n");
  std::string text;
  // '&' is dropped and a tab ends the text, then blanks are removed; e.g. "&My Tool\tF5" becomes
  // "MyTool", compared with the tool's menu text without blanks or regard to case.
  for (const char* c = menuText; *c && *c != '\t'; ++c)
    if (*c != '&') text.push_back(*c);
  text = WithoutBlanks(text);
  for (const ToolInfo* tool : MenuTools(InstalledTools())) {
    // A match without a bitmap is skipped, so a later tool with the same menu text may still
    // supply one.
    if (!SameText1252(WithoutBlanks(tool->menu).c_str(), text.c_str()) || tool->bitmap.empty()) continue;
    // A bitmap name without a backslash is looked for in the data directory.
    std::string path = tool->bitmap.find('\\') == std::string::npos ? DataDirPath(tool->bitmap) : tool->bitmap;
    return LoadBitmapFile(path.c_str());
  }
  return nullptr;
}

void RebuildBitmaps() { DebugLog("RebuildBitmaps()\n"); }

// The Tool Manager.

std::vector<std::string> s_listed;  // the names of the listed tools

// Lists at most TOOL_SLOTS tools by description, and s_listed keeps their names at the same
// positions. With none listed, a placeholder row appears that has no name behind it.
void FillToolList(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_TOOL_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  s_listed.clear();
  for (const ToolInfo& tool : InstalledTools()) {
    if (s_listed.size() >= TOOL_SLOTS) break;
    s_listed.push_back(tool.name);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tool.description.c_str()));
  }
  if (s_listed.empty()) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("* No Addons *"));
}

// -1 both for no selection and for the placeholder row, whose index lies past s_listed.
int SelectedTool(HWND dialog) {
  int at = static_cast<int>(SendDlgItemMessageA(dialog, IDC_TOOL_LIST, LB_GETCURSEL, 0, 0));
  return at >= 0 && at < static_cast<int>(s_listed.size()) ? at : -1;
}

void UpdateButtons(HWND dialog) {
  bool chosen = !s_toolRunning && SelectedTool(dialog) >= 0;
  EnableWindow(GetDlgItem(dialog, IDC_TOOL_REMOVE), chosen);
  EnableWindow(GetDlgItem(dialog, IDC_TOOL_KEY), chosen);
  EnableWindow(GetDlgItem(dialog, IDC_TOOL_ADD), !s_toolRunning);
  EnableWindow(GetDlgItem(dialog, IDOK), !s_toolRunning);
  EnableWindow(GetDlgItem(dialog, IDC_TOOL_HELP), !s_toolRunning);
}

void SetRunning(HWND dialog, bool running) {
  s_toolRunning = running;
  UpdateButtons(dialog);
}

// The service key of the open folder; empty when none is open.
std::string OpenService() {
  if (!g_topic.log) return "";
  char key[SERVICE_KEY_MAX + 1] = "";
  getservice(key, g_topic.openName);
  return key;
}

// A tool just installed may queue work for the open folder's service, so
// that service gets its outbasket file.
void CreateOpenServiceOutbasket() {
  std::string service = OpenService();
  if (service.empty()) return;
  std::string path = DataDirPath(service + ".bsc");
  // An existing outbasket file is left as it is.
  if (FileExists(path)) return;
  FILE* file = fopen_a(path.c_str(), FO_QUIET);
  if (!file) {
    msgwarn("Can't create REPLY.BSC");
    return;
  }
  fileclose(file);
}

// Giving up the file prompt changes nothing. The install run and then the set-changed call to the
// tools picked for 0xffff both wait, with the buttons disabled throughout. The cache is dropped
// because the install run may have changed the program INI file.
void InstallTool(HWND dialog) {
  char path[MAX_PATH] = "";
  lstrcpynA(path, g_main.exePathExpanded, sizeof path);
  if (!PromptOpenFileName(dialog, "Locate Tools", path, "Tools (*.exe)\0*.exe\0All files (*.*)\0*.*\0", false))
    return;
  InitVersion();
  SetRunning(dialog, true);
  RunTool(path, ToolSetArguments(UniqueName(), "", TOOL_EVENT_INSTALL, g_app.userName), true);
  CreateOpenServiceOutbasket();
  InitDefaults();
  s_cachedValid = false;
  GenericCall(0xffff, TOOL_EVENT_SET_CHANGED, true);
  SetRunning(dialog, false);
  FillToolList(dialog);
  UpdateButtons(dialog);
  SetStatusText("Tool has been installed");
}

// The tool's section is read before its name leaves the addon list. The removal call runs only
// after that, so the set-changed call that follows reaches only the tools still listed.
void RemoveTool(HWND dialog) {
  int at = SelectedTool(dialog);
  if (at < 0) return;
  ToolInfo tool = ReadTool(s_listed[at]);
  lstrcpynA(g_main.addons, JoinAddons(WithoutAddon(SplitAddons(g_main.addons), tool.name)).c_str(),
            sizeof g_main.addons);
  InitVersion();
  SetRunning(dialog, true);
  RunTool(tool.program, ToolSetArguments(UniqueName(), tool.name, TOOL_EVENT_REMOVED, g_app.userName), true);
  GenericCall(0xffff, TOOL_EVENT_SET_CHANGED, true);
  SetRunning(dialog, false);
  FillToolList(dialog);
  UpdateButtons(dialog);
  SetStatusText("Tool has been removed");
}

// The caller's ToolInfo pointer is kept in DWLP_USER for OK. The choice equal to the tool's key is
// selected, or the first choice when none is equal.
void OnHotKeyInitDialog(HWND dialog, HWND list, ToolInfo* tool) {
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(tool));
  int chosen = 0, at = 0;
  for (const std::string& key : ToolHotKeyChoices()) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key.c_str()));
    if (key == tool->hotKey) chosen = at;
    ++at;
  }
  SendMessageA(list, LB_SETCURSEL, chosen, 0);
}

void OnHotKeyOk(HWND dialog, HWND list) {
  auto* tool = reinterpret_cast<ToolInfo*>(GetWindowLongPtrA(dialog, DWLP_USER));
  int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  std::vector<std::string> choices = ToolHotKeyChoices();
  // The first choice and no selection both clear the key; any other choice is written to the
  // tool's section at once.
  tool->hotKey = at > 0 && at < static_cast<int>(choices.size()) ? choices[at] : "";
  WriteTool(*tool);
  EndDialog(dialog, IDOK);
}

INT_PTR OnHotKeyCommand(HWND dialog, HWND list, int id) {
  switch (id) {
    case IDOK: OnHotKeyOk(dialog, list); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK HotKeyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(dialog, IDC_TOOL_KEY);
  switch (message) {
    case WM_INITDIALOG: OnHotKeyInitDialog(dialog, list, reinterpret_cast<ToolInfo*>(lParam)); return TRUE;
    case WM_COMMAND: return OnHotKeyCommand(dialog, list, LOWORD(wParam));
  }
  return FALSE;
}

void ChooseHotKey(HWND dialog) {
  int at = SelectedTool(dialog);
  if (at < 0) return;
  ToolInfo tool = ReadTool(s_listed[at]);
  // The ToolInfo lives in this frame, which the modal dialog does not outlive.
  DialogBoxParamA(g_app.instance, "ADDONKEY", dialog, HotKeyProc, reinterpret_cast<LPARAM>(&tool));
}

// The tools may have changed the open service's configuration files.
void CloseToolManager(HWND dialog) {
  std::string service = OpenService();
  if (!service.empty()) LoadFolderConf(service.c_str());
  EndDialog(dialog, IDOK);
}

// While a tool runs, OK and Cancel are swallowed, so the dialog cannot close under a waiting tool.
INT_PTR OnToolManagerCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_TOOL_LIST:
      if (code == LBN_SELCHANGE) UpdateButtons(dialog);
      return TRUE;
    case IDC_TOOL_ADD: InstallTool(dialog); return TRUE;
    case IDC_TOOL_REMOVE: RemoveTool(dialog); return TRUE;
    case IDC_TOOL_KEY: ChooseHotKey(dialog); return TRUE;
    case IDC_TOOL_HELP: ShowHelp(HELPCTX_KEY, "Tool Manager"); return TRUE;
    case IDOK:
    case IDCANCEL:
      if (!s_toolRunning) CloseToolManager(dialog);
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK ToolManagerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      FillToolList(dialog);
      UpdateButtons(dialog);
      return TRUE;
    case WM_COMMAND: return OnToolManagerCommand(dialog, LOWORD(wParam), HIWORD(wParam));
  }
  return FALSE;
}

void ShowToolManager() { DialogBoxParamA(g_app.instance, "ADDONMAN", g_shell.frame, ToolManagerProc, 0); }

}  // namespace

// Connection code calls these with the service name before and after each connection step.
void AddToolConnectHooks(ConnectHooks& hooks) {
  hooks.callPreProcess = CallPreProcess;
  hooks.callPostProcess = CallPostProcess;
}

// A null author is kept as an empty one.
void ToolsMessageShown(const char* author) { s_author = author ? author : ""; }

void AddToolOperations(ShellOps& ops) {
  ops.checkTrap = CheckTrap;
  ops.genericCall = ShellGenericCall;
  ops.rebuildAddonBitmaps = RebuildBitmaps;
  ops.ShowToolManager = ShowToolManager;
  ops.CheckHotkey = CheckHotkey;
  ops.BuildToolsMenu = BuildToolsMenu;
  ops.GetToolBitmap = GetToolBitmap;
}
