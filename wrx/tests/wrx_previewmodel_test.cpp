#include "wrx/wrx_previewmodel.h"

#include <gtest/gtest.h>

namespace {

TEST(WrxPreviewModel, PagesFitTheWindowCentredOrScaleByTheZoom) {
  struct Case {
    const char* name;
    double pageWidth, pageHeight;
    int32_t width, height, zoom;
    wrxpreview::Rect expected;
  } cases[] = {
      {"a Letter page fitted to a wide window: full height, centred across", 8.5, 11, 800, 440, 0, {230, 0, 340, 440}},
      {"a landscape page in a tall window: full width, centred down", 11, 8.5, 440, 800, 0, {0, 230, 440, 340}},
      {"two pages and their gap", 18, 11, 900, 550, 0, {0, 0, 900, 550}},
      {"100 % of a Letter page is larger than the window", 8.5, 11, 400, 300, 100, {0, 0, 816, 1056}},
      {"25 % is smaller: centred both ways", 8.5, 11, 400, 300, 25, {98, 18, 204, 264}},
  };
  for (const auto& c : cases) {
    const wrxpreview::Rect r = wrxpreview::Place(c.pageWidth, c.pageHeight, c.width, c.height, c.zoom, 96, 96);
    EXPECT_EQ(r.left, c.expected.left) << c.name;
    EXPECT_EQ(r.top, c.expected.top) << c.name;
    EXPECT_EQ(r.width, c.expected.width) << c.name;
    EXPECT_EQ(r.height, c.expected.height) << c.name;
  }
}

TEST(WrxPreviewModel, TypedZoomAndThePageIndicator) {
  struct Case {
    const char* text;
    int32_t zoom;
  } cases[] = {
      {"75", 75}, {"75%", 75}, {" 75% ", 75}, {"fitted", 0}, {"FITTED", 0}, {"", -1}, {"abc", -1},
      {"5", 10},  {"9999", 400}, {"%", -1},  {"7 5", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(wrxpreview::ParseZoom(c.text), c.zoom) << "'" << c.text << "'";
  EXPECT_EQ(wrxpreview::PageIndicator(0, 3, false), "Pg: 1");
  EXPECT_EQ(wrxpreview::PageIndicator(0, 3, true), "Pg: 1/2");
  EXPECT_EQ(wrxpreview::PageIndicator(2, 3, true), "Pg: 3") << "the last page has no next";
}

}  // namespace
