#include "msgbase/msg_fields.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <emmintrin.h>
#endif

#include "core/cpu_vectors.h"
#include "core/folder_names.h"
#include "core/small_text.h"
#include "core/text1252.h"
#include "msgbase/scan_text.h"

namespace {


// The text functions below run on every header line and summary candidate;
// they are kept inline rather than calls into the C library's module (as
// core's StrLength).

// Length of the line (of length bytes) without its trailing CR and LF characters.
size_t TextLength(const char* line, size_t length) {
  size_t n = length;
  while (n && (line[n - 1] == '\r' || line[n - 1] == '\n')) --n;
  return n;
}
size_t TextLength(const char* line) { return TextLength(line, StrLength(line)); }

// TAB, LF, CR and blank, as bits counted from TAB: one test in a 32-bit
// word instead of four compares.
constexpr uint32_t kLineEndBytes = 1u << ('\t' - '\t') | 1u << ('\n' - '\t') | 1u << ('\r' - '\t') | 1u << (' ' - '\t');
inline bool LineEndByte(char c) {
  const unsigned fromTab = static_cast<unsigned>(static_cast<unsigned char>(c)) - '\t';
  return fromTab <= ' ' - '\t' && (kLineEndBytes >> fromTab & 1);
}

void TrimLineEnd(char* text, size_t length) {
  size_t n = length;
  while (n && LineEndByte(text[n - 1])) --n;
  text[n] = 0;
}
void TrimLineEnd(char* text) { TrimLineEnd(text, StrLength(text)); }

// Copies at most size - 1 of the n characters at text, without the CR, LF
// and blanks that end them.
void CopyTextValue(char* dest, size_t size, const char* text, size_t n) {
  if (n > size - 1) n = size - 1;
  CopyScanBytes(dest, text, n);
  dest[n] = 0;
  TrimLineEnd(dest, n);
}
// Copies at most size - 1 characters of text, without trailing CR, LF and
// blanks.
void CopyValue(char* dest, size_t size, const char* text) { CopyTextValue(dest, size, text, TextLength(text)); }

// The value of a header line: after the keyword and any blanks after it.
const char* ValueOf(const char* line, size_t keywordLength) {
  const char* p = line + keywordLength;
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// A line of textLength characters before its line end.
void FillOnce(char* dest, size_t size, const char* line, size_t textLength, size_t keywordLength) {
  if (dest[0]) return;
  const char* value = ValueOf(line, keywordLength);
  CopyTextValue(dest, size, value, textLength - static_cast<size_t>(value - line));
}

// Where a line's first blank or colon is (or its end): one look gives both
// whether the line is prose (a blank first) and which keyword it has.
struct BlankOrColon {
  bool at[256];
  constexpr BlankOrColon() : at() { at[0] = at[static_cast<unsigned char>(' ')] = at[static_cast<unsigned char>(':')] = true; }
};
constexpr BlankOrColon kBlankOrColon;
size_t FirstBlankOrColonByByte(const char* line, size_t i) {
  while (!kBlankOrColon.at[static_cast<unsigned char>(line[i])]) ++i;
  return i;
}

// Plain substring search; the summary rules run it on every candidate line,
// so it stays linear whatever the C library does.
bool Contains(const char* text, const char* needle) {
  for (const char* p = text; *p; ++p)
    if (*p == needle[0] && StartsWith(p, needle)) return true;
  return false;
}

// What one pass over a summary candidate finds; every candidate line is
// tested against all the rules, so they share the walk.
struct LineTraits {
  size_t withLineEnd = 0;  // characters other than CR
  bool blank = false;
  bool punctuation = false;  // ",", ";" or ":"
  bool attribution = false;  // "wrote:", "writes:", "^^^^", "said:" or "say:"
  bool monthWord = false;    // one of " Jan " to " Dec ": an attribution with a date
};

// The characters TraitsOf looks at more closely, by what they are; most of a
// line is other characters (0), which only count and are passed in a tight
// loop. Letters are not among them: an attribution word is found from the
// colon that ends it.
enum TraitClass : unsigned char { kOrdinary, kTraitEnd, kTraitCr, kTraitBlank, kTraitColon, kTraitComma, kTraitCaret };
struct TraitBytes {
  unsigned char kind[256];
  constexpr TraitBytes() : kind() {
    kind[0] = kTraitEnd;
    kind[static_cast<unsigned char>('\r')] = kTraitCr;
    kind[static_cast<unsigned char>(' ')] = kTraitBlank;
    kind[static_cast<unsigned char>(':')] = kTraitColon;
    kind[static_cast<unsigned char>(',')] = kTraitComma;
    kind[static_cast<unsigned char>(';')] = kTraitComma;
    kind[static_cast<unsigned char>('^')] = kTraitCaret;
  }
};
constexpr TraitBytes kTraitBytes;

// True when the size characters before p (from line on) are word.
bool Before(const char* line, const char* p, const char* word, size_t size) {
  return static_cast<size_t>(p - line) >= size && std::memcmp(p - size, word, size) == 0;
}

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define PELMORA_TRAITS_BY_VECTOR 1
inline bool Vectors() { return HaveSse2(); }

// Passes, sixteen bytes at a time, the bytes TraitsOf only counts: all but
// the end, a CR, ":", ",", ";", "^" and a blank before a capital from A to
// S; *blank is set when a blank was passed. Reads no byte at or past
// readableEnd, and stops at the first byte it may not pass or where a
// vector and the byte after it could not be read; the byte loop goes on
// from there.
__attribute__((target("sse2"))) const char* PassCountedBytesByVector(const char* p, const char* readableEnd,
                                                                     bool* blank) {
  const __m128i zero = _mm_setzero_si128(), cr = _mm_set1_epi8('\r'), space = _mm_set1_epi8(' '),
                colon = _mm_set1_epi8(':'), comma = _mm_set1_epi8(','), semicolon = _mm_set1_epi8(';'),
                caret = _mm_set1_epi8('^'), capitalA = _mm_set1_epi8('A'), capitalRange = _mm_set1_epi8('S' - 'A');
  for (; readableEnd - p >= 17; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), capitalA);
    const __m128i capitalNext = _mm_cmpeq_epi8(_mm_min_epu8(next, capitalRange), next);
    const __m128i blanks = _mm_cmpeq_epi8(v, space);
    const __m128i marks =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, cr)),
                                  _mm_or_si128(_mm_cmpeq_epi8(v, colon), _mm_cmpeq_epi8(v, comma))),
                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, semicolon), _mm_cmpeq_epi8(v, caret)),
                                  _mm_and_si128(blanks, capitalNext)));
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(marks));
    const unsigned blankBits = static_cast<unsigned>(_mm_movemask_epi8(blanks));
    if (stops) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(stops));
      if (blankBits & ((1u << at) - 1)) *blank = true;
      return p + at;
    }
    if (blankBits) *blank = true;
  }
  return p;
}

// FirstBlankOrColon sixteen bytes at a time: every header line asks, and
// most keywords are longer than a few bytes.
__attribute__((target("sse2"))) size_t FirstBlankOrColonByVector(const char* line, size_t readable) {
  const __m128i zero = _mm_setzero_si128(), space = _mm_set1_epi8(' '), colon = _mm_set1_epi8(':');
  size_t i = 0;
  for (; i + 16 <= readable; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, space)), _mm_cmpeq_epi8(v, colon))));
    if (stops) return i + static_cast<unsigned>(__builtin_ctz(stops));
  }
  return FirstBlankOrColonByByte(line, i);
}
#endif

// Where a line's first blank or colon is (or its end), reading no byte past
// the first `readable` from line on.
size_t FirstBlankOrColon(const char* line, size_t readable) {
#ifdef PELMORA_TRAITS_BY_VECTOR
  if (Vectors()) return FirstBlankOrColonByVector(line, readable);
#endif
  (void)readable;
  return FirstBlankOrColonByByte(line, 0);
}

// readable: the bytes of the line's buffer from line on.
LineTraits TraitsOf(const char* line, size_t readable) {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  LineTraits t;
  size_t crs = 0;
  const char* p = line;
  for (;; ++p) {
    unsigned char kind;
#ifdef PELMORA_TRAITS_BY_VECTOR
    if (Vectors()) p = PassCountedBytesByVector(p, line + readable, &t.blank);
#endif
    // A line is mostly words and the blanks between them; a blank before
    // anything but a capital from A to S (every month name starts with one)
    // only says the line has blanks, and stays in this loop.
    for (;; ++p) {
      kind = kTraitBytes.kind[static_cast<unsigned char>(*p)];
      if (kind == kOrdinary) continue;
      if (kind != kTraitBlank || static_cast<unsigned char>(p[1] - 'A') <= 'S' - 'A') break;
      t.blank = true;
    }
    if (kind == kTraitEnd) break;
    switch (kind) {
      case kTraitCr: ++crs; break;
      case kTraitBlank:
        t.blank = true;
        if (!t.monthWord && p[2] && p[3] && p[4] == ' ')
          for (int m = 0; m < 12; ++m)
            if (p[1] == kMonths[3 * m] && p[2] == kMonths[3 * m + 1] && p[3] == kMonths[3 * m + 2]) t.monthWord = true;
        break;
      case kTraitColon:
        t.punctuation = true;
        // "wrote:", "writes:", "said:" or "say:" ending here.
        if (Before(line, p, "wrote", 5) || Before(line, p, "writes", 6) || Before(line, p, "said", 4) ||
            Before(line, p, "say", 3))
          t.attribution = true;
        break;
      case kTraitComma: t.punctuation = true; break;
      case kTraitCaret:
        if (StartsWith(p, "^^^^")) t.attribution = true;
        break;
      default: break;
    }
  }
  t.withLineEnd = static_cast<size_t>(p - line) - crs;
  return t;
}

// The first bytes of the texts RejectedAsSummary looks for at a line's
// start, in either case: a line that starts with none of them is judged by
// its traits alone.
struct RejectStarts {
  bool may[256];
  constexpr RejectStarts() : may() {
    for (const char* first : {">|:)<\r\n-= *IEbMFTO[DHY", "iXx"})
      for (const char* c = first; *c; ++c) may[static_cast<unsigned char>(*c)] = true;
  }
};
constexpr RejectStarts kRejectStarts;

// The texts at a line's start that make it no summary, each looked for
// only in a line that starts with its first byte. textLength: the line's
// length without its line end; readable: the bytes of its buffer from line
// on.
bool RejectedByStart(const char* line, size_t textLength, size_t readable) {
  auto exactly = [&](std::string_view text) { return textLength == text.size() && StartsWith(line, text.data()); };
  switch (line[0]) {
    case '>':
    case '|':
    case ':':  // ":-" too
    case ')':
    case '\r':
    case '\n': return true;
    case '<':
      return line[1] == '<' || StartsWithAsciiNoCase(line, "<G>") || StartsWithAsciiNoCase(line, "<BG>") ||
             StartsWithAsciiNoCase(line, "<VBG>");
    case '-': return line[1] == '>' || line[1] == '-';
    case ' ': return line[1] == '>';
    case 'I':
      if (StartsWithText(line, readable, "In article ")) return true;
      return StartsWithAsciiNoCase(line, "In-Reply-To:");
    case 'i': return StartsWithAsciiNoCase(line, "In-Reply-To:");
    case 'X':
    case 'x': return StartsWithAsciiNoCase(line, "X-No-Archive:");
    case '=': return StartsWithText(line, readable, "======");
    case 'E': return StartsWithText(line, readable, "Excerpts from ");
    case 'b': return StartsWithText(line, readable, "begin ");
    case 'M': return StartsWithText(line, readable, "Message text written by ");
    case 'F': return StartsWithText(line, readable, "From:");
    case '*': return StartsWithText(line, readable, "**COPIED FROM: >>>");
    case 'T':
      return exactly("There is 1 reply") ||
             (StartsWithText(line, readable, "There are ") && std::isdigit(static_cast<unsigned char>(line[10])) &&
              Contains(line, " replies"));
    case 'O':
      return exactly("Only the header of this message was collected") ||
             exactly("Only the header of this message was collected.");
    case '[': return exactly("[Mark the message for collection]");
    default: return false;
  }
}

// A line of textLength characters before its line end, in a buffer of
// which readable bytes from line on may be read.
bool RejectedAsSummary(const char* line, size_t textLength, size_t readable, const FolderKind& kind) {
  if (textLength == 0) return true;
  if (kind.signatureName && kind.signatureName[0] && StartsWith(line, kind.signatureName)) {
    unsigned char next = static_cast<unsigned char>(line[StrLength(kind.signatureName)]);
    if (next && next < 32) return true;
  }
  const bool mayStart = kRejectStarts.may[static_cast<unsigned char>(line[0])];
  if (mayStart && RejectedByStart(line, textLength, readable)) return true;
  const LineTraits t = TraitsOf(line, readable);
  if (mayStart && t.withLineEnd <= 24) {
    const bool greeting = line[0] == 'D'   ? StartsWith(line, "Dear ")
                          : line[0] == 'H' ? StartsWith(line, "Hello ") || StartsWith(line, "Hi ")
                                           : line[0] == 'Y' && StartsWith(line, "Yo ");
    if (greeting) return true;
  }
  if (!t.blank && t.punctuation) return true;
  if (kind.mail || kind.news) {
    if (t.attribution) return true;
    if (mayStart && (line[0] | 0x20) == 'i' &&
        (StartsWithAsciiNoCase(line, "In newsgroup ") || StartsWithAsciiNoCase(line, "In message ")))
      return true;
  }
  return t.monthWord;
}

// The header keywords the fields come from. A line's keyword ends at its
// first colon, so one look at the line names it.
enum class HeaderKey {
  kNone,
  kMimeVersion,
  kContentType,
  kTransferEncoding,
  kFrom,
  kFm,
  kTo,
  kSubject,
  kSubj,
  kMessageId,
  kDate
};

// A header keyword as KeyOf compares it: its bytes, and 0x20 in each byte
// that holds a letter, so that a word of the line ORed with it matches in
// either case, and every other byte only itself (StartsWithAsciiNoCase).
struct KeywordForm {
  char text[32] = {};
  char fold[32] = {};
  size_t length = 0;
  HeaderKey key = HeaderKey::kNone;
  constexpr KeywordForm(const char* keyword, HeaderKey k) : key(k) {
    for (; keyword[length]; ++length) {
      text[length] = keyword[length];
      const char lower = static_cast<char>(keyword[length] | 0x20);
      fold[length] = lower >= 'a' && lower <= 'z' ? 0x20 : 0;
    }
  }
};

enum KeywordIndex { kFmForm, kToForm, kFromForm, kSubjForm, kDateForm, kSubjectForm, kMessageIdForm, kMimeForm, kTypeForm,
                    kEncodingForm };
constexpr KeywordForm kKeywordForms[] = {
    {"Fm:", HeaderKey::kFm},
    {"To:", HeaderKey::kTo},
    {"From:", HeaderKey::kFrom},
    {"Subj:", HeaderKey::kSubj},
    {"Date:", HeaderKey::kDate},
    {"Subject:", HeaderKey::kSubject},
    {"Message-Id:", HeaderKey::kMessageId},
    {"Mime-Version:", HeaderKey::kMimeVersion},
    {"Content-Type:", HeaderKey::kContentType},
    {"Content-Transfer-Encoding:", HeaderKey::kTransferEncoding},
};

// The `size` bytes at `at` of the line against the keyword's, folded.
template <typename Word>
bool SameFolded(const char* line, const KeywordForm& k, size_t at) {
  Word a, t, f;
  std::memcpy(&a, line + at, sizeof a);
  std::memcpy(&t, k.text + at, sizeof t);
  std::memcpy(&f, k.fold + at, sizeof f);
  return (a | f) == (t | f);
}

// StartsWithAsciiNoCase(line, keyword) for a line known to hold at least
// the keyword's length in bytes (its colon is there): a few word compares,
// the last overlapping the one before.
[[gnu::always_inline]] inline bool StartsWithKeyword(const char* line, const KeywordForm& k) {
  const size_t n = k.length;
  if (n < 4) return StartsWithAsciiNoCase(line, k.text);
  if (n < 8) return SameFolded<uint32_t>(line, k, 0) && SameFolded<uint32_t>(line, k, n - 4);
  for (size_t at = 0; at + 8 < n; at += 8)
    if (!SameFolded<uint64_t>(line, k, at)) return false;
  return SameFolded<uint64_t>(line, k, n - 8);
}

// The keyword's key when the line starts with it, its colon included, in
// either case; readable: the bytes of the line's buffer from line on.
[[gnu::always_inline]] inline HeaderKey KeyIfStartsWith(const char* line, size_t readable, KeywordIndex form) {
  const KeywordForm& k = kKeywordForms[form];
  const bool starts = readable >= k.length ? StartsWithKeyword(line, k) : StartsWithAsciiNoCase(line, k.text);
  return starts ? k.key : HeaderKey::kNone;
}

// The keyword the line starts with, its colon included. No keyword holds a
// blank or a colon before its own, so this is the keyword that ends at the
// line's first blank or colon; its first letters leave one or two to compare.
HeaderKey KeyOf(const char* line, size_t readable) {
  switch (static_cast<unsigned char>(line[0]) | 0x20) {
    case 'f':
      if ((line[1] | 0x20) == 'm') return KeyIfStartsWith(line, readable, kFmForm);
      return KeyIfStartsWith(line, readable, kFromForm);
    case 't': return KeyIfStartsWith(line, readable, kToForm);
    case 's':
      if (const HeaderKey key = KeyIfStartsWith(line, readable, kSubjectForm); key != HeaderKey::kNone) return key;
      return KeyIfStartsWith(line, readable, kSubjForm);
    case 'd': return KeyIfStartsWith(line, readable, kDateForm);
    case 'm':
      if ((line[1] | 0x20) == 'e') return KeyIfStartsWith(line, readable, kMessageIdForm);
      return KeyIfStartsWith(line, readable, kMimeForm);
    case 'c':
      if (const HeaderKey key = KeyIfStartsWith(line, readable, kTypeForm); key != HeaderKey::kNone) return key;
      return KeyIfStartsWith(line, readable, kEncodingForm);
    default: return HeaderKey::kNone;
  }
}

// The one-line fields of a header: the first of each kind counts.
void TakeHeaderField(HeaderKey key, const char* line, size_t textLength, MessageFields& f) {
  switch (key) {
    case HeaderKey::kFrom: FillOnce(f.sender, sizeof f.sender, line, textLength, 5); break;
    case HeaderKey::kFm: FillOnce(f.sender, sizeof f.sender, line, textLength, 3); break;
    case HeaderKey::kTo: FillOnce(f.recipients, sizeof f.recipients, line, textLength, 3); break;
    case HeaderKey::kSubject: FillOnce(f.subject, sizeof f.subject, line, textLength, 8); break;
    case HeaderKey::kSubj: FillOnce(f.subject, sizeof f.subject, line, textLength, 5); break;
    case HeaderKey::kMessageId:
      if (!f.messageId[0]) {
        FillOnce(f.messageId, sizeof f.messageId, line, textLength, 11);
        if (SameScanText(f.messageId, "<>")) f.messageId[0] = 0;
      }
      break;
    case HeaderKey::kDate: FillOnce(f.date, sizeof f.date, line, textLength, 5); break;
    default: break;
  }
}

// The summary without a "TITLE: " or "Subject: " label; a header-only notice
// gives way to the subject.
// The summary was trimmed when it was copied; only a changed one is trimmed
// again.
// The labels are compared in words, as the header keywords are.
constexpr KeywordForm kTitleLabel{"TITLE: ", HeaderKey::kNone};
constexpr KeywordForm kSubjectLabel{"Subject: ", HeaderKey::kNone};
void FinishSummary(MessageFields& f) {
  static_assert(sizeof f.summary >= 16, "the labels are read in whole words");
  bool changed = true;
  if (StartsWithKeyword(f.summary, kTitleLabel))
    std::memmove(f.summary, f.summary + 7, std::strlen(f.summary + 7) + 1);
  else if (StartsWithKeyword(f.summary, kSubjectLabel))
    std::memmove(f.summary, f.summary + 9, std::strlen(f.summary + 9) + 1);
  else
    changed = false;
  if (StartsWithText(f.summary, sizeof f.summary, "*** Header Only ***")) {
    std::memcpy(f.summary, f.subject, sizeof f.summary);
    changed = true;
  }
  if (changed) TrimLineEnd(f.summary);
}

// A quoted-printable line (of have bytes) joined with the lines its soft
// line breaks continue into, decoded into decoded (kHeaderBufferSize + 1
// bytes).
char* JoinQuotedPrintable(LogReader& r, const char* first, size_t have, char* decoded, MessageFields& f) {
  std::memcpy(decoded, first, have + 1);
  char* line = decoded;
  while (have >= 2 && TextLength(line) && line[TextLength(line) - 1] == '=' && r.remaining > 0) {
    long n = readmsgline(r);
    if (n <= 0) break;
    r.remaining -= n;
    if (IsHeaderOnlyLine(r.line)) f.headerOnlyMarker = true;
    size_t add = r.lineLength;
    if (have + add > kHeaderBufferSize) break;  // the rest is dropped, never overrun
    std::memcpy(line + have, r.line, add + 1);
    have += add;
  }
  qpdecode(line);
  return line;
}

// The first bytes of the header lines the rules may take or stop at: every
// keyword's first letter in either case, the notices ("O", "*"), part
// separators and the private marks ("-"), and blanks and control bytes
// (the header's end, folded lines). Any other field line is passed without
// being read (SkipFieldLines).
struct FieldLineStops : LineStarts {
  constexpr FieldLineStops() : LineStarts() {
    for (const char* c = "FfTtSsDdMmCcO*-"; *c; ++c) at[static_cast<unsigned char>(*c)] = true;
    for (int c = 0; c <= ' '; ++c) at[c] = true;
  }
};
constexpr FieldLineStops kFieldLineStops;

constexpr size_t kUnfoldLimit = 4095;

}  // namespace

FolderKind FolderKindFromName(const char* name) {
  FolderKind kind;
  if (!name) return kind;
  kind.composite = std::strchr(name, '\xFF') != nullptr;
  kind.mail = ismailfolder(name);
  kind.news = isnewsfolder(name);
  bool hasService = std::strchr(name, ':') != nullptr;
  kind.dravenet = hasService && sameservice(name, "dvn");
  kind.quorl = hasService && sameservice(name, "quorl");
  kind.local = hasService && sameservice(name, "local");
  return kind;
}

bool IsHeaderLine(const char* line) {
  if (StartsWithNoCase(line, "From ") && std::strchr(line, '@')) return true;
  static const char* const kKeywords[] = {
      "Mime-Version:", "Return-Path:", "Newsgroups:", "Received:", "Article:", "Subject:", "From:", "Date:", "Path:"};
  for (const char* k : kKeywords)
    if (StartsWithNoCase(line, k)) return Contains(line, ": ") || Contains(line, ":\t");
  return false;
}

bool IsHeaderOnlyLine(const char* line) {
  switch (line[0]) {
    case 'O': return StartsWith(line, "Only the header of this message was collected");
    case '*': return StartsWith(line, "*** Header Only ***");
    default: return false;
  }
}

namespace {

// A multipart message's part separator, "--" and the type's boundary, into
// partSeparator (260 bytes); left as it was for any other type.
void TakePartSeparator(const char* contentType, char* partSeparator) {
  if (!stristr(contentType, "multipart/")) return;
  char boundary[240];
  if (GetHeaderParam(contentType, "boundary", boundary, sizeof boundary) && boundary[0]) {
    std::strcpy(partSeparator, "--");
    std::strcat(partSeparator, boundary);
  }
}

// A line of the text before the summary is settled: an included message
// is passed whole, and the first line the rules do not reject is the
// summary. True once it is taken.
bool TakeSummaryLine(const char* line, const LogLine& cur, const FolderKind& kind, bool& inIncluded,
                     MessageFields& f) {
  if (inIncluded) {
    if (StartsWith(line, "- ----- End Included Message -----")) inIncluded = false;
    return false;
  }
  if (StartsWith(line, "- ----- Begin Included Message -----")) {
    inIncluded = true;
    return false;
  }
  if (RejectedAsSummary(line, cur.textLength, cur.readable, kind)) return false;
  CopyTextValue(f.summary, sizeof f.summary, line, cur.textLength);
  return true;
}

// A header line that is neither field nor prose: an envelope line ("From "
// and an address) is not a "From:" field, and the colons of its time must not
// end the header; the private and hold marks.
bool IsHeaderMark(char first, const char* line, size_t readable) {
  if (first == 'F') return StartsWithText(line, readable, "From ");
  return first == '-' && (StartsWith(line, "-- PRIVATE MESSAGE --") || StartsWith(line, "-- HOLD MESSAGE --"));
}

// A line with a keyword is a field; any other is prose (the header's end)
// when a blank comes before any colon.
bool IsProse(HeaderKey key, const char* line, size_t readable) {
  if (key != HeaderKey::kNone) return false;
  const size_t stop = FirstBlankOrColon(line, readable);
  return line[0] != ' ' && line[0] != '\t' && line[0] != '>' && line[stop] == ' ';
}

// A folded line of a Content-Type field onto its value, as far as the value
// may run (kUnfoldLimit).
void AppendFoldedLine(char* contentType, const char* line) {
  size_t have = std::strlen(contentType);
  if (have >= kUnfoldLimit) return;
  char piece[kUnfoldLimit + 1];
  CopyValue(piece, sizeof piece, line);
  StrCatN(contentType, piece, kUnfoldLimit - have);
}

// A Content-Transfer-Encoding field: whether the body is base64, and a
// quoted-printable part makes the rest of the text decoded.
void TakeTransferEncoding(const char* line, bool& base64, bool& quotedPrintable) {
  char encoding[100];
  CopyValue(encoding, sizeof encoding, ValueOf(line, 26));
  base64 = StartsWithAsciiNoCase(encoding, "base64");
  if (stristr(encoding, "quoted-printable")) quotedPrintable = true;
}

// Each field is a text ended by its NUL and the bytes past it are never
// read, so only the first are cleared: the whole record is larger than the
// rest of a short header's work.
void ClearFields(MessageFields& f) {
  f.date[0] = f.sender[0] = f.recipients[0] = f.subject[0] = f.messageId[0] = f.summary[0] = 0;
  f.headerOnlyMarker = false;
}

}  // namespace

int GetMessageFields(LogReader& r, const FolderKind& kind, MessageFields& f) {
  ClearFields(f);
  // The current line: where the reader gives it (in place in its block, or
  // in its line buffer), or the joined and decoded copy of a
  // quoted-printable line.
  const char* line = "";
  LogLine cur;  // line's lengths and how far past it may be read
  // Not static: walks on several threads read fields at once.
  char decoded[kHeaderBufferSize + 1];

  bool headerMode = false, mime = false, haveSummary = false;
  bool quotedPrintable = false, firstLine = true;
  bool textRules = false;  // the loop below runs, not the composite rule
  char partSeparator[260];
  partSeparator[0] = 0;

  // Reads the next body line; false at the end of the body. In line: it
  // runs for every line of every header.
  auto next = [&]() __attribute__((always_inline)) {
    if (r.remaining <= 0) return false;
    // Once the summary is settled and the text is plain, a line matters only
    // when it is a header-only notice or a part separator; the others are
    // passed over without being copied.
    if (haveSummary && !headerMode) {
      SkipUnwantedLines(r, mime && partSeparator[0] ? "O*-" : "O*", &r.remaining);
      if (r.remaining <= 0) return false;
    } else if (textRules && !headerMode && !quotedPrintable) {
      // Quoted text is never the summary, never a notice or a part
      // separator, and no header line: it is passed without being copied.
      if (NextLogByte(r) == '>' && SkipLinesStartingWith(r, '>', &r.remaining) > 0) firstLine = false;
      if (r.remaining <= 0) return false;
    }
    long n = ReadLineInPlace(r, &cur);
    if (n <= 0) return false;
    r.remaining -= n;
    line = cur.text;
    // Few lines start as a notice does: the call is spared for the rest.
    if ((line[0] == 'O' || line[0] == '*') && IsHeaderOnlyLine(line)) f.headerOnlyMarker = true;
    return true;
  };

  if (kind.composite) {
    if (next()) {
      CopyValue(f.subject, sizeof f.subject, line);
      CopyValue(f.summary, sizeof f.summary, line);
    }
    return 1;
  }

  headerMode = kind.mail || (!kind.local && (kind.news || kind.dravenet));
  bool inIncluded = false, pending = false;
  textRules = true;
  // The type is read only after a Content-Type line has set it; the
  // encoding (7bit unless a line says otherwise) only for whether it is
  // base64, which ends the reading at the body.
  char contentType[kUnfoldLimit + 1];
  bool base64 = false;

  auto bodyBegins = [&]() {
    headerMode = false;
    return !base64;
  };

  for (;;) {
    if (!pending) {
      // A field line no rule takes changes nothing: passed unread. Not in
      // the unfolding of a content type above, where the next line ends it.
      if (headerMode && r.remaining > 0) {
        const int following = NextLogByte(r);
        if (following < 0 || !kFieldLineStops.at[following]) SkipFieldLines(r, kFieldLineStops, &r.remaining);
      }
      if (!next()) break;
    }
    pending = false;
    if (firstLine && !headerMode && IsHeaderLine(line)) headerMode = true;
    firstLine = false;

    if (mime && partSeparator[0] && StartsWith(line, partSeparator)) {
      base64 = false;
      quotedPrintable = false;
      headerMode = true;
      continue;
    }

    if (headerMode) {
      // Nearly every header line is a field: its first byte rules out the
      // marks below. A line with nothing before its line end is blank.
      const char first = line[0];
      if (cur.textLength == 0) {
        if (!bodyBegins()) break;
        continue;
      }
      if (IsHeaderMark(first, line, cur.readable)) continue;
      const HeaderKey key = KeyOf(line, cur.readable);
      if (IsProse(key, line, cur.readable)) {
        if (!bodyBegins()) break;
        // falls through to the text rules below
      } else {
        if (key == HeaderKey::kMimeVersion) {
          mime = true;
        } else if (key == HeaderKey::kContentType) {
          CopyValue(contentType, sizeof contentType, ValueOf(line, 13));
          while (next()) {
            if (line[0] != ' ' && line[0] != '\t') {
              pending = true;
              break;
            }
            AppendFoldedLine(contentType, line);
          }
          TakePartSeparator(contentType, partSeparator);
        } else if (key == HeaderKey::kTransferEncoding) {
          TakeTransferEncoding(line, base64, quotedPrintable);
        } else {
          TakeHeaderField(key, line, cur.textLength, f);
        }
        continue;
      }
    }

    // Text mode.
    if (quotedPrintable) {
      line = JoinQuotedPrintable(r, line, cur.length, decoded, f);
      cur.length = StrLength(line);
      cur.textLength = TextLength(line, cur.length);
      cur.readable = sizeof decoded;
    }
    if (!haveSummary) haveSummary = TakeSummaryLine(line, cur, kind, inIncluded, f);
  }

  FinishSummary(f);
  return 1;
}
