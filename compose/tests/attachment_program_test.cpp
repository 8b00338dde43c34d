// A saved attachment as a user meets it in the whole program (see
// frame_script.h): the demo mail's attachment is saved when the mail is
// shown, the user changes the saved file, and showing the mail again in the
// same view saves the attachment under a new name: the user's file keeps
// its changes and nothing is asked. Opening the folder, at start-up or
// later, shows one mail once, and saves only its attachments, once.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "compose/message_view.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/topic_open.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"

namespace {

using framescript::OpenFolder;
using framescript::Turns;
using framescript::TurnUntil;
using framescript::ViewText;
using testfs::ReadWholeFile;

std::string g_data;
std::vector<std::string> g_dialogs;  // the dialogs the program asked to run

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The view's lines joined again where it wrapped them (a long path).
std::string Unwrapped(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  return text;
}

INT_PTR RecordDialog(HINSTANCE, const char* name, HWND, DLGPROC, LPARAM) {
  g_dialogs.push_back(IS_INTRESOURCE(name) ? "#" : name);
  return 3;  // Cancel
}

void Show(long number) {
  ASSERT_GE(SelectMessage(number, g_browser.folder, 1), 0) << number;
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == number; }, 10000)) << number;
  Turns(5);
}

// The files of the decode directory.
std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

void Script() {
  Turns(3);
  framescript::AnswerStartupBox();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  g_ui.dialogBox = RecordDialog;
  g_user.showPostIts = 0;
  // The demo opens its mail folder at start-up, at the mail with the
  // attachments, which go to the data directory: once, as the mail is
  // shown once.
  ASSERT_TRUE(TurnUntil([] { return g_browser.lastShown == 1 && !MessageViewBuilding(); }, 10000))
      << "the demo shows its first mail at start-up: #" << g_browser.lastShown;
  Turns(5);
  EXPECT_TRUE(Contains(Unwrapped(ViewText()), "packing.txt]")) << ViewText();
  EXPECT_EQ(ReadWholeFile(g_data + "packing.txt"), "Boots, map, lunch.\n");
  EXPECT_FALSE(testfs::FileExists(g_data + "save0000.txt")) << "saved a second time at start-up";
  EXPECT_FALSE(testfs::FileExists(g_data + "save0000.jpg")) << "saved a second time at start-up";

  g_user.autoDecode = 1;
  g_user.warnBeforeOverwrite = 0;
  const std::string decoded = g_data + "decoded\\";
  ASSERT_TRUE(CreateDirectoryA(decoded.c_str(), nullptr));
  lstrcpynA(g_user.decodePath, decoded.c_str(), sizeof g_user.decodePath);

  // The folder opened again shows the mail it opens at, once, and no other.
  OpenFolder("notes/demo");
  OpenFolder("mail/demo");
  ASSERT_TRUE(TurnUntil([] { return g_browser.lastShown > 0 && !MessageViewBuilding() && !g_browser.refreshPending; },
                        10000));
  Turns(5);
  const std::vector<std::string> attachments{"packing.txt", "station.jpg"};
  EXPECT_EQ(FilesIn(decoded), g_browser.lastShown == 1 ? attachments : std::vector<std::string>())
      << "opened at #" << g_browser.lastShown;
  Show(1);
  ASSERT_TRUE(TurnUntil([&] { return testfs::FileExists(decoded + "packing.txt"); }, 10000)) << ViewText();
  EXPECT_EQ(ReadWholeFile(decoded + "packing.txt"), "Boots, map, lunch.\n");
  // The user adds to the saved list.
  const std::string changed = "Boots, map, lunch, a torch.\r\n";
  ASSERT_TRUE(testfs::WriteWholeFile(decoded + "packing.txt", changed));

  Show(2);
  Show(1);
  EXPECT_TRUE(TurnUntil([] { return Contains(Unwrapped(ViewText()), "save0000.txt]"); }, 10000)) << ViewText();
  EXPECT_EQ(ReadWholeFile(decoded + "packing.txt"), changed) << "the user's changes stay";
  EXPECT_EQ(ReadWholeFile(decoded + "save0000.txt"), "Boots, map, lunch.\n");
  EXPECT_TRUE(g_dialogs.empty()) << g_dialogs.front();
  g_ui = kDefaultUiSeams;
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class AttachmentProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
  }
  void TearDown() override {
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(AttachmentProgram, ShowingAMailAgainKeepsTheChangesToItsSavedAttachment) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace
