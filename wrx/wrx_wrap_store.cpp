// Word wrap's storing of wrapped lines: made ready in memory of their own
// first, then put in place of the lines they were wrapped from.
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/short_copy.h"
#include "wrx/wrx_wrap_internal.h"

using namespace wrxwrap;

namespace {

// The lines of a batch at least this large keep their texts in one arena:
// one heap block instead of one per line. Smaller rewraps (typing) keep a
// block per line, so that a few lines left over never hold a large arena.
constexpr size_t kArenaFrom = 16 << 10;

void FreePrepared(std::vector<PreparedLine>& prepared, WrxTextArena* arena) {
  free(arena);
  for (PreparedLine& p : prepared) {
    if (p.borrowed) {
      if (p.arena && --p.arena->lines == 0) free(p.arena);
    } else if (!p.inBlock) {
      free(p.text);
    }
    free(p.ids);
    DeleteLineInfo(p.info);
  }
  prepared.clear();
}

// Whether all `count` bytes equal the first.
bool AllSame(const uint8_t* p, size_t count) {
  if (count == 0) return true;
  const uint64_t first = 0x0101010101010101ull * p[0];
  size_t k = 0;
  for (; k + 8 <= count; k += 8)
    if (Load8(p + k) != first) return false;
  for (; k < count; ++k)
    if (p[k] != p[0]) return false;
  return true;
}

// `arena` (with `next`, where the next text goes) holds the text when given.
bool PrepareLine(WrxWindow* w, const WrapBuffer& b, const WrapLine& wl, const WrxLine* old, PreparedLine& p,
                 WrxTextArena* arena, char*& next) {
  const int32_t length = int32_t(wl.length);
  const bool needInfo = wl.infoFlags || wl.boxed;
  if (!g_plainWordWrap && length > 0) {
    // As CompactFontCodes would leave it: one font and nothing that needs
    // each character's font.
    const uint8_t* ids = b.idp + wl.start;
    if (!needInfo && !(wl.flags & LF_MARKED) && (b.oneFont || AllSame(ids, size_t(length)))) {
      p.sharedIds = true;
      p.sharedId = ids[0];
    }
    const bool roomy = old && old->length >= length;
    p.borrowed = b.text.borrowed();
    p.reuseText = !p.borrowed && !arena && roomy && old->text && !(old->flags & LF_ARENATEXT);
    p.reuseIds = roomy && !p.sharedIds && !IsSharedIds(old) && IdArray(old);
  }
  if (p.borrowed) {
    p.inBlock = true;
    p.arena = b.arena;
    p.text = const_cast<char*>(b.text.data()) + wl.start;
    if (p.arena) ++p.arena->lines;
  } else if (arena) {
    // One after another, as they were read, so that the next rewrap of the
    // paragraph borrows them.
    p.inBlock = true;
    p.arena = arena;
    p.text = next;
    next += length;
  } else if (!p.reuseText) {
    p.text = static_cast<char*>(sAlloc(length + 2));
  }
  if (!p.sharedIds && !p.reuseIds) p.ids = static_cast<uint8_t*>(sAlloc(length + 2));
  const int32_t tabs = (wl.flags & LF_MARKER) ? 0 : std::clamp(wl.tabCount, 0, 20);
  if (needInfo && !(p.info = NewLineInfo(tabs))) WrxErrorBox(nullptr, 108, "sAlloc");
  if ((!p.reuseText && !p.text) || (!p.sharedIds && !p.reuseIds && !p.ids) || (needInfo && !p.info)) return false;
  if (p.text && !p.borrowed) {
    CopyShort(p.text, b.text.data() + wl.start, size_t(length));
    if (!p.inBlock) p.text[length] = 0;
  }
  if (p.ids) {
    memcpy(p.ids, b.idp + wl.start, size_t(length));
    p.ids[length] = p.ids[length + 1] = length ? p.ids[length - 1] : 0;
  }
  if (p.info) {
    memset(p.info, 0, LineInfoBytes(tabs));
    p.info->tabRoom = tabs;
    p.info->flags = wl.infoFlags;
    p.info->tabCount = tabs;
    memcpy(p.info->tabWidths, wl.tabWidths, sizeof(int32_t) * size_t(tabs));
    p.info->section = (wl.infoFlags & LI_SECTBREAK) ? b.section : 0;
    p.info->justifyExtra = wl.justifyExtra;
    p.info->justifyRemainder = wl.justifyRemainder;
    p.info->justifySpaces = wl.spaces;
    p.info->justifySpacesBeforeTab = wl.spacesBeforeTab;
    p.info->gapColumn = wl.gapColumn;
    p.info->gapWidth = wl.gapWidth;
    p.info->blockHeight = wl.blockHeight;
    if (wl.boxed) {
      // 1 marks the first and 2 the last character of each run of field text.
      p.info->charFlags = static_cast<uint8_t*>(sAlloc(length + 1));
      if (!p.info->charFlags) return false;
      memset(p.info->charFlags, 0, size_t(length) + 1);
      p.info->charFlagCount = length;
      auto isField = [&](int32_t k) {
        const uint8_t id = b.idp[wl.start + size_t(k)];
        return (w->fonts[id < w->fontCount ? id : 0].style & kFieldStyle) != 0;
      };
      for (int32_t k = 0; k < length; ++k) {
        if (!isField(k)) continue;
        if (k == 0 || !isField(k - 1)) p.info->charFlags[k] |= 1;
        if (k == length - 1 || !isField(k + 1)) p.info->charFlags[k] |= 2;
      }
    }
  }
  return true;
}

// Puts a prepared line into a slot; nothing here can fail.
void CommitLine(WrxWindow* w, int32_t slot, const WrapBuffer& b, const WrapLine& wl, PreparedLine& p) {
  WrxLine* l = w->lines[slot];
  const size_t length = wl.length;
  if (p.reuseText) {
    memcpy(l->text, b.text.data() + wl.start, length);
    l->text[length] = 0;
  } else {
    // A borrowed block's share was taken when the line was made ready.
    ReleaseLineText(l);
    l->text = p.text;
    if (p.arena && !p.borrowed) ++p.arena->lines;
    l->arena = p.arena;
  }
  if (p.reuseIds) {
    uint8_t* ids = IdArray(l);
    memcpy(ids, b.idp + wl.start, length);
    ids[length] = ids[length + 1] = ids[length - 1];
  } else {
    if (!IsSharedIds(l)) free(IdArray(l));
    l->fontIds = p.sharedIds ? MakeSharedIds(p.sharedId) : reinterpret_cast<uintptr_t>(p.ids);
  }
  FreeLineInfo(w, slot);
  l->info = p.info;
  l->length = int32_t(length);
  l->flags = wl.flags | p.kept | (p.inBlock ? uint32_t{LF_ARENATEXT} : 0u);
  l->para = b.para;
  l->cell = b.cell;
  l->frame = b.frame;
  if (wl.height >= 0) l->height = wl.height;
  l->wrapStamp = 0;
  p = PreparedLine{};
  CompactFontCodes(w, slot);
}

}  // namespace

namespace wrxwrap {

// Stores wrapped paragraphs in the lines from `line` on, in place of the
// lines they were taken from: 0, or the error to report. Running out of
// memory leaves these paragraphs as they were. With `gapped` the lines
// taken and given go through the gap in `lines` (`toRead` as for
// LineGap::Store) instead of moving the lines after them.
int StoreBatch(WrxWindow* w, LineGap& lines, bool gapped, int32_t toRead, int32_t line, WrappedPara* paras,
               size_t count, std::vector<PreparedLine>& prepared) {
  int32_t consumed = 0, produced = 0;
  for (size_t j = 0; j < count; ++j) consumed += paras[j].consumed, produced += int32_t(paras[j].lines.size());
  prepared.assign(static_cast<size_t>(produced), PreparedLine{});
  size_t textBytes = 0;
  for (size_t j = 0; j < count; ++j)
    if (!paras[j].b.text.borrowed())
      for (const WrapLine& wl : paras[j].lines) textBytes += wl.length;
  WrxTextArena* arena = nullptr;
  char* next = nullptr;
  if (!g_plainWordWrap && textBytes >= kArenaFrom) {
    arena = static_cast<WrxTextArena*>(sAlloc(long(sizeof(WrxTextArena) + textBytes)));
    if (!arena) return 108;
    arena->lines = 0;
    next = reinterpret_cast<char*>(arena + 1);
  }
  // The first lines go where the lines they were wrapped from stood. A kept
  // mark stays with its own paragraph, as storing the paragraphs one by one
  // leaves it, rather than with whatever line takes its slot.
  for (size_t j = 0, slot = 0, from = size_t(line); j < count; from += size_t(paras[j++].consumed))
    for (size_t k = 0; k < paras[j].lines.size(); ++k) {
      const int32_t at = line + int32_t(slot);
      PreparedLine& p = prepared[slot++];
      if (!PrepareLine(w, paras[j].b, paras[j].lines[k], at < line + consumed ? lines.Line(at) : nullptr, p, arena,
                       next)) {
        FreePrepared(prepared, arena);
        return 108;
      }
      if (k < size_t(paras[j].consumed)) p.kept = lines.Line(int32_t(from + k))->flags & LF_KEEP;
    }
  if (gapped) {
    if (!lines.Store(line, consumed, produced, toRead)) {
      FreePrepared(prepared, arena);
      return 88;
    }
  } else if (produced > consumed) {
    if (!InsertDeleteLines(w, line + consumed, produced - consumed)) {
      FreePrepared(prepared, arena);
      return 88;
    }
  } else if (produced < consumed) {
    InsertDeleteLines(w, line + consumed, produced - consumed);
  }
  for (size_t j = 0, slot = 0; j < count; ++j) {
    for (const WrapLine& wl : paras[j].lines) {
      CommitLine(w, line + int32_t(slot), paras[j].b, wl, prepared[slot]);
      ++slot;
    }
    w->linesWrapped += paras[j].consumed;
  }
  return 0;
}

}  // namespace wrxwrap
