/*
 * Tests the settings-file layer. It covers readini and writeini driving typed IniKey tables,
 * IniFilePath, and the single-key readers and writers on fenwold.ini and named files. It also
 * covers IniReadBatch, which serves reads within its scope and must answer as
 * GetPrivateProfileStringA does. Each test makes a TestDataDir first, and plain file names resolve
 * in the data directory. The last test repeatedly kills a child test in the middle of its saves,
 * then checks that the file survives whole.
 */
#include "core/ini.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/tests/ini_test_dir.h"
#include "tests/support/files.h"
#include "tests/support/killed_child.h"

namespace {

// These are the targets of the table rows. They start non-zero, so a test can tell a kept default
// from a value that was read.
struct Targets {
  char text[kIniStringValue] = "default text";
  uint32_t number = 77;
  uint32_t flag = 1;
  uint32_t wide = 5;
};

TEST(IniTable, ReadsEachTypeAndKeepsDefaultsOfMissingKeys) {
  TestDataDir dir;
  const std::string longValue(300, 'a');
  // The 300-character value is expected back as only its first 249 characters.
  const std::string cut(249, 'a');  // what a string row can hold
  struct Case {
    const char* stored;  // null: key absent
    uint32_t type;
    const char* expectText;
    uint32_t expectNumber;
    bool found;
  } cases[] = {
      {"hello world", INI_STRING, "hello world", 0, true},
      {longValue.c_str(), INI_STRING, cut.c_str(), 0, true},
      {nullptr, INI_STRING, "default text", 0, false},
      {"~", INI_STRING, "default text", 0, false},
      {"42", INI_UNSIGNED, nullptr, 42, true},
      {"42abc", INI_UNSIGNED, nullptr, 42, true},
      {"-5", INI_UNSIGNED, nullptr, 0, true},
      {"\" 7\"", INI_UNSIGNED, nullptr, 0, true},  // a leading blank survives only in quotes
      {"x9", INI_UNSIGNED, nullptr, 0, true},
      {"4294967295", INI_ULONG, nullptr, 4294967295u, true},
      {"~", INI_UNSIGNED, nullptr, 77, false},
      {"yes", INI_FLAG, nullptr, 1, true},
      {"YES", INI_FLAG, nullptr, 1, true},
      {"1", INI_FLAG, nullptr, 1, true},
      {"On", INI_FLAG, nullptr, 0, true},
      {"true", INI_FLAG, nullptr, 0, true},
      {"NO", INI_FLAG, nullptr, 0, true},
  };
  // All stored values go into one section as Key<i>. A row with a null value writes no key, so
  // that key is absent from the file.
  std::string file = "[Test]\r\n";
  for (size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].stored) file += "Key" + std::to_string(i) + "=" + cases[i].stored + "\r\n";
  dir.Write("table.ini", file);

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Targets t;
    // The flag starts at 77, so each flag row's expected 0 or 1 proves the read wrote its target.
    // In the table only "yes" in any case and "1" read as true, while "On" and "true" read as 0.
    t.flag = 77;
    std::string key = "Key" + std::to_string(i);
    // Text rows write the string buffer, number rows the number and flag rows the flag. Each table
    // holds one row plus the empty-key row that ends it.
    void* target = c.type == INI_STRING ? static_cast<void*>(t.text) : &t.number;
    if (c.type == INI_FLAG) target = &t.flag;
    IniKey table[] = {{key.c_str(), target, c.type, 1}, {"", nullptr, 0, 0}};
    // Here readini answers 0 even for absent keys. The row's found field tells whether the key was
    // there, and a stored "~" counts as not found and keeps the default.
    EXPECT_EQ(readini("table.ini", "Test", table), 0);
    EXPECT_EQ(table[0].found, c.found ? 1u : 0u) << i;
    if (c.type == INI_STRING) {
      EXPECT_STREQ(t.text, c.expectText) << i;
    } else {
      EXPECT_EQ(*static_cast<uint32_t*>(target), c.expectNumber) << i << " " << (c.stored ? c.stored : "-");
    }
  }
}

TEST(IniTable, WritesEveryRowAndReadsItBack) {
  TestDataDir dir;
  Targets out;
  // The text carries quotes of its own, so it must survive the quote stripping done on reading.
  snprintf(out.text, sizeof out.text, "\"quoted\"");
  out.number = 12;
  out.flag = 0;
  out.wide = 4000000000u;
  IniKey table[] = {{"Text", out.text, INI_STRING, 0},
                    {"Number", &out.number, INI_UNSIGNED, 0},
                    {"Flag", &out.flag, INI_FLAG, 0},
                    {"Wide", &out.wide, INI_ULONG, 0},
                    {"", nullptr, 0, 0}};
  EXPECT_EQ(writeini("round.ini", "Section", table), 0);
  std::string raw = dir.Read("round.ini");
  // The writer wraps the value in one more pair of quotes, which the reader takes off again.
  EXPECT_NE(raw.find("Text=\"\"quoted\"\""), std::string::npos) << raw;
  // Flags are written as YES or NO. The ULONG row holds a value above the signed 32-bit range.
  EXPECT_NE(raw.find("Flag=NO"), std::string::npos) << raw;
  EXPECT_NE(raw.find("Wide=4000000000"), std::string::npos) << raw;

  Targets in;
  IniKey back[] = {{"Text", in.text, INI_STRING, 0},
                   {"Number", &in.number, INI_UNSIGNED, 0},
                   {"Flag", &in.flag, INI_FLAG, 0},
                   {"Wide", &in.wide, INI_ULONG, 0},
                   {"", nullptr, 0, 0}};
  readini("round.ini", "Section", back);
  EXPECT_STREQ(in.text, "\"quoted\"");
  EXPECT_EQ(in.number, 12u);
  EXPECT_EQ(in.flag, 0u);
  EXPECT_EQ(in.wide, 4000000000u);
  // Every row except the terminator must report that it was found.
  for (const IniKey& row : back) {
    if (row.key[0]) {
      EXPECT_EQ(row.found, 1u) << row.key;
    }
  }

  out.flag = 1;
  writeini("round.ini", "Section", table);
  EXPECT_NE(dir.Read("round.ini").find("Flag=YES"), std::string::npos);

  // A table that ends at once is neither read nor written.
  uint32_t untouched = 3;
  IniKey nullTarget[] = {
      {"Number", nullptr, INI_UNSIGNED, 0}, {"Flag", &untouched, INI_UNSIGNED, 0}, {"", nullptr, 0, 0}};
  // The row with a null target is skipped, but reading goes on. The next row parses the stored
  // "YES" as an unsigned and gets 0.
  readini("round.ini", "Section", nullTarget);
  EXPECT_EQ(nullTarget[0].found, 0u);  // skipped
  EXPECT_EQ(untouched, 0u);            // "YES" is no number

  IniKey empty[] = {{"", &out.number, INI_UNSIGNED, 0}};
  EXPECT_EQ(writeini("none.ini", "Section", empty), 0);
  EXPECT_EQ(readini("none.ini", "Section", empty), 0);
  // With nothing to write, writeini creates no file, and reading the missing file still answers 0.
  EXPECT_FALSE(dir.Exists("none.ini"));
}

TEST(IniTable, NamesWithABackslashAreUsedAsTheyStand) {
  TestDataDir dir;
  TestDataDir other;  // now the data directory
  dir.Write("elsewhere.ini", "[S]\r\nK=there\r\n");
  other.Write("elsewhere.ini", "[S]\r\nK=data directory\r\n");
  char value[kIniStringValue] = "";
  IniKey table[] = {{"K", value, INI_STRING, 0}, {"", nullptr, 0, 0}};
  // A name containing a backslash is opened as given. A plain name is looked for in the data
  // directory instead.
  readini(dir.File("elsewhere.ini").c_str(), "S", table);
  EXPECT_STREQ(value, "there");
  readini("elsewhere.ini", "S", table);
  EXPECT_STREQ(value, "data directory");
}

// A path longer than the caller's buffer is refused whole: a cut path would
// name some other file, and nothing is written past the buffer.
TEST(IniTable, PathsThatDoNotFitAreRefused) {
  TestDataDir dir;
  char full[260];
  ASSERT_TRUE(IniFilePath("fenwold.ini", full, sizeof full));
  EXPECT_NE(std::string(full).find("fenwold.ini"), std::string::npos);
  struct {
    char path[12];
    char guard[8];
  } small;
  std::memset(small.guard, 'G', sizeof small.guard);
  // Twelve bytes cannot hold the data-directory path, so the call fails and leaves an empty
  // string.
  EXPECT_FALSE(IniFilePath("fenwold.ini", small.path, sizeof small.path));
  EXPECT_STREQ(small.path, "");
  // Even a path given whole is refused when it is longer than the buffer, and the guard bytes
  // after the buffer stay untouched.
  EXPECT_FALSE(IniFilePath("C:\\a\\long\\name.ini", small.path, sizeof small.path));
  EXPECT_EQ(std::string(small.guard, sizeof small.guard), "GGGGGGGG");
}

TEST(IniSingleKeys, ReadAndWriteFenwoldAndNamedFiles) {
  TestDataDir dir;
  dir.Write("fenwold.ini",
            "[Main]\r\nName=main value\r\nOn=yes\r\nOne=1\r\nOff=true\r\nInt=  -12abc\r\nBad=abc\r\n"
            "[Service dvn]\r\nName=service value\r\n");
  dir.Write("longname.ini", "[Main]\r\nName=named value\r\n[Service dvn]\r\nName=named service\r\n");

  EXPECT_STREQ(GetIniString("Main", "Name"), "main value");
  EXPECT_STREQ(GetIniString("Main", "Missing"), "");
  struct BoolCase {
    const char* key;
    bool expected;
  } bools[] = {{"On", true}, {"One", true}, {"Off", false}, {"Missing", false}};
  // Only "yes" and "1" read as true here; "true" reads as false, as in the table reader.
  for (const BoolCase& c : bools) EXPECT_EQ(GetIniBool("Main", c.key), c.expected) << c.key;
  // Leading blanks are skipped and digits are read up to the first non-digit, so "  -12abc" gives
  // -12 and "abc" gives 0.
  EXPECT_EQ(GetIniInt("Main", "Int"), -12);
  EXPECT_EQ(GetIniInt("Main", "Bad"), 0);
  EXPECT_EQ(GetIniInt("Main", "Missing"), 0);

  // For the name "longnameuser", the sections of longname.ini answer instead of those in
  // fenwold.ini. A null name falls back to fenwold.ini.
  EXPECT_STREQ(GetNamedIniString("longnameuser", "Main", "Name"), "named value");
  EXPECT_STREQ(GetNamedIniString(nullptr, "Main", "Name"), "main value");
  // This reads the section "Service " followed by the service name.
  EXPECT_STREQ(GetServiceIniString(nullptr, "dvn", "Name"), "service value");
  EXPECT_STREQ(GetServiceIniString("longnameuser", "dvn", "Name"), "named service");

  EXPECT_TRUE(WriteIniString("Main", "Added", "new"));
  EXPECT_STREQ(GetIniString("Main", "Added"), "new");
  EXPECT_TRUE(WriteIniLong("Main", "Big", 4000000000ul));
  EXPECT_STREQ(GetIniString("Main", "Big"), "4000000000");
  // Writing null removes the key, so the old value is gone from the file and a read gives an empty
  // string.
  EXPECT_TRUE(WriteIniString("Main", "Name", nullptr));
  EXPECT_EQ(dir.Read("fenwold.ini").find("main value"), std::string::npos);
  EXPECT_STREQ(GetIniString("Main", "Name"), "");
}

// A batch answers every key as the profile call on the file itself does,
// whatever the file's lines look like and however small the buffer.
TEST(IniReadBatch, AnswersAsTheProfileCallDoes) {
  TestDataDir dir;
  const std::string longValue(300, 'v');
  dir.Write("odd.ini", "[Other]\r\nA=other section\r\n"
                       "[S]\r\nA=\"quoted\"\r\nB=  spaced value  \r\n  C  = x\r\nD\r\n;E=comment\r\n"
                       "A=second\r\nF=\r\nG='single'\r\nH=\"\r\nI=\"x'\r\nJ=~\r\nb=lower\r\n"
                       "Q=\"abc\"\r\nL=" + longValue + "\r\n"
                       "[s]\r\nK=second section of the name\r\n");
  const char* keys[] = {"A", "a", "B", "C", "D", ";E", "F", "G", "H", "I", "J", "K", "b", "Q", "L", "Missing"};
  // The sizes run from a full string row down to two bytes, where only one character fits, so
  // cutting must match too.
  const size_t sizes[] = {250, 5, 4, 2};
  IniReadBatch batch;
  // A file that is not there, after one that is: nothing of the other's
  // sections may answer for it.
  for (const std::string& path : {dir.File("odd.ini"), dir.File("absent.ini")}) {
    for (const char* section : {"S", "s", "Other", "Absent"}) {
      for (const char* key : keys) {
        for (size_t size : sizes) {
          char direct[400], batched[400];
          std::memset(direct, '#', sizeof direct);
          std::memset(batched, '#', sizeof batched);
          // Both buffers are pre-filled with '#', so any byte a call leaves unwritten shows up in
          // the comparison. The quoted default must be treated alike by both calls.
          GetPrivateProfileStringA(section, key, "\"dflt\"", direct, static_cast<DWORD>(size), path.c_str());
          // With a batch open, ReadProfileString must still match the direct call byte for byte,
          // including for the absent file read after the present one.
          ReadProfileString(section, key, "\"dflt\"", batched, size, path.c_str());
          EXPECT_STREQ(batched, direct) << path << ": " << section << "/" << key << " in " << size;
        }
      }
    }
  }
}

// What a batch read stays what the file says across writes through this
// file's functions, and a new batch reads the file again.
TEST(IniReadBatch, WritesInABatchAreSeen) {
  TestDataDir dir;
  dir.Write("fenwold.ini", "[Main]\r\nName=before\r\n");
  char path[MAX_PATH];
  ASSERT_TRUE(IniFilePath("fenwold.ini", path, sizeof path));
  char value[64];
  {
    IniReadBatch batch;
    ReadProfileString("Main", "Name", "", value, sizeof value, path);
    EXPECT_STREQ(value, "before");
    // A write through this layer during the batch must show in the next batched read.
    WriteIniString("Main", "Name", "after");
    ReadProfileString("Main", "Name", "", value, sizeof value, path);
    EXPECT_STREQ(value, "after");
    char text[kIniStringValue] = "table";
    IniKey table[] = {{"Name", text, INI_STRING, 0}, {"", nullptr, 0, 0}};
    // The table writer counts as such a write too: the next read gives its value.
    writemainini("Main", table);
    ReadProfileString("Main", "Name", "", value, sizeof value, path);
    EXPECT_STREQ(value, "table");
  }
  // The file is rewritten from outside after the batch closed, and a new batch must read it
  // afresh.
  dir.Write("fenwold.ini", "[Main]\r\nName=from outside\r\n");
  IniReadBatch batch;
  ReadProfileString("Main", "Name", "", value, sizeof value, path);
  EXPECT_STREQ(value, "from outside");
}

// A section larger than one read still answers every key.
TEST(IniReadBatch, ReadsASectionLargerThanOneRead) {
  TestDataDir dir;
  std::string file = "[Big]\r\n";
  const std::string filler(200, 'f');
  // 400 keys of about 212 bytes each make a section of some 85,000 bytes.
  for (int i = 0; i < 400; ++i) file += "Key" + std::to_string(i) + "=" + filler + std::to_string(i) + "\r\n";
  dir.Write("big.ini", file);
  const std::string path = dir.File("big.ini");
  IniReadBatch batch;
  for (int i : {0, 150, 399}) {
    char value[kIniStringValue];
    ReadProfileString("Big", ("Key" + std::to_string(i)).c_str(), "", value, sizeof value, path.c_str());
    EXPECT_EQ(std::string(value), filler + std::to_string(i));
  }
}

// A settings file as a user's grows: many keys a save of one never touches.
std::string KillSettingsFile(unsigned counter) {
  // The file holds eight sections of 25 keys each, the first being [Main] with Counter ahead of
  // its keys. Between saves, only the counter changes.
  std::string text = "[Main]\r\nCounter=" + std::to_string(counter) + "\r\n";
  for (int section = 0; section < 8; ++section) {
    if (section) text += "[Section " + std::to_string(section) + "]\r\n";
    for (int i = 0; i < 25; ++i)
      text += "Key " + std::to_string(i) + "=value " + std::to_string(section) + "." + std::to_string(i) + "\r\n";
  }
  return text;
}

// This variable passes the file path from the parent test to the child process.
const char kKillFileVariable[] = "PELMORA_INI_KILL_FILE";

// The child of the kill test: saves the counter through the table writer
// until it is killed (a bounded run, so it ends by itself if never killed).
TEST(IniKillChild, SavesUntilKilled) {
  const char* path = std::getenv(kKillFileVariable);
  // Run directly, outside the kill harness, the child test does nothing.
  if (!testkill::IsKilledChild() || !path) GTEST_SKIP() << "run by IniTable.AKilledSaveLeavesTheOldFileOrTheNew";
  unsigned counter = 0;
  // The child carries on from the counter that the last killed child left in the file.
  sscanf(testfs::ReadWholeFile(path).c_str(), "[Main]\r\nCounter=%u", &counter);
  for (int save = 0; save < 20000; ++save) {
    uint32_t next = ++counter;
    IniKey table[] = {{"Counter", &next, INI_UNSIGNED, 0}, {"", nullptr, 0, 0}};
    writeini(path, "Main", table);
    // The child signals that saving is under way, so the parent's kill lands in the middle of the
    // saves.
    if (save == 2) testkill::ChildIsSaving();
  }
}

// A save killed at any moment leaves the file as it was or as the save made
// it: never empty, never cut, no key it did not touch lost.
TEST(IniTable, AKilledSaveLeavesTheOldFileOrTheNew) {
  TestDataDir dir;
  const std::string path = dir.File("fenwold.ini");
  dir.Write("fenwold.ini", KillSettingsFile(0));
  SetEnvironmentVariableA(kKillFileVariable, path.c_str());
  const int kKills = 30;
  int kills = 0, empty = 0, cut = 0, lostKeys = 0;
  // The loop stops at the first empty or cut file, since one is enough to fail.
  for (int round = 0; round < kKills && !empty && !cut; ++round) {
    ASSERT_TRUE(testkill::KillChildWhileSaving("IniKillChild.SavesUntilKilled"));
    ++kills;
    const std::string after = dir.Read("fenwold.ini");
    unsigned counter = 0;
    if (after.empty()) ++empty;
    // A whole file equals the generated file for whatever counter it holds. Anything else counts
    // as cut.
    if (sscanf(after.c_str(), "[Main]\r\nCounter=%u", &counter) != 1 || after != KillSettingsFile(counter)) ++cut;
    const std::string whole = KillSettingsFile(0);
    // Each "Key ...=value ..." line of the original must still be in the file after the kill.
    for (size_t pos = whole.find("Key "); pos != std::string::npos; pos = whole.find("Key ", pos + 1))
      if (after.find(whole.substr(pos, whole.find("\r\n", pos) - pos)) == std::string::npos) ++lostKeys;
  }
  // Clearing the variable keeps any later child from picking up the path.
  SetEnvironmentVariableA(kKillFileVariable, nullptr);
  printf("%d kills: %d empty, %d cut, %d lost keys\n", kills, empty, cut, lostKeys);
  EXPECT_EQ(0, empty);
  EXPECT_EQ(0, cut);
  EXPECT_EQ(0, lostKeys);
}

}  // namespace
