// Options closed with OK rebuilds the main menu from the settings it stored,
// in the whole program on the demo (see frame_script.h): with only a mail
// editor open and no PGP program set, the editor's menu offers no PGP
// Encryption; once Options has stored a PGP program, it does at once.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/compose_ops.h"
#include "app/shell_state.h"
#include "app/tab_ctrl_messages.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "resources/command_ids.h"
#include "resources/options_ids.h"
#include "shell/frame.h"
#include "shell/options_model.h"
#include "shell/postits.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

HWND VisibleDialog(const char* title) {
  HWND found = FindWindowA("#32770", title);
  return found && IsWindowVisible(found) ? found : nullptr;
}

bool MenuOffers(int id) {
  HMENU menu = GetMenu(g_shell.frame);
  return menu && GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) != static_cast<UINT>(-1);
}

HWND FirstChild() { return g_shell.mdiClient ? GetWindow(g_shell.mdiClient, GW_CHILD) : nullptr; }

void MenuScript() {
  Turns(3);
  framescript::AnswerStartupBox();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  PollPostits();
  Turns(3);
  g_ui.messageBox = testwin::BoxRecorder(IDOK);

  // Nothing open but a new mail, and no PGP program yet.
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_CLOSE_ALL, 0);
  ASSERT_TRUE(TurnUntil([] { return FirstChild() == nullptr; })) << "Close All leaves no window";
  g_user.pgpProgram[0] = 0;
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_POST_NEW_MAIL, 0);
  HWND editor = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (editor = g_composeOps.ActiveEditorWindow()) != nullptr; }))
      << "New Mail opens an editor";
  Turns(3);
  EXPECT_FALSE(MenuOffers(IDM_PGP_ENCRYPTION)) << "no PGP program: no PGP Encryption";

  PostMessageA(g_shell.frame, WM_COMMAND, IDM_OPTIONS, 0);
  HWND options = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (options = VisibleDialog("Options")) != nullptr; })) << "Options opens";
  SendDlgItemMessageA(options, IDC_OPT_TABS, TAB_SELECT_PAGE, OPTIONS_PAGE_DECODE, 0);
  SetDlgItemTextA(options, OPT_PGP_PROGRAM, "C:\\pgp\\pgp.exe");
  PostMessageA(options, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(options); })) << "OK closes Options";
  Turns(3);
  EXPECT_STREQ(g_user.pgpProgram, "C:\\pgp\\pgp.exe");
  EXPECT_TRUE(MenuOffers(IDM_PGP_ENCRYPTION)) << "the menu is rebuilt with the stored PGP program";

  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  SendMessageA(editor, WM_CLOSE, 0, 0);
  EXPECT_TRUE(TurnUntil([&] { return !IsWindow(editor); })) << "the mail is closed unsaved";
  framescript::CloseAnsweringNo();
}

class OptionsMenuProgram : public framescript::DemoTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE)); }
};

TEST_F(OptionsMenuProgram, OkRebuildsTheMenuFromTheStoredSettings) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", MenuScript)) << "the program ended first";
}

}  // namespace
