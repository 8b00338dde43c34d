// The author picture window ("Old Wendle") and its image view
// ("CVuzImageClass"): the file is read through the rich-text control's BMP
// checks, so a hostile header never sizes a buffer here.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "browser/browser_state.h"
#include "core/appstate.h"
#include "core/ini.h"
#include "core/service_keys.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "core/file_exists.h"
#include "msgbase/topic_open.h"
#include "shell/author_picture.h"
#include "shell/author_picture_window.h"

namespace {

constexpr const char* kImageClass = "CVuzImageClass";
constexpr const char* kPortraitClass = "Old Wendle";
// The window placement slot for this window: moves and sizes are saved under it, and
// OpenAuthorPicture reads it back, so a reopened window appears where the last one was left.
constexpr int kPortraitSlot = 15;
constexpr int kFrame = 4;  // the sunken frame's distance from the picture

// The frame's one portrait of the author: its window, its picture and the file it came from.
HWND g_portrait = nullptr;
// The image view lives for the whole process because its address is stored in the child window's
// extra bytes (see CreateImageView), and that address must stay valid for as long as the window
// exists.
ImageView g_portraitView;
// The lower-cased path of the picture shown. It is empty when no candidate file exists, and it is
// cleared when the window is destroyed. lstrcpynA cuts it to fit the 260 bytes.
char g_picturePath[260] = "";
// Kept while the window is closed as well, so opening the window shows the current author's
// picture and title at once.
std::string g_author;  // of the current message, as the browser last gave it

// The default playSound of the sound seam, forwarding to sndPlaySoundA.
BOOL PlaySoundFile(const char* path, UINT flags) { return sndPlaySoundA(path, flags); }

// Appends the file to *data in 8 KB chunks until fread returns 0, so callers pass an empty vector.
// It is false only when the path is null or empty or the file will not open; an empty file gives
// true with no bytes.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* data) {
  FILE* file = path && *path ? std::fopen(path, "rb") : nullptr;
  if (!file) return false;
  uint8_t chunk[8192];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) data->insert(data->end(), chunk, chunk + n);
  std::fclose(file);
  return true;
}

// Needs the "BM" file header, because it goes through ReadDibBytes and not the loose reader that
// LoadDib uses.
bool ReadDibFile(const char* path, wrxdib::Dib& out) {
  std::vector<uint8_t> data;
  return ReadWholeFile(path, &data) && ReadDibBytes(data.data(), data.size(), out);
}

// Draws the picture at its own size at the child's top-left corner: source and destination
// rectangles are equal, so StretchDIBits copies without scaling. Nothing is drawn while the view
// holds no header or no bits.
void PaintImage(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  // The view pointer is in extra slot 0, set by CreateImageView after the window exists. The slot
  // reads as zero before that, which skips drawing.
  auto* view = reinterpret_cast<ImageView*>(GetWindowLongPtrA(window, 0));
  if (view && !view->info.empty() && !view->bits.empty()) {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(view->info.data());
    // GetImageHeight gives the absolute height, so a top-down DIB (negative biHeight) still gets a
    // positive destination height.
    const int width = GetImageWidth(*view), height = GetImageHeight(*view);
    StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, view->bits.data(), info, DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(window, &ps);
}

LRESULT ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintImage(window); return 0;
    case WM_ERASEBKGND: return 1;  // the bits cover what they draw on
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK ImageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedWndProc<ImageProc>(window, message, wParam, lParam);
}

// Titles the window "[author]", or "[None]" for an empty author; for example "Ann" gives "[Ann]".
// snprintf cuts the title to the 120-byte buffer.
void SetPortraitTitle() {
  if (!g_portrait) return;
  char title[120];
  std::snprintf(title, sizeof title, "[%s]", g_author.empty() ? "None" : g_author.c_str());
  SetWindowTextA(g_portrait, title);
}

// Button face, the picture centred in a sunken frame; the image view sits on
// the picture.
void PaintPortrait(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const int width = GetImageWidth(g_portraitView), height = GetImageHeight(g_portraitView);
  if (width > 0 && height > 0) {
    // Centres the picture in the client area. For example, a 262x240 client and a 100x80 picture
    // give left 81 and top 80. With kFrame 4 the sunken edge is then drawn at (77,76)-(185,164). A
    // picture wider than the client gets a negative left.
    const int left = (client.right - width) / 2, top = (client.bottom - height) / 2;
    RECT frame = {left - kFrame, top - kFrame, left + width + kFrame, top + height + kFrame};
    DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
    // The child view is moved onto the centred picture on every paint, so a resize only needs the
    // invalidation done in PortraitProc.
    MoveImageWindow(g_portraitView, left, top, width, height);
    ShowImageWindow(g_portraitView, true);
  } else {
    // With no picture (FreeImage leaves the header empty, so the width is 0), the child is hidden
    // and only the button face shows.
    ShowImageWindow(g_portraitView, false);
  }
  EndPaint(window, &ps);
}

// Sets g_portrait during WM_CREATE. This lets OpenAuthorPicture, which sends WM_MDICREATE
// synchronously, find the window as soon as the send returns. The view starts out covering the
// client area, and PaintPortrait then moves it onto the picture.
void OnPortraitCreate(HWND window) {
  g_portrait = window;
  RECT client;
  GetClientRect(window, &client);
  CreateImageView(g_portraitView, GetModuleHandleA(nullptr), window, client);
}

// Posts WM_CLOSE instead of destroying at once. The close then runs through DefMDIChildProcA after
// the current message returns.
LRESULT ClosePortrait(HWND window) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  return 0;
}

// Destroys the child, clears the picture, path and handle, so the next OpenAuthorPicture creates a
// fresh window. g_author is kept.
void OnPortraitDestroy() {
  FreeImageWindow(g_portraitView);
  g_picturePath[0] = 0;
  g_portrait = nullptr;
}

LRESULT PortraitProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // WM_CREATE breaks instead of returning, so DefMDIChildProcA still sees it.
    case WM_CREATE: OnPortraitCreate(window); break;
    case WM_PAINT: PaintPortrait(window); return 0;
    case WM_MOVE:
    case WM_SIZE:
      // Records the new placement in the window's slot and invalidates with erase, so the picture
      // is re-centred. Both messages then still reach DefMDIChildProcA, which an MDI child must
      // let see them.
      SaveWindowState(window, 0, kPortraitSlot, false);
      InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_COMMAND:
      // OK and Cancel commands close the window the same way Escape does.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) return ClosePortrait(window);
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) return ClosePortrait(window);
      break;
    case WM_DESTROY: OnPortraitDestroy(); break;
    default: break;
  }
  return DefMDIChildProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK PortraitWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedWndProc<PortraitProc>(window, message, wParam, lParam);
}


// Reads "Download Directory" from the "Service <key>" section of the user ini file and adds a
// trailing backslash when missing. For example, "C:\dl" becomes "C:\dl\". It stays empty when the
// key is unset.
std::string DownloadDirectory(const std::string& service) {
  char section[64];
  std::snprintf(section, sizeof section, "Service %s", service.c_str());
  char dir[kIniStringValue] = "";
  IniKey table[] = {{"Download Directory", dir, INI_STRING, 0}, {"", nullptr, 0, 0}};
  readini(g_userIniName, section, table);
  std::string out = dir;
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

}  // namespace

// The production seam; tests may swap g_authorSoundHooks and restore it from this.
const AuthorSoundHooks kDefaultAuthorSoundHooks = {PlaySoundFile};
// A seam for the whole process, replaced by tests.
AuthorSoundHooks g_authorSoundHooks = kDefaultAuthorSoundHooks;

// --- The image view. ---

bool CreateImageView(ImageView& view, HINSTANCE instance, HWND parent, const RECT& rect) {
  // Registers the class on every call; CS_HREDRAW and CS_VREDRAW repaint the whole child on
  // resize, and one LONG_PTR of extra bytes holds the view pointer.
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ImageWndProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kImageClass;
  RegisterClassA(&wc);  // already registered by an earlier view: that class serves
  view.instance = instance;
  view.parent = parent;
  view.window = CreateWindowA(kImageClass, nullptr, WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent, nullptr, instance, nullptr);
  if (!view.window) return false;
  // Stores the view's address for PaintImage; the view must outlive the window, which
  // FreeImageWindow ensures by destroying the window before clearing it.
  SetWindowLongPtrA(view.window, 0, reinterpret_cast<LONG_PTR>(&view));
  return true;
}

// Frees the old picture first, so a refused file leaves the view empty rather than showing the
// previous picture. The repaint passes no erase, since ImageProc ignores WM_ERASEBKGND anyway.
bool LoadImageFile(ImageView& view, const char* path, bool repaint) {
  FreeImage(view);
  wrxdib::Dib dib;
  const bool ok = ReadDibFile(path, dib);
  if (ok) {
    // The header and bits are moved in only on success, so the view never holds a header without
    // its bits.
    view.info = std::move(dib.info);
    view.bits = std::move(dib.bits);
  }
  if (repaint && view.window) InvalidateRect(view.window, nullptr, FALSE);
  return ok;
}

void FreeImage(ImageView& view) {
  view.info.clear();
  view.bits.clear();
}

void FreeImageWindow(ImageView& view) {
  // Destroys only a window that still exists, then forgets the handle and the picture, so calling
  // it twice is harmless.
  if (view.window && IsWindow(view.window)) DestroyWindow(view.window);
  view.window = nullptr;
  FreeImage(view);
}

void MoveImageWindow(ImageView& view, int left, int top, int width, int height) {
  if (view.window) MoveWindow(view.window, left, top, width, height, TRUE);
}

void ShowImageWindow(ImageView& view, bool show) {
  // SW_SHOWNA shows the child without activating it, so focus stays where it was.
  if (view.window) ShowWindow(view.window, show ? SW_SHOWNA : SW_HIDE);
}

int GetImageWidth(const ImageView& view) {
  // biWidth sits at offset 4 of the 40-byte header; 0 when no header is loaded.
  return view.info.size() >= wrxdib::kInfoHeaderSize ? static_cast<int>(wrxdib::Get32(view.info.data() + 4)) : 0;
}

int GetImageHeight(const ImageView& view) {
  if (view.info.size() < wrxdib::kInfoHeaderSize) return 0;
  const int32_t height = static_cast<int32_t>(wrxdib::Get32(view.info.data() + 8));
  // biHeight sits at offset 8. A negative value marks top-down rows, so its absolute value is the
  // on-screen height; for example -80 gives 80.
  return height < 0 ? -height : height;
}

// --- Packed DIBs. ---

HGLOBAL LoadDib(const char* path) {
  wrxdib::Dib dib;
  std::vector<uint8_t> data;
  // Uses the loose reader, so a bare header, colour table and bits without "BM" are accepted here
  // too.
  if (!ReadWholeFile(path, &data) || !ReadLooseDibBytes(data.data(), data.size(), dib)) return nullptr;
  const std::vector<uint8_t> packed = wrxdib::PackDib(dib);
  // A movable, zero-filled global block that the caller owns and must GlobalFree. If locking
  // fails, the block is freed before returning null.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, packed.size());
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, packed.data(), packed.size());
  GlobalUnlock(block);
  return block;
}

HBITMAP DibToBitmap(HGLOBAL dib, HPALETTE palette) {
  if (!dib) return nullptr;
  const auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
  if (!p) return nullptr;
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(p);
  const uint32_t colours = wrxdib::ColourCount(header->biBitCount, header->biClrUsed);
  // The bits follow the header and the colour table. For example, a 40-byte header and 16 colours
  // put them at offset 40 + 16*4 = 104.
  const uint8_t* bits = p + header->biSize + colours * sizeof(RGBQUAD);
  HDC dc = GetDC(nullptr);
  HPALETTE old = nullptr;
  if (palette) {
    // The given palette is selected and realised on the screen DC before the bitmap is made, and
    // the old one is restored before the DC is released.
    old = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  // CBM_INIT fills the new device-dependent bitmap from the DIB's bits, converted to the screen
  // DC's format.
  HBITMAP bitmap = CreateDIBitmap(dc, header, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO*>(p), DIB_RGB_COLORS);
  if (old) SelectPalette(dc, old, FALSE);
  ReleaseDC(nullptr, dc);
  GlobalUnlock(dib);
  return bitmap;
}

HBITMAP LoadBitmapFile(const char* path) {
  HGLOBAL dib = LoadDib(path);
  if (!dib) return nullptr;
  HBITMAP bitmap = DibToBitmap(dib, nullptr);
  // The packed block is only needed for the conversion; the caller owns the returned HBITMAP.
  GlobalFree(dib);
  return bitmap;
}

// --- The author picture window. ---

HWND AuthorPictureWindow() { return g_portrait; }

// Null when the window is closed, even though g_portraitView itself always exists.
const ImageView* AuthorPictureView() { return g_portrait ? &g_portraitView : nullptr; }

void UpdateAuthorPicture(const char* author) {
  // The author is recorded before the closed-window return, so a later OpenAuthorPicture uses it.
  g_author = author ? author : "";
  if (!g_portrait) return;
  AuthorPictureQuery query;
  query.dataDir = g_app.dataDir;
  query.service = ServiceKeyOf(g_topic.openName);
  // A folder without a service key searches the "local" service's directories.
  if (query.service.empty()) query.service = "local";
  query.downloadDir = DownloadDirectory(query.service);
  query.author = g_author;
  std::string found;
  // The first candidate that exists wins, in the order AuthorPictureCandidates gives.
  for (const std::string& path : AuthorPictureCandidates(query))
    if (FileExists(path)) {
      found = path;
      break;
    }
  // Lower-cases the found path before it is stored and before the sound path is derived. This way
  // a file found as "ANN.BMP" still ends in ".bmp" for AuthorSoundPath, giving "ann.wav".
  for (char& c : found) c = LowerChar1252(c);
  lstrcpynA(g_picturePath, found.c_str(), sizeof g_picturePath);
  // When no file is found, or the file is refused, the view ends up empty, so PaintPortrait hides
  // it.
  if (found.empty() || !LoadImageFile(g_portraitView, g_picturePath, true)) FreeImage(g_portraitView);
  InvalidateRect(g_portrait, nullptr, TRUE);
  SetPortraitTitle();
  const std::string sound = AuthorSoundPath(found);
  // The sound plays asynchronously, and only when its file exists; SND_NODEFAULT keeps the system
  // default sound from playing in its place.
  if (!sound.empty() && FileExists(sound)) g_authorSoundHooks.playSound(sound.c_str(), SND_ASYNC | SND_NODEFAULT);
}

void OpenAuthorPicture() {
  // An open window is restored from an icon if needed and activated, not created again.
  if (g_portrait) {
    if (IsIconic(g_portrait)) ShowWindow(g_portrait, SW_RESTORE);
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(g_portrait), 0);
    return;
  }
  if (!g_shell.mdiClient) return;
  char title[120];
  std::snprintf(title, sizeof title, "[%s]", g_author.empty() ? "None" : g_author.c_str());
  const WindowPlacement& p = g_windowPlacements[kPortraitSlot];
  // A placement counts only when both its width and height are positive; otherwise Windows picks
  // the position and the size is 270x280.
  const bool remembered = p.width > 0 && p.height > 0;
  MDICREATESTRUCTA create = {kPortraitClass,
                             title,
                             GetModuleHandleA(nullptr),
                             remembered ? p.left : CW_USEDEFAULT,
                             remembered ? p.top : CW_USEDEFAULT,
                             remembered ? p.width : 270,
                             remembered ? p.height : 280,
                             WS_CLIPCHILDREN,
                             0};
  SendMessageA(g_shell.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create));
  // WM_MDICREATE is sent synchronously, so g_portrait is already set by WM_CREATE and the picture
  // loads now. If creation failed, this only records the author.
  UpdateAuthorPicture(g_author.c_str());
}

void AuthorPictureMessageShown(const char* author) {
  g_author = author ? author : "";
  // Only an open window is updated. UpdateAuthorPicture sets g_author again, to the same value.
  if (g_portrait) UpdateAuthorPicture(g_author.c_str());
}

void AddAuthorPictureWindowClass(WindowClassProcs& procs) { procs.portrait = PortraitWndProc; }

void AddAuthorPictureOperations(ShellOps& ops) {
  ops.openPortraitWindow = OpenAuthorPicture;
  ops.portraitWindow = AuthorPictureWindow;
}
