// Word wrap: paragraphs are gathered into a parse buffer and broken again
// into lines at the width that applies (window, page, column, cell or frame),
// measuring on the way tab stops (left, right, centre, decimal), justified
// spaces, the boxes of field text and markers. Widths are screen widths.
// With printer metrics (print view) lines also flow around the paragraph
// frames of their page and get their heights in formatting-device pixels.
// This file holds the pass itself and the breaking of a paragraph into lines.
#include "wrx/wrx_block.h"
#include "wrx/wrx_wrap.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "wrx/wrx_wrap_internal.h"

using namespace wrxwrap;

namespace wrxwrap {

// The wrap the host chose for every window of the process (tests compare both).
bool g_plainWordWrap = false;

}  // namespace wrxwrap

namespace {

// A count across all windows of lines a wrap passed over, which tests read.
long g_linesPassedBy = 0;

// Per-font and per-character tables of a wrap pass, built once so that the
// inner loop takes one lookup per character.
struct WrapTables {
  enum : uint8_t { K_MARKER = 1, K_TAB = 2, K_SPACE = 4, K_ENDS = 8, K_LINEMARK = 16 };
  uint8_t kind[256] = {};  // what a character needs beyond its width
  bool fieldFont[256] = {};
  uint32_t fontLineFlags[256] = {};  // what a character of the font adds to its line's flags
  uint32_t fontInfoFlags[256] = {};  // ... and to its information flags
  bool anyFontLineFlags = false;
  const int32_t* widths[256] = {};
  // Whether eight characters at a time may be added up before the width is
  // checked: the font has no negative widths, and only characters below a
  // blank need more than their width (a space aside).
  bool eightAtOnce[256] = {};

  explicit WrapTables(const WrxWindow* w) {
    static const int32_t kNoWidths[256] = {};
    bool nonNegative[256] = {};
    for (int id = 0; id < std::min(w->fontCount, 256); ++id) {
      const int32_t* v = w->fonts[id].widths;
      nonNegative[id] = !v || std::all_of(v, v + 256, [](int32_t width) { return width >= 0; });
    }
    for (int id = 0; id < 256; ++id) {
      const WrxFont& f = w->fonts[id < w->fontCount ? id : 0];
      widths[id] = f.widths ? f.widths : kNoWidths;
      eightAtOnce[id] = nonNegative[id < w->fontCount ? id : 0];
      fieldFont[id] = (f.style & kFieldStyle) != 0;
      if (f.style & 0x400) fontLineFlags[id] |= LF_FOOTNOTE;
      if ((f.style & wrxfmt::kPictureStyle) && f.pictAlign == 2) fontLineFlags[id] |= LF_PICTREGION;
      if (f.kind == 1 && !(f.style & wrxfmt::kPictureStyle)) fontInfoFlags[id] |= LI_AUTONUMBER;
      anyFontLineFlags |= (fontLineFlags[id] | fontInfoFlags[id]) != 0;
    }
    for (const uint8_t* m = w->markers; *m; ++m) kind[*m] |= K_MARKER;
    kind[w->paraEnd] |= K_ENDS;
    kind[w->cellEnd] |= K_ENDS;
    kind[WRX_LINEBREAK] |= K_ENDS;
    kind[WRX_TAB] |= K_TAB;
    kind[uint8_t(' ')] |= K_SPACE;
    kind[WRX_LINEMARK] |= K_LINEMARK;
    bool quietAbove = true;
    for (int c = 32; c < 256; ++c) quietAbove &= kind[c] == 0 || (c == ' ' && kind[c] == K_SPACE);
    if (!quietAbove) std::fill(std::begin(eightAtOnce), std::end(eightAtOnce), false);
  }

  // The widths of two printable ASCII characters at once, indexed by the two
  // bytes as they lie in memory, less kPairBase: half the lookups of one at a
  // time, and lookups are what adding up a line waits on. Made the first
  // time a font's run asks, so that a short rewrap (typing) pays only for
  // the fonts it meets; null when a width does not fit.
  static constexpr size_t kPairBase = 0x2020;
  const uint16_t* Pairs(uint8_t id) const {
    if (!pairsMade[id]) MakePairs(id);
    return pairs[id].get();
  }

 private:
  mutable std::unique_ptr<uint16_t[]> pairs[256];
  mutable bool pairsMade[256] = {};

  void MakePairs(uint8_t id) const {
    pairsMade[id] = true;
    const int32_t* v = widths[id];
    for (int c = 0x20; c < 0x80; ++c)
      if (v[c] < 0 || v[c] > 0x7FFF) return;
    pairs[id].reset(new (std::nothrow) uint16_t[0x7F7F - kPairBase + 1]);
    uint16_t* p = pairs[id].get();
    if (!p) return;
    for (int second = 0x20; second < 0x80; ++second)
      for (int first = 0x20; first < 0x80; ++first)
        p[size_t(second << 8 | first) - kPairBase] = uint16_t(v[first] + v[second]);
  }
};

inline uint32_t Load16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}

// Whether any of eight bytes is below a blank.
inline bool AnyBelowBlank(uint64_t v) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  return ((v - kOnes * 0x20) & ~v & kHigh) != 0;
}

// The blanks among `count` bytes, 16 at a time.
__attribute__((target("sse2"))) int32_t CountSpaces(const uint8_t* p, size_t count) {
  const __m128i blank = _mm_set1_epi8(' '), zero = _mm_setzero_si128();
  int32_t spaces = 0;
  size_t k = 0;
  while (k + 16 <= count) {
    // A byte lane counts to 255 at most before the lanes are added up.
    const size_t stop = std::min(count & ~size_t(15), k + 255 * 16);
    __m128i lanes = zero;
    for (; k < stop; k += 16)
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)), blank));
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    spaces += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
  if (k < count && count >= 16) {
    // The bytes left, as the end of a whole 16 less the ones counted.
    static const uint8_t kLast[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                      0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + count - 16));
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLast + (count - k)));
    const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(zero, _mm_and_si128(_mm_cmpeq_epi8(tail, blank), keep)), zero);
    return spaces + _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
  for (; k < count; ++k) spaces += p[k] == ' ';
  return spaces;
}

// The height of a new line in device pixels, as pagination will stack it.
int32_t MeasureWrapLine(WrxWindow* w, const LineGap& lines, const WrapBuffer& b, const WrapLine& line,
                        const wrxfmt::WrxParaRecord* para, int32_t slot) {
  if (line.infoFlags & LI_BLOCKED) return line.blockHeight;
  const int32_t screenY = w->resY ? w->resY : 96, deviceY = DeviceResY(w);
  const uint8_t last = uint8_t(b.text[line.start + line.length - 1]);
  if (line.length == 1 && IsMarkerChar(w, last)) {
    if (last != WRX_PAGEBREAK && last != WRX_SECTBREAK && last != WRX_COLBREAK) return 0;
    // Break lines are drawn as labels as high as a line of the default font.
    if (w->arg.pageMode) return MulDiv(w->fonts[0].lineHeight, deviceY, screenY);
  }
  if (line.length == 1 && para && (para->flags & 0x3000) && !w->hdrFtrShown) {
    // The empty line of a header or footer that is not shown takes no room.
    auto isDelimiter = [w, &lines](int32_t k) {
      const WrxLine* l = k >= 0 && k < w->lineCount ? lines.Line(k) : nullptr;
      return l && l->length > 0 && (uint8_t(l->text[0]) == WRX_HEADERDELIM || uint8_t(l->text[0]) == WRX_FOOTERDELIM);
    };
    if (isDelimiter(slot - 1) && isDelimiter(b.input + 1)) return 0;
  }
  int32_t base = 0, below = 0, leading = 0;
  size_t count = line.length;
  if (count > 1 && last == w->paraEnd) --count;
  for (size_t k = line.start; k < line.start + count; ++k) {
    const WrxFont& f = w->fonts[b.idp[k] < w->fontCount ? b.idp[k] : 0];
    base = std::max(base, f.baseLine);
    below = std::max(below, f.lineHeight - f.baseLine - f.extLeading);
    leading = std::max(leading, f.extLeading);
  }
  const int32_t text = MulDiv(base + below + leading, deviceY, screenY);
  int32_t before = 0, after = 0;
  ParaSpacingFor(w, para, line.flags, text, &before, &after, 0);
  return text + before + after;
}

// What a wrap pass knows of the paragraph it breaks into lines.
struct ParseParagraph {
  const wrxfmt::WrxParaRecord* para;
  int32_t width;  // the text width less the right indent
  bool justify, keepUnwrapped;
  int32_t tabId;
  int32_t firstStartX, startXAfter;  // where the first and the other lines begin
  int32_t box;                       // the room a field's box adds
  uint32_t numbered;
  // Printer metrics: lines are measured for the page, and body text flows
  // around the frames of its page, from where the first line stood.
  bool printerMetrics, aroundFrames;
  int32_t screenX, deviceX;
  int32_t page, section;
};

ParseParagraph ReadParseParagraph(WrxWindow* w, const WrapBuffer& b, int32_t firstSlot) {
  ParseParagraph p{};
  p.para = b.para >= 0 && size_t(b.para) < w->paras.size() ? &w->paras[size_t(b.para)] : nullptr;
  const int32_t left = p.para ? p.para->leftIndent : 0;
  const int32_t right = p.para ? Pixels(w, p.para->rightIndent) : 0;
  const int32_t firstIndent = p.para ? EffectiveFirstIndent(*p.para) : 0;
  p.justify = p.para && (p.para->flags & PF_JUSTIFIED);
  p.keepUnwrapped = p.para && (p.para->placement & PP_UNWRAPPED);
  p.tabId = p.para ? p.para->tabId : 0;
  p.width = GetLineTextWidth(w, b.input) - right;
  p.firstStartX = Pixels(w, left + firstIndent);
  p.startXAfter = Pixels(w, left);
  p.box = Pixels(w, kBoxAllowanceTwips);
  p.numbered = IsNumberedParaKind(w, b.para) ? uint32_t{LF_NUMBERED} : 0u;
  p.printerMetrics = w->arg.printView != 0;
  p.aroundFrames = p.printerMetrics && b.frame == 0 && b.cell == 0 && w->frames.size() > 1;
  p.screenX = w->resX ? w->resX : 96;
  p.deviceX = DeviceResX(w);
  p.page = p.aroundFrames ? PageOfLine(w, firstSlot) : 0;
  p.section = p.aroundFrames ? GetLineSection(w, firstSlot) : 0;
  return p;
}

// The line being broken: where it stands, its last break opportunity and
// what still waits for its width. The steps that work on it are inlined into
// WrapParseBuffer, so that it stays out of memory in the loops.
#define WRAP_STEP __attribute__((always_inline)) inline
struct LineScan {
  LineScan(WrapLine& l, size_t start, int32_t startX, int32_t width)
      : line(l), pos(start), i(start), x(startX), lineWidth(width), xAtBreak(startX) {}
  WrapLine& line;
  size_t pos;  // the line's first character
  size_t i;    // the character looked at
  int32_t x;
  int32_t lineWidth;
  int32_t gapAt = 0, gapEnd = 0;
  bool gapPending = false, besideFrame = false;
  // A right, centre or decimal tab whose width waits for its text.
  struct PendingTab {
    int32_t slot, stop, type, sum;
    bool seenPoint;
  } pending{-1, 0, 0, 0, false};
  bool endedByMarker = false;
  bool inField = false;
  size_t breakAt = 0;  // 0 = no break opportunity yet
  int32_t spacesAtBreak = 0, tabsAtBreak = 0, xAtBreak;

  // Gives the pending tab its width and returns it (0 when none waits).
  int32_t Settle(int32_t atX, int32_t endingWidth) {
    if (pending.slot < 0) return 0;
    const int32_t xNow = atX - endingWidth;
    const int32_t sum = pending.sum - (pending.type == 1 ? 0 : std::min(endingWidth, pending.sum));
    int32_t width = pending.stop - xNow;
    if (pending.type == 2) width += sum / 2;
    if (pending.type == 3) width += sum;
    width = std::max(0, width);
    line.tabWidths[pending.slot] = width;
    pending.slot = -1;
    return width;
  }

  // Back to the last break opportunity; a gap past it is not on the line.
  void BackToBreak() {
    i = breakAt;
    x = xAtBreak;
    line.spaces = spacesAtBreak;
    line.tabCount = tabsAtBreak;
    if (line.gapColumn >= int32_t(i - pos)) line.gapColumn = -1, line.gapWidth = 0;
  }

  void NoteBreak(size_t at, int32_t spaces) {
    spacesAtBreak = spaces;
    tabsAtBreak = line.tabCount;
    xAtBreak = x;
    breakAt = at;
  }
};

// Body text beside a frame of its page: the gap the line jumps over, or a
// line of its own as high as the frame when no room is left beside it
// (false then).
WRAP_STEP bool PlaceBesideFrames(WrxWindow* w, const LineGap& lines, const ParseParagraph& p, int32_t slot,
                                 int32_t pageY, LineScan& s) {
  const int32_t known = slot < w->lineCount ? lines.Line(slot)->height : 0;
  const int32_t height = known > 0 ? known : MulDiv(w->fonts[0].lineHeight, DeviceResY(w), w->resY ? w->resY : 96);
  const RECT r{MulDiv(s.x, p.deviceX, p.screenX), pageY, MulDiv(p.width, p.deviceX, p.screenX),
               pageY + std::max(1, height)};
  int32_t gapStart = 0, gapWidth = 0, blocked = 0;
  FrameGapAt(w, p.page, p.section, &r, &gapStart, &gapWidth, &blocked);
  if (blocked > 0) {
    s.line.infoFlags = LI_BLOCKED;
    s.line.blockHeight = blocked;
    s.line.height = blocked;
    return false;
  }
  if (gapWidth > 0) {
    s.besideFrame = true;
    s.gapAt = MulDiv(gapStart, p.screenX, p.deviceX);
    s.gapEnd = MulDiv(gapStart + gapWidth, p.screenX, p.deviceX);
    if (s.gapEnd >= p.width)
      s.lineWidth = s.gapAt;  // a frame at the right edge narrows the line
    else
      s.gapPending = true;
  }
  return true;
}

// Eight characters at a time while none needs a look of its own and the line
// does not fill: only the widths are added up. The spaces and the last break
// place are found once the run ends, from what it passed: noting them for
// every eight cost as much as the widths. True when the line ended.
WRAP_STEP bool AddUpByEights(const WrapTables& t, const WrapBuffer& b, uint8_t runId, int32_t limit, size_t cap,
                             bool spacesHang, LineScan& s) {
  const uint8_t* text = reinterpret_cast<const uint8_t*>(b.text.data());
  const int32_t* widths = t.widths[runId];
  const uint64_t sameId = 0x0101010101010101ull * runId;
  const uint16_t* pairs = t.Pairs(runId);
  // Kept in locals while adding up: the compiler need not write them back
  // after every step.
  size_t i = s.i;
  int32_t x = s.x;
  const size_t runStart = i;
  // Where the line ends when it fills among eight characters, and the x
  // there (0 = it did not fill).
  size_t cutAt = 0;
  int32_t cutX = 0;
  while (i + 8 <= cap) {
    const uint64_t v = Load8(text + i);
    // Printable ASCII (the high bits clear, nothing below a blank) is added
    // up by pairs where the font has them. A paragraph in one font needs no
    // look at its ids.
    const bool odd = ((v | (v - 0x2020202020202020ull)) & 0x8080808080808080ull) != 0;
    if ((odd && AnyBelowBlank(v)) || (!b.oneFont && Load8(b.idp + i) != sameId)) break;
    // Summed as a tree rather than one after another, so that the additions
    // do not wait on each other.
    const uint8_t* c = text + i;
    int32_t nx;
    if (pairs && !odd) {
      nx = x + ((pairs[Load16(c) - WrapTables::kPairBase] + pairs[Load16(c + 2) - WrapTables::kPairBase]) +
                (pairs[Load16(c + 4) - WrapTables::kPairBase] + pairs[Load16(c + 6) - WrapTables::kPairBase]));
    } else {
      const int32_t q1 = widths[c[0]] + widths[c[1]], q3 = widths[c[2]] + widths[c[3]];
      const int32_t q5 = widths[c[4]] + widths[c[5]], q7 = widths[c[6]] + widths[c[7]];
      nx = x + ((q1 + q3) + (q5 + q7));
    }
    if (nx >= limit) {
      // The line fills among these, before the first character that starts
      // at the width or beyond, as one step at a time would find it.
      const int32_t w0 = widths[c[0]], w2 = widths[c[2]], w4 = widths[c[4]], w6 = widths[c[6]];
      const int32_t p1 = w0 + widths[c[1]], q3 = w2 + widths[c[3]];
      const int32_t q5 = w4 + widths[c[5]];
      const int32_t p3 = p1 + q3, p5 = p3 + q5;
      const int32_t xs[8] = {x + w0, x + p1, x + p1 + w2, x + p3, x + p3 + w4, x + p5, x + p5 + w6, nx};
      int k = 1;
      while (xs[k - 1] < limit) ++k;
      cutAt = i + size_t(k);
      cutX = xs[k - 1];
      break;
    }
    x = nx;
    i += 8;
  }
  // The last space of what the run added up is a break place, with the x
  // after it: back from the end, a word at most as a rule.
  const size_t end = cutAt ? cutAt : i;
  size_t k = end;
  int32_t xBreak = cutAt ? cutX : x;
  while (k > runStart && text[k - 1] != ' ') xBreak -= widths[text[--k]];
  if (k > runStart) {
    const int32_t count = CountSpaces(text + runStart, end - runStart);
    s.spacesAtBreak = s.line.spaces + count - 1;  // the break uncounts its own space
    s.line.spaces += count;
    s.tabsAtBreak = s.line.tabCount;
    s.breakAt = k;
    s.xAtBreak = xBreak;
  }
  s.i = i;
  s.x = x;
  if (!cutAt) return false;
  if (spacesHang && cutAt < cap && text[cutAt] == ' ') {
    // The space at the margin is the general steps' to place: it hangs.
    s.i = cutAt;
    s.x = cutX;
    return false;
  }
  if (s.breakAt > s.pos) {
    s.BackToBreak();
  } else {
    s.i = cutAt;
    s.x = cutX;
  }
  return true;
}

// A run of one font's letters and spaces, with nothing else to watch: only
// widths to add up and break places to note. It stops where the general
// steps have more to do. True when the line ended.
WRAP_STEP bool AddUpRun(const WrapTables& t, const WrapBuffer& b, const ParseParagraph& p, size_t cap, LineScan& s) {
  const uint8_t* text = reinterpret_cast<const uint8_t*>(b.text.data());
  const uint8_t runId = b.idp[s.i];
  const int32_t* widths = t.widths[runId];
  const int32_t limit = p.keepUnwrapped ? INT32_MAX : s.lineWidth;
  if (t.eightAtOnce[runId] && !(s.x >= limit && s.i > s.pos) && AddUpByEights(t, b, runId, limit, cap, p.printerMetrics, s))
    return true;
  size_t i = s.i;
  int32_t x = s.x;
  for (; i < cap && b.idp[i] == runId && !(x >= limit && i > s.pos); ++i) {
    const uint8_t c = text[i];
    if (t.kind[c] == WrapTables::K_SPACE) {
      x += widths[c];
      s.spacesAtBreak = s.line.spaces++;
      s.tabsAtBreak = s.line.tabCount;
      s.xAtBreak = x;
      s.breakAt = i + 1;
    } else if (t.kind[c] == 0) {
      x += widths[c];
    } else {
      break;
    }
  }
  s.i = i;
  s.x = x;
  return i >= b.text.size();
}

// A tab: a left stop takes its width now; right, centre and decimal stops
// wait for the text that follows.
WRAP_STEP void AddTab(WrxWindow* w, const WrapBuffer& b, const ParseParagraph& p, LineScan& s) {
  s.x += s.Settle(s.x, 0);
  int32_t stop = 0, type = 0;
  NextTabStop(w, b.para, p.tabId, s.x, &stop, &type, 1);
  WrapLine& line = s.line;
  const int32_t slot = line.tabCount < 20 ? line.tabCount++ : 19;
  if (type == 0) {
    line.tabWidths[slot] = std::max(0, stop - s.x);
    s.x += line.tabWidths[slot];
  } else {
    line.tabWidths[slot] = 0;
    s.pending = {slot, stop, type, 0, false};
  }
  line.spacesBeforeTab = line.spaces;
}

// One character by the general steps. True when the line ends before it (or,
// for a line's own end, after it).
WRAP_STEP bool ScanCharacter(WrxWindow* w, const WrapTables& t, const WrapBuffer& b, const ParseParagraph& p,
                             LineScan& s) {
  const uint8_t c = uint8_t(b.text[s.i]);
  const uint8_t id = b.idp[s.i];
  const uint8_t k = t.kind[c];
  if (k & WrapTables::K_MARKER) {
    if (s.i == s.pos)
      ++s.i;  // a marker forms a line by itself
    else
      s.endedByMarker = true;
    return true;
  }
  const bool atCap = int32_t(s.i - s.pos) >= WRX_MAXLINELEN;
  // Laid out for the printer, a space or a tab at the margin, or a paragraph
  // end right after one, stays on the line past the margin.
  const auto hangs = [&] {
    if (!p.printerMetrics) return false;
    if (k & (WrapTables::K_SPACE | WrapTables::K_TAB)) return true;
    return c == w->paraEnd && (t.kind[uint8_t(b.text[s.i - 1])] & (WrapTables::K_SPACE | WrapTables::K_TAB));
  };
  if (atCap || (!p.keepUnwrapped && s.x >= s.lineWidth && s.i > s.pos && !hangs())) {
    if (s.breakAt > s.pos) {
      s.BackToBreak();
      return true;
    }
    if (atCap || c != w->paraEnd) return true;  // a paragraph end still goes on the line
  }
  if (s.gapPending && (s.x >= s.gapAt || (!(k & WrapTables::K_TAB) && s.x + t.widths[id][c] > s.gapAt))) {
    // The character would run into the frame: it goes after it.
    s.line.gapColumn = int32_t(s.i - s.pos);
    s.line.gapWidth = std::max(0, s.gapEnd - s.x);
    s.x += s.line.gapWidth;
    s.gapPending = false;
  }
  if (k & WrapTables::K_TAB) {
    AddTab(w, b, p, s);
  } else {
    const int32_t cw = t.widths[id][c];
    s.x += cw;
    // Entering or leaving field text adds the room of its box.
    const bool field = t.fieldFont[id];
    if (field != s.inField) {
      s.x += p.box;
      s.line.boxed = true;
      s.inField = field;
    }
    if (s.pending.slot >= 0) {
      if (s.pending.type == 3 && c == '.') s.pending.seenPoint = true;
      if (s.pending.type == 2 || (s.pending.type == 3 && s.pending.seenPoint)) s.pending.sum += cw;
    }
  }
  if (!k) return false;
  if (k & WrapTables::K_LINEMARK) s.line.flags |= LF_MARKED;
  if (k & (WrapTables::K_SPACE | WrapTables::K_TAB)) {
    s.NoteBreak(s.i + 1, s.line.spaces);  // the break uncounts its own space
    if (k & WrapTables::K_SPACE) ++s.line.spaces;
  }
  if (k & WrapTables::K_ENDS) {
    ++s.i;
    return true;
  }
  return false;
}

// The line's flags, tab and justification widths once its end is known.
WRAP_STEP void FinishWrapLine(WrxWindow* w, const WrapTables& t, const WrapBuffer& b, const ParseParagraph& p,
                              bool paraStart, LineScan& s) {
  WrapLine& line = s.line;
  const size_t pos = s.pos, i = s.i;
  const uint8_t* ids = b.idp;
  line.length = i - pos;
  const uint8_t last = uint8_t(b.text[i - 1]);
  if (s.endedByMarker)
    s.x += s.Settle(s.x, 0);
  else if (last == w->paraEnd || last == w->cellEnd)
    s.x += s.Settle(s.x, t.widths[ids[i - 1]][last]);
  if (last == w->paraEnd || last == w->cellEnd) line.flags |= LF_PARAEND;
  if (last == WRX_LINEBREAK) line.flags |= LF_LINEBREAK;
  if (paraStart) line.flags |= LF_PARAFIRST;
  line.flags |= p.numbered;
  if (t.anyFontLineFlags)
    for (size_t k = pos; k < i; ++k) {
      line.flags |= t.fontLineFlags[ids[k]];
      line.infoFlags |= t.fontInfoFlags[ids[k]];
    }
  if (line.length == 1 && IsMarkerChar(w, last)) {
    line.flags |= LF_MARKER;
    switch (last) {
      case WRX_SECTBREAK: line.infoFlags |= LI_SECTBREAK; break;
      case WRX_PAGEBREAK: line.infoFlags |= LI_PAGEBREAK; break;
      case WRX_COLBREAK: line.infoFlags |= LI_COLBREAK; break;
      case WRX_ROWEND: line.infoFlags |= LI_ROWEND; break;
      case WRX_HEADERDELIM: line.infoFlags |= LI_HEADER; break;
      case WRX_FOOTERDELIM: line.infoFlags |= LI_FOOTER; break;
    }
  }
  if (last == w->cellEnd) line.infoFlags |= LI_CELLEND;
  if (line.tabCount > 0) line.infoFlags |= LI_TABS;
  if (line.gapColumn >= 0) line.infoFlags |= LI_FRAMEGAP;
  if (line.boxed) {
    // Only lines that still hold field text after a break keep the mark.
    line.boxed = false;
    for (size_t k = line.start; k < line.start + line.length && !line.boxed; ++k)
      line.boxed = (w->fonts[ids[k] < w->fontCount ? ids[k] : 0].style & kFieldStyle) != 0;
  }
  // Justification spreads the slack over the spaces after the last tab.
  const int32_t n = line.spaces - line.spacesBeforeTab;
  const int32_t slack = p.width - s.x;
  if (p.justify && !s.besideFrame && !(line.flags & (LF_PARAEND | LF_MARKER)) && slack > 0 && n > 0) {
    line.infoFlags |= LI_JUSTIFIED;
    line.justifyExtra = slack / n;
    line.justifyRemainder = slack - line.justifyExtra * n;
  }
}

// Breaks the buffer's paragraph into lines, the first of them going to slot
// firstOutput.
void WrapParseBuffer(WrxWindow* w, const LineGap& lines, const WrapTables& t, const WrapBuffer& b,
                     bool firstOfParagraph, int32_t firstOutput, std::vector<WrapLine>& out) {
  out.clear();
  const int32_t firstSlot = std::clamp(firstOutput, 0, w->lineCount - 1);
  const ParseParagraph p = ReadParseParagraph(w, b, firstSlot);
  const size_t size = b.text.size();
  int32_t pageY = lines.Line(firstSlot)->pageY;
  size_t pos = 0;
  bool paraStart = firstOfParagraph;
  while (pos < size) {
    // Made where it is kept: a line is large, for its tab widths.
    WrapLine& line = out.emplace_back();
    line.start = pos;
    LineScan s(line, pos, paraStart ? p.firstStartX : p.startXAfter, p.width);
    const int32_t slot = firstOutput + int32_t(out.size()) - 1;
    if (p.aroundFrames && !PlaceBesideFrames(w, lines, p, slot, pageY, s)) {
      // No room beside the frame: an empty line as high as the frame.
      pageY += line.blockHeight;
      continue;
    }
    const size_t cap = std::min(size, pos + WRX_MAXLINELEN);
    for (; s.i < size; ++s.i) {
      if (!g_plainWordWrap && !s.gapPending && s.pending.slot < 0 && t.fieldFont[b.idp[s.i]] == s.inField &&
          AddUpRun(t, b, p, cap, s))
        break;
      if (ScanCharacter(w, t, b, p, s)) break;
    }
    if (s.i == pos) s.i = pos + 1;  // a line never stays empty
    FinishWrapLine(w, t, b, p, paraStart, s);
    if (p.printerMetrics) {
      line.height = MeasureWrapLine(w, lines, b, line, p.para, slot);
      pageY += line.height;
    }
    paraStart = (line.flags & (LF_PARAEND | LF_MARKER)) != 0;
    pos = s.i;
  }
}
#undef WRAP_STEP

// Whether typing left the cursor line in need of a rewrap: it is too wide,
// ends with a marker, or holds measured tabs or markers.
bool CursorLineNeedsWrap(WrxWindow* w) {
  const int32_t line = w->curLine;
  const WrxLine* l = w->lines[line];
  if (l->info && (l->info->flags & 0xF2F)) return true;
  const wrxfmt::WrxParaRecord* p =
      l->para >= 0 && size_t(l->para) < w->paras.size() ? &w->paras[size_t(l->para)] : nullptr;
  if (p && (p->flags & 0x3000) && l->length > 1 && l->height == 0) return true;
  if (l->length > 0 && IsMarkerChar(w, uint8_t(l->text[l->length - 1]))) return true;
  const int32_t right = p ? Pixels(w, p->rightIndent) : 0;
  // Measured from the indent, wherever the page view puts the line.
  const int32_t end = GetColumnX(w, l->length, line, 0) - GetColumnX(w, -1, line, 0) + LineStartX(w, line);
  return end > GetLineTextWidth(w, line) - right;
}

// Typing left the cursor line fitting: nothing moves, and that line is drawn
// again; a paint that asked for only the caret asks for the line now, one
// that asked for more keeps it.
bool TypedLineStillFits(WrxWindow* w) {
  if (CursorLineNeedsWrap(w)) return false;
  if (w->curLine < w->staleLine) w->staleLine = w->curLine;
  if (w->paintScope == 1) w->paintScope = 2;
  return true;
}

// The text always ends in a body line: after a last line of a page header
// or footer, or of a frame, an empty paragraph of the default format, where
// the user can go on typing.
void EndWithBodyLine(WrxWindow* w) {
  const WrxLine* last = w->lines[w->lineCount - 1];
  const bool hdrFtr =
      last->para >= 0 && size_t(last->para) < w->paras.size() && (w->paras[size_t(last->para)].flags & 0x3000);
  if ((hdrFtr || last->frame > 0) && last->cell == 0 &&
      InsertMarkerLine(w, w->lineCount, uint8_t(w->paraEnd), 0, 0, 0, 0))
    w->lines[w->lineCount - 1]->frame = 0;
}

constexpr size_t kBatchBytes = 64 << 10;

// The highlighted block's ends as character offsets from the line `first`
// (-1 for an end above it, which keeps its place): a rewrap from `first` on
// moves no character across them.
struct BlockOffsets {
  long offset[2] = {-1, -1};  // hlFirst, hlLast
  bool backward = false;      // hlLast lies before hlFirst
};

BlockOffsets KeepBlockEnds(WrxWindow* w, int32_t first) {
  BlockOffsets kept;
  const bool lineBlock = w->hilight == 1;
  kept.backward = w->hlFirstLine > w->hlLastLine || (w->hlFirstLine == w->hlLastLine && w->hlFirstCol > w->hlLastCol);
  const int32_t ends[2][2] = {{w->hlFirstLine, w->hlFirstCol}, {w->hlLastLine, w->hlLastCol}};
  for (int k = 0; k < 2; ++k) {
    const int32_t line = std::clamp(ends[k][0], 0, w->lineCount - 1);
    if (line < first) continue;
    long offset = 0;
    for (int32_t n = first; n < line; ++n) offset += w->lines[n]->length;
    const int32_t length = w->lines[line]->length;
    const bool isBegin = (k == 0) != kept.backward;
    // A line block's ends stand for the first character of its first line
    // and the last of its last.
    const int32_t col = !lineBlock ? ends[k][1] : isBegin ? 0 : length - 1;
    kept.offset[k] = offset + std::clamp(col, 0, length);
  }
  return kept;
}

// Puts the block's ends on the lines that now hold their offsets: a begin at
// a line's end goes to the next line's start, an end stays after the line's
// last character.
void RestoreBlockEnds(WrxWindow* w, int32_t first, const BlockOffsets& kept) {
  int32_t* lines[2] = {&w->hlFirstLine, &w->hlLastLine};
  int32_t* cols[2] = {&w->hlFirstCol, &w->hlLastCol};
  for (int k = 0; k < 2; ++k) {
    if (kept.offset[k] < 0) continue;
    const bool isBegin = (k == 0) != kept.backward;
    int32_t line = w->lineCount - 1, col = w->lines[line]->length;
    long rest = kept.offset[k];
    for (int32_t n = first; n < w->lineCount; ++n) {
      const int32_t length = w->lines[n]->length;
      if (rest < length || (rest == length && !isBegin)) {
        line = n, col = int32_t(rest);
        break;
      }
      rest -= length;
    }
    *lines[k] = line, *cols[k] = col;
  }
}

// A section that starts or ends on a line strictly inside (from, to) would
// be moved differently by one move of the lines after `to` than by one move
// after each paragraph.
bool SectionStartsWithin(const WrxWindow* w, int32_t from, int32_t to) {
  for (const auto& s : w->sections)
    if ((s.firstLine > from && s.firstLine < to) || (s.lastLine > from && s.lastLine < to)) return true;
  return false;
}

}  // namespace

namespace {

// Characters from line `first` to the cursor, as RowColToAbs counts a column
// past the line's end.
long CursorOffsetFrom(const WrxWindow* w, int32_t first) {
  long offset = 0;
  for (int32_t k = first; k < w->curLine; ++k) offset += w->lines[k]->length;
  const int32_t length = w->lines[w->curLine]->length;
  return offset + (w->curCol > length ? length - 1 : std::max(0, w->curCol));
}

// Whether a batch may be stored together: the lines stay above the first line
// shown all along, as ShiftLines would otherwise move that line on the way.
bool StaysAboveFirstLine(const WrxWindow* w, const WrappedPara* batch, size_t paras) {
  int32_t lines = w->lineCount;
  for (size_t k = 0; k < paras; ++k) {
    lines += int32_t(batch[k].lines.size()) - batch[k].consumed;
    if (lines <= w->firstLine) return false;
  }
  return true;
}

// The cursor at `offset` characters from line `first` of the new lines.
void PlaceCursorAt(WrxWindow* w, int32_t first, long offset) {
  int32_t curLine = w->lineCount - 1, curCol = std::max(0, w->lines[w->lineCount - 1]->length - 1);
  for (int32_t k = first; k < w->lineCount; ++k) {
    if (offset < w->lines[k]->length) {
      curLine = k, curCol = int32_t(offset);
      break;
    }
    offset -= w->lines[k]->length;
  }
  w->curLine = curLine;
  w->curCol = std::min(curCol, w->lines[curLine]->length);
}

// The first screen line follows a cursor that the new lines moved away.
void FollowCursor(WrxWindow* w) {
  const int32_t rows = std::max(1, w->linesPerWindow);
  if (w->curLine < w->firstLine)
    w->firstLine = w->curLine;
  else if (w->curLine >= w->firstLine + rows)
    w->firstLine = w->curLine - rows + 1;
  w->firstLine = std::clamp(w->firstLine, 0, w->lineCount - 1);
  w->curRow = w->curLine - w->firstLine;
}

}  // namespace

int WordWrap(WrxWindow* w, int32_t first, int32_t count) {
  if (!w->arg.wordWrap) return 1;
  int level = w->wrapLevel ? w->wrapLevel : 3;
  w->wrapLevel = 0;
  first = std::clamp(first, 0, w->lineCount - 1);
  // The range always reaches the cursor line.
  if (w->curLine < first) count += first - w->curLine, first = w->curLine;
  if (first + count <= w->curLine) count = w->curLine - first + 1;
  if (level == 1) {
    if (TypedLineStillFits(w)) return 1;
    level = 2;
  }
  const int32_t linesBefore = w->lineCount;
  if (level == 2) {
    first = w->curLine;
    if (first > 0 && !(w->lines[first - 1]->flags & (LF_PARAEND | LF_MARKER))) --first;
  }
  const int32_t savedModified = w->modified;
  // Characters from the range start to the cursor (the lines above the range
  // do not change): at level 2 the pass ends once the output has gone past
  // them.
  const long cursorOffset = CursorOffsetFrom(w, first);
  // A highlighted block keeps covering the same text on the new lines.
  const bool keepBlock = w->hilight == 1 || w->hilight == 2;
  const BlockOffsets blockEnds = keepBlock ? KeepBlockEnds(w, first) : BlockOffsets{};
  long charsDone = 0;
  // Rebuilt when a paragraph's text is put under its style, which may make
  // or reuse font entries.
  auto tables = std::make_unique<WrapTables>(w);
  SameIds same(w);
  // Paragraphs are wrapped a batch at a time and their lines stored together,
  // so that a rewrap of the whole document moves the lines after a batch
  // once, not once for every paragraph. A batch stores exactly what storing
  // its paragraphs one by one would; where that is not plain (printer
  // metrics read the lines stored before, a line limit, a section that starts
  // inside), paragraphs go one at a time.
  const bool batching = !g_plainWordWrap && !w->arg.printView && w->arg.maxLines <= 0;
  // Lines that a wrap at this width left and nothing changed since are
  // passed by. Print view reads the pages around each line, so it always
  // wraps.
  const bool passingBy = !g_plainWordWrap && !w->arg.printView;
  const uint64_t pass = passingBy ? PassDigest(w) : 0;
  // Stamps cost a digest of every line stored; they pay only where the next
  // wrap is at the same width, which is likelier once a width repeats.
  const int32_t width = passingBy ? GetLineTextWidth(w, first) : 0;
  const bool stamping = passingBy && width == w->wrapWidth;
  w->wrapWidth = width;
  // A rewrap of a range (not typing) may run over many batches: their lines
  // go through a gap in the line array.
  const bool gapped = batching && level == 3;
  LineGap lines(w);
  std::vector<WrappedPara> batch;
  std::vector<PreparedLine> prepared;
  int32_t line = first, done = 0;
  while (line < w->lineCount && done < count && !(level == 2 && charsDone > cursorOffset)) {
    size_t paras = 0, bytes = 0;
    int32_t in = line, produced = 0;
    uint32_t before = line == 0 ? uint32_t(LF_PARAEND) : lines.Line(line - 1)->flags;
    while (in < w->lineCount && done < count && !(level == 2 && charsDone > cursorOffset)) {
      const bool paraStart = (before & (LF_PARAEND | LF_MARKER)) != 0;
      if (const int32_t unchanged = passingBy ? UnchangedLines(w, lines.Unread(), pass, in, paraStart) : 0) {
        if (paras > 0) break;  // the batch so far is stored first
        for (int32_t k = in; k < in + unchanged; ++k) charsDone += lines.Line(k)->length;
        lines.PassBy(in, unchanged);
        in += unchanged;
        line = in;
        done += unchanged;
        w->linesWrapped += unchanged;
        g_linesPassedBy += unchanged;
        before = lines.Line(in - 1)->flags;
        continue;
      }
      if (paras == batch.size()) batch.emplace_back();
      WrappedPara& p = batch[paras];
      FillWrapBuffer(w, lines.Unread(), in, w->lineCount - in, p.b, same);
      if (p.b.restyled) tables = std::make_unique<WrapTables>(w);
      p.consumed = p.b.input - in + 1;
      if (paras > 0 && SectionStartsWithin(w, line, in + p.consumed)) break;
      p.paraStart = paraStart;
      p.width = GetLineTextWidth(w, p.b.input);
      WrapParseBuffer(w, lines, *tables, p.b, paraStart, line + produced, p.lines);
      ++paras;
      in += p.consumed;
      done += p.consumed;
      produced += int32_t(p.lines.size());
      if (!p.lines.empty()) before = p.lines.back().flags;
      for (const WrapLine& wl : p.lines) charsDone += long(wl.length);
      bytes += p.b.text.size();
      if (!batching || bytes >= kBatchBytes) break;
    }
    const bool together = paras > 1 && StaysAboveFirstLine(w, batch.data(), paras);
    const int32_t toRead = std::max(0, std::min(w->lineCount - in, count - done));
    int error = 0;
    if (together) {
      error = StoreBatch(w, lines, gapped, toRead, line, batch.data(), paras, prepared);
      if (!error && stamping) StampBatch(w, lines, pass, line, batch.data(), paras);
      if (!error) line += produced;
    } else {
      for (size_t k = 0; k < paras && !error; ++k) {
        error = StoreBatch(w, lines, gapped, toRead, line, &batch[k], 1, prepared);
        if (!error && stamping) StampBatch(w, lines, pass, line, &batch[k], 1);
        if (!error) line += int32_t(batch[k].lines.size());
      }
    }
    if (error) {
      lines.Close();
      w->modified = savedModified;
      if (keepBlock) RestoreBlockEnds(w, first, blockEnds);
      return WrxErrorBox(w, error, "WrapParseBuffer");
    }
  }
  lines.Close();
  EndWithBodyLine(w);
  PlaceCursorAt(w, first, cursorOffset);
  if (keepBlock) RestoreBlockEnds(w, first, blockEnds);
  FollowCursor(w);
  w->modified = savedModified;
  if (first < w->staleLine) w->staleLine = first;
  // Lines that came or went move every line below them on the screen.
  if (w->lineCount != linesBefore) w->paintScope = 3;
  return 1;
}

void SetPlainWordWrap(bool plain) { g_plainWordWrap = plain; }

long WordWrapLinesPassedBy() { return g_linesPassedBy; }

int WrxRewrap(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !w->arg.wordWrap) return 0;
  return WordWrap(w, 0, w->lineCount);
}
