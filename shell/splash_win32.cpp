/*
 * Shows the splash picture, paints named bitmaps and runs the About box. The splash window's
 * WM_CREATE loads a .bmp found beside the program into the file's one ImageView, centres the
 * window on it and shows it topmost. WM_DESTROY frees that same view. The exported procedures only
 * pass messages to the private handlers through the guard wrappers.
 */
#include <cstdio>
#include <cstring>

#include "core/appstate.h"
#include "core/resstr.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/file_exists.h"
#include "resources/shell_ids.h"
#include "shell/author_picture_window.h"
#include "shell/splash.h"
#include "shell/toolbar.h"

void SplashPicturePath(const char* programPath, char* out) {
  char path[MAX_PATH];
  StrCopyN(path, programPath, sizeof path - 5);
  StrLower1252(path);
  // Lower-casing first lets ".EXE" match, and "32.exe" goes before ".exe" so that app32.exe
  // becomes app.bmp, not app32.bmp.
  strrepl(path, "32.exe", ".exe");
  strrepl(path, ".exe", ".bmp");
  std::strcpy(out, path);
}

namespace {

// The splash window's picture, drawn by the image view.
ImageView s_splashView;

LRESULT OnSplashCreate(HWND window) {
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  char picture[MAX_PATH];
  SplashPicturePath(program, picture);
  // Returning -1 from WM_CREATE makes CreateWindow fail, so a missing or unreadable picture means
  // there is no splash window.
  if (!PathExists(picture)) return -1;
  if (!LoadImageFile(s_splashView, picture, false)) return -1;
  const int width = GetImageWidth(s_splashView), height = GetImageHeight(s_splashView);
  // A 400-pixel-wide picture on a 1024-pixel screen gives x = 512 - 200 = 312.
  int x = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
  int y = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
  MoveWindow(window, x, y, width, height, FALSE);
  const RECT client = {0, 0, width, height};
  if (!CreateImageView(s_splashView, g_app.instance, window, client)) {
    FreeImage(s_splashView);
    return -1;
  }
  ShowImageWindow(s_splashView, true);
  ShowWindowQuiet(window, SW_SHOW);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  UpdateWindow(window);
  return 0;
}

// Only validates the update region so WM_PAINT stops coming; the image view draws the picture.
void ValidateByPainting(HWND window) {
  PAINTSTRUCT ps;
  BeginPaint(window, &ps);
  EndPaint(window, &ps);
}

void OnSplashDestroy() { FreeImageWindow(s_splashView); }

LRESULT SplashProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    // DefWindowProcA has already run; a failed set-up replaces its result with -1.
    case WM_CREATE: return OnSplashCreate(window) < 0 ? -1 : result;
    case WM_PAINT: ValidateByPainting(window); break;
    case WM_DESTROY: OnSplashDestroy(); break;
  }
  return result;
}

void PaintNamedBitmap(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  char name[41] = "";
  GetWindowTextA(window, name, sizeof name);
  // Its grey, black and white follow the user's button colours, as the toolbar's do.
  HBITMAP bitmap = LoadSysColorBitmap(g_app.instance, name, true);
  // A name with no bitmap draws nothing, but the paint still ends; each paint reloads the bitmap
  // and frees it.
  if (bitmap) {
    DrawBitmapAt(dc, bitmap, 0, 0);
    DeleteObject(bitmap);
  }
  EndPaint(window, &ps);
}

LRESULT BitmapProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintNamedBitmap(window); return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void OnAboutInitDialog(HWND dialog) {
  char text[128] = "";
  // At most 85 characters are read, which leaves the 128-byte buffer room for a replacement longer
  // than "%VERSION%".
  GetDlgItemTextA(dialog, IDC_ABOUT_VERSION, text, 85);
  strrepl(text, "%VERSION%", "5.50 build 311");
  SetDlgItemTextA(dialog, IDC_ABOUT_VERSION, text);
  char build[64];
  std::snprintf(build, sizeof build, "(Last build  %s)", "Wed Apr 26 14:25:28 2000");
  SetDlgItemTextA(dialog, IDC_ABOUT_BUILD, build);
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: OnAboutInitDialog(dialog); return 1;
    case WM_COMMAND:
      // Every WM_COMMAND reports handled; only OK and Cancel close, each with its own id.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return 1;
  }
  return 0;
}

}  // namespace

LRESULT CALLBACK SplashWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedWndProc<SplashProc>(window, message, wParam, lParam);
}

LRESULT CALLBACK BitmapWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedWndProc<BitmapProc>(window, message, wParam, lParam);
}

void DrawBitmapAt(HDC dc, HBITMAP bitmap, int x, int y) {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  SetMapMode(memory, GetMapMode(dc));
  BITMAP info = {};
  GetObjectA(bitmap, sizeof info, &info);
  POINT size = {info.bmWidth, info.bmHeight};
  // The bitmap's pixel size and the memory DC's origin become logical units, so the copy fits any
  // map mode of dc.
  DPtoLP(dc, &size, 1);
  POINT origin = {0, 0};
  DPtoLP(memory, &origin, 1);
  BitBlt(dc, x, y, size.x, size.y, memory, origin.x, origin.y, SRCCOPY);
  // The old object goes back before DeleteDC, so the bitmap is free for the caller to delete.
  SelectObject(memory, old);
  DeleteDC(memory);
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedDialogCall(AboutProc, dialog, message, wParam, lParam);
}

void AboutBox(HWND owner) { g_ui.dialogBox(g_app.instance, "ABOUTBOX", owner, AboutDlgProc, 0); }
