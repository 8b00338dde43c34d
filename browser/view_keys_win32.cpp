// The message view as a pane of the browser: its subclass procedure (wheel,
// paste refused, the pane-switch commands, keys handed to the list while the
// view lacks the focus) and the tips of "acronyms.lst".
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/browser_ops.h"
#include "app/tool_tip.h"
#include "browser/acronyms.h"
#include "browser/browser.h"
#include "core/appstate.h"
#include "core/paths.h"
#include "wrx/wrx.h"

namespace {

// The program's one message view: the procedure it had, and the acronyms it reads.
WNDPROC g_viewProc = nullptr;

// "acronyms.lst" is looked at on every mouse move: it is read again only when
// its time or size changes.
struct AcronymFile {
  std::string path;
  FILETIME written = {};
  DWORD size = 0;
  bool present = false;
  std::string text;
};
AcronymFile g_acronyms;
long g_acronymReads = 0;

const std::string& AcronymText() {
  char path[MAX_PATH];
  if (!JoinPath(path, sizeof path, {g_app.dataDir, "acronyms.lst"})) path[0] = 0;
  WIN32_FILE_ATTRIBUTE_DATA info;
  const bool present = path[0] && GetFileAttributesExA(path, GetFileExInfoStandard, &info);
  if (!present) {
    g_acronyms = AcronymFile();
    return g_acronyms.text;
  }
  if (g_acronyms.present && g_acronyms.path == path &&
      CompareFileTime(&info.ftLastWriteTime, &g_acronyms.written) == 0 && info.nFileSizeLow == g_acronyms.size)
    return g_acronyms.text;
  g_acronyms.path = path;
  g_acronyms.written = info.ftLastWriteTime;
  g_acronyms.size = info.nFileSizeLow;
  g_acronyms.present = true;
  g_acronyms.text.clear();
  ++g_acronymReads;
  if (FILE* f = std::fopen(path, "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) g_acronyms.text.append(buffer, n);
    std::fclose(f);
  }
  return g_acronyms.text;
}

void ShowAcronymTip(HWND view, LPARAM position) {
  const std::string& file = AcronymText();
  // The word is in the control's own buffer, not the caller's to free.
  const char* word = file.empty() ? nullptr : GetWrxWordAt(view, static_cast<DWORD>(position));
  std::string text = word ? LookupAcronym(file, word) : std::string();
  if (text.empty()) {
    RemoveToolTip();
    return;
  }
  POINT p = {static_cast<short>(LOWORD(position)) - 6, static_cast<short>(HIWORD(position)) - 6};
  ClientToScreen(view, &p);
  ShowToolTip(text.c_str(), p.x, p.y);
}

bool HasSelection(HWND view) {
  WrxFieldRec field = {};
  field.size = sizeof field;
  if (!GetWrxField(view, &field)) return false;
  return field.highlightKind != 0;
}

bool OnWheel(HWND view, WPARAM wParam, LPARAM lParam) {
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const short delta = static_cast<short>(HIWORD(wParam));
  if (lines == WHEEL_PAGESCROLL) {
    SendMessageA(view, WM_VSCROLL, delta > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
    return true;
  }
  if (lines == 0) return false;
  WrxFieldRec field = {};
  field.size = sizeof field;
  if (GetWrxField(view, &field)) {
    const int by = delta > 0 ? -static_cast<int>(lines) : static_cast<int>(lines);
    field.firstLine = field.firstLine + by < 0 ? 0 : field.firstLine + by;
    field.cursorLine = field.cursorLine + by < 0 ? 0 : field.cursorLine + by;
    SetWrxField(view, &field);
    InvalidateRect(view, nullptr, FALSE);
  }
  CallWindowProcA(g_viewProc, view, WM_MOUSEWHEEL, wParam, lParam);
  return true;
}

// The view's menu unless the control took the click itself; the menu takes
// the point in the view's own co-ordinates.
LRESULT OnRightButtonUp(HWND view, WPARAM wParam, LPARAM lParam) {
  LRESULT handled = CallWindowProcA(g_viewProc, view, WM_RBUTTONUP, wParam, lParam);
  if (handled != 1) {
    POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    g_browserOps.showMvwMenu(view, p);
  }
  return handled;
}

// Without a selection the control's line up and left move between the
// panes; false leaves the command to the control.
bool OnCommand(HWND view, int id) {
  if ((id != WRX_CMD_UP && id != WRX_CMD_LEFT) || HasSelection(view) || (GetKeyState(VK_SHIFT) & 0x8000)) return false;
  if (id == WRX_CMD_UP && g_browser.open) ToggleBrowserFocus();
  if (id == WRX_CMD_LEFT && g_browser.list) ThreadListKey(VK_LEFT);
  return true;
}

}  // namespace

long AcronymFileReads() { return g_acronymReads; }

LRESULT CALLBACK MessageViewSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PASTE: return 0;
    case WM_MOUSEWHEEL:
      if (OnWheel(window, wParam, lParam)) return 0;
      break;
    case WM_RBUTTONUP: return OnRightButtonUp(window, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: RememberBrowserFocus(window); break;
    case WM_MOUSEMOVE:
      if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) && GetCapture() != window) ShowAcronymTip(window, lParam);
      break;
    case WM_COMMAND:
      if (OnCommand(window, LOWORD(wParam))) return 0;
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      // Keys meant for the thread list while the view is only shown.
      if (ViewHasFocus() || !g_browser.list) break;
      SendMessageA(g_browser.list, message, wParam, lParam);
      return 0;
    default: break;
  }
  return CallWindowProcA(g_viewProc, window, message, wParam, lParam);
}

void SubclassMessageView(HWND view) {
  if (!view) return;
  WNDPROC previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MessageViewSubclassProc)));
  if (previous != MessageViewSubclassProc) g_viewProc = previous;
}

bool ViewCanCopy() {
  char* text = g_browser.view ? GetWrxSelText(g_browser.view) : nullptr;
  if (!text) return false;
  WrxMemFree(text);
  return true;
}

bool GetViewSelText(char* out, int size) {
  if (size <= 0) return false;
  out[0] = 0;
  char* text = g_browser.view ? GetWrxSelText(g_browser.view) : nullptr;
  if (!text) return false;
  lstrcpynA(out, text, size);
  WrxMemFree(text);
  return out[0] != 0;
}
