/*
 * Builds a short sound key from a word, for English only (ids 1033 and 2057); for any other
 * language every class is 0, so the key is empty. SoundClass puts letters and some high bytes into
 * classes. DigraphCode maps a small-letter pair to the letter it sounds as. SoundKey walks the
 * word with both and keeps each class change once.
 */
#include "spell/soundtab.h"

namespace {

bool IsEnglish(uint16_t language) { return language == 1033 || language == 2057; }

}  // namespace

// Upper and lower case share a class, and the result is 0 for letters with no class.
char SoundClass(unsigned char c, uint16_t language) {
  if (!IsEnglish(language)) return 0;
  switch (c) {
    case 'A':
    case 'I':
    case 'O':
    case 'U':
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u': return 'a';
    case 'B':
    case 'P':
    case 'b':
    case 'p': return 'b';
    case 'C':
    case 'G':
    case 'K':
    case 'Q':
    case 'c':
    case 'g':
    case 'k':
    case 'q': return 'c';
    case 'D':
    case 'T':
    case 'd':
    case 't': return 'd';
    case 'E': return 'e';
    case 'F':
    case 'V':
    case 'f':
    case 'v': return 'f';
    case 'J':
    case 'j': return 'j';
    case 'L':
    case 'l': return 'l';
    case 'M':
    case 'N':
    case 'm':
    case 'n':
    case 0xD1:
    case 0xF1: return 'm';
    case 'R':
    case 'r': return 'r';
    case 'S':
    case 'X':
    case 'Z':
    case 's':
    case 'x':
    case 'z':
    case 0xC7:
    case 0xDF:
    case 0xE7: return 's';
    default: break;
  }
  // The other bytes from 0xC0 to 0xFE, apart from those named here, count as vowels.
  if (c >= 0xC0 && c <= 0xFE && c != 0xC7 && c != 0xD0 && c != 0xD1 && c != 0xD7 && c != 0xDF && c != 0xE7 &&
      c != 0xF0 && c != 0xF1 && c != 0xF7)
    return 'a';
  return 0;
}

// Each entry is the pair followed by the letter it sounds as; SoundKey passes that letter through
// SoundClass, so "ph" gives class 'f'.
char DigraphCode(unsigned char first, unsigned char second, uint16_t language) {
  if (!IsEnglish(language)) return 0;
  static const char kDigraphs[][4] = {"ces", "cis", "ckc", "dgj", "gej", "knn", "phf", "pss"};
  // The listed pairs are small letters only: "Ph" or "CK" is no digraph.
  for (const char* d : kDigraphs)
    if (first == static_cast<unsigned char>(d[0]) && second == static_cast<unsigned char>(d[1])) return d[2];
  return 0;
}

// Example "phone": "ph" gives 'f'; the 'h' is still visited on its own and has no class; 'o' and
// 'e' are vowels after the start and are dropped; 'n' gives 'm'. The key is "fm".
void SoundKey(const char* word, char* out, int outSize, uint16_t language) {
  const unsigned char* w = reinterpret_cast<const unsigned char*>(word);
  int n = 0;
  char last = 0;
  for (int i = 0; w[i] && n < outSize - 1; ++i) {
    char emit = 0;
    // A pair is tried only when a next byte exists, so the last byte is always taken alone.
    char code = w[i + 1] ? DigraphCode(w[i], w[i + 1], language) : 0;
    if (code) {
      emit = SoundClass(static_cast<unsigned char>(code), language);
    } else {
      emit = SoundClass(w[i], language);
      // A vowel class is kept only for the first byte of the word.
      if (emit == 'a' && i > 0) emit = 0;
    }
    // `last` changes only when something is emitted, so dropped vowels do not break a run: "bob"
    // gives "b".
    if (emit && emit != last) {
      out[n++] = emit;
      last = emit;
    }
  }
  // With outSize 0 nothing is written; with outSize 1 the key is empty.
  if (outSize > 0) out[n] = 0;
}
