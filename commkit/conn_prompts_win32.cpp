// The password prompt of notice 771 and the active-connection picker.
#include "conn_dialogs.h"

#include "conn_dialog_ids.h"
#include "conn_dialog_parts.h"

#include <string>

#include "commkit/session/conn_store.h"
#include "internal.h"

using namespace conndlg;

namespace {

// ---------------------------------------------------------------- password

// FALSE when the entry took the focus itself.
INT_PTR OnInitPassword(HWND dialog, ConnPrompt* prompt) {
  SetContext(dialog, prompt);
  HelpKeyForControls(dialog);
  // The window keeps its own title when none, or an empty one, is given.
  if (prompt->title && *prompt->title) SetWindowTextA(dialog, prompt->title);
  SetDlgItemTextA(dialog, IDC_CON_PROMPT, prompt->prompt ? prompt->prompt : "");
  // A maximum of 0 shows neither edit; otherwise `hidden` picks the masked one. Both edits get the
  // same limit, shown or not.
  int shown = prompt->maximum == 0 ? 0 : prompt->hidden ? IDC_CON_SECRET : IDC_CON_ENTRY;
  for (int id : {IDC_CON_ENTRY, IDC_CON_SECRET}) {
    ShowWindow(GetDlgItem(dialog, id), id == shown ? SW_SHOW : SW_HIDE);
    EnableWindow(GetDlgItem(dialog, id), id == shown);
    SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, prompt->maximum, 0);
  }
  Centre(dialog, true);
  // With no edit shown, TRUE leaves the focus to the dialog manager.
  if (shown) {
    SetFocus(GetDlgItem(dialog, shown));
    return FALSE;
  }
  return TRUE;
}

INT_PTR AcceptPassword(HWND dialog) {
  auto* prompt = Context<ConnPrompt>(dialog);
  if (prompt && prompt->buffer && prompt->maximum) {
    // The text comes from whichever edit OnInitPassword showed.
    int id = prompt->hidden ? IDC_CON_SECRET : IDC_CON_ENTRY;
    // The count includes the terminator, so `buffer` must hold maximum+1 bytes: a maximum of 8
    // takes 8 characters and a NUL.
    GetDlgItemTextA(dialog, id, prompt->buffer, int(prompt->maximum) + 1);
  }
  return 1;
}

// ---------------------------------------------------------------- picker

struct PickContext {
  ConnSession* session;
  const char* iniFile;
};

INT_PTR OnInitPick(HWND dialog, PickContext* pick) {
  SetContext(dialog, pick);
  HelpKeyForControls(dialog);
  HWND list = GetDlgItem(dialog, IDC_CON_SESSIONS);
  ConnListEntry* entries = ConnListConnections(pick->iniFile, pick->iniFile);
  int active = -1;
  // The list is in reverse key order; the dialog shows the file's order.
  for (ConnListEntry* e = entries; e; e = e->next) {
    // Each entry is inserted at row 0, which reverses the chain. `active` follows the row of the
    // entry marked `tried`: it becomes 0 when that entry goes in and moves down one with each
    // later insert. For A (tried), B, C the list reads C, B, A and active ends at 2, which is A.
    // If several entries are marked, the last one in the chain wins.
    SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(e->name));
    if (active >= 0) ++active;
    if (e->tried) active = 0;
  }
  ConnFreeList(entries);
  // With no tried entry, the first row is chosen.
  SendMessageA(list, LB_SETCURSEL, WPARAM(active >= 0 ? active : 0), 0);
  Centre(dialog, false);
  return TRUE;
}

INT_PTR AcceptPick(HWND dialog) {
  auto* pick = Context<PickContext>(dialog);
  HWND list = GetDlgItem(dialog, IDC_CON_SESSIONS);
  LRESULT chosen = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (chosen != LB_ERR) {
    // The buffer holds the text and its terminator; c_str stops at the first NUL.
    std::string name(size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(chosen), 0)) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(&name[0]));
    // The chosen name is made the INI file's active connection. IDOK is returned whatever the call
    // did.
    ConnSetActive(name.c_str(), pick->iniFile);
  }
  return IDOK;
}

// A double click on a connection is OK.
INT_PTR OnPickCommand(HWND dialog, int id, int code) {
  if (id == IDC_CON_SESSIONS && code == LBN_DBLCLK) id = IDOK;
  return EndOnOkOrCancel(dialog, WPARAM(id), AcceptPick, IDCANCEL);
}

}  // namespace

extern "C" {

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitPassword(dialog, reinterpret_cast<ConnPrompt*>(lParam));
    case WM_COMMAND: return EndOnOkOrCancel(dialog, wParam, AcceptPassword);
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

int ZRTAPI PasswordDialog(HWND owner, ConnPrompt* prompt) {
  // A null prompt returns 0 without a dialog; any result but 1 also comes back as 0.
  if (!prompt) return 0;
  return g_dialogHooks.dialogBox(Instance(), "CONPASSWORDDLG", owner, PasswordDialogProc,
                                 reinterpret_cast<LPARAM>(prompt)) == 1
             ? 1
             : 0;
}

INT_PTR CALLBACK PickActiveDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitPick(dialog, reinterpret_cast<PickContext*>(lParam));
    case WM_COMMAND: return OnPickCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

int ZRTAPI PickActiveDialog(ConnSession* s, HWND owner, const char* iniFile) {
  // Without an INI file the dialog is not shown. The error is set only when a session was given.
  if (!iniFile || !*iniFile) {
    if (s) s->error = kConnErrIniFile;
    return 0;
  }
  PickContext pick{s, iniFile};
  // The dialog's result is returned as it stands, IDOK after a pick.
  return int(g_dialogHooks.dialogBox(Instance(), "CONPICKSESSION", owner, PickActiveDialogProc,
                                     reinterpret_cast<LPARAM>(&pick)));
}

}  // extern "C"
