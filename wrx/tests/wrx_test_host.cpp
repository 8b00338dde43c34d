/*
 * Sets up one hidden host window for the whole test program and records what reaches it. Its
 * window procedure and the message-box and error hooks append to the shared record vectors, which
 * ResetRecords empties before each test. The helpers build creation records for hidden children of
 * that host and hand text in as a movable global buffer. They then read results back: lines, the
 * buffer, rendered picture pixels, combo entries and raster font sizes. HiddenArgs reads the host
 * handle, so a record made before the environment's SetUp runs carries a null parent.
 */
#include "wrx/tests/wrx_test_host.h"

#include "wrx/wrx_block.h"
#include "wrx/wrx_picture.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <fstream>
#include <sstream>

namespace wrxtest {

std::vector<Notice> g_notices;
std::vector<int> g_errors;
std::vector<std::string> g_routines;
std::vector<Box> g_boxes;
std::vector<Box> g_questions;
int g_answer = IDNO;

namespace {

HWND g_host = nullptr;

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Only this fixed message range and edit-change commands are recorded; every other message goes
  // to the default procedure.
  if ((msg >= 2724 && msg <= 2730) || (msg == WM_COMMAND && HIWORD(wp) == EN_CHANGE)) {
    g_notices.push_back(Notice{msg, wp});
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

int RecordBox(HWND, const char* text, const char* title, UINT type) {
  // Any button set other than plain OK counts as a question and gets g_answer, while an OK box is
  // answered IDOK.
  const bool question = (type & MB_TYPEMASK) != MB_OK;
  (question ? g_questions : g_boxes).push_back(Box{text ? text : "", title ? title : ""});
  return question ? g_answer : IDOK;
}

void RecordError(int code, const char* routine) {
  g_errors.push_back(code);
  g_routines.push_back(routine ? routine : "");
}

class HostEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // ASSERT_TRUE returns from SetUp on failure, so neither the host nor the hooks are installed
    // after a failed class registration.
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(RegisterWrxClass(instance));
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = instance;
    wc.lpszClassName = "WrxTestHost";
    // The result is not checked here; a failed registration shows up as the null window asserted
    // below.
    RegisterClassA(&wc);
    g_host = CreateWindowExA(0, "WrxTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr, instance,
                             nullptr);
    ASSERT_NE(g_host, nullptr);
    g_wrxHooks.messageBox = RecordBox;
    g_wrxHooks.errorObserver = RecordError;
    SetWrxSharedFlags(WRXF_SILENT);
  }
  void TearDown() override {
    DestroyWindow(g_host);
    UnloadWrx();
  }
};

// Registering at static initialization makes gtest run SetUp before the first test and TearDown
// after the last; gtest owns the environment object.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new HostEnvironment);

}  // namespace

HWND HostWindow() { return g_host; }

void ResetRecords() {
  g_notices.clear();
  g_errors.clear();
  g_routines.clear();
  g_boxes.clear();
  g_questions.clear();
  // The answer returns to IDNO so that questions get No unless a test sets another answer.
  g_answer = IDNO;
}

WrxArgList HiddenArgs(DWORD controlStyle) {
  WrxArgList a;
  // Zeroes every field not set below, including the arrays, before strcpy fills the typeface.
  memset(&a, 0, sizeof a);
  a.width = 600;
  a.height = 400;
  a.initialLine = 1;
  a.inputKind = 'B';
  a.lineDelimiter = 13;
  a.saveType = 4;
  a.instance = GetModuleHandleA(nullptr);
  a.parent = g_host;
  a.style = WS_CHILD | WRX_HIDDEN | controlStyle;
  // Both flags mirror the style bits: WRX_WORDWRAP alone gives wordWrap 1 and readOnly 0.
  a.wordWrap = (controlStyle & WRX_WORDWRAP) != 0;
  a.readOnly = (controlStyle & WRX_READONLY) != 0;
  strcpy(a.typeface, "Arial");
  a.pointSize = 12;
  return a;
}

HWND CreateHidden(WrxArgList& args) { return CreateWrxWindow(&args); }

HWND CreateFromText(const std::string& text, DWORD controlStyle, char delimiter) {
  WrxArgList a = HiddenArgs(controlStyle);
  a.lineDelimiter = delimiter;
  SetArgsText(a, text);
  return CreateWrxWindow(&a);
}

void SetArgsText(WrxArgList& a, const std::string& text) {
  // The block is one byte longer than the text, while bufferSize counts only the text: "ab" gives
  // a 3-byte block and size 2.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(h), text.data(), text.size());
  GlobalUnlock(h);
  a.bufferHandle = h;  // the window owns it from here
  a.bufferSize = int32_t(text.size());
}

// Each call a directory of its own, removed with what it holds when the test
// program ends; named without the closing separator.
std::string TempDir() {
  // Kept in a function-static vector, each directory lives until static destruction; path() ends
  // in a separator, which substr drops.
  static std::vector<std::unique_ptr<testfs::TempDir>> made;
  made.push_back(std::make_unique<testfs::TempDir>("wrx"));
  const std::string& path = made.back()->path();
  return path.substr(0, path.size() - 1);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses stop this parsing as a function declaration; a missing file gives an
  // empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string LineText(HWND hwnd, long line) {
  char text[2100];
  int n = GetWrxLine(hwnd, line, text, sizeof text, nullptr, 0);
  return n < 0 ? std::string("<none>") : std::string(text, size_t(n));
}

std::string BufferBytes(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  // A missing window or buffer handle gives an empty string.
  if (!w || !w->arg.bufferHandle) return std::string();
  const char* p = static_cast<const char*>(GlobalLock(w->arg.bufferHandle));
  std::string s(p, size_t(w->arg.bufferSize));
  GlobalUnlock(w->arg.bufferHandle);
  return s;
}

std::vector<COLORREF> RenderPicture(HWND hwnd, int id, int width, int height, bool* drawn) {
  BITMAPINFO bi{};
  // The negative height makes the DIB top-down, so pixel k is row k / width, column k % width.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP section = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, section);
  RECT all{0, 0, width, height};
  // Pixels the picture leaves undrawn stay white.
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  WrxWindow* w = GetWrxWindow(hwnd);
  const bool ok = w && DrawPictureImage(w, mem, id, 0, 0, width, height);
  if (drawn) *drawn = ok;
  // Flushes pending GDI drawing into the section's bits before they are read.
  GdiFlush();
  std::vector<COLORREF> out;
  for (int k = 0; k < width * height; ++k) {
    const uint32_t px = static_cast<const uint32_t*>(bits)[k];
    // The low byte of a 32-bit DIB pixel is blue, so 0x00FF0000 becomes RGB(255, 0, 0).
    out.push_back(RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF));
  }
  SelectObject(mem, old);
  DeleteObject(section);
  DeleteDC(mem);
  return out;
}

namespace {
const char kRasterFile[] = "Z:\\usr\\share\\wine\\fonts\\sserife.fon";
}

std::vector<std::string> AddRasterFace() {
  std::vector<std::string> sizes;
  // FR_PRIVATE keeps the face to this process; a result of zero means the file was not added.
  if (AddFontResourceExA(kRasterFile, FR_PRIVATE, nullptr) <= 0) return sizes;
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  for (int height : {11, 13, 16}) {
    char text[16];
    // Integer division turns pixels into points: at 96 dpi, heights 11, 13 and 16 give 8, 9 and
    // 12, written " 8", " 9", "12".
    snprintf(text, sizeof text, "%2d", height * 72 / dpi);
    // Heights that round to the same point size are listed once.
    if (sizes.empty() || sizes.back() != text) sizes.push_back(text);
  }
  return sizes;
}

void RemoveRasterFace() { RemoveFontResourceExA(kRasterFile, FR_PRIVATE, nullptr); }

std::vector<std::string> ComboEntries(HWND combo) {
  std::vector<std::string> entries;
  const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT k = 0; k < n; ++k) {
    char text[64] = "";
    // An entry too long for the 64-byte buffer is pushed as an empty string.
    if (SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(k), 0) < LRESULT(sizeof text))
      SendMessageA(combo, CB_GETLBTEXT, WPARAM(k), LPARAM(text));
    entries.push_back(text);
  }
  return entries;
}

}  // namespace wrxtest
