// A user without the right to connect, in the whole program (see
// frame_script.h): the demo's user signs in with every right but that one
// (and the administrator's, which grants all), out of administrator mode.
// Connect is neither on the menu nor carried out; the Connect window, opened
// the way the frame opens it, offers such a user only the mail systems, and
// everything again once the right is back.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/online_ops.h"
#include "app/shell_state.h"
#include "core/rights.h"
#include "core/service_dirs.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::Turns;
using framescript::TurnUntil;

constexpr int kServices = 4187;

HWND ConnectWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Corrin Pale", nullptr); }

// The offered services, lower case and sorted.
std::vector<std::string> Offered() {
  std::vector<std::string> rows;
  HWND list = GetDlgItem(ConnectWindow(), kServices);
  for (int row = 0; row < SendMessageA(list, LB_GETCOUNT, 0, 0); ++row) {
    char text[64] = "";
    SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    CharLowerA(text);
    rows.push_back(text);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void RightsScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDOK; };
  g_user.showPostIts = 0;
  ASSERT_FALSE(HasRight(RIGHT_CONNECT)) << "security.ww gives demo every right but 1 and the administrator's";
  EXPECT_EQ(GetMenuState(GetMenu(g_shell.frame), IDM_CONNECT, MF_BYCOMMAND), static_cast<UINT>(-1))
      << "Connect is not on the menu";
  // The command, as its key and the toolbar send it, opens nothing; a
  // window it opened would be there after the turns that carry the post.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_CONNECT, 0);
  Turns(20);
  EXPECT_EQ(ConnectWindow(), nullptr);

  // The mail systems' bindings, as the mail layer sets them when both
  // libraries load.
  const MapiBindings saved = g_mapiBindings;
  g_mapiBindings.first = g_mapiBindings.second = true;
  const struct {
    bool mayConnect;
    std::vector<std::string> offered;
  } cases[] = {
      {false, {"ccmail", "msmail"}},
      {true, {"ccmail", "msmail", "net", "quorl"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mayConnect);
    if (c.mayConnect)
      g_userRights.word |= RIGHT_CONNECT;
    else
      g_userRights.word &= ~static_cast<unsigned long>(RIGHT_CONNECT);
    g_onlineOps.OpenConnectWindow(0);
    ASSERT_TRUE(TurnUntil([] { return ConnectWindow() != nullptr; }));
    EXPECT_EQ(Offered(), c.offered);
  }
  g_mapiBindings = saved;
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(ConnectWindow()), 0);
}

void Script() {
  RightsScript();
  framescript::CloseAnsweringNo();
}

class ConnectRightsProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "security.ww", "demo 0x7FFE\r\nsched 0x1\r\ndefault 0x10020\r\n"));
    // The demo's user starts in administrator mode, which grants every right.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "User Flags", "1", (data_ + "demo.ini").c_str()));
    for (const char* mail : {"msmail", "ccmail"}) ASSERT_TRUE(testfs::MakeDirectory(data_ + mail));
  }
};

TEST_F(ConnectRightsProgram, AUserWhoMayNotConnectHasNoConnectAndIsOfferedOnlyTheMailSystems) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended first";
}
}  // namespace
