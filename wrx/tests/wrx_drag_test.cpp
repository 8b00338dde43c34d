// Pictures, paragraph frames and drawing objects resized and moved with the
// mouse in a shown window: a press on a handle or a frame's edge, moves, and
// the release; what the picture or the frame's record holds afterwards.
#include "wrx/tests/wrx_pixels.h"
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wrxtest;

namespace {

// A packed 24-bit DIB of one colour, bottom-up.
HGLOBAL SolidDib(int width, int height) {
  const int stride = (width * 3 + 3) & ~3;
  const size_t size = sizeof(BITMAPINFOHEADER) + size_t(stride) * height;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!h) return nullptr;
  auto* bytes = static_cast<uint8_t*>(GlobalLock(h));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  memcpy(bytes, &header, sizeof header);
  for (size_t k = sizeof header; k < size; ++k) bytes[k] = 0x80;
  GlobalUnlock(h);
  return h;
}

class WrxDragTest : public WrxHostTest {
 protected:
  HWND Shown(const std::string& text, bool pages) {
    const DWORD options = WRX_WORDWRAP | (pages ? DWORD(WRX_PRINTVIEW) : 0);
    WrxArgList a = HiddenArgs(options);
    a.style = WS_POPUP | WS_VISIBLE | options;
    a.x = 0, a.y = 0, a.width = 700, a.height = 500;
    a.printView = pages;
    SetArgsText(a, text);
    HWND hwnd = CreateWrxWindow(&a);
    if (!hwnd) return nullptr;
    windows_.push_back(hwnd);
    if (pages) SendMessageA(hwnd, WM_COMMAND, WRX_CMD_PAGEMODE, 0);
    SetFocus(hwnd);
    UpdateWindow(hwnd);
    return hwnd;
  }
  // The window repainted as a user sees it, and the drag object of a kind
  // that painting put up; null when there is none.
  static const wrxdrag::DragObject* Painted(HWND hwnd, int32_t kind) {
    WrxWindow* w = GetWrxWindow(hwnd);
    WrxRefreshWindow(hwnd, 1);
    for (const wrxdrag::DragObject& o : w->dragTable.objects)
      if (o.inUse && o.kind == kind) return &o;
    return nullptr;
  }
  // Press at the middle of `zone`, move by (dx, dy) in two steps, release.
  static void Drag(HWND hwnd, const wrxdrag::Rect& zone, int dx, int dy) {
    const int x = (zone.left + zone.right) / 2, y = (zone.top + zone.bottom) / 2;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx / 2, y + dy / 2));
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y + dy));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y + dy));
  }
};

// A picture clicked shows four handles; its right handle dragged changes its
// width in points, and dragged past its left edge leaves 120 twips.
TEST_F(WrxDragTest, APicturesRightHandleSizesItDownTo120Twips) {
  struct Case {
    const char* name;
    int dx;     // pixels at 96 per inch
    int width;  // points afterwards
  };
  const Case cases[] = {
      {"wider by a quarter inch", 24, 36 + 18},
      {"past its left edge", -300, 6},
      {"released where pressed", 0, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = Shown("picture \r\n", false);
    ASSERT_NE(hwnd, nullptr);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_EQ(w->resX, 96);
    HGLOBAL dib = SolidDib(48, 48);
    ASSERT_EQ(SetWrxCursorPos(hwnd, 0, 0, 0), 1);
    const int id = WrxPastePicture(hwnd, CF_DIB, dib, 0, 0, 1);
    GlobalFree(dib);
    ASSERT_GT(id, 0);
    ASSERT_EQ(w->fonts[id].pict->width, 36);
    Painted(hwnd, 0);
    const WrxPictData& pict = *w->fonts[id].pict;
    const int px = w->textRect.left + pict.screenX + 10, py = w->textRect.top + pict.screenY + 10;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(px, py));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(px, py));
    const wrxdrag::DragObject* handles = Painted(hwnd, wrxdrag::kPictureHandles);
    ASSERT_NE(handles, nullptr) << "a click on the picture shows its handles";
    ASSERT_EQ(handles->zoneCount, 4);
    Drag(hwnd, handles->zones[1], c.dx, 0);
    EXPECT_EQ(w->fonts[id].pict->width, c.width);
    EXPECT_EQ(w->fonts[id].pict->height, 36) << "the other side stays";
    SetWrxModify(hwnd, 0);
    CloseWrx(hwnd, 0);
    windows_.pop_back();
  }
}

// In page view a drawing object under the cursor shows handles at the
// middles of its sides and moves by its body: the right handle keeps the
// left edge and sets the width, the left one moves the left edge, the body
// moves the whole.
TEST_F(WrxDragTest, ADrawingObjectsHandlesSizeItAndItsBodyMovesIt) {
  struct Case {
    const char* name;
    int32_t kind, zone;
    int dx;                // pixels at 96 per inch
    int32_t x, width;      // twips afterwards
  };
  const Case cases[] = {
      {"right handle", wrxdrag::kFrameHandles, 1, 48, 1440, 1440 + 720},
      {"left handle", wrxdrag::kFrameHandles, 0, -24, 1440 - 360, 1440 + 360},
      {"body", wrxdrag::kFrameBody, 0, 24, 1440 + 360, 1440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = Shown("First paragraph\r\nSecond paragraph\r\nThird paragraph\r\n", true);
    ASSERT_NE(hwnd, nullptr);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_TRUE(w->arg.pageMode);
    ASSERT_EQ(SetWrxCursorPos(hwnd, 1, 0, 0), 1);
    const int id = DrawObjectParam(hwnd, 2, 1440, 0, 1440, 720);
    ASSERT_GT(id, 0);
    ASSERT_EQ(w->lines[w->curLine]->frame, id) << "the cursor stands in the object";
    const wrxdrag::DragObject* o = Painted(hwnd, c.kind);
    ASSERT_NE(o, nullptr);
    ASSERT_GT(o->zoneCount, c.zone);
    Drag(hwnd, o->zones[c.zone], c.dx, 0);
    EXPECT_EQ(FrameWordValue(w, id, 1), c.x);
    EXPECT_EQ(FrameWordValue(w, id, 4), c.width);
    SetWrxModify(hwnd, 0);
    CloseWrx(hwnd, 0);
    windows_.pop_back();
  }
}

// A frame that holds one picture is refitted when its handle is dragged: the
// picture takes the frame's new width.
TEST_F(WrxDragTest, AFrameHoldingAPictureRefitsThePictureToItsNewWidth) {
  HWND hwnd = Shown("First paragraph\r\nSecond paragraph\r\n", true);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_TRUE(w->arg.pageMode);
  ASSERT_EQ(SetWrxCursorPos(hwnd, 1, 0, 0), 1);
  const int frame = InsertDrawObject(hwnd, 0, 0, 2160, 1440, 1);
  ASSERT_GT(frame, 0);
  HGLOBAL dib = SolidDib(48, 48);
  const int id = WrxPastePicture(hwnd, CF_DIB, dib, 0, 0, 1);
  GlobalFree(dib);
  ASSERT_GT(id, 0);
  ASSERT_EQ(w->lines[w->curLine]->frame, frame);
  const int32_t before = w->fonts[id].pict->width;
  ASSERT_EQ(FrameWordValue(w, frame, 4), 2 * (80 + before * 10)) << "the frame took the picture's width";
  const wrxdrag::DragObject* o = Painted(hwnd, wrxdrag::kFrameHandles);
  ASSERT_NE(o, nullptr);
  Drag(hwnd, o->zones[1], 48, 0);  // half an inch: 36 points
  EXPECT_EQ(FrameWordValue(w, frame, 4), 2 * (80 + before * 10) + 720);
  // Half an inch more, less the paragraph end's own width beside the picture.
  const int32_t line = w->curLine;
  const WrxFont& end = w->fonts[GetCharFont(w, line, w->lines[line]->length - 1)];
  const int32_t endPoints = MulDiv(end.widths[uint8_t(w->paraEnd)], 72, w->resX);
  EXPECT_EQ(w->fonts[id].pict->width, before + 36 - endPoints);
}

// A table's column border dragged in page view: the cells on both sides of
// it change in every row; a drag that would leave a cell below 360 twips
// changes nothing.
TEST_F(WrxDragTest, ATableColumnBorderMovesInEveryRowOrNotAtAll) {
  struct Case {
    const char* name;
    int dx;  // pixels at 96 per inch
    bool moves;
  };
  const Case cases[] = {
      {"a quarter inch right", 24, true},
      {"so far that the right cell would be too narrow", 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = Shown("Before\r\nAfter\r\n", true);
    ASSERT_NE(hwnd, nullptr);
    WrxWindow* w = GetWrxWindow(hwnd);
    ASSERT_EQ(SetWrxCursorPos(hwnd, 1, 0, 0), 1);
    ASSERT_EQ(TableParam(hwnd, 2, 2, 0), 1);
    std::vector<int32_t> cells;
    for (size_t k = 1; k < w->cells.size(); ++k)
      if (w->cells[k].inUse) cells.push_back(int32_t(k));
    ASSERT_EQ(cells.size(), 4u);
    std::vector<int32_t> before;
    for (int32_t k : cells) before.push_back(w->cells[size_t(k)].width);
    const wrxdrag::DragObject* border = nullptr;
    WrxRefreshWindow(hwnd, 1);
    for (const wrxdrag::DragObject& o : w->dragTable.objects)
      if (o.inUse && o.kind == wrxdrag::kColumnBorder && o.object == cells[0]) border = &o;
    ASSERT_NE(border, nullptr) << "the first cell's right border can be dragged";
    Drag(hwnd, border->zones[0], c.dx, 0);
    for (size_t k = 0; k < cells.size(); ++k) {
      const int32_t change = !c.moves ? 0 : k % 2 == 0 ? 360 : -360;
      EXPECT_EQ(w->cells[size_t(cells[k])].width, before[k] + change) << k;
    }
    SetWrxModify(hwnd, 0);
    CloseWrx(hwnd, 0);
    windows_.pop_back();
  }
}

// While a column border is dragged, a dotted line shows where it would go,
// over the whole column: the cells above and below the one pressed.
TEST_F(WrxDragTest, AColumnBordersBandIsDottedAndRunsDownTheWholeColumn) {
  HWND hwnd = Shown("Before\r\nAfter\r\n", true);
  ASSERT_NE(hwnd, nullptr);
  WrxWindow* w = GetWrxWindow(hwnd);
  ASSERT_EQ(SetWrxCursorPos(hwnd, 1, 0, 0), 1);
  ASSERT_EQ(TableParam(hwnd, 3, 2, 0), 1);
  std::vector<int32_t> cells;
  for (size_t k = 1; k < w->cells.size(); ++k)
    if (w->cells[k].inUse) cells.push_back(int32_t(k));
  ASSERT_EQ(cells.size(), 6u);
  WrxRefreshWindow(hwnd, 1);
  wrxdrag::Rect pressed, last;
  for (const wrxdrag::DragObject& o : w->dragTable.objects) {
    if (!o.inUse || o.kind != wrxdrag::kColumnBorder) continue;
    if (o.object == cells[2]) pressed = o.zones[0];  // the middle row's first cell
    if (o.object == cells[4]) last = o.bounds;
  }
  ASSERT_GT(pressed.right, pressed.left);
  ASSERT_GT(last.bottom, pressed.bottom);
  const int x = (pressed.left + pressed.right) / 2, y = (pressed.top + pressed.bottom) / 2;
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 30, y));
  const Pixels shown = CaptureClient(hwnd);
  SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x + 30, y));
  auto column = [&](int top, int bottom, int* dark, int* light) {
    *dark = *light = 0;
    for (int py = top + 2; py < bottom - 2; ++py) {
      const uint32_t c = shown.At(x + 30, py);
      ++*((c & 0xFF) < 0x80 ? dark : light);
    }
  };
  int dark = 0, light = 0;
  column(pressed.top, pressed.bottom, &dark, &light);
  EXPECT_GT(dark, 0) << "the band over the pressed cell";
  EXPECT_GT(light, 0) << "dotted, not solid";
  column(last.top, last.bottom, &dark, &light);
  EXPECT_GT(dark, 0) << "the band over the row below";
  column(std::max<int>(w->textRect.top, pressed.top - (last.top - pressed.top)), pressed.top, &dark, &light);
  EXPECT_GT(dark, 0) << "the band over the row above";
  SetWrxModify(hwnd, 0);
}

}  // namespace
