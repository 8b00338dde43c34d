// The Connect window while its connection runs, in the whole program (see
// frame_script.h) with our engine beside it, held half-way: the window's
// controls rest while the engine works (Escape, its Cancel, with them) and
// come back, set for the services chosen by then, when the run ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "online/connect.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::Turns;
using framescript::TurnUntil;
using testfs::ReadWholeFile;

// Named per run: an event of an earlier run that something still holds
// would come back set.
std::string EventName(const char* what) {
  return std::string("PelmoraConnectRunTest") + what + std::to_string(GetCurrentProcessId());
}

std::string g_data;

// The Connect window while its run goes: every control at rest, so that no
// second run can be started from it; when the run ends they come back, set
// for the services chosen by then.
void ConnectWindowScript() {
  Turns(3);
  framescript::AnswerStartupBox();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = testwin::BoxRecorder(IDYES);
  g_user.showPostIts = 0;
  g_user.reviewBeforeConnect = 0;
  g_user.autoCloseConnect = 0;
  HANDLE paused = CreateEventA(nullptr, TRUE, FALSE, EventName("Paused").c_str());
  HANDLE resume = CreateEventA(nullptr, TRUE, FALSE, EventName("Resume").c_str());
  ASSERT_TRUE(paused && resume);

  constexpr int kServices = 4187, kMethods = 4188, kActionsOnly = 4420, kManual = 4415, kSetup = 4416,
                kHelp = 8037, kCloseOnConnect = 5767, kChange = 5812;
  const struct {
    int id;
    const char* name;
  } controls[] = {{kServices, "Service"}, {kMethods, "Connection Method"}, {IDOK, "Connect"},
                  {kActionsOnly, "Actions Only"}, {kManual, "Manual"}, {kSetup, "Setup"}, {kHelp, "Help"},
                  {IDCANCEL, "Cancel"}, {kCloseOnConnect, "Close window on connection"}, {kChange, "Change"}};
  auto window = [] { return FindWindowExA(g_shell.mdiClient, nullptr, "Corrin Pale", nullptr); };
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_CONNECT, 0);
  ASSERT_TRUE(TurnUntil([&] { return window() != nullptr; }));
  HWND connect = window();
  HWND list = GetDlgItem(connect, kServices);
  auto row = [&](const char* name) {
    return SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
  };
  ASSERT_NE(row("Quorl"), LB_ERR);
  ASSERT_NE(row("Net"), LB_ERR);
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SendMessageA(list, LB_SETSEL, TRUE, row("Quorl"));
  SendMessageA(connect, WM_COMMAND, MAKEWPARAM(kServices, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(connect, kManual))) << "one terminal service may go by hand";
  PostMessageA(GetDlgItem(connect, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(TurnUntil([&] { return WaitForSingleObject(paused, 0) == WAIT_OBJECT_0; }, 60000))
      << "the engine never paused: " << ReadWholeFile(g_data + "host\\engine.log");
  Turns(3);
  ASSERT_TRUE(IsWindow(connect)) << "the window stays through the run";
  for (const auto& c : controls) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(connect, c.id))) << c.name << " during the run";
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(connect), 0);
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "connect-window-during-run.png"));
  // Escape is the window's Cancel, which rests while the run goes.
  SetFocus(connect);
  ASSERT_EQ(GetFocus(), connect);
  PostMessageA(connect, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(connect, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  Turns(5);
  if (!IsWindow(connect)) {
    ADD_FAILURE() << "Escape closed the window during the run";
    SetEvent(resume);  // the engine ends its run, so the program can close
    TurnUntil([] { return !g_connectionRunning && g_frame.idle; }, 60000);
    CloseHandle(paused);
    CloseHandle(resume);
    framescript::CloseAnsweringNo();
    return;
  }

  // Another service joins the choice while the run goes: the window hears of
  // it when the run ends, and two services go neither by hand nor by method.
  SendMessageA(list, LB_SETSEL, TRUE, row("Net"));
  SetEvent(resume);
  ASSERT_TRUE(TurnUntil([] { return !g_connectionRunning && g_frame.idle; }, 60000));
  EXPECT_TRUE(TurnUntil([&] { return IsWindowEnabled(GetDlgItem(connect, IDOK)) != FALSE; }, 10000))
      << "Connect comes back when the run ends";
  for (int id : {kServices, IDOK, kActionsOnly, kHelp, IDCANCEL, kCloseOnConnect, kChange})
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(connect, id))) << id << " after the run";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(connect, kManual))) << "Manual runs one service";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(connect, kSetup))) << "Setup is for one service";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(connect, kMethods)));
  EXPECT_EQ(SendMessageA(GetDlgItem(connect, kMethods), LB_GETCOUNT, 0, 0), 0) << "no methods for two services";
  // After the run Escape cancels, as the button does.
  SetFocus(connect);
  PostMessageA(connect, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(connect, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  EXPECT_TRUE(TurnUntil([&] { return !IsWindow(connect); }, 10000)) << "Escape leaves the window open after the run";
  CloseHandle(paused);
  CloseHandle(resume);
  framescript::CloseAnsweringNo();
}

class ConnectWindowRunProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE));
    g_data = data_;
    ASSERT_NO_FATAL_FAILURE(framescript::PauseQuorlEngine(data_, EventName("Paused"), EventName("Resume")));
  }
};

TEST_F(ConnectWindowRunProgram, TheWindowRestsWhileItsRunGoesAndIsSetAgainAfter) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", ConnectWindowScript)) << "the program ended first";
}
}  // namespace
