// Drawing the rows of a control window: the screen-line table, each row as
// runs of one font with its colours and highlight, tabs with their leaders,
// justified spaces, marks, bullets, labelled break lines, pictures, paragraph
// boxes and frame borders. Coordinates are the DC's logical ones: the window
// origin carries the scroll offsets, so a row's x is its mapping x plus the
// text rectangle's left.
#include "wrx/wrx_block.h"
#include "wrx/wrx_digest.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_picture.h"
#include "wrx/wrx_tables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kShownParaEnd = 182, kShownCellEnd = 164, kShownLineBreak = 171;
constexpr uint8_t kBulletChar = 183;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr DWORD kFieldTextStyle = 0x2000;

struct RowGeometry {
  int32_t line;
  int32_t top, height;    // the row's band, spacing included
  int32_t before, after;  // paragraph spacing inside the band
  int32_t baseLine;       // below top + before
  int32_t right;          // right limit of drawing
  int32_t left;           // left edge of the frame
  // Only some rows of the page view are drawn again: the frames beside them
  // are not, and the gaps they cut into lines keep what they show.
  bool keepFrameGaps;
};

const WrxFont& FontOf(const WrxWindow* w, int id) { return w->fonts[id >= 0 && id < w->fontCount ? id : 0]; }

const wrxfmt::WrxParaRecord* ParaOf(const WrxWindow* w, int32_t line) {
  const int32_t p = w->lines[line]->para;
  return p >= 0 && size_t(p) < w->paras.size() ? &w->paras[size_t(p)] : nullptr;
}

bool HoldsPageNumber(const WrxWindow* w, int32_t line) {
  const WrxLineInfo* info = w->lines[line]->info;
  return info && (info->flags & LI_AUTONUMBER);
}

int32_t TwipsX(const WrxWindow* w, int32_t twips) { return MulDiv(twips, w->resX ? w->resX : 96, 1440); }

void SelectRunFont(WrxWindow* w, HDC dc, int id) {
  const WrxFont& f = FontOf(w, id);
  if ((f.style & wrxfmt::kPictureStyle) || !f.font) return;
  if (!w->run.dcKnown || w->run.selected != f.font) {
    SelectObject(dc, f.font);
    w->run.selected = f.font;
  }
}

void FillBand(WrxWindow* w, HDC dc, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (!w->run.dcKnown || w->run.back != colour) {
    SetBkColor(dc, colour);
    w->run.back = colour;
  }
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
}

// Fills the strip before a row's text where no run took it, leaving the
// run's background selected.
void FillRowStrip(WrxWindow* w, HDC dc, int32_t top, int32_t bottom) {
  if (w->run.stripRight <= w->run.stripLeft) return;
  const COLORREF back = w->run.back;
  FillBand(w, dc, RECT{w->run.stripLeft, top, w->run.stripRight, bottom}, w->backColor);
  w->run.stripLeft = w->run.stripRight = 0;
  if (w->run.back != back) {
    SetBkColor(dc, back);
    w->run.back = back;
  }
}

void Line(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// A pen in the text colour, for decorations; callers restore and delete it.
HPEN TextPen(WrxWindow* w, int style = PS_SOLID, int width = 1) { return CreatePen(style, width, w->run.text); }

bool IsLabelMarker(uint8_t c) {
  return c == WRX_PAGEBREAK || c == WRX_FOOTERDELIM || c == WRX_HEADERDELIM || c == WRX_ROWEND || c == WRX_SECTBREAK ||
         c == WRX_COLBREAK;
}

// The label a break line carries, null when it shows none; `dotted` for the
// header and footer delimiters, `shorter` for lines 360 twips shorter.
const char* BreakLabel(const WrxWindow* w, uint8_t marker, bool* dotted, bool* shorter, bool* drawn) {
  *dotted = marker == WRX_HEADERDELIM || marker == WRX_FOOTERDELIM;
  *shorter = marker == WRX_COLBREAK || marker == WRX_ROWEND;
  *drawn = true;
  const bool writable = !w->arg.readOnly;
  switch (marker) {
    case WRX_PAGEBREAK:
      if (!writable || (w->arg.pageMode && !w->breakLinesShown)) return nullptr;
      return "Page Break";
    case WRX_COLBREAK: return writable ? "Column Break" : nullptr;
    case WRX_SECTBREAK: return writable ? "Section Break" : nullptr;
    case WRX_HEADERDELIM: return "Page Header";
    case WRX_FOOTERDELIM: return "Page Footer";
    case WRX_ROWEND:
      if (w->arg.pageMode) *drawn = false;
      return w->arg.pageMode ? nullptr : "Row Break";
  }
  return nullptr;
}

}  // namespace

void ResetRunState(WrxWindow* w) {
  w->run = WrxRunState{};
  w->run.fontId = -1;
}

int32_t PictureWidth(WrxWindow* w, int fontId) {
  const WrxFont& f = FontOf(w, fontId);
  return f.pict ? MulDiv(f.pict->width, w->resX ? w->resX : 96, 72) : 0;
}

int32_t PictureHeight(WrxWindow* w, int fontId) {
  const WrxFont& f = FontOf(w, fontId);
  return f.pict ? MulDiv(f.pict->height, w->resY ? w->resY : 96, 72) : 0;
}

int SetRunColours(WrxWindow* w, HDC dc, int kind, int fontId) {
  const WrxFont& f = FontOf(w, fontId);
  COLORREF back = f.backColor;
  COLORREF text = f.textColor;
  const int asked = kind;
  if (kind == 'P') {
    back = w->backColor;
    kind = 'T';
  }
  const int32_t shading = w->run.shading;
  // A shaded cell shows through wherever the text has no background of its own.
  if (w->run.cellShaded && back == w->backColor && (kind == 'T' || kind == 'H')) back = w->run.cellShade;
  if (kind == 'T') {
    const bool dim = (w->protection && w->protectedMarked && (f.style & 0x200)) ||
                     (w->hdrFtrEdit && !w->hdrFtrShown && w->run.para >= 0 && size_t(w->run.para) < w->paras.size() &&
                      (w->paras[size_t(w->run.para)].flags & (PF_HEADER | PF_FOOTER))) ||
                     w->editStyle >= 0;
    if (dim) text ^= 0x4F4F4F;
  } else if (kind == 'H') {
    text ^= 0xFFFFFF;
    back ^= 0xFFFFFF;
  } else if (kind == 'S') {
    text = w->statusText;
    back = w->statusBack;
  } else {
    text = COLORREF(kind);
  }
  if (shading > 0 && (kind == 'T' || kind == 'H')) {
    const int32_t g = std::min<int32_t>(255, shading * 255 / 10000);
    const COLORREF grey = RGB(g, g, g);
    text ^= grey;
    back = back == w->backColor ? (grey ^ 0xFFFFFF) : (back ^ grey);
  }
  if (f.extra > 0) {
    text ^= 0x3F3F3F;
    back ^= 0x3F3F3F;
  }
  text &= 0xFFFFFF;
  back &= 0xFFFFFF;
  if (!w->run.dcKnown || w->run.text != text) SetTextColor(dc, text);
  if (!w->run.dcKnown || w->run.back != back) SetBkColor(dc, back);
  const int mode = (w->backgroundPicture > 0 && back == w->backColor) ? TRANSPARENT : OPAQUE;
  if (!w->run.dcKnown || w->run.bkMode != mode) SetBkMode(dc, mode);
  w->run.text = text;
  w->run.back = back;
  w->run.bkMode = mode;
  w->run.transparent = mode == TRANSPARENT;
  w->run.fontId = fontId;
  w->run.kind = asked;
  w->run.valid = true;
  w->run.dcKnown = true;
  return 1;
}

int DrawBreakLabel(WrxWindow* w, const char* label, int32_t x, int32_t y, int32_t width, HPEN pen) {
  HDC dc = w->dc;
  HFONT font = (w->zoom > 50 && w->rulerFont) ? w->rulerFont : FontOf(w, 0).font;
  HGDIOBJ oldFont = SelectObject(dc, font);
  w->run.selected = nullptr;  // the run font must be selected again
  SIZE size{0, 0};
  if (label) GetTextExtentPoint32A(dc, label, int(strlen(label)), &size);
  const int32_t middle = y;
  const int32_t labelX = x + (width - size.cx) / 2;
  HPEN linePen = pen ? pen : static_cast<HPEN>(GetStockObject(BLACK_PEN));
  HGDIOBJ oldPen = SelectObject(dc, linePen);
  if (label) {
    Line(dc, x, middle, labelX - 2, middle);
    Line(dc, labelX + size.cx + 2, middle, x + width, middle);
    SetTextColor(dc, kBlack);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, labelX, middle - size.cy / 2, label, int(strlen(label)));
    w->run.valid = false;
    w->run.dcKnown = false;
  } else {
    Line(dc, x, middle, x + width, middle);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  return 1;
}

int DrawParaBox(WrxWindow* w, HDC dc, const RECT* rect, int outer) {
  const uint32_t flags = w->run.boxFlags;
  if (!(flags & PF_BORDERSIDES)) return 1;
  const int32_t u = std::max(1, MulDiv(1, w->resY ? w->resY : 96, 72));
  const int32_t wd = (flags & PF_BORDERTHICK) ? 2 * u : u;
  int32_t a = u, b = wd;
  if (flags & PF_BORDERDOUBLE) {
    if (outer)
      a = u, b = u + 2 * wd;
    else
      a = wd + 2 * u, b = wd;
  }
  HPEN pen = CreatePen(PS_SOLID, wd, kBlack);
  if (!pen) return 0;
  HGDIOBJ old = SelectObject(dc, pen);
  const int32_t left = w->run.boxLeft - b + wd, right = w->run.boxRight - wd + b;
  const int32_t top = rect->top + a, bottom = rect->bottom - (a + u);
  if (flags & 0x01) Line(dc, left, top, right, top);
  if (flags & 0x02) Line(dc, left, bottom, right, bottom);
  if ((flags & PF_BORDERLEFT) && left >= rect->left && left < rect->right)
    Line(dc, left, rect->top, left, rect->bottom);
  if ((flags & PF_BORDERRIGHT) && right >= rect->left && right < rect->right)
    Line(dc, right, rect->top, right, rect->bottom);
  SelectObject(dc, old);
  DeleteObject(pen);
  if ((flags & PF_BORDERDOUBLE) && outer) DrawParaBox(w, dc, rect, 0);
  return 1;
}

namespace {

// The edges of the text area an embedded control reaches over, for the ruler
// and status line to be drawn again after the paint.
void FlagCrossedEdges(WrxWindow* w, HWND control) {
  RECT r;
  if (!GetWindowRect(control, &r)) return;
  MapWindowPoints(nullptr, w->hwnd, reinterpret_cast<POINT*>(&r), 2);
  if (r.left < w->textRect.left) w->overlapEdges |= 1;
  if (r.right > w->textRect.right) w->overlapEdges |= 2;
  if (r.top < w->textRect.top) w->overlapEdges |= 4;
  if (r.bottom > w->textRect.bottom) w->overlapEdges |= 8;
}

}  // namespace

int DrawPicture(WrxWindow* w, HDC dc, int fontId, int32_t x, int32_t y, int32_t count) {
  const WrxFont& f = FontOf(w, fontId);
  const int32_t width = PictureWidth(w, fontId), height = PictureHeight(w, fontId);
  if (!f.pict || width <= 0 || height <= 0) return 1;
  WrxPictData& p = *f.pict;
  POINT origin{};
  GetWindowOrgEx(dc, &origin);
  // Paper and the preview leave the picture's place on the screen alone.
  if (!w->paperOutput && !w->offScreen) {
    p.screenX = x - origin.x - w->textRect.left;
    p.screenY = y - origin.y - w->textRect.top;
  }
  if (f.kind == 2 && p.control) {
    if (w->paperOutput) {
      // The live control stays where the screen shows it; paper gets its shape.
      for (int32_t k = 0; k < count; ++k) {
        const RECT r{x + k * width, y, x + (k + 1) * width, y + height};
        PrintControlShape(w, dc, p.control, &r);
      }
      return 1;
    }
    p.docX = x, p.docY = y, p.docPlaced = 1;
    if (w->offScreen) {
      // A picture of the view drawn aside holds the control's outline; the
      // control goes there when the picture is shown.
      HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
      HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      Rectangle(dc, x, y, x + width, y + height);
      SelectObject(dc, oldBrush);
      SelectObject(dc, oldPen);
      return 1;
    }
    // An embedded control shows itself where its character stands. It keeps
    // its own size: a painting that resized it would meet a list box that
    // rounds its height to whole rows, and each would undo the other.
    ++w->placingControls;
    SetWindowPos(p.control, nullptr, x - origin.x, y - origin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    --w->placingControls;
    // The text under it was just drawn: the control paints itself again on top.
    InvalidateRect(p.control, nullptr, TRUE);
    UpdateWindow(p.control);
    FlagCrossedEdges(w, p.control);
    return 1;
  }
  for (int32_t k = 0; k < count; ++k) {
    const int32_t at = x + k * width;
    if (DrawPictureImage(w, dc, fontId, at, y, width, height)) continue;
    // A picture we cannot show stands as its outline.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, at, y, at + width, y + height);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
  }
  return 1;
}

void PlaceEmbeddedControls(WrxWindow* w) {
  if (!w->dc) return;
  POINT origin{};
  GetWindowOrgEx(w->dc, &origin);
  for (int id = 0; id < w->fontCount; ++id) {
    const WrxFont& f = w->fonts[id];
    if (!f.inUse || f.kind != 2 || !f.pict || !f.pict->control || !f.pict->docPlaced) continue;
    ++w->placingControls;
    SetWindowPos(f.pict->control, nullptr, f.pict->docX - origin.x, f.pict->docY - origin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    --w->placingControls;
  }
}

int DrawTextSegment(WrxWindow* w, HDC dc, int32_t x, int32_t y, const RECT* rect, const char* chars, int32_t count) {
  const WrxFont& f = FontOf(w, w->run.fontId);
  if (count == 0 || (count == 1 && IsLabelMarker(uint8_t(chars[0])))) FillRowStrip(w, dc, rect->top, rect->bottom);
  if (count == 0) {
    FillBand(w, dc, *rect, w->run.back);
    return 1;
  }
  if (count == 1 && IsLabelMarker(uint8_t(chars[0]))) {
    bool dotted, shorter, drawn;
    const char* label = BreakLabel(w, uint8_t(chars[0]), &dotted, &shorter, &drawn);
    RECT band = *rect;
    band.right = w->textRect.right + w->hOffset;
    FillBand(w, dc, band, w->backColor);
    w->run.valid = false;
    if (!drawn) return 1;
    const int32_t width = band.right - rect->left - (shorter ? TwipsX(w, 360) : 0);
    DrawBreakLabel(w, label, rect->left, (rect->top + rect->bottom) / 2, width, dotted ? w->dotPens[0] : nullptr);
    return 1;
  }
  if (IsHiddenStyle(w, f.style)) return 1;
  RECT r = *rect;
  if (f.flags & 1) r.right += f.widths ? f.widths['W'] : 0;
  // A run that fills its row to the edge on the window's background fills
  // the strip before it too.
  const bool takesStrip = w->run.stripRight > w->run.stripLeft && w->run.stripRight == r.left &&
                          w->run.opaqueRight > r.right && w->run.back == w->backColor && !w->run.transparent;
  if (!takesStrip) FillRowStrip(w, dc, r.top, r.bottom);
  if (!w->offScreen && RecordPictSlot(w, x, y, &r, count, chars)) return 1;
  char shown[WRX_MAXLINELEN + 2];
  const int32_t n = std::min<int32_t>(count, WRX_MAXLINELEN);
  memcpy(shown, chars, size_t(n));
  if (w->breakLinesShown) {
    uint8_t& last = reinterpret_cast<uint8_t&>(shown[n - 1]);
    if (last == w->paraEnd)
      last = kShownParaEnd;
    else if (last == w->cellEnd)
      last = kShownCellEnd;
    else if (last == WRX_LINEBREAK)
      last = kShownLineBreak;
  }
  INT dx[WRX_MAXLINELEN + 2];
  for (int32_t k = 0; k < n; ++k) dx[k] = f.widths ? f.widths[uint8_t(shown[k])] : 0;
  SelectRunFont(w, dc, w->run.fontId);
  RECT text = r;
  if (w->run.opaqueRight > r.right) {
    // The row's rest has this run's background: one call fills it with the
    // text, spacing bands included.
    text.right = w->run.opaqueRight;
    if (takesStrip) {
      text.left = w->run.stripLeft;
      w->run.stripLeft = w->run.stripRight = 0;
    }
    ExtTextOutA(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &text, shown, UINT(n), dx);
    w->run.opaqueDone = 1;
  } else if (w->run.spaceBefore > 0 || w->run.spaceAfter > 0) {
    // The spacing bands take the window's background, not the run's.
    text.top = r.top + w->run.spaceBefore;
    text.bottom = r.bottom - w->run.spaceAfter;
    const COLORREF saved = w->run.back;
    FillBand(w, dc, RECT{r.left, r.top, r.right, text.top}, w->backColor);
    FillBand(w, dc, RECT{r.left, text.bottom, r.right, r.bottom}, w->backColor);
    SetBkColor(dc, saved);
    w->run.back = saved;
  }
  const UINT options = ETO_CLIPPED | (w->run.transparent ? 0 : ETO_OPAQUE);
  if (!w->run.opaqueDone) ExtTextOutA(dc, x, y, options, &text, shown, UINT(n), dx);
  // Decorations in the text colour.
  const int32_t baseY = y + f.baseLine;
  if (f.style & (0x40 | 0x800)) {
    HPEN pen = TextPen(w, PS_DOT);
    HGDIOBJ old = SelectObject(dc, pen);
    Line(dc, r.left, baseY, r.right, baseY);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (f.style & 0x100) {
    HPEN pen = TextPen(w);
    HGDIOBJ old = SelectObject(dc, pen);
    Line(dc, r.left, baseY, r.right, baseY);
    Line(dc, r.left, baseY + 2, r.right, baseY + 2);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (w->run.boxFlags & 0x03) {
    HPEN pen = TextPen(w);
    HGDIOBJ old = SelectObject(dc, pen);
    if (w->run.boxFlags & 1) Line(dc, r.left, r.top + 1, r.right, r.top + 1);
    if (w->run.boxFlags & 2) Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (w->run.boxFlags & PF_BORDERSIDES) DrawParaBox(w, dc, &r, 1);
  return 1;
}

namespace {

// The leader of the stop a tab at pixel x goes to: the first stop of the
// line's paragraph beyond x (0 none, 1 dots, 2 hyphens, 4 underline).
uint8_t LeaderAfter(const WrxWindow* w, int32_t line, int32_t x) {
  const int32_t p = w->lines[line]->para;
  if (p < 0 || size_t(p) >= w->paras.size()) return 0;
  const int32_t tabId = w->paras[size_t(p)].tabId;
  if (tabId <= 0 || size_t(tabId) >= w->tabs.size()) return 0;
  const wrxpara::WrxTab t = wrxpara::TabFromRecord(w->tabs[size_t(tabId)]);
  for (int k = 0; k < t.count; ++k)
    if (w->textRect.left + TwipsX(w, t.positions[k]) > x) return t.leaders[k];
  return 0;
}

// A tab's leader across its gap: dots every 3 pixels on the base line (1), a
// dotted line 2 pixels above it (2) or a solid line 2 pixels above the row's
// bottom (4), in the text colour.
void DrawLeader(WrxWindow* w, HDC dc, const RECT& gap, int32_t baseY, uint8_t leader) {
  if (leader == 1) {
    // Aligned to the step across rows, so columns of leaders line up.
    for (int32_t x = (gap.left + 2) / 3 * 3; x < gap.right; x += 3) SetPixel(dc, x, baseY, w->run.text);
    return;
  }
  if (leader != 2 && leader != 4) return;
  HPEN pen = TextPen(w, leader == 2 ? PS_DOT : PS_SOLID);
  if (!pen) return;
  HGDIOBJ old = SelectObject(dc, pen);
  const int32_t y = leader == 2 ? baseY - 2 : gap.bottom - 2;
  Line(dc, gap.left, y, gap.right, y);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The gap of a tab to its stop, filled, with the stop's leader; an
// underlined font's underline runs on through it.
void DrawTabGap(WrxWindow* w, HDC dc, const RowGeometry& g, const RECT& gap, const WrxFont& f) {
  FillRowStrip(w, dc, gap.top, gap.bottom);
  FillBand(w, dc, gap, w->run.back);
  const int32_t baseY = g.top + g.before + g.baseLine;
  if ((f.style & 1) && !IsHiddenStyle(w, f.style)) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    Line(dc, gap.left, baseY, gap.right, baseY);
    SelectObject(dc, old);
  }
  if (const uint8_t leader = LeaderAfter(w, g.line, gap.left)) DrawLeader(w, dc, gap, baseY, leader);
}

// A run of one picture repeated `count` times, each at its own column, on the
// row's base line; the first at `r.left`, which is past a frame's gap before
// it.
void DrawPictureRun(WrxWindow* w, HDC dc, const RowGeometry& g, const RECT& r, int id, const int32_t* xs,
                    int32_t count) {
  const int32_t height = PictureHeight(w, id);
  const int32_t y = g.top + g.before + std::max(0, g.baseLine - height);
  FillRowStrip(w, dc, r.top, r.bottom);
  FillBand(w, dc, r, w->run.back);
  for (int32_t k = 0; k < count; ++k) DrawPicture(w, dc, id, k == 0 ? r.left : w->textRect.left + xs[k], y, 1);
  if (w->run.boxFlags & PF_BORDERSIDES) DrawParaBox(w, dc, &r, 1);
}

// Where the wrap measured the line's x from (the margin of its column), in
// the DC's x.
int32_t WrapOrigin(WrxWindow* w, int32_t line) {
  return w->textRect.left + GetColumnX(w, -1, line, 0) - LineStartX(w, line);
}

// The part of [x1, x2) of a row that frames beside its line take (their
// printer positions on the screen), the distance kept from them included;
// false when none does. A frame that leaves no room takes all of it.
bool RowFrameSpan(WrxWindow* w, const RowGeometry& g, int32_t origin, int32_t x1, int32_t x2, int32_t* left,
                  int32_t* right) {
  if (x2 <= x1 || !w->arg.printView || w->frames.size() < 2) return false;
  const WrxLine* l = w->lines[g.line];
  const int32_t screen = w->resX ? w->resX : 96, device = DeviceResX(w);
  const RECT r{MulDiv(x1 - origin, device, screen), l->pageY, MulDiv(x2 - origin, device, screen),
               l->pageY + std::max(1, l->height)};
  int32_t start = 0, width = 0, blocking = 0;
  WrapAroundFrames(w, g.line, &r, &start, &width, &blocking);
  if (blocking > 0) {
    *left = x1, *right = x2;
    return true;
  }
  if (width <= 0) return false;
  *left = std::clamp(origin + MulDiv(start, screen, device), x1, x2);
  *right = std::clamp(origin + MulDiv(start + width, screen, device), *left, x2);
  return *right > *left;
}

// The piece of a row a frame takes, filled with the inline-gap flag set: a
// segment that later runs over it does not free. On a partial repaint of the
// page view it is left alone: the frame, not drawn again, shows there.
void FillFrameGap(WrxWindow* w, HDC dc, const RowGeometry& g, int32_t x1, int32_t x2) {
  if (x2 <= x1 || g.keepFrameGaps) return;
  const RECT r{x1, g.top, x2, g.top + g.height};
  w->run.inlineGap = 1;
  if (w->offScreen || !RecordPictSlot(w, x1, g.top, &r, 0, nullptr)) FillBand(w, dc, r, w->backColor);
  w->run.inlineGap = 0;
}

// The gap a frame cuts into a line before column `x`'s character: the space
// up to the frame's side (the distance kept from it) is the line's, the rest
// of the gap is the frame's.
void DrawInlineGap(WrxWindow* w, HDC dc, const RowGeometry& g, int32_t origin, int32_t x) {
  const WrxLineInfo* info = w->lines[g.line]->info;
  const int32_t end = x + std::max(0, info->gapWidth);
  int32_t start = x, right = end;
  if (!RowFrameSpan(w, g, origin, x, end, &start, &right)) start = x;
  FillRowStrip(w, dc, g.top, g.top + g.height);
  FillBand(w, dc, RECT{x, g.top, start, g.top + g.height}, w->backColor);
  FillFrameGap(w, dc, g, start, end);
}

// Fills [x1, x2) of a row with `colour` around the frames that cut its line:
// left of them, the piece they take (as a frame's gap), right of them.
void EraseRowRect(WrxWindow* w, HDC dc, const RowGeometry& g, int32_t origin, int32_t x1, int32_t x2,
                  COLORREF colour) {
  int32_t left = x2, right = x2;
  if (!RowFrameSpan(w, g, origin, x1, x2, &left, &right)) left = right = x2;
  FillBand(w, dc, RECT{x1, g.top, left, g.top + g.height}, colour);
  FillFrameGap(w, dc, g, left, right);
  FillBand(w, dc, RECT{right, g.top, x2, g.top + g.height}, colour);
}

// Whether frames may cut the line of a row: body text with printer metrics.
bool FramesMayCut(const WrxWindow* w, int32_t line) {
  const WrxLine* l = w->lines[line];
  return w->arg.printView && w->frames.size() > 1 && l->frame <= 0 && l->cell == 0;
}

// Draws the columns [first, end) of a row as runs of one font (kind T, H or
// P colours); with `endOfLine` the rest of the row to the right limit too.
// Field text (an equation's) stands in a box: lines above and below the
// run, and a side where the field starts or ends.
void DrawFieldBox(WrxWindow* w, HDC dc, const RowGeometry& g, const RECT& r, int32_t col, int32_t stop) {
  const WrxLine* l = w->lines[g.line];
  auto field = [&](int32_t k) {
    return k >= 0 && k < l->length && (FontOf(w, GetCharFont(w, g.line, k)).style & kFieldTextStyle);
  };
  const int32_t top = g.top + g.before + 1, bottom = g.top + g.height - g.after - 2;
  if (bottom <= top) return;
  HPEN pen = TextPen(w);
  if (!pen) return;
  HGDIOBJ old = SelectObject(dc, pen);
  Line(dc, r.left, top, r.right, top);
  Line(dc, r.left, bottom, r.right, bottom);
  if (!field(col - 1)) Line(dc, r.left, top, r.left, bottom + 1);
  if (!field(stop)) Line(dc, r.right - 1, top, r.right - 1, bottom + 1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawLineRuns(WrxWindow* w, HDC dc, const RowGeometry& g, int32_t first, int32_t end, const int32_t* xs,
                  bool endOfLine, int kind) {
  const WrxLine* l = w->lines[g.line];
  const int32_t left = w->textRect.left;
  const RECT band{0, g.top, 0, g.top + g.height};
  const WrxLineInfo* info = l->info;
  const bool justified = info && (info->flags & LI_JUSTIFIED);
  // Frames beside the line: the gap the wrap left before a character, and
  // the pieces of the row's rest that they take.
  const bool cut = FramesMayCut(w, g.line);
  const int32_t origin = cut ? WrapOrigin(w, g.line) : 0;
  const int32_t gapColumn = cut && info && (info->flags & LI_FRAMEGAP) ? info->gapColumn : -1;
  int32_t col = first;
  bool labelled = false;  // a break label spans the row to its right edge
  bool filled = false;    // the last run filled the row's rest
  int32_t lean = 0;       // the row's last run reaches this far past its cell
  while (col < end) {
    const int id = GetCharFont(w, g.line, col);
    const uint8_t c = uint8_t(l->text[col]);
    const WrxFont& f = FontOf(w, id);
    // Where the column starts; its character stands past the gap before it.
    const int32_t columnX = left + xs[col];
    int32_t x0 = columnX;
    if (col == gapColumn) {
      DrawInlineGap(w, dc, g, origin, columnX);
      w->run.valid = false;
      x0 += std::max(0, info->gapWidth);
    }
    if (kind != 'N' && (!w->run.valid || w->run.fontId != id || w->run.kind != kind)) SetRunColours(w, dc, kind, id);
    if (c == WRX_TAB) {
      DrawTabGap(w, dc, g, RECT{x0, band.top, left + xs[col + 1], band.bottom}, f);
      ++col;
      continue;
    }
    int32_t stop = col + 1;
    if (c != WRX_TAB && !(justified && c == ' ') && c != WRX_LINEMARK && !(f.style & wrxfmt::kPictureStyle) &&
        !IsLabelMarker(c)) {
      while (stop < end && GetCharFont(w, g.line, stop) == id) {
        const uint8_t d = uint8_t(l->text[stop]);
        if (d == WRX_TAB || (justified && d == ' ') || d == WRX_LINEMARK || IsLabelMarker(d)) break;
        if (stop == gapColumn || ColumnLeftBox(w, g.line, stop) != 0) break;
        ++stop;
      }
    } else if (f.style & wrxfmt::kPictureStyle) {
      while (stop < end && stop != gapColumn && GetCharFont(w, g.line, stop) == id) ++stop;
    }
    RECT r{x0, band.top, left + xs[stop], band.bottom};
    // An italic run that ends the row leans past its last cell: without the
    // room of a "W" the fill after the row's end would cut its last glyph.
    if (endOfLine && stop >= end && (f.style & 4) && !(f.style & wrxfmt::kPictureStyle) && !(f.flags & 1) && f.widths &&
        !IsHiddenStyle(w, f.style)) {
      lean = f.widths['W'];
      r.right += lean;
    }
    if (f.style & wrxfmt::kPictureStyle) {
      DrawPictureRun(w, dc, g, r, id, xs + col, stop - col);
    } else {
      const int32_t y = g.top + g.before + g.baseLine - f.baseLine;
      const int32_t boxLeft = ColumnLeftBox(w, g.line, col);
      if (c == WRX_LINEMARK) {
        char blank = ' ';
        DrawTextSegment(w, dc, columnX + boxLeft, y, &r, &blank, 1);
      } else if (justified && c == ' ') {
        char blanks[4] = {' ', ' ', ' ', ' '};
        DrawTextSegment(w, dc, x0, y, &r, blanks, 1);
      } else {
        // The last run of a row on the window's background fills the row's
        // rest too, unless a frame beside the line takes a piece of it.
        int32_t spanLeft = 0, spanRight = 0;
        const bool last = endOfLine && stop >= end && kind == 'T' && w->run.shading <= 0 && f.extra <= 0 &&
                          f.backColor == w->backColor && !w->backgroundPicture && !IsLabelMarker(c) &&
                          !(w->run.boxFlags & 0x03) &&
                          !(cut && RowFrameSpan(w, g, origin, r.right, g.right, &spanLeft, &spanRight));
        w->run.opaqueRight = last ? g.right : 0;
        w->run.opaqueDone = 0;
        DrawTextSegment(w, dc, columnX + boxLeft, y, &r, l->text + col, stop - col);
        if ((f.style & kFieldTextStyle) && !IsHiddenStyle(w, f.style)) DrawFieldBox(w, dc, g, r, col, stop);
        w->run.opaqueRight = 0;
        filled = w->run.opaqueDone != 0;
        w->run.opaqueDone = 0;
        labelled = stop - col == 1 && IsLabelMarker(c);
      }
    }
    col = stop;
  }
  if (endOfLine && !labelled && !filled) {
    const int32_t x = left + xs[std::min(end, l->length)] + lean;
    if (kind != 'H') SetRunColours(w, dc, 'P', 0);
    FillRowStrip(w, dc, band.top, band.bottom);
    const int32_t right = w->run.shading > 0 ? std::min(g.right, w->run.boxRight) : g.right;
    auto fill = [&](int32_t x1, int32_t x2, COLORREF colour) {
      if (cut)
        EraseRowRect(w, dc, g, origin, x1, x2, colour);
      else
        FillBand(w, dc, RECT{x1, band.top, x2, band.bottom}, colour);
    };
    fill(x, right, w->run.back);
    if (right < g.right) fill(right, g.right, w->backColor);
  }
  // The box spans the paragraph, not only its text.
  if (endOfLine && !labelled && (w->run.boxFlags & PF_BORDERSIDES)) {
    const RECT row{left, band.top, g.right, band.bottom};
    DrawParaBox(w, dc, &row, 1);
  }
}

// Fills a row (or a part of one) with the window background.
void EraseRect(WrxWindow* w, HDC dc, int32_t x1, int32_t top, int32_t x2, int32_t height) {
  FillBand(w, dc, RECT{x1, top, x2 + 1, top + height}, w->backColor);
}

// Outside page mode the page-break view rules off the last row of each page,
// unless a section or page break line ends it already.
bool EndsSoftPage(const WrxWindow* w, int32_t line) {
  if (w->arg.pageMode || !w->arg.wordWrap || !w->arg.printView || w->pageCount < 2) return false;
  if (line + 1 >= w->lineCount) return false;
  const WrxLine* l = w->lines[line];
  if (l->info && (l->info->flags & (LI_SECTBREAK | LI_PAGEBREAK))) return false;
  const int32_t page = PageOfLine(w, line + 1);
  return page > 0 && PageFirstLine(w, page) == line + 1;
}

// A row of a table cell inside a character block whose ends lie in different
// cells is highlighted whole, as the cell it belongs to is taken whole.
bool CellRowHighlighted(const WrxWindow* w, int32_t line, int32_t begLine, int32_t endLine) {
  if (w->hilight != 2 || line < begLine || line >= endLine || line >= w->lineCount || !w->lines[line]->cell)
    return false;
  if (begLine < 0 || endLine >= w->lineCount) return false;
  const int32_t first = w->lines[begLine]->cell, last = w->lines[endLine]->cell;
  return first == 0 || first != last;
}

// Draws one row of text at g.top.
void DrawRow(WrxWindow* w, HDC dc, RowGeometry& g, int32_t hlBegLine, int32_t hlBegCol, int32_t hlEndLine,
             int32_t hlEndCol) {
  const WrxLine* l = w->lines[g.line];
  const int32_t frameLeft = g.left;
  if (l->info && (l->info->flags & LI_BLOCKED)) {
    // The row beside a frame that left no room for text: the frame's.
    if (FramesMayCut(w, g.line))
      EraseRowRect(w, dc, g, WrapOrigin(w, g.line), frameLeft, g.right, w->backColor);
    else
      EraseRect(w, dc, frameLeft, g.top, g.right, g.height);
    return;
  }
  const wrxfmt::WrxParaRecord* p = ParaOf(w, g.line);
  const int32_t textWidth = GetLineTextWidth(w, g.line);
  // What is drawn: no trailing blanks, and with word wrap no line end unless
  // marks are shown.
  int32_t count = l->length;
  if (w->arg.wordWrap && count > 0 && !w->breakLinesShown) {
    const uint8_t last = uint8_t(l->text[count - 1]);
    if (last == w->paraEnd || last == w->cellEnd || last == WRX_LINEBREAK) --count;
  }
  while (count > 0 && l->text[count - 1] == ' ') --count;
  static thread_local int32_t xs[WRX_MAXLINELEN + 2];
  LineColumnXs(w, g.line, xs, count);
  // Highlight columns of this row.
  int32_t hs = 0, he = 0;
  if (w->hilight == 1 && g.line >= hlBegLine && g.line <= hlEndLine) {
    hs = 0, he = 9999;
  } else if (w->hilight == 2 && g.line >= hlBegLine && g.line <= hlEndLine) {
    hs = g.line == hlBegLine ? hlBegCol : 0;
    he = g.line == hlEndLine ? hlEndCol : 9999;
  }
  if (CellRowHighlighted(w, g.line, hlBegLine, hlEndLine)) hs = 0, he = 9999;
  hs = std::clamp(hs, 0, count);
  const bool toEnd = he >= 9999 || (he > count && g.line != hlEndLine);
  const int32_t heCol = std::clamp(he, hs, count);
  // The strip left of the text of a shaded paragraph. What the DC holds
  // carries over from the row before.
  const WrxRunState before = w->run;
  ResetRunState(w);
  if (before.dcKnown) {
    w->run.dcKnown = true;
    w->run.selected = before.selected, w->run.text = before.text, w->run.back = before.back;
    w->run.bkMode = before.bkMode, w->run.transparent = before.transparent;
  }
  w->run.para = l->para;
  w->run.shading = p ? std::clamp(p->shading, 0, 10000) : 0;
  w->run.cellShaded = CellShadeColour(w, l->cell, &w->run.cellShade);
  w->run.spaceBefore = g.before, w->run.spaceAfter = g.after;
  if (p) {
    w->run.boxLeft = w->textRect.left + TwipsX(w, p->leftIndent - 50);
    w->run.boxRight = w->textRect.left + textWidth - TwipsX(w, p->rightIndent) + TwipsX(w, 50);
  }
  w->run.boxFlags = 0;
  // In page mode a paragraph frame draws its paragraphs' box as its own.
  const bool framed = w->arg.pageMode && l->frame > 0 && w->textFrameCount > 0;
  if (p && w->arg.wordWrap && (p->flags & PF_BORDERSIDES) && !framed) {
    w->run.boxFlags = uint32_t(p->flags) & (PF_BORDERLEFT | PF_BORDERRIGHT | PF_BORDERDOUBLE | PF_BORDERTHICK);
    if ((p->flags & PF_BORDERTOP) && (l->flags & LF_PARAFIRST)) w->run.boxFlags |= 0x01 | PF_BORDERTOP;
    if ((p->flags & PF_BORDERBOTTOM) && (l->flags & LF_PARAEND)) w->run.boxFlags |= 0x02 | PF_BORDERBOTTOM;
  }
  const int32_t textStart = w->textRect.left + xs[0];
  const bool bulleted =
      p && w->arg.wordWrap && (p->flags & PF_BULLET) && p->firstIndent < 0 && (l->flags & LF_PARAFIRST);
  if (w->run.shading > 0) {
    SetRunColours(w, dc, 'T', 0);
    EraseRect(w, dc, frameLeft, g.top, w->run.boxLeft - 1, g.height);
    FillBand(w, dc, RECT{std::max(frameLeft, w->run.boxLeft), g.top, textStart, g.top + g.height}, w->run.back);
  } else if (!w->run.cellShaded && !w->run.boxFlags && !bulleted && textStart > frameLeft) {
    // Before the text of an indented or aligned row: the background, which
    // a run that fills the row takes into its own call.
    w->run.stripLeft = frameLeft, w->run.stripRight = textStart;
  } else {
    // Before the text: the cell's shading, else the background.
    const COLORREF fill = w->run.cellShaded ? w->run.cellShade : w->backColor;
    FillBand(w, dc, RECT{frameLeft, g.top, textStart, g.top + g.height}, fill);
  }
  w->run.valid = false;
  // The bullet of a bulleted paragraph's first line.
  if (bulleted) {
    const int32_t indent = -TwipsX(w, p->firstIndent);
    int lastId = count > 0 ? GetCharFont(w, g.line, count - 1) : 0;
    const WrxFont& lf = FontOf(w, lastId);
    HFONT symbol = CreateFontA(-MulDiv(lf.pointSize, w->resY ? w->resY : 96, 72), 0, 0, 0, 400, 0, 0, 0, SYMBOL_CHARSET,
                               0, 0, 0, 0, "Symbol");
    if (symbol) {
      HGDIOBJ old = SelectObject(dc, symbol);
      const char bullet = char(kBulletChar);
      SIZE size{0, 0};
      GetTextExtentPoint32A(dc, &bullet, 1, &size);
      if (indent > size.cx) {
        SetTextColor(dc, lf.textColor);
        SetBkMode(dc, TRANSPARENT);
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        TextOutA(dc, textStart - indent, g.top + g.before + g.baseLine - tm.tmAscent, &bullet, 1);
      }
      SelectObject(dc, old);
      DeleteObject(symbol);
      w->run.valid = false;
      w->run.dcKnown = false;
      w->run.selected = nullptr;
    }
  }
  DrawLineRuns(w, dc, g, 0, hs, xs, false, 'T');
  if (toEnd) {
    DrawLineRuns(w, dc, g, hs, count, xs, true, 'H');
  } else {
    DrawLineRuns(w, dc, g, hs, heCol, xs, false, 'H');
    DrawLineRuns(w, dc, g, heCol, count, xs, true, 'T');
  }
  FillRowStrip(w, dc, g.top, g.top + g.height);
  if (EndsSoftPage(w, g.line)) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    Line(dc, frameLeft, g.top + g.height - 1, g.right, g.top + g.height - 1);
    SelectObject(dc, old);
  }
}

// Whether a row draws only inside its own band, so that the order rows are
// drawn in does not show: no paragraph box, cell, frame or picture.
bool StaysInBand(WrxWindow* w, int32_t line) {
  const WrxLine* l = w->lines[line];
  if (l->cell != 0 || l->frame > 0) return false;
  const wrxfmt::WrxParaRecord* p = ParaOf(w, line);
  if (p && (p->flags & PF_BORDERSIDES)) return false;
  if (IsSharedIds(l)) return !(FontOf(w, GetCharFont(w, line, 0)).style & wrxfmt::kPictureStyle);
  for (int32_t k = 0; k < l->length; ++k)
    if (FontOf(w, GetCharFont(w, line, k)).style & wrxfmt::kPictureStyle) return false;
  return true;
}

void NormalisedHighlight(const WrxWindow* w, int32_t* bl, int32_t* bc, int32_t* el, int32_t* ec) {
  *bl = w->hlFirstLine, *bc = w->hlFirstCol, *el = w->hlLastLine, *ec = w->hlLastCol;
  if (*bl > *el || (*bl == *el && *bc > *ec)) {
    std::swap(*bl, *el);
    std::swap(*bc, *ec);
  }
}

}  // namespace

int DrawScreenRows(WrxWindow* w, int32_t firstRow, int32_t lastRow) {
  HDC dc = w->dc;
  ResetRunState(w);
  // A picture selected by a click is not drawn as highlighted text.
  if (w->hilight == 2 && w->pictureSelected && w->hlFirstLine == w->hlLastLine &&
      std::abs(w->hlLastCol - w->hlFirstCol) == 1)
    w->hilight = 0, w->pictureSelected = 0;
  int32_t bl, bc, el, ec;
  NormalisedHighlight(w, &bl, &bc, &el, &ec);
  const int32_t frameLeft = w->textRect.left + w->hOffset;
  const int32_t right = w->textRect.right + w->hOffset;
  const int32_t bottom = w->textRect.bottom;
  int32_t y = w->textRect.top - TallLineShift(w);
  for (int32_t row = 0; row < firstRow && w->firstLine + row < w->lineCount; ++row)
    y += GetLineHeight(w, w->firstLine + row);
  bool stopNext = false;
  // Rows are laid out top down, then drawn a font at a time: each row fills
  // its own band, so the order does not show, and a change of font costs
  // more than drawing a row under Wine. Where slots keep what was drawn
  // (a background picture, embedded controls) or a row draws past its band,
  // they go top down.
  bool byFont = !w->backgroundPicture && !w->offScreen && w->pictSlots.empty();
  static thread_local std::vector<RowGeometry> rows;
  rows.clear();
  int32_t row = firstRow;
  for (; row < WRX_SCREENROWS - 1; ++row) {
    const int32_t line = w->firstLine + row;
    if (lastRow != 99 && row > lastRow) break;
    if (line >= w->lineCount || y >= bottom) {
      if (y < bottom) EraseRect(w, dc, frameLeft, y, right, bottom - y);
      break;
    }
    RowGeometry g{};
    g.line = line;
    g.top = y;
    int32_t base = 0;
    const int32_t textHeight = GetLineTextHeight(w, line, &base, nullptr);
    CalcParaSpacing(w, line, textHeight, &g.before, &g.after, 1);
    g.height = std::max(1, textHeight + g.before + g.after);
    g.baseLine = base;
    g.right = right;
    g.left = frameLeft;
    if (row > firstRow && y + g.height > bottom) {
      if (stopNext || bottom - y <= (w->resY ? w->resY : 96) / 4) {
        EraseRect(w, dc, frameLeft, y, right, bottom - y);
        break;
      }
      stopNext = true;
    }
    w->screenLines.top[row] = y;
    w->screenLines.height[row] = g.height;
    if (HoldsPageNumber(w, line)) SetAutoNumberText(w, line, std::max(0, w->currentPage));
    w->screenLines.x[row] = LineStartX(w, line);
    byFont = byFont && StaysInBand(w, line);
    if (byFont) {
      rows.push_back(g);
    } else {
      // Those held so far go first, in their order.
      for (RowGeometry& held : rows) DrawRow(w, dc, held, bl, bc, el, ec);
      rows.clear();
      DrawRow(w, dc, g, bl, bc, el, ec);
    }
    ++w->rowsDrawn;
    y += g.height;
    w->screenLines.top[row + 1] = y;
  }
  if (!rows.empty()) {
    // The fonts in the order met.
    auto fontOf = [w](const RowGeometry& g) {
      const WrxLine* l = w->lines[g.line];
      return l->length > 0 ? FontOf(w, GetCharFont(w, g.line, 0)).font : w->fonts[0].font;
    };
    std::vector<HFONT> order;
    for (const RowGeometry& g : rows)
      if (std::find(order.begin(), order.end(), fontOf(g)) == order.end()) order.push_back(fontOf(g));
    for (HFONT font : order)
      for (RowGeometry& g : rows)
        if (fontOf(g) == font) DrawRow(w, dc, g, bl, bc, el, ec);
  }
  ResetRunState(w);
  return 1;
}

uint64_t ScreenRowsDigest(WrxWindow* w) {
  // What draws past a row's band, keeps slots or shows another page's number
  // is not told apart: such a view is drawn each time.
  if (w->arg.pageMode || w->arg.printView || w->backgroundPicture || w->offScreen || w->paperOutput ||
      !w->pictSlots.empty() || w->lineCount < 1 || w->fontCount < 1)
    return 0;
  wrxdigest::Digest d;
  // The window's settings the rows are drawn by.
  d.Bytes(&w->arg, sizeof w->arg);
  d.Bytes(&w->textRect, sizeof w->textRect);
  const int64_t place[] = {w->firstLine, w->lineCount, w->hOffset,        w->vScrollPos,
                           w->zoom,      w->resX,      w->resY,           TallLineShift(w)};
  const int64_t colours[] = {w->backColor, w->statusText, w->statusBack, w->linkColor};
  const int64_t selection[] = {w->hilight,    w->hlFirstLine, w->hlFirstCol,
                               w->hlLastLine, w->hlLastCol,   w->pictureSelected};
  const int64_t shown[] = {w->hiddenShown,     w->footnoteShown, w->breakLinesShown, w->protection,
                           w->protectedMarked, w->hdrFtrShown,   w->hdrFtrEdit,      w->editStyle,
                           w->defTabWidth,     w->paraEnd,       w->cellEnd,         w->fontCount};
  d.Bytes(place, sizeof place);
  d.Bytes(colours, sizeof colours);
  d.Bytes(selection, sizeof selection);
  d.Bytes(shown, sizeof shown);
  d.Words(uint64_t(uintptr_t(w->dotPens[0])), uint64_t(uintptr_t(w->rulerFont)), 0, 0);
  for (int id = 0; id < w->fontCount; ++id) {
    const WrxFont& f = w->fonts[id];
    d.Bytes(&f, sizeof f);
    if (f.widths) d.Bytes(f.widths, 256 * sizeof(int32_t));
  }
  // Each row as the drawing reads it: its text, fonts, flags and line
  // information, its paragraph and tab stops.
  int32_t y = w->textRect.top;
  for (int32_t row = 0, line = w->firstLine; row < WRX_SCREENROWS - 1 && line < w->lineCount && y < w->textRect.bottom;
       ++row, ++line) {
    const WrxLine* l = w->lines[line];
    if (!StaysInBand(w, line) || HoldsPageNumber(w, line)) return 0;
    DigestWrxLine(d, l, ~uint32_t(0));
    if (const wrxfmt::WrxParaRecord* p = ParaOf(w, line)) {
      d.Bytes(p, sizeof *p);
      if (p->tabId > 0 && size_t(p->tabId) < w->tabs.size())
        d.Bytes(w->tabs[size_t(p->tabId)].bytes, sizeof w->tabs[0].bytes);
    }
    y += GetLineHeight(w, line);
  }
  return d.Value() | 1;
}

void ForgetDrawnPage(WrxWindow* w) { w->drawnPage = 0; }

namespace {

// Which of the four passes draws a frame: ordinary text first, then
// paragraph frames and drawing objects (the one holding the cursor last),
// then line objects on top of everything.
int FramePass(WrxWindow* w, const WrxTextFrame& fr) {
  if (fr.paraFrame <= 0) return 0;
  if (FrameWordValue(w, fr.paraFrame, 10) & 0x100) return 3;
  const bool holdsCursor = !fr.noText && w->curLine >= fr.firstLine && w->curLine <= fr.lastLine;
  return holdsCursor ? 2 : 1;
}

// A line or rectangle drawing object across its frame's rectangle.
// The pen of a drawing object's outline (a null pen without one).
HPEN OutlinePen(WrxWindow* w, const WrxObjectLook& look) {
  if (!look.outline) return static_cast<HPEN>(GetStockObject(NULL_PEN));
  // Dotted pens are one pixel wide.
  const int32_t width = look.outline == 2 ? 1 : std::max(1, MulDiv(look.width, w->resX > 0 ? w->resX : 96, 1440));
  return CreatePen(look.outline == 2 ? PS_DOT : PS_SOLID, width, look.outlineColour);
}

// A line object from one corner of its frame to another, as its frame word
// 12 says.
void DrawLineObject(HDC dc, int32_t kind, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  switch (kind) {
    case 0: Line(dc, left, top, left, bottom); break;
    case 1: Line(dc, left, top, right, top); break;
    case 3: Line(dc, left, bottom, right, top); break;
    default: Line(dc, left, top, right, bottom); break;
  }
}

void DrawRectObject(HDC dc, const WrxObjectLook& look, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  HBRUSH brush = look.fill ? CreateSolidBrush(look.fillColour) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  if (!brush) return;  // no brush, no rectangle
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Rectangle(dc, left, top, right + 1, bottom + 1);
  SelectObject(dc, oldBrush);
  if (look.fill) DeleteObject(brush);
}

void DrawObjectFrame(WrxWindow* w, HDC dc, const WrxTextFrame& fr) {
  const int32_t left = w->textRect.left + FrameLeft(fr), top = FrameTop(fr);
  const int32_t right = left + std::max(0, fr.screenWidth), bottom = top + std::max(0, fr.screenHeight);
  const int32_t flags = FrameWordValue(w, fr.paraFrame, 10);
  WrxObjectLook look{};
  if (!ObjectLook(w, fr.paraFrame, &look)) look.outline = 1, look.width = 15, look.fill = 1, look.fillColour = 0xFFFFFF;
  if (fr.flags & 16) look.fill = 0;
  HPEN pen = OutlinePen(w, look);
  if (!pen) return;  // no pen, no object
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  if (flags & 0x100)
    DrawLineObject(dc, FrameWordValue(w, fr.paraFrame, 12), left, top, right, bottom);
  else if (flags & 0x200)
    DrawRectObject(dc, look, left, top, right, bottom);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldPen);
  if (look.outline) DeleteObject(pen);
}

// One side of a text frame (1 top, 2 bottom, 4 left, 8 right) by its width
// in twips. No width is a dotted grid line, one pixel a line, more a band of
// that thickness (inside the frame at the top and left, outside at the right
// and bottom). A cell side too thin for a pixel still shows where it closes
// the cell.
void DrawFrameBorder(WrxWindow* w, HDC dc, const WrxTextFrame& fr, const RECT& box, int side, COLORREF colour,
                     bool dotted) {
  static const int kIndex[9] = {0, 0, 1, 0, 2, 0, 0, 0, 3};
  const bool vertical = side == 4 || side == 8;
  const int32_t twips = fr.borderWidths[kIndex[side]];
  int32_t pixels = MulDiv(twips, vertical ? (w->resX > 0 ? w->resX : 96) : (w->resY > 0 ? w->resY : 96), 1440);
  if (twips > 0 && pixels <= 0) {
    const bool cell = fr.cell > 0 && TableCellValid(w, fr.cell);
    const bool tableEdge = cell && ((side == 8 && !TableCellValid(w, w->cells[size_t(fr.cell)].next)) ||
                                    (side == 2 && FindCellBelow(w, fr.cell) < 0));
    if (!cell || ((side == 8 || side == 2) && !tableEdge)) return;
    pixels = 1;
  }
  RECT band = box;
  if (side == 1) band.bottom = box.top + pixels;
  if (side == 2) band.top = box.bottom, band.bottom = box.bottom + pixels;
  if (side == 4) band.right = box.left + pixels;
  if (side == 8) band.left = box.right, band.right = box.right + pixels;
  if (pixels > 1 && !dotted) {
    FillBand(w, dc, band, colour);
    return;
  }
  HPEN pen = CreatePen(twips <= 0 || dotted ? PS_DOT : PS_SOLID, 1, colour);
  if (!pen) return;
  HGDIOBJ old = SelectObject(dc, pen);
  if (vertical) {
    const int32_t x = side == 4 ? box.left : box.right - 1;
    Line(dc, x, box.top, x, box.bottom);
  } else {
    const int32_t y = side == 1 ? box.top : box.bottom - 1;
    Line(dc, box.left, y, box.right, y);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The borders of a text frame: its sides with their widths, white on a cell
// row the block highlights whole.
void DrawFrameBorders(WrxWindow* w, HDC dc, const WrxTextFrame& fr, int32_t right) {
  if (!fr.borderSides) return;
  const int32_t left = w->textRect.left + FrameLeft(fr), top = FrameTop(fr);
  const RECT box{left, top, right, top + std::max(0, fr.screenHeight)};
  // A text box's outline in its own colour and dash.
  WrxObjectLook look{};
  const bool own = fr.paraFrame > 0 && ObjectLook(w, fr.paraFrame, &look) && look.own && look.outline;
  int32_t bl, bc, el, ec;
  NormalisedHighlight(w, &bl, &bc, &el, &ec);
  const bool highlighted = fr.cell > 0 && TableCellValid(w, fr.cell) && CellRowHighlighted(w, fr.firstLine, bl, el);
  const COLORREF colour = highlighted ? RGB(255, 255, 255) : own ? look.outlineColour : RGB(0, 0, 0);
  for (int side : {1, 2, 4, 8})
    if (fr.borderSides & side) DrawFrameBorder(w, dc, fr, box, side, colour, own && look.outline == 2);
}

}  // namespace

int BuildScreenLines(WrxWindow* w, int32_t onlyLine) {
  HDC dc = w->dc;
  ResetRunState(w);
  int32_t bl, bc, el, ec;
  NormalisedHighlight(w, &bl, &bc, &el, &ec);
  const int32_t viewTop = w->vScrollPos, viewBottom = w->vScrollPos + w->textHeight;
  // Scope 6 redraws the rows of the changed range: the cursor's paragraph.
  int32_t onlyFirst = onlyLine, onlyLast = onlyLine;
  if (onlyLine >= 0 && w->paintScope == 6) GetParaLineRange(w, &onlyFirst, &onlyLast);
  if (onlyLine < 0 || w->textFrameCount == 0) CreateFrames(w);
  if (onlyLine < 0) wrxdrag::ClearDragObjects(w->dragTable, wrxdrag::kColumnBorder, wrxdrag::kCellBorder);
  // Each frame's rows have their place in the table in frame order, whatever
  // pass draws it; frames past the table's end stay undrawn.
  int32_t drawable = 0;
  for (int32_t base = 0; drawable < w->textFrameCount; ++drawable) {
    WrxTextFrame& fr = w->textFrames[drawable];
    const int32_t rows = std::max(0, fr.lastLine - fr.firstLine + 1);
    if (base + rows + 2 >= WRX_SCREENROWS) {
      DBWinPrintf("Exceeded Max lines per Win!");
      break;
    }
    fr.rowBase = base;
    base += rows + 2;
  }
  drawable = PlaceTableFrames(w, drawable);
  std::vector<int32_t> softBreaks;  // bottoms of the page-ending frames drawn before a later page
  for (int pass = 0; pass < 4; ++pass) {
    for (int32_t f = 0; f < drawable; ++f) {
      WrxTextFrame& fr = w->textFrames[f];
      if (FramePass(w, fr) != pass) continue;
      const int32_t frameTop = FrameTop(fr);
      if (frameTop > viewBottom || frameTop + fr.screenHeight < viewTop) continue;
      if ((fr.flags & 8) || (fr.noText && fr.paraFrame > 0)) {
        DrawObjectFrame(w, dc, fr);
        ResetRunState(w);
        continue;
      }
      const int32_t frameLeft = w->textRect.left + FrameLeft(fr);
      const int32_t right =
          (fr.flags & 1) || f == w->textFrameCount - 1 ? w->textRect.right + w->hOffset : frameLeft + fr.screenWidth;
      const int32_t frameBottom = frameTop + std::max(0, fr.screenHeight);
      if (fr.noText) {
        // An empty frame (beside or below a table) shows the background.
        if (onlyLine < 0 && fr.screenWidth > 0)
          FillBand(w, dc, RECT{frameLeft, frameTop, right, frameBottom}, w->backColor);
        continue;
      }
      // A cell continuing a merged one above: the spanning cell shows there.
      const bool hidden = fr.cell && (fr.cellFlags & 16) && fr.screenHeight == 0;
      COLORREF fill = w->backColor;
      if (fr.cell) CellShadeColour(w, fr.cell, &fill);
      WrxObjectLook look{};
      if (fr.paraFrame > 0 && ObjectLook(w, fr.paraFrame, &look) && look.own && look.fill) fill = look.fillColour;
      if (onlyLine < 0 && !hidden) {
        FillBand(w, dc, RECT{frameLeft, frameTop, right, FrameTextTop(fr)}, fill);
        // Right of a row's last cell, up to the window's edge.
        if (TableCellValid(w, fr.cell) && !TableCellValid(w, w->cells[size_t(fr.cell)].next))
          FillBand(w, dc, RECT{right, frameTop, w->textRect.right + w->hOffset, frameBottom}, w->backColor);
      }
      int32_t y = FrameTextTop(fr);
      const int32_t first = std::clamp(fr.firstLine, 0, w->lineCount - 1);
      const int32_t last = std::clamp(fr.lastLine, first, w->lineCount - 1);
      for (int32_t line = first; line <= last; ++line) {
        const int32_t row = fr.rowBase + (line - first);
        RowGeometry g{};
        g.line = line;
        g.top = y;
        int32_t lineBase = 0;
        const int32_t textHeight = GetLineTextHeight(w, line, &lineBase, nullptr);
        g.height = GetLineHeight(w, line);
        CalcParaSpacing(w, line, textHeight, &g.before, &g.after, 1);
        g.baseLine = lineBase;
        g.left = frameLeft;
        g.right = right;
        g.keepFrameGaps = onlyLine >= 0;
        w->screenLines.top[row] = y;
        w->screenLines.height[row] = g.height;
        if (!hidden && (onlyLine < 0 || (line >= onlyFirst && line <= onlyLast)) && y + g.height > viewTop &&
            y < viewBottom) {
          w->paintingFrame = f + 1;
          // A page number shows the page this frame stands on.
          if (HoldsPageNumber(w, line) && !w->pageTops.empty())
            SetAutoNumberText(w, line, wrxpage::PageAtY(w->pageTops, frameTop - w->textRect.top));
          DrawRow(w, dc, g, bl, bc, el, ec);
          w->paintingFrame = 0;
          ++w->rowsDrawn;
        }
        y += g.height;
      }
      ResetRunState(w);
      if (hidden) continue;
      if (onlyLine < 0) FillBand(w, dc, RECT{frameLeft, y, right, frameBottom}, fill);
      DrawFrameBorders(w, dc, fr, right);
      if (onlyLine < 0 && TableCellValid(w, fr.cell) && !w->selecting && !w->arg.readOnly && !w->printing) {
        // A cell's right border, and a row's left edge, can be dragged (not
        // in a window that only shows its document).
        const int32_t dy = w->arg.pageMode ? w->vScrollPos : 0;
        AddVerticalDragObject(w, wrxdrag::kColumnBorder, fr.cell, frameLeft + fr.screenWidth - w->hOffset,
                              frameTop - dy, frameBottom - dy);
        if (!TableCellValid(w, w->cells[size_t(fr.cell)].previous))
          AddVerticalDragObject(w, wrxdrag::kCellBorder, fr.cell, frameLeft - w->hOffset, frameTop - dy,
                                frameBottom - dy);
      }
      // A frame that ends a page shows the page break under it, on the screen:
      // a dotted line, and before a later page the "Soft Page Break" label
      // (below, over everything).
      if (((fr.flags & 2) || fr.endsAtBreak) && onlyLine < 0 && !w->printing) {
        const int32_t bottom = frameTop + fr.screenHeight - 1;
        HGDIOBJ old = SelectObject(dc, w->dotPens[0] ? w->dotPens[0] : GetStockObject(BLACK_PEN));
        Line(dc, frameLeft, bottom, right, bottom);
        SelectObject(dc, old);
        const int32_t page = w->pageTops.empty() ? 0 : wrxpage::PageAtY(w->pageTops, frameTop - w->textRect.top);
        if (page + 1 < w->pageCount && std::find(softBreaks.begin(), softBreaks.end(), bottom) == softBreaks.end())
          softBreaks.push_back(bottom);
      }
    }
  }
  for (int32_t bottom : softBreaks)
    // Across the page, so that a view copied from the drawing of the pages
    // and one drawn anew show it alike.
    DrawBreakLabel(w, "Soft Page Break", w->textRect.left, bottom,
                   std::max<int32_t>(GetPageWidthPixels(w), w->textRect.right - w->textRect.left), w->dotPens[0]);
  ResetRunState(w);
  return 1;
}
