// The modeless status window that stands in for the client window during a
// connection.
#include "conn_dialogs.h"

#include "conn_dialog_ids.h"
#include "conn_dialog_parts.h"

#include <string>

#include "internal.h"
#include "port/port.h"

using namespace conndlg;

namespace {

// ---------------------------------------------------------------- status window

// The previous client window and title, kept while the window stands in.
struct StatusContext {
  ConnSession* session;
  HWND client;
  HWND owner;
  std::string clientTitle;
  bool retitled = false;
  bool cancelPressed = false;
};

// Notices of the status window's own.
enum : unsigned { kNoticeText = 769, kNoticeText2 = 770, kNoticeTapiText = 528, kNoticeGoOn = 512 };

INT_PTR OnInitStatus(HWND dialog, StatusContext* status) {
  SetContext(dialog, status);
  Centre(dialog, false);
  return TRUE;
}

// Cancel is only noted: the connection's next poll asks for it.
INT_PTR OnStatusCommand(HWND dialog, int id) {
  if (id != IDCANCEL) return FALSE;
  if (auto* status = Context<StatusContext>(dialog)) status->cancelPressed = true;
  return TRUE;
}

// A poll of the connection's: a Cancel pressed since the last one stops it.
void AnswerPoll(StatusContext* status, LPARAM lParam) {
  if (status->cancelPressed && lParam) {
    status->cancelPressed = false;
    *reinterpret_cast<int32_t*>(lParam) = 1;
  }
}

// The window's own notices are answered here, the rest by the owner.
INT_PTR OnNotice(HWND dialog, unsigned code, LPARAM lParam) {
  auto* status = Context<StatusContext>(dialog);
  if (!status) return FALSE;
  LRESULT answer = 0;
  switch (code) {
    case kNoticeText:
    case kNoticeText2:
    case kNoticeTapiText:
      SetDlgItemTextA(dialog, IDC_CON_STATUS, lParam ? reinterpret_cast<const char*>(lParam) : "");
      break;
    case kNoticeGoOn:
    case kNoticeAbortQuestion: AnswerPoll(status, lParam); break;
    case kNoticePrompt: answer = PasswordDialog(dialog, reinterpret_cast<ConnPrompt*>(lParam)); break;
    case kNoticeLinkStarting: EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE); break;
    case kNoticeLinkUp: EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE); break;
    default: answer = Notify(status->owner, code, lParam); break;
  }
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
  return TRUE;
}

// The client window comes back whether or not a status owner took the
// window, so later notices never go to this destroyed one.
INT_PTR OnDestroyStatus(HWND dialog) {
  auto* status = Context<StatusContext>(dialog);
  DropContext(dialog);
  if (status) {
    if (status->session->window == dialog) status->session->window = status->client;
    if (auto* port = static_cast<PortObject*>(status->session->port); port && port->client == dialog)
      PortSetWindow(port, status->client, 0);
    if (status->session->statusDialog == dialog) status->session->statusDialog = nullptr;
    if (status->retitled && IsWindow(status->client)) SetWindowTextA(status->client, status->clientTitle.c_str());
    delete status;
  }
  return FALSE;
}

HWND OpenStatusWindow(ConnSession* s) {
  auto* status = new StatusContext;
  status->session = s;
  status->client = static_cast<HWND>(s->window);
  status->owner = s->statusOwner ? static_cast<HWND>(s->statusOwner) : status->client;
  bool full = s->statusMode == 0 || s->statusMode == 1;
  HWND dialog = CreateDialogParamA(Instance(), full ? "CONSTATUSDLG" : "CONMSGONLYDLG", status->owner, ConnStatusProc,
                                   reinterpret_cast<LPARAM>(status));
  if (!dialog) {
    delete status;
    return nullptr;
  }
  if (full && status->client) {
    char title[256] = {};
    GetWindowTextA(status->client, title, int(sizeof title));
    status->clientTitle = title;
    std::string before = status->clientTitle.substr(0, status->clientTitle.find(':'));
    char shown[96];
    FormatBounded(shown, sizeof shown, "%-.35s: %-.40s", before.c_str(), s->settings.connectionName);
    SetWindowTextA(status->client, shown);
    status->retitled = true;
  }
  ShowWindow(dialog, SW_SHOWNORMAL);
  s->statusDialog = dialog;
  s->window = dialog;
  // The line's own news (the telephony and dial-up progress, the polls of a
  // dial's wait) shows here too.
  if (s->port) PortSetWindow(static_cast<PortObject*>(s->port), dialog, 0);
  return dialog;
}

}  // namespace

extern "C" {

int ZRTAPI ConnStatus(ConnSession* s, const char* text) {
  if (!s) return 0;
  HWND dialog = static_cast<HWND>(s->statusDialog);
  if (dialog && !IsWindow(dialog)) dialog = nullptr;
  if (!text) {
    if (!dialog) return 0;
    DestroyWindow(dialog);
    return 1;
  }
  if (!*text) return 1;
  if (!dialog) dialog = OpenStatusWindow(s);
  if (!dialog) return 0;
  SendMessageA(dialog, WM_USER, kNoticeText, reinterpret_cast<LPARAM>(text));
  return 1;
}

INT_PTR CALLBACK ConnStatusProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitStatus(dialog, reinterpret_cast<StatusContext*>(lParam));
    case WM_COMMAND: return OnStatusCommand(dialog, LOWORD(wParam));
    case WM_USER: return OnNotice(dialog, unsigned(wParam), lParam);
    case WM_DESTROY: return OnDestroyStatus(dialog);
    default: return FALSE;
  }
}

}  // extern "C"
