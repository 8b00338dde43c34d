// Word wrap's gathering of a paragraph's lines into the parse buffer.
#include "wrx/wrx_block.h"

#include <algorithm>
#include <iterator>

#include <cstdint>
#include <vector>

#include "wrx/wrx_styles.h"
#include "wrx/wrx_wrap_internal.h"

namespace wrxwrap {

// `lines` from `first` on, as LineGap::Unread gives them.
void FillWrapBuffer(WrxWindow* w, WrxLine* const* lines, int32_t first, int32_t count, WrapBuffer& b, SameIds& same) {
  b.text.clear();
  b.arena = nullptr;
  b.ids.clear();
  // The paragraph's one font so far, -1 before the first character, -2 once
  // it has two and its ids are gathered.
  int32_t oneId = -1;
  auto gatherFromHere = [&](size_t textBefore) {
    if (oneId >= 0) b.ids.assign(textBefore, uint8_t(oneId));
    oneId = -2;
  };
  b.para = b.cell = b.frame = 0;
  b.section = 0;
  b.input = first;
  int32_t line = first;
  for (; line < w->lineCount && count >= 1 && int32_t(b.text.size()) <= Capacity(w) - WRX_MAXLINELEN; ++line, --count) {
    const WrxLine* l = lines[line];
    if (l->length > 0 && !b.text.empty() &&
        (uint8_t(l->text[0]) == WRX_HEADERDELIM || uint8_t(l->text[0]) == WRX_FOOTERDELIM))
      break;
    if (l->length > 0) {
      const size_t before = b.text.size();
      // A wrapped paragraph's lines lie one after another in their block,
      // and a loaded one is a line of the document's bytes.
      const bool shared = !g_plainWordWrap && (l->flags & LF_ARENATEXT);
      if (shared && b.text.empty()) {
        b.text.Borrow(l->text, size_t(l->length));
        b.arena = l->arena;
      } else if (shared && l->arena == b.arena && b.text.Continues(l->text)) {
        b.text.Lengthen(size_t(l->length));
      } else {
        b.text.Append(l->text, size_t(l->length));
      }
      if (IsSharedIds(l)) {
        const uint8_t id = SharedId(l) < w->fontCount ? SharedId(l) : 0;
        if (oneId == -1) oneId = id;
        if (oneId != id) gatherFromHere(before);
        if (oneId == -2) b.ids.insert(b.ids.end(), size_t(l->length), id);
      } else {
        gatherFromHere(before);
        const uint8_t* ids = IdArray(l);
        b.ids.insert(b.ids.end(), ids, ids + l->length);
      }
    }
    b.para = l->para, b.cell = l->cell, b.frame = l->frame;
    b.input = line;
    const uint8_t last = l->length ? uint8_t(l->text[l->length - 1]) : 0;
    if (last == WRX_SECTBREAK && l->info && (l->info->flags & LI_SECTBREAK)) {
      b.section = l->info->section;
      break;
    }
    if (l->length && EndsFill(w, last)) break;
  }
  b.endOfDocument = b.input >= w->lineCount - 1;
  if (b.endOfDocument && (b.text.empty() || uint8_t(b.text.back()) != w->paraEnd)) {
    uint8_t id = oneId >= 0 ? uint8_t(oneId) : b.ids.empty() ? 0 : b.ids.back();
    if (id >= w->fontCount || (w->fonts[id].style & wrxfmt::kPictureStyle)) id = 0;
    if (oneId == -1) oneId = id;
    if (oneId != id) gatherFromHere(b.text.size());
    b.text.push_back(char(w->paraEnd));
    if (oneId == -2) b.ids.push_back(id);
  }
  // Characters take their paragraph's style: a font recorded under another
  // paragraph style (the paragraph's style was chosen or changed since) is
  // put under this one, keeping what was set by hand.
  b.restyled = false;
  const int32_t style =
      b.para >= 0 && size_t(b.para) < w->paras.size() ? w->paras[size_t(b.para)].styleId : 0;
  if (style >= 0 && size_t(style) < w->styles.size()) {
    int16_t map[256];
    std::fill(std::begin(map), std::end(map), int16_t(-1));
    auto restyle = [&](uint8_t id) {
      if (map[id] >= 0) return uint8_t(map[id]);
      uint8_t to = id;
      if (id < w->fontCount && w->fonts[id].inUse && w->fonts[id].styleItem != style) {
        const int n = ApplyStyleToFont(w, id, style);
        if (n >= 0 && n < w->fontCount && n < 256) to = uint8_t(n);
        b.restyled = true;
      }
      map[id] = to;
      return to;
    };
    if (oneId >= 0) {
      oneId = restyle(uint8_t(oneId));
    } else {
      for (uint8_t& id : b.ids) id = restyle(id);
    }
  }
  b.oneFont = oneId >= 0;
  b.idp = b.oneFont ? same.Get(uint8_t(oneId), b.text.size()) : b.ids.data();
  if (!b.idp) {
    b.ids.assign(b.text.size(), uint8_t(oneId));
    b.idp = b.ids.data();
  }
}

}  // namespace wrxwrap
