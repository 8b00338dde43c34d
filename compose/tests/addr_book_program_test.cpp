// The address book as a user reaches it: the whole program runs in this
// process on a demo data directory (see frame_script.h); the script posts the
// menu command, keys and clicks between the loop's turns and reads the list
// and the book's file.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "compose/addr_book.h"
#include "compose/addr_book_window.h"
#include "compose/editor_internal.h"
#include "compose/editor_state.h"
#include "compose/message_view.h"
#include "compose/wrx_link.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/rights.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/topic_open.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using testwin::WindowsPath;

using framescript::Turn;
using framescript::Turns;
using framescript::TurnUntil;

std::string g_data;

std::vector<std::string> g_boxes;
int AnswerYes(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return IDYES;
}

std::vector<std::string> g_statusTexts;
void (*g_programStatusText)(const char*) = nullptr;
void RecordStatusText(const char* text) {
  if (text && *text) g_statusTexts.push_back(text);
  g_programStatusText(text);
}

HWND ChildOfClass(const char* className) { return FindWindowExA(g_shell.mdiClient, nullptr, className, nullptr); }

HWND Book() { return ChildOfClass("Brackle Stout"); }
HWND List() { return GetDlgItem(Book(), 4084); }

void Command(int id, HWND to = nullptr) {
  PostMessageA(to ? to : Book(), WM_COMMAND, id, 0);
  Turns(3);
}

std::vector<std::string> ListNames() {
  std::vector<std::string> names;
  HWND list = List();
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int r = 0; r < n; ++r) {
    const int index = static_cast<int>(SendMessageA(list, LB_GETITEMDATA, r, 0));
    const AddrBookEntry* e = AddressEntryAt(index);
    names.push_back(e ? e->name : "?");
  }
  return names;
}

std::vector<int> Selected() {
  HWND list = List();
  std::vector<int> rows(static_cast<size_t>(SendMessageA(list, LB_GETSELCOUNT, 0, 0)));
  if (!rows.empty()) SendMessageA(list, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
  return rows;
}

void SelectRows(std::initializer_list<int> rows) {
  SendMessageA(List(), LB_SETSEL, FALSE, -1);
  for (int r : rows) SendMessageA(List(), LB_SETSEL, TRUE, r);
  SendMessageA(List(), LB_SETCARETINDEX, *rows.begin(), FALSE);
}

bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(Book(), id)) != 0; }

std::string FileText(const std::string& name) { return testfs::ReadWholeFile(g_data + name); }

// Clicks Cancel in the scan's progress dialog once it is shown.
HHOOK g_cancelHook = nullptr;
LRESULT CALLBACK CancelScanWhenShown(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && ScanDialog() && reinterpret_cast<HWND>(wParam) == ScanDialog()) {
    PostMessageA(ScanDialog(), WM_COMMAND, IDCANCEL, 0);
    UnhookWindowsHookEx(g_cancelHook);
    g_cancelHook = nullptr;
    return 0;
  }
  return CallNextHookEx(g_cancelHook, code, wParam, lParam);
}

// The pop-up as the script finds it while its loop runs: texts, ids and
// states of its items; then it is closed unchosen.
struct PopupSeen {
  bool shown = false;
  bool pasteEnabled = false;
  bool more = false;
  std::vector<std::string> items;
  std::vector<UINT> ids;
};

BOOL CALLBACK FindMenuWindow(HWND window, LPARAM found) {
  char name[32];
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "#32768" && IsWindowVisible(window)) *reinterpret_cast<HWND*>(found) = window;
  return TRUE;
}

PopupSeen ReadPopup() {
  PopupSeen seen;
  HWND window = nullptr;
  TurnUntil(
      [&window] {
        EnumWindows(FindMenuWindow, reinterpret_cast<LPARAM>(&window));
        return window != nullptr;
      },
      5000);
  if (!window) return seen;
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(window, MN_GETHMENU, 0, 0));
  seen.shown = menu != nullptr;
  testwin::SaveWindowPng(window, testwin::ScreenshotDirectory() + "address_popup.png");
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    char text[128] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    seen.items.push_back(text);
    seen.ids.push_back(GetMenuItemID(menu, i));
  }
  seen.pasteEnabled = menu && !(GetMenuState(menu, 1317, MF_BYCOMMAND) & MF_GRAYED);
  seen.more = menu && GetMenuState(menu, 1002, MF_BYCOMMAND) != static_cast<UINT>(-1);
  EndMenu();
  Turns(2);
  return seen;
}

// The printing layer as the script stands it in: Print with the book active
// builds the book's report into a hidden document.
HWND g_printHost = nullptr;
HWND g_printDocument = nullptr;
void PrintIntoHiddenDocument() {
  if (g_shellOps.ActiveChildKind() != ActiveChild::AddressBook || g_printDocument) return;
  g_printHost = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, 0, 0, 760, 240,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  g_printDocument = ResetMessageView(g_printHost);
  AddressBookReport(g_printDocument);
}

struct DocumentLine {
  std::string text;
  std::vector<DWORD> styles;  // each character's style bits
};
std::vector<DocumentLine> DocumentLines(HWND control) {
  std::vector<DocumentLine> lines;
  for (long n = 0;; ++n) {
    char text[8192] = "";
    unsigned char ids[8192] = {};
    const int length = GetWrxLine(control, n, text, sizeof text, ids, sizeof ids);
    if (length < 0) break;
    DocumentLine line;
    for (int i = 0; i < length && i < static_cast<int>(sizeof text) - 1; ++i) {
      if (static_cast<unsigned char>(text[i]) < ' ' && text[i] != '\t') continue;
      DWORD style = 0;
      GetWrxFontInfo(control, ids[i], nullptr, nullptr, &style);
      line.text += text[i];
      line.styles.push_back(style);
    }
    lines.push_back(line);
  }
  return lines;
}

void SendCtrlKey(HWND to, char key) {
  BYTE keys[256], saved[256];
  GetKeyboardState(keys);
  memcpy(saved, keys, sizeof keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageA(to, WM_KEYDOWN, key, 1);
  PostMessageA(to, WM_KEYUP, key, 0xC0000001);
  Turns(3);
  SetKeyboardState(saved);
}

// The window's commands as UpdateAddressBookMenu leaves them in a menu: '+'
// enabled, '-' grayed, in groups To CC BCC, Sort Up Down, New, Edit Group
// Remove, Cut Copy Paste; a '*' after a checked Sort.
std::string MenuState() {
  const int groups[][3] = {{1843, 1844, 1845}, {1852, 1853, 1854}, {1700, 0, 0}, {1849, 1850, 1851}, {1316, 1137, 1317}};
  HMENU menu = CreatePopupMenu();
  for (const auto& group : groups)
    for (int id : group)
      if (id) AppendMenuA(menu, MF_STRING, id, "x");
  UpdateAddressBookMenu(menu);
  std::string state;
  for (const auto& group : groups) {
    if (!state.empty()) state += ' ';
    for (int id : group) {
      if (!id) continue;
      const UINT flags = GetMenuState(menu, id, MF_BYCOMMAND);
      state += flags == static_cast<UINT>(-1) ? '?' : (flags & MF_GRAYED) ? '-' : '+';
      if (flags != static_cast<UINT>(-1) && (flags & MF_CHECKED)) state += '*';
    }
  }
  DestroyMenu(menu);
  return state;
}

void EmptyTheClipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

// The frame ready for commands, its questions answered Yes, no note over the
// windows, the public book in its own order, and the user without the
// administrator's mode the demo starts in (which holds every right).
bool ReadyOnPublicBook() {
  if (!TurnUntil([] { return g_shell.frame && g_frame.idle; })) return false;
  g_ui.messageBox = AnswerYes;
  g_user.showPostIts = 0;
  g_user.addressBookPrivate = 0;
  g_user.addressBookSort = 0;
  g_userRights.administratorMode = false;
  return true;
}

void BookScript() {
  ASSERT_TRUE(ReadyOnPublicBook());

  // The menu command through the frame opens the window on the public book.
  PostMessageA(g_shell.frame, WM_COMMAND, 1002, 0);
  ASSERT_TRUE(TurnUntil([] { return Book() != nullptr; })) << "Address Book opens its window";
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Help Desk", "Sales"}));
  // The public book without the right to edit it: reading and sending only.
  EXPECT_FALSE(Enabled(1851));
  EXPECT_FALSE(Enabled(1853));
  EXPECT_FALSE(Enabled(1700));
  EXPECT_TRUE(Enabled(1843));
  EmptyTheClipboard();
  SelectRows({0});
  EXPECT_EQ(MenuState(), "+++ --- - --- -+-") << "reading and sending only";
  // Editing commands that arrive all the same (keys, a stale menu) change nothing.
  g_boxes.clear();
  for (int id : {1851, 1316, 1854}) {
    SelectRows({0});
    Command(id);
  }
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Help Desk", "Sales"}));
  EXPECT_TRUE(g_boxes.empty()) << "refused without a word";

  // The Help button opens the window's help topic.
  {
    static std::vector<ULONG_PTR> s_helpAsked;
    const auto savedHelp = g_ui.winHelp;
    g_ui.winHelp = [](HWND, const char*, UINT command, ULONG_PTR data) -> BOOL {
      if (command == HELP_CONTEXT) s_helpAsked.push_back(data);
      return TRUE;
    };
    PostMessageA(GetDlgItem(Book(), 8004), BM_CLICK, 0, 0);
    TurnUntil([] { return !s_helpAsked.empty(); }, 3000);
    g_ui.winHelp = savedHelp;
    EXPECT_EQ(s_helpAsked, std::vector<ULONG_PTR>{8004});
  }

  // The personal book.
  HWND box = GetDlgItem(Book(), 4017);
  SendMessageA(box, CB_SETCURSEL, 0, 0);
  PostMessageA(Book(), WM_COMMAND, MAKEWPARAM(4017, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
  ASSERT_TRUE(TurnUntil([] { return ListNames().size() == 5; }));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Alice Brown", "John Smith", "Carol White", "Team", "Bob Adams"}));
  EXPECT_EQ(FileText("address"), "Help Desk\t\thelp@example.com\nSales\t\tsales@example.com\n")
      << "the public book saved at the switch as it was";
  EXPECT_TRUE(Enabled(1851));
  SelectRows({0});
  EXPECT_EQ(MenuState(), "+++ +++ + +++ ++-");
  SendMessageA(List(), LB_SETSEL, FALSE, -1);
  EXPECT_EQ(MenuState(), "+++ +++ + +++ ---") << "nothing selected to cut or copy";

  // Typing in the list finds by the start of the name.
  SetFocus(List());
  PostMessageA(List(), WM_CHAR, 'c', 0);
  PostMessageA(List(), WM_CHAR, 'a', 0);
  Turns(4);
  EXPECT_EQ(Selected(), std::vector<int>{2});

  // Right-clicking an unselected row selects it alone; within a selection
  // it keeps the selection.
  const int rowHeight = static_cast<int>(SendMessageA(List(), LB_GETITEMHEIGHT, 0, 0));
  SelectRows({0, 1});
  SendMessageA(List(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, rowHeight * 4 + 2));
  EXPECT_EQ(Selected(), std::vector<int>{4});
  SelectRows({0, 1});
  SendMessageA(List(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, rowHeight + 2));
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));

  // Move Up from row 0 does nothing; a gap is refused; a block moves down.
  SelectRows({0});
  Command(1853);
  EXPECT_EQ(ListNames()[0], "Alice Brown");
  g_boxes.clear();
  SelectRows({0, 2});
  Command(1854);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("contiguous"), std::string::npos);
  SelectRows({0, 1});
  Command(1854);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Carol White", "Alice Brown", "John Smith", "Team", "Bob Adams"}));
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));

  // Sort by the last word.
  Command(1852);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Team", "Bob Adams", "Alice Brown", "John Smith", "Carol White"}));
  EXPECT_FALSE(Enabled(1853)) << "no moving while sorted";
  SelectRows({0});
  EXPECT_EQ(MenuState(), "+++ +*-- + +++ ++-");

  // Ctrl+P in the book asks the frame to print; the book's report goes into
  // the print document in the order shown: a heading whose words alone are
  // bold and underlined, a blank line, a row per entry in three columns.
  {
    const BrowserOps savedHooks = g_browserOps;
    g_browserOps.PrintActive = PrintIntoHiddenDocument;
    SetFocus(List());
    SendCtrlKey(List(), 'P');
    const bool printed = TurnUntil([] { return g_printDocument != nullptr; }, 5000);
    g_browserOps = savedHooks;
    ASSERT_TRUE(printed) << "Ctrl+P in the address book reaches the frame's Print";
    std::vector<DocumentLine> lines = DocumentLines(g_printDocument);
    while (!lines.empty() && lines.front().text.empty()) lines.erase(lines.begin());
    std::vector<std::string> texts;
    for (const DocumentLine& line : lines) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Name\tEmail Address\tNotes", "",
                                               "Team\tAlice Brown, John Smith\tthe team",
                                               "Bob Adams\tbob@example.com\t", "Alice Brown\talice@example.com\tfriend",
                                               "John Smith\tjohn@example.com\t", "Carol White\tcarol@example.com\t"}));
    ASSERT_FALSE(lines.empty());
    std::string marks;
    for (DWORD style : lines[0].styles) marks += (style & 3) == 3 ? 'u' : (style & 3) ? '?' : '-';
    EXPECT_EQ(marks, "uuuu-uuuuuuuuuuuuu-uuuuu") << "the heading's words, not its gaps";
    EXPECT_EQ(lines.size() > 2 ? lines[2].styles.front() & 3 : 1u, 0u) << "rows in plain text";
    // An address shows as a link, as it would in a message; names, a group's
    // members and notes stay text.
    constexpr DWORD kLinkStyle = 0x4000;
    const struct {
      size_t line;
      const char* text;
      bool link;
    } kSpans[] = {{3, "bob@example.com", true},
                  {4, "alice@example.com", true},
                  {3, "Bob Adams", false},
                  {2, "Alice Brown, John Smith", false},
                  {4, "friend", false}};
    for (const auto& span : kSpans) {
      ASSERT_LT(span.line, lines.size());
      const size_t at = lines[span.line].text.find(span.text);
      ASSERT_NE(at, std::string::npos) << span.text;
      std::string links;
      for (size_t i = at; i < at + std::strlen(span.text); ++i)
        links += lines[span.line].styles[i] & kLinkStyle ? 'L' : '-';
      EXPECT_EQ(links, std::string(std::strlen(span.text), span.link ? 'L' : '-')) << span.text;
    }
    // The document shown as it would go to paper.
    SetWindowPos(g_printHost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    WrxRefreshWindow(g_printDocument, 1);
    Turns(3);
    testwin::SaveWindowPng(g_printHost, testwin::ScreenshotDirectory() + "address_report.png");
    CloseWrx(g_printDocument, 0);
    DestroyWindow(g_printHost);
    g_printDocument = g_printHost = nullptr;
  }

  // New Contact while sorted: "Jane Smith" goes in beside "John Smith".
  g_ui.dialogBox = testwin::DrivenDialogBox;
  testwin::DriveNextDialog([](HWND d) {
    SetDlgItemTextA(d, 4098, "Jane Smith");
    SetDlgItemTextA(d, 4017, "jane@example.com;jane@work.example.com");
    testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "address_contact.png");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  g_app.debugLog = true;
  DebugLog("new contact\n");
  const std::string trace = DebugLogPath();
  const size_t traceBefore = testfs::ReadWholeFile(trace).size();
  Command(1700);
  ASSERT_TRUE(TurnUntil([] { return ListNames().size() == 6; }, 5000)) << "New Contact adds the contact";
  {
    // The trace follows OK: the name read, made unique (a new entry skips
    // none), stored at its place.
    const std::string added = testfs::ReadWholeFile(trace).substr(traceBefore);
    size_t at = 0;
    for (const char* line : {"Addrbook: IDOK, 'Jane Smith'", "Addrbook: UniqueName, 'Jane Smith', -1",
                             "Addrbook: .Add, 'Jane Smith', 4"}) {
      const size_t found = added.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << " in order in\n" << added;
      if (found != std::string::npos) at = found;
    }
  }
  EXPECT_EQ(ListNames(),
            (std::vector<std::string>{"Team", "Bob Adams", "Alice Brown", "John Smith", "Jane Smith", "Carol White"}));
  // New Group starts with the selected rows as members.
  SelectRows({1, 2});
  static std::vector<int> s_rightClicked, s_keptSelection;
  static std::string s_typedFind;
  testwin::DriveNextDialog([](HWND d) {
    // In Non-Members a right click on an unselected row selects it alone,
    // within the selection it keeps it; typing goes to the Find box.
    HWND others = GetDlgItem(d, 4188);
    auto selected = [others] {
      std::vector<int> rows;
      for (int r = 0; r < static_cast<int>(SendMessageA(others, LB_GETCOUNT, 0, 0)); ++r)
        if (SendMessageA(others, LB_GETSEL, r, 0) > 0) rows.push_back(r);
      return rows;
    };
    const int height = static_cast<int>(SendMessageA(others, LB_GETITEMHEIGHT, 0, 0));
    SendMessageA(others, LB_SETSEL, TRUE, 0);
    SendMessageA(others, LB_SETSEL, TRUE, 1);
    SendMessageA(others, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, height * 2 + 2));
    s_rightClicked = selected();
    SendMessageA(others, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, height * 2 + 2));
    SendMessageA(others, WM_RBUTTONUP, 0, MAKELPARAM(10, height * 2 + 2));
    s_keptSelection = selected();
    SendMessageA(others, WM_CHAR, 'j', 0);
    char find[100] = "";
    GetDlgItemTextA(d, 4068, find, sizeof find);
    s_typedFind = find;
    SendMessageA(others, LB_SETSEL, FALSE, -1);
    SetDlgItemTextA(d, 4098, "Pair");
    testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "address_group.png");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  Command(1850);
  ASSERT_TRUE(TurnUntil([] { return ListNames().size() == 7; }, 5000)) << "New Group adds the group";
  EXPECT_EQ(ListNames()[0], "Pair");
  EXPECT_STREQ(AddressEntryAt(0)->addresses, "&Bob Adams\n&Alice Brown");
  EXPECT_EQ(s_rightClicked, std::vector<int>{2}) << "a right click selects the row under it alone";
  EXPECT_EQ(s_keptSelection, std::vector<int>{2}) << "and within the selection keeps it, with no menu";
  EXPECT_EQ(s_typedFind, "j") << "typing in Non-Members goes to the Find box";

  // Cut two entries, paste them back twice: they come back once.
  SelectRows({2, 3});
  Command(1316);
  EXPECT_EQ(ListNames().size(), 5u);
  EXPECT_EQ(MenuState().back(), '+') << "Paste once the clipboard holds entries";
  Command(1317);
  Command(1317);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Pair", "Team", "Bob Adams", "Alice Brown", "John Smith",
                                                   "Jane Smith", "Carol White"}));
  std::string clipText;
  if (OpenClipboard(Book())) {
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      clipText = static_cast<const char*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
  }
  EXPECT_EQ(clipText, "Bob Adams <bob@example.com>;Alice Brown <alice@example.com>");

  // Remove asks and removes.
  g_boxes.clear();
  SelectRows({6});
  Command(1851);
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(ListNames().size(), 6u);

  // Find searches names, addresses and notes from the row after the focused
  // one; Find Again goes on and does not wrap.
  g_prompt.answer = [](const char*, const char*, char* answer, size_t size, bool) {
    snprintf(answer, size, "%s", "smith");
    return true;
  };
  g_statusTexts.clear();
  g_programStatusText = g_ui.setStatusText;
  g_ui.setStatusText = RecordStatusText;
  SelectRows({0});
  Command(1148);
  EXPECT_EQ(Selected(), std::vector<int>{1}) << "the group naming John Smith";
  Command(1238);
  EXPECT_EQ(Selected(), std::vector<int>{4});
  Command(1238);
  EXPECT_EQ(Selected(), std::vector<int>{5});
  Command(1238);
  EXPECT_EQ(Selected(), std::vector<int>{5});
  EXPECT_TRUE(std::find(g_statusTexts.begin(), g_statusTexts.end(), "String not found") != g_statusTexts.end());
  g_ui.setStatusText = g_programStatusText;
  g_prompt = kDefaultPromptSeam;

  // Close writes the changed book and remembers the window as closed.
  Command(IDOK);
  ASSERT_TRUE(TurnUntil([] { return Book() == nullptr; }));
  EXPECT_EQ(AddressBookStore().Count(), 0);
  EXPECT_EQ(g_user.addressBookOpen, 0u);
  const std::string saved = FileText("demo.adr");
  EXPECT_NE(saved.find("Team\t"), std::string::npos);
  EXPECT_NE(saved.find("Jane Smith\t\tjane@example.com;jane@work.example.com\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Carol White"), std::string::npos);
  EXPECT_LT(saved.find("\nBob Adams"), saved.find("\nJohn Smith")) << saved;
  EXPECT_EQ(FileText("demo.bak").find("Bob Adams"), FileText("demo.bak").rfind("Bob Adams"));

  // The key opens it again, on the personal book it was left on.
  SetFocus(g_shell.frame);
  BYTE keys[256], saved_keys[256];
  GetKeyboardState(keys);
  memcpy(saved_keys, keys, sizeof keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageA(g_shell.frame, WM_KEYDOWN, 'B', 1);
  PostMessageA(g_shell.frame, WM_KEYUP, 'B', 0xC0000001);
  const bool opened = TurnUntil([] { return Book() != nullptr; }, 5000);
  SetKeyboardState(saved_keys);
  ASSERT_TRUE(opened) << "Ctrl+B opens the address book";
  EXPECT_EQ(ListNames().size(), 6u);

  // The header's dividers, at the window's x that the settings hold (where
  // the rows draw their columns): the sizing cursor near one, not a list's
  // left edge further on; dragging the Email divider past the Notes divider
  // stops 2 pixels before it; Escape during a drag puts it back.
  {
    RECT list;
    GetWindowRect(List(), &list);
    MapWindowPoints(nullptr, Book(), reinterpret_cast<POINT*>(&list), 2);
    const int y = list.top - 6;
    const int notes = static_cast<int>(g_user.addressBookNotes);
    int email = static_cast<int>(g_user.addressBookEmail);
    const int emailBefore = email;
    ASSERT_LT(email + 10, notes);
    POINT spot = {email + 1, y};
    ClientToScreen(Book(), &spot);
    SetCursorPos(spot.x, spot.y);
    SendMessageA(Book(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Book()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    ASSERT_GT(list.left, 4);
    POINT beside = {list.left + email + 1, y};
    ClientToScreen(Book(), &beside);
    SetCursorPos(beside.x, beside.y);
    SendMessageA(Book(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Book()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE)) << "no divider a list's left edge to the right";
    SetCursorPos(spot.x, spot.y);
    SendMessageA(Book(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(email + 1, y));
    EXPECT_EQ(GetCapture(), Book());
    SendMessageA(Book(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(notes + 40, y));
    EXPECT_EQ(static_cast<int>(g_user.addressBookEmail), notes - 2);
    SendMessageA(Book(), WM_LBUTTONUP, 0, MAKELPARAM(notes + 40, y));
    EXPECT_EQ(static_cast<int>(g_user.addressBookEmail), notes - 2);
    EXPECT_EQ(GetCapture(), nullptr);
    email = notes - 2;
    // The Notes divider, then Escape typed in the list while dragging.
    SendMessageA(Book(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(notes + 2, y));
    SendMessageA(Book(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(notes + 30, y));
    EXPECT_EQ(static_cast<int>(g_user.addressBookNotes), notes + 30);
    SetFocus(List());
    PostMessageA(List(), WM_KEYDOWN, VK_ESCAPE, 1);
    Turns(3);
    EXPECT_EQ(static_cast<int>(g_user.addressBookNotes), notes);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_NE(Book(), nullptr) << "Escape ended the drag only";
    char stored[16] = "";
    GetPrivateProfileStringA("Main", "Address Book Email", "", stored, sizeof stored, (g_data + "demo.ini").c_str());
    EXPECT_EQ(atoi(stored), email) << "the settings are saved after a drag";
    // And back where it was, within its bounds.
    const int original = emailBefore;
    SendMessageA(Book(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(email, y));
    SendMessageA(Book(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(original, y));
    SendMessageA(Book(), WM_LBUTTONUP, 0, MAKELPARAM(original, y));
    EXPECT_EQ(static_cast<int>(g_user.addressBookEmail), original);
  }
  // A link to a card in a message adds its contact to the open book, once.
  ASSERT_TRUE(testfs::WriteWholeFile(g_data + "dana.vcf",
                                     "BEGIN:VCARD\r\nFN:Dana Lee\r\nEMAIL;INTERNET:dana@example.com\r\nEND:VCARD\r\n"));
  {
    WrxLinkRec link{};
    snprintf(link.text, sizeof link.text, "%sdana.vcf", g_data.c_str());
    link.activation = 1;
    MessageViewNotify(nullptr, WRXN_LINK, 0, reinterpret_cast<LPARAM>(&link));
    MessageViewNotify(nullptr, WRXN_LINK, 0, reinterpret_cast<LPARAM>(&link));
  }
  {
    const std::vector<std::string> afterCard = ListNames();
    EXPECT_EQ(std::count(afterCard.begin(), afterCard.end(), "Dana Lee"), 1) << "a card adds its contact once";
    const int dana = static_cast<int>(std::find(afterCard.begin(), afterCard.end(), "Dana Lee") - afterCard.begin());
    EXPECT_EQ(Selected(), std::vector<int>{dana});
    SelectRows({dana});
    g_boxes.clear();
    Command(1851);
    EXPECT_EQ(ListNames().size(), 6u);
  }
  std::string shot = testwin::ScreenshotDirectory() + "address_book.png";
  testwin::SaveWindowPng(g_shell.frame, shot);

  // Send To with no editor open: a new mail editor gets the recipients.
  const std::vector<std::string> names = ListNames();
  const int john = static_cast<int>(std::find(names.begin(), names.end(), "John Smith") - names.begin());
  SelectRows({john});
  Command(1843);
  ASSERT_TRUE(TurnUntil([] { return ChildOfClass("Bramblewick") != nullptr; })) << "To opens a mail editor";
  HWND editor = ChildOfClass("Bramblewick");
  Turns(3);
  char to[512] = "";
  GetWindowTextA(GetDlgItem(editor, 3001), to, sizeof to);
  EXPECT_NE(std::string(to).find("john@example.com"), std::string::npos) << to;

  // With the editor open, To, CC and BCC go into its fields.
  {
    const int jane = static_cast<int>(std::find(names.begin(), names.end(), "Jane Smith") - names.begin());
    const int bob = static_cast<int>(std::find(names.begin(), names.end(), "Bob Adams") - names.begin());
    const int team = static_cast<int>(std::find(names.begin(), names.end(), "Team") - names.begin());
    SelectRows({jane});
    Command(1843);
    SelectRows({bob});
    Command(1844);
    SelectRows({team});
    Command(1845);
    EXPECT_EQ(ChildOfClass("Bramblewick"), editor) << "no second editor";
    auto field = [editor](int id) {
      char text[512] = "";
      GetWindowTextA(GetDlgItem(editor, id), text, sizeof text);
      return std::string(text);
    };
    EXPECT_NE(field(ID_EDITOR_TO).find("john@example.com"), std::string::npos) << field(ID_EDITOR_TO);
    EXPECT_NE(field(ID_EDITOR_TO).find("jane@example.com"), std::string::npos) << field(ID_EDITOR_TO);
    EXPECT_NE(field(ID_EDITOR_CC).find("bob@example.com"), std::string::npos) << field(ID_EDITOR_CC);
    ASSERT_TRUE(GetDlgItem(editor, ID_EDITOR_BCC)) << "a mail editor has a BCC field";
    EXPECT_NE(field(ID_EDITOR_BCC).find("alice@example.com"), std::string::npos) << field(ID_EDITOR_BCC);
    EXPECT_NE(field(ID_EDITOR_BCC).find("john@example.com"), std::string::npos) << field(ID_EDITOR_BCC);
    EXPECT_EQ(field(ID_EDITOR_CC).find("alice@example.com"), std::string::npos) << "each to its own field";
  }

  // "&name" typed in an address field becomes that contact's addresses when
  // the field is left; a group's name, and a name that merely begins with a
  // contact's, stay as typed.
  HWND cc = GetDlgItem(editor, 3002);
  ASSERT_TRUE(cc);
  SetFocus(cc);
  SetWindowTextA(cc, "&Team");
  SetFocus(GetDlgItem(editor, 3001));
  Turns(3);
  char ccText[512] = "";
  GetWindowTextA(cc, ccText, sizeof ccText);
  EXPECT_STREQ(ccText, "&Team");
  HWND toField = GetDlgItem(editor, ID_EDITOR_TO);
  SetFocus(toField);
  SetWindowTextA(toField, "&jane smith;&Bob Adamsx;&Alice Brown");
  SetFocus(cc);
  Turns(3);
  GetWindowTextA(toField, to, sizeof to);
  EXPECT_STREQ(to, "jane@example.com;jane@work.example.com;&Bob Adamsx;alice@example.com");

  // Completion: one character does nothing, two complete the contact's
  // name with the added part selected; ';' takes it.
  g_user.autoComplete = 1;
  SetFocus(cc);
  SetWindowTextA(cc, "");
  PostMessageA(cc, WM_CHAR, 'j', 0);
  Turns(3);
  GetWindowTextA(cc, ccText, sizeof ccText);
  EXPECT_STREQ(ccText, "j");
  PostMessageA(cc, WM_CHAR, 'o', 0);
  Turns(3);
  GetWindowTextA(cc, ccText, sizeof ccText);
  EXPECT_STREQ(ccText, "John Smith <john@example.com>");
  DWORD from = 0, to2 = 0;
  SendMessageA(cc, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to2));
  EXPECT_EQ(from, 2u);
  EXPECT_EQ(to2, static_cast<DWORD>(strlen(ccText)));
  {
    // The contact went through the editor: its Cc list holds it, and the
    // message counts as changed.
    EditorState* state = EditorStateOf(editor);
    ASSERT_TRUE(state);
    ASSERT_EQ(state->Cc.Count(), 1);
    EXPECT_STREQ(state->Cc.At(0)->address, "john@example.com");
    EXPECT_TRUE(state->bChanged);
  }
  // A click on Cancel while the completion waits only drops it: the editor
  // stays and asks nothing; typing on completes again.
  g_boxes.clear();
  SendMessageA(GetDlgItem(editor, ID_EDITOR_CANCEL), BM_CLICK, 0, 0);
  Turns(3);
  ASSERT_TRUE(IsWindow(editor));
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  GetWindowTextA(cc, ccText, sizeof ccText);
  EXPECT_STREQ(ccText, "Jo");
  SetFocus(cc);
  SendMessageA(cc, EM_SETSEL, 2, 2);
  PostMessageA(cc, WM_CHAR, 'h', 0);
  Turns(3);
  GetWindowTextA(cc, ccText, sizeof ccText);
  EXPECT_STREQ(ccText, "John Smith <john@example.com>");
  PostMessageA(cc, WM_CHAR, ';', 0);
  Turns(3);
  GetWindowTextA(cc, ccText, sizeof ccText);
  EXPECT_STREQ(ccText, "John Smith <john@example.com>;");
  // In overwrite mode (Insert mode off through the frame's command) a name
  // typed in an address field is still completed.
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(editor), 0);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_EDITOR_INSERT_MODE, 0);
  Turns(3);
  SetFocus(cc);
  SetWindowTextA(cc, "");
  PostMessageA(cc, WM_CHAR, 'j', 0);
  PostMessageA(cc, WM_CHAR, 'o', 0);
  Turns(3);
  GetWindowTextA(cc, ccText, sizeof ccText);
  EXPECT_STREQ(ccText, "John Smith <john@example.com>") << "overwrite mode stops the completion";
  PostMessageA(cc, WM_CHAR, VK_ESCAPE, 0);
  Turns(3);
  GetWindowTextA(cc, ccText, sizeof ccText);
  EXPECT_STREQ(ccText, "Jo");
  EXPECT_FALSE(reinterpret_cast<EditorState*>(GetWindowLongPtrA(editor, GWLP_USERDATA))->bInsert)
      << "the frame's Insert mode command reaches the editor";
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_EDITOR_INSERT_MODE, 0);
  Turns(3);

  // With the book closed, a click on the editor's "&To:" button opens it.
  SendMessageA(Book(), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return Book() == nullptr; }));
  HWND toButton = GetDlgItem(editor, 3015);
  ASSERT_TRUE(toButton);
  ASSERT_TRUE(IsWindowEnabled(toButton)) << "the To button is greyed";
  PostMessageA(toButton, BM_CLICK, 0, 0);
  ASSERT_TRUE(TurnUntil([] { return Book() != nullptr; })) << "the editor's To button opens the book";
  Command(IDOK);
  ASSERT_TRUE(TurnUntil([] { return Book() == nullptr; }));

  // With the window closed, the card goes into the book's file.
  {
    WrxLinkRec link{};
    snprintf(link.text, sizeof link.text, "FILE://\"%sdana.vcf\"", g_data.c_str());
    link.activation = 1;
    MessageViewNotify(nullptr, WRXN_LINK, 0, reinterpret_cast<LPARAM>(&link));
    EXPECT_NE(FileText("demo.adr").find("Dana Lee\t\tdana@example.com\n"), std::string::npos) << FileText("demo.adr");
    EXPECT_EQ(AddressBookStore().Count(), 0);
  }

  // Add to Address Book with the message base window active: the senders of
  // the messages of its two selected folders, each once; the open topic is
  // open again afterwards. Cancel in the progress dialog stops the scan.
  {
    HWND messageBase = g_browserOps.mbwWindow();
    ASSERT_TRUE(messageBase);
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(messageBase), 0);
    Turns(2);
    std::vector<std::string> chosen;
    for (int i = 0; i < Conferences.Count() && chosen.size() < 2; ++i) {
      auto* rec = static_cast<ConfRec*>(Conferences.At(i));
      rec->selected = rec->last > 0 && chosen.size() < 2;
      if (rec->selected) chosen.push_back(rec->name);
    }
    ASSERT_EQ(chosen.size(), 2u);
    const std::string openBefore = g_topic.openName;
    const std::string bookBefore = FileText("demo.adr");
    auto scan = [messageBase, &chosen](bool cancel) {
      SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(messageBase), 0);
      Turns(2);
      int marked = 0;
      for (int i = 0; i < Conferences.Count(); ++i) {
        auto* rec = static_cast<ConfRec*>(Conferences.At(i));
        rec->selected = std::find(chosen.begin(), chosen.end(), rec->name) != chosen.end();
        marked += rec->selected;
      }
      EXPECT_EQ(marked, 2) << "the two folders are selected";
      g_boxes.clear();
      // Cancel is clicked as soon as the progress dialog shows.
      if (cancel) g_cancelHook = SetWindowsHookExA(WH_CBT, CancelScanWhenShown, nullptr, GetCurrentThreadId());
      PostMessageA(g_shell.frame, WM_COMMAND, 1700, 0);
      // The scan asks first; a short one may be over before the next turn.
      TurnUntil([] { return ScanDialog() != nullptr || !g_boxes.empty(); }, 5000);
      TurnUntil([] { return ScanDialog() == nullptr; }, 20000);
      Turns(2);
      return !g_boxes.empty();
    };
    ASSERT_TRUE(scan(false)) << "1700 over the message base window asks to scan";
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_NE(g_boxes[0].find("selected folders"), std::string::npos) << g_boxes[0];
    const std::string scanned = FileText("demo.adr");
    EXPECT_GT(scanned.size(), bookBefore.size()) << "senders were added";
    EXPECT_EQ(scanned.substr(0, bookBefore.size()), bookBefore) << "added behind the book's entries";
    std::vector<std::string> added;
    for (size_t at = bookBefore.size(); at < scanned.size();) {
      const size_t end = scanned.find('\n', at);
      const std::string line = scanned.substr(at, end - at);
      added.push_back(line.substr(line.rfind('\t') + 1));
      at = end == std::string::npos ? scanned.size() : end + 1;
    }
    std::vector<std::string> unique = added;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(unique.size(), added.size()) << "each sender once: " << scanned;
    EXPECT_EQ(std::string(g_topic.openName), openBefore) << "the open topic returns";
    ASSERT_TRUE(scan(false));
    EXPECT_EQ(FileText("demo.adr"), scanned) << "a second scan adds nobody again";
    // Cancel asks and stops before the next message: nobody is added.
    ASSERT_TRUE(testfs::WriteWholeFile(g_data + "demo.adr", bookBefore));
    ASSERT_TRUE(scan(true));
    EXPECT_EQ(g_cancelHook, nullptr) << "the progress dialog was shown";
    EXPECT_TRUE(std::find(g_boxes.begin(), g_boxes.end(), "Abort ?") != g_boxes.end())
        << g_boxes.size() << " " << (g_boxes.empty() ? "" : g_boxes.back());
    EXPECT_EQ(ScanDialog(), nullptr);
    EXPECT_EQ(FileText("demo.adr"), bookBefore);
    EXPECT_EQ(std::string(g_topic.openName), openBefore);
    if (g_cancelHook) UnhookWindowsHookEx(g_cancelHook);
    g_cancelHook = nullptr;
    for (int i = 0; i < Conferences.Count(); ++i) static_cast<ConfRec*>(Conferences.At(i))->selected = 0;
  }

  // The user id box of the outbasket's parameter dialog: the book's contacts
  // (no groups), read while the window is closed and let go afterwards.
  {
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWN | CBS_SORT, 0, 0, 300, 200, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(combo);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("left over"));
    EXPECT_EQ(FillAddressCombo(combo, false), 1);
    std::vector<std::string> items;
    for (int i = 0; i < static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0)); ++i) {
      char text[256] = "";
      SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      items.push_back(text);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Alice Brown <alice@example.com>", "Bob Adams <bob@example.com>",
                                               "Dana Lee <dana@example.com>", "Jane Smith <jane@example.com>",
                                               "John Smith <john@example.com>"}));
    EXPECT_EQ(AddressBookStore().Count(), 0);
    EXPECT_EQ(FillAddressCombo(combo, true), 1);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0) << "no Dravenet contacts";
    DestroyWindow(combo);
  }

  // With the book closed, a right click in an address field offers Paste and
  // the book's names; choosing one puts its recipients into the focused field.
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(editor), 0);
  Turns(2);
  SetFocus(cc);
  SetWindowTextA(cc, "");
  PostMessageA(cc, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  PopupSeen menu = ReadPopup();
  ASSERT_TRUE(menu.shown) << "a right click in Cc shows the pop-up";
  EXPECT_EQ(menu.items[0], "&Paste...\tCtrl+V");
  EXPECT_TRUE(menu.pasteEnabled) << "the clipboard holds text";
  EXPECT_EQ(menu.items.size(), 9u) << "Paste, a separator and the seven entries";
  EXPECT_FALSE(menu.more);
  const auto bob = std::find(menu.items.begin(), menu.items.end(), "Bob Adams");
  ASSERT_NE(bob, menu.items.end());
  g_statusTexts.clear();
  g_programStatusText = g_ui.setStatusText;
  g_ui.setStatusText = RecordStatusText;
  // What the menu does with a choice: the command to its owner, the editor.
  PostMessageA(editor, WM_COMMAND, menu.ids[bob - menu.items.begin()], 0);
  Turns(3);
  g_ui.setStatusText = g_programStatusText;
  GetWindowTextA(cc, ccText, sizeof ccText);
  EXPECT_NE(std::string(ccText).find("bob@example.com"), std::string::npos) << ccText;
  GetWindowTextA(GetDlgItem(editor, 3001), to, sizeof to);
  EXPECT_EQ(std::string(to).find("bob@example.com"), std::string::npos) << "To has no focus: " << to;
  EXPECT_TRUE(std::find(g_statusTexts.begin(), g_statusTexts.end(), "Addresses added to the recipient list.") !=
              g_statusTexts.end());

  // A long book gives as many names as fit the screen, then "More...".
  std::string many;
  for (int i = 0; i < 500; ++i)
    many += "Person " + std::to_string(1000 + i) + "\t\tp" + std::to_string(i) + "@example.com\n";
  ASSERT_TRUE(testfs::WriteWholeFile(g_data + "demo.adr", many));
  SetFocus(cc);
  PostMessageA(cc, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  menu = ReadPopup();
  ASSERT_TRUE(menu.shown);
  const int rows = 7 * GetSystemMetrics(SM_CYSCREEN) / GetSystemMetrics(SM_CYMENU) / 10;
  const size_t n = static_cast<size_t>(std::min(std::max(rows, 10), 101));
  ASSERT_EQ(menu.items.size(), 2 + n + 2) << "Paste, a separator, the names, a separator, More";
  EXPECT_EQ(menu.items[2], "Person 1000");
  EXPECT_EQ(menu.items[n + 1], "Person " + std::to_string(1000 + n - 1));
  EXPECT_TRUE(menu.more);
  EXPECT_EQ(menu.items.back(), "&More...");

  // An entry copied from the public book and pasted into the personal one
  // twice is added once.
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(editor), 0);
  PostMessageA(g_shell.frame, WM_COMMAND, 1002, 0);
  ASSERT_TRUE(TurnUntil([] { return Book() != nullptr && ListNames().size() == 500; })) << "the book of 500";
  auto chooseBook = [](int which, size_t count) {
    HWND books = GetDlgItem(Book(), 4017);
    SendMessageA(books, CB_SETCURSEL, which, 0);
    PostMessageA(Book(), WM_COMMAND, MAKEWPARAM(4017, CBN_SELCHANGE), reinterpret_cast<LPARAM>(books));
    return TurnUntil([count] { return ListNames().size() == count; });
  };
  ASSERT_TRUE(chooseBook(1, 2)) << "the public book";
  SelectRows({0});
  Command(1137);
  ASSERT_TRUE(chooseBook(0, 500)) << "back to the personal book";
  SelectRows({0});
  Command(1317);
  Command(1317);
  const std::vector<std::string> pasted = ListNames();
  EXPECT_EQ(pasted.size(), 501u);
  EXPECT_EQ(std::count(pasted.begin(), pasted.end(), "Help Desk"), 1);
  Command(IDOK);
  ASSERT_TRUE(TurnUntil([] { return Book() == nullptr; }));
  EXPECT_NE(FileText("demo.adr").find("Help Desk\t\thelp@example.com\n"), std::string::npos);

  // A fax from the menu: the name and the number stand side by side on one
  // row, the name on the left.
  PostMessageA(g_shell.frame, WM_COMMAND, 1146, 0);
  auto fax = [] {
    HWND active = reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0));
    char title[40] = "";
    if (active) GetWindowTextA(active, title, sizeof title);
    return std::strcmp(title, "Faxing") == 0 ? active : nullptr;
  };
  ASSERT_TRUE(TurnUntil([&] { return fax() != nullptr; })) << "Post Fax opens a fax editor";
  Turns(3);
  RECT name = {}, number = {};
  GetWindowRect(GetDlgItem(fax(), ID_EDITOR_TO), &name);
  GetWindowRect(GetDlgItem(fax(), ID_EDITOR_CC), &number);
  EXPECT_EQ(name.top, number.top) << "the name's row is " << name.top << ", the number's " << number.top;
  EXPECT_LT(name.right, number.left);
  EXPECT_GT(name.right - name.left, 40) << "the name field has room";
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(fax()), 0);
}

// A user who holds the public book's right edits it as the personal one, and
// the edits land in its file.
void PublicEditorScript() {
  ASSERT_TRUE(ReadyOnPublicBook());
  ASSERT_TRUE(HasRight(RIGHT_ADDRESS_BOOK)) << "the right comes from the rights file";

  PostMessageA(g_shell.frame, WM_COMMAND, 1002, 0);
  ASSERT_TRUE(TurnUntil([] { return Book() != nullptr; })) << "Address Book opens its window";
  ASSERT_EQ(ListNames(), (std::vector<std::string>{"Help Desk", "Sales"}));
  for (int id : {4142, 1853, 1854, 1700, 1850, 1851, 1849}) EXPECT_TRUE(Enabled(id)) << "button " << id;
  EmptyTheClipboard();
  SelectRows({0});
  EXPECT_EQ(MenuState(), "+++ +++ + +++ ++-") << "every command, as in the personal book";

  // New Contact with nothing selected goes at the end.
  SendMessageA(List(), LB_SETSEL, FALSE, -1);
  g_ui.dialogBox = testwin::DrivenDialogBox;
  testwin::DriveNextDialog([](HWND d) {
    SetDlgItemTextA(d, 4098, "Night Desk");
    SetDlgItemTextA(d, 4017, "night@example.com");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  Command(1700);
  ASSERT_TRUE(TurnUntil([] { return ListNames().size() == 3; }, 5000)) << "New Contact adds the contact";
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Help Desk", "Sales", "Night Desk"}));
  EXPECT_TRUE(Selected().empty()) << "the list gains a row and keeps its selection";
  // Editing a contact's notes leaves the list's rows and selection as they were.
  SelectRows({1});
  testwin::DriveNextDialog([](HWND d) {
    SetDlgItemTextA(d, 4041, "orders");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  Command(1849);
  ASSERT_TRUE(TurnUntil([] { return std::string(AddressEntryAt(1)->notes) == "orders"; }, 5000));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Help Desk", "Sales", "Night Desk"}));
  EXPECT_EQ(Selected(), std::vector<int>{1});

  SelectRows({0});
  Command(1854);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Sales", "Help Desk", "Night Desk"}));

  g_boxes.clear();
  SelectRows({0});
  Command(1851);
  ASSERT_EQ(g_boxes.size(), 1u) << "Remove asks first";
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Help Desk", "Night Desk"}));

  Command(1);
  ASSERT_TRUE(TurnUntil([] { return Book() == nullptr; })) << "the window saves the book as it closes";
}

class AddressBookProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh demo beside the program, removed with the fixture.
    const std::string failed = framescript::MakeDemoBesideProgram(MKDEMO_EXE, IMPORT32_EXE, &data_);
    ASSERT_TRUE(failed.empty()) << failed;
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "demo.adr",
                                       "Alice Brown\tfriend\talice@example.com\n"
                                       "John Smith\t\tjohn@example.com\n"
                                       "Carol White\t\tcarol@example.com\n"
                                       "Team\tthe team\t&Alice Brown;&John Smith\n"
                                       "Bob Adams\t\tbob@example.com\n"));
    // Every right but the public book's.
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "security.ww", "demo 0x7DFF\r\ndefault 0x10020\r\n"));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "address",
                                       "Help Desk\t\thelp@example.com\n"
                                       "Sales\t\tsales@example.com\n"));
    g_data = data_;
  }
  void TearDown() override {
    // The next run in this process starts with the program's own seams.
    g_ui = kDefaultUiSeams;
    std::error_code ignored;
    std::filesystem::remove_all(data_, ignored);
  }
  std::string data_;
};

TEST_F(AddressBookProgram, MenuKeysListAndFile) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", BookScript)) << "the program ended before the script did";
}

// The program runs once a process: a user who holds the public book's right
// gets a process of their own, this test program running the test below.
TEST_F(AddressBookProgram, PublicBookEditedWithItsRight) {
  ASSERT_TRUE(testfs::WriteWholeFile(data_ + "security.ww", "demo 0x7FFF\r\ndefault 0x10020\r\n"));
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  SetEnvironmentVariableA("ADDRESS_BOOK_DATA", data_.c_str());
  const long code = testproc::RunAndWait(
      self, std::string("\"") + self + "\" --gtest_brief=1 --gtest_filter=AddressBookRightHolder.EditsThePublicBook");
  SetEnvironmentVariableA("ADDRESS_BOOK_DATA", nullptr);
  EXPECT_EQ(code, 0) << "the right holder's run failed (its report is above)";
  EXPECT_TRUE(testfs::FileExists(data_ + "editor.ok")) << "the right holder's run did not end its script";
  EXPECT_EQ(testfs::ReadWholeFile(data_ + "address"),
            "Help Desk\t\thelp@example.com\nNight Desk\t\tnight@example.com\n")
      << "the public book's file holds the right holder's edits";
}

// Run by the test above.
TEST(AddressBookRightHolder, EditsThePublicBook) {
  char data[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("ADDRESS_BOOK_DATA", data, sizeof data)) GTEST_SKIP() << "run by the test before it";
  g_data = data;
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", PublicEditorScript))
      << "the program ended before the script did";
  g_ui = kDefaultUiSeams;
  if (!HasFailure()) testfs::WriteWholeFile(g_data + "editor.ok", "");
}

}  // namespace
