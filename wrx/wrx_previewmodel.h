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

}  // namespace wrxpreview
