#include "tests/support/window_fixture.h"

#include <cstdint>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/png.h"

namespace testwin {

// Loops until PeekMessage finds nothing, so messages that handlers post during dispatch are
// dispatched too.
void PumpPending() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

namespace {

// The window's area as 24-bit pixels, rows from the bottom as a BMP file
// stores them or from the top as a PNG file does; drawn into the bitmap by
// the window itself when print is set (and it can), else copied from the
// screen. False when the window has no area.
bool CaptureWindow(HWND window, bool print, bool topDown, std::vector<uint8_t>* pixels, int* width, int* height) {
  // The whole window rectangle, frame included, in screen coordinates, which is also where the
  // screen copy reads from.
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  if (*width <= 0 || *height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = *width;
  // A negative height asks for top-down rows, and a positive one asks for bottom-up rows in BMP
  // file order.
  info.bmiHeader.biHeight = topDown ? -*height : *height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Falls back to a screen copy when PrintWindow fails, so a print request still yields pixels.
    if (!print || !PrintWindow(window, memory, 0)) BitBlt(memory, 0, 0, *width, *height, screen, r.left, r.top, SRCCOPY);
    // GDI may batch drawing calls; flushing before reading the bits makes the section memory hold
    // the finished drawing.
    GdiFlush();
    SelectObject(memory, old);
    // Rows are padded to a multiple of 4 bytes. For width 5: 15 bytes, (15+3)&~3 = 16.
    const size_t stride = (static_cast<size_t>(*width) * 3 + 3) & ~size_t{3};
    const uint8_t* from = static_cast<const uint8_t*>(bits);
    // Copied before DeleteObject frees the section memory. The rows keep their padding, which
    // WriteBitmapFile writes as is and SaveWindowPng skips over.
    pixels->assign(from, from + stride * static_cast<size_t>(*height));
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // False only when the DIB section could not be made; both device contexts are released either
  // way.
  return bitmap != nullptr;
}

bool WriteBitmapFile(const std::string& path, const std::vector<uint8_t>& rows, int width, int height) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;  // bottom-up
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  BITMAPFILEHEADER file = {};
  // The "BM" signature read as a little-endian 16-bit value.
  file.bfType = 0x4D42;
  // Pixels start right after the two headers, since a 24-bit bitmap has no palette.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = static_cast<DWORD>(file.bfOffBits + rows.size());
  FILE* out = std::fopen(path.c_str(), "wb");
  bool ok = out && std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&header, sizeof header, 1, out) == 1 &&
            std::fwrite(rows.data(), 1, rows.size(), out) == rows.size();
  // Closes even after a failed write, and a failed close also fails the save.
  if (out && std::fclose(out) != 0) ok = false;
  return ok;
}

// Windows still waiting to be painted: the window or any descendant with an
// update region.
BOOL CALLBACK FindUnpainted(HWND window, LPARAM found) {
  // With a null rectangle, GetUpdateRect only reports whether an update region exists. Hidden
  // windows are passed over.
  if (!IsWindowVisible(window) || !GetUpdateRect(window, nullptr, FALSE)) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

bool Unpainted(HWND window) {
  // Checks the window itself first, then its descendants; EnumChildWindows reaches every level.
  bool found = IsWindowVisible(window) && GetUpdateRect(window, nullptr, FALSE);
  if (!found) EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

bool PaintNow(HWND window, DWORD timeoutMs) {
  // Invalidates and erases the window, its frame and every child, and RDW_UPDATENOW has them
  // painted before the call returns.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Painted at once as a rule; messages are pumped only for a window that
  // asks again (what a test posted and has yet to see handled stays queued).
  const bool painted = !Unpainted(window) || PumpUntil([window] { return !Unpainted(window); }, timeoutMs);
  // Flushes this thread's batched GDI calls before a capture reads the screen.
  GdiFlush();
  // Wine paints a window into a buffer of its own that reaches the screen
  // only when the thread next waits for messages. A capture taken inside a
  // modal loop's timer (a dialog driver) would read the screen as it was
  // before: a wait that returns at once hands the buffers over, and takes no
  // message from the queue.
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  return painted;
}

bool SaveWindowBitmap(HWND window, const std::string& path) {
  std::vector<uint8_t> rows;
  int width = 0, height = 0;
  // Print mode, so the window draws itself. The bottom-up rows go to the file unchanged.
  return CaptureWindow(window, true, false, &rows, &width, &height) && WriteBitmapFile(path, rows, width, height);
}

bool SaveScreenBitmap(HWND window, const std::string& path) {
  // The result of PaintNow is ignored, so a window still waiting to be painted is captured anyway.
  PaintNow(window);
  std::vector<uint8_t> rows;
  int width = 0, height = 0;
  return CaptureWindow(window, false, false, &rows, &width, &height) && WriteBitmapFile(path, rows, width, height);
}

bool SaveWindowPng(HWND window, const std::string& path) {
  PaintNow(window);
  std::vector<uint8_t> bgr;
  int width = 0, height = 0;
  if (!CaptureWindow(window, false, true, &bgr, &width, &height)) return false;
  // Packed RGB without row padding, three bytes a pixel, as WritePng takes it.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows are top-down here, and stride skips each row's padding. For width 5, pixel (1,2)
      // starts at 2*16+3 = 35.
      const uint8_t* from = &bgr[y * stride + x * 3];
      uint8_t* to = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      to[0] = from[2];  // the bitmap holds blue, green, red
      to[1] = from[1];
      to[2] = from[0];
    }
  return testfs::WritePng(path, width, height, rgb);
}

bool WaitUntilGone(HWND window, DWORD timeoutMs) {
  return WaitUntil([window] { return !IsWindow(window); }, timeoutMs);
}

bool WaitUntilHidden(HWND window, DWORD timeoutMs) {
  // A destroyed window counts as hidden.
  return WaitUntil([window] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

bool WaitForFile(const std::string& path, DWORD timeoutMs) {
  // GetFileAttributesA succeeds for any existing file or directory.
  return WaitUntil([&path] { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }, timeoutMs);
}

std::vector<std::string>& RecordedBoxes() {
  // No function in this file clears it, so texts accumulate until a caller clears the returned
  // vector.
  static std::vector<std::string> boxes;
  return boxes;
}

int& BoxAnswer() {
  // Lasts for the process. An answer set through BoxRecorder stays in force for later tests.
  static int answer = IDOK;
  return answer;
}

int RecordBox(HWND, const char* text, const char*, UINT) {
  // A null text is recorded as an empty string; owner, title and type are ignored.
  RecordedBoxes().push_back(text ? text : "");
  return BoxAnswer();
}

BoxFunction BoxRecorder(int answer) {
  // Every recorder shares this one answer and the one RecordBox function, so the latest
  // BoxRecorder call decides what every box returns.
  BoxAnswer() = answer;
  return RecordBox;
}

bool BoxSaid(const std::string& part) {
  for (const std::string& box : RecordedBoxes())
    if (box.find(part) != std::string::npos) return true;
  return false;
}

bool Shot(HWND window, const std::string& name) { return SaveWindowPng(window, ScreenshotDirectory() + name); }

std::string WindowTitle(HWND window) {
  char title[256] = "";
  // The buffer starts empty, so a failed read gives "". Titles longer than 255 characters are cut.
  GetWindowTextA(window, title, sizeof title);
  return title;
}

std::string WindowText(HWND window) {
  // Sized from the reported length plus the terminator. The vector starts zeroed, so a failed read
  // gives an empty string.
  std::vector<char> text(static_cast<size_t>(std::max(0, GetWindowTextLengthA(window))) + 1);
  GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  return text.data();
}

std::string LowerText(std::string text) {
  // Lowers in place by the system's rules for the ANSI code page.
  CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::string WindowsPath(std::string path) {
  // "/x/y" becomes "Z:/x/y", then "Z:\x\y". A relative path only has its slashes turned.
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string ScreenshotDirectory() {
  const char* dir = std::getenv("PELMORA_SCREENSHOTS");
  std::string path = dir && *dir ? dir : ".";
  // "." becomes ".\". A directory already ending in either slash is kept as it is.
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  // Creates only the last level. The result is ignored, so an existing directory leaves the call's
  // failure unseen.
  CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

namespace {
struct DialogSearch {
  const char* titlePart;
  HWND found;
};
BOOL CALLBACK MatchDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  char name[16] = "", title[256] = "";
  // A longer class name is cut to 15 characters by the buffer and so can never equal "#32770".
  if (!GetClassNameA(window, name, sizeof name) || std::strcmp(name, "#32770") != 0) return TRUE;
  GetWindowTextA(window, title, sizeof title);
  // Matches the part anywhere in the title, with case counting.
  if (search->titlePart && !std::strstr(title, search->titlePart)) return TRUE;
  search->found = window;
  return FALSE;
}
}  // namespace

namespace {

struct WindowSearch {
  DWORD process;
  const char* className;
  const char* titlePart;
  HWND found;
  HWND besides;
};

BOOL CALLBACK MatchVisibleWindow(HWND window, LPARAM lParam) {
  auto* s = reinterpret_cast<WindowSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // besides lets WaitForWindowOf pass over a window it already has and find the next one of the
  // same kind.
  if (process != s->process || window == s->besides || !IsWindowVisible(window)) return TRUE;
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  // lstrcmpiA ignores case.
  if (s->className && lstrcmpiA(name, s->className) != 0) return TRUE;
  if (s->titlePart) {
    char title[512] = "";
    GetWindowTextA(window, title, sizeof title);
    if (!std::strstr(title, s->titlePart)) return TRUE;
  }
  s->found = window;
  return FALSE;
}

}  // namespace

HWND VisibleWindowOf(DWORD process, const char* className, const char* titlePart) {
  WindowSearch s = {process, className, titlePart, nullptr, nullptr};
  EnumWindows(MatchVisibleWindow, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitForWindowOf(DWORD process, const char* className, const char* titlePart, HWND besides, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    WindowSearch s = {process, className, titlePart, nullptr, besides};
    EnumWindows(MatchVisibleWindow, reinterpret_cast<LPARAM>(&s));
    // The search runs before the deadline check, so even a zero timeout searches once.
    if (s.found || GetTickCount() - start >= testtime::Scaled(timeoutMs)) return s.found;
    Sleep(50);
  }
}

HWND VisibleDescendant(HWND parent, const char* className) {
  WindowSearch s = {0, className, nullptr, nullptr, nullptr};
  // MatchVisibleWindow filters by process, so the parent's own process is used. The first visible
  // match at any depth wins.
  GetWindowThreadProcessId(parent, &s.process);
  EnumChildWindows(parent, MatchVisibleWindow, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

namespace {
BOOL CALLBACK MatchPopupMenu(HWND w, LPARAM out) {
  char name[16] = "";
  GetClassNameA(w, name, sizeof name);
  if (std::strcmp(name, "#32768") != 0 || !IsWindowVisible(w)) return TRUE;
  *reinterpret_cast<HWND*>(out) = w;
  return FALSE;
}
}  // namespace

HWND ThreadPopupMenu() {
  HWND found = nullptr;
  // EnumThreadWindows visits only the calling thread's top-level windows, so a menu shown by
  // another thread is not found.
  EnumThreadWindows(GetCurrentThreadId(), MatchPopupMenu, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND FindThreadDialog(const char* titlePart) {
  DialogSearch search{titlePart, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace testwin

namespace {

struct ProcessDialogSearch {
  DWORD process;
  const char* text;
  HWND found;
};

BOOL CALLBACK ChildShowsText(HWND child, LPARAM lParam) {
  auto* s = reinterpret_cast<ProcessDialogSearch*>(lParam);
  char text[256] = "";
  GetWindowTextA(child, text, sizeof text);
  // A child matches when its text, cut to 255 characters, contains the search text; an empty
  // search text matches any child.
  if (std::string(text).find(s->text) == std::string::npos) return TRUE;
  s->found = child;
  return FALSE;
}

BOOL CALLBACK ProcessDialogWithText(HWND window, LPARAM lParam) {
  auto* s = reinterpret_cast<ProcessDialogSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char cls[64] = "", title[256] = "";
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, title, sizeof title);
  // Only visible "#32770" dialogs of the process qualify.
  if (process != s->process || std::string(cls) != "#32770" || !IsWindowVisible(window)) return TRUE;
  // The title must equal the text exactly; otherwise some child of the dialog must show it.
  if (std::string(title) != s->text) {
    ProcessDialogSearch inner = {process, s->text, nullptr};
    EnumChildWindows(window, ChildShowsText, reinterpret_cast<LPARAM>(&inner));
    if (!inner.found) return TRUE;
  }
  s->found = window;
  return FALSE;
}

}  // namespace

namespace testwin {

void EndHelpProgram() {
  // 300 tries, 100 ms apart: about 30 seconds, not stretched by the time scale. Returns quietly
  // when no help window appears.
  for (int i = 0; i < 300; ++i) {
    if (HWND help = FindWindowA("MS_WINHELP", nullptr)) {
      DWORD id = 0;
      GetWindowThreadProcessId(help, &id);
      // When the process can't be opened, the function still returns without trying again.
      if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
      }
      return;
    }
    Sleep(100);
  }
}

HWND WaitForProcessDialog(DWORD process, const char* text, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  // Unlike WaitForWindowOf, a zero deadline searches no times and returns null.
  while (GetTickCount() - start < testtime::Scaled(timeoutMs)) {
    ProcessDialogSearch s = {process, text, nullptr};
    EnumWindows(ProcessDialogWithText, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    Sleep(100);
  }
  return nullptr;
}

bool AnswerFileDialog(DWORD process, const char* title, const char* name) {
  HWND dialog = WaitForProcessDialog(process, title);
  if (!dialog) return false;
  for (int id : {1148, 1152}) {  // the name's field, in either style
    if (HWND field = GetDlgItem(dialog, id)) SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name));
  }
  // Posted, not sent, so this thread does not block on the other program's handling of the dialog.
  // WaitUntilGone then polls, its 5000 ms stretched by the time scale.
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog, 5000);
  return !IsWindow(dialog);
}

bool AnswerPrintDialog(DWORD process) {
  // Found by a title of exactly "Print", or by a control whose text contains "Print".
  HWND dialog = WaitForProcessDialog(process, "Print");
  if (!dialog) return false;
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  WaitUntilGone(dialog, 5000);
  return !IsWindow(dialog);
}

}  // namespace testwin
