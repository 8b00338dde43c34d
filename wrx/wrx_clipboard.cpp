// Pictures from the clipboard and from BMP and WMF files, embedded child
// controls, and the host calls that read and change a picture's settings.
// A bitmap is kept as a DIB, a metafile as the metafile it is.
#include "core/clipboard.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_dib.h"
#include "wrx/wrx_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The stored form of an embedded control: WrxInsertControl writes these bytes into the picture's
// info, and CreatePictControl reads them back with memcpy. The record is packed, so 60 + 4 + 4
// gives exactly 68 bytes, and the static_assert holds that layout.
constexpr size_t kControlRecordSize = 68;
#pragma pack(push, 1)
struct ControlRecord {
  // The writer copies at most 59 characters, and the reader forces the last byte to zero, so the
  // name always ends within the field.
  char className[60];
  uint32_t style;
  uint32_t controlId;
};
#pragma pack(pop)
static_assert(sizeof(ControlRecord) == kControlRecordSize);

// A window with no positive resolution is taken as 96 per inch. Picture sizes are kept in
// 1/72-inch units and turned into pixels with these values; at 96, 72 units make 96 pixels.
int32_t ScreenResX(const WrxWindow* w) { return w->resX > 0 ? w->resX : 96; }
int32_t ScreenResY(const WrxWindow* w) { return w->resY > 0 ? w->resY : 96; }

// Entry 0 never counts as a picture. Besides the bounds and in-use checks, an entry needs both the
// picture style bit and its picture data.
bool IsPicture(const WrxWindow* w, int id) {
  return id > 0 && id < w->fontCount && w->fonts[id].inUse && (w->fonts[id].style & wrxfmt::kPictureStyle) &&
         w->fonts[id].pict;
}

// Reads a whole file, refusing one larger than `limit`.
bool ReadWholeFile(const char* name, std::vector<uint8_t>& out, size_t limit) {
  // The size is found by seeking to the end. It is checked against the limit before anything is
  // allocated, so an oversized file costs no memory.
  FILE* f = fopen(name, "rb");
  if (!f) return false;
  bool ok = fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? ftell(f) : -1;
  ok = ok && size >= 0 && size_t(size) <= limit && fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(size_t(size));
    // An empty file yields an empty vector and success, with no fread call.
    ok = size == 0 || fread(out.data(), 1, size_t(size), f) == size_t(size);
  }
  fclose(f);
  return ok;
}

// Objects are not put into protected text.
bool ProtectedTarget(WrxWindow* w) {
  // A cursor at or past the line's end stands on no character, so that place is never treated as
  // protected.
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  const int32_t col = w->curCol;
  return col >= 0 && col < w->lines[line]->length && (w->fonts[GetCharFont(w, line, col)].style & 0x200);
}

// An object put into the text replaces the highlighted characters, and one
// Undo takes back both.
bool ClearForObject(WrxWindow* w) {
  // Only a character block (hilight 2) is deleted; a line block is left as it is. False comes back
  // only when the delete fails.
  if (w->hilight == 2 && !DeleteCharBlock(w, 1)) return false;
  --w->undoGroup;
  return true;
}

// The picture's alignment and place in the text, once its entry is made.
int PlacePicture(WrxWindow* w, int id, int alignment, int insert) {
  // Failed stores arrive here as ids of 0 or below and come out as 0. This lets callers pass
  // ExtractDIB's or Bitmap2DIB's result straight in. The alignment is set before the screen size
  // is worked out, and the object character is inserted only when insert is nonzero.
  if (id <= 0) return 0;
  w->fonts[id].pict->alignMode = alignment;
  SizePictureForScreen(w, id);
  if (insert) InsertObjectChar(w, id, 0);
  return id;
}

// The bytes of a global block of metafile bits (the size its header gives);
// empty when it holds no metafile.
std::vector<uint8_t> BlockBits(HGLOBAL block) {
  std::vector<uint8_t> bits;
  // A zero size means no metafile, so the block is never locked in that case.
  const size_t bytes = MetafileBlockBytes(block);
  const auto* p = bytes ? static_cast<const uint8_t*>(GlobalLock(block)) : nullptr;
  if (!p) return bits;
  bits.assign(p, p + bytes);
  GlobalUnlock(block);
  return bits;
}

// Turns a clipboard METAFILEPICT into a stored picture. In MM_TEXT the extents are used as pixels.
// In MM_ANISOTROPIC they are scaled by the screen resolution over 2500; for example, xExt 5000 at
// 96 per inch gives 192. Any other mapping mode leaves the size at 0 and returns 0 without a
// message.
int MetafileToPicture(WrxWindow* w, HGLOBAL handle, int alignment, int insert) {
  const auto* mfp = static_cast<const METAFILEPICT*>(GlobalLock(handle));
  if (!mfp) return WrxErrorBox(w, 50, "Clipboard"), 0;
  int32_t width = 0, height = 0;
  if (mfp->mm == MM_TEXT) {
    width = mfp->xExt, height = mfp->yExt;
  } else if (mfp->mm == MM_ANISOTROPIC) {
    width = int32_t(long(mfp->xExt) * ScreenResX(w) / 2500);
    height = int32_t(long(mfp->yExt) * ScreenResY(w) / 2500);
  }
  // The handle inside the METAFILEPICT is reached through the lock, so the copy is made before the
  // unlock. It is made only for a usable size.
  HMETAFILE copy = width > 0 && height > 0 ? CopyMetaFileA(mfp->hMF, nullptr) : nullptr;
  GlobalUnlock(handle);
  if (width <= 0 || height <= 0) return 0;
  if (!copy) return WrxErrorBox(w, 53, "MetafileToPicture"), 0;
  // The copy's bits are taken out and kept, so that what is kept depends on
  // no handle of the clipboard's owner.
  HGLOBAL block = MetafileToBlock(copy);
  if (!block) {
    DeleteMetaFile(copy);
    return WrxErrorBox(w, 51, "MetafileToPicture"), 0;
  }
  std::vector<uint8_t> bits = BlockBits(block);
  GlobalFree(block);
  // The same width and height are passed as both the native and the screen size.
  const int id = StoreMetafilePicture(w, std::move(bits), 1, width, height, width, height);
  if (id < 0) return WrxErrorBox(w, 56, "MetafileToPicture"), 0;
  return PlacePicture(w, id, alignment, insert);
}

}  // namespace

// Makes a new font entry that is marked as a picture and owns fresh, empty picture data. If that
// data cannot be allocated, the entry is freed and reset so its slot can be used again, and -1 is
// returned.
int NewPictureId(WrxWindow* w) {
  const int id = AddFontEntry(w);
  if (id < 0) return -1;
  WrxFont& f = w->fonts[id];
  f.pict = new (std::nothrow) WrxPictData;
  if (!f.pict) {
    FreeFontEntry(w, id);
    InitFontEntry(w, id);
    WrxErrorBox(w, 108, "hInfo");
    return -1;
  }
  strncpy(f.face, "Picture", sizeof f.face - 1);
  // Setting the picture style and inUse is what makes IsPicture accept this id afterwards.
  f.style = wrxfmt::kPictureStyle;
  f.inUse = 1;
  return id;
}

// Converts the stored 1/72-inch size to pixels; a width of 144 at 96 per inch becomes 192.
// SetPictSize takes the height first, then the width.
int SizePictureForScreen(WrxWindow* w, int id) {
  const WrxPictData* p = w->fonts[id].pict;
  if (!p) return 0;
  return SetPictSize(w, id, MulDiv(p->height, ScreenResY(w), 72), MulDiv(p->width, ScreenResX(w), 72));
}

// Takes ownership of both buffers by move. A store failure gives 0; otherwise the picture is
// placed like any other.
int PictureFromDib(WrxWindow* w, std::vector<uint8_t>&& info, std::vector<uint8_t>&& bits, int32_t widthPx,
                   int32_t heightPx, int alignment, int insert, const char* routine) {
  wrxdib::Dib dib;
  dib.info = std::move(info);
  dib.bits = std::move(bits);
  dib.width = widthPx, dib.height = heightPx;
  const int id = StoreDibPicture(w, std::move(dib));
  (void)routine;
  return id < 0 ? 0 : PlacePicture(w, id, alignment, insert);
}

// Rebuilds the child window from the record in the picture's info. Info shorter than a record
// returns 0. The window is sized from the 1/72-inch size and uses the record's id as its child id.
// The handle is stored even when creation fails, but 1 comes back only when it succeeds.
int CreatePictControl(WrxWindow* w, int id) {
  WrxFont& f = w->fonts[id];
  if (!f.pict || f.pict->info.size() < kControlRecordSize) return 0;
  ControlRecord rec;
  memcpy(&rec, f.pict->info.data(), sizeof rec);
  rec.className[sizeof rec.className - 1] = 0;
  HWND control = CreateWindowExA(0, rec.className, "", rec.style, 0, 0, MulDiv(f.pict->width, ScreenResX(w), 72),
                                 MulDiv(f.pict->height, ScreenResY(w), 72), w->hwnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(rec.controlId)),
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w->hwnd, GWLP_HINSTANCE)), nullptr);
  f.pict->control = control;
  return control ? 1 : 0;
}

int PictureFromMetafileBits(WrxWindow* w, const uint8_t* bits, size_t size, int32_t width, int32_t height,
                            int alignment, const RECT* native, int kind) {
  if (width <= 0 || height <= 0 || !bits) return 0;
  // A native rectangle with a positive size is the metafile's own drawing space; otherwise the
  // width and height given are used.
  const bool ownSpace = native && native->right > native->left && native->bottom > native->top;
  std::vector<uint8_t> kept;
  // Only a non-zero origin needs rewriting. For example, native {10,20,110,70} puts in origin
  // (10,20) and extent 100×50, and 100×50 is stored as the native size. With a zero origin the
  // bits are copied up to the length the metafile's header gives.
  if (ownSpace && (native->left || native->top))
    kept = wrxdib::WithWindowSpace(bits, size, int16_t(native->left), int16_t(native->top),
                                   int16_t(native->right - native->left), int16_t(native->bottom - native->top));
  else
    kept.assign(bits, bits + wrxdib::MetafileBytes(bits, size));
  const int id = StoreMetafilePicture(w, std::move(kept), kind, ownSpace ? native->right - native->left : width,
                                      ownSpace ? native->bottom - native->top : height, width, height);
  // Pictures made this way are placed but never inserted into the text.
  return id < 0 ? 0 : PlacePicture(w, id, alignment, 0);
}

// Makes a picture from a clipboard format and handle and, when insert is set, puts it in the text.
// When a handle is given, it is used as it is and the clipboard is not opened. With no format and
// no handle, the first format available is used, taken in the order metafile, DIB, bitmap. Any
// failure to produce an id ends in error 11 and a return of 0.
int WrxPastePicture(HWND hwnd, UINT format, HANDLE handle, int frameId, int alignment, int insert) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  if (insert) {
    // The highlighted text is cleared first; the cursor may then move into the frame, and only the
    // final place is checked for protection.
    if (!ClearForObject(w)) return 0;
    // Into a paragraph frame: at the start of its first line with text.
    for (int32_t line = 0; frameId > 0 && line < w->lineCount; ++line)
      if (w->lines[line]->frame == frameId && w->lines[line]->length > 0) {
        w->curLine = line, w->curCol = 0;
        break;
      }
    if (ProtectedTarget(w)) return WrxBeep(w), 0;
  }
  if (!format && !handle) {
    for (UINT f : {UINT(CF_METAFILEPICT), UINT(CF_DIB), UINT(CF_BITMAP)})
      if (IsClipboardFormatAvailable(f)) {
        format = f;
        break;
      }
    if (!format) return 0;
  }
  // Only a clipboard opened here is closed here.
  const bool opened = !handle;
  if (opened) {
    if (!OpenClipboardWaiting(w->hwnd)) return WrxErrorBox(w, 9, "WrxPastePicture"), 0;
    handle = GetClipboardData(format);
  }
  int id = 0;
  if (handle) {
    switch (format) {
      case CF_METAFILEPICT: id = MetafileToPicture(w, static_cast<HGLOBAL>(handle), alignment, insert); break;
      case CF_DIB: id = PlacePicture(w, ExtractDIB(w, static_cast<HGLOBAL>(handle)), alignment, insert); break;
      case CF_BITMAP: id = PlacePicture(w, Bitmap2DIB(w, static_cast<HBITMAP>(handle)), alignment, insert); break;
      default: break;
    }
  }
  if (opened) CloseClipboard();
  if (!id) return WrxErrorBox(w, 11, "WrxPastePicture"), 0;
  return id;
}

// With get set, the link name is copied out, at most MAX_PATH-1 characters plus a terminating
// zero, so name must hold MAX_PATH bytes. Otherwise the link name is set, cut to MAX_PATH-1
// characters; a null name clears it.
int WrxPictLinkFile(HWND hwnd, int id, int get, char* name) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !IsPicture(w, id)) return 0;
  WrxPictData& p = *w->fonts[id].pict;
  if (get) {
    if (!name) return 0;
    const size_t n = std::min<size_t>(p.linkName.size(), MAX_PATH - 1);
    memcpy(name, p.linkName.data(), n);
    name[n] = 0;
    return 1;
  }
  p.linkName = name ? std::string(name, strnlen(name, MAX_PATH - 1)) : std::string();
  return 1;
}

// Works for any in-use entry, font or picture, but rejects a picture-style entry that has no data.
// Each output pointer is optional.
int GetWrxPictInfo(HWND hwnd, int id, DWORD* flags, RECT* rect, int* alignment, int* aux) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || id < 0 || id >= w->fontCount || !w->fonts[id].inUse) return 0;
  const WrxFont& f = w->fonts[id];
  if ((f.style & wrxfmt::kPictureStyle) && !f.pict) return 0;
  if (flags) *flags = f.style;
  if (rect) {
    *rect = RECT{};
    if (f.pict) {
      rect->left = f.pict->screenX, rect->top = f.pict->screenY;
      rect->right = rect->left + (f.widths ? f.widths['_'] : 0);
      rect->bottom = rect->top + f.lineHeight;
    }
  }
  if (alignment) *alignment = f.pict ? f.pict->alignMode : f.pictAlign;
  if (aux) *aux = f.extra;
  return 1;
}

// Any in-use entry may be changed. The picture is resized only when its alignment really changes,
// and the modified count rises on every call.
int SetWrxPictInfo(HWND hwnd, int id, DWORD flags, int alignment, int aux) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || id < 0 || id >= w->fontCount || !w->fonts[id].inUse) return 0;
  WrxFont& f = w->fonts[id];
  // A picture stays a picture and a font a font, whatever the flags say.
  f.style = (flags & ~DWORD(wrxfmt::kPictureStyle)) | (f.style & wrxfmt::kPictureStyle);
  f.extra = aux;
  if (f.pict && f.pict->alignMode != alignment) {
    f.pict->alignMode = alignment;
    SizePictureForScreen(w, id);
  }
  ++w->modified;
  return 1;
}

// Width and height come in pixels, and a negative value keeps the current one. For example, 192
// pixels at 96 per inch is stored as 144. An embedded control window is resized to match.
int SetWrxPictSize(HWND hwnd, int id, int width, int height) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !IsPicture(w, id)) return 0;
  WrxPictData& p = *w->fonts[id].pict;
  if (width >= 0) p.width = MulDiv(width, 72, ScreenResX(w));
  if (height >= 0) p.height = MulDiv(height, 72, ScreenResY(w));
  SizePictureForScreen(w, id);
  if (p.control)
    SetWindowPos(p.control, nullptr, 0, 0, MulDiv(p.width, ScreenResX(w), 72), MulDiv(p.height, ScreenResY(w), 72),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ++w->modified;
  return 1;
}

// Edits the picture under the cursor. Sizes are in hundredths of an inch (10 to 1500), and a
// negative value keeps the current one. With all three arguments negative, the choice is left to
// AskEditPicture. For example, 200 becomes 144 units, which is 192 pixels at 96 per inch.
int EditPictureParam(HWND hwnd, int width, int height, int alignment) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  if (w->curCol < 0 || w->curCol >= w->lines[line]->length) return 0;
  const int id = GetCharFont(w, line, w->curCol);
  if (!IsPicture(w, id)) return 0;
  if (width < 0 && height < 0 && alignment < 0) return AskEditPicture(w, id);
  auto inRange = [](int v) { return v < 0 || (v >= 10 && v <= 1500); };
  if (!inRange(width) || !inRange(height) || alignment > 2) return WrxBeep(w), 0;
  WrxPictData& p = *w->fonts[id].pict;
  if (width >= 0) p.width = MulDiv(width, 72, 100);
  if (height >= 0) p.height = MulDiv(height, 72, 100);
  if (alignment >= 0) p.alignMode = alignment;
  SizePictureForScreen(w, id);
  if (p.control)
    SetWindowPos(p.control, nullptr, 0, 0, MulDiv(p.width, ScreenResX(w), 72), MulDiv(p.height, ScreenResY(w), 72),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ++w->modified;
  // The line holding the picture is marked stale and rewrapped, because the picture's new size can
  // change how the line breaks.
  if (line < w->staleLine) w->staleLine = line;
  if (w->arg.wordWrap) WordWrap(w, line, 1);
  WrxRefreshWindow(hwnd, 1);
  return 1;
}

// Returns 1 for a file starting with "BM" and 2 for one whose first four bytes hold the placeable
// key; any other file gives 0. A BMP needs only 14 bytes, but a metafile needs all 22. Errors are
// shown only when report is set, and then WrxErrorBox's result is returned.
int DetectPictureFile(WrxWindow* w, const char* fileName, int report) {
  FILE* f = fopen(fileName, "rb");
  if (!f) return report ? WrxErrorBox(w, 68, fileName) : 0;
  uint8_t head[22];
  const size_t n = fread(head, 1, sizeof head, f);
  fclose(f);
  if (n < 14) return report ? WrxErrorBox(w, 69, fileName) : 0;
  if (head[0] == 'B' && head[1] == 'M') return 1;
  if (n < 22) return report ? WrxErrorBox(w, 55, fileName) : 0;
  return wrxdib::Get32(head) == wrxdib::kPlaceableKey ? 2 : 0;
}

int WrxPictureFromFile(HWND hwnd, const char* fileName, int alignment, int insert) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  char asked[MAX_PATH] = "";
  // An empty or missing name asks the user, and -1 means the dialog was cancelled.
  if (!fileName || !*fileName) {
    if (!GetWrxFileName(w, 1, asked, sizeof asked, kWrxBitmapFilter)) return -1;
    fileName = asked;
  }
  std::vector<uint8_t> bytes;
  // Files over 300 MiB are refused before they are read.
  if (!ReadWholeFile(fileName, bytes, size_t(300) << 20)) return WrxErrorBox(w, 68, "WrxPictureFromFile"), 0;
  wrxdib::Dib dib;
  if (wrxdib::ParseBmpFile(bytes.data(), bytes.size(), dib) != wrxdib::kDibOk)
    return WrxErrorBox(w, 1, "WrxPictureFromFile"), 0;
  // The highlighted text is cleared only after the file has parsed, so a bad file leaves the text
  // untouched.
  if (insert && !ClearForObject(w)) return 0;
  return PictureFromDib(w, std::move(dib.info), std::move(dib.bits), dib.width, dib.height, alignment, insert,
                        "WrxPictureFromFile");
}

// Loads a placeable metafile, refusing files over 64 MiB and any header box wider or taller than
// 32767, which must fit the int16 extents written into the metafile. The pixel size is the box
// over the units per inch; a 1440-unit box at 1440 units per inch on a 96-per-inch screen gives 96
// pixels. Clearing the highlight waits until the file has passed every check.
int WrxMetafileFromFile(HWND hwnd, const char* fileName, int alignment, int insert) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  char asked[MAX_PATH] = "";
  if (!fileName || !*fileName) {
    if (!GetWrxFileName(w, 1, asked, sizeof asked, kWrxMetafileFilter)) return -1;
    fileName = asked;
  }
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(fileName, bytes, size_t(64) << 20)) return WrxErrorBox(w, 55, "WrxMetafileFromFile"), 0;
  wrxdib::Placeable head;
  if (bytes.size() < wrxdib::kPlaceableSize) return WrxErrorBox(w, 55, "WrxMetafileFromFile"), 0;
  if (!wrxdib::ParsePlaceable(bytes.data(), bytes.size(), head)) return WrxErrorBox(w, 52, "WrxMetafileFromFile"), 0;
  const long boxWidth = long(head.right) - head.left, boxHeight = long(head.bottom) - head.top;
  if (boxWidth > 32767 || boxHeight > 32767) return WrxErrorBox(w, 52, "WrxMetafileFromFile"), 0;
  const uint8_t* body = bytes.data() + wrxdib::kPlaceableSize;
  const size_t bodySize = wrxdib::MetafileBytes(body, bytes.size() - wrxdib::kPlaceableSize);
  if (!bodySize) return WrxErrorBox(w, 55, "WrxMetafileFromFile"), 0;
  const int32_t height = int32_t((long(head.bottom) - head.top) * ScreenResY(w) / head.unitsPerInch);
  const int32_t width = int32_t((long(head.right) - head.left) * ScreenResX(w) / head.unitsPerInch);
  // The box the header gives is the space the metafile draws in: it goes
  // into the metafile, which then draws the same wherever it is carried.
  std::vector<uint8_t> bits =
      wrxdib::WithWindowSpace(body, bodySize, head.left, head.top, int16_t(boxWidth), int16_t(boxHeight));
  if (insert && !ClearForObject(w)) return 0;
  const int id = StoreMetafilePicture(w, std::move(bits), 1, width, height, width, height);
  if (id < 0) return WrxErrorBox(w, 56, "WrxMetafileFromFile"), 0;
  return PlacePicture(w, id, alignment, insert);
}

namespace {
// Whether the file is shorter than `size` bytes, or cannot be opened.
bool FileShorterThan(const char* name, long size) {
  FILE* f = fopen(name, "rb");
  if (!f) return true;
  const bool shorter = fseek(f, 0, SEEK_END) == 0 && ftell(f) < size;
  fclose(f);
  return shorter;
}
}  // namespace

// Inserts a BMP or placeable metafile file, asking for a name when none is given. Unless noLink is
// set, the file name is kept as the picture's link name. Every failure returns -1, and a
// successful insertion returns the new id.
int WrxInsertPictureFile(HWND hwnd, const char* fileName, int noLink, int alignment, int insert) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  char asked[MAX_PATH] = "";
  const bool ask = !fileName || !*fileName;
  int kind = 0;
  if (ask) {
    // A file that is no picture is told, and asked for again.
    for (;;) {
      if (!GetWrxFileName(w, 1, asked, sizeof asked, kWrxPictureFilter)) return -1;
      kind = DetectPictureFile(w, asked, 1);
      if (kind == 1 || kind == 2) break;
      // Files it could not read it told of itself.
      if (!FileShorterThan(asked, 22)) WrxErrorBox(w, 67, "WrxInsertPictureFile");
    }
    fileName = asked;
  } else {
    kind = DetectPictureFile(w, fileName, 1);
  }
  if (kind != 1 && kind != 2) {
    if (kind == 0) WrxErrorBox(w, 67, "WrxInsertPictureFile");
    return -1;
  }
  const int id = kind == 1 ? WrxPictureFromFile(hwnd, fileName, alignment, insert)
                           : WrxMetafileFromFile(hwnd, fileName, alignment, insert);
  // The link is recorded only after the picture was made, so a failed load leaves no link.
  if (id > 0 && !noLink) w->fonts[id].pict->linkName = fileName;
  return id > 0 ? id : -1;
}

// Embeds a child control as a picture object. Width and height come in twips: 20 per point, so
// 1440 becomes 72 units and 96 pixels at 96 per inch. The control is created before the
// highlighted text is cleared. Any failure frees and resets the entry.
int WrxInsertControl(HWND hwnd, const char* className, DWORD style, int width, int height, int alignment, int controlId,
                     int insert) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !className) return 0;
  if (insert && ProtectedTarget(w)) return WrxBeep(w), 0;
  const int id = NewPictureId(w);
  if (id < 0) return 0;
  ControlRecord rec{};
  strncpy(rec.className, className, sizeof rec.className - 1);
  // Some style bits are removed, the control is always made a child that clips its siblings, and a
  // border is kept only if the caller asked for one.
  rec.style = (style & ~DWORD(0x10CF0000)) | WS_CHILD | WS_CLIPSIBLINGS | (style & WS_BORDER);
  rec.controlId = uint32_t(controlId);
  WrxFont& f = w->fonts[id];
  f.kind = 2;
  f.extra = controlId;
  f.pict->info.assign(reinterpret_cast<const uint8_t*>(&rec), reinterpret_cast<const uint8_t*>(&rec) + sizeof rec);
  // A size below 20 twips still gives one unit, so the control never has a zero size.
  f.pict->width = std::max(1, width / 20);
  f.pict->height = std::max(1, height / 20);
  f.pict->alignMode = alignment;
  if (!SizePictureForScreen(w, id) || !CreatePictControl(w, id)) {
    FreeFontEntry(w, id);
    InitFontEntry(w, id);
    WrxErrorBox(w, 22, "WrxInsertControl");
    return 0;
  }
  if (insert && !ClearForObject(w)) {
    FreeFontEntry(w, id);
    InitFontEntry(w, id);
    return 0;
  }
  if (insert) InsertObjectChar(w, id, 0);
  return id;
}

HWND GetWrxControlWindow(HWND hwnd, int id) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !IsPicture(w, id)) return nullptr;
  return w->fonts[id].pict->control;
}

// Takes the control's current window size back into the picture's 1/72-inch size, at least 1 each
// way. For example, 192 pixels at 96 per inch gives 144.
int FitWrxControlObject(HWND hwnd, int id) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !IsPicture(w, id) || !w->fonts[id].pict->control) return 0;
  WrxPictData& p = *w->fonts[id].pict;
  RECT r{};
  if (!GetWindowRect(p.control, &r)) return 0;
  p.width = std::max(1, MulDiv(r.right - r.left, 72, ScreenResX(w)));
  p.height = std::max(1, MulDiv(r.bottom - r.top, 72, ScreenResY(w)));
  SizePictureForScreen(w, id);
  return 1;
}

// Inserts text at the cursor, breaking it into lines at CR LF, at paragraph ends when word wrap is
// on, and wherever the line's room runs out. Text also stops at a zero byte. ids gives a font per
// character; without ids, every character gets one fill font. paras gives each new line's
// paragraph, and its last entry is reused past its end. The whole insertion becomes one undo
// record spanning the inserted range. Returns 1 even when an insert or split fails partway.
int InsertTextAt(WrxWindow* w, const char* text, int32_t length, const uint8_t* ids, const std::vector<int32_t>* paras,
                 int noParaEnd) {
  if (!text || length <= 0) return 1;
  int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  int32_t col = std::clamp(w->curCol, 0, w->lines[line]->length);
  const int32_t firstLine = line;
  const long startAbs = RowColToAbs(w, line, col);
  auto validFont = [w](int id) { return id >= 0 && id < w->fontCount && w->fonts[id].inUse; };
  int fill = 0;
  // The fill font is the input font if it is valid, otherwise the font of the character before the
  // cursor unless that is a picture. An invalid font, or one of kind 1, falls back to font 0.
  if (!ids) {
    if (validFont(w->inputFont)) {
      fill = w->inputFont;
    } else if (col > 0) {
      fill = GetCharFont(w, line, col - 1);
      if (w->fonts[fill].style & wrxfmt::kPictureStyle) fill = 0;
    }
    if (!validFont(fill) || w->fonts[fill].kind == 1) fill = 0;
  }
  auto paraFor = [&](int32_t index) -> int32_t {
    if (!paras || paras->empty()) return -1;
    const int32_t p = (*paras)[size_t(std::min<int32_t>(index, int32_t(paras->size()) - 1))];
    // A paragraph index outside the window's paragraphs is taken as paragraph 0, and -1 means no
    // paragraph is set.
    return p >= 0 && size_t(p) < w->paras.size() ? p : 0;
  };
  int32_t lineIndex = 0;
  if (paraFor(0) >= 0) w->lines[line]->para = paraFor(0);
  int32_t k = 0;
  while (k < length && text[k]) {
    // Room is three quarters of the maximum line length under word wrap, less the line's current
    // length and one. It never goes below zero.
    const int32_t room =
        std::max(0, (w->arg.wordWrap ? WRX_MAXLINELEN * 3 / 4 : WRX_MAXLINELEN) - w->lines[line]->length - 1);
    const int32_t start = k;
    bool lineEnd = false, crlf = false, roomBreak = false;
    int32_t trailing = 0;  // a line end after a paragraph end, taken with it
    while (k < length && text[k]) {
      const uint8_t c = uint8_t(text[k]);
      // A CR ends the chunk only when an LF follows; a lone CR is inserted as text.
      if (c == 13 && k + 1 < length && text[k + 1] == 10) {
        lineEnd = crlf = true;
        break;
      }
      if (k - start >= room) {
        lineEnd = roomBreak = true;
        break;
      }
      ++k;
      if (w->arg.wordWrap && c == w->paraEnd) {
        lineEnd = true;
        // The line end that follows ends the same paragraph, not another.
        if (k < length && text[k] == 13) trailing = k + 1 < length && text[k + 1] == 10 ? 2 : 1;
        break;
      }
    }
    int32_t n = k - start;
    k += trailing;
    // A section break never starts a chunk.
    int32_t skip = n > 0 && uint8_t(text[start]) == WRX_SECTBREAK ? 1 : 0;
    if (n - skip > 0) {
      if (!InsertInLine(w, line, col, text + start + skip, n - skip, ids ? ids + start + skip : nullptr, uint8_t(fill)))
        break;
      col += n - skip;
    }
    // The CR LF itself is skipped and never inserted.
    if (crlf) k += 2;
    // Text that ends without a line end does not split the line. For "ab\r\ncd" the line splits
    // once after "ab", and "cd" stays on the new line with the cursor after it.
    if (!lineEnd || (k >= length && !crlf && !(w->arg.wordWrap && n > 0 && uint8_t(text[start + n - 1]) == w->paraEnd)))
      continue;
    // Under word wrap, a CR LF becomes a paragraph end character unless one is already before the
    // cursor or noParaEnd is set.
    if (w->arg.wordWrap && crlf && !noParaEnd) {
      const WrxLine* l = w->lines[line];
      if (col == 0 || uint8_t(l->text[col - 1]) != w->paraEnd) {
        const char pe = char(w->paraEnd);
        int id = validFont(w->inputFont) ? w->inputFont : (col > 0 ? GetCharFont(w, line, col - 1) : 0);
        if (w->fonts[id].style & wrxfmt::kPictureStyle) id = 0;
        InsertInLine(w, line, col, &pe, 1, nullptr, uint8_t(id));
        ++col;
      }
    }
    if (!SplitLineAt(w, line, col)) {
      WrxErrorBox(w, 88, "Block Size Error");
      break;
    }
    // A full line at the insertion point: its text moves down and the
    // insertion goes on in the emptied line.
    if (roomBreak && n == 0 && col == 0) continue;
    ++line, col = 0, ++lineIndex;
    if (paraFor(lineIndex) >= 0) w->lines[line]->para = paraFor(lineIndex);
  }
  w->curLine = line, w->curCol = col;
  // The end is the position just before the new cursor, so an insertion that added nothing records
  // no undo range.
  const long endAbs = RowColToAbs(w, line, col) - 1;
  if (endAbs >= startAbs && SaveUndo(w, firstLine, 0, firstLine, 0, 'I') && !w->undoBusy && !w->undo.empty()) {
    w->undo.back().start = startAbs;
    w->undo.back().end = endAbs;
  }
  ++w->modified;
  if (firstLine < w->staleLine) w->staleLine = firstLine;
  return 1;
}

// ---- Cut, copy and paste ----

namespace {

UINT RtfFormat() { return RegisterClipboardFormatA("Rich Text Format"); }

// One line's part [c1, c2) as clipboard text: footnote text left out, a
// paragraph end (with word wrap) or every line (without) ending in CR LF.
void CopyLineText(WrxWindow* w, int32_t line, int32_t c1, int32_t c2, std::string& out) {
  // A character whose font has those style bits is left out. Under word wrap, only a paragraph end
  // as the last character of the range becomes CR LF.
  const WrxLine* l = w->lines[line];
  c1 = std::clamp(c1, 0, l->length), c2 = std::clamp(c2, c1, l->length);
  bool paraEnd = false;
  for (int32_t c = c1; c < c2; ++c) {
    const uint8_t ch = uint8_t(l->text[c]);
    if (w->fonts[GetCharFont(w, line, c)].style & (0x800 | 0x1000)) continue;
    if (w->arg.wordWrap && c == c2 - 1 && ch == w->paraEnd) {
      paraEnd = true;
      break;
    }
    out.push_back(char(ch));
  }
  if (paraEnd || !w->arg.wordWrap) out += "\r\n";
}

}  // namespace

// Copies the highlighted block as text and RTF and, for a cut, deletes it afterwards. A character
// block is first widened to whole fields. A line block is copied as a character block for the
// moment, and the highlight is restored before any deletion, so the delete matches the original
// block kind.
int CopyToClipboard(WrxWindow* w, int command) {
  const bool cut = command == WRX_CMD_CUT;
  if (cut && w->arg.readOnly) return 0;
  if (!w->hilight || !NormalizeBlock(w)) return 0;
  // Protected and header text cannot go; say so before the clipboard changes.
  if (cut && CheckHdrFtrDelete(w, 1)) return 0;
  if (w->hilight == 2 && !ExpandBlockToFields(w)) return 0;
  if (!OpenClipboardWaiting(w->hwnd)) return WrxErrorBox(w, 9, "CopyToClipboard");
  const int savedKind = w->hilight;
  const int32_t savedFirst = w->hlFirstCol, savedLast = w->hlLastCol;
  if (w->hilight == 1) {
    // A line block copies as characters from its first line's start to its
    // last line's end.
    w->hilight = 2;
    w->hlFirstCol = 0;
    w->hlLastCol = w->lines[w->hlLastLine]->length;
  }
  std::string text;
  for (int32_t line = w->hlFirstLine; line <= w->hlLastLine; ++line)
    CopyLineText(w, line, line == w->hlFirstLine ? w->hlFirstCol : 0,
                 line == w->hlLastLine ? w->hlLastCol : w->lines[line]->length, text);
  // The CR LF closing the last line is dropped, so a copy ending at a line end pastes no extra
  // break. Text of two bytes or fewer is kept as it is.
  if (text.size() >= 3 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  // One byte more than the text holds the terminating zero that CF_TEXT needs.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, text.size() + 1);
  char* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    CloseClipboard();
    w->hilight = savedKind, w->hlFirstCol = savedFirst, w->hlLastCol = savedLast;
    return WrxErrorBox(w, 108, "CopyToClipboard");
  }
  memcpy(p, text.data(), text.size());
  p[text.size()] = 0;
  GlobalUnlock(h);
  EmptyClipboard();
  const bool textSet = SetClipboardData(CF_TEXT, h) != nullptr;
  // The clipboard did not take the block, so it is still owned here and is freed.
  if (!textSet) GlobalFree(h);
  RtfWrite(w, 2, nullptr);
  CloseClipboard();
  w->hilight = savedKind, w->hlFirstCol = savedFirst, w->hlLastCol = savedLast;
  // A cut whose text the clipboard did not take would lose it for good.
  if (cut && !textSet) return WrxErrorBox(w, 9, "CopyToClipboard");
  // Protection is checked again before the delete; a nonzero result leaves the text in place.
  if (cut && !CheckHdrFtrDelete(w, 1)) {
    if (w->hilight == 1)
      DeleteLineBlock(w, 1);
    else
      DeleteCharBlock(w, 1);
  }
  PaintWrx(w);
  return 1;
}

// Pastes from the clipboard at the cursor. With format 0, a picture is pasted when no RTF is
// offered but a picture format is. Format 1 takes only text, the RTF format takes only RTF, and
// anything else prefers RTF over text. The highlight is cleared and the cursor is scrolled into
// view. The return value is that of the insertion.
int CopyFromClipboard(WrxWindow* w, UINT format) {
  if (w->arg.readOnly) return 0;
  const UINT rtf = RtfFormat();
  if (format == 0 && !IsClipboardFormatAvailable(rtf) &&
      (IsClipboardFormatAvailable(CF_METAFILEPICT) || IsClipboardFormatAvailable(CF_DIB) ||
       IsClipboardFormatAvailable(CF_BITMAP)))
    return WrxPastePicture(w->hwnd, 0, nullptr, 0, 0, 1) > 0;
  if (w->hilight == 2 && !DeleteCharBlock(w, 1)) return 0;
  --w->undoGroup;
  w->curLine = std::clamp(w->curLine, 0, w->lineCount - 1);
  // An uneditable place inside a line beeps; the end of a line is always allowed.
  if (!IsEditablePos(w, w->curLine, w->curCol) && w->curCol < w->lines[w->curLine]->length) return WrxBeep(w), 0;
  if (!OpenClipboardWaiting(w->hwnd)) return WrxErrorBox(w, 9, "CopyFromClipboard");
  UINT take = 0;
  if (format == 1)
    take = IsClipboardFormatAvailable(CF_TEXT) ? CF_TEXT : 0;
  else if (format == rtf)
    take = IsClipboardFormatAvailable(rtf) ? rtf : 0;
  else
    take = IsClipboardFormatAvailable(rtf) ? rtf : IsClipboardFormatAvailable(CF_TEXT) ? CF_TEXT : 0;
  HANDLE h = take ? GetClipboardData(take) : nullptr;
  if (!h) {
    CloseClipboard();
    return WrxErrorBox(w, 11, "CopyFromClipboard");
  }
  const char* data = static_cast<const char*>(GlobalLock(h));
  if (!data) {
    CloseClipboard();
    return WrxErrorBox(w, 108, "CopyFromClipboard");
  }
  // Nothing is read past the block, terminated or not.
  const size_t size = strnlen(data, GlobalSize(h));
  w->curCol = std::clamp(w->curCol, 0, w->lines[w->curLine]->length);
  int ok;
  if (take == rtf) {
    ok = InsertWrxRtf(w->hwnd, data, long(size), w->curLine, w->curCol, 0);
  } else {
    const int32_t first = w->curLine;
    ok = InsertTextAt(w, data, int32_t(std::min<size_t>(size, 0x7FFFFFFF)), nullptr, nullptr, 0);
    // Rewrapping starts a line before the first changed line and covers the inserted lines plus a
    // margin.
    if (w->arg.wordWrap) WordWrap(w, std::max(0, first - 1), w->curLine - first + 3);
  }
  GlobalUnlock(h);
  CloseClipboard();
  w->curLine = std::clamp(w->curLine, 0, w->lineCount - 1);
  if (w->curLine < w->firstLine || w->curLine >= w->firstLine + std::max(1, w->linesPerWindow))
    w->firstLine = std::max(0, w->curLine - w->linesPerWindow / 2);
  w->curRow = w->curLine - w->firstLine;
  w->hilight = 0;
  PaintWrx(w);
  return ok;
}

int SelectAllCopy(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  // An existing highlight is copied as it is. Otherwise the whole text is selected, copied, and
  // unselected again.
  if (w->hilight) return CopyToClipboard(w, WRX_CMD_COPY);
  w->hilight = 2;
  w->hlFirstLine = 0, w->hlFirstCol = 0;
  AbsToRowCol(w, 99999999, &w->hlLastLine, &w->hlLastCol);
  w->hlLastLine = w->lineCount - 1;
  w->hlLastCol = w->lines[w->hlLastLine]->length;
  const int ok = CopyToClipboard(w, WRX_CMD_COPY);
  w->hilight = 0;
  return ok;
}

// Copy is possible exactly when the Copy menu command is enabled.
int WrxCanCopy(HWND hwnd) { return WrxMenuEnable(hwnd, WRX_CMD_COPY) == MF_ENABLED ? 1 : 0; }
