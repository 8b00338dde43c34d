/*
 * Parses and checks the texts the control's dialogs hand over, converts lengths between twips and
 * inches or centimetres, and builds or reads the packed blocks the system dialogs exchange
 * (printer names, file filters). Every function is self-contained: none keeps state, so they may
 * be called in any order.
 */
#include "wrx/wrx_dlgmodel.h"
#include "core/text1252.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wrxdlg {

bool ParseWholeNumber(const char* text, int32_t* value) {
  if (!text) return false;
  while (*text == ' ') ++text;
  const char* p = text;
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Capping at INT32_MAX + 1 rather than INT32_MAX lets "-2147483648" through, and stops a long
    // run of digits from overflowing the 64-bit sum.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  while (*p == ' ') ++p;
  if (*p) return false;
  // The sign is read from `text`, which still points at it, since `p` has moved past it.
  if (*text == '-') v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *value = int32_t(v);
  return true;
}

bool ParseDecimal(const char* text, double* value) {
  if (!text) return false;
  while (*text == ' ') ++text;
  // A number must start here: strtod alone would also take "inf", "nan" and
  // hexadecimal forms no user means.
  const char* p = text;
  if (*p == '-' || *p == '+') ++p;
  if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return false;
  // "0x1A" gives 0 and true: only the "0" counts, as with any text after a number, instead of
  // strtod reading it as hexadecimal.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    *value = 0;  // the leading "0" is the number
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const double v = strtod(text, &end);
  // Overflow such as "1e999" fails through ERANGE or the finiteness check, so no infinity reaches
  // a field.
  if (end == text || errno == ERANGE || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool FieldInRange(char kind, const char* text, double minimum, double maximum) {
  double v;
  if (kind == 'I') {
    int32_t whole;
    if (!ParseWholeNumber(text, &whole)) return false;
    v = whole;
  } else if (!ParseDecimal(text, &v)) {
    return false;
  }
  return v >= minimum && v <= maximum;
}

int32_t LengthToTwips(double value, bool metric) {
  // Centimetres become inches first: 2.54 cm gives 1.0000 inch, which rounds to 1440 twips.
  const double inches = metric ? value * 0.39370078 : value;
  const double twips = std::round(inches * 1440.0);
  // Clamping before the cast keeps a huge typed value from an out-of-range conversion; it
  // saturates at the 32-bit limits.
  return int32_t(std::clamp(twips, double(INT32_MIN), double(INT32_MAX)));
}

std::string FormatLength(int32_t twips, bool metric) {
  double v = twips / 1440.0;
  if (metric) v *= 2.54;
  char text[32];
  // 1440 twips shows as "1.00", or "2.54" when metric.
  snprintf(text, sizeof text, "%.2f", v);
  return text;
}

const char* MetricLabel(int kind) {
  switch (kind) {
    case 0: return "Tab Positions (cm)";
    case 1: return "Columns (cm)";
    default: return "Margin (cm)";
  }
}

bool MarginsFit(double left, double right, double top, double bottom, double pageWidth, double pageHeight) {
  // The test is strict: on 8.5-inch paper, margins of 3.75 and 3.75 leave exactly one inch and
  // fail.
  return left + right + 1.0 < pageWidth && top + bottom + 1.0 < pageHeight;
}

std::vector<uint8_t> DevNamesBlock(const std::string& driver, const std::string& device, const std::string& port) {
  std::string module = driver;
  if (module.size() >= 4) {
    std::string tail = module.substr(module.size() - 4);
    // ".DRV" in any case is stripped.
    for (char& c : tail) c = LowerChar1252(c);
    if (tail == ".drv") module.resize(module.size() - 4);
  }
  const size_t header = 8;
  const size_t total = header + module.size() + 1 + device.size() + 1 + port.size() + 1;
  // The limit keeps every offset within a 16-bit word.
  if (total > 0xFFFF) return {};
  std::vector<uint8_t> block(total, 0);
  // For module "PS", device "P1", port "LPT1:" the offsets are 8, 11 and 14, and the block holds
  // 20 bytes. The zero fill ends each name and leaves the fourth word, the default flag, 0.
  const size_t offsets[3] = {header, header + module.size() + 1, header + module.size() + 1 + device.size() + 1};
  for (int k = 0; k < 3; ++k) {
    block[size_t(k) * 2] = uint8_t(offsets[k] & 0xFF);
    block[size_t(k) * 2 + 1] = uint8_t(offsets[k] >> 8);
  }
  memcpy(&block[offsets[0]], module.data(), module.size());
  memcpy(&block[offsets[1]], device.data(), device.size());
  memcpy(&block[offsets[2]], port.data(), port.size());
  return block;
}

bool ReadDevNames(const uint8_t* block, size_t size, std::string* driver, std::string* device, std::string* port) {
  if (!block || size < 8) return false;
  std::string* names[3] = {driver, device, port};
  for (int k = 0; k < 3; ++k) {
    const size_t at = size_t(block[k * 2]) | size_t(block[k * 2 + 1]) << 8;
    // An offset inside the 8-byte header or past the end fails, and so does a name with no NUL
    // before the end. Names read before a failing one are already assigned.
    if (at < 8 || at >= size) return false;
    const void* end = memchr(block + at, 0, size - at);
    if (!end) return false;
    names[k]->assign(reinterpret_cast<const char*>(block + at), static_cast<const uint8_t*>(end) - (block + at));
  }
  return true;
}

bool ZoomAccepted(int32_t percent) { return percent >= 25 && percent <= 200; }

int32_t ParsePointSize(const char* text) {
  if (!text) return -1;
  while (*text == ' ') ++text;
  const char* digits = text;
  const uint64_t v = ReadDigits(text);
  // Only the leading digits count: "12pt" gives 12; "0" and "1000" give -1.
  return text != digits && v >= 1 && v <= 999 ? static_cast<int32_t>(v) : -1;
}

std::string FaceForEntry(const char* text) {
  if (!text) return {};
  // At most 31 characters, so the face plus its NUL fits 32 bytes.
  return std::string(text, strnlen(text, 31));
}

bool FootnoteValid(const std::string& marker, const std::string& note, const std::vector<uint8_t>& specials) {
  const auto special = [&](char c) {
    return std::find(specials.begin(), specials.end(), uint8_t(c)) != specials.end();
  };
  for (char c : marker)
    if (c == ' ' || special(c)) return false;
  for (char c : note)
    if (special(c)) return false;
  return true;
}

int CheckNewStyleName(const std::string& typed, const std::vector<StyleName>& styles, std::string* taken) {
  // The name is cut to 63 characters before blanks are trimmed, so leading blanks use up part of
  // the 63. `taken` gets the name even when it is refused.
  std::string name = TrimmedBlanks(typed.substr(0, 63));
  if (taken) *taken = name;
  if (name.empty()) return 37;
  // Styles are found by name in any case: "normal" would edit "Normal".
  for (const StyleName& s : styles)
    if (SameText1252(s.name, name)) return s.kind == 1 ? 7 : 118;
  return 0;
}

const int32_t kBorderBits[6] = {0x10, 0x20, 0x40, 0x80, 0x100, 0x200};

void BorderMasks(const BoxState states[6], int32_t* set, int32_t* clear) {
  *set = *clear = 0;
  for (int i = 0; i < 6; ++i) {
    // Checked above and unchecked below with the rest undecided give set 0x10 and clear 0x20.
    if (states[i] == kChecked) *set |= kBorderBits[i];
    if (states[i] == kUnchecked) *clear |= kBorderBits[i];
  }
}

std::vector<std::string> TabPositionTexts(const std::vector<int32_t>& twips, bool metric) {
  std::vector<std::string> texts;
  for (int32_t t : twips) texts.push_back(FormatLength(t, metric));
  return texts;
}

std::string FilterForDialog(const char* filter) {
  std::string out = filter ? filter : "";
  // "Text|*.txt" becomes "Text\0*.txt\0\0". The result holds NULs, so callers need its data() and
  // size(), not its C string.
  std::replace(out.begin(), out.end(), '|', '\0');
  out.push_back('\0');
  out.push_back('\0');
  return out;
}

int SaveFilterIndex(int saveType, bool plainText) {
  if (saveType == 4) saveType = plainText ? 1 : 0;
  // The index counts from 1, and out-of-range types clamp: -5 gives 1, 9 gives 4.
  return std::clamp(saveType, 0, 3) + 1;
}

bool SameFileName(const char* a, const char* b) {
  if (!a || !b || !*a || !*b) return false;
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    // Only ASCII letters are folded, and '/' equals '\'; any other byte must match exactly.
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x == '/') x = '\\';
    if (y == '/') y = '\\';
    if (x != y) return false;
  }
  // Both names must end together, so a prefix never matches.
  return *a == *b;
}

}  // namespace wrxdlg
