/*
 * Tests rdhconf, which loads a service's .cnf file (the int form before the plain one), the
 * site-wide special.cnf and the forum's name list into g_hconf, using real files in a temporary
 * data directory. The fixture hooks the open folder's name and counts main-menu rebuilds.
 * ServiceConfigReload installs a standard set of backdated files and reloads as a topic close and
 * open do: an empty load, then the service. Tests check that unchanged files give the same result,
 * which changes force a fresh read, that each load ends in the data directory with no busy count,
 * and how a missing file is reported.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/folder_names.h"
#include "core/rights.h"
#include "msgbase/service_config.h"
#include "msgbase/tests/msgbase_test_dir.h"

namespace {

// Returned by the open-folder hook; null means no topic is open.
const char* s_openFolder = nullptr;

class ServiceConfigFiles : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    FreeServiceConfig();
    // The missing-file box is shown only while warned is clear, so each test starts able to show
    // it.
    g_hconf.warned = false;
    s_openFolder = nullptr;
    g_folderNameHooks.openFolderName = [] { return s_openFolder; };
    menuBuilds_ = 0;
    // Counts every main-menu rebuild that rdhconf asks for.
    g_serviceConfigHooks.rebuildMainMenu = [] { ++menuBuilds_; };
    // Any name other than "special", which reads no special.cnf.
    lstrcpynA(g_app.userName, "alice", sizeof g_app.userName);
    CreateDirectoryA(Path("dvn").c_str(), nullptr);
  }
  void TearDown() override {
    FreeServiceConfig();
    g_folderNameHooks.openFolderName = [] { return static_cast<const char*>(nullptr); };
    g_serviceConfigHooks.rebuildMainMenu = [] {};
    g_app.userName[0] = 0;
    // Copies all but the last character, the trailing backslash, and makes that directory current
    // again after tests that moved elsewhere.
    char dir[MAX_PATH];
    lstrcpynA(dir, dir_.c_str(), static_cast<int>(dir_.size()));
    SetCurrentDirectoryA(dir);
    DataDirTest::TearDown();
  }
  // Eight header lines come first, or the reader reports a format error for each one missing.
  static std::string ServiceFile(const char* commands) {
    return std::string("h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\n") + commands;
  }
  // Static so the captureless hook can count into it.
  static inline int menuBuilds_ = 0;
};

// Sets a file's write time, e.g. some minutes back, as a file installed
// some time before the program started would have.
void SetWriteTime(const std::string& path, FILETIME when) {
  // Opened only for writing attributes, which is all SetFileTime needs for the write time.
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
  CloseHandle(h);
}
FILETIME SecondsAgo(int seconds) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // FILETIME counts 100-nanosecond ticks, so one second is 10,000,000 ticks and 600 seconds takes
  // 6,000,000,000 ticks off the joined 64-bit value.
  ULONGLONG t = ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
                static_cast<ULONGLONG>(seconds) * 10000000ull;
  return {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}
FILETIME WriteTimeOf(const std::string& path) {
  // Zeroed first, so a missing file reports a zero time.
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// Everything a load leaves for its callers, gathered to compare two loads.
struct LoadedConfig {
  // One field string per command, joined by |, so any differing field changes the comparison.
  std::vector<std::string> commands;  // keyword, number, capital, menu name, text
  std::vector<std::string> menu;
  std::vector<std::string> slots;
  int intVariant;
  bool forumFirstKind, forumOtherKind;
  std::string loadedService;

  static LoadedConfig Now() {
    LoadedConfig c;
    for (int i = 0; i < g_hconf.commandCount; ++i) {
      const ScriptCommand& s = g_hconf.commands[i];
      c.commands.push_back(std::string(s.keyword) + "|" + std::to_string(s.number) + "|" + std::to_string(s.capital) +
                           "|" + s.menuName + "|" + s.text);
    }
    // Runs up to and including commandCount to take in the id-0 entry that ends the menu.
    for (int i = 0; i <= g_hconf.commandCount; ++i)
      c.menu.push_back(std::string(g_hconf.menu[i].text) + "|" + std::to_string(g_hconf.menu[i].id));
    for (int i = 0; i < HCONF_SLOTS; ++i) c.slots.push_back(g_hconf.slots[i]);
    c.intVariant = g_hconf.intVariant;
    c.forumFirstKind = g_hconf.forumFirstKind;
    c.forumOtherKind = g_hconf.forumOtherKind;
    c.loadedService = g_hconf.loadedService;
    return c;
  }
  bool operator==(const LoadedConfig&) const = default;
};

std::string Keywords() {
  std::string out;
  for (int i = 0; i < g_hconf.commandCount; ++i)
    out += std::string(out.empty() ? "" : " ") + g_hconf.commands[i].keyword;
  return out;
}

// A topic's close loads the empty configuration, its next open the service's
// again: what that second load gives must be what reading the files gives.
class ServiceConfigReload : public ServiceConfigFiles {
 protected:
  void SetUp() override {
    ServiceConfigFiles::SetUp();
    // The forum part "forum" makes dvn\forum.nam the name list for this folder.
    s_openFolder = "dvn:forum/S1_Chat";
    // Loaded, this gives only INT: ADM needs administrator mode, and TWO is dropped because
    // forum.nam has no Voze line and so sets the other kind.
    Install("dvn\\dvnint.cnf", ServiceFile("A'Int' INT int text\nx'Admin' ADM admin text\nA'Two (voze)' TWO t\n"));
    Install("dvn\\dvn.cnf", ServiceFile("A'Plain' PLAIN plain text\n"));
    // Read before the service file, so SITE always comes first; it carries no header lines.
    Install("special.cnf", "S'Site' SITE site text\nbXBanner\n");
    Install("dvn\\forum.nam", "Forum\nTopic list\n");
  }
  void TearDown() override {
    // Reset because some tests switch administrator mode on.
    g_userRights.administratorMode = false;
    ServiceConfigFiles::TearDown();
  }

 public:
  using DataDirTest::Path;
  // Written a while ago, as installed files are.
  void Install(const char* name, const std::string& bytes, int secondsAgo = 600) {
    WriteWholeFile(Path(name), bytes);
    // Backdated to 600 seconds by default, so a reload does not re-read a file only because it is
    // new.
    SetWriteTime(Path(name), SecondsAgo(secondsAgo));
  }

 protected:
  // Closes and opens again, as the topic open does.
  int Reload(const char* service = "dvn", int force = 0) {
    // The empty load must succeed and clear the commands, as closing a topic does.
    EXPECT_EQ(rdhconf("", 0), 1);
    EXPECT_EQ(g_hconf.commandCount, 0);
    const int result = rdhconf(service, force);
    // Read, restored or missing, no load leaves the wait cursor up.
    EXPECT_EQ(g_app.busyCount, 0);
    return result;
  }
};

TEST_F(ServiceConfigReload, UnchangedFilesGiveWhatTheirFirstReadGave) {
  ASSERT_EQ(rdhconf("dvn", 0), 1);
  const LoadedConfig first = LoadedConfig::Now();
  EXPECT_EQ(Keywords(), "SITE INT");
  EXPECT_TRUE(g_hconf.forumOtherKind);
  EXPECT_EQ(g_hconf.bLineChar, 'X');
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Reload(), 1);
    EXPECT_TRUE(LoadedConfig::Now() == first) << round;
  }
  // Each load rebuilds the main menu, the empty one included.
  EXPECT_EQ(menuBuilds_, 7);
  // Another service between them changes nothing.
  CreateDirectoryA(Path("quorl").c_str(), nullptr);
  Install("quorl\\quorl.cnf", ServiceFile("Q'Quorl' QRL text\n"));
  ASSERT_EQ(Reload("quorl"), 1);
  EXPECT_EQ(Keywords(), "SITE QRL");
  EXPECT_STREQ(g_hconf.loadedService, "quorl");
  ASSERT_EQ(Reload(), 1);
  EXPECT_TRUE(LoadedConfig::Now() == first);
  // No message box was shown through all of these loads.
  EXPECT_TRUE(Recorded().boxes.empty());
}

TEST_F(ServiceConfigReload, AChangedOrMovedFileIsReadAgain) {
  struct Case {
    const char* what;
    void (*change)(ServiceConfigReload&);
    const char* keywords;
    int intVariant;
  };
  const Case cases[] = {
      {"same size, new text and time",
       [](ServiceConfigReload& t) {
         t.Install("dvn\\dvnint.cnf",
                   ServiceFile("A'Int' NEW int text\nx'Admin' ADM admin text\nA'Two (voze)' TWO t\n"), 300);
       },
       "SITE NEW", 1},
      {"same size and time, new text",
       [](ServiceConfigReload& t) {
         FILETIME when = WriteTimeOf(t.Path("dvn\\dvnint.cnf"));
         WriteWholeFile(t.Path("dvn\\dvnint.cnf"),
                        ServiceFile("A'Int' NEW int text\nx'Admin' ADM admin text\nA'Two (voze)' TWO t\n"));
         SetWriteTime(t.Path("dvn\\dvnint.cnf"), when);
       },
       "SITE INT", 1},  // nothing tells it apart: the copy stands
      {"the int file removed", [](ServiceConfigReload& t) { DeleteFileA(t.Path("dvn\\dvnint.cnf").c_str()); },
       "SITE PLAIN", 0},
      {"special.cnf removed", [](ServiceConfigReload& t) { DeleteFileA(t.Path("special.cnf").c_str()); }, "INT", 1},
      {"special.cnf longer",
       [](ServiceConfigReload& t) { t.Install("special.cnf", "S'Site' SITE t\nS'More' MORE t\n", 300); },
       "SITE MORE INT", 1},
      {"the forum's name list says the other kind",
       [](ServiceConfigReload& t) { t.Install("dvn\\forum.nam", "Forum\nVoze forum\n", 300); }, "SITE INT TWO", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp reinstalls all four files each round, so no case sees another's change.
    SetUp();
    ASSERT_EQ(rdhconf("dvn", 0), 1);
    // Loaded twice before the change, so the kept copy is in use when the change comes.
    ASSERT_EQ(Reload(), 1);
    ASSERT_EQ(Keywords(), "SITE INT");
    c.change(*this);
    ASSERT_EQ(Reload(), 1);
    EXPECT_EQ(Keywords(), c.keywords);
    // intVariant is 1 while the int file is used and 0 once the plain file takes over.
    EXPECT_EQ(g_hconf.intVariant, c.intVariant);
    // And what was read now is what the following load gives.
    const LoadedConfig now = LoadedConfig::Now();
    ASSERT_EQ(Reload(), 1);
    EXPECT_TRUE(LoadedConfig::Now() == now);
    TearDown();
  }
}

// A file found missing is not opened by that read; once it is there, the
// next load reads it.
TEST_F(ServiceConfigReload, AFileThatWasMissingIsReadOnceItIsThere) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"special.cnf", "S'Site' SITE site text\n", "INT", "SITE INT"},
      {"dvn\\dvnint.cnf", ServiceFile("A'Int' INT int text\n"), "SITE PLAIN", "SITE INT"},
      {"dvn\\forum.nam", "Forum\nVoze forum\n", "SITE INT", "SITE INT TWO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Installing the file backdated shows it is picked up because it appeared, not because its
    // stamp is new.
    ASSERT_TRUE(DeleteFileA(Path(c.name).c_str()));
    ASSERT_EQ(rdhconf("dvn", 0), 1);
    ASSERT_EQ(Reload(), 1);
    EXPECT_EQ(Keywords(), c.before);
    Install(c.name, c.bytes);
    ASSERT_EQ(Reload(), 1);
    EXPECT_EQ(Keywords(), c.after);
    TearDown();
  }
}

TEST_F(ServiceConfigReload, EveryLoadEndsInTheDataDirectory) {
  auto current = [] {
    char now[MAX_PATH];
    GetCurrentDirectoryA(sizeof now, now);
    return std::string(now) + "\\";
  };
  // Each round starts from another current directory, and every load must return to the data
  // directory.
  std::string elsewhere = MakeTempDir("msgbase_cwd");
  for (int round = 0; round < 3; ++round) {
    SetCurrentDirectoryA(elsewhere.c_str());
    ASSERT_EQ(round ? Reload() : rdhconf("dvn", 0), 1);
    // The backslash added by current() matches dir_'s trailing one.
    EXPECT_EQ(current(), dir_) << round;
  }
  ASSERT_EQ(Reload(), 1);
  EXPECT_EQ(current(), dir_);
}

TEST_F(ServiceConfigReload, AFileWrittenJustNowIsReadAgainWhateverItsStamp) {
  // Written now, changed again at once with its size and time kept: on
  // systems with coarse file times nothing else would tell the two apart.
  WriteWholeFile(Path("dvn\\dvnint.cnf"), ServiceFile("A'Int' ONE t\n"));
  ASSERT_EQ(rdhconf("dvn", 0), 1);
  EXPECT_EQ(Keywords(), "SITE ONE");
  FILETIME when = WriteTimeOf(Path("dvn\\dvnint.cnf"));
  WriteWholeFile(Path("dvn\\dvnint.cnf"), ServiceFile("A'Int' TWO t\n"));
  SetWriteTime(Path("dvn\\dvnint.cnf"), when);
  ASSERT_EQ(Reload(), 1);
  EXPECT_EQ(Keywords(), "SITE TWO");
}

TEST_F(ServiceConfigReload, WhatTheLinesDependOnIsPartOfTheKey) {
  ASSERT_EQ(rdhconf("dvn", 0), 1);
  ASSERT_EQ(Keywords(), "SITE INT");
  g_userRights.administratorMode = true;
  ASSERT_EQ(Reload(), 1);
  // Administrator mode adds the x line, and switching it off takes that line out again on the next
  // load.
  EXPECT_EQ(Keywords(), "SITE INT ADM");
  g_userRights.administratorMode = false;
  ASSERT_EQ(Reload(), 1);
  EXPECT_EQ(Keywords(), "SITE INT");
  ASSERT_EQ(Reload("dvn", 1), 1);  // forced: the administrator's lines too
  EXPECT_EQ(Keywords(), "SITE INT ADM");
  ASSERT_EQ(Reload(), 1);
  EXPECT_EQ(Keywords(), "SITE INT");
  // Another forum of the service: its own name list.
  Install("dvn\\other.nam", "Voze forum\n");
  s_openFolder = "dvn:other/S1_Chat";
  ASSERT_EQ(Reload(), 1);
  EXPECT_EQ(Keywords(), "SITE INT TWO");
  EXPECT_TRUE(g_hconf.forumFirstKind);
  // The user named special reads no special.cnf.
  s_openFolder = "dvn:forum/S1_Chat";
  lstrcpynA(g_app.userName, "special", sizeof g_app.userName);
  ASSERT_EQ(Reload(), 1);
  EXPECT_EQ(Keywords(), "INT");
  // Another data directory.
  std::string other = MakeTempDir("msgbase_other");
  CreateDirectoryA((other + "dvn").c_str(), nullptr);
  WriteWholeFile(other + "dvn\\dvn.cnf", ServiceFile("A'Else' ELSE t\n"));
  SetWriteTime(other + "dvn\\dvn.cnf", SecondsAgo(600));
  // Another data directory must be read on its own terms, ELSE only; the original is restored
  // after.
  lstrcpynA(g_app.dataDir, other.c_str(), sizeof g_app.dataDir);
  ASSERT_EQ(Reload(), 1);
  EXPECT_EQ(Keywords(), "ELSE");
  lstrcpynA(g_app.dataDir, dir_.c_str(), sizeof g_app.dataDir);
}

TEST_F(ServiceConfigReload, ANoticeOfAReadIsGivenAtEveryRead) {
  // Only two header lines, so every read of this file ends with a format error notice.
  Install("dvn\\dvnint.cnf", "h1\nh2\n");
  ASSERT_EQ(rdhconf("dvn", 0), 1);
  const size_t notices = Recorded().status.size();
  ASSERT_GT(notices, 0u);
  ASSERT_EQ(Reload(), 1);
  EXPECT_GT(Recorded().status.size(), notices);
  EXPECT_EQ(Recorded().status.back(), ".CNF file format error");
}

TEST_F(ServiceConfigReload, AMissingServiceFileIsFoundOnceInstalled) {
  DeleteFileA(Path("dvn\\dvnint.cnf").c_str());
  DeleteFileA(Path("dvn\\dvn.cnf").c_str());
  EXPECT_EQ(rdhconf("dvn", 0), 0);
  EXPECT_EQ(Reload(), 0);
  // With both service files gone, only the site command is loaded and the load returns 0.
  EXPECT_EQ(Keywords(), "SITE");
  EXPECT_EQ(Recorded().boxes.size(), 1u);
  Install("dvn\\dvn.cnf", ServiceFile("A'Plain' PLAIN plain text\n"));
  EXPECT_EQ(Reload(), 1);
  EXPECT_EQ(Keywords(), "SITE PLAIN");
  // The box of a missing file comes back once the warning is cleared.
  DeleteFileA(Path("dvn\\dvn.cnf").c_str());
  // With warned set, two failing loads give no new box; clearing it brings the box back, for two
  // in all.
  EXPECT_EQ(Reload(), 0);
  EXPECT_EQ(Reload(), 0);
  g_hconf.warned = false;
  EXPECT_EQ(Reload(), 0);
  EXPECT_EQ(Recorded().boxes.size(), 2u);
}

// With no service directory at all, the load after it is made finds the
// service's file by either of its names.
TEST_F(ServiceConfigReload, AServiceDirectoryMadeLaterIsFound) {
  for (const char* name : {"dvn\\dvn.cnf", "dvn\\dvnint.cnf"}) {
    SCOPED_TRACE(name);
    for (const char* file : {"dvn\\dvnint.cnf", "dvn\\dvn.cnf", "dvn\\forum.nam"}) DeleteFileA(Path(file).c_str());
    ASSERT_TRUE(RemoveDirectoryA(Path("dvn").c_str()));
    // Without the directory the load fails twice, and then either file name is found once the
    // directory and file exist.
    EXPECT_EQ(Reload(), 0);
    EXPECT_EQ(Reload(), 0);
    ASSERT_TRUE(CreateDirectoryA(Path("dvn").c_str(), nullptr));
    Install(name, ServiceFile("A'Plain' PLAIN plain text\n"));
    EXPECT_EQ(Reload(), 1);
    EXPECT_EQ(Keywords(), "SITE PLAIN");
  }
}

TEST_F(ServiceConfigFiles, IntFormIsPreferredAndASecondReadIsSkipped) {
  WriteWholeFile(Path("dvn\\dvnint.cnf"), ServiceFile("A'Int' INT int text\n"));
  WriteWholeFile(Path("dvn\\dvn.cnf"), ServiceFile("A'Plain' PLAIN plain text\n"));
  WriteWholeFile(Path("special.cnf"), "S'Site' SITE site text\n");
  ASSERT_EQ(rdhconf("dvn", 0), 1);
  EXPECT_EQ(g_hconf.intVariant, 1);
  ASSERT_EQ(g_hconf.commandCount, 2);
  EXPECT_STREQ(g_hconf.commands[0].keyword, "SITE");
  EXPECT_STREQ(g_hconf.commands[1].keyword, "INT");
  EXPECT_STREQ(g_hconf.slots[8], "h8");
  // With no name list for the forum, the other kind is set.
  EXPECT_TRUE(g_hconf.forumOtherKind) << "no forum name list";
  EXPECT_EQ(menuBuilds_, 1);

  // The same service again: nothing is read.
  WriteWholeFile(Path("dvn\\dvnint.cnf"), ServiceFile("A'Changed' CHG x\n"));
  // Same service, named in other case, with no empty load between, so nothing is read and the menu
  // is not rebuilt.
  ASSERT_EQ(rdhconf("DVN", 0), 1);
  EXPECT_STREQ(g_hconf.commands[1].keyword, "INT");
  EXPECT_EQ(menuBuilds_, 1);
  // Forced, the extended flag differs, so the files are read again.
  ASSERT_EQ(rdhconf("dvn", 1), 1);
  EXPECT_STREQ(g_hconf.commands[1].keyword, "CHG");

  DeleteFileA(Path("dvn\\dvnint.cnf").c_str());
  // Without the int file the plain one is read and intVariant drops to 0.
  ASSERT_EQ(rdhconf("dvn", 0), 1);
  EXPECT_EQ(g_hconf.intVariant, 0);
  EXPECT_STREQ(g_hconf.commands[1].keyword, "PLAIN");
}

TEST_F(ServiceConfigFiles, ForumNameListChoosesTheForumKind) {
  WriteWholeFile(Path("dvn\\dvn.cnf"), ServiceFile("A'One (Ascii)' ONE t\nA'Two (voze)' TWO t\n"));
  // The forum "longforumname" takes its list from the first eight characters, longforu.nam; Voze
  // on line three sets the first kind, so only TWO stays.
  WriteWholeFile(Path("dvn\\longforu.nam"), "Forum\nTopic list\nVoze forum\n");
  s_openFolder = "dvn:longforumname/S1_Chat";
  ASSERT_EQ(rdhconf("dvn", 0), 1);
  EXPECT_TRUE(g_hconf.forumFirstKind);
  ASSERT_EQ(g_hconf.commandCount, 1);
  EXPECT_STREQ(g_hconf.commands[0].keyword, "TWO");
}

TEST_F(ServiceConfigFiles, MissingServiceFileIsSaidOncePerRun) {
  EXPECT_EQ(rdhconf("dvn", 0), 0);
  ASSERT_EQ(Recorded().boxes.size(), 1u);
  EXPECT_EQ(Recorded().boxes[0],
            "Can't open '" + Path("dvn\\dvnint.cnf") + "'\n\nPlease check that you have correctly installed Pelmora");
  EXPECT_EQ(g_hconf.commandCount, 0);
  // A second missing service gives no new box while warned is set.
  EXPECT_EQ(rdhconf("quorl", 0), 0);
  EXPECT_EQ(Recorded().boxes.size(), 1u);
  // Mail services and an empty key read nothing.
  EXPECT_EQ(rdhconf("msmail", 0), 1);
  EXPECT_EQ(rdhconf("", 0), 1);
  EXPECT_EQ(g_hconf.commandCount, 0);
}

}  // namespace
