// Any file, fed whole or in two blocks: the same rows, each inside the file
// and after the one before; any row's drawn text stays within its bounds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "browser/list_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  listlines::RowScanner whole;
  std::vector<uint32_t> a;
  whole.Feed(text, size, 0, &a);
  listlines::RowScanner split;
  std::vector<uint32_t> b;
  const size_t cut = size ? data[0] % size : 0;
  split.Feed(text, cut, 0, &b);
  split.Feed(text + cut, size - cut, static_cast<uint32_t>(cut), &b);
  if (a != b) __builtin_trap();
  if (size && (a.empty() || a[0] != 0)) __builtin_trap();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] >= size || (i && a[i] <= a[i - 1])) __builtin_trap();
    if (listlines::DrawnText(text + a[i], size - a[i]).size() > 101 * 8) __builtin_trap();
    if (listlines::LineText(text + a[i], size - a[i], 79).size() > 79) __builtin_trap();
  }
  return 0;
}
