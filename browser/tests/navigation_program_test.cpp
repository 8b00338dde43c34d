// Going back and the keys around it as a user meets them: the whole program
// runs in this process on the demo (see frame_script.h); the script shows
// messages with the mouse, goes back through the Goto menu and with Ctrl+Z,
// undoes typing in the editor with the same key, rejoins folders, and hides
// a message marked for deleting; Ctrl+Tab in ReThread Messages reaches the
// thread list.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/vlb.h"
#include "core/appstate.h"
#include "core/rights.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::AnswerStartupBox;
using framescript::Turns;
using framescript::TurnUntil;

std::vector<std::string>& g_boxes = testwin::RecordedBoxes();

LRESULT List(int operation, LPARAM lParam = 0) { return VlbCommand(g_browser.list, operation, 0, lParam); }

long RowMessage(int row) {
  const LRESULT node = List(kVlbRowValue, row);
  SynNode n;
  return node >= 0 && ReadSynNode(static_cast<int>(node), &n) ? n.number : 0;
}

// A click on a row of the thread list, on the author, right of the expander.
void Click(int row) {
  List(kVlbSetTopRow, 0);
  const int height = VlbStateOf(g_browser.list)->rowHeight;
  const LPARAM at = MAKELPARAM(200, row * height + height / 2);
  PostMessageA(g_browser.list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(g_browser.list, WM_LBUTTONUP, 0, at);
}

bool Showing(long number) { return g_browser.currentMessage == number && g_browser.lastShown == number; }

// Ctrl+Z as the keyboard gives it to the window with the focus.
void CtrlZ(HWND to) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageA(to, WM_KEYDOWN, 'Z', 0);
  PostMessageA(to, WM_KEYUP, 'Z', 0);
  Turns(3);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

std::string TextOf(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

BOOL CALLBACK FindMultiLineEdit(HWND window, LPARAM found) {
  char name[32] = "";
  GetClassNameA(window, name, sizeof name);
  if (lstrcmpiA(name, "Edit") != 0 || !(GetWindowLongA(window, GWL_STYLE) & ES_MULTILINE)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Four messages shown one after another by clicks; Back, from the Goto menu
// and by Ctrl+Z in the thread list, returns through all of them in turn (it
// went back and forth between the last two). In the editor Ctrl+Z undoes the
// typing and leaves the reader where it was.
void BackScript() {
  SwitchTopic("notes/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && List(kVlbRowCount) >= 4; }, 30000))
      << "the folder opens";
  Turns(5);
  std::vector<long> shown;
  for (int row = 0; row < 4; ++row) {
    const long number = RowMessage(row);
    ASSERT_GT(number, 0) << row;
    Click(row);
    ASSERT_TRUE(TurnUntil([&] { return Showing(number); }, 20000)) << "row " << row << " shows #" << number;
    Turns(3);
    // The hidden window tells outside programs where the reader is, and
    // where the reader was before.
    if (!shown.empty()) {
      EXPECT_EQ(TextOf(g_shell.hidden), "notes/demo," + std::to_string(number) + ",notes/demo," +
                                            std::to_string(shown.back()) + ",");
    }
    shown.push_back(number);
  }
  for (int step = 2; step >= 0; --step) {
    if (step == 1) {
      ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
      CtrlZ(g_browser.list);
    } else {
      PostMessageA(g_shell.frame, WM_COMMAND, IDM_PREVIOUS_MESSAGE, 0);
    }
    const long expected = shown[static_cast<size_t>(step)];
    EXPECT_TRUE(TurnUntil([&] { return Showing(expected); }, 20000))
        << "back to #" << expected << ", shows #" << g_browser.currentMessage;
    Turns(3);
  }

  const long reading = g_browser.currentMessage;
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_POST_NEW_MAIL, 0);
  HWND editor = nullptr;
  ASSERT_TRUE(TurnUntil([&] {
    return (editor = FindWindowExA(g_shell.mdiClient, nullptr, "Bramblewick", nullptr)) != nullptr;
  }));
  HWND body = nullptr;
  ASSERT_TRUE(TurnUntil([&] {
    EnumChildWindows(editor, FindMultiLineEdit, reinterpret_cast<LPARAM>(&body));
    return body != nullptr;
  }));
  Turns(5);
  SetFocus(body);
  for (const char* c = "Typed"; *c; ++c) PostMessageA(body, WM_CHAR, static_cast<unsigned char>(*c), 1);
  ASSERT_TRUE(TurnUntil([&] { return TextOf(body).find("Typed") != std::string::npos; })) << TextOf(body);
  CtrlZ(body);
  EXPECT_TRUE(TurnUntil([&] { return TextOf(body).find("Typed") == std::string::npos; })) << "undone: " << TextOf(body);
  Turns(5);
  EXPECT_EQ(g_browser.currentMessage, reading) << "the reader stays where it was";
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(editor), 0);
  Turns(5);
}

// Goto > Rejoin Folder(s) for a user who holds the right (the demo's user
// is given it in the rights file), with no folder resigned, says so.
void RejoinScript() {
  ASSERT_TRUE(HasRight(RIGHT_UNJOINED));
  g_boxes.clear();
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_REJOIN_FOLDERS, 0);
  EXPECT_TRUE(TurnUntil([] { return !g_boxes.empty(); }, 10000)) << "Rejoin Folder(s) does nothing";
  if (!g_boxes.empty()) {
    EXPECT_EQ(g_boxes.front(), "There are no unjoined folders to join");
  }
}

// The File menu offers one of Login and Logout, never both under the one
// key "L": the user either holds the administrator's right or not.
void LoginLogoutScript() {
  HMENU file = GetSubMenu(GetMenu(g_shell.frame), 0);
  ASSERT_NE(file, nullptr);
  const bool login = GetMenuState(file, IDM_LOGIN, MF_BYCOMMAND) != static_cast<UINT>(-1);
  const bool logout = GetMenuState(file, IDM_LOGOUT, MF_BYCOMMAND) != static_cast<UINT>(-1);
  EXPECT_NE(login, logout) << "Login " << login << ", Logout " << logout;
  EXPECT_EQ(logout, HasRight(RIGHT_ADMINISTRATOR));
}

uint16_t IndexFlags(long number) {
  const auto* rec = static_cast<const MsgIndexRec*>(LogCva.At(findmsgidx(static_cast<int32_t>(number))));
  return rec ? rec->flags : 0;
}

void WithShift(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_SHIFT] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// Deleted messages are hidden (the fixture's settings). A message marked for
// deleting with Shift held stays unread; once the order is built again it no
// longer has a row, and it counts as read: an unread message no row shows
// would keep the folder unread where Next Unread cannot go.
void HiddenDeletedScript() {
  SwitchTopic("notes/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && List(kVlbRowCount) >= 4; }, 30000));
  Turns(5);
  const LRESULT rowsBefore = List(kVlbRowCount);
  const long number = RowMessage(1);
  ASSERT_GT(number, 0);
  Click(1);
  ASSERT_TRUE(TurnUntil([&] { return Showing(number); }, 20000));
  Turns(5);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MARK_UNREAD, 0);
  ASSERT_TRUE(TurnUntil([&] { return !(IndexFlags(number) & kMsgRead); }, 10000)) << "Unread";
  Turns(5);
  WithShift(true);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MARK_DELETE, 0);
  const bool marked = TurnUntil([&] { return (IndexFlags(number) & kMsgMarkedForDeletion) != 0; }, 10000);
  WithShift(false);
  ASSERT_TRUE(marked) << "Delete";
  ASSERT_FALSE(IndexFlags(number) & kMsgRead) << "Shift keeps the message unread";
  Turns(5);

  // The order commands build the folder's order again.
  for (int order : {IDM_ORDER_ROOTS_ONLY, IDM_ORDER_THREADS}) {
    PostMessageA(g_shell.frame, WM_COMMAND, order, 0);
    Turns(10);
    ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && List(kVlbRowCount) > 0; }, 20000));
  }
  ASSERT_EQ(MessageOrder, kOrderThreads);
  ASSERT_TRUE(TurnUntil([&] { return List(kVlbRowCount) == rowsBefore - 1; }, 20000)) << List(kVlbRowCount);
  for (int row = 0; row < List(kVlbRowCount); ++row) EXPECT_NE(RowMessage(row), number) << row;
  EXPECT_TRUE(IndexFlags(number) & kMsgRead) << "the hidden message still counts unread";
  EXPECT_TRUE(IndexFlags(number) & kMsgMarkedForDeletion);
}

// While ReThread Messages asks, Ctrl+Tab in its number field takes the keys
// to the thread list, so the user can pick the new parent there.
void ReThreadCtrlTabScript() {
  SwitchTopic("notes/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && List(kVlbRowCount) >= 4; }, 30000));
  Turns(5);
  const long number = RowMessage(2);
  Click(2);
  ASSERT_TRUE(TurnUntil([&] { return Showing(number); }, 20000));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_RETHREAD_MESSAGE, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (dialog = FindWindowA(nullptr, "ReThread Messages")) != nullptr; }, 10000));
  Turns(5);
  HWND field = GetFocus();
  ASSERT_TRUE(field && GetParent(field) == dialog) << "the number field has the keys";
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageA(field, WM_KEYDOWN, VK_TAB, 0);
  PostMessageA(field, WM_KEYUP, VK_TAB, 0);
  Turns(5);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(GetFocus(), g_browser.list) << "Ctrl+Tab goes to the thread list";
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([] { return !FindWindowA(nullptr, "ReThread Messages"); }, 10000));
  Turns(3);
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  Turns(3);
  AnswerStartupBox();
  BackScript();
  RejoinScript();
  LoginLogoutScript();
  HiddenDeletedScript();
  ReThreadCtrlTabScript();
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class NavigationProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "security.ww", "demo 0x1FFFF\r\nsched 0x1\r\ndefault 0x10020\r\n"));
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Hide Deleted", "YES", (data_ + "demo.ini").c_str()));
  }
};

TEST_F(NavigationProgram, BackWalksTheMessagesShownAndCtrlZReachesOneCommand) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace
