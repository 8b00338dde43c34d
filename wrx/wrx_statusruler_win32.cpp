// The status line under the text and the ruler above it: both drawn through
// the window's own DC outside WM_PAINT, the ruler composed off-screen and
// copied in one step, the status values rewritten in place with a fixed digit
// advance so they do not jitter.
#include "wrx/wrx_block.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_rulermodel.h"
#include "wrx/wrx_styles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr COLORREF kLight = RGB(0xEF, 0xEF, 0xEF), kDark = RGB(0x7F, 0x7F, 0x7F);
constexpr int kUnit = 1;  // pixels per line thickness

// Drawing happens only when there is a window, a DC, and the window is visible.
bool Shows(const WrxWindow* w) { return w->hwnd && w->dc && IsWindowVisible(w->hwnd); }

int32_t TextWidthOf(HDC dc, const char* text) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text, int(strlen(text)), &size);
  return size.cx;
}

// A pen is made for each line; the previous pen is put back before the new one is deleted.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, kUnit, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The sunken box: dark along the top and left, light along bottom and right.
void SunkenBox(HDC dc, int left, int top, int right, int bottom) {
  Line(dc, left, top, right, top, kDark);
  Line(dc, left, top, left, bottom, kDark);
  // LineTo leaves out its end point, so the bottom edge runs to right + 1 to draw the corner
  // pixel.
  Line(dc, left, bottom, right + 1, bottom, kLight);
  Line(dc, right, top, right, bottom, kLight);
}

RECT StatusArea(const WrxWindow* w) {
  // The status area lies below the text rectangle and runs from the text's left edge to the
  // window's right and bottom.
  RECT r{w->textRect.left, w->textRect.bottom, w->winRect.right, w->winRect.bottom};
  return r;
}

// The three values the status line shows, each with its field's width in
// characters: row or page (none in the page sub-mode), line and column.
struct StatusValues {
  // row is false in the page sub-mode; values[0] is then neither drawn nor checked.
  bool row;
  int32_t values[3];
};

StatusValues CurrentValues(WrxWindow* w) {
  StatusValues v{};
  v.row = !w->arg.pageMode;
  const bool pages = w->arg.printView && w->arg.wordWrap;
  // values[0] is the 1-based page when both print view and word wrap are on, and the 1-based row
  // otherwise.
  v.values[0] = pages ? w->currentPage + 1 : w->curRow + 1;
  // In page-break view the line counts within its page, as pagination numbers it.
  v.values[1] = pages && v.row ? GetPageLineNumber(w) : w->curLine + 1;
  v.values[2] = w->curCol + 1;
  return v;
}

// The field widths in characters match the zeros of the templates in DrawStatusLine: 000, 00000
// and 0000.
constexpr int kFieldChars[3] = {3, 5, 4};

// Draws one value at x with every digit given the same advance; returns the
// x after its field.
int DrawValue(WrxWindow* w, int x, int y, int32_t value, int field, int advance) {
  // The text is cut to the 16 slots of dx. Each character gets the same advance, so the field is n
  // * advance wide, and ETO_OPAQUE clears what was behind it.
  const std::string text = wrxruler::StatusValue(value, field);
  int dx[16];
  const int n = int(std::min(text.size(), std::size(dx)));
  std::fill(dx, dx + n, advance);
  RECT cell{x, y, x + n * advance, y + w->statusHeight};
  ExtTextOutA(w->dc, x, y, ETO_OPAQUE, &cell, text.data(), UINT(n), dx);
  return x + n * advance;
}

// SaveDC on construction and RestoreDC on destruction undo the clip, font and colours set for
// drawing on every return path.
struct DcState {
  HDC dc;
  int saved;
  explicit DcState(HDC d) : dc(d), saved(SaveDC(d)) {}
  ~DcState() { RestoreDC(dc, saved); }
};

void SelectStatus(WrxWindow* w) {
  // The origins are reset to 0 so the status area's window coordinates address the DC directly,
  // and the clip confines drawing to that area.
  SetViewportOrgEx(w->dc, 0, 0, nullptr);
  SetWindowOrgEx(w->dc, 0, 0, nullptr);
  const RECT area = StatusArea(w);
  HRGN clip = CreateRectRgnIndirect(&area);
  SelectClipRgn(w->dc, clip);
  // SelectClipRgn keeps its own copy of the region, so the region can be deleted right away.
  DeleteObject(clip);
  SelectObject(w->dc, w->statusFont);
  SetTextColor(w->dc, w->statusText);
  SetBkColor(w->dc, w->statusBack);
  SetBkMode(w->dc, OPAQUE);
  SetTextAlign(w->dc, TA_TOP | TA_LEFT);
}

// This is the average digit width of the status font, at least 1; for example, 70 pixels for the
// ten digits gives 7.
int DigitAdvance(WrxWindow* w) { return std::max<int32_t>(1, TextWidthOf(w->dc, "0123456789") / 10); }

// Whether each value still fits the field drawn last time.
bool FieldsHold(const WrxWindow* w, const StatusValues& v) {
  // Each shown value's text is checked against the character count recorded for its field in the
  // last full draw.
  for (int i = v.row ? 0 : 1; i < 3; ++i)
    if (int(wrxruler::StatusValue(v.values[i], kFieldChars[i]).size()) > w->statusChars[i]) return false;
  return true;
}

}  // namespace

// The last used section whose range holds the line wins. Because the loop starts at 1, the result
// is 0 when no other section holds the line.
int32_t SectionAtLine(const WrxWindow* w, int32_t line) {
  int32_t section = 0;
  for (size_t i = 1; i < w->sections.size(); ++i)
    if (w->sections[i].inUse && w->sections[i].firstLine <= line && line <= w->sections[i].lastLine)
      section = int32_t(i);
  return section;
}

// Draws the whole line: background, separator, the INS/OT box, then each label and value. It
// records each value's x, character count and shown value, which UpdateStatusLine later reuses.
void DrawStatusLine(WrxWindow* w) {
  if (!w->arg.statusLine || !Shows(w) || !w->statusFont) return;
  DcState keep(w->dc);
  SelectStatus(w);
  const RECT area = StatusArea(w);
  const int unit = kUnit;
  const int y0 = area.top;
  HBRUSH back = CreateSolidBrush(w->statusBack);
  FillRect(w->dc, &area, back);
  DeleteObject(back);
  Line(w->dc, area.left, y0 + 6 * unit + w->statusHeight - 1, area.right, y0 + 6 * unit + w->statusHeight - 1, kLight);
  const int y = y0 + 3 * unit;
  const int x0 = area.left + 2 + unit;
  // "OT " is padded to three characters so it covers "INS" when the mode changes.
  TextOutA(w->dc, x0, y, w->insertMode ? "INS" : "OT ", 3);
  const int boxRight = x0 + TextWidthOf(w->dc, "INS") + 2 * unit;
  SunkenBox(w->dc, x0 - unit, y0 + 2 * unit, boxRight, y0 + 3 * unit + w->statusHeight);
  const StatusValues v = CurrentValues(w);
  const int advance = DigitAdvance(w);
  const char* labels[3] = {w->arg.printView && w->arg.wordWrap ? "Page: " : "Row: ", "Line: ", "Col: "};
  const char* templ = v.row ? "Row: 000 Line: 00000 Col: 0000" : "Line: 00000 Col: 0000";
  const int width = area.right - area.left;
  // The fields are centred on the width of a template with full fields, but never closer than 10
  // pixels to the mode box. For example, width 800 and template 300 start them at 250 unless
  // boxRight + 10 lies further right.
  int x = area.left + std::max<int>(boxRight - area.left + 10, (width - TextWidthOf(w->dc, templ)) / 2);
  const int fieldsLeft = x - 4;
  for (int i = v.row ? 0 : 1; i < 3; ++i) {
    TextOutA(w->dc, x, y, labels[i], int(strlen(labels[i])));
    x += TextWidthOf(w->dc, labels[i]);
    w->statusX[i] = x;
    const std::string text = wrxruler::StatusValue(v.values[i], kFieldChars[i]);
    w->statusChars[i] = int32_t(text.size());
    w->statusShown[i] = v.values[i];
    // One extra digit advance separates neighbouring fields.
    x = DrawValue(w, x, y, v.values[i], kFieldChars[i], advance) + advance;
  }
  SunkenBox(w->dc, fieldsLeft, y0 + 2 * unit, x, y0 + 3 * unit + w->statusHeight);
}

void UpdateStatusLine(WrxWindow* w) {
  if (!w->arg.statusLine) {
    // With the status line off, the parent is notified instead of drawing.
    NotifyWrxParent(w, WRXN_STATUS, WPARAM(w->hwnd), 0, 0);
    return;
  }
  if (!Shows(w) || !w->statusFont) return;
  const StatusValues v = CurrentValues(w);
  // A value past its field redraws the line with wider fields, so that line
  // 123456 shows whole.
  if (!FieldsHold(w, v)) return DrawStatusLine(w);
  // Nothing is drawn when every shown value is unchanged. Otherwise only the changed values are
  // redrawn, at their saved x with their saved character counts.
  bool same = true;
  for (int i = v.row ? 0 : 1; i < 3; ++i) same = same && v.values[i] == w->statusShown[i];
  if (same) return;
  DcState keep(w->dc);
  SelectStatus(w);
  const int advance = DigitAdvance(w);
  const int y = StatusArea(w).top + 3 * kUnit;
  for (int i = v.row ? 0 : 1; i < 3; ++i) {
    if (v.values[i] == w->statusShown[i]) continue;
    DrawValue(w, w->statusX[i], y, v.values[i], w->statusChars[i], advance);
    w->statusShown[i] = v.values[i];
  }
}

// The optional second pen draws the same line one pixel lower and one to the right. The caller's
// pen is put back, and neither pen is deleted here.
void DrawDoubleLine(WrxWindow*, HDC dc, int x1, int y1, int x2, int y2, HPEN pen, HPEN second) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  if (second) {
    SelectObject(dc, second);
    MoveToEx(dc, x1 + 1, y1 + 1, nullptr);
    LineTo(dc, x2 + 1, y2 + 1);
  }
  SelectObject(dc, old);
}

void DrawDottedLine(WrxWindow* w, HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  // Only horizontal and vertical lines are drawn.
  if (x1 != x2 && y1 != y2) return;
  const bool horizontal = y1 == y2;
  const int from = horizontal ? std::min(x1, x2) : std::min(y1, y2);
  const int to = horizontal ? std::max(x1, x2) : std::max(y1, y2);
  // On a raster printer, dashes are drawn with the black pen, with a period of 1/40 inch (at least
  // 2 units) and half of each period inked; 600 dpi gives a period of 15 and dashes 7 long. On
  // screen, every third pixel is set in colour.
  if (GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER) {
    const int res = std::max(1, GetDeviceCaps(dc, horizontal ? LOGPIXELSX : LOGPIXELSY));
    const int period = std::max(2, res / 40);
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    for (int at = from; at < to; at += period) {
      const int end = std::min(to, at + period / 2);
      MoveToEx(dc, horizontal ? at : x1, horizontal ? y1 : at, nullptr);
      LineTo(dc, horizontal ? end : x1, horizontal ? y1 : end);
    }
    SelectObject(dc, old);
    return;
  }
  for (int at = from; at <= to; at += 3) SetPixel(dc, horizontal ? at : x1, horizontal ? y1 : at, colour);
}

// Every fourth pixel is set black; any line that is not horizontal is drawn vertically at x1.
void DrawSparseDots(WrxWindow*, HDC dc, int x1, int y1, int x2, int y2) {
  const bool horizontal = y1 == y2;
  const int from = horizontal ? std::min(x1, x2) : std::min(y1, y2);
  const int to = horizontal ? std::max(x1, x2) : std::max(y1, y2);
  for (int at = from; at <= to; at += 4) SetPixel(dc, horizontal ? at : x1, horizontal ? y1 : at, RGB(0, 0, 0));
}

namespace {

struct Indents {
  int32_t left = 0, right = 0, first = 0;
  wrxpara::WrxTab tabs{};
};

// While a style is being edited, its paragraph record drives the ruler. Otherwise the cursor
// line's paragraph does, with a default record for an id outside the table. Tab id 0, or an id
// outside the tab table, gives no tabs.
Indents RulerIndents(WrxWindow* w) {
  Indents in;
  wrxfmt::WrxParaRecord p{};
  if (w->editStyle >= 0) {
    p = EditedStylePara(w);
  } else {
    const int32_t id = w->lines[std::clamp(w->curLine, 0, w->lineCount - 1)]->para;
    if (id >= 0 && size_t(id) < w->paras.size()) p = w->paras[size_t(id)];
  }
  in.left = p.leftIndent, in.right = p.rightIndent, in.first = p.firstIndent;
  if (p.tabId > 0 && size_t(p.tabId) < w->tabs.size()) in.tabs = wrxpara::TabFromRecord(w->tabs[size_t(p.tabId)]);
  return in;
}

// A black stroke of the ruler, through the pen already selected.
void Stroke(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// The base is the vertical edge at x from baseY to tipY; the apex lies half pixels to the right or
// left, at mid height.
void Triangle(HDC dc, int x, int baseY, int tipY, bool pointsRight, int half) {
  POINT pts[3];
  if (pointsRight) {
    pts[0] = {x, baseY}, pts[1] = {x, tipY}, pts[2] = {x + half, (baseY + tipY) / 2};
  } else {
    pts[0] = {x, baseY}, pts[1] = {x, tipY}, pts[2] = {x - half, (baseY + tipY) / 2};
  }
  Polygon(dc, pts, 3);
}

// Everything the ruler's picture depends on.
std::vector<int32_t> RulerKey(WrxWindow* w, const int32_t (&scale)[6], const Indents& in) {
  std::vector<int32_t> key(scale, scale + 6);
  key.insert(key.end(), {w->rulerTop, w->winRect.left, w->textRect.right, w->textWidth, in.left, in.right, in.first,
                         in.tabs.count, w->defTabWidth});
  // The tab count is clamped to the array size before its positions and kinds are appended, so the
  // key holds only entries that exist.
  const int tabs = std::clamp<int32_t>(in.tabs.count, 0, int32_t(std::size(in.tabs.positions)));
  key.insert(key.end(), in.tabs.positions, in.tabs.positions + tabs);
  key.insert(key.end(), in.tabs.kinds, in.tabs.kinds + tabs);
  return key;
}

// The ruler's zero: the left edge of the text in the frame that holds the
// cursor (a page's column, a table cell, a paragraph frame) in page mode,
// else the text area's.
int32_t RulerOrigin(WrxWindow* w) {
  const int32_t x0 = w->textRect.left - w->hOffset;
  if (!w->arg.pageMode || !w->textFrames || w->lineCount < 1) return x0;
  const int32_t f = GetLineFrameId(w, std::clamp(w->curLine, 0, w->lineCount - 1));
  if (f < 0 || f >= w->textFrameCount) return x0;
  const WrxTextFrame& frame = w->textFrames[f];
  // The frame's left edge plus its left spacing is added to the scrolled text edge.
  return x0 + FrameLeft(frame) + frame.spaceLeft;
}

}  // namespace

// Without focus, unless forced, the ruler is only marked pending. It is skipped when its key
// matches the one shown, and postponed when interruptible is set and a key press is waiting.
// Otherwise it is composed in a memory DC: the cached scale is copied into a work bitmap, markers
// and drag targets are added, and the result is copied to the window in one step.
void DrawRuler(WrxWindow* w, int interruptible) {
  if (!w->arg.ruler || !Shows(w) || !w->rulerFont) return;
  if (!w->focused && !w->rulerForced) {
    w->rulerPending = 1;
    return;
  }
  // The margins come from the cursor's section, whoever asked for the ruler.
  w->rulerSection = SectionAtLine(w, std::clamp(w->curLine, 0, std::max(0, w->lineCount - 1)));
  if (w->lineCount > 0) w->rulerPara = w->lines[std::clamp(w->curLine, 0, w->lineCount - 1)]->para;
  const int h = w->halfRuler;
  const int width = std::max<int32_t>(1, w->winRect.right - w->winRect.left);
  const int32_t ppi = w->resX > 0 ? w->resX : 96;
  const int32_t x0 = RulerOrigin(w);
  const size_t section = std::min<size_t>(size_t(std::max(0, w->rulerSection)), w->sections.size() - 1);
  const wrxfmt::WrxSectionRecord& s = w->sections[section];
  // The page's text width in pixels is the paper width minus the section's margins, times ppi.
  const int32_t pageText = int32_t((w->paperWidth - s.leftMargin - s.rightMargin) * float(ppi));
  // The scale reaches the text area's right edge or the page text's end, whichever lies further
  // right.
  const int32_t end = std::max<int32_t>(w->textRect.right, x0 + pageText);
  const bool metric = (w->flags & WRXF_METRIC) != 0;
  const int32_t key[6] = {width, h, x0, end, ppi, metric};
  const Indents in = RulerIndents(w);
  std::vector<int32_t> shown = RulerKey(w, key, in);
  // Moving through lines of the same measures leaves the ruler as it is.
  if (!w->rulerForced && shown == w->rulerShown) {
    w->rulerPending = 0;
    return;
  }
  MSG m;
  // PM_NOREMOVE leaves the key in the queue; the ruler stays pending for a later call.
  if (interruptible && (PeekMessageA(&m, w->hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD) ||
                        PeekMessageA(&m, w->hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE | PM_NOYIELD))) {
    w->rulerPending = 1;
    return;
  }
  w->rulerPending = 0;
  w->rulerForced = 0;
  HDC mem = CreateCompatibleDC(w->dc);
  if (!mem) return;
  HGDIOBJ oldFont = SelectObject(mem, w->rulerFont);
  HGDIOBJ oldPen = SelectObject(mem, GetStockObject(BLACK_PEN));
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, RGB(0, 0, 0));
  // The scale changes only with the window's width, the scroll offset, the
  // section's page and the unit: drawn again only then.
  if (!w->rulerScale || !std::equal(key, key + 6, w->rulerScaleKey)) {
    if (w->rulerScale) DeleteObject(w->rulerScale);
    if (w->rulerWork) DeleteObject(w->rulerWork);
    // Both bitmaps are twice halfRuler high: ticks and numbers go above the line at h, and tab
    // markers and the lower triangles go below it.
    w->rulerScale = CreateCompatibleBitmap(w->dc, width, 2 * h);
    w->rulerWork = CreateCompatibleBitmap(w->dc, width, 2 * h);
    if (!w->rulerScale || !w->rulerWork) {
      SelectObject(mem, oldPen);
      SelectObject(mem, oldFont);
      DeleteDC(mem);
      return;
    }
    std::copy(key, key + 6, w->rulerScaleKey);
    HGDIOBJ oldBitmap = SelectObject(mem, w->rulerScale);
    RECT all{0, 0, width, 2 * h};
    FillRect(mem, &all, HBRUSH(GetStockObject(LTGRAY_BRUSH)));
    Stroke(mem, 0, h, width, h);
    // Major ticks run the full upper half and carry their number; half ticks are h/2 long, and the
    // others h/3.
    for (const wrxruler::Tick& t : wrxruler::ScaleTicks(x0, end, ppi, metric)) {
      if (t.kind == wrxruler::kMajor) {
        Stroke(mem, t.x, h, t.x, 0);
        char number[12];
        snprintf(number, sizeof number, "%d", int(t.number));
        TextOutA(mem, t.x + 2, 0, number, int(strlen(number)));
      } else {
        Stroke(mem, t.x, h, t.x, h - (t.kind == wrxruler::kHalf ? h / 2 : h / 3));
      }
    }
    SelectObject(mem, oldBitmap);
  }
  HDC scale = CreateCompatibleDC(w->dc);
  HGDIOBJ oldScale = SelectObject(scale, w->rulerScale);
  HGDIOBJ oldBitmap = SelectObject(mem, w->rulerWork);
  BitBlt(mem, 0, 0, width, 2 * h, scale, 0, 0, SRCCOPY);
  SelectObject(scale, oldScale);
  DeleteDC(scale);
  // px converts twips to pixels from the ruler's zero at 1440 twips per inch; 720 twips at 96 ppi
  // gives x0 + 48.
  auto px = [&](int32_t twips) { return x0 + MulDiv(twips, ppi, 1440); };
  const int half = std::max(3, h / 2);
  // The markers as the mouse finds them, in the window's client pixels; an
  // edited paragraph style's drag as the text's do (the paragraph commands
  // change the style then), a character style's only show.
  wrxdrag::ClearDragObjects(w->dragTable, wrxdrag::kLeftIndent, wrxdrag::kTabStop);
  if (w->editStyle < 0 || EditingParaStyle(w)) {
    const int32_t left = w->winRect.left, top = w->rulerTop;
    // The hit rectangles are in client pixels. The left and first-indent rectangles reach 2 pixels
    // left and half + 1 right, and the right indent's the other way round. Tab stops reach 60
    // twips each side, at least 2 pixels (4 at 96 ppi).
    const int32_t leftX = px(in.left), firstX = px(in.left + in.first);
    const int32_t rightX = x0 + w->textWidth - MulDiv(in.right, ppi, 1440);
    AddRulerDragObject(w, wrxdrag::kLeftIndent, 0, left + leftX, left + leftX - 2, top + h, left + leftX + half + 1,
                       top + 2 * h);
    AddRulerDragObject(w, wrxdrag::kFirstIndent, 0, left + firstX, left + firstX - 2, top, left + firstX + half + 1,
                       top + h);
    AddRulerDragObject(w, wrxdrag::kRightIndent, 0, left + rightX, left + rightX - half - 1, top + h, left + rightX + 3,
                       top + 2 * h);
    const int32_t reach = std::max(2, MulDiv(60, ppi, 1440));
    for (int k = 0; k < in.tabs.count; ++k) {
      const int32_t x = left + px(in.tabs.positions[k]);
      AddRulerDragObject(w, wrxdrag::kTabStop, k, x, x - reach, top + h, x + reach + 1, top + 2 * h);
    }
  }
  int32_t last = 0;
  for (int k = 0; k < in.tabs.count; ++k) {
    const int x = px(in.tabs.positions[k]);
    const int kind = in.tabs.kinds[k];
    // Each tab gets a stem (longer for kind 2) and an arrowhead at the scale line. The foot points
    // right for kind 0 and left for kind 1, and kind 3 adds a short dash.
    const int stem = kind == 2 ? 3 * h / 4 : 2 * h / 3;
    Stroke(mem, x, h, x, h + stem);
    Stroke(mem, x - h / 4, h + h / 4, x, h);
    Stroke(mem, x + h / 4, h + h / 4, x, h);
    const int foot = h + stem;
    if (kind == 0) Stroke(mem, x, foot, x + h / 3, foot);
    if (kind == 1) Stroke(mem, x, foot, x - h / 3, foot);
    if (kind == 3) Stroke(mem, x + 2, foot - 3, x + 4, foot - 3);
    last = std::max(last, in.tabs.positions[k]);
  }
  // visible is the text area's width from the ruler zero, in twips; 624 pixels at 96 ppi is 9360.
  const int32_t visible = MulDiv(w->textRect.right - x0, 1440, ppi);
  // The window's own default spacing, which a document or the host may set.
  const int32_t step = w->defTabWidth > 0 ? w->defTabWidth : 720;
  for (int32_t stop : wrxruler::DefaultStops(last, step, visible)) Stroke(mem, px(stop), h, px(stop), h + 3);
  HGDIOBJ oldBrush = SelectObject(mem, GetStockObject(BLACK_BRUSH));
  // The left indent's triangle sits in the lower half and the first-line indent's in the upper
  // half, both pointing right. The right indent's points left, at the text width minus the right
  // indent.
  Triangle(mem, px(in.left), h + h - 1, h + 1, true, half);
  Triangle(mem, px(in.left + in.first), 0, h - 1, true, half);
  Triangle(mem, x0 + w->textWidth - MulDiv(in.right, ppi, 1440), h + h - 1, h + 1, false, half);
  SelectObject(mem, oldPen);
  SelectObject(mem, oldBrush);
  SetViewportOrgEx(w->dc, 0, 0, nullptr);
  POINT org;
  // The window origin is saved, set to 0 for the copy to window coordinates, and put back
  // afterwards.
  SetWindowOrgEx(w->dc, 0, 0, &org);
  BitBlt(w->dc, w->winRect.left, w->rulerTop, width, 2 * h, mem, 0, 0, SRCCOPY);
  SetWindowOrgEx(w->dc, org.x, org.y, nullptr);
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBitmap);
  DeleteDC(mem);
  // The key is stored only after a full draw, so a skipped or postponed draw is still tried again
  // later.
  w->rulerShown = std::move(shown);
}

void RepaintOverlaps(WrxWindow* w) {
  // overlapEdges is read and cleared before any drawing. Bits 0 to 3 select the left, right, top
  // and bottom inset strips when there is a border. Bit 2 also forces the ruler to redraw, and bit
  // 3 redraws the status line.
  const int edges = w->overlapEdges;
  w->overlapEdges = 0;
  if (!edges) return;
  if (w->arg.border && w->dc) {
    // The inset strips around the text, which the painter leaves alone, get
    // back their background where a control's window lay over them.
    const int32_t dx = MulDiv(75, w->resX, 1440), dy = MulDiv(75, w->resY, 1440);
    const RECT& t = w->textRect;
    const RECT strips[4] = {{t.left - dx, t.top - dy, t.left, t.bottom + dy},
                            {t.right, t.top - dy, t.right + dx, t.bottom + dy},
                            {t.left - dx, t.top - dy, t.right + dx, t.top},
                            {t.left - dx, t.bottom, t.right + dx, t.bottom + dy}};
    DcState keep(w->dc);
    SetViewportOrgEx(w->dc, 0, 0, nullptr);
    SetWindowOrgEx(w->dc, 0, 0, nullptr);
    // The clip is removed, since the strips lie outside the text area.
    SelectClipRgn(w->dc, nullptr);
    HBRUSH back = CreateSolidBrush(w->backColor);
    for (int side = 0; side < 4; ++side)
      if (edges & (1 << side)) FillRect(w->dc, &strips[side], back);
    DeleteObject(back);
  }
  if (edges & 4) {
    w->rulerForced = 1;
    DrawRuler(w, 0);
  }
  if (edges & 8) DrawStatusLine(w);
}
