// The browser's split between the thread list and the message view as a user
// meets it across sessions: the whole program runs in this process on the
// demo (see frame_script.h). The split stored in the user's settings places
// the bar when a folder opens; dragging the bar stores the new split at once
// and it is still there after the program closes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/vlb.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "tests/support/connect_script.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::AnswerStartupBox;
using framescript::Turns;
using framescript::TurnUntil;

constexpr char kFolder[] = "mail/demo";
std::string g_data;

std::string StoredRatio() {
  char value[64] = "";
  GetPrivateProfileStringA("Main", "Window Ratio", "<none>", value, sizeof value, (g_data + "demo.ini").c_str());
  return value;
}

// The top of the bar between the panes, in the browser's client area.
int BarTop() {
  RECT bar = {};
  GetWindowRect(g_browser.paneBar, &bar);
  MapWindowPoints(nullptr, g_browser.window, reinterpret_cast<POINT*>(&bar), 2);
  return bar.top;
}

int ClientHeight() {
  RECT client = {};
  GetClientRect(g_browser.window, &client);
  return client.bottom;
}

int RowHeight() { return VlbStateOf(g_browser.list)->rowHeight; }

// The bar stands where the ratio puts it: the list is cut to whole rows, so
// the bar is at most a row above the ratio's place (and a pixel below it, for
// a ratio kept to six places).
void ExpectBarAt(double ratio, const char* what) {
  const int at = static_cast<int>(ClientHeight() * ratio);
  EXPECT_LE(BarTop(), at + 1) << what << ": the bar at " << BarTop() << " of " << ClientHeight();
  EXPECT_GT(BarTop(), at - RowHeight() - 1) << what << ": the bar at " << BarTop() << " of " << ClientHeight();
}

// A press on the bar, a move to y and the button let go, as the mouse gives them.
void DragBarTo(int y) {
  PostMessageA(g_browser.paneBar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 2));
  PostMessageA(g_browser.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, y));
  PostMessageA(g_browser.window, WM_LBUTTONUP, 0, MAKELPARAM(100, y));
  Turns(10);
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  g_ui.dialogBox = testwin::DrivenDialogBox;
  Turns(3);
  AnswerStartupBox();
  framescript::OpenFolder(kFolder);
  ASSERT_TRUE(g_browser.window && g_browser.paneBar && g_browser.list);
  SendMessageA(g_shell.mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(g_browser.window), 0);
  Turns(5);
  ASSERT_EQ(g_browser.zoomMode, 0) << "both panes";
  ExpectBarAt(0.7, "\"Window Ratio=0.700000\" of the settings");

  const int target = ClientHeight() * 3 / 10;
  DragBarTo(target);
  // The bar snaps to whole rows of the list near where it was let go.
  const double stored = std::atof(StoredRatio().c_str());
  EXPECT_NEAR(stored, 0.3, static_cast<double>(RowHeight()) / ClientHeight())
      << "the new split is in the settings at once: \"" << StoredRatio() << "\"";
  ExpectBarAt(stored, "after the drag");

  // The folder opened again keeps the dragged split.
  HWND browser = g_browser.window;
  PostMessageA(browser, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(browser) && !g_browser.open; }, 20000)) << "the browser closes";
  framescript::OpenFolder(kFolder);
  SendMessageA(g_shell.mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(g_browser.window), 0);
  Turns(5);
  ExpectBarAt(stored, "the folder opened again");
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class SplitRatioProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Window Ratio", "0.700000", (data_ + "demo.ini").c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "ZoomMode", "0", (data_ + "demo.ini").c_str()));
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    DemoTest::TearDown();
  }
};

TEST_F(SplitRatioProgram, TheStoredSplitPlacesTheBarAndADragIsKept) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
  const double kept = std::atof(StoredRatio().c_str());
  EXPECT_NEAR(kept, 0.3, 0.1) << "the dragged split outlives the program: \"" << StoredRatio() << "\"";
}

}  // namespace
