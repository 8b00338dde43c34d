// A letter typed in the message view after its scroll bar moved the text, in
// the whole program (see frame_script.h): the view takes no text, so the key
// leaves the text where the bar put it instead of going back to the cursor.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "core/ui_seams.h"
#include "msgbase/topic_open.h"
#include "tests/support/connect_script.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

constexpr long kLongMail = 4;

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  Turns(3);
  framescript::AnswerStartupBox();
  framescript::OpenFolder("mail/demo");
  ASSERT_GE(SelectMessage(kLongMail, g_browser.folder, 1), 0);
  ASSERT_TRUE(TurnUntil([] { return framescript::FindInView("Stage 120 ").line >= 0; }, 20000))
      << framescript::ViewText();
  Turns(5);
  HWND view = g_browser.view;
  ASSERT_TRUE(view && IsWindowVisible(view));
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(view));
  ASSERT_EQ(framescript::ViewFirstLine(), 0);

  // Two clicks below the thumb, as the bar sends them.
  for (int i = 0; i < 2; ++i) {
    SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  }
  Turns(3);
  const long scrolled = framescript::ViewFirstLine();
  ASSERT_GT(scrolled, 0) << "the bar did not move the text";

  // A letter, as the keyboard gives it to the focused view.
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(view));
  PostMessageA(view, WM_CHAR, 'x', 1);
  Turns(5);
  EXPECT_EQ(framescript::ViewFirstLine(), scrolled) << "the letter sent the view back to the cursor";
  testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "view_type_after_letter.png");
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class ViewTypeProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    const std::string imported =
        framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "long.tmp", framescript::LongWalkMail(kLongMail));
    ASSERT_TRUE(imported.empty()) << imported;
    // The demo's urgent note would come up at the first poll, whenever that
    // falls, and take the keyboard from the view between its steps.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Show Post Its", "NO", (data_ + "demo.ini").c_str()));
  }
};

TEST_F(ViewTypeProgram, ALetterTypedAfterScrollingLeavesTheViewWhereTheBarPutIt) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace
