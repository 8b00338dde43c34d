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

std::string LongMail() {
  std::string body = "From: erin@example.org\r\nTo: demo@example.org\r\nSubject: The long walk\r\n\r\n";
  for (int line = 1; line <= 120; ++line) body += "Stage " + std::to_string(line) + " of the long walk.\r\n";
  return ">>>mail/demo " + std::to_string(kLongMail) + " erin(" + std::to_string(body.size()) +
         ") 01Dec26 10:00\r\n" + body + "\r\n";
}

long FirstLine() {
  WrxFieldRec field{};
  field.size = sizeof field;
  return g_browser.view && GetWrxField(g_browser.view, &field) ? field.firstLine : -1;
}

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
  ASSERT_EQ(FirstLine(), 0);

  // Two clicks below the thumb, as the bar sends them.
  for (int i = 0; i < 2; ++i) {
    SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  }
  Turns(3);
  const long scrolled = FirstLine();
  ASSERT_GT(scrolled, 0) << "the bar did not move the text";

  // A letter, as the keyboard gives it to the focused view.
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(view));
  PostMessageA(view, WM_CHAR, 'x', 1);
  Turns(5);
  EXPECT_EQ(FirstLine(), scrolled) << "the letter sent the view back to the cursor";
  testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "view_type_after_letter.png");
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class ViewTypeProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    const std::string imported = framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "long.tmp", LongMail());
    ASSERT_TRUE(imported.empty()) << imported;
  }
};

TEST_F(ViewTypeProgram, ALetterTypedAfterScrollingLeavesTheViewWhereTheBarPutIt) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace
