// The Search Membership dialog driven by messages: OK waits for a lastname,
// an empty country or an American address without a state keeps the dialog
// open on that field, and the request queued holds the five fields.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "browser/browser.h"
#include "core/tests/ui_recorder.h"
#include "core/ui_seams.h"
#include "msgbase/message_ops.h"
#include "resources/browser_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/window_fixture.h"

namespace {

std::vector<std::string> g_queued;

class FindDialogsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    savedHooks_ = g_browserOps;
    savedMessageOps_ = g_messageOpsHooks;
    AddFindOperations(g_browserOps);
    g_messageOpsHooks.makeScriptCmd = [](const char* command) {
      g_queued.push_back(command);
      return 2;
    };
    g_ui.dialogBox = testwin::DrivenDialogBox;
    g_queued.clear();
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    g_browserOps = savedHooks_;
    g_messageOpsHooks = savedMessageOps_;
    UiTest::TearDown();
  }
  BrowserOps savedHooks_;
  MessageOpsHooks savedMessageOps_;
};

void Type(HWND dialog, int id, const char* text) {
  SetDlgItemTextA(dialog, id, text);
  testwin::PumpPending();
}

TEST_F(FindDialogsTest, MembersQueuesTheDirectRequestOnceTheFieldsAreComplete) {
  testwin::DriveNextDialog([](HWND d) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    Type(d, IDC_MEMBERS_LASTNAME, "Smith");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    SendMessageA(d, WM_COMMAND, IDOK, 0);  // no country
    EXPECT_TRUE(IsWindow(d));
    EXPECT_EQ(GetDlgItem(d, IDC_MEMBERS_COUNTRY), GetFocus());
    Type(d, IDC_MEMBERS_COUNTRY, "USA");
    SendMessageA(d, WM_COMMAND, IDOK, 0);  // no state
    EXPECT_TRUE(IsWindow(d));
    EXPECT_EQ(GetDlgItem(d, IDC_MEMBERS_STATE), GetFocus());
    Type(d, IDC_MEMBERS_STATE, "Ohio");
    Type(d, IDC_MEMBERS_CITY, "Akron");
    EXPECT_TRUE(testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "find_members.png"));
    EXPECT_TRUE(g_queued.empty());
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  g_browserOps.SearchMembership();
  EXPECT_EQ((std::vector<std::string>{"!direct\xFFSmith\xFF.\xFF" "Akron\xFFUSA\xFFOhio"}), g_queued);
  // Cancel queues nothing.
  testwin::DriveNextDialog([](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); });
  g_browserOps.SearchMembership();
  EXPECT_EQ(1u, g_queued.size());
}

}  // namespace
