// The RTF reader's destinations: the font, colour and style tables,
// footnotes, headers and footers, and fields (page, symbol, equation and
// linked-picture).
#include "wrx/wrx_rtf_reader.h"
#include "core/text1252.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace wrxrtfread {

// Handles words that open or redirect a destination; returning false sends the word on to
// TableWord and the later handlers that Control tries in turn.
bool Reader::DestinationWord(GroupState& g, Word word, const rtf::Token& t, bool ignorable) {
  const int32_t p = t.param;
  switch (word) {
    case W_NONE:
      // Border words after a row's or cell's side are that side's.
      if (tables_.Word(t.word, t.hasParam, p)) {
        // Only a row or cell border word clears paraBorder_ here; other table words the table
        // reader claims leave it as it was.
        if (t.word.compare(0, 6, "trbrdr") == 0 || t.word.compare(0, 6, "clbrdr") == 0) paraBorder_ = false;
        return true;
      }
      paraBorder_ = false;
      // An unknown destination after \* is skipped whole.
      if (ignorable) g.dest = GroupState::kSkip;
      return true;
    // Skipped whether or not \* came before it.
    case W_SKIPDEST: g.dest = GroupState::kSkip; return true;
    // A paragraph's number as text, for readers that do not number: kept
    // unless the paragraph turns out to be a bulleted one, whose bullet is
    // drawn.
    case W_PNTEXT:
      // Text() gathers this group's characters into numberText_ (at most 31, with \tab as
      // WRX_TAB). EmitNumberText writes them before the next emitted character or paragraph end,
      // or drops them when the paragraph group has PF_BULLET. Clearing here drops an earlier
      // number text that was never written.
      g.dest = GroupState::kNumberText;
      numberText_.clear();
      return true;
    case W_FLDINST:
      g.dest = GroupState::kFieldInst;
      // Text() gathers up to 1023 characters, and EndFieldInstruction reads them when this group
      // closes.
      fieldInst_.clear();
      return true;
    case W_FLDRSLT:
      // Symbol, Equation or IncludePicture set skipResult on the field group once they have placed
      // their own output. The result group copied that flag from the field when it opened, so the
      // stored result is skipped rather than shown as well.
      if (g.skipResult) g.dest = GroupState::kSkip;
      return true;
    case W_FOOTNOTE: BeginFootnote(g); return true;
    case W_CHFTN: NoteNumber(g); return true;
    case W_IGNORABLE: return true;
    case W_PN:
      // A numbering group: only a bullet level makes the paragraph bulleted.
      g.dest = GroupState::kNumbering;
      // numberingDepth_ is the stack size with this group on top, so stack_[numberingDepth_ - 2]
      // is the enclosing group whose paragraph properties NumberingWord and ApplyListForm change.
      numberingDepth_ = stack_.size();
      listForm_ = wrxpara::ListForm{};
      // listNumbered_ stays false until a level word sets it, so a group that only names a bullet
      // never writes a numbering word.
      listNumbered_ = false;
      return true;
    case W_HEADER:
    case W_FOOTER: {
      // The group's text becomes a header or footer group between two
      // delimiter lines; a section has one of each (first, left and right
      // pages share it), the first the document gives.
      bool& read = word == W_HEADER ? headerRead_ : footerRead_;
      // A later header or footer of the same kind is skipped whole, text included.
      if (read) {
        g.dest = GroupState::kSkip;
        return true;
      }
      read = true;
      const uint8_t delim = word == W_HEADER ? WRX_HEADERDELIM : WRX_FOOTERDELIM;
      // Paragraphs ended inside the group take the header or footer flag from this record, and
      // DelimiterPara gives both delimiter lines the same flag on the default paragraph.
      g.para.flags = (g.para.flags & ~(PF_HEADER | PF_FOOTER)) | (word == W_HEADER ? PF_HEADER : PF_FOOTER);
      // When this group's closing brace is met, Read writes the closing delimiter line after any
      // text of the group.
      g.closes = delim;
      MarkerLine(delim, DelimiterPara(delim));
      w_->hdrFtrPlacementPending = 1;
      return true;
    }
    default: return false;
  }
}

// Handles the font, colour and style table words and the \f, \s and \cs references to them;
// returning false passes the word on.
bool Reader::TableWord(GroupState& g, Word word, const rtf::Token& t) {
  const int32_t p = t.param;
  switch (word) {
    case W_FONTTBL: g.dest = GroupState::kFontTable; return true;
    case W_COLORTBL:
      g.dest = GroupState::kColourTable;
      // A new colour table replaces the old one; TablesChanged makes FontId and FontIdOf forget
      // ids worked out with the earlier colours.
      colours_.clear();
      TablesChanged();
      return true;
    case W_F:
      if (g.dest == GroupState::kFontTable) {
        // A \f inside the table ends the previous entry's name when no semicolon did.
        if (!fontName_.empty()) EndFontName();
        // A font table numbering past 999 is no document we can read.
        if (p < 0 || p >= 1000) aborted_ = true;
        fontNumber_ = p;
        fontAlt_.clear();
      } else {
        // Outside the table the number is only recorded: FontId uses defaultFont_ while it is
        // negative, and FontIdByName uses the window's typeface when faces_ lacks the number.
        g.chars.font = p;
      }
      return true;
    case W_DEFF: defaultFont_ = p; return true;
    // A component is its value modulo 256, as RTF readers take it.
    case W_RED: pendingColour_ = (pendingColour_ & 0xFFFF00) | (uint32_t(p) & 0xFF); return true;
    // Red is the low byte, green the next, blue the one above, so \red255\green128\blue0 gives
    // 0x0080FF; Text pushes the value at the entry's semicolon and resets it to 0.
    case W_GREEN: pendingColour_ = (pendingColour_ & 0xFF00FF) | ((uint32_t(p) & 0xFF) << 8); return true;
    case W_BLUE: pendingColour_ = (pendingColour_ & 0x00FFFF) | ((uint32_t(p) & 0xFF) << 16); return true;
    case W_FALT:
      if (g.dest == GroupState::kFontTable) {
        // Only inside the font table: the \falt group's text goes into fontAlt_, and the table
        // destination comes back when the group closes and the stack pops.
        g.dest = GroupState::kFontAlt;
        fontAlt_.clear();
      }
      return true;
    case W_STYLESHEET:
      EnsureDefaultStyles(w_);
      g.dest = GroupState::kStyleSheet;
      styleName_.clear();
      // The entry counts as paragraph style 0 until \s or \cs numbers it.
      styleNumber_ = 0, styleKind_ = wrxstyle::kParaStyle;
      return true;
    case W_S:
      if (g.dest == GroupState::kStyleSheet) {
        // A negative number becomes 0, which EndStyle maps straight to the window's style 0.
        styleNumber_ = std::max(0, p), styleKind_ = wrxstyle::kParaStyle;
      } else {
        // Outside the sheet, \sN looks up the window id that EndStyle recorded; an unknown number
        // gives style 0, and an unknown \cs number gives 1.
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

// FontId ORs noteBits into the style of each character the group emits, and the 0x1000 bit that
// NoteNumber may have set is cleared from the group's style.
void Reader::BeginFootnote(GroupState& g) {
  g.noteBits = 0x800;
  g.chars.style &= ~DWORD(0x1000);
  // The mark is the last character of an unended paragraph; nothing is changed when there is none.
  if (paragraphs.empty() || ended_ || paragraphs.back().ids.empty()) return;
  uint8_t& id = paragraphs.back().ids.back();
  if (id >= w_->fontCount) return;
  const WrxFont f = w_->fonts[id];
  // Picture fonts, and fonts already carrying any of the 0x1C00 bits, keep their id.
  if (f.style & (wrxfmt::kPictureStyle | 0x1C00)) return;
  // The face array need not end with a NUL, so strnlen bounds the copy.
  const std::string face(f.face, strnlen(f.face, sizeof f.face));
  const int mark = FindOrAddFont(w_, w_->dc, -1, face.c_str(), f.pointSize, f.style | 0x400, f.textColor, f.backColor,
                                 0, 0, f.attribute, f.styleItem);
  // The mark takes a font like its own with 0x400 added; on failure, or with an id out of range,
  // it keeps the old one.
  if (mark > 0 && mark < WRX_MAXFONTS) id = uint8_t(mark);
  // A group holding only the mark before the note is a marker of ours: what
  // follows the note in it is the rest of the marker.
  if (stack_.size() >= 4) {
    GroupState& markGroup = stack_[stack_.size() - 2];
    // emitted counts the characters written in a group, plus its inner groups' counts when they
    // close; 1 means the mark is all this group holds so far.
    if (markGroup.emitted == 1 && !markGroup.noteBits) markGroup.noteBits = 0x1000;
  }
}

// Inside a note, or once this group has begun a number, \chftn repeats the current number (1
// before any note). Otherwise the counter advances: the first digit is emitted now and the rest
// wait in heldDigits until the group closes. For noteNumber_ 9 that means '1' now and '0' held.
void Reader::NoteNumber(GroupState& g) {
  if (g.noteBits || (g.chars.style & 0x1000)) {
    for (char c : std::to_string(std::max(1, noteNumber_))) Emit(uint8_t(c));
    return;
  }
  const std::string digits = std::to_string(++noteNumber_);
  Emit(uint8_t(digits[0]));
  g.heldDigits += digits.substr(1);
  g.chars.style |= 0x1000;
}

// Runs at a group's close, before the pop, so Top() is the closing group: its noteBits are cleared
// and 0x1000 is set before the held digits go out.
void Reader::EndNoteNumber() {
  GroupState& g = Top();
  g.noteBits = 0;
  g.chars.style |= 0x1000;
  for (char c : g.heldDigits) Emit(uint8_t(c));
  g.heldDigits.clear();
}

// Ends a font table entry at its semicolon, at the next \f, or at the group's close.
void Reader::EndFontName() {
  while (!fontName_.empty() && fontName_.back() == ' ') fontName_.pop_back();
  while (!fontAlt_.empty() && fontAlt_.back() == ' ') fontAlt_.pop_back();
  while (!fontAlt_.empty() && fontAlt_.front() == ' ') fontAlt_.erase(fontAlt_.begin());
  // The alternative a document names stands for the face.
  if (fontNumber_ >= 0) faces_[fontNumber_] = fontAlt_.empty() ? fontName_ : fontAlt_;
  // TablesChanged bumps tablesGeneration_ and empties quickFonts_, so font ids cached with the old
  // face are not reused.
  TablesChanged();
  fontName_.clear();
  fontAlt_.clear();
}

void Reader::NumberingWord(GroupState& g, Word word, const rtf::Token& t) {
  // A word without a parameter counts as 1, so a bare \pnlvl is level 1.
  const int32_t p = t.hasParam ? t.param : 1;
  switch (word) {
    case W_PNLVLBLT:
    case W_PNLVL:
      // \pnlvlblt and \pnlvl11 make the paragraph group bulleted; levels 1 to 9 are numbered, and
      // any other level changes nothing.
      if (word == W_PNLVLBLT || p == 11) {
        // numberingDepth_ is never reset and may come from an earlier group; these bounds keep the
        // index on the stack.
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
      // The word itself picks the form, from 1 for \pndec to 5 for \pnlcrm.
      static const char* const kForms[] = {"pndec", "pnucltr", "pnlcltr", "pnucrm", "pnlcrm"};
      for (int k = 0; k < 5; ++k)
        if (SameText1252(t.word.c_str(), kForms[k])) listForm_.form = k + 1;
      break;
    }
    // For example, \pnstart200 gives 127.
    case W_PNSTART: listForm_.start = std::clamp(p, 0, 127); break;
    // The next non-space character of the group becomes the text after the number.
    case W_PNTXTA: g.dest = GroupState::kNumberAfter; break;
    default: break;
  }
  // Applied after every word, so the paragraph's numbering word follows each change.
  ApplyListForm();
}

// Writes the numbering word onto the paragraph group only once a level is set; a bullet-only
// group, or a depth no longer on the stack, writes nothing.
void Reader::ApplyListForm() {
  if (!listNumbered_ || numberingDepth_ < 2 || numberingDepth_ > stack_.size()) return;
  stack_[numberingDepth_ - 2].para.numbering = wrxpara::ListWord(listForm_);
}

// Ends a style sheet entry at its semicolon or at its group's close, defining or mapping a window
// style from the name and from the properties the entry's words set on Top().
void Reader::EndStyle() {
  while (!styleName_.empty() && styleName_.back() == ' ') styleName_.pop_back();
  const std::string name = styleName_;
  const int32_t number = styleNumber_, kind = styleKind_;
  styleName_.clear();
  styleNumber_ = 0, styleKind_ = wrxstyle::kParaStyle;
  // An entry without a name changes nothing, though the number and kind have already been reset.
  if (name.empty()) return;
  const GroupState& g = Top();
  const bool para = kind == wrxstyle::kParaStyle;
  // Paragraph style 0 is the window's style 0; any other entry is matched by name, or else given a
  // new slot. After NewStyleSlot fails once, no later entry asks again.
  int id = para && number == 0 ? 0 : wrxstyle::FindByName(w_->styles, name.c_str());
  if (id < 0 && !styleTableFull_) {
    id = NewStyleSlot(w_);
    if (id < 0) styleTableFull_ = true;
  }
  // Ids 0 and 1 keep the window's own definitions but are still mapped below; a lookup that fails
  // leaves id -1 and no mapping.
  if (id >= 2) {
    wrxstyle::WrxStyle s{};
    s.inUse = 1;
    wrxstyle::SetName(s, name.c_str());
    s.kind = kind;
    const auto face = g.chars.font >= 0 ? faces_.find(g.chars.font) : faces_.end();
    if (face != faces_.end()) strncpy(s.face, face->second.c_str(), 30);
    // Half-points become points, so \fs21 gives 10; 0 means no size.
    s.pointSize = g.chars.halfPoints > 0 ? std::clamp(g.chars.halfPoints / 2, 1, 1638) : 0;
    s.style = int32_t(g.chars.style) & ~wrxstyle::kNotStyleBits;
    s.textColor =
        g.chars.colour > 0 && size_t(g.chars.colour) < colours_.size() ? int32_t(colours_[size_t(g.chars.colour)]) : 0;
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
  // These maps turn the document's style number into the window id that \s and \cs look up in body
  // text.
  if (id >= 0) (para ? paraStyles_ : charStyles_)[number] = id;
}

// Runs when the \fldinst group closes. The first word, up to a space or backslash, chooses the
// field, and the rest from that delimiter on is its arguments. Other fields leave their result to
// be shown.
void Reader::EndFieldInstruction() {
  const std::string inst = fieldInst_;
  fieldInst_.clear();
  const size_t from = inst.find_first_not_of(' ');
  const size_t to = from == std::string::npos ? from : inst.find_first_of(" \\", from);
  const std::string word = from == std::string::npos ? std::string() : inst.substr(from, to - from);
  // stack_[size - 2] is the field group that holds the instruction group; this check keeps that
  // index above the root.
  if (stack_.size() < 3) return;
  GroupState& field = stack_[stack_.size() - 2];
  if (SameText1252(word.c_str(), "PAGE")) {
    // kind 1 goes into the font key of the result's characters, so the result gets its own font.
    field.chars.kind = 1;
  } else if (SameText1252(word.c_str(), "SYMBOL")) {
    Symbol(field, to == std::string::npos ? std::string() : inst.substr(to));
  } else if (SameText1252(word.c_str(), "EQ")) {
    Equation(field, to == std::string::npos ? std::string() : inst.substr(to));
  } else if (SameText1252(word.c_str(), "INCLUDEPICTURE")) {
    IncludePicture(field, to == std::string::npos ? std::string() : inst.substr(to));
  }
}

// Only the \x( form is placed: the text after \x( up to the last non-space character, less one
// closing parenthesis. For example, \x(a+b) gives a+b, and the field's result is then skipped.
void Reader::Equation(GroupState& field, const std::string& args) {
  size_t at = std::string::npos;
  for (size_t k = 0; k + 2 < args.size() && at == std::string::npos; ++k)
    if (args[k] == '\\' && (args[k + 1] == 'X' || args[k + 1] == 'x') && args[k + 2] == '(') at = k + 3;
  if (at == std::string::npos) return;
  size_t end = args.find_last_not_of(' ');
  if (end == std::string::npos || end < at) return;
  if (args[end] == ')') --end;
  field.skipResult = true;
  // Emit takes its font from Top(), the instruction group. That group borrows the field's
  // character properties plus the 0x2000 bit and is restored afterwards.
  GroupState saved = Top();
  Top().chars = field.chars;
  Top().chars.style |= 0x2000;
  for (size_t k = at; k <= end && end != std::string::npos && k < args.size(); ++k)
    if (uint8_t(args[k]) >= ' ') Emit(uint8_t(args[k]));
  Top() = saved;
}

void Reader::IncludePicture(GroupState& field, const std::string& args) {
  // Only a whole document loads linked pictures; an insertion does not.
  if (insert_) return;
  size_t from = args.find_first_not_of(' ');
  if (from == std::string::npos) return;
  std::string name;
  // A quoted name runs to the closing quote, an unquoted one to the first space.
  const bool quoted = args[from] == '"';
  if (quoted) ++from;
  for (size_t k = from; k < args.size(); ++k) {
    const char c = args[k];
    if (quoted ? c == '"' : c == ' ') break;
    // The field doubles each backslash of a path.
    if (c == '\\' && k + 1 < args.size() && args[k + 1] == '\\') ++k;
    // For example, C:\\pic.bmp in the field gives C:\pic.bmp.
    name.push_back(c);
  }
  if (!IsLocalPictureFile(name)) return;
  const int id = WrxInsertPictureFile(w_->hwnd, name.c_str(), 0, 0, 0);
  if (id <= 0 || id >= WRX_MAXFONTS) return;
  // The picture takes the place of the field's result as a '_' holding its id, the way EndPicture
  // places pictures.
  field.skipResult = true;
  Paragraph& p = Current();
  p.text.push_back('_');
  p.ids.push_back(uint8_t(id));
}

bool Reader::IsLocalPictureFile(const std::string& name) {
  // 8 characters is the shortest such path, as in c:\a.bmp.
  if (name.size() < 8 || name.size() >= MAX_PATH) return false;
  if (!isalpha(uint8_t(name[0])) || name[1] != ':' || name[2] != '\\') return false;
  std::string lower;
  for (char c : name) {
    // lower holds the characters before c, so a colon passes only at index 1.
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
    // com or lpt followed by one digit, such as lpt1, is refused too.
    if (base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
        isdigit(uint8_t(base[3])))
      return false;
    start = end + 1;
  }
  return true;
}

// Places a SYMBOL field's character: a decimal code from 1 to 255, then optional \f face and \s
// point-size switches.
void Reader::Symbol(GroupState& field, const std::string& args) {
  char* end = nullptr;
  const long n = strtol(args.c_str(), &end, 10);
  if (end == args.c_str() || n < 1 || n > 255) return;
  field.skipResult = true;
  GroupState saved = Top();
  Top().chars = field.chars;
  // Code 183 is emitted as 149 in the field's own font, without the Symbol face.
  if (n == 183) {
    Emit(149);
    Top() = saved;
    return;
  }
  std::string face = "Symbol";
  int32_t points = 0;
  // For each backslash, v is the first non-space character after the switch letter. \f takes a
  // quoted or unquoted face, kept when it is 1 to 31 characters long; \s takes points, clamped to
  // 0..1638.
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
  // Size comes from the \s points, else the field's half-points halved, else the window's default
  // font; \fs20 with no \s gives 10.
  const int32_t size = points > 0         ? points
                       : c.halfPoints > 0 ? std::clamp(c.halfPoints / 2, 1, 1638)
                                          : w_->fonts[0].pointSize;
  const COLORREF colour =
      c.colour > 0 && size_t(c.colour) < colours_.size() ? colours_[size_t(c.colour)] : w_->fonts[0].textColor;
  const int id = FindOrAddFont(w_, w_->dc, -1, face.c_str(), size, c.style, colour, w_->fonts[0].backColor, 0, 0,
                               c.charStyle, Top().para.styleId);
  // EmitInFont emits with the current font, then gives that character this font's id instead.
  EmitInFont(uint8_t(n), id);
  Top() = saved;
}

}  // namespace wrxrtfread
