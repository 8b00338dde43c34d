#include "msgbase/topic_scan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <emmintrin.h>
#endif

#include "core/byte_find.h"
#include "core/cpu_vectors.h"
#include "core/text1252.h"
#include "msgbase/scan_text.h"

namespace {

// The service's name patterns (MatchNameList's ";"-separated list), split
// and prepared once for the whole walk rather than once per name matched.
class NameMatcher {
 public:
  explicit NameMatcher(const char* list) {
    if (!list) return;
    for (const char* p = list; *p;) {
      const char* end = p;
      while (*end && *end != ';') ++end;
      // A pattern is cut as MatchNameList cuts it.
      std::string pattern(p, std::min<size_t>(static_cast<size_t>(end - p), kLongest));
      for (char& c : pattern)
        if (c == '_') c = ' ';
      if (!pattern.empty()) {
        // The literal characters before the first wildcard, set or escape.
        std::string prefix = pattern.substr(0, pattern.find_first_of("*?[\\"));
        // The prefix as StartsWithAsciiNoCase compares it: a letter in
        // either case, any other byte only itself.
        std::string fold(prefix.size(), '\0');
        for (size_t i = 0; i < prefix.size(); ++i) {
          const char lower = static_cast<char>(prefix[i] | 0x20);
          if (lower >= 'a' && lower <= 'z') {
            fold[i] = 0x20;
            prefix[i] = lower;
          }
        }
        Pattern made{std::move(pattern), std::move(prefix), std::move(fold)};
        // The prefix's first eight bytes as words, for one compare.
        char head[8] = {}, headFold[8] = {}, headMask[8] = {}, headBlanks[8] = {};
        for (size_t i = 0; i < made.prefix.size() && i < 8; ++i) {
          head[i] = made.prefix[i];
          headFold[i] = made.fold[i];
          headMask[i] = '\xFF';
          if (made.prefix[i] == ' ') headBlanks[i] = '\xFF';
        }
        std::memcpy(&made.head, head, 8);
        std::memcpy(&made.headFold, headFold, 8);
        std::memcpy(&made.headMask, headMask, 8);
        std::memcpy(&made.headBlanks, headBlanks, 8);
        patterns_.push_back(std::move(made));
      }
      if (!*end) break;
      p = end + 1;
    }
  }
  bool Empty() const { return patterns_.empty(); }
  // MatchNameList(name, list) for a name held in an array.
  template <size_t N>
  bool Matches(const char (&name)[N]) const {
    if (!name[0] || patterns_.empty()) return false;
    // Most names start with no pattern's literal prefix: they are turned
    // away here, read no further than their first few bytes.
    bool mayMatch = false;
    static_assert(N >= 8, "the first look reads eight bytes");
    uint64_t first;
    std::memcpy(&first, name, 8);
    for (const Pattern& pattern : patterns_)
      if (MayStartWithPrefix(first, pattern) && StartsWithPrefix(name, pattern)) {
        mayMatch = true;
        break;
      }
    if (!mayMatch) return false;
    // Most names hold no "_" and are matched where they are.
    size_t n = 0;
    bool underscore = false;
    // Eight bytes at a time while they hold neither the end nor a "_".
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    for (; n + 8 <= N && n + 8 <= kLongest; n += 8) {
      uint64_t word;
      std::memcpy(&word, name + n, 8);
      const uint64_t blanked = word ^ (kOnes * '_');
      if (((word - kOnes) & ~word & kHighs) | ((blanked - kOnes) & ~blanked & kHighs)) break;
    }
    for (; n < kLongest && n < N && name[n]; ++n) underscore |= name[n] == '_';
    const char* subject = name;
    char copy[kLongest + 1];
    if (underscore || (n < N && name[n])) {
      for (size_t i = 0; i < n; ++i) copy[i] = name[i] == '_' ? ' ' : name[i];
      copy[n] = 0;
      subject = copy;
    }
    // A name that does not start with a pattern's literal prefix (compared
    // as WildMatch compares a literal) cannot match it: most names are
    // turned away there without the general match.
    for (const Pattern& pattern : patterns_)
      if (StartsWithPrefix(subject, pattern) && WildMatch(subject, pattern.text.c_str())) return true;
    return false;
  }

 private:
  static constexpr size_t kLongest = 511;
  struct Pattern {
    std::string text;
    std::string prefix;  // its letters in lower case
    std::string fold;    // 0x20 where prefix holds a letter, else 0
    // Its first eight bytes (fewer, the rest masked off) as words: the
    // bytes, fold's bytes, 0xFF for each byte it has, and 0xFF for a blank.
    uint64_t head = 0, headFold = 0, headMask = 0, headBlanks = 0;
  };
  // False when the first eight bytes of a name (its end among them or not)
  // show it cannot start with the prefix: a byte differs where the prefix
  // has no blank (a blank may be a "_" of the name).
  static bool MayStartWithPrefix(uint64_t first, const Pattern& pattern) {
    return (((first | pattern.headFold) ^ pattern.head) & pattern.headMask & ~pattern.headBlanks) == 0;
  }
  // StartsWithAsciiNoCase(name, prefix) for the name with each "_" a blank,
  // as the match compares it. Reads no further than the name's end.
  static bool StartsWithPrefix(const char* name, const Pattern& pattern) {
    const size_t n = pattern.prefix.size();
    const char* prefix = pattern.prefix.data();
    const char* fold = pattern.fold.data();
    for (size_t i = 0; i < n; ++i) {
      const char c = name[i] == '_' ? ' ' : name[i];
      if ((c | fold[i]) != prefix[i]) return false;
    }
    return true;
  }
  std::vector<Pattern> patterns_;
};

// The date text the index is built from. In the separator form, separators
// inside the date ("12-Mar-1996", "3/5/96", "Tue,") become blanks; a "-" that
// starts a word before a digit is a zone's sign and stays. Leading blanks go.
// The bytes the pass over it stops at: the separators and the end.
struct DateSeparators {
  bool at[256];
  constexpr DateSeparators() : at() {
    at[0] = true;
    at[static_cast<unsigned char>('-')] = at[static_cast<unsigned char>('/')] = at[static_cast<unsigned char>(',')] = true;
  }
};
constexpr DateSeparators kDateSeparators;

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define PELMORA_DATE_BY_VECTOR 1
// CopyScanField(out, text, size - 1) for the date text, a vector at a time
// up to the vector that holds its end, when one of the first 64 bytes does:
// true, with a bit in *separators for each separator before the end. Past
// its end out gets what text holds there.
__attribute__((target("sse2"))) bool CopyDateTextByVector(char* out, size_t size, const char (&text)[100],
                                                          uint64_t* separators) {
  static_assert(sizeof text >= 64, "the vectors read 64 bytes");
  if (size < 64) return false;
  const __m128i dash = _mm_set1_epi8('-'), slash = _mm_set1_epi8('/'), comma = _mm_set1_epi8(','),
                zero = _mm_setzero_si128();
  uint64_t marks = 0;
  for (unsigned i = 0; i < 64; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    marks |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                 _mm_cmpeq_epi8(v, dash), _mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, comma))))))
             << i;
    if (const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) {
      const unsigned end = i + static_cast<unsigned>(__builtin_ctz(ends));
      *separators = marks & ((uint64_t{1} << end) - 1);
      out[size - 1] = 0;
      return true;
    }
  }
  return false;
}
#endif

// Blanks the separator at p of the date text at out, unless it is a zone's
// sign; the separators before it are settled.
inline void BlankDateSeparator(char* out, char* p) {
  const bool zoneSign = *p == '-' && (p == out || p[-1] == ' ') && p[1] >= '0' && p[1] <= '9';
  if (!zoneSign) *p = ' ';
}

void MessageDateText(const MessageHeader& h, char* out, size_t size) {
  bool settled = false;  // the separators blanked
#ifdef PELMORA_DATE_BY_VECTOR
  // A date is a few tens of bytes with a few separators in it: one look at
  // its vectors finds them all.
  uint64_t separators = 0;
  if (HaveSse2() && CopyDateTextByVector(out, size, h.dateText, &separators)) {
    if (h.singleLine) return;
    for (; separators; separators &= separators - 1) BlankDateSeparator(out, out + LowestBit64(separators));
    settled = true;
  }
#endif
  if (!settled) {
    CopyScanField(out, h.dateText, size - 1);
    if (h.singleLine) return;
    for (char* p = out;; ++p) {
      while (!kDateSeparators.at[static_cast<unsigned char>(*p)]) ++p;
      if (!*p) break;
      BlankDateSeparator(out, p);
    }
  }
  // ltrim
  size_t lead = 0;
  while (out[lead] == ' ') ++lead;
  if (lead)
    for (size_t i = 0;; ++i)
      if (!(out[i] = out[i + lead])) break;
}

// "Sun" to "Sat" at p.
bool IsWeekdayName(const char* p) {
  switch (p[0]) {
    case 'S': return (p[1] == 'u' && p[2] == 'n') || (p[1] == 'a' && p[2] == 't');
    case 'M': return p[1] == 'o' && p[2] == 'n';
    case 'T': return (p[1] == 'u' && p[2] == 'e') || (p[1] == 'h' && p[2] == 'u');
    case 'W': return p[1] == 'e' && p[2] == 'd';
    case 'F': return p[1] == 'r' && p[2] == 'i';
    default: return false;
  }
}

// The month ("Jan" 1 to "Dec" 12) named at p, or 0.
int MonthOfName(const char* p) {
  auto is = [p](char second, char third) { return p[1] == second && p[2] == third; };
  switch (p[0]) {
    case 'J': return is('a', 'n') ? 1 : is('u', 'n') ? 6 : is('u', 'l') ? 7 : 0;
    case 'F': return is('e', 'b') ? 2 : 0;
    case 'M': return is('a', 'r') ? 3 : is('a', 'y') ? 5 : 0;
    case 'A': return is('p', 'r') ? 4 : is('u', 'g') ? 8 : 0;
    case 'S': return is('e', 'p') ? 9 : 0;
    case 'O': return is('c', 't') ? 10 : 0;
    case 'N': return is('o', 'v') ? 11 : 0;
    case 'D': return is('e', 'c') ? 12 : 0;
    default: return 0;
  }
}

[[gnu::always_inline]] inline bool TwoDigits(const char* p, int* value) {
  if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
  *value = (p[0] - '0') * 10 + (p[1] - '0');
  return true;
}

// Eight bytes of a date's fixed layout as words, from a picture of them:
// "d" a digit, "?" any byte, "_" the terminator, anything else itself.
struct DatePicture {
  uint64_t digits = 0;  // 0x80 in each digit's byte
  uint64_t fixedMask = 0, fixed = 0;
  constexpr explicit DatePicture(const char (&picture)[9]) {
    for (int i = 0; i < 8; ++i) {
      const uint64_t shift = 8u * static_cast<unsigned>(i);
      const char c = picture[i];
      if (c == 'd') {
        digits |= uint64_t{0x80} << shift;
      } else if (c != '?') {
        fixedMask |= uint64_t{0xFF} << shift;
        fixed |= uint64_t{static_cast<unsigned char>(c == '_' ? 0 : c)} << shift;
      }
    }
  }
  // Whether the eight bytes at p (little-endian) fit the picture.
  bool Fits(const char* p) const {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    uint64_t word;
    std::memcpy(&word, p, 8);
    // A digit's byte holds 0 to 9 after the exclusive or; any other byte
    // gets its top bit here.
    const uint64_t values = word ^ (kOnes * '0');
    const uint64_t others = (((values & (kOnes * 0x7F)) + kOnes * 0x76) | values) & digits;
    return !others && (word & fixedMask) == fixed;
  }
};

// Days from 1970-01-01 to a date of the years the usual form takes, 1981
// to 2099: there every fourth year is a leap year, 2000 among them.
long long DaysSince1970(int year, int month, int day) {
  static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // The leap days before 1970 (477) and the centuries' (15) taken off.
  const long long days = 365LL * (year - 1970) + (year - 1) / 4 - 477 - 15;
  return days + kBefore[month - 1] + (year % 4 == 0 && month > 2) + day - 1;
}

// The date text nearly every message of a news or mail log has, "Tue  5 Mar
// 1996 14:07:33 -0500" (the weekday optional), read in one pass from an
// array of `size` bytes: true with ParseDate's value in *seconds. Any other
// text, or a field out of the range whose reading here is plainly
// ParseDate's, is left to ParseDate.
bool ReadUsualDate(const char* text, size_t size, time_t* seconds) {
  const char* p = text;
  if (p[0] >= 'A' && p[0] <= 'Z') {
    if (!IsWeekdayName(p) || p[3] != ' ') return false;
    p += 3;
    while (*p == ' ') ++p;
  }
  int day = 0;
  if (p[0] < '0' || p[0] > '9') return false;
  if (p[1] == ' ') {
    day = p[0] - '0';
    p += 2;
  } else {
    if (!TwoDigits(p, &day) || p[2] != ' ') return false;
    p += 3;
  }
  const int month = MonthOfName(p);
  if (!month || p[3] != ' ') return false;
  p += 4;
  // "yyyy hh:mm:ss Szzzz" and the terminator, 20 bytes, checked as three
  // words (the last two overlap); a text that ends sooner fits none.
  static constexpr DatePicture kYearHour("dddd dd:"), kMinuteSecond("dd:dd ?d"), kZone("d ?dddd_");
  if (text + size - p < 20 || !kYearHour.Fits(p) || !kMinuteSecond.Fits(p + 8) || !kZone.Fits(p + 12)) return false;
  auto digit = [p](int i) { return p[i] - '0'; };
  if ((p[14] != '+' && p[14] != '-') || digit(15) > 1) return false;
  const int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
  const int hour = digit(5) * 10 + digit(6), minute = digit(8) * 10 + digit(9), second = digit(11) * 10 + digit(12);
  const int zoneHours = digit(15) * 10 + digit(16), zoneMinutes = digit(17) * 10 + digit(18);
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1981 || year > 2099 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && year % 4 != 0) ||
      hour > 23 || minute > 59 || second > 60 || zoneMinutes > 59)
    return false;
  const int zone = (zoneHours * 60 + zoneMinutes) * (p[14] == '-' ? -1 : 1);
  const long long value = DaysSince1970(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - zone * 60LL;
  if (static_cast<long long>(static_cast<time_t>(value)) != value) return false;
  *seconds = static_cast<time_t>(value);
  return true;
}

// Who a mail message was sent to, as the thread list shows it: the name, or
// the address when there is none.
void RecipientText(const ScanOptions& o, const char* recipients, char* text, size_t textSize, char* address,
                   size_t addressSize) {
  char name[100];
  ParseAddress(recipients, name, sizeof name, address, addressSize);
  StrCopyN(text, name[0] ? name : address, textSize - 1);
  strtrim(text);
  size_t n = std::strlen(text);
  if (n && text[n - 1] == ',') text[n - 1] = 0;
  if (o.kind.quorl) {
    for (const char* domain : o.quorlMailDomains)
      if (domain && domain[0])
        while (strirepl(text, domain, "") == 0) {}
  }
}

// ParseAddress of a sender field for the form nearly every sender has,
// "Name <address>" with the address holding an at sign, read from its end;
// any other form (quotes, encoded words, text after the ">", blanks at the
// ends, an "INTERNET:" address) goes to ParseAddress. Both parts fit, as
// the field is shorter than either.
// Whether the n bytes of sender (n >= 3) end in "<address>" with an at sign
// in it and no ">" before its end, and the name before it holds no encoded
// word ("=?"); *lt is its "<".
bool BracketedAddress(const char* sender, size_t n, const char** lt) {
  const char* gt = sender + n - 1;
  bool at = false, usual = *gt == '>';
  *lt = nullptr;
  for (const char* p = gt - 1; usual && p >= sender; --p) {
    if (*p == '<') {
      *lt = p;
      break;
    }
    at |= *p == '@';
    usual = *p != '>';
  }
  usual = usual && *lt && at;
  for (const char* p = sender; usual && p < *lt; ++p) usual = !(p[0] == '=' && p[1] == '?');
  return usual;
}

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define PELMORA_SENDER_BY_VECTOR 1
inline bool Vectors() { return HaveSse2(); }

// BracketedAddress for a sender in an array of at least 64 bytes, each mark
// of the first 64 bytes found as one bit of a word, its end among them:
// *n gets its length, or 64 when its end lies further on (false then).
__attribute__((target("sse2"))) bool BracketedAddressByVector(const char* sender, size_t* n, const char** lt) {
  uint64_t lts = 0, gts = 0, ats = 0, equals = 0, questions = 0, ends = 0;
  for (int i = 0; i < 64; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sender + i));
    auto bits = [&](char c) __attribute__((target("sse2"))) {
      return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))))) << i;
    };
    lts |= bits('<');
    gts |= bits('>');
    ats |= bits('@');
    equals |= bits('=');
    questions |= bits('?');
    ends |= bits(0);
  }
  *lt = nullptr;
  *n = ends ? LowestBit64(ends) : 64;
  if (*n < 3 || *n == 64 || !(gts >> (*n - 1) & 1)) return false;
  const uint64_t beforeGt = (uint64_t{1} << (*n - 1)) - 1;
  const uint64_t opens = lts & beforeGt;
  if (!opens) return false;
  const unsigned open = HighestBit64(opens);
  const uint64_t between = beforeGt & ~((uint64_t{2} << open) - 1);
  if ((gts & between) || !(ats & between)) return false;
  if (equals & (questions >> 1) & ((uint64_t{1} << open) - 1)) return false;
  *lt = sender + open;
  return true;
}
#endif

void SenderParts(const char (&sender)[100], char (&name)[100], char (&address)[100]) {
  // From the ">" that ends it back to the last "<", then the name before it.
  size_t n = 64;
  const char* lt = nullptr;
  bool usual = false;
#ifdef PELMORA_SENDER_BY_VECTOR
  static_assert(sizeof(MessageFields::sender) >= 64, "the vector form reads 64 bytes");
  // Nearly every sender ends within 64 bytes: its length is found with its marks.
  if (Vectors()) usual = BracketedAddressByVector(sender, &n, &lt);
#endif
  if (n == 64) {
    n = ScanTextLength(sender, sizeof sender - 1, sizeof sender);
    usual = n >= 3 && !sender[n] && BracketedAddress(sender, n, &lt);
  }
  // An encoded word in the name is decoded by the general parser.
  const char* gt = usual ? sender + n - 1 : nullptr;
  usual = usual && lt[1] != ' ' && gt[-1] != ' ' && (lt[1] | 0x20) != 'i' && sender[0] != ' ' && sender[0] != '"' &&
          sender[0] != '\'';
  if (!usual) {
    ParseAddress(sender, name, sizeof name, address, sizeof address);
    return;
  }
  const size_t addressLength = static_cast<size_t>(gt - lt - 1);
  CopyScanBytes(address, lt + 1, addressLength);
  address[addressLength] = 0;
  size_t nameLength = static_cast<size_t>(lt - sender);
  while (nameLength && sender[nameLength - 1] == ' ') --nameLength;
  CopyScanBytes(name, sender, nameLength);
  name[nameLength] = 0;
}

// What SameText1252(text, other) asks of other's first byte, folded as an
// ASCII letter folds (the texts differ when other's differs: no byte from
// 0x80 up folds to one below it); 0 when text's first byte is from 0x80 up
// or none, which this cannot tell.
unsigned char FirstByteToMatch(const char* text) {
  if (!text) return 0;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  if (c >= 0x80) return 0;
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c;
}

// SameText1252(text, other), with first FirstByteToMatch(text): most texts
// are told apart by their first byte, without the call.
inline bool SameTextFrom(unsigned char first, const char* text, const char* other) {
  if (first) {
    unsigned char c = static_cast<unsigned char>(other[0]);
    if (c >= 'A' && c <= 'Z') c |= 0x20;
    if (c != first) return false;
  }
  return SameText1252(text, other);
}

// The user's texts a message is judged by, each with what its first byte asks.
struct UserTexts {
  explicit UserTexts(const ScanOptions& o)
      : identityFirst(FirstByteToMatch(o.identity)), personalFirst(FirstByteToMatch(o.personalAddress)) {}
  unsigned char identityFirst, personalFirst;
};

uint16_t InvolvementFlags(const ScanOptions& o, const NameMatcher& names, const UserTexts& user,
                          const ScannedMessage& m) {
  // Nothing to match against and nobody told: the sender need not be parsed.
  const bool matching =
      (o.nameList && o.nameList[0]) || (o.identity && o.identity[0]) || (o.personalAddress && o.personalAddress[0]);
  if (!matching && !o.involvement) return 0;
  char senderName[100], senderAddress[100];
  SenderParts(m.fields.sender, senderName, senderAddress);
  if (o.involvement) o.involvement(m.number, m.header.author, senderName, senderAddress, o.identity ? o.identity : "");
  if (!matching) return 0;
  uint16_t flags = 0;
  const char* author = m.header.author;
  if (!names.Empty() && (names.Matches(m.header.author) || (senderName[0] && names.Matches(senderName)) ||
                         (senderAddress[0] && names.Matches(senderAddress))))
    flags |= kMsgConcernsUser;
  bool byUser = false;
  if (o.identity && o.identity[0] &&
      (SameTextFrom(user.identityFirst, o.identity, author) ||
       SameTextFrom(user.identityFirst, o.identity, senderAddress)))
    byUser = true;
  if (o.personalAddress && o.personalAddress[0] && SameTextFrom(user.personalFirst, o.personalAddress, senderAddress))
    byUser = true;
  if (o.kind.quorl && o.identity && o.identity[0] && o.quorlMailDomains[0] && o.quorlMailDomains[0][0]) {
    char own[200];
    const char* domain = o.quorlMailDomains[0];
    std::snprintf(own, sizeof own, "%s%s%s", o.identity, domain[0] == '@' ? "" : "@", domain);
    if (SameText1252(own, author) || SameText1252(own, senderAddress)) byUser = true;
  }
  if (byUser) flags |= kMsgByUser;
  return flags;
}

bool TracksHeaderOnly(const ScanOptions& o) {
  if (o.kind.dravenet) return true;
  return o.kind.news && !stristr(o.folderName ? o.folderName : "", ":actions/information");
}

}  // namespace

struct TopicLogWalker::Prepared {
  explicit Prepared(const ScanOptions& o) : names(o.nameList), user(o), tracksHeaderOnly(TracksHeaderOnly(o)) {}
  const NameMatcher names;
  const UserTexts user;
  const bool tracksHeaderOnly;
};

TopicLogWalker::TopicLogWalker(const ScanOptions& options)
    : options_(options), prepared_(std::make_unique<Prepared>(options)) {}

TopicLogWalker::~TopicLogWalker() = default;

int TopicLogWalker::Step(LogReader& r, ScannedMessage& m, long* start, void (*headerParsed)(void*),
                         void* context) const {
  const ScanOptions& o = options_;
  // Only a line beginning "=" or ">" can open a message; nearly every body
  // ends just before one.
  const int next = NextLogByte(r);
  if (next != '=' && next != '>') SkipUnwantedLines(r, "=>", nullptr);
  long offset = msgtell(r);
  if (readmsgline(r) == 0) return -1;
  long number = IsMessageStart(r, &m.header);
  if (!number) return 0;
  if (headerParsed) headerParsed(context);
  if (start) *start = offset;
  // Every other member is set below; the thread record's fields are
  // filled by prefix, so it starts clear.
  m.thread = ThreadRecord();
  m.number = number;
  m.parent = m.header.parent;
  m.logOffset = static_cast<uint32_t>(offset);
  m.size = m.header.size;
  MessageDateText(m.header, m.dateText, sizeof m.dateText);
  m.date = 0;
  if (o.parseDate && m.dateText[0] &&
      !(o.parseDate == ParseDate && ReadUsualDate(m.dateText, sizeof m.dateText, &m.date)))
    m.date = o.parseDate(m.dateText);

  GetMessageFields(r, o.kind, m.fields);
  // Lines GetMessageFields left unread (it stops at a base64 body) still
  // count for the header-only mark.
  bool headerOnly = m.fields.headerOnlyMarker;
  while (r.remaining > 0) {
    SkipUnwantedLines(r, "O*", &r.remaining);  // lines that cannot be the notice
    if (r.remaining <= 0) break;
    long n = readmsgline(r);
    if (n <= 0) break;
    r.remaining -= n;
    if (IsHeaderOnlyLine(r.line)) headerOnly = true;
  }

  m.flags = InvolvementFlags(o, prepared_->names, prepared_->user, m);
  CopyScanField(m.thread.author, m.header.author, sizeof m.thread.author - 1);
  if (m.parent < 1) {
    CopyScanField(m.thread.subject, m.fields.subject, sizeof m.thread.subject - 1);
    // Mail the user sent is listed by whom it went to, marked "!"; mail the
    // user received keeps its sender, whoever it was addressed to.
    const bool byUser = (m.flags & kMsgByUser) || (o.kind.dravenet && SameText1252(m.header.author, "You"));
    if (o.kind.mail && byUser) {
      char text[100], address[100];
      RecipientText(o, m.fields.recipients, text, sizeof text, address, sizeof address);
      if (text[0]) {
        m.thread.author[0] = '!';
        CopyScanText(m.thread.author + 1, text, 23);
      }
    }
  } else {
    CopyScanField(m.thread.subject, m.fields.summary, sizeof m.thread.subject - 1);
  }

  if (prepared_->tracksHeaderOnly && headerOnly) m.flags |= kMsgHeaderOnly;
  return 1;
}

WholeLogReading::WholeLogReading(LogReader& reader) : reader_(reader) {
  static char largeBlock[kScanBlockSize + 1];
  LogReaderUseBlock(reader_, largeBlock, kScanBlockSize);
  started_ = msgseek(reader_, 0) >= 0;
}

WholeLogReading::~WholeLogReading() { LogReaderUseBlock(reader_, nullptr, 0); }

long ScanTopicLog(LogReader& r, const ScanOptions& o, ScanCallback callback, void* context) {
  if (!r.open) return 0;
  const WholeLogReading reading(r);
  if (!reading.Started()) return 0;
  static ScannedMessage m;
  long found = 0;
  const TopicLogWalker walker(o);
  for (;;) {
    int step = walker.Step(r, m);
    if (step < 0) break;
    if (step == 0) continue;
    ++found;
    if (callback) callback(context, m);
  }
  return found;
}
