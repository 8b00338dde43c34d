/*
 * Checks dialog rules that need no window: trimming, number fields and their ranges, lengths in
 * inches and centimetres as twips, zoom and point sizes, face and style names, footnote markers,
 * border masks, file-dialog filters and names, margins against the paper, and the printer names
 * block. Each test feeds fixed inputs, mostly from a table of cases, to one function and compares
 * its result.
 */
#include "wrx/wrx_dlgmodel.h"

#include "core/text1252.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(WrxDlgModel, TrimmingRemovesOnlyBlanksAtTheEnds) {
  struct Case {
    const char* in;
    const char* spaces;
    const char* right;
  } cases[] = {
      {"  a b  ", "a b", "  a b"}, {"     ", "", ""}, {"", "", ""}, {"\tx ", "\tx", "\tx"}, {"ab", "ab", "ab"},
  };
  // strtrim strips spaces at both ends but keeps the leading tab of "\tx "; rtrim keeps whatever
  // leads.
  for (const Case& c : cases) {
    // Each function gets its own writable copy of the input.
    char a[32], b[32];
    strcpy(a, c.in);
    strcpy(b, c.in);
    EXPECT_STREQ(strtrim(a), c.spaces) << '"' << c.in << '"';
    EXPECT_STREQ(rtrim(b), c.right) << '"' << c.in << '"';
  }
}

TEST(WrxDlgModel, RangeChecksRefuseFieldsWithoutANumber) {
  struct Case {
    char kind;
    const char* text;
    double min, max;
    bool ok;
  } cases[] = {
      {'F', "12.5", 0, 12.5, true},  {'F', "12.6", 0, 12.5, false},
      {'F', "", 0, 9, false},        {'F', "abc", 0, 9, false},
      {'F', "  1.5cm", 0, 9, true},  {'F', ".5", 0.1, 4, true},
      {'F', "inf", 0, 1e300, false}, {'F', "nan", 0, 9, false},
      {'F', "-0.1", 0, 9, false},    {'I', "4", 1, 4, true},
      {'I', "5", 1, 4, false},       {'I', "", 0, 720, false},
      {'I', "3.5", 0, 720, false},   {'I', " 720 ", 0, 720, true},
      {'I', "-1", 0, 720, false},    {'I', "99999999999", 0, 1e12, false},
  };
  // 'F' takes a decimal after leading blanks and before trailing text such as "cm", but not inf or
  // nan; 'I' takes only a whole number with blanks around it, and 99999999999 fails though it is
  // under the max.
  for (const Case& c : cases)
    EXPECT_EQ(wrxdlg::FieldInRange(c.kind, c.text, c.min, c.max), c.ok) << c.kind << " \"" << c.text << '"';
}

TEST(WrxDlgModel, WholeNumbersAreAllTheFieldHolds) {
  int32_t v = 7;
  EXPECT_FALSE(wrxdlg::ParseWholeNumber("", &v));
  EXPECT_FALSE(wrxdlg::ParseWholeNumber("12a", &v));
  EXPECT_FALSE(wrxdlg::ParseWholeNumber("-", &v));
  // A failed parse leaves the value as it was.
  EXPECT_EQ(v, 7);
  ASSERT_TRUE(wrxdlg::ParseWholeNumber("-2147483648", &v));
  EXPECT_EQ(v, INT32_MIN);
  // One past INT32_MAX is refused while INT32_MIN is taken.
  EXPECT_FALSE(wrxdlg::ParseWholeNumber("2147483648", &v));
}

TEST(WrxDlgModel, LengthsInInchesAndCentimetres) {
  // 1440 twips make an inch, and 2.54 cm make an inch.
  EXPECT_EQ(wrxdlg::LengthToTwips(2.54, true), 1440);
  EXPECT_EQ(wrxdlg::LengthToTwips(1.0, false), 1440);
  EXPECT_EQ(wrxdlg::LengthToTwips(0.5, false), 720);
  // Lengths print with two decimals in the chosen unit.
  EXPECT_EQ(wrxdlg::FormatLength(1440, false), "1.00");
  EXPECT_EQ(wrxdlg::FormatLength(1440, true), "2.54");
  EXPECT_EQ(wrxdlg::FormatLength(wrxdlg::LengthToTwips(2.54, true), false), "1.00");
  EXPECT_EQ(wrxdlg::TabPositionTexts({720, 2160}, false), (std::vector<std::string>{"0.50", "1.50"}));
  // Labels are looked up by index; 0 and 2 give the tab positions and margin labels in
  // centimetres.
  EXPECT_STREQ(wrxdlg::MetricLabel(0), "Tab Positions (cm)");
  EXPECT_STREQ(wrxdlg::MetricLabel(2), "Margin (cm)");
}

TEST(WrxDlgModel, ZoomAndPointSizesOutsideTheirRangeAreRefused) {
  // Zoom is taken from 25 to 200 inclusive.
  EXPECT_FALSE(wrxdlg::ZoomAccepted(24));
  EXPECT_TRUE(wrxdlg::ZoomAccepted(25));
  EXPECT_TRUE(wrxdlg::ZoomAccepted(200));
  EXPECT_FALSE(wrxdlg::ZoomAccepted(201));
  struct Case {
    const char* text;
    int32_t size;
  } sizes[] = {{"12", 12}, {" 10pt", 10}, {"999", 999}, {"1000", -1}, {"0", -1}, {"", -1}, {"pt", -1}, {"4000", -1}};
  // Sizes from 1 to 999 are taken, with leading blanks and a trailing pt; anything else gives -1.
  for (const Case& c : sizes) EXPECT_EQ(wrxdlg::ParsePointSize(c.text), c.size) << '"' << c.text << '"';
}

TEST(WrxDlgModel, TypedFaceFitsTheFontEntry) {
  const std::string longFace(38, 'F');
  // A typed face is cut to 31 characters.
  EXPECT_EQ(wrxdlg::FaceForEntry(longFace.c_str()).size(), 31u);
  EXPECT_EQ(wrxdlg::FaceForEntry("Arial"), "Arial");
}

TEST(WrxDlgModel, FootnoteMarkerIsOneWordOfOrdinaryCharacters) {
  const std::vector<uint8_t> specials = {12, 20, 22, 18, 17, 16, 14};
  // Marker and text are checked against the given special characters: a space in the marker, or a
  // special in either, refuses the footnote.
  EXPECT_TRUE(wrxdlg::FootnoteValid("1", "a note", specials));
  EXPECT_FALSE(wrxdlg::FootnoteValid("a b", "note", specials));
  EXPECT_FALSE(wrxdlg::FootnoteValid("\x14", "note", specials));
  EXPECT_FALSE(wrxdlg::FootnoteValid("1", "note\x0c", specials));
}

TEST(WrxDlgModel, NewStyleNames) {
  const std::vector<wrxdlg::StyleName> styles = {{"Quote", 1}, {"Heading", 2}};
  struct Case {
    const char* typed;
    int code;
    const char* taken;
  } cases[] = {
      {"", 37, ""}, {"   ", 37, ""}, {" Quote ", 7, "Quote"}, {"Heading", 118, "Heading"}, {"heading ", 118, "heading"},
      {"Body", 0, "Body"}};
  for (const Case& c : cases) {
    std::string taken;
    // Blank names give 37; a name that matches a style after trimming and regardless of case gives
    // a code that differs by style; a new name gives 0. taken holds the trimmed text as typed.
    EXPECT_EQ(wrxdlg::CheckNewStyleName(c.typed, styles, &taken), c.code) << '"' << c.typed << '"';
    EXPECT_EQ(taken, c.taken);
  }
  std::string taken;
  EXPECT_EQ(wrxdlg::CheckNewStyleName(std::string(80, 'n'), styles, &taken), 0);
  // Long names are cut to 63 characters.
  EXPECT_EQ(taken.size(), 63u);
}

TEST(WrxDlgModel, UndecidedBorderSidesAreLeftAlone) {
  const wrxdlg::BoxState states[6] = {wrxdlg::kChecked,   wrxdlg::kUnchecked, wrxdlg::kUndecided,
                                      wrxdlg::kUndecided, wrxdlg::kChecked,   wrxdlg::kUnchecked};
  int32_t set, clear;
  wrxdlg::BorderMasks(states, &set, &clear);
  // Checked boxes at positions 0 and 4 set 0x10 and 0x100, unchecked ones at 1 and 5 clear 0x20
  // and 0x200, and the undecided boxes at 2 and 3 add to neither mask.
  EXPECT_EQ(set, 0x10 | 0x100);
  EXPECT_EQ(clear, 0x20 | 0x200);
}

TEST(WrxDlgModel, FileDialogFiltersAndNames) {
  const std::string f = wrxdlg::FilterForDialog("A(*.A)|*.A|");
  // Bars become NULs and two more NULs end the list, so 11 characters of input give 13 bytes.
  EXPECT_EQ(f, std::string("A(*.A)\0*.A\0\0\0", 13));
  EXPECT_EQ(wrxdlg::SaveFilterIndex(3, false), 4);
  EXPECT_EQ(wrxdlg::SaveFilterIndex(4, true), 2);
  EXPECT_EQ(wrxdlg::SaveFilterIndex(4, false), 1);
  // Names match regardless of case and with backslash and slash alike; two empty names never
  // match.
  EXPECT_TRUE(wrxdlg::SameFileName("c:\\doc\\A.kvq", "C:/DOC/a.KVQ"));
  EXPECT_FALSE(wrxdlg::SameFileName("a.kvq", "a.kv"));
  EXPECT_FALSE(wrxdlg::SameFileName("", ""));
}

}  // namespace

namespace {

TEST(WrxDlgModel, MarginsLeaveAnInchOfTextEachWay) {
  struct Case {
    double left, right, top, bottom;
    bool fits;
  } cases[] = {
      {1, 1, 1, 1, true},          // Letter's defaults
      {3.75, 3.74, 1, 1, true},    // just under an inch of width left
      {3.75, 3.75, 1, 1, false},   // exactly an inch: refused
      {1, 1, 5.99, 4.0, true},     //
      {1, 1, 6.0, 4.0, false},     // the height's inch
      {0, 0, 0, 0, true},          //
      {9, 0, 0, 0, false},         // one margin wider than the paper
  };
  // On 8.5 by 11 inch paper the margins must leave more than an inch each way; one margin wider
  // than the paper fails.
  for (const Case& c : cases)
    EXPECT_EQ(wrxdlg::MarginsFit(c.left, c.right, c.top, c.bottom, 8.5, 11.0), c.fits)
        << c.left << " " << c.right << " " << c.top << " " << c.bottom;
}

// The printer dialog's names block holds names of any length, each where
// its offset says; a fixed block would cut (or overrun on) a long port.
TEST(WrxDlgModel, PrinterNamesBlockFitsItsNames) {
  const std::string longPort(100, 'P');
  struct Case {
    const char* driver;
    std::string device, port;
    const char* module;
  } cases[] = {
      {"wineps.drv", "pdf", "CUPS:pdf", "wineps"},
      {"WINEPS.DRV", "pdf", longPort, "WINEPS"},
      {"ps", std::string(200, 'D'), "LPT1:", "ps"},  // short driver names keep theirs
      {"x.drv", "", "", "x"},
  };
  for (const Case& c : cases) {
    // The block holds four 16-bit offsets then the three NUL-terminated names; a driver's .drv
    // extension is dropped.
    const std::vector<uint8_t> block = wrxdlg::DevNamesBlock(c.driver, c.device, c.port);
    ASSERT_FALSE(block.empty());
    std::string driver, device, port;
    ASSERT_TRUE(wrxdlg::ReadDevNames(block.data(), block.size(), &driver, &device, &port)) << c.driver;
    EXPECT_EQ(driver, c.module);
    EXPECT_EQ(device, c.device);
    EXPECT_EQ(port, c.port);
    // 8 bytes of offsets, the names and three NULs: in the first case 8 + 6 + 3 + 8 + 3 = 28.
    EXPECT_EQ(block.size(), 8 + strlen(c.module) + c.device.size() + c.port.size() + 3);
  }
  // A 70000-byte device name can't be reached by 16-bit offsets, so no block is made.
  EXPECT_TRUE(wrxdlg::DevNamesBlock("d", std::string(70000, 'x'), "p").empty());
  // Blocks that lie about their names are refused, not read past their end.
  std::vector<uint8_t> block = wrxdlg::DevNamesBlock("drv", "dev", "port");
  std::string a, b, c;
  EXPECT_FALSE(wrxdlg::ReadDevNames(block.data(), block.size() - 1, &a, &b, &c)) << "no end to the port";
  // Byte 4 is the low byte of the third offset; 0xFF points it outside the block.
  block[4] = 0xFF;
  EXPECT_FALSE(wrxdlg::ReadDevNames(block.data(), block.size(), &a, &b, &c)) << "an offset outside";
  // Six bytes can't even hold the four offsets.
  EXPECT_FALSE(wrxdlg::ReadDevNames(block.data(), 6, &a, &b, &c));
}

}  // namespace
