/*
 * Checks the catch-up scripts written when a message base is reconstructed. For Quorl, each folder
 * becomes a quit, a join and a header skip to its last number. When gaps are asked for, a file
 * line follows, naming each number between its first and last that the folder's hold callback
 * reports missing. An optional callback runs once per folder while the script is written. For
 * Dravenet, IsDvnForumSection picks the folders that count, and DravenetSetHighActions queues one
 * set-high action per forum.
 */
#include "online/reconstruct.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The hold callback for a CatchUpFolder: its context is a set of the numbers the base already has.
bool Holds(void* context, long number) { return static_cast<std::set<long>*>(context)->count(number) != 0; }

TEST(Reconstruct, QuorlScriptSkipsToTheLastAndListsTheGaps) {
  // With 1, 2 and 5 held in chat/general's range 1 to 7, the gaps are 3, 4 and 6; news/old, with
  // range 0 to 0, gets no file line even when gaps are asked for.
  std::set<long> held = {1, 2, 5};
  std::set<long> sparse = {100};
  std::vector<CatchUpFolder> folders = {{"chat/general", 1, 7, Holds, &held}, {"news/old", 0, 0, Holds, &held}};
  EXPECT_EQ(QuorlCatchUpScript(folders, false),
            "q\njoin chat/general\nno\nhea skip to 7\nq\njoin news/old\nno\nhea skip to 0\n");
  // The last number itself is never asked for.
  EXPECT_EQ(QuorlCatchUpScript(folders, true),
            "q\njoin chat/general\nno\nhea skip to 7\nfile 3 4 6\nq\njoin news/old\nno\nhea skip to 0\n");

  // A long run of gaps is cut into lines a little over 70 characters: each
  // line ends with the number that took it past 70.
  std::vector<CatchUpFolder> many = {{"big/one", 100, 140, Holds, &sparse}};
  // Here 100 is held and 140 is last, so 101 to 139 are listed: 39 numbers of four characters each
  // with their space. A line ends after 18 of them, at 72 characters past "file", which leaves 3
  // for the last line.
  std::string script = QuorlCatchUpScript(many, true);
  std::vector<std::string> fileLines;
  size_t at = 0;
  long expected = 101;
  while ((at = script.find("file", at)) != std::string::npos) {
    size_t end = script.find('\n', at);
    std::string line = script.substr(at, end - at);
    fileLines.push_back(line);
    // p starts on the space after "file"; each step reads the number between that space and the
    // next.
    for (size_t p = 4; p < line.size();) {
      size_t next = line.find(' ', p + 1);
      EXPECT_EQ(std::stol(line.substr(p + 1, next - p - 1)), expected++) << line;
      p = next == std::string::npos ? line.size() : next;
    }
    at = end;
  }
  EXPECT_EQ(expected, 140);
  ASSERT_EQ(fileLines.size(), 3u);
  for (size_t i = 0; i + 1 < fileLines.size(); ++i) {
    EXPECT_GT(fileLines[i].size() - 4, 70u) << fileLines[i];
    EXPECT_LE(fileLines[i].size() - 4, 74u) << fileLines[i];
  }
}

// The windows answer once per folder while the script is written.
int g_folderTurns;
TEST(Reconstruct, QuorlScriptLetsTheWindowsAnswerAfterEachFolder) {
  std::vector<CatchUpFolder> folders = {{"chat/general", 1, 7}, {"chat/other", 1, 3}, {"news/old", 0, 0}};
  g_folderTurns = 0;
  QuorlCatchUpScript(folders, true, [] { ++g_folderTurns; });
  EXPECT_EQ(g_folderTurns, 3);
}

TEST(Reconstruct, DravenetQueuesOneSetHighPerForum) {
  const struct {
    const char* name;
    bool section;
  } names[] = {
      {"garden/S1_Roses", true},  {"garden/General", true}, {"garden/L3_Files", false}, {"garden", false},
      {"mail/inbox", false},      {"/x", false},            {"actions/out", false},     {"garden/", false},
  };
  for (const auto& c : names) EXPECT_EQ(IsDvnForumSection(c.name), c.section) << c.name;

  // garden's sections end at 40 and 55, so its one action carries 55. L3_Files and mail/inbox add
  // none, and forums come in the order they first appear.
  std::vector<CatchUpFolder> folders = {{"garden/S1_Roses", 1, 40}, {"games/S2_Chess", 1, 9},
                                        {"garden/S2_Trees", 1, 55}, {"garden/L3_Files", 1, 900},
                                        {"mail/inbox", 1, 999}};
  EXPECT_EQ(DravenetSetHighActions("ann", folders),
            ";-; id:\tann type:\tscript script:\tSet High Message Number priority:\t30 #:\tgarden #:\t55\n"
            "SetHigh\ngarden\n55\n"
            ";-; id:\tann type:\tscript script:\tSet High Message Number priority:\t30 #:\tgames #:\t9\n"
            "SetHigh\ngames\n9\n");
  EXPECT_EQ(DravenetSetHighActions("ann", {}), "");
}

}  // namespace
