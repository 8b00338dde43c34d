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

// Whether WordSimilarity surely gives 0 to a candidate of this length and
// letters (LetterMask) at this floor, without reading the candidate: every
// letter one word lacks costs at least a substitution's share, and a
// difference of length at least a deletion each. Made once per word.
class SimilarityBound {
 public:
  SimilarityBound(const char* word, uint16_t charSet);
  bool RulesOut(int32_t length, uint64_t letters, int16_t floor) {
    if (floor != floor_) SetFloor(floor);
    int32_t d = length_ - length, ad = d < 0 ? -d : d;
    if (ad > length_ / 2) return true;
    int32_t missing = __builtin_popcountll(letters_ & ~letters), extra = __builtin_popcountll(letters & ~letters_);
    // Unmatched letters: at least `missing` of the word's and `extra` of the
    // candidate's, differing by d; substitutions pair them at 50, the rest cost 40.
    int32_t paired = d >= 0 ? (extra > missing - d ? extra : missing - d) : (missing > extra + d ? missing : extra + d);
    return 50 * paired + 40 * ad >= room_;
  }

 private:
  void SetFloor(int16_t floor);
  int32_t length_;
  uint64_t letters_;
  int16_t floor_ = -1;
  int32_t room_ = 0;  // the least penalty that leaves the score at the floor
};

int16_t AnagramScore(const char* word, const char* candidate, uint16_t charSet, int16_t floor = 0);

// Copies at most 63 characters; with SORN_OPT_POSSESSIVE a trailing "'s" is
// dropped, and of a trailing "s'" only the apostrophe (either apostrophe).
void StripPossessive(const char* word, uint16_t charSet, uint32_t options, char* out);
// Gives the candidate (in place, SORN_WORD_SIZE bytes) the word's case and possessive.
void AddPossessive(const char* word, char* candidate, uint16_t charSet);
