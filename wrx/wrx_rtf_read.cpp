// The RTF reader's builder: control words change the character and
// paragraph properties of the group in force, text goes into paragraphs with
// a font id per character, and the font and colour tables map the document's
// numbers to the window's fonts. Destinations the control does not keep are
// skipped whole. Numbers are clamped before use; a font number the document's
// table lacks takes the default face.
#include "wrx/wrx_rtf_reader.h"
#include "core/text1252.h"
#include "wrx/wrx_dib.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace wrxrtfread {

Reader::Reader(WrxWindow* w, const uint8_t* data, size_t size, bool insert) : w_(w), in_(data, size), insert_(insert) {
  docSection_ = w->sections.empty() ? wrxfmt::WrxSectionRecord{} : w->sections[0];
  sections.push_back(ReadSection{docSection_, -1});
}

bool Reader::Read() {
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
          WrxErrorBox(w_, 39, nullptr);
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
          WrxErrorBox(w_, 124, nullptr);
          Trace(t);
          Finish();
          return true;
        }
        break;
    }
  }
}

bool Reader::Paper(int32_t* width, int32_t* height) const {
  const int32_t* p = paper_[0] > 0 && paper_[1] > 0 ? paper_ : sectionPaper_;
  if (p[0] <= 0 || p[1] <= 0) return false;
  *width = p[0], *height = p[1];
  return true;
}

void Reader::Trace(const rtf::Token& t) const {
  char line[160];
  const std::string word = t.kind == rtf::TokenKind::kControl ? t.word : std::string();
  snprintf(line, sizeof line, "pos: %ld, control: %d, beg group: %d, end group: %d, word: %.40s, word len: %d",
           long(in_.offset()), t.kind == rtf::TokenKind::kControl, t.kind == rtf::TokenKind::kGroupOpen,
           t.kind == rtf::TokenKind::kGroupClose, word.c_str(), int(word.size()));
  g_wrxHooks.debugLine(line);
}

void Reader::Text(uint8_t c) {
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

void Reader::EmitInFont(uint8_t c, int id) {
  Emit(c);
  Paragraph& p = Current();
  if (!p.ids.empty() && id > 0 && id < WRX_MAXFONTS) p.ids.back() = uint8_t(id);
}

void Reader::EmitNumberText() {
  if (numberText_.empty()) return;
  const std::string number = std::move(numberText_);
  numberText_.clear();
  if (Top().para.flags & PF_BULLET) return;
  for (char c : number) Emit(uint8_t(c));
}

void Reader::Emit(uint8_t c) {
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

Paragraph& Reader::Current() {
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

void Reader::MergedCellEnd(int32_t cell) {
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

void Reader::EndParagraph(uint8_t mark) {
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

void Reader::MarkerLine(uint8_t marker, int32_t para) {
  if (!paragraphs.empty() && !ended_ && !paragraphs.back().text.empty()) EndParagraph(w_->paraEnd);
  Paragraph p;
  p.text.assign(1, char(marker));
  p.ids.assign(1, 0);
  p.para = para;
  paragraphs.push_back(p);
  ended_ = true;
}

wrxfmt::WrxParaRecord Reader::WithTabs(const GroupState& g) {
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

int32_t Reader::DelimiterPara(uint8_t delim) {
  wrxfmt::WrxParaRecord r = defaultPara_;
  r.flags = (r.flags & ~(PF_HEADER | PF_FOOTER)) | (delim == WRX_HEADERDELIM ? PF_HEADER : PF_FOOTER);
  return ParaId(r);
}

int32_t Reader::ParaId(const wrxfmt::WrxParaRecord& in) {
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

int Reader::FontId() {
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
  lastFont_ = LastFont{number,       c.halfPoints,      c.style,           c.colour,           c.charStyle,
                       paraStyleNow, tablesGeneration_, tablesGeneration_, FontIdOf(c, number)};
  lastFont_.kind = c.kind;
  lastFont_.back = c.back;
  return lastFont_.id;
}

void Reader::TablesChanged() {
  ++tablesGeneration_;
  quickFonts_.clear();
}

int Reader::FontIdOf(const CharProps& c, int32_t number) {
  // Emphasis switched on and off word by word keeps coming back to a few
  // fonts: their ids are kept by the words' own values, without making a
  // key of names and numbers.
  const WrxFont& base = w_->fonts[0];
  const QuickFontKey quick{number,        c.halfPoints,       c.style, c.colour,       c.back,
                           c.charStyle,   Top().para.styleId, c.kind,  base.pointSize, base.textColor,
                           base.backColor};
  const auto known = quickFonts_.find(quick);
  if (known != quickFonts_.end()) return known->second;
  const int id = FontIdByName(c, number);
  quickFonts_.emplace(quick, id);
  return id;
}

int Reader::FontIdByName(const CharProps& c, int32_t number) {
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

void Reader::Control(const rtf::Token& t) {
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
  if (TableWord(g, word, t)) return;
  if (PictureWord(g, word, t)) return;
  if (CharacterWord(g, word, t)) return;
  if (ParagraphWord(g, word, t)) return;
  if (DrawingWord(g, word, t)) return;
  TextWord(g, word, t);
}

void Reader::Finish() {
  if (!paragraphs.empty() && paragraphs.back().para < 0) {
    const int32_t para = ParaId(WithTabs(Top()));
    for (size_t k = paragraphs.size(); k-- > 0 && paragraphs[k].para < 0;) paragraphs[k].para = para;
  }
  for (Paragraph& p : paragraphs)
    if (p.para < 0) p.para = 0;
}

}  // namespace wrxrtfread

int RtfRead(WrxWindow* w, int mode, const uint8_t* data, size_t size) {
  using namespace wrxrtfread;
  {
    // Only a document that starts as RTF replaces the window's.
    rtf::Tokenizer probe(data, size);
    if (probe.Next().kind != rtf::TokenKind::kGroupOpen) return 0;
    const rtf::Token first = probe.Next();
    if (first.kind != rtf::TokenKind::kControl || first.word != "rtf") return 0;
  }
  if (mode != 2) ResetWrxDocument(w);
  // Inserted text may need ids the document no longer uses: they are freed
  // now, while every id in use is in a line.
  if (mode == 2 && w->reclaimIds && FontTableFull(w)) CompactFontTable(w);
  // The paragraphs read hold font ids that no line shows until they are
  // placed: compacting the table meanwhile would free them and hand them to
  // other fonts. A run that finds the table full takes the default font.
  const WrxIdsHeld held(w);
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
    // The document opens on its pages. A long one in a window made unshown
    // wraps its first 1000 lines now; the rest follows as input allows.
    if (w->arg.wordWrap && w->arg.printView) {
      const bool unshown = (w->arg.style & WRX_HIDDEN) && w->lineCount >= 5000;
      Repaginate(w, 0, 0, unshown ? 1000 : 0, 1);
    }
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
  // A cell's end or a marker (a row's end) closes its line as a paragraph
  // end does: what follows it keeps a line of its own.
  const uint8_t lastChar = last.text.empty() ? 0 : uint8_t(last.text.back());
  const bool lastEnded =
      !last.text.empty() && (lastChar == w->paraEnd || lastChar == w->cellEnd || IsMarkerChar(w, lastChar));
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
  // At a line's start, paragraphs that end go in before the line, which
  // keeps its own cell and frame (a row read in above another row).
  const bool before = col == 0 && lastEnded && !tail.empty();
  if (before) lines.pop_back();
  if (!PlaceLines(w, line, lines, reader.drawObjects)) return 0;
  if (!before) ShiftLines(w, line + int32_t(lines.size()), 1, 'D');  // the line that was split
  FinishRtfTables(w);
  ++w->modified;
  w->curLine = std::min(endLine, w->lineCount - 1);
  w->curCol = std::min(endCol, w->lines[w->curLine]->length);
  return 1;
}

int InsertWrxRtf(HWND hwnd, const char* buffer, long size, long line, int col, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !buffer) return 0;
  ClampHostPosition(w, line, col, &w->curLine, &w->curCol);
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
