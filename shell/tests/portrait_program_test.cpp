// The author picture window in the whole program (see frame_script.h), on
// the demo with "Portrait Window" on: start-up shows it above the folder
// list and the browser, with the picture of the shown message's author; the
// Options box opens it in front again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/browser_state.h"
#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "core/ui_seams.h"
#include "msgbase/topic_open.h"
#include "shell/author_picture_window.h"
#include "shell/frame.h"
#include "tests/support/connect_script.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

constexpr int kOptionsCommand = 1692, kPortraitBox = 4495;

std::string g_data;

std::string TitleOf(HWND window) {
  char text[128] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// What the screen shows at the middle of the window's client area belongs to
// the window: nothing else covers it.
std::string g_shownInstead;
bool Uncovered(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT middle = {client.right / 2, client.bottom / 2};
  ClientToScreen(window, &middle);
  HWND shown = WindowFromPoint(middle);
  char cls[64] = "";
  GetClassNameA(shown, cls, sizeof cls);
  g_shownInstead =
      std::string(cls) + " " + TitleOf(shown) + " at " + std::to_string(middle.x) + "," + std::to_string(middle.y);
  g_shownInstead += "; children:";
  for (HWND c = GetWindow(g_shell.mdiClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    GetClassNameA(c, cls, sizeof cls);
    RECT r;
    GetWindowRect(c, &r);
    g_shownInstead += std::string(" [") + cls + " " + std::to_string(r.left) + "," + std::to_string(r.top) + "-" +
                      std::to_string(r.right) + "," + std::to_string(r.bottom) + (IsWindowVisible(c) ? "" : " hidden") +
                      "]";
  }
  return shown == window || IsChild(window, shown);
}

// The picture loaded, its view shown on the window, and the face's yellow
// on the screen at the picture's middle.
bool PictureShown(HWND portrait) {
  Turns(5);
  const ImageView* view = AuthorPictureView();
  if (!view || GetImageWidth(*view) <= 0 || !view->window || !IsWindowVisible(view->window) ||
      GetParent(view->window) != portrait)
    return false;
  RECT place;
  GetWindowRect(view->window, &place);
  HDC screen = GetDC(nullptr);
  const COLORREF middle = GetPixel(screen, (place.left + place.right) / 2, (place.top + place.bottom) / 2);
  ReleaseDC(nullptr, screen);
  return middle == RGB(255, 220, 60);
}

void Show(const char* folder, long number) {
  SwitchTopic(folder);
  ASSERT_TRUE(
      TurnUntil([&] { return g_browser.open && g_browser.list && lstrcmpiA(g_topic.openName, folder) == 0; }, 30000))
      << folder;
  ASSERT_GE(SelectMessage(number, g_browser.folder, 1), 0) << number;
  ASSERT_TRUE(TurnUntil([&] { return g_browser.currentMessage == number; }, 10000)) << number;
  Turns(5);
}

void Script() {
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  Turns(10);

  // Start-up opened the window; it is not left under the windows opened
  // after it.
  HWND portrait = AuthorPictureWindow();
  ASSERT_TRUE(portrait) << "start-up opens the author picture window";
  ASSERT_TRUE(g_browserOps.mbwWindow()) << "the demo opens the folder list";
  EXPECT_TRUE(Uncovered(portrait)) << "the picture window lies under " << g_shownInstead;
  // The link on the command line showed alice's mail.
  EXPECT_EQ(TitleOf(portrait), "[alice]");
  EXPECT_TRUE(PictureShown(portrait)) << "no picture of alice at start-up";

  // alice's mail: her picture.
  Show("mail/demo", 1);
  EXPECT_EQ(TitleOf(portrait), "[alice]");
  EXPECT_TRUE(PictureShown(portrait)) << "no picture of alice";
  EXPECT_TRUE(Uncovered(portrait)) << "reading a message hides the picture window under " << g_shownInstead;
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "portrait_startup.png"));

  // Closed with Escape, opened again from Options: in front, with the
  // picture.
  PostMessageA(portrait, WM_KEYDOWN, VK_ESCAPE, 1);
  ASSERT_TRUE(TurnUntil([] { return AuthorPictureWindow() == nullptr; }));
  PostMessageA(g_shell.frame, WM_COMMAND, kOptionsCommand, 0);
  HWND options = nullptr;
  ASSERT_TRUE(TurnUntil([&] {
    options = FindWindowA("#32770", "Options");
    return options && IsWindowVisible(options);
  })) << "Options";
  SendDlgItemMessageA(options, kPortraitBox, BM_SETCHECK, BST_CHECKED, 0);
  PostMessageA(options, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([] { return AuthorPictureWindow() != nullptr; }));
  Turns(10);
  portrait = AuthorPictureWindow();
  EXPECT_TRUE(Uncovered(portrait)) << "the picture window opened under " << g_shownInstead;
  EXPECT_EQ(TitleOf(portrait), "[alice]");
  EXPECT_TRUE(PictureShown(portrait)) << "no picture of alice";
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "portrait_options.png"));
  framescript::CloseAnsweringNo();
}

class PortraitProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    MakeDemo(MKDEMO_EXE, IMPORT32_EXE);
    g_data = data_;
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Portrait Window", "YES", (data_ + "demo.ini").c_str()));
    // An urgent note would come up over everything, the picture too.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Show Post Its", "NO", (data_ + "demo.ini").c_str()));
  }
  void TearDown() override {
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(PortraitProgram, ThePictureWindowShowsInFrontWithTheAuthorsPicture) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP /go=pl:mail/demo", Script))
      << "the program ended before the script did";
}

}  // namespace
