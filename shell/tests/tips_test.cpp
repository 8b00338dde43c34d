#include "shell/tips.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A scripted random source: the numbers a test wants drawn, in order.
std::vector<int> g_draws;
size_t g_next = 0;
int Scripted() { return g_draws.empty() ? 0 : g_draws[g_next++ % g_draws.size()]; }
void Script(std::vector<int> draws) {
  g_draws = std::move(draws);
  g_next = 0;
}

int g_counter = 0;
int Counting() { return g_counter++; }

TEST(Tips, LinesLoseTheirEndsAndStopAt1023Characters) {
  std::vector<std::string> lines = SplitTipLines("one\r\ntwo\n\nthree" + std::string(2000, 'x') + "\r\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3].size(), 1023u);
  EXPECT_TRUE(SplitTipLines("").empty());
}

TEST(Tips, ChoiceNeverRepeatsNorShowsAnEmptyLine) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int last;
    std::vector<int> draws;
    int chosen;
  };
  const Case cases[] = {
      {"one line, every time", {"only"}, 0, {5, 7}, 0},
      {"one line, first time", {"only"}, -1, {5}, 0},
      {"one line among empty ones", {"", "only", ""}, 1, {0, 2}, 1},
      {"the last one is drawn again", {"a", "b", "c"}, 1, {1, 4, 5}, 2},
      {"an empty line is drawn", {"a", "", "c"}, 0, {1, 2}, 2},
      {"an empty first line", {"", "b", "c"}, 2, {0, 3, 1}, 1},
      {"a negative number from the source", {"a", "b"}, 0, {-1}, 1},
      {"nothing usable", {"", ""}, -1, {0}, -1},
      {"no file", {}, -1, {0}, -1},
      {"the source never helps", {"a", "b", "c"}, 1, {1}, 0},
  };
  for (const Case& c : cases) {
    Script(c.draws);
    EXPECT_EQ(ChooseTipLine(c.lines, c.last, Scripted), c.chosen) << c.name;
  }
}

TEST(Tips, TwoTipsInARowAreNeverTheSameLine) {
  const std::vector<std::string> lines = {"a", "b", "", "d"};
  int last = -1;
  for (int i = 0; i < 200; ++i) {
    int next = ChooseTipLine(lines, last, Counting);
    ASSERT_NE(next, last);
    ASSERT_FALSE(lines[next].empty());
    last = next;
  }
}

TEST(Tips, TheLineBreakMarkBecomesCarriageReturnLineFeed) {
  EXPECT_EQ(TipDisplayText("Press F1.\\nOr ask."), "Press F1.\r\nOr ask.");
  EXPECT_EQ(TipDisplayText("a\\n\\nb"), "a\r\n\r\nb");
  EXPECT_EQ(TipDisplayText("ends with \\"), "ends with \\");
}

}  // namespace
