// Word wrap's stamps: lines that a wrap at the same width left, with nothing
// changed since, are passed by.
#include "wrx/wrx_block.h"
#include "wrx/wrx_digest.h"
#include "wrx/wrx_wrap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wrx/wrx_wrap_internal.h"

using namespace wrxwrap;
using wrxdigest::Digest;

size_t DigestWrxLine(Digest& d, const WrxLine* l, uint32_t flagMask) {
  const size_t length = l->text && l->length > 0 ? size_t(l->length) : 0;
  d.Words(uint64_t(length) | uint64_t(l->flags & flagMask) << 32,
          uint64_t(uint32_t(l->para)) | uint64_t(uint32_t(l->cell)) << 32,
          uint64_t(uint32_t(l->frame)) | uint64_t(l->info != nullptr) << 32,
          IsSharedIds(l) ? uint64_t(l->fontIds) : uint64_t(IdArray(l) != nullptr));
  d.Bytes(l->text, length);
  if (!IsSharedIds(l) && IdArray(l)) d.Bytes(IdArray(l), length);
  if (const WrxLineInfo* info = l->info) {
    d.Bytes(info, offsetof(WrxLineInfo, charFlags));
    d.Bytes(info->tabWidths, sizeof(int32_t) * size_t(std::clamp(info->tabCount, 0, 20)));
    d.Word(uint64_t(uint32_t(info->gapColumn)) | uint64_t(uint32_t(info->gapWidth)) << 32);
    d.Word(uint64_t(uint32_t(info->blockHeight)) | uint64_t(info->charFlags != nullptr) << 32);
    if (info->charFlags) d.Bytes(info->charFlags, size_t(std::max(0, info->charFlagCount)));
  }
  return length;
}

namespace {

// The width a stamp carries in its top bits, so that a rewrap at another
// width tells it from its own without a digest.
constexpr int kStampWidthShift = 48;

// The stamp of the lines a fill of the parse buffer would take from `first`
// (their count in `count`), wrapped from a paragraph start or not at `width`.
// It covers each line as the wrap leaves it (text, fonts, flags, what the
// line information holds) and the paragraph's record and tab stops.
// `lines` are a LineGap, or from `first` on an array as LineGap::Unread gives.
template <typename Lines>
uint64_t UnitStamp(const WrxWindow* w, const Lines& lines, uint64_t pass, int32_t first, bool paraStart, int32_t width,
                   int32_t* count) {
  Digest d;
  d.Word(pass);
  size_t size = 0;
  int32_t last = first;
  for (int32_t line = first; line < w->lineCount && int32_t(size) <= Capacity(w) - WRX_MAXLINELEN; ++line) {
    const WrxLine* l = lines[line];
    if (l->length > 0 && size > 0 && (uint8_t(l->text[0]) == WRX_HEADERDELIM || uint8_t(l->text[0]) == WRX_FOOTERDELIM))
      break;
    const size_t length = DigestWrxLine(d, l, ~uint32_t(LF_KEEP | LF_ARENATEXT));
    size += length;
    last = line;
    const uint8_t end = length ? uint8_t(l->text[length - 1]) : 0;
    if (end == WRX_SECTBREAK && l->info && (l->info->flags & LI_SECTBREAK)) break;
    if (length && EndsFill(w, end)) break;
  }
  *count = last - first + 1;
  const int32_t para = lines[last]->para;
  if (para >= 0 && size_t(para) < w->paras.size()) {
    const wrxfmt::WrxParaRecord& r = w->paras[size_t(para)];
    d.Bytes(&r, sizeof r);
    if (r.tabId > 0 && size_t(r.tabId) < w->tabs.size())
      d.Bytes(w->tabs[size_t(r.tabId)].bytes, sizeof w->tabs[0].bytes);
  }
  d.Word(uint64_t(uint32_t(*count)) | uint64_t(paraStart) << 32 | uint64_t(last >= w->lineCount - 1) << 33);
  d.Word(uint64_t(uint32_t(width)));  // the top bits hold only part of it
  const uint64_t stamp = (d.Value() & ((uint64_t(1) << kStampWidthShift) - 1)) | 1;
  return stamp | uint64_t(uint16_t(width)) << kStampWidthShift;
}

}  // namespace

namespace wrxwrap {

// What a wrap pass reads besides the lines and their paragraph: the fonts'
// widths and kinds, the break characters, the resolution and tab defaults.
uint64_t PassDigest(const WrxWindow* w) {
  Digest d;
  d.Word(uint64_t(uint32_t(w->fontCount)) | uint64_t(uint32_t(Capacity(w))) << 32);
  for (int id = 0; id < std::min(w->fontCount, 256); ++id) {
    const WrxFont& f = w->fonts[id];
    if (f.widths) d.Bytes(f.widths, 256 * sizeof(int32_t));
    d.Word(uint64_t(uint32_t(f.style)) | uint64_t(uint32_t(f.pictAlign)) << 32);
    d.Word(uint64_t(uint32_t(f.kind)) | uint64_t(f.widths != nullptr) << 32);
  }
  d.Bytes(w->markers, sizeof w->markers);
  d.Word(uint64_t(w->paraEnd) | uint64_t(w->cellEnd) << 8 | uint64_t(uint32_t(w->resX)) << 16);
  d.Word(uint64_t(uint32_t(w->defTabWidth)));
  return d.Value();
}

// The lines from `first` on that a rewrap would leave as they are, or 0.
// `lines` from `first` on, as LineGap::Unread gives them.
int32_t UnchangedLines(const WrxWindow* w, WrxLine* const* lines, uint64_t pass, int32_t first, bool paraStart) {
  const uint64_t stamp = lines[first]->wrapStamp;
  if (!stamp) return 0;
  // Outside print view every line has the window's width.
  const int32_t width = GetLineTextWidth(const_cast<WrxWindow*>(w), first);
  if (stamp >> kStampWidthShift != uint16_t(width)) return 0;
  int32_t count = 0;
  return UnitStamp(w, lines, pass, first, paraStart, width, &count) == stamp ? count : 0;
}

// Stamps the first line of each paragraph just stored from `line` on, when
// wrapping those lines again would read what this wrap read.
void StampBatch(WrxWindow* w, const LineGap& lines, uint64_t pass, int32_t line, const WrappedPara* paras,
                size_t count) {
  for (size_t j = 0; j < count; ++j) {
    const int32_t n = int32_t(paras[j].lines.size());
    const bool paraStart = line == 0 || (lines.Line(line - 1)->flags & (LF_PARAEND | LF_MARKER));
    if (n > 0 && paraStart == paras[j].paraStart && GetLineTextWidth(w, line) == paras[j].width) {
      int32_t covered = 0;
      const uint64_t stamp = UnitStamp(w, lines, pass, line, paraStart, paras[j].width, &covered);
      if (covered == n) lines.Line(line)->wrapStamp = stamp;
    }
    line += n;
  }
}

}  // namespace wrxwrap

bool PassByUnchangedWrap(WrxWindow* w, int32_t first, int32_t count) {
  if (!w->arg.wordWrap || w->wrapLevel || g_plainWordWrap || w->arg.printView || w->lineCount < 1) return false;
  first = std::clamp(first, 0, w->lineCount - 1);
  if (w->curLine < first) count += first - w->curLine, first = w->curLine;
  if (first + count <= w->curLine) count = w->curLine - first + 1;
  // Only lines a wrap at the window's width stamped can be passed by.
  if (GetLineTextWidth(w, first) != w->wrapWidth) return false;
  const uint64_t pass = PassDigest(w);
  uint32_t before = first == 0 ? uint32_t(LF_PARAEND) : w->lines[first - 1]->flags;
  for (int32_t line = first, done = 0; line < w->lineCount && done < count;) {
    const bool paraStart = (before & (LF_PARAEND | LF_MARKER)) != 0;
    const int32_t unchanged = UnchangedLines(w, w->lines, pass, line, paraStart);
    if (!unchanged) return false;
    line += unchanged, done += unchanged;
    before = w->lines[line - 1]->flags;
  }
  // As the wrap would have marked it.
  if (first < w->staleLine) w->staleLine = first;
  return true;
}
