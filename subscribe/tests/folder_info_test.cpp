/*
 * Tests the folder information helpers. They cover how a folder name maps to its .nam information
 * file and its .nat pending file, and the command each service uses to ask for the information.
 * They also check how an information file's text names a moderator, and when a pending answer
 * replaces the information file. AddShow queues at most one request per conference and writes the
 * pending marker only when the queue accepts it. RefreshFolderInfo takes answers in and returns
 * the indexes of folders whose conference names the user as moderator.
 */
#include "subscribe/folder_info.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"

namespace {
TEST(FolderInfoTest, PathsAndCommandsOfEachService) {
  // For dvn the third argument is not used: the forum part is lowercased, '!' comes out as '_',
  // and the section after '/' is dropped.
  EXPECT_EQ(GetFolderNamFile("D:\\data\\", "dvn:Big!Forum/S1_x", "ignored"), "D:\\data\\dvn\\big_forum.nam");
  // A quorl folder's file is named for its conference, "conf", and not for the topic.
  EXPECT_EQ(GetFolderNamFile("D:\\data\\", "quorl:conf/topic", "quorl\\conf\\topic"), "D:\\data\\quorl\\conf.nam");
  EXPECT_EQ(PendingInfoPath("D:\\data\\quorl\\conf.nam"), "D:\\data\\quorl\\conf.nat");
  EXPECT_EQ(FolderConference("quorl:conf/topic"), "conf");
  // quorl puts the conference before the pending path and ouc puts it after; dvn with no path
  // sends updsect with the forum alone.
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
  // Every case rewrites the same "info" file and opens it again, so each parse starts at the first
  // byte.
  for (const auto& c : cases) {
    dir.Write("info", c.text);
    FILE* in = fopen(dir.Path("info").c_str(), "rb");
    ASSERT_TRUE(in);
    // Across the quorl cases, the "Moderator (s) \t" line counts only as the second line, names
    // split at ',' or '.', the user matches case-insensitively ("ALICE"), and an empty user never
    // matches. For ouc, a later "Moderator  dave" line still names dave. For oud, "al" is no match
    // for alice. For dvn, a "SYSOP rights" line alone makes a moderator.
    EXPECT_EQ(InfoNamesModerator(c.service, in, c.user), c.moderator) << c.service << " " << c.text;
    fclose(in);
  }
}

TEST(FolderInfoTest, OnlyAnAnswerReplacesTheInformationFile) {
  testfs::TempDir dir("folderinfo");
  const std::string info = dir.Path("conf.nam");
  dir.Write("conf.nam", "old information\n");
  // With no .nat file there is nothing to take in.
  EXPECT_EQ(TakeInPendingInfo(info, kStdioSafeWriteHooks), PendingInfo::None);
  dir.Write("conf.nat", kInfoPendingText);
  // A .nat still holding kInfoPendingText leaves the old .nam as it was.
  EXPECT_EQ(TakeInPendingInfo(info, kStdioSafeWriteHooks), PendingInfo::StillPending);
  EXPECT_EQ(dir.Read("conf.nam"), "old information\n");
  dir.Write("conf.nat", "Conference conf\nModerator (s) \tme\n");
  // A real answer replaces the .nam text and the .nat file is removed.
  EXPECT_EQ(TakeInPendingInfo(info, kStdioSafeWriteHooks), PendingInfo::TakenIn);
  EXPECT_EQ(dir.Read("conf.nam"), "Conference conf\nModerator (s) \tme\n");
  EXPECT_FALSE(dir.Exists("conf.nat"));
}
}  // namespace

namespace {
TEST(FolderInfoTest, AddShowAsksOncePerConferenceAndWritesPendingOnlyWhenQueued) {
  testfs::TempDir dir("addshow");
  dir.MakeDir("quorl");
  const std::vector<InfoFolder> folders = {
      {"quorl:alpha/one", "quorl/alpha/one", 0}, {"quorl:alpha/two", "quorl/alpha/two", 0},
      {"quorl:beta/one", "quorl/beta/one", 0},   {"quorl:gamma/x", "quorl/gamma/x", kFolderNoInfo},
      {"quorl:mail", "quorl/mail", 0},           {"quorl:usenet_comp/x", "quorl/usenet_comp/x", 0},
      {"dvn:forum/S1", "dvn/forum/S1", 0},
  };
  // Folder base names here use '/', which the path rule takes as it takes a backslash.
  auto path = [&](const char* base) { return dir.path() + base; };
  std::vector<std::string> commands;
  bool works = false;
  auto queue = [&](const InfoFolder&, const std::string& command) {
    commands.push_back(command);
    return works;
  };
  // While the queue refuses (works false), nothing counts as asked and no .nat is written.
  EXPECT_EQ(AddShow(dir.path().c_str(), "quorl", folders, queue), 0);
  EXPECT_FALSE(testfs::FileExists(path("quorl/alpha.nat")));  // asked again next time
  works = true;
  commands.clear();
  std::vector<std::string> trace;
  // Returns 2 for alpha and beta. alpha/two shares alpha's request. gamma is visited in the trace,
  // but kFolderNoInfo keeps it from being queued. The dvn folder is not a quorl folder.
  EXPECT_EQ(AddShow(dir.path().c_str(), "quorl", folders, queue,
                    [&](const std::string& line) { trace.push_back(line); }),
            2);
  // Each conference's steps with its index in the folder list; mail and news are passed over.
  std::vector<std::string> expected = {"addshow: started\n"};
  for (const auto& [index, stem] : std::vector<std::pair<int, std::string>>{{0, "alpha"}, {2, "beta"}, {3, "gamma"}}) {
    const std::string info = path(("quorl/" + stem + ".nam").c_str());
    expected.push_back("addshow: before gfn(" + std::to_string(index) + ")\n");
    expected.push_back("addshow: before fmtime(" + info + ")\n");
    expected.push_back("addshow: after fmtime(" + info + ")\n");
  }
  expected.push_back("addshow: completed\n");
  EXPECT_EQ(trace, expected);
  // Services without information files leave no trace.
  for (const char* other : {"dvn", "net"}) {
    std::vector<std::string> none;
    EXPECT_EQ(AddShow(dir.path().c_str(), other, folders, queue, [&](const std::string& line) { none.push_back(line); }),
              0);
    EXPECT_TRUE(none.empty()) << other;
  }
  // Only the works-true quorl run added commands; the dvn and net runs queued none.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], "showconf alpha " + path("quorl/alpha.nat"));
  EXPECT_EQ(testfs::ReadWholeFile(path("quorl/alpha.nat")), kInfoPendingText);
  commands.clear();
  // The .nat files written by the accepted requests now block a second request.
  EXPECT_EQ(AddShow(dir.path().c_str(), "quorl", folders, queue), 0);  // pending: not again
  EXPECT_TRUE(commands.empty());
}

TEST(FolderInfoTest, RefreshTakesAnswersInAndFlagsEveryTopicOfAModeratedConference) {
  testfs::TempDir dir("refreshinfo");
  dir.MakeDir("quorl");
  dir.Write("quorl/alpha.nat", "Conference alpha\nModerator (s) \tother, Me\n");
  dir.Write("quorl/beta.nam", "old\n");
  dir.Write("quorl/beta.nat", kInfoPendingText);  // no answer came: the old file stays
  const std::vector<InfoFolder> folders = {
      {"quorl:alpha/one", "quorl/alpha/one", 0},
      {"quorl:alpha/two", "quorl/alpha/two", 0},
      {"quorl:beta/one", "quorl/beta/one", 0},
      {"quorl:alpha/three", "quorl/alpha/three", 0},
  };
  // The user lookup gives "me", which matches "Me" in alpha's answer case-insensitively.
  const std::vector<size_t> flagged = RefreshFolderInfo(
      dir.path().c_str(), "quorl", folders, [](const char*) { return std::string("me"); }, kStdioSafeWriteHooks);
  // Indexes 0, 1 and 3 are the three alpha topics. beta is left out because its answer is still
  // pending and its old text names no moderator.
  EXPECT_EQ(flagged, (std::vector<size_t>{0, 1, 3}));
  EXPECT_EQ(dir.Read("quorl/alpha.nam"), "Conference alpha\nModerator (s) \tother, Me\n");
  EXPECT_EQ(dir.Read("quorl/beta.nam"), "old\n");
}
}  // namespace
