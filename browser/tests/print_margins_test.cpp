#include "browser/print_margins.h"

#include <gtest/gtest.h>

#include <vector>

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
// (the integer division lost a twip each time: 1000 -> 694 -> 999), a changed
// value keeps the whole twips it holds.
TEST(PrintMargins, DialogUnitsRoundTripWithoutCreep) {
  struct Case {
    int twips;
    bool metric;
    int shown;
  } cases[] = {
      {1440, false, 1000}, {720, false, 500}, {1440, true, 2540}, {720, true, 1270},
      {1000, false, 694},  {1000, true, 1763}, {1, false, 0},     {0, true, 0},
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
  } typed[] = {{1500, false, 2160}, {694, false, 999}, {2000, true, 1133}, {1, true, 0}};
  for (const Typed& t : typed) EXPECT_EQ(printmargins::FromDialog(t.value, 1440, t.metric), t.twips) << t.value;
}

// The header's values land on the third tab stop for a fixed-pitch font (the
// control's half-inch default put "To:" a stop further than "From:") and for
// proportional widths; a width that could not be measured gives no spacing.
TEST(PrintMargins, HeaderTabStepLinesTheValuesUp) {
  struct Font {
    const char* what;
    std::vector<int> widths;  // in the order of kAlignedLabels
  } fonts[] = {
      {"fixed, 120 twips a character", {360, 360, 360, 600, 600, 600, 960, 960}},
      {"proportional", {318, 330, 345, 576, 528, 560, 794, 956}},
  };
  for (const Font& f : fonts) {
    std::vector<printmargins::HeaderLabel> labels;
    for (size_t k = 0; k < f.widths.size(); ++k)
      labels.push_back({f.widths[k], printmargins::TabsAfter(printmargins::kAlignedLabels[k])});
    const int step = printmargins::HeaderTabStep(labels);
    ASSERT_GT(step, 0) << f.what;
    for (size_t k = 0; k < labels.size(); ++k)
      EXPECT_EQ(labels[k].width / step + labels[k].tabs, 3) << f.what << ": " << printmargins::kAlignedLabels[k];
  }
  EXPECT_EQ(printmargins::TabsAfter("To:"), 3);
  EXPECT_EQ(printmargins::TabsAfter("From:"), 2);
  EXPECT_EQ(printmargins::TabsAfter("Subject:"), 1);
  EXPECT_EQ(printmargins::HeaderTabStep({{0, 3}, {600, 2}}), 0);
  // "Followup-To:" with its one tab needs wider stops than "Subject:" allows.
  EXPECT_EQ(printmargins::HeaderTabStep({{960, 1}, {1440, 1}}), 0);
  // Labels padded to one tab each (the editor's review) share the stop.
  const int step = printmargins::HeaderTabStep({{870, 1}, {690, 1}, {782, 1}});
  for (int width : {870, 690, 782}) EXPECT_EQ(width / step + 1, 3) << width;
}

}  // namespace
