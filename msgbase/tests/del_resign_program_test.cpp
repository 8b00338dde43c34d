// Delete/Resign in the whole program (see frame_script.h), given from the
// menu with a folder selected in the MessageBase window and the dialog
// answered as a user answers it. Deleting another folder leaves the folder
// being read at its message, and what is read there afterwards stays read.
// When the user's folder file cannot be written, the command stops after its
// box: nothing is deleted.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/mbw.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/records.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "resources/msgbase_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/process.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

constexpr const char* kRead = "quorl:chat/general";
constexpr const char* kDeleted = "quorl:chat/help";
constexpr const char* kOther = "quorl:mail/demo";

std::string g_data, g_boxes, g_deletedLog;

const ConfRec* Folder(const char* name) {
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)); rec && lstrcmpiA(rec->name, name) == 0) return rec;
  return nullptr;
}

HWND VisibleDialog(const char* title) {
  HWND found = FindWindowA("#32770", title);
  return found && IsWindowVisible(found) ? found : nullptr;
}

void RecordBoxes() {
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    g_boxes += std::string(text ? text : "") + "\n";
    return IDYES;
  };
}

// The message shown once the browser has shown it (and so marked it read).
long ShownMessage() {
  EXPECT_TRUE(TurnUntil([] { return g_browser.open && g_browser.lastShown == g_browser.currentMessage; }, 20000));
  Turns(5);
  return g_browser.currentMessage;
}

// A key in the thread list, and the message it moved to once shown.
long KeyInList(int key) {
  const long before = g_browser.currentMessage;
  framescript::PressKeyIn(g_browser.list, key);
  EXPECT_TRUE(TurnUntil([&] { return g_browser.currentMessage != before; }, 20000)) << "the key moved nowhere";
  return ShownMessage();
}

// In the MessageBase window the folder selected, then Delete/Resign from
// the menu: Delete checked, Resign not, and Yes.
void DeleteFromMessageBaseWindow(const char* folder) {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_MESSAGEBASE, 0);
  ASSERT_TRUE(TurnUntil([] { return g_mbw.list && SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0) > 0; }, 20000));
  Turns(10);
  ASSERT_TRUE(TurnUntil([] { return !g_mbw.filling; }, 30000));
  MbwSelectFolder(folder);
  Turns(5);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_DELETE_RESIGN_FOLDERS, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (dialog = VisibleDialog("Delete Folder(s)")) != nullptr; }, 20000))
      << "boxes: " << g_boxes;
  if (IsDlgButtonChecked(dialog, IDC_DELRESIGN_DELETE) != BST_CHECKED)
    SendDlgItemMessageA(dialog, IDC_DELRESIGN_DELETE, BM_CLICK, 0, 0);
  if (IsDlgButtonChecked(dialog, IDC_DELRESIGN_RESIGN) == BST_CHECKED)
    SendDlgItemMessageA(dialog, IDC_DELRESIGN_RESIGN, BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_DELRESIGN_HIDE), BST_CHECKED) << "deleting hides";
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(dialog) && g_frame.idle; }, 60000));
  Turns(10);
}

std::string LogOf(const char* folder) {
  const ConfRec* rec = Folder(folder);
  return rec ? g_data + std::string(rec->baseName, strnlen(rec->baseName, sizeof rec->baseName)) : "";
}

void KeepsThePlaceScript() {
  RecordBoxes();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  // Read once before: the user's read marks of the folder are on disk.
  framescript::OpenFolder(kRead);
  const long first = ShownMessage();
  framescript::OpenFolder(kOther);
  framescript::OpenFolder(kRead);
  const long place = KeyInList(VK_DOWN);
  ASSERT_NE(place, first);
  const std::string deletedLog = LogOf(kDeleted);
  ASSERT_TRUE(testfs::FileExists(deletedLog)) << deletedLog;

  ASSERT_NO_FATAL_FAILURE(DeleteFromMessageBaseWindow(kDeleted));
  EXPECT_FALSE(testfs::FileExists(deletedLog)) << "the folder's log is deleted";
  EXPECT_EQ(Folder(kDeleted), nullptr);
  EXPECT_EQ(g_boxes, "");
  ASSERT_TRUE(g_topic.log && lstrcmpiA(g_topic.openName, kRead) == 0) << "open: " << g_topic.openName;
  EXPECT_EQ(ShownMessage(), place) << "the browser shows the message the user was reading";

  // The next message read after the delete stays read once the folder was left.
  const long read = KeyInList(VK_DOWN);
  ASSERT_NE(read, place);
  framescript::OpenFolder(kOther);
  framescript::OpenFolder(kRead);
  const MsgIndexRec* rec = getmsghdr(read, 1);
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->flags & kMsgRead) << "message " << read << " is unread again";
  framescript::CloseAnsweringNo();
}

void UnwritableUserFileScript() {
  RecordBoxes();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  ASSERT_TRUE(testfs::FileExists(g_data + "demo.usr"));
  // The new user file is written beside the old one first: a directory of
  // that name stands in for a disk that refuses it.
  ASSERT_TRUE(CreateDirectoryA((g_data + "demo.new").c_str(), nullptr));
  g_deletedLog = LogOf(kDeleted);
  ASSERT_NO_FATAL_FAILURE(DeleteFromMessageBaseWindow(kDeleted));
  // The command is abandoned: the program ends, so the script does not get here.
  framescript::CloseAnsweringNo();
}

class DelResignProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    MakeDemo(MKDEMO_EXE, IMPORT32_EXE);
    g_data = data_;
    g_boxes.clear();
    g_deletedLog.clear();
  }
  void TearDown() override {
    g_ui = kDefaultUiSeams;
    RemoveDirectoryA((g_data + "demo.new").c_str());
    DemoTest::TearDown();
  }
};

TEST_F(DelResignProgram, DeletingAnotherFolderKeepsTheReadersPlaceAndWhatIsReadThere) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", KeepsThePlaceScript))
      << "the program ended before the script did; boxes: " << g_boxes;
}

// The program runs once a process, and this run ends abandoned: it runs in
// a process of its own (this test program again, the case below), which
// leaves its boxes and the folder's log path in the demo.
TEST_F(DelResignProgram, AUserFileThatCannotBeWrittenStopsTheDelete) {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  SetEnvironmentVariableA("DEL_RESIGN_DATA", g_data.c_str());
  const long code = testproc::RunAndWait(
      self, std::string("\"") + self + "\" --gtest_brief=1 --gtest_filter=DelResignAbandoned.InAProcessOfItsOwn");
  SetEnvironmentVariableA("DEL_RESIGN_DATA", nullptr);
  EXPECT_EQ(code, 0) << "the abandoned run failed (its report is above)";
  const std::string boxes = testfs::ReadWholeFile(g_data + "boxes.txt");
  EXPECT_NE(boxes.find("Unable to write '" + g_data + "demo.usr'"), std::string::npos) << boxes;
  // The folder the user chose to delete is still there, on disk and in the list.
  const std::string log = testfs::ReadWholeFile(g_data + "deleted.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(testfs::FileExists(log)) << log;
  EXPECT_NE(testfs::ReadWholeFile(g_data + "conf.ww").find(kDeleted), std::string::npos)
      << "conf.ww still lists the folder";
}

// The run of the test above, started by it.
TEST(DelResignAbandoned, InAProcessOfItsOwn) {
  char data[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("DEL_RESIGN_DATA", data, sizeof data)) GTEST_SKIP() << "run by the test before it";
  g_data = data;
  EXPECT_FALSE(framescript::RunScripted("demo secret /NOBMP", UnwritableUserFileScript))
      << "the command went on after the user file could not be written";
  g_ui = kDefaultUiSeams;
  RemoveDirectoryA((g_data + "demo.new").c_str());
  testfs::WriteWholeFile(g_data + "boxes.txt", g_boxes);
  testfs::WriteWholeFile(g_data + "deleted.txt", g_deletedLog);
}

}  // namespace
