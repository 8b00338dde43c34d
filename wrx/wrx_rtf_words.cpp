// The RTF reader's words: the table of those it knows, and the character,
// section, paragraph, text and drawing-object words.
#include "wrx/wrx_rtf_reader.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace wrxrtfread {

// One entry of the word table: the word's text without its backslash, and the id the reader
// switches on.
struct WordRow {
  const char* word;
  Word id;
};

// Several words share one id where the reader treats them alike: the header and footer variants,
// the underline styles, the numbering formats and the section breaks that start a page.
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
    // Destinations written without \*: their text is a name or an entry,
    // never the document's.
    {"bkmkstart", W_SKIPDEST},
    {"bkmkend", W_SKIPDEST},
    {"xe", W_SKIPDEST},
    {"tc", W_SKIPDEST},
    {"txe", W_SKIPDEST},
    {"rxe", W_SKIPDEST},
    {"atnid", W_SKIPDEST},
    {"atnauthor", W_SKIPDEST},
    {"annotation", W_SKIPDEST},
    {"atrfstart", W_SKIPDEST},
    {"atrfend", W_SKIPDEST},
    {"template", W_SKIPDEST},
    {"nextfile", W_SKIPDEST},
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
    {"brdrs", W_BRDRS},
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
    {"pvmrg", W_PVMRG},
    {"pvpara", W_PVPARA},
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

// The map is built once, on the first call, from kWords. Matching is exact and case-sensitive, and
// unknown words give W_NONE.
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
  // ASCII and the range 160 to 255 keep their value. Only the code points in the table below map
  // into 128 to 159, and any other value gives 0.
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

namespace {

// a * b / c rounded to the nearest, as MulDiv gives it (all positive here).
int32_t RoundedShare(int32_t a, int32_t b, int32_t c) { return int32_t((int64_t(a) * b + c / 2) / c); }

// Adds a stop in order of position, as the wrap reads them; one of the same
// position and kind is there already.
void AddTabStop(TabSet& tabs, int32_t position) {
  // The kind and leader set by the tab kind and leader words apply to this stop only. They are
  // read and cleared before any check, so a refused stop still uses them up.
  const int32_t kind = tabs.nextKind;
  const uint8_t leader = tabs.nextLeader;
  tabs.nextKind = 0, tabs.nextLeader = 0;
  // There are at most 20 stops, and positions must lie from 1 to 31680 twips.
  if (tabs.count >= 20 || position <= 0 || position > 31680) return;
  int32_t at = tabs.count;
  for (int32_t k = 0; k < tabs.count; ++k) {
    if (tabs.positions[k] == position && tabs.kinds[k] == kind) return;
    // at becomes the first stop to the right of the new one. With stops 720 and 2880 and a new
    // stop at 1440, at is 1, and the loop below moves 2880 to index 2.
    if (tabs.positions[k] > position && at == tabs.count) at = k;
  }
  for (int32_t k = tabs.count; k > at; --k) {
    tabs.positions[k] = tabs.positions[k - 1];
    tabs.kinds[k] = tabs.kinds[k - 1];
    tabs.leaders[k] = tabs.leaders[k - 1];
  }
  tabs.positions[at] = position, tabs.kinds[at] = kind, tabs.leaders[at] = leader;
  ++tabs.count;
}

}  // namespace

// Sets or clears the given bits in the group's character style, leaving the other bits as they
// are.
void Reader::SetStyle(GroupState& g, DWORD bits, bool set) {
  g.chars.style = set ? (g.chars.style | bits) : (g.chars.style & ~bits);
}

// Applies a character-formatting word to the group's properties. A toggle word with no number, or
// with a nonzero one, turns the style on; a number of 0, as in \b0, turns it off.
bool Reader::CharacterWord(GroupState& g, Word word, const rtf::Token& t) {
  const int32_t p = t.param;
  const bool on = !t.hasParam || p != 0;
  switch (word) {
    // fs is in half points and is bounded from 2 to 3276.
    case W_FS: g.chars.halfPoints = std::clamp(p, 2, 3276); return true;
    case W_B: SetStyle(g, 2, on); return true;
    case W_I: SetStyle(g, 4, on); return true;
    case W_UL: SetStyle(g, 1, on); return true;
    // ulnone clears both the bit set by ul and the one set by uldb.
    case W_ULNONE: SetStyle(g, 1 | 0x100, false); return true;
    case W_STRIKE: SetStyle(g, 8, on); return true;
    case W_V: SetStyle(g, 64, on); return true;
    // Superscript and subscript exclude each other: setting one clears the other.
    case W_SUPER: SetStyle(g, 16, true), SetStyle(g, 32, false); return true;
    case W_SUB: SetStyle(g, 32, true), SetStyle(g, 16, false); return true;
    case W_NOSUPERSUB: SetStyle(g, 16 | 32, false); return true;
    case W_PLAIN: {
      // A footnote's mark, text and number stay what they are.
      const DWORD notes = g.chars.style & 0x1C00;
      // The properties are rebuilt from fixed values, keeping only the unicode skip count, the
      // kind and the footnote bits saved above.
      g.chars = CharProps{-1, 0, notes, 0, g.chars.unicodeSkip, 1, g.chars.kind};
      return true;
    }
    // A number beyond the colour table's 200 is ignored.
    case W_CF:
      // cf with no number selects colour 0, and a number out of range leaves the colour as it was;
      // cb works the same way for the background.
      if (!t.hasParam || (p >= 0 && p < 200)) g.chars.colour = t.hasParam ? p : 0;
      return true;
    case W_CB:
      if (!t.hasParam || (p >= 0 && p < 200)) g.chars.back = t.hasParam ? p : 0;
      return true;
    // dn and up use the same two bits as sub and super; the offset they give is not kept.
    case W_DN: SetStyle(g, 32, on), SetStyle(g, 16, false); return true;
    case W_UP: SetStyle(g, 16, on), SetStyle(g, 32, false); return true;
    case W_UC: g.chars.unicodeSkip = std::clamp(p, 0, 10); return true;
    case W_ULDB: SetStyle(g, 0x100, on); return true;
    case W_PROTECT: SetStyle(g, 0x200, on); return true;
    default: return false;
  }
}

// Applies page and section words to the current section record, turning twips into inches at 1440
// per inch; for example, margl1800 gives 1.25. Document margins and landscape also go into
// docSection_, which sectd copies back, so a section reset returns to the document's settings.
bool Reader::SectionWord(Word word, int32_t p) {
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
      // A reset gives one column, half an inch of column space, and a break that starts a new
      // page.
      s.columns = 1, s.columnSpace = 0.5f, s.continuous = 0;
      // Any orientation other than landscape falls back to 1.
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
    // Section paper sizes are kept apart from the document's; all four are bounded from 0 to 63360
    // twips.
    case W_PGWSXN: sectionPaper_[0] = std::clamp(p, 0, 31680 * 2); return true;
    case W_PGHSXN: sectionPaper_[1] = std::clamp(p, 0, 31680 * 2); return true;
    default: return false;
  }
}

// Section words are tried first. The remaining words set the group's paragraph, tab, border and
// frame properties, and false comes back for words that are none of these.
bool Reader::ParagraphWord(GroupState& g, Word word, const rtf::Token& t) {
  const int32_t p = t.param;
  if (SectionWord(word, p)) return true;
  switch (word) {
    // pard resets the paragraph to defaultPara_, clears the tabs and frame and ends the
    // paragraph-border state, but keeps the header and footer flags.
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
    // These set the kind of the next tx stop only, because AddTabStop clears it.
    case W_TQR: g.tabs.nextKind = 1; return true;
    case W_TQC: g.tabs.nextKind = 2; return true;
    case W_TQDEC: g.tabs.nextKind = 3; return true;
    case W_TX: AddTabStop(g.tabs, t.param); return true;
    // The four alignment words replace one another.
    case W_QL: g.para.flags = (g.para.flags & ~(PF_CENTRED | PF_RIGHT | PF_JUSTIFIED)) | PF_LEFT; return true;
    case W_QC: g.para.flags = (g.para.flags & ~(PF_RIGHT | PF_JUSTIFIED | PF_LEFT)) | PF_CENTRED; return true;
    case W_QR: g.para.flags = (g.para.flags & ~(PF_CENTRED | PF_JUSTIFIED | PF_LEFT)) | PF_RIGHT; return true;
    case W_QJ: g.para.flags = (g.para.flags & ~(PF_CENTRED | PF_RIGHT | PF_LEFT)) | PF_JUSTIFIED; return true;
    case W_LI: g.para.leftIndent = std::clamp(p, -31680, 31680); return true;
    case W_RI: g.para.rightIndent = std::clamp(p, -31680, 31680); return true;
    case W_FI: g.para.firstIndent = std::clamp(p, -31680, 31680); return true;
    case W_SB: g.para.spaceBefore = std::clamp(p, 0, 31680); return true;
    case W_SA: g.para.spaceAfter = std::clamp(p, 0, 31680); return true;
    case W_SL:
      // 1 (or no number) is single spacing.
      g.para.lineSpacing = !t.hasParam || p == 1 ? 0 : std::clamp(p, -31680, 31680);
      // An explicit sl cancels double spacing that slmult set earlier.
      g.para.flags &= ~PF_DOUBLESPACE;
      return true;
    // Each border word also sets paraBorder_, so a later brdrdb, brdrw or brdrth knows that a
    // paragraph border is being described; pard clears it.
    case W_BOX: g.para.flags |= PF_BORDERSIDES, paraBorder_ = true; return true;
    case W_BRDRT: g.para.flags |= PF_BORDERTOP, paraBorder_ = true; return true;
    case W_BRDRB: g.para.flags |= PF_BORDERBOTTOM, paraBorder_ = true; return true;
    case W_BRDRL: g.para.flags |= PF_BORDERLEFT, paraBorder_ = true; return true;
    case W_BRDRR: g.para.flags |= PF_BORDERRIGHT, paraBorder_ = true; return true;
    case W_BRDRDB:
      // brdrdb and brdrth give the table reader a width of 50, which applies only when a row or
      // cell border word came last.
      tables_.Word("brdrw", true, 50);  // of a cell's or row's side being read
      if (paraBorder_) g.para.flags |= PF_BORDERDOUBLE;
      return true;
    case W_BRDRW:
      tables_.Word("brdrw", t.hasParam, p);
      // A width above 20 twips makes a paragraph border thick.
      if (paraBorder_ && p > 20) g.para.flags |= PF_BORDERTHICK;
      return true;
    // The sides chosen are single unless brdrdb or a width says otherwise.
    case W_BRDRS: return true;
    // Shading is in hundredths of a percent, from 0 to 10000.
    case W_SHADING: g.para.shading = std::clamp(p, 0, 10000); return true;
    case W_BRDRTH:
      tables_.Word("brdrw", true, 50);
      if (paraBorder_) g.para.flags |= PF_BORDERTHICK;
      return true;
    case W_BRSP: g.borderSpace = std::clamp(p, 0, 31680); return true;
    // Frame words; a paragraph in a table row takes none.
    case W_PHPG: g.frame.fromPage = true; return true;
    case W_PHMRG: g.frame.fromPage = false; return true;
    case W_PVPG: g.frame.yBase = 1; return true;
    case W_PVMRG: g.frame.yBase = 2; return true;
    case W_PVPARA: g.frame.yBase = 0; return true;
    // An explicit x position cancels right and centre alignment of the frame.
    case W_POSX: g.frame.x = std::clamp(p, -31680, 31680), g.frame.right = g.frame.centre = false; return true;
    case W_POSY: g.frame.y = std::clamp(p, -31680, 31680); return true;
    case W_POSYT: g.frame.y = 0; return true;
    case W_POSXR: g.frame.right = true, g.frame.centre = false; return true;
    case W_POSXC: g.frame.centre = true, g.frame.right = false; return true;
    // Only absw and absh mark the frame as set; position words alone do not. Both are ignored when
    // g.para.cellWord is set.
    case W_ABSW:
      if (!g.para.cellWord) g.frame.width = std::clamp(p, 0, 31680), g.frame.set = true;
      return true;
    case W_ABSH:
      // The sign of absh is dropped. Bounding the value at -31680 before abs keeps abs from
      // overflowing.
      if (!g.para.cellWord) g.frame.height = std::min(std::abs(std::max(p, -31680)), 31680), g.frame.set = true;
      return true;
    case W_DFRMTXTX: g.frame.distance = std::min(std::abs(std::max(p, -31680)), 31680); return true;
    // The low byte of the colour entry sets the shading: 0 gives 10000, 255 gives 0, and 128 gives
    // (127 * 10000 + 127) / 255 = 4980.
    case W_CBPAT:
      // The paler the colour, the lighter the shading.
      if (p >= 0 && size_t(p) < colours_.size())
        g.para.shading = RoundedShare(255 - int32_t(colours_[size_t(p)] & 0xFF), 10000, 255);
      return true;
    case W_KEEP: g.para.flags |= PF_KEEP; return true;
    case W_KEEPN: g.para.flags |= PF_KEEPNEXT; return true;
    // Leaders, like kinds, apply only to the next tx stop.
    case W_TLDOT: g.tabs.nextLeader = 1; return true;
    case W_TLHYPH: g.tabs.nextLeader = 2; return true;
    case W_TLUL: g.tabs.nextLeader = 4; return true;
    case W_SLMULT:
      // sl480 followed by slmult1 becomes the double-spacing flag with lineSpacing 0. Any other
      // combination keeps lineSpacing as it was read.
      if (p == 1 && g.para.lineSpacing == 480) g.para.flags |= PF_DOUBLESPACE, g.para.lineSpacing = 0;
      return true;
    default: return false;
  }
}

// Turns text-level words into bytes or line ends: paragraph, cell, row, page, section and column
// ends, Unicode characters, and the punctuation words, which each emit a fixed byte.
void Reader::TextWord(GroupState& g, Word word, const rtf::Token& t) {
  const int32_t p = t.param;
  switch (word) {
    case W_PAR:
      // A footnote's text stays in its line.
      if (g.noteBits & 0x800) return Emit(' ');
      EndParagraph(w_->paraEnd);
      return;
    case W_TAB: Emit(WRX_TAB); return;  // also in a table cell: only \cell ends one
    // Outside a row, \cell is read as a tab. A merged cell's text goes to MergedCellEnd for the
    // cell TextCell names, and no paragraph ends. Otherwise the current paragraph is tied to the
    // cell and ended with the window's cell-end byte. In both cases EndCell moves on afterwards.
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
      // With no row open, \row ends a plain paragraph. Otherwise a row-end marker line carries the
      // row's last cell, and FinishRtfTables later flags that line.
      const int32_t cell = tables_.EndRow();
      if (!cell) return EndParagraph(w_->paraEnd);
      MarkerLine(WRX_ROWEND);
      paragraphs.back().cell = cell;
      return;
    }
    case W_PAGE: MarkerLine(WRX_PAGEBREAK); return;
    case W_SECT:
      // While inserting, a section break is only a paragraph end. The same happens past
      // kMaxReadSections, after the error has been shown once.
      if (insert_) {
        EndParagraph(w_->paraEnd);
      } else if (sections.size() >= kMaxReadSections) {
        if (!sectionsFull_) WrxErrorBox(w_, 128, nullptr);
        sectionsFull_ = true;
        EndParagraph(w_->paraEnd);
      } else {
        // The marker line uses the default paragraph and becomes the last paragraph, whose index
        // is stored as the closing section's break line. Headers and footers may then be read
        // again for the new section.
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
    // A non-breaking space becomes WRX_LINEMARK, and an optional hyphen emits nothing.
    case W_NBSP: Emit(WRX_LINEMARK); return;
    case W_HYPHEN: Emit('-'); return;
    case W_OPTHYPHEN: return;
    default: return;
  }
}

// Handles every word whose id lies from W_DO to W_DPFILLPAT. \do starts a new object in a text
// group while there is room. The other words change the group's current object and are taken but
// ignored when the group has none.
bool Reader::DrawingWord(GroupState& g, Word word, const rtf::Token& t) {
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
  // twips bounds positions to 31680 either way, and component bounds a colour channel from 0 to
  // 255 for the colour words below.
  const uint32_t component = uint32_t(std::clamp(p, 0, 255));
  switch (word) {
    case W_DOBXPAGE: o.fromPage = true; break;
    case W_DOBXMARGIN: o.fromPage = false; break;
    case W_DOBYPAGE: o.yBase = 1; break;
    case W_DOBYPARA: o.yBase = 0; break;
    case W_DOBYMARGIN: o.yBase = 2; break;
    case W_DODHGT:
      // A fixed offset is subtracted in 64 bits so that it cannot overflow, the result is bounded,
      // and the object counts as placed.
      o.pageY = int32_t(std::clamp<int64_t>(int64_t(p) - 12288, -31680, 31680));
      o.placed = true;
      break;
    case W_DPTXBX: o.kind = 1; break;
    case W_DPTXBXMAR: o.margin = std::clamp(p, 0, 31680); break;
    case W_DPTXBXTEXT:
      // The box's text group opens only for an object already marked as a text box.
      if (o.kind == 1) g.opensBoxText = true;
      break;
    case W_DPLINE:
    case W_DPRECT:
      // Only the first kind word counts for an object.
      if (o.kind) break;
      o.kind = word == W_DPLINE ? 3 : 2;
      // The object's own paragraph is its anchor.
      EndParagraph(w_->paraEnd);
      break;
    case W_DPPTX:
      // At most two points are kept. dpptx stores x for the current point, and dppty stores y and
      // advances, so each x must come before its y. After the second point, size and direction
      // follow: (0,0) to (100,-50) gives width 100, height 50 and direction 3.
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
      // A text box sized by its frame words keeps that size over dpxsize and dpysize.
      if (!(o.kind == 1 && o.sized)) o.width = std::clamp(p, 0, 31680);
      break;
    case W_DPYSIZE:
      if (!(o.kind == 1 && o.sized)) o.height = std::clamp(p, 0, 31680);
      break;
    case W_DPLINESOLID: o.outline = 1; break;
    case W_DPLINEDOT: o.outline = 2; break;
    case W_DPLINEW: o.outlineWidth = std::clamp(p, 0, 31680); break;
    // Each channel word replaces one byte of the colour: red is the low byte, green the next and
    // blue the third.
    case W_DPLINECOR: o.outlineColour = (o.outlineColour & 0xFFFF00) | component; break;
    case W_DPLINECOG: o.outlineColour = (o.outlineColour & 0xFF00FF) | (component << 8); break;
    case W_DPLINECOB: o.outlineColour = (o.outlineColour & 0x00FFFF) | (component << 16); break;
    case W_DPFILLBGCR: o.fillColour = (o.fillColour & 0xFFFF00) | component; break;
    case W_DPFILLBGCG: o.fillColour = (o.fillColour & 0xFF00FF) | (component << 8); break;
    case W_DPFILLBGCB: o.fillColour = (o.fillColour & 0x00FFFF) | (component << 16); break;
    case W_DPFILLBGGRAY: {
      // Grey is a percentage, where 0 gives 255 in every channel and 100 gives 0; for example, 25
      // gives 255 - 63 = 192.
      const uint32_t grey = uint32_t(255 - std::clamp(p, 0, 100) * 255 / 100);
      o.fillColour = grey | (grey << 8) | (grey << 16);
      break;
    }
    // Any nonzero pattern becomes 1.
    case W_DPFILLPAT: o.fillPattern = p != 0 ? 1 : 0; break;
    default: break;
  }
  return true;
}

}  // namespace wrxrtfread
