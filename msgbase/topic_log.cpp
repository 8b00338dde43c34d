#include "msgbase/topic_log.h"
#include "core/byte_find.h"
#include "core/cpu_vectors.h"
#include "core/text1252.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <immintrin.h>
#endif

#include "msgbase/scan_text.h"

namespace {
// Off only through SetLogWideVectors, for the tests of the narrow pass.
bool g_wideVectorsAllowed = true;

constexpr const char kReadErrorText[] = "Unable to read message file.  Possible index file error.";
constexpr long kMaxStoredCRs = 4096;

// Scrambled folders store every byte with its two halves exchanged. Every
// byte of the block is swapped, a zero byte included, so text after a stray
// NUL is not left scrambled.
void SwapBlockNibbles(char* bytes, long length) {
  for (long i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    bytes[i] = static_cast<char>((c << 4) | (c >> 4));
  }
}

// Byte scans over the block. Every byte of a log passes through them, so
// where the processor has 16-byte vectors (all it meets in practice) the
// bulk goes by vectors; the word-at-a-time forms give the same answers
// elsewhere and take what the vectors leave.
// Copies the ordinary bytes (above CR) from p on to out, at most limit of
// them and never past end: how many. Up to room bytes of out may be written,
// past the bytes copied too.
using OrdinaryCopy = long (*)(const unsigned char* p, const unsigned char* end, char* out, size_t room, long limit);

constexpr std::uintptr_t kOnes = ~std::uintptr_t(0) / 255;
constexpr std::uintptr_t kHigh = kOnes * 128;

// Non-zero when some byte of w is zero.
inline std::uintptr_t ZeroBytes(std::uintptr_t w) { return (w - kOnes) & ~w & kHigh; }

// The first byte at or after p that is CR or below (LF, TAB, NUL and the other
// control characters), or end.
const unsigned char* SkipOrdinaryBytesByWord(const unsigned char* p, const unsigned char* end) {
  using Word = std::uintptr_t;
  while (end - p >= static_cast<long>(sizeof(Word))) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    if ((w - kOnes * ('\r' + 1)) & ~w & kHigh) break;  // some byte is CR or below
    p += sizeof w;
  }
  while (p<end&& * p> '\r') ++p;
  return p;
}

long CopyOrdinaryBytesByWord(const unsigned char* p, const unsigned char* end, char* out, size_t, long limit) {
  long n = static_cast<long>(SkipOrdinaryBytesByWord(p, end) - p);
  if (n > limit) n = limit;
  std::memcpy(out, p, static_cast<size_t>(n));
  return n;
}

// The first CR or LF at or after p, or end.
const unsigned char* FindLineBreakByWord(const unsigned char* p, const unsigned char* end) {
  using Word = std::uintptr_t;
  while (end - p >= static_cast<long>(sizeof(Word))) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    if (ZeroBytes(w ^ (kOnes * '\n')) | ZeroBytes(w ^ (kOnes * '\r'))) break;
    p += sizeof w;
  }
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define PELMORA_VECTOR_SCAN 1
// Stores each vector as it looks at it, so a line is copied in the same pass
// that finds its end, with no call into the C library for the copy.
__attribute__((target("sse2"))) long CopyOrdinaryBytesByVector(const unsigned char* p, const unsigned char* end,
                                                               char* out, size_t room, long limit) {
  const __m128i cr = _mm_set1_epi8('\r');
  // A vector is taken at n while 16 bytes can be read and stored there and
  // the limit is not reached: one bound, worked out once per line.
  const size_t readable = static_cast<size_t>(end - p);
  const size_t span = room < readable ? room : readable;
  const long vectorsEnd = span < 16 ? 0 : std::min(static_cast<long>(span - 15), limit);
  long n = 0;
  for (; n < vectorsEnd; n += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), v);
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, cr), v));  // bytes up to CR
    if (mask) {
      n += __builtin_ctz(static_cast<unsigned>(mask));
      return n < limit ? n : limit;
    }
  }
  if (n >= limit) return limit;
  while (p + n < end && n < limit && p[n] > '\r') {
    out[n] = static_cast<char>(p[n]);
    ++n;
  }
  return n;
}

unsigned CountBits16(unsigned x) {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
}

// Bits from..to-1 of a 16-bit mask (0 <= from <= to <= 16).
inline unsigned BitRange(unsigned from, unsigned to) { return ((1u << to) - 1) & ~((1u << from) - 1); }

// SkipUnwantedLines over whole 16-byte vectors: every LF of a vector ends a
// line without a call or a byte loop. line starts a line that may be passed;
// returns where the passing stopped (before the first line it may not pass,
// or within the last 15 bytes, which the caller finishes).
__attribute__((target("sse2"))) const unsigned char* PassLinesByVector(const unsigned char* line,
                                                                       const unsigned char* end, const char* wanted,
                                                                       long* remaining, long* passed) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  long crsBefore = 0;  // CRs of the current line in the vectors already passed
  for (const unsigned char* q = line; end - q >= 16; q += 16) {
    if (q - line > kMaxLineCount) break;  // the plain reader splits it
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
    unsigned from = line > q ? static_cast<unsigned>(line - q) : 0;  // 0: the line began earlier
    while (ends) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(ends));
      ends &= ends - 1;
      const long bytes = static_cast<long>(q + bit + 1 - line);
      if (bytes > kMaxLineCount) return line;
      const long count = bytes - crsBefore - static_cast<long>(crs ? CountBits16(crs & BitRange(from, bit)) : 0);
      *passed += count;
      if (remaining) *remaining -= count;
      line = q + bit + 1;
      crsBefore = 0;
      from = bit + 1;
      if (line >= end || (remaining && *remaining <= 0)) return line;
      for (const char* w = wanted; *w; ++w)
        if (*line == static_cast<unsigned char>(*w)) return line;
    }
    if (crs) crsBefore += CountBits16(crs & BitRange(from, 16));
  }
  return line;
}

// Adds up the per-lane counts and clears them.
__attribute__((target("sse2"))) inline long SettleByteCounts(__m128i& counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  counts = _mm_setzero_si128();
  return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

// Back from q to the start of the line it stands in, which the exact walk
// goes on from: those bytes are not passed yet. crs counts the CRs in
// line..q; the lines before it are added to *passed and taken from
// *remaining.
__attribute__((target("sse2"))) const unsigned char* BackToLineStart(const unsigned char* const line,
                                                                     const unsigned char* q, long crs, long* remaining,
                                                                     long* passed) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  // A line is some 80 bytes: sixteen at a time back to its LF.
  const unsigned char* at = q;
  while (at - line >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 16));
    const unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    const unsigned crMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
    if (lfs) {
      const unsigned after = 32u - static_cast<unsigned>(__builtin_clz(lfs));  // past the last LF
      crs -= static_cast<long>(CountBits16(crMask & BitRange(after, 16)));
      at = at - 16 + after;
      break;
    }
    crs -= static_cast<long>(CountBits16(crMask));
    at -= 16;
  }
  if (at - line < 16)
    while (at > line && at[-1] != '\n') {
      --at;
      if (*at == '\r') --crs;
    }
  const long count = static_cast<long>(at - line) - crs;
  *passed += count;
  if (remaining) *remaining -= count;
  return at;
}

// The bulk of a body for PassLinesByVector: 64 bytes a step, with no look
// at single lines. A step is taken whole while no line in it starts with a
// wanted byte, the characters through its end stay below *remaining and no
// line can reach the line limit; any other step is left, from the line it
// falls in, to the exact walk. line starts a line that may be passed (its
// first byte is checked by the caller); returns the start of a line, with
// *passed and *remaining counting the lines passed before it. end - line
// must leave a readable byte after every step (the block's terminator).
// With kThird false the wanted bytes are at most two (nearly every walk
// asks for two), and each step spares the third compare.
template <bool kThird>
__attribute__((target("sse2"))) const unsigned char* PassBodySteps(const unsigned char* const line,
                                                                   const unsigned char* end, const char* wanted,
                                                                   size_t kinds, long* remaining, long* passed) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  const __m128i w0 = _mm_set1_epi8(wanted[0]), w1 = _mm_set1_epi8(wanted[kinds > 1 ? 1 : 0]),
                w2 = _mm_set1_epi8(wanted[kinds > 2 ? 2 : 0]);
  const long budget = remaining ? *remaining : LONG_MAX;
  const unsigned char* q = line;
  const unsigned char* lastBreakStep = line;  // a step holding a LF, or the start
  long crs = 0;                               // CRs in line..q
  __m128i crCounts = _mm_setzero_si128();     // CRs of the steps not yet in crs, per byte lane
  auto settleCrs = [&]() __attribute__((target("sse2"))) { crs += SettleByteCounts(crCounts); };
  // The four vectors of a step are written out: the compiler keeps a loop
  // over them at this optimisation, and its counter costs as much as a
  // vector's compares.
  auto lineEnds = [&](int i) __attribute__((target("sse2"))) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i)), lf);
  };
  auto wantedStarts = [&](int i) __attribute__((target("sse2"))) {
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i + 1));
    const __m128i isWanted = _mm_or_si128(_mm_cmpeq_epi8(after, w0), _mm_cmpeq_epi8(after, w1));
    return kThird ? _mm_or_si128(isWanted, _mm_cmpeq_epi8(after, w2)) : isWanted;
  };
  auto crsAt = [&](int i) __attribute__((target("sse2"))) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i)), cr);
  };
  // Runs of at most 60 steps, so no lane's CR count (at most 4 a step)
  // overflows; each run ends where the next step would read past end (one
  // byte past each step is read: the wanted test looks at the byte after a
  // LF) or take the characters through its end to the budget, as far as
  // the CRs counted so far tell.
  for (bool stopped = false; !stopped;) {
    const long byEnd = end - q - 65;
    const long byBudget = (budget - 65) - (static_cast<long>(q - line) - crs);
    if (byEnd < 0 || byBudget < 0) break;
    const long steps = std::min(std::min(byEnd, byBudget) / 64 + 1, 60L);
    for (const unsigned char* const runEnd = q + 64 * steps; q < runEnd; q += 64) {
      const __m128i lf0 = lineEnds(0), lf1 = lineEnds(16), lf2 = lineEnds(32), lf3 = lineEnds(48);
      const __m128i stop =
          _mm_or_si128(_mm_or_si128(_mm_and_si128(lf0, wantedStarts(0)), _mm_and_si128(lf1, wantedStarts(16))),
                       _mm_or_si128(_mm_and_si128(lf2, wantedStarts(32)), _mm_and_si128(lf3, wantedStarts(48))));
      if (_mm_movemask_epi8(stop)) {
        stopped = true;
        break;
      }
      // Each compare gives -1 for a CR.
      crCounts =
          _mm_sub_epi8(crCounts, _mm_add_epi8(_mm_add_epi8(crsAt(0), crsAt(16)), _mm_add_epi8(crsAt(32), crsAt(48))));
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(lf0, lf1), _mm_or_si128(lf2, lf3)))) {
        lastBreakStep = q;
      } else if (q + 128 - lastBreakStep > kMaxLineCount) {
        // A line ending in the next step began after a LF of lastBreakStep
        // or later (or at line): the plain reader may split it at the limit.
        q += 64;
        stopped = true;
        break;
      }
    }
    settleCrs();
  }
  return BackToLineStart(line, q, crs, remaining, passed);
}

// Steps a wide run takes at most, and the vectors the exact end of the wide
// pass looks at after them.
constexpr long kWideRunSteps = 30;
constexpr int kWideTailVectors = 4;

// The wanted bytes as a table of their low halves, for a test of a whole
// vector by one shuffle and one compare: entry k holds the wanted byte whose
// low half is k, else a byte whose low half is not k, so a byte matches its
// entry only when it is wanted. Bytes from 0x80 up find no entry (the
// shuffle gives 0 for them), so the table serves when every wanted byte is
// below 0x80 and no two share their low half; false otherwise.
bool WantedByLowHalf(const char* wanted, size_t kinds, unsigned char (&table)[16]) {
  static constexpr unsigned char kNoneWanted[16] = {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14};
  std::memcpy(table, kNoneWanted, sizeof table);
  unsigned taken = 0;
  for (size_t i = 0; i < kinds; ++i) {
    const unsigned char c = static_cast<unsigned char>(wanted[i]);
    const unsigned low = c & 15u;
    if (c >= 0x80 || (taken >> low & 1)) return false;
    taken |= 1u << low;
    table[low] = c;
  }
  return true;
}

// PassBodySteps with 32-byte vectors, for processors that have them: the
// same steps and stops, each step two vectors and each compare with no copy
// of its operand, some 40% fewer instructions a byte. Where the steps stop,
// the lines just after are passed exactly, going on from there rather than
// back to the line the steps stopped in. With kOthers the pass stops
// instead at a line that starts with anything but wanted[0] (a run of
// quoted lines is passed so). With kTable the wanted bytes are told by
// lowHalves, WantedByLowHalf's table for them.
template <bool kThird, bool kOthers = false, bool kTable = false>
__attribute__((target("avx2,popcnt"))) const unsigned char* PassBodyStepsWide(
    const unsigned char* const line, const unsigned char* end, const char* wanted, size_t kinds, long* remaining,
    long* passed, const unsigned char* lowHalves = nullptr) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  const __m256i w0 = _mm256_set1_epi8(wanted[0]), w1 = _mm256_set1_epi8(wanted[kinds > 1 ? 1 : 0]),
                w2 = _mm256_set1_epi8(wanted[kinds > 2 ? 2 : 0]);
  const __m256i table = kTable
                            ? _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lowHalves)))
                            : _mm256_setzero_si256();
  const long budget = remaining ? *remaining : LONG_MAX;
  const unsigned char* q = line;
  long crs = 0;
  auto load = [&](int i) __attribute__((target("avx2,popcnt"))) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i));
  };
  // The LFs of lineEnds (the vector at i) after which a line starts that
  // stops the pass.
  auto stops = [&](__m256i lineEnds, int i) __attribute__((target("avx2,popcnt"))) {
    const __m256i after = load(i + 1);
    if (kOthers) return _mm256_andnot_si256(_mm256_cmpeq_epi8(after, w0), lineEnds);
    if (kTable) return _mm256_and_si256(lineEnds, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, after), after));
    const __m256i isWanted = _mm256_or_si256(_mm256_cmpeq_epi8(after, w0), _mm256_cmpeq_epi8(after, w1));
    return _mm256_and_si256(lineEnds, kThird ? _mm256_or_si256(isWanted, _mm256_cmpeq_epi8(after, w2)) : isWanted);
  };
  // Runs of at most kWideRunSteps steps, each taken whole only when it
  // holds a LF: then no two LFs passed lie two runs apart, and no line
  // passed reaches the line limit, with no look at the line ends step by
  // step, nor in the tail after them. A run without one is left, from the
  // line it falls in, to the exact walk.
  static_assert(2 * kWideRunSteps * 64 + kWideTailVectors * 32 < kMaxLineCount,
                "a line passed spans at most two runs and the tail");
  bool tail = true;  // the line q stands in began within the last two runs
  for (bool stopped = false; !stopped;) {
    const long byEnd = end - q - 65;
    const long byBudget = (budget - 65) - (static_cast<long>(q - line) - crs);
    if (byEnd < 0 || byBudget < 0) break;
    const long steps = std::min(std::min(byEnd, byBudget) / 64 + 1, kWideRunSteps);
    const unsigned char* const runStart = q;
    __m256i crCounts = _mm256_setzero_si256(), lfs = _mm256_setzero_si256();
    const unsigned char* const runEnd = q + 64 * steps;
    // Two steps at a time, the second left for the exact walk when the
    // first may be taken and it may not; an odd step last.
    // Counted rather than compared with runEnd: fewer instructions a step.
    for (long pairs = (runEnd - q) / 128; pairs > 0; --pairs, q += 128) {
      const __m256i v0 = load(0), v1 = load(32), v2 = load(64), v3 = load(96);
      const __m256i lf0 = _mm256_cmpeq_epi8(v0, lf), lf1 = _mm256_cmpeq_epi8(v1, lf),
                    lf2 = _mm256_cmpeq_epi8(v2, lf), lf3 = _mm256_cmpeq_epi8(v3, lf);
      const __m256i stopFirst = _mm256_or_si256(stops(lf0, 0), stops(lf1, 32));
      const __m256i stop = _mm256_or_si256(stopFirst, _mm256_or_si256(stops(lf2, 64), stops(lf3, 96)));
      if (!_mm256_testz_si256(stop, stop)) {
        if (_mm256_testz_si256(stopFirst, stopFirst)) {
          crCounts = _mm256_sub_epi8(crCounts, _mm256_add_epi8(_mm256_cmpeq_epi8(v0, cr), _mm256_cmpeq_epi8(v1, cr)));
          q += 64;
        }
        stopped = true;
        break;
      }
      const __m256i crs01 = _mm256_add_epi8(_mm256_cmpeq_epi8(v0, cr), _mm256_cmpeq_epi8(v1, cr));
      const __m256i crs23 = _mm256_add_epi8(_mm256_cmpeq_epi8(v2, cr), _mm256_cmpeq_epi8(v3, cr));
      crCounts = _mm256_sub_epi8(crCounts, _mm256_add_epi8(crs01, crs23));
      lfs = _mm256_or_si256(lfs, _mm256_or_si256(_mm256_or_si256(lf0, lf1), _mm256_or_si256(lf2, lf3)));
    }
    if (!stopped && q < runEnd) {
      const __m256i v0 = load(0), v1 = load(32);
      const __m256i lf0 = _mm256_cmpeq_epi8(v0, lf), lf1 = _mm256_cmpeq_epi8(v1, lf);
      const __m256i stop = _mm256_or_si256(stops(lf0, 0), stops(lf1, 32));
      if (!_mm256_testz_si256(stop, stop)) {
        stopped = true;
      } else {
        crCounts = _mm256_sub_epi8(crCounts, _mm256_add_epi8(_mm256_cmpeq_epi8(v0, cr), _mm256_cmpeq_epi8(v1, cr)));
        lfs = _mm256_or_si256(lfs, _mm256_or_si256(lf0, lf1));
        q += 64;
      }
    }
    // A run stopped early passes only lines whose LFs lie in it or in the
    // run before, which held one.
    if (!stopped && _mm256_testz_si256(lfs, lfs)) {
      q = runStart;
      tail = false;
      break;
    }
    const __m256i sums = _mm256_sad_epu8(crCounts, _mm256_setzero_si256());
    const __m128i pairs = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    crs += _mm_cvtsi128_si32(pairs) + _mm_cvtsi128_si32(_mm_srli_si128(pairs, 8));
  }
  // The lines from q on, one LF at a time, as the exact walk would pass
  // them: up to one that spends the budget, ends the block or is followed
  // by a wanted start. Nearly every body ends here, its last lines never
  // looked at twice. Whatever the tail does not settle goes back to the
  // last line start for the exact walk.
  const unsigned char* settled = nullptr;  // the start of a line, all before it passed
  long settledCrs = 0;                     // CRs in line..settled
  for (int i = 0; tail && i < kWideTailVectors && end - q >= 32; ++i, q += 32) {
    const __m256i v = load(0);
    unsigned lfMask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)));
    const unsigned crMask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, cr)));
    for (; lfMask; lfMask &= lfMask - 1) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(lfMask));
      const unsigned char* const after = q + bit + 1;
      const long crsTo = crs + __builtin_popcount(crMask & ((1u << bit) - 1));
      bool stop = after >= end || static_cast<long>(after - line) - crsTo >= budget;
      if (kOthers)
        stop = stop || *after != static_cast<unsigned char>(wanted[0]);
      else
        for (size_t w = 0; w < kinds && !stop; ++w) stop = *after == static_cast<unsigned char>(wanted[w]);
      settled = after;
      settledCrs = crsTo;
      if (stop) {
        tail = false;
        break;
      }
    }
    crs += __builtin_popcount(crMask);
  }
  _mm256_zeroupper();
  if (!settled) return BackToLineStart(line, q, crs, remaining, passed);
  const long count = static_cast<long>(settled - line) - settledCrs;
  *passed += count;
  if (remaining) *remaining -= count;
  return settled;
}

bool HaveWideVectors() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

bool HavePopCount() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt");
}

__attribute__((target("sse2"))) const unsigned char* PassBodyByVector(const unsigned char* const line,
                                                                      const unsigned char* end, const char* wanted,
                                                                      long* remaining, long* passed) {
  size_t kinds = 0;
  while (wanted[kinds]) ++kinds;
  if (kinds == 0 || kinds > 3) return line;
  static const bool wide = HaveWideVectors() && HavePopCount();
  unsigned char table[16];
  if (wide && g_wideVectorsAllowed && WantedByLowHalf(wanted, kinds, table))
    return PassBodyStepsWide<false, false, true>(line, end, wanted, kinds, remaining, passed, table);
  if (wide && g_wideVectorsAllowed)
    return kinds == 3 ? PassBodyStepsWide<true>(line, end, wanted, kinds, remaining, passed)
                      : PassBodyStepsWide<false>(line, end, wanted, kinds, remaining, passed);
  return kinds == 3 ? PassBodySteps<true>(line, end, wanted, kinds, remaining, passed)
                    : PassBodySteps<false>(line, end, wanted, kinds, remaining, passed);
}

__attribute__((target("sse2"))) const unsigned char* FindLineBreakByVector(const unsigned char* p,
                                                                           const unsigned char* end) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
  return FindLineBreakByWord(p, end);
}

// readmsgline for the line nearly every line is: whole in the block, well
// short of the line limit, its only control bytes a CR LF or a LF at its end.
// Copies it to out and gives its count, with the bytes stored in *stored and
// the place after it in *next; -1 for any other line, with nothing but out
// touched, for the general reader to take.
__attribute__((target("sse2"))) long ReadPlainLineByVector(const unsigned char* p, const unsigned char* end, char* out,
                                                           size_t* stored, const unsigned char** next) {
  const __m128i cr = _mm_set1_epi8('\r');
  for (long n = 0; end - (p + n) >= 16 && n + 16 < kMaxLineCount; n += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), v);
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, cr), v));  // bytes up to CR
    if (!mask) continue;
    const long at = n + __builtin_ctz(static_cast<unsigned>(mask));
    if (p[at] == '\n') {
      out[at] = '\n';
      out[at + 1] = 0;
      *stored = static_cast<size_t>(at + 1);
      *next = p + at + 1;
      return at + 1;
    }
    if (p[at] != '\r' || p + at + 1 >= end || p[at + 1] != '\n') return -1;
    out[at] = '\r';
    out[at + 1] = '\n';
    out[at + 2] = 0;
    *stored = static_cast<size_t>(at + 2);
    *next = p + at + 2;
    return at + 1;
  }
  return -1;
}

// ReadPlainLineByVector without the copy: the count of the line at p (the
// bytes before its CR LF or LF), or -1 for any other line. end[0] must be
// readable. The first `from` bytes (a multiple of 16) are known to hold no
// byte at or below a CR.
__attribute__((target("sse2"))) inline long PlainLineByVector(const unsigned char* p, const unsigned char* end,
                                                              long from = 0) {
  const __m128i cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
  // One bound for the vectors, worked out once a line.
  const long vectorsEnd = std::min(static_cast<long>(end - p) - 15, kMaxLineCount - 16);
  for (long n = from; n < vectorsEnd; n += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, cr), zero));  // bytes up to CR
    if (!mask) continue;
    const long at = n + __builtin_ctz(static_cast<unsigned>(mask));
    // The byte after the CR is there to read: the block's terminator
    // follows its last byte.
    uint16_t two;
    std::memcpy(&two, p + at, 2);
    return (two & 0xFF) == '\n' || two == ('\r' | '\n' << 8) ? at : -1;
  }
  return -1;
}

// SkipFieldLines' look at the line at p, 16 bytes of which lie before end,
// from one load of its first 16: -2 when they show it is no field line (a
// byte at or below a blank comes before any colon); PlainLineByVector's
// count when its name ends there and the line is plain; -1 when they cannot
// tell, or the line is not plain, for the look byte by byte.
__attribute__((target("sse2"))) inline long FieldLineByVector(const unsigned char* p, const unsigned char* end) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const unsigned lows =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v)));
  const unsigned colons = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(':'))));
  if (!(lows | colons)) return -1;
  if (!(colons >> __builtin_ctz(lows | colons) & 1)) return -2;
  const unsigned lineEnds = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, _mm_set1_epi8('\r')), _mm_setzero_si128())));
  if (!lineEnds) return PlainLineByVector(p, end, 16);
  const long at = __builtin_ctz(lineEnds);
  // The byte after the CR is there to read: the block's terminator follows
  // its last byte.
  uint16_t two;
  std::memcpy(&two, p + at, 2);
  return (two & 0xFF) == '\n' || two == ('\r' | '\n' << 8) ? at : -1;
}

// The place after the first LF from p on, with the CRs before it in *crs,
// looking only at whole vectors before limit; null when there is none there.
__attribute__((target("sse2"))) const unsigned char* LineEndByVector(const unsigned char* p,
                                                                     const unsigned char* limit, long* crs) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  long count = 0;
  for (; limit - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    unsigned crMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
    if (lfs) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(lfs));
      crMask &= (1u << bit) - 1;
      if (crMask) count += static_cast<long>(CountBits16(crMask));
      *crs = count;
      return p + bit + 1;
    }
    if (crMask) count += static_cast<long>(CountBits16(crMask));
  }
  return nullptr;
}

inline bool Vectors() { return HaveSse2(); }
#else
bool Vectors() { return false; }
#endif

// The first CR or LF at or after p, or end.
const unsigned char* FindLineBreak(const unsigned char* p, const unsigned char* end) {
#ifdef PELMORA_VECTOR_SCAN
  if (Vectors()) return FindLineBreakByVector(p, end);
#endif
  return FindLineBreakByWord(p, end);
}

#ifdef PELMORA_VECTOR_SCAN
// The first byte at or below a blank among the first `limit` bytes at p, in
// whole vectors only: where a "%s" word may end (its end is one of them).
// Gives how far it looked when none is there.
__attribute__((target("sse2"))) size_t PassWordBytesByVector(const char* p, size_t limit) {
  const __m128i blank = _mm_set1_epi8(' ');
  size_t i = 0;
  for (; i + 16 <= limit; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, blank), v)));
    if (low) return i + static_cast<unsigned>(__builtin_ctz(low));
  }
  return i;
}
#endif

#ifdef PELMORA_VECTOR_SCAN
// One bit for each "/" among the 16 bytes at p.
__attribute__((target("sse2"))) inline unsigned SlashesByVector(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('/'))));
}

// Where among the 16 bytes at p the first colon or byte at or below a blank
// is; 16 when none is.
__attribute__((target("sse2"))) inline unsigned NameEndByVector(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v), _mm_cmpeq_epi8(v, _mm_set1_epi8(':')))));
  return ends ? static_cast<unsigned>(__builtin_ctz(ends)) : 16;
}
#endif

// The place after the line at p when it lies whole before end, its count
// (its bytes less its CRs) added to passed and taken from remaining. Null
// for a line that may reach the line limit or runs past end: the plain
// reader takes those, and splits them.
const unsigned char* PassWholeLine(const unsigned char* p, const unsigned char* end, long* passed, long* remaining) {
  const unsigned char* limit = end - p > kMaxLineCount ? p + kMaxLineCount : end;
#ifdef PELMORA_VECTOR_SCAN
  // Nearly every line ends in whole vectors before the limit, its CRs
  // counted from the vectors that find its LF.
  if (Vectors()) {
    long crs = 0;
    if (const unsigned char* after = LineEndByVector(p, limit, &crs)) {
      const long count = static_cast<long>(after - p) - crs;
      *passed += count;
      if (remaining) *remaining -= count;
      return after;
    }
  }
#endif
  const unsigned char* q = p;
  long crs = 0;
  for (;;) {
    q = FindLineBreak(q, limit);
    if (q >= limit || *q == '\n') break;
    ++crs;
    ++q;
  }
  if (q >= limit) return nullptr;
  const long count = static_cast<long>(q + 1 - p) - crs;
  *passed += count;
  if (remaining) *remaining -= count;
  return q + 1;
}

#ifdef PELMORA_VECTOR_SCAN
// PassLinesByVector 32 bytes at a time where the processor has the wide
// vectors: the same lines passed and the same stops, each line's CRs
// counted by one instruction. Takes the last lines of nearly every body,
// which the bulk steps leave.
__attribute__((target("avx2,popcnt"))) const unsigned char* PassLinesByVectorWide(const unsigned char* line,
                                                                                  const unsigned char* end,
                                                                                  const char* wanted, long* remaining,
                                                                                  long* passed) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  // Bits from..to-1 of a 32-bit mask (0 <= from <= to <= 32).
  auto bitRange = [](unsigned from, unsigned to) {
    return static_cast<unsigned>(((uint64_t{1} << to) - 1) & ~((uint64_t{1} << from) - 1));
  };
  long crsBefore = 0;  // CRs of the current line in the vectors already passed
  for (const unsigned char* q = line; end - q >= 32; q += 32) {
    if (q - line > kMaxLineCount) break;  // the plain reader splits it
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    unsigned ends = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)));
    const unsigned crs = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, cr)));
    unsigned from = 0;  // the line began in an earlier vector
    while (ends) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(ends));
      ends &= ends - 1;
      const long bytes = static_cast<long>(q + bit + 1 - line);
      if (bytes > kMaxLineCount) {
        _mm256_zeroupper();
        return line;
      }
      const long count = bytes - crsBefore - __builtin_popcount(crs & bitRange(from, bit));
      *passed += count;
      if (remaining) *remaining -= count;
      line = q + bit + 1;
      crsBefore = 0;
      from = bit + 1;
      bool stop = line >= end || (remaining && *remaining <= 0);
      for (const char* w = wanted; *w && !stop; ++w) stop = *line == static_cast<unsigned char>(*w);
      if (stop) {
        _mm256_zeroupper();
        return line;
      }
    }
    crsBefore += __builtin_popcount(crs & bitRange(from, 32));
  }
  _mm256_zeroupper();
  return line;
}

// PassLinesByVector in the widest vectors at hand.
const unsigned char* PassLinesByBestVector(const unsigned char* line, const unsigned char* end, const char* wanted,
                                           long* remaining, long* passed) {
  static const bool wide = HaveWideVectors() && HavePopCount();
  if (wide && g_wideVectorsAllowed) return PassLinesByVectorWide(line, end, wanted, remaining, passed);
  return PassLinesByVector(line, end, wanted, remaining, passed);
}

// SkipLinesStartingWith's pass where 32-byte vectors are at hand: the lines
// that start with first (a run of quoted lines), each passed as
// PassWholeLine passes it, in one loop, each LF and the CRs before it found
// 32 bytes at a time. Stops at a line that starts otherwise, when remaining
// is spent, or at a line whose LF the whole vectors before its limit do not
// hold: the line-by-line pass takes that one.
__attribute__((target("avx2,popcnt"))) const unsigned char* PassLinesStartingWithWide(const unsigned char* p,
                                                                                      const unsigned char* end,
                                                                                      unsigned char first, long* passed,
                                                                                      long* remaining) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  while (p < end && *p == first && (!remaining || *remaining > 0)) {
    const unsigned char* limit = end - p > kMaxLineCount ? p + kMaxLineCount : end;
    const unsigned char* after = nullptr;
    long crs = 0;
    for (const unsigned char* q = p; limit - q >= 32; q += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
      const unsigned lfs = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)));
      unsigned crMask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, cr)));
      if (lfs) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctz(lfs));
        crs += __builtin_popcount(crMask & ((1u << bit) - 1));
        after = q + bit + 1;
        break;
      }
      crs += __builtin_popcount(crMask);
    }
    if (!after) break;
    const long count = static_cast<long>(after - p) - crs;
    *passed += count;
    if (remaining) *remaining -= count;
    p = after;
  }
  _mm256_zeroupper();
  return p;
}
#endif

OrdinaryCopy CopyOrdinaryBytes() {
#ifdef PELMORA_VECTOR_SCAN
  if (Vectors()) return CopyOrdinaryBytesByVector;
#endif
  return CopyOrdinaryBytesByWord;
}

char* BlockBuffer(LogReader& r) { return r.largeBlock ? r.largeBlock : r.block; }

// Puts back the byte a line read in place was ended over.
inline void ReleaseHeldByte(LogReader& r) {
  if (!r.held) return;
  *r.held = r.heldByte;
  r.held = nullptr;
}

void ReportReadError(LogReader& r) {
  if (!r.endOrError && r.notices.box) r.notices.box(kReadErrorText);
  r.endOrError = true;
}

// Reads the next block at the source's position. 1 loaded, 0 end of file,
// -1 read error.
int LoadNextBlock(LogReader& r) {
  char* block = BlockBuffer(r);
  long n = r.source.read ? r.source.read(r.source.context, block, static_cast<size_t>(r.blockCapacity)) : -1;
  if (n < 0 || n > r.blockCapacity) {
    r.blockLength = 0;
    r.position = 0;
    ReportReadError(r);
    return -1;
  }
  if (n == 0) return 0;
  r.blockOffset = r.filePosition;
  r.filePosition += n;
  r.blockLength = n;
  r.position = 0;
  r.blockLoaded = true;
  block[n] = 0;
  if (r.scrambled) SwapBlockNibbles(block, n);
  return 1;
}


// The few text functions every header goes through, kept inline (as core's
// StrLength): the C library's are calls into another module on the target,
// and its strtol consults the locale.

const char* FindText(const char* text, const char* needle) {
  for (; *text; ++text)
    if (*text == *needle && StartsWith(text, needle)) return text;
  return nullptr;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The run of one to seven digits at text, read as one word: true with its
// value and the byte after it in *end; false for any other text, which the
// byte loop reads. The eight bytes at text must be readable.
inline bool ShortDigitRun(const char* text, long* value, const char** end) {
  constexpr uint64_t kByteOnes = 0x0101010101010101ull;
  uint64_t word;
  std::memcpy(&word, text, 8);
  // A digit's byte holds 0 to 9 after this; any other byte holds more.
  const uint64_t digits = word ^ (kByteOnes * '0');
  const uint64_t others = (((digits & (kByteOnes * 0x7F)) + kByteOnes * 0x76) | digits) & (kByteOnes * 0x80);
  if (!others || (others & 0x80)) return false;  // eight or more digits, or none
  const unsigned count = LowestBit64(others) / 8;
  // The digits moved to the word's top, zeros before them (the first byte
  // is the most significant), then combined by pairs, fours and eights.
  uint64_t v = digits << (8 * (8 - count));
  v = (v * 10) + (v >> 8);
  constexpr uint64_t kPairs = 0x000000FF000000FFull;
  v = (((v & kPairs) * (100 + (1000000ull << 32))) + (((v >> 16) & kPairs) * (1 + (10000ull << 32)))) >> 32;
  *value = static_cast<long>(v);
  *end = text + count;
  return true;
}
#endif

// A decimal number as strtol reads it in base 10: leading white space, a
// sign, the digits; out of range it gives the nearest limit. *end is text
// when there are no digits. readable: the bytes from text on that may be
// read, 0 when not known.
long ParseDecimal(const char* text, const char** end, size_t readable = 0) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Nearly every number of a log is a few digits with nothing before them.
  long value = 0;
  if (readable >= 8 && ShortDigitRun(text, &value, end)) return value;
#else
  (void)readable;
#endif
  // Nine digits always fit.
  if (text[0] >= '0' && text[0] <= '9') {
    unsigned long magnitude = static_cast<unsigned long>(text[0] - '0');
    const char* p = text + 1;
    for (; *p >= '0' && *p <= '9' && p - text < 9; ++p)
      magnitude = magnitude * 10 + static_cast<unsigned long>(*p - '0');
    if (*p < '0' || *p > '9') {
      *end = p;
      return static_cast<long>(magnitude);
    }
  }
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') {
    *end = text;
    return 0;
  }
  const unsigned long limit =
      negative ? 0UL - static_cast<unsigned long>(LONG_MIN) : static_cast<unsigned long>(LONG_MAX);
  unsigned long magnitude = 0;
  bool overflow = false;
  // So many digits never pass the limit: they go without the test.
  for (const char* digits = p; *p >= '0' && *p <= '9' && p - digits < std::numeric_limits<long>::digits10; ++p)
    magnitude = magnitude * 10 + static_cast<unsigned long>(*p - '0');
  for (; *p >= '0' && *p <= '9'; ++p) {
    unsigned long digit = static_cast<unsigned long>(*p - '0');
    if (overflow || magnitude > (limit - digit) / 10)
      overflow = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  *end = p;
  if (overflow) return negative ? LONG_MIN : LONG_MAX;
  return negative ? static_cast<long>(0UL - magnitude) : static_cast<long>(magnitude);
}

// Appends a line of n bytes to the header block; false when the block would
// reach its limit, which makes the header invalid.
bool AppendToHeader(char* header, size_t& used, const char* line, size_t n) {
  if (used + n >= kHeaderBufferSize) return false;
  CopyScanBytes(header + used, line, n + 1);
  used += n;
  return true;
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int MonthFromName(const char* name) {
  for (int i = 0; i < 12; ++i)
    if (SameText1252(name, kMonths[i])) return i + 1;
  return 0;
}

// Whether the folder name (length bytes, ended there) holds a "/" with a
// topic after it.
bool FolderHasTopic(const char (&folder)[101], size_t length) {
  size_t i = 0;
#ifdef PELMORA_VECTOR_SCAN
  // A folder name is a few tens of bytes: a vector or two.
  if (Vectors()) {
    // Bytes past the name's end may be read (what an earlier name left): a
    // "/" first found there is no topic's either.
    for (; i + 16 <= sizeof folder && i < length; i += 16)
      if (const unsigned slashes = SlashesByVector(folder + i))
        return i + static_cast<unsigned>(__builtin_ctz(slashes)) + 1 < length;
  }
#endif
  const char* slash = i < length ? FindByte(folder + i, '/', length - i) : nullptr;
  return slash && slash[1];
}

// folderLength: the length of h.folder.
bool ValidHeader(const MessageHeader& h, long statedNumber, size_t folderLength) {
  if (!FolderHasTopic(h.folder, folderLength)) return false;
  if (!h.author[0]) return false;
  // A negative number would sort before every real message; the log never
  // states one, so it is hostile or damaged text.
  if (statedNumber < 0 || statedNumber >= kMaxMessageNumber) return false;
  return true;
}

// ">>>folder number author(size)dMonyy hh:mm [cParent]"
bool ParseSingleLine(const char* rest, MessageHeader& h, long& statedNumber) {
  char folder[101] = "", author[201] = "", dateToken[21] = "", fifth[10] = "";
  long number = 0;
  int fields = std::sscanf(rest, "%100s %ld %200s %20s %9s", folder, &number, author, dateToken, fifth);
  if (fields < 4) return false;
  std::memcpy(h.folder, folder, sizeof folder);
  statedNumber = number;
  h.number = number;
  char* open = std::strchr(author, '(');
  if (open) {
    *open = 0;
    h.size = std::strtol(open + 1, nullptr, 10);
    if (h.size < 0) h.size = 0;
  }
  std::memcpy(h.author, author, sizeof author);
  if (fifth[0] == 'c') {
    char digits[11] = "";
    size_t n = 0;
    for (const char* p = fifth + 1; *p && n < 10; ++p)
      if (std::isdigit(static_cast<unsigned char>(*p))) digits[n++] = *p;
    digits[n] = 0;
    h.parent = std::strtol(digits, nullptr, 10);
    if (h.parent == 0) h.parent = -1;
  }
  // The date follows the ")" in the line itself.
  const char* close = std::strchr(rest, ')');
  if (close) {
    int day = 0, year = 0, hour = 0, minute = 0;
    char month[4] = "";
    if (std::sscanf(close + 1, "%2d%3[A-Za-z]%2d %d:%d", &day, month, &year, &hour, &minute) == 5) {
      int m = MonthFromName(month);
      if (m) {
        if (year < 70)
          year += 2000;
        else if (year < 1900)
          year += 1900;
        h.day = day;
        h.month = m;
        h.year = year;
        h.hour = hour;
        h.minute = minute;
        std::snprintf(h.dateText, sizeof h.dateText, "%02d-%s-%04d %d:%02d", day, kMonths[m - 1], year, hour, minute);
      }
    }
  }
  return true;
}

// The bytes that end a "%s" word: the terminator and white space.
struct WordEnds {
  bool at[256];
  constexpr WordEnds() : at() {
    at[0] = at[static_cast<unsigned char>(' ')] = true;
    for (int c = '\t'; c <= '\r'; ++c) at[c] = true;
  }
};
constexpr WordEnds kWordEnds;

// The white space a blank of a pattern matches: the word ends but the
// terminator.
struct Spaces {
  bool at[256];
  constexpr Spaces() : at() {
    at[static_cast<unsigned char>(' ')] = true;
    for (int c = '\t'; c <= '\r'; ++c) at[c] = true;
  }
};
constexpr Spaces kSpaces;

// Reads text the way the C library's formatted input does for the few
// directives the header patterns use; the library's own is slow on some
// platforms, and every message passes through here.
struct PatternScanner {
  const char* p;
  const char* readableEnd;  // the end of the bytes that may be read; null when not known
  void SkipSpace() {
    while (kSpaces.at[static_cast<unsigned char>(*p)]) ++p;
  }
  // Format text: a blank matches any run of white space, other characters
  // must match exactly.
  bool Literal(const char* format) {
    for (; *format; ++format) {
      if (*format == ' ')
        SkipSpace();
      else if (*p == *format)
        ++p;
      else
        return false;
    }
    return true;
  }
  // Literal for a format whose blanks each stand before a byte that is
  // none, or end it: where the text holds the format's bytes exactly, with
  // no white space after them, they are passed at once, as Literal would.
  template <size_t N>
  bool LiteralAsWritten(const char (&format)[N]) {
    constexpr size_t n = N - 1;
    if (readableEnd && static_cast<size_t>(readableEnd - p) > n && std::memcmp(p, format, n) == 0 &&
        !kSpaces.at[static_cast<unsigned char>(p[n])]) {
      p += n;
      return true;
    }
    return Literal(format);
  }
  // "%Ns"
  size_t wordLength = 0;  // of the last word read
  bool Word(char* out, size_t width) {
    SkipSpace();
    size_t n = 0;
#ifdef PELMORA_VECTOR_SCAN
    // Folder and author names run for tens of bytes.
    if (readableEnd && Vectors()) n = PassWordBytesByVector(p, std::min(width, static_cast<size_t>(readableEnd - p)));
#endif
    while (n < width && !kWordEnds.at[static_cast<unsigned char>(p[n])]) ++n;
    CopyScanBytes(out, p, n);
    out[n] = 0;
    p += n;
    wordLength = n;
    return n > 0;
  }
  // "%ld"
  bool Long(long* value) {
    SkipSpace();
    const char* digits = p + (*p == '+' || *p == '-');
    if (*digits < '0' || *digits > '9') return false;
    *value = ParseDecimal(p, &p, readableEnd ? static_cast<size_t>(readableEnd - p) : 0);
    return true;
  }
};

}  // namespace

namespace {

// The lengths of the folder and the author read.
struct WordLengths {
  size_t folder = 0, author = 0;
};

// ScanHeaderLine, and where the reading stopped in *stop. readable: the
// bytes from text on that may be read, 0 when not known; lengths, when
// given, gets the words' lengths.
int ScanHeaderLineTo(const char* text, char* folder, size_t folderSize, long* number, char* author, size_t authorSize,
                     long* size, const char** stop, size_t readable = 0, WordLengths* lengths = nullptr) {
  *stop = text;
  if (folderSize < 2 || authorSize < 2) return 0;
  const size_t folderWidth = folderSize - 1 < 100 ? folderSize - 1 : 100;
  const size_t authorWidth = authorSize - 1 < 200 ? authorSize - 1 : 200;
  PatternScanner s{text, readable ? text + readable : nullptr};
  // "%100s #%ld, from %200s %ld", and when that yields only two fields
  // "%100s #%ld, %200s %ld"; both start alike, so the second goes on from
  // the number.
  if (!s.Word(folder, folderWidth)) return 0;
  if (lengths) lengths->folder = s.wordLength;
  if (!s.LiteralAsWritten(" #") || !s.Long(number)) return 1;
  const char* afterNumber = s.p;
  int fields = 2;
  if (s.LiteralAsWritten(", from ") && s.Word(author, authorWidth)) {
    fields = 3;
  } else {
    s.p = afterNumber;
    if (!s.LiteralAsWritten(", ") || !s.Word(author, authorWidth)) return 2;
    fields = 3;
  }
  if (lengths) lengths->author = s.wordLength;
  if (s.Literal(" ") && s.Long(size)) ++fields;
  *stop = s.p;
  return fields;
}

}  // namespace

int ScanHeaderLine(const char* text, char* folder, size_t folderSize, long* number, char* author, size_t authorSize,
                   long* size) {
  const char* stop = nullptr;
  return ScanHeaderLineTo(text, folder, folderSize, number, author, authorSize, size, &stop);
}

namespace {

// FindByte(from, '\r', n), of `readable` bytes from `from` on.
const char* FindDateEnd(const char* from, size_t n, size_t readable) {
#ifdef PELMORA_VECTOR_SCAN
  // A date is a few tens of bytes: one or two vectors.
  if (Vectors() && n <= readable) {
    const char* end = from + n;
    // Whole vectors up to n rounded up, where the buffer allows.
    const size_t look = std::min(readable, n + 15);
    const char* after = reinterpret_cast<const char*>(FindLineBreakByVector(
        reinterpret_cast<const unsigned char*>(from), reinterpret_cast<const unsigned char*>(from + look)));
    // The first CR or LF; a LF before a CR leaves the rest to the plain search.
    if (after >= end) return nullptr;
    if (*after == '\r') return after;
    return FindByte(after, '\r', static_cast<size_t>(end - after));
  }
#endif
  (void)readable;
  return FindByte(from, '\r', n);
}

// "folder #number, from author, size chars, date", a line of length bytes
// as the reader gives it (a NUL only at its end, a LF only last), in a
// buffer of which readable bytes from text on may be read. *folderLength
// gets the folder's length.
bool ParseHeaderLine(const char* text, size_t length, size_t readable, MessageHeader& h, long& statedNumber,
                     size_t* folderLength) {
  long number = 0, size = 0;
  const char* sizeEnd = nullptr;
  WordLengths lengths;
  if (ScanHeaderLineTo(text, h.folder, sizeof h.folder, &number, h.author, sizeof h.author, &size, &sizeEnd, readable,
                       &lengths) != 4)
    return false;
  *folderLength = lengths.folder;
  size_t n = lengths.author;
  // The first " chars, " of the line can start before the size only in an
  // author "chars," (the words before it hold no blank); else the search
  // starts after the size.
  const bool charsAuthor = SameScanText(h.author, "chars,");
  if (n) h.author[n - 1] = 0;  // the comma after the author
  statedNumber = number;
  h.number = number;
  h.size = size < 0 ? 0 : size;
  // Nearly always " chars, " follows the size at once.
  static constexpr char kChars[] = " chars, ";
  const bool charsNext =
      !charsAuthor && static_cast<size_t>(sizeEnd - text) + 8 <= readable && std::memcmp(sizeEnd, kChars, 8) == 0;
  const char* chars = charsNext ? sizeEnd : FindText(charsAuthor ? text : sizeEnd, kChars);
  if (chars) {
    // The date ends at the first CR or the line's end, at most 90 bytes on.
    const char* from = chars + 8;
    const char* end = text + length;
    if (end > from && end[-1] == '\n') --end;
    size_t len = end > from ? static_cast<size_t>(end - from) : 0;
    if (len > 90) len = 90;
    if (const char* cr = FindDateEnd(from, len, static_cast<size_t>(text + readable - from)))
      len = static_cast<size_t>(cr - from);
    CopyScanBytes(h.dateText, from, len);
    h.dateText[len] = 0;
  }
  return true;
}

// "Comment to %ld" or "This is a comment to message %ld", in a buffer of
// which readable bytes from text on may be read.
bool ParseCommentLine(const char* text, size_t readable, long& parent) {
  const char* rest = nullptr;
  if (StartsWithText(text, readable, "Comment to"))
    rest = text + 10;
  else if (StartsWith(text, "This is a comment to message"))
    rest = text + 28;
  if (!rest) return false;
  // The number nearly always follows one blank, which strtol would pass.
  const char* number = rest[0] == ' ' && rest[1] >= '0' && rest[1] <= '9' ? rest + 1 : rest;
  const char* end = nullptr;
  long n = ParseDecimal(number, &end, readable - static_cast<size_t>(number - text));
  if (end == rest) return false;
  parent = n == 0 ? -1 : n;
  return true;
}

}  // namespace

void LogReaderOpen(LogReader& r, const LogSource& source, bool scrambled) {
  if (r.open) ReleaseHeldByte(r);
  r.held = nullptr;
  r.largeBlock = nullptr;
  r.blockCapacity = static_cast<long>(kLogBlockSize);
  r.source = source;
  r.scrambled = scrambled;
  r.open = true;
  r.blockLength = r.position = r.blockOffset = 0;
  r.filePosition = 0;
  r.blockLoaded = false;
  r.endOrError = false;
  r.remaining = 0;
  r.line[0] = 0;
  r.lineLength = 0;
  if (r.source.seek) r.source.seek(r.source.context, 0);
}

void LogReaderClose(LogReader& r) {
  ReleaseHeldByte(r);
  r.open = false;
  r.blockLength = r.position = r.blockOffset = r.filePosition = 0;
  r.blockLoaded = false;
  r.line[0] = 0;
  r.lineLength = 0;
}

namespace {

long ReadLineByParts(LogReader& r, char* line, size_t* lineLength);

// readmsgline into line (kHeaderBufferSize + 1 bytes) rather than the
// reader's own line: the count, and the bytes stored in *lineLength.
long ReadLineTo(LogReader& r, char* line, size_t* lineLength) {
  ReleaseHeldByte(r);
  if (!r.open) return 0;
#ifdef PELMORA_VECTOR_SCAN
  if (Vectors() && r.position < r.blockLength) {
    const unsigned char* const base = reinterpret_cast<const unsigned char*>(BlockBuffer(r));
    const unsigned char* next = nullptr;
    size_t stored = 0;
    const long count = ReadPlainLineByVector(base + r.position, base + r.blockLength, line, &stored, &next);
    if (count > 0) {
      r.position = static_cast<long>(next - base);
      *lineLength = stored;
      r.endOrError = false;
      return count;
    }
  }
#endif
  return ReadLineByParts(r, line, lineLength);
}

// ReadLineTo for any line: its ordinary bytes copied in runs, the control
// bytes one at a time, across blocks. Apart, so that the plain line's read
// saves no registers for it.
[[gnu::noinline]] long ReadLineByParts(LogReader& r, char* line, size_t* lineLength) {
  const OrdinaryCopy copyOrdinaryBytes = CopyOrdinaryBytes();
  size_t stored = 0;
  long count = 0, storedCRs = 0;
  bool done = false;
  constexpr size_t kRoom = sizeof r.line;
  while (!done) {
    if (r.position >= r.blockLength) {
      int loaded = LoadNextBlock(r);
      if (loaded < 0) {
        line[0] = 0;
        *lineLength = 0;
        return 0;
      }
      if (loaded == 0) break;  // end of file: what was gathered is still a line
    }
    const unsigned char* const base = reinterpret_cast<const unsigned char*>(BlockBuffer(r));
    const unsigned char* p = base + r.position;
    const unsigned char* end = base + r.blockLength;
    while (p < end) {
      // Ordinary bytes (above CR) are copied in runs; only the few control
      // bytes take the slow path below.
      const long n = copyOrdinaryBytes(p, end, line + stored, kRoom - 1 - stored, kMaxLineCount - count);
      if (n > 0) {
        stored += static_cast<size_t>(n);
        count += n;
        p += n;
        if (count >= kMaxLineCount) {
          done = true;
          break;
        }
        if (p >= end) break;
      }
      unsigned char c = *p++;
      if (c == '\r') {
        // CRs are not counted; beyond a bound they are not kept either, so a
        // long run of them cannot overrun the line.
        if (storedCRs < kMaxStoredCRs) {
          ++storedCRs;
          line[stored++] = '\r';
        }
        // Nearly every line ends in CR LF: the LF is taken here rather than
        // by another round for a run of no ordinary bytes.
        if (p < end && *p == '\n') {
          ++p;
          line[stored++] = '\n';
          ++count;
          done = true;
          break;
        }
        continue;
      }
      if (c == 0 || c == '\t') c = ' ';
      line[stored++] = static_cast<char>(c);
      ++count;
      if (c == '\n' || count >= kMaxLineCount) {
        done = true;
        break;
      }
    }
    r.position = static_cast<long>(p - base);
  }
  line[stored] = 0;
  *lineLength = stored;
  if (count) r.endOrError = false;
  return count;
}

long ReadLineCopied(LogReader& r, char* fallback, LogLine* out);

// ReadLineInPlace, reading any line it cannot give in place into fallback
// (kHeaderBufferSize + 1 bytes).
[[gnu::always_inline]] inline long ReadLineInPlaceOr(LogReader& r, char* fallback, LogLine* out) {
  ReleaseHeldByte(r);
#ifdef PELMORA_VECTOR_SCAN
  if (Vectors() && r.position < r.blockLength && r.open) {
    char* const base = BlockBuffer(r);
    char* const text = base + r.position;
    const long at = PlainLineByVector(reinterpret_cast<const unsigned char*>(text),
                                      reinterpret_cast<const unsigned char*>(base + r.blockLength));
    if (at >= 0) {
      const size_t stored = static_cast<size_t>(at) + 1 + (text[at] == '\r');
      r.position += static_cast<long>(stored);
      // At most the block's terminator: the buffer holds one byte past it.
      r.held = base + r.position;
      r.heldByte = *r.held;
      *r.held = 0;
      r.endOrError = false;
      out->text = text;
      out->length = stored;
      out->textLength = static_cast<size_t>(at);
      out->readable = static_cast<size_t>(base + r.blockCapacity + 1 - text);
      return at + 1;
    }
  }
#endif
  return ReadLineCopied(r, fallback, out);
}

// ReadLineInPlaceOr for a line that is copied; apart, so that the in-place
// read saves no registers for it.
[[gnu::noinline]] long ReadLineCopied(LogReader& r, char* fallback, LogLine* out) {
  size_t stored = 0;
  const long count = ReadLineTo(r, fallback, &stored);
  size_t textLength = stored;
  while (textLength && (fallback[textLength - 1] == '\r' || fallback[textLength - 1] == '\n')) --textLength;
  out->text = fallback;
  out->length = stored;
  out->textLength = textLength;
  out->readable = kHeaderBufferSize + 1;
  return count;
}

}  // namespace

long readmsgline(LogReader& r) { return ReadLineTo(r, r.line, &r.lineLength); }

long ReadLineInPlace(LogReader& r, LogLine* line) { return ReadLineInPlaceOr(r, r.line, line); }

namespace {

// The loaded block as the passes over whole lines see it: where the reader
// stands in it and where it ends. PassedTo moves the reader to where a pass
// stopped, having passed `passed` characters.
struct LoadedBlock {
  const unsigned char* base;
  const unsigned char* at;
  const unsigned char* end;
  explicit LoadedBlock(LogReader& r)
      : base(reinterpret_cast<const unsigned char*>(BlockBuffer(r))), at(base + r.position), end(base + r.blockLength) {}
  long PassedTo(LogReader& r, const unsigned char* p, long passed) const {
    r.position = static_cast<long>(p - base);
    if (passed) r.endOrError = false;
    return passed;
  }
};

}  // namespace

long SkipUnwantedLines(LogReader& r, const char* wanted, long* remaining) {
  ReleaseHeldByte(r);
  if (!r.open) return 0;
  const LoadedBlock block(r);
  const unsigned char* p = block.at;
  const unsigned char* const end = block.end;
  long passed = 0;
#ifdef PELMORA_VECTOR_SCAN
  // Long runs of body text go by whole steps first, then the bulk of the
  // lines by vectors, each tried once; the lines they leave (near the
  // block's end, or one they stop before) go by the loop below.
  int vectorPass = Vectors() ? 0 : 2;  // the next to try: whole steps, lines by vectors, none
#endif
  while (p < end && (!remaining || *remaining > 0)) {
    // The plain reader stores a NUL or TAB first byte as a blank, which no
    // caller wants, so the raw byte decides.
    bool stop = false;
    for (const char* w = wanted; *w && !stop; ++w) stop = *p == static_cast<unsigned char>(*w);
    if (stop) break;
#ifdef PELMORA_VECTOR_SCAN
    // A pass stops at a line start, whose first byte is tested above like
    // any other.
    const unsigned char* at = p;
    if (vectorPass == 0) {
      vectorPass = 1;
      at = PassBodyByVector(p, end, wanted, remaining, &passed);
    }
    if (at == p && vectorPass == 1) {
      vectorPass = 2;
      at = PassLinesByBestVector(p, end, wanted, remaining, &passed);
    }
    if (at != p) {
      p = at;
      continue;
    }
#endif
    const unsigned char* next = PassWholeLine(p, end, &passed, remaining);
    if (!next) break;
    p = next;
  }
  return block.PassedTo(r, p, passed);
}

long SkipFieldLines(LogReader& r, const LineStarts& stops, long* remaining) {
  ReleaseHeldByte(r);
  if (!r.open) return 0;
  const LoadedBlock block(r);
  const unsigned char* p = block.at;
  const unsigned char* const end = block.end;
  long passed = 0;
  // Passes the plain line at p whose count PlainLineByVector gave.
  auto passPlainLine = [&](long at) {
    passed += at + 1;
    if (remaining) *remaining -= at + 1;
    p += at + 1 + (p[at] == '\r');
  };
  while (p < end && !stops.at[*p] && (!remaining || *remaining > 0)) {
#ifdef PELMORA_VECTOR_SCAN
    // Nearly every field line has a short name and no control byte but its
    // line end: told and passed from one look at its first vector.
    if (Vectors() && end - p >= 16) {
      const long at = FieldLineByVector(p, end);
      if (at == -2) break;
      if (at >= 0) {
        passPlainLine(at);
        continue;
      }
    }
#endif
    // The name: up to its colon, which must come before any byte at or
    // below a blank. Names are short: one vector nearly always holds it.
    const unsigned char* name = p;
#ifdef PELMORA_VECTOR_SCAN
    if (Vectors() && end - p >= 16) name += NameEndByVector(p);
#endif
    while (name < end && *name > ' ' && *name != ':') ++name;
    if (name >= end || *name != ':') break;
#ifdef PELMORA_VECTOR_SCAN
    // Nearly every field line holds no control byte but its line end.
    if (Vectors()) {
      const long at = PlainLineByVector(p, end);
      if (at >= 0) {
        passPlainLine(at);
        continue;
      }
    }
#endif
    const unsigned char* next = PassWholeLine(p, end, &passed, remaining);
    if (!next) break;
    p = next;
  }
  return block.PassedTo(r, p, passed);
}

long SkipLinesStartingWith(LogReader& r, char first, long* remaining) {
  ReleaseHeldByte(r);
  if (!r.open) return 0;
  const LoadedBlock block(r);
  const unsigned char* p = block.at;
  const unsigned char* const end = block.end;
  // Most calls stand before a line of another start: nothing to set up.
  if (p >= end || *p != static_cast<unsigned char>(first)) return 0;
  long passed = 0;
#ifdef PELMORA_VECTOR_SCAN
  static const bool wide = HaveWideVectors() && HavePopCount();
  if (wide && g_wideVectorsAllowed) {
    // A run of quoted lines goes by whole steps where it is long enough,
    // then line by line.
    const char firstOnly[2] = {first, 0};
    if (!remaining || *remaining > 0) p = PassBodyStepsWide<false, true>(p, end, firstOnly, 1, remaining, &passed);
    p = PassLinesStartingWithWide(p, end, static_cast<unsigned char>(first), &passed, remaining);
  }
#endif
  // What the wide pass left, line by line.
  while (p < end && *p == static_cast<unsigned char>(first) && (!remaining || *remaining > 0)) {
    const unsigned char* next = PassWholeLine(p, end, &passed, remaining);
    if (!next) break;
    p = next;
  }
  return block.PassedTo(r, p, passed);
}

bool SetLogWideVectors(bool use) {
  const bool before = g_wideVectorsAllowed;
  g_wideVectorsAllowed = use;
  return before;
}

void LogReaderUseBlock(LogReader& r, char* buffer, long capacity) {
  ReleaseHeldByte(r);
  if (!buffer || capacity < 1) {
    buffer = nullptr;
    capacity = static_cast<long>(kLogBlockSize);
  }
  if (!r.open) {
    r.largeBlock = buffer;
    r.blockCapacity = capacity;
    return;
  }
  // The loaded block belongs to the old buffer: the reader goes on from the
  // same offset with nothing loaded.
  const long offset = msgtell(r);
  r.largeBlock = buffer;
  r.blockCapacity = capacity;
  r.blockLoaded = false;
  r.blockLength = r.position = 0;
  r.blockOffset = offset;
  if (r.filePosition != offset) {
    long at = r.source.seek ? r.source.seek(r.source.context, offset) : -1;
    r.filePosition = at < 0 ? offset : at;
    r.blockOffset = r.filePosition;
  }
}

long msgtell(const LogReader& r) {
  if (!r.open) return 0;
  return r.blockOffset + r.position;
}

long msgseek(LogReader& r, long offset) {
  ReleaseHeldByte(r);
  if (!r.open || offset < 0) return -1;
  if (r.blockLoaded && offset >= r.blockOffset && offset <= r.blockOffset + r.blockLength) {
    r.position = offset - r.blockOffset;
    return r.blockOffset;
  }
  long at = r.source.seek ? r.source.seek(r.source.context, offset) : -1;
  if (at != offset) {
    if (r.notices.status) r.notices.status("Seek error");
    at = r.source.seek ? r.source.seek(r.source.context, 0) : -1;
    if (at != 0) {
      r.blockLength = r.position = 0;
      r.blockLoaded = false;
      ReportReadError(r);
      return -1;
    }
  }
  r.filePosition = at;
  char* block = BlockBuffer(r);
  long n = r.source.read ? r.source.read(r.source.context, block, static_cast<size_t>(r.blockCapacity)) : -1;
  if (n < 0 || n > r.blockCapacity) {
    r.blockLength = r.position = 0;
    r.blockLoaded = false;
    ReportReadError(r);
    return -1;
  }
  r.blockOffset = at;
  r.filePosition = at + n;
  r.blockLength = n;
  r.position = 0;
  r.blockLoaded = true;
  block[n] = 0;
  if (r.scrambled) SwapBlockNibbles(block, n);
  return r.blockOffset;
}

long ParseMessageHeader(LogReader& r, MessageHeader* out) {
  if (!out) {
    MessageHeader spare;
    return ParseMessageHeader(r, &spare);
  }
  // Parsed in place, every field a parse may leave unset cleared first
  // (the texts by their first byte): a walk parses a header a message.
  MessageHeader& h = *out;
  h.number = h.parent = h.size = 0;
  h.folder[0] = h.author[0] = h.dateText[0] = 0;
  h.singleLine = false;
  h.day = h.month = h.year = h.hour = h.minute = 0;
  // The header block grows in the line buffer after its first line, which
  // is already there; the lines after it are read in place where they can
  // be, so each is copied once.
  char* header = r.line;
  size_t used = r.lineLength;
  if (used >= kHeaderBufferSize) return 0;
  long stated = 0;

  if (StartsWith(r.line, ">>>")) {
    if (!ParseSingleLine(r.line + 3, h, stated) || !ValidHeader(h, stated, StrLength(h.folder))) return 0;
    h.singleLine = true;
  } else {
    // Past this point the last line read may be held in place; it is let
    // go before the header is given back either way.
    struct Release {
      LogReader& r;
      ~Release() { ReleaseHeldByte(r); }
    } release{r};
    LogLine line;
    if (ReadLineInPlaceOr(r, r.headerScratch, &line) == 0) return 0;
    if (!AppendToHeader(header, used, line.text, line.length)) return 0;
    size_t folderLength = 0;
    if (!ParseHeaderLine(line.text, line.length, line.readable, h, stated, &folderLength) ||
        !ValidHeader(h, stated, folderLength))
      return 0;
    bool warned = false;
    bool first = true;
    for (;;) {
      if (ReadLineInPlaceOr(r, r.headerScratch, &line) == 0) return 0;  // the log ends inside the header
      if (!AppendToHeader(header, used, line.text, line.length)) return 0;
      if (used >= kHeaderBufferSize - 50 && !warned && !r.suppressHeaderWarning) {
        warned = true;
        if (r.notices.box) {
          char text[64];
          std::snprintf(text, sizeof text, "\nCorrupted header in message %ld\n", h.number);
          r.notices.box(text);
        }
      }
      if (first) {
        first = false;
        if (ParseCommentLine(line.text, line.readable, h.parent)) continue;
      }
      if (line.text[0] == '-') break;
    }
  }
  if (h.number == 0) h.number = -1;
  r.lineLength = used;
  r.remaining = h.size;
  return h.number;
}

long IsMessageStart(LogReader& r, MessageHeader* header) {
  const char* p = r.line;
  // Nine "=" open a message, as does ">>>".
  if (std::memcmp(p, "=========", 9) != 0 && !StartsWith(r.line, ">>>")) return 0;
  long offset = msgtell(r);
  // The parse only appends to the line: a failed one is undone by cutting
  // the line back.
  const size_t savedLength = r.lineLength;
  long number = ParseMessageHeader(r, header);
  if (!number) {
    msgseek(r, offset);
    r.line[savedLength] = 0;
    r.lineLength = savedLength;
  }
  return number;
}

long ReadMessageStartAt(LogReader& r, long offset, MessageHeader* header) {
  r.remaining = 0;
  if (msgseek(r, offset) < 0 || msgtell(r) != offset) return 0;
  if (readmsgline(r) == 0) return 0;
  return IsMessageStart(r, header);
}

bool FirstMessageFolder(LogReader& r, char* folder, size_t size) {
  if (!size) return false;
  folder[0] = 0;
  r.remaining = 0;
  if (msgseek(r, 0) < 0) return false;
  MessageHeader header;
  while (readmsgline(r) > 0) {
    if (!IsMessageStart(r, &header)) continue;
    StrCopyN(folder, header.folder, size - 1);
    return true;
  }
  return false;
}
