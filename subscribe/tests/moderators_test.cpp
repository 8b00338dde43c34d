/*
 * Tests the moderator list: a moderate.ww file is loaded into g_moderatorList, lookups decide
 * whether a user moderates a topic, and a held file is edited and saved. SetUp points the path and
 * user-name hooks at a temporary file and at s_user, so a test can change the current user by
 * reassigning s_user. TearDown saves first, which ends any held edit, then clears the list and
 * restores the default hooks, so each test starts empty.
 */
#include "subscribe/moderators.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"

namespace {
// The capture-less hook lambdas in SetUp read this and s_user, so both live at namespace scope.
std::string s_path;
const char* s_user = "alice";

class ModeratorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_path = dir.Path("moderate.ww");
    g_moderatorListHooks = kDefaultModeratorListHooks;
    g_moderatorListHooks.path = [] { return s_path; };
    g_moderatorListHooks.userName = [] { return s_user; };
  }
  void TearDown() override {
    SaveModeratedList();  // ends any editing
    ClearModeratedList();
    g_moderatorListHooks = kDefaultModeratorListHooks;
  }
  testfs::TempDir dir{"moderators"};
};

// 'Conf1 alice' and 'conf1 Alice' fold into one entry that keeps the first spelling. The
// 150-character line and the 'zed' line are not kept, which leaves two entries. Lookups ignore
// case, and a topic with a slash is checked against its conference, so alice moderates conf1/misc.
TEST_F(ModeratorsTest, LoadFoldsEqualEntriesAndTestsCutTopicsToTheirConference) {
  dir.Write("moderate.ww", "Conf1 alice\nconf1 Alice\nconf1/topic bob\n" + std::string(150, 't') + " carol\nzed " +
                               std::string(30, 'u') + "\n");
  ASSERT_EQ(LoadModeratedList(0), 1);
  ASSERT_EQ(g_moderatorList.Count(), 2);
  EXPECT_STREQ(static_cast<ModeratorEntry*>(g_moderatorList.At(0))->topic, "Conf1");
  EXPECT_STREQ(static_cast<ModeratorEntry*>(g_moderatorList.At(1))->topic, "conf1/topic");
  EXPECT_TRUE(IsUserModerator("conf1/misc", "ALICE"));
  EXPECT_TRUE(IsModeratedTopic("CONF1 whatever"));
  EXPECT_FALSE(IsUserModerator("conf1/misc", "bob"));
  s_user = "bob";
  EXPECT_FALSE(CanModerateTopic("conf1"));
  s_user = "alice";
}

// A held load (1) cannot be taken twice. The only moderator of a conference cannot be removed.
// 'Bob' on conf1/x is stored under conf1, the case-equal 'bob' on CONF1 is kept once, and the save
// writes entries in topic order.
TEST_F(ModeratorsTest, EditingKeepsOneModeratorAndSavesInOrder) {
  dir.Write("moderate.ww", "zoo keeper\nconf1 alice\n");
  ASSERT_EQ(LoadModeratedList(1), 1);
  EXPECT_EQ(LoadModeratedList(1), 0);                     // already held
  EXPECT_EQ(RemoveModerator("alice", "conf1/topic"), 0);  // the only one
  EXPECT_EQ(AddModeratedTopic("Bob", "conf1/x"), 1);
  EXPECT_EQ(AddModeratedTopic("bob", "CONF1"), 1);  // equal: kept once
  EXPECT_EQ(AddModeratedTopic("", "conf1"), 0);     // the user choice cancelled
  EXPECT_EQ(RemoveModerator("alice", "conf1"), 1);
  ASSERT_EQ(SaveModeratedList(), 1);
  EXPECT_EQ(dir.Read("moderate.ww"), "conf1 Bob\nzoo keeper\n");
}

// When the edit open fails, the held load returns 0 and touches neither the list nor the file.
// When the file is missing, the list starts empty and the save creates it with the topic cut to
// 'new'.
TEST_F(ModeratorsTest, AHeldFileIsNeitherLoadedEmptyNorWiped) {
  dir.Write("moderate.ww", "conf1 alice\n");
  ASSERT_EQ(LoadModeratedList(0), 1);
  g_moderatorListHooks.openForEdit = [](const char*) -> FILE* { return nullptr; };
  EXPECT_EQ(LoadModeratedList(1), 0);
  EXPECT_EQ(g_moderatorList.Count(), 1);
  EXPECT_EQ(dir.Read("moderate.ww"), "conf1 alice\n");
  // A missing file is an empty list that the save creates.
  dir.Write("moderate.ww", "");
  std::remove(s_path.c_str());
  g_moderatorListHooks.openForEdit = kDefaultModeratorListHooks.openForEdit;
  EXPECT_EQ(LoadModeratedList(1), 1);
  EXPECT_EQ(g_moderatorList.Count(), 0);
  EXPECT_EQ(AddModeratedTopic("carol", "new/topic"), 1);
  EXPECT_EQ(SaveModeratedList(), 1);
  EXPECT_EQ(dir.Read("moderate.ww"), "new carol\n");
}
}  // namespace
