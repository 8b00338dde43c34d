/*
 * Turns pieces of HTML text into values: entity names and numeric references into single
 * Windows-1252 codes, attribute values pulled from a tag's inner text, hex digit runs into
 * numbers, lengths with units into twips, and rule widths into paragraph indents. Entity lookup
 * tries the five basic names, then the 160-255 table, then the 128-159 extras. Numeric references
 * above 255 are mapped back through the same extras table, so a Unicode value becomes its
 * Windows-1252 byte.
 */
#include "wrx/html/html_text.h"

#include <cstring>

#include "core/text1252.h"

namespace html {
namespace {

// The named characters 160-255, in order.
const char* const kLatin1[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Characters of 128-159 in Windows-1252: entity name and Unicode value.
struct Extra {
  const char* name;
  uint16_t unicode;
  uint8_t code;
};
// Codes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no entry, so neither a name nor a number can produce
// them.
const Extra kExtras[] = {
    {"euro", 0x20AC, 0x80},   {"sbquo", 0x201A, 0x82},  {"fnof", 0x0192, 0x83},   {"bdquo", 0x201E, 0x84},
    {"hellip", 0x2026, 0x85}, {"dagger", 0x2020, 0x86}, {"Dagger", 0x2021, 0x87}, {"circ", 0x02C6, 0x88},
    {"permil", 0x2030, 0x89}, {"Scaron", 0x0160, 0x8A}, {"lsaquo", 0x2039, 0x8B}, {"OElig", 0x0152, 0x8C},
    {"Zcaron", 0x017D, 0x8E}, {"lsquo", 0x2018, 0x91},  {"rsquo", 0x2019, 0x92},  {"ldquo", 0x201C, 0x93},
    {"rdquo", 0x201D, 0x94},  {"bull", 0x2022, 0x95},   {"ndash", 0x2013, 0x96},  {"mdash", 0x2014, 0x97},
    {"tilde", 0x02DC, 0x98},  {"trade", 0x2122, 0x99},  {"scaron", 0x0161, 0x9A}, {"rsaquo", 0x203A, 0x9B},
    {"oelig", 0x0153, 0x9C},  {"zcaron", 0x017E, 0x9E}, {"Yuml", 0x0178, 0x9F},
};

// Compares lengths first, so "am" does not match "amp". The name need not be NUL-terminated.
bool Same(const char* name, size_t length, const char* known) {
  return std::strlen(known) == length && std::memcmp(name, known, length) == 0;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Returns a character code from 0 to 255, or -1 when the name is unknown or malformed. For
// example, "#8364" gives 0x20AC, which the extras table turns into 0x80.
int EntityCharacter(const char* name, size_t length) {
  if (length == 0) return -1;
  if (name[0] == '#') {
    uint32_t v = 0;
    size_t i = 1;
    const bool hex = length > 1 && (name[1] == 'x' || name[1] == 'X');
    if (hex) ++i;
    // "#" or "#x" with no digits is rejected.
    if (i == length) return -1;
    for (; i < length; ++i) {
      const char c = name[i];
      int digit;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (hex && UpperChar1252(c) >= 'A' && UpperChar1252(c) <= 'F')
        digit = UpperChar1252(c) - 'A' + 10;
      else
        return -1;
      v = v * (hex ? 16 : 10) + digit;
      // Checking after every digit keeps v below 0x10FFFF * 16 + 15, so the uint32_t cannot
      // overflow on long digit runs.
      if (v > 0x10FFFF) return -1;
    }
    // "#0" falls through to the extras loop, finds no match and gives -1.
    if (v >= 1 && v <= 255) return int(v);
    for (const Extra& e : kExtras)
      if (e.unicode == v) return e.code;
    return -1;
  }
  static const struct {
    const char* name;
    char c;
  } kBasic[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& b : kBasic)
    if (Same(name, length, b.name)) return uint8_t(b.c);
  for (int i = 0; i < 96; ++i)
    if (Same(name, length, kLatin1[i])) return i == 0 ? ' ' : 160 + i;
  for (const Extra& e : kExtras)
    if (Same(name, length, e.name)) return e.code;
  return -1;
}

// A quoted value ends at the matching quote; an unclosed quote takes the rest of the text. Quoted
// input returns 1 even when the value is empty. An unquoted value is the run of non-blank
// characters, and 0 means nothing was found.
int HtmlGetAttrValue(const std::string& text, std::string& value) {
  size_t i = 0;
  while (i < text.size() && Blank(text[i])) ++i;
  value.clear();
  if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
    const char quote = text[i];
    const size_t end = text.find(quote, i + 1);
    value = text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    return 1;
  }
  while (i < text.size() && !Blank(text[i])) value += text[i++];
  return value.empty() ? 0 : 1;
}

// Scans name, optional "= value" pairs in turn. The first name that matches returns its value
// through HtmlGetAttrValue. A matching name with no "=" returns 1 with an empty value. Returns 0
// when no name matches.
int HtmlGetAttr(const std::string& tagText, const char* name, std::string& value) {
  size_t i = 0;
  value.clear();
  while (i < tagText.size()) {
    while (i < tagText.size() && Blank(tagText[i])) ++i;
    const size_t start = i;
    while (i < tagText.size() && !Blank(tagText[i]) && tagText[i] != '=') ++i;
    const bool match = SameText1252(std::string_view(tagText).substr(start, i - start), std::string_view(name));
    size_t j = i;
    while (j < tagText.size() && Blank(tagText[j])) ++j;
    if (j < tagText.size() && tagText[j] == '=') {
      const std::string rest = tagText.substr(j + 1);
      if (match) return HtmlGetAttrValue(rest, value);
      // Skip the value, quoted or not.
      ++j;
      while (j < tagText.size() && Blank(tagText[j])) ++j;
      if (j < tagText.size() && (tagText[j] == '"' || tagText[j] == '\'')) {
        const size_t end = tagText.find(tagText[j], j + 1);
        j = end == std::string::npos ? tagText.size() : end + 1;
      } else {
        while (j < tagText.size() && !Blank(tagText[j])) ++j;
      }
      i = j;
    } else {
      if (match && i > start) return 1;
      // Reached when the token is empty because it starts at "=". Stepping past that character
      // prevents an endless loop.
      if (i == start) ++i;  // a stray "=" or quote
    }
  }
  return 0;
}

// Stops at length or at a NUL. Non-hex characters count as digit 0 rather than ending the scan, so
// "1G" gives 0x10.
uint32_t HtmlHexValue(const char* text, size_t length) {
  uint32_t v = 0;
  for (size_t i = 0; i < length && text[i]; ++i) {
    const char c = UpperChar1252(text[i]);
    const uint32_t digit = c >= '0' && c <= '9' ? uint32_t(c - '0') : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10) : 0;
    v = v * 16 + digit;
  }
  return v;
}

// Examples: "12pt" gives 240, "1.5in" reads only "1" and gives 1440, and "96" at 96 dpi gives
// 1440. "50%" gives 50 with *percent set, but only when percent is non-null; otherwise it is read
// as 50 pixels, giving 750 at 96 dpi.
int HtmlToTwips(const std::string& text, int dotsPerInch, bool* percent) {
  std::string t;
  for (char c : text)
    if (!Blank(c)) t += UpperChar1252(c);
  if (percent) *percent = false;
  if (dotsPerInch <= 0) dotsPerInch = 96;
  enum Unit { kPixels, kPt, kPi, kIn, kMm, kCm, kEm, kPercent } unit = kPixels;
  // Requires at least one character before the unit, so "PT" alone is not stripped.
  if (t.size() > 2) {
    static const struct {
      const char* name;
      Unit unit;
    } kUnits[] = {{"PT", kPt}, {"PI", kPi}, {"IN", kIn}, {"MM", kMm}, {"CM", kCm}, {"EM", kEm}, {"PX", kPixels}};
    for (const auto& u : kUnits)
      if (t.compare(t.size() - 2, 2, u.name) == 0) {
        unit = u.unit;
        t.resize(t.size() - 2);
        break;
      }
  }
  if (unit == kPixels && !t.empty() && t.back() == '%' && percent) unit = kPercent;
  int64_t n = 0;
  size_t i = 0;
  const bool negative = !t.empty() && t[0] == '-';
  if (negative || (!t.empty() && t[0] == '+')) ++i;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
    if (n < 1000000) n = n * 10 + (t[i] - '0');
  if (negative) n = -n;
  int64_t twips;
  switch (unit) {
    case kPt: twips = n * 20; break;
    case kPi: twips = n * 240; break;
    case kIn: twips = n * 1440; break;
    // Rounds half away from zero. For example, 10 mm gives (144000 + 127) / 254 = 567.
    case kMm: twips = (n * 14400 + (n < 0 ? -127 : 127)) / 254; break;
    case kCm: twips = (n * 144000 + (n < 0 ? -127 : 127)) / 254; break;
    case kEm: twips = n * 240; break;
    case kPercent:
      *percent = true;
      twips = n;
      break;
    default: twips = n * 1440 / dotsPerInch; break;
  }
  return int(twips);
}

// A width from 0 to 100 is a percentage of the text width, and a negative width is a rule length
// in twips. Example: 600 px at 96 dpi with width 50 gives 150 px, which is 2250 twips on each
// side. A width of -1440 against 9000 twips gives 3780 on each side.
RuleParagraph HtmlRuleIndents(int textWidthPixels, int dotsPerInch, int width, int size, int alignment) {
  RuleParagraph r;
  if (dotsPerInch <= 0) dotsPerInch = 96;
  if (textWidthPixels < 0) textWidthPixels = 0;
  if (size == 0) {
    r.flags = 528;
    r.lineSpacing = -15;
  } else {
    r.shading = 8000;
    r.flags = 160;
    // A positive size is used as given, and a negative size is multiplied by 20. Both are capped
    // at 20000 and then stored negated.
    const int t = size > 0 ? size : (size < -1000 ? 20000 : -size * 20);
    r.lineSpacing = -(t > 20000 ? 20000 : t);
  }
  int side;
  if (width >= 0) {
    const int w = width > 100 ? 100 : width;
    side = int(int64_t(textWidthPixels) * (100 - w) / 100 / 2 * 1440 / dotsPerInch);
  } else {
    const int64_t textTwips = int64_t(textWidthPixels) * 1440 / dotsPerInch;
    const int64_t rule = -int64_t(width) < textTwips ? -int64_t(width) : textTwips;
    side = int((textTwips - rule) / 2);
  }
  r.left = r.right = side;
  // Alignment 1024 moves all spare space to the right indent, and 2 moves it to the left indent.
  // Any other value keeps the rule centred.
  if (alignment == 1024) {
    r.right += r.left;
    r.left = 0;
  } else if (alignment == 2) {
    r.left += r.right;
    r.right = 0;
  }
  return r;
}

}  // namespace html
