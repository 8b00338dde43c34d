// The terminal boxes that let the user answer the host by hand.
#include "conn_dialogs.h"

#include "conn_dialog_ids.h"
#include "conn_dialog_parts.h"

#include <string>

#include "internal.h"

using namespace conndlg;

namespace {

// ---------------------------------------------------------------- connect boxes

constexpr UINT_PTR kPortTimer = 1;
constexpr size_t kMonitorKeep = 895;
constexpr int kInputLimit = 128;

struct BoxContext {
  ConnectBoxRecord* record;
  std::string monitor;
  WNDPROC inputProc = nullptr;
};

void ShowMonitor(HWND dialog, BoxContext* box) {
  if (box->monitor.size() >= kMonitorKeep) box->monitor.erase(0, box->monitor.size() - kMonitorKeep / 2);
  HWND monitor = GetDlgItem(dialog, IDC_CON_MONITOR);
  // The edit control breaks lines at CR LF only.
  std::string shown;
  for (char c : box->monitor) {
    if (c == '\n') continue;
    if (c == '\r') {
      shown += "\r\n";
    } else {
      shown += c;
    }
  }
  SetWindowTextA(monitor, shown.c_str());
  SendMessageA(monitor, EM_LINESCROLL, 0, SendMessageA(monitor, EM_GETLINECOUNT, 0, 0));
}

// Up to 127 bytes a pass, 7 bits each; a NUL or CR ends the pass (the rest
// waits for the next one).
void ReadPort(HWND dialog, BoxContext* box) {
  auto* port = static_cast<PortObject*>(box->record->session->port);
  bool changed = false;
  for (int i = 0; i < 127; ++i) {
    uint16_t got = PortGetChar(port);
    if (got > 0xFF) break;
    char c = char(got & 0x7F);
    if (c == 0) break;
    box->monitor += c;
    changed = true;
    if (c == '\r') break;
  }
  if (changed) ShowMonitor(dialog, box);
}

void SendInput(HWND dialog, BoxContext* box) {
  char line[kInputLimit + 1] = {};
  GetDlgItemTextA(dialog, IDC_CON_INPUT, line, int(sizeof line));
  std::string text = std::string(line) + "\r";
  SendRawString(box->record->session, text.c_str());
  SetDlgItemTextA(dialog, IDC_CON_INPUT, "");
}

// Send gives the focus back to the input line.
void OnSend(HWND dialog) {
  if (auto* box = Context<BoxContext>(dialog)) SendInput(dialog, box);
  SetFocus(GetDlgItem(dialog, IDC_CON_INPUT));
}

// Enter is Send; a control key other than backspace, tab and escape goes to
// the port at once.
LRESULT OnInputChar(HWND edit, BoxContext* box, WPARAM key, LPARAM lParam) {
  if (key == '\r') {
    SendInput(GetParent(edit), box);
    return 0;
  }
  if (key < 32 && key != '\b' && key != '\t' && key != 27) {
    PortPutChar(static_cast<PortObject*>(box->record->session->port), int(key));
    return 0;
  }
  return CallWindowProcA(box->inputProc, edit, WM_CHAR, key, lParam);
}

// The input line hears every key itself.
LRESULT CALLBACK InputProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* box = Context<BoxContext>(GetParent(edit));
  if (!box) return DefWindowProcA(edit, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE: return CallWindowProcA(box->inputProc, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_CHAR: return OnInputChar(edit, box, wParam, lParam);
    default: return CallWindowProcA(box->inputProc, edit, message, wParam, lParam);
  }
}

// FALSE: the input line has the focus.
INT_PTR OnInitBox(HWND dialog, BoxContext* box) {
  SetContext(dialog, box);
  HelpKeyForControls(dialog);
  ConnSession* s = box->record->session;
  if (box->record->firstWord && s->capture) box->monitor.assign(s->capture, s->captureCount);
  ShowMonitor(dialog, box);
  HWND input = GetDlgItem(dialog, IDC_CON_INPUT);
  SendMessageA(input, EM_LIMITTEXT, kInputLimit, 0);
  box->inputProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(input, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InputProc)));
  SetTimer(dialog, kPortTimer, 100, nullptr);
  Centre(dialog, true);
  SetFocus(input);
  return FALSE;
}

INT_PTR OnBoxTimer(HWND dialog, UINT_PTR timer) {
  if (timer == kPortTimer)
    if (auto* box = Context<BoxContext>(dialog)) ReadPort(dialog, box);
  return TRUE;
}

INT_PTR OnBoxCommand(HWND dialog, int id) {
  switch (id) {
    case IDC_CON_SEND: OnSend(dialog); return TRUE;
    case IDC_CON_CONTINUE: EndDialog(dialog, 1); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

INT_PTR OnDestroyBox(HWND dialog) {
  KillTimer(dialog, kPortTimer);
  auto* box = Context<BoxContext>(dialog);
  if (box && box->inputProc)
    SetWindowLongPtrA(GetDlgItem(dialog, IDC_CON_INPUT), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(box->inputProc));
  DropContext(dialog);
  return FALSE;
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitBox(dialog, reinterpret_cast<BoxContext*>(lParam));
    case WM_TIMER: return OnBoxTimer(dialog, UINT_PTR(wParam));
    case WM_COMMAND: return OnBoxCommand(dialog, LOWORD(wParam));
    case WM_DESTROY: return OnDestroyBox(dialog);
    default: return FALSE;
  }
}

}  // namespace

extern "C" {

int ZRTAPI ConnectBox(HWND owner, ConnectBoxRecord* record) {
  if (!record || !record->session) return 0;
  BoxContext box;
  box.record = record;
  const char* name = record->kind == kConnectBoxDialer ? "CONDIALERCONNECTBOX" : "CONMANUALCONNECTBOX";
  record->result = g_dialogHooks.dialogBox(Instance(), name, owner, BoxProc, reinterpret_cast<LPARAM>(&box)) == 1;
  return int(record->result);
}

}  // extern "C"
