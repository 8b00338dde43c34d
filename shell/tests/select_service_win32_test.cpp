// Select Service on a data directory of the test's own: one qualifying
// service is chosen without the list, none leaves the entry as it was, and
// several show the list.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/online_ops.h"
#include "core/appstate.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "shell/options.h"
#include "tests/support/files.h"

namespace {

int g_shown = 0;
INT_PTR ChooseSecond(HINSTANCE, const char* name, HWND, DLGPROC proc, LPARAM) {
  ++g_shown;
  EXPECT_STREQ(name, "SELSERVICE");
  (void)proc;
  return -1;  // as Cancel
}

class SelectServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.path();
    saved_ = g_main;
    savedDir_ = g_app.dataDir;
    lstrcpynA(g_main.messagePath, data_.c_str(), sizeof g_main.messagePath);
    lstrcpynA(g_app.dataDir, data_.c_str(), sizeof g_app.dataDir);
    savedUi_ = g_ui;
    g_ui.dialogBox = ChooseSecond;
    g_shown = 0;
    Conferences.SetSize(0, true);
    ForgetServiceDirScan();
  }
  void TearDown() override {
    g_ui = savedUi_;
    g_main = saved_;
    lstrcpynA(g_app.dataDir, savedDir_.c_str(), sizeof g_app.dataDir);
    ForgetServiceDirScan();
  }
  void AddService(const char* key) {
    CreateDirectoryA((data_ + key).c_str(), nullptr);
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + key + "\\" + key + ".cnf", "; " + std::string(key) + "\r\n"));
  }
  testfs::TempDir dir_{"selsvc"};
  std::string data_, savedDir_;
  MainSettings saved_;
  UiSeams savedUi_;
};

TEST_F(SelectServiceTest, OneServiceIsChosenUnshownAndNoneKeepsTheEntry) {
  AddService("dvn");
  char service[16] = "";
  EXPECT_EQ(SelectService("Comms Setup", service, sizeof service, 0), 0);
  EXPECT_STREQ(service, "dvn");
  EXPECT_EQ(g_shown, 0);

  char kept[16] = "quorl";
  EXPECT_EQ(SelectService("Comms Setup", kept, sizeof kept, 0x100), -1);  // no net directory
  EXPECT_STREQ(kept, "quorl");
  EXPECT_EQ(g_shown, 0);

  AddService("net");
  EXPECT_EQ(SelectService("Comms Setup", kept, sizeof kept, 0), -1);  // the list, cancelled
  EXPECT_EQ(g_shown, 1);
  EXPECT_STREQ(kept, "quorl");
}

// Comms Setup opens the terminal services' own dialog through its one
// operation, with the session asked for; a cancelled chooser returns its
// answer and opens nothing.
TEST_F(SelectServiceTest, CommsSetupHandsTheTerminalServicesToTheirDialog) {
  static std::vector<std::string> opened;
  opened.clear();
  const OnlineOps savedHooks = g_onlineOps;
  g_onlineOps.CommsSetupDialog = [](const char* service, int session) {
    opened.push_back(std::string(service) + " " + std::to_string(session));
    return 1;
  };
  AddService("dvn");
  AddService("quorl");
  EXPECT_EQ(CommsSetup("quorl", 3), 0);
  EXPECT_EQ(CommsSetup("DVN", 0), 0);
  EXPECT_EQ(CommsSetup("", 2), -1) << "the chooser's Cancel";
  EXPECT_EQ(g_shown, 1);
  g_onlineOps = savedHooks;
  EXPECT_EQ(opened, (std::vector<std::string>{"quorl 3", "DVN 0"}));
}

}  // namespace
