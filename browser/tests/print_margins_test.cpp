#include "browser/print_margins.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintMargins, TheSettingHoldsExactlyFourMargins) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"1440 1440 720 720", true}, {" 0 0 0 0 ", true}, {"1440 1440 720", false}, {"1440 1440 720 720 5", false},
      {"1440 -1 720 720", false},  {"", false},         {"a b c d", false},       {"1440,1440,720,720", false},
      {"99999999999 0 0 0", false},
  };
  for (const Case& c : cases) {
    int m[4] = {-7, -7, -7, -7};
    EXPECT_EQ(printmargins::Parse(c.text, m), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(m[0], -7) << "a refused text leaves the margins alone";
    }
  }
  const int m[4] = {1440, 1440, 720, 720};
  int back[4];
  ASSERT_TRUE(printmargins::Parse(printmargins::Format(m).c_str(), back));
  EXPECT_EQ(printmargins::Format(back), "1440 1440 720 720");
}

// The dialog's units and back: OK without a change stores what was there
// (an integer division lost a twip each time: 1000 -> 694 -> 999), a changed
// value goes to the nearest twip.
TEST(PrintMargins, DialogUnitsRoundTripWithoutCreep) {
  struct Case {
    int twips;
    bool metric;
    int shown;
  } cases[] = {
      {1440, false, 1000}, {720, false, 500}, {1440, true, 2540}, {720, true, 1270},
      {1000, false, 694},  {1000, true, 1764}, {1, false, 1},     {0, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printmargins::ToDialog(c.twips, c.metric), c.shown) << c.twips;
    int twips = c.twips;
    for (int ok = 0; ok < 5; ++ok) twips = printmargins::FromDialog(printmargins::ToDialog(twips, c.metric), twips, c.metric);
    EXPECT_EQ(twips, c.twips) << "five times OK";
  }
  struct Typed {
    int value;
    bool metric;
    int twips;
  } typed[] = {{1500, false, 2160}, {694, false, 999}, {2000, true, 1134}, {1, true, 1}};
  for (const Typed& t : typed) EXPECT_EQ(printmargins::FromDialog(t.value, 1440, t.metric), t.twips) << t.value;
}

}  // namespace
