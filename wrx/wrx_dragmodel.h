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
  int32_t polygon = 0;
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
// The entry with a zone under (x, y), and that zone; -1 when none.
int32_t HitDragObject(const DragTable& t, int32_t x, int32_t y, int32_t* zone);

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

}  // namespace wrxdrag
