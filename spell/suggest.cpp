/*
 * Keeps a bounded list of suggestions ranked by score and computes the scores that rank them.
 * WordSimilarity walks word and candidate side by side, charging penalties for case,
 * substitutions, swaps and extra or missing letters, and stops once the score cannot rise above a
 * floor. SimilarityBound uses LetterMask bits and lengths to rule out candidates before
 * WordSimilarity reads them, with per-length thresholds rebuilt whenever the floor changes.
 * AnagramScore compares sound keys and then byte counts. StripPossessive drops a possessive ending
 * before lookup, and AddPossessive puts it back on a candidate along with the word's case.
 */
#include "spell/suggest.h"

#include <cstdlib>
#include <cstring>

#include "spell/chartab.h"
#include "spell/soundtab.h"

// A zero maxCount succeeds with no storage, and AddSuggestion then ignores every offer; a failed
// calloc returns false.
bool SuggestListInit(SuggestList& list, uint16_t maxCount) {
  list.count = 0;
  list.maxCount = maxCount;
  list.entries = nullptr;
  if (maxCount == 0) return true;
  list.entries = static_cast<SuggestEntry*>(calloc(maxCount, sizeof(SuggestEntry)));
  return list.entries != nullptr;
}

void SuggestListFree(SuggestList& list) {
  free(list.entries);
  list.entries = nullptr;
  list.count = list.maxCount = 0;
}

void AddSuggestion(SuggestList& list, const char* word, int16_t score, bool refused) {
  if (list.maxCount == 0) return;
  // A word offered again keeps its first place, but a refusal always sticks.
  for (uint16_t i = 0; i < list.count; ++i) {
    if (strcmp(list.entries[i].word, word) == 0) {
      if (refused) list.entries[i].refused = 1;
      return;
    }
  }
  // A full list takes a newcomer only if it scores strictly above the last entry, so ties go to
  // the earlier arrival.
  if (list.count == list.maxCount && score <= list.entries[list.count - 1].score) return;
  // The insertion point comes after every entry scoring at least as much, which keeps equal scores
  // in arrival order.
  uint16_t at = 0;
  while (at < list.count && list.entries[at].score >= score) ++at;
  // On a full list the shift stops one short and drops the last entry: with maxCount 3, count 3
  // and at 1, last is 2, so entry 1 moves to 2 over the old third.
  uint16_t last = list.count < list.maxCount ? list.count : list.maxCount - 1;
  memmove(&list.entries[at + 1], &list.entries[at], (last - at) * sizeof(SuggestEntry));
  SuggestEntry& e = list.entries[at];
  strncpy(e.word, word, SORN_WORD_SIZE - 1);
  e.word[SORN_WORD_SIZE - 1] = 0;
  e.score = score;
  e.refused = refused ? 1 : 0;
  if (list.count < list.maxCount) ++list.count;
}

namespace {

unsigned char Key(uint16_t cs, unsigned char c) { return MatchKey(cs, c); }

bool IsVowel(uint16_t cs, unsigned char c) { return (CharClass(cs, c) & kClassVowel) != 0; }

}  // namespace

uint64_t LetterMask(const unsigned char* word, size_t n, uint16_t cs) {
  uint32_t once = 0, twice = 0;
  for (size_t i = 0; i < n; ++i) {
    // Keys fold into 32 bits with & 31, so distinct keys can share a bit; twice gains a bit only
    // on a key's second sighting.
    const uint32_t bit = 1u << (Key(cs, word[i]) & 31);
    twice |= once & bit;
    once |= bit;
  }
  return uint64_t(twice) << 32 | once;
}

SimilarityBound::SimilarityBound(const char* word, uint16_t cs)
    : length_(static_cast<int32_t>(strlen(word))),
      letters_(LetterMask(reinterpret_cast<const unsigned char*>(word), strlen(word), cs)) {}

void SimilarityBound::SetFloor(int16_t floor) {
  // As WordSimilarity: a score s with s * 100 / base at most floor is 0.
  floor_ = floor;
  int32_t base = length_ ? 100 * length_ : 1;
  // Worked example: length 5 gives base 500; at floor 55, out = (56 * 500 + 99) / 100 - 1 = 279
  // and room = 221. A score of 279 maps to 55 (out), while 280 maps to 56.
  int32_t out = ((int32_t(floor > 0 ? floor : 0) + 1) * base + 99) / 100 - 1;
  room_ = base - out;
  // The lengths that are not out for their difference alone, then one always out.
  shortest_ = length_ - length_ / 2;
  span_ = uint32_t(2 * (length_ / 2) + 1);
  // The sentinel slot at index span_ must fit in arrays of kLengths.
  tabled_ = span_ < uint32_t(kLengths);
  if (!tabled_) return;
  for (uint32_t i = 0; i < span_; ++i) {
    const int32_t d = length_ - (shortest_ + int32_t(i)), ad = d < 0 ? -d : d;
    // 50 * paired >= room - 40 * ad, paired being max(extra, missing - d)
    // or max(missing, extra + d): paired >= t, t rounded up.
    const int32_t rest = room_ - 40 * ad;
    // t is rest / 50 rounded up. When the length difference alone uses up the room, t is 0 and
    // every letter count meets it.
    const int32_t t = rest <= 0 ? 0 : (rest + 49) / 50;
    // For d >= 0, max(extra, missing - d) >= t exactly when extra >= t or missing >= t + d; the d
    // < 0 case mirrors this.
    const int32_t extraAt = d >= 0 ? t : t - d, missingAt = d >= 0 ? t + d : t;
    extraOut_[i] = uint8_t(extraAt < 255 ? extraAt : 255);
    missingOut_[i] = uint8_t(missingAt < 255 ? missingAt : 255);
  }
  // Zero thresholds rule out every word that lands in the sentinel slot, since no count is below
  // 0.
  extraOut_[span_] = missingOut_[span_] = 0;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__POPCNT__)
// The same walk with the processor's popcount instruction, where it has one
// (it roughly halves the walk's time); the portable count elsewhere.
#define SPELL_POPCOUNT_BY_PROCESSOR 1
namespace {

__attribute__((target("popcnt"))) uint32_t KeepByProcessor(uint64_t mine, int32_t shortest, uint32_t span,
                                                          const uint8_t* extraOut, const uint8_t* missingOut,
                                                          const uint64_t* letters, const uint32_t* packed,
                                                          uint32_t from, uint32_t to, uint32_t* kept) {
  uint32_t m = 0;
  for (uint32_t k = from; k < to; ++k) {
    // A length shorter than shortest wraps to a large unsigned value and is clamped to the
    // sentinel slot on the next line.
    uint32_t i = uint32_t(int32_t(packed[k] >> 24) - shortest);
    i = i < span ? i : span;
    // kept[m] is written for every word but m advances only for kept ones, so a ruled-out slot is
    // overwritten next; kept needs room for to - from entries.
    kept[m] = k;
    m += (int32_t(__builtin_popcountll(letters[k] & ~mine)) < extraOut[i]) &
         (int32_t(__builtin_popcountll(mine & ~letters[k])) < missingOut[i]);
  }
  return m;
}

bool HasPopcount() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt");
}

}  // namespace
#endif

uint32_t SimilarityBound::Keep(const uint64_t* letters, const uint32_t* packed, uint32_t from, uint32_t to,
                               int16_t floor, uint32_t* kept) {
  // floor_ starts at -1, so the first call always builds the thresholds.
  if (floor != floor_) SetFloor(floor);
  const uint64_t mine = letters_;
  const int32_t shortest = shortest_;
  const uint32_t span = span_;
  if (!tabled_) {
    uint32_t m = 0;
    for (uint32_t k = from; k < to; ++k) {
      kept[m] = k;
      m += !Out(length_, mine, room_, int32_t(packed[k] >> 24), letters[k]);
    }
    return m;
  }
#ifdef SPELL_POPCOUNT_BY_PROCESSOR
  // The processor is probed once, on the first tabled call.
  static const bool byProcessor = HasPopcount();
  if (byProcessor)
    return KeepByProcessor(mine, shortest, span, extraOut_, missingOut_, letters, packed, from, to, kept);
#endif
  uint32_t m = 0;
  for (uint32_t k = from; k < to; ++k) {
    uint32_t i = uint32_t(int32_t(packed[k] >> 24) - shortest);
    i = i < span ? i : span;
    kept[m] = k;
    m += (PopCount(letters[k] & ~mine) < extraOut_[i]) & (PopCount(mine & ~letters[k]) < missingOut_[i]);
  }
  return m;
}

int16_t WordSimilarity(const char* word, const char* candidate, uint16_t cs, int16_t floor) {
  return WordSimilarity(word, strlen(word), candidate, strlen(candidate), cs, floor);
}

int16_t WordSimilarity(const char* word, size_t wordLength, const char* candidate, size_t candidateLength, uint16_t cs,
                       int16_t floor) {
  const unsigned char* w = reinterpret_cast<const unsigned char*>(word);
  const unsigned char* c = reinterpret_cast<const unsigned char*>(candidate);
  int32_t wl = static_cast<int32_t>(wordLength);
  int32_t cl = static_cast<int32_t>(candidateLength);
  int32_t base = wl ? 100 * wl : 1;
  int32_t diff = wl > cl ? wl - cl : cl - wl;
  // A length difference over half the word scores 0: a 4-letter word against a 7-letter candidate
  // differs by 3, which is more than 2.
  if (diff > wl / 2) return 0;
  // 32-bit throughout: 100 x a long word's length times 100 overflows 16 bits.
  int32_t s = base;
  int32_t i = 0, j = 0;
  // The score only falls: once it is down to the floor the candidate is out,
  // which most of a lexicon's words are after a character or two.
  // Out: s * 100 / base at most floor, so s below (floor + 1) * base / 100 rounded up.
  const int32_t out = ((int32_t(floor > 0 ? floor : 0) + 1) * base + 99) / 100 - 1;
  while (s > out) {
    // The same byte costs nothing, and most steps are that.
    while (i < wl && j < cl && w[i] == c[j]) ++i, ++j;
    if (i == wl || j == cl) break;
    const unsigned char wc = w[i], cc = c[j];
    const unsigned char wk = Key(cs, wc), ck = Key(cs, cc);
    // Same matching key: a different case class costs 1, and different small forms cost 5 more.
    if (wk == ck) {
      bool wSmall = CharClass(cs, wc) & kClassSmall, cSmall = CharClass(cs, cc) & kClassSmall;
      if (wSmall != cSmall) s -= 1;
      if (ToSmall(cs, wc) != ToSmall(cs, cc)) s -= 5;
      ++i, ++j;
    } else if (i + 1 < wl && ck == Key(cs, w[i + 1])) {
      if (j + 1 < cl && Key(cs, c[j + 1]) == wk) {
        s -= 50;
        i += 2, j += 2;
      } else {
        // Only the word's next byte matches, so the word's current byte counts as extra and costs
        // 40.
        s -= 40;
        i += 2, j += 1;
      }
    } else if (j + 1 < cl && Key(cs, c[j + 1]) == wk) {
      s -= 40;
      i += 1, j += 2;
    } else {
      // A substitution costs 50 within vowels or within non-vowels, and 100 across them.
      s -= (IsVowel(cs, wc) == IsVowel(cs, cc)) ? 50 : 100;
      ++i, ++j;
    }
  }
  // Whatever either side has left costs 40 a byte.
  s -= 40 * ((wl - i) + (cl - j));
  if (s <= out) s = 0;
  return static_cast<int16_t>(s * 100 / base);
}

int16_t AnagramScore(const char* word, const char* candidate, uint16_t, int16_t) {
  char k1[SORN_WORD_SIZE * 2], k2[SORN_WORD_SIZE * 2];
  SoundKey(word, k1, sizeof k1);
  SoundKey(candidate, k2, sizeof k2);
  // Different sound keys score 0 at once.
  if (strcmp(k1, k2) != 0) return 0;
  int counts1[256] = {0}, counts2[256] = {0};
  int32_t total = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(word); *p; ++p) ++counts1[*p], ++total;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(candidate); *p; ++p) ++counts2[*p], ++total;
  if (total == 0) return 0;
  // Each byte value whose counts differ takes one from the combined length. "fone" and "phone"
  // share the key "fm" and differ at f, p and h, so t = 6 of 9 and the score is 66.
  int32_t t = total;
  for (int b = 0; b < 255; ++b)
    if (counts1[b] != counts2[b]) --t;
  return static_cast<int16_t>(100 * t / total);
}

namespace {

bool IsS(unsigned char c) { return c == 's' || c == 'S'; }

// "'s" ("cat's", "James's"); the plural's "s'" ("parties'") is only an
// apostrophe added to the word, so only the apostrophe counts as its ending.
size_t PossessiveLength(const char* w, size_t n) {
  if (n < 2) return 0;
  unsigned char a = static_cast<unsigned char>(w[n - 2]), b = static_cast<unsigned char>(w[n - 1]);
  if (IsApostrophe(a) && IsS(b)) return 2;
  if (IsS(a) && IsApostrophe(b)) return 1;
  return 0;
}

}  // namespace

void StripPossessive(const char* word, uint16_t, uint32_t options, char* out) {
  // out must hold SORN_WORD_SIZE bytes; longer input is cut.
  size_t n = strnlen(word, SORN_WORD_SIZE - 1);
  memcpy(out, word, n);
  out[n] = 0;
  if (options & SORN_OPT_POSSESSIVE) out[n - PossessiveLength(out, n)] = 0;
}

void AddPossessive(const char* word, char* candidate, uint16_t cs) {
  const unsigned char* w = reinterpret_cast<const unsigned char*>(word);
  unsigned char* c = reinterpret_cast<unsigned char*>(candidate);
  bool sameApartFromCase = lexstricmp(word, candidate, cs) == 0;
  bool startsSmall = CharClass(cs, w[0]) & kClassSmall;
  // A case-only match on a word that starts small keeps the candidate's own case. Otherwise an
  // all-capital word capitalizes the whole candidate, and an initial capital capitalizes the first
  // byte.
  if (!(sameApartFromCase && startsSmall)) {
    bool anyLetter = false, allCapitals = true;
    for (const unsigned char* p = w; *p; ++p) {
      uint8_t k = CharClass(cs, *p);
      if (k & kClassLetter) {
        anyLetter = true;
        if (!(k & kClassCapital)) allCapitals = false;
      }
    }
    if (anyLetter && allCapitals) {
      for (unsigned char* p = c; *p; ++p) *p = ToCapital(cs, *p);
    } else if (CharClass(cs, w[0]) & kClassCapital) {
      c[0] = ToCapital(cs, c[0]);
    }
  }
  size_t n = strlen(word);
  size_t ending = PossessiveLength(word, n);
  if (!ending) return;
  size_t m = strlen(candidate);
  // For "'s" any possessive ending on the candidate counts; for a plural's "s'" only a trailing
  // apostrophe does.
  bool hasIt = ending == 2 ? PossessiveLength(candidate, m) != 0 : m && IsApostrophe(c[m - 1]);
  // The ending is skipped when the candidate already has it or it would not fit within
  // SORN_WORD_SIZE - 1 bytes.
  if (hasIt || m + ending > SORN_WORD_SIZE - 1) return;
  memcpy(c + m, w + n - ending, ending);
  c[m + ending] = 0;
}
