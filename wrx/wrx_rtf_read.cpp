// The RTF reader's builder: control words change the character and
// paragraph properties of the group in force, text goes into paragraphs with
// a font id per character, and the font and colour tables map the document's
// numbers to the window's fonts. Destinations the control does not keep are
// skipped whole. Numbers are clamped before use; a font number the document's
// table lacks takes the default face.
#include "wrx/rtf_tokenizer.h"
#include "core/text1252.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_dib.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_styles.h"
#include "wrx/wrx_rtf_tables.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct CharProps {
  int32_t font = -1;  // the document's font number, -1 = its default
  int32_t halfPoints = 0;
  DWORD style = 0;
  int32_t colour = 0;
  int32_t unicodeSkip = 1;
  int32_t charStyle = 1;  // the window's style id; 1 = Default Paragraph Font
  int32_t kind = 0;       // 1 in a page-number field's result
  int32_t back = 0;       // background colour number, 0 = the window's background
};

// Tab stops being collected for a paragraph: positions (twips) and kinds
// (0 left, 1 right, 2 centre, 3 decimal), in the order given.
struct TabSet {
  int32_t count = 0;
  int32_t positions[20] = {};
  int32_t kinds[20] = {};
  uint8_t leaders[20] = {};
  int32_t nextKind = 0;
  uint8_t nextLeader = 0;
};

// A positioned frame's words (twips); `set` once absw or absh was read.
struct FrameProps {
  bool set = false;
  bool fromPage = false, right = false, centre = false;
  int32_t x = 0, y = 0, width = 0, height = 0, distance = 0;
  bool operator==(const FrameProps& o) const {
    return set == o.set && fromPage == o.fromPage && right == o.right && centre == o.centre && x == o.x && y == o.y &&
           width == o.width && height == o.height && distance == o.distance;
  }
};

// A drawing object as its words describe it (twips): 1 text box, 2
// rectangle, 3 line; y measured from its paragraph, the page or the top
// margin (`yBase` 0, 1, 2).
struct DrawObject {
  int32_t kind = 0;
  bool fromPage = false;
  int32_t yBase = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool sized = false;
  int32_t pageY = 0;
  bool placed = false;  // pageY was given
  int32_t margin = 40;
  int32_t points = 0;  // end points read
  int32_t px[2] = {}, py[2] = {};
  int32_t direction = 1;
  int32_t outline = 0;  // 0 none, 1 solid, 2 dotted
  int32_t outlineWidth = 0;
  uint32_t outlineColour = 0, fillColour = 0xFFFFFF;
  int32_t fillPattern = 0;
};

struct GroupState {
  CharProps chars;
  wrxfmt::WrxParaRecord para{};
  TabSet tabs;
  enum Dest : uint8_t {
    kText,
    kSkip,
    kFontTable,
    kColourTable,
    kPicture,
    kStyleSheet,
    kFieldInst,
    kObjData,
    kNumbering,
    kNumberAfter,  // the text after a list's number
    kNumberText,
    kFontAlt
  } dest = kText;
  uint8_t closes = 0;      // the page-header (17) or page-footer (16) group this group opened
  DWORD noteBits = 0;      // 0x800 in a footnote's text, whatever \plain says
  int32_t emitted = 0;     // characters read in this group itself
  std::string heldDigits;  // of a footnote number, set when the group ends
  bool skipResult = false;  // a field whose instruction gave its text
  int32_t borderSpace = 0;  // twips between a border and its text
  FrameProps frame;
  int32_t drawObject = -1;   // the drawing object being read, -1 none
  bool opensBoxText = false;  // this group is a text box's text
  bool objectResult = false;  // inside an object's result
};

constexpr size_t kParagraphRoom = 256;

struct Paragraph {
  std::string text;
  std::vector<uint8_t> ids;
  int32_t para = 0;
  int32_t cell = 0;
  FrameProps frame;
  int32_t object = -1;  // the drawing object that holds it
};

// One lookup table over the words the reader knows, in the order they are
// tried.
enum Word : uint8_t {
  W_NONE,
  W_FONTTBL,
  W_COLORTBL,
  W_SKIPDEST,
  W_IGNORED,
  W_SUBPICTID,
  W_FOOTNOTE,
  W_CHFTN,
  W_IGNORABLE,
  W_F,
  W_DEFF,
  W_FS,
  W_B,
  W_I,
  W_UL,
  W_ULNONE,
  W_STRIKE,
  W_V,
  W_SUPER,
  W_SUB,
  W_NOSUPERSUB,
  W_PLAIN,
  W_CF,
  W_PAR,
  W_PARD,
  W_QL,
  W_QC,
  W_QR,
  W_QJ,
  W_LI,
  W_RI,
  W_FI,
  W_SB,
  W_SA,
  W_SL,
  W_TAB,
  W_LINE,
  W_PAGE,
  W_CELL,
  W_ROW,
  W_U,
  W_UC,
  W_RED,
  W_GREEN,
  W_BLUE,
  W_EMDASH,
  W_ENDASH,
  W_LQUOTE,
  W_RQUOTE,
  W_LDBLQUOTE,
  W_RDBLQUOTE,
  W_BULLET,
  W_NBSP,
  W_HYPHEN,
  W_OPTHYPHEN,
  W_PNTEXT,
  W_SECT,
  W_TX,
  W_TQR,
  W_TQC,
  W_TQDEC,
  W_ULDB,
  W_PROTECT,
  W_BOX,
  W_BRDRT,
  W_BRDRB,
  W_BRDRL,
  W_BRDRR,
  W_BRDRDB,
  W_BRDRW,
  W_SHADING,
  W_KEEP,
  W_KEEPN,
  W_TLDOT,
  W_TLHYPH,
  W_TLUL,
  W_SLMULT,
  W_PN,
  W_PNLVLBLT,
  W_PNLVL,
  W_PNLVLBODY,
  W_PNFORM,  // pndec..pnlcrm, by the form they name
  W_PNSTART,
  W_PNTXTA,
  W_PICW,
  W_PICH,
  W_PICSCALEX,
  W_PICSCALEY,
  W_FALT,
  W_PICT,
  W_PICWGOAL,
  W_DIBITMAP,
  W_WMETAFILE,
  W_KQCONTROL,
  W_KQCTL,
  W_PICHGOAL,
  W_PICALIGN,
  W_STYLESHEET,
  W_HEADER,
  W_FOOTER,
  W_S,
  W_CS,
  W_FLDINST,
  W_FLDRSLT,
  W_SECTD,
  W_MARGL,
  W_MARGR,
  W_MARGT,
  W_MARGB,
  W_MARGLSXN,
  W_MARGRSXN,
  W_MARGTSXN,
  W_MARGBSXN,
  W_SBKNONE,
  W_SBKPAGE,
  W_COLS,
  W_COLSX,
  W_COLUMN,
  W_LNDSCPSXN,
  W_LANDSCAPE,
  W_CB,
  W_DN,
  W_UP,
  W_BRDRTH,
  W_BRSP,
  W_CBPAT,
  W_PHPG,
  W_PHMRG,
  W_PVPG,
  W_POSX,
  W_POSY,
  W_POSYT,
  W_POSXR,
  W_POSXC,
  W_ABSW,
  W_ABSH,
  W_DFRMTXTX,
  W_PAPERW,
  W_PAPERH,
  W_PGWSXN,
  W_PGHSXN,
  W_DO,
  W_DOBXPAGE,
  W_DOBXMARGIN,
  W_DOBYPAGE,
  W_DOBYPARA,
  W_DOBYMARGIN,
  W_DODHGT,
  W_DPTXBX,
  W_DPTXBXMAR,
  W_DPTXBXTEXT,
  W_DPLINE,
  W_DPRECT,
  W_DPPTX,
  W_DPPTY,
  W_DPX,
  W_DPY,
  W_DPXSIZE,
  W_DPYSIZE,
  W_DPLINESOLID,
  W_DPLINEDOT,
  W_DPLINEW,
  W_DPLINECOR,
  W_DPLINECOG,
  W_DPLINECOB,
  W_DPFILLBGCR,
  W_DPFILLBGCG,
  W_DPFILLBGCB,
  W_DPFILLBGGRAY,
  W_DPFILLPAT,
  W_OBJEMB,
  W_OBJAUTLINK,
  W_OBJDATA,
  W_RESULT,
};

struct WordRow {
  const char* word;
  Word id;
};

const WordRow kWords[] = {
    {"fonttbl", W_FONTTBL},
    {"colortbl", W_COLORTBL},
    {"stylesheet", W_STYLESHEET},
    {"info", W_SKIPDEST},
    {"pict", W_PICT},
    {"object", W_IGNORED},
    {"objemb", W_OBJEMB},
    {"objautlink", W_OBJAUTLINK},
    {"result", W_RESULT},
    {"subpictid", W_SUBPICTID},
    {"objdata", W_OBJDATA},
    {"objclass", W_SKIPDEST},
    {"objname", W_SKIPDEST},
    {"header", W_HEADER},
    {"footer", W_FOOTER},
    {"headerl", W_HEADER},
    {"headerr", W_HEADER},
    {"headerf", W_HEADER},
    {"footerl", W_FOOTER},
    {"footerr", W_FOOTER},
    {"footerf", W_FOOTER},
    {"fldinst", W_FLDINST},
    {"fldrslt", W_FLDRSLT},
    {"listtable", W_SKIPDEST},
    {"listoverridetable", W_SKIPDEST},
    {"filetbl", W_SKIPDEST},
    {"revtbl", W_SKIPDEST},
    {"xmlnstbl", W_SKIPDEST},
    {"themedata", W_SKIPDEST},
    {"colorschememapping", W_SKIPDEST},
    {"latentstyles", W_SKIPDEST},
    {"datastore", W_SKIPDEST},
    {"generator", W_SKIPDEST},
    {"footnote", W_FOOTNOTE},
    {"chftn", W_CHFTN},
    {"*", W_IGNORABLE},
    {"f", W_F},
    {"deff", W_DEFF},
    {"fs", W_FS},
    {"b", W_B},
    {"i", W_I},
    {"ul", W_UL},
    {"uld", W_UL},
    {"uldb", W_ULDB},
    {"ulw", W_UL},
    {"ulnone", W_ULNONE},
    {"strike", W_STRIKE},
    {"v", W_V},
    {"super", W_SUPER},
    {"sub", W_SUB},
    {"nosupersub", W_NOSUPERSUB},
    {"plain", W_PLAIN},
    {"cf", W_CF},
    {"par", W_PAR},
    {"pard", W_PARD},
    {"ql", W_QL},
    {"qc", W_QC},
    {"qr", W_QR},
    {"qj", W_QJ},
    {"li", W_LI},
    {"ri", W_RI},
    {"fi", W_FI},
    {"sb", W_SB},
    {"sa", W_SA},
    {"sl", W_SL},
    {"tab", W_TAB},
    {"line", W_LINE},
    {"page", W_PAGE},
    {"cell", W_CELL},
    {"row", W_ROW},
    {"u", W_U},
    {"uc", W_UC},
    {"red", W_RED},
    {"green", W_GREEN},
    {"blue", W_BLUE},
    {"emdash", W_EMDASH},
    {"endash", W_ENDASH},
    {"lquote", W_LQUOTE},
    {"rquote", W_RQUOTE},
    {"ldblquote", W_LDBLQUOTE},
    {"rdblquote", W_RDBLQUOTE},
    {"bullet", W_BULLET},
    {"~", W_NBSP},
    {"_", W_HYPHEN},
    {"-", W_OPTHYPHEN},
    {"pntext", W_PNTEXT},
    {"sect", W_SECT},
    {"tx", W_TX},
    {"tqr", W_TQR},
    {"tqc", W_TQC},
    {"tqdec", W_TQDEC},
    {"protect", W_PROTECT},
    {"box", W_BOX},
    {"brdrt", W_BRDRT},
    {"brdrb", W_BRDRB},
    {"brdrl", W_BRDRL},
    {"brdrr", W_BRDRR},
    {"brdrdb", W_BRDRDB},
    {"brdrw", W_BRDRW},
    {"shading", W_SHADING},
    {"keep", W_KEEP},
    {"keepn", W_KEEPN},
    {"tldot", W_TLDOT},
    {"tlhyph", W_TLHYPH},
    {"tlul", W_TLUL},
    {"slmult", W_SLMULT},
    {"pn", W_PN},
    {"pnlvlblt", W_PNLVLBLT},
    {"pnlvl", W_PNLVL},
    {"pnlvlbody", W_PNLVLBODY},
    {"pnlvlcont", W_PNLVLBODY},
    {"pndec", W_PNFORM},
    {"pnucltr", W_PNFORM},
    {"pnlcltr", W_PNFORM},
    {"pnucrm", W_PNFORM},
    {"pnlcrm", W_PNFORM},
    {"pnstart", W_PNSTART},
    {"pntxta", W_PNTXTA},
    {"picw", W_PICW},
    {"pich", W_PICH},
    {"picscalex", W_PICSCALEX},
    {"picscaley", W_PICSCALEY},
    {"falt", W_FALT},
    {"picwgoal", W_PICWGOAL},
    {"dibitmap", W_DIBITMAP},
    {"wmetafile", W_WMETAFILE},
    {"kqcontrol", W_KQCONTROL},
    {"kqctl", W_KQCTL},
    {"pichgoal", W_PICHGOAL},
    {"kqpicalign", W_PICALIGN},
    {"s", W_S},
    {"cs", W_CS},
    {"sectd", W_SECTD},
    {"margl", W_MARGL},
    {"margr", W_MARGR},
    {"margt", W_MARGT},
    {"margb", W_MARGB},
    {"marglsxn", W_MARGLSXN},
    {"margrsxn", W_MARGRSXN},
    {"margtsxn", W_MARGTSXN},
    {"margbsxn", W_MARGBSXN},
    {"sbknone", W_SBKNONE},
    {"sbkpage", W_SBKPAGE},
    {"sbkcol", W_SBKPAGE},
    {"sbkeven", W_SBKPAGE},
    {"sbkodd", W_SBKPAGE},
    {"cols", W_COLS},
    {"colsx", W_COLSX},
    {"column", W_COLUMN},
    {"lndscpsxn", W_LNDSCPSXN},
    {"landscape", W_LANDSCAPE},
    {"cb", W_CB},
    {"dn", W_DN},
    {"up", W_UP},
    {"brdrth", W_BRDRTH},
    {"brsp", W_BRSP},
    {"cbpat", W_CBPAT},
    {"phpg", W_PHPG},
    {"phmrg", W_PHMRG},
    {"phcol", W_PHMRG},
    {"pvpg", W_PVPG},
    {"pvmrg", W_PVPG},
    {"pvpara", W_PVPG},
    {"posx", W_POSX},
    {"posnegx", W_POSX},
    {"posy", W_POSY},
    {"posnegy", W_POSY},
    {"posyt", W_POSYT},
    {"posxr", W_POSXR},
    {"posxc", W_POSXC},
    {"absw", W_ABSW},
    {"absh", W_ABSH},
    {"dfrmtxtx", W_DFRMTXTX},
    {"paperw", W_PAPERW},
    {"paperh", W_PAPERH},
    {"pgwsxn", W_PGWSXN},
    {"pghsxn", W_PGHSXN},
    {"do", W_DO},
    {"dobxpage", W_DOBXPAGE},
    {"dobxmargin", W_DOBXMARGIN},
    {"dobxcolumn", W_DOBXMARGIN},
    {"dobypage", W_DOBYPAGE},
    {"dobypara", W_DOBYPARA},
    {"dobymargin", W_DOBYMARGIN},
    {"dodhgt", W_DODHGT},
    {"dptxbx", W_DPTXBX},
    {"dptxbxmar", W_DPTXBXMAR},
    {"dptxbxtext", W_DPTXBXTEXT},
    {"dpline", W_DPLINE},
    {"dprect", W_DPRECT},
    {"dpptx", W_DPPTX},
    {"dppty", W_DPPTY},
    {"dpx", W_DPX},
    {"dpy", W_DPY},
    {"dpxsize", W_DPXSIZE},
    {"dpysize", W_DPYSIZE},
    {"dplinesolid", W_DPLINESOLID},
    {"dplinedot", W_DPLINEDOT},
    {"dplinew", W_DPLINEW},
    {"dplinecor", W_DPLINECOR},
    {"dplinecog", W_DPLINECOG},
    {"dplinecob", W_DPLINECOB},
    {"dpfillbgcr", W_DPFILLBGCR},
    {"dpfillbgcg", W_DPFILLBGCG},
    {"dpfillbgcb", W_DPFILLBGCB},
    {"dpfillbggray", W_DPFILLBGGRAY},
    {"dpfillpat", W_DPFILLPAT},
};

Word Lookup(const std::string& word) {
  static const std::unordered_map<std::string, Word> table = [] {
    std::unordered_map<std::string, Word> m;
    for (const WordRow& r : kWords) m.emplace(r.word, r.id);  // the first row of a word wins
    return m;
  }();
  const auto it = table.find(word);
  return it == table.end() ? W_NONE : it->second;
}

// A Unicode character as a Windows-1252 byte, 0 when it has none.
uint8_t From1252(int32_t u) {
  if (u >= 0 && u < 128) return uint8_t(u);
  if (u >= 160 && u < 256) return uint8_t(u);
  static const struct {
    int32_t u;
    uint8_t b;
  } kMap[] = {{0x20AC, 128}, {0x201A, 130}, {0x0192, 131}, {0x201E, 132}, {0x2026, 133}, {0x2020, 134}, {0x2021, 135},
              {0x02C6, 136}, {0x2030, 137}, {0x0160, 138}, {0x2039, 139}, {0x0152, 140}, {0x017D, 142}, {0x2018, 145},
              {0x2019, 146}, {0x201C, 147}, {0x201D, 148}, {0x2022, 149}, {0x2013, 150}, {0x2014, 151}, {0x02DC, 152},
              {0x2122, 153}, {0x0161, 154}, {0x203A, 155}, {0x0153, 156}, {0x017E, 158}, {0x0178, 159}};
  for (const auto& m : kMap)
    if (m.u == u) return m.b;
  return 0;
}

// A section as read, in the document's order, and the paragraph of the break
// that ends it (-1 for the last).
struct ReadSection {
  wrxfmt::WrxSectionRecord record{};
  int32_t breakLine = -1;
};

class Reader {
 public:
  // `insert`: the text goes into a document that keeps its own sections.
  Reader(WrxWindow* w, const uint8_t* data, size_t size, bool insert) : w_(w), in_(data, size), insert_(insert) {
    docSection_ = w->sections.empty() ? wrxfmt::WrxSectionRecord{} : w->sections[0];
    sections.push_back(ReadSection{docSection_, -1});
  }

  // Reads the document into paragraphs; false when it is no RTF.
  bool Read() {
    rtf::Token t;
    in_.Next(t);
    if (t.kind != rtf::TokenKind::kGroupOpen) return false;
    in_.Next(t);
    if (t.kind != rtf::TokenKind::kControl || t.word != "rtf") return false;
    // Paragraphs start from the window's default paragraph.
    GroupState base;
    base.para = w_->paras.empty() ? wrxfmt::WrxParaRecord{} : w_->paras[0];
    defaultPara_ = base.para;
    stack_.push_back(base);
    stack_.push_back(base);
    for (;;) {
      in_.Next(t);
      switch (t.kind) {
        case rtf::TokenKind::kEnd:
          // Missing braces: what was read stays; the end of a table,
          // style sheet, field or picture is told.
          if (Top().dest != GroupState::kText && Top().dest != GroupState::kSkip) {
            WrxErrorBox(w_, 39, "RtfRead");
            Trace(t);
          }
          Finish();
          return true;
        case rtf::TokenKind::kError:
          // The tokenizer refuses a group beyond its table (a stray close
          // brace ends the read before it is reached).
          WrxErrorBox(w_, 107, "GetRtfWord");
          Finish();
          return true;
        case rtf::TokenKind::kGroupOpen:
          stack_.push_back(stack_.back());
          stack_.back().closes = 0;
          stack_.back().emitted = 0;
          stack_.back().opensBoxText = false;
          // A group inside an object's data is no part of it.
          if (stack_.back().dest == GroupState::kObjData) stack_.back().dest = GroupState::kSkip;
          break;
        case rtf::TokenKind::kGroupClose:
          if (Top().dest == GroupState::kFontTable && !fontName_.empty()) EndFontName();
          if (Top().dest == GroupState::kPicture && stack_.size() == pictDepth_) EndPicture();
          if (Top().dest == GroupState::kStyleSheet) EndStyle();
          if (Top().dest == GroupState::kFieldInst) EndFieldInstruction();
          if (Top().closes) MarkerLine(Top().closes, DelimiterPara(Top().closes));
          if (!Top().heldDigits.empty()) EndNoteNumber();
          // A text box's text ends with a paragraph.
          if (Top().opensBoxText && !ended_ && !paragraphs.empty() && !paragraphs.back().text.empty())
            EndParagraph(w_->paraEnd);
          if (objectDepth_ && stack_.size() == objectDepth_) EndObject();
          {
            const int32_t inner = Top().emitted;
            stack_.pop_back();
            if (!stack_.empty()) Top().emitted += inner;
          }
          if (stack_.size() <= 1) {
            Finish();
            return true;
          }
          break;
        case rtf::TokenKind::kBinary: break;  // data of a picture or object we do not keep
        case rtf::TokenKind::kText: Text(t.byte); break;
        case rtf::TokenKind::kControl:
          Control(t);
          if (aborted_) {
            WrxErrorBox(w_, 124, "RtfRead");
            Trace(t);
            Finish();
            return true;
          }
          break;
      }
    }
  }

  std::vector<Paragraph> paragraphs;
  std::vector<ReadSection> sections;
  std::vector<DrawObject> drawObjects;

  // The paper the document names, width and height in twips either way up;
  // false when it names none.
  bool Paper(int32_t* width, int32_t* height) const {
    const int32_t* p = paper_[0] > 0 && paper_[1] > 0 ? paper_ : sectionPaper_;
    if (p[0] <= 0 || p[1] <= 0) return false;
    *width = p[0], *height = p[1];
    return true;
  }

 private:
  int32_t noteNumber_ = 0;  // footnotes numbered so far
  GroupState& Top() { return stack_.back(); }

  // Where a read ended early, for the debug log.
  void Trace(const rtf::Token& t) const {
    char line[160];
    const std::string word = t.kind == rtf::TokenKind::kControl ? t.word : std::string();
    snprintf(line, sizeof line, "pos: %ld, control: %d, beg group: %d, end group: %d, word: %.40s, word len: %d",
             long(in_.offset()), t.kind == rtf::TokenKind::kControl, t.kind == rtf::TokenKind::kGroupOpen,
             t.kind == rtf::TokenKind::kGroupClose, word.c_str(), int(word.size()));
    g_wrxHooks.debugLine(line);
  }

  void Text(uint8_t c) {
    GroupState& g = Top();
    if (g.dest == GroupState::kSkip) return;
    if (skipChars_ > 0) {
      --skipChars_;
      return;
    }
    if (g.dest == GroupState::kNumberAfter) {
      if (!listForm_.after && c != ' ') {
        listForm_.after = c;
        ApplyListForm();
      }
      return;
    }
    if (g.dest == GroupState::kNumbering) return;
    if (g.dest == GroupState::kFontAlt) {
      if (fontAlt_.size() < 31 && c != ';') fontAlt_.push_back(char(c));
      return;
    }
    if (g.dest == GroupState::kNumberText) {
      if (numberText_.size() < 31) numberText_.push_back(char(c));
      return;
    }
    if (g.dest == GroupState::kFontTable) {
      if (c == ';')
        EndFontName();
      else if (fontName_.size() < 31)
        fontName_.push_back(char(c));
      return;
    }
    if (g.dest == GroupState::kPicture) {
      PictureDigit(c);
      return;
    }
    if (g.dest == GroupState::kObjData) {
      ObjectDigit(c);
      return;
    }
    if (g.dest == GroupState::kStyleSheet) {
      if (c == ';')
        EndStyle();
      else if (styleName_.size() < 63 && c >= ' ')
        styleName_.push_back(char(c));
      return;
    }
    if (g.dest == GroupState::kFieldInst) {
      if (fieldInst_.size() < 1023) fieldInst_.push_back(char(c));
      return;
    }
    if (g.dest == GroupState::kColourTable) {
      if (c == ';') {
        colours_.push_back(pendingColour_);
        TablesChanged();
        pendingColour_ = 0;
      }
      return;
    }
    Emit(c);
  }

  // The footnote's text follows; the character before it is its mark.
  void BeginFootnote(GroupState& g) {
    g.noteBits = 0x800;
    g.chars.style &= ~DWORD(0x1000);
    if (paragraphs.empty() || ended_ || paragraphs.back().ids.empty()) return;
    uint8_t& id = paragraphs.back().ids.back();
    if (id >= w_->fontCount) return;
    const WrxFont f = w_->fonts[id];
    if (f.style & (wrxfmt::kPictureStyle | 0x1C00)) return;
    const std::string face(f.face, strnlen(f.face, sizeof f.face));
    const int mark = FindOrAddFont(w_, w_->dc, -1, face.c_str(), f.pointSize, f.style | 0x400, f.textColor, f.backColor,
                                   0, 0, f.attribute, f.styleItem);
    if (mark > 0 && mark < WRX_MAXFONTS) id = uint8_t(mark);
    // A group holding only the mark before the note is a marker of ours: what
    // follows the note in it is the rest of the marker.
    if (stack_.size() >= 4) {
      GroupState& markGroup = stack_[stack_.size() - 2];
      if (markGroup.emitted == 1 && !markGroup.noteBits) markGroup.noteBits = 0x1000;
    }
  }

  // In a footnote's text, the note's number; in the text, the next number:
  // its first digit now, the others when the group ends.
  void NoteNumber(GroupState& g) {
    if (g.noteBits || (g.chars.style & 0x1000)) {
      for (char c : std::to_string(std::max(1, noteNumber_))) Emit(uint8_t(c));
      return;
    }
    const std::string digits = std::to_string(++noteNumber_);
    Emit(uint8_t(digits[0]));
    g.heldDigits += digits.substr(1);
    g.chars.style |= 0x1000;
  }

  void EndNoteNumber() {
    GroupState& g = Top();
    g.noteBits = 0;
    g.chars.style |= 0x1000;
    for (char c : g.heldDigits) Emit(uint8_t(c));
    g.heldDigits.clear();
  }

  void EndFontName() {
    while (!fontName_.empty() && fontName_.back() == ' ') fontName_.pop_back();
    while (!fontAlt_.empty() && fontAlt_.back() == ' ') fontAlt_.pop_back();
    while (!fontAlt_.empty() && fontAlt_.front() == ' ') fontAlt_.erase(fontAlt_.begin());
    // The alternative a document names stands for the face.
    if (fontNumber_ >= 0) faces_[fontNumber_] = fontAlt_.empty() ? fontName_ : fontAlt_;
    TablesChanged();
    fontName_.clear();
    fontAlt_.clear();
  }

  // A word of a numbering group: a bullet level makes the paragraph
  // bulleted; a numbered level keeps the list's form with the paragraph.
  void NumberingWord(GroupState& g, Word word, const rtf::Token& t) {
    const int32_t p = t.hasParam ? t.param : 1;
    switch (word) {
      case W_PNLVLBLT:
      case W_PNLVL:
        if (word == W_PNLVLBLT || p == 11) {
          if (numberingDepth_ >= 2 && numberingDepth_ <= stack_.size())
            stack_[numberingDepth_ - 2].para.flags |= PF_BULLET;
        } else if (p >= 1 && p <= 9) {
          listForm_.level = p;
          listNumbered_ = true;
        }
        break;
      case W_PNLVLBODY:
        listForm_.level = 0;
        listNumbered_ = true;
        break;
      case W_PNFORM: {
        static const char* const kForms[] = {"pndec", "pnucltr", "pnlcltr", "pnucrm", "pnlcrm"};
        for (int k = 0; k < 5; ++k)
          if (SameText1252(t.word.c_str(), kForms[k])) listForm_.form = k + 1;
        break;
      }
      case W_PNSTART: listForm_.start = std::clamp(p, 0, 127); break;
      case W_PNTXTA: g.dest = GroupState::kNumberAfter; break;
      default: break;
    }
    ApplyListForm();
  }

  void ApplyListForm() {
    if (!listNumbered_ || numberingDepth_ < 2 || numberingDepth_ > stack_.size()) return;
    stack_[numberingDepth_ - 2].para.numbering = wrxpara::ListWord(listForm_);
  }

  // A character in a font of its own (a field's symbol).
  void EmitInFont(uint8_t c, int id) {
    Emit(c);
    Paragraph& p = Current();
    if (!p.ids.empty() && id > 0 && id < WRX_MAXFONTS) p.ids.back() = uint8_t(id);
  }

  // The held number of a numbered paragraph goes before its first character.
  void EmitNumberText() {
    if (numberText_.empty()) return;
    const std::string number = std::move(numberText_);
    numberText_.clear();
    if (Top().para.flags & PF_BULLET) return;
    for (char c : number) Emit(uint8_t(c));
  }

  void Emit(uint8_t c) {
    EmitNumberText();
    Paragraph& p = Current();
    if (p.text.size() >= size_t(WRX_MAXLINELEN - 2)) {
      // A paragraph longer than a line continues on the next one.
      const int32_t cell = p.cell;
      paragraphs.push_back(Paragraph{});
      paragraphs.back().para = -1;
      paragraphs.back().cell = cell;
    }
    Paragraph& q = Current();
    q.text.push_back(char(c));
    q.ids.push_back(uint8_t(FontId()));
    ++Top().emitted;
  }

  Paragraph& Current() {
    if (paragraphs.empty() || ended_) {
      paragraphs.push_back(Paragraph{});
      // Room for a paragraph of a few lines at once: growing a character at
      // a time would ask the heap again and again.
      paragraphs.back().text.reserve(kParagraphRoom);
      paragraphs.back().ids.reserve(kParagraphRoom);
      paragraphs.back().para = -1;
      paragraphs.back().cell = tables_.TextCell();
      ended_ = false;
    }
    return paragraphs.back();
  }

  // The end of a cell merged into `cell`: text read since that cell's end
  // joins it, and the cell then ends after that text.
  void MergedCellEnd(int32_t cell) {
    size_t k = paragraphs.size();
    while (k > 0 && paragraphs[k - 1].cell == cell &&
           (paragraphs[k - 1].text.empty() || uint8_t(paragraphs[k - 1].text.back()) != w_->cellEnd))
      --k;
    if (k == 0 || paragraphs[k - 1].cell != cell) return;
    const size_t after = paragraphs.size() - k;
    if (after == 0 || (after == 1 && !ended_ && paragraphs.back().text.empty())) return;
    paragraphs[k - 1].text.back() = char(w_->paraEnd);
    Current().cell = cell;
    EndParagraph(w_->cellEnd);
  }

  void EndParagraph(uint8_t mark) {
    EmitNumberText();
    Paragraph& p = Current();
    p.text.push_back(char(mark));
    p.ids.push_back(uint8_t(FontId()));
    const int32_t para = ParaId(WithTabs(Top()));
    // Every line of the paragraph takes the formatting at its mark.
    for (size_t k = paragraphs.size(); k-- > 0;) {
      if (paragraphs[k].para >= 0 && k + 1 != paragraphs.size()) break;
      paragraphs[k].para = para;
      paragraphs[k].frame = Top().frame;
      paragraphs[k].object = Top().drawObject;
    }
    ended_ = true;
  }

  void MarkerLine(uint8_t marker, int32_t para = 0) {
    if (!paragraphs.empty() && !ended_ && !paragraphs.back().text.empty()) EndParagraph(w_->paraEnd);
    Paragraph p;
    p.text.assign(1, char(marker));
    p.ids.assign(1, 0);
    p.para = para;
    paragraphs.push_back(p);
    ended_ = true;
  }

  // The paragraph record with the id of its tab stops' record, found or added
  // (at most 300 records; beyond them the paragraph keeps none).
  wrxfmt::WrxParaRecord WithTabs(const GroupState& g) {
    wrxfmt::WrxParaRecord r = g.para;
    if (g.frame.set || g.drawObject >= 0) r.placement |= 1;
    if (g.tabs.count == 0) return r;
    wrxfmt::WrxTabRecord t{};
    memcpy(t.bytes, &g.tabs.count, 4);
    memcpy(t.bytes + 4, g.tabs.positions, sizeof g.tabs.positions);
    memcpy(t.bytes + 84, g.tabs.kinds, sizeof g.tabs.kinds);
    memcpy(t.bytes + 164, g.tabs.leaders, sizeof g.tabs.leaders);
    for (size_t k = 1; k < w_->tabs.size(); ++k)
      if (!memcmp(w_->tabs[k].bytes, t.bytes, sizeof t.bytes)) {
        r.tabId = int32_t(k);
        return r;
      }
    if (w_->tabs.empty()) w_->tabs.push_back(wrxfmt::WrxTabRecord{});
    if (w_->tabs.size() >= size_t(wrxfmt::kMaxTabRecords)) {
      if (!tabsFull_) WrxErrorBox(w_, 115, "FindOrAddTab");
      tabsFull_ = true;
      return r;
    }
    w_->tabs.push_back(t);
    r.tabId = int32_t(w_->tabs.size() - 1);
    return r;
  }

  // A delimiter line's paragraph: the default one with the group's flag.
  int32_t DelimiterPara(uint8_t delim) {
    wrxfmt::WrxParaRecord r = defaultPara_;
    r.flags = (r.flags & ~(PF_HEADER | PF_FOOTER)) | (delim == WRX_HEADERDELIM ? PF_HEADER : PF_FOOTER);
    return ParaId(r);
  }

  int32_t ParaId(const wrxfmt::WrxParaRecord& in) {
    // A border needs room between the text and its line.
    wrxfmt::WrxParaRecord r = in;
    if ((r.flags & PF_BORDERTOP) && r.spaceBefore < 60) r.spaceBefore = 60;
    if ((r.flags & PF_BORDERBOTTOM) && r.spaceAfter < 40) r.spaceAfter = 40;
    if ((r.flags & PF_BORDERLEFT) && r.leftIndent < 60) r.leftIndent = 60;
    if ((r.flags & PF_BORDERRIGHT) && r.rightIndent < 60) r.rightIndent = 60;
    for (size_t k = 0; k < w_->paras.size(); ++k)
      if (!memcmp(&w_->paras[k], &r, sizeof r)) return int32_t(k);
    if (w_->paras.size() >= 30000) return 0;
    w_->paras.push_back(r);
    return int32_t(w_->paras.size() - 1);
  }

  int FontId() {
    CharProps c = Top().chars;
    c.style |= Top().noteBits;
    const int32_t number = c.font >= 0 ? c.font : defaultFont_;
    // Runs of text keep their properties: the last answer usually holds.
    const int32_t paraStyleNow = Top().para.styleId;
    if (lastFont_.id >= 0 && lastFont_.number == number && lastFont_.halfPoints == c.halfPoints &&
        lastFont_.style == c.style && lastFont_.colour == c.colour && lastFont_.back == c.back &&
        lastFont_.charStyle == c.charStyle && lastFont_.kind == c.kind && lastFont_.paraStyle == paraStyleNow &&
        lastFont_.facesSeen == tablesGeneration_ && lastFont_.coloursSeen == tablesGeneration_)
      return lastFont_.id;
    lastFont_ = LastFont{number,       c.halfPoints,  c.style,         c.colour,           c.charStyle,
                         paraStyleNow, tablesGeneration_, tablesGeneration_, FontIdOf(c, number)};
    lastFont_.kind = c.kind;
    lastFont_.back = c.back;
    return lastFont_.id;
  }

  // The font table or colour table changed: ids found before may name
  // other faces or colours now.
  void TablesChanged() {
    ++tablesGeneration_;
    quickFonts_.clear();
  }

  int FontIdOf(const CharProps& c, int32_t number) {
    // Emphasis switched on and off word by word keeps coming back to a few
    // fonts: their ids are kept by the words' own values, without making a
    // key of names and numbers.
    const WrxFont& base = w_->fonts[0];
    const QuickFontKey quick{number,      c.halfPoints,    c.style,        c.colour,       c.back,
                             c.charStyle, Top().para.styleId, c.kind,      base.pointSize, base.textColor,
                             base.backColor};
    const auto known = quickFonts_.find(quick);
    if (known != quickFonts_.end()) return known->second;
    const int id = FontIdByName(c, number);
    quickFonts_.emplace(quick, id);
    return id;
  }

  int FontIdByName(const CharProps& c, int32_t number) {
    const auto face = faces_.find(number);
    const char* name = face != faces_.end() && !face->second.empty() ? face->second.c_str() : w_->arg.typeface;
    const int32_t size = c.halfPoints > 0 ? std::clamp(c.halfPoints / 2, 1, 1638) : w_->fonts[0].pointSize;
    const COLORREF colour =
        c.colour > 0 && size_t(c.colour) < colours_.size() ? colours_[size_t(c.colour)] : w_->fonts[0].textColor;
    const COLORREF back =
        c.back > 0 && size_t(c.back) < colours_.size() ? colours_[size_t(c.back)] : w_->fonts[0].backColor;
    const int32_t paraStyle = Top().para.styleId;
    const std::string key = std::string(name) + '\0' + std::to_string(size) + '/' + std::to_string(c.style) + '/' +
                            std::to_string(colour) + '/' + std::to_string(back) + '/' + std::to_string(c.charStyle) +
                            '/' + std::to_string(paraStyle) + '/' + std::to_string(c.kind);
    const auto it = fontIds_.find(key);
    if (it != fontIds_.end()) return it->second;
    int id = FindOrAddFont(w_, w_->dc, -1, name, size, c.style, colour, back, c.kind, 0, c.charStyle, paraStyle);
    if (id < 0 || id >= WRX_MAXFONTS) id = 0;
    fontIds_.emplace(key, id);
    return id;
  }

  void Control(const rtf::Token& t) {
    GroupState& g = Top();
    const Word word = Lookup(t.word);
    if (word == W_IGNORABLE) {
      ignorable_ = true;
      return;
    }
    const bool ignorable = ignorable_;
    ignorable_ = false;
    if (g.dest == GroupState::kSkip) return;
    if (g.dest == GroupState::kNumbering || g.dest == GroupState::kNumberAfter) {
      if (word == W_PNLVLBLT || word == W_PNLVL || word == W_PNLVLBODY || word == W_PNFORM || word == W_PNSTART ||
          word == W_PNTXTA)
        NumberingWord(g, word, t);
      return;
    }
    if (g.dest == GroupState::kFontAlt) return;
    if (g.dest == GroupState::kNumberText) {
      if (word == W_TAB && numberText_.size() < 31) numberText_.push_back(char(WRX_TAB));
      return;
    }
    if (DestinationWord(g, word, t, ignorable)) return;
    if (CharacterWord(g, word, t)) return;
    if (ParagraphWord(g, word, t)) return;
    if (DrawingWord(g, word, t)) return;
    TextWord(g, word, t);
  }

  static void SetStyle(GroupState& g, DWORD bits, bool set) {
    g.chars.style = set ? (g.chars.style | bits) : (g.chars.style & ~bits);
  }

  // Destinations and the tables: fonts, colours, styles, pictures, footnotes,
  // headers and footers, and the words nobody knows. False for another word.
  bool DestinationWord(GroupState& g, Word word, const rtf::Token& t, bool ignorable) {
    const int32_t p = t.param;
    switch (word) {
      case W_NONE:
        // Border words after a row's or cell's side are that side's.
        if (tables_.Word(t.word, t.hasParam, p)) {
          if (t.word.compare(0, 6, "trbrdr") == 0 || t.word.compare(0, 6, "clbrdr") == 0) paraBorder_ = false;
          return true;
        }
        paraBorder_ = false;
        // An unknown destination after \* is skipped whole.
        if (ignorable) g.dest = GroupState::kSkip;
        return true;
      case W_FONTTBL: g.dest = GroupState::kFontTable; return true;
      case W_COLORTBL:
        g.dest = GroupState::kColourTable;
        colours_.clear();
        TablesChanged();
        return true;
      case W_SKIPDEST: g.dest = GroupState::kSkip; return true;
      // A paragraph's number as text, for readers that do not number: kept
      // unless the paragraph turns out to be a bulleted one, whose bullet is
      // drawn.
      case W_PNTEXT:
        g.dest = GroupState::kNumberText;
        numberText_.clear();
        return true;
      case W_FLDINST:
        g.dest = GroupState::kFieldInst;
        fieldInst_.clear();
        return true;
      case W_FLDRSLT:
        if (g.skipResult) g.dest = GroupState::kSkip;
        return true;
      case W_FOOTNOTE: BeginFootnote(g); return true;
      case W_CHFTN: NoteNumber(g); return true;
      case W_IGNORABLE: return true;
      // An object shows its result (a picture), which keeps its data.
      case W_IGNORED:
        if (g.dest != GroupState::kText) return true;
        objectDepth_ = stack_.size();
        objectKind_ = 0, objectPicture_ = 0, objectHalf_ = -1;
        objectData_.clear();
        return true;
      case W_OBJEMB:
      case W_OBJAUTLINK:
        if (objectDepth_) objectKind_ = word == W_OBJEMB ? 1 : 2;
        return true;
      case W_OBJDATA:
        g.dest = objectDepth_ ? GroupState::kObjData : GroupState::kSkip;
        return true;
      case W_RESULT: g.objectResult = true; return true;
      // A picture the window holds, named by its id (a block kept for undo
      // refers to its pictures so).
      case W_SUBPICTID:
        if (g.dest == GroupState::kText && p > 0 && p < w_->fontCount && p < WRX_MAXFONTS && w_->fonts[p].inUse &&
            (w_->fonts[p].style & wrxfmt::kPictureStyle)) {
          Paragraph& para = Current();
          para.text.push_back('_');
          para.ids.push_back(uint8_t(p));
        }
        return true;
      case W_F:
        if (g.dest == GroupState::kFontTable) {
          if (!fontName_.empty()) EndFontName();
          // A font table numbering past 999 is no document we can read.
          if (p < 0 || p >= 1000) aborted_ = true;
          fontNumber_ = p;
          fontAlt_.clear();
        } else {
          g.chars.font = p;
        }
        return true;
      case W_DEFF: defaultFont_ = p; return true;
      // A component is its value modulo 256, as RTF readers take it.
      case W_RED: pendingColour_ = (pendingColour_ & 0xFFFF00) | (uint32_t(p) & 0xFF); return true;
      case W_GREEN: pendingColour_ = (pendingColour_ & 0xFF00FF) | ((uint32_t(p) & 0xFF) << 8); return true;
      case W_BLUE: pendingColour_ = (pendingColour_ & 0x00FFFF) | ((uint32_t(p) & 0xFF) << 16); return true;
      case W_PN:
        // A numbering group: only a bullet level makes the paragraph bulleted.
        g.dest = GroupState::kNumbering;
        numberingDepth_ = stack_.size();
        listForm_ = wrxpara::ListForm{};
        listNumbered_ = false;
        return true;
      case W_PICT:
        // An object's picture is its result; another one ends the object.
        if (objectDepth_ && !g.objectResult) {
          g.dest = GroupState::kSkip;
          return true;
        }
        [[fallthrough]];
      case W_KQCONTROL:
        g.dest = GroupState::kPicture;
        pict_.clear();
        pictW_ = pictH_ = pictAlign_ = pictNativeW_ = pictNativeH_ = 0;
        pictScaleX_ = pictScaleY_ = 100;
        pictMapMode_ = 8;
        pictKind_ = word == W_KQCONTROL ? kControlPicture : kMetafilePicture;
        pictDepth_ = stack_.size();
        return true;
      case W_DIBITMAP: pictKind_ = kDibPicture; return true;
      case W_WMETAFILE:
        pictKind_ = kMetafilePicture;
        pictMapMode_ = p;
        return true;
      case W_PICW: pictNativeW_ = std::clamp(p, 0, 32767 * 20); return true;
      case W_PICH: pictNativeH_ = std::clamp(p, 0, 32767 * 20); return true;
      case W_PICSCALEX: pictScaleX_ = p > 0 ? std::min(p, 10000) : 100; return true;
      case W_PICSCALEY: pictScaleY_ = p > 0 ? std::min(p, 10000) : 100; return true;
      case W_FALT:
        if (g.dest == GroupState::kFontTable) {
          g.dest = GroupState::kFontAlt;
          fontAlt_.clear();
        }
        return true;
      case W_KQCTL: pictKind_ = kControlPicture; return true;
      case W_PICWGOAL: pictW_ = std::clamp(p, 0, 32767 * 20); return true;
      case W_PICHGOAL: pictH_ = std::clamp(p, 0, 32767 * 20); return true;
      case W_PICALIGN: pictAlign_ = std::clamp(p, 0, 2); return true;
      case W_HEADER:
      case W_FOOTER: {
        // The group's text becomes a header or footer group between two
        // delimiter lines; a section has one of each (first, left and right
        // pages share it), the first the document gives.
        bool& read = word == W_HEADER ? headerRead_ : footerRead_;
        if (read) {
          g.dest = GroupState::kSkip;
          return true;
        }
        read = true;
        const uint8_t delim = word == W_HEADER ? WRX_HEADERDELIM : WRX_FOOTERDELIM;
        g.para.flags = (g.para.flags & ~(PF_HEADER | PF_FOOTER)) | (word == W_HEADER ? PF_HEADER : PF_FOOTER);
        g.closes = delim;
        MarkerLine(delim, DelimiterPara(delim));
        return true;
      }
      case W_STYLESHEET:
        EnsureDefaultStyles(w_);
        g.dest = GroupState::kStyleSheet;
        styleName_.clear();
        styleNumber_ = 0, styleKind_ = wrxstyle::kParaStyle;
        return true;
      case W_S:
        if (g.dest == GroupState::kStyleSheet) {
          styleNumber_ = std::max(0, p), styleKind_ = wrxstyle::kParaStyle;
        } else {
          const auto it = paraStyles_.find(p);
          g.para.styleId = it == paraStyles_.end() ? 0 : it->second;
        }
        return true;
      case W_CS:
        if (g.dest == GroupState::kStyleSheet) {
          styleNumber_ = std::max(0, p), styleKind_ = wrxstyle::kCharStyle;
        } else {
          const auto it = charStyles_.find(p);
          g.chars.charStyle = it == charStyles_.end() ? 1 : it->second;
        }
        return true;
      default: return false;
    }
  }

  // Character formatting. False for another word.
  bool CharacterWord(GroupState& g, Word word, const rtf::Token& t) {
    const int32_t p = t.param;
    const bool on = !t.hasParam || p != 0;
    switch (word) {
      case W_FS: g.chars.halfPoints = std::clamp(p, 2, 3276); return true;
      case W_B: SetStyle(g, 2, on); return true;
      case W_I: SetStyle(g, 4, on); return true;
      case W_UL: SetStyle(g, 1, on); return true;
      case W_ULNONE: SetStyle(g, 1 | 0x100, false); return true;
      case W_STRIKE: SetStyle(g, 8, on); return true;
      case W_V: SetStyle(g, 64, on); return true;
      case W_SUPER: SetStyle(g, 16, true), SetStyle(g, 32, false); return true;
      case W_SUB: SetStyle(g, 32, true), SetStyle(g, 16, false); return true;
      case W_NOSUPERSUB: SetStyle(g, 16 | 32, false); return true;
      case W_PLAIN: g.chars = CharProps{-1, 0, 0, 0, g.chars.unicodeSkip, 1, g.chars.kind}; return true;
      // A number beyond the colour table's 200 is ignored.
      case W_CF:
        if (!t.hasParam || (p >= 0 && p < 200)) g.chars.colour = t.hasParam ? p : 0;
        return true;
      case W_CB:
        if (!t.hasParam || (p >= 0 && p < 200)) g.chars.back = t.hasParam ? p : 0;
        return true;
      case W_DN: SetStyle(g, 32, on), SetStyle(g, 16, false); return true;
      case W_UP: SetStyle(g, 16, on), SetStyle(g, 32, false); return true;
      case W_UC: g.chars.unicodeSkip = std::clamp(p, 0, 10); return true;
      case W_ULDB: SetStyle(g, 0x100, on); return true;
      case W_PROTECT: SetStyle(g, 0x200, on); return true;
      default: return false;
    }
  }

  // Paragraph formatting: alignment, indents, spacing, tab stops, borders.
  // False for another word.
  // The document's and its sections' page words. False for another word.
  bool SectionWord(Word word, int32_t p) {
    wrxfmt::WrxSectionRecord& s = sections.back().record;
    // A negative margin is taken as half an inch.
    const float inches = float(p < 0 ? 720 : std::min(p, 31680)) / 1440.0f;
    switch (word) {
      case W_MARGL: docSection_.leftMargin = s.leftMargin = inches; return true;
      case W_MARGR: docSection_.rightMargin = s.rightMargin = inches; return true;
      case W_MARGT: docSection_.topMargin = s.topMargin = inches; return true;
      case W_MARGB: docSection_.bottomMargin = s.bottomMargin = inches; return true;
      case W_LANDSCAPE: docSection_.orientation = s.orientation = 2; return true;
      case W_SECTD:
        s.leftMargin = docSection_.leftMargin, s.rightMargin = docSection_.rightMargin;
        s.topMargin = docSection_.topMargin, s.bottomMargin = docSection_.bottomMargin;
        s.columns = 1, s.columnSpace = 0.5f, s.continuous = 0;
        s.orientation = docSection_.orientation == 2 ? 2 : 1;
        return true;
      case W_MARGLSXN: s.leftMargin = inches; return true;
      case W_MARGRSXN: s.rightMargin = inches; return true;
      case W_MARGTSXN: s.topMargin = inches; return true;
      case W_MARGBSXN: s.bottomMargin = inches; return true;
      case W_SBKNONE: s.continuous = 1; return true;
      case W_SBKPAGE: s.continuous = 0; return true;
      case W_LNDSCPSXN: s.orientation = 2; return true;
      case W_COLS: s.columns = std::clamp(p, 1, 20); return true;
      case W_COLSX: s.columnSpace = float(std::clamp(p, 0, 31680)) / 1440.0f; return true;
      // The document's paper wins over a section's, which gives the turned
      // sheet of that section.
      case W_PAPERW: paper_[0] = std::clamp(p, 0, 31680 * 2); return true;
      case W_PAPERH: paper_[1] = std::clamp(p, 0, 31680 * 2); return true;
      case W_PGWSXN: sectionPaper_[0] = std::clamp(p, 0, 31680 * 2); return true;
      case W_PGHSXN: sectionPaper_[1] = std::clamp(p, 0, 31680 * 2); return true;
      default: return false;
    }
  }

  bool ParagraphWord(GroupState& g, Word word, const rtf::Token& t) {
    const int32_t p = t.param;
    if (SectionWord(word, p)) return true;
    switch (word) {
      case W_PARD:
        paraBorder_ = false;
        {
          const int32_t inGroup = g.para.flags & (PF_HEADER | PF_FOOTER);  // a header's paragraphs stay in it
          g.para = defaultPara_;
          g.para.flags |= inGroup;
        }
        g.tabs = TabSet{};
        g.frame = FrameProps{};
        return true;
      case W_TQR: g.tabs.nextKind = 1; return true;
      case W_TQC: g.tabs.nextKind = 2; return true;
      case W_TQDEC: g.tabs.nextKind = 3; return true;
      case W_TX:
        // Stops in increasing order, as the wrap reads them.
        if (g.tabs.count < 20 && t.param > 0 && t.param <= 31680 &&
            (g.tabs.count == 0 || t.param > g.tabs.positions[g.tabs.count - 1])) {
          g.tabs.positions[g.tabs.count] = t.param;
          g.tabs.leaders[g.tabs.count] = g.tabs.nextLeader;
          g.tabs.kinds[g.tabs.count++] = g.tabs.nextKind;
        }
        g.tabs.nextKind = 0;
        g.tabs.nextLeader = 0;
        return true;
      case W_QL: g.para.flags = (g.para.flags & ~(PF_CENTRED | PF_RIGHT | PF_JUSTIFIED)) | PF_LEFT; return true;
      case W_QC: g.para.flags = (g.para.flags & ~(PF_RIGHT | PF_JUSTIFIED | PF_LEFT)) | PF_CENTRED; return true;
      case W_QR: g.para.flags = (g.para.flags & ~(PF_CENTRED | PF_JUSTIFIED | PF_LEFT)) | PF_RIGHT; return true;
      case W_QJ: g.para.flags = (g.para.flags & ~(PF_CENTRED | PF_RIGHT | PF_LEFT)) | PF_JUSTIFIED; return true;
      case W_LI: g.para.leftIndent = std::clamp(p, -31680, 31680); return true;
      case W_RI: g.para.rightIndent = std::clamp(p, -31680, 31680); return true;
      case W_FI: g.para.firstIndent = std::clamp(p, -31680, 31680); return true;
      case W_SB: g.para.spaceBefore = std::clamp(p, 0, 31680); return true;
      case W_SA: g.para.spaceAfter = std::clamp(p, 0, 31680); return true;
      case W_SL: g.para.lineSpacing = std::clamp(p, -31680, 31680); return true;
      case W_BOX: g.para.flags |= PF_BORDERSIDES, paraBorder_ = true; return true;
      case W_BRDRT: g.para.flags |= PF_BORDERTOP, paraBorder_ = true; return true;
      case W_BRDRB: g.para.flags |= PF_BORDERBOTTOM, paraBorder_ = true; return true;
      case W_BRDRL: g.para.flags |= PF_BORDERLEFT, paraBorder_ = true; return true;
      case W_BRDRR: g.para.flags |= PF_BORDERRIGHT, paraBorder_ = true; return true;
      case W_BRDRDB:
        tables_.Word("brdrw", true, 50);  // of a cell's or row's side being read
        if (paraBorder_) g.para.flags |= PF_BORDERDOUBLE;
        return true;
      case W_BRDRW:
        tables_.Word("brdrw", t.hasParam, p);
        if (paraBorder_ && p >= 30) g.para.flags |= PF_BORDERTHICK;
        return true;
      case W_SHADING: g.para.shading = std::clamp(p, 0, 10000); return true;
      case W_BRDRTH:
        tables_.Word("brdrw", true, 50);
        if (paraBorder_) g.para.flags |= PF_BORDERTHICK;
        return true;
      case W_BRSP: g.borderSpace = std::clamp(p, 0, 31680); return true;
      // Frame words; a paragraph in a table row takes none.
      case W_PHPG: g.frame.fromPage = true; return true;
      case W_PHMRG: g.frame.fromPage = false; return true;
      case W_PVPG: return true;
      case W_POSX: g.frame.x = std::clamp(p, -31680, 31680), g.frame.right = g.frame.centre = false; return true;
      case W_POSY: g.frame.y = std::clamp(p, -31680, 31680); return true;
      case W_POSYT: g.frame.y = 0; return true;
      case W_POSXR: g.frame.right = true, g.frame.centre = false; return true;
      case W_POSXC: g.frame.centre = true, g.frame.right = false; return true;
      case W_ABSW:
        if (!g.para.cellWord) g.frame.width = std::clamp(p, 0, 31680), g.frame.set = true;
        return true;
      case W_ABSH:
        if (!g.para.cellWord) g.frame.height = std::min(std::abs(std::max(p, -31680)), 31680), g.frame.set = true;
        return true;
      case W_DFRMTXTX: g.frame.distance = std::min(std::abs(std::max(p, -31680)), 31680); return true;
      case W_CBPAT:
        // The paler the colour, the lighter the shading.
        if (p >= 0 && size_t(p) < colours_.size())
          g.para.shading = (255 - int32_t(colours_[size_t(p)] & 0xFF)) * 10000 / 255;
        return true;
      case W_KEEP: g.para.flags |= PF_KEEP; return true;
      case W_KEEPN: g.para.flags |= PF_KEEPNEXT; return true;
      case W_TLDOT: g.tabs.nextLeader = 1; return true;
      case W_TLHYPH: g.tabs.nextLeader = 2; return true;
      case W_TLUL: g.tabs.nextLeader = 4; return true;
      case W_SLMULT:
        if (p == 1 && g.para.lineSpacing == 480) g.para.flags |= PF_DOUBLESPACE, g.para.lineSpacing = 0;
        return true;
      default: return false;
    }
  }

  // Text: paragraph, cell, row and page ends, and named characters.
  void TextWord(GroupState& g, Word word, const rtf::Token& t) {
    const int32_t p = t.param;
    switch (word) {
      case W_PAR:
        // A footnote's text stays in its line.
        if (g.noteBits & 0x800) return Emit(' ');
        EndParagraph(w_->paraEnd);
        return;
      case W_TAB: Emit(WRX_TAB); return;  // also in a table cell: only \cell ends one
      case W_CELL: {
        const int32_t cell = tables_.TextCell();
        if (!cell) return Emit(WRX_TAB);
        if (tables_.CellMerged()) {
          MergedCellEnd(cell);
          tables_.EndCell();
          return;
        }
        Current().cell = cell;
        EndParagraph(w_->cellEnd);
        tables_.EndCell();
        return;
      }
      case W_LINE: Emit(WRX_LINEBREAK); return;
      case W_ROW: {
        const int32_t cell = tables_.EndRow();
        if (!cell) return EndParagraph(w_->paraEnd);
        MarkerLine(WRX_ROWEND);
        paragraphs.back().cell = cell;
        return;
      }
      case W_PAGE: MarkerLine(WRX_PAGEBREAK); return;
      case W_SECT:
        if (insert_) {
          EndParagraph(w_->paraEnd);
        } else if (sections.size() >= kMaxReadSections) {
          if (!sectionsFull_) WrxErrorBox(w_, 128, "RtfRead");
          sectionsFull_ = true;
          EndParagraph(w_->paraEnd);
        } else {
          MarkerLine(WRX_SECTBREAK, ParaId(defaultPara_));
          headerRead_ = footerRead_ = false;
          sections.back().breakLine = int32_t(paragraphs.size()) - 1;
          // The next section starts with this one's settings until \sectd.
          sections.push_back(ReadSection{sections.back().record, -1});
        }
        return;
      case W_COLUMN: MarkerLine(WRX_COLBREAK); return;
      case W_U: {
        const int32_t u = p < 0 ? p + 65536 : p;
        const uint8_t b = From1252(u);
        Emit(b ? b : uint8_t('?'));
        skipChars_ = g.chars.unicodeSkip;
        return;
      }
      case W_EMDASH: Emit(151); return;
      case W_ENDASH: Emit(150); return;
      case W_LQUOTE: Emit(145); return;
      case W_RQUOTE: Emit(146); return;
      case W_LDBLQUOTE: Emit(147); return;
      case W_RDBLQUOTE: Emit(148); return;
      case W_BULLET: Emit(149); return;
      case W_NBSP: Emit(WRX_LINEMARK); return;
      case W_HYPHEN: Emit('-'); return;
      case W_OPTHYPHEN: return;
      default: return;
    }
  }

  // A picture group's hex digits, two to a byte.
  // The words of a drawing object. False for another word.
  bool DrawingWord(GroupState& g, Word word, const rtf::Token& t) {
    if (word < W_DO || word > W_DPFILLPAT) return false;
    const int32_t p = t.param;
    if (word == W_DO) {
      // Each object has a frame of its own; the table's size bounds them.
      if (g.dest != GroupState::kText || drawObjects.size() >= size_t(wrxfmt::kMaxParaFrames)) return true;
      drawObjects.push_back(DrawObject{});
      g.drawObject = int32_t(drawObjects.size() - 1);
      // A text box takes the size of its frame words.
      if (g.frame.width > 0) drawObjects.back().width = g.frame.width, drawObjects.back().sized = true;
      if (g.frame.height > 0) drawObjects.back().height = g.frame.height;
      return true;
    }
    if (g.drawObject < 0) return true;
    DrawObject& o = drawObjects[size_t(g.drawObject)];
    const int32_t twips = std::clamp(p, -31680, 31680);
    const uint32_t component = uint32_t(std::clamp(p, 0, 255));
    switch (word) {
      case W_DOBXPAGE: o.fromPage = true; break;
      case W_DOBXMARGIN: o.fromPage = false; break;
      case W_DOBYPAGE: o.yBase = 1; break;
      case W_DOBYPARA: o.yBase = 0; break;
      case W_DOBYMARGIN: o.yBase = 2; break;
      case W_DODHGT:
        o.pageY = int32_t(std::clamp<int64_t>(int64_t(p) - 12288, -31680, 31680));
        o.placed = true;
        break;
      case W_DPTXBX: o.kind = 1; break;
      case W_DPTXBXMAR: o.margin = std::clamp(p, 0, 31680); break;
      case W_DPTXBXTEXT:
        if (o.kind == 1) g.opensBoxText = true;
        break;
      case W_DPLINE:
      case W_DPRECT:
        if (o.kind) break;
        o.kind = word == W_DPLINE ? 3 : 2;
        // The object's own paragraph is its anchor.
        EndParagraph(w_->paraEnd);
        break;
      case W_DPPTX:
        if (o.points < 2) o.px[o.points] = twips;
        break;
      case W_DPPTY:
        if (o.points < 2) o.py[o.points++] = twips;
        if (o.points == 2) {
          const int32_t dx = o.px[1] - o.px[0], dy = o.py[1] - o.py[0];
          o.width = std::abs(dx), o.height = std::abs(dy);
          o.direction = dy == 0 ? 1 : dx == 0 ? 0 : (dx > 0) == (dy > 0) ? 2 : 3;
        }
        break;
      case W_DPX: o.x = twips; break;
      case W_DPY: o.y = twips; break;
      case W_DPXSIZE:
        if (!(o.kind == 1 && o.sized)) o.width = std::clamp(p, 0, 31680);
        break;
      case W_DPYSIZE:
        if (!(o.kind == 1 && o.sized)) o.height = std::clamp(p, 0, 31680);
        break;
      case W_DPLINESOLID: o.outline = 1; break;
      case W_DPLINEDOT: o.outline = 2; break;
      case W_DPLINEW: o.outlineWidth = std::clamp(p, 0, 31680); break;
      case W_DPLINECOR: o.outlineColour = (o.outlineColour & 0xFFFF00) | component; break;
      case W_DPLINECOG: o.outlineColour = (o.outlineColour & 0xFF00FF) | (component << 8); break;
      case W_DPLINECOB: o.outlineColour = (o.outlineColour & 0x00FFFF) | (component << 16); break;
      case W_DPFILLBGCR: o.fillColour = (o.fillColour & 0xFFFF00) | component; break;
      case W_DPFILLBGCG: o.fillColour = (o.fillColour & 0xFF00FF) | (component << 8); break;
      case W_DPFILLBGCB: o.fillColour = (o.fillColour & 0x00FFFF) | (component << 16); break;
      case W_DPFILLBGGRAY: {
        const uint32_t grey = uint32_t(255 - std::clamp(p, 0, 100) * 255 / 100);
        o.fillColour = grey | (grey << 8) | (grey << 16);
        break;
      }
      case W_DPFILLPAT: o.fillPattern = p != 0 ? 1 : 0; break;
      default: break;
    }
    return true;
  }

  void ObjectDigit(uint8_t c) {
    const int v = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (v < 0) return;
    if (objectHalf_ < 0) {
      objectHalf_ = v;
    } else {
      objectData_.push_back(uint8_t(objectHalf_ * 16 + v));
      objectHalf_ = -1;
    }
  }

  // An object's group closed: its kind and data go with its result picture.
  void EndObject() {
    objectDepth_ = 0;
    if (objectPicture_ > 0 && objectPicture_ < w_->fontCount && objectKind_ && w_->fonts[objectPicture_].pict) {
      WrxPictData& pict = *w_->fonts[objectPicture_].pict;
      pict.objectType = objectKind_;
      pict.object.swap(objectData_);
    }
    objectData_.clear();
    objectPicture_ = 0;
  }

  void PictureDigit(uint8_t c) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (v < 0) return;
    if (halfByte_ < 0) {
      halfByte_ = v;
    } else {
      pict_.push_back(uint8_t(halfByte_ * 16 + v));
      halfByte_ = -1;
    }
  }

  // The picture group ended: the metafile, bitmap or embedded control
  // becomes a picture character. A bitmap is only what its bytes hold,
  // whatever its header claims.
  void EndPicture() {
    halfByte_ = -1;
    const int32_t resX = w_->resX > 0 ? w_->resX : 96, resY = w_->resY > 0 ? w_->resY : 96;
    // The size it shows at: its goal, scaled as its source scaled it.
    const int32_t goalW = std::min(MulDiv(pictW_, pictScaleX_, 100), 32767 * 20);
    const int32_t goalH = std::min(MulDiv(pictH_, pictScaleY_, 100), 32767 * 20);
    const int32_t width = MulDiv(goalW, resX, 1440), height = MulDiv(goalH, resY, 1440);
    int id = 0;
    if (pict_.empty() || goalW <= 0 || goalH <= 0) {
      id = 0;
    } else if (pictKind_ == kControlPicture) {
      id = ControlFromRecord(goalW, goalH);
    } else if (pictKind_ == kDibPicture) {
      wrxdib::Dib dib;
      if (wrxdib::ParsePackedDib(pict_.data(), pict_.size(), dib) == wrxdib::kDibOk) {
        const int32_t w = dib.width, h = dib.height;
        id = PictureFromDib(w_, std::move(dib.info), std::move(dib.bits), w, h, pictAlign_, 0, "ReadRtfPicture");
        if (id > 0) {
          w_->fonts[id].pict->width = std::max(1, goalW / 20);
          w_->fonts[id].pict->height = std::max(1, goalH / 20);
          SizePictureForScreen(w_, id);
        }
      }
    } else {
      // Its own size: drawing units of an isotropic metafile as given, else
      // 1/2500 inch; it names the space the metafile draws in.
      RECT native{0, 0, 0, 0};
      if (pictNativeW_ > 0 && pictNativeH_ > 0) {
        const bool iso = pictMapMode_ == 7;
        native.right = iso ? pictNativeW_ : MulDiv(pictNativeW_, resX, 2500);
        native.bottom = iso ? pictNativeH_ : MulDiv(pictNativeH_, resY, 2500);
      }
      id = PictureFromMetafileBits(w_, pict_.data(), pict_.size(), width, height, pictAlign_,
                                   native.right > 0 && native.bottom > 0 ? &native : nullptr,
                                   pictMapMode_ == 7 ? 3 : 1);
    }
    pict_.clear();
    if (id > 0 && pictKind_ != kControlPicture && w_->fonts[id].pict) {
      WrxPictData& kept = *w_->fonts[id].pict;
      kept.goalW = pictW_, kept.goalH = pictH_;
      kept.scaleX = pictScaleX_, kept.scaleY = pictScaleY_;
    }
    if (id > 0 && objectDepth_ && Top().objectResult) objectPicture_ = id;
    if (id > 0) {
      Paragraph& p = Current();
      p.text.push_back('_');
      p.ids.push_back(uint8_t(id));
    }
  }

  // An embedded control's record names its window class and style: only the
  // kinds of control a host inserts are made, with the style a host could
  // give them.
  int ControlFromRecord(int32_t width, int32_t height) {
    if (pict_.size() < 68) return 0;
    char className[61] = "";
    memcpy(className, pict_.data(), 60);
    uint32_t style = 0, controlId = 0;
    memcpy(&style, pict_.data() + 60, 4);
    memcpy(&controlId, pict_.data() + 64, 4);
    bool known = false;
    for (const char* c : {"Edit", "Button", "ComboBox", "ListBox"}) known = known || SameText1252(className, c);
    if (!known) return 0;
    const int id = WrxInsertControl(w_->hwnd, className, style, width, height, pictAlign_, int(controlId & 0xFFFF), 0);
    return id > 0 && id < WRX_MAXFONTS ? id : 0;
  }

  // One stylesheet entry ended: it becomes an item of the window's style
  // sheet, or names one the window has ("Normal", the same name).
  void EndStyle() {
    while (!styleName_.empty() && styleName_.back() == ' ') styleName_.pop_back();
    const std::string name = styleName_;
    const int32_t number = styleNumber_, kind = styleKind_;
    styleName_.clear();
    styleNumber_ = 0, styleKind_ = wrxstyle::kParaStyle;
    if (name.empty()) return;
    const GroupState& g = Top();
    const bool para = kind == wrxstyle::kParaStyle;
    int id = para && number == 0 ? 0 : wrxstyle::FindByName(w_->styles, name.c_str());
    if (id < 0 && !styleTableFull_) {
      id = NewStyleSlot(w_);
      if (id < 0) styleTableFull_ = true;
    }
    if (id >= 2) {
      wrxstyle::WrxStyle s{};
      s.inUse = 1;
      wrxstyle::SetName(s, name.c_str());
      s.kind = kind;
      const auto face = g.chars.font >= 0 ? faces_.find(g.chars.font) : faces_.end();
      if (face != faces_.end()) strncpy(s.face, face->second.c_str(), 30);
      s.pointSize = g.chars.halfPoints > 0 ? std::clamp(g.chars.halfPoints / 2, 1, 1638) : 0;
      s.style = int32_t(g.chars.style) & ~wrxstyle::kNotStyleBits;
      s.textColor = g.chars.colour > 0 && size_t(g.chars.colour) < colours_.size()
                        ? int32_t(colours_[size_t(g.chars.colour)])
                        : 0;
      s.backColor = int32_t(w_->backColor);
      if (para) {
        s.leftIndent = g.para.leftIndent, s.rightIndent = g.para.rightIndent, s.firstIndent = g.para.firstIndent;
        s.flags = g.para.flags & ~wrxstyle::kNotStyleFlags;
        s.shading = g.para.shading;
        s.spaceBefore = g.para.spaceBefore, s.spaceAfter = g.para.spaceAfter, s.lineSpacing = g.para.lineSpacing;
      }
      s.marker = para ? 0 : 1;
      s.rtfNumber = number;
      PutStyle(w_, id, s);
    }
    if (id >= 0) (para ? paraStyles_ : charStyles_)[number] = id;
  }

  // A page-number field's result takes the page-number kind; other fields
  // keep their result as text.
  void EndFieldInstruction() {
    const std::string inst = fieldInst_;
    fieldInst_.clear();
    const size_t from = inst.find_first_not_of(' ');
    const size_t to = from == std::string::npos ? from : inst.find_first_of(" \\", from);
    const std::string word = from == std::string::npos ? std::string() : inst.substr(from, to - from);
    if (stack_.size() < 3) return;
    GroupState& field = stack_[stack_.size() - 2];
    if (SameText1252(word.c_str(), "PAGE")) {
      field.chars.kind = 1;
    } else if (SameText1252(word.c_str(), "SYMBOL")) {
      Symbol(field, to == std::string::npos ? std::string() : inst.substr(to));
    } else if (SameText1252(word.c_str(), "EQ")) {
      Equation(field, to == std::string::npos ? std::string() : inst.substr(to));
    } else if (SameText1252(word.c_str(), "INCLUDEPICTURE")) {
      IncludePicture(field, to == std::string::npos ? std::string() : inst.substr(to));
    }
  }

  // EQ \X(text): the text is equation text (style 0x2000); an equation of
  // another form keeps the field's result.
  void Equation(GroupState& field, const std::string& args) {
    size_t at = std::string::npos;
    for (size_t k = 0; k + 2 < args.size() && at == std::string::npos; ++k)
      if (args[k] == '\\' && (args[k + 1] == 'X' || args[k + 1] == 'x') && args[k + 2] == '(') at = k + 3;
    if (at == std::string::npos) return;
    size_t end = args.find_last_not_of(' ');
    if (end == std::string::npos || end < at) return;
    if (args[end] == ')') --end;
    field.skipResult = true;
    GroupState saved = Top();
    Top().chars = field.chars;
    Top().chars.style |= 0x2000;
    for (size_t k = at; k <= end && end != std::string::npos && k < args.size(); ++k)
      if (uint8_t(args[k]) >= ' ') Emit(uint8_t(args[k]));
    Top() = saved;
  }

  // INCLUDEPICTURE "file": the picture, linked to its file. Only a whole
  // document names files to load, and only a BMP or metafile on a local
  // drive; otherwise the field's result stays.
  void IncludePicture(GroupState& field, const std::string& args) {
    if (insert_) return;
    size_t from = args.find_first_not_of(' ');
    if (from == std::string::npos) return;
    std::string name;
    const bool quoted = args[from] == '"';
    if (quoted) ++from;
    for (size_t k = from; k < args.size(); ++k) {
      const char c = args[k];
      if (quoted ? c == '"' : c == ' ') break;
      // The field doubles each backslash of a path.
      if (c == '\\' && k + 1 < args.size() && args[k + 1] == '\\') ++k;
      name.push_back(c);
    }
    if (!IsLocalPictureFile(name)) return;
    const int id = WrxInsertPictureFile(w_->hwnd, name.c_str(), 0, 0, 0);
    if (id <= 0 || id >= WRX_MAXFONTS) return;
    field.skipResult = true;
    Paragraph& p = Current();
    p.text.push_back('_');
    p.ids.push_back(uint8_t(id));
  }

  // A path on a drive letter, with no device name in it, to a .bmp or .wmf.
  static bool IsLocalPictureFile(const std::string& name) {
    if (name.size() < 8 || name.size() >= MAX_PATH) return false;
    if (!isalpha(uint8_t(name[0])) || name[1] != ':' || name[2] != '\\') return false;
    std::string lower;
    for (char c : name) {
      if (uint8_t(c) < ' ' || strchr("<>|?*\"", c) || (c == ':' && lower.size() != 1)) return false;
      lower.push_back(LowerChar1252(c));
    }
    const std::string ext = lower.substr(lower.size() - 4);
    if (ext != ".bmp" && ext != ".wmf") return false;
    // Each part's name before its first dot must not be a device.
    for (size_t start = 3; start < lower.size();) {
      size_t end = lower.find('\\', start);
      if (end == std::string::npos) end = lower.size();
      std::string base = lower.substr(start, end - start);
      base = base.substr(0, base.find('.'));
      while (!base.empty() && base.back() == ' ') base.pop_back();
      static const char* const kDevices[] = {"con", "prn", "aux", "nul", "clock$", "conin$", "conout$"};
      for (const char* d : kDevices)
        if (base == d) return false;
      if (base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
          isdigit(uint8_t(base[3])))
        return false;
      start = end + 1;
    }
    return true;
  }

  // SYMBOL n [\f "face"] [\s points]: character n in that face ("Symbol"
  // when none); 183 is the bullet of the text's own font. A code outside
  // 1..255 leaves the field's result as it is.
  void Symbol(GroupState& field, const std::string& args) {
    char* end = nullptr;
    const long n = strtol(args.c_str(), &end, 10);
    if (end == args.c_str() || n < 1 || n > 255) return;
    field.skipResult = true;
    GroupState saved = Top();
    Top().chars = field.chars;
    if (n == 183) {
      Emit(149);
      Top() = saved;
      return;
    }
    std::string face = "Symbol";
    int32_t points = 0;
    for (size_t k = 0; k + 1 < args.size(); ++k) {
      if (args[k] != '\\') continue;
      size_t v = args.find_first_not_of(' ', k + 2);
      if (v == std::string::npos) break;
      if (args[k + 1] == 'f') {
        const bool quoted = args[v] == '"';
        if (quoted) ++v;
        const size_t e = args.find_first_of(quoted ? "\"" : " \\", v);
        const std::string named = args.substr(v, e == std::string::npos ? std::string::npos : e - v);
        if (!named.empty() && named.size() < 32) face = named;
      } else if (args[k + 1] == 's') {
        points = std::clamp(int32_t(atoi(args.c_str() + v)), 0, 1638);
      }
    }
    const CharProps& c = field.chars;
    const int32_t size = points > 0 ? points : c.halfPoints > 0 ? std::clamp(c.halfPoints / 2, 1, 1638) : w_->fonts[0].pointSize;
    const COLORREF colour =
        c.colour > 0 && size_t(c.colour) < colours_.size() ? colours_[size_t(c.colour)] : w_->fonts[0].textColor;
    const int id = FindOrAddFont(w_, w_->dc, -1, face.c_str(), size, c.style, colour, w_->fonts[0].backColor, 0, 0,
                                 c.charStyle, Top().para.styleId);
    EmitInFont(uint8_t(n), id);
    Top() = saved;
  }

  void Finish() {
    if (!paragraphs.empty() && paragraphs.back().para < 0) {
      const int32_t para = ParaId(WithTabs(Top()));
      for (size_t k = paragraphs.size(); k-- > 0 && paragraphs[k].para < 0;) paragraphs[k].para = para;
    }
    for (Paragraph& p : paragraphs)
      if (p.para < 0) p.para = 0;
  }

  static constexpr size_t kMaxReadSections = 100;
  WrxWindow* w_;
  rtf::Tokenizer in_;
  bool insert_ = false;
  wrxfmt::WrxSectionRecord docSection_{};  // what \sectd returns to
  bool sectionsFull_ = false;
  bool aborted_ = false;  // a destination could not be read: the read ends
  int32_t paper_[2] = {}, sectionPaper_[2] = {};
  std::vector<GroupState> stack_;
  wrxfmt::WrxParaRecord defaultPara_{};
  std::map<int32_t, std::string> faces_;
  std::vector<COLORREF> colours_;
  std::map<std::string, int> fontIds_;
  std::string fontName_;
  std::string fontAlt_;
  bool headerRead_ = false, footerRead_ = false;  // the current section's  // the entry's \falt name
  int32_t fontNumber_ = -1, defaultFont_ = 0;
  uint32_t pendingColour_ = 0;
  int32_t skipChars_ = 0;
  bool ignorable_ = false;
  bool tabsFull_ = false;
  bool paraBorder_ = false;  // the last border word was a paragraph's
  std::vector<uint8_t> pict_;
  int32_t pictW_ = 0, pictH_ = 0, pictAlign_ = 0, halfByte_ = -1;
  int32_t pictNativeW_ = 0, pictNativeH_ = 0;  // \picw, \pich
  int32_t pictScaleX_ = 100, pictScaleY_ = 100;  // per cent
  int32_t pictMapMode_ = 8;                     // of a metafile: 7 isotropic, else anisotropic
  std::string numberText_;     // a \pntext number waiting for its paragraph
  size_t numberingDepth_ = 0;  // the stack depth of the \pn group being read
  wrxpara::ListForm listForm_;  // of the \pn group being read
  bool listNumbered_ = false;
  // The object being read: the depth of its group (0 none), its kind (1
  // embedded, 2 linked), its data and its result picture.
  size_t objectDepth_ = 0;
  int32_t objectKind_ = 0, objectPicture_ = 0, objectHalf_ = -1;
  std::vector<uint8_t> objectData_;
  enum PictureKind { kDibPicture, kMetafilePicture, kControlPicture } pictKind_ = kMetafilePicture;
  size_t pictDepth_ = 0;
  bool ended_ = false;
  struct LastFont {
    int32_t number = 0, halfPoints = 0;
    DWORD style = 0;
    int32_t colour = 0, charStyle = 0, paraStyle = 0;
    size_t facesSeen = 0, coloursSeen = 0;
    int id = -1;
    int32_t kind = 0;
    int32_t back = 0;
  } lastFont_;
  size_t tablesGeneration_ = 0;
  struct QuickFontKey {
    int32_t number, halfPoints;
    DWORD style;
    int32_t colour, back, charStyle, paraStyle, kind, basePoints;
    COLORREF baseText, baseBack;
    bool operator==(const QuickFontKey& o) const {
      return number == o.number && halfPoints == o.halfPoints && style == o.style && colour == o.colour &&
             back == o.back && charStyle == o.charStyle && paraStyle == o.paraStyle && kind == o.kind &&
             basePoints == o.basePoints && baseText == o.baseText && baseBack == o.baseBack;
    }
  };
  struct QuickFontHash {
    size_t operator()(const QuickFontKey& k) const {
      uint64_t h = 1469598103934665603ull;
      const int32_t words[] = {k.number, k.halfPoints, int32_t(k.style), k.colour,    k.back,         k.charStyle,
                               k.paraStyle, k.kind,    k.basePoints,     int32_t(k.baseText), int32_t(k.baseBack)};
      for (int32_t v : words) h = (h ^ uint32_t(v)) * 1099511628211ull;
      return size_t(h ^ (h >> 29));
    }
  };
  std::unordered_map<QuickFontKey, int, QuickFontHash> quickFonts_;
  std::string fieldInst_;
  std::string styleName_;
  int32_t styleNumber_ = 0, styleKind_ = wrxstyle::kParaStyle;
  bool styleTableFull_ = false;
  std::map<int32_t, int> paraStyles_, charStyles_;  // the document's numbers to the window's items
  RtfTables tables_{w_, &colours_};
};

// Text left of the margin would be cut off at the window's edge: when
// paragraphs outside tables reach left of it, they all move right by the
// deepest amount. A whole document takes that amount off its sections' left
// margins, so the page looks as written; an insertion leaves the margins.
void RemoveNegativeIndents(WrxWindow* w, std::vector<Paragraph>& paragraphs, bool wholeDocument) {
  int32_t deepest = 0;
  for (const Paragraph& p : paragraphs) {
    if (p.cell || p.para < 0 || size_t(p.para) >= w->paras.size()) continue;
    const wrxfmt::WrxParaRecord& r = w->paras[size_t(p.para)];
    deepest = std::max({deepest, -r.leftIndent, -(r.leftIndent + r.firstIndent)});
  }
  if (deepest <= 0) return;
  std::map<int32_t, int32_t> moved;
  for (Paragraph& p : paragraphs) {
    if (p.cell || p.para < 0 || size_t(p.para) >= w->paras.size()) continue;
    auto it = moved.find(p.para);
    if (it == moved.end()) {
      wrxfmt::WrxParaRecord r = w->paras[size_t(p.para)];
      r.leftIndent = std::min(r.leftIndent + deepest, 31680);
      int32_t id = -1;
      for (size_t k = 0; k < w->paras.size() && id < 0; ++k)
        if (!memcmp(&w->paras[k], &r, sizeof r)) id = int32_t(k);
      if (id < 0 && w->paras.size() < 30000) {
        w->paras.push_back(r);
        id = int32_t(w->paras.size() - 1);
      }
      it = moved.emplace(p.para, id < 0 ? p.para : id).first;
    }
    p.para = it->second;
  }
  if (!wholeDocument) return;
  for (wrxfmt::WrxSectionRecord& s : w->sections)
    s.leftMargin = std::max(0.0f, s.leftMargin - float(deepest) / 1440.0f);
  w->sectionsStale = 1;
}

// The window numbers its sections by the breaks that end them and gives the
// text after the last break section 0. Columns narrower than 360 twips on an
// upright or lying Letter page are not kept.
void KeepSections(WrxWindow* w, const std::vector<ReadSection>& read) {
  w->sections.assign(read.size(), wrxfmt::WrxSectionRecord{});
  for (size_t k = 0; k < read.size(); ++k) {
    wrxfmt::WrxSectionRecord r = read[k].record;
    r.inUse = 1;
    r.firstLine = 0, r.lastLine = 0;
    if (r.orientation != 2) r.orientation = 1;
    const float page = r.orientation == 2 ? 11.0f : 8.5f;
    const float text = std::max(0.0f, page - r.leftMargin - r.rightMargin);
    while (r.columns > 1 && (text - r.columnSpace * float(r.columns - 1)) / float(r.columns) < 0.25f) --r.columns;
    w->sections[k + 1 == read.size() ? 0 : k + 1] = r;
  }
  w->sectionPages.clear();
  w->sectionsStale = 1;
}

// The document's paper becomes the window's: the printer's, when the window
// has one; else the page view and a later save follow it all the same, so a
// document opened without a printer keeps its paper.
void KeepPaper(WrxWindow* w, int32_t width, int32_t height) {
  const wrxsect::Paper paper = wrxsect::PaperFromTwips(width, height);
  if (w->printerAvailable) {
    // The printer turns the sheet for the section at the cursor, the first.
    const int32_t first = SectionAtLine(w, 0);
    const int32_t orientation =
        first >= 0 && size_t(first) < w->sections.size() && w->sections[size_t(first)].orientation == 2 ? 2 : 1;
    WrxSetPaper(w->hwnd, paper.code, paper.width, paper.height, orientation, 0);
    return;
  }
  w->paperSize = paper.code;
  w->paperWidth = float(paper.width) / 1440.0f;
  w->paperHeight = float(paper.height) / 1440.0f;
  SetSectionPageSizes(w);
}

// The break lines name the sections they end (lines are the paragraphs).
void MarkSectionBreaks(WrxWindow* w, const std::vector<ReadSection>& read) {
  for (size_t k = 0; k + 1 < read.size(); ++k) {
    const int32_t line = read[k].breakLine;
    if (line < 0 || line >= w->lineCount || !AllocLineInfo(w, line)) continue;
    w->lines[line]->info->flags |= LI_SECTBREAK;
    w->lines[line]->info->section = int32_t(k + 1);
  }
  w->sectionsStale = 1;
  RecalcSections(w);
}

void SetFrameWord(wrxfmt::WrxFrameRecord& r, int word, int32_t value) { memcpy(r.bytes + 4 * word, &value, 4); }

// A frame record for positioned paragraphs: x from the margin (or the
// page's edge), y from the top margin, in twips. A frame without a width
// takes the text's width right of x, at least 360 twips; a right or centred
// frame is placed in the text's width. -1 when the table is full.
int32_t MakeFrame(WrxWindow* w, const FrameProps& f) {
  const int slot = GetParaFrameSlot(w);
  if (slot <= 0) return -1;
  const wrxfmt::WrxSectionRecord s = w->sections.empty() ? wrxfmt::WrxSectionRecord{} : w->sections[0];
  const int32_t text = std::max<int32_t>(360, int32_t((w->paperWidth - s.leftMargin - s.rightMargin) * 1440.0f));
  int32_t x = f.x;
  const int32_t width = f.width > 0 ? f.width : std::max(360, text - x);
  if (f.right) x = std::max(0, text - width);
  if (f.centre) x = std::max(0, (text - width) / 2);
  wrxfmt::WrxFrameRecord& r = w->frames[size_t(slot)];
  r = wrxfmt::WrxFrameRecord{};
  SetFrameWord(r, 0, 1);
  SetFrameWord(r, 1, x);
  SetFrameWord(r, 2, f.y);
  SetFrameWord(r, 3, f.y);
  SetFrameWord(r, 4, width);
  SetFrameWord(r, 6, f.height);
  SetFrameWord(r, 7, f.height);
  SetFrameWord(r, 8, f.distance);
  SetFrameWord(r, 10, f.fromPage ? 1 : 0);
  return slot;
}

// Puts paragraphs into lines at `line` (replacing nothing), for a window
// without word wrap the paragraph ends taken off. Consecutive paragraphs
// with the same frame words share one frame.
// A drawing object's frame record; -1 when the table is full.
int32_t MakeObjectFrame(WrxWindow* w, const DrawObject& o) {
  const int slot = GetParaFrameSlot(w);
  if (slot <= 0) return -1;
  // Measured from the page's edge, x is made to count from the margin.
  const float left = w->sections.empty() ? 0.0f : w->sections[0].leftMargin;
  const int32_t x = o.fromPage ? o.x - int32_t(std::lround(double(left) * 1440.0)) : o.x;
  const int32_t kind = o.kind == 1 ? 0x80 : o.kind == 2 ? 0x200 : 0x100;
  const int32_t flags = kind | (o.yBase == 1 ? 0x20 : o.yBase == 2 ? 0x40 : 0) |
                        (o.outline ? 0x400 : 0) | (o.outline == 2 ? 0x800 : 0);
  wrxfmt::WrxFrameRecord& r = w->frames[size_t(slot)];
  r = wrxfmt::WrxFrameRecord{};
  SetFrameWord(r, 0, 1);
  SetFrameWord(r, 1, x);
  SetFrameWord(r, 2, o.placed ? o.pageY : o.y);
  SetFrameWord(r, 3, o.y);
  SetFrameWord(r, 4, o.width);
  SetFrameWord(r, 5, std::max(40, o.margin));
  SetFrameWord(r, 6, o.height);
  SetFrameWord(r, 7, o.height);
  SetFrameWord(r, 8, 180);
  SetFrameWord(r, 10, flags);
  SetFrameWord(r, 12, o.kind == 3 ? o.direction : 0);
  SetFrameWord(r, 13, int32_t(o.fillColour));
  SetFrameWord(r, 14, o.fillPattern);
  SetFrameWord(r, 15, o.outlineWidth);
  SetFrameWord(r, 17, int32_t(o.outlineColour));
  return slot;
}

// The paragraphs' texts and ids are handed over as their lines are made, so
// the lines take the memory the paragraphs give back.
int PlaceLines(WrxWindow* w, int32_t line, std::vector<Paragraph>& paragraphs,
               const std::vector<DrawObject>& objects) {
  const int32_t count = int32_t(paragraphs.size());
  if (count == 0) return 1;
  if (!ExpandLineArray(w, w->lineCount + count)) return WrxErrorBox(w, 86, "RtfRead");
  if (!ShiftLines(w, line, count, 'B')) return WrxErrorBox(w, 86, "RtfRead");
  int32_t frame = 0;
  for (int32_t k = 0; k < count; ++k) {
    Paragraph& p = paragraphs[size_t(k)];
    std::string text = std::move(p.text);
    std::vector<uint8_t> ids = std::move(p.ids);
    if (!w->arg.wordWrap && !text.empty() && uint8_t(text.back()) == w->paraEnd) {
      text.pop_back();
      ids.pop_back();
    }
    ids.push_back(0);
    SetWrxLine(w->hwnd, line + k, text.c_str(), ids.data());
    w->lines[line + k]->para = p.para;
    w->lines[line + k]->cell = p.cell;
    if (p.object >= 0 && size_t(p.object) < objects.size() && objects[size_t(p.object)].kind && !p.cell) {
      // The lines of one object share its frame.
      if (!(k > 0 && paragraphs[size_t(k - 1)].object == p.object && frame > 0))
        frame = MakeObjectFrame(w, objects[size_t(p.object)]);
      w->lines[line + k]->frame = std::max(0, frame);
    } else if (p.frame.set && !p.cell) {
      if (!(k > 0 && paragraphs[size_t(k - 1)].frame == p.frame && paragraphs[size_t(k - 1)].object < 0 &&
            frame > 0))
        frame = MakeFrame(w, p.frame);
      w->lines[line + k]->frame = std::max(0, frame);
    }
    SetLineFlagsFromText(w, line + k);
  }
  return 1;
}

}  // namespace

int RtfRead(WrxWindow* w, int mode, const uint8_t* data, size_t size) {
  {
    // Only a document that starts as RTF replaces the window's.
    rtf::Tokenizer probe(data, size);
    if (probe.Next().kind != rtf::TokenKind::kGroupOpen) return 0;
    const rtf::Token first = probe.Next();
    if (first.kind != rtf::TokenKind::kControl || first.word != "rtf") return 0;
  }
  if (mode != 2) ResetWrxDocument(w);
  Reader reader(w, data, size, mode == 2);
  if (!reader.Read()) return 0;
  if (mode != 2) KeepSections(w, reader.sections);
  RemoveNegativeIndents(w, reader.paragraphs, mode != 2);
  if (mode != 2) {
    if (!PlaceLines(w, 0, reader.paragraphs, reader.drawObjects)) return 0;
    // The empty line the reset left goes when the document brought lines.
    if (w->lineCount > 1 && reader.paragraphs.size() > 0 && w->lines[w->lineCount - 1]->length == 0)
      ShiftLines(w, w->lineCount - 1, 1, 'D');
    MarkSectionBreaks(w, reader.sections);
    FinishRtfTables(w);
    w->curLine = w->curCol = w->firstLine = 0;
    // A document that names no paper is on Letter, as RTF has it; with a
    // printer the printer's paper stays.
    int32_t width = 12240, height = 15840;
    if (reader.Paper(&width, &height) || !w->printerAvailable) KeepPaper(w, width, height);
    w->modified = 0;
    return 1;
  }
  // Insert: the cursor's line is split and the paragraphs go between.
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  const WrxLine* l = w->lines[line];
  const int32_t col = std::clamp(w->curCol, 0, l->length);
  std::string head(l->text ? l->text : "", size_t(col)), tail(l->text ? l->text + col : "", size_t(l->length - col));
  std::vector<uint8_t> headIds, tailIds;
  for (int32_t k = 0; k < l->length; ++k) (k < col ? headIds : tailIds).push_back(uint8_t(GetCharFont(w, line, k)));
  std::vector<Paragraph> lines = std::move(reader.paragraphs);
  if (lines.empty()) return 1;
  lines.front().text.insert(0, head);
  lines.front().ids.insert(lines.front().ids.begin(), headIds.begin(), headIds.end());
  Paragraph& last = lines.back();
  const bool lastEnded = !last.text.empty() && uint8_t(last.text.back()) == w->paraEnd;
  int32_t endLine = line + int32_t(lines.size()) - 1;
  int32_t endCol = int32_t(last.text.size());
  if (!tail.empty()) {
    if (lastEnded) {
      lines.push_back(Paragraph{tail, tailIds, l->para, 0, FrameProps{}, -1});
    } else {
      last.text += tail;
      last.ids.insert(last.ids.end(), tailIds.begin(), tailIds.end());
    }
  }
  if (lastEnded) ++endLine, endCol = 0;
  if (!PlaceLines(w, line, lines, reader.drawObjects)) return 0;
  ShiftLines(w, line + int32_t(lines.size()), 1, 'D');  // the line that was split
  FinishRtfTables(w);
  ++w->modified;
  w->curLine = std::min(endLine, w->lineCount - 1);
  w->curCol = std::min(endCol, w->lines[w->curLine]->length);
  return 1;
}

int InsertWrxRtf(HWND hwnd, const char* buffer, long size, long line, int col, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !buffer) return 0;
  w->curLine = int32_t(std::clamp<long>(line, 0, w->lineCount - 1));
  w->curCol = std::clamp(col, 0, w->lines[w->curLine]->length);
  const size_t bytes = size < 0 ? strlen(buffer) : size_t(size);
  const int32_t first = w->curLine;
  const long startAbs = RowColToAbs(w, w->curLine, w->curCol);
  if (!RtfRead(w, 2, reinterpret_cast<const uint8_t*>(buffer), bytes)) return 0;
  if (w->arg.wordWrap) WordWrap(w, std::max(0, first - 1), w->curLine - first + 2);
  // One undo step takes the inserted range out again.
  const long endAbs = RowColToAbs(w, w->curLine, w->curCol) - 1;
  if (endAbs >= startAbs && SaveUndo(w, first, 0, first, 0, 'I') && !w->undoBusy && !w->undo.empty()) {
    w->undo.back().start = startAbs;
    w->undo.back().end = endAbs;
  }
  w->curRow = w->curLine - w->firstLine;
  if (repaint) {
    w->paintScope = 3;
    PaintWrx(w);
  }
  return 1;
}
