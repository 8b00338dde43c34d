// Reindex, prune, delete and statistics on small data directories.
#include "msgbase/maintenance.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/folder_lookup.h"
#include "core/folder_names.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/prune_commit.h"
#include "msgbase/tests/maint_fixture.h"
#include "msgbase/topic_index.h"
#include "msgbase/topic_open.h"
#include "msgbase/topic_scan_parallel.h"
#include "resources/msgbase_ids.h"
#include "tests/support/window_fixture.h"
#include "tests/support/tool_skip.h"

namespace {

const char kGeneral[] = "quorl:chat/general";

std::vector<std::string> Entries() {
  std::vector<std::string> out;
  for (int i = 0; i < Filenames.Count(); ++i) out.push_back(static_cast<const char*>(Filenames.At(i)));
  std::sort(out.begin(), out.end());
  return out;
}

// ---- reindex ----

using ReindexTest = MaintFixture;

TEST_F(ReindexTest, OnlyLogsInConferenceDirectoriesAreTaken) {
  MakeDir("quorl\\chat");
  MakeDir("quorl\\.hidden");
  MakeDir("notaservice");
  MakeDir("notaservice\\chat");
  MakeDir("quorl\\me.ui");
  for (const char* file : {"quorl\\chat\\general.C", "quorl\\chat\\plain", "quorl\\chat\\notes.txt", "quorl\\direct",
                           "notaservice\\chat\\x", "quorl\\me.ui\\y", "quorl\\.hidden\\z"})
    WriteLog(file, "x");
  Filenames.SetSize(0);
  ScanForLogs();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"quorl\\chat\\general.c", "quorl\\chat\\plain"}));
}

TEST_F(ReindexTest, RebuildsTheListFromTheLogsAndKeepsFlagsFromTheBackup) {
  MakeDir("quorl\\chat");
  WriteLog("quorl\\chat\\general.C", Scramble(LogOf(kGeneral, {{1, 3}, {2, 2, 1}})));
  WriteLog("quorl\\chat\\other", LogOf("quorl:chat/other", {{7, 1}}));
  ConfRec old = MakeConf(kGeneral, "quorl\\chat\\general.c", 1, 1, 0xFFFF);
  WriteConf({old, MakeConf("quorl:gone/topic", "quorl\\gone\\topic")});

  ASSERT_EQ(RebuildMessageBase(false), 1) << AllStatus();
  auto conf = ReadConf();
  ASSERT_EQ(conf.size(), 2u) << AllStatus();
  const ConfRec& general = conf[kGeneral];
  EXPECT_STREQ(general.baseName, "quorl\\chat\\general.c");
  EXPECT_EQ(general.first, 1);
  EXPECT_EQ(general.last, 2);
  // Scrambled by its extension, and only the flags 0x998 come from the backup.
  EXPECT_EQ(general.flags & ~CONF_FILTERED, CONF_SCRAMBLED | 0x998u);
  EXPECT_EQ(conf["quorl:chat/other"].last, 7);
  EXPECT_TRUE(FileExists(Path("confww.bak")));
  EXPECT_TRUE(FileExists(Path("quorl\\chat\\other.ind")));
  EXPECT_FALSE(FileExists(Path("usrlock")));
}

// A log that no list names takes the name its messages state, which its
// path cannot spell; a bookmark set's or search result's name (the byte 0xFF)
// marks its record. Only a log whose messages state nothing is named by path.
TEST_F(ReindexTest, ALogNoListKnowsIsNamedByItsMessages) {
  MakeDir("quorl\\chat");
  const std::string composite = std::string("quorl:chat/\xFF") + "found";
  WriteLog("quorl\\chat\\xyz12345", "preamble without a message\r\n" + LogOf("Quorl:Chat/Real.Name_v2", {{3, 1}, {4, 1}}));
  WriteLog("quorl\\chat\\search", LogOf(composite, {{1, 1}}));
  WriteLog("quorl\\chat\\plain", LogOf("quorl:chat/plain", {{5, 1}}));
  WriteLog("quorl\\chat\\mute", "no message here\r\n");

  ASSERT_EQ(RebuildMessageBase(false), 1) << AllStatus();
  auto conf = ReadConf();
  ASSERT_EQ(conf.count("quorl:chat/real.name_v2"), 1u) << AllStatus();
  const ConfRec& named = conf["quorl:chat/real.name_v2"];
  EXPECT_STREQ(named.baseName, "quorl\\chat\\xyz12345");
  EXPECT_EQ(named.first, 3);
  EXPECT_EQ(named.last, 4);
  EXPECT_EQ(named.flags & CONF_COMPOSITE, 0u);
  EXPECT_EQ(conf.count("quorl:chat/xyz12345"), 0u);
  ASSERT_EQ(conf.count(composite), 1u) << AllStatus();
  EXPECT_EQ(conf[composite].flags & CONF_COMPOSITE, uint32_t{CONF_COMPOSITE});
  EXPECT_EQ(conf["quorl:chat/plain"].last, 5);
  EXPECT_EQ(conf.size(), 3u);
}

// The progress window shows the number of the message the rebuild takes.
TEST_F(ReindexTest, TheProgressWindowShowsTheMessageNumber) {
  static std::set<std::string> s_shown;
  s_shown.clear();
  // Every reading of the clock is a period later, so each pace shows its
  // texts; the shown number is read there.
  g_scanProgressHooks.milliseconds = [] {
    static DWORD now = 0;
    char text[64] = "";
    if (HWND scan = ScanDialog()) GetDlgItemTextA(scan, IDC_SCAN_MESSAGE, text, sizeof text);
    if (text[0]) s_shown.insert(text);
    return now += 10 * kScanPaceMilliseconds;
  };
  MakeDir("quorl\\chat");
  std::vector<Msg> many;
  for (long n = 1; n <= 3 * static_cast<long>(kScanPaceSteps); ++n) many.push_back({n, 1});
  WriteLog("quorl\\chat\\general", LogOf(kGeneral, many));
  const int result = RebuildMessageBase(false);
  g_scanProgressHooks = kDefaultScanProgressHooks;
  ASSERT_EQ(result, 1) << AllStatus();
  EXPECT_EQ(ReadConf()[kGeneral].last, 3 * static_cast<long>(kScanPaceSteps));
  ASSERT_FALSE(s_shown.empty());
  for (const std::string& text : s_shown) {
    const long number = std::atol(text.c_str());
    EXPECT_TRUE(number >= 1 && number <= 3 * static_cast<long>(kScanPaceSteps)) << text;
    EXPECT_EQ(std::to_string(number), text);
  }
}

TEST_F(ReindexTest, TwoLogsOfOneFolderAndAnEmptyLogAreReported) {
  MakeDir("quorl\\chat");
  WriteLog("quorl\\chat\\general", LogOf(kGeneral, {{1, 1}}));
  WriteLog("quorl\\chat\\general.r", LogOf(kGeneral, {{2, 1}}));
  WriteLog("quorl\\chat\\empty", "");
  WriteWholeFile(Path("conf.ww"), "tiny");  // 10 bytes or less: no backup

  ASSERT_EQ(RebuildMessageBase(false), 1);
  std::string status = AllStatus();
  EXPECT_NE(status.find("Files quorl\\chat\\general and quorl\\chat\\general.r both hold messages from "
                        "quorl:chat/general\n"),
            std::string::npos)
      << status;
  EXPECT_NE(status.find("Message file quorl\\chat\\empty contains no messages\n"), std::string::npos) << status;
  auto conf = ReadConf();
  EXPECT_EQ(conf.size(), 1u);
  EXPECT_EQ(conf[kGeneral].last, 1);
  EXPECT_FALSE(FileExists(Path("confww.bak")));
}

// A listed folder without messages (New Folder makes no log; a log may hold
// nothing) stays through a reindex of all folders and of the folder alone;
// a listed folder whose messages are gone with its log does not.
TEST_F(ReindexTest, ListedFoldersWithoutMessagesStay) {
  static int s_scope;
  const UiSeams savedUi = g_ui;
  g_ui.dialogBox = [](HINSTANCE, const char*, HWND, DLGPROC, LPARAM) -> INT_PTR { return s_scope; };
  struct Case {
    int scope;
    const char* selected;  // the folder of the Selected scope
  };
  const Case cases[] = {{kScopeAll, nullptr}, {kScopeSelected, "notes/tester"}, {kScopeSelected, "quorl:chat/blank"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected ? c.selected : "all");
    s_scope = c.scope;
    MakeDir("quorl\\chat");
    MakeDir("local");
    MakeDir("local\\notes");
    WriteLog("quorl\\chat\\general", LogOf(kGeneral, {{1, 1}}));
    WriteLog("quorl\\chat\\blank", "");
    ConfRec made = MakeConf("notes/tester", "local\\notes\\tester", 0, 0);
    ConfRec blank = MakeConf("quorl:chat/blank", "quorl\\chat\\blank", 0, 0);
    for (ConfRec* rec : {&made, &blank})
      if (c.selected && !lstrcmpiA(rec->name, c.selected)) rec->selected = 1;
    WriteConf({MakeConf(kGeneral, "quorl\\chat\\general", 1, 1), made, blank,
               MakeConf("quorl:chat/gone", "quorl\\chat\\gone", 1, 4)});

    ASSERT_EQ(RebuildMessageBase(c.scope != kScopeAll), 1) << AllStatus();
    auto conf = ReadConf();
    ASSERT_TRUE(conf.count("notes/tester")) << AllStatus();
    EXPECT_STREQ(conf["notes/tester"].baseName, "local\\notes\\tester");
    EXPECT_EQ(conf["notes/tester"].last, 0);
    ASSERT_TRUE(conf.count("quorl:chat/blank")) << AllStatus();
    EXPECT_EQ(conf["quorl:chat/blank"].last, 0);
    EXPECT_EQ(conf[kGeneral].last, 1);
    // Its messages went with its log: a reindex of all folders drops it.
    EXPECT_EQ(conf.count("quorl:chat/gone"), c.scope == kScopeAll ? 0u : 1u);
  }
  g_ui = savedUi;
}

// A reindex takes the next logs' messages from walks ahead of their
// rebuilds: every file it writes is the one a reindex walking each log in
// place writes (plain, scrambled, news and mail folders with their id lists).
TEST_F(ReindexTest, LogsWalkedAheadGiveTheFilesOfWalksInPlace) {
  if (WalkAheadWorkers() == 0) SKIP_WITHOUT_TOOL("a second processor");
  MakeService("net");
  MakeDir("quorl\\chat");
  MakeDir("net\\comp");
  MakeDir("net\\mail");
  struct Log {
    const char* file;
    const char* folder;
    bool scrambled;
  };
  const Log logs[] = {
      {"quorl\\chat\\general.C", kGeneral, true},   {"quorl\\chat\\other", "quorl:chat/other", false},
      {"quorl\\chat\\third", "quorl:chat/third", false}, {"net\\comp\\lang", "net:comp/lang", false},
      {"net\\mail\\inbox", "net:mail/inbox", false},
  };
  for (size_t k = 0; k < std::size(logs); ++k) {
    std::vector<Msg> messages;
    for (long n = 1; n <= 40 + static_cast<long>(k) * 13; ++n) messages.push_back({n, static_cast<int>(n % 9), n % 3 ? n - 1 : 0});
    const std::string log = LogOf(logs[k].folder, messages);
    WriteLog(logs[k].file, logs[k].scrambled ? Scramble(log) : log);
  }
  auto written = [&] {
    std::map<std::string, std::string> files;
    for (const Log& log : logs) {
      std::string base = Path(log.file);
      const size_t dot = base.find_last_of('.');
      if (dot != std::string::npos && dot > base.find_last_of('\\')) base.erase(dot);
      for (const char* extension : {".ind", ".thr", ".id"}) files[base + extension] = ReadWholeFile(base + extension);
    }
    for (const auto& [name, rec] : ReadConf())
      files[name] = std::to_string(rec.first) + "-" + std::to_string(rec.last) + " " + std::to_string(rec.flags);
    return files;
  };
  g_rebuildWalk.threads = 1;
  ASSERT_EQ(RebuildMessageBase(false), 1) << AllStatus();
  g_rebuildWalk = RebuildWalkSettings();
  const std::map<std::string, std::string> inPlace = written();
  ASSERT_FALSE(inPlace.at(Path("net\\mail\\inbox.id")).empty());

  const long taken = WalksAheadTaken();
  ASSERT_EQ(RebuildMessageBase(false), 1) << AllStatus();
  EXPECT_EQ(WalksAheadTaken() - taken, static_cast<long>(std::size(logs)));
  EXPECT_EQ(written(), inPlace);

  // A reindex writes the thread files in place (no index refers to them
  // meanwhile), and the index of a folder that had none; an open outside it
  // writes both through a file beside each. The bytes are the same, and
  // neither leaves a file beside the log.
  ASSERT_EQ(rdconf(0), 1);
  for (const Log& log : logs) {
    std::string base = Path(log.file);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > base.find_last_of('\\')) base.erase(dot);
    ASSERT_TRUE(DeleteFileA((base + ".ind").c_str())) << base;
    lstrcpynA(g_topic.openName, log.folder, sizeof g_topic.openName);
    ASSERT_EQ(logopen(), 1) << log.folder;
    logclose();
    EXPECT_EQ(ReadWholeFile(base + ".thr"), inPlace.at(base + ".thr")) << log.folder;
    EXPECT_EQ(ReadWholeFile(base + ".ind"), inPlace.at(base + ".ind")) << log.folder;
    for (const char* left : {".thr~", ".ind~", ".id~"}) EXPECT_FALSE(FileExists(base + left)) << base << left;
  }
}

// Every file a reindex writes, byte for byte, as this program has always
// written them for the same logs: a change to how the reindex reaches its
// files must leave the folder list, the indexes, the thread files and the id
// lists alike. The logs carry fixed dates; the figures are each file's FNV-1a.
uint64_t Fnv1a(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

void HashFilesBelow(const std::string& top, const std::string& relative, std::map<std::string, uint64_t>& out) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((top + relative + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      HashFilesBelow(top, relative + name + "\\", out);
    else
      out[relative + name] = Fnv1a(ReadWholeFile(top + relative + name));
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

TEST_F(ReindexTest, TheFilesWrittenAreTheSameBytesAsEver) {
  MakeService("net");
  MakeDir("quorl\\chat");
  MakeDir("quorl\\chat\\deep");
  MakeDir("net\\comp");
  MakeDir("net\\mail");
  struct Log {
    const char* file;
    const char* folder;
    bool scrambled;
    int messages;
  };
  const Log logs[] = {
      {"quorl\\chat\\general", "quorl:chat/general", false, 60},
      {"quorl\\chat\\other.C", "quorl:chat/other", true, 25},
      {"quorl\\chat\\deep\\down", "quorl:chat/deep/down", false, 7},
      {"net\\comp\\lang", "net:comp/lang", false, 40},
      {"net\\mail\\inbox", "net:mail/inbox", false, 12},
  };
  for (const Log& log : logs) {
    std::string bytes;
    for (long n = 1; n <= log.messages; ++n) {
      char date[64];
      std::snprintf(date, sizeof date, "Mon, %02ld Jan 2024 %02ld:%02ld:00 +0000", 1 + n % 28, n % 24, n % 60);
      const std::string body = "Subject: " + std::string(n % 3 ? "Re: " : "") + "topic " + std::to_string(n / 3) +
                               "\nMessage-ID: <" + std::to_string(n) + "." + log.folder + "@example.org>\n\nText of " +
                               std::to_string(n) + ".\n";
      bytes += SeparatorMessage(log.folder, n, "poster" + std::to_string(n % 5), date, body,
                                n % 4 ? "Comment to " + std::to_string(n - 1) + "." : "");
    }
    WriteLog(log.file, log.scrambled ? Scramble(bytes) : bytes);
  }
  WriteLog("quorl\\chat\\empty", "");
  std::map<std::string, uint64_t> expected = {
      {"conf.lck", 0x14650fb0739d0383ull},  // the folder list's lock, empty
      {"conf.ww", 0x8a12458cba528080ull},
      {"confnew.ww", 0x14650fb0739d0383ull},
      {"confww.bak", 0x8a12458cba528080ull},
      {"net\\comp\\lang", 0x97879c39d5eaad43ull},
      {"net\\comp\\lang.id", 0x89553f2d1d4e866eull},
      {"net\\comp\\lang.ind", 0x857dfd104d11c94bull},
      {"net\\comp\\lang.thr", 0x2975a5d2463e9454ull},
      {"net\\mail\\inbox", 0x7750efb59149fe5bull},
      {"net\\mail\\inbox.id", 0x7fd960538c869826ull},
      {"net\\mail\\inbox.ind", 0x8c0415ff64f5baadull},
      {"net\\mail\\inbox.thr", 0x7cec69f9ba654f2full},
      {"net\\net.cnf", 0x14650fb0739d0383ull},
      {"quorl\\chat\\deep\\down", 0x8edd7a5bd620fba6ull},
      {"quorl\\chat\\empty", 0x14650fb0739d0383ull},
      {"quorl\\chat\\general", 0x1edd2ac611e7dccdull},
      {"quorl\\chat\\general.ind", 0x11b15188d185f318ull},
      {"quorl\\chat\\general.thr", 0x4414ba23e28e8a97ull},
      {"quorl\\chat\\other.C", 0x51abd2c5ece404ecull},
      {"quorl\\chat\\other.ind", 0xd56fa3f93fd7871aull},
      {"quorl\\chat\\other.thr", 0xb55d90b3b552db25ull},
      {"quorl\\quorl.cnf", 0x14650fb0739d0383ull},
  };
  // A second reindex finds every index of the first and carries it over.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(RebuildMessageBase(false), 1) << AllStatus();
    std::map<std::string, uint64_t> files;
    HashFilesBelow(dir_, "", files);
    // The first run has no list before it to keep as the backup.
    std::map<std::string, uint64_t> wanted = expected;
    if (run == 0) wanted.erase("confww.bak");
    for (const auto& [name, hash] : wanted) {
      const auto found = files.find(name);
      if (found == files.end())
        ADD_FAILURE() << "run " << run << ": " << name << " is missing";
      else
        EXPECT_EQ(found->second, hash) << "run " << run << ": " << name << " differs";
    }
    for (const auto& [name, hash] : files) EXPECT_EQ(wanted.count(name), 1u) << "run " << run << ": " << name << " is new";
  }
}

// A folder without an index gets its new one written in place. Stopped half
// way, that write leaves an index cut short beside no old one: the next
// reindex ends as one that was never stopped, and an open outside a reindex
// rebuilds it too.
TEST_F(ReindexTest, AnIndexCutShortInItsWriteIsRebuiltWhole) {
  MakeDir("quorl\\chat");
  std::vector<Msg> messages;
  for (long n = 1; n <= 300; ++n) messages.push_back({n, static_cast<int>(n % 7), n % 4 ? n - 1 : 0});
  WriteLog("quorl\\chat\\general", LogOf(kGeneral, messages));
  WriteLog("quorl\\chat\\other", LogOf("quorl:chat/other", {{1, 1}, {2, 1, 1}}));
  ASSERT_EQ(RebuildMessageBase(false), 1) << AllStatus();
  const std::string index = Path("quorl\\chat\\general.ind");
  const std::string whole = ReadWholeFile(index), thread = ReadWholeFile(Path("quorl\\chat\\general.thr"));
  const auto conf = ReadConf();
  ASSERT_GT(whole.size(), 1000u);

  for (size_t cut : {size_t{0}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    WriteWholeFile(index, whole.substr(0, cut));
    ASSERT_EQ(RebuildMessageBase(false), 1) << AllStatus();
    EXPECT_EQ(ReadWholeFile(index), whole);
    EXPECT_EQ(ReadWholeFile(Path("quorl\\chat\\general.thr")), thread);
    EXPECT_FALSE(FileExists(Path("quorl\\chat\\general.ond")));
    const auto after = ReadConf();
    ASSERT_EQ(after.size(), conf.size());
    EXPECT_EQ(after.at(kGeneral).first, conf.at(kGeneral).first);
    EXPECT_EQ(after.at(kGeneral).last, conf.at(kGeneral).last);

    WriteWholeFile(index, whole.substr(0, cut));
    lstrcpynA(g_topic.openName, kGeneral, sizeof g_topic.openName);
    ASSERT_EQ(logopen(), 1);
    EXPECT_EQ(LogCva.Count(), 300);
    logclose();
    EXPECT_EQ(ReadWholeFile(index), whole);
  }
}

#ifdef IMPORT32_EXE
TEST_F(ReindexTest, AFaultyIndexIsRebuiltByTheImportProgram) {
  MakeDir("quorl\\chat");
  // Message 5 claims to comment on a later message; the log is out of order.
  WriteLog("quorl\\chat\\general", LogOf(kGeneral, {{5, 2, 6}, {3, 3}, {6, 1, 3}}));
  ASSERT_EQ(RebuildMessageBase(false), 1);
  std::string status = AllStatus();
  EXPECT_NE(status.find("File quorl\\chat\\general has errors:\r\n"), std::string::npos) << status;
  EXPECT_NE(status.find("Index error: message 5 claims to be a comment to message 6\r\n"), std::string::npos);
  EXPECT_NE(status.find("-- Errors fixed by Message Import\r\n"), std::string::npos)
      << status << ReadWholeFile(Path("import.log"));
  std::string log = ReadWholeFile(Path("quorl\\chat\\general"));
  EXPECT_LT(log.find("#3,"), log.find("#5,"));
  EXPECT_LT(log.find("#5,"), log.find("#6,"));
  EXPECT_FALSE(FileExists(Path("quorl\\chat\\general.tmp")));
  auto conf = ReadConf();
  EXPECT_EQ(conf[kGeneral].first, 3);
  EXPECT_EQ(conf[kGeneral].last, 6);
}
#endif

TEST_F(ReindexTest, WithoutImportOkTheLogIsPutBack) {
  MakeDir("quorl\\chat");
  std::string bytes = LogOf(kGeneral, {{5, 2, 6}, {6, 1}});
  WriteLog("quorl\\chat\\general", bytes);
  g_maintenanceHooks.runAndWait = [](const char*) { return true; };  // the program does nothing
  ASSERT_EQ(RebuildMessageBase(false), 1);
  EXPECT_NE(AllStatus().find("-- ERROR: file"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(Path("quorl\\chat\\general")), bytes);
  EXPECT_FALSE(FileExists(Path("quorl\\chat\\general.tmp")));
  // Nor is the copy left queued for the program.
  EXPECT_EQ(ReadWholeFile(Path("import.dat")).find("general.tmp"), std::string::npos);
}

TEST_F(ReindexTest, ACancelledReindexPutsTheOldListBack) {
  MakeDir("quorl\\chat");
  WriteLog("quorl\\chat\\general", LogOf(kGeneral, {{1, 1}}));
  WriteConf({MakeConf(kGeneral, "quorl\\chat\\general"), MakeConf("quorl:x/y", "quorl\\x\\y")});
  std::string before = ReadWholeFile(Path("conf.ww"));
  g_maintenanceHooks.dieAt = [](const char* point) {
    if (!std::strcmp(point, "scan")) g_app.cancelTask = true;
  };
  g_app.unattended = false;
  EXPECT_EQ(RebuildMessageBase(false), 0);
  EXPECT_EQ(ReadWholeFile(Path("conf.ww")), before);
  ASSERT_FALSE(Recorded().boxes.empty());
  EXPECT_NE(Recorded().boxes.back().find("put back"), std::string::npos) << Recorded().boxes.back();
}

// A full disk (here a backup that cannot be written) stops an unattended
// reindex before it changes anything, and the run's exit code says so.
TEST_F(ReindexTest, AnUnattendedReindexThatCannotKeepItsBackupFailsAndChangesNothing) {
  MakeDir("quorl\\chat");
  WriteLog("quorl\\chat\\general", LogOf(kGeneral, {{1, 1}}));
  WriteConf({MakeConf(kGeneral, "quorl\\chat\\general"), MakeConf("quorl:x/y", "quorl\\x\\y")});
  const std::string before = ReadWholeFile(Path("conf.ww"));
  MakeDir("confww.bak");  // no file can take its place
  g_app.unattended = true;
  g_app.jobFailed = false;
  EXPECT_EQ(RebuildMessageBase(false), 0);
  EXPECT_TRUE(g_app.jobFailed) << "the unattended run would have ended with 0";
  g_app.jobFailed = false;
  EXPECT_EQ(ReadWholeFile(Path("conf.ww")), before);
  EXPECT_FALSE(FileExists(Path("confww.bak~")));
}

TEST_F(ReindexTest, ASecondClaimFindsTheBaseHeld) {
  ASSERT_EQ(ClaimMessageBase(), 1);
  // Another instance: the held "usrlock" cannot be opened.
  HANDLE other =
      CreateFileA(Path("usrlock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
}

// A claim that listed the users it waited for closes that list once they
// have gone; one that did not wait opens nothing and closes nothing.
TEST_F(ReindexTest, AClaimThatWaitedForUsersClosesItsList) {
  static HANDLE other;
  static int questions, closes;
  questions = closes = 0;
  g_app.unattended = false;
  lstrcpynA(g_app.userName, "demo", sizeof g_app.userName);
  g_ui.closeStatusWindow = [] { ++closes; };
  ASSERT_EQ(ClaimMessageBase(), 1);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(StatusLines().empty());
  ReleaseMessageBase();

  other = CreateFileA(Path("Alice.ulk").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    EXPECT_STREQ(text, "Continue waiting ?");
    ++questions;
    CloseHandle(other);  // alice logs off meanwhile
    return IDYES;
  };
  EXPECT_EQ(ClaimMessageBase(), 1);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(StatusLines(), (std::vector<std::string>{"Waiting for all users to log off\r\n",
                                                     "Users currently logged on:\r\n", "  alice\r\n"}));
  g_app.userName[0] = 0;
}

TEST_F(ReindexTest, CopyFileSwapsHalvesAndKeepsTheSourceOnFailure) {
  WriteWholeFile(Path("a"), "AB\r\n");
  ASSERT_EQ(copyfile(Path("a").c_str(), Path("b").c_str()), 1);
  EXPECT_FALSE(FileExists(Path("a")));
  EXPECT_EQ(ReadWholeFile(Path("b")), Scramble("AB\r\n"));
  // A destination that cannot be made leaves the source alone.
  EXPECT_EQ(copyfile(Path("b").c_str(), Path("missing\\dir\\c").c_str()), 0);
  EXPECT_TRUE(FileExists(Path("b")));
}

// ---- folder names the file names cannot spell ----

// The log's file name differs from its folder's name: dots, capitals, blanks
// (stored as "_", as a log's header line holds no blank) and characters no
// file name can hold.
struct NamedFolder {
  const char* name;
  const char* base;
};
const NamedFolder kOddNames[] = {
    {"net:comp/lang.c", "net\\comp\\lang_c"},
    {"quorl:Chat/General_Talk", "quorl\\chat\\general_t"},
    {"quorl:chat/what?*", "quorl\\chat\\what__"},
    {"quorl:chat/plain", "quorl\\chat\\plain"},
};

class ReindexNamesTest : public MaintFixture {
 protected:
  void SetUp() override {
    MaintFixture::SetUp();
    MakeService("net");
    MakeDir("net\\comp");
    MakeDir("quorl\\chat");
    savedUi_ = g_ui;
  }
  void TearDown() override {
    g_ui = savedUi_;
    g_app.userName[0] = 0;
    g_topic.openName[0] = 0;
    MaintFixture::TearDown();
  }
  // The logs (one old message a prune takes), conf.ww (`selected` marks each
  // folder), and the user "demo" who reads every folder.
  void Fixture(bool selected) {
    std::vector<ConfRec> recs;
    for (const NamedFolder& f : kOddNames) {
      WriteLog(f.base, LogOf(f.name, {{1, 100}, {2, 1}, {3, 1}}));
      DeleteFileA(Path((std::string(f.base) + ".ind").c_str()).c_str());
      ConfRec rec = MakeConf(f.name, f.base, 1, 3);
      rec.selected = selected;
      recs.push_back(rec);
    }
    WriteConf(recs);
    VirtualArray mine("demo", sizeof(ConfRec));
    for (ConfRec rec : recs) {
      rec.selected = 0;
      rec.readMark = 2;
      rec.waiting = 1;
      mine.Append(&rec);
    }
    SortConfList(mine);
    FILE* user = std::fopen(Path("demo.usr").c_str(), "wb");
    ASSERT_TRUE(user);
    ASSERT_TRUE(WriteUserFolders(user, mine, "demo", "secret"));
    std::fclose(user);
    lstrcpynA(g_app.userName, "demo", sizeof g_app.userName);
    g_userFileName[0] = 0;
  }
  // Every folder under its own name, with its own log, and no other.
  void ExpectListedByName(const std::map<std::string, ConfRec>& conf) {
    EXPECT_EQ(conf.size(), std::size(kOddNames));
    for (const NamedFolder& f : kOddNames) {
      auto found = conf.find(f.name);
      if (found == conf.end()) {
        ADD_FAILURE() << f.name << " is not listed\n" << AllStatus();
        continue;
      }
      EXPECT_STREQ(found->second.baseName, f.base) << f.name;
    }
  }
  // The user's list after a log-in, and as the folder file keeps it.
  void ExpectUserKeepsEveryFolder() {
    ASSERT_EQ(rduconf(), 1);
    for (const NamedFolder& f : kOddNames) {
      SmartPointer found;
      ASSERT_TRUE(findconf(found, f.name)) << f.name;
      const auto* rec = static_cast<const ConfRec*>(found.element);
      EXPECT_EQ(rec->flags & CONF_RESIGNED, 0u) << f.name;
      EXPECT_EQ(rec->readMark, 2) << f.name;
      found.Detach();
    }
    ASSERT_EQ(wtuconf(), 1);
    FILE* user = std::fopen(Path("demo.usr").c_str(), "rb");
    ASSERT_TRUE(user);
    VirtualArray mine("demo back", sizeof(ConfRec));
    UserFileHead head = {};
    ASSERT_EQ(ReadUserFolders(user, mine, &head), USERFILE_OK);
    std::fclose(user);
    std::vector<std::string> names = NamesOf(mine);
    for (const NamedFolder& f : kOddNames)
      EXPECT_NE(std::find(names.begin(), names.end(), f.name), names.end()) << f.name << " left demo.usr";
  }
  UiSeams savedUi_;
};

TEST_F(ReindexNamesTest, ReindexAndPruneKeepTheListedNameOfEveryScope) {
  static int s_scope;
  g_ui.dialogBox = [](HINSTANCE, const char*, HWND, DLGPROC, LPARAM) -> INT_PTR { return s_scope; };
  for (int scope : {kScopeAll, kScopeSelected, kScopeCurrent}) {
    SCOPED_TRACE("scope " + std::to_string(scope));
    s_scope = scope;
    Fixture(scope == kScopeSelected);
    if (scope == kScopeCurrent) lstrcpynA(g_topic.openName, kOddNames[0].name, sizeof g_topic.openName);
    ASSERT_EQ(RebuildMessageBase(scope != kScopeAll), 1) << AllStatus();
    auto conf = ReadConf();
    ExpectListedByName(conf);
    EXPECT_EQ(conf[kOddNames[0].name].last, 3) << AllStatus();
    ExpectUserKeepsEveryFolder();

    PruneMessageBase(false);
    conf = ReadConf();
    ExpectListedByName(conf);
    // The prune took message 1 of each folder.
    EXPECT_EQ(conf[kOddNames[0].name].first, 2) << AllStatus();
    ExpectUserKeepsEveryFolder();
    g_topic.openName[0] = 0;
  }
}

// A damaged conf.ww is what a reindex is for: the list comes back from the
// logs under the names the last good list gave them, and neither the damaged
// file nor that list is lost.
TEST_F(ReindexNamesTest, ADamagedListIsKeptAsideAndRebuiltUnderItsNames) {
  Fixture(false);
  std::string good = ReadWholeFile(Path("conf.ww"));
  WriteWholeFile(Path("confww.bak"), good);
  // A count of 40 folders with the records of one.
  std::string damaged = good.substr(0, 6) + std::string("\x28\x00\x00\x00", 4) + good.substr(10, 160);
  WriteWholeFile(Path("conf.ww"), damaged);
  WriteWholeFile(Path("conf.bad"), "an earlier damaged list");
  g_app.userName[0] = 0;  // as "/build" runs it, before anyone logs in

  ASSERT_EQ(RebuildMessageBase(false), 1) << AllStatus();
  ExpectListedByName(ReadConf());
  EXPECT_EQ(ReadWholeFile(Path("conf1.bad")), damaged);
  EXPECT_EQ(ReadWholeFile(Path("conf.bad")), "an earlier damaged list");
  EXPECT_EQ(ReadWholeFile(Path("confww.bak")), good);
  EXPECT_TRUE(Recorded().boxes.empty()) << Recorded().boxes.front();

  // Without any list that reads, the users' folder files still know the names.
  WriteWholeFile(Path("conf.ww"), damaged);
  DeleteFileA(Path("confww.bak").c_str());
  ASSERT_EQ(RebuildMessageBase(false), 1) << AllStatus();
  ExpectListedByName(ReadConf());
  EXPECT_EQ(ReadWholeFile(Path("conf2.bad")), damaged);
}

TEST_F(ReindexNamesTest, TheDamagedListBoxNamesTheBackupWhenThereIsOne) {
  WriteWholeFile(Path("conf.ww"), std::string("\0\0\0\0\xFF\xFF\x05\0\0\0", 10) + "short");
  g_app.unattended = false;
  EXPECT_EQ(rdconf(0), 0);
  ASSERT_EQ(Recorded().boxes.size(), 1u);
  EXPECT_NE(Recorded().boxes[0].find("damaged"), std::string::npos);
  EXPECT_EQ(Recorded().boxes[0].find("confww.bak"), std::string::npos) << "there is none";

  WriteWholeFile(Path("confww.bak"), std::string("\0\0\0\0\xFF\xFF\0\0\0\0", 10));
  EXPECT_EQ(rdconf(0), 0);
  ASSERT_EQ(Recorded().boxes.size(), 2u);
  EXPECT_NE(Recorded().boxes[1].find(Path("confww.bak")), std::string::npos) << Recorded().boxes[1];

  // Unattended, nobody could answer it: the debug log has it instead.
  g_app.unattended = true;
  EXPECT_EQ(rdconf(0), 0);
  EXPECT_EQ(Recorded().boxes.size(), 2u);
  // An empty file is an empty list, as a new message base starts.
  WriteWholeFile(Path("conf.ww"), "");
  EXPECT_EQ(rdconf(0), 1);
  EXPECT_FALSE(ConfListDamaged());
}

// ---- prune ----

class PruneTest : public MaintFixture {
 protected:
  void SetUp() override {
    MaintFixture::SetUp();
    MakeDir("quorl\\chat");
  }
  // Lists the folders in conf.ww and reads it back held, as the command does.
  void Folders(const std::vector<std::pair<const char*, std::string>>& folders) {
    std::vector<ConfRec> recs;
    for (auto& [name, bytes] : folders) {
      std::string topic = std::string(name).substr(std::string(name).find('/') + 1);
      std::string base = "quorl\\chat\\" + topic;
      WriteLog(base.c_str(), bytes);
      recs.push_back(MakeConf(name, base.c_str(), 0, 0));
    }
    WriteConf(recs);
  }
  void Settings(int defaultDays, bool purge, const char* archive) {
    ReadPruneSettings();
    g_pruneSettings.defaultDays = defaultDays;
    g_pruneSettings.purge = purge;
    g_pruneSettings.firstPrune = false;
    lstrcpynA(g_pruneSettings.fileName, archive, sizeof g_pruneSettings.fileName);
    WritePruneSettings();
  }
  void MarkForDeletion(const char* name, long number, uint16_t mark = kMsgMarkedForDeletion) {
    lstrcpynA(g_topic.openName, name, sizeof g_topic.openName);
    ASSERT_EQ(rdconf(0), 1);
    ASSERT_EQ(logopen(), 1);
    int slot = msgindex(number, 1);
    ASSERT_GE(slot, 0);
    static_cast<MsgIndexRec*>(LogCva.At(slot))->flags |= mark;
    g_topic.indexChanged = true;
    logclose();
    ASSERT_EQ(wtconf(), 1);
  }
};

TEST_F(PruneTest, RulesDaysKeepTheLastMessageArchiveAndPurge) {
  const std::string general = LogOf(kGeneral, {{1, 100}, {2, 90, 1}, {3, 1}, {4, 2, 3}, {5, 60}});
  const std::string never = LogOf("quorl:chat/never", {{1, 400}, {2, 300}});
  const std::string deleting = LogOf("quorl:chat/deleting", {{1, 400}, {2, 300}, {3, 200}});
  const std::string dormant = LogOf("quorl:chat/dormant", {{9, 50}});
  Folders({{kGeneral, general},
           {"quorl:chat/never", never},
           {"quorl:chat/deleting", deleting},
           {"quorl:chat/dormant", dormant}});
  // The prefix entry stands first; the exact entry still wins for "general".
  WriteWholeFile(Path("conf.pru"),
                 "quorl:chat 10\nquorl:chat/general 5\nquorl:chat/never -2\nquorl:chat/deleting -1\n");
  Settings(30, true, "arc_%s_%c.txt");
  MarkForDeletion("quorl:chat/deleting", 2);

  PruneMessageBase(false);

  // general: thread 1-2 is old; 3-4 is young; 5 is old but the last message.
  EXPECT_EQ(ReadWholeFile(Path("quorl\\chat\\general")),
            MessageText(kGeneral, {3, 1}) + MessageText(kGeneral, {4, 2, 3}) + MessageText(kGeneral, {5, 60}));
  EXPECT_EQ(ReadWholeFile(Path("quorl\\chat\\never")), never);
  EXPECT_EQ(ReadWholeFile(Path("quorl\\chat\\deleting")),
            MessageText("quorl:chat/deleting", {1, 400}) + MessageText("quorl:chat/deleting", {3, 200}));
  EXPECT_FALSE(FileExists(Path("quorl\\chat\\dormant")));

  // Each dropped message once, in log form, after its service's line; the
  // folders' stretches in the order of the list.
  std::string archive = ReadWholeFile(Path("arc_quorl_chat.txt"));
  const std::string stretches[] = {
      "\r\n#pragma service=quorl\r\n" + MessageText(kGeneral, {1, 100}) + MessageText(kGeneral, {2, 90, 1}),
      "\r\n#pragma service=quorl\r\n" + MessageText("quorl:chat/deleting", {2, 300}),
      "\r\n#pragma service=quorl\r\n" + MessageText("quorl:chat/dormant", {9, 50})};
  size_t total = 0;
  for (const std::string& stretch : stretches) {
    size_t at = archive.find(stretch);
    EXPECT_NE(at, std::string::npos) << archive;
    if (at != std::string::npos) {
      EXPECT_EQ(archive.find(stretch, at + 1), std::string::npos);
    }
    total += stretch.size();
  }
  EXPECT_EQ(archive.size(), total) << archive;

  auto conf = ReadConf();
  EXPECT_EQ(conf.count("quorl:chat/dormant"), 0u);
  EXPECT_EQ(conf[kGeneral].first, 3);
  EXPECT_EQ(conf[kGeneral].last, 5);
  EXPECT_EQ(conf["quorl:chat/deleting"].first, 1);
  EXPECT_EQ(conf["quorl:chat/deleting"].last, 3);
  EXPECT_NE(AllStatus().find("Removing 'quorl:chat/dormant'\r\n"), std::string::npos);
  for (const char* left : {"prune.tmp", "prune.arc", "prune.jnl"}) EXPECT_FALSE(FileExists(Path(left))) << left;
}

// A log of several megabytes, read in blocks: messages that straddle a block's
// end, one larger than a block (kept and dropped), and a last message without
// a line end each land whole, once, in their place.
TEST_F(PruneTest, ALargeLogGoesWholeIntoTheKeptLogAndTheArchive) {
  const std::string folder = "quorl:chat/large";
  std::string kept, dropped, log;
  const long count = 1500;
  for (long n = 1; n <= count; ++n) {
    const bool old = n % 3 == 1 && n != count;
    std::string body = "Subject: message " + std::to_string(n) + "\n\n";
    const size_t size = n == 700 || n == 701 ? (3u << 19) : 1500 + size_t(n % 37) * 13;
    while (body.size() < size) body += "Line " + std::to_string(body.size()) + " of the message's text.\n";
    std::string m = SeparatorMessage(folder, n, "ann", DaysAgo(old ? 200 : 1), body);
    if (n == count) m.pop_back();
    log += m;
    (old ? dropped : kept) += m;
  }
  kept += "\r\n";
  Folders({{folder.c_str(), log}});
  Settings(30, false, "arc_%s.txt");

  PruneMessageBase(false);

  const std::string left = ReadWholeFile(Path("quorl\\chat\\large"));
  EXPECT_EQ(left.size(), kept.size());
  EXPECT_TRUE(left == kept);
  const std::string archive = ReadWholeFile(Path("arc_quorl.txt"));
  EXPECT_EQ(archive.size(), dropped.size() + 25);
  EXPECT_TRUE(archive == "\r\n#pragma service=quorl\r\n" + dropped);
  auto conf = ReadConf();
  EXPECT_EQ(conf[folder].first, 2);
  EXPECT_EQ(conf[folder].last, count);
}

// The pass writes the new log's index and thread file from the kept
// messages' records; they must be what reading the new log gives, byte for
// byte: threads, a message marked for deletion and one marked to keep, a
// message larger than the pass's read block, a last message without a line
// end, a scrambled folder and a log out of number order.
TEST_F(PruneTest, TheIndexWrittenFromTheKeptMessagesIsTheRebuiltOne) {
  struct Folder {
    const char* name;
    const char* base;
    uint32_t flags;
    std::string log;
  };
  std::string huge = "Subject: a large one\n\n";
  while (huge.size() < (3u << 19)) huge += "Line " + std::to_string(huge.size()) + " of a large message.\n";
  std::string unended = MessageText(kGeneral, {9, 1, 6});
  unended.pop_back();
  const Folder folders[] = {
      {kGeneral, "quorl\\chat\\general", 0,
       LogOf(kGeneral, {{1, 100}, {2, 90, 1}, {3, 1}, {4, 2, 3}, {5, 60}, {6, 1, 4}}) +
           SeparatorMessage(kGeneral, 7, "bo", DaysAgo(2), huge, "Comment to 6.") +
           LogOf(kGeneral, {{8, 70}}) + unended},
      {"quorl:chat/secret", "quorl\\chat\\secret.c", CONF_SCRAMBLED,
       Scramble(LogOf("quorl:chat/secret", {{1, 100}, {2, 1}, {3, 1, 2}, {4, 80, 1}}))},
      {"quorl:chat/jumbled", "quorl\\chat\\jumbled", 0,
       LogOf("quorl:chat/jumbled", {{8, 80, 9}, {7, 70}, {9, 1}, {10, 2, 9}, {6, 90}})},
  };
  auto prune = [&](bool fromKept) {
    std::map<std::string, std::string> out;
    for (const char* f : {"arc_quorl.txt", "conf.pru"}) DeleteFileA(Path(f).c_str());
    std::vector<ConfRec> recs;
    for (const Folder& f : folders) {
      for (const char* ext : {".ind", ".thr", ".ond"})
        DeleteFileA(WithExtension(Path(f.base), ext).c_str());
      WriteLog(f.base, f.log);
      recs.push_back(MakeConf(f.name, f.base, 0, 0, f.flags));
    }
    WriteConf(recs);
    Settings(30, false, "arc_%s.txt");
    // Every folder opened once, so each has an index before the prune.
    for (const Folder& f : folders) MarkForDeletion(f.name, f.name == folders[2].name ? 8 : 1, 0);
    MarkForDeletion(kGeneral, 3);
    MarkForDeletion(kGeneral, 5, kMsgKeep);
    MarkForDeletion(kGeneral, 8, kMsgRead | kMsgUnreadLock);
    MarkForDeletion("quorl:chat/jumbled", 9, kMsgKeep);
    g_lastRebuildTimes.walk = -1;
    g_pruneIndexFromKept = fromKept;
    PruneMessageBase(false);
    g_pruneIndexFromKept = true;
    out["rebuilt"] = g_lastRebuildTimes.walk >= 0 ? "yes" : "no";
    auto conf = ReadConf();
    for (const Folder& f : folders) {
      for (const char* ext : {"", ".ind", ".thr", ".ond"}) {
        std::string path = ext[0] ? WithExtension(Path(f.base), ext) : Path(f.base);
        out[f.base + std::string(ext)] = FileExists(path) ? ReadWholeFile(path) : "(none)";
      }
      const ConfRec& r = conf[f.name];
      out[std::string(f.name) + " numbers"] = std::to_string(r.first) + " " + std::to_string(r.last) + " " +
                                               std::to_string(r.readMark) + " " + std::to_string(r.waiting);
    }
    out["archive"] = ReadWholeFile(Path("arc_quorl.txt"));
    return out;
  };
  auto rebuilt = prune(false);
  auto written = prune(true);
  EXPECT_EQ(rebuilt["rebuilt"], "yes");
  EXPECT_EQ(written["rebuilt"], "no") << "the pass read a new log again";
  rebuilt.erase("rebuilt");
  written.erase("rebuilt");
  for (auto& [file, bytes] : rebuilt) {
    EXPECT_TRUE(written[file] == bytes) << file << ": " << written[file].size() << " bytes against " << bytes.size();
  }
  // The prune did its work: each folder lost messages, and their marks stayed.
  EXPECT_EQ(rebuilt[std::string(kGeneral) + " numbers"].substr(0, 4), "4 9 ");
  EXPECT_NE(rebuilt["quorl\\chat\\general.ind"], "(none)");
  EXPECT_NE(rebuilt["quorl\\chat\\general"].find("large message"), std::string::npos);
  EXPECT_EQ(rebuilt["quorl:chat/jumbled numbers"].substr(0, 5), "8 10 ");
  EXPECT_EQ(rebuilt["quorl:chat/secret numbers"].substr(0, 4), "2 4 ");
  for (std::string f : {"quorl\\chat\\general", "quorl\\chat\\jumbled"}) {
    TopicIndexHeader header;
    VirtualArray index("i", sizeof(IndexRec)), cva("c", sizeof(MsgIndexRec), CompareMsgNumbers);
    MemoryLog file;
    file.bytes = written[f + ".ind"];
    ASSERT_EQ(ReadTopicIndex(file.Source(), TopicIndexArrays{&index, &cva, nullptr}, &header), kIndexRead) << f;
    bool keptMark = false;
    for (int s = 0; s < cva.Count(); ++s) keptMark |= (static_cast<MsgIndexRec*>(cva.At(s))->flags & kMsgKeep) != 0;
    EXPECT_TRUE(keptMark) << f << ": the keep mark was not carried over";
  }
}

// A malformed conf.pru stops the prune; the user learns why: in a box, or in
// a run nobody watches where such a run reports, its status lines.
TEST_F(PruneTest, AFormatErrorPrunesNothingAndSaysSo) {
  const std::string general = LogOf(kGeneral, {{1, 100}, {2, 1}});
  for (bool unattended : {false, true}) {
    SCOPED_TRACE(unattended ? "unattended" : "attended");
    Folders({{kGeneral, general}});
    WriteWholeFile(Path("conf.pru"), "quorl:chat/general\n");
    Settings(5, false, "");
    Recorded() = UiRecord{};
    StatusLines().clear();
    g_app.unattended = unattended;
    Recorded().answer = IDYES;
    PruneMessageBase(false);
    g_app.unattended = false;
    EXPECT_EQ(ReadWholeFile(Path("quorl\\chat\\general")), general);
    bool boxed = false;
    for (const std::string& box : Recorded().boxes) boxed |= box.find("format error in CONF.PRU") != std::string::npos;
    EXPECT_EQ(boxed, !unattended);
    if (unattended) {
      EXPECT_NE(AllStatus().find("There is a format error in CONF.PRU\r\n"), std::string::npos) << AllStatus();
    }
  }
}

// A message to keep that cannot be read from the log (here the log's handle
// turned into one that cannot read, as a failing disk would) stops the
// folder's prune, which changes nothing; the user is told which file could
// not be read.
TEST_F(PruneTest, ALogThatCannotBeReadIsNamedAndLeftAsItWas) {
  const std::string general = LogOf(kGeneral, {{1, 100}, {2, 1}, {3, 1}});
  Folders({{kGeneral, general}});
  Settings(30, false, "");
  static std::string unreadable;
  unreadable = Path("unreadable");
  g_maintenanceHooks.dieAt = [](const char* point) {
    if (std::strcmp(point, "keep") != 0 || !g_topic.log) return;
    int writeOnly = _open(unreadable.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(writeOnly, 0);
    _dup2(writeOnly, _fileno(g_topic.log));
    _close(writeOnly);
  };
  g_app.unattended = false;
  Recorded().answer = IDYES;
  PruneMessageBase(false);
  g_app.unattended = true;
  EXPECT_EQ(ReadWholeFile(Path("quorl\\chat\\general")), general);
  bool named = false;
  for (const std::string& box : Recorded().boxes) {
    EXPECT_EQ(box.find("prune.tmp"), std::string::npos) << box;
    named |= box.rfind("Can't read '", 0) == 0 && box.find("general'") != std::string::npos;
  }
  EXPECT_TRUE(named) << ::testing::PrintToString(Recorded().boxes);
  EXPECT_EQ(Recorded().boxes.back(), "0 messages removed");
}

TEST_F(PruneTest, UnattendedZeroDaysChangesNothing) {
  const std::string general = LogOf(kGeneral, {{1, 100}, {2, 1}});
  Folders({{kGeneral, general}});
  Settings(0, false, "");
  PruneMessageBase(false);
  EXPECT_EQ(ReadWholeFile(Path("quorl\\chat\\general")), general);
  EXPECT_TRUE(Recorded().boxes.empty());
}

// ---- delete and resign ----

using DeleteTest = MaintFixture;

TEST_F(DeleteTest, AConferenceTakesItsTopicsAndOnlyEmptyDirectoriesGo) {
  MakeDir("quorl\\chat");
  MakeDir("quorl\\keep");
  MakeDir("me.ui");
  MakeDir("me.ui\\quorl");
  MakeDir("me.ui\\quorl\\chat");
  for (const char* file :
       {"quorl\\chat\\a", "quorl\\chat\\a.ind", "quorl\\chat\\a.thr", "quorl\\chat\\b", "quorl\\chat\\b.id",
        "quorl\\chat.NAM", "me.ui\\quorl\\chat\\a", "quorl\\keep\\t", "quorl\\keep\\other.txt", "quorl\\keep.NAM"})
    WriteLog(file, "x");
  for (auto rec : {MakeConf("quorl:chat/a", "quorl\\chat\\a"), MakeConf("quorl:chat/b", "quorl\\chat\\b"),
                   MakeConf("quorl:keep/t", "quorl\\keep\\t"), MakeConf("quorl:chatter/x", "quorl\\chatter\\x")})
    Conferences.InsertSorted(&rec);
  WriteWholeFile(Path("conf.pru"), "quorl:chat/a 3\nquorl:keep/t 4\n");

  DeleteFolder("quorl:chat", true);
  EXPECT_EQ(NamesOf(Conferences), (std::vector<std::string>{"quorl:chatter/x", "quorl:keep/t"}));
  for (const char* gone : {"quorl\\chat", "quorl\\chat.NAM", "me.ui\\quorl"})
    EXPECT_FALSE(FileExists(Path(gone))) << gone;
  EXPECT_TRUE(FileExists(Path("me.ui")));
  EXPECT_EQ(ReadWholeFile(Path("conf.pru")), "quorl:keep/t 4\n");

  DeleteFolder("quorl:keep/t", true);
  EXPECT_TRUE(FileExists(Path("quorl\\keep\\other.txt")));
  EXPECT_TRUE(FileExists(Path("quorl\\keep.NAM")));
  EXPECT_FALSE(FileExists(Path("conf.pru")));  // no entry left

  // A base name that leaves the data directory touches nothing there.
  WriteWholeFile(Path("..\\outside_victim"), "keep me");
  auto hostile = MakeConf("quorl:bad/x", "..\\outside_victim");
  Conferences.InsertSorted(&hostile);
  DeleteFolder("quorl:bad/x", true);
  EXPECT_TRUE(FileExists(Path("..\\outside_victim")));
  DeleteFileA(Path("..\\outside_victim").c_str());

  DeleteFolder("quorl:none/x", true);
  EXPECT_EQ(Recorded().status.back(), "No folder 'quorl:none/x'");
}

TEST_F(DeleteTest, ResigningANewsgroupRewritesItsLineInPlace) {
  MakeService("net");
  const std::string before = "comp.lang.c f\r\nrec.arts h\r\nalt.test f\r\n";
  WriteWholeFile(Path("net\\confs.sel"), before);
  EXPECT_EQ(UnsubscribeConfsSel("net", "net:rec/arts"), 1);
  EXPECT_EQ(UnsubscribeConfsSel("net", "net:comp.lang/c"), 1);
  EXPECT_EQ(UnsubscribeConfsSel("net", "net:no/such"), 0);
  std::string after = ReadWholeFile(Path("net\\confs.sel"));
  EXPECT_EQ(after, "comp.lang.c d\r\nrec.arts d\r\nalt.test f\r\n");
  EXPECT_EQ(after.size(), before.size());
}

// ---- statistics ----

using StatsTest = MaintFixture;

TEST_F(StatsTest, LinesAndTotalsFromTheListAndTheIndexes) {
  MakeDir("quorl\\chat");
  WriteLog("quorl\\chat\\general", LogOf(kGeneral, {{1, 1}, {2, 1}, {3, 1}}));
  WriteConf({MakeConf(kGeneral, "quorl\\chat\\general", 0, 0), MakeConf("quorl:chat/missing", "quorl\\chat\\missing")});
  ASSERT_EQ(rdconf(0), 1);
  lstrcpynA(g_topic.openName, kGeneral, sizeof g_topic.openName);
  ASSERT_EQ(logopen(), 1);
  logclose();
  std::vector<std::string> lines;
  StatsTotals totals;
  FillStats(&lines, &totals);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find('\t')), "Quorl:Chat/General");
  EXPECT_NE(lines[0].find("\t1\t3\t3\t1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\t0\t0\t0\t1"), std::string::npos) << lines[1];
  EXPECT_EQ(totals.folders, 2);
  EXPECT_EQ(totals.messages, 3);
  EXPECT_EQ(totals.bytes / 1024, 2u);
}

// A folder never opened since its messages arrived has no index, or an index
// older than its log: its numbers come from the log.
TEST_F(StatsTest, AFolderWithoutACurrentIndexCountsFromItsLog) {
  MakeDir("quorl\\chat");
  const char kFresh[] = "quorl:chat/fresh";
  WriteLog("quorl\\chat\\fresh", LogOf(kFresh, {{4, 1}, {5, 1}, {6, 1}}));
  WriteConf({MakeConf(kFresh, "quorl\\chat\\fresh", 0, 0)});
  std::vector<std::string> lines;
  StatsTotals totals;
  FillStats(&lines, &totals);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\t4\t6\t3\t"), std::string::npos) << lines[0];
  EXPECT_EQ(totals.messages, 3);

  // Opened once, then a message arrives: the log is newer than the index.
  ASSERT_EQ(rdconf(0), 1);
  lstrcpynA(g_topic.openName, kFresh, sizeof g_topic.openName);
  ASSERT_EQ(logopen(), 1);
  logclose();
  ASSERT_TRUE(FileExists(Path("quorl\\chat\\fresh.ind")));
  testfs::AppendToFile(Path("quorl\\chat\\fresh"), MessageText(kFresh, {7, 1}));
  HANDLE log = CreateFileA(Path("quorl\\chat\\fresh").c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  FILETIME later;
  GetSystemTimeAsFileTime(&later);
  ULARGE_INTEGER value = {{later.dwLowDateTime, later.dwHighDateTime}};
  value.QuadPart += 60ull * 10000000ull;
  later = {value.LowPart, value.HighPart};
  SetFileTime(log, nullptr, nullptr, &later);
  CloseHandle(log);
  FillStats(&lines, &totals);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\t4\t7\t4\t"), std::string::npos) << lines[0];
  g_topic.openName[0] = 0;
}

// After a prune the folder list holds the new range, and the messages that
// stay unread still count: a read mark the prune passed by means nothing of
// what is left was read.
TEST_F(PruneTest, TheFolderListCountsAreRightAfterThePrune) {
  struct Case {
    const char* name;
    int32_t readMark;  // before: messages 1 (old, pruned), 2 and 3
    int32_t wantMark, wantWaiting;
  } cases[] = {
      {"quorl:chat/none", 0, 1, 2},
      {"quorl:chat/first", 1, 1, 2},
      {"quorl:chat/second", 2, 2, 1},
      {"quorl:chat/all", 3, 3, 0},
  };
  std::vector<ConfRec> recs;
  for (const Case& c : cases) {
    std::string base = std::string("quorl\\chat\\") + (std::strchr(c.name, '/') + 1);
    WriteLog(base.c_str(), LogOf(c.name, {{1, 100}, {2, 1}, {3, 1}}));
    ConfRec rec = MakeConf(c.name, base.c_str(), 1, 3);
    rec.readMark = c.readMark;
    rec.waiting = 3 - c.readMark;
    recs.push_back(rec);
  }
  WriteConf(recs);
  Settings(30, false, "");
  PruneMessageBase(false);
  auto conf = ReadConf();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfRec& rec = conf[c.name];
    EXPECT_EQ(rec.first, 2);
    EXPECT_EQ(rec.last, 3);
    EXPECT_EQ(rec.readMark, c.wantMark);
    EXPECT_EQ(rec.waiting, c.wantWaiting);
  }
}

}  // namespace

// ---- a reindex and a prune stopped dead at each step, then run again ----

#if defined(MAINTRUNNER_EXE) && defined(IMPORT32_EXE)
namespace {

class KillTest : public MaintFixture {
 protected:
  // What a run leaves that a user would miss: every log and archive byte for
  // byte, and the folder list's names, files, numbers and flags.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> out;
    for (auto& [name, rec] : ReadConf()) {
      char line[300];
      std::snprintf(line, sizeof line, "%s %ld %ld %lx", rec.baseName, static_cast<long>(rec.first),
                    static_cast<long>(rec.last), static_cast<unsigned long>(rec.flags & ~CONF_FILTERED));
      out["conf " + name] = line;
    }
    for (const char* file : {"quorl\\chat\\general", "quorl\\chat\\secret.c", "quorl\\chat\\secret",
                             "quorl\\chat\\jumbled", "quorl\\chat\\dormant", "arc_quorl.txt"})
      out[file] = FileExists(Path(file)) ? ReadWholeFile(Path(file)) : "(none)";
    return out;
  }
  void Fixture() {
    MakeDir("quorl\\chat");
    WriteLog("quorl\\chat\\general", LogOf("quorl:chat/general", {{1, 100}, {2, 90, 1}, {3, 1}, {4, 2, 3}, {5, 60}}));
    WriteLog("quorl\\chat\\secret.c", Scramble(LogOf("quorl:chat/secret", {{1, 100, 2}, {2, 1}})));
    // A comment to a later message: its index is rebuilt by the import program.
    WriteLog("quorl\\chat\\jumbled", LogOf("quorl:chat/jumbled", {{8, 80, 9}, {7, 70}, {9, 1}}));
    WriteLog("quorl\\chat\\dormant", LogOf("quorl:chat/dormant", {{4, 50}}));
    WriteWholeFile(Path("fenwold.ini"),
                   "[Prune]\r\nDefault Days=10\r\nPurge=YES\r\nFirst Prune=NO\r\n"
                   "Filename=arc_%s.txt\r\n");
    WriteWholeFile(Path("conf.pru"), "quorl:chat/general 5\n");
  }
  DWORD Run(const char* mode, const char* dieAt = "", int count = 1) {
    SetEnvironmentVariableA("MAINT_DIE_AT", dieAt);
    SetEnvironmentVariableA("MAINT_DIE_COUNT", std::to_string(count).c_str());
    // Without its last backslash, which would escape the closing quote. The
    // import program by its full Windows name, whichever drive the runner
    // stands on.
    std::string command = std::string("maintrunner \"") + dir_.substr(0, dir_.size() - 1) + "\" " + mode + " \"" +
                          testwin::WindowsPath(IMPORT32_EXE) + "\"";
    // Run in its own program's directory, whatever directory an earlier test
    // left the process in: started in a data directory, it takes its
    // settings from that directory's fenwold.ini and the import program's
    // rebuild fails.
    const std::string runner = testwin::WindowsPath(MAINTRUNNER_EXE);
    const std::string home = runner.substr(0, runner.find_last_of('\\') + 1);
    const testproc::Exit exit = testproc::Run(runner.c_str(), command, home.c_str());
    SetEnvironmentVariableA("MAINT_DIE_AT", nullptr);
    EXPECT_TRUE(exit.started) << "the runner did not start: " << exit.error;
    return exit.started ? DWORD(exit.code) : 0xFFFFFFFF;
  }
  // The import program run by itself on the data directory, as the next
  // connection or the program's poll starts it.
  DWORD RunImport() {
    const std::string import = testwin::WindowsPath(IMPORT32_EXE);
    const std::string command = "import32.exe \"" + dir_.substr(0, dir_.size() - 1) + "\"";
    const testproc::Exit exit = testproc::Run(import.c_str(), command, dir_.c_str());
    EXPECT_TRUE(exit.started) << "the import program did not start: " << exit.error;
    return exit.started ? DWORD(exit.code) : 0xFFFFFFFF;
  }
  // What the import program wrote of its runs: why a rebuild failed.
  std::string ImportReport() {
    const std::string report = Path("import.log");
    return "the import program's report:\n" + (FileExists(report) ? ReadWholeFile(report) : std::string("(none)"));
  }
  // The import program rebuilt the two folders the reindex hands it (a
  // scrambled log, comments to later messages): they are listed again.
  void ExpectRebuilt(const std::map<std::string, std::string>& snapshot) {
    for (const char* folder : {"conf quorl:chat/secret", "conf quorl:chat/jumbled"})
      EXPECT_EQ(snapshot.count(folder), 1u) << folder << ": the import program's rebuild failed\n" << ImportReport();
  }

  // The test's own files only.
  void Clear() {
    for (const char* f : {"conf.ww", "confww.bak", "confnew.ww", "conf.pru", "fenwold.ini", "import.dat", "import.log",
                          "import.ok", "import.jnl", "arc_quorl.txt", "prune.tmp", "prune.arc", "prune.jnl", "usrlock"})
      DeleteFileA(Path(f).c_str());
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(Path("quorl\\chat\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do DeleteFileA(Path((std::string("quorl\\chat\\") + found.cFileName).c_str()).c_str());
      while (FindNextFileA(search, &found));
      FindClose(search);
    }
  }
};

TEST_F(KillTest, APruneStoppedAtEachStepEndsAsAnUnstoppedOne) {
  Fixture();
  ASSERT_EQ(Run("reindex"), 0u);
  auto indexed = Snapshot();
  ExpectRebuilt(indexed);
  ASSERT_EQ(Run("prune"), 0u);
  auto expected = Snapshot();
  ASSERT_NE(expected["arc_quorl.txt"], "(none)");
  for (const char* point : {"scan", "journal", "archive append", "index move", "log replace", "folder-list write"}) {
    for (int count : {1, 2}) {
      SCOPED_TRACE(std::string(point) + " #" + std::to_string(count));
      Clear();
      Fixture();
      ASSERT_EQ(Run("reindex"), 0u);
      ASSERT_EQ(Snapshot(), indexed) << ImportReport();
      DWORD code = Run("prune", point, count);
      EXPECT_TRUE(code == 99u || (code == 0u && count > 1)) << code;
      // Stopped: each log is as it was or fully pruned, never lost.
      for (const char* log : {"quorl\\chat\\general", "quorl\\chat\\jumbled"}) {
        std::string now = Snapshot()[log];
        EXPECT_TRUE(now == indexed[log] || now == expected[log]) << log;
      }
      ASSERT_EQ(Run("prune"), 0u);
      EXPECT_EQ(Snapshot(), expected);
    }
  }
}

// Stopped between the new thread file and the new index written from the
// kept messages: the folder has no index, and the next run rebuilds it from
// the new log and ends as an unstopped run.
TEST_F(KillTest, APruneStoppedBeforeItsNewIndexEndsAsAnUnstoppedOne) {
  auto indexes = [&] {
    std::map<std::string, std::string> out;
    for (const char* log : {"quorl\\chat\\general", "quorl\\chat\\secret", "quorl\\chat\\jumbled"}) {
      std::string path = Path((std::string(log) + ".ind").c_str());
      out[log] = FileExists(path) ? ReadWholeFile(path) : "(none)";
    }
    return out;
  };
  Fixture();
  ASSERT_EQ(Run("reindex"), 0u);
  ASSERT_EQ(Run("prune"), 0u);
  auto expected = Snapshot();
  auto expectedIndexes = indexes();
  Clear();
  Fixture();
  ASSERT_EQ(Run("reindex"), 0u);
  EXPECT_EQ(Run("prune", "kept index"), 99u);
  auto none = [](const std::map<std::string, std::string>& files) {
    return std::count_if(files.begin(), files.end(), [](auto& f) { return f.second == "(none)"; });
  };
  EXPECT_GT(none(indexes()), none(expectedIndexes)) << "the stop left no folder without its index";
  ASSERT_EQ(Run("prune"), 0u);
  EXPECT_EQ(Snapshot(), expected);
  EXPECT_TRUE(indexes() == expectedIndexes);
}

TEST_F(KillTest, AReindexStoppedAtEachStepEndsAsAnUnstoppedOne) {
  // A first reindex gives the logs indexes to set aside; the handed-back
  // scrambled log becomes a plain one, so its copy step is met only the first time.
  struct Step {
    const char* point;
    bool indexedBefore;
  } steps[] = {
      {"index move", true}, {"scan", false}, {"log move", false}, {"copyfile", false}, {"folder-list write", true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.point);
    Clear();
    Fixture();
    if (step.indexedBefore) {
      ASSERT_EQ(Run("reindex"), 0u);
    }
    ASSERT_EQ(Run("reindex"), 0u);
    auto expected = Snapshot();
    ExpectRebuilt(expected);
    Clear();
    Fixture();
    if (step.indexedBefore) {
      ASSERT_EQ(Run("reindex"), 0u);
    }
    EXPECT_EQ(Run("reindex", step.point), 99u);
    EXPECT_EQ(Snapshot()["quorl\\chat\\general"], expected["quorl\\chat\\general"]);
    ASSERT_EQ(Run("reindex"), 0u);
    EXPECT_EQ(Snapshot(), expected);
  }
}

// From a data directory without a folder list, a reindex stopped just after
// it set a log aside for its rebuild leaves the folder's messages only in the
// copy, and a list that does not name it: the next import run brings the
// folder back, as an unstopped reindex has it.
TEST_F(KillTest, ALogSetAsideByAReindexWithoutAListComesBackWithTheNextImport) {
  Fixture();
  ASSERT_EQ(Run("reindex"), 0u);
  auto expected = Snapshot();
  ExpectRebuilt(expected);
  Clear();
  Fixture();
  ASSERT_FALSE(FileExists(Path("conf.ww")));
  EXPECT_EQ(Run("reindex", "log move"), 99u);
  // The first log handed over is one of these two; the other is not reached.
  std::string handed;
  for (const char* stem : {"secret", "jumbled"})
    if (FileExists(Path((std::string("quorl\\chat\\") + stem + ".tmp").c_str()))) handed = stem;
  ASSERT_FALSE(handed.empty()) << "no log was set aside";
  EXPECT_EQ(RunImport(), 0u) << ReadWholeFile(Path("import.log"));
  auto now = Snapshot();
  const std::string folder = "conf quorl:chat/" + handed, log = "quorl\\chat\\" + handed;
  EXPECT_EQ(now[folder], expected[folder]) << "the folder is still hidden\n" << ReadWholeFile(Path("import.log"));
  EXPECT_EQ(now[log], expected[log]);
  EXPECT_FALSE(FileExists(Path((log + ".tmp").c_str())));
}

// A first reindex stopped while it hands a topic to the import program, the
// copy for its log made and queued with the log still in place, or the log
// moved into it: the list it leaves names every folder, so the next start
// shows them all, and the next import run settles the queued copy without
// refusing it.
TEST_F(KillTest, AFolderHandedOverByAStoppedFirstReindexStaysListed) {
  Fixture();
  ASSERT_EQ(Run("reindex"), 0u);
  const auto expected = Snapshot();
  ExpectRebuilt(expected);
  std::set<std::string> wanted;
  for (const auto& [key, value] : expected)
    if (key.rfind("conf ", 0) == 0) wanted.insert(key.substr(5));
  auto listed = [&] {
    std::set<std::string> names;
    for (const auto& [name, rec] : ReadConf()) names.insert(name);
    return names;
  };
  for (const char* point : {"copy queued", "log move"}) {
    SCOPED_TRACE(point);
    Clear();
    Fixture();
    const auto original = Snapshot();
    ASSERT_FALSE(FileExists(Path("conf.ww")));
    EXPECT_EQ(Run("reindex", point), 99u);
    std::string handed;
    for (const char* stem : {"secret", "jumbled"})
      if (FileExists(Path((std::string("quorl\\chat\\") + stem + ".tmp").c_str()))) handed = stem;
    ASSERT_FALSE(handed.empty()) << "no copy was made";
    EXPECT_EQ(listed(), wanted) << "a folder is hidden at the next start";

    EXPECT_EQ(RunImport(), 0u) << ReadWholeFile(Path("import.log"));
    const std::string report = FileExists(Path("import.log")) ? ReadWholeFile(Path("import.log")) : "";
    EXPECT_EQ(report.find("not imported"), std::string::npos) << report;
    EXPECT_EQ(listed(), wanted) << report;
    EXPECT_TRUE(ImportQueueEmpty());
    EXPECT_FALSE(FileExists(Path((std::string("quorl\\chat\\") + handed + ".tmp").c_str())));
    const auto now = Snapshot();
    const std::string log = "quorl\\chat\\" + handed, folder = "conf quorl:chat/" + handed;
    if (std::string(point) == "log move") {
      // Rebuilt from the copy, as the unstopped reindex has it.
      EXPECT_EQ(now.at(folder), expected.at(folder));
      EXPECT_EQ(now.at(log), expected.at(log));
    } else {
      // Never moved: every log as it was.
      for (const char* file : {"quorl\\chat\\general", "quorl\\chat\\secret.c", "quorl\\chat\\jumbled"})
        EXPECT_EQ(now.at(file), original.at(file)) << file;
    }
  }
}

}  // namespace
#endif
