/*
 * Tests the debug log and the log-size check inside a fixture that works from a fresh C:\pltest
 * directory, deletes C:\debug.txt before and after each test, and points g_app.dataDir at a
 * temporary directory holding the report files. UiTest records message boxes and answers them
 * through Recorded(), so no test waits for a user. The cases show that logging off writes nothing,
 * that lines carry a fixed stamp and stay in one place, that concurrent writers never split a
 * line, that a held log drops lines silently, and which oversized files CheckLogSizes offers to
 * delete.
 */
#include "core/debuglog.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/fileio.h"
#include "core/tests/ui_recorder.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Seeks to size - 1 and writes one byte, so the file has exactly size bytes without writing them
// all; size 0 leaves it empty.
void WriteSize(const std::string& path, long size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (size > 0) {
    std::fseek(f, size - 1, SEEK_SET);
    std::fputc('x', f);
  }
  std::fclose(f);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The log lives in the root of the current drive: these tests run on C:, the
// throw-away drive of the test prefix.
class DebugLogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The tests change the current directory, so the one found here is put back in TearDown.
    GetCurrentDirectoryA(sizeof saved_, saved_);
    CreateDirectoryA("C:\\pltest", nullptr);
    SetCurrentDirectoryA("C:\\pltest");
    DeleteFileA("C:\\debug.txt");
    dir_ = MakeTempDir("log");
    std::strcpy(g_app.dataDir, dir_.c_str());
  }
  void TearDown() override {
    // Logging is switched off so the next test starts with it off.
    g_app.debugLog = false;
    DeleteFileA("C:\\debug.txt");
    SetCurrentDirectoryA(saved_);
    UiTest::TearDown();
  }
  char saved_[MAX_PATH];
  std::string dir_;
};

}  // namespace

TEST_F(DebugLogTest, OffWritesNothing) {
  g_app.debugLog = false;
  DebugLog("nothing\n");
  DebugLogF("nothing %d\n", 1);
  EXPECT_FALSE(Exists("C:\\debug.txt"));
}

TEST_F(DebugLogTest, LineFormatAndFixedLocation) {
  g_app.debugLog = true;
  DebugLog("first line\n");
  DebugLogF("value=%d, %s\n", 42, "text");
  std::string where = DebugLogPath();
  EXPECT_EQ(lstrcmpiA(where.c_str(), "C:\\debug.txt"), 0);
  // Moving to another drive later does not move the log.
  SetCurrentDirectoryA(dir_.c_str());
  DebugLog("third\n");
  std::string log = ReadAll("C:\\debug.txt");
  // A line is a 20-character stamp (two-digit day, month abbreviation, four-digit year, time), one
  // blank, then the text.
  std::regex line(R"((\d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d) (.*))");
  std::istringstream lines(log);
  std::string l;
  std::vector<std::string> texts;
  while (std::getline(lines, l)) {
    // The log ends lines with CR LF and is read in binary, so getline leaves the CR.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    EXPECT_EQ(m[1].length(), 20);
    texts.push_back(m[3]);
  }
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "first line");
  EXPECT_EQ(texts[1], "value=42, text");
  EXPECT_EQ(texts[2], "third");
}

// Every program on the machine traces to the one file at once: each line
// lands whole, never cut by another writer's.
TEST_F(DebugLogTest, LinesWrittenAtOnceStayWhole) {
  g_app.debugLog = true;
  DebugLog("start\n");
  // Four writers of 150 lines each: 600 lines of 400 repeated letters.
  constexpr int kWriters = 4, kLines = 150;
  // A thread's start routine is WINAPI, which a lambda cannot be on i686.
  struct Writer {
    static DWORD WINAPI Run(LPVOID tag) {
      // The tag carries the letter, 'a' to 'd', that this thread repeats, so a line mixed from two
      // writers shows two letters.
      const std::string line = std::string(400, static_cast<char>(reinterpret_cast<INT_PTR>(tag))) + "\n";
      for (int i = 0; i < kLines; ++i) DebugLog(line.c_str());
      return 0;
    }
  };
  HANDLE threads[kWriters];
  for (int i = 0; i < kWriters; ++i)
    threads[i] = CreateThread(nullptr, 0, Writer::Run, reinterpret_cast<LPVOID>(static_cast<INT_PTR>('a' + i)), 0, nullptr);
  WaitForMultipleObjects(kWriters, threads, TRUE, INFINITE);
  for (HANDLE t : threads) CloseHandle(t);
  std::istringstream lines(ReadAll("C:\\debug.txt"));
  std::string l;
  int whole = 0;
  while (std::getline(lines, l)) {
    if (l.find("start") != std::string::npos) continue;
    // 20 + 1 + 400 + 1 = 422 bytes per line.
    ASSERT_EQ(l.size(), 20u + 1u + 400u + 1u) << l;  // stamp, blank, text, CR
    const std::string text = l.substr(21, 400);
    EXPECT_EQ(text, std::string(400, text[0])) << l;
    ++whole;
  }
  EXPECT_EQ(whole, kWriters * kLines);
}

TEST_F(DebugLogTest, LineIsLostSilentlyWhileTheLogIsHeld) {
  g_app.debugLog = true;
  DebugLog("before\n");
  // Denying read and write makes DebugLog's own open fail while the descriptor is held.
  int fd = _sopen("C:\\debug.txt", _O_WRONLY, _SH_DENYRW, 0);
  ASSERT_GE(fd, 0);
  DebugLog("while held\n");
  _close(fd);
  EXPECT_EQ(ReadAll("C:\\debug.txt").find("while held"), std::string::npos);
  EXPECT_TRUE(Recorded().boxes.empty());
}

TEST_F(DebugLogTest, LargeReportFilesAreOfferedAboveTheirThreshold) {
  g_app.debugLog = false;
  // debug.txt at 5,000,000 bytes and postits.log at exactly 1,000,000 are not over their limits,
  // import.log one byte over is; so one box names IMPORT.LOG and the Yes answer deletes it.
  WriteSize("C:\\debug.txt", 5000000);
  WriteSize(dir_ + "import.log", 1000001);
  WriteSize(dir_ + "postits.log", 1000000);
  Recorded().answer = IDYES;
  CheckLogSizes();
  ASSERT_EQ(Recorded().boxes.size(), 1u);
  EXPECT_NE(Recorded().boxes[0].find("'IMPORT.LOG'"), std::string::npos);
  EXPECT_FALSE(Exists(dir_ + "import.log"));
  EXPECT_TRUE(Exists("C:\\debug.txt"));
  EXPECT_TRUE(Exists(dir_ + "postits.log"));

  // One byte more puts debug.txt over its limit; the No answer keeps it.
  WriteSize("C:\\debug.txt", 5000001);
  Recorded().answer = IDNO;
  CheckLogSizes();
  ASSERT_EQ(Recorded().boxes.size(), 2u);
  EXPECT_NE(Recorded().boxes[1].find("'DEBUG.TXT'"), std::string::npos);
  EXPECT_TRUE(Exists("C:\\debug.txt"));  // the user said No
  EXPECT_EQ(OpenFileCount(), 0);
}
