// The bytes at which a link of the message view may end, sixteen at a time:
// the controls, the blank and "'(),.:;<>[]{}, every byte some kind of link
// ends at (each kind a part of them), one bit a byte. A link's text is passed
// to the first of them, and only those are asked whether they end this kind.
// Beside them the bytes a line's pass stops at: some more than those and the
// emphasis markers "*/_", found in fewer steps. With SSE2 where the compiler
// targets it; a byte at a time elsewhere, to the same bits.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct LinkDelimiterTable {
  bool is[256] = {};
  constexpr LinkDelimiterTable() {
    for (int c = 0; c <= ' '; ++c) is[c] = true;
    for (unsigned char c : {'"', '\'', '(', ')', ',', '.', ':', ';', '<', '>', '[', ']', '{', '}'}) is[c] = true;
  }
};
inline constexpr LinkDelimiterTable kLinkDelimiters;

// The bits of the first `count` bytes (at most 16) at `text`.
inline uint32_t LinkDelimiterBitsBytewise(const char* text, size_t count) {
  uint32_t bits = 0;
  for (size_t k = 0; k < count; ++k) bits |= uint32_t(kLinkDelimiters.is[static_cast<unsigned char>(text[k])]) << k;
  return bits;
}

// Where the pass over a line stops: every byte up to "?" (the controls, the
// blank, the punctuation and the digits) and those that are "Y" ("[]_{}y"
// and DEL among them) with two bits cleared, so that two comparisons find
// every link delimiter and emphasis marker; the pass sorts them by a table.
inline constexpr bool IsLineStop(unsigned char c) { return c <= '?' || (c & 0xd9) == 'Y'; }

// The stops among the first `count` bytes (at most 16) at `text`.
inline uint32_t LineStopBitsBytewise(const char* text, size_t count) {
  uint32_t bits = 0;
  for (size_t k = 0; k < count; ++k) bits |= uint32_t(IsLineStop(static_cast<unsigned char>(text[k]))) << k;
  return bits;
}

#if defined(__SSE2__)
inline constexpr bool kLinkDelimitersVector = true;

// The bits of the 16 bytes at `text`.
inline uint32_t LinkDelimiterBits16(const char* text) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  // Runs of the set by unsigned range tests (x - first <= last - first),
  // pairs by one bit folded away.
  const auto in = [&](char first, char last) {
    const __m128i x = _mm_sub_epi8(v, _mm_set1_epi8(first));
    return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(last - first))), x);
  };
  const auto is = [](const __m128i& x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
  const __m128i blankOrControl = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v);
  const __m128i commaDot = is(_mm_or_si128(v, _mm_set1_epi8(2)), '.');
  const __m128i brackets = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xdf)));  // "{}" as "[]"
  const __m128i any =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(blankOrControl, in('\'', ')')), _mm_or_si128(is(v, '"'), commaDot)),
                   _mm_or_si128(_mm_or_si128(in(':', '<'), is(v, '>')), _mm_or_si128(is(brackets, '['), is(brackets, ']'))));
  return static_cast<uint32_t>(_mm_movemask_epi8(any));
}

inline uint32_t LineStopBits16(const char* text) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8('?')), v);
  const __m128i likeY = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xd9))), _mm_set1_epi8('Y'));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, likeY)));
}
#else
inline constexpr bool kLinkDelimitersVector = false;

inline uint32_t LinkDelimiterBits16(const char* text) { return LinkDelimiterBitsBytewise(text, 16); }
inline uint32_t LineStopBits16(const char* text) { return LineStopBitsBytewise(text, 16); }
#endif
