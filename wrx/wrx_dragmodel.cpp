/*
 * Keeps a table of screen drag objects, tests a mouse point against their zone rectangles or
 * polygon bands, and turns a drag's distance into new values: indents, a tab stop, cell widths
 * across table rows, a border's vertical run and a resized rectangle. Entries are reused through
 * their inUse flag rather than erased, so an index NewDragObject hands out stays valid until
 * ClearDragObjects frees its kind. HitDragObject and BorderRun read the table; the other helpers
 * work only on their arguments.
 */
#include "wrx/wrx_dragmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace wrxdrag {

// A free slot is reset and reused before the vector grows. Growth adds one entry but reserves
// ahead: at 30 entries it reserves 50, at 120 it reserves 170, never past kMaxDragObjects.
int32_t NewDragObject(DragTable& t, bool* tell) {
  if (tell) *tell = false;
  for (size_t k = 0; k < t.objects.size(); ++k)
    if (!t.objects[k].inUse) {
      t.objects[k] = DragObject{};
      t.objects[k].inUse = 1;
      return int32_t(k);
    }
  // fullTold is never cleared here, so a full table raises *tell only once.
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

// Entries are scanned in table order and the first hit that is not a frame body wins. Only the
// first frame body hit is kept, and it is returned only when nothing else was hit. Objects with a
// polygon never test their zones.
int32_t HitDragObject(const DragTable& t, int32_t x, int32_t y, int32_t* zone) {
  // A body lies under its own handles: they win.
  int32_t body = -1, bodyZone = 0;
  for (size_t k = 0; k < t.objects.size(); ++k) {
    const DragObject& o = t.objects[k];
    if (!o.inUse) continue;
    if (o.polygon > 2) {
      // points holds four corners, so larger polygon counts are capped at 4.
      if (!InPolygon(o.points, std::min(o.polygon, 4), x, y)) continue;
      if (o.kind == kFrameBody) {
        if (body < 0) body = int32_t(k), bodyZone = 0;
        continue;
      }
      if (zone) *zone = 0;
      return int32_t(k);
    }
    for (int32_t z = 0; z < std::clamp(o.zoneCount, 0, 4); ++z)
      if (o.zones[z].Holds(x, y)) {
        if (o.kind == kFrameBody) {
          if (body < 0) body = int32_t(k), bodyZone = z;
          break;
        }
        if (zone) *zone = z;
        return int32_t(k);
      }
  }
  if (body >= 0 && zone) *zone = bodyZone;
  return body;
}

bool InPolygon(const Point* points, int32_t count, int32_t x, int32_t y) {
  if (!points || count < 3) return false;
  // Inside a convex or concave polygon by crossings; a point on an edge is
  // inside, so a band's outline takes a press too.
  bool inside = false;
  // Ray crossing with j trailing i. The 64-bit products keep differences of 32-bit coordinates
  // from overflowing.
  for (int32_t i = 0, j = count - 1; i < count; j = i++) {
    const int64_t xi = points[i].x, yi = points[i].y, xj = points[j].x, yj = points[j].y;
    // A zero cross product means the point lies on the edge's line, and the bounding-box test
    // keeps it to the segment itself.
    const int64_t cross = (xj - xi) * (int64_t(y) - yi) - (yj - yi) * (int64_t(x) - xi);
    if (cross == 0 && x >= std::min(xi, xj) && x <= std::max(xi, xj) && y >= std::min(yi, yj) &&
        y <= std::max(yi, yj))
      return true;
    if ((yi > y) != (yj > y)) {
      // x of the edge at height y, compared without division.
      const int64_t lhs = (int64_t(x) - xi) * (yj - yi), rhs = (xj - xi) * (int64_t(y) - yi);
      // The comparison flips with the edge's direction because dividing by a negative (yj - yi)
      // would reverse the inequality.
      if (yj > yi ? lhs < rhs : lhs > rhs) inside = !inside;
    }
  }
  return inside;
}

void LineBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t reach, Point out[4]) {
  const double dx = double(x2) - x1, dy = double(y2) - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  // The unit along the line (any for a point) and across it, scaled.
  const double ux = length > 0 ? dx / length : 1.0, uy = length > 0 ? dy / length : 0.0;
  // a extends the line past each end and n offsets it sideways. For (0,0)-(10,0) with reach 2 the
  // corners are (-2,2), (12,2), (12,-2) and (-2,-2).
  const double ax = ux * reach, ay = uy * reach, nx = -uy * reach, ny = ux * reach;
  auto at = [](double x, double y) { return Point{int32_t(std::lround(x)), int32_t(std::lround(y))}; };
  out[0] = at(x1 - ax + nx, y1 - ay + ny);
  out[1] = at(x2 + ax + nx, y2 + ay + ny);
  out[2] = at(x2 + ax - nx, y2 + ay - ny);
  out[3] = at(x1 - ax - nx, y1 - ay - ny);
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
  // Rounds to the nearest multiple: 1000 moved by 130 with snap 360 gives (1130+180)/360*360 =
  // 1080.
  if (snap > 0) p = (p + snap / 2) / snap * snap;
  return int32_t(std::clamp<int64_t>(p, 0, 31680));
}

// The first pass checks every row and returns before any width changes, so a single failing row
// blocks them all. A row with no edge within 60 twips is left alone. A last cell has no neighbour,
// so shrunk is set to the minimum and only its growth is checked.
bool ColumnBorderDrag(std::vector<RowCells>& rows, int32_t border, int32_t d) {
  if (d == 0) return false;
  // Where each row's border cell is, -1 when the row has none there.
  std::vector<int32_t> at(rows.size(), -1);
  bool any = false;
  for (size_t r = 0; r < rows.size(); ++r) {
    int64_t right = rows[r].left;
    for (size_t c = 0; c < rows[r].widths.size(); ++c) {
      right += rows[r].widths[c];
      if (std::abs(right - border) > 60) continue;
      const int64_t grown = int64_t(rows[r].widths[c]) + d;
      const bool neighbour = c + 1 < rows[r].widths.size();
      const int64_t shrunk = neighbour ? int64_t(rows[r].widths[c + 1]) - d : kMinCellWidth;
      if (grown < kMinCellWidth || shrunk < kMinCellWidth || grown > 31680) return false;
      at[r] = int32_t(c);
      any = true;
      break;
    }
  }
  if (!any) return false;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (at[r] < 0) continue;
    const size_t c = size_t(at[r]);
    rows[r].widths[c] += d;
    if (c + 1 < rows[r].widths.size()) rows[r].widths[c + 1] -= d;
  }
  return true;
}

// An index outside the table gives an empty Rect. Passes repeat until nothing grows, because a
// wider run can reach objects an earlier pass skipped. Objects already inside the run are skipped,
// so the loop ends.
Rect BorderRun(const DragTable& t, int32_t index, int32_t gap) {
  if (index < 0 || size_t(index) >= t.objects.size()) return Rect{};
  const DragObject& own = t.objects[size_t(index)];
  Rect run = own.bounds;
  for (bool grew = true; grew;) {
    grew = false;
    for (const DragObject& o : t.objects) {
      if (!o.inUse || o.kind != own.kind || o.work.left != own.work.left) continue;
      const bool meets = o.bounds.top <= run.bottom + gap && o.bounds.bottom >= run.top - gap;
      if (!meets || (o.bounds.top >= run.top && o.bounds.bottom <= run.bottom)) continue;
      run.top = std::min(run.top, o.bounds.top);
      run.bottom = std::max(run.bottom, o.bounds.bottom);
      grew = true;
    }
  }
  return run;
}

// Each row is judged on its own, so rows that fail are skipped while the others still move.
// Example: widths {1000, 3000} with d 400 and sum 4000 give a first cut of 100 (900). The last
// cell drops by 300 to 2700, so the total shrinks by exactly d.
bool LeftEdgeDrag(std::vector<RowCells>& rows, int32_t d) {
  if (d == 0) return false;
  bool changed = false;
  for (RowCells& row : rows) {
    if (row.widths.empty() || int64_t(row.left) + d < 0) continue;
    int64_t sum = 0;
    for (int32_t w : row.widths) sum += w;
    if (sum <= 0) continue;
    std::vector<int32_t> widths = row.widths;
    int64_t taken = 0;
    for (size_t c = 0; c + 1 < widths.size(); ++c) {
      const int64_t cut = int64_t(d) * widths[c] / sum;
      widths[c] = int32_t(widths[c] - cut);
      taken += cut;
    }
    widths.back() = int32_t(widths.back() - (d - taken));
    if (std::any_of(widths.begin(), widths.end(), [](int32_t w) { return w < kMinCellWidth; })) continue;
    row.left += d;
    row.widths = widths;
    changed = true;
  }
  return changed;
}

// Example: left 0, right 1000, minimum 200, zone 0 and dx 900 give left = min(900, 800) = 800.
// Other zones return r unchanged.
Rect HandleDrag(Rect r, int32_t zone, int32_t dx, int32_t dy, int32_t minimum) {
  switch (zone) {
    case 0: r.left = std::min(r.left + dx, r.right - minimum); break;
    case 1: r.right = std::max(r.right + dx, r.left + minimum); break;
    case 2: r.top = std::min(r.top + dy, r.bottom - minimum); break;
    case 3: r.bottom = std::max(r.bottom + dy, r.top + minimum); break;
    default: break;
  }
  return r;
}

}  // namespace wrxdrag
