// Brings a window to the front and saves it, painted, with its children as a
// PNG in the shared screenshot directory.
#pragma once
#include <windows.h>

#include <string>

#include "tests/support/window_fixture.h"

namespace browsertest {

inline bool SaveScreenArea(HWND window, const std::string& name) {
  SetForegroundWindow(window);
  testwin::PumpPending();
  return testwin::SaveWindowPng(window, testwin::ScreenshotDirectory() + name);
}

}  // namespace browsertest
