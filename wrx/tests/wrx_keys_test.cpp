// Keys, cursor motion and selection, driven as a user drives them: key
// presses through the control's key table, commands, mouse and scroll-bar
// messages.
#include "wrx/tests/wrx_pixels.h"
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace wrxtest;

namespace {

void SetKeys(std::initializer_list<int> down) {
  BYTE keys[256] = {};
  for (int k : down) keys[k] = 0x80;
  SetKeyboardState(keys);
}

void Press(HWND hwnd, int key) {
  SendMessageA(hwnd, WM_KEYDOWN, WPARAM(key), 1);
  SendMessageA(hwnd, WM_KEYUP, WPARAM(key), 1 | (1u << 30) | (1u << 31));
}

void Command(HWND hwnd, int id) { SendMessageA(hwnd, WM_COMMAND, WPARAM(id), 0); }

LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

class WrxKeysTest : public WrxHostTest {
 protected:
  void TearDown() override {
    SetKeys({});
    WrxHostTest::TearDown();
  }
  WrxWindow* Window(const std::string& text, DWORD style = 0) {
    HWND hwnd = CreateFromText(text, style);
    EXPECT_NE(hwnd, nullptr);
    windows_.push_back(hwnd);
    WrxWindow* w = GetWrxWindow(hwnd);
    return w;
  }
  static std::string Lines(int count, const char* stem = "line") {
    std::string text;
    for (int k = 0; k < count; ++k) text += std::string(stem) + " " + std::to_string(k) + "\r\n";
    return text;
  }
};

TEST_F(WrxKeysTest, MotionsAtTheEdgesOfLinesAndText) {
  struct Case {
    const char* name;
    DWORD style;
    int32_t line, col;  // start
    int command;
    int32_t wantLine, wantCol;
  } cases[] = {
      {"right at the paragraph mark of a wrapped line", WRX_WORDWRAP, 0, 3, WRX_CMD_RIGHT, 1, 0},
      {"right at column 2045 stays", 0, 0, 2045, WRX_CMD_RIGHT, 0, 2045},
      {"right past the end without wrap pads", 0, 0, 3, WRX_CMD_RIGHT, 0, 4},
      {"left at column 0 without wrap stays", 0, 1, 0, WRX_CMD_LEFT, 1, 0},
      {"left at column 0 with wrap goes up", WRX_WORDWRAP, 1, 0, WRX_CMD_LEFT, 0, 3},
      {"ctrl+left at the start stays", 0, 0, 0, WRX_CMD_PREVWORD, 0, 0},
      {"ctrl+left goes to the word start", 0, 2, 9, WRX_CMD_PREVWORD, 2, 6},
      {"ctrl+right goes to the next word", 0, 2, 0, WRX_CMD_NEXTWORD, 2, 6},
      {"ctrl+right at the end stays on the last line", 0, 2, 6, WRX_CMD_NEXTWORD, 2, 8},
      {"end with wrap stops on the paragraph mark", WRX_WORDWRAP, 0, 0, WRX_CMD_END, 0, 3},
      {"end without wrap goes past the text", 0, 2, 0, WRX_CMD_END, 2, 9},
      {"ctrl+down on the last line goes to its end", 0, 2, 0, WRX_CMD_CTRLDOWN, 2, 9},
      {"ctrl+up at column 3 goes to column 0", 0, 1, 3, WRX_CMD_CTRLUP, 1, 0},
      {"home", 0, 1, 2, WRX_CMD_HOME, 1, 0},
      {"ctrl+end", 0, 0, 0, WRX_CMD_FILEEND, 2, 9},
      {"ctrl+home", 0, 2, 4, WRX_CMD_FILEBEGIN, 0, 0},
  };
  for (const Case& c : cases) {
    WrxWindow* w = Window("abc\r\nde\r\nword1 two", c.style);
    ASSERT_EQ(w->lineCount, 3);
    w->curLine = c.line, w->curCol = c.col;
    Command(w->hwnd, c.command);
    EXPECT_EQ(w->curLine, c.wantLine) << c.name;
    EXPECT_EQ(w->curCol, c.wantCol) << c.name;
  }
}

TEST_F(WrxKeysTest, PagesJumpsAndTheDesiredColumn) {
  WrxWindow* w = Window(Lines(100));
  const int32_t rows = w->linesPerWindow;
  ASSERT_GT(rows, 3);
  Command(w->hwnd, WRX_CMD_PAGEDOWN);
  EXPECT_EQ(w->firstLine, rows - 1) << "a page keeps one line of overlap";
  EXPECT_EQ(w->curLine, rows - 1);
  Command(w->hwnd, WRX_CMD_PAGEUP);
  EXPECT_EQ(w->firstLine, 0);
  EXPECT_EQ(w->curLine, 0);
  // A key press with the last line already shown does nothing.
  WrxWindow* small = Window(Lines(3));
  small->curLine = 1;
  SendMessageA(small->hwnd, WM_COMMAND, MAKEWPARAM(WRX_CMD_PAGEDOWN, 1), 0);
  EXPECT_EQ(small->curLine, 1);
  EXPECT_EQ(small->firstLine, 0);
  // JumpToLine clamps to the document.
  EXPECT_EQ(JumpToLine(w, 0), 1);
  EXPECT_EQ(w->curLine, 0);
  EXPECT_EQ(JumpToLine(w, 5000), 1);
  EXPECT_EQ(w->curLine, 99);
  EXPECT_LE(w->firstLine, 99);
  EXPECT_GE(w->firstLine + w->linesPerWindow, 99);
  // Up and down keep the x where they started, over a shorter line.
  WrxWindow* d = Window("abcdefgh\r\nab\r\nabcdefgh\r\n");
  d->curLine = 0, d->curCol = 6;
  Command(d->hwnd, WRX_CMD_DOWN);
  EXPECT_EQ(d->curLine, 1);
  Command(d->hwnd, WRX_CMD_DOWN);
  EXPECT_EQ(d->curLine, 2);
  EXPECT_EQ(d->curCol, 6) << "the column comes back after the short line";
  // Moving below the last row scrolls by one line.
  w->curLine = w->firstLine = 0;
  for (int k = 0; k < rows; ++k) Command(w->hwnd, WRX_CMD_DOWN);
  EXPECT_EQ(w->curLine, rows);
  EXPECT_EQ(w->firstLine, 1);
}

TEST_F(WrxKeysTest, ShiftAndMouseSelection) {
  WrxWindow* w = Window("hello world\r\nsecond line\r\nthird\r\n");
  HWND hwnd = w->hwnd;
  // Shift+Right twice through the key table, then Shift released.
  SetKeys({VK_SHIFT});
  Press(hwnd, VK_RIGHT);
  Press(hwnd, VK_RIGHT);
  EXPECT_EQ(w->hilight, 2);
  EXPECT_EQ(w->hlFirstCol, 0);
  EXPECT_EQ(w->hlLastCol, 2);
  SetKeys({});
  SendMessageA(hwnd, WM_KEYUP, VK_SHIFT, 0);
  EXPECT_EQ(w->selecting, 0);
  char* text = GetWrxSelText(hwnd);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "he");
  WrxMemFree(text);
  // A motion without Shift drops the block.
  Press(hwnd, VK_DOWN);
  EXPECT_EQ(w->hilight, 0);
  EXPECT_EQ(w->curLine, 1);
  // Shift+Ctrl+End selects to the end of the text.
  SetKeys({VK_SHIFT, VK_CONTROL});
  Press(hwnd, VK_END);
  SetKeys({});
  SendMessageA(hwnd, WM_KEYUP, VK_SHIFT, 0);
  EXPECT_EQ(w->hilight, 2);
  EXPECT_EQ(w->hlLastLine, 2);
  // A mouse drag from line 1 back to line 0.
  const int32_t y0 = CalcLineY(w, 0) + 2, y1 = CalcLineY(w, 1) + 2;
  const int32_t x1 = w->textRect.left + GetColumnX(w, 4, 1, 0) + 1;
  const int32_t x0 = w->textRect.left + GetColumnX(w, 2, 0, 0) + 1;
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(x1, y1));
  EXPECT_EQ(w->hilight, 0) << "a press drops the block";
  SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, Point(x0, y0));
  SendMessageA(hwnd, WM_LBUTTONUP, 0, Point(x0, y0));
  text = GetWrxSelText(hwnd);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "llo world\r\nseco") << "from the press back to the pointer";
  WrxMemFree(text);
  // Shift+click extends it.
  const int32_t x2 = w->textRect.left + GetColumnX(w, 3, 2, 0) + 1, y2 = CalcLineY(w, 2) + 2;
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, Point(x2, y2));
  SendMessageA(hwnd, WM_LBUTTONUP, 0, Point(x2, y2));
  EXPECT_EQ(w->hilight, 2);
  EXPECT_EQ(w->hlLastLine, 2);
  // A double click selects a word with its trailing blank.
  const int32_t xw = w->textRect.left + GetColumnX(w, 1, 0, 0) + 1;
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(xw, y0));
  SendMessageA(hwnd, WM_LBUTTONUP, 0, Point(xw, y0));
  SendMessageA(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(xw, y0));
  text = GetWrxSelText(hwnd);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "hello ");
  WrxMemFree(text);
  // The line block toggle: start, stop extending, remove.
  DeselectWrxText(hwnd, 0);
  Command(hwnd, WRX_CMD_LINEBLOCK);
  EXPECT_EQ(w->hilight, 1);
  EXPECT_EQ(w->selecting, 1);
  Command(hwnd, WRX_CMD_LINEBLOCK);
  EXPECT_EQ(w->selecting, 0);
  Command(hwnd, WRX_CMD_LINEBLOCK);
  EXPECT_EQ(w->hilight, 0);
}

TEST_F(WrxKeysTest, ADragBelowTheWindowScrollsToTheEndAndStops) {
  WrxArgList a = HiddenArgs();
  a.style = WS_POPUP | WS_VISIBLE;
  a.width = 300, a.height = 120;
  const std::string text = Lines(200);
  SetArgsText(a, text);
  HWND hwnd = CreateWrxWindow(&a);
  ASSERT_NE(hwnd, nullptr);
  windows_.push_back(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 5));
  SetKeys({VK_LBUTTON});
  // Far below the window: the view pages down until the last line.
  SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, Point(10, 400));
  SetKeys({});
  SendMessageA(hwnd, WM_LBUTTONUP, 0, Point(10, 400));
  EXPECT_EQ(w->curLine, 199);
  EXPECT_EQ(w->hilight, 2);
  EXPECT_EQ(w->hlFirstLine, 0);
  EXPECT_EQ(w->hlLastLine, 199);
  EXPECT_GE(w->firstLine + w->linesPerWindow, 199);
  // With the button up, a move outside scrolls one step at most.
  w->firstLine = w->curLine = 0;
  w->hilight = 0;
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 5));
  SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, Point(10, 130));
  SendMessageA(hwnd, WM_LBUTTONUP, 0, Point(10, 130));
  EXPECT_LT(w->curLine, 20);
}

TEST_F(WrxKeysTest, ScrollBarsKeepTheCursorForTheNextKey) {
  WrxWindow* w = Window(Lines(100), WRX_VSCROLL);
  w->curLine = 2, w->curCol = 1;
  SendMessageA(w->hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
  SendMessageA(w->hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_GT(w->firstLine, 2);
  // The next key acts at the old cursor position.
  Command(w->hwnd, WRX_CMD_RIGHT);
  EXPECT_EQ(w->curLine, 2);
  EXPECT_EQ(w->curCol, 2);
  // Page Down after scrolling continues from the scrolled view.
  SendMessageA(w->hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
  const int32_t first = w->firstLine;
  Command(w->hwnd, WRX_CMD_PAGEDOWN);
  EXPECT_GT(w->firstLine, first);
  // The thumb: the first line in percent of the lines.
  SendMessageA(w->hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), 0);
  EXPECT_EQ(w->curLine, 50);
}

TEST_F(WrxKeysTest, StringRoutines) {
  EXPECT_EQ(FindChar("", 'a'), nullptr);
  const char* s = "abcabc";
  EXPECT_EQ(FindChar(s, 'c'), s + 2);
  EXPECT_EQ(FindChar(s, 'z'), nullptr);
  char upper[] = "Mixed caps 1-z";
  EXPECT_STREQ(StrUpperCase(upper), "MIXED CAPS 1-Z");
  struct Case {
    int decimals;
    double value;
    const char* want;
  } cases[] = {{2, 1.5, "1.50"}, {2, 0.999, "1.00"}, {2, 0.25, ".25"},       {0, 0.4, ""},
               {0, 7.0, "7"},    {1, -2.25, "-2.3"}, {3, 12.0005, "12.001"}, {2, 9.996, "10.00"}};
  for (const Case& c : cases) {
    char buffer[32];
    EXPECT_STREQ(FormatDecimal(c.decimals, buffer, sizeof buffer, c.value), c.want) << c.value;
  }
  char tiny[4];
  FormatDecimal(3, tiny, sizeof tiny, 123.456);
  EXPECT_EQ(strlen(tiny), 3u) << "the buffer's size bounds the text";
}

}  // namespace

TEST_F(WrxKeysTest, TypingQueuedAfterAnAcceleratorIsKept) {
  WrxWindow* w = Window("xyz\r\n");
  HWND hwnd = w->hwnd;
  ACCEL keys[] = {{FVIRTKEY, VK_F5, WRX_CMD_DELETE}};  // F5 deletes the character at the cursor
  HACCEL table = CreateAcceleratorTableA(keys, 1);
  ASSERT_NE(table, nullptr);
  w->accel = table;
  SetWrxCursorPos(hwnd, 0, 0, 0);
  const LPARAM f5 = 1 | (0x3F << 16), a = 1 | (0x1E << 16), b = 1 | (0x30 << 16);
  // The key's own character (same scan code) follows it; the user's typing
  // follows that.
  PostMessageA(hwnd, WM_KEYDOWN, VK_F5, f5);
  PostMessageA(hwnd, WM_CHAR, '?', f5);
  PostMessageA(hwnd, WM_CHAR, 'a', a);
  PostMessageA(hwnd, WM_KEYUP, VK_F5, f5 | (1u << 30) | (1u << 31));
  PostMessageA(hwnd, WM_CHAR, 'b', b);
  MSG m;
  while (PeekMessageA(&m, hwnd, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(LineText(hwnd, 0), "abyz");
  // A character that is no follow-up of the key, straight after it, stays.
  SetWrxCursorPos(hwnd, 0, 0, 0);
  PostMessageA(hwnd, WM_KEYDOWN, VK_F5, f5);
  PostMessageA(hwnd, WM_CHAR, 'c', a);
  while (PeekMessageA(&m, hwnd, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(LineText(hwnd, 0), "cbyz");
  w->accel = nullptr;
  DestroyAcceleratorTable(table);
}

// Over a drag object the pointer shows what a drag there does: the table
// cursor over a cell border, the tab cursor over a stop, the plus over a
// frame's edge, the sizing arrows over markers and handles; nothing over
// plain text or in a read-only window.
// A picture taller than the window scrolls a line at a time inside itself:
// its lower part comes into view before the next line does.
TEST_F(WrxKeysTest, ALineTallerThanTheWindowScrollsInsideItself) {
  WrxArgList a = HiddenArgs(WRX_WORDWRAP);
  a.style = WS_POPUP | WS_VISIBLE | WRX_WORDWRAP;
  a.x = 0, a.y = 0, a.width = 400, a.height = 300;
  SetArgsText(a, "\r\nline two\r\nline three\r\n");
  HWND hwnd = CreateWrxWindow(&a);
  ASSERT_NE(hwnd, nullptr);
  windows_.push_back(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  // Red above, blue below (rows bottom-up).
  const int width = 60, height = 700, stride = (width * 3 + 3) & ~3;
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + size_t(stride) * height);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(dib));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width, header.biHeight = height;
  header.biPlanes = 1, header.biBitCount = 24;
  memcpy(bytes, &header, sizeof header);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bytes[sizeof header + size_t(y) * stride + size_t(x) * 3 + (y < height / 2 ? 0 : 2)] = 255;
  GlobalUnlock(dib);
  SetWrxCursorPos(hwnd, 0, 0, 0);
  ASSERT_GT(WrxPastePicture(hwnd, CF_DIB, dib, 0, 0, 1), 0);
  GlobalFree(dib);
  SetWrxCursorPos(hwnd, 0, 0, 0);
  UpdateWindow(hwnd);
  const int window = w->textRect.bottom - w->textRect.top;
  ASSERT_GT(GetLineHeight(w, 0), window) << "the picture is taller than the window";
  auto topColour = [&] {
    WrxRefreshWindow(hwnd, 1);
    return CaptureClient(hwnd).At(w->textRect.left - w->hOffset + LineStartX(w, 0) + width / 2, w->textRect.top + 3);
  };
  EXPECT_EQ(topColour(), 0xFF0000u) << "the picture's top at first";
  int steps = 0;
  while (w->firstLine == 0 && steps < 50) {
    SendMessageA(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
    ++steps;
    if (w->firstLine != 0) break;
    EXPECT_LE(w->tallLineOffset, GetLineHeight(w, 0) - window);
    if (w->tallLineOffset == GetLineHeight(w, 0) - window) {
      EXPECT_EQ(topColour(), 0x0000FFu) << "its lower part under the top edge";
    }
  }
  EXPECT_GT(steps, 2) << "several steps a sixth of the window each";
  EXPECT_EQ(w->firstLine, 1) << "then the next line";
  SetWrxModify(hwnd, 0);
}

// Over a paragraph the I-beam shows only between its indents; beside them,
// in the margin the indents leave, the arrow.
TEST_F(WrxKeysTest, TheIBeamShowsBetweenTheParagraphsIndentsOnly) {
  WrxWindow* w = Window("{\\rtf1\\pard\\li1440\\ri1440 An indented paragraph of a few words\\par}", WRX_WORDWRAP);
  HWND hwnd = w->hwnd;
  SetFocus(hwnd);
  ASSERT_EQ(w->resX, 96);
  ASSERT_EQ(w->arg.readOnly, 0);
  const int32_t left = w->textRect.left - w->hOffset, width = GetLineTextWidth(w, 0);
  const int y = w->textRect.top + GetLineHeight(w, 0) / 2;
  const HCURSOR ibeam = LoadCursorA(nullptr, IDC_IBEAM), arrow = LoadCursorA(nullptr, IDC_ARROW);
  struct Case {
    const char* name;
    int x;
    HCURSOR expected;
  };
  const Case cases[] = {
      {"left of the left indent", left + 40, arrow},
      {"just inside the left indent", left + 98, ibeam},
      {"in the middle", left + width / 2, ibeam},
      {"right of the right indent", left + width - 40, arrow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCursor(nullptr);
    SendMessageA(hwnd, WM_MOUSEMOVE, 0, Point(c.x, y));
    EXPECT_EQ(GetCursor(), c.expected);
  }
}

TEST_F(WrxKeysTest, DragObjectsChooseThePointer) {
  WrxWindow* w = Window("Some text\r\n", WRX_WORDWRAP);
  const HINSTANCE own = GetModuleHandleA(nullptr);
  struct Case {
    const char* name;
    int32_t kind;
    int32_t zone;  // the handle pressed
    HCURSOR expected;
  };
  const Case cases[] = {
      {"a column border", wrxdrag::kColumnBorder, 0, LoadCursorA(own, "Table1")},
      {"a row's left edge", wrxdrag::kCellBorder, 0, LoadCursorA(own, "Table1")},
      {"a tab stop", wrxdrag::kTabStop, 0, LoadCursorA(own, "Tab1")},
      {"a frame's edge", wrxdrag::kFrameBody, 0, LoadCursorA(own, "Plus")},
      {"an indent marker", wrxdrag::kLeftIndent, 0, LoadCursorA(nullptr, IDC_SIZEWE)},
      {"a picture's side handle", wrxdrag::kPictureHandles, 1, LoadCursorA(nullptr, IDC_SIZEWE)},
      {"a frame's bottom handle", wrxdrag::kFrameHandles, 3, LoadCursorA(nullptr, IDC_SIZENS)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.expected, nullptr);
    wrxdrag::ClearDragObjects(w->dragTable, 1, 10);
    const int32_t k = wrxdrag::NewDragObject(w->dragTable, nullptr);
    ASSERT_GE(k, 0);
    wrxdrag::DragObject& o = w->dragTable.objects[size_t(k)];
    o.kind = c.kind;
    o.zones[c.zone] = wrxdrag::Rect{100, 50, 110, 60};
    o.zoneCount = c.zone + 1;
    EXPECT_EQ(DragObjectCursor(w, 105, 55), c.expected);
    EXPECT_EQ(DragObjectCursor(w, 20, 55), nullptr) << "beside it";
    w->arg.readOnly = 1;
    EXPECT_EQ(DragObjectCursor(w, 105, 55), nullptr) << "read-only";
    w->arg.readOnly = 0;
  }
  EXPECT_EQ(AddVerticalDragObject(w, wrxdrag::kColumnBorder, 1, 200, 10, 90), 1);
  EXPECT_EQ(DragObjectCursor(w, 200 + MulDiv(60, w->resX > 0 ? w->resX : 96, 1440), 40), LoadCursorA(own, "Table1"))
      << "60 twips beside the border";
  EXPECT_EQ(DragObjectCursor(w, 200, 95), nullptr) << "below the cells";
}
