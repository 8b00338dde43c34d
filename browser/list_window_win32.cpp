// The file list window: one row per line of a text file.
#include "browser/list_window.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/thread_list.h"
#include "core/resstr.h"
#include "core/user_settings.h"
#include "subscribe/file_window.h"

namespace {
constexpr char kClassName[] = "Old Thistle";
constexpr int kPlacementSlot = 21;  // the list windows among the remembered window places
constexpr int kListId = 4084;
constexpr int kFindId = 4068, kFindKeyId = 4245, kPrintId = 4116;
constexpr int kStripHeight = 31;  // the buttons, 23 high at y 4, and a line under them

// The text waiting for the window being made.
std::string s_pendingText;

void Fill(HWND list, const std::string& text) {
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  size_t start = 0;
  while (start < text.size()) {
    const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
    size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : text.size();
    size_t cut = end;
    if (cut > start && text[cut - 1] == '\r') --cut;
    const std::string line = text.substr(start, cut - start);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    start = end + 1;
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
}

// Selects the first row after the current one whose line holds the text,
// in any case.
void FindRow(HWND window) {
  HWND list = GetDlgItem(window, kListId);
  char wanted[128] = "";
  if (!askstrwnd("Find", "Find", wanted) || !wanted[0]) return;
  CharLowerA(wanted);
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int row = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)) + 1; row < count; ++row) {
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length == LB_ERR) continue;
    std::string line(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(line.data()));
    line.resize(std::strlen(line.c_str()));
    CharLowerA(line.data());
    if (line.find(wanted) == std::string::npos) continue;
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    return;
  }
}

void CreateButtons(HWND window) {
  struct Button {
    const char* caption;
    int id;
  };
  const Button buttons[] = {{"Cl&ose", IDCANCEL}, {"F&ind", kFindId}, {"&Print", kPrintId}};
  const int du = LOWORD(GetDialogBaseUnits());
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  int i = 0;
  for (const Button& b : buttons) {
    HWND button = CreateWindowA("BUTTON", b.caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 6 + i++ * 11 * du, 4,
                                10 * du, 23, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)),
                                GetModuleHandleA(nullptr), nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
}

LRESULT CALLBACK ListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      CreateButtons(window);
      HWND list = CreateWindowA("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT |
                                                   LBS_NOTIFY | WS_TABSTOP,
                                0, 0, 10, 10, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
                                GetModuleHandleA(nullptr), nullptr);
      SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
      SendMessageA(list, LB_SETHORIZONTALEXTENT, 1600, 0);
      Fill(list, s_pendingText);
      s_pendingText.clear();
      SendMessageA(list, LB_SETCURSEL, 0, 0);
      return 0;
    }
    case WM_SIZE: {
      const int width = LOWORD(lParam), height = HIWORD(lParam);
      MoveWindow(GetDlgItem(window, kListId), 6, kStripHeight, width > 12 ? width - 12 : 0,
                 height > kStripHeight + 6 ? height - kStripHeight - 6 : 0, TRUE);
      if (wParam != SIZE_MINIMIZED) SaveWindowState(window, wParam == SIZE_MAXIMIZED ? 3 : 1, kPlacementSlot, false);
      break;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      RECT strip = {0, 0, client.right, kStripHeight - 1};
      FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
      RECT line = {0, kStripHeight - 1, client.right, kStripHeight};
      FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(window, &ps);
      return 0;
    }
    case WM_MOVE:
      if (!IsIconic(window)) SaveWindowState(window, IsZoomed(window) ? 3 : 1, kPlacementSlot, false);
      break;
    case WM_SETFOCUS: SetFocus(GetDlgItem(window, kListId)); return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDCANCEL: SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0); return 0;
        case kFindId:
        case kFindKeyId: FindRow(window); return 0;
        case kPrintId: PrintListBox(GetDlgItem(window, kListId), true, true); return 0;
        default: break;
      }
      break;
    default: break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

void OpenFromLibrary(const char* path, const char* title) { OpenFileList(path, title); }
}  // namespace

bool OpenFileList(const char* path, const char* title) {
  if (!g_shell.mdiClient || !path) return false;
  FILE* in = std::fopen(path, "rb");
  if (!in) {
    WarnBoxF("Can't open '%s'", path);
    return false;
  }
  std::string text;
  char block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) text.append(block, n);
  std::fclose(in);
  s_pendingText = std::move(text);
  const WindowPlacement& p = g_windowPlacements[kPlacementSlot];
  const bool saved = p.width > 0 && p.height > 0 && p.left != CW_USEDEFAULT;
  MDICREATESTRUCTA create = {kClassName,
                             title ? title : "",
                             GetModuleHandleA(nullptr),
                             saved ? p.left : CW_USEDEFAULT,
                             saved ? p.top : CW_USEDEFAULT,
                             saved ? p.width : CW_USEDEFAULT,
                             saved ? p.height : CW_USEDEFAULT,
                             static_cast<DWORD>(WS_CLIPCHILDREN | (saved && p.show == 3 ? WS_MAXIMIZE : 0)),
                             0};
  const bool made = SendMessageA(g_shell.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)) != 0;
  s_pendingText.clear();
  g_shellHooks.loadMainMenu();
  return made;
}

void InstallListWindow() {
  g_windowClassProcs.libraryList = ListWindowProc;
  g_fileListHooks.openFileList = OpenFromLibrary;
  g_fileListHooks.downloadQueued = [] {
    LoadQueuedDownloads();
    if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
  };
}
