// The control's seams and their defaults.
#include "wrx/wrx_block.h"

namespace {

int DefaultMessageBox(HWND owner, const char* text, const char* title, UINT type) {
  return MessageBoxA(owner, text, title, type);
}

BOOL DefaultHelp(HWND window, const char* file, UINT command, ULONG_PTR data) {
  return WinHelpA(window, file, command, data);
}

// Appends a line to the edit control of a "DBWin" window, when one runs.
void DefaultDebugLine(const char* line) {
  HWND dbwin = FindWindowA("DBWin", nullptr);
  HWND edit = dbwin ? GetWindow(dbwin, GW_CHILD) : nullptr;
  if (!edit) return;
  const LRESULT end = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
  SendMessageA(edit, EM_SETSEL, WPARAM(end), LPARAM(end));
  SendMessageA(edit, EM_REPLACESEL, 0, LPARAM(line));
  SendMessageA(edit, EM_REPLACESEL, 0, LPARAM("\r\n"));
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

void DefaultBeep(UINT type) { MessageBeep(type); }

void NoErrorObserver(int, const char*) {}

}  // namespace

constexpr WrxHooks kDefaultWrxHooks = {DefaultMessageBox, DefaultHelp, DefaultDebugLine, DefaultBeep, NoErrorObserver};
WrxHooks g_wrxHooks = kDefaultWrxHooks;
