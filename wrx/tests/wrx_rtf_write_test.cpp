// The RTF writer against the control's own reader: a formatted document goes
// out and comes back with the same characters, fonts and paragraph records,
// and a second round writes the same bytes.
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_dib.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_stylemodel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

class WrxRtfWriteTest : public WrxHostTest {
 protected:
  HWND Load(const std::string& bytes) {
    HWND hwnd = CreateFromText(bytes, WRX_WORDWRAP);
    windows_.push_back(hwnd);
    return hwnd;
  }
  // As Load, in a window that has no printer whatever the machine has: the
  // page view's paper is then the document's own.
  HWND LoadWithoutPrinter(const std::string& bytes) {
    HWND hwnd = Load("{\\rtf1 }");
    WrxWindow* w = GetWrxWindow(hwnd);
    w->printerAvailable = 0;
    EXPECT_TRUE(RtfRead(w, 1, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return hwnd;
  }
  // A red 24-bit DIB of the size given, pasted from a handle at a column of
  // the first line; its picture id.
  static int PasteRedDib(HWND hwnd, int width, int height, int column) {
    const size_t row = wrxdib::RowBytes(width, 24);
    std::string dib(40 + row * size_t(height), '\0');
    auto* p = reinterpret_cast<uint8_t*>(&dib[0]);
    wrxdib::Put32(p, 40), wrxdib::Put32(p + 4, uint32_t(width)), wrxdib::Put32(p + 8, uint32_t(height));
    wrxdib::Put16(p + 12, 1), wrxdib::Put16(p + 14, 24);
    for (size_t k = 40; k < dib.size(); k += 3) p[k + 2 < dib.size() ? k + 2 : k] = 255;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    memcpy(GlobalLock(h), dib.data(), dib.size());
    GlobalUnlock(h);
    SetWrxCursorPos(hwnd, 0, column, 0);
    const int id = WrxPastePicture(hwnd, CF_DIB, h, 0, 0, 1);
    GlobalFree(h);
    return id;
  }
  static std::string Rtf(HWND hwnd) {
    std::string out;
    EXPECT_TRUE(RtfDocumentBytes(GetWrxWindow(hwnd), 0, out));
    return out;
  }
};

struct CharView {
  std::string face;
  int size;
  DWORD style;
  COLORREF colour;
  bool operator==(const CharView& o) const {
    return _stricmp(face.c_str(), o.face.c_str()) == 0 && size == o.size && style == o.style && colour == o.colour;
  }
};

// Every character with its font's attributes, and each line's paragraph
// record (alignment "none" read as left) and tab stops, by value.
std::string Describe(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  std::string s;
  for (int32_t i = 0; i < w->lineCount; ++i) {
    const WrxLine* l = w->lines[i];
    for (int32_t c = 0; c < l->length; ++c) {
      const WrxFont& f = w->fonts[GetCharFont(w, i, c)];
      char buf[128];
      if (f.style & 128) {
        snprintf(buf, sizeof buf, "[pict %dx%d]", f.pict ? f.pict->width : 0, f.pict ? f.pict->height : 0);
      } else {
        snprintf(buf, sizeof buf, "%c<%s,%d,%lx,%06lx,%06lx>", l->text[c] < 32 ? '#' : l->text[c], f.face, f.pointSize,
                 (unsigned long)f.style, (unsigned long)f.textColor, (unsigned long)f.backColor);
      }
      s += buf;
    }
    wrxfmt::WrxParaRecord p = w->paras[size_t(l->para)];
    if (!(p.flags & (PF_CENTRED | PF_RIGHT | PF_JUSTIFIED))) p.flags |= PF_LEFT;
    const wrxpara::WrxTab t = p.tabId > 0 ? wrxpara::TabFromRecord(w->tabs[size_t(p.tabId)]) : wrxpara::WrxTab{};
    char buf[256];
    snprintf(buf, sizeof buf, " |para %d %d %d %x %d %d %d %d tabs", p.leftIndent, p.rightIndent, p.firstIndent,
             p.flags, p.shading, p.spaceBefore, p.spaceAfter, p.lineSpacing);
    s += buf;
    for (int k = 0; k < t.count; ++k)
      s += " " + std::to_string(t.positions[k]) + "/" + std::to_string(t.kinds[k]) + "/" + std::to_string(t.leaders[k]);
    s += "\n";
  }
  return s;
}

// Beside Describe: the sections in use, the style sheet, each paragraph's
// style and each character's character style.
std::string DescribeLayout(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  RecalcSections(w);
  std::string s = Describe(hwnd);
  char buf[256];
  snprintf(buf, sizeof buf, "paper %.4f x %.4f\n", w->paperWidth, w->paperHeight);
  s += buf;
  for (size_t k = 0; k < w->sections.size(); ++k) {
    const wrxfmt::WrxSectionRecord& r = w->sections[k];
    if (!r.inUse) continue;
    snprintf(buf, sizeof buf, "section %zu: %.3f %.3f %.3f %.3f cols %d/%.3f orient %d cont %d lines %d-%d\n", k,
             r.leftMargin, r.rightMargin, r.topMargin, r.bottomMargin, r.columns, r.columnSpace, r.orientation,
             r.continuous, r.firstLine, r.lastLine);
    s += buf;
  }
  for (size_t k = 0; k < w->styles.size(); ++k) {
    const wrxstyle::WrxStyle st = wrxstyle::FromRecord(w->styles[k]);
    if (!st.inUse) continue;
    snprintf(buf, sizeof buf, "style %zu: %s kind %d face %s size %d bits %x colour %06x indents %d %d %d flags %x\n",
             k, st.name, st.kind, st.face, st.pointSize, unsigned(st.style), unsigned(st.textColor), st.leftIndent,
             st.rightIndent, st.firstIndent, unsigned(st.flags));
    s += buf;
  }
  for (int32_t i = 0; i < w->lineCount; ++i) {
    s += "line " + std::to_string(i) + " style " + std::to_string(w->paras[size_t(w->lines[i]->para)].styleId) + ":";
    if (const int32_t f = w->lines[i]->frame; f > 0)
      for (int word = 1; word <= 17; ++word)
        s += " frame" + std::to_string(word) + "=" + std::to_string(FrameWordValue(w, f, word));
    for (int32_t c = 0; c < w->lines[i]->length; ++c) {
      const WrxFont& f = w->fonts[GetCharFont(w, i, c)];
      s += " " + std::to_string(f.attribute) + (f.kind ? "/" + std::to_string(f.kind) : "");
    }
    s += "\n";
  }
  return s;
}

}  // namespace

// Two sections (the second lying, continuous, in two columns), a style sheet
// used by paragraphs and words, headers and a footer: written, read into a new
// window and written again.
TEST_F(WrxRtfWriteTest, SectionsStylesAndHeadersComeBackAndWriteStably) {
  HWND hwnd = Load(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\stylesheet{\\s0 Normal;}{\\*\\cs1 \\additive Default Paragraph Font;}"
      "{\\s2\\li720\\qc\\f1\\fs28\\b Heading;}{\\*\\cs3 \\additive\\i\\cf1 Emphasis;}}"
      "\\paperw11906\\paperh16838\\margl1440\\margr1440\\sectd\\marglsxn1440\\margrsxn1440\\margtsxn1080\\sbkpage"
      "{\\header\\pard\\qc Top line\\par}{\\footer\\pard Page {\\field{\\*\\fldinst PAGE }{\\fldrslt 1}} foot\\par}"
      "\\pard\\s2\\li720\\qc\\f1\\fs28\\b Title\\par"
      "\\pard\\plain Body {\\cs3\\i\\cf1 word} end\\par"
      "\\pard\\posx1440\\posy720\\absw2880\\absh1000\\box\\brdrs A text box\\par"
      "\\pard{\\do\\dobxmargin\\dobypara\\dptxbx\\dptxbxmar60{\\dptxbxtext\\pard Drawn box\\par}\\dpx360\\dpy120"
      "\\dpxsize2160\\dpysize720\\dplinesolid\\dplinew20\\dpfillpat1}"
      "\\sect\\sectd\\lndscpsxn\\marglsxn720\\margrsxn720\\sbknone\\cols2\\colsx360"
      "{\\header\\pard Second head\\par}"
      "\\pard\\plain Left column\\par\\column\\pard Right column\\par}");
  WrxWindow* w = GetWrxWindow(hwnd);
  WrxRewrap(hwnd);
  RecalcSections(w);
  // What the document says, in the window's terms: the section before the
  // break is numbered on it, the one after is section 0.
  ASSERT_EQ(w->sections.size(), 2u) << DescribeLayout(hwnd);
  const wrxfmt::WrxSectionRecord& upright = w->sections[1];
  const wrxfmt::WrxSectionRecord& lying = w->sections[0];
  EXPECT_FLOAT_EQ(upright.leftMargin, 1.0f);
  EXPECT_FLOAT_EQ(upright.topMargin, 0.75f);
  EXPECT_EQ(upright.columns, 1);
  EXPECT_EQ(upright.orientation, 1);
  EXPECT_EQ(upright.continuous, 0);
  EXPECT_FLOAT_EQ(lying.leftMargin, 0.5f);
  EXPECT_FLOAT_EQ(lying.topMargin, 1.0f) << "\\sectd returns to the document's settings";
  EXPECT_EQ(lying.columns, 2);
  EXPECT_FLOAT_EQ(lying.columnSpace, 0.25f);
  EXPECT_EQ(lying.orientation, 2);
  EXPECT_EQ(lying.continuous, 0) << "a page turned on its side starts a page, whatever \\sbknone says";
  EXPECT_LT(upright.lastLine, lying.firstLine);
  ASSERT_EQ(w->sectionPages.size(), 2u);
  EXPECT_GE(w->sectionPages[0].hdrFirst, lying.firstLine) << "the second header belongs to the second section";
  EXPECT_GE(w->sectionPages[1].hdrFirst, 0);
  EXPECT_GE(w->sectionPages[1].ftrFirst, 0);
  const int32_t foot = w->sectionPages[1].ftrFirst + 1;
  ASSERT_EQ(LineText(hwnd, foot).substr(0, 6), "Page 1");
  EXPECT_EQ(w->fonts[GetCharFont(w, foot, 5)].kind, 1) << "the page number";
  EXPECT_EQ(w->fonts[GetCharFont(w, foot, 7)].kind, 0) << "the text after it";

  EXPECT_EQ(w->paperSize, 9) << "A4";

  const std::string first = Rtf(hwnd);
  for (const char* part :
       {"{\\stylesheet", "{\\header", "{\\footer", "\\s2", "\\cs3", "\\paperw11906\\paperh16838",
        "{\\do\\dobxmargin\\dobypara\\dodhgt", "{\\dptxbxtext", "\\sect\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906",
        "\\cols2", "\\column", "{\\field{\\*\\fldinst PAGE }{\\fldrslt"})
    EXPECT_NE(first.find(part), std::string::npos) << part << " in\n" << first;
  HWND second = Load(first);
  WrxRewrap(second);
  EXPECT_EQ(DescribeLayout(second), DescribeLayout(hwnd)) << first;
  const std::string again = Rtf(second);
  EXPECT_EQ(again, first) << "a second round writes the same bytes";
}

// Equation text, background colours and a picture linked to its file travel
// as EQ and INCLUDEPICTURE fields and \cb, and come back the same.
TEST_F(WrxRtfWriteTest, EquationsBackgroundsAndLinkedPicturesComeBack) {
  const std::string dir = TempDir();
  std::string bmp(14 + 40 + 8 * 2, '\0');
  auto* b = reinterpret_cast<uint8_t*>(&bmp[0]);
  b[0] = 'B', b[1] = 'M', b[2] = uint8_t(bmp.size()), b[10] = 54, b[14] = 40, b[18] = 2, b[22] = 2, b[26] = 1,
  b[28] = 24;
  WriteFileBytes(dir + "\\linked.bmp", bmp);
  std::string path;
  for (char c : dir + "\\linked.bmp") path += c == '\\' ? std::string("\\\\") : std::string(1, c);
  HWND hwnd = Load(
      "{\\rtf1{\\colortbl;\\red255\\green255\\blue0;}\\pard a {\\cb1 marked} b "
      "{\\field{\\*\\fldinst EQ \\\\X(x\\{2\\})}{\\fldrslt}} c "
      "{\\field{\\*\\fldinst INCLUDEPICTURE \"" +
      path + "\" }{\\fldrslt old}} d\\par}");
  WrxWindow* w = GetWrxWindow(hwnd);
  WrxRewrap(hwnd);
  ASSERT_EQ(LineText(hwnd, 0), "a marked b x{2} c _ d\x15");
  EXPECT_EQ(w->fonts[GetCharFont(w, 0, 2)].backColor, RGB(255, 255, 0));
  EXPECT_NE(w->fonts[GetCharFont(w, 0, 11)].style & 0x2000, 0);
  const std::string first = Rtf(hwnd);
  std::string flat;  // the escaped braces start output lines of their own
  for (char c : first)
    if (c != '\r' && c != '\n') flat += c;
  for (const char* part : {"\\cb1", "{\\field{\\*\\fldinst EQ \\\\X(x\\{2\\})}{\\fldrslt}}", "INCLUDEPICTURE"})
    EXPECT_NE(flat.find(part), std::string::npos) << part << " in\n" << first;
  EXPECT_NE(first.find("\\\\\\\\linked.bmp"), std::string::npos) << "a file name's backslashes stay together" << first;
  HWND second = Load(first);
  WrxRewrap(second);
  EXPECT_EQ(Describe(second), Describe(hwnd)) << first;
  const WrxFont& linked = GetWrxWindow(second)->fonts[GetCharFont(GetWrxWindow(second), 0, 18)];
  ASSERT_NE(linked.pict, nullptr);
  EXPECT_EQ(linked.pict->linkName, dir + "\\linked.bmp");
  EXPECT_EQ(Rtf(second), first) << "a second round writes the same bytes";
}

// Positioned paragraphs become frames (two paragraphs with the same words
// share one), and frames go out as the same words: the frame records and
// which lines they hold come back by value, and a second write is the same.
TEST_F(WrxRtfWriteTest, FramedParagraphsComeBackInTheirFrames) {
  HWND hwnd = Load(
      "{\\rtf1\\pard Body before\\par"
      "\\pard\\phpg\\posx1440\\posy720\\absw2880\\absh1000\\dfrmtxtx180\\box\\brdrs In a box\\par"
      "\\pard\\phpg\\posx1440\\posy720\\absw2880\\absh1000\\dfrmtxtx180\\box\\brdrs still in it\\par"
      "\\pard\\posxr\\posy2000\\absw2000\\absh-500 Right frame\\par"
      "\\pard Body after\\par}");
  WrxWindow* w = GetWrxWindow(hwnd);
  auto frames = [](HWND h) {
    WrxWindow* x = GetWrxWindow(h);
    std::string s;
    for (int32_t i = 0; i < x->lineCount; ++i) {
      const int32_t f = x->lines[i]->frame;
      s += "line " + std::to_string(i) + " frame " + std::to_string(f > 0 ? 1 : 0);
      if (f > 0) {
        for (int word : {0, 1, 2, 4, 7, 8, 10}) s += " " + std::to_string(FrameWordValue(x, f, word));
        s += i > 0 && x->lines[i - 1]->frame == f ? " same" : " new";
      }
      s += "\n";
    }
    return s;
  };
  ASSERT_EQ(w->lineCount, 5) << frames(hwnd);
  EXPECT_EQ(w->lines[0]->frame, 0);
  ASSERT_GT(w->lines[1]->frame, 0);
  EXPECT_EQ(w->lines[2]->frame, w->lines[1]->frame) << "the same words, the same frame";
  ASSERT_GT(w->lines[3]->frame, 0);
  EXPECT_NE(w->lines[3]->frame, w->lines[1]->frame);
  EXPECT_EQ(w->lines[4]->frame, 0);
  const int32_t box = w->lines[1]->frame, right = w->lines[3]->frame;
  EXPECT_EQ(FrameWordValue(w, box, 1), 1440);
  EXPECT_EQ(FrameWordValue(w, box, 2), 720);
  EXPECT_EQ(FrameWordValue(w, box, 4), 2880);
  EXPECT_EQ(FrameWordValue(w, box, 7), 1000);
  EXPECT_EQ(FrameWordValue(w, box, 8), 180);
  EXPECT_EQ(FrameWordValue(w, box, 10) & 1, 1) << "x from the page's edge";
  EXPECT_EQ(FrameWordValue(w, right, 1), 8640 - 2000) << "right in a 6-inch text width";
  EXPECT_EQ(FrameWordValue(w, right, 7), 500);
  const std::string first = Rtf(hwnd);
  EXPECT_NE(first.find("\\phpg\\posx1440\\posy720\\absh1000\\absw2880"), std::string::npos) << first;
  HWND second = Load(first);
  EXPECT_EQ(frames(second), frames(hwnd)) << first;
  EXPECT_EQ(Describe(second), Describe(hwnd)) << first;
  EXPECT_EQ(Rtf(second), first);
}

// The document's paper becomes the window's (a window without a printer, so
// the page view's), and a save writes the real size: Legal stays Legal and a size of
// its own stays itself. Inserted RTF leaves the window's paper alone.
TEST_F(WrxRtfWriteTest, PaperComesBackAsWritten) {
  struct Case {
    const char* name;
    const char* words;
    int code;
    float width, height;  // inches, upright
    const char* written;  // "" when nothing is written (Letter)
  };
  const Case cases[] = {
      {"Letter", "\\paperw12240\\paperh15840", 1, 8.5f, 11.0f, ""},
      {"A4", "\\paperw11906\\paperh16838", 9, 11906 / 1440.0f, 16838 / 1440.0f, "\\paperw11906\\paperh16838"},
      {"A4 a little off", "\\paperw11890\\paperh16850", 9, 11906 / 1440.0f, 16838 / 1440.0f,
       "\\paperw11906\\paperh16838"},
      {"Legal", "\\paperw12240\\paperh20160", 5, 8.5f, 14.0f, "\\paperw12240\\paperh20160"},
      {"a size of its own", "\\paperw10080\\paperh14400", 0, 7.0f, 10.0f, "\\paperw10080\\paperh14400"},
      {"only a lying section's sheet", "\\sectd\\lndscpsxn\\pgwsxn20160\\pghsxn12240", 5, 8.5f, 14.0f,
       "\\paperw12240\\paperh20160"},
      {"the document's paper before a section's", "\\paperw10080\\paperh14400\\sectd\\pgwsxn12240\\pghsxn15840", 0,
       7.0f, 10.0f, "\\paperw10080\\paperh14400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = LoadWithoutPrinter(std::string("{\\rtf1") + c.words + " text\\par}");
    WrxWindow* w = GetWrxWindow(hwnd);
    EXPECT_EQ(w->paperSize, c.code);
    EXPECT_NEAR(w->paperWidth, c.width, 0.001f);
    EXPECT_NEAR(w->paperHeight, c.height, 0.001f);
    const std::string first = Rtf(hwnd);
    if (*c.written)
      EXPECT_NE(first.find(c.written), std::string::npos) << first;
    else
      EXPECT_EQ(first.find("\\paperw"), std::string::npos) << first;
    HWND second = LoadWithoutPrinter(first);
    if (*c.written) {
      EXPECT_EQ(GetWrxWindow(second)->paperSize, c.code);
    }
    EXPECT_EQ(GetWrxWindow(second)->paperWidth, w->paperWidth);
    EXPECT_EQ(GetWrxWindow(second)->paperHeight, w->paperHeight);
    EXPECT_EQ(Rtf(second), first);
  }
  // A document naming no paper, opened where an A4 one was, is on Letter.
  HWND reused = LoadWithoutPrinter("{\\rtf1\\paperw11906\\paperh16838 a4\\par}");
  const char plain[] = "{\\rtf1 plain\\par}";
  ASSERT_TRUE(RtfRead(GetWrxWindow(reused), 1, reinterpret_cast<const uint8_t*>(plain), strlen(plain)));
  EXPECT_EQ(GetWrxWindow(reused)->paperHeight, 11.0f);
  EXPECT_EQ(GetWrxWindow(reused)->paperSize, 1);
  HWND letter = LoadWithoutPrinter("{\\rtf1 text\\par}");
  const char inserted[] = "{\\rtf1\\paperw12240\\paperh20160\\landscape more}";
  ASSERT_TRUE(InsertWrxRtf(letter, inserted, -1, 0, 0, 0));
  EXPECT_EQ(LineText(letter, 0).substr(0, 8), "moretext");
  EXPECT_EQ(GetWrxWindow(letter)->paperHeight, 11.0f);
  EXPECT_EQ(GetWrxWindow(letter)->sections[0].orientation, 1);
}

// A break and a header made in the window, not read: the section settings
// follow the section they belong to whatever its number.
TEST_F(WrxRtfWriteTest, SectionsMadeInTheWindowKeepTheirOrder) {
  HWND hwnd = Load("one\r\ntwo\r\nthree\r\n");
  WrxRewrap(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  SetWrxCursorPos(hwnd, 1, 0, 0);
  ASSERT_TRUE(WrxSectBreak(hwnd, 0));
  RecalcSections(w);
  ASSERT_EQ(w->sections.size(), 2u);
  // The text after the break is section 0; the one before, section 1.
  w->sections[0].columns = 3;
  w->sections[0].columnSpace = 0.25f;
  w->sections[0].continuous = 1;
  w->sections[1].leftMargin = 2.0f;
  ASSERT_TRUE(CreateHdrFtr(w, 256, 0));
  WrxRewrap(hwnd);
  const std::string first = Rtf(hwnd);
  HWND second = Load(first);
  WrxRewrap(second);
  EXPECT_EQ(DescribeLayout(second), DescribeLayout(hwnd)) << first;
  EXPECT_EQ(Rtf(second), first);
}

TEST_F(WrxRtfWriteTest, AFormattedDocumentComesBackTheSameAndWritesStably) {
  HWND hwnd = Load(
      "Plain start, bold and italic\r\ncentred {braces} \\ back\r\ntabs\tand\tstops\r\n"
      "accents \xE9\xE8 quotes \x93q\x94 dashes \x96\x97\r\nlast\r\n");
  WrxWindow* w = GetWrxWindow(hwnd);
  WrxRewrap(hwnd);
  const int bold = SetWrxFont(hwnd, -1, 1, "Arial", 12, 2, 0, 0xFFFFFF, 0, 0);
  const int italic = SetWrxFont(hwnd, -1, 1, "Times New Roman", 16, 4 | 1, 0x0000FF, 0xFFFFFF, 0, 0);
  const int super = SetWrxFont(hwnd, -1, 1, "Courier New", 10, 16 | 0x100 | 0x200, 0x008000, 0xFFFFFF, 0, 0);
  ASSERT_GT(bold, 0);
  unsigned char ids[64];
  const std::string l0 = LineText(hwnd, 0);
  for (size_t c = 0; c < l0.size(); ++c) ids[c] = c >= 13 && c < 17 ? bold : c >= 22 ? italic : 0;
  ids[12] = uint8_t(super);
  SetWrxLine(hwnd, 0, l0.c_str(), ids);
  SetWrxCursorPos(hwnd, 1, 0, 0);
  SetWrxParaFlags(hwnd, PF_CENTRED | PF_BORDERSIDES | PF_BORDERTHICK | PF_KEEP, 1, 0);
  SetParaShading(hwnd, 1500, 0);
  SetWrxCursorPos(hwnd, 2, 0, 0);
  SetTabParam(hwnd, 1, 2880, 1, 0);
  SetTabParam(hwnd, 3, 4320, 0, 0);
  SetWrxParaIndent(hwnd, 360, 180, -180, 0);
  SetWrxCursorPos(hwnd, 3, 0, 0);
  WrxParaBullet(hwnd, 1, 0);
  SetParaSpacing(hwnd, 120, 240, -300, 0);
  SetWrxCursorPos(hwnd, 4, 0, 0);
  SetWrxParaFlags(hwnd, PF_DOUBLESPACE | PF_JUSTIFIED, 1, 0);
  SetWrxCursorPos(hwnd, 4, 2, 0);
  ASSERT_EQ(FootnoteParam(hwnd, "1", "A note", 16, 0), 1);
  WrxRewrap(hwnd);
  const std::string first = Rtf(hwnd);
  EXPECT_NE(first.find("{\\footnote{\\super 1} A note}}"), std::string::npos) << first;
  HWND second = Load(first);
  WrxRewrap(second);
  EXPECT_EQ(Describe(second), Describe(hwnd)) << first;
  const std::string again = Rtf(second);
  HWND third = Load(again);
  WrxRewrap(third);
  EXPECT_EQ(Rtf(third), again) << "a second round writes the same bytes";
  (void)w;
}

// A block kept for undo names its pictures by id; read back into the same
// window it brings the same pictures, and an id that is no picture gives
// nothing.
TEST_F(WrxRtfWriteTest, UndoBlocksBringTheirPicturesBack) {
  HWND hwnd = Load("ab\r\n");
  WrxRewrap(hwnd);
  const int id = PasteRedDib(hwnd, 16, 8, 1);
  ASSERT_GT(id, 0);
  ASSERT_EQ(LineText(hwnd, 0).substr(0, 3), "a_b");
  WrxWindow* w = GetWrxWindow(hwnd);
  SelectWrxText(hwnd, 0, 0, 0, 3, 0);
  std::string block;
  ASSERT_TRUE(RtfDocumentBytes(w, 4, block));
  ASSERT_NE(block.find("\\subpictid" + std::to_string(id)), std::string::npos) << block;
  w->hilight = 0;
  ASSERT_TRUE(InsertWrxRtf(hwnd, block.c_str(), -1, 0, 3, 0));
  EXPECT_EQ(LineText(hwnd, 0).substr(0, 6), "a_ba_b");
  EXPECT_EQ(GetCharFont(w, 0, 4), id);
  const char stray[] = "{\\rtf1 x\\subpictid200 y}";
  ASSERT_TRUE(InsertWrxRtf(hwnd, stray, -1, 0, 0, 0));
  EXPECT_EQ(LineText(hwnd, 0).substr(0, 2), "xy");
  SetWrxModify(hwnd, 0);
}

// An embedded object shows as its result picture, which keeps the object's
// kind and data; its class, name and data are not text.
TEST_F(WrxRtfWriteTest, ObjectsShowTheirResultPicture) {
  HWND source = Load("x\r\n");
  WrxRewrap(source);
  ASSERT_GT(PasteRedDib(source, 16, 8, 0), 0);
  const std::string written = Rtf(source);
  const size_t from = written.find("{\\pict"), to = written.find('}', from);
  ASSERT_NE(to, std::string::npos) << written;
  const std::string pict = written.substr(from, to + 1 - from);
  struct Case {
    const char* name;
    std::string object;
    const char* text;
    int kind;
    std::string data;
  };
  const Case cases[] = {
      {"with a result",
       "{\\object\\objemb{\\*\\objclass Paint.Picture}{\\*\\objdata 0105000002}{\\result " + pict + "}}", "a_b\x15", 1,
       std::string("\x01\x05\0\0\x02", 5)},
      {"linked, a group inside the data and an odd digit",
       "{\\object\\objautlink\\rsltpict{\\*\\objdata 41{\\foo 4243}44 4}{\\result " + pict + "}}", "a_b\x15", 2, "AD"},
      {"a picture outside the result ends nothing but is no result", "{\\object\\objemb{\\*\\objdata 41}" + pict + "}",
       "ab\x15", 0, ""},
      {"data not marked ignorable", "{\\object\\objemb{\\objname Sheet}{\\objdata 41424344}}", "ab\x15", 0, ""},
      {"a result without object words stays a picture", "{\\object{\\result " + pict + "}}", "a_b\x15", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = Load("{\\rtf1 a" + c.object + "b\\par}");
    ASSERT_EQ(LineText(hwnd, 0), c.text);
    if (LineText(hwnd, 0).size() == 4) {
      const WrxFont& f = GetWrxWindow(hwnd)->fonts[GetCharFont(GetWrxWindow(hwnd), 0, 1)];
      ASSERT_NE(f.pict, nullptr);
      EXPECT_EQ(f.pict->width, GetWrxWindow(source)->fonts[GetCharFont(GetWrxWindow(source), 0, 0)].pict->width);
      EXPECT_EQ(f.pict->objectType, c.kind);
      EXPECT_EQ(std::string(f.pict->object.begin(), f.pict->object.end()), c.data);
      if (!c.kind) continue;
      // Saved again, the object keeps its kind and data, and a second round
      // writes the same bytes.
      const std::string first = Rtf(hwnd);
      EXPECT_NE(first.find(c.kind == 1 ? "{\\object\\objemb{\\*\\objdata 0105000002}{\\result{\\pict"
                                       : "{\\object\\objautlink\\rsltpict{\\*\\objdata 4144}{\\result{\\pict"),
                std::string::npos)
          << first;
      HWND second = Load(first);
      const WrxFont& g = GetWrxWindow(second)->fonts[GetCharFont(GetWrxWindow(second), 0, 1)];
      ASSERT_NE(g.pict, nullptr);
      EXPECT_EQ(g.pict->objectType, c.kind);
      EXPECT_EQ(g.pict->object, f.pict->object);
      EXPECT_EQ(Rtf(second), first);
    }
  }
}

// Text boxes, rectangles and lines travel as drawing objects: read into
// frame records of their kind with their outline and fill, written as the
// same words, read into a new window equal by value, written again the same.
TEST_F(WrxRtfWriteTest, DrawingObjectsComeBackAsWritten) {
  HWND hwnd = LoadWithoutPrinter(
      "{\\rtf1\\margl1440\\margr1440\\pard Body before\\par"
      "\\pard{\\do\\dobxmargin\\dobypage\\dodhgt14000\\dptxbx\\dptxbxmar100{\\dptxbxtext\\pard\\qc Boxed one\\par"
      "\\pard Boxed two}\\dpx720\\dpy1440\\dpxsize2880\\dpysize1000\\dplinedot\\dplinecor0\\dplinecog0"
      "\\dplinecob255\\dplinew30\\dpfillbggray25\\dpfillpat1}"
      "\\pard Between\\par"
      "\\pard{\\do\\dobxpage\\dobypara\\dprect\\dpx2160\\dpy-200\\dpxsize1440\\dpysize720\\dplinesolid"
      "\\dplinecor255\\dplinew20\\dpfillbgcr0\\dpfillbgcg255\\dpfillbgcb0\\dpfillpat1}"
      "\\pard{\\do\\dobymargin\\dpline\\dpptx0\\dppty600\\dpptx1800\\dppty0\\dpx100\\dpy300\\dplinesolid}"
      "\\pard Body after\\par}");
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(w->lineCount, 7) << DescribeLayout(hwnd);
  const int32_t box = w->lines[1]->frame, rect = w->lines[4]->frame, line = w->lines[5]->frame;
  EXPECT_EQ(LineText(hwnd, 1), "Boxed one\x15");
  EXPECT_EQ(LineText(hwnd, 2), "Boxed two\x15") << "a text box's text ends with a paragraph";
  EXPECT_EQ(LineText(hwnd, 4), "\x15") << "a rectangle's anchor";
  EXPECT_EQ(LineText(hwnd, 5), "\x15");
  ASSERT_GT(box, 0);
  EXPECT_EQ(w->lines[2]->frame, box) << "one frame for the box's paragraphs";
  EXPECT_EQ(w->lines[3]->frame, 0);
  ASSERT_GT(rect, 0);
  ASSERT_GT(line, 0);
  EXPECT_NE(rect, line);
  EXPECT_EQ(w->lines[6]->frame, 0);
  struct Expect {
    const char* what;
    int32_t frame;
    int word;
    int32_t value;
  };
  const Expect expected[] = {
      {"box kind, page y, dotted outline", box, 10, 0x80 | 0x20 | 0x400 | 0x800},
      {"box x", box, 1, 720},
      {"box page y", box, 2, 14000 - 12288},
      {"box y from the page", box, 3, 1440},
      {"box width from its size words", box, 4, 2880},
      {"box margin", box, 5, 100},
      {"box height", box, 7, 1000},
      {"box fill grey", box, 13, 0xC0C0C0},
      {"box filled", box, 14, 1},
      {"box outline width", box, 15, 30},
      {"box outline blue", box, 17, 0xFF0000},
      {"rectangle kind, solid", rect, 10, 0x200 | 0x400},
      {"rectangle x from the page made from the margin", rect, 1, 2160 - 1440},
      {"rectangle y from its paragraph", rect, 3, -200},
      {"rectangle size", rect, 4, 1440},
      {"rectangle minimum height", rect, 6, 720},
      {"rectangle green fill", rect, 13, 0x00FF00},
      {"rectangle outline red", rect, 17, 0x0000FF},
      {"line kind, from the margin", line, 10, 0x100 | 0x40 | 0x400},
      {"line width from its points", line, 4, 1800},
      {"line height from its points", line, 7, 600},
      {"line rising", line, 12, 3},
      {"line unfilled", line, 14, 0},
      {"line fill white", line, 13, 0xFFFFFF},
  };
  for (const Expect& e : expected) EXPECT_EQ(FrameWordValue(w, e.frame, e.word), e.value) << e.what;
  EXPECT_NE(w->paras[size_t(w->lines[1]->para)].placement & 1, 0) << "a box's paragraphs are framed";

  const std::string first = Rtf(hwnd);
  for (const char* part : {"{\\do\\dobxmargin\\dobypage\\dodhgt14000\\dptxbx\\dptxbxmar100{\\dptxbxtext",
                           "Boxed two\\par}\\dpx720\\dpy1440\\dpxsize2880\\dpysize1000\\dplinedot",
                           "\\dprect\\dpx720\\dpy-200\\dpxsize1440\\dpysize720\\dplinesolid",
                           "\\dpline\\dpptx0\\dppty600\\dpptx1800\\dppty0\\dpx100\\dpy300"})
    EXPECT_NE(first.find(part), std::string::npos) << part << " in\n" << first;
  HWND second = LoadWithoutPrinter(first);
  EXPECT_EQ(DescribeLayout(second), DescribeLayout(hwnd)) << first;
  EXPECT_EQ(Rtf(second), first) << "a second round writes the same bytes";
}

TEST_F(WrxRtfWriteTest, PicturesTravelAsMetafilesAndSavingWritesRtf) {
  HWND hwnd = Load("a picture: \r\n");
  WrxRewrap(hwnd);
  ASSERT_GT(PasteRedDib(hwnd, 16, 8, 11), 0);
  const std::string rtf = Rtf(hwnd);
  EXPECT_NE(rtf.find("\\wmetafile8"), std::string::npos);
  HWND back = Load(rtf);
  WrxRewrap(back);
  EXPECT_EQ(Describe(back), Describe(hwnd));
  // Saving as RTF goes through a temporary file and leaves a document that
  // reads back.
  const std::string dir = TempDir(), name = dir + "\\saved.rtf";
  WrxWindow* w = GetWrxWindow(hwnd);
  w->arg.saveType = 3;
  w->arg.inputKind = 'F';
  ASSERT_TRUE(WrxSave(w, name.c_str()));
  w->arg.inputKind = 'B';
  const std::string saved = ReadFileBytes(name);
  EXPECT_EQ(saved, rtf);
  DeleteFileA(name.c_str());
  RemoveDirectoryA(dir.c_str());
}

// A picture that cannot become a metafile fails the write, with one box for
// it: a document saved without the picture would replace the one that has it.
TEST_F(WrxRtfWriteTest, APictureThatCannotBeWrittenFailsTheSaveAndKeepsTheOldFile) {
  HWND hwnd = Load("two pictures: \r\n");
  WrxRewrap(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  for (int k = 0; k < 2; ++k) {
    const int id = PasteRedDib(hwnd, 2, 2, 14);
    ASSERT_GT(id, 0);
    w->fonts[id].pict->image.clear();  // its bits lost
  }
  ResetRecords();
  std::string bytes = "untouched";
  EXPECT_FALSE(RtfDocumentBytes(w, 0, bytes));
  EXPECT_EQ(bytes, "untouched");
  EXPECT_EQ(g_errors, std::vector<int>{51}) << "one box, for the first picture";

  const std::string dir = TempDir(), name = dir + "\\kept.rtf";
  const std::string old = "{\\rtf1 the old document\\par}";
  HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, old.data(), DWORD(old.size()), &written, nullptr);
  CloseHandle(f);
  ResetRecords();
  w->arg.saveType = 3;
  w->arg.inputKind = 'F';
  EXPECT_FALSE(WrxSave(w, name.c_str()));
  w->arg.inputKind = 'B';
  EXPECT_EQ(ReadFileBytes(name), old);
  EXPECT_EQ(g_errors, (std::vector<int>{51, 31})) << "the picture, then the save";
  ResetRecords();
  DeleteFileA(name.c_str());
  DeleteFileA((name + ".~WX").c_str());
  RemoveDirectoryA(dir.c_str());
}

// A marker of several characters is its first character, the note, then the
// rest of the marker after the note; all of it must come back as a mark.
TEST_F(WrxRtfWriteTest, FootnoteMarkersOfSeveralCharactersComeBackAsMarks) {
  for (const char* marker : {"7", "12", "ab*"}) {
    SCOPED_TRACE(marker);
    HWND hwnd = Load("see here and on\r\nnext\r\n");
    WrxRewrap(hwnd);
    SetWrxCursorPos(hwnd, 0, 3, 0);
    ASSERT_EQ(FootnoteParam(hwnd, marker, "A note", 16, 0), 1);
    WrxRewrap(hwnd);
    const std::string rtf = Rtf(hwnd);
    HWND back = Load(rtf);
    WrxRewrap(back);
    EXPECT_EQ(Describe(back), Describe(hwnd)) << rtf;
  }
  // Text after a note in a group that held more than its mark stays text.
  HWND other = Load("{\\rtf1 {\\b ab{\\footnote n} cd}}");
  WrxRewrap(other);
  WrxWindow* w = GetWrxWindow(other);
  ASSERT_EQ(LineText(other, 0).substr(0, 3), "abn");
  EXPECT_EQ(w->fonts[GetCharFont(w, 0, 1)].style & 0x1C00, 0x400u) << "the mark";
  EXPECT_EQ(w->fonts[GetCharFont(w, 0, 2)].style & 0x1C00, 0x800u) << "the note";
  for (int32_t c = 3; c < 6; ++c) EXPECT_EQ(w->fonts[GetCharFont(w, 0, c)].style & 0x1C00, 0u) << c;
}

// Deleting the frame at the cursor asks first, by the kind of frame, and on
// Yes takes all its lines; a body line has no frame to delete.
TEST_F(WrxRtfWriteTest, DeletingTheCurrentFrameAsksAndTakesItsLines) {
  const std::string rtf =
      "{\\rtf1\\pard Body before\\par"
      "\\pard{\\do\\dptxbx{\\dptxbxtext\\pard Boxed one\\par\\pard Boxed two\\par}\\dpxsize2000\\dpysize900}"
      "\\pard\\posx1440\\posy720\\absw2880\\absh1000 Framed\\par"
      "\\pard{\\do\\dprect\\dpxsize1440\\dpysize720}\\pard Body after\\par}";
  struct Case {
    const char* name;
    int32_t line;
    int answer;
    const char* question;  // null: none asked
    int result;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"a text box, No",
       1,
       IDNO,
       "Delete current drawing object?",
       0,
       {"Body before\x15", "Boxed one\x15", "Boxed two\x15", "Framed\x15", "\x15", "Body after\x15"}},
      {"a text box, Yes",
       2,
       IDYES,
       "Delete current drawing object?",
       1,
       {"Body before\x15", "Framed\x15", "\x15", "Body after\x15"}},
      {"a frame",
       3,
       IDYES,
       "Delete current frame and its contents?",
       1,
       {"Body before\x15", "Boxed one\x15", "Boxed two\x15", "\x15", "Body after\x15"}},
      {"a rectangle",
       4,
       IDYES,
       "Delete current drawing object?",
       1,
       {"Body before\x15", "Boxed one\x15", "Boxed two\x15", "Framed\x15", "Body after\x15"}},
      {"a body line",
       0,
       IDYES,
       nullptr,
       0,
       {"Body before\x15", "Boxed one\x15", "Boxed two\x15", "Framed\x15", "\x15", "Body after\x15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrxArgList a = HiddenArgs(WRX_WORDWRAP);
    a.printView = 1;
    SetArgsText(a, rtf);
    HWND hwnd = CreateWrxWindow(&a);
    windows_.push_back(hwnd);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_EQ(w->lineCount, 6);
    w->curLine = c.line, w->curCol = 0;
    g_questions.clear();
    g_answer = c.answer;
    EXPECT_EQ(DeleteCurrentFrame(w), c.result);
    g_answer = IDNO;
    if (c.question) {
      ASSERT_EQ(g_questions.size(), 1u);
      EXPECT_EQ(g_questions[0].text, c.question);
    } else {
      EXPECT_TRUE(g_questions.empty());
    }
    std::vector<std::string> left;
    for (int32_t i = 0; i < w->lineCount; ++i) left.push_back(LineText(hwnd, i));
    EXPECT_EQ(left, c.left);
  }
}

// The Delete key (606) in page mode takes a line or rectangle holding the
// cursor, and a frame of text when the cursor stands on its last character
// (a plain Delete there would pull the body's next paragraph into it);
// inside a frame's text and in the body it deletes a character.
TEST_F(WrxRtfWriteTest, DeleteKeyTakesTheSelectedDrawingObject) {
  const std::string rtf =
      "{\\rtf1\\pard Body before\\par"
      "\\pard{\\do\\dptxbx{\\dptxbxtext\\pard Boxed one\\par\\pard Boxed two\\par}\\dpxsize2000\\dpysize900}"
      "\\pard{\\do\\dprect\\dpxsize1440\\dpysize720}\\pard Body after\\par}";
  struct Case {
    const char* name;
    int32_t line, col;
    const char* question;  // null: none asked
    const char* left;      // the lines' text as one: a frame's text wraps anew
  };
  const Case cases[] = {
      {"the rectangle", 3, 0, "Delete current drawing object?",
       "Body before\x15"
       "Boxed one\x15"
       "Boxed two\x15"
       "Body after\x15"},
      {"the box's last character", 2, 9, "Delete current drawing object?",
       "Body before\x15"
       "\x15"
       "Body after\x15"},
      {"inside the box", 1, 0, nullptr,
       "Body before\x15"
       "oxed one\x15"
       "Boxed two\x15"
       "\x15"
       "Body after\x15"},
      // Delete leaves a wrapped line's last character.
      {"the box's first paragraph end", 1, 9, nullptr,
       "Body before\x15"
       "Boxed one\x15"
       "Boxed two\x15"
       "\x15"
       "Body after\x15"},
      {"the body", 0, 0, nullptr,
       "ody before\x15"
       "Boxed one\x15"
       "Boxed two\x15"
       "\x15"
       "Body after\x15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrxArgList a = HiddenArgs(WRX_WORDWRAP | WRX_PRINTVIEW | WRX_PAGEMODE);
    a.printView = a.pageMode = 1;
    SetArgsText(a, rtf);
    HWND hwnd = CreateWrxWindow(&a);
    windows_.push_back(hwnd);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_GE(w->lineCount, 5);
    ASSERT_EQ(w->arg.pageMode, 1);
    w->curLine = c.line, w->curCol = c.col;
    g_questions.clear();
    g_answer = IDYES;
    SendMessageA(hwnd, WM_COMMAND, WRX_CMD_DELETE, 0);
    g_answer = IDNO;
    if (c.question) {
      ASSERT_EQ(g_questions.size(), 1u);
      EXPECT_EQ(g_questions[0].text, c.question);
    } else {
      EXPECT_TRUE(g_questions.empty());
    }
    std::string left;
    for (int32_t i = 0; i < w->lineCount; ++i) left += LineText(hwnd, i);
    EXPECT_EQ(left, c.left);
  }
}

namespace {

// Each line's text with its paragraph's numbering word.
std::string Numbering(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  std::string s;
  for (int32_t i = 0; i < w->lineCount; ++i)
    s += LineText(hwnd, i) + " #" + std::to_string(w->paras[size_t(w->lines[i]->para)].numbering) + "\n";
  return s;
}

int32_t PictureId(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  for (int32_t i = 0; i < w->lineCount; ++i)
    for (int32_t c = 0; c < w->lines[i]->length; ++c)
      if (w->fonts[GetCharFont(w, i, c)].style & 128) return GetCharFont(w, i, c);
  return 0;
}

}  // namespace

// Lists and scaled pictures as a word processor writes them go out in the
// same form: the list's numbering group and each item's number in its own
// group, a picture's own size with the scale it shows at. Read back, the
// document is what it was.
TEST_F(WrxRtfWriteTest, ListsAndScaledPicturesWriteBackInTheirOwnForm) {
  const std::string pict =
      "{\\pict\\dibitmap0\\picw2\\pich2\\picwgoal2880\\pichgoal1440\\picscalex50\\picscaley25 "
      "280000000200000002000000010018000000000010000000000000000000000000000000000000000000ff0000ff00000000ff0000ff0000"
      "}";
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> written;  // each once in the output
    std::string line;                  // the second line as the window holds it
    int width = 0, height = 0;         // of the picture, points
  };
  const Case cases[] = {
      {"a numbered list",
       "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}One\\par"
       "{\\pntext 2.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}Two\\par",
       {"{\\pntext 1.\\tab}", "{\\pntext 2.\\tab}", "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}"},
       "2.\tTwo\x15",
       0,
       0},
      {"upper letters at level two from C",
       "{\\pntext B)\\tab}{\\*\\pn\\pnlvl2\\pnucltr\\pnstart2{\\pntxta )}}Bee\\par{\\pntext C)\\tab}Sea\\par",
       {"{\\pntext B)\\tab}", "{\\pntext C)\\tab}", "{\\*\\pn\\pnlvl2\\pnucltr\\pnstart2{\\pntxta )}}"},
       "C)\tSea\x15",
       0,
       0},
      {"lower roman",
       "{\\pntext iv.\\tab}{\\*\\pn\\pnlvlbody\\pnlcrm\\pnstart4{\\pntxta .}}Four\\par\\pard Plain\\par",
       {"{\\pntext iv.\\tab}", "\\pnlcrm\\pnstart4"},
       "Plain\x15",
       0,
       0},
      {"bullets",
       "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}Dot\\par{\\*\\pn\\pnlvl11}Spot\\par",
       {"\\pnlvlblt"},
       "Spot\x15",
       0,
       0},
      {"a scaled picture",
       "Picture: " + pict + " done\\par",
       {"\\picwgoal2880\\pichgoal1440\\picscalex50\\picscaley25"},
       "",
       72,
       18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND first =
        Load("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\ftech Symbol;}}\\pard\\plain\\fs24 " + c.body + "}");
    const std::string rtf = Rtf(first);
    for (const std::string& word : c.written) {
      const size_t at = rtf.find(word);
      EXPECT_NE(at, std::string::npos) << word << "\n" << rtf;
      if (at != std::string::npos) {
        EXPECT_EQ(rtf.find(word, at + 1), std::string::npos) << "once: " << word << "\n" << rtf;
      }
    }
    if (!c.line.empty()) {
      EXPECT_EQ(LineText(first, 1), c.line);
    }
    HWND second = Load(rtf);
    EXPECT_EQ(Describe(second), Describe(first)) << rtf;
    EXPECT_EQ(Numbering(second), Numbering(first));
    EXPECT_EQ(Rtf(second), rtf) << "written again the same";
    if (c.width) {
      const WrxPictData* p = GetWrxWindow(second)->fonts[PictureId(second)].pict;
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->width, c.width);
      EXPECT_EQ(p->height, c.height);
    }
  }
}

// A picture resized in the window is written at the size it now shows at,
// exactly; a side left as it was keeps its document's size and scale.
TEST_F(WrxRtfWriteTest, AResizedPictureIsWrittenWithItsNewScale) {
  HWND hwnd = Load(
      "{\\rtf1 Picture: {\\pict\\dibitmap0\\picw2\\pich2\\picwgoal2880\\pichgoal2880\\picscalex50\\picscaley50 "
      "280000000200000002000000010018000000000010000000000000000000000000000000000000000000ff0000ff00000000ff0000ff0000"
      "}"
      "\\par}");
  WrxWindow* w = GetWrxWindow(hwnd);
  const int id = PictureId(hwnd);
  ASSERT_GT(id, 0);
  ASSERT_EQ(SetWrxPictSize(hwnd, id, MulDiv(36, w->resX > 0 ? w->resX : 96, 72), -1), 1);
  const std::string rtf = Rtf(hwnd);
  EXPECT_NE(rtf.find("\\picwgoal720\\pichgoal2880\\picscaley50"), std::string::npos) << rtf;
  HWND back = Load(rtf);
  const WrxPictData* p = GetWrxWindow(back)->fonts[PictureId(back)].pict;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->width, 36);
  EXPECT_EQ(p->height, 72);
}
