/*
 * Checks how change markers are detected and how the import program is started. confchanged and
 * modchanged must keep reporting a new, moved or deleted marker until the remembered time is
 * updated, and logchanged reports a changed log of the open topic once, then takes the new time. A
 * fake start function records each command line and show mode and returns a chosen result. This
 * lets the tests check the command line, the foreground setting, which results are reported in a
 * message box, and that no start happens while the import program's window exists.
 */
#include "msgbase/change_detect.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/fileio.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/tests/conf_test_util.h"
#include "msgbase/tests/msgbase_test_dir.h"
#include "msgbase/user_folders.h"

namespace {

// Moves a file's time by whole minutes, so no test depends on the clock.
void ShiftTicks(const std::string& path, ULONGLONG ticks) {
  // Opened for writing so the last-write time can be set; the time is in 100-nanosecond ticks.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME t;
  GetFileTime(h, nullptr, nullptr, &t);
  // The two 32-bit halves are joined so the addition carries into the high half.
  ULARGE_INTEGER v = {{t.dwLowDateTime, t.dwHighDateTime}};
  v.QuadPart += ticks;
  t.dwLowDateTime = v.LowPart;
  t.dwHighDateTime = v.HighPart;
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
}

// One minute is 600,000,000 ticks, so 5 minutes is 3,000,000,000; the cast to ULONGLONG comes
// before the multiplication so it cannot overflow an int.
void ShiftTime(const std::string& path, int minutes) { ShiftTicks(path, static_cast<ULONGLONG>(minutes) * 60 * 10000000); }

class ChangeDetection : public DataDirTest {
 protected:
  // The folder pointer is detached before the list it was seeked into is emptied.
  void TearDown() override {
    CurrentFolder.Detach();
    Conferences.SetSize(0);
    DataDirTest::TearDown();
  }
};

// Holds each command line and show mode the fake start receives; result is what it returns, 33 by
// default, a value that is not reported.
struct StartRecord {
  std::vector<std::string> lines;
  std::vector<UINT> shows;
  UINT result = 33;
};
// The fake start lambda captures nothing and reaches this record only through Started().
StartRecord& Started() {
  static StartRecord record;
  return record;
}

class ImportProgramStart : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    // Emptied for every test so earlier calls cannot leak into the counts.
    Started() = StartRecord{};
    saved_ = g_importProgram;
    g_importProgram.start = [](const char* line, UINT show) {
      Started().lines.push_back(line);
      Started().shows.push_back(show);
      return Started().result;
    };
    lstrcpynA(g_app.userName, "Ann Smith", sizeof g_app.userName);
  }
  void TearDown() override {
    g_importProgram = saved_;
    g_app.userName[0] = 0;
    DataDirTest::TearDown();
  }
  // Gives the running executable's directory, ending in a backslash, from which the expected
  // command line is built.
  std::string ProgramDir() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    *(std::strrchr(path, '\\') + 1) = 0;
    return path;
  }
  ImportProgramSeam saved_;
};

}  // namespace

TEST_F(ChangeDetection, MarkerTestsReportUntilTheirReaderTakesTheNewTime) {
  struct Case {
    const char* file;
    int (*test)();
    void (*remember)(const char* path);
  } cases[] = {
      {"confnew.ww", confchanged, [](const char* p) { g_userMergeConfnewTime = p ? filestamp(p) : -1; }},
      {"moderate.ww", modchanged, [](const char* p) { g_moderateTime = p ? filetime(p) : -1; }},
  };
  for (auto& c : cases) {
    std::string path = Path(c.file);
    // Null remembers the marker as missing (-1), so its absence is no change.
    c.remember(nullptr);
    EXPECT_EQ(c.test(), 0) << c.file;  // missing, and remembered as missing
    WriteWholeFile(path, "");
    EXPECT_EQ(c.test(), 1) << c.file;
    EXPECT_EQ(c.test(), 1) << c.file;  // until the reader runs
    c.remember(path.c_str());
    EXPECT_EQ(c.test(), 0) << c.file;
    ShiftTime(path, 5);
    EXPECT_EQ(c.test(), 1) << c.file;
    c.remember(path.c_str());
    DeleteFileA(path.c_str());
    EXPECT_EQ(c.test(), 1) << c.file;  // gone counts as a change too
  }
}

// The import program and a connection's end may both touch the folder list's
// marker within one second; the second touch is a change all the same.
TEST_F(ChangeDetection, FolderListMarkerTouchedTwiceWithinASecondIsAChange) {
  const std::string path = Path("confnew.ww");
  WriteWholeFile(path, "");
  const long long second = 10000000;
  // Moves the time up to the next whole second; a stamp ending in 3,400,000 ticks gets 6,600,000
  // added. The later tenth of a second then stays inside the same second, where a time kept only
  // to the second would see no change.
  ShiftTicks(path, second - static_cast<ULONGLONG>(filestamp(path.c_str())) % second);  // on a whole second
  g_userMergeConfnewTime = filestamp(path.c_str());
  ASSERT_EQ(confchanged(), 0);
  ShiftTicks(path, second / 10);
  EXPECT_EQ(confchanged(), 1);
}

TEST_F(ChangeDetection, LogChangeIsReportedOnceForTheOpenTopic) {
  EXPECT_EQ(logchanged(), 0);  // no topic open
  WriteWholeFile(Path("topic.log"), "");
  ConfRec rec = MakeConf("quorl:conf/topic", "topic.log");
  Conferences.Append(&rec);
  CurrentFolder.Seek(Conferences, 0);
  // Marks the log's current time as already seen, so the first check finds nothing.
  g_logTime = filetime(Path("topic.log").c_str());
  EXPECT_EQ(logchanged(), 0);
  ShiftTime(Path("topic.log"), 3);
  EXPECT_EQ(logchanged(), 1);
  EXPECT_EQ(logchanged(), 0);
  EXPECT_EQ(g_logTime, filetime(Path("topic.log").c_str()));
}

TEST_F(ImportProgramStart, CommandLineEndsWithTheUserAndFollowsTheSetting) {
  // Setting 0 starts the program minimised without activation and setting 1 starts it shown
  // normally; both use the same command line.
  g_user.importToForeground = 0;
  RunImportProgram();
  g_user.importToForeground = 1;
  RunImportProgram();
  std::string expected = ProgramDir() + "import32.exe Ann Smith";
  EXPECT_EQ(Started().lines, (std::vector<std::string>{expected, expected}));
  EXPECT_EQ(Started().shows, (std::vector<UINT>{SW_SHOWMINNOACTIVE, SW_SHOWNORMAL}));
  EXPECT_TRUE(Recorded().boxes.empty());
}

TEST_F(ImportProgramStart, StartResultsBelow32OtherThan16AreReported) {
  struct Case {
    UINT result;
    bool reported;
  } cases[] = {{33, false}, {32, false}, {16, false}, {2, true}, {0, true}, {31, true}};
  for (auto& c : cases) {
    Recorded().boxes.clear();
    Started().result = c.result;
    EXPECT_EQ(RunImportProgram(), c.result);
    if (!c.reported) {
      EXPECT_TRUE(Recorded().boxes.empty()) << c.result;
      continue;
    }
    ASSERT_EQ(Recorded().boxes.size(), 1u) << c.result;
    EXPECT_EQ(Recorded().boxes[0],
              "WinExec(" + ProgramDir() + "import32.exe Ann Smith) error " + std::to_string(c.result));
  }
}

TEST_F(ImportProgramStart, RunningImportProgramIsNotStartedAgain) {
  // A window of this class makes RunImportProgram return its handle without calling start.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "PLCheckClass";
  RegisterClassA(&wc);
  HWND running = CreateWindowA("PLCheckClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(RunImportProgram(), reinterpret_cast<uintptr_t>(running));
  EXPECT_TRUE(Started().lines.empty());
  DestroyWindow(running);
}
