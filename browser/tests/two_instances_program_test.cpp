// Two instances of the program on one data directory, both with the general
// chat open, while the import program appends to it: each sees the change,
// opens the folder again and lists every message, and neither shows a box.
// This test program is the first instance (the whole program in its process,
// see frame_script.h); it starts itself again as the second, for another
// user, which reports what it listed and which boxes it showed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "browser/vlb.h"
#include "core/ui_seams.h"
#include "core/virtual_array.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue_file.h"
#include "msgbase/import_text.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

constexpr char kFolder[] = "quorl:chat/general";
constexpr int kImported = 400;
constexpr char kSecondEnv[] = "PELMORA_SECOND_INSTANCE";

std::string g_data;

LRESULT List(int operation, LPARAM lParam = 0) { return VlbCommand(g_browser.list, operation, 0, lParam); }

int Rows() { return g_browser.open && g_browser.list ? static_cast<int>(List(kVlbRowCount)) : -1; }

// The rows whose thread record reads as the import wrote it; a row read from
// a thread file that is not its index's shows another author or none.
int RowsOfAnn() {
  int ann = 0;
  for (int row = 0; row < Rows(); ++row) {
    const LRESULT node = List(kVlbRowValue, row);
    ThreadRecord record;
    if (node >= 0 && BuildThreadRow(reinterpret_cast<char*>(&record), static_cast<int>(node)) &&
        std::string(record.author, strnlen(record.author, sizeof record.author)) == "ann")
      ++ann;
  }
  return ann;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The instance's part: the folder opened, `opened` written; once the import
// has run, the folder listed again with every message; what it saw goes to
// `report` (rows before and after, rows read as ann's, the boxes' texts).
struct Part {
  int before = -1, after = -1, ann = -1;
  std::string boxes;
  std::string Text() const {
    return "before=" + std::to_string(before) + " after=" + std::to_string(after) + " ann=" + std::to_string(ann) +
           "\n" + boxes;
  }
};

// Opens the folder and waits for it to be listed; false when it was not.
bool OpenFolder(Part* part) {
  SwitchTopic(kFolder);
  if (!TurnUntil([] { return Rows() > 0; }, 60000)) return false;
  Turns(5);
  part->before = Rows();
  return true;
}

// Waits for the instance to list the imported messages.
void WaitForImported(Part* part) {
  TurnUntil([&] { return Rows() >= part->before + kImported && g_topic.log; }, 180000);
  Turns(20);
  part->after = Rows();
  part->ann = RowsOfAnn();
  for (const std::string& box : testwin::RecordedBoxes()) part->boxes += "box: " + box + "\n";
}

void SecondScript() {
  Part part;
  if (!OpenFolder(&part)) part.boxes = "the folder did not open\n";
  testfs::WriteWholeFile(g_data + "second.opened", "");
  if (part.before > 0) WaitForImported(&part);
  // Written whole under another name first: the first instance reads the
  // report as soon as its name appears.
  const std::string report = g_data + "second.report";
  testfs::WriteWholeFile(report + ".tmp", part.Text());
  MoveFileExA((report + ".tmp").c_str(), report.c_str(), MOVEFILE_REPLACE_EXISTING);
}

class TwoInstances : public framescript::DemoTest {};

// The second instance, run only by the test below.
TEST(TwoInstancesSecond, Run) {
  const char* data = std::getenv(kSecondEnv);
  if (!data) GTEST_SKIP() << "started by AnImportIntoAFolderBothHaveOpen";
  g_data = data;
  g_ui.messageBox = testwin::RecordBox;
  EXPECT_TRUE(framescript::RunScripted("eve secret /NOBMP", SecondScript));
}

PROCESS_INFORMATION g_second = {};
Part g_first;
std::string g_secondReport;

void FirstScript() {
  ASSERT_TRUE(OpenFolder(&g_first)) << "the folder did not open";
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  SetEnvironmentVariableA(kSecondEnv, g_data.c_str());
  // Its output goes nowhere (it reports through its file): nothing it
  // leaves running may hold this test's output open after the test.
  HANDLE none = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  SetHandleInformation(none, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = none;
  const std::string started = testproc::Launch(self, "test --gtest_filter=TwoInstancesSecond.Run", DETACHED_PROCESS,
                                               framescript::TestProgramDirectory().c_str(), &g_second, &startup);
  CloseHandle(none);
  SetEnvironmentVariableA(kSecondEnv, nullptr);
  ASSERT_EQ(started, "");
  ASSERT_TRUE(TurnUntil([] { return Exists(g_data + "second.opened"); }, 120000)) << "the second instance did not start";

  // The import program appends to the folder while both have it open.
  std::string batch;
  for (int n = 1; n <= kImported; ++n)
    batch += ImportMessageText({kFolder, 0, "ann", "Tue, 15 Dec 2026 12:00", 0},
                               "Late " + std::to_string(n) + "\r\nbody\r\n");
  ASSERT_TRUE(testfs::WriteWholeFile(g_data + "batch.tmp", batch));
  VirtualArray queue("q", sizeof(ImportQueueEntry));
  ImportQueueEntry entry = {};
  lstrcpynA(entry.path, (g_data + "batch.tmp").c_str(), sizeof entry.path);
  lstrcpynA(entry.service, "quorl", sizeof entry.service);
  lstrcpynA(entry.kind, "messages", sizeof entry.kind);
  queue.Append(&entry);
  FILE* dat = std::fopen((g_data + "import.dat").c_str(), "w+b");
  ASSERT_TRUE(dat);
  ASSERT_TRUE(WriteImportQueue(dat, queue));
  std::fclose(dat);
  PROCESS_INFORMATION import = {};
  ASSERT_EQ(testproc::Launch(testwin::WindowsPath(IMPORT32_EXE).c_str(),
                             "import32.exe \"" + g_data.substr(0, g_data.size() - 1) + "\"", 0, nullptr, &import),
            "");
  TurnUntil([&] { return WaitForSingleObject(import.hProcess, 0) != WAIT_TIMEOUT; }, 120000);
  testproc::EndProgram(&import);

  WaitForImported(&g_first);
  TurnUntil([] { return Exists(g_data + "second.report"); }, 240000);
  g_secondReport = testfs::ReadWholeFile(g_data + "second.report");
  TurnUntil([] { return WaitForSingleObject(g_second.hProcess, 0) != WAIT_TIMEOUT; }, 60000);
}

TEST_F(TwoInstances, AnImportIntoAFolderBothHaveOpenIsListedInBothWithoutABox) {
  ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
  g_data = data_;
  // A second user, with the demo user's folders and settings.
  FILE* list = std::fopen((data_ + "conf.ww").c_str(), "rb");
  ASSERT_TRUE(list);
  VirtualArray folders("conf", sizeof(ConfRec));
  ASSERT_EQ(ReadConfList(list, folders, nullptr), CONFFILE_OK);
  std::fclose(list);
  FILE* user = std::fopen((data_ + "eve.usr").c_str(), "wb");
  ASSERT_TRUE(user && WriteUserFolders(user, folders, "eve", "secret"));
  std::fclose(user);
  ASSERT_TRUE(CopyFileA((data_ + "demo.ini").c_str(), (data_ + "eve.ini").c_str(), FALSE));
  ASSERT_TRUE(testfs::WriteWholeFile(data_ + "security.ww", "demo 0xFFFF\r\neve 0xFFFF\r\nsched 0x1\r\n"));

  g_ui.messageBox = testwin::RecordBox;
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", FirstScript));
  testproc::EndProgram(&g_second);

  SCOPED_TRACE("the second instance: " + g_secondReport);
  Part second;
  ASSERT_EQ(std::sscanf(g_secondReport.c_str(), "before=%d after=%d ann=%d", &second.before, &second.after,
                        &second.ann),
            3);
  for (const Part* part : {&g_first, &second}) {
    EXPECT_EQ(part->after, part->before + kImported) << "every message listed";
    EXPECT_EQ(part->ann, kImported) << "every new row read from its own thread file";
  }
  EXPECT_EQ(g_first.boxes, "") << "the first instance showed a box";
  EXPECT_EQ(g_secondReport.substr(g_secondReport.find('\n') + 1), "") << "the second instance showed a box";
}

}  // namespace
