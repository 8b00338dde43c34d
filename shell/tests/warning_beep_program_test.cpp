// The Sound setting and warning boxes in the whole program on the demo (see
// frame_script.h): with Sound on, as the demo user starts, a warning box
// (Next Bookmarked with no bookmarks) comes with the default beep; Sound
// cleared on the Options dialog's General page and OK pressed, the setting
// lands in the user's file and the same warning comes silently.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/shell_state.h"
#include "app/tab_ctrl_messages.h"
#include "core/ui_seams.h"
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

constexpr int kSoundCheck = 4143;
constexpr char kNoMoreBookmarks[] = "There are no more unread bookmarks";

std::string g_data;
int g_beeps = 0;

HWND VisibleDialog(const char* title) {
  HWND found = FindWindowA("#32770", title);
  return found && IsWindowVisible(found) ? found : nullptr;
}

// Next Bookmarked from the menu, until its warning box was shown; the beeps
// that came with it.
int BeepsOfNoMoreBookmarks() {
  testwin::RecordedBoxes().clear();
  g_beeps = 0;
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_NEXT_BOOKMARKED_MESSAGE, 0);
  EXPECT_TRUE(TurnUntil([] { return testwin::BoxSaid(kNoMoreBookmarks); })) << "the warning box is shown";
  Turns(2);
  return g_beeps;
}

void SoundScript() {
  Turns(3);
  framescript::AnswerStartupBox();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  PollPostits();
  Turns(3);
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_ui.beep = [](UINT) { ++g_beeps; };

  EXPECT_EQ(BeepsOfNoMoreBookmarks(), 1) << "Sound is on: the warning beeps";

  PostMessageA(g_shell.frame, WM_COMMAND, IDM_OPTIONS, 0);
  HWND options = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (options = VisibleDialog("Options")) != nullptr; })) << "Options opens";
  SendDlgItemMessageA(options, IDC_OPT_TABS, TAB_SELECT_PAGE, OPTIONS_PAGE_GENERAL, 0);
  Turns(2);
  HWND sound = GetDlgItem(options, kSoundCheck);
  ASSERT_TRUE(sound) << "Sound is on the General page";
  EXPECT_TRUE(IsWindowVisible(sound));
  EXPECT_EQ(SendMessageA(sound, BM_GETCHECK, 0, 0), BST_CHECKED);
  PostMessageA(sound, BM_CLICK, 0, 0);
  ASSERT_TRUE(TurnUntil([&] { return SendMessageA(sound, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));
  PostMessageA(options, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(options); })) << "OK closes Options";
  Turns(3);
  char stored[16] = "";
  GetPrivateProfileStringA("Main", "Sound", "", stored, sizeof stored, (g_data + "demo.ini").c_str());
  EXPECT_STREQ(stored, "NO") << "the setting is saved in the user's file";

  EXPECT_EQ(BeepsOfNoMoreBookmarks(), 0) << "Sound is off: the warning comes silently";
  framescript::CloseAnsweringNo();
}

class WarningBeepProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
    DeleteFileA((data_ + "demo.bmk").c_str());  // no bookmarks: Next Bookmarked warns at once
  }
};

TEST_F(WarningBeepProgram, WarningBoxesBeepOnlyWhileSoundIsOn) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", SoundScript)) << "the program ended first";
}

}  // namespace
