// The 18 state icons of the thread list: bitmaps of the resources, named,
// stretched to the row's size, with magenta showing the row's background.
#include <windows.h>

#include <cstring>
#include <vector>

#include "browser/thread_list.h"
#include "core/resstr.h"
#include "core/user_settings.h"

namespace {

// In the order of StateIcon.
const char* const kIconNames[kStateIconCount] = {
    "folder", "openfold", "down",     "header",   "unread", "keep",     "pdelete",  "mark",     "ghost",
    "withdraw", "unreadt", "filedown", "keept",    "deletet", "keepdelt", "download", "readlock", "readlockt",
};

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Made once and shared by every list that shows a message's state.
HBITMAP g_icons[2][kStateIconCount];

// Every icon side by side in one bitmap, held in one device context: a row
// copies its icons from it without selecting a bitmap for each.
HDC g_stripDc;
HBITMAP g_strip;
HGDIOBJ g_stripFirst;
int g_iconWidth, g_iconHeight;

COLORREF Background(int entry, int fallback) {
  return g_fonts[entry].face[0] ? g_fonts[entry].backColour : GetSysColor(fallback);
}

// The named bitmap on the background, width x height. The magenta pixels
// take the background before the picture is stretched, so no blend of the
// two colours is left at an edge. Null when the resource is missing.
HBITMAP MakeIcon(HDC screen, const char* name, int width, int height, COLORREF background) {
  HBITMAP source = LoadBitmapA(StringModule(), name);
  if (!source) return nullptr;
  BITMAP info = {};
  GetObjectA(source, sizeof info, &info);
  BITMAPINFO bits = {};
  bits.bmiHeader.biSize = sizeof bits.bmiHeader;
  bits.bmiHeader.biWidth = info.bmWidth;
  bits.bmiHeader.biHeight = -info.bmHeight;  // top-down
  bits.bmiHeader.biPlanes = 1;
  bits.bmiHeader.biBitCount = 32;
  bits.bmiHeader.biCompression = BI_RGB;
  std::vector<RGBQUAD> pixels(static_cast<size_t>(info.bmWidth) * (info.bmHeight > 0 ? info.bmHeight : 0));
  HBITMAP icon = nullptr;
  if (!pixels.empty() && GetDIBits(screen, source, 0, info.bmHeight, pixels.data(), &bits, DIB_RGB_COLORS)) {
    for (RGBQUAD& p : pixels)
      if (RGB(p.rgbRed, p.rgbGreen, p.rgbBlue) == kMagenta) {
        p.rgbRed = GetRValue(background);
        p.rgbGreen = GetGValue(background);
        p.rgbBlue = GetBValue(background);
      }
    icon = CreateCompatibleBitmap(screen, width, height);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, icon);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, width, height, 0, 0, info.bmWidth, info.bmHeight, pixels.data(), &bits, DIB_RGB_COLORS,
                  SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  DeleteObject(source);
  return icon;
}

}  // namespace

void FreeStateIcons() {
  if (g_stripDc) {
    SelectObject(g_stripDc, g_stripFirst);
    DeleteDC(g_stripDc);
    DeleteObject(g_strip);
    g_stripDc = nullptr;
    g_strip = nullptr;
  }
  for (auto& variant : g_icons)
    for (HBITMAP& b : variant) {
      if (b) DeleteObject(b);
      b = nullptr;
    }
}

void LoadStateIcons() {
  FreeStateIcons();
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = g_browser.threadFont ? SelectObject(screen, g_browser.threadFont) : nullptr;
  TEXTMETRICA tm;
  GetTextMetricsA(screen, &tm);
  if (old) SelectObject(screen, old);
  int width = tm.tmAveCharWidth * 2;
  if (width < 16) width = 16;
  int height = tm.tmHeight + tm.tmExternalLeading;
  if (height < 8) height = 8;
  const COLORREF backgrounds[2] = {Background(0, COLOR_WINDOW), Background(4, COLOR_HIGHLIGHT)};
  for (int v = 0; v < 2; ++v)
    for (int i = 0; i < kStateIconCount; ++i) g_icons[v][i] = MakeIcon(screen, kIconNames[i], width, height, backgrounds[v]);
  g_iconWidth = width;
  g_iconHeight = height;
  g_stripDc = CreateCompatibleDC(screen);
  g_strip = CreateCompatibleBitmap(screen, width * kStateIconCount, height * 2);
  g_stripFirst = SelectObject(g_stripDc, g_strip);
  HDC icon = CreateCompatibleDC(screen);
  for (int v = 0; v < 2; ++v)
    for (int i = 0; i < kStateIconCount; ++i) {
      // A missing picture leaves its place on the row's background.
      if (!g_icons[v][i]) {
        const RECT place = {i * width, v * height, (i + 1) * width, (v + 1) * height};
        SetBkColor(g_stripDc, backgrounds[v]);
        ExtTextOutA(g_stripDc, 0, 0, ETO_OPAQUE, &place, nullptr, 0, nullptr);
        continue;
      }
      HGDIOBJ before = SelectObject(icon, g_icons[v][i]);
      BitBlt(g_stripDc, i * width, v * height, width, height, icon, 0, 0, SRCCOPY);
      SelectObject(icon, before);
    }
  DeleteDC(icon);
  ReleaseDC(nullptr, screen);
}

HBITMAP StateIconBitmap(int icon, bool selected) {
  if (icon < 0 || icon >= kStateIconCount) return nullptr;
  return g_icons[selected ? 1 : 0][icon];
}

void DrawStateIcon(HDC dc, int icon, bool selected, int x, int y, int height) {
  if (icon < 0 || icon >= kStateIconCount || !g_stripDc) return;
  BitBlt(dc, x, y, g_iconWidth, height < g_iconHeight ? height : g_iconHeight, g_stripDc, icon * g_iconWidth,
         selected ? g_iconHeight : 0, SRCCOPY);
}
