// The control's drag objects: hot zones on the screen (ruler markers, table
// borders, picture and frame handles) that painting registers and the mouse
// drags. Portable: the table and what a drag of each kind changes.
#pragma once

#include <cstdint>
#include <vector>

namespace wrxdrag {

enum Kind : int32_t {
  kPictureHandles = 1,
  kFrameHandles = 2,
  kFrameBody = 3,
  kLeftIndent = 5,
  kRightIndent = 6,
  kFirstIndent = 7,
  kTabStop = 8,
  kColumnBorder = 9,
  kCellBorder = 10,
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Holds(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Point {
  int32_t x = 0, y = 0;
};

struct DragObject {
  int32_t inUse = 0;
  int32_t drawn = 0;
  int32_t kind = 0;
  int32_t object = 0;  // picture id, frame, tab index or cell, by kind
  int32_t firstCell = -1, lastCell = -1;
  Rect work;
  int32_t segments = 0;
  Rect bounds;
  Rect zones[4];
  int32_t zoneCount = 0;
  // Above 2: the object is the polygon of that many points instead of its
  // zones (a line object's body, a band along the line).
  int32_t polygon = 0;
  Point points[4];
};

// At most this many objects: the table grows by 20 entries while it holds
// fewer than 100, then by 50.
constexpr int32_t kMaxDragObjects = 850;

struct DragTable {
  std::vector<DragObject> objects;
  bool fullTold = false;  // "Ran out of Drag Object Table!" was shown
};

// A cleared entry (a free one first); -1 when the table is full. `*tell` is
// set the first time the table runs out, so the message shows once.
int32_t NewDragObject(DragTable& t, bool* tell);
// Frees every entry whose kind lies in first..last.
void ClearDragObjects(DragTable& t, int32_t firstKind, int32_t lastKind);
// The entry with a zone under (x, y), and that zone; -1 when none. A
// polygon's zone is 0.
int32_t HitDragObject(const DragTable& t, int32_t x, int32_t y, int32_t* zone);

// Where the rubber band of the table border `index` runs: its own extent,
// grown over the borders of its kind at the same x that meet it within `gap`
// pixels (the cells above and below in its column, the rows before and
// after), as far as they are shown.
Rect BorderRun(const DragTable& t, int32_t index, int32_t gap);

// Whether (x, y) lies inside the polygon of `count` points (its edges count
// as inside).
bool InPolygon(const Point* points, int32_t count, int32_t x, int32_t y);

// The band of `reach` pixels on each side of the line from (x1, y1) to
// (x2, y2), as four corners; around a point it is a square.
void LineBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t reach, Point out[4]);

// The changes a drag of an indent marker by d twips makes to the left,
// right and first-line indents: the left marker keeps the first line where
// it is, the right one moves the right indent the other way.
struct IndentChange {
  int32_t left = 0, right = 0, first = 0;
};
IndentChange IndentDrag(int32_t kind, int32_t dTwips);

// A tab stop dragged by d twips: its new place, rounded to `snap` twips
// (0: not rounded), never before the margin.
int32_t DraggedTabPosition(int32_t position, int32_t dTwips, int32_t snap);

// One table row as a border drag sees it: its left position and its cells'
// widths, left to right (twips).
struct RowCells {
  int32_t left = 0;
  std::vector<int32_t> widths;
};

// The narrowest cell a border drag leaves, twips.
constexpr int32_t kMinCellWidth = 360;

// A column border at `border` twips (from the text's left edge) dragged by
// d: in each row the cell whose right edge lies within 60 twips of it grows
// by d and its right neighbour shrinks by d. All rows change or none: none
// when any cell would fall below kMinCellWidth. True when rows changed.
bool ColumnBorderDrag(std::vector<RowCells>& rows, int32_t border, int32_t d);

// The table's left edge dragged by d: each row whose left position stays at
// or above 0 and whose cells stay at least kMinCellWidth wide moves its left
// by d, its cells shrinking in proportion to their widths; the last cell
// takes what the division leaves, so the row's right edge stays. True when
// a row changed.
bool LeftEdgeDrag(std::vector<RowCells>& rows, int32_t d);

// A rectangle (twips) whose handle `zone` (0 left, 1 right, 2 top, 3 bottom)
// moved by (dx, dy): that edge follows, the opposite one stays, and neither
// side ends below `minimum`; an edge dragged past the opposite one leaves
// the minimum beside it.
Rect HandleDrag(Rect r, int32_t zone, int32_t dx, int32_t dy, int32_t minimum);

}  // namespace wrxdrag
