/*
 * Tests wrxrtf::Write and WriteTo by building documents of fonts, paragraph and tab records,
 * sections, cells, frames and lines, then checking the RTF produced. Some tests look for exact
 * control-word sequences after stripping line breaks. Others run the output back through
 * rtf::Tokenizer to show that groups balance and that breaks cut no token. Seeded document
 * builders are hashed with FNV-1a and compared to fixed fingerprints, pinning the output byte for
 * byte. Because wrxrtf::Line holds raw pointers, each builder keeps the texts and font-id vectors
 * alive alongside the Document.
 */
#include "wrx/rtf_tokenizer.h"
#include "wrx/rtf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A one-font document of the given lines (each with one font id per char).
struct Doc {
  // d.lines points into texts and ids, so these must not change between Write and the use of d.
  wrxrtf::Document d;
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> ids;
  // The three fonts differ only in style: 0 plain, 1 style 2, 2 style 16. WordsTextAndEscapes
  // shows id 1 written as \b and id 2 as \super.
  Doc() {
    wrxrtf::Font f;
    f.inUse = true, f.face = "Arial", f.pitchFamily = 0x22, f.pointSize = 12;
    d.fonts.push_back(f);
    f.style = 2;
    d.fonts.push_back(f);
    f.style = 16;
    d.fonts.push_back(f);
    d.paras.push_back(wrxfmt::WrxParaRecord{});
    d.tabs.push_back(wrxpara::WrxTab{});
  }
  // Without font ids, every character gets font 0.
  void Add(const std::string& text, const std::vector<uint8_t>& fontIds = {}, int32_t para = 0) {
    texts.push_back(text);
    ids.push_back(fontIds.empty() ? std::vector<uint8_t>(text.size(), 0) : fontIds);
  }
  // d.lines is rebuilt from texts on each call, so edits made to d.lines are lost. Tests that set
  // a line's para after calling this call wrxrtf::Write(d) directly.
  std::string Write() {
    d.lines.clear();
    for (size_t k = 0; k < texts.size(); ++k) {
      wrxrtf::Line l;
      l.text = texts[k].data(), l.length = int32_t(texts[k].size()), l.ids = ids[k].data();
      d.lines.push_back(l);
    }
    return wrxrtf::Write(d);
  }
};

// Stops at the end or at an error. Control words keep their parameter, text becomes its byte, and
// remaining kinds become braces. Comparing lists from broken and stripped output shows whether a
// break split a token.
std::vector<std::string> Tokens(const std::string& rtf) {
  rtf::Tokenizer t(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
  std::vector<std::string> out;
  for (rtf::Token k = t.Next(); k.kind != rtf::TokenKind::kEnd && k.kind != rtf::TokenKind::kError; k = t.Next()) {
    if (k.kind == rtf::TokenKind::kControl)
      out.push_back("\\" + k.word + (k.hasParam ? std::to_string(k.param) : ""));
    else if (k.kind == rtf::TokenKind::kText)
      out.push_back(std::string(1, char(k.byte)));
    else
      out.push_back(k.kind == rtf::TokenKind::kGroupOpen ? "{" : "}");
  }
  return out;
}

// Removing CR and LF lets expected control-word sequences be found regardless of where output
// lines break.
std::string Strip(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

}  // namespace

// The ids put "bold" (indices 2–5) in font 1 and '2' (index 17) in font 2. The final 0x15 ends the
// paragraph and is written as \par.
TEST(RtfWriter, WordsTextAndEscapes) {
  Doc doc;
  doc.Add(std::string("a bold{b}\\ caf\xE9 x2\x15"), {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0});
  const std::string rtf = Strip(doc.Write());
  // rfind at position 0 returning 0 means the output begins with this header; pitchFamily 0x22
  // appears as \fswiss.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("\\b bold\\b0\\{b"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\{b\\}\\\\ caf\\'e9 x"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\super 2}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\par"), std::string::npos);
  EXPECT_EQ(rtf.back(), '}');
  int depth = 0;
  // Braces are counted only on tokens, so escaped \{ and \} do not count.
  for (const std::string& t : Tokens(rtf)) depth += t == "{" ? 1 : t == "}" ? -1 : 0;
  EXPECT_EQ(depth, 0);
}

// Each escaped character starts an output line (bytes above 127 are escaped
// too, for readers of other code pages); no line is longer than 2048
// characters.
TEST(RtfWriter, EscapesStartTheirLineAndLinesHoldAt2048) {
  // The output is not stripped, so the expected string includes the breaks: "{" and "\\" each
  // begin a new output line, and é goes out as \'e9.
  Doc doc;
  doc.Add("a{b \\x caf\xE9\x15");
  const std::string rtf = doc.Write();
  EXPECT_NE(rtf.find("a\r\n\\{b \r\n\\\\x caf\\'e9\\par"), std::string::npos) << rtf;
  Doc longer;
  // 5000 characters in one paragraph force breaks; a widest line of exactly 2048 shows lines are
  // filled up to the limit.
  longer.Add(std::string(5000, 'x') + "\x15");
  const std::string text = longer.Write();
  size_t start = 0, widest = 0;
  // Only lines ending in CRLF are measured.
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    widest = std::max(widest, end - start);
    start = end + 2;
  }
  EXPECT_EQ(widest, 2048u);
}

TEST(RtfWriter, LongParagraphsBreakOnlyWhereTheReaderDoesNotCare) {
  Doc doc;
  std::string text;
  std::vector<uint8_t> ids;
  // Every 7th word (k % 7 == 0) carries braces and the high byte 0xE8, which are escaped. Every
  // 5th word is in the bold font, so \b and \b0 appear mid-line. The paragraph is over 4500
  // characters.
  for (int k = 0; k < 900; ++k) {
    const std::string word = k % 7 ? "word " : "x{y}\xE8 ";
    text += word;
    for (size_t c = 0; c < word.size(); ++c) ids.push_back(k % 5 == 0 ? 1 : 0);
  }
  text += "\x15";
  ids.push_back(0);
  doc.Add(text, ids);
  const std::string rtf = doc.Write();
  size_t start = 0, lines = 0;
  while (start < rtf.size()) {
    const size_t end = rtf.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 2048u);
    start = end + 2;
    ++lines;
  }
  // More than three lines proves the paragraph was broken several times.
  EXPECT_GT(lines, 3u);
  // Taking the line ends out changes no token: no word or hex pair was cut.
  const auto broken = Tokens(rtf);
  const auto whole = Tokens(Strip(rtf));
  EXPECT_EQ(broken, whole);
}

// Each section's words stand where it starts, found by the number on the
// break that ends it (the text after the last break is section 0); header
// and footer lines become groups; a block takes only the text of a group.
TEST(RtfWriter, SectionsInTheirOrderAndHeaderGroups) {
  // Rows are text and section number. Lines of 0x11 bracket the header and lines of 0x10 the
  // footer. A 0x14 line is a section break carrying the number of the section it ends. Here break
  // 2 ends the part holding "head" and "a", break 1 ends "foot" and "b", and "c" after the last
  // break is section 0.
  const std::vector<std::pair<std::string, int32_t>> rows = {
      {"\x11", 0},     {"head\x15", 0}, {"\x11", 0},  {"a\x15", 0}, {"\x14", 2}, {"\x10", 0},
      {"foot\x15", 0}, {"\x10", 0},     {"b\x15", 0}, {"\x14", 1},  {"c\x15", 0}};
  std::vector<std::vector<uint8_t>> ids;
  wrxrtf::Document d;
  d.fonts.resize(1);
  d.fonts[0].inUse = true;
  d.fonts[0].face = "Arial";
  d.paras.resize(1);
  // Margins are in inches and come out in twips: 0.5 × 1440 = 720 and 2.0 × 1440 = 2880, matching
  // the \marglsxn values looked for below.
  d.sections.resize(3);
  d.sections[0].columns = 3;
  d.sections[1].left = 2.0f;
  d.sections[2].left = 0.5f;
  d.sections[2].landscape = true;
  for (const auto& r : rows) ids.emplace_back(r.first.size(), 0);
  for (size_t k = 0; k < rows.size(); ++k) {
    wrxrtf::Line l;
    l.text = rows[k].first.data(), l.length = int32_t(rows[k].first.size()), l.ids = ids[k].data();
    l.section = rows[k].second;
    d.lines.push_back(l);
  }
  const std::string out = wrxrtf::Write(d);
  const size_t first = out.find("\\marglsxn720"), second = out.find("\\marglsxn2880"), third = out.find("\\cols3");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_LT(first, out.find("{\\header")) << out;
  // Landscape belongs to section 2, which is the first one written, so its word must come before
  // the first \sect.
  EXPECT_LT(out.find("\\lndscpsxn"), out.find("\\sect\\")) << "the first section lies: " << out;
  EXPECT_LT(out.find("a\\par"), second) << out;
  EXPECT_LT(second, out.find("{\\footer")) << out;
  EXPECT_LT(out.find("b\\par"), third) << out;
  EXPECT_LT(third, out.find("c\\par")) << out;
  EXPECT_NE(out.find("{\\header\\pard\\plain\\f0\\fs24 head\\par}"), std::string::npos) << out;
  EXPECT_NE(out.find("{\\footer\\pard\\plain\\f0\\fs24 foot\\par}"), std::string::npos) << out;

  d.block = true;
  d.firstLine = 0, d.firstCol = 0, d.lastLine = 3, d.lastCol = 0;
  const std::string block = wrxrtf::Write(d);
  EXPECT_EQ(block.find("{\\header"), std::string::npos) << block;
  EXPECT_NE(block.find("head"), std::string::npos) << block;
}

TEST(RtfWriter, ParagraphWordsTabsAndBlocks) {
  Doc doc;
  wrxfmt::WrxParaRecord p{};
  // Together these flags give the box border, centring, keep and bullet words checked below. The
  // indents and space give \fi-360, \li720 and \sb120, and shading 2500 gives \shading2500.
  p.leftIndent = 720, p.firstIndent = -360, p.flags = 0x0001 | 0x00F0 | 0x0200 | 0x4000 | 0x0008, p.shading = 2500;
  p.spaceBefore = 120, p.tabId = 1;
  doc.d.paras.push_back(p);
  wrxpara::WrxTab t{};
  // As the expected output shows, kind 1 with leader 1 gives \tqr\tldot\tx1440, and kind 3 with
  // leader 0 gives \tqdec\tx2880.
  wrxpara::SetStop(t, 1440, 1, 1);
  wrxpara::SetStop(t, 2880, 3, 0);
  doc.d.tabs.push_back(t);
  doc.Add("one\ttwo\x15", {}, 0);
  // The second text is pushed directly after clearing lines. The doc.Write below builds lines for
  // both texts, giving a d.lines that can be edited before writing again.
  doc.d.lines.clear();
  doc.texts.push_back("next\x15");
  doc.ids.push_back(std::vector<uint8_t>(5, 0));
  std::string rtf = doc.Write();
  // Give the second line the formatted paragraph.
  doc.d.lines[1].para = 1;
  // Called directly because doc.Write would rebuild lines and reset para.
  rtf = Strip(wrxrtf::Write(doc.d));
  EXPECT_NE(rtf.find("\\pard\\tqr\\tldot\\tx1440\\tqdec\\tx2880"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\box\\brdrw30\\brdrs\\fi-360\\li720\\sb120\\qc\\keep\\shading2500"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\pnlvlblt"), std::string::npos);
  EXPECT_NE(rtf.find("one\\tab two"), std::string::npos) << rtf;
  // A block inside one paragraph carries no paragraph words.
  doc.d.block = true;
  doc.d.firstLine = doc.d.lastLine = 0;
  doc.d.firstCol = 1, doc.d.lastCol = 3;
  rtf = Strip(wrxrtf::Write(doc.d));
  EXPECT_EQ(rtf.find("\\pard"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("ne}"), std::string::npos) << rtf;
}

// A numbered list paragraph's number, the text up to its first tab on its
// first line, goes out in its own group; the same text on a wrapped line,
// or a paragraph without it, stays text.
TEST(RtfWriter, NumberedParagraphsGiveTheirNumberItsOwnGroup) {
  Doc doc;
  wrxfmt::WrxParaRecord p{};
  wrxpara::ListForm list;
  // As the output shows, form 4 is upper-case roman: the start of 3 gives \pnstart3, and ')'
  // becomes the text after the number.
  list.form = 4, list.start = 3, list.after = ')';
  p.numbering = wrxpara::ListWord(list);
  doc.d.paras.push_back(p);
  // "III)\tThree " has no 0x15, so "4)\twrapped" is the same paragraph's wrapped second line.
  // "\t\x15" has empty text before its tab, and "" is an empty last line.
  for (const char* text : {"III)\tThree ", "4)\twrapped\x15", "IV)\tFour\x15", "No number\x15", "\t\x15", ""})
    doc.Add(text);
  doc.Write();
  // Lines exist only after a Write, so the para is set afterwards and the document is written
  // again directly.
  for (wrxrtf::Line& l : doc.d.lines) l.para = 1;
  const std::string rtf = Strip(wrxrtf::Write(doc.d));
  EXPECT_NE(rtf.find("{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart3{\\pntxta )}}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\pntext III)\\tab}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("4)\\tab wrapped"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\pntext IV)\\tab}Four"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("No number"), std::string::npos) << rtf;
  size_t groups = 0;
  // Only "III)" and "IV)" get a \pntext group.
  for (size_t at = rtf.find("\\pntext"); at != std::string::npos; at = rtf.find("\\pntext", at + 1)) ++groups;
  EXPECT_EQ(groups, 2u) << rtf;
}

TEST(RtfWriter, FootnotesAreGroupsAfterTheirMarks) {
  struct Case {
    const char* what;
    std::string text;
    // In these cases 0x400 marks the footnote mark, 0x800 the note text, and 0x1000 mark text
    // after the note, which stays inside the mark's group.
    std::vector<uint32_t> styles;  // per character
    const char* expected;
  } cases[] = {
      {"a one-character mark", "a1n b", {0, 0x400, 0x800, 0, 0}, "a{1{\\footnote n}} b"},
      {"a two-character mark", "a1n2b", {0, 0x400, 0x800, 0x1000, 0}, "a{1{\\footnote n}2}b"},
      {"a note left open at the end", "a1n", {0, 0x400, 0x800}, "a{1{\\footnote n}}"},
      // What the note set ends with its group: no \b0 is needed after it.
      {"a bold note", "1nx", {0x400, 0x800 | 2, 0}, "1{\\footnote\\b n}}\\f0\\fs24 x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Doc doc;
    std::vector<uint8_t> ids;
    // Each style is mapped to the first font that has it, and a copy of font 0 with that style is
    // added when none does.
    for (uint32_t style : c.styles) {
      size_t k = 0;
      while (k < doc.d.fonts.size() && doc.d.fonts[k].style != style) ++k;
      if (k == doc.d.fonts.size()) {
        wrxrtf::Font f = doc.d.fonts[0];
        f.style = style;
        doc.d.fonts.push_back(f);
      }
      ids.push_back(uint8_t(k));
    }
    doc.Add(c.text, ids);
    const std::string rtf = Strip(doc.Write());
    EXPECT_NE(rtf.find(c.expected), std::string::npos) << rtf;
    int depth = 0;
    for (const std::string& t : Tokens(rtf)) depth += t == "{" ? 1 : t == "}" ? -1 : 0;
    EXPECT_EQ(depth, 0);
  }
}

namespace {

// A document made from a seed: fonts of every kind (faces differing only in
// case, scripts, pictures, colours), paragraphs with stops, bullets and
// borders, a table row, sections, and lines of plain runs, escapes, high
// bytes, control codes and words long enough to break output lines.
struct SeededDoc {
  wrxrtf::Document d;
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> ids;

  explicit SeededDoc(uint32_t seed) {
    // The seed is spread by multiplying by 2654435761, then next steps a linear congruential
    // generator and returns its upper bits modulo n. Seed 0 starts with s = 1, and its first draw
    // gives s = 1015568748, 1015568748 >> 8 = 3967065, and % 7 = 4, so 5 fonts. Any added or
    // reordered call to next changes every later choice and every fingerprint.
    uint32_t s = seed * 2654435761u + 1;
    auto next = [&s](uint32_t n) {
      s = s * 1664525u + 1013904223u;
      return (s >> 8) % n;
    };
    // Faces include two that differ only in case, and an empty face.
    static const char* const kFaces[] = {"Arial", "arial", "Times New Roman", "Symbol", "Courier New", ""};
    static const uint32_t kStyles[] = {0, 2, 4, 1, 0x100, 8, 64, 0x200, 16, 32, 2 | 4, 2 | 16};
    const int fonts = 1 + int(next(7));
    for (int k = 0; k < fonts; ++k) {
      wrxrtf::Font f;
      f.inUse = next(8) != 0;
      f.picture = k > 0 && next(9) == 0;
      f.face = kFaces[next(6)];
      // The high nibble takes a value from 0 to 5, and the low nibble is always 2.
      f.pitchFamily = uint8_t(next(6) << 4 | 2);
      f.pointSize = 8 + int32_t(next(4)) * 2;
      f.style = kStyles[next(12)];
      // Two fonts in three have text colour 0; the rest get 0xFF shifted into one of the three
      // colour bytes.
      f.text = next(3) ? 0 : 0x0000FFu << (8 * next(3));
      f.back = next(4) ? 0xFFFFFF : 0x00FF00;
      d.fonts.push_back(f);
    }
    d.paras.push_back(wrxfmt::WrxParaRecord{});
    for (int k = 0; k < 3; ++k) {
      wrxfmt::WrxParaRecord p{};
      static const int32_t kFlags[] = {0x0001, 0x0002, 0x0800,          0x0400,          0x0004,
                                       0x0008, 0x00F0, 0x0030 | 0x0100, 0x0040 | 0x0200, 0x4000 | 0x8000};
      // Each record takes one flag entry, and one time in three ORs in a second.
      p.flags = kFlags[next(10)] | (next(3) ? 0 : kFlags[next(10)]);
      p.leftIndent = int32_t(next(4)) * 360, p.rightIndent = int32_t(next(3)) * 180;
      p.firstIndent = int32_t(next(5)) * 180 - 360;
      p.spaceBefore = int32_t(next(3)) * 60, p.spaceAfter = int32_t(next(3)) * 60;
      p.lineSpacing = next(3) ? 0 : 300;
      p.shading = next(4) ? 0 : 1000;
      p.tabId = int32_t(next(3));
      d.paras.push_back(p);
    }
    d.tabs.push_back(wrxpara::WrxTab{});
    for (int k = 0; k < 2; ++k) {
      wrxpara::WrxTab t{};
      for (int stop = 0; stop < 1 + int(next(4)); ++stop)
        wrxpara::SetStop(t, 720 * (stop + 1) + int32_t(next(300)), int32_t(next(4)), uint8_t(next(5)));
      d.tabs.push_back(t);
    }
    d.rows.resize(2);
    d.cells.resize(3);
    d.rows[1].inUse = 1, d.rows[1].firstCell = 1, d.rows[1].gap = 108, d.rows[1].left = int32_t(next(200));
    d.rows[1].flags = int32_t(next(3)), d.rows[1].minHeight = int32_t(next(2)) * 400;
    for (int c = 1; c <= 2; ++c) {
      wrxfmt::WrxCellRecord& cell = d.cells[size_t(c)];
      cell.inUse = 1, cell.row = 1, cell.next = c == 1 ? 2 : -1, cell.width = 1500 + int32_t(next(1000));
      cell.borderSides = int32_t(next(16)), cell.borderWidths[0] = 15, cell.borderWidths[2] = 30;
      cell.shading = int32_t(next(3)) * 10;
    }
    for (int k = 0; k < 2; ++k) {
      wrxrtf::Section x;
      x.left = 0.5f + float(next(8)) * 0.13f, x.right = 1.0f + float(next(5)) * 0.071f;
      x.columns = 1 + int32_t(next(3)), x.continuous = next(2) != 0;
      d.sections.push_back(x);
    }
    d.background = next(3) ? 0xFFFFFF : 0xC0C0C0;
    // Each cell's colour is set to the document background.
    for (int c = 1; c <= 2; ++c) d.cells[size_t(c)].colour = int32_t(d.background);  // as the control makes cells
    d.wordWrap = next(5) != 0;
    static const char* const kPieces[] = {"plain words ",   "x",    "{braces}", "back\\slash", "caf\xE9 ",
                                          "\x93quoted\x94", "\x96", "\t",       "\x0C",        "\x0E",
                                          "\x0F",           "\x16", "  ",       "\x01\x1F",    "\xFF\x80"};
    const int lines = 3 + int(next(40));
    for (int k = 0; k < lines; ++k) {
      std::string text;
      std::vector<uint8_t> fontIds;
      const int kind = int(next(12));
      if (kind == 0) {
        text = "\x14";  // a section break line
      } else if (kind == 1) {
        text = next(2) ? "\x10" : "\x11";
      } else {
        // Lines of kind 2 take up to 399 pieces and can outgrow an output line; other kinds take
        // up to 11.
        const int pieces = int(next(kind == 2 ? 400 : 12));
        for (int p = 0; p < pieces; ++p) {
          // Two times in three only "plain words " or "x" can be picked; otherwise any of the 15
          // pieces.
          const std::string piece = kPieces[next(next(3) ? 2 : 15)];
          // Three pieces in four keep the previous piece's font (0 for the first); the rest take a
          // random font.
          const uint8_t id = uint8_t(next(4) ? fontIds.empty() ? 0 : fontIds.back() : next(uint32_t(fonts)));
          text += piece;
          fontIds.insert(fontIds.end(), piece.size(), id);
        }
        const int end = int(next(6));
        // One line in six ends with 0x13, one with 0x12, and four with 0x15.
        text += end == 0 ? "\x13" : end == 1 ? "\x12" : "\x15";
        fontIds.push_back(uint8_t(next(uint32_t(fonts))));
      }
      // Section and header/footer lines have no ids yet and are padded with font 0, so ids always
      // cover the text.
      if (fontIds.size() < text.size()) fontIds.resize(text.size(), 0);
      texts.push_back(text);
      ids.push_back(fontIds);
    }
    for (size_t k = 0; k < texts.size(); ++k) {
      wrxrtf::Line l;
      l.text = texts[k].data(), l.length = int32_t(texts[k].size()), l.ids = ids[k].data();
      // next(5) % 4 gives 0 to 3, with 0 twice as likely because 4 also maps to it.
      l.para = int32_t(next(5)) % 4;
      l.cell = next(6) == 0 ? 1 + int32_t(next(2)) : 0;
      d.lines.push_back(l);
    }
    // The picture callback writes a group of \pict, \picw id×100 and 300×id hex bytes, so higher
    // ids make longer hex runs.
    d.picture = [](wrxrtf::Output& o, int id) {
      o.Open();
      o.Word("pict");
      o.Word("picw", id * 100);
      for (int b = 0; b < 300 * id; ++b) o.Hex(uint8_t(b * 37));
      o.Close();
    };
    if (next(4) == 0) {
      d.block = true;
      // firstLine falls in [0, lines) and lastLine in [firstLine, lines). The columns are drawn
      // without regard to line length.
      d.firstLine = int32_t(next(uint32_t(lines)));
      d.lastLine = d.firstLine + int32_t(next(uint32_t(lines - d.firstLine)));
      d.firstCol = int32_t(next(8)), d.lastCol = int32_t(next(30));
    }
  }
};

// Long lines whose font changes every few characters between fonts that
// differ in many ways at once, so that runs of control words meet the place
// where output lines break.
struct SwitchingDoc {
  wrxrtf::Document d;
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> ids;

  // With `notes`, the fonts mark footnotes and their texts.
  explicit SwitchingDoc(uint32_t seed, bool notes = false) {
    // A separate generator from SeededDoc's, so these documents do not shift when that one
    // changes.
    uint32_t s = seed * 40503u + 7;
    auto next = [&s](uint32_t n) {
      s = s * 1103515245u + 12345u;
      return (s >> 10) % n;
    };
    static const char* const kFaces[] = {"Arial", "Times New Roman", "Courier New"};
    // Each style but the first combines several bits, so one switch changes several control words
    // at once.
    static const uint32_t kStyles[] = {0, 2 | 4 | 1, 8 | 64, 0x100 | 0x200, 16 | 2, 32 | 4};
    static const uint32_t kNoteStyles[] = {0, 0x400, 0x800 | 2, 0x1000, 0x800, 0x400 | 16};
    for (int k = 0; k < 6; ++k) {
      wrxrtf::Font f;
      f.inUse = true;
      f.face = kFaces[k % 3];
      f.pointSize = 9 + 3 * k;
      f.style = notes ? kNoteStyles[k] : kStyles[k];
      // Each font gets its own text colour; k = 2 gives 0x406080.
      f.text = uint32_t(k) * 0x203040u;
      f.back = k % 2 ? 0xFFFFFF : 0xE0E0E0;
      d.fonts.push_back(f);
    }
    d.paras.push_back(wrxfmt::WrxParaRecord{});
    d.tabs.push_back(wrxpara::WrxTab{});
    for (int line = 0; line < 4; ++line) {
      std::string text;
      std::vector<uint8_t> fontIds;
      // Each line reaches at least 3000 characters in runs of 1 to 5 characters in one font. About
      // one character in six is a space.
      while (text.size() < 3000) {
        const size_t run = 1 + next(5);
        const uint8_t id = uint8_t(next(6));
        for (size_t k = 0; k < run; ++k) {
          text += next(6) ? char('a' + next(26)) : ' ';
          fontIds.push_back(id);
        }
      }
      text += "\x15";
      fontIds.push_back(0);
      texts.push_back(text);
      ids.push_back(fontIds);
    }
    for (size_t k = 0; k < texts.size(); ++k) {
      wrxrtf::Line l;
      l.text = texts[k].data(), l.length = int32_t(texts[k].size()), l.ids = ids[k].data();
      d.lines.push_back(l);
    }
  }
};

// 64-bit FNV-1a: start from the offset basis, then for each byte XOR it in and multiply by the FNV
// prime.
uint64_t Fnv(const std::string& s) {
  uint64_t h = 14695981039346656037ull;
  for (char c : s) h = (h ^ uint8_t(c)) * 1099511628211ull;
  return h;
}

}  // namespace

// Saved documents must not change by a byte when the writer is made faster:
// these are the fingerprints of what it wrote before (since escaped characters
// start their output line).
TEST(RtfWriter, OutputStaysByteForByte) {
  // Entry k is the fingerprint of SeededDoc(k). A changed output byte, or a changed draw order in
  // SeededDoc, alters it.
  static const uint64_t kExpected[] = {
      12162650998292882071ull, 16666968878515072741ull,  8506140409618790250ull,  16999987158718506923ull,
      3352497230029749225ull, 13202293505628566396ull,  4387975005205753000ull,  15567541864532809793ull,
      6576254131493683137ull,  9523024744856440627ull,  5291142311469058173ull, 8708466184711788456ull,
      15255116448138570541ull, 6359155262651962774ull, 5386303532162992997ull,  9638531232041871324ull,
      11985749890194512418ull, 6077040123307474439ull,  4343045189282488182ull,  8510698618458896716ull,
      8549202470018524886ull,  10620518510050379722ull,  3715901789489693788ull,  4682726708694552119ull,
      7762813517471637633ull, 9849633570583125088ull,  15034352819167774263ull, 17686358420260431632ull,
      15528093133368778281ull,   13400326039034718640ull, 7250728679506891791ull,  5332859270639944476ull,
      13946538450328223441ull, 16445502278637900047ull,  5502254006710675887ull,  1938923027193904643ull,
      5559964944011636127ull,  6929229774785061310ull, 4574938477282909911ull,  10371673860333495198ull,
      6320488569972520172ull,  5267209906797550440ull,  10050641747908012800ull,  3333699689309412130ull,
      15999320760673534435ull, 15399389642417236639ull, 7614679100641005383ull,  3667606682880938377ull,
      4128292760578699489ull,   16526389886290425431ull, 15935118089406895878ull, 5952536419446197831ull,
      13887891143277693772ull, 5378312579350410350ull,  13644374108649785745ull, 13801862732431502801ull,
      257122322746175514ull,  12468608218844973049ull, 10904773784058128296ull,  6132869519004885690ull,
  };
  for (uint32_t seed = 0; seed < std::size(kExpected); ++seed) {
    SeededDoc doc(seed);
    EXPECT_EQ(Fnv(wrxrtf::Write(doc.d)), kExpected[seed]) << "document " << seed;
  }
}

// Written to a sink a piece at a time, the bytes are those of one piece; a
// sink that refuses stops the writing and the writer says so.
TEST(RtfWriter, PiecesMakeTheSameBytes) {
  // Every third seed below 60, twenty documents, each written in chunks of 1, 7, 700 and 1 MiB
  // bytes; all must match the one-piece output.
  for (uint32_t seed = 0; seed < 60; seed += 3) {
    SeededDoc doc(seed);
    const std::string whole = wrxrtf::Write(doc.d);
    for (size_t chunk : {size_t(1), size_t(7), size_t(700), size_t(1) << 20}) {
      std::string pieces;
      const wrxrtf::Sink sink = [&](const char* p, size_t n) {
        pieces.append(p, n);
        return true;
      };
      EXPECT_TRUE(wrxrtf::WriteTo(doc.d, sink, chunk));
      EXPECT_EQ(pieces, whole) << "document " << seed << " in pieces of " << chunk;
    }
    int calls = 0;
    // The sink accepts its first call and refuses the second. With chunk 1 the writer must stop at
    // once after the refusal: exactly two calls and a false result.
    const wrxrtf::Sink refusing = [&](const char*, size_t) { return ++calls > 1 ? false : true; };
    EXPECT_EQ(wrxrtf::WriteTo(doc.d, refusing, 1), false) << "document " << seed;
    EXPECT_EQ(calls, 2) << "document " << seed;
  }
}

TEST(RtfWriter, FontSwitchesStayByteForByte) {
  static const uint64_t kExpected[] = {
      11858434256331455739ull, 3869091894100716495ull,  12713520386206877962ull, 13532203583292594162ull,
      3401835179989140347ull,  14678367087261022887ull, 10970207007436000884ull, 14545096197222215932ull,
  };
  for (uint32_t seed = 0; seed < std::size(kExpected); ++seed) {
    SwitchingDoc doc(seed);
    EXPECT_EQ(Fnv(wrxrtf::Write(doc.d)), kExpected[seed]) << "document " << seed;
  }
}

TEST(RtfWriter, FootnoteSwitchesStayByteForByte) {
  static const uint64_t kExpected[] = {
      7996161968419611385ull,  934335003826838720ull,  11443714277685338974ull, 11299208723808935753ull,
      17226223231574060713ull, 3282862401846023681ull, 15210680175016086624ull, 8760007322661907136ull,
  };
  for (uint32_t seed = 0; seed < std::size(kExpected); ++seed) {
    SwitchingDoc doc(seed, true);
    EXPECT_EQ(Fnv(wrxrtf::Write(doc.d)), kExpected[seed]) << "document " << seed;
  }
}

// Short paragraphs of every kind (bullets, numbers followed by a blank, tab
// stops, table cells) whose words start at every column of an output line,
// so that some of them straddle the point where the line may break.
TEST(RtfWriter, ParagraphWordsStayByteForByteWhereLinesBreak) {
  wrxrtf::Document d;
  wrxrtf::Font f;
  f.inUse = true, f.face = "Arial", f.pitchFamily = 0x22, f.pointSize = 12;
  d.fonts.push_back(f);
  f.face = "Symbol";
  d.fonts.push_back(f);
  d.tabs.push_back(wrxpara::WrxTab{});
  wrxpara::WrxTab tabs{};
  // Twelve stops every 720 twips cycle through kinds 0 to 3 and leaders 0 to 4.
  for (int stop = 0; stop < 12; ++stop) wrxpara::SetStop(tabs, 720 * (stop + 1), stop % 4, uint8_t(stop % 5));
  d.tabs.push_back(tabs);
  d.paras.push_back(wrxfmt::WrxParaRecord{});
  wrxpara::ListForm blankAfter;
  blankAfter.after = ' ';
  wrxpara::ListForm roman;
  roman.form = 4, roman.level = 2, roman.after = '}';
  // Each row gives flags, numbering and tab set for records 1 to 4: a bullet, a number followed by
  // a blank, a level-2 roman number ending in '}' with stops, and a centred bordered paragraph
  // with stops.
  const int32_t kinds[][3] = {{wrxpara::kBullet, 0, 0},
                              {0, wrxpara::ListWord(blankAfter), 0},
                              {0, wrxpara::ListWord(roman), 1},
                              {0x00F0 | wrxpara::kCentred, 0, 1}};
  for (const auto& k : kinds) {
    wrxfmt::WrxParaRecord p{};
    p.flags = k[0], p.numbering = k[1], p.tabId = k[2];
    p.leftIndent = 360, p.firstIndent = -180, p.spaceAfter = 60, p.styleId = 3;
    d.paras.push_back(p);
  }
  d.rows.resize(2);
  d.cells.resize(2);
  d.rows[1].inUse = 1, d.rows[1].firstCell = 1;
  d.cells[1].inUse = 1, d.cells[1].row = 1, d.cells[1].next = -1, d.cells[1].width = 2000;
  std::vector<std::string> texts;
  for (int k = 0; k < 240; ++k) {
    // Two texts in three start with "1.\tx", a number then a tab, and the rest with "ab". k % 37
    // 'w's then shift where the next words fall. Every ninth text (k % 9 == 8) ends with 19 and
    // lies in the table cell; the others end with 21.
    std::string text = k % 3 ? "1.\tx" : "ab";
    text += std::string(size_t(k % 37), 'w') + char(k % 9 == 8 ? 19 : 21);
    texts.push_back(text);
  }
  // One shared id vector serves every line. The longest text is 4 + 36 + 1 = 41 characters, within
  // its 64.
  const std::vector<uint8_t> ids(64, 0);
  for (size_t k = 0; k < texts.size(); ++k) {
    wrxrtf::Line l;
    l.text = texts[k].data(), l.length = int32_t(texts[k].size()), l.ids = ids.data();
    // k % 5 gives 0 to 4, and % 4 then maps them to records 1, 2, 3, 4, 1.
    l.para = 1 + int32_t(k % 5) % 4;
    l.cell = k % 9 == 8 ? 1 : 0;
    d.lines.push_back(l);
  }
  EXPECT_EQ(Fnv(wrxrtf::Write(d)), 11253732727661464275ull);
}

// A text box's text group stays open over its lines and is closed, with the
// box's own words, wherever its lines end: before other text, a header, a
// section break, another box, a rectangle or the document's end. A line or
// rectangle stands in for its paragraph's end.
TEST(RtfWriter, DrawingObjectsCloseWhereTheirLinesEnd) {
  struct Case {
    const char* name;
    // Frame 0 is no drawing object; 1 and 2 are text boxes; 3 is a rectangle.
    std::vector<std::pair<std::string, int32_t>> lines;  // text, frame
    std::vector<const char*> inOrder;
  };
  const Case cases[] = {
      {"text after",
       {{"in\x15", 1}, {"box\x15", 1}, {"out\x15", 0}},
       {"{\\do\\dobxmargin\\dobypara\\dodhgt12388\\dptxbx\\dptxbxmar60{\\dptxbxtext", "in\\par", "box\\par}\\dpx10",
        "\\dpfillpat1}", "out\\par"}},
      {"the document's end", {{"a\x15", 0}, {"in\x15", 1}}, {"a\\par", "{\\do", "in\\par}\\dpx10", "\\dpfillpat1}}"}},
      {"a header", {{"in\x15", 1}, {"\x11", 0}, {"head\x15", 0}, {"\x11", 0}}, {"in\\par}\\dpx10", "{\\header"}},
      {"a section break", {{"in\x15", 1}, {"\x14", 0}, {"b\x15", 0}}, {"in\\par}\\dpx10", "\\sect"}},
      {"another box", {{"one\x15", 1}, {"two\x15", 2}}, {"one\\par}\\dpx10", "{\\do", "two\\par}\\dpx20"}},
      {"a rectangle",
       {{"in\x15", 1}, {"\x15", 3}, {"b\x15", 0}},
       {"in\\par}\\dpx10", "{\\do\\dobxmargin\\dobypage\\dodhgt12288\\dprect\\dpx30\\dpy0\\dpxsize100\\dpysize50",
        "\\dpfillpat0}", "b\\par"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wrxrtf::Document d;
    d.fonts.resize(1);
    d.fonts[0].inUse = true;
    d.fonts[0].face = "Arial";
    d.paras.resize(1);
    // frames[0] keeps its defaults. The two text boxes differ in x (10 and 20), so \dpx10 and
    // \dpx20 show which box was closed.
    d.frames.resize(4);
    for (int k = 1; k <= 2; ++k) {
      d.frames[size_t(k)].object = 1;
      d.frames[size_t(k)].x = 10 * k, d.frames[size_t(k)].margin = 60, d.frames[size_t(k)].pageY = 100;
      d.frames[size_t(k)].fillPattern = 1;
    }
    wrxrtf::FrameBox& rect = d.frames[3];
    rect.object = 2, rect.x = 30, rect.width = 100, rect.height = 50, rect.yBase = 1;
    std::vector<std::vector<uint8_t>> ids;
    for (const auto& l : c.lines) ids.emplace_back(l.first.size(), 0);
    for (size_t k = 0; k < c.lines.size(); ++k) {
      wrxrtf::Line l;
      l.text = c.lines[k].first.data(), l.length = int32_t(c.lines[k].first.size()), l.ids = ids[k].data();
      l.frame = c.lines[k].second;
      d.lines.push_back(l);
    }
    const std::string out = Strip(wrxrtf::Write(d));
    size_t at = 0;
    // Each part is searched for from just after the previous match, so the parts must appear in
    // the listed order.
    for (const char* part : c.inOrder) {
      const size_t found = out.find(part, at);
      ASSERT_NE(found, std::string::npos) << part << " after " << at << " in\n" << out;
      at = found + 1;
    }
    int depth = 0;
    for (const std::string& t : Tokens(out)) depth += t == "{" ? 1 : t == "}" ? -1 : 0;
    EXPECT_EQ(depth, 0) << out;
    // The rectangle's line stands in for its paragraph's end, so no \par may come right before a
    // drawing group.
    EXPECT_EQ(out.find("\\par{\\do"), std::string::npos) << "no paragraph end beside a rectangle: " << out;
  }
}
