// The line markup as first written, kept as the plain statement of what the
// view shows: the scanner in use is tuned for speed and must give the same
// text, runs and quote state for every line.
#include "compose/tests/markup_reference.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/text1252.h"

namespace markup_reference {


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
const bool kLengthsKnown = [] {
  for (int i = 0; i < kPrefixCount; ++i) kPrefixLength[i] = std::strlen(kPrefixes[i].text);
  return true;
}();

// Letters that may start a prefix (upper case), so most places cost one look-up.
struct StartTable {
  bool may[256] = {};
  StartTable() {
    for (const Prefix& p : kPrefixes) {
      unsigned char c = static_cast<unsigned char>(p.text[0]);
      may[ToLowerAscii(c)] = may[ToUpperAscii(c)] = true;
    }
  }
};
const StartTable kStarts;

// Where a link or a phrase may begin: after any character of an end set, and
// at an emphasis marker.
struct StopTable {
  bool after[256] = {};
  bool stop[256] = {};
  StopTable() {
    for (int c = 0; c < 256; ++c) after[c] = stop[c] = kEnds.bits[c] != 0;
    for (unsigned char c : {'*', '/', '_'}) stop[c] = true;
  }
};
const StopTable kStops;

bool MatchesAt(std::string_view s, size_t at, int id) {
  if (ToUpperAscii(static_cast<unsigned char>(s[at])) != ToUpperAscii(static_cast<unsigned char>(kPrefixes[id].text[0])))
    return false;
  const size_t n = kPrefixLength[id];
  if (s.size() - at < n) return false;
  const char* p = kPrefixes[id].text;
  if (kPrefixes[id].exactCase) return s.compare(at, n, p) == 0;
  for (size_t i = 0; i < n; ++i)
    if (ToUpperAscii(static_cast<unsigned char>(s[at + i])) != ToUpperAscii(static_cast<unsigned char>(p[i])))
      return false;
  return true;
}

bool IsWordChar(unsigned char c) { return IsAlnum1252(c); }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsAsciiPunct(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u > ' ' && u < 0x7f && !(u >= '0' && u <= '9') && !((u | 0x20) >= 'a' && (u | 0x20) <= 'z');
}
bool IsPhraseChar(char c) {
  return IsWordChar(static_cast<unsigned char>(c)) || c == ' ' || c == '\t' || (c && std::strchr("'!?.,-", c));
}

void Emit(MarkedLine* out, const char* text, size_t length, MarkupStyle style) {
  if (!length) return;
  const size_t start = out->room.size();
  out->room.append(text, length);
  if (!out->runs.empty() && out->runs.back().style == style) {
    out->runs.back().length += length;
    return;
  }
  out->runs.push_back({start, length, style});
}

// A link found at a place: its extent in the line and what is shown.
struct Found {
  size_t end = 0;  // one past the link in the line
  size_t skip = 0; // characters at the start that are not shown
  bool quotedPath = false;
};

// The end of a link's text from `from`, less a closing "," or ".".
size_t LinkEnd(std::string_view s, size_t start, size_t from, uint8_t kind) {
  size_t end = from;
  while (end < s.size() && !Ends(kind, s[end])) ++end;
  if (s[start] != '-' || s.compare(start, 5, "-----") != 0)
    while (end > from && (s[end - 1] == '.' || s[end - 1] == ',')) --end;
  return end;
}

struct Scanner {
  std::string_view s;
  const MarkupOptions& options;
  bool mailLine;  // addresses are links on this line

  // The mail address of the word that starts at `at`, if it is one.
  bool MailAt(size_t at, Found* found) const {
    if (!mailLine) return false;
    if (at > 0 && !Ends(kEndMail, s[at - 1])) return false;
    size_t end = at, atSign = npos;
    while (end < s.size() && !Ends(kEndMail, s[end])) {
      if (s[end] == '@' && atSign == npos) atSign = end;
      ++end;
    }
    if (atSign == npos || atSign == at) return false;
    while (end > atSign + 1 && (s[end - 1] == '.' || s[end - 1] == ',')) --end;
    const size_t dot = s.find('.', atSign + 1);
    if (dot == npos || dot + 1 >= end || dot == atSign + 1) return false;
    found->end = end;
    return true;
  }

  bool ForumAt(size_t at, int id, Found* found) const {
    const size_t from = at + kPrefixLength[id];
    const size_t end = LinkEnd(s, at, from, kEndName);
    if (end == from || !options.knownForum) return false;
    std::string text(s.substr(at, end - at));
    if (!options.knownForum(options.context, text.c_str())) return false;
    found->end = end;
    found->skip = 0;
    found->quotedPath = false;
    return true;
  }

  bool LinkAt(size_t at, Found* found) const {
    const unsigned char c = static_cast<unsigned char>(s[at]);
    if (kStarts.may[c]) {
      for (int id = 0; id < kPrefixCount; ++id) {
        if (!MatchesAt(s, at, id)) continue;
        const uint8_t kind = kPrefixes[id].end;
        if (at > 0 && !Ends(kind, s[at - 1])) continue;
        if (id == kGo || id == kJoin) {
          if (ForumAt(at, id, found)) return true;
          continue;
        }
        size_t from = at + kPrefixLength[id];
        if (id == kFile && s.compare(from, 2, "//") == 0 && from + 2 < s.size() && s[from + 2] == '"') {
          size_t end = from + 3;
          while (end < s.size() && s[end] != '"' && s[end] != '\t' && s[end] != '\r' && s[end] != '\n') ++end;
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
    found->skip = 0;
    found->quotedPath = false;
    return MailAt(at, found);
  }
};

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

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

bool QuotedLine(std::string_view s, const MarkupOptions& o, MarkupState& state) {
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
  if (s[0] == ':') return s.size() < 2 || !std::strchr("-(})", s[1]);
  return s[0] == '|' || s[0] == ')' || s[0] == ']';
}

bool MailHeaderLine(std::string_view s) {
  return StartsWithNoCase(s, "Message-Id:") || StartsWithNoCase(s, "References:") || StartsWithNoCase(s, "In-Reply-To:");
}

// Line ends made CR LF; characters 1, 12 and 14 to 22 made blanks.
std::string_view CleanLine(const char* line, size_t length, std::string* s) {
  while (length && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
  size_t i = 0;
  while (i < length && (static_cast<unsigned char>(line[i]) >= ' ' || line[i] == '\t')) ++i;
  if (i == length) return std::string_view(line, length);
  s->clear();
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
  return *s;
}

// Emphasis opened by the marker at `at`; the closing marker's place, or npos.
size_t EmphasisEnd(std::string_view s, size_t at) {
  const char m = s[at];
  if (at + 1 >= s.size() || s[at + 1] == m) return npos;
  if (m == '_') return FindEmphasisEnd(s.data(), s.size(), at);
  if (!IsWordChar(static_cast<unsigned char>(s[at + 1]))) return npos;
  size_t j = at + 1;
  while (j < s.size() && s[j] != m && IsPhraseChar(s[j])) ++j;
  if (j >= s.size() || s[j] != m) return npos;
  if (j + 1 < s.size() && !IsWhite(s[j + 1]) && !IsAsciiPunct(s[j + 1])) return npos;
  return j;
}

void MarkHit(const MarkupOptions& o, MarkedLine* out) {
  if (!o.searchText || !*o.searchText) return;
  const char* found = stristr(out->room.c_str(), o.searchText);
  if (!found) return;
  const size_t from = static_cast<size_t>(found - out->room.c_str());
  const size_t to = from + std::strlen(o.searchText);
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

}  // namespace

size_t FindEmphasisEnd(const char* text, size_t length, size_t at) {
  if (at + 1 >= length || !IsWordChar(static_cast<unsigned char>(text[at + 1]))) return npos;
  size_t candidate = npos;
  for (size_t i = at + 1; i < length; ++i) {
    const char c = text[i];
    if (c == '_') {
      candidate = i;
    } else if (c == ' ' && candidate == npos) {
    } else if (IsWordChar(static_cast<unsigned char>(c)) || (c && std::strchr("'!?.,-", c))) {
      candidate = npos;
    } else if (IsWhite(c) || c == 0) {
      return candidate;
    } else {
      return npos;
    }
  }
  return candidate;
}

void markupMessageText(const char* line, size_t length, const MarkupOptions& options, MarkupState& state,
                       MarkedLine* out) {
  (void)kLengthsKnown;
  out->room.clear();
  out->runs.clear();
  out->hit = false;
  std::string cleaned;
  const std::string_view s = CleanLine(line, length, &cleaned);
  out->quoted = QuotedLine(s, options, state);

  if (options.pgpProgram && !s.empty() && s[0] == '-' && IsPgpMarker(s)) {
    Emit(out, kPgpNotice, sizeof kPgpNotice - 1, MarkupStyle::Link);
  } else if (!s.empty() && s[0] == '[' && IsNoticeLine(s)) {
    size_t end = s.find_first_of("\t\r\n");
    if (end == npos) end = s.size();
    Emit(out, s.data(), end, MarkupStyle::Link);
    Emit(out, s.data() + end, s.size() - end, MarkupStyle::Line);
  } else {
    const bool emphasis = options.fontStyles && options.highlightQuotes;
    const bool mail = !s.empty() && std::memchr(s.data(), '@', s.size()) && !MailHeaderLine(s);
    Scanner scan{s, options, mail};
    size_t plain = 0, rest = 0;
    Found found;
    for (size_t i = 0; i < s.size();) {
      if ((i == 0 || kStops.after[static_cast<unsigned char>(s[i - 1])]) && scan.LinkAt(i, &found)) {
        Emit(out, s.data() + plain, i - plain, MarkupStyle::Line);
        if (found.quotedPath) {
          std::string shown;
          for (size_t k = i; k < found.end; ++k)
            if (s[k] != '"') shown.push_back(s[k]);
          Emit(out, shown.data(), shown.size(), MarkupStyle::Link);
        } else {
          Emit(out, s.data() + i + found.skip, found.end - i - found.skip, MarkupStyle::Link);
        }
        i = plain = rest = found.end;
        continue;
      }
      const char c = s[i];
      if (emphasis && (c == '*' || c == '/' || c == '_') && (i == rest || s[i - 1] == ' ')) {
        const size_t close = EmphasisEnd(s, i);
        if (close != npos) {
          Emit(out, s.data() + plain, i - plain, MarkupStyle::Line);
          Emit(out, &s[i], 1, MarkupStyle::Hidden);
          const MarkupStyle style =
              c == '*' ? MarkupStyle::Bold : c == '/' ? MarkupStyle::Italic : MarkupStyle::Underline;
          std::string phrase(s.substr(i + 1, close - i - 1));
          if (c == '_') std::replace(phrase.begin(), phrase.end(), '_', ' ');
          Emit(out, phrase.data(), phrase.size(), style);
          Emit(out, &s[close], 1, MarkupStyle::Hidden);
          i = close + 1;
          if (c == '/' && i < s.size() && s[i] == ' ') {
            Emit(out, " ", 1, MarkupStyle::Line);
            ++i;
          }
          plain = rest = i;
          continue;
        }
      }
      ++i;
      // Within a word nothing can start: pass on to the next delimiter or marker.
      if (i < s.size() && !kStops.after[static_cast<unsigned char>(s[i - 1])])
        while (i < s.size() && !kStops.stop[static_cast<unsigned char>(s[i])]) ++i;
    }
    Emit(out, s.data() + plain, s.size() - plain, MarkupStyle::Line);
  }
  Emit(out, "\r\n", 2, MarkupStyle::Line);
  out->length = out->room.size();
  MarkHit(options, out);
}

}  // namespace markup_reference
