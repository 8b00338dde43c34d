// An HTML mail of more form fields than the message view can hold objects,
// as a user meets it: the whole program runs in this process on the demo
// with the mail added (see frame_script.h); the script opens the mail. The
// view stops reading it, says "Read aborted" in a box of its own, and shows
// the text read before the stop.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/thread_list.h"
#include "core/ui_seams.h"
#include "msgbase/topic_open.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::AnswerStartupBox;
using framescript::OpenFolder;
using framescript::Turns;
using framescript::TurnUntil;

constexpr long kCrowdedMail = 4;

// The boxes the view's control shows, with their owners.
struct ShownBox {
  HWND owner;
  std::string text, title;
};
std::vector<ShownBox> g_shown;

bool Aborted() {
  return std::any_of(g_shown.begin(), g_shown.end(), [](const ShownBox& b) { return b.text == "Read aborted"; });
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_ui.dialogBox = testwin::DrivenDialogBox;
  g_wrxHooks.messageBox = [](HWND owner, const char* text, const char* title, UINT) {
    g_shown.push_back({owner, text ? text : "", title ? title : ""});
    return IDOK;
  };
  Turns(3);
  AnswerStartupBox();
  OpenFolder("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && g_topic.log; }, 30000));
  ASSERT_TRUE(SelectMessage(kCrowdedMail, g_browser.folder, 1));
  ASSERT_TRUE(TurnUntil(Aborted, 20000)) << framescript::ViewText();
  Turns(3);
  for (const ShownBox& b : g_shown)
    if (b.text == "Read aborted") {
      EXPECT_EQ(b.owner, g_browser.view) << "the view owns the box";
      EXPECT_EQ(b.title, "") << "no caption";
    }
  const std::string text = framescript::ViewText();
  EXPECT_NE(text.find("Tick what you bring"), std::string::npos) << text;
  EXPECT_EQ(text.find("Nothing after the form"), std::string::npos) << text;
  g_wrxHooks = kDefaultWrxHooks;
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

std::string CrowdedMail() {
  std::string html = "<html><body><p>Tick what you bring</p><form>";
  for (int i = 0; i < 300; ++i) html += "<input type=checkbox name=c" + std::to_string(i) + ">\r\n";
  html += "</form><p>Nothing after the form</p></body></html>\r\n";
  const std::string body =
      "From: erin@example.org\r\nTo: demo@example.org\r\nSubject: Packing list\r\nMIME-Version: 1.0\r\n"
      "Content-Type: text/html; charset=us-ascii\r\n\r\n" +
      html;
  return ">>>mail/demo " + std::to_string(kCrowdedMail) + " erin(" + std::to_string(body.size()) +
         ") 01Dec26 10:00\r\n" + body + "\r\n";
}

class HtmlAbortProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    const std::string imported = framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "crowd.tmp", CrowdedMail());
    ASSERT_TRUE(imported.empty()) << imported;
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    DemoTest::TearDown();
  }
};

TEST_F(HtmlAbortProgram, AMailOfMoreFieldsThanTheViewHoldsSaysReadAbortedInTheViewsBox) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace
