/*
 * Tests the author-picture lookup: the ordered bitmap paths tried for an author, the sound path
 * beside a picture, and ReadDibBytes, which parses BMP bytes into a wrxdib::Dib. Make builds
 * bitmap files in memory from a Bmp description, so each test can change one header field. The
 * tests check that core and info headers give the same picture and that malformed files are
 * refused with an empty result.
 */
#include "shell/author_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

AuthorPictureQuery Query(const std::string& author, const std::string& download = "D:\\down\\") {
  return {"C:\\data\\", "quorl", download, author};
}

TEST(AuthorPicture, NamesTriedInOrder) {
  // An author with nothing to clean is tried once per folder, followed by the two default
  // pictures; the download folder is tried only when one is given, as the cases with an empty
  // download show.
  const std::vector<std::string> plain = {"C:\\data\\quorl\\ann.bmp", "C:\\data\\bitmaps\\ann.bmp", "D:\\down\\ann.bmp",
                                          "C:\\data\\quorl\\default.bmp", "C:\\data\\blank.bmp"};
  EXPECT_EQ(AuthorPictureCandidates(Query("ann")), plain);
  struct Case {
    const char* name;
    std::string author, download;
    std::vector<std::string> first;  // the candidates before the two defaults
  };
  const std::vector<Case> cases = {
      {"underscores are blanks too",
       "ann_lee",
       "",
       {"C:\\data\\quorl\\ann_lee.bmp", "C:\\data\\bitmaps\\ann_lee.bmp", "C:\\data\\quorl\\ann lee.bmp",
        "C:\\data\\bitmaps\\ann lee.bmp"}},
      {"8 characters, punctuation as underscores",
       "J. Smith-Jones",
       "",
       {"C:\\data\\quorl\\J. Smith-Jones.bmp", "C:\\data\\bitmaps\\J. Smith-Jones.bmp", "C:\\data\\quorl\\J__Smith.bmp",
        "C:\\data\\bitmaps\\J__Smith.bmp"}},
      {"a name that climbs out is only tried cleaned",
       "..\\x",
       "D:\\down\\",
       {"C:\\data\\quorl\\___x.bmp", "C:\\data\\bitmaps\\___x.bmp", "D:\\down\\___x.bmp"}},
      {"a drive or a slash too", "c:/boot", "", {"C:\\data\\quorl\\c__boot.bmp", "C:\\data\\bitmaps\\c__boot.bmp"}},
      {"no author: the defaults", "", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = AuthorPictureCandidates(Query(c.author, c.download));
    std::vector<std::string> want = c.first;
    want.push_back("C:\\data\\quorl\\default.bmp");
    want.push_back("C:\\data\\blank.bmp");
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST(AuthorPicture, TheSoundBesideThePicture) {
  // Only a .bmp extension, matched regardless of case, is swapped for .wav, and the rest keeps its
  // case; any other extension, or a name that is just bmp, gives an empty path.
  EXPECT_EQ(AuthorSoundPath("c:\\data\\quorl\\ann.bmp"), "c:\\data\\quorl\\ann.wav");
  EXPECT_EQ(AuthorSoundPath("c:\\data\\quorl\\ANN.BMP"), "c:\\data\\quorl\\ANN.wav");
  EXPECT_EQ(AuthorSoundPath("c:\\data\\x.gif"), "");
  EXPECT_EQ(AuthorSoundPath("bmp"), "");
}

// --- Picture files made by the test. ---

void Put16(std::vector<uint8_t>& b, uint16_t v) {
  // Little-endian, as BMP fields are stored.
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Describes a test bitmap; the defaults are a 3 by 2 picture at 1 bit per pixel, uncompressed.
struct Bmp {
  bool core = false;  // a 12-byte header with 3-byte colours
  int32_t width = 3, height = 2;
  uint16_t bitCount = 1;
  uint32_t compression = 0, clrUsed = 0, sizeImage = 0;
  std::vector<uint8_t> bits;
  int32_t offsetDelta = 0;  // added to the true bits offset
};

std::vector<uint8_t> Make(const Bmp& m) {
  std::vector<uint8_t> header, table;
  // A core header is 12 bytes with 16-bit width and height and 3-byte colours; an info header is
  // 40 bytes with 4-byte colours. Both tables hold the same two colours, so the files describe one
  // picture.
  if (m.core) {
    Put32(header, 12);
    Put16(header, uint16_t(m.width));
    Put16(header, uint16_t(m.height));
    Put16(header, 1);
    Put16(header, m.bitCount);
    table = {0, 0, 255, 0, 255, 0};  // red, green as blue-green-red triples
  } else {
    Put32(header, 40);
    Put32(header, uint32_t(m.width));
    Put32(header, uint32_t(m.height));
    Put16(header, 1);
    Put16(header, m.bitCount);
    Put32(header, m.compression);
    Put32(header, m.sizeImage);
    Put32(header, 0);
    Put32(header, 0);
    Put32(header, m.clrUsed);
    Put32(header, 0);
    table = {0, 0, 255, 0, 0, 255, 0, 0};
  }
  std::vector<uint8_t> file = {'B', 'M'};
  // The bits follow header and table: 14 + 40 + 8 = 62 for an info header, 14 + 12 + 6 = 32 for a
  // core one.
  const uint32_t offset = uint32_t(14 + header.size() + table.size());
  Put32(file, uint32_t(offset + m.bits.size()));
  Put32(file, 0);
  Put32(file, uint32_t(int32_t(offset) + m.offsetDelta));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), table.begin(), table.end());
  file.insert(file.end(), m.bits.begin(), m.bits.end());
  return file;
}

// 1-bit rows are padded to whole 32-bit words, so each 3-pixel row takes 4 bytes and the picture
// 8.
const std::vector<uint8_t> kRows = {0x40, 0, 0, 0, 0xA0, 0, 0, 0};  // 3 pixels a row, padded to 4

TEST(AuthorPicture, CoreAndInfoHeadersGiveTheSamePicture) {
  Bmp info;
  info.bits = kRows;
  Bmp core = info;
  core.core = true;
  wrxdib::Dib a, b;
  ASSERT_TRUE(ReadDibBytes(Make(info).data(), Make(info).size(), a));
  ASSERT_TRUE(ReadDibBytes(Make(core).data(), Make(core).size(), b));
  EXPECT_EQ(a.width, 3);
  EXPECT_EQ(a.height, 2);
  EXPECT_EQ(a.bits, kRows);
  EXPECT_EQ(a.bits, b.bits);
  // The reader gives info back in the 40-byte form with 4-byte colours whichever header the file
  // had, which the comparison past byte 40 relies on.
  ASSERT_EQ(a.info.size(), 40u + 8u);
  ASSERT_EQ(b.info.size(), a.info.size());
  EXPECT_TRUE(std::equal(a.info.begin() + 40, a.info.end(), b.info.begin() + 40)) << "the same two colours";

  Bmp rle;
  rle.bitCount = 8;
  rle.clrUsed = 2;
  rle.compression = 1;
  rle.bits = {3, 1, 0, 0, 3, 0, 0, 1};  // a run per row, end of line, end of picture
  rle.sizeImage = uint32_t(rle.bits.size());
  wrxdib::Dib r;
  // RLE8 bits come back as stored, still compressed, with sizeImage giving their length.
  ASSERT_TRUE(ReadDibBytes(Make(rle).data(), Make(rle).size(), r));
  EXPECT_EQ(r.bits, rle.bits);
}

TEST(AuthorPicture, HostileFilesAreRefused) {
  struct Case {
    const char* name;
    Bmp bmp;
  };
  auto with = [](auto change) {
    Bmp m;
    m.bits = kRows;
    change(m);
    return m;
  };
  // Each case breaks one field of an otherwise valid picture. For example, 50 rows of 4 bytes need
  // 200 bytes of bits where 8 exist, and 3 colours exceed the 2 a 1-bit picture can index.
  const Case cases[] = {
      {"300 colours", with([](Bmp& m) {
         m.bitCount = 24;
         m.clrUsed = 300;
       })},
      {"more colours than the depth holds", with([](Bmp& m) { m.clrUsed = 3; })},
      {"rows past the file", with([](Bmp& m) { m.height = 50; })},
      {"a width that overflows", with([](Bmp& m) { m.width = 0x7FFFFFFF; })},
      {"a negative width", with([](Bmp& m) { m.width = -3; })},
      {"bits offset past the file", with([](Bmp& m) { m.offsetDelta = 400; })},
      {"bits offset inside the header", with([](Bmp& m) { m.offsetDelta = -20; })},
      {"an unknown depth", with([](Bmp& m) { m.bitCount = 7; })},
      {"an unknown compression", with([](Bmp& m) { m.compression = 9; })},
      {"RLE8 longer than the file", with([](Bmp& m) {
         m.bitCount = 8;
         m.clrUsed = 2;
         m.compression = 1;
         m.sizeImage = 1000;
       })},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = Make(c.bmp);
    wrxdib::Dib dib;
    EXPECT_FALSE(ReadDibBytes(file.data(), file.size(), dib)) << c.name;
    // A refusal must also leave the Dib empty.
    EXPECT_TRUE(dib.bits.empty() && dib.info.empty()) << c.name;
  }
  // A file whose signature is not BM is refused.
  const std::vector<uint8_t> notBmp = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  wrxdib::Dib dib;
  EXPECT_FALSE(ReadDibBytes(notBmp.data(), notBmp.size(), dib));
  std::vector<uint8_t> cut = Make(with([](Bmp&) {}));
  // 30 bytes stop inside the 40-byte info header that starts at byte 14.
  cut.resize(30);
  EXPECT_FALSE(ReadDibBytes(cut.data(), cut.size(), dib));
}

}  // namespace
