// Where a window with a remembered place opens in the MDI client as it is
// now, which may be smaller than when the place was kept. Portable.
#pragma once

struct WindowPlace {
  int left, top, width, height;
};

// The place fitted to a client areaWidth by areaHeight: no edge lies past
// the client's right or bottom. A window reaching past an edge is cut there
// when it keeps at least half its size (so side-by-side windows stay side by
// side), else moved back and cut only to the client's size. A place inside
// the client, and a client of no size, change nothing.
WindowPlace FitPlaceToArea(WindowPlace place, int areaWidth, int areaHeight);
