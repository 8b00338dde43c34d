// The Connect window "Corrin Pale": the services and the method a
// connection runs with.
#include "online/connect_window.h"

#include <windows.h>

#include <ras.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/online_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/folder_names.h"
#include "core/help.h"
#include "core/ini.h"
#include "core/rights.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "core/folder_paths.h"
#include "msgbase/topic_open.h"
#include "online/comms_settings.h"
#include "online/connect.h"
#include "online/connect_choice.h"
#include "online/window_place.h"
#include "resources/command_ids.h"
#include "resources/online_ids.h"

namespace {

constexpr char kClassName[] = "Corrin Pale";

// Default for selectMessageSections: it never takes a selection. ChangeForumFile ignores the
// answer either way and only redraws the path.
bool NoSectionSelection(const char*) { return false; }

// Opens the prompt at the data folder's *.sel pattern. On cancel it returns false and leaves path
// untouched; otherwise it copies the choice with size - 1 as the limit.
bool PromptSelections(HWND owner, char* path, size_t size) {
  char chosen[MAX_PATH] = "";
  lstrcpynA(chosen, DataDirPath("*.sel").c_str(), sizeof chosen);
  if (!PromptOpenFileName(owner, "Open", chosen, "Selections (*.sel)\0*.sel\0", false)) return false;
  StrCopyN(path, chosen, size - 1);
  return true;
}

// Per-window state. The services list sorts its rows, so each row's item data is an index into
// keys rather than a row number.
struct ConnectWindow {
  HWND window = nullptr;
  HWND services = nullptr;
  HWND methods = nullptr;
  HFONT font = nullptr;
  std::vector<std::string> keys;          // the services list's rows, lower-cased
  // Holds a slot for every session from 1 to kCommsLastSession, empty ones included, so slot n-1
  // is session n. It stays empty for net and the mail systems.
  std::vector<std::string> descriptions;  // the one chosen service's sessions, from 1
  // Measured in CreateControls and read by Paint to place the two drawn labels.
  int labelY = 0, serviceX = 0, methodX = 0;
};

// The program's one connection window, which the connection's notices reach, and where it last stood.
ConnectWindow* g_connect;

// Resolved again through IniFilePath on every call.
std::string MainIni() {
  char ini[MAX_PATH];
  IniFilePath("fenwold.ini", ini, sizeof ini);
  return ini;
}

// Reads one key of the main ini, or fallback when the key is absent. Values are capped at 1023
// characters by the buffer.
std::string IniText(const std::string& section, const char* key, const char* fallback = "") {
  char value[1024] = "";
  GetPrivateProfileStringA(section.c_str(), key, fallback, value, sizeof value, MainIni().c_str());
  return value;
}

// These services get no connection methods, no Setup and no Manual.
bool IsMailSystem(const std::string& key) { return key == "msmail" || key == "ccmail"; }

// The service the current folder belongs to; the Quorl news folders count as
// the Quorl service.
std::string CurrentService() {
  // Folder names take the form service:rest. With no colon the result is empty, and SelectOnly
  // then falls back to the first row. Example: "QuorlNews:x" gives "quorlnews", which becomes
  // "quorl".
  std::string folder = g_topic.openName;
  size_t colon = folder.find(':');
  if (colon == std::string::npos) return "";
  std::string service = LowerText1252(folder.substr(0, colon));
  return service == "quorlnews" ? "quorl" : service;
}

// Returns the keys of the selected rows in list (sorted) order. A row whose item data is outside
// keys is skipped.
std::vector<std::string> Selected(const ConnectWindow* c) {
  std::vector<std::string> chosen;
  int count = static_cast<int>(SendMessageA(c->services, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < count; ++row)
    if (SendMessageA(c->services, LB_GETSEL, row, 0) > 0) {
      auto index = static_cast<size_t>(SendMessageA(c->services, LB_GETITEMDATA, row, 0));
      if (index < c->keys.size()) chosen.push_back(c->keys[index]);
    }
  return chosen;
}

// Rebuilds the list and keys together, so item data and key indexes stay in step. If the data
// folder can't be searched, both stay empty.
void FillServices(ConnectWindow* c) {
  SendMessageA(c->services, LB_RESETCONTENT, 0, 0);
  c->keys.clear();
  const std::string pattern = DataDirPath("*");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const bool mayConnect = HasRight(RIGHT_CONNECT);
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    std::string key = LowerText1252(found.cFileName);
    // A folder is left out when its name is over 8 characters, when it is not a service folder, or
    // when ConnectOffersService refuses it for the user's connect right.
    if (key.size() > 8 || !IsServiceDir(key.c_str()) || !ConnectOffersService(key, mayConnect)) continue;
    char shown[16];
    StrCopyN(shown, key.c_str(), sizeof shown - 1);
    // Only the shown text gets its case fixed; the key stays lower-case for comparisons.
    FixNameCase(shown);
    LRESULT row = SendMessageA(c->services, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown));
    // A negative answer means the row was not added, so no key is stored for it.
    if (row < 0) continue;
    // keys.size() taken before the push_back equals the index the key is about to get.
    SendMessageA(c->services, LB_SETITEMDATA, row, static_cast<LPARAM>(c->keys.size()));
    c->keys.push_back(key);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// -1 with LB_SETSEL clears every row first. The matching row is selected and given the caret. With
// no match, including an empty key, the first sorted row is selected if the list has any.
void SelectOnly(ConnectWindow* c, const std::string& key) {
  SendMessageA(c->services, LB_SETSEL, FALSE, -1);
  int count = static_cast<int>(SendMessageA(c->services, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    auto index = static_cast<size_t>(SendMessageA(c->services, LB_GETITEMDATA, row, 0));
    if (index < c->keys.size() && c->keys[index] == key) {
      SendMessageA(c->services, LB_SETSEL, TRUE, row);
      SendMessageA(c->services, LB_SETCARETINDEX, row, 0);
      return;
    }
  }
  if (count > 0) SendMessageA(c->services, LB_SETSEL, TRUE, 0);
}

// The dial-up entries of the phonebook; the buffer grows as long as the
// library says it is too small.
std::vector<std::string> DialUpEntries() {
  std::vector<std::string> names;
  // When nothing can enumerate the phonebook, the list stays empty and the methods list shows no
  // entries.
  if (!g_rasApi.Load() && !g_rasApi.enumEntries) return names;
  std::vector<RASENTRYNAMEA> buffer(4);
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Only the first element carries dwSize; the library reads the structure size from it.
    buffer[0].dwSize = sizeof(RASENTRYNAMEA);
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(RASENTRYNAMEA)), count = 0;
    DWORD error = g_rasApi.EnumEntries(nullptr, nullptr, buffer.data(), &size, &count);
    // Per the comment above, 603 is the too-small answer. Example: a 4-entry buffer and a reported
    // size of 10 entries gives wanted 11, which beats 8, so the buffer becomes 11. After 8
    // attempts the list comes back empty.
    if (error == 603) {
      size_t wanted = size / sizeof(RASENTRYNAMEA) + 1;
      buffer.resize(wanted > buffer.size() * 2 ? wanted : buffer.size() * 2);
      continue;
    }
    if (error != 0) break;
    // Capped at the buffer's length in case count exceeds it.
    for (DWORD i = 0; i < count && i < buffer.size(); ++i) names.push_back(buffer[i].szEntryName);
    break;
  }
  return names;
}

// Shows methods only when exactly one non-mail service is selected; otherwise both the list and
// descriptions stay empty.
void FillMethods(ConnectWindow* c) {
  SendMessageA(c->methods, LB_RESETCONTENT, 0, 0);
  c->descriptions.clear();
  std::vector<std::string> chosen = Selected(c);
  if (chosen.size() != 1 || IsMailSystem(chosen[0])) return;
  const std::string& service = chosen[0];
  if (service == "net") {
    const std::string section = "Service net";
    // Without Ras Dial set in "Service net", net shows no methods.
    if (!GetPrivateProfileIntA(section.c_str(), "Ras Dial", 0, MainIni().c_str())) return;
    std::string current = IniText(section, "Ras Entry");
    for (const std::string& name : DialUpEntries())
      SendMessageA(c->methods, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    LRESULT at = SendMessageA(c->methods, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(current.c_str()));
    // Selects the phonebook entry named by Ras Entry, or the first row when that name is not
    // listed.
    SendMessageA(c->methods, LB_SETCURSEL, at >= 0 ? at : 0, 0);
    return;
  }
  for (int n = 1; n <= kCommsLastSession; ++n) {
    // Every session is read and stored, even empty ones, to keep slot n-1 as session n. Only
    // described sessions get a row, so the unsorted list runs in session order.
    std::string description = IniText(CommsSessionSection(service, n), "Description");
    c->descriptions.push_back(description);
    if (!description.empty())
      SendMessageA(c->methods, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description.c_str()));
  }
  // A service set up with no session yet dials with session 1's defaults.
  if (SendMessageA(c->methods, LB_GETCOUNT, 0, 0) == 0) {
    CommsSessionSettings first;
    CommsSessionDefaults(&first, g_app.dataDir, service, 1, false);
    // Fills session 1's slot so ChosenSession maps the shown default back to session 1.
    c->descriptions[0] = first.description;
    SendMessageA(c->methods, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first.description));
  }
  SendMessageA(c->methods, LB_SETCURSEL, 0, 0);
}

// The Forum File key of the dvn service, falling back to confs.sel in the data folder's dvn
// folder.
std::string ForumFile() {
  return IniText("Service dvn", "Forum File", DataDirPath({"dvn", "confs.sel"}).c_str());
}

// Connect and Actions Only need any selection. Manual needs one service that is neither mail nor
// net. Setup needs one non-mail service. Example: dvn plus net enables Connect but disables Manual
// and Setup, and shows the forum file.
void UpdateControls(ConnectWindow* c) {
  std::vector<std::string> chosen = Selected(c);
  bool any = !chosen.empty();
  bool one = chosen.size() == 1;
  bool terminal = one && !IsMailSystem(chosen[0]) && chosen[0] != "net";
  EnableWindow(GetDlgItem(c->window, IDOK), any);
  EnableWindow(GetDlgItem(c->window, IDC_CONNECT_ACTIONS_ONLY), any);
  EnableWindow(GetDlgItem(c->window, IDC_CONNECT_MANUAL), terminal);
  EnableWindow(GetDlgItem(c->window, IDC_CONNECT_SETUP), one && !IsMailSystem(chosen[0]));
  EnableWindow(c->methods, one);
  bool dravenet = false;
  for (const std::string& key : chosen) dravenet = dravenet || key == "dvn";
  int show = dravenet ? SW_SHOW : SW_HIDE;
  SetDlgItemTextA(c->window, IDC_CONNECT_FORUM_FILE, dravenet ? ForumFile().c_str() : "");
  ShowWindow(GetDlgItem(c->window, IDC_CONNECT_FORUM_FILE), show);
  ShowWindow(GetDlgItem(c->window, IDC_CONNECT_CHANGE), show);
}

// Run after the services selection changes, so the methods and buttons follow it.
void Refresh(ConnectWindow* c) {
  FillMethods(c);
  UpdateControls(c);
}

// The chosen method's session: the first with its description; the
// Internet service has none.
long ChosenSession(const ConnectWindow* c, const std::string& service) {
  if (service == "net" || IsMailSystem(service)) return 0;
  // With no method selected, or on a text-length error, the session is 0.
  LRESULT row = SendMessageA(c->methods, LB_GETCURSEL, 0, 0);
  if (row < 0) return 0;
  LRESULT length = SendMessageA(c->methods, LB_GETTEXTLEN, row, 0);
  if (length < 0) return 0;
  // One extra character for the terminating zero LB_GETTEXT writes; the resize then drops it.
  std::string method(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(c->methods, LB_GETTEXT, row, reinterpret_cast<LPARAM>(method.data()));
  method.resize(static_cast<size_t>(length));
  return SessionForMethod(c->descriptions, method);
}

void StartConnection(ConnectWindow* c, int mode) {
  std::vector<std::string> chosen = Selected(c);
  // Does nothing while a connection runs or with nothing selected. Manual only works for a single
  // service.
  if (chosen.empty() || g_connectionRunning) return;
  if (mode == ConnectManual && chosen.size() != 1) return;
  // Several services share session 1; a single service uses its chosen method's session.
  ConnectChoice choice = ChooseConnection(chosen, chosen.size() == 1 ? ChosenSession(c, chosen[0]) : 1);
  // The window goes first: the run keeps the program busy until it ends.
  if (IsDlgButtonChecked(c->window, IDC_CONNECT_CLOSE) == BST_CHECKED)
    SendMessageA(GetParent(c->window), WM_MDIDESTROY, reinterpret_cast<WPARAM>(c->window), 0);
  // WM_MDIDESTROY frees the window state through OnDestroy, so nothing from here on touches c;
  // only choice is used.
  DebugLogF("Connect window: %d '%s' '%s' %ld\n", mode, choice.service.c_str(), choice.pending.c_str(),
            choice.number);
  // With no pending list this is a single connection: the dial order is given an empty list, and
  // the chosen service and session are connected.
  if (choice.pending.empty()) {
    char none[1] = "";
    OptimiseDials(none);
    Connect(mode, choice.service.c_str(), choice.number);
    return;
  }
  // Several services: the pending list is stored, copied into g_pendingServices (cut to its size)
  // and passed to OptimiseDials. Then the "*" connection runs with session 1.
  SetConnectList(choice.pending.c_str());
  StrCopyN(g_pendingServices, choice.pending.c_str(), sizeof g_pendingServices - 1);
  OptimiseDials(g_pendingServices);
  Connect(mode, "*", 1);
}

void ChangeForumFile(ConnectWindow* c) {
  char path[MAX_PATH] = "";
  // A cancelled prompt changes nothing.
  if (!g_connectWindowHooks.promptSelectionFile(c->window, path, sizeof path)) return;
  g_connectWindowHooks.selectMessageSections(path);
  // Re-reads Forum File, so the label shows whatever the hook left stored.
  UpdateControls(c);
}

// The dial-up entry picked for the net service is the one its connection dials.
void TakeDialUpEntry(ConnectWindow* c) {
  std::vector<std::string> chosen = Selected(c);
  LRESULT row = SendMessageA(c->methods, LB_GETCURSEL, 0, 0);
  if (chosen.size() != 1 || chosen[0] != "net" || row < 0) return;
  char entry[RAS_MaxEntryName + 1] = "";
  // An entry whose text would not fit RAS_MaxEntryName plus its terminator is ignored.
  if (SendMessageA(c->methods, LB_GETTEXTLEN, row, 0) >= static_cast<LRESULT>(sizeof entry)) return;
  SendMessageA(c->methods, LB_GETTEXT, row, reinterpret_cast<LPARAM>(entry));
  SyncRasDialParams("net", entry);
}

// Opens setup for the single selected service with its chosen session (0 for net). Refresh then
// picks up any new or changed session descriptions.
void SetUpChosenService(ConnectWindow* c) {
  std::vector<std::string> chosen = Selected(c);
  if (chosen.size() != 1) return;
  long session = ChosenSession(c, chosen[0]);
  g_shellOps.CommsSetup(chosen[0].c_str(), static_cast<int>(session));
  Refresh(c);
}

// Enter clicks the push button that has the focus; false when none has it.
bool PressFocusedButton(ConnectWindow* c) {
  HWND focus = GetFocus();
  char className[16] = "";
  // Class names longer than 15 characters are cut short, so only an exact "Button" matches.
  if (focus) GetClassNameA(focus, className, sizeof className);
  // Only push buttons qualify, that is style values BS_PUSHBUTTON and BS_DEFPUSHBUTTON, and only
  // children of this window. Enter on the close checkbox, whose style is BS_AUTOCHECKBOX,
  // therefore starts a connection instead.
  if (!focus || !IsChild(c->window, focus) || !SameText1252(className, "Button") ||
      (GetWindowLongA(focus, GWL_STYLE) & 0x0F) > BS_DEFPUSHBUTTON)
    return false;
  SendMessageA(focus, BM_CLICK, 0, 0);
  return true;
}

void OnCommand(ConnectWindow* c, int id, int code) {
  switch (id) {
    case IDC_CONNECT_SERVICES:
      // A double click on a service, or on a method, starts an interactive connection with the
      // current selection.
      if (code == LBN_SELCHANGE) Refresh(c);
      if (code == LBN_DBLCLK) StartConnection(c, ConnectInteractive);
      return;
    case IDC_CONNECT_METHODS:
      if (code == LBN_DBLCLK) StartConnection(c, ConnectInteractive);
      // Only matters for net: the picked phonebook entry becomes the one it dials.
      if (code == LBN_SELCHANGE) TakeDialUpEntry(c);
      return;
    case IDOK:
    // IDM_CONNECT reaches this window from the frame and acts like the Connect button.
    case IDM_CONNECT: StartConnection(c, ConnectInteractive); return;
    case IDC_CONNECT_ACTIONS_ONLY: StartConnection(c, ConnectActionsOnly); return;
    case IDC_CONNECT_MANUAL: StartConnection(c, ConnectManual); return;
    case IDC_CONNECT_SETUP: SetUpChosenService(c); return;
    case IDCANCEL:
      // Escape arrives here too: it is the button, so it rests while the button does.
      if (!IsWindowEnabled(GetDlgItem(c->window, IDCANCEL))) return;
      SendMessageA(GetParent(c->window), WM_MDIDESTROY, reinterpret_cast<WPARAM>(c->window), 0);
      return;
    case IDC_CONNECT_HELP: ShowHelp(IDC_CONNECT_HELP, nullptr); return;
    case IDC_CONNECT_CLOSE:
      // The setting is stored at once, so StartConnection and the next window read the same value.
      g_user.autoCloseConnect = IsDlgButtonChecked(c->window, IDC_CONNECT_CLOSE) == BST_CHECKED ? 1 : 0;
      return;
    case IDC_CONNECT_CHANGE: ChangeForumFile(c); return;
    case IDM_SELECT_ALL:
      // -1 selects every row; Refresh then empties the methods list unless exactly one row exists.
      SendMessageA(c->services, LB_SETSEL, TRUE, -1);
      Refresh(c);
      return;
    case IDM_ENTER_KEY:
      if (!PressFocusedButton(c)) StartConnection(c, ConnectInteractive);
      return;
  }
}

// Creates a visible child carrying the window's font, with id passed as its control id.
HWND Control(ConnectWindow* c, const char* className, const char* text, DWORD style, int x, int y, int w, int h,
             int id) {
  HWND control =
      CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, c->window,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(c->font), 0);
  return control;
}

// Lays out every control in dialog units. X(v) is v*bx/4 and Y(v) is v*by/8; with bx 8, X(92) is
// 184 pixels.
void CreateControls(ConnectWindow* c) {
  LONG units = GetDialogBaseUnits();
  int bx = LOWORD(units), by = HIWORD(units);
  auto X = [bx](int v) { return MulDiv(v, bx, 4); };
  auto Y = [by](int v) { return MulDiv(v, by, 8); };
  c->labelY = Y(4);
  c->serviceX = X(6);
  c->methodX = X(92);
  // Sorted and multi-select; the sorting is why keys are reached through item data.
  c->services = Control(c, "ListBox", "",
                        WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_SORT | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                        X(6), Y(14), X(80), Y(84), IDC_CONNECT_SERVICES);
  // Unsorted and single-select, so rows stay in session order for the descriptions mapping.
  c->methods = Control(c, "ListBox", "", WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                       X(92), Y(14), X(112), Y(84), IDC_CONNECT_METHODS);
  const struct {
    int id;
    const char* caption;
    DWORD style;
  } kButtons[] = {{IDOK, "&Connect", BS_DEFPUSHBUTTON},
                  {IDC_CONNECT_ACTIONS_ONLY, "&Actions Only", BS_PUSHBUTTON},
                  {IDC_CONNECT_MANUAL, "&Manual", BS_PUSHBUTTON},
                  {IDC_CONNECT_SETUP, "&Setup", BS_PUSHBUTTON},
                  {IDCANCEL, "Cancel", BS_PUSHBUTTON},
                  {IDC_CONNECT_HELP, "&Help", BS_PUSHBUTTON}};
  int row = 0;
  // Buttons stack down the right edge, 16 dialog units apart, starting at 14.
  for (const auto& button : kButtons)
    Control(c, "Button", button.caption, WS_TABSTOP | button.style, X(212), Y(14 + 16 * row++), X(56), Y(14),
            button.id);
  HWND close = Control(c, "Button", "C&lose window on connection", WS_TABSTOP | BS_AUTOCHECKBOX, X(6), Y(102),
                       X(150), Y(10), IDC_CONNECT_CLOSE);
  // Starts from the saved autoCloseConnect value.
  SendMessageA(close, BM_SETCHECK, g_user.autoCloseConnect ? BST_CHECKED : BST_UNCHECKED, 0);
  Control(c, "Static", "", SS_LEFTNOWORDWRAP | SS_NOPREFIX, X(6), Y(118), X(198), Y(10), IDC_CONNECT_FORUM_FILE);
  Control(c, "Button", "Cha&nge...", WS_TABSTOP | BS_PUSHBUTTON, X(212), Y(116), X(56), Y(14), IDC_CONNECT_CHANGE);
}

// The two captions are drawn straight onto the client area at the positions CreateControls stored,
// rather than being controls.
void Paint(ConnectWindow* c) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(c->window, &paint);
  HGDIOBJ old = SelectObject(dc, c->font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT service = {c->serviceX, c->labelY, c->methodX - 4, c->labelY + 20};
  DrawTextA(dc, "Ser&vice:", -1, &service, DT_LEFT | DT_SINGLELINE);
  RECT method = {c->methodX, c->labelY, c->methodX + 300, c->labelY + 20};
  DrawTextA(dc, "Connection Me&thod:", -1, &method, DT_LEFT | DT_SINGLELINE);
  // The previous font is put back before EndPaint, so the window's font is never left selected.
  SelectObject(dc, old);
  EndPaint(c->window, &paint);
}

// Paints the button-face colour over the whole client area; returning 1 marks the background as
// erased.
LRESULT OnEraseBackground(HWND window, HDC dc) {
  RECT r;
  GetClientRect(window, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  return 1;
}

void OnDestroy(ConnectWindow* c) {
  // The stock font is never deleted; only a font from CreateDialogFont is.
  if (c->font && c->font != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(c->font);
  delete c;
  // Clearing g_connect makes the next OpenConnectWindow create a new window.
  g_connect = nullptr;
}

LRESULT OnCreate(HWND window, LPARAM lParam) {
  auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
  auto* mdi = static_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
  // The state comes from OpenConnectWindow through the MDI create parameter. It is stored in
  // g_connect before any control exists, so later messages find it.
  g_connect = reinterpret_cast<ConnectWindow*>(mdi->lParam);
  g_connect->window = window;
  g_connect->font = CreateDialogFont();
  if (!g_connect->font) g_connect->font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  CreateControls(g_connect);
  FillServices(g_connect);
  // Services are filled before the current folder's service is selected, and Refresh then sets
  // methods and buttons from that selection.
  SelectOnly(g_connect, CurrentService());
  Refresh(g_connect);
  return 0;
}

LRESULT CALLBACK ConnectWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // c is null before WM_CREATE has run and for any other window, and handlers that need state skip
  // those messages.
  ConnectWindow* c = g_connect && g_connect->window == window ? g_connect : nullptr;
  switch (message) {
    case WM_CREATE: return OnCreate(window, lParam);
    case WM_SETFOCUS:
      if (c) SetFocus(c->services);
      return 0;
    case WM_COMMAND:
      if (c) OnCommand(c, LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_PAINT:
      if (!c) break;
      Paint(c);
      return 0;
    case WM_ERASEBKGND: return OnEraseBackground(window, reinterpret_cast<HDC>(wParam));
    // Static labels and the checkbox draw transparently over the button-face brush.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_MOVE:
    case WM_SIZE:
    // These messages also go on to DefChildProc after the place is recorded.
    case WM_SHOWWINDOW: KeepShownPlaceByKind(window, message, wParam, kConnectWindowKind); break;
    case WM_DESTROY:
      // Records the place before OnDestroy frees the state.
      KeepShownPlaceByKind(window, message, wParam, kConnectWindowKind);
      if (c) OnDestroy(c);
      break;
    default: break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

}  // namespace

// The defaults make section selection a no-op and prompt with the open-file box.
const ConnectWindowHooks kDefaultConnectWindowHooks = {NoSectionSelection, PromptSelections};
// A seam for the whole process, replaced by tests.
ConnectWindowHooks g_connectWindowHooks = kDefaultConnectWindowHooks;

HWND ConnectWindowHandle() { return g_connect ? g_connect->window : nullptr; }

// The argument is ignored. An open window gets its services refilled and reselected for the
// current folder, is restored if minimised, then activated.
void OpenConnectWindow(int) {
  if (g_connectionRunning) return;
  if (g_connect) {
    HWND window = g_connect->window;
    HWND client = GetParent(window);
    FillServices(g_connect);
    SelectOnly(g_connect, CurrentService());
    Refresh(g_connect);
    if (IsIconic(window)) SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
    return;
  }
  HWND client = g_shell.mdiClient;
  if (!client) return;
  LONG units = GetDialogBaseUnits();
  // 276 by 136 dialog units of client area, plus the sizing frame and the caption.
  int width = MulDiv(276, LOWORD(units), 4) + 2 * GetSystemMetrics(SM_CXSIZEFRAME);
  int height = MulDiv(136, HIWORD(units), 8) + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYSIZEFRAME);
  auto* state = new ConnectWindow;
  MDICREATESTRUCTA create = {kClassName, "Connect", GetModuleHandleA(nullptr), CW_USEDEFAULT, CW_USEDEFAULT, width, height,
                             WS_CLIPCHILDREN, reinterpret_cast<LPARAM>(state)};
  PlaceByKind(&create, kConnectWindowKind, width, height);
  HWND window = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  // If creation fails and OnCreate never took the state, it is freed here.
  if (!window && g_connect != state) delete state;
}

void PostConnectRequest() {
  if (g_connectionRunning || !g_app.mainWindow) return;
  // wParam is 1 while Shift is held down, from the key state's high bit.
  PostMessageA(g_app.mainWindow, MSG_CONNECT, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
}

// The frame registers this procedure under its connect class entry.
void AddConnectWindowClass(WindowClassProcs& procs) { procs.connect = ConnectWndProc; }

void AddConnectWindowOperations(OnlineOps& ops) {
  ops.OpenConnectWindow = OpenConnectWindow;
  ops.PostConnectRequest = PostConnectRequest;
}
