// The MessageBase window ("Old Harl"): search box, folder list, buttons and
// the tab strip of filter sets; its commands and the subclassed controls.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/maintenance_ops.h"
#include "app/online_ops.h"
#include "app/shell_ops.h"
#include "app/subscribe_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "browser/browser.h"
#include "browser/mbw.h"
#include "compose/message_view.h"
#include "browser/mbw_filter.h"
#include "browser/message_ops.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/help.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/service_dirs.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "subscribe/library_lists.h"
#include "subscribe/sections.h"

// The program's one message base window, which the menus and the browser reach.
MbwState g_mbw;

namespace {

// The class name OpenMbw passes to WM_MDICREATE.
const char kMbwClass[] = "Old Harl";
// Help topic pushed while the file list requests run.
constexpr DWORD kRefreshFileListsHelp = 8025;

// Each button sits in the right column at y = dvTimes * dv - minus and is 3 * dv high: with dv =
// 8, Open spans 8 to 32 and Delete starts at 37.
struct Button {
  int id;
  const char* caption;
  int dvTimes, minus;  // y = dvTimes * dv - minus
};
const Button kButtons[] = {
    {IDOK, "&Open", 1, 0},
    {IDM_MBW_DELETE_FOLDERS, "&Delete", 5, 3},
    {IDM_REJOIN_FOLDERS, "Re&join", 9, 6},
    {IDM_REFRESH_WINDOW, "&Refresh", 13, 6},
    {IDM_MBW_SIGNATURE, "S&ignature", 17, 6},
    {IDM_MBW_PROPERTIES, "&Properties", 21, 9},
    {IDM_MBW_MODIFY_PARTICIPANTS, "Modif&y Parts", 25, 9},
    {IDM_MBW_HELP, "&Help", 29, 9},
};

// Commands the window hands to the frame unchanged.
const int kFrameCommands[] = {IDM_CONNECT,          IDM_REINDEX_FOLDERS,    IDM_FIND,
                              IDM_POST_NEW_MAIL,    IDM_MARK_AS_READ,       IDM_PRUNE_UNWANTED,
                              IDM_REVIEW_OUTBASKET, IDM_MY_SIGNATURES,      1232,
                              IDM_REFRESH_FOLDERS,  IDM_BROWSER_NEW_MESSAGE};

bool Quiet() { return MbwQuiet(); }

// While a window is being made the shell defers its command states; they are
// brought up to date once the window stands.
void FlagCommandStates() {
  if (g_shell.childBeingCreated) g_shell.menuChangeRequested = true;
}

int DialogUnitX() { return LOWORD(GetDialogBaseUnits()); }
// Half the base height, so dv counts half dialog units vertically.
int DialogUnitY() { return HIWORD(GetDialogBaseUnits()) / 2; }

LRESULT List(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return g_mbw.list ? SendMessageA(g_mbw.list, message, wParam, lParam) : LB_ERR;
}

int SelectedCount() {
  LRESULT n = List(LB_GETSELCOUNT);
  return n == LB_ERR ? 0 : static_cast<int>(n);
}

// The one selected row, else -1.
int SelectedRow() {
  int row = -1;
  if (SelectedCount() != 1 || List(LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&row)) != 1) return -1;
  return row;
}

// A caret beyond the last row counts as none.
int CaretRow() {
  LRESULT row = List(LB_GETCARETINDEX);
  return row == LB_ERR || row >= List(LB_GETCOUNT) ? -1 : static_cast<int>(row);
}

// Sent, not posted, so the frame has handled the command before this returns.
void PassToFrame(int id) {
  if (g_shell.frame) SendMessageA(g_shell.frame, WM_COMMAND, id, 0);
}

// The older brushes are deleted first, so calling again after a settings change does not leak
// them.
void CreateBrushes() {
  if (g_mbw.faceBrush) DeleteObject(g_mbw.faceBrush);
  if (g_mbw.windowBrush) DeleteObject(g_mbw.windowBrush);
  g_mbw.faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  g_mbw.windowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
}

// Copies the logical font of font table entry 14, or the default GUI font when that entry has none
// or cannot be read, and changes only the weight.
HFONT MakeFont(bool bold) {
  const FontTableEntry& f = g_fonts[14];  // "Mbw"
  LOGFONTA lf = {};
  if (f.font && GetObjectA(f.font, sizeof lf, &lf)) {
  } else {
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  }
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  return CreateFontIndirectA(&lf);
}

// All three handles are deleted and zeroed.
void FreeFonts() {
  for (HFONT* font : {&g_mbw.dialogFont, &g_mbw.boldFont, &g_mbw.normalFont}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
}

// Lays out the children in dialog units. With buttons, a 9-unit column sits 10 units from the
// right edge, the search box spans the top and the list fills the space below. Without them the
// list takes the whole width and the buttons shrink to nothing. A strip 3 half-units high is kept
// under the list for the tabs.
void Layout(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const int W = client.right, H = client.bottom, du = DialogUnitX(), dv = DialogUnitY();
  const bool buttons = !g_user.hideButtons;
  int right, top;
  const int column = W - 10 * du;
  if (buttons) {
    // With W = 400 and du = 8 the column starts at 320, and the list, placed at x 2, is 306 pixels
    // wide.
    right = column - du - 2;
    top = 2 * dv + 7;
  } else {
    right = W;
    top = 2;
  }
  const int strip = 3 * dv;
  MoveWindow(g_mbw.list, 2, top, right - 4, H - top - strip - 4, FALSE);
  if (buttons) {
    MoveWindow(g_mbw.search, 7 * du, 0, right - 7 * du + 1, 2 * dv + 5, FALSE);
    ShowWindow(g_mbw.search, SW_SHOW);
  } else {
    ShowWindow(g_mbw.search, SW_HIDE);
  }
  for (const Button& b : kButtons) {
    HWND button = GetDlgItem(window, b.id);
    if (!button) continue;
    if (buttons)
      MoveWindow(button, column, b.dvTimes * dv - b.minus, 9 * du, 3 * dv, FALSE);
    else
      MoveWindow(button, 0, 0, 0, 0, FALSE);
  }
  RECT list;
  GetWindowRect(g_mbw.list, &list);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&list), 2);
  // The tab strip takes the list's width, from just under it to the bottom.
  g_mbw.strip = {list.left, list.bottom + 2, list.right, H - 2};
  InvalidateRect(window, nullptr, TRUE);
  // The children were moved without drawing, and the window clips them out
  // of its own paint: a list grown wider would keep its old width on the
  // screen and show the face colour beside it.
  InvalidateRect(g_mbw.list, nullptr, TRUE);
  if (buttons) InvalidateRect(g_mbw.search, nullptr, TRUE);
  for (const Button& b : kButtons)
    if (HWND button = GetDlgItem(window, b.id)) InvalidateRect(button, nullptr, TRUE);
}

// A well in the plain scrollbar colour would not stand out when that colour equals the face or
// window colour, or under these workspace colour pairings; the well is then checkered instead.
bool CheckerWell() {
  const COLORREF scroll = GetSysColor(COLOR_SCROLLBAR), face = GetSysColor(COLOR_BTNFACE),
                 window = GetSysColor(COLOR_WINDOW), work = GetSysColor(COLOR_APPWORKSPACE),
                 light = GetSysColor(COLOR_BTNHIGHLIGHT);
  return scroll == face || scroll == window || (work == light && work != scroll) || work == face;
}

void FillWell(HDC dc, const RECT& r) {
  if (!CheckerWell()) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
    return;
  }
  // Bitmap rows are word-aligned, so each line is one WORD; alternating 0x55 and 0xAA give a
  // one-pixel checkerboard in the highlight and face colours.
  WORD bits[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
  HBRUSH brush = CreatePatternBrush(pattern);
  COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &r, brush);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  DeleteObject(brush);
  DeleteObject(pattern);
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Passes the DC and the width left for a label through ShrinkTabLabel to LabelFits.
struct FitContext {
  HDC dc;
  int width;
};

bool LabelFits(const char* text, void* context) {
  auto* c = static_cast<FitContext*>(context);
  SIZE size;
  GetTextExtentPoint32A(c->dc, text, static_cast<int>(std::strlen(text)), &size);
  return size.cx <= c->width;
}

// Draws three separator lines, the well, then one tab per set, all of equal width except the last,
// which takes the remainder: a 303-pixel strip with 4 sets gives tabs 75 wide and a last one of
// 78. The current tab is drawn the full strip height in the window colour. Labels are shrunk to
// the tab width less 8.
void PaintStrip(HDC dc) {
  const RECT& s = g_mbw.strip;
  if (s.right <= s.left || s.bottom <= s.top) return;
  Line(dc, s.left, s.top, s.right, s.top, GetSysColor(COLOR_WINDOW));
  Line(dc, s.left, s.top + 1, s.right, s.top + 1, GetSysColor(COLOR_BTNSHADOW));
  Line(dc, s.left, s.top + 2, s.right, s.top + 2, GetSysColor(COLOR_WINDOWFRAME));
  RECT well = {s.left, s.top + 3, s.right, s.bottom};
  FillWell(dc, well);
  const int count = g_mbwFilters.count;
  if (count <= 0) return;
  const int width = (s.right - s.left) / count;
  HGDIOBJ oldFont = SelectObject(dc, g_mbw.dialogFont ? g_mbw.dialogFont : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < count; ++i) {
    const bool current = i == g_mbwFilters.current;
    RECT tab = {s.left + i * width, s.top + 2, i == count - 1 ? s.right : s.left + (i + 1) * width, s.bottom - 2};
    // The comma expression ends by giving the current tab the strip's full top and bottom.
    if (current) InflateRect(&tab, 0, 2), tab.top = s.top, tab.bottom = s.bottom;
    FillRect(dc, &tab, GetSysColorBrush(current ? COLOR_WINDOW : COLOR_BTNFACE));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, tab.left, tab.top - 1, tab.right, tab.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    Line(dc, tab.left + 1, tab.bottom - 2, tab.right - 1, tab.bottom - 2, GetSysColor(COLOR_BTNSHADOW));
    Line(dc, tab.left + 1, tab.top, tab.left + 1, tab.bottom - 2, GetSysColor(COLOR_BTNHIGHLIGHT));
    FitContext fit = {dc, width - 8};
    char label[40];
    ShrinkTabLabel(g_mbwFilters.sets[i].name, label, LabelFits, &fit);
    DrawTextA(dc, label, -1, &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
  SetBkMode(dc, OPAQUE);
}

// Fills the whole client area itself, since WM_ERASEBKGND is swallowed. It then draws the search
// label, a sunken edge around the list that reaches down past the tabs, and the strip.
void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, g_mbw.faceBrush ? g_mbw.faceBrush : GetSysColorBrush(COLOR_BTNFACE));
  const int du = DialogUnitX(), dv = DialogUnitY();
  if (!g_user.hideButtons) {
    HGDIOBJ oldFont = SelectObject(dc, g_mbw.dialogFont ? g_mbw.dialogFont : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT label = {du, 3, 7 * du, 2 * dv + 3};
    DrawTextA(dc, "Sear&ch:", -1, &label, DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, oldFont);
  }
  RECT list;
  GetWindowRect(g_mbw.list, &list);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&list), 2);
  RECT edge = {list.left - 2, list.top - 2, list.right + 2, client.bottom};
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_LEFT | BF_TOP | BF_RIGHT);
  PaintStrip(dc);
  EndPaint(window, &ps);
}

// Rights 4 and 8 gate the same two commands that MbwUpdateCommands enables. The chosen command
// arrives as WM_COMMAND to window, and destroying the loaded menu also frees its popup.
void ShowContextMenu(HWND window, POINT screen) {
  HMENU loaded = LoadMenuA(GetModuleHandleA(nullptr), "PopMBWMenu");
  if (!loaded) return;
  HMENU popup = GetSubMenu(loaded, 0);
  if (!HasRight(4)) DeleteMenu(popup, IDM_REINDEX_FOLDERS, MF_BYCOMMAND);
  if (!HasRight(8)) DeleteMenu(popup, IDM_PRUNE_UNWANTED, MF_BYCOMMAND);
  TidyMenu(popup);
  MbwUpdateCommands(popup);
  TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, window, nullptr);
  DestroyMenu(loaded);
}

void ContextMenuAtCursor(HWND window) {
  POINT p;
  GetCursorPos(&p);
  ShowContextMenu(window, p);
}

// Selects the first shown folder whose name contains the typed text, with both lowered and spaces
// read as underscores: "my conf" finds "svc:My_Conf/x". Empty text selects nothing, and text past
// 150 characters is cut.
void OnSearchChange() {
  char text[151];
  GetWindowTextA(g_mbw.search, text, sizeof text);
  if (!text[0]) return;
  StrLower1252(text);
  for (char* p = text; *p; ++p)
    if (*p == ' ') *p = '_';
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || MbwResignFilter(rec)) continue;
    char name[sizeof rec->name + 1];
    lstrcpynA(name, rec->name, sizeof name);
    StrLower1252(name);
    for (char* p = name; *p; ++p)
      if (*p == ' ') *p = '_';
    if (std::strstr(name, text)) {
      MbwSelectFolder(rec->name);
      MbwUpdateCommands(nullptr);
      return;
    }
  }
}

// With no row selected this goes on to the next new message instead; Shift opens by GotoFolder.
void OpenCaretRow() {
  const int caret = CaretRow();
  if (caret < 0) return;
  if (g_mbw.search) SetWindowTextA(g_mbw.search, "");
  if (SelectedCount() == 0) {
    NextNewMessage();
    return;
  }
  std::string name = MbwRowFolder(caret);
  if (!name.empty()) MbwOpenFolder(name.c_str(), (GetKeyState(VK_SHIFT) & 0x8000) != 0);
}

// A service row closes itself; a deeper row closes its parent, which then becomes the only
// selection. From a topic at row 5 under a conference at row 3, the walk stops at 3.
void CollapseCaret() {
  const int caret = CaretRow();
  const int level = MbwRowLevel(caret);
  if (level == 0) {
    MbwExpand(caret, false);
    return;
  }
  if (level < 0) return;
  int parent = caret;
  while (parent > 0 && MbwRowLevel(parent) >= level) --parent;
  // Guards against row 0 being as deep as the caret.
  if (MbwRowLevel(parent) != level - 1) return;
  MbwExpand(parent, false);
  List(LB_SETSEL, FALSE, -1);
  List(LB_SETSEL, TRUE, parent);
  List(LB_SETCARETINDEX, parent, FALSE);
}

// Rows that open a folder are opened; a closed service or conference row is expanded.
void ExpandCaret() {
  const int caret = CaretRow();
  const int level = MbwRowLevel(caret);
  std::string full = MbwRowText(caret);
  if (level == 2 || (level == 1 && StartsWithNoCase(full.c_str() + 1, "caucus:"))) {
    OpenCaretRow();
    return;
  }
  if (level >= 0 && MbwRowLevel(caret + 1) <= level) MbwExpand(caret, true);
}

// The setting is saved at once.
void ToggleButtons(HWND window) {
  g_user.hideButtons = !g_user.hideButtons;
  Layout(window);
  InvalidateRect(g_mbw.list, nullptr, TRUE);
  SaveSettings();
}

void PasteAtCaret() {
  if (SelectedCount() > 0 && CaretRow() >= 0) {
    const std::string row = MbwRowText(CaretRow());
    // The name between the level digit and the tab.
    PasteMessages(row.substr(1, row.find('\t') - 1).c_str(), -1);
  }
}

void SelectAllRows() {
  List(LB_SETSEL, TRUE, -1);
  MbwUpdateCommands(nullptr);
}

// A double-click whose first click landed on the open/close area is swallowed, so it does not
// toggle or open the row a second time.
void OnListNotice(int code) {
  if (code == LBN_SELCHANGE) {
    MbwUpdateCommands(nullptr);
    FlagCommandStates();
  }
  if (code == LBN_DBLCLK) {
    if (g_mbw.ignoreNextDoubleClick)
      g_mbw.ignoreNextDoubleClick = false;
    else
      MbwOpenEntry(g_mbw.list, CaretRow());
  }
}

// Asks for the file lists of the marked folders, one library list at a time.
void RefreshMarkedFileLists() {
  if (SelectedCount() == 0 || !SUBSCRIBE_OP_SET(RequestLibraryList)) return;
  PushHelpContext(kRefreshFileListsHelp);
  // Fills the records' selected marks that the loop below reads.
  RefreshMbw();
  std::vector<std::string> marked;
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (rec && rec->selected) marked.emplace_back(rec->name, strnlen(rec->name, sizeof rec->name));
  }
  int several = 2;  // the first of the run forgets an earlier Yes to All
  for (const std::string& request : LibraryListRequests(marked)) {
    // Cancel ends the whole run.
    if (RequestLibraryList(request.c_str(), several) == IDCANCEL) break;
    several = 1;
  }
  PopHelpContext();
}

void ShowSelectedProperties() {
  const int row = SelectedRow();
  if (MbwRowLevel(row) == 1) ShowFolderInformation(MbwRowText(row).c_str() + 1);
  // Topic rows open the properties of their record's folder. Service rows, and anything other than
  // a single selected row, do nothing.
  if (MbwRowLevel(row) == 2) OpenFolderProperties({MbwRowFolder(row)});
}

// Enter presses the button that has the focus, and opens the caret row anywhere else.
void OnEnterKey(HWND window) {
  HWND focus = GetFocus();
  // Only a control of this window counts.
  int focusId = focus && GetParent(focus) == window ? GetDlgCtrlID(focus) : 0;
  bool onButton = false;
  for (const Button& b : kButtons) onButton = onButton || b.id == focusId;
  if (onButton)
    SendMessageA(window, WM_COMMAND, focusId, 0);
  else
    OpenCaretRow();
}

void StepSet(bool forward) {
  const int n = g_mbwFilters.count;
  // Adding n - 1 steps back with wrap-around: from set 0 of 4, backward gives 3.
  if (n > 0) MbwChangeSet((g_mbwFilters.current + (forward ? 1 : n - 1)) % n);
}

void PassToFrameIf(bool offered, int id) {
  if (offered) PassToFrame(id);
}

// The frame's Delete/Resign, with its own help topic while it asks.
void DeleteSelectedFolders() {
  PushHelpContext(IDM_DELETE_RESIGN_FOLDERS);
  PassToFrameIf(MAINTENANCE_OP_SET(DoDelResign), IDM_DELETE_RESIGN_FOLDERS);
  PopHelpContext();
}

bool IsFrameCommand(int id) {
  for (int frameId : kFrameCommands)
    if (id == frameId) return true;
  return false;
}

// Nothing runs while the window is quiet, and a false return passes the message on to
// DefChildProc. Frame commands go out first, so an id in that table never reaches the switch.
bool OnCommand(HWND window, int id, int code) {
  if (Quiet()) return false;
  if (IsFrameCommand(id)) {
    PassToFrame(id);
    return true;
  }
  switch (id) {
    case IDOK: OpenCaretRow(); break;
    case IDCANCEL: SendMessageA(window, WM_CLOSE, 0, 0); break;
    case IDM_MACRO_RECORD:
    case IDM_MACRO_PLAY: PassToFrame(id); break;
    case IDM_REJOIN_FOLDERS:
      if (BROWSER_OP_SET(ShowUnjoined)) g_browserOps.ShowUnjoined();
      break;
    case IDM_PASTE: PasteAtCaret(); break;
    case IDM_SELECT_ALL: SelectAllRows(); break;
    case IDM_COLLAPSE_ROW: CollapseCaret(); break;
    case IDM_EXPAND_ROW: ExpandCaret(); break;
    case IDM_CONTEXT_MENU: ContextMenuAtCursor(window); break;
    case IDM_NEXT_CONTROL:
    case IDM_PREVIOUS_CONTROL: NextFocus(id == IDM_NEXT_CONTROL); break;
    // Notifications of the two controls arrive as WM_COMMAND with the control's id.
    case kMbwListId: OnListNotice(code); break;
    case kMbwSearchId:
      if (code == EN_CHANGE) OnSearchChange();
      break;
    case IDM_REFRESH_WINDOW: RefreshMarkedFileLists(); break;
    case IDM_MBW_DELETE_FOLDERS: DeleteSelectedFolders(); break;
    case IDM_MBW_PROPERTIES: ShowSelectedProperties(); break;
    case IDM_MBW_MODIFY_PARTICIPANTS: PassToFrameIf(SHELL_OP_SET(DoParticipants), IDM_MBW_MODIFY_PARTICIPANTS); break;
    case IDM_MBW_SIGNATURE:
      if (COMPOSE_OP_SET(SignatureDialog)) g_composeOps.SignatureDialog();
      break;
    case IDM_ENTER_KEY: OnEnterKey(window); break;
    case IDM_MBW_SEARCH_BOX:
      if (!g_user.hideButtons) SetFocus(g_mbw.search);
      break;
    case IDM_MBW_PREVIOUS_SET:
    case IDM_MBW_NEXT_SET: StepSet(id == IDM_MBW_NEXT_SET); break;
    case IDM_MBW_BUTTONS: ToggleButtons(window); break;
    default: return false;
  }
  return true;
}

// Sets up the state and brushes first, then the fonts. The fonts must exist before the list is
// made, since the owner-drawn list asks for its row height while being created. The controls
// follow, subclassed so that their procedures can pass on to the old ones. Layout precedes the
// fill, and the first opening ever is saved in the settings.
void OnCreate(HWND window) {
  BeginWait();
  FlagCommandStates();
  g_mbw.window = window;
  CreateBrushes();
  g_mbw.dialogFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  g_mbw.dialogFont = CreateDialogFont();
  g_mbw.boldFont = MakeFont(true);
  g_mbw.normalFont = MakeFont(false);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  g_mbw.search = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | WS_TABSTOP, 0,
                                 0, 10, 10, window, reinterpret_cast<HMENU>(kMbwSearchId), instance, nullptr);
  g_mbw.list = CreateWindowExA(0, "LISTBOX", "",
                               WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_EXTENDEDSEL |
                                   LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                               0, 0, 10, 10, window, reinterpret_cast<HMENU>(kMbwListId), instance, nullptr);
  SendMessageA(g_mbw.search, WM_SETFONT, reinterpret_cast<WPARAM>(g_mbw.dialogFont), 0);
  for (const Button& b : kButtons) {
    HWND button = CreateWindowA("BUTTON", b.caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 10, 10,
                                window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), instance, nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(g_mbw.dialogFont), 0);
  }
  g_mbw.editProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(g_mbw.search, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MbwEditProc)));
  g_mbw.listProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(g_mbw.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MbwListProc)));
  MbwUpdateCommands(nullptr);
  Layout(window);
  // The fill pumps messages, so the window must already be usable.
  MbwFillList();
  if (!g_user.messagebaseWindow) {
    g_user.messagebaseWindow = 1;
    SaveSettings();
  }
  EndWait();
  SetFocus(g_mbw.list);
  // Dropped files reach MbwDropFiles through WM_DROPFILES.
  DragAcceptFiles(window, TRUE);
}

// Only the recorded window is torn down. Resetting the whole state nulls g_mbw.window and the
// control handles, which the other functions check.
void OnDestroy(HWND window) {
  if (g_mbw.window != window) return;
  if (g_mbw.faceBrush) DeleteObject(g_mbw.faceBrush);
  if (g_mbw.windowBrush) DeleteObject(g_mbw.windowBrush);
  FreeFonts();
  g_mbw = MbwState();
}

// The list has fixed rows, each as high as the bold font with its leading, and at least 16 pixels.
void OnMeasureItem(MEASUREITEMSTRUCT* measure) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, g_mbw.boldFont ? g_mbw.boldFont : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int height = tm.tmHeight + tm.tmExternalLeading;
  measure->itemHeight = height < 16 ? 16 : height;
}

// Frees the heap copy InsertRow made, whether the row is deleted or the list is reset or
// destroyed.
void OnDeleteItem(const DELETEITEMSTRUCT* item) {
  if (item->CtlID == kMbwListId && item->itemData)
    HeapFree(GetProcessHeap(), 0, reinterpret_cast<void*>(item->itemData));
}

// Uses the same tab width as PaintStrip, and a click in the remainder past the last full width
// goes to the last tab. With tabs 75 wide, x 230 past the strip's left edge is tab 3.
void OnTabClick(int x, int y) {
  const RECT& s = g_mbw.strip;
  const int count = g_mbwFilters.count;
  if (count <= 0 || x < s.left || x >= s.right || y < s.top || y >= s.bottom) return;
  int tab = (x - s.left) / ((s.right - s.left) / count);
  if (tab >= count) tab = count - 1;
  if (tab != g_mbwFilters.current) MbwChangeSet(tab);
}

void SavePlacement(HWND window) {
  KeepWindowPlace(window, WINDOW_MESSAGE_BASE);
}

}  // namespace

// Reads the filter sets from the "MBW" section of an INI file named from up to eight characters of
// the user name. The saved set index goes in as current, the loader keeps it below the count, and
// the possibly changed value is stored back.
void ReadMbwFilters() {
  char iniPath[MAX_PATH] = "", fileName[32];
  snprintf(fileName, sizeof fileName, "%.8s.ini", g_app.userName);
  IniFilePath(fileName, iniPath, sizeof iniPath);
  char normalised[MAX_PATH];
  // The normalised path replaces the original only when NormalisePath returns 0.
  if (NormalisePath(iniPath, normalised, sizeof normalised) == 0) lstrcpynA(iniPath, normalised, sizeof iniPath);
  // Static, keeping the 32000-byte buffer off the stack.
  static char section[kMbwSectionBytes];
  DWORD length = GetPrivateProfileSectionA("MBW", section, sizeof section, iniPath);
  g_mbwFilters.current = static_cast<int>(g_user.mbwState);
  g_mbwFilters.defaultDepth = static_cast<int>(g_user.messagebaseStyle);
  LoadMbwFilterSets(g_mbwFilters, section, length, HaveQuorl() || HaveDvn());
  g_user.mbwState = static_cast<uint32_t>(g_mbwFilters.current);
}

namespace {
// The set change itself, with the guard already taken by the caller.
bool ChangeSetUnderGuard(int index) {
  if (Quiet() || index < 0 || index >= g_mbwFilters.count) return false;
  g_mbwFilters.current = index;
  g_user.mbwState = static_cast<uint32_t>(index);
  if (g_mbw.window) {
    // The window repaints its tabs before the longer fill. After it, the folder view is updated
    // and the new index saved.
    InvalidateRect(g_mbw.window, nullptr, FALSE);
    PumpMessages();
    MbwFillList();
    PumpMessages();
  }
  g_topicOpenHooks.updateFolderView();
  PumpMessages();
  SaveSettings();
  return true;
}
}  // namespace

// Refuses while another change holds the guard, since the fill pumps messages that could ask for
// one.
bool MbwChangeSet(int index) {
  if (g_mbw.guard) return false;
  g_mbw.guard = true;
  const bool changed = ChangeSetUnderGuard(index);
  g_mbw.guard = false;
  return changed;
}

// The guard is held from the start: the window's own first fill pumps
// messages, and a tab click meanwhile must not start a second change.
bool MbwSelectFilterSet(const char* name) {
  if (g_mbw.guard) return false;
  g_mbw.guard = true;
  // Opening a new window reads the filter table, so the name is looked up afterwards.
  OpenMbw();
  const int index = FindMbwFilterSet(g_mbwFilters, name);
  const bool changed = index >= 0 && ChangeSetUnderGuard(index);
  g_mbw.guard = false;
  return changed;
}

void MbwOpenFolder(const char* name, bool gotoFolder) {
  // Closing the folder would take it from under the view's build.
  if (RunAfterViewBuild([folder = std::string(name), gotoFolder] { MbwOpenFolder(folder.c_str(), gotoFolder); })) return;
  if (gotoFolder)
    GotoFolder(name);
  else
    SwitchTopic(name);
}

// An existing window is focused and restored. Otherwise the filters are read, and an MDI child is
// made from the saved placement or from defaults of 400 by 320.
void OpenMbw() {
  if (g_mbw.window && IsWindow(g_mbw.window)) {
    FocusIfActive(g_mbw.window);
    if (IsIconic(g_mbw.window)) ShowWindow(g_mbw.window, SW_RESTORE);
    return;
  }
  if (!g_shell.mdiClient) return;
  ReadMbwFilters();
  const WindowPlacement& p = g_windowPlacements[WINDOW_MESSAGE_BASE];
  const bool saved = p.width > 0 && p.height > 0 && p.left != -1;
  // A placement made for a larger frame would leave the tabs below its edge.
  RECT area;
  GetClientRect(g_shell.mdiClient, &area);
  int height = saved ? p.height : 320;
  // With a client area 500 high and a saved top of 300, a height of 320 becomes 200.
  if (saved && p.top >= 0 && area.bottom > 100 && p.top + height > area.bottom) height = area.bottom - p.top;
  MDICREATESTRUCTA create = {kMbwClass,
                             "MessageBase",
                             GetModuleHandleA(nullptr),
                             saved ? p.left : CW_USEDEFAULT,
                             saved ? p.top : CW_USEDEFAULT,
                             saved ? p.width : 400,
                             height,
                             WS_CLIPCHILDREN,
                             0};
  HWND window =
      reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  if (!window) return;
  // The open folder, if any, is selected in the new list.
  if (g_topic.log && g_topic.openName[0]) MbwSelectFolder(g_topic.openName);
  if (g_shell.frame) g_serviceConfigHooks.rebuildMainMenu();
}

// Applies each rule both to the button of that id, when one exists, and to the given menu's item.
// Open needs exactly one selected row; Properties also needs administrator rights and a row below
// service level.
void MbwUpdateCommands(HMENU menu) {
  if (!g_mbw.window) return;
  const int selected = SelectedCount();
  const int caret = CaretRow();
  auto set = [&](int id, bool on) {
    if (HWND button = GetDlgItem(g_mbw.window, id)) EnableWindow(button, on);
    if (menu) EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  };
  if (menu) CheckMenuItem(menu, IDM_MBW_BUTTONS, MF_BYCOMMAND | (g_user.hideButtons ? MF_UNCHECKED : MF_CHECKED));
  set(IDOK, selected == 1);
  set(IDM_MBW_PROPERTIES, selected == 1 && HasRight(RIGHT_ADMINISTRATOR) && MbwRowLevel(SelectedRow()) > 0);
  set(IDM_MBW_MODIFY_PARTICIPANTS, selected >= 1 && SHELL_OP_SET(DoParticipants));
  set(IDM_PASTE, caret >= 0 && IsClipboardFormatAvailable(RegisterClipboardFormatA("500_MESSAGE")));
  set(IDM_REFRESH_WINDOW, selected >= 1 && SUBSCRIBE_OP_SET(RequestLibraryList));
  set(IDM_MBW_DELETE_FOLDERS, selected >= 1 && MAINTENANCE_OP_SET(DoDelResign));
  set(IDM_REJOIN_FOLDERS, BROWSER_OP_SET(ShowUnjoined));
  set(IDM_MBW_SIGNATURE, COMPOSE_OP_SET(SignatureDialog));
  // Pruning and reindexing are refused while a terminal connection runs.
  const bool connected = g_onlineOps.TerminalConnectionRuns();
  set(IDM_PRUNE_UNWANTED, HasRight(8) && !connected);
  set(IDM_REINDEX_FOLDERS, HasRight(4) && !connected);
}

namespace {

// The window's context menu where the right button came up in the source.
void ContextMenuAtClick(HWND source, HWND owner, LPARAM lParam) {
  // Signed shorts keep negative coordinates.
  POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(source, &p);
  ShowContextMenu(owner, p);
}

// A right click in one of the controls first brings the window forward.
void ActivateFromControl(HWND control) {
  if (g_shell.mdiClient)
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(GetParent(control)), 0);
  SetFocus(control);
}

// Tab moves the focus, Shift+Tab backward. Enter sends id 1, IDOK, which opens the caret row.
// MbwEditProc also swallows both as characters, so the edit box itself never takes them.
bool OnEditKeyDown(HWND parent, WPARAM key) {
  if (key == VK_TAB) {
    SendMessageA(parent, WM_COMMAND, GetKeyState(VK_SHIFT) & 0x8000 ? IDM_PREVIOUS_CONTROL : IDM_NEXT_CONTROL, 0);
    return true;
  }
  if (key == VK_RETURN) {
    SendMessageA(parent, WM_COMMAND, 1, 0);
    return true;
  }
  return false;
}

void SelectOnlyRow(HWND list, int row) {
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, row);
  SendMessageA(list, LB_SETCARETINDEX, row, FALSE);
  MbwUpdateCommands(nullptr);
}

// A right click on an unselected row selects only that row.
void OnListRightButtonDown(HWND list, LPARAM lParam) {
  ActivateFromControl(list);
  LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, lParam);
  int row = LOWORD(hit);
  // A non-zero high word means the point lies outside the rows; a right click on a row already
  // selected keeps the whole selection.
  if (!HIWORD(hit) && SendMessageA(list, LB_GETSEL, row, 0) <= 0) SelectOnlyRow(list, row);
}

// A click left of a row's name opens or closes its entry; false leaves the
// click to the list.
bool OnListLeftButtonDown(HWND list, LPARAM lParam) {
  const int x = static_cast<short>(LOWORD(lParam));
  LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, lParam);
  const int row = LOWORD(hit);
  const int level = HIWORD(hit) ? -1 : MbwRowLevel(row);
  // The area is 20 pixels per level: x below 20 on a service row, below 40 on a conference row and
  // below 60 on a topic row.
  if (level < 0 || x >= 20 * (level + 1)) return false;
  if (Quiet()) return true;  // a walk over the folders owns the open folder
  MbwOpenEntry(list, row);
  // Opening may have closed the window. Topic rows, which open a folder, are not selected again.
  if (level < 2 && IsWindow(list)) {
    SelectOnlyRow(list, row);
    g_mbw.ignoreNextDoubleClick = x < 40;
  }
  return true;
}

}  // namespace

// Routes the window's messages. Anything not handled, and commands that OnCommand declines, go to
// DefChildProc.
LRESULT CALLBACK MbwWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: OnCreate(window); break;
    case WM_SIZE:
      // The placement is kept even while minimised; only the layout waits.
      if (wParam != SIZE_MINIMIZED && g_mbw.list) Layout(window);
      SavePlacement(window);
      break;
    case WM_MOVE: SavePlacement(window); break;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_ERASEBKGND: return 1;
    // The minimum width is 26 dialog units.
    case WM_GETMINMAXINFO: reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x = 26 * DialogUnitX(); break;
    // Clicks on the children go to them, so button-ups here come from the bare client area, where
    // only the tab strip reacts.
    case WM_LBUTTONUP: OnTabClick(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); return 0;
    case WM_RBUTTONUP: ContextMenuAtClick(window, window, lParam); return 0;
    case WM_MEASUREITEM: OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); return TRUE;
    case WM_DRAWITEM: MbwDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam), window); return TRUE;
    case WM_DELETEITEM: OnDeleteItem(reinterpret_cast<DELETEITEMSTRUCT*>(lParam)); return TRUE;
    // The list draws on the window brush, and static controls on the face brush.
    case WM_CTLCOLORLISTBOX:
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(g_mbw.windowBrush);
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(g_mbw.faceBrush);
    case WM_WININICHANGE:
    // The brushes are made again after a settings or display change.
    case WM_DISPLAYCHANGE: CreateBrushes(); break;
    case WM_COMMAND:
      if (OnCommand(window, LOWORD(wParam), HIWORD(wParam))) return 0;
      break;
    case WM_DROPFILES: MbwDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_DESTROY: OnDestroy(window); break;
    default: break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

// Runs before the standard edit procedure.
LRESULT CALLBACK MbwEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      if (wParam == '\t' || wParam == '\r') return 0;
      break;
    case WM_KEYDOWN:
      if (OnEditKeyDown(GetParent(window), wParam)) return 0;
      break;
    case WM_RBUTTONUP:
      ActivateFromControl(window);
      ContextMenuAtClick(window, GetParent(window), lParam);
      return 0;
    default: break;
  }
  return CallWindowProcA(g_mbw.editProc, window, message, wParam, lParam);
}

// Runs before the standard list procedure; a left click taken by the open/close test is not passed
// on.
LRESULT CALLBACK MbwListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_RBUTTONDOWN: OnListRightButtonDown(window, lParam); return 0;
    case WM_LBUTTONDOWN:
      if (OnListLeftButtonDown(window, lParam)) return 0;
      break;
    case WM_RBUTTONUP: ContextMenuAtClick(window, GetParent(window), lParam); return 0;
    default: break;
  }
  return CallWindowProcA(g_mbw.listProc, window, message, wParam, lParam);
}

namespace {
bool WindowExists() { return g_mbw.window != nullptr; }
bool WindowActive() {
  return g_mbw.window && g_shell.mdiClient &&
         reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0)) == g_mbw.window;
}
// The marks are rebuilt before the list is read, so it follows the current selection.
const char* Selection() {
  RefreshMbw();
  return MbwSelectedFolders();
}
HWND MbwWindowOfShell() { return g_mbw.window; }
bool MessageBaseOpen() { return g_mbw.window != nullptr; }
void SelectFilterSetCommand(const char* name) { MbwSelectFilterSet(name); }
}  // namespace

// Registers the window's functions with the message base hooks.
void AddMbwMessageBaseHooks(MessageBaseHooks& hooks) {
  hooks.folderFilter = MbwFolderFilter;
  hooks.fillList = MbwFillList;
  hooks.selectFolder = MbwSelectFolder;
  hooks.selection = Selection;
  hooks.windowExists = WindowExists;
  hooks.windowActive = WindowActive;
}

void AddMbwTopicOpenHooks(TopicOpenHooks& hooks) {
  hooks.resignFilter = MbwResignFilter;
  hooks.repaintList = MbwRepaintList;
}

void AddMbwWindowClass(WindowClassProcs& procs) { procs.messageBase = MbwWndProc; }

void AddMbwOperations(BrowserOps& ops) {
  ops.readMbwFilters = ReadMbwFilters;
  ops.mbwSelectFilterSet = MbwSelectFilterSet;
  ops.mbwWindow = MbwWindowOfShell;
  ops.OpenMbw = OpenMbw;
  ops.MbwSelectFilterSet = SelectFilterSetCommand;
  ops.MessageBaseOpen = MessageBaseOpen;
}
