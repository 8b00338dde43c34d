/*
 * Checks which user names UserInfoRemovals accepts for erasing. Only relative names with no ".."
 * anywhere in them are taken. For those, the file name is returned as given and its parent
 * directories are listed deepest first, with a doubled separator adding no empty directory. Empty,
 * absolute, drive-letter and null names are refused.
 */
#include "browser/mark_all_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MarkAllRead, OnlyFilesInsideTheUsersDirectoryAreErased) {
  struct Case {
    const char* baseName;
    bool taken;
    std::vector<std::string> directories;
  };
  const Case cases[] = {
      {"main", true, {}},
      {"quorl\\chat\\main", true, {"quorl\\chat", "quorl"}},
      {"quorl/chat", true, {"quorl"}},
      {"a\\\\b", true, {"a"}},
      {"", false, {}},
      {"\\windows\\win.ini", false, {}},
      {"/etc/passwd", false, {}},
      {"c:\\autoexec.bat", false, {}},
      {"..\\demo.usr", false, {}},
      {"quorl\\..\\..\\conf.ww", false, {}},
      {"quorl\\x..", false, {}},
  };
  for (const Case& c : cases) {
    std::string file;
    std::vector<std::string> directories;
    EXPECT_EQ(UserInfoRemovals(c.baseName, &file, &directories), c.taken) << c.baseName;
    EXPECT_EQ(directories, c.directories) << c.baseName;
    EXPECT_EQ(file, c.taken ? c.baseName : "") << c.baseName;
  }
  std::string file;
  std::vector<std::string> directories;
  EXPECT_FALSE(UserInfoRemovals(nullptr, &file, &directories));
}

}  // namespace
