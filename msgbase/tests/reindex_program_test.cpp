// A reindex of the demo's message base ended dead while it hands a topic to
// the import program (run by the maintenance runner, killed at that point as
// a crash or a kill would end the program's own start-up reindex), then
// pl32.exe started on the data directory as the user starts it next: the
// MessageBase window lists every folder whose log is on disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/appstate.h"
#include "msgbase/conf_list.h"
#include "msgbase/tests/memory_log.h"
#include "tests/support/demo.h"
#include "tests/support/files.h"
#include "tests/support/mbw_rows.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr int kMessageBase = 1163;

class ReindexProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\n", &program_, &data_), "");
    savedDataDir_ = g_app.dataDir;
    lstrcpynA(g_app.dataDir, data_.c_str(), sizeof g_app.dataDir);
  }
  void TearDown() override {
    run_.Stop();
    lstrcpynA(g_app.dataDir, savedDataDir_.c_str(), sizeof g_app.dataDir);
  }

  // The demo's folder list as records.
  std::vector<ConfRec> Folders() {
    std::vector<ConfRec> out;
    FILE* f = std::fopen((data_ + "conf.ww").c_str(), "rb");
    if (!f) return out;
    VirtualArray list("demo list", sizeof(ConfRec));
    if (ReadConfList(f, list, nullptr) == CONFFILE_OK)
      for (int i = 0; i < list.Count(); ++i) out.push_back(*static_cast<const ConfRec*>(list.At(i)));
    std::fclose(f);
    return out;
  }

  // The maintenance runner's reindex of the data directory, ended at `point`.
  DWORD ReindexEndedAt(const char* point) {
    SetEnvironmentVariableA("MAINT_DIE_AT", point);
    SetEnvironmentVariableA("MAINT_DIE_COUNT", "1");
    const std::string runner = testwin::WindowsPath(MAINTRUNNER_EXE);
    const std::string command = "maintrunner \"" + data_.substr(0, data_.size() - 1) + "\" reindex \"" +
                                testwin::WindowsPath(IMPORT32_EXE) + "\"";
    const std::string home = runner.substr(0, runner.find_last_of('\\') + 1);
    const testproc::Exit exit = testproc::Run(runner.c_str(), command, home.c_str());
    SetEnvironmentVariableA("MAINT_DIE_AT", nullptr);
    return exit.started ? DWORD(exit.code) : 0xFFFFFFFF;
  }

  // The rows the MessageBase window shows, once it is open.
  int ShownRows() {
    HWND mbw = run_.Child("Old Harl");
    HWND list = mbw ? FindWindowExA(mbw, nullptr, "LISTBOX", nullptr) : nullptr;
    return list ? static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)) : -1;
  }

  testfs::TempDir dir_{"reindexprog"};
  std::string program_, data_, savedDataDir_;
  testproc::Program run_;  // after dir_: the program ends before its directory goes
};

TEST_F(ReindexProgram, AFolderHandedOverByAStoppedFirstReindexIsListedAtTheNextStart) {
  // A plain topic of the demo gets a message that comments on a later one:
  // the reindex finds its index out of order and hands it to the import program.
  std::string folder, log;
  for (const ConfRec& rec : Folders()) {
    const std::string base = rec.baseName;
    if (rec.last > 0 && !(rec.flags & CONF_SCRAMBLED) && base.rfind("quorl\\", 0) == 0) {
      folder = rec.name;
      log = base;
      ASSERT_TRUE(testfs::AppendToFile(
          data_ + log, SeparatorMessage(folder, rec.last + 1, "ann", "Mon, 01 Jan 2024 10:00:00 +0000",
                                        "Ahead\nof its parent\n", "Comment to " + std::to_string(rec.last + 5) + ".")));
      break;
    }
  }
  ASSERT_FALSE(folder.empty()) << "the demo has no plain quorl topic";
  const std::vector<std::string> rows = testdemo::MessageBaseRows(data_);
  ASSERT_FALSE(rows.empty());
  // A first reindex: no folder list before it.
  ASSERT_TRUE(DeleteFileA((data_ + "conf.ww").c_str()));
  ASSERT_EQ(ReindexEndedAt("copy queued"), 99u);
  ASSERT_TRUE(testfs::FileExists(data_ + log)) << "the log is still in its place";

  ASSERT_TRUE(run_.Start(program_, "demo secret /NOBMP"));
  run_.Idle();
  ASSERT_TRUE(run_.WaitFor([&] {
    if (!run_.Child("Old Harl")) PostMessageA(run_.frame(), WM_COMMAND, kMessageBase, 0);
    return ShownRows() > 0;
  })) << "no MessageBase window";
  EXPECT_EQ(ShownRows(), static_cast<int>(rows.size())) << folder << " is not listed";
  bool listed = false;
  for (const ConfRec& rec : Folders()) listed = listed || folder == rec.name;
  EXPECT_TRUE(listed) << folder;
  EXPECT_TRUE(run_.Close());
}

// A log that no list names (a folder file of a base whose list is gone, one
// that no user has) takes the folder name its messages state when the
// program rebuilds the list at its start, not one spelt from its file name.
TEST_F(ReindexProgram, ALogNoListNamesIsListedUnderTheNameItsMessagesState) {
  std::string directory;
  for (const ConfRec& rec : Folders()) {
    const std::string base = rec.baseName;
    if (base.rfind("quorl\\", 0) == 0 && base.find('\\', 6) != std::string::npos) {
      directory = base.substr(0, base.find_last_of('\\') + 1);
      break;
    }
  }
  ASSERT_FALSE(directory.empty()) << "the demo has no quorl conference directory";
  const std::string stated = "quorl:" + directory.substr(6, directory.size() - 7) + "/rebuilt.topic_2";
  const std::string log = directory + "zz0001";
  ASSERT_TRUE(testfs::AppendToFile(
      data_ + log, SeparatorMessage(stated, 1, "ann", "Mon, 01 Jan 2024 10:00:00 +0000", "First\n") +
                       SeparatorMessage(stated, 2, "bob", "Mon, 01 Jan 2024 11:00:00 +0000", "Second\n")));
  ASSERT_TRUE(DeleteFileA((data_ + "conf.ww").c_str()));

  // The start finds no list and rebuilds it: the user answers the scope
  // question with All Folders, as a click on the dialog's buttons does.
  std::atomic<bool> started{false};
  std::thread user([&] {
    while (!started) {
      if (HWND scope = FindWindowA("#32770", "Reindex Messages")) {
        SendMessageA(FindWindowExA(scope, nullptr, "Button", "&All Folders"), BM_CLICK, 0, 0);
        SendMessageA(FindWindowExA(scope, nullptr, "Button", "OK"), BM_CLICK, 0, 0);
      }
      Sleep(50);
    }
  });
  const bool framed = run_.Start(program_, "demo secret /NOBMP") != nullptr;
  started = true;
  user.join();
  ASSERT_TRUE(framed);
  run_.Idle();
  ASSERT_TRUE(run_.WaitFor([&] {
    if (!run_.Child("Old Harl")) PostMessageA(run_.frame(), WM_COMMAND, kMessageBase, 0);
    return ShownRows() > 0;
  })) << "no MessageBase window";
  EXPECT_TRUE(run_.Close());

  bool named = false, byPath = false;
  for (const ConfRec& rec : Folders()) {
    if (log == rec.baseName) {
      named = named || stated == rec.name;
      EXPECT_EQ(rec.first, 1) << rec.name;
      EXPECT_EQ(rec.last, 2) << rec.name;
    }
    byPath = byPath || std::string(rec.name).find("zz0001") != std::string::npos;
  }
  EXPECT_TRUE(named) << stated << " is not listed for " << log;
  EXPECT_FALSE(byPath) << "named from its file name";
}

}  // namespace
