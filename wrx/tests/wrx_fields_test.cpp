// Page-number fields and footnotes inserted at the cursor.
#include "tests/support/dialog_driver.h"
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wrxtest;

namespace {

// Each window made through Window is pushed onto the base fixture's windows_ list, so tests here
// never close their windows themselves.
class WrxFieldsTest : public WrxHostTest {
 protected:
  HWND Window(const std::string& text, DWORD style = 0) {
    HWND hwnd = CreateFromText(text, style);
    windows_.push_back(hwnd);
    return hwnd;
  }
  // Each character of a line with the style bits of its font.
  static std::vector<std::pair<char, DWORD>> Styled(HWND hwnd, long line) {
    std::vector<std::pair<char, DWORD>> out;
    const std::string text = LineText(hwnd, line);
    for (size_t k = 0; k < text.size(); ++k) {
      DWORD style = 0;
      // GetWrxFontInfo is given null face and size pointers, so only the style bits of the font at
      // column k are filled in; a character whose font has no bits pairs with 0.
      GetWrxFontInfo(hwnd, GetWrxCharFont(hwnd, line, int(k)), nullptr, nullptr, &style);
      out.emplace_back(text[k], style);
    }
    return out;
  }
};

}  // namespace

TEST_F(WrxFieldsTest, ThePageNumberGoesInAsAFieldAtTheCursor) {
  HWND hwnd = Window("abcd\r\n");
  SetWrxCursorPos(hwnd, 0, 2, 0);
  // With the cursor at column 2 of "abcd", the command puts the field's "1" between "ab" and "cd",
  // giving "ab1cd", and leaves the cursor after it at column 3.
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PAGENUMBER, 0);
  EXPECT_EQ(LineText(hwnd, 0), "ab1cd");
  WrxWindow* w = GetWrxWindow(hwnd);
  // The inserted character's font has kind 1, while the "c" now at column 3 keeps a kind-0 font.
  EXPECT_EQ(w->fonts[GetWrxCharFont(hwnd, 0, 2)].kind, 1);
  EXPECT_EQ(w->fonts[GetWrxCharFont(hwnd, 0, 3)].kind, 0) << "the text after it keeps its font";
  EXPECT_EQ(w->curCol, 3);
  SetWrxCursorPos(hwnd, 0, 2, 0);
  // WrxMenuCheck reports MF_CHECKED for the page-number command only while the cursor stands on
  // the field; at column 0 it reports 0.
  EXPECT_EQ(WrxMenuCheck(hwnd, WRX_CMD_PAGENUMBER), UINT(MF_CHECKED)) << "the cursor stands on the field";
  SetWrxCursorPos(hwnd, 0, 0, 0);
  EXPECT_EQ(WrxMenuCheck(hwnd, WRX_CMD_PAGENUMBER), 0u);
  // In word wrap the line that holds the number says so in its information.
  HWND wrapped = Window("abcd\r\n", WRX_WORDWRAP);
  SetWrxCursorPos(wrapped, 0, 2, 0);
  SendMessageA(wrapped, WM_COMMAND, WRX_CMD_PAGENUMBER, 0);
  WrxWindow* ww = GetWrxWindow(wrapped);
  ASSERT_NE(ww->lines[0]->info, nullptr);
  EXPECT_TRUE(ww->lines[0]->info->flags & LI_AUTONUMBER);
  // Undo takes the number out again, and only the number.
  SetWrxCursorPos(hwnd, 0, 4, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PAGENUMBER, 0);
  EXPECT_EQ(LineText(hwnd, 0), "ab1c1d");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  EXPECT_EQ(LineText(hwnd, 0), "ab1cd");
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_UNDO, 0);
  EXPECT_EQ(LineText(hwnd, 0), "abcd");
  // A read-only window takes no field.
  HWND readOnly = Window("abcd\r\n", WRX_READONLY);
  // No cursor is set here, so the read-only check does not depend on where the cursor stands.
  SendMessageA(readOnly, WM_COMMAND, WRX_CMD_PAGENUMBER, 0);
  EXPECT_EQ(LineText(readOnly, 0), "abcd");
}

// Every case inserts at column 2 of "abcd" with style bits 0x10 | 0x800; the expected run is what
// lands between "ab" and "cd", and for the mark "12" with note "n" it reads 1, 1, 2, space, n, 2.
TEST_F(WrxFieldsTest, AFootnoteInsertsItsMarkItsOwnMarkAndItsText) {
  struct Case {
    const char* name;
    const char* marker;
    const char* note;
    std::vector<std::pair<char, DWORD>> inserted;
  } cases[] = {
      {"one-character mark",
       "1",
       "see",
       {{'1', 0x410}, {'1', 0x810}, {' ', 0x800}, {'s', 0x800}, {'e', 0x800}, {'e', 0x800}}},
      {"a longer mark continues after the note",
       "12",
       "n",
       {{'1', 0x410}, {'1', 0x810}, {'2', 0x810}, {' ', 0x800}, {'n', 0x800}, {'2', 0x1010}}},
      {"a mark without text", "*", "", {{'*', 0x410}}},
  };
  for (const Case& c : cases) {
    HWND hwnd = Window("abcd\r\n");
    SetWrxCursorPos(hwnd, 0, 2, 0);
    ASSERT_EQ(FootnoteParam(hwnd, c.marker, c.note, 0x10 | 0x800, 0), 1) << c.name;
    auto styled = Styled(hwnd, 0);
    // The line holds the four original characters plus the inserted run, so the run is the slice
    // from index 2 up to two characters before the end.
    ASSERT_EQ(styled.size(), 4 + c.inserted.size()) << c.name;
    const std::vector<std::pair<char, DWORD>> middle(styled.begin() + 2, styled.end() - 2);
    EXPECT_EQ(middle, c.inserted) << c.name;
    // The last character keeps style 0, so the inserted run's styles do not reach the text after
    // it.
    EXPECT_EQ(styled.back(), (std::pair<char, DWORD>('d', 0))) << c.name;
  }
  HWND hwnd = Window("abcd\r\n");
  // No mark: the dialog asks for one, and Cancel inserts nothing.
  testwin::DriveNextDialog([](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); });
  testwin::StartDialogDriver();
  EXPECT_EQ(FootnoteParam(hwnd, nullptr, "text", 0, 0), 0);
  testwin::ClearDialogDrivers();
  // The host window is not a wrx window, so FootnoteParam returns 0 there and the first window's
  // text stays "abcd".
  EXPECT_EQ(FootnoteParam(HostWindow(), "1", "x", 0, 0), 0);
  EXPECT_EQ(LineText(hwnd, 0), "abcd");
}
