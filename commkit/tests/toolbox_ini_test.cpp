/*
 * Checks that ToolboxIniWrite saves a settings file whole or not at all, and that it writes where
 * WritePrivateProfileStringA would. The kill test starts the child test again and again, kills it
 * during a save, and then reads the file back. An environment variable carries the file's path
 * from the parent to the child. Each child resumes from the Attempts value it finds in the file.
 * So after any kill the file must match DranetFile exactly, at whatever count it holds.
 */
#include "toolbox_ini.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/files.h"
#include "tests/support/killed_child.h"

namespace {

// The 120 extra settings make the file large, so a cut save or a lost line makes it differ from
// DranetFile(attempts) for the count it shows.
std::string DranetFile(unsigned attempts) {
  std::string text = "[General]\r\nDranet=..\\\r\n[Connect_Info]\r\nAttempts=" + std::to_string(attempts) + "\r\n";
  for (int i = 0; i < 120; ++i) text += "Setting " + std::to_string(i) + "=stored value " + std::to_string(i) + "\r\n";
  return text;
}

// The parent sets this to the file's path before it starts each child and clears it at the end.
const char kFileVariable[] = "PELMORA_TOOLBOX_INI_FILE";

TEST(ToolboxIniChild, SavesUntilKilled) {
  const char* path = std::getenv(kFileVariable);
  // The child does work only when started as the killed child with the path set; when run
  // directly, it skips.
  if (!testkill::IsKilledChild() || !path) GTEST_SKIP() << "run by ToolboxIni.AKilledSaveLeavesTheOldFileOrTheNew";
  unsigned attempts = 0;
  // Resumes from the count in the file, so each child goes on where the killed one stopped; if the
  // header does not parse, counting starts again from 0.
  std::sscanf(testfs::ReadWholeFile(path).c_str(), "[General]\r\nDranet=..\\\r\n[Connect_Info]\r\nAttempts=%u",
              &attempts);
  // Each save writes the next count; the parent kills the child somewhere within these saves.
  for (int save = 0; save < 20000; ++save) {
    ToolboxIniWrite("Connect_Info", "Attempts", std::to_string(++attempts).c_str(), path);
    // After the third save the child tells the parent it is saving.
    if (save == 2) testkill::ChildIsSaving();
  }
}

TEST(ToolboxIni, AKilledSaveLeavesTheOldFileOrTheNew) {
  testfs::TempDir dir("toolbox_ini");
  const std::string path = dir.Path("dranet.ini");
  ASSERT_TRUE(dir.Write("dranet.ini", DranetFile(0)));
  SetEnvironmentVariableA(kFileVariable, path.c_str());
  int kills = 0, empty = 0, cut = 0;
  // At most 30 kills; the loop stops at the first empty or cut file.
  for (int round = 0; round < 30 && !empty && !cut; ++round) {
    ASSERT_TRUE(testkill::KillChildWhileSaving("ToolboxIniChild.SavesUntilKilled"));
    ++kills;
    const std::string after = dir.Read("dranet.ini");
    unsigned attempts = 0;
    if (after.empty()) ++empty;
    // A file counts as cut when its header does not parse, or when it differs from a whole file
    // with the parsed count, for example Attempts=57 with one of the 120 settings lines missing.
    if (std::sscanf(after.c_str(), "[General]\r\nDranet=..\\\r\n[Connect_Info]\r\nAttempts=%u", &attempts) != 1 ||
        after != DranetFile(attempts))
      ++cut;
  }
  // Removes the variable so later tests in this process do not see it.
  SetEnvironmentVariableA(kFileVariable, nullptr);
  std::printf("%d kills of the toolbox's save: %d empty, %d cut or with keys lost\n", kills, empty, cut);
  EXPECT_EQ(0, empty);
  EXPECT_EQ(0, cut);
}

// As the profile call: a bare name is in the Windows directory, and the
// toolbox's own reads see each change at once.
TEST(ToolboxIni, WritesWhereAndWhatTheProfileCallDoes) {
  char value[64];
  ASSERT_NE(0, ToolboxIniWrite("ToolboxIniTest", "Key", "one", "dranet.ini"));
  // GetPrivateProfileStringA resolves the bare name the same way, so reading back the value checks
  // where the write went.
  GetPrivateProfileStringA("ToolboxIniTest", "Key", "", value, sizeof value, "dranet.ini");
  EXPECT_STREQ("one", value);
  ASSERT_NE(0, ToolboxIniWrite("ToolboxIniTest", "Key", "two", "dranet.ini"));
  GetPrivateProfileStringA("ToolboxIniTest", "Key", "", value, sizeof value, "dranet.ini");
  EXPECT_STREQ("two", value);
  // With a null key and value the whole section is removed, so the next read returns its default
  // "gone".
  ASSERT_NE(0, ToolboxIniWrite("ToolboxIniTest", nullptr, nullptr, "dranet.ini"));
  GetPrivateProfileStringA("ToolboxIniTest", "Key", "gone", value, sizeof value, "dranet.ini");
  EXPECT_STREQ("gone", value);
}

}  // namespace
