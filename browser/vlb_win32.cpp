/*
 * Makes the model into a Win32 window class. flVLBProc keeps a GlobalAlloc'd VlbState in a window
 * property created at WM_CREATE and freed at WM_DESTROY, and turns messages into model calls
 * through a VlbView whose callbacks reach the window system. VlbCommand is the owners' entry:
 * callbacks and the selected-row list are handled here, and the rest go to VlbModelCommand.
 * Painting draws each invalid row, through the owner's draw callback or its text callback, into a
 * back buffer and copies it to the screen in one blit. The state cache, the text buffer, the back
 * buffer and the pending scroll range are module globals shared by every list.
 */
#include <windows.h>

#include <vector>

#include "browser/vlb.h"
#include "core/resstr.h"
#include "core/user_settings.h"

namespace {

const char kVlbClassName[] = "VLBCLASS";
const LPCSTR kStateProperty = MAKEINTATOM(1);
constexpr UINT_PTR kAddModeTimer = 1;
constexpr int kTextBufferSize = 512;

// The list last looked up: owners call VlbCommand in long runs on one list,
// and a property lookup costs a trip to the window system each time.
HWND g_lastWindow;
VlbState* g_lastState;

// One text buffer for every list: filled and drawn within one row's paint.
char g_rowText[kTextBufferSize];

// Platform id 1 is the Windows 9x family. When GetVersionExA fails, the new shell is assumed.
bool DefaultIsNewShell() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return true;
  return info.dwPlatformId == 1 || info.dwMajorVersion >= 4;
}

// When the first font table entry has no face name, the system window colour is used.
COLORREF DefaultThreadBackground() {
  const FontTableEntry& e = g_fonts[0];
  return e.face[0] ? e.backColour : GetSysColor(COLOR_WINDOW);
}

HWND Win(void* w) { return static_cast<HWND>(w); }

// While the owner has switched redrawing off, nothing is drawn or invalidated:
// switching it on again invalidates the whole list and has the paint set the bar.
bool RedrawOff(void* w) {
  const VlbState* s = VlbStateOf(Win(w));
  return s && s->redrawOff;
}

// Bottom -1 keeps the client bottom. FALSE skips erasing, which the paint's full coverage makes
// unneeded.
void ViewInvalidate(void* w, int topPixel, int bottomPixel) {
  if (RedrawOff(w)) return;
  RECT r;
  GetClientRect(Win(w), &r);
  r.top = topPixel;
  if (bottomPixel >= 0) r.bottom = bottomPixel;
  InvalidateRect(Win(w), &r, FALSE);
}
void ViewUpdate(void* w) {
  if (!RedrawOff(w)) UpdateWindow(Win(w));
}
// WM_COMMAND carries the control id in wParam. lParam carries the key or the low word of the
// list's handle, with the code in the high word.
void ViewNotify(void* w, int code, int key) {
  HWND list = Win(w);
  HWND parent = GetParent(list);
  if (!parent) return;
  WORD low = code == kVlbNotifyKey ? static_cast<WORD>(key) : LOWORD(reinterpret_cast<UINT_PTR>(list));
  SendMessageA(parent, WM_COMMAND, static_cast<WPARAM>(GetWindowLongPtrA(list, GWLP_ID)), MAKELPARAM(low, code));
}
// A new range waits for the position that always follows it, so the bar is
// set and drawn once, and not at all when nothing changed: each redraw of a
// scroll bar costs milliseconds under Wine, more than painting the rows.
struct PendingRange {
  HWND window;
  int max;
  int page;
};
PendingRange g_pendingRange;

// Only one range waits at a time, so a range for another window replaces it.
void ViewScrollRange(void* w, int max, int page) { g_pendingRange = {Win(w), max, page}; }
void ViewScrollPos(void* w, int pos) {
  // While redraw is off the range is dropped; switching redraw on sets scrollRecompute, so the
  // next paint sets range and position together.
  if (RedrawOff(w)) {
    if (g_pendingRange.window == Win(w)) g_pendingRange.window = nullptr;
    return;
  }
  SCROLLINFO now{};
  now.cbSize = sizeof now;
  now.fMask = SIF_ALL;
  // A failed GetScrollInfo counts as a change. The page is compared and sent only with a positive
  // max, matching the SIF_PAGE flag.
  bool changed = !GetScrollInfo(Win(w), SB_VERT, &now) || now.nPos != pos;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  info.nPos = pos;
  if (g_pendingRange.window == Win(w)) {
    const PendingRange range = g_pendingRange;
    g_pendingRange.window = nullptr;
    info.fMask |= SIF_RANGE | (range.max > 0 ? SIF_PAGE : 0);
    info.nMin = 0;
    info.nMax = range.max;
    info.nPage = static_cast<UINT>(range.page);
    changed = changed || now.nMin != 0 || now.nMax != range.max ||
              (range.max > 0 && now.nPage != static_cast<UINT>(range.page));
  }
  if (changed) SetScrollInfo(Win(w), SB_VERT, &info, TRUE);
}
void ViewScrollContents(void* w, int dy) {
  if (RedrawOff(w)) return;
  ScrollWindow(Win(w), 0, dy, nullptr, nullptr);
  UpdateWindow(Win(w));
}
void ViewTimer(void* w, bool on) {
  if (on)
    SetTimer(Win(w), kAddModeTimer, 250, nullptr);
  else
    KillTimer(Win(w), kAddModeTimer);
}
void ViewCapture(void* w, bool on) {
  // The capture is released only when this list still holds it, so a capture taken by another
  // window is left alone.
  if (on)
    SetCapture(Win(w));
  else if (GetCapture() == Win(w))
    ReleaseCapture();
}
void ViewFocusParent(void* w) { FocusIfActive(GetParent(Win(w))); }

VlbView ViewOf(HWND window) {
  // isNewShell is asked on each call, so a hook replaced by tests takes effect at once.
  return VlbView{window,        g_vlbHooks.isNewShell(), ViewInvalidate, ViewUpdate,  ViewNotify,     ViewScrollRange,
                 ViewScrollPos, ViewScrollContents,      ViewTimer,      ViewCapture, ViewFocusParent};
}

// Character height plus external leading of the font on this window.
int RowHeightOf(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  // Without a font, the metrics are those of the DC's current font.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(window, dc);
  return tm.tmHeight + tm.tmExternalLeading;
}

void SendOwnSize(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
}

LRESULT OnCreate(HWND window) {
  // Returning -1 makes window creation fail. The property is set before WM_GETFONT and WM_SIZE are
  // sent, so flVLBProc finds the state for them; the self-sent WM_SIZE computes rowsPerPage.
  auto* s = static_cast<VlbState*>(GlobalAlloc(GPTR, sizeof(VlbState)));
  if (!s) return -1;
  VlbInit(*s);
  SetPropA(window, kStateProperty, s);
  s->rowHeight = RowHeightOf(window, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
  InvalidateRect(window, nullptr, FALSE);
  s->repaintPending = 1;
  SendOwnSize(window);
  return 0;
}

void OnDestroy(HWND window, VlbState* s) {
  KillTimer(window, kAddModeTimer);
  // The cache is cleared so that a later window given the same handle never gets the freed state.
  if (g_lastWindow == window) g_lastWindow = nullptr, g_lastState = nullptr;
  VlbFreeTable(*s);
  RemovePropA(window, kStateProperty);
  GlobalFree(s);
}

void OnSetFont(HWND window, VlbState* s, HFONT font, int rowHeight) {
  // lParam serves as a row height here: 0 means measure the font. A null font keeps the current
  // one.
  if (font) s->font = font;
  s->rowHeight = rowHeight ? rowHeight : RowHeightOf(window, static_cast<HFONT>(s->font));
  if (s->rowHeight < 1) s->rowHeight = 1;
  if (!s->repaintPending) {
    InvalidateRect(window, nullptr, FALSE);
    s->repaintPending = 1;
  }
  SendOwnSize(window);
}

// What every row of one paint shares, asked of the system once a paint.
struct PaintContext {
  bool hasFocus;
  int id;
};

void DrawRow(HWND window, VlbState* s, HDC dc, int row, const RECT& rect, HBRUSH brush, const PaintContext& paint) {
  // Slots past the last row are filled with the background brush.
  if (row >= s->count) {
    FillRect(dc, &rect, brush);
    return;
  }
  const bool selected = VlbRowSelected(*s, row);
  const bool focus = row == s->caret && paint.hasFocus;
  // The selected colours are set for the row and afterwards restored to the window colours the
  // back buffer starts each paint with.
  if (selected) {
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  }
  const int32_t value = VlbValue(*s, row);
  if (s->drawCallback) {
    reinterpret_cast<VlbDrawCallback>(s->drawCallback)(window, paint.id, row, value, dc, &rect, focus, selected);
  } else {
    g_rowText[0] = 0;
    if (s->textCallback) reinterpret_cast<VlbTextCallback>(s->textCallback)(row, value, g_rowText, sizeof g_rowText);
    // The buffer is terminated even when the callback filled it without a terminator.
    g_rowText[sizeof g_rowText - 1] = 0;
    ExtTextOutA(dc, rect.left, rect.top, ETO_OPAQUE | ETO_CLIPPED, &rect, g_rowText, lstrlenA(g_rowText), nullptr);
    if (focus) DrawFocusRect(dc, &rect);
  }
  if (selected) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  }
}

// One back buffer for every list, grown to the largest client area painted.
HDC g_backDc;
HBITMAP g_backBitmap;
int g_backWidth, g_backHeight;

HDC BackBuffer(HDC screen, int width, int height) {
  if (!g_backDc) g_backDc = CreateCompatibleDC(screen);
  // The bitmap only grows: painting 300 by 200 and then 400 by 150 leaves it at 400 by 200. The
  // new bitmap is selected before the old one is deleted, so the old one is no longer in the DC.
  if (!g_backBitmap || width > g_backWidth || height > g_backHeight) {
    g_backWidth = width > g_backWidth ? width : g_backWidth;
    g_backHeight = height > g_backHeight ? height : g_backHeight;
    HBITMAP grown = CreateCompatibleBitmap(screen, g_backWidth, g_backHeight);
    SelectObject(g_backDc, grown);
    if (g_backBitmap) DeleteObject(g_backBitmap);
    g_backBitmap = grown;
  }
  return g_backDc;
}

// The system's switch hides and shows the window, several trips to the window
// system each way; the list keeps its own, as the system's list box does.
void OnSetRedraw(HWND window, VlbState* s, bool on) {
  // A repeat of the current state does nothing. Switching redraw on invalidates everything and
  // sets scrollRecompute.
  if (on == !s->redrawOff) return;
  s->redrawOff = on ? 0 : 1;
  if (!on) return;
  s->scrollRecompute = 1;
  s->repaintPending = 1;
  InvalidateRect(window, nullptr, FALSE);
}

void OnPaint(HWND window, VlbState* s) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even with redraw off, which validates the region so WM_PAINT stops
  // repeating.
  HDC dc = BeginPaint(window, &ps);
  if (s->redrawOff) {
    EndPaint(window, &ps);
    return;
  }
  ++s->paints;
  HBRUSH brush = CreateSolidBrush(g_vlbHooks.threadBackground());
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  RECT client;
  GetClientRect(window, &client);
  if (!IsRectEmpty(&client)) {
    // An empty client area leaves repaintPending set, so later changes add no invalidations.
    s->repaintPending = 0;
    HGDIOBJ oldFont = s->font ? SelectObject(dc, s->font) : nullptr;
    // This paint draws no rows: it sets the bar, which may clamp top, and invalidates the same
    // area again, so the next paint draws with the settled top.
    if (s->scrollRecompute) {
      VlbView v = ViewOf(window);
      VlbUpdateScrollBar(*s, v);
      s->scrollRecompute = 0;
      InvalidateRect(window, &ps.rcPaint, FALSE);
      s->repaintPending = 1;
    } else {
      // The rows go to a back buffer first and reach the screen in one copy.
      HDC back = BackBuffer(dc, client.right, client.bottom);
      HGDIOBJ backFont = s->font ? SelectObject(back, s->font) : nullptr;
      HGDIOBJ backBrush = SelectObject(back, brush);
      SetTextColor(back, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(back, GetSysColor(COLOR_WINDOW));
      // One extra row covers the partial row at the bottom when the height is not a multiple of
      // the row height.
      const int rows = s->rowsPerPage + (s->exactFit ? 0 : 1);
      // Asking for the focus is a trip to the window server under Wine.
      const PaintContext paint = {GetFocus() == window, static_cast<int>(GetWindowLongPtrA(window, GWLP_ID))};
      for (int i = 0; i < rows; ++i) {
        RECT r = {client.left, i * s->rowHeight, client.right, (i + 1) * s->rowHeight};
        RECT hit;
        if (!IntersectRect(&hit, &r, &ps.rcPaint)) continue;
        DrawRow(window, s, back, s->top + i, r, brush, paint);
      }
      const RECT& p = ps.rcPaint;
      BitBlt(dc, p.left, p.top, p.right - p.left, p.bottom - p.top, back, p.left, p.top, SRCCOPY);
      SelectObject(back, backBrush);
      if (backFont) SelectObject(back, backFont);
    }
    if (oldFont) SelectObject(dc, oldFont);
  }
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  EndPaint(window, &ps);
}

// The caret row, including the partial row at the bottom, gets a focus rectangle drawn straight to
// the screen; each 250 ms tick draws it again, so it blinks.
void OnTimer(HWND window, VlbState* s) {
  if (!s->addMode || s->caret < s->top || s->caret > s->top + s->rowsPerPage) return;
  HDC dc = GetDC(window);
  RECT client;
  GetClientRect(window, &client);
  RECT r = {client.left, (s->caret - s->top) * s->rowHeight, client.right, (s->caret - s->top + 1) * s->rowHeight};
  DrawFocusRect(dc, &r);
  ReleaseDC(window, dc);
}

void OnMouseMove(HWND window, VlbState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  VlbView v = ViewOf(window);
  const int y = static_cast<short>(HIWORD(lParam));
  if (!VlbMouseMove(*s, v, y)) return;
  MSG waiting;
  // No re-post when another move or the release already waits, so held-still scrolling continues
  // but stops as soon as the user moves or lets go.
  if (PeekMessageA(&waiting, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE) ||
      PeekMessageA(&waiting, window, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE))
    return;
  PostMessageA(window, message, wParam, lParam);
}

// Returns -1 with nothing selected, -2 when the block cannot be allocated, or else the movable
// block's handle; the block is not freed here.
LRESULT OnSelectedRows(const VlbState& s) {
  std::vector<int32_t> rows;
  VlbSelectedRowList(s, rows);
  if (rows.empty()) return -1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, rows.size() * sizeof(int32_t));
  if (!block) return -2;
  void* p = GlobalLock(block);
  memcpy(p, rows.data(), rows.size() * sizeof(int32_t));
  GlobalUnlock(block);
  return reinterpret_cast<LRESULT>(block);
}

}  // namespace

const VlbHooks kDefaultVlbHooks = {DefaultIsNewShell, DefaultThreadBackground};
// A seam for the whole process, replaced by tests.
VlbHooks g_vlbHooks = kDefaultVlbHooks;

VlbState* VlbStateOf(HWND window) {
  // A hit skips GetPropA; a null window never matches the cache.
  if (window && window == g_lastWindow) return g_lastState;
  auto* s = static_cast<VlbState*>(GetPropA(window, kStateProperty));
  if (s) g_lastWindow = window, g_lastState = s;
  return s;
}

BOOL RegisterVlbClass(HINSTANCE instance) {
  WNDCLASSA wc = {};
  // CS_DBLCLKS is what makes the window receive WM_LBUTTONDBLCLK.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = flVLBProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kVlbClassName;
  return RegisterClassA(&wc) != 0;
}

namespace {
bool IsVlbOperation(UINT operation) { return operation >= kVlbSetTextCallback && operation <= kVlbRowsPerPage; }
}  // namespace

LRESULT VlbCommand(HWND window, UINT operation, WPARAM wParam, LPARAM lParam) {
  // 0 for a handle that is not a window, and -1 without state or for a code outside the range. The
  // unused codes fall through to VlbModelCommand, which answers -1.
  if (!IsWindow(window)) return 0;
  VlbState* s = VlbStateOf(window);
  if (!s || !IsVlbOperation(operation)) return -1;
  switch (operation) {
    case kVlbSetTextCallback: s->textCallback = reinterpret_cast<void*>(lParam); return 0;
    case kVlbSetDrawCallback: s->drawCallback = reinterpret_cast<void*>(lParam); return 0;
    case kVlbSelectedRows: return OnSelectedRows(*s);
    default: {
      VlbView v = ViewOf(window);
      return VlbModelCommand(*s, v, static_cast<int>(operation), wParam, lParam);
    }
  }
}

LRESULT VlbAppendRows(HWND window, const int32_t* values, int count) {
  if (!IsWindow(window)) return 0;
  VlbState* s = VlbStateOf(window);
  if (!s) return -1;
  VlbView v = ViewOf(window);
  return VlbAddRows(*s, v, reinterpret_cast<const uint32_t*>(values), count) != 0 ? -2 : 0;
}

extern "C" LRESULT CALLBACK flVLBProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_CREATE is handled before any state exists; other messages without state go to
  // DefWindowProcA.
  if (message == WM_CREATE) return OnCreate(window);
  VlbState* s = VlbStateOf(window);
  if (!s) return DefWindowProcA(window, message, wParam, lParam);
  VlbView v = ViewOf(window);
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  // The signed high word keeps y negative above the window while the mouse is captured.
  const int y = static_cast<short>(HIWORD(lParam));
  switch (message) {
    case WM_DESTROY: OnDestroy(window, s); return 0;
    case WM_SIZE: VlbSize(*s, v, HIWORD(lParam), GetFocus() == window); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: VlbFocus(*s, v, message == WM_SETFOCUS); return 0;
    case WM_PAINT: OnPaint(window, s); return 0;
    // The paint covers every pixel, with rows past the end filled, so background erasing is
    // skipped.
    case WM_ERASEBKGND: return 0;
    case WM_SETREDRAW: OnSetRedraw(window, s, wParam != 0); return 0;
    case WM_SETFONT: OnSetFont(window, s, reinterpret_cast<HFONT>(wParam), static_cast<int>(lParam)); return 0;
    case WM_KEYDOWN: VlbKey(*s, v, static_cast<int>(wParam), shift); return 0;
    case WM_TIMER:
      if (wParam == kAddModeTimer) OnTimer(window, s);
      return 0;
    case WM_VSCROLL: VlbScroll(*s, v, LOWORD(wParam), static_cast<short>(HIWORD(wParam)), true); return 0;
    case WM_MOUSEMOVE: OnMouseMove(window, s, message, wParam, lParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      VlbButtonDown(*s, v, y, message == WM_LBUTTONDOWN, (wParam & MK_CONTROL) != 0, (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: VlbButtonUp(*s, v); return 0;
    case WM_LBUTTONDBLCLK: VlbDoubleClick(*s, v, y); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}
