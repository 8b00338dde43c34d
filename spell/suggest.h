// Ranked suggestion lists and the scores that rank them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "spell/sorn.h"

struct SuggestEntry {
  char word[SORN_WORD_SIZE];
  int16_t score;
  uint16_t refused;
};

// Kept in descending order of score; equal scores keep their arrival order.
struct SuggestList {
  SuggestEntry* entries = nullptr;
  uint16_t count = 0;
  uint16_t maxCount = 0;
};

bool SuggestListInit(SuggestList& list, uint16_t maxCount);
void SuggestListFree(SuggestList& list);
// Offers a word; refused marks a word that must not be shown (an excluded word).
void AddSuggestion(SuggestList& list, const char* word, int16_t score, bool refused);

// A score function: percentage likeness of a candidate to the word. A
// candidate that cannot score above floor may be given 0 without its exact
// score (a full list takes nothing at or below its last score).
typedef int16_t (*ScoreFunction)(const char* word, const char* candidate, uint16_t charSet, int16_t floor);

int16_t WordSimilarity(const char* word, const char* candidate, uint16_t charSet, int16_t floor = 0);
// The same for texts of the lengths given, which need no terminator.
int16_t WordSimilarity(const char* word, size_t wordLength, const char* candidate, size_t candidateLength,
                       uint16_t charSet, int16_t floor);
// The letters of a word as bits (by WordSimilarity's matching key): the low
// half has those it holds, the high half those it holds twice or more. For
// SimilarityBound.
uint64_t LetterMask(const unsigned char* word, size_t n, uint16_t charSet);

// Set bits; without a popcount instruction in the target the builtin is a
// library call, slower than this for the few bits of a letter mask.
inline int32_t PopCount(uint64_t x) {
#ifdef __POPCNT__
  return __builtin_popcountll(x);
#else
  uint32_t a = uint32_t(x), b = uint32_t(x >> 32);
  a = a - ((a >> 1) & 0x55555555u);
  b = b - ((b >> 1) & 0x55555555u);
  a = (a & 0x33333333u) + ((a >> 2) & 0x33333333u);
  b = (b & 0x33333333u) + ((b >> 2) & 0x33333333u);
  a = (a + (a >> 4)) & 0x0F0F0F0Fu;
  b = (b + (b >> 4)) & 0x0F0F0F0Fu;
  return int32_t(((a + b) * 0x01010101u) >> 24);
#endif
}

// Whether WordSimilarity surely gives 0 to a candidate of this length and
// letters (LetterMask) at this floor, without reading the candidate: every
// letter one word lacks costs at least a substitution's share, and a
// difference of length at least a deletion each. Made once per word.
class SimilarityBound {
 public:
  SimilarityBound(const char* word, uint16_t charSet);
  bool RulesOut(int32_t length, uint64_t letters, int16_t floor) {
    if (floor != floor_) SetFloor(floor);
    return Out(length_, letters_, room_, length, letters);
  }
  // Of the words from..to (letters[k], the length in the top byte of
  // packed[k]), the positions of those not ruled out at this floor, in order,
  // into kept; how many. No branch a word: most are ruled out, and which is
  // not foreseeable.
  uint32_t Keep(const uint64_t* letters, const uint32_t* packed, uint32_t from, uint32_t to, int16_t floor,
                uint32_t* kept);

  // missing: letters of the word the candidate lacks; extra: the reverse.
  static bool OutBy(int32_t wordLength, int32_t room, int32_t length, int32_t missing, int32_t extra) {
    int32_t d = wordLength - length, ad = d < 0 ? -d : d;
    // Unmatched letters: at least `missing` of the word's and `extra` of the
    // candidate's, differing by d; substitutions pair them at 50, the rest cost 40.
    int32_t paired = d >= 0 ? (extra > missing - d ? extra : missing - d) : (missing > extra + d ? missing : extra + d);
    return (ad > wordLength / 2) | (50 * paired + 40 * ad >= room);
  }

 private:
  static bool Out(int32_t wordLength, uint64_t wordLetters, int32_t room, int32_t length, uint64_t letters) {
    return OutBy(wordLength, room, length, PopCount(wordLetters & ~letters), PopCount(letters & ~wordLetters));
  }
  void SetFloor(int16_t floor);
  int32_t length_;
  uint64_t letters_;
  int16_t floor_ = -1;
  int32_t room_ = 0;  // the least penalty that leaves the score at the floor
  // Out as two thresholds by the candidate's length, made with the floor:
  // out when extra >= extraOut_[i] or missing >= missingOut_[i], where i is
  // the length less shortest_, or span_ (always out) when it lies further.
  static constexpr int32_t kLengths = 130;
  bool tabled_ = false;  // false for a word too long for the tables: Out for each
  int32_t shortest_ = 0;
  uint32_t span_ = 0;
  uint8_t extraOut_[kLengths];
  uint8_t missingOut_[kLengths];
};

int16_t AnagramScore(const char* word, const char* candidate, uint16_t charSet, int16_t floor = 0);

// Copies at most 63 characters; with SORN_OPT_POSSESSIVE a trailing "'s" is
// dropped, and of a trailing "s'" only the apostrophe (either apostrophe).
void StripPossessive(const char* word, uint16_t charSet, uint32_t options, char* out);
// Gives the candidate (in place, SORN_WORD_SIZE bytes) the word's case and possessive.
void AddPossessive(const char* word, char* candidate, uint16_t charSet);
