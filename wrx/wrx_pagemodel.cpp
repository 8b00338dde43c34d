#include "wrx/wrx_pagemodel.h"

#include <algorithm>
#include <cstdlib>

namespace wrxpage {

namespace {

bool HeaderOrFooter(const PageLine& l) {
  return (l.info & (kHeaderLine | kFooterLine)) || (l.paraFlags & (kHeaderPara | kFooterPara));
}

// Header and footer lines and lines in paragraph frames take no body height.
bool BodyLine(const PageLine& l) { return !HeaderOrFooter(l) && l.frame == 0; }

// A line of a cell (not the row's end): the cell grows by it, and at the
// cell's end the row takes the cell's height when that is more.
void AddCellLine(const PageLine& l, int32_t& cellHeight, int32_t& rowHeight) {
  cellHeight += l.height + l.cellExtra;
  if (!(l.info & kCellEnd)) return;
  const int32_t own = l.cellNoHeight ? 0 : std::max(0, cellHeight - l.spannedBelow);
  rowHeight = std::max(rowHeight, own);
  cellHeight = 0;
}

}  // namespace

int32_t FindBreakLine(const std::vector<PageLine>& lines, int32_t line, int32_t columnFirst) {
  const int32_t count = int32_t(lines.size());
  if (line <= 0 || line >= count) return line;
  if (lines[size_t(line)].cell) return line;  // a line in a table cell breaks where it is
  const int32_t first = columnFirst < 0 ? ~columnFirst + 1 : columnFirst;
  int32_t c = line;
  auto at = [&lines](int32_t k) -> const PageLine& { return lines[size_t(k)]; };
  for (bool moved = true; moved;) {
    moved = false;
    if (c <= first + 1) return line;
    // Keep with next: a heading goes along with the paragraph after it.
    while ((at(c - 1).paraFlags & kKeepWithNext) && at(c).paraFirst) {
      if (at(c - 1).cell || (at(c).info & kKeepStops)) return c;
      --c, moved = true;
      if (c <= first) return line;
    }
    // A frame's lines stay together.
    while (at(c).frame && at(c).frame == at(c - 1).frame) {
      --c, moved = true;
      if (c <= first) return line;
    }
    // Keep together: back to the paragraph's first line.
    if (at(c).paraFlags & kKeepTogether)
      while (!at(c).paraFirst && (at(c - 1).paraFlags & kKeepTogether)) {
        --c, moved = true;
        if (c <= first) return line;
      }
  }
  return c;
}

ColumnFill BalanceColumns(const std::vector<PageLine>& lines, int32_t columns, int32_t height, int32_t first,
                          int32_t last) {
  ColumnFill out;
  columns = std::max(1, columns);
  first = std::max(0, first);
  last = std::min(last, int32_t(lines.size()) - 1);
  if (last < first) return out;
  // Where each line begins in its column (a table line: its row's top).
  std::vector<int32_t> startY(size_t(last - first + 1), 0);
  int32_t column = 0, columnFirst = first, y = 0;
  int32_t rowFirst = -1, rowHeight = 0, cellHeight = 0;
  bool afterColumnBreak = false;
  for (int32_t i = first; i <= last; ++i) {
    const PageLine& l = lines[size_t(i)];
    startY[size_t(i - first)] = y;
    if (!BodyLine(l)) continue;
    // A table row counts once, at its end, with its height.
    int32_t itemHeight = l.height, itemFirst = i;
    if (l.cell) {
      if (rowFirst < 0) rowFirst = i, rowHeight = 0, cellHeight = 0;
      if (!(l.info & kRowEnd)) {
        AddCellLine(l, cellHeight, rowHeight);
        continue;
      }
      itemHeight = std::max({rowHeight, cellHeight, l.rowMinimum}) + l.height;
      itemFirst = rowFirst;
      rowFirst = -1;
    }
    const bool overflow = y + itemHeight > height && y > 0;
    if (overflow || afterColumnBreak) {
      if (column == columns - 1) {
        out.tallest = std::max(out.tallest, y);
        out.lastPlaced = itemFirst - 1;
        return out;
      }
      const int32_t start = overflow && !l.cell ? FindBreakLine(lines, i, columnFirst) : itemFirst;
      out.tallest = std::max(out.tallest, startY[size_t(start - first)]);
      out.starts.push_back(start);
      ++column, columnFirst = start, y = 0, afterColumnBreak = false;
      if (start != i) {
        i = start - 1;  // the lines moved on are measured again
        continue;
      }
    }
    y += itemHeight;
    afterColumnBreak = (l.info & kColumnBreak) != 0;
  }
  out.tallest = std::max(out.tallest, y);
  return out;
}

std::vector<int32_t> RowHeights(const std::vector<PageLine>& lines) {
  std::vector<int32_t> out(lines.size(), 0);
  int32_t cellHeight = 0, rowHeight = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const PageLine& l = lines[i];
    if (!l.cell || !BodyLine(l)) continue;
    if (!(l.info & kRowEnd)) {
      AddCellLine(l, cellHeight, rowHeight);
      continue;
    }
    out[i] = std::max({rowHeight, cellHeight, l.rowMinimum});
    cellHeight = rowHeight = 0;
  }
  return out;
}

namespace {

// One pass over the lines; y values in pixels from the page's top.
class Layout {
 public:
  Layout(const std::vector<PageLine>& lines, const std::vector<SectionSetup>& sections, int32_t resolutionY)
      : lines_(lines), sections_(sections), quarterInch_(std::max(1, resolutionY / 4)) {}

  PageTable Run() {
    const int32_t count = int32_t(lines_.size());
    table_.entries.assign(1, 0);
    table_.sectionEndPages.assign(sections_.size(), -1);
    table_.sectionUsedHeights.assign(sections_.size(), 0);
    StartSection(count ? lines_[0].section : 0, 0);
    y_ = columnTop_ = pageTop_ = setup_.headerHeight;
    for (int32_t i = 0; i < count; ++i) i = Place(i);
    table_.entries.push_back(count);
    return std::move(table_);
  }

 private:
  const std::vector<PageLine>& lines_;
  const std::vector<SectionSetup>& sections_;
  const int32_t quarterInch_;
  PageTable table_;
  SectionSetup setup_;
  int32_t y_ = 0, columnTop_ = 0, column_ = 0, columnFirst_ = 0;
  // Where the page's body begins (below its header): only a line there is
  // placed whether it fits or not. A continuous section's columns begin
  // lower, and its first line moves on when it does not fit below them.
  int32_t pageTop_ = 0;
  int32_t sectionFirst_ = 0;  // the section's first line on this page
  // The table row being measured: where it began and its height so far.
  int32_t rowFirst_ = -1, rowHeight_ = 0, cellHeight_ = 0;

  const PageLine& At(int32_t line) const { return lines_[size_t(line)]; }
  int32_t Room() const { return setup_.printableHeight - setup_.footerHeight; }
  int32_t Columns() const { return std::max(1, setup_.columns); }

  void StartSection(int32_t section, int32_t firstLine) {
    setup_ = sections_.empty() ? SectionSetup{}
                               : sections_[size_t(std::clamp<int32_t>(section, 0, int32_t(sections_.size()) - 1))];
    sectionFirst_ = firstLine;
  }

  void ResetRow() { rowFirst_ = -1, rowHeight_ = 0, cellHeight_ = 0; }

  // entry: a page-table entry (the complement of a breaking line).
  void NewPage(int32_t entry, int32_t section) {
    table_.entries.push_back(entry);
    const int32_t first = entry < 0 ? ~entry + 1 : entry;
    // A column begun at a line that then moved on to this page began none.
    while (!table_.columnStarts.empty() && table_.columnStarts.back() >= first) table_.columnStarts.pop_back();
    StartSection(section, first);
    y_ = columnTop_ = pageTop_ = setup_.headerHeight;
    column_ = 0, columnFirst_ = first;
    ResetRow();
  }

  void NewColumn(int32_t first) {
    table_.columnStarts.push_back(first);
    ++column_, columnFirst_ = first, y_ = columnTop_;
  }

  // Lays out line i; the line before the next one to place.
  int32_t Place(int32_t i) {
    const PageLine& l = At(i);
    if (!BodyLine(l)) return i;
    if (l.cell) return PlaceTableLine(i);
    if (l.info & (kSectionBreak | kPageBreak | kColumnBreak)) return PlaceBreak(i);
    if (y_ + l.height > Room() && y_ > pageTop_) {
      const int32_t next = FindBreakLine(lines_, i, columnFirst_);
      // Columns beside one that cannot take its first line are no higher.
      if (column_ < Columns() - 1 && y_ > columnTop_)
        NewColumn(next);
      else
        NewPage(next, At(next).section);
      return next - 1;  // lines moved back are measured again
    }
    y_ += l.height;
    return i;
  }

  // Cells of a row stand side by side: the tallest one is the row's height,
  // which the row's end adds; a row that does not fit moves on whole.
  int32_t PlaceTableLine(int32_t i) {
    const PageLine& l = At(i);
    if (rowFirst_ < 0) rowFirst_ = i, rowHeight_ = 0, cellHeight_ = 0;
    if (!(l.info & kRowEnd)) {
      AddCellLine(l, cellHeight_, rowHeight_);
      return i;
    }
    rowHeight_ = std::max({rowHeight_, cellHeight_, l.rowMinimum});
    if (y_ + rowHeight_ + l.height > Room() && y_ > pageTop_) {
      const int32_t first = rowFirst_;
      if (column_ < Columns() - 1 && y_ > columnTop_) {
        NewColumn(first);
        ResetRow();
      } else {
        NewPage(first, l.section);
      }
      return first - 1;
    }
    y_ += rowHeight_ + l.height;
    ResetRow();
    return i;
  }

  int32_t PlaceBreak(int32_t i) {
    const PageLine& l = At(i);
    const int32_t count = int32_t(lines_.size());
    y_ += l.height;
    if (i + 1 >= count) return i;
    if (l.info & kSectionBreak) return EndSection(i);
    if ((l.info & kColumnBreak) && column_ < Columns() - 1) {
      NewColumn(i + 1);
      return i;
    }
    NewPage(~i, At(i + 1).section);
    return i;
  }

  // A section ends at line i: its columns are balanced, then the next
  // section goes on below them or on a new page.
  int32_t EndSection(int32_t i) {
    const int32_t next = At(i + 1).section;
    if (Columns() > 1) {
      const int32_t resume = Balance(i);
      if (resume >= 0) {
        NewPage(resume, At(resume).section);
        return resume - 1;
      }
    }
    const int32_t used = y_ - pageTop_;
    const int32_t ended = At(i).section;
    if (ended >= 0 && size_t(ended) < table_.sectionEndPages.size()) {
      table_.sectionEndPages[size_t(ended)] = table_.Pages();  // the table holds the pages begun so far
      table_.sectionUsedHeights[size_t(ended)] = used;
    }
    const bool continuous =
        !sections_.empty() && sections_[size_t(std::clamp<int32_t>(next, 0, int32_t(sections_.size()) - 1))].continuous;
    if (!continuous) {
      NewPage(~i, next);
      return i;
    }
    // A continuous section goes on on this page, under the one before.
    StartSection(next, i + 1);
    y_ = columnTop_ = pageTop_ + used;
    column_ = 0, columnFirst_ = i + 1;
    return i;
  }

  // Columns of even height for the section's lines on this page, grown a
  // quarter inch at a time until they fit or fill the page. The line the
  // next page starts at when they never fit, else -1.
  int32_t Balance(int32_t last) {
    const int32_t columns = Columns();
    // What the section's lines take in one column.
    const int32_t total = BalanceColumns(lines_, 1, INT32_MAX, sectionFirst_, last).tallest;
    const int32_t space = std::max(1, Room() - columnTop_);
    // Column starts made while the section flowed are replaced.
    while (!table_.columnStarts.empty() && table_.columnStarts.back() > sectionFirst_) table_.columnStarts.pop_back();
    int32_t height = std::min(space, total / columns + 1);
    ColumnFill fill = BalanceColumns(lines_, columns, height, sectionFirst_, last);
    while (fill.lastPlaced >= 0 && height < space) {
      height = std::min(space, height + quarterInch_);
      fill = BalanceColumns(lines_, columns, height, sectionFirst_, last);
    }
    table_.columnStarts.insert(table_.columnStarts.end(), fill.starts.begin(), fill.starts.end());
    if (fill.lastPlaced >= 0) return std::max(fill.lastPlaced + 1, sectionFirst_ + 1);
    y_ = columnTop_ + fill.tallest;
    return -1;
  }
};

}  // namespace

PageTable LayoutPages(const std::vector<PageLine>& lines, const std::vector<SectionSetup>& sections,
                      int32_t resolutionY) {
  return Layout(lines, sections, resolutionY).Run();
}

PageBox MeasurePage(float pageHeight, float pageWidth, float top, float bottom, float left, float right,
                    int32_t columns, float columnSpace, int32_t resolutionX, int32_t resolutionY, int32_t minLine) {
  PageBox b;
  resolutionX = std::max(1, resolutionX), resolutionY = std::max(1, resolutionY);
  auto pixels = [](float inches, int32_t res) {
    const double v = double(inches) * res;
    return v != v || v < 0 ? 0 : v > 1e8 ? 100000000 : int32_t(v);  // NaN and negatives count as 0
  };
  // The page itself is taken to the nearest pixel; what the margins leave
  // inside it stays truncated, so text never runs past the paper.
  auto nearest = [](float inches, int32_t res) {
    const double v = double(inches) * res;
    return v != v || v < 0 ? 0 : v > 1e8 ? 100000000 : int32_t(v + 0.5);
  };
  const int32_t height = std::max(1, pixels(pageHeight, resolutionY)), width = std::max(1, pixels(pageWidth, resolutionX));
  b.height = std::max(1, nearest(pageHeight, resolutionY));
  b.width = std::max(1, nearest(pageWidth, resolutionX));
  // Margins leave an inch, or the whole page when it is smaller.
  auto cut = [](int32_t page, int32_t& a, int32_t& c, int32_t inch) {
    const int32_t keep = std::min(page, inch);
    const int64_t both = int64_t(a) + c;
    if (both > page - keep) {
      const int64_t room = std::max<int64_t>(0, page - keep);
      a = both > 0 ? int32_t(room * a / both) : 0;
      c = int32_t(room) - a;
      if (c < 0) c = 0;
    }
  };
  int32_t t = pixels(top, resolutionY), bt = pixels(bottom, resolutionY);
  int32_t l = pixels(left, resolutionX), r = pixels(right, resolutionX);
  cut(height, t, bt, resolutionY);
  cut(width, l, r, resolutionX);
  b.top = t, b.left = l;
  b.printableHeight = std::max(std::max(1, minLine), height - t - bt);
  b.textWidth = std::max(1, width - l - r);
  b.columns = std::max(1, columns);
  b.columnSpace = std::min(pixels(columnSpace, resolutionX), b.textWidth);
  const int64_t w = (int64_t(b.textWidth) - int64_t(b.columns - 1) * b.columnSpace) / b.columns;
  b.columnWidth = int32_t(std::max<int64_t>(1, w));
  return b;
}

int32_t PageAtY(const std::vector<int32_t>& pageTops, int32_t y) {
  if (pageTops.empty()) return 0;
  const auto it = std::upper_bound(pageTops.begin(), pageTops.end(), y);
  return it == pageTops.begin() ? 0 : int32_t(it - pageTops.begin()) - 1;
}

size_t FindString(std::string_view haystack, std::string_view needle) {
  if (needle.empty() || needle.size() > haystack.size()) return haystack.size();
  const size_t at = haystack.find(needle);
  return at == std::string_view::npos ? haystack.size() : at;
}

}  // namespace wrxpage
