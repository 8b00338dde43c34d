// Typing and the editing keys through WM_CHAR and commands on real windows,
// and undo taking back what they did.
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

using namespace wrxtest;

namespace {

std::vector<UINT> g_beeps;
void RecordBeep(UINT type) { g_beeps.push_back(type); }

class WrxEditTest : public WrxHostTest {
 protected:
  void SetUp() override {
    WrxHostTest::SetUp();
    g_beeps.clear();
    g_wrxHooks.beep = RecordBeep;
  }
  void TearDown() override {
    g_wrxHooks.beep = kDefaultWrxHooks.beep;
    WrxHostTest::TearDown();
  }
  HWND Make(const std::string& text, DWORD style = 0) {
    HWND hwnd = CreateFromText(text, style);
    windows_.push_back(hwnd);
    if (style & WRX_WORDWRAP) WrxRewrap(hwnd);
    return hwnd;
  }
  static void Type(HWND hwnd, const std::string& text) {
    for (char c : text) SendMessageA(hwnd, WM_CHAR, WPARAM(uint8_t(c)), 0);
  }
  static std::string All(HWND hwnd) {
    std::string s;
    WrxWindow* w = GetWrxWindow(hwnd);
    for (int32_t i = 0; i < w->lineCount; ++i) s += LineText(hwnd, i) + "|";
    return s;
  }
};

}  // namespace

TEST_F(WrxEditTest, TypingPadsOvertypesAndUndoesAsOneGroup) {
  HWND hwnd = Make("abcd\r\nnext\r\n");
  GetWrxWindow(hwnd)->curCol = 10;
  Type(hwnd, "X");
  EXPECT_EQ(LineText(hwnd, 0), "abcd      X") << "columns 4-9 padded";
  SetWrxCursorPos(hwnd, 1, 0, 0);
  Type(hwnd, "abc");
  EXPECT_EQ(LineText(hwnd, 1), "abcnext");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  EXPECT_EQ(LineText(hwnd, 1), "next") << "\"abc\" goes at once";
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_INSERTMODE, 0);  // overtype
  SetWrxCursorPos(hwnd, 1, 1, 0);
  Type(hwnd, "EX");
  EXPECT_EQ(LineText(hwnd, 1), "nEXt");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  EXPECT_EQ(LineText(hwnd, 1), "next");
  // Escape beeps; a page-break character is dropped silently.
  Type(hwnd, "\x1b\x0c");
  EXPECT_EQ(g_beeps.size(), 1u);
  EXPECT_EQ(LineText(hwnd, 1), "next");
}

TEST_F(WrxEditTest, EnterBackspaceAndDeleteSplitAndJoinLines) {
  HWND hwnd = Make("  indented line\r\nsecond\r\n");
  SetWrxCursorPos(hwnd, 0, 10, 0);
  Type(hwnd, "\r");  // the new line starts under the indent
  EXPECT_EQ(All(hwnd), "  indented|   line|second|");
  Type(hwnd, "\b");  // column 0 joins with the line above, dropping leading blanks
  EXPECT_EQ(All(hwnd), "  indentedline|second|");
  SetWrxCursorPos(hwnd, 0, 0, 0);
  Type(hwnd, "\b");
  EXPECT_EQ(All(hwnd), "  indentedline|second|") << "nothing before line 0, column 0";
  SetWrxCursorPos(hwnd, 0, 14, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);  // Delete at the end joins the next line
  EXPECT_EQ(All(hwnd), "  indentedlinesecond|");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  EXPECT_EQ(All(hwnd), "  indentedline|second|");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  EXPECT_EQ(All(hwnd), "  indented line|second|") << "back to the start";
}

// Shift+Enter in wrapped text breaks the line inside its paragraph wherever
// the cursor is, also at the start of a line.
TEST_F(WrxEditTest, ShiftEnterBreaksTheLineInsideItsParagraph) {
  for (const int col : {2, 0}) {
    SCOPED_TRACE(col);
    HWND hwnd = Make("abc\r\n", WRX_WORDWRAP);
    SetWrxCursorPos(hwnd, 0, col, 0);
    BYTE keys[256] = {};
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    Type(hwnd, "\r");
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    std::string all = All(hwnd);
    all.erase(std::remove(all.begin(), all.end(), '|'), all.end());
    EXPECT_EQ(all, col ? "ab\x0f" "c\x15" : "\x0f" "abc\x15") << "one paragraph";
  }
}

TEST_F(WrxEditTest, WrappedParagraphsJoinAndATwoParagraphDeleteUndoesWithItsFormatting) {
  HWND hwnd = Make("first para\r\nsecond para\r\nthird\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  SetWrxCursorPos(hwnd, 1, 0, 0);
  ASSERT_TRUE(SetWrxParaFlags(hwnd, PF_CENTRED, 1, 0));
  const int32_t centred = w->lines[1]->para;
  const std::string before = All(hwnd);
  SelectWrxText(hwnd, 0, 3, 1, 6, 0);
  SendMessageA(hwnd, WM_CHAR, 'Z', 0);  // typing replaces the block
  EXPECT_EQ(LineText(hwnd, 0), "firZ para\x15");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  EXPECT_EQ(All(hwnd), before);
  EXPECT_EQ(w->lines[1]->para, centred) << "the paragraph keeps its record";
  // Backspace at a paragraph's start joins it with the one before.
  SetWrxCursorPos(hwnd, 2, 0, 0);
  Type(hwnd, "\b");
  EXPECT_EQ(LineText(hwnd, 1), "second parathird\x15");
  // Delete on the last character of the text does nothing.
  const int32_t last = w->lineCount - 1;
  SetWrxCursorPos(hwnd, last, w->lines[last]->length - 1, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);
  EXPECT_EQ(LineText(hwnd, last).back(), '\x15');
}

TEST_F(WrxEditTest, DeleteLeavesTheLastCharacterOfAWrappedLine) {
  HWND hwnd = Make("first para\r\nsecond para\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  const std::string before = All(hwnd);
  for (const int32_t col : {10, 11, 40}) {  // on the paragraph end, past the end, far past it
    SCOPED_TRACE(col);
    SetWrxCursorPos(hwnd, 0, col, 0);
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);
    EXPECT_EQ(All(hwnd), before) << "the paragraphs stay apart";
  }
  EXPECT_TRUE(g_beeps.empty());
  EXPECT_EQ(w->modified, 0);
  SetWrxCursorPos(hwnd, 0, 9, 0);  // the character before it goes
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);
  EXPECT_EQ(LineText(hwnd, 0), "first par\x15");
}

TEST_F(WrxEditTest, TabInACellGoesToTheNextCellAndTheTabCommandTypesOne) {
  HWND hwnd = Make("{\\rtf1\\trowd\\cellx2000\\cellx4000\\intbl A\\cell B\\cell\\row after\\par}", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_NE(w->lines[0]->cell, 0);
  const int32_t first = w->lines[0]->cell;
  SetWrxCursorPos(hwnd, 0, 0, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_TABCHAR, 0);
  EXPECT_EQ(LineText(hwnd, 0).substr(0, 2), "\tA") << "a tab in the cell";
  EXPECT_EQ(w->lines[w->curLine]->cell, first);
  const std::string typed = All(hwnd);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_TAB, 0);
  EXPECT_EQ(All(hwnd), typed) << "Tab only moves";
  EXPECT_NE(w->lines[w->curLine]->cell, first) << "to the next cell";
}

// A footnote's mark and its text keep apart from the body: typing on the
// text takes the text's own font, and on the mark in the body's font it is
// refused.
TEST_F(WrxEditTest, TypingAtAFootnoteTakesItsTextsFontAndLeavesItsMark) {
  HWND hwnd = Make("ab1xy\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  const int mark = SetWrxFont(hwnd, -1, 1, "Arial", 12, 0x1000, 0, 0xFFFFFF, 0, 0);
  const int note = SetWrxFont(hwnd, -1, 1, "Arial", 12, 0x800, 0, 0xFFFFFF, 0, 0);
  unsigned char ids[5] = {0, 0, uint8_t(mark), uint8_t(note), uint8_t(note)};
  SetWrxLine(hwnd, 0, "ab1xy", ids);
  SetWrxCursorPos(hwnd, 0, 3, 0);  // on the note's text, after its mark
  Type(hwnd, "z");
  EXPECT_EQ(LineText(hwnd, 0), "ab1zxy");
  EXPECT_EQ(GetCharFont(w, 0, 3), note);
  EXPECT_TRUE(g_beeps.empty());
  SetWrxCursorPos(hwnd, 0, 2, 0);  // on the mark, after body text
  Type(hwnd, "q");
  EXPECT_EQ(LineText(hwnd, 0), "ab1zxy");
  EXPECT_EQ(g_beeps.size(), 1u);
}

// Deleting a character that holds two things apart would join them: a
// paragraph end before a table (the paragraph would run into the first cell)
// and a free character between two protected runs (the runs would join).
TEST_F(WrxEditTest, ACharacterThatKeepsTwoThingsApartStays) {
  {
    HWND hwnd = Make("{\\rtf1 before\\par\\trowd\\cellx2000\\cellx4000\\intbl A\\cell B\\cell\\row after\\par}",
                     WRX_WORDWRAP);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_EQ(LineText(hwnd, 0), "before\x15");
    ASSERT_EQ(w->lines[0]->cell, 0);
    ASSERT_NE(w->lines[1]->cell, 0) << "the table follows";
    const std::string before = All(hwnd);
    SetWrxCursorPos(hwnd, 0, 6, 0);
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);
    SetWrxCursorPos(hwnd, 1, 0, 0);
    Type(hwnd, "\b");
    EXPECT_EQ(All(hwnd), before);
    EXPECT_EQ(g_beeps.size(), 2u);
  }
  g_beeps.clear();
  HWND hwnd = Make("ab-cd\r\n");
  const int locked = SetWrxFont(hwnd, -1, 1, "Arial", 12, 0x200, 0, 0xFFFFFF, 0, 0);
  unsigned char ids[5] = {uint8_t(locked), uint8_t(locked), 0, uint8_t(locked), uint8_t(locked)};
  SetWrxLine(hwnd, 0, "ab-cd", ids);
  SetWrxCursorPos(hwnd, 0, 2, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);
  SetWrxCursorPos(hwnd, 0, 3, 0);
  Type(hwnd, "\b");
  EXPECT_EQ(LineText(hwnd, 0), "ab-cd");
  EXPECT_EQ(g_beeps.size(), 2u);
}

// The paragraph end of a header's last line stays: taking it would join the
// text to the delimiter line that closes the group.
TEST_F(WrxEditTest, AHeadersLastParagraphEndStays) {
  WrxArgList a = HiddenArgs(WRX_WORDWRAP);
  a.printView = 1;
  a.pageMode = 1;
  SetArgsText(a, "body\r\n");
  HWND hwnd = CreateWrxWindow(&a);
  windows_.push_back(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_HDRFTREDIT, 0);
  ASSERT_EQ(w->hdrFtrEdit, 1);
  SetWrxCursorPos(hwnd, 1, 0, 0);
  Type(hwnd, "Head");
  ASSERT_EQ(LineText(hwnd, 1), "Head\x15");
  ASSERT_EQ(LineText(hwnd, 2), "\x11");
  SetWrxCursorPos(hwnd, 1, 4, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);
  EXPECT_EQ(LineText(hwnd, 1), "Head\x15");
  EXPECT_EQ(LineText(hwnd, 2), "\x11");
  EXPECT_EQ(g_beeps.size(), 1u);
}

TEST_F(WrxEditTest, ProtectedTextBeepsAndTheStoreKeepsTwentySteps) {
  HWND hwnd = Make("locked text\r\nfree\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  const int locked = SetWrxFont(hwnd, -1, 1, "Arial", 12, 0x200, 0, 0xFFFFFF, 0, 0);
  unsigned char ids[6] = {uint8_t(locked), uint8_t(locked), uint8_t(locked),
                          uint8_t(locked), uint8_t(locked), uint8_t(locked)};
  SetWrxLine(hwnd, 0, "locked text", ids);
  SetWrxCursorPos(hwnd, 0, 3, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_INSERTMODE, 0);  // overtype on a protected character
  Type(hwnd, "x");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_INSERTMODE, 0);
  SetWrxCursorPos(hwnd, 0, 3, 0);
  Type(hwnd, "\b");
  EXPECT_EQ(LineText(hwnd, 0), "locked text");
  EXPECT_EQ(g_beeps.size(), 2u);
  EXPECT_TRUE(w->undo.empty());
  // 21 deletions keep the newest 20.
  SetWrxCursorPos(hwnd, 1, 0, 0);
  Type(hwnd, std::string(21, 'q'));
  for (int i = 0; i < 21; ++i) {
    SetWrxCursorPos(hwnd, 1, 0, 0);
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);
  }
  EXPECT_EQ(w->undo.size(), 20u);
  SetWrxFlags(hwnd, WRXF_SILENT);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Undo(w), 1);
  EXPECT_EQ(LineText(hwnd, 1), std::string(20, 'q') + "free");
  EXPECT_EQ(Undo(w), 0);
  EXPECT_EQ(g_errors.back(), 38);
}

TEST_F(WrxEditTest, TheLoneBodyLineUnderAHeaderStays) {
  // Line 3 is the only body the first section has: the line of its paragraph
  // end, between the header group's closing delimiter and the section break.
  const char* rtf = "{\\rtf1 {\\header Head\\par}\\par\\sect body\\par}";
  HWND hwnd = Make(rtf, WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(All(hwnd), "\x11|Head\x15|\x11|\x15|\x14|body\x15|");
  SetWrxCursorPos(hwnd, 3, 0, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);
  EXPECT_EQ(All(hwnd), "\x11|Head\x15|\x11|\x15|\x14|body\x15|");
  EXPECT_EQ(w->lineCount, 6);
  EXPECT_EQ(g_beeps.size(), 1u);
  // Once the section has text of its own the line is free again.
  Type(hwnd, "x");
  EXPECT_EQ(LineText(hwnd, 3), "x\x15");
  SetWrxCursorPos(hwnd, 3, 0, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);
  EXPECT_EQ(LineText(hwnd, 3), "\x15");
  EXPECT_EQ(g_beeps.size(), 1u);
}

// A deletion that takes framed paragraphs with the text around them comes
// back on Undo with the framed paragraphs in a frame as before.
TEST_F(WrxEditTest, UndoBringsDeletedFramedTextBackInItsFrame) {
  HWND hwnd = Make("x\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  const std::string rtf =
      "{\\rtf1\\pard Body before\\par"
      "\\pard\\phpg\\posx1440\\posy720\\absw2880\\absh1000 In a box\\par"
      "\\pard\\phpg\\posx1440\\posy720\\absw2880\\absh1000 still in it\\par"
      "\\pard Body after\\par}";
  ASSERT_EQ(RtfRead(w, 1, reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size()), 1);
  WrxRewrap(hwnd);
  auto shape = [w, hwnd] {
    std::string s;
    for (int32_t i = 0; i < w->lineCount; ++i) {
      const int32_t f = w->lines[i]->frame;
      s += LineText(hwnd, i) + "@";
      if (f > 0)
        for (int word : {1, 2, 4, 7}) s += std::to_string(FrameWordValue(w, f, word)) + ",";
      s += i > 0 && f > 0 && w->lines[i - 1]->frame == f ? "same|" : "|";
    }
    return s;
  };
  const std::string before = shape();
  ASSERT_EQ(before,
            "Body before\x15@|In a box\x15@1440,720,2880,1000,|still in it\x15@1440,720,2880,1000,same|"
            "Body after\x15@|");
  SelectWrxText(hwnd, 0, 5, 3, 5, 0);
  ASSERT_EQ(WrxDeleteBlock(hwnd), 1);
  ASSERT_EQ(LineText(hwnd, 0), "Body after\x15");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  EXPECT_EQ(shape(), before);
}

TEST_F(WrxEditTest, ChangingTheFontOfTextEmptiesTheUndoStore) {
  struct Case {
    const char* name;
    int command;  // a format command over the block, or 0 for the colour call
  };
  const Case cases[] = {{"bold", WRX_CMD_BOLD}, {"italic", WRX_CMD_ITALIC}, {"colour", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = Make("plain text\r\n");
    WrxWindow* w = GetWrxWindow(hwnd);
    SetWrxCursorPos(hwnd, 0, 5, 0);
    Type(hwnd, "new ");
    ASSERT_FALSE(w->undo.empty());
    // Without a block only the next typed text changes: the store stays.
    if (c.command) SendMessageA(hwnd, WM_COMMAND, c.command, 0);
    if (c.command) SendMessageA(hwnd, WM_COMMAND, c.command, 0);
    EXPECT_FALSE(w->undo.empty());
    SelectWrxText(hwnd, 0, 0, 0, 5, 0);
    if (c.command)
      SendMessageA(hwnd, WM_COMMAND, c.command, 0);
    else
      SetWrxColor(hwnd, RGB(200, 0, 0), 1);
    EXPECT_TRUE(w->undo.empty());
    EXPECT_EQ(WrxMenuEnable(hwnd, WRX_CMD_UNDO), UINT(MF_GRAYED));
    SetWrxFlags(hwnd, WRXF_SILENT);
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
    EXPECT_EQ(LineText(hwnd, 0), "plainnew  text") << "the typing stays";
  }
}
