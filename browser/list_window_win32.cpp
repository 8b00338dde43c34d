// The file and library list windows: each row holds only its line's offset
// in the file, which stays open while the window lives.
#include "browser/list_window.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/list_lines.h"
#include "browser/thread_list.h"
#include "compose/attachments.h"
#include "core/clipboard.h"
#include "core/folder_names.h"
#include "core/help.h"
#include "core/resstr.h"
#include "core/user_settings.h"
#include "core/text1252.h"
#include "msgbase/service_config.h"
#include "resources/browser_ids.h"
#include "resources/command_ids.h"
#include "subscribe/file_window.h"

namespace {
// RecordOf checks this class name before it reads a window's record; FreeSlot finds open list
// windows by it too.
constexpr char kClassName[] = "Old Thistle";
constexpr int kPlacementSlot = 8;  // "Viewer" among the remembered window places: the file and library lists
// At most eight list windows are open at once. FreeSlot returns this count when every slot is
// held, and OpenFileList then refuses.
constexpr int kSlots = 8;
constexpr int kButtonTop = 4;
constexpr int kButtonHeight = 23;
// 4 above the buttons, 23 for them and 4 below make 31. The list starts at y 31, and OnPaint draws
// the dividing line at y 30.
constexpr int kStripHeight = kButtonTop + kButtonHeight + 4;
// The buttons run left to right: the three fixed buttons, then the three action buttons. OnCreate
// gives indexes 3 to 5 the captions 0 to 2.
constexpr int kButtonIds[6] = {IDCANCEL, IDC_FLIST_FIND, IDC_FLIST_PRINT, IDM_COPY, IDC_FLIST_ACTION2, IDC_FLIST_ACTION3};

// OpenFileList allocates this record and OnDestroy frees it. It holds the open file, the owner's
// callback and malloc'd data, the captions cut at 19 characters, and the list box's own window
// procedure.
struct ListRecord {
  char path[MAX_PATH];
  HANDLE file;
  FileListCallback callback;
  void* userData;
  char captions[3][20];
  HBRUSH brush;
  HFONT font;
  WNDPROC listProc;
  int slot;  // among the open list windows; the first opens at the kept place
};

// What OpenFileList hands WM_CREATE: the record, and whether the window took it.
struct Creation {
  ListRecord* record;
  // OnCreate sets this. When creation fails, it tells OpenFileList whether the window (and so
  // OnDestroy) already owns the record.
  bool taken;
};

// The record of a list window, reached from the window; null for any other.
ListRecord* RecordOf(HWND window) {
  char className[32] = "";
  if (!window || !GetClassNameA(window, className, sizeof className) || !SameText1252(className, kClassName))
    return nullptr;
  return WindowRecord<ListRecord>(window);
}

// The first slot no open list window holds, or kSlots when all are held.
int FreeSlot() {
  // Marks the slot of each open list window: first the MDI child found by class, then each later
  // sibling under the MDI client.
  bool held[kSlots] = {};
  for (HWND open = FindMdiChild(kClassName); open; open = FindWindowExA(g_shell.mdiClient, open, kClassName, nullptr))
    if (const ListRecord* record = RecordOf(open)) held[record->slot] = true;
  // The lowest free slot is used, so once the window in slot 0 closes, the next list opens at the
  // kept place again.
  int slot = 0;
  while (slot < kSlots && held[slot]) ++slot;
  return slot;
}

// Only the child with id IDC_FLIST_LIST whose parent is a list window has a record. The subclass
// procedure and the draw code get null for anything else.
ListRecord* RecordOfList(HWND list) {
  return list && GetDlgCtrlID(list) == IDC_FLIST_LIST ? RecordOf(GetParent(list)) : nullptr;
}

// Up to `size` bytes of the file from `offset`.
std::string ReadAt(HANDLE file, uint32_t offset, size_t size) {
  // Each read names its own offset through OVERLAPPED, so no read depends on where an earlier one
  // stopped. A failed read gives an empty string; a read at the end of the file gives a shorter
  // one.
  std::string bytes(size, '\0');
  OVERLAPPED at{};
  at.Offset = offset;
  DWORD got = 0;
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(size), &got, &at)) got = 0;
  bytes.resize(got);
  return bytes;
}

std::string RowLine(HWND list, HANDLE file, int row, size_t limit) {
  // Each row's item data is its line's file offset, set by FillRows. A row out of range gives
  // LB_ERR and so an empty line.
  const LRESULT offset = SendMessageA(list, LB_GETITEMDATA, row, 0);
  if (offset == LB_ERR) return {};
  const std::string bytes = ReadAt(file, static_cast<uint32_t>(offset), limit + 2);
  return listlines::LineText(bytes.data(), bytes.size(), limit);
}

// The font's full line height, text plus external leading, measured on the list's own device
// context.
int RowHeight(HWND list, HFONT font) {
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  return metrics.tmHeight + metrics.tmExternalLeading;
}

// The rows follow the list's font.
LRESULT OnListSetFont(HWND list, ListRecord* record, WPARAM wParam, LPARAM lParam) {
  // The list's own procedure takes the font first. Then the fixed row height is reset to the new
  // font's line height and every row is redrawn; otherwise LBS_OWNERDRAWFIXED rows keep the height
  // measured at creation.
  const LRESULT result = CallWindowProcA(record->listProc, list, WM_SETFONT, wParam, lParam);
  record->font = reinterpret_cast<HFONT>(wParam);
  SendMessageA(list, LB_SETITEMHEIGHT, 0, RowHeight(list, record->font));
  InvalidateRect(list, nullptr, TRUE);
  return result;
}

// Sees every message of the list box and handles only WM_SETFONT itself. Once OnDestroy has
// cleared the record, messages go to DefWindowProcA.
LRESULT CALLBACK ListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  ListRecord* record = RecordOfList(list);
  switch (message) {
    case WM_SETFONT:
      if (record) return OnListSetFont(list, record, wParam, lParam);
      break;
    default: break;
  }
  return CallWindowProcA(record ? record->listProc : DefWindowProcA, list, message, wParam, lParam);
}

void DrawFileListLine(const DRAWITEMSTRUCT* item) {
  // Nothing is drawn for an empty list (item -1) or for a focus-only change, so no focus rectangle
  // is drawn.
  if (item->itemID == static_cast<UINT>(-1) || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  ListRecord* record = RecordOfList(item->hwndItem);
  if (!record) return;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  HDC dc = item->hDC;
  FillRect(dc, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // On every draw, 256 bytes are read from the row's offset (its item data); the file's text is
  // not kept in memory.
  const std::string bytes = ReadAt(record->file, static_cast<uint32_t>(item->itemData), 256);
  const std::string text = listlines::DrawnText(bytes.data(), bytes.size());
  HGDIOBJ oldFont = SelectObject(dc, record->font);
  const COLORREF oldText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT r = item->rcItem;
  // The text gets an 8-pixel left margin and is drawn as one vertically centred line, with "&"
  // shown as written.
  r.left += 8;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  SelectObject(dc, oldFont);
}

std::vector<int> SelectedRows(HWND list) {
  const LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
  if (count <= 0) return {};
  std::vector<int> rows(static_cast<size_t>(count));
  const LRESULT got = SendMessageA(list, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(rows.data()));
  rows.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return rows;
}

void SelectOnly(HWND list, int row) {
  // Index -1 clears every selection in the extended-selection list. The caret then moves to the
  // row, so the next Find starts after it.
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, row);
  SendMessageA(list, LB_SETCARETINDEX, row, FALSE);
}

// Each line is cut at 4095 characters and the lines are joined with CR LF. The clipboard owner is
// the frame window when there is one.
void CopyLines(HWND window, HWND list, HANDLE file) {
  std::string text;
  for (int row : SelectedRows(list)) {
    if (!text.empty()) text += "\r\n";
    text += RowLine(list, file, row, 4095);
  }
  CopyTextToClipboard(g_shell.frame ? g_shell.frame : window, text.c_str());
}

void Act(HWND window, int action) {
  ListRecord* record = RecordOf(window);
  HWND list = GetDlgItem(window, IDC_FLIST_LIST);
  if (!record || !list) return;
  std::string caption;
  // The caption is compared without its "&" marks, so "&Copy" from OpenFromLibrary matches "Copy".
  for (const char* c = record->captions[action]; *c; ++c)
    if (*c != '&') caption += *c;
  if (caption == "Copy") return CopyLines(window, list, record->file);
  if (!record->callback) return;
  // These are copied out before the loop because a callback that closes the window frees the
  // record; IsWindow below then stops the loop.
  const HANDLE file = record->file;
  const FileListCallback callback = record->callback;
  void* const userData = record->userData;
  const std::vector<int> rows = SelectedRows(list);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const std::string line = RowLine(list, file, *it, 79);
    const std::string previous = *it > 0 ? RowLine(list, file, *it - 1, 79) : std::string();
    callback(line.c_str(), previous.c_str(), userData, action, list, *it, file);
    if (!IsWindow(list)) return;  // the owner closed the window
  }
  char title[64] = "";
  GetWindowTextA(window, title, sizeof title);
  // Windows whose titles begin "File List" or "Library List" are redrawn after the callbacks, so
  // any change the owner made shows.
  if (std::strncmp(title, "File List", 9) == 0 || std::strncmp(title, "Library List", 12) == 0)
    InvalidateRect(list, nullptr, TRUE);
}

void Find(HWND window) {
  ListRecord* record = RecordOf(window);
  HWND list = GetDlgItem(window, IDC_FLIST_LIST);
  if (!record || !list) return;
  char wanted[80] = "";
  // The help context is pushed only while the Find prompt is open.
  PushHelpContext(8026);
  const bool asked = askstrwnd("Find", "Find", wanted);
  PopHelpContext();
  if (!asked || !wanted[0]) return;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // The search starts one row after the caret and does not wrap; with no match further down it
  // beeps. It matches the row's file text, up to 4095 characters, not the drawn form.
  for (int row = static_cast<int>(SendMessageA(list, LB_GETCARETINDEX, 0, 0)) + 1; row < count; ++row) {
    if (ContainsNoCase(RowLine(list, record->file, row, 4095), wanted)) {
      SelectOnly(list, row);
      return;
    }
  }
  MessageBeep(MB_OK);
}

void LayOutButtons(HWND window) {
  // Each button is 10 base units wide on an 11-unit pitch, starting at x 6. With a base unit of 8,
  // the third button starts at 6 + 2*88 = 182.
  const int unit = LOWORD(GetDialogBaseUnits());
  for (int i = 0; i < 6; ++i)
    MoveWindow(GetDlgItem(window, kButtonIds[i]), 6 + i * 11 * unit, kButtonTop, 10 * unit, kButtonHeight, TRUE);
}

LRESULT OnCreate(HWND window, const CREATESTRUCTA* create) {
  // OpenFileList passes the Creation through the MDICREATESTRUCT's lParam. Returning -1 makes the
  // window's creation fail.
  auto* creation = reinterpret_cast<Creation*>(static_cast<const MDICREATESTRUCTA*>(create->lpCreateParams)->lParam);
  if (!creation) return -1;
  ListRecord* record = creation->record;
  // From here the window owns the record, and OnDestroy frees it even if creation fails later.
  creation->taken = true;
  SetWindowRecord(window, record);
  const char* const fixed[3] = {"Cl&ose", "F&ind", "&Print"};
  HFONT guiFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (int i = 0; i < 6; ++i) {
    const char* caption = i < 3 ? fixed[i] : record->captions[i - 3];
    bool shown = true;
    // The first action button is hidden when its caption is empty or begins with "~". The other
    // two are hidden only when empty; the three fixed buttons are always shown.
    if (i == 3) shown = caption[0] && caption[0] != '~';
    if (i > 3) shown = caption[0] != 0;
    HWND button =
        CreateWindowA("BUTTON", caption, WS_CHILD | (shown ? WS_VISIBLE : 0) | BS_PUSHBUTTON, 0, 0, 10, 10, window,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonIds[i])), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(guiFont), FALSE);
  }
  LayOutButtons(window);
  // Rows use the stock fixed-pitch font until a WM_SETFONT reaches the list.
  record->font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
  HWND list =
      CreateWindowA("LISTBOX", "",
                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY |
                        LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | WS_TABSTOP,
                    6, kStripHeight, 10, 10, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FLIST_LIST)),
                    GetModuleHandleA(nullptr), nullptr);
  if (!list) return -1;
  // The list's own procedure is kept in the record, and ListSubclassProc forwards to it.
  record->listProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListSubclassProc)));
  // This is sent after subclassing, so OnListSetFont records the font and sets the row height.
  SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(record->font), FALSE);
  // A 2048-pixel extent lets the list scroll sideways over rows wider than the window.
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 2048, 0);
  // Ctrl+C and Ctrl+V reach the window through the main loop's Nonmodal table.
  AddModelessWindow(window);
  return 0;
}

// Answers the measure the fixed owner-draw list asks for when it is created, using the stock fixed
// font. Later font changes set the height through OnListSetFont.
void OnMeasureItem(HWND window, MEASUREITEMSTRUCT* measure) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  measure->itemHeight = static_cast<UINT>(metrics.tmHeight + metrics.tmExternalLeading);
}

void OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  RECT strip = client;
  ListRecord* record = RecordOf(window);
  // The whole client area is filled here because WM_ERASEBKGND does no erasing. The list covers
  // everything below the strip.
  FillRect(dc, &client, record && record->brush ? record->brush : GetSysColorBrush(COLOR_BTNFACE));
  strip.bottom = kStripHeight - 1;
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, 0, strip.bottom, nullptr);
  LineTo(dc, client.right, strip.bottom);
  SelectObject(dc, oldPen);
  EndPaint(window, &paint);
}

void OnSize(HWND window, WPARAM kind, LPARAM lParam) {
  if (kind == SIZE_MINIMIZED) return;
  const int width = LOWORD(lParam), height = HIWORD(lParam);
  // The list fills the client area below the strip, with 6 pixels at the sides and bottom. A 400
  // by 300 client gives a list 388 wide and 300-31-6 = 263 tall; both sizes stop at 0.
  MoveWindow(GetDlgItem(window, IDC_FLIST_LIST), 6, kStripHeight, width > 12 ? width - 12 : 0,
             height > kStripHeight + 6 ? height - kStripHeight - 6 : 0, TRUE);
  // The place is remembered under placement slot 8, the place OpenFileList gives the window in
  // list slot 0.
  KeepWindowPlace(window, kPlacementSlot);
}

LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    // Close destroys the window through the MDI client and returns at once, skipping the focus
    // step below.
    case IDCANCEL: SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0); return 0;
    case IDC_FLIST_FIND:
    // Find Again runs the same search, which already continues after the caret.
    case IDC_FLIST_FIND_AGAIN: Find(window); break;
    case IDC_FLIST_PRINT: PrintListBox(GetDlgItem(window, IDC_FLIST_LIST), true, true); break;
    case IDM_COPY: Act(window, 0); break;
    case IDC_FLIST_ACTION2: Act(window, 1); break;
    case IDC_FLIST_ACTION3: Act(window, 2); break;
    case IDC_FLIST_LIST:
      // A double click acts like the first action button. Other list notifications end here.
      if (HIWORD(wParam) == LBN_DBLCLK) Act(window, 0);
      return 0;
    case IDM_NEXT_CONTROL: NextFocus(true); return 0;
    case IDM_PREVIOUS_CONTROL: NextFocus(false); return 0;
    default: return DefChildProc(window, WM_COMMAND, wParam, lParam);
  }
  // A pressed button gives the focus back to the list.
  if (IsWindow(window)) SetFocus(GetDlgItem(window, IDC_FLIST_LIST));
  return 0;
}

void OnDestroy(HWND window) {
  // The window leaves the modeless table before its record is freed.
  RemoveModelessWindow(window);
  ListRecord* record = RecordOf(window);
  // The record is cleared before it is freed, so the list's subclass procedure, still receiving
  // messages while it is destroyed, finds no record.
  SetWindowRecord(window, nullptr);
  if (!record) return;
  if (record->file != INVALID_HANDLE_VALUE) CloseHandle(record->file);
  // A first caption beginning with "~" marks the file as temporary; it is deleted only after its
  // handle is closed.
  if (record->captions[0][0] == '~') DeleteFileA(record->path);
  if (record->brush) DeleteObject(record->brush);
  std::free(record->userData);
  delete record;
}

LRESULT CALLBACK ListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    // WM_MEASUREITEM and WM_DRAWITEM come from the owner-draw list box.
    case WM_MEASUREITEM: OnMeasureItem(window, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); return TRUE;
    case WM_DRAWITEM: DrawFileListLine(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_ERASEBKGND: return 1;
    // WM_SIZE, WM_MOVE and WM_DESTROY still reach DefChildProc after being handled here.
    case WM_SIZE: OnSize(window, wParam, lParam); break;
    case WM_MOVE:
      KeepWindowPlace(window, kPlacementSlot);
      break;
    case WM_SETFOCUS: SetFocus(GetDlgItem(window, IDC_FLIST_LIST)); return 0;
    case WM_COMMAND: return OnCommand(window, wParam, lParam);
    case WM_DESTROY: OnDestroy(window); break;
    default: break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

// Adds a row for each line of the file; stops early when the list is full.
void FillRows(HWND list, HANDLE file) {
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  // A guess of 60 bytes a line spares the list most of its regrowth.
  SendMessageA(list, LB_INITSTORAGE, static_cast<WPARAM>(size.QuadPart / 60 + 16), 0);
  // Redraw is off while rows are added. It is turned back on at each way out except when the list
  // has gone.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  listlines::RowScanner scanner;
  std::vector<uint32_t> starts;
  std::vector<char> block(65536);
  // The file offset of the current block. The scanner carries line-end state from block to block.
  uint32_t base = 0;
  for (;;) {
    OVERLAPPED at{};
    at.Offset = base;
    DWORD got = 0;
    if (!ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &got, &at) || got == 0) break;
    starts.clear();
    scanner.Feed(block.data(), got, base, &starts);
    for (uint32_t start : starts) {
      // The list is owner-drawn and has no LBS_HASSTRINGS, so the value is stored as the new row's
      // item data: the line's offset.
      const LRESULT added = SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(start));
      // A full list stops the fill; the rows added so far stay.
      if (added == LB_ERR || added == LB_ERRSPACE) {
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        return;
      }
    }
    base += got;
    // A long file keeps the program answering while it is read.
    MSG pending;
    // Messages are dispatched between blocks. Any of them may close this window, so the list is
    // checked before the next read.
    while (PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&pending);
      DispatchMessageA(&pending);
    }
    if (!IsWindow(list)) return;
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
}

void OpenFromLibrary(const char* path, const char* title) {
  // A library file gets a single "&Copy" button and no callback, so its actions only copy.
  OpenFileList(title, path, "&Copy", "", "", nullptr, nullptr);
}
}  // namespace

bool OpenFileList(const char* title, const char* path, const char* caption1, const char* caption2,
                  const char* caption3, FileListCallback callback, void* userData) {
  // Every refusal frees userData, since the caller hands it over.
  if (!g_shell.mdiClient || !path) {
    std::free(userData);
    return false;
  }
  const int slot = FreeSlot();
  if (slot == kSlots) {
    std::free(userData);
    return false;
  }
  HCURSOR previousCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  auto* record = new ListRecord{};
  lstrcpynA(record->path, path, sizeof record->path);
  // Others may still rewrite or replace the file while it is shown.
  record->file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (record->file == INVALID_HANDLE_VALUE) {
    delete record;
    std::free(userData);
    SetCursor(previousCursor);
    return false;
  }
  record->callback = callback;
  record->userData = userData;
  const char* captions[3] = {caption1, caption2, caption3};
  // Each caption is cut at 19 characters; a null caption reads as empty, which hides its button.
  for (int i = 0; i < 3; ++i) lstrcpynA(record->captions[i], captions[i] ? captions[i] : "", sizeof record->captions[i]);
  record->slot = slot;

  char shownTitle[300];
  lstrcpynA(shownTitle, title ? title : "", sizeof shownTitle);
  FixNameCase(shownTitle);
  Creation creation = {record, false};
  // Only the window in slot 0 opens at the remembered place.
  HWND window = OpenMdiChildAt(kClassName, shownTitle, slot == 0 ? &g_windowPlacements[kPlacementSlot] : nullptr,
                               reinterpret_cast<LPARAM>(&creation));
  if (!window) {
    // A window that took the record freed it at WM_DESTROY; otherwise it is ours.
    if (!creation.taken) {
      CloseHandle(record->file);
      std::free(record->userData);
      delete record;
    }
    SetCursor(previousCursor);
    return false;
  }
  HWND list = GetDlgItem(window, IDC_FLIST_LIST);
  // Rows are filled after the window exists. FillRows dispatches messages, so the window may have
  // closed when it returns; hence the IsWindow check.
  FillRows(list, record->file);
  if (IsWindow(list)) {
    // Row 0 starts selected.
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
  g_serviceConfigHooks.rebuildMainMenu();
  SetCursor(previousCursor);
  return true;
}

bool FileListRowText(HWND list, int row, size_t limit, bool asDrawn, std::string* text) {
  ListRecord* record = RecordOfList(list);
  if (!record) return false;
  if (!asDrawn) {
    *text = RowLine(list, record->file, row, limit);
    return true;
  }
  // The terminal's sequences are left out, not printed as garbage.
  const LRESULT offset = SendMessageA(list, LB_GETITEMDATA, row, 0);
  const std::string bytes = offset == LB_ERR ? std::string() : ReadAt(record->file, static_cast<uint32_t>(offset), 256);
  *text = listlines::DrawnText(bytes.data(), bytes.size()).substr(0, limit);
  return true;
}

// Registers ListWindowProc as the library list's procedure in the shared table.
void AddListWindowClass(WindowClassProcs& procs) { procs.libraryList = ListWindowProc; }

void AddListWindowFileListHooks(FileListHooks& hooks) {
  hooks.openFileList = OpenFromLibrary;
  // After the queued downloads load, the browser's list, when there is one, repaints without
  // erasing.
  hooks.QueueDownloadScript = [] {
    LoadQueuedDownloads();
    if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
  };
}

HBITMAP DrawListBitmap(const char* name, bool selected, HFONT font, bool fitToFont) {
  HBITMAP source = LoadBitmapA(GetModuleHandleA(nullptr), name);
  if (!source) return nullptr;
  BITMAP info = {};
  GetObjectA(source, sizeof info, &info);
  int width = info.bmWidth, height = info.bmHeight;
  HDC screen = GetDC(nullptr);
  if (font && fitToFont) {
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICA tm;
    if (GetTextMetricsA(screen, &tm)) {
      height = tm.tmHeight + tm.tmExternalLeading;
      // A 16-pixel line with 7-pixel average characters gives 20 by 16 (14 raised to 20); with
      // 12-pixel characters the width is 24.
      width = 2 * tm.tmAveCharWidth < 20 ? 20 : 2 * tm.tmAveCharWidth;
    }
    SelectObject(screen, old);
  }
  HBITMAP result = CreateCompatibleBitmap(screen, width, height);
  // A one-bit mask of the same size separates the white pixels from the rest.
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen), maskDc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (result && mask && from && to && maskDc) {
    HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, result), oldMask = SelectObject(maskDc, mask);
    SetStretchBltMode(to, COLORONCOLOR);
    StretchBlt(to, 0, 0, width, height, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // The mask is set where the picture is white; those pixels are cleared
    // and then take the row's background.
    SetBkColor(to, RGB(255, 255, 255));
    // Copying colour to monochrome sets the mask bits where the picture equals the background
    // colour, white.
    BitBlt(maskDc, 0, 0, width, height, to, 0, 0, SRCCOPY);
    SetBkColor(to, RGB(0, 0, 0));
    SetTextColor(to, RGB(255, 255, 255));
    // With these colours, set bits turn black and clear bits white, so the AND clears only the
    // white pixels.
    BitBlt(to, 0, 0, width, height, maskDc, 0, 0, SRCAND);
    SetBkColor(to, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(to, RGB(0, 0, 0));
    // Set bits now take the row colour and clear bits black, so the OR paints only the cleared
    // pixels.
    BitBlt(to, 0, 0, width, height, maskDc, 0, 0, SRCPAINT);
    SelectObject(maskDc, oldMask);
    SelectObject(to, oldTo);
    SelectObject(from, oldFrom);
  } else if (result) {
    DeleteObject(result);
    result = nullptr;
  }
  if (maskDc) DeleteDC(maskDc);
  if (to) DeleteDC(to);
  if (from) DeleteDC(from);
  if (mask) DeleteObject(mask);
  DeleteObject(source);
  return result;
}
