// A mail copied from the message view as the user copies it, in the whole
// program (see frame_script.h): Edit, Select All and Edit, Copy put the mail
// on the clipboard as RTF too, where each brace starts an output line of its
// own.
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

// A mail of the test's own in the demo's mail folder: braces and an accented
// letter in its text.
constexpr long kBracedMail = 4;
constexpr char kBracedLine[] = "Price {net} caf\xE9 au lait";

std::string BracedMail() {
  const std::string body =
      std::string("From: frank@example.org\r\nTo: demo@example.org\r\nSubject: Braces\r\n\r\n") + kBracedLine + "\r\n";
  return ">>>mail/demo " + std::to_string(kBracedMail) + " frank(" + std::to_string(body.size()) +
         ") 01Dec26 10:00\r\n" + body + "\r\n";
}

std::string ClipboardRtf() {
  std::string rtf;
  if (!OpenClipboard(nullptr)) return rtf;
  if (HANDLE data = GetClipboardData(RegisterClipboardFormatA("Rich Text Format"))) {
    if (const char* p = static_cast<const char*>(GlobalLock(data))) {
      rtf = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return rtf;
}

std::string g_copiedText, g_copiedRtf;

void CopyAsRtfScript() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  Turns(3);
  framescript::AnswerStartupBox();
  SwitchTopic("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.list && g_topic.log; }, 30000));
  ASSERT_TRUE(SelectMessage(kBracedMail, g_browser.folder, 1));
  ASSERT_TRUE(TurnUntil([] { return !MessageViewBuilding() && framescript::FindInView("lait").line >= 0; }, 20000))
      << framescript::ViewText();
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(View()));
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_SELECT_ALL, 0);
  Turns(3);
  g_copiedText = CopyThroughMenu();
  g_copiedRtf = ClipboardRtf();
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class CopyAsRtfProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    const std::string imported = framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "braced.tmp", BracedMail());
    ASSERT_TRUE(imported.empty()) << imported;
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

// Each brace starts an output line of the RTF, escaped; the accented letter
// is escaped as a hex pair, which readers of any code page take alike.
TEST_F(CopyAsRtfProgram, BracesStartTheirLinesAndAccentsAreEscaped) {
  ASSERT_TRUE(framescript::RunScripted("demo secret /NOBMP", CopyAsRtfScript))
      << "the program ended before the script did";
  ASSERT_NE(g_copiedText.find(kBracedLine), std::string::npos) << g_copiedText;
  EXPECT_NE(g_copiedRtf.find("Price \r\n\\{net\r\n\\} caf\\'e9 au lait"), std::string::npos) << g_copiedRtf;
}

}  // namespace
