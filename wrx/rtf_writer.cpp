#include "wrx/rtf_writer.h"
#include "core/short_copy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/text1252.h"

namespace wrxrtf {

namespace {

constexpr size_t kSoftBreak = 682;
constexpr size_t kHardBreak = 2048;
constexpr int kMaxColours = 200;

}  // namespace

namespace {

uint64_t Load8(const void* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

constexpr uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;

// The high bit of each byte of v that is not zero.
uint64_t OtherBytes(uint64_t v) { return (((v & kLow7) + kLow7) | v) & kHigh; }

// High bits marking the bytes of v that are not printable characters free of
// escaping (32-126 but for \ { }). Exact up to the first one marked (a borrow
// may mark bytes after it), which is all a scan for a run's end needs.
uint64_t NotPlain(uint64_t v) {
  const uint64_t below = (v - kOnes * 32) & ~v & kHigh;
  const uint64_t above = (((v & kLow7) + kOnes) | v) & kHigh;
  auto has = [v](uint8_t c) { return ~OtherBytes(v ^ (kOnes * c)) & kHigh; };
  return below | above | has('\\') | has('{') | has('}');
}

#ifdef __SSE2__
// The same test 16 bytes at a time, each bit of the result one byte that
// needs no escaping and is of font `sameId`; the i686 build, without these
// instructions, takes 8 at a time above.
int PlainOfFont16(const char* text, const uint8_t* ids, __m128i sameId) {
  const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  // Compared as signed bytes, 128-255 fall below 32 too.
  const __m128i printable = _mm_cmpgt_epi8(t, _mm_set1_epi8(31));
  __m128i special = _mm_or_si128(_mm_cmpeq_epi8(t, _mm_set1_epi8(127)), _mm_cmpeq_epi8(t, _mm_set1_epi8('\\')));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(t, _mm_set1_epi8('{')));
  special = _mm_or_si128(special, _mm_cmpeq_epi8(t, _mm_set1_epi8('}')));
  const __m128i sameFont = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ids)), sameId);
  return _mm_movemask_epi8(_mm_andnot_si128(special, _mm_and_si128(printable, sameFont)));
}
#endif

void CopyBytes(char* to, const char* from, size_t count) {
  if (count >= 256)
    memcpy(to, from, count);
  else
    CopyShort(to, from, count);
}

}  // namespace

void Output::Reserve(size_t bytes) {
  if (bytes > capacity_) Grow(bytes - size_);
}

void Output::Grow(size_t count) {
  const size_t capacity = std::max(capacity_ * 2, size_ + count + 64);
  std::unique_ptr<char[]> bigger(new char[capacity]);
  if (size_) memcpy(bigger.get(), buffer_.get(), size_);
  buffer_ = std::move(bigger);
  capacity_ = capacity;
}

void Output::Add(const char* s, size_t count) {
  Room(count);
  CopyBytes(buffer_.get() + size_, s, count);
  size_ += count;
}

void Output::FlushLine() {
  Add("\r\n", 2);
  lineStart_ = passed_ + size_;
}

void Output::Pass() {
  if (!failed_ && size_ && !(*sink_)(buffer_.get(), size_)) failed_ = true;
  passed_ += size_;
  size_ = 0;
}

void Output::Put(char c, bool breakable) {
  const size_t length = Column();
  if ((breakable && length >= kSoftBreak) || length >= kHardBreak) FlushLine();
  Room(1);
  buffer_[size_++] = c;
}

void Output::Append(const char* s, size_t count) {
  // As Put would place them one by one, the first breakable.
  const size_t length = Column();
  if (length < kSoftBreak && length + count < kHardBreak) {
    Add(s, count);
    return;
  }
  Put(s[0], true);
  for (size_t k = 1; k < count; ++k) Put(s[k], false);
}

void Output::Text(uint8_t c) {
  const bool blank = c == ' ';
  // An escaped character starts an output line of its own.
  const bool escaped = c == '\\' || c == '{' || c == '}' || c == 14;
  if (escaped) {
    FlushLine();
    // The escape's backslash ends a word before it: no blank is owed, and one
    // written after the line end would be read as text.
    pendingSpace_ = false;
  }
  if (pendingSpace_) {
    pendingSpace_ = false;
    Put(' ', false);
  }
  switch (c) {
    case '\\':
    case '{':
    case '}': {
      const char pair[2] = {'\\', char(c)};
      Append(pair, 2);
      return;
    }
    case 14: Append("\\~", 2); return;
    case 9: Word("tab"); return;
    case 12: Word("page"); return;
    case 22: Word("column"); return;
    default: break;
  }
  if (c > 127 || c < 32) {
    // Other readers take raw high bytes in other code pages: always escape.
    static const char kDigits[] = "0123456789abcdef";
    const char escape[4] = {'\\', '\'', kDigits[c >> 4], kDigits[c & 15]};
    Append(escape, 4);
    return;
  }
  Put(char(c), blank);
}

void Output::PlainText(const char* text, size_t count) {
  if (count && pendingSpace_) {
    pendingSpace_ = false;
    Put(' ', false);
  }
  // As Put would place them one by one, where only a blank may break a line
  // past the soft limit.
  while (count) {
    const size_t length = Column();
    if (length >= kHardBreak) {
      FlushLine();
      continue;
    }
    if (length < kSoftBreak) {
      const size_t n = std::min(count, kSoftBreak - length);
      Add(text, n);
      text += n, count -= n;
      continue;
    }
    if (*text == ' ') {
      FlushLine();
      Add(" ", 1);
      ++text, --count;
      continue;
    }
    const void* blank = memchr(text, ' ', count);
    const size_t word = blank ? size_t(static_cast<const char*>(blank) - text) : count;
    const size_t n = std::min(word, kHardBreak - length);
    Add(text, n);
    text += n, count -= n;
  }
}

namespace {

constexpr size_t kWordRoom = 40;

// "\word" into `buffer`, returning its length; 0 for a word too long for it.
size_t PutWord(char* buffer, const char* word) {
  size_t n = 0;
  buffer[n++] = '\\';
  for (const char* p = word; *p; ++p) {
    if (n == kWordRoom) return 0;
    buffer[n++] = *p;
  }
  return n;
}

}  // namespace

void Output::Word(const char* word) {
  pendingSpace_ = false;
  char buffer[kWordRoom + 24];
  if (const size_t n = PutWord(buffer, word)) {
    Append(buffer, n);
  } else {
    Put('\\', true);
    for (const char* p = word; *p; ++p) Put(*p, false);
  }
  pendingSpace_ = true;
}

void Output::Word(const char* word, long param) {
  pendingSpace_ = false;
  // By hand: the C library's formatting is slow where it matters here.
  char buffer[kWordRoom + 24];
  size_t n = PutWord(buffer, word);
  const bool alone = n == 0;
  if (alone) {
    // A word too long for the buffer goes first; its number follows.
    Word(word);
    pendingSpace_ = false;
  }
  char digits[24];
  int count = 0;
  unsigned long v = param < 0 ? 0ul - static_cast<unsigned long>(param) : static_cast<unsigned long>(param);
  do {
    digits[count++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  if (param < 0) buffer[n++] = '-';
  while (count > 0) buffer[n++] = digits[--count];
  if (alone)
    for (size_t k = 0; k < n; ++k) Put(buffer[k], false);
  else
    Append(buffer, n);
  pendingSpace_ = true;
}

void Output::Open() {
  pendingSpace_ = false;
  Put('{', true);
  ++depth_;
}

void Output::Close() {
  pendingSpace_ = false;
  Put('}', true);
  if (depth_ > 0) --depth_;
}

void Output::Hex(uint8_t b) {
  static const char kDigits[] = "0123456789abcdef";
  // The blank ends a control word before the data.
  if (pendingSpace_) Put(' ', false);
  pendingSpace_ = false;
  if (Column() >= kSoftBreak) FlushLine();
  Put(kDigits[b >> 4], false);
  Put(kDigits[b & 15], false);
}

void Output::Raw(const char* s) {
  pendingSpace_ = false;
  Append(s, strlen(s));
}

bool Output::Fits(size_t count) const { return Column() + count < kSoftBreak; }

void Output::Words(const std::string& bytes, int opens) {
  if (bytes.empty()) return;
  pendingSpace_ = false;
  if (Column() + bytes.size() < kSoftBreak)
    Add(bytes.data(), bytes.size());
  else
    for (char c : bytes) Put(c, c == '\\' || c == '{');
  depth_ += opens;
  pendingSpace_ = true;
}

std::string Output::Take() {
  std::string bytes(buffer_.get() ? buffer_.get() : "", size_);
  size_ = 0;
  passed_ = lineStart_ = 0;
  return bytes;
}

std::string Output::Finish() {
  while (depth_ > 0) Close();
  if (Column() > 0) FlushLine();
  if (sink_) Pass();
  std::string bytes(buffer_.get() ? buffer_.get() : "", size_);
  size_ = 0;
  return bytes;
}

namespace {

const char* FamilyWord(uint8_t pitchFamily) {
  switch (pitchFamily & 0xF0) {
    case 0x10: return "froman";
    case 0x20: return "fswiss";
    case 0x30: return "fmodern";
    case 0x40: return "fscript";
    case 0x50: return "fdecor";
    default: return "fnil";
  }
}

// What a run's font puts in force. Faces that differ only in case share a
// key; no face at all has key -1.
struct CharState {
  int32_t faceKey = -1;
  uint8_t family = 0;
  int32_t size = 0;
  uint32_t style = 0, text = 0, back = 0;
  int32_t charStyle = 1;
};

class Writer {
 public:
  Writer(const Document& d, const Sink& sink, size_t chunk) : d_(d), out_(sink, chunk) {
    out_.Reserve(chunk + (64 << 10));
  }

  bool failed() const { return out_.failed(); }

  std::string Run() {
    out_.Open();
    out_.Word("rtf", 1);
    out_.Word("ansi");
    FontTable();
    ColourTable();
    States();
    const int32_t last = std::min<int32_t>(d_.block ? d_.lastLine : LineCount() - 1, LineCount() - 1);
    const int32_t from = d_.block ? std::max(0, d_.firstLine) : 0;
    StyleSheet();
    // A section's number is on the break that ends it; the text after the
    // last break is section 0.
    const Section first = SectionAt(SectionEndedAfter(from, last));
    if (d_.paper.code != 1) {
      out_.Word("paperw", d_.paper.width);
      out_.Word("paperh", d_.paper.height);
    }
    out_.Word("margl", Twips(first.left));
    out_.Word("margr", Twips(first.right));
    out_.Word("margt", Twips(first.top));
    out_.Word("margb", Twips(first.bottom));
    SectionWords(first);
    out_.Word("plain");
    current_ = -1;
    // A block within one paragraph takes the formatting where it lands.
    bool paraWords = !d_.block || BlockHasParaEnd(from, last);
    for (int32_t i = from; i <= last; ++i) {
      const Line l = LineAt(i);
      int32_t c0 = 0, c1 = l.length;
      if (d_.block && i == from) c0 = std::clamp(d_.firstCol, 0, l.length);
      if (d_.block && i == last) c1 = std::clamp(d_.lastCol, c0, l.length);
      if (openBox_ && l.frame != openBox_) CloseBox();
      if (l.length == 1 && uint8_t(l.text[0]) == 20) {
        CloseScripts();
        out_.Word("sect");
        SectionWords(SectionAt(SectionEndedAfter(i + 1, last)));
        havePara_ = false;
        continue;
      }
      if (l.length == 1 && (uint8_t(l.text[0]) == 16 || uint8_t(l.text[0]) == 17)) {
        // A header or footer group lies between two delimiter lines; a block
        // takes only its text.
        const uint8_t delim = uint8_t(l.text[0]);
        if (d_.block || (groupDelim_ && groupDelim_ != delim)) continue;
        CloseScripts();
        if (groupDelim_) {
          out_.Close();
          groupDelim_ = 0;
        } else {
          out_.Open();
          out_.Word(delim == 17 ? "header" : "footer");
          groupDelim_ = delim;
        }
        // What the group set ends with it; inside, start from plain.
        havePara_ = false;
        havePlain_ = false;
        current_ = -1;
        continue;
      }
      if (l.cell > 0 && RowOf(l.cell) != openRow_) {
        CloseScripts();
        RowDefinition(RowOf(l.cell));
        havePara_ = false;
      }
      if (paraWords && (!havePara_ || l.para != para_ || l.cell != cell_ || l.frame != frame_)) {
        CloseScripts();
        ParaStart(l);
      }
      if (c0 == 0) c0 = NumberText(i, l);
      for (int32_t c = c0; c < c1; ++c) {
        const uint8_t ch = uint8_t(l.text[c]);
        const int id = l.ids ? l.ids[c] : 0;
        const uint8_t fontKind = fontKinds_[id & 255];
        const bool equation = (fontKind & kEquationFont) && ch >= ' ';
        if (equationOpen_ && !equation) CloseEquation();
        if (id != current_) {
          if (fieldOpen_) CloseField();
          if (fontKind & kPageNumberFont) OpenPageField();
          CharWords(id);
        }
        if (equation && !equationOpen_) OpenEquation();
        if (IsPlain(ch) && !(fontKind & kPictureFont)) {
          // A run of one font that needs no escaping goes out at once.
          const int32_t end = PlainRunEnd(l, c, c1, id);
          out_.PlainText(l.text + c, size_t(end - c));
          c = end - 1;
          continue;
        }
        OtherCharacter(l, ch, id);
      }
      if (fieldOpen_) CloseField();
      if (equationOpen_) CloseEquation();
      if (!d_.wordWrap && i < last) out_.Word("par");
      out_.Drain();
      if (out_.failed()) break;
    }
    CloseScripts();
    CloseBox();
    while (!noteStates_.empty()) {
      out_.Close();
      noteStates_.pop_back();
    }
    if (openRow_) {
      // A block that ends inside a row still closes it.
      out_.Word("kqtblend");
      out_.Word("cell");
      out_.Word("row");
    }
    return out_.Finish();
  }

 private:
  // Where the run of plain characters of one font that starts at c ends (c1
  // at the most).
  int32_t PlainRunEnd(const Line& l, int32_t c, int32_t c1, int id) const {
    int32_t end = c + 1;
    bool stopped = false;
#ifdef __SSE2__
    const __m128i sameId16 = _mm_set1_epi8(char(id));
    while (l.ids && end + 16 <= c1) {
      const int plain = PlainOfFont16(l.text + end, l.ids + end, sameId16);
      if (plain != 0xFFFF) {
        end += __builtin_ctz(unsigned(~plain) & 0xFFFFu);
        stopped = true;
        break;
      }
      end += 16;
    }
#endif
    const uint64_t sameId = kOnes * uint8_t(id);
    while (!stopped && l.ids && end + 8 <= c1) {
      const uint64_t stops = NotPlain(Load8(l.text + end)) | OtherBytes(Load8(l.ids + end) ^ sameId);
      if (stops) {
        end += int32_t(__builtin_ctzll(stops) >> 3);
        break;
      }
      end += 8;
    }
    while (end < c1 && IsPlain(uint8_t(l.text[end])) && (l.ids ? l.ids[end] : 0) == id) ++end;
    return end;
  }

  // A character that is not plain text: a paragraph, cell or row end, a
  // line break, a picture, or one escaped.
  void OtherCharacter(const Line& l, uint8_t ch, int id) {
    if (ch == d_.paraEnd && ShapeAt(l.frame)) {
      // A line or rectangle stands in for its anchor paragraph's end.
      CloseScripts();
      DrawObjectStart(ShapeAt(l.frame));
      DrawObjectWords(*ShapeAt(l.frame));
    } else if (ch == d_.paraEnd) {
      out_.Word("par");
    } else if (ch == d_.cellEnd) {
      out_.Word("cell");
    } else if (ch == 15) {
      out_.Word("line");
    } else if (ch == 18) {
      out_.Word("intbl");
      out_.Word("row");
      openRow_ = 0;
    } else if (size_t(id) < d_.fonts.size() && d_.fonts[size_t(id)].picture) {
      const std::string& link = d_.fonts[size_t(id)].link;
      if (!link.empty()) OpenIncludePicture(link);
      const int32_t object = d_.fonts[size_t(id)].objectKind;
      if (object) OpenObject(d_.fonts[size_t(id)]);
      if (d_.picture) d_.picture(out_, id);
      if (object) out_.Close(), out_.Close();
      if (!link.empty()) out_.Close(), out_.Close();
    } else {
      out_.Text(ch);
    }
  }

  int32_t LineCount() const { return d_.lineAt ? d_.lineCount : int32_t(d_.lines.size()); }
  Line LineAt(int32_t i) const { return d_.lineAt ? d_.lineAt(i) : d_.lines[size_t(i)]; }

  static bool IsPlain(uint8_t c) {
    static const struct Table {
      bool plain[256];
      Table() : plain() {
        for (int c = 32; c < 127; ++c) plain[c] = c != '\\' && c != '{' && c != '}';
      }
    } kTable;
    return kTable.plain[c];
  }

  int32_t RowOf(int32_t cell) const {
    if (cell <= 0 || size_t(cell) >= d_.cells.size() || !d_.cells[size_t(cell)].inUse) return 0;
    const int32_t row = d_.cells[size_t(cell)].row;
    return row > 0 && size_t(row) < d_.rows.size() && d_.rows[size_t(row)].inUse ? row : 0;
  }

  // trowd and a cellx per cell of the row (its right edge from the row's left
  // position), with the cells' borders and shading.
  void RowDefinition(int32_t row) {
    openRow_ = row;
    if (!row) return;
    const wrxfmt::WrxRowRecord& r = d_.rows[size_t(row)];
    out_.Word("trowd");
    if ((r.flags & 3) == 1) out_.Word("trqc");
    if ((r.flags & 3) == 2) out_.Word("trqr");
    out_.Word("trgaph", r.gap);
    out_.Word("trleft", r.left);
    if (r.minHeight > 0) out_.Word("trrh", r.minHeight);
    static const char* const kRowSides[] = {"trbrdrt", "trbrdrb", "trbrdrl", "trbrdrr"};
    for (int side = 0; side < 4; ++side)
      if (r.borderSides & (1 << side)) {
        out_.Word(kRowSides[side]);
        out_.Word("brdrs");
        out_.Word("brdrw", r.borderWidths[side]);
      }
    long edge = r.left;
    size_t guard = 0;
    for (int32_t c = r.firstCell; c > 0 && size_t(c) < d_.cells.size() && guard++ < d_.cells.size();
         c = d_.cells[size_t(c)].next) {
      const wrxfmt::WrxCellRecord& cell = d_.cells[size_t(c)];
      static const char* const kSides[] = {"clbrdrt", "clbrdrb", "clbrdrl", "clbrdrr"};
      for (int side = 0; side < 4; ++side)
        if (cell.borderSides & (1 << side)) {
          out_.Word(kSides[side]);
          out_.Word("brdrs");
          out_.Word("brdrw", cell.borderWidths[side]);
        }
      if (cell.shading > 0) out_.Word("clshdng", long(cell.shading) * 100);
      if ((uint32_t(cell.colour) & 0xFFFFFF) != (d_.background & 0xFFFFFF))
        out_.Word("clcfpat", ColourIndex(uint32_t(cell.colour)));
      if (cell.flags & 64) out_.Word("clmrg");
      edge += cell.width;
      out_.Word("cellx", edge);
    }
  }

  static long Twips(float inches) { return std::lround(double(inches) * 1440.0); }

  bool BlockHasParaEnd(int32_t from, int32_t last) const {
    if (!d_.wordWrap) return from != last;
    for (int32_t i = from; i <= last; ++i) {
      const Line l = LineAt(i);
      const int32_t c0 = i == from ? d_.firstCol : 0, c1 = i == last ? d_.lastCol : l.length;
      for (int32_t c = std::max(0, c0); c < std::min(c1, l.length); ++c)
        if (uint8_t(l.text[c]) == d_.paraEnd || uint8_t(l.text[c]) == d_.cellEnd) return true;
    }
    return false;
  }

  const Font& FontAt(int id) const {
    static const Font kNone;
    return size_t(id) < d_.fonts.size() ? d_.fonts[size_t(id)] : kNone;
  }

  void FontTable() {
    out_.Open();
    out_.Word("fonttbl");
    const Font& def = FontAt(0);
    for (size_t id = 0; id < d_.fonts.size(); ++id) {
      const Font& f = d_.fonts[id];
      const bool usable = f.inUse && !f.picture && !f.face.empty();
      out_.Open();
      out_.Word("f", long(id));
      out_.Word(FamilyWord(usable ? f.pitchFamily : def.pitchFamily));
      const std::string& face = usable ? f.face : def.face;
      for (char c : face) out_.Text(uint8_t(c));
      out_.Text(';');
      out_.Close();
    }
    out_.Close();
  }

  void AddColour(uint32_t c) {
    c &= 0xFFFFFF;
    if (colours_.size() >= size_t(kMaxColours)) return;
    if (std::find(colours_.begin(), colours_.end(), c) == colours_.end()) colours_.push_back(c);
  }

  long ColourIndex(uint32_t c) const {
    const auto it = std::find(colours_.begin(), colours_.end(), c & 0xFFFFFF);
    return it == colours_.end() ? 0 : long(it - colours_.begin());
  }

  void ColourTable() {
    colours_.push_back(0);
    for (const Font& f : d_.fonts)
      if (f.inUse) AddColour(f.text), AddColour(f.back);
    // Cell colours that are written: those other than the background.
    for (size_t c = 1; c < d_.cells.size(); ++c)
      if (d_.cells[c].inUse && ((uint32_t(d_.cells[c].colour) ^ d_.background) & 0xFFFFFF))
        AddColour(uint32_t(d_.cells[c].colour));
    out_.Open();
    out_.Word("colortbl");
    out_.Text(';');
    for (size_t k = 1; k < colours_.size(); ++k) {
      out_.Word("red", long(colours_[k] & 0xFF));
      out_.Word("green", long((colours_[k] >> 8) & 0xFF));
      out_.Word("blue", long((colours_[k] >> 16) & 0xFF));
      out_.Text(';');
    }
    out_.Close();
  }

  Section SectionAt(int32_t n) const {
    return n >= 0 && size_t(n) < d_.sections.size() ? d_.sections[size_t(n)] : Section{};
  }

  // The section that the first break from line `from` on ends; 0 when none.
  int32_t SectionEndedAfter(int32_t from, int32_t last) const {
    for (int32_t i = from; i <= last; ++i) {
      const Line l = LineAt(i);
      if (l.length == 1 && uint8_t(l.text[0]) == 20) return l.section;
    }
    return 0;
  }

  // The number a style's text refers to is its slot in the window's table.
  void StyleSheet() {
    if (d_.styles.empty()) return;
    out_.Open();
    out_.Word("stylesheet");
    for (const Style& st : d_.styles) {
      out_.Open();
      if (st.character) {
        out_.Raw("\\*");
        out_.Word("cs", st.id);
        out_.Word("additive");
      } else {
        out_.Word("s", st.id);
      }
      if (!st.face.empty())
        for (size_t id = 0; id < d_.fonts.size(); ++id)
          if (d_.fonts[id].inUse && !d_.fonts[id].picture && SameText1252(d_.fonts[id].face, st.face)) {
            out_.Word("f", long(id));
            break;
          }
      if (st.pointSize > 0) out_.Word("fs", long(st.pointSize) * 2);
      if (st.style & 2) out_.Word("b");
      if (st.style & 4) out_.Word("i");
      if (st.style & 1) out_.Word("ul");
      if (st.style & 8) out_.Word("strike");
      if (st.text && ColourIndex(st.text)) out_.Word("cf", ColourIndex(st.text));
      if (!st.character) {
        if (st.firstIndent) out_.Word("fi", st.firstIndent);
        if (st.leftIndent) out_.Word("li", st.leftIndent);
        if (st.rightIndent) out_.Word("ri", st.rightIndent);
        if (st.spaceBefore) out_.Word("sb", st.spaceBefore);
        if (st.spaceAfter) out_.Word("sa", st.spaceAfter);
        if (st.lineSpacing) out_.Word("sl", st.lineSpacing);
        if (st.flags & wrxpara::kRight)
          out_.Word("qr");
        else if (st.flags & wrxpara::kCentred)
          out_.Word("qc");
        else if (st.flags & wrxpara::kJustified)
          out_.Word("qj");
      }
      for (char c : st.name)
        if (uint8_t(c) >= ' ' && c != ';') out_.Text(uint8_t(c));
      out_.Text(';');
      out_.Close();
    }
    out_.Close();
  }

  void SectionWords(const Section& s) {
    out_.Word("sectd");
    if (s.landscape) {
      // The turned sheet: its long side across.
      out_.Word("lndscpsxn");
      out_.Word("pgwsxn", d_.paper.height);
      out_.Word("pghsxn", d_.paper.width);
    }
    out_.Word("marglsxn", Twips(s.left));
    out_.Word("margrsxn", Twips(s.right));
    out_.Word("margtsxn", Twips(s.top));
    out_.Word("margbsxn", Twips(s.bottom));
    out_.Word("headery", Twips(s.top));
    out_.Word("footery", Twips(s.bottom));
    out_.Word(s.continuous ? "sbknone" : "sbkpage");
    if (s.columns > 1) {
      out_.Word("cols", s.columns);
      out_.Word("colsx", Twips(s.columnSpace));
    }
  }

  // The page number's digits are the result of a PAGE field; what the field's
  // groups set ends with them.
  void OpenPageField() {
    CloseScripts();
    out_.Open();
    out_.Word("field");
    out_.Open();
    out_.Raw("\\*");
    out_.Word("fldinst");
    out_.PlainText("PAGE ", 5);
    out_.Close();
    out_.Open();
    out_.Word("fldrslt");
    fieldOpen_ = true;
    current_ = -1;
    havePlain_ = false;
  }

  // Equation text goes out as the instruction of an EQ field, with what is
  // in force outside the field; the result is empty.
  void OpenEquation() {
    out_.Open();
    out_.Word("field");
    out_.Open();
    out_.Raw("\\*");
    out_.Word("fldinst");
    out_.PlainText("EQ ", 3);
    out_.Text('\\');
    out_.PlainText("X(", 2);
    equationOpen_ = true;
  }

  void CloseEquation() {
    out_.PlainText(")", 1);
    out_.Close();
    out_.Open();
    out_.Word("fldrslt");
    out_.Close();
    out_.Close();
    equationOpen_ = false;
    current_ = -1;
    havePlain_ = false;
  }

  // A linked picture is the result of an INCLUDEPICTURE field naming its
  // file (each backslash doubled, as fields write them).
  void OpenIncludePicture(const std::string& file) {
    out_.Open();
    out_.Word("field");
    out_.Open();
    out_.Raw("\\*");
    out_.Word("fldinst");
    out_.PlainText("INCLUDEPICTURE \"", 16);
    for (char c : file) {
      if (uint8_t(c) < ' ' || c == '"') continue;
      // Four backslashes for one, together on their line.
      if (c == '\\')
        out_.Raw("\\\\\\\\");
      else
        out_.Text(uint8_t(c));
    }
    out_.PlainText("\" ", 2);
    out_.Close();
    out_.Open();
    out_.Word("fldrslt");
  }

  void CloseField() {
    CloseScripts();
    out_.Close();
    out_.Close();
    fieldOpen_ = false;
    current_ = -1;
    havePlain_ = false;
  }

  void CloseScripts() {
    if (scriptOpen_) {
      out_.Close();
      scriptOpen_ = false;
    }
  }

  // The line or rectangle a line's frame is, else null.
  const FrameBox* ShapeAt(int32_t frame) const {
    if (frame <= 0 || size_t(frame) >= d_.frames.size()) return nullptr;
    const FrameBox& f = d_.frames[size_t(frame)];
    return f.object == 2 || f.object == 3 ? &f : nullptr;
  }

  // {\do and where the object is measured from; a text box's text group
  // stays open until its lines end.
  void DrawObjectStart(const FrameBox* f) {
    out_.Open();
    out_.Word("do");
    out_.Word(f->fromPage ? "dobxpage" : "dobxmargin");
    out_.Word(f->yBase == 1 ? "dobypage" : f->yBase == 2 ? "dobymargin" : "dobypara");
    out_.Word("dodhgt", long(f->pageY) + 12288);
    if (f->object == 1) {
      out_.Word("dptxbx");
      out_.Word("dptxbxmar", f->margin);
      out_.Open();
      out_.Word("dptxbxtext");
    } else {
      out_.Word(f->object == 2 ? "dprect" : "dpline");
    }
  }

  // Position, size, outline and fill, and the object's closing brace.
  void DrawObjectWords(const FrameBox& f) {
    if (f.object == 3) {
      const int32_t w = f.width, h = f.height;
      int32_t x0 = 0, y0 = 0, x1 = w, y1 = h;
      switch (f.direction) {
        case 0: x1 = 0; break;
        case 1: y1 = 0; break;
        case 3: y0 = h, y1 = 0; break;
        default: break;
      }
      out_.Word("dpptx", x0);
      out_.Word("dppty", y0);
      out_.Word("dpptx", x1);
      out_.Word("dppty", y1);
    }
    out_.Word("dpx", f.x);
    out_.Word("dpy", f.y);
    out_.Word("dpxsize", f.width);
    out_.Word("dpysize", f.height);
    if (f.outline) out_.Word(f.outline == 2 ? "dplinedot" : "dplinesolid");
    out_.Word("dplinecor", long(f.outlineColour & 0xFF));
    out_.Word("dplinecog", long((f.outlineColour >> 8) & 0xFF));
    out_.Word("dplinecob", long((f.outlineColour >> 16) & 0xFF));
    out_.Word("dplinew", f.outlineWidth);
    out_.Word("dpfillbgcr", long(f.fillColour & 0xFF));
    out_.Word("dpfillbgcg", long((f.fillColour >> 8) & 0xFF));
    out_.Word("dpfillbgcb", long((f.fillColour >> 16) & 0xFF));
    out_.Word("dpfillpat", f.fillPattern);
    out_.Close();
    current_ = -1;
    havePlain_ = false;
  }

  // Leaving a text box: its text group, then its words.
  void CloseBox() {
    if (!openBox_) return;
    CloseScripts();
    while (out_.depth() > boxDepth_ + 1) out_.Close();
    DrawObjectWords(d_.frames[size_t(openBox_)]);
    openBox_ = 0;
    havePara_ = false;
  }

  // An object's group up to its result, which the picture fills.
  void OpenObject(const Font& f) {
    out_.Open();
    out_.Word("object");
    if (f.objectKind == 2) {
      out_.Word("objautlink");
      out_.Word("rsltpict");
    } else {
      out_.Word("objemb");
    }
    out_.Open();
    out_.Raw("\\*");
    out_.Word("objdata");
    if (f.objectData)
      for (uint8_t b : *f.objectData) out_.Hex(b);
    out_.Close();
    out_.Open();
    out_.Word("result");
  }

  void FrameWords(int32_t frame) {
    if (frame <= 0 || size_t(frame) >= d_.frames.size()) return;
    const FrameBox& f = d_.frames[size_t(frame)];
    if (f.object) {
      // Lines and rectangles are written at their paragraph's end.
      if (f.object == 1 && frame != openBox_) {
        CloseBox();
        DrawObjectStart(&f);
        openBox_ = frame;
        boxDepth_ = out_.depth() - 2;
      }
      return;
    }
    if (f.width <= 0) return;
    out_.Word("brsp", std::max(0, f.distance));
    out_.Word(f.yBase == 1 ? "pvpg" : f.yBase == 2 ? "pvmrg" : "pvpara");
    out_.Word(f.fromPage ? "phpg" : "phmrg");
    out_.Word("posx", f.x);
    out_.Word("posy", f.y);
    out_.Word("absh", f.height);
    out_.Word("absw", f.width);
    out_.Word("dxfrtext", f.distance);
    out_.Word("dfrmtxtx", f.distance);
    out_.Word("dfrmtxty", 0);
  }

  // Whether line `i` starts a paragraph: the first line, or one after a
  // paragraph or cell end or a marker line.
  bool StartsParagraph(int32_t i) {
    if (i <= 0) return true;
    const Line prev = LineAt(i - 1);
    if (prev.length <= 0) return false;
    const uint8_t last = uint8_t(prev.text[prev.length - 1]);
    return last == d_.paraEnd || last == d_.cellEnd ||
           (prev.length == 1 && (last == 12 || last == 16 || last == 17 || last == 18 || last == 20 || last == 22));
  }

  // A numbered list paragraph's number (its text up to the first tab, as
  // the reader put it there) goes out as the number's own group; the column
  // its text goes on from.
  int32_t NumberText(int32_t i, const Line& l) {
    const wrxfmt::WrxParaRecord* p =
        l.para >= 0 && size_t(l.para) < d_.paras.size() ? &d_.paras[size_t(l.para)] : nullptr;
    wrxpara::ListForm list;
    if (!p || (p->flags & wrxpara::kBullet) || !wrxpara::ReadListWord(p->numbering, &list) || !StartsParagraph(i))
      return 0;
    int32_t tab = 0;
    while (tab < l.length && tab < 16 && uint8_t(l.text[tab]) >= ' ' && uint8_t(l.text[tab]) != 127) ++tab;
    if (tab == 0 || tab >= l.length || l.text[tab] != '\t') return 0;
    out_.Open();
    out_.Word("pntext");
    for (int32_t k = 0; k < tab; ++k) out_.Text(uint8_t(l.text[k]));
    out_.Word("tab");
    out_.Close();
    return tab + 1;
  }

  // A paragraph's words come from its record (and whether it is in a table)
  // alone: worked out once, then copied. A framed paragraph's take the long
  // way.
  void ParaStart(const Line& l) {
    if (l.frame != 0 || l.para < 0) return ParaWords(out_, l);
    ParaCache& c = paraCache_[(size_t(l.para) * 2 + (l.cell > 0)) % paraCache_.size()];
    if (c.para != l.para || c.inTable != (l.cell > 0)) {
      c.para = l.para, c.inTable = l.cell > 0;
      Output words;
      ParaWords(words, l);
      c.bytes = words.Take();
    }
    // Where the output line would break, the words go one by one: a break
    // falls where each kind of word allows it.
    if (!out_.Fits(c.bytes.size())) return ParaWords(out_, l);
    ParaState(l);
    out_.Words(c.bytes, 0);
  }

  void ParaState(const Line& l) {
    havePara_ = true;
    para_ = l.para, cell_ = l.cell, frame_ = l.frame;
    current_ = -1;
    havePlain_ = true;
  }

  void ParaWords(Output& o, const Line& l) {
    havePara_ = true;
    para_ = l.para, cell_ = l.cell, frame_ = l.frame;
    const wrxfmt::WrxParaRecord p =
        l.para >= 0 && size_t(l.para) < d_.paras.size() ? d_.paras[size_t(l.para)] : wrxfmt::WrxParaRecord{};
    o.Word("pard");
    if (p.styleId > 0) o.Word("s", p.styleId);
    if (p.tabId > 0 && size_t(p.tabId) < d_.tabs.size()) {
      const wrxpara::WrxTab& t = d_.tabs[size_t(p.tabId)];
      for (int k = 0; k < std::clamp(t.count, 0, wrxpara::kMaxStops); ++k) {
        static const char* const kKinds[] = {nullptr, "tqr", "tqc", "tqdec"};
        if (t.kinds[k] > 0 && t.kinds[k] <= 3) o.Word(kKinds[t.kinds[k]]);
        if (t.leaders[k] == 1) o.Word("tldot");
        if (t.leaders[k] == 2) o.Word("tlhyph");
        if (t.leaders[k] == 4) o.Word("tlul");
        o.Word("tx", t.positions[k]);
      }
    }
    if (p.flags & wrxpara::kBullet) {
      long symbol = 0;
      for (size_t id = 0; id < d_.fonts.size(); ++id)
        if (d_.fonts[id].inUse && SameText1252(d_.fonts[id].face, "Symbol")) {
          symbol = long(id);
          break;
        }
      o.Open();
      o.Word("pntext");
      o.Word("pard");
      o.Word("plain");
      o.Word("f", symbol);
      o.Word("fs", 20);
      o.Text(0xB7);
      o.Word("tab");
      o.Close();
      o.Open();
      o.Raw("\\*");
      o.Word("pn");
      o.Word("pnlvlblt");
      o.Word("pnf", symbol);
      o.Word("pnhang");
      o.Open();
      o.Word("pntxtb");
      o.Text(0xB7);
      o.Close();
      o.Close();
    }
    wrxpara::ListForm list;
    if (!(p.flags & wrxpara::kBullet) && wrxpara::ReadListWord(p.numbering, &list)) {
      // A numbered list's form as its document gave it; each paragraph's
      // number goes before its text in its own group.
      static const char* const kForms[] = {"pndec", "pnucltr", "pnlcltr", "pnucrm", "pnlcrm"};
      o.Open();
      o.Raw("\\*");
      o.Word("pn");
      if (list.level > 0)
        o.Word("pnlvl", list.level);
      else
        o.Word("pnlvlbody");
      if (list.form >= 1 && list.form <= 5) o.Word(kForms[list.form - 1]);
      o.Word("pnstart", list.start);
      if (list.after) {
        o.Open();
        o.Word("pntxta");
        o.Text(list.after);
        o.Close();
      }
      o.Close();
    }
    const int32_t sides = p.flags & 0xF0;
    if (sides) {
      auto style = [&] {
        if (p.flags & 0x200) o.Word("brdrw", 30);
        o.Word((p.flags & 0x100) ? "brdrdb" : "brdrs");
      };
      if (sides == 0xF0) {
        o.Word("box");
        style();
      } else {
        static const struct {
          int32_t bit;
          const char* word;
        } kSides[] = {{0x10, "brdrt"}, {0x20, "brdrb"}, {0x40, "brdrl"}, {0x80, "brdrr"}};
        for (const auto& s : kSides)
          if (sides & s.bit) {
            o.Word(s.word);
            style();
          }
      }
    }
    FrameWords(l.frame);
    if (p.firstIndent) o.Word("fi", p.firstIndent);
    if (p.leftIndent) o.Word("li", p.leftIndent);
    if (p.rightIndent) o.Word("ri", p.rightIndent);
    if (p.spaceBefore) o.Word("sb", p.spaceBefore);
    if (p.spaceAfter) o.Word("sa", p.spaceAfter);
    if (p.flags & wrxpara::kDouble) {
      o.Word("sl", 480);
      o.Word("slmult", 1);
    } else if (p.lineSpacing) {
      o.Word("sl", p.lineSpacing);
    }
    if (p.flags & wrxpara::kRight)
      o.Word("qr");
    else if (p.flags & wrxpara::kCentred)
      o.Word("qc");
    else if (p.flags & wrxpara::kJustified)
      o.Word("qj");
    else if (p.flags & wrxpara::kLeft)
      o.Word("ql");
    if (p.flags & 0x4000) o.Word("keep");
    if (p.flags & 0x8000) o.Word("keepn");
    if (p.shading) o.Word("shading", p.shading);
    o.Word("plain");
    // After plain: some readers let plain end the paragraph's place in a table.
    if (l.cell > 0) o.Word("intbl");
    current_ = -1;
    havePlain_ = true;
  }

  // Each font id's state, worked out once: the words between two runs come
  // from comparing these.
  void States() {
    std::vector<const std::string*> faces;
    auto keyOf = [&](const std::string& face) -> int32_t {
      if (face.empty()) return -1;
      for (size_t k = 0; k < faces.size(); ++k)
        if (SameText1252(*faces[k], face)) return int32_t(k);
      faces.push_back(&face);
      return int32_t(faces.size()) - 1;
    };
    const Font& first = FontAt(0);
    for (int id = 0; id < 256; ++id) {
      const Font& f = FontAt(id);
      fontKinds_[id] = uint8_t((f.picture ? kPictureFont : 0) | (!f.picture && (f.style & 0x2000) ? kEquationFont : 0) |
                               (!f.picture && f.kind == 1 ? kPageNumberFont : 0));
      CharState& b = states_[id];
      b.faceKey = keyOf(f.picture ? first.face : f.face);
      b.family = f.picture ? first.pitchFamily : f.pitchFamily;
      b.size = f.picture ? first.pointSize : f.pointSize;
      b.style = f.picture ? 0 : f.style;
      b.text = f.text & 0xFFFFFF;
      b.back = f.back & 0xFFFFFF;
      b.charStyle = f.picture || f.charStyle < 1 ? 1 : f.charStyle;
      textIndex_[id] = ColourIndex(b.text);
      backIndex_[id] = ColourIndex(b.back);
    }
  }

  // The words from the run before (or a paragraph's start) to a run of
  // font `id` are the same every time: worked out once, then copied. Runs in
  // or next to footnotes take the long way, through the footnote groups.
  void CharWords(int id) {
    CloseScripts();
    const CharState& b = states_[id & 255];
    if (noteBits_ == 0 && (b.style & 0x1C00) == 0) {
      const int from = current_ >= 0 ? current_ : havePlain_ ? 256 : 257;
      Transition& t = transitions_[(size_t(from) * 257 + size_t(id)) % transitions_.size()];
      if (t.from != from || t.to != id) {
        t.from = from, t.to = id;
        Output words;
        if (current_ < 0 && !havePlain_) words.Word("plain");
        t.opens = WordsTo(words, current_ < 0 ? Initial() : state_, id);
        t.bytes = words.Take();
      }
      out_.Words(t.bytes, t.opens);
    } else {
      CharState a = current_ < 0 ? Initial() : state_;
      if (current_ < 0 && !havePlain_) out_.Word("plain");
      FootnoteBraces(b.style, a);
      WordsTo(out_, a, id);
    }
    havePlain_ = false;
    state_ = b;
    current_ = id;
    if (state_.style & 48) {
      scriptOpen_ = true;
      // The group ends with its run: the next run starts from what was in
      // force outside it.
      state_.style &= ~48u;
    }
  }

  // What is in force at a paragraph's start.
  CharState Initial() const {
    CharState a;
    a.back = d_.background;
    return a;
  }

  // The words that change what is in force to font `id`'s state; the
  // groups they open.
  int WordsTo(Output& o, const CharState& a, int id) const {
    const CharState& b = states_[id & 255];
    if (a.faceKey != b.faceKey || a.family != b.family) o.Word("f", id);
    if (a.text != b.text) o.Word("cf", textIndex_[id & 255]);
    if (a.back != b.back) o.Word("cb", backIndex_[id & 255]);
    if (a.size != b.size) o.Word("fs", long(b.size) * 2);
    if (a.charStyle != b.charStyle) o.Word("cs", b.charStyle);
    static const struct {
      uint32_t bit;
      const char* word;
    } kBits[] = {{2, "b"}, {1, "ul"}, {0x100, "uldb"}, {4, "i"}, {64, "v"}, {8, "strike"}, {0x200, "protect"}};
    for (const auto& k : kBits)
      if ((a.style ^ b.style) & k.bit) {
        if (b.style & k.bit)
          o.Word(k.word);
        else
          o.Word(k.word, 0);
      }
    if (b.style & 48) {
      o.Open();
      o.Word((b.style & 16) ? "super" : "sub");
      return 1;
    }
    return 0;
  }

  struct ParaCache {
    int32_t para = -1;
    bool inTable = false;
    std::string bytes;
  };

  struct Transition {
    int from = -1, to = -1;
    int opens = 0;
    std::string bytes;
  };

  // A footnote goes out as "{", its mark, "{\\footnote", its text and "}}"
  // (a mark of more characters closes the note before the rest of the mark).
  // What a closed group had set is no longer in force.
  void FootnoteBraces(uint32_t style, CharState& a) {
    const uint32_t from = noteBits_, to = style & 0x1C00;
    noteBits_ = to;
    auto close = [&](int groups) {
      for (; groups > 0 && !noteStates_.empty(); --groups) {
        out_.Close();
        a = noteStates_.back();
        noteStates_.pop_back();
      }
    };
    if ((from & 0x800) && (to & 0x1000) && !(to & 0x800))
      close(1);
    else if ((from & 0x1000) && !(from & 0x800) && !(to & 0x1800))
      close(1);
    else if ((from & 0x400) && !to)
      close(1);
    else if ((from & 0x800) && !(to & 0x1800))
      close(2);
    if (!(from & 0x400) && (to & 0x400)) {
      noteStates_.push_back(a);
      out_.Open();
    } else if ((from & 0x400) && (to & 0x800)) {
      noteStates_.push_back(a);
      out_.Open();
      out_.Word("footnote");
    }
  }

  const Document& d_;
  Output out_;
  uint32_t noteBits_ = 0;
  std::vector<CharState> noteStates_;  // in force where each open footnote group began
  std::vector<uint32_t> colours_;
  CharState state_;
  CharState states_[256];
  // What each font id's characters are, asked of every character.
  enum : uint8_t { kPictureFont = 1, kEquationFont = 2, kPageNumberFont = 4 };
  uint8_t fontKinds_[256] = {};
  long textIndex_[256] = {}, backIndex_[256] = {};
  // Room for every switch a document of many styles makes (a style's font,
  // its bold and italic runs, and back): a slot taken by another switch is
  // worked out again, which costs more than the rest of the run.
  std::vector<Transition> transitions_ = std::vector<Transition>(4093);
  std::vector<ParaCache> paraCache_ = std::vector<ParaCache>(1021);
  int current_ = -1;
  uint8_t groupDelim_ = 0;
  bool equationOpen_ = false;
  bool fieldOpen_ = false;  // the delimiter of the header or footer group open
  bool scriptOpen_ = false;
  bool havePara_ = false;
  bool havePlain_ = true;
  int32_t para_ = 0, cell_ = 0, frame_ = 0;
  int32_t openBox_ = 0;  // the text box whose text is being written
  int boxDepth_ = 0;     // the depth outside its {\do group
  int32_t openRow_ = 0;  // the row whose definition was written last
};

}  // namespace

std::string Write(const Document& d) {
  size_t bytes = 0;
  const int32_t count = d.lineAt ? d.lineCount : int32_t(d.lines.size());
  for (int32_t i = 0; i < count; ++i) bytes += size_t(d.lineAt ? d.lineAt(i).length : d.lines[size_t(i)].length) + 2;
  std::string out;
  out.reserve(bytes * 2 + 4096);  // formatting words and escapes rarely double a document
  WriteTo(d, [&out](const char* p, size_t n) {
    out.append(p, n);
    return true;
  });
  return out;
}

bool WriteTo(const Document& d, const Sink& sink, size_t chunk) {
  Writer w(d, sink, chunk);
  w.Run();
  return !w.failed();
}

}  // namespace wrxrtf
