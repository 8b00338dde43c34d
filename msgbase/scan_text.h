// Inline forms of a few text helpers for the log walk, which runs them on
// every message of a rebuild. On the target the C library's string calls are
// calls into another module and its short copies cost more than the copying;
// these stay in line. Each gives what its general form in core/ gives.
// Portable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/byte_find.h"
#include "core/cpu_vectors.h"
#include "core/text1252.h"

#ifdef PELMORA_X86_VECTORS
#include <emmintrin.h>
#endif

// The four bytes at a and at b are the same.
inline bool SameWord(const char* a, const char* b) {
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x == y;
}

// StartsWith(line, text) for a literal, compared in 32-bit words (the last
// overlapping the one before) where the line's buffer holds as many bytes:
// a NUL in the line differs from the literal. Not memcmp, which the 32-bit
// program calls for some lengths.
template <size_t N>
[[gnu::always_inline]] inline bool StartsWithText(const char* line, size_t readable, const char (&text)[N]) {
  constexpr size_t n = N - 1;
  if (n < 4 || readable < n) return StartsWith(line, text);
  for (size_t at = 0; at + 4 < n; at += 4)
    if (!SameWord(line + at, text + at)) return false;
  return SameWord(line + n - 4, text + n - 4);
}

// Copies n bytes between buffers that do not overlap. The copies of fixed
// size compile to plain moves; the last of a copy of 16 bytes or more
// overlaps the one before instead of a tail of smaller ones.
inline void CopyScanBytes(char* to, const char* from, size_t n) {
  if (n >= 16) {
    for (size_t at = 0; at + 16 < n; at += 16) std::memcpy(to + at, from + at, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
    return;
  }
  if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// StrCopyN: at most n characters of source, terminated, and dest[n] set to 0
// as well (dest holds n + 1 bytes).
inline void CopyScanText(char* dest, const char* source, size_t n) {
  size_t length = 0;
  while (length < n && source[length]) ++length;
  CopyScanBytes(dest, source, length);
  dest[length] = 0;
  dest[n] = 0;
}

#ifdef PELMORA_X86_VECTORS
// ScanTextLength's first part, sixteen bytes at a time: from 0 while a
// vector can be read and bound is not passed. Gives the length once a
// terminator is found, else (*more true) where the words go on.
__attribute__((target("sse2"))) inline size_t ScanTextLengthByVector(const char* source, size_t bound, size_t readable,
                                                                     bool* more) {
  size_t length = 0;
  for (; length + 16 <= readable && length < bound; length += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + length));
    const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    if (zeros) {
      length += static_cast<unsigned>(__builtin_ctz(zeros));
      *more = false;
      return length < bound ? length : bound;
    }
  }
  *more = true;
  return length;
}
#endif

// The length of the text at source, at most n, looking at no byte past
// the first `readable` (the array that holds it): sixteen bytes at a time
// where the processor has vectors, else eight, while they hold no
// terminator.
inline size_t ScanTextLength(const char* source, size_t n, size_t readable) {
  const size_t bound = n < readable ? n : readable;
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  size_t length = 0;
#ifdef PELMORA_X86_VECTORS
  if (HaveSse2()) {
    bool more = false;
    length = ScanTextLengthByVector(source, bound, readable, &more);
    if (!more) return length;
  }
#endif
  for (; length + 8 <= readable && length < bound; length += 8) {
    uint64_t word;
    std::memcpy(&word, source + length, 8);
    const uint64_t zeros = (word - kOnes) & ~word & kHighs;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The lowest flag marks the first terminator (the flags above it may be
    // false), and the lowest byte comes first.
    if (zeros) {
      length += static_cast<size_t>(LowestBit64(zeros) / 8);
      return length < bound ? length : bound;
    }
#else
    if (zeros) break;
#endif
  }
  if (length > bound) return bound;
  while (length < bound && source[length]) ++length;
  return length;
}

// CopyScanText from a text held in an array, whose length is found a word
// at a time.
template <size_t N>
inline void CopyScanField(char* dest, const char (&source)[N], size_t n) {
  size_t length = ScanTextLength(source, n, N);
  if (length > n) length = n;  // never so; said for the compiler's bounds checks
  CopyScanBytes(dest, source, length);
  dest[length] = 0;
  dest[n] = 0;
}

// strcmp(text, other) == 0.
inline bool SameScanText(const char* text, const char* other) {
  for (; *text == *other; ++text, ++other)
    if (!*text) return true;
  return false;
}
