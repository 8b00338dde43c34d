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

// A column border drag changes every row that has a cell edge there, or no
// row at all when a cell would end narrower than 360 twips.
TEST(WrxDragModel, ColumnBordersMoveInAllRowsOrNone) {
  using wrxdrag::RowCells;
  struct Case {
    const char* name;
    int32_t border, d;
    bool changed;
    std::vector<std::vector<int32_t>> widths;  // each row's after the drag
  };
  // Two rows with an edge at 2000, a third whose edge lies 40 twips off,
  // and a fourth with no edge near it.
  const std::vector<RowCells> table = {
      {0, {2000, 1000}}, {0, {2000, 600}}, {40, {1920, 1000}}, {0, {1500, 1500}}};
  const Case cases[] = {
      {"right by 200", 2000, 200, true, {{2200, 800}, {2200, 400}, {2120, 800}, {1500, 1500}}},
      {"left by 500", 2000, -500, true, {{1500, 1500}, {1500, 1100}, {1420, 1500}, {1500, 1500}}},
      {"one neighbour under 360: no row", 2000, 300, false, {{2000, 1000}, {2000, 600}, {1920, 1000}, {1500, 1500}}},
      {"the cell itself under 360: no row", 2000, -1700, false,
       {{2000, 1000}, {2000, 600}, {1920, 1000}, {1500, 1500}}},
      {"no movement", 2000, 0, false, {{2000, 1000}, {2000, 600}, {1920, 1000}, {1500, 1500}}},
      {"last cells grow alone", 3000, 400, true, {{2000, 1400}, {2000, 600}, {1920, 1400}, {1500, 1900}}},
      {"no edge there", 700, 100, false, {{2000, 1000}, {2000, 600}, {1920, 1000}, {1500, 1500}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RowCells> rows = table;
    EXPECT_EQ(wrxdrag::ColumnBorderDrag(rows, c.border, c.d), c.changed);
    for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r].widths, c.widths[r]) << "row " << r;
  }
}

// The left edge dragged: each row's cells shrink in proportion and the last
// one takes the remainder, so the right edge never drifts.
TEST(WrxDragModel, TheLeftEdgeKeepsTheRightEdge) {
  struct Case {
    const char* name;
    int32_t left, d;
    std::vector<int32_t> widths;
    bool changed;
    int32_t newLeft;
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {"three thirds of 100", 0, 100, {1000, 1000, 1000}, true, 100, {967, 967, 966}},
      {"outwards", 500, -300, {1000, 2000}, true, 200, {1100, 2200}},
      {"beyond the margin", 100, -200, {1000, 1000}, false, 100, {1000, 1000}},
      {"a cell under 360", 0, 2800, {1000, 2000}, false, 0, {1000, 2000}},
      {"uneven widths", 0, 7, {3, 1000, 997}, false, 0, {3, 1000, 997}},
      {"uneven but wide", 0, 7, {400, 1000, 1000}, true, 7, {399, 998, 996}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<wrxdrag::RowCells> rows = {{c.left, c.widths}};
    int32_t before = c.left;
    for (int32_t w : c.widths) before += w;
    EXPECT_EQ(wrxdrag::LeftEdgeDrag(rows, c.d), c.changed);
    EXPECT_EQ(rows[0].left, c.newLeft);
    EXPECT_EQ(rows[0].widths, c.after);
    int32_t right = rows[0].left;
    for (int32_t w : rows[0].widths) right += w;
    EXPECT_EQ(right, before) << "the right edge stays";
  }
}

// A handle drags its edge; past the opposite edge the side keeps 120 twips.
TEST(WrxDragModel, HandlesDragTheirEdgeAndKeepTheMinimum) {
  const wrxdrag::Rect box{1000, 2000, 3000, 3000};
  struct Case {
    const char* name;
    int32_t zone, dx, dy;
    wrxdrag::Rect after;
  };
  const Case cases[] = {
      {"right handle out", 1, 500, 99, {1000, 2000, 3500, 3000}},
      {"right handle past the left edge", 1, -2500, 0, {1000, 2000, 1120, 3000}},
      {"left handle in", 0, 300, 0, {1300, 2000, 3000, 3000}},
      {"left handle past the right edge", 0, 5000, 0, {2880, 2000, 3000, 3000}},
      {"top handle up", 2, 40, -700, {1000, 1300, 3000, 3000}},
      {"bottom handle past the top", 3, 0, -4000, {1000, 2000, 3000, 2120}},
      {"no movement", 1, 0, 0, box},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const wrxdrag::Rect r = wrxdrag::HandleDrag(box, c.zone, c.dx, c.dy, 120);
    EXPECT_EQ(r.left, c.after.left);
    EXPECT_EQ(r.top, c.after.top);
    EXPECT_EQ(r.right, c.after.right);
    EXPECT_EQ(r.bottom, c.after.bottom);
  }
}

// A frame's body lies under its handles: a press on a handle takes the
// handle, whichever entry came first.
TEST(WrxDragModel, HandlesWinOverTheBodyUnderThem) {
  wrxdrag::DragTable t;
  const int32_t body = wrxdrag::NewDragObject(t, nullptr), handles = wrxdrag::NewDragObject(t, nullptr);
  t.objects[size_t(body)].kind = wrxdrag::kFrameBody;
  t.objects[size_t(body)].zones[0] = {0, 0, 100, 100};
  t.objects[size_t(body)].zoneCount = 1;
  t.objects[size_t(handles)].kind = wrxdrag::kFrameHandles;
  t.objects[size_t(handles)].zones[1] = {95, 45, 105, 55};
  t.objects[size_t(handles)].zoneCount = 2;
  int32_t zone = -1;
  EXPECT_EQ(wrxdrag::HitDragObject(t, 97, 50, &zone), handles);
  EXPECT_EQ(zone, 1);
  EXPECT_EQ(wrxdrag::HitDragObject(t, 50, 50, &zone), body);
  EXPECT_EQ(zone, 0);
  EXPECT_EQ(wrxdrag::HitDragObject(t, 150, 50, &zone), -1);
}

// A line object's body is a band along the line: a press near the line
// takes it, a press in the empty corners of the box around a slanted line
// does not, and the line's end handles still win over the band.
TEST(WrxDragModel, ALineIsHitAlongItsBandOnly) {
  wrxdrag::DragTable t;
  const int32_t body = wrxdrag::NewDragObject(t, nullptr), handles = wrxdrag::NewDragObject(t, nullptr);
  t.objects[size_t(body)].kind = wrxdrag::kFrameBody;
  wrxdrag::LineBand(10, 10, 110, 60, 4, t.objects[size_t(body)].points);
  t.objects[size_t(body)].polygon = 4;
  t.objects[size_t(handles)].kind = wrxdrag::kFrameHandles;
  t.objects[size_t(handles)].zones[0] = {8, 8, 13, 13};
  t.objects[size_t(handles)].zones[1] = {108, 58, 113, 63};
  t.objects[size_t(handles)].zoneCount = 2;
  struct Case {
    int32_t x, y, object, zone;
  } const cases[] = {
      {60, 35, body, 0},      // on the line's middle
      {62, 32, body, 0},      // within the band's reach
      {60, 41, -1, 0},        // past it, below
      {100, 15, -1, 0},       // the box's empty upper right corner
      {20, 55, -1, 0},        // and its lower left
      {110, 60, handles, 1},  // the far end's handle over the band
      {10, 10, handles, 0},
      {7, 9, body, 0},        // the band reaches past the end a little
  };
  for (const Case& c : cases) {
    int32_t zone = -1;
    EXPECT_EQ(wrxdrag::HitDragObject(t, c.x, c.y, &zone), c.object) << c.x << "," << c.y;
    if (c.object >= 0) {
      EXPECT_EQ(zone, c.zone) << c.x << "," << c.y;
    }
  }
}

// The band's corners, and a point inside a polygon by its edges, for each
// direction a line object can take.
TEST(WrxDragModel, LineBandsHoldTheirLineWhateverItsDirection) {
  struct Case {
    int32_t x1, y1, x2, y2;
  } const lines[] = {{0, 50, 100, 50}, {50, 0, 50, 100}, {0, 0, 100, 100}, {0, 100, 100, 0}, {40, 40, 40, 40}};
  for (const Case& c : lines) {
    wrxdrag::Point band[4];
    wrxdrag::LineBand(c.x1, c.y1, c.x2, c.y2, 3, band);
    for (int k = 0; k <= 10; ++k) {
      const int32_t x = c.x1 + (c.x2 - c.x1) * k / 10, y = c.y1 + (c.y2 - c.y1) * k / 10;
      EXPECT_TRUE(wrxdrag::InPolygon(band, 4, x, y)) << c.x1 << "," << c.y1 << " " << x << "," << y;
    }
    // Ten pixels off the line's middle, across it, is outside.
    const int32_t mx = (c.x1 + c.x2) / 2, my = (c.y1 + c.y2) / 2;
    const bool point = c.x1 == c.x2 && c.y1 == c.y2;
    const int32_t ox = point ? 0 : (c.y1 - c.y2) / 10, oy = point ? 10 : (c.x2 - c.x1) / 10;
    EXPECT_FALSE(wrxdrag::InPolygon(band, 4, mx + ox, my + oy)) << c.x1 << "," << c.y1;
  }
  const wrxdrag::Point triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
  EXPECT_TRUE(wrxdrag::InPolygon(triangle, 3, 5, 5)) << "on the slanted edge";
  EXPECT_TRUE(wrxdrag::InPolygon(triangle, 3, 2, 2));
  EXPECT_FALSE(wrxdrag::InPolygon(triangle, 3, 6, 6));
  EXPECT_FALSE(wrxdrag::InPolygon(triangle, 2, 0, 0)) << "two points make no area";
}

// A border's band runs over the borders of its kind at its x that meet it,
// and stops at a gap, at another x and at another kind.
TEST(WrxDragModel, ABordersRunTakesTheBordersThatMeetItInItsColumn) {
  DragTable t;
  auto add = [&t](int32_t kind, int32_t x, int32_t top, int32_t bottom) {
    const int32_t k = NewDragObject(t, nullptr);
    DragObject& o = t.objects[size_t(k)];
    o.inUse = 1, o.kind = kind, o.work.left = x;
    o.bounds = Rect{x - 2, top, x + 3, bottom};
    return k;
  };
  const int32_t middle = add(kColumnBorder, 100, 40, 60);
  add(kColumnBorder, 100, 61, 80);   // below, one pixel apart
  add(kColumnBorder, 100, 20, 40);   // above, touching
  add(kColumnBorder, 100, 90, 120);  // past a gap of ten
  add(kColumnBorder, 140, 0, 200);   // another column
  add(kCellBorder, 100, 0, 20);      // the table's left edge, another kind
  const Rect run = BorderRun(t, middle, 2);
  EXPECT_EQ(run.top, 20);
  EXPECT_EQ(run.bottom, 80);
  EXPECT_EQ(BorderRun(t, middle, 10).bottom, 120) << "a wider gap joins the lower cell";
  EXPECT_EQ(BorderRun(t, 99, 2).bottom, 0) << "no such border";
}
