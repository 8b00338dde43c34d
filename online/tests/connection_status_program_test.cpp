// A connection as the frame shows it, in the whole program (see
// frame_script.h) with our engine beside it, held half-way: the status bar
// shows the turning connection picture, and the frame's close box and
// Alt+F4 are refused with the reason; once the engine ends, both are gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "online/connect.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::Turns;
using framescript::TurnUntil;
using testfs::ReadWholeFile;

// Named per run: an event of an earlier run that something still holds
// would come back set.
std::string EventName(const char* what) {
  return std::string("PelmoraStatusTest") + what + std::to_string(GetCurrentProcessId());
}
const char kRefusal[] =
    "You are in a terminal session.\n\nPlease terminate your terminal session before exiting Pelmora.";

std::string g_data;
std::vector<std::string>& g_boxes = testwin::RecordedBoxes();

// The 32-bit pixels of a bitmap, top row first.
std::vector<DWORD> Pixels(HBITMAP bitmap, int* width, int* height) {
  BITMAP info = {};
  GetObjectA(bitmap, sizeof info, &info);
  *width = info.bmWidth;
  *height = info.bmHeight;
  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = info.bmWidth;
  header.bmiHeader.biHeight = -info.bmHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  for (DWORD& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// Whether the status bar, as painted now, holds one of the connection's
// pictures "pl_anim1" to "pl_anim4".
bool StatusBarShowsConnectionPicture() {
  HWND bar = g_shell.statusBar;
  RECT r;
  GetClientRect(bar, &r);
  HDC window = GetDC(bar);
  HDC copy = CreateCompatibleDC(window);
  HBITMAP shot = CreateCompatibleBitmap(window, r.right, r.bottom);
  HGDIOBJ old = SelectObject(copy, shot);
  BitBlt(copy, 0, 0, r.right, r.bottom, window, 0, 0, SRCCOPY);
  SelectObject(copy, old);
  DeleteDC(copy);
  ReleaseDC(bar, window);
  int width = 0, height = 0;
  const std::vector<DWORD> bar_ = Pixels(shot, &width, &height);
  DeleteObject(shot);
  for (int frame = 1; frame <= 4; ++frame) {
    char name[16];
    std::snprintf(name, sizeof name, "pl_anim%d", frame);
    HBITMAP picture = LoadBitmapA(g_app.instance, name);
    if (!picture) continue;
    int w = 0, h = 0;
    const std::vector<DWORD> p = Pixels(picture, &w, &h);
    DeleteObject(picture);
    for (int y = 0; y + h <= height; ++y)
      for (int x = 0; x + w <= width; ++x) {
        bool same = true;
        for (int j = 0; j < h && same; ++j)
          for (int i = 0; i < w && same; ++i)
            same = bar_[static_cast<size_t>(y + j) * width + x + i] == p[static_cast<size_t>(j) * w + i];
        if (same) return true;
      }
  }
  return false;
}

void StatusScript() {
  // A question start-up asked before the script began (the shared debug
  // report grown large) is answered first.
  Turns(3);
  framescript::AnswerStartupBox();
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = testwin::BoxRecorder(IDYES);
  g_user.showPostIts = 0;
  g_user.reviewBeforeConnect = 0;
  EXPECT_FALSE(StatusBarShowsConnectionPicture()) << "no connection runs yet";
  HANDLE paused = CreateEventA(nullptr, TRUE, FALSE, EventName("Paused").c_str());
  HANDLE resume = CreateEventA(nullptr, TRUE, FALSE, EventName("Resume").c_str());
  ASSERT_TRUE(paused && resume);

  constexpr int kServices = 4187;
  auto window = [] { return FindWindowExA(g_shell.mdiClient, nullptr, "Corrin Pale", nullptr); };
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_CONNECT, 0);
  ASSERT_TRUE(TurnUntil([&] { return window() != nullptr; }));
  HWND list = GetDlgItem(window(), kServices);
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  const LRESULT row =
      SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Quorl"));
  ASSERT_NE(row, LB_ERR);
  SendMessageA(list, LB_SETSEL, TRUE, row);
  SendMessageA(window(), WM_COMMAND, MAKEWPARAM(kServices, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  PostMessageA(GetDlgItem(window(), IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(TurnUntil([&] { return WaitForSingleObject(paused, 0) == WAIT_OBJECT_0; }, 60000))
      << "the engine never paused: " << ReadWholeFile(g_data + "host\\engine.log");

  ASSERT_TRUE(g_connectionRunning);
  EXPECT_TRUE(TurnUntil(StatusBarShowsConnectionPicture, 5000)) << "the status bar shows the connection";
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "connection-status.png"));
  // The close box, then Alt+F4, as the system hands them to the frame.
  g_boxes.clear();
  PostMessageA(g_shell.frame, WM_SYSCOMMAND, SC_CLOSE, 0);
  Turns(10);
  EXPECT_EQ(g_boxes.size(), 1u) << "the close box";
  SetForegroundWindow(g_shell.frame);
  INPUT keys[4] = {};
  const WORD order[4] = {VK_MENU, VK_F4, VK_F4, VK_MENU};
  for (int k = 0; k < 4; ++k) {
    keys[k].type = INPUT_KEYBOARD;
    keys[k].ki.wVk = order[k];
    keys[k].ki.dwFlags = k >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(4, keys, sizeof(INPUT));
  TurnUntil([] { return g_boxes.size() >= 2; }, 5000);
  Turns(5);
  EXPECT_TRUE(IsWindow(g_shell.frame));
  EXPECT_EQ(g_boxes, (std::vector<std::string>{kRefusal, kRefusal}));

  SetEvent(resume);
  ASSERT_TRUE(TurnUntil([] { return !g_connectionRunning && g_frame.idle; }, 60000));
  EXPECT_TRUE(TurnUntil([] { return !StatusBarShowsConnectionPicture(); }, 5000)) << "the picture goes with the run";
  CloseHandle(paused);
  CloseHandle(resume);
}

void Script() {
  StatusScript();
  framescript::CloseAnsweringNo();
}

class ConnectionStatusProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE));
    g_data = data_;
    ASSERT_NO_FATAL_FAILURE(framescript::PauseQuorlEngine(data_, EventName("Paused"), EventName("Resume")));
  }
};

TEST_F(ConnectionStatusProgram, TheStatusBarShowsARunningConnectionAndTheFrameRefusesToClose) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended first";
}
}  // namespace
