// The bytes the message view's markup stops at, sixteen at a time, one bit a
// byte: every byte a link may end at or follow (the controls, the blank and
// "'(),.:;<>[]{}) and the emphasis markers "*/_", with some others that two
// comparisons cannot tell from them. The line's pass finds its words and
// phrases there and a link's text its end, and a table sorts out which stop
// is which. With SSE2 where the compiler targets it; a byte at a time
// elsewhere, to the same bits.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every byte up to "?" (the controls, the blank, the punctuation and the
// digits) and those that are "Y" with two bits cleared ("[]_{}", "Yy", DEL).
inline constexpr bool IsLineStop(unsigned char c) { return c <= '?' || (c & 0xd9) == 'Y'; }

// The stops among the first `count` bytes (at most 16) at `text`.
inline uint32_t LineStopBitsBytewise(const char* text, size_t count) {
  uint32_t bits = 0;
  for (size_t k = 0; k < count; ++k) bits |= uint32_t(IsLineStop(static_cast<unsigned char>(text[k]))) << k;
  return bits;
}

#if defined(__SSE2__)
inline constexpr bool kLineStopsVector = true;

// The stops among the 16 bytes at `text`.
inline uint32_t LineStopBits16(const char* text) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8('?')), v);
  const __m128i likeY = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xd9))), _mm_set1_epi8('Y'));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, likeY)));
}
#else
inline constexpr bool kLineStopsVector = false;

inline uint32_t LineStopBits16(const char* text) { return LineStopBitsBytewise(text, 16); }
#endif
