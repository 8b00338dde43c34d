#include "wrx/rtf_tokenizer.h"
#include "core/text1252.h"

#include <cctype>
#include <climits>

namespace rtf {

namespace {

// Words are ASCII letters and digits whatever the C library's locale.
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void Tokenizer::Next(Token& t) {
  if (!pushed_.empty()) {
    t = pushed_.back();
    pushed_.pop_back();
    return;
  }
  t.kind = TokenKind::kEnd;
  t.word.clear();
  t.hasParam = false;
  t.param = 0;
  t.byte = 0;
  t.fromHex = false;
  t.binaryOffset = t.binaryLength = 0;
  t.real = 0;
  if (wordFollows_ && IsLetter(Peek())) {
    // Letters right after a parameter are the next control word.
    wordFollows_ = false;
    ReadWord(t, data_[pos_++]);
    return;
  }
  wordFollows_ = false;
  for (;;) {
    const int c = Peek();
    if (c < 0) return;  // kEnd
    ++pos_;
    if (c == '\r' || c == '\n' || c == 0) continue;  // line ends carry nothing in RTF
    if (c == '{') {
      if (depth_ >= kMaxGroups - 1) {
        t.kind = TokenKind::kError;
        return;
      }
      ++depth_;
      t.kind = TokenKind::kGroupOpen;
      return;
    }
    if (c == '}') {
      if (depth_ <= 0) {
        t.kind = TokenKind::kError;
        return;
      }
      --depth_;
      t.kind = TokenKind::kGroupClose;
      return;
    }
    if (c != '\\') {
      t.kind = TokenKind::kText;
      t.byte = uint8_t(c);
      return;
    }
    const int d = Peek();
    if (d < 0) return;
    ++pos_;
    if (d == '\'') {
      const int h1 = HexValue(Peek());
      if (h1 < 0) continue;  // a broken pair stands for nothing
      ++pos_;
      const int h2 = HexValue(Peek());
      if (h2 >= 0) ++pos_;
      t.kind = TokenKind::kText;
      t.byte = uint8_t(h2 >= 0 ? h1 * 16 + h2 : h1);
      t.fromHex = true;
      return;
    }
    if (!IsLetter(d)) {
      // A control symbol; \{ \} \\ are text. A line end after a backslash is \par.
      if (d == '{' || d == '}' || d == '\\') {
        t.kind = TokenKind::kText;
        t.byte = uint8_t(d);
        return;
      }
      t.kind = TokenKind::kControl;
      if (d == '\r' || d == '\n')
        t.word.assign("par");
      else
        t.word.assign(1, char(d));
      return;
    }
    ReadWord(t, d);
    return;
  }
}

void Tokenizer::ReadWord(Token& t, int first) {
  // Words are compared without case: \RTF1 and \B are \rtf1 and \b.
  t.kind = TokenKind::kControl;
  t.word.assign(1, char(ToLowerAscii(uint8_t(first))));
  while (IsLetter(Peek()) && t.word.size() < 32) t.word.push_back(char(ToLowerAscii(data_[pos_++])));
  while (IsLetter(Peek())) ++pos_;  // an overlong word is cut, not split
  // The parameter: digits with an optional sign and decimal point, read as
  // an integer (clamped to 32 bits) and as a double.
  bool negative = false;
  if (Peek() == '-') {
    negative = true;
    ++pos_;
  }
  long long whole = 0;
  double real = 0, scale = 1;
  bool digits = false, point = false;
  for (;;) {
    const int c = Peek();
    if (IsDigit(c)) {
      digits = true;
      if (point) {
        scale /= 10;
        real += (c - '0') * scale;
      } else {
        if (whole < 10'000'000'000LL) whole = whole * 10 + (c - '0');
        real = real * 10 + (c - '0');
      }
    } else if (c == '.' && !point && (digits || (pos_ + 1 < size_ && IsDigit(data_[pos_ + 1])))) {
      point = true;
    } else {
      break;
    }
    ++pos_;
  }
  if (digits) {
    if (negative) whole = -whole, real = -real;
    t.hasParam = true;
    t.param = whole > INT32_MAX ? INT32_MAX : whole < INT32_MIN ? INT32_MIN : int32_t(whole);
    t.real = real;
    if (IsLetter(Peek())) wordFollows_ = true;
  }
  if (Peek() == ' ') ++pos_;  // the delimiting blank belongs to the word
  if (t.word == "bin" && t.hasParam) {
    // Exactly N bytes of data follow: they are not RTF.
    const size_t n = t.param > 0 ? size_t(t.param) : 0;
    wordFollows_ = false;  // the letters are data
    t.kind = TokenKind::kBinary;
    t.binaryOffset = pos_;
    t.binaryLength = n < size_ - pos_ ? n : size_ - pos_;
    pos_ += t.binaryLength;
  }
}

void Tokenizer::SkipGroup() {
  const int target = depth_ - 1;
  while (depth_ > target) {
    const Token t = Next();
    if (t.kind == TokenKind::kEnd || t.kind == TokenKind::kError) return;
  }
}

}  // namespace rtf
