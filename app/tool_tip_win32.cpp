/*
 * Shows one tip window at a time just below a screen point, sized to its text and painted as a
 * framed box. The handle and the text are file statics that the public calls and the window
 * procedure share. ShowToolTip removes any tip before it shows a new one. A tip ends by its own
 * four-second timer, by RemoveToolTip, or through CheckToolTipMessage on a key, a click or the
 * frame losing the focus.
 */
#include "app/tool_tip.h"

#include <cstdio>
#include <cstring>

#include "app/shell_state.h"
#include "app/window_classes.h"
#include "core/appstate.h"

namespace {

const char kTipClass[] = "Haskel Dark";
constexpr UINT kTipTimer = 1;
constexpr UINT kTipLifetime = 4000;

// The program's one tip window, shared by every control that shows a tip, and its text.
HWND s_tip = nullptr;
char s_tipText[256] = "";

HFONT TipFont() {
  // One stock font, never deleted, serves both the measuring in ShowToolTip and the painting, so
  // the window fits the drawn text.
  static HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  return font;
}

bool IsNewShell() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS || version.dwMajorVersion >= 4;
}

void PaintTip(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT r;
  GetClientRect(window, &r);
  // Older shells get a pale yellow brush that is made here and deleted after the fill; the system
  // colour brush is not deleted.
  HBRUSH back = IsNewShell() ? GetSysColorBrush(COLOR_INFOBK) : CreateSolidBrush(RGB(255, 255, 127));
  FillRect(dc, &r, back);
  if (!IsNewShell()) DeleteObject(back);
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  SetPixel(dc, 0, 0, shadow);
  SetPixel(dc, r.right - 1, 0, shadow);
  SetPixel(dc, 0, r.bottom - 1, shadow);
  SetPixel(dc, r.right - 1, r.bottom - 1, shadow);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsNewShell() ? GetSysColor(COLOR_INFOTEXT) : RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, TipFont());
  DrawTextA(dc, s_tipText, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(window, &paint);
}

LRESULT CALLBACK TipWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: SetTimer(window, kTipTimer, kTipLifetime, nullptr); return 0;
    case WM_TIMER: DestroyWindow(window); return 0;
    // The tip is transparent to hit tests and is never activated, so the mouse and the focus stay
    // with the windows beneath it.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return 0;
    case WM_PAINT: PaintTip(window); return 0;
    case WM_DESTROY:
      // Only the current tip clears the handle, so a tip ended by its timer leaves RemoveToolTip
      // no dead handle.
      if (s_tip == window) s_tip = nullptr;
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterTipClass() {
  WNDCLASSA existing;
  if (GetClassInfoA(g_app.instance, kTipClass, &existing)) return true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = TipWindowProc;
  wc.hInstance = g_app.instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kTipClass;
  return RegisterClassA(&wc) != 0;
}

bool FrameHasFocus() {
  HWND focus = GetFocus();
  return focus && GetAncestor(focus, GA_ROOT) == g_shell.frame;
}

}  // namespace

HWND ToolTipWindow() { return s_tip; }

void AddToolTipWindowClass(WindowClassProcs& procs) { procs.toolbarTip = TipWindowProc; }

void ShowToolTip(const char* text, int x, int y) {
  RemoveToolTip();
  if (!FrameHasFocus() || !RegisterTipClass()) return;
  std::snprintf(s_tipText, sizeof s_tipText, "%s", text);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, TipFont());
  SIZE extent{};
  GetTextExtentPoint32A(dc, s_tipText, static_cast<int>(std::strlen(s_tipText)), &extent);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The window is five pixels wider and four taller than the text, which leaves room for the
  // frame: 60 by 13 pixels of text makes a 65 by 17 window.
  int width = extent.cx + 5, height = extent.cy + 4;
  int top = y + 12;
  int screenRight = GetSystemMetrics(SM_CXSCREEN);
  int left = x;
  // Only the right edge is pulled in: on a 1024-pixel screen a 65-wide tip at x 1000 would pass
  // 1020, so it starts at 955 instead.
  if (left + width > screenRight - 4) left = screenRight - 4 - width;
  // The text is the window's name too, for whatever reads windows rather
  // than pictures.
  s_tip = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kTipClass, s_tipText, WS_POPUP, left,
                          top, width, height, g_shell.frame, nullptr, g_app.instance, nullptr);
  if (s_tip) ShowWindow(s_tip, SW_SHOWNOACTIVATE);
}

void RemoveToolTip() {
  if (s_tip) DestroyWindow(s_tip);
  s_tip = nullptr;
}

void CheckToolTipMessage(const MSG* msg) {
  if (!s_tip) return;
  bool key = msg->message >= 256 && msg->message <= 264;
  bool click = msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST && msg->message != WM_MOUSEMOVE;
  HWND frame = g_shell.frame;
  // A hidden, minimized or disabled frame, or the focus elsewhere, ends the tip even when no key
  // or click arrives.
  bool away = !frame || !IsWindowVisible(frame) || IsIconic(frame) || !IsWindowEnabled(frame) || !FrameHasFocus();
  if (!key && !click && !away) return;
  RemoveToolTip();
  if (GetCapture() == g_shell.toolbar) ReleaseCapture();
}
