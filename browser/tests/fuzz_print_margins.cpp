// Arbitrary text in the printer margin setting: taken only as four margins
// that read back the same, and any margin round-trips the dialog's units.
#include <cstdint>
#include <string>

#include "browser/print_margins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int m[4];
  if (!printmargins::Parse(text.c_str(), m)) return 0;
  int again[4];
  if (!printmargins::Parse(printmargins::Format(m).c_str(), again)) __builtin_trap();
  for (int k = 0; k < 4; ++k) {
    if (again[k] != m[k] || m[k] < 0) __builtin_trap();
    for (bool metric : {false, true})
      if (printmargins::FromDialog(printmargins::ToDialog(m[k], metric), m[k], metric) != m[k]) __builtin_trap();
  }
  return 0;
}
