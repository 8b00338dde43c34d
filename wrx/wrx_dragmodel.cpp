#include "wrx/wrx_dragmodel.h"

#include <algorithm>

namespace wrxdrag {

int32_t NewDragObject(DragTable& t, bool* tell) {
  if (tell) *tell = false;
  for (size_t k = 0; k < t.objects.size(); ++k)
    if (!t.objects[k].inUse) {
      t.objects[k] = DragObject{};
      t.objects[k].inUse = 1;
      return int32_t(k);
    }
  if (int32_t(t.objects.size()) >= kMaxDragObjects) {
    if (!t.fullTold && tell) *tell = true;
    t.fullTold = true;
    return -1;
  }
  const size_t step = t.objects.size() < 100 ? 20 : 50;
  const size_t first = t.objects.size();
  t.objects.reserve(std::min<size_t>(kMaxDragObjects, first + step));
  t.objects.resize(first + 1);
  t.objects[first].inUse = 1;
  return int32_t(first);
}

void ClearDragObjects(DragTable& t, int32_t firstKind, int32_t lastKind) {
  for (DragObject& o : t.objects)
    if (o.inUse && o.kind >= firstKind && o.kind <= lastKind) o = DragObject{};
}

int32_t HitDragObject(const DragTable& t, int32_t x, int32_t y, int32_t* zone) {
  for (size_t k = 0; k < t.objects.size(); ++k) {
    const DragObject& o = t.objects[k];
    if (!o.inUse || o.polygon) continue;
    for (int32_t z = 0; z < std::clamp(o.zoneCount, 0, 4); ++z)
      if (o.zones[z].Holds(x, y)) {
        if (zone) *zone = z;
        return int32_t(k);
      }
  }
  return -1;
}

IndentChange IndentDrag(int32_t kind, int32_t d) {
  switch (kind) {
    case kLeftIndent: return {d, 0, -d};
    case kRightIndent: return {0, -d, 0};
    case kFirstIndent: return {0, 0, d};
    default: return {};
  }
}

int32_t DraggedTabPosition(int32_t position, int32_t d, int32_t snap) {
  int64_t p = int64_t(position) + d;
  if (snap > 0) p = (p + snap / 2) / snap * snap;
  return int32_t(std::clamp<int64_t>(p, 0, 31680));
}

}  // namespace wrxdrag
