// Cutting wrapped lines into pages: the page table, where a page must break
// when a line does not fit (keep-with-next and keep-together paragraphs,
// frames, table rows), and a search for a byte string. Portable: it works on
// the lines' heights and marks, not on the line store.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace wrxpage {

// Information flags of a line that pagination obeys.
enum : uint32_t {
  kSectionBreak = 2,
  kPageBreak = 4,
  kColumnBreak = 8,
  kCellEnd = 16,
  kRowEnd = 32,
  kHeaderLine = 0x100,
  kFooterLine = 0x200,
  // A break, header/footer or table mark: a keep-with-next heading does not
  // pull such a line along.
  kKeepStops = 0x33e,
};

// Paragraph flags that pagination obeys.
enum : uint32_t {
  kHeaderPara = 0x1000,
  kFooterPara = 0x2000,
  kKeepTogether = 0x4000,
  kKeepWithNext = 0x8000,
};

// One wrapped line as pagination sees it.
struct PageLine {
  int32_t height = 0;  // device pixels
  uint32_t info = 0;   // the flags above
  uint32_t paraFlags = 0;
  bool paraFirst = false;  // the first line of its paragraph
  int32_t cell = 0;        // 0 = not in a table
  int32_t frame = 0;       // paragraph frame, 0 = none
  int32_t section = 0;     // the section the line belongs to
  // In a table: what the cell's borders add at this line (top border at its
  // first line, bottom border at its end), and on a row's end line the
  // row's minimum height.
  int32_t cellExtra = 0, rowMinimum = 0;
  // On a cell's end line: the cell continues one beside or above it and
  // counts no height; or it spans rows, and this much of its height lies
  // over the rows below it.
  bool cellNoHeight = false;
  int32_t spannedBelow = 0;
};

// The page of a section: the height the body may fill (the header's top to
// the footer's bottom), and what its header and footer take of it.
struct SectionSetup {
  int32_t printableHeight = 0;
  int32_t headerHeight = 0, footerHeight = 0;
  bool continuous = false;  // the section starts without a new page
  int32_t columns = 1;      // fewer than 1 counts as 1
};

// Entry p is the first line of page p: non-negative after a break the layout
// made, the complement of the breaking line after a hard page or section
// break (its absolute value is again the page's first line). The entry
// behind the last page holds the line count.
struct PageTable {
  std::vector<int32_t> entries{0, 0};
  std::vector<int32_t> columnStarts;  // lines that begin a column other than a page's first
  // Per section: the page a section break ends it on (-1 = none) and the
  // body height it takes there.
  std::vector<int32_t> sectionEndPages, sectionUsedHeights;
  int32_t Pages() const { return int32_t(entries.size()) - 1; }
  int32_t FirstLine(int32_t page) const {
    const int32_t e = entries[size_t(page)];
    return e < 0 ? ~e + 1 : e;
  }
};

// The line that starts the next page or column when `line` does not fit in
// the one that began at `columnFirst` (a page-table entry: its absolute
// value counts). Lines a keep rule would move back so far that nothing is
// left stay: the answer is then `line` itself.
int32_t FindBreakLine(const std::vector<PageLine>& lines, int32_t line, int32_t columnFirst);

// Fills up to `columns` columns of `height` with lines first..last. The
// tallest column's height; when the lines do not fit, the last line placed
// (else -1); the lines that begin the second and later columns.
struct ColumnFill {
  int32_t tallest = 0;
  int32_t lastPlaced = -1;
  std::vector<int32_t> starts;
};
ColumnFill BalanceColumns(const std::vector<PageLine>& lines, int32_t columns, int32_t height, int32_t first,
                          int32_t last);

// Each table row's height (its tallest cell, at least its minimum; the
// row-end line not counted), at the index of its row-end line; 0 elsewhere.
std::vector<int32_t> RowHeights(const std::vector<PageLine>& lines);

// Lays every line out on pages. A section index no setup holds uses the
// last setup (or a page without height when there is none); every page and
// column takes at least one line, however small it is. The columns of a
// section that ends on a page are balanced, in steps of a quarter inch at
// `resolutionY` pixels an inch.
PageTable LayoutPages(const std::vector<PageLine>& lines, const std::vector<SectionSetup>& sections,
                      int32_t resolutionY = 96);

// A section's page in device pixels. Margins that leave less than an inch
// are cut (keeping their proportion) until an inch is left; every page
// holds at least `minLine` pixels of body; columns count at least 1 and are
// at least 1 pixel wide.
struct PageBox {
  int32_t height = 0, width = 0;  // the whole page
  int32_t top = 0, left = 0;      // margins
  int32_t printableHeight = 0, textWidth = 0;
  int32_t columns = 1, columnWidth = 0, columnSpace = 0;
};
PageBox MeasurePage(float pageHeight, float pageWidth, float top, float bottom, float left, float right,
                    int32_t columns, float columnSpace, int32_t resolutionX, int32_t resolutionY, int32_t minLine = 1);

// The page whose stretch of the view holds y, given each page's top (in
// ascending order); 0 before the first, the last page past the end.
int32_t PageAtY(const std::vector<int32_t>& pageTops, int32_t y);

// The byte offset of the first occurrence of `needle` in `haystack` (exact
// comparison); the haystack's length when there is none.
size_t FindString(std::string_view haystack, std::string_view needle);

}  // namespace wrxpage
