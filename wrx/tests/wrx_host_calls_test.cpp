// Host calls the HTML reader and other hosts build on: paragraph records,
// pictures from files and memory, embedded controls, object characters and
// text by absolute position.
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

class WrxHostCallsTest : public WrxHostTest {};

// A 24-bit BMP of the given size, every pixel the same colour.
std::string Bmp24(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  // The row stride comes from wrxdib::RowBytes; any padding bytes at the end of a row stay zero
  // because the string is created zero-filled.
  const size_t row = wrxdib::RowBytes(width, 24);
  std::string f(14 + 40 + row * size_t(height), '\0');
  auto* p = reinterpret_cast<uint8_t*>(&f[0]);
  p[0] = 'B', p[1] = 'M';
  wrxdib::Put32(p + 2, uint32_t(f.size()));
  // Pixel data starts at offset 54, right after both headers (14 + 40); offsets 2, 10, 14, 18, 22,
  // 26 and 28 hold the file size, data offset, header size, width, height, planes and bit count.
  wrxdib::Put32(p + 10, 54);
  wrxdib::Put32(p + 14, 40);
  wrxdib::Put32(p + 18, uint32_t(width));
  wrxdib::Put32(p + 22, uint32_t(height));
  wrxdib::Put16(p + 26, 1);
  wrxdib::Put16(p + 28, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = p + 54 + size_t(y) * row + size_t(x) * 3;
      // BMP pixels are stored blue, green, red, so the arguments are written in reverse order.
      px[0] = b, px[1] = g, px[2] = r;
    }
  return f;
}

// Returns the per-character id bytes of one line, which are the font or object entry ids, or an
// empty vector when GetWrxLine reports failure with a negative count.
std::vector<uint8_t> LineIds(HWND hwnd, long line) {
  unsigned char ids[2100];
  const int n = GetWrxLine(hwnd, line, nullptr, 0, ids, sizeof ids);
  return n < 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(ids, ids + n);
}

}  // namespace

// SetWrxParaFmt's third argument decides sharing: with 1, an identical existing record is reused;
// with 0, a new one is always appended.
TEST_F(WrxHostCallsTest, ParagraphRecordsAreWrittenSharedOrAddedOnRequest) {
  HWND hwnd = CreateFromText("one\r\ntwo\r\n", WRX_WORDWRAP);
  windows_.push_back(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  const size_t before = w->paras.size();
  const int a = SetWrxParaFmt(hwnd, -1, 1, 600, 0, -300, 0, 0, 0x2000, 0, 0, 0, 0, 0, PF_CENTRED);
  ASSERT_GE(a, 1);
  EXPECT_EQ(SetWrxParaFmt(hwnd, -1, 1, 600, 0, -300, 0, 0, 0x2000, 0, 0, 0, 0, 0, PF_CENTRED), a) << "shared";
  const int b = SetWrxParaFmt(hwnd, -1, 0, 600, 0, -300, 0, 0, 0x2000, 0, 0, 0, 0, 0, PF_CENTRED);
  EXPECT_NE(b, a) << "share off always adds";
  // Only the first call and the share-off call add records, so the table grows by exactly two.
  EXPECT_EQ(w->paras.size(), before + 2);
  // A border above or below gets room for its line.
  const int boxed = SetWrxParaFmt(hwnd, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -15, PF_BORDERTOP | PF_BORDERBOTTOM);
  EXPECT_EQ(w->paras[size_t(boxed)].spaceBefore, 60);
  EXPECT_EQ(w->paras[size_t(boxed)].spaceAfter, 40);
  // An explicit id clears the records below it and writes exactly that one.
  EXPECT_EQ(SetWrxParaFmt(hwnd, 20, 1, 100, 200, 0, 0, 0, 0, 12000, 0, 0, 0, 0, PF_RIGHT), 20);
  ASSERT_EQ(w->paras.size(), 21u);
  EXPECT_EQ(w->paras[19].flags, 0);
  EXPECT_EQ(w->paras[20].rightIndent, 200);
  // The tenth argument was 12000, but shading is expected to read back as 10000.
  EXPECT_EQ(w->paras[20].shading, 10000);
  EXPECT_EQ(SetWrxParaFmt(hwnd, 5000, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1) << "beyond the capacity";
  EXPECT_EQ(SetWrxParaFmt(nullptr, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1);
}

TEST_F(WrxHostCallsTest, BitmapFilesBecomePictureCharactersWithTheirSizes) {
  const std::string dir = TempDir();
  const std::string good = dir + "\\red.bmp", lying = dir + "\\lying.bmp";
  WriteFileBytes(good, Bmp24(30, 20, 255, 0, 0));
  std::string bad = Bmp24(30, 20, 255, 0, 0);
  wrxdib::Put32(reinterpret_cast<uint8_t*>(&bad[22]), 5000);  // claims 5000 rows
  WriteFileBytes(lying, bad);
  HWND hwnd = CreateFromText("ab\r\n");
  windows_.push_back(hwnd);
  SetWrxCursorPos(hwnd, 0, 1, 0);
  // Inserts at the cursor (column 1 of "ab"), so the picture character lands between the letters;
  // LineText shows an object character as '_'.
  const int id = WrxPictureFromFile(hwnd, good.c_str(), 0, 1);
  ASSERT_GT(id, 0);
  EXPECT_EQ(LineText(hwnd, 0), "a_b");
  EXPECT_EQ(LineIds(hwnd, 0)[1], id);
  DWORD flags = 0;
  int align = -1, aux = -1;
  ASSERT_TRUE(GetWrxPictInfo(hwnd, id, &flags, nullptr, &align, &aux));
  EXPECT_TRUE(flags & 128);
  WrxWindow* w = GetWrxWindow(hwnd);
  // The picture's 20-pixel height goes to points and back at the window's vertical resolution, so
  // rounding matches; at 96 dpi, 20*72/96 = 15 points and 15*96/72 = 20 pixels.
  EXPECT_EQ(w->fonts[id].lineHeight, MulDiv(MulDiv(20, 72, w->resY), w->resY, 72));
  EXPECT_TRUE(SetWrxPictInfo(hwnd, id, 128 | 0x4000, 1, 7));
  ASSERT_TRUE(GetWrxPictInfo(hwnd, id, &flags, nullptr, &align, &aux));
  EXPECT_EQ(flags, DWORD(128 | 0x4000));
  EXPECT_EQ(align, 1);
  EXPECT_EQ(aux, 7);
  // With flag 0x4000 and align 1 set just above, the base line is expected at half the line
  // height.
  EXPECT_EQ(w->fonts[id].baseLine, w->fonts[id].lineHeight / 2) << "centred on the base line";
  char name[MAX_PATH] = "x";
  // Mode 0 stores the linked file name; mode 1 reads it back into name, overwriting its "x".
  EXPECT_TRUE(WrxPictLinkFile(hwnd, id, 0, const_cast<char*>(good.c_str())));
  EXPECT_TRUE(WrxPictLinkFile(hwnd, id, 1, name));
  EXPECT_EQ(std::string(name), good);
  // A header that claims more than the file holds fails cleanly.
  SetWrxFlags(hwnd, WRXF_SILENT);
  EXPECT_EQ(WrxPictureFromFile(hwnd, lying.c_str(), 0, 1), 0);
  EXPECT_EQ(g_errors.back(), 1);
  EXPECT_EQ(LineText(hwnd, 0), "a_b");
  // A text font is no object.
  EXPECT_EQ(WrxInsertObjectId(hwnd, 0, 0), 0);
  const int32_t before = w->modified;
  WrxRefreshWindow(hwnd, 0);  // a repaint closes the steps before as one undo group
  // Placing the same picture entry again adds a second object character next to the first.
  EXPECT_EQ(WrxInsertObjectId(hwnd, id, 0), 1);
  EXPECT_EQ(LineText(hwnd, 0), "a__b");
  EXPECT_GT(w->modified, before) << "the document changed";
  // The placed object is one step of undo.
  ASSERT_EQ(Undo(w), 1);
  EXPECT_EQ(LineText(hwnd, 0), "a_b");
  DeleteFileA(good.c_str());
  DeleteFileA(lying.c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST_F(WrxHostCallsTest, PackedDibsPasteFromAHandleAndLyingOnesFail) {
  HWND hwnd = CreateFromText("x\r\n");
  windows_.push_back(hwnd);
  SetWrxFlags(hwnd, WRXF_SILENT);
  const std::string bmp = Bmp24(8, 4, 0, 0, 255);
  // A packed DIB is the BMP without its 14-byte file header: the info header followed directly by
  // the pixels.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bmp.size() - 14);
  memcpy(GlobalLock(h), bmp.data() + 14, bmp.size() - 14);
  GlobalUnlock(h);
  // The fourth argument 0 only creates the picture entry; no character is placed in the text.
  const int id = WrxPastePicture(hwnd, CF_DIB, h, 0, 0, 0);
  EXPECT_GT(id, 0);
  EXPECT_EQ(LineText(hwnd, 0), "x") << "insert 0 only makes the picture";
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  // Offset 8 of the info header is the height; 100000 rows is far more than the handle holds, so
  // the paste must fail with code 11.
  wrxdib::Put32(p + 8, 100000);
  GlobalUnlock(h);
  EXPECT_EQ(WrxPastePicture(hwnd, CF_DIB, h, 0, 0, 0), 0);
  EXPECT_EQ(g_errors.back(), 11);
  GlobalFree(h);
}

TEST_F(WrxHostCallsTest, EmbeddedControlsAreChildWindowsCarryingTheirId) {
  HWND hwnd = CreateFromText("field: \r\n");
  windows_.push_back(hwnd);
  SetWrxCursorPos(hwnd, 0, 7, 0);
  // 2000 is the child window id, which GetDlgItem finds below and which GetWrxPictInfo returns as
  // aux.
  const int id = WrxInsertControl(hwnd, "Edit", 0x10800080, 2880, 400, 0, 2000, 1);
  ASSERT_GT(id, 0);
  HWND edit = GetDlgItem(hwnd, 2000);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetWrxControlWindow(hwnd, id), edit);
  EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & WS_CHILD);
  // The control record keeps the style it was made with: visibility and frame
  // bits removed, a border kept.
  const auto& info = GetWrxWindow(hwnd)->fonts[id].pict->info;
  // The control record is 68 bytes, with the stored style at offset 60 and the child id at offset
  // 64.
  ASSERT_EQ(info.size(), 68u);
  EXPECT_EQ(wrxdib::Get32(info.data() + 60), 0x44800080u);
  EXPECT_EQ(wrxdib::Get32(info.data() + 64), 2000u);
  int aux = 0;
  ASSERT_TRUE(GetWrxPictInfo(hwnd, id, nullptr, nullptr, nullptr, &aux));
  EXPECT_EQ(aux, 2000);
  EXPECT_EQ(LineText(hwnd, 0), "field: _");
  SetWrxFlags(hwnd, WRXF_SILENT);
  // An unknown window class makes creation fail with code 22, and no character is left in the
  // line.
  EXPECT_EQ(WrxInsertControl(hwnd, "NoSuchClassHere", 0, 100, 100, 0, 2001, 1), 0);
  EXPECT_EQ(g_errors.back(), 22);
  EXPECT_EQ(LineText(hwnd, 0), "field: _");
}

namespace {
int g_objectBeeps = 0;
// Installed as the beep hook so the test can count refusals instead of sounding them.
void CountObjectBeep(UINT) { ++g_objectBeeps; }
// Same packed-DIB construction as in the earlier paste test: the file header is dropped and the
// rest copied into a movable global block.
HGLOBAL PackedDib(const std::string& bmp) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bmp.size() - 14);
  memcpy(GlobalLock(h), bmp.data() + 14, bmp.size() - 14);
  GlobalUnlock(h);
  return h;
}
}  // namespace

// A picture or control put into the text takes the place of the highlighted
// characters, and one Undo brings them back; protected text takes none.
TEST_F(WrxHostCallsTest, ObjectsReplaceTheHighlightAndStayOutOfProtectedText) {
  const std::string bmp = Bmp24(8, 4, 0, 0, 255);
  // One DIB handle serves both loop passes and is freed only at the end, since the paste does not
  // take it over.
  HGLOBAL dib = PackedDib(bmp);
  g_objectBeeps = 0;
  g_wrxHooks.beep = CountObjectBeep;
  for (const int control : {0, 1}) {
    SCOPED_TRACE(control);
    HWND hwnd = CreateFromText("abcdef\r\n");
    windows_.push_back(hwnd);
    SelectWrxText(hwnd, 0, 1, 0, 3, 0);
    const int id = control ? WrxInsertControl(hwnd, "Edit", WS_BORDER, 1440, 300, 0, 2300, 1)
                           : WrxPastePicture(hwnd, CF_DIB, dib, 0, 0, 1);
    ASSERT_GT(id, 0);
    EXPECT_EQ(LineText(hwnd, 0), "a_def") << "\"bc\" replaced";
    EXPECT_EQ(GetWrxWindow(hwnd)->hilight, 0);
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
    EXPECT_EQ(LineText(hwnd, 0), "abcdef") << "one Undo";

    // A font with flag 0x200 is created and given to "cd" below; the cursor at column 3 then sits
    // inside that run, where insertion is refused.
    const int locked = SetWrxFont(hwnd, -1, 1, "Arial", 12, 0x200, 0, 0xFFFFFF, 0, 0);
    unsigned char ids[6] = {0, 0, uint8_t(locked), uint8_t(locked), 0, 0};
    SetWrxLine(hwnd, 0, "abcdef", ids);
    SetWrxCursorPos(hwnd, 0, 3, 0);
    const int fonts = GetWrxWindow(hwnd)->fontCount;
    const int refused = control ? WrxInsertControl(hwnd, "Edit", WS_BORDER, 1440, 300, 0, 2301, 1)
                                : WrxPastePicture(hwnd, CF_DIB, dib, 0, 0, 1);
    EXPECT_EQ(refused, 0);
    // The counter is not reset between passes, so it reads 1 after the picture pass and 2 after
    // the control pass: one beep per refusal.
    EXPECT_EQ(g_objectBeeps, control + 1);
    EXPECT_EQ(LineText(hwnd, 0), "abcdef");
    // A refused insert must not leave an orphan picture or control entry in the font table.
    EXPECT_EQ(GetWrxWindow(hwnd)->fontCount, fonts) << "no entry left behind";
    EXPECT_EQ(GetDlgItem(hwnd, 2301), nullptr);
  }
  g_wrxHooks.beep = kDefaultWrxHooks.beep;
  GlobalFree(dib);
}

TEST_F(WrxHostCallsTest, APictureForAFrameGoesToTheStartOfTheFramesText) {
  HWND hwnd = CreateFromText("x\r\n", WRX_WORDWRAP);
  windows_.push_back(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  const std::string rtf =
      "{\\rtf1\\pard Body before\\par"
      "\\pard\\phpg\\posx1440\\posy720\\absw2880\\absh1000 In a box\\par"
      "\\pard Body after\\par}";
  ASSERT_EQ(RtfRead(w, 1, reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size()), 1);
  WrxRewrap(hwnd);
  ASSERT_GT(w->lines[1]->frame, 0);
  SetWrxCursorPos(hwnd, 2, 4, 0);
  HGLOBAL dib = PackedDib(Bmp24(8, 4, 255, 0, 0));
  ASSERT_GT(WrxPastePicture(hwnd, CF_DIB, dib, w->lines[1]->frame, 0, 1), 0);
  GlobalFree(dib);
  EXPECT_EQ(LineText(hwnd, 1), "_In a box\x15");
  EXPECT_EQ(LineText(hwnd, 2), "Body after\x15");
}

TEST_F(WrxHostCallsTest, TextByAbsolutePositionIsFoundAndExtracted) {
  HWND hwnd = CreateFromText("Alpha beta\r\ngam\"ma\" delta\r\n", WRX_WORDWRAP);
  windows_.push_back(hwnd);
  WrxRewrap(hwnd);
  char text[64] = "\"MA\"";
  long pos = 0, length = 0;
  // Flag 16 in 0x12 makes the match case-sensitive, so "MA" does not match the text's "ma".
  EXPECT_EQ(WrxFindText(hwnd, text, nullptr, 0x12, 0, &pos, &length), 0) << "case matters with 16";
  strcpy(text, "\"ma\"");
  ASSERT_EQ(WrxFindText(hwnd, text, nullptr, 0x12, 0, &pos, &length), 1);
  long line = 0;
  int col = 0;
  // Turns the absolute position of the match back into a line and column to check what sits there.
  WrxPosToLineCol(hwnd, pos, &line, &col);
  EXPECT_EQ(LineText(hwnd, line).substr(size_t(col), 4), "\"ma\"");
  // From past the match nothing is found; a match may run over a line end.
  EXPECT_EQ(WrxFindText(hwnd, text, nullptr, 0x12, pos + 1, &pos, &length), 0);
  strcpy(text, "beta");
  ASSERT_EQ(WrxFindText(hwnd, text, nullptr, 2, 0, &pos, &length), 1);
  // Flag 8 copies the text from the start position through *end inclusive, so pos..pos+3 yields
  // the four letters of "beta".
  long end = pos + 3;
  char out[64];
  length = sizeof out;
  ASSERT_TRUE(WrxFindText(hwnd, out, nullptr, 8, pos, &end, &length));
  EXPECT_STREQ(out, "beta");
  EXPECT_EQ(length, 4);
  // An end before the start copies nothing and reports length 0.
  end = 9;
  length = sizeof out;
  ASSERT_TRUE(WrxFindText(hwnd, out, nullptr, 8, 10, &end, &length));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(length, 0);
  // The copy keeps to the buffer it is given, and needs its size.
  char small[4] = {'x', 'x', 'x', 'x'};
  end = 20;
  length = sizeof small;
  ASSERT_TRUE(WrxFindText(hwnd, small, nullptr, 8, 0, &end, &length));
  EXPECT_STREQ(small, "Alp");
  EXPECT_EQ(length, 3);
  length = 0;
  EXPECT_EQ(WrxFindText(hwnd, small, nullptr, 8, 0, &end, &length), 0);
}

TEST_F(WrxHostCallsTest, ReplacingByPositionKeepsToTheTextAndUndoesInOneStep) {
  HWND hwnd = CreateFromText("one two\r\nthree\r\n", 0);
  windows_.push_back(hwnd);
  SetWrxCursorPos(hwnd, 1, 5, 0);
  // Typing is recorded as its own undo step, so the replace below can be undone without taking the
  // "!" with it.
  SendMessageA(hwnd, WM_CHAR, '!', 0);  // "three!", a step of its own
  long length = 3;
  long pos = 0;
  // Flag 4 replaces length characters from position 4 ("two") with the given text.
  ASSERT_EQ(WrxFindText(hwnd, nullptr, "2", 4, 4, &pos, &length), 1);
  EXPECT_EQ(LineText(hwnd, 0), "one 2");
  struct Case {
    long start, length;
  } refused[] = {{-1, 1}, {0, 1000}, {12, 2}, {0, -1}};
  for (const Case& c : refused) {
    length = c.length;
    EXPECT_EQ(WrxFindText(hwnd, nullptr, "x", 4, c.start, &pos, &length), 0) << c.start << " " << c.length;
  }
  EXPECT_EQ(LineText(hwnd, 0), "one 2");
  EXPECT_EQ(LineText(hwnd, 1), "three!");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);  // undo
  EXPECT_EQ(LineText(hwnd, 0), "one two");
  EXPECT_EQ(LineText(hwnd, 1), "three!") << "the typing before it stays";
}

// A host's buffer goes in at the cursor, lines and all.
TEST_F(WrxHostCallsTest, ABufferGoesInAtTheCursor) {
  const struct {
    const char* name;
    DWORD style;
    const char* text;
    int repaint;
    std::vector<std::string> lines;
  } cases[] = {
      {"one line", 0, "new ", 1, {"ab new cd", "ef"}},
      {"lines", 0, "one\r\ntwo\r\nthree ", 0, {"ab one", "two", "three cd", "ef"}},
      {"nothing", 0, "", 1, {"ab cd", "ef"}},
      // Wrapped: a line end after a paragraph end ends that same paragraph.
      {"a paragraph end and its line end", WRX_WORDWRAP, "x\x15\r\ny", 0, {"ab x\x15", "ycd\x15", "ef\x15"}},
      {"a line end alone", WRX_WORDWRAP, "x\r\ny", 0, {"ab x\x15", "ycd\x15", "ef\x15"}},
      {"a paragraph end alone", WRX_WORDWRAP, "x\x15y", 0, {"ab x\x15", "ycd\x15", "ef\x15"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = CreateFromText("ab cd\r\nef\r\n", c.style);
    windows_.push_back(hwnd);
    SetWrxCursorPos(hwnd, 0, 3, 0);
    // The repaint argument is varied across cases; each case is expected to return 1 and leave the
    // lines listed.
    ASSERT_EQ(WrxInsertBuffer(hwnd, c.text, c.repaint), 1);
    for (size_t k = 0; k < c.lines.size(); ++k) EXPECT_EQ(LineText(hwnd, long(k)), c.lines[k]) << k;
    // Clears the window's modified state once the case has been checked.
    SetWrxModify(hwnd, 0);
  }
  // A null window or a null buffer makes the call return 0.
  EXPECT_EQ(WrxInsertBuffer(nullptr, "x", 0), 0);
  EXPECT_EQ(WrxInsertBuffer(windows_.back(), nullptr, 0), 0);
}

// Caret codes in a host's find and replace texts stand for the characters
// that cannot be typed: ^t a tab, ^p the paragraph end, ^^ a caret.
TEST_F(WrxHostCallsTest, CaretCodesStandForTabsAndParagraphEnds) {
  HWND hwnd = CreateFromText("name\tvalue\r\nnext line\r\n", WRX_WORDWRAP);
  windows_.push_back(hwnd);
  WrxRewrap(hwnd);
  const struct {
    const char* find;
    long line;
    int col;  // where it is found, -1 not at all
  } finds[] = {{"e^tv", 0, 3}, {"value^pnext", 0, 5}, {"^^", 0, -1}, {"e^t", 0, 3}};
  for (const auto& f : finds) {
    char text[64];
    strcpy(text, f.find);
    long pos = 0, length = 0;
    const int found = WrxFindText(hwnd, text, nullptr, 2, 0, &pos, &length);
    EXPECT_EQ(found != 0, f.col >= 0) << f.find;
    if (!found) continue;
    long line = 0;
    int col = 0;
    WrxPosToLineCol(hwnd, pos, &line, &col);
    EXPECT_EQ(line, f.line) << f.find;
    EXPECT_EQ(col, f.col) << f.find;
  }
  long length = 5;
  // Replaces the five characters of "value", from position 5, with a tab, "b" and a literal caret
  // after "a".
  ASSERT_EQ(WrxFindText(hwnd, nullptr, "a^tb^^", 4, 5, nullptr, &length), 1);
  EXPECT_EQ(LineText(hwnd, 0), "name\ta\tb^\x15");
  std::string tooLong(3000, 'x');
  length = 1;
  // A replacement text longer than the host limit is refused and leaves the line as it was.
  EXPECT_EQ(WrxFindText(hwnd, nullptr, tooLong.c_str(), 4, 0, nullptr, &length), 0) << "more than 2048 characters";
  EXPECT_EQ(LineText(hwnd, 0), "name\ta\tb^\x15");
  SetWrxModify(hwnd, 0);
}

// Text put over a range by position: the range's first characters take the
// text where they stand, a longer text goes on after them, a shorter one
// leaves the rest of the range out (a line's end, two positions without
// word wrap, is no character to overwrite); the cursor stays where it was and one
// undo brings the range back.
TEST_F(WrxHostCallsTest, ReplacingARangeOverwritesThenInsertsOrDeletesTheDifference) {
  const struct {
    const char* name;
    long start, length;
    const char* with;
    std::vector<std::string> lines;
  } cases[] = {
      {"as long", 4, 3, "TWO", {"one TWO", "three"}},
      {"shorter", 4, 3, "2", {"one 2", "three"}},
      {"longer", 4, 3, "twelve", {"one twelve", "three"}},
      {"nothing for a character", 0, 1, "", {"ne two", "three"}},
      {"into the next line", 4, 7, "X", {"one Xree"}},
      {"longer, past the line's end", 4, 7, "ABCDEFG", {"one ABCDEFGree"}},
      {"none of the range", 4, 0, "new ", {"one new two", "three"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = CreateFromText("one two\r\nthree\r\n", 0);
    windows_.push_back(hwnd);
    SetWrxCursorPos(hwnd, 1, 2, 0);
    long length = c.length, pos = 0;
    ASSERT_EQ(WrxFindText(hwnd, nullptr, c.with, 4, c.start, &pos, &length), 1);
    for (size_t k = 0; k < c.lines.size(); ++k) EXPECT_EQ(LineText(hwnd, long(k)), c.lines[k]) << k;
    WrxWindow* w = GetWrxWindow(hwnd);
    if (c.lines.size() == 2) {
      EXPECT_EQ(w->curLine, 1);
      EXPECT_EQ(w->curCol, 2) << "the cursor stays";
    }
    EXPECT_EQ(w->hilight, 0);
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);  // undo
    EXPECT_EQ(LineText(hwnd, 0), "one two");
    EXPECT_EQ(LineText(hwnd, 1), "three");
  }
  // The overwritten characters keep their fonts.
  HWND hwnd = CreateFromText("plain bold\r\n", 0);
  windows_.push_back(hwnd);
  ASSERT_EQ(SelectWrxText(hwnd, 0, 6, 0, 10, 0), 1);
  // Gives "bold" (columns 6 to 9, selected above) a font that differs from that of column 0.
  ASSERT_EQ(WrxSetCharStyle(hwnd, 2, 1, 0), 1);
  WrxWindow* w = GetWrxWindow(hwnd);
  const int bold = GetCharFont(w, 0, 6);
  ASSERT_NE(bold, GetCharFont(w, 0, 0));
  long length = 4, pos = 0;
  // Overwriting four characters with four characters keeps each character's own font entry.
  ASSERT_EQ(WrxFindText(hwnd, nullptr, "BOLD", 4, 6, &pos, &length), 1);
  EXPECT_EQ(LineText(hwnd, 0), "plain BOLD");
  for (int col = 6; col < 10; ++col) EXPECT_EQ(GetCharFont(w, 0, col), bold) << col;
}

TEST_F(WrxHostCallsTest, AHostsFindAndReplaceBecomeTheWindowsStrings) {
  HWND hwnd = CreateFromText("one fish two fish\r\nred fish\r\n", 0);
  windows_.push_back(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  char text[16] = "fish";
  long pos = 0, length = 0;
  // Flag 1 leaves the cursor on the match, and the find string becomes the window's searchText.
  ASSERT_EQ(WrxFindText(hwnd, text, nullptr, 3, 0, &pos, &length), 1);
  EXPECT_EQ(w->searchText, "fish");
  EXPECT_EQ(w->curCol, 4) << "flag 1 leaves the cursor on the match";
  // Search Again goes on with the host's string.
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_SEARCHNEXT, 0);
  EXPECT_EQ(w->curLine, 0);
  // The second "fish" in "one fish two fish" starts at column 13, where Search Again lands.
  EXPECT_EQ(w->curCol, 13);
  char red[8] = "red";
  ASSERT_EQ(WrxFindText(hwnd, red, nullptr, 2, 0, &pos, &length), 1);
  length = 3;
  // Replacing the three letters of "red" at the position just found stores "blue" as the window's
  // replaceText.
  ASSERT_EQ(WrxFindText(hwnd, nullptr, "blue", 4, pos, &pos, &length), 1);
  EXPECT_EQ(LineText(hwnd, 1), "blue fish");
  EXPECT_EQ(w->replaceText, "blue");
}
