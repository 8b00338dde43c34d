/*
 * Tests the tip helpers from shell/tips.h. It covers splitting a tips text into lines, choosing
 * the next line to show, and turning a line's escaped breaks into display text. ChooseTipLine
 * takes its numbers from a function passed in. The tests give it Scripted, which replays a list of
 * draws, or Counting, which counts up from wherever g_counter stands.
 */
#include "shell/tips.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A scripted random source: the numbers a test wants drawn, in order.
std::vector<int> g_draws;
size_t g_next = 0;
// Reads g_draws round and round through the index modulo its size, so {5, 7} gives 5, 7, 5, 7;
// with nothing scripted every draw is 0.
int Scripted() { return g_draws.empty() ? 0 : g_draws[g_next++ % g_draws.size()]; }
// Replaces the draws and starts reading them from the first again. Each case calls it, so no case
// sees leftovers of the one before.
void Script(std::vector<int> draws) {
  g_draws = std::move(draws);
  g_next = 0;
}

int g_counter = 0;
int Counting() { return g_counter++; }

TEST(Tips, LinesLoseTheirEndsAndStopAt1023Characters) {
  // "three" plus 2000 x's makes a 2005-character line, cut to 1023. The final line ending adds no
  // empty fifth line, while the blank line in the middle stays as "".
  std::vector<std::string> lines = SplitTipLines("one\r\ntwo\n\nthree" + std::string(2000, 'x') + "\r\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3].size(), 1023u);
  EXPECT_TRUE(SplitTipLines("").empty());
}

TEST(Tips, ChoiceDrawsAgainOnTheLastLineAndTurnsAnEmptyLineIntoTheFirst) {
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
      {"the last one is drawn again", {"a", "b", "c"}, 1, {1, 4, 5}, 2},
      {"an empty line gives the first", {"a", "", "c"}, 2, {1}, 0},
      {"the first line again after an empty draw", {"a", "", "c"}, 0, {1}, 0},
      {"an empty first line shows empty", {"", "b", "c"}, 2, {3}, 0},
      {"a negative number from the source", {"a", "b"}, 0, {-1}, 1},
      {"only empty lines", {"", ""}, -1, {1}, 0},
      {"no lines", {}, -1, {0}, -1},
      {"the source never helps", {"a", "b", "c"}, 1, {1}, 2},
  };
  for (const Case& c : cases) {
    Script(c.draws);
    EXPECT_EQ(ChooseTipLine(c.lines, c.last, Scripted), c.chosen) << c.name;
  }
}

TEST(Tips, TwoTipsInARowAreNeverTheSameLine) {
  const std::vector<std::string> lines = {"a", "b", "c", "d"};
  int last = -1;
  for (int i = 0; i < 200; ++i) {
    int next = ChooseTipLine(lines, last, Counting);
    ASSERT_NE(next, last);
    last = next;
  }
}

TEST(Tips, TheLineBreakMarkBecomesLineFeedCarriageReturn) {
  // The two-character mark, a backslash then n, becomes a line feed followed by a carriage return,
  // in that order. A backslash with nothing after it stays as it is.
  EXPECT_EQ(TipDisplayText("Press F1.\\nOr ask."), "Press F1.\n\rOr ask.");
  EXPECT_EQ(TipDisplayText("a\\n\\nb"), "a\n\r\n\rb");
  EXPECT_EQ(TipDisplayText("ends with \\"), "ends with \\");
}

}  // namespace
