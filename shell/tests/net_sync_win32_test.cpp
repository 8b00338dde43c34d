// The "/sync" step on a data directory of two Internet service directories:
// the newest configuration and list.ini reach the other, and a copy whose
// write fails part-way leaves the other's files whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/appstate.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "shell/options.h"
#include "tests/support/files.h"

namespace {

using testfs::ReadWholeFile;

// Counts message boxes instead of showing them, answering OK, so a test can tell whether a failure
// was reported.
int g_boxes = 0;
int CountBox(HWND, const char*, const char*, UINT) {
  ++g_boxes;
  return IDOK;
}

// SetUp clears this count, and the hourglass test's first sync writes through NoteBusy, so its
// failing sync still starts from zero.
int g_writes = 0;
// The busy count each write of a copy saw, the least of them.
int g_leastBusy = -1;
// Used as the copy's write hook: keeps the lowest busy count seen over all writes, then writes as
// fwrite does, so the copy itself still succeeds.
size_t NoteBusy(const void* data, size_t size, size_t count, FILE* file) {
  if (g_leastBusy < 0 || g_app.busyCount < g_leastBusy) g_leastBusy = g_app.busyCount;
  return std::fwrite(data, size, count, file);
}

// Fails only the second write, so a configuration written in several chunks stops after its first
// chunk.
size_t FailSecondWrite(const void* data, size_t size, size_t count, FILE* file) {
  if (++g_writes == 2) return 0;
  return std::fwrite(data, size, count, file);
}

// Writes the text, then sets the file's last write time to noon on the given day, so a larger day
// marks the newer file.
void Write(const std::string& path, const std::string& text, WORD day) {
  ASSERT_TRUE(testfs::WriteWholeFile(path, text)) << path;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SYSTEMTIME when = {2026, 1, 0, day, 12, 0, 0, 0};
  FILETIME time;
  SystemTimeToFileTime(&when, &time);
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}

class NetSync : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.path();
    CreateDirectoryA((data_ + "net").c_str(), nullptr);
    CreateDirectoryA((data_ + "net2").c_str(), nullptr);
    // Each global the sync reads or a test changes is saved here and restored in TearDown, so no
    // test leaks settings into the next.
    saved_ = g_main;
    savedDir_ = g_app.dataDir;
    lstrcpynA(g_main.messagePath, data_.c_str(), sizeof g_main.messagePath);
    lstrcpynA(g_app.dataDir, data_.c_str(), sizeof g_app.dataDir);
    savedUi_ = g_ui;
    g_ui.messageBox = CountBox;
    g_boxes = 0;
    g_writes = 0;
    newest_ = std::string(10000, 'n');  // three chunks of the copy
    // The net files are dated later (day 20) than net2's (day 10), so net is the source of every
    // copy.
    Write(data_ + "net\\net.cnf", newest_, 20);
    Write(data_ + "net\\list.ini", "[Lists]\r\nnew=1\r\n", 20);
    Write(data_ + "net2\\net2.cnf", "old configuration", 10);
    Write(data_ + "net2\\list.ini", "[Lists]\r\nold=1\r\n", 10);
  }
  void TearDown() override {
    g_serviceDirsHooks = kDefaultServiceDirsHooks;
    g_ui = savedUi_;
    g_main = saved_;
    lstrcpynA(g_app.dataDir, savedDir_.c_str(), sizeof g_app.dataDir);
    ForgetServiceDirScan();
  }
  testfs::TempDir dir_{"netsync"};
  std::string data_, savedDir_, newest_;
  MainSettings saved_;
  UiSeams savedUi_;
};

TEST_F(NetSync, TheOtherDirectoryGetsTheNewestFiles) {
  SyncNetServiceConfig();
  EXPECT_EQ(ReadWholeFile(data_ + "net2\\net2.cnf"), newest_);
  EXPECT_EQ(ReadWholeFile(data_ + "net2\\list.ini"), "[Lists]\r\nnew=1\r\n");
  EXPECT_EQ(ReadWholeFile(data_ + "net\\net.cnf"), newest_);
  EXPECT_EQ(g_boxes, 0);
}

TEST_F(NetSync, TheHourglassShowsWhileFilesAreCopiedAndGoesAfter) {
  g_serviceDirsHooks.copyFileWrite = NoteBusy;
  g_leastBusy = -1;
  const int before = g_app.busyCount;
  SyncNetServiceConfig();
  EXPECT_GT(g_leastBusy, before) << "every write of the copy runs under the hourglass";
  EXPECT_EQ(g_app.busyCount, before);
  g_serviceDirsHooks.copyFileWrite = FailSecondWrite;
  // A newer, longer configuration in net, so the second sync has a copy to make and reaches the
  // failing hook.
  Write(data_ + "net\\net.cnf", newest_ + "more", 25);
  SyncNetServiceConfig();
  EXPECT_EQ(g_app.busyCount, before) << "a failed copy ends the hourglass too";
}

TEST_F(NetSync, AWriteFailingPartWayLeavesTheTargetWhole) {
  g_serviceDirsHooks.copyFileWrite = FailSecondWrite;
  SyncNetServiceConfig();
  // A whole target means both: the old text is still there and no partial net2.cnf.new remains.
  EXPECT_EQ(ReadWholeFile(data_ + "net2\\net2.cnf"), "old configuration");
  EXPECT_EQ(GetFileAttributesA((data_ + "net2\\net2.cnf.new").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(g_boxes, 1) << "the failure is reported";
}

}  // namespace
