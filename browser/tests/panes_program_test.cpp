// The browser's panes and the MessageBase window as a user meets them: the
// whole program runs in this process on the demo with a long mail of
// message links and a mail of header lines alone added (see frame_script.h);
// the script uses the thread list's keys, clicks and context menu, the view's
// colours and scroll bar, Operate on Message's chooser, the MessageBase
// window's Properties and pictures, the Options dialog and a broadcast, and
// checks what the user sees and what lands in the files.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/bookmarks.h"
#include "browser/browser.h"
#include "browser/find.h"
#include "browser/list_window.h"
#include "browser/mbw.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/vlb.h"
#include "compose/message_view.h"
#include "core/appstate.h"
#include "core/rights.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/records.h"
#include "msgbase/topic_open.h"
#include "resources/browser_ids.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "shell/options.h"
#include "shell/startup.h"
#include "subscribe/folder_info.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::AnswerStartupBox;
using framescript::OpenFolder;
using framescript::Turns;
using framescript::TurnUntil;

constexpr int kOperateOnMessage = 1476;
constexpr int kLongMail = 4;
constexpr int kShortMail = 5;
std::string g_data;

std::vector<std::string>& g_boxes = testwin::RecordedBoxes();
using testwin::BoxSaid;

LRESULT List(int operation, LPARAM lParam = 0) { return VlbCommand(g_browser.list, operation, 0, lParam); }

void HoldControl(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

void Key(UINT key) {
  PostMessageA(g_browser.list, WM_KEYDOWN, key, 0);
  PostMessageA(g_browser.list, WM_KEYUP, key, 0);
  Turns(3);
}

// A click on a row of the thread list at x.
void Click(int row, int x) {
  List(kVlbSetTopRow, 0);
  const int height = VlbStateOf(g_browser.list)->rowHeight;
  const LPARAM at = MAKELPARAM(x, row * height + height / 2);
  PostMessageA(g_browser.list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(g_browser.list, WM_LBUTTONUP, 0, at);
  Turns(3);
}

void Order(int command, int rows) {
  PostMessageA(g_shell.frame, WM_COMMAND, command, 0);
  ASSERT_TRUE(TurnUntil([&] { return List(kVlbRowCount) == rows; }, 10000)) << List(kVlbRowCount) << " rows";
}

long ViewFirstLine() {
  WrxFieldRec field = {};
  field.size = sizeof field;
  return GetWrxField(g_browser.view, &field) ? field.firstLine : -1;
}

void ThreadListKeysScript() {
  OpenFolder("mail/demo");
  ASSERT_TRUE(SelectMessage(kLongMail, g_browser.folder, 1));
  ASSERT_TRUE(TurnUntil([] { return framescript::ViewText().find("line 001") != std::string::npos; }, 20000))
      << framescript::ViewText();
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  const LRESULT caret = List(kVlbCaret);
  ASSERT_EQ(ViewFirstLine(), 0);

  // Ctrl+Down and Ctrl+Up read on in the view by a line; the list keeps its row.
  HoldControl(true);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(ViewFirstLine(), 2);
  Key(VK_UP);
  EXPECT_EQ(ViewFirstLine(), 1);
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(ViewFirstLine(), 0) << "not above the first line";
  HoldControl(false);
  EXPECT_EQ(List(kVlbCaret), caret);
  EXPECT_EQ(g_browser.currentMessage, kLongMail);

  // Up alone moves the selection, as a keyboard move.
  EXPECT_EQ(ThreadListKeyboardMove(), 0);
  Key(VK_UP);
  EXPECT_TRUE(TurnUntil([] { return g_browser.currentMessage != kLongMail; }, 10000));
  EXPECT_EQ(ThreadListKeyboardMove(), 2);
}

void ExpanderScript() {
  // The notes' threads: 1-6, 7-12, 13-18, 19-24, 25-29 and the mail 30.
  OpenFolder("notes/demo");
  Order(IDM_ORDER_ROOTS_ONLY, 6);
  Click(0, 8);
  EXPECT_TRUE(TurnUntil([] { return List(kVlbRowCount) == 11; }, 10000)) << "a click in the expander zone opens it";
  EXPECT_EQ(g_browser.currentMessage, 1);
  Click(1, 8);
  EXPECT_EQ(List(kVlbRowCount), 11) << "a reply's expander zone changes nothing";
  EXPECT_EQ(g_browser.currentMessage, 2);
  Click(0, 8);
  EXPECT_TRUE(TurnUntil([] { return List(kVlbRowCount) == 6; }, 10000)) << "a second click folds it to its root";
  EXPECT_EQ(g_browser.currentMessage, 1);
  EXPECT_EQ(List(kVlbCaret), 0);
  Click(1, 300);
  EXPECT_EQ(List(kVlbRowCount), 6) << "a click on the subject only selects";
  EXPECT_EQ(g_browser.currentMessage, 7);

  // Next Unread from the root of an opened thread with nothing left to read
  // folds that thread back before it opens the next one at its unread reply.
  for (int i = 0; i < LogCva.Count(); ++i) {
    auto* rec = static_cast<MsgIndexRec*>(LogCva.At(i));
    if (rec && rec->number <= 7) rec->flags |= kMsgRead;
    if (rec && rec->number == 8) rec->flags &= static_cast<uint16_t>(~kMsgRead);
  }
  Click(0, 8);
  ASSERT_TRUE(TurnUntil([] { return List(kVlbRowCount) == 11; }, 10000));
  ASSERT_EQ(g_browser.currentMessage, 1);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_NEXT_UNREAD_MESSAGE, 0);
  EXPECT_TRUE(TurnUntil([] { return g_browser.currentMessage == 8; }, 10000)) << g_browser.currentMessage;
  EXPECT_EQ(List(kVlbRowCount), 11) << "the read thread is folded, the next one opened";
  EXPECT_EQ(List(kVlbRowValue, 1), SynNodeOfMessage(7)) << "the thread of 7 follows its root";
}

void CloseMessageBaseWindow() {
  if (g_mbw.window) SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(g_mbw.window), 0);
  ASSERT_TRUE(TurnUntil([] { return g_mbw.window == nullptr; }, 10000));
}
bool MessageBaseWindowActive() {
  return g_mbw.window &&
         reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0)) == g_mbw.window;
}

// The browser, made active again, gives the keyboard back to the pane the
// reader last clicked in.
void FocusReturnsToClickedPaneScript() {
  OpenFolder("mail/demo");
  ASSERT_TRUE(SelectMessage(kLongMail, g_browser.folder, 1));
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  struct Case {
    const char* pane;
    HWND (*window)();
  };
  const Case cases[] = {{"the message view", [] { return g_browser.view; }},
                        {"the thread list", [] { return g_browser.list; }},
                        {"the message view again", [] { return g_browser.view; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pane);
    HWND pane = c.window();
    PostMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 5));
    PostMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(30, 5));
    Turns(3);
    PostMessageA(g_shell.frame, WM_COMMAND, IDM_MESSAGEBASE, 0);
    ASSERT_TRUE(TurnUntil(MessageBaseWindowActive, 10000));
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(g_browser.window), 0);
    EXPECT_TRUE(TurnUntil([&] { return GetFocus() == c.window(); }, 5000));
  }
  ASSERT_NO_FATAL_FAILURE(CloseMessageBaseWindow());
}

// Left goes back within the thread; on a thread's first message it brings
// up the MessageBase window, and with Reserved's bit 16 it does so at once
// in the threads order.
void LeftKeyScript() {
  CloseMessageBaseWindow();
  OpenFolder("notes/demo");
  Order(IDM_ORDER_THREADS, 30);
  ASSERT_TRUE(SelectMessage(3, g_browser.folder, 1));
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  Key(VK_LEFT);
  EXPECT_TRUE(TurnUntil([] { return g_browser.currentMessage == 2; }, 10000)) << g_browser.currentMessage;
  Key(VK_LEFT);
  EXPECT_TRUE(TurnUntil([] { return g_browser.currentMessage == 1; }, 10000)) << g_browser.currentMessage;
  EXPECT_EQ(g_mbw.window, nullptr) << "a reply only steps back";
  Key(VK_LEFT);
  EXPECT_TRUE(TurnUntil(MessageBaseWindowActive, 10000)) << "Left on the thread's first message";
  EXPECT_EQ(g_browser.currentMessage, 1);
  testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "left_key_message_base.png");

  CloseMessageBaseWindow();
  const uint32_t reserved = g_main.reserved;
  g_main.reserved |= 0x10;
  ASSERT_TRUE(SelectMessage(3, g_browser.folder, 1));
  Key(VK_LEFT);
  EXPECT_TRUE(TurnUntil(MessageBaseWindowActive, 10000)) << "with bit 16 a reply opens it too";
  EXPECT_EQ(g_browser.currentMessage, 3);
  g_main.reserved = reserved;
}

void ViewColoursScript() {
  // What the view's parts ask their colours with gets the "Mvw" entry's.
  FontTableEntry& mvw = g_fonts[g_user.fixedFont ? 10 : 9];
  const FontTableEntry kept = mvw;
  if (!mvw.face[0]) lstrcpynA(mvw.face, "Arial", sizeof mvw.face);
  mvw.textColour = RGB(20, 40, 60);
  mvw.backColour = RGB(250, 240, 200);
  HDC dc = GetDC(g_browser.view);
  for (UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLOREDIT, WM_CTLCOLORSCROLLBAR}) {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    HBRUSH brush = reinterpret_cast<HBRUSH>(
        SendMessageA(g_browser.view, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(g_browser.view)));
    LOGBRUSH info = {};
    ASSERT_TRUE(brush && GetObjectA(brush, sizeof info, &info)) << message;
    EXPECT_EQ(info.lbColor, RGB(250, 240, 200)) << message;
    EXPECT_EQ(GetTextColor(dc), RGB(20, 40, 60)) << message;
    EXPECT_EQ(GetBkColor(dc), RGB(250, 240, 200)) << message;
  }
  ReleaseDC(g_browser.view, dc);
  // A message shown now is built on those colours: the emptied control takes
  // the entry's background.
  const long shown = g_browser.currentMessage;
  const long builds = g_viewBuildCount;
  ASSERT_TRUE(SelectMessage(shown == 1 ? 2 : 1, g_browser.folder, 1));
  EXPECT_TRUE(TurnUntil([&] { return g_viewBuildCount > builds; }, 10000)) << "the view is built again";
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  ASSERT_TRUE(GetWrxField(g_browser.view, field));
  EXPECT_EQ(field->backColor, RGB(250, 240, 200));
  delete field;
  mvw = kept;
  if (shown > 0) SelectMessage(shown, g_browser.folder, 1);
}

using testwin::ThreadPopupMenu;

void ThreadMenuScript() {
  char kept[2][sizeof g_favourites[0]];
  std::memcpy(kept[0], g_favourites[0], sizeof kept[0]);
  std::memcpy(kept[1], g_favourites[2], sizeof kept[1]);
  lstrcpynA(g_favourites[0], "", sizeof g_favourites[0]);
  lstrcpynA(g_favourites[2], "mail/demo", sizeof g_favourites[2]);
  PostMessageA(g_browser.list, WM_RBUTTONUP, 0, MAKELPARAM(20, 5));
  HWND popup = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (popup = ThreadPopupMenu()) != nullptr; }, 10000)) << "the context menu opens";
  Turns(2);
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
  char text[120] = "";
  GetMenuStringA(menu, IDM_FAVOURITE_FIRST + 2, text, sizeof text, MF_BYCOMMAND);
  std::string item = text;
  for (char& c : item) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(item, "&3 mail/demo\tctrl+3") << text;
  EXPECT_EQ(GetMenuState(menu, IDM_FAVOURITE_FIRST, MF_BYCOMMAND), static_cast<UINT>(-1)) << "an empty place has none";
  EXPECT_EQ(GetMenuState(menu, IDM_PLACE_FAVOURITES, MF_BYCOMMAND), static_cast<UINT>(-1)) << "no placeholder left";
  EXPECT_EQ(GetMenuState(menu, IDM_MIXED_VIEW, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  testwin::SaveScreenBitmap(g_shell.frame, testwin::ScreenshotDirectory() + "thread_menu_places.bmp");
  EndMenu();
  ASSERT_TRUE(TurnUntil([] { return ThreadPopupMenu() == nullptr; }, 10000));
  std::memcpy(g_favourites[0], kept[0], sizeof kept[0]);
  std::memcpy(g_favourites[2], kept[1], sizeof kept[1]);
}

// Where a pop-up menu stands on the screen, as a point of the window.
POINT MenuAt(HWND popup, HWND window) {
  RECT r = {};
  GetWindowRect(popup, &r);
  POINT p = {r.left, r.top};
  ScreenToClient(window, &p);
  return p;
}

void CloseMenu() {
  EndMenu();
  ASSERT_TRUE(TurnUntil([] { return ThreadPopupMenu() == nullptr; }, 10000));
}

// The view's menu opens where the mouse was released; Shift+F10 opens the
// menu of the pane with the focus at its top left corner.
void MenuPlacesScript() {
  PostMessageA(g_browser.view, WM_RBUTTONUP, 0, MAKELPARAM(12, 14));
  HWND popup = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (popup = ThreadPopupMenu()) != nullptr; }, 10000)) << "the view's menu opens";
  Turns(2);
  POINT at = MenuAt(popup, g_browser.view);
  EXPECT_EQ(at.x, 12) << "the menu opens at the mouse";
  EXPECT_EQ(at.y, 14);
  ASSERT_NO_FATAL_FAILURE(CloseMenu());

  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  PostMessageA(g_browser.list, WM_SYSKEYDOWN, VK_F10, 0);
  PostMessageA(g_browser.list, WM_SYSKEYUP, VK_F10, 0);
  popup = nullptr;
  const bool opened = TurnUntil([&] { return (popup = ThreadPopupMenu()) != nullptr; }, 10000);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  ASSERT_TRUE(opened) << "Shift+F10 opens the thread list's menu";
  Turns(2);
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
  EXPECT_NE(GetMenuState(menu, IDM_MIXED_VIEW, MF_BYCOMMAND), static_cast<UINT>(-1)) << "the thread list's menu";
  at = MenuAt(popup, g_browser.list);
  EXPECT_EQ(at.x, 0) << "at the list's top left corner";
  EXPECT_EQ(at.y, 0);
  ASSERT_NO_FATAL_FAILURE(CloseMenu());
}

void LinksToBookmarksScript() {
  OpenFolder("mail/demo");
  ASSERT_TRUE(SelectMessage(kLongMail, g_browser.folder, 1));
  ASSERT_TRUE(TurnUntil([] { return framescript::ViewText().find("line 001") != std::string::npos; }, 20000));
  std::vector<std::string> entries;
  testwin::DriveNextDialog([&entries](HWND d) {
    HWND list = GetDlgItem(d, IDC_PICKWWW_LIST);
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[300] = "";
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      entries.push_back(text);
    }
    SendMessageA(list, LB_SETCURSEL, n - 1, 0);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  const uint32_t set = CurrentSetBit();
  EXPECT_FALSE(Bookmarks().Test("notes/demo", 5, set));
  PostMessageA(g_shell.frame, WM_COMMAND, kOperateOnMessage, 0);
  EXPECT_TRUE(TurnUntil([&] { return Bookmarks().Test("notes/demo", 9, set); }, 20000));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(), "Add messages to bookmark set");
  for (long number : {2, 5, 9}) EXPECT_TRUE(Bookmarks().Test("notes/demo", number, set)) << number;
  EXPECT_TRUE(Bookmarks().Test("mail/demo", 2, set));
  EXPECT_FALSE(Bookmarks().Test("notes/demo", 3, set));
}

HWND BookmarkManagerWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Carrow Porter", nullptr); }

// A newsgroup's bookmark in the Bookmark Manager: its row reads the group
// with dots; the window keeps room for its buttons.
void BookmarkManagerScript() {
  OpenFolder("net:comp/lang.c");
  ASSERT_TRUE(SelectMessage(1, g_browser.folder, 1));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MARK_BOOKMARK, 0);
  ASSERT_TRUE(TurnUntil([] { return Bookmarks().Test("net:comp/lang.c", 1, CurrentSetBit()); }, 10000));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_BOOKMARKS, 0);
  ASSERT_TRUE(TurnUntil([] { return BookmarkManagerWindow() != nullptr; }, 10000)) << "the manager opens";
  HWND manager = BookmarkManagerWindow();
  HWND list = GetDlgItem(manager, 4084);
  std::string line;
  int rows = 0;
  // The window stands before its list is filled: waited for until the row is there.
  auto findLine = [&] {
    rows = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
      char text[400] = "";
      SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
      if (_strnicmp(text, "net:comp/lang.c\t", 16) == 0) line = text;
    }
    return !line.empty();
  };
  TurnUntil(findLine, 10000);
  ASSERT_FALSE(line.empty()) << rows << " rows, none of the newsgroup";
  std::string title = BookmarkLineTitle(line.substr(0, line.find('\t')).c_str(), 1);
  for (char& c : title) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(title, "net:comp.lang.c #1");
  EXPECT_NE(BookmarkLineTitle("quorl:chat/general", 7).find("/"), std::string::npos) << "other folders keep their slashes";

  // Each row begins with the bookmark mark, its red ribbon near the top.
  {
    RECT row = {};
    SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    UpdateWindow(list);
    Turns(2);
    HDC dc = GetDC(list);
    const COLORREF ribbon = GetPixel(dc, row.left + 2 + 4, row.top + 2 + 2);
    ReleaseDC(list, dc);
    EXPECT_EQ(ribbon, RGB(192, 0, 0));
  }
  MINMAXINFO size = {};
  SendMessageA(manager, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&size));
  const LONG units = GetDialogBaseUnits();
  EXPECT_EQ(size.ptMinTrackSize.x, 54 * LOWORD(units));
  EXPECT_EQ(size.ptMinTrackSize.y, 18 * HIWORD(units));
  testwin::SaveScreenBitmap(g_shell.frame, testwin::ScreenshotDirectory() + "bookmark_manager_news.bmp");

  // Escape typed while the list fills stops the fill, and only the fill.
  const LRESULT full = SendMessageA(list, LB_GETCOUNT, 0, 0);
  ASSERT_GE(full, 3);
  PostMessageA(list, WM_KEYDOWN, VK_ESCAPE, 1);
  SendMessageA(manager, WM_COMMAND, IDM_REFRESH_WINDOW, 0);
  EXPECT_LT(SendMessageA(list, LB_GETCOUNT, 0, 0), full) << "the fill went on past Escape";
  Turns(3);
  EXPECT_EQ(BookmarkManagerWindow(), manager) << "the manager stays open";
  SendMessageA(manager, WM_COMMAND, IDM_REFRESH_WINDOW, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), full);

  // B in the thread list while the manager is open: its line comes and
  // goes with the bookmark, and the total follows.
  auto lineOf = [list](long number) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "net:comp/lang.c\t%08ld\t", number);
    return SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(prefix));
  };
  auto total = [manager] { return testwin::WindowTitle(GetDlgItem(manager, 14520)); };
  const std::string before = total();
  auto markInList = [](long number) {
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(g_browser.window), 0);
    ASSERT_TRUE(SelectMessage(number, g_browser.folder, 1));
    Turns(2);
    PostMessageA(g_shell.frame, WM_COMMAND, IDM_MARK_BOOKMARK, 0);
  };
  markInList(2);
  EXPECT_TRUE(TurnUntil([&] { return lineOf(2) != LB_ERR; }, 10000)) << "the manager shows the new bookmark";
  EXPECT_NE(total(), before);
  markInList(2);
  EXPECT_TRUE(TurnUntil([&] { return lineOf(2) == LB_ERR; }, 10000)) << "and lets it go";
  EXPECT_EQ(total(), before);
  // A set without a name takes one with its first bookmark.
  const int set = CurrentSet();
  const uint32_t reserved = g_main.reserved;
  char name[sizeof g_bookSetNames[0]];
  lstrcpynA(name, g_bookSetNames[set], sizeof name);
  g_main.reserved |= kReservedNamedSets;
  g_bookSetNames[set][0] = 0;
  markInList(3);
  EXPECT_TRUE(TurnUntil([&] { return lineOf(3) != LB_ERR; }, 10000));
  EXPECT_STREQ(g_bookSetNames[set], "Bookmark Set");
  markInList(3);
  EXPECT_TRUE(TurnUntil([&] { return lineOf(3) == LB_ERR; }, 10000));
  g_main.reserved = reserved;
  lstrcpynA(g_bookSetNames[set], name, sizeof g_bookSetNames[set]);

  // Mark Set As Read Lock from the manager's menu: the locks are the user's
  // own marks, kept in the folder's user file, and are there when the
  // folder is read again; Remove Read Lock takes them away the same way.
  auto flagsOf = [](long number) -> int {
    if (!g_topic.log || lstrcmpiA(g_topic.openName, "net:comp/lang.c") != 0) return -1;
    const int slot = findmsgidx(static_cast<int32_t>(number));
    const auto* rec = slot >= 0 ? static_cast<const MsgIndexRec*>(LogCva.At(slot)) : nullptr;
    return rec ? rec->flags : -1;
  };
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(manager), 0);
  PostMessageA(manager, WM_COMMAND, 14509, 0);
  EXPECT_TRUE(TurnUntil([&] { return flagsOf(1) >= 0 && (flagsOf(1) & 0x1000); }, 20000)) << flagsOf(1);
  OpenFolder("mail/demo");
  OpenFolder("net:comp/lang.c");
  EXPECT_TRUE(TurnUntil([&] { return flagsOf(1) >= 0; }, 10000));
  EXPECT_EQ(flagsOf(1) & 0x1001, 0x1000) << "locked and unread after the folder was closed";
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(manager), 0);
  PostMessageA(manager, WM_COMMAND, 14513, 0);
  EXPECT_TRUE(TurnUntil([&] { return flagsOf(1) >= 0 && (flagsOf(1) & 0x1001) == 0x0001; }, 20000)) << flagsOf(1);
  // The same for a mark command given while the manager is the active
  // window: it marks the messages of the selected lines.
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(manager), 0);
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, lineOf(1));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MARK_UNREAD_LOCK, 0);
  EXPECT_TRUE(TurnUntil([&] { return flagsOf(1) >= 0 && (flagsOf(1) & 0x1000); }, 20000)) << flagsOf(1);
  OpenFolder("mail/demo");
  OpenFolder("net:comp/lang.c");
  EXPECT_TRUE(TurnUntil([&] { return flagsOf(1) >= 0; }, 10000));
  EXPECT_EQ(flagsOf(1) & 0x1001, 0x1000) << "the lock of a selected line outlives the folder's close";
  SendMessageA(manager, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return BookmarkManagerWindow() == nullptr; }, 10000));
}

int MbwRowOf(const std::string& start) {
  const int rows = static_cast<int>(SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row)
    if (MbwRowText(row).compare(0, start.size(), start) == 0) return row;
  return -1;
}
void ClickMbwRow(int row, int x) {
  SendMessageA(g_mbw.list, LB_SETTOPINDEX, row, 0);
  RECT r = {};
  SendMessageA(g_mbw.list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM(x, (r.top + r.bottom) / 2);
  PostMessageA(g_mbw.list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(g_mbw.list, WM_LBUTTONUP, 0, at);
  Turns(3);
}
HWND InformationWindow() {
  for (HWND w = GetWindow(g_shell.mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    const std::string title = testwin::WindowTitle(w);
    if (_strnicmp(title.c_str(), "Folder Information for ", 23) == 0) return w;
  }
  return nullptr;
}

void FolderInformationScript() {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MESSAGEBASE, 0);
  ASSERT_TRUE(TurnUntil([] { return g_mbw.window && g_mbw.list; }, 10000));
  Turns(5);
  const int conference = MbwRowOf("1quorl:chat/");
  ASSERT_GE(conference, 0);
  HWND properties = GetDlgItem(g_mbw.window, IDM_MBW_PROPERTIES);
  ClickMbwRow(conference, 120);
  EXPECT_TRUE(IsWindowEnabled(properties)) << "Properties on a conference row";

  // Nothing collected yet: the box says when it will be.
  g_boxes.clear();
  PostMessageA(g_mbw.window, WM_COMMAND, IDM_MBW_PROPERTIES, 0);
  ASSERT_TRUE(TurnUntil([] { return !g_boxes.empty(); }, 10000));
  EXPECT_EQ(g_boxes[0],
            "You do not have that information locally.\n\nPelmora will collect it on the next connection if it's "
            "applicable.");
  EXPECT_EQ(InformationWindow(), nullptr);

  // Collected: the file in a list window.
  const std::string name = MbwRowFolder(conference);
  const ConfRec* rec = nullptr;
  for (int i = 0; i < Conferences.Count() && !rec; ++i)
    if (auto* r = static_cast<const ConfRec*>(Conferences.At(i)); r && lstrcmpiA(r->name, name.c_str()) == 0) rec = r;
  ASSERT_TRUE(rec) << name;
  const std::string info = GetFolderNamFile(g_data.c_str(), name.c_str(), rec->baseName);
  ASSERT_TRUE(testfs::WriteWholeFile(info, "The chat conference\r\nModerator (s) \tcarol\r\nSay hello.\r\n"));
  g_boxes.clear();
  PostMessageA(g_mbw.window, WM_COMMAND, IDM_MBW_PROPERTIES, 0);
  HWND window = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (window = InformationWindow()) != nullptr; }, 10000)) << info;
  Turns(5);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_STRCASEEQ(testwin::WindowTitle(window).c_str(), ("Folder Information for " + name).c_str());
  HWND lines = FindWindowExA(window, nullptr, "LISTBOX", nullptr);
  EXPECT_EQ(SendMessageA(lines, LB_GETCOUNT, 0, 0), 3);
  std::string second;
  EXPECT_TRUE(FileListRowText(lines, 1, 100, false, &second));
  EXPECT_EQ(second.find("Moderator (s)"), 0u) << second;
  testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "folder_information.png");
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
  Turns(3);
}

void MbwPicturesScript() {
  // The folder pictures stand on the window colour, whatever it is.
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(g_mbw.window), 0);
  const int conference = MbwRowOf("1local:notes/");
  ASSERT_GE(conference, 0);
  ASSERT_GE(MbwRowOf("2local:notes/"), 0) << "the conference is open: its picture is \"nopenfold\"";
  const int element = COLOR_WINDOW;
  const COLORREF before = GetSysColor(COLOR_WINDOW), tint = RGB(255, 255, 192);
  SetSysColors(1, &element, &tint);
  SendMessageA(g_mbw.list, LB_SETTOPINDEX, conference, 0);
  RECT r = {};
  SendMessageA(g_mbw.list, LB_GETITEMRECT, conference, reinterpret_cast<LPARAM>(&r));
  InvalidateRect(g_mbw.list, nullptr, TRUE);
  UpdateWindow(g_mbw.list);
  Turns(3);
  HDC dc = GetDC(g_mbw.list);
  const COLORREF corner = GetPixel(dc, r.left + 24, r.top);  // white in the picture
  ReleaseDC(g_mbw.list, dc);
  testwin::SaveWindowPng(g_mbw.window, testwin::ScreenshotDirectory() + "mbw_tinted_window.png");
  SetSysColors(1, &element, &before);
  EXPECT_EQ(corner, tint);

  // The routine itself: a row's size and its background, selected or not.
  HFONT font = g_fonts[14].font ? g_fonts[14].font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (bool selected : {false, true}) {
    HBITMAP bitmap = DrawListBitmap("nfolder", selected, font, true);
    ASSERT_TRUE(bitmap);
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(screen, &tm);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(info.bmHeight, tm.tmHeight + tm.tmExternalLeading);
    EXPECT_EQ(info.bmWidth, 2 * tm.tmAveCharWidth < 20 ? 20 : 2 * tm.tmAveCharWidth);
    HDC memory = CreateCompatibleDC(nullptr);
    old = SelectObject(memory, bitmap);
    EXPECT_EQ(GetPixel(memory, 0, 0), GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW)) << selected;
    EXPECT_NE(GetPixel(memory, info.bmWidth / 2, info.bmHeight / 2), GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW))
        << "the folder itself stays";
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
  }
  EXPECT_EQ(DrawListBitmap("no such picture", false, nullptr, false), nullptr);
}

bool AnswerHello(const char*, const char*, char* answer, size_t size, bool) {
  lstrcpynA(answer, "Hello", static_cast<int>(size));
  return true;
}

void BroadcastScript() {
  // The broadcast file cannot be written where the data directory is gone.
  g_userRights.administratorMode = true;
  g_prompt.answer = AnswerHello;
  char data[sizeof g_app.dataDir];
  lstrcpynA(data, g_app.dataDir, sizeof data);
  lstrcpynA(g_app.dataDir, (g_data + "gone\\").c_str(), sizeof g_app.dataDir);
  g_boxes.clear();
  SendMessageA(g_shell.frame, WM_COMMAND, IDM_BROADCAST_MESSAGE, 0);
  lstrcpynA(g_app.dataDir, data, sizeof g_app.dataDir);
  g_prompt = kDefaultPromptSeam;
  g_userRights.administratorMode = false;
  EXPECT_TRUE(BoxSaid("Unable to write BROADCAST.DAT")) << (g_boxes.empty() ? "no box" : g_boxes[0]);
}

void FontsScript() {
  // OK on Options makes the fonts again, with the bold forms of the
  // thread, information bar and MessageBase entries.
  for (int entry : {0, 8, 14})
    if (!g_fonts[entry].face[0]) lstrcpynA(g_fonts[entry].face, "Arial", sizeof g_fonts[entry].face);
  g_fonts[8].style = 2;  // italic stays in the bold form
  testwin::DriveNextDialog([](HWND d) { SendMessageA(d, WM_COMMAND, IDOK, 0); });
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_OPTIONS, 0);
  ASSERT_TRUE(TurnUntil([] { return BoldItemFont(0) && BoldItemFont(8) && BoldItemFont(14); }, 20000));
  for (int entry : {0, 8, 14}) {
    LOGFONTA bold = {}, plain = {};
    ASSERT_TRUE(GetObjectA(BoldItemFont(entry), sizeof bold, &bold)) << entry;
    ASSERT_TRUE(g_fonts[entry].font && GetObjectA(g_fonts[entry].font, sizeof plain, &plain)) << entry;
    EXPECT_EQ(bold.lfWeight, 700) << entry;
    EXPECT_STREQ(bold.lfFaceName, g_fonts[entry].face) << entry;
    EXPECT_EQ(bold.lfHeight, plain.lfHeight) << entry;
    EXPECT_EQ(bold.lfItalic, plain.lfItalic) << entry;
  }
  EXPECT_EQ(BoldItemFont(9), nullptr);
  TurnUntil([] { return g_frame.idle && !IsRefreshing(); }, 20000);
}

// Shows a message through the thread list and waits until its view is built.
void ShowMessage(long number) {
  const long built = g_viewBuildCount;
  ASSERT_TRUE(SelectMessage(number, g_browser.folder, 1)) << number;
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == number && g_viewBuildCount != built; }, 20000))
      << number;
  Turns(5);
}

void ViewScrollBarScript() {
  OpenFolder("mail/demo");
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_HEADERS_NONE, 0);
  ASSERT_TRUE(TurnUntil([] { return g_user.headerMode == 2; }, 10000));
  ShowMessage(kLongMail);
  // The reader drags the thumb half way down the long mail.
  SendMessageA(g_browser.view, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), 0);
  SendMessageA(g_browser.view, WM_VSCROLL, SB_ENDSCROLL, 0);
  Turns(3);
  ASSERT_GT(ViewFirstLine(), 50);
  ASSERT_GT(GetScrollPos(g_browser.view, SB_VERT), 0);
  // Each message shown sets the bar afresh: at the top of a text that goes
  // on below, at the end when nothing lies below the first line.
  const struct {
    const char* what;
    long number;
    int thumb;
  } cases[] = {
      {"a mail that shows no line", kShortMail, 100},
      {"the long mail shown again", kLongMail, 0},
      {"a demo mail", 1, 0},
      {"the mail without lines after another", kShortMail, 100},
  };
  for (const auto& c : cases) {
    ShowMessage(c.number);
    EXPECT_EQ(ViewFirstLine(), 0) << c.what;
    EXPECT_EQ(GetScrollPos(g_browser.view, SB_VERT), c.thumb) << c.what;
  }
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_HEADERS_FULL, 0);
  ASSERT_TRUE(TurnUntil([] { return g_user.headerMode == 0 && !IsRefreshing(); }, 10000));
  Turns(5);
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_ui.dialogBox = testwin::DrivenDialogBox;
  Turns(3);
  AnswerStartupBox();
  ThreadListKeysScript();
  FocusReturnsToClickedPaneScript();
  ExpanderScript();
  LeftKeyScript();
  ViewColoursScript();
  ThreadMenuScript();
  MenuPlacesScript();
  LinksToBookmarksScript();
  BookmarkManagerScript();
  FolderInformationScript();
  MbwPicturesScript();
  BroadcastScript();
  ViewScrollBarScript();
  FontsScript();
  // Closed at once: a close posted now can meet the frame's poll, which
  // reads the folder list again after OK on Options and drops it meanwhile.
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

std::string LongMail() {
  std::string body =
      "From: frank@example.org\r\nTo: demo@example.org\r\nSubject: Notes to read\r\n\r\n"
      "Read PL:notes/demo#2 first, then PL:notes/demo#5 and PL:notes/demo#9;\r\n"
      "PL:notes/demo#5 again, and the lunch mail PL:mail/demo#2.\r\n";
  for (int line = 1; line <= 150; ++line) {
    char text[80];
    std::snprintf(text, sizeof text, "line %03d of the notes to read.\r\n", line);
    body += text;
  }
  return ">>>mail/demo " + std::to_string(kLongMail) + " frank(" + std::to_string(body.size()) +
         ") 01Dec26 10:00\r\n" + body + "\r\n";
}

// A mail of header lines alone: with no header shown, the view has no line.
std::string ShortMail() {
  const std::string body = "From: ann@example.org\r\nTo: demo@example.org\r\nSubject: Yes\r\n\r\n";
  return ">>>mail/demo " + std::to_string(kShortMail) + " ann(" + std::to_string(body.size()) + ") 02Dec26 09:00\r\n" +
         body + "\r\n";
}

class PanesProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
    g_boxes.clear();
    const std::string imported =
        framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "long.tmp", LongMail() + ShortMail());
    ASSERT_TRUE(imported.empty()) << imported;
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    DemoTest::TearDown();
  }
};

TEST_F(PanesProgram, KeysClicksMenusLinksAndTheMessageBaseWindow) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
  // The bookmarks the links made were kept at the end.
  const std::string bookmarks = testfs::ReadWholeFile(data_ + "demo.bmk");
  for (const char* line : {"notes/demo 2 ", "notes/demo 5 ", "notes/demo 9 ", "mail/demo 2 "})
    EXPECT_NE(bookmarks.find(line), std::string::npos) << line << " in\n" << bookmarks;
}

}  // namespace
