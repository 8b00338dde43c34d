// A small host for control windows in tests, after the message view: a
// hidden top-level window that owns the controls and records every
// notification they send it. Message boxes never show: the box seam records
// them, and every reported error code is observed.
#pragma once

#include "wrx/wrx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrxtest {

struct Notice {
  UINT code;
  WPARAM wp;
};

struct Box {
  std::string text, title;
};

extern std::vector<Notice> g_notices;
extern std::vector<int> g_errors;            // every reported code
extern std::vector<std::string> g_routines;  // and its routine
extern std::vector<Box> g_boxes;             // error boxes that would have shown
extern std::vector<Box> g_questions;         // questions put to the user
extern int g_answer;                         // and the answer they get (No)

HWND HostWindow();
void ResetRecords();

// A creation record for a hidden child of the host with the given options.
WrxArgList HiddenArgs(DWORD controlStyle = 0);
HWND CreateHidden(WrxArgList& args);
HWND CreateFromText(const std::string& text, DWORD controlStyle = 0, char delimiter = 13);
// Hands the text to the window the record makes, as its document buffer.
void SetArgsText(WrxArgList& a, const std::string& text);

std::string TempDir();
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string LineText(HWND hwnd, long line);
std::string BufferBytes(HWND hwnd);  // the document buffer a window holds
// Makes a raster face of several sizes known to this process (Wine's own
// "MS Sans Serif", character heights 11, 13 and 16 pixels) and gives the
// point sizes those heights are at the display's resolution, written as
// "%2d"; empty when the face's file is not there.
std::vector<std::string> AddRasterFace();
void RemoveRasterFace();
constexpr char kRasterFace[] = "MS Sans Serif";
// The entries of a combo box.
std::vector<std::string> ComboEntries(HWND combo);
// Picture `id` of the window drawn as the control draws it into a white box
// of width x height pixels on a display's memory DC; its colours, top row
// first. `drawn` tells whether there was a picture to draw.
std::vector<COLORREF> RenderPicture(HWND hwnd, int id, int width, int height, bool* drawn = nullptr);

// A test that makes control windows: records start empty, and every window
// the test made is closed unmodified at the end with no box shown.
class WrxHostTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRecords(); }
  void TearDown() override {
    for (HWND hwnd : windows_)
      if (IsWindow(hwnd)) {
        SetWrxModify(hwnd, 0);
        CloseWrx(hwnd, 0);
      }
    EXPECT_TRUE(g_boxes.empty());
  }
  std::vector<HWND> windows_;
};

}  // namespace wrxtest
