/*
 * Pure arithmetic for the print preview, with no state kept between calls: where the page
 * rectangle goes for a zoom, what a typed zoom means, the bar's page text, and scroll steps and
 * thumbs. A caller feeds the result of Visible into Forward or Back as the visible length, and
 * reads Thumb for the scroll bar.
 */
#include "wrx/wrx_previewmodel.h"
#include "core/text1252.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace wrxpreview {

Rect Place(double pageWidth, double pageHeight, int32_t width, int32_t height, int32_t zoom, int32_t pixelsX,
           int32_t pixelsY) {
  // Sizes are raised to at least 1 and 0.01 so the ratios below never divide by zero.
  width = std::max<int32_t>(1, width), height = std::max<int32_t>(1, height);
  pageWidth = std::max(0.01, pageWidth), pageHeight = std::max(0.01, pageHeight);
  Rect r{0, 0, 0, 0};
  if (zoom > 0) {
    r.width = std::max<int32_t>(1, int32_t(pixelsX * pageWidth * zoom / 100.0));
    r.height = std::max<int32_t>(1, int32_t(pixelsY * pageHeight * zoom / 100.0));
  } else {
    r.height = height;
    // Fitted example: a 600-pixel-high window and an 8.5 x 11 page give width 463; if that exceeds
    // the window width, the width is fitted instead.
    r.width = std::max<int32_t>(1, int32_t(height * pageWidth / pageHeight));
    if (r.width > width) {
      r.width = width;
      r.height = std::max<int32_t>(1, int32_t(width * pageHeight / pageWidth));
    }
  }
  // A rectangle larger than the window stays at 0, not a negative offset.
  r.left = std::max<int32_t>(0, (width - r.width) / 2);
  r.top = std::max<int32_t>(0, (height - r.height) / 2);
  return r;
}

int32_t ParseZoom(const std::string& text) {
  size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return -1;
  std::string t = text.substr(a, text.find_last_not_of(' ') - a + 1);
  std::string lower = t;
  for (char& c : lower) c = LowerChar1252(c);
  if (lower == "fitted") return 0;
  if (!t.empty() && t.back() == '%') t.pop_back();
  if (t.empty() || t.size() > 6 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  // At most six digits, so atoi cannot overflow: "5%" gives 10 and "900" gives 400.
  return std::clamp<int32_t>(int32_t(std::atoi(t.c_str())), 10, 400);
}

std::string PageIndicator(int32_t page, int32_t pageCount, bool twoPages) {
  char text[48];
  if (twoPages && page + 1 < pageCount)
    std::snprintf(text, sizeof text, "Pg: %d/%d", int(page + 1), int(page + 2));
  else
    std::snprintf(text, sizeof text, "Pg: %d", int(page + 1));
  return text;
}

int32_t Visible(int32_t window, int32_t extent, int32_t preview) {
  if (preview <= 0) return std::max<int32_t>(0, extent);
  // The 64-bit product avoids overflow: window 500, extent 5100 and preview 1000 give 2550.
  return int32_t(std::clamp<int64_t>(int64_t(std::max<int32_t>(0, window)) * extent / preview, 0, INT32_MAX));
}

Scroll Forward(int32_t pos, int32_t visible, int32_t extent, bool byPage) {
  const int32_t last = std::max<int32_t>(0, extent - std::max<int32_t>(0, visible));
  if (pos >= last) return Scroll{last, 1};
  // Visible 600 steps 100 at a time; a tiny visible part still steps 1.
  const int32_t step = std::max<int32_t>(1, byPage ? visible : visible / 6);
  return Scroll{int32_t(std::min<int64_t>(int64_t(std::max<int32_t>(0, pos)) + step, last)), 0};
}

Scroll Back(int32_t pos, int32_t visible, bool byPage) {
  if (pos <= 0) return Scroll{0, -1};
  const int32_t step = std::max<int32_t>(1, byPage ? visible : visible / 6);
  return Scroll{std::max<int32_t>(0, pos - step), 0};
}

int32_t Thumb(int64_t pos, int64_t total, int64_t visible) {
  const int64_t room = total - std::max<int64_t>(0, visible);
  if (room <= 0 || pos <= 0) return 0;
  if (pos >= room) return 100;
  // For example, pos 50 with room 200 gives a thumb at 25.
  return int32_t(pos * 100 / room);
}

}  // namespace wrxpreview
