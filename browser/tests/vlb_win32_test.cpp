/*
 * Tests that drive a VLBCLASS list, a child of a plain host window, through VlbCommand, window
 * messages and its scroll bar, then check the rows, caret, top row, selection, scroll-bar range,
 * paint count and pixel colours. SetUpTestSuite registers both window classes once. SetUp builds a
 * fresh host and list for each test, sized to kRows rows of kRowHeight, with RowText as the text
 * callback and multiple selection on. HostProc collects the notification codes the host receives
 * in g_codes, which tests clear before the step they check.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/tests/screen_area.h"
#include "browser/vlb.h"

namespace {

constexpr int kListId = 2000;
constexpr int kRowHeight = 16;
constexpr int kRows = 40;

std::vector<int> g_codes;  // notification codes the host received

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only WM_COMMAND from the list's id is recorded, with the code taken from the high word of
  // lParam; the tests compare these against the kVlbNotify values.
  if (message == WM_COMMAND && LOWORD(wParam) == kListId) g_codes.push_back(HIWORD(lParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

// With Fill's values of 1000 + i, row 3 reads "row 3: value 1003".
void RowText(int row, int32_t value, char* text, int size) { snprintf(text, size, "row %d: value %d", row, value); }

class VlbWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(RegisterVlbClass(instance));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "VlbTestHost";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    g_codes.clear();
    host_ = CreateWindowA("VlbTestHost", "List", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 500, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
    list_ =
        CreateWindowA("VLBCLASS", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER, 0, 0, 300, kRows * kRowHeight + 2,
                      host_, reinterpret_cast<HMENU>(kListId), GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(list_);
    // A nonzero lParam to WM_SETFONT asks for a redraw.
    SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), kRowHeight);
    SizeToRows(kRows);
    VlbCommand(list_, kVlbSetTextCallback, 0, reinterpret_cast<LPARAM>(RowText));
    VlbCommand(list_, kVlbModeMultiple, 0, 0);
  }
  void TearDown() override { DestroyWindow(host_); }
  // Makes the client area exactly `rows` rows high.
  void SizeToRows(int rows) {
    RECT window, client;
    GetWindowRect(list_, &window);
    GetClientRect(list_, &client);
    // The frame's height is the window height minus the client height; with a one-pixel border on
    // each side it is 2, so 40 rows give a window 642 pixels high.
    int extra = (window.bottom - window.top) - client.bottom;
    MoveWindow(list_, 0, 0, 300, rows * kRowHeight + extra, TRUE);
  }
  void Fill(int n) {
    // An ASSERT here returns only from Fill, so the test goes on after a refused add.
    for (int i = 0; i < n; ++i) ASSERT_EQ(0, VlbCommand(list_, kVlbAddRow, 0, 1000 + i));
    Paint();
  }
  void Paint() { UpdateWindow(list_); }
  void Key(int vk) { SendMessageA(list_, WM_KEYDOWN, vk, 0); }
  SCROLLINFO Scroll() {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(list_, SB_VERT, &info);
    return info;
  }
  LRESULT Cmd(UINT op, LPARAM l = 0) { return VlbCommand(list_, op, 0, l); }
  HWND host_ = nullptr, list_ = nullptr;
};

// Up to 30000 rows the bar's range is the row numbers, so nMax is the count minus one. From 30001
// rows it is scaled to 0..1000, and thumb 1000 puts the top at 30001 - 40 = 29961.
TEST_F(VlbWindowTest, ScrollBarRowNumberedUpTo30000AndScaledAbove) {
  EXPECT_EQ(kRows, Cmd(kVlbRowsPerPage));
  Fill(30000);
  EXPECT_EQ(29999, Scroll().nMax);
  EXPECT_EQ(static_cast<UINT>(kRows), Scroll().nPage);
  Fill(1);
  EXPECT_EQ(1000, Scroll().nMax);
  SendMessageA(list_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1000), 0);
  EXPECT_EQ(30001 - kRows, Cmd(kVlbTopRow)) << "thumb 1000 shows the last page";
}

// Each of kVlbMaxRows adds must return 0, and the next one returns -2 without changing the count.
TEST_F(VlbWindowTest, TheAddAfterTheLastPossibleRowFails) {
  for (int i = 0; i < kVlbMaxRows; ++i)
    if (VlbCommand(list_, kVlbAddRow, 0, i) != 0) FAIL() << "add " << i << " refused";
  EXPECT_EQ(-2, Cmd(kVlbAddRow, 5));
  EXPECT_EQ(kVlbMaxRows, Cmd(kVlbRowCount));
}

// Selecting all sends a single selection-change code. The selected rows come back as a global
// block of 32-bit row numbers that the caller frees; with nothing selected the command returns -1.
TEST_F(VlbWindowTest, SelectAllThenCountAndList) {
  Fill(120);
  g_codes.clear();
  Cmd(kVlbSelectAll);
  EXPECT_EQ(120, Cmd(kVlbSelectedCount));
  EXPECT_EQ(std::vector<int>{kVlbNotifySelChange}, g_codes);
  HGLOBAL block = reinterpret_cast<HGLOBAL>(Cmd(kVlbSelectedRows));
  ASSERT_EQ(120u * 4, GlobalSize(block));
  auto* rows = static_cast<int32_t*>(GlobalLock(block));
  for (int i = 0; i < 120; ++i) EXPECT_EQ(i, rows[i]);
  GlobalUnlock(block);
  GlobalFree(block);
  Cmd(kVlbReset);
  EXPECT_EQ(-1, Cmd(kVlbSelectedRows));
}

// Keys, clicks and the scroll bar on a list of 100 rows, 40 a page.
TEST_F(VlbWindowTest, KeysClicksAndScrollingByMessages) {
  Fill(100);
  struct Step {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The caret and top row each step must leave. Page down moves both by a page until the top
    // reaches 100 - 40 = 60. A press on the last page then moves only the caret, to row 99. Page
    // up from 31 stops at 0.
    int caret, top;
  } steps[] = {
      {"click row 3", WM_LBUTTONDOWN, 0, MAKELPARAM(5, 3 * kRowHeight + 2), 3, 0},
      {"release", WM_LBUTTONUP, 0, 0, 3, 0},
      {"page down", WM_KEYDOWN, VK_NEXT, 0, 43, 40},
      {"page down again: to the last page", WM_KEYDOWN, VK_NEXT, 0, 63, 60},
      {"page down on the last page: last row", WM_KEYDOWN, VK_NEXT, 0, 99, 60},
      {"home", WM_KEYDOWN, VK_HOME, 0, 0, 0},
      {"thumb track does not move the top", WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 30), 0, 0, 0},
      {"thumb release does", WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30), 0, 0, 30},
      {"line down", WM_VSCROLL, SB_LINEDOWN, 0, 0, 31},
      {"page up", WM_VSCROLL, SB_PAGEUP, 0, 0, 0},
  };
  for (const Step& s : steps) {
    SendMessageA(list_, s.message, s.wParam, s.lParam);
    Paint();
    EXPECT_EQ(s.caret, Cmd(kVlbCaret)) << s.name;
    EXPECT_EQ(s.top, Cmd(kVlbTopRow)) << s.name;
  }
  EXPECT_EQ(0, Scroll().nPos);
}

TEST_F(VlbWindowTest, NotificationsReachTheParent) {
  Fill(5);
  SetFocus(list_);
  g_codes.clear();
  // y = 2 falls in row 0.
  SendMessageA(list_, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 2));
  SendMessageA(list_, WM_LBUTTONUP, 0, 0);
  SendMessageA(list_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 2));
  SendMessageA(list_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 10 * kRowHeight));  // below the last row
  // The test expects only one double-click code, so the press below the last row is expected to
  // send nothing.
  SendMessageA(list_, WM_KEYDOWN, VK_RIGHT, 0);
  // A press hands the focus to the parent first, as the browser's panes expect.
  EXPECT_EQ((std::vector<int>{kVlbNotifyLostFocus, kVlbNotifySelChange, kVlbNotifyDoubleClick, kVlbNotifyKey}),
            g_codes);
}

TEST_F(VlbWindowTest, PaintsRowsThroughTheTextCallback) {
  Fill(60);
  Cmd(kVlbSelectRow, 2);
  // From the selected row 2, down moves the selection to row 3, which the pixel checks then test.
  SendMessageA(list_, WM_KEYDOWN, VK_DOWN, 0);
  SetFocus(list_);
  CreateDirectoryA("screenshots", nullptr);
  EXPECT_TRUE(browsertest::SaveScreenArea(host_, "vlb_list.png"));
  // The selected row is painted in the highlight colour.
  HDC dc = GetDC(list_);
  // x = 250 lies inside the 300-pixel-wide list; the y value is the middle of row 3.
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), GetPixel(dc, 250, 3 * kRowHeight + kRowHeight / 2));
  EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), GetPixel(dc, 250, 5 * kRowHeight + kRowHeight / 2));
  ReleaseDC(list_, dc);
}

// An owner refilling the list with redrawing switched off: nothing is painted
// and the bar stays as it was until redrawing is on again; then the new rows
// and the new bar show.
TEST_F(VlbWindowTest, RedrawOffHoldsPaintsAndTheBarUntilOn) {
  Fill(1000);
  Key(VK_END);
  Paint();
  const SCROLLINFO before = Scroll();
  ASSERT_EQ(999, before.nMax);
  ASSERT_GT(before.nPos, 0);
  // The state's paint counter shows whether a paint ran while redrawing was off.
  VlbState* state = VlbStateOf(list_);
  ASSERT_TRUE(state);

  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  Cmd(kVlbReset);
  Cmd(kVlbModeMultiple);
  std::vector<int32_t> values(500);
  for (int i = 0; i < 500; ++i) values[i] = 5000 + i;
  ASSERT_EQ(0, VlbAppendRows(list_, values.data(), static_cast<int>(values.size())));
  Cmd(kVlbSelectRow, 1);
  const uint32_t paints = state->paints;
  InvalidateRect(list_, nullptr, FALSE);
  Paint();
  EXPECT_EQ(paints, state->paints) << "painted while redrawing was off";
  // The bar still shows the 1000 rows and their position, though the list now holds 500.
  EXPECT_EQ(before.nMax, Scroll().nMax);
  EXPECT_EQ(before.nPos, Scroll().nPos);

  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  Paint();
  Paint();
  EXPECT_GT(state->paints, paints);
  // The new bar covers the 500 rows, starting from the top.
  EXPECT_EQ(499, Scroll().nMax);
  EXPECT_EQ(0, Scroll().nPos);
  EXPECT_EQ(500, Cmd(kVlbRowCount));
  HDC dc = GetDC(list_);
  // Row 1, selected while redrawing was off, is highlighted once redrawing is back on.
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), GetPixel(dc, 250, kRowHeight + kRowHeight / 2));
  EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), GetPixel(dc, 250, 3 * kRowHeight + kRowHeight / 2));
  ReleaseDC(list_, dc);
}

}  // namespace
