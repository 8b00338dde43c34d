// Keys and the mouse of a control window: cursor motion through the lines,
// scrolling, selection with Shift and the mouse, the mouse cursor's shape,
// the cursor anchor kept across scroll-bar scrolling, and a few string
// routines. Every motion ends with a repaint; page-mode motions move by lines
// until page-mode scrolling joins.
#include "wrx/wrx_block.h"
#include "core/text1252.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Motions clamp the cursor column to this value, so even an unwrapped line, where the cursor may
// stand past the text, never takes a column beyond it.
constexpr int32_t kMaxColumn = WRX_MAXLINELEN - 1;  // 2045

// Indexes the line table without a check: callers pass a line from 0 to lineCount - 1.
int32_t Length(const WrxWindow* w, int32_t line) { return w->lines[line]->length; }

// A column before the start or at or past the end reads as 0, so loops that probe one column
// beyond a line's text get a value instead of running off it.
uint8_t CharAt(const WrxWindow* w, int32_t line, int32_t col) {
  const WrxLine* l = w->lines[line];
  return col >= 0 && col < l->length ? uint8_t(l->text[col]) : 0;
}


// The last column a motion may reach on a line.
int32_t EndColumn(const WrxWindow* w, int32_t line) {
  const int32_t n = std::min(Length(w, line), kMaxColumn);
  // With word wrap the cursor stops on the last character (length 5 gives column 4); without it,
  // it stops one past the end (column 5). An empty line gives 0 either way.
  return w->arg.wordWrap ? std::max(0, n - 1) : n;
}

// rememberedX caches the pixel x that vertical motions aim for; -1 means it is not set. Sideways
// motions reset it, so a run of ups and downs keeps one x across short lines.
int32_t DesiredX(WrxWindow* w) {
  if (w->rememberedX < 0) w->rememberedX = GetColumnX(w, w->curCol, w->curLine, 0);
  return w->rememberedX;
}

// Turns an x back into a column on another line. Past the end of an unwrapped line it counts
// blanks of font 0: with the text ending at x 200, a space 5 wide and x 223, the column is length
// + 23 / 5 = length + 4.
int32_t ColumnAtX(WrxWindow* w, int32_t line, int32_t x) {
  int32_t col = XToColumn(w, x, line);
  const int32_t length = Length(w, line);
  if (!w->arg.wordWrap && x >= GetColumnX(w, length, line, 0)) {
    // Past the end of an unwrapped line: columns of blanks of font 0.
    const int32_t space = std::max(1, w->fonts[0].widths ? w->fonts[0].widths[uint8_t(' ')] : 1);
    col = length + (x - GetColumnX(w, length, line, 0)) / space;
  }
  // A wrapped line keeps the cursor on a character, so the column may not pass length - 1.
  if (w->arg.wordWrap) col = std::clamp(col, 0, std::max(0, length - 1));
  return std::clamp(col, 0, kMaxColumn);
}

void Repaint(WrxWindow* w, int scope) {
  // The block's end follows the cursor (the paint does it too, but a window
  // off the screen is not painted).
  if (w->selecting && w->hilight) w->hlLastLine = w->curLine, w->hlLastCol = w->curCol;
  // A full repaint (scope 3) that is already pending is never narrowed by a later, smaller scope.
  if (w->paintScope != 3) w->paintScope = scope;
  w->paintByCommand = 1;
  PaintWrx(w);
}

// The line that is on the last row the window shows whole.
int32_t LastShownLine(WrxWindow* w) {
  // Adds row heights from the first shown line until they pass the text area's height (taken as at
  // least 1). The line that overflowed is not whole, so the one before it is returned. With a
  // height of 100 and rows of 30, the fourth row brings the sum to 120, and firstLine + 2 comes
  // back.
  int32_t used = 0, line = w->firstLine;
  for (; line < w->lineCount; ++line) {
    used += GetLineHeight(w, line);
    if (used > std::max<int32_t>(w->textRect.bottom - w->textRect.top, 1)) break;
  }
  // The clamp keeps the answer at or after firstLine even when that line alone is taller than the
  // window.
  return std::clamp(line - 1, w->firstLine, w->lineCount - 1);
}

void SetFirstLine(WrxWindow* w, int32_t first) {
  // A change of the first line repaints the whole window and drops the tall-line offset, which
  // belongs to the line that was first before.
  first = std::clamp(first, 0, w->lineCount - 1);
  if (first != w->firstLine) {
    w->paintScope = 3;
    w->tallLine = -1, w->tallLineOffset = 0;
  }
  w->firstLine = first;
  // curRow is always derived from curLine and firstLine, so it is kept in step here.
  w->curRow = w->curLine - w->firstLine;
}

// Keeps the cursor line inside the window by scrolling one line at a time.
void FollowCursor(WrxWindow* w) {
  if (w->curLine < w->firstLine)
    SetFirstLine(w, w->curLine);
  else if (w->curLine - w->firstLine >= w->linesPerWindow)
    SetFirstLine(w, w->curLine - w->linesPerWindow + 1);
  w->curRow = w->curLine - w->firstLine;
}

// Advances one character and moves to column 0 of the next line at a line's end; empty lines are
// passed through the same way. It returns false, leaving line and col as they were, only at the
// last character of the last line.
bool StepForward(const WrxWindow* w, int32_t& line, int32_t& col) {
  if (col + 1 < Length(w, line)) return ++col, true;
  if (line + 1 >= w->lineCount) return false;
  ++line, col = 0;
  return true;
}

// GetKeyState sets the high bit, which makes the value negative, while the key is down.
bool Shifted() { return GetKeyState(VK_SHIFT) < 0; }

// The module of the running program, from which SetMouseCursor loads its "Hyperlink" cursor.
HINSTANCE CursorModule() { return GetModuleHandleA(nullptr); }

}  // namespace

// Goes through the hooks table, so a host that replaced the beep hook hears its own sound; the
// default calls MessageBeep.
void WrxBeep(WrxWindow*) { g_wrxHooks.beep(0); }

// Highlight kind 2 is the character block that Shift and the mouse make. Shift held opens one at
// the cursor unless it is already open. A move without Shift drops it and repaints the whole
// window.
int BeginShiftSelect(WrxWindow* w) {
  if (w->pictureSelected && w->hilight) w->hilight = 0;
  if (Shifted()) {
    if (w->hilight != 2) {
      w->hilight = 2;
      w->hlFirstLine = w->hlLastLine = w->curLine;
      w->hlFirstCol = w->hlLastCol = w->curCol;
    }
    w->selecting = 1;
  } else if (w->hilight == 2) {
    w->hilight = 0;
    w->selecting = 0;
    w->paintScope = 3;
  }
  w->pictureSelected = 0;
  // The cursor moves away from where the pending input font applied, so it is forgotten.
  w->inputFont = -1;
  return 1;
}

// Runs after the motion. The block is first fitted to table cells, and a block that has shrunk to
// nothing (the same line and column at both ends) is removed and the window redrawn.
int EndShiftSelect(WrxWindow* w) {
  w->selecting = 0;
  if (w->hilight == 2) {
    AdjustBlockToCells(w);
    if (w->hilight == 2 && w->hlFirstLine == w->hlLastLine && w->hlFirstCol == w->hlLastCol) {
      w->hilight = 0;
      Repaint(w, 3);
    }
  }
  return 1;
}

int CursorUp(WrxWindow* w) {
  // The comma operator still sets the remembered x before the page-mode step, so a later move
  // outside page mode keeps the same target.
  if (w->arg.pageMode && w->pageCount > 0) return DesiredX(w), PageLineUp(w);
  const int32_t x = DesiredX(w);
  // On the first line, up does nothing, and the column stays as it was.
  if (w->curLine == 0) return 1;
  --w->curLine;
  FollowCursor(w);
  w->curCol = ColumnAtX(w, w->curLine, x);
  // motion records the direction of the move: 2 here as for the other backward moves, and 1 for
  // the forward ones.
  w->motion = 2;
  return 1;
}

int CursorDown(WrxWindow* w) {
  if (w->arg.pageMode && w->pageCount > 0) return DesiredX(w), PageLineDown(w);
  const int32_t x = DesiredX(w);
  if (w->curLine + 1 >= w->lineCount) return 1;
  ++w->curLine;
  FollowCursor(w);
  w->curCol = ColumnAtX(w, w->curLine, x);
  w->motion = 1;
  return 1;
}

int CursorLeft(WrxWindow* w) {
  // In page mode with pages laid out and wrapping on, the character step is left to the page view.
  if (w->arg.pageMode && w->pageCount > 0 && w->arg.wordWrap) return PageCharLeft(w);
  w->rememberedX = -1;
  w->motion = 2;
  if (w->curCol > 0) {
    // The min pulls back a column that was past the limit; for example, one left by unwrapped
    // typing.
    w->curCol = std::min(w->curCol - 1, kMaxColumn);
    return 1;
  }
  // Only wrapped text continues onto the previous line, landing on that line's last character; an
  // unwrapped line stops at column 0.
  if (!w->arg.wordWrap || w->curLine == 0) return 1;
  --w->curLine;
  w->curCol = std::max(0, Length(w, w->curLine) - 1);
  FollowCursor(w);
  return 1;
}

int CursorRight(WrxWindow* w) {
  if (w->arg.pageMode && w->pageCount > 0 && w->arg.wordWrap && w->curCol < kMaxColumn) return PageCharRight(w);
  w->rememberedX = -1;
  w->motion = 1;
  if (w->curCol >= kMaxColumn) return 1;
  // An unwrapped line lets the cursor go on past its text, up to kMaxColumn.
  if (!w->arg.wordWrap) {
    ++w->curCol;
    return 1;
  }
  const int32_t length = Length(w, w->curLine);
  if (w->curCol + 1 < length) {
    ++w->curCol;
  } else if (w->curLine + 1 < w->lineCount) {
    ++w->curLine;
    w->curCol = 0;
    FollowCursor(w);
  } else if (length > 0 && CharAt(w, w->curLine, length - 1) != w->paraEnd) {
    w->curCol = length;  // after the last character of the document
  }
  return 1;
}

int LineBegin(WrxWindow* w) {
  w->rememberedX = -1;
  w->curCol = 0;
  w->motion = 2;
  return 1;
}

int LineEnd(WrxWindow* w) {
  w->rememberedX = -1;
  // On an empty line, End changes neither the column nor the motion.
  if (Length(w, w->curLine) == 0) return 1;
  w->curCol = EndColumn(w, w->curLine);
  w->motion = 1;
  return 1;
}

int CtrlUp(WrxWindow* w) {
  // The first press goes to the start of the line; a second press, from column 0, moves up a line.
  if (w->curCol > 0) {
    w->curCol = 0;
    w->motion = 2;
    return 1;
  }
  return CursorUp(w);
}

// Goes to the start of the next line; on the last line it goes to that line's end column instead.
int CtrlDown(WrxWindow* w) {
  w->rememberedX = -1;
  w->motion = 1;
  if (w->curLine + 1 < w->lineCount) {
    ++w->curLine;
    w->curCol = 0;
    FollowCursor(w);
  } else {
    w->curCol = EndColumn(w, w->curLine);
  }
  return 1;
}

int FileBegin(WrxWindow* w) {
  w->rememberedX = -1;
  w->curCol = 0;
  w->motion = 2;
  // line is 1-based, as JumpToLine expects.
  int32_t line = 1;
  if (w->arg.pageMode && w->hdrFtrEdit) {
    // The first page's header text: its delimiter line takes no typing.
    w->currentPage = 0;
    line = 2;
  } else if (w->arg.pageMode) {
    while (line <= w->lineCount && IsHdrFtrLine(w, line - 1)) ++line;
  }
  return JumpToLine(w, line);
}

int FileEnd(WrxWindow* w) {
  w->rememberedX = -1;
  w->motion = 1;
  w->curLine = w->lineCount - 1;
  w->curCol = EndColumn(w, w->curLine);
  // The end column is saved and set again after the jump, which repaints in between, so the cursor
  // ends at the line's end whatever the repaint leaves there.
  const int32_t col = w->curCol;
  JumpToLine(w, w->lineCount);
  w->curCol = col;
  return 1;
}

int NextWord(WrxWindow* w) {
  w->rememberedX = -1;
  int32_t line = w->curLine, col = w->curCol;
  // A blank, a paragraph mark or a line end sets blankSeen, and the scan stops on the first other
  // character after one. In "ab cd" from column 0 it passes b, sees the space, and stops at column
  // 3.
  bool blankSeen = false;
  for (;;) {
    const int32_t l = line, c = col;
    if (!StepForward(w, line, col)) {
      // At the end of the document the last character reached is kept.
      line = l, col = c;
      break;
    }
    if (line != l) blankSeen = true;  // a line end separates words
    const uint8_t ch = CharAt(w, line, col);
    if (IsBlankChar(ch) || ch == w->paraEnd) {
      blankSeen = true;
      continue;
    }
    if (blankSeen) break;
  }
  w->curCol = col;
  w->motion = 1;
  const int32_t keep = col;
  // The line is given 1-based, and the column is put back after the jump.
  JumpToLine(w, line + 1);
  w->curCol = keep;
  return 1;
}

int PrevWord(WrxWindow* w) {
  w->rememberedX = -1;
  w->motion = 2;
  // Starts one left of the cursor, skips blanks back, then a run of non-blanks, and stops on the
  // blank before it. In "ab  cd" from column 4 it passes the two spaces, b and a, ends at -1, and
  // the cursor goes to column 0.
  int32_t line = w->curLine, col = w->curCol - 1;
  bool nonBlankSeen = false;
  for (;;) {
    if (col < 0) {
      if (nonBlankSeen || line == 0) {
        col = -1;
        break;
      }
      --line;
      col = Length(w, line) - 1;
      continue;
    }
    const uint8_t ch = CharAt(w, line, col);
    const bool blank = IsBlankChar(ch) || ch == w->paraEnd;
    if (!blank)
      nonBlankSeen = true;
    else if (nonBlankSeen)
      break;
    --col;
  }
  w->curLine = line;
  // col is the blank before the word (or -1), so the word starts one further on.
  w->curCol = std::max(0, col + 1);
  FollowCursor(w);
  return 1;
}

int PrevTabChar(WrxWindow* w) {
  w->rememberedX = -1;
  const int32_t length = Length(w, w->curLine);
  int32_t col = std::clamp(w->curCol, 0, std::max(0, length - 1));
  // A cursor already on a tab steps off it first, so the tab before is found and not the same one.
  if (CharAt(w, w->curLine, col) == WRX_TAB) --col;
  while (col > 0 && CharAt(w, w->curLine, col) != WRX_TAB) --col;
  // Without a tab to its left, the cursor goes to column 0.
  w->curCol = std::max(0, col);
  w->motion = 2;
  return 1;
}

int PageUp(WrxWindow* w, int fromKey) {
  if (w->arg.pageMode && w->pageCount > 0) return PagePrevPage(w, WRX_CMD_PAGEUP);
  // At the top, nothing moves and the column is kept.
  if (w->curLine == 0) return 1;
  const int32_t x = DesiredX(w);
  if (w->firstLine == 0) {
    w->curLine = 0;
  } else {
    // Scrolls by the window's lines less the overlap, at least 1. With 20 lines and overlap 1,
    // firstLine 30 becomes 11 and the cursor goes from 35 to 16.
    const int32_t step = std::max(1, w->linesPerWindow - w->pageOverlap);
    // When a full step would pass the top, the view shows the top and the cursor keeps the row it
    // had on the screen.
    if (w->firstLine - step < 0) {
      SetFirstLine(w, 0);
      w->curLine = std::max(0, w->curRow);
    } else {
      SetFirstLine(w, w->firstLine - step);
      w->curLine = std::max(0, w->curLine - step);
    }
  }
  w->curCol = ColumnAtX(w, w->curLine, x);
  w->curRow = w->curLine - w->firstLine;
  w->motion = 3;
  w->paintScope = 3;
  return 1;
}

int PageDown(WrxWindow* w, int fromKey) {
  // Only a key press passes its command on to the page view; other callers pass 0.
  if (w->arg.pageMode && w->pageCount > 0) return PageNextPage(w, fromKey ? WRX_CMD_PAGEDOWN : 0);
  const int32_t x = DesiredX(w);
  const int32_t lastShown = LastShownLine(w);
  const int32_t last = w->lineCount - 1;
  if (lastShown < last) {
    const int32_t step = std::max(1, lastShown - w->pageOverlap - w->firstLine + 1);
    SetFirstLine(w, std::min(w->firstLine + step, last));
    w->curLine = std::clamp(w->curLine + step, w->firstLine, last);
  } else if (!fromKey) {
    SetFirstLine(w, last);
    w->curLine = last;
  } else {
    return 1;
  }
  w->curCol = ColumnAtX(w, w->curLine, x);
  w->curRow = w->curLine - w->firstLine;
  w->motion = 4;
  w->paintScope = 3;
  return 1;
}

namespace {

// A sixth of the window: one step inside a line taller than the window.
int32_t TallStep(const WrxWindow* w) { return std::max<int32_t>(1, (w->textRect.bottom - w->textRect.top) / 6); }

// A window of no height (hidden or minimised) holds no line whole.
bool TallerThanWindow(WrxWindow* w, int32_t line) {
  const int32_t window = w->textRect.bottom - w->textRect.top;
  // Page mode is left out, since its lines are placed on pages and not scrolled this way.
  return !w->arg.pageMode && window > 0 && GetLineHeight(w, line) > window;
}

}  // namespace

int ScrollLineUp(WrxWindow* w) {
  // The lower part of a tall first line is scrolled back a sixth of the window at a time before
  // any line moves.
  if (TallLineShift(w) > 0) {
    w->tallLineOffset = std::max(0, w->tallLineOffset - TallStep(w));
    w->paintScope = 3;
    return 1;
  }
  if (w->firstLine == 0 && w->curLine == 0) return 1;
  w->curLine = std::max(0, w->curLine - 1);
  // SetFirstLine clamps at 0, so at the top only the cursor moves up.
  SetFirstLine(w, w->firstLine - 1);
  if (w->arg.wordWrap) w->curCol = std::clamp(w->curCol, 0, std::max(0, Length(w, w->curLine) - 1));
  return 1;
}

int ScrollLineDown(WrxWindow* w) {
  // The first line shown is taller than the window: its lower part comes
  // into view a sixth of the window at a time.
  const int32_t first = w->firstLine;
  if (TallerThanWindow(w, first)) {
    const int32_t shift = TallLineShift(w);
    const int32_t room = GetLineHeight(w, first) - (w->textRect.bottom - w->textRect.top);
    if (shift < room) {
      w->tallLine = first;
      w->tallLineOffset = std::min(room, shift + TallStep(w));
      w->paintScope = 3;
      return 1;
    }
  }
  // The last line may become the first one shown, but no further.
  if (w->firstLine >= w->lineCount - 1) return 1;
  w->curLine = std::min(w->lineCount - 1, w->curLine + 1);
  SetFirstLine(w, w->firstLine + 1);
  if (w->arg.wordWrap) w->curCol = std::clamp(w->curCol, 0, std::max(0, Length(w, w->curLine) - 1));
  return 1;
}

namespace {

int32_t WidestShown(WrxWindow* w) {
  int32_t widest = 0;
  // Takes one line more than fit in the window, so a row shown in part also counts toward the
  // width.
  const int32_t last = std::min(w->lineCount - 1, w->firstLine + w->linesPerWindow);
  for (int32_t line = w->firstLine; line <= last; ++line) widest = std::max(widest, GetLineWidth(w, line, 0, 1));
  return widest;
}

void SetHOffset(WrxWindow* w, int32_t offset) {
  // A negative offset becomes 0. A real change redraws the whole window and clears the picture
  // slots through ClearPictSlots.
  offset = std::max(0, offset);
  if (offset != w->hOffset) {
    w->hOffset = offset;
    w->paintScope = 3;
    ClearPictSlots(w, 0);
  }
}

}  // namespace

int ScrollColLeft(WrxWindow* w) {
  // The view moves left by the width of the character the cursor steps onto, in its own font;
  // avgCharWidth stands in when the font has no width table. At column 0 nothing moves.
  if (w->curCol > 0) {
    --w->curCol;
    const int id = GetCharFont(w, w->curLine, w->curCol);
    const WrxFont& f = w->fonts[id];
    SetHOffset(w, w->hOffset - (f.widths ? f.widths[CharAt(w, w->curLine, w->curCol)] : w->avgCharWidth));
  }
  return 1;
}

int ScrollColRight(WrxWindow* w) {
  const int32_t length = Length(w, w->curLine);
  int32_t width;
  if (w->curCol < length) {
    const WrxFont& f = w->fonts[GetCharFont(w, w->curLine, w->curCol)];
    width = f.widths ? f.widths[CharAt(w, w->curLine, w->curCol)] : w->avgCharWidth;
    if (!w->arg.wordWrap || w->curCol + 1 < length) ++w->curCol;
  } else {
    // Past a line's end, the step is a blank of font 0. Only an unwrapped line lets the cursor
    // follow it there.
    width = w->fonts[0].widths ? w->fonts[0].widths[uint8_t(' ')] : w->avgCharWidth;
    if (!w->arg.wordWrap) w->curCol = std::min(w->curCol + 1, kMaxColumn);
  }
  SetHOffset(w, w->hOffset + width);
  return 1;
}

int HScrollLeft(WrxWindow* w, int page) {
  // Unwrapped text scrolls by half the window ('L') or by the width of an M ('l'). Wrapped text
  // moves by half (page) or a sixth of textWidth: 300 or 100 pixels for a width of 600.
  if (!w->arg.wordWrap) return HScrollTo(w, page ? 'L' : 'l', 0);
  SetHOffset(w, w->hOffset - std::max(1, w->textWidth / (page ? 2 : 6)));
  return 1;
}

int HScrollRight(WrxWindow* w, int page) {
  if (!w->arg.wordWrap) return HScrollTo(w, page ? 'R' : 'r', 0);
  // The limit stops the scroll once the right end of the cursor's line reaches the window's right
  // edge.
  const int32_t limit = std::max(0, GetLineTextWidth(w, w->curLine) - w->textWidth);
  SetHOffset(w, std::min(limit, w->hOffset + std::max(1, w->textWidth / (page ? 2 : 6))));
  return 1;
}

int HScrollTo(WrxWindow* w, char mode, int position) {
  const int32_t range = WidestShown(w);
  const int32_t width = w->textRect.right - w->textRect.left;
  const int32_t half = std::max(1, width / 2);
  const int32_t em = w->fonts[0].widths ? std::max(1, w->fonts[0].widths[uint8_t('M')]) : w->avgCharWidth;
  int32_t offset = w->hOffset;
  switch (mode) {
    case 'L': offset -= half; break;
    case 'R': offset += half; break;
    case 'l': offset -= em; break;
    case 'r': offset += em; break;
    // Any other mode, 'T' from the thumb included, takes a position from 0 to 100 percent of the
    // scrollable width. A range of 1200, a width of 400 and 50 give an offset of 400.
    default: offset = int32_t(int64_t(range - width) * std::clamp(position, 0, 100) / 100); break;
  }
  // Whatever the mode, the offset stays between 0 and the part of the widest shown line that does
  // not fit.
  SetHOffset(w, std::clamp(offset, 0, std::max(0, range - width)));
  return 1;
}

int JumpToLine(WrxWindow* w, int32_t line) {
  line = std::clamp(line, 1, w->lineCount);
  w->curLine = line - 1;
  if (w->curLine < w->firstLine || w->curLine >= w->firstLine + w->linesPerWindow)
    SetFirstLine(w, std::max(0, w->curLine - w->linesPerWindow / 2));
  w->curRow = w->curLine - w->firstLine;
  if (w->arg.pageMode) {
    w->currentPage = std::max(0, PageOfLine(w, w->curLine));
    ScrollLineIntoView(w, w->curLine);
  }
  Repaint(w, 3);
  return 1;
}

int ScrollCursorIntoViewX(WrxWindow* w) {
  // A wrapped line that fits with no offset never needs a sideways scroll.
  if (w->arg.wordWrap && w->hOffset == 0 && GetLineTextWidth(w, w->curLine) <= w->textWidth) return 1;
  // A hidden window is left alone, as is one in the middle of scroll-bar scrolling, where
  // anchorValid is 0 until the anchor is restored.
  if (!IsWindowVisible(w->hwnd) || !w->anchorValid) return 1;
  const int32_t x = GetColumnX(w, w->curCol, w->curLine, 0);
  if (x >= w->hOffset && x <= w->hOffset + w->textWidth) return 1;
  const int32_t half = std::max(1, w->textWidth / 2);
  // The view moves in steps of half a window: with x 1000 and a half of 300, the offset becomes
  // 600, so the cursor lands in the window's second half.
  SetHOffset(w, std::max(0, (x / half - 1) * half));
  return 1;
}

int MouseToLineCol(WrxWindow* w, LPARAM position, int pageFlag) {
  // The coordinates are read as signed, so a pointer left of or above the client area gives
  // negative values.
  const int32_t cx = short(LOWORD(position)), cy = short(HIWORD(position));
  w->mouseX = cx, w->mouseY = cy;
  const RECT& t = w->textRect;
  if (cx < t.left)
    w->mouseEdge = 'L';
  else if (cx >= t.right)
    w->mouseEdge = 'R';
  else if (cy < t.top)
    w->mouseEdge = 'T';
  else if (cy >= t.bottom)
    w->mouseEdge = 'B';
  else
    w->mouseEdge = ' ';
  // A pointer left of the text area is taken at its left edge; the horizontal offset makes x a
  // position in the text, and in page mode the vertical scroll does the same for y.
  const int32_t x = std::max<int32_t>(cx, t.left) - t.left + w->hOffset;
  const int32_t y = cy + (w->arg.pageMode ? w->vScrollPos : 0);
  int32_t line = std::clamp(YToLine(w, x, y), 0, w->lineCount - 1);
  // A point below the last line counts as the bottom edge, so a drag there scrolls on like one
  // outside the window.
  if (w->mouseEdge == ' ' && !w->arg.pageMode && line == w->lineCount - 1 &&
      y >= CalcLineY(w, line) + GetLineHeight(w, line))
    w->mouseEdge = 'B';
  int32_t col;
  const int32_t length = Length(w, line);
  // Left of the line's first column, the cursor goes to column 0.
  if (x < GetColumnX(w, -1, line, 0)) {
    col = 0;
  } else {
    col = XToColumn(w, x, line);
    if (col < length) {
      const WrxFont& f = w->fonts[GetCharFont(w, line, col)];
      // Past the x that GetColumnX gives for the column with flag 1, the cursor goes after the
      // character; a picture is never split this way.
      if (!(f.style & wrxfmt::kPictureStyle) && x > GetColumnX(w, col, line, 1)) ++col;
    } else {
      col = length;
    }
  }
  int32_t cap = length;
  // Not past a line's paragraph or cell mark: past a cell mark is the next cell.
  if (w->arg.wordWrap && length > 0 &&
      (CharAt(w, line, length - 1) == w->paraEnd || CharAt(w, line, length - 1) == w->cellEnd))
    cap = length - 1;
  w->mouseLine = line;
  // A column past the line's end is cut back to the cap, so it never lies beyond the line's text.
  w->mouseCol = std::clamp(col, 0, std::max(0, cap));
  return 1;
}

namespace {

// Whether client x lies between the paragraph's left and right indents in
// the frame (or column) that holds the line: where text can be typed.
bool WithinIndents(WrxWindow* w, int32_t line, int32_t clientX) {
  const WrxLine* l = w->lines[line];
  // Unwrapped lines run on past the window's edge.
  if (!w->arg.wordWrap || l->para < 0 || size_t(l->para) >= w->paras.size()) return true;
  const wrxfmt::WrxParaRecord& p = w->paras[size_t(l->para)];
  // Indents are in twips, 1440 to the inch, and are turned into pixels at the screen's resolution
  // (96 when none is known): a left indent of 720 at 96 dpi is 48 pixels.
  const int32_t res = w->resX > 0 ? w->resX : 96;
  const int32_t x = clientX - w->textRect.left + w->hOffset;
  // frameLeft is where the frame or column holding the line begins, in the same coordinates as x.
  const int32_t frameLeft = GetColumnX(w, -1, line, 0) - LineStartX(w, line);
  return x >= frameLeft + MulDiv(p.leftIndent, res, 1440) &&
         x < frameLeft + GetLineTextWidth(w, line) - MulDiv(p.rightIndent, res, 1440);
}

}  // namespace

int SetMouseCursor(WrxWindow* w, LPARAM position, int buttonUp) {
  // While a button is down, a drag of an object has its own cursor, and that cursor wins.
  if (!buttonUp) {
    if (HCURSOR drag = DragObjectCursor(w, short(LOWORD(position)), short(HIWORD(position)))) {
      SetCursor(drag);
      return 1;
    }
  }
  MouseToLineCol(w, position, 0);
  LPCSTR shape = IDC_ARROW;
  HINSTANCE module = nullptr;
  const int32_t line = w->mouseLine, col = w->mouseCol;
  const bool onChar = col < Length(w, line);
  const int id = onChar ? GetCharFont(w, line, col) : 0;
  // Link text shows the program's "Hyperlink" cursor, or IDC_HAND if it cannot be loaded.
  if (!buttonUp && onChar && IsLinkFont(w, id)) {
    shape = "Hyperlink";
    module = CursorModule();
  } else if (!w->arg.readOnly && w->mouseEdge == ' ') {
    const WrxFont& f = w->fonts[id];
    // Outside the indents, over a protected font (style bit 0x200 while protection is on) or over
    // a picture, the arrow stays. A read-only window, or a pointer over an edge, keeps the arrow
    // too.
    if (!WithinIndents(w, line, short(LOWORD(position))) || (w->protection && (f.style & 0x200)) ||
        (onChar && (f.style & wrxfmt::kPictureStyle)))
      shape = IDC_ARROW;
    else
      shape = IDC_IBEAM;
  }
  HCURSOR cursor = module ? LoadCursorA(module, shape) : LoadCursorA(nullptr, shape);
  if (!cursor) cursor = LoadCursorA(nullptr, module ? IDC_HAND : IDC_ARROW);
  SetCursor(cursor);
  return 1;
}

int WrxButtonDown(WrxWindow* w, UINT msg, WPARAM wp, LPARAM lp) {
  // Focus is taken first, so the keys that follow come to this window.
  if (GetFocus() != w->hwnd) SetFocus(w->hwnd);
  // A cursor anchor left pending by scroll-bar scrolling is settled before the click places the
  // cursor.
  RestoreCursorAnchor(w, 0);
  MouseToLineCol(w, lp, 1);
  const bool shift = (wp & MK_SHIFT) != 0;
  if (msg == WM_LBUTTONDOWN) {
    // Shift with a character block already open extends it from the click; any other left click
    // clears the highlight.
    if (shift && w->hilight == 2) {
      w->selecting = 1;
    } else if (w->hilight) {
      w->hilight = 0;
      w->paintScope = 3;
    }
  }
  w->curLine = w->mouseLine;
  w->curCol = w->mouseCol;
  w->curRow = w->curLine - w->firstLine;
  w->rememberedX = -1;
  w->pressX = short(LOWORD(lp)), w->pressY = short(HIWORD(lp));
  w->dragStarted = 0;
  // The press point and this anchor are where a drag starts its block.
  w->anchorLine = w->curLine, w->anchorCol = w->curCol;
  // A picture under the pointer is selected as one character.
  const int32_t col = w->curCol;
  if (!w->arg.readOnly && !w->hilight && col < Length(w, w->curLine)) {
    const WrxFont& f = w->fonts[GetCharFont(w, w->curLine, col)];
    // A picture in a line that does not belong to a frame is selected as a block of one character,
    // from its column to the next.
    if ((f.style & wrxfmt::kPictureStyle) && !w->lines[w->curLine]->frame) {
      w->hilight = 2;
      w->hlFirstLine = w->hlLastLine = w->curLine;
      w->hlFirstCol = col, w->hlLastCol = col + 1;
      w->pictureSelected = 1;
    }
  }
  if (msg == WM_LBUTTONDOWN) {
    const bool onPicture = w->pictureSelected && w->hilight == 2;
    // The handles come up only for a picture just selected; font 0 is passed otherwise.
    ShowPictHandles(w, onPicture ? GetCharFont(w, w->curLine, col) : 0, w->curLine, col);
  }
  Repaint(w, 2);
  return 1;
}

int MouseDragSelect(WrxWindow* w, WPARAM keys, LPARAM position) {
  const int32_t cx = short(LOWORD(position)), cy = short(HIWORD(position));
  if (!w->dragStarted) {
    const int32_t dx = std::abs(cx - w->pressX), dy = std::abs(cy - w->pressY);
    // Moves within a quarter of a character's width and an eighth of a line's height are not a
    // drag; with widths of 8 and a height of 16, both limits are 2 pixels.
    if (dx <= std::max(1, w->avgCharWidth / 4) && dy <= std::max(1, (w->charHeight + w->extLeading) / 8)) return 1;
    w->dragStarted = 1;
    if (!w->hilight || !w->selecting) {
      // The right button alone starts kind 1, the kind ToggleLineBlock makes; otherwise a
      // character block begins at the press.
      w->hilight = (keys & MK_RBUTTON) && !(keys & MK_LBUTTON) ? 1 : 2;
      w->hlFirstLine = w->anchorLine, w->hlFirstCol = w->anchorCol;
      w->hlLastLine = w->anchorLine, w->hlLastCol = w->anchorCol;
      w->selecting = 1;
    }
    // Capture keeps the mouse messages coming when the pointer leaves the window.
    SetCapture(w->hwnd);
  }
  const int button = (keys & MK_RBUTTON) && !(keys & MK_LBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  // Outside the text area the view scrolls one step per round, until another
  // mouse message waits, the button is up, or a step moves nothing.
  for (long round = 0;; ++round) {
    MouseToLineCol(w, position, 1);
    const char edge = w->mouseEdge;
    bool moved = false;
    if (edge != ' ' && edge != 0) {
      const int32_t first = w->firstLine, off = w->hOffset, line = w->curLine, col = w->curCol;
      const int32_t lineHeight = std::max<int32_t>(1, w->charHeight + w->extLeading);
      switch (edge) {
        case 'L': ScrollColLeft(w); break;
        case 'R': ScrollColRight(w); break;
        case 'T':
          // A pointer a whole line or more beyond the top or bottom scrolls a page per round; a
          // nearer one scrolls a line.
          if (w->textRect.top - w->mouseY >= lineHeight)
            PageUp(w, 0);
          else
            ScrollLineUp(w);
          break;
        case 'B':
          if (w->mouseY - w->textRect.bottom >= lineHeight)
            PageDown(w, 0);
          else
            ScrollLineDown(w);
          break;
      }
      // moved reports whether the step changed the view or the cursor; a step that changed nothing
      // ends the loop.
      moved = first != w->firstLine || off != w->hOffset || line != w->curLine || col != w->curCol;
      MouseToLineCol(w, position, 1);
    }
    w->curLine = w->mouseLine;
    w->curCol = w->mouseCol;
    FollowCursor(w);
    w->selecting = 1;
    Repaint(w, 5);
    if (edge == ' ' || edge == 0 || !moved) break;
    MSG m;
    // A waiting mouse message ends the loop, so each new pointer position gets handled.
    if (PeekMessageA(&m, w->hwnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE | PM_NOYIELD)) break;
    if (GetKeyState(button) >= 0) break;
    // A cap on rounds ends the loop even if the view keeps moving.
    if (round > w->lineCount + 100000) break;
  }
  return 1;
}

int SelectWord(WrxWindow* w) {
  const int32_t line = w->curLine;
  const int32_t length = Length(w, line);
  // An empty line has no word, and 0 tells the caller nothing was selected.
  if (length == 0) return 0;
  auto ends = [w](uint8_t c) {
    return c == WRX_TAB || c == w->paraEnd || c == w->cellEnd || c == WRX_PAGEBREAK || c == WRX_COLBREAK ||
           c == WRX_SECTBREAK;
  };
  int32_t at = std::clamp(w->curCol, 0, length - 1);
  // The start runs back to just after a blank. The end runs forward to a blank or to a tab, mark
  // or break, and then takes any spaces that follow.
  int32_t begin = at;
  while (begin > 0 && !IsBlankChar(CharAt(w, line, begin - 1))) --begin;
  int32_t end = at;
  while (end < length && !IsBlankChar(CharAt(w, line, end)) && !ends(CharAt(w, line, end))) ++end;
  while (end < length && CharAt(w, line, end) == ' ') ++end;
  // On the last line the block stops before the last character. For "one two" with the cursor at
  // 5, the block runs from 4 to 6 and not 7.
  if (line == w->lineCount - 1) end = std::min(end, std::max(0, length - 1));
  if (end <= begin) return 0;
  w->hilight = 2;
  w->hlFirstLine = w->hlLastLine = line;
  w->hlFirstCol = begin, w->hlLastCol = end;
  w->curCol = end;
  w->selecting = 0;
  Repaint(w, 3);
  return 1;
}

int ToggleLineBlock(WrxWindow* w) {
  // Kinds cycle: the first press opens a block at the line's start, the second fixes its end, and
  // the third removes it.
  if (w->hilight && w->selecting) {
    w->selecting = 0;
  } else if (w->hilight) {
    w->hilight = 0;
    w->paintScope = 3;
  } else {
    w->hilight = 1;
    w->hlFirstLine = w->hlLastLine = w->curLine;
    w->hlFirstCol = w->hlLastCol = 0;
    w->selecting = 1;
  }
  return 1;
}

int SaveCursorAnchor(WrxWindow* w) {
  // Only the first scroll in a run saves the anchor; later ones find anchorValid already 0.
  if (w->anchorValid != 1) return 1;
  // The cursor is stored as a single absolute position, which AbsToRowCol turns back into a line
  // and column.
  w->anchorPos = RowColToAbs(w, w->curLine, w->curCol);
  w->anchorPage = w->currentPage;
  w->anchorValid = 0;
  return 1;
}

int RestoreCursorAnchor(WrxWindow* w, int command) {
  static const int kViewCommands[] = {WRX_CMD_PAGEMODE,     WRX_CMD_HDRFTREDIT, WRX_CMD_FOOTNOTEVIEW, WRX_CMD_TOOLBAR,
                                      WRX_CMD_RULER,        WRX_CMD_STATUSLINE, WRX_CMD_HIDDENVIEW,   WRX_CMD_BREAKVIEW,
                                      WRX_CMD_TRACKPOINTER, WRX_CMD_PRINT,      WRX_CMD_PREVIEW};
  if (w->anchorValid) return 1;
  // View commands leave the anchor pending, so the cursor still goes back after them.
  for (int c : kViewCommands)
    if (c == command) return 1;
  w->anchorValid = 1;
  // Page keys and drawing make the anchor valid again without moving the cursor back.
  if (command == WRX_CMD_PAGEUP || command == WRX_CMD_PAGEDOWN || command == WRX_CMD_DRAWOBJECT) return 1;
  int32_t line, col;
  AbsToRowCol(w, w->anchorPos, &line, &col);
  w->curCol = col;
  // The line is passed 1-based, and the column is set again after the jump's repaint.
  JumpToLine(w, line + 1);
  w->curCol = col;
  return 1;
}

int JumpParam(WrxWindow* w, int32_t line) {
  // A negative line asks for one with AskJump.
  if (line < 0) return AskJump(w);
  return JumpToLine(w, line);
}

int SectionParam(WrxWindow* w, int columns, int columnSpace, int newPage) {
  // A column count below 1 asks with AskSection instead.
  if (columns < 1) return AskSection(w);
  size_t section = 0;
  // The last section whose line range holds the cursor is taken; when none does, section 0 is
  // used.
  for (size_t i = 1; i < w->sections.size(); ++i)
    if (w->sections[i].inUse && w->sections[i].firstLine <= w->curLine && w->curLine <= w->sections[i].lastLine)
      section = i;
  wrxfmt::WrxSectionRecord& s = w->sections[section];
  s.columns = std::min(columns, 100);
  // The spacing comes in twips and is stored in inches: 720 gives 0.5.
  s.columnSpace = float(columnSpace) / 1440.0f;
  s.continuous = newPage ? 1 : 0;
  ++w->modified;
  w->sectionsStale = 1;
  if (w->arg.pageMode) {
    // The stale line moves back to the section's start, so that everything from there on is laid
    // out again.
    w->staleLine = std::min(w->staleLine, s.firstLine);
    Repaint(w, 3);
    PostMessageA(w->hwnd, 1034, 0, 0);
  }
  return 1;
}

namespace {

// The thumb let go at p percent: 0 when it is where it was, nothing to do.
int ThumbVScrollTo(WrxWindow* w, int32_t p) {
  // The same percentage as before returns 0, so the caller skips the repaint.
  if (p == w->thumbV) return 0;
  if (w->arg.pageMode && w->pageCount > 0) {
    PageVScrollTo(w, p);
    return 1;
  }
  JumpToLine(w, int32_t(int64_t(w->lineCount) * p / 100 + 1));
  if (w->curLine == w->lineCount - 1) SetFirstLine(w, w->curLine);
  return 1;
}

void ThumbHScrollTo(WrxWindow* w, int x) {
  if (w->arg.pageMode && w->pageCount > 0)
    PageHScrollTo(w, x);
  else
    HScrollTo(w, 'T', x);
}

}  // namespace

int WrxVScroll(WrxWindow* w, WPARAM wp) {
  // In preview, only line and page scrolling is handled; other codes return unchanged.
  if (w->preview) {
    switch (LOWORD(wp)) {
      case SB_LINEUP: return PreviewScrollUp(w, 0);
      case SB_LINEDOWN: return PreviewScrollDown(w, 0);
      case SB_PAGEUP: return PreviewScrollUp(w, 1);
      case SB_PAGEDOWN: return PreviewScrollDown(w, 1);
      default: return 1;
    }
  }
  // The cursor's place is saved before the view moves, so a later command can put it back.
  SaveCursorAnchor(w);
  // Page mode scrolls a line from the picture of the pages on view.
  if (w->arg.pageMode && w->pageCount > 0 && (LOWORD(wp) == SB_LINEUP || LOWORD(wp) == SB_LINEDOWN))
    return LOWORD(wp) == SB_LINEUP ? PageScrollLineUp(w) : PageScrollLineDown(w);
  switch (LOWORD(wp)) {
    case SB_LINEUP: ScrollLineUp(w); break;
    case SB_LINEDOWN: ScrollLineDown(w); break;
    case SB_PAGEUP: PageUp(w, 0); break;
    case SB_PAGEDOWN: PageDown(w, 0); break;
    case SB_THUMBPOSITION:
      // The thumb is read as a signed value and held to 0..100, the range the bars are given. Only
      // a released thumb moves the view; tracking falls to the default and is ignored.
      if (!ThumbVScrollTo(w, std::clamp<int32_t>(short(HIWORD(wp)), 0, 100))) return 1;
      break;
    case SB_ENDSCROLL: return 1;
    default: return 1;
  }
  Repaint(w, 3);
  return 1;
}

int WrxHScroll(WrxWindow* w, WPARAM wp) {
  if (w->preview) {
    switch (LOWORD(wp)) {
      case SB_LINELEFT: return PreviewScrollLeft(w, 0);
      case SB_LINERIGHT: return PreviewScrollRight(w, 0);
      case SB_PAGELEFT: return PreviewScrollLeft(w, 1);
      case SB_PAGERIGHT: return PreviewScrollRight(w, 1);
      default: return 1;
    }
  }
  SaveCursorAnchor(w);
  // Line and page steps go to the page view; a thumb position falls through to the plain switch
  // below.
  if (w->arg.pageMode && w->pageCount > 0) {
    switch (LOWORD(wp)) {
      case SB_LINELEFT: return PageScrollLeft(w, 0);
      case SB_LINERIGHT: return PageScrollRight(w, 0);
      case SB_PAGELEFT: return PageScrollLeft(w, 1);
      case SB_PAGERIGHT: return PageScrollRight(w, 1);
    }
  }
  switch (LOWORD(wp)) {
    case SB_LINELEFT: HScrollLeft(w, 0); break;
    case SB_LINERIGHT: HScrollRight(w, 0); break;
    case SB_PAGELEFT: HScrollLeft(w, 1); break;
    case SB_PAGERIGHT: HScrollRight(w, 1); break;
    case SB_THUMBPOSITION: ThumbHScrollTo(w, short(HIWORD(wp))); break;
    default: return 1;
  }
  Repaint(w, 3);
  return 1;
}

namespace {

void SelectAll(WrxWindow* w) {
  w->hilight = 2;
  w->hlFirstLine = w->hlFirstCol = 0;
  w->hlLastLine = w->lineCount - 1;
  // The block ends after the last character of the last line, so that character is included.
  w->hlLastCol = Length(w, w->lineCount - 1);
  w->selecting = 0;
  w->paintScope = 3;
}

}  // namespace

int WrxKeyCommand(WrxWindow* w, int command, int fromKey) {
  // The motion test relies on the order of the command constants from PAGEUP to RIGHT and from
  // PREVTAB to FILEEND.
  const bool motion = (command >= WRX_CMD_PAGEUP && command <= WRX_CMD_RIGHT) ||
                      (command >= WRX_CMD_PREVTAB && command <= WRX_CMD_FILEEND) || command == WRX_CMD_NEXTWORD ||
                      command == WRX_CMD_PREVWORD || command == WRX_CMD_CTRLUP || command == WRX_CMD_CTRLDOWN;
  // -1 means the command is not a key command, so the caller can handle it elsewhere.
  if (!motion && command != WRX_CMD_LINEBLOCK && command != WRX_CMD_SELECTALL) return -1;
  // Page up and down from the scroll bar leave the shift selection alone; only a key press lets
  // Shift shape it.
  if (motion && (command != WRX_CMD_PAGEUP && command != WRX_CMD_PAGEDOWN ? true : fromKey)) BeginShiftSelect(w);
  const int32_t line = w->curLine, first = w->firstLine, hilight = w->hilight, sideways = w->hOffset;
  switch (command) {
    case WRX_CMD_PAGEUP: PageUp(w, fromKey); break;
    case WRX_CMD_PAGEDOWN: PageDown(w, fromKey); break;
    case WRX_CMD_UP: CursorUp(w); break;
    case WRX_CMD_DOWN: CursorDown(w); break;
    case WRX_CMD_LEFT: CursorLeft(w); break;
    case WRX_CMD_RIGHT: CursorRight(w); break;
    case WRX_CMD_PREVTAB: PrevTabChar(w); break;
    case WRX_CMD_HOME: LineBegin(w); break;
    case WRX_CMD_END: LineEnd(w); break;
    case WRX_CMD_FILEBEGIN: FileBegin(w); break;
    case WRX_CMD_FILEEND: FileEnd(w); break;
    case WRX_CMD_NEXTWORD: NextWord(w); break;
    case WRX_CMD_PREVWORD: PrevWord(w); break;
    case WRX_CMD_LINEBLOCK: ToggleLineBlock(w); break;
    case WRX_CMD_SELECTALL: SelectAll(w); break;
    case WRX_CMD_CTRLUP: CtrlUp(w); break;
    case WRX_CMD_CTRLDOWN: CtrlDown(w); break;
  }
  // A plain move redraws the rows it touched; scrolling or a changed
  // highlight redraws the window.
  const int scope = (first != w->firstLine || hilight != w->hilight || w->hilight) ? 3 : (line == w->curLine ? 2 : 3);
  const bool pages = w->arg.pageMode && w->pageCount > 0 && w->arg.wordWrap;
  if (pages && command == WRX_CMD_RIGHT)
    PageKeepCursorRight(w);
  else if (pages && command == WRX_CMD_LEFT)
    PageKeepCursorLeft(w);
  else if (!w->selecting)
    ScrollCursorIntoViewX(w);
  // A changed horizontal offset always redraws the whole window.
  Repaint(w, w->hOffset != sideways ? 3 : scope);
  return 1;
}

const char* FindChar(const char* text, int c) {
  // A null or empty text gives null; otherwise strchr answers, which finds the terminator when c
  // is 0.
  if (!text || !*text) return nullptr;
  return strchr(text, c);
}

char* StrUpperCase(char* text) {
  // Only the ASCII letters a to z change; other bytes, accented letters included, stay as they
  // are. A null text is returned as null.
  for (char* p = text; p && *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  return text;
}

char* FormatDecimal(int decimals, char* buffer, size_t size, double value) {
  if (!buffer || size == 0) return buffer;
  // decimals is held to 0..9, so scale, at most 10^9, stays within long long.
  decimals = std::clamp(decimals, 0, 9);
  const bool negative = value < 0;
  value = std::fabs(value);
  long long whole = (long long)std::floor(value);
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // The fraction is rounded half up on the magnitude. A carry moves into the whole part: 2.996 to
  // two places gives a fraction of 100, so the result is 3 and .00, written "3.00".
  long long fraction = (long long)std::floor((value - double(whole)) * double(scale) + 0.5);
  if (fraction >= scale) {
    ++whole;
    fraction -= scale;
  }
  if (decimals == 0) {
    // With no decimals a whole part of 0 is left out: 0.4 gives "" and -0.4 gives "-", while 0.6
    // rounds up to "1".
    if (whole < 1)
      snprintf(buffer, size, "%s", negative ? "-" : "");
    else
      snprintf(buffer, size, "%s%lld", negative ? "-" : "", whole);
    return buffer;
  }
  char wholeText[32] = "";
  // A whole part of 0 is left out here too, so 0.5 to one place gives ".5" and -0.25 to two places
  // gives "-.25".
  if (whole > 0) snprintf(wholeText, sizeof wholeText, "%lld", whole);
  snprintf(buffer, size, "%s%s.%0*lld", negative ? "-" : "", wholeText, decimals, fraction);
  return buffer;
}
