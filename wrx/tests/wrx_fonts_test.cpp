// The font table, its compaction, and the font cache shared by all windows.
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include "wrx/wrx_styles.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

class WrxFontsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRecords(); }
  void TearDown() override { EXPECT_TRUE(g_boxes.empty()); }
};

int AddFont(HWND hwnd, int size, DWORD style = 0, int keepMatching = 1) {
  return SetWrxFont(hwnd, -1, keepMatching, "Arial", size, style, 0, 0xFFFFFF, 0, 0);
}

}  // namespace

TEST_F(WrxFontsTest, EqualRequestsShareAnIdAndStylesToggleCleanly) {
  HWND hwnd = CreateFromText("plain text here\r\n");
  const int bold = AddFont(hwnd, 12, 2);
  EXPECT_EQ(AddFont(hwnd, 12, 2), bold) << "an equal entry is found, not added";
  EXPECT_NE(AddFont(hwnd, 12, 2, 0), bold) << "without matching a new entry is made";
  EXPECT_EQ(SetWrxFont(hwnd, WRX_MAXFONTS, 1, "Arial", 12, 0, 0, 0, 0, 0), -1);

  SelectWrxText(hwnd, 0, 0, 0, 5, 0);
  ASSERT_EQ(WrxSetCharStyle(hwnd, 2, 1, 0), 1);
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 0), bold) << "bold on existing bold text reuses its id";
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 6), 0);
  ASSERT_EQ(WrxSetCharStyle(hwnd, 32, 1, 0), 1);  // subscript
  ASSERT_EQ(WrxSetCharStyle(hwnd, 16, 1, 0), 1);  // superscript clears it
  DWORD style = 0;
  GetWrxFontInfo(hwnd, GetWrxCharFont(hwnd, 0, 1), nullptr, nullptr, &style);
  EXPECT_EQ(style, DWORD(2 | 16));
  ASSERT_EQ(SetWrxPointSize(hwnd, 20, 0), 1);
  ASSERT_EQ(SetWrxFontFace(hwnd, "Courier New", 0), 1);
  char face[32];
  int size = 0;
  GetWrxFontInfo(hwnd, GetWrxCharFont(hwnd, 0, 4), face, &size, &style);
  EXPECT_STREQ(face, "Courier New");
  EXPECT_EQ(size, 20);
  EXPECT_EQ(style, DWORD(2 | 16));
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 5), 0) << "the block ends before column 5";

  // Without a block the change goes to the font of the next typed
  // character, which starts from the font at the cursor.
  DeselectWrxText(hwnd, 0);
  SetWrxCursorPos(hwnd, 0, 8, 0);
  WrxSetCharStyle(hwnd, 4, 1, 0);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_GE(w->inputFont, 0);
  EXPECT_EQ(w->fonts[w->inputFont].style, DWORD(4));
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 8), 0) << "the text itself is unchanged";
  CloseWrx(hwnd, 0);
}

TEST_F(WrxFontsTest, MeasuresSuperscriptSmallerAndHiddenTextAsNothing) {
  HWND hwnd = CreateFromText("x\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  const int normal = AddFont(hwnd, 10);
  const int super = AddFont(hwnd, 10, 16);
  const int hidden = AddFont(hwnd, 10, 64);
  EXPECT_GT(w->fonts[normal].widths['W'], 0);
  EXPECT_LT(w->fonts[super].lineHeight, w->fonts[normal].lineHeight);
  EXPECT_EQ(w->fonts[hidden].widths['W'], 0);
  EXPECT_EQ(w->fonts[hidden].lineHeight, 0);
  EXPECT_EQ(w->fonts[normal].widths[WRX_PARAEND], w->fonts[normal].widths[182]);
  // Metric-compatible faces: Arial is wider than Courier New for 'W' but
  // narrower for 'i' at the same size.
  const int mono = SetWrxFont(hwnd, -1, 1, "Courier New", 10, 0, 0, 0xFFFFFF, 0, 0);
  EXPECT_EQ(w->fonts[mono].widths['i'], w->fonts[mono].widths['W']);
  EXPECT_LT(w->fonts[normal].widths['i'], w->fonts[normal].widths['W']);
  CloseWrx(hwnd, 0);
}

TEST_F(WrxFontsTest, TheTableCompactsAtTheTwoHundredAndFiftyFourthFont) {
  HWND hwnd = CreateFromText("abc\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  // 252 distinct fonts; the text uses two of them, and 5 is defined twice.
  std::vector<int> ids;
  for (int i = 1; i < WRX_MAXFONTS; ++i) ids.push_back(AddFont(hwnd, i + 4, 0, 0));
  ASSERT_EQ(w->fontCount, WRX_MAXFONTS);
  const int duplicate = SetWrxFont(hwnd, 200, 0, "Arial", 5 + 4, 0, 0, 0xFFFFFF, 0, 0);  // same as id 5
  ASSERT_EQ(duplicate, 200);
  unsigned char used[3] = {uint8_t(ids[9]), 200, uint8_t(ids[9])};
  ASSERT_EQ(SetWrxLine(hwnd, 0, "abc", used), 1);
  const int next = AddFont(hwnd, 400);
  ASSERT_GT(next, 0);
  EXPECT_EQ(w->fontCount, WRX_MAXFONTS);
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 0), ids[9]);
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 1), 5) << "a duplicate is folded into its first id";
  int inUse = 0;
  for (int id = 0; id < w->fontCount; ++id) inUse += w->fonts[id].inUse != 0;
  EXPECT_EQ(inUse, 4) << "default, the two used, and the new one";

  // All 253 distinct and used: nothing can be freed.
  std::string text(WRX_MAXFONTS, 'x');
  std::vector<unsigned char> all(WRX_MAXFONTS);
  for (int i = 0; i < WRX_MAXFONTS - inUse; ++i) ASSERT_GE(AddFont(hwnd, 600 + i, 0, 0), 0);
  for (int id = 0; id < WRX_MAXFONTS; ++id) all[size_t(id)] = uint8_t(id);
  ASSERT_EQ(SetWrxLine(hwnd, 0, text.c_str(), all.data()), 1);
  EXPECT_EQ(AddFont(hwnd, 999), -1);
  EXPECT_EQ(GetWrxLastError(nullptr, 0), 106);
  CloseWrx(hwnd, 0);
}

TEST_F(WrxFontsTest, TwoWindowsShareOneCachedFont) {
  HWND a = CreateFromText("a\r\n");
  HWND b = CreateFromText("b\r\n");
  WrxWindow* wa = GetWrxWindow(a);
  WrxWindow* wb = GetWrxWindow(b);
  ASSERT_GE(wa->fonts[0].cacheIndex, 0);
  EXPECT_EQ(wa->fonts[0].cacheIndex, wb->fonts[0].cacheIndex);
  EXPECT_EQ(wa->fonts[0].font, wb->fonts[0].font);
  const int index = wa->fonts[0].cacheIndex;
  const int uses = FontCacheUseCount(index);
  EXPECT_GE(uses, 2);
  const int entries = FontCacheEntries();
  const int fa = AddFont(a, 17, 4);
  const int fb = AddFont(b, 17, 4);
  EXPECT_EQ(wa->fonts[fa].font, wb->fonts[fb].font);
  EXPECT_EQ(FontCacheEntries(), entries + 1);
  CloseWrx(a, 0);
  EXPECT_EQ(FontCacheUseCount(index), uses - 1);
  CloseWrx(b, 0);
}

namespace {

// The colour dialog answered by the test: what the control asked, and the
// colour (or a cancel) it gets back.
struct ColourAnswer {
  CHOOSECOLORA asked{};
  COLORREF custom[16] = {};
  bool choose = true;
  COLORREF colour = 0;
  int calls = 0;
} g_colour;

BOOL WINAPI AnswerColour(CHOOSECOLORA* request) {
  g_colour.asked = *request;
  memcpy(g_colour.custom, request->lpCustColors, sizeof g_colour.custom);
  ++g_colour.calls;
  if (g_colour.choose) request->rgbResult = g_colour.colour;
  return g_colour.choose ? TRUE : FALSE;
}

class WrxColourTest : public WrxFontsTest {
 protected:
  void SetUp() override {
    WrxFontsTest::SetUp();
    g_colour = ColourAnswer{};
    g_wrxColourHooks.chooseColor = AnswerColour;
  }
  void TearDown() override {
    g_wrxColourHooks = kDefaultWrxColourHooks;
    WrxFontsTest::TearDown();
  }
};

}  // namespace

// Commands 654 and 711 as the menu sends them: the dialog opens on the
// colour at the cursor with grey custom colours, and the answer colours the
// highlighted word only, in its text or its background; a cancel changes
// nothing. The saved RTF carries the colour in its table and on the word.
TEST_F(WrxColourTest, TheColourCommandsColourTheHighlightedWord) {
  struct Case {
    const char* name;
    int command;
    bool choose;
  };
  const Case cases[] = {{"text colour", WRX_CMD_TEXTCOLOUR, true},
                        {"background", WRX_CMD_BACKCOLOUR, true},
                        {"cancelled", WRX_CMD_TEXTCOLOUR, false}};
  for (const Case& c : cases) {
    HWND hwnd = CreateFromText("one red word\r\n");
    WrxWindow* w = GetWrxWindow(hwnd);
    const int blue = SetWrxFont(hwnd, -1, 1, w->fonts[0].face, w->fonts[0].pointSize, 0, RGB(0, 0, 200),
                                w->fonts[0].backColor, 0, 0);
    const std::string text = "one red word";
    std::vector<unsigned char> fontIds(text.size() + 1, 0);
    for (int col = 4; col <= 7; ++col) fontIds[size_t(col)] = uint8_t(blue);  // "red " starts in blue
    SetWrxLine(hwnd, 0, text.c_str(), fontIds.data());
    SelectWrxText(hwnd, 0, 4, 0, 7, 0);
    w->curCol = 5;  // the cursor inside the word
    const long before = w->modified;
    g_colour.choose = c.choose;
    g_colour.colour = RGB(200, 30, 40);
    SendMessageA(hwnd, WM_COMMAND, WPARAM(c.command), 0);
    ASSERT_EQ(g_colour.calls, 1) << c.name;
    EXPECT_EQ(g_colour.asked.hwndOwner, hwnd) << c.name;
    EXPECT_EQ(g_colour.asked.Flags, DWORD(CC_RGBINIT | CC_PREVENTFULLOPEN)) << c.name;
    EXPECT_EQ(g_colour.asked.lStructSize, DWORD(sizeof(CHOOSECOLORA))) << c.name;
    EXPECT_EQ(g_colour.custom[0], RGB(15, 15, 15)) << c.name;
    EXPECT_EQ(g_colour.custom[7], RGB(127, 127, 127)) << c.name;
    EXPECT_EQ(g_colour.custom[15], RGB(255, 255, 255)) << c.name;
    if (c.command == WRX_CMD_TEXTCOLOUR) {
      EXPECT_EQ(g_colour.asked.rgbResult, RGB(0, 0, 200)) << c.name << ": the colour at the cursor";
    }
    for (int col = 0; col < int(text.size()); ++col) {
      COLORREF fore = 0, back = 0;
      GetWrxFontColors(hwnd, GetWrxCharFont(hwnd, 0, col), &fore, &back);
      const bool inWord = col >= 4 && col < 7;
      const COLORREF wasFore = col >= 4 && col <= 7 ? RGB(0, 0, 200) : w->fonts[0].textColor;
      if (c.choose && inWord && c.command == WRX_CMD_TEXTCOLOUR) {
        EXPECT_EQ(fore, RGB(200, 30, 40)) << c.name << " " << col;
      } else if (c.choose && inWord && c.command == WRX_CMD_BACKCOLOUR) {
        EXPECT_EQ(back, RGB(200, 30, 40)) << c.name << " " << col;
        EXPECT_EQ(fore, wasFore) << c.name << " " << col;
      } else {
        EXPECT_EQ(fore, wasFore) << c.name << " " << col;
        EXPECT_EQ(back, w->fonts[0].backColor) << c.name << " " << col;
      }
    }
    EXPECT_EQ(w->modified != before, c.choose) << c.name;
    std::string rtf;
    ASSERT_TRUE(RtfDocumentBytes(w, 0, rtf));
    const bool inTable = rtf.find("\\red200\\green30\\blue40") != std::string::npos;
    EXPECT_EQ(inTable, c.choose) << c.name << "\n" << rtf;
    DestroyWindow(hwnd);
    g_colour = ColourAnswer{};
  }
}

// With nothing highlighted the colour goes to what is typed next; while a
// style is edited, to the style; a picture keeps its id.
TEST_F(WrxColourTest, ColoursGoToTheInputFontTheEditedStyleAndNeverToPictures) {
  HWND hwnd = CreateFromText("abc\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  SetWrxCursorPos(hwnd, 0, 1, 0);
  ASSERT_EQ(SetWrxColor(hwnd, RGB(1, 2, 3), 0), 1);
  ASSERT_GE(w->inputFont, 0);
  EXPECT_EQ(w->fonts[w->inputFont].textColor, RGB(1, 2, 3));
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 1), 0) << "the text itself keeps its colour";
  ASSERT_EQ(SetWrxBkColor(hwnd, RGB(9, 8, 7), 0), 1);
  EXPECT_EQ(w->fonts[w->inputFont].backColor, RGB(9, 8, 7));
  EXPECT_EQ(w->fonts[w->inputFont].textColor, RGB(1, 2, 3)) << "the background keeps the text colour";

  const int item = EditStyleParam(hwnd, 1, "Shouting", 1, 1, 0);
  ASSERT_GE(item, 2);
  ASSERT_EQ(w->editStyle, item);
  const COLORREF styleColour = COLORREF(GetStyle(w, item).textColor);
  g_colour.colour = RGB(0, 128, 0);
  ASSERT_EQ(ChooseWrxColor(w, 1), 1);
  EXPECT_EQ(GetStyle(w, item).textColor, int32_t(RGB(0, 128, 0)));
  EXPECT_EQ(g_colour.asked.rgbResult, styleColour) << "the style's own colour is offered";
  EditStyleParam(hwnd, 0, nullptr, 0, 0, 0);
  g_boxes.clear();

  const int pict = SetWrxFont(hwnd, -1, 0, "Arial", 12, wrxfmt::kPictureStyle, 0, 0xFFFFFF, 0, 0);
  ASSERT_GT(pict, 0);
  const unsigned char ids[] = {0, uint8_t(pict), 0, 0};
  SetWrxLine(hwnd, 0, "a_c", ids);
  SelectWrxText(hwnd, 0, 0, 0, 3, 0);
  ASSERT_EQ(SetWrxColor(hwnd, RGB(50, 60, 70), 0), 1);
  EXPECT_EQ(GetWrxCharFont(hwnd, 0, 1), pict);
  COLORREF fore = 0;
  GetWrxFontColors(hwnd, GetWrxCharFont(hwnd, 0, 2), &fore, nullptr);
  EXPECT_EQ(fore, RGB(50, 60, 70));
  DestroyWindow(hwnd);
}

// A face's character set as the device offers it: a face found brings its
// pitch and whether it scales; one on no device is a symbol face by its
// name, else plain text on the window's own device and unknown on another.
TEST_F(WrxFontsTest, AFacesCharacterSetComesFromTheDeviceThatOffersIt) {
  HWND hwnd = CreateFromText("text\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  HDC other = CreateCompatibleDC(nullptr);
  struct Case {
    const char* face;
    bool ownDevice;
    int charSet;  // -1: as found
    bool found;
  } cases[] = {
      {"Arial", true, -1, true},
      {"No Such Face Anywhere", true, 0, false},
      {"No Such Face Anywhere", false, 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    int pitch = -1, scalable = -1;
    const int set = GetFontCharSet(w, c.ownDevice ? w->dc : other, c.face, &pitch, &scalable);
    if (c.charSet >= 0) {
      EXPECT_EQ(set, c.charSet);
    }
    EXPECT_EQ(scalable, c.found ? 1 : 0);
    EXPECT_EQ(pitch != 0, c.found);
  }
  int pitch = 0, scalable = 0;
  EXPECT_EQ(GetFontCharSet(w, other, "Symbol", &pitch, &scalable), SYMBOL_CHARSET) << "found or named";
  DeleteDC(other);
  CloseWrx(hwnd, 0);
}

TEST_F(WrxFontsTest, AFaceTooLongForItsEntryEndsBeforeThePitchByte) {
  HWND hwnd = CreateFromText("text\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  const std::string longFace(31, 'F');  // the longest name a LOGFONT holds
  const int id = SetWrxFont(hwnd, -1, 1, longFace.c_str(), 12, 0, 0, 0xFFFFFF, 0, 0);
  ASSERT_GE(id, 0);
  const WrxFont& f = w->fonts[id];
  EXPECT_NE(memchr(f.face, 0, 31), nullptr) << "the name ends before the pitch-and-family byte";
  EXPECT_EQ(std::string(f.face), longFace.substr(0, 30));
  EXPECT_EQ(SetWrxFont(hwnd, -1, 1, longFace.c_str(), 12, 0, 0, 0xFFFFFF, 0, 0), id) << "and the same request finds it";
  CloseWrx(hwnd, 0);
}

// Deleted text that undo may bring back keeps its font through a
// compaction: the id it holds is neither freed nor handed to another font.
TEST_F(WrxFontsTest, UndoBringsTextBackInItsFontAfterTheTableCompacted) {
  HWND hwnd = CreateFromText("abc\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  const int big = AddFont(hwnd, 30);
  unsigned char ids[3] = {0, uint8_t(big), 0};
  ASSERT_EQ(SetWrxLine(hwnd, 0, "abc", ids), 1);
  ASSERT_EQ(SetWrxCursorPos(hwnd, 0, 1, 0), 1);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);
  ASSERT_EQ(LineText(hwnd, 0), "ac");
  // No line shows `big` now; the table fills and compacts.
  for (int size = 100; w->fontCount < WRX_MAXFONTS; ++size) ASSERT_GE(AddFont(hwnd, size, 0, 0), 0);
  ASSERT_GT(AddFont(hwnd, 400), 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  ASSERT_EQ(LineText(hwnd, 0), "abc");
  int size = 0;
  ASSERT_EQ(GetWrxFontInfo(hwnd, GetWrxCharFont(hwnd, 0, 1), nullptr, &size, nullptr), 1);
  EXPECT_EQ(size, 30);
  SetWrxModify(hwnd, 0);
  CloseWrx(hwnd, 0);
}

TEST_F(WrxFontsTest, AFontThatCannotBeMadeIsNamedByFaceAndSize) {
  HWND hwnd = CreateFromText("abc\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  const int id = AddFont(hwnd, 13);
  unsigned char used[3] = {uint8_t(id), uint8_t(id), 0};
  ASSERT_EQ(SetWrxLine(hwnd, 0, "abc", used), 1);
  // Its widths must be allocated again, and that allocation fails.
  free(w->fonts[id].widths);
  w->fonts[id].widths = nullptr;
  WrxFailAllocationsAfter(0);
  ZoomParam(hwnd, 150);
  WrxFailAllocationsAfter(-1);
  bool named = false;
  for (size_t i = 0; i < g_errors.size(); ++i)
    named |= g_errors[i] == 42 && g_routines[i] == "Font: Arial, Point Size: 13";
  EXPECT_TRUE(named);
  g_boxes.clear();
  CloseWrx(hwnd, 0);
}

// The font the next typed character takes: the text it continues, but never
// a format that would hide it, number it, protect it or make it part of a
// footnote's mark while the character at the cursor is none of those.
TEST_F(WrxFontsTest, TheInputFontContinuesTheTextButNotItsInvisibleOrProtectedFormats) {
  HWND hwnd = CreateFromText("abcdef\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  const int bold = AddFont(hwnd, 12, 2);
  const int hidden = AddFont(hwnd, 12, 64);
  const int note = AddFont(hwnd, 12, 0x800);
  const int protect = AddFont(hwnd, 12, 0x200);
  const int mark = AddFont(hwnd, 12, 0x400);
  const int number = SetWrxFont(hwnd, -1, 1, "Arial", 12, 0, 0, 0xFFFFFF, 1, 0);
  ASSERT_EQ(WrxRewrap(hwnd), 1);
  // Each case: the font of the character before the cursor (column 1), of
  // the one at it (column 2), and the font the next character takes.
  struct Case {
    const char* name;
    int before, at, want;
  } cases[] = {
      {"plain text continues", bold, 0, bold},
      {"hidden text not shown", hidden, 0, 0},
      {"footnote text not shown", note, bold, bold},
      {"protected text", protect, bold, bold},
      {"protected on both sides", protect, protect, protect},
      {"page-number text", number, 0, 0},
      {"a footnote's first mark character", mark, bold, bold},
      {"a mark before footnote text", mark, note, 0},
  };
  for (const Case& c : cases) {
    uint8_t* ids = OpenFontCodes(w, 0);
    ASSERT_NE(ids, nullptr);
    ids[0] = ids[1] = uint8_t(c.before);
    ids[2] = ids[3] = uint8_t(c.at);
    CloseFontCodes(w, 0);
    w->inputFont = -1;
    w->hilight = 0;
    w->curLine = 0, w->curCol = 2;
    EXPECT_EQ(GetCurrentFont(w), c.want) << c.name;
  }

  // A font chosen for the next character stays, hidden or not, so that the
  // hidden-text command given twice turns hidden text off again.
  w->inputFont = -1;
  w->curCol = 2;
  SendMessageA(hwnd, WM_COMMAND, 687, 0);
  ASSERT_GE(w->inputFont, 0);
  EXPECT_EQ(GetCurrentFont(w), w->inputFont);
  EXPECT_TRUE(w->fonts[w->inputFont].style & 64);
  SendMessageA(hwnd, WM_COMMAND, 687, 0);
  ASSERT_GE(w->inputFont, 0);
  EXPECT_FALSE(w->fonts[w->inputFont].style & 64) << "the second command turns it off";

  // At the start of a wrapped line the text goes on from the line above.
  HWND wrapped = CreateFromText("aaaa bbbb cccc\r\n", WRX_WORDWRAP);
  WrxWindow* v = GetWrxWindow(wrapped);
  for (int ch = 0; ch < 256; ++ch) v->fonts[0].widths[ch] = 10;
  v->resX = 96;
  v->textRect = RECT{0, 0, 100, 400};
  const int italic = AddFont(wrapped, 12, 4);
  ASSERT_EQ(WrxRewrap(wrapped), 1);
  ASSERT_GE(v->lineCount, 2);
  uint8_t* ids = OpenFontCodes(v, 0);
  ASSERT_NE(ids, nullptr);
  for (int32_t col = 0; col < v->lines[0]->length; ++col) ids[col] = uint8_t(italic);
  CloseFontCodes(v, 0);
  v->inputFont = -1;
  v->curLine = 1, v->curCol = 0;
  EXPECT_EQ(GetCurrentFont(v), italic);
  CloseWrx(wrapped, 0);
  CloseWrx(hwnd, 0);
}

// A new default font is the default paragraph style's font too; redefining a
// font tells the host to refresh its status line.
TEST_F(WrxFontsTest, TheDefaultFontIsTheNormalStylesAndAFontChangeRefreshesTheStatus) {
  HWND hwnd = CreateFromText("words\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  EnsureDefaultStyles(w);
  ASSERT_EQ(SetWrxDefaultFont(hwnd, "Courier New", 14, 2, 0, 0), 1);
  const wrxstyle::WrxStyle normal = GetStyle(w, 0);
  EXPECT_STREQ(normal.face, "Courier New");
  EXPECT_EQ(normal.pointSize, 14);
  EXPECT_EQ(normal.style, 2);

  g_notices.clear();
  ASSERT_GE(SetWrxFont(hwnd, 3, 0, "Arial", 9, 0, 0, 0xFFFFFF, 0, 0), 0);
  ASSERT_GE(SetWrxFont(hwnd, -1, 0, "Arial", 11, 0, 0, 0xFFFFFF, 0, 0), 0);
  int status = 0;
  for (const Notice& n : g_notices) status += n.code == WRXN_STATUS;
  EXPECT_EQ(status, 2);
  CloseWrx(hwnd, 0);
}

// Fonts made while the preview shows are outline fonts, which its mapping of
// printer pixels onto the window can scale.
TEST_F(WrxFontsTest, ThePreviewsFontsAreOutlineFonts) {
  HWND hwnd = CreateFromText("words\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  const int id = AddFont(hwnd, 13, 2);
  struct Case {
    int preview;
    BYTE precision;
  } cases[] = {{0, OUT_DEFAULT_PRECIS}, {1, OUT_TT_ONLY_PRECIS}};
  for (const Case& c : cases) {
    w->preview = c.preview;
    ASSERT_EQ(CreateOneFont(w, w->dc, id, 1), 1);
    LOGFONTA lf{};
    ASSERT_NE(GetObjectA(w->fonts[id].font, sizeof lf, &lf), 0);
    EXPECT_EQ(lf.lfOutPrecision, c.precision) << c.preview;
  }
  w->preview = 0;
  CreateOneFont(w, w->dc, id, 1);
  CloseWrx(hwnd, 0);
}

// A colour chosen with nothing highlighted is a change of the document (the
// close question asks about it) though the text keeps its colour; the next
// character typed takes it.
TEST_F(WrxColourTest, AColourForWhatIsTypedNextCountsAsAChange) {
  struct Case {
    const char* name;
    int command;
  };
  const Case cases[] = {{"text colour", WRX_CMD_TEXTCOLOUR}, {"background", WRX_CMD_BACKCOLOUR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = CreateFromText("abc\r\n");
    WrxWindow* w = GetWrxWindow(hwnd);
    SetWrxCursorPos(hwnd, 0, 3, 0);
    const long before = w->modified;
    g_colour.choose = true;
    g_colour.colour = RGB(200, 30, 40);
    SendMessageA(hwnd, WM_COMMAND, WPARAM(c.command), 0);
    ASSERT_EQ(g_colour.calls, 1);
    EXPECT_GT(w->modified, before);
    for (int col = 0; col < 3; ++col) EXPECT_EQ(GetWrxCharFont(hwnd, 0, col), 0) << col;
    SendMessageA(hwnd, WM_CHAR, WPARAM('d'), 0);
    COLORREF fore = 0, back = 0;
    GetWrxFontColors(hwnd, GetWrxCharFont(hwnd, 0, 3), &fore, &back);
    EXPECT_EQ(c.command == WRX_CMD_TEXTCOLOUR ? fore : back, RGB(200, 30, 40));
    CloseWrx(hwnd, 0);
    g_colour = ColourAnswer{};
  }
}

// An entry taken over by another face forgets the pitch and family of the
// face it held, which the saved document names in its font table.
TEST_F(WrxFontsTest, AnEntryTakenOverByAnotherFaceHasThatFacesFamily) {
  HWND hwnd = CreateFromText("text\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_GE(SetWrxFont(hwnd, 5, 1, "Courier New", 12, 0, 0, 0xFFFFFF, 0, 0), 0);
  ASSERT_GE(SetWrxFont(hwnd, 6, 1, "Arial", 12, 0, 0, 0xFFFFFF, 0, 0), 0);
  const char courier = w->fonts[5].face[31], arial = w->fonts[6].face[31];
  ASSERT_NE(courier, arial) << "the two faces differ in pitch or family here";
  ASSERT_GE(SetWrxFont(hwnd, 5, 1, "Arial", 12, 0, 0, 0xFFFFFF, 0, 0), 0);
  EXPECT_EQ(w->fonts[5].face[31], arial);
  CloseWrx(hwnd, 0);
}
