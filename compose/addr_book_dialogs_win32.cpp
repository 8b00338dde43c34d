// The contact and group dialogs: they build a whole entry from their
// controls and store it at OK (StoreContact, StoreGroup); the store is the
// one the window or the caller loaded.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "compose/addr_book.h"
#include "compose/addr_book_window.h"
#include "compose/addr_list.h"
#include "compose/editor_text.h"
#include "core/debuglog.h"
#include "core/dlg_items.h"
#include "core/resstr.h"
#include "core/service_keys.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "msgbase/topic_open.h"
#include "resources/addrbook_ids.h"

namespace {

// The pickup button works only while a topic is open, since it reads the browser's current
// message.
bool TopicIsOpen() { return g_topic.log != nullptr; }

void CaptionNew(HWND dialog) {
  char caption[128] = "";
  GetWindowTextA(dialog, caption, sizeof caption);
  char edit[32], fresh[32];
  // Each loaded word is cut to 31 characters so it fits its 32-byte buffer with its terminator.
  StrCopyN(edit, loadstr(IDS_AB_EDIT_WORD), sizeof edit - 1);
  StrCopyN(fresh, loadstr(IDS_AB_NEW_WORD), sizeof fresh - 1);
  // Swapping the edit word for the new word lets one dialog template serve both editing and
  // creating; the caption stays within its 128 bytes.
  strrepl(caption, sizeof caption, edit, fresh);
  SetWindowTextA(dialog, caption);
}

// The window's focused row, where a new entry goes while sorting is off.
int InsertRow() {
  HWND list = AddressBookList();
  if (!list || AddressBookSorted()) return -1;
  // With nothing selected, -1 makes the store append the new entry at the end.
  if (SendMessageA(list, LB_GETSELCOUNT, 0, 0) <= 0) return -1;
  return static_cast<int>(SendMessageA(list, LB_GETCARETINDEX, 0, 0));
}

// The window's list after a dialog stored an entry: a new one appended gets
// its row; one inserted, or renamed into a new sorted place, refills the
// list; any other change only repaints it.
void ShowStored(bool added, int insertAt, bool renamed, int stored) {
  HWND list = AddressBookList();
  if (!list) return;
  // Rows carry store indexes as item data, so appending the new last index matches the store; an
  // insertion shifts the indexes of later entries and needs a full refill.
  if (added && insertAt < 0 && !AddressBookSorted())
    SendMessageA(list, LB_ADDSTRING, 0, stored);
  else if (added || (renamed && AddressBookSorted()))
    AddressBookRefill();
  else
    InvalidateRect(list, nullptr, TRUE);
}

// Whether storing over entry `index` changes its name (case ignored).
bool Renames(int index, const std::string& name) {
  // A new entry (index -1) or a missing one never counts as a rename.
  const AddrBookEntry* e = index >= 0 ? AddressEntryAt(index) : nullptr;
  return e && !SameText1252(e->name, name.c_str());
}

struct DialogData {
  int index;
};

INT_PTR OnContactInit(HWND dialog, LPARAM lParam) {
  const int index = static_cast<int>(lParam);
  // The entry's index is kept with the dialog so OnContactOk knows whether it creates (-1) or
  // replaces.
  SetWindowLongPtrA(dialog, DWLP_USER, index);
  SendDlgItemMessageA(dialog, IDC_AB_ENTRY_NAME, EM_LIMITTEXT, kAddrNameMax, 0);
  // The address box holds the addresses as one line, where each ';' inside an address costs two
  // characters ("\;"), hence twice the stored text's limit.
  SendDlgItemMessageA(dialog, IDC_AB_ENTRY_ADDRESSES, EM_LIMITTEXT, 2 * kAddrTextMax, 0);
  SendDlgItemMessageA(dialog, IDC_AB_ENTRY_NOTES, EM_LIMITTEXT, kAddrNotesMax, 0);
  EnableWindow(GetDlgItem(dialog, IDC_AB_PICKUP), TopicIsOpen());
  if (index < 0) {
    CaptionNew(dialog);
    // A new contact starts from the sender of the message being read, when there is one.
    PickupFromMessage(dialog, false);
  } else if (const AddrBookEntry* e = AddressEntryAt(index)) {
    // The texts are copied out because the entry pointer lasts only until the next store access.
    const std::string name = e->name, notes = e->notes, line = AddressLineOf(e->addresses);
    SetDlgItemTextA(dialog, IDC_AB_ENTRY_NAME, name.c_str());
    SetDlgItemTextA(dialog, IDC_AB_ENTRY_ADDRESSES, line.c_str());
    SetDlgItemTextA(dialog, IDC_AB_ENTRY_NOTES, notes.c_str());
  }
  return TRUE;
}

// A name or address the book refuses takes the focus back to its field.
void OnContactOk(HWND dialog) {
  const int index = static_cast<int>(GetWindowLongPtrA(dialog, DWLP_USER));
  // StoreContact receives the raw texts and trims them itself; these copies only feed the rename
  // check.
  const std::string name = DlgItemString(dialog, IDC_AB_ENTRY_NAME, kAddrNameMax);
  const std::string line = DlgItemString(dialog, IDC_AB_ENTRY_ADDRESSES, 2 * kAddrTextMax);
  const std::string notes = DlgItemString(dialog, IDC_AB_ENTRY_NOTES, kAddrNotesMax);
  // The name the entry will carry, as the store makes it unique.
  std::string trimmed = name;
  // The unique name must be worked out before storing, because afterwards entry `index` already
  // carries the new name and Renames could no longer see the change.
  TrimTrailingBlanks(trimmed);
  DebugLogF("Addrbook: IDOK, '%s'\n", trimmed.c_str());
  char unique[kAddrNameMax + 1];
  lstrcpynA(unique, trimmed.c_str(), sizeof unique);
  // Empty and '&' names are skipped here; StoreContact answers BadName for them and the dialog
  // stays open.
  if (unique[0] && unique[0] != '&') {
    // Passing `index` as the entry to skip keeps an edited entry from colliding with its own old
    // name.
    UniqueName(unique, index);
    DebugLogF("Addrbook: UniqueName, '%s', %d\n", unique, index);
  }
  int stored = -1;
  // The insert row is read before storing, while the window's selection still describes the list
  // as it was.
  const int insertAt = InsertRow();
  const bool renamed = Renames(index, unique);
  switch (StoreContact(index, name.c_str(), line.c_str(), notes.c_str(), insertAt, &stored)) {
    // BadName and NoAddresses return without EndDialog, so the user can correct the field.
    case AddrStoreResult::BadName: SetFocus(GetDlgItem(dialog, IDC_AB_ENTRY_NAME)); return;
    case AddrStoreResult::NoAddresses: SetFocus(GetDlgItem(dialog, IDC_AB_ENTRY_ADDRESSES)); return;
    case AddrStoreResult::NotAdded: msgwarn("Unable to add entry to your address book!"); break;
    case AddrStoreResult::Stored: {
      const AddrBookEntry* e = AddressEntryAt(stored);
      if (index < 0) DebugLogF("Addrbook: .Add, '%s', %d\n", e ? e->name : "", stored);
      AddressBookChanged();
      ShowStored(index < 0, insertAt, renamed, stored);
      break;
    }
  }
  EndDialog(dialog, 1);
}

INT_PTR OnContactCommand(HWND dialog, int id) {
  switch (id) {
    case IDC_AB_PICKUP: PickupFromMessage(dialog, true); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDOK: OnContactOk(dialog); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK EditContactProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The init hook sees every message before this procedure dispatches it.
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return OnContactInit(dialog, lParam);
    case WM_COMMAND: return OnContactCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

std::vector<int> ListIndexes(HWND list, bool selectedOnly) {
  std::vector<int> out;
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // Rows are returned in list order, each as its store index (item data), either all rows or only
  // the selected ones.
  for (int r = 0; r < n; ++r)
    if (!selectedOnly || SendMessageA(list, LB_GETSEL, r, 0) > 0)
      out.push_back(static_cast<int>(SendMessageA(list, LB_GETITEMDATA, r, 0)));
  return out;
}

void MoveSelectedItems(HWND dialog, int from, int to) {
  HWND source = GetDlgItem(dialog, from), target = GetDlgItem(dialog, to);
  const int n = static_cast<int>(SendMessageA(source, LB_GETCOUNT, 0, 0));
  // Walking from the last row up keeps the rows still to be visited at their positions when one is
  // deleted.
  for (int r = n - 1; r >= 0; --r) {
    if (SendMessageA(source, LB_GETSEL, r, 0) <= 0) continue;
    const LPARAM index = SendMessageA(source, LB_GETITEMDATA, r, 0);
    SendMessageA(source, LB_DELETESTRING, r, 0);
    // The target list places the row through OnGroupCompareItem, that is, by store index.
    SendMessageA(target, LB_ADDSTRING, 0, index);
  }
}

INT_PTR OnGroupInit(HWND dialog, LPARAM lParam) {
  const int index = static_cast<int>(lParam);
  SetWindowLongPtrA(dialog, DWLP_USER, index);
  SendDlgItemMessageA(dialog, IDC_AB_ENTRY_NAME, EM_LIMITTEXT, kAddrNameMax, 0);
  SendDlgItemMessageA(dialog, IDC_AB_ENTRY_NOTES, EM_LIMITTEXT, kAddrNotesMax, 0);
  HWND members = GetDlgItem(dialog, IDC_AB_MEMBERS), others = GetDlgItem(dialog, IDC_AB_NON_MEMBERS);
  std::string groupText;
  if (index < 0) {
    CaptionNew(dialog);
  } else if (const AddrBookEntry* g = AddressEntryAt(index)) {
    groupText = g->addresses;
    SetDlgItemTextA(dialog, IDC_AB_ENTRY_NAME, std::string(g->name).c_str());
    SetDlgItemTextA(dialog, IDC_AB_ENTRY_NOTES, std::string(g->notes).c_str());
  }
  HWND bookList = AddressBookList();
  for (int i = 0; i < AddressBookStore().Count(); ++i) {
    // A group is never offered to itself as a member.
    if (i == index) continue;
    const AddrBookEntry* e = AddressEntryAt(i);
    if (!e) break;
    const bool member =
        index < 0 ? bookList && SendMessageA(bookList, LB_GETSEL, i, 0) > 0 : IsGroupMember(groupText.c_str(), e->name);
    SendMessageA(member ? members : others, LB_ADDSTRING, 0, i);
  }
  SubclassAddressList(others);
  return TRUE;
}

INT_PTR OnGroupMeasureItem(HWND dialog, LPARAM lParam) {
  auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  // Both lists get rows one line of the default GUI font high; DWLP_MSGRESULT tells the dialog
  // manager the message was handled.
  mi->itemHeight = tm.tmHeight + tm.tmExternalLeading;
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
  return TRUE;
}

INT_PTR OnGroupCompareItem(LPARAM lParam) {
  const auto* c = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
  const LONG_PTR a = static_cast<LONG_PTR>(c->itemData1), b = static_cast<LONG_PTR>(c->itemData2);
  // The dialog procedure's answer is the comparison itself here.
  return a < b ? -1 : a > b ? 1 : 0;
}

INT_PTR OnGroupDrawItem(LPARAM lParam) {
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  // An itemID of -1 (an empty list taking the focus) has nothing to draw.
  if (d->itemID != static_cast<UINT>(-1)) DrawAddressItem(d, true);
  return TRUE;
}

// The first of the others whose name starts with the find box's text.
void SelectFoundNonMember(HWND dialog) {
  // At most 99 characters are read; an empty box selects nothing and a box that matches nothing
  // leaves the selection as it was.
  const std::string text = DlgItemString(dialog, IDC_AB_GROUP_FIND, 99);
  HWND others = GetDlgItem(dialog, IDC_AB_NON_MEMBERS);
  std::vector<int> rows = ListIndexes(others, false);
  // Rows are scanned in list order, so among several matches the earliest entry in the book wins.
  for (size_t r = 0; !text.empty() && r < rows.size(); ++r) {
    const AddrBookEntry* e = AddressEntryAt(rows[r]);
    if (e && StartsWithNoCase(e->name, text.c_str())) {
      SelectOnlyItem(others, static_cast<int>(r));
      return;
    }
  }
}

void OnGroupOk(HWND dialog) {
  const int index = static_cast<int>(GetWindowLongPtrA(dialog, DWLP_USER));
  const std::string name = DlgItemString(dialog, IDC_AB_ENTRY_NAME, kAddrNameMax);
  const std::string notes = DlgItemString(dialog, IDC_AB_ENTRY_NOTES, kAddrNotesMax);
  // All member rows are taken, in store order, so StoreGroup writes the members in the book's
  // order.
  const std::vector<int> members = ListIndexes(GetDlgItem(dialog, IDC_AB_MEMBERS), false);
  int stored = -1, leftOut = 0;
  const int insertAt = InsertRow();
  std::string newName = name;
  // Blanks are removed at both ends, so "  Team " compares as "Team" against the old name for the
  // rename check.
  newName.erase(0, newName.find_first_not_of(' ') == std::string::npos ? newName.size() : newName.find_first_not_of(' '));
  TrimTrailingBlanks(newName);
  const bool renamed = Renames(index, newName);
  switch (StoreGroup(index, name.c_str(), notes.c_str(), members, insertAt, &stored, &leftOut)) {
    case AddrStoreResult::BadName: SetFocus(GetDlgItem(dialog, IDC_AB_ENTRY_NAME)); return;
    // A group without members keeps the dialog open without moving the focus.
    case AddrStoreResult::NoAddresses: return;
    case AddrStoreResult::NotAdded: msgwarn("Unable to add entry to your address book!"); break;
    case AddrStoreResult::Stored:
      AddressBookChanged();
      ShowStored(index < 0, insertAt, renamed, stored);
      // The warning comes after storing: the group was kept with the members that fit.
      if (leftOut > 0) {
        char text[200];
        snprintf(text, sizeof text, loadstr(IDS_AB_MEMBERS_LEFT_OUT), leftOut);
        msgwarn(text);
      }
      break;
  }
  EndDialog(dialog, 1);
}

INT_PTR OnGroupCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_AB_GROUP_FIND:
      // Every edit of the find box moves the selection to the first matching non-member.
      if (code == EN_CHANGE) SelectFoundNonMember(dialog);
      return TRUE;
    case IDC_AB_NON_MEMBERS:
      if (code == LBN_DBLCLK) MoveSelectedItems(dialog, IDC_AB_NON_MEMBERS, IDC_AB_MEMBERS);
      return TRUE;
    case IDC_AB_MEMBERS:
      if (code == LBN_DBLCLK) MoveSelectedItems(dialog, IDC_AB_MEMBERS, IDC_AB_NON_MEMBERS);
      return TRUE;
    case IDC_AB_ADD_MEMBER: MoveSelectedItems(dialog, IDC_AB_NON_MEMBERS, IDC_AB_MEMBERS); return TRUE;
    case IDC_AB_REMOVE_MEMBER: MoveSelectedItems(dialog, IDC_AB_MEMBERS, IDC_AB_NON_MEMBERS); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDOK: OnGroupOk(dialog); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK EditGroupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return OnGroupInit(dialog, lParam);
    case WM_MEASUREITEM: return OnGroupMeasureItem(dialog, lParam);
    case WM_COMPAREITEM: return OnGroupCompareItem(lParam);
    case WM_DRAWITEM: return OnGroupDrawItem(lParam);
    case WM_COMMAND: return OnGroupCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

}  // namespace

void PickupFromMessage(HWND dialog, bool recipient) {
  // Without an open topic or a current message (number 0 or less) the fields stay as they were.
  if (!TopicIsOpen() || g_browser.currentMessage <= 0) return;
  CAddrList list;
  const long number = g_browser.currentMessage;
  if (recipient) {
    // As a recipient, the message's "To:" addresses are taken; otherwise its senders are. Only the
    // first of either is used.
    list.FromReplyHeaders(number, "To:", "net", false);
  } else {
    MessageSenders(number, &list);
  }
  if (list.Count() == 0) return;
  const AddrListEntry* e = list.At(0);
  if (!e || !e->address[0]) return;
  char name[kAddrNameMax + 1];
  if (e->name[0]) {
    StrCopyN(name, e->name, kAddrNameMax);
  } else {
    // Without a display name, the address up to its '@' becomes the name: "jo.smith@host" gives
    // "jo.smith" before NameCase; an address without '@' is taken whole, cut to 32 characters.
    std::string local = e->address;
    StrCopyN(name, local.substr(0, local.find('@')).c_str(), kAddrNameMax);
  }
  NameCase(name);
  SetDlgItemTextA(dialog, IDC_AB_ENTRY_NAME, name);
  // AddressLineOf escapes any ';' in the address, so the box reads back as this single address.
  SetDlgItemTextA(dialog, IDC_AB_ENTRY_ADDRESSES, AddressLineOf(e->address).c_str());
}

bool EditAddressEntry(HWND owner, int index, bool group) {
  // The index goes to the dialog as its init parameter; true only when the dialog ended with 1,
  // while Cancel ends it with 0.
  return g_ui.dialogBox(StringModule(), group ? "EditGroup" : "EditContact", owner,
                        group ? EditGroupProc : EditContactProc, index) == 1;
}
