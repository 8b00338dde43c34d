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

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* prompt = reinterpret_cast<ConnPrompt*>(lParam);
      SetContext(dialog, prompt);
      HelpKeyForControls(dialog);
      if (prompt->title && *prompt->title) SetWindowTextA(dialog, prompt->title);
      SetDlgItemTextA(dialog, IDC_CON_PROMPT, prompt->prompt ? prompt->prompt : "");
      int shown = prompt->maximum == 0 ? 0 : prompt->hidden ? IDC_CON_SECRET : IDC_CON_ENTRY;
      for (int id : {IDC_CON_ENTRY, IDC_CON_SECRET}) {
        ShowWindow(GetDlgItem(dialog, id), id == shown ? SW_SHOW : SW_HIDE);
        EnableWindow(GetDlgItem(dialog, id), id == shown);
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, prompt->maximum, 0);
      }
      Centre(dialog, true);
      if (shown) {
        SetFocus(GetDlgItem(dialog, shown));
        return FALSE;
      }
      return TRUE;
    }
    case WM_COMMAND:
      return EndOnOkOrCancel(dialog, wParam, [&] {
        auto* prompt = Context<ConnPrompt>(dialog);
        if (prompt && prompt->buffer && prompt->maximum) {
          int id = prompt->hidden ? IDC_CON_SECRET : IDC_CON_ENTRY;
          GetDlgItemTextA(dialog, id, prompt->buffer, int(prompt->maximum) + 1);
        }
        return 1;
      });
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

// ---------------------------------------------------------------- picker

struct PickContext {
  ConnSession* session;
  const char* iniFile;
};

INT_PTR CALLBACK PickProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* pick = reinterpret_cast<PickContext*>(lParam);
      SetContext(dialog, pick);
      HelpKeyForControls(dialog);
      HWND list = GetDlgItem(dialog, IDC_CON_SESSIONS);
      ConnListEntry* entries = ConnListConnections(pick->iniFile, pick->iniFile);
      int active = -1;
      // The list is in reverse key order; the dialog shows the file's order.
      for (ConnListEntry* e = entries; e; e = e->next) {
        SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(e->name));
        if (active >= 0) ++active;
        if (e->tried) active = 0;
      }
      ConnFreeList(entries);
      SendMessageA(list, LB_SETCURSEL, WPARAM(active >= 0 ? active : 0), 0);
      Centre(dialog, false);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == IDC_CON_SESSIONS && HIWORD(wParam) == LBN_DBLCLK) id = IDOK;
      return EndOnOkOrCancel(
          dialog, WPARAM(id),
          [&] {
            auto* pick = Context<PickContext>(dialog);
            HWND list = GetDlgItem(dialog, IDC_CON_SESSIONS);
            LRESULT chosen = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (chosen != LB_ERR) {
              std::string name(size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(chosen), 0)) + 1, '\0');
              SendMessageA(list, LB_GETTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(&name[0]));
              ConnSetActive(name.c_str(), pick->iniFile);
            }
            return IDOK;
          },
          IDCANCEL);
    }
    case WM_DESTROY: DropContext(dialog); return FALSE;
    default: return FALSE;
  }
}

}  // namespace

extern "C" {

int ZRTAPI PasswordDialog(HWND owner, ConnPrompt* prompt) {
  if (!prompt) return 0;
  return g_dialogHooks.dialogBox(Instance(), "CONPASSWORDDLG", owner, PasswordProc, reinterpret_cast<LPARAM>(prompt)) ==
                 1
             ? 1
             : 0;
}

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PasswordProc(dialog, message, wParam, lParam);
}

int ZRTAPI PickActiveDialog(ConnSession* s, HWND owner, const char* iniFile) {
  if (!iniFile || !*iniFile) {
    if (s) s->error = kConnErrIniFile;
    return 0;
  }
  PickContext pick{s, iniFile};
  return int(g_dialogHooks.dialogBox(Instance(), "CONPICKSESSION", owner, PickProc, reinterpret_cast<LPARAM>(&pick)));
}

INT_PTR CALLBACK PickActiveDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PickProc(dialog, message, wParam, lParam);
}

}  // extern "C"
