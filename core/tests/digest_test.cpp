// The digests against known values, at the lengths where padding changes
// (55/56 bytes leave one or two blocks, 64 a whole block) and past a block.
#include "core/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lowercase hex of the MD5 of data, the form of the expected strings in the tables.
std::string Md5Hex(const std::string& data) {
  uint8_t digest[16];
  Md5(reinterpret_cast<const uint8_t*>(data.data()), data.size(), digest);
  return DigestHex(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Bytes 0, 1, … 255, 0, … so 1280 bytes are five runs of every byte value, twenty 64-byte blocks.
std::string Counting(size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) out += static_cast<char>(i % 256);
  return out;
}

// Both digests pad with one 0x80 byte and an 8-byte length in 64-byte blocks: 55 + 1 + 8 = 64 fits
// one block, 56 bytes need two, 63 and 64 bracket a full block, and 119 is 55 bytes past one
// block.
TEST(Digest, Sha256AndMd5AtEveryPaddingBoundary) {
  const struct {
    std::string data;
    const char* sha256;
    const char* md5;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "900150983cd24fb0d6963f7d28e17f72"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318",
       "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a",
       "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34",
       "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb",
       "014842d480b571495a4a0363793f7367"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb",
       "8a7bd0732ed6a28ce75f6dabc90e1613"},
      {Counting(1280), "d414b085826eb06778483ba35564dc849e643359f69ed9747878ba6e54985bed",
       "82829f1f3f2bb0f18b25f278e5bba8bd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DigestHex(Sha256(c.data)), c.sha256) << c.data.size() << " bytes";
    EXPECT_EQ(Md5Hex(c.data), c.md5) << c.data.size() << " bytes";
  }
}

// The 4-byte key is padded out to the 64-byte block and the 64-byte key fits it exactly, so only
// the last key takes the hashing path.
TEST(Digest, HmacSha256WithShortBlockLongKeys) {
  const struct {
    std::string key, data;
    const char* mac;
  } cases[] = {
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(64, 'k'), "exactly a block of key", "d4229b87e09c5dba84a00e3679ece32b5de4bb58a64d28afe3800adb898c6920"},
      // A key longer than a block is hashed first.
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  // The expected values are lowercase hex, the form DigestHex returns.
  for (const auto& c : cases) EXPECT_EQ(DigestHex(HmacSha256(c.key, c.data)), c.mac) << c.key.size() << "-byte key";
}

}  // namespace
