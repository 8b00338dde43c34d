// Keys and the mouse wheel of the browser's thread list, which the browser
// handles before the list box does.
#include <windows.h>

#include "browser/browser.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/vlb.h"
#include "core/settings.h"
#include "core/user_settings.h"
#include "wrx/wrx.h"

namespace {

// The program's one thread list: the procedure it had and the move the keyboard started.
WNDPROC g_listProc;
int g_keyboardMove = 0;

LRESULT List(UINT op, LPARAM l = 0) { return VlbCommand(g_browser.list, op, 0, l); }

void ShiftTree(int by) {
  int offset = g_browser.levelOffset + by;
  if (offset < 0 || offset > 99) return;
  g_browser.levelOffset = offset;
  InvalidateRect(g_browser.list, nullptr, FALSE);
}

void MoveCaretByPages(bool down) {
  const LRESULT count = List(kVlbRowCount), caret = List(kVlbCaret);
  if (count <= 0) return;
  const int step = 2 * (g_browser.listRows / 2 > 0 ? g_browser.listRows / 2 : 1);
  LRESULT row = down ? caret + step : caret - step;
  if (row < 0) row = 0;
  if (row >= count || (down && row == caret)) row = count - 1;
  List(kVlbSelectRow, row);
  InvalidateRect(g_browser.list, nullptr, FALSE);
  NoteCurrentMessage(nullptr);
}

// Bit of the program settings' Reserved key: Left in the threads and unread
// only orders goes straight to the MessageBase window.
constexpr uint32_t kReservedLeftToMessageBase = 0x10;

// The caret row starts its thread (or the list): Left has nothing to go back to.
bool NothingBackInThread() {
  const LRESULT caret = List(kVlbCaret);
  SynNode n;
  return caret <= 0 || !ReadSynNode(static_cast<int>(List(kVlbRowValue, caret)), &n) || n.level == 0;
}

// Back within the thread: to the row above.
void StepBackInThread() {
  SendMessageA(g_browser.list, WM_SETREDRAW, FALSE, 0);
  List(kVlbSelectRow, List(kVlbCaret) - 1);
  SendMessageA(g_browser.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(g_browser.list, nullptr, FALSE);
  NoteCurrentMessage(nullptr);
}

void LeftKey() {
  const bool straightToMessageBase = (g_main.reserved & kReservedLeftToMessageBase) &&
                                     (MessageOrder == kOrderThreads || MessageOrder == kOrderUnreadOnly);
  if (NothingBackInThread() || straightToMessageBase)
    g_browserHooks.frameCommand(IDM_MESSAGEBASE);
  else
    StepBackInThread();
}

bool CurrentIsRoot() {
  const LRESULT caret = List(kVlbCaret);
  SynNode n;
  return caret >= 0 && ReadSynNode(static_cast<int>(List(kVlbRowValue, caret)), &n) && n.level == 0;
}

// Ctrl+Up and Ctrl+Down read on in the view while the list keeps its row.
void ScrollViewLine(bool down) {
  if (!g_browser.view) return;
  WrxFieldRec field = {};
  field.size = sizeof field;
  if (!GetWrxField(g_browser.view, &field)) return;
  if (!down && field.firstLine <= 0) return;
  // The caret goes along: the control keeps its caret line in view.
  const int by = down ? 1 : -1;
  field.firstLine += by;
  field.cursorLine = field.cursorLine + by < 0 ? 0 : field.cursorLine + by;
  SetWrxField(g_browser.view, &field);
  InvalidateRect(g_browser.view, nullptr, FALSE);
}

// The expander zone runs from the row's left edge over the tree column's
// folder picture, which is two indent units wide.
int ExpanderWidth() {
  int unit = 8;
  if (HDC dc = GetDC(g_browser.list)) {
    HGDIOBJ old = g_browser.threadFont ? SelectObject(dc, g_browser.threadFont) : nullptr;
    TEXTMETRICA tm;
    if (GetTextMetricsA(dc, &tm) && tm.tmAveCharWidth > unit) unit = tm.tmAveCharWidth;
    if (old) SelectObject(dc, old);
    ReleaseDC(g_browser.list, dc);
  }
  const int number = g_user.threadNumber > 0 ? g_user.threadNumber : 64;
  return number + 2 * unit;
}

// The row under a point of the list, -1 below the last.
LRESULT RowAt(int y) {
  const VlbState* s = VlbStateOf(g_browser.list);
  if (!s || s->rowHeight <= 0 || y < 0) return -1;
  const LRESULT row = List(kVlbTopRow) + y / s->rowHeight;
  return row < List(kVlbRowCount) ? row : -1;
}

// A click in the expander zone opens a collapsed thread, or folds the thread
// of a root back to its root row.
void ClickExpander() {
  if (CurrentThreadCollapsed()) {
    ExpandThread();
    SelectMessage(g_browser.currentMessage, g_browser.folder, 0);
  } else if (CurrentIsRoot()) {
    CollapseThread();
  } else {
    return;
  }
  InvalidateRect(g_browser.list, nullptr, FALSE);
}

void OnWheel(short delta) {
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  int step = lines == static_cast<UINT>(-1) ? static_cast<int>(List(kVlbRowsPerPage)) - 1 : static_cast<int>(lines);
  LRESULT top = List(kVlbTopRow) + (delta > 0 ? -step : step);
  const LRESULT last = List(kVlbRowCount) - 1;
  if (top > last) top = last;
  List(kVlbSetTopRow, top < 0 ? 0 : top);
}

// Page keys page the message view where it shows beside the list, the list
// itself elsewhere.
int PageKey(int key, bool ctrl, bool tracking) {
  if (tracking) return 1;
  if (!ctrl && g_browser.zoomMode != 1 && !g_browser.composite && g_browser.view) {
    SendMessageA(g_browser.view, WM_COMMAND, key == VK_PRIOR ? WRX_CMD_PAGEUP : WRX_CMD_PAGEDOWN, 0);
    return 0;
  }
  MoveCaretByPages(key == VK_NEXT);
  return 0;
}

int LeftArrowKey(bool ctrl) {
  if (ctrl)
    ShiftTree(-1);
  else if (g_browser.zoomMode == 2)
    SetZoomMode(PreviousZoomMode());
  else
    LeftKey();
  return 0;
}

// On a collapsed thread's root with more than one message the thread opens;
// anywhere else the message view zooms.
int RightArrowKey(bool ctrl) {
  if (ctrl) {
    ShiftTree(1);
    return 0;
  }
  if (CurrentIsRoot() && CurrentThreadCollapsed() && CountUnreadInThread(g_browser.currentMessage, true) >= 0) {
    SynNode n;
    const int node = static_cast<int>(List(kVlbRowValue, List(kVlbCaret)));
    if (ReadSynNode(node, &n) && n.next != node) {
      ExpandThread();
      SelectMessage(g_browser.currentMessage, g_browser.folder, 1);
      return 0;
    }
  }
  SetZoomMode(2);
  return 0;
}

int UpDownKey(int key, bool ctrl, bool tracking) {
  if (ctrl) {
    ScrollViewLine(key == VK_DOWN);
    return 0;
  }
  if (tracking) return 1;
  g_keyboardMove = 2;
  return 1;
}

}  // namespace

int ThreadListKey(int key) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool tracking = GetCapture() == g_browser.list;
  switch (key) {
    case VK_RETURN:
    case VK_SPACE: return tracking ? 1 : 0;
    case VK_PRIOR:
    case VK_NEXT: return PageKey(key, ctrl, tracking);
    case VK_LEFT: return LeftArrowKey(ctrl);
    case VK_RIGHT: return RightArrowKey(ctrl);
    case VK_UP:
    case VK_DOWN: return UpDownKey(key, ctrl, tracking);
    default: return 1;
  }
}

int ThreadListKeyboardMove() { return g_keyboardMove; }

namespace {

LRESULT CallListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(g_listProc ? g_listProc : flVLBProc, window, message, wParam, lParam);
}

// A click that ends on the caret row's expander opens or closes its thread.
LRESULT OnLeftButtonUp(HWND window, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallListProc(window, WM_LBUTTONUP, wParam, lParam);
  if (g_browser.open && static_cast<short>(LOWORD(lParam)) < ExpanderWidth() &&
      RowAt(static_cast<short>(HIWORD(lParam))) == List(kVlbCaret))
    ClickExpander();
  return result;
}

LRESULT OnRightButtonUp(HWND window, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallListProc(window, WM_RBUTTONUP, wParam, lParam);
  POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ShowThreadMenu(window, p);
  return result;
}

// A new font changes every row: the whole list is painted again.
LRESULT RepaintAfter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallListProc(window, message, wParam, lParam);
  InvalidateRect(window, nullptr, TRUE);
  return result;
}

}  // namespace

LRESULT CALLBACK ThreadListSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (ThreadListKey(static_cast<int>(wParam)) == 0) return 0;
      break;
    case WM_KEYUP:
      if (wParam == VK_RETURN) return 0;
      break;
    case WM_MOUSEWHEEL: OnWheel(static_cast<short>(HIWORD(wParam))); return 0;
    case WM_LBUTTONDOWN: RememberBrowserFocus(window); break;
    case WM_LBUTTONUP:
      RememberBrowserFocus(window);
      return OnLeftButtonUp(window, wParam, lParam);
    case WM_RBUTTONUP: return OnRightButtonUp(window, wParam, lParam);
    case WM_SETFONT: return RepaintAfter(window, message, wParam, lParam);
    default: break;
  }
  return CallListProc(window, message, wParam, lParam);
}

void SubclassThreadList(HWND list) {
  WNDPROC previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ThreadListSubclassProc)));
  if (previous != ThreadListSubclassProc) g_listProc = previous;
}
