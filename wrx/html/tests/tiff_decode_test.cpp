// The TIFF decoder against the distribution's TIFF tools: pictures made at
// test time in every compression and byte order, compared pixel for pixel;
// and small hand-built files for what the tools never write.
#include "wrx/html/tiff_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "wrx/html/tests/picture_tools.h"

namespace {

using pictest::Rgb;

// The two-argument call leaves TifDecode's maxDibBytes at its default.
html::DecodedPicture Decode(const std::string& bytes) {
  return html::TifDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The reference pixels of a TIFF: the library's RGBA conversion, read back
// as a PPM by the imaging module.
Rgb Reference(const testfs::TempDir& dir, const std::string& name) {
  // The library converts the file under test into rgba.tif, and Python writes that as an RGB PPM
  // for FromPnm. Both steps use EXPECT, so a missing tool still lets the test reach the comparison
  // and fail there.
  EXPECT_TRUE(pictest::Run("tiff2rgba -c none " + dir.Path(name) + " " + dir.Path("rgba.tif")))
      << "the TIFF tools (package libtiff-tools) must be installed";
  EXPECT_TRUE(
      pictest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                   "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2], 'PPM')\" " +
                   dir.Path("rgba.tif") + " " + dir.Path("ref.ppm")))
      << "the imaging module (package python3-pil) must be installed";
  Rgb out;
  EXPECT_TRUE(pictest::FromPnm(dir.Read("ref.ppm"), out));
  return out;
}

// Writes the test picture as an uncompressed TIFF in the imaging module's
// mode: "RGB", "L" (grey), "P" (palette) or "1" (bilevel); extra is passed to
// its save call.
void MakeSource(const testfs::TempDir& dir, const std::string& mode, const std::string& name,
                const std::string& extra = "", uint32_t width = 45) {
  // The source is the test picture at the given width and 29 rows high. Without `extra`, the TIFF
  // the imaging module saves is uncompressed.
  ASSERT_TRUE(dir.Write("src.ppm", pictest::ToPnm(pictest::TestPicture(width, 29, false), false)));
  // Palette mode quantizes to 16 colours instead of converting. `extra` is spliced into the save
  // call's argument list, so it must begin with a comma.
  ASSERT_TRUE(
      pictest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = "
                   "Image.open(sys.argv[1]); im = im.quantize(16) if sys.argv[3] == 'P' else "
                   "im.convert(sys.argv[3]); im.save(sys.argv[2]" +
                   extra + ")\" " + dir.Path("src.ppm") + " " + dir.Path(name) + " " + mode));
}

TEST(TiffDecodeTest, MatchesTheLibraryInEveryCompressionAndByteOrder) {
  testfs::TempDir dir("tiff");
  // These are tiffcp options: -c sets the compression, -B and -L pick big- or little-endian
  // output, and -r sets rows per strip. Several strips exercise DecodeStrips' per-strip restart,
  // and the -B copies exercise the big-endian reads of U16 and U32.
  const char* copies[] = {"-c none",         "-c packbits",         "-c lzw",         "-c lzw -r 3",
                          "-c none -B -r 4", "-c packbits -L -r 5", "-c lzw -B -r 7", "-c packbits -B"};
  // The four modes reach TifReadImageGroup's 24-bit RGB branch, the 8-bit grey ramp, the ColorMap
  // palette and 1-bit pixels.
  for (const char* mode : {"RGB", "L", "P", "1"}) {
    MakeSource(dir, mode, "src.tif");
    for (const char* copy : copies) {
      SCOPED_TRACE(std::string(mode) + " " + copy);
      ASSERT_TRUE(pictest::Run(std::string("tiffcp ") + copy + " " + dir.Path("src.tif") + " " + dir.Path("a.tif")));
      const html::DecodedPicture got = Decode(dir.Read("a.tif"));
      EXPECT_EQ(got.errorCode, 0) << got.errorText;
      Rgb pixels;
      ASSERT_TRUE(pictest::DibPixels(got.dib, pixels));
      // A maxDelta of 0 means every pixel must equal the library's, so a wrong palette, channel
      // order or row order cannot pass.
      EXPECT_EQ(pictest::Compare(pixels, Reference(dir, "a.tif")).maxDelta, 0);
    }
  }
}

// Modified Huffman (compression 2), which the copying tool cannot write; the
// wide picture has runs that take the make-up and extended make-up codes.
TEST(TiffDecodeTest, DecodesModifiedHuffmanBilevelPictures) {
  testfs::TempDir dir("tiff");
  // At width 45 no run exceeds 63 pixels, so only terminating codes appear. At 2600 a run can pass
  // 2560, the largest make-up code.
  for (uint32_t width : {45u, 2600u}) {
    SCOPED_TRACE(width);
    // The imaging module's tiff_ccitt is TIFF compression 2.
    MakeSource(dir, "1", "fax.tif", ", compression='tiff_ccitt'", width);
    const html::DecodedPicture got = Decode(dir.Read("fax.tif"));
    EXPECT_EQ(got.errorCode, 0) << got.errorText;
    Rgb pixels;
    ASSERT_TRUE(pictest::DibPixels(got.dib, pixels));
    EXPECT_EQ(pictest::Compare(pixels, Reference(dir, "fax.tif")).maxDelta, 0);
  }
  // Long runs of both colours: extended make-up codes.
  ASSERT_TRUE(
      pictest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.new('1', (2600, 4), 1); "
                   "[im.putpixel((x, 1), 0) for x in range(1900, 2590)]; "
                   "[im.putpixel((x, 2), 0) for x in range(2000)]; "
                   "im.save(sys.argv[1], compression='tiff_ccitt')\" " +
                   dir.Path("runs.tif")));
  Rgb pixels;
  // This runs with no error check; the pixel comparison alone decides the result.
  ASSERT_TRUE(pictest::DibPixels(Decode(dir.Read("runs.tif")).dib, pixels));
  EXPECT_EQ(pictest::Compare(pixels, Reference(dir, "runs.tif")).maxDelta, 0);
}

// FaxTable spreads each code over slots. If one code were a prefix of another of the same colour,
// its slots would be overwritten and it could never decode.
TEST(TiffDecodeTest, TheFaxCodesOfEachColourArePrefixFree) {
  for (int colour = 0; colour < 2; ++colour)
    for (const html::FaxCode& a : html::kFaxCodes)
      for (const html::FaxCode& b : html::kFaxCodes) {
        const int la = colour ? a.blackLength : a.whiteLength, lb = colour ? b.blackLength : b.whiteLength;
        const int ca = colour ? a.blackCode : a.whiteCode, cb = colour ? b.blackCode : b.whiteCode;
        // Skipping a pair with itself and pairs where a is the longer code means each unordered
        // pair is tested from its shorter code. Equal lengths compare the whole codes.
        if (&a == &b || la > lb) continue;
        // Shifting b's code right by the length difference leaves its first `la` bits, which must
        // differ from a's code.
        EXPECT_NE(cb >> (lb - la), ca) << "run " << a.run << " is a prefix of run " << b.run;
      }
}

// A little-endian TIFF built entry by entry, for what the tools never write.
struct TiffBuilder {
  // One 12-byte directory entry. `value` is written as 32 little-endian bits, so a SHORT lands in
  // the first two bytes the decoder reads.
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  std::vector<Entry> entries;
  std::string data;  // placed after the header, at offset 8
  // A value of 0 ends the directory chain.
  uint32_t nextDirectory = 0;
  // When set, the next-directory offset names the directory itself.
  bool selfLoop = false;

  // Returns the file offset of the added bytes. An odd length gets a zero byte, so the next block
  // and the directory start on an even offset.
  uint32_t AddData(const std::string& bytes) {
    const uint32_t at = uint32_t(8 + data.size());
    data += bytes;
    if (data.size() % 2) data += '\0';
    return at;
  }
  // Duplicates are not checked. The decoder lets a later entry for a tag replace an earlier one,
  // which is how test cases override the tags Grey sets. The default type, 4, is LONG.
  TiffBuilder& Set(uint16_t tag, uint32_t value, uint16_t type = 4, uint32_t count = 1) {
    entries.push_back({tag, type, count, value});
    return *this;
  }
  std::string Bytes() const {
    auto le16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
    auto le32 = [&](uint32_t v) { return le16(v) + le16(v >> 16); };
    const uint32_t directory = uint32_t(8 + data.size());
    // The layout is "II", 42, the directory offset, the data, the entry count, then the entries in
    // the order they were added, not sorted by tag.
    std::string out = "II" + le16(42) + le32(directory) + data + le16(uint32_t(entries.size()));
    for (const Entry& e : entries) out += le16(e.tag) + le16(e.type) + le32(e.count) + le32(e.value);
    return out + le32(selfLoop ? directory : nextDirectory);
  }
};

// A 4 x 2 picture of 8-bit grey with the given strip bytes.
TiffBuilder Grey(const std::string& pixels, uint32_t compression = 1) {
  TiffBuilder b;
  const uint32_t at = b.AddData(pixels);
  // Width 4 and length 2, 8-bit samples, photometric 1 (0 is black), and one strip at `at` holding
  // the pixels' byte count. There is no RowsPerStrip, so the picture is a single strip.
  b.Set(256, 4)
      .Set(257, 2)
      .Set(258, 8, 3)
      .Set(259, compression, 3)
      .Set(262, 1, 3)
      .Set(273, at)
      .Set(279, uint32_t(pixels.size()));
  return b;
}

TEST(TiffDecodeTest, HandBuiltPicturesDecode) {
  {
    // Width 8, height 2 and no BitsPerSample, so 1 bit; photometric 0 makes index 0 white. Row 0
    // is 0x0F, bits 00001111: pixel 0 is white (255) and pixel 7 black (0). Row 1's zero byte is
    // all white.
    SCOPED_TRACE("bilevel, white is zero: 0 bits are white");
    TiffBuilder b;
    const uint32_t at = b.AddData(std::string("\x0F\x00", 2));
    b.Set(256, 8).Set(257, 2).Set(262, 0, 3).Set(273, at).Set(279, 2);
    Rgb p;
    ASSERT_TRUE(pictest::DibPixels(Decode(b.Bytes()).dib, p));
    EXPECT_EQ(p.At(0, 0)[0], 255);
    EXPECT_EQ(p.At(7, 0)[0], 0);
    EXPECT_EQ(p.At(7, 1)[0], 255);
  }
  {
    // Three 4-bit pixels make 12 bits, padded to 2 bytes a row. Row 0's nibbles 0, F, A map
    // through i * 255 / 15 to 0, 255, 170; row 1's F, 0, 5 give 255, 0, 85.
    SCOPED_TRACE("4-bit grey, rows start on a byte");
    TiffBuilder b;
    const uint32_t at = b.AddData(std::string("\x0F\xA0\xF0\x50", 4));
    b.Set(256, 3).Set(257, 2).Set(258, 4, 3).Set(262, 1, 3).Set(273, at).Set(279, 4);
    Rgb p;
    ASSERT_TRUE(pictest::DibPixels(Decode(b.Bytes()).dib, p));
    const int want[2][3] = {{0, 255, 170}, {255, 0, 85}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(p.At(x, y)[1], want[y][x]) << x << "," << y;
  }
  {
    // ReadDirectories finds the repeated offset in `seen` and returns success, so the single strip
    // still decodes and its last byte, 'h', lands at (3, 1).
    SCOPED_TRACE("a directory chain that loops is read once");
    TiffBuilder b = Grey("abcdefgh");
    b.selfLoop = true;
    const html::DecodedPicture got = Decode(b.Bytes());
    Rgb p;
    ASSERT_TRUE(pictest::DibPixels(got.dib, p));
    EXPECT_EQ(p.At(3, 1)[0], 'h');
  }
  {
    // 0x80 does nothing. 0xFD is -3, repeating the next byte 4 times. 0x03 copies the next 4
    // bytes, "abcd". That is 8 bytes, the whole 4 x 2 picture.
    SCOPED_TRACE("PackBits runs, copies and the no-op byte");
    const html::DecodedPicture got = Decode(Grey(std::string("\x80\xFD\x07\x03"
                                                             "abcd",
                                                             8),
                                                 32773)
                                                .Bytes());
    Rgb p;
    ASSERT_TRUE(pictest::DibPixels(got.dib, p));
    const char want[] =
        "\x07\x07\x07\x07"
        "abcd";
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.At(i % 4, i / 4)[0], uint8_t(want[i]));
  }
}

TEST(TiffDecodeTest, HostileAndUnsupportedFilesAreRefusedCleanly) {
  struct Case {
    const char* name;
    std::string bytes;
    int code;
    const char* text;
    bool picture;
  };
  // Strip-stage failures come after MakeDib, so their DIB stays. A truncated strip decodes the 3
  // bytes it has without error. Each vast case asks for 134,400,000 bytes, while a file this small
  // allows MostDecodedBytes of only tens of thousands.
  std::vector<Case> cases = {
      {"not a TIFF", std::string("XXXX\x08\0\0\0", 8), 10, "Invalid TIFF format", false},
      {"version 43", std::string("II\x2B\0\x08\0\0\0", 8), 10, "Invalid TIFF version", false},
      {"directory past the end", std::string("II\x2A\0\xF0\0\0\0", 8), 10, "Unexpected End of TIF File", false},
      {"2 bits a sample", Grey("ab").Set(258, 2, 3).Bytes(), 10,
       "This TIFF image not supported (unsupported Bits per Pixel)", false},
      {"photometric 5", Grey("abcdefgh").Set(262, 5, 3).Bytes(), 10, "This TIFF image not supported (ImageType>3)",
       false},
      {"predictor 2", Grey("abcdefgh", 5).Set(317, 2, 3).Bytes(), 10, "This TIFF image not supported (layout)", false},
      {"tiles", Grey("abcdefgh").Set(322, 16).Bytes(), 10, "This TIFF image not supported (layout)", false},
      {"planar RGB", Grey("abcdefgh").Set(277, 3, 3).Set(284, 2, 3).Set(262, 2, 3).Bytes(), 10,
       "This TIFF image not supported (layout)", false},
      {"RGB of 16 bits", Grey("abcdefgh").Set(277, 3, 3).Set(262, 2, 3).Bytes(), 10,
       "This TIFF image not supported (unsupported Bits per Pixel)", false},
      // A compression the decoder lacks: a blank picture of the file's size.
      {"JPEG compression", Grey("abcdefgh", 7).Bytes(), 0, "", true},
      {"a huge picture", Grey("abcdefgh").Set(256, 0x7FFFFFFF).Set(257, 0x7FFFFFFF).Bytes(), 10,
       "Error allocating DIB memory(TifReadImageGroup)", false},
      {"strip outside the file", Grey("abcdefgh").Set(273, 0x10000000).Bytes(), 10,
       "Error Tiff file positioning(TifGetOffsetBytes)", true},
      {"LZW code never defined", Grey(std::string("\x80\x1F\xF0\x00", 4), 5).Bytes(), 8,
       "Invalid LZ code encountered\n, decompression aborted\n", true},
      {"Huffman bits that match no code", Grey(std::string(4, '\0')).Set(258, 1, 3).Set(259, 2, 3).Bytes(), 10,
       "Error extracting image(TifHufDecompress a)", true},
      {"truncated strip", Grey("abc").Bytes(), 0, "", true},
      // A couple of hundred bytes cannot fill 134 MB of picture in any
      // compression: the picture is refused before its memory is taken.
      {"small file, vast LZW picture", Grey(std::string(100, '\x55'), 5).Set(256, 6000).Set(257, 22400).Bytes(), 10,
       "Error allocating DIB memory(TifReadImageGroup)", false},
      {"small file, vast PackBits picture",
       Grey(std::string(100, '\x81'), 32773).Set(256, 6000).Set(257, 22400).Bytes(), 10,
       "Error allocating DIB memory(TifReadImageGroup)", false},
      {"small file, vast Huffman picture",
       Grey(std::string(100, '\0')).Set(258, 1, 3).Set(259, 2, 3).Set(256, 48000).Set(257, 22400).Bytes(), 10,
       "Error allocating DIB memory(TifReadImageGroup)", false},
      {"small file, vast uncompressed picture", Grey(std::string(100, 'x')).Set(256, 6000).Set(257, 22400).Bytes(), 10,
       "Error allocating DIB memory(TifReadImageGroup)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every file stays small, so the vast-picture refusals come from MostDecodedBytes.
    EXPECT_LT(c.bytes.size(), 300u);
    const html::DecodedPicture got = Decode(c.bytes);
    EXPECT_EQ(got.errorCode, c.code);
    EXPECT_STREQ(got.errorText, c.text);
    // `picture` is checked separately from `code`, since a DIB can survive a non-zero error code.
    EXPECT_EQ(!got.dib.empty(), c.picture);
  }
  // Compression 7 has no decoder, so DecodeStrips leaves the 4 x 2 DIB's pixels as MakeDib
  // returned them.
  const html::DecodedPicture blank = Decode(Grey("abcdefgh", 7).Bytes());
  Rgb pixels;
  ASSERT_TRUE(pictest::DibPixels(blank.dib, pixels));
  EXPECT_EQ(pixels.width * pixels.height, 8u);
  for (uint8_t v : pixels.pixels) EXPECT_EQ(v, 0) << "every byte as allocated";
}

}  // namespace
