// The status window "Frostmere": lines printed by long operations, with a
// pause when its edit control is full.
#include <cstring>
#include <string>

#include "app/shell_state.h"
#include "browser/browser.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/resstr.h"
#include "resources/shell_ids.h"
#include "shell/commands.h"
#include "shell/status_bar.h"
#include "shell/window_classes.h"

namespace {

// The edit control's text limit is 8192 characters, and Append keeps each append's result below
// that.
enum : size_t { STATUS_BUFFER = 8193 };

// The window's record, reached from the window.
struct StatusWindowState {
  HWND edit = nullptr;
  bool waiting = false;  // full, until the user clears it
};
// Null before WM_CREATE stores the record and after WM_DESTROY removes it, which is why StatusProc
// checks it.
StatusWindowState* StateOf(HWND window) { return WindowRecord<StatusWindowState>(window); }
// The edit class's own procedure, the same for every edit control.
WNDPROC s_editPrevProc = nullptr;

// Key presses, characters and pastes never reach the edit control. A font change repaints the
// whole control.
LRESULT CALLBACK ReadOnlyEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_PASTE: return 0;
    case WM_SETFONT: InvalidateRect(window, nullptr, TRUE); break;
  }
  return CallWindowProcA(s_editPrevProc, window, message, wParam, lParam);
}

// The buttons sit in a row at the top, sized in dialog units (40 by 12, placed 44 apart), and the
// fourth is three times as wide. The edit control fills the rest with 6-pixel margins. Example: a
// horizontal base unit of 8 gives buttons 80 wide, 88 apart.
void Layout(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  LONG base = GetDialogBaseUnits();
  int unitX = LOWORD(base), unitY = HIWORD(base);
  int width = 40 * unitX / 4, height = 12 * unitY / 8, step = 44 * unitX / 4;
  // IDOK + 1 is id 2, the Close button made in OnCreate.
  const int ids[] = {IDOK + 1, IDC_STATUS_COPY, IDC_STATUS_PRINT, IDC_STATUS_FULL};
  for (int i = 0; i < 4; ++i) {
    HWND button = GetDlgItem(window, ids[i]);
    if (button) MoveWindow(button, 6 + i * step, 4, i == 3 ? 3 * width : width, height, TRUE);
  }
  int top = 4 + height + 6;
  const StatusWindowState* status = StateOf(window);
  if (status && status->edit) MoveWindow(status->edit, 6, top, client.right - 12, client.bottom - top - 6, TRUE);
}

void OnCreate(HWND window) {
  HINSTANCE instance = g_app.instance;
  struct ButtonDef {
    const char* text;
    int id;
    bool visible;
  };
  const ButtonDef buttons[] = {{"Cl&ose", 2, true},
                               {"&Copy", IDC_STATUS_COPY, true},
                               {"&Print", IDC_STATUS_PRINT, true},
                               {"&Window full - Press to clear", IDC_STATUS_FULL, false}};
  for (const ButtonDef& b : buttons) {
    DWORD style = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | (b.visible ? WS_VISIBLE : 0);
    HWND button = CreateWindowA("button", b.text, style, 0, 0, 10, 10, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), instance, nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  }
  // The record is stored before the edit control is made, so StateOf already finds it during that
  // creation.
  auto* status = new StatusWindowState;
  SetWindowRecord(window, status);
  status->edit = CreateWindowExA(WS_EX_CLIENTEDGE, "edit", "",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
                                 10, 10, window, reinterpret_cast<HMENU>(IDC_STATUS_EDIT), instance, nullptr);
  SendMessageA(status->edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), 0);
  SendMessageA(status->edit, EM_LIMITTEXT, STATUS_BUFFER - 1, 0);
  // The edit class's previous procedure is kept so ReadOnlyEditProc can pass on every message it
  // does not swallow.
  s_editPrevProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(status->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReadOnlyEditProc)));
}

void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT line = {0, 0, client.right, 1};
  FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPaint(window, &ps);
}

void CopySelection(const StatusWindowState* status) {
  DWORD start = 0, end = 0;
  SendMessageA(status->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Copies only when something is selected, so an empty selection leaves the clipboard unchanged.
  if (end > start) SendMessageA(status->edit, WM_COPY, 0, 0);
}

void OnCommand(HWND window, StatusWindowState* status, int id) {
  switch (id) {
    case 2: SendMessageA(window, WM_CLOSE, 0, 0); break;
    case IDC_STATUS_COPY: CopySelection(status); break;
    case IDC_STATUS_PRINT: PrintListBox(status->edit, false, false); break;
    // Hides the button and clears waiting, which ends WaitForClear's loop.
    case IDC_STATUS_FULL:
      ShowWindow(GetDlgItem(window, IDC_STATUS_FULL), SW_HIDE);
      status->waiting = false;
      break;
  }
}

void OnDestroy(HWND window) {
  // The shell's handle is cleared first, so OpenStatus returns null and any WaitForClear loop or
  // StatusPrint call in progress stops.
  g_shell.statusWindow = nullptr;
  delete StateOf(window);
  SetWindowRecord(window, nullptr);
}

LRESULT StatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  StatusWindowState* status = StateOf(window);
  switch (message) {
    case WM_CREATE: OnCreate(window); return 0;
    // Breaks instead of returning so that DefChildProc also sees WM_SIZE.
    case WM_SIZE: Layout(window); break;  // the MDI child needs it too
    case WM_PAINT: OnPaint(window); return 0;
    case WM_SETFOCUS:
      if (status && status->edit) SetFocus(status->edit);
      return 0;
    case WM_COMMAND:
      if (status) OnCommand(window, status, LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      // Closing is refused while the window waits to be cleared.
      if (status && status->waiting) return 0;
      break;
    case WM_DESTROY: OnDestroy(window); break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

// Line feeds become CR LF; bare CRs go.
std::string ToEditText(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\r') continue;
    if (*p == '\n') out += '\r';
    out += *p;
  }
  return out;
}

bool Append(HWND edit, const std::string& text) {
  int length = GetWindowTextLengthA(edit);
  // Fails, leaving the edit control unchanged, when the combined length would reach 8192.
  // Otherwise the text is added by replacing an empty selection at the end.
  if (length + text.size() >= STATUS_BUFFER - 1) return false;
  SendMessageA(edit, EM_SETSEL, length, length);
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}

// Until the user clears the window: its own messages, nothing that would
// start another command elsewhere.
// The open window's record, or null once it has closed.
StatusWindowState* OpenStatus() { return StateOf(g_shell.statusWindow); }

// A nested message loop that runs until the full button clears waiting or the window closes. On
// WM_QUIT it posts the quit again so the outer loop ends too, and records that it saw it. Commands
// for other windows are discarded meanwhile.
void WaitForClear() {
  OpenStatus()->waiting = true;
  ShowWindow(GetDlgItem(g_shell.statusWindow, IDC_STATUS_FULL), SW_SHOW);
  MSG msg;
  while (OpenStatus() && OpenStatus()->waiting) {
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      g_app.quitSeen = true;
      break;
    }
    // IsDialogMessageA lets Tab and Enter work among the window's buttons.
    if (IsDialogMessageA(g_shell.statusWindow, &msg)) continue;
    bool ours = msg.hwnd == g_shell.statusWindow || IsChild(g_shell.statusWindow, msg.hwnd);
    if (!ours && (msg.message == WM_SYSCOMMAND || msg.message == WM_COMMAND)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (StatusWindowState* status = OpenStatus()) status->waiting = false;
}

}  // namespace

LRESULT CALLBACK StatusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedWndProc<StatusProc>(window, message, wParam, lParam);
}

void OpenStatusWindow() {
  // At most one status window exists, and none is made without an MDI client. The stored handle is
  // null if creation failed.
  if (g_shell.statusWindow || !g_shell.mdiClient) return;
  MDICREATESTRUCTA create = {};
  create.szClass = "Frostmere";
  create.szTitle = loadstr(IDS_STATUS_INFORMATION);
  create.hOwner = g_app.instance;
  create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
  g_shell.statusWindow =
      reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
}

// Opens the window if needed and converts the line ends, then appends. When the window is full, it
// waits for the user to clear it, unless the run is unattended. It then empties the window and
// adds the text again from the start.
void StatusPrint(const char* text) {
  OpenStatusWindow();
  if (!OpenStatus() || !OpenStatus()->edit || !text) return;
  std::string converted = ToEditText(text);
  // A text that alone would overflow is cut to 8191 characters, which still fits in an empty edit
  // control.
  if (converted.size() >= STATUS_BUFFER - 1) converted.resize(STATUS_BUFFER - 2);
  if (!Append(OpenStatus()->edit, converted)) {
    // Nobody is there to clear it in an unattended run: its lines are in the
    // debug log too.
    if (!g_app.unattended) WaitForClear();
    // The window may have been closed during the wait.
    if (!OpenStatus() || !OpenStatus()->edit) return;
    SetWindowTextA(OpenStatus()->edit, "");
    Append(OpenStatus()->edit, converted);
  }
  // Messages are handled after each print, so the window and the rest of the interface stay
  // responsive during a long operation.
  PumpMessages();
}
