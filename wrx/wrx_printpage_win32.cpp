// A page of a word-wrapped document on the printer: its frames as the page
// view lays them out, each line drawn in printer pixels with the fonts made
// for the printer, and embedded controls drawn as shapes on paper.
#include "wrx/wrx_block.h"
#include "core/text1252.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_picture.h"
#include "wrx/wrx_tables.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kBulletChar = 183;

// The page's measures: the layout's (screen) pixels to printer pixels, and
// the printer's unprintable corner.
struct PaperScale {
  int32_t rx, ry;          // printer pixels per inch
  int32_t sx, sy;          // layout pixels per inch
  int32_t offX, offY;      // unprintable left and top
  int32_t pageX, pageTop;  // the page's corner in layout pixels
  int32_t X(int32_t layoutX) const { return MulDiv(layoutX - pageX, rx, sx) - offX; }
  int32_t Y(int32_t layoutY) const { return MulDiv(layoutY - pageTop, ry, sy) - offY; }
  int32_t W(int32_t layoutWidth) const { return MulDiv(layoutWidth, rx, sx); }
  int32_t H(int32_t layoutHeight) const { return MulDiv(layoutHeight, ry, sy); }
  int32_t TwipsX(int32_t twips) const { return MulDiv(twips, rx, 1440); }
  int32_t TwipsY(int32_t twips) const { return MulDiv(twips, ry, 1440); }
};

// The measures of output to `dc`: the printer's own, and in the preview,
// where `dc` shows the printer's pixels scaled, the printer's as well but
// from the sheet's corner.
PaperScale ScaleFor(const WrxWindow* w, HDC dc, int landscape) {
  HDC ref = w->preview && w->prnDC ? w->prnDC : dc;
  PaperScale s{};
  s.rx = std::max(1, GetDeviceCaps(ref, LOGPIXELSX)), s.ry = std::max(1, GetDeviceCaps(ref, LOGPIXELSY));
  s.sx = w->resX > 0 ? w->resX : 96, s.sy = w->resY > 0 ? w->resY : 96;
  const bool sheet = w->preview || GetDeviceCaps(ref, TECHNOLOGY) == DT_RASDISPLAY;
  s.offX = sheet ? 0 : w->prnOffsetX[landscape ? 1 : 0];
  s.offY = sheet ? 0 : w->prnOffsetY[landscape ? 1 : 0];
  return s;
}

// The least thickness of a border in the DC's units that still shows:
// five quarters of a device pixel where the output is scaled down.
int32_t LeastBand(const WrxWindow* w, HDC dc, bool vertical) {
  if (!w->preview) return 1;
  POINT p[2] = {{0, 0}, {400, 400}};
  DPtoLP(dc, p, 2);
  const int32_t per400 = std::abs(vertical ? p[1].x - p[0].x : p[1].y - p[0].y);
  return std::max<int32_t>(1, (per400 * 5 + 1599) / 1600);
}

const WrxFont& FontOf(const WrxWindow* w, int id) { return w->fonts[id >= 0 && id < w->fontCount ? id : 0]; }

const wrxfmt::WrxParaRecord* ParaOf(const WrxWindow* w, int32_t line) {
  const int32_t p = w->lines[line]->para;
  return p >= 0 && size_t(p) < w->paras.size() ? &w->paras[size_t(p)] : nullptr;
}

bool IsPicture(const WrxFont& f) { return (f.style & wrxfmt::kPictureStyle) != 0; }

void FillRectColour(HDC dc, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void Line(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// A character's width on the printer; a picture's is its own size.
int32_t PrintWidth(const WrxWindow* w, const PaperScale& s, int id, uint8_t c) {
  const WrxFont& f = FontOf(w, id);
  if (IsPicture(f)) return f.pict ? MulDiv(f.pict->width, s.rx, 72) : 0;
  if (IsHiddenStyle(const_cast<WrxWindow*>(w), f.style)) return 0;
  return f.widths ? f.widths[c] : 0;
}

// Above and below the base line on the printer, and the leading.
void PrintMetrics(WrxWindow* w, const PaperScale& s, int id, int32_t* ascent, int32_t* descent, int32_t* leading) {
  const WrxFont& f = FontOf(w, id);
  if (IsPicture(f)) {
    *ascent = f.pict ? MulDiv(f.pict->height, s.ry, 72) : 0;
    *descent = *leading = 0;
    return;
  }
  *ascent = f.baseLine, *descent = std::max(0, f.lineHeight - f.baseLine), *leading = f.extLeading;
}

// What of a line is printed: no final paragraph, cell or line-break mark,
// no trailing blanks.
int32_t PrintedCount(const WrxWindow* w, const WrxLine* l) {
  int32_t count = l->length;
  if (count > 0) {
    const uint8_t last = uint8_t(l->text[count - 1]);
    if (last == w->paraEnd || last == w->cellEnd || last == WRX_LINEBREAK || last == WRX_ROWEND ||
        last == WRX_COLBREAK || last == WRX_SECTBREAK)
      --count;
  }
  return count;
}

// The marker lines (breaks, delimiters, row ends) are not printed.
bool IsMarkerLine(const WrxWindow* w, int32_t line) {
  const WrxLine* l = w->lines[line];
  if (l->flags & LF_MARKER) return true;
  return l->length == 1 && IsMarkerChar(w, uint8_t(l->text[0]));
}

// The next tab stop right of x (printer pixels from the frame's text edge):
// the paragraph's own stops, then the default ones.
int32_t NextStop(const WrxWindow* w, const PaperScale& s, const wrxfmt::WrxParaRecord* p, int32_t x, int32_t* kind,
                 uint8_t* leader) {
  *kind = 0, *leader = 0;
  if (p && p->tabId > 0 && size_t(p->tabId) < w->tabs.size() && w->arg.wordWrap) {
    const wrxpara::WrxTab t = wrxpara::TabFromRecord(w->tabs[size_t(p->tabId)]);
    for (int k = 0; k < t.count; ++k) {
      const int32_t at = s.TwipsX(t.positions[k]);
      if (at > x) {
        *kind = t.kinds[k], *leader = t.leaders[k];
        return at;
      }
    }
  }
  const int32_t step = std::max(1, s.TwipsX(w->defTabWidth > 0 ? w->defTabWidth : 720));
  return (x / step + 1) * step;
}

// The width of a line's characters from `from` up to the next tab or `end`.
int32_t PieceWidth(WrxWindow* w, const PaperScale& s, int32_t line, int32_t from, int32_t end) {
  const WrxLine* l = w->lines[line];
  int32_t width = 0;
  for (int32_t k = from; k < end && l->text[k] != WRX_TAB; ++k)
    width += PrintWidth(w, s, GetCharFont(w, line, k), uint8_t(l->text[k]));
  return width;
}

}  // namespace

int PrintControlShape(WrxWindow*, HDC dc, HWND control, const RECT* r) {
  if (!dc || !r) return 0;
  const int saved = SaveDC(dc);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  const int32_t width = r->right - r->left, height = r->bottom - r->top;
  char cls[32] = "";
  if (control && IsWindow(control)) GetClassNameA(control, cls, sizeof cls);
  const LONG style = control && IsWindow(control) ? GetWindowLongA(control, GWL_STYLE) : 0;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE space{};
  GetTextExtentPoint32A(dc, " ", 1, &space);
  // One line of text in a slot, aligned as the edit's style says.
  auto text = [&](const std::string& s, int32_t top, int32_t slot, LONG align) {
    SIZE size{};
    GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size);
    int32_t x = r->left + space.cx;
    if (align == ES_CENTER)
      x = r->left + (width - size.cx) / 2;
    else if (align == ES_RIGHT)
      x = r->right - space.cx - size.cx;
    TextOutA(dc, x, top + (slot - size.cy) / 2, s.c_str(), int(s.size()));
  };
  auto windowText = [&]() {
    char buffer[512] = "";
    GetWindowTextA(control, buffer, sizeof buffer);
    return std::string(buffer);
  };
  if (SameText1252(cls, "Button")) {
    const LONG kind = style & BS_TYPEMASK;
    const bool checked = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
      Ellipse(dc, r->left + width / 10, r->top + height / 10, r->right - width / 10, r->bottom - height / 10);
      if (checked) {
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Ellipse(dc, r->left + width / 3, r->top + height / 3, r->right - width / 3, r->bottom - height / 3);
      }
    } else if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
      RoundRect(dc, r->left, r->top, r->right, r->bottom, width / 4, height / 4);
      text(windowText(), r->top, height, ES_CENTER);
    } else {
      Rectangle(dc, r->left, r->top, r->right, r->bottom);
      if (checked) {
        Line(dc, r->left, r->top, r->right - 1, r->bottom - 1);
        Line(dc, r->left, r->bottom - 1, r->right - 1, r->top);
      }
    }
  } else if (SameText1252(cls, "Edit")) {
    Rectangle(dc, r->left, r->top, r->right, r->bottom);
    const LONG align = style & (ES_CENTER | ES_RIGHT);
    const int32_t lineHeight = std::max<int32_t>(1, tm.tmHeight);
    if (style & ES_MULTILINE) {
      const int32_t lines = int32_t(SendMessageA(control, EM_GETLINECOUNT, 0, 0));
      int32_t y = r->top;
      for (int32_t k = int32_t(SendMessageA(control, EM_GETFIRSTVISIBLELINE, 0, 0)); k < lines; ++k) {
        if (y + lineHeight > r->bottom) break;
        char buffer[512];
        *reinterpret_cast<WORD*>(buffer) = WORD(sizeof buffer - 1);
        const LRESULT n = SendMessageA(control, EM_GETLINE, WPARAM(k), LPARAM(buffer));
        text(std::string(buffer, size_t(std::clamp<LRESULT>(n, 0, sizeof buffer - 1))), y, lineHeight, align);
        y += lineHeight;
      }
    } else {
      std::string shown = windowText();
      if (style & ES_PASSWORD) shown.assign(shown.size(), '*');
      text(shown, r->top, height, align);
    }
  } else if (SameText1252(cls, "ComboBox")) {
    Rectangle(dc, r->left, r->top, r->right, r->bottom);
    const LRESULT at = SendMessageA(control, CB_GETCURSEL, 0, 0);
    if (at != CB_ERR) {
      const LRESULT length = SendMessageA(control, CB_GETLBTEXTLEN, WPARAM(at), 0);
      if (length > 0 && length < 1024) {
        std::string item(size_t(length) + 1, '\0');
        SendMessageA(control, CB_GETLBTEXT, WPARAM(at), LPARAM(&item[0]));
        item.resize(size_t(length));
        text(item, r->top, height, ES_LEFT);
      }
    }
  } else if (SameText1252(cls, "ListBox")) {
    Rectangle(dc, r->left, r->top, r->right, r->bottom);
    const LRESULT count = SendMessageA(control, LB_GETCOUNT, 0, 0);
    // The item height is the screen's; the DC's mapping or resolution makes
    // it the paper's.
    HDC screen = GetDC(control);
    const int32_t screenRes = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(control, screen);
    POINT unit[2] = {{0, 0}, {0, 1000}};
    DPtoLP(dc, unit, 2);
    const int32_t logicalPerKilo = std::abs(unit[1].y - unit[0].y);
    const int32_t itemHeight =
        std::max<int32_t>(1, MulDiv(int32_t(SendMessageA(control, LB_GETITEMHEIGHT, 0, 0)),
                                    MulDiv(GetDeviceCaps(dc, LOGPIXELSY), logicalPerKilo, 1000), std::max(1, screenRes)));
    int32_t y = r->top;
    for (LRESULT k = std::max<LRESULT>(0, SendMessageA(control, LB_GETTOPINDEX, 0, 0)); k < count; ++k) {
      if (y + itemHeight > r->bottom) break;
      const LRESULT length = SendMessageA(control, LB_GETTEXTLEN, WPARAM(k), 0);
      if (length > 0 && length < 1024) {
        std::string item(size_t(length) + 1, '\0');
        SendMessageA(control, LB_GETTEXT, WPARAM(k), LPARAM(&item[0]));
        item.resize(size_t(length));
        text(item, y, itemHeight, ES_LEFT);
      }
      y += itemHeight;
    }
  } else {
    Rectangle(dc, r->left, r->top, r->right, r->bottom);
  }
  RestoreDC(dc, saved);
  return 1;
}

namespace {

// A run of one picture font, each at its paper size in the DC's own units:
// a control as its shape, a picture in its own form, else its outline.
void PrintPictureRun(WrxWindow* w, HDC dc, const PaperScale& s, int id, int32_t x, int32_t top, int32_t count) {
  const WrxFont& f = FontOf(w, id);
  if (!f.pict) return;
  const int32_t width = MulDiv(f.pict->width, s.rx, 72), height = MulDiv(f.pict->height, s.ry, 72);
  if (width <= 0 || height <= 0) return;
  for (int32_t k = 0; k < std::min<int32_t>(count, WRX_MAXPICTREPEAT); ++k) {
    const RECT r{x + k * width, top, x + (k + 1) * width, top + height};
    if (f.kind == 2) {
      PrintControlShape(w, dc, f.pict->control, &r);
    } else if (!DrawPictureImage(w, dc, id, r.left, r.top, width, height)) {
      HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
      HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      Rectangle(dc, r.left, r.top, r.right, r.bottom);
      SelectObject(dc, oldBrush);
      SelectObject(dc, oldPen);
    }
  }
}

}  // namespace

int PrintOneSegment(WrxWindow* w, HDC dc, int id, int32_t x, int32_t baseY, const char* text, int32_t count,
                    const int32_t* widths, int32_t shading) {
  const WrxFont& f = FontOf(w, id);
  if (count <= 0) return 1;
  if (IsPicture(f)) return 1;  // pictures go through PrintPictureRun
  if (IsHiddenStyle(w, f.style) || !f.font) return 1;
  SelectObject(dc, f.font);
  SetBkMode(dc, TRANSPARENT);
  COLORREF colour = f.textColor & 0xFFFFFF;
  if (shading > 0) {
    const int32_t g = std::min<int32_t>(255, shading * 255 / 10000);
    colour ^= RGB(g, g, g);
  }
  SetTextColor(dc, colour);
  // A run is at most a line: its copy and widths need no allocation that
  // could fail in the middle of a page.
  count = std::min<int32_t>(count, WRX_MAXLINELEN + 1);
  char shown[WRX_MAXLINELEN + 2];
  INT dx[WRX_MAXLINELEN + 2];
  int32_t total = 0;
  for (int32_t k = 0; k < count; ++k) {
    shown[k] = uint8_t(text[k]) == WRX_LINEMARK ? ' ' : text[k];
    total += dx[k] = widths[k];
  }
  ExtTextOutA(dc, x, baseY - f.baseLine, 0, nullptr, shown, UINT(count), dx);
  if (f.style & 0x100) {
    // Two lines under the text, one line width apart, as thick as on paper:
    // the preview's context is the screen's, showing the printer's pixels.
    HDC printer = w->preview && w->prnDC ? w->prnDC : dc;
    const int32_t width = std::max(1, GetDeviceCaps(printer, LOGPIXELSY) / 72 / 2);
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    Line(dc, x, baseY + width, x + total, baseY + width);
    Line(dc, x, baseY + 3 * width, x + total, baseY + 3 * width);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  return 1;
}

namespace {

struct LineBox {
  int32_t flags = 0;  // paragraph box sides, with 0x01 top line and 0x02 bottom line
  int32_t left = 0, right = 0;
  int32_t shading = 0;
};

// A paragraph's box round a printed line: left and right sides always, the
// top above its first line and the bottom under its last.
void PrintParaBox(HDC dc, const PaperScale& s, const LineBox& box, int32_t top, int32_t bottom) {
  if (!(box.flags & PF_BORDERSIDES)) return;
  const int32_t u = std::max(1, s.ry / 72);
  const int32_t width = (box.flags & PF_BORDERTHICK) ? 2 * u : u;
  HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
  if (!pen) return;
  HGDIOBJ old = SelectObject(dc, pen);
  const int passes = (box.flags & PF_BORDERDOUBLE) ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int32_t in = pass * (width + 2 * u);
    const int32_t l = box.left + in, r = box.right - in;
    const int32_t t = top + in, b = bottom - in;
    if ((box.flags & 0x01) && (box.flags & PF_BORDERTOP)) Line(dc, l, t, r, t);
    if ((box.flags & 0x02) && (box.flags & PF_BORDERBOTTOM)) Line(dc, l, b, r, b);
    if (box.flags & PF_BORDERLEFT) Line(dc, l, top, l, bottom);
    if (box.flags & PF_BORDERRIGHT) Line(dc, r, top, r, bottom);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

bool SameFormat(const WrxWindow* w, int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a >= w->lineCount || b >= w->lineCount) return false;
  const wrxfmt::WrxParaRecord* pa = ParaOf(w, a);
  const wrxfmt::WrxParaRecord* pb = ParaOf(w, b);
  return pa && pb && pa->flags == pb->flags && pa->leftIndent == pb->leftIndent && pa->rightIndent == pb->rightIndent;
}

}  // namespace

namespace {

// The columns of a line to print: a piece of a line without word wrap,
// printed without its paragraph's format, or all of it.
struct LinePart {
  int32_t from = 0, end = -1;
  bool plain = false;
};

// The line's height from the printer's fonts: the largest ascent, descent
// and leading of its first `whole` characters' fonts.
void PrintedLineHeight(WrxWindow* w, const PaperScale& s, int32_t line, int32_t whole, int32_t* ascent,
                       int32_t* descent, int32_t* leading) {
  const WrxLine* l = w->lines[line];
  for (int32_t k = 0; k < std::max<int32_t>(whole, 1); ++k) {
    int32_t a, d, g;
    PrintMetrics(w, s, l->length ? GetCharFont(w, line, k) : 0, &a, &d, &g);
    *ascent = std::max(*ascent, a), *descent = std::max(*descent, d), *leading = std::max(*leading, g);
  }
}

// One line as runs of one font from the frame's text edge, its top at `top`
// (printer pixels).
int PrintLine(WrxWindow* w, HDC dc, const PaperScale& s, int32_t line, int32_t frameX, int32_t frameWidth,
              int32_t top, const LinePart& part = LinePart{}) {
  WrxLine* l = w->lines[line];
  const wrxfmt::WrxParaRecord* p = part.plain ? nullptr : ParaOf(w, line);
  const bool paraFirst = (l->flags & LF_PARAFIRST) || line == 0;
  const int32_t whole = PrintedCount(w, l);
  const int32_t count = part.end >= 0 ? std::min(whole, part.end) : whole;
  int32_t blankEnd = count;
  while (blankEnd > 0 && (l->text[blankEnd - 1] == ' ' || l->text[blankEnd - 1] == WRX_TAB)) --blankEnd;
  int32_t ascent = 0, descent = 0, leading = 0;
  PrintedLineHeight(w, s, line, whole, &ascent, &descent, &leading);
  // The paragraph's spacing above the line, measured as the layout measured it.
  int32_t before = 0, after = 0;
  ParaSpacingFor(w, p, l->flags, std::max(1, MulDiv(ascent + descent, s.sy, s.ry)), &before, &after, 1);
  before = s.H(before);
  const int32_t baseY = top + before + ascent;
  const int32_t leftIndent = p ? s.TwipsX(p->leftIndent) : 0;
  const int32_t rightIndent = p ? s.TwipsX(p->rightIndent) : 0;
  const int32_t firstIndent = p && paraFirst ? s.TwipsX(EffectiveFirstIndent(*p)) : 0;
  int32_t x = frameX + leftIndent + firstIndent;
  const int32_t room = frameWidth - leftIndent - firstIndent - rightIndent;
  const bool hasTab = memchr(l->text, WRX_TAB, size_t(std::max(0, count))) != nullptr;
  const bool justified = !part.plain && l->info && (l->info->flags & LI_JUSTIFIED) && !hasTab;
  int32_t textWidth = 0;
  int32_t blanks = 0;
  for (int32_t k = part.from; k < blankEnd; ++k) {
    textWidth += PrintWidth(w, s, GetCharFont(w, line, k), uint8_t(l->text[k]));
    if (l->text[k] == ' ') ++blanks;
  }
  if (p && !justified && !hasTab) {
    if (p->flags & PF_CENTRED)
      x += std::max(0, (room - textWidth) / 2);
    else if (p->flags & PF_RIGHT)
      x += std::max(0, room - textWidth);
  }
  int32_t extra = 0, remainder = 0;
  if (justified && blanks > 0 && room > textWidth) {
    extra = (room - textWidth) / blanks;
    remainder = (room - textWidth) % blanks;
  }
  LineBox box;
  const int32_t shading = p ? std::clamp(p->shading, 0, 10000) : 0;
  if (p && (p->flags & PF_BORDERSIDES)) {
    box.flags = p->flags & (PF_BORDERSIDES | PF_BORDERDOUBLE | PF_BORDERTHICK);
    // Paragraphs of one format stand in one box.
    if (!SameFormat(w, line - 1, line)) box.flags |= 0x01;
    if (!SameFormat(w, line, line + 1)) box.flags |= 0x02;
  }
  box.left = frameX + leftIndent + (p ? s.TwipsX(std::min(0, p->firstIndent)) : 0) - s.TwipsX(50);
  box.right = frameX + frameWidth - rightIndent + s.TwipsX(50);
  const int32_t lineBottom = baseY + descent + leading;
  if (shading > 0) {
    const int32_t g = 255 - shading * 255 / 10000;
    FillRectColour(dc, RECT{box.left, top, box.right, lineBottom}, RGB(g, g, g));
  }
  // The bullet hangs left of the text in the first character's size.
  if (p && paraFirst && (p->flags & PF_BULLET) && p->firstIndent < 0) {
    const WrxFont& first = FontOf(w, l->length ? GetCharFont(w, line, 0) : 0);
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(std::max(1, first.pointSize), s.ry, 72);
    lf.lfCharSet = SYMBOL_CHARSET;
    strcpy(lf.lfFaceName, "Symbol");
    HFONT symbol = CreateFontIndirectA(&lf);
    if (symbol) {
      HGDIOBJ old = SelectObject(dc, symbol);
      const char bullet = char(kBulletChar);
      SIZE size{};
      GetTextExtentPoint32A(dc, &bullet, 1, &size);
      if (s.TwipsX(-p->firstIndent) > size.cx) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SetTextColor(dc, first.textColor & 0xFFFFFF);
        SetBkMode(dc, TRANSPARENT);
        TextOutA(dc, frameX + leftIndent + s.TwipsX(p->firstIndent), baseY - tm.tmAscent, &bullet, 1);
      }
      SelectObject(dc, old);
      DeleteObject(symbol);
    }
  }
  int32_t widths[WRX_MAXLINELEN + 2];
  int32_t spaceIndex = 0;
  for (int32_t col = std::max(0, part.from); col < blankEnd;) {
    const uint8_t c = uint8_t(l->text[col]);
    const int id = GetCharFont(w, line, col);
    const WrxFont& f = FontOf(w, id);
    if (c == WRX_TAB) {
      int32_t kind = 0;
      uint8_t leader = 0;
      const int32_t from = x - frameX;
      int32_t stop = NextStop(w, s, p, from, &kind, &leader);
      const int32_t piece = PieceWidth(w, s, line, col + 1, blankEnd);
      if (kind == 1) stop = std::max(from, stop - piece);
      if (kind == 2) stop = std::max(from, stop - piece / 2);
      const int32_t next = frameX + stop;
      if (leader && next > x) {
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        if (leader == 1) {
          const int32_t step = std::max(3, s.rx / 32);
          for (int32_t dotX = x + step; dotX < next - step / 2; dotX += step) SetPixel(dc, dotX, baseY, RGB(0, 0, 0));
        } else if (leader == 2) {
          HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
          SelectObject(dc, dotted);
          Line(dc, x, baseY - 2, next, baseY - 2);
          SelectObject(dc, GetStockObject(BLACK_PEN));
          DeleteObject(dotted);
        } else if (leader == 4) {
          // Just under the base line, clear of the letters but not down
          // at the bottom of a tall line.
          Line(dc, x, baseY + 2, next, baseY + 2);
        }
        SelectObject(dc, oldPen);
      }
      if ((f.style & 1) && !IsHiddenStyle(w, f.style)) {
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        Line(dc, x, baseY + 1, next, baseY + 1);
        SelectObject(dc, oldPen);
      }
      x = std::max(x, next);
      ++col;
      continue;
    }
    // A run: one font, no tab, and on a justified line one blank at most.
    int32_t end = col;
    while (end < blankEnd && l->text[end] != WRX_TAB && GetCharFont(w, line, end) == id) {
      if (justified && l->text[end] == ' ' && end > col) break;
      ++end;
      if (justified && l->text[end - 1] == ' ') break;
    }
    int32_t width = 0;
    for (int32_t k = col; k < end; ++k) {
      widths[k - col] = PrintWidth(w, s, id, uint8_t(l->text[k]));
      if (justified && l->text[k] == ' ' && !(IsHiddenStyle(w, f.style) && !w->hiddenShown)) {
        widths[k - col] += extra + (spaceIndex < remainder ? 1 : 0);
        ++spaceIndex;
      }
      width += widths[k - col];
    }
    if (IsPicture(f)) {
      const int32_t height = f.pict ? MulDiv(f.pict->height, s.ry, 72) : 0;
      PrintPictureRun(w, dc, s, id, x, baseY - height, end - col);
    } else {
      if ((f.backColor & 0xFFFFFF) != (w->backColor & 0xFFFFFF) && !IsHiddenStyle(w, f.style))
        FillRectColour(dc, RECT{x, baseY - ascent, x + width, baseY + descent}, f.backColor);
      PrintOneSegment(w, dc, id, x, baseY, l->text + col, end - col, widths, shading);
    }
    x += width;
    col = end;
  }
  PrintParaBox(dc, s, box, top, lineBottom);
  return 1;
}

// The sides of a cell's frame (1 top, 2 bottom, 4 left, 8 right) where the
// neighbouring cell on this page draws its own band against the same edge.
int32_t SharedCellSides(const WrxWindow* w, const std::vector<WrxTextFrame>& frames, const WrxTextFrame& fr) {
  if (!fr.cell || !TableCellValid(w, fr.cell)) return 0;
  auto draws = [&](int32_t cell, int32_t side) {
    if (cell <= 0 || !TableCellValid(w, cell)) return false;
    for (const WrxTextFrame& other : frames)
      if (other.cell == cell) return (other.borderSides & side) != 0;
    return false;
  };
  const wrxfmt::WrxCellRecord& c = w->cells[size_t(fr.cell)];
  int32_t shared = 0;
  if (draws(MatchingNeighbourCell(w, fr.cell, 0), 2)) shared |= 1;
  if (draws(MatchingNeighbourCell(w, fr.cell, 1), 1)) shared |= 2;
  if (draws(c.previous, 8)) shared |= 4;
  if (draws(c.next, 4)) shared |= 8;
  return shared;
}

// The frame's background and its border sides, each a black band inside
// the frame's edge as thick as its width on the printer. On scaled output
// a thin band is widened so that it shows; where two cells both draw an
// edge, each takes half of that, or the shared edge would show twice as
// thick as the table's outer ones.
void PrintFrameBox(WrxWindow* w, HDC dc, const PaperScale& s, const WrxTextFrame& fr, const RECT& r, int32_t shared) {
  COLORREF fill = w->backColor;
  bool filled = false;
  if (fr.cell && CellShadeColour(w, fr.cell, &fill)) filled = true;
  WrxObjectLook look{};
  if (fr.paraFrame > 0 && ObjectLook(w, fr.paraFrame, &look) && look.own && look.fill) fill = look.fillColour, filled = true;
  if (filled && (fill & 0xFFFFFF) != (w->backColor & 0xFFFFFF)) FillRectColour(dc, r, fill);
  if (!fr.borderSides) return;
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  auto side = [&](int bit, int index, bool vertical) {
    if (!(fr.borderSides & bit)) return;
    const int32_t least = LeastBand(w, dc, vertical);
    const int32_t thick = std::max((shared & bit) ? (least + 1) / 2 : least,
                                   vertical ? s.TwipsX(fr.borderWidths[index]) : s.TwipsY(fr.borderWidths[index]));
    RECT band = r;
    if (bit == 1) band.bottom = r.top + thick;
    if (bit == 2) band.top = r.bottom - thick;
    if (bit == 4) band.right = r.left + thick;
    if (bit == 8) band.left = r.right - thick;
    FillRect(dc, &band, black);
  };
  side(1, 0, false);
  side(2, 1, false);
  side(4, 2, true);
  side(8, 3, true);
}

// A line or rectangle drawing object on paper.
void PrintObjectFrame(WrxWindow* w, HDC dc, const PaperScale& s, const WrxTextFrame& fr, const RECT& r) {
  const int32_t flags = FrameWordValue(w, fr.paraFrame, 10);
  WrxObjectLook look{};
  if (!ObjectLook(w, fr.paraFrame, &look)) look.outline = 1, look.width = 15, look.fill = 1, look.fillColour = 0xFFFFFF;
  if (fr.flags & 16) look.fill = 0;
  HPEN pen = look.outline ? CreatePen(look.outline == 2 ? PS_DOT : PS_SOLID,
                                      look.outline == 2 ? 1 : std::max(1, s.TwipsX(look.width)), look.outlineColour)
                          : static_cast<HPEN>(GetStockObject(NULL_PEN));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  if (flags & 0x100) {
    switch (FrameWordValue(w, fr.paraFrame, 12)) {
      case 0: Line(dc, r.left, r.top, r.left, r.bottom); break;
      case 1: Line(dc, r.left, r.top, r.right, r.top); break;
      case 3: Line(dc, r.left, r.bottom, r.right, r.top); break;
      default: Line(dc, r.left, r.top, r.right, r.bottom); break;
    }
  } else if (flags & 0x200) {
    HBRUSH brush = look.fill ? CreateSolidBrush(look.fillColour) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    SelectObject(dc, oldBrush);
    if (look.fill) DeleteObject(brush);
  }
  SelectObject(dc, oldPen);
  if (look.outline) DeleteObject(pen);
}

int FramePass(WrxWindow* w, const WrxTextFrame& fr) {
  if (fr.paraFrame <= 0) return 0;
  return (FrameWordValue(w, fr.paraFrame, 10) & 0x100) ? 2 : 1;
}

}  // namespace

int PrintPageFrames(WrxWindow* w, HDC dc, int32_t page, int32_t firstLine, int32_t lastLine) {
  if (page < 0 || size_t(page) + 1 >= w->pageTops.size()) return 0;
  // The page's frames as the page view builds them.
  const int32_t savedScroll = w->vScrollPos, savedHeight = w->textHeight;
  w->vScrollPos = w->pageTops[size_t(page)];
  w->textHeight = std::max<int32_t>(1, w->pageTops[size_t(page) + 1] - w->pageTops[size_t(page)] - 1);
  w->textFrameCount = 0;
  CreateFrames(w);
  int32_t drawable = 0;
  for (int32_t base = 0; drawable < w->textFrameCount; ++drawable) {
    WrxTextFrame& fr = w->textFrames[drawable];
    const int32_t rows = std::max(0, fr.lastLine - fr.firstLine + 1);
    if (base + rows + 2 >= WRX_SCREENROWS) break;
    fr.rowBase = base;
    base += rows + 2;
  }
  drawable = PlaceTableFrames(w, drawable);
  std::vector<WrxTextFrame> frames(w->textFrames, w->textFrames + drawable);
  w->textFrameCount = 0;
  w->framesStale = 1;
  w->vScrollPos = savedScroll, w->textHeight = savedHeight;

  const int landscape = PageSection(w, page) >= 0 && size_t(PageSection(w, page)) < w->sections.size() &&
                        w->sections[size_t(PageSection(w, page))].orientation == 2;
  PaperScale s = ScaleFor(w, dc, landscape);
  s.pageX = w->textRect.left;
  s.pageTop = PageTopY(w, page);
  const int saved = SaveDC(dc);
  // The preview's context comes mapped from the printer's pixels.
  if (!w->preview) SetMapMode(dc, MM_TEXT);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  auto inRange = [&](int32_t line) {
    return (line >= firstLine && line <= lastLine) || IsHdrFtrLine(w, line);
  };
  for (int pass = 0; pass < 3; ++pass) {
    for (const WrxTextFrame& fr : frames) {
      if (FramePass(w, fr) != pass) continue;
      const int32_t left = w->textRect.left + FrameLeft(fr), top = FrameTop(fr);
      const RECT r{s.X(left), s.Y(top), s.X(left + std::max(0, fr.screenWidth)), s.Y(top + std::max(0, fr.screenHeight))};
      if ((fr.flags & 8) || (fr.noText && fr.paraFrame > 0)) {
        // A drawing object goes with its anchor line.
        if (fr.firstLine < 0 || inRange(fr.firstLine)) PrintObjectFrame(w, dc, s, fr, r);
        continue;
      }
      if (fr.noText) continue;
      if (fr.cell && (fr.cellFlags & 16) && fr.screenHeight == 0) continue;
      const int32_t first = std::clamp(fr.firstLine, 0, w->lineCount - 1);
      const int32_t last = std::clamp(fr.lastLine, first, w->lineCount - 1);
      bool any = false;
      for (int32_t line = first; line <= last && !any; ++line) any = inRange(line);
      if (!any) continue;
      PrintFrameBox(w, dc, s, fr, r, SharedCellSides(w, frames, fr));
      const int32_t textLeft = s.X(left + fr.spaceLeft);
      const int32_t textWidth = s.W(std::max(0, fr.screenWidth - fr.spaceLeft - fr.spaceRight));
      int32_t y = FrameTextTop(fr);
      for (int32_t line = first; line <= last; ++line) {
        const int32_t height = GetLineHeight(w, line);
        const WrxLine* l = w->lines[line];
        const bool blocked = l->info && (l->info->flags & LI_BLOCKED);
        if (inRange(line) && !blocked && !IsMarkerLine(w, line)) {
          if (l->info && (l->info->flags & LI_AUTONUMBER)) SetAutoNumberText(w, line, page);
          PrintLine(w, dc, s, line, textLeft, textWidth, s.Y(y));
        }
        y += height;
      }
    }
  }
  RestoreDC(dc, saved);
  return 1;
}

namespace {

// Where lines without word wrap go on paper, in printer pixels: the first
// section's margins on the window's paper.
struct PlainArea {
  int32_t left, top, width, bottom;
};

PlainArea PlainAreaOf(const WrxWindow* w, const PaperScale& s) {
  const wrxfmt::WrxSectionRecord section = w->sections.empty() ? wrxfmt::WrxSectionRecord{} : w->sections[0];
  PlainArea a{};
  a.left = int32_t(section.leftMargin * float(s.rx)) - s.offX;
  a.top = int32_t(section.topMargin * float(s.ry)) - s.offY;
  a.width = std::max(s.rx, int32_t((w->paperWidth - section.leftMargin - section.rightMargin) * float(s.rx)));
  a.bottom = a.top + std::max(s.ry, int32_t((w->paperHeight - section.topMargin - section.bottomMargin) * float(s.ry)));
  return a;
}

}  // namespace

bool WalkPlainPrint(WrxWindow* w, HDC dc, int32_t line, int32_t col, int32_t lastLine, bool draw,
                    const std::function<bool(int32_t, int32_t)>& pageBreak) {
  const PaperScale s = ScaleFor(w, dc, 0);
  const PlainArea a = PlainAreaOf(w, s);
  // A cancelled print's flag stays until the next print: only a print reads it.
  auto aborted = [w] { return w->printing && w->printAbort; };
  int32_t y = a.top;
  for (int32_t k = line; k <= lastLine && k < w->lineCount && !aborted(); ++k) {
    const WrxLine* l = w->lines[k];
    const int32_t height = std::max<int32_t>(1, GetLineTextHeight(w, k, nullptr, nullptr));
    const char* chars = l->text ? l->text : "";
    int32_t length = l->length;
    while (length > 0 && (chars[length - 1] == '\r' || chars[length - 1] == '\n')) --length;
    if (length == 1 && chars[0] == '\f') {
      y = a.bottom;
      continue;
    }
    int32_t at = k == line ? std::clamp(col, 0, length) : 0;
    do {
      // The longest piece from `at` that fits the width, at least one character.
      int32_t n = 0, x = 0;
      while (at + n < length) {
        const uint8_t c = uint8_t(chars[at + n]);
        int32_t kind = 0;
        uint8_t leader = 0;
        const int32_t next = c == WRX_TAB ? NextStop(w, s, nullptr, x, &kind, &leader)
                                          : x + PrintWidth(w, s, GetCharFont(w, k, at + n), c);
        if (n > 0 && next > a.width) break;
        x = next;
        ++n;
      }
      if (y + height > a.bottom) {
        if (!pageBreak(k, at)) return false;
        y = a.top;
      }
      if (draw && n > 0) PrintLine(w, dc, s, k, a.left, a.width, y, LinePart{at, at + n, true});
      y += height;
      at += n;
    } while (at < length);
  }
  return !aborted();
}
