/*
 * Finds where each row of a file begins, reading the file in blocks, and gives one row's text,
 * either raw or as drawn. RowScanner keeps its line-end state between Feed calls, so a CR LF split
 * across two blocks still counts as one line end.
 */
#include "browser/list_lines.h"

#include <cstring>

namespace listlines {
namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Sequences a terminal program leaves in captured lists (cursor home and
// clear, and a mode switch): shown as nothing.
constexpr unsigned char kHideA[] = {0x1B, 0x59, 0x20, 0x20, 0x1B, 0x4A};
constexpr unsigned char kHideB[] = {0x1B, 0x5B, 0x3F, 0x32, 0x6C, 0x1B};

bool At(const char* data, size_t size, size_t i, const unsigned char (&seq)[6]) {
  return size - i >= sizeof seq && std::memcmp(data + i, seq, sizeof seq) == 0;
}

}  // namespace

// For "a\n\nb" the starts are 0, 2 and 3: the second LF does not pair with the first, so it begins
// a blank row. An empty file gives no starts.
void RowScanner::Feed(const char* data, size_t size, uint32_t base, std::vector<uint32_t>* starts) {
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (IsLineEnd(c)) {
      if (pendingEnd_ && c != pendingEnd_) {
        pendingEnd_ = 0;  // the second half of a CR LF or LF CR
        continue;
      }
      if (afterEnd_) starts->push_back(base + static_cast<uint32_t>(i));
      pendingEnd_ = c;
      afterEnd_ = true;
      continue;
    }
    if (afterEnd_) starts->push_back(base + static_cast<uint32_t>(i));
    afterEnd_ = false;
    pendingEnd_ = 0;
  }
}

std::string DrawnText(const char* data, size_t size) {
  std::string raw;
  // The 101-character cap counts the bytes kept before tabs are expanded.
  for (size_t i = 0; i < size && !IsLineEnd(data[i]) && raw.size() < 101;) {
    if (At(data, size, i, kHideA) || At(data, size, i, kHideB)) {
      i += sizeof kHideA;
      continue;
    }
    raw += data[i++];
  }
  std::string shown;
  for (char c : raw) {
    if (c == '\t') {
      // For "ab\tc" six blanks follow "ab", so "c" lands in column 8.
      shown.append(8 - shown.size() % 8, ' ');
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string LineText(const char* data, size_t size, size_t limit) {
  size_t n = 0;
  while (n < size && n < limit && !IsLineEnd(data[n])) ++n;
  return std::string(data, n);
}

}  // namespace listlines
