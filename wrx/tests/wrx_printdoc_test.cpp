// A letter as a word processor writes it (first, left and right headers,
// page-number fields, a numbered list, a bordered table, a scaled picture)
// goes through the reader and writer unchanged, and comes out of the
// printer with each page's own number; a printed block leaves the other
// lines of its page off.
#include "tests/support/printed_pdf.h"
#include "tests/support/tool_skip.h"
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <winspool.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

std::string Letter() { return ReadFileBytes(WRX_PRINT_DIR "/letter.rtf"); }

int32_t LineStarting(HWND hwnd, const std::string& start) {
  const WrxWindow* w = GetWrxWindow(hwnd);
  for (int32_t i = 0; w && i < w->lineCount; ++i)
    if (LineText(hwnd, i).rfind(start, 0) == 0) return i;
  return -1;
}

std::vector<std::string> AllLines(HWND hwnd) {
  std::vector<std::string> lines;
  const WrxWindow* w = GetWrxWindow(hwnd);
  for (int32_t i = 0; w && i < w->lineCount; ++i) lines.push_back(LineText(hwnd, i));
  return lines;
}

// The sheets of "pdftotext -layout" output, each its non-empty lines trimmed.
std::vector<std::vector<std::string>> Sheets(const std::string& text) {
  std::vector<std::vector<std::string>> sheets;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\f', at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> lines;
    const std::string sheet = text.substr(at, end - at);
    for (size_t from = 0; from < sheet.size();) {
      size_t stop = sheet.find('\n', from);
      if (stop == std::string::npos) stop = sheet.size();
      std::string line = sheet.substr(from, stop - from);
      const size_t first = line.find_first_not_of(' ');
      if (first != std::string::npos) lines.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
      from = stop + 1;
    }
    if (!lines.empty()) sheets.push_back(lines);
    at = end + 1;
  }
  return sheets;
}

bool Holds(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

class WrxPrintDocTest : public WrxHostTest {
 protected:
  // The window on the default printer. The spooler writes its printers
  // into the system profile once it is asked about them.
  HWND OpenOnPrinter(const std::string& rtf = Letter(), DWORD style = WRX_WORDWRAP) {
    char name[256];
    DWORD size = sizeof name;
    GetDefaultPrinterA(name, &size);
    HWND hwnd = Open(rtf, style);
    EXPECT_EQ(WrxSetPrinter(hwnd, nullptr, nullptr, nullptr, nullptr), 1) << "the default printer";
    return hwnd;
  }
  HWND Open(const std::string& rtf, DWORD style = WRX_WORDWRAP) {
    // The view levels as the style asks for them.
    WrxArgList a = HiddenArgs(style);
    a.printView = (style & WRX_PRINTVIEW) != 0;
    a.pageMode = (style & WRX_PAGEMODE) != 0;
    a.pageViewOption = (style & WRX_PAGEVIEW) != 0;
    SetArgsText(a, rtf);
    HWND hwnd = CreateWrxWindow(&a);
    windows_.push_back(hwnd);
    return hwnd;
  }
  // Prints through the default printer (the build tree's PDF queue) and
  // gives the PDF's text; empty when no PDF came.
  std::string PrintToPdf(HWND hwnd, std::string* pdfOut = nullptr) {
    const std::set<std::string> before = testpdf::Pdfs();
    EXPECT_EQ(WrxPrint(hwnd, 0), 1);
    const std::string pdf = testpdf::WaitForNewPdf(before);
    if (pdfOut) *pdfOut = pdf;
    return pdf.empty() ? std::string() : testpdf::PdfText(pdf);
  }
};

TEST_F(WrxPrintDocTest, TheLetterReadsWritesAndReadsBackAsItWas) {
  const std::string letter = Letter();
  ASSERT_FALSE(letter.empty()) << WRX_PRINT_DIR;
  HWND hwnd = Open(letter);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_GE(LineStarting(hwnd, "2.\tNumbered item two"), 0) << "the list is numbered";
  const int32_t picture = LineStarting(hwnd, "Picture: _");
  ASSERT_GE(picture, 0);
  const WrxFont& pict = w->fonts[GetCharFont(w, picture, 9)];
  ASSERT_NE(pict.pict, nullptr);
  EXPECT_EQ(pict.pict->width, 72) << "144 points at half their size";
  EXPECT_EQ(pict.pict->height, 72);
  ASSERT_GE(LineStarting(hwnd, "Cell north"), 0);
  ASSERT_GT(w->rows.size(), 1u);
  std::string first;
  ASSERT_EQ(RtfDocumentBytes(w, 0, first), 1);
  HWND again = Open(first);
  EXPECT_EQ(AllLines(again), AllLines(hwnd)) << first;
  WrxWindow* back = GetWrxWindow(again);
  const WrxFont& backPict = back->fonts[GetCharFont(back, picture, 9)];
  ASSERT_NE(backPict.pict, nullptr);
  EXPECT_EQ(backPict.pict->width, 72) << "the picture keeps its size";
  EXPECT_EQ(backPict.pict->height, 72);
  // Written again, and once more from what that gives: the same bytes.
  std::string second, third;
  ASSERT_EQ(RtfDocumentBytes(back, 0, second), 1);
  HWND thirdWindow = Open(second);
  ASSERT_EQ(RtfDocumentBytes(GetWrxWindow(thirdWindow), 0, third), 1);
  EXPECT_EQ(AllLines(thirdWindow), AllLines(hwnd));
  EXPECT_TRUE(third == second) << "the control reads its own RTF back identically";
  // In the form the word processor wrote: the list's numbering and each
  // item's number in groups of their own, the picture's size and scale.
  // RTF readers skip line ends: where the writer breaks its lines is no part of a word.
  std::string joined;
  for (char c : first)
    if (c != '\r' && c != '\n') joined += c;
  for (const char* word : {"\\trbrdrt", "\\header", "PAGE", "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}",
                           "{\\pntext 2.\\tab}", "\\picwgoal2880\\pichgoal2880\\picscalex50\\picscaley50"})
    EXPECT_NE(joined.find(word), std::string::npos) << word;
}

TEST_F(WrxPrintDocTest, EveryPageComesOutWithItsOwnNumber) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  HWND hwnd = OpenOnPrinter();
  std::string pdf;
  const std::string text = PrintToPdf(hwnd, &pdf);
  ASSERT_FALSE(text.empty()) << "no PDF from the queue";
  const std::vector<std::vector<std::string>> sheets = Sheets(text);
  ASSERT_EQ(sheets.size(), 3u) << text;
  for (size_t k = 0; k < sheets.size(); ++k) {
    const std::string number = std::to_string(k + 1);
    EXPECT_EQ(sheets[k].front(), "Right header, page " + number) << text;
    EXPECT_EQ(sheets[k].back(), "Footer of page " + number) << text;
  }
  EXPECT_TRUE(Holds(sheets[0], "Numbered item one")) << text;
  std::string second;
  for (const std::string& line : sheets[0])
    if (line.find("Numbered item two") != std::string::npos) second = line;
  EXPECT_EQ(second.rfind("2.", 0), 0u) << "the item's number leads its line: " << second;
  EXPECT_TRUE(Holds(sheets[0], "Closing line of page one.")) << text;
  EXPECT_TRUE(Holds(sheets[1], "Cell north")) << text;
  EXPECT_TRUE(Holds(sheets[1], "Cell west")) << text;
  EXPECT_TRUE(Holds(sheets[2], "Last line of the letter.")) << text;
  EXPECT_FALSE(GetWrxWindow(hwnd)->modified) << "numbering the pages changes no document";
}

// The highlighted block alone, on the page that holds it with that page's
// header and footer: the page's other lines stay off the paper.
TEST_F(WrxPrintDocTest, ABlockPrintsItsLinesOnItsPageAndNothingElseOfIt) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  HWND hwnd = OpenOnPrinter();
  const int32_t picture = LineStarting(hwnd, "Picture: _");
  ASSERT_GE(picture, 0);
  ASSERT_EQ(SelectWrxText(hwnd, picture, 0, picture, 14, 0), 1);
  std::string pdf;
  const std::string text = PrintToPdf(hwnd, &pdf);
  ASSERT_FALSE(text.empty()) << "no PDF from the queue";
  const std::vector<std::vector<std::string>> sheets = Sheets(text);
  ASSERT_EQ(sheets.size(), 1u) << text;
  EXPECT_EQ(sheets[0].front(), "Right header, page 3") << text;
  EXPECT_EQ(sheets[0].back(), "Footer of page 3") << text;
  EXPECT_TRUE(Holds(sheets[0], "Picture:")) << text;
  EXPECT_FALSE(Holds(sheets[0], "Last line of the letter.")) << "outside the block: " << text;
  // The picture, a red square an inch wide, stands on the page.
  const testpdf::PagePixels page = testpdf::FirstPagePixels(pdf, 72);
  ASSERT_GT(page.width, 0);
  int red = 0;
  for (size_t k = 0; k + 2 < page.rgb.size(); k += 3) {
    const auto r = uint8_t(page.rgb[k]), g = uint8_t(page.rgb[k + 1]), b = uint8_t(page.rgb[k + 2]);
    if (r > 200 && g < 80 && b < 80) ++red;
  }
  EXPECT_GT(red, 60 * 60) << "an inch of red at 72 dots per inch";
  EXPECT_LT(red, 80 * 80);
}

// Text a host put in without a repaint is wrapped when the print lays out
// its pages: every line of it reaches the paper.
TEST_F(WrxPrintDocTest, TextPutInWithoutARepaintPrintsWhole) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  HWND hwnd = OpenOnPrinter();
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
  SetWrxBuffer(hwnd, empty, 0, nullptr, 0);
  GlobalFree(empty);
  for (const char* entry : {"alpha.zip first entry\r", "beta.txt second entry\r", "gamma.bmp third entry\r"})
    InsertWrxText(hwnd, entry, 0, 0, 0, 0, 0);
  const std::string text = PrintToPdf(hwnd);
  ASSERT_FALSE(text.empty()) << "no PDF from the queue";
  size_t at = 0;
  for (const char* name : {"alpha.zip", "beta.txt", "gamma.bmp"}) {
    const size_t found = text.find(name, at);
    EXPECT_NE(found, std::string::npos) << name << " in order\n" << text;
    if (found != std::string::npos) at = found;
  }
  SetWrxModify(hwnd, 0);
}

// Paper gets the pages as the document lays them out on paper, whatever the
// window shows: footnote text shown in the view stays off it, a view fitted
// to a narrow window does not wrap its lines, and headers and footers being
// edited print on every page as they belong. The view is as it was after.
TEST_F(WrxPrintDocTest, PaperGetsThePagesWhateverTheViewShows) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  const std::string noted =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Body before the note"
      "{\\footnote \\pard\\plain\\fs20 Footnote words here.} and after it.\\par}";
  struct Case {
    const char* name;
    std::string rtf;
    DWORD style;
    std::vector<int> commands;  // what the user chose in the view before printing
    int windowWidth;            // 0: as made
    std::vector<std::string> printed, notPrinted;
    size_t sheets;
  } cases[] = {
      {"footnote text shown", noted, WRX_WORDWRAP | WRX_PRINTVIEW | WRX_PAGEMODE | WRX_PAGEVIEW,
       {WRX_CMD_FOOTNOTEVIEW, WRX_CMD_PAGEVIEW}, 0, {"Body before the note and after it."}, {"Footnote"}, 1},
      {"page view fitted to a narrow window", Letter(), WRX_WORDWRAP | WRX_PRINTVIEW | WRX_PAGEMODE | WRX_PAGEVIEW,
       {WRX_CMD_REPAGINATE}, 160, {"Opening paragraph of the quarterly letter.", "Block line after the table."}, {}, 3},
      {"headers and footers being edited", Letter(), WRX_WORDWRAP | WRX_PRINTVIEW | WRX_PAGEMODE,
       {WRX_CMD_HDRFTREDIT}, 0, {"Opening paragraph of the quarterly letter."}, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = OpenOnPrinter(c.rtf, c.style);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_NE(w, nullptr);
    if (c.windowWidth) {
      ShowWindow(hwnd, SW_SHOW);
      MoveWindow(hwnd, 0, 0, c.windowWidth, 400, TRUE);
      UpdateWindow(hwnd);
    }
    for (int command : c.commands) SendMessageA(hwnd, WM_COMMAND, command, 0);
    const int32_t footnotes = w->footnoteShown, fitted = w->arg.pageViewOption, editing = w->hdrFtrEdit;
    const int32_t pageMode = w->arg.pageMode;
    // The body's lines (the page-number fields hold the last page printed).
    auto body = [hwnd] {
      std::vector<std::string> lines = AllLines(hwnd);
      lines.erase(std::remove_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.find(", page ") != std::string::npos ||
                                                                   l.find("Footer of page") != std::string::npos; }),
                  lines.end());
      return lines;
    };
    const std::vector<std::string> shown = body();
    if (c.windowWidth) {
      ASSERT_EQ(std::count(shown.begin(), shown.end(), "Opening paragraph of the quarterly letter.\x15"), 0)
          << "the view wraps to the narrow window";
    }
    if (c.commands.size() && c.commands[0] == WRX_CMD_FOOTNOTEVIEW) {
      ASSERT_EQ(footnotes, 1) << "the notes are shown";
    }
    if (c.commands.size() && c.commands[0] == WRX_CMD_HDRFTREDIT) {
      ASSERT_EQ(editing, 1) << "headers are edited";
    }
    const std::string text = PrintToPdf(hwnd);
    ASSERT_FALSE(text.empty()) << "no PDF from the queue";
    const std::vector<std::vector<std::string>> sheets = Sheets(text);
    ASSERT_EQ(sheets.size(), c.sheets) << text;
    for (const std::string& line : c.printed) {
      bool whole = false;
      for (const auto& sheet : sheets)
        for (const std::string& l : sheet) whole |= l == line;
      EXPECT_TRUE(whole) << "a line of its own on paper: " << line << "\n" << text;
    }
    for (const std::string& word : c.notPrinted) EXPECT_EQ(text.find(word), std::string::npos) << word << "\n" << text;
    if (c.rtf == Letter())
      for (size_t k = 0; k < sheets.size(); ++k) {
        const std::string number = std::to_string(k + 1);
        EXPECT_EQ(sheets[k].front(), "Right header, page " + number) << text;
        EXPECT_EQ(sheets[k].back(), "Footer of page " + number) << text;
      }
    EXPECT_EQ(w->footnoteShown, footnotes) << "the view is as it was";
    EXPECT_EQ(w->arg.pageViewOption, fitted);
    EXPECT_EQ(w->hdrFtrEdit, editing);
    EXPECT_EQ(w->arg.pageMode, pageMode);
    EXPECT_EQ(body(), shown) << "the view's lines wrap as they did";
    SetWrxModify(hwnd, 0);
  }
}

// A continuous section that begins less than a line above the foot of the
// page: its first line, too tall for what is left, starts the next sheet
// instead of running into the bottom margin.
TEST_F(WrxPrintDocTest, AContinuousSectionsFirstLineThatDoesNotFitStartsTheNextSheet) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  const std::string head =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
      "\\margt1440\\margb1440\\f0\\fs20 ";
  auto smallLines = [](int count) {
    std::string lines;
    for (int k = 0; k < count; ++k) lines += "\\pard\\plain\\fs20 Small line " + std::to_string(k) + "\\par\n";
    return lines;
  };
  const DWORD paged = WRX_WORDWRAP | WRX_PRINTVIEW | WRX_PAGEMODE;
  // How many small lines fill the first page: the next one would not fit.
  HWND probe = OpenOnPrinter(head + smallLines(90) + "}", paged);
  WrxRepaginate(probe, 0);
  const WrxWindow* p = GetWrxWindow(probe);
  ASSERT_GT(p->pageCount, 1);
  const int32_t fill = PageFirstLine(p, 1);
  ASSERT_GT(fill, 10);
  const std::string rtf = head + smallLines(fill) +
                          "\\sect\\sectd\\sbknone\\pard\\plain\\fs48 Big line\\par\n"
                          "\\pard\\plain\\fs20 After the big line\\par}";
  HWND hwnd = OpenOnPrinter(rtf, paged);
  WrxRepaginate(hwnd, 0);
  const WrxWindow* w = GetWrxWindow(hwnd);
  const int32_t big = LineStarting(hwnd, "Big line");
  ASSERT_GE(big, 0);
  ASSERT_EQ(LineStarting(hwnd, "Small line " + std::to_string(fill - 1)), fill - 1);
  EXPECT_EQ(PageOfLine(w, fill - 1), 0) << "the first section fills the first page";
  EXPECT_EQ(PageOfLine(w, big), 1) << "the continuous section's first line starts the second";
  const std::string text = PrintToPdf(hwnd);
  ASSERT_FALSE(text.empty()) << "no PDF from the queue";
  const std::vector<std::vector<std::string>> sheets = Sheets(text);
  ASSERT_EQ(sheets.size(), 2u) << text;
  EXPECT_EQ(sheets[0].back(), "Small line " + std::to_string(fill - 1)) << text;
  EXPECT_EQ(sheets[1].front(), "Big line") << text;
  SetWrxModify(probe, 0);
  SetWrxModify(hwnd, 0);
}

}  // namespace

namespace {

// What a paint drew: its texts one after another, and the heights of the
// fonts it made.
struct Drawn {
  std::string text;
  LONG tallestFont = 0;
};

int CALLBACK CollectDrawn(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
  auto* drawn = reinterpret_cast<Drawn*>(data);
  const auto* bytes = reinterpret_cast<const char*>(record);
  if (record->iType == EMR_EXTTEXTOUTA || record->iType == EMR_EXTTEXTOUTW) {
    const EMRTEXT& t = reinterpret_cast<const EMREXTTEXTOUTA*>(record)->emrtext;
    for (DWORD k = 0; k < t.nChars; ++k)
      drawn->text += record->iType == EMR_EXTTEXTOUTA
                         ? bytes[t.offString + k]
                         : char(reinterpret_cast<const WCHAR*>(bytes + t.offString)[k] & 0xFF);
  } else if (record->iType == EMR_EXTCREATEFONTINDIRECTW) {
    const LONG height = std::abs(reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record)->elfw.elfLogFont.lfHeight);
    drawn->tallestFont = std::max(drawn->tallestFont, height);
  }
  return 1;
}

// The preview as the window paints it, caught in a metafile.
Drawn PaintedPreview(HWND hwnd) {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  PaintPreview(GetWrxWindow(hwnd), dc);
  HENHMETAFILE picture = CloseEnhMetaFile(dc);
  Drawn drawn;
  EnumEnhMetaFile(nullptr, picture, CollectDrawn, &drawn, nullptr);
  DeleteEnhMetaFile(picture);
  return drawn;
}

}  // namespace

// The preview draws each page as paper gets it: the page's own header,
// footer and number, in fonts made for the printer's pixels, and as many
// pages as the print has.
TEST_F(WrxPrintDocTest, ThePreviewShowsEachPageWithItsOwnHeaderAndNumber) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  HWND hwnd = OpenOnPrinter();
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_NE(w->prnDC, nullptr);
  const int printerRes = GetDeviceCaps(w->prnDC, LOGPIXELSY);
  ASSERT_GT(printerRes, 2 * (w->resY > 0 ? w->resY : 96)) << "a printer finer than the screen";
  ASSERT_EQ(SetWrxCursorPos(hwnd, 0, 0, 0), 1);
  SendMessageA(hwnd, WM_COMMAND, 717, 0);
  ASSERT_EQ(w->preview, 1);
  EXPECT_EQ(w->pageCount, 3) << "the pages the print has";
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(w->previewPage, page - 1);
    const Drawn drawn = PaintedPreview(hwnd);
    const std::string number = std::to_string(page);
    EXPECT_NE(drawn.text.find("Right header, page " + number), std::string::npos) << drawn.text;
    EXPECT_NE(drawn.text.find("Footer of page " + number), std::string::npos) << drawn.text;
    for (int other = 1; other <= 3; ++other) {
      if (other != page) {
        EXPECT_EQ(drawn.text.find("Footer of page " + std::to_string(other)), std::string::npos);
      }
    }
    // Ten points on the printer are taller than any text on the screen.
    EXPECT_GT(drawn.tallestFont, MulDiv(10, printerRes, 72)) << "the printer's fonts";
    SendMessageA(hwnd, WM_COMMAND, 601, 0);  // a page down
  }
  EXPECT_EQ(w->previewPage, 2) << "the last page stays";
  UpdateWindow(hwnd);
  SendMessageA(hwnd, WM_COMMAND, 717, 0);
  EXPECT_EQ(w->preview, 0);
  EXPECT_FALSE(w->modified);
}

namespace {

// The black bands a paint filled, in the page's own units.
int CALLBACK CollectBands(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
  auto* bands = reinterpret_cast<std::vector<RECT>*>(data);
  if (record->iType == EMR_BITBLT) {
    const auto* blt = reinterpret_cast<const EMRBITBLT*>(record);
    if (blt->dwRop == PATCOPY && blt->cbBmiSrc == 0)
      bands->push_back(RECT{blt->xDest, blt->yDest, blt->xDest + blt->cxDest, blt->yDest + blt->cyDest});
  }
  return 1;
}

std::vector<RECT> PreviewBands(HWND hwnd) {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  PaintPreview(GetWrxWindow(hwnd), dc);
  HENHMETAFILE picture = CloseEnhMetaFile(dc);
  std::vector<RECT> bands;
  EnumEnhMetaFile(nullptr, picture, CollectBands, &bands, nullptr);
  DeleteEnhMetaFile(picture);
  return bands;
}

}  // namespace

// Two rows of two cells, every cell with a thin border all round: in the
// preview an edge two cells share is as thick as an outer edge, not the two
// cells' bands each widened to show.
TEST_F(WrxPrintDocTest, ThePreviewDrawsAnEdgeTwoCellsShareOnce) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  const std::string cell = "\\clbrdrt\\brdrs\\brdrw15\\clbrdrb\\brdrs\\brdrw15\\clbrdrl\\brdrs\\brdrw15\\clbrdrr\\brdrs\\brdrw15";
  const std::string row = "\\trowd\\trgaph108" + cell + "\\cellx3000" + cell + "\\cellx6000";
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Above\\par" + row +
                          "\\pard\\intbl A1\\cell B1\\cell\\row" + row + "\\pard\\intbl A2\\cell B2\\cell\\row\\pard Below\\par}";
  HWND hwnd = OpenOnPrinter(rtf);
  WrxWindow* w = GetWrxWindow(hwnd);
  SendMessageA(hwnd, WM_COMMAND, 717, 0);
  ASSERT_EQ(w->preview, 1);
  ASSERT_NE(w->prnDC, nullptr);
  ASSERT_GT(GetDeviceCaps(w->prnDC, LOGPIXELSY), 2 * (w->resY > 0 ? w->resY : 96)) << "a printer finer than the screen";
  // The edges: bands along the same stretch that touch across it make one.
  struct Edge {
    RECT r;
    bool vertical;
  };
  std::vector<Edge> edges;
  for (const RECT& b : PreviewBands(hwnd)) {
    const bool vertical = b.bottom - b.top > b.right - b.left;
    if (std::min(b.right - b.left, b.bottom - b.top) > 50) continue;  // a fill, no border
    bool merged = false;
    for (Edge& e : edges) {
      if (e.vertical != vertical) continue;
      const bool along = vertical ? e.r.top == b.top && e.r.bottom == b.bottom : e.r.left == b.left && e.r.right == b.right;
      const bool touch = vertical ? b.left <= e.r.right && b.right >= e.r.left : b.top <= e.r.bottom && b.bottom >= e.r.top;
      if (along && touch) {
        UnionRect(&e.r, &e.r, &b);
        merged = true;
        break;
      }
    }
    if (!merged) edges.push_back(Edge{b, vertical});
  }
  // Per row three upright edges, per column three across.
  ASSERT_EQ(edges.size(), 12u);
  LONG thinnest = LONG_MAX, thickest = 0;
  for (const Edge& e : edges) {
    const LONG thick = e.vertical ? e.r.right - e.r.left : e.r.bottom - e.r.top;
    thinnest = std::min(thinnest, thick), thickest = std::max(thickest, thick);
  }
  EXPECT_GT(thinnest, 0);
  EXPECT_LE(thickest, thinnest + 2) << "a shared edge no thicker than an outer one";
  SendMessageA(hwnd, WM_COMMAND, 717, 0);
  SetWrxModify(hwnd, 0);
}

namespace {

// The widths of the pens a paint made, and the heights at which it drew
// lines across.
struct Pens {
  std::vector<LONG> widths;
  std::vector<LONG> rules;
  LONG fromY = 0;
};

int CALLBACK CollectPens(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
  auto* pens = reinterpret_cast<Pens*>(data);
  if (record->iType == EMR_CREATEPEN) {
    pens->widths.push_back(reinterpret_cast<const EMRCREATEPEN*>(record)->lopn.lopnWidth.x);
  } else if (record->iType == EMR_MOVETOEX) {
    pens->fromY = reinterpret_cast<const EMRMOVETOEX*>(record)->ptl.y;
  } else if (record->iType == EMR_LINETO) {
    if (reinterpret_cast<const EMRLINETO*>(record)->ptl.y == pens->fromY) pens->rules.push_back(pens->fromY);
  }
  return 1;
}

}  // namespace

// A double underline in the preview is two lines as thick as on paper, from
// the printer's resolution, not the screen's, one line width apart.
TEST_F(WrxPrintDocTest, ThePreviewDoubleUnderlinesInThePrintersLineWidth) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  HWND hwnd = OpenOnPrinter("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Plain \\uldb twice underlined\\uldb0\\par}");
  WrxWindow* w = GetWrxWindow(hwnd);
  SendMessageA(hwnd, WM_COMMAND, 717, 0);
  ASSERT_EQ(w->preview, 1);
  ASSERT_NE(w->prnDC, nullptr);
  const LONG width = std::max(1, GetDeviceCaps(w->prnDC, LOGPIXELSY) / 72 / 2);
  ASSERT_GT(width, 1) << "a printer fine enough for a line wider than a pixel";
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  PaintPreview(w, dc);
  HENHMETAFILE picture = CloseEnhMetaFile(dc);
  Pens pens;
  EnumEnhMetaFile(nullptr, picture, CollectPens, &pens, nullptr);
  DeleteEnhMetaFile(picture);
  EXPECT_EQ(pens.widths, std::vector<LONG>{width});
  ASSERT_EQ(pens.rules.size(), 2u);
  EXPECT_EQ(pens.rules[1] - pens.rules[0], 2 * width) << "one line width between the lines";
  SendMessageA(hwnd, WM_COMMAND, 717, 0);
  SetWrxModify(hwnd, 0);
}

// The printer's device mode changed behind the window (its driver, another
// program): the sheets that come out are the window's paper all the same.
TEST_F(WrxPrintDocTest, TheSheetsAreTheWindowsPaperWhenTheModeWasChangedBehindIt) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  HWND hwnd = OpenOnPrinter();
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(WrxSetPaperSize(hwnd, DMPAPER_LETTER, DMORIENT_PORTRAIT, 0), 1);
  ASSERT_EQ(w->paperSize, DMPAPER_LETTER);
  auto* dm = static_cast<DEVMODEA*>(GlobalLock(w->prnDevMode));
  ASSERT_NE(dm, nullptr);
  dm->dmPaperSize = DMPAPER_A4;
  dm->dmFields |= DM_PAPERSIZE;
  GlobalUnlock(w->prnDevMode);
  std::string pdf;
  PrintToPdf(hwnd, &pdf);
  ASSERT_FALSE(pdf.empty()) << "no PDF from the queue";
  const std::string info = testpdf::PdfInfo(pdf);
  EXPECT_NE(info.find("612 x 792"), std::string::npos) << "Letter sheets: " << info;
}

namespace {

// The printable widths of a 10-point face on `dc`, codes 32 to 126.
std::vector<int32_t> FaceWidths(HDC dc, const char* face) {
  LOGFONTA lf{};
  lf.lfHeight = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfWeight = 400;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfQuality = DRAFT_QUALITY;
  strcpy(lf.lfFaceName, face);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  INT widths[95] = {};
  GetCharWidthA(dc, 32, 126, widths);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  DeleteObject(font);
  std::vector<int32_t> out;
  for (INT width : widths) out.push_back(width - tm.tmOverhang);
  return out;
}

std::vector<int32_t> WindowWidths(const WrxWindow* w, int id) {
  return std::vector<int32_t>(w->fonts[id].widths + 32, w->fonts[id].widths + 127);
}

// A preview shown, painted once and left, as a user looks at one.
void LookAtPreview(HWND hwnd) {
  ASSERT_EQ(PrintPreview(hwnd, 0), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 400, 500);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  PaintPreview(GetWrxWindow(hwnd), dc);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ASSERT_EQ(PrintPreview(hwnd, 0), 1) << "the preview ends";
}

}  // namespace

// Print view lays the text out as the printer measures it: each character
// as wide on the screen as on paper, so the lines break where paper breaks
// them. A view of lines for the screen keeps the screen's own widths. After
// a print or a preview either view has the widths and lines it had.
TEST_F(WrxPrintDocTest, PrintViewMeasuresWithThePrintersWidthsAndPrintsOrPreviewsLeaveEveryViewAsItWas) {
  if (testpdf::PrintedDir().empty()) SKIP_WITHOUT_TOOL("the print queue");
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard\\plain\\fs20 ";
  for (int i = 0; i < 40; ++i) rtf += "Illuminating minimal willingness, quietly weighed. ";
  rtf += "\\par}";
  for (const bool printView : {true, false}) {
    SCOPED_TRACE(printView ? "print view" : "screen view");
    HWND hwnd = OpenOnPrinter(rtf, printView ? DWORD{WRX_WORDWRAP | WRX_PRINTVIEW} : DWORD{WRX_WORDWRAP});
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_TRUE(w->printerAvailable) << "the default printer";
    const int id = GetCharFont(w, 0, 0);
    HDC screen = GetDC(hwnd);
    const std::vector<int32_t> screenWidths = FaceWidths(screen, "Times New Roman");
    ReleaseDC(hwnd, screen);
    std::vector<int32_t> expected = screenWidths;
    if (printView) {
      ASSERT_NE(w->prnDC, nullptr) << "the printer's context";
      const int printerX = GetDeviceCaps(w->prnDC, LOGPIXELSX);
      expected.clear();
      for (int32_t width : FaceWidths(w->prnDC, "Times New Roman")) expected.push_back(MulDiv(width, w->resX, printerX));
      ASSERT_NE(expected, screenWidths) << "the printer measures this face otherwise than the screen";
    }
    EXPECT_EQ(WindowWidths(w, id), expected);
    ASSERT_EQ(WrxRepaginate(hwnd, 0), 1);  // the lines wrapped as the view shows them
    const std::vector<std::string> lines = AllLines(hwnd);
    ASSERT_GT(lines.size(), 4u);

    ASSERT_FALSE(PrintToPdf(hwnd).empty()) << "no PDF from the queue";
    EXPECT_EQ(WindowWidths(w, GetCharFont(w, 0, 0)), expected) << "after the print";
    EXPECT_EQ(AllLines(hwnd), lines) << "after the print";

    LookAtPreview(hwnd);
    EXPECT_EQ(WindowWidths(w, GetCharFont(w, 0, 0)), expected) << "after the preview";
    EXPECT_EQ(AllLines(hwnd), lines) << "after the preview";
    EXPECT_EQ(w->arg.printView, printView ? 1 : 0);
  }
}
