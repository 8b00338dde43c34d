// Paragraph records: finding, sharing, adding and recycling them, and the
// host call that defines one directly.
#include "wrx/wrx_block.h"
#include "wrx/wrx_paramodel.h"
#include "wrx/wrx_styles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kMaxParaCapacity = 1000000;
constexpr int32_t kRecycleFrom = 1000;

// Two records count as equal when these twelve fields match, and a match lets lines share one
// paragraph id.
bool SamePara(const wrxfmt::WrxParaRecord& a, const wrxfmt::WrxParaRecord& b) {
  return a.leftIndent == b.leftIndent && a.rightIndent == b.rightIndent && a.firstIndent == b.firstIndent &&
         a.flags == b.flags && a.tabId == b.tabId && a.styleId == b.styleId && a.shading == b.shading &&
         a.placement == b.placement && a.spaceBefore == b.spaceBefore && a.spaceAfter == b.spaceAfter &&
         a.lineSpacing == b.lineSpacing && a.numbering == b.numbering;
}

// A border above or below needs room between the text and its line.
void ApplyBorderSpacing(wrxfmt::WrxParaRecord& r) {
  // Paragraphs whose placement has bit 0 set get no extra border room.
  const bool inFrame = r.placement & 1;
  if ((r.flags & PF_BORDERTOP) && !inFrame && r.spaceBefore < 60) r.spaceBefore = 60;
  if ((r.flags & PF_BORDERBOTTOM) && !inFrame && r.spaceAfter < 40) r.spaceAfter = 40;
}

// The limit is never below the number of records already held, even when paraCapacity was set
// lower.
int32_t Capacity(const WrxWindow* w) { return std::max<int32_t>(w->paraCapacity, int32_t(w->paras.size())); }

// The lowest id from 1 that no line uses, -1 when every one is used.
int32_t RecycledPara(WrxWindow* w) {
  // used is indexed by paragraph id. Ids held by lines or undo records beyond the table size are
  // ignored.
  std::vector<uint8_t> used(w->paras.size(), 0);
  for (int32_t i = 0; i < w->lineCount; ++i) {
    const int32_t p = w->lines[i]->para;
    if (p >= 0 && size_t(p) < used.size()) used[size_t(p)] = 1;
  }
  // Lines that undo may bring back keep their paragraphs.
  for (const WrxUndoRecord& r : w->undo)
    for (int32_t p : r.paras)
      if (p >= 0 && size_t(p) < used.size()) used[size_t(p)] = 1;
  for (size_t id = 1; id < used.size(); ++id)
    if (!used[id]) return int32_t(id);
  return -1;
}

}  // namespace

int FindOrAddPara(WrxWindow* w, int32_t hint, const wrxfmt::WrxParaRecord& wantedIn) {
  wrxfmt::WrxParaRecord wanted = wantedIn;
  // Border room is added before the search, so a wanted record matches a stored one that already
  // holds it.
  ApplyBorderSpacing(wanted);
  if (!w->paraNoShare) {
    // The hint is tried first to avoid a full scan when the line keeps its own record.
    if (hint >= 0 && size_t(hint) < w->paras.size() && SamePara(w->paras[size_t(hint)], wanted)) return hint;
    for (size_t k = 0; k < w->paras.size(); ++k)
      if (SamePara(w->paras[k], wanted)) return int32_t(k);
  } else {
    // paraNoShare is a one-shot flag: it forces a new record for this call only, then clears.
    w->paraNoShare = 0;
  }
  int32_t slot = -1;
  const int32_t count = int32_t(w->paras.size());
  // Recycling is tried only when the table is full, holds at least kRecycleFrom records, and
  // reclaiming is allowed and not held off.
  if (count >= Capacity(w) && Capacity(w) >= kRecycleFrom && w->reclaimIds && !w->idsHeld) slot = RecycledPara(w);
  if (slot < 0 && count >= Capacity(w)) {
    // The limit grows by half: 1000 becomes 1500. Once kMaxParaCapacity is reached, grown is no
    // more than count and the limit stays.
    const int32_t grown = std::min(kMaxParaCapacity, Capacity(w) + Capacity(w) / 2);
    if (grown > count) w->paraCapacity = grown;
  }
  if (slot < 0 && count < Capacity(w)) {
    try {
      w->paras.push_back(wanted);
      // The new record's id is the old size.
      return count;
    } catch (...) {}
  }
  // The error box is shown once, through paraExhausted. The caller gets the hint back, which is -1
  // when SetWrxParaFmt passed none.
  if (slot < 0) {
    if (!w->paraExhausted) {
      w->paraExhausted = 1;
      WrxErrorBox(w, 109, nullptr);
    }
    return hint;
  }
  w->paras[size_t(slot)] = wanted;
  return slot;
}

int SetWrxParaFmt(HWND hwnd, int id, int share, int left, int right, int first, int tabId, int styleId, int further,
                  int shading, int placement, int before, int after, int lineSpacing, int flags) {
  WrxWindow* w = GetWrxWindow(hwnd);
  // An id at or past the current limit is refused before anything is built.
  if (!w || id >= Capacity(w)) return -1;
  wrxfmt::WrxParaRecord r{};
  r.leftIndent = left, r.rightIndent = right, r.firstIndent = first;
  r.flags = flags;
  // Tab and style ids out of range fall back to 0.
  r.tabId = tabId >= 0 && size_t(tabId) < w->tabs.size() ? tabId : 0;
  r.styleId = styleId >= 0 && size_t(styleId) < std::max<size_t>(1, w->styles.size()) ? styleId : 0;
  r.numbering = further;
  r.shading = std::clamp(shading, 0, 10000);
  r.placement = placement;
  r.spaceBefore = before, r.spaceAfter = after, r.lineSpacing = lineSpacing;
  if (id >= 0) {
    ApplyBorderSpacing(r);
    try {
      // Any gap up to id is filled with default records.
      if (size_t(id) >= w->paras.size()) w->paras.resize(size_t(id) + 1, wrxfmt::WrxParaRecord{});
    } catch (...) {
      return -1;
    }
    w->paras[size_t(id)] = r;
    return id;
  }
  // A negative id means the record goes through FindOrAddPara; with share 0 it gets a fresh id
  // instead of matching an existing one.
  if (!share) w->paraNoShare = 1;
  return FindOrAddPara(w, -1, r);
}

// ---- Paragraph and tab commands ----

namespace {

bool EndsParagraph(const WrxWindow* w, int32_t line) {
  const WrxLine* l = w->lines[line];
  // An empty line never ends a paragraph, so a run of empty lines joins the next paragraph.
  if (l->length == 0) return false;
  const uint8_t c = uint8_t(l->text[l->length - 1]);
  return c == w->paraEnd || c == w->cellEnd || c == WRX_FOOTERDELIM || c == WRX_HEADERDELIM || c == WRX_ROWEND;
}

bool IsBreakLine(const WrxWindow* w, int32_t line) {
  const WrxLineInfo* info = w->lines[line]->info;
  return info && (info->flags & (LI_SECTBREAK | LI_PAGEBREAK | LI_COLBREAK | LI_CELLEND | LI_ROWEND));
}

// Runs `change` on the record of every line of the selected paragraphs,
// then counts the change, marks the layout stale and repaints or rewraps.
template <typename Change>
int ParaCommand(WrxWindow* w, int repaint, Change change) {
  // Without word wrap no paragraph command does anything and 0 is returned.
  if (!w->arg.wordWrap) return 0;
  ReleaseUndo(w);
  if (EditingParaStyle(w)) {
    // The edited item changes, not the text.
    wrxfmt::WrxParaRecord p = EditedStylePara(w);
    // The style record is stored only if change accepts it. This path returns 1 without counting a
    // modification or rewrapping.
    if (change(p, w->curLine)) SetEditedStylePara(w, p);
    if (repaint) PaintWrx(w);
    return 1;
  }
  int32_t first, last;
  GetParaLineRange(w, &first, &last);
  for (int32_t line = first; line <= last; ++line) {
    WrxLine* l = w->lines[line];
    // A line whose paragraph id is invalid starts from record 0.
    const int32_t hint = l->para >= 0 && size_t(l->para) < w->paras.size() ? l->para : 0;
    wrxfmt::WrxParaRecord p = w->paras[size_t(hint)];
    // When change refuses, the remaining lines keep their records, yet the whole range is still
    // marked changed below.
    if (!change(p, line)) break;
    l->para = FindOrAddPara(w, hint, p);
  }
  return ParaLinesChanged(w, first, last, repaint);
}

wrxpara::WrxTab TabOf(const WrxWindow* w, int32_t tabId) {
  // Id 0 and invalid ids both mean no stops.
  if (tabId <= 0 || size_t(tabId) >= w->tabs.size()) return wrxpara::WrxTab{};
  return wrxpara::TabFromRecord(w->tabs[size_t(tabId)]);
}

int IndentCommand(HWND hwnd, int repaint, int which, int increase) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  const int32_t def = w->defTabWidth > 0 ? w->defTabWidth : 720;
  return ParaCommand(w, repaint, [&](wrxfmt::WrxParaRecord& p, int32_t) {
    if (which == 0) {
      p.leftIndent = wrxpara::StepLeftIndent(p.leftIndent, TabOf(w, p.tabId), def, increase != 0);
    } else if (which == 1) {
      p.rightIndent = std::clamp(p.rightIndent + (increase ? 720 : -720), 0, wrxpara::kMaxIndent);
    } else {
      const int32_t old = p.leftIndent;
      p.leftIndent = wrxpara::StepLeftIndent(p.leftIndent, TabOf(w, p.tabId), def, increase != 0);
      // The first-line indent moves the opposite way, so the first line stays put. Left 720 and
      // first 0, stepped up with no stops, become 1440 and -720.
      p.firstIndent += old - p.leftIndent;
    }
    return true;
  });
}

int TabCommand(HWND hwnd, int repaint, bool set, int kind, int position, int leader) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  return ParaCommand(w, repaint, [&](wrxfmt::WrxParaRecord& p, int32_t) {
    wrxpara::WrxTab t = TabOf(w, p.tabId);
    if (set) {
      if (!wrxpara::SetStop(t, position, kind, uint8_t(leader))) {
        WrxErrorBox(w, 114, "Set Tab");
        return false;
      }
    } else if (t.count == 0 || !wrxpara::ClearStops(t, position)) {
      // When nothing was cleared, the tab id is left as it is.
      return true;
    }
    p.tabId = FindOrAddTab(w, p.tabId, t);
    return true;
  });
}

}  // namespace

void GetParaLineRange(WrxWindow* w, int32_t* first, int32_t* last) {
  int32_t a = w->curLine, b = w->curLine;
  if (w->hilight) {
    a = std::min(w->hlFirstLine, w->hlLastLine), b = std::max(w->hlFirstLine, w->hlLastLine);
  }
  // The range is then widened to whole paragraphs: back past lines that do not end one, and
  // forward to the line that does.
  a = std::clamp(a, 0, w->lineCount - 1), b = std::clamp(b, 0, w->lineCount - 1);
  while (a > 0 && !EndsParagraph(w, a - 1)) --a;
  while (b < w->lineCount - 1 && !EndsParagraph(w, b)) ++b;
  *first = a, *last = b;
}

int ParaLinesChanged(WrxWindow* w, int32_t first, int32_t last, int repaint) {
  ++w->modified;
  if (first < w->staleLine) w->staleLine = first;
  if (repaint) {
    PaintWrx(w);
  } else {
    WordWrap(w, first, last - first + 1 + 10);
  }
  return 1;
}

int FindOrAddTab(WrxWindow* w, int32_t hint, const wrxpara::WrxTab& t) {
  // Slot 0 always exists and stands for an empty set.
  if (w->tabs.empty()) w->tabs.push_back(wrxfmt::WrxTabRecord{});
  if (t.count == 0) return 0;
  for (size_t k = 0; k < w->tabs.size(); ++k)
    if (wrxpara::SameTabs(wrxpara::TabFromRecord(w->tabs[k]), t)) return int32_t(k);
  if (w->tabs.size() < size_t(wrxfmt::kMaxTabRecords)) {
    w->tabs.push_back(wrxpara::TabToRecord(t));
    return int32_t(w->tabs.size() - 1);
  }
  // When the table is full, a slot that no paragraph record and no style uses is overwritten; slot
  // 0 is never reused.
  std::vector<uint8_t> used(w->tabs.size(), 0);
  for (const auto& p : w->paras)
    if (p.tabId > 0 && size_t(p.tabId) < used.size()) used[size_t(p.tabId)] = 1;
  // A style's stops are in use too: reusing them would change the style.
  for (size_t k = 0; k < w->styles.size(); ++k) {
    const int32_t id = GetStyle(w, int(k)).tabId;
    if (id > 0 && size_t(id) < used.size()) used[size_t(id)] = 1;
  }
  for (size_t k = 1; k < used.size(); ++k)
    if (!used[k]) {
      w->tabs[k] = wrxpara::TabToRecord(t);
      return int32_t(k);
    }
  // When every slot is taken, the error is shown and the old id kept.
  WrxErrorBox(w, 115, nullptr);
  return hint;
}

int SetWrxParaFlags(HWND hwnd, int bits, int on, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  // Lines that join or leave a header or footer leave or join the body:
  // the pages are counted again at once, unless that is slow, and shown
  // once counted.
  const bool pagesNow =
      (bits & (PF_HEADER | PF_FOOTER)) && !EditingParaStyle(w) && w->arg.printView && w->lineCount < 5000;
  // ParaCommand only rewraps in that case, and Repaginate repaints afterwards if asked.
  const int done = ParaCommand(w, pagesNow ? 0 : repaint, [&](wrxfmt::WrxParaRecord& p, int32_t line) {
    wrxpara::ApplyParaFlags(p, bits, on != 0, IsBreakLine(w, line));
    return true;
  });
  if (done && pagesNow) Repaginate(w, 0, 1, 0, repaint);
  return done;
}

int WrxLeftIndent(HWND hwnd, int increase, int repaint) { return IndentCommand(hwnd, repaint, 0, increase); }
int WrxRightIndent(HWND hwnd, int increase, int repaint) { return IndentCommand(hwnd, repaint, 1, increase); }
int WrxHangingIndent(HWND hwnd, int increase, int repaint) { return IndentCommand(hwnd, repaint, 2, increase); }

int SetWrxParaIndent(HWND hwnd, int left, int right, int first, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  // Ruler moves snap to 71 or 90 units, chosen by flag bit 2; 0 means no snapping.
  const int32_t snap = w->rulerSnap ? ((w->flags & 2) ? 71 : 90) : 0;
  // A ruler drag over several paragraphs lines them all up on the cursor
  // paragraph's indents; with the cursor outside the range each keeps its own.
  const wrxfmt::WrxParaRecord* base = nullptr;
  int32_t a, b;
  GetParaLineRange(w, &a, &b);
  if (w->curLine >= a && w->curLine <= b && w->curLine < w->lineCount) {
    const int32_t id = w->lines[w->curLine]->para;
    if (id >= 0 && size_t(id) < w->paras.size()) base = &w->paras[size_t(id)];
  }
  // from is a copy because FindOrAddPara may add records and move the vector; inside the loop base
  // serves only as a flag.
  const wrxfmt::WrxParaRecord from = base ? *base : wrxfmt::WrxParaRecord{};
  return ParaCommand(w, repaint, [&](wrxfmt::WrxParaRecord& p, int32_t) {
    if (base && !EditingParaStyle(w))
      p.leftIndent = from.leftIndent, p.rightIndent = from.rightIndent, p.firstIndent = from.firstIndent;
    // left, right and first are amounts to add, not final values.
    wrxpara::ChangeIndents(p, left, right, first, snap);
    return true;
  });
}

int WrxNormalPara(HWND hwnd, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  const bool style = EditingParaStyle(w);
  return ParaCommand(w, repaint, [style](wrxfmt::WrxParaRecord& p, int32_t) {
    if (style) {
      // An edited style loses its whole paragraph look, borders included.
      p.leftIndent = p.rightIndent = p.firstIndent = p.flags = p.shading = 0;
      // Numbering, placement and style stay as they were.
      p.spaceBefore = p.spaceAfter = p.lineSpacing = p.tabId = 0;
    } else {
      wrxpara::NormalPara(p);
    }
    return true;
  });
}

int WrxParaBullet(HWND hwnd, int on, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  return ParaCommand(w, repaint, [&](wrxfmt::WrxParaRecord& p, int32_t) {
    wrxpara::SetBullet(p, on != 0);
    return true;
  });
}

int SetParaShading(HWND hwnd, int value, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  return ParaCommand(w, repaint, [&](wrxfmt::WrxParaRecord& p, int32_t) {
    p.shading = std::clamp(value, 0, 10000);
    return true;
  });
}

int SetParaSpacing(HWND hwnd, int before, int after, int lineSpacing, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  return ParaCommand(w, repaint, [&](wrxfmt::WrxParaRecord& p, int32_t) {
    p.spaceBefore = std::clamp(before, 0, 5000);
    p.spaceAfter = std::clamp(after, 0, 5000);
    p.lineSpacing = std::clamp(lineSpacing, -2000, 2000);
    // A custom line spacing cancels double spacing.
    if (p.lineSpacing) p.flags &= ~wrxpara::kDouble;
    return true;
  });
}

int ParaBoxParam(HWND hwnd, int setBits, int clearBits, const char* shadingPercent) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  const bool flagsChange = setBits || clearBits;
  if (shadingPercent && *shadingPercent)
    SetParaShading(hwnd, std::clamp(atoi(shadingPercent), 0, 100) * 100, flagsChange ? 0 : 1);
  if (setBits && !clearBits) return SetWrxParaFlags(hwnd, setBits, 1, 1);
  if (clearBits && !setBits) return SetWrxParaFlags(hwnd, clearBits, 0, 1);
  if (setBits && clearBits) {
    // Setting runs first without a repaint so that the clearing call repaints once for both.
    SetWrxParaFlags(hwnd, setBits, 1, 0);
    return SetWrxParaFlags(hwnd, clearBits, 0, 1);
  }
  // With no bits named, only the shading (if any) was applied and 1 is returned.
  return 1;
}

int ZoomParam(HWND hwnd, int percent) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  // A negative percent opens the zoom prompt instead.
  if (percent < 0) return AskZoom(w);
  percent = std::clamp(percent, 25, 200);
  // A zoom of 0 means 100, and the previous zoom is what the call returns.
  const int old = w->zoom ? w->zoom : 100;
  if (percent == old) return old;
  w->zoom = percent;
  const int32_t baseX = GetDeviceCaps(w->dc, LOGPIXELSX), baseY = GetDeviceCaps(w->dc, LOGPIXELSY);
  // The screen resolution scales with the zoom: 96 dpi at 150 percent gives 144.
  w->resX = MulDiv(baseX, percent, 100);
  w->resY = MulDiv(baseY, percent, 100);
  RecreateFonts(w, w->dc);
  // Font ids start from 1, and only those in use with the picture style are resized.
  for (int id = 1; id < w->fontCount; ++id)
    if (w->fonts[id].inUse && (w->fonts[id].style & wrxfmt::kPictureStyle)) SizePictureForScreen(w, id);
  WrxRefreshWindow(hwnd, 1);
  return old;
}

int WrxSetTab(HWND hwnd, int kind, int position, int repaint) { return SetTabParam(hwnd, kind, position, 0, repaint); }

int SetTabParam(HWND hwnd, int kind, int position, int leader, int repaint) {
  if (position < 0) {
    WrxWindow* w = GetWrxWindow(hwnd);
    // A negative position opens the tab prompt instead.
    return w ? AskSetTab(w) : 0;
  }
  return TabCommand(hwnd, repaint, true, kind, position, leader);
}

int WrxClearTab(HWND hwnd, int position, int repaint) { return TabCommand(hwnd, repaint, false, 0, position, 0); }

int ClearParaFlags(HWND hwnd, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  return ParaCommand(w, repaint, [](wrxfmt::WrxParaRecord& p, int32_t) {
    // Only the tab id is reset, which returns each selected paragraph to no stops of its own.
    p.tabId = 0;
    return true;
  });
}
