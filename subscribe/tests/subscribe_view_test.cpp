// The rows the subscribe window shows for its tab and filter.
#include "subscribe/subscribe_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "subscribe/subscribe_changes.h"
#include "subscribe/subscribe_lists.h"

namespace {

// Each test fills the shared global lists through Add and AddSection, and TearDown empties them
// again. The next test therefore starts with no entries or sections.
class SubscribeViewTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_subscribeList.SetSize(0);
    g_subscribeSelConf.SetSize(0);
  }
  // Appends one entry with equal state and savedState. strcpy needs name and description to fit
  // the entry's arrays.
  void Add(const char* name, const char* description, int state) {
    SubscribeEntry e = {};
    std::strcpy(e.name, name);
    std::strcpy(e.description, description);
    e.state = e.savedState = state;
    g_subscribeList.Append(&e);
  }
  void AddSection(const char* name) {
    SectionEntry s = {};
    std::strcpy(s.name, name);
    g_subscribeSelConf.Append(&s);
  }
};

// Each case lists the filter, the entry, and whether it should match. The cases show that a filter
// containing '*' must match the whole name, while a plain filter is a case-blind substring of the
// name or the description.
TEST_F(SubscribeViewTest, FilterIsASubstringUnlessItHasAWildcard) {
  struct Case {
    const char* filter;
    const char* name;
    const char* description;
    bool matches;
  } cases[] = {
      {"", "comp.lang", "", true},
      {"LANG", "comp.lang.c", "", true},              // substring, without regard to case
      {"talk", "comp.lang.c", "Talk about C", true},  // the description counts too
      {"comp.*", "comp.lang.c", "", true},
      {"comp.*", "x.comp.lang", "", false},  // a pattern matches the whole name
      {"comp.", "x.comp.lang", "", true},    // the same text without '*' is found inside
      {"rec", "comp.lang.c", "", false},
  };
  // The failure message names the filter and the entry, so a failing case can be told apart from
  // the others.
  for (const Case& c : cases)
    EXPECT_EQ(SubscribeFilterMatches(c.filter, c.name, c.description), c.matches) << c.filter << " / " << c.name;
}

// Tab 1 keeps only entries with nonzero state (3 and 2 here); state-0 entries are left out of both
// its rows and its total.
TEST_F(SubscribeViewTest, SecondTabCountsOnlyChosenEntriesAndTheFilterHidesWithoutUncounting) {
  Add("alt.test", "", 0);
  Add("comp.lang.c", "C", 3);
  Add("comp.lang.go", "Go", 2);
  Add("rec.food", "", 0);

  SubscribeRows all = PlainViewRows(0, "");
  EXPECT_EQ(all.rows, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(all.total, 4);

  SubscribeRows member = PlainViewRows(1, "");
  EXPECT_EQ(member.rows, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(member.shown, 2);
  EXPECT_EQ(member.total, 2);

  // The filter narrows the rows to entries 1 and 2, so shown is 2. The total stays 4, the number
  // of entries on tab 0.
  SubscribeRows filtered = PlainViewRows(0, "comp");
  EXPECT_EQ(filtered.rows, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(filtered.shown, 2);
  EXPECT_EQ(filtered.total, 4);
}

// Sections are grouped by the text before '/'. Each forum heading row is the index of its first
// shown section OR'd with RowForumHeading, and total counts forums.
TEST_F(SubscribeViewTest, SectionsViewHasOneHeadingPerForumAndItsRowsUnderIt) {
  AddSection("alpha/S1_General");
  AddSection("alpha/S2_Help");
  AddSection("beta/S1_General");
  AddSection("gamma/S1_News");

  SubscribeRows headings = SectionHeadingRows("");
  EXPECT_EQ(headings.rows, (std::vector<uint32_t>{0 | RowForumHeading, 2 | RowForumHeading, 3 | RowForumHeading}));
  EXPECT_EQ(headings.total, 3);

  // A filter that matches only a later section still shows its forum once.
  SubscribeRows help = SectionHeadingRows("help");
  EXPECT_EQ(help.rows, (std::vector<uint32_t>{1 | RowForumHeading}));
  EXPECT_EQ(help.shown, 1);
  EXPECT_EQ(help.total, 3);

  // An expanded forum lists a waiting row and a from-you row, both tagged with the heading's
  // index. Its matching sections follow as plain indices.
  EXPECT_EQ(ForumRows(0 | RowForumHeading, ""), (std::vector<uint32_t>{0 | RowWaiting, 0 | RowFromYou, 0, 1}));
  EXPECT_EQ(ForumRows(1 | RowForumHeading, "help"), (std::vector<uint32_t>{1 | RowWaiting, 1 | RowFromYou, 1}));
  EXPECT_EQ(SectionForum("alpha/S1_General"), "alpha");
  // The rows read in the folder-name case.
  EXPECT_EQ(SectionRowText(0 | RowForumHeading), "Alpha");
  EXPECT_EQ(SectionRowText(0 | RowWaiting), "Waiting messages to you");
  EXPECT_EQ(SectionRowText(0 | RowFromYou), "Messages from you");
  EXPECT_EQ(SectionRowText(1), "S2 Help");
}

// The open folder's forum stands expanded, its heading at the top and the
// open section selected; a folder of another service or forum expands nothing.
TEST_F(SubscribeViewTest, SectionsViewOpensTheOpenFoldersForum) {
  AddSection("alpha/S1_General");
  AddSection("beta/S1_General");
  AddSection("beta/S2_Help");
  AddSection("gamma/S1_News");
  // In the first case the rows run alpha, beta, waiting, from-you, 1, 2, gamma. That gives
  // selected 5, the position of section 2, and top 1, the position of beta's heading. Service and
  // forum match without regard to case, as the first case shows.
  const uint32_t beta = 1 | RowForumHeading, gamma = 3 | RowForumHeading;
  struct Case {
    const char* open;
    const char* filter;
    std::vector<uint32_t> rows;
    int selected, top;
  } cases[] = {
      {"dvn:BETA/s2_help", "", {0 | RowForumHeading, beta, 1 | RowWaiting, 1 | RowFromYou, 1, 2, gamma}, 5, 1},
      {"dvn:beta/S9_Gone", "", {0 | RowForumHeading, beta, 1 | RowWaiting, 1 | RowFromYou, 1, 2, gamma}, -1, 1},
      {"dvn:beta/S2_Help", "help", {2 | RowForumHeading, 2 | RowWaiting, 2 | RowFromYou, 2}, 3, 0},
      {"quorl:beta/S2_Help", "", {0 | RowForumHeading, beta, gamma}, -1, -1},
      {"dvn:betamax/S1_General", "", {0 | RowForumHeading, beta, gamma}, -1, -1},
      {"", "", {0 | RowForumHeading, beta, gamma}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    // Only a folder of service "dvn" whose forum equals a section forum expands. "betamax" and
    // "quorl" leave selected and top at -1.
    const SubscribeRows view = SectionHeadingRows(c.filter, "dvn", c.open);
    EXPECT_EQ(view.rows, c.rows);
    EXPECT_EQ(view.selected, c.selected);
    EXPECT_EQ(view.top, c.top);
    // Expanding a forum adds rows but no forums, so the total stays at 3.
    EXPECT_EQ(view.total, 3);
  }
}

}  // namespace
