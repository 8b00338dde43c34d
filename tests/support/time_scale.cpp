/*
 * Reads the time-scale factor once, then multiplies deadlines and poll counts by it.
 */
#include "tests/support/time_scale.h"

#include <cstdlib>

namespace testtime {

unsigned long Scale() {
  static const unsigned long scale = [] {
    const char* text = std::getenv("PELMORA_TIME_SCALE");
    const long value = text ? std::strtol(text, nullptr, 10) : 1;
    // Text such as "0", "250" or "abc" falls back to 1, so deadlines never shrink.
    return value >= 1 && value <= 100 ? static_cast<unsigned long>(value) : 1ul;
  }();
  return scale;
}

unsigned long Scaled(unsigned long ms) { return ms * Scale(); }

int ScaledCount(int count) { return count * static_cast<int>(Scale()); }

}  // namespace testtime
