#include "core/byte_find.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Every start alignment, length and position (bytes with the high bit set
// and neighbours one apart, which a word-wise test can confuse), against
// memchr.
TEST(ByteFindTest, AgreesWithMemchrEverywhere) {
  std::vector<uint8_t> block(80);
  for (const uint8_t wanted : {uint8_t(0), uint8_t('\r'), uint8_t(0x80), uint8_t(0xFF)}) {
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(wanted + 1 + i % 3);
    for (size_t start = 0; start < 9; ++start)
      for (size_t length = 0; start + length <= block.size(); length += 7) {
        EXPECT_EQ(FindByte(block.data() + start, wanted, length), nullptr);
        for (size_t at = start; at < start + length; ++at) {
          block[at] = wanted;
          block[(at + 5) % block.size()] = wanted;  // a second one, before or after
          const void* expected = std::memchr(block.data() + start, wanted, length);
          ASSERT_EQ(FindByte(block.data() + start, wanted, length), expected)
              << "byte " << int(wanted) << " start " << start << " length " << length << " at " << at;
          block[at] = uint8_t(wanted + 1);
          block[(at + 5) % block.size()] = uint8_t(wanted + 2);
        }
      }
  }
}

// Bits in either half of the word, and both ends: the 32-bit target counts
// each half apart.
TEST(ByteFindTest, LowestAndHighestBitOfAWord) {
  const struct {
    uint64_t word;
    unsigned lowest, highest;
  } cases[] = {
      {1, 0, 0},
      {0x80000000ull, 31, 31},
      {0x100000000ull, 32, 32},
      {0x8000000000000000ull, 63, 63},
      {0x8000000000000001ull, 0, 63},
      {0x0000010000800000ull, 23, 40},
      {0x00FF000000000000ull, 48, 55},
      {0xFFFFFFFFFFFFFFFFull, 0, 63},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LowestBit64(c.word), c.lowest) << std::hex << c.word;
    EXPECT_EQ(HighestBit64(c.word), c.highest) << std::hex << c.word;
  }
}

}  // namespace
