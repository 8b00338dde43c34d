#include "wrx/rtf_tokenizer.h"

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
  for (;;) {
    const int c = Peek();
    if (c < 0) return;  // kEnd
    ++pos_;
    if (c == '\r' || c == '\n' || c == 0) continue;  // line ends carry nothing in RTF
    if (c == '{') {
      if (depth_ >= kMaxGroups) {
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
    t.kind = TokenKind::kControl;
    t.word.assign(1, char(d));
    while (IsLetter(Peek()) && t.word.size() < 32) t.word.push_back(char(data_[pos_++]));
    while (IsLetter(Peek())) ++pos_;  // an overlong word is cut, not split
    bool negative = false;
    if (Peek() == '-') {
      negative = true;
      ++pos_;
    }
    if (IsDigit(Peek())) {
      long long value = 0;
      while (IsDigit(Peek())) {
        if (value < 10'000'000'000LL) value = value * 10 + (data_[pos_] - '0');
        ++pos_;
      }
      if (negative) value = -value;
      t.hasParam = true;
      t.param = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
    }
    if (Peek() == ' ') ++pos_;  // the delimiting blank belongs to the word
    if (t.word == "bin" && t.hasParam) {
      // Exactly N bytes of data follow: they are not RTF.
      const size_t n = t.param > 0 ? size_t(t.param) : 0;
      t.kind = TokenKind::kBinary;
      t.binaryOffset = pos_;
      t.binaryLength = n < size_ - pos_ ? n : size_ - pos_;
      pos_ += t.binaryLength;
    }
    return;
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
