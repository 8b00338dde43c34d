// Bitmaps, DIBs and metafiles of pictures, and their drawing. A DIB is drawn
// on a display from the device bitmap made here, or through a palette of
// its colours when it has more than 16 or an own palette; a metafile picture
// stays a metafile and is played at whatever size it is shown or printed.
#include "wrx/wrx_picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

int DefaultDisplayBits(HDC dc) {
  HDC screen = dc ? nullptr : GetDC(nullptr);
  HDC use = dc ? dc : screen;
  const int bits = use ? GetDeviceCaps(use, PLANES) * GetDeviceCaps(use, BITSPIXEL) : 24;
  if (screen) ReleaseDC(nullptr, screen);
  return bits;
}

int DisplayBits(HDC dc) { return g_wrxPictureHooks.displayBits(dc); }

int32_t ResX(const WrxWindow* w) { return w->resX > 0 ? w->resX : 96; }
int32_t ResY(const WrxWindow* w) { return w->resY > 0 ? w->resY : 96; }

WrxPictData* DibPicture(WrxWindow* w, int id) {
  if (id <= 0 || id >= w->fontCount) return nullptr;
  WrxFont& f = w->fonts[id];
  if (!(f.style & wrxfmt::kPictureStyle) || !f.pict || f.kind != 0) return nullptr;
  return f.pict;
}

void DropPicture(WrxWindow* w, int id) {
  FreeFontEntry(w, id);
  InitFontEntry(w, id);
}

uint32_t CountColours(const BITMAPINFOHEADER& h) {
  uint32_t n = h.biClrUsed;
  if (!n && h.biBitCount <= 8) n = 1u << h.biBitCount;
  if (h.biClrImportant) n = h.biClrImportant;
  return h.biBitCount > 8 && !h.biClrUsed ? 0 : n;
}

}  // namespace

int StoreDibPicture(WrxWindow* w, wrxdib::Dib&& dib) {
  const int id = NewPictureId(w);
  if (id < 0) return -1;
  WrxFont& f = w->fonts[id];
  WrxPictData& p = *f.pict;
  p.info = std::move(dib.info);
  p.image = std::move(dib.bits);
  p.width = std::max(1, MulDiv(dib.width, 72, ResX(w)));
  p.height = std::max(1, MulDiv(dib.height, 72, ResY(w)));
  f.kind = 0;
  HDC screen = w->dc ? nullptr : GetDC(nullptr);
  const int ok = DIB2Bitmap(w, w->dc ? w->dc : screen, id);
  if (screen) ReleaseDC(nullptr, screen);
  if (!ok) {
    DropPicture(w, id);
    return -1;
  }
  return id;
}

// The system's call is stdcall on i686: the hook's type is not.
static HPALETTE DefaultSelectPalette(HDC dc, HPALETTE palette, BOOL background) {
  return SelectPalette(dc, palette, background);
}

const WrxPictureHooks kDefaultWrxPictureHooks = {DefaultDisplayBits, DefaultSelectPalette};
// A seam for the whole process, replaced by tests.
WrxPictureHooks g_wrxPictureHooks = kDefaultWrxPictureHooks;

int Bitmap2DIB(WrxWindow* w, HBITMAP bitmap) {
  BITMAP b{};
  if (!bitmap || !GetObjectA(bitmap, sizeof b, &b) || b.bmWidth <= 0 || b.bmHeight <= 0 || b.bmWidth > 32768 ||
      b.bmHeight > 32768)
    return WrxErrorBox(w, 24, "Error"), -1;
  // 24 bits keep every colour of any display's bitmap; an 8-bit run-length
  // form would squeeze true colour into 256.
  wrxdib::Dib dib;
  const size_t rowBytes = wrxdib::RowBytes(b.bmWidth, 24);
  try {
    dib.info.assign(wrxdib::kInfoHeaderSize, 0);
  } catch (const std::bad_alloc&) {
    return WrxErrorBox(w, 108, "Bitmap2DIB"), -1;
  }
  try {
    dib.bits.assign(rowBytes * size_t(b.bmHeight), 0);
  } catch (const std::bad_alloc&) {
    return WrxErrorBox(w, 108, "Bitmap2DIB(a)"), -1;
  }
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = b.bmWidth;
  bi.bmiHeader.biHeight = b.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, UINT(b.bmHeight), dib.bits.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != b.bmHeight) return WrxErrorBox(w, 24, "Bitmap Image"), -1;
  bi.bmiHeader.biSizeImage = DWORD(dib.bits.size());
  bi.bmiHeader.biClrUsed = 0;
  memcpy(dib.info.data(), &bi.bmiHeader, wrxdib::kInfoHeaderSize);
  dib.width = b.bmWidth, dib.height = b.bmHeight, dib.bitCount = 24;
  return StoreDibPicture(w, std::move(dib));
}

int ExtractDIB(WrxWindow* w, HGLOBAL packed) {
  const auto* data = packed ? static_cast<const uint8_t*>(GlobalLock(packed)) : nullptr;
  if (!data) return WrxErrorBox(w, 108, "ExtractDIB"), -1;
  wrxdib::Dib dib;
  int rc;
  try {
    rc = wrxdib::ParsePackedDib(data, GlobalSize(packed), dib);
  } catch (const std::bad_alloc&) {
    GlobalUnlock(packed);
    // The header is taken first: without it, its block was what failed.
    return WrxErrorBox(w, 108, dib.info.empty() ? "ExtractDIB(a)" : "ExtractDIB(b)"), -1;
  }
  GlobalUnlock(packed);
  if (rc != wrxdib::kDibOk) return WrxErrorBox(w, 24, "ExtractDIB"), -1;
  return StoreDibPicture(w, std::move(dib));
}

namespace {

// Steps of DIB2Bitmap short of sizing: the device bitmap, the colour count
// and the own palette. Errors are reported only with `report`: a picture
// first drawn from a loaded document is drawn from its DIB instead.
int MakeDeviceBitmap(WrxWindow* w, HDC dc, int id, bool report) {
  WrxPictData* pict = DibPicture(w, id);
  if (!pict) return 1;
  WrxPictData& p = *pict;
  auto fail = [&](int code, const char* routine) {
    if (report) WrxErrorBox(w, code, routine);
    return 0;
  };
  if (p.info.size() < wrxdib::kInfoHeaderSize || p.image.empty()) return fail(44, "Error");
  const auto* bi = reinterpret_cast<const BITMAPINFO*>(p.info.data());
  const BITMAPINFOHEADER& h = bi->bmiHeader;
  const LONG width = h.biWidth, height = std::abs(h.biHeight);
  const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  const size_t need = rle ? h.biSizeImage : wrxdib::RowBytes(width, h.biBitCount) * size_t(height);
  if (width <= 0 || height <= 0 || !need || need > p.image.size()) return fail(44, "Error");
  const int depth = DisplayBits(dc);
  p.bitmap.Reset(nullptr);
  HBITMAP bitmap = CreateBitmap(width, height, 1, UINT(depth), nullptr);
  if (!bitmap) return fail(108, "DIB2Bitmap");
  HDC screen = dc ? nullptr : GetDC(nullptr);
  const int rows = SetDIBits(dc ? dc : screen, bitmap, 0, UINT(height), p.image.data(), bi, DIB_RGB_COLORS);
  if (screen) ReleaseDC(nullptr, screen);
  if (rows <= 0) {
    DeleteObject(bitmap);
    return fail(21, "DIB2Bitmap");
  }
  p.bitmap.Reset(bitmap);
  p.colours = CountColours(h);
  p.palette.clear();
  if (depth == 8 && p.colours == 0 && h.biBitCount == 24 && !rle) {
    // Made from the colours as a copy: the DIB keeps its own.
    try {
      p.palette = wrxdib::BuildOwnPalette(p.image.data(), p.image.size(), width, height);
    } catch (const std::bad_alloc&) {
      fail(108, "OurAlloc");
      p.palette.clear();
    }
  }
  return 1;
}

}  // namespace

int DIB2Bitmap(WrxWindow* w, HDC dc, int id) {
  if (!DibPicture(w, id)) return 1;
  if (!MakeDeviceBitmap(w, dc, id, true)) return 0;
  const WrxPictData& p = *w->fonts[id].pict;
  SetPictSize(w, id, MulDiv(p.height, ResY(w), 72), MulDiv(p.width, ResX(w), 72));
  return 1;
}

int StoreMetafilePicture(WrxWindow* w, std::vector<uint8_t>&& bits, int kind, int32_t spaceW, int32_t spaceH,
                         int32_t widthPx, int32_t heightPx) {
  const size_t bytes = wrxdib::MetafileBytes(bits.data(), bits.size());
  if (!bytes || widthPx <= 0 || heightPx <= 0) return -1;
  bits.resize(bytes);
  HMETAFILE metafile = SetMetaFileBitsEx(UINT(bytes), bits.data());
  if (!metafile) return -1;
  const int id = NewPictureId(w);
  if (id < 0) {
    DeleteMetaFile(metafile);
    return -1;
  }
  WrxFont& f = w->fonts[id];
  WrxPictData& p = *f.pict;
  f.kind = kind == 3 ? 3 : 1;
  p.image = std::move(bits);
  p.metafile.Reset(metafile);
  p.wordA = spaceW > 0 ? spaceW : widthPx;
  p.wordB = spaceH > 0 ? spaceH : heightPx;
  p.width = std::max(1, MulDiv(widthPx, 72, ResX(w)));
  p.height = std::max(1, MulDiv(heightPx, 72, ResY(w)));
  return id;
}

HMETAFILE PictureMetafile(WrxWindow* w, int id) {
  if (id <= 0 || id >= w->fontCount) return nullptr;
  WrxFont& f = w->fonts[id];
  if (!(f.style & wrxfmt::kPictureStyle) || !f.pict || (f.kind != 1 && f.kind != 3)) return nullptr;
  WrxPictData& p = *f.pict;
  if (!p.metafile.handle) {
    // A document read from its file carries the bits alone.
    const size_t bytes = wrxdib::MetafileBytes(p.image.data(), p.image.size());
    if (bytes) p.metafile.Reset(SetMetaFileBitsEx(UINT(bytes), p.image.data()));
  }
  return p.metafile.handle;
}

namespace {

// The box in device units: the drawing's own mapping is kept (a printer's
// or a preview's scale included).
RECT DeviceBox(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height) {
  POINT corners[2] = {{x, y}, {x + width, y + height}};
  LPtoDP(dc, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

bool PlayMetafilePicture(WrxWindow* w, HDC dc, int id, int32_t x, int32_t y, int32_t width, int32_t height) {
  HMETAFILE metafile = PictureMetafile(w, id);
  if (!metafile) return false;
  const WrxFont& f = w->fonts[id];
  const WrxPictData& p = *f.pict;
  const RECT box = DeviceBox(dc, x, y, width, height);
  const int saved = SaveDC(dc);
  // What it draws past its box does not reach the text around it.
  IntersectClipRect(dc, x, y, x + width, y + height);
  SetMapMode(dc, f.kind == 3 ? MM_ISOTROPIC : MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, std::max(1, p.wordA), std::max(1, p.wordB), nullptr);
  SetViewportExtEx(dc, box.right - box.left, box.bottom - box.top, nullptr);
  SetViewportOrgEx(dc, box.left, box.top, nullptr);
  PlayMetaFile(dc, metafile);
  RestoreDC(dc, saved);
  return true;
}

// The DIB's colours as a logical palette: its own palette, else its colour
// table. Null when it has neither.
HPALETTE DibPalette(const WrxPictData& p) {
  const auto* bi = reinterpret_cast<const BITMAPINFO*>(p.info.data());
  const size_t tableAt = wrxdib::kInfoHeaderSize + (bi->bmiHeader.biCompression == BI_BITFIELDS ? 12 : 0);
  const size_t fromTable = p.info.size() > tableAt ? (p.info.size() - tableAt) / 4 : 0;
  const size_t count = p.palette.empty() ? std::min<size_t>(fromTable, 256) : p.palette.size();
  if (!count) return nullptr;
  std::vector<uint8_t> space(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(space.data());
  log->palVersion = 0x300;
  log->palNumEntries = WORD(count);
  for (size_t i = 0; i < count; ++i) {
    if (!p.palette.empty()) {
      log->palPalEntry[i] = PALETTEENTRY{p.palette[i].red, p.palette[i].green, p.palette[i].blue, 0};
    } else {
      const uint8_t* q = p.info.data() + tableAt + 4 * i;
      log->palPalEntry[i] = PALETTEENTRY{q[2], q[1], q[0], 0};
    }
  }
  return CreatePalette(log);
}

bool DrawDibPicture(WrxWindow* w, HDC dc, int id, int32_t x, int32_t y, int32_t width, int32_t height) {
  WrxPictData* pict = DibPicture(w, id);
  if (!pict || pict->info.size() < wrxdib::kInfoHeaderSize || pict->image.empty()) return false;
  WrxPictData& p = *pict;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(p.info.data());
  const LONG bw = info->bmiHeader.biWidth, bh = std::abs(info->bmiHeader.biHeight);
  const DWORD compression = info->bmiHeader.biCompression;
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  const size_t stride = wrxdib::RowBytes(bw, info->bmiHeader.biBitCount);
  if (bw <= 0 || bh <= 0 || !stride ||
      (rle ? info->bmiHeader.biSizeImage > p.image.size() : stride * size_t(bh) > p.image.size()))
    return false;
  SetStretchBltMode(dc, COLORONCOLOR);
  // A display draws from the bitmap made for it; paper and metafiles get
  // the device-independent form.
  const bool display = GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
  if (display && p.colours <= 16 && p.palette.empty()) {
    if (!p.bitmap.handle) MakeDeviceBitmap(w, dc, id, false);
    if (p.bitmap.handle && p.colours <= 16 && p.palette.empty()) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = mem ? SelectObject(mem, p.bitmap.handle) : nullptr;
      BITMAP b{};
      const bool drawn = old && GetObjectA(p.bitmap.handle, sizeof b, &b) &&
                         StretchBlt(dc, x, y, width, height, mem, 0, 0, b.bmWidth, b.bmHeight, SRCCOPY);
      if (old) SelectObject(mem, old);
      if (mem) DeleteDC(mem);
      if (drawn) return true;
    }
  }
  HPALETTE palette = display ? DibPalette(p) : nullptr;
  HPALETTE previous = nullptr;
  if (palette) {
    // The foreground only in the first full repaint after the display's
    // colours changed hands, and only with the focus: else every window
    // showing pictures would take the colours from the others in turn.
    const BOOL background = !(w->paletteChanged && GetFocus() == w->hwnd);
    previous = g_wrxPictureHooks.selectPalette(dc, palette, background);
    RealizePalette(dc);
  }
  StretchDIBits(dc, x, y, width, height, 0, 0, bw, bh, p.image.data(), info, DIB_RGB_COLORS, SRCCOPY);
  if (palette) {
    SelectPalette(dc, previous, TRUE);
    DeleteObject(palette);
  }
  return true;
}

}  // namespace

bool DrawPictureImage(WrxWindow* w, HDC dc, int id, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (id <= 0 || id >= w->fontCount || width <= 0 || height <= 0) return false;
  const WrxFont& f = w->fonts[id];
  if (f.kind == 1 || f.kind == 3) return PlayMetafilePicture(w, dc, id, x, y, width, height);
  if (f.kind == 0) return DrawDibPicture(w, dc, id, x, y, width, height);
  return false;
}

HGLOBAL MetafileToBlock(HMETAFILE metafile) {
  const UINT size = metafile ? GetMetaFileBitsEx(metafile, 0, nullptr) : 0;
  if (!size) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size_t(size) + 1);
  void* p = block ? GlobalLock(block) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  const UINT got = GetMetaFileBitsEx(metafile, size, p);
  GlobalUnlock(block);
  if (got != size) {
    GlobalFree(block);
    return nullptr;
  }
  DeleteMetaFile(metafile);
  return block;
}

size_t MetafileBlockBytes(HGLOBAL block) {
  const auto* p = block ? static_cast<const uint8_t*>(GlobalLock(block)) : nullptr;
  if (!p) return 0;
  const size_t bytes = wrxdib::MetafileBytes(p, GlobalSize(block));
  GlobalUnlock(block);
  return bytes;
}

HMETAFILE MetafileFromBlock(HGLOBAL block) {
  // The header's own size is checked against the block first: a lying one
  // would have the metafile read past it.
  const size_t bytes = MetafileBlockBytes(block);
  if (!bytes) return nullptr;
  const void* p = GlobalLock(block);
  if (!p) return nullptr;
  HMETAFILE metafile = SetMetaFileBitsEx(UINT(bytes), static_cast<const BYTE*>(p));
  GlobalUnlock(block);
  if (metafile) GlobalFree(block);
  return metafile;
}

HMETAFILE DibToMetafile(WrxWindow* w, int id) {
  const WrxPictData* pict = DibPicture(w, id);
  if (!pict || pict->info.size() < wrxdib::kInfoHeaderSize || pict->image.empty()) return nullptr;
  const WrxPictData& p = *pict;
  const auto* bi = reinterpret_cast<const BITMAPINFO*>(p.info.data());
  const LONG width = bi->bmiHeader.biWidth, height = std::abs(bi->bmiHeader.biHeight);
  HDC mdc = CreateMetaFileA(nullptr);
  if (!mdc) return WrxErrorBox(w, 54, "Rtf error"), nullptr;
  SetWindowOrgEx(mdc, 0, 0, nullptr);
  SetWindowExtEx(mdc, width, height, nullptr);
  SetTextColor(mdc, RGB(0, 0, 0));
  SetBkColor(mdc, RGB(255, 255, 255));
  SetStretchBltMode(mdc, COLORONCOLOR);
  HPALETTE palette = p.colours > 16 || !p.palette.empty() ? DibPalette(p) : nullptr;
  if (palette) {
    SelectPalette(mdc, palette, FALSE);
    RealizePalette(mdc);
  }
  StretchDIBits(mdc, 0, 0, width, height, 0, 0, width, height, p.image.data(), bi, DIB_RGB_COLORS, SRCCOPY);
  HMETAFILE drawn = CloseMetaFile(mdc);
  if (palette) DeleteObject(palette);
  if (!drawn) return WrxErrorBox(w, 54, "Rtf error"), nullptr;
  HGLOBAL block = MetafileToBlock(drawn);
  if (!block) {
    DeleteMetaFile(drawn);
    return WrxErrorBox(w, 51, "Error"), nullptr;
  }
  HMETAFILE metafile = MetafileFromBlock(block);
  if (!metafile) {
    GlobalFree(block);
    return WrxErrorBox(w, 56, "Error"), nullptr;
  }
  return metafile;
}
