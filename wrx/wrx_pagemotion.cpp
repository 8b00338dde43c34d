// Moving through pages in page mode: the view scrolls in pixels over the
// pages stacked one under the other, and the cursor follows to the line at
// the same place in the window.
#include "wrx/wrx_block.h"

#include <algorithm>

namespace {

int32_t DocumentHeight(const WrxWindow* w) { return SumPageHeights(w, 0, w->pageCount); }

int32_t StepHeight(const WrxWindow* w) { return std::max(1, w->fonts[0].lineHeight); }

int32_t RememberedX(WrxWindow* w) {
  if (w->rememberedX < 0) w->rememberedX = GetColumnX(w, w->curCol, w->curLine, 0);
  return w->rememberedX;
}

// The lowest scroll position: the document's end at the window's bottom.
int32_t ScrollLimit(const WrxWindow* w) { return std::max(0, DocumentHeight(w) - w->textHeight); }

// The body line under the view's y (document pixels, as frames stand): the
// first line of the page there, then down its lines until one reaches y.
int32_t LineAtY(WrxWindow* w, int32_t y) {
  const int32_t page = wrxpage::PageAtY(w->pageTops, y - w->textRect.top);
  const int32_t first = PageFirstLine(w, page), last = std::min(PageLastLine(w, page), w->lineCount - 1);
  int32_t found = -1;
  for (int32_t k = first; k <= last; ++k) {
    if (IsHdrFtrLine(w, k)) continue;
    const WrxLineInfo* info = w->lines[k]->info;
    if (info && (info->flags & (LI_HEADER | LI_FOOTER))) continue;
    if (found < 0) found = k;
    if (CalcLineY(w, k) > y) break;
    found = k;
  }
  return found >= 0 ? found : std::clamp(first, 0, w->lineCount - 1);
}

// The view is at `scroll`: the cursor goes to the line at the same window
// y it had, at the remembered x, and the view is drawn.
int PlaceCursorInView(WrxWindow* w, int32_t scroll, int32_t windowY) {
  const int32_t x = RememberedX(w);
  w->vScrollPos = std::clamp(scroll, 0, ScrollLimit(w));
  CreateFrames(w);
  const int32_t line = LineAtY(w, w->vScrollPos + std::max<int32_t>(windowY, w->textRect.top));
  w->curLine = line;
  w->curCol = std::clamp(XToColumn(w, x, line), 0, std::max(0, w->lines[line]->length - 1));
  w->currentPage = PageOfLine(w, line);
  w->cursorOffset = std::max(0, CalcLineY(w, line) - w->vScrollPos);
  SyncWindowOrigin(w);
  w->paintScope = 3;
  return 1;
}

// Lines the cursor passes over outside header and footer editing.
bool Skipped(WrxWindow* w, int32_t line) {
  if (w->hdrFtrEdit) return false;
  const WrxLineInfo* info = w->lines[line]->info;
  return IsHdrFtrLine(w, line) || (info && (info->flags & (LI_HEADER | LI_FOOTER)));
}

// The cursor moves to `line` at the remembered x; the view scrolls only as
// far as it takes to show the whole line.
int MoveToLine(WrxWindow* w, int32_t line) {
  const int32_t x = RememberedX(w);
  const int32_t top = CalcLineY(w, line), bottom = top + GetLineHeight(w, line);
  int32_t scroll = w->vScrollPos;
  if (bottom > scroll + w->textRect.bottom) scroll = bottom - w->textRect.bottom;
  if (top < scroll + w->textRect.top) scroll = top - w->textRect.top;
  if (scroll != w->vScrollPos) {
    w->vScrollPos = std::max(0, scroll);
    CreateFrames(w);
    SyncWindowOrigin(w);
    w->paintScope = 3;
  }
  w->curLine = line;
  w->curCol = std::clamp(XToColumn(w, x, line), 0, std::max(0, w->lines[line]->length - 1));
  w->currentPage = PageOfLine(w, line);
  w->cursorOffset = std::max(0, CalcLineY(w, line) - w->vScrollPos);
  return 1;
}

}  // namespace

namespace {

bool MarkerLine(const WrxWindow* w, int32_t line) {
  const WrxLineInfo* info = line >= 0 && line < w->lineCount ? w->lines[line]->info : nullptr;
  return info && (info->flags & (LI_HEADER | LI_FOOTER));
}

// The cursor stands on `line`, column `col`; the view follows it.
int StepTo(WrxWindow* w, int32_t line, int32_t col) {
  const int32_t x = w->rememberedX;
  MoveToLine(w, line);
  w->curCol = col;
  w->rememberedX = x;
  return 1;
}

}  // namespace

int PageCharRight(WrxWindow* w) {
  w->motion = 1;
  w->rememberedX = -1;
  const int32_t length = w->lines[w->curLine]->length;
  if (w->curCol + 1 < length) return ++w->curCol, 1;
  int32_t next = w->curLine + 1;
  if (next >= w->lineCount) {
    // After the last character, unless it is the paragraph mark.
    if (length > 0 && uint8_t(w->lines[w->curLine]->text[length - 1]) != w->paraEnd) w->curCol = length;
    return 1;
  }
  // A header or footer is left only by the vertical moves.
  if (IsHdrFtrLine(w, w->curLine) && MarkerLine(w, next)) return 1;
  while (next < w->lineCount && Skipped(w, next)) ++next;
  if (next >= w->lineCount) return 1;
  return StepTo(w, next, 0);
}

int PageCharLeft(WrxWindow* w) {
  w->motion = 2;
  w->rememberedX = -1;
  if (w->curCol > 0) return --w->curCol, 1;
  int32_t previous = w->curLine - 1;
  if (previous < 0 || (IsHdrFtrLine(w, w->curLine) && MarkerLine(w, previous))) return 1;
  while (previous >= 0 && Skipped(w, previous)) --previous;
  if (previous < 0) return 1;
  // Before the line's paragraph mark.
  return StepTo(w, previous, std::max(0, w->lines[previous]->length - 1));
}

int PageLineDown(WrxWindow* w) {
  w->motion = 1;
  int32_t line = w->curLine + 1;
  while (line < w->lineCount && Skipped(w, line)) ++line;
  if (line >= w->lineCount) return 1;  // the last line stays
  return MoveToLine(w, line);
}

int PageLineUp(WrxWindow* w) {
  w->motion = 2;
  int32_t line = w->curLine - 1;
  while (line >= 0 && Skipped(w, line)) --line;
  if (line < 0) return 1;
  return MoveToLine(w, line);
}

int PageNextPage(WrxWindow* w, int command) {
  w->motion = 1;
  if (w->pageCount <= 0) return 1;
  int32_t step = w->textHeight - StepHeight(w) * 3 / 2;
  if (step <= 0) step = std::max(1, w->textHeight);
  if (w->vScrollPos >= ScrollLimit(w) && (command == 601 || command == 603)) return 1;  // the view shows the end
  return PlaceCursorInView(w, w->vScrollPos + step, w->cursorOffset);
}

int PagePrevPage(WrxWindow* w, int command) {
  w->motion = 2;
  if (w->pageCount <= 0) return 1;
  if (w->vScrollPos <= 0) return 1;
  int32_t step = w->textHeight - StepHeight(w) * 3 / 2;
  if (step <= 0) step = std::max(1, w->textHeight);
  (void)command;
  return PlaceCursorInView(w, w->vScrollPos - step, w->cursorOffset);
}

int PageVScrollTo(WrxWindow* w, int percent) {
  if (w->pageCount <= 0) return 1;
  percent = std::clamp(percent, 0, 100);
  const int32_t total = DocumentHeight(w);
  const int32_t target = int32_t(int64_t(total) * percent / 100);
  // The page that holds the target, and the target within it.
  const int32_t page = std::min(wrxpage::PageAtY(w->pageTops, target), w->pageCount - 1);
  const int32_t pageTop = w->pageTops[size_t(page)];
  const int32_t height = SumPageHeights(w, page, 1);
  const int32_t inPage = std::clamp(target - pageTop, 0, std::max(0, height - 1));
  w->currentPage = page;
  int32_t scroll = std::min(pageTop + inPage, std::max(0, total - StepHeight(w)));
  scroll = std::min(scroll, ScrollLimit(w));
  w->rememberedX = 0;
  return PlaceCursorInView(w, scroll, w->textRect.top);
}

int PageHScrollTo(WrxWindow* w, int percent) {
  const int32_t pageWidth = GetPageWidthPixels(w);
  const int32_t room = pageWidth - w->textWidth;
  if (room <= 0) return 1;
  const int32_t offset = std::min(room, int32_t(int64_t(std::clamp(percent, 0, 100)) * room / 100));
  if (offset != w->hOffset) {
    w->hOffset = offset;
    ClearPictSlots(w, 0);
    SyncWindowOrigin(w);
  }
  w->paintScope = 3;
  return 1;
}
