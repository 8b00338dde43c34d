#include "subscribe/folder_info.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"

namespace {
TEST(FolderInfoTest, PathsAndCommandsOfEachService) {
  EXPECT_EQ(FolderInfoPath("D:\\data\\", "dvn:Big!Forum/S1_x", "ignored"), "D:\\data\\dvn\\big_forum.nam");
  EXPECT_EQ(FolderInfoPath("D:\\data\\", "quorl:conf/topic", "quorl\\conf\\topic"), "D:\\data\\quorl\\conf.nam");
  EXPECT_EQ(PendingInfoPath("D:\\data\\quorl\\conf.nam"), "D:\\data\\quorl\\conf.nat");
  EXPECT_EQ(FolderConference("quorl:conf/topic"), "conf");
  EXPECT_EQ(FolderInfoCommand("quorl", "conf", "p.nat"), "showconf conf p.nat");
  EXPECT_EQ(FolderInfoCommand("ouc", "conf", "p.nat"), "showconf p.nat conf");
  EXPECT_EQ(FolderInfoCommand("dvn", "forum", ""), "updsect forum");
  EXPECT_TRUE(HasFolderInfo("oud"));
  EXPECT_FALSE(HasFolderInfo("net"));
}

TEST(FolderInfoTest, ModeratorsNamedByEachForm) {
  testfs::TempDir dir("folderinfo");
  const struct {
    const char *service, *text, *user;
    bool moderator;
  } cases[] = {
      {"quorl", "Conference conf\nModerator (s) \tbob, alice\r\n", "ALICE", true},
      {"quorl", "Conference conf\nModerator (s) \tbob, alice\n", "bob", true},
      {"quorl", "Conference conf\nModerator (s) \tbob.carol\n", "carol", true},
      {"quorl", "Conference conf\nModerators: alice\n", "alice", false},
      {"quorl", "Moderator (s) \talice\n", "alice", false},  // must be the second line
      {"ouc", "Title\nModerator : alice: more\nModerator  dave\n", "dave", true},
      {"oud", "Title\nModerator : alice\n", "al", false},
      {"dvn", "#forum abc\nSYSOP rights\n", "", true},
      {"dvn", "#forum abc\nMessage Sections\n", "", false},
      {"quorl", "x\nModerator (s) \talice\n", "", false},
  };
  for (const auto& c : cases) {
    dir.Write("info", c.text);
    FILE* in = fopen(dir.Path("info").c_str(), "rb");
    ASSERT_TRUE(in);
    EXPECT_EQ(InfoNamesModerator(c.service, in, c.user), c.moderator) << c.service << " " << c.text;
    fclose(in);
  }
}

TEST(FolderInfoTest, OnlyAnAnswerReplacesTheInformationFile) {
  testfs::TempDir dir("folderinfo");
  const std::string info = dir.Path("conf.nam");
  dir.Write("conf.nam", "old information\n");
  EXPECT_EQ(TakeInPendingInfo(info, kStdioSafeWriteHooks), PendingInfo::None);
  dir.Write("conf.nat", kInfoPendingText);
  EXPECT_EQ(TakeInPendingInfo(info, kStdioSafeWriteHooks), PendingInfo::StillPending);
  EXPECT_EQ(dir.Read("conf.nam"), "old information\n");
  dir.Write("conf.nat", "Conference conf\nModerator (s) \tme\n");
  EXPECT_EQ(TakeInPendingInfo(info, kStdioSafeWriteHooks), PendingInfo::TakenIn);
  EXPECT_EQ(dir.Read("conf.nam"), "Conference conf\nModerator (s) \tme\n");
  EXPECT_FALSE(dir.Exists("conf.nat"));
}
}  // namespace
