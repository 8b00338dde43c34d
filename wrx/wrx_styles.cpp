// The style sheet: named character and paragraph styles. Applying a style
// replaces the attributes that came from the previous one and keeps those
// set by hand; editing an item re-applies it to every font and paragraph
// that uses it when the edit ends.
#include "wrx/wrx_styles.h"

#include "wrx/wrx.h"

#include <algorithm>
#include <cstring>
#include <new>

using wrxstyle::WrxStyle;

namespace {

// Floor for the growth in NewStyleSlot: with capacity 5 and five slots in use, the next slot
// reserves 7 (5 + 5/2); below that push_back grows the vector by itself.
constexpr int32_t kInitialCapacity = 5;

// The window's typeface, point size and background stand for "not set by a style" in every merge
// in this file.
wrxstyle::Defaults DefaultsOf(const WrxWindow* w) {
  return wrxstyle::Defaults{w->arg.typeface, w->arg.pointSize, int32_t(w->backColor)};
}

// All 32 face bytes are copied, so the character set in the last byte travels through the merge.
wrxstyle::FontAttrs AttrsOf(const WrxFont& f) {
  wrxstyle::FontAttrs a{};
  memcpy(a.face, f.face, sizeof a.face);
  a.pointSize = f.pointSize;
  a.style = int32_t(f.style);
  a.textColor = int32_t(f.textColor);
  a.backColor = int32_t(f.backColor);
  return a;
}

// True only for an in-range, in-use item of that kind.
bool IsKind(const WrxWindow* w, int id, int kind) {
  if (id < 0 || size_t(id) >= w->styles.size()) return false;
  const WrxStyle s = GetStyle(w, id);
  return s.inUse && s.kind == kind;
}

// An index outside 0..fontCount-1 from FindOrAddFont falls back to hint, so the caller keeps the
// font it started from.
int FontFromAttrs(WrxWindow* w, int hint, const WrxFont& f, const wrxstyle::FontAttrs& a, int charStyle,
                  int paraStyle) {
  const int n = FindOrAddFont(w, w->dc, hint, a.face, a.pointSize, DWORD(a.style), COLORREF(a.textColor),
                              COLORREF(a.backColor), f.kind, f.extra, charStyle, paraStyle);
  return n < 0 || n >= w->fontCount ? hint : n;
}

// Used where a font entry is redefined in place rather than replaced by another index; its handle
// is stale until RefreshFont.
void PutAttrs(WrxFont& f, const wrxstyle::FontAttrs& a) {
  memcpy(f.face, a.face, sizeof f.face);
  f.pointSize = a.pointSize;
  f.style = DWORD(a.style);
  f.textColor = COLORREF(a.textColor);
  f.backColor = COLORREF(a.backColor);
}

// The old handle is released before one is made from the entry's new attributes.
void RefreshFont(WrxWindow* w, int id) {
  ReleaseFontHandle(w, id);
  CreateOneFont(w, w->dc, id, 1);
}

// A line, paragraph index or style id out of range gives item 0, "Normal".
int32_t ParaStyleOfLine(const WrxWindow* w, int32_t line) {
  if (line < 0 || line >= w->lineCount) return 0;
  const int32_t p = w->lines[line]->para;
  if (p < 0 || size_t(p) >= w->paras.size()) return 0;
  const int32_t s = w->paras[size_t(p)].styleId;
  return s >= 0 && size_t(s) < w->styles.size() ? s : 0;
}

// Per font using this character style: the paragraph style's values are taken out, the snapshot's
// swapped for the edited item's, then the paragraph style merged over itself so values left at the
// defaults take its values back. Picture fonts are skipped.
void RedefineCharStyle(WrxWindow* w, int id, const WrxStyle& snapshot) {
  const WrxStyle item = GetStyle(w, id);
  const wrxstyle::Defaults d = DefaultsOf(w);
  for (int k = 0; k < w->fontCount; ++k) {
    WrxFont& f = w->fonts[k];
    if (!f.inUse || (f.style & wrxfmt::kPictureStyle) || f.attribute != id) continue;
    const WrxStyle para = GetStyle(w, f.styleItem);
    wrxstyle::FontAttrs a = AttrsOf(f);
    wrxstyle::ResetToDefaults(a, para, d);
    wrxstyle::MergeStyleFont(a, snapshot, item, d);
    wrxstyle::MergeStyleFont(a, para, para, d);
    PutAttrs(f, a);
    RefreshFont(w, k);
  }
}

// Font 0 is skipped here and set outright below.
void RedefineParaStyle(WrxWindow* w, int id, const WrxStyle& snapshot) {
  WrxStyle item = GetStyle(w, id);
  // A face or size cleared during the edit keeps the snapshot's, and the item is stored that way.
  if (!item.face[0]) memcpy(item.face, snapshot.face, sizeof item.face);
  if (!item.pointSize) item.pointSize = snapshot.pointSize;
  PutStyle(w, id, item);
  const wrxstyle::Defaults d = DefaultsOf(w);
  for (int k = 1; k < w->fontCount; ++k) {
    WrxFont& f = w->fonts[k];
    if (!f.inUse || (f.style & wrxfmt::kPictureStyle) || f.styleItem != id) continue;
    wrxstyle::FontAttrs a = AttrsOf(f);
    wrxstyle::MergeStyleFont(a, snapshot, item, d);
    // What the character style says wins over the paragraph style.
    const WrxStyle cs = GetStyle(w, f.attribute);
    // Where the character style set the same value the paragraph style had before the edit, the
    // merge took it as the paragraph's; it is put back, and style bits both set are set again.
    if (cs.inUse && cs.kind == wrxstyle::kCharStyle) {
      if (cs.face[0] && !strncmp(cs.face, snapshot.face, 31)) memcpy(a.face, cs.face, sizeof a.face);
      if (cs.pointSize && cs.pointSize == snapshot.pointSize) a.pointSize = cs.pointSize;
      if (cs.textColor && cs.textColor == snapshot.textColor) a.textColor = cs.textColor;
      if (cs.backColor == snapshot.backColor) a.backColor = cs.backColor;
      a.style |= cs.style & snapshot.style;
    }
    PutAttrs(f, a);
    RefreshFont(w, k);
  }
  // Item 0 also drives font 0 and the window's base typeface, size and background; the typeface
  // only when the item names one, the size only when it is positive.
  if (id == 0) {
    WrxFont& f0 = w->fonts[0];
    if (item.face[0]) {
      memcpy(f0.face, item.face, 31);
      f0.face[31] = 0;
      strncpy(w->arg.typeface, item.face, sizeof w->arg.typeface - 1);
      w->arg.typeface[sizeof w->arg.typeface - 1] = 0;
    }
    if (item.pointSize > 0) f0.pointSize = item.pointSize, w->arg.pointSize = item.pointSize;
    f0.style = DWORD(item.style & ~wrxstyle::kNotStyleBits);
    f0.textColor = COLORREF(item.textColor);
    w->backColor = COLORREF(item.backColor);
    f0.backColor = COLORREF(item.backColor);
    RefreshFont(w, 0);
  }
  // Paragraphs from 1 on are merged against paragraph 0 before it is overwritten below, so the
  // base they compare with is still the old one.
  for (size_t k = 1; k < w->paras.size(); ++k)
    if (w->paras[k].styleId == id) wrxstyle::MergeStylePara(w->paras[k], snapshot, item, w->paras[0]);
  // Paragraph 0 takes the item's values outright, header and footer flags excepted.
  if (id == 0 && !w->paras.empty()) {
    wrxfmt::WrxParaRecord& p = w->paras[0];
    p.leftIndent = item.leftIndent, p.rightIndent = item.rightIndent, p.firstIndent = item.firstIndent;
    p.flags = item.flags & ~wrxstyle::kNotStyleFlags;
    p.shading = item.shading;
    p.spaceBefore = item.spaceBefore, p.spaceAfter = item.spaceAfter, p.lineSpacing = item.lineSpacing;
    p.tabId = item.tabId;
  }
}

// Without a repaint a word-wrapped window is still rewrapped, so the layout follows the new
// attributes.
void Repaint(WrxWindow* w, int repaint) {
  if (repaint) {
    w->paintScope = 3;
    PaintWrx(w);
  } else if (w->arg.wordWrap) {
    WordWrap(w, 0, w->lineCount);
  }
}

// Starts editing item `id`: the snapshot is what the end compares against.
int BeginEdit(WrxWindow* w, int id, int repaint) {
  const WrxStyle s = GetStyle(w, id);
  w->editStyle = id;
  w->styleSnapshot = wrxstyle::ToRecord(s);
  w->styleEditPara = s.kind == wrxstyle::kParaStyle;
  w->hilight = 0;
  if (repaint) PaintWrx(w);
  return id;
}

// Any kind other than paragraph goes through the character redefinition; editStyle -1 marks that
// no edit is open, which EditStyleParam checks.
int EndEdit(WrxWindow* w, int repaint) {
  const int id = w->editStyle;
  const WrxStyle snapshot = wrxstyle::FromRecord(w->styleSnapshot);
  if (GetStyle(w, id).kind == wrxstyle::kParaStyle)
    RedefineParaStyle(w, id, snapshot);
  else
    RedefineCharStyle(w, id, snapshot);
  w->editStyle = -1;
  w->styleEditPara = 0;
  ++w->modified;
  Repaint(w, repaint);
  return id;
}

// Any kind other than character becomes a paragraph style. A character style records face and size
// only where the current font differs from the window's base; a paragraph style always records
// them.
int NewItem(WrxWindow* w, const char* name, int kind) {
  const int id = NewStyleSlot(w);
  if (id < 0) return -1;
  WrxStyle s{};
  wrxstyle::SetName(s, name);
  s.inUse = 1;
  s.kind = kind == wrxstyle::kCharStyle ? wrxstyle::kCharStyle : wrxstyle::kParaStyle;
  const bool para = s.kind == wrxstyle::kParaStyle;
  const WrxFont& f = w->fonts[GetCurrentFont(w)];
  if (para || strncmp(f.face, w->arg.typeface, 31) != 0) {
    memcpy(s.face, f.face, sizeof s.face);
  } else {
    // The face stays empty, meaning not set, yet keeps font 0's character set in its last byte.
    s.face[31] = w->fonts[0].face[31];  // only the character set
  }
  if (para || f.pointSize != w->arg.pointSize) s.pointSize = f.pointSize;
  s.style = int32_t(f.style) & ~wrxstyle::kNotStyleBits;
  s.textColor = int32_t(f.textColor);
  s.backColor = int32_t(f.backColor);
  if (para) {
    // curLine is clamped into the lines, and an out-of-range paragraph index reads paragraph 0.
    const int32_t p = w->lines[std::clamp(w->curLine, 0, w->lineCount - 1)]->para;
    const wrxfmt::WrxParaRecord r = p >= 0 && size_t(p) < w->paras.size() ? w->paras[size_t(p)] : w->paras[0];
    s.leftIndent = r.leftIndent, s.rightIndent = r.rightIndent, s.firstIndent = r.firstIndent;
    s.flags = r.flags & ~wrxstyle::kNotStyleFlags;
    s.shading = r.shading;
    s.spaceBefore = r.spaceBefore, s.spaceAfter = r.spaceAfter, s.lineSpacing = r.lineSpacing;
    s.tabId = r.tabId;
  }
  s.marker |= 1;
  s.userChar = para ? 0 : 1;
  PutStyle(w, id, s);
  return id;
}

}  // namespace

void EnsureDefaultStyles(WrxWindow* w) {
  try {
    // On failed allocation nothing is filled; GetStyle then gives empty items for the missing ids.
    if (w->styles.size() < 2) w->styles.resize(2, wrxfmt::WrxStyleRecord{});
  } catch (const std::bad_alloc&) {
    return;
  }
  // Items already in use are kept; only empty slots 0 and 1 get the built-in values.
  if (!GetStyle(w, 0).inUse) {
    WrxStyle s{};
    s.inUse = 1;
    wrxstyle::SetName(s, "Normal");
    s.kind = wrxstyle::kParaStyle;
    strncpy(s.face, w->arg.typeface, 31);
    s.pointSize = w->arg.pointSize;
    if (w->fontCount > 0 && !(w->fonts[0].style & wrxfmt::kPictureStyle)) s.style = int32_t(w->fonts[0].style);
    s.backColor = int32_t(w->backColor);
    PutStyle(w, 0, s);
  }
  if (!GetStyle(w, 1).inUse) {
    WrxStyle s{};
    s.inUse = 1;
    wrxstyle::SetName(s, "Default Paragraph Font");
    s.kind = wrxstyle::kCharStyle;
    s.backColor = int32_t(w->backColor);
    PutStyle(w, 1, s);
  }
}

// An out-of-range id gives a zeroed item with inUse 0, which callers treat as no style.
WrxStyle GetStyle(const WrxWindow* w, int id) {
  if (id < 0 || size_t(id) >= w->styles.size()) return WrxStyle{};
  return wrxstyle::FromRecord(w->styles[size_t(id)]);
}

// Writes out of range are dropped; the table never grows here.
void PutStyle(WrxWindow* w, int id, const WrxStyle& s) {
  if (id >= 0 && size_t(id) < w->styles.size()) w->styles[size_t(id)] = wrxstyle::ToRecord(s);
}

// The first free slot from 2 on is reused, cleared to zeros; the table grows only when none is
// free.
int NewStyleSlot(WrxWindow* w) {
  EnsureDefaultStyles(w);
  const int free = wrxstyle::FreeSlot(w->styles);
  if (free >= 0) {
    w->styles[size_t(free)] = wrxfmt::WrxStyleRecord{};
    return free;
  }
  try {
    const size_t cap = std::max<size_t>(w->styles.capacity(), kInitialCapacity);
    if (w->styles.size() >= cap) w->styles.reserve(cap + cap / 2);
    w->styles.push_back(wrxfmt::WrxStyleRecord{});
  } catch (const std::bad_alloc&) {
    // Out of memory is reported and -1 returned, which NewItem passes on.
    WrxErrorBox(w, 113, "NewStyleSlot");
    return -1;
  }
  return int(w->styles.size() - 1);
}

// Returns the font index to use, possibly not fontId. The style's kind picks which of the font's
// two style ids it replaces; the old item of that kind is merged out and the new one in.
int ApplyStyleToFont(WrxWindow* w, int fontId, int styleId) {
  if (fontId < 0 || fontId >= w->fontCount) return fontId;
  WrxFont& f = w->fonts[fontId];
  const WrxStyle s = GetStyle(w, styleId);
  // Picture fonts only record the style id; their attributes stay.
  if (f.style & wrxfmt::kPictureStyle) {
    if (s.kind == wrxstyle::kParaStyle)
      f.styleItem = styleId;
    else
      f.attribute = styleId;
    return fontId;
  }
  // An item not in use leaves the font unchanged.
  if (!s.inUse) return fontId;
  const wrxstyle::Defaults d = DefaultsOf(w);
  wrxstyle::FontAttrs a = AttrsOf(f);
  if (s.kind == wrxstyle::kParaStyle) {
    wrxstyle::MergeStyleFont(a, GetStyle(w, f.styleItem), s, d);
    return FontFromAttrs(w, fontId, f, a, f.attribute, styleId);
  }
  wrxstyle::MergeStyleFont(a, GetStyle(w, f.attribute), s, d);
  return FontFromAttrs(w, fontId, f, a, styleId, f.styleItem);
}

// The paragraph style of the given line is taken out, the old character style swapped for the new,
// then the font's stored paragraph style merged to the line's. The unnamed parameter is ignored.
int ApplyCharStyleToFont(WrxWindow* w, int fontId, int styleId, int, int32_t line) {
  if (fontId < 0 || fontId >= w->fontCount) return fontId;
  const WrxFont f = w->fonts[fontId];
  if (f.style & wrxfmt::kPictureStyle) return fontId;
  const wrxstyle::Defaults d = DefaultsOf(w);
  const int32_t lineStyle = ParaStyleOfLine(w, line);
  wrxstyle::FontAttrs a = AttrsOf(f);
  wrxstyle::ResetToDefaults(a, GetStyle(w, lineStyle), d);
  wrxstyle::MergeStyleFont(a, GetStyle(w, f.attribute), GetStyle(w, styleId), d);
  wrxstyle::MergeStyleFont(a, GetStyle(w, f.styleItem), GetStyle(w, lineStyle), d);
  return FontFromAttrs(w, fontId, f, a, styleId, f.styleItem);
}

// While an edit is open, a call naming an item with start set is refused and any other call ends
// the edit. With none open, a name needs start; without a name AskStyleToEdit picks one and may
// set isNew and kind. An unknown name makes an item only when isNew is set. Returns the item id or
// -1.
int EditStyleParam(HWND hwnd, int start, const char* name, int isNew, int kind, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return -1;
  EnsureDefaultStyles(w);
  const bool named = name && *name;
  if (w->editStyle >= 0) {
    if (named && start) return -1;  // another item while one is edited
    return EndEdit(w, repaint);
  }
  if (named && !start) return -1;  // nothing to end
  std::string asked;
  if (!named) {
    if (!AskStyleToEdit(w, &asked, &isNew, &kind)) return -1;  // with or without start
    name = asked.c_str();
  }
  int id = wrxstyle::FindByName(w->styles, name);
  if (id < 0) {
    if (!isNew) return -1;
    id = NewItem(w, name, kind);
    if (id < 0) return -1;
  }
  return BeginEdit(w, id, repaint);
}

int SelectStyleParam(HWND hwnd, int styleId, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return -1;
  EnsureDefaultStyles(w);
  if (styleId < 0) styleId = AskStyle(w, wrxstyle::kCharStyle);
  if (styleId < 0) return -1;
  // A paragraph style or unused id gives 0, unlike the -1 for no window or no choice.
  if (!IsKind(w, styleId, wrxstyle::kCharStyle)) return 0;
  ReleaseUndo(w);
  ++w->modified;
  // With no selection only the input font changes, so the next typing uses the style.
  if (!w->hilight) {
    w->inputFont = ApplyCharStyleToFont(w, GetCurrentFont(w), styleId, 0, w->curLine);
  } else {
    int32_t l1 = w->hlFirstLine, l2 = w->hlLastLine, c1 = w->hlFirstCol, c2 = w->hlLastCol;
    if (l1 > l2 || (l1 == l2 && c1 > c2)) std::swap(l1, l2), std::swap(c1, c2);
    if (w->hilight == 1) c1 = 0, c2 = INT32_MAX;
    for (int32_t line = std::max(l1, 0); line <= l2 && line < w->lineCount; ++line) {
      const int32_t from = line == l1 ? c1 : 0;
      const int32_t to = std::min(line == l2 ? c2 : INT32_MAX, w->lines[line]->length);
      if (from >= to) continue;
      // map caches the new index for each old font index on the line, so each distinct font is
      // converted once; codes at or above fontCount count as font 0. A null from OpenFontCodes
      // stops the loop.
      int16_t map[WRX_MAXFONTS];
      std::fill(map, map + WRX_MAXFONTS, int16_t(-1));
      uint8_t* ids = OpenFontCodes(w, line);
      if (!ids) break;
      for (int32_t col = from; col < to; ++col) {
        const uint8_t id = ids[col] < w->fontCount ? ids[col] : 0;
        if (map[id] < 0) map[id] = int16_t(ApplyCharStyleToFont(w, id, styleId, 0, line));
        ids[col] = uint8_t(map[id]);
      }
      CloseFontCodes(w, line);
    }
  }
  // staleLine is lowered to where the change starts only when it lies past curLine.
  if (w->staleLine > w->curLine) w->staleLine = std::min(w->curLine, w->hilight ? w->hlFirstLine : w->curLine);
  Repaint(w, repaint);
  return 1;
}

// Works only in word-wrap mode, where the chooser is also offered. Each line of the paragraph
// range gets a copy of its paragraph record merged from its current style to the chosen one, which
// FindOrAddPara turns into an index.
int WrxSelectParaStyle(HWND hwnd, int styleId, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return -1;
  EnsureDefaultStyles(w);
  if (styleId < 0 && w->arg.wordWrap) styleId = AskStyle(w, wrxstyle::kParaStyle);
  if (styleId < 0) return -1;
  if (!w->arg.wordWrap || !IsKind(w, styleId, wrxstyle::kParaStyle)) return 0;
  const WrxStyle chosen = GetStyle(w, styleId);
  int32_t first, last;
  GetParaLineRange(w, &first, &last);
  for (int32_t line = first; line <= last; ++line) {
    WrxLine* l = w->lines[line];
    const int32_t hint = l->para >= 0 && size_t(l->para) < w->paras.size() ? l->para : 0;
    wrxfmt::WrxParaRecord p = w->paras[size_t(hint)];
    wrxstyle::MergeStylePara(p, GetStyle(w, p.styleId), chosen, w->paras[0]);
    p.styleId = styleId;
    l->para = FindOrAddPara(w, hint, p);
  }
  return ParaLinesChanged(w, first, last, repaint);
}

// All these setters assume an open edit: with editStyle -1 GetStyle gives an empty item and
// PutStyle drops the write. At most 30 characters are kept and byte 31, the character set, is left
// as it was.
int EditedStyleFace(WrxWindow* w, const char* face, int repaint) {
  WrxStyle s = GetStyle(w, w->editStyle);
  strncpy(s.face, face, 30);
  s.face[30] = 0;
  PutStyle(w, w->editStyle, s);
  if (repaint) PaintWrx(w);
  return 1;
}

int EditedStyleSize(WrxWindow* w, int pointSize, int repaint) {
  WrxStyle s = GetStyle(w, w->editStyle);
  s.pointSize = pointSize;
  PutStyle(w, w->editStyle, s);
  if (repaint) PaintWrx(w);
  return 1;
}

int EditedStyleBits(WrxWindow* w, DWORD bits, int on, int repaint) {
  WrxStyle s = GetStyle(w, w->editStyle);
  // The 0x2000 and picture bits can never be set or cleared through a style.
  bits &= ~DWORD(0x2000 | wrxfmt::kPictureStyle);
  s.style = on ? int32_t(DWORD(s.style) | bits) : int32_t(DWORD(s.style) & ~bits);
  PutStyle(w, w->editStyle, s);
  if (repaint) PaintWrx(w);
  return 1;
}

// Only the low 24 bits of the colour are stored.
int EditedStyleColour(WrxWindow* w, bool text, COLORREF colour, int repaint) {
  WrxStyle s = GetStyle(w, w->editStyle);
  (text ? s.textColor : s.backColor) = int32_t(colour & 0xFFFFFF);
  PutStyle(w, w->editStyle, s);
  if (repaint) PaintWrx(w);
  return 1;
}

// Set by BeginEdit from the kind of the item being edited.
bool EditingParaStyle(const WrxWindow* w) { return w->editStyle >= 0 && w->styleEditPara; }

// Fields the item has no counterpart for stay zero; styleId is the edited item.
wrxfmt::WrxParaRecord EditedStylePara(const WrxWindow* w) {
  const WrxStyle s = GetStyle(w, w->editStyle);
  wrxfmt::WrxParaRecord p{};
  p.leftIndent = s.leftIndent, p.rightIndent = s.rightIndent, p.firstIndent = s.firstIndent;
  p.flags = s.flags;
  p.shading = s.shading;
  p.spaceBefore = s.spaceBefore, p.spaceAfter = s.spaceAfter, p.lineSpacing = s.lineSpacing;
  p.tabId = s.tabId;
  p.styleId = w->editStyle;
  return p;
}

// The header and footer flags are dropped, so they never enter a style.
void SetEditedStylePara(WrxWindow* w, const wrxfmt::WrxParaRecord& p) {
  WrxStyle s = GetStyle(w, w->editStyle);
  s.leftIndent = p.leftIndent, s.rightIndent = p.rightIndent, s.firstIndent = p.firstIndent;
  s.flags = p.flags & ~wrxstyle::kNotStyleFlags;
  s.shading = p.shading;
  s.spaceBefore = p.spaceBefore, s.spaceAfter = p.spaceAfter, s.lineSpacing = p.lineSpacing;
  s.tabId = p.tabId;
  PutStyle(w, w->editStyle, s);
}
