// The Dravenet moderator commands in the whole program (see frame_script.h)
// with our engine beside it: a connection brings two forums, the information
// file of one says the user is its sysop, which the next run takes in; the toolbar's moderator buttons are
// enabled in that forum's topic only, and a click there queues the command.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell_state.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_text.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "shell/toolbar.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::Turns;
using framescript::TurnUntil;
using testfs::ReadWholeFile;

constexpr int kActionsOnly = 4420;
const char kGarden[] = "dvn:garden/S1_General";
const char kPond[] = "dvn:pond/S1_General";

std::string g_data;

unsigned long Flags(const char* name) {
  for (int i = 0; i < Conferences.Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (rec && lstrcmpiA(rec->name, name) == 0) return rec->flags;
  }
  return 0;
}

bool Listed(const char* name) {
  for (int i = 0; i < Conferences.Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (rec && lstrcmpiA(rec->name, name) == 0) return true;
  }
  return false;
}

void Open(const char* folder) {
  SwitchTopic(folder);
  ASSERT_TRUE(TurnUntil([&] { return lstrcmpiA(g_topic.openName, folder) == 0; })) << folder;
  Turns(5);
}

const ToolbarButton* Button(int id) {
  for (int i = 0; g_toolbarRows && i < TOOLBAR_MAX_ROWS && g_toolbarRows[i].id; ++i)
    if (g_toolbarRows[i].id == id) return &g_toolbarRows[i];
  return nullptr;
}

// The enabled state of each moderator button on the toolbar.
std::vector<bool> ButtonStates() {
  std::vector<bool> states;
  for (int id = IDM_MODERATOR_FIRST; id <= IDM_MODERATOR_FIRST + 4; ++id) {
    const ToolbarButton* button = Button(id);
    states.push_back(button && button->enabled);
  }
  return states;
}

void Click(int id) {
  const ToolbarButton* button = Button(id);
  ASSERT_TRUE(button) << id;
  const LPARAM at =
      MAKELPARAM((button->rect.left + button->rect.right) / 2, (button->rect.top + button->rect.bottom) / 2);
  PostMessageA(g_shell.toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(g_shell.toolbar, WM_LBUTTONUP, 0, at);
  Turns(10);
}

std::string Outbasket() { return ReadWholeFile(g_data + "dvn\\dvn.bsc") + ReadWholeFile(g_data + "dvn.bsc"); }

void ModeratorScript() {
  // A question start-up asked before the script began (the shared debug
  // report grown large) is answered first.
  Turns(3);
  framescript::AnswerStartupBox();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDYES; };
  g_user.showPostIts = 0;
  ASSERT_EQ(framescript::ConnectThroughWindow(g_data, {"dvn"}, kActionsOnly), "");
  ASSERT_TRUE(TurnUntil([] { return Listed(kGarden) && Listed(kPond); }, 60000))
      << ReadWholeFile(g_data + "host\\engine.log");
  // The forums' information is taken in at the end of a run, for the folders
  // the list holds by then: the next run's.
  ASSERT_EQ(framescript::ConnectThroughWindow(g_data, {"dvn"}, kActionsOnly), "");
  // The frame's next poll reads the changed folder list (a user would wait).
  g_frame.pollNow = true;
  TurnUntil([] { return (Flags(kGarden) & 8) != 0; }, 30000);

  Open(kPond);
  EXPECT_EQ(ButtonStates(), std::vector<bool>(5, false)) << "not the user's forum";
  Open(kGarden);
  EXPECT_EQ(ButtonStates(), std::vector<bool>(5, true)) << "the user is the garden's sysop; flags " << Flags(kGarden);
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "dvn-moderator-buttons.png"));
  Click(IDM_MODERATOR_FIRST);
  ASSERT_TRUE(TurnUntil([] { return Outbasket().find("script:\tModerate Section") != std::string::npos; }))
      << Outbasket();
  EXPECT_NE(Outbasket().find("ModSect\r\ngarden"), std::string::npos) << Outbasket();
}

void Script() {
  ModeratorScript();
  framescript::CloseAnsweringNo();
}

class DravenetModeratorProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE));
    g_data = data_;
    for (const char* dir : {"dvn", "host\\dvn\\waiting"}) ASSERT_TRUE(testfs::MakeDirectory(data_ + dir)) << dir;
    auto waiting = [](const char* folder, const char* subject) {
      return ImportMessageText({folder, 1, "host", "Sat, 12 Dec 2026 10:00", 0},
                               std::string("Subject: ") + subject + "\r\n\r\nHello.\r\n");
    };
    const std::pair<std::string, std::string> files[] = {
        {"dvn\\dvn.cnf", "; dvn service\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nQ0'Moderate Section' modss ModSect\\n%c\\n\r\n"},
        {"dvn\\garden.nam", "#forum Garden\nSYSOP\nMessage Sections Available:\n 1 General\n"},
        {"dvn\\pond.nam", "#forum Pond\nMessage Sections Available:\n 1 General\n"},
        {"host\\dvn\\waiting\\01-garden.txt", waiting(kGarden, "In the garden")},
        {"host\\dvn\\waiting\\02-pond.txt", waiting(kPond, "By the pond")},
    };
    for (const auto& [name, text] : files) ASSERT_TRUE(testfs::WriteWholeFile(data_ + name, text)) << name;
    const std::string ini = data_ + "fenwold.ini";
    for (const char* key : {"Name", "Pass"})
      ASSERT_TRUE(WritePrivateProfileStringA("Service dvn", key, "demo", ini.c_str()));
    // The user's toolbar carries the moderator buttons.
    ASSERT_TRUE(
        WritePrivateProfileStringA("Tools", "Buttons", "1740 1741 1742 1743 1744", (data_ + "demo.ini").c_str()));
  }
};

TEST_F(DravenetModeratorProgram, TheModeratorButtonsServeTheForumsSysopOnly) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended first";
}
}  // namespace
