#include "wrx/wrx_rulermodel.h"

#include <gtest/gtest.h>

namespace {

TEST(WrxRulerModelTest, StatusValuesArePaddedToTheirFieldAndNeverCut) {
  struct Case {
    int32_t value;
    int width;
    const char* shown;
  } cases[] = {
      {1, 3, "1  "},  {1, 5, "1    "},     {1, 4, "1   "},
      {999, 3, "999"}, {123456, 5, "123456"}, {1000, 3, "1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrxruler::StatusValue(c.value, c.width), c.shown) << c.value;
}

TEST(WrxRulerModelTest, ScaleTicksInInchesAndCentimetres) {
  // 96 pixels an inch: majors at every 96, halves at 48, eighths at 12.
  const std::vector<wrxruler::Tick> inches = wrxruler::ScaleTicks(10, 10 + 192, 96, false);
  ASSERT_EQ(inches.size(), 17u);
  EXPECT_EQ(inches[0].x, 10);
  EXPECT_EQ(inches[0].kind, wrxruler::kMajor);
  EXPECT_EQ(inches[1].x, 22);
  EXPECT_EQ(inches[1].kind, wrxruler::kSmall);
  EXPECT_EQ(inches[4].kind, wrxruler::kHalf);
  EXPECT_EQ(inches[8].x, 106);
  EXPECT_EQ(inches[8].number, 1);
  EXPECT_EQ(inches[16].number, 2);
  // The first numbered centimetre lies 0.3937 inch from the origin, and the
  // tenth is still in place after rounding each one.
  const int32_t ppi = 1000;
  const std::vector<wrxruler::Tick> cm = wrxruler::ScaleTicks(0, 4000, ppi, true);
  int majors = 0;
  for (const wrxruler::Tick& t : cm) {
    if (t.kind != wrxruler::kMajor) continue;
    if (t.number == 1) {
      EXPECT_EQ(t.x, 394);
    }
    if (t.number == 10) {
      EXPECT_EQ(t.x, 3937);
    }
    ++majors;
  }
  EXPECT_EQ(majors, 11);
  EXPECT_EQ(cm[1].kind, wrxruler::kSmall);
  EXPECT_EQ(cm[2].kind, wrxruler::kHalf);
  EXPECT_TRUE(wrxruler::ScaleTicks(10, 5, 96, false).empty());
}

TEST(WrxRulerModelTest, DefaultStopsStartPastTheLastSetStop) {
  EXPECT_EQ(wrxruler::DefaultStops(0, 720, 2880), (std::vector<int32_t>{720, 1440, 2160, 2880}));
  EXPECT_EQ(wrxruler::DefaultStops(1000, 720, 2880), (std::vector<int32_t>{1440, 2160, 2880}));
  // A stop just short of a multiple: that multiple is too close to draw.
  EXPECT_EQ(wrxruler::DefaultStops(1400, 720, 2200), (std::vector<int32_t>{2160}));
  EXPECT_TRUE(wrxruler::DefaultStops(0, 0, 2880).empty());
}

}  // namespace
