// Paragraph and tab commands on real windows: the paragraphs a selection
// covers, shared records, and what each command leaves alone.
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_styles.h"

#include <gtest/gtest.h>

using namespace wrxtest;

namespace {

// Fixture whose windows all hold the same three paragraphs; each one made is recorded in windows_
// of WrxHostTest, and the helpers read the paragraph record a line points to.
class WrxParaTest : public WrxHostTest {
 protected:
  HWND Make(DWORD style = WRX_WORDWRAP) {
    HWND hwnd = CreateFromText("first paragraph\r\nsecond paragraph\r\nthird paragraph\r\n", style);
    windows_.push_back(hwnd);
    WrxRewrap(hwnd);
    return hwnd;
  }
  // lines[line]->para is an index into w->paras. Each check calls this anew, so it reads whatever
  // record the line points to after the latest command.
  const wrxfmt::WrxParaRecord& Para(HWND hwnd, long line) {
    WrxWindow* w = GetWrxWindow(hwnd);
    return w->paras[size_t(w->lines[line]->para)];
  }
  // Equal ids from two lines mean their paragraphs share one record.
  int ParaId(HWND hwnd, long line) { return GetWrxWindow(hwnd)->lines[line]->para; }
};

}  // namespace

TEST_F(WrxParaTest, CommandsChangeTheSelectedParagraphsAndShareRecords) {
  HWND hwnd = Make();
  SetWrxCursorPos(hwnd, 1, 3, 0);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_CENTRE, 0);  // centre
  // Masking with kLeft as well shows that centring drops an explicit left bit.
  EXPECT_EQ(Para(hwnd, 1).flags & (wrxpara::kCentred | wrxpara::kLeft), wrxpara::kCentred);
  EXPECT_FALSE(Para(hwnd, 0).flags & wrxpara::kCentred) << "only the cursor's paragraph";
  EXPECT_EQ(WrxMenuCheck(hwnd, WRX_CMD_CENTRE), UINT(MF_CHECKED));
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_CENTRE, 0);  // and off again: no alignment bit
  EXPECT_EQ(Para(hwnd, 1).flags & (wrxpara::kCentred | wrxpara::kRight | wrxpara::kJustified), 0);
  // Two paragraphs given the same values share one record; changing one
  // gives it another and leaves the other as it was.
  SelectWrxText(hwnd, 0, 2, 1, 2, 0);
  ASSERT_TRUE(SetWrxParaFlags(hwnd, wrxpara::kJustified, 1, 0));
  EXPECT_EQ(ParaId(hwnd, 0), ParaId(hwnd, 1));
  EXPECT_NE(ParaId(hwnd, 0), ParaId(hwnd, 2));
  DeselectWrxText(hwnd, 0);
  SetWrxCursorPos(hwnd, 0, 0, 0);
  // With no tab stops the indent steps by the 720 twip default, 0 to 720. Paragraph 0 leaves the
  // shared record; paragraph 1 keeps indent 0 and its justified bit.
  ASSERT_TRUE(WrxLeftIndent(hwnd, 1, 0));
  EXPECT_EQ(Para(hwnd, 0).leftIndent, 720);
  EXPECT_EQ(Para(hwnd, 1).leftIndent, 0);
  EXPECT_TRUE(Para(hwnd, 1).flags & wrxpara::kJustified);
  // Borders, spacing and bullets through their calls.
  ASSERT_TRUE(ParaBoxParam(hwnd, wrxpara::kBorderTop, 0, "25"));
  EXPECT_EQ(Para(hwnd, 0).spaceBefore, 60);
  EXPECT_EQ(Para(hwnd, 0).shading, 2500);
  // Out-of-range values are capped: the first argument, 9000, ends as a spaceBefore of 5000, and
  // the third, -3000, as a lineSpacing of -2000.
  ASSERT_TRUE(SetParaSpacing(hwnd, 9000, 100, -3000, 0));
  EXPECT_EQ(Para(hwnd, 0).spaceBefore, 5000);
  EXPECT_EQ(Para(hwnd, 0).lineSpacing, -2000);
  // The bullet adds its 360 twip hang to the indent already there: 720 becomes 1080.
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_BULLET, 0);
  EXPECT_TRUE(Para(hwnd, 0).flags & wrxpara::kBullet);
  EXPECT_EQ(Para(hwnd, 0).leftIndent, 1080);
}

TEST_F(WrxParaTest, AnIndentChangeLinesTheSelectionUpOnTheCursorParagraph) {
  HWND hwnd = Make();
  WrxWindow* w = GetWrxWindow(hwnd);
  // Snapping is off so the indent deltas below are applied as given.
  w->rulerSnap = 0;
  SetWrxCursorPos(hwnd, 0, 0, 0);
  // The indent argument is a change to the cursor paragraph's left indent: 0 plus 1440 here, and 0
  // plus 360 for paragraph 2.
  ASSERT_TRUE(SetWrxParaIndent(hwnd, 1440, 0, 0, 0));
  SetWrxCursorPos(hwnd, 2, 0, 0);
  ASSERT_TRUE(SetWrxParaIndent(hwnd, 360, 0, 0, 0));
  ASSERT_EQ(Para(hwnd, 0).leftIndent, 1440);
  ASSERT_EQ(Para(hwnd, 2).leftIndent, 360);
  // The cursor in the first paragraph, the block over all three: each
  // starts from the first one's indents.
  SelectWrxText(hwnd, 0, 1, 2, 3, 0);
  SetWrxCursorPos(hwnd, 0, 2, 0);
  w->hilight = 2, w->hlFirstLine = 0, w->hlFirstCol = 1, w->hlLastLine = 2, w->hlLastCol = 3;
  ASSERT_TRUE(SetWrxParaIndent(hwnd, 180, 0, 0, 0));
  // Each paragraph gets 1440 + 180 = 1620 from the cursor paragraph, including paragraph 2, whose
  // own 360 would have given 540.
  for (long line : {0L, 1L, 2L}) EXPECT_EQ(Para(hwnd, line).leftIndent, 1620) << line;
  EXPECT_EQ(ParaId(hwnd, 0), ParaId(hwnd, 2)) << "one record again";
}

TEST_F(WrxParaTest, NormalOnAnEditedStyleClearsItsWholeFlagWord) {
  HWND hwnd = Make();
  SetWrxCursorPos(hwnd, 0, 0, 0);
  ASSERT_TRUE(ParaBoxParam(hwnd, wrxpara::kBorderTop | wrxpara::kBorderBottom, 0, ""));
  ASSERT_TRUE(SetWrxParaFlags(hwnd, wrxpara::kCentred, 1, 0));
  // Opening an edit of a new style named "Boxed" returns its id, 2 or more; while it is open,
  // paragraph commands act on the style's item, which started from the boxed, centred paragraph.
  const int id = EditStyleParam(hwnd, 1, "Boxed", 1, 2, 0);
  ASSERT_GE(id, 2);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_NE(EditedStylePara(w).flags & wrxpara::kBorderTop, 0) << "the item took the paragraph's box";
  ASSERT_TRUE(WrxNormalPara(hwnd, 0));
  const wrxfmt::WrxParaRecord item = EditedStylePara(w);
  EXPECT_EQ(item.flags, 0) << "no borders and no explicit left bit";
  EXPECT_EQ(item.spaceBefore, 0);
  // Closing the edit with a null name returns the id of the style just edited.
  ASSERT_EQ(EditStyleParam(hwnd, 0, nullptr, 0, 0, 0), id);
  // Outside an edit the borders stay and the paragraph is left aligned.
  ASSERT_TRUE(WrxNormalPara(hwnd, 0));
  // Outside an edit, Normal keeps both border bits, drops centring and sets the explicit left bit,
  // as NormalPara does in the model test.
  EXPECT_EQ(Para(hwnd, 0).flags & (wrxpara::kBorderBits | wrxpara::kLeft | wrxpara::kCentred),
            wrxpara::kBorderTop | wrxpara::kBorderBottom | wrxpara::kLeft);
}

TEST_F(WrxParaTest, TabStopsAreSharedClearedAndLeaveTheRestAlone) {
  HWND hwnd = Make();
  SetWrxCursorPos(hwnd, 0, 0, 0);
  ASSERT_TRUE(WrxLeftIndent(hwnd, 1, 0));
  // The second argument is the stop kind and the third its position in twips: paragraph 0 gets a
  // kind 0 stop at 3100 and a kind 1 stop at 7800.
  ASSERT_TRUE(WrxSetTab(hwnd, 0, 3100, 0));
  ASSERT_TRUE(WrxSetTab(hwnd, 1, 7800, 0));
  SetWrxCursorPos(hwnd, 2, 0, 0);
  // Paragraph 2 gets the same stops in the other order, with 3110 in place of 3100.
  ASSERT_TRUE(WrxSetTab(hwnd, 1, 7800, 0));
  ASSERT_TRUE(WrxSetTab(hwnd, 0, 3110, 0));
  const wrxpara::WrxTab t0 = wrxpara::TabFromRecord(GetWrxWindow(hwnd)->tabs[size_t(Para(hwnd, 0).tabId)]);
  ASSERT_EQ(t0.count, 2);
  // Clearing at 3110 takes only that stop, since 7800 is far from it. Setting 3100 then makes
  // paragraph 2's stops equal to paragraph 0's, and the sorted stop lists let both use one record
  // whatever order they were set in.
  ASSERT_TRUE(WrxClearTab(hwnd, 3110, 0));
  ASSERT_TRUE(WrxSetTab(hwnd, 0, 3100, 0));
  EXPECT_EQ(Para(hwnd, 2).tabId, Para(hwnd, 0).tabId) << "equal stops share a record";
  // Clearing the last stop gives the shared empty record.
  SetWrxCursorPos(hwnd, 1, 0, 0);
  // A kind 2 stop at 500 is cleared by a click 30 twips away, inside the 45 twip clear range, and
  // paragraph 1 returns to record 0.
  ASSERT_TRUE(WrxSetTab(hwnd, 2, 500, 0));
  ASSERT_TRUE(WrxClearTab(hwnd, 530, 0));
  EXPECT_EQ(Para(hwnd, 1).tabId, 0);
  // ClearParaFlags drops the stops and nothing else.
  SetWrxCursorPos(hwnd, 0, 0, 0);
  // ClearParaFlags resets tabId to 0, while the 720 indent set at the start of the test stays.
  ASSERT_TRUE(ClearParaFlags(hwnd, 0));
  EXPECT_EQ(Para(hwnd, 0).tabId, 0);
  EXPECT_EQ(Para(hwnd, 0).leftIndent, 720);
}

TEST_F(WrxParaTest, AFullTabTableNeverTakesTheStopsOfAStyle) {
  HWND hwnd = Make();
  WrxWindow* w = GetWrxWindow(hwnd);
  SetWrxCursorPos(hwnd, 0, 0, 0);
  const int style = EditStyleParam(hwnd, 1, "Tabbed", 1, 2, 0);
  ASSERT_GE(style, 2);
  // While the style edit is open the stop goes into the style's tab record, not into any
  // paragraph's.
  ASSERT_TRUE(WrxSetTab(hwnd, 0, 1440, 0));  // a stop of the style alone
  ASSERT_EQ(EditStyleParam(hwnd, 0, nullptr, 0, 0, 0), style);
  const int32_t styleTabs = GetStyle(w, style).tabId;
  ASSERT_GT(styleTabs, 0);
  for (const auto& p : w->paras) ASSERT_NE(p.tabId, styleTabs) << "no paragraph record holds them";
  // One-stop records at 10000, 10001 and so on, each distinct, fill w->tabs up to kMaxTabRecords,
  // so the next stop list cannot simply be added as a new record.
  for (int32_t k = 0; w->tabs.size() < size_t(wrxfmt::kMaxTabRecords); ++k) {
    wrxpara::WrxTab t{};
    ASSERT_TRUE(wrxpara::SetStop(t, 10000 + k, 0, 0));
    w->tabs.push_back(wrxpara::TabToRecord(t));
  }
  // With the table full, paragraph 0's new stop list must not reuse the style's record, and that
  // record still holds exactly its one stop at 1440.
  ASSERT_TRUE(WrxSetTab(hwnd, 1, 2880, 0));
  EXPECT_NE(Para(hwnd, 0).tabId, styleTabs) << "a record a style uses is not free";
  const wrxpara::WrxTab kept = wrxpara::TabFromRecord(w->tabs[size_t(styleTabs)]);
  ASSERT_EQ(kept.count, 1);
  EXPECT_EQ(kept.positions[0], 1440) << "the style keeps its stop";
}

TEST_F(WrxParaTest, TwentyFirstStopIsRefusedAndPlainWindowsChangeNothing) {
  HWND hwnd = Make();
  // With WRXF_SILENT set, the error is read from g_errors and g_routines.
  SetWrxFlags(hwnd, WRXF_SILENT);
  // Twenty stops 100 twips apart, from 100 to 2000, each far more than 30 twips from the last, so
  // each is new; the twenty-first fails with code 114 from "Set Tab".
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(WrxSetTab(hwnd, 0, 100 * (i + 1), 0));
  WrxSetTab(hwnd, 0, 9000, 0);
  ASSERT_FALSE(g_errors.empty());
  EXPECT_EQ(g_errors.back(), 114);
  EXPECT_EQ(g_routines.back(), "Set Tab");
  HWND plain = Make(0);
  const size_t before = GetWrxWindow(plain)->paras.size();
  // On a window without WRX_WORDWRAP both commands return 0 and no paragraph record is added.
  EXPECT_EQ(SetWrxParaFlags(plain, wrxpara::kCentred, 1, 0), 0);
  EXPECT_EQ(WrxSetTab(plain, 0, 720, 0), 0);
  EXPECT_EQ(GetWrxWindow(plain)->paras.size(), before);
  // ZoomParam returns the zoom it replaces and keeps the new one within 25 to 200: 10 becomes 25
  // while 100 comes back, and 500 becomes 200 while 25 comes back. The last call puts the zoom
  // back to 100.
  EXPECT_EQ(ZoomParam(hwnd, 10), 100);
  EXPECT_EQ(GetWrxWindow(hwnd)->zoom, 25);
  EXPECT_EQ(ZoomParam(hwnd, 500), 25);
  EXPECT_EQ(GetWrxWindow(hwnd)->zoom, 200);
  EXPECT_EQ(ZoomParam(hwnd, 200), 200) << "the same zoom changes nothing";
  ZoomParam(hwnd, 100);
}

TEST_F(WrxParaTest, RulerClicksSetAndClearStops) {
  HWND hwnd = Make();
  WrxWindow* w = GetWrxWindow(hwnd);
  // With 96 pixels to the inch and no scroll, each pixel right of textRect.left is 1440 / 96 = 15
  // twips, so 96 pixels is 1440 and 192 pixels is 2880.
  w->resX = 96;
  w->hOffset = 0;
  const int left = w->textRect.left;
  SetWrxCursorPos(hwnd, 1, 0, 0);
  auto stops = [&]() {
    const wrxpara::WrxTab t =
        Para(hwnd, 1).tabId > 0 ? wrxpara::TabFromRecord(w->tabs[size_t(Para(hwnd, 1).tabId)]) : wrxpara::WrxTab{};
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int k = 0; k < t.count; ++k) out.push_back({t.positions[k], t.kinds[k]});
    return out;
  };
  using Stops = std::vector<std::pair<int32_t, int32_t>>;
  // A zeroed key state makes sure no Shift is seen as down; the stop kind comes from the button
  // and from Shift.
  BYTE keys[256] = {};
  SetKeyboardState(keys);
  w->rulerSnap = 0;
  // The left button sets a kind 0 stop and the right button a kind 1 stop.
  ASSERT_TRUE(RulerClick(w, WM_LBUTTONDOWN, left + 96));  // one inch
  ASSERT_TRUE(RulerClick(w, WM_RBUTTONDOWN, left + 192));
  EXPECT_EQ(stops(), (Stops{{1440, 0}, {2880, 1}}));
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  // Shift with the left button at 48 pixels, 720 twips, sets a kind 2 stop, which goes first in
  // the sorted list.
  ASSERT_TRUE(RulerClick(w, WM_LBUTTONDOWN, left + 48));
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(stops(), (Stops{{720, 2}, {1440, 0}, {2880, 1}}));
  // A click within 44 twips of a stop takes it away.
  ASSERT_TRUE(RulerClick(w, WM_LBUTTONDOWN, left + 98));
  EXPECT_EQ(stops(), (Stops{{720, 2}, {2880, 1}}));
  // Snapping rounds to 90 twips; a click left of the text sets nothing.
  w->rulerSnap = 1;
  // 100 pixels is 1500 twips; 1500 / 90 is about 16.7, which rounds to 17, and 17 × 90 = 1530.
  ASSERT_TRUE(RulerClick(w, WM_LBUTTONDOWN, left + 100));  // 1500 twips -> 1530
  EXPECT_EQ(stops(), (Stops{{720, 2}, {1530, 0}, {2880, 1}}));
  // The click lands left of the text, so RulerClick returns false and the stops stay as they were.
  EXPECT_FALSE(RulerClick(w, WM_LBUTTONDOWN, left - 10));
  EXPECT_EQ(Para(hwnd, 0).tabId, 0) << "only the cursor's paragraph";
}
