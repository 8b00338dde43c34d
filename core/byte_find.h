// Finding a byte in a block eight bytes at a time. Portable; the C library's
// memchr under Wine looks at one byte at a time, which shows in a load that
// splits megabytes into lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// The first `c` among the `n` bytes at `p`, or nullptr (as memchr).
inline const uint8_t* FindByte(const uint8_t* p, uint8_t c, size_t n) {
  for (; n && (reinterpret_cast<uintptr_t>(p) & 7); ++p, --n)
    if (*p == c) return p;
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const uint64_t pattern = kOnes * c;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    v ^= pattern;  // a zero byte where `c` was
    if ((v - kOnes) & ~v & kHighs) break;
  }
  for (; n; ++p, --n)
    if (*p == c) return p;
  return nullptr;
}

// The places of the lowest and the highest bit set in a word that is not
// zero. A 64-bit count on the 32-bit target is a call into the compiler's
// library: there it is made of two 32-bit ones.
inline unsigned LowestBit64(uint64_t w) {
#if UINTPTR_MAX > 0xFFFFFFFFu
  return static_cast<unsigned>(__builtin_ctzll(w));
#else
  const uint32_t low = static_cast<uint32_t>(w);
  return low ? static_cast<unsigned>(__builtin_ctz(low))
             : 32u + static_cast<unsigned>(__builtin_ctz(static_cast<uint32_t>(w >> 32)));
#endif
}

inline unsigned HighestBit64(uint64_t w) {
#if UINTPTR_MAX > 0xFFFFFFFFu
  return 63u - static_cast<unsigned>(__builtin_clzll(w));
#else
  const uint32_t high = static_cast<uint32_t>(w >> 32);
  return high ? 63u - static_cast<unsigned>(__builtin_clz(high))
              : 31u - static_cast<unsigned>(__builtin_clz(static_cast<uint32_t>(w)));
#endif
}

inline const char* FindByte(const char* p, char c, size_t n) {
  return reinterpret_cast<const char*>(FindByte(reinterpret_cast<const uint8_t*>(p), uint8_t(c), n));
}
