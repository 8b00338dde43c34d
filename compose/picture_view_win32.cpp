// Saved pictures and Internet shortcuts placed at the end of the message
// view ("View Inline"): bitmaps and metafiles as they are, JPEG through the
// djpeg front end run in-process, GIF through the user's converter.
#include "compose/picture_view.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/child_process.h"
#include "compose/markup_view.h"
#include "core/user_settings.h"
#include "wrx/wrx.h"

namespace {

std::string Extension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '\\');
  const char* other = std::strrchr(path, '/');
  if (other > slash) slash = other;
  if (!dot || (slash && dot < slash)) return "";
  std::string ext = dot;
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// A fresh name for a converted bitmap, so no file of the user's (such as
// "photo.bmp" beside "photo.jpg") is overwritten or erased.
std::string TemporaryBitmap() {
  char dir[MAX_PATH];
  char name[MAX_PATH];
  if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "plp", 0, name)) return "";
  return name;
}

// Placing a file that is no bitmap would make the control complain aloud;
// a converter that wrote nothing is to fail quietly.
bool LooksLikeBitmap(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[2] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return got == 2 && head[0] == 'B' && head[1] == 'M';
}

void InsertLine(HWND control, const char* text) { WrxInsertString(control, text, -1, -1, 0); }

// Pictures go below what the view holds so far.
void MoveToEnd(HWND control) {
  WrxFieldRec* field = new WrxFieldRec();
  field->size = sizeof(WrxFieldRec);
  if (GetWrxField(control, field) && field->lineCount > 0) {
    const long last = field->lineCount - 1;
    SetWrxCursorPos(control, last, GetWrxLine(control, last, nullptr, 0, nullptr, 0), 0);
  }
  delete field;
}

void ShowGifPicture(HWND control, const char* path) {
  const std::string command = Gif2BmpCommand(g_user.gif2Bmp, path, "");
  if (command.empty()) return;
  const std::string bitmap = TemporaryBitmap();
  if (bitmap.empty()) return;
  if (RunAndWait(Gif2BmpCommand(g_user.gif2Bmp, path, bitmap.c_str()).c_str(), SW_SHOWMINNOACTIVE) &&
      LooksLikeBitmap(bitmap) && IsWindow(control)) {
    // The wait let the view rewrap (or close): the end is found again.
    MoveToEnd(control);
    WrxPictureFromFile(control, bitmap.c_str(), 0, 1);
  }
  DeleteFileA(bitmap.c_str());
}

}  // namespace

std::string Gif2BmpCommand(const char* pattern, const char* gif, const char* bitmap) {
  std::string command = pattern ? pattern : "";
  size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  // The paths go in as they are: a template for paths with blanks quotes
  // its markers itself.
  auto put = [&command](const char* marker, const char* path) {
    size_t at = command.find(marker);
    if (at != std::string::npos) command.replace(at, 2, path);
  };
  put("%1", gif);
  put("%2", bitmap);
  return command;
}

int ShowUrlShortcut(HWND control, const char* path) {
  char url[4097] = "";
  GetPrivateProfileStringA("InternetShortcut", "URL", "", url, sizeof url, path);
  if (!url[0]) return 0;
  DeleteFileA(path);
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  std::string text = name;
  if (Extension(text.c_str()) == ".url") text.resize(text.size() - 4);
  InsertViewLink(control, url, text.c_str());
  // What follows is written in the highlight record's colour.
  SetWrxColor(control, g_fonts[13].textColour, 0);
  return 1;
}

bool PlaceViewPicture(HWND control, const char* path) {
  if (!path || !*path) return false;
  const std::string ext = Extension(path);
  // A shortcut never shows the decoded-file notice: its link stands in the
  // notice's place, and one without a URL shows nothing at all.
  if (ext == ".url") {
    ShowUrlShortcut(control, path);
    return true;
  }
  if (ext != ".bmp" && ext != ".wmf" && ext != ".jpg" && ext != ".jpeg" && ext != ".gif") return false;
  MoveToEnd(control);
  if (ext == ".bmp") {
    if (LooksLikeBitmap(path)) WrxPictureFromFile(control, path, 0, 1);
  } else if (ext == ".wmf") {
    WrxMetafileFromFile(control, path, 0, 1);
  } else if (ext == ".gif") {
    ShowGifPicture(control, path);
  } else {
    ShowJpegPicture(control, path, 0);
  }
  return false;
}

void ShowJpegPicture(HWND control, const char* path, int alignment) {
  const std::string bitmap = TemporaryBitmap();
  const bool made = !bitmap.empty() && ConvertJpegToBitmap(path, bitmap.c_str(), GetSystemMetrics(SM_SLOWMACHINE) != 0);
  if (made && LooksLikeBitmap(bitmap))
    WrxPictureFromFile(control, bitmap.c_str(), alignment, 1);
  else
    InsertLine(control, "[Invalid JPEG]\r\n");
  if (!bitmap.empty()) DeleteFileA(bitmap.c_str());
}

void AddPictureViewHooks(MessageViewHooks& hooks) { hooks.placePicture = PlaceViewPicture; }
