/*
 * Tests for the list model, driven through VlbModelCommand and the key, mouse and scroll
 * functions, with a VlbView whose callbacks record into the Recorded that g_rec points at. Each
 * test can check both VlbState fields and what the list told its window: notes, scroll range and
 * position, invalidated bands, timer and capture. SetUp gives 10-pixel rows in a 100-pixel window,
 * so a page is ten rows and a y of 35 hits row 3. Fill() chooses the mode, adds rows whose values
 * are 100 plus the row, and updates the scroll bar. TearDown frees the table each test grew.
 */
#include "browser/vlb_model.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// What the list told its window.
struct Recorded {
  // Notification codes in order; key notifications are stored as 700 plus the key so they stay
  // apart from other codes.
  std::vector<int> notes;
  // Each stays -1 until the list first sets it.
  int scrollMax = -1, scrollPage = -1, scrollPos = -1;
  int invalidations = 0;
  // Each pair is a top and bottom pixel; a bottom of -1 means to the end of the window.
  std::vector<std::pair<int, int>> bands;  // invalidated pixel bands; bottom -1: to the end
  bool timer = false, captured = false;
};
// The view's callbacks are lambdas without captures, so they reach the current test's record
// through this pointer, which SetUp sets.
Recorded* g_rec;

VlbView RecordingView() {
  VlbView v{};
  v.window = nullptr;
  v.newShell = true;
  // Every invalidated band is kept, so a test can check which rows a step repainted.
  v.invalidate = [](void*, int top, int bottom) {
    ++g_rec->invalidations;
    g_rec->bands.emplace_back(top, bottom);
  };
  v.update = [](void*) {};
  // A key notification is stored as 700 plus its key.
  v.notify = [](void*, int code, int key) { g_rec->notes.push_back(code == kVlbNotifyKey ? 700 + key : code); };
  v.setScrollRange = [](void*, int max, int page) {
    g_rec->scrollMax = max;
    g_rec->scrollPage = page;
  };
  v.setScrollPos = [](void*, int pos) { g_rec->scrollPos = pos; };
  v.scrollContents = [](void*, int) {};
  v.addModeTimer = [](void*, bool on) { g_rec->timer = on; };
  v.capture = [](void*, bool on) { g_rec->captured = on; };
  v.focusParent = [](void*) {};
  return v;
}

class VlbModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rec = &rec;
    VlbInit(s);
    s.rowHeight = 10;
    VlbSize(s, v, 100, false);  // ten rows a page
  }
  void TearDown() override { VlbFreeTable(s); }
  void Fill(int n, int mode = 2) {
    // Mode 2 is sent as kVlbModeSingle plus 18, and modes 0 and 1 as kVlbModeSingle plus the mode.
    // Fill adds rows without clearing the ones already there.
    VlbModelCommand(s, v, kVlbModeSingle + (mode == 2 ? 18 : mode), 0, 0);
    for (int i = 0; i < n; ++i) ASSERT_EQ(0, VlbAddRow(s, v, 100 + i));
    // The scroll range is only reported after this call, which is what the scroll-bar test reads.
    VlbUpdateScrollBar(s, v);
  }
  // The command's wParam is always 0 here; lParam carries the argument.
  int32_t Cmd(int op, intptr_t l = 0) { return VlbModelCommand(s, v, op, 0, l); }
  std::vector<int32_t> Selected() {
    std::vector<int32_t> rows;
    VlbSelectedRowList(s, rows);
    return rows;
  }
  Recorded rec;
  VlbState s;
  VlbView v = RecordingView();
};

TEST_F(VlbModelTest, ScrollBarIsRowNumberedUpTo30000RowsAndScaledAbove) {
  struct Case {
    int rows;
    int max;
    bool scaled;
  } cases[] = {{5, 0, false}, {30000, 29999, false}, {30001, 1000, true}};
  for (const Case& c : cases) {
    VlbReset(s, v);
    Fill(c.rows);
    EXPECT_EQ(c.max, rec.scrollMax) << c.rows;
    EXPECT_EQ(c.scaled, s.scaled != 0) << c.rows;
  }
  // The scaled thumb at 1000 shows the last page; halfway shows the middle.
  VlbScroll(s, v, kVlbThumbPosition, 1000, true);
  // On 30001 rows the scaled maximum puts the top at 30001 - 10 = 29991, the last full page.
  EXPECT_EQ(30001 - 10, Cmd(kVlbTopRow));
  VlbScroll(s, v, kVlbThumbPosition, 500, true);
  // Halfway, 500 of 1000, gives top 500 * 30 = 15000; the thumb is then placed at 15000 * 1000 /
  // 30001, which truncates to 499.
  EXPECT_EQ(500 * 30, Cmd(kVlbTopRow));
  EXPECT_EQ(static_cast<int>(15000LL * 1000 / 30001), rec.scrollPos);
}

TEST_F(VlbModelTest, TableGrowsInStepsAndStopsAtTheLastRow) {
  Fill(8190);
  // 8190 rows take 32768 bytes, which is room for 8192 four-byte entries.
  EXPECT_EQ(32768, s.tableBytes);
  VlbAddRow(s, v, 1);  // 8191 rows
  // Adding the 8191st row grows the table to 4 * 8191 + 32768 = 65532 bytes.
  EXPECT_EQ(4 * 8191 + 32768, s.tableBytes);
  VlbDeleteRow(s, v, 0);  // 8190: no step
  EXPECT_EQ(4 * 8191 + 32768, s.tableBytes);
  VlbAddRow(s, v, 1);
  VlbAddRow(s, v, 1);
  // Deleting rows never shrinks the table, and coming back to 8191 rows does not grow it again.
  VlbDeleteRow(s, v, 0);  // back to 8191: the same formula
  EXPECT_EQ(4 * 8191 + 32768, s.tableBytes);

  VlbReset(s, v);
  for (int i = 0; i < kVlbMaxRows; ++i)
    if (VlbAddRow(s, v, i) != 0) FAIL() << "add " << i << " refused";
  // Once kVlbMaxRows rows are in the table, both adding and inserting are refused with -2, and the
  // count and last value stay as they were.
  EXPECT_EQ(-2, VlbAddRow(s, v, 7));
  int32_t pair[2] = {0, 7};
  EXPECT_EQ(-2, Cmd(kVlbInsertRow, reinterpret_cast<intptr_t>(pair)));
  EXPECT_EQ(kVlbMaxRows, Cmd(kVlbRowCount));
  EXPECT_EQ(kVlbMaxRows - 1, Cmd(kVlbRowValue, kVlbMaxRows - 1));
}

// Rows added in one go fill the table as one at a time would, through the
// growth steps, after a reset that kept the table, and up to the last row.
TEST_F(VlbModelTest, RowsAddedTogetherMatchRowsAddedOneByOne) {
  // A second list built one row at a time, the reference that VlbAddRows must match row for row.
  VlbState one;
  VlbInit(one);
  std::vector<uint32_t> values;
  for (uint32_t i = 0; i < 20000; ++i) values.push_back(i * 7 + 1);
  const struct {
    int32_t first, together;
  } cases[] = {{0, 0}, {0, 1}, {0, 8191}, {3, 8188}, {100, 16500}, {8190, 1}, {5, 19995}};
  for (const auto& c : cases) {
    VlbReset(s, v);
    VlbReset(one, v);
    for (int32_t i = 0; i < c.first; ++i) {
      ASSERT_EQ(0, VlbAddRow(s, v, values[i]));
      ASSERT_EQ(0, VlbAddRow(one, v, values[i]));
    }
    ASSERT_EQ(0, VlbAddRows(s, v, values.data() + c.first, c.together));
    for (int32_t i = c.first; i < c.first + c.together; ++i) ASSERT_EQ(0, VlbAddRow(one, v, values[i]));
    ASSERT_EQ(one.count, s.count) << c.first << "+" << c.together;
    for (int32_t row = 0; row < s.count; ++row) ASSERT_EQ(one.table[row], s.table[row]) << "row " << row;
    // Room for the next rows, and nothing left of an earlier fill past the last.
    if (s.table) {
      ASSERT_GE(s.tableBytes, (s.count + 1) * 4);
    }
    // Entries past the count must be zero, so rows left from a larger earlier fill cannot show
    // through after the reset.
    for (int32_t row = s.count; row < s.tableBytes / 4; ++row) ASSERT_EQ(0u, s.table[row]) << "row " << row;
    // One more single add must still go in right after the batch.
    ASSERT_EQ(0, VlbAddRow(s, v, 99));
    EXPECT_EQ(99u, s.table[s.count - 1]);
  }
  VlbFreeTable(one);

  // Past the last row: what fits is added and the call says some did not.
  VlbReset(s, v);
  // With two rows of room left, a batch of five adds values[0] and values[1] and returns -2; the
  // last row then holds values[1].
  std::vector<uint32_t> many(static_cast<size_t>(kVlbMaxRows) - 2, 5);
  ASSERT_EQ(0, VlbAddRows(s, v, many.data(), static_cast<int32_t>(many.size())));
  EXPECT_EQ(-2, VlbAddRows(s, v, values.data(), 5));
  EXPECT_EQ(kVlbMaxRows, Cmd(kVlbRowCount));
  EXPECT_EQ(static_cast<int32_t>(values[1]), Cmd(kVlbRowValue, kVlbMaxRows - 1));
  EXPECT_EQ(-2, VlbAddRows(s, v, values.data(), 1));
}

TEST_F(VlbModelTest, SelectAllCountsAndListsEveryRow) {
  Fill(25);
  Cmd(kVlbSelectAll);
  EXPECT_EQ(25, Cmd(kVlbSelectedCount));
  std::vector<int32_t> rows = Selected();
  ASSERT_EQ(25u, rows.size());
  for (int i = 0; i < 25; ++i) EXPECT_EQ(i, rows[i]);
  EXPECT_EQ(kVlbNotifySelChange, rec.notes.back());
  // Values never show the selected bit.
  EXPECT_EQ(103, Cmd(kVlbRowValue, 3));
  // A search by value likewise ignores the selected bit: 104 is found at row 4.
  EXPECT_EQ(4, Cmd(kVlbFindValue, 104));
}

// Keys on a list of 25 rows with ten rows a page.
TEST_F(VlbModelTest, KeysMoveTheCaretAsTheTableSays) {
  struct Case {
    const char* name;
    // Each case sets the caret row and the top row before the key, then checks the caret and top
    // it leaves.
    int startCaret, startTop, key;
    int caret, top;
  } cases[] = {
      {"page up on the first page goes to row 0", 4, 0, kVlbKeyPageUp, 0, 0},
      {"page up scrolls by a page", 17, 12, kVlbKeyPageUp, 7, 2},
      {"page down on the last page goes to the last row", 18, 15, kVlbKeyPageDown, 24, 15},
      {"page down moves by a page", 8, 3, kVlbKeyPageDown, 18, 13},
      {"page down near the end stops at the last page", 8, 6, kVlbKeyPageDown, 17, 15},
      {"page down from the top", 2, 0, kVlbKeyPageDown, 12, 10},
      {"end", 3, 0, kVlbKeyEnd, 24, 15},
      {"home", 20, 15, kVlbKeyHome, 0, 0},
      {"down below the page scrolls one", 9, 0, kVlbKeyDown, 10, 1},
      {"up above the top scrolls to it", 5, 5, kVlbKeyUp, 4, 4},
      {"up on row 0 stays", 0, 0, kVlbKeyUp, 0, 0},
  };
  Fill(25);
  for (const Case& c : cases) {
    // A fresh one-row selection at the start caret, then the top is forced, so no case depends on
    // the one before it.
    VlbSelectRow(s, v, c.startCaret, true, false);
    s.top = c.startTop;
    VlbKey(s, v, c.key, false);
    EXPECT_EQ(c.caret, s.caret) << c.name;
    EXPECT_EQ(c.top, s.top) << c.name;
    EXPECT_EQ(std::vector<int32_t>{c.caret}, Selected()) << c.name;
  }
}

TEST_F(VlbModelTest, EmptyListSwallowsKeysAndOtherKeysGoToTheParent) {
  Fill(0);
  rec.notes.clear();
  // With no rows, each of these keys is dropped without any notification.
  for (int key : {static_cast<int>(kVlbKeyDown), 0x25, 0x41}) VlbKey(s, v, key, false);
  EXPECT_TRUE(rec.notes.empty());
  VlbAddRow(s, v, 1);
  // Once there is a row, a key the list does not handle, or F8 without Shift, is passed on as a
  // key notification.
  VlbKey(s, v, 0x25, false);
  VlbKey(s, v, kVlbKeyF8, false);
  EXPECT_EQ((std::vector<int>{700 + 0x25, 700 + kVlbKeyF8}), rec.notes);
}

TEST_F(VlbModelTest, ShiftExtendsFromTheAnchorBothWays) {
  Fill(25);
  VlbSelectRow(s, v, 5, true, false);
  VlbKey(s, v, kVlbKeyDown, true);
  VlbKey(s, v, kVlbKeyDown, true);
  // Row 5 stays the anchor: two Downs select 5 to 7, and four Ups from 7 end at 3, selecting 3 to
  // 5.
  EXPECT_EQ((std::vector<int32_t>{5, 6, 7}), Selected());
  for (int i = 0; i < 4; ++i) VlbKey(s, v, kVlbKeyUp, true);
  EXPECT_EQ((std::vector<int32_t>{3, 4, 5}), Selected());
  // reversed is set when the caret is above the anchor.
  EXPECT_EQ(1, s.reversed);
  EXPECT_EQ(3, Cmd(kVlbSelectedCount));
}

TEST_F(VlbModelTest, CtrlClickTogglesAndAPlainDragReplacesTheToggledRows) {
  Fill(25);
  // y / 10 gives the row: 25 is row 2, 55 row 5, 75 row 7.
  VlbButtonDown(s, v, 25, true, false, false);  // row 2
  VlbButtonUp(s, v);
  VlbButtonDown(s, v, 55, true, true, false);  // Ctrl: row 5 joins
  VlbButtonUp(s, v);
  VlbButtonDown(s, v, 75, true, true, false);  // row 7
  VlbButtonUp(s, v);
  EXPECT_EQ((std::vector<int32_t>{2, 5, 7}), Selected());
  VlbButtonDown(s, v, 75, true, true, false);  // row 7 toggled off
  VlbButtonUp(s, v);
  EXPECT_EQ((std::vector<int32_t>{2, 5}), Selected());

  // A plain press drops the toggled rows and starts a drag; the mouse is captured until the button
  // is released.
  VlbButtonDown(s, v, 85, true, false, false);  // plain press on 8, drag to 9
  EXPECT_TRUE(rec.captured);
  VlbMouseMove(s, v, 95);
  VlbButtonUp(s, v);
  EXPECT_FALSE(rec.captured);
  EXPECT_EQ((std::vector<int32_t>{8, 9}), Selected());
}

// Every row whose look a selection changes is painted again: the rows that
// become selected as well as those that stop being selected.
TEST_F(VlbModelTest, ASelectionRepaintsTheRowsItChanges) {
  struct Case {
    const char* what;
    int mode;
    void (*act)(VlbState&, const VlbView&);
    std::vector<int> repainted;
  } cases[] = {
      {"click, single", 0, [](VlbState& s, const VlbView& v) { VlbButtonDown(s, v, 35, true, false, false); }, {1, 3}},
      {"click, range", 1, [](VlbState& s, const VlbView& v) { VlbButtonDown(s, v, 35, true, false, false); }, {1, 3}},
      {"click, multiple",
       2,
       [](VlbState& s, const VlbView& v) { VlbButtonDown(s, v, 35, true, false, false); },
       {1, 3}},
      {"Ctrl+click", 2, [](VlbState& s, const VlbView& v) { VlbButtonDown(s, v, 55, true, true, false); }, {5}},
      {"Shift+click",
       2,
       [](VlbState& s, const VlbView& v) { VlbButtonDown(s, v, 45, true, false, true); },
       {1, 2, 3, 4}},
      {"Down", 0, [](VlbState& s, const VlbView& v) { VlbKey(s, v, kVlbKeyDown, false); }, {1, 2}},
      {"Down, multiple", 2, [](VlbState& s, const VlbView& v) { VlbKey(s, v, kVlbKeyDown, false); }, {1, 2}},
      {"select by number",
       2,
       [](VlbState& s, const VlbView& v) { VlbModelCommand(s, v, kVlbSelectRow, 0, 6); },
       {1, 6}},
  };
  // Each case starts from a new state because the cases use different modes.
  for (const Case& c : cases) {
    VlbFreeTable(s);
    VlbInit(s);
    s.rowHeight = 10;
    VlbSize(s, v, 100, false);
    Fill(25, c.mode);
    // Row 1 is selected first, so each step must also repaint row 1 as it stops being selected.
    VlbSelectRow(s, v, 1, true, false);
    s.repaintPending = 0;  // painted: only what the next step invalidates shows anew
    rec.bands.clear();
    c.act(s, v);
    for (int row : c.repainted) {
      bool covered = false;
      for (const auto& band : rec.bands)
        covered = covered || (band.first <= row * 10 && (band.second < 0 || band.second >= (row + 1) * 10));
      EXPECT_TRUE(covered) << c.what << ": row " << row << " is not repainted";
    }
  }
}

TEST_F(VlbModelTest, RightClickKeepsAMultipleSelection) {
  Fill(25);
  VlbSelectRow(s, v, 2, true, false);
  VlbSelectRow(s, v, 4, false, false);
  // Pressing on a row already in the selection leaves the multiple selection as it is.
  VlbButtonDown(s, v, 35, false, false, false);  // row 3, already selected
  EXPECT_EQ((std::vector<int32_t>{2, 3, 4}), Selected());
  // Pressing on a row outside it replaces the selection with that row.
  VlbButtonDown(s, v, 95, false, false, false);  // row 9
  EXPECT_EQ((std::vector<int32_t>{9}), Selected());
}

TEST_F(VlbModelTest, DraggingBelowTheListKeepsScrolling) {
  Fill(25);
  VlbButtonDown(s, v, 5, true, false, false);
  // Below the window: the row past the page is selected, scrolled into view,
  // and the window is asked to repeat the move.
  EXPECT_TRUE(VlbMouseMove(s, v, 105));
  EXPECT_EQ(10, s.caret);
  EXPECT_EQ(1, s.top);
  // The same y again scrolls one more row, since the caret is again the row under the page.
  EXPECT_TRUE(VlbMouseMove(s, v, 105));
  EXPECT_EQ(2, s.top);
  // Above the window: negative y rounds to the row above the top.
  EXPECT_TRUE(VlbMouseMove(s, v, -1));
  EXPECT_EQ(1, s.caret);
  EXPECT_EQ(1, s.top);
  EXPECT_EQ((std::vector<int32_t>{0, 1}), Selected());
  VlbMouseMove(s, v, -1);
  // The previous move brought the top to 0, so no row is left above and the move returns false.
  EXPECT_FALSE(VlbMouseMove(s, v, -1)) << "row 0 is on the page: nothing more to scroll";
}

TEST_F(VlbModelTest, AddModeMovesTheCaretWithoutTheSelection) {
  Fill(25);
  VlbSelectRow(s, v, 1, true, false);
  // Shift+F8 turns add mode on and starts its timer.
  VlbKey(s, v, kVlbKeyF8, true);
  EXPECT_TRUE(rec.timer);
  EXPECT_EQ(1, Cmd(kVlbAddMode));
  VlbKey(s, v, kVlbKeyDown, false);
  VlbKey(s, v, kVlbKeyDown, false);
  // The caret moved to row 3 without changing the selection; Space adds row 3 to it.
  VlbKey(s, v, kVlbKeySpace, false);
  EXPECT_EQ(3, s.caret);
  EXPECT_EQ((std::vector<int32_t>{1, 3}), Selected());
  VlbKey(s, v, kVlbKeyF8, true);
  EXPECT_FALSE(rec.timer);
  EXPECT_EQ(0, Cmd(kVlbAddMode));
}

TEST_F(VlbModelTest, ThumbTrackingLeavesTheTopUntilRelease) {
  Fill(100);
  // While the thumb is tracked, kVlbTopRow still reports 0; only the release position sets the
  // top.
  VlbScroll(s, v, kVlbThumbTrack, 40, true);
  EXPECT_EQ(0, Cmd(kVlbTopRow));
  VlbScroll(s, v, kVlbThumbPosition, 40, true);
  EXPECT_EQ(40, Cmd(kVlbTopRow));
}

// A thumb held still shows the rows it tracked: nothing after the tracked
// paint brings the old top back to the screen.
TEST_F(VlbModelTest, ThumbTrackingLeavesTheTrackedRowsOnScreen) {
  Fill(100);
  // Static because the update callback is a lambda without captures.
  static std::vector<int32_t> painted;  // the top of each paint the list forced
  painted.clear();
  static VlbState* state;
  state = &s;
  // Acts as the window's paint: records the top each time a repaint is pending, then clears the
  // pending flag.
  v.update = [](void*) {
    if (!state->repaintPending) return;
    painted.push_back(state->top);
    state->repaintPending = 0;
  };
  s.repaintPending = 0;
  // Tracking to 40 forces one paint at top 40 and leaves no repaint pending.
  VlbScroll(s, v, kVlbThumbTrack, 40, true);
  EXPECT_EQ(std::vector<int32_t>{40}, painted);
  EXPECT_FALSE(s.repaintPending) << "a paint to come would draw the old top again";
  // Moving the thumb back to 0 must paint top 0 again, even though the released top never moved.
  VlbScroll(s, v, kVlbThumbTrack, 0, true);
  EXPECT_EQ((std::vector<int32_t>{40, 0}), painted) << "the thumb back at the old top shows it again";
  VlbScroll(s, v, kVlbThumbPosition, 0, true);
  EXPECT_EQ(0, Cmd(kVlbTopRow));
}

// An insert or delete in mode 2 leaves no row selected: no row keeps its
// selected bit where the count and the list of selected rows miss it.
TEST_F(VlbModelTest, InsertAndDeleteClearEveryRowOfAMultipleSelection) {
  struct Case {
    const char* name;
    // The second row is added with the toggle flag, so the selection is two separate rows.
    int32_t fresh, toggled;  // the selection: a fresh row, then a Ctrl+click
    bool insert;
    int32_t at;
  } cases[] = {
      {"insert inside the span", 3, 10, true, 4},
      {"insert above the span", 3, 10, true, 0},
      {"delete inside the span", 5, 8, false, 6},
      {"delete above the span", 5, 8, false, 1},
  };
  for (const Case& c : cases) {
    VlbReset(s, v);
    Fill(30);
    VlbSelectRow(s, v, c.fresh, true, false);
    VlbSelectRow(s, v, c.toggled, false, true);
    ASSERT_EQ(2, Cmd(kVlbSelectedCount)) << c.name;
    // Inserting takes a pair of row and value; 999 is the new row's value.
    int32_t pair[2] = {c.at, 999};
    if (c.insert)
      ASSERT_EQ(0, Cmd(kVlbInsertRow, reinterpret_cast<intptr_t>(pair))) << c.name;
    else
      ASSERT_EQ(0, Cmd(kVlbDeleteRow, c.at)) << c.name;
    EXPECT_EQ(0, Cmd(kVlbSelectedCount)) << c.name;
    // Every row's selected bit is checked, not just the count, so no stale bit can survive the
    // shifted rows.
    for (int32_t row = 0; row < s.count; ++row) EXPECT_FALSE(VlbRowSelected(s, row)) << c.name << ": row " << row;
    // A fresh selection afterwards is the one row chosen.
    VlbSelectRow(s, v, 20, true, false);
    int selected = 0;
    for (int32_t row = 0; row < s.count; ++row) selected += VlbRowSelected(s, row);
    EXPECT_EQ(1, selected) << c.name;
  }
}

TEST_F(VlbModelTest, RowOperationsAndTheirRefusals) {
  Fill(30);
  s.top = 10;
  int32_t pair[2] = {5, 999};
  EXPECT_EQ(0, Cmd(kVlbInsertRow, reinterpret_cast<intptr_t>(pair)));
  // Inserting at row 5, above top 10, shifts the top to 11 so the same rows stay on screen; the
  // new row becomes the caret.
  EXPECT_EQ(11, s.top) << "rows at or above the top keep the visible rows in place";
  EXPECT_EQ(5, s.caret);
  EXPECT_EQ(999, Cmd(kVlbRowValue, 5));
  pair[0] = 32;
  // After the insert there are 31 rows, so inserting at 32 is past the end and refused.
  EXPECT_EQ(-1, Cmd(kVlbInsertRow, reinterpret_cast<intptr_t>(pair)));

  VlbSelectRow(s, v, 7, true, false);
  Cmd(kVlbDeleteRow, 7);
  EXPECT_EQ(6, s.caret) << "the deleted caret row hands the caret to the row above";
  VlbSelectRow(s, v, 0, true, false);
  Cmd(kVlbDeleteRow, 0);
  EXPECT_EQ(0, s.caret);

  EXPECT_EQ(0, Cmd(kVlbSetCaretRow, 0)) << "row 0 is a row like any other";
  // Row 30 is past the last row once the insert and the two deletes leave 29 rows.
  EXPECT_EQ(-1, Cmd(kVlbSetCaretRow, 30));
  EXPECT_EQ(-1, Cmd(kVlbSetTopRow, 30));
  EXPECT_EQ(-1, Cmd(kVlbRowValue, -1));
  EXPECT_EQ(-1, Cmd(kVlbUnused33772));
  EXPECT_EQ(-1, Cmd(kVlbUnused33790));

  pair[0] = 3;
  pair[1] = 77;
  VlbSelectRow(s, v, 3, true, false);
  Cmd(kVlbSetRowValue, reinterpret_cast<intptr_t>(pair));
  EXPECT_EQ(77, Cmd(kVlbRowValue, 3));
  EXPECT_TRUE(VlbRowSelected(s, 3)) << "a new value keeps the selected bit";
  // Finding 77 selects row 3 and returns it.
  EXPECT_EQ(3, Cmd(kVlbFindAndSelect, 77));

  rec.notes.clear();
  Cmd(kVlbReset);
  // Beyond clearing the rows, a reset sends kVlbNotifyCleared and puts the list back in mode 0.
  EXPECT_EQ(0, s.mode) << "a reset leaves the list in mode 0";
  EXPECT_EQ(0, Cmd(kVlbRowCount));
  EXPECT_EQ(std::vector<int>{kVlbNotifyCleared}, rec.notes);
  EXPECT_EQ(-1, Cmd(kVlbDeleteRow, 0));
}

TEST_F(VlbModelTest, DoubleClickBelowTheLastRowSendsNothing) {
  Fill(3);
  rec.notes.clear();
  // y 45 is row 4, past the last of three rows, so no notification goes out.
  VlbDoubleClick(s, v, 45);
  EXPECT_TRUE(rec.notes.empty());
  VlbDoubleClick(s, v, 25);
  EXPECT_EQ(std::vector<int>{kVlbNotifyDoubleClick}, rec.notes);
}

TEST_F(VlbModelTest, SingleAndRangeModesReportTheirSelection) {
  Fill(20, 0);
  // In mode 0 with nothing selected, kVlbCaret reports -1.
  EXPECT_EQ(-1, Cmd(kVlbCaret));
  VlbSelectRow(s, v, 4, true, false);
  VlbKey(s, v, kVlbKeyDown, true);  // mode 0: Shift just moves the one row
  EXPECT_EQ(1, Cmd(kVlbSelectedCount));
  EXPECT_EQ(5, Cmd(kVlbCaret));
  // In mode 1, Shift+Down extends from row 4, so two presses select rows 4 to 6.
  Fill(20, 1);
  VlbSelectRow(s, v, 4, true, false);
  VlbKey(s, v, kVlbKeyDown, true);
  VlbKey(s, v, kVlbKeyDown, true);
  EXPECT_EQ(3, Cmd(kVlbSelectedCount));
  EXPECT_EQ(6, Cmd(kVlbCaret));
}

}  // namespace
