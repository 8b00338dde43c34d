// The scheduler window "Kestle Gold": the jobs of one service with their
// recurrences, saved to schedule.lis on OK; and the script command chooser
// its Add button runs.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/online_ops.h"
#include "app/window_classes.h"
#include "core/help.h"
#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/text1252.h"
#include "core/dlg_items.h"
#include "msgbase/conf_list.h"
#include "msgbase/service_config.h"
#include "online/outbasket_window.h"
#include "online/schedule.h"
#include "online/scheduler.h"
#include "online/script_cmd.h"
#include "online/window_place.h"
#include "resources/online_ids.h"

namespace {

// Ids of the window's controls and commands, which OnCommand dispatches on.
constexpr int kList = 4187;
constexpr int kAdd = 4010;
constexpr int kEdit = 4060;
constexpr int kHelp = 8014;
constexpr int kSelectAll = 1319;
constexpr int kNextControl = 3010;
constexpr int kPreviousControl = 3016;
constexpr int kEnter = 4403;

// The recurrence buttons and the keys that press them.
struct RecurrenceButton {
  // The radio button's control id.
  int id;
  // A second command id that sets the same recurrence, at any notification code.
  int key;
  // The button text, with & marking its mnemonic.
  const char* caption;
  // The recurrence word written into items and schedule.lis.
  const char* word;
};
// The order here sets the buttons' top-to-bottom layout in CreateControls.
const RecurrenceButton kRecurrences[] = {
    {4461, 4456, "N&ever", "Never"},    {4457, 4337, "Alwa&ys", "Always"},      {4458, 4338, "&Daily", "Daily"},
    {4459, 4339, "&Weekly", "Weekly"},  {4460, 4340, "&Monthly", "Monthly"},    {4462, 4449, "Monday", "Monday"},
    {4463, 4450, "Tuesday", "Tuesday"}, {4464, 4451, "Wednesday", "Wednesday"}, {4465, 4452, "Thursday", "Thursday"},
    {4466, 4453, "Friday", "Friday"},   {4467, 4454, "Saturday", "Saturday"},   {4468, 4455, "Sunday", "Sunday"},
};

// One window's state, owned by the window from OnCreate on and deleted in OnDestroy.
struct SchedulerWindow {
  HWND window = nullptr;
  HWND list = nullptr;
  std::string service;
};
// The record of the program's one scheduler window, which the schedule refreshes.
SchedulerWindow* g_scheduler = nullptr;
bool g_createReached = false;  // the window took its state, which it frees

// Reads the "Which Whats New:" keys 1, 2 and so on from userlist.ini, or from list.ini when
// userlist.ini has no key 1. Reading stops at the first missing or empty key, or after key 999.
std::vector<std::string> WhatsNewLists(const std::string& service) {
  std::string ini = DataDirPath({service.c_str(), "userlist.ini"});
  char value[256] = "";
  if (!GetPrivateProfileStringA("Which Whats New:", "1", "", value, sizeof value, ini.c_str()))
    ini = DataDirPath({service.c_str(), "list.ini"});
  std::vector<std::string> titles;
  for (unsigned n = 1; n < 1000; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "%u", n);
    if (!GetPrivateProfileStringA("Which Whats New:", key, "", value, sizeof value, ini.c_str())) break;
    titles.push_back(value);
  }
  return titles;
}

// Conference names, each bounded by the size of its field; null records are skipped.
std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)))
      names.emplace_back(rec->name, strnlen(rec->name, sizeof rec->name));
  return names;
}

// Returns the indexes of the selected rows; an error or a zero count gives an empty vector.
std::vector<int> SelectedItems(HWND list) {
  LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
  std::vector<int> items(count > 0 ? static_cast<size_t>(count) : 0);
  if (!items.empty()) SendMessageA(list, LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
  return items;
}

// Rebuilds the list from nothing: the offered jobs, with the saved recurrences applied. Without
// schedule.lis, every item other than a user job is left without a recurrence.
void Fill(SchedulerWindow* s) {
  OfferedJobSources sources;
  if (s->service == "dvn") sources.whatsNew = WhatsNewLists(s->service);
  sources.folderNames = FolderNames();
  std::vector<std::string> items = OfferedJobs(s->service, sources);
  FILE* file = std::fopen(DataDirPath({s->service.c_str(), "schedule.lis"}).c_str(), "rb");
  if (file) {
    std::string text;
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    std::fclose(file);
    ApplyScheduleList(&items, ParseScheduleList(text));
  }
  SendMessageA(s->list, LB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) SendMessageA(s->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

// The buttons follow the selection: one item shows its recurrence; a
// user-defined job keeps its fixed one and takes Add and Edit instead.
void UpdateButtons(SchedulerWindow* s) {
  // With no selection or several rows selected, every radio button is cleared and enabled, and Add
  // and Edit are disabled.
  std::vector<int> selected = SelectedItems(s->list);
  bool one = selected.size() == 1;
  std::string item = one ? ListRowText(s->list, selected[0]) : "";
  bool userDefined = one && IsUserDefinedItem(item);
  std::string word = one ? ItemRecurrence(item) : "";
  // A selected item without a tab shows as Never.
  if (one && word.empty()) word = "Never";
  for (const RecurrenceButton& button : kRecurrences) {
    HWND control = GetDlgItem(s->window, button.id);
    EnableWindow(control, !userDefined);
    SendMessageA(control, BM_SETCHECK, one && SameText1252(word, button.word) ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  EnableWindow(GetDlgItem(s->window, kAdd), userDefined);
  EnableWindow(GetDlgItem(s->window, kEdit), userDefined);
}

// Each selected row is deleted and reinserted at its own index, so the other indexes stay valid.
// It is then selected again, since the new row starts unselected. User jobs are skipped.
void SetRecurrence(SchedulerWindow* s, const char* word) {
  for (int index : SelectedItems(s->list)) {
    std::string item = ListRowText(s->list, index);
    if (IsUserDefinedItem(item)) continue;
    std::string changed = WithRecurrence(item, word);
    SendMessageA(s->list, LB_DELETESTRING, index, 0);
    SendMessageA(s->list, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(changed.c_str()));
    SendMessageA(s->list, LB_SETSEL, TRUE, index);
  }
  UpdateButtons(s);
}

// Saves the rows in display order. On failure the user is warned and false keeps the window open.
bool Save(SchedulerWindow* s) {
  std::vector<std::string> items;
  LRESULT count = SendMessageA(s->list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) items.push_back(ListRowText(s->list, i));
  std::string path = DataDirPath({s->service.c_str(), "schedule.lis"});
  if (WriteScheduleList(path.c_str(), items, kDefaultSafeWriteHooks)) return true;
  char note[MAX_PATH + 64];
  std::snprintf(note, sizeof note, "Unable to write %s", path.c_str());
  msgwarn(note);
  return false;
}

// Returns the file part of the single selected user job, for example "User defined
// DAILY.SCX\tDaily" gives "DAILY.SCX"; otherwise it returns "".
std::string SelectedUserJobFile(SchedulerWindow* s) {
  std::vector<int> selected = SelectedItems(s->list);
  if (selected.size() != 1) return "";
  std::string title = ItemTitle(ListRowText(s->list, selected[0]));
  return IsUserDefinedItem(title) ? title.substr(std::strlen(kUserJobPrefix)) : "";
}

// Loads the service's command set with rdhconf and lets the user choose a command. The choice is
// appended to the job file by pointing the script target at that file for one AddFolderScriptCmd
// call. Afterwards the current folder's service set is reloaded, if there is a current folder,
// whatever the outcome.
void AddToJob(SchedulerWindow* s) {
  std::string file = SelectedUserJobFile(s);
  if (file.empty()) return;
  std::string path = DataDirPath({s->service.c_str(), file.c_str()});
  rdhconf(s->service.c_str(), 0);
  std::string command;
  if (SelectScriptCommand(&command)) {
    std::string folder;
    bool ok = true;
    const ScriptCommand* entry = nullptr;
    // When several keywords match, the last one is taken.
    for (int i = 0; i < g_hconf.commandCount; ++i)
      if (SameText1252(g_hconf.commands[i].keyword, command)) entry = &g_hconf.commands[i];
    std::string text = entry && entry->text ? entry->text : "";
    // A command whose text holds %c, %n or %t needs a folder. The folder asked for must name a
    // known one; the service prefix is added for the check when the answer has no colon.
    if (text.find("%c") != std::string::npos || text.find("%n") != std::string::npos ||
        text.find("%t") != std::string::npos) {
      char answer[100] = "";
      ok = askstr("&Folder", answer) && answer[0];
      if (ok) {
        std::string name = std::strchr(answer, ':') ? answer : s->service + ":" + answer;
        ok = false;
        for (const std::string& known : FolderNames()) ok = ok || SameText1252(known, name);
        // The answer is kept as typed, without the prefix added for the check.
        folder = answer;
      }
    }
    if (ok) {
      SetScriptCmdTarget(path.c_str());
      AddFolderScriptCmd(s->service.c_str(), folder.c_str(), command.c_str());
      // The target is cleared right after the single call.
      SetScriptCmdTarget(nullptr);
    }
  }
  const char* current = g_scriptCmdHooks.currentFolder();
  std::string currentService = current ? std::string(current).substr(0, std::string(current).find(':')) : "";
  if (!currentService.empty()) rdhconf(currentService.c_str(), 0);
}

// Enter clicks the button that has the focus; false when none has it.
bool PressFocusedButton(SchedulerWindow* s) {
  HWND focus = GetFocus();
  char className[16] = "";
  if (focus) GetClassNameA(focus, className, sizeof className);
  // Only a Button-class child of this window counts, so Enter on the list or on any other control
  // saves.
  if (!focus || !IsChild(s->window, focus) || !SameText1252(className, "Button")) return false;
  SendMessageA(focus, BM_CLICK, 0, 0);
  return true;
}

void OnCommand(SchedulerWindow* s, int id, int code) {
  for (const RecurrenceButton& button : kRecurrences)
    if (id == button.key || (id == button.id && code == BN_CLICKED)) {
      SetRecurrence(s, button.word);
      return;
    }
  switch (id) {
    case kList:
      if (code == LBN_SELCHANGE) UpdateButtons(s);
      break;
    case IDOK:
      // The window closes only after a successful save.
      if (Save(s)) SendMessageA(GetParent(s->window), WM_MDIDESTROY, reinterpret_cast<WPARAM>(s->window), 0);
      break;
    case IDCANCEL: SendMessageA(GetParent(s->window), WM_MDIDESTROY, reinterpret_cast<WPARAM>(s->window), 0); break;
    case kEdit: {
      std::string file = SelectedUserJobFile(s);
      if (!file.empty()) Review(s->service.c_str(), DataDirPath({s->service.c_str(), file.c_str()}).c_str(), 0);
      break;
    }
    case kAdd: AddToJob(s); break;
    case kSelectAll:
      // Selects rows 0 to count - 1; when there are several rows, UpdateButtons then clears the
      // radio buttons.
      SendMessageA(s->list, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, SendMessageA(s->list, LB_GETCOUNT, 0, 0) - 1));
      UpdateButtons(s);
      break;
    case kNextControl:
    case kPreviousControl: NextFocus(id == kNextControl); break;
    case kEnter:
      // When no button has the focus, Enter acts as OK.
      if (!PressFocusedButton(s)) OnCommand(s, IDOK, BN_CLICKED);
      break;
  }
}

// Creates a visible child with the given style and id, and gives it the default GUI font.
HWND Control(HWND parent, const char* className, const char* text, DWORD style, int x, int y, int w, int h, int id) {
  HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return control;
}

// Base units of the font the controls use, as a dialog in that font has them.
void FontUnits(HWND window, int* x, int* y) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA metrics = {};
  SIZE size = {};
  const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Takes the average width over the 52 letters, rounded. For example, an extent of 312 pixels
  // gives (312 / 26 + 1) / 2 = 6. If measuring fails, the system dialog base units are used.
  const bool measured = GetTextMetricsA(dc, &metrics) && GetTextExtentPoint32A(dc, letters, 52, &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  *x = measured ? (size.cx / 26 + 1) / 2 : LOWORD(GetDialogBaseUnits());
  *y = measured ? metrics.tmHeight : HIWORD(GetDialogBaseUnits());
}

// Everything in dialog units of the controls' font, so the window reads like
// the dialogs around it; the whole fits the window's first size, 400 by 300.
void CreateControls(SchedulerWindow* s) {
  int bx = 0, by = 0;
  FontUnits(s->window, &bx, &by);
  // Converts dialog units to pixels at four horizontal and eight vertical units per base unit, so
  // X(4) is one base width.
  auto X = [bx](int v) { return MulDiv(v, bx, 4); };
  auto Y = [by](int v) { return MulDiv(v, by, 8); };
  HWND w = s->window;
  Control(w, "Button", "&Scheduled Action", BS_GROUPBOX, X(4), Y(2), X(168), Y(136), 0);
  s->list = Control(
      w, "ListBox", "",
      WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_EXTENDEDSEL | LBS_USETABSTOPS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
      X(10), Y(14), X(156), Y(118), kList);
  // The recurrence in a column of its own at the list's right, clear of the
  // longer titles; the list counts its stops in the system font's units.
  RECT inside{};
  GetClientRect(s->list, &inside);
  // For example, with a 300-pixel list, X(40) at 60 pixels and a system base width of 8, the first
  // stop is MulDiv(240, 4, 8) = 120; the second stop is far out.
  int stops[] = {MulDiv(inside.right - X(40), 4, LOWORD(GetDialogBaseUnits())), 1024};
  SendMessageA(s->list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
  Control(w, "Button", "Frequency", BS_GROUPBOX, X(176), Y(2), X(58), Y(136), 0);
  int row = 0;
  // One radio button per recurrence, ten units apart from y 12.
  for (const RecurrenceButton& button : kRecurrences)
    Control(w, "Button", button.caption, WS_TABSTOP | BS_RADIOBUTTON, X(181), Y(12 + 10 * row++), X(50), Y(10),
            button.id);
  const struct {
    int id;
    const char* caption;
    DWORD style;
  } kButtons[] = {{IDOK, "&OK", BS_DEFPUSHBUTTON},
                  {IDCANCEL, "Cancel", BS_PUSHBUTTON},
                  {kAdd, "&Add", BS_PUSHBUTTON},
                  {kEdit, "E&dit", BS_PUSHBUTTON},
                  {kHelp, "&Help", BS_PUSHBUTTON}};
  int column = 0;
  // Five push buttons along the bottom, 46 units apart.
  for (const auto& button : kButtons)
    Control(w, "Button", button.caption, WS_TABSTOP | button.style, X(4 + 46 * column++), Y(142), X(42), Y(14),
            button.id);
}

LRESULT OnCreate(HWND window, LPARAM lParam) {
  auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
  auto* mdi = static_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
  // The state comes from the MDI create parameters. Setting g_createReached tells
  // OpenSchedulerWindow that the window now owns the state.
  g_scheduler = reinterpret_cast<SchedulerWindow*>(mdi->lParam);
  g_createReached = true;
  g_scheduler->window = window;
  CreateControls(g_scheduler);
  Fill(g_scheduler);
  UpdateButtons(g_scheduler);
  return 0;
}

LRESULT OnEraseBackground(HWND window, HDC dc) {
  RECT r;
  GetClientRect(window, &r);
  // Fills the whole client area with the button-face colour; returning 1 marks the background as
  // erased.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  return 1;
}

void OnDestroy(SchedulerWindow* s) {
  delete s;
  g_scheduler = nullptr;
}

LRESULT CALLBACK SchedulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before OnCreate sets the window, or that belong to another window, get a
  // null s and skip the handlers that need state.
  SchedulerWindow* s = g_scheduler && g_scheduler->window == window ? g_scheduler : nullptr;
  switch (message) {
    case WM_CREATE: return OnCreate(window, lParam);
    case WM_SETFOCUS:
      if (s) SetFocus(s->list);
      return 0;
    case WM_COMMAND:
      if (s) OnCommand(s, LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_ERASEBKGND: return OnEraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // Static and button controls draw transparently over the same brush the window paints with.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_MOVE:
    case WM_SIZE:
    // The window's place is kept by kind on move, size and show, and these messages still reach
    // DefChildProc.
    case WM_SHOWWINDOW: KeepShownPlaceByKind(window, message, wParam, kSchedulerWindowKind); break;
    case WM_DESTROY:
      KeepShownPlaceByKind(window, message, wParam, kSchedulerWindowKind);
      // The state is freed here, once.
      if (s) OnDestroy(s);
      break;
    default: break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

constexpr int kSelscriptCommands = 4131;
constexpr int kSelscriptHelp = 8053;  // the button, and its help topic

// The chooser's rows: the selectable commands up to the first title that
// begins with ".", each with its command's index.
INT_PTR OnSelscriptInit(HWND dialog, LPARAM lParam) {
  // Keeps the caller's std::string pointer for OnSelscriptCommand.
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);  // the string the chosen keyword goes to
  HWND list = GetDlgItem(dialog, kSelscriptCommands);
  for (int i = 0; i < g_hconf.commandCount; ++i) {
    const ScriptCommand& command = g_hconf.commands[i];
    std::string title = command.menuName;
    title = title.substr(0, title.find('\t'));
    // Listing stops at the first title that starts with a dot, and commands whose capital is zero
    // are skipped.
    if (!title.empty() && title[0] == '.') break;
    if (!command.capital) continue;
    LRESULT row = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
    // Each row keeps its command's index, since skipped commands make row and index differ.
    SendMessageA(list, LB_SETITEMDATA, row, i);
  }
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  return TRUE;
}

INT_PTR OnSelscriptCommand(HWND dialog, int id, int code) {
  // A double-click chooses the row as OK does.
  if (id == kSelscriptCommands && code == LBN_DBLCLK) id = IDOK;
  if (id == IDOK) {
    HWND list = GetDlgItem(dialog, kSelscriptCommands);
    LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // With no row selected, OK does nothing and the dialog stays open.
    if (row == LB_ERR) return TRUE;
    int index = static_cast<int>(SendMessageA(list, LB_GETITEMDATA, row, 0));
    // An index outside the command set, or a command with an empty menu name, is ignored.
    if (index < 0 || index >= g_hconf.commandCount || !g_hconf.commands[index].menuName[0]) return TRUE;
    *reinterpret_cast<std::string*>(GetWindowLongPtrA(dialog, DWLP_USER)) = g_hconf.commands[index].keyword;
    EndDialog(dialog, 1);
    return TRUE;
  }
  if (id == kSelscriptHelp) ShowHelp(kSelscriptHelp, nullptr);
  // Help shows its topic and leaves the dialog open; only Cancel ends it with 0.
  if (id == IDCANCEL) EndDialog(dialog, 0);
  return TRUE;
}

INT_PTR CALLBACK SelscriptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnSelscriptInit(dialog, lParam);
    case WM_COMMAND: return OnSelscriptCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

}  // namespace

bool SelectScriptCommand(std::string* name) {
  std::string chosen;
  INT_PTR result =
      DialogBoxParamA(StringModule(), "Selscript", g_app.mainWindow, SelscriptProc, reinterpret_cast<LPARAM>(&chosen));
  // Only a result of 1 with a non-empty keyword counts as a choice; otherwise name is left
  // unchanged.
  if (result != 1 || chosen.empty()) return false;
  *name = chosen;
  return true;
}

HWND SchedulerWindowHandle() { return g_scheduler ? g_scheduler->window : nullptr; }

void OpenSchedulerWindow() {
  // There is at most one window: an open one is restored if minimised, then activated.
  if (g_scheduler) {
    HWND client = GetParent(g_scheduler->window);
    if (IsIconic(g_scheduler->window))
      SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(g_scheduler->window), 0);
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(g_scheduler->window), 0);
    return;
  }
  const char* current = g_scriptCmdHooks.currentFolder();
  auto routine = [](const std::string& name) { return name == "quorl" || name == "dvn" || name == "net"; };
  // The service is the current folder's name up to its colon, lower-cased; with no current folder
  // the hook asks for one. Only quorl, dvn and net open a window.
  std::string service =
      LowerText1252(current && *current ? std::string(current).substr(0, std::string(current).find(':')) : "");
  if (service.empty()) service = LowerText1252(g_schedulerHooks.selectService("Set Routine Events"));
  if (!routine(service)) return;
  HWND client = g_outbasketWindowHooks.mdiClient();
  if (!client) return;
  char shown[64];
  // The service name is copied into a 64-byte buffer for FixNameCase.
  std::snprintf(shown, sizeof shown, "%s", service.c_str());
  FixNameCase(shown);
  char title[96];
  std::snprintf(title, sizeof title, "Set Routine - %s", shown);
  auto* state = new SchedulerWindow;
  state->service = service;
  // Not clipping its children (as the client's default style would): a group
  // box draws only its frame, and its inside is the window's own background.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_OVERLAPPEDWINDOW;
  // The state travels in the last field, where OnCreate picks it up.
  MDICREATESTRUCTA create = {"Kestle Gold", title,           GetModuleHandleA(nullptr),
                             CW_USEDEFAULT, CW_USEDEFAULT,   400,
                             300,           style,           reinterpret_cast<LPARAM>(state)};
  PlaceByKind(&create, kSchedulerWindowKind, 400, 300);
  g_createReached = false;
  // If creation fails before OnCreate ran, the state is still this function's and is deleted here;
  // once OnCreate has run, OnDestroy frees it.
  if (!SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)) && !g_createReached) delete state;
}

void AddSchedulerWindowClass(WindowClassProcs& procs) { procs.scheduler = SchedulerWndProc; }

void AddSchedulerWindowOperations(OnlineOps& ops) { ops.OpenSchedulerWindow = OpenSchedulerWindow; }
