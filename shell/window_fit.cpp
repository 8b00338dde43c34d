/*
 * Fits a remembered place into the client by clamping each axis separately with FitSpan,
 * horizontal then vertical.
 */
#include "shell/window_fit.h"

namespace {

// One axis: start and extent within 0..area.
void FitSpan(int* start, int* extent, int area) {
  if (area <= 0 || *extent <= 0) return;
  if (*start < 0) *start = 0;
  if (*start + *extent <= area) return;
  const int cut = area - *start;
  // With area 100, start 80 and extent 50, cut is 20, which is under half, so start becomes 50.
  if (cut > 0 && 2 * cut >= *extent) {
    *extent = cut;
    return;
  }
  if (*extent > area) *extent = area;
  *start = area - *extent;
}

}  // namespace

WindowPlace FitPlaceToArea(WindowPlace place, int areaWidth, int areaHeight) {
  FitSpan(&place.left, &place.width, areaWidth);
  FitSpan(&place.top, &place.height, areaHeight);
  return place;
}
