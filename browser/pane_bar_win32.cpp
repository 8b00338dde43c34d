// The pane bar between the thread list and the message view: the
// information text, its values (between 0xFE marks) in the bold font.
#include <windows.h>

#include <cstring>

#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/message_ops.h"
#include "browser/vlb.h"
#include "core/user_settings.h"

namespace {

// The program's one pane bar: its text and bold font.
char g_paneText[600];
HFONT g_boldFont;
HFONT g_boldOf;  // the font g_boldFont was made from: Options makes the fonts anew

// The values' font: the bar's font made bold, remade when the bar's changes.
HFONT BoldFont(HFONT normal) {
  if (g_boldFont && g_boldOf == normal) return g_boldFont;
  if (g_boldFont) DeleteObject(g_boldFont);
  LOGFONTA lf;
  GetObjectA(normal, sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  g_boldFont = CreateFontIndirectA(&lf);
  g_boldOf = normal;
  return g_boldFont ? g_boldFont : normal;
}

void Line(HDC dc, const RECT& client, int y, COLORREF colour) {
  const RECT line = {client.left, y, client.right, y + 1};
  const COLORREF old = SetBkColor(dc, colour);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  // The light edge meets the frame's own edge when the view alone fills a
  // maximised window; the dark pair borders the view below, if one shows.
  const bool viewMaximised = g_browser.zoomMode == 2 && g_browser.window && IsZoomed(g_browser.window);
  Line(dc, client, viewMaximised ? 0 : 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  if (g_browser.zoomMode != 1 && !g_browser.composite) {
    Line(dc, client, client.bottom - 2, GetSysColor(COLOR_BTNSHADOW));
    Line(dc, client, client.bottom - 1, RGB(0, 0, 0));
  }
  HFONT normal = InfoBarFont();
  HGDIOBJ old = SelectObject(dc, normal);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  constexpr int kTop = 3, kBottom = 4, kMaxText = 250;
  // The older shell draws no sunken edge around the text: it keeps clear of
  // the frame by a wider margin.
  const int kSide = g_vlbHooks.isNewShell() ? 5 : 10;
  char text[kMaxText + 1];
  lstrcpynA(text, g_paneText, sizeof text);
  int x = kSide;
  bool value = false;
  const char* piece = text;
  for (const char* p = text;; ++p) {
    if (*p && static_cast<unsigned char>(*p) != 0xFE) continue;
    SelectObject(dc, value ? BoldFont(normal) : normal);
    RECT r = {x, client.top + kTop, client.right - kSide, client.bottom - kBottom};
    SIZE extent = {};
    const int n = static_cast<int>(p - piece);
    DrawTextA(dc, piece, n, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    GetTextExtentPoint32A(dc, piece, n, &extent);
    x += extent.cx;
    if (!*p) break;
    value = !value;
    piece = p + 1;
  }
  SelectObject(dc, old);
  EndPaint(window, &ps);
}

// Over the bar the pointer offers to move the split, while there is one.
bool SetSplitCursor(LPARAM lParam) {
  if (LOWORD(lParam) != HTCLIENT || g_browser.zoomMode != 0 || g_browser.composite) return false;
  SetCursor(LoadCursor(nullptr, IDC_SIZENS));
  return true;
}

}  // namespace

const char* PaneBarText() { return g_paneText; }

HFONT InfoBarFont() { return g_fonts[8].font ? g_fonts[8].font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int InfoBarHeight() {
  if (g_browser.composite) return 28;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, InfoBarFont());
  SIZE size = {};
  GetTextExtentPoint32A(dc, "Wg", 2, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cy + 7;
}

LRESULT CALLBACK PaneBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      lstrcpynA(g_paneText, reinterpret_cast<const char*>(lParam), sizeof g_paneText);
      InvalidateRect(window, nullptr, TRUE);
      // The window keeps the text as its own too, so other programs (a
      // screen reader) can read what the bar shows.
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_CREATE: CreatePaneBarButtons(window); return 0;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_LBUTTONDOWN: DragSplitter(); return 0;
    case WM_LBUTTONDBLCLK: g_browserOps.FollowLink("", 1, window); return 0;
    case WM_COMMAND:
      if (g_shell.frame) return SendMessageA(g_shell.frame, WM_COMMAND, wParam, lParam);
      return 0;
    case WM_KILLFOCUS:
      // The buttons do not keep the focus: the keys belong to the thread list.
      if (wParam && GetParent(reinterpret_cast<HWND>(wParam)) == window && g_browser.list) SetFocus(g_browser.list);
      return 0;
    case WM_RBUTTONUP:
      ShowZoomMenu(window, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_SETCURSOR:
      if (SetSplitCursor(lParam)) return TRUE;
      return DefWindowProcA(window, message, wParam, lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}
