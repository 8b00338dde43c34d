// A GIF converter of our own: "gif2bmp [-nothing|-fail|-gate FILE] in.gif
// out.bmp" writes the first image of the GIF as an 8-bit bitmap. Told so, it
// writes nothing and ends well (-nothing) or ends with code 3 (-fail); with
// -gate it is a slow converter that starts only once FILE exists (at most a
// minute), so a test can act while the program waits for it. Exit code 1
// for a file it cannot read or decode, 2 for one it cannot write.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

// Reads little-endian values from the buffer. A read past the end gives 0 and clears ok instead of
// stopping, so a caller can make several reads and then check ok once.
struct Reader {
  const unsigned char* p;
  size_t size, at;
  bool ok = true;
  unsigned Byte() {
    if (at >= size) {
      ok = false;
      return 0;
    }
    return p[at++];
  }
  unsigned Word() {
    // The low byte is read in a statement of its own because the order in which the operands of |
    // are evaluated is unspecified. For example, bytes 0x40 0x01 give 0x0140, which is 320.
    unsigned lo = Byte();
    return lo | (Byte() << 8);
  }
};

struct Image {
  unsigned width = 0, height = 0;
  // Zeroed here, so any entry that a smaller colour table does not cover stays black.
  unsigned char palette[256][3] = {};
  std::vector<unsigned char> pixels;
};

void ReadTable(Reader& r, unsigned char (*table)[3], unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) table[i][c] = static_cast<unsigned char>(r.Byte());
}

// The image's LZW data, its sub-blocks joined.
std::vector<unsigned char> SubBlocks(Reader& r) {
  std::vector<unsigned char> data;
  // A zero-length sub-block ends the data. A read past the end also stops the loop, because ok
  // goes false.
  for (unsigned n = r.Byte(); n && r.ok; n = r.Byte())
    for (unsigned i = 0; i < n; ++i) data.push_back(static_cast<unsigned char>(r.Byte()));
  return data;
}

// Decodes variable-width LZW codes packed least significant bit first. The result is cut or padded
// to exactly want bytes. It returns false only for a code size outside 2..8 or an impossible code.
bool Decode(const std::vector<unsigned char>& data, unsigned minSize, std::vector<unsigned char>& out, size_t want) {
  if (minSize < 2 || minSize > 8) return false;
  // For example, minSize 8 gives clear 256, end 257, first free code 258, and codes that start at
  // 9 bits.
  const unsigned clear = 1u << minSize, end = clear + 1;
  unsigned short prefix[4096];
  unsigned char suffix[4096];
  unsigned char stack[4097];
  for (unsigned i = 0; i < clear; ++i) suffix[i] = static_cast<unsigned char>(i);
  unsigned codeSize = minSize + 1, next = end + 1;
  int old = -1;
  unsigned char first = 0;
  size_t bit = 0;
  while (out.size() < want) {
    // When the bits run out, decoding stops quietly and the missing pixels are padded below.
    if (bit + codeSize > data.size() * 8) break;
    unsigned code = 0;
    for (unsigned i = 0; i < codeSize; ++i, ++bit) code |= ((data[bit >> 3] >> (bit & 7)) & 1u) << i;
    if (code == clear) {
      codeSize = minSize + 1;
      next = end + 1;
      old = -1;
      continue;
    }
    if (code == end) break;
    // The first code after a clear must be a literal, since there is no previous string yet.
    if (old < 0) {
      if (code >= clear) return false;
      out.push_back(suffix[code]);
      first = suffix[code];
      old = static_cast<int>(code);
      continue;
    }
    if (code > next) return false;
    unsigned in = code, depth = 0;
    // A code equal to next names the entry that is still being defined: the previous string
    // followed by its own first byte.
    if (code == next) {
      stack[depth++] = first;
      code = static_cast<unsigned>(old);
    }
    // Walks the prefix chain and stacks the bytes in reverse order. The depth bound stops a
    // corrupt, looping chain.
    while (code >= clear) {
      if (depth >= 4096) return false;
      stack[depth++] = suffix[code];
      code = prefix[code];
    }
    first = suffix[code];
    stack[depth++] = first;
    while (depth) out.push_back(stack[--depth]);
    if (next < 4096) {
      prefix[next] = static_cast<unsigned short>(old);
      suffix[next] = first;
      ++next;
      // The code width grows when next reaches 2^codeSize, for example at 512 with 9-bit codes,
      // and stops at 12 bits. Once 4096 entries exist, no more are added until a clear code.
      if (next == (1u << codeSize) && codeSize < 12) ++codeSize;
    }
    old = static_cast<int>(in);
  }
  out.resize(want, 0);
  return true;
}

bool ReadGif(const std::vector<unsigned char>& file, Image& image) {
  Reader r{file.data(), file.size(), 0};
  // 13 bytes are the 6-byte signature plus the 7-byte screen descriptor.
  if (file.size() < 13 || memcmp(file.data(), "GIF8", 4) != 0) return false;
  r.at = 6;
  r.Word();
  r.Word();
  unsigned flags = r.Byte();
  r.Byte();
  r.Byte();
  // The table holds 2 << n entries, so n = 7 gives 256.
  if (flags & 0x80) ReadTable(r, image.palette, 2u << (flags & 7));
  while (r.ok) {
    unsigned kind = r.Byte();
    if (kind == 0x21) {
      r.Byte();
      SubBlocks(r);
    } else if (kind == 0x2C) {
      r.Word();
      r.Word();
      image.width = r.Word();
      image.height = r.Word();
      unsigned local = r.Byte();
      // A local table overwrites the global entries in the same palette array.
      if (local & 0x80) ReadTable(r, image.palette, 2u << (local & 7));
      unsigned minSize = r.Byte();
      std::vector<unsigned char> data = SubBlocks(r);
      // The 16384 bound keeps width * height at or below 2^28.
      if (!r.ok || !image.width || !image.height || image.width > 16384 || image.height > 16384) return false;
      std::vector<unsigned char> rows;
      if (!Decode(data, minSize, rows, size_t(image.width) * image.height)) return false;
      if (local & 0x40) {  // interlaced: rows come in four passes
        image.pixels.resize(rows.size());
        // Pass 0 takes every 8th row from row 0, then every 8th from row 4, every 4th from row 2,
        // and every 2nd from row 1. For height 5 the stored rows come in the order 0, 4, 2, 1, 3.
        static const unsigned start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        size_t from = 0;
        for (int pass = 0; pass < 4; ++pass)
          for (unsigned y = start[pass]; y < image.height; y += step[pass], from += image.width)
            memcpy(&image.pixels[size_t(y) * image.width], &rows[from], image.width);
      } else {
        image.pixels.swap(rows);
      }
      return true;
    } else {
      // The trailer, or any unknown block, reached before an image means failure.
      return false;
    }
  }
  return false;
}

void Put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(v & 255);
  b.push_back((v >> 8) & 255);
}
void Put32(std::vector<unsigned char>& b, unsigned long v) {
  Put16(b, v & 0xFFFF);
  Put16(b, (v >> 16) & 0xFFFF);
}

bool WriteBmp(const char* path, const Image& image) {
  // Each BMP row is padded to a multiple of 4 bytes, so width 5 gives a stride of 8.
  const unsigned stride = (image.width + 3) & ~3u;
  // The pixel bits start after the 14-byte file header, the 40-byte info header and the 256
  // four-byte palette entries.
  const unsigned long bits = 14 + 40 + 1024;
  const unsigned long size = bits + static_cast<unsigned long>(stride) * image.height;
  std::vector<unsigned char> b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, size);
  Put32(b, 0);
  Put32(b, bits);
  Put32(b, 40);
  Put32(b, image.width);
  // A positive height means rows are stored bottom-up, which is why the loop below starts at the
  // last row.
  Put32(b, image.height);
  Put16(b, 1);
  Put16(b, 8);
  Put32(b, 0);
  Put32(b, static_cast<unsigned long>(stride) * image.height);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 256);
  Put32(b, 0);
  for (int i = 0; i < 256; ++i) {
    // Palette entries are written as blue, green, red, then a zero byte.
    b.push_back(image.palette[i][2]);
    b.push_back(image.palette[i][1]);
    b.push_back(image.palette[i][0]);
    b.push_back(0);
  }
  for (unsigned y = image.height; y-- > 0;) {
    b.insert(b.end(), image.pixels.begin() + size_t(y) * image.width, image.pixels.begin() + size_t(y + 1) * image.width);
    b.resize(b.size() + (stride - image.width), 0);
  }
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
  // The result of fclose counts too, so a failure while flushing buffered data is reported.
  return fclose(f) == 0 && ok;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int argc = __argc;
  char** argv = __argv;
  int at = 1;
  // Only the first argument is checked for a flag.
  if (at < argc && strcmp(argv[at], "-nothing") == 0) return 0;
  if (at < argc && strcmp(argv[at], "-fail") == 0) return 3;
  if (at + 1 < argc && strcmp(argv[at], "-gate") == 0) {
    // Polls every 50 ms for at most 60000 ms, then goes on whether or not the file has appeared.
    for (int waited = 0; waited < 60000 && GetFileAttributesA(argv[at + 1]) == INVALID_FILE_ATTRIBUTES; waited += 50)
      Sleep(50);
    at += 2;
  }
  if (argc - at != 2) return 1;
  FILE* f = fopen(argv[at], "rb");
  if (!f) return 1;
  std::vector<unsigned char> file;
  unsigned char block[8192];
  // Reading stops once 64 MiB are held. The last block may take the total slightly past that.
  for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0 && file.size() < (64u << 20);)
    file.insert(file.end(), block, block + n);
  fclose(f);
  Image image;
  if (!ReadGif(file, image)) return 1;
  return WriteBmp(argv[at + 1], image) ? 0 : 2;
}
