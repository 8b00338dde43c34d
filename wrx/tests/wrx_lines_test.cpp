// The line store and the memory layer under it.
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

// Fixture that records every window a test creates, so teardown can close them all even when an
// assertion ends the test early.
class WrxLinesTest : public ::testing::Test {
 protected:
  // Later tests compare g_routines and g_errors for exact equality after calling ResetRecords, so
  // each test must start with these records empty.
  void SetUp() override { ResetRecords(); }
  void TearDown() override {
    // Injected allocation failures are switched off before the windows close, so closing cannot
    // fail. After closing every window, no message box may still be recorded.
    WrxFailAllocationsAfter(-1);
    for (HWND hwnd : windows_) CloseWrx(hwnd, 0);
    EXPECT_TRUE(g_boxes.empty());
  }
  // Creates a hidden window with the given style and line maximum and registers it for teardown.
  // Non-empty text is loaded through a movable global block with SetWrxBuffer, which must return
  // 1. Empty text leaves the window's initial lines as they are.
  WrxWindow* Make(const std::string& text, DWORD style = 0, int maxLines = 0) {
    WrxArgList a = HiddenArgs(style);
    a.maxLines = maxLines;
    HWND hwnd = CreateHidden(a);
    windows_.push_back(hwnd);
    WrxWindow* w = GetWrxWindow(hwnd);
    if (!text.empty()) {
      // A GMEM_MOVEABLE block gives no usable pointer until GlobalLock, so the text is copied in
      // between the lock and the unlock.
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size());
      memcpy(GlobalLock(h), text.data(), text.size());
      GlobalUnlock(h);
      EXPECT_EQ(SetWrxBuffer(hwnd, h, long(text.size()), nullptr, 0), 1);
      GlobalFree(h);
    }
    return w;
  }
  // Copies each line by its stored length rather than up to a terminator. A line whose text
  // pointer is null comes back as an empty string.
  std::vector<std::string> Lines(WrxWindow* w) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < w->lineCount; ++i)
      out.emplace_back(w->lines[i]->text ? w->lines[i]->text : "", size_t(w->lines[i]->length));
    return out;
  }
  std::vector<HWND> windows_;
};

}  // namespace

TEST_F(WrxLinesTest, InsertingAndDeletingLinesKeepsAtLeastOne) {
  WrxWindow* w = Make("a\r\nb\r\nc\r\n");
  // Inserting 2 lines at index 1 of "a","b","c" puts two empty lines before "b".
  ASSERT_EQ(InsertDeleteLines(w, 1, 2), 1);
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"a", "", "", "b", "c"}));
  ASSERT_EQ(InsertDeleteLines(w, 3, -2), 1);  // the two lines before line 3
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"a", "b", "c"}));
  // Deleting all three lines still leaves one line, which is empty and carries the single shared
  // font id 0.
  ASSERT_EQ(ShiftLines(w, 0, 3, 'D'), 1);
  ASSERT_EQ(w->lineCount, 1);
  EXPECT_EQ(w->lines[0]->length, 0);
  EXPECT_TRUE(IsSharedIds(w->lines[0]));
  EXPECT_EQ(SharedId(w->lines[0]), 0);
  ASSERT_EQ(ShiftLines(w, 0, 1, 'A'), 1);
  EXPECT_EQ(w->lineCount, 2);
}

// The empty document starts with one line, so 7 more make 8. A request for 5 more is cut to 2,
// reaching the maximum of 10, and once full an insertion returns 0.
TEST_F(WrxLinesTest, AMaximumLineCountCutsInsertions) {
  WrxWindow* w = Make("", 0, 10);
  ASSERT_EQ(InsertDeleteLines(w, 0, 7), 1);
  EXPECT_EQ(w->lineCount, 8);
  ASSERT_EQ(InsertDeleteLines(w, 0, 5), 1) << "cut to what the maximum allows";
  EXPECT_EQ(w->lineCount, 10);
  EXPECT_EQ(InsertDeleteLines(w, 0, 1), 0);
  EXPECT_EQ(w->lineCount, 10);
}

TEST_F(WrxLinesTest, AbsolutePositionsCountLineEndsOnlyWithoutWordWrap) {
  struct Case {
    DWORD style;
    int32_t line, col;
    long pos;
  } cases[] = {
      {0, 0, 0, 0},
      {0, 1, 1, 5},
      {0, 0, 99, 3},  // past the end: the implicit LF
      {WRX_WORDWRAP, 1, 1, 4},
      {WRX_WORDWRAP, 0, 99, 2},
  };
  for (const Case& c : cases) {
    WrxWindow* w = Make("ab\r\ncd\r\n", c.style);
    EXPECT_EQ(RowColToAbs(w, c.line, c.col), c.pos) << c.style << " " << c.line << "," << c.col;
    int32_t line = -1, col = -1;
    AbsToRowCol(w, 1000, &line, &col);
    EXPECT_EQ(line, 1) << "beyond the document: the last line";
  }
  WrxWindow* w = Make("ab\r\ncd\r\n");
  int32_t line, col;
  AbsToRowCol(w, 5, &line, &col);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(col, 1);
}

TEST_F(WrxLinesTest, CharactersMoveWithTheirFontIds) {
  WrxWindow* w = Make("abcd\r\n");
  HWND hwnd = w->hwnd;
  // The returned value is the new font's id, used as a per-character font code below.
  int bold = SetWrxFont(hwnd, -1, 1, "Arial", 12, 2, 0, 0xFFFFFF, 0, 0);
  unsigned char ids[4] = {0, uint8_t(bold), uint8_t(bold), 0};
  ASSERT_EQ(SetWrxLine(hwnd, 0, "abcd", ids), 1);
  ASSERT_EQ(AdjustFontCodes(w, 0, 1, 2, 'B'), 1);  // opens two at column 1
  // AdjustFontCodes only opened the gap, so the test writes the two new characters into it
  // directly.
  memcpy(w->lines[0]->text + 1, "XY", 2);
  unsigned char got[6];
  ASSERT_EQ(GetWrxLine(hwnd, 0, nullptr, 0, got, 6), 6);
  EXPECT_EQ(LineText(hwnd, 0), "aXYbcd");
  // 'b' was bold before the gap opened, so both new characters take bold.
  EXPECT_EQ(got[1], bold) << "new characters take the id that follows the gap";
  EXPECT_EQ(got[3], bold);
  // Deleting 4 characters at column 0 removes "aXYb". What remains is "cd", with 'c' still bold
  // and 'd' in font 0.
  ASSERT_EQ(AdjustFontCodes(w, 0, 0, 4, 'D'), 1);
  EXPECT_EQ(LineText(hwnd, 0), "cd");
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 0), bold);
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 1), 0);
  // A line whose characters share one id keeps it once.
  ASSERT_EQ(SetWrxLine(hwnd, 0, "same", nullptr), 1);
  unsigned char all[4] = {uint8_t(bold), uint8_t(bold), uint8_t(bold), uint8_t(bold)};
  // When all four ids are equal, the line stores the id once as a shared id instead of one id per
  // character.
  SetWrxLine(hwnd, 0, "same", all);
  EXPECT_TRUE(IsSharedIds(w->lines[0]));
  EXPECT_EQ(SharedId(w->lines[0]), bold);
}

TEST_F(WrxLinesTest, MarkerLinesAndAutoNumbers) {
  WrxWindow* w = Make("one\r\ntwo\r\n", WRX_WORDWRAP);
  ASSERT_EQ(InsertMarkerLine(w, 1, WRX_PAGEBREAK, 0, 0, LI_PAGEBREAK, -1), 1);
  ASSERT_EQ(w->lineCount, 3);
  EXPECT_EQ(w->lines[1]->length, 1);
  EXPECT_EQ(uint8_t(w->lines[1]->text[0]), WRX_PAGEBREAK);
  EXPECT_TRUE(w->lines[1]->flags & LF_MARKER);
  ASSERT_NE(w->lines[1]->info, nullptr);
  EXPECT_EQ(w->lines[1]->info->flags, uint32_t(LI_PAGEBREAK));

  // Page-number text: "9" becomes "10" in the same font.
  HWND hwnd = w->hwnd;
  int number = SetWrxFont(hwnd, -1, 1, "Arial", 12, 0, 0, 0xFFFFFF, 1, 0);
  // Only the '9' at index 5 is in the number font; the '.' after it stays in font 0.
  unsigned char ids[7] = {0, 0, 0, 0, 0, uint8_t(number), 0};
  ASSERT_EQ(SetWrxLine(hwnd, 0, "page 9.", ids), 1);
  // The modified flag is cleared first so the check below shows whether numbering set it.
  SetWrxModify(hwnd, 0);
  // The shown number is the given value plus one: 9 is written as "10" and 0 as "1". The new
  // digits take the number font.
  ASSERT_EQ(SetAutoNumberText(w, 0, 9), 1);
  EXPECT_EQ(LineText(hwnd, 0), "page 10.");
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 6), number);
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 7), 0);
  EXPECT_EQ(w->modified, 0) << "numbering is no modification";
  ASSERT_EQ(SetAutoNumberText(w, 0, 0), 1);
  EXPECT_EQ(LineText(hwnd, 0), "page 1.");
}

// Numbering a line touches the next line only where word wrap split the
// number itself: a page-number field that starts the next paragraph, or that
// follows other text of this line, is a field of its own and stays.
TEST_F(WrxLinesTest, NumberingALineLeavesTheFieldsOfTheNextAlone) {
  struct Case {
    const char* name;
    const char* first;   // 'N' stands for a digit in the page-number font, 'E' for a paragraph end in it
    const char* second;  // the next line, in the same paragraph record
    const char* firstAfter;
    const char* secondAfter;
  } cases[] = {
      {"a paragraph that starts with the field", "Page N\x15", "N of the letter\x15", "Page 12\x15",
       "N of the letter\x15"},
      {"a paragraph end in the number's font", "Page NE", "N of the letter\x15", "Page 12\x15",
       "N of the letter\x15"},
      {"a number split by wrapping", "Page N", "NN more\x15", "Page 12", " more\x15"},
      {"a number that does not reach the line's end", "Page N of", "N more\x15", "Page 12 of", "N more\x15"},
      {"a line break after the number", "Page N\x0f", "N more\x15", "Page 12\x0f", "N more\x15"},
  };
  for (const Case& c : cases) {
    WrxWindow* w = Make("one\r\ntwo\r\n", WRX_WORDWRAP);
    HWND hwnd = w->hwnd;
    const int number = SetWrxFont(hwnd, -1, 1, "Arial", 12, 0, 0, 0xFFFFFF, 1, 0);
    ASSERT_GT(number, 0);
    for (int line = 0; line < 2; ++line) {
      std::string text = line == 0 ? c.first : c.second;
      std::vector<unsigned char> ids(text.size() + 1, 0);
      for (size_t k = 0; k < text.size(); ++k)
        if (text[k] == 'N' || text[k] == 'E') text[k] = text[k] == 'N' ? '1' : '\x15', ids[k] = uint8_t(number);
      ASSERT_EQ(SetWrxLine(hwnd, line, text.c_str(), ids.data()), 1) << c.name;
    }
    // The cases only test something if both lines belong to one paragraph record.
    ASSERT_EQ(w->lines[0]->para, w->lines[1]->para) << c.name;
    SetWrxModify(hwnd, 0);
    ASSERT_EQ(SetAutoNumberText(w, 0, 11), 1) << c.name;
    std::string second = c.secondAfter;
    // The expected second line writes its surviving field digits as '1', the same way they were
    // set.
    std::replace(second.begin(), second.end(), 'N', '1');
    EXPECT_EQ(LineText(hwnd, 0), c.firstAfter) << c.name;
    EXPECT_EQ(LineText(hwnd, 1), second) << c.name;
    // Where the next line's field was kept, its first character must still carry the number font.
    if (second[0] == '1') {
      EXPECT_EQ(GetWrxCharFont(hwnd, 1, 0), number) << c.name << ": the field keeps its font";
    }
    EXPECT_EQ(w->modified, 0) << c.name;
  }
}

TEST_F(WrxLinesTest, TheRecordPoolKeepsAHundredAndFifty) {
  WrxWindow* w = Make("");
  // The empty document has one line, so inserting 200 makes 201.
  ASSERT_EQ(InsertDeleteLines(w, 1, 200), 1);
  // Emptying the pool makes the count below reflect only records freed by this deletion.
  w->poolCount = 0;
  // Frees 151 records, one more than WRX_LINEPOOL, so the count shows the pool stops at its limit.
  ASSERT_EQ(ShiftLines(w, 1, 151, 'D'), 1);
  EXPECT_EQ(w->poolCount, WRX_LINEPOOL);
  // The last pooled record is expected to be the one the next new line takes.
  WrxLine* reused = w->pool[WRX_LINEPOOL - 1];
  ASSERT_EQ(ShiftLines(w, 0, 1, 'A'), 1);
  EXPECT_EQ(w->lines[1], reused) << "new lines take pooled records first";
}

TEST_F(WrxLinesTest, TheMemoryLayerPadsAndReports) {
  // A request for zero bytes still returns a block that can hold one byte.
  unsigned char* p = static_cast<unsigned char*>(OurAlloc(0));
  ASSERT_NE(p, nullptr);
  p[0] = 0xAA;  // a usable one-byte block
  // Growing the block to 100 bytes keeps its first byte.
  p = static_cast<unsigned char*>(OurRealloc(p, 100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0xAA);
  OurFree(p);
  // With failures enabled from the next allocation, both allocators return null. Each records
  // error 108 under its own routine name, in call order.
  WrxFailAllocationsAfter(0);
  EXPECT_EQ(OurAlloc(10), nullptr);
  EXPECT_EQ(sAlloc(10), nullptr);
  WrxFailAllocationsAfter(-1);
  ASSERT_GE(g_errors.size(), 2u);
  EXPECT_EQ(g_errors[0], 108);
  EXPECT_EQ(g_routines[0], "OurAlloc");
  EXPECT_EQ(g_routines[1], "sAlloc");
  struct Round {
    long value, step, want;
  } rounds[] = {{44, 90, 0}, {45, 90, 90}, {-45, 90, -90}, {134, 90, 90}, {136, 90, 180}};
  for (const Round& r : rounds) EXPECT_EQ(RoundToMultiple(r.value, r.step), r.want) << r.value;
}

// A failed growth shows one box, titled by the allocation that failed, and
// leaves the lines as they were.
TEST_F(WrxLinesTest, AFailedGrowthIsReportedOnceUnderItsRoutine) {
  WrxWindow* w = Make("one\r\ntwo\r\n");
  const int32_t capacity = w->lineCapacity;
  WrxFailAllocationsAfter(0);
  // Inserting capacity + 10 lines must grow the line array, so the first allocation fails and the
  // call returns 0.
  EXPECT_EQ(InsertDeleteLines(w, 1, capacity + 10), 0);
  WrxFailAllocationsAfter(-1);
  EXPECT_EQ(g_routines, (std::vector<std::string>{"OurAlloc"}));
  EXPECT_EQ(g_errors, (std::vector<int>{108}));
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"one", "two"}));
  // The retry places "two" at index 1 + capacity + 10, that is capacity + 11.
  ASSERT_EQ(InsertDeleteLines(w, 1, capacity + 10), 1) << "the old array is still whole";
  EXPECT_EQ(w->lines[0]->length, 3);
  EXPECT_EQ(w->lines[capacity + 11]->length, 3);

  ResetRecords();
  // With the pool, the spares and the slab all emptied, the next line record needs a fresh
  // allocation, so the failure is reported under AllocLinePtr instead.
  w->poolCount = 0;
  w->spares.clear();
  w->slabLeft = 0;
  WrxFailAllocationsAfter(0);
  EXPECT_EQ(InsertDeleteLines(w, 1, 1), 0);
  WrxFailAllocationsAfter(-1);
  EXPECT_EQ(g_routines, (std::vector<std::string>{"AllocLinePtr"}));
  EXPECT_EQ(g_errors, (std::vector<int>{108}));
}

TEST_F(WrxLinesTest, RunningOutOfMemoryFailsTheEditAndKeepsTheDocument) {
  WrxWindow* w = Make("first line\r\nsecond line\r\n");
  HWND hwnd = w->hwnd;
  WrxFailAllocationsAfter(0);
  // Both edits need memory, so both fail and return 0. The checks below show the text, the window
  // and later edits are unaffected.
  EXPECT_EQ(SetWrxLine(hwnd, 0, "a much longer replacement text", nullptr), 0);
  EXPECT_EQ(InsertWrxText(hwnd, "appended\r\n", 0, -1, -1, -1, 0), 0);
  WrxFailAllocationsAfter(-1);
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"first line", "second line"}));
  EXPECT_NE(std::find(g_errors.begin(), g_errors.end(), 108), g_errors.end());
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(SetWrxLine(hwnd, 0, "after", nullptr), 1);
  EXPECT_EQ(LineText(hwnd, 0), "after");
}

TEST_F(WrxLinesTest, LinesGoInAndComeOutWithTheirFonts) {
  WrxWindow* w = Make("");
  HWND hwnd = w->hwnd;
  // Index 1 equals the line count, so the line is appended.
  EXPECT_EQ(SetWrxLine(hwnd, 1, "appended", nullptr), 1);
  EXPECT_EQ(w->lineCount, 2);
  // An index past the end returns 1 but adds no line.
  EXPECT_EQ(SetWrxLine(hwnd, 5, "ignored", nullptr), 1);
  EXPECT_EQ(w->lineCount, 2);
  char small[4];
  // The return value is the full length, 8, while only 3 characters and a terminator fit into the
  // 4-byte buffer.
  EXPECT_EQ(GetWrxLine(hwnd, 1, small, sizeof small, nullptr, 0), 8) << "the length, whatever fits";
  EXPECT_STREQ(small, "app");
  EXPECT_EQ(GetWrxLine(hwnd, 2, small, sizeof small, nullptr, 0), -1);
  std::string longText(3000, 'x');
  ASSERT_EQ(SetWrxLine(hwnd, 0, longText.c_str(), nullptr), 1);
  // A 3000-character line is cut to 2047 characters.
  EXPECT_EQ(w->lines[0]->length, 2047);

  // Text insertion: whole lines take the fast path, longer text the general one.
  int italic = SetWrxFont(hwnd, -1, 1, "Arial", 12, 4, 0, 0xFFFFFF, 0, 0);
  const int32_t before = w->lineCount;
  ASSERT_EQ(InsertWrxText(hwnd, "one line\r\n", italic, -1, -1, -1, 0), 1);
  EXPECT_EQ(w->lineCount, before + 1);
  EXPECT_EQ(LineText(hwnd, before), "one line");
  EXPECT_EQ(GetWrxCharFont(hwnd, before, 0), italic);
  // The first piece, "tail", joins the existing line "one line" and the other pieces become new
  // lines. The old characters keep italic, while "tail" takes font 0.
  ASSERT_EQ(InsertWrxText(hwnd, "tail\r\nnext\r\nlast", 0, -1, -1, -1, 0), 1);
  EXPECT_EQ(LineText(hwnd, before), "one linetail");
  EXPECT_EQ(LineText(hwnd, before + 1), "next");
  EXPECT_EQ(LineText(hwnd, before + 2), "last");
  EXPECT_EQ(GetWrxCharFont(hwnd, before, 2), italic);
  EXPECT_EQ(GetWrxCharFont(hwnd, before, 9), 0);
  // Inserting empty text returns 0.
  EXPECT_EQ(InsertWrxText(hwnd, "", 0, -1, -1, -1, 0), 0);
}
