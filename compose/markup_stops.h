// The bytes the message view's markup looks for, sixteen at a time, one bit a
// byte. With SSE2 where the compiler targets it; a byte at a time elsewhere
// (the i686 product, and a test build that asks for that path with
// PELMORA_MARKUP_BYTEWISE), to the same bits.
//
// The line's anchors: the bytes a link or a phrase is looked for from. Every
// prefix holds one at a fixed place ("http:" its ":", "www." its ".", "**"
// its "*", "GO " and "join " their first letter), an address its "@", and
// the markers "*/_" open phrases, so only these places are visited, with
// a few bytes that begin nothing (a line feed, "Z", "z") that cost less to
// pass over than to test out.
//
// The line's stops: every byte a link may end at or follow (the controls, the
// blank and "'(),.:;<>[]{}) and the markers, with some others that two
// comparisons cannot tell from them; the end of a forum's name or an address
// is found among them, and a table sorts out which stop is which.
//
// A link's ends: a superset of the bytes a web address, a path or a reference
// ends at (the controls, the blank and "'();<>[]), for the rest of its kinds.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && !defined(PELMORA_MARKUP_BYTEWISE)
#define PELMORA_MARKUP_SSE2 1
#include <emmintrin.h>
#endif

// "*", ":", "J" and "j" are the bytes below 128 whose low four bits are
// those of a line feed, with the line feed, "Z", "z" and one control, which
// begin nothing and are passed over at a look-up; "." and "/" differ by one
// bit.
inline constexpr bool IsLineAnchor(unsigned char c) {
  return (c & 0x8f) == '\n' || (c & 0xfe) == '.' || c == '_' || c == 'G' || c == '@';
}

// Every byte up to "?" (the controls, the blank, the punctuation and the
// digits) and those that are "Y" with two bits cleared ("[]_{}", "Yy", DEL).
inline constexpr bool IsLineStop(unsigned char c) { return c <= '?' || (c & 0xd9) == 'Y'; }

// Up to ")", "<=>?" and ";", and "Y[]_".
inline constexpr bool IsLinkEnd(unsigned char c) {
  return c <= ')' || (c & 0xfc) == '<' || c == ';' || (c & 0xf9) == 'Y';
}

// A set looked up once a byte: the byte-at-a-time path is the one the i686
// product takes, where a look-up costs less than the comparisons.
struct ByteSet {
  uint8_t in[256];
};
template <bool (*Is)(unsigned char)>
inline constexpr ByteSet kByteSet = [] {
  ByteSet set{};
  for (int c = 0; c < 256; ++c) set.in[c] = Is(static_cast<unsigned char>(c));
  return set;
}();

template <bool (*Is)(unsigned char)>
inline uint32_t BitsBytewise(const char* text, size_t count) {
  uint32_t bits = 0;
  for (size_t k = 0; k < count; ++k) bits |= uint32_t(kByteSet<Is>.in[static_cast<unsigned char>(text[k])]) << k;
  return bits;
}

// Sixteen bytes with the shifts known: the loop's count and shift by a
// register cost more than the look-ups.
template <bool (*Is)(unsigned char)>
inline uint32_t Bits16Bytewise(const char* text) {
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
  uint32_t bits = 0;
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) bits |= uint32_t(kByteSet<Is>.in[bytes[k]]) << k;
  return bits;
}

// The anchors, stops and link ends among the first `count` bytes (at most
// 16) at `text`.
inline uint32_t LineAnchorBitsBytewise(const char* text, size_t count) { return BitsBytewise<IsLineAnchor>(text, count); }
inline uint32_t LineStopBitsBytewise(const char* text, size_t count) { return BitsBytewise<IsLineStop>(text, count); }
inline uint32_t LinkEndBitsBytewise(const char* text, size_t count) { return BitsBytewise<IsLinkEnd>(text, count); }

#if defined(PELMORA_MARKUP_SSE2)
inline constexpr bool kLineStopsVector = true;

inline __m128i ByteVector(int c) { return _mm_set1_epi8(static_cast<char>(c)); }

// Those among the 16 bytes at `text`.
inline uint32_t LineAnchorBits16(const char* text) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i lineFeedLike = _mm_cmpeq_epi8(_mm_and_si128(v, ByteVector(0x8f)), ByteVector('\n'));
  const __m128i dotSlash = _mm_cmpeq_epi8(_mm_and_si128(v, ByteVector(0xfe)), ByteVector('.'));
  const __m128i other = _mm_or_si128(_mm_cmpeq_epi8(v, ByteVector('_')), _mm_cmpeq_epi8(v, ByteVector('G')));
  const __m128i sign = _mm_cmpeq_epi8(v, ByteVector('@'));
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(lineFeedLike, dotSlash), _mm_or_si128(other, sign))));
}

inline uint32_t LineStopBits16(const char* text) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, ByteVector('?')), v);
  const __m128i likeY = _mm_cmpeq_epi8(_mm_and_si128(v, ByteVector(0xd9)), ByteVector('Y'));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, likeY)));
}

inline uint32_t LinkEndBits16(const char* text) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, ByteVector(')')), v);
  const __m128i angle = _mm_cmpeq_epi8(_mm_and_si128(v, ByteVector(0xfc)), ByteVector('<'));
  const __m128i semicolon = _mm_cmpeq_epi8(v, ByteVector(';'));
  const __m128i bracket = _mm_cmpeq_epi8(_mm_and_si128(v, ByteVector(0xf9)), ByteVector('Y'));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, angle), _mm_or_si128(semicolon, bracket))));
}
#else
inline constexpr bool kLineStopsVector = false;

inline uint32_t LineAnchorBits16(const char* text) { return Bits16Bytewise<IsLineAnchor>(text); }
inline uint32_t LineStopBits16(const char* text) { return Bits16Bytewise<IsLineStop>(text); }
inline uint32_t LinkEndBits16(const char* text) { return Bits16Bytewise<IsLinkEnd>(text); }
#endif
