// Pictures between their forms: packed DIBs, device bitmaps for displays of
// 8, 24 and 32 bits, and metafiles carried as blocks of their bits.
#include "tests/support/dialog_driver.h"
#include "tests/support/tool_skip.h"
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

// Display depth handed to the code under test through the displayBits hook. TestDepth ignores the
// DC, so the depth comes from whatever a test sets here.
int g_depth = 32;
int TestDepth(HDC) { return g_depth; }

// Colours of a test picture, top row first.
COLORREF Expected(int bits, int x, int y) {
  if (bits <= 8) {
    const int index = (x + 2 * y) % (1 << bits);
    return RGB(index * 37 % 256, index * 91 % 256, 255 - index);
  }
  return RGB(x * 30, y * 70 + 5, (x * y * 13) & 0xFF);
}

// A packed DIB of the test picture, its rows stored bottom-up or top-down.
std::vector<uint8_t> MakePacked(int bits, int width, int height, bool topDown, uint32_t clrUsed = 0) {
  const uint32_t colours = bits <= 8 ? (clrUsed ? clrUsed : 1u << bits) : clrUsed;
  const size_t stride = wrxdib::RowBytes(width, bits);
  std::vector<uint8_t> d(40 + 4 * colours + stride * size_t(height), 0);
  wrxdib::Put32(&d[0], 40);
  wrxdib::Put32(&d[4], uint32_t(width));
  wrxdib::Put32(&d[8], uint32_t(topDown ? -height : height));
  wrxdib::Put16(&d[12], 1);
  wrxdib::Put16(&d[14], uint16_t(bits));
  wrxdib::Put32(&d[32], clrUsed);
  for (uint32_t i = 0; i < colours && bits <= 8; ++i) {
    const COLORREF c = RGB(i * 37 % 256, i * 91 % 256, 255 - i);
    d[40 + 4 * i] = GetBValue(c), d[41 + 4 * i] = GetGValue(c), d[42 + 4 * i] = GetRValue(c);
  }
  uint8_t* pixels = d.data() + 40 + 4 * colours;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + stride * size_t(topDown ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const COLORREF c = Expected(bits, x, y);
      if (bits <= 8) {
        const int index = (x + 2 * y) % (1 << bits);
        // Pixels fill each byte from its high bits. For example, 4 bits at x 3 gives 2 per byte
        // and a shift of 8 − 4 × 2 = 0, the low nibble of byte 1.
        const int perByte = 8 / bits, shift = 8 - bits * (x % perByte + 1);
        row[x / perByte] |= uint8_t(index << shift);
      } else {
        // Components are stored blue, green, red; a 32-bit pixel leaves its fourth byte 0.
        uint8_t* p = row + x * (bits / 8);
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
      }
    }
  }
  return d;
}

// The colours of a stored picture, top row first.
std::vector<COLORREF> Decode(const WrxPictData& p) {
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(p.info.data());
  const int width = h->biWidth, height = std::abs(h->biHeight), bits = h->biBitCount;
  const size_t stride = wrxdib::RowBytes(width, bits);
  const uint8_t* table = p.info.data() + 40;
  std::vector<COLORREF> out;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = p.image.data() + stride * size_t(h->biHeight < 0 ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      if (bits <= 8) {
        const int perByte = 8 / bits, shift = 8 - bits * (x % perByte + 1);
        const int index = (row[x / perByte] >> shift) & ((1 << bits) - 1);
        const uint8_t* q = table + 4 * index;
        out.push_back(RGB(q[2], q[1], q[0]));
      } else {
        const uint8_t* q = row + x * (bits / 8);
        out.push_back(RGB(q[2], q[1], q[0]));
      }
    }
  }
  return out;
}

// Copies the bytes into a new moveable block that the caller frees.
HGLOBAL ToGlobal(const void* data, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  memcpy(GlobalLock(h), data, size);
  GlobalUnlock(h);
  return h;
}

std::string BlockBytes(HGLOBAL block) {
  // Only the metafile's own length is taken, because the block may be larger than the bits it
  // holds.
  const size_t n = MetafileBlockBytes(block);
  std::string s(static_cast<const char*>(GlobalLock(block)), n);
  GlobalUnlock(block);
  return s;
}

// Memory metafile on a 100 × 50 window extent: a rectangle and a diagonal.
HMETAFILE SmallMetafile() {
  HDC mdc = CreateMetaFileA(nullptr);
  SetWindowExtEx(mdc, 100, 50, nullptr);
  Rectangle(mdc, 5, 5, 60, 40);
  MoveToEx(mdc, 0, 0, nullptr);
  LineTo(mdc, 99, 49);
  return CloseMetaFile(mdc);
}

class WrxPictureTest : public WrxHostTest {
 protected:
  // Each test starts on a window holding "x" with the depth hook installed; TearDown restores the
  // default hooks and a depth of 32 so a test that changes them does not affect the next.
  void SetUp() override {
    WrxHostTest::SetUp();
    g_wrxPictureHooks.displayBits = TestDepth;
    hwnd_ = CreateFromText("x\r\n");
    windows_.push_back(hwnd_);
    w_ = GetWrxWindow(hwnd_);
  }
  void TearDown() override {
    g_wrxPictureHooks = kDefaultWrxPictureHooks;
    g_depth = 32;
    WrxHostTest::TearDown();
  }
  int Extract(const std::vector<uint8_t>& packed) {
    // The block is freed before the id is returned, so every later check reads the picture after
    // its source is gone.
    HGLOBAL h = ToGlobal(packed.data(), packed.size());
    const int id = ExtractDIB(w_, h);
    GlobalFree(h);
    return id;
  }
  int PicturesInUse() const {
    int n = 0;
    for (int id = 0; id < w_->fontCount; ++id)
      if (w_->fonts[id].inUse && (w_->fonts[id].style & 128)) ++n;
    return n;
  }
  HWND hwnd_ = nullptr;
  WrxWindow* w_ = nullptr;
};

}  // namespace

TEST_F(WrxPictureTest, DibToDeviceBitmapAndBackKeepsEveryPixel) {
  const int width = 7, height = 3;  // odd: rows are padded
  for (int depth : {24, 32})
    for (int bits : {1, 4, 8, 24, 32})
      for (bool topDown : {false, true}) {
        SCOPED_TRACE(std::to_string(bits) + " bits at depth " + std::to_string(depth) +
                     (topDown ? ", top-down" : ", bottom-up"));
        g_depth = depth;
        const int id = Extract(MakePacked(bits, width, height, topDown));
        ASSERT_GT(id, 0);
        const WrxPictData& p = *w_->fonts[id].pict;
        ASSERT_NE(p.bitmap.handle, nullptr);
        // Indexed pictures keep 2^bits colours; true-colour pictures have 0.
        EXPECT_EQ(p.colours, bits <= 8 ? 1u << bits : 0u);
        EXPECT_TRUE(p.palette.empty()) << "no own palette off 8-bit displays";
        std::vector<COLORREF> expected;
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) expected.push_back(Expected(bits, x, y));
        EXPECT_EQ(Decode(p), expected) << "the stored DIB";
        // Bitmap2DIB reads the device bitmap back into a new entry, so its pixels show what the
        // display bitmap really holds.
        const int back = Bitmap2DIB(w_, p.bitmap.handle);
        ASSERT_GT(back, 0);
        EXPECT_EQ(Decode(*w_->fonts[back].pict), expected) << "read back from the device bitmap";
        // Both entries are freed and reset so ids can be reused in the next case.
        FreeFontEntry(w_, back), InitFontEntry(w_, back);
        FreeFontEntry(w_, id), InitFontEntry(w_, id);
      }
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(WrxPictureTest, TrueColourOnAnEightBitDisplayGetsItsOwnPaletteFromACopy) {
  g_depth = 8;
  // 300 distinct colours after the cut to 4 bits per component.
  const int width = 300;
  std::vector<uint8_t> packed = MakePacked(24, width, 1, false);
  uint8_t* row = packed.data() + 40;
  // Blue takes x % 16, green x / 16 % 16 and red x / 256, each in the high nibble, so x from 0 to
  // 299 gives 300 different 4-bit triples, more than the 236 palette entries. A 24-bit picture has
  // no table, so its row starts right after the 40-byte header.
  for (int x = 0; x < width; ++x)
    row[3 * x] = uint8_t((x % 16) << 4 | 0x0F), row[3 * x + 1] = uint8_t((x / 16 % 16) << 4),
            row[3 * x + 2] = uint8_t((x / 256) << 4 | 0x07);
  // The row is kept so the test can show that making the palette did not rewrite the picture's own
  // bits.
  const std::vector<uint8_t> bitsBefore(row, row + wrxdib::RowBytes(width, 24));
  const int id = Extract(packed);
  ASSERT_GT(id, 0);
  const WrxPictData& p = *w_->fonts[id].pict;
  EXPECT_EQ(p.palette.size(), 236u);
  EXPECT_EQ(p.image, bitsBefore) << "the picture keeps its own colours";
  // A picture with a colour table needs no palette of its own.
  const int indexed = Extract(MakePacked(8, 5, 5, false));
  ASSERT_GT(indexed, 0);
  EXPECT_TRUE(w_->fonts[indexed].pict->palette.empty());
  EXPECT_EQ(w_->fonts[indexed].pict->colours, 256u);
}

// The stored info is 40 + 4 × colours bytes: 48 for 1 bit, 104 for 4, 1064 for 8, 52 for 8 bits
// with 3 used, and 40 for 24 bits.
TEST_F(WrxPictureTest, PackedDibHeadersAreSizedByBitsAndColoursUsed) {
  struct Case {
    int bits;
    uint32_t clrUsed;
    size_t info;
    uint32_t colours;
  } cases[] = {
      {1, 0, 48, 2}, {4, 0, 104, 16}, {8, 0, 1064, 256}, {8, 3, 52, 3}, {24, 0, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.clrUsed) + " used");
    const int id = Extract(MakePacked(c.bits, 3, 2, false, c.clrUsed));
    ASSERT_GT(id, 0);
    EXPECT_EQ(w_->fonts[id].pict->info.size(), c.info);
    EXPECT_EQ(w_->fonts[id].pict->colours, c.colours);
  }
  // A 1-bit picture 3 pixels wide without an image size: 4 bytes a row.
  const int id = Extract(MakePacked(1, 3, 5, false));
  ASSERT_GT(id, 0);
  EXPECT_EQ(w_->fonts[id].pict->image.size(), 20u);
}

TEST_F(WrxPictureTest, ShortAndLyingPackedDibsAreRefusedAndLeaveNoPicture) {
  SetWrxFlags(hwnd_, WRXF_SILENT);
  std::vector<uint8_t> good = MakePacked(8, 10, 10, false);
  // Copy of the good block with one 32-bit field replaced: offset 0 is the header size, 4 the
  // width, 8 the height and 32 clrUsed.
  auto with = [&good](size_t at, uint32_t value) {
    std::vector<uint8_t> d = good;
    wrxdib::Put32(&d[at], value);
    return d;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  } cases[] = {
      {"cut inside the bits", std::vector<uint8_t>(good.begin(), good.end() - 10)},
      {"cut inside the colour table", std::vector<uint8_t>(good.begin(), good.begin() + 300)},
      {"a header of 3 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 3)},
      {"a huge width", with(4, 0x7FFFFFFF)},
      {"a huge height", with(8, 0x40000000)},
      {"more colours than the bits allow", with(32, 1000)},
      {"an unknown header size", with(0, 7)},
  };
  const int before = PicturesInUse();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_errors.clear();
    // Each bad block gives -1 and exactly one error, 24, and the number of pictures in use does
    // not change.
    EXPECT_EQ(Extract(c.block), -1);
    EXPECT_EQ(g_errors, std::vector<int>{24});
    EXPECT_EQ(PicturesInUse(), before);
  }
}

TEST_F(WrxPictureTest, MetafileBlocksKeepTheirBytesAndLyingOnesAreKept) {
  HGLOBAL first = MetafileToBlock(SmallMetafile());
  ASSERT_NE(first, nullptr);
  const std::string bytes = BlockBytes(first);
  // A metafile header alone is 18 bytes, so the records make the block longer than that.
  ASSERT_GT(bytes.size(), 18u);
  EXPECT_GE(GlobalSize(first), bytes.size() + 1);
  // Rebuilding from the block and turning the result back into a block must give the same bytes.
  HMETAFILE again = MetafileFromBlock(first);
  ASSERT_NE(again, nullptr);
  HGLOBAL second = MetafileToBlock(again);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(BlockBytes(second), bytes);
  GlobalFree(second);

  struct Case {
    const char* what;
    std::string block;
  } cases[] = {
      {"a size past the block",
       [&] {
         std::string s = bytes;
         // Offset 6 of the metafile header is its 32-bit size, which here claims far more than the
         // block holds.
         wrxdib::Put32(reinterpret_cast<uint8_t*>(&s[6]), 0x7FFFFFFF);
         return s;
       }()},
      {"cut to 10 bytes", bytes.substr(0, 10)},
      {"no metafile header", std::string(bytes.size(), 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HGLOBAL h = ToGlobal(c.block.data(), c.block.size());
    // A refused block is left to the caller with its bytes as they were; GlobalFree returning null
    // shows the handle was still valid.
    EXPECT_EQ(MetafileFromBlock(h), nullptr);
    // Still the caller's, unchanged.
    const char* p = static_cast<const char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, c.block.size()), c.block);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

TEST_F(WrxPictureTest, DibToMetafileDrawsThePictureAndLeavesItADib) {
  const int width = 7, height = 3;
  const int id = Extract(MakePacked(24, width, height, false));
  ASSERT_GT(id, 0);
  const std::vector<uint8_t> image = w_->fonts[id].pict->image;
  HMETAFILE mf = DibToMetafile(w_, id);
  ASSERT_NE(mf, nullptr);
  // Making the metafile leaves the entry a DIB, kind 0, with its bits unchanged.
  EXPECT_EQ(w_->fonts[id].kind, 0);
  EXPECT_EQ(w_->fonts[id].pict->image, image);
  // Played at its own size, it gives the picture's pixels.
  BITMAPINFO bi{};
  // A negative height makes the section top-down, so row y of bits is row y of the picture.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP section = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, section);
  PlayMetaFile(mem, mf);
  // GdiFlush makes sure the drawing has reached the section's memory before it is read.
  GdiFlush();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A 32-bit section pixel read as one word is 0x00RRGGBB.
      const uint32_t px = static_cast<const uint32_t*>(bits)[y * width + x];
      const COLORREF got = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
      EXPECT_EQ(got, Expected(24, x, y)) << x << "," << y;
    }
  SelectObject(mem, old);
  DeleteObject(section);
  DeleteDC(mem);
  DeleteMetaFile(mf);
}

TEST_F(WrxPictureTest, MetafileFailuresSayWhatWentWrong) {
  // A clipboard metafile picture whose memory is gone.
  HGLOBAL gone = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, sizeof(METAFILEPICT));
  // The discarded block can no longer be locked, so pasting it fails.
  GlobalDiscard(gone);
  EXPECT_EQ(WrxPastePicture(hwnd_, CF_METAFILEPICT, gone, 0, 0, 0), 0);
  // A placeable metafile whose body is of an unknown version.
  HGLOBAL block = MetafileToBlock(SmallMetafile());
  std::string body = BlockBytes(block);
  GlobalFree(block);
  body[4] = 0x01;  // version 0x100
  // A 22-byte placeable header: the key, a box from (0, 0) to (100, 50) at offsets 6 to 13, and
  // 1440 units to the inch at offset 14.
  std::string file(22, '\0');
  wrxdib::Put32(reinterpret_cast<uint8_t*>(&file[0]), wrxdib::kPlaceableKey);
  wrxdib::Put16(reinterpret_cast<uint8_t*>(&file[10]), 100);
  wrxdib::Put16(reinterpret_cast<uint8_t*>(&file[12]), 50);
  wrxdib::Put16(reinterpret_cast<uint8_t*>(&file[14]), 1440);
  const std::string name = TempDir() + "\\odd_version.wmf";
  WriteFileBytes(name, file + body);
  EXPECT_EQ(WrxMetafileFromFile(hwnd_, name.c_str(), 0, 0), 0);
  DeleteFileA(name.c_str());
  // The paste records two errors, 50 from "Clipboard" and then 11 from "WrxPastePicture", and the
  // file load records 56.
  const std::vector<int> codes{50, 11, 56};
  const std::vector<std::string> routines{"Clipboard", "WrxPastePicture", "WrxMetafileFromFile"};
  EXPECT_EQ(g_errors, codes);
  EXPECT_EQ(g_routines, routines);
  EXPECT_STREQ(WrxErrorText(50), "Could Not Obtain Buffer Lock.");
  EXPECT_STREQ(WrxErrorText(51), "Error accessing meta file data");
  EXPECT_STREQ(WrxErrorText(56), "Error recreating meta file");
  GlobalFree(gone);
}

TEST_F(WrxPictureTest, PictureSizeAndAlignmentAtTheCursor) {
  SetWrxFlags(hwnd_, WRXF_SILENT);
  const int id = Extract(MakePacked(24, 40, 20, false));
  ASSERT_GT(id, 0);
  SetWrxCursorPos(hwnd_, 0, 0, 0);
  ASSERT_EQ(InsertObjectChar(w_, id, 0), 1);
  SetWrxCursorPos(hwnd_, 0, 0, 0);
  const WrxPictData& p = *w_->fonts[id].pict;
  struct Case {
    int width, height, alignment;
    int result;
    int32_t points[2];  // width, height after
    int alignmentAfter;
  } cases[] = {
      {100, 50, 1, 1, {72, 36}, 1},     // an inch by half an inch
      {-1, 200, -1, 1, {72, 144}, 1},   // one side kept
      {9, 50, 0, 0, {72, 144}, 1},      // below a tenth of an inch
      {100, 1501, 0, 0, {72, 144}, 1},  // above fifteen inches
      {100, 100, 3, 0, {72, 144}, 1},   // no such alignment
      {1500, 10, 2, 1, {1080, 7}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.alignment));
    const long modified = w_->modified;
    EXPECT_EQ(EditPictureParam(hwnd_, c.width, c.height, c.alignment), c.result);
    EXPECT_EQ(p.width, c.points[0]);
    EXPECT_EQ(p.height, c.points[1]);
    EXPECT_EQ(p.alignMode, c.alignmentAfter);
    EXPECT_EQ(w_->modified, modified + c.result);
    if (c.result) {
      // After a change the entry's screen size is the size in points scaled by resX and resY over
      // 72.
      EXPECT_EQ(w_->fonts[id].widths['_'], MulDiv(c.points[0], w_->resX, 72)) << "screen width";
      EXPECT_EQ(w_->fonts[id].lineHeight, MulDiv(c.points[1], w_->resY, 72)) << "screen height";
    }
  }
  // Anywhere but on a picture, nothing changes.
  SetWrxCursorPos(hwnd_, 0, 1, 0);
  EXPECT_EQ(EditPictureParam(hwnd_, 200, 200, 0), 0);
  EXPECT_EQ(p.width, 1080);
}

TEST_F(WrxPictureTest, BmpFilesMadeByImageMagickLoadWithTheirSizesAndShortOnesFail) {
  const std::string dir = MAGICK_BMP_DIR;
  if (GetFileAttributesA((dir + "/BMP3_24.bmp").c_str()) == INVALID_FILE_ATTRIBUTES)
    SKIP_WITHOUT_TOOL("ImageMagick");
  SetWrxFlags(hwnd_, WRXF_SILENT);
  for (const char* form : {"BMP2", "BMP3"})
    for (int bits : {1, 4, 8, 24}) {
      const std::string name = dir + "/" + form + "_" + std::to_string(bits) + ".bmp";
      SCOPED_TRACE(name);
      const std::string bytes = ReadFileBytes(name);
      ASSERT_GT(bytes.size(), 54u);
      // What ImageMagick made: the header form and bit count asked for.
      const auto* head = reinterpret_cast<const uint8_t*>(bytes.data());
      // A BMP2 file has a 12-byte core header at offset 14, with its bit count at offset 24; a
      // BMP3 file's info header has it at 28.
      const bool core = wrxdib::Get32(head + 14) == 12;
      EXPECT_EQ(core, std::string(form) == "BMP2");
      EXPECT_EQ(wrxdib::Get16(head + (core ? 24 : 28)), bits);
      const int id = WrxPictureFromFile(hwnd_, name.c_str(), 0, 0);
      ASSERT_GT(id, 0);
      const WrxPictData& p = *w_->fonts[id].pict;
      const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(p.info.data());
      EXPECT_EQ(info->biWidth, 37);
      EXPECT_EQ(std::abs(info->biHeight), 23);
      // Core headers are widened to 40 bytes, and the width in points is 37 pixels × 72 / resX.
      EXPECT_EQ(info->biSize, 40u) << "core headers are widened";
      EXPECT_EQ(p.width, MulDiv(37, 72, w_->resX));
      // Drawn through the display's bitmap: the black bar left, white at the
      // top right, blue at the bottom right.
      ASSERT_NE(p.bitmap.handle, nullptr);
      const int back = Bitmap2DIB(w_, p.bitmap.handle);
      ASSERT_GT(back, 0);
      const std::vector<COLORREF> px = Decode(*w_->fonts[back].pict);
      ASSERT_EQ(px.size(), size_t(37 * 23));
      EXPECT_EQ(px[2 * 37 + 3], RGB(0, 0, 0));
      EXPECT_GT(GetRValue(px[0 * 37 + 30]), 200);
      if (bits > 1) {
        EXPECT_GT(GetBValue(px[22 * 37 + 30]), GetRValue(px[22 * 37 + 30]) + 100);
      }
      // The same file cut short fails and makes no picture.
      const std::string cut = TempDir() + "\\cut.bmp";
      // The last 20 bytes are cut off: the load returns 0, records error 1 and adds no picture.
      WriteFileBytes(cut, bytes.substr(0, bytes.size() - 20));
      const int before = PicturesInUse();
      g_errors.clear();
      EXPECT_EQ(WrxPictureFromFile(hwnd_, cut.c_str(), 0, 0), 0);
      EXPECT_EQ(g_errors, std::vector<int>{1});
      EXPECT_EQ(PicturesInUse(), before);
      DeleteFileA(cut.c_str());
    }
}

TEST_F(WrxPictureTest, ClipboardMetafilePicturesTakeTheirSizeFromTheMappingMode) {
  SetWrxFlags(hwnd_, WRXF_SILENT);
  struct Case {
    const char* what;
    LONG mm, x, y;
    int32_t width, height;  // pixels; 0: no picture
  } cases[] = {
      {"2500 anisotropic units are an inch", MM_ANISOTROPIC, 2500, 1250, w_->resX, w_->resY / 2},
      {"text mode extents are pixels", MM_TEXT, 40, 20, 40, 20},
      {"an isotropic picture has no size", MM_ISOTROPIC, 2500, 2500, 0, 0},
      {"a zero extent", MM_ANISOTROPIC, 0, 2500, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HDC mdc = CreateMetaFileA(nullptr);
    // A 10 × 10 black square fills the whole metafile, so any drawn pixel of the picture should be
    // black.
    SetWindowExtEx(mdc, 10, 10, nullptr);
    HGDIOBJ old = SelectObject(mdc, GetStockObject(BLACK_BRUSH));
    Rectangle(mdc, 0, 0, 10, 10);
    SelectObject(mdc, old);
    HMETAFILE mf = CloseMetaFile(mdc);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    *static_cast<METAFILEPICT*>(GlobalLock(h)) = METAFILEPICT{c.mm, c.x, c.y, mf};
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_METAFILEPICT, h), nullptr);
    CloseClipboard();
    g_errors.clear();
    SetWrxCursorPos(hwnd_, 0, 0, 0);
    const std::string before = LineText(hwnd_, 0);
    CopyFromClipboard(w_, 0);
    const int id = GetCharFont(w_, 0, 0);
    if (!c.width) {
      EXPECT_EQ(LineText(hwnd_, 0), before);
      EXPECT_EQ(g_errors, std::vector<int>{11});
      continue;
    }
    ASSERT_TRUE(w_->fonts[id].style & 128);
    const WrxPictData& p = *w_->fonts[id].pict;
    EXPECT_EQ(w_->fonts[id].kind, 1) << "kept as a metafile";
    // wordA and wordB hold the size in pixels worked out from the mapping mode.
    EXPECT_EQ(p.wordA, c.width);
    EXPECT_EQ(p.wordB, c.height);
    EXPECT_EQ(p.width, MulDiv(c.width, 72, w_->resX));
    // Drawn, its black fills the picture.
    const std::vector<COLORREF> px = RenderPicture(hwnd_, id, c.width, c.height);
    EXPECT_EQ(px[size_t(c.height / 2) * size_t(c.width) + size_t(c.width / 2)], RGB(0, 0, 0));
    EXPECT_TRUE(g_errors.empty());
  }
}

namespace {

// The bits of a metafile drawn by `draw` on a metafile DC.
template <typename Draw>
std::string MetafileBits(Draw draw) {
  HDC mdc = CreateMetaFileA(nullptr);
  draw(mdc);
  HGLOBAL block = MetafileToBlock(CloseMetaFile(mdc));
  std::string bits = BlockBytes(block);
  GlobalFree(block);
  return bits;
}

// A black line one unit wide down the middle of a 100 x 100 space.
std::string LineMetafile() {
  return MetafileBits([](HDC mdc) {
    SetWindowExtEx(mdc, 100, 100, nullptr);
    MoveToEx(mdc, 50, 0, nullptr);
    LineTo(mdc, 50, 100);
  });
}

// A placeable metafile file: its box, its resolution and its body.
std::string PlaceableFile(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch,
                          const std::string& body) {
  std::string head(22, '\0');
  auto* h = reinterpret_cast<uint8_t*>(&head[0]);
  wrxdib::Put32(h, wrxdib::kPlaceableKey);
  wrxdib::Put16(h + 6, uint16_t(left)), wrxdib::Put16(h + 8, uint16_t(top));
  wrxdib::Put16(h + 10, uint16_t(right)), wrxdib::Put16(h + 12, uint16_t(bottom));
  wrxdib::Put16(h + 14, inch);
  return head + body;
}

// Black columns in row `y` of a rendered picture `width` wide.
int BlackColumns(const std::vector<COLORREF>& px, int width, int y) {
  int n = 0;
  for (int x = 0; x < width; ++x) n += GetRValue(px[size_t(y) * size_t(width) + size_t(x)]) < 128;
  return n;
}

}  // namespace

// Metafiles from the clipboard and from files stay metafiles: drawn four
// times their size, a line one unit wide stays one pixel wide, as it does
// on paper.
TEST_F(WrxPictureTest, MetafilePicturesKeepTheirVectorFormWhenScaled) {
  const std::string line = LineMetafile();
  const std::string file = TempDir() + "\\line.wmf";
  // A box of 100 units at resX units to the inch makes the picture 100 pixels wide, the same size
  // as the clipboard case.
  WriteFileBytes(file, PlaceableFile(0, 0, 100, 100, uint16_t(w_->resX), line));
  struct Case {
    const char* what;
    std::function<int()> make;
  } cases[] = {
      {"from the clipboard",
       [&] {
         HGLOBAL block = ToGlobal(line.data(), line.size());
         HMETAFILE mf = MetafileFromBlock(block);
         HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
         *static_cast<METAFILEPICT*>(GlobalLock(h)) = METAFILEPICT{MM_TEXT, 100, 100, mf};
         GlobalUnlock(h);
         const int id = WrxPastePicture(hwnd_, CF_METAFILEPICT, h, 0, 0, 0);
         DeleteMetaFile(mf);
         GlobalFree(h);
         return id;
       }},
      {"from a placeable file", [&] { return WrxMetafileFromFile(hwnd_, file.c_str(), 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int id = c.make();
    ASSERT_GT(id, 0);
    const WrxFont& f = w_->fonts[id];
    EXPECT_EQ(f.kind, 1);
    EXPECT_GT(wrxdib::MetafileBytes(f.pict->image.data(), f.pict->image.size()), 0u) << "its bits are kept";
    EXPECT_TRUE(f.pict->info.empty()) << "no DIB made of it";
    EXPECT_EQ(f.pict->width, MulDiv(100, 72, w_->resX));
    const int size = 400;
    // 400 pixels is four times the picture's 100.
    const std::vector<COLORREF> px = RenderPicture(hwnd_, id, size, size);
    EXPECT_GE(BlackColumns(px, size, size / 2), 1);
    EXPECT_LE(BlackColumns(px, size, size / 2), 2) << "a line, not a stretched bitmap of one";
  }
  EXPECT_TRUE(g_errors.empty());
  DeleteFileA(file.c_str());
}

// A placeable file's box names the space its metafile draws in, wherever
// the box starts.
TEST_F(WrxPictureTest, APlaceableMetafileDrawsInItsBox) {
  const std::string body = MetafileBits([](HDC mdc) {
    HGDIOBJ old = SelectObject(mdc, GetStockObject(BLACK_BRUSH));
    SelectObject(mdc, GetStockObject(NULL_PEN));
    Rectangle(mdc, 100, 50, 151, 101);  // the left half of the box
    SelectObject(mdc, old);
  });
  const std::string file = TempDir() + "\\box.wmf";
  // A box from (100, 50) to (200, 100) at 100 units to the inch is 1 × 0.5 inch, 72 × 36 points.
  // The rectangle's right edge of 151 is excluded, so black covers x 100 to 150, the left half.
  WriteFileBytes(file, PlaceableFile(100, 50, 200, 100, 100, body));  // an inch by half an inch
  const int id = WrxMetafileFromFile(hwnd_, file.c_str(), 0, 0);
  DeleteFileA(file.c_str());
  ASSERT_GT(id, 0);
  EXPECT_EQ(w_->fonts[id].pict->width, 72);
  EXPECT_EQ(w_->fonts[id].pict->height, 36);
  const int width = w_->resX, height = w_->resY / 2;
  const std::vector<COLORREF> px = RenderPicture(hwnd_, id, width, height);
  // Sample points stay 3 pixels away from the middle and the edges so rounding at the boundary
  // cannot change the result.
  for (int y : {2, height / 2, height - 3})
    for (int x : {2, width / 2 - 3, width / 2 + 3, width - 3}) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(px[size_t(y) * size_t(width) + size_t(x)], x < width / 2 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    }
}

// On a display a picture of 16 colours or fewer, or of true colour, is drawn
// from its device bitmap; one of more colours, or with an own palette, from
// its DIB through a palette. The DIB's bits are wiped after the device
// bitmap was made: what is drawn shows which form was used.
TEST_F(WrxPictureTest, ADisplayDrawsFromTheDeviceBitmapOrThroughAPalette) {
  const int width = 6, height = 4;
  struct Case {
    int bits, depth;  // depth 0: the display's own
    bool fromBitmap;
  } cases[] = {{1, 0, true}, {4, 0, true}, {8, 0, false}, {24, 0, true}, {24, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits at depth " + std::to_string(c.depth));
    // The depth hook is used only while the picture is made; it is reset before drawing so the
    // real display does the drawing.
    g_wrxPictureHooks = kDefaultWrxPictureHooks;
    if (c.depth) g_depth = c.depth, g_wrxPictureHooks.displayBits = TestDepth;
    const int id = Extract(MakePacked(c.bits, width, height, false));
    ASSERT_GT(id, 0);
    WrxPictData& p = *w_->fonts[id].pict;
    EXPECT_EQ(!p.palette.empty(), c.depth == 8);
    // After the wipe, a picture drawn from its DIB shows index 0's colour everywhere, or black for
    // true colour, while one drawn from its device bitmap keeps the original colours.
    std::fill(p.image.begin(), p.image.end(), uint8_t(0));
    g_wrxPictureHooks = kDefaultWrxPictureHooks;
    const std::vector<COLORREF> px = RenderPicture(hwnd_, id, width, height);
    std::vector<COLORREF> original, wiped;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        original.push_back(Expected(c.bits, x, y));
        wiped.push_back(c.bits <= 8 ? Expected(c.bits, 0, 0) : RGB(0, 0, 0));
      }
    EXPECT_EQ(px, c.fromBitmap ? original : wiped);
  }
}

// Without a name each picture function asks for its kind of file with its
// own dialog; a cancelled dialog makes no picture.
TEST_F(WrxPictureTest, WithoutANameThePictureFunctionsAskWithTheirOwnDialogs) {
  const std::string dir = TempDir();
  const std::vector<uint8_t> packed = MakePacked(24, 8, 4, false);
  // A 14-byte BMP file header: "BM", the file size at offset 2 and the offset of the bits at 10.
  // That offset is 14 + 40 because a 24-bit picture has no table.
  std::string bmp(14, '\0');
  bmp[0] = 'B', bmp[1] = 'M';
  wrxdib::Put32(reinterpret_cast<uint8_t*>(&bmp[2]), uint32_t(14 + packed.size()));
  wrxdib::Put32(reinterpret_cast<uint8_t*>(&bmp[10]), 14 + 40);
  bmp.append(packed.begin(), packed.end());
  WriteFileBytes(dir + "\\asked.bmp", bmp);
  WriteFileBytes(dir + "\\asked.wmf", PlaceableFile(0, 0, 100, 100, 100, LineMetafile()));
  struct Case {
    int (*function)(HWND, const char*, int, int);
    const char* file;
    const char* filter;
    int kind;
  } cases[] = {{WrxPictureFromFile, "\\asked.bmp", "Bitmap Files(*.BMP)", 0},
               {WrxMetafileFromFile, "\\asked.wmf", "Windows Metafiles(*.WMF)", 1}};
  // Control ids of the file dialog's name combo, name edit and file type list; the name goes into
  // the combo when the dialog has one and into the edit otherwise.
  constexpr int kNameCombo = 0x47c, kNameEdit = 0x480, kTypeList = 0x470;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    std::string shown;
    const std::string path = dir + c.file;
    testwin::DriveNextDialog([&](HWND d) {
      char text[128] = "";
      GetDlgItemTextA(d, kTypeList, text, sizeof text);
      shown = text;
      SetDlgItemTextA(d, GetDlgItem(d, kNameCombo) ? kNameCombo : kNameEdit, path.c_str());
      PostMessageA(d, WM_COMMAND, IDOK, 0);
    });
    SetWrxCursorPos(hwnd_, 0, 0, 0);
    testwin::StartDialogDriver();
    // A null name opens the dialog, and the last argument of 1 inserts the picture at the cursor.
    const int id = c.function(hwnd_, nullptr, 0, 1);
    testwin::ClearDialogDrivers();
    EXPECT_EQ(shown, c.filter);
    ASSERT_GT(id, 0);
    EXPECT_EQ(w_->fonts[id].kind, c.kind);
    EXPECT_EQ(GetCharFont(w_, 0, 0), id) << "inserted at the cursor";
    bool cancelled = false;
    testwin::DriveNextDialog([&](HWND d) {
      cancelled = true;
      PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    testwin::StartDialogDriver();
    // An empty name opens the dialog as well, and cancelling it returns -1.
    EXPECT_EQ(c.function(hwnd_, "", 0, 1), -1);
    testwin::ClearDialogDrivers();
    EXPECT_TRUE(cancelled);
  }
  EXPECT_TRUE(g_errors.empty());
}

// A metafile picture goes into RTF as its own bits, in its own space, and
// comes back the same picture: one drawn isotropically stays so.
TEST_F(WrxPictureTest, MetafilePicturesTravelThroughRtfAsThemselves) {
  const std::string line = LineMetafile();
  std::string hex;
  // Each byte becomes two lowercase hex digits, the form a \pict group carries its bits in.
  for (unsigned char b : line) {
    char two[3];
    snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  struct Case {
    const char* what;
    std::string words;
    int kind;
    const char* written;
  } cases[] = {
      {"anisotropic", "\\wmetafile8\\picw2604\\pich2604\\picwgoal1440\\pichgoal1440", 1,
       "\\wmetafile8\\picw2604\\pich2604\\picwgoal1440\\pichgoal1440"},
      {"isotropic", "\\wmetafile7\\picw100\\pich100\\picwgoal720\\pichgoal720", 3,
       "\\wmetafile7\\picw100\\pich100\\picwgoal720\\pichgoal720"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND hwnd = CreateFromText("{\\rtf1 a{\\pict" + c.words + " " + hex + "}b\\par}", WRX_WORDWRAP);
    ASSERT_NE(hwnd, nullptr);
    windows_.push_back(hwnd);
    WrxWindow* w = GetWrxWindow(hwnd);
    // The picture sits between 'a' and 'b', so it is column 1.
    const int id = GetCharFont(w, 0, 1);
    ASSERT_TRUE(w->fonts[id].style & 128);
    EXPECT_EQ(w->fonts[id].kind, c.kind);
    EXPECT_EQ(std::string(w->fonts[id].pict->image.begin(), w->fonts[id].pict->image.end()), line);
    std::string rtf;
    ASSERT_TRUE(RtfDocumentBytes(w, 0, rtf));
    EXPECT_NE(rtf.find(c.written), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(hex), std::string::npos) << "its own bits";
    HWND back = CreateFromText(rtf, WRX_WORDWRAP);
    ASSERT_NE(back, nullptr);
    windows_.push_back(back);
    WrxWindow* b = GetWrxWindow(back);
    const WrxFont& f = b->fonts[GetCharFont(b, 0, 1)];
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.pict->wordA, w->fonts[id].pict->wordA);
    EXPECT_EQ(f.pict->width, w->fonts[id].pict->width);
  }
  EXPECT_TRUE(g_errors.empty());
}

// Saved in the control's own format a metafile picture keeps its bits and
// space, and the document read back draws it.
TEST_F(WrxPictureTest, AMetafilePictureIsSavedInTheNativeFormatAsItsBits) {
  const std::string line = LineMetafile();
  HGLOBAL block = ToGlobal(line.data(), line.size());
  HMETAFILE mf = MetafileFromBlock(block);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  *static_cast<METAFILEPICT*>(GlobalLock(h)) = METAFILEPICT{MM_TEXT, 100, 100, mf};
  GlobalUnlock(h);
  SetWrxCursorPos(hwnd_, 0, 0, 0);
  // Extents of 100 by 100 in MM_TEXT give a wordA of 100, which the reloaded picture must keep.
  const int id = WrxPastePicture(hwnd_, CF_METAFILEPICT, h, 0, 0, 1);
  DeleteMetaFile(mf);
  GlobalFree(h);
  ASSERT_GT(id, 0);
  // saveType 0 saves in the control's own format, and BufferBytes then gives the saved bytes.
  w_->arg.saveType = 0;
  ASSERT_EQ(WrxSave(w_, nullptr), 1);
  HWND back = CreateFromText(BufferBytes(hwnd_));
  ASSERT_NE(back, nullptr);
  windows_.push_back(back);
  WrxWindow* b = GetWrxWindow(back);
  const int again = GetCharFont(b, 0, 0);
  ASSERT_TRUE(b->fonts[again].style & 128);
  EXPECT_EQ(b->fonts[again].kind, 1);
  EXPECT_EQ(std::string(b->fonts[again].pict->image.begin(), b->fonts[again].pict->image.end()), line);
  EXPECT_EQ(b->fonts[again].pict->wordA, 100);
  // Drawn at twice its size, the line stays one or two columns wide.
  const std::vector<COLORREF> px = RenderPicture(back, again, 200, 200);
  EXPECT_GE(BlackColumns(px, 200, 100), 1);
  EXPECT_LE(BlackColumns(px, 200, 100), 2);
  EXPECT_TRUE(g_errors.empty());
}

namespace {

// The palettes the pictures selected: whether each went to the background.
std::vector<BOOL> g_selected;
// Palette hook that logs the background flag of each selection, then selects the palette as usual.
HPALETTE RecordSelect(HDC dc, HPALETTE palette, BOOL background) {
  g_selected.push_back(background);
  return SelectPalette(dc, palette, background);
}

}  // namespace

// When the display's colours change hands, a window with pictures of many
// colours draws them again: the first full repaint realises their palette in
// the foreground while the window has the focus, in the background else;
// its own realising is no change to answer.
TEST_F(WrxPictureTest, APaletteChangeRepaintsWithThePaletteInFrontOnlyWithTheFocus) {
  WrxArgList a = HiddenArgs(WRX_WORDWRAP);
  // A visible popup, so the window can paint and take the focus.
  a.style = WS_POPUP | WS_VISIBLE | WRX_WORDWRAP;
  a.x = 0, a.y = 0, a.width = 300, a.height = 200;
  SetArgsText(a, "picture \r\n");
  HWND hwnd = CreateWrxWindow(&a);
  ASSERT_NE(hwnd, nullptr);
  windows_.push_back(hwnd);
  const std::vector<uint8_t> packed = MakePacked(8, 20, 20, false);
  HGLOBAL h = ToGlobal(packed.data(), packed.size());
  ASSERT_EQ(SetWrxCursorPos(hwnd, 0, 0, 0), 1);
  // An 8-bit picture has 256 colours, so the window draws it through a palette.
  ASSERT_GT(WrxPastePicture(hwnd, CF_DIB, h, 0, 0, 1), 0);
  GlobalFree(h);
  g_wrxPictureHooks.selectPalette = RecordSelect;
  HWND other = HostWindow();
  struct Case {
    const char* name;
    UINT msg;
    bool fromItself;  // WM_PALETTECHANGED after the window's own realising
    bool focus;
    bool repaints;
    BOOL firstBackground;  // of the first paint after it
  };
  const Case cases[] = {
      {"a new palette asked for with the focus", WM_QUERYNEWPALETTE, false, true, true, FALSE},
      {"another window's palette, with the focus", WM_PALETTECHANGED, false, true, true, FALSE},
      {"another window's palette, without the focus", WM_PALETTECHANGED, false, false, true, TRUE},
      {"its own palette", WM_PALETTECHANGED, true, true, false, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFocus(c.focus ? hwnd : nullptr);
    // Clearing any pending paint makes GetUpdateRect report only what the message itself
    // invalidated.
    ValidateRect(hwnd, nullptr);
    // The wParam of WM_PALETTECHANGED names the window that realised its palette; naming this
    // window must not lead to a repaint.
    SendMessageA(hwnd, c.msg, WPARAM(c.fromItself ? hwnd : other), 0);
    RECT update{};
    EXPECT_EQ(GetUpdateRect(hwnd, &update, FALSE) != 0, c.repaints);
    if (!c.repaints) continue;
    g_selected.clear();
    UpdateWindow(hwnd);
    ASSERT_FALSE(g_selected.empty()) << "the picture drawn through its palette";
    // Only the first full paint after the message follows the focus: foreground with it,
    // background without it.
    EXPECT_EQ(g_selected.front(), c.firstBackground);
    // The next repaint leaves the colours to whoever has them.
    g_selected.clear();
    // Any later repaint selects the palette in the background.
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    ASSERT_FALSE(g_selected.empty());
    EXPECT_EQ(g_selected.front(), TRUE);
  }
  SetFocus(nullptr);
}
