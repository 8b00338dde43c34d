// A 64-bit digest of the bytes and words a caller feeds it, four lanes at a
// time over long runs of bytes so that it keeps up with memory. Not for
// security: word wrap tells changed lines from the ones a wrap left by it,
// the paint a page as drawn from one that changed. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wrxdigest {

class Digest {
 public:
  void Word(uint64_t v) { a_ = Round(a_, v); }
  // Four words at once, one to each lane, so that they do not wait on each
  // other.
  void Words(uint64_t v0, uint64_t v1, uint64_t v2, uint64_t v3) {
    a_ = Round(a_, v0);
    b_ = Round(b_, v1);
    c_ = Round(c_, v2);
    d_ = Round(d_, v3);
  }
  void Bytes(const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t k = 0;
    for (; k + 32 <= count; k += 32) {
      a_ = Round(a_, Load8(p + k));
      b_ = Round(b_, Load8(p + k + 8));
      c_ = Round(c_, Load8(p + k + 16));
      d_ = Round(d_, Load8(p + k + 24));
    }
    // Up to three words left, each to a lane of its own, then the last
    // bytes with the count, which the callers' lengths carry in full.
    if (k + 8 <= count) a_ = Round(a_, Load8(p + k)), k += 8;
    if (k + 8 <= count) b_ = Round(b_, Load8(p + k)), k += 8;
    if (k + 8 <= count) c_ = Round(c_, Load8(p + k)), k += 8;
    uint64_t tail = 0;
    if (k < count) memcpy(&tail, p + k, count - k);
    d_ = Round(d_, tail ^ uint64_t(count) << 56);
  }
  uint64_t Value() const {
    uint64_t h = Round(Round(Round(a_, b_), c_), d_);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 29);
  }

 private:
  static uint64_t Load8(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
  }
  static uint64_t Round(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return (h << 31) | (h >> 33);
  }
  uint64_t a_ = 0x243F6A8885A308D3ull, b_ = 0x13198A2E03707344ull, c_ = 0xA4093822299F31D0ull,
           d_ = 0x082EFA98EC4E6C89ull;
};

}  // namespace wrxdigest
