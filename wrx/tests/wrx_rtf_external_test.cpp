// Documents saved as RTF for readers of other programs: each fixture is read
// by the control, written by its writer into "rtf_external/NAME.rtf", and its
// paragraph texts (UTF-8, white space folded) into NAME.txt, one a line.
// check_rtf_external.sh then has pandoc and unrtf read the files.
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <string>

using namespace wrxtest;

namespace {

// Windows-1252 as UTF-8.
std::string ToUtf8(uint8_t c) {
  // Bytes 0x80 to 0x9F are looked up in this 32-entry table; every other byte is taken as the code
  // point of its own value.
  static const uint16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                   0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
  // For example, byte 0xE9 is outside the table's range, so u stays 0xE9.
  const unsigned u = c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c;
  std::string s;
  if (u < 0x80) {
    s.push_back(char(u));
  } else if (u < 0x800) {
    s.push_back(char(0xC0 | (u >> 6)));
    s.push_back(char(0x80 | (u & 63)));
  } else {
    s.push_back(char(0xE0 | (u >> 12)));
    s.push_back(char(0x80 | ((u >> 6) & 63)));
    s.push_back(char(0x80 | (u & 63)));
  }
  return s;
}

// The name is both the base of the two output files and the key that selects the extra checks
// below.
struct Fixture {
  const char* name;
  const char* rtf;
};

// Each document is read through the control, so the files hold the control's writer output, not
// these strings.
const Fixture kFixtures[] = {
    {"emphasis",
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}\\f0\\fs24 Plain {\\b bold} and {\\i italic} "
     "words.\\par Second {\\ul underlined} {\\f1\\fs32 larger} paragraph.\\par}"},
    {"tabs", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\tx2000 Name\\tab Value\\par One\\tab Two\\tab Three\\par}"},
    {"accents", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Caf\\'e9 na\\'efve \\'fcber \\'c5ngstr\\'f6m\\par}"},
    {"quotes",
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 \\'91single\\'92 \\'93double\\'94 \\'95 bullet \\'96 en \\'97 "
     "em\\par braces \\{ and \\} and a backslash \\\\\\par}"},
    {"table",
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Before the table.\\par"
     "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl Name\\cell Value\\cell\\row"
     "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl Apples\\cell Seven\\cell\\row"
     "\\pard After the table.\\par}"},
    {"footnote",
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 A sentence with a note{\\super\\chftn}{\\*\\footnote\\pard\\plain"
     "{\\super\\chftn} The note itself.} and the rest of it.\\par Second paragraph.\\par}"},
    {"sections",
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s2\\b\\fs32 Heading;}}\\f0"
     "{\\header\\pard Running head\\par}{\\footer\\pard Page {\\field{\\*\\fldinst PAGE }{\\fldrslt 1}}\\par}"
     "\\pard\\s2\\b\\fs32 The title\\par\\pard\\plain First section text.\\par"
     "\\sect\\sectd\\lndscpsxn\\cols2 Left column text.\\par\\column Right column text.\\par}"},
    {"paper",
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green255\\blue0;}\\paperw11906\\paperh16838\\f0"
     "\\pard Plain start.\\par\\pard\\posx1440\\posy720\\absw2880\\absh1000\\box\\brdrs Framed note.\\par"
     "\\pard Marked {\\cb1 word} here.\\par\\sect\\sectd\\lndscpsxn Lying page.\\par}"},
    {"drawing_objects",
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s2\\b\\fs32 Heading;}}\\f0"
     "{\\header\\pard Running head\\par}{\\footer\\pard Page {\\field{\\*\\fldinst PAGE }{\\fldrslt 1}}\\par}"
     "\\pard\\s2\\b\\fs32 The title\\par\\pard\\plain Text before the box.\\par"
     "\\pard{\\do\\dobxmargin\\dobypara\\dptxbx\\dptxbxmar60{\\dptxbxtext\\pard Inside the box.\\par}\\dpx360\\dpy120"
     "\\dpxsize2160\\dpysize720\\dplinesolid\\dpfillpat1}"
     "\\pard{\\do\\dobxmargin\\dobypara\\dprect\\dpx360\\dpy120\\dpxsize2160\\dpysize720\\dplinesolid}"
     "\\pard Text after the box.\\par"
     "\\sect\\sectd\\lndscpsxn\\cols2 Left column text.\\par\\column Right column text.\\par}"},
};

}  // namespace

TEST_F(WrxHostTest, DocumentsAreSavedAsRtfForOtherReaders) {
  // The result is not checked, so a directory that already exists is simply used.
  CreateDirectoryA("rtf_external", nullptr);
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    HWND hwnd = CreateFromText(f.rtf, WRX_WORDWRAP);
    windows_.push_back(hwnd);
    WrxWindow* w = GetWrxWindow(hwnd);
    std::string rtf;
    ASSERT_TRUE(RtfDocumentBytes(w, 0, rtf));
    // The text variable gathers finished paragraphs one per line, paragraph is the one being
    // built, and notes collects note text to add after the body.
    std::string text, paragraph, notes;
    // Trimming spaces at both ends and dropping empty results means consecutive breaks add no
    // blank lines.
    auto endParagraph = [&] {
      while (!paragraph.empty() && paragraph.back() == ' ') paragraph.pop_back();
      while (!paragraph.empty() && paragraph.front() == ' ') paragraph.erase(0, 1);
      if (!paragraph.empty()) text += paragraph + "\n";
      paragraph.clear();
    };
    // Walks every stored line character by character and sorts each character by its font's style
    // and its byte.
    for (int32_t i = 0; i < w->lineCount; ++i) {
      const WrxLine* l = w->lines[i];
      // Readers keep page headers and footers off the body, and breaks are
      // no text.
      if (w->paras[size_t(l->para)].flags & (PF_HEADER | PF_FOOTER)) continue;
      // A one-character line holding a control byte other than the paragraph end is a break, such
      // as a section break, and adds nothing.
      if (l->length == 1 && uint8_t(l->text[0]) < 32 && uint8_t(l->text[0]) != w->paraEnd) continue;
      for (int32_t c = 0; c < l->length; ++c) {
        const uint8_t ch = uint8_t(l->text[c]);
        const DWORD style = w->fonts[GetCharFont(w, i, c)].style;
        // In the footnote fixture this splits the body at the mark, so "A sentence with a note"
        // and "and the rest of it." come out as separate lines.
        if (style & 0x1400) {
          // Readers show a note's mark and number their own way: the texts on
          // either side are looked for apart, and the note's text on its own.
          endParagraph();
        } else if (style & 0x800) {
          // Characters in this style go to the notes, not the paragraph; those that also have bit
          // 16 are dropped entirely.
          if (!(style & 16)) notes.push_back(char(ch));
        } else if (ch == w->paraEnd || ch == w->cellEnd || ch == WRX_ROWEND) {
          endParagraph();
        } else if (ch == ' ' || ch == WRX_TAB) {
          // Runs of blanks and tabs fold into one space, and a paragraph never starts with one.
          if (!paragraph.empty() && paragraph.back() != ' ') paragraph.push_back(' ');
        } else {
          paragraph += ToUtf8(ch);
        }
      }
    }
    // Flushes the last paragraph in case the text ends without a paragraph end.
    endParagraph();
    if (!notes.empty()) {
      // The gathered note text becomes the final line: "The note itself." follows "Second
      // paragraph." once its leading space is trimmed.
      paragraph = notes;
      endParagraph();
    }
    // Every fixture must yield some body text, or the written .txt file would give the external
    // readers nothing to match.
    ASSERT_FALSE(text.empty());
    if (std::string(f.name) == "footnote") {
      EXPECT_NE(rtf.find("\\footnote"), std::string::npos);
      EXPECT_EQ(text, "A sentence with a note\nand the rest of it.\nSecond paragraph.\nThe note itself.\n");
    }
    if (std::string(f.name) == "sections") {
      EXPECT_NE(rtf.find("{\\header"), std::string::npos);
      EXPECT_EQ(text, "The title\nFirst section text.\nLeft column text.\nRight column text.\n");
    }
    if (std::string(f.name) == "table") {
      EXPECT_NE(rtf.find("\\cellx"), std::string::npos);
      EXPECT_NE(text.find("Apples\nSeven\n"), std::string::npos) << text;
      // A row's cells side by side: a reader that nests or splits the table
      // does not show them so.
      text += "Name Value\nApples Seven\n";
    }
    // The files are written even after a failed EXPECT; only a failed ASSERT above stops this
    // fixture.
    WriteFileBytes(std::string("rtf_external/") + f.name + ".rtf", rtf);
    WriteFileBytes(std::string("rtf_external/") + f.name + ".txt", text);
  }
}
