// The thread list as a user changes it: the whole program runs in this
// process on the demo (see frame_script.h). A thread opened by the Right key
// above a selection of several rows leaves no row showing selected; the
// order commands keep the message the reader is on; a Find into another
// bookmark set, and a set chosen from the menu, move the rows' bookmark
// marks to that set's messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/bookmarks.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/vlb.h"
#include "core/ui_seams.h"
#include "resources/browser_ids.h"
#include "resources/command_ids.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::AnswerStartupBox;
using framescript::OpenFolder;
using framescript::Turns;
using framescript::TurnUntil;

LRESULT List(int operation, LPARAM lParam = 0) { return VlbCommand(g_browser.list, operation, 0, lParam); }

long RowMessage(int row) {
  const LRESULT node = List(kVlbRowValue, row);
  SynNode n;
  return node >= 0 && ReadSynNode(static_cast<int>(node), &n) ? n.number : 0;
}

// A click on a row's author, with Shift to reach from the caret.
void Click(int row, bool shift) {
  List(kVlbSetTopRow, 0);
  const int height = VlbStateOf(g_browser.list)->rowHeight;
  const LPARAM at = MAKELPARAM(200, row * height + height / 2);
  PostMessageA(g_browser.list, WM_LBUTTONDOWN, MK_LBUTTON | (shift ? MK_SHIFT : 0), at);
  PostMessageA(g_browser.list, WM_LBUTTONUP, shift ? MK_SHIFT : 0, at);
  Turns(3);
}

bool Showing(long number) { return g_browser.currentMessage == number && g_browser.lastShown == number; }

// The rows the list paints selected: those whose selected bit is set.
std::vector<int> PaintedSelected() {
  std::vector<int> rows;
  const VlbState* s = VlbStateOf(g_browser.list);
  for (int row = 0; s && row < s->count; ++row)
    if (VlbRowSelected(*s, row)) rows.push_back(row);
  return rows;
}

void Order(int command, int order) {
  PostMessageA(g_shell.frame, WM_COMMAND, command, 0);
  ASSERT_TRUE(TurnUntil([&] { return MessageOrder == order && g_browser.open && List(kVlbRowCount) > 0; }, 20000))
      << "order " << order;
  Turns(5);
}

// The notes' threads: 1-6, 7-12, 13-18, 19-24, 25-29 and the mail 30.
// Rows 1 to 3 of the roots, taken from row 3 up, leave the caret on the
// second thread's root; Right opens that thread above the other two rows,
// and only the caret's row stays selected.
void SelectionScript() {
  OpenFolder("notes/demo");
  ASSERT_NO_FATAL_FAILURE(Order(IDM_ORDER_ROOTS_ONLY, kOrderRootsOnly));
  ASSERT_EQ(List(kVlbRowCount), 6);
  Click(3, false);
  Click(1, true);
  ASSERT_TRUE(TurnUntil([] { return List(kVlbSelectedCount) == 3; }, 10000));
  ASSERT_EQ(List(kVlbCaret), 1);
  ASSERT_EQ((std::vector<int>{1, 2, 3}), PaintedSelected());
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  ASSERT_NO_FATAL_FAILURE(framescript::PressKeyIn(g_browser.list, VK_RIGHT));
  ASSERT_TRUE(TurnUntil([] { return List(kVlbRowCount) == 11; }, 10000)) << "the thread of 7 opens";
  Turns(3);
  EXPECT_EQ(g_browser.currentMessage, 7);
  EXPECT_EQ(List(kVlbSelectedCount), 1);
  EXPECT_EQ((std::vector<int>{1}), PaintedSelected()) << "a row moved down by the thread still shows selected";
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "thread_opened_below.png"));
}

// Each order command builds the list again on message 15, the one the
// reader was on, and shows it; the folder's first unread message is 1.
void OrderScript() {
  ASSERT_NO_FATAL_FAILURE(Order(IDM_ORDER_THREADS, kOrderThreads));
  ASSERT_TRUE(SelectMessage(15, g_browser.folder, 1));
  ASSERT_TRUE(TurnUntil([] { return Showing(15); }, 20000));
  const struct {
    int command, order;
  } orders[] = {
      {IDM_ORDER_CHRONOLOGICAL, kOrderChronological},
      {IDM_ORDER_REVERSE_CHRONOLOGICAL, kOrderReverseChronological},
      {IDM_ORDER_ROOTS_ONLY, kOrderRootsOnly},
      {IDM_ORDER_THREADS, kOrderThreads},
  };
  for (const auto& o : orders) {
    ASSERT_NO_FATAL_FAILURE(Order(o.command, o.order));
    EXPECT_EQ(RowMessage(static_cast<int>(List(kVlbCaret))), 15) << "order " << o.order;
    EXPECT_TRUE(TurnUntil([] { return Showing(15); }, 20000))
        << "order " << o.order << " shows #" << g_browser.currentMessage;
  }
}

bool Marked(long number) {
  SynNode n;
  return ReadSynNode(SynNodeOfMessage(number), &n) && (n.flags & kSynBookmarked) != 0;
}

// Every row of the folder carries the mark exactly when its message is in
// the current set.
void ExpectMarksOfCurrentSet(const char* when) {
  for (long number = 1; number <= 30; ++number)
    EXPECT_EQ(Marked(number), Bookmarks().Test(BookmarkFolder(), number, CurrentSetBit())) << when << ": #" << number;
}

void ClickButton(HWND dialog, int id, bool on) {
  HWND button = GetDlgItem(dialog, id);
  if (!button || (SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED) == on) return;
  SendMessageA(button, BM_CLICK, 0, 0);  // a radio button's group follows, as for a click
}

void Choose(HWND dialog, int id, int item) {
  HWND combo = GetDlgItem(dialog, id);
  SendMessageA(combo, CB_SETCURSEL, item, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Message 3 bookmarked in the current set; Find "Local thread 2" in this
// folder into another set: the rows' marks are that set's (7 to 12), not
// 3's. Set 1 chosen again from the menu gives 3 its mark back.
void BookmarkMarksScript() {
  const int first = CurrentSet();
  ASSERT_TRUE(SelectMessage(3, g_browser.folder, 1));
  ASSERT_TRUE(TurnUntil([] { return Showing(3); }, 20000));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MARK_BOOKMARK, 0);
  ASSERT_TRUE(TurnUntil([] { return Marked(3); }, 10000)) << "Bookmark marks the row";
  ASSERT_NO_FATAL_FAILURE(ExpectMarksOfCurrentSet("set of 3"));

  int target = -1;
  testwin::DriveNextDialog([&](HWND d) {
    SetWindowTextA(GetDlgItem(d, IDC_FIND_WHAT), "\"Local thread 2\"");
    Choose(d, IDC_FIND_WHERE, 0);        // this folder
    ClickButton(d, IDC_FIND_ADD, true);  // not Goto
    HWND sets = GetDlgItem(d, IDC_FIND_SET);
    const int n = static_cast<int>(SendMessageA(sets, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n && target < 0; ++i) {
      const int set = static_cast<int>(SendMessageA(sets, CB_GETITEMDATA, i, 0));
      if (set != first) {
        target = set;
        Choose(d, IDC_FIND_SET, i);
      }
    }
    ClickButton(d, IDC_FIND_CLEAR_SET, false);
    ClickButton(d, IDC_FIND_OPEN_MANAGER, false);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_FIND, 0);
  ASSERT_TRUE(TurnUntil(
      [&] { return target >= 0 && CurrentSet() == target && Bookmarks().Test(BookmarkFolder(), 12, CurrentSetBit()); },
      20000))
      << "Find fills set " << target << "; the current set is " << CurrentSet();
  Turns(5);
  EXPECT_FALSE(Marked(3)) << "the mark of the set left";
  for (long number = 7; number <= 12; ++number) EXPECT_TRUE(Marked(number)) << "#" << number;
  ExpectMarksOfCurrentSet("after Find");
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "find_set_marks.png"));

  PostMessageA(g_shell.frame, WM_COMMAND, IDM_BOOKMARK_SET_FIRST + first, 0);
  ASSERT_TRUE(TurnUntil([&] { return CurrentSet() == first; }, 10000));
  Turns(3);
  EXPECT_TRUE(Marked(3));
  EXPECT_FALSE(Marked(7));
  ExpectMarksOfCurrentSet("set chosen again");
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDNO);
  g_ui.dialogBox = testwin::DrivenDialogBox;
  Turns(3);
  AnswerStartupBox();
  SelectionScript();
  OrderScript();
  BookmarkMarksScript();
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class ThreadListProgram : public framescript::DemoTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE)); }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    DemoTest::TearDown();
  }
};

TEST_F(ThreadListProgram, SelectionOrderAndBookmarkMarksFollowTheUser) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace
