// Paragraph frames and line-shaped drawing objects as geometry: the slot
// table, the end points of a line object, the gap a frame cuts into the
// lines beside it, and the box sides a paragraph border shows on a line.
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Words of a paragraph-frame record (0-based index of the 32-bit word).
enum FrameWord : int {
  FW_INUSE = 0,
  FW_X = 1,
  FW_Y = 2,
  FW_YREL = 3,
  FW_WIDTH = 4,
  FW_BORDER = 5,
  FW_MINHEIGHT = 6,
  FW_HEIGHT = 7,
  FW_DISTANCE = 8,
  FW_PAGE = 9,
  FW_FLAGS = 10,
  FW_DIRECTION = 12,  // a line object's direction: 0 vertical, 1 horizontal, 2 falling, 3 rising
};

constexpr int32_t kLineObject = 0x100;
constexpr int32_t kDrawingObject = 0x380;
constexpr int32_t kXFromPage = 0x01;

bool EndsParagraphAt(const WrxWindow* w, int32_t line) { return w->lines[line]->flags & (LF_PARAEND | LF_MARKER); }

void SetWord(wrxfmt::WrxFrameRecord& r, int word, int32_t value) { memcpy(r.bytes + 4 * word, &value, 4); }

int32_t WordOf(const wrxfmt::WrxFrameRecord& r, int word) {
  int32_t v;
  memcpy(&v, r.bytes + 4 * word, 4);
  return v;
}

bool ValidFrame(const WrxWindow* w, int32_t frame) { return frame > 0 && size_t(frame) < w->frames.size(); }

}  // namespace

int32_t FrameWordValue(const WrxWindow* w, int32_t frame, int word) {
  return ValidFrame(w, frame) ? WordOf(w->frames[size_t(frame)], word) : 0;
}

int GetParaFrameSlot(WrxWindow* w) {
  if (w->frames.empty()) {
    w->frames.assign(1, wrxfmt::WrxFrameRecord{});
    SetWord(w->frames[0], FW_INUSE, 1);  // slot 0 is reserved
  }
  if (w->reclaimIds) {
    // Frames that no line refers to any more are free again.
    std::vector<uint8_t> used(w->frames.size(), 0);
    for (int32_t line = 0; line < w->lineCount; ++line) {
      const int32_t f = w->lines[line]->frame;
      if (f > 0 && size_t(f) < used.size()) used[size_t(f)] = 1;
    }
    for (size_t f = 1; f < w->frames.size(); ++f)
      if (!used[f]) SetWord(w->frames[f], FW_INUSE, 0);
  }
  for (size_t f = 1; f < w->frames.size(); ++f)
    if (!WordOf(w->frames[f], FW_INUSE)) {
      w->frames[f] = wrxfmt::WrxFrameRecord{};
      return int(f);
    }
  if (int(w->frames.size()) >= wrxfmt::kMaxParaFrames) {
    WrxErrorBox(w, 110, "GetParaFrameSlot");
    return -1;
  }
  try {
    if (w->frames.size() == w->frames.capacity())
      w->frames.reserve(std::min<size_t>(wrxfmt::kMaxParaFrames, w->frames.size() + w->frames.size() / 2 + 1));
    w->frames.push_back(wrxfmt::WrxFrameRecord{});
  } catch (const std::bad_alloc&) {
    WrxErrorBox(w, 108, "GetParaFrameSlot");
    return -1;
  }
  return int(w->frames.size()) - 1;
}

int GetLineObjectRect(WrxWindow* w, int32_t frame, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (!ValidFrame(w, frame)) return 0;
  const wrxfmt::WrxFrameRecord& r = w->frames[size_t(frame)];
  if (!(WordOf(r, FW_FLAGS) & kLineObject)) return 1;
  const int32_t x = WordOf(r, FW_X), y = WordOf(r, FW_Y);
  const int32_t right = x + WordOf(r, FW_WIDTH), bottom = y + WordOf(r, FW_HEIGHT);
  switch (WordOf(r, FW_DIRECTION)) {
    case 0: *x1 = x, *y1 = y, *x2 = x, *y2 = bottom; break;
    case 1: *x1 = x, *y1 = y, *x2 = right, *y2 = y; break;
    case 3: *x1 = x, *y1 = bottom, *x2 = right, *y2 = y; break;
    default: *x1 = x, *y1 = y, *x2 = right, *y2 = bottom; break;
  }
  return 1;
}

int SetLineObjectRect(WrxWindow* w, int32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!ValidFrame(w, frame)) return 0;
  wrxfmt::WrxFrameRecord& r = w->frames[size_t(frame)];
  if (!(WordOf(r, FW_FLAGS) & kLineObject)) return 1;
  if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
  int32_t direction;
  if (y1 == y2)
    direction = 1;
  else if (x1 == x2)
    direction = 0;
  else
    direction = y1 < y2 ? 2 : 3;
  const int32_t top = std::min(y1, y2);
  // The anchored position moves with the page position.
  SetWord(r, FW_YREL, WordOf(r, FW_YREL) + top - WordOf(r, FW_Y));
  SetWord(r, FW_X, x1);
  SetWord(r, FW_Y, top);
  SetWord(r, FW_WIDTH, x2 - x1);
  SetWord(r, FW_HEIGHT, std::max(y1, y2) - top);
  SetWord(r, FW_DIRECTION, direction);
  return 1;
}

namespace {

bool SameParaFormat(const WrxWindow* w, int32_t a, int32_t b) {
  const WrxLine* la = w->lines[a];
  const WrxLine* lb = w->lines[b];
  if (la->cell != lb->cell) return false;
  auto para = [w](int32_t p) -> const wrxfmt::WrxParaRecord* {
    return p >= 0 && size_t(p) < w->paras.size() ? &w->paras[size_t(p)] : nullptr;
  };
  const wrxfmt::WrxParaRecord* pa = para(la->para);
  const wrxfmt::WrxParaRecord* pb = para(lb->para);
  if (!pa || !pb) return pa == pb;
  return pa->leftIndent == pb->leftIndent && pa->rightIndent == pb->rightIndent && pa->firstIndent == pb->firstIndent &&
         (pa->flags & 0x33F0) == (pb->flags & 0x33F0);
}

}  // namespace

int MergeParaBorders(WrxWindow* w, int32_t line) {
  if (line < 0 || line >= w->lineCount) return 0;
  const int32_t p = w->lines[line]->para;
  if (p < 0 || size_t(p) >= w->paras.size()) return 0;
  // In page mode a paragraph frame draws its paragraphs' box as its own.
  if (w->arg.pageMode && w->lines[line]->frame > 0 && FrameWordValue(w, w->lines[line]->frame, FW_INUSE)) return 0;
  const int32_t flags = w->paras[size_t(p)].flags;
  int sides = flags & (64 | 128 | 0x100 | 0x200);
  if ((flags & 16) && (line == 0 || !SameParaFormat(w, line - 1, line))) sides |= 16;
  if ((flags & 32) && (line == w->lineCount - 1 || !SameParaFormat(w, line, line + 1))) sides |= 32;
  return sides;
}

int FrameGapAt(WrxWindow* w, int32_t page, int32_t section, const RECT* rect, int32_t* gapStart, int32_t* gapWidth,
               int32_t* blocking) {
  *gapStart = *gapWidth = *blocking = 0;
  if (!w->arg.printView || !rect) return 1;
  const int32_t resX = DeviceResX(w), resY = DeviceResY(w);
  const float leftMargin =
      section >= 0 && size_t(section) < w->sections.size() ? w->sections[size_t(section)].leftMargin : 0.0f;
  int32_t low = INT32_MAX, high = INT32_MIN, lowest = INT32_MIN;
  for (size_t f = 1; f < w->frames.size(); ++f) {
    const wrxfmt::WrxFrameRecord& r = w->frames[f];
    const int32_t flags = WordOf(r, FW_FLAGS);
    if (!WordOf(r, FW_INUSE) || (flags & kDrawingObject) || WordOf(r, FW_PAGE) != page) continue;
    // Positions are twips from the left margin (or the page) and from the
    // page top; the text keeps the frame's distance from it on every side.
    int32_t x = WordOf(r, FW_X);
    if (flags & kXFromPage) x -= int32_t(leftMargin * 1440.0f + 0.5f);
    const int32_t y = WordOf(r, FW_Y);
    const int32_t distance = std::max(0, WordOf(r, FW_DISTANCE));
    const int32_t left = MulDiv(x - distance, resX, 1440);
    const int32_t right = MulDiv(x + std::max(0, WordOf(r, FW_WIDTH)) + distance, resX, 1440);
    const int32_t top = MulDiv(y - distance, resY, 1440);
    const int32_t bottom = MulDiv(y + std::max(0, WordOf(r, FW_HEIGHT)) + distance, resY, 1440);
    if (bottom <= rect->top || top >= rect->bottom) continue;
    if (right <= rect->left || left >= rect->right) continue;
    low = std::min(low, left);
    high = std::max(high, right);
    lowest = std::max(lowest, bottom);
  }
  if (low > high) return 1;
  low = std::max(low, int32_t(rect->left));
  high = std::min(high, int32_t(rect->right));
  if (low <= rect->left && high >= rect->right) {
    // No room beside the frames: the line is as high as the rest of them.
    *blocking = std::max(1, lowest - int32_t(rect->top));
    return 1;
  }
  *gapStart = low;
  *gapWidth = high - low;
  return 1;
}

int WrapAroundFrames(WrxWindow* w, int32_t line, const RECT* rect, int32_t* gapStart, int32_t* gapWidth,
                     int32_t* blocking) {
  *gapStart = *gapWidth = *blocking = 0;
  if (line < 0 || line >= w->lineCount || w->lines[line]->frame > 0 || w->lines[line]->cell > 0) return 1;
  return FrameGapAt(w, PageOfLine(w, line), GetLineSection(w, line), rect, gapStart, gapWidth, blocking);
}

int InsertDrawObject(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, int box) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !w->arg.printView || !w->arg.wordWrap || w->lineCount < 1 || w->hdrFtrEdit) return 0;
  int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  // A frame holds paragraphs of the body: not one in a cell or another frame.
  if (w->lines[line]->cell || w->lines[line]->frame) return 0;
  const int f = GetParaFrameSlot(w);
  if (f <= 0) return 0;
  // The line inserted here is no undo step: an Undo after it would replay
  // positions the new line has moved.
  ReleaseUndo(w);
  const int32_t resX = w->resX ? w->resX : 96, resY = w->resY ? w->resY : 96;
  const int32_t anchor = FindAnchorLine(w, line);
  if (anchor < 0) return 0;
  const bool laidOut = w->pageCount > 0 && w->pageTops.size() == size_t(w->pageCount) + 1;
  const int32_t anchorY = laidOut ? PageLineY(w, anchor) : 0;
  if (x < 0) x = MulDiv(std::max(0, GetColumnX(w, w->curCol, line, 0) - LineStartX(w, line)), 1440, resX);
  if (y < 0) y = laidOut ? MulDiv(std::max(0, PageLineY(w, line) - anchorY), 1440, resY) : 0;
  if (width < 0) width = 2160;
  if (height < 0) height = 1440;
  const int32_t page = laidOut ? PageOfLine(w, anchor) : 0;
  // The record's page y counts from the top margin, as the layout places it.
  const int32_t anchorOnPage =
      laidOut ? std::max(0, anchorY - PageTopY(w, page) - SectionPageBox(w, GetLineSection(w, anchor)).top) : 0;
  wrxfmt::WrxFrameRecord& r = w->frames[size_t(f)];
  r = wrxfmt::WrxFrameRecord{};
  SetWord(r, FW_INUSE, 1);
  SetWord(r, FW_X, x);
  SetWord(r, FW_YREL, y);
  SetWord(r, FW_Y, y + MulDiv(anchorOnPage, 1440, resY));
  SetWord(r, FW_WIDTH, width);
  SetWord(r, FW_BORDER, 80);
  SetWord(r, FW_MINHEIGHT, height);
  SetWord(r, FW_HEIGHT, height);
  SetWord(r, FW_DISTANCE, 180);
  SetWord(r, FW_PAGE, page);
  // The frame's paragraph: the anchor's, placed in a frame, boxed or bare.
  const int32_t hint = std::clamp<int32_t>(w->lines[anchor]->para, 0, int32_t(w->paras.size()) - 1);
  wrxfmt::WrxParaRecord para = w->paras.empty() ? wrxfmt::WrxParaRecord{} : w->paras[size_t(hint)];
  para.placement |= 1;
  para.flags = (para.flags & ~PF_BORDERSIDES) | (box ? PF_BORDERSIDES : 0);
  const int32_t paraId = FindOrAddPara(w, hint, para);
  const int font = GetCharFont(w, anchor, 0);
  if (!InsertMarkerLine(w, anchor, uint8_t(w->paraEnd), font, paraId, 0, -1)) {
    SetWord(r, FW_INUSE, 0);
    return 0;
  }
  w->lines[anchor]->frame = f;
  w->lines[anchor]->flags |= LF_PARAEND;
  w->curLine = anchor, w->curCol = 0;
  w->hilight = 0;
  ++w->modified;
  if (anchor < w->staleLine) w->staleLine = anchor;
  Repaginate(w, 0, 0, 0, 1);
  return f;
}

namespace {

// The lines of a paragraph frame: the run that carries its id.
bool FrameLines(const WrxWindow* w, int32_t frame, int32_t* first, int32_t* last) {
  *first = *last = -1;
  for (int32_t k = 0; k < w->lineCount; ++k) {
    if (w->lines[k]->frame != frame) continue;
    if (*first < 0) *first = k;
    *last = k;
  }
  return *first >= 0;
}

bool ParaStartAt(const WrxWindow* w, int32_t line) { return line == 0 || EndsParagraphAt(w, line - 1); }

// The line that stands at `y` (twips from the top margin) of `page`, the
// object's own lines left out: the header's lines over the body's. Its
// top in the same terms goes to `top`.
int32_t LineAtPageY(WrxWindow* w, int32_t page, int32_t y, int32_t frame, int32_t* top) {
  const int32_t deviceY = MulDiv(y, DeviceResY(w), 1440);
  const int32_t section = PageSection(w, page);
  const wrxsect::WrxSectionPage& sp = w->sectionPages[size_t(section)];
  int32_t found = -1, foundY = 0, at = 0;
  for (int32_t k = std::max(0, sp.hdrFirst); sp.hdrFirst >= 0 && k <= sp.hdrLast && k < w->lineCount; ++k) {
    if (w->lines[k]->frame > 0 || !IsHdrFtrLine(w, k)) continue;
    if (at > deviceY && found >= 0) break;
    found = k, foundY = at;
    at += w->lines[k]->height;
  }
  for (int32_t k = PageFirstLine(w, page); k <= PageLastLine(w, page) && k < w->lineCount; ++k) {
    const WrxLine* l = w->lines[k];
    if (l->frame == frame || l->frame > 0 || IsHdrFtrLine(w, k) || (l->info && (l->info->flags & (LI_HEADER | LI_FOOTER))))
      continue;
    if (l->pageY > deviceY && found >= 0) break;
    found = k, foundY = l->pageY;
  }
  *top = MulDiv(foundY, 1440, DeviceResY(w));
  return found;
}

// A paragraph moved into a header, a footer or the body takes that place's
// header and footer bits.
void SetParaHeaderFooter(WrxWindow* w, int32_t line, int32_t bits) {
  const int32_t p = w->lines[line]->para;
  if (p < 0 || size_t(p) >= w->paras.size() || (w->paras[size_t(p)].flags & 0x3000) == bits) return;
  wrxfmt::WrxParaRecord para = w->paras[size_t(p)];
  para.flags = (para.flags & ~0x3000) | bits;
  const int32_t id = FindOrAddPara(w, p, para);
  if (id >= 0) w->lines[line]->para = id;
}

}  // namespace

int SetDrawObjectRect(HWND hwnd, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (w && id < 0 && w->lineCount > 0) id = w->lines[std::clamp(w->curLine, 0, w->lineCount - 1)]->frame;
  if (!w || !w->arg.pageMode || !w->arg.printView || !ValidFrame(w, id) || !FrameWordValue(w, id, FW_INUSE)) return 0;
  int32_t first, last;
  if (!FrameLines(w, id, &first, &last)) return 0;
  if (w->pageCount <= 0 || w->pageTops.size() != size_t(w->pageCount) + 1) LayoutPages(w);
  if (w->pageCount <= 0) return 0;
  const int32_t page = std::clamp(FrameWordValue(w, id, FW_PAGE), 0, w->pageCount - 1);
  int32_t anchorTop = 0;
  int32_t anchor = LineAtPageY(w, page, std::max(0, y), id, &anchorTop);
  if (anchor < 0) return 0;
  // The anchor is the start of the paragraph found there.
  while (anchor > 0 && !ParaStartAt(w, anchor) && w->lines[anchor - 1]->frame == 0) --anchor;
  // A frame holds paragraphs of the body or a header, never a cell's.
  if (w->lines[anchor]->cell) return 0;
  if (anchor < w->lineCount && w->lines[anchor]->pageY >= 0 && !IsHdrFtrLine(w, anchor))
    anchorTop = MulDiv(w->lines[anchor]->pageY, 1440, DeviceResY(w));
  // Moving lines is no undo step: an Undo after it would replay positions
  // the move has changed.
  ReleaseUndo(w);
  const int32_t count = last - first + 1;
  const bool moves = anchor < first || anchor > last + 1;
  if (moves) {
    WrxLine** lines = w->lines;
    int32_t at;
    if (anchor < first) {
      std::rotate(lines + anchor, lines + first, lines + last + 1);
      at = anchor;
    } else {
      std::rotate(lines + first, lines + last + 1, lines + anchor);
      at = anchor - count;
    }
    const int32_t p = w->lines[std::min(at + count, w->lineCount - 1)]->para;
    const int32_t bits = p >= 0 && size_t(p) < w->paras.size() ? w->paras[size_t(p)].flags & 0x3000 : 0;
    for (int32_t k = at; k < at + count; ++k) SetParaHeaderFooter(w, k, bits);
    w->curLine = at, w->curCol = 0;
    w->hilight = 0;
    const int32_t touched = std::min(at, first);
    if (touched < w->staleLine) w->staleLine = std::max(0, touched - 1);
  }
  wrxfmt::WrxFrameRecord& r = w->frames[size_t(id)];
  const int32_t flags = WordOf(r, FW_FLAGS);
  SetWord(r, FW_X, x);
  SetWord(r, FW_Y, y);
  // Placed by the page or the margin the position stays in page terms;
  // else it follows its anchor paragraph.
  SetWord(r, FW_YREL, (flags & 0x60) ? y : y - anchorTop);
  if (width > 0) SetWord(r, FW_WIDTH, width);
  if (height >= 0) {
    SetWord(r, FW_HEIGHT, height);
    if (flags & (0x100 | 0x200)) SetWord(r, FW_MINHEIGHT, height);
  }
  ++w->modified;
  Repaginate(w, 0, 0, 0, 1);
  return 1;
}

int FitPictFrame(WrxWindow* w, int32_t line, int pictureToFrame) {
  if (!w->arg.pageMode || line < 0 || line >= w->lineCount) return 0;
  const int32_t id = w->lines[line]->frame;
  if (!ValidFrame(w, id) || !FrameWordValue(w, id, FW_INUSE) || (FrameWordValue(w, id, FW_FLAGS) & kDrawingObject))
    return 0;
  int32_t first, last;
  if (!FrameLines(w, id, &first, &last)) return 0;
  // One picture, with at most its paragraph's end beside it.
  int32_t chars = 0;
  for (int32_t k = first; k <= last; ++k) chars += w->lines[k]->length;
  if (chars < 1 || chars > 2 || w->lines[first]->length < 1) return 0;
  const int font = GetCharFont(w, first, 0);
  if (font <= 0 || font >= w->fontCount || !(w->fonts[font].style & wrxfmt::kPictureStyle) || !w->fonts[font].pict)
    return 0;
  WrxPictData& pict = *w->fonts[font].pict;
  wrxfmt::WrxFrameRecord& r = w->frames[size_t(id)];
  const int32_t distance = std::max(0, WordOf(r, FW_BORDER));
  if (pictureToFrame) {
    // The picture fills the frame inside its text distance, beside the
    // paragraph's end.
    const WrxFont& endFont = w->fonts[std::clamp(GetCharFont(w, first, chars - 1), 0, w->fontCount - 1)];
    const int32_t endPixels = endFont.widths ? endFont.widths[uint8_t(w->paraEnd)] : 0;
    const int32_t endWidth = MulDiv(endPixels, 72, w->resX ? w->resX : 96);
    const int32_t width = (WordOf(r, FW_WIDTH) - 2 * distance) / 20 - (chars > 1 ? endWidth : 0);
    const int32_t height = WordOf(r, FW_HEIGHT) > 0 ? (WordOf(r, FW_HEIGHT) - 2 * distance) / 20 : 0;
    if (width > 0) pict.width = width;
    if (height > 0) pict.height = height;
    SetPictSize(w, font, MulDiv(pict.height, w->resY ? w->resY : 96, 72), MulDiv(pict.width, w->resX ? w->resX : 96, 72));
  } else {
    // The frame takes the picture's width and its height from its lines.
    SetWord(r, FW_WIDTH, 2 * (distance + pict.width * 10));
    SetWord(r, FW_HEIGHT, 0);
  }
  if (first < w->staleLine) w->staleLine = first;
  return 1;
}

namespace {

// Words of a drawing object's look.
constexpr int FW_FILLCOLOUR = 13, FW_FILLPATTERN = 14, FW_OUTLINEWIDTH = 15, FW_OUTLINECOLOUR = 17;
constexpr int32_t kTextBox = 0x80, kRectangle = 0x200, kOutline = 0x400, kDotted = 0x800;
constexpr int32_t kYFromPage = 0x20, kYFromMargin = 0x40;

bool IsDrawingObject(const WrxWindow* w, int32_t id) {
  return ValidFrame(w, id) && FrameWordValue(w, id, FW_INUSE) && (FrameWordValue(w, id, FW_FLAGS) & kDrawingObject);
}

int32_t CursorFrame(const WrxWindow* w) {
  return w->lineCount > 0 ? w->lines[std::clamp(w->curLine, 0, w->lineCount - 1)]->frame : 0;
}

}  // namespace

bool IsParaEndLine(const WrxWindow* w, int32_t line) {
  if (line < 0 || line >= w->lineCount - 1) return false;
  const WrxLine* l = w->lines[line];
  if (l->length < 1) return false;
  const uint8_t last = uint8_t(l->text[l->length - 1]);
  const bool ends = last == w->paraEnd || last == WRX_ROWEND || last == w->cellEnd || last == '\f' ||
                    (l->flags & (LF_PARAEND | LF_MARKER));
  if (!ends) return false;
  // In a table only the row's end ends a paragraph a frame may follow.
  return !l->cell || (l->info && (l->info->flags & LI_ROWEND));
}

int32_t FindAnchorLine(WrxWindow* w, int32_t line) {
  if (w->lineCount < 1) return 0;
  line = std::clamp(line, 0, w->lineCount - 1);
  const int32_t kind = [&] {
    const int32_t p = w->lines[line]->para;
    return p >= 0 && size_t(p) < w->paras.size() ? w->paras[size_t(p)].flags & 0x3000 : 0;
  }();
  const int32_t pageFirst = kind ? 0 : PageFirstLine(w, PageOfLine(w, line));
  auto sameKind = [&](int32_t k) {
    const int32_t p = w->lines[k]->para;
    return (p >= 0 && size_t(p) < w->paras.size() ? w->paras[size_t(p)].flags & 0x3000 : 0) == kind;
  };
  int32_t answer = -1;
  for (int32_t k = line - 1; k >= pageFirst && sameKind(k); --k) {
    if (IsParaEndLine(w, k) && w->lines[k + 1]->frame == 0) {
      answer = k + 1;
      break;
    }
  }
  if (answer < 0) {
    // Back to where the kind (or the page) begins: the text there anchors.
    int32_t k = line;
    while (k > pageFirst && sameKind(k - 1)) --k;
    if (w->lines[k]->frame > 0) return 0;
    answer = k;
  }
  if (answer == 0) return 0;
  // The line before must end its paragraph: it gets a paragraph end when it
  // does not, unless that would make it too long. Nothing is left to undo
  // either way, as the lines move.
  const WrxLine* before = w->lines[answer - 1];
  const bool ended = before->length > 0 && (uint8_t(before->text[before->length - 1]) == w->paraEnd ||
                                            (before->flags & (LF_PARAEND | LF_MARKER)));
  if (!ended && !before->info) {
    ReleaseUndo(w);
    if (before->length + 1 > WRX_MAXLINELEN) {
      WrxErrorBox(w, 88, "FindAnchorLine");
      return -1;
    }
    const int32_t k = answer - 1, col = before->length;
    const int font = col > 0 ? GetCharFont(w, k, col - 1) : 0;
    if (!ExpandFontCodes(w, k) || !AdjustFontCodes(w, k, col, 1, 'I')) {
      CompactFontCodes(w, k);
      return -1;
    }
    WrxLine* l = w->lines[k];
    l->text[col] = char(w->paraEnd);
    IdArray(l)[col] = uint8_t(font);
    CompactFontCodes(w, k);
    SetLineFlagsFromText(w, k);
    w->lines[k]->flags |= LF_PARAEND;
    ++w->modified;
    if (k < w->staleLine) w->staleLine = k;
  }
  return answer;
}

int DrawObjectParam(HWND hwnd, int kind, int32_t x, int32_t y, int32_t width, int32_t height) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !w->arg.printView) return 0;
  if (kind < 1) kind = AskDrawObjectKind(w);
  if (kind < 1 || kind > 3) return 0;
  const int id = InsertDrawObject(hwnd, x, y, width, height, 0);
  if (id <= 0) return 0;
  wrxfmt::WrxFrameRecord& r = w->frames[size_t(id)];
  SetWord(r, FW_FILLCOLOUR, 0xFFFFFF);
  SetWord(r, FW_FILLPATTERN, 1);
  SetWord(r, FW_BORDER, 40);
  SetWord(r, FW_OUTLINEWIDTH, 20);
  SetWord(r, FW_OUTLINECOLOUR, 0);
  int32_t flags = WordOf(r, FW_FLAGS) | kOutline;
  if (kind == 1) {
    flags |= kTextBox;
  } else if (kind == 2) {
    flags |= kRectangle;
    SetWord(r, FW_MINHEIGHT, WordOf(r, FW_HEIGHT));
  } else {
    flags |= kLineObject;
    SetWord(r, FW_HEIGHT, 0);
    SetWord(r, FW_MINHEIGHT, 0);
    SetWord(r, FW_DIRECTION, 1);  // across
  }
  SetWord(r, FW_FLAGS, flags);
  ++w->modified;
  w->staleLine = std::min(w->staleLine, std::max(0, w->curLine - 1));
  Repaginate(w, 0, 0, 0, 1);
  return id;
}

int ObjectPosParam(HWND hwnd, int32_t id, int base) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !w->arg.pageMode) return 0;
  if (id == -1) {
    id = CursorFrame(w);
    if (!ValidFrame(w, id) || !FrameWordValue(w, id, FW_INUSE)) return 0;
    base = AskObjectPos(w, id);
  }
  if (!ValidFrame(w, id) || !FrameWordValue(w, id, FW_INUSE) || base < 0 || base > 2) return 0;
  wrxfmt::WrxFrameRecord& r = w->frames[size_t(id)];
  const int32_t flags = WordOf(r, FW_FLAGS);
  const int now = (flags & kYFromPage) ? 0 : (flags & kYFromMargin) ? 1 : 2;
  if (now == base) return 1;
  // The object stays where it is on its page: only what its position is
  // counted from changes. Its y here counts from the top margin.
  const int32_t y = WordOf(r, FW_Y);
  int32_t relative;
  if (base == 2) {
    int32_t first, last;
    if (!FrameLines(w, id, &first, &last)) return 0;
    int32_t anchor = last + 1;
    while (anchor < w->lineCount && w->lines[anchor]->frame != 0) ++anchor;
    if (anchor >= w->lineCount) return 0;
    relative = y - MulDiv(std::max(0, w->lines[anchor]->pageY), 1440, DeviceResY(w));
  } else {
    const int32_t page = std::clamp(WordOf(r, FW_PAGE), 0, std::max(0, w->pageCount - 1));
    const int32_t section = w->pageCount > 0 ? PageSection(w, page) : 0;
    const int32_t top = section >= 0 && size_t(section) < w->sections.size()
                            ? int32_t(std::lround(w->sections[size_t(section)].topMargin * 1440.0f))
                            : 1440;
    relative = base == 0 ? y + top : y;
  }
  ++w->modified;
  SetWord(r, FW_YREL, relative);
  SetWord(r, FW_FLAGS, (flags & ~(kYFromPage | kYFromMargin)) | (base == 0 ? kYFromPage : base == 1 ? kYFromMargin : 0));
  WrxRefreshWindow(hwnd, 1);
  return 1;
}

int ObjectAttribParam(HWND hwnd, int32_t id, int outline, int32_t width, COLORREF outlineColour, int fill,
                      COLORREF fillColour) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !w->arg.pageMode) return 0;
  if (id == -1) {
    id = CursorFrame(w);
    if (!IsDrawingObject(w, id)) return 0;
    WrxObjectLook look{};
    if (!AskObjectAttrib(w, id, &look)) return 0;
    outline = look.outline, width = look.width, outlineColour = look.outlineColour;
    fill = look.fill, fillColour = look.fillColour;
  }
  if (!IsDrawingObject(w, id) || width < 0 || outline < 0 || outline > 2) return 0;
  wrxfmt::WrxFrameRecord& r = w->frames[size_t(id)];
  SetWord(r, FW_OUTLINEWIDTH, width);
  const int32_t flags = WordOf(r, FW_FLAGS) & ~(kOutline | kDotted);
  SetWord(r, FW_FLAGS, flags | (outline == 1 ? kOutline : outline == 2 ? kOutline | kDotted : 0));
  SetWord(r, FW_OUTLINECOLOUR, int32_t(outlineColour & 0xFFFFFF));
  SetWord(r, FW_FILLPATTERN, fill ? 1 : 0);
  SetWord(r, FW_FILLCOLOUR, int32_t(fillColour & 0xFFFFFF));
  ++w->modified;
  WrxRefreshWindow(hwnd, 1);
  return 1;
}

bool ObjectLook(const WrxWindow* w, int32_t id, WrxObjectLook* look) {
  if (!IsDrawingObject(w, id)) return false;
  const int32_t flags = FrameWordValue(w, id, FW_FLAGS);
  look->kind = flags & kDrawingObject;
  look->outline = (flags & kOutline) ? ((flags & kDotted) ? 2 : 1) : 0;
  look->width = FrameWordValue(w, id, FW_OUTLINEWIDTH);
  look->outlineColour = COLORREF(FrameWordValue(w, id, FW_OUTLINECOLOUR)) & 0xFFFFFF;
  look->fill = FrameWordValue(w, id, FW_FILLPATTERN) != 0;
  look->fillColour = COLORREF(FrameWordValue(w, id, FW_FILLCOLOUR)) & 0xFFFFFF;
  // Objects read from elsewhere that bring no look of their own are drawn
  // as they always were: a thin black outline on white.
  look->own = (flags & (kOutline | kDotted)) || look->width || look->outlineColour || look->fill || look->fillColour;
  if (!look->own) look->outline = 1, look->width = 15, look->fill = 1, look->fillColour = 0xFFFFFF;
  return true;
}
