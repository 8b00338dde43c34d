// Rows and cells of RTF tables, built while the reader reads.
#include "wrx/wrx_rtf_tables.h"
#include "wrx/wrx_tables.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int32_t kDefaultGap = 60;
constexpr int32_t kMerged = 64;  // the cell flag of a cell merged with the one to its left
constexpr int32_t kMergedAbove = 16;  // the cell continues the one above it, which spans down over it
// Edges closer than this are one column: writers round the widths they keep.
constexpr int32_t kSameColumn = 20;
}  // namespace

// Takes a fresh row slot and links it after previousRow_. With a model, which is the row EndRow
// saved, it copies that row's settings; otherwise it keeps the slot's contents and sets the
// default gap. Once failed_ is set, every call returns 0 at once.
int32_t RtfTables::StartRow(const wrxfmt::WrxRowRecord* model) {
  if (failed_) return 0;
  const int32_t row = NewRowSlot(w_, 0);  // rows come before their lines
  // A negative slot means there is no room: the error box is shown and failed_ stops any further
  // rows.
  if (row < 0) {
    WrxErrorBox(w_, 112, "CopyRtfRow");
    failed_ = true;
    return 0;
  }
  wrxfmt::WrxRowRecord& r = w_->rows[size_t(row)];
  // The whole model is copied, including its left edge, gap, flags and borders; the fields below
  // are reset so the copy does not take over the model's cells or links.
  if (model) r = *model;
  r.inUse = 1;
  r.firstCell = r.lastCell = -1;
  if (!model) r.gap = kDefaultGap;
  r.previous = previousRow_;
  r.next = -1;
  // Only a previous row with a positive index inside the rows vector gets a forward link.
  // previousRow_ is -1 at the start of a table, so the table's first row has no predecessor.
  if (previousRow_ > 0 && size_t(previousRow_) < w_->rows.size()) w_->rows[size_t(previousRow_)].next = row;
  row_ = row;
  // The row's reading state restarts: no cells, text goes to the first cell, and the first cell's
  // left edge is the row's left indent.
  cells_.clear();
  cellIndex_ = reuseIndex_ = 0;
  reuse_ = false;
  edge_ = r.left;
  nextCell_ = wrxfmt::WrxCellRecord{};
  return row;
}

// Builds a cell from the borders, shading and flags gathered in nextCell_, spanning from edge_ to
// rightEdge, and appends it to the row's doubly linked cell list. Example: left 0, edge_ 0 and
// rightEdge 1440 give x 0 and width 1440, and edge_ becomes 1440 for the next cell.
int32_t RtfTables::AddCell(int32_t rightEdge) {
  const int32_t cell = NewCellSlot(w_, 0);
  if (cell < 0) {
    WrxErrorBox(w_, 101, nullptr);
    failed_ = true;
    return 0;
  }
  wrxfmt::WrxRowRecord& r = w_->rows[size_t(row_)];
  wrxfmt::WrxCellRecord& c = w_->cells[size_t(cell)];
  // The slot's own colour is kept unless clcfpat or clcbpat gave one for this cell.
  const int32_t colour = c.colour;
  c = nextCell_;
  c.inUse = 1;
  c.row = row_;
  c.colour = colourSet_ ? nextCell_.colour : colour;
  c.rowSpan = c.columnSpan = 1;
  c.firstLine = c.lastLine = -1;
  c.margin = std::clamp(r.gap, 0, 1440);
  c.x = edge_ - r.left;
  // The width is at least 1 and the edge always moves by at least one twip. A cellx at or left of
  // the last one, such as 1000 after 1440, still gives a width-1 cell and sets edge_ to 1441.
  c.width = std::max(1, rightEdge - edge_);
  edge_ = std::max(edge_ + 1, rightEdge);
  c.previous = cells_.empty() ? -1 : cells_.back();
  c.next = -1;
  if (!cells_.empty()) w_->cells[size_t(cells_.back())].next = cell;
  // A firstCell of 0 or below counts as no first cell yet.
  if (r.firstCell <= 0) r.firstCell = cell;
  r.lastCell = cell;
  cells_.push_back(cell);
  // Gathered cell words apply to one cell only, so they are cleared here, together with the border
  // side that the next brdrw would target.
  nextCell_ = wrxfmt::WrxCellRecord{};
  colourSet_ = false;
  side_ = rowSide_ = -1;
  return cell;
}

// Handles one control word for tables. It returns true when the word was taken and false when the
// caller should also handle it (brdrw) or when it is not a table word. p is 0 when the word had no
// number.
bool RtfTables::Word(const std::string& word, bool hasParam, int32_t param) {
  const int32_t p = hasParam ? param : 0;
  if (word == "trowd") {
    rowSide_ = -1;
    // A second definition inside a row that is not ended updates its cells.
    if (row_ && !cells_.empty()) {
      // Reuse starts again at the first cell and the row's left edge. A trowd with no row open
      // starts one with default settings. A trowd in an open row that has no cells yet changes
      // nothing.
      reuse_ = true;
      reuseIndex_ = 0;
      edge_ = w_->rows[size_t(row_)].left;
    } else if (!row_) {
      StartRow(nullptr);
    }
    return true;
  }
  if (word == "cellx") {
    // A cellx with no open row, as after \row with no new trowd, starts a row that copies the last
    // ended row. With no such row the error is reported once and table work stops.
    if (!row_) {
      if (!havePending_) {
        if (!failed_) WrxErrorBox(w_, 6, nullptr);
        failed_ = true;
        return true;
      }
      StartRow(&pendingRow_);
    }
    // StartRow returns 0 when it fails and leaves row_ at 0.
    if (!row_) return true;
    const int32_t right = std::clamp(p, -31680, 31680);
    if (reuse_) {
      // In reuse mode, cellx words beyond the existing cells only advance the edge.
      if (reuseIndex_ < cells_.size()) {
        wrxfmt::WrxCellRecord& c = w_->cells[size_t(cells_[reuseIndex_++])];
        c.x = edge_ - w_->rows[size_t(row_)].left;
        c.width = std::max(1, right - edge_);
      }
      edge_ = std::max(edge_ + 1, right);
      return true;
    }
    AddCell(right);
    return true;
  }
  // r is null outside a row, so the row words below are ignored there, while cell words still
  // collect into nextCell_.
  wrxfmt::WrxRowRecord* r = row_ ? &w_->rows[size_t(row_)] : nullptr;
  if (word == "trgaph") {
    if (r) r->gap = std::clamp(p, 0, 1440);
    return true;
  }
  if (word == "trleft") {
    // The left indent can change only before the first cell, because each cell's x is measured
    // from it and edge_ starts there.
    if (r && cells_.empty()) r->left = edge_ = std::clamp(p, 0, 31680);
    return true;
  }
  if (word == "trqc" || word == "trqr") {
    // The low two bits of the row flags hold the alignment: trqc sets 1 and trqr sets 2, each
    // replacing the other.
    if (r) r->flags = (r->flags & ~3) | (word == "trqc" ? 1 : 2);
    return true;
  }
  if (word == "trrh") {
    // The sign of trrh is dropped; only its size is kept, capped at 31680.
    if (r) r->minHeight = std::min(std::abs(p), 31680);
    return true;
  }
  if (word == "trhdr" || word == "trkeep" || word == "intbl" || word == "kqtblend") return true;
  if (word == "trbrdrt" || word == "trbrdrb" || word == "trbrdrl" || word == "trbrdrr") {
    side_ = -1;
    // A row border word picks the side (0 top, 1 bottom, 2 left, 3 right), marks that side and
    // gives it 15 twips until brdrw sets its width. It also ends any cell side, so a later brdrw
    // goes to this row side.
    rowSide_ = word == "trbrdrt" ? 0 : word == "trbrdrb" ? 1 : word == "trbrdrl" ? 2 : 3;
    if (r) {
      r->borderSides |= 1 << rowSide_;
      r->borderWidths[rowSide_] = 15;
    }
    return true;
  }
  if (word == "brdrw" && rowSide_ >= 0) {
    if (r) r->borderWidths[rowSide_] = std::clamp(p, 0, 1440);
    return false;  // paragraph borders read it too
  }
  if (word == "clbrdrt" || word == "clbrdrb" || word == "clbrdrl" || word == "clbrdrr") {
    rowSide_ = -1;
    side_ = word == "clbrdrt" ? 0 : word == "clbrdrb" ? 1 : word == "clbrdrl" ? 2 : 3;
    // Cell border words collect into nextCell_, so they apply to the cell that the next cellx
    // creates.
    nextCell_.borderSides |= 1 << side_;
    nextCell_.borderWidths[side_] = 15;
    return true;
  }
  if (word == "brdrw" && side_ >= 0) {
    nextCell_.borderWidths[side_] = std::clamp(p, 0, 1440);
    return false;  // paragraph borders read it too
  }
  if (word == "clshdng") {
    // clshdng is in hundredths of a percent, so dividing by 100 gives a percentage; for example
    // 2500 becomes 25.
    nextCell_.shading = std::clamp(p / 100, 0, 100);
    return true;
  }
  if (word == "clcfpat" || word == "clcbpat") {
    // The shading's colour; the background pattern colour is what other
    // writers give a filled cell.
    if (colours_ && p > 0 && size_t(p) < colours_->size()) {
      // Index 0 and indices outside the colour table leave the colour unset. Only the low 24 bits
      // of the table entry are kept.
      nextCell_.colour = int32_t((*colours_)[size_t(p)] & 0xFFFFFF);
      colourSet_ = true;
    }
    return true;
  }
  if (VerticalMergeWord(word)) return true;
  if (word == "clmrg") {
    // FoldMergedCells later adds this cell's width to the cell on its left.
    nextCell_.flags |= kMerged;
    return true;
  }
  return false;
}

// clvmgf is taken and has no effect. clvmrg marks the next cell as continuing the cell above it,
// and LinkVerticalMerges resolves this when the row ends.
bool RtfTables::VerticalMergeWord(const std::string& word) {
  if (word == "clvmgf") return true;  // any cell may head a merge
  if (word != "clvmrg") return false;
  nextCell_.flags |= kMergedAbove;
  return true;
}

// Matches each cell marked as continuing from above against the previous row's left edges, within
// kSameColumn twips, and adds one to the head's rowSpan. This row's edges, each with its head
// (itself when unmerged), then replace mergeHeads_. Example: a head at x 0, continued at x 10 and
// then at x 0 in the next two rows, ends with rowSpan 3, because the middle row records the head
// and not its own cell.
void RtfTables::LinkVerticalMerges() {
  std::vector<MergeHead> heads;
  for (int32_t id : cells_) {
    wrxfmt::WrxCellRecord& c = w_->cells[size_t(id)];
    int32_t head = 0;
    if (c.flags & kMergedAbove) {
      // When several edges match, the last one in the previous row wins.
      for (const MergeHead& h : mergeHeads_)
        if (std::abs(h.x - c.x) <= kSameColumn) head = h.cell;
      // Nothing above to merge with: the cell shows its own text.
      if (!head) c.flags &= ~kMergedAbove;
    }
    if (head) ++w_->cells[size_t(head)].rowSpan;
    heads.push_back({c.x, head ? head : id});
  }
  mergeHeads_ = std::move(heads);
}

// Returns the cell text is read into. It adds a cell when \cell comes more often than cellx gave.
// For a cell merged leftward it returns the nearest unmerged cell before it.
int32_t RtfTables::TextCell() {
  if (!row_) {
    previousRow_ = -1;  // text outside a row ends the table
    mergeHeads_.clear();
    return 0;
  }
  // A row that has had no cellx yet has no cell for text.
  if (cells_.empty()) return 0;
  if (cellIndex_ >= cells_.size()) {
    // More cells than the definition gave: one more of the last one's width.
    if (!AddCell(edge_ + w_->cells[size_t(cells_.back())].width)) return cells_.back();
  }
  // k moves left past merged cells but never past the first cell. With cells A, B (merged) and C
  // (merged), text at C goes to A.
  size_t k = cellIndex_;
  while (k > 0 && (w_->cells[size_t(cells_[k])].flags & kMerged)) --k;
  return cells_[k];
}

// This is true only when the current cell carries the clmrg flag. It is never true for the first
// cell or past the last one.
bool RtfTables::CellMerged() const {
  return row_ && cellIndex_ > 0 && cellIndex_ < cells_.size() &&
         (w_->cells[size_t(cells_[cellIndex_])].flags & kMerged);
}

// Folds each merged cell into the last kept cell before it, adding its width and marking it
// unused, then relinks the kept cells and resets the row's first and last cell. A merged first
// cell only loses its flag. Example: widths 1000, 500 (merged) and 700 give two cells of 1500 and
// 700.
void RtfTables::FoldMergedCells() {
  std::vector<int32_t> kept;
  for (size_t k = 0; k < cells_.size(); ++k) {
    wrxfmt::WrxCellRecord& c = w_->cells[size_t(cells_[k])];
    if (!(c.flags & kMerged)) {
      kept.push_back(cells_[k]);
      continue;
    }
    c.flags &= ~kMerged;
    if (kept.empty()) {
      kept.push_back(cells_[k]);  // nothing before it to merge with
      continue;
    }
    w_->cells[size_t(kept.back())].width += c.width;
    c.inUse = 0;
  }
  // When nothing was folded, the links are already right.
  if (kept.size() == cells_.size()) return;
  for (size_t k = 0; k < kept.size(); ++k) {
    wrxfmt::WrxCellRecord& c = w_->cells[size_t(kept[k])];
    c.previous = k ? kept[k - 1] : -1;
    c.next = k + 1 < kept.size() ? kept[k + 1] : -1;
  }
  wrxfmt::WrxRowRecord& r = w_->rows[size_t(row_)];
  r.firstCell = kept.front();
  r.lastCell = kept.back();
  cells_ = kept;
}

void RtfTables::EndCell() {
  // Outside a row, \cell changes no table state.
  if (row_) ++cellIndex_;
}

// Closes the open row. It drops the cells after the last one that got text, folds and links
// merges, and saves the row as the model for a later cellx with no trowd. It returns the row's
// last cell, or 0 when no row was open.
int32_t RtfTables::EndRow() {
  if (!row_) return 0;
  const int32_t row = row_;
  // Cells that received no text go: every cell is a run of lines.
  const size_t used = std::max<size_t>(1, std::min(cellIndex_, cells_.size()));
  for (size_t k = used; k < cells_.size(); ++k) w_->cells[size_t(cells_[k])].inUse = 0;
  if (cells_.size() > used) {
    cells_.resize(used);
    w_->cells[size_t(cells_.back())].next = -1;
    w_->rows[size_t(row)].lastCell = cells_.back();
  }
  // Folding first keeps the removed cells out of mergeHeads_.
  FoldMergedCells();
  LinkVerticalMerges();
  const int32_t last = cells_.empty() ? 0 : cells_.back();
  pendingRow_ = w_->rows[size_t(row)];
  pendingCells_.clear();
  for (int32_t c : cells_) pendingCells_.push_back(w_->cells[size_t(c)]);
  havePending_ = true;
  // The row becomes previousRow_ so the next row links after it, and row_ 0 means no row is open.
  previousRow_ = row;
  row_ = 0;
  cells_.clear();
  cellIndex_ = 0;
  reuse_ = false;
  return last;
}

// Flags every non-empty line in a cell by its last byte. A line ending in the window's cell-end
// byte gets LI_CELLEND, and a one-byte line holding WRX_ROWEND gets LI_ROWEND. RepairTables then
// checks the records against the lines, and its result is returned.
int FinishRtfTables(WrxWindow* w) {
  for (int32_t i = 0; i < w->lineCount; ++i) {
    WrxLine* l = w->lines[i];
    if (!l->cell || !l->length) continue;
    const uint8_t last = uint8_t(l->text[l->length - 1]);
    const uint32_t flag = last == w->cellEnd                       ? uint32_t{LI_CELLEND}
                          : (l->length == 1 && last == WRX_ROWEND) ? uint32_t{LI_ROWEND}
                                                                   : 0u;
    // A line with neither ending gets no line info; if AllocLineInfo fails, the flag is skipped.
    if (flag && AllocLineInfo(w, i)) l->info->flags |= flag;
  }
  return RepairTables(w, true);
}
