/*
 * Reads device-independent bitmaps, either packed in memory or inside a BMP file, into a Dib that
 * keeps a rebuilt info-style header with its colour table in `info` and the pixel bytes in `bits`.
 * PackDib joins those two back together. ParseHeader serves both readers and reports where the
 * colour table ends and how many pixel bytes must follow. Metafile helpers read a placeable
 * header, check a metafile's declared size and prepend window origin and extent records. A palette
 * builder picks the most frequent coarse colours of 24-bit pixels.
 */
#include "wrx/wrx_dib.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace wrxdib {

namespace {

// Larger pictures than this are refused before any allocation: no screen
// shows them and their sizes would only come from a lying header.
constexpr int32_t kMaxSide = 32768;
// Pixel data larger than 256 MiB is refused as well.
constexpr size_t kMaxBits = size_t(256) << 20;

// The header part: fills out.info and the geometry, and the offset just past
// the colour table in `tableEnd`.
int ParseHeader(const uint8_t* data, size_t size, size_t& tableEnd, size_t& bitsNeeded, Dib& out) {
  if (size < 4) return kDibTruncated;
  const uint32_t hs = Get32(data);
  out.info.clear();
  // A core header has 16-bit sizes, no compression and three-byte colour entries. It is rebuilt as
  // an info header, and each colour is widened to four bytes whose fourth byte stays zero.
  if (hs == kCoreHeaderSize) {
    if (size < kCoreHeaderSize) return kDibTruncated;
    const int32_t width = Get16(data + 4), height = Get16(data + 6);
    const int bits = Get16(data + 10);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return kDibBadHeader;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return kDibBadHeader;
    // For example, 8 bits gives 256 colours, so the table ends 768 bytes after the core header.
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    tableEnd = kCoreHeaderSize + 3 * size_t(colours);
    if (tableEnd > size) return kDibTruncated;
    out.info.assign(kInfoHeaderSize + 4 * size_t(colours), 0);
    uint8_t* h = out.info.data();
    Put32(h, kInfoHeaderSize);
    Put32(h + 4, uint32_t(width));
    Put32(h + 8, uint32_t(height));
    Put16(h + 12, 1);
    Put16(h + 14, uint16_t(bits));
    Put32(h + 32, colours);
    for (uint32_t c = 0; c < colours; ++c) memcpy(h + kInfoHeaderSize + 4 * c, data + kCoreHeaderSize + 3 * c, 3);
    out.width = width, out.height = height, out.bitCount = bits;
    // For example, width 10 at 24 bits is 30 bytes, padded to 32 per row, so 5 rows need 160
    // bytes.
    bitsNeeded = RowBytes(width, bits) * size_t(height);
    return bitsNeeded ? kDibOk : kDibBadHeader;
  }
  if (hs < kInfoHeaderSize || hs > 1024) return kDibBadHeader;
  if (size < hs) return kDibTruncated;
  const int32_t width = int32_t(Get32(data + 4));
  const int32_t rawHeight = int32_t(Get32(data + 8));
  const int bits = Get16(data + 14);
  const uint32_t compression = Get32(data + 16);
  const uint32_t sizeImage = Get32(data + 20);
  uint32_t clrUsed = Get32(data + 32);
  if (width <= 0 || width > kMaxSide || rawHeight == 0 || rawHeight < -kMaxSide || rawHeight > kMaxSide)
    return kDibBadHeader;
  // A negative height marks top-down rows. Only `out.height` is made positive; the copied header
  // keeps the sign.
  const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return kDibBadHeader;
  }
  const bool rle = compression == 1 || compression == 2;
  // RLE8 needs 8 bits, RLE4 needs 4 bits and bitfields need 16 or 32 bits. RLE images may not be
  // top-down.
  if (compression > 3 || (compression == 1 && bits != 8) || (compression == 2 && bits != 4) ||
      (compression == 3 && bits != 16 && bits != 32) || (rle && rawHeight < 0))
    return kDibBadHeader;
  if (bits <= 8 && clrUsed > (1u << bits)) return kDibBadHeader;
  if (clrUsed > 256) return kDibBadHeader;
  const uint32_t colours = ColourCount(bits, clrUsed);
  const bool masks = compression == 3;
  size_t at = hs;
  // With a plain info header, bitfields put three four-byte masks after the header. Larger headers
  // already hold them at the same offset, so the copy below works for both.
  if (masks && hs == kInfoHeaderSize) {
    if (size < at + 12) return kDibTruncated;
    at += 12;
  }
  tableEnd = at + 4 * size_t(colours);
  if (tableEnd > size) return kDibTruncated;
  out.info.assign(kInfoHeaderSize + (masks ? 12 : 0) + 4 * size_t(colours), 0);
  uint8_t* h = out.info.data();
  memcpy(h, data, kInfoHeaderSize);
  // Fields past the info header size are dropped, and the colour count is rewritten to the number
  // actually kept.
  Put32(h, kInfoHeaderSize);
  Put32(h + 32, colours);
  if (masks) memcpy(h + kInfoHeaderSize, data + kInfoHeaderSize, 12);
  if (colours) memcpy(h + kInfoHeaderSize + (masks ? 12 : 0), data + at, 4 * size_t(colours));
  out.width = width, out.height = height, out.bitCount = bits;
  // Compressed rows have no fixed size, so the header's image size is trusted. A zero value fails
  // the final check.
  if (rle) {
    bitsNeeded = sizeImage;
  } else {
    bitsNeeded = RowBytes(width, bits) * size_t(height);
    // The stored image size is replaced with the computed one, so the rebuilt header matches
    // `bits`.
    Put32(h + 20, uint32_t(bitsNeeded));
  }
  return bitsNeeded && bitsNeeded <= kMaxBits ? kDibOk : kDibBadHeader;
}

}  // namespace

size_t RowBytes(int32_t width, int bitCount) {
  if (width <= 0 || bitCount <= 0 || width > kMaxSide) return 0;
  // Rows are padded to whole 32-bit words; width 1 at 1 bit still takes 4 bytes.
  return ((size_t(width) * size_t(bitCount) + 31) / 32) * 4;
}

uint32_t ColourCount(int bitCount, uint32_t clrUsed) {
  // A nonzero count is used as given; otherwise 8 bits or fewer get the full table and deeper
  // formats get none.
  if (clrUsed) return clrUsed;
  return bitCount <= 8 ? 1u << bitCount : 0;
}

int ParsePackedDib(const uint8_t* data, size_t size, Dib& out) {
  size_t tableEnd = 0, need = 0;
  const int rc = ParseHeader(data, size, tableEnd, need, out);
  if (rc != kDibOk) return rc;
  // ParseHeader already ensured tableEnd <= size, so this subtraction cannot wrap.
  if (size - tableEnd < need) return kDibTruncated;
  out.bits.assign(data + tableEnd, data + tableEnd + need);
  return kDibOk;
}

int ParseBmpFile(const uint8_t* data, size_t size, Dib& out) {
  if (size < kFileHeaderSize) return kDibTruncated;
  if (data[0] != 'B' || data[1] != 'M') return kDibNotBmp;
  const uint32_t offset = Get32(data + 10);
  size_t tableEnd = 0, need = 0;
  const int rc = ParseHeader(data + kFileHeaderSize, size - kFileHeaderSize, tableEnd, need, out);
  if (rc != kDibOk) return rc;
  // The pixel offset must lie past the file header, the info header and the table, and inside the
  // buffer.
  if (offset < kFileHeaderSize + tableEnd || offset >= size) return kDibBadOffset;
  if (size - offset < need) return kDibTruncated;
  out.bits.assign(data + offset, data + offset + need);
  return kDibOk;
}

std::vector<uint8_t> PackDib(const Dib& dib) {
  std::vector<uint8_t> packed(dib.info);
  packed.insert(packed.end(), dib.bits.begin(), dib.bits.end());
  return packed;
}

bool ParsePlaceable(const uint8_t* data, size_t size, Placeable& out) {
  // The rectangle fields are signed 16-bit values. `out` is filled even when the rectangle is
  // empty or inverted, or the units are zero, and false is returned.
  if (size < kPlaceableSize || Get32(data) != kPlaceableKey) return false;
  out.left = int16_t(Get16(data + 6));
  out.top = int16_t(Get16(data + 8));
  out.right = int16_t(Get16(data + 10));
  out.bottom = int16_t(Get16(data + 12));
  out.unitsPerInch = Get16(data + 14);
  return out.right > out.left && out.bottom > out.top && out.unitsPerInch > 0;
}

size_t MetafileBytes(const uint8_t* data, size_t size) {
  if (size < 18) return 0;
  const uint16_t type = Get16(data), headerWords = Get16(data + 2);
  // The size field counts 16-bit words, so it is doubled to give bytes.
  const size_t bytes = size_t(Get32(data + 6)) * 2;
  // Zero means the data is not a usable metafile.
  if ((type != 1 && type != 2) || headerWords != 9 || bytes < 18 || bytes > size) return 0;
  return bytes;
}

std::vector<uint8_t> WithWindowSpace(const uint8_t* data, size_t size, int16_t left, int16_t top, int16_t width,
                                     int16_t height) {
  const size_t bytes = MetafileBytes(data, size);
  std::vector<uint8_t> out;
  if (!bytes) return out;
  constexpr size_t kHeader = 18, kRecord = 10;
  out.reserve(bytes + 2 * kRecord);
  // The 18-byte header is copied first, then the two new records, then every original record.
  out.assign(data, data + kHeader);
  // Each record: its size in words, its function, then its two values in
  // reverse order (y first).
  auto record = [&out](uint16_t function, int16_t x, int16_t y) {
    uint8_t r[kRecord];
    // Each new record is 5 words long: a 32-bit size, the function and two values.
    Put32(r, kRecord / 2);
    Put16(r + 4, function);
    Put16(r + 6, uint16_t(y));
    Put16(r + 8, uint16_t(x));
    out.insert(out.end(), r, r + kRecord);
  };
  record(0x020B, left, top);     // window origin
  record(0x020C, width, height);  // window extent
  out.insert(out.end(), data + kHeader, data + bytes);
  // The total size in words grows by 10 for the two added records.
  Put32(out.data() + 6, uint32_t(out.size() / 2));
  // The header field at offset 12 is raised when it is below 5 words, so the added 5-word records
  // fit within it.
  if (Get32(out.data() + 12) < kRecord / 2) Put32(out.data() + 12, kRecord / 2);
  return out;
}

std::vector<PaletteEntry> BuildOwnPalette(const uint8_t* bits, size_t size, int32_t width, int32_t height) {
  std::vector<PaletteEntry> table;
  const size_t stride = RowBytes(width, 24);
  // An empty table is returned when the buffer holds fewer than `height` padded rows.
  if (!bits || width <= 0 || height <= 0 || !stride || size / stride < size_t(height)) return table;
  table.reserve(kOwnPaletteEntries);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bits + size_t(y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* px = row + size_t(x) * 3;
      // Keeping the top four bits of each channel merges near colours; 0x3A and 0x37 both become
      // 0x30.
      const uint8_t blue = px[0] & 0xF0, green = px[1] & 0xF0, red = px[2] & 0xF0;
      size_t found = table.size(), least = 0;
      for (size_t i = 0; i < table.size(); ++i) {
        const PaletteEntry& e = table[i];
        if (e.red == red && e.green == green && e.blue == blue) {
          found = i;
          break;
        }
        // When the table is full and no entry matches, the whole table has been scanned, so
        // `least` is the least-used entry.
        if (e.uses < table[least].uses) least = i;
      }
      if (found == table.size()) {
        const PaletteEntry fresh{red, green, blue, 0, 0};
        if (table.size() < kOwnPaletteEntries)
          table.push_back(fresh);
        else
          found = least, table[least] = fresh;
      }
      ++table[found].uses;
      std::swap(table[found], table[0]);  // the colour just seen is looked at first next time
    }
  }
  // The final sort puts the most used colours first.
  for (size_t i = 0; i < table.size(); ++i)
    for (size_t j = i + 1; j < table.size(); ++j)
      if (table[j].uses > table[i].uses) std::swap(table[i], table[j]);
  return table;
}

}  // namespace wrxdib
