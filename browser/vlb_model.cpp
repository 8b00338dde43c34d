/*
 * Keeps a list's rows, selection, caret and scroll state in a VlbState, and reaches the window
 * only through the VlbView function pointers, for repaints, scroll bar changes, mouse capture, the
 * add-mode timer and notifications. Rows live in a realloc'd table of 32-bit values. In mode 2 the
 * top bit of a value marks its row selected; modes 0 and 1 use rangeLow..rangeHigh with
 * hasSelection instead. Row and top changes set scrollRecompute and invalidate once until a paint
 * clears repaintPending, and that paint calls VlbUpdateScrollBar, which resets the bar and clamps
 * top. Keys, clicks, drags and commands that select all funnel into VlbSelectRow, which moves the
 * caret, range, span and bits together and notifies a selection change.
 */
#include "browser/vlb_model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Pixel 0 to -1 covers the whole client area; repaintPending lets MarkChanged and
// VlbClearSelection skip further invalidations until the paint runs.
void Invalidate(VlbState& s, const VlbView& v) {
  v.invalidate(v.window, 0, -1);
  s.repaintPending = 1;
}

// Adds, deletions and top changes: one invalidation until the next paint.
void MarkChanged(VlbState& s, const VlbView& v) {
  // The count or top changed, so the next paint must reset the scroll bar before drawing rows.
  s.scrollRecompute = 1;
  if (!s.repaintPending) Invalidate(s, v);
}

// Invalidates only the band of rows a..b, given in either order and clipped to the page. Example:
// top 10, rowsPerPage 5, rowHeight 16, rows 12..20 clip to 12..15, giving pixels 32..96; rows
// wholly off the page invalidate nothing.
void RepaintRows(VlbState& s, const VlbView& v, int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  int32_t last = s.top + s.rowsPerPage;  // one partial row may show
  if (b < s.top || a > last) return;
  a = std::max(a, s.top);
  b = std::min(b, last);
  v.invalidate(v.window, (a - s.top) * s.rowHeight, (b - s.top + 1) * s.rowHeight);
}

void RepaintRow(VlbState& s, const VlbView& v, int32_t row) { RepaintRows(s, v, row, row); }

// Above kVlbScaledAbove rows the bar runs 0..1000, so top is scaled: top 50000 of 100000 rows
// gives 500. The 64-bit product keeps top * 1000 from overflowing 32 bits.
int32_t ScrollPosition(const VlbState& s) {
  if (!s.scaled || s.count == 0) return s.top;
  return static_cast<int32_t>(static_cast<int64_t>(s.top) * 1000 / s.count);
}

// Skips the scroll bar call when top has not changed since the last sync; the scrollTop of -1 set
// by VlbInit makes the first call always go through.
void SyncScrollPos(VlbState& s, const VlbView& v) {
  if (s.top == s.scrollTop) return;
  v.setScrollPos(v.window, ScrollPosition(s));
  s.scrollTop = s.top;
}

// The largest top that still fills a whole page; 0 when every row fits on one page.
int32_t LastTop(const VlbState& s) { return std::max(0, s.count - s.rowsPerPage); }

// The bounds are clamped to the existing rows, so a span reaching past a shrunken count touches
// nothing beyond the table.
void ClearBits(VlbState& s, int32_t low, int32_t high) {
  if (!s.table) return;
  low = std::max(low, 0);
  high = std::min(high, s.count - 1);
  for (int32_t r = low; r <= high; ++r) s.table[r] &= ~kVlbSelectedBit;
}

void SetBits(VlbState& s, int32_t low, int32_t high, bool on) {
  if (!s.table) return;
  low = std::max(low, 0);
  high = std::min(high, s.count - 1);
  for (int32_t r = low; r <= high; ++r) {
    if (on)
      s.table[r] |= kVlbSelectedBit;
    else
      s.table[r] &= ~kVlbSelectedBit;
  }
}

// Every set bit must lie within spanLow..spanHigh, because clears and counts in mode 2 scan only
// that band.
void WidenSpan(VlbState& s, int32_t row) {
  s.spanLow = std::min(s.spanLow, row);
  s.spanHigh = std::max(s.spanHigh, row);
}

// The row's place on the page: scrolled into view with a whole repaint.
void ScrollIntoView(VlbState& s, const VlbView& v, int32_t row) {
  // Either branch changes top, which shifts every visible row, so the whole page is invalidated.
  // Below the page, top is chosen to make the row the last whole row: rowsPerPage 10, row 25 gives
  // top 16.
  if (row < s.top) {
    s.top = row;
    Invalidate(s, v);
  } else if (s.rowsPerPage > 0 && row > s.top + s.rowsPerPage - 1) {
    s.top = std::max(0, row - s.rowsPerPage + 1);
    Invalidate(s, v);
  }
}

// The table grows and shrinks in steps of 8192 rows: c rows with c + 1 a
// multiple of the step hold 4c + 32768 bytes.
bool ResizeTableFor(VlbState& s, int32_t c) {
  // Only counts one short of a multiple of the step resize, in both directions: c = 8191 asks for
  // 8191 * 4 + 32768 = 65532 bytes; any other count returns true at once. A grown block has its
  // new tail zeroed.
  if ((c + 1) % kVlbTableStepRows != 0) return true;
  size_t bytes = static_cast<size_t>(c) * 4 + 32768;
  auto* grown = static_cast<uint32_t*>(std::realloc(s.table, bytes));
  if (!grown) return false;
  if (bytes > static_cast<size_t>(s.tableBytes))
    std::memset(reinterpret_cast<char*>(grown) + s.tableBytes, 0, bytes - s.tableBytes);
  s.table = grown;
  s.tableBytes = static_cast<int32_t>(bytes);
  return true;
}

// Room for one more row; false when the list is full or memory runs out.
bool RoomForOne(VlbState& s) {
  // The first row allocates a zeroed 32768-byte table, room for 8192 rows; after that the next
  // slot must already fit in tableBytes.
  if (s.count + 1 >= kVlbMaxRows + 1) return false;
  if (!s.table) {
    s.table = static_cast<uint32_t*>(std::calloc(1, 32768));
    if (!s.table) return false;
    s.tableBytes = 32768;
  }
  return static_cast<size_t>(s.count + 1) * 4 <= static_cast<size_t>(s.tableBytes);
}

}  // namespace

// All fields start at zero, except scrollTop at -1, which forces the first scroll bar sync, and
// smooth, which starts on.
void VlbInit(VlbState& s) {
  std::memset(&s, 0, sizeof s);
  s.scrollTop = -1;
  s.smooth = 1;
}

void VlbFreeTable(VlbState& s) {
  std::free(s.table);
  s.table = nullptr;
  s.tableBytes = 0;
}

// The value is written into the slot RoomForOne checked, and only then does the table grow, when
// the new count reaches a step, to make room for the rows after it. If that growth fails, the
// count is rolled back and -2 returned.
int VlbAddRow(VlbState& s, const VlbView& v, uint32_t value) {
  if (!RoomForOne(s)) return -2;
  s.table[s.count] = value;
  ++s.count;
  if (!ResizeTableFor(s, s.count)) {
    --s.count;
    return -2;
  }
  MarkChanged(s, v);
  return 0;
}

// take is how many rows fit under kVlbMaxRows. The table grows once to the size that row-by-row
// growth would reach. If that realloc fails, the rows are added one at a time instead, which may
// stop partway with -2. A result of -2 also means that only take of the count rows were added.
int VlbAddRows(VlbState& s, const VlbView& v, const uint32_t* values, int32_t count) {
  if (count <= 0) return 0;
  const int32_t take = std::min(count, std::max(kVlbMaxRows - s.count, 0));
  if (take == 0) return -2;
  // The size the row-by-row growth would reach for this many rows or more.
  const size_t bytes = static_cast<size_t>(s.count + take) * 4 + 32768;
  if (!s.table || bytes > static_cast<size_t>(s.tableBytes)) {
    auto* grown = static_cast<uint32_t*>(std::realloc(s.table, bytes));
    if (!grown) {
      for (int32_t i = 0; i < count; ++i)
        if (VlbAddRow(s, v, values[i]) != 0) return -2;
      return 0;
    }
    // The old block's bytes already hold rows; only the bytes past them are zeroed.
    const size_t had = s.table ? static_cast<size_t>(s.tableBytes) : 0;
    std::memset(reinterpret_cast<char*>(grown) + had, 0, bytes - had);
    s.table = grown;
    s.tableBytes = static_cast<int32_t>(bytes);
  }
  std::memcpy(s.table + s.count, values, static_cast<size_t>(take) * 4);
  s.count += take;
  MarkChanged(s, v);
  return take == count ? 0 : -2;
}

// row may equal count, which appends. The caret moves to the new row. If the insert lands at or
// above top, top moves down one, so the rows already on screen stay there. A failed resize moves
// the rows back.
int VlbInsertRow(VlbState& s, const VlbView& v, int32_t row, uint32_t value) {
  if (row < 0 || row > s.count) return -1;
  if (!RoomForOne(s)) return -2;
  // The selected bits are cleared over the span before the rows move: after
  // the move a bit below the insert lies one row past the span, where no
  // clear or count reaches it, and the row would paint selected for good.
  VlbClearSelection(s, v, true);
  std::memmove(s.table + row + 1, s.table + row, static_cast<size_t>(s.count - row) * 4);
  s.table[row] = value;
  ++s.count;
  if (!ResizeTableFor(s, s.count)) {
    std::memmove(s.table + row, s.table + row + 1, static_cast<size_t>(s.count - 1 - row) * 4);
    --s.count;
    return -2;
  }
  s.caret = row;
  if (row <= s.top) ++s.top;
  MarkChanged(s, v);
  return 0;
}

// Zeroing the freed last slot keeps a stale selected bit out of a later add. The caret steps back
// when its row was deleted or it now lies past the end, never below 0. top is left for the next
// VlbUpdateScrollBar to clamp.
int VlbDeleteRow(VlbState& s, const VlbView& v, int32_t row) {
  if (s.count == 0) return -1;
  if (row < 0 || row >= s.count) return -1;  // callers pass rows of the list; anything else is refused
  VlbClearSelection(s, v, true);             // before the rows move, as for an insert
  std::memmove(s.table + row, s.table + row + 1, static_cast<size_t>(s.count - row - 1) * 4);
  --s.count;
  s.table[s.count] = 0;
  ResizeTableFor(s, s.count);  // a failed shrink keeps the larger block
  if ((row == s.caret || s.caret >= s.count) && s.caret > 0) --s.caret;
  MarkChanged(s, v);
  return 0;
}

// kVlbKeptTableBytes is 1 MiB, i.e. 262144 rows of 4 bytes; only the used part of a kept table is
// zeroed.
void VlbReset(VlbState& s, const VlbView& v) {
  // A table of up to a quarter million rows is kept, cleared, for the next
  // fill: refilling a long list then writes into memory already in use
  // instead of growing a new block step by step.
  if (s.table && s.tableBytes <= kVlbKeptTableBytes)
    std::memset(s.table, 0, static_cast<size_t>(s.count) * 4);
  else
    VlbFreeTable(s);
  VlbEndAddMode(s, v);
  if (s.captured) v.capture(v.window, false);
  // Row height, page size, smooth scrolling, font and callbacks survive a reset; only the rows and
  // the selection state go.
  s.count = s.top = s.caret = s.mode = s.hasSelection = 0;
  s.rangeLow = s.rangeHigh = s.spanLow = s.spanHigh = s.reversed = 0;
  s.addMode = s.addValue = s.captured = s.toggled = 0;
  s.scrollRecompute = 1;
  Invalidate(s, v);
  v.notify(v.window, kVlbNotifyCleared, 0);
}

// The selection is cleared first, while the old mode says where it lives: mode 2 keeps it in the
// table bits, the others in the range. top and the caret both return to 0.
void VlbSetMode(VlbState& s, const VlbView& v, int mode) {
  VlbClearSelection(s, v, true);
  s.mode = mode;
  s.top = s.caret = 0;
  v.setScrollPos(v.window, 0);
  s.scrollTop = 0;
  s.scrollRecompute = 1;
  Invalidate(s, v);
}

// The bar is updated at once, which may clamp top to LastTop, rather than waiting for the next
// paint.
int VlbSetTop(VlbState& s, const VlbView& v, int32_t row) {
  if (row < 0 || row >= s.count) return -1;
  s.top = row;
  VlbUpdateScrollBar(s, v);
  Invalidate(s, v);
  return 0;
}

// The rows of the old and new caret are both repainted, and the selection is cleared.
int VlbSetCaret(VlbState& s, const VlbView& v, int32_t row) {
  if (row < 0 || row >= s.count) return -1;
  RepaintRow(s, v, s.caret);
  s.caret = row;
  VlbClearSelection(s, v, true);
  RepaintRow(s, v, row);
  return 0;
}

// Modes 0 and 1 count the range, so 3..7 gives 5. Mode 2 counts set bits, scanning only the span.
int32_t VlbSelectedCount(const VlbState& s) {
  if (s.mode != 2) return s.hasSelection ? s.rangeHigh - s.rangeLow + 1 : 0;
  int32_t n = 0;
  if (!s.table) return 0;
  for (int32_t r = std::max(0, s.spanLow); r <= s.spanHigh && r < s.count; ++r)
    if (s.table[r] & kVlbSelectedBit) ++n;
  return n;
}

void VlbSelectedRowList(const VlbState& s, std::vector<int32_t>& rows) {
  rows.clear();
  if (s.mode != 2) {
    if (s.hasSelection)
      for (int32_t r = s.rangeLow; r <= s.rangeHigh; ++r) rows.push_back(r);
    return;
  }
  if (!s.table) return;
  for (int32_t r = std::max(0, s.spanLow); r <= s.spanHigh && r < s.count; ++r)
    if (s.table[r] & kVlbSelectedBit) rows.push_back(r);
}

// The row's selected bit is kept, and the top bit of the new value is dropped.
int VlbSetValue(VlbState& s, int32_t row, uint32_t value) {
  if (row < 0 || row >= s.count) return -1;
  s.table[row] = (s.table[row] & kVlbSelectedBit) | (value & ~kVlbSelectedBit);
  return 0;
}

int32_t VlbValue(const VlbState& s, int32_t row) {
  if (row < 0 || row >= s.count) return -1;
  return static_cast<int32_t>(s.table[row] & ~kVlbSelectedBit);
}

// Mode 0 answers the selected row, rangeLow, or -1 without a selection; the other modes answer the
// caret.
int32_t VlbCaretResult(const VlbState& s) {
  if (s.mode != 0) return s.caret;
  return s.hasSelection ? s.rangeLow : -1;
}

// A linear scan that returns the first row whose value, with the selected bit masked off, matches.
int32_t VlbFind(const VlbState& s, uint32_t value) {
  for (int32_t r = 0; r < s.count; ++r)
    if ((s.table[r] & ~kVlbSelectedBit) == value) return r;
  return -1;
}

// toggled and addValue are set so that a later shift extension in add mode selects rather than
// clears. Only the rows on the page are repainted.
void VlbSelectAll(VlbState& s, const VlbView& v) {
  if (s.count == 0) return;
  s.rangeLow = s.spanLow = 0;
  s.rangeHigh = s.spanHigh = s.count - 1;
  SetBits(s, 0, s.count - 1, true);
  s.hasSelection = 1;
  s.toggled = 1;
  s.addValue = 1;
  RepaintRows(s, v, s.top, s.top + s.rowsPerPage);
  v.notify(v.window, kVlbNotifySelChange, 0);
}

bool VlbRowSelected(const VlbState& s, int32_t row) {
  if (row < 0 || row >= s.count) return false;
  if (s.mode == 2) return (s.table[row] & kVlbSelectedBit) != 0;
  return s.hasSelection && row >= s.rangeLow && row <= s.rangeHigh;
}

// lParam carries a row or value, except for insert and set-value, where it points to two int32
// values, the row and then the value; a null pointer gives -1. Only smooth scrolling reads wParam.
int32_t VlbModelCommand(VlbState& s, const VlbView& v, int op, uintptr_t wParam, intptr_t lParam) {
  const auto row = static_cast<int32_t>(lParam);
  auto pair = [&](int i) { return reinterpret_cast<const int32_t*>(lParam)[i]; };
  switch (op) {
    case kVlbModeSingle: VlbSetMode(s, v, 0); return 0;
    case kVlbModeRange: VlbSetMode(s, v, 1); return 0;
    case kVlbModeMultiple: VlbSetMode(s, v, 2); return 0;
    case kVlbAddRow: return VlbAddRow(s, v, static_cast<uint32_t>(lParam));
    case kVlbReset: VlbReset(s, v); return 0;
    case kVlbDeleteRow: return VlbDeleteRow(s, v, row);
    case kVlbInsertRow: return lParam ? VlbInsertRow(s, v, pair(0), static_cast<uint32_t>(pair(1))) : -1;
    case kVlbSetTopRow: return VlbSetTop(s, v, row);
    case kVlbSetCaretRow: return VlbSetCaret(s, v, row);
    case kVlbSelectedCount: return VlbSelectedCount(s);
    case kVlbSetRowValue: return lParam ? VlbSetValue(s, pair(0), static_cast<uint32_t>(pair(1))) : -1;
    case kVlbRowValue: return VlbValue(s, row);
    case kVlbCaret: return VlbCaretResult(s);
    case kVlbSelectRow: VlbSelectRow(s, v, row, true, false); return 0;
    case kVlbFindValue: return VlbFind(s, static_cast<uint32_t>(lParam));
    case kVlbFindAndSelect: {
      int32_t found = VlbFind(s, static_cast<uint32_t>(lParam));
      if (found >= 0) VlbSelectRow(s, v, found, true, false);
      return found;
    }
    case kVlbSmoothScroll: s.smooth = wParam != 0; return 0;
    case kVlbTopRow: return s.top;
    case kVlbRowCount: return s.count;
    case kVlbSelectAll: VlbSelectAll(s, v); return 0;
    case kVlbAddMode: return s.addMode;
    case kVlbRowsPerPage: return s.rowsPerPage;
    default: return -1;
  }
}

// Example: 100 rows, 20 per page: the new shell gets max 99 and page 20, otherwise max 80. At
// 40000 rows the range is a scaled 0..1000. Page is 0 when max is 0. top is clamped after the
// range is set.
void VlbUpdateScrollBar(VlbState& s, const VlbView& v) {
  int max = 0;
  if (s.count > kVlbScaledAbove) {
    max = 1000;
    s.scaled = 1;
  } else {
    s.scaled = 0;
    if (s.count > s.rowsPerPage) max = v.newShell ? s.count - 1 : s.count - s.rowsPerPage;
  }
  v.setScrollRange(v.window, max, max > 0 ? s.rowsPerPage : 0);
  if (s.top > LastTop(s)) s.top = LastTop(s);
  if (s.top < 0) s.top = 0;
  v.setScrollPos(v.window, ScrollPosition(s));
  s.scrollTop = s.top;
}

namespace {

// The top row a thumb at pos stands for.
int32_t ThumbTop(const VlbState& s, int pos) {
  // Example: 100000 rows, 30 per page: pos 500 gives 500 * 100 = 50000, and pos 1000 gives the
  // last top, 99970. n / 1000 is integer division.
  const int32_t n = s.count, p = s.rowsPerPage;
  int32_t top = pos;
  if (s.scaled) {
    top = pos * (n / 1000);
    if (pos == 1000 || top > n - p) top = n - p;
  }
  return std::clamp(top, 0, LastTop(s));
}

// Painting only: the top changes when the thumb is released. The rows
// painted stay on screen until then; a thumb held back at the old top
// paints it again, as the last track may have shown other rows.
void TrackThumb(VlbState& s, const VlbView& v, int32_t top) {
  // top is set only for the paint and then restored, so the scroll state is unchanged until the
  // thumb position arrives.
  const int32_t old = s.top;
  s.top = top;
  Invalidate(s, v);
  v.update(v.window);
  if (s.repaintPending) v.update(v.window);  // that paint only recomputed the bar
  s.top = old;
}

}  // namespace

// Returns the rows moved, negative upward. Example for page down with 100 rows and 20 per page:
// top 65 is at least 60 and goes to 80, while top 10 goes to 30. Line moves with smooth on shift
// the pixels. Other moves repaint only when repaint is set; keys pass false and invalidate after
// selecting.
int VlbScroll(VlbState& s, const VlbView& v, int code, int pos, bool repaint) {
  const int32_t old = s.top, n = s.count, p = s.rowsPerPage;
  int32_t top = old;
  switch (code) {
    case kVlbLineUp:
      if (old > 0) top = old - 1;
      break;
    case kVlbLineDown:
      if (old < n - p) top = old + 1;
      break;
    case kVlbPageUp:
      if (old > 0) top = std::max(0, old - p);
      break;
    case kVlbPageDown:
      if (old != n - p && n > p) top = old >= n - 2 * p ? n - p : old + p;
      break;
    case kVlbThumbPosition: top = ThumbTop(s, pos); break;
    case kVlbThumbTrack: TrackThumb(s, v, ThumbTop(s, pos)); return 0;
    default: return 0;
  }
  const int delta = top - old;
  if (delta == 0) return 0;
  s.top = top;
  if (s.smooth && (code == kVlbLineUp || code == kVlbLineDown)) {
    v.scrollContents(v.window, -delta * s.rowHeight);
    v.setScrollPos(v.window, ScrollPosition(s));
    s.scrollTop = s.top;
    return delta;
  }
  SyncScrollPos(s, v);
  if (repaint) {
    Invalidate(s, v);
    v.update(v.window);
  }
  return delta;
}

// fresh starts a new selection at row; toggle flips the row's bit; otherwise the range extends
// from its anchor. The caret always lands on row and is scrolled into view.
void VlbSelectRow(VlbState& s, const VlbView& v, int32_t row, bool fresh, bool toggle) {
  if (s.count == 0 || row < 0 || row >= s.count) return;
  RepaintRow(s, v, s.caret);
  // Selected rows on the page are repainted before their bits clear, so that they show unselected.
  if (fresh && s.mode == 2) {
    for (int32_t r = s.top; r <= s.top + s.rowsPerPage && r < s.count; ++r)
      if (s.table[r] & kVlbSelectedBit) RepaintRow(s, v, r);
    ClearBits(s, s.spanLow, s.spanHigh);
    s.hasSelection = s.rangeLow = s.rangeHigh = s.spanLow = s.spanHigh = 0;
    s.reversed = s.toggled = s.addValue = 0;
  }
  s.caret = row;
  ScrollIntoView(s, v, row);
  if (fresh) {
    RepaintRows(s, v, s.rangeLow, s.rangeHigh);
    s.rangeLow = s.rangeHigh = s.spanLow = s.spanHigh = row;
    s.reversed = 0;
    if (s.mode == 2) s.table[row] |= kVlbSelectedBit;
  } else if (toggle) {
    // addValue records whether the row is now selected; a later shift extension in add mode then
    // sets or clears the range to match.
    s.table[row] ^= kVlbSelectedBit;
    s.addValue = (s.table[row] & kVlbSelectedBit) ? 1 : 0;
    s.rangeLow = s.rangeHigh = row;
    s.reversed = 0;
    s.toggled = 1;
    if (s.hasSelection)
      WidenSpan(s, row);
    else
      s.spanLow = s.spanHigh = row;
  } else if (!s.hasSelection || s.mode == 0) {
    if (s.hasSelection)
      WidenSpan(s, row);
    else
      s.spanLow = s.spanHigh = row;
    s.rangeLow = s.rangeHigh = row;
    s.reversed = 0;
    if (s.mode == 2) s.table[row] |= kVlbSelectedBit;
  } else {
    // Outside add mode the whole span is cleared and restarts at row. In add mode only the
    // previous range is cleared, so bits toggled elsewhere survive.
    bool cleared = false;
    if (s.mode == 2 && !s.addMode) {
      ClearBits(s, s.spanLow, s.spanHigh);
      s.spanLow = s.spanHigh = row;
      cleared = true;
    } else if (s.mode == 2) {
      ClearBits(s, s.rangeLow, s.rangeHigh);
      cleared = true;
    }
    if (cleared && s.toggled) Invalidate(s, v);
    // The anchor is the fixed end, and reversed means it is rangeHigh. Example: range 5..8 with
    // anchor 5, shift to row 2: range 2..5 reversed, repainting 2..8 and 2..5.
    const int32_t anchor = s.reversed ? s.rangeHigh : s.rangeLow;
    const int32_t oldFree = s.reversed ? s.rangeLow : s.rangeHigh;
    s.rangeLow = std::min(anchor, row);
    s.rangeHigh = std::max(anchor, row);
    s.reversed = row < anchor;
    RepaintRows(s, v, oldFree, row);
    RepaintRows(s, v, anchor, row);
    if (s.mode == 2) SetBits(s, s.rangeLow, s.rangeHigh, !s.addMode || s.addValue);
    if (s.rangeLow < s.spanLow)
      s.spanLow = s.rangeLow;
    else if (s.rangeHigh > s.spanHigh)
      s.spanHigh = s.rangeHigh;
  }
  // The row now selected (and the caret) shows so too.
  RepaintRow(s, v, row);
  s.hasSelection = 1;
  SyncScrollPos(s, v);
  v.notify(v.window, kVlbNotifySelChange, 0);
}

// Stops the blink timer and repaints the caret row, so a focus rectangle left drawn by the timer
// is erased.
void VlbEndAddMode(VlbState& s, const VlbView& v) {
  if (!s.addMode) return;
  s.addMode = 0;
  v.addModeTimer(v.window, false);
  RepaintRow(s, v, s.caret);
}

// Ends add mode even when nothing is selected.
void VlbClearSelection(VlbState& s, const VlbView& v, bool repaint) {
  VlbEndAddMode(s, v);
  if (!s.hasSelection) return;
  if (s.mode == 2) ClearBits(s, s.spanLow, s.spanHigh);
  s.hasSelection = s.reversed = 0;
  s.rangeLow = s.rangeHigh = s.spanLow = s.spanHigh = 0;
  if (repaint && !s.repaintPending) Invalidate(s, v);
  v.notify(v.window, kVlbNotifyCleared, 0);
}

// Row height is held at 1 or more for the division. Example: height 100 and rowHeight 16 give 6
// rows, not exact, so the paint draws a 7th partial row. A height of 0 leaves the bar alone.
void VlbSize(VlbState& s, const VlbView& v, int height, bool hasFocus) {
  if (hasFocus && height != 0) Invalidate(s, v);
  const int rh = std::max(1, s.rowHeight);
  s.rowsPerPage = height / rh;
  s.exactFit = height % rh == 0;
  if (height != 0) VlbUpdateScrollBar(s, v);
}

namespace {

// Moves of add mode: the caret only, the selection stays.
void MoveCaretOnly(VlbState& s, const VlbView& v, int32_t row) {
  // The target is clamped to the rows, so page moves near either end stop at the first or last
  // row.
  row = std::clamp(row, 0, s.count - 1);
  RepaintRow(s, v, s.caret);
  s.caret = row;
  RepaintRow(s, v, row);
  ScrollIntoView(s, v, row);
  SyncScrollPos(s, v);
}

}  // namespace

// Shift+F8 in mode 2 turns add mode on or off, taking addValue from the caret row's bit. In add
// mode without shift, movement keys move only the caret and Space toggles it. Otherwise keys
// select the row they reach, fresh without shift and extending with shift. Other keys go to the
// parent as kVlbNotifyKey.
void VlbKey(VlbState& s, const VlbView& v, int key, bool shift) {
  s.hasSelection = 1;
  if (key == kVlbKeyF8 && shift && s.mode == 2) {
    if (!s.addMode) {
      s.addMode = 1;
      v.addModeTimer(v.window, true);
      s.addValue = (s.count > 0 && s.table && (s.table[s.caret] & kVlbSelectedBit)) ? 1 : 0;
    } else {
      VlbEndAddMode(s, v);
    }
    return;
  }
  if (s.count == 0) return;
  const int32_t last = s.count - 1;
  const bool addColumn = s.addMode && !shift;
  const bool fresh = !shift && !s.addMode;
  switch (key) {
    case kVlbKeySpace:
      if (s.addMode)
        VlbSelectRow(s, v, s.caret, false, true);
      else
        VlbSelectRow(s, v, s.caret, !shift, false);
      return;
    case kVlbKeyPageUp: {
      if (addColumn) return MoveCaretOnly(s, v, s.caret - s.rowsPerPage);
      if (s.caret == 0) return;
      // Scrolls first without a repaint and moves the caret by the same delta; when nothing
      // scrolls, the caret goes to row 0. The later invalidate repaints the scrolled page.
      int delta = VlbScroll(s, v, kVlbPageUp, 0, false);
      int32_t row = delta ? std::max(0, s.caret + delta) : 0;
      VlbSelectRow(s, v, row, !shift, false);
      Invalidate(s, v);
      return;
    }
    case kVlbKeyPageDown: {
      if (addColumn) return MoveCaretOnly(s, v, s.caret + s.rowsPerPage);
      if (s.caret == last) return;
      int32_t row = last;
      // With fewer rows than a page, nothing scrolls and the last row is selected.
      if (s.count >= s.rowsPerPage) {
        int delta = VlbScroll(s, v, kVlbPageDown, 0, false);
        row = delta ? std::min(last, s.caret + delta) : last;
      }
      VlbSelectRow(s, v, row, !shift, false);
      Invalidate(s, v);
      return;
    }
    case kVlbKeyEnd:
      if (addColumn) return MoveCaretOnly(s, v, last);
      if (s.caret != last) VlbSelectRow(s, v, last, !shift, false);
      return;
    case kVlbKeyHome:
      if (addColumn) return MoveCaretOnly(s, v, 0);
      if (s.caret != 0) VlbSelectRow(s, v, 0, !shift, false);
      return;
    case kVlbKeyUp:
      if (addColumn) return MoveCaretOnly(s, v, s.caret - 1);
      if (s.caret != 0) VlbSelectRow(s, v, s.caret - 1, fresh, false);
      return;
    case kVlbKeyDown:
      if (addColumn) return MoveCaretOnly(s, v, s.caret + 1);
      if (s.caret != last) VlbSelectRow(s, v, s.caret + 1, fresh, false);
      return;
    default: v.notify(v.window, kVlbNotifyKey, key); return;
  }
}

namespace {

// The floor is taken for negative y: with rowHeight 16, y = -1 and y = -16 both give top - 1.
int32_t RowAt(const VlbState& s, int y) {
  const int rh = std::max(1, s.rowHeight);
  int q = y / rh;
  if (y < 0 && y % rh != 0) --q;  // above the window rounds to the row above
  return q + s.top;
}

}  // namespace

// The capture lasts until the button comes up, so a drag outside the window still reaches the
// list. A left click with ctrl toggles in mode 2, and with shift extends. A right click on a
// selected row in mode 2 keeps the selection; otherwise the row is selected alone.
void VlbButtonDown(VlbState& s, const VlbView& v, int y, bool left, bool ctrl, bool shift) {
  v.focusParent(v.window);
  VlbEndAddMode(s, v);
  if (!s.captured) {
    v.capture(v.window, true);
    s.captured = 1;
  }
  const int32_t row = RowAt(s, y);
  s.lastMouseRow = row;
  if (row < 0 || row >= s.count) return;
  if (left) {
    if (s.mode == 2 && ctrl && !shift)
      VlbSelectRow(s, v, row, false, true);
    else
      VlbSelectRow(s, v, row, !shift, false);
  } else if (!(s.mode == 2 && (s.table[row] & kVlbSelectedBit))) {
    VlbSelectRow(s, v, row, true, false);
  }
}

// The row is clamped to the list, and a row off the page scrolls into view through VlbSelectRow.
// Returning true asks for a re-post, so each re-post scrolls one more row. A move within the same
// row on the page does nothing.
bool VlbMouseMove(VlbState& s, const VlbView& v, int y) {
  if (!s.captured || s.count == 0) return false;
  const int32_t row = std::clamp(RowAt(s, y), 0, s.count - 1);
  const bool onPage = row >= s.top && row < s.top + s.rowsPerPage;
  if (onPage && row == s.lastMouseRow) return false;
  VlbSelectRow(s, v, row, false, false);
  v.update(v.window);
  s.lastMouseRow = row;
  return !onPage;
}

void VlbButtonUp(VlbState& s, const VlbView& v) {
  if (!s.captured) return;
  v.capture(v.window, false);
  s.captured = 0;
}

void VlbDoubleClick(VlbState& s, const VlbView& v, int y) {
  const int32_t row = RowAt(s, y);
  // A double-click below the last row notifies nothing.
  if (row >= 0 && row < s.count) v.notify(v.window, kVlbNotifyDoubleClick, 0);
}

void VlbFocus(VlbState& s, const VlbView& v, bool gained) {
  // The caret row is repainted so its focus rectangle appears or disappears. Losing focus also
  // ends add mode.
  RepaintRow(s, v, s.caret);
  if (!gained) VlbEndAddMode(s, v);
  v.notify(v.window, gained ? kVlbNotifyGotFocus : kVlbNotifyLostFocus, 0);
}
