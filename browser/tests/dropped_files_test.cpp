// Files dropped on a folder of the MessageBase window under Wine: the dialog,
// its remembered delete box, and what reaches the import queue.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "browser/mbw.h"
#include "msgbase/change_detect.h"
#include "msgbase/import_queue.h"
#include "msgbase/tests/topic_fixture.h"
#include "resources/browser_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/window_fixture.h"

namespace {

// Runs the real DropFiles dialog procedure under the dialog driver, with the target folder name
// passed as the init parameter; the result is what the procedure ends the dialog with.
INT_PTR Driven(const char* target) {
  return testwin::DrivenDialogBox(GetModuleHandleA(nullptr), "DropFiles", nullptr, DropFilesProc,
                                  reinterpret_cast<LPARAM>(target));
}

// Command lines the stubbed import program was asked to run; cleared in SetUp so each test counts
// only its own starts.
std::vector<std::string> g_started;

// Swaps the import program seam for a recorder so no process is launched, and restores it
// afterwards.
class DroppedFilesTest : public TopicFixture {
 protected:
  void SetUp() override {
    TopicFixture::SetUp();
    saved_ = g_importProgram;
    g_started.clear();
    // The stub records the line and returns 33, a nonzero result that lets the queueing code go on
    // as if the program had started.
    g_importProgram.start = [](const char* line, UINT) -> UINT {
      g_started.push_back(line);
      return 33;
    };
  }
  // Drivers are cleared before the seam is restored, so a driver left over by a failed test cannot
  // answer the next test's dialog.
  void TearDown() override {
    testwin::ClearDialogDrivers();
    g_importProgram = saved_;
    TopicFixture::TearDown();
  }
  // Drains the queue: the entries are copied out and then cleared, so a second call sees only what
  // was queued after the first. An unavailable lock yields an empty vector, and null slots are
  // skipped.
  std::vector<ImportQueueEntry> Queue() {
    std::vector<ImportQueueEntry> out;
    if (!LockImportQueue(false)) return out;
    for (int i = 0; i < ImportQueue.Count(); ++i)
      if (auto* e = static_cast<ImportQueueEntry*>(ImportQueue.At(i))) out.push_back(*e);
    ClearImportQueue();
    return out;
  }
  ImportProgramSeam saved_;
};

TEST_F(DroppedFilesTest, BodiesGoIntoOneScratchFileQueuedForDeletion) {
  WriteWholeFile(Path("note.txt"), "hello\nworld\n");
  WriteWholeFile(Path("cat.gif"), "GIF");
  const std::string missing = Path("gone.txt");
  const std::vector<std::string> paths = {Path("note.txt"), missing, Path("cat.gif")};
  // The missing file is skipped, so two of the three paths count. Both remaining files share one
  // scratch file, so only one entry is queued.
  EXPECT_EQ(2, ImportDroppedFiles("quorl:mail/demo", paths, IDC_DROP_BODY, true));
  const std::vector<ImportQueueEntry> queue = Queue();
  ASSERT_EQ(1u, queue.size());
  EXPECT_STREQ("quorl", queue[0].service);
  EXPECT_STREQ("messages", queue[0].kind);
  EXPECT_EQ(2048u, queue[0].flags);
  const std::string scratch = ReadWholeFile(ImportQueueFilePath(queue[0].path));
  const std::string text =
      "!start mail/demo File\r\nImported-from: FILE://" + Path("note.txt") + "\r\n\r\nhello\r\nworld\r\n\r\n!end\r\n";
  // The text file comes first as a full block. The gif gets only a head naming it, and the scratch
  // file ends with one "!end".
  EXPECT_EQ(text, scratch.substr(0, text.size()));
  const std::string head =
      "!start mail/demo cat.gif\r\nImported-from: FILE://" + Path("cat.gif") + "\r\n\r\ncat.gif\r\n";
  EXPECT_EQ(head, scratch.substr(text.size(), head.size()));
  EXPECT_EQ("!end\r\n", scratch.substr(scratch.size() - 6));
  // With the delete flag set, each source is erased once its part is in the scratch file.
  EXPECT_FALSE(FileExists(Path("note.txt"))) << "erased once written";
  EXPECT_FALSE(FileExists(Path("cat.gif")));
  EXPECT_EQ(1u, g_started.size()) << "the import program is started";
}

TEST_F(DroppedFilesTest, LocalFoldersGetNoImportedFromAndMessageFilesQueueAsTheyAre) {
  WriteWholeFile(Path("a.txt"), "body");
  // A local folder gets no Imported-from line, and the source stays because the delete flag is
  // false.
  ASSERT_EQ(1, ImportDroppedFiles("local:notes/demo", {Path("a.txt")}, IDC_DROP_BODY, false));
  std::vector<ImportQueueEntry> queue = Queue();
  ASSERT_EQ(1u, queue.size());
  EXPECT_EQ("!start notes/demo File\r\nbody\r\n\r\n!end\r\n", ReadWholeFile(ImportQueueFilePath(queue[0].path)));
  EXPECT_TRUE(FileExists(Path("a.txt"))) << "kept without the delete box";
  // Removes this half's leftovers so the message-file drop below starts from an empty directory.
  DeleteFileA(ImportQueueFilePath(queue[0].path).c_str());
  DeleteFileA(Path("import.dat").c_str());

  WriteWholeFile(Path("m1.txt"), "x");
  WriteWholeFile(Path("m2.dat"), "y");
  // In message mode each file is queued under its own path with flags 0, and its contents are left
  // as they were.
  EXPECT_EQ(2, ImportDroppedFiles("net:comp/lang.c", {Path("m1.txt"), Path("m2.dat")}, IDC_DROP_MESSAGES, false));
  queue = Queue();
  ASSERT_EQ(2u, queue.size()) << "no scratch file is queued";
  EXPECT_EQ(Path("m1.txt"), ImportQueueFilePath(queue[0].path));
  EXPECT_STREQ("net", queue[1].service);
  EXPECT_EQ(0u, queue[1].flags);
  EXPECT_EQ("x", ReadWholeFile(Path("m1.txt"))) << "unchanged";
}

// The first run checks the defaults: message mode on, delete box off, folder name capitalised. It
// then picks body mode with delete and ends with OK. The second run sees the delete box still
// ticked but the mode back at messages, and Cancel returns 0.
TEST_F(DroppedFilesTest, TheDialogRemembersTheDeleteBox) {
  testwin::DriveNextDialog([](HWND d) {
    char text[100];
    GetDlgItemTextA(d, IDC_DROP_FOLDER, text, sizeof text);
    EXPECT_STREQ("Quorl:Mail/Demo", text);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_DROP_MESSAGES));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, IDC_DROP_DELETE));
    CheckDlgButton(d, IDC_DROP_DELETE, BST_CHECKED);
    CheckRadioButton(d, IDC_DROP_MESSAGES, IDC_DROP_BODY, IDC_DROP_BODY);
    testwin::PumpPending();
    EXPECT_TRUE(testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "drop_files.png"));
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(IDC_DROP_BODY, Driven("quorl:mail/demo"));
  testwin::DriveNextDialog([](HWND d) {
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_DROP_DELETE)) << "kept for the next drop";
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_DROP_MESSAGES));
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(0, Driven("quorl:mail/demo"));
}

}  // namespace
