// The Bookmark Manager ("Carrow Porter"): the current set's messages of every
// folder, one line each, with the set box and the buttons that view, remove,
// mark, import and export them. One window at a time.
#include <windows.h>

#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "browser/bookmarks.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/find.h"
#include "browser/list_window.h"
#include "browser/name_text.h"
#include "browser/message_actions.h"
#include "browser/thread_list.h"
#include "browser/browser_state.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/clipboard.h"
#include "core/folder_lookup.h"
#include "core/folder_names.h"
#include "core/help.h"
#include "core/resstr.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/text1252.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/msg_fields.h"
#include "msgbase/service_config.h"
#include "msgbase/side_folder.h"
#include "msgbase/topic_index.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_info.h"
#include "resources/browser_ids.h"
#include "resources/command_ids.h"

namespace {

// The window class name. FindMdiChild uses it to find the one open manager.
constexpr char kClass[] = "Carrow Porter";
// The manager's record, reached from its window.
struct BookmarkManager {
  HFONT titleFont = nullptr;  // the first line of each item
  HWND previous = nullptr;    // the child that was active before the manager
};
// The record is set by Create and detached by OnDestroy, so it is null before creation and after
// destruction.
BookmarkManager* ManagerOf(HWND window) { return WindowRecord<BookmarkManager>(window); }

struct Button {
  int id;
  const char* text;
};
// The column beside the list, top to bottom.
const Button kColumn[] = {
    {IDC_BMK_VIEW, "&View"},      {IDC_BMK_REMOVE, "&Remove"}, {IDC_BMK_MARK_AS, "&Mark As..."},
    {IDM_SAVE_AS, "Save &As..."}, {IDM_PRINT, "&Print..."},    {IDM_COPY, "Cop&y"},
    {IDC_BMK_EXPORT, "&Export..."}, {IDC_BMK_IMPORT, "&Import..."},
};
// The set buttons at the right of the top row, and Help and Close at the bottom.
const Button kSetButtons[] = {
    {IDC_BMK_NEW_SET, "&New Set"}, {IDC_BMK_RENAME, "R&ename Set"}, {IDC_BMK_CLEAR_SET, "&Clear Set"}};
const Button kBottom[] = {{IDC_BMK_HELP, "&Help"}, {IDOK, "Cl&ose"}};

// This slot of g_windowPlacements keeps the manager's place. SavePlacement writes it and
// OpenBookmarkManager reads it.
constexpr int kBookmarkManagerSlot = 17;

// In named-set mode a set exists only while it has a name, New Set is shown, and Clear Set becomes
// Delete Set.
bool NamedSets() { return (g_main.reserved & kReservedNamedSets) != 0; }

HWND Item(HWND window, int id) { return GetDlgItem(window, id); }
// Declared ahead because FillList and Remove call it before its definition.
void UpdateBookmarkManagerControls(HWND window);

// A list line: "folder\t%08ld\tauthor\tsubject".
std::string ManagerLine(const char* folder, long number, const char* author, const char* subject) {
  const std::string who = BookmarkListAuthor(folder, author);
  char line[400];
  // The number is zero-padded to eight digits, so the sorted list box orders a folder's lines by
  // number. It also gives LineAt and BookmarkManagerMarked a fixed prefix. For example, folder
  // "abc" with number 42 gives "abc\t00000042\t...". The 400-byte buffer cuts longer lines.
  std::snprintf(line, sizeof line, "%s\t%08ld\t%s\t%s", folder, number, who.c_str(), subject);
  return line;
}

// Off while a command walks the manager's own lines.
bool s_managerUpdates = true;

// While the list fills, the folders' opening and closing let window messages
// through: Escape or Close then stops the fill instead of taking the window
// away from under it.
bool s_filling = false, s_stopFilling = false;

// Between bookmarks of a fill the windows paint, and a waiting Escape stops it.
bool FillGoesOn() {
  // Paint messages are dispatched so the windows redraw during a long fill. Every other message
  // stays queued.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);
  // The first queued keydown is only peeked at. Just an Escape is removed, so other keys wait for
  // the normal loop.
  if (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) && msg.wParam == VK_ESCAPE) {
    PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
    // CloseOrStopFill sets the same flag when Close or Escape reaches the window through another
    // path.
    s_stopFilling = true;
  }
  return !s_stopFilling;
}

// "folder\t%08ld\tauthor\tsubject" for each bookmark of the current set
// whose folder's thread file gives its summary, read beside the open folder.
// A summary that cannot be read (the thread file being rebuilt by another
// instance) leaves the line out but keeps the bookmark.
std::vector<std::string> CurrentSetLines() {
  // The current set's pairs, grouped per folder in table order. Numbers of zero or below are left
  // out.
  std::vector<std::pair<std::string, std::vector<long>>> folders;
  for (const BookmarkTable::Folder& folder : Bookmarks().folders()) {
    std::vector<long> numbers;
    for (const BookmarkTable::Pair& pair : folder.pairs)
      if (pair.number > 0 && (pair.mask & CurrentSetBit())) numbers.push_back(pair.number);
    if (!numbers.empty()) folders.emplace_back(folder.name, numbers);
  }
  std::vector<std::string> lines;
  // With nothing to show, no folder is touched and the fill flags stay as they were.
  if (folders.empty()) return lines;
  // Both flags are set before any folder is opened, because opening can dispatch messages that
  // reach CloseOrStopFill.
  s_filling = true;
  s_stopFilling = false;
  // A folder never opened has no index or thread file yet, which only its
  // opening as the topic builds: those folders alone are opened, once, and
  // the reading position comes back afterwards.
  bool moved = false;
  // The reading position is saved only once, before the first folder that must be opened as the
  // topic. It is restored after the loop.
  TopicPosition position;
  bool stopped = false;
  for (const auto& [name, numbers] : folders) {
    if (stopped || s_stopFilling) break;
    CFolder side;
    // A folder that cannot be opened on the side is skipped. Its bookmarks stay in the table.
    if (!side.Open(name.c_str())) continue;
    if (!side.HasIndex() || !side.HasThreadFile()) {
      if (!moved) {
        position = SaveTopicPosition();
        if (g_topic.log) logclose();
        moved = true;
      }
      // The MaintenanceRun lives for the rest of this branch, around the topic opening that builds
      // the missing files.
      MaintenanceRun quiet;
      // Only a result of 1 counts as opened. The topic is then closed again, and the side folder
      // is reopened so it sees the new index and thread file.
      if (OpenFolderTopic(name.c_str()) != 1) continue;
      logclose();
      if (!side.Open(name.c_str())) continue;
    }
    for (long number : numbers) {
      // Until the first line exists the check is skipped. After that, each bookmark first lets
      // paints through and can be stopped by Escape.
      if (!lines.empty() && !FillGoesOn()) {
        stopped = true;
        break;
      }
      char author[CFolder::kAuthorSize] = "", subject[CFolder::kSubjectSize] = "";
      // Any GetSummary result other than 1 leaves just this line out. The bookmark itself is not
      // touched.
      if (side.GetSummary(number, author, sizeof author, subject, sizeof subject) != 1) continue;
      if (!author[0] && !subject[0]) continue;
      lines.push_back(ManagerLine(name.c_str(), number, author, subject));
    }
  }
  s_filling = false;
  // The topic is put back only when this fill closed it.
  if (moved) RestoreTopicPosition(position);
  return lines;
}

// The total is the list box's count. It counts the lines that could be read, which can be fewer
// than the set's bookmarks.
void ShowTotal(HWND window) {
  char text[64];
  std::snprintf(text, sizeof text, "(Total: %ld)",
                static_cast<long>(SendMessageA(Item(window, kBmkListId), LB_GETCOUNT, 0, 0)));
  SetWindowTextA(Item(window, IDC_BMK_TOTAL), text);
}

// Rebuilds the list from the current set, selects its first line, then updates the total and the
// buttons to match the new count.
void FillList(HWND window) {
  HWND list = Item(window, kBmkListId);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // An empty table skips the wait cursor and the folder walk, but still clears the list and
  // updates the total.
  if (!Bookmarks().folders().empty()) {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // Redraw is off while lines are added one by one, so the sorted list box repaints once when
    // redraw comes back on.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    for (const std::string& line : CurrentSetLines())
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    SetCursor(previous);
  }
  if (SendMessageA(list, LB_GETCOUNT, 0, 0) > 0) {
    // In this multi-select list, LB_SETSEL selects row 0, and the caret goes to it too. This gives
    // View, which uses the caret, and Remove, which uses the selection, a line to act on.
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    SendMessageA(list, LB_SETCARETINDEX, 0, FALSE);
  }
  InvalidateRect(list, nullptr, TRUE);
  ShowTotal(window);
  UpdateBookmarkManagerControls(window);
}

// The browser's list is invalidated without erasing, so its bookmark marks follow the table. The
// status bar is repainted as well.
void RefreshMarks() {
  if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
  RepaintStatusBar();
}

// The folder and number of a list line.
bool LineAt(HWND window, int row, std::string* folder, long* number) {
  HWND list = Item(window, kBmkListId);
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, row, 0);
  // An error or a length over 1000 is refused. Otherwise the buffer gets one extra byte for the
  // terminator.
  if (length <= 0 || length > 1000) return false;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
  const size_t tab = text.find('\t');
  if (tab == std::string::npos) return false;
  *folder = text.substr(0, tab);
  *number = std::atol(text.c_str() + tab + 1);
  // std::atol stops at the tab after the number, so "abc\t00000042\t..." gives folder "abc" and
  // 42. A number that reads as 0 or below is refused.
  return *number > 0;
}

// True when the On Top box is checked.
bool OnTop(HWND window) { return SendMessageA(Item(window, IDC_BMK_ON_TOP), BM_GETCHECK, 0, 0) == BST_CHECKED; }
// Kept in the user settings so Create checks the box the same way next time.
void StoreOnTop(HWND window) { g_user.keepFocus = OnTop(window) ? 1 : 0; }

// After a command that opened or marked folders: the manager again when it
// stays on top, else the window the user worked in before.
void ActivateAfter(HWND window, HWND otherwise) {
  // The fallback window can be null or already closed. Only a live window whose parent is the MDI
  // client is activated.
  HWND target = OnTop(window) ? window : otherwise;
  if (target && IsWindow(target) && GetParent(target) == g_shell.mdiClient)
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(target), 0);
}

// Acts on the line at the caret, not on the selection. It opens that line's folder with the
// browser and selects its message.
void View(HWND window) {
  StoreOnTop(window);
  const int row = static_cast<int>(SendMessageA(Item(window, kBmkListId), LB_GETCARETINDEX, 0, 0));
  std::string folder;
  long number = 0;
  if (row < 0 || !LineAt(window, row, &folder, &number)) return;
  // An open folder with a different name is closed before the switch. An open folder with the same
  // name is reused.
  if (!g_topic.log || !SameText1252(g_topic.openName, folder.c_str())) {
    if (g_topic.log) logclose();
    SwitchTopic(folder.c_str());
  }
  // If the switch left no topic open, nothing more is done.
  if (!g_topic.log) return;
  if (!g_browser.open) browse();
  if (SelectMessage(number, g_topic.openName, 1)) {
    // The user goes back to the window worked in before, unless the manager
    // stays on top; the browser when there was none.
    HWND previous = ManagerOf(window)->previous;
    ActivateAfter(window, previous && IsWindow(previous) ? previous : g_browser.window);
    return;
  }
  // Selecting failed although the index holds the number, which means the reading mode hides it. A
  // number missing from the index gets no warning.
  if (findmsgidx(static_cast<int32_t>(number)) >= 0) msgwarn("You cannot see that message in the current reading mode.");
}

void Remove(HWND window) {
  HWND list = Item(window, kBmkListId);
  // Rows are walked from the bottom, so deleting one keeps the indexes of the rows still to visit
  // unchanged.
  for (int row = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)) - 1; row >= 0; --row) {
    if (SendMessageA(list, LB_GETSEL, row, 0) <= 0) continue;
    std::string folder;
    long number = 0;
    // Only the current set's bit is removed. The list line is deleted even when it cannot be
    // parsed.
    if (LineAt(window, row, &folder, &number)) Bookmarks().Remove(folder.c_str(), number, CurrentSetBit());
    SendMessageA(list, LB_DELETESTRING, row, 0);
  }
  ShowTotal(window);
  RefreshMarks();
  UpdateBookmarkManagerControls(window);
}

// On OK the dialog ends with the id of the last checked radio button in the run from kMarkSetRead
// to kMarkSetNoReadLock, or kMarkSetRead when none is checked. Cancel ends it with 0, which MarkAs
// treats as no command.
INT_PTR MarkAsCommand(HWND dialog, int id) {
  if (id == IDOK) {
    int chosen = kMarkSetRead;
    for (int button = kMarkSetRead; button <= kMarkSetNoReadLock; ++button)
      if (IsDlgButtonChecked(dialog, button) == BST_CHECKED) chosen = button;
    EndDialog(dialog, chosen);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK MarkAsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    // The dialog opens with the first radio button, Read, checked.
    case WM_INITDIALOG: CheckRadioButton(dialog, kMarkSetRead, kMarkSetNoReadLock, kMarkSetRead); return TRUE;
    case WM_COMMAND: return MarkAsCommand(dialog, LOWORD(wParam));
    default: return FALSE;
  }
}

// The program's instance when it is set, else the running executable's module. It loads the MarkAs
// template and owns the child windows.
HINSTANCE Module() { return g_app.instance ? g_app.instance : GetModuleHandleA(nullptr); }

// The marking belongs to the browser operation and runs only when that operation is installed.
// Afterwards the manager or the previous child is activated, depending on On Top.
void MarkSetAs(HWND window, int command) {
  StoreOnTop(window);
  if (BROWSER_OP_SET(MarkBookmarkSet)) g_browserOps.MarkBookmarkSet(command);
  ActivateAfter(window, ManagerOf(window)->previous);
}

void MarkAs(HWND window) {
  // A result of zero or below, from Cancel or a dialog that failed, does nothing.
  const INT_PTR command = g_ui.dialogBox(Module(), "MarkAs", window, MarkAsProc, 0);
  if (command > 0) MarkSetAs(window, static_cast<int>(command));
}

// One dialog serves both directions. Save asks before overwriting, open requires the file to
// exist, and bmk is added when no extension is typed. The result is true only when a file was
// chosen.
bool AskFile(HWND window, bool save, char* path, size_t size) {
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  // The explicit \0 plus the literal's own terminator give the double null that ends a filter
  // list.
  ofn.lpstrFilter = "Bookmark Files (*.BMK)\0*.bmk\0";
  ofn.lpstrFile = path;
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.lpstrTitle = save ? "Export Bookmark Set" : "Import Bookmark Set";
  ofn.lpstrDefExt = "bmk";
  ofn.Flags = OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  return save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
}

// Writes the current set's pairs to the chosen file. Any failure gets the same generic warning.
void Export(HWND window) {
  char path[MAX_PATH] = "";
  if (!AskFile(window, true, path, sizeof path)) return;
  if (!ExportBookmarkSet(path, CurrentSetBit(), Bookmarks())) msgwarn("Bookmark file error");
}

void Import(HWND window) {
  char path[MAX_PATH] = "";
  if (!AskFile(window, false, path, sizeof path)) return;
  BookmarkImport result;
  // A long file shows how far it is on the status bar, and the windows
  // keep painting meanwhile.
  auto progress = [](long position, long length) {
    // The percentage is computed in double, so position times 100 cannot overflow a long. For
    // example, position 5000 of length 20000 shows 25.
    if (length > 0) g_browserHooks.setStatusProgress(static_cast<int>(static_cast<double>(position) * 100 / length));
    PumpMessages();
  };
  // Imported pairs are given the current set's bit.
  const bool read = ImportBookmarkSet(path, CurrentSetBit(), &Bookmarks(), &result, kConferenceBookmarkFolders, progress);
  // The progress is reset whether or not the read succeeded.
  g_browserHooks.setStatusProgress(0);
  RepaintStatusBar();
  if (!read) {
    msgwarn("Bookmark file error");
    return;
  }
  // The current set takes its name from the file. It keeps at most 79 characters plus the
  // terminator.
  lstrcpynA(g_bookSetNames[CurrentSet()], BookmarkSetNameOfFile(path).c_str(), 80);
  FillBookmarkSetCombo(Item(window, IDC_BMK_SETS), false);
  SaveSettings();
  FillList(window);
  RefreshMarks();
}

void Rename(HWND window) {
  char name[80];
  lstrcpynA(name, g_bookSetNames[CurrentSet()], sizeof name);
  // The help context is pushed only for the prompt, so help asked for while it is open uses
  // IDC_BMK_HELP. It is popped right after.
  PushHelpContext(IDC_BMK_HELP);
  const bool answered = askstr("Rename Bookmark Set To", name, sizeof name);
  PopHelpContext();
  // A cancel or an empty answer leaves the name as it was.
  if (!answered || !name[0]) return;
  lstrcpynA(g_bookSetNames[CurrentSet()], name, 80);
  FillBookmarkSetCombo(Item(window, IDC_BMK_SETS), false);
  SaveSettings();
  FillList(window);
}

// Returns the lowest slot with an empty name, or -1 when all kBookmarkSets slots are named.
int FirstUnnamedSet() {
  for (int set = 0; set < kBookmarkSets; ++set)
    if (!g_bookSetNames[set][0]) return set;
  return -1;
}

void UpdateBookmarkManagerControls(HWND window) {
  // Commands that act on lines are enabled only while the list holds any.
  const bool lines = SendMessageA(Item(window, kBmkListId), LB_GETCOUNT, 0, 0) > 0;
  for (int id : {IDC_BMK_VIEW, IDC_BMK_REMOVE, IDC_BMK_MARK_AS, IDM_SAVE_AS, IDM_PRINT, IDM_COPY, IDC_BMK_EXPORT})
    EnableWindow(Item(window, id), lines);
  bool named = false;
  // The set controls are enabled once any slot has a name.
  for (int set = 0; set < kBookmarkSets && !named; ++set) named = g_bookSetNames[set][0] != 0;
  for (int id : {IDC_BMK_RENAME, IDC_BMK_CLEAR_SET, IDC_BMK_SET_LABEL, IDC_BMK_SETS})
    EnableWindow(Item(window, id), named);
  SetWindowTextA(Item(window, IDC_BMK_CLEAR_SET), NamedSets() ? "&Delete Set" : "&Clear Set");
  ShowWindow(Item(window, IDC_BMK_NEW_SET), NamedSets() ? SW_SHOW : SW_HIDE);
}

// Refills the set box, saves the settings, then rebuilds the list and the browser marks, in that
// order.
void AfterSetChange(HWND window) {
  FillBookmarkSetCombo(Item(window, IDC_BMK_SETS), false);
  SaveSettings();
  FillList(window);
  RefreshMarks();
  UpdateBookmarkManagerControls(window);
}

void NewSet(HWND window) {
  // Only named-set mode creates sets. The name is asked for before a free slot is looked for, so a
  // full table is reported only after a name was typed.
  if (!NamedSets()) return;
  char name[80] = "";
  PushHelpContext(IDC_BMK_HELP);
  const bool answered = askstr("New Bookmark Set Name", name, sizeof name);
  PopHelpContext();
  if (!answered || !name[0]) return;
  const int set = FirstUnnamedSet();
  if (set < 0) {
    msgwarn("The maximum number of bookmark sets has been reached!");
    return;
  }
  lstrcpynA(g_bookSetNames[set], name, 80);
  g_browserOps.SelectBookmarkSet(set);
  // Any bits of this slot still in the table are cleared everywhere, so the new set starts empty.
  ClearBookmarkSetBits(BookmarkSetBit(set));
  AfterSetChange(window);
}

void ClearSet(HWND window) {
  if (!askyesno("Do you want to clear this bookmark set?")) return;
  // The bits are cleared in the table and the file is written, under a wait cursor.
  ClearBookmarkSetBits(CurrentSetBit());
  if (NamedSets()) {
    HWND sets = Item(window, IDC_BMK_SETS);
    // The box position is read before the name is blanked, because the box is refilled next.
    const LRESULT item = SendMessageA(sets, CB_GETCURSEL, 0, 0);
    g_bookSetNames[CurrentSet()][0] = 0;
    FillBookmarkSetCombo(sets, false);
    // The entry above the deleted one becomes current, when there is one.
    const LRESULT count = SendMessageA(sets, CB_GETCOUNT, 0, 0);
    if (count > 0) {
      // The entry above the deleted one is chosen. For example, deleting index 2 of four entries
      // leaves three and chooses index 1. Deleting index 0 chooses the new first entry.
      const LRESULT chosen = item > 0 ? std::min<LRESULT>(item - 1, count - 1) : 0;
      SendMessageA(sets, CB_SETCURSEL, chosen, 0);
      // The item data holds the set's slot, which need not equal its position in the box.
      g_browserOps.SelectBookmarkSet(static_cast<int>(SendMessageA(sets, CB_GETITEMDATA, chosen, 0)));
    }
  }
  AfterSetChange(window);
}

void Paste(HWND window) {
  if (!OpenClipboardWaiting(window)) return;
  std::string text;
  if (HANDLE block = GetClipboardData(RegisterClipboardFormatA("500_MESSAGE"))) {
    if (const char* p = static_cast<const char*>(GlobalLock(block))) {
      // strnlen is bounded by the block's size, so a block without a terminator is not read past
      // its end.
      text.assign(p, strnlen(p, GlobalSize(block)));
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  const std::vector<PastedMessage> messages = ParsePastedMessages(text);
  if (messages.empty()) return;
  // A set that gains pasted bookmarks gets a default name when it had none.
  if (!g_bookSetNames[CurrentSet()][0]) lstrcpynA(g_bookSetNames[CurrentSet()], "Bookmark Set", 80);
  for (const PastedMessage& m : messages) Bookmarks().Add(m.folder.c_str(), m.number, CurrentSetBit());
  AfterSetChange(window);
}

// Index -1 in LB_SETSEL selects every line.
void SelectAll(HWND window) { SendMessageA(Item(window, kBmkListId), LB_SETSEL, TRUE, -1); }

void ChooseSet(HWND window) {
  HWND sets = Item(window, IDC_BMK_SETS);
  const LRESULT item = SendMessageA(sets, CB_GETCURSEL, 0, 0);
  // With nothing chosen in the box, nothing changes.
  if (item == CB_ERR) return;
  g_browserOps.SelectBookmarkSet(static_cast<int>(SendMessageA(sets, CB_GETITEMDATA, item, 0)));
  FillList(window);
  SaveSettings();
  RefreshMarks();
}

// With the buttons hidden, the list fills the client area inside a 2-pixel border. Otherwise the
// top row holds the label, the set box and the set buttons. Below it sits the list with the button
// column on its right, and the bottom row holds On Top, the total, Help and Close.
void Layout(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  const bool hidden = g_user.hideBookmarkButtons != 0;
  for (int id : {IDC_BMK_SET_LABEL, IDC_BMK_SETS, IDC_BMK_TOTAL, IDC_BMK_ON_TOP})
    ShowWindow(Item(window, id), hidden ? SW_HIDE : SW_SHOW);
  for (const Button& b : kColumn) ShowWindow(Item(window, b.id), hidden ? SW_HIDE : SW_SHOW);
  for (const Button& b : kBottom) ShowWindow(Item(window, b.id), hidden ? SW_HIDE : SW_SHOW);
  for (const Button& b : kSetButtons)
    ShowWindow(Item(window, b.id), hidden || (b.id == IDC_BMK_NEW_SET && !NamedSets()) ? SW_HIDE : SW_SHOW);
  if (hidden) {
    MoveWindow(Item(window, kBmkListId), 2, 2, r.right - 4, r.bottom - 4, TRUE);
    return;
  }
  // Measured in dialog base units: a character's width across, half its
  // height down, so the window scales with the system font. A button is three
  // half-heights high, with one pixel between buttons.
  const LONG units = GetDialogBaseUnits();
  // Both units are kept at least 1. With base units 8 across and 16 high, a button is 88 by 24
  // pixels and the margin is 8.
  const int across = std::max(1, static_cast<int>(LOWORD(units))), down = std::max(1, HIWORD(units) / 2);
  const int buttonWidth = 11 * across, buttonHeight = 3 * down, gap = 1, margin = across;
  MoveWindow(Item(window, IDC_BMK_SET_LABEL), margin, margin + down / 2, 12 * across, 2 * down, TRUE);
  int x = r.right - margin - buttonWidth;
  // The set buttons are placed right to left from the right margin, so x ends one button left of
  // the first of them.
  for (int i = static_cast<int>(sizeof kSetButtons / sizeof kSetButtons[0]) - 1; i >= 0; --i) {
    MoveWindow(Item(window, kSetButtons[i].id), x, margin, buttonWidth, buttonHeight, TRUE);
    x -= buttonWidth + gap;
  }
  // The set box gives way to the set buttons in a narrow window.
  const int setsLeft = margin + 13 * across;
  // The box is as wide as the room left before the set buttons, less half a character, kept
  // between 8 and 25 characters. Its height of 12 buttons is the height of the dropped list.
  MoveWindow(Item(window, IDC_BMK_SETS), setsLeft, margin,
             std::clamp(x + buttonWidth - setsLeft - across / 2, 8 * across, 25 * across), 12 * buttonHeight, TRUE);
  // The list runs from below the top row to half a line above the bottom row of controls.
  const int top = margin + buttonHeight + down, bottom = r.bottom - margin - buttonHeight;
  const int listRight = r.right - buttonWidth - 2 * margin;
  MoveWindow(Item(window, kBmkListId), margin, top, listRight - margin, bottom - top - down, TRUE);
  int y = top;
  for (const Button& b : kColumn) {
    MoveWindow(Item(window, b.id), listRight + margin, y, buttonWidth, buttonHeight, TRUE);
    y += buttonHeight + gap;
  }
  MoveWindow(Item(window, IDC_BMK_ON_TOP), margin, bottom, 10 * across, buttonHeight, TRUE);
  MoveWindow(Item(window, IDC_BMK_TOTAL), margin + 11 * across, bottom + down / 2, 15 * across, 2 * down, TRUE);
  x = r.right - margin - buttonWidth;
  for (int i = static_cast<int>(sizeof kBottom / sizeof kBottom[0]) - 1; i >= 0; --i) {
    MoveWindow(Item(window, kBottom[i].id), x, bottom, buttonWidth, buttonHeight, TRUE);
    x -= buttonWidth + gap;
  }
}

int ItemHeight(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  // Three text lines of the GUI font, each at least 16 pixels high. For example, a 13-pixel font
  // gives items 48 pixels high.
  return 3 * std::max<int>(16, tm.tmHeight + tm.tmExternalLeading);
}

// Authors keep their underscores in the services whose names carry them.
bool KeepsAuthorUnderscores(const char* folder) {
  // The prefix tests ignore case. A folder name with no colon at all also keeps its underscores.
  return StartsWithNoCase(folder, "quorl:") || StartsWithNoCase(folder, "local:") || !std::strchr(folder, ':') ||
         IsDvnLibraryFolder(folder);
}

// Three lines: the folder and number, the author, the subject.
void DrawLine(const BookmarkManager* manager, const DRAWITEMSTRUCT* item) {
  // An itemID of -1 comes for an empty list box and draws nothing.
  if (item->itemID == static_cast<UINT>(-1)) return;
  HDC dc = item->hDC;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  const LRESULT length = SendMessageA(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0);
  // Text is read only for lengths from 1 to 999. Any other length draws blank lines.
  std::string text(length > 0 && length < 1000 ? static_cast<size_t>(length) + 1 : 1, '\0');
  if (length > 0 && length < 1000)
    SendMessageA(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  std::string part[4];
  // The text is split at tabs into folder, number, author and subject. A line with fewer tabs
  // leaves the later parts empty, so "abc\t00000042\tjo_e\tHi" gives those four parts.
  for (int i = 0, at = 0; i < 4; ++i) {
    const size_t tab = text.find('\t', at);
    part[i] = text.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
    if (tab == std::string::npos) break;
    at = static_cast<int>(tab) + 1;
  }
  const std::string title = BookmarkLineTitle(part[0].c_str(), std::atol(part[1].c_str()));
  if (!KeepsAuthorUnderscores(part[0].c_str()))
    for (char& c : part[2])
      if (c == '_') c = ' ';
  // Each of the three lines gets a third of the item's height.
  const int height = (item->rcItem.bottom - item->rcItem.top) / 3;
  const char* lines[3] = {title.c_str(), part[2].c_str(), part[3].c_str()};
  for (int i = 0; i < 3; ++i) {
    // The text starts 18 pixels in, leaving room for the mark bitmap drawn at an offset of 2,2.
    RECT r = {item->rcItem.left + 18, item->rcItem.top + i * height, item->rcItem.right - 2,
              item->rcItem.top + (i + 1) * height};
    HGDIOBJ old = SelectObject(
        dc, i == 0 && manager && manager->titleFont ? manager->titleFont : GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(dc, lines[i], -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_END_ELLIPSIS);
    SelectObject(dc, old);
  }
  if (HBITMAP mark = DrawListBitmap("bmk", selected, nullptr, false)) {
    BITMAP size = {};
    GetObjectA(mark, sizeof size, &size);
    HDC from = CreateCompatibleDC(dc);
    HGDIOBJ was = SelectObject(from, mark);
    BitBlt(dc, item->rcItem.left + 2, item->rcItem.top + 2, size.bmWidth, size.bmHeight, from, 0, 0, SRCCOPY);
    SelectObject(from, was);
    DeleteDC(from);
    // The bitmap from DrawListBitmap is deleted here, after it is copied onto the item.
    DeleteObject(mark);
  }
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &item->rcItem);
}

void ToggleButtons(HWND window) {
  // The switch is kept in the user settings, so a new manager window opens the same way.
  g_user.hideBookmarkButtons = !g_user.hideBookmarkButtons;
  Layout(window);
  InvalidateRect(window, nullptr, TRUE);
  SaveSettings();
}

// The manager's context menu: the set commands, the sets to choose from and
// the Buttons switch.
void ShowMenu(HWND window, POINT at) {
  HMENU menu = CreatePopupMenu();
  HMENU sets = CreatePopupMenu();
  int listed = 0;
  for (int set = 0; set < kBookmarkSets; ++set) {
    // In named-set mode unnamed slots are left out. Otherwise every slot is listed, an unnamed one
    // as "Bookmark Set n".
    if (NamedSets() && !g_bookSetNames[set][0]) continue;
    char text[140];
    char name[100];
    if (g_bookSetNames[set][0])
      lstrcpynA(name, g_bookSetNames[set], sizeof name);
    else
      std::snprintf(name, sizeof name, "Bookmark Set %d", set + 1);
    ++listed;
    // The first ten slots get their text from BookmarkSetMenuText with the running count of listed
    // sets. Later slots show the bare name.
    if (set < 10)
      lstrcpynA(text, BookmarkSetMenuText(listed, name).c_str(), sizeof text);
    else
      lstrcpynA(text, name, sizeof text);
    // Each entry's id is IDM_BOOKMARK_SET_FIRST plus its slot, which OnRunCommand maps back to the
    // slot.
    AppendMenuA(sets, MF_STRING | (set == CurrentSet() ? MF_CHECKED : 0), IDM_BOOKMARK_SET_FIRST + set, text);
  }
  // The window is the menu's owner; the lines are the manager's, when it is open.
  const bool lines = SendMessageA(Item(FindMdiChild(kClass), kBmkListId), LB_GETCOUNT, 0, 0) > 0;
  auto item = [&](int id, const char* text, bool on) {
    AppendMenuA(menu, MF_STRING | (on ? 0 : MF_GRAYED), id, text);
  };
  item(IDC_BMK_VIEW, "&View", lines);
  item(IDC_BMK_REMOVE, "&Remove", lines);
  item(IDC_BMK_MARK_AS, "&Mark As...", lines);
  HMENU markSet = CreatePopupMenu();
  static const char* const kMarkTexts[] = {"&Read",          "&Unread",           "&Delete",
                                           "&Keep",          "&Ignore",           "Read &Lock",
                                           "Remove D&elete flag", "Remove Kee&p flag", "Remove I&gnore flag",
                                           "Remove Read L&ock"};
  // The ids run from kMarkSetRead in the order of the texts, the same run MarkSetAs receives
  // through OnRunCommand.
  for (int i = 0; i < 10; ++i)
    AppendMenuA(markSet, MF_STRING | (lines ? 0 : MF_GRAYED), kMarkSetRead + i, kMarkTexts[i]);
  AppendMenuA(menu, MF_POPUP | (lines ? 0 : MF_GRAYED), reinterpret_cast<UINT_PTR>(markSet), "Mark Set &As");
  item(IDM_SAVE_AS, "Save &As...", lines);
  item(IDM_PRINT, "&Print...", lines);
  item(IDM_COPY, "Cop&y", lines);
  item(IDC_BMK_EXPORT, "&Export...", lines);
  item(IDC_BMK_IMPORT, "&Import...", true);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  if (NamedSets()) item(IDC_BMK_NEW_SET, "&New Set", true);
  // Rename and Clear are enabled whenever any set is listed in the submenu.
  item(IDC_BMK_RENAME, "R&ename Set", listed > 0);
  item(IDC_BMK_CLEAR_SET, NamedSets() ? "&Delete Set" : "&Clear Set", listed > 0);
  AppendMenuA(menu, MF_POPUP | (listed ? 0 : MF_GRAYED), reinterpret_cast<UINT_PTR>(sets), "Select &Set");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (g_user.hideBookmarkButtons ? 0 : MF_CHECKED), IDC_BMK_BUTTONS, "&Buttons");
  // The menu's command reaches this window as WM_COMMAND. Destroying the menu also destroys its
  // attached submenus.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
  DestroyMenu(menu);
}

// The context menu at a client point of a window. Outside the manager (the
// status bar) only the named sets are offered, for the frame to choose from;
// with none named there is nothing to show.
void ShowBookmarkMenu(HWND window, POINT point, int setsOnly) {
  POINT at = point;
  ClientToScreen(window, &at);
  if (!setsOnly) {
    ShowMenu(window, at);
    return;
  }
  HMENU menu = CreatePopupMenu();
  int listed = 0;
  for (int set = 0; set < kBookmarkSets; ++set) {
    if (!g_bookSetNames[set][0]) continue;
    ++listed;
    AppendMenuA(menu, MF_STRING | (set == CurrentSet() ? MF_CHECKED : 0), IDM_BOOKMARK_SET_FIRST + set,
                g_bookSetNames[set]);
  }
  // The sets-only menu sends its command to the frame, not to the window it was shown over.
  if (listed) TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, g_shell.frame, nullptr);
  DestroyMenu(menu);
}

void SavePlacement(HWND window) {
  KeepWindowPlace(window, kBookmarkManagerSlot);
}

// The record is set before any child is created. Create makes a bold copy of the GUI font for the
// title lines, builds the children with the GUI font, then fills the set box and the list.
void Create(HWND window) {
  auto* manager = new BookmarkManager;
  SetWindowRecord(window, manager);
  LOGFONTA bold = {};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof bold, &bold);
  bold.lfWeight = FW_BOLD;
  manager->titleFont = CreateFontIndirectA(&bold);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  auto make = [&](const char* cls, const char* text, DWORD style, int id) {
    HWND child = CreateWindowA(cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Module(), nullptr);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  };
  make("STATIC", "Bookmark &Set:", 0, IDC_BMK_SET_LABEL);
  make("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, IDC_BMK_SETS);
  make("STATIC", "", 0, IDC_BMK_TOTAL);
  // The list is sorted, multi-select and owner-drawn with fixed heights, and it keeps its strings.
  // DrawLine paints each line and LineAt reads it back.
  make("LISTBOX", "",
       LBS_SORT | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER |
           WS_TABSTOP,
       kBmkListId);
  for (const Button& b : kColumn) make("BUTTON", b.text, BS_PUSHBUTTON | WS_TABSTOP, b.id);
  for (const Button& b : kSetButtons) make("BUTTON", b.text, BS_PUSHBUTTON | WS_TABSTOP, b.id);
  make("BUTTON", "On &Top", BS_AUTOCHECKBOX | WS_TABSTOP, IDC_BMK_ON_TOP);
  SendMessageA(Item(window, IDC_BMK_ON_TOP), BM_SETCHECK, g_user.keepFocus ? BST_CHECKED : BST_UNCHECKED, 0);
  for (const Button& b : kBottom) make("BUTTON", b.text, BS_PUSHBUTTON | WS_TABSTOP, b.id);
  FillBookmarkSetCombo(Item(window, IDC_BMK_SETS), false);
  // Filling can open folders and take time, since it runs CurrentSetLines.
  FillList(window);
  UpdateBookmarkManagerControls(window);
}

HWND ManagerWindow() { return FindMdiChild(kClass); }

void OnContextMenu(HWND window, LPARAM lParam) {
  // The coordinates are read as signed, because screen points left of or above the primary monitor
  // are negative.
  POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (at.x == -1 && at.y == -1) {  // from the keyboard
    // A keyboard request places the menu 10 pixels inside the client's top-left corner.
    at = {10, 10};
    ClientToScreen(window, &at);
  }
  ShowMenu(window, at);
}

LRESULT OnEraseBackground(HWND window, HDC dc) {
  RECT r;
  GetClientRect(window, &r);
  // The whole client is painted in the button face colour. With the buttons shown, a sunken edge
  // is drawn 2 pixels outside the list. Returning 1 marks the background as erased.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (!g_user.hideBookmarkButtons) {
    RECT list;
    GetWindowRect(Item(window, kBmkListId), &list);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&list), 2);
    InflateRect(&list, 2, 2);
    DrawEdge(dc, &list, EDGE_SUNKEN, BF_RECT);
  }
  return 1;
}

// With the buttons shown the window keeps room for them.
void SetMinimumSize(MINMAXINFO* info) {
  if (g_user.hideBookmarkButtons) return;
  const LONG units = GetDialogBaseUnits();
  // For example, base units of 8 by 16 keep the window at least 432 by 288 pixels.
  info->ptMinTrackSize.x = 54 * LOWORD(units);
  info->ptMinTrackSize.y = 18 * HIWORD(units);
}

// A click, or Alt+T (no control handle) which turns the box over itself first.
void OnTopCommand(HWND window, LPARAM lParam) {
  // A click has already toggled the automatic checkbox. The accelerator has to toggle it here.
  if (!lParam) SendMessageA(Item(window, IDC_BMK_ON_TOP), BM_SETCHECK, OnTop(window) ? BST_UNCHECKED : BST_CHECKED, 0);
  StoreOnTop(window);
}

void CloseManager(HWND window) {
  // The On Top state and the settings are saved before the MDI client destroys the window, which
  // then runs OnDestroy.
  StoreOnTop(window);
  SaveSettings();
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
}

// Escape or Close during a fill stops the fill; otherwise the window closes.
void CloseOrStopFill(HWND window) {
  if (s_filling)
    s_stopFilling = true;
  else
    CloseManager(window);
}

void OnSetsCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  if (!lParam)  // Alt+S
    SetFocus(Item(window, IDC_BMK_SETS));
  else if (HIWORD(wParam) == CBN_SELCHANGE)
    ChooseSet(window);
}

// The commands of the Mark Set As menu and of the bookmark set menu, which
// come in runs of ids; false for any other.
bool OnRunCommand(HWND window, int id) {
  if (id >= kMarkSetRead && id <= kMarkSetNoReadLock) {
    MarkSetAs(window, id);
    return true;
  }
  // These are the menu ids IDM_BOOKMARK_SET_FIRST plus slot, as ShowMenu and ShowBookmarkMenu
  // build them.
  if (id >= IDM_BOOKMARK_SET_FIRST && id < IDM_BOOKMARK_SET_FIRST + kBookmarkSets) {
    g_browserOps.SelectBookmarkSet(id - IDM_BOOKMARK_SET_FIRST);
    AfterSetChange(window);
    return true;
  }
  return false;
}

// Tab and Shift+Tab: the next or previous control that takes the keyboard.
void NextControl(HWND window, bool previous) {
  HWND focus = GetFocus();
  // Focus outside the manager is left alone. A focused window deeper down is walked up to the
  // manager's direct child before the next tab stop is asked for.
  if (focus && focus != window && !IsChild(window, focus)) return;
  while (focus && GetParent(focus) != window && focus != window) focus = GetParent(focus);
  // With the manager itself focused, a null control starts from the first tab stop, or the last
  // when going backwards.
  if (HWND next = GetNextDlgTabItem(window, focus == window ? nullptr : focus, previous)) SetFocus(next);
}

// False leaves the command to the MDI child's default processing.
bool OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_BMK_VIEW: View(window); return true;
    case IDC_BMK_REMOVE: Remove(window); return true;
    case IDC_BMK_MARK_AS: MarkAs(window); return true;
    case IDC_BMK_EXPORT: Export(window); return true;
    case IDC_BMK_IMPORT: Import(window); return true;
    case IDC_BMK_RENAME: Rename(window); return true;
    case IDC_BMK_NEW_SET: NewSet(window); return true;
    case IDC_BMK_CLEAR_SET: ClearSet(window); return true;
    case IDM_PASTE: Paste(window); return true;
    case IDM_SELECT_ALL: SelectAll(window); return true;
    case IDC_BMK_BUTTONS: ToggleButtons(window); return true;
    // The selection is read through the bookmarkManagerSelection hook, which walks this window's
    // selected lines.
    case IDM_COPY: CopyMessagesToClipboard(0); return true;
    // The frame's handlers act on the manager's selection while it is active.
    case IDM_SAVE_AS:
    case IDM_PRINT: SendMessageA(g_shell.frame, WM_COMMAND, LOWORD(wParam), 0); return true;
    case IDC_BMK_HELP: ShowHelp(IDC_BMK_HELP, nullptr); return true;
    case IDC_BMK_ON_TOP: OnTopCommand(window, lParam); return true;
    case IDM_NEXT_CONTROL:
    case IDM_PREVIOUS_CONTROL: NextControl(window, LOWORD(wParam) == IDM_PREVIOUS_CONTROL); return true;
    case IDM_REFRESH_WINDOW: RefreshBookmarkManager(); return true;
    case IDCANCEL:
    // Both keys stop a running fill rather than destroying the window under it.
    case IDOK: CloseOrStopFill(window); return true;
    case IDC_BMK_SETS: OnSetsCommand(window, wParam, lParam); return true;
    case kBmkListId:
      // A double-click views the line at the caret.
      if (HIWORD(wParam) == LBN_DBLCLK) View(window);
      return true;
    default: return OnRunCommand(window, LOWORD(wParam));
  }
}

void OnDestroy(HWND window) {
  BookmarkManager* manager = ManagerOf(window);
  if (!manager) return;
  // The record is detached before it is deleted, so later messages find null. The bold font
  // belongs to the record.
  SetWindowRecord(window, nullptr);
  if (manager->titleFont) DeleteObject(manager->titleFont);
  delete manager;
}

// Most messages, including WM_SIZE and WM_MOVE once their work is done, go on to DefMDIChildProcA,
// which MDI children need for sizing and activation.
LRESULT CALLBACK ManagerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: Create(window); return 0;
    case WM_SIZE:
      Layout(window);
      SavePlacement(window);
      break;
    case WM_MOVE: SavePlacement(window); break;
    case WM_GETMINMAXINFO: SetMinimumSize(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_MEASUREITEM:
      if (wParam != kBmkListId) break;
      // Only the list is measured here, with a height fixed for all its items.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = ItemHeight(window);
      return TRUE;
    case WM_DRAWITEM:
      if (wParam != kBmkListId) break;
      DrawLine(ManagerOf(window), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CONTEXTMENU: OnContextMenu(window, lParam); return 0;
    case WM_ERASEBKGND: return OnEraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORSTATIC:
      // Static controls are drawn on the button face colour so they match the erased background.
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND:
      if (OnCommand(window, wParam, lParam)) return 0;
      break;
    case WM_MDIACTIVATE:
      // When the manager becomes active, wParam is the child losing activation. It is kept as the
      // window to return to, unless it is the manager itself.
      if (reinterpret_cast<HWND>(lParam) == window && wParam && reinterpret_cast<HWND>(wParam) != window &&
          ManagerOf(window))
        ManagerOf(window)->previous = reinterpret_cast<HWND>(wParam);
      break;
    case WM_DESTROY: OnDestroy(window); break;
    default: break;
  }
  return DefMDIChildProcA(window, message, wParam, lParam);
}

void OpenBookmarkManager(int) {
  // An open manager is restored when minimised and activated, so there is never a second window.
  if (HWND open = ManagerWindow()) {
    if (IsIconic(open)) ShowWindow(open, SW_RESTORE);
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(open), 0);
    return;
  }
  if (!g_shell.mdiClient) return;
  const WindowPlacement& p = g_windowPlacements[kBookmarkManagerSlot];
  // A saved place needs a positive width and height and a left other than -1. Otherwise a default
  // 560 by 320 window opens.
  const bool saved = p.width > 0 && p.height > 0 && p.left != -1;
  MDICREATESTRUCTA create = {kClass,
                             "Bookmark Manager",
                             Module(),
                             saved ? p.left : CW_USEDEFAULT,
                             saved ? p.top : CW_USEDEFAULT,
                             saved ? p.width : 560,
                             saved ? p.height : 320,
                             0,
                             0};
  SendMessageA(g_shell.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create));
  // The main menu is rebuilt once the manager exists.
  if (g_shell.frame) g_serviceConfigHooks.rebuildMainMenu();
}

// The messages of the manager's selected lines in list order, or of every
// pair of the current set in table order.
std::vector<std::pair<std::string, long>> WalkedMessages(bool wholeSet) {
  std::vector<std::pair<std::string, long>> messages;
  HWND window = ManagerWindow();
  // The selection is used only when the window is open and the whole set was not asked for.
  // Without the window, the table's current set is walked.
  if (window && !wholeSet) {
    HWND list = Item(window, kBmkListId);
    const LRESULT selected = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    // An empty selection gives no messages, not the whole set.
    if (selected <= 0) return messages;
    std::vector<int> rows(static_cast<size_t>(selected));
    const LRESULT got = SendMessageA(list, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
    for (LRESULT i = 0; i < got; ++i) {
      std::string folder;
      long number = 0;
      if (LineAt(window, rows[static_cast<size_t>(i)], &folder, &number)) messages.emplace_back(folder, number);
    }
    return messages;
  }
  for (const BookmarkTable::Folder& folder : Bookmarks().folders())
    for (const BookmarkTable::Pair& pair : folder.pairs)
      if (pair.number > 0 && (pair.mask & CurrentSetBit())) messages.emplace_back(folder.name, pair.number);
  return messages;
}

}  // namespace

// Closes the open topic and opens each message's folder in turn as the topic. It calls back with
// the message's index slot, then puts the reading position back. The result is the number of
// messages walked, including those passed over, and 0 when there were none.
int ForEachBookmarkedMessage(SelectionCallback callback, bool wholeSet) {
  const std::vector<std::pair<std::string, long>> messages = WalkedMessages(wholeSet);
  if (messages.empty()) return 0;
  const TopicPosition position = SaveTopicPosition();
  if (g_topic.log) logclose();
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int count = static_cast<int>(messages.size());
  bool first = true;
  {
    // One MaintenanceRun spans the whole walk, covering every folder opened and closed in it.
    MaintenanceRun quiet;
    std::string open;
    bool opened = false, readChanged = false;
    // The user's read marks live in the folder's user-information file,
    // which a quiet close leaves alone.
    auto close = [&] {
      if (readChanged && g_app.userName[0]) WriteUserInfo();
      readChanged = false;
      logclose();
    };
    for (int i = 0; i < count; ++i) {
      // Progress is updated for each of the first 25 messages, then for every count/25-th. For
      // example, with 200 messages it updates at 0 to 24 and then at every multiple of 8.
      if (i < 25 || (count >= 25 && i % (count / 25) == 0)) g_browserHooks.setStatusProgress(MulDiv(i, 100, count));
      const auto& [folder, number] = messages[static_cast<size_t>(i)];
      // A folder is opened only when it differs from the previous message's. A folder that fails
      // to open skips every following message of the same folder.
      if (open.empty() || !SameText1252(open.c_str(), folder.c_str())) {
        if (opened) close();
        opened = OpenFolderTopic(folder.c_str()) == 1;
        open = folder;
      }
      // Numbers outside the topic's first to last range are passed over before the index is
      // searched.
      if (!opened || number < g_topic.first || number > g_topic.last) continue;
      // A message gone from its folder since it was bookmarked is passed by.
      const int slot = findmsgidx(static_cast<int32_t>(number));
      if (slot < 0) continue;
      const auto* rec = static_cast<const MsgIndexRec*>(LogCva.At(slot));
      // The flags are read before the callback so a change in the user flags can be seen
      // afterwards. A slot with no record counts as flags 0.
      const uint16_t before = rec ? rec->flags : 0;
      callback(first, slot, -1);
      rec = static_cast<const MsgIndexRec*>(LogCva.At(slot));
      // Only a change in the user flag bits makes the close write the user information.
      if (rec && ((rec->flags ^ before) & MSG_USER_FLAGS)) readChanged = true;
      first = false;
    }
    if (opened) close();
  }
  g_browserHooks.setStatusProgress(0);
  SetCursor(previous);
  // The position saved at the start comes back even when no folder could be opened.
  RestoreTopicPosition(position);
  return count;
}

namespace {

int ManagerSelection(SelectionCallback callback) {
  // Returns -1 unless the manager exists and is the active MDI child. During the walk,
  // s_managerUpdates is off, so BookmarkManagerMarked leaves the manager's lines alone while they
  // are read.
  if (!ManagerWindow() || g_shellOps.ActiveChildKind() != ActiveChild::BookmarkManager) return -1;
  s_managerUpdates = false;
  const int result = ForEachBookmarkedMessage(callback, false);
  s_managerUpdates = true;
  return result;
}

// Commands 1241 and up: the (k+1)-th named set in slot order.
void SelectBookmarkSetByNumber(int command) {
  int wanted = command - IDM_TOOLBAR_BOOKMARK_SET_FIRST;
  for (int set = 0; set < kBookmarkSets; ++set) {
    // The count only falls on named slots, because unnamed ones are skipped first. With offset 1
    // and slots 0 and 2 named, slot 2 is chosen. An offset past the named sets does nothing.
    if (!g_bookSetNames[set][0] || wanted-- > 0) continue;
    g_browserOps.SelectBookmarkSet(set);
    RefreshBookmarkManager();
    if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
    RepaintStatusBar();
    return;
  }
}

}  // namespace

// Does nothing when no manager is open. Otherwise the box, the list and the buttons are rebuilt
// from the table.
void RefreshBookmarkManager() {
  HWND window = ManagerWindow();
  if (!window) return;
  FillBookmarkSetCombo(Item(window, IDC_BMK_SETS), false);
  FillList(window);
  UpdateBookmarkManagerControls(window);
}

void AddBookmarkManagerClass(WindowClassProcs& procs) { procs.bookmarks = ManagerProc; }
void AddBookmarkManagerHooks(BrowserHooks& hooks) { hooks.bookmarkManagerSelection = ManagerSelection; }

void AddBookmarkManagerOperations(BrowserOps& ops) {
  ops.bookmarkManagerWindow = ManagerWindow;
  ops.showBookmarkMenu = ShowBookmarkMenu;
  ops.OpenBookmarkManager = OpenBookmarkManager;
  ops.SelectBookmarkSetCmd = SelectBookmarkSetByNumber;
}

std::string BookmarkLineTitle(const char* folder, long number) {
  std::string name = folder ? folder : "";
  // Newsgroups read with their dots, as the service names them.
  if (isnewsfolder(name.c_str()) && !ismailfolder(name.c_str())) name = DottedGroup(name);
  char shown[120];
  lstrcpynA(shown, name.c_str(), sizeof shown);
  FixNameCase(shown);
  char title[200];
  // Names longer than 119 characters are cut before FixNameCase runs. Folder "abc" with number 42
  // gives "abc #42" after its case is adjusted.
  std::snprintf(title, sizeof title, "%s #%ld", shown, number);
  return title;
}

void NameCurrentSetIfUnnamed() {
  // A set that already has a name keeps it. Otherwise the default name is set, and the box and
  // status bar show it.
  if (g_bookSetNames[CurrentSet()][0]) return;
  lstrcpynA(g_bookSetNames[CurrentSet()], "Bookmark Set", 80);
  if (HWND window = ManagerWindow()) FillBookmarkSetCombo(Item(window, IDC_BMK_SETS), false);
  RepaintStatusBar();
}

// Keeps an open manager's list in step when a message of the open folder gains or loses a
// bookmark. Does nothing while a walk has s_managerUpdates off.
void BookmarkManagerMarked(long number, bool added) {
  HWND window = ManagerWindow();
  if (!window || !s_managerUpdates || !g_topic.log) return;
  HWND list = Item(window, kBmkListId);
  const char* folder = BookmarkFolder();
  char prefix[160];
  // The tab after the folder stops folder "ab" from matching lines of "abc". The loop deletes
  // every line with this prefix, duplicates included.
  std::snprintf(prefix, sizeof prefix, "%s\t%08ld\t", folder, number);
  for (LRESULT at; (at = SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(prefix))) !=
                   LB_ERR;)
    SendMessageA(list, LB_DELETESTRING, at, 0);
  if (added) {
    ThreadRecord record = {};
    const int node = findsynnode(static_cast<int32_t>(number));
    char author[26] = "", subject[101] = "";
    // The author and subject come from the open folder's thread node. A message with no node, or
    // no row, gets neither.
    if (node >= 0 && BuildThreadRow(reinterpret_cast<char*>(&record), node)) ThreadRecordText(record, author, subject);
    if (author[0] || subject[0]) {
      const std::string line = ManagerLine(folder, number, author, subject);
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    } else {
      // A bookmark the manager cannot show is not kept.
      Bookmarks().Remove(folder, number, kBookmarkLastingBits);
    }
  }
  // The total and the buttons are updated whether a line was added, removed or both.
  ShowTotal(window);
  UpdateBookmarkManagerControls(window);
}
