// What the status line and the ruler show, measured apart from drawing: the
// status values as their fields hold them, the ruler's scale ticks in
// inches or centimetres, and the default tab stops after the last set one.
// Portable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wrxruler {

// A status value as its field shows it: the number, then blanks up to the
// field's width. A longer number is kept whole (its field grows).
std::string StatusValue(int32_t value, int width);

enum TickKind { kMajor = 0, kHalf = 1, kSmall = 2 };
struct Tick {
  int32_t x;
  TickKind kind;
  int32_t number;  // major ticks: 0, 1, 2, ...
};
// The scale from `origin` to `end` (pixels): a major tick every inch (or
// centimetre with `metric`), half ticks between and small ticks every eighth
// of an inch (quarter centimetre). Positions are rounded to whole pixels
// from their exact place, so the error does not add up along the ruler.
std::vector<Tick> ScaleTicks(int32_t origin, int32_t end, int32_t pixelsPerInch, bool metric);

// The default stops drawn after the last set stop (twips; 0 when none): from
// the first multiple of the default width past last + 60 twips, up to
// `limit`.
std::vector<int32_t> DefaultStops(int32_t lastStop, int32_t defaultWidth, int32_t limit);

}  // namespace wrxruler
