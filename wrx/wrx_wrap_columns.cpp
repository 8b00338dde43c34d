// Where a wrapped line's characters stand: tab stops, the x of a column and
// the column at an x, alignment and justified spaces.
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "wrx/wrx_wrap_internal.h"

using wrxwrap::kBoxAllowanceTwips;
using wrxwrap::Pixels;

namespace {

int32_t CharWidth(WrxWindow* w, uint8_t id, uint8_t c) {
  const WrxFont& f = w->fonts[id < w->fontCount ? id : 0];
  return f.widths ? f.widths[c] : 0;
}

// The stops of a tab record: count, positions (twips) and kinds.
struct TabStops {
  int32_t count = 0;
  int32_t positions[20] = {};
  int32_t kinds[20] = {};
};

TabStops ReadTabStops(const WrxWindow* w, int32_t tabId) {
  TabStops t;
  if (tabId <= 0 || size_t(tabId) >= w->tabs.size()) return t;
  const uint8_t* bytes = w->tabs[size_t(tabId)].bytes;
  memcpy(&t.count, bytes, 4);
  t.count = std::clamp(t.count, 0, 20);
  memcpy(t.positions, bytes + 4, sizeof t.positions);
  memcpy(t.kinds, bytes + 84, sizeof t.kinds);
  for (int32_t& k : t.kinds) k = std::clamp(k, 0, 3);
  return t;
}

}  // namespace

int NextTabStop(WrxWindow* w, int32_t para, int32_t tabId, int32_t x, int32_t* position, int32_t* type, int screen) {
  (void)screen;  // the screen is the formatting device until printers join
  const int32_t res = w->resX ? w->resX : 96;
  const int32_t xTwips = MulDiv(x + 1, 1440, res);
  const int32_t left = para >= 0 && size_t(para) < w->paras.size() ? w->paras[size_t(para)].leftIndent : 0;
  const TabStops t = ReadTabStops(w, tabId);
  for (int32_t k = 0; k < t.count; ++k) {
    if (left > xTwips && left < t.positions[k]) {
      *position = MulDiv(left, res, 1440);
      *type = 0;
      return 1;
    }
    if (t.positions[k] > xTwips) {
      *position = MulDiv(t.positions[k], res, 1440);
      *type = t.kinds[k];
      return 1;
    }
  }
  *position = NextDefaultStop(w, left, x);
  *type = 0;
  return 1;
}

int32_t NextDefaultStop(WrxWindow* w, int32_t leftIndent, int32_t x) {
  const int32_t res = w->resX ? w->resX : 96;
  const int32_t xTwips = MulDiv(x + 1, 1440, res);
  const int32_t step = w->defTabWidth > 0 ? w->defTabWidth : 720;
  int32_t stop = leftIndent;
  if (stop <= xTwips) stop = leftIndent + ((xTwips - leftIndent) / step + 1) * step;
  return MulDiv(stop, res, 1440);
}

int32_t DefaultTabWidth(WrxWindow* w, int32_t line, int32_t tabIndex, int32_t x) {
  const WrxLineInfo* info = line >= 0 && line < w->lineCount ? w->lines[line]->info : nullptr;
  if (info && (info->flags & LI_TABS) && tabIndex >= 0 && tabIndex < info->tabCount) return info->tabWidths[tabIndex];
  const WrxLine* l = line >= 0 && line < w->lineCount ? w->lines[line] : nullptr;
  const int32_t left =
      l && l->para >= 0 && size_t(l->para) < w->paras.size() ? w->paras[size_t(l->para)].leftIndent : 0;
  return std::max(0, NextDefaultStop(w, left, x) - x);
}

int32_t LineStartX(WrxWindow* w, int32_t line) {
  const WrxLine* l = w->lines[line];
  if (l->para < 0 || size_t(l->para) >= w->paras.size()) return 0;
  const wrxfmt::WrxParaRecord& p = w->paras[size_t(l->para)];
  const int32_t first = (w->arg.wordWrap && (l->flags & LF_PARAFIRST)) ? EffectiveFirstIndent(p) : 0;
  return MulDiv(p.leftIndent + first, w->resX ? w->resX : 96, 1440);
}

namespace {

// Walks a line's characters from its start x, giving each one's width as it
// is drawn: tabs at their stored widths, justified spaces with their extra.
struct ColumnWalker {
  WrxWindow* w;
  int32_t line;
  int32_t x;
  int32_t tabIndex = 0, spaceIndex = 0;
  int32_t Width(int32_t k) {
    const WrxLine* l = w->lines[line];
    if (k >= l->length) return CharWidth(w, l->length ? uint8_t(GetCharFont(w, line, l->length - 1)) : 0, ' ');
    const uint8_t c = uint8_t(l->text[k]);
    const uint8_t id = uint8_t(GetCharFont(w, line, k));
    if (c == WRX_TAB) return DefaultTabWidth(w, line, tabIndex++, x);
    int32_t width = CharWidth(w, id, c);
    if (c == ' ' && l->info && (l->info->flags & LI_JUSTIFIED)) width += JustifyExtra(w, line, spaceIndex);
    if (c == ' ') ++spaceIndex;
    return LeftBox(k) + width + RightBox(k);
  }
  uint8_t BoxFlags(int32_t k) const {
    const WrxLineInfo* info = w->lines[line]->info;
    return info && info->charFlags && k < info->charFlagCount ? info->charFlags[k] : 0;
  }
  // What comes before a character: its box, and the frame gap when the line
  // jumps over a frame there.
  int32_t LeftBox(int32_t k) const {
    const WrxLineInfo* info = w->lines[line]->info;
    const int32_t gap = info && (info->flags & LI_FRAMEGAP) && k == info->gapColumn ? info->gapWidth : 0;
    return gap + ((BoxFlags(k) & 1) ? Pixels(w, kBoxAllowanceTwips) : 0);
  }
  int32_t RightBox(int32_t k) const { return (BoxFlags(k) & 2) ? Pixels(w, kBoxAllowanceTwips) : 0; }
};

}  // namespace

// The room a centred or right-aligned line leaves before its text when its
// text may take `inner` pixels (the window's text width, or a cell's).
int32_t AlignmentRoomWithin(WrxWindow* w, int32_t line, int32_t inner) {
  const WrxLine* l = w->lines[line];
  if (!w->arg.wordWrap || l->para < 0 || size_t(l->para) >= w->paras.size()) return 0;
  const wrxfmt::WrxParaRecord& p = w->paras[size_t(l->para)];
  if (!(p.flags & (PF_CENTRED | PF_RIGHT))) return 0;
  int32_t end = l->length;
  while (end > 0) {
    const uint8_t c = uint8_t(l->text[end - 1]);
    if (c != ' ' && c != WRX_TAB && c != w->paraEnd && c != w->cellEnd && c != WRX_LINEBREAK) break;
    --end;
  }
  ColumnWalker walk{w, line, 0};
  for (int32_t k = 0; k < end; ++k) walk.x += walk.Width(k);
  const int32_t room = inner - Pixels(w, p.rightIndent) - LineStartX(w, line) - walk.x;
  if (room <= 0) return 0;
  return (p.flags & PF_CENTRED) ? room / 2 : room;
}

namespace {

int32_t AlignmentOffset(WrxWindow* w, int32_t line) { return AlignmentRoomWithin(w, line, GetLineTextWidth(w, line)); }

// Where a line's text starts: in page mode its row of the page view (the
// frame's left, indents and alignment) on its page, else its indent and
// alignment.
int32_t ScreenStartX(WrxWindow* w, int32_t line) {
  if (w->arg.pageMode) {
    const int32_t f = GetLineFrameId(w, line);
    if (f >= 0 && f < w->textFrameCount) return w->textFrames[f].pageX + GetScreenLineX(w, line);
  }
  return LineStartX(w, line) + AlignmentOffset(w, line);
}

}  // namespace

int32_t GetColumnX(WrxWindow* w, int32_t column, int32_t line, int mode) {
  if (line < 0 || line >= w->lineCount) return 0;
  ColumnWalker walk{w, line, ScreenStartX(w, line)};
  if (column < 0) return walk.x;
  for (int32_t k = 0; k < column; ++k) walk.x += walk.Width(k);
  // At the column itself: its left box, and in mode 1 half of what lies
  // between its boxes.
  const int32_t left = walk.LeftBox(column), right = walk.RightBox(column);
  if (mode == 1)
    walk.x += left + (walk.Width(column) - left - right) / 2;
  else
    walk.x += left;
  return walk.x;
}

int LineColumnXs(WrxWindow* w, int32_t line, int32_t* xs, int32_t count) {
  if (line < 0 || line >= w->lineCount) return 0;
  count = std::clamp(count, 0, w->lines[line]->length);
  ColumnWalker walk{w, line, ScreenStartX(w, line)};
  xs[0] = walk.x;
  for (int32_t k = 0; k < count; ++k) xs[k + 1] = xs[k] + walk.Width(k);
  return 1;
}

int32_t ColumnLeftBox(WrxWindow* w, int32_t line, int32_t column) {
  if (line < 0 || line >= w->lineCount) return 0;
  ColumnWalker walk{w, line, 0};
  return walk.LeftBox(column);
}

int32_t XToColumn(WrxWindow* w, int32_t x, int32_t line) {
  if (line < 0 || line >= w->lineCount) return 0;
  const int32_t length = std::min(w->lines[line]->length, 2048);
  ColumnWalker walk{w, line, ScreenStartX(w, line)};
  int32_t rest = x - walk.x;
  for (int32_t k = 0; k < length; ++k) {
    const int32_t width = walk.Width(k);
    if (rest - width < 0) return k;
    rest -= width;
    walk.x += width;
  }
  return std::max(0, length - 1);
}

int32_t JustifyExtra(WrxWindow* w, int32_t line, int32_t spaceIndex) {
  const WrxLineInfo* info = w->lines[line]->info;
  if (!info || !(info->flags & LI_JUSTIFIED)) return 0;
  const int32_t k = spaceIndex - info->justifySpacesBeforeTab;
  if (k < 0 || spaceIndex >= info->justifySpaces) return 0;
  return info->justifyExtra + (k < info->justifyRemainder ? 1 : 0);
}
