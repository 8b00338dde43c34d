// Saved pictures and Internet shortcuts placed at the end of the message view.
#pragma once
#include <windows.h>

#include <string>

#include "compose/message_view.h"

// The view's `placePicture`: a bitmap, metafile, JPEG or GIF goes to the end
// of the display (false: the notice stays); a shortcut becomes a link, or
// nothing when it holds no URL (true: the notice is left out).
bool PlaceViewPicture(HWND control, const char* path);
// Converts the JPEG and places it with the alignment; "[Invalid JPEG]" for a
// picture that cannot be read.
void ShowJpegPicture(HWND control, const char* path, int alignment);
// The shortcut's URL as a link named by the file; 0 (nothing shown, the file
// kept) when it holds no URL. The file is erased once shown.
int ShowUrlShortcut(HWND control, const char* path);
// The "Gif2Bmp" template with its first "%1" and "%2" replaced by the quoted
// paths; empty when no converter is set.
std::string Gif2BmpCommand(const char* pattern, const char* gif, const char* bitmap);
// Runs the djpeg front end in-process on the JPEG, writing a 256-colour BMP;
// false when the picture is broken or damaged (even where the decoder only
// warns), too large (over 16 Mpixel) or the
// decoder is not built in. The files it opened are closed either way.
bool ConvertJpegToBitmap(const char* jpeg, const char* bitmap, bool integerDct);
struct MessageViewHooks;
// The view's pictures placed in its control.
void AddPictureViewHooks(MessageViewHooks& hooks);
