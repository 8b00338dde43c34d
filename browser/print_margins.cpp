#include "browser/print_margins.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace printmargins {

namespace {

int DivideRounded(int64_t numerator, int64_t denominator) {
  return int(numerator >= 0 ? (numerator + denominator / 2) / denominator : -((-numerator + denominator / 2) / denominator));
}

int64_t UnitsPerInch(bool metric) { return metric ? 2540 : 1000; }

}  // namespace

bool Parse(const char* text, int margins[4]) {
  if (!text) return false;
  const char* p = text;
  int values[4];
  for (int k = 0; k < 4; ++k) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (v > 1000000) return false;
    values[k] = int(v);
    p = end;
  }
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  if (*p) return false;
  for (int k = 0; k < 4; ++k) margins[k] = values[k];
  return true;
}

std::string Format(const int margins[4]) {
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d %d", margins[0], margins[1], margins[2], margins[3]);
  return text;
}

int ToDialog(int twips, bool metric) { return DivideRounded(int64_t(twips) * UnitsPerInch(metric), 1440); }

int FromDialog(int value, int twipsShown, bool metric) {
  if (value == ToDialog(twipsShown, metric)) return twipsShown;
  return DivideRounded(int64_t(value) * 1440, UnitsPerInch(metric));
}

}  // namespace printmargins
