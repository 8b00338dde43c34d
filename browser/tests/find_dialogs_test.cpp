// The Search Membership dialog driven by messages: OK waits for a lastname,
// an empty country or an American address without a state keeps the dialog
// open on that field, and the request queued holds the five fields.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "browser/browser.h"
#include "core/settings.h"
#include "core/tests/ui_recorder.h"
#include "core/ui_seams.h"
#include "msgbase/message_ops.h"
#include "msgbase/topic_open.h"
#include "online/script_cmd.h"
#include "resources/browser_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/window_fixture.h"

namespace {

std::vector<std::string> g_queued;
std::vector<std::string> g_queuedFor;  // the folder each was built for

class FindDialogsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    savedHooks_ = g_browserOps;
    savedMessageOps_ = g_messageOpsHooks;
    AddFindOperations(g_browserOps);
    g_messageOpsHooks.makeScriptCmd = [](const char* command) {
      g_queued.push_back(command);
      g_queuedFor.push_back(ScriptCmdFolder());
      return 2;
    };
    g_ui.dialogBox = testwin::DrivenDialogBox;
    g_queued.clear();
    g_queuedFor.clear();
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

// With the multi-service switch (Reserved bit 0x2000) the request is built
// for the selected folder's service; without it, for whatever the command
// builder takes as current.
TEST_F(FindDialogsTest, MembersGoesToTheSelectedFoldersServiceWithTheMultiServiceSwitch) {
  const uint32_t savedReserved = g_main.reserved;
  char savedOpen[sizeof g_topic.openName];
  lstrcpynA(savedOpen, g_topic.openName, sizeof savedOpen);
  lstrcpynA(g_topic.openName, "dvn:garden/S1_General", sizeof g_topic.openName);
  auto fill = [](HWND d) {
    Type(d, IDC_MEMBERS_LASTNAME, "Smith");
    Type(d, IDC_MEMBERS_COUNTRY, "UK");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  };
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi);
    g_queued.clear();
    g_queuedFor.clear();
    g_main.reserved = multi ? (savedReserved | 0x2000) : (savedReserved & ~0x2000u);
    testwin::DriveNextDialog(fill);
    g_browserOps.SearchMembership();
    ASSERT_EQ(1u, g_queued.size());
    EXPECT_EQ("!direct\xFFSmith\xFF.\xFF.\xFFUK\xFF.", g_queued[0]);
    if (multi)
      EXPECT_EQ("dvn:garden/S1_General", g_queuedFor[0]);
    else
      EXPECT_NE("dvn:garden/S1_General", g_queuedFor[0]);
  }
  g_main.reserved = savedReserved;
  lstrcpynA(g_topic.openName, savedOpen, sizeof g_topic.openName);
}

}  // namespace
