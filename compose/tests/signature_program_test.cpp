// Signatures as a user sets them in the whole program (see frame_script.h):
// Signature from the MessageBase window with a conference's row selected,
// then a new message in a topic of that conference ends with it; a
// signature stored for a conference in the old form ("quorl:mail/") still
// ends a new mail of its folders, and shows in the dialog until replaced.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/compose_ops.h"
#include "app/shell_state.h"
#include "browser/mbw.h"
#include "compose/editor_internal.h"
#include "compose/compose.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "resources/compose_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::OpenFolder;
using framescript::Turns;
using framescript::TurnUntil;

std::string g_data;
std::string g_title;  // the Signature dialog's title and text as it opened
std::string g_shown;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Text(HWND window) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, &text[0], static_cast<int>(text.size()))));
  return text;
}

// The MessageBase window with its services opened and only the row of
// conference (as "quorl:chat/") selected.
void SelectConferenceRow(const std::string& conference) {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MESSAGEBASE, 0);
  ASSERT_TRUE(TurnUntil([] { return g_mbw.list && SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0) > 0; }, 20000));
  Turns(5);
  auto count = [] { return static_cast<int>(SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0)); };
  for (int row = count() - 1; row >= 0; --row)
    if (MbwRowLevel(row) == 0) MbwExpand(row, true);
  Turns(3);
  int found = -1;
  for (int row = 0; row < count() && found < 0; ++row) {
    if (MbwRowLevel(row) != 1) continue;
    const std::string text = MbwRowText(row);
    const std::string full = text.substr(1, text.find('\t') - 1);
    if (_strnicmp(full.c_str(), conference.c_str(), conference.size()) == 0) found = row;
  }
  ASSERT_GE(found, 0) << conference << " has a row";
  SendMessageA(g_mbw.list, LB_SETSEL, FALSE, -1);
  SendMessageA(g_mbw.list, LB_SETSEL, TRUE, found);
  Turns(3);
}

// A new message of the command's kind in folder: its body.
std::string NewMessageBody(const char* folder, int command) {
  OpenFolder(folder);
  PostMessageA(g_shell.frame, WM_COMMAND, command, 0);
  HWND editor = nullptr;
  if (!TurnUntil([&] { return (editor = g_composeOps.ActiveEditorWindow()) != nullptr; }, 20000)) return "no editor";
  Turns(3);
  EditorState* state = EditorStateOf(editor);
  std::string body = state && state->bodyEdit ? Text(state->bodyEdit) : "no body";
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(editor), 0);
  TurnUntil([] { return g_composeOps.ActiveEditorWindow() == nullptr; }, 10000);
  return body;
}

void Script() {
  Turns(3);
  framescript::AnswerStartupBox();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  g_user.showPostIts = 0;

  ASSERT_NO_FATAL_FAILURE(SelectConferenceRow("quorl:chat/"));
  g_ui.dialogBox = testwin::DrivenDialogBox;
  testwin::DriveNextDialog([](HWND dialog) {
    g_title = testwin::WindowTitle(dialog);
    g_shown = Text(GetDlgItem(dialog, IDC_SIGNATURE_TEXT));
    SetDlgItemTextA(dialog, IDC_SIGNATURE_TEXT, "-- \r\nDemo in chat");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  PostMessageA(g_mbw.window, WM_COMMAND, IDM_MBW_SIGNATURE, 0);
  ASSERT_TRUE(TurnUntil([] { return !g_title.empty(); }, 20000)) << "the Signature dialog opened";
  Turns(5);
  g_ui.dialogBox = kDefaultUiSeams.dialogBox;
  EXPECT_EQ(g_title, "Signature - Quorl:Chat") << g_title;
  EXPECT_EQ(g_shown, "Old chat") << "the conference's signature in the old form";

  const std::string post = NewMessageBody("quorl:chat/general", IDM_POST_NEW_MESSAGE);
  EXPECT_TRUE(Contains(post, "-- \r\nDemo in chat")) << "the post ends with the chat signature:\n" << post;
  const std::string mail = NewMessageBody("quorl:mail/demo", IDM_POST_NEW_MAIL);
  EXPECT_TRUE(Contains(mail, "Demo by mail")) << "the old key is read:\n" << mail;
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class SignatureProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
    // Signatures stored for conferences the way the program once keyed them.
    const std::string ini = data_ + "demo.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("Signatures", "quorl:mail/", "Demo by mail", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Signatures", "quorl:chat/", "Old chat", ini.c_str()));
  }
  void TearDown() override {
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(SignatureProgram, ASignatureSetForAConferenceEndsItsNewMessages) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
  char stored[320] = "";
  GetPrivateProfileStringA("Signatures", "quorl:chat", "", stored, sizeof stored, (g_data + "demo.ini").c_str());
  EXPECT_STREQ(stored, "-- \\r\\nDemo in chat") << "stored under the conference's name";
  GetPrivateProfileStringA("Signatures", "quorl:chat/", "", stored, sizeof stored, (g_data + "demo.ini").c_str());
  EXPECT_STREQ(stored, "") << "the old form goes, so that it cannot stand in for the new one";
}

}  // namespace
