// Dragging the ruler's indent and tab markers and the borders of table
// cells. A press on a marker or a border starts a drag; an inverted line
// shows where it would go; the release applies it. The drag lasts until the button is released,
// however long the mouse rests, and a lost capture cancels it.
#include "wrx/wrx_block.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_styles.h"
#include "wrx/wrx_tables.h"

#include <algorithm>
#include <vector>

namespace {

// The window's context set for a rubber band: client pixels from the
// window's corner, clipped to `clip` when given, drawn so that drawing the
// same figure twice restores the screen. Null when there is none.
HDC BeginBand(WrxWindow* w, const RECT* clip, int* saved) {
  HDC dc = GetDC(w->hwnd);
  if (!dc) return nullptr;
  *saved = SaveDC(dc);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
  SetROP2(dc, R2_NOTXORPEN);
  // Dotted, so that the text under the band stays readable.
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, w->dotPens[1] ? static_cast<HGDIOBJ>(w->dotPens[1]) : GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  return dc;
}

void EndBand(WrxWindow* w, HDC dc, int saved) {
  RestoreDC(dc, saved);
  ReleaseDC(w->hwnd, dc);
}

void XorLine(WrxWindow* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RECT* clip) {
  int saved = 0;
  HDC dc = BeginBand(w, clip, &saved);
  if (!dc) return;
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  EndBand(w, dc, saved);
}

void XorFrame(WrxWindow* w, const wrxdrag::Rect& r) {
  int saved = 0;
  HDC dc = BeginBand(w, &w->textRect, &saved);
  if (!dc) return;
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  EndBand(w, dc, saved);
}

// Two points draw the line between them.
void XorPolygon(WrxWindow* w, const wrxdrag::Point* points, int32_t count, const RECT* clip) {
  if (count < 2) return;
  POINT p[4];
  count = std::min<int32_t>(count, 4);
  for (int32_t k = 0; k < count; ++k) p[k] = POINT{points[k].x, points[k].y};
  int saved = 0;
  HDC dc = BeginBand(w, clip, &saved);
  if (!dc) return;
  if (count == 2)
    Polyline(dc, p, 2);
  else
    Polygon(dc, p, count);
  EndBand(w, dc, saved);
}

bool Shape(int32_t kind) {
  return kind == wrxdrag::kPictureHandles || kind == wrxdrag::kFrameHandles || kind == wrxdrag::kFrameBody;
}

int32_t Res(const WrxWindow* w) { return w->resX > 0 ? w->resX : 96; }
int32_t ResY(const WrxWindow* w) { return w->resY > 0 ? w->resY : 96; }

// Where a dragged shape would go, in client pixels: the handle's edge
// follows the pointer (at least 120 twips each way), the body moves whole.
wrxdrag::Rect DraggedRect(const WrxWindow* w, const wrxdrag::DragObject& o, int32_t zone) {
  const int32_t dx = w->dragX - w->dragFromX, dy = w->dragY - w->dragFromY;
  if (o.kind == wrxdrag::kFrameBody)
    return wrxdrag::Rect{o.bounds.left + dx, o.bounds.top + dy, o.bounds.right + dx, o.bounds.bottom + dy};
  const int32_t minimum = std::max(MulDiv(120, Res(w), 1440), 1);
  return wrxdrag::HandleDrag(o.bounds, zone, dx, dy, minimum);
}

bool TableBorder(int32_t kind) { return kind == wrxdrag::kColumnBorder || kind == wrxdrag::kCellBorder; }

void ToggleBand(WrxWindow* w) {
  if (w->dragObject < 0 || size_t(w->dragObject) >= w->dragTable.objects.size()) return;
  const wrxdrag::DragObject& o = w->dragTable.objects[size_t(w->dragObject)];
  RECT client;
  GetClientRect(w->hwnd, &client);
  const int32_t x = o.work.left + w->dragX - w->dragFromX;
  if (o.kind == wrxdrag::kFrameHandles && o.segments == 1) {
    // A line's dragged end follows the pointer both ways; the other stays.
    const int32_t dy = w->dragY - w->dragFromY, dx = w->dragX - w->dragFromX;
    if (w->dragZone == 0)
      XorLine(w, o.work.left + dx, o.work.top + dy, o.work.right, o.work.bottom, &w->textRect);
    else
      XorLine(w, o.work.left, o.work.top, o.work.right + dx, o.work.bottom + dy, &w->textRect);
  } else if (o.kind == wrxdrag::kFrameBody && o.polygon > 2) {
    // A line moved whole shows as the line where it would go.
    const int32_t dy = w->dragY - w->dragFromY, dx = w->dragX - w->dragFromX;
    const wrxdrag::Point ends[2] = {{o.work.left + dx, o.work.top + dy}, {o.work.right + dx, o.work.bottom + dy}};
    XorPolygon(w, ends, 2, &w->textRect);
  } else if (Shape(o.kind)) {
    XorFrame(w, DraggedRect(w, o, w->dragZone));
  } else if (TableBorder(o.kind)) {
    // A border's line runs over its cells, within the text.
    RECT text = w->textRect;
    IntersectRect(&text, &text, &client);
    const wrxdrag::Rect run = wrxdrag::BorderRun(w->dragTable, w->dragObject, 2);
    XorLine(w, x, run.top, x, run.bottom, &text);
  } else {
    XorLine(w, x, w->rulerTop, x, w->textRect.bottom, &client);
  }
  w->dragBandShown = !w->dragBandShown;
}

// A picture, frame or drawing object dragged: the new rectangle in twips.
void ApplyShape(WrxWindow* w, const wrxdrag::DragObject& o, int32_t zone) {
  const int32_t dx = w->dragX - w->dragFromX, dy = w->dragY - w->dragFromY;
  const int32_t dxT = MulDiv(dx, 1440, Res(w)), dyT = MulDiv(dy, 1440, ResY(w));
  if (o.kind == wrxdrag::kPictureHandles) {
    const int32_t p = o.object;
    if (p <= 0 || p >= w->fontCount || !w->fonts[p].pict) return;
    WrxPictData& pict = *w->fonts[p].pict;
    const wrxdrag::Rect r = wrxdrag::HandleDrag(wrxdrag::Rect{0, 0, pict.width * 20, pict.height * 20}, zone, dxT, dyT, 120);
    pict.width = (r.right - r.left + 10) / 20;
    pict.height = (r.bottom - r.top + 10) / 20;
    SetPictSize(w, p, MulDiv(pict.height, ResY(w), 72), MulDiv(pict.width, Res(w), 72));
    ++w->modified;
    const int32_t line = std::clamp(w->handlesLine, 0, w->lineCount - 1);
    if (line < w->staleLine) w->staleLine = std::max(0, line - 1);
    ClearPictSlots(w, 0);
    WrxRepaginate(w->hwnd, 1);
    return;
  }
  const int32_t id = o.object;
  if (id <= 0 || !FrameWordValue(w, id, 0)) return;
  const int32_t x = FrameWordValue(w, id, 1), y = FrameWordValue(w, id, 2);
  const int32_t width = FrameWordValue(w, id, 4), height = FrameWordValue(w, id, 7);
  const int32_t flags = FrameWordValue(w, id, 10);
  if (o.kind == wrxdrag::kFrameBody) {
    SetDrawObjectRect(w->hwnd, id, x + dxT, y + dyT, width, height);
    return;
  }
  if (flags & 0x100) {
    // A line takes its new end points.
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!GetLineObjectRect(w, id, &x1, &y1, &x2, &y2)) return;
    if (zone == 0)
      x1 += dxT, y1 += dyT;
    else
      x2 += dxT, y2 += dyT;
    SetLineObjectRect(w, id, x1, y1, x2, y2);
    ++w->modified;
    ClearPictSlots(w, 0);
    WrxRepaginate(w->hwnd, 1);
    return;
  }
  // A frame's shown height may exceed its record's: its lines decide.
  const int32_t shown = MulDiv(o.bounds.bottom - o.bounds.top, 1440, ResY(w));
  const wrxdrag::Rect r =
      wrxdrag::HandleDrag(wrxdrag::Rect{x, y, x + width, y + std::max(height, shown)}, zone, dxT, dyT, 120);
  const bool sized = zone == 2 || zone == 3 || (flags & (0x100 | 0x200));
  SetDrawObjectRect(w->hwnd, id, r.left, r.top, r.right - r.left, sized ? r.bottom - r.top : -1);
  // A frame around one picture is refitted: the picture takes its new size.
  if (o.kind == wrxdrag::kFrameHandles && w->lineCount > 0 &&
      FitPictFrame(w, std::clamp(w->curLine, 0, w->lineCount - 1), 1)) {
    ClearPictSlots(w, 0);
    WrxRepaginate(w->hwnd, 1);
  }
}

// A table border dragged by d twips: every row of the table changes, or
// (when a cell would get too narrow) none.
void MoveTableBorder(WrxWindow* w, const wrxdrag::DragObject& o, int32_t d) {
  if (!TableCellValid(w, o.object)) return;
  const int32_t dragged = o.object;
  const std::vector<int32_t> rows = TableRows(w, w->cells[size_t(dragged)].row);
  std::vector<wrxdrag::RowCells> model;
  std::vector<std::vector<int32_t>> ids;
  int32_t border = 0;
  for (int32_t r : rows) {
    wrxdrag::RowCells row;
    row.left = w->rows[size_t(r)].left;
    ids.push_back(TableRowCells(w, r));
    int32_t right = row.left;
    for (int32_t c : ids.back()) {
      row.widths.push_back(w->cells[size_t(c)].width);
      right += w->cells[size_t(c)].width;
      if (c == dragged) border = right;
    }
    model.push_back(row);
  }
  const bool changed = o.kind == wrxdrag::kColumnBorder ? wrxdrag::ColumnBorderDrag(model, border, d)
                                                        : wrxdrag::LeftEdgeDrag(model, d);
  if (!changed) return;
  for (size_t r = 0; r < rows.size(); ++r) {
    w->rows[size_t(rows[r])].left = model[r].left;
    int32_t x = 0;
    for (size_t k = 0; k < ids[r].size(); ++k) {
      wrxfmt::WrxCellRecord& cell = w->cells[size_t(ids[r][k])];
      cell.x = x;
      cell.width = model[r].widths[k];
      x += cell.width;
    }
  }
  ReleaseUndo(w);
  ++w->modified;
  const int32_t first = std::max(0, w->cells[size_t(dragged)].firstLine);
  if (first < w->staleLine) w->staleLine = std::max(0, first - 1);
  ClearPictSlots(w, 0);
  WrxRepaginate(w->hwnd, 1);
}

// Stop `index` moved by d twips: of the edited paragraph style while one is
// edited (the ruler shows its stops), else of the cursor's paragraph.
void MoveTabStop(WrxWindow* w, int32_t index, int32_t d) {
  const int32_t p = w->lines[std::clamp(w->curLine, 0, w->lineCount - 1)]->para;
  const int32_t tabId = EditingParaStyle(w)                          ? EditedStylePara(w).tabId
                        : p >= 0 && size_t(p) < w->paras.size() ? w->paras[size_t(p)].tabId
                                                                     : 0;
  if (tabId <= 0 || size_t(tabId) >= w->tabs.size()) return;
  const wrxpara::WrxTab t = wrxpara::TabFromRecord(w->tabs[size_t(tabId)]);
  if (index < 0 || index >= t.count) return;
  const int32_t snap = w->rulerSnap ? ((w->flags & 2) ? 71 : 90) : 0;
  const int32_t to = wrxdrag::DraggedTabPosition(t.positions[index], d, snap);
  if (to == t.positions[index]) return;
  WrxClearTab(w->hwnd, t.positions[index], 0);
  if (to > 0) SetTabParam(w->hwnd, t.kinds[index], to, t.leaders[index], 1);
}

}  // namespace

void AddRulerDragObject(WrxWindow* w, int32_t kind, int32_t object, int32_t markerX, int32_t left, int32_t top,
                        int32_t right, int32_t bottom) {
  bool tell = false;
  const int32_t k = wrxdrag::NewDragObject(w->dragTable, &tell);
  if (tell) WrxErrorBox(w, 105, "NewDragObject");
  if (k < 0) return;
  wrxdrag::DragObject& o = w->dragTable.objects[size_t(k)];
  o.kind = kind;
  o.object = object;
  o.bounds = o.zones[0] = wrxdrag::Rect{left, top, right, bottom};
  o.zoneCount = 1;
  o.work.left = markerX;
}

namespace {

// Four handles at the middles of a rectangle's sides: left, right, top,
// bottom (client pixels).
void SideHandles(WrxWindow* w, wrxdrag::DragObject& o, const wrxdrag::Rect& r) {
  const int32_t hx = std::max(3, MulDiv(100, Res(w), 1440)), hy = std::max(3, MulDiv(100, ResY(w), 1440));
  const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  o.zones[0] = wrxdrag::Rect{r.left - hx / 2, cy - hy / 2, r.left - hx / 2 + hx, cy - hy / 2 + hy};
  o.zones[1] = wrxdrag::Rect{r.right - hx / 2, cy - hy / 2, r.right - hx / 2 + hx, cy - hy / 2 + hy};
  o.zones[2] = wrxdrag::Rect{cx - hx / 2, r.top - hy / 2, cx - hx / 2 + hx, r.top - hy / 2 + hy};
  o.zones[3] = wrxdrag::Rect{cx - hx / 2, r.bottom - hy / 2, cx - hx / 2 + hx, r.bottom - hy / 2 + hy};
  o.zoneCount = 4;
  o.bounds = r;
}

// A line object's two handles at its ends; `work` keeps the end points.
void LineEndHandles(WrxWindow* w, wrxdrag::DragObject& o, const wrxdrag::Rect& r, int32_t direction) {
  const int32_t right = r.right - 1, bottom = r.bottom - 1;
  int32_t x1 = r.left, y1 = r.top, x2 = right, y2 = bottom;
  if (direction == 0) x2 = r.left;
  if (direction == 1) y2 = r.top;
  if (direction == 3) y1 = bottom, y2 = r.top;
  const int32_t hx = std::max(3, MulDiv(100, Res(w), 1440)), hy = std::max(3, MulDiv(100, ResY(w), 1440));
  o.zones[0] = wrxdrag::Rect{x1 - hx / 2, y1 - hy / 2, x1 - hx / 2 + hx, y1 - hy / 2 + hy};
  o.zones[1] = wrxdrag::Rect{x2 - hx / 2, y2 - hy / 2, x2 - hx / 2 + hx, y2 - hy / 2 + hy};
  o.zoneCount = 2;
  o.work = wrxdrag::Rect{x1, y1, x2, y2};
  o.bounds = r;
  o.polygon = 0;
  o.segments = 1;  // the ends of a line, not the sides of a box
}

void DrawHandles(WrxWindow* w, const wrxdrag::DragObject& o) {
  HDC dc = GetDC(w->hwnd);
  if (!dc) return;
  const int saved = SaveDC(dc);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  IntersectClipRect(dc, w->textRect.left, w->textRect.top, w->textRect.right, w->textRect.bottom);
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
  for (int32_t z = 0; z < std::clamp(o.zoneCount, 0, 4); ++z) {
    const RECT r{o.zones[z].left, o.zones[z].top, o.zones[z].right, o.zones[z].bottom};
    FillRect(dc, &r, black);
  }
  RestoreDC(dc, saved);
  ReleaseDC(w->hwnd, dc);
}

int32_t NewShape(WrxWindow* w, int32_t kind, int32_t object) {
  bool tell = false;
  const int32_t k = wrxdrag::NewDragObject(w->dragTable, &tell);
  if (tell) WrxErrorBox(w, 105, "NewDragObject");
  if (k < 0) return -1;
  w->dragTable.objects[size_t(k)].kind = kind;
  w->dragTable.objects[size_t(k)].object = object;
  return k;
}

// The frame holding the cursor as the page view shows it, client pixels.
bool CursorFrameRect(WrxWindow* w, int32_t* id, wrxdrag::Rect* r) {
  if (!w->arg.pageMode || w->lineCount < 1 || !w->textFrames) return false;
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  const int32_t frame = w->lines[line]->frame;
  if (frame <= 0 || !FrameWordValue(w, frame, 0)) return false;
  const int32_t dy = w->vScrollPos;
  for (int32_t f = 0; f < w->textFrameCount; ++f) {
    const WrxTextFrame& fr = w->textFrames[f];
    if (fr.paraFrame != frame) continue;
    const int32_t left = w->textRect.left + FrameLeft(fr) - w->hOffset, top = FrameTop(fr) - dy;
    *r = wrxdrag::Rect{left, top, left + std::max(1, fr.screenWidth), top + std::max(1, fr.screenHeight)};
    *id = frame;
    return true;
  }
  return false;
}

}  // namespace

void ShowPictHandles(WrxWindow* w, int32_t picture, int32_t line, int32_t col) {
  const bool again = picture > 0 && picture == w->handlesPicture && line == w->handlesLine && col == w->handlesCol;
  w->handlesPicture = again ? 0 : picture;
  w->handlesLine = again || picture <= 0 ? -1 : line;
  w->handlesCol = again || picture <= 0 ? -1 : col;
}

namespace {

// The handles of pictures, frames and drawing objects leave the table; the
// repaint that follows takes them off the screen.
void HideDragHandles(WrxWindow* w) {
  wrxdrag::ClearDragObjects(w->dragTable, wrxdrag::kPictureHandles, wrxdrag::kFrameBody);
}

void ShowFrameHandles(WrxWindow* w);

}  // namespace

void ShowObjectHandles(WrxWindow* w) {
  if (w->dragObject >= 0) return;
  HideDragHandles(w);
  if (w->arg.readOnly) return;
  const int32_t p = w->handlesPicture;
  if (p > 0 && p < w->fontCount && w->fonts[p].pict && (w->fonts[p].style & wrxfmt::kPictureStyle) &&
      w->handlesLine >= 0 && w->handlesLine < w->lineCount && w->handlesCol < w->lines[w->handlesLine]->length &&
      GetCharFont(w, w->handlesLine, w->handlesCol) == p) {
    const WrxPictData& pict = *w->fonts[p].pict;
    const int32_t left = w->textRect.left + pict.screenX, top = w->textRect.top + pict.screenY;
    const wrxdrag::Rect r{left, top, left + MulDiv(pict.width, Res(w), 72), top + MulDiv(pict.height, ResY(w), 72)};
    const int32_t k = NewShape(w, wrxdrag::kPictureHandles, p);
    if (k >= 0) {
      SideHandles(w, w->dragTable.objects[size_t(k)], r);
      DrawHandles(w, w->dragTable.objects[size_t(k)]);
    }
  }
  ShowFrameHandles(w);
}

namespace {

// The frame or drawing object holding the cursor (page mode): a handle
// object (two ends of a line, else the middles of the four sides) and a body
// object, registered and drawn.
void ShowFrameHandles(WrxWindow* w) {
  int32_t frame = 0;
  wrxdrag::Rect r;
  if (w->frameHandlesOff || !CursorFrameRect(w, &frame, &r)) return;
  const int32_t flags = FrameWordValue(w, frame, 10);
  const int32_t k = NewShape(w, wrxdrag::kFrameHandles, frame);
  if (k < 0) return;
  if (flags & 0x100) {
    LineEndHandles(w, w->dragTable.objects[size_t(k)], r, FrameWordValue(w, frame, 12));
  } else {
    SideHandles(w, w->dragTable.objects[size_t(k)], r);
  }
  DrawHandles(w, w->dragTable.objects[size_t(k)]);
  const int32_t body = NewShape(w, wrxdrag::kFrameBody, frame);
  if (body < 0) return;
  wrxdrag::DragObject& o = w->dragTable.objects[size_t(body)];
  o.bounds = r;
  if (flags & 0x100) {
    // A line moves by a band along it, not by the box around it.
    const wrxdrag::Rect ends = w->dragTable.objects[size_t(k)].work;
    o.work = ends;
    wrxdrag::LineBand(ends.left, ends.top, ends.right, ends.bottom, std::max(3, MulDiv(60, Res(w), 1440)), o.points);
    o.polygon = 4;
  } else if (flags & 0x200) {
    // A rectangle holds no text: all of it moves it.
    o.zones[0] = r;
    o.zoneCount = 1;
  } else {
    // A frame of text moves by its edges; inside, a click places the cursor.
    const int32_t e = std::max(3, MulDiv(60, Res(w), 1440));
    o.zones[0] = wrxdrag::Rect{r.left - e, r.top - e, r.right + e, r.top + e};
    o.zones[1] = wrxdrag::Rect{r.left - e, r.bottom - e, r.right + e, r.bottom + e};
    o.zones[2] = wrxdrag::Rect{r.left - e, r.top, r.left + e, r.bottom};
    o.zones[3] = wrxdrag::Rect{r.right - e, r.top, r.right + e, r.bottom};
    o.zoneCount = 4;
  }
}

}  // namespace

bool FrameSelectedForDelete(WrxWindow* w) {
  if (!w->arg.printView || !w->arg.pageMode || w->arg.readOnly || w->hilight || w->lineCount < 1) return false;
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  const int32_t frame = w->lines[line]->frame;
  if (frame <= 0 || !FrameWordValue(w, frame, 0)) return false;
  if (FrameWordValue(w, frame, 10) & (0x100 | 0x200)) return true;
  if (line + 1 < w->lineCount && w->lines[line + 1]->frame == frame) return false;
  return w->curCol >= w->lines[line]->length - 1;
}

int DeleteCurrentFrame(WrxWindow* w) {
  if (!w->arg.printView || w->arg.readOnly || w->lineCount < 1) return 0;
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  const int32_t frame = w->lines[line]->frame;
  if (frame <= 0 || !FrameWordValue(w, frame, 0)) return 0;
  // A header's frame cannot be reached while headers are hidden.
  const int32_t p = w->lines[line]->para;
  if (p >= 0 && size_t(p) < w->paras.size() && (w->paras[size_t(p)].flags & (PF_HEADER | PF_FOOTER)) &&
      !w->hdrFtrShown) {
    WrxBeep(w);
    return 0;
  }
  const bool object = (FrameWordValue(w, frame, 10) & 0x380) != 0;
  HWND owner = IsWindowVisible(w->hwnd) ? w->hwnd : nullptr;
  if (g_wrxHooks.messageBox(owner, object ? "Delete current drawing object?" : "Delete current frame and its contents?",
                            "", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 0;
  int32_t first = line, last = line;
  while (first > 0 && w->lines[first - 1]->frame == frame) --first;
  while (last + 1 < w->lineCount && w->lines[last + 1]->frame == frame) ++last;
  // Taking lines out is no undo step: an Undo would replay positions that moved.
  ReleaseUndo(w);
  w->hilight = 0;
  if (last - first + 1 >= w->lineCount) {
    // The document keeps one empty line.
    ShiftLines(w, first + 1, last - first, 'D');
    SetWrxLine(w->hwnd, 0, "", nullptr);
    w->lines[0]->frame = 0;
  } else {
    ShiftLines(w, first, last - first + 1, 'D');
  }
  wrxdrag::ClearDragObjects(w->dragTable, wrxdrag::kFrameHandles, wrxdrag::kFrameBody);
  w->curLine = std::min(first, w->lineCount - 1), w->curCol = 0;
  ++w->modified;
  if (w->curLine < w->staleLine) w->staleLine = std::max(0, w->curLine - 1);
  WrxRepaginate(w->hwnd, 1);
  return 1;
}

int AddVerticalDragObject(WrxWindow* w, int32_t kind, int32_t cell, int32_t x, int32_t y1, int32_t y2) {
  bool tell = false;
  const int32_t k = wrxdrag::NewDragObject(w->dragTable, &tell);
  if (tell) WrxErrorBox(w, 105, "NewDragObject");
  if (k < 0) return 0;
  const int32_t reach = std::max(2, MulDiv(60, w->resX > 0 ? w->resX : 96, 1440));
  wrxdrag::DragObject& o = w->dragTable.objects[size_t(k)];
  o.kind = kind;
  o.object = cell;
  o.bounds = o.zones[0] = wrxdrag::Rect{x - reach, std::min(y1, y2), x + reach + 1, std::max(y1, y2)};
  o.zoneCount = 1;
  o.work.left = x;
  return 1;
}

HCURSOR DragObjectCursor(WrxWindow* w, int32_t x, int32_t y) {
  if (w->arg.readOnly) return nullptr;
  int32_t zone = 0;
  const int32_t hit = wrxdrag::HitDragObject(w->dragTable, x, y, &zone);
  if (hit < 0) return nullptr;
  const int32_t kind = w->dragTable.objects[size_t(hit)].kind;
  LPCSTR own = nullptr, system = IDC_SIZEWE;
  if (TableBorder(kind)) own = "Table1";
  if (kind == wrxdrag::kTabStop) own = "Tab1";
  if (kind == wrxdrag::kFrameBody) own = "Plus";
  if ((kind == wrxdrag::kPictureHandles || kind == wrxdrag::kFrameHandles) && zone >= 2) system = IDC_SIZENS;
  HCURSOR cursor = own ? LoadCursorA(GetModuleHandleA(nullptr), own) : nullptr;
  return cursor ? cursor : LoadCursorA(nullptr, system);
}

bool StartDrag(WrxWindow* w, int32_t x, int32_t y) {
  if (w->arg.readOnly || w->dragObject >= 0) return false;
  int32_t zone = 0;
  const int32_t hit = wrxdrag::HitDragObject(w->dragTable, x, y, &zone);
  if (hit < 0) return false;
  w->dragObject = hit, w->dragZone = zone;
  w->dragFromX = w->dragX = x, w->dragFromY = w->dragY = y;
  w->dragBandShown = 0;
  SetCapture(w->hwnd);
  ToggleBand(w);
  return true;
}

void DragObjectLoop(WrxWindow* w, int32_t x, int32_t y) {
  if (w->dragObject < 0) return;
  RECT client;
  GetClientRect(w->hwnd, &client);
  x = std::clamp<int32_t>(x, client.left, client.right - 1);
  y = std::clamp<int32_t>(y, client.top, client.bottom - 1);
  if (x == w->dragX && y == w->dragY) return;
  if (w->dragBandShown) ToggleBand(w);
  w->dragX = x, w->dragY = y;
  ToggleBand(w);
}

namespace {
void ApplyDrag(WrxWindow* w, const wrxdrag::DragObject& o, int32_t zone, int32_t dx, int32_t dy);
}  // namespace

void EndDrag(WrxWindow* w, bool apply) {
  if (w->dragObject < 0) return;
  if (w->dragBandShown) ToggleBand(w);
  const int32_t index = w->dragObject, zone = w->dragZone;
  const wrxdrag::DragObject o =
      size_t(index) < w->dragTable.objects.size() ? w->dragTable.objects[size_t(index)] : wrxdrag::DragObject{};
  w->dragObject = -1;
  // Releasing the capture reports a change of capture, which is no cancel now.
  if (GetCapture() == w->hwnd) ReleaseCapture();
  if (apply && o.inUse) ApplyDrag(w, o, zone, w->dragX - w->dragFromX, w->dragY - w->dragFromY);
}

namespace {

// What a drag of `o` by (dx, dy) pixels in all changes, by its kind.
void ApplyDrag(WrxWindow* w, const wrxdrag::DragObject& o, int32_t zone, int32_t dx, int32_t dy) {
  const int32_t res = w->resX > 0 ? w->resX : 96;
  if (Shape(o.kind)) {
    if (dx != 0 || dy != 0) ApplyShape(w, o, zone);
    return;
  }
  if (o.kind == wrxdrag::kTabStop && dx == 0) {
    // A press on a stop that did not move is a click on it: the stop goes.
    RulerClick(w, WM_LBUTTONDOWN, w->dragFromX);
  } else if (dx != 0) {
    const int32_t d = MulDiv(dx, 1440, res);
    if (TableBorder(o.kind)) {
      MoveTableBorder(w, o, d);
      return;
    }
    if (o.kind == wrxdrag::kTabStop) {
      MoveTabStop(w, o.object, d);
    } else {
      const wrxdrag::IndentChange c = wrxdrag::IndentDrag(o.kind, d);
      SetWrxParaIndent(w->hwnd, c.left, c.right, c.first, 1);
    }
  }
  w->rulerForced = 1;
  DrawRuler(w, 0);
}

}  // namespace
