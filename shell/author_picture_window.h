// The author picture window ("Old Wendle"): the picture and sound of the
// current message's author, drawn by an image view ("CVuzImageClass").
// Windows only.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

// A child window that paints a BMP file's bits at their own size.
struct ImageView {
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;
  HWND window = nullptr;
  std::vector<uint8_t> info;  // 40-byte header and colour table
  std::vector<uint8_t> bits;
};

bool CreateImageView(ImageView& view, HINSTANCE instance, HWND parent, const RECT& rect);
// Replaces the picture with the file's; false (and no picture) when the file
// cannot be read or is refused.
bool LoadImageFile(ImageView& view, const char* path, bool repaint);
void FreeImage(ImageView& view);
void FreeImageWindow(ImageView& view);
void MoveImageWindow(ImageView& view, int left, int top, int width, int height);
void ShowImageWindow(ImageView& view, bool show);
int GetImageWidth(const ImageView& view);
int GetImageHeight(const ImageView& view);

// A BMP file (or a bare header, colour table and bits) as one movable global
// block holding a packed DIB; null when it cannot be read or is refused.
HGLOBAL LoadDib(const char* path);
// A screen bitmap of a packed DIB, the palette selected first when given.
HBITMAP DibToBitmap(HGLOBAL dib, HPALETTE palette);
// A screen bitmap of a picture file through the checks above; null when
// refused. The toolbar's macro and tool pictures come this way.
HBITMAP LoadBitmapFile(const char* path);

// The sound beside a picture is played through this seam.
struct AuthorSoundHooks {
  BOOL (*playSound)(const char* path, UINT flags);  // sndPlaySound
};
extern AuthorSoundHooks g_authorSoundHooks;
extern const AuthorSoundHooks kDefaultAuthorSoundHooks;

void OpenAuthorPicture();
HWND AuthorPictureWindow();
// The picture of the author of the current message (empty: none).
void UpdateAuthorPicture(const char* author);
// The image view of the open window, for tests; null when it is closed.
const ImageView* AuthorPictureView();
// The author of the message the browser now shows ("" in an empty folder):
// the picture follows it.
void AuthorPictureMessageShown(const char* author);
struct WindowClassProcs;
// The window class.
void AddAuthorPictureWindowClass(WindowClassProcs& procs);
struct ShellOps;
// Opening the window and the window, in the shell's table.
void AddAuthorPictureOperations(ShellOps& ops);
