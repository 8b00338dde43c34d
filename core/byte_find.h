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

inline const char* FindByte(const char* p, char c, size_t n) {
  return reinterpret_cast<const char*>(FindByte(reinterpret_cast<const uint8_t*>(p), uint8_t(c), n));
}
