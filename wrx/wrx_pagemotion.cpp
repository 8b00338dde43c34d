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
int PlaceCursorInView(WrxWindow* w, int32_t scroll, int32_t windowY, bool framesHold = false) {
  const int32_t x = RememberedX(w);
  w->vScrollPos = std::clamp(scroll, 0, ScrollLimit(w));
  // Frames drawn for the scroll picture hold the view, cut as painting cut
  // them; others are made for it.
  if (!framesHold) CreateFrames(w);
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

// The cursor on `line` at x, on the line's page, wherever the view now is.
int PutCursorOn(WrxWindow* w, int32_t line, int32_t x) {
  w->curLine = line;
  w->curCol = std::clamp(XToColumn(w, x, line), 0, std::max(0, w->lines[line]->length - 1));
  w->currentPage = PageOfLine(w, line);
  w->cursorOffset = std::max(0, CalcLineY(w, line) - w->vScrollPos);
  return 1;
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
  return PutCursorOn(w, line, x);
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

namespace {

// The line under the remembered x just below (or above) the cursor line, on
// the frames on view; -1 when they hold none that way.
int32_t LineByPosition(WrxWindow* w, bool down) {
  // The paragraph a line or rectangle object is anchored in is the next
  // stop of its own: the keys reach the object there.
  const int32_t next = w->curLine + (down ? 1 : -1);
  if (next >= 0 && next < w->lineCount && !Skipped(w, next)) {
    const int32_t object = w->lines[next]->frame;
    if (object > 0 && FrameWordValue(w, object, 0) && (FrameWordValue(w, object, 10) & 0x300)) return next;
  }
  if (w->textFrameCount <= 0) CreateFrames(w);
  if (w->textFrameCount <= 0 || GetLineFrameId(w, w->curLine) < 0) return -1;
  const int32_t x = RememberedX(w);
  const int32_t top = CalcLineY(w, w->curLine);
  const int32_t y = down ? top + std::max(1, GetLineHeight(w, w->curLine)) : top - 1;
  const int32_t line = PageLineToward(w, x, y, down, w->curLine);
  return line >= 0 && line < w->lineCount && !Skipped(w, line) ? line : -1;
}

}  // namespace

namespace {

// A line step: a line the window shows whole on the cursor's page takes
// only the caret; past a page's edge, or out of view, the view puts the
// line at half the window's height.
int LineStepTo(WrxWindow* w, int32_t line) {
  const int32_t top = CalcLineY(w, line), bottom = top + GetLineHeight(w, line);
  const bool whole = top >= w->vScrollPos + w->textRect.top && bottom <= w->vScrollPos + w->textRect.bottom;
  if (whole && PageOfLine(w, line) == PageOfLine(w, w->curLine)) return MoveToLine(w, line);
  const int32_t x = RememberedX(w);
  w->vScrollPos = std::clamp<int32_t>(top - (w->textRect.top + w->textHeight / 2), 0, ScrollLimit(w));
  CreateFrames(w);
  SyncWindowOrigin(w);
  w->paintScope = 3;
  return PutCursorOn(w, line, x);
}

}  // namespace

int PageLineDown(WrxWindow* w) {
  w->motion = 1;
  const int32_t below = LineByPosition(w, true);
  if (below >= 0) return LineStepTo(w, below);
  int32_t line = w->curLine + 1;
  while (line < w->lineCount && Skipped(w, line)) ++line;
  if (line >= w->lineCount) return 1;  // the last line stays
  return LineStepTo(w, line);
}

int PageLineUp(WrxWindow* w) {
  w->motion = 2;
  const int32_t above = LineByPosition(w, false);
  if (above >= 0) return LineStepTo(w, above);
  int32_t line = w->curLine - 1;
  while (line >= 0 && Skipped(w, line)) --line;
  if (line < 0) return 1;
  return LineStepTo(w, line);
}

int PageNextPage(WrxWindow* w, int command) {
  w->motion = 1;
  if (w->pageCount <= 0) return 1;
  int32_t step = w->textHeight - StepHeight(w) * 3 / 2;
  if (step <= 0) step = std::max(1, w->textHeight);
  if (w->vScrollPos >= ScrollLimit(w) && (command == WRX_CMD_PAGEDOWN || command == WRX_CMD_DOWN))
    return 1;  // the view shows the end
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

void DropScrollPicture(WrxWindow* w) {
  if (w->scrollPicture) DeleteObject(w->scrollPicture);
  w->scrollPicture = nullptr;
}

namespace {

// The window's part of a page-mode view moved by the scrolls: the cursor
// keeps its place in the window, at the remembered x.
int ScrollViewTo(WrxWindow* w, int32_t scroll) {
  scroll = std::clamp(scroll, 0, ScrollLimit(w));
  if (scroll == w->vScrollPos) return 0;
  const int32_t windowY = std::clamp(CalcLineY(w, w->curLine) - w->vScrollPos, int32_t(w->textRect.top),
                                     std::max<int32_t>(w->textRect.top, w->textRect.bottom - StepHeight(w)));
  const bool inPicture = w->scrollPicture && w->pageTops.size() == size_t(w->pageCount) + 1 &&
                         w->scrollPictureLast + 1 < int32_t(w->pageTops.size()) &&
                         scroll >= w->pageTops[size_t(w->scrollPictureFirst)] &&
                         scroll + w->textHeight <= w->pageTops[size_t(w->scrollPictureLast) + 1];
  PlaceCursorInView(w, scroll, windowY, inPicture);
  return 1;
}

int RepaintAll(WrxWindow* w) {
  DropScrollPicture(w);
  w->paintScope = 3;
  PaintWrx(w);
  return 1;
}

// Draws pages first..last into a picture of their own, as the view draws
// them; false when the picture cannot be made.
bool DrawScrollPicture(WrxWindow* w, int32_t first, int32_t last) {
  int32_t pageWidth = 0;
  for (int32_t p = first; p <= last; ++p) pageWidth = std::max(pageWidth, SectionPageBox(w, PageSection(w, p)).width);
  const int32_t top = w->pageTops[size_t(first)];
  const int32_t height = std::max<int32_t>(w->pageTops[size_t(last) + 1] - top, w->textHeight) + 1;
  const int32_t width = std::max<int32_t>(w->textRect.left + pageWidth, w->textRect.right) + 1;
  HDC memory = CreateCompatibleDC(w->dc);
  HBITMAP picture = memory ? CreateCompatibleBitmap(w->dc, width, height) : nullptr;
  if (!picture) {
    if (memory) DeleteDC(memory);
    return false;
  }
  HGDIOBJ oldPicture = SelectObject(memory, picture);
  HBRUSH brush = w->backColor == 0xFFFFFF ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)) : CreateSolidBrush(w->backColor);
  const RECT all{0, 0, width, height};
  FillRect(memory, &all, brush);
  if (w->backColor != 0xFFFFFF) DeleteObject(brush);
  SetBkMode(memory, GetBkMode(w->dc));
  SetTextAlign(memory, GetTextAlign(w->dc));
  SetWindowOrgEx(memory, 0, w->textRect.top + top, nullptr);
  // Every painting value points at the picture while it is drawn.
  HDC screen = w->dc;
  const int32_t scroll = w->vScrollPos, textHeight = w->textHeight, offset = w->hOffset;
  const RECT textRect = w->textRect;
  w->dc = memory;
  w->vScrollPos = top;
  w->textHeight = height - 1;
  w->hOffset = 0;
  w->textRect.right = width;
  w->textFrameCount = 0;
  ClearPictSlots(w, 0);
  w->offScreen = 1;
  BuildScreenLines(w, -1);
  w->offScreen = 0;
  w->dc = screen;
  w->vScrollPos = scroll, w->textHeight = textHeight, w->hOffset = offset, w->textRect = textRect;
  // The frames stay those of the pages drawn, which hold the view.
  SelectObject(memory, oldPicture);
  DeleteDC(memory);
  DropScrollPicture(w);
  w->scrollPicture = picture;
  w->scrollPictureFirst = first, w->scrollPictureLast = last;
  ++w->scrollPictureBuilds;
  return true;
}

}  // namespace

int PageSmoothScroll(WrxWindow* w, int32_t distance) {
  if (!w->scrollPicturePrepared) {
    w->scrollPicturePrepared = 1;
    return RepaintAll(w);
  }
  // A background picture shows through the text: the view draws it whole.
  if (!w->arg.pageMode || w->pageCount <= 0 || !w->hwnd || !w->dc || !w->paintOn || !w->open || w->preview ||
      w->backgroundPicture || !IsWindowVisible(w->hwnd) || w->pageTops.size() != size_t(w->pageCount) + 1)
    return RepaintAll(w);
  // The pages around the window's middle: the one before joins in the upper
  // half of a page, the one after in the lower.
  const int32_t middle = w->vScrollPos + w->textHeight / 2;
  const int32_t page = std::clamp(wrxpage::PageAtY(w->pageTops, middle), 0, w->pageCount - 1);
  const int32_t pageTop = w->pageTops[size_t(page)], pageHeight = w->pageTops[size_t(page) + 1] - pageTop;
  int32_t first = page, last = page;
  if (middle < pageTop + pageHeight / 2 && page > 0)
    first = page - 1;
  else if (page + 1 < w->pageCount)
    last = page + 1;
  // A window taller than the pages around it is drawn whole.
  if (w->vScrollPos < w->pageTops[size_t(first)] || w->vScrollPos + w->textHeight > w->pageTops[size_t(last) + 1])
    return RepaintAll(w);
  HideWrxCaret(w);
  if (w->scrollPicture && (w->scrollPictureFirst != first || w->scrollPictureLast != last)) DropScrollPicture(w);
  if (!w->scrollPicture && !DrawScrollPicture(w, first, last)) return RepaintAll(w);
  HDC memory = CreateCompatibleDC(w->dc);
  if (!memory) return RepaintAll(w);
  HGDIOBJ oldPicture = SelectObject(memory, w->scrollPicture);
  BITMAP size{};
  GetObjectA(w->scrollPicture, sizeof size, &size);
  SetViewportOrgEx(w->dc, 0, 0, nullptr);
  SetWindowOrgEx(w->dc, 0, 0, nullptr);
  const int32_t fromX = w->textRect.left + w->hOffset, fromY = w->vScrollPos - w->pageTops[size_t(first)];
  const int32_t width = std::clamp<int32_t>(size.bmWidth - fromX, 0, w->textRect.right - w->textRect.left);
  const int32_t height = std::clamp<int32_t>(size.bmHeight - fromY, 0, w->textRect.bottom - w->textRect.top);
  BitBlt(w->dc, w->textRect.left, w->textRect.top, width, height, memory, fromX, fromY, SRCCOPY);
  ForgetDrawnPage(w);
  SelectObject(memory, oldPicture);
  DeleteDC(memory);
  // Beyond the picture: the background.
  HBRUSH brush = CreateSolidBrush(w->backColor);
  const RECT right{w->textRect.left + width, w->textRect.top, w->textRect.right, w->textRect.bottom};
  const RECT below{w->textRect.left, w->textRect.top + height, w->textRect.left + width, w->textRect.bottom};
  if (right.left < right.right) FillRect(w->dc, &right, brush);
  if (below.top < below.bottom) FillRect(w->dc, &below, brush);
  DeleteObject(brush);
  SetWindowOrgEx(w->dc, w->hOffset, w->vScrollPos, nullptr);
  PlaceEmbeddedControls(w);
  UpdateStatusLine(w);
  if (distance == 0) DrawRuler(w, 1);  // a sideways scroll moves the ruler's scale
  SetScrollBarPos(w);
  SetCaretToCursor(w);
  ShowWrxCaret(w);
  w->paintScope = 3;
  w->lastPaintLine = w->curLine, w->lastPaintCol = w->curCol, w->lastPaintPage = w->currentPage;
  w->motion = 0;
  return 1;
}

int PageScrollLineDown(WrxWindow* w) {
  w->motion = 1;
  if (w->pageCount <= 0 || !ScrollViewTo(w, w->vScrollPos + StepHeight(w))) return 1;
  return PageSmoothScroll(w, StepHeight(w));
}

int PageScrollLineUp(WrxWindow* w) {
  w->motion = 2;
  if (w->pageCount <= 0 || !ScrollViewTo(w, w->vScrollPos - StepHeight(w))) return 1;
  return PageSmoothScroll(w, -StepHeight(w));
}

namespace {

// The view's left edge moved to offset, kept within the page; false when
// it is there already.
bool MoveSideways(WrxWindow* w, int32_t offset) {
  const int32_t room = std::max(0, GetPageWidthPixels(w) - w->textWidth);
  offset = std::clamp(offset, 0, room);
  if (offset == w->hOffset) return false;
  w->hOffset = offset;
  ClearPictSlots(w, 0);
  SyncWindowOrigin(w);
  return true;
}

int ScrollSideways(WrxWindow* w, int32_t offset, int byPage) {
  w->rememberedX = -1;
  if (!MoveSideways(w, offset)) return 1;
  if (byPage) return RepaintAll(w);
  return PageSmoothScroll(w, 0);
}

}  // namespace

int PageScrollLeft(WrxWindow* w, int byPage) {
  return ScrollSideways(w, w->hOffset - std::max(1, w->textWidth / (byPage ? 2 : 8)), byPage);
}

int PageScrollRight(WrxWindow* w, int byPage) {
  if (GetPageWidthPixels(w) <= w->textWidth) return 1;
  return ScrollSideways(w, w->hOffset + std::max(1, w->textWidth / (byPage ? 2 : 8)), byPage);
}

namespace {

// A character's width on the screen; past the line's end a blank of the
// default font.
int32_t CharWidthAt(WrxWindow* w, int32_t line, int32_t col) {
  if (col < 0) return 0;
  if (col >= w->lines[line]->length) return std::max(1, w->fonts[0].widths ? int32_t(w->fonts[0].widths[uint8_t(' ')]) : 1);
  return std::max(0, GetColumnX(w, col + 1, line, 0) - GetColumnX(w, col, line, 0));
}

int KeepSideways(WrxWindow* w, int32_t offset) {
  if (!MoveSideways(w, offset)) return 1;
  w->paintScope = 3;
  return 1;
}

}  // namespace

int PageKeepCursorRight(WrxWindow* w) {
  if (w->curLine < 0 || w->curLine >= w->lineCount) return 1;
  const int32_t x = GetColumnX(w, w->curCol, w->curLine, 0);
  const int32_t width = CharWidthAt(w, w->curLine, w->curCol);
  // On to the next line's start: the view goes back as far as it may.
  if (x < w->hOffset) return KeepSideways(w, x + width - w->textWidth);
  if (x + width <= w->hOffset + w->textWidth) return 1;
  // A character's width at a time; farther only when the cursor jumped.
  return KeepSideways(w, std::max(w->hOffset + width, x + width - w->textWidth));
}

int PageKeepCursorLeft(WrxWindow* w) {
  if (w->curLine < 0 || w->curLine >= w->lineCount) return 1;
  const int32_t x = GetColumnX(w, w->curCol, w->curLine, 0);
  const int32_t width = CharWidthAt(w, w->curLine, w->curCol - 1);
  // Back to the previous line's end: its last character comes on view.
  if (x + CharWidthAt(w, w->curLine, w->curCol) > w->hOffset + w->textWidth)
    return KeepSideways(w, x + CharWidthAt(w, w->curLine, w->curCol) - w->textWidth);
  if (x - width >= w->hOffset) return 1;
  return KeepSideways(w, std::min(w->hOffset - width, x - width));
}
