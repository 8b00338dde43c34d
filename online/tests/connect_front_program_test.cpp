// The window in front after a connection in the whole program (see
// frame_script.h): Quorl connected from the Connect window, kept open, while
// a folder that the run brings a message to is open in the browser. The
// re-read of that folder after the run shows the new message in the browser
// but leaves the Connect window in front of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "core/ui_seams.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

constexpr int kCloseOnConnection = 5767;

std::string g_data;

HWND ConnectWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Corrin Pale", nullptr); }
HWND ActiveChild() { return reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0)); }

std::string ClassOf(HWND window) {
  char name[64] = "";
  if (window) GetClassNameA(window, name, sizeof name);
  return name;
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDNO);
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  framescript::OpenFolder("quorl:chat/general");
  const long lastBefore = g_topic.last;

  // Connect opens its window; the user leaves it open over the connection.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_CONNECT, 0);
  ASSERT_TRUE(TurnUntil([] { return ConnectWindow() != nullptr; }));
  if (IsDlgButtonChecked(ConnectWindow(), kCloseOnConnection) == BST_CHECKED)
    SendMessageA(GetDlgItem(ConnectWindow(), kCloseOnConnection), BM_CLICK, 0, 0);
  ASSERT_EQ(IsDlgButtonChecked(ConnectWindow(), kCloseOnConnection), BST_UNCHECKED);
  ASSERT_EQ(framescript::ConnectThroughWindow(g_data, {"quorl"}, IDOK), "");

  // The open folder is read again with what the run brought.
  ASSERT_TRUE(TurnUntil([&] { return g_topic.log && g_topic.last > lastBefore && g_browser.open; }, 30000))
      << "the run brought nothing to the open folder: " << g_topic.last;
  Turns(10);
  ASSERT_TRUE(ConnectWindow()) << "the Connect window closed";
  // The run's urgent mail may put its note on top; the browser stays behind
  // the Connect window.
  EXPECT_NE(ActiveChild(), g_browser.window) << "the browser came to the front";
  EXPECT_TRUE(ActiveChild() == ConnectWindow() || ClassOf(ActiveChild()) == "Thrimby Bitter")
      << "in front: " << ClassOf(ActiveChild());
  HWND above = nullptr;
  for (HWND w = GetWindow(g_shell.mdiClient, GW_CHILD); w && !above; w = GetWindow(w, GW_HWNDNEXT))
    if (w == ConnectWindow() || w == g_browser.window) above = w;
  EXPECT_EQ(above, ConnectWindow()) << "the browser lies over the Connect window";
  testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "connect_front.png");
  framescript::CloseAnsweringNo();
}

class ConnectFrontProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE));
    g_data = data_;
  }
  void TearDown() override {
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(ConnectFrontProgram, TheConnectWindowStaysInFrontAfterARun) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace
