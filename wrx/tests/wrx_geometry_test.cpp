// Lines and pixels over injected metrics: every character 10 pixels wide and
// 20 high (base line 16), 96 pixels per inch, a text area of 100 x 200.
#include "tests/support/dialog_driver.h"
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

// Fixture whose windows carry fixed metrics, so every expected pixel count below can be worked out
// by hand from 10-pixel columns, 20-pixel lines and 96 pixels per inch.
class WrxGeometryTest : public WrxHostTest {
 protected:
  // Creates the window and records its handle in the base fixture's windows_. It then replaces the
  // default font's measured widths, height, base line and leading with fixed values. It also
  // replaces the resolution, text rectangle and lines per window, so the results do not depend on
  // the fonts the machine offers.
  WrxWindow* Window(const std::string& text, DWORD style = 0) {
    HWND hwnd = CreateFromText(text, style);
    windows_.push_back(hwnd);
    WrxWindow* w = GetWrxWindow(hwnd);
    for (int c = 0; c < 256; ++c) w->fonts[0].widths[c] = 10;
    w->fonts[0].lineHeight = 20;
    w->fonts[0].baseLine = 16;
    w->fonts[0].extLeading = 0;
    w->resX = w->resY = 96;
    w->textRect = RECT{0, 0, 100, 200};
    w->linesPerWindow = 10;
    return w;
  }
  static std::string Numbered(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  }
};

}  // namespace

// Spacing arrives in twips and is converted at 96 pixels per inch, 15 twips a pixel. Exact 240
// twips is 16 pixels around 12-pixel text, so 4 spare pixels split 2 above and 2 below. At least
// 480 twips is 32 pixels, 12 more than the text, all above. Space before 300 twips gives 20 pixels
// on the first line only, and space after 150 gives 10 on the last only.
TEST_F(WrxGeometryTest, ParagraphSpacingIsAddedWhereTheParagraphSaysSo) {
  // "aaaa bbbb cccc" wraps into a first and a last line of one paragraph.
  struct Case {
    const char* name;
    int32_t textHeight, flags, lineSpacing, spaceBefore, spaceAfter;
    int32_t firstBefore, firstAfter, lastBefore, lastAfter;
  } cases[] = {
      {"plain", 20, 0, 0, 0, 0, 0, 0, 0, 0},
      {"exact 12 points around 12-pixel text: shared above and below", 12, 0, -240, 0, 0, 2, 2, 2, 2},
      {"at least 24 points: the rest above", 20, 0, 480, 0, 0, 12, 0, 12, 0},
      {"at most the text height adds nothing", 20, 0, 150, 0, 0, 0, 0, 0, 0},
      {"double spacing", 20, 4, 0, 0, 0, 0, 20, 0, 20},
      {"space before the first and after the last line", 20, 0, 0, 300, 150, 20, 0, 0, 10},
  };
  // Each case starts from a fresh window, so a paragraph setting from an earlier case cannot leak
  // into the next.
  for (const Case& c : cases) {
    WrxWindow* w = Window("aaaa bbbb cccc\r\n", WRX_WORDWRAP);
    w->fonts[0].lineHeight = c.textHeight;
    w->fonts[0].baseLine = c.textHeight - 4;
    w->paras[0].flags = c.flags;
    w->paras[0].lineSpacing = c.lineSpacing;
    w->paras[0].spaceBefore = c.spaceBefore;
    w->paras[0].spaceAfter = c.spaceAfter;
    ASSERT_EQ(WrxRewrap(w->hwnd), 1) << c.name;
    ASSERT_EQ(w->lineCount, 2) << c.name;
    int32_t before = -1, after = -1;
    GetLineParaSpacing(w, 0, 0, &before, &after, 1);
    EXPECT_EQ(before, c.firstBefore) << c.name;
    EXPECT_EQ(after, c.firstAfter) << c.name;
    GetLineParaSpacing(w, 1, 0, &before, &after, 1);
    EXPECT_EQ(before, c.lastBefore) << c.name;
    EXPECT_EQ(after, c.lastAfter) << c.name;
    // The line's height is its text plus both spacings. Since firstLine is 0, the second line
    // starts exactly that far down.
    EXPECT_EQ(GetLineHeight(w, 0), c.textHeight + c.firstBefore + c.firstAfter) << c.name;
    EXPECT_EQ(CalcLineY(w, 1), GetLineHeight(w, 0)) << c.name;
  }
}

// The line's height, base line and external leading all come from its tallest font. Here that is
// the 40-pixel font on column 1, not the 20-pixel default on column 0.
TEST_F(WrxGeometryTest, TheTallestFontOfALineGivesItsHeight) {
  WrxWindow* w = Window("ab\r\n");
  const int big = SetWrxFont(w->hwnd, -1, 0, "Arial", 30, 0, 0, 0xFFFFFF, 0, 0);
  ASSERT_GT(big, 0);
  w->fonts[big].lineHeight = 40;
  w->fonts[big].baseLine = 30;
  w->fonts[big].extLeading = 3;
  const unsigned char ids[] = {0, static_cast<unsigned char>(big)};
  ASSERT_EQ(SetWrxLine(w->hwnd, 0, "ab", ids), 1);
  int32_t base = 0, leading = 0;
  EXPECT_EQ(GetLineTextHeight(w, 0, &base, &leading), 40);
  EXPECT_EQ(base, 30);
  EXPECT_EQ(leading, 3);
  EXPECT_EQ(GetLineTextHeight(w, 7, &base, &leading), 20) << "beyond the document: the default font";
}

// With 20-pixel lines, y is (line - firstLine) * 20, negative for lines scrolled above the window.
// Every y from a line's top to 19 pixels below maps back to that line.
TEST_F(WrxGeometryTest, LinesMapToYAndBack) {
  WrxWindow* w = Window(Numbered(30));
  for (int32_t first : {0, 3, 25}) {
    w->firstLine = first;
    for (int32_t line = 0; line < w->lineCount; ++line) {
      const int32_t y = CalcLineY(w, line);
      EXPECT_EQ(y, (line - first) * 20) << first << " " << line;
      EXPECT_EQ(YToLine(w, 5, y), line) << first << " top of " << line;
      EXPECT_EQ(YToLine(w, 5, y + 19), line) << first << " bottom of " << line;
      EXPECT_EQ(GetLineTop(w, line), y);
    }
    EXPECT_EQ(YToLine(w, 5, 100000), w->lineCount - 1) << "below the text: the last line";
  }
  // Line -1 stands for the bottom of the text area, the text rectangle's bottom of 200.
  EXPECT_EQ(GetLineTop(w, -1), 200) << "the bottom of the text";
}

TEST_F(WrxGeometryTest, GoingToALineCentresItOrPutsItFirst) {
  WrxWindow* w = Window(Numbered(100));
  w->linesPerWindow = 40;
  struct Case {
    long line;
    int keep;
    int32_t cursor, first;
  } cases[] = {
      {3, 0, 3, 0},                                        // too near the top to be centred
      {50, 0, 50, 30}, {50, 1, 50, 50}, {500, 1, 99, 99},  // beyond the document: the last line
      {-4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    w->curCol = 3;
    ASSERT_EQ(WrxGoToLine(w->hwnd, c.line, c.keep), 1) << c.line;
    EXPECT_EQ(w->curLine, c.cursor) << c.line;
    EXPECT_EQ(w->curCol, 0) << c.line;
    EXPECT_EQ(w->firstLine, c.first) << c.line << " keep " << c.keep;
  }
  // The host window is no wrx window, so the call fails with 0.
  EXPECT_EQ(WrxGoToLine(HostWindow(), 1, 1), 0);
}

TEST_F(WrxGeometryTest, ScrollingALineIntoViewMovesTheFirstLineOnlyAsFarAsNeeded) {
  WrxWindow* w = Window(Numbered(30));  // ten lines of 20 fit in 200
  struct Case {
    int32_t first, line, expectFirst;
  } cases[] = {
      {0, 5, 0},    // already shown
      {0, 15, 6},   // just enough for line 15 to be the last shown
      {6, 2, 2},    // above: it becomes the first
      {0, 99, 20},  // beyond the document: the last line
  };
  for (const Case& c : cases) {
    w->firstLine = c.first;
    ASSERT_EQ(ScrollLineIntoView(w, c.line), 1);
    EXPECT_EQ(w->firstLine, c.expectFirst) << c.first << " " << c.line;
  }
}

// "ab  " measures 20 pixels without its two trailing blanks and 40 with them (last argument 1).
// The paragraph end counts in neither. A line that does not exist measures 0.
TEST_F(WrxGeometryTest, LineWidthsLeaveOutTheParagraphEndAndTrailingBlanks) {
  WrxWindow* w = Window("ab  \r\n", WRX_WORDWRAP);
  w->textRect.right = 300;
  ASSERT_EQ(WrxRewrap(w->hwnd), 1);
  EXPECT_EQ(GetLineWidth(w, 0, 0, 0), 20);
  EXPECT_EQ(GetLineWidth(w, 0, 0, 1), 40);
  EXPECT_EQ(GetLineWidth(w, 5, 0, 0), 0);
  // The text width is the text rectangle's width. Narrowed to 20 pixels it is raised to one inch,
  // 96 pixels.
  EXPECT_EQ(GetLineTextWidth(w, 0), 300);
  w->textRect.right = 20;
  EXPECT_EQ(GetLineTextWidth(w, 0), 96) << "never narrower than an inch";
}

namespace {

// Frame records are raw bytes read as 32-bit words, so word n lies at byte offset 4 * n. These
// tests treat a nonzero word 0 as marking the slot taken.
void SetFrameWord(WrxWindow* w, int32_t frame, int word, int32_t value) {
  memcpy(w->frames[size_t(frame)].bytes + 4 * word, &value, 4);
}

}  // namespace

TEST_F(WrxGeometryTest, FrameSlotsAreReclaimedWhenNoLineUsesThem) {
  WrxWindow* w = Window("a\r\nb\r\n");
  EXPECT_EQ(GetParaFrameSlot(w), 1) << "slot 0 is never given out";
  SetFrameWord(w, 1, 0, 1);
  w->lines[0]->frame = 1;
  EXPECT_EQ(GetParaFrameSlot(w), 2);
  SetFrameWord(w, 2, 0, 1);  // in use, yet no line refers to it
  EXPECT_EQ(GetParaFrameSlot(w), 2);
  SetFrameWord(w, 2, 0, 1);
  w->reclaimIds = 0;
  EXPECT_EQ(GetParaFrameSlot(w), 3);
  // A full table reports error 110 under the routine's name.
  while (w->frames.size() < size_t(wrxfmt::kMaxParaFrames)) w->frames.push_back(wrxfmt::WrxFrameRecord{});
  for (size_t f = 0; f < w->frames.size(); ++f) SetFrameWord(w, int32_t(f), 0, 1);
  ResetRecords();
  EXPECT_EQ(GetParaFrameSlot(w), -1);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], 110);
  EXPECT_EQ(g_routines[0], "GetParaFrameSlot");
  // Restores the frame table and the reclaim setting, so that teardown sees the window's state as
  // the other tests leave it.
  w->frames.resize(2);
  w->reclaimIds = 1;
}

// Word 10 set to 0x100 makes the frame a line object, whose two end points are kept in its
// rectangle. Word 12 holds the direction: vertical 0, horizontal 1, falling 2, rising 3. End
// points given right to left are stored from left to right, and a vertical line reads back top
// first.
TEST_F(WrxGeometryTest, LineObjectsKeepTheirEndPoints) {
  WrxWindow* w = Window("a\r\n");
  const int32_t frame = GetParaFrameSlot(w);
  SetFrameWord(w, frame, 0, 1);
  SetFrameWord(w, frame, 10, 0x100);
  struct Case {
    const char* name;
    int32_t x1, y1, x2, y2;
    int32_t direction;
    int32_t gx1, gy1, gx2, gy2;  // as read back
  } cases[] = {
      {"horizontal", 100, 50, 400, 50, 1, 100, 50, 400, 50},
      {"vertical", 100, 300, 100, 50, 0, 100, 50, 100, 300},
      {"falling", 100, 50, 400, 300, 2, 100, 50, 400, 300},
      {"rising", 100, 300, 400, 50, 3, 100, 300, 400, 50},
      {"given right to left", 400, 300, 100, 50, 2, 100, 50, 400, 300},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetLineObjectRect(w, frame, c.x1, c.y1, c.x2, c.y2), 1) << c.name;
    EXPECT_EQ(FrameWordValue(w, frame, 12), c.direction) << c.name;
    int32_t x1, y1, x2, y2;
    ASSERT_EQ(GetLineObjectRect(w, frame, &x1, &y1, &x2, &y2), 1);
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{c.gx1, c.gy1, c.gx2, c.gy2})) << c.name;
  }
  // A text frame is no line: its rectangle stays.
  SetFrameWord(w, frame, 10, 0x80);
  // With word 10 set to 0x80 the frame is a text frame, so SetLineObjectRect leaves its word 1
  // alone.
  SetFrameWord(w, frame, 1, 7);
  SetLineObjectRect(w, frame, 1, 2, 3, 4);
  EXPECT_EQ(FrameWordValue(w, frame, 1), 7);
  // Frame 99 lies beyond the table, so nothing is read and 0 is returned; the null out-pointers
  // are never written.
  EXPECT_EQ(GetLineObjectRect(w, 99, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(WrxGeometryTest, ParagraphBordersMergeOverLinesOfTheSameBox) {
  WrxWindow* w = Window("a\r\nb\r\nc\r\nd\r\ne\r\n");
  wrxfmt::WrxParaRecord boxed{};
  boxed.flags = 16 | 32 | 64 | 128;
  wrxfmt::WrxParaRecord indented = boxed;
  indented.leftIndent = 720;
  w->paras = {wrxfmt::WrxParaRecord{}, boxed, boxed, indented};
  const int32_t paraOf[] = {1, 1, 2, 3, 0};
  for (int32_t line = 0; line < 5; ++line) w->lines[line]->para = paraOf[line];
  struct Case {
    int32_t line;
    int sides;
  } cases[] = {
      {0, 16 | 64 | 128},       // top of the box
      {1, 64 | 128},            // inside it
      {2, 32 | 64 | 128},       // another paragraph of the same format: still the same box
      {3, 16 | 32 | 64 | 128},  // an indent of its own makes its own box
      {4, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MergeParaBorders(w, c.line), c.sides) << c.line;
  w->lines[2]->cell = 1;
  EXPECT_EQ(MergeParaBorders(w, 1), 32 | 64 | 128) << "a line in a cell belongs to another box";
}

// Word 4 gives 1200 twips, 80 pixels of frame, and word 5 150 twips, 10 pixels inside each side,
// leaving 60 pixels: six columns. So "aaa bbb ccc" wraps as "aaa ", "bbb ", "ccc" inside the
// frame, followed by a body line.
TEST_F(WrxGeometryTest, LinesOfAParagraphFrameWrapAtTheFramesWidth) {
  WrxWindow* w = Window("aaa bbb ccc\r\n", WRX_WORDWRAP | WRX_PRINTVIEW);
  w->arg.printView = 1;
  const int32_t frame = GetParaFrameSlot(w);
  SetFrameWord(w, frame, 0, 1);
  SetFrameWord(w, frame, 4, 1200);  // 80 pixels wide
  SetFrameWord(w, frame, 5, 150);   // less 10 on each side
  w->lines[0]->frame = frame;
  EXPECT_EQ(GetLineTextWidth(w, 0), 60);
  ASSERT_EQ(WrxRewrap(w->hwnd), 1);
  ASSERT_EQ(w->lineCount, 4) << "three lines in the frame and a body line after it";
  EXPECT_EQ(std::string(w->lines[0]->text, size_t(w->lines[0]->length)), "aaa ");
  for (int32_t line = 0; line < 3; ++line) EXPECT_EQ(w->lines[line]->frame, frame) << line;
  EXPECT_EQ(w->lines[3]->frame, 0);
  w->lines[0]->frame = w->lines[1]->frame = w->lines[2]->frame = 0;
  // Outside a frame the print-view width is the section's page less its margins: (8.5 - 2.5)
  // inches * 96 = 576.
  EXPECT_EQ(GetLineTextWidth(w, 0), 576) << "outside frames: 8.5 inches less 2 x 1.25 of margins";
}

// With 1-inch margins the text is 6.5 inches, 624 pixels. Three columns with half-inch (48-pixel)
// gaps each get (624 - 96) / 3 = 176. Paragraph flag 0x1000 spans the whole page. Four columns
// with 3-inch gaps would leave less than nothing, so one inch is shared: 24 each.
TEST_F(WrxGeometryTest, PrintViewLinesShareThePageWithTheirColumns) {
  WrxWindow* w = Window("text\r\n", WRX_WORDWRAP | WRX_PRINTVIEW);
  w->arg.printView = 1;
  w->sections[0].leftMargin = w->sections[0].rightMargin = 1.0f;  // 6.5 inches of text
  struct Case {
    int32_t columns;
    float gap;
    int32_t paraFlags;
    int32_t width;
  } cases[] = {
      {1, 0.5f, 0, 624},
      {3, 0.5f, 0, (624 - 2 * 48) / 3},  // (6.5 - 1) / 3 inches each
      {3, 0.5f, 0x1000, 624},            // a header spans the page
      {4, 3.0f, 0, 96 / 4},              // never less than an inch to share
  };
  for (const Case& c : cases) {
    w->sections[0].columns = c.columns;
    w->sections[0].columnSpace = c.gap;
    w->paras[0].flags = c.paraFlags;
    EXPECT_EQ(GetLineTextWidth(w, 0), c.width) << c.columns << " columns, flags " << c.paraFlags;
  }
  // A line in a table cell: the cell's width less its margin on each side.
  wrxfmt::WrxCellRecord cell{};
  // Word 5 gives 1800 twips, 120 pixels, and word 11 60 twips, 4 pixels, on each side: 120 - 8 =
  // 112.
  const int32_t words[12] = {1, 1, -1, -1, 0, 1800, 0, 0, 0, 0, 0, 60};
  memcpy(&cell, words, sizeof words);
  w->cells.push_back(cell);
  w->lines[0]->cell = int32_t(w->cells.size()) - 1;
  EXPECT_EQ(GetLineTextWidth(w, 0), 112);
  w->lines[0]->cell = 0;
  w->arg.printView = 0;
  EXPECT_EQ(GetLineTextWidth(w, 0), 100) << "without print view: the window";
}

// A background must be a picture entry that is in use, so a plain font or the unused id 200 fails.
// A stretched picture is sized to the 100 x 200 pixel window in points: 100 * 72 / 96 = 75 and 200
// * 72 / 96 = 150.
TEST_F(WrxGeometryTest, TheBackgroundPictureIsAPictureOfTheWindowAndCanBeStretched) {
  WrxWindow* w = Window("text\r\n");
  HWND hwnd = w->hwnd;
  const int plain = SetWrxFont(hwnd, -1, 0, "Arial", 10, 0, 0, 0xFFFFFF, 0, 0);
  auto makePicture = [w]() {
    const int id = AddFontEntry(w);
    w->fonts[id].style = wrxfmt::kPictureStyle;
    w->fonts[id].inUse = 1;
    w->fonts[id].pict = new WrxPictData;
    return id;
  };
  const int first = makePicture();
  EXPECT_EQ(SetWrxBackground(hwnd, plain, 1, 0), 0) << "a font is no picture";
  EXPECT_EQ(SetWrxBackground(hwnd, 200, 1, 0), 0) << "not in use";
  // -1 asks for a picture file; cancelling the question sets nothing.
  testwin::DriveNextDialog([](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); });
  // The driver answers the file dialog that id -1 opens by cancelling it, so no background is set.
  testwin::StartDialogDriver();
  EXPECT_EQ(SetWrxBackground(hwnd, -1, 1, 0), 0);
  testwin::ClearDialogDrivers();
  ASSERT_EQ(SetWrxBackground(hwnd, first, 1, 0), 1);
  EXPECT_EQ(w->fonts[first].pict->width, 75) << "100 pixels at 96 per inch, in points";
  EXPECT_EQ(w->fonts[first].pict->height, 150);
  EXPECT_EQ(WrxMenuCheck(hwnd, WRX_CMD_BACKGROUND), UINT(MF_CHECKED));
  // A new picture replaces the old one, whose entry is freed.
  const int second = makePicture();
  // Passing 0 leaves the picture unstretched, so its width stays 0. The replaced picture's entry
  // is marked unused.
  ASSERT_EQ(SetWrxBackground(hwnd, second, 0, 0), 1);
  EXPECT_FALSE(w->fonts[first].inUse);
  EXPECT_EQ(w->fonts[second].pict->width, 0) << "not stretched";
  // Command 737 removes it.
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_BACKGROUND, 0);
  EXPECT_EQ(w->backgroundPicture, 0);
  EXPECT_FALSE(w->fonts[second].inUse);
  EXPECT_EQ(WrxMenuCheck(hwnd, WRX_CMD_BACKGROUND), 0u);
  EXPECT_EQ(SetWrxBackground(HostWindow(), 0, 0, 0), 0);
}

// A bordered window's text rectangle already lies inside the inset: its
// lines fill that rectangle, not one inset narrower on each side.
TEST_F(WrxGeometryTest, ABorderedWindowWrapsAtItsTextRectangle) {
  // With and without the border style the line width is the 200-pixel rectangle, so 19 columns of
  // 10 pixels (190) stay on one line.
  for (DWORD style : {DWORD(WRX_WORDWRAP), DWORD(WRX_WORDWRAP | WRX_BORDER)}) {
    WrxWindow* w = Window("aaaa bbbb cccc\r\n", style);
    w->textRect = RECT{10, 10, 210, 210};
    EXPECT_EQ(GetLineTextWidth(w, 0), 200) << "style " << style;
    // A line of 190 pixels fits on one line.
    WrxRewrap(w->hwnd);
    SetWrxLine(w->hwnd, 0, std::string(19, 'a').c_str(), nullptr);
    WrxRewrap(w->hwnd);
    EXPECT_EQ(LineText(w->hwnd, 0).substr(0, 19), std::string(19, 'a')) << "style " << style;
  }
}
