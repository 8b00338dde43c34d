// Reading RTF into a window: fonts, emphasis, colours, paragraphs and their
// alignment and indents, tabs, Unicode with its fallback, insertion at the
// cursor, and hostile documents that keep what was read.
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_dib.h"
#include "tests/support/tool_skip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

class WrxRtfTest : public WrxHostTest {
 protected:
  WrxWindow* FromRtf(const std::string& rtf, DWORD style = WRX_WORDWRAP) {
    HWND hwnd = CreateFromText(rtf, style);
    EXPECT_NE(hwnd, nullptr);
    windows_.push_back(hwnd);
    return GetWrxWindow(hwnd);
  }
  static std::string Text(WrxWindow* w) {
    std::string all;
    for (int32_t k = 0; k < w->lineCount; ++k) all += LineText(w->hwnd, k) + "|";
    return all;
  }
  static const WrxFont& FontAt(WrxWindow* w, int32_t line, int32_t col) { return w->fonts[GetCharFont(w, line, col)]; }
};

const char kDocument[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}"
    "{\\info{\\title hidden title}}"
    "\\pard\\qc\\f1\\fs32 Centred\\par"
    "\\pard\\li720\\fi-360 Plain {\\b bold} {\\i\\cf1 red italic}\\tab after\\par"
    "\\pard\\plain Caf\\'e9 \\u8212? \\ldblquote q\\rdblquote\\par}";

TEST_F(WrxRtfTest, ReadsFontsEmphasisColoursAndParagraphs) {
  WrxWindow* w = FromRtf(kDocument);
  ASSERT_EQ(w->lineCount, 3) << Text(w);
  EXPECT_EQ(LineText(w->hwnd, 0), "Centred\x15");
  EXPECT_EQ(LineText(w->hwnd, 1), "Plain bold red italic\tafter\x15");
  EXPECT_EQ(LineText(w->hwnd, 2), "Caf\xe9 \x97 \x93q\x94\x15") << "Windows-1252, \\u with its fallback skipped";
  EXPECT_STREQ(FontAt(w, 0, 0).face, "Arial");
  EXPECT_EQ(FontAt(w, 0, 0).pointSize, 16);
  EXPECT_EQ(FontAt(w, 1, 6).style & 2, 2u) << "bold";
  EXPECT_EQ(FontAt(w, 1, 0).style & 2, 0u);
  EXPECT_EQ(FontAt(w, 1, 11).style & 4, 4u) << "italic";
  EXPECT_EQ(FontAt(w, 1, 11).textColor, RGB(255, 0, 0));
  EXPECT_STREQ(FontAt(w, 2, 0).face, "Times New Roman") << "the default font";
  const auto& p0 = w->paras[size_t(w->lines[0]->para)];
  const auto& p1 = w->paras[size_t(w->lines[1]->para)];
  EXPECT_EQ(p0.flags & PF_CENTRED, PF_CENTRED);
  EXPECT_EQ(p1.leftIndent, 720);
  EXPECT_EQ(p1.firstIndent, -360);
  EXPECT_EQ(w->lines[2]->para, 0) << "a plain paragraph shares the default record";
}

TEST_F(WrxRtfTest, TabStopsBecomeSharedTabRecords) {
  WrxWindow* w = FromRtf(
      "{\\rtf1\\pard\\tx1440\\tqr\\tx4320 a\\tab b\\par\\pard\\tx1440\\tqr\\tx4320 c\\par"
      "\\pard\\tx720\\tx500\\tqr\\tx720\\tx720 d\\par}");
  ASSERT_GE(w->lineCount, 3);
  const int32_t tab0 = w->paras[size_t(w->lines[0]->para)].tabId;
  EXPECT_GT(tab0, 0);
  EXPECT_EQ(w->paras[size_t(w->lines[1]->para)].tabId, tab0) << "equal stops share one record";
  int32_t stops[3];
  memcpy(stops, w->tabs[size_t(tab0)].bytes, sizeof stops);
  EXPECT_EQ(stops[0], 2);
  EXPECT_EQ(stops[1], 1440);
  EXPECT_EQ(stops[2], 4320);
  int32_t kind;
  memcpy(&kind, w->tabs[size_t(tab0)].bytes + 84 + 4, 4);
  EXPECT_EQ(kind, 1) << "right stop";
  const int32_t tab2 = w->paras[size_t(w->lines[2]->para)].tabId;
  int32_t later[4];
  memcpy(later, w->tabs[size_t(tab2)].bytes, sizeof later);
  EXPECT_EQ(later[0], 3) << "a stop of a position and kind already there is not added";
  EXPECT_EQ(later[1], 500) << "a stop left of the one before takes its place in order";
  EXPECT_EQ(later[2], 720);
  EXPECT_EQ(later[3], 720);
  int32_t kinds[3];
  memcpy(kinds, w->tabs[size_t(tab2)].bytes + 84, sizeof kinds);
  EXPECT_EQ(kinds[0], 0);
  EXPECT_EQ(kinds[1] + kinds[2], 1) << "left and right stops at 720";
}

// Line spacing after double spacing is single again; \plain keeps a footnote
// number's mark; a frame placed from the page's top keeps that place.
TEST_F(WrxRtfTest, SpacingPlainAndFramePositionWords) {
  WrxWindow* w = FromRtf(
      "{\\rtf1\\pard\\sl480\\slmult1 double\\par\\pard\\sl480\\slmult1\\sl240 exact\\par"
      "\\pard\\sl480\\slmult1\\sl single\\par"
      "\\pard a{\\chftn\\plain b}\\par"
      "\\pard\\pvpg\\phpg\\posx1000\\posy2000\\absw3000 on the page\\par"
      "\\pard\\pvpara\\posy300\\absw3000 by its paragraph\\par\\pard after\\par}");
  ASSERT_GE(w->lineCount, 7) << Text(w);
  auto para = [w](int32_t line) { return w->paras[size_t(w->lines[line]->para)]; };
  EXPECT_EQ(para(0).flags & PF_DOUBLESPACE, PF_DOUBLESPACE);
  EXPECT_EQ(para(1).flags & PF_DOUBLESPACE, 0) << "sl clears double spacing";
  EXPECT_EQ(para(1).lineSpacing, 240);
  EXPECT_EQ(para(2).flags & PF_DOUBLESPACE, 0);
  EXPECT_EQ(para(2).lineSpacing, 0) << "sl without a number is single spacing";
  ASSERT_EQ(LineText(w->hwnd, 3).substr(0, 3), "a1b");
  EXPECT_EQ(FontAt(w, 3, 2).style & 0x1000, 0x1000u) << "plain keeps the footnote number's bit";
  const int32_t page = w->lines[4]->frame, byPara = w->lines[5]->frame;
  ASSERT_GT(page, 0);
  ASSERT_GT(byPara, 0);
  EXPECT_EQ(FrameWordValue(w, page, 10) & 0x61, 0x21) << "x and y from the page";
  EXPECT_EQ(FrameWordValue(w, byPara, 10) & 0x60, 0) << "y from its paragraph";
  std::string rtf;
  ASSERT_TRUE(RtfDocumentBytes(w, 1, rtf));
  EXPECT_NE(rtf.find("\\brsp0\\pvpg\\phpg\\posx1000\\posy2000"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\pvpara\\phmrg\\posx0\\posy300"), std::string::npos) << rtf;
}

TEST_F(WrxRtfTest, InsertsAtTheCursor) {
  HWND hwnd = CreateFromText("before after\r\nnext\r\n", WRX_WORDWRAP);
  windows_.push_back(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(InsertWrxRtf(hwnd, "{\\rtf1 {\\b one}\\par two}", -1, 0, 7, 0), 1);
  EXPECT_EQ(LineText(hwnd, 0), "before one\x15");
  EXPECT_EQ(LineText(hwnd, 1), "twoafter\x15");
  EXPECT_EQ(LineText(hwnd, 2), "next\x15");
  EXPECT_EQ(w->curLine, 1);
  EXPECT_EQ(w->curCol, 3);
  EXPECT_EQ(w->fonts[GetCharFont(w, 0, 8)].style & 2, 2u);
  EXPECT_EQ(InsertWrxRtf(hwnd, "not rtf", -1, 0, 0, 0), 0);
}

TEST_F(WrxRtfTest, HostileDocumentsKeepWhatWasRead) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string firstLine;
  } cases[] = {
      {"49 open groups", "{\\rtf1 a" + std::string(48, '{') + "b" + std::string(48, '}') + "\\par}", "ab\x15"},
      {"50 open groups: the read ends", "{\\rtf1 a" + std::string(60, '{') + "b}", "a"},
      {"missing braces", "{\\rtf1 text\\par more", "text\x15"},
      {"unknown destination", "{\\rtf1 {\\*\\unknown skipped}kept\\par}", "kept\x15"},
      {"font past the table", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f1000 x\\par}", "x\x15"},
      {"huge numbers", "{\\rtf1\\fs99999999999999\\li-99999999999\\u99999999999 x\\par}",
       "?\x15"},  // the fallback character after \\u is skipped
      {"binary data", "{\\rtf1{\\pict\\bin5 {{{{}}after\\par}", "after\x15"},
      {"truncated font table", "{\\rtf1{\\fonttbl{\\f0 Ari", ""},
      {"truncated stylesheet", "{\\rtf1{\\stylesheet{\\s1\\b Head", ""},
      {"style numbers past any", "{\\rtf1{\\stylesheet{\\s99999999999 Big;}}\\s99999999999\\cs-5 x\\par}", "x\x15"},
      {"a header never closed", "{\\rtf1{\\header top", "\x11"},
  };
  for (const Case& c : cases) {
    WrxWindow* w = FromRtf(c.rtf);
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(LineText(w->hwnd, 0), c.firstLine) << c.name;
    EXPECT_LE(w->fonts[GetCharFont(w, 0, 0)].pointSize, 1638) << c.name;
    g_boxes.clear();  // error 107 for too many groups is the box that would show
  }
  WrxWindow* w = FromRtf("{\\rtf1\\li-99999999999 x\\par}");
  EXPECT_EQ(w->paras[size_t(w->lines[0]->para)].leftIndent, 0)
      << "clamped to the indent's range, then moved to the margin";
}

// Words are read whatever their case, a parameter may have decimal places,
// and letters right after a parameter are a word of their own: none of them
// shows as text.
TEST_F(WrxRtfTest, WordsInAnyCaseAndParametersWithoutABlank) {
  struct Case {
    const char* name;
    const char* rtf;
    const char* line;
    DWORD style;  // of the first character
  };
  const Case cases[] = {
      {"capitals", "{\\RTF1 {\\B Bold} plain\\PAR}", "Bold plain\x15", 2},
      {"letters after digits", "{\\rtf1\\fs24b Bold\\par}", "Bold\x15", 2},
      {"decimal places", "{\\rtf1\\fs24.5 Text\\par}", "Text\x15", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrxWindow* w = FromRtf(c.rtf);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(LineText(w->hwnd, 0), c.line);
    EXPECT_EQ(FontAt(w, 0, 0).style & 2, c.style);
  }
}

// Groups of names and entries (bookmarks, index and contents entries,
// notes' authors) drop their text even without \*; a group opened by a
// formatting word the reader does not know keeps its text.
TEST_F(WrxRtfTest, NamesAndEntriesStayOutOfTheText) {
  WrxWindow* w = FromRtf(
      "{\\rtf1 a{\\bkmkstart mark}b{\\bkmkend mark}{\\xe{\\v entry}}c{\\tc heading}"
      "{\\atnid JD}{\\lang1033 d}{\\*\\unknowndest e}\\par}");
  EXPECT_EQ(LineText(w->hwnd, 0), "abcd\x15");
}

// The group table has 50 entries, the first for outside every group: the
// 50th open brace ends the read, and what came before it stays.
TEST_F(WrxRtfTest, TheFiftiethOpenGroupEndsTheRead) {
  g_errors.clear();
  g_routines.clear();
  WrxWindow* w = FromRtf("{\\rtf1 a" + std::string(48, '{') + "b{c}" + std::string(49, '}'));
  EXPECT_EQ(LineText(w->hwnd, 0), "ab");
  EXPECT_EQ(g_errors, std::vector<int>{107});
  g_errors.clear();
  w = FromRtf("{\\rtf1 a" + std::string(48, '{') + "b" + std::string(49, '}'));
  EXPECT_EQ(LineText(w->hwnd, 0), "ab");
  EXPECT_TRUE(g_errors.empty()) << "49 open groups are allowed";
}

TEST_F(WrxRtfTest, TooDeepGroupsSayWhatRanOutAndColoursWrapAtByteSize) {
  g_boxes.clear();
  g_errors.clear();
  g_routines.clear();
  WrxWindow* w = FromRtf("{\\rtf1 a" + std::string(60, '{') + "b}");
  EXPECT_EQ(LineText(w->hwnd, 0), "a");
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], 107);
  EXPECT_EQ(g_routines[0], "GetRtfWord");

  // Components are taken modulo 256, as RTF readers take them.
  w = FromRtf(
      "{\\rtf1{\\colortbl;\\red300\\green256\\blue-1;\\red511\\green-256\\blue1000;}"
      "{\\cf1 a}{\\cf2 b}\\par}");
  EXPECT_EQ(FontAt(w, 0, 0).textColor, RGB(44, 0, 255));
  EXPECT_EQ(FontAt(w, 0, 1).textColor, RGB(255, 0, 232));
}

TEST_F(WrxRtfTest, NegativeIndentsMoveEveryParagraphRightOfTheMargin) {
  const std::string rtf =
      "{\\rtf1\\pard\\li-720\\fi-360 Hanging\\par\\pard Plain\\par\\pard\\li360\\fi-1800 Deeper first line\\par}";
  WrxWindow* w = FromRtf(rtf);
  ASSERT_EQ(w->lineCount, 3) << Text(w);
  auto left = [w](int32_t line) { return w->paras[size_t(w->lines[line]->para)].leftIndent; };
  auto first = [w](int32_t line) { return w->paras[size_t(w->lines[line]->para)].firstIndent; };
  // The deepest reach is the third paragraph's first line, 1440 left of the margin.
  EXPECT_EQ(left(0), 720);
  EXPECT_EQ(first(0), -360);
  EXPECT_EQ(left(1), 1440);
  EXPECT_EQ(left(2), 1800);
  EXPECT_EQ(left(2) + first(2), 0);
  EXPECT_FLOAT_EQ(w->sections[0].leftMargin, 0.25f) << "the page keeps the text where it was: 1.25 inches less one";

  // Inserted RTF moves right too; the document's margins stay.
  WrxWindow* into = FromRtf("{\\rtf1 Existing\\par}");
  SetWrxCursorPos(into->hwnd, 0, 0, 0);
  ASSERT_EQ(InsertWrxRtf(into->hwnd, "{\\rtf1\\li-500 Pasted\\par}", -1, 0, 0, 0), 1);
  EXPECT_EQ(LineText(into->hwnd, 0), "Pasted\x15");
  EXPECT_EQ(into->paras[size_t(into->lines[0]->para)].leftIndent, 0);
  EXPECT_FLOAT_EQ(into->sections[0].leftMargin, 1.25f);
}

// Page words as the document gives them, in the window's section 0 (the last
// section, here the only one).
TEST_F(WrxRtfTest, SectionWordsAreKeptWithinSoundLimits) {
  struct Case {
    const char* name;
    const char* words;
    float left, top;
    int32_t columns, orientation, continuous;
  };
  const Case cases[] = {
      {"a negative margin is half an inch", "\\margl-5", 0.5f, 1.0f, 1, 1, 0},
      {"document margins, then section ones", "\\margl1440\\margt720\\sectd\\marglsxn2880", 2.0f, 0.5f, 1, 1, 0},
      {"\\sectd returns to the document's margins", "\\margl1440\\marglsxn2880\\sectd", 1.0f, 1.0f, 1, 1, 0},
      {"no columns is one", "\\cols0", 1.25f, 1.0f, 1, 1, 0},
      {"columns stay at least a quarter inch wide", "\\cols99\\colsx0", 1.25f, 1.0f, 20, 1, 0},
      {"wide gaps leave fewer columns", "\\cols8\\colsx1440", 1.25f, 1.0f, 5, 1, 0},
      {"lying and continuous", "\\lndscpsxn\\sbknone", 1.25f, 1.0f, 1, 2, 1},
  };
  for (const Case& c : cases) {
    WrxWindow* w = FromRtf(std::string("{\\rtf1") + c.words + " text\\par}");
    ASSERT_EQ(w->sections.size(), 1u) << c.name;
    const wrxfmt::WrxSectionRecord& s = w->sections[0];
    EXPECT_FLOAT_EQ(s.leftMargin, c.left) << c.name;
    EXPECT_FLOAT_EQ(s.topMargin, c.top) << c.name;
    EXPECT_EQ(s.columns, c.columns) << c.name;
    EXPECT_EQ(s.orientation, c.orientation) << c.name;
    EXPECT_EQ(s.continuous, c.continuous) << c.name;
    EXPECT_EQ(LineText(w->hwnd, 0), "text\x15") << c.name;
  }
}

// SYMBOL gives its character instead of the field's result: 183 is the
// bullet in the text's font, another code is in the face the field names
// ("Symbol" when none); a code outside 1..255 leaves the result.
TEST_F(WrxRtfTest, SymbolFieldsGiveTheirCharacter) {
  struct Case {
    const char* instruction;
    const char* text;
    const char* face;
  };
  const Case cases[] = {
      {"SYMBOL 183 \\\\f \"Symbol\" \\\\s 10", "p\x95 q\x15", "Arial"},
      {"SYMBOL 65 \\\\f \"Wingdings\"", "pA q\x15", "Wingdings"},
      {"SYMBOL 97", "pa q\x15", "Symbol"},
      {"SYMBOL 9999", "pR q\x15", "Arial"},
      {"SYMBOL 0", "pR q\x15", "Arial"},
      {"SYMBOL", "pR q\x15", "Arial"},
  };
  for (const Case& c : cases) {
    WrxWindow* w = FromRtf(std::string("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 p{\\field{\\*\\fldinst ") + c.instruction +
                           "}{\\fldrslt R}} q\\par}");
    EXPECT_EQ(LineText(w->hwnd, 0), c.text) << c.instruction;
    EXPECT_STREQ(FontAt(w, 0, 1).face, c.face) << c.instruction;
    EXPECT_STREQ(FontAt(w, 0, 3).face, "Arial") << c.instruction;
  }
}

// A PAGE field's result is the page number (font kind 1); any other field
// keeps its result as plain text.
TEST_F(WrxRtfTest, PageFieldsBecomePageNumbers) {
  struct Case {
    const char* instruction;
    int32_t kind;
  };
  const Case cases[] = {{"PAGE", 1}, {" page \\\\* MERGEFORMAT ", 1}, {"PAGEREF here", 0}, {"DATE", 0}, {"", 0}};
  for (const Case& c : cases) {
    WrxWindow* w =
        FromRtf(std::string("{\\rtf1 p{\\field{\\*\\fldinst ") + c.instruction + "}{\\fldrslt\\plain 7}} q\\par}");
    ASSERT_EQ(LineText(w->hwnd, 0), "p7 q\x15") << c.instruction;
    EXPECT_EQ(FontAt(w, 0, 1).kind, c.kind) << c.instruction;
    EXPECT_EQ(FontAt(w, 0, 3).kind, 0) << c.instruction << ": the text after the field";
  }
}

// Each \sect makes a section up to the window's 100; past them the break only
// ends the paragraph, and the reader says so once. Inserted RTF keeps the
// window's sections.
TEST_F(WrxRtfTest, SectionBreaksMakeSectionsUpToTheTablesSize) {
  std::string rtf = "{\\rtf1";
  for (int k = 0; k < 105; ++k)
    rtf += "\\pard s" + std::to_string(k) + "\\par\\sect\\sectd\\cols" + std::to_string(1 + k % 2);
  rtf += " end\\par}";
  g_errors.clear();
  g_boxes.clear();
  WrxWindow* w = FromRtf(rtf);
  EXPECT_EQ(w->sections.size(), 100u);
  EXPECT_EQ(std::vector<int>(g_errors.begin(), g_errors.end()), std::vector<int>{128});
  g_boxes.clear();
  int32_t breaks = 0;
  for (int32_t k = 0; k < w->lineCount; ++k)
    if (LineText(w->hwnd, k) == "\x14") ++breaks;
  EXPECT_EQ(breaks, 99);
  RecalcSections(w);
  // The first section (one column) ends at the first break; the last one
  // holds the text after the last break.
  EXPECT_EQ(w->sections[1].columns, 1);
  EXPECT_EQ(w->sections[1].lastLine, 1);
  EXPECT_EQ(w->sections[2].columns, 1) << "the words after the first break";
  EXPECT_EQ(w->sections[3].columns, 2);
  EXPECT_EQ(w->sections[0].lastLine, w->lineCount - 1);

  WrxWindow* into = FromRtf("{\\rtf1 one\\par}");
  ASSERT_TRUE(InsertWrxRtf(into->hwnd, "{\\rtf1\\margl2880 a\\sect\\sectd\\cols3 b\\par}", -1, 0, 0, 0));
  EXPECT_EQ(into->sections.size(), 1u);
  EXPECT_FLOAT_EQ(into->sections[0].leftMargin, 1.25f);
  EXPECT_EQ(into->sections[0].columns, 1);
}

}  // namespace

namespace {

std::string PandocRtf(const char* name) {
  std::string path = std::string("Z:") + PANDOC_RTF_DIR + "/" + name + ".rtf";
  for (char& c : path)
    if (c == '/') c = '\\';
  return ReadFileBytes(path);
}

TEST_F(WrxRtfTest, StyleSheetBecomesItemsThatTextAndParagraphsName) {
  WrxWindow* w = FromRtf(
      "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
      "{\\stylesheet{\\ql \\fs20 Normal;}{\\s1\\li720\\qc\\f1\\fs28\\b heading 1;}"
      "{\\*\\cs10 \\additive Default Paragraph Font;}{\\*\\cs15 \\i\\f1 Emphasis;}}"
      "\\pard\\s1\\li720\\qc\\f1\\fs28\\b Title\\par"
      "\\pard\\plain Body {\\cs15\\i\\f1 word}\\par}");
  ASSERT_GE(w->lineCount, 2);
  int heading = -1, emphasis = -1;
  for (size_t k = 0; k < w->styles.size(); ++k) {
    char name[64];
    memcpy(name, w->styles[k].bytes + 4, 64);
    name[63] = 0;
    if (!strcmp(name, "heading 1")) heading = int(k);
    if (!strcmp(name, "Emphasis")) emphasis = int(k);
  }
  ASSERT_GE(heading, 2);
  ASSERT_GE(emphasis, 2);
  int32_t words[48];
  memcpy(words, w->styles[size_t(heading)].bytes, sizeof words);
  EXPECT_EQ(words[17], 2) << "a paragraph style";
  EXPECT_STREQ(reinterpret_cast<const char*>(&words[18]), "Arial");
  EXPECT_EQ(words[26], 14);
  EXPECT_EQ(words[27], 2) << "bold";
  EXPECT_EQ(words[30], 720);
  EXPECT_EQ(words[42], 1) << "its number in the document";
  memcpy(words, w->styles[size_t(emphasis)].bytes, sizeof words);
  EXPECT_EQ(words[17], 1) << "a character style";
  EXPECT_EQ(words[39], 1);
  EXPECT_EQ(w->paras[size_t(w->lines[0]->para)].styleId, heading);
  EXPECT_EQ(w->paras[size_t(w->lines[1]->para)].styleId, 0);
  EXPECT_EQ(FontAt(w, 0, 0).styleItem, heading) << "the font records its paragraph style";
  EXPECT_EQ(FontAt(w, 1, 5).attribute, emphasis) << "and its character style";
  EXPECT_EQ(FontAt(w, 1, 0).attribute, 1);
  char normal[64];
  memcpy(normal, w->styles[0].bytes + 4, 64);
  EXPECT_STREQ(normal, "Normal") << "\\s0 is the window's own Normal";
}

// Documents as another program writes them.
TEST_F(WrxRtfTest, PandocDocumentsOpenWithFontsEmphasisParagraphsAndLists) {
  const std::string emphasis = PandocRtf("emphasis"), lists = PandocRtf("lists");
  if (emphasis.empty() || lists.empty()) SKIP_WITHOUT_TOOL("pandoc");
  WrxWindow* w = FromRtf(emphasis);
  ASSERT_EQ(w->lineCount, 4) << Text(w);
  EXPECT_EQ(LineText(w->hwnd, 0), "Title in large bold\x15");
  EXPECT_EQ(FontAt(w, 0, 0).pointSize, 18);
  EXPECT_EQ(FontAt(w, 0, 0).style & 2, 2u);
  EXPECT_STREQ(FontAt(w, 0, 0).face, "Helvetica");
  const std::string line1 = LineText(w->hwnd, 1);
  ASSERT_EQ(line1, "Plain words, italic words, bold words and code words.\x15");
  EXPECT_EQ(FontAt(w, 1, 0).style & 6, 0u);
  EXPECT_EQ(FontAt(w, 1, int(line1.find("italic"))).style & 4, 4u);
  EXPECT_EQ(FontAt(w, 1, int(line1.find("bold"))).style & 2, 2u);
  EXPECT_STREQ(FontAt(w, 1, int(line1.find("code"))).face, "Courier");
  EXPECT_EQ(w->paras[size_t(w->lines[2]->para)].leftIndent, 720) << "the quote";
  EXPECT_EQ(w->paras[size_t(w->lines[1]->para)].spaceAfter, 180);
  EXPECT_EQ(LineText(w->hwnd, 3), "Caf\xe9 \x97 \x91quoted\x92 \x93twice\x94 \x85 ? end\x15")
      << "\\u as Windows-1252, '?' where it has none, the fallback skipped";

  w = FromRtf(lists);
  const std::string text = Text(w);
  EXPECT_NE(text.find("\x95\tapple\x15|\x95\tbanana\x15|"), std::string::npos) << text;
  EXPECT_NE(text.find("1.\tone\x15|2.\ttwo\x15|"), std::string::npos) << text;
  EXPECT_NE(text.find("after the table\x15"), std::string::npos) << text;
  int32_t apple = 0;
  while (apple < w->lineCount && LineText(w->hwnd, apple).find("apple") == std::string::npos) ++apple;
  ASSERT_LT(apple, w->lineCount);
  const wrxfmt::WrxParaRecord& p = w->paras[size_t(w->lines[apple]->para)];
  EXPECT_EQ(p.leftIndent, 360);
  EXPECT_EQ(p.firstIndent, -360);
  ASSERT_GT(p.tabId, 0) << "the list's tab stop";
  int32_t stop[2];
  memcpy(stop, w->tabs[size_t(p.tabId)].bytes, sizeof stop);
  EXPECT_EQ(stop[0], 1);
  EXPECT_EQ(stop[1], 360);
}

}  // namespace

namespace {

TEST_F(WrxRtfTest, HeaderAndFooterBecomeGroupsBetweenDelimiters) {
  WrxWindow* w = FromRtf(
      "{\\rtf1{\\header\\pard\\qc Top line\\par}{\\footer{\\pard Page foot}}"
      "\\pard Body\\par}");
  ASSERT_EQ(w->lineCount, 7) << Text(w);
  EXPECT_EQ(Text(w), "\x11|Top line\x15|\x11|\x10|Page foot\x15|\x10|Body\x15|");
  for (int32_t line : {0, 1, 2}) EXPECT_TRUE(w->paras[size_t(w->lines[line]->para)].flags & PF_HEADER) << line;
  EXPECT_TRUE(w->paras[size_t(w->lines[1]->para)].flags & PF_CENTRED);
  for (int32_t line : {3, 4, 5}) EXPECT_TRUE(w->paras[size_t(w->lines[line]->para)].flags & PF_FOOTER) << line;
  EXPECT_EQ(w->paras[size_t(w->lines[6]->para)].flags & (PF_HEADER | PF_FOOTER), 0);
  RecalcSections(w);
  EXPECT_EQ(w->sectionPages[0].hdrFirst, 0);
  EXPECT_EQ(w->sectionPages[0].hdrLast, 2);
  EXPECT_EQ(w->sectionPages[0].ftrFirst, 3);
  EXPECT_EQ(w->sectionPages[0].ftrLast, 5);
}

}  // namespace

// Character and paragraph words beyond the common ones: background colours,
// raised and lowered text by \up and \dn, thick borders, shading from a
// colour; a colour number past the table's 200 keeps the colour in force.
TEST_F(WrxRtfTest, ColourScriptAndBorderWordsTakeEffect) {
  struct Case {
    const char* name;
    const char* words;
    COLORREF text, back;
    DWORD style;
    int32_t paraFlags, shading;
  };
  const COLORREF white = 0xFFFFFF;
  const Case cases[] = {
      {"background", "\\cb2", 0, RGB(0, 0, 255), 0, 0, 0},
      {"background 0 is the window's", "\\cb2\\cb0", 0, white, 0, 0, 0},
      {"text colour 250 is ignored", "\\cf1\\cf250", RGB(255, 0, 0), white, 0, 0, 0},
      {"\\up and \\up0", "\\up6 \\dn6\\up", 0, white, 16, 0, 0},
      {"\\dn0 ends lowering", "\\dn6\\dn0", 0, white, 0, 0, 0},
      {"thick box", "\\box\\brdrth", 0, white, 0, PF_BORDERSIDES | PF_BORDERTHICK, 0},
      {"a width above 20 is thick", "\\box\\brdrw25\\brdrs", 0, white, 0, PF_BORDERSIDES | PF_BORDERTHICK, 0},
      {"a width of 20 is thin", "\\box\\brdrs\\brdrw20", 0, white, 0, PF_BORDERSIDES, 0},
      {"shading from a grey, rounded", "\\cbpat3", 0, white, 0, 0, 2471},
      {"shading from a colour past the table", "\\shading500\\cbpat77", 0, white, 0, 0, 500},
  };
  for (const Case& c : cases) {
    WrxWindow* w = FromRtf(std::string("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;"
                                       "\\red192\\green192\\blue192;}\\pard") +
                           c.words + " x\\par}");
    ASSERT_EQ(LineText(w->hwnd, 0), "x\x15") << c.name;
    const WrxFont& f = FontAt(w, 0, 0);
    EXPECT_EQ(COLORREF(f.textColor), c.text) << c.name;
    EXPECT_EQ(COLORREF(f.backColor), c.back) << c.name;
    EXPECT_EQ(f.style & 0x3F, c.style) << c.name;
    const wrxfmt::WrxParaRecord& p = w->paras[size_t(w->lines[0]->para)];
    EXPECT_EQ(p.flags & (PF_BORDERSIDES | PF_BORDERTHICK), c.paraFlags) << c.name;
    EXPECT_EQ(p.shading, c.shading) << c.name;
  }
}

// EQ \X(...) gives its text as equation text instead of the field's result;
// an equation of another form keeps the result.
TEST_F(WrxRtfTest, EquationFieldsGiveEquationText) {
  struct Case {
    const char* instruction;
    const char* text;
    bool equation;
  };
  const Case cases[] = {
      {"EQ \\\\X(a+b)", "pa+b q\x15", true},
      {" eq \\\\x( x \\{y\\} ) ", "p x {y}  q\x15", true},
      {"EQ \\\\F(1,2)", "pR q\x15", false},
      {"EQ", "pR q\x15", false},
  };
  for (const Case& c : cases) {
    WrxWindow* w = FromRtf(std::string("{\\rtf1 p{\\field{\\*\\fldinst ") + c.instruction + "}{\\fldrslt R}} q\\par}");
    EXPECT_EQ(LineText(w->hwnd, 0), c.text) << c.instruction;
    EXPECT_EQ((FontAt(w, 0, 1).style & 0x2000) != 0, c.equation) << c.instruction;
    EXPECT_EQ(FontAt(w, 0, 0).style & 0x2000, 0u) << c.instruction;
    const std::string line = LineText(w->hwnd, 0);
    EXPECT_EQ(FontAt(w, 0, int32_t(line.size()) - 2).style & 0x2000, 0u) << c.instruction << ": the text after it";
  }
}

// INCLUDEPICTURE loads the picture it names, linked to its file, only for a
// whole document and only a BMP or metafile on a local drive: a share, a
// device, another kind of file or RTF inserted into a document (a paste, a
// message) keep the field's result.
TEST_F(WrxRtfTest, IncludedPicturesComeOnlyFromLocalPictureFiles) {
  const std::string dir = TempDir();
  std::string bmp(14 + 40 + 8 * 2, '\0');
  bmp[0] = 'B', bmp[1] = 'M';
  auto* b = reinterpret_cast<uint8_t*>(&bmp[0]);
  b[2] = uint8_t(bmp.size()), b[10] = 54, b[14] = 40, b[18] = 2, b[22] = 2, b[26] = 1, b[28] = 24;
  WriteFileBytes(dir + "\\pic.bmp", bmp);
  WriteFileBytes(dir + "\\pic.txt", bmp);
  auto doubled = [](const std::string& path) {
    std::string out;
    for (char c : path) out += c == '\\' ? std::string("\\\\\\\\") : std::string(1, c);
    return out;
  };
  struct Case {
    std::string path;  // as the field's instruction holds it, RTF-escaped
    bool loaded;
  };
  const Case cases[] = {
      {doubled(dir + "\\pic.bmp"), true},
      {doubled(dir + "\\PIC.BMP"), true},
      {doubled("\\\\host\\share\\x.bmp"), false},
      {doubled(dir + "\\pic.txt"), false},
      {doubled(dir + "\\con.bmp"), false},
      {doubled("C:\\dir\\LPT1.wmf"), false},
      {"pic.bmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string rtf = "{\\rtf1 p{\\field{\\*\\fldinst INCLUDEPICTURE \"" + c.path + "\" }{\\fldrslt R}} q\\par}";
    WrxWindow* w = FromRtf(rtf);
    const std::string line = LineText(w->hwnd, 0);
    ASSERT_EQ(line.size(), 5u) << line;
    const WrxFont& f = FontAt(w, 0, 1);
    EXPECT_EQ((f.style & wrxfmt::kPictureStyle) != 0, c.loaded) << line;
    if (c.loaded) {
      ASSERT_NE(f.pict, nullptr);
      EXPECT_EQ(_stricmp(f.pict->linkName.c_str(), (dir + "\\pic.bmp").c_str()), 0) << f.pict->linkName;
    } else {
      EXPECT_EQ(line, "pR q\x15");
    }
    g_boxes.clear();
    g_errors.clear();
    if (!c.loaded) continue;
    // The same field inserted into a document keeps its result.
    WrxWindow* into = FromRtf("{\\rtf1 x\\par}");
    ASSERT_TRUE(InsertWrxRtf(into->hwnd, rtf.c_str(), -1, 0, 0, 0));
    EXPECT_EQ(LineText(into->hwnd, 0), "pR q\x15");
  }
}

namespace {
std::string Hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t k = 0; k < size; ++k) {
    const uint8_t b = static_cast<const uint8_t*>(data)[k];
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}
}  // namespace

// Pictures and embedded controls are only what their data holds: a bitmap
// whose header claims more than its bytes is dropped, a control record
// naming a class other than the four a host inserts makes nothing, and a
// control that is made gets the style a host could give it. What follows
// them is read.
TEST_F(WrxRtfTest, PicturesAndControlsAreOnlyWhatTheirDataHolds) {
  uint8_t header[40] = {};
  header[0] = 40;
  wrxdib::Put32(header + 4, 2), wrxdib::Put32(header + 8, 2);
  header[12] = 1, header[14] = 24;
  const std::string smallBits(16 * 2, 'f');  // 2 rows of 8 bytes
  uint8_t liar[40];
  memcpy(liar, header, 40);
  wrxdib::Put32(liar + 4, 30000), wrxdib::Put32(liar + 8, 30000);
  auto control = [](const char* cls, uint32_t style) {
    uint8_t rec[68] = {};
    strncpy(reinterpret_cast<char*>(rec), cls, 59);
    memcpy(rec + 60, &style, 4);
    const uint32_t id = 321;
    memcpy(rec + 64, &id, 4);
    return "{\\*\\kqcontrol\\kqctl\\picwgoal1440\\pichgoal300 " + Hex(rec, sizeof rec) + "}";
  };
  struct Case {
    const char* name;
    std::string group;
    bool picture;
    const char* cls;  // of a control made, "" when none
  };
  const Case cases[] = {
      {"a small bitmap", "{\\pict\\dibitmap\\picwgoal300\\pichgoal300 " + Hex(header, 40) + smallBits + "}", true, ""},
      {"a bitmap claiming 30000 square",
       "{\\pict\\dibitmap\\picwgoal300\\pichgoal300 " + Hex(liar, 40) + smallBits + "}", false, ""},
      {"a bitmap without its size", "{\\pict\\dibitmap " + Hex(header, 40) + smallBits + "}", false, ""},
      {"an edit control", control("Edit", WS_CAPTION | WS_VISIBLE | ES_MULTILINE), true, "Edit"},
      {"a list box", control("listbox", LBS_SORT), true, "ListBox"},
      {"a dialog class", control("#32770", 0), false, ""},
      {"another program's class", control("SysListView32", 0), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrxWindow* w = FromRtf("{\\rtf1 a" + c.group + "b\\par}");
    const std::string line = LineText(w->hwnd, 0);
    EXPECT_EQ(line, c.picture ? "a_b\x15" : "ab\x15");
    if (!c.picture) continue;
    const WrxFont& f = FontAt(w, 0, 1);
    ASSERT_NE(f.pict, nullptr);
    if (!*c.cls) continue;
    ASSERT_NE(f.pict->control, nullptr);
    char cls[64] = "";
    GetClassNameA(f.pict->control, cls, sizeof cls);
    EXPECT_EQ(_stricmp(cls, c.cls), 0) << cls;
    const LONG style = GetWindowLongA(f.pict->control, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_EQ(GetParent(f.pict->control), w->hwnd);
    // Written and read again, the control comes back.
    std::string rtf;
    ASSERT_TRUE(RtfDocumentBytes(w, 0, rtf));
    WrxWindow* again = FromRtf(rtf);
    ASSERT_EQ(LineText(again->hwnd, 0), "a_b\x15") << rtf;
    ASSERT_NE(FontAt(again, 0, 1).pict, nullptr);
    EXPECT_NE(FontAt(again, 0, 1).pict->control, nullptr) << rtf;
  }
}

// A document of `fonts` fonts of their own sizes, from `base` points up,
// each word "pt<n>" in its font of n points. The runs come back to the
// fonts again and again, in an order that jumps about.
std::string ManyFonts(int fonts, int base, int rounds) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
  int inParagraph = 0;
  for (int r = 0; r < rounds; ++r)
    for (int k = 0; k < fonts; ++k) {
      const int size = base + (k * 13 + r * 31) % fonts;
      rtf += "{\\fs" + std::to_string(2 * size) + " pt" + std::to_string(size) + "} ";
      if (++inParagraph == 16) rtf += "\\par ", inParagraph = 0;
    }
  return rtf + "\\par}";
}

struct SizeCount {
  int words = 0, kept = 0, defaulted = 0;
};

// Every word "pt<n>" of the window is in a font of n points throughout, or
// in the default font (id 0); a word in any other font is a failure. Words
// are read across lines: wrapping breaks a word wider than the window.
SizeCount CheckWordSizes(WrxWindow* w, const char* name) {
  std::string text;
  std::vector<int> ids;
  for (int32_t line = 0; line < w->lineCount; ++line) {
    const std::string t = LineText(w->hwnd, line);
    for (size_t c = 0; c < t.size(); ++c) ids.push_back(GetCharFont(w, line, int32_t(c)));
    text += t;
  }
  SizeCount count;
  for (size_t at = text.find("pt"); at != std::string::npos; at = text.find("pt", at + 1)) {
    size_t end = at + 2;
    while (end < text.size() && isdigit(uint8_t(text[end]))) ++end;
    if (end == at + 2) continue;
    const int size = atoi(text.c_str() + at + 2);
    ++count.words;
    bool kept = true, defaulted = true;
    for (size_t c = at; c < end; ++c) {
      kept = kept && w->fonts[ids[c]].pointSize == size;
      defaulted = defaulted && ids[c] == 0;
    }
    if (kept) {
      ++count.kept;
    } else if (defaulted) {
      ++count.defaulted;
    } else {
      ADD_FAILURE() << name << ": pt" << size << " at " << at << " is in a font of " << w->fonts[ids[at]].pointSize
                    << " points";
    }
  }
  return count;
}

// Every document of the fuzz corpus, the hostile ones included, opens in a
// window: what could be read stays, nothing more is made of it.
TEST_F(WrxRtfTest, TheFuzzCorpusOpensCleanly) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((std::string(RTF_CORPUS_DIR) + "/*.rtf").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  int files = 0;
  do {
    const std::string name = std::string(RTF_CORPUS_DIR) + "/" + found.cFileName;
    std::string bytes;
    if (FILE* f = fopen(name.c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
      fclose(f);
    }
    ASSERT_FALSE(bytes.empty()) << name;
    WrxWindow* w = FromRtf(bytes);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_GE(w->lineCount, 1) << name;
    for (int id = 0; id < w->fontCount; ++id)
      if (w->fonts[id].pict && w->fonts[id].pict->control) {
        char cls[64] = "";
        GetClassNameA(w->fonts[id].pict->control, cls, sizeof cls);
        EXPECT_TRUE(!_stricmp(cls, "Edit") || !_stricmp(cls, "Button") || !_stricmp(cls, "ComboBox") ||
                    !_stricmp(cls, "ListBox"))
            << name << ": " << cls;
      }
    EXPECT_GE(w->paperWidth, 0.0f) << name;
    for (const auto& s : w->sections) EXPECT_GE(s.columns, 1) << name;
    // Every frame a line names is a record in use.
    for (int32_t i = 0; i < w->lineCount; ++i)
      if (const int32_t f = w->lines[i]->frame; f != 0) {
        ASSERT_TRUE(f > 0 && size_t(f) < w->frames.size()) << name << " line " << i;
        EXPECT_EQ(FrameWordValue(w, f, 0), 1) << name << " line " << i;
      }
    // Documents of more fonts than the table holds: no word in another's.
    CheckWordSizes(w, name.c_str());
    g_boxes.clear();
    g_errors.clear();
    ++files;
  } while (FindNextFileA(find, &found));
  FindClose(find);
  EXPECT_GE(files, 10);
}

namespace {
std::vector<std::string> g_traces;
void KeepTrace(const char* line) { g_traces.push_back(line); }
}  // namespace

// A read that ends early says why, and the debug log gets where: the end
// of input inside a table, picture or field is error 39, a font table that
// numbers past 999 is error 124 and ends the read; what was read stays.
// Missing braces around plain text are no error.
TEST_F(WrxRtfTest, ReadsThatEndEarlySayWhyAndWhere) {
  struct Case {
    const char* name;
    const char* rtf;
    int error;  // 0 none
    const char* firstLine;
  };
  const Case cases[] = {
      {"font number past 999", "{\\rtf1 a{\\fonttbl{\\f1200 Big;}} never\\par}", 124, "a"},
      {"end in the font table", "{\\rtf1 a{\\fonttbl{\\f0 Ari", 39, "a"},
      {"end in a picture", "{\\rtf1 a{\\pict\\wmetafile8\\picwgoal20\\pichgoal20 0102", 39, "a"},
      {"end in a field's instruction", "{\\rtf1 a{\\field{\\*\\fldinst PAGE", 39, "a"},
      {"end in text", "{\\rtf1 a\\par b", 0, "a\x15"},
  };
  g_wrxHooks.debugLine = KeepTrace;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_traces.clear();
    g_errors.clear();
    g_routines.clear();
    WrxWindow* w = FromRtf(c.rtf);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(LineText(w->hwnd, 0), c.firstLine);
    if (c.error) {
      EXPECT_EQ(g_errors, std::vector<int>{c.error});
      EXPECT_EQ(g_routines, std::vector<std::string>{""}) << "the box has the plain title";
      ASSERT_EQ(g_traces.size(), 1u);
      EXPECT_EQ(g_traces[0].rfind("pos: ", 0), 0u) << g_traces[0];
    } else {
      EXPECT_TRUE(g_errors.empty());
      EXPECT_TRUE(g_traces.empty());
    }
    g_boxes.clear();
  }
  g_wrxHooks.debugLine = kDefaultWrxHooks.debugLine;
}

// A numbering group makes its paragraph bulleted only for a bullet level;
// a numbered paragraph keeps its number as the text the document gives for
// readers that do not number, a bulleted one draws its bullet instead.
TEST_F(WrxRtfTest, OnlyBulletLevelsBulletAndNumberedListsKeepTheirNumbers) {
  const struct {
    const char* name;
    const char* paragraph;
    const char* text;
    bool bullet;
  } cases[] = {
      {"bullet level", "{\\pntext\\f1 \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb \\'b7}}Item\\par", "Item\x15", true},
      {"level 11", "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvl11{\\pntxtb o}}Item\\par", "Item\x15", true},
      {"decimal body", "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}First\\par", "1.\tFirst\x15",
       false},
      {"outline level 3", "{\\pntext a)\\tab}{\\*\\pn\\pnlvl3\\pnlcltr{\\pntxta )}}Third\\par", "a)\tThird\x15", false},
      {"number group without its text", "{\\*\\pn\\pnlvlbody\\pndec}Plain\\par", "Plain\x15", false},
      {"empty numbered paragraph", "{\\pntext 2.\\tab}{\\*\\pn\\pnlvlbody\\pndec}\\par", "2.\t\x15", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WrxWindow* w = FromRtf(std::string("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}\\pard ") + c.paragraph +
                           "\\pard After\\par}");
    ASSERT_EQ(w->lineCount, 2) << Text(w);
    EXPECT_EQ(LineText(w->hwnd, 0), c.text);
    EXPECT_EQ((w->paras[size_t(w->lines[0]->para)].flags & PF_BULLET) != 0, c.bullet);
    EXPECT_EQ(w->paras[size_t(w->lines[1]->para)].flags & PF_BULLET, 0) << "\\pard ends the list";
    // A bulleted paragraph goes out and comes back as one.
    std::string rtf;
    ASSERT_TRUE(RtfDocumentBytes(w, 0, rtf));
    WrxWindow* again = FromRtf(rtf);
    EXPECT_EQ(LineText(again->hwnd, 0), c.text) << rtf;
    EXPECT_EQ((again->paras[size_t(again->lines[0]->para)].flags & PF_BULLET) != 0, c.bullet);
  }
}

namespace {
// The bits of a metafile that draws in its own 100 x 50 space, or in the
// space its reader gives it.
std::string MetafileHex(bool ownSpace) {
  HDC mdc = CreateMetaFileA(nullptr);
  if (ownSpace) SetWindowExtEx(mdc, 100, 50, nullptr);
  HGDIOBJ old = SelectObject(mdc, GetStockObject(BLACK_BRUSH));
  Rectangle(mdc, 0, 0, 50, 25);
  SelectObject(mdc, old);
  HMETAFILE mf = CloseMetaFile(mdc);
  const UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
  std::vector<uint8_t> bits(size);
  GetMetaFileBitsEx(mf, size, bits.data());
  DeleteMetaFile(mf);
  return Hex(bits.data(), bits.size());
}
}  // namespace

// A picture shows at its goal size scaled as its source scaled it; a
// metafile that sets no space of its own draws in the one its \picw and
// \pich give.
TEST_F(WrxRtfTest, PicturesShowAtTheirScaledSize) {
  uint8_t header[40] = {};
  header[0] = 40;
  wrxdib::Put32(header + 4, 2), wrxdib::Put32(header + 8, 2);
  header[12] = 1, header[14] = 24;
  const std::string dib = "\\dibitmap " + Hex(header, 40) + std::string(32, 'f');
  const std::string meta = "\\wmetafile8 " + MetafileHex(true);
  const struct {
    const char* name;
    std::string words, data;
    int32_t width, height;  // points
  } cases[] = {
      {"metafile unscaled", "\\picwgoal1440\\pichgoal1440", meta, 72, 72},
      {"metafile at 50%", "\\picwgoal1440\\pichgoal1440\\picscalex50\\picscaley50", meta, 36, 36},
      {"metafile stretched", "\\picwgoal1440\\pichgoal720\\picscalex200\\picscaley75", meta, 144, 27},
      {"bitmap at its goal", "\\picw2\\pich2\\picwgoal600\\pichgoal300", dib, 30, 15},
      {"bitmap at 50%", "\\picwgoal600\\pichgoal300\\picscalex50\\picscaley50", dib, 15, 7},
      {"a scale of 0 is no scale", "\\picwgoal1440\\pichgoal1440\\picscalex0", meta, 72, 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WrxWindow* w = FromRtf("{\\rtf1 a{\\pict" + c.words + c.data + "}b\\par}");
    ASSERT_EQ(LineText(w->hwnd, 0), "a_b\x15");
    const WrxFont& f = FontAt(w, 0, 1);
    ASSERT_NE(f.pict, nullptr);
    EXPECT_EQ(f.pict->width, c.width);
    EXPECT_EQ(f.pict->height, c.height);
    EXPECT_EQ(f.widths[uint8_t('_')], MulDiv(c.width, w->resX, 72)) << "on the screen";
  }
  // The metafile draws a black quarter of its space: in a 100 x 50 space
  // from \picw and \pich, a quarter of the picture is black; in the space of
  // its display size (the default), far more.
  auto blackShare = [&](const std::string& words) {
    WrxWindow* w = FromRtf("{\\rtf1{\\pict\\wmetafile8" + words + " " + MetafileHex(false) + "}\\par}");
    const int id = GetCharFont(w, 0, 0);
    if (!w->fonts[id].pict) return -1.0;
    const int32_t width = w->fonts[id].widths['_'], height = w->fonts[id].lineHeight;
    size_t black = 0;
    for (COLORREF c : RenderPicture(w->hwnd, id, width, height)) black += GetRValue(c) < 128;
    return double(black) / (double(width) * height);
  };
  // 100 x 50 pixels at the screen's resolution, in 1/2500 inch.
  const std::string native = "\\picw" + std::to_string(MulDiv(100, 2500, 96)) + "\\pich" +
                             std::to_string(MulDiv(50, 2500, 96)) + "\\picwgoal3000\\pichgoal3000";
  EXPECT_NEAR(blackShare(native), 0.25, 0.05);
  EXPECT_GT(blackShare("\\picwgoal3000\\pichgoal3000"), 0.0);
}

// A face's alternative name stands for it.
TEST_F(WrxRtfTest, AFontsAlternativeNameStandsForIt) {
  WrxWindow* w = FromRtf(
      "{\\rtf1{\\fonttbl{\\f0\\fswiss Nonesuch Sans{\\*\\falt Arial};}{\\f1\\froman Times New Roman;}}"
      "\\f0 a\\f1 b\\par}");
  EXPECT_STREQ(FontAt(w, 0, 0).face, "Arial");
  EXPECT_STREQ(FontAt(w, 0, 1).face, "Times New Roman");
}

// More fonts than the window's table holds (253 ids, the default among
// them): every run keeps its own size or, once the table is full, takes the
// default font, never another run's font; the read says once that the table
// ran out. Inserted text does the same beside the document's own fonts, and
// finds room in ids that no line uses any more.
TEST_F(WrxRtfTest, RunsPastAFullFontTableTakeTheDefaultFontNeverAnothers) {
  const struct {
    int fonts;
    bool full;
  } documents[] = {{200, false}, {252, false}, {253, true}, {254, true}, {287, true}, {370, true}};
  for (const auto& d : documents) {
    const std::string name = std::to_string(d.fonts) + " fonts";
    g_errors.clear();
    g_routines.clear();
    WrxWindow* w = FromRtf(ManyFonts(d.fonts, 6, 2));
    const SizeCount count = CheckWordSizes(w, name.c_str());
    EXPECT_EQ(count.words, 2 * d.fonts) << name;
    EXPECT_GE(count.kept, 2 * std::min(d.fonts, 251)) << name;
    int told = 0;
    for (size_t k = 0; k < g_errors.size(); ++k)
      if (g_errors[k] == 106) {
        ++told;
        EXPECT_EQ(g_routines[k], "Default Font Used") << name;
      }
    EXPECT_EQ(told, count.defaulted ? 1 : 0) << name;
    if (!d.full) {
      EXPECT_EQ(count.defaulted, 0) << name;
    }
    if (d.fonts > 253) {
      EXPECT_GT(count.defaulted, 0) << name;
    }
    g_boxes.clear();
  }

  // 150 fonts of the document and 150 more inserted into it.
  WrxWindow* w = FromRtf(ManyFonts(150, 6, 1));
  g_errors.clear();
  ASSERT_EQ(InsertWrxRtf(w->hwnd, ManyFonts(150, 200, 2).c_str(), -1, 0, 0, 0), 1);
  SizeCount count = CheckWordSizes(w, "inserted");
  EXPECT_EQ(count.words, 450);
  EXPECT_GE(count.kept, 150 + 2 * 102) << "the document's fonts, then as many as the table holds";
  EXPECT_GT(count.defaulted, 0);
  EXPECT_EQ(std::count(g_errors.begin(), g_errors.end(), 106), 1);
  g_boxes.clear();

  // A table full of fonts no line uses: they make room for the inserted ones.
  w = FromRtf("{\\rtf1 plain\\par}");
  for (int k = 0; k < 260 && w->fontCount < WRX_MAXFONTS; ++k)
    ASSERT_GT(SetWrxFont(w->hwnd, -1, 0, "Arial", 400 + k, 0, 0, 0xFFFFFF, 0, 0), 0);
  ASSERT_EQ(w->fontCount, WRX_MAXFONTS);
  g_errors.clear();
  ASSERT_EQ(InsertWrxRtf(w->hwnd, ManyFonts(120, 6, 2).c_str(), -1, 0, 0, 0), 1);
  count = CheckWordSizes(w, "into a full table");
  EXPECT_EQ(count.kept, 240);
  EXPECT_TRUE(g_errors.empty());
}

// Headers and footers for first, left and right pages: a section shows one
// of each, the first its document gives; the next section has its own.
TEST_F(WrxRtfTest, HeaderAndFooterFormsGiveEachSectionOneOfEach) {
  const struct {
    const char* name;
    const char* groups;
    const char* text;
  } cases[] = {
      {"left, right, first", "{\\headerl\\pard Left\\par}{\\headerr\\pard Right\\par}{\\headerf\\pard First\\par}",
       "\x11|Left\x15|\x11|Body\x15|"},
      {"first then plain", "{\\headerf\\pard First\\par}{\\header\\pard All\\par}", "\x11|First\x15|\x11|Body\x15|"},
      {"footers", "{\\footerr\\pard R\\par}{\\footerl\\pard L\\par}{\\footerf\\pard F\\par}",
       "\x10|R\x15|\x10|Body\x15|"},
      {"one of each", "{\\footerf\\pard F\\par}{\\headerl\\pard L\\par}{\\footer\\pard X\\par}",
       "\x10|F\x15|\x10|\x11|L\x15|\x11|Body\x15|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WrxWindow* w = FromRtf(std::string("{\\rtf1") + c.groups + "\\pard Body\\par}");
    EXPECT_EQ(Text(w), c.text);
  }
  WrxWindow* w = FromRtf(
      "{\\rtf1{\\headerr\\pard One\\par}{\\headerl\\pard Skip\\par}\\pard A\\par\\sect"
      "{\\headerf\\pard Two\\par}\\pard B\\par}");
  const std::string text = Text(w);
  EXPECT_NE(text.find("One"), std::string::npos) << text;
  EXPECT_NE(text.find("Two"), std::string::npos) << text;
  EXPECT_EQ(text.find("Skip"), std::string::npos) << text;
}

// A row's own borders are read and written back, apart from its cells'.
TEST_F(WrxRtfTest, RowBordersAreReadAndWritten) {
  const struct {
    const char* name;
    const char* words;
    int32_t sides;
    int32_t widths[4];
  } cases[] = {
      {"top and left", "\\trbrdrt\\brdrs\\brdrw30\\trbrdrl\\brdrs", 1 | 4, {30, 0, 15, 0}},
      {"all four",
       "\\trbrdrt\\brdrs\\trbrdrb\\brdrs\\brdrw5\\trbrdrl\\brdrs\\trbrdrr\\brdrdb\\brdrw60",
       15,
       {15, 5, 15, 60}},
      {"none", "", 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string doc = std::string("{\\rtf1\\trowd\\trgaph60") + c.words +
                            "\\clbrdrb\\brdrs\\brdrw10\\cellx1440\\cellx2880\\intbl a\\cell b\\cell\\row\\pard x\\par}";
    WrxWindow* w = FromRtf(doc, WRX_WORDWRAP | WRX_PAGEMODE);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass ? "read back" : "read");
      ASSERT_GT(w->lines[0]->cell, 0) << Text(w);
      const auto& cell = w->cells[size_t(w->lines[0]->cell)];
      const auto& row = w->rows[size_t(cell.row)];
      EXPECT_EQ(row.borderSides, c.sides);
      for (int side = 0; side < 4; ++side) EXPECT_EQ(row.borderWidths[side], c.widths[side]) << side;
      EXPECT_EQ(cell.borderSides, 2) << "the cell keeps its own";
      EXPECT_EQ(cell.borderWidths[1], 10);
      std::string rtf;
      ASSERT_TRUE(RtfDocumentBytes(w, 0, rtf));
      EXPECT_EQ(rtf.find("\\trbrdr") != std::string::npos, c.sides != 0) << rtf;
      w = FromRtf(rtf, WRX_WORDWRAP | WRX_PAGEMODE);
    }
  }
}
