// The address book window: one MDI child showing the current book as a
// three-column owner-drawn list, with the book switch, type-ahead, sorting,
// moving, removing, the clipboard and sending entries to an editor.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "compose/addr_book.h"
#include "compose/addr_book_window.h"
#include "compose/addr_list.h"
#include "compose/editor_internal.h"
#include "compose/editor_text.h"
#include "compose/wrx_link.h"
#include "core/appstate.h"
#include "core/clipboard.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/safe_write.h"
#include "core/service_dirs.h"
#include "core/service_keys.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "core/folder_paths.h"
#include "core/help.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "resources/addrbook_ids.h"
#include "resources/command_ids.h"
#include "resources/msgbase_ids.h"

namespace {

// Index into g_windowPlacements for this window: OnSize and WM_MOVE record the place there through
// KeepWindowPlace, and OpenAddressBook reads it back to create the window where it last was.
constexpr int kPlacementSlot = 7;
// SendSelectionTo indexes this by command - IDM_AB_SEND_TO, so it relies on the three send
// commands being consecutive ids in To, Cc, Bcc order.
constexpr int kSendFields[] = {ID_EDITOR_TO, ID_EDITOR_CC, ID_EDITOR_BCC};
// The status line shown after recipients have been handed to an editor, both from the window and
// from the pop-up menu.
constexpr int kAddedStatus = IDS_AB_ADDED;

// The window's record: OnCreate allocates it and stores the pointer at offset 0 of the window's
// extra bytes, and OnDestroy clears that slot and deletes it. Everything here reaches it through
// State.
struct AddressBookWindow {
  HWND window = nullptr;
  HWND list = nullptr;
  HWND find = nullptr;
  HWND book = nullptr;
  HFONT dialogFont = nullptr;
  HBRUSH brush = nullptr;
  // Set by OnMeasureItem from the list's font; MoveEntries uses it to count the visible rows. 16
  // holds only until the first measure.
  int rowHeight = 16;
  // The last Find text, reused by Find Again. Copies into it are bounded to 79 characters plus the
  // terminator.
  char findText[80] = "";
  bool changed = false;      // the store differs from the file
  FILETIME readTime{};       // the file's time when it was read
  bool fileExisted = false;  // the file was there when read
  // Set by OnClose once the save-or-drop question is settled, so that OnDestroy does not write the
  // book a second time.
  bool closing = false;
  int dragging = 0;         // the divider being dragged: 1 Email, 2 Notes
  // Escape or a lost capture puts the divider back to this position.
  uint32_t dragBefore = 0;  // its position before the drag, for Escape
};
// BookWindow finds the program's single book window among the MDI children by this class name.
constexpr char kBookClass[] = "Brackle Stout";
// The book's clipboard format, registered once for the process.
UINT s_clipFormat = 0;

// The window's record, in its extra bytes: none before its WM_CREATE and
// after its WM_DESTROY.
AddressBookWindow* State(HWND window) {
  // Offset 0 holds the pointer OnCreate stored, so the class needs at least a pointer's worth of
  // extra bytes. A null window gives null without any call.
  return window ? reinterpret_cast<AddressBookWindow*>(GetWindowLongPtrA(window, 0)) : nullptr;
}

// The program's one address book window, among the frame's MDI children:
// the menus, the editors and the browser reach the book through it.
HWND BookWindow() {
  // FindWindowExA returns the first MDI child of the book's class, or null when there is none or
  // no MDI client exists yet.
  return g_shell.mdiClient ? FindWindowExA(g_shell.mdiClient, nullptr, kBookClass, nullptr) : nullptr;
}
// Its record; null while the book is not open in it.
AddressBookWindow* OpenBook() { return State(BookWindow()); }

// A resource string by id; callers use the result straight away.
const char* Text(int id) { return loadstr(id); }

// The file's last write time. False when its attributes cannot be read, for example when the file
// is missing; SaveIfChanged relies on this to tell "missing" from "changed".
bool FileTimeOf(const std::string& path, FILETIME* time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  *time = data.ftLastWriteTime;
  return true;
}

// Sorting is in force only when the user's option is on and the book can be edited, so a public
// book opened without the right is never re-sorted.
void ApplySortRule() { SetAddressBookSorted(g_user.addressBookSort && AddressBookCanEdit()); }

// The list holds no strings. Without LBS_HASSTRINGS, LB_ADDSTRING stores lParam as the item data,
// so each row carries its store index i, and DrawAddressItem draws the entry at that index.
// Resetting the list also drops its selection.
void Refill(AddressBookWindow& b) {
  if (!b.list) return;
  const int count = AddressBookStore().Count();
  // Redraw stays off while the list is rebuilt, so a long book is not repainted row by row.
  SendMessageA(b.list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(b.list, LB_RESETCONTENT, 0, 0);
  // Reserves room for count items before they are added one at a time.
  SendMessageA(b.list, LB_INITSTORAGE, count, 0);
  for (int i = 0; i < count; ++i) SendMessageA(b.list, LB_ADDSTRING, 0, i);
  SendMessageA(b.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(b.list, nullptr, TRUE);
}

// The store is loaded and the file's time and existence recorded for SaveIfChanged's check. The
// sort rule comes before Refill because sorting can reorder the store. SelectOnlyItem on row 0
// does nothing for an empty book.
void LoadCurrentBook(AddressBookWindow& b) {
  const std::string path = CurrentBookPath();
  LoadAddressBook(path.c_str());
  b.fileExisted = FileTimeOf(path, &b.readTime);
  b.changed = false;
  ApplySortRule();
  Refill(b);
  SelectOnlyItem(b.list, 0);
}

// The selected rows in ascending order. The result is empty when there is no list, nothing is
// selected, or LB_GETSELITEMS returns a count other than the one asked for.
std::vector<int> SelectedRows(const AddressBookWindow& b) {
  std::vector<int> rows;
  if (!b.list) return rows;
  const int n = static_cast<int>(SendMessageA(b.list, LB_GETSELCOUNT, 0, 0));
  if (n <= 0) return rows;
  rows.resize(n);
  // A short read clears the vector, so callers see the same thing as "nothing selected".
  n == static_cast<int>(SendMessageA(b.list, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(rows.data())))
      ? void()
      : rows.clear();
  // Ascending order lets MoveEntries test for a contiguous block and lets RemoveRows work from the
  // back.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void UpdateMenu(AddressBookWindow& b, HMENU menu);
// Refreshes only the window's buttons and the toolbar; no menu is passed.
void AfterCommand(AddressBookWindow& b) { UpdateMenu(b, nullptr); }

// Removes from the highest index down, so earlier removals do not shift the indexes still to come:
// for rows {2, 5}, entry 5 goes first and then entry 2. Refill then rebuilds the rows, which
// leaves nothing selected.
void RemoveRows(AddressBookWindow& b, const std::vector<int>& rows) {
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) AddressBookStore().RemoveAt(*it);
  b.changed = true;
  Refill(b);
}

// Needs the right to edit, and asks first, with the one-entry or many-entries question.
void RemoveSelectedEntries(AddressBookWindow& b) {
  if (!AddressBookCanEdit()) return;
  std::vector<int> rows = SelectedRows(b);
  if (rows.empty()) return;
  if (!askyesnoid(rows.size() == 1 ? IDS_AB_DELETE_ONE : IDS_AB_DELETE_MANY)) return;
  RemoveRows(b, rows);
}

// Moves a contiguous selected block one place by taking its neighbour out and putting it back on
// the other side. For rows 3..5 moving up, from=2 and to=5: removing 2 shifts the block to 2..4,
// and inserting at 5 puts the old entry 2 after it. Moving down, from=6 and to=3, so the block
// ends at 4..6.
void MoveEntries(AddressBookWindow& b, bool up) {
  if (!AddressBookCanEdit()) return;
  std::vector<int> rows = SelectedRows(b);
  if (rows.empty()) return;
  // A gap in the selection is refused: for {1, 2, 4} the span is 4-1+1 = 4 rows against 3
  // selected.
  if (rows.back() - rows.front() + 1 != static_cast<int>(rows.size())) {
    msgwarnid(IDS_AB_NOT_CONTIGUOUS);
    return;
  }
  VirtualArray& store = AddressBookStore();
  const int first = rows.front(), last = rows.back(), count = store.Count();
  // A block already at the top, or at the bottom, stays where it is.
  if (up ? first == 0 : last >= count - 1) return;
  AddrBookEntry moved;
  const int from = up ? first - 1 : last + 1, to = up ? last : first;
  const AddrBookEntry* e = AddressEntryAt(from);
  if (!e) return;
  // Copied before RemoveAt, since the pointer points at the entry that is about to be removed.
  moved = *e;
  SendMessageA(b.list, WM_SETREDRAW, FALSE, 0);
  store.RemoveAt(from);
  store.InsertAt(to, &moved);
  // The entries moved by hand: the book is no longer in sort order.
  SetAddressBookSorted(false);
  b.changed = true;
  // Each row's item data is a plain index, so the rows need no rebuilding; only the selection
  // moves with the block. For rows 3..5 moving up, row 2 is selected and row 5 deselected, which
  // leaves 2..4 selected.
  if (up) {
    SendMessageA(b.list, LB_SETSEL, TRUE, first - 1);
    SendMessageA(b.list, LB_SETSEL, FALSE, last);
  } else {
    SendMessageA(b.list, LB_SETSEL, TRUE, last + 1);
    SendMessageA(b.list, LB_SETSEL, FALSE, first);
    // After a move down, the list scrolls when the block's new last row (last+1) is past the
    // bottom of the view, making it the bottom visible row. With 10 rows visible, top 0 and last+1
    // = 10, the top becomes 10+1-10 = 1, showing rows 1..10.
    RECT client;
    GetClientRect(b.list, &client);
    const int visible = std::max(1, static_cast<int>(client.bottom / b.rowHeight));
    const int top = static_cast<int>(SendMessageA(b.list, LB_GETTOPINDEX, 0, 0));
    if (last + 1 >= top + visible) SendMessageA(b.list, LB_SETTOPINDEX, last + 2 - visible, 0);
  }
  SendMessageA(b.list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(b.list, nullptr, TRUE);
}

// The recipients of the given rows as one text, built between BeginAddressExpansion and
// FinishAddressExpansion.
std::string ExpandRows(const std::vector<int>& rows) {
  BeginAddressExpansion();
  for (int r : rows) ExpandAddressEntry(r);
  return FinishAddressExpansion();
}

// Puts two formats on the clipboard: CF_TEXT with the recipients' text, and the book's own format
// with the records followed by one extra record that GMEM_ZEROINIT leaves all zero. PasteEntries
// stops at that record's empty name.
bool PutOnClipboard(const AddressBookWindow& b, const std::string& text, const std::vector<AddrBookEntry>& records) {
  const size_t blockSize = (records.size() + 1) * sizeof(AddrBookEntry);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, blockSize);
  HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  // When either allocation fails, the other is freed and nothing is put on the clipboard.
  if (!block || !plain) {
    if (block) GlobalFree(block);
    if (plain) GlobalFree(plain);
    return false;
  }
  auto* out = static_cast<AddrBookEntry*>(GlobalLock(block));
  if (!records.empty()) memcpy(out, records.data(), records.size() * sizeof(AddrBookEntry));
  GlobalUnlock(block);
  memcpy(GlobalLock(plain), text.c_str(), text.size() + 1);
  GlobalUnlock(plain);
  // While the clipboard cannot be opened the blocks still belong to this code, so they are freed
  // here.
  if (!OpenClipboardWaiting(b.window)) {
    GlobalFree(block);
    GlobalFree(plain);
    return false;
  }
  // Once SetClipboardData has taken them, the system owns both blocks, and they are not freed
  // here.
  EmptyClipboard();
  SetClipboardData(CF_TEXT, plain);
  SetClipboardData(s_clipFormat, block);
  CloseClipboard();
  return true;
}

// Cut needs the right to edit. Any missing entry abandons the whole copy, and a cut removes the
// rows only after the clipboard has taken them.
void CopyEntries(AddressBookWindow& b, bool cut) {
  if (cut && !AddressBookCanEdit()) return;
  std::vector<int> rows = SelectedRows(b);
  if (rows.empty()) return;
  std::string text = ExpandRows(rows);
  std::vector<AddrBookEntry> records;
  for (int r : rows) {
    const AddrBookEntry* e = AddressEntryAt(r);
    if (!e) return;
    records.push_back(*e);
    // The copy on the clipboard has expanded set to 0 rather than the store's value.
    records.back().expanded = 0;
  }
  if (!PutOnClipboard(b, text, records)) return;
  if (cut) RemoveRows(b, rows);
}

// Pasting needs the right to edit and a registered format. Records go in after the caret when a
// row is selected, each one after the last, so their order is kept; otherwise each is added
// through AddAddressEntry. The list is rebuilt once at the end.
void PasteEntries(AddressBookWindow& b) {
  if (!AddressBookCanEdit() || !s_clipFormat) return;
  int at = static_cast<int>(SendMessageA(b.list, LB_GETCARETINDEX, 0, 0));
  // A caret outside the store, or no selection at all, gives -1: the records are added rather than
  // inserted.
  if (at < 0 || at >= AddressBookStore().Count() || SendMessageA(b.list, LB_GETSELCOUNT, 0, 0) <= 0) at = -1;
  if (!OpenClipboardWaiting(b.window)) return;
  HANDLE data = GetClipboardData(s_clipFormat);
  if (data) {
    // The block's own size bounds the walk: a block from elsewhere may lack
    // the end record.
    const size_t records = GlobalSize(data) / sizeof(AddrBookEntry);
    const auto* in = static_cast<const AddrBookEntry*>(GlobalLock(data));
    if (in) {
      for (size_t i = 0; i < records && in[i].name[0]; ++i) {
        AddrBookEntry e;
        // Each field is bounded by strnlen to its maximum, since a block from elsewhere need not
        // end its fields with a NUL.
        SetAddressEntry(&e, std::string(in[i].name, strnlen(in[i].name, kAddrNameMax)).c_str(),
                        std::string(in[i].notes, strnlen(in[i].notes, kAddrNotesMax)).c_str(),
                        std::string(in[i].addresses, strnlen(in[i].addresses, kAddrTextMax)).c_str());
        // Records with an empty name, or with a name the book already has, are skipped.
        if (!e.name[0] || FindAddressName(e.name) >= 0) continue;
        // A name that begins with '&' is stored beginning with '!' instead.
        if (e.name[0] == '&') e.name[0] = '!';
        if (at >= 0) {
          // A successful insert advances the place, so the next record lands after it. Any insert
          // by hand means the book is no longer in sort order.
          if (AddressBookStore().InsertAt(at, &e)) ++at;
          SetAddressBookSorted(false);
        } else {
          AddAddressEntry(e);
        }
        b.changed = true;
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  Refill(b);
}

// Find asks for the text on its first use or when no text is kept; Find Again reuses the kept
// text. A cancelled or empty answer leaves findText unchanged. The search starts after the caret
// when something is selected, else at the first entry.
void FindEntry(AddressBookWindow& b, bool again) {
  VirtualArray& store = AddressBookStore();
  if (store.Count() == 0) return;
  if (!again || !b.findText[0]) {
    char text[80];
    // The prompt starts from the previous text, copied into a local buffer so that a cancelled
    // prompt leaves findText as it was.
    StrCopyN(text, b.findText, sizeof text - 1);
    if (!askstrwnd("Find", "Find What", text) || !text[0]) return;
    StrCopyN(b.findText, text, sizeof b.findText - 1);
  }
  int caret = static_cast<int>(SendMessageA(b.list, LB_GETCARETINDEX, 0, 0));
  int start = SendMessageA(b.list, LB_GETSELCOUNT, 0, 0) > 0 && caret >= 0 ? caret + 1 : 0;
  const int found = FindAddressEntry(start, b.findText);
  if (found >= 0) {
    SelectOnlyItem(b.list, found);
    return;
  }
  // Nothing found leaves the selection as it was and says so on the status line.
  setstatusid(IDS_AB_NOT_FOUND);
}

// Selects the first entry whose name begins with the find box's text, compared without case. At
// most 59 characters of the box are read, and an empty box changes nothing.
void TypeAhead(const AddressBookWindow& b) {
  char text[60] = "";
  GetWindowTextA(b.find, text, sizeof text);
  if (!text[0]) return;
  for (int i = 0; i < AddressBookStore().Count(); ++i) {
    const AddrBookEntry* e = AddressEntryAt(i);
    if (e && StartsWithNoCase(e->name, text)) {
      SelectOnlyItem(b.list, i);
      return;
    }
  }
}

// The book as an HTML page of mailto links, to a file the user names.
void ExportAddressBookHtml(const AddressBookWindow& b) {
  char path[MAX_PATH];
  // The save prompt starts in the data directory with a "*.htm" pattern.
  lstrcpynA(path, DataDirPath("*.htm").c_str(), sizeof path);
  if (!PromptSaveFileName(b.window, "Save As", path, "HTML File\0*.htm\0", "htm")) return;
  const std::string page = FormatAddressBookHtml();
  // Written through WriteFileSafely with its default hooks; a failed write is not reported.
  WriteFileSafely(path, [&](FILE* f) { return fwrite(page.data(), 1, page.size(), f) == page.size(); });
}

// Flips the user's sort option. When sorting is in force afterwards, the store has been reordered,
// so the book is marked changed and the rows rebuilt.
void ToggleSort(AddressBookWindow& b) {
  g_user.addressBookSort = !g_user.addressBookSort;
  ApplySortRule();
  if (AddressBookSorted()) {
    b.changed = true;
    Refill(b);
  }
  // Keeps the push-like Sort check box in step with the option when the toggle came from the menu
  // command.
  CheckDlgButton(b.window, IDC_AB_SORT, g_user.addressBookSort ? BST_CHECKED : BST_UNCHECKED);
}

// Writes the book when it changed. False when it could not be written: the
// caller keeps the store and the window.
bool SaveIfChanged(AddressBookWindow& b) {
  // Nothing changed, nothing to write.
  if (!b.changed) return true;
  const std::string path = CurrentBookPath();
  FILETIME now;
  const bool exists = FileTimeOf(path, &now);
  // Asks before overwriting a file that was changed elsewhere: one that appeared after the read,
  // or whose write time differs from the one read. Answering no returns true without writing, and
  // changed stays set.
  if (exists && (!b.fileExisted || CompareFileTime(&now, &b.readTime) != 0)) {
    char text[600];
    // The resource text takes the path through a %s; the message is cut at 600 bytes.
    snprintf(text, sizeof text, Text(IDS_AB_CHANGED_ELSEWHERE), path.c_str());
    if (!askyesno(text)) return true;
  }
  if (!SaveAddressBook(path.c_str())) return false;
  b.changed = false;
  // The new time is recorded so that the next save does not ask about this write.
  b.fileExisted = FileTimeOf(path, &b.readTime);
  return true;
}

// SaveIfChanged, or the user's leave to drop the changes.
bool SaveOrDrop(AddressBookWindow& b) {
  // When the write fails, the user is asked whether to drop the changes: yes clears changed and
  // lets the caller go on, no returns false so the caller keeps the book.
  if (SaveIfChanged(b)) return true;
  char text[600];
  snprintf(text, sizeof text, Text(IDS_AB_NOT_WRITTEN), CurrentBookPath().c_str());
  if (!askyesno(text)) return false;
  b.changed = false;
  return true;
}

// Combo index 0 is the personal book and 1 the public one, as OnCreate fills it. Choosing the book
// already in use does nothing. When the changes can neither be written nor dropped, the combo goes
// back to the current book.
void SwitchBooks(AddressBookWindow& b) {
  const int personal = SendMessageA(b.book, CB_GETCURSEL, 0, 0) == 0;
  if (personal == static_cast<int>(g_user.addressBookPrivate != 0)) return;
  if (!SaveOrDrop(b)) {
    SendMessageA(b.book, CB_SETCURSEL, g_user.addressBookPrivate ? 0 : 1, 0);
    return;
  }
  // The store is emptied before the other book is loaded into it.
  AddressBookStore().SetSize(0, true);
  g_user.addressBookPrivate = personal;
  LoadCurrentBook(b);
  UpdateMenu(b, nullptr);
  // The choice of book is kept in the user's settings.
  SaveSettings();
}

HWND ActiveEditor() { return g_composeOps.ActiveEditorWindow(); }

// With no active editor, a window of class "Bramblewick" directly behind the active MDI child is
// activated, or a new mail is opened; only then are the recipients sent. command must be one of
// the three send ids, since it indexes kSendFields.
void SendSelectionTo(const AddressBookWindow& b, int command) {
  std::vector<int> rows = SelectedRows(b);
  if (rows.empty()) return;
  const std::string text = ExpandRows(rows);
  HWND editor = ActiveEditor();
  if (!editor && g_shell.mdiClient) {
    HWND active = reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0));
    // GW_HWNDNEXT gives the sibling next in z-order, that is, the MDI child just behind the active
    // one.
    HWND behind = active ? GetWindow(active, GW_HWNDNEXT) : nullptr;
    char name[32] = "";
    if (behind) GetClassNameA(behind, name, sizeof name);
    if (behind && strcmp(name, "Bramblewick") == 0) {
      SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(behind), 0);
    } else {
      g_composeOps.NewMailTo("");
    }
    editor = ActiveEditor();
  }
  if (!editor) return;
  // The editor receives the field's control id in wParam and the recipients' text in lParam; the
  // text only lives until this function returns.
  SendMessageA(editor, WM_ADDRECIPIENTS, kSendFields[command - IDM_AB_SEND_TO], reinterpret_cast<LPARAM>(text.c_str()));
  setstatusid(kAddedStatus);
}

// Activates the book window, then shows the first submenu of the "PopAddress" menu with its items
// brought up to date. The chosen command goes to the book window as WM_COMMAND.
void PopupMenuAt(AddressBookWindow& b, POINT screen) {
  if (g_shell.mdiClient) SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b.window), 0);
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "PopAddress");
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  UpdateMenu(b, popup);
  TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, b.window, nullptr);
  // Destroying the loaded menu also destroys the submenu that was shown.
  DestroyMenu(menu);
}

void EndDividerDrag(AddressBookWindow& b, HWND window, bool restore);

// Typing in the list goes on in the find box.
void TypeIntoFind(HWND list, WPARAM wParam, LPARAM lParam) {
  // The character is sent to the find box while it has the focus, and the focus then goes back to
  // the list. The box's EN_CHANGE runs TypeAhead.
  HWND find = GetDlgItem(GetParent(list), IDC_AB_FIND);
  if (!find) return;
  SetFocus(find);
  SendMessageA(find, WM_CHAR, wParam, lParam);
  SetFocus(list);
}

// A right click on an unselected row selects only that row; false leaves the
// click to the list.
bool OnListRightButtonDown(HWND list, LPARAM lParam) {
  // The click first brings the book window forward and gives the list the focus.
  if (HWND book = BookWindow(); book && g_shell.mdiClient)
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(book), 0);
  SetFocus(list);
  // At least 1, so the row division below cannot be by zero.
  const int height = std::max(1, static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)));
  const int row =
      static_cast<short>(HIWORD(lParam)) / height + static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // A click past the last row, or on a row already selected, is left to the list, so a multiple
  // selection survives a right click on one of its rows.
  if (row < 0 || row >= count || SendMessageA(list, LB_GETSEL, row, 0) > 0) return false;
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, row);
  SendMessageA(list, LB_SETCARETINDEX, row, FALSE);
  return true;
}

void PopupMenuAtClick(AddressBookWindow& b, HWND list, LPARAM lParam) {
  // The click's client coordinates are signed 16-bit values, converted to screen coordinates for
  // the pop-up.
  POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(list, &at);
  PopupMenuAt(b, at);
}

// The list's own procedure, kept on the list while it is subclassed.
constexpr char kListProcProperty[] = "AddressListProc";

// bx is the horizontal dialog base unit and h half the vertical one; Layout, Paint and the minimum
// size are all measured in these.
struct Metrics {
  int bx, h;
};
Metrics DialogMetrics() {
  const LONG units = GetDialogBaseUnits();
  return {LOWORD(units), HIWORD(units) / 2};
}

// Places the children from the client size: the button column sits at the right edge, the list
// fills the area left of it, and a row of buttons runs along the bottom.
void Layout(const AddressBookWindow& b, HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const Metrics m = DialogMetrics();
  const int W = client.right, H = client.bottom, bx = m.bx, h = m.h;
  // The buttons' common width grows to their longest text in the book's
  // font, so that a larger font or a longer caption is not cut.
  int bw = 10 * bx;
  const int bh = 3 * h - 2;
  if (HDC dc = GetDC(window)) {
    HGDIOBJ font = b.dialogFont ? static_cast<HGDIOBJ>(b.dialogFont) : GetStockObject(DEFAULT_GUI_FONT);
    HGDIOBJ old = SelectObject(dc, font);
    // Every child of class "Button" counts, the push-like Sort check box included.
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[16] = "", text[128] = "";
      GetClassNameA(c, cls, sizeof cls);
      if (!SameText1252(cls, "Button")) continue;
      GetWindowTextA(c, text, sizeof text);
      RECT need = {0, 0, 0, 0};
      DrawTextA(dc, text, -1, &need, DT_CALCRECT | DT_SINGLELINE);
      bw = std::max(bw, static_cast<int>(need.right) + 2 * bx);
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
  }
  // Buttons along the bottom are placed step pixels apart.
  const int step = bw + bx;  // a button and the gap to the next
  auto place = [&](int id, int x, int y, int w, int hh) {
    if (HWND c = GetDlgItem(window, id)) MoveWindow(c, x, y, w, hh, TRUE);
  };
  place(IDC_AB_FIND, 16 * bx, h - 2, 14 * bx, 3 * h - 3);
  // The x of the right-hand button column; the list and the book combo end left of it.
  const int column = W - step;
  place(IDC_AB_BOOK, column - 19 * bx + 2, h - 2, 18 * bx, 8 * h);
  // max(0, ...) keeps the list's size from going negative in a small window.
  place(IDC_AB_LIST, bx, 7 * h + 1, std::max(0, column - 2 * bx), std::max(0, H - 12 * h - 1));
  place(IDM_AB_SEND_TO, column, 4 * h, bw, bh);
  place(IDM_AB_SEND_CC, column, 8 * h - 8, bw, bh);
  place(IDM_AB_SEND_BCC, column, 12 * h - 16, bw, bh);
  place(IDC_AB_SORT, column, 17 * h - 26, bw, bh);
  place(IDM_AB_MOVE_UP, column, 21 * h - 34, bw, bh);
  place(IDM_AB_MOVE_DOWN, column, 25 * h - 42, bw, bh);
  const int bottom = H - 4 * h + 3;
  place(IDM_ADD_TO_ADDRESS_BOOK, bx, bottom, bw, bh);
  place(IDM_AB_NEW_GROUP, bx + step, bottom, bw, bh);
  place(IDM_AB_REMOVE, bx + 2 * step, bottom, bw, bh);
  place(IDM_AB_EDIT, bx + 3 * step, bottom, bw, bh);
  // Help sits one column to the left of Close at the bottom right.
  place(IDC_AB_HELP, W - 2 * step, bottom, bw, bh);
  place(IDOK, column, bottom, bw, bh);
}

// Paints the whole client area: the background, the find box's label, one raised heading cell per
// column and a sunken frame around the list. WM_ERASEBKGND returns 1, so this is the only painting
// of the background.
void Paint(const AddressBookWindow& b, HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const Metrics m = DialogMetrics();
  HGDIOBJ oldFont = SelectObject(dc, b.dialogFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT label = {m.bx, m.h + 1, 23 * m.h, 3 * m.h};
  DrawTextA(dc, Text(IDS_AB_TYPE_TO_FIND), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  RECT listRect;
  GetWindowRect(b.list, &listRect);
  // The list's rectangle is turned into the window's client coordinates, the system in which the
  // column positions are kept.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&listRect), 2);
  // The column positions are the window's x: the list starts at one
  // dialog unit, and its rows draw the columns at those places.
  const int top = 4 * m.h + 2, bottom = 7 * m.h + 1;
  const int email = static_cast<int>(g_user.addressBookEmail);
  const int notes = static_cast<int>(g_user.addressBookNotes);
  struct Cell {
    int left, right, text;
  } cells[] = {
      {listRect.left, email, IDS_AB_NAME}, {email, notes, IDS_AB_EMAIL}, {notes, listRect.right, IDS_AB_NOTES}};
  for (const Cell& c : cells) {
    // Each cell is clipped at the list's right edge, and a cell left empty, such as a divider past
    // that edge, is not drawn.
    RECT r = {c.left, top, std::min(static_cast<int>(c.right), static_cast<int>(listRect.right)), bottom};
    if (r.right <= r.left) continue;
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    RECT t = {r.left + 4, r.top, r.right - 2, r.bottom};
    DrawTextA(dc, Text(c.text), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  RECT frame = {listRect.left - 1, listRect.top - 1, listRect.right + 1, listRect.bottom + 1};
  DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
  SelectObject(dc, oldFont);
  EndPaint(window, &ps);
}

// --- The column dividers of the header, dragged with the mouse. ---

// The divider within 2 pixels of x (window coordinates): 1 Email, 2 Notes, 0.
int DividerAt(const AddressBookWindow& b, int x) {
  if (!b.list) return 0;
  if (std::abs(x - static_cast<int>(g_user.addressBookEmail)) <= 2) return 1;
  if (std::abs(x - static_cast<int>(g_user.addressBookNotes)) <= 2) return 2;
  return 0;
}

// The window is invalidated without erasing, since Paint fills it all; the list's rows are erased
// and redrawn.
void RepaintColumns(const AddressBookWindow& b, HWND window) {
  InvalidateRect(window, nullptr, FALSE);
  InvalidateRect(b.list, nullptr, TRUE);
}

// Keeps the dividers in order: Email between bx and Notes-2, Notes between Email+2 and the list's
// right edge. With Email at 120 and Notes at 300, dragging Notes to 100 leaves it at 122.
void DragDividerTo(const AddressBookWindow& b, HWND window, int x) {
  RECT list;
  GetClientRect(b.list, &list);
  const int bx = DialogMetrics().bx;
  const int at = x;
  const int email = static_cast<int>(g_user.addressBookEmail), notes = static_cast<int>(g_user.addressBookNotes);
  const int low = b.dragging == 1 ? bx : email + 2;
  // The list's client width plus bx, since the list begins bx pixels in from the window's left
  // edge.
  const int high = b.dragging == 1 ? notes - 2 : list.right + bx;
  const int clamped = std::max(low, std::min(at, high));
  (b.dragging == 1 ? g_user.addressBookEmail : g_user.addressBookNotes) =
      static_cast<uint32_t>(std::max(0, clamped));
  RepaintColumns(b, window);
}

// A restore puts the saved position back; in every case the cursor is freed and the new positions
// are saved in the settings.
void EndDividerDrag(AddressBookWindow& b, HWND window, bool restore) {
  if (!b.dragging) return;
  if (restore) (b.dragging == 1 ? g_user.addressBookEmail : g_user.addressBookNotes) = b.dragBefore;
  // Cleared first: giving up the capture reports back here.
  b.dragging = 0;
  ClipCursor(nullptr);
  ReleaseCapture();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  RepaintColumns(b, window);
  SaveSettings();
}

// Only a press within 2 pixels of a divider starts a drag. The mouse is captured and the cursor
// clipped to the window's rectangle until the drag ends.
bool StartDividerDrag(AddressBookWindow& b, HWND window, int x) {
  const int which = DividerAt(b, x);
  if (!which) return false;
  b.dragging = which;
  b.dragBefore = which == 1 ? g_user.addressBookEmail : g_user.addressBookNotes;
  SetCapture(window);
  RECT bounds;
  GetWindowRect(window, &bounds);
  ClipCursor(&bounds);
  SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  return true;
}

// The addresses as one row shows them: at most 200 characters, each '&' a space, each newline a
// comma, with spaces trimmed at both ends. "&a\nb" becomes " a,b" and then "a,b"; a text of only
// spaces gives "".
std::string ShownAddresses(const char* addresses) {
  std::string s(addresses, strnlen(addresses, 200));
  for (char& c : s) {
    if (c == '&') c = ' ';
    if (c == '\n') c = ',';
  }
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Children start at 10 by 10 pixels, and Layout gives them their real places. Each gets the dialog
// font when there is one.
HWND CreateChild(const AddressBookWindow& b, HWND parent, const char* cls, const char* text, DWORD style, int id,
                 DWORD exStyle = 0) {
  HWND c = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  if (c && b.dialogFont) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(b.dialogFont), 0);
  return c;
}

// The record is stored before any child is made, so the owner-drawn list's WM_MEASUREITEM, sent
// while it is created, reaches OnMeasureItem rather than UnmadeBookProc.
void OnCreate(HWND window) {
  auto* book = new AddressBookWindow;
  book->window = window;
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(book));
  AddressBookWindow& b = *book;
  b.brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  b.dialogFont = CreateDialogFont();
  b.find = CreateChild(b, window, "EDIT", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, IDC_AB_FIND, WS_EX_CLIENTEDGE);
  b.book = CreateChild(b, window, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, IDC_AB_BOOK);
  SendMessageA(b.book, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(IDS_AB_PERSONAL)));
  SendMessageA(b.book, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(IDS_AB_PUBLIC)));
  // Index 0 is the personal book and 1 the public one; SwitchBooks reads the combo the same way.
  SendMessageA(b.book, CB_SETCURSEL, g_user.addressBookPrivate ? 0 : 1, 0);
  // The list is made without CreateChild and so gets no dialog font; its rows are drawn in
  // DEFAULT_GUI_FONT. Without LBS_HASSTRINGS each row keeps only its store index.
  b.list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL |
                               LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL,
                           0, 0, 10, 10, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_AB_LIST)),
                           GetModuleHandleA(nullptr), nullptr);
  struct Button {
    int id, text;
    DWORD style;
  } buttons[] = {
      {IDM_AB_SEND_TO, IDS_AB_TO, BS_PUSHBUTTON},
      {IDM_AB_SEND_CC, IDS_AB_CC, BS_PUSHBUTTON},
      {IDM_AB_SEND_BCC, IDS_AB_BCC, BS_PUSHBUTTON},
      {IDC_AB_SORT, IDS_AB_SORT, BS_AUTOCHECKBOX | BS_PUSHLIKE},
      {IDM_AB_MOVE_UP, IDS_AB_MOVE_UP, BS_PUSHBUTTON},
      {IDM_AB_MOVE_DOWN, IDS_AB_MOVE_DOWN, BS_PUSHBUTTON},
      {IDM_ADD_TO_ADDRESS_BOOK, IDS_AB_NEW_CONTACT, BS_PUSHBUTTON},
      {IDM_AB_NEW_GROUP, IDS_AB_NEW_GROUP, BS_PUSHBUTTON},
      {IDM_AB_REMOVE, IDS_AB_REMOVE, BS_PUSHBUTTON},
      {IDM_AB_EDIT, IDS_AB_EDIT, BS_PUSHBUTTON},
      {IDC_AB_HELP, IDS_AB_HELP, BS_PUSHBUTTON},
      {IDOK, IDS_AB_CLOSE, BS_PUSHBUTTON},
  };
  // The Bcc button is made only when one of the three services is present; UpdateMenu removes the
  // menu's Bcc item under the same test.
  const bool bcc = HaveDvn() || HaveNet() || HaveLocal();
  for (const Button& button : buttons) {
    if (button.id == IDM_AB_SEND_BCC && !bcc) continue;
    CreateChild(b, window, "BUTTON", Text(button.text), button.style | WS_TABSTOP, button.id);
  }
  CheckDlgButton(window, IDC_AB_SORT, g_user.addressBookSort ? BST_CHECKED : BST_UNCHECKED);
  // Subclassing gives the list its typing into the find box and its right-button behaviour.
  SubclassAddressList(b.list);
  // Marks the window open in the settings; OnClose clears the mark when the user closes it.
  if (!g_user.addressBookOpen) {
    g_user.addressBookOpen = 1;
    SaveSettings();
  }
  LoadCurrentBook(b);
  Layout(b, window);
}

// itemID -1 is an empty list taking the focus. A change of focus alone only toggles the focus
// rectangle, which DrawFocusRect draws by XOR, so a second call removes it.
void OnDrawItem(const DRAWITEMSTRUCT* d) {
  if (d->itemID == static_cast<UINT>(-1)) return;
  if (!(d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    if (d->itemAction & ODA_FOCUS) DrawFocusRect(d->hDC, &d->rcItem);
    return;
  }
  DrawAddressItem(d, false);
}

// For the context-menu command, which has no click point, the menu opens at the window's top-left
// corner.
void PopupMenuAtOrigin(AddressBookWindow& b, HWND window) {
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  PopupMenuAt(b, origin);
}

// One entry at a time: several selected are refused, none is nothing to do.
void EditSelectedEntry(const AddressBookWindow& b) {
  if (!AddressBookCanEdit()) return;
  const size_t selected = SelectedRows(b).size();
  if (selected > 1) {
    msgwarnid(IDS_AB_EDIT_ONE);
  } else if (selected == 1) {
    // The entry edited is the one at the caret row, with the list as the dialog's owner.
    const int row = static_cast<int>(SendMessageA(b.list, LB_GETCARETINDEX, 0, 0));
    const AddrBookEntry* e = AddressEntryAt(row);
    if (e) EditAddressEntry(b.list, row, IsAddressGroup(*e));
  }
}

// A new contact or group needs the right to edit.
void NewEntry(const AddressBookWindow& b, bool group) {
  if (AddressBookCanEdit()) EditAddressEntry(b.list, -1, group);
}

// Enter presses the focused button; elsewhere it sends to the selection and closes.
void OnEnterKey(const AddressBookWindow& b, HWND window) {
  char cls[16] = "";
  HWND focus = GetFocus();
  if (focus) GetClassNameA(focus, cls, sizeof cls);
  if (focus && IsChild(window, focus) && SameText1252(cls, "Button")) {
    const int button = GetDlgCtrlID(focus);
    SendMessageA(window, WM_COMMAND, button, reinterpret_cast<LPARAM>(focus));
    return;
  }
  SendSelectionTo(b, IDM_AB_SEND_TO);
  SendMessageA(window, WM_COMMAND, IDOK, 0);
}

// The frame's own commands (Print prints the active address book window).
void PassToFrame(int id) {
  // Posted, not sent, so the frame handles the command after this one returns.
  if (g_shell.frame) PostMessageA(g_shell.frame, WM_COMMAND, id, 0);
}

// After most commands the buttons' state is refreshed. Close, a change in the find box, Enter,
// Help and unknown ids return without that refresh; IsWindow guards the refresh in case the
// command has destroyed the window.
void OnCommand(AddressBookWindow& b, HWND window, int id, int code) {
  switch (id) {
    case IDOK: SendMessageA(window, WM_CLOSE, 0, 0); return;
    case IDM_COPY: CopyEntries(b, false); break;
    case IDM_CUT: CopyEntries(b, true); break;
    case IDM_PASTE: PasteEntries(b); break;
    // LB_SETSEL with index -1 selects every row.
    case IDM_SELECT_ALL: SendMessageA(b.list, LB_SETSEL, TRUE, -1); break;
    case IDM_FIND: FindEntry(b, false); break;
    case IDM_SAVE_AS: ExportAddressBookHtml(b); break;
    case IDM_FIND_AGAIN: FindEntry(b, true); break;
    case IDM_PRINT: PassToFrame(IDM_PRINT); break;
    case IDM_CONTEXT_MENU: PopupMenuAtOrigin(b, window); break;
    case IDM_AB_SEND_TO:
    case IDM_AB_SEND_CC:
    case IDM_AB_SEND_BCC: SendSelectionTo(b, id); break;
    case IDM_AB_EDIT: EditSelectedEntry(b); break;
    case IDM_ADD_TO_ADDRESS_BOOK:
    case IDM_AB_NEW_GROUP: NewEntry(b, id == IDM_AB_NEW_GROUP); break;
    case IDM_AB_REMOVE: RemoveSelectedEntries(b); break;
    case IDM_AB_SORT: ToggleSort(b); break;
    case IDM_AB_MOVE_UP: MoveEntries(b, true); break;
    case IDM_AB_MOVE_DOWN: MoveEntries(b, false); break;
    case IDM_PREVIOUS_CONTROL: NextFocus(false); break;
    case IDM_NEXT_CONTROL: NextFocus(true); break;
    case IDC_AB_BOOK:
      if (code == CBN_SELCHANGE) SwitchBooks(b);
      break;
    case IDC_AB_FIND:
      if (code == EN_CHANGE) TypeAhead(b);
      return;
    // A double click on a row sends the selection to To.
    case IDC_AB_LIST:
      if (code == LBN_DBLCLK) SendSelectionTo(b, IDM_AB_SEND_TO);
      break;
    case IDC_AB_SORT:
      if (code == BN_CLICKED) ToggleSort(b);
      break;
    case IDM_ENTER_KEY: OnEnterKey(b, window); return;
    case IDC_AB_HELP: ShowHelp(IDC_AB_HELP, nullptr); return;
    default: return;
  }
  if (IsWindow(window)) AfterCommand(b);
}

// The window cannot be made smaller than 68 horizontal units by 15 vertical base units (30 h).
void SetMinimumSize(MINMAXINFO* info) {
  const Metrics m = DialogMetrics();
  info->ptMinTrackSize.x = 68 * m.bx;
  info->ptMinTrackSize.y = 15 * 2 * m.h;
}

// Over a divider between the headings the pointer offers to move it.
bool OnSetCursor(const AddressBookWindow& b, HWND window, WPARAM wParam, LPARAM lParam) {
  // Only the window's own client area is handled; the children set their own cursors.
  if (reinterpret_cast<HWND>(wParam) != window || LOWORD(lParam) != HTCLIENT) return false;
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(window, &at);
  // During a drag the sizing cursor stays wherever the pointer is.
  if (!b.dragging && !DividerAt(b, at.x)) return false;
  SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  return true;
}

// The drop first moves the divider to the release point, then ends the drag without restoring it.
void DropDividerAt(AddressBookWindow& b, HWND window, int x) {
  DragDividerTo(b, window, x);
  EndDividerDrag(b, window, false);
}

// The row height comes from DEFAULT_GUI_FONT, the font DrawAddressItem uses, and is kept for
// MoveEntries' scrolling.
void OnMeasureItem(AddressBookWindow& b, HWND window, MEASUREITEMSTRUCT* mi) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  b.rowHeight = tm.tmHeight + tm.tmExternalLeading;
  mi->itemHeight = b.rowHeight;
}

// False keeps the window: its book could not be written and the user kept
// the changes.
bool OnClose(AddressBookWindow& b) {
  if (!SaveOrDrop(b)) return false;
  b.closing = true;
  // The user closed it (the program's end leaves it marked open, so the
  // next start opens it again).
  if (!g_app.fatalError && g_user.addressBookOpen) {
    g_user.addressBookOpen = 0;
    SaveSettings();
  }
  return true;
}

// A window destroyed without OnClose (closing false) writes a changed book here without asking,
// and the result is not checked. The store is emptied and its sorted state cleared. The record is
// taken out of the extra bytes before it is deleted, so later messages go to UnmadeBookProc.
void OnDestroy(AddressBookWindow& b, HWND window) {
  if (!b.closing && b.changed) SaveAddressBook(CurrentBookPath().c_str());
  AddressBookStore().SetSize(0, true);
  SetAddressBookSorted(false);
  if (b.brush) DeleteObject(b.brush);
  if (b.dialogFont) DeleteObject(b.dialogFont);
  delete reinterpret_cast<AddressBookWindow*>(SetWindowLongPtrA(window, 0, 0));
}

// Every size change lays the children out again and records the window's place; wParam is not
// used.
void OnSize(const AddressBookWindow& b, HWND window, WPARAM wParam) {
  Layout(b, window);
  KeepWindowPlace(window, kPlacementSlot);
}

// The drag of a divider between the headings; true when it took the message.
bool OnDividerDrag(AddressBookWindow& b, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = static_cast<short>(LOWORD(lParam));
  switch (message) {
    case WM_LBUTTONDOWN: return StartDividerDrag(b, window, x);
    case WM_MOUSEMOVE:
      if (b.dragging) DragDividerTo(b, window, x);
      // A move during a drag updates the divider but is still passed on to DefChildProc.
      return false;
    case WM_LBUTTONUP:
      if (!b.dragging) return false;
      DropDividerAt(b, window, x);
      return true;
    case WM_KEYDOWN:
      if (wParam != VK_ESCAPE || !b.dragging) return false;
      EndDividerDrag(b, window, true);
      return true;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the drag ends where it was.
      if (b.dragging) EndDividerDrag(b, window, true);
      return false;
    default: return false;
  }
}

// Enables and checks the window's buttons and, when given, the menu's items.
void UpdateMenu(AddressBookWindow& b, HMENU menu) {
  // Each row enables its button when the window has one, and its menu item when a menu is given.
  // Cut, Copy and Paste also set the toolbar. Move Up and Move Down are off while sorting is on,
  // and the Bcc item is deleted from the given menu when no service offers it.
  const bool canEdit = AddressBookCanEdit();
  const int n = AddressBookStore().Count();
  const bool sel = SendMessageA(b.list, LB_GETSELCOUNT, 0, 0) > 0;
  const bool sorting = g_user.addressBookSort != 0;
  const bool haveBcc = HaveDvn() || HaveNet() || HaveLocal();
  if (menu && !haveBcc) DeleteMenu(menu, IDM_AB_SEND_BCC, MF_BYCOMMAND);
  // Paste is offered only when the book's own format is on the clipboard; plain text does not
  // count.
  const bool clip = s_clipFormat && IsClipboardFormatAvailable(s_clipFormat);
  struct Row {
    int id;
    bool on;
  } rows[] = {
      {IDM_AB_SEND_TO, n > 0},
      {IDM_AB_SEND_CC, n > 0},
      {IDM_AB_SEND_BCC, n > 0},
      {IDC_AB_SORT, canEdit && n >= 2},
      {IDM_AB_SORT, canEdit && n >= 2},
      {IDM_AB_MOVE_UP, canEdit && n >= 2 && !sorting},
      {IDM_AB_MOVE_DOWN, canEdit && n >= 2 && !sorting},
      {IDM_ADD_TO_ADDRESS_BOOK, canEdit},
      {IDM_AB_EDIT, canEdit && n > 0},
      {IDM_AB_NEW_GROUP, canEdit && n > 0},
      {IDM_AB_REMOVE, canEdit && n > 0},
      {IDM_CUT, canEdit && sel},
      {IDM_COPY, sel},
      {IDM_PASTE, canEdit && clip},
  };
  for (const Row& r : rows) {
    if (HWND c = GetDlgItem(b.window, r.id)) EnableWindow(c, r.on);
    if (menu) EnableMenuItem(menu, r.id, MF_BYCOMMAND | (r.on ? MF_ENABLED : MF_GRAYED));
    if (r.id == IDM_CUT || r.id == IDM_COPY || r.id == IDM_PASTE) g_shellOps.setToolbarState(r.id, r.on);
  }
  if (menu) CheckMenuItem(menu, IDM_AB_SORT, MF_BYCOMMAND | (sorting ? MF_CHECKED : MF_UNCHECKED));
}

// The window before its WM_CREATE made its record (and after WM_DESTROY).
LRESULT UnmadeBookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: OnCreate(window); return 0;
    case WM_GETMINMAXINFO: SetMinimumSize(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    default: return DefChildProc(window, message, wParam, lParam);
  }
}

// Every message finds its record through State; without one it goes to UnmadeBookProc. Handled
// messages mostly fall through to DefChildProc, except those that must not, such as painting,
// erasing and commands.
LRESULT CALLBACK AddressBookWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  AddressBookWindow* state = State(window);
  if (!state) return UnmadeBookProc(window, message, wParam, lParam);
  AddressBookWindow& b = *state;
  switch (message) {
    case WM_SIZE: OnSize(b, window, wParam); break;
    case WM_MOVE:
      KeepWindowPlace(window, kPlacementSlot);
      break;
    case WM_GETMINMAXINFO: SetMinimumSize(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_PAINT: Paint(b, window); return 0;
    // Erasing is skipped, since Paint fills the whole client area.
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR:
      if (OnSetCursor(b, window, wParam, lParam)) return TRUE;
      break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_KEYDOWN:
    case WM_CAPTURECHANGED:
      if (OnDividerDrag(b, window, message, wParam, lParam)) return 0;
      break;
    case WM_SETFOCUS:
      // The focus given to the window goes on to the list.
      if (b.list) SetFocus(b.list);
      return 0;
    case WM_MEASUREITEM: OnMeasureItem(b, window, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); return TRUE;
    case WM_DRAWITEM: OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      // The brush is the record's, made in OnCreate and deleted in OnDestroy.
      return reinterpret_cast<LRESULT>(b.brush);
    case WM_INITMENUPOPUP: UpdateMenu(b, reinterpret_cast<HMENU>(wParam)); break;
    case WM_COMMAND: OnCommand(b, window, LOWORD(wParam), HIWORD(wParam)); return 0;
    // Refuses the end of the session when the book can be neither written nor dropped.
    case WM_QUERYENDSESSION: return SaveOrDrop(b) ? TRUE : FALSE;
    case WM_CLOSE:
      // Returning 0 keeps the window; otherwise DefChildProc goes on to destroy it.
      if (!OnClose(b)) return 0;
      break;
    case WM_DESTROY: OnDestroy(b, window); break;
    default: break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

HWND AddressBookWindowOfShell() {
  const AddressBookWindow* b = OpenBook();
  return b ? b->window : nullptr;
}

}  // namespace

std::string CurrentBookPath() {
  // The path depends on the data directory, the user's name and the private option.
  return AddressBookPathFor(g_app.dataDir, g_app.userName, g_user.addressBookPrivate != 0);
}

// The personal book can always be edited; the public one needs the address book right.
bool AddressBookCanEdit() { return g_user.addressBookPrivate || HasRight(RIGHT_ADDRESS_BOOK); }

// The list outlives the book's record by a few messages (and a dialog's list
// has none): without it the typing and the right button still work.
LRESULT CALLBACK AddressListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  // The list's own procedure is kept in the property; a list without it is handled by
  // DefWindowProcA.
  auto original = reinterpret_cast<WNDPROC>(GetPropA(list, kListProcProperty));
  if (!original) return DefWindowProcA(list, message, wParam, lParam);
  HWND parent = GetParent(list);
  // Only the book window's own list gets a record, so a dialog's list has no divider Escape and no
  // pop-up menu.
  AddressBookWindow* b = parent && parent == BookWindow() ? State(parent) : nullptr;
  switch (message) {
    case WM_KEYDOWN:
      // Escape while a divider is dragged puts it back.
      if (wParam != VK_ESCAPE || !b || !b->dragging) break;
      EndDividerDrag(*b, parent, true);
      return 0;
    case WM_CHAR:
      // Control characters other than backspace stay with the list.
      if (wParam < 32 && wParam != VK_BACK) break;
      TypeIntoFind(list, wParam, lParam);
      return 0;
    case WM_RBUTTONDOWN:
      if (OnListRightButtonDown(list, lParam)) return 0;
      break;
    case WM_RBUTTONUP:
      if (!b) break;
      PopupMenuAtClick(*b, list, lParam);
      return 0;
    case WM_NCDESTROY:
      // Taking out the property and putting the list's own procedure back before passing on
      // WM_NCDESTROY, the last message the list receives.
      RemovePropA(list, kListProcProperty);
      SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      break;
    default: break;
  }
  return CallWindowProcA(original, list, message, wParam, lParam);
}

void SubclassAddressList(HWND list) {
  // The property marks a list already subclassed, so a second call changes nothing.
  if (!list || GetPropA(list, kListProcProperty)) return;
  auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list, GWLP_WNDPROC));
  SetPropA(list, kListProcProperty, reinterpret_cast<HANDLE>(original));
  SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AddressListProc));
}

// Selects only the given row and scrolls the list when the row lies below the view: the top
// becomes row - rows, which makes it the last fully visible row. With 16-pixel rows in 160 pixels,
// rows = 9; from top 0, row 15 gives a new top of 6, showing 6..15.
bool SelectOnlyItem(HWND list, int row) {
  if (!list) return false;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // Row count is one past the last row: there is nothing to select there.
  if (row < 0 || row >= count) return false;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, row);
  SendMessageA(list, LB_SETCARETINDEX, row, FALSE);
  RECT client;
  GetClientRect(list, &client);
  const int height = std::max(1, static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)));
  // One less than the rows that fit, so the selected row ends at the bottom of the view rather
  // than past it.
  const int rows = std::max(0, static_cast<int>(client.bottom / height) - 1);
  const int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
  if (top + rows < row)
    SendMessageA(list, LB_SETTOPINDEX, row <= rows ? 0 : row - rows, 0);
  else if (row == 0)
    SendMessageA(list, LB_SETTOPINDEX, 0, 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return true;
}

void DrawAddressItem(const DRAWITEMSTRUCT* d, bool nameOnly) {
  // The row's item data is its store index; an index the store lacks draws nothing, background
  // included.
  const AddrBookEntry* e = AddressEntryAt(static_cast<int>(d->itemData));
  if (!e) return;
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  HDC dc = d->hDC;
  FillRect(dc, &d->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // The row's mark, a group or a contact, on the row's background.
  static HBITMAP marks[2] = {LoadBitmapA(GetModuleHandleA(nullptr), "ab_cont"),
                             LoadBitmapA(GetModuleHandleA(nullptr), "ab_group")};
  if (HBITMAP mark = marks[IsAddressGroup(*e) ? 1 : 0]) {
    BITMAP size{};
    GetObjectA(mark, sizeof size, &size);
    HDC from = CreateCompatibleDC(dc);
    HGDIOBJ was = SelectObject(from, mark);
    // The mark is centred vertically in the row and drawn with magenta as its transparent colour.
    const int y = d->rcItem.top + (d->rcItem.bottom - d->rcItem.top - size.bmHeight) / 2;
    GdiTransparentBlt(dc, d->rcItem.left + 2, y, size.bmWidth, size.bmHeight, from, 0, 0, size.bmWidth, size.bmHeight,
                      RGB(255, 0, 255));
    SelectObject(from, was);
    DeleteDC(from);
  }
  const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  const int bx = DialogMetrics().bx;
  const int email = static_cast<int>(g_user.addressBookEmail), notes = static_cast<int>(g_user.addressBookNotes);
  RECT r = d->rcItem;
  // The name starts at a fixed 19 pixels, to the right of the mark.
  r.left = 19;
  // The name stops short of the addresses, which begin one dialog unit
  // before the column position (the list's own left edge).
  if (!nameOnly) r.right = email - bx - 4;
  DrawTextA(dc, e->name, -1, &r, flags);
  if (!nameOnly) {
    const std::string shown = ShownAddresses(e->addresses);
    // The column positions are window coordinates and the list begins bx pixels in, so bx is taken
    // off to place the text in the row's own coordinates.
    RECT a = {email - bx, d->rcItem.top, notes - bx - 4, d->rcItem.bottom};
    DrawTextA(dc, shown.c_str(), -1, &a, flags);
    RECT n = {notes - bx, d->rcItem.top, d->rcItem.right, d->rcItem.bottom};
    DrawTextA(dc, e->notes, -1, &n, flags);
  }
  SelectObject(dc, old);
  if (d->itemState & ODS_FOCUS) DrawFocusRect(dc, &d->rcItem);
}

void UpdateAddressBookMenu(HMENU menu) {
  if (AddressBookWindow* b = OpenBook()) UpdateMenu(*b, menu);
}

void OpenAddressBook() {
  // An open window is brought forward and restored from an icon rather than made again.
  if (const AddressBookWindow* b = OpenBook()) {
    FocusIfActive(b->window);
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b->window), 0);
    if (IsIconic(b->window)) ShowWindow(b->window, SW_RESTORE);
    return;
  }
  if (!g_shell.mdiClient) return;
  // Registering the same name again gives the same format id, so registering on every new window
  // is harmless.
  s_clipFormat = RegisterClipboardFormatA("402_ADDRESSBOOK");
  const WindowPlacement& p = g_windowPlacements[kPlacementSlot];
  // A saved place is used only when it has a positive size and a real left position.
  const bool saved = p.width > 0 && p.height > 0 && p.left != CW_USEDEFAULT;
  MDICREATESTRUCTA create = {kBookClass,
                             loadstr(IDS_AB_TITLE),
                             GetModuleHandleA(nullptr),
                             saved ? p.left : CW_USEDEFAULT,
                             saved ? p.top : CW_USEDEFAULT,
                             saved ? p.width : CW_USEDEFAULT,
                             saved ? p.height : CW_USEDEFAULT,
                             WS_CLIPCHILDREN,
                             0};
  HWND window =
      reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  if (!window) return;
  UpdateAddressBookMenu(nullptr);
  // The main menu is rebuilt once the book window exists.
  if (g_shell.frame) g_serviceConfigHooks.rebuildMainMenu();
}

HWND AddressBookList() {
  const AddressBookWindow* b = OpenBook();
  return b ? b->list : nullptr;
}

int AddressPopupMenuSize(int screenHeight, int menuBarHeight) {
  // The pop-up's size is screen height * 7 / menu bar height / 10, at least 10 and at most the id
  // range. A 768-pixel screen with 19-pixel menu items gives 5376 / 19 = 282 and so 28 entries. A
  // zero menu height gives 10.
  const int rows = menuBarHeight > 0 ? 7 * screenHeight / menuBarHeight : 0;
  const int n = rows / 10;
  // One command per entry, and no more commands than the range holds.
  return std::min(std::max(n, 10), IDM_AB_LAST_ENTRY - IDM_AB_FIRST_ENTRY + 1);
}

// Paste is enabled only when plain text is on the clipboard. The book's first entries follow with
// ids IDM_AB_FIRST_ENTRY + i for store index i, and "More..." is added when the book has more
// entries than fit.
HMENU BuildAddressPopupMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  const int count = AddressBookStore().Count();
  const int n = AddressPopupMenuSize(GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CYMENU));
  AppendMenuA(menu, MF_STRING | (IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED), IDM_PASTE,
              Text(IDS_AB_POPUP_PASTE));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < std::min(n, count); ++i) {
    const AddrBookEntry* e = AddressEntryAt(i);
    // A '&' in a name is text, not the item's mnemonic.
    std::string label;
    // Each '&' in a name is doubled so that the menu shows it; a missing entry gives an empty
    // label.
    for (const char* c = e ? e->name : ""; *c; ++c) label += *c == '&' ? std::string("&&") : std::string(1, *c);
    AppendMenuA(menu, MF_STRING, IDM_AB_FIRST_ENTRY + i, label.c_str());
  }
  if (count > n) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_ADDRESS_BOOK, Text(IDS_AB_POPUP_MORE));
  }
  return menu;
}

void AddressPopupMenu(HWND control, POINT client) {
  // With the window closed the book is loaded into the store, and it stays there for the command
  // that is chosen.
  if (!OpenBook() && !LoadAddressBook(CurrentBookPath().c_str())) return;
  if (AddressBookStore().Count() == 0) return;
  HWND editor = ActiveEditor();
  HMENU menu = BuildAddressPopupMenu();
  if (!menu) return;
  POINT screen = client;
  ClientToScreen(control, &screen);
  // The active editor, when there is one, owns the menu, so the chosen command goes to it as
  // WM_COMMAND; otherwise the control does.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, editor ? editor : control, nullptr);
  DestroyMenu(menu);
}

namespace {

// The active editor's field that the user is in: Bcc or Cc when it has the
// focus, else To.
int FieldByFocus(HWND editor) {
  HWND focus = GetFocus();
  // Bcc is tested before Cc, and any other focus gives To.
  if (focus && focus == GetDlgItem(editor, ID_EDITOR_BCC)) return ID_EDITOR_BCC;
  if (focus && focus == GetDlgItem(editor, ID_EDITOR_CC)) return ID_EDITOR_CC;
  return ID_EDITOR_TO;
}

// Entry `index`'s recipients to the active editor's field by focus.
bool SendEntryToEditor(int index) {
  // Fails when there is no active editor or no entry at index; otherwise the entry's recipients go
  // to the field chosen by the focus.
  HWND editor = ActiveEditor();
  if (!editor || !AddressEntryAt(index)) return false;
  BeginAddressExpansion();
  ExpandAddressEntry(index);
  const std::string text = FinishAddressExpansion();
  SendMessageA(editor, WM_ADDRECIPIENTS, FieldByFocus(editor), reinterpret_cast<LPARAM>(text.c_str()));
  setstatusid(kAddedStatus);
  return true;
}

}  // namespace

void AddEntryToEditor(int index) { SendEntryToEditor(index); }

bool CompleteFieldNickname(HWND edit) {
  // At most 4095 characters of the field are read, and a field shorter than 2 characters completes
  // nothing.
  char text[4096] = "";
  GetWindowTextA(edit, text, sizeof text);
  size_t typedAt = 0;
  if (strlen(text) < 2) return false;
  // The book is loaded only when the window is closed and the store empty.
  if (!OpenBook() && AddressBookStore().Count() == 0 && !LoadAddressBook(CurrentBookPath().c_str())) return false;
  const int index = CompleteNickname(text, &typedAt);
  if (index < 0 || !ActiveEditor()) return false;
  const size_t oldLength = strlen(text);
  // The typed name gives way to the contact's recipients, which the editor
  // adds to the field's list and shows.
  text[typedAt] = 0;
  SetWindowTextA(edit, text);
  SetFocus(edit);
  if (!SendEntryToEditor(index)) return false;
  const int newLength = GetWindowTextLengthA(edit);
  // The part past what was typed is the suggestion.
  SendMessageA(edit, EM_SETSEL, std::min(oldLength, static_cast<size_t>(newLength)), newLength);
  SetFocus(edit);
  return true;
}

void ExpandFieldNicknames(HWND edit) {
  if (!edit) return;
  const int length = GetWindowTextLengthA(edit);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(edit, &text[0], length + 1);
  // Cut back to the length actually read.
  text.resize(strlen(text.c_str()));
  // Without a '&' there is no nickname to expand, and the book is not loaded.
  if (text.find('&') == std::string::npos) return;
  if (!OpenBook() && AddressBookStore().Count() == 0 && !LoadAddressBook(CurrentBookPath().c_str())) return;
  size_t limit = static_cast<size_t>(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0));
  // A limit of 0 from EM_GETLIMITTEXT becomes 30000.
  if (limit == 0) limit = 30000;
  const std::string before = text;
  // The field is set only when the expansion succeeded and changed the text.
  if (ExpandNicknames(text, limit) && text != before) SetWindowTextA(edit, text.c_str());
}

// Does nothing while the window is closed.
void AddressBookRefill() {
  if (AddressBookWindow* b = OpenBook()) Refill(*b);
}

// Does nothing while the window is closed.
void AddressBookChanged() {
  if (AddressBookWindow* b = OpenBook()) b->changed = true;
}

WNDPROC AddressBookClassProcedure() { return AddressBookWndProc; }

void ImportVCard(const char* path) {
  if (!AddressBookCanEdit()) return;
  std::string card;
  // Only a file that cannot be opened (readFile's -1) stops here; a read error (0) still goes on
  // with what was read.
  if (g_addrBookHooks.readFile(path, &card) < 0) return;
  const std::string book = CurrentBookPath();
  AddressBookWindow* b = OpenBook();
  if (!b && !LoadAddressBook(book.c_str())) return;
  int stored = -1;
  // With the window open, the book is marked changed and a sorted book is rebuilt, since the card
  // may land among the rows; an unsorted one gains one row for index stored. With the window
  // closed, the file is written at once.
  if (ImportVCardText(card, &stored) == VCardImport::Added) {
    if (b) {
      b->changed = true;
      if (AddressBookSorted()) {
        Refill(*b);
      } else {
        SendMessageA(b->list, LB_ADDSTRING, 0, stored);
      }
      SelectOnlyItem(b->list, stored);
      AfterCommand(*b);
    } else {
      SaveAddressBook(book.c_str());
    }
  }
  // A book loaded only for the import is emptied again.
  if (!b) AddressBookStore().SetSize(0, true);
}

void MessageSenders(long number, CAddrList* list) {
  list->FromReplyHeaders(number, "From:", "net", false);
  list->FromReplyHeaders(number, "Reply-To:", "net", true);
  // Only two entries with the same address, compared without case, are reduced to one.
  if (list->Count() == 2 && SameText1252(list->At(0)->address, list->At(1)->address)) list->RemoveAt(1);
  // The author text is used only when both headers gave nothing and the message can be read from
  // the open topic's log.
  if (list->Count() > 0 || !g_topic.log || !scanmsg(number)) return;
  MessageHeader header;
  // The header read at the cached offset must be that message's and must name an author.
  if (ReadMessageStartAt(g_logReader, g_topic.cachedOffset, &header) != number || !header.author[0]) return;
  list->Parse(header.author, false);
  char source[SERVICE_KEY_MAX + 1] = "";
  getservice(source, g_topic.openName);
  list->QualifyAddresses(source, "net");
}

int AddSenderOfMessage(long number) {
  // Returns 0 when the book cannot be edited, the message cannot be scanned or its first sender
  // has no address.
  if (!AddressBookCanEdit() || !scanmsg(number)) return 0;
  CAddrList senders;
  MessageSenders(number, &senders);
  const AddrListEntry* first = senders.Count() > 0 ? senders.At(0) : nullptr;
  if (!first || !first->address[0]) return 0;
  char name[kAddrNameMax + 1];
  if (first->name[0]) {
    StrCopyN(name, first->name, sizeof name - 1);
  } else {
    const char* at = strchr(first->address, '@');
    const size_t length = at ? static_cast<size_t>(at - first->address) : strlen(first->address);
    // A sender without a name gets the text of the address before any '@', bounded by %.* to
    // kAddrNameMax characters.
    snprintf(name, sizeof name, "%.*s", static_cast<int>(std::min(length, kAddrNameMax)), first->address);
  }
  NameCase(name);
  // A name left empty after NameCase, or one the book already has, adds nothing.
  if (!name[0] || FindAddressName(name) >= 0) return 0;
  AddrBookEntry entry;
  SetAddressEntry(&entry, name, "", first->address);
  const int at = AddAddressEntry(entry);
  if (at < 0) return 0;
  if (AddressBookWindow* b = OpenBook()) {
    b->changed = true;
    // An open window gains a row only while unsorted; a sorted book's rows are rebuilt by the
    // caller, as ScanSelectedFolders does at its end.
    if (!AddressBookSorted()) SendMessageA(b->list, LB_ADDSTRING, 0, at);
  }
  return 1;
}

namespace {

// The folder name as the scan dialog shows it: capital initials, '&' doubled
// for the static control, a news folder's "/." dropped and its '/' a '.'.
std::string ScanFolderLabel(const ConfRec& rec) {
  char name[sizeof rec.name];
  StrCopyN(name, rec.name, sizeof name - 1);
  FixNameCase(name);
  std::string shown = name;
  if (isnewsfolder(rec.name) && !ismailfolder(rec.name)) {
    // In a news folder the first "/." is dropped and then the first '/' becomes '.'.
    const size_t dot = shown.find("/.");
    if (dot != std::string::npos) shown.erase(dot, 2);
    const size_t slash = shown.find('/');
    if (slash != std::string::npos) shown[slash] = '.';
  }
  std::string doubled;
  // Each '&' is doubled so that the static control shows it rather than underlining the next
  // character.
  for (char c : shown) doubled += c == '&' ? std::string("&&") : std::string(1, c);
  return doubled;
}

// The senders of every message of the message base window's selected
// folders; the open topic is open again afterwards. Cancel in the progress
// dialog stops after the message being read.
void ScanSelectedFolders() {
  // Nothing is scanned when the progress dialog cannot be made.
  if (!CreateScanDialog(Text(IDS_AB_SCAN_TITLE))) return;
  BeginWait();
  // Busy: the frame's timer leaves the folders alone while the scan opens them.
  ++g_app.busyCount;
  const DWORD start = GetTickCount();
  DWORD shownSeconds = 0;
  char openBefore[sizeof g_topic.openName];
  StrCopyN(openBefore, g_topic.openName, sizeof openBefore - 1);
  // The selected folders' names are gathered before any folder is opened.
  std::vector<std::string> folders;
  for (int i = 0; i < Conferences.Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (rec && InScope(*rec, kScopeSelected)) folders.push_back(rec->name);
  }
  long done = 0;
  const long range = static_cast<long>(folders.size());
  ScanSetProgress(0, range);
  for (const std::string& folder : folders) {
    // Cancel is checked before each folder and before each message; PumpMessages lets the dialog's
    // Cancel button be seen during the scan.
    if (g_app.cancelTask) break;
    if (OpenFolderTopic(folder.c_str())) {
      for (int i = 0; i < Conferences.Count(); ++i) {
        const auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
        if (rec && SameText1252(rec->name, folder.c_str())) ScanSetText(IDC_SCAN_FOLDER, ScanFolderLabel(*rec).c_str());
      }
      std::vector<long> numbers;
      // The message numbers are gathered from the open folder's index before any sender is added.
      for (int m = 0; m < LogCva.Count(); ++m) numbers.push_back(static_cast<const MsgIndexRec*>(LogCva.At(m))->number);
      for (long number : numbers) {
        PumpMessages();
        if (g_app.cancelTask) break;
        AddSenderOfMessage(number);
        // The elapsed time is redrawn only when its whole seconds change.
        const DWORD seconds = (GetTickCount() - start) / 1000;
        if (seconds != shownSeconds) {
          shownSeconds = seconds;
          ScanShowElapsed(start);
        }
      }
      // Each folder's log is closed before the next is opened.
      logclose();
    }
    ScanSetProgress(++done, range);
  }
  AddressBookWindow* b = OpenBook();
  // Senders added to a sorted book were not added as rows, so its rows are rebuilt once here.
  if (b && AddressBookSorted()) Refill(*b);
  // The topic that was open before the scan is opened again.
  if (openBefore[0]) OpenFolderTopic(openBefore);
  --g_app.busyCount;
  DestroyScanDialog();
  // The cancel flag is reset so that the next task does not start out cancelled.
  g_app.cancelTask = false;
  EndWait();
}

}  // namespace

void AddToAddressBook() {
  if (!AddressBookCanEdit()) return;
  const std::string book = CurrentBookPath();
  // With the window closed the book is loaded for this call, and it is written and emptied
  // afterwards.
  if (!OpenBook() && !LoadAddressBook(book.c_str())) return;
  HWND active =
      g_shell.mdiClient ? reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  HWND messageBase = g_browserOps.mbwWindow();
  // Unless the message base window is the active MDI child, the new-contact dialog opens; with it
  // active, the user is asked before its selected folders are scanned.
  if (!active || active != messageBase) {
    if (EditAddressEntry(GetFocus(), -1, false)) AddressBookChanged();
  } else if (askyesnoid(IDS_AB_SCAN_QUESTION)) {
    ScanSelectedFolders();
  }
  if (!OpenBook()) {
    SaveAddressBook(book.c_str());
    AddressBookStore().SetSize(0, true);
  }
}

int FillAddressCombo(HWND combo, bool dvnOnly) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  const bool open = OpenBook() != nullptr;
  // Returns 0 when the book cannot be loaded or has no entries.
  if (!open && !LoadAddressBook(CurrentBookPath().c_str())) return 0;
  if (AddressBookStore().Count() == 0) return 0;
  char domain[128] = "", shortDomain[128] = "";
  g_addrListHooks.mailDomains("dvn", domain, shortDomain, sizeof domain);
  for (int i = 0; i < AddressBookStore().Count(); ++i) {
    const AddrBookEntry* e = AddressEntryAt(i);
    // Entries for which AddressComboItem gives an empty text are left out, which with dvnOnly
    // keeps only the Dravenet contacts.
    const std::string item = e ? AddressComboItem(*e, domain, dvnOnly) : std::string();
    if (!item.empty()) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  // A book loaded only to fill the box is emptied again.
  if (!open) AddressBookStore().SetSize(0, true);
  // The current message's sender is chosen when the box offers it.
  if (g_topic.log && g_browser.currentMessage > 0) {
    char service[32] = "";
    getservice(service, g_topic.openName);
    CAddrList from;
    from.FromReplyHeaders(g_browser.currentMessage, "From:", service, false);
    if (from.Count() > 0) {
      const AddrListEntry* sender = from.At(0);
      char text[256];
      // The sender is written as "name <address>" when the address has an '@', else as "name
      // [address]", and is chosen only when a box item matches that text exactly.
      snprintf(text, sizeof text, strchr(sender->address, '@') ? "%s <%s>" : "%s [%s]", sender->name, sender->address);
      const LRESULT at =
          SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
      if (at != CB_ERR) SendMessageA(combo, CB_SETCURSEL, at, 0);
    }
  }
  return 1;
}

void AddAddressBookWindowClass(WindowClassProcs& procs) { procs.addressBook = AddressBookWndProc; }

WrxLinkHooks ProgramWrxLinkHooks() {
  WrxLinkHooks hooks = kDefaultWrxLinkHooks;
  // The default link hooks, with a card's import going into the current book through ImportVCard.
  hooks.importCard = ImportVCard;
  return hooks;
}

void AddAddressBookOperations(ComposeOps& ops) {
  // The compose operations' scan, window lookup and open commands are served by this window's
  // functions.
  ops.ScanForAddresses = AddToAddressBook;
  ops.addressBookWindow = AddressBookWindowOfShell;
  ops.OpenAddressBook = OpenAddressBook;
}
