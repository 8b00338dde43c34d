// The phone directory: named dial-up numbers in <data>phone.dir, picked into
// the phone field of a service's communication settings.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/help.h"
#include "core/appstate.h"
#include "core/folder_paths.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/ui_seams.h"
#include "core/dlg_items.h"
#include "online/comms_setup.h"
#include "online/schedule.h"
#include "resources/online_ids.h"

namespace {

// Caps both the description and the number, through EM_LIMITTEXT and by cutting text taken from or
// put into the list, so a longer list entry is shortened on edit.
constexpr int kEntryLimit = 127;
// Size of the buffer for the owner's phone field, read only when no directory file could be read;
// the +1 at its use leaves room for the terminating null.
constexpr int kOwnerFieldLimit = 150;

// Lives in OpenPhoneDirectory's frame while the directory dialog runs, and both dialogs reach it
// through the directory dialog's DWLP_USER slot.
struct PhoneDirectory {
  // The communication settings dialog: its IDC_COMMS_PHONE field seeds the list when there is no
  // file and receives the picked number on OK.
  HWND owner = nullptr;
  // Set at WM_INITDIALOG, so it is valid only from then on.
  HWND list = nullptr;
  bool editing = false;  // EDITDIR replaces the selected entry
};
// The directory dialog's state, handed to it at WM_INITDIALOG; an entry
// dialog finds it through its owner, the directory dialog.
PhoneDirectory* DirectoryOf(HWND dialog) {
  // Null until OnDirectoryInit stores the pointer, so callers use it from WM_COMMAND handling
  // onward.
  return reinterpret_cast<PhoneDirectory*>(GetWindowLongPtrA(dialog, DWLP_USER));
}
PhoneDirectory* OwnerDirectory(HWND entryDialog) { return DirectoryOf(GetWindow(entryDialog, GW_OWNER)); }

std::string PhoneDirPath() { return DataDirPath("phone.dir"); }

// Returns "" when the index is invalid, e.g. LB_ERR from an empty selection; the buffer gets one
// extra char because LB_GETTEXTLEN leaves out the terminating null.
std::string ListText(HWND list, LRESULT at) {
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0);
  if (length == LB_ERR) return "";
  std::vector<char> text(static_cast<size_t>(length) + 1);
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

std::vector<std::string> Entries(HWND list) {
  std::vector<std::string> entries;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) entries.push_back(ListText(list, i));
  return entries;
}

void LoadEntries(const PhoneDirectory* directory, HWND list) {
  std::string text;
  bool read = false;
  // The file is read whole in 4096-byte chunks; read is true only if it opened and no read error
  // occurred, so an empty file still counts as read.
  if (FILE* file = std::fopen(PhoneDirPath().c_str(), "rb")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    read = !std::ferror(file);
    std::fclose(file);
  }
  std::vector<std::string> entries;
  if (read) {
    entries = ParsePhoneDirectory(text);
  } else {
    char number[kOwnerFieldLimit + 1] = "";
    GetDlgItemTextA(directory->owner, IDC_COMMS_PHONE, number, sizeof number);
    entries.push_back(std::string("Default\t") + number);
  }
  for (const std::string& entry : entries) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  // Selects the first entry; on an empty list this leaves nothing selected.
  SendMessageA(list, LB_SETCURSEL, 0, 0);
}

INT_PTR OnEditEntryInit(HWND dialog) {
  const PhoneDirectory* directory = OwnerDirectory(dialog);
  HWND list = directory->list;
  LocaliseDialog(dialog, WM_INITDIALOG, 0, 0);
  SendDlgItemMessageA(dialog, IDC_EDITDIR_DESCRIPTION, EM_LIMITTEXT, kEntryLimit, 0);
  SendDlgItemMessageA(dialog, IDC_EDITDIR_NUMBER, EM_LIMITTEXT, kEntryLimit, 0);
  // The selected entry is split at its first tab: "Home\t0123" fills "Home" and "0123"; an entry
  // with no tab fills only the description, which keeps OK disabled.
  if (directory->editing) {
    const std::string entry = ListText(list, SendMessageA(list, LB_GETCURSEL, 0, 0));
    const size_t tab = entry.find('\t');
    SetDlgItemTextA(dialog, IDC_EDITDIR_DESCRIPTION, entry.substr(0, tab).substr(0, kEntryLimit).c_str());
    SetDlgItemTextA(dialog, IDC_EDITDIR_NUMBER,
                    tab == std::string::npos ? "" : entry.substr(tab + 1).substr(0, kEntryLimit).c_str());
  }
  // OK stays disabled until both fields hold text; OnEditEntryCommand repeats this check on every
  // EN_CHANGE.
  EnableWindow(GetDlgItem(dialog, IDOK), !DlgItemString(dialog, IDC_EDITDIR_DESCRIPTION).empty() &&
                                             !DlgItemString(dialog, IDC_EDITDIR_NUMBER).empty());
  return TRUE;
}

// The entry replaces the one being edited, or joins the list, and ends the dialog.
void StoreEntry(HWND dialog, const PhoneDirectory* directory) {
  HWND list = directory->list;
  const std::string description = DlgItemString(dialog, IDC_EDITDIR_DESCRIPTION).substr(0, kEntryLimit),
                    number = DlgItemString(dialog, IDC_EDITDIR_NUMBER).substr(0, kEntryLimit);
  // A disabled OK can still arrive as a message.
  if (description.empty() || number.empty()) return;
  const std::string entry = description + "\t" + number;
  LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
  // Editing replaces the selected entry by delete then insert at the same index, keeping its
  // place; with no selection the entry is added instead. Either way the new entry ends up
  // selected.
  if (directory->editing && at != LB_ERR) {
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    at = SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry.c_str()));
  } else {
    at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  EndDialog(dialog, IDOK);
}

INT_PTR OnEditEntryCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_EDITDIR_DESCRIPTION:
    case IDC_EDITDIR_NUMBER:
      if (code == EN_CHANGE)
        EnableWindow(GetDlgItem(dialog, IDOK), !DlgItemString(dialog, IDC_EDITDIR_DESCRIPTION).empty() &&
                                                   !DlgItemString(dialog, IDC_EDITDIR_NUMBER).empty());
      return TRUE;
    // StoreEntry returns without closing the dialog when either field is empty.
    case IDOK: StoreEntry(dialog, OwnerDirectory(dialog)); return TRUE;
    case IDC_EDITDIR_HELP: ShowHelp(IDC_EDITDIR_HELP, nullptr); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return TRUE;
}

INT_PTR CALLBACK EditEntryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message except WM_INITDIALOG goes to DlgInitHook; the init handlers call LocaliseDialog
  // themselves instead.
  if (message != WM_INITDIALOG) DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return OnEditEntryInit(dialog);
    case WM_COMMAND: return OnEditEntryCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

void RunEntryDialog(HWND dialog, bool editing) {
  PhoneDirectory* directory = DirectoryOf(dialog);
  // Edit with nothing selected does nothing. editing is set before the dialog opens because
  // OnEditEntryInit and StoreEntry read it from the shared state.
  if (editing && SendMessageA(directory->list, LB_GETCURSEL, 0, 0) == LB_ERR) return;
  directory->editing = editing;
  g_ui.dialogBox(g_app.instance, "EDITDIR", dialog, EditEntryProc, editing ? 1 : 0);
}

void DeleteEntry(HWND list) {
  const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) return;
  const LRESULT left = SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
  // LB_DELETESTRING returns the count left. The same index is selected again, or the new last
  // entry: deleting index 2 of 3 leaves 2, so index 1 is selected. An emptied list keeps no
  // selection.
  if (left > 0) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at < left ? at : left - 1), 0);
}

// OK: the file is written new and then replaces the old one; when it cannot
// be, the user is told and the directory stays open.
bool SaveAndPick(HWND dialog) {
  const PhoneDirectory* directory = DirectoryOf(dialog);
  HWND list = directory->list;
  // Saving comes first, so a failed write changes nothing in the owner and the dialog stays open.
  if (!WritePhoneDirectory(PhoneDirPath().c_str(), Entries(list), kDefaultSafeWriteHooks)) {
    g_ui.messageBox(dialog, loadstr(IDS_PHONE_DIR_NOT_SAVED), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (at != LB_ERR) {
    const std::string entry = ListText(list, at);
    const size_t tab = entry.find('\t');
    // The owner's phone field gets the text after the first tab; an entry without a tab leaves it
    // unchanged.
    if (tab != std::string::npos) SetDlgItemTextA(directory->owner, IDC_COMMS_PHONE, entry.c_str() + tab + 1);
  }
  return true;
}

INT_PTR OnDirectoryInit(HWND dialog, LPARAM lParam) {
  // lParam is the state pointer from OpenPhoneDirectory; it is stored first so that DirectoryOf
  // works in the rest of this handler.
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  PhoneDirectory* directory = DirectoryOf(dialog);
  LocaliseDialog(dialog, WM_INITDIALOG, 0, 0);
  directory->list = GetDlgItem(dialog, IDC_PHONE_LIST);
  const int tabStop = 90;
  // One tab stop lines the numbers up in a column. It is set before LoadEntries fills the list.
  SendMessageA(directory->list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
  LoadEntries(directory, directory->list);
  return TRUE;
}

INT_PTR OnDirectoryCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_PHONE_ADD: RunEntryDialog(dialog, false); return TRUE;
    case IDC_PHONE_EDIT: RunEntryDialog(dialog, true); return TRUE;
    case IDC_PHONE_LIST:
      if (code == LBN_DBLCLK) RunEntryDialog(dialog, true);
      return TRUE;
    case IDC_PHONE_DELETE: DeleteEntry(DirectoryOf(dialog)->list); return TRUE;
    case IDC_PHONE_HELP: ShowHelp(IDC_PHONE_HELP, nullptr); return TRUE;
    case IDOK:
      // The dialog closes only when SaveAndPick succeeds.
      if (SaveAndPick(dialog)) EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return TRUE;
}

INT_PTR CALLBACK PhoneDirectoryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return OnDirectoryInit(dialog, lParam);
    case WM_COMMAND: return OnDirectoryCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

}  // namespace

int OpenPhoneDirectory(HWND owner) {
  // The state lives in this frame and is reached through the dialog for the dialog's whole life;
  // the result of g_ui.dialogBox is passed back, e.g. IDOK after a save.
  PhoneDirectory state;
  state.owner = owner;
  const INT_PTR result =
      g_ui.dialogBox(g_app.instance, "TVORNEX", owner, PhoneDirectoryProc, reinterpret_cast<LPARAM>(&state));
  return static_cast<int>(result);
}
