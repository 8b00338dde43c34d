// What each line of the message view looks like: its quote state, the links
// found in it and its emphasis, worked out without windows.
#include "compose/markup_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "compose/markup_stops.h"
#include "core/short_copy.h"
#include "core/text1252.h"

const char kPgpNotice[] = "[Message contains PGP markers.  Extract?]";

namespace {

constexpr size_t npos = std::string::npos;

// Which characters end a link, by the kind of link (one bit each).
enum EndKind : uint8_t {
  kEndQuorl = 1,    // "Quorl:" references
  kEndPl = 2,       // "PL:" references
  kEndFile = 4,     // "FILE:" paths
  kEndOther = 8,    // web addresses and the rest of the prefixes
  kEndName = 16,    // forum and conference names after "GO " and "join "
  kEndMail = 32,    // the word around an "@"
  kEndBracket = 64, // the address after "<URL:"
};

struct EndTable {
  uint8_t bits[256];
  EndTable() {
    std::memset(bits, 0, sizeof bits);
    const uint8_t linkKinds = kEndQuorl | kEndPl | kEndFile | kEndOther | kEndName;
    for (unsigned char c : {'\0', ' ', '\t', '\r', '\n', ';', '(', ')', '[', ']'}) bits[c] |= linkKinds;
    for (unsigned char c : {'"', '\''}) bits[c] |= kEndQuorl;
    bits[static_cast<unsigned char>('"')] |= kEndPl;
    for (unsigned char c : {'\'', '<', '>'}) bits[c] |= kEndFile;
    for (unsigned char c : {'"', '\'', '<', '>'}) bits[c] |= kEndOther;
    for (unsigned char c : {'"', '\'', '<', '>', ',', '.'}) bits[c] |= kEndName;
    for (unsigned char c : {'\0', ' ', '\t', '\r', '\n', '"', '\'', ',', ':', ';', '{', '}', '(', ')', '[', ']', '<', '>'})
      bits[c] |= kEndMail;
    for (unsigned char c : {'\0', ' ', '>', '\t', '\r', '\n'}) bits[c] |= kEndBracket;
  }
};
const EndTable kEnds;

inline bool Ends(uint8_t kind, char c) { return (kEnds.bits[static_cast<unsigned char>(c)] & kind) != 0; }

struct Prefix {
  const char* text;
  uint8_t end;
  bool exactCase;
};
// Tried in this order at every place a link may start.
enum PrefixId { kFile, kFtp, kHelp, kHttp, kHttps, kDownload, kGopher, kTelnet, kMailto, kPl, kUrl, kQuorlFile,
                kQuorl, kWww, kCopied, kGo, kJoin, kPrefixCount };
const Prefix kPrefixes[kPrefixCount] = {
    {"FILE:", kEndFile, false},        {"FTP://", kEndOther, false},    {"HELP:", kEndOther, false},
    {"HTTP://", kEndOther, false},     {"HTTPS://", kEndOther, false},  {"DOWNLOAD:", kEndOther, false},
    {"GOPHER://", kEndOther, false},   {"TELNET://", kEndOther, false}, {"MAILTO:", kEndOther, false},
    {"PL:", kEndPl, false},            {"<URL:", kEndBracket, false},   {"QuorlFILE:", kEndOther, false},
    {"Quorl:", kEndQuorl, false},      {"WWW.", kEndOther, false},      {"**COPIED FROM: >>>", kEndOther, false},
    {"GO ", kEndName, true},           {"join ", kEndName, false},
};
size_t kPrefixLength[kPrefixCount];
// The first eight characters of each prefix as one word to compare eight
// bytes of a line with at once: a letter's case bit set on both sides (where
// the case counts for nothing), the bytes past a short prefix masked off.
struct PrefixWord {
  uint64_t text, fold, mask;
};
PrefixWord kPrefixWords[kPrefixCount];

// The prefixes that may start with each pair of characters, in the order
// they are tried (numbered by the two bytes read as one, so a place costs one
// read and one look-up): most words that begin like a prefix part from all of
// them at their second character; no pair begins more than four.
struct StartTable {
  static constexpr int kMostPerPair = 4;
  // 0 where no prefix begins so; else the list's place, from 1.
  uint8_t pairList[256 * 256] = {};
  // Each list ends in kPrefixCount.
  uint8_t lists[2 * kPrefixCount + 1][kMostPerPair + 1];
  uint8_t listLength[2 * kPrefixCount + 1] = {};
  unsigned char upper[256];
  StartTable() {
    for (int c = 0; c < 256; ++c) upper[c] = ToUpperAscii(static_cast<unsigned char>(c));
    std::memset(lists, kPrefixCount, sizeof lists);
    int listCount = 0;
    for (int id = 0; id < kPrefixCount; ++id) {
      kPrefixLength[id] = std::strlen(kPrefixes[id].text);
      unsigned char text[8] = {}, fold[8] = {}, mask[8] = {};
      for (size_t k = 0; k < 8 && k < kPrefixLength[id]; ++k) {
        const unsigned char p = static_cast<unsigned char>(kPrefixes[id].text[k]);
        const bool letter = ToLowerAscii(p) != ToUpperAscii(p);
        fold[k] = letter && !kPrefixes[id].exactCase ? 0x20 : 0;
        text[k] = p | fold[k];
        mask[k] = 0xff;
      }
      std::memcpy(&kPrefixWords[id].text, text, 8);
      std::memcpy(&kPrefixWords[id].fold, fold, 8);
      std::memcpy(&kPrefixWords[id].mask, mask, 8);
      const unsigned char c = static_cast<unsigned char>(kPrefixes[id].text[0]);
      const unsigned char second = static_cast<unsigned char>(kPrefixes[id].text[1]);
      for (unsigned char k : {ToLowerAscii(c), ToUpperAscii(c)}) {
        if (kPrefixes[id].exactCase && k != c) continue;
        for (unsigned char k2 : {ToLowerAscii(second), ToUpperAscii(second)}) {
          if (kPrefixes[id].exactCase && k2 != second) continue;
          const unsigned char two[2] = {k, k2};
          AddToPair(PairAt(reinterpret_cast<const char*>(two)), static_cast<uint8_t>(id), &listCount);
        }
      }
    }
  }
  // Prefixes come in the order they are tried, so each list keeps it; a
  // pair's list is shared with every pair that begins the same prefixes.
  void AddToPair(unsigned pair, uint8_t id, int* listCount) {
    uint8_t want[kMostPerPair] = {};
    uint8_t length = 0;
    if (const uint8_t had = pairList[pair]) {
      for (uint8_t k = 0; k < listLength[had]; ++k) want[length++] = lists[had][k];
      if (want[length - 1] == id) return;  // the case variants of one pair
      if (length == kMostPerPair) std::abort();  // a list would need more room
    }
    want[length++] = id;
    for (int l = 1; l <= *listCount; ++l) {
      if (listLength[l] == length && std::memcmp(lists[l], want, length) == 0) {
        pairList[pair] = static_cast<uint8_t>(l);
        return;
      }
    }
    if (++*listCount == static_cast<int>(sizeof lists / sizeof *lists)) std::abort();  // more lists than room
    std::memcpy(lists[*listCount], want, length);
    listLength[*listCount] = length;
    pairList[pair] = static_cast<uint8_t>(*listCount);
  }
  static unsigned PairAt(const char* two) {
    uint16_t pair;
    std::memcpy(&pair, two, 2);
    return pair;
  }
  // The place of the list of prefixes the two characters at `two` may
  // begin, or 0.
  unsigned ListAt(const char* two) const { return pairList[PairAt(two)]; }
};
const StartTable kStarts;

bool IsPhraseMark(char c) {
  return c == '\'' || c == '!' || c == '?' || c == '.' || c == ',' || c == '-';
}

// What a character is to an underlined phrase after its first word.
enum UnderlineClass : uint8_t { kUnderlineEnds, kUnderscore, kUnderlineBlank, kUnderlineWord, kUnderlineBreak };
static_assert((kUnderlineWord & 3) == 3 && (kUnderlineEnds & 3) != 3 && (kUnderscore & 3) != 3 &&
              (kUnderlineBlank & 3) != 3 && (kUnderlineBreak & 3) != 3 && kUnderlineBreak < 7);

// Letters and digits of the code page, and what may stand inside an
// emphasised phrase, looked up once.
struct WordTable {
  bool word[256];
  bool phrase[256];      // inside "*" or "/": a letter, digit, blank, tab or mark
  uint8_t underline[256];
  WordTable() {
    for (int c = 0; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      word[c] = IsAlnum1252(static_cast<unsigned char>(c));
      phrase[c] = word[c] || ch == ' ' || ch == '\t' || IsPhraseMark(ch);
      underline[c] = ch == '_'                       ? kUnderscore
                     : ch == ' '                     ? kUnderlineBlank
                     : word[c] || IsPhraseMark(ch)   ? kUnderlineWord
                     : IsSpaceChar(ch) || ch == 0    ? kUnderlineBreak
                                                     : kUnderlineEnds;
    }
  }
};
const WordTable kWords;

// What the line's pass does at an anchor (markup_stops.h). At every anchor
// it tries a link that begins there; at ":" and "." first those the prefixes
// that hold one there would begin, found by the byte before it; at a marker
// then a phrase; at "@" the address of its word.
enum AnchorKind : uint8_t { kAnchorStart, kAnchorInside, kAnchorMarker, kAnchorSign };
struct AnchorTable {
  static constexpr int kMostBack = 3;
  uint8_t kind[256] = {};
  // By ":" or "." and the byte before it: how far back each prefix that may
  // end so begins, the farthest first (so in the order of the line), ending
  // in 0.
  uint8_t back[2][256][kMostBack + 1] = {};
  AnchorTable() {
    for (unsigned char c : {':', '.'}) kind[c] = kAnchorInside;
    for (unsigned char c : {'*', '/', '_'}) kind[c] = kAnchorMarker;
    kind[static_cast<unsigned char>('@')] = kAnchorSign;
    for (int id = 0; id < kPrefixCount; ++id) {
      const Prefix& p = kPrefixes[id];
      size_t k = 0;
      while (p.text[k] && !AnchorIn(p, k)) ++k;
      if (!p.text[k]) std::abort();  // a prefix no anchor finds
      if (k == 0) continue;          // tried where it begins
      const unsigned char anchor = static_cast<unsigned char>(p.text[k]);
      if (kind[anchor] != kAnchorInside) std::abort();  // only ":" and "." look back
      const unsigned char before = static_cast<unsigned char>(p.text[k - 1]);
      for (unsigned char b : {ToLowerAscii(before), ToUpperAscii(before)}) {
        if (p.exactCase && b != before) continue;
        AddBack(back[anchor == '.'][b], static_cast<uint8_t>(k));
      }
    }
  }
  // A prefix's byte that is an anchor in every case the prefix may take.
  static bool AnchorIn(const Prefix& p, size_t k) {
    const unsigned char c = static_cast<unsigned char>(p.text[k]);
    if (p.exactCase) return IsLineAnchor(c);
    return IsLineAnchor(ToLowerAscii(c)) && IsLineAnchor(ToUpperAscii(c));
  }
  static void AddBack(uint8_t* list, uint8_t distance) {
    int n = 0;
    while (list[n] && list[n] > distance) ++n;
    if (list[n] == distance) return;
    if (list[kMostBack - 1]) std::abort();  // a list would need more room
    for (int m = kMostBack - 1; m > n; --m) list[m] = list[m - 1];
    list[n] = distance;
  }
};
const AnchorTable kAnchors;

bool MatchesAt(std::string_view s, size_t at, int id) {
  const size_t left = s.size() - at, n = kPrefixLength[id];
  // The start table lists a prefix under both cases of its first character,
  // so that character is compared too.
  size_t i = 0;
  // Eight characters at once first: most words part from the prefix there.
  if (left >= 8) {
    uint64_t x;
    std::memcpy(&x, s.data() + at, 8);
    const PrefixWord& word = kPrefixWords[id];
    if (((x | word.fold) ^ word.text) & word.mask) return false;
    if (n <= 8) return true;
    i = 8;
  }
  if (left < n) return false;
  const char* p = kPrefixes[id].text;
  if (kPrefixes[id].exactCase) return std::memcmp(s.data() + at + i, p + i, n - i) == 0;
  const unsigned char* upper = kStarts.upper;
  for (; i < n; ++i)
    if (upper[static_cast<unsigned char>(s[at + i])] != upper[static_cast<unsigned char>(p[i])]) return false;
  return true;
}

bool IsWordChar(unsigned char c) { return kWords.word[c]; }
bool IsAsciiPunct(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u > ' ' && u < 0x7f && !(u >= '0' && u <= '9') && !((u | 0x20) >= 'a' && (u | 0x20) <= 'z');
}

[[gnu::noinline, gnu::cold]] void GrowRuns(std::vector<MarkupRun>* runs) { runs->reserve(runs->size() * 2 + 16); }

// Lines up to this long are marked up with room made for a run a byte of
// what they show (the notice's length is below it): a few tens of kilobytes
// of runs, kept for the next line; a longer line's runs grow as they come.
constexpr size_t kLongestLineWithRunRoom = 1022;
static_assert(sizeof kPgpNotice <= kLongestLineWithRunRoom, "the notice shows within a line's room for runs");
[[gnu::noinline, gnu::cold]] void MakeRunRoom(std::vector<MarkupRun>* runs) {
  runs->reserve(kLongestLineWithRunRoom + 2);
}

// The shown text goes straight into room made for the longest a line can
// show, so each run costs no check of the string's capacity. The line is
// copied there whole at the start: while what is shown keeps pace with the
// line (no hidden prefix or quote yet), a run's text is in place already.
// Runs are given by their place in the line, so whether one is in place is
// a comparison of two places. With kRunRoomMade the list of runs has room
// for as many runs as the text has bytes, which no line can pass (every run
// holds a byte): a run costs no check of the list's capacity.
template <bool kRunRoomMade>
struct Writer {
  MarkedLine* out;
  char* text;
  const char* line;
  size_t at = 0;

  // `room`: `marked`'s room as MakeRoom gave it, which holds the line
  // already, in room for the most it can show.
  Writer(MarkedLine* marked, char* room, std::string_view s) : out(marked), text(room), line(s.data()) {}
  [[gnu::always_inline]] void Put(size_t from, size_t length, MarkupStyle style) {
    if (length) PutSome(from, length, style);
  }
  // A run of at least one byte of the line from `from`: a link's, a phrase's
  // or a marker's.
  [[gnu::always_inline]] char* PutSome(size_t from, size_t length, MarkupStyle style) {
    char* to = text + at;
    if (from != at) Copy(to, line + from, length);
    Run(length, style);
    return to;
  }
  // Text that is not the line's.
  void PutOther(const char* from, size_t length, MarkupStyle style) {
    Copy(text + at, from, length);
    Run(length, style);
  }
  [[gnu::always_inline]] static void Copy(char* to, const char* from, size_t length) {
    // Most runs are a few words: the runtime's copy costs more to call.
    if (length <= 64)
      CopyShort(to, from, length);
    else
      std::memcpy(to, from, length);
  }
  // In place at each call: a call's saved registers cost more than a join.
  [[gnu::always_inline]] void Run(size_t length, MarkupStyle style) {
    // Only the newest run's style is kept: a join, rarer than a new run,
    // finds the run itself in the list.
    if (lastStyle == style)
      out->runs.back().length += length;
    else
      NewRun(at, length, style);
    at += length;
  }
  // A phrase with its markers, `length` bytes of the line from the opening
  // one at `from`, in one copy: a hidden marker (which may join one just
  // before), the phrase in its style and the hidden closing marker. Returns
  // where the phrase is shown.
  [[gnu::always_inline]] char* PutPhrase(size_t from, size_t length, MarkupStyle style) {
    char* to = text + at;
    if (from != at) CopyShort(to, line + from, length);
    Run(1, MarkupStyle::Hidden);
    NewRun(at, length - 2, style);
    at += length - 2;
    NewRun(at, 1, MarkupStyle::Hidden);
    at += 1;
    return to + 1;
  }
  void PutLineEnd() { PutLastAndLineEnd(at, 0); }
  // The plain text that ends the line from `from` and the line end, as one run.
  [[gnu::always_inline]] void PutLastAndLineEnd(size_t from, size_t length) {
    char* to = text + at;
    if (length && from != at) Copy(to, line + from, length);
    std::memcpy(to + length, "\r\n", 2);
    Run(length + 2, MarkupStyle::Line);
  }
  // The shown text's end, marked for the search's C string too.
  void Finish() {
    out->length = at;
    text[at] = 0;
  }
  // Field by field: a run built whole and copied in stalls on its own stores.
  // The list grows out of line, so the common case saves and restores no
  // registers for a growth it does not make.
  [[gnu::always_inline]] void NewRun(size_t start, size_t length, MarkupStyle style) {
    std::vector<MarkupRun>& runs = out->runs;
    if constexpr (!kRunRoomMade) {
      if (runs.size() == runs.capacity()) GrowRuns(&runs);
    }
    if (runs.size() == runs.capacity()) __builtin_unreachable();
    MarkupRun& r = runs.emplace_back();
    r.start = start;
    r.length = length;
    r.style = style;
    lastStyle = style;
  }

 private:
  // The newest run's style, or none before the first: a join asks for no
  // run at all.
  MarkupStyle lastStyle = static_cast<MarkupStyle>(0xff);
};

// A link found at a place: its extent in the line and what is shown.
struct Found {
  size_t end = 0;  // one past the link in the line
  size_t skip = 0; // characters at the start that are not shown
  bool quotedPath = false;
};

// The first byte from `from` for which `ends` holds, or the line's end,
// where `ends` holds only for bytes of the set Bits16 gives: sixteen bytes a
// step to those, the last step by the sixteen that end the line (those
// already seen shifted out).
template <uint32_t (*Bits16)(const char*), uint32_t (*BitsBytewise)(const char*, size_t), typename IsEnd>
[[gnu::always_inline]] inline size_t NextDelimiter(std::string_view s, size_t from, IsEnd ends) {
  if constexpr (!kLineStopsVector) {
    // Without the vector a byte at a time costs less than making the bits.
    size_t end = from;
    while (end < s.size() && !ends(s[end])) ++end;
    return end;
  }
  for (size_t at = from;; at += 16) {
    const size_t left = s.size() - at;
    uint32_t bits;
    if (left >= 16)
      bits = Bits16(s.data() + at);
    else if (s.size() >= 16)
      bits = Bits16(s.data() + s.size() - 16) >> (16 - left);
    else
      bits = BitsBytewise(s.data() + at, left);
    for (; bits; bits &= bits - 1) {
      const size_t end = at + static_cast<size_t>(__builtin_ctz(bits));
      if (ends(s[end])) return end;
    }
    if (left <= 16) return s.size();
  }
}

// The first byte from `from` that is a line stop for which `ends` holds.
template <typename IsEnd>
[[gnu::always_inline]] inline size_t NextStop(std::string_view s, size_t from, IsEnd ends) {
  return NextDelimiter<LineStopBits16, LineStopBitsBytewise>(s, from, ends);
}

// The first byte from `from` that ends a link of this kind, or the line's end.
// A web address's text is full of stops ("/", ".", ":", digits) that end no
// link, so the kinds whose ends are all link ends step by those; a forum's
// name ends at "," and "." as well.
[[gnu::always_inline]] inline size_t LinkTextEnd(std::string_view s, size_t from, uint8_t kind) {
  if (kind == kEndName) return NextStop(s, from, [](char c) { return Ends(kEndName, c); });
  return NextDelimiter<LinkEndBits16, LinkEndBitsBytewise>(s, from, [kind](char c) { return Ends(kind, c); });
}

// The end of a link's text from `from`, less a closing "," or ".".
[[gnu::always_inline]] inline size_t LinkEnd(std::string_view s, size_t start, size_t from, uint8_t kind) {
  size_t end = LinkTextEnd(s, from, kind);
  if (s[start] != '-' || s.compare(start, 5, "-----") != 0)
    while (end > from && (s[end - 1] == '.' || s[end - 1] == ',')) --end;
  return end;
}

bool MailHeaderLine(std::string_view s) {
  switch (s.empty() ? 0 : s[0] | 0x20) {
    case 'm': return StartsWithNoCase(s, "Message-Id:");
    case 'r': return StartsWithNoCase(s, "References:");
    case 'i': return StartsWithNoCase(s, "In-Reply-To:");
    default: return false;
  }
}

struct Scanner {
  std::string_view s;
  const MarkupOptions& options;
  int8_t mailLine = -1;      // addresses are links on this line; -1 not yet asked
  size_t mailTried = npos;   // the word whose address was last asked for
  size_t forumTried = npos;  // where a forum's name was last asked for in vain

  Scanner(std::string_view line, const MarkupOptions& o) : s(line), options(o) {}

  // Asked only once an "@" is met: few lines hold one.
  bool MailLine() {
    if (mailLine < 0) mailLine = !MailHeaderLine(s);
    return mailLine;
  }

  // The first place after the last byte before `sign` that ends an address,
  // no earlier than `from`.
  size_t WordOf(size_t sign, size_t from) const {
    size_t k = sign;
    while (k > from && !Ends(kEndMail, s[k - 1])) --k;
    return k;
  }

  // The first "@" of the word at `at` (which begins the line or follows a
  // byte that ends an address), or npos.
  size_t SignOfWord(size_t at) const {
    for (size_t k = at; k < s.size() && !Ends(kEndMail, s[k]); ++k)
      if (s[k] == '@') return k;
    return npos;
  }

  // The address of the word at `at`, whose first "@" is at `atSign`, after
  // its first byte, if it is one.
  [[gnu::always_inline]] bool MailAt(size_t atSign, Found* found) const {
    // No byte that ends an address lies before atSign in the word.
    size_t end = NextStop(s, atSign + 1, [](char c) { return Ends(kEndMail, c); });
    while (end > atSign + 1 && (s[end - 1] == '.' || s[end - 1] == ',')) --end;
    // A "." after the first character of the host and before the last:
    // host names are short, so byte by byte.
    if (end < atSign + 3 || s[atSign + 1] == '.') return false;
    for (size_t k = atSign + 2; k + 1 < end; ++k)
      if (s[k] == '.') {
        found->end = end;
        return true;
      }
    return false;
  }

  // Out of line: its room for a name would weigh on every call of LinkAt.
  // The end of a known forum's link at `at`, or 0.
  [[gnu::noinline]] size_t ForumAt(size_t at, int id) {
    // A place may be reached from more than one anchor: the caller's list is
    // asked once.
    if (at == forumTried) return 0;
    const size_t from = at + kPrefixLength[id];
    const size_t end = LinkEnd(s, at, from, kEndName);
    if (end == from || !options.knownForum) return 0;
    // Names are short: most go to the caller from the stack.
    char shortText[128];
    bool known;
    if (end - at < sizeof shortText) {
      CopyShort(shortText, s.data() + at, end - at);
      shortText[end - at] = 0;
      known = options.knownForum(options.context, shortText);
    } else {
      known = KnownLongForum(at, end);
    }
    if (known) return end;
    forumTried = at;
    return 0;
  }
  // Out of line: the string it needs would be made and freed at every call.
  [[gnu::noinline, gnu::cold]] bool KnownLongForum(size_t at, size_t end) const {
    const std::string text(s.substr(at, end - at));
    return options.knownForum(options.context, text.c_str());
  }

  // `list`: the prefixes the first two characters may begin (ListAt);
  // `atSign`: the first "@" of an address's word at `at`, or npos.
  [[gnu::always_inline]] bool LinkAt(size_t at, unsigned list, size_t atSign, Found* found) {
    if (list) {
      for (const uint8_t* next = kStarts.lists[list]; *next != kPrefixCount; ++next) {
        const int id = *next;
        if (!MatchesAt(s, at, id)) continue;
        const uint8_t kind = kPrefixes[id].end;
        if (at > 0 && !Ends(kind, s[at - 1])) continue;
        if (id == kGo || id == kJoin) {
          if (const size_t end = ForumAt(at, id)) {
            found->end = end;
            // All of it is shown, whatever the link before it hid.
            found->skip = 0;
            found->quotedPath = false;
            return true;
          }
          continue;
        }
        size_t from = at + kPrefixLength[id];
        if (id == kFile && from + 2 < s.size() && s[from] == '/' && s[from + 1] == '/' && s[from + 2] == '"') {
          const size_t end = NextDelimiter<LinkEndBits16, LinkEndBitsBytewise>(
              s, from + 3, [](char c) { return c == '"' || c == '\t' || c == '\r' || c == '\n'; });
          if (end == from + 3) continue;
          found->end = end < s.size() && s[end] == '"' ? end + 1 : end;
          found->quotedPath = true;
          found->skip = 0;
          return true;
        }
        const size_t end = LinkEnd(s, at, from, kind);
        if (end == from) continue;
        found->end = end;
        found->skip = id == kUrl ? kPrefixLength[id] : 0;
        found->quotedPath = false;
        return true;
      }
    }
    if (atSign == npos || !MailAt(atSign, found)) return false;
    found->skip = 0;
    found->quotedPath = false;
    return true;
  }
};


bool IsNoticeLine(std::string_view s) {
  static const char* const kNotices[] = {
      "[Message contains attachment(s).  Extract",
      "[Message contains multipart attachment(s).  Extract",
      "[Double-click here to mark the message for collection]",
      "[Mark the message for collection]",
      kPgpNotice,
  };
  for (const char* n : kNotices)
    if (StartsWith(s, n)) return true;
  return false;
}

bool IsPgpMarker(std::string_view s) {
  static const char* const kMarkers[] = {
      "-----BEGIN PGP SIGNED MESSAGE-----",
      "-----BEGIN PGP MESSAGE-----",
      "-----BEGIN PGP SIGNATURE-----",
      "-----BEGIN PGP PUBLIC KEY BLOCK-----",
  };
  for (const char* m : kMarkers)
    if (StartsWith(s, m)) return true;
  return false;
}

bool QuotedLineAfterItsStart(std::string_view s, const MarkupOptions& o, MarkupState& state);

// Most lines start with a word, which no quote does: those are passed without a call.
[[gnu::always_inline]] inline bool QuotedLine(std::string_view s, const MarkupOptions& o, MarkupState& state) {
  if (!s.empty() && IsWordChar(static_cast<unsigned char>(s[0])) && !state.stretch && !state.included) return false;
  return QuotedLineAfterItsStart(s, o, state);
}

bool QuotedLineAfterItsStart(std::string_view s, const MarkupOptions& o, MarkupState& state) {
  // The common quote, outside a stretch: a ">" that opens no ">>" stretch is
  // one whatever else holds.
  if (!s.empty() && s[0] == '>' && !state.stretch && !(o.dvnReverseQuotes && s.size() > 1 && s[1] == '>'))
    return true;
  if (!s.empty() && s[0] == '-' && StartsWith(s, "- ----- Begin Included Message -----")) {
    state.included = true;
    return true;
  }
  if (!s.empty() && s[0] == '-' && StartsWith(s, "- ----- End Included Message -----")) {
    state.included = false;
    return true;
  }
  if (state.stretch == 1) {
    if (s.find(">>") != npos) state.stretch = 0;
    return true;
  }
  if (state.stretch == 2) {
    if (s.find("<<") != npos) state.stretch = 0;
    return true;
  }
  if (o.dvnAngleQuotes && (StartsWith(s, "<<") || StartsWith(s, " <<"))) {
    if (s.find(">>", s[0] == ' ' ? 3 : 2) == npos) state.stretch = 1;
    return true;
  }
  if (o.dvnReverseQuotes && StartsWith(s, ">>")) {
    if (s.find("<<", 2) == npos) state.stretch = 2;
    return true;
  }
  if (state.included) return true;
  if (StartsWith(s, ">") || StartsWith(s, " >")) return true;
  if (o.noColonQuotes || s.empty()) return false;
  // Spelled out: a call of strchr costs more than the four tests.
  if (s[0] == ':') return s.size() < 2 || !(s[1] == '-' || s[1] == '(' || s[1] == '}' || s[1] == ')' || s[1] == 0);
  return s[0] == '|' || s[0] == ')' || s[0] == ']';
}


// The line copied to `to` up to its first byte below a blank other than a
// tab, whose place it returns, or whole (returning length): the copy the
// view shows and the test for control bytes in one pass.
#if defined(PELMORA_MARKUP_SSE2)
size_t CopyToFirstControl(char* to, const char* line, size_t length) {
  const __m128i tab = _mm_set1_epi8('\t'), lastControl = _mm_set1_epi8(' ' - 1);
  const auto controlsIn = [&](__m128i v) {
    const __m128i belowBlank = _mm_cmpeq_epi8(_mm_max_epu8(v, lastControl), lastControl);
    // Most steps hold no byte below a blank, not even a tab: one test passes them.
    if (!_mm_movemask_epi8(belowBlank)) return 0u;
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(v, tab), belowBlank)));
  };
  size_t i = 0;
  // Thirty-two bytes a step with one test, then sixteen.
  for (; i + 32 <= length; i += 32) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 16), w);
    const __m128i low = _mm_min_epu8(v, w);
    if (!_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(low, lastControl), lastControl))) continue;
    if (const unsigned controls = controlsIn(v)) return i + static_cast<size_t>(__builtin_ctz(controls));
    if (const unsigned controls = controlsIn(w)) return i + 16 + static_cast<size_t>(__builtin_ctz(controls));
  }
  for (; i + 16 <= length; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
    if (const unsigned controls = controlsIn(v)) return i + static_cast<size_t>(__builtin_ctz(controls));
  }
  if (i == length) return length;
  // The last bytes by one more vector that ends with the line, the bytes
  // already seen shifted out.
  if (length >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + length - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + length - 16), v);
    const unsigned controls = controlsIn(v) >> (16 - (length - i));
    return controls ? i + static_cast<size_t>(__builtin_ctz(controls)) : length;
  }
  CopyShort(to, line, length);
  while (i < length && (static_cast<unsigned char>(line[i]) >= ' ' || line[i] == '\t')) ++i;
  return i;
}
#else
size_t CopyToFirstControl(char* to, const char* line, size_t length) {
  std::memcpy(to, line, length);
  // Eight bytes at a time while none is below a blank: nearly every line.
  size_t i = 0;
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  while (i + 8 <= length) {
    uint64_t x;
    std::memcpy(&x, line + i, 8);
    if (((x - kOnes * ' ') & ~x & kOnes * 0x80) == 0) {
      i += 8;
      continue;
    }
    const size_t stop = i + 8;
    while (i < stop && (static_cast<unsigned char>(line[i]) >= ' ' || line[i] == '\t')) ++i;
    if (i < stop) break;
  }
  while (i < length && (static_cast<unsigned char>(line[i]) >= ' ' || line[i] == '\t')) ++i;
  return i;
}
#endif

// Line ends made CR LF; the characters the control takes as its own codes
// (1, 12 and 14 to 22: marks, page, paragraph and cell ends) made blanks, and
// a NUL, which would end the text handed to the control.
void CleanLine(const char* line, size_t length, std::string* s) {
  s->reserve(length + 2);
  for (size_t i = 0; i < length; ++i) {
    char c = line[i];
    if (c == '\r') {
      s->append("\r\n");
      if (i + 1 < length && line[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      s->append("\r\n");
    } else if (c == 0 || c == 1 || c == 12 || (c >= 14 && c <= 22)) {
      s->push_back(' ');
    } else {
      s->push_back(c);
    }
  }
}

// Out of line: the room grows only with the longest line yet.
[[gnu::noinline, gnu::cold]] void GrowRoom(MarkedLine* out, size_t most) { out->room.resize(most); }

// Room in out's room for the most the line can show (its text or the
// notice, and the line end). What the lines before left there is written
// over, not cleared first: room is made only past the longest line yet.
[[gnu::always_inline]] inline char* MakeRoom(MarkedLine* out, size_t length) {
  const size_t most = std::max(length, sizeof kPgpNotice) + 2;
  if (out->room.size() < most) GrowRoom(out, most);
  return &out->room[0];
}

// Emphasis opened by the marker at `at`; the closing marker's place, or npos.
[[gnu::always_inline]] inline size_t EmphasisEnd(std::string_view s, size_t at) {
  const char m = s[at];
  if (at + 1 >= s.size() || s[at + 1] == m) return npos;
  if (m == '_') return FindEmphasisEnd(s.data(), s.size(), at);
  if (!IsWordChar(static_cast<unsigned char>(s[at + 1]))) return npos;
  // The markers are no phrase characters: the phrase runs to the first byte
  // that is none, which must be the closing marker.
  // Four bytes a step first: phrases are words.
  const bool* const phrase = kWords.phrase;
  const unsigned char* const text = reinterpret_cast<const unsigned char*>(s.data());
  size_t j = at + 1;
  while (j + 4 <= s.size() && (phrase[text[j]] & phrase[text[j + 1]] & phrase[text[j + 2]] & phrase[text[j + 3]])) j += 4;
  while (j < s.size() && phrase[text[j]]) ++j;
  if (j >= s.size() || s[j] != m) return npos;
  if (j + 1 < s.size() && !IsSpaceChar(s[j + 1]) && !IsAsciiPunct(s[j + 1])) return npos;
  return j;
}

bool Searching(const MarkupOptions& o) {
  return (o.searchText && *o.searchText) || (o.searchWords && !o.searchWords->empty());
}

void MarkHit(const MarkupOptions& o, MarkedLine* out) {
  // The shown text holds no NUL (controls are shown as blanks) and one ends it.
  const char* const text = out->room.c_str();
  const char* found = nullptr;
  size_t length = 0;
  // The earliest place of any text, the longer text where two start together.
  auto consider = [&](const char* search) {
    if (!search || !*search) return;
    const char* at = stristr(text, search);
    const size_t n = std::strlen(search);
    if (at && (!found || at < found || (at == found && n > length))) found = at, length = n;
  };
  consider(o.searchText);
  if (o.searchWords)
    for (const std::string& word : *o.searchWords) consider(word.c_str());
  if (!found) return;
  const size_t from = static_cast<size_t>(found - text);
  const size_t to = from + length;
  out->hit = true;
  std::vector<MarkupRun> runs;
  runs.reserve(out->runs.size() + 2);
  for (const MarkupRun& r : out->runs) {
    const size_t end = r.start + r.length;
    if (end <= from || r.start >= to) {
      runs.push_back(r);
      continue;
    }
    if (r.start < from) runs.push_back({r.start, from - r.start, r.style});
    const size_t a = std::max(r.start, from), b = std::min(end, to);
    if (!runs.empty() && runs.back().style == MarkupStyle::Hit && runs.back().start + runs.back().length == a)
      runs.back().length += b - a;
    else
      runs.push_back({a, b - a, MarkupStyle::Hit});
    if (end > to) runs.push_back({to, end - to, r.style});
  }
  out->runs.swap(runs);
}

// The links and phrases of a line put out in order, and the plain text
// between them; out of the line's pass, which only finds their places.
template <bool kRunRoomMade>
struct LinePass {
  // Held here, not reached through a pointer: the pass reads and writes
  // them at every link. The scanner first, where the pass itself is: a call
  // of its own then needs no place worked out.
  Scanner scan;
  Writer<kRunRoomMade> w;
  size_t plain = 0;  // the first byte not yet put out
  size_t rest = 0;   // the end of the last link or phrase

  // Anchors from `rest` on, sixteen bytes a step: each is visited in the
  // line's order and after a link or a phrase the steps go on from its end.
  // Nothing begins at the last byte (a link or a phrase takes at least
  // three), so its anchor is left out.
  [[gnu::noinline]] void Run(bool emphasis) {
    const char* const text = scan.s.data();
    const size_t n = scan.s.size();
    if (n < 2) return;
    const size_t limit = n - 1;
    for (size_t at = 0; at < limit;) {
      uint32_t bits;
      if (at + 16 <= limit) {
        bits = LineAnchorBits16(text + at);
      } else {
        if (n >= 16)
          bits = LineAnchorBits16(text + n - 16) >> (at + 16 - n);
        else
          bits = LineAnchorBitsBytewise(text + at, n - at);
        bits &= (1u << (limit - at)) - 1;
      }
      size_t next = at + 16;
      for (; bits; bits &= bits - 1) {
        const size_t i = at + static_cast<size_t>(__builtin_ctz(bits));
        if (Visit(i, emphasis)) {
          next = rest;
          break;
        }
      }
      at = next;
    }
  }

  // The anchor at `i`, at or after rest. True when a link or a phrase was
  // put out.
  [[gnu::always_inline]] bool Visit(size_t i, bool emphasis) {
    const char* const text = scan.s.data();
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const uint8_t kind = kAnchors.kind[c];
    if (kind == kAnchorSign) return MailWordAt(i);
    // A marker that begins no prefix ("**" begins one) opens a phrase or nothing.
    if (kind == kAnchorMarker && !kStarts.ListAt(text + i))
      return emphasis && (i == rest || text[i - 1] == ' ') && PhraseAt(i);
    // Where the prefixes that hold a ":" or "." there would begin, then the
    // anchor's own place, in the line's order: no anchor, address or phrase
    // can lie inside a prefix before its anchor. One call of LinkAt, so it
    // is made in place.
    static constexpr uint8_t kNoneBack[1] = {0};
    const uint8_t* back = kNoneBack;
    if (kind == kAnchorInside) {
      if (i == rest) return false;  // no prefix begins with one
      back = kAnchors.back[c == '.'][static_cast<unsigned char>(text[i - 1])];
    }
    for (;; ++back) {
      size_t j = i;
      if (*back) {
        if (*back > i - rest) continue;
        j = i - *back;
      }
      if (const unsigned list = kStarts.ListAt(text + j))
        if (LinkAt(j, list)) return true;
      if (!*back) break;
    }
    return kind == kAnchorMarker && emphasis && (i == rest || text[i - 1] == ' ') && PhraseAt(i);
  }

  // The "@" at `sign`: the address of its word, once a word. No link or
  // phrase can begin inside the word before it (it holds no blank, nor a
  // byte a link may follow but "."), and the prefixes at its start were
  // tried from their anchors before it (a ":" would end the word); a phrase
  // there asks for the address first (PhraseAt).
  [[gnu::noinline]] bool MailWordAt(size_t sign) {
    if (!scan.MailLine()) return false;
    const size_t word = scan.WordOf(sign, rest);
    if (word == scan.mailTried) return false;  // the word of an "@" before
    scan.mailTried = word;
    if (word == sign) return false;
    // A word that began before rest was taken in by a link or a phrase.
    if (word == rest && rest > 0 && !Ends(kEndMail, scan.s[rest - 1])) return false;
    return MailLinkAt(word, sign);
  }

  [[gnu::noinline]] bool MailLinkAt(size_t i, size_t atSign) { return LinkAt(i, 0, atSign); }

  // A link at `i`, where the first two characters begin some prefix or an
  // address's word begins (`atSign` its first "@", else npos).
  [[gnu::always_inline]] bool LinkAt(size_t i, unsigned list, size_t atSign = npos) {
    // Kept here, not in the pass, so it lives in registers.
    Found found;
    if (!scan.LinkAt(i, list, atSign, &found)) return false;
    w.Put(plain, i - plain, MarkupStyle::Line);
    if (found.quotedPath) {
      // "FILE://" and the path without its quotes: the one opening it and
      // the closing one, if any; none lies between.
      const size_t open = i + kPrefixLength[kFile] + 2;
      w.PutSome(i, open - i, MarkupStyle::Link);
      const size_t close = scan.s[found.end - 1] == '"' ? found.end - 1 : found.end;
      w.PutSome(open + 1, close - open - 1, MarkupStyle::Link);
    } else {
      w.PutSome(i + found.skip, found.end - i - found.skip, MarkupStyle::Link);
    }
    plain = rest = found.end;
    return true;
  }

  // A phrase opened by the marker at `i`.
  [[gnu::noinline]] bool PhraseAt(size_t i) {
    const size_t close = EmphasisEnd(scan.s, i);
    if (close == npos) return false;
    // An address whose word begins at the marker comes first: the phrase
    // holds no "@", so only a word that goes on past it may.
    if (close + 1 < scan.s.size() && !Ends(kEndMail, scan.s[close + 1]) && (i == 0 || Ends(kEndMail, scan.s[i - 1])) &&
        scan.MailLine()) {
      scan.mailTried = i;
      const size_t sign = scan.SignOfWord(i);
      if (sign != npos && MailLinkAt(i, sign)) return true;
    }
    const char c = scan.s[i];
    w.Put(plain, i - plain, MarkupStyle::Line);
    const MarkupStyle style = c == '*' ? MarkupStyle::Bold : c == '/' ? MarkupStyle::Italic : MarkupStyle::Underline;
    char* shown = w.PutPhrase(i, close - i + 1, style);
    if (c == '_') {
      // Underscores inside the phrase are few: each is found, not every byte tested.
      char* const end = shown + (close - i - 1);
      for (char* u = shown; (u = static_cast<char*>(std::memchr(u, '_', static_cast<size_t>(end - u)))); ++u) *u = ' ';
    }
    size_t end = close + 1;
    if (c == '/' && end < scan.s.size() && scan.s[end] == ' ') {
      w.PutSome(end, 1, MarkupStyle::Line);
      ++end;
    }
    plain = rest = end;
    return true;
  }
};

}  // namespace

size_t FindEmphasisEnd(const char* text, size_t length, size_t at) {
  if (at + 1 >= length || !IsWordChar(static_cast<unsigned char>(text[at + 1]))) return npos;
  const uint8_t* const kind = kWords.underline;
  size_t candidate = npos;
  for (size_t i = at + 2; i < length; ++i) {
    uint8_t k = kind[static_cast<unsigned char>(text[i])];
    if (k == kUnderlineWord) {
      // A word passes in a loop of its own: most of a phrase is words.
      candidate = npos;
      // Four bytes a step first: a word's kind is the only one whose bits
      // hold both of its own.
      while (i + 4 < length && (kind[static_cast<unsigned char>(text[i + 1])] & kind[static_cast<unsigned char>(text[i + 2])] &
                                kind[static_cast<unsigned char>(text[i + 3])] & kind[static_cast<unsigned char>(text[i + 4])]) ==
                                   kUnderlineWord)
        i += 4;
      do {
        if (++i == length) return npos;
        k = kind[static_cast<unsigned char>(text[i])];
      } while (k == kUnderlineWord);
    }
    switch (k) {
      case kUnderscore:
        candidate = i;
        break;
      case kUnderlineBlank:
        if (candidate != npos) return candidate;
        break;
      case kUnderlineBreak:
        return candidate;
      default:
        return npos;
    }
  }
  return candidate;
}

namespace {

// A line that holds no control byte but tabs, copied to out's room already.
template <bool kRunRoomMade>
[[gnu::always_inline]] inline void MarkupLine(std::string_view s, const MarkupOptions& options, MarkupState& state,
                                              char* room, MarkedLine* out) {
  out->quoted = QuotedLine(s, options, state);
  LinePass<kRunRoomMade> pass{Scanner(s, options), Writer<kRunRoomMade>(out, room, s)};
  auto& w = pass.w;
  if (options.pgpProgram && !s.empty() && s[0] == '-' && IsPgpMarker(s)) {
    w.PutOther(kPgpNotice, sizeof kPgpNotice - 1, MarkupStyle::Link);
    w.PutLineEnd();
  } else if (!s.empty() && s[0] == '[' && IsNoticeLine(s)) {
    size_t end = s.find_first_of("\t\r\n");
    if (end == npos) end = s.size();
    w.Put(0, end, MarkupStyle::Link);
    w.PutLastAndLineEnd(end, s.size() - end);
  } else {
    pass.Run(options.fontStyles && options.highlightQuotes);
    w.PutLastAndLineEnd(pass.plain, s.size() - pass.plain);
  }
  w.Finish();
  if (Searching(options)) MarkHit(options, out);
}

// Out of line, with its own copy of the line: few lines hold control bytes.
[[gnu::noinline]] void MarkupControlLine(const char* line, size_t length, const MarkupOptions& options,
                                          MarkupState& state, MarkedLine* out) {
  std::string cleaned;
  CleanLine(line, length, &cleaned);
  char* text = MakeRoom(out, cleaned.size());
  if (!cleaned.empty()) std::memcpy(text, cleaned.data(), cleaned.size());
  MarkupLine<false>(cleaned, options, state, text, out);
}

// Out of line: a line too long for room for a run a byte.
[[gnu::noinline]] void MarkupLongLine(std::string_view s, const MarkupOptions& options, MarkupState& state,
                                       char* room, MarkedLine* out) {
  MarkupLine<false>(s, options, state, room, out);
}

}  // namespace

void markupMessageText(const char* line, size_t length, const MarkupOptions& options, MarkupState& state,
                       MarkedLine* out) {
  out->runs.clear();
  out->hit = false;
  // Nearly every line ends in one CR LF: both at once.
  if (length >= 2) {
    uint16_t last;  // CR then LF, read as x86 does
    std::memcpy(&last, line + length - 2, 2);
    if (last == ('\r' | '\n' << 8)) length -= 2;
  }
  // A byte above CR is neither break: one test passes the line's last.
  while (length && static_cast<unsigned char>(line[length - 1]) <= '\r' &&
         (line[length - 1] == '\n' || line[length - 1] == '\r'))
    --length;
  char* const room = MakeRoom(out, length);
  if (CopyToFirstControl(room, line, length) != length) {
    MarkupControlLine(line, length, options, state, out);
  } else if (length <= kLongestLineWithRunRoom) {
    // Made once per line: after the first lines the list keeps the room.
    if (out->runs.capacity() < kLongestLineWithRunRoom + 2) MakeRunRoom(&out->runs);
    MarkupLine<true>(std::string_view(line, length), options, state, room, out);
  } else {
    MarkupLongLine(std::string_view(line, length), options, state, room, out);
  }
}

std::vector<std::string> FindLinks(const char* line, size_t length, const MarkupOptions& options) {
  MarkupOptions plain = options;
  plain.fontStyles = false;
  plain.searchText = nullptr;
  plain.searchWords = nullptr;
  MarkupState state;
  MarkedLine marked;
  markupMessageText(line, length, plain, state, &marked);
  std::vector<std::string> links;
  for (const MarkupRun& r : marked.runs)
    if (r.style == MarkupStyle::Link) links.emplace_back(marked.text().substr(r.start, r.length));
  return links;
}

namespace {

// The lines of a file, without their line ends.
template <typename F>
void EachLine(const char* text, size_t length, F&& f) {
  size_t at = 0;
  while (at < length) {
    const char* nl = static_cast<const char*>(std::memchr(text + at, '\n', length - at));
    size_t end = nl ? static_cast<size_t>(nl - text) : length;
    size_t stop = end;
    if (stop > at && text[stop - 1] == '\r') --stop;
    if (!f(std::string(text + at, stop - at))) return;
    at = end + 1;
  }
}

std::string WordAt(const std::string& line, size_t at) {
  if (at >= line.size()) return std::string();
  size_t end = line.find(' ', at);
  return line.substr(at, end == npos ? npos : end - at);
}

}  // namespace

void ParseDravenetForums(const char* text, size_t length, std::vector<std::string>* names) {
  bool first = true, listed = false, inList = false;
  EachLine(text, length, [&](const std::string& line) {
    if (first) {
      listed = StartsWith(line, "FORUMS.LST");
      first = false;
      return true;
    }
    if (!inList) {
      inList = listed ? line.size() >= 40 && line.find_first_not_of('-') >= 40 : StartsWith(line, "--");
      return true;
    }
    std::string name;
    if (listed) {
      name = WordAt(line, 35);
    } else {
      std::string trimmed = line;
      while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
      if (trimmed.size() >= 56 && IsAlnum1252(static_cast<unsigned char>(trimmed[55])))
        name = trimmed.substr(trimmed.rfind(' ') == npos ? 0 : trimmed.rfind(' ') + 1);
    }
    if (!name.empty()) names->push_back("go " + name);
    return true;
  });
}

void ParseQuorlConferences(const char* text, size_t length, std::vector<std::string>* names) {
  bool inList = false;
  EachLine(text, length, [&](const std::string& line) {
    if (!inList) {
      inList = StartsWith(line, "--");
      return true;
    }
    if (StartsWith(line, "c ") || StartsWith(line, "o ")) {
      std::string name = WordAt(line, 2);
      if (!name.empty() && name != "forum" && name != "it") names->push_back("join " + name);
    }
    return true;
  });
}

namespace {
std::string FoldedLink(const char* text) {
  std::string t = LowerText1252(text ? text : "");
  return t;
}
}  // namespace

void SortForumNames(std::vector<std::string>* names) {
  for (std::string& n : *names) n = FoldedLink(n.c_str());
  std::sort(names->begin(), names->end());
  names->erase(std::unique(names->begin(), names->end()), names->end());
}

bool KnownForumName(const std::vector<std::string>& sorted, const char* linkText) {
  return std::binary_search(sorted.begin(), sorted.end(), FoldedLink(linkText));
}
