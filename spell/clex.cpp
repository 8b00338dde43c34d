#include "spell/clex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "spell/chartab.h"
#include "spell/soundtab.h"
#include "spell/spellfile.h"

namespace {

// A segment's index is one allocation: the slots (0 empty, else a hash tag
// above kIndexOffsetBits and the offset of a word's bytes), then for each
// word in the segment's order its LetterMask (8 bytes, for suggestions to pass
// over words that cannot score), then for each its length and the offset of
// its bytes, then the words, each its length and its bytes. The
// masks stand apart so a suggestion runs through them without the words.
// The words are hashed by their small-letter form.
constexpr int kIndexOffsetBits = 20;
constexpr uint32_t kIndexOffsetMask = (1u << kIndexOffsetBits) - 1;
constexpr int kIndexLengthShift = 24;  // above the offset, as SimilarityBound::Keep reads it
constexpr uint8_t kNoIndex = 0xFF;  // CLexSegment::checks: indexed, or refused an index, since loading

struct IndexParts {
  const uint64_t* letters;
  const uint32_t* words;  // offset of the bytes in the pool, length above kIndexLengthShift
  const uint8_t* pool;
};

IndexParts PartsOf(const CLexSegment& seg) {
  const uint32_t slots = seg.indexMask + 1;
  IndexParts parts;
  parts.letters = reinterpret_cast<const uint64_t*>(seg.index + slots);
  parts.words = reinterpret_cast<const uint32_t*>(parts.letters + seg.indexWords);
  parts.pool = reinterpret_cast<const uint8_t*>(parts.words + seg.indexWords);
  return parts;
}

// An indexed word's third character, 0 for a shorter word: a damaged
// segment's words may be cut short by a 0 among their first three.
inline uint8_t ThirdOf(const uint8_t* bytes, uint32_t n) { return n > 2 ? bytes[2] : 0; }

// What the decoder does with a sub-block of a given third letter.
enum SubBlockChoice { kSkip, kRead, kStop };

// Decodes the words of a loaded segment, handing each to visit(word), which
// returns false to stop. Every count and code is checked against the data;
// a malformed segment gives SORN_BAD_FORMAT.
template <typename Choose, typename Visit>
int16_t DecodeSegment(const CLex* lex, const CLexSegment& seg, Choose choose, Visit visit) {
  const uint8_t* p = seg.data;
  const uint8_t* end = seg.data + seg.size;
  // One buffer serves both words: the codes that reuse the previous word
  // only move past characters the new word has not overwritten yet.
  char word[kClxMaxWord + 1];
  int prevLen = 0;
  while (p < end) {
    if (size_t(end - p) < sizeof(ClxSubBlockHeader)) return SORN_BAD_FORMAT;
    const auto* head = reinterpret_cast<const ClxSubBlockHeader*>(p);
    uint32_t size = ClxU32(head->size);
    p += sizeof(ClxSubBlockHeader);
    if (size > size_t(end - p)) return SORN_BAD_FORMAT;
    const uint8_t* blockEnd = p + size;
    SubBlockChoice choice = choose(head->third);
    if (choice == kStop) return 0;
    if (choice == kSkip) {
      p = blockEnd;
      continue;
    }
    // Words refer back only within their own sub-block, so a lookup that
    // reads one sub-block decodes the same words as a full scan.
    prevLen = 0;
    word[0] = static_cast<char>(seg.first);
    word[1] = static_cast<char>(seg.second);
    word[2] = static_cast<char>(head->third);
    while (p < blockEnd) {
      int len = 3;
      bool atStart = true, ended = false;
      while (p < blockEnd && !ended) {
        uint8_t b = *p++;
        if (b == kClxWordStart && atStart) continue;
        atStart = false;
        if (b >= 32) {
          if (len >= kClxMaxWord) return SORN_BAD_FORMAT;
          word[len++] = static_cast<char>(b);
          if (len > prevLen) prevLen = 0;  // the previous word's rest is gone
        } else if (b == kClxEnd) {
          ended = true;
        } else if (b >= kClxFirstFragmentA || b == kClxFragmentB) {
          const char* text;
          if (b == kClxFragmentB) {
            if (p >= blockEnd) return SORN_BAD_FORMAT;
            text = lex->fragmentsB[*p++];
          } else {
            text = lex->fragmentsA[b - kClxFirstFragmentA];
          }
          for (; *text; ++text) {
            if (len >= kClxMaxWord) return SORN_BAD_FORMAT;
            word[len++] = *text;
          }
          if (len > prevLen) prevLen = 0;
        } else if (b == kClxRepeatPrevious || b == kClxRepeatLessOne) {
          int to = b == kClxRepeatPrevious ? prevLen : prevLen - 1;
          if (to < len) return SORN_BAD_FORMAT;
          len = to;
        } else if (b == kClxKeep) {
          if (p >= blockEnd) return SORN_BAD_FORMAT;
          int n = *p++;
          if (len + n > prevLen) return SORN_BAD_FORMAT;
          len += n;
        } else {
          return SORN_BAD_FORMAT;
        }
      }
      if (!ended) return SORN_BAD_FORMAT;
      word[len] = 0;
      prevLen = len;
      if (!visit(static_cast<const char*>(word))) return 0;
    }
  }
  return 0;
}

int FindSegment(const CLex* lex, uint8_t first, uint8_t second) {
  int lo = lex->segmentsFrom[first], hi = int(lex->segmentsFrom[first + 1]) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const CLexSegment& s = lex->segments[mid];
    int d = s.first != first ? int(s.first) - int(first) : int(s.second) - int(second);
    if (d == 0) return mid;
    if (d < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

bool FindSmallWord(const CLex* lex, uint8_t first, uint8_t second) {
  int lo = 0, hi = int(lex->smallWordCount) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const uint8_t* s = lex->smallWords[mid];
    int d = s[0] != first ? int(s[0]) - int(first) : int(s[1]) - int(second);
    if (d == 0) return true;
    if (d < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return false;
}

// The four case forms of a two-letter start, in the order lookups try them:
// both small; capital then small; both capital; small then capital.
void CaseVariants(uint16_t cs, uint8_t a, uint8_t b, uint8_t out[4][2]) {
  uint8_t as = ToSmall(cs, a), ac = ToCapital(cs, a), bs = ToSmall(cs, b), bc = ToCapital(cs, b);
  uint8_t forms[4][2] = {{as, bs}, {ac, bs}, {ac, bc}, {as, bc}};
  memcpy(out, forms, sizeof forms);
}

uint32_t FoldedHash(const unsigned char* w, size_t n, uint16_t cs) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ ToSmall(cs, w[i])) * 16777619u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 12);
}

void DropIndex(CLex* lex, CLexSegment& seg) {
  if (seg.index) {
    free(seg.index);
    if (lex->limited) lex->budget += seg.indexBytes;
  }
  seg.index = nullptr;
  seg.indexBytes = 0;
  seg.indexWords = 0;
  seg.checks = 0;
}

// Builds the index of a loaded segment when it fits in the free budget. A
// damaged segment gets none, so its checks decode it and report the damage
// exactly as before.
void BuildIndex(CLex* lex, CLexSegment& seg, uint16_t cs) {
  seg.checks = kNoIndex;
  // Decoded words take more room than their codes: a budget too short for
  // those is too short for the index, so do not decode for nothing.
  if (lex->limited && lex->budget < seg.size) return;
  size_t capacity = size_t(seg.size) * 4 + 64, used = 0;
  auto* words = static_cast<uint8_t*>(malloc(capacity));
  if (!words) return;
  uint32_t count = 0;
  bool fits = true;
  int16_t rc = DecodeSegment(
      lex, seg, [](uint8_t) { return kRead; },
      [&](const char* w) {
        size_t n = strlen(w);
        if (used + 1 + n >= kIndexOffsetMask) return fits = false;
        if (used + 1 + n > capacity) {
          capacity *= 2;
          auto* grown = static_cast<uint8_t*>(realloc(words, capacity));
          if (!grown) return fits = false;
          words = grown;
        }
        words[used] = static_cast<uint8_t>(n);
        memcpy(words + used + 1, w, n);
        used += 1 + n;
        ++count;
        return true;
      });
  uint32_t slots = 16;
  while (slots < count + count / 2) slots <<= 1;  // at most two thirds full
  size_t bytes = size_t(slots) * sizeof(uint32_t) + size_t(count) * (sizeof(uint64_t) + sizeof(uint32_t)) + used;
  auto* index = rc == 0 && fits && count && (!lex->limited || bytes <= lex->budget)
                    ? static_cast<uint32_t*>(calloc(1, bytes))
                    : nullptr;
  if (index) {
    uint32_t mask = slots - 1;
    seg.index = index;
    seg.indexMask = mask;
    seg.indexWords = count;
    IndexParts parts = PartsOf(seg);
    auto* letters = const_cast<uint64_t*>(parts.letters);
    auto* entries = const_cast<uint32_t*>(parts.words);
    auto* pool = const_cast<uint8_t*>(parts.pool);
    memcpy(pool, words, used);
    uint32_t k = 0;
    for (uint32_t at = 0; at < used; at += 1 + pool[at], ++k) {
      const uint8_t n = pool[at];
      letters[k] = LetterMask(pool + at + 1, n, cs);
      entries[k] = uint32_t(n) << kIndexLengthShift | (at + 1);
      uint32_t h = FoldedHash(pool + at + 1, n, cs);
      uint32_t i = h & mask;
      while (index[i]) i = (i + 1) & mask;
      index[i] = (h & ~kIndexOffsetMask) | (at + 1);
    }
    seg.indexCharSet = cs;
    seg.indexBytes = uint32_t(bytes);
    if (lex->limited) lex->budget -= seg.indexBytes;
  }
  free(words);
}

int16_t IndexLookup(const CLexSegment& seg, const char* word, size_t n, bool exact) {
  const auto* w = reinterpret_cast<const unsigned char*>(word);
  uint16_t cs = seg.indexCharSet;
  const uint8_t* pool = PartsOf(seg).pool;
  uint32_t h = FoldedHash(w, n, cs);
  for (uint32_t i = h & seg.indexMask;; i = (i + 1) & seg.indexMask) {
    uint32_t slot = seg.index[i];
    if (!slot) return SORN_NOT_FOUND;
    if ((slot ^ h) & ~kIndexOffsetMask) continue;
    const uint8_t* entry = pool + (slot & kIndexOffsetMask) - 1;
    if (entry[0] != n) continue;
    const uint8_t* e = entry + 1;
    if (exact) {
      if (memcmp(e, w, n) == 0) return 0;
      continue;  // the same word in other capitals may come first
    }
    size_t k = 0;
    while (k < n && ToSmall(cs, e[k]) == ToSmall(cs, w[k])) ++k;
    if (k == n) return 0;
  }
}

void FreeSegments(CLex* lex) {
  if (!lex->segments) return;
  for (uint16_t i = 0; i < lex->segmentCount; ++i) free(lex->segments[i].data), free(lex->segments[i].index);
  free(lex->segments);
  lex->segments = nullptr;
  lex->segmentCount = 0;
  memset(lex->segmentsFrom, 0, sizeof lex->segmentsFrom);
}

int16_t CheckSegment(CLex* lex, int index, const char* word, size_t length, uint16_t cs, bool exact) {
  int16_t rc = loadSeg(lex, static_cast<uint16_t>(index));
  if (rc < 0) return rc;
  CLexSegment& seg = lex->segments[index];
  if (lex->indexSegments) {
    // A segment checked once after loading (a budget that turns segments
    // over quickly) is not worth indexing; one checked again is.
    if (seg.checks < kNoIndex && ++seg.checks >= 2 && !seg.index) BuildIndex(lex, seg, cs);
    if (seg.index && seg.indexCharSet == cs) return IndexLookup(seg, word, length, exact);
  }
  uint8_t third = static_cast<uint8_t>(word[2]);
  bool found = false;
  if (exact) {
    rc = DecodeSegment(
        lex, seg, [&](uint8_t t) { return t < third    ? kSkip
                                          : t == third ? kRead
                                                       : kStop; },
        [&](const char* w) {
          int d = lexstrcmp(w, word);
          if (d == 0) found = true;
          return d < 0;
        });
  } else {
    uint8_t small = ToSmall(cs, third);
    rc = DecodeSegment(
        lex, seg, [&](uint8_t t) { return ToSmall(cs, t) == small ? kRead : kSkip; },
        [&](const char* w) {
          found = lexstricmp(w, word, cs) == 0;
          return !found;
        });
  }
  if (rc < 0) {
    timelog("CLex_Check: damaged segment %c%c in %s", seg.first, seg.second, lex->path);
    return rc;
  }
  return found ? 0 : SORN_NOT_FOUND;
}

}  // namespace

int16_t CLex_GetInfo(const char* path, int16_t* type, int16_t* language) {
  FILE* in = spellOpen(path, 0);
  if (!in) {
    timelog("CLex_GetInfo: file open(%s) failed", path);
    return SORN_OPEN_FAILED;
  }
  ClxFileHeader h;
  size_t got = spellRead(in, &h, sizeof h);
  spellClose(in);
  if (got != sizeof h || ClxU32(h.version) != kClxVersion) return SORN_BAD_FORMAT;
  *type = SORN_LEX_ACCEPT;
  *language = static_cast<int16_t>(ClxU16(h.language));
  return 0;
}

int16_t CLex_Open(const char* path, uint32_t budget, CLex* lex) {
  memset(lex, 0, sizeof *lex);
  // Segments are read later by the stored path, so it must be held whole.
  FILE* in = strlen(path) < sizeof lex->path ? spellOpen(path, 0) : nullptr;
  strncpy(lex->path, path, sizeof lex->path - 1);
  if (!in) {
    timelog("CLex_Open: file open(%s) failed", path);
    return SORN_OPEN_FAILED;
  }
  int16_t rc = 0;
  long fileSize = spellFileSize(in);
  ClxFileHeader h;
  if (spellRead(in, &h, sizeof h) != sizeof h) {
    timelog("CLex_Open: error reading index header");
    rc = SORN_BAD_FORMAT;
  } else if (ClxU32(h.version) != kClxVersion) {
    timelog("CLex_Open: unexpected lex version");
    rc = SORN_BAD_FORMAT;
  }
  if (rc == 0) {
    memcpy(lex->fragmentsA, h.fragmentsA, sizeof lex->fragmentsA);
    memcpy(lex->fragmentsB, h.fragmentsB, sizeof lex->fragmentsB);
    for (auto& f : lex->fragmentsA) f[kClxFragmentSize - 1] = 0;
    for (auto& f : lex->fragmentsB) f[kClxFragmentSize - 1] = 0;
    lex->language = ClxU16(h.language);
    lex->smallWordCount = ClxU16(h.smallWordCount);
    if (lex->smallWordCount >= kClxMaxSmallWords) {
      timelog("CLex_Open: lex contains %hu small words", lex->smallWordCount);
      lex->smallWordCount = 0;
      rc = SORN_BAD_FORMAT;
    }
  }
  if (rc == 0 && spellRead(in, lex->smallWords, 2u * lex->smallWordCount) != 2u * lex->smallWordCount) {
    timelog("CLex_Open: error reading small-words table");
    rc = SORN_BAD_FORMAT;
  }
  uint16_t segmentCount = rc == 0 ? ClxU16(h.segmentCount) : 0;
  if (rc == 0 && segmentCount > 0) {
    lex->segments = static_cast<CLexSegment*>(calloc(segmentCount, sizeof(CLexSegment)));
    if (!lex->segments) {
      timelog("CLex_Open: out of memory");
      rc = SORN_OUT_OF_MEMORY;
    } else {
      lex->segmentCount = segmentCount;
    }
  }
  for (uint16_t i = 0; rc == 0 && i < segmentCount; ++i) {
    ClxSegmentHeader sh;
    if (spellRead(in, &sh, sizeof sh) != sizeof sh) {
      timelog("CLex_Open: error reading CLexSegHeader");
      rc = SORN_SEGMENT_HEADER;
      break;
    }
    CLexSegment& s = lex->segments[i];
    s.offset = ClxU32(sh.offset);
    s.size = ClxU32(sh.size);
    s.first = sh.first;
    s.second = sh.second;
    if (budget && s.size > budget) {
      timelog("CLex_Open: segment size %ld > budget %ld", long(s.size), long(budget));
      rc = SORN_OUT_OF_MEMORY;
    } else if (fileSize < 0 || s.offset > uint64_t(fileSize) || s.size > uint64_t(fileSize) - s.offset) {
      timelog("CLex_Open: segment %hu lies past the end of %s", i, path);
      rc = SORN_BAD_FORMAT;
    }
  }
  spellClose(in);
  if (rc < 0) {
    FreeSegments(lex);
    return rc;
  }
  for (unsigned c = 0, i = 0; c <= 256; ++c) {
    while (i < lex->segmentCount && lex->segments[i].first < c) ++i;
    lex->segmentsFrom[c] = static_cast<uint16_t>(i);
  }
  lex->budget = budget;
  lex->limited = budget != 0;
  lex->useCounter = 0;
  lex->indexSegments = 1;
  return 0;
}

void CLex_Close(CLex* lex) { FreeSegments(lex); }

int16_t loadSeg(CLex* lex, uint16_t index) {
  if (index >= lex->segmentCount) return SORN_NOT_FOUND;
  ++lex->useCounter;
  CLexSegment& seg = lex->segments[index];
  if (seg.data) {
    seg.lastUse = lex->useCounter;
    return 0;
  }
  if (seg.size == 0) return -1;
  // Indexes give their room up first, so the segments held are those a
  // lexicon without indexes would hold.
  while (lex->limited && lex->budget < seg.size) {
    CLexSegment* oldestIndexed = nullptr;
    CLexSegment* oldest = nullptr;
    for (uint16_t i = 0; i < lex->segmentCount; ++i) {
      CLexSegment& s = lex->segments[i];
      if (s.index && (!oldestIndexed || s.lastUse < oldestIndexed->lastUse)) oldestIndexed = &s;
      if (s.data && (!oldest || s.lastUse < oldest->lastUse)) oldest = &s;
    }
    if (oldestIndexed) {
      DropIndex(lex, *oldestIndexed);
      continue;
    }
    if (!oldest) return SORN_OUT_OF_MEMORY;
    free(oldest->data);
    oldest->data = nullptr;
    DropIndex(lex, *oldest);
    lex->budget += oldest->size;
  }
  uint8_t* data = static_cast<uint8_t*>(malloc(seg.size));
  if (!data) {
    timelog("loadSeg: out of memory");
    return SORN_OUT_OF_MEMORY;
  }
  FILE* in = spellOpen(lex->path, 0);
  if (!in) {
    free(data);
    timelog("loadSeg: error opening %s", lex->path);
    return SORN_TEMP_OPEN_FAILED;
  }
  int16_t rc = 0;
  if (spellSeek(in, long(seg.offset)) != 0) {
    timelog("loadSeg: seek error");
    rc = SORN_BAD_FORMAT;
  } else if (spellRead(in, data, seg.size) != seg.size) {
    timelog("loadSeg: read error");
    rc = SORN_BAD_FORMAT;
  }
  spellClose(in);
  if (rc < 0) {
    free(data);
    return rc;
  }
  seg.data = data;
  seg.checks = 0;
  seg.lastUse = lex->useCounter;
  ++lex->segmentReads;
  if (lex->limited) lex->budget -= seg.size;
  return 0;
}

int16_t CLex_Check(const char* word, uint16_t cs, bool exact, CLex* lex) {
  size_t n = strlen(word);
  if (n == 0 || n > kClxMaxWord) return SORN_NOT_FOUND;
  uint8_t a = static_cast<uint8_t>(word[0]), b = static_cast<uint8_t>(word[1]);
  if (n <= 2) {
    if (exact) return FindSmallWord(lex, a, b) ? 0 : SORN_NOT_FOUND;
    uint8_t forms[4][2];
    CaseVariants(cs, a, b, forms);
    for (auto& f : forms)
      if (FindSmallWord(lex, f[0], f[1])) return 0;
    return SORN_NOT_FOUND;
  }
  if (exact) {
    int seg = FindSegment(lex, a, b);
    return seg < 0 ? SORN_NOT_FOUND : CheckSegment(lex, seg, word, n, cs, true);
  }
  uint8_t forms[4][2];
  CaseVariants(cs, a, b, forms);
  int tried[4] = {-1, -1, -1, -1};
  for (int v = 0; v < 4; ++v) {
    int seg = FindSegment(lex, forms[v][0], forms[v][1]);
    bool seen = false;
    for (int k = 0; k < v; ++k) seen |= tried[k] == seg;
    tried[v] = seg;
    if (seg < 0 || seen) continue;
    int16_t rc = CheckSegment(lex, seg, word, n, cs, false);
    if (rc != SORN_NOT_FOUND) return rc;
  }
  return SORN_NOT_FOUND;
}

namespace {

// A word the ranked walk keeps: its score and its place in the lexicon.
struct RankedWord {
  int16_t score;
  uint16_t segment;
  uint32_t word;
};

// One call of CLex_Suggest: the word, the list it fills and what its stages
// share.
struct SuggestPass {
  SuggestPass(const char* word, uint16_t cs, ScoreFunction score, SuggestList& list, CLex* lex);
  SuggestPass(const SuggestPass&) = delete;
  SuggestPass& operator=(const SuggestPass&) = delete;
  ~SuggestPass() {
    free(best);
    free(taken);
  }

  int16_t FloorNow() const;
  bool Offer(const char* candidate);
  void OfferSmallWords();
  void OfferIndexed(const CLexSegment& seg, bool thirdMatters);
  bool Takes(int lvl, const CLexSegment& seg, bool& near) const;
  void RunLevel(int lvl);
  bool RunLevelRanked(int lvl);
  bool TakeRankedSegments(int lvl, uint16_t* nearCount);
  void ScanRanked(int lvl, uint16_t i, uint16_t& found);
  void OfferRanked(uint16_t found);

  const char* word;
  uint16_t cs;
  ScoreFunction score;
  SuggestList& list;
  CLex* lex;
  uint32_t offered = 0;
  // The word's first three letters folded, the first one's sound class and
  // the sound of the first two together.
  uint8_t w0 = 0, w1 = 0, w2 = 0;
  // Level 0 reads the one sub-block of the word's own third character, as
  // written: "thE" and "thé" are other sub-blocks than "the".
  uint8_t third = 0;
  uint16_t lang;
  char classW0 = 0, digraphW = 0;
  // An indexed segment's words carry their letters, so most of them are
  // passed over without being scored: only those that could score above
  // the floor, in the same order as decoding gives them.
  SimilarityBound bound;
  bool typing;
  size_t wordLength;
  bool startedEmpty = false;
  RankedWord* best = nullptr;
  uint8_t* taken = nullptr;  // a level's segments: 1 taken, 2 taken and near
};

SuggestPass::SuggestPass(const char* word, uint16_t cs, ScoreFunction score, SuggestList& list, CLex* lex)
    : word(word),
      cs(cs),
      score(score),
      list(list),
      lex(lex),
      lang(lex->language),
      bound(word, cs),
      typing(score == static_cast<ScoreFunction>(WordSimilarity)),
      wordLength(strlen(word)) {
  const unsigned char* w = reinterpret_cast<const unsigned char*>(word);
  w0 = FoldChar(cs, w[0]);
  w1 = w[1] ? FoldChar(cs, w[1]) : 0;
  w2 = (w[1] && w[2]) ? FoldChar(cs, w[2]) : 0;
  third = w[1] ? w[2] : 0;
  classW0 = SoundClass(w0, lang);
  digraphW = w1 ? DigraphCode(w0, w1, lang) : 0;
}

int16_t SuggestPass::FloorNow() const {
  // Only whether anything scored counts towards a wider pass, so once
  // something has, a full list's last score is the bar to clear.
  return offered > 0 && list.maxCount > 0 && list.count == list.maxCount ? list.entries[list.count - 1].score : 0;
}

bool SuggestPass::Offer(const char* candidate) {
  int16_t s = score(word, candidate, cs, FloorNow());
  if (s > 0) {
    AddSuggestion(list, candidate, s, false);
    ++offered;
  }
  return true;
}

void SuggestPass::OfferSmallWords() {
  for (uint16_t i = 0; i < lex->smallWordCount; ++i) {
    char small[3] = {static_cast<char>(lex->smallWords[i][0]), static_cast<char>(lex->smallWords[i][1]), 0};
    if (small[0]) Offer(small);
  }
}

void SuggestPass::OfferIndexed(const CLexSegment& seg, bool thirdMatters) {
  const IndexParts parts = PartsOf(seg);
  char candidate[kClxMaxWord + 1];
  if (!typing) {
    for (uint32_t k = 0; k < seg.indexWords; ++k) {
      const uint8_t* bytes = parts.pool + (parts.words[k] & kIndexOffsetMask);
      const uint32_t n = parts.words[k] >> kIndexLengthShift;
      if (thirdMatters && ThirdOf(bytes, n) != third) continue;
      memcpy(candidate, bytes, n);
      candidate[n] = 0;
      Offer(candidate);
    }
    return;
  }
  // A run of words at a time: first those the bound at the run's floor
  // leaves (no branch a word, the masks alone), then those in order at the
  // floor of the moment. The floor only rises, so the first pass keeps every
  // word the second would score.
  constexpr uint32_t kRun = 256;
  uint32_t kept[kRun];
  for (uint32_t from = 0; from < seg.indexWords; from += kRun) {
    const uint32_t to = seg.indexWords - from < kRun ? seg.indexWords : from + kRun;
    const int16_t runFloor = FloorNow();
    const uint32_t m = bound.Keep(parts.letters, parts.words, from, to, runFloor, kept);
    for (uint32_t q = 0; q < m; ++q) {
      const uint32_t k = kept[q];
      const uint8_t* bytes = parts.pool + (parts.words[k] & kIndexOffsetMask);
      const uint32_t n = parts.words[k] >> kIndexLengthShift;
      if (thirdMatters && ThirdOf(bytes, n) != third) continue;
      const int16_t floor = FloorNow();
      if (floor != runFloor && bound.RulesOut(int32_t(n), parts.letters[k], floor)) continue;
      // As Offer() does, with the length known and nothing copied for a
      // word that scores nothing.
      const int16_t s = WordSimilarity(word, wordLength, reinterpret_cast<const char*>(bytes), n, cs, floor);
      if (s <= 0) continue;
      memcpy(candidate, bytes, n);
      candidate[n] = 0;
      AddSuggestion(list, candidate, s, false);
      ++offered;
    }
  }
}

// Whether a level takes a segment; near: its start is the word's, or nearly.
bool SuggestPass::Takes(int lvl, const CLexSegment& seg, bool& near) const {
  uint8_t s0 = FoldChar(cs, seg.first), s1 = FoldChar(cs, seg.second);
  near = w0 && ((s0 == w0 && s1 == w1) || (s0 == w1 && s1 == w0) || (s0 == w0 && s1 == w2));
  char classS0 = SoundClass(s0, lang);
  switch (lvl) {
    case 0: return near;
    case 1: {
      char digraphS = DigraphCode(s0, s1, lang);
      return near || (classS0 && classS0 == classW0) || (digraphW && digraphW == classS0) ||
             (digraphS && digraphS == classW0);
    }
    case 2: return (w0 && s0 == w0) || (w0 && s0 == w1 && s1 == w0) || (classS0 && classS0 == classW0);
    default: return true;
  }
}

void SuggestPass::RunLevel(int lvl) {
  auto offer = [this](const char* candidate) { return Offer(candidate); };
  for (uint16_t i = 0; i < lex->segmentCount; ++i) {
    bool near;
    if (!Takes(lvl, lex->segments[i], near) || loadSeg(lex, i) < 0) continue;
    CLexSegment& loaded = lex->segments[i];
    if (lex->indexSegments && !loaded.index && loaded.checks < kNoIndex) BuildIndex(lex, loaded, cs);
    if (loaded.index && loaded.indexCharSet == cs) {
      OfferIndexed(loaded, lvl == 0);
    } else if (lvl == 0) {
      DecodeSegment(
          lex, loaded, [this](uint8_t t) { return t == third ? kRead : kSkip; }, offer);
    } else {
      DecodeSegment(
          lex, loaded, [](uint8_t) { return kRead; }, offer);
    }
  }
}

// The same level, the segments that start like the word first: their words
// fill the list with close ones early, and a high floor early passes over
// far more of the rest. The list keeps the first of equal scores in the
// lexicon's order, so the best found are kept here by score and then by
// their place in the lexicon, and handed to the list in that order at the
// end: the list comes out as the plain walk leaves it. Only for a list that
// held nothing before (no word of another lexicon to meet again) and
// segments all indexed and held together (a budget too small for that
// turns them over); false leaves the level to RunLevel.
bool SuggestPass::RunLevelRanked(int lvl) {
  if (!typing || !startedEmpty || !lex->indexSegments || list.maxCount == 0) return false;
  if (!best && !(best = static_cast<RankedWord*>(malloc(list.maxCount * sizeof(RankedWord))))) return false;
  if (!taken && !(taken = static_cast<uint8_t*>(malloc(lex->segmentCount + 1)))) return false;
  uint16_t nearCount = 0;
  if (!TakeRankedSegments(lvl, &nearCount)) return false;
  uint16_t found = 0;
  for (int pass = nearCount ? 0 : 1; pass < 2; ++pass)
    for (uint16_t i = 0; i < lex->segmentCount; ++i)
      if (taken[i] == (pass == 0 ? 2 : 1)) ScanRanked(lvl, i, found);
  OfferRanked(found);
  return true;
}

// Marks the segments the level takes and loads them with their indexes;
// false when they cannot all be held indexed together.
bool SuggestPass::TakeRankedSegments(int lvl, uint16_t* nearCount) {
  uint64_t wanted = 0, room = lex->budget;
  for (uint16_t i = 0; i < lex->segmentCount; ++i) {
    bool near;
    const CLexSegment& seg = lex->segments[i];
    taken[i] = Takes(lvl, seg, near) ? (near ? 2 : 1) : 0;
    *nearCount += taken[i] == 2;
    if (taken[i]) wanted += seg.size;
    if (seg.data) room += seg.size + seg.indexBytes;
  }
  // Not for a budget that plainly cannot hold them with their indexes
  // (about four times the segment): loading them all first would only
  // read them twice.
  if (lex->limited && wanted * 5 > room) return false;
  for (uint16_t i = 0; i < lex->segmentCount; ++i) {
    if (!taken[i] || loadSeg(lex, i) < 0) {
      taken[i] = 0;
      continue;
    }
    CLexSegment& loaded = lex->segments[i];
    if (!loaded.index && loaded.checks < kNoIndex) BuildIndex(lex, loaded, cs);
  }
  // A budget may have turned some over to hold the others.
  for (uint16_t i = 0; i < lex->segmentCount; ++i) {
    const CLexSegment& seg = lex->segments[i];
    if (taken[i] && !(seg.data && seg.index && seg.indexCharSet == cs)) return false;
  }
  return true;
}

// Keeps segment i's best words among the `found` best so far, by score and
// then by place.
void SuggestPass::ScanRanked(int lvl, uint16_t i, uint16_t& found) {
  const uint16_t keep = list.maxCount;
  auto floorOfBest = [&]() -> int16_t { return found == keep ? int16_t(best[keep - 1].score - 1) : 0; };
  const CLexSegment& seg = lex->segments[i];
  const IndexParts parts = PartsOf(seg);
  constexpr uint32_t kRun = 256;
  uint32_t kept[kRun];
  for (uint32_t from = 0; from < seg.indexWords; from += kRun) {
    const uint32_t to = seg.indexWords - from < kRun ? seg.indexWords : from + kRun;
    const uint32_t m = bound.Keep(parts.letters, parts.words, from, to, floorOfBest(), kept);
    for (uint32_t q = 0; q < m; ++q) {
      const uint32_t k = kept[q];
      const uint8_t* bytes = parts.pool + (parts.words[k] & kIndexOffsetMask);
      const uint32_t n = parts.words[k] >> kIndexLengthShift;
      if (lvl == 0 && ThirdOf(bytes, n) != third) continue;
      const int16_t floor = floorOfBest();
      const int16_t sc = WordSimilarity(word, wordLength, reinterpret_cast<const char*>(bytes), n, cs, floor);
      if (sc <= 0) continue;
      auto before = [&](const RankedWord& b) {
        return sc != b.score ? sc > b.score : (i != b.segment ? i < b.segment : k < b.word);
      };
      if (found == keep && !before(best[keep - 1])) continue;
      uint16_t at = found < keep ? found++ : uint16_t(keep - 1);
      for (; at > 0 && before(best[at - 1]); --at) best[at] = best[at - 1];
      best[at] = {sc, i, k};
    }
  }
}

// Hands the best found to the list in the lexicon's order.
void SuggestPass::OfferRanked(uint16_t found) {
  std::sort(best, best + found, [](const RankedWord& a, const RankedWord& b) {
    return a.segment != b.segment ? a.segment < b.segment : a.word < b.word;
  });
  char candidate[kClxMaxWord + 1];
  for (uint16_t f = 0; f < found; ++f) {
    const CLexSegment& seg = lex->segments[best[f].segment];
    const IndexParts parts = PartsOf(seg);
    const uint32_t n = parts.words[best[f].word] >> kIndexLengthShift;
    memcpy(candidate, parts.pool + (parts.words[best[f].word] & kIndexOffsetMask), n);
    candidate[n] = 0;
    AddSuggestion(list, candidate, best[f].score, false);
    ++offered;
  }
}

}  // namespace

int16_t CLex_Suggest(uint16_t level, const char* word, uint16_t cs, ScoreFunction score, SuggestList& list, CLex* lex) {
  if (!word[0]) return 0;
  SuggestPass pass(word, cs, score, list, lex);
  pass.OfferSmallWords();
  pass.startedEmpty = list.count == 0;
  if (level == kCLexLevelAuto) {
    // The small words always answer something; only the segments' offers
    // decide whether a wider pass is needed.
    pass.offered = 0;
    for (int lvl = 1; lvl <= 3 && pass.offered == 0; ++lvl)
      if (!pass.RunLevelRanked(lvl)) pass.RunLevel(lvl);
  } else {
    int lvl = level > 3 ? 3 : level;
    if (!pass.RunLevelRanked(lvl)) pass.RunLevel(lvl);
  }
  return 0;
}
