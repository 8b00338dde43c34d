// Which cells a table operation applies to, the lookups between neighbouring
// rows, the row and cell formats (height, position, borders, shading, the
// cell grid), and the cells the HTML reader adds one by one.
#include "wrx/wrx.h"
#include "wrx/wrx_tables.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kEdgeSlack = 60;  // twips within which two cell edges agree
// Margin in twips given to a cell that WrxAddTableCell makes with no model cell, which is the
// first cell of a new table.
constexpr int32_t kCellMargin = 60;
constexpr int32_t kRowGap = 60;
// Width in twips given to a cell added with a width below 1. Such a cell also gets flag 8, which
// FitTableColumns reads as a cell whose width comes from its text.
constexpr int32_t kAutomaticWidth = 1000;
constexpr int32_t kMaxBorder = 720;

// Example: edges at 2000 and 2060 twips agree, but edges at 2000 and 2061 do not.
bool EdgesAgree(int32_t a, int32_t b) { return std::abs(a - b) <= kEdgeSlack; }

// Returns the cell id of the cursor's line, with the cursor line clamped into the lines. It
// returns 0 when that line is outside a table or names a cell slot not in use, so callers can test
// the result as a flag.
int32_t CursorCell(const WrxWindow* w) {
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  const int32_t cell = w->lines[line]->cell;
  return TableCellValid(w, cell) ? cell : 0;
}

// The highlight's lines in text order, or the cursor's line.
void OperationLines(const WrxWindow* w, int32_t* first, int32_t* last) {
  if (w->hilight) {
    *first = std::clamp(std::min(w->hlFirstLine, w->hlLastLine), 0, w->lineCount - 1);
    *last = std::clamp(std::max(w->hlFirstLine, w->hlLastLine), 0, w->lineCount - 1);
  } else {
    *first = *last = std::clamp(w->curLine, 0, w->lineCount - 1);
  }
}

// Flag 2 on the cells of other rows of the table that line up with a marked
// cell's right edge.
void ExtendToColumns(WrxWindow* w) {
  std::vector<int32_t> marked;
  for (size_t c = 1; c < w->cells.size(); ++c)
    if (w->cells[c].inUse && (w->cells[c].flags & 1)) marked.push_back(int32_t(c));
  for (int32_t c : marked) {
    // The right edge is the row's left position plus the widths up to and including the cell, so
    // cells of different rows are compared by where they end.
    const int32_t edge = GetCellEndX(w, c);
    for (int32_t r : TableRows(w, w->cells[size_t(c)].row)) {
      if (r == w->cells[size_t(c)].row) continue;
      for (int32_t other : TableRowCells(w, r))
        if (EdgesAgree(GetCellEndX(w, other), edge)) w->cells[size_t(other)].flags |= 2;
    }
  }
}

// Gives flag 2 to every cell of each row that holds a flag 1 cell. A row with several marked cells
// is listed once per cell, and setting the flag again changes nothing.
void ExtendToRows(WrxWindow* w) {
  std::vector<int32_t> rows;
  for (size_t c = 1; c < w->cells.size(); ++c)
    if (w->cells[c].inUse && (w->cells[c].flags & 1)) rows.push_back(w->cells[c].row);
  for (int32_t r : rows)
    for (int32_t c : TableRowCells(w, r)) w->cells[size_t(c)].flags |= 2;
}

// The rows a row-format change applies to: the highlight's (or the cursor's)
// or the whole table of the cursor.
std::vector<int32_t> RowsConcerned(WrxWindow* w, int wholeTable) {
  std::vector<int32_t> rows;
  const int32_t cell = CursorCell(w);
  if (!cell) return rows;
  if (wholeTable) return TableRows(w, w->cells[size_t(cell)].row);
  int32_t first, last;
  OperationLines(w, &first, &last);
  // Each row is added once, in the order the lines first reach it. Lines outside a table, or whose
  // cell or row is not in use, add nothing.
  for (int32_t i = first; i <= last; ++i) {
    const int32_t c = w->lines[i]->cell;
    if (TableCellValid(w, c) && TableRowValid(w, w->cells[size_t(c)].row) &&
        std::find(rows.begin(), rows.end(), w->cells[size_t(c)].row) == rows.end())
      rows.push_back(w->cells[size_t(c)].row);
  }
  return rows;
}

// The table-format commands need pagination (print view until the page
// layout is built) and the cursor in a cell.
WrxWindow* TableWindow(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !w->arg.printView || !CursorCell(w)) return nullptr;
  return w;
}

// The scope numbers of the host calls (1 cells, 2 columns, 3 rows, 4 table)
// or the dialog's own answers.
int MarkScope(int scope) {
  switch (scope) {
    case 1: return kTableScopeCells;
    case 2: return kTableScopeColumns;
    case 3: return kTableScopeRows;
    case 4: return kTableScopeTable;
    case kTableScopeCells:
    case kTableScopeColumns:
    case kTableScopeRows:
    case kTableScopeTable: return scope;
    default: return 0;
  }
}

// Ends each table format command. Flags 1 and 2 are cleared on every cell so no mark carries into
// a later command, and the window counts as modified. The picture slots are cleared only when
// dropSlots is set, as the border and shading commands do.
void FinishFormatChange(WrxWindow* w, int dropSlots, int repaint) {
  for (size_t c = 1; c < w->cells.size(); ++c) w->cells[c].flags &= ~3;
  ReleaseUndo(w);
  ++w->modified;
  if (dropSlots) ClearPictSlots(w, 0);
  if (repaint) PaintWrx(w);
}

}  // namespace

// Records each cell's first and last line, or -1 when it has none. Row-end lines are left out
// although they carry the last cell's id. The delete, merge and column commands read these ranges
// right after this call, so they hold only until lines move.
void SetCellLineRanges(WrxWindow* w) {
  for (auto& c : w->cells) c.firstLine = c.lastLine = -1;
  for (int32_t i = 0; i < w->lineCount; ++i) {
    const int32_t c = w->lines[i]->cell;
    if (!TableCellValid(w, c) || IsRowEndLine(w, i)) continue;
    WrxCell& cell = w->cells[size_t(c)];
    if (cell.firstLine < 0) cell.firstLine = i;
    cell.lastLine = i;
  }
}

// Clears flags 1 and 2 on every slot, then gives flag 1 to the cells a command applies to and flag
// 2 to those its scope adds. Callers then treat flags & 3 as chosen. Returns 0 when there is no
// cell slot besides slot 0, no line, or no cell to mark.
int MarkTableCells(WrxWindow* w, int scope) {
  if (w->cells.size() < 2 || w->lineCount < 1) return 0;
  for (auto& c : w->cells) c.flags &= ~3;
  bool any = false;
  // Whole-table scope marks every cell of every row linked to the cursor's row, and adds nothing
  // with flag 2.
  if (scope == kTableScopeTable) {
    const int32_t cell = CursorCell(w);
    if (!cell) return 0;
    for (int32_t r : TableRows(w, w->cells[size_t(cell)].row))
      for (int32_t c : TableRowCells(w, r)) w->cells[size_t(c)].flags |= 1, any = true;
    return any ? 1 : 0;
  }
  int32_t first, last;
  OperationLines(w, &first, &last);
  for (int32_t i = first; i <= last; ++i) {
    const int32_t c = w->lines[i]->cell;
    if (TableCellValid(w, c)) w->cells[size_t(c)].flags |= 1, any = true;
  }
  // When none of the operation's lines is in a cell, the cursor's cell is marked instead. Without
  // a cursor cell nothing is marked.
  if (!any) {
    const int32_t cell = CursorCell(w);
    if (!cell) return 0;
    w->cells[size_t(cell)].flags |= 1;
  }
  if (scope == kTableScopeColumns) ExtendToColumns(w);
  if (scope == kTableScopeRows) ExtendToRows(w);
  return 1;
}

// Runs a dialog unless one started through here is still open. The guard is shared by every
// window, so a second request while any such dialog is open returns 0.
int AskOnce(WrxWindow* w, int (*ask)(WrxWindow*)) {
  static bool asking = false;
  if (asking) return 0;
  asking = true;
  const int result = ask(w);
  asking = false;
  return result;
}

// Adds widths along the row's chain, starting from the row's left position. For example, left 100
// and widths 2000 and 1500 give the second cell an edge of 3600. Returns 0 for a bad cell or for a
// cell missing from its row's chain.
int32_t GetCellEndX(const WrxWindow* w, int32_t cell) {
  if (!TableCellValid(w, cell) || !TableRowValid(w, w->cells[size_t(cell)].row)) return 0;
  const int32_t row = w->cells[size_t(cell)].row;
  int32_t x = w->rows[size_t(row)].left;
  for (int32_t c : TableRowCells(w, row)) {
    x += w->cells[size_t(c)].width;
    if (c == cell) return x;
  }
  return 0;
}

namespace {

// Walks row by row below or above the cell and returns the first cell of the nearest row whose
// right edge agrees with the cell's, or -1 when none does. The guard stops after as many steps as
// there are row slots, so a looped chain still ends.
int32_t FindAlignedCell(const WrxWindow* w, int32_t cell, bool below) {
  if (!TableCellValid(w, cell) || !TableRowValid(w, w->cells[size_t(cell)].row)) return -1;
  const int32_t edge = GetCellEndX(w, cell);
  int32_t row = w->cells[size_t(cell)].row;
  for (size_t guard = 0; guard < w->rows.size(); ++guard) {
    row = below ? w->rows[size_t(row)].next : w->rows[size_t(row)].previous;
    if (!TableRowValid(w, row)) break;
    for (int32_t c : TableRowCells(w, row))
      if (EdgesAgree(GetCellEndX(w, c), edge)) return c;
  }
  return -1;
}

}  // namespace

int32_t FindCellBelow(const WrxWindow* w, int32_t cell) { return FindAlignedCell(w, cell, true); }
int32_t FindCellAbove(const WrxWindow* w, int32_t cell) { return FindAlignedCell(w, cell, false); }

// Picks the cell at the same position in the row above, or that row's last cell when the row above
// is shorter. For example, the fourth cell of a row under a row of three gives the third. With
// strict set, the two cells must also agree in x and width within kEdgeSlack, or the result is -1.
int32_t CellAboveByIndex(const WrxWindow* w, int32_t cell, int strict) {
  if (!TableCellValid(w, cell)) return -1;
  const int32_t row = w->cells[size_t(cell)].row;
  if (!TableRowValid(w, row)) return -1;
  const std::vector<int32_t> mine = TableRowCells(w, row);
  const std::vector<int32_t> above = TableRowCells(w, w->rows[size_t(row)].previous);
  if (above.empty()) return -1;
  const size_t index = size_t(std::find(mine.begin(), mine.end(), cell) - mine.begin());
  const int32_t found = above[std::min(index, above.size() - 1)];
  if (strict) {
    const WrxCell &a = w->cells[size_t(found)], &b = w->cells[size_t(cell)];
    if (!EdgesAgree(a.x, b.x) || !EdgesAgree(a.width, b.width)) return -1;
  }
  return found;
}

// Returns the cell at the same position in the next row (below set) or the previous row. This
// happens only when both rows have the same left position, the same two alignment bits, the same
// number of cells, and right edges that agree pair by pair; otherwise the result is 0.
int32_t MatchingNeighbourCell(const WrxWindow* w, int32_t cell, int below) {
  if (!TableCellValid(w, cell)) return 0;
  const int32_t row = w->cells[size_t(cell)].row;
  if (!TableRowValid(w, row)) return 0;
  const int32_t other = below ? w->rows[size_t(row)].next : w->rows[size_t(row)].previous;
  if (!TableRowValid(w, other)) return 0;
  const WrxRow &a = w->rows[size_t(row)], &b = w->rows[size_t(other)];
  if (a.left != b.left || (a.flags & 3) != (b.flags & 3)) return 0;
  const std::vector<int32_t> mine = TableRowCells(w, row), theirs = TableRowCells(w, other);
  if (mine.size() != theirs.size()) return 0;
  int32_t found = 0;
  for (size_t k = 0; k < mine.size(); ++k) {
    if (!EdgesAgree(GetCellEndX(w, mine[k]), GetCellEndX(w, theirs[k]))) return 0;
    if (mine[k] == cell) found = theirs[k];
  }
  return found;
}

// Returns the pixels a horizontal border takes. Bit 1 of borderSides with width slot 0 is the top,
// and bit 2 with slot 1 is the bottom, as CellBorderParam sets them. When the matching neighbour
// draws the facing border, the wider of the two is taken and halved. At 96 dots per inch, 60 twips
// alone give 4 pixels, and shared they give 2.
int32_t CellEdgeHeight(const WrxWindow* w, int32_t cell, bool bottom) {
  if (!TableCellValid(w, cell)) return 0;
  const int side = bottom ? 2 : 1, other = bottom ? 1 : 2;
  const WrxCell& c = w->cells[size_t(cell)];
  if (!(c.borderSides & side)) return 0;
  const int32_t resY = w->resY > 0 ? w->resY : 96;
  int32_t twips = std::max(0, c.borderWidths[bottom ? 1 : 0]);
  const int32_t n = MatchingNeighbourCell(w, cell, bottom ? 1 : 0);
  if (n > 0 && (w->cells[size_t(n)].borderSides & other)) {
    twips = std::max(twips, w->cells[size_t(n)].borderWidths[bottom ? 0 : 1]);
    return MulDiv(twips, resY, 2 * 1440);
  }
  return MulDiv(twips, resY, 1440);
}

// Flags 16 and 64 are set by WrxAddTableCell for a row span or column span given below 1.
bool CellTakesNoHeight(const WrxWindow* w, int32_t cell) {
  return TableCellValid(w, cell) && (w->cells[size_t(cell)].flags & (16 | 64));
}

int ToggleCellGrid(WrxWindow* w) {
  if (!w->arg.pageMode) return 0;
  w->gridLines = !w->gridLines;
  ClearPictSlots(w, 0);
  PaintWrx(w);
  return 1;
}

// A negative height opens the dialog. Otherwise the rows' minimum height in twips is set, capped
// at 31680 twips (22 inches). The whole table counts when wholeTable is 1 or the dialog's
// kTableScopeWholeTable.
int RowHeightParam(HWND hwnd, int height, int wholeTable, int repaint) {
  WrxWindow* w = TableWindow(hwnd);
  if (!w) return 0;
  if (height < 0) return AskOnce(w, AskRowHeight);
  const std::vector<int32_t> rows = RowsConcerned(w, wholeTable == kTableScopeWholeTable || wholeTable == 1);
  if (rows.empty()) return 0;
  for (int32_t r : rows) w->rows[size_t(r)].minHeight = std::min(height, 31680);
  FinishFormatChange(w, 0, repaint);
  return 1;
}

int RowPositionParam(HWND hwnd, int alignment, int wholeTable, int repaint) {
  WrxWindow* w = TableWindow(hwnd);
  if (!w) return 0;
  if (alignment == 0) return AskOnce(w, AskRowPosition);
  // 0 asks with the dialog, whose buttons WRX_IDC_ROW_LEFT to _RIGHT stand for left, centre
  // and right.
  if (alignment >= WRX_IDC_ROW_LEFT && alignment <= WRX_IDC_ROW_RIGHT)
    alignment -= WRX_IDC_ROW_LEFT;
  else if (alignment != 1 && alignment != 2)
    return 0;
  const std::vector<int32_t> rows = RowsConcerned(w, wholeTable == kTableScopeWholeTable || wholeTable == 1);
  if (rows.empty()) return 0;
  for (int32_t r : rows) {
    // Stores alignment 0, 1 or 2 in the row's two low flag bits and resets the row's left position
    // to 0. For example, button WRX_IDC_ROW_LEFT + 2 gives 2.
    w->rows[size_t(r)].flags = (w->rows[size_t(r)].flags & ~3) | alignment;
    w->rows[size_t(r)].left = 0;
  }
  FinishFormatChange(w, 0, repaint);
  return 1;
}

int CellBorderParam(HWND hwnd, int scope, int top, int bottom, int left, int right, int repaint) {
  WrxWindow* w = TableWindow(hwnd);
  if (w && scope == 0) return AskOnce(w, AskCellBorder);
  const int mark = MarkScope(scope);
  if (!w || !mark || !MarkTableCells(w, mark)) return 0;
  const int widths[4] = {top, bottom, left, right};
  for (size_t c = 1; c < w->cells.size(); ++c) {
    WrxCell& cell = w->cells[c];
    if (!cell.inUse || !(cell.flags & 3)) continue;
    for (int side = 0; side < 4; ++side) {
      if (widths[side] < 0) continue;  // a blank field keeps the cells' widths
      // Example: top 0, bottom 30 and left -1 give a top width of 0 with its bit cleared, a bottom
      // width of 30 with its bit set, and leave left as it was. A width above kMaxBorder is cut to
      // 720.
      cell.borderWidths[side] = std::min(widths[side], kMaxBorder);
      if (widths[side] > 0)
        cell.borderSides |= 1 << side;
      else
        cell.borderSides &= ~(1 << side);
    }
  }
  FinishFormatChange(w, 1, repaint);
  return 1;
}

// Shading is a percentage capped at 100. A scope below 1 opens the dialog, and a negative shading
// is refused.
int CellShadingParam(HWND hwnd, int scope, int shading, int repaint) {
  WrxWindow* w = TableWindow(hwnd);
  if (w && scope < 1) return AskOnce(w, AskCellShading);
  const int mark = MarkScope(scope);
  if (!w || !mark || shading < 0 || !MarkTableCells(w, mark)) return 0;
  for (size_t c = 1; c < w->cells.size(); ++c)
    if (w->cells[c].inUse && (w->cells[c].flags & 3)) w->cells[c].shading = std::min(shading, 100);
  FinishFormatChange(w, 1, repaint);
  return 1;
}

// Adds one cell, either at the end of a row or as the first cell of a new row, and returns the new
// cell id or 0. The cell's lines are added later.
int WrxAddTableCell(HWND hwnd, int newRow, int cell, int alignment, int x, int minHeight, int width, int shading,
                    int left, int right, int top, int bottom, int rowSpan, int columnSpan, int flags) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !w->arg.pageMode) return 0;  // cells are added in page mode only
  // A cell of 0 starts a new table and so needs newRow. Otherwise, for the same row the given cell
  // must be its row's last cell, and for a new row the given cell's row must be the table's last
  // row.
  if (cell != 0 && !TableCellValid(w, cell)) return 0;
  if (cell == 0 && !newRow) return 0;
  const int32_t row = cell ? w->cells[size_t(cell)].row : 0;
  if (cell && !TableRowValid(w, row)) return 0;
  if (cell && !newRow && TableCellValid(w, w->cells[size_t(cell)].next)) return 0;  // not the row's last cell
  if (cell && newRow && TableRowValid(w, w->rows[size_t(row)].next)) return 0;      // not the table's last row
  int32_t target = row;
  if (newRow) {
    target = NewRowSlot(w, 0);  // its cells get their lines later
    if (target < 0) return 0;
    WrxRow& r = w->rows[size_t(target)];
    // A following row starts as a copy of the previous row's record. Its links, cells, alignment
    // and minimum height are then set afresh.
    if (row) r = w->rows[size_t(row)];
    r.inUse = 1;
    r.firstCell = r.lastCell = -1;
    r.previous = row ? row : -1;
    r.next = -1;
    if (!row) r.gap = kRowGap;
    r.flags = (r.flags & ~3) | (alignment & 3);
    r.minHeight = std::max(0, minHeight);
    if (row) w->rows[size_t(row)].next = target;
  }
  const int32_t added = NewCellSlot(w, 0);
  if (added < 0) return 0;
  // The cell starts from the defaults NewCellSlot gives, or as a copy of the given cell when a
  // table goes on. A new table's first cell gets the default margin.
  WrxCell c = w->cells[size_t(added)];
  if (cell) c = w->cells[size_t(cell)];
  if (!cell) c.margin = kCellMargin;
  c.inUse = 1;
  c.row = target;
  c.firstLine = c.lastLine = -1;
  const std::vector<int32_t> before = newRow ? std::vector<int32_t>{} : TableRowCells(w, target);
  // In the same row, the cell starts at the right edge of the row's last cell. The first cell of a
  // row takes the x argument, with a negative x counted as 0.
  c.x = before.empty() ? std::max(0, x) : w->cells[size_t(before.back())].x + w->cells[size_t(before.back())].width;
  c.flags = 0;
  if (width < 1) {
    c.width = kAutomaticWidth;
    c.flags |= 8;
  } else {
    c.width = width;
  }
  c.shading = std::clamp(shading, 0, 100);
  c.borderSides = 0;
  const int widths[4] = {top, bottom, left, right};
  for (int side = 0; side < 4; ++side) {
    c.borderWidths[side] = std::clamp(widths[side], 0, kMaxBorder);
    if (widths[side] > 0) c.borderSides |= 1 << side;
  }
  // A span below 1 sets flag 16 or 64, which CellTakesNoHeight reads. The spans themselves are
  // stored as at least 1.
  if (rowSpan < 1) c.flags |= 16;
  if (columnSpan < 1) c.flags |= 64;
  c.rowSpan = std::max(1, rowSpan);
  c.columnSpan = std::max(1, columnSpan);
  // Bits 1 and 2 of the caller's flags are dropped, because they are the marks the format commands
  // set and clear.
  c.flags |= flags & ~3;
  c.previous = before.empty() ? -1 : before.back();
  c.next = -1;
  w->cells[size_t(added)] = c;
  if (!before.empty()) w->cells[size_t(before.back())].next = added;
  WrxRow& r = w->rows[size_t(target)];
  if (r.firstCell <= 0) r.firstCell = added;
  r.lastCell = added;
  return added;
}

int WrxMergeCells(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  return w && w->arg.printView ? MergeTableCells(w) : 0;
}

int WrxInsertColumn(HWND hwnd, int fromSelection, int wholeColumns, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  return w && w->arg.printView ? InsertTableColumn(w, fromSelection, wholeColumns, repaint) : 0;
}
