/*
 * Tests the shared SelConf section list. It covers parsing a forum's .nam file into section or
 * library entries, the rows a list shows for them, and loading and rewriting selection files. It
 * also covers stopping a section's collection, plain section lists, and the string helpers that
 * pull numbers and library requests out of entry names. Names renders each entry as name, flags
 * and .nam file, so a whole list compares in one check. SetUp resets the file hooks and empties
 * SelConf, and TearDown empties it again, because SelConf is global and would otherwise carry
 * entries into the next test.
 */
#include "subscribe/sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {
using testfs::TempDir;

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < SelConf.Count(); ++i) {
    auto* e = static_cast<const SectionEntry*>(SelConf.At(i));
    names.push_back(std::string(e->name) + " " + std::to_string(e->flags) + " " + e->namFile);
  }
  return names;
}

class SectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_subscribeFileHooks = kDefaultSubscribeFileHooks;
    SelConf.SetSize(0);
  }
  void TearDown() override { SelConf.SetSize(0); }
  TempDir dir{"sections"};
};

// The section numbers run 1, 2, 10 and then drop to 5, so a parse of the sections stops at ' 5
// After the ten'. The libraries follow under their own heading.
const char kForum[] =
    "#forum Garden\n"
    "Message Sections Available:\n"
    " 1 General Help\n"
    " 2 Roses\n"
    " 10 Tools and Sheds\n"
    " 5 After the ten\n"
    "Libraries Available:\n"
    " 1 Pictures\n"
    " 3 Utilities\n";

// A parse under 'Message Sections' returns the file's stem 'garden' and adds one entry per row.
// Each entry is named forum/S<number>_<words joined by underscores>, flagged SectionListed and
// tied to garden.nam. The parse ends at the row numbered 5 because 5 is below the previous 10.
TEST_F(SectionsTest, ANamListGivesItsSectionsInOrderUntilANumberGoesBack) {
  ASSERT_TRUE(dir.Write("garden.nam", kForum));
  std::vector<std::string> log;
  EXPECT_EQ(DvnNamParse("dvn", (dir.path() + "garden.nam").c_str(), "Message Sections", 0,
                        [&log](const std::string& line) { log.push_back(line); }),
            "garden");
  const unsigned listed = SectionListed;
  const std::string file = "garden.nam";
  EXPECT_EQ(Names(), (std::vector<std::string>{"garden/S1_General_Help " + std::to_string(listed) + " " + file,
                                               "garden/S2_Roses " + std::to_string(listed) + " " + file,
                                               "garden/S10_Tools_and_Sheds " + std::to_string(listed) + " " + file}));
  // The debug log follows every step, in order: what a support call reads.
  const std::vector<std::string> added = {"dvnnamparse: not found, adding\n", "dvnnamparse: not found, adding - done\n"};
  // These log lines come before any section row is read.
  std::vector<std::string> expected = {
      "dvnnamparse: dvn, " + dir.path() + "garden.nam, Message Sections, 0\n",
      "dvnnamparse: opened ok\n",
      "dvnnamparse: conf=garden\n",
      "dvnnamparse: found section ok\n",
      "dvnnamparse: skipped line ok\n"};
  // Each row logs its raw text, its number and the topic built from it. Then it logs a
  // firsthit/Count line, where Count is the number of entries already added (0, 1, 2), followed by
  // the two 'adding' lines.
  const char* lines[][3] = {{" 1 General Help", "1", "garden/S1_General_Help"},
                            {" 2 Roses", "2", "garden/S2_Roses"},
                            {" 10 Tools and Sheds", "10", "garden/S10_Tools_and_Sheds"}};
  int count = 0;
  for (const auto& line : lines) {
    expected.push_back(std::string("dvnnamparse: ln='") + line[0] + "'\n");
    expected.push_back(std::string("dvnnamparse: num=") + line[1] + "\n");
    expected.push_back(std::string("dvnnamparse: topic='") + line[2] + "'\n");
    expected.push_back("dvnnamparse: firsthit=-1, Count=" + std::to_string(count++) + "\n");
    expected.insert(expected.end(), added.begin(), added.end());
  }
  // The row numbered 5 logs only its text and number; then the loop ends and the file is closed.
  expected.insert(expected.end(), {"dvnnamparse: ln=' 5 After the ten'\n", "dvnnamparse: num=5\n",
                                   "dvnnamparse: after for() loop\n", "dvnnamparse: before fclose()\n",
                                   "dvnnamparse: end\n"});
  EXPECT_EQ(log, expected);
}

// With true, SectionRows drops the forum part of each entry. With false, it prefixes the forum as
// spelled in the #forum line, 'Garden'. After a parse whose last argument is 1, entry names carry
// the 'dvn:' prefix and the rows show 'And' capitalised.
TEST_F(SectionsTest, RowsNameSectionsOrLibrariesAsAListShowsThem) {
  ASSERT_TRUE(dir.Write("garden.nam", kForum));
  DvnNamParse("dvn", (dir.path() + "garden.nam").c_str(), "Libraries Available", 0);
  EXPECT_EQ(SectionRows(true, "Libraries Available"), (std::vector<std::string>{"L1_Pictures", "L3_Utilities"}));
  EXPECT_EQ(SectionRows(false, "Libraries Available"),
            (std::vector<std::string>{"Garden/L1_Pictures", "Garden/L3_Utilities"}));
  SelConf.SetSize(0);
  DvnNamParse("dvn", (dir.path() + "garden.nam").c_str(), "Message Sections", 1);
  EXPECT_EQ(SectionRows(true, "Message Sections"),
            (std::vector<std::string>{"S1_General_Help", "S2_Roses", "S10_Tools_And_Sheds"}));
  EXPECT_EQ(Names().front().rfind("dvn:garden/S1_", 0), 0u);
}

// libs.lst names section 2 under an old title. With the forums' lists loaded, it is matched by
// number to the garden.nam row, so it becomes S2_Roses and keeps its flags. The 'broken' line adds
// nothing, so there are three garden sections plus other/S4_Kept.
TEST_F(SectionsTest, ASectionRenamedInTheListKeepsItsChoice) {
  ASSERT_TRUE(dir.Write("garden.nam", kForum));
  ASSERT_TRUE(dir.Write("libs.lst", std::string("garden/S2_Old_Name ") + std::to_string(SectionListed | SectionFull) +
                                        "\nbroken\nother/S4_Kept 65535\n"));
  LoadSelectionList("Message Sections", dir.Path("libs.lst").c_str(), dir.path().c_str(), true);
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[1], "garden/S2_Roses " + std::to_string(SectionListed | SectionFull) + " garden.nam");
  // Flags beyond the choices are not taken from the file; a section of a
  // forum whose list is not here stays listed, so a rewrite keeps it.
  EXPECT_EQ(names[3], "other/S4_Kept " + std::to_string(0x3700 | SectionListed) + " ");
  // Without the forums' lists only the list file counts.
  LoadSelectionList("Message Sections", dir.Path("libs.lst").c_str(), dir.path().c_str(), false);
  EXPECT_EQ(Names().size(), 2u);
}

// StopCollecting matches 'GARDEN/s2_roses' regardless of case. The .clt file, named from the
// selection file's stem, then keeps DownMessages for the full General Help section but has no
// DownHeaders. confs.dvn is rewritten with the roses flagged SectionListed only.
TEST_F(SectionsTest, StoppingASectionLeavesItListedButCollectedNoMore) {
  ASSERT_TRUE(dir.Write("garden.nam", kForum));
  const std::string selection = std::string("garden/S2_Roses ") + std::to_string(SectionListed | SectionHeaders) +
                                "\ngarden/S1_General_Help " + std::to_string(SectionListed | SectionFull) + "\n";
  ASSERT_TRUE(dir.Write("confs.dvn", selection));
  LoadSelectionList("Message Sections", dir.Path("confs.dvn").c_str(), dir.path().c_str(), true);
  StopCollecting("GARDEN/s2_roses");
  ASSERT_EQ(WriteCollectFile(dir.path().c_str(), dir.Path("confs.dvn").c_str(), "me", SelConf),
            CollectWriteResult::Written);
  const std::string clt = dir.Read("confs.clt");
  EXPECT_NE(clt.find("DownMessages"), std::string::npos);
  EXPECT_EQ(clt.find("DownHeaders"), std::string::npos) << clt;
  EXPECT_NE(dir.Read("confs.dvn").find("garden/S2_Roses " + std::to_string(SectionListed) + "\n"), std::string::npos);
}

// The title and the dashed rule are skipped. Each following line gives one section, named by its
// first word with a capital letter. A line that starts with whitespace ends the list, so 'later'
// is never read.
TEST_F(SectionsTest, APlainListNamesOneSectionPerLineAfterItsRule) {
  ASSERT_TRUE(dir.Write("plain.lst", "Sections of chat\n---------\ngeneral  General talk\nhelp\n\tindented ends\nlater\n"));
  ReadPlainSectionList("chat", dir.Path("plain.lst").c_str());
  EXPECT_EQ(SectionRows(true, "Message Sections"), (std::vector<std::string>{"General", "Help"}));
}

// RowNumber reads the digits after the leading letter and gives -1 when there are none.
// ListHoldsNumber matches whole space-separated numbers, so 3 is not found in '1 13'.
// LibrarySectionsOfFolder gives the numbers after 'L', trimmed, and an empty string when the name
// has no library part.
TEST(SectionTextTest, NumbersLibrariesAndRows) {
  struct Case {
    const char* row;
    int number;
  } rows[] = {{"L3_Utilities", 3}, {"S10_Tools", 10}, {"Lx", -1}, {"", -1}};
  for (const Case& c : rows) EXPECT_EQ(RowNumber(c.row), c.number) << c.row;
  EXPECT_TRUE(ListHoldsNumber("1 3", 3));
  EXPECT_TRUE(ListHoldsNumber("1 3", 1));
  EXPECT_FALSE(ListHoldsNumber("1 13", 3));
  EXPECT_FALSE(ListHoldsNumber("", 0));
  EXPECT_EQ(LibraryOfEntry("garden/L3_Utilities_and_more"), "garden/L3");
  EXPECT_EQ(LibraryOfEntry("garden/L3"), "garden/L3");
  EXPECT_EQ(LibrarySectionsOfFolder("garden/L12_Pictures"), "12");
  EXPECT_EQ(LibrarySectionsOfFolder("garden"), "");
  EXPECT_EQ(LibrarySectionsOfFolder("garden/L3 12 "), "3 12") << "a gathered request";
}

// Marked dvn rows are merged into one request per forum: 'forum/L' followed by the numbers,
// space-separated, each once, in first-seen order. Forum names are matched regardless of case, so
// 'Garden/l3_Again' is a repeat of the first garden row. Section numbers are used only when the
// forum has no marked library. Rows of other services and a dvn name without a slash pass through
// in place. A row without a number gives a bare 'L', and the eleven-digit number is skipped.
TEST(SectionTextTest, RefreshFileListsGathersEachForumIntoOneRequest) {
  using List = std::vector<std::string>;
  struct Case {
    const char* what;
    List marked, requests;
  } cases[] = {
      {"a forum's libraries, each once, in one request",
       {"dvn:garden/L3_Utilities", "dvn:garden/L12_Pictures", "dvn:Garden/l3_Again"},
       {"dvn:garden/L3 12"}},
      {"sections stand in when no library is marked",
       {"dvn:garden/S2_Talk", "dvn:garden/S5_Help", "dvn:garden/S2_More"},
       {"dvn:garden/L2 5"}},
      {"libraries win over sections", {"dvn:garden/S2_Talk", "dvn:garden/L7_Files"}, {"dvn:garden/L7"}},
      {"two forums and the other services' folders keep their order",
       {"quorl:chat/general", "dvn:garden/L1_A", "dvn:pond/L4_B", "dvn:garden/L2_C", "net:comp/lang"},
       {"quorl:chat/general", "dvn:garden/L1 2", "dvn:pond/L4", "net:comp/lang"}},
      {"a forum row without a library or section number", {"dvn:garden/General"}, {"dvn:garden/L"}},
      {"a Dravenet name without a forum part goes alone", {"dvn:mail"}, {"dvn:mail"}},
      {"a number too long to be a library is passed over", {"dvn:garden/L12345678901_X", "dvn:garden/L4_Y"},
       {"dvn:garden/L4"}},
      {"nothing marked", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LibraryListRequests(c.marked), c.requests) << c.what;
}
}  // namespace
