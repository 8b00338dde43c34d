// The control's dialogs as a user reaches them: a command sent to the window
// opens the dialog, a driver fills its fields by id and presses a button, and
// the text and formats that result are checked. Each dialog is saved as a
// picture while filled in.
#include "tests/support/dialog_driver.h"
#include "tests/support/window_fixture.h"
#include "tests/support/tool_skip.h"
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_styles.h"
#include "wrx/wrx_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace wrxtest;

namespace {

// Counts beeps from the control. SetUp resets the count and installs CountBeep as the beep hook,
// so a refusal that only beeps can be told from one that shows a box.
int g_beeps = 0;
void CountBeep(UINT) { ++g_beeps; }

// A dialog field to fill: its control id and the text it gets.
struct Field {
  int id;
  std::string text;
};

// Sets each field's text in the order given.
void Fill(HWND dialog, const std::vector<Field>& fields) {
  for (const Field& f : fields) SetDlgItemTextA(dialog, f.id, f.text.c_str());
}

// BM_CLICK makes the button act as if clicked, so check boxes and radio buttons change state and
// the dialog is notified as for a user's click.
void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Repaints the dialog and all its children at once before saving, so the text just filled is in
// the picture, named wrx_dialog_<name>.png in the screenshot directory.
void Shoot(HWND dialog, const char* name) {
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  testwin::SaveWindowPng(dialog, testwin::ScreenshotDirectory() + "wrx_dialog_" + name + ".png");
}

// Reads at most 255 characters into a zeroed buffer; a longer text is cut.
std::string Text(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Tests drive the control's modal dialogs through Command. The beep hook is swapped for the
// counter in each test and put back afterwards.
class WrxDialogsTest : public WrxHostTest {
 protected:
  void SetUp() override {
    WrxHostTest::SetUp();
    g_beeps = 0;
    g_wrxHooks.beep = CountBeep;
  }
  void TearDown() override {
    // Clears queued drivers before the hook is restored, so a driver that no dialog used does not
    // outlive the test.
    testwin::ClearDialogDrivers();
    g_wrxHooks.beep = kDefaultWrxHooks.beep;
    WrxHostTest::TearDown();
  }
  // Creates a window from text with the given style, word wrap by default, and records it in
  // windows_.
  HWND Window(const std::string& text, DWORD style = WRX_WORDWRAP) {
    HWND hwnd = CreateFromText(text, style);
    windows_.push_back(hwnd);
    return hwnd;
  }
  // A page-view window on one paragraph with a table of two rows of two
  // cells at its start; *cells: the cells in use, in the table's order.
  HWND TableWindow(std::vector<int32_t>* cells) {
    WrxArgList a = HiddenArgs(WRX_WORDWRAP | WRX_PRINTVIEW);
    a.printView = 1;
    SetArgsText(a, "After\r\n");
    HWND hwnd = CreateWrxWindow(&a);
    if (!hwnd) return nullptr;
    windows_.push_back(hwnd);
    // TableParam is asked for two rows of two cells. Any result but 1 is taken as failure and
    // gives nullptr.
    if (TableParam(hwnd, 2, 2, 0) != 1) return nullptr;
    const WrxWindow* w = GetWrxWindow(hwnd);
    // Starts at index 1, so cell record 0 is never listed, and only records marked inUse are
    // added.
    for (size_t c = 1; c < w->cells.size(); ++c)
      if (w->cells[c].inUse) cells->push_back(int32_t(c));
    return hwnd;
  }
  // Sends the command with a driver queued for the dialog it opens; false
  // when no dialog came.
  bool Command(HWND hwnd, int command, testwin::DialogDriver driver) {
    // The driver runs inside the modal loop of the dialog the command opens, before SendMessageA
    // returns, so driven is set by the time it is read. It stays false when no dialog opens, and
    // the queued driver is then cleared unused.
    bool driven = false;
    testwin::DriveNextDialog([&](HWND d) {
      driven = true;
      driver(d);
    });
    testwin::StartDialogDriver();
    SendMessageA(hwnd, WM_COMMAND, WPARAM(command), 0);
    testwin::ClearDialogDrivers();
    return driven;
  }
};

TEST_F(WrxDialogsTest, ZoomTakesTwentyFiveToTwoHundredAndRefusesTheRestWithABeep) {
  HWND hwnd = Window("Some words\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_ZOOM, [&](HWND d) {
    // The field opens at the current zoom, 100.
    EXPECT_EQ(Text(d, 917), "100");
    struct Case {
      const char* text;
      bool taken;
    } cases[] = {{"24", false}, {"201", false}, {"", false}};
    // 24 and 201 lie just outside the accepted 25 to 200, and the empty field is no number. Each
    // refusal keeps the dialog up and gives exactly one signal, a beep or a box.
    for (const Case& c : cases) {
      Fill(d, {{917, c.text}});
      const int beeps = g_beeps;
      const size_t boxes = g_boxes.size();
      SendMessageA(d, WM_COMMAND, IDOK, 0);
      EXPECT_TRUE(IsWindowVisible(d)) << c.text << ": the dialog stays";
      EXPECT_EQ(g_beeps - beeps + int(g_boxes.size() - boxes), 1) << c.text;
    }
    // Only the empty field shows a box, so each of the two out-of-range values beeped.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "Must Enter a Valid Number") << "the empty field";
    g_boxes.clear();
    // 25, the lowest value taken, is accepted. 200, the highest, is accepted in the next dialog.
    Fill(d, {{917, "25"}});
    Shoot(d, "zoom");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(w->zoom, 25);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_ZOOM, [&](HWND d) {
    Fill(d, {{917, "200"}});
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(w->zoom, 200);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_ZOOM, [&](HWND d) {
    Fill(d, {{917, "50"}});
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
  // Cancel keeps 200. ZoomParam given 100 opens no dialog and returns 200 here, the zoom the
  // window had before the call.
  EXPECT_EQ(w->zoom, 200) << "Cancel changes nothing";
  EXPECT_EQ(ZoomParam(hwnd, 100), 200) << "given a value the front end asks nothing";
}

TEST_F(WrxDialogsTest, GoToLineSearchAndReplace) {
  HWND hwnd = Window("alpha\r\nbeta\r\ngamma beta\r\n", 0);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_JUMP, [](HWND d) {
    // The line typed is counted from 1, so 3 puts the cursor on line index 2.
    Fill(d, {{778, "3"}});
    Shoot(d, "jump");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(w->curLine, 2);
  SetWrxCursorPos(hwnd, 0, 0, 0);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_SEARCH, [](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, WRX_IDC_SEARCH_CASE), BST_CHECKED) << "case matches unless told otherwise";
    EXPECT_EQ(IsDlgButtonChecked(d, WRX_IDC_SEARCH_ENTIRE), BST_CHECKED);
    Fill(d, {{750, "BETA"}});
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(g_errors, std::vector<int>{97}) << "String Not Found";
  EXPECT_EQ(w->curLine, 0);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_SEARCH, [](HWND d) {
    EXPECT_EQ(Text(d, 750), "BETA") << "the last search shows";
    Click(d, WRX_IDC_SEARCH_CASE);
    Click(d, WRX_IDC_SEARCH_FORWARD);
    Shoot(d, "search");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(w->curLine, 1) << "found forward without matching case";
  EXPECT_EQ(w->curCol, 0);
  // Replace: the highlighted block is refused without a block, and the
  // dialog stays for another choice.
  DeselectWrxText(hwnd, 0);
  // With nothing highlighted the whole-text option starts checked. The block option is refused
  // with a box and the dialog kept; choosing the whole text again then replaces beta on both
  // lines.
  ASSERT_TRUE(Command(hwnd, WRX_CMD_REPLACE, [](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, WRX_IDC_REPLACE_WHOLE), BST_CHECKED) << "no block: the whole text";
    Fill(d, {{755, "beta"}, {756, "delta"}});
    Click(d, WRX_IDC_REPLACE_BLOCK);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowVisible(d));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "Invalid Selection");
    g_boxes.clear();
    Click(d, WRX_IDC_REPLACE_WHOLE);
    Shoot(d, "replace");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(LineText(hwnd, 1), "delta");
  EXPECT_EQ(LineText(hwnd, 2), "gamma delta");
  // Cancel after filling the fields replaces nothing: alpha stays and the modified count does not
  // move.
  const int modified = w->modified;
  ASSERT_TRUE(Command(hwnd, WRX_CMD_REPLACE, [](HWND d) {
    Fill(d, {{755, "alpha"}, {756, "x"}});
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
  EXPECT_EQ(LineText(hwnd, 0), "alpha");
  EXPECT_EQ(w->modified, modified);
}

TEST_F(WrxDialogsTest, RepeatedSearchWithoutAStringAsksAndNotFoundHasNoTitle) {
  HWND hwnd = Window("alpha\r\nbeta\r\n", 0);
  WrxWindow* w = GetWrxWindow(hwnd);
  SetWrxFlags(hwnd, w->flags & ~DWORD(WRXF_SILENT));  // the boxes show
  for (int command : {WRX_CMD_SEARCHNEXT, WRX_CMD_SEARCHPREV}) {
    // searchText is emptied before each command, so there is nothing to repeat and the search
    // dialog opens instead.
    w->searchText.clear();
    SetWrxCursorPos(hwnd, 0, 0, 0);
    EXPECT_TRUE(Command(hwnd, command, [](HWND d) {
      Fill(d, {{750, "gamma"}});
      SendMessageA(d, WM_COMMAND, IDOK, 0);
    })) << command << ": nothing to repeat yet, so the search dialog asks";
    // gamma is not in the text. The box from the dialog's search reads String Not Found and has an
    // empty title.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "String Not Found");
    EXPECT_EQ(g_boxes[0].title, "") << "the box of the dialog's search has no title";
    g_boxes.clear();
  }
  // gamma is now the stored search text, so the repeat runs without a dialog and Command returns
  // false. The one box it shows is titled End of Forward Search.
  EXPECT_FALSE(Command(hwnd, WRX_CMD_SEARCHNEXT, [](HWND) {})) << "with a string the search is repeated";
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "End of Forward Search");
  g_boxes.clear();
}

TEST_F(WrxDialogsTest, ReplaceAllInWrappedTextHighlightsTheLastReplacement) {
  HWND hwnd = Window("one beta two beta three beta end\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_REPLACE, [](HWND d) {
    Fill(d, {{755, "beta"}, {756, "delta"}});
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  std::string text;
  // Wrapped text spans several lines, so the lines are joined before the first 35 characters are
  // compared.
  for (int32_t i = 0; i < w->lineCount; ++i) text += LineText(hwnd, i);
  EXPECT_EQ(text.substr(0, 35), "one delta two delta three delta end");
  ASSERT_EQ(w->hilight, 2) << "the last replacement shows as a block";
  const long first = RowColToAbs(w, w->hlFirstLine, w->hlFirstCol);
  const long last = RowColToAbs(w, w->hlLastLine, w->hlLastCol);
  // Worked: "one delta two delta three " is 4 + 6 + 4 + 6 + 6 = 26 characters. The last delta
  // therefore runs from absolute offset 26 to 31, and the cursor sits after it at 31.
  EXPECT_EQ(first, 26);
  EXPECT_EQ(last, 31);
  EXPECT_EQ(RowColToAbs(w, w->curLine, w->curCol), 31) << "the cursor after it";
}

TEST_F(WrxDialogsTest, TableAsksRowsAndColumnsInTheirRanges) {
  WrxArgList a = HiddenArgs(WRX_WORDWRAP | WRX_PRINTVIEW);
  a.printView = 1;
  SetArgsText(a, "Before\r\n");
  HWND hwnd = CreateWrxWindow(&a);
  ASSERT_NE(hwnd, nullptr);
  windows_.push_back(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  const int32_t lines = w->lineCount;
  // Field 885 opens at 3 and field 886 at 2.
  ASSERT_TRUE(Command(hwnd, WRX_CMD_TABLE, [](HWND d) {
    EXPECT_EQ(Text(d, 885), "3");
    EXPECT_EQ(Text(d, 886), "2");
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
  EXPECT_EQ(w->lineCount, lines) << "Cancel inserts nothing";
  ASSERT_TRUE(Command(hwnd, WRX_CMD_TABLE, [](HWND d) {
    // 885 takes the row count and 886 the column count, as the line count below shows. 0, 1000, an
    // empty field and a word are each refused with the dialog kept, as are 31 columns: five boxes,
    // each with the same text and title.
    for (const char* bad : {"0", "1000", "", "two"}) {
      Fill(d, {{885, bad}, {886, "3"}});
      SendMessageA(d, WM_COMMAND, IDOK, 0);
      EXPECT_TRUE(IsWindowVisible(d)) << bad;
    }
    Fill(d, {{885, "2"}, {886, "31"}});
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowVisible(d)) << "31 columns";
    ASSERT_EQ(g_boxes.size(), 5u);
    for (const Box& b : g_boxes) {
      EXPECT_EQ(b.text, "Must Enter a Valid Number");
      EXPECT_EQ(b.title, "Value Out of Range");
    }
    g_boxes.clear();
    // With 2 left in 885 and 3 in 886, the table is inserted.
    Fill(d, {{886, "3"}});
    Shoot(d, "table");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  // Two rows of three cells: a cell-end line per cell and a row end per row.
  EXPECT_EQ(w->lineCount, lines + 2 * 3 + 2);
  SetWrxCursorPos(hwnd, w->lineCount - 1, 0, 0);  // out of the table
  ASSERT_TRUE(Command(hwnd, WRX_CMD_TABLE, [](HWND d) {
    // The last answer, 2 and 3, shows even with the cursor outside the table.
    EXPECT_EQ(Text(d, 885), "2") << "the last answer shows";
    EXPECT_EQ(Text(d, 886), "3");
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
}

TEST_F(WrxDialogsTest, ParagraphSpacingInPointsWithExactLineSpacing) {
  HWND hwnd = Window("One paragraph\r\n");
  ASSERT_TRUE(Command(hwnd, WRX_CMD_PARASPACING, [](HWND d) {
    // Field 901 left empty is refused with one box. After it is filled with 12, the fields hold 6,
    // 12 and 14, with exact spacing checked.
    Fill(d, {{900, "6"}, {901, ""}, {902, "14"}});
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "Must Enter a Valid Number");
    g_boxes.clear();
    Fill(d, {{901, "12"}});
    Click(d, WRX_IDC_EXACT_SPACING);
    Shoot(d, "paraspace");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  const WrxWindow* w = GetWrxWindow(hwnd);
  const wrxfmt::WrxParaRecord& p = w->paras[size_t(w->lines[0]->para)];
  // Worked: points are stored in twentieths, so 6 becomes 120 and 12 becomes 240. Exact spacing
  // stores 14 as -280, the sign carrying the exact choice.
  EXPECT_EQ(p.spaceBefore, 120);
  EXPECT_EQ(p.spaceAfter, 240);
  EXPECT_EQ(p.lineSpacing, -280);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_PARASPACING, [](HWND d) {
    EXPECT_EQ(Text(d, 902), "14") << "shown without its sign";
    EXPECT_EQ(IsDlgButtonChecked(d, WRX_IDC_EXACT_SPACING), BST_CHECKED);
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
}

TEST_F(WrxDialogsTest, FootnoteMarkerWithASpaceIsRefused) {
  HWND hwnd = Window("abcd\r\n");
  // The cursor stands at column 2 of abcd, between b and c.
  SetWrxCursorPos(hwnd, 0, 2, 0);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_FOOTNOTE, [](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, WRX_IDC_FOOTNOTE_RAISED), BST_CHECKED);
    // A marker with a space is refused with a box and the dialog stays. Focus returns to the
    // marker field so the marker can be retyped.
    Fill(d, {{904, "a b"}, {905, "The note"}});
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowVisible(d));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "A space or an invalid character in the footnote marker!");
    g_boxes.clear();
    EXPECT_EQ(GetFocus(), GetDlgItem(d, WRX_IDC_FOOTNOTE_MARKER));
    Fill(d, {{904, "1"}});
    Shoot(d, "footnote");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  // The marker 1 goes in at column 2, right after ab. The note text is kept in the same line, and
  // cd follows near its end.
  const std::string line = LineText(hwnd, 0);
  EXPECT_EQ(line.substr(0, 3), "ab1");
  EXPECT_NE(line.find("The note"), std::string::npos);
  EXPECT_EQ(line.substr(line.size() - 3), "cd\x15");
}

TEST_F(WrxDialogsTest, UndecidedBorderSidesAreLeftAsTheyAre) {
  HWND hwnd = Window("First\r\nSecond\r\n");
  SetWrxCursorPos(hwnd, 0, 0, 0);
  SetWrxParaFlags(hwnd, 0x10, 1, 0);  // a line above the first paragraph only
  SelectWrxText(hwnd, 0, 0, 1, 3, 0);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_PARABOX, [](HWND d) {
    // All six side boxes, 875 to 880, open undecided for the two paragraphs.
    for (int id = 875; id <= 880; ++id) EXPECT_EQ(IsDlgButtonChecked(d, id), BST_INDETERMINATE) << id;
    Click(d, WRX_IDC_BORDER_BOTTOM);  // undecided to unchecked
    Click(d, WRX_IDC_BORDER_LEFT);
    Click(d, WRX_IDC_BORDER_LEFT);  // and on to checked
    // Field 874 is accepted with spaces around 20 and is stored as shading 2000 on both
    // paragraphs.
    Fill(d, {{874, " 20 "}});
    Shoot(d, "parabox");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  const WrxWindow* w = GetWrxWindow(hwnd);
  const wrxfmt::WrxParaRecord& first = w->paras[size_t(w->lines[0]->para)];
  const wrxfmt::WrxParaRecord& second = w->paras[size_t(w->lines[1]->para)];
  // Worked: top stays on the first paragraph alone because that side was left undecided. Left,
  // clicked to checked, adds 0x40 to both. Bottom, clicked to unchecked, adds nothing.
  EXPECT_EQ(first.flags & 0x3F0, 0x10 | 0x40) << "above kept, left set";
  EXPECT_EQ(second.flags & 0x3F0, 0x40);
  EXPECT_EQ(first.shading, 2000);
  EXPECT_EQ(second.shading, 2000);
}

TEST_F(WrxDialogsTest, TabStopsInCentimetresSetAndCleared) {
  HWND hwnd = Window("Name\tValue\r\n");
  // With WRXF_METRIC set, the tab dialog asks for positions in centimetres.
  SetWrxFlags(hwnd, WRXF_METRIC);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_SETTAB, [](HWND d) {
    EXPECT_EQ(Text(d, 944), "Tab Positions (cm)");
    // A stop at 0 is refused with a beep, counted by the hook.
    Fill(d, {{781, "0"}});
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowVisible(d)) << "a stop at 0 is refused";
    EXPECT_EQ(g_beeps, 1);
    // Worked: 2.54 cm is one inch, stored as 1440. The right alignment and the dot leader both
    // read back as 1.
    Fill(d, {{781, "2.54"}});
    Click(d, WRX_IDC_TAB_RIGHT);
    Click(d, WRX_IDC_LEADER_DOTS);
    Shoot(d, "settab");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  const WrxWindow* w = GetWrxWindow(hwnd);
  // The tab id indexes w->tabs; a positive id means the paragraph now has a tab record.
  const int32_t tabId = w->paras[size_t(w->lines[0]->para)].tabId;
  ASSERT_GT(tabId, 0);
  const wrxpara::WrxTab t = wrxpara::TabFromRecord(w->tabs[size_t(tabId)]);
  ASSERT_EQ(t.count, 1);
  EXPECT_EQ(t.positions[0], 1440);
  EXPECT_EQ(t.kinds[0], 1);
  EXPECT_EQ(t.leaders[0], 1);
  // The clear dialog lists stops in inches even when metric is set, so the stop shows as 1.00. OK
  // then leaves either no tab record or one with no stops.
  ASSERT_TRUE(Command(hwnd, WRX_CMD_CLEARTAB, [](HWND d) {
    char item[32] = "";
    SendDlgItemMessageA(d, WRX_IDC_LIST, LB_GETTEXT, 0, LPARAM(item));
    EXPECT_STREQ(item, "1.00") << "listed in inches";
    Shoot(d, "cleartab");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  const int32_t after = w->paras[size_t(w->lines[0]->para)].tabId;
  EXPECT_TRUE(after == 0 || wrxpara::TabFromRecord(w->tabs[size_t(after)]).count == 0);
}

// While a paragraph style is edited the paragraph, tab and font commands
// change the style, so their dialogs show the style's values, not those of
// the paragraph under the cursor.
TEST_F(WrxDialogsTest, DialogsShowTheEditedParagraphStyle) {
  HWND hwnd = Window("Plain paragraph\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  // EditStyleParam with 1 starts editing a new paragraph style named Quote and returns its index,
  // 2 or more. The tab, border, spacing and font calls after it change that style.
  const int style = EditStyleParam(hwnd, 1, "Quote", 1, 2, 0);
  ASSERT_GE(style, 2);
  ASSERT_EQ(SetTabParam(hwnd, 0, 1440, 0, 0), 1);
  ASSERT_EQ(SetTabParam(hwnd, 0, 2880, 0, 0), 1);
  ASSERT_EQ(SetWrxParaFlags(hwnd, 0x10, 1, 0), 1);
  ASSERT_EQ(SetParaSpacing(hwnd, 240, 0, 0, 0), 1);
  ASSERT_EQ(SetWrxFontFace(hwnd, "Courier New", 0), 1);
  ASSERT_EQ(SetWrxPointSize(hwnd, 20, 0), 1);
  // The paragraph keeps tab id 0, so those settings went to the style.
  ASSERT_EQ(w->paras[size_t(w->lines[0]->para)].tabId, 0) << "the text is untouched";

  ASSERT_TRUE(Command(hwnd, WRX_CMD_SETTAB, [](HWND d) {
    // Worked: the stops 1440 and 2880 are listed as 1.00 and 2.00.
    EXPECT_EQ(ComboEntries(GetDlgItem(d, WRX_IDC_LIST)), (std::vector<std::string>{"1.00", "2.00"}));
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
  ASSERT_TRUE(Command(hwnd, WRX_CMD_CLEARTAB, [](HWND d) {
    ASSERT_EQ(SendDlgItemMessageA(d, WRX_IDC_LIST, LB_GETCOUNT, 0, 0), 2);
    // Choosing entry 1, the 2.00 stop, and pressing OK leaves the style with 1440 alone.
    SendDlgItemMessageA(d, WRX_IDC_LIST, LB_SETCURSEL, 1, 0);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  })) << "the style's stops can be cleared";
  const wrxstyle::WrxStyle s = GetStyle(w, style);
  ASSERT_GT(s.tabId, 0);
  const wrxpara::WrxTab t = wrxpara::TabFromRecord(w->tabs[size_t(s.tabId)]);
  EXPECT_EQ(std::vector<int32_t>(t.positions, t.positions + t.count), std::vector<int32_t>{1440});
  ASSERT_TRUE(Command(hwnd, WRX_CMD_PARABOX, [](HWND d) {
    // The border flag 0x10 set during the edit shows as the top side checked.
    EXPECT_EQ(IsDlgButtonChecked(d, WRX_IDC_BORDER_TOP), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, WRX_IDC_BORDER_BOTTOM), BST_UNCHECKED);
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
  ASSERT_TRUE(Command(hwnd, WRX_CMD_PARASPACING, [](HWND d) {
    // The 240 given to SetParaSpacing shows as 12 in field 900.
    EXPECT_EQ(Text(d, 900), "12");
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
  ASSERT_TRUE(Command(hwnd, WRX_CMD_FONT, [](HWND d) {
    // Fields 779 and 780 show the style's face and point size.
    EXPECT_EQ(Text(d, 779), "Courier New");
    EXPECT_EQ(Text(d, 780), "20");
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
  // Passing 0 ends the edit, and editStyle returns to -1.
  EditStyleParam(hwnd, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(w->editStyle, -1);
}

TEST_F(WrxDialogsTest, FontSizesOutsideOneToNineHundredNinetyNineAreRefused) {
  HWND hwnd = Window("Words\r\n");
  // The whole word is highlighted, and the dialog shows its face, Arial, and size, 12.
  SelectWrxText(hwnd, 0, 0, 0, 5, 0);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_FONT, [](HWND d) {
    EXPECT_EQ(Text(d, 779), "Arial");
    EXPECT_EQ(Text(d, 780), "12");
    // 0, 4000 and a word are each refused with only a beep, three in all, and the dialog stays up.
    for (const char* bad : {"0", "4000", "pt"}) {
      Fill(d, {{780, bad}});
      SendMessageA(d, WM_COMMAND, IDOK, 0);
      EXPECT_TRUE(IsWindowVisible(d)) << bad;
    }
    EXPECT_EQ(g_beeps, 3);
    Fill(d, {{780, "20"}});
    Shoot(d, "font");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  int size = 0;
  // Column 1 lies inside the highlight, so its font has size 20.
  GetWrxFontInfo(hwnd, GetWrxCharFont(hwnd, 0, 1), nullptr, &size, nullptr);
  EXPECT_EQ(size, 20);
}

// The size list of the font dialog holds the sizes of the face chosen,
// refilled when another face is chosen, keeping the size typed.
TEST_F(WrxDialogsTest, FontDialogListsTheSizesOfTheChosenFace) {
  // AddRasterFace returns the sizes the added raster face offers. It is empty when the face could
  // not be added, in which case the test is skipped.
  const std::vector<std::string> rasterSizes = AddRasterFace();
  if (rasterSizes.empty()) SKIP_WITHOUT_TOOL("a raster face");
  HWND hwnd = Window("Words\r\n");
  SelectWrxText(hwnd, 0, 0, 0, 5, 0);
  std::vector<std::string> first, second;
  std::string kept;
  ASSERT_TRUE(Command(hwnd, WRX_CMD_FONT, [&](HWND d) {
    first = ComboEntries(GetDlgItem(d, WRX_IDC_SIZE));
    HWND faces = GetDlgItem(d, WRX_IDC_FACE);
    // A selection made with CB_SELECTSTRING sends no CBN_SELCHANGE. The test therefore sends that
    // notification itself, as if from control 779, so the dialog refills the size list.
    ASSERT_NE(SendMessageA(faces, CB_SELECTSTRING, WPARAM(-1), LPARAM(kRasterFace)), CB_ERR);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(779, CBN_SELCHANGE), LPARAM(faces));
    second = ComboEntries(GetDlgItem(d, WRX_IDC_SIZE));
    kept = Text(d, 780);
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
  // The first list holds 16 sizes, from " 4" to "72", the one-digit size padded with a space.
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(first.front(), " 4");
  EXPECT_EQ(first.back(), "72");
  EXPECT_EQ(second, rasterSizes) << "the raster face's own sizes";
  EXPECT_EQ(kept, "12") << "the size shown stays";
  // The added face is removed again so later tests do not see it.
  RemoveRasterFace();
}

TEST_F(WrxDialogsTest, TableCellAndRowDialogsApplyToTheirScope) {
  std::vector<int32_t> cells;
  HWND hwnd = TableWindow(&cells);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  SetWrxCursorPos(hwnd, 0, 0, 0);
  ASSERT_EQ(cells.size(), 4u);
  // The bottom width of the first cell is saved to show later that a blank field keeps it.
  const int32_t bottom = w->cells[size_t(cells[0])].borderWidths[1];
  ASSERT_TRUE(Command(hwnd, WRX_CMD_CELLBORDER, [](HWND d) {
    // 875 to 877 set borderWidths[0] to [2], as the checks below show. 800 in 877 is refused with
    // a box, then abc in 878 is refused with a second box. Once 878 is blank, OK applies the
    // widths to every cell because the table scope was chosen.
    Fill(d, {{875, "30"}, {876, ""}, {877, "800"}, {878, "abc"}});
    Click(d, WRX_IDC_SCOPE_TABLE);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowVisible(d)) << "800 twips";
    Fill(d, {{877, "15"}});
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowVisible(d)) << "abc";
    EXPECT_EQ(g_boxes.size(), 2u);
    g_boxes.clear();
    Fill(d, {{878, ""}});
    Shoot(d, "cellborder");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  for (int32_t c : cells) {
    EXPECT_EQ(w->cells[size_t(c)].borderWidths[0], 30) << c;
    EXPECT_EQ(w->cells[size_t(c)].borderWidths[1], bottom) << "a blank field keeps the width";
    EXPECT_EQ(w->cells[size_t(c)].borderWidths[2], 15) << c;
  }
  ASSERT_TRUE(Command(hwnd, WRX_CMD_CELLSHADING, [](HWND d) {
    // With the rows scope, shading 25 goes to the cursor's row, cells[0] and cells[1], and not to
    // cells[2] in the other row.
    Fill(d, {{895, "25"}});
    Click(d, WRX_IDC_SCOPE_ROWS);
    Shoot(d, "cellshading");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(w->cells[size_t(cells[0])].shading, 25);
  EXPECT_EQ(w->cells[size_t(cells[1])].shading, 25) << "the cursor's row";
  EXPECT_EQ(w->cells[size_t(cells[2])].shading, 0) << "not the other row";
  ASSERT_TRUE(Command(hwnd, WRX_CMD_ROWHEIGHT, [](HWND d) {
    // -5 is refused with the dialog kept and no box. 500 with the whole-table scope sets minHeight
    // on the row of each cell.
    Fill(d, {{929, "-5"}});
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowVisible(d));
    EXPECT_TRUE(g_boxes.empty()) << "a negative height is refused without a message";
    Fill(d, {{929, "500"}});
    Click(d, WRX_IDC_SCOPE_WHOLE_TABLE);
    Shoot(d, "rowheight");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  for (int32_t c : cells) EXPECT_EQ(w->rows[size_t(w->cells[size_t(c)].row)].minHeight, 500);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_ROWPOSITION, [](HWND d) {
    // Right alignment with the rows scope sets the low two bits of the row flags to 2, on the
    // cursor's row only.
    Click(d, WRX_IDC_ROW_RIGHT);
    Click(d, WRX_IDC_SCOPE_ROWS);
    Shoot(d, "rowposition");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(w->rows[size_t(w->cells[size_t(cells[0])].row)].flags & 3, 2);
  EXPECT_EQ(w->rows[size_t(w->cells[size_t(cells[2])].row)].flags & 3, 0) << "only the selected row";
  // Cancel in the delete-cells dialog leaves the line count as it was.
  const int32_t lines = w->lineCount;
  ASSERT_TRUE(Command(hwnd, WRX_CMD_DELETECELLS, [](HWND d) {
    Shoot(d, "deletecells");
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
  EXPECT_EQ(w->lineCount, lines) << "Cancel deletes nothing";
}

// The cell dialogs show what the highlighted cells share and leave a field
// blank where they differ.
TEST_F(WrxDialogsTest, CellDialogsShowWhatTheHighlightedCellsShare) {
  std::vector<int32_t> cells;
  HWND hwnd = TableWindow(&cells);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(cells.size(), 4u);
  SetWrxCursorPos(hwnd, 0, 0, 0);
  // The whole table gets top 30 and left 15, with -1 leaving the other sides as they are, then
  // shading 25.
  ASSERT_EQ(CellBorderParam(hwnd, WRX_IDC_SCOPE_TABLE, 30, -1, 15, -1, 0), 1);
  ASSERT_EQ(CellShadingParam(hwnd, WRX_IDC_SCOPE_TABLE, 25, 0), 1);
  // Refreshes each cell's firstLine and lastLine, which highlightFirstRow reads.
  SetCellLineRanges(w);
  // Highlights from the first line of cells[0] to the last line of cells[1], which is the first
  // row, with hilight 1.
  auto highlightFirstRow = [&] {
    w->hilight = 1;
    w->hlFirstLine = w->cells[size_t(cells[0])].firstLine, w->hlFirstCol = 0;
    w->hlLastLine = w->cells[size_t(cells[1])].lastLine, w->hlLastCol = 0;
  };
  struct Seen {
    std::string top, left, shading;
  };
  // Reads field 875 as top, 877 as left and 895 as shading from the two dialogs, cancelling each
  // one.
  auto look = [&] {
    Seen seen;
    EXPECT_TRUE(Command(hwnd, WRX_CMD_CELLBORDER, [&](HWND d) {
      seen.top = Text(d, 875), seen.left = Text(d, 877);
      SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }));
    EXPECT_TRUE(Command(hwnd, WRX_CMD_CELLSHADING, [&](HWND d) {
      seen.shading = Text(d, 895);
      SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }));
    return seen;
  };
  highlightFirstRow();
  Seen both = look();
  EXPECT_EQ(both.top, "30");
  EXPECT_EQ(both.left, "15");
  EXPECT_EQ(both.shading, "25");
  // One cell of the two gets its own top border and shading.
  w->hilight = 0;
  // The highlight is dropped and the cursor placed in cells[0], so the cells scope reaches that
  // cell alone, as the check on cells[1] confirms.
  SetWrxCursorPos(hwnd, w->cells[size_t(cells[0])].firstLine, 0, 0);
  ASSERT_EQ(CellBorderParam(hwnd, WRX_IDC_SCOPE_CELLS, 60, -1, -1, -1, 0), 1);
  ASSERT_EQ(CellShadingParam(hwnd, WRX_IDC_SCOPE_CELLS, 50, 0), 1);
  ASSERT_EQ(w->cells[size_t(cells[1])].borderWidths[0], 30);
  // The ranges are refreshed again before the same row is highlighted.
  SetCellLineRanges(w);
  highlightFirstRow();
  Seen mixed = look();
  // Top 60 against 30 and shading 50 against 25 leave those fields blank, while left, 15 in both
  // cells, shows.
  EXPECT_EQ(mixed.top, "") << "the cells differ";
  EXPECT_EQ(mixed.left, "15");
  EXPECT_EQ(mixed.shading, "");
}

TEST_F(WrxDialogsTest, StyleDialogsNameANewStyleAndPickOne) {
  HWND hwnd = Window("Styled text\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_TRUE(Command(hwnd, WRX_CMD_EDITSTYLE, [&](HWND d) {
    // The dialog opens on paragraph styles, where Normal is listed and the name field is disabled.
    // Switching to character styles checks the new-style option, enables the name field and
    // disables the list.
    EXPECT_EQ(IsDlgButtonChecked(d, WRX_IDC_PARA_STYLES), BST_CHECKED) << "paragraph styles first";
    EXPECT_GE(SendDlgItemMessageA(d, WRX_IDC_LIST, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Normal")), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, WRX_IDC_STYLE_NAME)));
    Click(d, WRX_IDC_CHAR_STYLES);
    EXPECT_EQ(IsDlgButtonChecked(d, WRX_IDC_NEW_STYLE), BST_CHECKED) << "one character style: a new one is meant";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, WRX_IDC_STYLE_NAME)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, WRX_IDC_LIST)));
    struct Case {
      const char* name;
      const char* message;
    } cases[] = {{"   ", "Specify a name for the new style"},
                 {"normal", "This name is already in use by a Paragraph style. Select New Name"},
                 {"Default Paragraph Font", "This name is already in use by a Character style. Select New Name"}};
    // Each bad name shows its box and returns focus to the name field. The cases are a blank name,
    // normal (which matches Normal despite its case) and the name of the existing character style.
    for (const Case& c : cases) {
      g_boxes.clear();
      Fill(d, {{914, c.name}});
      SendMessageA(d, WM_COMMAND, IDOK, 0);
      ASSERT_EQ(g_boxes.size(), 1u) << c.name;
      EXPECT_EQ(g_boxes[0].text, c.message);
      EXPECT_EQ(GetFocus(), GetDlgItem(d, WRX_IDC_STYLE_NAME));
    }
    g_boxes.clear();
    // The spaces around Emphasis are dropped. The new style, at index 2 or above, becomes the
    // style under edit, with kind 1.
    Fill(d, {{914, "  Emphasis "}});
    Shoot(d, "editstyle");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  ASSERT_GE(w->editStyle, 2);
  const int emphasis = w->editStyle;
  EXPECT_STREQ(GetStyle(w, emphasis).name, "Emphasis");
  EXPECT_EQ(GetStyle(w, emphasis).kind, 1);
  // While a style is under edit, the same command opens no dialog and ends the edit.
  EXPECT_FALSE(Command(hwnd, WRX_CMD_EDITSTYLE, [](HWND) {})) << "the second 730 ends the edit";
  EXPECT_EQ(w->editStyle, -1);
  // Cancel picks nothing, OK applies the chosen character style to the
  // highlighted word.
  w->hilight = 2, w->hlFirstLine = 0, w->hlFirstCol = 0, w->hlLastLine = 0, w->hlLastCol = 6;
  const long modified = w->modified;
  // Cancel in the style picker leaves the modified count as it was.
  EXPECT_TRUE(Command(hwnd, WRX_CMD_CHARSTYLE, [](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); }));
  EXPECT_EQ(w->modified, modified) << "Cancel";
  ASSERT_TRUE(Command(hwnd, WRX_CMD_CHARSTYLE, [&](HWND d) {
    // Choosing Emphasis and pressing OK raises the modified count and sets the font attribute at
    // column 2 to the style's index. Column 8, outside the highlight, keeps another.
    const LRESULT at = SendDlgItemMessageA(d, WRX_IDC_LIST, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Emphasis"));
    ASSERT_GE(at, 0);
    SendDlgItemMessageA(d, WRX_IDC_LIST, LB_SETCURSEL, WPARAM(at), 0);
    Shoot(d, "selectstyle");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_GT(w->modified, modified);
  EXPECT_EQ(w->fonts[GetCharFont(w, 0, 2)].attribute, emphasis);
  EXPECT_NE(w->fonts[GetCharFont(w, 0, 8)].attribute, emphasis) << "outside the highlight";
  // The paragraph list offers paragraph styles only.
  ASSERT_TRUE(Command(hwnd, WRX_CMD_PARASTYLE, [](HWND d) {
    // Emphasis, a character style, is absent from the paragraph list, while Normal is there.
    EXPECT_LT(SendDlgItemMessageA(d, WRX_IDC_LIST, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Emphasis")), 0);
    EXPECT_GE(SendDlgItemMessageA(d, WRX_IDC_LIST, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Normal")), 0);
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }));
}

}  // namespace
