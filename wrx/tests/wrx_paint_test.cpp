// Painting as a user sees it: visible control windows under the X server,
// their client areas captured and compared with what plain GDI draws in the
// same font, and a screenshot of a document with fonts, a link, a highlight,
// paragraph marks and labelled break lines.
#include "wrx/tests/wrx_pixels.h"
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_wrap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

class WrxPaintTest : public WrxHostTest {
 protected:
  // A visible window at the top left of the screen holding `text`.
  HWND Shown(const std::string& text, DWORD controlStyle, int width = 420, int height = 160) {
    WrxArgList a = HiddenArgs(controlStyle);
    a.style = WS_POPUP | WS_VISIBLE | controlStyle;
    a.x = 0, a.y = 0, a.width = width, a.height = height;
    SetArgsText(a, text);
    HWND hwnd = CreateWrxWindow(&a);
    EXPECT_NE(hwnd, nullptr);
    windows_.push_back(hwnd);
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, width, height, SWP_SHOWWINDOW);
    SetFocus(nullptr);  // no caret in the pictures
    Pump();
    Repaint(hwnd);
    return hwnd;
  }
  void Repaint(HWND hwnd) {
    WrxWindow* w = GetWrxWindow(hwnd);
    w->paintScope = 3;
    PaintWrx(w);
    GdiFlush();
  }
  // The band of a line: its row from the screen-line table.
  RECT RowBand(HWND hwnd, int row, int32_t x1 = 0, int32_t x2 = -1) {
    WrxWindow* w = GetWrxWindow(hwnd);
    const int32_t top = w->screenLines.top[row], height = w->screenLines.height[row];
    return RECT{x1, top, x2 < 0 ? w->textRect.right : x2, top + height};
  }
  int32_t ColumnX(HWND hwnd, int32_t line, int32_t col) {
    WrxWindow* w = GetWrxWindow(hwnd);
    return w->textRect.left + GetColumnX(w, col, line, 0) - w->hOffset;
  }
};

TEST_F(WrxPaintTest, TextMatchesPlainGdiInTheSameFont) {
  HWND hwnd = Shown("Hello, world\r\nsecond line\r\n", 0);
  WrxWindow* w = GetWrxWindow(hwnd);
  const Pixels shot = CaptureClient(hwnd);
  // The reference: the same text with plain ExtTextOut in font 0.
  HDC screen = GetDC(hwnd);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, shot.width, shot.height);
  ReleaseDC(hwnd, screen);
  SelectObject(mem, bitmap);
  RECT all{0, 0, shot.width, shot.height};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(mem, w->fonts[0].font);
  SetTextColor(mem, w->fonts[0].textColor);
  // Glyphs go at the font's own advance widths, as the control measures them.
  auto draw = [mem](int x, int y, const char* text) {
    INT dx[64];
    const int n = int(strlen(text));
    for (int k = 0; k < n; ++k) GetCharWidth32A(mem, UINT(uint8_t(text[k])), UINT(uint8_t(text[k])), &dx[k]);
    ExtTextOutA(mem, x, y, 0, nullptr, text, UINT(n), dx);
  };
  draw(w->textRect.left, w->textRect.top, "Hello, world");
  const int32_t second = w->textRect.top + GetLineHeight(w, 0);
  draw(w->textRect.left, second, "second line");
  int differing = 0;
  for (int y = 0; y < second + GetLineHeight(w, 1); ++y)
    for (int x = 0; x < 200; ++x) {
      const COLORREF c = GetPixel(mem, x, y);
      const uint32_t rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      differing += shot.At(x, y) != rgb;
    }
  Pixels reference = shot;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const COLORREF c = GetPixel(mem, x, y);
      reference.rgb[size_t(y) * size_t(shot.width) + size_t(x)] =
          (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  SavePng(ScreenshotPath("wrx_paint_reference.png"), reference);
  SavePng(ScreenshotPath("wrx_paint_plain.png"), shot);
  DeleteDC(mem);
  DeleteObject(bitmap);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(shot.CountOther(RowBand(hwnd, 0), kWhite), 20) << "text was drawn";
}

TEST_F(WrxPaintTest, TheHighlightInvertsExactlyTheSelectedColumns) {
  struct Case {
    int col1, col2;
  } cases[] = {{3, 3}, {2, 6}, {0, 1}, {5, 11}};
  HWND hwnd = Shown("abcdefghijk\r\n", 0);
  for (const Case& c : cases) {
    SelectWrxText(hwnd, 0, c.col1, 0, c.col2, 1);
    GdiFlush();
    const Pixels shot = CaptureClient(hwnd);
    const RECT row = RowBand(hwnd, 0);
    const int32_t x1 = ColumnX(hwnd, 0, c.col1), x2 = ColumnX(hwnd, 0, c.col2);
    // The row's top line is background: black inside the block, white outside.
    for (int x = 0; x < ColumnX(hwnd, 0, 11) + 20; ++x) {
      const bool inside = x >= x1 && x < x2;
      EXPECT_EQ(shot.At(x, row.top), inside ? kBlack : kWhite) << c.col1 << "-" << c.col2 << " at x " << x;
    }
    DeselectWrxText(hwnd, 1);
  }
}

// Rows that start right of the window's left edge show the background
// before their text and the text where plain GDI puts it; with a part
// selected, the block inverted there and nowhere else.
TEST_F(WrxPaintTest, IndentedAndAlignedRowsShowTheBackgroundBeforeTheirText) {
  struct Case {
    const char* name;
    std::function<void(HWND)> format;
    int col1, col2;  // the selection, none when equal
  };
  const Case cases[] = {
      {"indented", [](HWND hwnd) { SetWrxParaIndent(hwnd, 1440, 0, 0, 0); }, 0, 0},
      {"centred", [](HWND hwnd) { SetWrxParaFlags(hwnd, PF_CENTRED, 1, 0); }, 0, 0},
      {"right-aligned", [](HWND hwnd) { SetWrxParaFlags(hwnd, PF_RIGHT, 1, 0); }, 0, 0},
      {"right-aligned, part selected", [](HWND hwnd) { SetWrxParaFlags(hwnd, PF_RIGHT, 1, 0); }, 2, 6},
      {"indented, selected from its start", [](HWND hwnd) { SetWrxParaIndent(hwnd, 1440, 0, 0, 0); }, 0, 4},
  };
  for (const Case& c : cases) {
    HWND hwnd = Shown("Hello, world\r\n", WRX_WORDWRAP);
    WrxWindow* w = GetWrxWindow(hwnd);
    c.format(hwnd);
    if (c.col1 != c.col2) SelectWrxText(hwnd, 0, c.col1, 0, c.col2, 0);
    // Black under it, so that only what the paint draws shows.
    HDC dc = GetDC(hwnd);
    FillRect(dc, &w->textRect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(hwnd, dc);
    ForgetDrawnPage(w);
    Repaint(hwnd);
    const Pixels shot = CaptureClient(hwnd);
    const RECT row = RowBand(hwnd, 0);
    const int32_t start = ColumnX(hwnd, 0, 0), end = ColumnX(hwnd, 0, 12);
    ASSERT_GT(start, w->textRect.left + 20) << c.name;
    EXPECT_EQ(shot.CountOther(RECT{w->textRect.left, row.top, start, row.bottom}, kWhite), 0)
        << c.name << ": the background before the text";
    EXPECT_EQ(shot.CountOther(RECT{end + 2, row.top, w->textRect.right - 1, row.bottom}, kWhite), 0)
        << c.name << ": and after it";
    if (c.col1 != c.col2) {
      const int32_t x1 = ColumnX(hwnd, 0, c.col1), x2 = ColumnX(hwnd, 0, c.col2);
      for (int x = w->textRect.left; x < w->textRect.right - 1; ++x)
        EXPECT_EQ(shot.At(x, row.top), x >= x1 && x < x2 ? kBlack : kWhite) << c.name << " at x " << x;
    } else {
      // The text as plain GDI draws it at the row's start.
      HDC screen = GetDC(hwnd);
      HDC mem = CreateCompatibleDC(screen);
      HBITMAP bitmap = CreateCompatibleBitmap(screen, shot.width, shot.height);
      ReleaseDC(hwnd, screen);
      HGDIOBJ old = SelectObject(mem, bitmap);
      RECT all{0, 0, shot.width, shot.height};
      FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      SelectObject(mem, w->fonts[0].font);
      SetTextColor(mem, w->fonts[0].textColor);
      const char text[] = "Hello, world";
      INT dx[sizeof text];
      for (size_t k = 0; k + 1 < sizeof text; ++k) dx[k] = w->fonts[0].widths[uint8_t(text[k])];
      ExtTextOutA(mem, start, row.top, 0, nullptr, text, UINT(sizeof text - 1), dx);
      int differing = 0;
      for (int y = row.top; y < row.bottom; ++y)
        for (int x = w->textRect.left; x < w->textRect.right - 1; ++x) {
          const COLORREF p = GetPixel(mem, x, y);
          differing += shot.At(x, y) != ((uint32_t(GetRValue(p)) << 16) | (GetGValue(p) << 8) | GetBValue(p));
        }
      SelectObject(mem, old);
      DeleteDC(mem);
      DeleteObject(bitmap);
      EXPECT_EQ(differing, 0) << c.name;
    }
    ShowWindow(hwnd, SW_HIDE);
  }
}

TEST_F(WrxPaintTest, MarksLabelsBlankLinesBulletsPicturesAndPaintingOff) {
  // Paragraph marks: 182 drawn after the text only while command 692 is on.
  {
    HWND hwnd = Shown("ab\r\n", WRX_WORDWRAP);
    const int32_t x = ColumnX(hwnd, 0, 2);
    const RECT after{x, RowBand(hwnd, 0).top, x + 12, RowBand(hwnd, 0).bottom};
    EXPECT_EQ(CaptureClient(hwnd).CountOther(after, kWhite), 0) << "no mark while marks are hidden";
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_BREAKVIEW, 0);
    GdiFlush();
    EXPECT_GT(CaptureClient(hwnd).CountOther(after, kWhite), 5) << "the mark shows with command 692";
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_BREAKVIEW, 0);
    GdiFlush();
    EXPECT_EQ(CaptureClient(hwnd).CountOther(after, kWhite), 0);
  }
  // Break lines: the label beside the middle of the row, or a bare rule.
  struct Label {
    uint8_t marker;
    DWORD style;
    bool labelled;
  } labels[] = {
      {WRX_PAGEBREAK, 0, true},
      {WRX_PAGEBREAK, WRX_READONLY, false},
      {WRX_HEADERDELIM, 0, true},
      {WRX_HEADERDELIM, WRX_READONLY, true},
  };
  for (const Label& c : labels) {
    HWND hwnd = Shown("x\r\n", WRX_WORDWRAP | c.style);
    WrxWindow* w = GetWrxWindow(hwnd);
    const char text[2] = {char(c.marker), 0};
    const unsigned char ids[1] = {0};
    w->arg.readOnly = 0;  // SetWrxLine writes; the paint reads the style's read-only word below
    ASSERT_EQ(SetWrxLine(hwnd, 0, text, ids), 1);
    w->arg.readOnly = (c.style & WRX_READONLY) ? 1 : 0;
    Repaint(hwnd);
    const Pixels shot = CaptureClient(hwnd);
    const RECT row = RowBand(hwnd, 0);
    const int middle = (row.top + row.bottom) / 2;
    const int centre = (w->textRect.left + w->textRect.right) / 2;
    // Glyphs lie above and below the middle; a bare rule only on it.
    const RECT offMiddle{centre - 30, row.top, centre + 30, middle - 1};
    EXPECT_EQ(shot.CountOther(offMiddle, kWhite) > 0, c.labelled) << int(c.marker) << " style " << c.style;
    EXPECT_GT(shot.CountOther(RECT{w->textRect.left + 2, middle - 1, w->textRect.left + 30, middle + 2}, kWhite), 0)
        << "the rule starts at the left edge";
  }
  // A line of blanks draws no text but fills its row.
  {
    HWND hwnd = Shown("XXXXXXXX\r\n", 0);
    EXPECT_GT(CaptureClient(hwnd).CountOther(RowBand(hwnd, 0), kWhite), 20);
    const unsigned char ids[8] = {};
    SetWrxLine(hwnd, 0, "        ", ids);
    WrxWindow* w = GetWrxWindow(hwnd);
    w->paintScope = 2;
    PaintWrx(w);
    GdiFlush();
    EXPECT_EQ(CaptureClient(hwnd).CountOther(RowBand(hwnd, 0), kWhite), 0);
  }
  // The bullet of a hanging paragraph: drawn only when the indent is wider.
  for (int32_t hang : {-360, -30}) {
    HWND hwnd = Shown("item\r\n", WRX_WORDWRAP);
    WrxWindow* w = GetWrxWindow(hwnd);
    w->paras[0].leftIndent = 720;
    w->paras[0].firstIndent = hang;
    w->paras[0].flags = PF_BULLET;
    Repaint(hwnd);
    const RECT room{0, RowBand(hwnd, 0).top, ColumnX(hwnd, 0, 0), RowBand(hwnd, 0).bottom};
    EXPECT_EQ(CaptureClient(hwnd).CountOther(room, kWhite) > 0, hang == -360) << hang;
  }
  // A picture repeated 100 times in one run draws 100 times.
  {
    HWND hwnd = Shown("x\r\n", 0, 900);
    WrxWindow* w = GetWrxWindow(hwnd);
    const int id = AddFontEntry(w);
    ASSERT_GT(id, 0);
    WrxFont& f = w->fonts[id];
    f.inUse = 1;
    f.style = wrxfmt::kPictureStyle;
    f.kind = 0;
    f.pict = new WrxPictData;
    f.pict->width = f.pict->height = 6;  // points: 8 pixels at 96 per inch
    BITMAPINFOHEADER bh{sizeof bh, 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    f.pict->info.assign(reinterpret_cast<uint8_t*>(&bh), reinterpret_cast<uint8_t*>(&bh) + sizeof bh);
    f.pict->image = {0x00, 0x00, 0xFF, 0x00};  // one red pixel, stretched
    const int32_t pixels = PictureWidth(w, id);
    if (!f.widths) f.widths = static_cast<int32_t*>(calloc(256, sizeof(int32_t)));
    for (int c = 0; c < 256; ++c) f.widths[c] = pixels;
    f.lineHeight = f.baseLine = PictureHeight(w, id);
    std::string text(100, '_');
    std::vector<unsigned char> ids(100, static_cast<unsigned char>(id));
    ASSERT_EQ(SetWrxLine(hwnd, 0, text.c_str(), ids.data()), 1);
    Repaint(hwnd);
    const Pixels shot = CaptureClient(hwnd);
    const RECT row = RowBand(hwnd, 0);
    int pictures = 0;
    for (int k = 0; k < 100; ++k) {
      const int x = ColumnX(hwnd, 0, k) + pixels / 2;
      pictures += shot.At(x, row.bottom - 2) == 0xFF0000;
    }
    EXPECT_EQ(pictures, 100);
  }
  // Painting switched off draws nothing; switched on, everything.
  {
    HWND hwnd = Shown("before\r\n", 0);
    const Pixels first = CaptureClient(hwnd);
    SetWrxPaintFlag(hwnd, 0);
    const unsigned char ids[5] = {};
    SetWrxLine(hwnd, 0, "after", ids);
    Repaint(hwnd);
    EXPECT_EQ(CaptureClient(hwnd).rgb, first.rgb);
    SetWrxPaintFlag(hwnd, 1);
    Repaint(hwnd);
    EXPECT_NE(CaptureClient(hwnd).rgb, first.rgb);
  }
}

TEST_F(WrxPaintTest, ACharacterChangedInAParagraphRewrapsItAndDrawsOneRow) {
  std::string text;
  for (int k = 0; k < 2000; ++k)
    text += "one paragraph of a few words that wraps onto two or three rows here and goes on a while\r\n";
  HWND hwnd = Shown(text, WRX_WORDWRAP, 300, 300);
  WrxWindow* w = GetWrxWindow(hwnd);
  WrxRewrap(hwnd);
  ASSERT_GE(w->lineCount, 6000);
  // The cursor in the middle of the paragraph on the second row.
  w->curLine = 1, w->curCol = 3;
  const std::string before = LineText(hwnd, 1);
  std::string changed = before;
  changed[3] = 'X';
  std::vector<unsigned char> ids(changed.size(), 0);
  ASSERT_EQ(SetWrxLine(hwnd, 1, changed.c_str(), ids.data()), 1);
  const long wrapped = w->linesWrapped;
  w->wrapLevel = 1;  // as a typed character asks
  w->paintScope = 2;
  w->paintByCommand = 1;
  PaintWrx(w);
  EXPECT_EQ(w->rowsDrawn, 1) << "only the cursor's row";
  EXPECT_LE(w->linesWrapped - wrapped, 3) << "no line outside the paragraph";
  EXPECT_EQ(LineText(hwnd, 1), changed);
}

TEST_F(WrxPaintTest, AScreenshotOfAFormattedDocument) {
  HWND hwnd = Shown("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", WRX_WORDWRAP, 520, 300);
  WrxWindow* w = GetWrxWindow(hwnd);
  const int title = SetWrxFont(hwnd, -1, 0, "Times New Roman", 18, 2, RGB(0, 0, 128), 0xFFFFFF, 0, 0);
  const int italic = SetWrxFont(hwnd, -1, 0, "Arial", 12, 4, RGB(128, 0, 0), 0xFFFFFF, 0, 0);
  const int link = SetWrxFont(hwnd, -1, 0, "Arial", 12, 0x4001, RGB(0, 0, 255), 0xFFFFFF, 0, 0);
  ASSERT_GT(title, 0);
  struct Run {
    const char* text;
    int id;
  };
  auto line = [&](long at, std::initializer_list<Run> runs, bool paragraph = true) {
    std::string text;
    std::vector<unsigned char> ids;
    for (const Run& r : runs) {
      text += r.text;
      ids.insert(ids.end(), strlen(r.text), static_cast<unsigned char>(r.id));
    }
    if (paragraph) {
      text += char(WRX_PARAEND);
      ids.push_back(0);
    }
    ASSERT_EQ(SetWrxLine(hwnd, at, text.c_str(), ids.data()), 1);
  };
  line(0, {{"A document in two faces", title}});
  line(1, {{"Plain text, ", 0}, {"italic text", italic}, {" and a ", 0}, {"link", link}, {".", 0}});
  line(2, {{"The word highlight is selected.", 0}});
  const char pageBreak[2] = {char(WRX_PAGEBREAK), 0};
  const char header[2] = {char(WRX_HEADERDELIM), 0};
  line(3, {{pageBreak, 0}}, false);
  line(4, {{header, 0}}, false);
  line(5, {{"After the breaks.", 0}});
  w->breakLinesShown = 1;
  EXPECT_EQ(LineText(hwnd, 3), std::string(1, char(WRX_PAGEBREAK)));
  EXPECT_EQ(LineText(hwnd, 4), std::string(1, char(WRX_HEADERDELIM)));
  SelectWrxText(hwnd, 2, 9, 2, 18, 1);
  Repaint(hwnd);
  const Pixels shot = CaptureClient(hwnd);
  EXPECT_TRUE(SavePng(ScreenshotPath("wrx_paint_document.png"), shot));
  EXPECT_GT(shot.Count(RECT{0, 0, shot.width, shot.height}, 0x000080), 10) << "the title's colour";
  EXPECT_GT(shot.Count(RECT{0, 0, shot.width, shot.height}, 0x0000FF), 10) << "the link's colour";
}

}  // namespace

namespace {

// Page mode draws ordinary text first and line objects last, whatever their
// order in the frame table: a line object listed before the text it crosses
// still shows over the text's rows.
TEST_F(WrxPaintTest, PageModeDrawsLineObjectsOverText) {
  HWND hwnd = Shown("first row of text\r\nsecond row of text\r\nthird row\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  w->arg.pageMode = w->arg.printView = 1;
  const int32_t object = GetParaFrameSlot(w);
  ASSERT_GT(object, 0);
  const int32_t words[13] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x100, 0, 0};  // in use, a line, vertical
  memcpy(w->frames[size_t(object)].bytes, words, sizeof words);
  ASSERT_EQ(InitFrameSlot(w, 0), 1);
  ASSERT_EQ(InitFrameSlot(w, 1), 1);
  WrxTextFrame& line = w->textFrames[0];
  line.noText = 1, line.flags = 8, line.paraFrame = object;
  line.firstLine = line.lastLine = 0;
  line.screenX = 60, line.screenY = 0, line.screenWidth = 0, line.screenHeight = 50;
  WrxTextFrame& text = w->textFrames[1];
  text.firstLine = 0, text.lastLine = 2;
  text.screenX = 0, text.screenY = 0, text.screenWidth = 400, text.screenHeight = 100;
  w->textFrameCount = 2;
  Repaint(hwnd);
  const Pixels shot = CaptureClient(hwnd);
  const int32_t x = w->textRect.left + 60;
  EXPECT_EQ(shot.Count(RECT{x, 1, x + 1, 49}, kBlack), 48) << "the line over the rows";
  EXPECT_GT(shot.Count(RowBand(hwnd, 1, 0, 400), kBlack), 10) << "and the text under it";
  EXPECT_GT(w->rowsDrawn, 2);
}

// Rows in two fonts, as the window draws them, against each row drawn on
// its own with plain GDI in its font at its place.
TEST_F(WrxPaintTest, RowsInTwoFontsMatchPlainGdiRowByRow) {
  std::string text;
  for (int k = 0; k < 12; ++k) text += "row " + std::to_string(k) + " in its font\r\n";
  HWND hwnd = Shown(text, 0, 420, 300);
  WrxWindow* w = GetWrxWindow(hwnd);
  const int tall = SetWrxFont(hwnd, -1, 0, "Times New Roman", 16, 2, 0, 0xFFFFFF, 0, 0);
  ASSERT_GT(tall, 0);
  // Fonts by row: 0, tall, tall, 0, tall, tall, ...
  for (int32_t line = 0; line < w->lineCount; ++line) {
    if (line % 3 == 0) continue;
    const std::string row = LineText(hwnd, line);
    const std::vector<unsigned char> ids(row.size(), uint8_t(tall));
    ASSERT_EQ(SetWrxLine(hwnd, line, row.c_str(), ids.data()), 1);
  }
  Repaint(hwnd);
  ASSERT_GE(w->rowsDrawn, 9);
  const Pixels shot = CaptureClient(hwnd);
  HDC screen = GetDC(hwnd);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, shot.width, shot.height);
  ReleaseDC(hwnd, screen);
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  RECT all{0, 0, shot.width, shot.height};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(mem, TRANSPARENT);
  int32_t bottom = 0;
  for (int32_t row = 0; row < w->rowsDrawn; ++row) {
    const int32_t line = w->firstLine + row;
    const WrxFont& f = w->fonts[line % 3 == 0 ? 0 : tall];
    SelectObject(mem, f.font);
    SetTextColor(mem, f.textColor);
    std::string shown = LineText(hwnd, line);
    while (!shown.empty() && (uint8_t(shown.back()) < ' ' || shown.back() == ' ')) shown.pop_back();
    std::vector<INT> dx(shown.size());
    for (size_t k = 0; k < shown.size(); ++k) dx[k] = f.widths[uint8_t(shown[k])];
    ExtTextOutA(mem, w->textRect.left, w->screenLines.top[row], 0, nullptr, shown.data(), UINT(shown.size()),
                dx.data());
    bottom = w->screenLines.top[row] + w->screenLines.height[row];
  }
  int differing = 0;
  for (int y = w->textRect.top; y < std::min<int32_t>(bottom, w->textRect.bottom); ++y)
    for (int x = w->textRect.left; x < w->textRect.right - 1; ++x) {
      const COLORREF c = GetPixel(mem, x, y);
      differing += shot.At(x, y) != ((uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    }
  SelectObject(mem, oldBitmap);
  DeleteDC(mem);
  DeleteObject(bitmap);
  SavePng(ScreenshotPath("wrx_paint_two_fonts.png"), shot);
  EXPECT_EQ(differing, 0);
  for (int32_t row : {0, 1, 3, 8})
    EXPECT_GT(shot.CountOther(RowBand(hwnd, row), kWhite), 20) << "row " << row << " was drawn";
}

// The lines of rows the window shows, as text.
std::vector<std::string> ShownLines(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  std::vector<std::string> lines;
  for (int32_t line = w->firstLine; line < std::min(w->lineCount, w->firstLine + w->linesPerWindow); ++line)
    lines.push_back(LineText(hwnd, line));
  return lines;
}

// A page that nothing changed is drawn without a rewrap; each change that
// moves its line breaks rewraps it on the next paint, to the lines a full
// rewrap gives.
TEST_F(WrxPaintTest, OnlyAChangedPageIsWrappedAgainWhenPainted) {
  std::string text;
  for (int k = 0; k < 40; ++k) text += "a paragraph of some words that wraps onto two or three rows of the window\r\n";
  struct Case {
    const char* name;
    std::function<void(HWND)> change;
  };
  const Case cases[] = {
      {"an edit", [](HWND hwnd) { SetWrxLine(hwnd, 0, ("longer " + LineText(hwnd, 0)).c_str(), nullptr); }},
      {"a narrower window",
       [](HWND hwnd) {
         SetWindowPos(hwnd, nullptr, 0, 0, 250, 300, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
         WrxRefreshWindow(hwnd, 1);
       }},
      {"a zoom", [](HWND hwnd) { ZoomParam(hwnd, 150); }},
      // As a picture that arrived changes its character's width.
      {"a font's widths", [](HWND hwnd) { GetWrxWindow(hwnd)->fonts[0].widths[uint8_t('o')] += 12; }},
  };
  for (const Case& c : cases) {
    HWND hwnd = Shown(text, WRX_WORDWRAP, 320, 300);
    WrxWindow* w = GetWrxWindow(hwnd);
    Repaint(hwnd);  // the width repeats: the lines are stamped
    long wraps = w->paintWraps;
    for (int k = 0; k < 3; ++k) Repaint(hwnd);
    EXPECT_EQ(w->paintWraps - wraps, 0) << c.name << ": an unchanged page";
    EXPECT_GT(w->rowsDrawn, 3) << c.name << ": and drawn all the same";
    const std::vector<std::string> before = ShownLines(hwnd);
    wraps = w->paintWraps;
    c.change(hwnd);  // some repaint at once
    Repaint(hwnd);
    EXPECT_GE(w->paintWraps - wraps, 1) << c.name;
    const std::vector<std::string> painted = ShownLines(hwnd);
    EXPECT_NE(painted, before) << c.name << ": the change moves the breaks";
    SetPlainWordWrap(true);
    WrxRewrap(hwnd);
    SetPlainWordWrap(false);
    EXPECT_EQ(painted, ShownLines(hwnd)) << c.name << ": as a full rewrap breaks them";
    // Once the new breaks were stamped the page is left alone again.
    Repaint(hwnd);
    Repaint(hwnd);
    wraps = w->paintWraps;
    Repaint(hwnd);
    EXPECT_EQ(w->paintWraps - wraps, 0) << c.name;
    ShowWindow(hwnd, SW_HIDE);
  }
}

// A repaint that would draw what the screen already shows leaves it there;
// after a change the window shows what a window drawn afresh shows, and
// after the screen lost the rows they are drawn again.
TEST_F(WrxPaintTest, AnUnchangedPageIsLeftOnTheScreenAndAChangedOneDrawnAgain) {
  std::string text;
  for (int k = 0; k < 12; ++k) text += "row " + std::to_string(k) + " of plain words\r\n";
  struct Case {
    const char* name;
    bool shows;  // what the window shows changes
    std::function<void(HWND)> change;
  };
  const Case cases[] = {
      {"an edit", true, [](HWND hwnd) { SetWrxLine(hwnd, 2, "row two edited", nullptr); }},
      {"a selection", true, [](HWND hwnd) { SelectWrxText(hwnd, 1, 2, 3, 5, 0); }},
      {"a font's colour", true, [](HWND hwnd) { GetWrxWindow(hwnd)->fonts[0].textColor = RGB(200, 0, 0); }},
      {"marks shown", true, [](HWND hwnd) { GetWrxWindow(hwnd)->breakLinesShown = 1; }},
      {"a scroll by a line", true,
       [](HWND hwnd) {
         WrxWindow* w = GetWrxWindow(hwnd);
         w->curLine = w->firstLine = 1;
       }},
      {"the screen lost", false,
       [](HWND hwnd) {
         HDC dc = GetDC(hwnd);
         RECT all{0, 0, 420, 200};
         FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         ReleaseDC(hwnd, dc);
         InvalidateRect(hwnd, nullptr, TRUE);
         UpdateWindow(hwnd);
       }},
  };
  for (const Case& c : cases) {
    HWND hwnd = Shown(text, WRX_WORDWRAP, 420, 200);
    WrxWindow* w = GetWrxWindow(hwnd);
    Repaint(hwnd);
    const Pixels before = CaptureClient(hwnd);
    const long skipped = w->paintsSkipped;
    Repaint(hwnd);
    EXPECT_EQ(w->paintsSkipped - skipped, 1) << c.name << ": the unchanged page stays";
    c.change(hwnd);
    Repaint(hwnd);
    const Pixels changed = CaptureClient(hwnd);
    EXPECT_EQ(changed.rgb != before.rgb, c.shows) << c.name << ": what the window shows";
    ForgetDrawnPage(w);
    Repaint(hwnd);
    EXPECT_EQ(CaptureClient(hwnd).rgb, changed.rgb) << c.name << ": as drawn afresh";
    ShowWindow(hwnd, SW_HIDE);
  }
}

// A paint hides the caret while it draws and shows it again at the cursor,
// whether the page moved (rows of two heights) or was drawn again in place.
TEST_F(WrxPaintTest, TheCaretIsShownAtTheCursorAfterEachPaint) {
  std::string text;
  for (int k = 0; k < 80; ++k) text += "row " + std::to_string(k) + " of a few words\r\n";
  HWND hwnd = Shown(text, WRX_WORDWRAP, 320, 200);
  WrxWindow* w = GetWrxWindow(hwnd);
  const int tall = SetWrxFont(hwnd, -1, 0, "Times New Roman", 18, 2, 0, 0xFFFFFF, 0, 0);
  ASSERT_GT(tall, 0);
  for (int32_t line = 0; line < w->lineCount; line += 3) {
    const std::string row = LineText(hwnd, line);
    const std::vector<unsigned char> ids(row.size(), uint8_t(tall));
    ASSERT_EQ(SetWrxLine(hwnd, line, row.c_str(), ids.data()), 1);
  }
  SetFocus(hwnd);
  ASSERT_EQ(GetFocus(), hwnd);
  Repaint(hwnd);
  std::set<long> heights;
  for (int step = 0; step < 8; ++step) {
    SCOPED_TRACE(step);
    if (step % 2 == 0) {
      SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PAGEDOWN, 0);
    } else {
      Repaint(hwnd);
    }
    ASSERT_EQ(w->caretShown, 1);
    EXPECT_EQ(w->caretSuspended, 0) << "shown again after the paint";
    POINT at{};
    GetCaretPos(&at);
    EXPECT_EQ(at.x, ColumnX(hwnd, w->curLine, w->curCol));
    EXPECT_EQ(at.y, CalcLineY(w, w->curLine));
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &gui));
    EXPECT_EQ(gui.hwndCaret, hwnd);
    EXPECT_EQ(gui.rcCaret.bottom - gui.rcCaret.top, GetLineHeight(w, w->curLine)) << "the row's height";
    heights.insert(gui.rcCaret.bottom - gui.rcCaret.top);
  }
  EXPECT_EQ(heights.size(), 2u) << "the caret made anew for rows of the other height";
  // The focus lost and back: a new caret where the old one stood.
  w->curLine = w->firstLine + 2, w->curCol = 3;
  Repaint(hwnd);
  SetFocus(nullptr);
  EXPECT_EQ(w->caretShown, 0);
  SetFocus(hwnd);
  Repaint(hwnd);
  ASSERT_EQ(w->caretShown, 1);
  POINT at{};
  GetCaretPos(&at);
  EXPECT_EQ(at.x, ColumnX(hwnd, w->curLine, w->curCol));
  EXPECT_EQ(at.y, CalcLineY(w, w->curLine));
  SetFocus(nullptr);
}

}  // namespace

// Field text (an equation) stands in a box drawn round it; the text before
// and after it has none.
TEST_F(WrxPaintTest, FieldTextIsDrawnInABox) {
  HWND hwnd = Shown("{\\rtf1\\fs24 pp {\\field{\\*\\fldinst EQ \\\\X(abcd)}{\\fldrslt R}} qq\\par}", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(LineText(hwnd, 0), "pp abcd qq\x15");
  ASSERT_TRUE(w->fonts[GetCharFont(w, 0, 3)].style & 0x2000);
  const Pixels shot = CaptureClient(hwnd);
  const RECT row = RowBand(hwnd, 0);
  const int32_t boxLeft = ColumnX(hwnd, 0, 3), boxRight = ColumnX(hwnd, 0, 7);
  const int32_t plainLeft = ColumnX(hwnd, 0, 0), plainRight = ColumnX(hwnd, 0, 2);
  // The rows just inside the band's top and bottom: a rule over the field's
  // width, nothing over the plain text.
  for (int32_t y : {row.top + 1, row.bottom - 2}) {
    EXPECT_GE(shot.CountOther(RECT{boxLeft + 1, y, boxRight - 1, y + 1}, kWhite), (boxRight - boxLeft) * 3 / 4) << y;
    EXPECT_EQ(shot.CountOther(RECT{plainLeft, y, plainRight, y + 1}, kWhite), 0) << y;
  }
  // Its left side, in the room before its first letter: a column of dark
  // pixels down the band.
  int tallest = 0;
  for (int32_t x = ColumnX(hwnd, 0, 2) + 1; x <= boxLeft + 1; ++x)
    tallest = std::max(tallest, shot.CountOther(RECT{x, row.top + 2, x + 1, row.bottom - 2}, kWhite));
  EXPECT_GE(tallest, (row.bottom - row.top) * 2 / 3);
}

namespace {
// An embedded control that, when the painter moves it, has its parent erase
// the background it leaves, as the system does for a moved child window.
std::vector<LRESULT> g_eraseAnswers;
WNDPROC g_buttonProc = nullptr;
LRESULT CALLBACK EraseOnMove(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_WINDOWPOSCHANGED && !(reinterpret_cast<WINDOWPOS*>(lp)->flags & SWP_NOMOVE)) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    g_eraseAnswers.push_back(SendMessageA(GetParent(hwnd), WM_ERASEBKGND, WPARAM(mem), 0));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
  }
  return CallWindowProcA(g_buttonProc, hwnd, msg, wp, lp);
}
}  // namespace

// While the painter moves an embedded control into place the text it just
// drew is not erased again; at other times a coloured window fills its
// background itself.
TEST_F(WrxPaintTest, MovingEmbeddedControlsDoesNotEraseTheText) {
  HWND hwnd = Shown("one\r\ntwo\r\nthree: \r\nfour\r\nfive\r\nsix\r\nseven\r\neight\r\n", 0);
  WrxWindow* w = GetWrxWindow(hwnd);
  SetWrxCursorPos(hwnd, 2, 7, 0);
  const int id = WrxInsertControl(hwnd, "Button", 0x50000000, 720, 300, 0, 2001, 1);
  ASSERT_GT(id, 0);
  HWND button = GetDlgItem(hwnd, 2001);
  ASSERT_NE(button, nullptr);
  Repaint(hwnd);
  g_buttonProc = WNDPROC(SetWindowLongPtrA(button, GWLP_WNDPROC, LONG_PTR(EraseOnMove)));
  g_eraseAnswers.clear();
  SendMessageA(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
  Repaint(hwnd);
  ASSERT_FALSE(g_eraseAnswers.empty()) << "the painter moved the control";
  for (LRESULT answer : g_eraseAnswers) EXPECT_EQ(answer, 0);
  SetWindowLongPtrA(button, GWLP_WNDPROC, LONG_PTR(g_buttonProc));
  // Outside the painter a window of its own colour fills the background.
  w->backColor = RGB(200, 220, 240);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  EXPECT_EQ(SendMessageA(hwnd, WM_ERASEBKGND, WPARAM(mem), 0), 1);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// In the page view the break under a page that a later one follows is
// labelled "Soft Page Break" on the screen.
TEST_F(WrxPaintTest, APageEndShowsTheSoftPageBreakLabel) {
  std::string rtf = "{\\rtf1\\fs24 ";
  for (int i = 0; i < 3; ++i) rtf += "Paragraph " + std::to_string(i) + "\\par";
  rtf += "\\page Second page\\par}";
  HWND hwnd = Shown(rtf, WRX_WORDWRAP | WRX_PRINTVIEW | WRX_PAGEMODE, 620, 400);
  WrxWindow* w = GetWrxWindow(hwnd);
  w->arg.printView = w->arg.pageMode = 1;
  WrxRepaginate(hwnd, 1);
  ASSERT_GE(w->pageCount, 2);
  // The view scrolled so that the end of page 1 is in its middle.
  w->vScrollPos = w->pageTops[1] - 200;
  w->textFrameCount = 0;
  w->framesStale = 1;
  Repaint(hwnd);
  int32_t bottom = -1;
  for (int32_t f = 0; f < w->textFrameCount; ++f) {
    const WrxTextFrame& fr = w->textFrames[f];
    if (((fr.flags & 2) || fr.endsAtBreak) && FrameTop(fr) < w->pageTops[1] + w->textRect.top)
      bottom = FrameTop(fr) + fr.screenHeight - 1 - w->vScrollPos;
  }
  ASSERT_GT(bottom, 8) << "the end of page 1 is in the window";
  ASSERT_LT(bottom, 392);
  const Pixels shot = CaptureClient(hwnd);
  const int centre = w->textRect.left + std::max<int32_t>(GetPageWidthPixels(w), w->textRect.right - w->textRect.left) / 2 -
                     w->hOffset;  // the label's, centred on the page
  ASSERT_LT(centre + 40, 620);
  // Glyphs lie above and below the break's middle; a bare rule only on it.
  EXPECT_GT(shot.CountOther(RECT{centre - 40, bottom - 7, centre + 40, bottom - 1}, kWhite), 5);
  EXPECT_GT(shot.CountOther(RECT{w->textRect.left + 2, bottom, w->textRect.left + 40, bottom + 1}, kWhite), 0)
      << "the line runs to the window's left edge";
}

// A host that painted over the control without invalidating it gets the
// page back from a refresh, though no row of it changed; with the erase
// flag the same.
// Clearing a paragraph's borders leaves no trace of them: the window then
// looks as one that never had them.
TEST_F(WrxPaintTest, ClearedBordersLeaveNothingBehind) {
  const std::string text = "A boxed paragraph\r\nand a plain one\r\n";
  HWND plain = Shown(text, WRX_WORDWRAP);
  const Pixels never = CaptureClient(plain);
  SetWrxModify(plain, 0);
  CloseWrx(plain, 0);
  windows_.pop_back();

  HWND hwnd = Shown(text, WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(SetWrxParaFlags(hwnd, 0x0F0 | 0x200, 1, 1), 1);  // a thick box
  GdiFlush();
  int differing = 0;
  const Pixels boxed = CaptureClient(hwnd);
  for (int y = 0; y < boxed.height; ++y)
    for (int x = 0; x < boxed.width; ++x) differing += boxed.At(x, y) != never.At(x, y);
  ASSERT_GT(differing, 0) << "the box shows";
  ASSERT_EQ(SetWrxParaFlags(hwnd, 0x0F0 | 0x200, 0, 1), 1);
  GdiFlush();
  const Pixels cleared = CaptureClient(hwnd);
  differing = 0;
  for (int y = w->textRect.top; y < w->textRect.bottom; ++y)
    for (int x = w->textRect.left; x < w->textRect.right; ++x) differing += cleared.At(x, y) != never.At(x, y);
  EXPECT_EQ(differing, 0);
  SavePng(ScreenshotPath("wrx_cleared_borders.png"), cleared);
}

TEST_F(WrxPaintTest, ARefreshRedrawsWhatTheHostPaintedOver) {
  for (int erase : {0, 1}) {
    HWND hwnd = Shown("Hello, world\r\nsecond line\r\n", WRX_WORDWRAP);
    WrxWindow* w = GetWrxWindow(hwnd);
    const Pixels before = CaptureClient(hwnd);
    HDC dc = GetDC(hwnd);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &w->textRect, red);
    DeleteObject(red);
    ReleaseDC(hwnd, dc);
    GdiFlush();
    ASSERT_EQ(CaptureClient(hwnd).CountOther(w->textRect, 0xFF0000), 0) << "the host's paint is on the screen";
    ASSERT_EQ(WrxRefreshWindow(hwnd, erase), 1);
    GdiFlush();
    // The rows reach the text area's last column but one.
    const Pixels after = CaptureClient(hwnd);
    const RECT rows{w->textRect.left, w->textRect.top, w->textRect.right - 1, w->textRect.bottom};
    EXPECT_EQ(after.Count(rows, 0xFF0000), 0) << "erase " << erase;
    int differing = 0;
    for (int y = rows.top; y < rows.bottom; ++y)
      for (int x = rows.left; x < rows.right; ++x) differing += after.At(x, y) != before.At(x, y);
    EXPECT_EQ(differing, 0) << "erase " << erase;
    SetWrxModify(hwnd, 0);
    CloseWrx(hwnd, 0);
  }
}

// In the page view of a window wider than the page, a refresh repaints the
// strip right of every page on view, not only beside the last frame laid
// out: a page whose end stands mid-window leaves no host paint beside it.
TEST_F(WrxPaintTest, ARefreshRepaintsBesideEveryPageOnView) {
  std::string rtf = "{\\rtf1\\fs24 ";
  for (int i = 0; i < 30; ++i) rtf += "Paragraph " + std::to_string(i) + "\\par";
  rtf += "\\page Second page\\par}";
  HWND hwnd = Shown(rtf, WRX_WORDWRAP | WRX_PRINTVIEW | WRX_PAGEMODE, 1000, 400);
  WrxWindow* w = GetWrxWindow(hwnd);
  w->arg.printView = w->arg.pageMode = 1;
  WrxRepaginate(hwnd, 1);
  ASSERT_GE(w->pageCount, 2);
  const int32_t pageRight = w->textRect.left + GetPageWidthPixels(w) - w->hOffset;
  ASSERT_LT(pageRight + 20, w->textRect.right) << "the window is wider than the page";
  // Page 1's end in the middle of the window.
  w->vScrollPos = w->pageTops[1] - 200;
  w->textFrameCount = 0;
  w->framesStale = 1;
  Repaint(hwnd);
  HDC dc = GetDC(hwnd);
  // The host paints in client coordinates, whatever origin the view left.
  const int saved = SaveDC(dc);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SelectClipRgn(dc, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &w->textRect, red);
  DeleteObject(red);
  RestoreDC(dc, saved);
  ReleaseDC(hwnd, dc);
  GdiFlush();
  const RECT beside{pageRight + 1, w->textRect.top, w->textRect.right - 1, w->textRect.bottom};
  ASSERT_EQ(CaptureClient(hwnd).CountOther(beside, 0xFF0000), 0) << "the host's paint is on the screen";
  ASSERT_EQ(WrxRefreshWindow(hwnd, 0), 1);
  GdiFlush();
  EXPECT_EQ(CaptureClient(hwnd).Count(beside, 0xFF0000), 0);
  SetWrxModify(hwnd, 0);
  CloseWrx(hwnd, 0);
}

// A tab stop's leader fills the tab's gap: dots every 3 pixels on the base
// line, a dotted line 2 pixels above it, or a line 2 pixels above the row's
// bottom.
TEST_F(WrxPaintTest, TabLeadersAreDotsOrLinesAcrossTheGap) {
  struct Case {
    const char* word;
    bool baseRowDots;  // every third pixel on the base line
    int rowFromBase;   // the one row drawn, counted from the base line (or from the row's bottom)
    bool fromBottom;
  };
  const Case cases[] = {{"tldot", true, 0, false}, {"tlhyph", false, -2, false}, {"tlul", false, -2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string rtf = std::string("{\\rtf1\\fs24\\") + c.word + "\\tx4320 ab\\tab cd\\par}";
    HWND hwnd = Shown(rtf, WRX_WORDWRAP);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_EQ(LineText(hwnd, 0), "ab\tcd\x15");
    const Pixels shot = CaptureClient(hwnd);
    const RECT row = RowBand(hwnd, 0);
    const int32_t gapLeft = ColumnX(hwnd, 0, 2) + 1, gapRight = ColumnX(hwnd, 0, 3) - 1;
    ASSERT_GT(gapRight - gapLeft, 60);
    const int32_t baseY = row.top + w->fonts[GetCharFont(w, 0, 0)].baseLine;
    const int32_t drawn = c.fromBottom ? row.bottom + c.rowFromBase : baseY + c.rowFromBase;
    for (int32_t y = row.top; y < row.bottom; ++y) {
      const int dark = shot.CountOther(RECT{gapLeft, y, gapRight, y + 1}, kWhite);
      if (y != drawn) {
        EXPECT_EQ(dark, 0) << "row " << y - row.top;
        continue;
      }
      EXPECT_GE(dark, (gapRight - gapLeft) / 4) << "the leader's row";
      if (c.baseRowDots) {
        EXPECT_LE(dark, (gapRight - gapLeft) / 3 + 1);
        for (int32_t x = gapLeft; x + 3 < gapRight; ++x) {
          if (shot.At(x, y) != kWhite) {
            EXPECT_NE(shot.At(x + 3, y), kWhite) << "dots every 3 pixels, x " << x;
          }
        }
      }
      if (c.fromBottom) {
        EXPECT_EQ(dark, gapRight - gapLeft) << "a solid line";
      }
    }
  }
}

// In the page-break view outside page mode a rule under the last row of a
// page shows where the page ends.
TEST_F(WrxPaintTest, ThePageBreakViewRulesOffEachPagesLastRow) {
  std::string text;
  for (int k = 0; k < 160; ++k) text += "row " + std::to_string(k) + "\r\n";
  HWND hwnd = Shown(text, WRX_WORDWRAP | WRX_PRINTVIEW, 420, 300);
  WrxWindow* w = GetWrxWindow(hwnd);
  w->arg.printView = 1;
  ASSERT_EQ(w->arg.pageMode, 0);
  WrxSetPaper(hwnd, DMPAPER_LETTER, 0, 0, DMORIENT_PORTRAIT, 0);
  Repaginate(w, 0, 0, 0, 0);
  ASSERT_GT(w->pageCount, 1);
  const int32_t pageEnd = PageFirstLine(w, 1) - 1;
  SetWrxCursorPos(hwnd, pageEnd, 0, 0);
  w->firstLine = pageEnd - 2, w->curRow = 2;
  Repaint(hwnd);
  const Pixels shot = CaptureClient(hwnd);
  const int32_t x1 = ColumnX(hwnd, pageEnd, 0) + 100, x2 = w->textRect.right - 10;
  for (int row = 0; row < 5; ++row) {
    const RECT band = RowBand(hwnd, row);
    const int rule = shot.CountOther(RECT{x1, band.bottom - 1, x2, band.bottom}, kWhite);
    if (w->firstLine + row == pageEnd) {
      EXPECT_EQ(rule, x2 - x1) << "a rule under the page's last row";
    } else {
      EXPECT_EQ(rule, 0) << "row " << row;
    }
  }
}

namespace {

int g_controlPaints = 0;
WNDPROC g_editProc = nullptr;

LRESULT CALLBACK CountingEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) ++g_controlPaints;
  return CallWindowProcA(g_editProc, hwnd, msg, wp, lp);
}

}  // namespace

// An embedded control stands over the text drawn under it: every paint of
// its row has it paint itself again on top.
TEST_F(WrxPaintTest, AnEmbeddedControlPaintsItselfAgainOverItsRow) {
  uint8_t rec[68] = {};
  strncpy(reinterpret_cast<char*>(rec), "Edit", 59);
  const uint32_t style = WS_VISIBLE | ES_MULTILINE, id = 321;
  memcpy(rec + 60, &style, 4);
  memcpy(rec + 64, &id, 4);
  std::string hex;
  for (uint8_t b : rec) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[b >> 4], hex += kDigits[b & 15];
  }
  const std::string rtf = "{\\rtf1\\fs24 a{\\*\\kqcontrol\\kqctl\\picwgoal1440\\pichgoal300 " + hex + "}b\\par}";
  HWND hwnd = Shown(rtf, WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(LineText(hwnd, 0), "a_b\x15");
  HWND control = w->fonts[GetCharFont(w, 0, 1)].pict->control;
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(IsWindowVisible(control));
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, LONG_PTR(CountingEditProc)));
  Pump();
  g_controlPaints = 0;
  Repaint(hwnd);
  EXPECT_GE(g_controlPaints, 1) << "painted within the control window's own paint";
  SetWindowLongPtrA(control, GWLP_WNDPROC, LONG_PTR(g_editProc));
}

// Cell borders by their widths: a thick side is a band of its thickness, a
// side of no width (the grid) a dotted line; a block that runs through the
// table from another place highlights the cell rows whole, their borders
// white.
TEST_F(WrxPaintTest, CellBordersAreBandsOrDottedGridLinesAndTurnWhiteInABlock) {
  const std::string rtf =
      "{\\rtf1\\fs24 Above\\par"
      "\\trowd\\clbrdrt\\brdrs\\brdrw60\\cellx2880\\cellx5760 "
      "\\intbl one\\cell two\\cell\\row\\pard Below\\par}";
  HWND hwnd = Shown(rtf, WRX_WORDWRAP | WRX_PRINTVIEW | WRX_PAGEMODE, 620, 300);
  WrxWindow* w = GetWrxWindow(hwnd);
  w->arg.printView = w->arg.pageMode = 1;
  w->gridLines = 1;
  w->textFrameCount = 0;
  w->framesStale = 1;
  Repaint(hwnd);
  auto frameOf = [w](const char* text) -> const WrxTextFrame* {
    for (int32_t f = 0; f < w->textFrameCount; ++f) {
      const WrxTextFrame& fr = w->textFrames[f];
      if (fr.cell > 0 && fr.firstLine >= 0 && LineText(w->hwnd, fr.firstLine).rfind(text, 0) == 0) return &fr;
    }
    return nullptr;
  };
  const WrxTextFrame* one = frameOf("one");
  const WrxTextFrame* two = frameOf("two");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  auto box = [w](const WrxTextFrame& fr) {
    const int32_t left = w->textRect.left + FrameLeft(fr) - w->hOffset, top = FrameTop(fr) - w->vScrollPos;
    return RECT{left, top, left + fr.screenWidth, top + fr.screenHeight};
  };
  const RECT a = box(*one), b = box(*two);
  const int32_t thick = MulDiv(60, w->resY ? w->resY : 96, 1440);
  ASSERT_GE(thick, 3);
  const Pixels shot = CaptureClient(hwnd);
  const int32_t width = a.right - a.left - 8;
  // The first cell's top: rows of black its thickness deep, inside the cell.
  for (int32_t k = 0; k < thick; ++k)
    EXPECT_EQ(shot.Count(RECT{a.left + 4, a.top + k, a.left + 4 + width, a.top + k + 1}, kBlack), width) << k;
  // The second cell's bottom, a grid line: dotted.
  const int32_t y = b.bottom - 1;
  const int dark = shot.CountOther(RECT{b.left + 4, y, b.right - 4, y + 1}, kWhite);
  EXPECT_GT(dark, (b.right - b.left - 8) / 4);
  EXPECT_LT(dark, (b.right - b.left - 8) * 3 / 4) << "dots with gaps between";
  SavePng(ScreenshotPath("wrx_cell_borders.png"), shot);

  // A block from above the table into the line below it.
  SelectWrxText(hwnd, 0, 2, one->lastLine + 3, 2, 0);
  Repaint(hwnd);
  const Pixels lit = CaptureClient(hwnd);
  SavePng(ScreenshotPath("wrx_cell_block.png"), lit);
  // The whole row of the cell's text is inverted, past its text too.
  const int32_t rowTop = a.top + thick + 2;
  EXPECT_EQ(lit.Count(RECT{a.right - 30, rowTop, a.right - 6, rowTop + 4}, kBlack), 24 * 4);
  // Its thick top border is white now.
  EXPECT_EQ(lit.Count(RECT{a.left + 4, a.top, a.left + 4 + width, a.top + 1}, kWhite), width);
}

// An italic run that ends its row keeps the room of a "W" past its last
// cell, so the row's fill does not cut its last glyph; an upright run and an
// italic one in mid-row keep their cells. The segments are read from the
// picture slots, which an embedded control in the document turns on.
TEST_F(WrxPaintTest, AnItalicRunAtTheRowEndLeansIntoTheRoomOfAW) {
  HWND hwnd = Shown("{\\rtf1\\fs24 {\\i leaf}\\par plain\\par {\\i mid} end\\par x \\par}", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  SetWrxCursorPos(hwnd, 3, 1, 0);
  ASSERT_GT(WrxInsertControl(hwnd, "Button", 0x50000000, 720, 300, 0, 2002, 1), 0);
  Repaint(hwnd);
  auto slotRight = [w](const std::string& chars) {
    for (const PictSlot& s : w->pictSlots)
      if (s.inUse && s.chars == chars) return s.rect.right;
    return LONG(-1);
  };
  const int italic = GetCharFont(w, 0, 0);
  ASSERT_TRUE(w->fonts[italic].style & 4);
  const int32_t room = w->fonts[italic].widths['W'];
  ASSERT_GT(room, 0);
  // A face that reports an overhang takes the room on every run.
  const int32_t anyRun = (w->fonts[italic].flags & 1) ? room : 0;
  struct Case {
    int32_t line;
    const char* chars;
    int32_t endCol;
    int32_t extra;
  } cases[] = {{0, "leaf", 4, room}, {1, "plain", 5, 0}, {2, "mid", 3, anyRun}, {2, " end", 7, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(slotRight(c.chars), ColumnX(hwnd, c.line, c.endCol) + c.extra) << c.chars;
}

// A text box in the middle of a paragraph of the page view: the lines beside
// it jump over it, text on both sides. Drawing one of them again alone (as a
// keystroke does) leaves the box's place as the box drew it: the frame is not
// drawn again, and the line's gap is not the line's to fill.
TEST_F(WrxPaintTest, LinesBesideATextBoxLeaveItsPlaceToIt) {
  std::string text;
  for (int p = 0; p < 6; ++p) {
    for (int k = 0; k < 24; ++k) text += "word ";
    text += "\r\n";
  }
  WrxArgList a = HiddenArgs(WRX_WORDWRAP);
  a.style = WS_POPUP | WS_VISIBLE | WRX_WORDWRAP;
  a.x = 0, a.y = 0, a.width = 640, a.height = 440;
  a.printView = 1;
  SetArgsText(a, text);
  HWND hwnd = CreateWrxWindow(&a);
  ASSERT_NE(hwnd, nullptr);
  windows_.push_back(hwnd);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 640, 440, SWP_SHOWWINDOW);
  SetFocus(nullptr);
  Pump();
  WrxWindow* w = GetWrxWindow(hwnd);
  // The second paragraph goes into a box an inch from the margin, an inch
  // square.
  int32_t anchor = 0;
  while (anchor < w->lineCount && !(w->lines[anchor]->flags & LF_PARAEND)) ++anchor;
  w->curLine = anchor + 1, w->curCol = 0;
  const int frame = InsertDrawObject(hwnd, 1440, 0, 1440, 1440, 1);
  ASSERT_GT(frame, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PAGEMODE, 0);
  ASSERT_TRUE(w->arg.pageMode);
  Pump();
  Repaint(hwnd);
  // The box and a line beside it, in client pixels.
  auto client = [w](RECT r) {
    OffsetRect(&r, -w->hOffset, -w->vScrollPos);
    return r;
  };
  RECT box{};
  for (int32_t f = 0; f < w->textFrameCount; ++f) {
    const WrxTextFrame& fr = w->textFrames[f];
    if (fr.paraFrame != frame) continue;
    const int32_t left = w->textRect.left + FrameLeft(fr);
    box = client(RECT{left, FrameTop(fr), left + fr.screenWidth, FrameTop(fr) + fr.screenHeight});
  }
  ASSERT_GT(box.right, box.left) << "the box is on view";
  // Lines beside the box: one that jumps over it, text on both sides, and a
  // paragraph's last line that ends before it.
  int32_t jumps = -1, ends = -1;
  RECT jumpBand{}, endBand{};
  for (int32_t f = 0; f < w->textFrameCount; ++f) {
    const WrxTextFrame& fr = w->textFrames[f];
    if (fr.noText || fr.paraFrame) continue;
    for (int32_t k = fr.firstLine; k <= fr.lastLine && k < w->lineCount; ++k) {
      const WrxLine* l = w->lines[k];
      const int32_t top = LineYInFrame(w, f, k);
      const RECT row = client(RECT{w->textRect.left, top, w->textRect.right, top + GetLineHeight(w, k)});
      if (row.top < box.top || row.bottom > box.bottom || row.bottom > w->textRect.bottom) continue;
      const bool end = (l->flags & LF_PARAEND) != 0;
      if (!end && l->info && (l->info->flags & LI_FRAMEGAP) && jumps < 0) jumps = k, jumpBand = row;
      if (end && ends < 0) ends = k, endBand = row;
    }
  }
  ASSERT_GE(jumps, 0) << "a line beside the box jumps over it";
  ASSERT_GE(ends, 0) << "a paragraph ends beside the box";
  Pixels shot = CaptureClient(hwnd);
  EXPECT_GT(shot.CountOther(RECT{jumpBand.left, jumpBand.top, box.left, jumpBand.bottom}, kWhite), 0)
      << "text left of the box";
  EXPECT_GT(shot.CountOther(RECT{box.right, jumpBand.top, jumpBand.right, jumpBand.bottom}, kWhite), 0)
      << "text right of the box";
  struct Case {
    const char* name;
    int32_t line;
    RECT band;
  } cases[] = {{"jumping over the box", jumps, jumpBand}, {"ending before the box", ends, endBand}};
  for (const Case& c : cases) {
    // What the box shows stands for its content; the line alone is drawn again.
    const RECT gap{box.left, c.band.top, box.right, c.band.bottom};
    constexpr uint32_t kMarked = 0xFF00FF;
    HDC dc = GetDC(hwnd);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &gap, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
    GdiFlush();
    w->curLine = c.line, w->curCol = 0;
    w->paintScope = 2;
    PaintWrx(w);
    GdiFlush();
    EXPECT_EQ(w->rowsDrawn, 1) << c.name << ": the line alone";
    shot = CaptureClient(hwnd);
    // The box's selection handles and sides are drawn over it after the
    // paint in black; the line's background would be white.
    const int area = int((gap.right - gap.left) * (gap.bottom - gap.top));
    EXPECT_EQ(shot.Count(gap, kWhite), 0) << c.name << ": the box's place is left to the box";
    EXPECT_GT(shot.Count(gap, kMarked), area * 3 / 4) << c.name;
    EXPECT_GT(shot.CountOther(RECT{c.band.left, c.band.top, box.left, c.band.bottom}, kWhite), 0)
        << c.name << ": the line's text is drawn";
  }
  if (HasFailure()) SavePng(ScreenshotPath("wrx_text_box_gap.png"), shot);
}

// A metafile background paints only what it draws, so it is laid on the
// window's background colour first: on the window composed aside and copied
// to the text area wherever the view is scrolled, on another context filled
// there and drawn at its origin. An off-screen bitmap that cannot be made
// paints nothing.
TEST_F(WrxPaintTest, AMetafileBackgroundIsLaidOnTheBackgroundColour) {
  HWND hwnd = Shown("x\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(w->backColor, RGB(255, 255, 255));
  // A 40 x 40 picture that draws its left half black and nothing else.
  HDC mdc = CreateMetaFileA(nullptr);
  SetWindowExtEx(mdc, 40, 40, nullptr);
  SelectObject(mdc, GetStockObject(BLACK_BRUSH));
  SelectObject(mdc, GetStockObject(BLACK_PEN));
  Rectangle(mdc, 0, 0, 20, 40);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  *static_cast<METAFILEPICT*>(GlobalLock(h)) = METAFILEPICT{MM_TEXT, 40, 40, CloseMetaFile(mdc)};
  GlobalUnlock(h);
  const int id = WrxPastePicture(hwnd, CF_METAFILEPICT, h, 0, 0, 0);
  ASSERT_GT(id, 0);
  ASSERT_EQ(w->fonts[id].kind, 1);
  ASSERT_EQ(SetWrxBackground(hwnd, id, 0, 0), 1);
  constexpr uint32_t kRed = 0xFF0000;
  const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  auto redWindow = [&] {
    HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE);
    RECT all;
    GetClientRect(hwnd, &all);
    FillRect(dc, &all, red);
    ReleaseDC(hwnd, dc);
    GdiFlush();
  };
  const RECT text{w->textRect.left, w->textRect.top, w->textRect.left + w->textWidth,
                  w->textRect.top + w->textHeight};
  for (int32_t scroll : {0, 15}) {
    SCOPED_TRACE(scroll);
    w->hOffset = scroll;
    redWindow();
    EXPECT_EQ(PaintWrxBackground(w, w->dc), 1);
    GdiFlush();
    const Pixels shot = CaptureClient(hwnd);
    EXPECT_EQ(shot.Count(text, kRed), 0) << "nothing that lay there shows through";
    EXPECT_EQ(shot.At(text.left + 5, text.top + 5), kBlack);
    EXPECT_EQ(shot.At(text.left + 30, text.top + 5), kWhite) << "the picture's own box has the background";
    EXPECT_EQ(shot.At(text.left + 100, text.top + 60), kWhite);
  }
  // Another context: filled, the picture at its origin, the view's measures
  // given back.
  const RECT textRect = w->textRect;
  HDC mem = CreateCompatibleDC(w->dc);
  HBITMAP bitmap = CreateCompatibleBitmap(w->dc, w->textWidth, w->textHeight);
  HGDIOBJ old = SelectObject(mem, bitmap);
  const RECT all{0, 0, w->textWidth, w->textHeight};
  FillRect(mem, &all, red);
  EXPECT_EQ(PaintWrxBackground(w, mem), 1);
  EXPECT_EQ(GetPixel(mem, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mem, 30, 5), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 100, 60), RGB(255, 255, 255));
  EXPECT_TRUE(EqualRect(&w->textRect, &textRect));
  EXPECT_EQ(w->hOffset, 15);
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  w->hOffset = 0;
  // A text area too large for any bitmap: nothing is drawn.
  const int32_t width = w->textWidth, height = w->textHeight;
  w->textWidth = w->textHeight = 1 << 20;
  redWindow();
  EXPECT_EQ(PaintWrxBackground(w, w->dc), 0);
  GdiFlush();
  EXPECT_EQ(CaptureClient(hwnd).At(text.left + 5, text.top + 5), kRed);
  w->textWidth = width, w->textHeight = height;
  DeleteObject(red);
}
