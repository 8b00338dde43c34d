// What the windows draw as a user moves through them, in the whole program
// (see frame_script.h) on the demo: the message view after a step to the
// next message, the MessageBase list after Window > Tile, the editor's first
// column of text, the status bar's count of a folder just opened. What the
// screen shows after the user's step is what the window draws when painted
// afresh.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "browser/browser.h"
#include "browser/mbw.h"
#include "browser/thread_list.h"
#include "compose/editor_state.h"
#include "core/ui_seams.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/png.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

// The window's client area as the screen shows it, one 0x00RRGGBB a pixel.
struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned> at;
  unsigned operator()(int x, int y) const { return at[static_cast<size_t>(y) * width + x]; }
};
Pixels ScreenOf(HWND window) {
  Pixels p;
  RECT r{};
  GetClientRect(window, &r);
  p.width = r.right, p.height = r.bottom;
  if (p.width <= 0 || p.height <= 0) return p;
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = p.width;
  info.bmiHeader.biHeight = -p.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, picture);
  BitBlt(memory, 0, 0, p.width, p.height, screen, origin.x, origin.y, SRCCOPY);
  GdiFlush();
  const auto* words = static_cast<const unsigned*>(bits);
  p.at.assign(words, words + static_cast<size_t>(p.width) * p.height);
  for (unsigned& v : p.at) v &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return p;
}

// Lets the windows paint what waits to be painted, as the loop does between
// a user's steps, and hands what they painted to the screen (Wine keeps it in
// a buffer until the thread next waits for messages).
void Settle() {
  Turns(10);
  GdiFlush();
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void SavePixels(const Pixels& p, const std::string& name) {
  std::vector<uint8_t> rgb;
  rgb.reserve(p.at.size() * 3);
  for (unsigned v : p.at) {
    rgb.push_back(static_cast<uint8_t>(v >> 16));
    rgb.push_back(static_cast<uint8_t>(v >> 8));
    rgb.push_back(static_cast<uint8_t>(v));
  }
  testfs::WritePng(testwin::ScreenshotDirectory() + name, p.width, p.height, rgb);
}

// The columns (from the left) where the screen differs from what the window
// draws when painted afresh; empty when they agree. Both pictures are saved
// under the name when they differ.
std::string StaleColumns(HWND window, const std::string& name) {
  Settle();
  const Pixels shown = ScreenOf(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Settle();
  const Pixels fresh = ScreenOf(window);
  if (shown.width != fresh.width || shown.height != fresh.height) return "the window changed its size";
  std::string columns;
  int from = -1;
  for (int x = 0; x <= shown.width; ++x) {
    bool differs = false;
    for (int y = 0; x < shown.width && y < shown.height && !differs; ++y) differs = shown(x, y) != fresh(x, y);
    if (differs && from < 0) from = x;
    if (!differs && from >= 0) {
      columns += " " + std::to_string(from) + "-" + std::to_string(x - 1);
      from = -1;
    }
  }
  if (!columns.empty()) {
    SavePixels(shown, name + "_shown.png");
    SavePixels(fresh, name + "_fresh.png");
  }
  return columns;
}

void Shot(const char* name) { testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + name); }

void Show(long number) {
  ASSERT_GE(SelectMessage(number, g_browser.folder, 1), 0) << number;
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == number; }, 10000)) << number;
  Settle();
}

// Down in the thread list, as a user reads on.
void Down() {
  const long was = g_browser.currentMessage;
  PostMessageA(g_browser.list, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(g_browser.list, WM_KEYUP, VK_DOWN, 0);
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage != was; }, 10000));
}

void MessageSwitchScript(const char* folder, int steps) {
  SwitchTopic(folder);
  ASSERT_TRUE(TurnUntil(
      [&] { return g_browser.open && g_browser.view && lstrcmpiA(g_topic.openName, folder) == 0; }, 30000));
  Show(1);
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  for (int step = 0; step < steps; ++step) {
    Down();
    const std::string number = std::to_string(g_browser.currentMessage);
    EXPECT_EQ(StaleColumns(g_browser.view, "view_" + number), "") << "the view after message " << number;
  }
  Shot("view.png");
}

void TileScript() {
  ASSERT_TRUE(g_mbw.window);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_TILE, 0);
  EXPECT_EQ(StaleColumns(g_mbw.list, "tiled_list"), "") << "the MessageBase list after Tile";
  Shot("tiled.png");
}

HWND EditorWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Bramblewick", nullptr); }

bool Ink(unsigned pixel) { return ((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255) < 300; }

// The columns that hold ink in the rows top..bottom, from column `from` to
// `to` (exclusive).
int InkColumns(const Pixels& p, int from, int to, int top, int bottom) {
  int columns = 0;
  for (int x = from; x < to && x < p.width; ++x) {
    bool ink = false;
    for (int y = top; y < bottom && y < p.height && !ink; ++y) ink = Ink(p(x, y));
    columns += ink ? 1 : 0;
  }
  return columns;
}

// The ink columns of the text drawn whole in the font on white.
int InkColumnsOfText(HFONT font, const char* text) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, 200, 40);
  HGDIOBJ oldPicture = SelectObject(memory, picture);
  HGDIOBJ oldFont = SelectObject(memory, font);
  RECT all = {0, 0, 200, 40};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(memory, TRANSPARENT);
  SetTextColor(memory, RGB(0, 0, 0));
  TextOutA(memory, 10, 5, text, static_cast<int>(std::strlen(text)));
  int columns = 0;
  for (int x = 0; x < 200; ++x) {
    bool ink = false;
    for (int y = 0; y < 40 && !ink; ++y) ink = Ink(GetPixel(memory, x, y) & 0xFFFFFF);
    columns += ink ? 1 : 0;
  }
  SelectObject(memory, oldFont);
  SelectObject(memory, oldPicture);
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return columns;
}

// A new mail's body with a line typed: every column of its letters shows,
// the first too ("It is", not "t is").
void EditorScript() {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_POST_NEW_MAIL, 0);
  ASSERT_TRUE(TurnUntil([] { return EditorWindow() != nullptr; }, 20000));
  HWND body = GetDlgItem(EditorWindow(), ID_EDITOR_BODY);
  ASSERT_TRUE(body);
  SetFocus(body);
  for (char c : std::string("It is")) PostMessageA(body, WM_CHAR, static_cast<WPARAM>(c), 1);
  ASSERT_TRUE(TurnUntil([&] { return GetWindowTextLengthA(body) == 5; }));
  SendMessageA(body, EM_SETSEL, 5, 5);
  Settle();
  RECT format{};
  SendMessageA(body, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const auto font = reinterpret_cast<HFONT>(SendMessageA(body, WM_GETFONT, 0, 0));
  TEXTMETRICA metrics{};
  HDC dc = GetDC(body);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(body, dc);
  HideCaret(body);
  Settle();
  const Pixels shown = ScreenOf(body);
  ShowCaret(body);
  // Inside the border the body draws on its client area's edges.
  const int columns = InkColumns(shown, 1, shown.width - 1, format.top, format.top + metrics.tmHeight);
  EXPECT_EQ(columns, InkColumnsOfText(font, "It is")) << "the first line's text starts at " << format.left;
  SavePixels(shown, "editor_body.png");
  Shot("editor.png");
  PostMessageA(EditorWindow(), WM_CLOSE, 0, 0);
  TurnUntil([] { return EditorWindow() == nullptr; }, 10000);
}

// A folder opened from the MessageBase list: the status bar counts its
// messages at once.
void StatusCountScript(const char* folder, long messages) {
  ASSERT_TRUE(g_mbw.window);
  MbwOpenFolder(folder, false);
  ASSERT_TRUE(TurnUntil([&] { return g_browser.open && lstrcmpiA(g_topic.openName, folder) == 0; }, 30000))
      << folder << "; open: " << g_topic.openName;
  EXPECT_TRUE(TurnUntil([&] { return g_statusCounts.topic == messages; }, 10000))
      << "the status bar counts " << g_statusCounts.topic << " messages of " << folder;
  Shot("status_count.png");
}

// Reading down the general chat: the thread box counts the messages of the
// thread the message on show belongs to (the demo's threads are 1-2, 3-4
// and 5-7).
void ThreadCountScript() {
  const long threadOf[] = {0, 2, 2, 2, 2, 3, 3, 3};
  Show(1);
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(g_browser.list));
  bool sawPair = false, sawThree = false;
  for (int step = 0; step < 7 && !::testing::Test::HasFailure(); ++step) {
    const long number = g_browser.currentMessage;
    ASSERT_TRUE(number >= 1 && number <= 7) << number;
    EXPECT_TRUE(TurnUntil([&] { return g_statusCounts.thread == threadOf[number]; }, 10000))
        << "message " << number << ": the thread box shows " << g_statusCounts.thread;
    sawPair |= threadOf[number] == 2;
    sawThree |= threadOf[number] == 3;
    if (sawPair && sawThree) break;
    Down();
  }
  EXPECT_TRUE(sawPair && sawThree) << "the walk did not reach both kinds of thread";
}

void Script() {
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  Turns(10);
  MessageSwitchScript("mail/demo", 2);
  TileScript();
  MessageSwitchScript("notes/demo", 12);
  StatusCountScript("quorl:chat/general", 7);
  ThreadCountScript();
  EditorScript();
  framescript::CloseAnsweringNo();
}

class RepaintProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    MakeDemo(MKDEMO_EXE, IMPORT32_EXE);
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Show Post Its", "NO", (data_ + "demo.ini").c_str()));
  }
};

TEST_F(RepaintProgram, WindowsShowWhatTheyDrawAfreshAfterAStep) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP /go=pl:mail/demo", Script))
      << "the program ended before the script did";
}

}  // namespace
