// An HTML mail with a form in the message view, as a user meets it: the
// whole program runs in this process on the demo with the mail added (see
// frame_script.h); the script opens the mail and clicks the form's buttons
// where the view shows them. A click on a radio button chooses it and no
// longer the other of its name; a click on Reset gives the form its first
// choice back.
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

constexpr long kFormMail = 4;

HWND View() { return g_browser.view; }

BOOL CALLBACK CollectButton(HWND child, LPARAM into) {
  char cls[16] = "";
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Button") == 0) reinterpret_cast<std::vector<HWND>*>(into)->push_back(child);
  return TRUE;
}

// The view's buttons in the order the page made them (their control ids).
std::vector<HWND> Buttons() {
  std::vector<HWND> found;
  if (View()) EnumChildWindows(View(), CollectButton, reinterpret_cast<LPARAM>(&found));
  std::sort(found.begin(), found.end(), [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
  return found;
}

bool Checked(HWND button) { return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A left click inside the button, as the window system delivers it.
void Click(HWND button) {
  RECT r{};
  GetClientRect(button, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(button, WM_LBUTTONUP, 0, at);
  Turns(3);
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_ui.dialogBox = testwin::DrivenDialogBox;
  Turns(3);
  AnswerStartupBox();
  OpenFolder("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && g_topic.log; }, 30000));
  ASSERT_TRUE(SelectMessage(kFormMail, g_browser.folder, 1));
  ASSERT_TRUE(TurnUntil([] { return Buttons().size() == 3; }, 20000)) << framescript::ViewText();
  Turns(3);
  const std::vector<HWND> b = Buttons();
  HWND shortWalk = b[0], longWalk = b[1], reset = b[2];
  ASSERT_TRUE(Checked(shortWalk)) << "the page's choice";
  ASSERT_FALSE(Checked(longWalk));

  Click(longWalk);
  EXPECT_TRUE(Checked(longWalk)) << "the clicked radio button is chosen";
  EXPECT_FALSE(Checked(shortWalk)) << "the other of its name no longer";

  Click(reset);
  EXPECT_TRUE(Checked(shortWalk)) << "Reset gives the form its first choice back";
  EXPECT_FALSE(Checked(longWalk));
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

std::string FormMail() {
  const std::string body =
      "From: erin@example.org\r\nTo: demo@example.org\r\nSubject: Walk form\r\nMIME-Version: 1.0\r\n"
      "Content-Type: text/html; charset=us-ascii\r\n\r\n"
      "<html><body><p>Which walk?</p>\r\n"
      "<form action=\"http://www.example.org/walk\"><input type=radio name=walk value=short checked> Short\r\n"
      "<input type=radio name=walk value=long> Long\r\n<input type=reset></form>\r\n"
      "</body></html>\r\n";
  return ">>>mail/demo " + std::to_string(kFormMail) + " erin(" + std::to_string(body.size()) +
         ") 01Dec26 10:00\r\n" + body + "\r\n";
}

class HtmlFormProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    const std::string imported = framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "form.tmp", FormMail());
    ASSERT_TRUE(imported.empty()) << imported;
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    DemoTest::TearDown();
  }
};

TEST_F(HtmlFormProgram, ClicksOnTheFormsButtonsChooseAndReset) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace
