/*
 * Checks the shell's pure layout and text models against fixed numbers: toolbar button lists
 * (parse, format, layout, glyph names), script menus, menu item texts, progress bar fill and
 * blocks, tab rows and fitting a kept window place to a client area. Each test calls one free
 * function directly and compares its output with worked values, so no window is created.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/menus_model.h"
#include "shell/toolbar_model.h"

namespace {

// ParseToolbarButtons fills a table of TOOLBAR_MAX_ROWS ids ended by a zero; this copies the ids
// up to that zero, or the whole table when none is found.
std::vector<int> Parse(const char* value) {
  int list[TOOLBAR_MAX_ROWS];
  ParseToolbarButtons(value, list);
  std::vector<int> out;
  for (int i = 0; i < TOOLBAR_MAX_ROWS && list[i]; ++i) out.push_back(list[i]);
  return out;
}

// The cases show renamed ids replaced (1191 becomes 1147, 1192 becomes 1188), retired ids and
// non-numeric words dropped, and 1257 appended unless the list already ends with it; an empty
// value yields the 18 defaults.
TEST(ToolbarButtons, StoredListsLoadRenamedWithoutRetiredIds) {
  struct Case {
    const char* value;
    std::vector<int> expected;
  } cases[] = {
      {"1191 1257 1100", {1147, 1257}},
      {"1192 1182", {1188, 1182, 1257}},
      {"1100 1102 1765", {1257}},  // only retired ids: an empty toolbar with a separator
      {"1182 x 1103", {1182, 1103, 1257}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.value), c.expected) << c.value;
  std::vector<int> defaults = Parse("");
  ASSERT_EQ(defaults.size(), 18u);
  EXPECT_EQ(defaults.front(), 1182);
  EXPECT_EQ(defaults.back(), 1257);
}

// 400 entries are filled in before the -7 sentinels, so the count stops one short of the table and
// leaves the last slot for the zero end mark; a -7 still at index TOOLBAR_MAX_ROWS proves nothing
// was written beyond the table.
TEST(ToolbarButtons, AnOverlongValueIsCappedWithRoomForTheEndMark) {
  std::string value;
  for (int i = 0; i < 400; ++i) value += "1182 ";
  int list[TOOLBAR_MAX_ROWS + 8];
  for (int& v : list) v = -7;
  ParseToolbarButtons(value.c_str(), list);
  int n = 0;
  while (n < TOOLBAR_MAX_ROWS && list[n]) ++n;
  EXPECT_EQ(n, TOOLBAR_MAX_ROWS - 1);
  EXPECT_EQ(list[n - 1], TOOLBAR_SEPARATOR);
  EXPECT_EQ(list[TOOLBAR_MAX_ROWS], -7);  // nothing written past the table
}

// The formatted text carries the appended 1257, and parsing it again adds no second one, so the
// parsed lists match.
TEST(ToolbarButtons, StoredFormRoundTrips) {
  int list[TOOLBAR_MAX_ROWS];
  ParseToolbarButtons("1182 1257 1103", list);
  char out[64];
  FormatToolbarButtons(list, out, sizeof out);
  EXPECT_STREQ(out, "1182 1257 1103 1257");
  EXPECT_EQ(Parse(out), Parse("1182 1257 1103"));
}

// Horizontal and small, the first button sits at (4,4), a button advances 24 and a separator 12
// (4+24=28, 28+12=40); vertical and large, the start is 3, a button advances 31 and a separator
// 11.
TEST(ToolbarLayout, ButtonsAndSeparatorsAdvanceByTheirSize) {
  const int list[] = {1182, 1257, 1103, 0};
  ToolbarRect r[TOOLBAR_MAX_ROWS];
  ASSERT_EQ(LayoutToolbarButtons(list, {false, false, true}, r), 3);
  EXPECT_EQ(r[0].left, 4);
  EXPECT_EQ(r[0].top, 4);
  EXPECT_EQ(r[1].left, 28);
  EXPECT_EQ(r[2].left, 40);
  EXPECT_EQ(r[2].right - r[2].left, 24);
  LayoutToolbarButtons(list, {true, true, false}, r);  // vertical, large
  EXPECT_EQ(r[0].left, 3);
  EXPECT_EQ(r[0].top, 3);
  EXPECT_EQ(r[1].top - r[0].top, 31);
  EXPECT_EQ(r[2].top - r[1].top, 11);
  const int two[] = {1182, 1103, 0};
  LayoutToolbarButtons(two, {true, true, true}, r);
  EXPECT_EQ(r[1].top - r[0].top, 31);
}

// ToolbarGlyphIds returns how many ids it wrote (184); an id not in the table, such as 4242, is
// named "tspare".
TEST(ToolbarGlyphs, TableNamesEveryRowAndFallsBackToSpare) {
  int ids[400];
  EXPECT_EQ(ToolbarGlyphIds(ids, 400), 184);
  EXPECT_STREQ(ToolbarGlyphName(1147), "tfile");
  EXPECT_STREQ(ToolbarGlyphName(1250), "t10");
  EXPECT_STREQ(ToolbarGlyphName(1885), "tsend0");
  EXPECT_STREQ(ToolbarGlyphName(1257), "tblank");
  EXPECT_STREQ(ToolbarGlyphName(4242), "tspare");
}

struct Collected {
  std::vector<std::string> texts;
  std::vector<int> ids;
};

// The kinds array is indexed by step.kind, so item, separator and popup must be kinds 0, 1 and 2.
void Collect(const ScriptMenuStep& step, void* context) {
  auto& c = *static_cast<Collected*>(context);
  const char* kinds[] = {"item:", "sep:", "popup:"};
  c.texts.push_back(std::string(kinds[step.kind]) + step.text);
  c.ids.push_back(step.id);
}

// A "-" line is a separator, a leading "-" opens a popup, and "." ends the walk, so "Ignored"
// yields no step; the seven steps run from id 1489 to 1489+6.
TEST(ScriptMenu, MnemonicsSkipTheFixedLettersAndUsedOnes) {
  const char* lines[] = {"Download Ultra Report", "Read Mail", "-", "Dud", "-Extras", "Dud", "Drum", ".", "Ignored"};
  Collected c;
  WalkScriptMenu(lines, 9, Collect, &c);
  std::vector<std::string> expected = {
      "item:D&ownload Ultra Report", "item:R&ead Mail", "sep:", "item:Dud", "popup:&Extras", "item:&Dud", "item:D&rum"};
  EXPECT_EQ(c.texts, expected);
  EXPECT_EQ(c.ids.front(), 1489);
  EXPECT_EQ(c.ids.back(), 1489 + 6);
}

// A tenth favourite keeps "&10", while a tenth bookmark set puts the mnemonic on its last digit
// and uses Alt+0.
TEST(MenuTexts, TenthFavouriteAndBookmarkSet) {
  char text[100];
  FavouriteItemText(10, "quorl:chat/general", text, sizeof text);
  EXPECT_STREQ(text, "&10 quorl:chat/general\tCtrl+10");
  BookmarkSetItemText("&%d %s\tAlt+%d", 10, "Later", text, sizeof text);
  EXPECT_STREQ(text, "1&0 Later\tAlt+0");
  BookmarkSetItemText("&%d %s\tAlt+%d", 3, "Work", text, sizeof text);
  EXPECT_STREQ(text, "&3 Work\tAlt+3");
}

// The flag swaps "FileList" for "Message Topic" and back, and MenuTextsDiffer ignores letter case.
TEST(MenuTexts, FileListItemFollowsTheFolderKind) {
  char text[81] = "Goto &Current FileList";
  SwapFileListWords(text, sizeof text, true);
  EXPECT_STREQ(text, "Goto &Current Message Topic");
  SwapFileListWords(text, sizeof text, false);
  EXPECT_STREQ(text, "Goto &Current FileList");
  EXPECT_FALSE(MenuTextsDiffer("&File", "&FILE"));
  EXPECT_TRUE(MenuTextsDiffer("&File", "&Files"));
}

}  // namespace

#include "shell/progress_bar_model.h"

namespace {

// The fill is 200*position/range, held within 0..200: 50 of 100 gives 100, 500 of 100 gives 200,
// -3 gives 0, and a zero range acts as 1, so position 1 fills all 200.
TEST(ProgressBar, FillIsBoundedAndARangeOfZeroCountsAsOne) {
  struct Case {
    int position, range, width;
  } cases[] = {
      {0, 100, 0}, {50, 100, 100}, {100, 100, 200}, {500, 100, 200}, {1, 0, 200}, {0, 0, 0}, {-3, 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressFillWidth(200, c.position, c.range), c.width) << c.position;
}

// For a bar 23 wide and 10 high, blocks start every 10 and lose a 2-pixel gap (10/5), so the first
// runs from 0 to 8; the third is cut at 23. At height 3 the gap is raised to one pixel.
TEST(ProgressBar, BlocksHaveTheHeightAsPitchAndTheLastIsCut) {
  ProgressBlock blocks[16];
  int n = ProgressBlocks(23, 10, blocks, 16);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(blocks[0].left, 0);
  EXPECT_EQ(blocks[0].right, 8);  // gap of a fifth of the height
  EXPECT_EQ(blocks[1].left, 10);
  EXPECT_EQ(blocks[2].left, 20);
  EXPECT_EQ(blocks[2].right, 23);
  EXPECT_EQ(ProgressBlocks(9, 3, blocks, 16), 3);
  EXPECT_EQ(blocks[0].right, 2);  // at least one pixel of gap
  EXPECT_EQ(ProgressBlocks(0, 10, blocks, 16), 0);
}

}  // namespace

#include "shell/tab_ctrl_layout.h"

namespace {

// Four tabs of 60 fit in one row of 300, the fourth at 180. Tabs of 160 take one row each: with
// three rows the first is lowest (top 40 = 2*20) and each row shifts by 80.
TEST(TabLayout, TabsFallIntoStaggeredRowsTheFirstNextToThePage) {
  TabRect tabs[8];
  EXPECT_EQ(LayoutTabs(300, 60, 20, 4, tabs), 1);
  EXPECT_EQ(tabs[3].left, 180);
  EXPECT_EQ(tabs[0].top, 0);
  // Wider than half the control: one tab per row, each shifted by half a tab.
  ASSERT_EQ(LayoutTabs(300, 160, 20, 3, tabs), 3);
  EXPECT_EQ(tabs[0].top, 40);  // the first row lowest
  EXPECT_EQ(tabs[0].bottom, 60);
  EXPECT_EQ(tabs[1].left, 80);
  EXPECT_EQ(tabs[1].top, 20);
  EXPECT_EQ(tabs[2].left, 160);
  EXPECT_EQ(tabs[2].top, 0);
  // A row always takes one tab, even one wider than the control.
  EXPECT_EQ(LayoutTabs(100, 150, 20, 2, tabs), 2);
}

}  // namespace

#include "shell/window_fit.h"

namespace {

// Places kept for a larger client, fitted to a client of 1000 by 600.
TEST(WindowFit, PlacesPastAnEdgeAreCutOrMovedBack) {
  const struct {
    WindowPlace kept, fitted;
    const char* what;
  } cases[] = {
      {{10, 20, 300, 200}, {10, 20, 300, 200}, "inside: unchanged"},
      {{0, 0, 1000, 600}, {0, 0, 1000, 600}, "the whole client"},
      {{500, 0, 517, 617}, {500, 0, 500, 600}, "a tiled right half of a larger client is cut at both edges"},
      {{900, 0, 300, 600}, {700, 0, 300, 600}, "mostly past the edge: moved back"},
      {{1200, 700, 300, 200}, {700, 400, 300, 200}, "wholly past the edges: moved in"},
      {{100, 100, 1400, 900}, {100, 100, 900, 500}, "larger than the client: cut at its edges"},
      {{-40, -10, 300, 200}, {0, 0, 300, 200}, "above and left of the client"},
  };
  // A place reaching past the right edge is either cut (500+517 becomes width 500) or moved back
  // by its width (900 becomes 1000-300=700); negative corners go to 0.
  for (const auto& c : cases) {
    const WindowPlace got = FitPlaceToArea(c.kept, 1000, 600);
    EXPECT_EQ(got.left, c.fitted.left) << c.what;
    EXPECT_EQ(got.top, c.fitted.top) << c.what;
    EXPECT_EQ(got.width, c.fitted.width) << c.what;
    EXPECT_EQ(got.height, c.fitted.height) << c.what;
  }
  // With a zero-sized client the kept place is returned as it is.
  const WindowPlace none = FitPlaceToArea({900, 700, 300, 200}, 0, 0);
  EXPECT_EQ(none.left, 900) << "a client of no size changes nothing";
  EXPECT_EQ(none.top, 700);
}

}  // namespace
