/*
 * Tests how RuleFolderWord turns a folder name into the word a rule uses.
 */
#include "shell/rules_bridge.h"

#include <gtest/gtest.h>

// The service prefix is dropped, news slashes become dots, and mail folders read "Mail" only when
// the admin flag is set.
TEST(RulesBridgeTest, FolderWord) {
  struct Case {
    const char* folder;
    bool news, mail, admin;
    const char* word;
  } cases[] = {
      {"quorl:chat/main", false, false, false, "chat/main"},
      {"usenet:comp/lang/c", true, false, false, "comp.lang.c"},
      {"mail:inbox", false, true, true, "Mail"},
      {"mail:inbox", false, true, false, "inbox"},
      {"local", false, false, false, "local"},
  };
  for (const Case& c : cases) EXPECT_EQ(RuleFolderWord(c.folder, c.news, c.mail, c.admin), c.word) << c.folder;
}
