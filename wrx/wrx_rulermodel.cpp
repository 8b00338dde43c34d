/*
 * Measures the status line and the ruler apart from drawing: status values padded to their field,
 * scale tick positions, and default tab stops.
 */
#include "wrx/wrx_rulermodel.h"

#include <cmath>
#include <cstdio>

namespace wrxruler {

std::string StatusValue(int32_t value, int width) {
  char text[16];
  snprintf(text, sizeof text, "%d", static_cast<int>(value));
  std::string s = text;
  if (int(s.size()) < width) s.append(size_t(width) - s.size(), ' ');
  return s;
}

std::vector<Tick> ScaleTicks(int32_t origin, int32_t end, int32_t pixelsPerInch, bool metric) {
  std::vector<Tick> ticks;
  if (pixelsPerInch <= 0 || end < origin) return ticks;
  // Metric units are centimetres: an inch is 2.54 cm, so 96 pixels per inch gives about 37.8
  // pixels per unit.
  const double unit = metric ? pixelsPerInch * 0.39370078 : double(pixelsPerInch);
  const int smallsPerUnit = metric ? 4 : 8;  // quarter centimetres, eighths of an inch
  const double small = unit / smallsPerUnit;
  for (int32_t j = 0;; ++j) {
    const int32_t x = origin + int32_t(std::lround(j * small));
    if (x > end) break;
    // At 96 pixels per inch, not metric, j = 8 lands at origin + 96 as major tick number 1.
    if (j % smallsPerUnit == 0)
      ticks.push_back({x, kMajor, j / smallsPerUnit});
    else if (j % (smallsPerUnit / 2) == 0)
      ticks.push_back({x, kHalf, 0});
    else
      ticks.push_back({x, kSmall, 0});
  }
  return ticks;
}

std::vector<int32_t> DefaultStops(int32_t lastStop, int32_t defaultWidth, int32_t limit) {
  std::vector<int32_t> stops;
  if (defaultWidth <= 0) return stops;
  // With lastStop 700 and width 720, (760 / 720) * 720 + 720 gives a first stop at 1440.
  for (int32_t at = (lastStop + 60) / defaultWidth * defaultWidth + defaultWidth; at <= limit; at += defaultWidth)
    stops.push_back(at);
  return stops;
}

}  // namespace wrxruler
