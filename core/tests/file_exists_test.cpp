// The file tests every module asks instead of reading attributes itself: each
// tells a file, a directory and nothing apart, on either platform file.
#include "core/file_exists.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"

TEST(FileExists, TellsFilesDirectoriesAndNothingApart) {
  testfs::TempDir dir;
  ASSERT_TRUE(dir.Write("seven.txt", "seven"));
  ASSERT_TRUE(dir.Write("empty.txt", ""));
  ASSERT_TRUE(dir.MakeDir("sub"));
  struct Case {
    std::string path;
    bool any, file, directory;
    long long length;  // -1: no file to measure
  } cases[] = {
      {dir.Path("seven.txt"), true, true, false, 5},
      {dir.Path("empty.txt"), true, true, false, 0},
      {dir.Path("sub"), true, false, true, -1},
      {dir.path(), true, false, true, -1},
      {dir.Path("absent.txt"), false, false, false, -1},
      {"", false, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathExists(c.path), c.any);
    EXPECT_EQ(FileExists(c.path), c.file);
    EXPECT_EQ(DirectoryExists(c.path), c.directory);
    EXPECT_EQ(FileLength(c.path), c.length);
  }
  EXPECT_FALSE(PathExists(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(DirectoryExists(static_cast<const char*>(nullptr)));
  EXPECT_EQ(FileLength(static_cast<const char*>(nullptr)), -1);
}
