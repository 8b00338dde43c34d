/*
 * Table-driven tests of the preview's plain arithmetic: where a page lands in a window, fitted or
 * at a zoom; how typed zoom text is read and bounded; the page indicator's text; how far a scroll
 * step moves and when it turns the page instead; and where the scroll thumbs stand. Each row
 * carries a name or its text, so a failing expectation says which case broke.
 */
#include "wrx/wrx_previewmodel.h"

#include <gtest/gtest.h>

namespace {

TEST(WrxPreviewModel, PagesFitTheWindowCentredOrScaleByTheZoom) {
  struct Case {
    const char* name;
    double pageWidth, pageHeight;
    int32_t width, height, zoom;
    // Worked fitted case: a Letter page in 800 by 440 keeps its height, width 440 × 8.5 / 11 =
    // 340, left (800 − 340) / 2 = 230; at 25 %, 8.5 × 96 / 4 = 204 wide, left (400 − 204) / 2 =
    // 98.
    wrxpreview::Rect expected;
  } cases[] = {
      {"a Letter page fitted to a wide window: full height, centred across", 8.5, 11, 800, 440, 0, {230, 0, 340, 440}},
      {"a landscape page in a tall window: full width, centred down", 11, 8.5, 440, 800, 0, {0, 230, 440, 340}},
      {"two pages and their gap", 18, 11, 900, 550, 0, {0, 0, 900, 550}},
      {"100 % of a Letter page is larger than the window", 8.5, 11, 400, 300, 100, {0, 0, 816, 1056}},
      {"25 % is smaller: centred both ways", 8.5, 11, 400, 300, 25, {98, 18, 204, 264}},
  };
  for (const auto& c : cases) {
    // Both resolutions are 96 per inch, so 100 % of 8.5 inches is 816 pixels.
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
  // Spaces and the percent sign are ignored, "fitted" in any case is 0, unreadable text is −1, and
  // numbers are held between 10 and 400.
  for (const auto& c : cases) EXPECT_EQ(wrxpreview::ParseZoom(c.text), c.zoom) << "'" << c.text << "'";
  // Pages count from one; with two shown, the next page's number joins only when one exists.
  EXPECT_EQ(wrxpreview::PageIndicator(0, 3, false), "Pg: 1");
  EXPECT_EQ(wrxpreview::PageIndicator(0, 3, true), "Pg: 1/2");
  EXPECT_EQ(wrxpreview::PageIndicator(2, 3, true), "Pg: 3") << "the last page has no next";
}

// A 1100-pixel page with 300 of it on view: sixths and whole views, never
// past either end, and a page turn only from the end itself.
TEST(WrxPreviewModel, ScrollStepsStopAtTheEndsAndTurnPagesThere) {
  // The expected values match 400 × 1100 ÷ the third argument, truncated (440000 / 1466 = 300);
  // zero gives the whole extent.
  EXPECT_EQ(wrxpreview::Visible(400, 1100, 1466), 300);
  EXPECT_EQ(wrxpreview::Visible(400, 1100, 300), 1466) << "a fitted page is all on view";
  EXPECT_EQ(wrxpreview::Visible(400, 1100, 0), 1100);
  struct Case {
    const char* name;
    bool forward, byPage;
    int32_t pos, visible, extent;
    // A line step is a sixth of the view (300 / 6 = 50, and at least 1); forward stops at extent −
    // visible = 800.
    wrxpreview::Scroll expected;
  } cases[] = {
      {"line down", true, false, 0, 300, 1100, {50, 0}},
      {"page down", true, true, 0, 300, 1100, {300, 0}},
      {"page down stops at the end", true, true, 700, 300, 1100, {800, 0}},
      {"down at the end turns", true, false, 800, 300, 1100, {800, 1}},
      {"page fully on view turns at once", true, true, 0, 1466, 1100, {0, 1}},
      {"a tiny view still moves", true, false, 0, 5, 1100, {1, 0}},
      {"line up", false, false, 800, 300, 1100, {750, 0}},
      {"page up stops at 0", false, true, 200, 300, 1100, {0, 0}},
      {"up at 0 turns", false, true, 0, 300, 1100, {0, -1}},
  };
  for (const auto& c : cases) {
    // Back needs no extent, since it only stops at 0.
    const wrxpreview::Scroll s = c.forward ? wrxpreview::Forward(c.pos, c.visible, c.extent, c.byPage)
                                           : wrxpreview::Back(c.pos, c.visible, c.byPage);
    EXPECT_EQ(s.pos, c.expected.pos) << c.name;
    EXPECT_EQ(s.turn, c.expected.turn) << c.name;
  }
}

// The preview's thumbs: where the view stands among all pages' pixels.
TEST(WrxPreviewModel, ThumbsFollowThePageAndThePositionOnIt) {
  struct Case {
    const char* name;
    int64_t pos, total, visible;
    // The thumb runs 0 to 100 as pos ÷ (total − visible): 1700 / 3000 gives 56 and (3 << 33) / (4
    // << 33) gives 75.
    int32_t thumb;
  } const cases[] = {
      {"first of three fitted pages", 0, 3 * 1100, 1100, 0},
      {"second of three", 1100, 3 * 1100, 1100, 50},
      {"last of three", 2200, 3 * 1100, 1100, 100},
      {"a zoomed second page, lower down", 1100 + 600, 3 * 1100, 300, 56},
      {"past the end", 4000, 3 * 1100, 300, 100},
      {"one fitted page: nothing scrolls", 0, 1100, 1100, 0},
      {"a view larger than all", 50, 1100, 2000, 0},
      {"sideways, half way", 350, 1000, 300, 50},
      {"far beyond 32 bits", int64_t(3) << 33, int64_t(4) << 33, 0, 75},
  };
  for (const auto& c : cases) EXPECT_EQ(wrxpreview::Thumb(c.pos, c.total, c.visible), c.thumb) << c.name;
}

}  // namespace
