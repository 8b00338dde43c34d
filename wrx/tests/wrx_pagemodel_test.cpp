#include "wrx/wrx_pagemodel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wrxpage;

namespace {

constexpr int32_t kLine = 20;  // every test line's height

// Lines of one paragraph each, all of kLine.
std::vector<PageLine> Lines(int32_t count) {
  std::vector<PageLine> lines(static_cast<size_t>(count));
  for (PageLine& l : lines) l.height = kLine, l.paraFirst = true;
  return lines;
}

// A page that holds `rows` lines of kLine.
std::vector<SectionSetup> Page(int32_t rows) { return {SectionSetup{rows * kLine, 0, 0, false}}; }

std::vector<int32_t> FirstLines(const PageTable& t) {
  std::vector<int32_t> out;
  for (int32_t p = 0; p < t.Pages(); ++p) out.push_back(t.FirstLine(p));
  return out;
}

}  // namespace

TEST(PageModel, EdgeCases) {
  struct Case {
    const char* name;
    std::vector<PageLine> lines;
    std::vector<SectionSetup> sections;
    std::vector<int32_t> entries;  // the whole table, closing entry included
  };
  std::vector<Case> cases;
  cases.push_back({"empty document", {}, Page(10), {0, 0}});
  {
    // Line 2 is a page break: page 2 begins at line 3, after a hard break.
    auto l = Lines(6);
    l[2].info = kPageBreak;
    cases.push_back({"page break ending page 1", l, Page(10), {0, ~2, 6}});
  }
  {
    // A heading at the foot of page 1 goes with its paragraph.
    auto l = Lines(8);
    l[3].paraFlags = kKeepWithNext;
    cases.push_back({"keep-with-next heading moved", l, Page(4), {0, 3, 7, 8}});
  }
  {
    // Lines 1-6 are one keep-together paragraph, longer than a page: it
    // still breaks where the page is full.
    auto l = Lines(8);
    for (int i = 1; i <= 6; ++i) l[size_t(i)].paraFlags = kKeepTogether, l[size_t(i)].paraFirst = i == 1;
    cases.push_back({"keep-together longer than a page", l, Page(4), {0, 4, 8}});
  }
  {
    // Lines 2-4 form a keep-together paragraph crossing the page end.
    auto l = Lines(6);
    for (int i = 2; i <= 4; ++i) l[size_t(i)].paraFlags = kKeepTogether, l[size_t(i)].paraFirst = i == 2;
    cases.push_back({"keep-together moved whole", l, Page(4), {0, 2, 6}});
  }
  {
    // A row of two cells (three lines and one) and its end line: the row
    // is three lines high and moves to page 2 whole.
    auto l = Lines(7);
    for (int i = 2; i <= 6; ++i) l[size_t(i)].cell = i < 5 ? 1 : 2;
    l[4].info = kCellEnd;
    l[5].info = kCellEnd;
    l[6].info = kRowEnd, l[6].height = 0;
    cases.push_back({"tall row", l, Page(4), {0, 2, 7}});
  }
  {
    // A row taller than a page that already starts the page stays.
    auto l = Lines(6);
    for (int i = 0; i <= 5; ++i) l[size_t(i)].cell = 1;
    l[4].info = kCellEnd;
    l[5].info = kRowEnd, l[5].height = 0;
    cases.push_back({"row that starts the page", l, Page(3), {0, 6}});
  }
  {
    // A section break to a continuous section stays on the page; to
    // another section it starts a new one.
    auto l = Lines(6);
    l[1].info = kSectionBreak;
    for (int i = 2; i < 6; ++i) l[size_t(i)].section = 1;
    auto continuous = Page(10);
    continuous.push_back(SectionSetup{10 * kLine, 0, 0, true});
    cases.push_back({"continuous section", l, continuous, {0, 6}});
    auto paged = Page(10);
    paged.push_back(SectionSetup{10 * kLine, 0, 0, false});
    cases.push_back({"section starting a page", l, paged, {0, ~1, 6}});
  }
  {
    // A continuous section that begins 5 px above the foot of the page:
    // its first line, or its first table row, does not fit under the
    // section before and starts the next page instead of running past the
    // foot.
    auto l = Lines(9);
    for (int i = 0; i < 5; ++i) l[size_t(i)].height = 19;
    l[5].info = kSectionBreak, l[5].height = 0;
    for (int i = 6; i < 9; ++i) l[size_t(i)].section = 1;
    const std::vector<SectionSetup> s = {SectionSetup{5 * kLine, 0, 0, false},
                                         SectionSetup{5 * kLine, 0, 0, true}};
    cases.push_back({"continuous section's first line below the foot", l, s, {0, 6, 9}});
    l[6].cell = l[7].cell = l[8].cell = 1;
    l[7].info = kCellEnd;
    l[8].info = kRowEnd, l[8].height = 0;
    cases.push_back({"continuous section's first row below the foot", l, s, {0, 6, 9}});
    // Under a header the same: the header's height is the page's top.
    auto headed = s;
    for (SectionSetup& h : headed) h.printableHeight += 10, h.headerHeight = 10;
    cases.push_back({"continuous section's first row under a header", l, headed, {0, 6, 9}});
  }
  {
    // Header and footer lines and frame lines take no body height; the
    // header and footer heights take their room.
    auto l = Lines(8);
    l[0].info = kHeaderLine, l[1].paraFlags = kHeaderPara;
    l[3].frame = 1, l[4].frame = 1;
    cases.push_back({"header, footer and frame", l, {SectionSetup{5 * kLine, kLine, kLine, false}}, {0, 7, 8}});
  }
  {
    // A page lower than a line still takes one line a page.
    cases.push_back({"page lower than a line", Lines(3), {SectionSetup{kLine / 2, 0, 0, false}}, {0, 1, 2, 3}});
    cases.push_back({"no section setup", Lines(2), {}, {0, 1, 2}});
  }
  for (const Case& c : cases) {
    const PageTable t = LayoutPages(c.lines, c.sections);
    EXPECT_EQ(t.entries, c.entries) << c.name;
  }
}

// A cell continuing a merged one counts no height; one spanning rows only
// what the rows below it leave uncovered; borders and minimum heights count.
TEST(PageModel, RowHeightsCountMergedAndSpanningCellsOnce) {
  auto l = Lines(12);
  for (int i = 1; i <= 3; ++i) l[size_t(i)].cell = 1;  // spans rows: two lines lie over the rows below
  l[3].info = kCellEnd, l[3].spannedBelow = 2 * kLine;
  for (int i = 4; i <= 8; ++i) l[size_t(i)].cell = 2;  // continues a merged cell
  l[8].info = kCellEnd, l[8].cellNoHeight = true;
  l[9].cell = 3, l[9].info = kCellEnd;
  l[10].cell = 3, l[10].info = kRowEnd, l[10].height = 0;
  l[11].cell = 4, l[11].info = kCellEnd, l[11].cellExtra = 5;
  l.push_back(l[10]);
  l.back().cell = 4, l.back().rowMinimum = 3 * kLine;
  const std::vector<int32_t> heights = RowHeights(l);
  ASSERT_EQ(heights.size(), l.size());
  EXPECT_EQ(heights[10], kLine);
  EXPECT_EQ(heights[12], 3 * kLine);
  EXPECT_EQ(heights[0] + heights[3] + heights[8] + heights[11], 0);
  // On pages of three lines: the first row fits under line 0, the second
  // goes on.
  EXPECT_EQ(LayoutPages(l, Page(3)).entries, (std::vector<int32_t>{0, 11, 13}));
}

// A break line's page begins with the line after it; a layout break's
// with the line itself.
TEST(PageModel, FirstLinesOfHardAndLayoutBreaks) {
  auto l = Lines(9);
  l[1].info = kPageBreak;
  const PageTable t = LayoutPages(l, Page(3));
  EXPECT_EQ(FirstLines(t), (std::vector<int32_t>{0, 2, 5, 8}));
  EXPECT_EQ(t.entries.back(), 9);
}

// Page counts and first lines as a user counts them: pages of n lines.
TEST(PageModel, PageCountsMatchLinesPerPage) {
  for (int32_t pages : {1, 2, 50, 1000}) {
    const int32_t perPage = 47;
    const PageTable t = LayoutPages(Lines(pages * perPage), Page(perPage));
    ASSERT_EQ(t.Pages(), pages);
    for (int32_t p = 0; p < pages; ++p) ASSERT_EQ(t.FirstLine(p), p * perPage) << pages << " pages, page " << p;
    EXPECT_EQ(t.entries.back(), pages * perPage);
  }
}

TEST(PageModel, FindBreakLineKeepRules) {
  struct Case {
    const char* name;
    std::vector<PageLine> lines;
    int32_t line, first, expected;
  };
  std::vector<Case> cases;
  {
    auto l = Lines(6);
    l[3].cell = 1;
    cases.push_back({"a cell line breaks where it is", l, 3, 0, 3});
  }
  {
    auto l = Lines(6);
    l[2].paraFlags = l[3].paraFlags = kKeepWithNext;
    cases.push_back({"two headings go together", l, 4, 0, 2});
    cases.push_back({"unless nothing is left on the page", l, 4, 1, 4});
  }
  {
    auto l = Lines(6);
    l[3].paraFlags = kKeepWithNext;
    l[4].info = kPageBreak;
    cases.push_back({"a break line is not pulled along", l, 4, 0, 4});
  }
  {
    auto l = Lines(6);
    l[2].frame = l[3].frame = l[4].frame = 5;
    cases.push_back({"a frame stays together", l, 4, 0, 2});
  }
  {
    // After a hard break at line 0 the column begins at line 1: moving the
    // headings would leave it with one line.
    auto l = Lines(6);
    l[2].paraFlags = l[3].paraFlags = kKeepWithNext;
    cases.push_back({"a column after a hard break", l, 4, ~0, 4});
    cases.push_back({"the same column after a layout break", l, 4, 0, 2});
  }
  for (const Case& c : cases) EXPECT_EQ(FindBreakLine(c.lines, c.line, c.first), c.expected) << c.name;
}

TEST(PageModel, FindString) {
  struct Case {
    std::string haystack, needle;
    size_t expected;
  } cases[] = {
      {"page mode", "mode", 5}, {"page mode", "Mode", 9}, {"page mode", "", 9},
      {"ab", "abc", 2},         {"aaab", "aab", 1},       {std::string("a\0b", 3), "b", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(FindString(c.haystack, c.needle), c.expected) << c.needle;
}

// Columns: a section's lines flow from column to column and, where the
// section ends on the page, are balanced in quarter-inch steps; a section
// record with no columns counts as one column.
TEST(PageModel, Columns) {
  // Lines 0-4 in a section of `columns`, line 5 ends it (no height), lines
  // 6-14 in a continuous one-column section after it.
  auto sectioned = [](int32_t columns) {
    auto l = Lines(15);
    l[5].info = kSectionBreak, l[5].height = 0;
    for (size_t i = 6; i < l.size(); ++i) l[i].section = 1;
    std::vector<SectionSetup> s = {SectionSetup{10 * kLine, 0, 0, false, columns},
                                   SectionSetup{10 * kLine, 0, 0, true, 1}};
    return std::make_pair(l, s);
  };
  struct Case {
    const char* name;
    std::vector<PageLine> lines;
    std::vector<SectionSetup> sections;
    std::vector<int32_t> entries, columnStarts;
  };
  std::vector<Case> cases;
  {
    // 51 px columns hold two lines, 75 px three: the columns take three
    // and two lines, and the next section starts three lines down.
    auto [l, s] = sectioned(2);
    cases.push_back({"balanced columns", l, s, {0, 13, 15}, {3}});
  }
  {
    auto [l, s] = sectioned(0);
    cases.push_back({"a section with no columns", l, s, {0, 11, 15}, {}});
  }
  {
    auto l = Lines(6);
    l[1].info = kColumnBreak;
    cases.push_back({"column break", l, {SectionSetup{10 * kLine, 0, 0, false, 2}}, {0, 6}, {2}});
    l[3].info = kColumnBreak;
    cases.push_back(
        {"column break in the last column", l, {SectionSetup{10 * kLine, 0, 0, false, 2}}, {0, ~3, 6}, {2}});
  }
  cases.push_back(
      {"lines flowing into the next column", Lines(8), {SectionSetup{3 * kLine, 0, 0, false, 2}}, {0, 6, 8}, {3}});
  {
    // A continuous two-column section that begins 5 px above the foot: its
    // columns there can take no line, and it goes on on the next page from
    // its first column.
    auto l = Lines(9);
    for (int i = 0; i < 5; ++i) l[size_t(i)].height = 19;
    l[5].info = kSectionBreak, l[5].height = 0;
    for (int i = 6; i < 9; ++i) l[size_t(i)].section = 1;
    cases.push_back({"continuous columns below the foot", l,
                     {SectionSetup{5 * kLine, 0, 0, false, 1}, SectionSetup{5 * kLine, 0, 0, true, 2}}, {0, 6, 9}, {}});
    // Its first column takes a line; the second has room for none.
    l[6].height = 5, l[7].height = 2 * kLine;
    cases.push_back({"continuous columns, the second below the foot", l,
                     {SectionSetup{5 * kLine, 0, 0, false, 1}, SectionSetup{5 * kLine, 0, 0, true, 2}}, {0, 7, 9}, {}});
  }
  for (const Case& c : cases) {
    const PageTable t = LayoutPages(c.lines, c.sections);
    EXPECT_EQ(t.entries, c.entries) << c.name;
    EXPECT_EQ(t.columnStarts, c.columnStarts) << c.name;
  }
}

// A section break records the page its section ends on and the body height
// the section takes there (below the header); a section no break closes
// keeps -1.
TEST(PageModel, SectionsRecordWhereTheyEnd) {
  struct Case {
    const char* name;
    int32_t breakLine, pageRows, header;
    bool continuous;
    int32_t columns;
    std::vector<int32_t> endPages, used;
  } cases[] = {
      {"new page after the break", 2, 10, 0, false, 1, {0, -1}, {2 * kLine, 0}},
      {"under a header", 2, 10, 5, false, 1, {0, -1}, {2 * kLine, 0}},
      {"ends on the second page", 3, 2, 0, false, 1, {1, -1}, {kLine, 0}},
      {"balanced columns, continuous after", 5, 10, 0, true, 2, {0, -1}, {3 * kLine, 0}},
  };
  for (const Case& c : cases) {
    auto l = Lines(15);
    l[size_t(c.breakLine)].info = kSectionBreak, l[size_t(c.breakLine)].height = 0;
    for (size_t i = size_t(c.breakLine) + 1; i < l.size(); ++i) l[i].section = 1;
    const std::vector<SectionSetup> s = {SectionSetup{c.pageRows * kLine, c.header, 0, false, c.columns},
                                         SectionSetup{c.pageRows * kLine, c.header, 0, c.continuous, 1}};
    const PageTable t = LayoutPages(l, s);
    EXPECT_EQ(t.sectionEndPages, c.endPages) << c.name;
    EXPECT_EQ(t.sectionUsedHeights, c.used) << c.name;
  }
}

// Columns too low for the section's lines: the last placed line is
// reported, and the page after it goes on from there.
TEST(PageModel, BalanceColumnsReportsTheLastLinePlaced) {
  const auto l = Lines(10);
  const ColumnFill fill = BalanceColumns(l, 2, 3 * kLine, 0, 9);
  EXPECT_EQ(fill.lastPlaced, 5);
  EXPECT_EQ(fill.tallest, 3 * kLine);
  EXPECT_EQ(fill.starts, (std::vector<int32_t>{3}));
  const ColumnFill fits = BalanceColumns(l, 4, 3 * kLine, 0, 9);
  EXPECT_EQ(fits.lastPlaced, -1);
  EXPECT_EQ(fits.starts, (std::vector<int32_t>{3, 6, 9}));
}

// Page boxes from section records that documents bring: sizes at 96 pixels
// an inch; margins that would leave less than an inch are cut, columns never
// divide by zero or come out narrower than a pixel.
TEST(PageModel, MeasurePageKeepsAnInchAndAColumn) {
  struct Case {
    const char* name;
    float height, width, top, bottom, left, right;
    int32_t columns;
    float space;
    PageBox want;  // height, width, top, left, printableHeight, textWidth, columns, columnWidth, columnSpace
  } cases[] = {
      {"Letter, inch margins", 11, 8.5f, 1, 1, 1.25f, 1.25f, 1, 0, {1056, 816, 96, 120, 864, 576, 1, 576, 0}},
      {"two columns", 11, 8.5f, 1, 1, 1, 1, 2, 0.5f, {1056, 816, 96, 96, 864, 624, 2, 288, 48}},
      {"0 columns count as 1", 11, 8.5f, 1, 1, 1, 1, 0, 0.5f, {1056, 816, 96, 96, 864, 624, 1, 624, 48}},
      {"negative columns", 11, 8.5f, 1, 1, 1, 1, -3, 0, {1056, 816, 96, 96, 864, 624, 1, 624, 0}},
      {"space wider than the text", 11, 8.5f, 1, 1, 1, 1, 3, 20, {1056, 816, 96, 96, 864, 624, 3, 1, 624}},
      {"margins over the page", 11, 8.5f, 8, 8, 5, 5, 1, 0, {1056, 816, 480, 360, 96, 96, 1, 96, 0}},
      {"negative margins", 11, 8.5f, -1, -1, -2, 0, 1, 0, {1056, 816, 0, 0, 1056, 816, 1, 816, 0}},
      {"no paper", 0, 0, 1, 1, 1, 1, 1, 0, {1, 1, 0, 0, 1, 1, 1, 1, 0}},
      // The page rounds to the nearest pixel, what lies inside it does not.
      {"fractional pixels", 5.1f, 8.27f, 1, 1, 1, 1, 1, 0, {490, 794, 96, 96, 297, 601, 1, 601, 0}},
  };
  for (const Case& c : cases) {
    const PageBox b = MeasurePage(c.height, c.width, c.top, c.bottom, c.left, c.right, c.columns, c.space, 96, 96);
    EXPECT_EQ(b.height, c.want.height) << c.name;
    EXPECT_EQ(b.width, c.want.width) << c.name;
    EXPECT_EQ(b.top, c.want.top) << c.name;
    EXPECT_EQ(b.left, c.want.left) << c.name;
    EXPECT_EQ(b.printableHeight, c.want.printableHeight) << c.name;
    EXPECT_EQ(b.textWidth, c.want.textWidth) << c.name;
    EXPECT_EQ(b.columns, c.want.columns) << c.name;
    EXPECT_EQ(b.columnWidth, c.want.columnWidth) << c.name;
    EXPECT_EQ(b.columnSpace, c.want.columnSpace) << c.name;
  }
  // A printable height below one line still takes one line.
  EXPECT_EQ(MeasurePage(11, 8.5f, 5, 5.9f, 1, 1, 1, 0, 96, 96, 120).printableHeight, 120);
}

TEST(PageModel, PageAtYTakesThePageThatHoldsY) {
  const std::vector<int32_t> tops{0, 1056, 2112, 3168};
  struct Case {
    int32_t y, page;
  } cases[] = {{-5, 0}, {0, 0}, {1055, 0}, {1056, 1}, {2500, 2}, {3168, 3}, {99999, 3}};
  for (const Case& c : cases) EXPECT_EQ(PageAtY(tops, c.y), c.page) << c.y;
  EXPECT_EQ(PageAtY({}, 10), 0);
}
