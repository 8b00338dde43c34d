// The drag-object table and what a ruler drag changes.
#include "wrx/wrx_dragmodel.h"

#include <gtest/gtest.h>

using namespace wrxdrag;

TEST(WrxDragModel, TheTableReusesFreedEntriesAndRefusesThe851stOnce) {
  DragTable t;
  bool tell = false;
  for (int k = 0; k < kMaxDragObjects; ++k) {
    ASSERT_EQ(NewDragObject(t, &tell), k);
    EXPECT_FALSE(tell);
    t.objects[size_t(k)].kind = k % 2 ? kTabStop : kColumnBorder;
  }
  EXPECT_EQ(NewDragObject(t, &tell), -1);
  EXPECT_TRUE(tell) << "the first refusal is told";
  EXPECT_EQ(NewDragObject(t, &tell), -1);
  EXPECT_FALSE(tell) << "and only that one";
  ClearDragObjects(t, kLeftIndent, kTabStop);
  EXPECT_EQ(NewDragObject(t, &tell), 1) << "a freed entry comes first";
  EXPECT_EQ(t.objects[1].kind, 0) << "cleared";
  EXPECT_EQ(t.objects[0].kind, kColumnBorder) << "other kinds stay";
  EXPECT_EQ(t.objects.size(), size_t(kMaxDragObjects));
}

TEST(WrxDragModel, AHitFindsTheZoneUnderThePoint) {
  DragTable t;
  const int32_t a = NewDragObject(t, nullptr), b = NewDragObject(t, nullptr);
  t.objects[size_t(a)].zones[0] = {10, 0, 20, 10};
  t.objects[size_t(a)].zoneCount = 1;
  t.objects[size_t(b)].zones[0] = {30, 0, 40, 10};
  t.objects[size_t(b)].zones[1] = {50, 0, 60, 10};
  t.objects[size_t(b)].zoneCount = 2;
  struct Case {
    int32_t x, y, object, zone;
  };
  const Case cases[] = {{10, 0, a, 0}, {19, 9, a, 0}, {20, 5, -1, -1}, {55, 5, b, 1}, {35, 10, -1, -1}};
  for (const Case& c : cases) {
    int32_t zone = -1;
    EXPECT_EQ(HitDragObject(t, c.x, c.y, &zone), c.object) << c.x << "," << c.y;
    if (c.object >= 0) {
      EXPECT_EQ(zone, c.zone) << c.x << "," << c.y;
    }
  }
}

TEST(WrxDragModel, RulerDragsChangeIndentsAndMoveStopsToTheGrid) {
  struct IndentCase {
    int32_t kind, d;
    IndentChange want;
  };
  const IndentCase indents[] = {{kLeftIndent, 720, {720, 0, -720}},
                                {kRightIndent, 360, {0, -360, 0}},
                                {kFirstIndent, -180, {0, 0, -180}},
                                {kTabStop, 720, {0, 0, 0}}};
  for (const IndentCase& c : indents) {
    const IndentChange got = IndentDrag(c.kind, c.d);
    EXPECT_EQ(got.left, c.want.left) << c.kind;
    EXPECT_EQ(got.right, c.want.right) << c.kind;
    EXPECT_EQ(got.first, c.want.first) << c.kind;
  }
  struct TabCase {
    int32_t position, d, snap, want;
  };
  const TabCase tabs[] = {{2880, 480, 90, 3330}, {2880, 500, 90, 3420},    {2880, 480, 0, 3360},
                          {720, -2000, 90, 0},   {31000, 5000, 90, 31680}, {1440, 0, 90, 1440}};
  for (const TabCase& c : tabs)
    EXPECT_EQ(DraggedTabPosition(c.position, c.d, c.snap), c.want) << c.position << "+" << c.d;
}
