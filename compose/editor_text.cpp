/*
 * Text routines of the editor that make no window calls. They split the compose entry points'
 * parameter string into recipients and keyed values, quote and wrap reply text, and expand
 * attribution templates. They also escape signatures for storage, keep the autocorrect list, and
 * help with mail merge, tabs, line ends, word deletion, sentence capitals and auto-indent. Most
 * work on std::string copies, while WrapText, NameCase and AutoCorrectList::CorrectWord change the
 * caller's buffer in place. AutoCorrectList must be filled by Load before CorrectWord can find
 * anything, and SplitMergeLine keeps its quote state in the caller's flag between lines.
 */
#include "compose/editor_text.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstring>

#include "core/folder_names.h"
#include "core/text1252.h"

namespace {

// -1 marks a character that is no hex digit, and Decode then leaves the escape as written.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The test comes down to i + 2 < size: both digits must lie inside the text, so a "%4" at the
    // end stays literal.
    if (text[i] == '%' && i + 2 < text.size() + 0 && i + 2 <= text.size() - 1 + 0) {
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      // A "%00" is kept as written, so no NUL byte enters the result; "a%20b" becomes "a b".
      if (hi >= 0 && lo >= 0 && (hi || lo)) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The key matches case-blind as a prefix; the value is everything after it, possibly empty.
bool TakeKey(const std::string& token, const char* key, std::string* value) {
  size_t n = std::strlen(key);
  if (token.size() < n || !StartsWithNoCase(token.c_str(), key)) return false;
  *value = token.substr(n);
  return true;
}

bool IsBlankOrBreak(char c) { return c == ' ' || c == '\r' || c == '\n'; }

void ReplaceAllNoCase(std::string& text, const char* macro, const std::string& value) {
  size_t n = std::strlen(macro);
  size_t at = 0;
  for (;;) {
    const char* found = stristr(text.c_str() + at, macro);
    if (!found) return;
    size_t pos = static_cast<size_t>(found - text.c_str());
    text.replace(pos, n, value);
    // The search resumes after the inserted value, so a value that itself contains the macro is
    // not expanded again and the loop ends.
    at = pos + value.size();
  }
}

}  // namespace

// Recipients are the text before the first '?', left undecoded; the rest is decoded and then split
// at each '?'. "bob@x?Subject=Hi%20there?attach=a.txt" gives recipients "bob@x", subject "Hi
// there" and one attachment "a.txt". Unknown keys are ignored, a repeated single key keeps its
// last value, and filename and attach collect every occurrence.
EditorParams ParseEditorParams(const char* text) {
  EditorParams p;
  std::string all = text ? text : "";
  size_t q = all.find('?');
  p.recipients = all.substr(0, q);
  // With no '?' the whole text is the recipients and no has flag is set here.
  if (q == std::string::npos) return p;
  // Every escape is decoded, "%22" as the quote it stands for.
  std::string rest = Decode(all.substr(q + 1));
  size_t start = 0;
  for (;;) {
    size_t end = rest.find('?', start);
    std::string token = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string v;
    if (TakeKey(token, "subject=", &v))
      p.subject = v, p.hasSubject = true;
    else if (TakeKey(token, "name=", &v))
      p.name = v, p.hasName = true;
    else if (TakeKey(token, "number=", &v))
      p.number = v, p.hasNumber = true;
    else if (TakeKey(token, "service=", &v))
      p.service = v, p.hasService = true;
    else if (TakeKey(token, "filename=", &v))
      p.fileNames.push_back(v);
    else if (TakeKey(token, "attach=", &v))
      p.attachments.push_back(v);
    else if (TakeKey(token, "folder=", &v))
      p.folder = v, p.hasFolder = true;
    else if (TakeKey(token, "inreplyto=", &v))
      p.inReplyTo = v, p.hasInReplyTo = true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return p;
}

std::string QuotedText(const char* text, bool bracketStyle) {
  std::string t = text ? text : "";
  size_t a = 0, b = t.size();
  while (a < b && IsBlankOrBreak(t[a])) ++a;
  while (b > a && IsBlankOrBreak(t[b - 1])) --b;
  // Text made only of blanks and line breaks quotes to nothing.
  if (a == b) return "";
  t = t.substr(a, b - a);
  // In the "> " style every line gets the prefix and a closing "\r\n>\r\n" follows: "hi\r\nyou"
  // gives "> hi\r\n> you\r\n>\r\n". The bracket style keeps the lines bare between "<< " and " >>"
  // and ends with an empty line.
  std::string out = bracketStyle ? "<< " : "> ";
  for (char c : t) {
    if (c == '\r') continue;
    if (c == '\n')
      out += bracketStyle ? "\r\n" : "\r\n> ";
    else
      out += c;
  }
  if (bracketStyle) {
    while (!out.empty() && IsBlankOrBreak(out.back())) out.pop_back();
    out += " >>\r\n\r\n";
  } else {
    out += "\r\n>\r\n";
  }
  return out;
}

std::string WithoutSignature(const std::string& text) {
  static const char* const kMarks[] = {
      "\r\n-- \r\n", "\r\n----------------------- Internet Header --------------------------------\r\n"};
  std::string t = text;
  for (const char* mark : kMarks) {
    // Each mark cuts at its last occurrence, and a mark at the very start is left in place; the
    // header mark is sought in what the first cut left.
    size_t at = t.rfind(mark);
    if (at != std::string::npos && at != 0) t.erase(at);
  }
  return t;
}

// Counts characters per line with CR excluded; the last line counts even without a closing line
// feed.
int LongestLine(const char* text) {
  int longest = 0, column = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n') {
      longest = std::max(longest, column);
      column = 0;
    } else if (*p != '\r') {
      ++column;
    }
  }
  return std::max(longest, column);
}

// Breaks lines in place by turning the blank before an overflowing word into a bare '\n', so the
// text never grows; a tab counts as one column. A token that reaches width breaks: with width 10,
// "aaaa bbbbb cc" becomes "aaaa\nbbbbb cc", because " bbbbb" takes the column from 4 to 10.
void WrapText(char* text, int width) {
  if (!text || width <= 0) return;
  int column = 0;
  char* p = text;
  while (*p) {
    // A token: a run of white space, then a run of other characters.
    char* start = p;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
      if (*p == '\r' || *p == '\n') break;
      ++p;
    }
    if (*p == '\r' || *p == '\n') {
      while (*p == '\r' || *p == '\n') ++p;
      column = 0;
      continue;
    }
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    int length = static_cast<int>(p - start);
    if (column + length >= width) {
      // A word at a line's start has no blank to replace and stays overlong; otherwise the new
      // line's column is the token less its one replaced character.
      if (start[0] == ' ' || start[0] == '\t') {
        *start = '\n';
        column = length - 1;
      } else {
        column = length;
      }
    } else {
      column += length;
    }
  }
}

// Turns "Doe, John" into "John Doe" at the first comma; a name without a comma comes back
// unchanged.
std::string SwapLastFirst(const std::string& name) {
  size_t comma = name.find(',');
  if (comma == std::string::npos) return name;
  size_t first = name.find_first_not_of(" \t", comma + 1);
  std::string after = first == std::string::npos ? "" : name.substr(first);
  std::string before = name.substr(0, comma);
  while (!before.empty() && before.back() == ' ') before.pop_back();
  return after + " " + before;
}

// The first character is upper-cased first. A name still holding any lower-case letter is then
// kept as given, while one written all in capitals is lowered and handed to FixNameCase, whose
// result is returned.
char* NameCase(char* name) {
  if (!name || !name[0]) return name;
  name[0] = static_cast<char>(ToUpper1252(static_cast<unsigned char>(name[0])));
  for (const char* p = name; *p; ++p)
    if (IsLower1252(static_cast<unsigned char>(*p))) return name;
  for (char* p = name; *p; ++p) *p = static_cast<char>(ToLower1252(static_cast<unsigned char>(*p)));
  return FixNameCase(name);
}

namespace {

// Only tested for presence, to tell whether a template uses any macro at all.
const char* const kAttributionMacros[] = {"%NUMBER%",    "%FORUM%",     "%CONFERENCE%", "%SECTION%",
                                          "%TOPIC%",     "%MESSAGEID%", "%USERNAME%",   "%REALNAME%",
                                          "%FIRSTNAME%", "%EMAIL%",     "%DATE%",       "%NEWSGROUP%"};

bool HasLetterOrDigit(const std::string& text) {
  for (unsigned char c : text)
    if (IsAlnum1252(c)) return true;
  return false;
}

}  // namespace

std::string ExpandAttribution(const char* templ, const AttributionFields& f) {
  std::string t;
  for (const char* p = templ ? templ : ""; *p; ++p) {
    // In the template, "\r" is dropped and "\n" becomes CR LF, so either "\r\n" or "\n" gives one
    // line break.
    if (p[0] == '\\' && p[1] == 'r') {
      ++p;
    } else if (p[0] == '\\' && p[1] == 'n') {
      t += "\r\n";
      ++p;
    } else {
      t += *p;
    }
  }
  // Both tests run before any replacement, so text brought in by a value cannot count as a macro.
  bool hasFirst = ContainsNoCase(t, "%FIRSTNAME%");
  bool hasMacro = false;
  for (const char* macro : kAttributionMacros) hasMacro = hasMacro || ContainsNoCase(t, macro);
  // The folder splits at its first '/': "books/sci_fi" gives conference "books" and topic
  // "sci_fi", or "sci fi" for dvn; with no slash the topic is empty.
  std::string conference = f.folder.substr(0, f.folder.find('/'));
  size_t slash = f.folder.find('/');
  std::string topic = slash == std::string::npos ? "" : f.folder.substr(slash + 1);
  if (f.dvn) std::replace(topic.begin(), topic.end(), '_', ' ');
  ReplaceAllNoCase(t, "%NUMBER%", std::to_string(f.number));
  ReplaceAllNoCase(t, "%FORUM%", conference);
  ReplaceAllNoCase(t, "%CONFERENCE%", conference);
  ReplaceAllNoCase(t, "%SECTION%", topic);
  ReplaceAllNoCase(t, "%TOPIC%", topic);
  ReplaceAllNoCase(t, "%MESSAGEID%", f.messageId);
  ReplaceAllNoCase(t, "%USERNAME%", f.from);
  char name[512], address[512];
  ParseAddress(f.from.c_str(), name, sizeof name, address, sizeof address);
  std::string real = SwapLastFirst(name);
  // The override applies only to a template naming %FIRSTNAME%, and then it stands in for
  // %REALNAME% too.
  if (hasFirst && !f.firstNameOverride.empty()) real = f.firstNameOverride;
  char cased[512];
  StrCopyN(cased, real.c_str(), sizeof cased - 1);
  NameCase(cased);
  real = cased;
  ReplaceAllNoCase(t, "%REALNAME%", real);
  // The first name is the cased real name up to its first blank.
  std::string first = real.substr(0, real.find(' '));
  // A template without %FIRSTNAME% yields no attribution at all when the sender has no name.
  if (!hasFirst && real.empty()) return "";
  ReplaceAllNoCase(t, "%FIRSTNAME%", first);
  ReplaceAllNoCase(t, "%EMAIL%", address);
  ReplaceAllNoCase(t, "%DATE%", f.date);
  ReplaceAllNoCase(t, "%NEWSGROUP%", f.newsgroup);
  // A greeting whose macros gave nothing ("%FIRSTNAME%," without a name)
  // would open the reply with a line of bare punctuation.
  if (hasMacro && !HasLetterOrDigit(t)) return "";
  return t;
}

std::string EncodeSignature(const char* text) {
  std::string out;
  const char* t = text ? text : "";
  bool leadingBlank = t[0] == ' ';
  // Output stops at 319 characters, and a piece that would pass the limit is dropped whole, so no
  // escape is cut in half. When the text starts with a blank, every blank is written as "\x20": "
  // a b" gives "\x20a\x20b".
  for (const char* p = t; *p && out.size() < 319; ++p) {
    std::string piece;
    if (*p == '\\')
      piece = "\\\\";
    else if (*p == '\r')
      piece = "\\r";
    else if (*p == '\n')
      piece = "\\n";
    else if (*p == ' ' && leadingBlank)
      piece = "\\x20";
    else
      piece = std::string(1, *p);
    if (out.size() + piece.size() > 319) break;
    out += piece;
  }
  return out;
}

std::string DecodeSignature(const char* stored) {
  std::string out;
  for (const char* p = stored ? stored : ""; *p; ++p) {
    // The doubled backslash is checked first, so a stored "\\r" decodes to a backslash and an r;
    // unknown escapes stay as written.
    if (p[0] == '\\' && p[1] == '\\') {
      out += '\\';
      ++p;
    } else if (p[0] == '\\' && p[1] == 'r') {
      out += '\r';
      ++p;
    } else if (p[0] == '\\' && p[1] == 'n') {
      out += '\n';
      ++p;
    } else if (std::strncmp(p, "\\x20", 4) == 0) {
      out += ' ';
      p += 3;
    } else {
      out += *p;
    }
  }
  return out;
}

int AutoCorrectCompare(const char* a, const char* b, bool exactCase) {
  return exactCase ? std::strcmp(a, b) : CompareNoCase1252(a, b);
}

// Reads a header line of one token and three numbers, then "word:replacement" lines until count
// entries are held. A bad header leaves the list empty and not loaded; a line without a colon adds
// nothing and does not count.
bool AutoCorrectList::Load(const char* text, size_t size) {
  entries_.clear();
  loaded_ = false;
  std::string all(text ? text : "", text ? size : 0);
  size_t lineEnd = all.find('\n');
  std::string header = all.substr(0, lineEnd);
  char marker[64];
  int language = 0, type = 0, count = 0;
  if (std::sscanf(header.c_str(), "%63s %d %d %d", marker, &language, &type, &count) != 4 || count < 0) return false;
  // Never more entries than the file has lines: a header count is no
  // licence to allocate.
  size_t at = lineEnd == std::string::npos ? all.size() : lineEnd + 1;
  while (at < all.size() && static_cast<int>(entries_.size()) < count) {
    size_t end = all.find('\n', at);
    std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? all.size() : end + 1;
    // Each line is cut to 199 characters before its CR is stripped, and word and replacement keep
    // at most 63 characters each.
    if (line.size() > 199) line.resize(199);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;  // no entry of its own
    AutoCorrectEntry e{};
    StrCopyN(e.word, line.substr(0, colon).c_str(), 63);
    StrCopyN(e.replacement, line.substr(colon + 1).c_str(), 63);
    entries_.push_back(e);
  }
  loaded_ = true;
  return true;
}

// Replaces the first wordLength characters of buffer in place and returns the change in length.
// With an entry teh:the, "teh rest" becomes "the rest" and 0 comes back; u:you gives 2. The buffer
// must have room for a longer replacement.
int AutoCorrectList::CorrectWord(char* buffer, int wordLength, bool exactCase) const {
  if (!buffer || wordLength <= 0 || wordLength > 63 || entries_.empty()) return AUTOCORRECT_NO_CHANGE;
  char key[64];
  CopyBounded(key, sizeof key, buffer, static_cast<size_t>(wordLength));
  // The file is in the lexicon's order; a binary search over what was read.
  size_t lo = 0, hi = entries_.size();
  const AutoCorrectEntry* hit = nullptr;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = AutoCorrectCompare(key, entries_[mid].word, exactCase);
    if (c == 0) {
      hit = &entries_[mid];
      break;
    }
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  // An entry whose replacement equals the word byte for byte changes nothing.
  if (!hit || std::strcmp(hit->replacement, key) == 0) return AUTOCORRECT_NO_CHANGE;
  size_t replacement = std::strlen(hit->replacement);
  size_t rest = std::strlen(buffer + wordLength);
  // The rest moves first, with its terminating NUL, so copying in the replacement cannot overwrite
  // it.
  std::memmove(buffer + replacement, buffer + wordLength, rest + 1);
  std::memcpy(buffer, hit->replacement, replacement);
  return static_cast<int>(replacement) - wordLength;
}

// --- editing rules of the editor window ------------------------------------

std::vector<std::string> SplitMergeLine(const char* line, bool* quoted) {
  // Splits at commas outside quotes; quote marks are dropped, and the flag carries over to the
  // next call, so a quoted field can run across lines. `Ann,"Smith, Jr",5` gives three fields.
  // There are at most ten fields, since a comma after the tenth ends the line, and each field
  // keeps at most 199 characters.
  std::vector<std::string> fields(1);
  for (const char* p = line ? line : ""; *p; ++p) {
    if (*p == '"') {
      *quoted = !*quoted;
    } else if (*p == ',' && !*quoted) {
      if (fields.size() == 10) break;
      fields.emplace_back();
    } else if (fields.back().size() < 199) {
      fields.back() += *p;
    }
  }
  return fields;
}

std::string ReplaceMergeFields(const std::string& text, const std::vector<std::string>& fields) {
  // Only a placeholder's first occurrence takes its field; a later one stays as written.
  bool replaced[11] = {};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      size_t j = i + 1;
      int n = 0;
      while (j < text.size() && j - i <= 2 && text[j] >= '0' && text[j] <= '9') n = n * 10 + (text[j++] - '0');
      // A placeholder is one or two digits from 1 to 10 between percent signs, so "%0%" and "%11%"
      // stay literal. One whose field is missing, such as %3% with two fields, is removed.
      if (j > i + 1 && j < text.size() && text[j] == '%' && n >= 1 && n <= 10 && !replaced[n]) {
        replaced[n] = true;
        if (static_cast<size_t>(n) <= fields.size()) out += fields[static_cast<size_t>(n) - 1];
        i = j;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Only the header block is searched: the first empty line ends it with false.
bool IsPrivateDvnMessage(const std::string& lines) {
  for (size_t at = 0; at < lines.size();) {
    size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return false;
    if (line.rfind("-- PRIVATE MESSAGE --", 0) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Accepts a bare name only: false for null or empty text, for any backslash, slash or colon, and
// for a ".." anywhere.
bool IsSafeBoilerplateName(const char* name) {
  if (!name || !name[0]) return false;
  return !std::strpbrk(name, "\\/:") && !std::strstr(name, "..");
}

// Tabs pad with blanks to the next multiple of tabSize, counted from the last line break: with 4,
// "ab\tc" gives "ab  c". A tabSize of zero or less is taken as 1.
std::string ExpandTabs(const char* text, int tabSize) {
  if (tabSize <= 0) tabSize = 1;
  std::string out;
  size_t column = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\t') {
      do {
        out += ' ';
        ++column;
      } while (column % static_cast<size_t>(tabSize));
      continue;
    }
    out += *p;
    column = *p == '\r' || *p == '\n' ? 0 : column + 1;
  }
  return out;
}

std::string LineFeedsToCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a bare line feed gains a CR; existing CR LF pairs and lone CRs stay as they are.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

namespace {
// Only bytes below 128 can be punctuation, so accented 1252 letters count as word characters.
bool IsSeparator(unsigned char c) { return c == ' ' || c == '\t' || (c < 128 && std::ispunct(c)); }
}  // namespace

size_t DeleteWordRightLength(const char* text, size_t length, size_t caret) {
  if (caret >= length) return 0;
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // At a line break two characters go, as for a CR LF pair, or one when only one is left.
  if (at(caret) == '\r' || at(caret) == '\n') return std::min<size_t>(2, length - caret);
  size_t end = caret;
  // A word and the separators after it go: from caret 0 of "foo, bar" that is "foo" then ", ", 5
  // in all. From a separator only the run of separators goes.
  if (!IsSeparator(at(caret)))
    while (end < length && !IsSeparator(at(end)) && at(end) != '\r' && at(end) != '\n') ++end;
  while (end < length && IsSeparator(at(end))) ++end;
  return end - caret;
}

// Returns the position of a lower-case letter that opens the caret's sentence, or -1. The letter
// must follow the last '.', '!' or '?' before the caret with white space in between, or open the
// text, and no white space may lie between it and the caret. "hi. there" with the caret at 9 gives
// 4; "e.g" gives -1, as no blank follows the stop.
long SentenceCapital(const char* text, size_t caret) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t stop = 0;
  bool found = false;
  for (size_t i = caret; i > 1; --i)
    if (at(i - 1) == '.' || at(i - 1) == '!' || at(i - 1) == '?') {
      stop = i - 1;
      found = true;
      break;
    }
  long letter = -1;
  if (found) {
    bool white = false;
    for (size_t i = stop + 1; i < caret; ++i) {
      if (IsAlnum1252(at(i))) {
        if (white) letter = static_cast<long>(i);
        break;
      }
      if (IsSpaceChar(at(i))) white = true;
    }
  } else if (caret > 0) {
    letter = 0;
  }
  if (letter < 0 || !IsLower1252(at(static_cast<size_t>(letter)))) return -1;
  for (size_t i = static_cast<size_t>(letter); i < caret; ++i)
    if (IsSpaceChar(at(i))) return -1;
  return letter;
}

// Returns CR LF plus the blanks and tabs that open the caret's line before the caret, and stores
// in blanksAfter the count of blanks right after the caret. "  foo bar" with the caret at 5 gives
// "\r\n  " and 1. The text must be NUL-terminated at or past the caret.
std::string AutoIndentBreak(const char* text, size_t caret, size_t* blanksAfter) {
  size_t lineStart = caret;
  while (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r') --lineStart;
  std::string out = "\r\n";
  for (size_t i = lineStart; i < caret && (text[i] == ' ' || text[i] == '\t'); ++i) out += text[i];
  size_t n = 0;
  while (text[caret + n] == ' ') ++n;
  *blanksAfter = n;
  return out;
}
