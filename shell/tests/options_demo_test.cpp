// Options walked on the demo as a user walks it: Properties of the toolbar
// opens the Toolbar page, the thread list's font is made larger on the
// Appearance page, and OK stores it and draws the thread list with it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/demo.h"
#include "tests/support/process.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr int kToolbarProperties = 1453;
constexpr int kTabs = 4391;
constexpr UINT kTabSelectPage = 0x8005, kTabCurrentPage = 0x8004;
constexpr int kItemList = 14258, kSizeList = 14248, kFaceList = 4071;
constexpr int kForegroundList = 4419, kBackgroundList = 14257;

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK MatchOptions(HWND window, LPARAM lParam) {
  auto* s = reinterpret_cast<Search*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char cls[64] = "", title[64] = "";
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, title, sizeof title);
  if (process != s->process || std::string(cls) != "#32770" || std::string(title) != "Options" ||
      !IsWindowVisible(window))
    return TRUE;
  s->found = window;
  return FALSE;
}

class OptionsDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    const testdemo::DemoPrograms programs = {PL32_EXE, MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE, INET32_EXE};
    ASSERT_EQ(testdemo::LayOut(dir_, programs, "demo\nreply\nmessage\n", &program_, &data_), "");
    // The thread list's entry of the font table, black on white.
    ASSERT_TRUE(
        WritePrivateProfileStringA("Appearance", "Thread", "<Arial> 10 0 0 16777215", (data_ + "demo.ini").c_str()));
  }
  HWND Start() { return run_.Start(program_, "demo secret /go=pl:mail/demo /NOBMP"); }
  // The demo's folder, opened by the command line, shows in the browser.
  bool FolderShown() {
    HWND browser = run_.Child("Lindle Cask");
    const std::string caption = browser ? testwin::WindowTitle(browser) : "";
    return caption.find("mail/demo") != std::string::npos || caption.find("mail.demo") != std::string::npos;
  }
  HWND WaitForOptions() {
    Search s = {run_.id(), nullptr};
    run_.WaitFor(
        [&] {
          EnumWindows(MatchOptions, reinterpret_cast<LPARAM>(&s));
          return s.found != nullptr;
        },
        30000);
    return s.found;
  }
  testfs::TempDir dir_{"optdemo"};
  std::string program_, data_;
  testproc::Program run_;  // after dir_: the program ends before its directory goes
};

std::string ThreadFontValue(const std::string& ini) {
  char value[256] = "";
  GetPrivateProfileStringA("Appearance", "Thread", "", value, sizeof value, ini.c_str());
  return value;
}

TEST_F(OptionsDemo, ALargerThreadFontIsStoredAndDrawn) {
  HWND frame = Start();
  ASSERT_TRUE(frame);
  run_.WaitFor([&] { return FolderShown(); }, 30000);
  run_.Idle();
  testwin::PaintNow(frame);
  EXPECT_TRUE(testwin::SaveScreenBitmap(frame, testwin::ScreenshotDirectory() + "options_demo_before.bmp"));

  PostMessageA(frame, WM_COMMAND, kToolbarProperties, 0);  // as the toolbar's Properties sends it
  HWND dialog = WaitForOptions();
  ASSERT_TRUE(dialog);
  HWND tabs = GetDlgItem(dialog, kTabs);
  EXPECT_EQ(SendMessageA(tabs, kTabCurrentPage, 0, 0), 1) << "Properties opens the Toolbar page";
  SendMessageA(tabs, kTabSelectPage, 0, 0);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, kItemList), CB_GETCURSEL, 0, 0), 0) << "the thread list's item";

  // The demo's own entries: the URLs of the message pane have a face and a
  // colour but no background of their own.
  HWND items = GetDlgItem(dialog, kItemList);
  SendMessageA(items, CB_SETCURSEL, 11, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kItemList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(items));
  char face[64] = "";
  GetDlgItemTextA(dialog, kFaceList, face, sizeof face);
  EXPECT_STREQ(face, "Arial");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kFaceList)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kForegroundList)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kBackgroundList))) << "no background applies";
  testwin::PaintNow(dialog);
  EXPECT_TRUE(testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + "options_demo_urls.bmp"));
  SendMessageA(items, CB_SETCURSEL, 0, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kItemList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(items));
  HWND size = GetDlgItem(dialog, kSizeList);
  const LRESULT at = SendMessageA(size, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("20"));
  ASSERT_NE(at, CB_ERR);
  SendMessageA(size, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kSizeList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(size));
  testwin::PaintNow(dialog);
  EXPECT_TRUE(testwin::SaveScreenBitmap(dialog, testwin::ScreenshotDirectory() + "options_demo_appearance.bmp"));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  testwin::WaitUntilGone(dialog, 10000);
  EXPECT_FALSE(IsWindow(dialog));

  const std::string value = ThreadFontValue(data_ + "demo.ini");
  EXPECT_NE(value.find("> 20 "), std::string::npos) << value;
  run_.Idle();  // the frame draws with the new font
  testwin::PaintNow(frame);
  EXPECT_TRUE(testwin::SaveScreenBitmap(frame, testwin::ScreenshotDirectory() + "options_demo_after.bmp"));
  run_.Close();
}

}  // namespace
