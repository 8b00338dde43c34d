// Rejoin Folders (1167): the folders the user resigned from, listed in the
// "Unjoined" dialog to pick from, or, while the MessageBase window shows the
// "Resigned" set, its selected folders rejoined at once.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/mbw.h"
#include "browser/mbw_filter.h"
#include "core/appstate.h"
#include "core/folder_lookup.h"
#include "core/help.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/ui_seams.h"
#include "core/text1252.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "resources/browser_ids.h"

namespace {

// Changes only the in-memory record: the resigned flag goes and userInfo is zeroed. Each caller
// runs AfterRejoin once after its whole batch rather than once per record.
void Rejoin(ConfRec* rec) {
  rec->flags &= ~CONF_RESIGNED;
  rec->userInfo = 0;
}

// wtuconf runs before the MessageBase list is refilled. The open folder is then selected again,
// since refilling the list loses the selection.
void AfterRejoin() {
  wtuconf();
  MbwFillList();
  if (g_topic.log && CurrentFolder.Bound()) MbwSelectFolder(g_topic.openName);
}

// Names without a colon get a "local:" prefix: "notes" shows as "local:notes", while "quorl:chat"
// is shown unchanged.
std::string ListName(const char* name) { return std::strchr(name, ':') ? name : std::string("local:") + name; }

void OnUnjoinedInit(HWND list) {
  // Redraw is off while rows are added, so the list repaints once at the end rather than once per
  // row.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < Conferences.Count(); ++i)
    if (const auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && (rec->flags & CONF_RESIGNED))
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ListName(rec->name).c_str()));
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
}

INT_PTR OnUnjoinedCommand(HWND dialog, HWND list, int id, int code) {
  if (id == IDOK || (id == IDC_UNJOINED_LIST && code == LBN_DBLCLK)) {
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      if (SendMessageA(list, LB_GETSEL, row, 0) <= 0) continue;
      char text[128] = "";
      // The buffer holds 127 characters plus the NUL. A row of 128 or more characters is skipped
      // instead of being truncated and then looked up.
      if (SendMessageA(list, LB_GETTEXTLEN, row, 0) >= static_cast<LRESULT>(sizeof text)) continue;
      SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
      // Removes the six-character prefix that ListName added, turning "local:notes" back into
      // "notes" for findconf. A name that findconf cannot find is passed over silently.
      const char* name = StartsWithNoCase(text, "local:") ? text + 6 : text;
      SmartPointer found;
      if (findconf(found, name)) Rejoin(static_cast<ConfRec*>(found.element));
    }
    // Closes with IDOK even when no row was selected, so ShowUnjoined still runs AfterRejoin.
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK UnjoinedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  HWND list = GetDlgItem(dialog, IDC_UNJOINED_LIST);
  switch (message) {
    case WM_INITDIALOG: OnUnjoinedInit(list); return TRUE;
    case WM_COMMAND: return OnUnjoinedCommand(dialog, list, LOWORD(wParam), HIWORD(wParam));
    default: return FALSE;
  }
}

void ShowUnjoined() {
  if (!HasRight(RIGHT_UNJOINED)) return;
  // With the Resigned set on screen, no dialog opens: the selected resigned folders are rejoined
  // at once.
  if (MbwResignedSet()) {
    RefreshMbw();
    for (int i = 0; i < Conferences.Count(); ++i)
      if (auto* rec = static_cast<ConfRec*>(Conferences.At(i)); rec && rec->selected && (rec->flags & CONF_RESIGNED))
        Rejoin(rec);
    AfterRejoin();
    return;
  }
  bool any = false;
  // Stops at the first resigned folder found, because one is enough to open the dialog.
  for (int i = 0; i < Conferences.Count() && !any; ++i)
    if (const auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && (rec->flags & CONF_RESIGNED)) any = true;
  if (!any) {
    msgwarn("There are no unjoined folders to join");
    if (g_shell.frame) SetFocus(g_shell.frame);
    return;
  }
  PushHelpContext(1167);
  // Falls back to the executable's own module when no instance is recorded.
  HINSTANCE module = g_app.instance ? g_app.instance : GetModuleHandleA(nullptr);
  const INT_PTR answer = g_ui.dialogBox(module, "Unjoined", g_shell.frame, UnjoinedProc, 0);
  PopHelpContext();
  // A cancel changes nothing, since records are rejoined only on OK or a double-click.
  if (answer == IDOK) AfterRejoin();
}

}  // namespace

void AddRejoinOperations(BrowserOps& ops) { ops.ShowUnjoined = ShowUnjoined; }
