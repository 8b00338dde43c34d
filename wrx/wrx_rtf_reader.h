// What the RTF reader's files share: the state of a group, the paragraphs
// and drawing objects read, the words the reader knows and the reader
// itself, whose parts live in wrx_rtf_read (the read loop, text and fonts),
// wrx_rtf_words (formatting words), wrx_rtf_destinations (tables, notes
// and fields), wrx_rtf_pictures (pictures and objects) and wrx_rtf_place
// (the paragraphs put into the window's lines).
#pragma once

#include "wrx/rtf_tokenizer.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_rtf_tables.h"
#include "wrx/wrx_styles.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace wrxrtfread {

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
  int32_t yBase = 2;  // y counts from 0 the paragraph, 1 the page, 2 the top margin
  int32_t x = 0, y = 0, width = 0, height = 0, distance = 0;
  bool operator==(const FrameProps& o) const {
    return set == o.set && fromPage == o.fromPage && yBase == o.yBase && right == o.right && centre == o.centre &&
           x == o.x && y == o.y && width == o.width && height == o.height && distance == o.distance;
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
  uint8_t closes = 0;       // the page-header (17) or page-footer (16) group this group opened
  DWORD noteBits = 0;       // 0x800 in a footnote's text, whatever \plain says
  int32_t emitted = 0;      // characters read in this group itself
  std::string heldDigits;   // of a footnote number, set when the group ends
  bool skipResult = false;  // a field whose instruction gave its text
  int32_t borderSpace = 0;  // twips between a border and its text
  FrameProps frame;
  int32_t drawObject = -1;    // the drawing object being read, -1 none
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
  W_PVMRG,
  W_PVPARA,
  W_BRDRS,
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

Word Lookup(const std::string& word);

// A section as read, in the document's order, and the paragraph of the break
// that ends it (-1 for the last).
struct ReadSection {
  wrxfmt::WrxSectionRecord record{};
  int32_t breakLine = -1;
};

class Reader {
 public:
  // `insert`: the text goes into a document that keeps its own sections.
  Reader(WrxWindow* w, const uint8_t* data, size_t size, bool insert);

  // Reads the document into paragraphs; false when it is no RTF.
  bool Read();

  std::vector<Paragraph> paragraphs;
  std::vector<ReadSection> sections;
  std::vector<DrawObject> drawObjects;

  // The paper the document names, width and height in twips either way up;
  // false when it names none.
  bool Paper(int32_t* width, int32_t* height) const;

 private:
  int32_t noteNumber_ = 0;  // footnotes numbered so far
  GroupState& Top() { return stack_.back(); }

  // Where a read ended early, for the debug log.
  void Trace(const rtf::Token& t) const;

  void Text(uint8_t c);

  // The footnote's text follows; the character before it is its mark.
  void BeginFootnote(GroupState& g);

  // In a footnote's text, the note's number; in the text, the next number:
  // its first digit now, the others when the group ends.
  void NoteNumber(GroupState& g);

  void EndNoteNumber();

  void EndFontName();

  // A word of a numbering group: a bullet level makes the paragraph
  // bulleted; a numbered level keeps the list's form with the paragraph.
  void NumberingWord(GroupState& g, Word word, const rtf::Token& t);

  void ApplyListForm();

  // A character in a font of its own (a field's symbol).
  void EmitInFont(uint8_t c, int id);

  // The held number of a numbered paragraph goes before its first character.
  void EmitNumberText();

  void Emit(uint8_t c);

  Paragraph& Current();

  // The end of a cell merged into `cell`: text read since that cell's end
  // joins it, and the cell then ends after that text.
  void MergedCellEnd(int32_t cell);

  void EndParagraph(uint8_t mark);

  void MarkerLine(uint8_t marker, int32_t para = 0);

  // The paragraph record with the id of its tab stops' record, found or added
  // (at most 300 records; beyond them the paragraph keeps none).
  wrxfmt::WrxParaRecord WithTabs(const GroupState& g);

  // A delimiter line's paragraph: the default one with the group's flag.
  int32_t DelimiterPara(uint8_t delim);

  int32_t ParaId(const wrxfmt::WrxParaRecord& in);

  int FontId();

  // The font table or colour table changed: ids found before may name
  // other faces or colours now.
  void TablesChanged();

  int FontIdOf(const CharProps& c, int32_t number);

  int FontIdByName(const CharProps& c, int32_t number);

  void Control(const rtf::Token& t);

  static void SetStyle(GroupState& g, DWORD bits, bool set);

  // Destinations: numbering, fields, footnotes, headers and footers, those
  // skipped, and the words nobody knows. False for another word.
  bool DestinationWord(GroupState& g, Word word, const rtf::Token& t, bool ignorable);

  // The font, colour and style tables and the words that refer to them.
  // False for another word.
  bool TableWord(GroupState& g, Word word, const rtf::Token& t);

  // Pictures and objects: the picture's kind, sizes and scale, an object's
  // kind, data and result. False for another word.
  bool PictureWord(GroupState& g, Word word, const rtf::Token& t);

  // Character formatting. False for another word.
  bool CharacterWord(GroupState& g, Word word, const rtf::Token& t);

  // The document's and its sections' page words. False for another word.
  bool SectionWord(Word word, int32_t p);

  // Paragraph formatting: alignment, indents, spacing, tab stops, borders.
  // False for another word.
  bool ParagraphWord(GroupState& g, Word word, const rtf::Token& t);

  // Text: paragraph, cell, row and page ends, and named characters.
  void TextWord(GroupState& g, Word word, const rtf::Token& t);

  // The words of a drawing object. False for another word.
  bool DrawingWord(GroupState& g, Word word, const rtf::Token& t);

  void ObjectDigit(uint8_t c);

  // An object's group closed: its kind and data go with its result picture.
  void EndObject();

  // A picture group's hex digits, two to a byte.
  void PictureDigit(uint8_t c);

  // The picture group ended: the metafile, bitmap or embedded control
  // becomes a picture character. A bitmap is only what its bytes hold,
  // whatever its header claims.
  void EndPicture();

  // An embedded control's record names its window class and style: only the
  // kinds of control a host inserts are made, with the style a host could
  // give them.
  int ControlFromRecord(int32_t width, int32_t height);

  // One stylesheet entry ended: it becomes an item of the window's style
  // sheet, or names one the window has ("Normal", the same name).
  void EndStyle();

  // A page-number field's result takes the page-number kind; other fields
  // keep their result as text.
  void EndFieldInstruction();

  // EQ \X(text): the text is equation text (style 0x2000); an equation of
  // another form keeps the field's result.
  void Equation(GroupState& field, const std::string& args);

  // INCLUDEPICTURE "file": the picture, linked to its file. Only a whole
  // document names files to load, and only a BMP or metafile on a local
  // drive; otherwise the field's result stays.
  void IncludePicture(GroupState& field, const std::string& args);

  // A path on a drive letter, with no device name in it, to a .bmp or .wmf.
  static bool IsLocalPictureFile(const std::string& name);

  // SYMBOL n [\f "face"] [\s points]: character n in that face ("Symbol"
  // when none); 183 is the bullet of the text's own font. A code outside
  // 1..255 leaves the field's result as it is.
  void Symbol(GroupState& field, const std::string& args);

  void Finish();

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
  std::string fontAlt_;                           // the entry's \falt name
  bool headerRead_ = false, footerRead_ = false;  // the current section's
  int32_t fontNumber_ = -1, defaultFont_ = 0;
  uint32_t pendingColour_ = 0;
  int32_t skipChars_ = 0;
  bool ignorable_ = false;
  bool tabsFull_ = false;
  bool paraBorder_ = false;  // the last border word was a paragraph's
  std::vector<uint8_t> pict_;
  int32_t pictW_ = 0, pictH_ = 0, pictAlign_ = 0, halfByte_ = -1;
  int32_t pictNativeW_ = 0, pictNativeH_ = 0;    // \picw, \pich
  int32_t pictScaleX_ = 100, pictScaleY_ = 100;  // per cent
  int32_t pictMapMode_ = 8;                      // of a metafile: 7 isotropic, else anisotropic
  std::string numberText_;                       // a \pntext number waiting for its paragraph
  size_t numberingDepth_ = 0;                    // the stack depth of the \pn group being read
  wrxpara::ListForm listForm_;                   // of the \pn group being read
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
      const int32_t words[] = {k.number,     k.halfPoints,        int32_t(k.style),   k.colour,
                               k.back,       k.charStyle,         k.paraStyle,        k.kind,
                               k.basePoints, int32_t(k.baseText), int32_t(k.baseBack)};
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

// Putting what was read into the window (wrx_rtf_place).
void RemoveNegativeIndents(WrxWindow* w, std::vector<Paragraph>& paragraphs, bool wholeDocument);
void KeepSections(WrxWindow* w, const std::vector<ReadSection>& read);
void KeepPaper(WrxWindow* w, int32_t width, int32_t height);
void MarkSectionBreaks(WrxWindow* w, const std::vector<ReadSection>& read);
int PlaceLines(WrxWindow* w, int32_t line, std::vector<Paragraph>& paragraphs, const std::vector<DrawObject>& objects);

}  // namespace wrxrtfread
