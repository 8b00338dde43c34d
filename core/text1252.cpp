/*
 * Classifies bytes and maps their case for one single-byte code page, then builds case-insensitive
 * comparison and search, trimming, bounded copies, in-place replacement, wildcard matching,
 * base64, quoted-printable and encoded-word decoding, and sender-line parsing on top of that. One
 * shared set of tables is built on the first call to T(), and every classifier and case-folding
 * routine reads it. Most routines work in place on NUL-terminated buffers, so the caller must
 * supply room. The decoders report how many bytes they produced, because a decoded NUL is data.
 * ParseAddress chains trimming, prefix tests, encoded-word decoding and bounded copies into a name
 * and an address.
 */
#include "core/text1252.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace {

// Class bits per byte, built once from the code page's letter ranges.
enum : unsigned char { kUpper = 1, kLower = 2, kLetter = 4, kDigit = 8 };

// Three 256-entry arrays indexed by unsigned byte: class bits, the uppercase map and the lowercase
// map.
struct Tables {
  unsigned char cls[256];
  unsigned char upper[256];
  unsigned char lower[256];
  // Clears every class and makes both maps the identity before any bits or pairs are set, so bytes
  // never named below keep no class and map to themselves.
  Tables() {
    for (int c = 0; c < 256; ++c) {
      cls[c] = 0;
      upper[c] = lower[c] = static_cast<unsigned char>(c);
    }
    auto setUpper = [&](int c) { cls[c] |= kUpper | kLetter; };
    auto setLower = [&](int c) { cls[c] |= kLower | kLetter; };
    for (int c = 'A'; c <= 'Z'; ++c) setUpper(c);
    for (int c = 'a'; c <= 'z'; ++c) setLower(c);
    for (int c = '0'; c <= '9'; ++c) cls[c] |= kDigit;
    // These listed codes above ASCII count as uppercase letters; their lowercase partners are
    // paired further down.
    for (int c : {138, 140, 159}) setUpper(c);
    for (int c = 192; c <= 214; ++c) setUpper(c);
    for (int c = 216; c <= 222; ++c) setUpper(c);
    for (int c : {131, 154, 156}) setLower(c);
    for (int c = 224; c <= 246; ++c) setLower(c);
    for (int c = 248; c <= 255; ++c) setLower(c);
    cls[223] |= kLetter;  // sharp s: a letter without case
    // A pair writes both directions. A byte with a case bit but no pair, such as 131, maps to
    // itself under both ToUpper1252 and ToLower1252.
    auto pair = [&](int up, int low) {
      upper[low] = up;
      lower[up] = low;
    };
    for (int c = 'a'; c <= 'z'; ++c) pair(c - 32, c);
    pair(138, 154);
    pair(140, 156);
    // 159 is paired by hand because the 248..254 loop stops short of 255: 255 - 32 is 223, which
    // has no case.
    pair(159, 255);
    for (int c = 224; c <= 246; ++c) pair(c - 32, c);
    // 215 and 247 sit inside the letter ranges but get no class bit and no pair.
    for (int c = 248; c <= 254; ++c) pair(c - 32, c);
  }
};

// A function-local static, so the tables are built once, on first use; the language makes that
// initialization thread-safe.
const Tables& T() {
  static const Tables tables;
  return tables;
}

// Converting to unsigned first keeps bytes of 128 and above at indexes 128..255 even when char is
// signed.
inline unsigned char U(char c) { return static_cast<unsigned char>(c); }
// toupper in the C locale, which the program never leaves: only a-z change.
// Kept in line, as the library's is a call into another module on the target.
inline int AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? U(c) - 32 : U(c); }

}  // namespace

bool IsUpper1252(unsigned char c) { return T().cls[c] & kUpper; }
bool IsLower1252(unsigned char c) { return T().cls[c] & kLower; }
// 223 passes this test but fails both IsUpper1252 and IsLower1252.
bool IsAlpha1252(unsigned char c) { return T().cls[c] & kLetter; }
// True for a letter or a digit: any bit of the mask counts.
bool IsAlnum1252(unsigned char c) { return T().cls[c] & (kLetter | kDigit); }
unsigned char ToUpper1252(unsigned char c) { return T().upper[c]; }
unsigned char ToLower1252(unsigned char c) { return T().lower[c]; }

// Stops at the prefix's NUL. If the text ends first, its NUL lowers to 0 while a prefix byte never
// lowers to 0, so the mismatch returns false before reading past the text. An empty prefix gives
// true.
bool StartsWithNoCase(const char* text, const char* prefix) {
  const unsigned char* lower = T().lower;
  for (; *prefix; ++text, ++prefix)
    if (lower[U(*text)] != lower[U(*prefix)]) return false;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // Checking the length first keeps the indexed reads inside text.
  if (text.size() < prefix.size()) return false;
  const unsigned char* lower = T().lower;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lower[U(text[i])] != lower[U(prefix[i])]) return false;
  return true;
}

// Equal length plus a case-insensitive prefix match means the same text.
bool SameText1252(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// Compares at most n bytes and returns true at a NUL both strings share, so "ab" against "AB" with
// n = 10 is true. n = 0 gives true.
bool SameTextN1252(const char* a, const char* b, size_t n) {
  const unsigned char* low = T().lower;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = low[U(a[i])], cb = low[U(b[i])];
    if (ca != cb) return false;
    if (!ca) return true;
  }
  return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  // Compares the last tail.size() bytes; an empty tail always matches.
  return text.size() >= tail.size() && StartsWithNoCase(text.substr(text.size() - tail.size()), tail);
}

// Tries every start position, so the cost is text length times part length. An empty part matches
// at position 0, even in empty text.
bool ContainsNoCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (size_t at = 0; at + part.size() <= text.size(); ++at)
    if (StartsWithNoCase(text.substr(at), part)) return true;
  return false;
}

// Orders by lowered bytes taken as 0..255. When one string is a prefix of the other, the shorter
// sorts first: "ab" against "AbC" gives -1.
int CompareNoCase1252(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int x = ToLower1252(static_cast<unsigned char>(a[i])), y = ToLower1252(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

namespace {
// Returns empty when every byte is a blank; otherwise from the first to the last non-blank, e.g. "
// a b \n" becomes "a b".
std::string TrimmedOf(std::string_view text, std::string_view blanks) {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return std::string();
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}
}  // namespace

std::string TrimmedText(std::string_view text) { return TrimmedOf(text, " \t\r\n"); }

std::string TrimmedBlanks(std::string_view text) { return TrimmedOf(text, " \t"); }

// Shortens the string in place while IsBlankChar holds for its last byte; an empty string is left
// as is.
void TrimTrailingBlanks(std::string& text) {
  while (!text.empty() && IsBlankChar(text.back())) text.pop_back();
}

// Maps each byte of a copy through the table; the length never changes.
std::string LowerText1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(T().lower[U(c)]);
  return out;
}

std::string UpperText1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(T().upper[U(c)]);
  return out;
}

// Copies at most size - 1 bytes and always terminates: with size 4 and length 10, 3 bytes and a
// NUL are written. A null dest or a zero size writes nothing.
void CopyBounded(char* dest, size_t size, const char* source, size_t length) {
  if (!dest || size == 0) return;
  if (length >= size) length = size - 1;
  std::memcpy(dest, source, length);
  dest[length] = 0;
}

char* StrUpper1252(char* text) {
  // Works in place up to the NUL and returns the same pointer.
  for (char* p = text; *p; ++p) *p = static_cast<char>(T().upper[U(*p)]);
  return text;
}

char* StrLower1252(char* text) {
  for (char* p = text; *p; ++p) *p = static_cast<char>(T().lower[U(*p)]);
  return text;
}

// Changes only 'A'..'Z'; bytes above ASCII stay as they are, unlike StrLower1252.
char* strlwr_ascii(char* text) {
  for (char* p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
  return text;
}

// A null pointer is treated as the empty string, so a null and "" compare equal.
bool SameText1252(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  const unsigned char* low = T().lower;
  for (;; ++a, ++b) {
    unsigned char ca = low[U(*a)], cb = low[U(*b)];
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

// Compares uppercased bytes. An empty needle matches at the start of the text.
char* stristr(const char* text, const char* needle) {
  // One pass, without measuring either string first: a match cut short by
  // the end of the text means no later one fits either.
  const unsigned char* up = T().upper;
  if (!*needle) return const_cast<char*>(text);
  const unsigned char first = up[U(*needle)];
  for (const char* t = text; *t; ++t) {
    if (up[U(*t)] != first) continue;
    size_t j = 1;
    while (needle[j] && t[j] && up[U(t[j])] == up[U(needle[j])]) ++j;
    if (!needle[j]) return const_cast<char*>(t);
    // In "abAB" searching for "abc", the try at index 2 runs into the end of the text with "c"
    // unmatched, so no later start is tried.
    if (!t[j]) return nullptr;
  }
  return nullptr;
}

// The memmove carries the tail and its NUL, and it must come first because the regions overlap.
// The buffer needs room for newLen - oldLen more bytes. A null match returns 1.
static int ReplaceAt(char* text, char* at, size_t oldLen, const char* newText) {
  if (!at) return 1;
  size_t newLen = std::strlen(newText);
  std::memmove(at + newLen, at + oldLen, std::strlen(at + oldLen) + 1);
  std::memcpy(at, newText, newLen);
  return 0;
}

int strrepl(char* text, const char* oldText, const char* newText) {
  // An empty oldText would match at the very start, so it is refused with 1.
  if (!*oldText) return 1;
  return ReplaceAt(text, std::strstr(text, oldText), std::strlen(oldText), newText);
}

int strrepl(char* text, size_t size, const char* oldText, const char* newText) {
  if (!*oldText || size == 0) return 1;
  char* at = std::strstr(text, oldText);
  if (!at) return 1;
  // room counts the bytes from the match to just before the last byte of the buffer. With size 10,
  // text "abXcd", old "X" and new "1234567": room is 7, all 7 new bytes fit, the tail "cd" is cut
  // to 0 bytes, and the result is "ab1234567".
  size_t room = size - 1 - static_cast<size_t>(at - text);
  size_t newLen = std::strlen(newText);
  if (newLen > room) newLen = room;
  size_t tailLen = std::strlen(at + std::strlen(oldText));
  if (tailLen > room - newLen) tailLen = room - newLen;
  // The tail is moved before the new text is written, so the new text cannot overwrite tail bytes
  // that have not moved yet.
  std::memmove(at + newLen, at + std::strlen(oldText), tailLen);
  at[newLen + tailLen] = 0;
  std::memcpy(at, newText, newLen);
  return 0;
}

int strirepl(char* text, const char* oldText, const char* newText) {
  if (!*oldText) return 1;
  // The case-insensitive match has the same length as oldText, so that length is used for the cut.
  return ReplaceAt(text, stristr(text, oldText), std::strlen(oldText), newText);
}

namespace {
// The trims of every address and name of a rebuild: in line, with the
// length found once.
size_t TrimRight(char* text, size_t n) {
  while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
  // Only ' ' is trimmed; each trailing blank is overwritten with NUL. Returns the new length.
  return n;
}
// Requires text[n] to be the terminator: the shift loop runs to i == n so the NUL moves too. For "
// ab" with n = 4, the result is "ab" with length 2.
size_t TrimLeft(char* text, size_t n) {
  size_t lead = 0;
  while (text[lead] == ' ') ++lead;
  if (lead)
    for (size_t i = lead; i <= n; ++i) text[i - lead] = text[i];
  return n - lead;
}
// strtrim for text of n characters: the length left.
size_t Trim(char* text, size_t n) { return TrimLeft(text, TrimRight(text, n)); }
}  // namespace

char* rtrim(char* text) {
  // The string is trimmed in place and the same pointer is returned.
  TrimRight(text, StrLength(text));
  return text;
}

char* ltrim(char* text) {
  TrimLeft(text, StrLength(text));
  return text;
}

char* strtrim(char* text) {
  Trim(text, StrLength(text));
  return text;
}

void CopyText(char* dest, size_t size, const char* text) {
  // A null text copies as empty; a zero size writes nothing.
  if (size) CopyBounded(dest, size, text ? text : "", std::strlen(text ? text : ""));
}

// strncat appends at most n bytes plus a NUL, so dest needs strlen(dest) + n + 1 bytes.
void StrCatN(char* dest, const char* source, size_t n) { std::strncat(dest, source, n); }

// Copies up to n bytes and also writes dest[n], so dest must hold n + 1 bytes whatever the length
// of the source.
void StrCopyN(char* dest, const char* source, size_t n) {
  size_t len = strnlen(source, n);
  std::memcpy(dest, source, len);
  dest[len] = 0;
  dest[n] = 0;
}

// One pattern element that matches exactly one character: a literal, "?", an
// escaped character or a set. Returns whether c matches and sets *next past it.
static bool MatchOne(const char* p, char c, const char** next) {
  if (*p == '?') {
    *next = p + 1;
    return true;
  }
  // An escaped character is a literal, compared with ASCII-only case folding.
  if (*p == '\\' && p[1]) {
    *next = p + 2;
    return c == p[1] || AsciiUpper(c) == AsciiUpper(p[1]);
  }
  if (*p != '[') {
    *next = p + 1;
    return c == *p || AsciiUpper(c) == AsciiUpper(*p);
  }
  // Inside a set, "^" negates only when something follows it.
  ++p;
  bool negate = false;
  if (*p == '^' && p[1]) {
    negate = true;
    ++p;
  }
  bool hit = false;
  int cu = AsciiUpper(c);
  bool first = true;
  int prev = -1;  // previous member, for ranges
  // A "]" right after "[" or "[^" is a member rather than the end of the set.
  while (*p && (first || *p != ']')) {
    int member;
    if (*p == '\\' && p[1]) {
      member = U(p[1]);
      p += 2;
    } else if (*p == '-' && prev >= 0 && p[1] && p[1] != ']') {
      int hi = p[1] == '\\' && p[2] ? U(p[2]) : U(p[1]);
      p += (p[1] == '\\' && p[2]) ? 3 : 2;
      // Both bounds are uppercased first, so "[a-z]" admits 'q' as 'Q' within 'A'..'Z'.
      int lo = AsciiUpper(static_cast<char>(prev)), top = AsciiUpper(static_cast<char>(hi));
      if (cu >= lo && cu <= top) hit = true;
      // Resetting prev makes the second "-" in "a-c-e" a literal.
      prev = -1;
      first = false;
      continue;
    } else {
      member = U(*p);
      ++p;
    }
    if (cu == AsciiUpper(static_cast<char>(member))) hit = true;
    prev = member;
    first = false;
  }
  // An unterminated set consumes the rest of the pattern.
  if (*p == ']') ++p;
  *next = p;
  return negate ? !hit : hit;
}

// Iterative with one backtrack point (the last "*"): every other element
// consumes exactly one character, so this is linear per star restart and never
// exponential however many stars the pattern holds.
bool WildMatch(const char* text, const char* pattern) {
  const char* t = text;
  const char* p = pattern;
  const char* starP = nullptr;
  const char* starT = nullptr;
  while (true) {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (!*p) return true;
      starP = p;
      starT = t;
      continue;
    }
    // At the end of the text the match holds only if the pattern is spent too; stars have already
    // been skipped above.
    if (!*t) return !*p;
    const char* next;
    if (*p && MatchOne(p, *t, &next)) {
      p = next;
      ++t;
      continue;
    }
    // With no star to fall back on, a mismatch is final. Otherwise the star absorbs one more byte
    // and the element after it is tried again: "abcbd" against "*bd" retries from offsets 1, 2 and
    // 3 and then matches.
    if (!starP) return false;
    p = starP;
    t = ++starT;
  }
}

bool MatchNameList(const char* name, const char* patternList) {
  // A null or empty name or list never matches.
  if (!name || !*name || !patternList || !*patternList) return false;
  char subject[512];
  StrCopyN(subject, name, sizeof subject - 1);
  // Underscores become blanks in both the name and every pattern, so the two are interchangeable.
  for (char* s = subject; *s; ++s)
    if (*s == '_') *s = ' ';
  const char* p = patternList;
  // Patterns are split on ';' and each is cut to 511 bytes. Empty patterns, as in "a;;b", are
  // skipped, and the first match returns true.
  while (*p) {
    const char* end = std::strchr(p, ';');
    size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    char pattern[512];
    StrCopyN(pattern, p, len < sizeof pattern - 1 ? len : sizeof pattern - 1);
    for (char* s = pattern; *s; ++s)
      if (*s == '_') *s = ' ';
    if (*pattern && WildMatch(subject, pattern)) return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

uint64_t ReadDigits(const char*& p, const char* end) {
  uint64_t value = 0;
  // A null end means digits are read until the first non-digit.
  for (; (!end || p < end) && *p >= '0' && *p <= '9'; ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    // Saturates at UINT64_MAX instead of wrapping, and stays there for any further digits. With no
    // digits the result is 0 and p does not move.
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return value;
}

// "=" and every other byte outside the alphabet give -1, which ends decoding.
int base64val(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The decoders below in place, counted: a decoded NUL is a byte of the text.
static size_t Base64DecodeCounted(char* text);
static size_t QpDecodeCounted(char* text, bool underscoreIsBlank);

char* Base64DecodeText(char* text) {
  Base64DecodeCounted(text);
  return text;
}

static size_t Base64DecodeCounted(char* text) {
  // The output is never longer than the input (3 bytes per 4), so decoding in
  // place never overtakes the reader.
  const size_t kMaxOut = 4096;
  size_t in = 0, out = 0;
  int group[4];
  int n = 0;
  // Stops at the first byte outside the alphabet, the NUL included, or when the output reaches
  // 4096 bytes.
  while (out < kMaxOut) {
    int v = base64val(U(text[in]));
    if (v < 0) break;
    group[n++] = v;
    ++in;
    if (n == 4) {
      unsigned char b[3] = {static_cast<unsigned char>(group[0] << 2 | group[1] >> 4),
                            static_cast<unsigned char>((group[1] & 15) << 4 | group[2] >> 2),
                            static_cast<unsigned char>((group[2] & 3) << 6 | group[3])};
      for (int i = 0; i < 3 && out < kMaxOut; ++i) text[out++] = static_cast<char>(b[i]);
      n = 0;
    }
  }
  // Two or three leftover symbols give one or two more bytes; a single leftover symbol is dropped.
  if (n >= 2 && out < kMaxOut) text[out++] = static_cast<char>(group[0] << 2 | group[1] >> 4);
  if (n == 3 && out < kMaxOut) text[out++] = static_cast<char>((group[1] & 15) << 4 | group[2] >> 2);
  text[out] = 0;
  return out;
}

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

char* qpdecode(char* text, bool underscoreIsBlank) {
  QpDecodeCounted(text, underscoreIsBlank);
  return text;
}

static size_t QpDecodeCounted(char* text, bool underscoreIsBlank) {
  char* out = text;
  for (const char* in = text; *in;) {
    if (*in == '=') {
      // "=" with two hex digits becomes one byte, e.g. "=41" gives the byte 0x41. An "=" followed
      // by anything else stays literal unless it starts a soft break.
      int hi = HexValue(in[1]);
      int lo = hi >= 0 ? HexValue(in[2]) : -1;
      if (hi >= 0 && lo >= 0) {
        *out++ = static_cast<char>(hi << 4 | lo);
        in += 3;
        continue;
      }
      // A soft line break: "=" then optional blanks then the line end.
      const char* q = in + 1;
      while (*q == ' ' || *q == '\t') ++q;
      if (*q == '\r' && q[1] == '\n') {
        in = q + 2;
        continue;
      }
      if (*q == '\n' || *q == '\r') {
        in = q + 1;
        continue;
      }
      // An "=" at the very end of the text is dropped.
      if (!*q) {
        in = q;
        continue;
      }
    }
    *out++ = (underscoreIsBlank && *in == '_') ? ' ' : *in;
    ++in;
  }
  *out = 0;
  return static_cast<size_t>(out - text);
}

char* DecodeEncodedWords(char* text) {
  // The first well-formed word is decoded: a malformed one before it (no
  // charset, an unknown encoding letter, no end) stays as text. The encoding
  // letter is read right after each word's own charset, never from a later
  // word.
  char* start = text;
  char* body = nullptr;
  char* close = nullptr;
  char kind = 0;
  // A rejected candidate resumes two bytes past its "=?".
  for (;; start += 2) {
    start = std::strstr(start, "=?");
    if (!start) return text;
    char* charsetEnd = std::strchr(start + 2, '?');
    if (!charsetEnd) return text;
    kind = static_cast<char>(AsciiUpper(charsetEnd[1]));
    // Rejects an empty charset, an encoding letter other than Q or B, or a missing "?" after the
    // letter.
    if (charsetEnd == start + 2 || (kind != 'Q' && kind != 'B') || charsetEnd[2] != '?') continue;
    body = charsetEnd + 3;
    close = std::strstr(body, "?=");
    // A word with no closing "?=" leaves the whole text unchanged. Only the first word found is
    // decoded per call.
    if (!close) return text;
    break;
  }
  size_t bodyLen = static_cast<size_t>(close - body);
  char decoded[4100];
  // The body is cut to 4099 bytes so it fits in decoded with its NUL.
  if (bodyLen >= sizeof decoded) bodyLen = sizeof decoded - 1;
  std::memcpy(decoded, body, bodyLen);
  decoded[bodyLen] = 0;
  // The Q form decodes with "_" read as a blank.
  size_t decodedLen = kind == 'Q' ? QpDecodeCounted(decoded, true) : Base64DecodeCounted(decoded);
  // A NUL would end the text there and drop what the word says after it (a
  // file name "a.bat=00.txt" would lose its ".txt"): it stands as "_".
  for (size_t i = 0; i < decodedLen; ++i)
    if (!decoded[i]) decoded[i] = '_';
  char* rest = close + 2;
  // Decoding never lengthens the word, so the text only shrinks.
  std::memmove(start + decodedLen, rest, std::strlen(rest) + 1);
  std::memcpy(start, decoded, decodedLen);
  return text;
}

namespace {

void CopyOut(char* dest, size_t destSize, const char* from, size_t len) {
  // Unlike CopyBounded it does not check dest for null; it truncates to destSize - 1 and
  // terminates.
  if (!destSize) return;
  if (len > destSize - 1) len = destSize - 1;
  std::memcpy(dest, from, len);
  dest[len] = 0;
}

// Non-empty and made only of digits, brackets and commas.
bool AllAccountChars(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (!((*s >= '0' && *s <= '9') || *s == '[' || *s == ']' || *s == ',')) return false;
  return true;
}

void BracketsToBlanks(char* s) {
  for (; *s; ++s)
    if (*s == '[' || *s == ']') *s = ' ';
}

}  // namespace

char ParseAddress(const char* line, char* name, size_t nameSize, char* address, size_t addressSize) {
  if (nameSize) name[0] = 0;
  if (addressSize) address[0] = 0;
  if (!line) return 0;
  char buf[4096];
  size_t n = 0;
  // Takes at most 4095 bytes, then strips trailing CR and LF and trims blanks.
  for (; n < sizeof buf - 1 && line[n]; ++n) buf[n] = line[n];
  buf[n] = 0;
  while (n && (buf[n - 1] == '\r' || buf[n - 1] == '\n')) buf[--n] = 0;
  n = Trim(buf, n);

  // Only the terminators are set: clearing 4 KB per address showed up in
  // every reindex.
  char work[4096];
  char nameTmp[4096];
  work[0] = 0;
  nameTmp[0] = 0;
  // The last "<", ">" and blank and the first "(", in one pass: every
  // sender of a rebuild comes here.
  char *lt = nullptr, *gt = nullptr, *lastBlank = nullptr, *firstOpen = nullptr;
  for (char* p = buf; p < buf + n; ++p) {
    switch (*p) {
      case '<': lt = p; break;
      case '>': gt = p; break;
      case ' ': lastBlank = p; break;
      case '(':
        if (!firstOpen) firstOpen = p;
        break;
      default: break;
    }
  }
  // Uses the last "<" and the last ">", and requires the "<" to come before the ">".
  bool angle = lt && gt && lt < gt;
  bool angleAt = angle && std::memchr(lt, '@', static_cast<size_t>(gt - lt));
  const char* lastWord = lastBlank ? lastBlank + 1 : buf;

  // The address is what lies between the angles; the name is the text before "<" joined to the
  // text after ">".
  auto angleRule = [&] {
    CopyOut(work, sizeof work, lt + 1, static_cast<size_t>(gt - lt - 1));
    size_t head = static_cast<size_t>(lt - buf);
    std::memcpy(nameTmp, buf, head);
    nameTmp[head] = 0;
    std::strcat(nameTmp, gt + 1);
  };

  if (angleAt) {
    angleRule();
  } else if (n && buf[n - 1] == ')' && firstOpen) {
    char* open = firstOpen;
    CopyOut(nameTmp, sizeof nameTmp, open + 1, static_cast<size_t>(buf + n - 1 - open - 1));
    CopyOut(work, sizeof work, buf, static_cast<size_t>(open - buf));
  } else if (AllAccountChars(lastWord)) {
    std::strcpy(work, lastWord);
    BracketsToBlanks(work);
    CopyOut(nameTmp, sizeof nameTmp, buf, static_cast<size_t>(lastWord - buf));
  } else if (n && buf[n - 1] == ']' && lastBlank) {
    std::strcpy(work, lastWord);
    BracketsToBlanks(work);
    CopyOut(nameTmp, sizeof nameTmp, buf, static_cast<size_t>(lastWord - buf));
  } else if (angle) {
    angleRule();
  } else if (n >= 2 && buf[0] == '[' && buf[n - 1] == ']') {
    CopyOut(work, sizeof work, buf + 1, n - 2);
  } else {
    std::strcpy(work, buf);
  }

  size_t addrLength = Trim(work, StrLength(work));
  const char* addr = work;
  // A leading "INTERNET:" of any case is dropped from the address.
  if (StartsWithNoCase(addr, "INTERNET:")) {
    addr += 9;
    addrLength -= 9;
  }
  CopyOut(address, addressSize, addr, addrLength);

  strtrim(nameTmp);
  DecodeEncodedWords(nameTmp);
  char* nm = nameTmp;
  // A name opening with a double or single quote is cut at the next matching quote.
  for (char quote : {'"', '\''}) {
    if (*nm == quote) {
      ++nm;
      if (char* end = std::strchr(nm, quote)) *end = 0;
      break;
    }
  }
  CopyOut(name, nameSize, nm, std::strlen(nm));
  // Returns the first byte of the address, or 0 when the address is empty or has no room.
  return addressSize ? address[0] : 0;
}

// True only for a line that starts with 'M', contains no blank, and is 61 bytes long, optionally
// followed by LF or CRLF.
bool IsUuencodeLine(const char* line) {
  if (!line || line[0] != 'M') return false;
  size_t n = std::strlen(line);
  if (std::strchr(line, ' ')) return false;
  if (n == 61) return true;
  if (n == 62) return line[61] == '\n';
  if (n == 63) return line[61] == '\r' && line[62] == '\n';
  return false;
}

// Ignores all five arguments and returns 0.
int NullListCallback(int, int, int, int, int) { return 0; }
