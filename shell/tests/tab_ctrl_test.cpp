// FTTabCtrl on a test dialog of the tests' own resources, driven by messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/appstate.h"
#include "shell/tab_ctrl.h"
#include "shell/tests/shell_test_host.h"
#include "tests/support/window_fixture.h"

namespace {

// A function-local static holds, in order of arrival, the notification codes the host dialog got
// from the tab control. SetUp empties it after the dialog exists.
std::vector<WORD>& Notifications() {
  static std::vector<WORD> seen;
  return seen;
}
// When true, HostProc answers TAB_CHANGING with 0, and the veto test shows that keeps the current
// page. When false it answers 1 and the change goes ahead.
bool g_veto = false;

// Records only WM_COMMAND from TAB_CONTROL_ID, taking the high word as the notification code. It
// returns TRUE after setting DWLP_MSGRESULT, because a dialog's answer to a sent message is read
// from there and not from the return value.
INT_PTR CALLBACK HostProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wParam) == TAB_CONTROL_ID) {
    Notifications().push_back(HIWORD(wParam));
    if (HIWORD(wParam) == TAB_CHANGING) SetWindowLongPtrA(dialog, DWLP_MSGRESULT, g_veto ? 0 : 1);
    return TRUE;
  }
  return FALSE;
}

class TabCtrl : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = GetModuleHandleA(nullptr);
    g_app.instance = module_;
    // The function-local static calls TabCtrlModule once for the whole test program, and every
    // later test reuses that first result.
    static bool registered = TabCtrlModule(module_);
    ASSERT_TRUE(registered);
    dialog_ = CreateDialogParamA(module_, "TABHOST", nullptr, HostProc, 0);
    ASSERT_NE(dialog_, nullptr);
    tab_ = GetDlgItem(dialog_, TAB_CONTROL_ID);
    ASSERT_NE(tab_, nullptr);
    // Emptied only after the dialog and its control exist, so nothing sent while they were built
    // counts against a test.
    Notifications().clear();
    g_veto = false;
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    // Handles whatever the destruction left queued before the next test builds its dialog.
    PumpTestMessages();
  }
  // The module handle in wParam is where the page template named in lParam is looked up. The
  // answer is the new page's index or a negative refusal.
  LRESULT Add(const char* name) {
    return SendMessageA(tab_, TAB_ADD_PAGE, reinterpret_cast<WPARAM>(module_), reinterpret_cast<LPARAM>(name));
  }
  LRESULT Count() { return SendMessageA(tab_, TAB_PAGE_COUNT, 0, 0); }
  LRESULT Current() { return SendMessageA(tab_, TAB_CURRENT_PAGE, 0, 0); }
  HINSTANCE module_;
  HWND dialog_ = nullptr, tab_ = nullptr;
};

TEST_F(TabCtrl, PagesAddUpToTwentyAndRefuseClashes) {
  EXPECT_EQ(Add("TABPAGE1"), 0);
  EXPECT_EQ(Add("TABPAGE2"), 1);
  EXPECT_EQ(Add("TABDUP"), -3);  // 5001 is on the first page already
  EXPECT_EQ(Add("TABNOPLACE"), -2);
  // Neither module nor name answers 0, yet no page is added: the next add still gets index 2.
  EXPECT_EQ(SendMessageA(tab_, TAB_ADD_PAGE, 0, 0), 0);
  for (int i = 2; i < TAB_MAX_PAGES; ++i) EXPECT_EQ(Add("TABEMPTY"), i);
  EXPECT_EQ(Add("TABEMPTY"), -1);
  EXPECT_EQ(Count(), TAB_MAX_PAGES);
  // Answers 1, the index of the second page, for the text "toolbar".
  EXPECT_EQ(SendMessageA(tab_, TAB_FIND_PAGE, 0, reinterpret_cast<LPARAM>("toolbar")), 1);
  char title[32];
  EXPECT_EQ(SendMessageA(tab_, TAB_GET_TITLE, 0, reinterpret_cast<LPARAM>(title)), 1);
  EXPECT_STREQ(title, "General");
  // Every unnamed static got an id of its own.
  std::set<int> ids;
  int statics = 0;
  for (HWND child = GetWindow(dialog_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(child);
    // Ids above 60000 are taken here as those the control gave to unnamed statics, while named
    // controls such as 5001 lie below.
    if (id > 60000) {
      ++statics;
      ids.insert(id);
    }
  }
  // The two real templates together bring four unnamed statics and each TABEMPTY page one more.
  // With twenty pages that is 4 + 18 = 22, and the set must hold 22 distinct ids.
  EXPECT_EQ(statics, 4 + (TAB_MAX_PAGES - 2));
  EXPECT_EQ(static_cast<int>(ids.size()), statics);
  EXPECT_TRUE(Notifications().empty());
}

// The current page of a control without pages is -1; asked for that page's
// title, the control answers that there is none.
TEST_F(TabCtrl, NoPageHasNoTitle) {
  const WPARAM current = static_cast<WPARAM>(SendMessageA(tab_, TAB_CURRENT_PAGE, 0, 0));
  char title[32] = "kept";
  // With no pages, the current index, -5 and 0 all name no page, so each must answer 0.
  for (WPARAM index : {current, static_cast<WPARAM>(-5), WPARAM{0}}) {
    EXPECT_EQ(SendMessageA(tab_, TAB_TITLE_LENGTH, index, 0), 0) << static_cast<int>(index);
    EXPECT_EQ(SendMessageA(tab_, TAB_GET_TITLE, index, reinterpret_cast<LPARAM>(title)), 0) << static_cast<int>(index);
  }
  // A refused TAB_GET_TITLE leaves the caller's buffer untouched.
  EXPECT_STREQ(title, "kept");
  ASSERT_EQ(Add("TABPAGE1"), 0);
  EXPECT_EQ(SendMessageA(tab_, TAB_TITLE_LENGTH, static_cast<WPARAM>(-1), 0), 0);
  EXPECT_EQ(SendMessageA(tab_, TAB_TITLE_LENGTH, 0, 0), static_cast<LRESULT>(std::strlen("General")));
}

TEST_F(TabCtrl, KeysWrapAndAVetoKeepsThePage) {
  Add("TABPAGE1");
  Add("TABPAGE2");
  Add("TABEMPTY");
  EXPECT_EQ(Current(), 0);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog_, 5001)));
  // Left from page 0 wraps to the last page, 2. It sends TAB_CHANGING then TAB_CHANGED and hides
  // the first page's control 5001.
  SendMessageA(tab_, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(Notifications(), (std::vector<WORD>{TAB_CHANGING, TAB_CHANGED}));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog_, 5001)));
  SendMessageA(tab_, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(Current(), 0);
  Notifications().clear();
  g_veto = true;
  // With the veto, only TAB_CHANGING arrives and the page stays 0.
  SendMessageA(tab_, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(Notifications(), std::vector<WORD>{TAB_CHANGING});
  Notifications().clear();
  // Choosing a page by message answers 1 and sends neither notification. An index past the pages,
  // such as 7, answers 0.
  EXPECT_EQ(SendMessageA(tab_, TAB_SELECT_PAGE, 1, 0), 1);
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(Notifications().empty());
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog_, 5002)));
  EXPECT_EQ(SendMessageA(tab_, TAB_SELECT_PAGE, 7, 0), 0);
  // Removing page 2, which lies after the current page 1, leaves the current page where it was.
  EXPECT_EQ(SendMessageA(tab_, TAB_REMOVE_PAGE, 2, 0), 1);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(Current(), 1);
  UpdateWindow(dialog_);
  PumpTestMessages();
  EXPECT_TRUE(testwin::SaveWindowPng(dialog_, "shell_tab_ctrl.png"));
}

TEST_F(TabCtrl, ClickingATabChangesPage) {
  Add("TABPAGE1");
  Add("TABPAGE2");
  int height = static_cast<int>(SendMessageA(tab_, TAB_GET_HEIGHT, 0, 0));
  int width = static_cast<int>(SendMessageA(tab_, TAB_GET_WIDTH, 0, 0));
  // If tabs are TAB_GET_WIDTH wide side by side in a row TAB_GET_HEIGHT high, x = 1.5 widths hits
  // the second tab. For example, width 80 and height 20 click at (120, 10).
  SendMessageA(tab_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(width + width / 2, height / 2));
  EXPECT_EQ(Current(), 1);
  SendMessageA(tab_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(width / 2, height * 5));  // the page, not a tab
  EXPECT_EQ(Current(), 1);
}

// Pages added after the tabs wrapped into more rows: every page's controls
// stay below the strip, those of the first pages as well.
TEST_F(TabCtrl, ControlsStayBelowTheTabsWhenTheTabsWrap) {
  // Fixing each tab at 80 wide makes eight tabs need more than one row.
  SendMessageA(tab_, TAB_SET_WIDTH, 80, 0);  // eight tabs need two rows at least on this control
  Add("TABPAGE1");
  Add("TABPAGE2");
  for (int i = 0; i < 6; ++i) Add("TABEMPTY");
  const int height = static_cast<int>(SendMessageA(tab_, TAB_GET_HEIGHT, 0, 0));
  RECT tabRect;
  GetWindowRect(tab_, &tabRect);
  for (int id : {5001, 5002, 5003}) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog_, id), &r);
    // Each control's top must be at least two tab rows below the control's top, even for pages
    // added before the strip wrapped.
    EXPECT_GE(r.top - tabRect.top, 2 * height) << id << " lies on the tabs";
  }
}

}  // namespace
