// Sections on real windows: ranges from break lines, lines moving them,
// header and footer groups made, removed and put in place, and the search for
// styled characters.
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace wrxtest;

namespace {

class WrxSectionsTest : public WrxHostTest {
 protected:
  // A page-mode word-wrap window with printer metrics.
  WrxWindow* PageWindow(const std::string& text) {
    WrxArgList a = HiddenArgs(WRX_WORDWRAP);
    a.printView = 1;
    a.pageMode = 1;
    SetArgsText(a, text);
    HWND hwnd = CreateWrxWindow(&a);
    windows_.push_back(hwnd);
    return GetWrxWindow(hwnd);
  }
  // Puts a section break closing `section` at `line`; `inTable` adds the
  // section to the table.
  static void Break(WrxWindow* w, int32_t line, int32_t section, bool inTable = true) {
    if (inTable && w->sections.size() <= size_t(section)) w->sections.resize(size_t(section) + 1);
    if (inTable && section > 0) InitSection(w, section);
    ASSERT_EQ(InsertMarkerLine(w, line, WRX_SECTBREAK, 0, 0, LI_SECTBREAK, -1), 1);
    w->lines[line]->info->section = section;
  }
  static std::string Text(WrxWindow* w) {
    std::string all;
    for (int32_t k = 0; k < w->lineCount; ++k) all += LineText(w->hwnd, k) + "|";
    return all;
  }
};

}  // namespace

TEST_F(WrxSectionsTest, BreaksMakeSectionsThatLinesMove) {
  WrxWindow* w = PageWindow("a\r\nb\r\nc\r\nd\r\ne\r\n");
  RecalcSections(w);
  EXPECT_EQ(GetLineSection(w, 3), 0) << "one section without breaks";
  EXPECT_EQ(w->sections[0].firstLine, 0);
  EXPECT_EQ(w->sections[0].lastLine, w->lineCount - 1);

  Break(w, 2, 1);         // a b | c d e
  Break(w, 0, 7, false);  // a break naming no section of the table
  RecalcSections(w);
  EXPECT_EQ(w->sections[1].firstLine, 0);
  EXPECT_EQ(w->sections[1].lastLine, 3);
  EXPECT_EQ(GetLineSection(w, 0), 1) << "the bad break belongs to the section after it";
  EXPECT_EQ(GetLineSection(w, 4), 0);

  // Two lines inserted above the break move its section's end and section 0.
  const int32_t first0 = w->sections[0].firstLine;
  ASSERT_EQ(InsertDeleteLines(w, 1, 2), 1);
  EXPECT_EQ(w->sections[1].lastLine, 5);
  EXPECT_EQ(w->sections[0].firstLine, first0 + 2);
  EXPECT_EQ(w->sections[0].lastLine, w->lineCount - 1);
  EXPECT_EQ(RecalcSections(w), 0) << "the moved numbers were right";
}

TEST_F(WrxSectionsTest, HeaderAndFooterViewOnAndOffLeavesTheDocument) {
  WrxWindow* w = PageWindow("one\r\ntwo\r\nthree\r\nfour\r\n");
  Break(w, 2, 1);
  RecalcSections(w);
  const std::string before = Text(w);
  const int32_t lines = w->lineCount;
  SetWrxCursorPos(w->hwnd, 3, 1, 0);
  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_HDRFTRVIEW, 0);
  ASSERT_TRUE(w->hdrFtrShown);
  EXPECT_TRUE(w->hdrFtrEdit);
  EXPECT_EQ(w->lineCount, lines + 12) << "a header and a footer for each of two sections";
  const wrxsect::WrxSectionPage& p1 = w->sectionPages[1];
  EXPECT_EQ(p1.hdrFirst, 0);
  EXPECT_EQ(p1.hdrLast, 2);
  EXPECT_EQ(p1.ftrFirst, 3);
  EXPECT_EQ(p1.ftrLast, 5);
  EXPECT_EQ(LineText(w->hwnd, 0), "\x11");
  EXPECT_EQ(LineText(w->hwnd, 1), "\x15");
  EXPECT_TRUE(w->paras[size_t(w->lines[1]->para)].flags & PF_HEADER);
  EXPECT_TRUE(w->paras[size_t(w->lines[4]->para)].flags & PF_FOOTER);
  EXPECT_EQ(w->sections[0].firstLine, 9);
  EXPECT_TRUE(w->paras[size_t(w->lines[w->curLine]->para)].flags & PF_HEADER) << "the cursor goes into its header";

  SendMessageA(w->hwnd, WM_COMMAND, WRX_CMD_HDRFTRVIEW, 0);
  EXPECT_FALSE(w->hdrFtrShown);
  EXPECT_EQ(Text(w), before);
  EXPECT_LT(w->curLine, w->lineCount);
  EXPECT_EQ(w->sections[0].firstLine, 3);

  // Off page mode the switch does nothing.
  w->arg.pageMode = 0;
  EXPECT_EQ(ToggleHdrFtrView(w), 0);
  EXPECT_EQ(Text(w), before);
}

TEST_F(WrxSectionsTest, StrayHeaderGroupMovesToItsSectionStart) {
  WrxWindow* w = PageWindow("body one\r\nbody two\r\n");
  wrxfmt::WrxParaRecord h{};
  h.flags = PF_HEADER | PF_LEFT;
  const int32_t hp = FindOrAddPara(w, -1, h);
  // A header group left below the text, its closing delimiter lost.
  ASSERT_EQ(InsertMarkerLine(w, 2, WRX_PARAEND, 0, hp, 0, -1), 1);
  ASSERT_EQ(InsertMarkerLine(w, 2, WRX_PARAEND, 0, hp, 0, -1), 1);
  ASSERT_EQ(InsertMarkerLine(w, 2, WRX_HEADERDELIM, 0, hp, LI_HEADER, -1), 1);
  ASSERT_EQ(FixHdrFtrPlacement(w, 0), 1);
  EXPECT_EQ(LineText(w->hwnd, 0), "\x11");
  EXPECT_EQ(LineText(w->hwnd, 1), "\x15");
  EXPECT_EQ(LineText(w->hwnd, 2), "\x11") << "the group's last line becomes its delimiter";
  EXPECT_EQ(LineText(w->hwnd, 3), "body one\x15");
  EXPECT_EQ(w->sectionPages[0].hdrFirst, 0);
  EXPECT_EQ(w->sectionPages[0].hdrLast, 2);
}

TEST_F(WrxSectionsTest, FindStyledCharBothWays) {
  HWND hwnd = CreateFromText("plain text\r\nmore plain\r\n", WRX_WORDWRAP);
  windows_.push_back(hwnd);
  SelectWrxText(hwnd, 1, 5, 1, 7, 0);
  ASSERT_TRUE(WrxSetCharStyle(hwnd, 0x400, 1, 0));
  DeselectWrxText(hwnd, 0);
  struct Case {
    DWORD mask;
    int wantSet;
    long line;
    int col;
    int forward;
    int found;
    long wantLine;
    int wantCol;
  } cases[] = {
      {0x400, 1, 0, 0, 1, 1, 1, 5},  // the first marked character
      {0x400, 1, 1, 6, 1, 1, 1, 6},  // from a marked one, itself
      {0x400, 0, 1, 5, 1, 1, 1, 7},  // the first unmarked after the mark
      {0x400, 1, 1, 9, 0, 1, 1, 6},  // backward: the last marked
      {0x400, 1, 0, 5, 0, 0, 0, 5},  // backward from before it: none
      {0x800, 1, 0, 0, 1, 0, 0, 0},  // nothing has the bit
  };
  for (const Case& c : cases) {
    long line = c.line;
    int col = c.col;
    EXPECT_EQ(WrxFindStyledChar(hwnd, c.mask, c.wantSet, &line, &col, c.forward), c.found) << c.line << "," << c.col;
    EXPECT_EQ(line, c.wantLine) << c.line << "," << c.col;
    EXPECT_EQ(col, c.wantCol) << c.line << "," << c.col;
  }
  long line = 0;
  int col = 0;
  EXPECT_EQ(WrxFindStyledChar(HostWindow(), 0x400, 1, &line, &col, 1), 0) << "no control window";
}

TEST_F(WrxSectionsTest, ShowingHiddenTextLaysThePagesOutAgain) {
  // Forty short paragraphs that each hide a long run of text: one page while
  // it is hidden, many once it is shown.
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
  for (int k = 0; k < 40; ++k) rtf += "p{\\v " + std::string(900, 'h') + "}\\par ";
  rtf += "}";
  WrxWindow* w = PageWindow(rtf);
  ASSERT_NE(w, nullptr);
  HWND hwnd = w->hwnd;
  WrxRepaginate(hwnd, 0);
  ASSERT_EQ(w->hiddenShown, 0);
  const int32_t hiddenPages = w->pageCount;
  ASSERT_EQ(hiddenPages, 1);
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_HIDDENVIEW, 0);
  ASSERT_EQ(w->hiddenShown, 1);
  EXPECT_GT(w->pageCount, 3) << "the shown text fills pages of its own";
  SendMessageA(hwnd, WM_COMMAND, WRX_CMD_HIDDENVIEW, 0);
  EXPECT_EQ(w->pageCount, 1) << "hidden again, the text takes no room";
}

TEST_F(WrxSectionsTest, ANewHeaderTakesTheCursorOnlyWhileIdsAreReclaimed) {
  struct Case {
    int32_t reclaim;
    int32_t line;  // where the cursor ends, first at line 1 "two"
  } cases[] = {{1, 1}, {0, 4}};
  for (const Case& c : cases) {
    WrxWindow* w = PageWindow("one\r\ntwo\r\nthree\r\n");
    RecalcSections(w);
    w->reclaimIds = c.reclaim;
    w->curLine = 1, w->curCol = 2;
    ASSERT_EQ(CreateHdrFtr(w, 256, 0), 1);
    EXPECT_EQ(w->curLine, c.line) << c.reclaim;
    if (!c.reclaim) {
      EXPECT_EQ(LineText(w->hwnd, w->curLine), "two\x15") << "the cursor stays on its text";
    }
  }
}

TEST_F(WrxSectionsTest, BlockHasCellEndLooksWithinTheRange) {
  HWND hwnd = CreateFromText("plain\r\ncell\x13\r\nafter\r\n", 0);
  windows_.push_back(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(LineText(hwnd, 1), "cell\x13");
  EXPECT_EQ(BlockHasCellEnd(w, 0, 0, 2, 3), 1) << "no block: nothing to refuse";
  w->hilight = 2;
  struct Case {
    int32_t l1, c1, l2, c2, expected;
  } cases[] = {{0, 0, 2, 3, 1}, {1, 0, 1, 5, 1}, {1, 0, 1, 4, 0}, {0, 0, 0, 5, 0}, {2, 0, 0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(BlockHasCellEnd(w, c.l1, c.c1, c.l2, c.c2), c.expected) << c.l1 << "," << c.c1 << "-" << c.l2 << "," << c.c2;
  w->hilight = 0;
}

TEST_F(WrxSectionsTest, AHeaderGroupInsertedInsideTheBodyMovesToTheSectionStart) {
  WrxWindow* w = PageWindow("body one\r\nbody two\r\n");
  const char* rtf = "{\\rtf1 {\\header Head\\par}inserted\\par}";
  // Inserted at the second line, below body text, and painted.
  ASSERT_EQ(InsertWrxRtf(w->hwnd, rtf, -1, 1, 0, 1), 1);
  std::string all;
  for (int32_t i = 0; i < w->lineCount; ++i) all += LineText(w->hwnd, i) + "|";
  EXPECT_EQ(all, "\x11|Head\x15|\x11|body one\x15|inserted\x15|body two\x15|");
  EXPECT_EQ(w->sectionPages[0].hdrFirst, 0);
  EXPECT_EQ(w->sectionPages[0].hdrLast, 2);
}
