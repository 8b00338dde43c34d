// Two pl32.exe on one data directory, for two users, both with the general
// chat open, while the import program appends to it. Both see the change
// and read the folder again; its index must be made from the longer log,
// which takes one of them a while. The other must not wait for that with
// its window dead: it keeps answering, and uses the index made for it. A
// probe thread per frame sends it WM_NULL over and over, as the system does
// to tell a window that does not respond, and notes when a frame kept it
// waiting. At the end both users' folder files and the folder list carry
// every message.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/appstate.h"
#include "core/text1252.h"
#include "core/virtual_array.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/user_folders.h"
#include "tests/support/demo.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr char kFolder[] = "quorl:chat/general";
// With the trace on, as in the demo (a line for each message walked),
// enough for the new index to take its maker a few seconds.
constexpr int kImported = 20000;

// Sends the frame WM_NULL every 100 ms until stopped and keeps each stretch
// in which an answer took more than 200 ms (GetTickCount times).
class Probe {
 public:
  using Stretch = std::pair<DWORD, DWORD>;
  explicit Probe(HWND frame) : frame_(frame), thread_([this] { Run(); }) {}
  ~Probe() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Stretch> stretches() const {
    std::lock_guard<std::mutex> hold(lock_);
    return stretches_;
  }
  DWORD longest() const {
    DWORD most = 0;
    for (const Stretch& s : stretches()) most = std::max(most, s.second - s.first);
    return most;
  }

 private:
  void Run() {
    while (!stop_) {
      const DWORD start = GetTickCount();
      DWORD_PTR answer = 0;
      // A long bound: when the answer came is what is measured.
      if (!SendMessageTimeoutA(frame_, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &answer)) break;
      const DWORD end = GetTickCount();
      if (end - start > 200) {
        std::lock_guard<std::mutex> hold(lock_);
        stretches_.push_back({start, end});
      }
      Sleep(100);
    }
  }
  HWND frame_;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::vector<Stretch> stretches_;
  std::thread thread_;
};

// How long both frames kept their probes waiting at the same time, at most.
DWORD LongestTogether(const std::vector<Probe::Stretch>& one, const std::vector<Probe::Stretch>& two) {
  DWORD most = 0;
  for (const Probe::Stretch& a : one)
    for (const Probe::Stretch& b : two) {
      const DWORD from = std::max(a.first, b.first), to = std::min(a.second, b.second);
      if (to > from) most = std::max(most, to - from);
    }
  return most;
}

// The folder's last message number in a folder list or a user's folder file.
long LastOf(const std::string& path, bool userFile) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  VirtualArray list("folders", sizeof(ConfRec));
  UserFileHead head = {};
  const bool read = userFile ? ReadUserFolders(file, list, &head) == USERFILE_OK
                             : ReadConfList(file, list, nullptr) == CONFFILE_OK;
  std::fclose(file);
  for (int i = 0; read && i < list.Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(list.At(i));
    if (SameText1252(rec->name, kFolder)) return rec->last;
  }
  return -1;
}

class TwoInstancesImport : public ::testing::Test {
 protected:
  void SetUp() override {
    testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\nmessage\n", &program_, &data_), "");
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Debug Log", "1", (data_ + "fenwold.ini").c_str()));
    savedDataDir_ = g_app.dataDir;
    lstrcpynA(g_app.dataDir, data_.c_str(), sizeof g_app.dataDir);
  }
  void TearDown() override {
    first_.Stop();
    second_.Stop();
    lstrcpynA(g_app.dataDir, savedDataDir_.c_str(), sizeof g_app.dataDir);
  }

  // A second user, eve, with the demo user's folders and settings.
  void AddSecondUser() {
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
  }

  // The import program run on a batch for the open folder, to its end.
  void ImportBatch() {
    std::string batch;
    for (int n = 1; n <= kImported; ++n)
      batch += ImportMessageText({kFolder, 0, "ann", "Tue, 15 Dec 2026 12:00", 0},
                                 "Late " + std::to_string(n) + "\r\nbody\r\n");
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "batch.tmp", batch));
    ASSERT_TRUE(QueueImport("quorl", (data_ + "batch.tmp").c_str(), "messages", 0));
    const testproc::Exit exit = testproc::Run(testwin::WindowsPath(IMPORT32_EXE).c_str(),
                                              "import32.exe \"" + data_.substr(0, data_.size() - 1) + "\"");
    ASSERT_TRUE(exit.started) << exit.error;
  }

  testfs::TempDir dir_;
  std::string program_, data_, savedDataDir_;
  testproc::Program first_, second_;
};

TEST_F(TwoInstancesImport, NeitherWaitsForTheOtherToIndexTheFolderBothHaveOpen) {
  ASSERT_NO_FATAL_FAILURE(AddSecondUser());
  const long before = LastOf(data_ + "conf.ww", false);
  ASSERT_GT(before, 0);
  const std::string go = std::string(" /go=pl:") + kFolder;
  HWND one = first_.Start(program_, "demo secret /NOBMP" + go);
  ASSERT_TRUE(one) << "the first instance showed no frame";
  HWND two = second_.Start(program_, "eve secret /NOBMP" + go);
  ASSERT_TRUE(two) << "the second instance showed no frame";
  for (testproc::Program* p : {&first_, &second_})
    ASSERT_TRUE(p->WaitFor([p] { return p->Child("Lindle Cask") != nullptr; }, 60000)) << "the folder did not open";
  first_.Idle();
  second_.Idle();

  Probe probeOne(one), probeTwo(two);
  ASSERT_NO_FATAL_FAILURE(ImportBatch());
  ASSERT_EQ(LastOf(data_ + "conf.ww", false), before + kImported) << testfs::ReadWholeFile(data_ + "import.log");
  // Each polls once a second, sees the change and reads the folder again:
  // both are done well within this, the one that makes the index included.
  Sleep(testtime::Scaled(30000));
  probeOne.Stop();
  probeTwo.Stop();
  const DWORD together = LongestTogether(probeOne.stretches(), probeTwo.stretches());
  std::printf("longest unanswered: first %lu ms, second %lu ms; both at once %lu ms\n", probeOne.longest(),
              probeTwo.longest(), together);
  // One of them makes the index and answers nothing meanwhile; the other
  // answers while it waits for that index.
  EXPECT_LT(together, testtime::Scaled(1000)) << "one instance waited for the other with its window dead";

  // Each closes the folder as it listed it: with every new message.
  ASSERT_TRUE(first_.Close());
  ASSERT_TRUE(second_.Close());
  EXPECT_EQ(LastOf(data_ + "demo.usr", true), before + kImported);
  EXPECT_EQ(LastOf(data_ + "eve.usr", true), before + kImported);
  EXPECT_EQ(LastOf(data_ + "conf.ww", false), before + kImported);
  EXPECT_FALSE(testfs::FileExists(data_ + "quorl\\chat\\general.thr~")) << "a temporary file was left";
}

}  // namespace
