// A rich-text mail as the user reads it, in the whole program (see
// frame_script.h): a text/rtf body written with its words in capitals and a
// size run straight into the next word shows as text in the message view,
// not as the RTF it was sent as.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "compose/message_view.h"
#include "core/ui_seams.h"
#include "msgbase/topic_open.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

// Filled by the script from inside the running program and checked by the test after the program
// has exited.
std::string g_shown;

// The script runs between the program's message-loop turns. Any message box is answered with IDOK.
// It opens the demo mail topic and waits, up to the 30000 limit, until the browser, its list and
// the topic log exist.
void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  Turns(3);
  framescript::AnswerStartupBox();
  SwitchTopic("quorl:mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && g_topic.log; }, 30000));
  // End in the list moves to the last message, which is the rich-text mail imported as number 3 in
  // SetUp.
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_END, 0);
  // The script waits until message 3 is current, the view has finished building and its text
  // contains "words", so the capture below sees the finished view.
  ASSERT_TRUE(TurnUntil(
      [] { return g_browser.currentMessage == 3 && !MessageViewBuilding() && framescript::ViewText().find("words") !=
                                                                                  std::string::npos; },
      20000))
      << "End shows the rich-text mail, #" << g_browser.currentMessage << "\n"
      << framescript::ViewText();
  Turns(3);
  g_shown = framescript::ViewText();
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "wrx_rtf_mail.png"));
  // Closing the frame ends the program, so RunScripted returns.
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class RtfMailProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    // The control words are in capitals, and "\\fs24i" runs a size straight into the letter i of
    // the next word.
    const std::string body =
        "From: erin@example.org\r\nTo: demo@example.org\r\nSubject: Rich text in capitals\r\n"
        "MIME-Version: 1.0\r\nContent-Type: text/rtf\r\n\r\n"
        "{\\RTF1\\ANSI{\\FONTTBL{\\F0 Arial;}}\\F0 Plain words and {\\B bold words}.\\PAR "
        "{\\fs24i Sized words}.\\par}\r\n";
    // The number in parentheses after the sender is the body's byte count.
    const std::string text =
        ">>>quorl:mail/demo 3 erin(" + std::to_string(body.size()) + ") 01Dec26 10:00\r\n" + body + "\r\n";
    const std::string imported = framescript::ImportIntoDemo(IMPORT32_EXE, data_, "quorl", "rtf.tmp", text);
    // An empty result means the import succeeded; otherwise its text explains the failure.
    ASSERT_TRUE(imported.empty()) << imported;
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    // Restoring the default seams drops the BoxRecorder installed by Script before the next test.
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(RtfMailProgram, ARichTextMailInCapitalsShowsItsText) {
  ASSERT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
  EXPECT_NE(g_shown.find("Plain words and bold words."), std::string::npos) << g_shown;
  EXPECT_NE(g_shown.find("Sized words."), std::string::npos) << "letters after a size are a word" << g_shown;
  // "RTF1", "FONTTBL" and "Arial;" would mean header control words were shown as text. "i Sized"
  // would mean the i after \fs24 was taken as text.
  for (const char* raw : {"RTF1", "FONTTBL", "Arial;", "i Sized"})
    EXPECT_EQ(g_shown.find(raw), std::string::npos) << raw << " shows:\n" << g_shown;
}

}  // namespace
