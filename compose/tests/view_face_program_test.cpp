// The message view's face as a user meets it: the whole program runs in this
// process on the demo (see frame_script.h), whose settings name the
// proportional "Mvw" ("Fixed Font" off); the script shows a plain mail,
// presses OK on Options with nothing changed and reads the view's face
// again; then the program starts once more and shows the same mail in the
// same face.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/thread_list.h"
#include "compose/message_view.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/frame_script.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::AnswerStartupBox;
using framescript::Turns;
using framescript::TurnUntil;

constexpr long kPlainMail = 3;  // the demo's links and emphasis
constexpr char kPlainWord[] = "worth";
constexpr int kMessageItem = 9;  // "Mvw"

HWND View() { return g_browser.view; }

// The face of the view's character inside the word; empty when the view
// does not hold it.
std::string FaceOf(const char* word) {
  const framescript::ViewPlace at = framescript::FindInView(word);
  if (at.line < 0) return "";
  char face[64] = "";
  int size = 0;
  DWORD style = 0;
  GetWrxFontInfo(View(), GetWrxCharFont(View(), at.line, at.column + 1), face, &size, &style);
  return face;
}

void ShowPlainMail() {
  SwitchTopic("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && g_topic.log; }, 30000));
  ASSERT_TRUE(SelectMessage(kPlainMail, g_browser.folder, 1));
  ASSERT_TRUE(TurnUntil([] { return !MessageViewBuilding() && !FaceOf(kPlainWord).empty(); }, 20000))
      << framescript::ViewText();
  Turns(3);
}

std::string g_faceShown;

void OptionsOkScript() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_ui.dialogBox = testwin::DrivenDialogBox;
  Turns(3);
  AnswerStartupBox();
  ShowPlainMail();
  EXPECT_FALSE(g_user.fixedFont) << "the start-up leaves \"Fixed Font\" as the settings hold it";
  g_faceShown = FaceOf(kPlainWord);
  EXPECT_EQ(g_faceShown, g_fonts[kMessageItem].face) << "the face of \"Mvw\"";
  const HWND viewBefore = View();
  HWND options = nullptr;
  testwin::DriveNextDialog([&options](HWND d) {
    options = d;
    PostMessageA(d, WM_COMMAND, IDOK, 0);
  });
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_OPTIONS, 0);
  ASSERT_TRUE(TurnUntil([&] { return options && !IsWindow(options); }, 20000)) << "OK on Options";
  // With the fonts made again the browser and its view are made again.
  ASSERT_TRUE(TurnUntil([&] { return View() && View() != viewBefore && !MessageViewBuilding(); }, 20000));
  ShowPlainMail();
  EXPECT_FALSE(g_user.fixedFont) << "OK on Options leaves \"Fixed Font\" as it was";
  EXPECT_EQ(FaceOf(kPlainWord), g_faceShown) << "the view's face after OK on Options";
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

void AfterRestartScript() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  Turns(3);
  AnswerStartupBox();
  ShowPlainMail();
  EXPECT_FALSE(g_user.fixedFont);
  EXPECT_EQ(FaceOf(kPlainWord), g_faceShown) << "the view's face after a restart";
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class ViewFaceProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(ViewFaceProgram, OptionsOkAndARestartKeepTheFaceTheSettingsName) {
  ASSERT_TRUE(framescript::RunScripted("demo secret /NOBMP", OptionsOkScript))
      << "the program ended before the script did";
  ASSERT_FALSE(g_faceShown.empty());
  // The program starts again in a process of its own (one run of the program
  // a process) on the same data: this test program, running the restart's
  // script.
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  SetEnvironmentVariableA("VIEW_FACE", g_faceShown.c_str());
  const long code =
      testproc::RunAndWait(self, std::string("\"") + self + "\" --gtest_brief=1 --gtest_filter=ViewFaceRestart.*");
  SetEnvironmentVariableA("VIEW_FACE", nullptr);
  EXPECT_EQ(code, 0) << "the run after the restart failed (its report is above)";
}

// The second run of the test above, started by it.
TEST(ViewFaceRestart, TheSameFace) {
  char face[64] = "";
  if (!GetEnvironmentVariableA("VIEW_FACE", face, sizeof face)) GTEST_SKIP() << "run by the test before it";
  g_faceShown = face;
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", AfterRestartScript))
      << "the program ended before the script did";
  g_ui = kDefaultUiSeams;
}

}  // namespace
