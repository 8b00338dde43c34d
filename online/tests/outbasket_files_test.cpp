/*
 * Tests how queued actions reach each service's outbasket file and how that file is rewritten.
 * Each test gets a temporary folder named with the process id, holding subfolders and empty .cnf
 * files for cix, dvn and local, and the data and message paths point there. Actions are appended
 * to dir\svc\svc.bsc and merged into dir\svc.bsc when the outbasket is loaded or sorted. Other
 * tests check the connect lock, the boxes shown when another process holds a file, and that a
 * saver killed mid-rewrite leaves a whole file.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/process.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/fileio.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "online/outbasket.h"

namespace {

// Returns "<missing>" when the file cannot be opened, so a comparison against expected contents
// fails instead of matching an empty string; otherwise reads in 64 KB blocks until fread returns
// nothing.
std::string ReadAll(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return "<missing>";
  std::string bytes;
  char block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  fclose(file);
  return bytes;
}

// A failed open marks the test failed but returns from this helper only; the caller carries on.
void WriteAll(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, file) << path;
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

// True for files and directories alike.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Builds one script entry: a tab-separated header line whose "#:" field repeats the folder, then
// the command line and the folder line, all CRLF-ended.
std::string Script(const char* id, const char* title, const char* folder) {
  return std::string(";-; id:\t") + id + " type:\tscript script:\t" + title + " priority:\t90 #:\t" + folder +
         "\r\nDownload\r\n" + folder + "\r\n";
}

class OutbasketFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // dir_ keeps a trailing backslash so file names can be appended directly.
    dir_ = std::string(temp) + "pl_outbasket_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(dir_.c_str(), nullptr);
    for (const char* service : {"cix", "dvn", "local"}) {
      CreateDirectoryA((dir_ + service).c_str(), nullptr);
      WriteAll(dir_ + service + "\\" + service + ".cnf", "");
    }
    snprintf(g_app.dataDir, sizeof g_app.dataDir, "%s", dir_.c_str());
    snprintf(g_main.messagePath, sizeof g_main.messagePath, "%s", dir_.c_str());
    snprintf(g_app.userName, sizeof g_app.userName, "ann");
  }
  void TearDown() override {
    ReleaseConnectLock();
    // The trailing backslash is cut so it does not sit right before the closing quote.
    std::string command = "cmd /c rmdir /s /q \"" + dir_.substr(0, dir_.size() - 1) + "\" >nul 2>nul";
    system(command.c_str());
  }
  std::string dir_;
};

TEST_F(OutbasketFiles, QueuedActionsMoveToTheEndOfTheOutbasketFile) {
  // One entry already in the outbasket, then two appended; loading must give 1 + 2 = 3 records and
  // consume the append file.
  std::string old = Script("bob", "Download messages", "chat/old");
  WriteAll(dir_ + "cix.bsc", old);
  AppendAction("cix", "Download messages", 90, "Download", "chat/new", nullptr, nullptr, nullptr);
  AppendAction("cix", "Join", 10, "Join", "chat/new", nullptr, "x", nullptr);
  ASSERT_TRUE(Exists(dir_ + "cix\\cix.bsc"));
  EXPECT_TRUE(HasNewActions("", nullptr));

  ActionList list;
  EXPECT_EQ(3, LoadOutbasketFile(&list, "cix"));
  EXPECT_FALSE(Exists(dir_ + "cix\\cix.bsc"));
  EXPECT_FALSE(HasNewActions("", nullptr));
  std::string merged = ReadAll(dir_ + "cix.bsc");
  EXPECT_EQ(0u, merged.find(old));
  EXPECT_NE(std::string::npos,
            merged.find("script:\tJoin priority:\t10 #:\tchat/new #:\tx\r\nJoin\r\nchat/new\r\nx\r\n"));
  // The appended entries take their id from g_app.userName, set to "ann" in SetUp.
  EXPECT_STREQ("ann", list.records[1].id);
  EXPECT_STREQ("Join, chat/new, x", list.records[2].description);

  // Rewriting what was read gives the same file.
  ASSERT_TRUE(SaveOutbasketFile(&list, "cix"));
  EXPECT_EQ(merged, ReadAll(dir_ + "cix.bsc"));
  EXPECT_FALSE(Exists(dir_ + "cix.new"));
}

// cix has zebra and apple in its outbasket and ZEBRA queued; after the sort only apple and ZEBRA
// remain, so the queued entry replaces zebra despite the different case.
TEST_F(OutbasketFiles, SortActionsOrdersAndMergesEachService) {
  WriteAll(dir_ + "cix.bsc", Script("a", "Download messages", "zebra") + Script("a", "Download messages", "apple"));
  WriteAll(dir_ + "cix\\cix.bsc", Script("a", "Download messages", "ZEBRA"));
  // The "-0" priority is expected back as "0".
  WriteAll(dir_ + "dvn\\dvn.bsc", ";#; id:\ta type:\tscript script:\tFetch Mail priority:\t-0\r\nFetch\r\n");
  // local is expected to be left byte for byte as it was.
  WriteAll(dir_ + "local.bsc", Script("a", "never", "taken"));
  SortActions("");
  EXPECT_EQ(Script("a", "Download messages", "apple") + Script("a", "Download messages", "ZEBRA"),
            ReadAll(dir_ + "cix.bsc"));
  EXPECT_EQ(";#; id:\ta type:\tscript script:\tFetch Mail priority:\t0\r\nFetch\r\n", ReadAll(dir_ + "dvn.bsc"));
  EXPECT_EQ(Script("a", "never", "taken"), ReadAll(dir_ + "local.bsc"));

  COutbasket outbasket("", nullptr);
  outbasket.Load();
  // Only cix and dvn get headings here; local's entry is not among the five records.
  ASSERT_EQ(5u, outbasket.list.records.size());  // two headings, three actions
  EXPECT_STREQ("cix", outbasket.list.records[0].service);
  EXPECT_EQ(1u, outbasket.list.records[0].heading);
  EXPECT_EQ(1u, outbasket.list.records[3].heading);
}

TEST_F(OutbasketFiles, ConnectLockIsHeldWhileOpen) {
  ASSERT_EQ(1, TakeConnectLock());
  EXPECT_TRUE(Exists(dir_ + "connect.lck"));
  EXPECT_EQ(1, TakeConnectLock()) << "this instance takes its own lock again";
  ReleaseConnectLock();
  EXPECT_FALSE(Exists(dir_ + "connect.lck"));
}

// Static storage, because the box hook at 130 is a captureless lambda and can only reach state
// outside itself.
std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

// Another instance holding an action file past the file layer's retries is
// told in a box; so is a sort before a connection that cannot rewrite the
// outbasket file, which then stays as it was.
TEST_F(OutbasketFiles, ALastingLockAndAFailedRewriteAreTold) {
  auto saved = g_ui.messageBox;
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    Boxes().push_back(text);
    return IDOK;
  };
  g_app.cancelTask = true;  // the file layer gives up at once instead of retrying for minutes
  std::string old = Script("a", "Download messages", "zebra") + Script("a", "Download messages", "apple");
  WriteAll(dir_ + "cix.bsc", old);
  WriteAll(dir_ + "cix\\cix.bsc", Script("a", "Download messages", "queued"));

  // The append file is held: its entries stay queued, and the user hears why.
  HANDLE held = CreateFileA((dir_ + "cix\\cix.bsc").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  ActionList list;
  EXPECT_EQ(2, LoadOutbasketFile(&list, "cix"));
  CloseHandle(held);
  EXPECT_EQ(1u, Boxes().size());  // the file layer's own word (its text is a resource this test lacks)
  EXPECT_TRUE(Exists(dir_ + "cix\\cix.bsc"));

  // The outbasket file is read by another instance: the sort cannot replace it.
  Boxes().clear();
  // The append file goes first so the sort below sees only the outbasket file.
  EraseFileOnce((dir_ + "cix\\cix.bsc").c_str());
  // FILE_SHARE_READ lets readers in but refuses writes and deletes, so replacing cix.bsc must
  // fail.
  held = CreateFileA((dir_ + "cix.bsc").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_FALSE(SortActions("cix"));
  CloseHandle(held);
  bool told = false;
  // Other boxes may precede it; any one matching kOutbasketNotSaved is enough.
  for (const std::string& box : Boxes()) told = told || box == kOutbasketNotSaved;
  EXPECT_TRUE(told) << Boxes().size() << " boxes";
  EXPECT_EQ(old, ReadAll(dir_ + "cix.bsc"));

  g_app.cancelTask = false;
  g_ui.messageBox = saved;
}

TEST_F(OutbasketFiles, AKillDuringASaveLeavesAWholeFile) {
  // Large enough that a rewrite takes a while.
  std::string a, b, body(4000, 'x');
  // 1500 script entries, each followed by an edit entry with a 4000-byte body, make a file of
  // several megabytes.
  for (int n = 0; n < 1500; n++) {
    a += Script("a", "Download messages", ("folder/a" + std::to_string(n)).c_str());
    a += ";-; id:\ta type:\tedit\r\nMessageStart: 1.0\r\nBody: 4000\r\n" + body + "\r\nMessageEnd:\r\n";
  }
  for (int n = 0; n < 1000; n++) b += Script("b", "Join", ("folder/b" + std::to_string(n)).c_str());
  WriteAll(dir_ + "a.txt", a);
  WriteAll(dir_ + "b.txt", b);
  // The outbasket starts as a, so a kill before the saver rewrites it must leave a.
  WriteAll(dir_ + "cix.bsc", a);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string saver = self;
  saver = saver.substr(0, saver.find_last_of('\\') + 1) + "outbasket_saver.exe";
  ASSERT_TRUE(Exists(saver)) << saver;
  int seenB = 0;
  for (int round = 0; round < 8; round++) {
    std::string command =
        "\"" + saver + "\" \"" + dir_.substr(0, dir_.size() - 1) + "\" \"" + dir_ + "a.txt\" \"" + dir_ + "b.txt\"";
    PROCESS_INFORMATION process = {};
    ASSERT_EQ(testproc::Launch(nullptr, command, 0, nullptr, &process), "");
    // Once it is rewriting, kill it at a different moment each round.
    DeleteFileA((dir_ + "saving").c_str());
    // Waits up to 400 × 25 ms = 10 s for the saver to create the marker.
    for (int wait = 0; wait < 400 && !Exists(dir_ + "saving"); wait++) Sleep(25);
    // Round 0 kills after 3 ms and round 7 after 52 ms, spreading the kills across the rewrite.
    Sleep(3 + 7 * round);
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::string now = ReadAll(dir_ + "cix.bsc");
    EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    // Counts rounds where the rewrite finished, so the test cannot pass on a saver that never
    // wrote b.
    seenB += now == b;
  }
  EXPECT_GT(seenB, 0) << "the saver never rewrote the file";
}

}  // namespace
