/*
 * Tests the settings writer at two levels. ApplyProfileChange edits settings text in memory, and
 * WriteProfileChanges applies a change to a file on disk through hooks that can be killed partway
 * or starved of space. The in-memory cases fix which line each change touches and which line
 * ending new lines get. The file cases build a file with SettingsFile, interrupt or starve a save,
 * then use UntouchedKeysMissing to check that every key the save never named is still there.
 */
#include "core/profile_write.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/files.h"
#include "tests/support/killed_write.h"

#if defined(__unix__)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Every case starts from the same text. It holds two sections whose names differ only in case, a
// key with no "=", a commented-out key and blank lines between sections. The expectations show
// that only the first matching section is touched, a written key takes the change's spelling with
// no spaces, and every other byte is kept.
TEST(ProfileChange, ChangesOnlyTheLineItMustAsTheProfileCallsDo) {
  const std::string file =
      "; settings\r\n[Main]\r\nName = "
      "Ann\r\nFlag\r\n\r\n[Tools]\r\nToolbar=1\r\n;Tips=old\r\n\r\n[main]\r\nName=Second\r\n";
  // A null value removes the key and a null key removes the whole section, as the cases below
  // show.
  struct Case {
    const char* what;
    ProfileChange change;
    const char* expect;
  } cases[] = {
      {"a key replaced, its section found without regard to case",
       {"MAIN", "name", "Bob"},
       "; "
       "settings\r\n[Main]\r\nname=Bob\r\nFlag\r\n\r\n[Tools]\r\nToolbar=1\r\n;Tips=old\r\n\r\n[main]\r\nName="
       "Second\r\n"},
      {"a key without a value is a key",
       {"Main", "Flag", "YES"},
       "; settings\r\n[Main]\r\nName = "
       "Ann\r\nFlag=YES\r\n\r\n[Tools]\r\nToolbar=1\r\n;Tips=old\r\n\r\n[main]\r\nName=Second\r\n"},
      {"a new key after the section's last line, before its blank line; a comment names none",
       {"Tools", "Tips", "0"},
       "; settings\r\n[Main]\r\nName = "
       "Ann\r\nFlag\r\n\r\n[Tools]\r\nToolbar=1\r\n;Tips=old\r\nTips=0\r\n\r\n[main]\r\nName=Second\r\n"},
      {"a key removed",
       {"Tools", "Toolbar", nullptr},
       "; settings\r\n[Main]\r\nName = Ann\r\nFlag\r\n\r\n[Tools]\r\n;Tips=old\r\n\r\n[main]\r\nName=Second\r\n"},
      {"a section removed, the first of its name",
       {"main", nullptr, nullptr},
       "; settings\r\n[Tools]\r\nToolbar=1\r\n;Tips=old\r\n\r\n[main]\r\nName=Second\r\n"},
      {"a new section at the end",
       {"Find History", "History 1", "a=b"},
       "; settings\r\n[Main]\r\nName = "
       "Ann\r\nFlag\r\n\r\n[Tools]\r\nToolbar=1\r\n;Tips=old\r\n\r\n[main]\r\nName=Second\r\n"
       "[Find History]\r\nHistory 1=a=b\r\n"},
      {"removing what is not there changes nothing", {"Gone", "Key", nullptr}, file.c_str()},
  };
  // Each case edits a fresh copy of the file, so no case sees another's change.
  for (const Case& c : cases) {
    std::string text = file;
    ApplyProfileChange(&text, c.change);
    EXPECT_EQ(c.expect, text) << c.what;
  }

  // Short texts with LF endings, no final line end, or no text at all. A new line follows the
  // ending the text already uses, or CR LF when the text has none. An unterminated last line gets
  // an ending before the new key. An empty value is written as "A=" rather than removing the key.
  struct Short {
    const char* before;
    ProfileChange change;
    const char* expect;
  } shortCases[] = {
      {"", {"Main", "A", "1"}, "[Main]\r\nA=1\r\n"},
      {"[Main]\nA=1", {"Main", "B", "2"}, "[Main]\nA=1\nB=2\n"},
      {"[Main]", {"Main", "B", "2"}, "[Main]\r\nB=2\r\n"},
      {"[Main]\nA=1", {"Other", "B", "2"}, "[Main]\nA=1\n[Other]\nB=2\n"},
      {"[Main]\r\nA=1\r\n[Next]\r\n", {"Main", "B", "2"}, "[Main]\r\nA=1\r\nB=2\r\n[Next]\r\n"},
      {"[Main]\r\nA=1\r\n", {"Main", "A", ""}, "[Main]\r\nA=\r\n"},
  };
  for (const Short& c : shortCases) {
    std::string text = c.before;
    ApplyProfileChange(&text, c.change);
    EXPECT_EQ(c.expect, text) << c.before;
  }
}

// The settings file of a user: keys in several sections that a save of one
// key never touches.
std::string SettingsFile(int counter) {
  // Counter is the first key of [Main], so a save of Counter changes one line while the 40 "Key n"
  // lines over four sections stay as written.
  std::string text = "[Main]\r\nCounter=" + std::to_string(counter) + "\r\n";
  for (const char* section : {"Main", "Appearance", "Find History", "Windows"}) {
    // The [Main] header was already written above Counter, so it is not written again here.
    if (std::string(section) != "Main") text += std::string("[") + section + "]\r\n";
    for (int i = 0; i < 10; ++i)
      text += "Key " + std::to_string(i) + "=" + section + " value " + std::to_string(i) + "\r\n";
  }
  return text;
}

// Compares only the "Key n" lines, so the counter of the file being checked does not matter. For
// example, a file cut right after "Key 3=Windows value 3" misses Key 4 to Key 9 of [Windows],
// giving 6.
int UntouchedKeysMissing(const std::string& text) {
  const std::string full = SettingsFile(0);
  int missing = 0;
  // Each match of "Key " starts one line; the searched text runs up to its CR LF, key and value
  // without the line end.
  for (size_t pos = full.find("Key "); pos != std::string::npos; pos = full.find("Key ", pos + 1)) {
    std::string line = full.substr(pos, full.find("\r\n", pos) - pos);
    if (text.find(line) == std::string::npos) ++missing;
  }
  return missing;
}

// Kills the save at every kill point, ten rounds over, and expects only a kill after the replace
// to leave the new file. counter follows the value the file holds, so each save writes counter+1
// and the file must read as SettingsFile(counter) or SettingsFile(counter+1). The final check of
// 10 expects the one point per round that lands after the replace.
TEST(ProfileWrite, AKilledSaveLeavesTheOldFileOrTheNewNeverACutOne) {
  if (!testkill::HasKilledWrites()) GTEST_SKIP() << "kills need fork";
  testfs::TempDir dir("profile_kill");
  const std::string path = dir.Path("fenwold.ini");
  ASSERT_TRUE(dir.Write("fenwold.ini", SettingsFile(0)));
  int kills = 0, empty = 0, cut = 0, lostKeys = 0, counter = 0;
  for (int round = 0; round < 10; ++round) {
    for (testkill::KillAt at : testkill::kKillPoints) {
      const std::string next = std::to_string(counter + 1);
      // change keeps next.c_str(), so next must stay alive through the save.
      const ProfileChange change = {"Main", "Counter", next.c_str()};
      ASSERT_TRUE(testkill::KilledAt(at, 1, [&](const SafeWriteHooks& hooks) {
        WriteProfileChanges(path.c_str(), &change, 1, hooks);
      })) << testkill::KillPointName(at);
      ++kills;
      const std::string text = testfs::ReadWholeFile(path);
      if (text.empty()) ++empty;
      lostKeys += UntouchedKeysMissing(text);
      const bool isNew = text == SettingsFile(counter + 1);
      // A file that is neither the old nor the new one counts as cut.
      if (!isNew && text != SettingsFile(counter)) ++cut;
      // A kill after the replace leaves the new file, any kill before it the old one.
      EXPECT_EQ(at == testkill::KillAt::AfterReplace, isNew) << testkill::KillPointName(at);
      // Only a file that took the new value moves counter on, so the next save writes one more.
      if (isNew) ++counter;
    }
  }
  std::printf("%d kills: %d empty, %d cut, %d lost keys\n", kills, empty, cut, lostKeys);
  EXPECT_EQ(0, empty);
  EXPECT_EQ(0, cut);
  EXPECT_EQ(0, lostKeys);
  EXPECT_EQ(10, counter);
}

// A forked child gets a 512-byte file-size limit, as on a disk filling mid-save. SettingsFile(0)
// alone is over 800 bytes, so every rewrite of it passes the limit. The child tries 40 saves and
// exits with how many reported success. The parent expects 0, the old file byte for byte, and no
// temporary left.
TEST(ProfileWrite, AFullDiskReportsFailureAndLeavesTheOldFileWhole) {
#if !defined(__unix__)
  GTEST_SKIP() << "the full disk is a file-size limit of a forked child";
#else
  testfs::TempDir dir("profile_full");
  const std::string path = dir.Path("fenwold.ini");
  const std::string old = SettingsFile(0);
  ASSERT_TRUE(dir.Write("fenwold.ini", old));
  // The child's files stop growing at 512 bytes, as a disk that fills during
  // the save: every write past that fails.
  std::fflush(nullptr);
  // Buffered output is flushed first, or both processes would print it.
  pid_t child = fork();
  if (child == 0) {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // child.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {512, 512};
    setrlimit(RLIMIT_FSIZE, &limit);
    int reportedSuccess = 0;
    for (int i = 0; i < 40; ++i) {
      const std::string key = "New " + std::to_string(i);
      const ProfileChange change = {"Main", key.c_str(), "a value the disk has no room for"};
      if (WriteProfileChanges(path.c_str(), &change, 1)) ++reportedSuccess;
    }
    // _exit skips the child's copy of the test framework's exit work. The count travels in the
    // exit status, whose low 8 bits hold 40 without loss.
    _exit(reportedSuccess);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  const std::string text = testfs::ReadWholeFile(path);
  std::printf("40 saves on a full disk: %d reported success, %d keys lost\n", WEXITSTATUS(status),
              UntouchedKeysMissing(text));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "saves reported as done";
  EXPECT_EQ(old, text);
  EXPECT_FALSE(dir.Exists("fenwold.ini.new"));

  // With room again the same save goes through.
  const ProfileChange change = {"Main", "New 0", "fits"};
  EXPECT_TRUE(WriteProfileChanges(path.c_str(), &change, 1));
  // The parent has no size limit, so the key now goes after [Main]'s last line, just before
  // [Appearance].
  EXPECT_NE(std::string::npos, testfs::ReadWholeFile(path).find("Key 9=Main value 9\r\nNew 0=fits\r\n[Appearance]"));
#endif
}

// A removal from a missing file reports success without making the file. A directory in the file's
// place makes the save fail and leaves no temporary.
TEST(ProfileWrite, AFileThatCannotBeReadIsNotReplacedAndRemovalsMakeNoFile) {
  testfs::TempDir dir("profile_read");
  const ProfileChange removal = {"Main", "Key", nullptr};
  EXPECT_TRUE(WriteProfileChanges(dir.Path("none.ini").c_str(), &removal, 1));
  EXPECT_FALSE(dir.Exists("none.ini"));
  // A directory under the name reads as no settings file at all.
  ASSERT_TRUE(dir.MakeDir("held.ini"));
  const ProfileChange change = {"Main", "Key", "1"};
  EXPECT_FALSE(WriteProfileChanges(dir.Path("held.ini").c_str(), &change, 1));
  EXPECT_FALSE(dir.Exists("held.ini.new"));
}

}  // namespace
