// Where the print preview puts its pages in the window, and the zoom a user
// types into its bar. Portable.
#pragma once
#include <cstdint>
#include <string>

namespace wrxpreview {

struct Rect {
  int32_t left, top, width, height;
};

// The preview's rectangle in a window of `width` by `height` pixels for
// pages of `pageWidth` by `pageHeight` inches together (two pages side by
// side with their gap count as one). Zoom 0 fits the window keeping the
// proportions and centres the other way; a zoom in percent scales by the
// screen's pixels per inch and centres what is smaller than the window.
Rect Place(double pageWidth, double pageHeight, int32_t width, int32_t height, int32_t zoom, int32_t pixelsX,
           int32_t pixelsY);

// The zoom a typed text asks for: "Fitted" in any case is 0, else a number
// with an optional final "%". -1 keeps the zoom (empty or unreadable text);
// the number is kept between 10 and 400.
int32_t ParseZoom(const std::string& text);

// The indicator of the bar: "Pg: 3" or, with two pages and a next one,
// "Pg: 3/4" (pages counted from 1).
std::string PageIndicator(int32_t page, int32_t pageCount, bool twoPages);

// What a scroll step in the preview does: the new position on the page
// (in the page's printer pixels), and a page turn (+1 to the next, -1 to the
// previous, 0 none) when the step started at that end.
struct Scroll {
  int32_t pos, turn;
};

// The part of a page of `extent` pixels that a window of `window` pixels
// shows when the whole page takes `preview` pixels on the screen.
int32_t Visible(int32_t window, int32_t extent, int32_t preview);

// Down or right: a sixth of the visible part, or all of it by page, never
// past the page's end; at the end a turn to the next page.
Scroll Forward(int32_t pos, int32_t visible, int32_t extent, bool byPage);

// Up or left: the same steps, never below 0; at 0 a turn to the previous
// page.
Scroll Back(int32_t pos, int32_t visible, bool byPage);

// A scroll bar's thumb (0-100) for a view of `visible` at `pos` within
// `total`: 0 when nothing scrolls, 100 at or past the end.
int32_t Thumb(int64_t pos, int64_t total, int64_t visible);

}  // namespace wrxpreview
