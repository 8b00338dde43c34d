/*
 * Finds a byte pattern in a text buffer, either forward or backward, with optional ASCII case
 * folding and optional delimiters required on both sides of a match. FindForward uses memchr to
 * jump to each byte that could start a match, then confirms it with MatchAt and WordEdges.
 * FindBackward calls FindForward repeatedly and keeps the last hit that still ends within its end
 * limit.
 */
#include "wrx/wrx_search_core.h"

#include <cstring>

#include "core/text1252.h"

namespace wrxsearch {

namespace {

// With matchCase the bytes compare exactly; otherwise each pair is compared after ToLowerAscii, so
// "Ab" matches "aB". FindForward keeps at + plen within the text.
bool MatchAt(const char* text, size_t at, const char* pattern, size_t plen, bool matchCase) {
  if (matchCase) return memcmp(text + at, pattern, plen) == 0;
  for (size_t k = 0; k < plen; ++k)
    if (ToLowerAscii(uint8_t(text[at + k])) != ToLowerAscii(uint8_t(pattern[k]))) return false;
  return true;
}

// The ends of the text count as edges, so a match at offset 0 or one ending at len needs no
// delimiter on that side.
bool WordEdges(const char* text, size_t len, size_t at, size_t plen, const Options& o) {
  if (!o.wholeWord) return true;
  if (at > 0 && !IsDelimiter(uint8_t(text[at - 1]), o)) return false;
  if (at + plen < len && !IsDelimiter(uint8_t(text[at + plen]), o)) return false;
  return true;
}

}  // namespace

// Byte 0 is never a delimiter. The document's paragraph-end and cell-end bytes always are, and so
// are the bytes of kMarks and the characters of kChars (sizeof - 1 leaves out its terminating
// zero).
bool IsDelimiter(uint8_t c, const Options& o) {
  static const char kMarks[] = {12, 20, 22, 18, 17, 16, 9};
  static const char kChars[] = " ,:<>?;'!@#$%^&*()-+=|\\/~01234567890";
  if (c == 0) return false;
  if (c == o.paraEnd || c == o.cellEnd) return true;
  return memchr(kMarks, c, sizeof kMarks) || memchr(kChars, c, sizeof kChars - 1);
}

long FindForward(const char* text, size_t len, size_t from, size_t limit, const char* pattern, size_t plen,
                 const Options& o) {
  // No start can lie past len - plen, so limit is cut to last + 1. For example, len 10 and plen 3
  // allow starts 0 through 7.
  if (plen == 0 || plen > len) return -1;
  const size_t last = len - plen;
  if (limit > last + 1) limit = last + 1;
  const uint8_t first = uint8_t(pattern[0]);
  // The control's search folds A-Z only, as it always has.
  const uint8_t other = o.matchCase ? first : ToLowerAscii(first) != first ? ToLowerAscii(first) : ToUpperAscii(first);
  size_t at = from;
  while (at < limit) {
    // Skip to the next candidate first character: memchr is far faster than
    // a byte loop on long texts.
    const void* p1 = memchr(text + at, first, limit - at);
    const void* p2 = other != first ? memchr(text + at, other, limit - at) : nullptr;
    const char* hit = static_cast<const char*>(p1);
    // The nearer of the two hits is tried first, so no candidate is passed over.
    if (p2 && (!hit || static_cast<const char*>(p2) < hit)) hit = static_cast<const char*>(p2);
    if (!hit) return -1;
    at = size_t(hit - text);
    if (MatchAt(text, at, pattern, plen, o.matchCase) && WordEdges(text, len, at, plen, o)) return long(at);
    // A failed candidate resumes one byte later, so overlapping matches are found.
    ++at;
  }
  return -1;
}

long FindBackward(const char* text, size_t len, size_t from, size_t limit, size_t endLimit, const char* pattern,
                  size_t plen, const Options& o) {
  if (plen == 0 || plen > len) return -1;
  long found = -1;
  // Each hit restarts the forward scan one byte past it. The loop stops at the first hit ending
  // past endLimit, or when no hit remains. For "aa" in "aaaa" with endLimit 4, the hits are 0, 1
  // and 2, and 2 is returned.
  size_t at = from;
  while (true) {
    const long hit = FindForward(text, len, at, limit, pattern, plen, o);
    if (hit < 0 || size_t(hit) + plen > endLimit) break;
    found = hit;
    at = size_t(hit) + 1;
  }
  return found;
}

}  // namespace wrxsearch
