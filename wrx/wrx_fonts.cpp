// The font table of a control window, the process-wide cache of GDI fonts,
// per-line font ids, and the host calls that set fonts and character styles.
#include "wrx/wrx_block.h"
#include "core/text1252.h"
#include "wrx/wrx_styles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int kCacheSize = 500;

struct FontCacheEntry {
  int32_t uses;
  HFONT font;
  LOGFONTA lf;
};

// Fonts are shared by every control window in the process: one cache for all.
FontCacheEntry* g_cache = nullptr;
int g_cacheCount = 0;  // entries ever used

bool SameLogFont(const LOGFONTA& a, const LOGFONTA& b) {
  return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
         a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision && a.lfQuality == b.lfQuality &&
         a.lfPitchAndFamily == b.lfPitchAndFamily && SameText1252(a.lfFaceName, b.lfFaceName);
}

// Faces compare as far as an entry keeps them (CopyFace).
bool SameAttributes(const WrxFont& f, const char* face, int size, DWORD style, COLORREF text, COLORREF back, int kind) {
  return strncmp(f.face, face, 30) == 0 && f.pointSize == size && f.style == style && f.textColor == text &&
         f.backColor == back && f.kind == kind;
}

// The last byte of an entry's face is its pitch and family.
using wrxstyle::CopyFace;

void MarkChanged(WrxWindow* w) {
  w->paintScope = 0;  // whole window
  w->staleLine = 0;
}

}  // namespace

int GetFontCache(const LOGFONTA* lf) {
  if (!g_cache) {
    g_cache = static_cast<FontCacheEntry*>(OurAlloc(long(sizeof(FontCacheEntry)) * kCacheSize));
    if (!g_cache) return -1;
  }
  int freeSlot = -1;
  for (int i = 0; i < g_cacheCount; ++i) {
    if (g_cache[i].font && SameLogFont(g_cache[i].lf, *lf)) {
      ++g_cache[i].uses;
      return i;
    }
    if (!g_cache[i].font && freeSlot < 0) freeSlot = i;
  }
  if (freeSlot < 0) {
    if (g_cacheCount >= kCacheSize) return -1;
    freeSlot = g_cacheCount++;
  }
  HFONT font = CreateFontIndirectA(lf);
  if (!font) return -1;
  g_cache[freeSlot].font = font;
  g_cache[freeSlot].lf = *lf;
  g_cache[freeSlot].uses = 1;
  return freeSlot;
}

void PurgeFontCache() {
  if (!g_cache) return;
  for (int i = 0; i < g_cacheCount; ++i)
    if (g_cache[i].font && g_cache[i].uses <= 0) {
      DeleteObject(g_cache[i].font);
      g_cache[i].font = nullptr;
      g_cache[i].uses = 0;
    }
}

void ReleaseFontCache() {
  if (!g_cache) return;
  for (int i = 0; i < g_cacheCount; ++i)
    if (g_cache[i].font) DeleteObject(g_cache[i].font);
  OurFree(g_cache);
  g_cache = nullptr;
  g_cacheCount = 0;
}

int FontCacheUseCount(int index) {
  return g_cache && index >= 0 && index < g_cacheCount && g_cache[index].font ? g_cache[index].uses : 0;
}

int FontCacheEntries() {
  int n = 0;
  for (int i = 0; g_cache && i < g_cacheCount; ++i) n += g_cache[i].font != nullptr;
  return n;
}

void ReleaseFontHandle(WrxWindow* w, int id) {
  WrxFont& f = w->fonts[id];
  if (!f.font) return;
  if (w->dc) SelectObject(w->dc, GetStockObject(SYSTEM_FONT));
  if (f.cacheIndex >= 0) {
    if (g_cache && f.cacheIndex < g_cacheCount) --g_cache[f.cacheIndex].uses;
  } else {
    DeleteObject(f.font);
  }
  f.font = nullptr;
  f.cacheIndex = -1;
}

void InitFontEntry(WrxWindow* w, int id) {
  WrxFont& f = w->fonts[id];
  int32_t* widths = f.widths;
  int32_t* printerWidths = f.printer.widths;
  // The last face byte (pitch and family) belongs to the font the entry
  // held: the next face fills it in when its font is made.
  memset(&f, 0, sizeof f);
  f.widths = widths;
  f.printer.widths = printerWidths;
  f.printer.lineHeight = -1;
  f.cacheIndex = -1;
  f.attribute = 1;
  f.backColor = w->backColor;
}

void FreeFontEntry(WrxWindow* w, int id) {
  ReleaseFontHandle(w, id);
  if (w->fonts[id].pict && w->fonts[id].pict->control && IsWindow(w->fonts[id].pict->control))
    DestroyWindow(w->fonts[id].pict->control);
  delete w->fonts[id].pict;
  w->fonts[id].pict = nullptr;
  w->fonts[id].inUse = 0;
}

int ExpandFontTable(WrxWindow* w, int32_t count) {
  if (count > WRX_MAXFONTS) count = WRX_MAXFONTS;
  if (count <= w->fontCapacity) return 1;
  void* table = w->fonts;
  if (!ExpandTable(sizeof(WrxFont), &table, &w->fontCapacity, count, WRX_MAXFONTS)) return 0;
  w->fonts = static_cast<WrxFont*>(table);
  return 1;
}

int ExpandFontCodes(WrxWindow* w, int32_t line) {
  WrxLine* l = w->lines[line];
  if (!IsSharedIds(l)) return 1;
  uint8_t* ids = static_cast<uint8_t*>(sAlloc(l->length + 2));
  if (!ids) return 0;
  memset(ids, SharedId(l), size_t(l->length) + 2);
  l->fontIds = reinterpret_cast<uintptr_t>(ids);
  return 1;
}

uint8_t* OpenFontCodes(WrxWindow* w, int32_t line) {
  return ExpandFontCodes(w, line) ? IdArray(w->lines[line]) : nullptr;
}

void CloseFontCodes(WrxWindow* w, int32_t line) { CompactFontCodes(w, line); }

void CompactFontCodes(WrxWindow* w, int32_t line) {
  WrxLine* l = w->lines[line];
  if (IsSharedIds(l)) return;
  uint8_t* ids = IdArray(l);
  if (w->arg.wordWrap) {
    if (l->length == 0) {
      free(ids);
      l->fontIds = MakeSharedIds(0);
      return;
    }
    if (l->info || (l->flags & LF_MARKED)) return;
  } else if (l->length > 0 && memchr(l->text, WRX_TAB, size_t(l->length))) {
    return;
  }
  for (int32_t i = 1; i < l->length; ++i)
    if (ids[i] != ids[0]) return;
  uint8_t id = l->length ? ids[0] : 0;
  free(ids);
  l->fontIds = MakeSharedIds(id);
}

int GetCharFont(WrxWindow* w, int32_t line, int32_t col) {
  if (line < 0 || line >= w->lineCount) return 0;
  const WrxLine* l = w->lines[line];
  if (col < 0 || col >= l->length) return IsSharedIds(l) ? SharedId(l) : (l->length ? IdArray(l)[l->length - 1] : 0);
  int id = IsSharedIds(l) ? SharedId(l) : IdArray(l)[col];
  return id < w->fontCount ? id : 0;
}

namespace {

// The widths of the font selected into `dc`, less the overhang: from the
// device's table, or on a raster display with a font that is no outline,
// ten copies of each character at a time.
int MeasureOnDevice(WrxWindow* w, HDC dc, int32_t* widths) {
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  const bool raster = GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
  if (!raster || (tm.tmPitchAndFamily & TMPF_TRUETYPE)) {
    INT measured[256];
    if (!GetCharWidthA(dc, 0, 255, measured)) return 0;
    for (int c = 0; c < 256; ++c) widths[c] = measured[c] - tm.tmOverhang;
  } else {
    char ten[10];
    for (int c = 1; c < 256; ++c) {
      memset(ten, c, sizeof ten);
      SIZE s;
      GetTextExtentPoint32A(dc, ten, 10, &s);
      widths[c] = (s.cx - tm.tmOverhang + 5) / 10;
    }
    widths[0] = 0;
  }
  widths[w->paraEnd] = widths[182];
  widths[w->cellEnd] = widths[164];
  widths[WRX_LINEBREAK] = widths[171];
  widths[WRX_LINEMARK] = widths[' '];
  return 1;
}

}  // namespace

bool PrinterMetricsOn(const WrxWindow* w) {
  return w->arg.printView && w->arg.wordWrap && w->prnDC && w->prnDC != w->dc;
}

int MeasureCharWidths(WrxWindow* w, HDC dc, int id, int forScreen) {
  WrxFont& f = w->fonts[id];
  if (forScreen && PrinterMetricsOn(w) && f.printer.widths && f.printer.lineHeight >= 0) {
    // The screen shows the lines the paper gets: each character as wide as
    // on the printer, at the screen's resolution.
    const int screenX = dc == w->dc && w->resX > 0 ? w->resX : GetDeviceCaps(dc, LOGPIXELSX);
    const int printerX = std::max(1, GetDeviceCaps(w->prnDC, LOGPIXELSX));
    for (int c = 0; c < 256; ++c) f.widths[c] = MulDiv(f.printer.widths[c], screenX, printerX);
    return 1;
  }
  return MeasureOnDevice(w, dc, f.widths);
}

namespace {

struct FaceFound {
  bool found = false;
  int charSet = 0, pitchAndFamily = 0, scalable = 0;
};

// The first form of the face the device offers is the one used.
int CALLBACK TakeFace(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
  FaceFound& f = *reinterpret_cast<FaceFound*>(data);
  f.found = true;
  f.charSet = lf->lfCharSet;
  f.pitchAndFamily = lf->lfPitchAndFamily;
  f.scalable = (type & RASTER_FONTTYPE) ? 0 : 1;
  return 0;
}

}  // namespace

int GetFontCharSet(WrxWindow* w, HDC dc, const char* face, int* pitchAndFamily, int* scalable) {
  *pitchAndFamily = 0, *scalable = 0;
  if (!face || !face[0]) return 0;
  LOGFONTA want{};
  want.lfCharSet = DEFAULT_CHARSET;
  memcpy(want.lfFaceName, face, strnlen(face, LF_FACESIZE - 1));
  FaceFound f;
  if (dc) EnumFontFamiliesExA(dc, &want, TakeFace, reinterpret_cast<LPARAM>(&f), 0);
  if (!f.found && w->dc && w->dc != dc) EnumFontFamiliesExA(w->dc, &want, TakeFace, reinterpret_cast<LPARAM>(&f), 0);
  if (f.found) {
    *pitchAndFamily = f.pitchAndFamily, *scalable = f.scalable;
    return f.charSet;
  }
  if (SameText1252(face, "Symbol")) return SYMBOL_CHARSET;
  return dc == w->dc ? ANSI_CHARSET : OEM_CHARSET;
}

namespace {

// The faces met so far and whether each is a symbol face: the installed
// faces do not change while the program runs, and asking the device each
// time a font is made costs an enumeration.
bool IsSymbolFace(WrxWindow* w, HDC dc, const char* face) {
  static std::map<std::string, bool> known;
  std::string key(face, strnlen(face, LF_FACESIZE - 1));
  std::transform(key.begin(), key.end(), key.begin(), [](char c) { return LowerChar1252(c); });
  const auto found = known.find(key);
  if (found != known.end()) return found->second;
  int pitch = 0, scalable = 0;
  const bool symbol = GetFontCharSet(w, dc, face, &pitch, &scalable) == SYMBOL_CHARSET;
  known.emplace(key, symbol);
  return symbol;
}

}  // namespace

namespace {

// The entry's height in pixels at `resY` from its point size: superscript
// and subscript are half as high, and a quarter more again when small.
int32_t EntryPixelHeight(const WrxFont& f, int resY) {
  int32_t height = MulDiv(f.pointSize, resY, 72);
  if (f.style & (16 | 32)) {
    height = (height + 1) / 2;
    if (f.pointSize <= 14) height = height * 5 / 4;
  }
  return height;
}

// The entry's LOGFONTA for `dc`: a negative height is a character height,
// a positive one a cell height.
LOGFONTA EntryLogFont(WrxWindow* w, HDC dc, const WrxFont& f, int32_t lfHeight) {
  LOGFONTA lf{};
  lf.lfHeight = lfHeight;
  lf.lfWeight = (f.style & 2) ? 700 : 400;
  lf.lfItalic = (f.style & 4) ? 1 : 0;
  lf.lfUnderline = (f.style & 1) ? 1 : 0;
  lf.lfStrikeOut = (f.style & 8) ? 1 : 0;
  // A symbol face keeps its own characters; every other face is read as
  // the ANSI text it holds.
  lf.lfCharSet = IsSymbolFace(w, dc, f.face) ? SYMBOL_CHARSET : ANSI_CHARSET;
  lf.lfPitchAndFamily = uint8_t(f.face[31]);
  // The preview maps the printer's pixels onto the window: only an outline
  // font scales with it.
  lf.lfOutPrecision = w->preview ? OUT_TT_ONLY_PRECIS : OUT_DEFAULT_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  memcpy(lf.lfFaceName, f.face, strnlen(f.face, LF_FACESIZE - 1));
  return lf;
}

// A shared font from the cache, else one of the entry's own (index -1).
HFONT MakeFont(const LOGFONTA& lf, int32_t* cacheIndex) {
  *cacheIndex = GetFontCache(&lf);
  return *cacheIndex >= 0 ? g_cache[*cacheIndex].font : CreateFontIndirectA(&lf);
}

void DropFont(HFONT font, int32_t cacheIndex) {
  if (cacheIndex >= 0) {
    if (g_cache && cacheIndex < g_cacheCount) --g_cache[cacheIndex].uses;
  } else if (font) {
    DeleteObject(font);
  }
}

// Line height and base line from the metrics of the font made at `height`
// pixels; a field's box adds its allowance (40 twips at `resX`).
void EntryHeights(const WrxFont& f, const TEXTMETRICA& tm, int32_t height, int resX, int32_t* lineHeight,
                  int32_t* baseLine, int32_t* box) {
  if (f.style & (16 | 32)) {
    const double r = double(height) / tm.tmHeight * 1.5;
    *lineHeight = height;
    *baseLine = (f.style & 16) ? int32_t(tm.tmAscent * r + 0.999999) : int32_t(tm.tmAscent * r - (r - 1) * tm.tmHeight);
    if (*lineHeight < *baseLine) *lineHeight = *baseLine;
  } else {
    *lineHeight = tm.tmHeight + tm.tmExternalLeading;
    *baseLine = tm.tmAscent;
  }
  *box = 0;
  if (f.style & 0x2000) {
    *box = MulDiv(40, resX, 1440);
    *lineHeight += 7 * *box / 4;
    *baseLine += *box;
  }
}

// The entry measured on the window's printer into its printer metrics, the
// printer's font released again. The cell height of that font; 0 when the
// printer cannot make it (the metrics then stay unmeasured).
int32_t MeasureOnPrinter(WrxWindow* w, int id) {
  WrxFont& f = w->fonts[id];
  f.printer.lineHeight = -1;
  if (!f.printer.widths) {
    f.printer.widths = static_cast<int32_t*>(sAlloc(256 * 4));
    if (!f.printer.widths) return 0;
  }
  HDC printer = w->prnDC;
  const int32_t height = EntryPixelHeight(f, GetDeviceCaps(printer, LOGPIXELSY));
  int32_t cacheIndex = -1;
  HFONT font = MakeFont(EntryLogFont(w, printer, f, -height), &cacheIndex);
  HGDIOBJ old = font ? SelectObject(printer, font) : nullptr;
  TEXTMETRICA tm;
  int32_t cell = 0;
  if (old && GetTextMetricsA(printer, &tm) && tm.tmAscent > 0 && MeasureOnDevice(w, printer, f.printer.widths)) {
    int32_t box = 0;
    EntryHeights(f, tm, height, GetDeviceCaps(printer, LOGPIXELSX), &f.printer.lineHeight, &f.printer.baseLine, &box);
    f.printer.extLeading = tm.tmExternalLeading;
    if (IsHiddenStyle(w, f.style)) {
      f.printer.lineHeight = f.printer.baseLine = 0;
      memset(f.printer.widths, 0, 256 * 4);
    }
    cell = tm.tmHeight;
  }
  if (old) SelectObject(printer, old);
  DropFont(font, cacheIndex);
  return cell;
}

}  // namespace

int CreateOneFont(WrxWindow* w, HDC dc, int id, int forScreen) {
  WrxFont& f = w->fonts[id];
  if (f.style & wrxfmt::kPictureStyle) return 1;
  if (!f.widths) {
    f.widths = static_cast<int32_t*>(sAlloc(256 * 4));
    if (!f.widths) return 0;
  }
  ReleaseFontHandle(w, id);
  // The window's own resolution carries its zoom.
  const int resY = dc == w->dc && w->resY > 0 ? w->resY : GetDeviceCaps(dc, LOGPIXELSY);
  const int32_t height = EntryPixelHeight(f, resY);
  if (forScreen && PrinterMetricsOn(w)) {
    // Laid out for the paper: the printer's measures first. The screen font
    // keeps the character height of its size: one made a pixel above the
    // printer's cell moved the page view's lines against its frames.
    MeasureOnPrinter(w, id);
  } else {
    f.printer.lineHeight = -1;
  }
  const LOGFONTA lf = EntryLogFont(w, dc, f, -height);
  f.font = MakeFont(lf, &f.cacheIndex);
  if (!f.font) return 0;
  HGDIOBJ old = SelectObject(dc, f.font);
  if (!old) return 0;
  TEXTMETRICA tm;
  if (!GetTextMetricsA(dc, &tm) || tm.tmAscent == 0) {
    SelectObject(dc, old);
    return 0;
  }
  if (!f.face[31]) f.face[31] = char(tm.tmPitchAndFamily);
  f.extLeading = tm.tmExternalLeading;
  MeasureCharWidths(w, dc, id, forScreen);
  f.flags = tm.tmOverhang >= 2 ? 1 : 0;
  EntryHeights(f, tm, height, GetDeviceCaps(dc, LOGPIXELSX), &f.lineHeight, &f.baseLine, &f.boxAllowance);
  if (IsHiddenStyle(w, f.style)) {
    f.lineHeight = f.baseLine = 0;
    memset(f.widths, 0, 256 * 4);
  }
  SelectObject(dc, old);
  return 1;
}

int RecreateFonts(WrxWindow* w, HDC dc, const char* failText) {
  int ok = 1;
  for (int id = 0; id < w->fontCount; ++id) {
    WrxFont& f = w->fonts[id];
    if (!f.inUse) continue;
    if (!CreateOneFont(w, dc, id, !(w->prnDC && dc == w->prnDC))) {
      char text[80];
      snprintf(text, sizeof text, failText, f.face, f.pointSize);
      WrxErrorBox(w, 42, text);
      ok = 0;
    }
  }
  return ok;
}

// Frees ids that duplicate an earlier one or that no character uses, after
// moving every line onto the surviving ids. Returns whether any was freed.
int CompactFontTable(WrxWindow* w) {
  uint8_t map[WRX_MAXFONTS];
  for (int id = 0; id < w->fontCount; ++id) {
    map[id] = uint8_t(id);
    const WrxFont& f = w->fonts[id];
    if (!f.inUse || (f.style & wrxfmt::kPictureStyle)) continue;
    for (int j = 0; j < id; ++j) {
      const WrxFont& g = w->fonts[j];
      if (g.inUse && !(g.style & wrxfmt::kPictureStyle) &&
          SameAttributes(g, f.face, f.pointSize, f.style, f.textColor, f.backColor, f.kind)) {
        map[id] = uint8_t(j);
        break;
      }
    }
  }
  bool used[WRX_MAXFONTS] = {};
  used[0] = true;
  for (int32_t i = 0; i < w->lineCount; ++i) {
    WrxLine* l = w->lines[i];
    if (IsSharedIds(l)) {
      uint8_t id = SharedId(l) < w->fontCount ? map[SharedId(l)] : 0;
      l->fontIds = MakeSharedIds(id);
      used[id] = true;
    } else {
      uint8_t* ids = IdArray(l);
      for (int32_t c = 0; c < l->length; ++c) {
        ids[c] = ids[c] < w->fontCount ? map[ids[c]] : 0;
        used[ids[c]] = true;
      }
    }
  }
  if (w->inputFont >= 0 && w->inputFont < w->fontCount) {
    w->inputFont = map[w->inputFont];
    used[w->inputFont] = true;
  }
  // Text that undo may bring back keeps its fonts.
  for (WrxUndoRecord& r : w->undo)
    for (WrxIdRun& run : r.ids) {
      run.id = run.id < w->fontCount ? map[run.id] : 0;
      used[run.id] = true;
    }
  bool freed = false;
  for (int id = 1; id < w->fontCount; ++id) {
    if (w->fonts[id].inUse && (map[id] != id || !used[id])) {
      FreeFontEntry(w, id);
      freed = true;
    }
  }
  return freed ? 1 : 0;
}

bool FontTableFull(const WrxWindow* w) {
  return w->fontCount >= WRX_MAXFONTS &&
         std::all_of(w->fonts, w->fonts + w->fontCount, [](const WrxFont& f) { return f.inUse != 0; });
}

WrxIdsHeld::WrxIdsHeld(WrxWindow* w) : w_(w), held_(w->idsHeld), full_(w->fontTableFull) {
  w->idsHeld = 1;
  w->fontTableFull = 0;
}

WrxIdsHeld::~WrxIdsHeld() {
  const bool full = w_->fontTableFull != 0;
  w_->idsHeld = held_;
  w_->fontTableFull = full_;
  if (full) WrxErrorBox(w_, 106, "Default Font Used");
}

int AddFontEntry(WrxWindow* w) {
  if (w->reservedFont >= 0) {
    int id = w->reservedFont;
    w->reservedFont = -1;
    FreeFontEntry(w, id);
    InitFontEntry(w, id);
    return id;
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (int id = 0; id < w->fontCount; ++id)
      if (!w->fonts[id].inUse) {
        FreeFontEntry(w, id);
        InitFontEntry(w, id);
        return id;
      }
    if (w->fontCount < WRX_MAXFONTS) {
      if (w->fontCount >= w->fontCapacity &&
          !ExpandFontTable(w, std::min(w->fontCapacity + w->fontCapacity / 3 + 1, WRX_MAXFONTS)))
        return -1;
      int id = w->fontCount++;
      InitFontEntry(w, id);
      return id;
    }
    if (pass > 0 || !w->reclaimIds || w->idsHeld || !CompactFontTable(w)) break;
  }
  if (w->idsHeld) {
    w->fontTableFull = 1;
    return -1;
  }
  WrxErrorBox(w, 106, nullptr);
  return -1;
}

int FindOrAddFont(WrxWindow* w, HDC dc, int hint, const char* face, int size, DWORD style, COLORREF text, COLORREF back,
                  int kind, int extra, int attribute, int styleItem) {
  if (hint >= 0 && hint < w->fontCount && (w->fonts[hint].style & wrxfmt::kPictureStyle)) return hint;
  if (w->matching) {
    if (hint >= 0 && hint < w->fontCount && w->fonts[hint].inUse) {
      const WrxFont& h = w->fonts[hint];
      if (SameTextN1252(h.face, face, 30) && h.pointSize == size && h.style == style && h.textColor == text &&
          h.backColor == back && h.kind == kind && h.extra == extra && h.attribute == attribute &&
          h.styleItem == styleItem)
        return hint;
    }
    for (int id = 0; id < w->fontCount; ++id) {
      const WrxFont& f = w->fonts[id];
      if (f.inUse && !(f.style & wrxfmt::kPictureStyle) && SameAttributes(f, face, size, style, text, back, kind) &&
          f.extra == extra && f.attribute == attribute && f.styleItem == styleItem)
        return id;
    }
  } else {
    w->matching = 1;
  }
  int id = AddFontEntry(w);
  if (id < 0) return -1;
  WrxFont& f = w->fonts[id];
  CopyFace(f.face, face);
  f.pointSize = size;
  f.style = style;
  f.textColor = text;
  f.backColor = back;
  f.kind = kind;
  f.extra = extra;
  f.attribute = attribute;
  f.styleItem = styleItem;
  f.inUse = 1;
  if (!CreateOneFont(w, dc ? dc : w->dc, id, 1)) WrxErrorBox(w, 42, nullptr);
  return id;
}

namespace {

// The font a typed character would take before the rules of the character
// at the cursor: the pending input font, the block's first character, or
// the character before the cursor.
int CandidateFont(WrxWindow* w) {
  if (w->inputFont >= 0 && w->inputFont < w->fontCount) return w->inputFont;
  if (w->hilight == 2) return GetCharFont(w, w->hlFirstLine, w->hlFirstCol);
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  const WrxLine* l = w->lines[line];
  if (line == 0 && w->curCol <= 0) return GetCharFont(w, 0, 0);
  // At the start of a wrapped line the text goes on from the line above; on
  // an empty line, or on a last line that holds only its paragraph end, too.
  const bool paraStart = !w->arg.wordWrap || line == 0 || (w->lines[line - 1]->flags & (LF_PARAEND | LF_MARKER));
  const bool onlyEnd =
      line == w->lineCount - 1 && l->length == 1 && (uint8_t(l->text[0]) == w->paraEnd || uint8_t(l->text[0]) == w->cellEnd);
  const bool numbered = (l->flags & LF_NUMBERED) != 0;
  if (line > 0 && (l->length == 0 || (!numbered && w->curCol <= 0 && (!paraStart || onlyEnd)))) {
    int32_t above = line - 1;
    while (above > 0 && w->lines[above]->length == 0) --above;
    return GetCharFont(w, above, std::max(0, w->lines[above]->length - 1));
  }
  const int32_t col = std::min(w->curCol, l->length) - 1;
  return GetCharFont(w, line, std::max(col, 0));
}

}  // namespace

int GetCurrentFont(WrxWindow* w) {
  int id = CandidateFont(w);
  if (id >= w->fontCount) id = 0;
  // The character at the cursor decides when the text around would carry an
  // invisible, numbered, protected or footnote-mark format into new text. A
  // font the user chose for the next character stays: a style command given
  // twice turns its bit off again.
  const bool chosen = w->inputFont >= 0 && w->inputFont < w->fontCount;
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  if (!chosen && w->curCol >= 0 && w->curCol < w->lines[line]->length) {
    const int at = GetCharFont(w, line, w->curCol);
    const WrxFont& c = w->fonts[id];
    const WrxFont& a = w->fonts[at];
    const bool cHidden = (c.style & 64) && !w->hiddenShown, aHidden = (a.style & 64) && !w->hiddenShown;
    const bool cNote = (c.style & 0x800) && !w->footnoteShown, aNote = (a.style & 0x800) && !w->footnoteShown;
    if ((c.kind == 1 && a.kind != 1) || (cHidden && !aHidden) || (cNote && !aNote) ||
        ((c.style & 0x200) && w->hilight == 0 && !(a.style & 0x200)))
      id = at;
    if (w->fonts[id].style & (0x400 | 0x1000)) id = (a.style & (0x400 | 0x800 | 0x1000)) ? 0 : at;
  }
  if (id >= w->fontCount || (w->fonts[id].style & wrxfmt::kPictureStyle)) id = 0;
  return id;
}

namespace {

enum class Attr { Face, Size, Style, Kind, TextColour, BackColour };

struct AttrChange {
  Attr what;
  const char* face;
  int value;
  DWORD bits;
  bool on;
};

// Gives the id that carries the change; the old id when none can be added.
int ApplyAttr(WrxWindow* w, int id, const AttrChange& c) {
  WrxFont& f = w->fonts[id];
  if (f.style & wrxfmt::kPictureStyle) {
    if (c.what == Attr::Style) f.style = c.on ? (f.style | c.bits) : (f.style & ~c.bits);
    return id;
  }
  char face[32];
  memcpy(face, f.face, sizeof face);
  int size = f.pointSize, kind = f.kind;
  DWORD style = f.style;
  COLORREF text = f.textColor, back = f.backColor;
  switch (c.what) {
    case Attr::TextColour: text = COLORREF(c.bits) & 0xFFFFFF; break;
    case Attr::BackColour: back = COLORREF(c.bits) & 0xFFFFFF; break;
    case Attr::Face: CopyFace(face, c.face); break;
    case Attr::Size: size = c.value; break;
    case Attr::Kind: kind = c.value; break;
    case Attr::Style: {
      DWORD bits = c.bits & ~DWORD(wrxfmt::kPictureStyle);
      if (c.on) {
        if (bits & 16) style &= ~DWORD(32);
        if (bits & 32) style &= ~DWORD(16);
        style |= bits;
      } else {
        style &= ~bits;
      }
      break;
    }
  }
  int n =
      FindOrAddFont(w, w->dc, id, face, size, style, text, back, kind, f.extra, f.attribute, f.styleItem);
  return n < 0 ? id : n;
}

int SetCharAttrib(WrxWindow* w, const AttrChange& c, int repaint) {
  // A format chosen for what is typed next counts as a change too.
  ++w->modified;
  if (w->hilight == 0) {
    w->inputFont = ApplyAttr(w, GetCurrentFont(w), c);
  } else {
    // A format change is not undoable: steps recorded before it would bring
    // back the text in its old fonts.
    ReleaseUndo(w);
    int32_t l1 = w->hlFirstLine, l2 = w->hlLastLine, c1 = w->hlFirstCol, c2 = w->hlLastCol;
    if (l1 > l2 || (l1 == l2 && c1 > c2)) std::swap(l1, l2), std::swap(c1, c2);
    if (w->hilight == 1) c1 = 0, c2 = INT32_MAX;
    int16_t map[WRX_MAXFONTS];
    std::fill(map, map + WRX_MAXFONTS, int16_t(-1));
    for (int32_t line = std::max(l1, 0); line <= l2 && line < w->lineCount; ++line) {
      const int32_t from = line == l1 ? c1 : 0;
      const int32_t to = std::min(line == l2 ? c2 : INT32_MAX, w->lines[line]->length);
      if (from >= to) continue;
      uint8_t* ids = OpenFontCodes(w, line);
      if (!ids) break;
      for (int32_t col = from; col < to; ++col) {
        uint8_t id = ids[col] < w->fontCount ? ids[col] : 0;
        if (map[id] < 0) map[id] = int16_t(ApplyAttr(w, id, c));
        ids[col] = uint8_t(map[id]);
      }
      CloseFontCodes(w, line);
    }
  }
  MarkChanged(w);
  if (repaint) PaintWrx(w);
  return 1;
}

}  // namespace

int SetWrxFont(HWND hwnd, int id, int keepMatching, const char* face, int pointSize, DWORD style, COLORREF text,
               COLORREF back, int kind, int extra) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || id >= WRX_MAXFONTS) return -1;
  if (id < 0) {
    w->matching = keepMatching ? 1 : 0;
    int n = FindOrAddFont(w, w->dc, -1, face, pointSize, style, text, back, kind, extra, 1, 0);
    w->matching = 1;
    MarkChanged(w);
    UpdateStatusLine(w);
    return n;
  }
  if (id >= w->fontCapacity && !ExpandFontTable(w, id + 1)) return -1;
  for (int i = w->fontCount; i <= id; ++i) InitFontEntry(w, i);
  if (id >= w->fontCount) w->fontCount = id + 1;
  // Make the entry under its own id: take the slot over in place.
  FreeFontEntry(w, id);
  InitFontEntry(w, id);
  WrxFont& f = w->fonts[id];
  CopyFace(f.face, face);
  f.pointSize = pointSize;
  f.style = style;
  f.textColor = text;
  f.backColor = back;
  f.kind = kind;
  f.extra = extra;
  f.inUse = 1;
  if (!CreateOneFont(w, w->dc, id, 1)) WrxErrorBox(w, 42, "SetWrxFont");
  if (id == 0 && f.font) {
    SelectObject(w->dc, f.font);
    TEXTMETRICA tm;
    if (GetTextMetricsA(w->dc, &tm)) {
      w->charHeight = tm.tmHeight;
      w->extLeading = tm.tmExternalLeading;
      w->avgCharWidth = tm.tmAveCharWidth;
    }
  }
  MarkChanged(w);
  UpdateStatusLine(w);
  return id;
}

int SetWrxDefaultFont(HWND hwnd, const char* face, int pointSize, DWORD style, COLORREF text, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  WrxFont& f = w->fonts[0];
  ReleaseFontHandle(w, 0);
  CopyFace(f.face, face);
  f.pointSize = pointSize;
  f.style = style;
  f.textColor = text;
  f.inUse = 1;
  strncpy(w->arg.typeface, face, sizeof w->arg.typeface - 1);
  w->arg.typeface[sizeof w->arg.typeface - 1] = 0;
  w->arg.pointSize = pointSize;
  // The default paragraph style names the default font too.
  if (!w->styles.empty()) {
    wrxstyle::WrxStyle normal = GetStyle(w, 0);
    if (normal.inUse) {
      wrxstyle::CopyFace(normal.face, face);
      normal.pointSize = pointSize;
      normal.style = int32_t(style);
      PutStyle(w, 0, normal);
    }
  }
  if (!CreateOneFont(w, w->dc, 0, 1)) return WrxErrorBox(w, 42, "SetWrxDefaultFont");
  MarkChanged(w);
  if (repaint) PaintWrx(w);
  return 1;
}

int SetWrxFontFace(HWND hwnd, const char* face, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !face) return 0;
  if (w->editStyle >= 0) return EditedStyleFace(w, face, repaint);
  return SetCharAttrib(w, AttrChange{Attr::Face, face, 0, 0, false}, repaint);
}

int SetWrxPointSize(HWND hwnd, int pointSize, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || pointSize <= 0) return 0;
  if (w->editStyle >= 0) return EditedStyleSize(w, pointSize, repaint);
  return SetCharAttrib(w, AttrChange{Attr::Size, nullptr, pointSize, 0, false}, repaint);
}

int WrxSetCharStyle(HWND hwnd, DWORD style, int on, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  if (w->editStyle >= 0) return EditedStyleBits(w, style, on, repaint);
  return SetCharAttrib(w, AttrChange{Attr::Style, nullptr, 0, style, on != 0}, repaint);
}

int SetWrxColor(HWND hwnd, COLORREF colour, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  if (w->editStyle >= 0) return EditedStyleColour(w, true, colour, repaint);
  return SetCharAttrib(w, AttrChange{Attr::TextColour, nullptr, 0, DWORD(colour), true}, repaint);
}

int SetWrxBkColor(HWND hwnd, COLORREF colour, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  if (w->editStyle >= 0) return EditedStyleColour(w, false, colour, repaint);
  return SetCharAttrib(w, AttrChange{Attr::BackColour, nullptr, 0, DWORD(colour), true}, repaint);
}

int GetWrxCharFont(HWND hwnd, long line, int col) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || line < 0 || line >= w->lineCount || col < 0 || col >= w->lines[line]->length) return 0;
  return GetCharFont(w, line, col);
}

int GetWrxFontInfo(HWND hwnd, int fontId, char* face, int* size, DWORD* style) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || fontId < 0 || fontId >= w->fontCount || !w->fonts[fontId].inUse) return 0;
  const WrxFont& f = w->fonts[fontId];
  if (face) {
    memcpy(face, f.face, 31);
    face[31] = 0;
  }
  if (size) *size = f.pointSize;
  if (style) *style = f.style;
  return 1;
}

int GetWrxFontColors(HWND hwnd, int fontId, COLORREF* text, COLORREF* back) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || fontId < 0 || fontId >= w->fontCount || !w->fonts[fontId].inUse) return 0;
  if (text) *text = w->fonts[fontId].textColor;
  if (back) *back = w->fonts[fontId].backColor;
  return 1;
}
