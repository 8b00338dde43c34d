// The Connect window's "Change..." for Dravenet in the whole program (see
// frame_script.h): the demo with a Dravenet service beside it, the window
// opened by the frame's Connect, Dravenet chosen, and a selections file
// taken in place of the system's file prompt; the service's collection file
// and the selections file are read afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "online/connect_window.h"
#include "shell/frame.h"
#include "subscribe/subscribe_lists.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::TurnUntil;

std::string g_data;
std::string g_selection;

int Record(HWND, const char*, const char*, UINT) { return IDOK; }

constexpr int kServices = 4187, kForumFile = 4174, kChange = 5812;

HWND ConnectWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Corrin Pale", nullptr); }

std::string Text(const std::string& path) {
  std::string text = testfs::ReadWholeFile(path);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

void ChangeScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = Record;
  g_user.showPostIts = 0;
  PostMessageA(g_shell.frame, WM_COMMAND, 1103, 0);
  ASSERT_TRUE(TurnUntil([] { return ConnectWindow() != nullptr; })) << "Connect opened no window";
  HWND window = ConnectWindow();
  HWND services = GetDlgItem(window, kServices);
  SendMessageA(services, LB_SETSEL, FALSE, -1);
  int dravenet = -1;
  for (int row = 0; row < SendMessageA(services, LB_GETCOUNT, 0, 0); ++row) {
    char text[32] = "";
    SendMessageA(services, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    if (lstrcmpiA(text, "dvn") == 0) dravenet = row;
  }
  ASSERT_GE(dravenet, 0) << "Dravenet is offered";
  SendMessageA(services, LB_SETSEL, TRUE, dravenet);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(kServices, LBN_SELCHANGE), reinterpret_cast<LPARAM>(services));
  ASSERT_TRUE(IsWindowVisible(GetDlgItem(window, kChange)));
  char shown[MAX_PATH] = "";
  GetDlgItemTextA(window, kForumFile, shown, sizeof shown);
  EXPECT_STREQ(shown, (g_data + "dvn\\confs.sel").c_str()) << "the service's own file when none is set";
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "connect-window-forum-file.png"));

  // The system's file prompt answers with the fixture.
  g_connectWindowHooks.promptSelectionFile = [](HWND, char* path, size_t size) {
    lstrcpynA(path, g_selection.c_str(), static_cast<int>(size));
    return true;
  };
  PostMessageA(GetDlgItem(window, kChange), BM_CLICK, 0, 0);
  const std::string collection = g_data + "dvn\\confs.clt";
  ASSERT_TRUE(TurnUntil([&] { return testfs::FileExists(collection); })) << "confs.clt is written";
  const std::string clt = Text(collection);
  EXPECT_NE(clt.find("DownMessages"), std::string::npos) << clt;
  EXPECT_NE(clt.find("DownHeaders"), std::string::npos) << clt;
  const std::string sel = Text(g_selection);
  EXPECT_NE(sel.find("garden/S2_Roses " + std::to_string(SectionListed | SectionHeaders)), std::string::npos) << sel;
  // The forum whose section list is missing stays chosen for later.
  EXPECT_NE(sel.find("attic/S1_Old"), std::string::npos) << sel;
  g_connectWindowHooks = kDefaultConnectWindowHooks;
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class ConnectChangeProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string failed = framescript::MakeDemoBesideProgram(MKDEMO_EXE, IMPORT32_EXE, &data_);
    ASSERT_TRUE(failed.empty()) << failed;
    g_data = data_;
    ASSERT_TRUE(testfs::MakeDirectory(data_ + "dvn"));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "dvn\\dvn.cnf", "; dvn service\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "dvn\\garden.nam",
                                       "#forum Garden\nMessage Sections Available:\n 1 General Help\n 2 Roses\n"));
    g_selection = data_ + "mine.sel";
    ASSERT_TRUE(testfs::WriteWholeFile(
        g_selection, "garden/S1_General_Help " + std::to_string(SectionFull) + "\ngarden/S2_Roses " +
                         std::to_string(SectionHeaders) + "\nattic/S1_Old " + std::to_string(SectionFull) + "\n"));
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(data_, ignored);
  }
  std::string data_;
};

TEST_F(ConnectChangeProgram, ChangeRebuildsDravenetsCollectionFromTheChosenSelections) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", ChangeScript)) << "the program ended first";
}
}  // namespace
