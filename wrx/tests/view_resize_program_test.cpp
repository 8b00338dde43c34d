// A selection in the message view as the user makes and copies it, in the
// whole program (see frame_script.h): Edit, Select All in the view of a mail,
// the browser's window made narrower and then wider so that the view wraps
// the mail again, and Edit, Copy still puts the whole mail on the clipboard.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/thread_list.h"
#include "compose/message_view.h"
#include "core/ui_seams.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

constexpr long kPlainMail = 3;  // the demo's links and emphasis: several paragraphs
constexpr char kPlainWord[] = "worth";

HWND View() { return g_browser.view; }

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// Edit, Copy from the frame's menu, the clipboard emptied first.
std::string CopyThroughMenu() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_COPY, 0);
  std::string text;
  TurnUntil([&text] { return !(text = ClipboardText()).empty(); }, 10000);
  return text;
}

int ViewWidth() {
  RECT r{};
  GetClientRect(View(), &r);
  return r.right - r.left;
}

// The browser's window given a width, as the user drags its edge.
void ResizeBrowser(int width) {
  SendMessageA(g_shell.mdiClient, WM_MDIRESTORE, WPARAM(g_browser.window), 0);
  RECT r{};
  GetWindowRect(g_browser.window, &r);
  SetWindowPos(g_browser.window, nullptr, 0, 0, width, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  Turns(5);
}

std::string g_before, g_narrow, g_wide;

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  Turns(3);
  framescript::AnswerStartupBox();
  SwitchTopic("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && g_topic.log; }, 30000));
  ASSERT_TRUE(SelectMessage(kPlainMail, g_browser.folder, 1));
  ASSERT_TRUE(TurnUntil([] { return !MessageViewBuilding() && framescript::FindInView(kPlainWord).line >= 0; }, 20000))
      << framescript::ViewText();
  ResizeBrowser(700);
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(View()));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_SELECT_ALL, 0);
  Turns(3);
  g_before = CopyThroughMenu();
  const int wideWidth = ViewWidth();
  ResizeBrowser(300);
  ASSERT_LT(ViewWidth(), wideWidth) << "the view follows its window";
  g_narrow = CopyThroughMenu();
  ResizeBrowser(700);
  g_wide = CopyThroughMenu();
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class ViewResizeProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    // The demo's urgent note would come up at the first poll, whenever that
    // falls, and take the keyboard from the view between its steps.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Show Post Its", "NO", (data_ + "demo.ini").c_str()));
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(ViewResizeProgram, ACopyAfterAResizeTakesTheTextThatWasSelected) {
  ASSERT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
  ASSERT_NE(g_before.find(kPlainWord), std::string::npos) << g_before;
  EXPECT_EQ(g_narrow, g_before) << "after the window was made narrower";
  EXPECT_EQ(g_wide, g_before) << "after it was made wider again";
}

}  // namespace
