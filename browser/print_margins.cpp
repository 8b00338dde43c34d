/*
 * Converts the stored four-number margin text to and from twips, and twips to and from the page
 * set-up dialog's units, and works out the tab spacing that brings every header label's value to
 * the third stop.
 */
#include "browser/print_margins.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace printmargins {

namespace {

int64_t UnitsPerInch(bool metric) { return metric ? 2540 : 1000; }

}  // namespace

bool Parse(const char* text, int margins[4]) {
  if (!text) return false;
  const char* p = text;
  int values[4];
  for (int k = 0; k < 4; ++k) {
    while (*p == ' ' || *p == '\t') ++p;
    // A digit must start each field, so a sign or a missing field fails before strtol runs.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (v > 1000000) return false;
    values[k] = int(v);
    p = end;
  }
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  if (*p) return false;
  // The caller's margins change only after all four numbers and nothing but trailing blanks were
  // read.
  for (int k = 0; k < 4; ++k) margins[k] = values[k];
  return true;
}

std::string Format(const int margins[4]) {
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d %d", margins[0], margins[1], margins[2], margins[3]);
  return text;
}

int ToDialog(int twips, bool metric) { return int(int64_t(twips) * UnitsPerInch(metric) / 1440); }

int FromDialog(int value, int twipsShown, bool metric) {
  // Without this, 100 twips shows as 69 thousandths and comes back as 99.
  if (value == ToDialog(twipsShown, metric)) return twipsShown;
  return int(int64_t(value) * 1440 / UnitsPerInch(metric));
}

const char* const kAlignedLabels[8] = {"To:", "Cc:", "Fm:", "From:", "Date:", "Subj:", "Subject:", "Message:"};

int TabsAfter(const char* label) {
  const char* colon = std::strchr(label, ':');
  const long column = colon ? colon - label : static_cast<long>(std::strlen(label));
  // "Cc:" gives 3 tabs, "Subj:" 2, "Subject:" 1.
  return column < 4 ? 3 : column < 6 ? 2 : 1;
}

int HeaderTabStep(const std::vector<HeaderLabel>& labels) {
  // A label of width w followed by k tabs reaches stop floor(w / step) + k:
  // the third stop needs step > w / (4 - k) and, but for k = 3, step <=
  // w / (3 - k).
  long least = 0, most = LONG_MAX;
  for (const HeaderLabel& l : labels) {
    if (l.width <= 0 || l.tabs < 1 || l.tabs > 3) return 0;
    least = std::max(least, static_cast<long>(l.width) / (4 - l.tabs) + 1);
    if (l.tabs < 3) most = std::min(most, static_cast<long>(l.width) / (3 - l.tabs));
  }
  if (least > most) return 0;
  // The spacing is the least that serves plus an eighth, but never past the largest that serves.
  return static_cast<int>(std::min<long>(std::min(least + least / 8, most), INT_MAX));
}

}  // namespace printmargins
