// The message view's vertical scroll bar in the whole program (see
// frame_script.h): a mail longer than the view shows the bar with its range,
// in the browser as it opens and after Window > Tile, and moving the bar
// moves the text.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/thread_list.h"
#include "core/ui_seams.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "tests/support/connect_script.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"
#include "wrx/wrx.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

constexpr long kLongMail = 4;

// The bar as the user sees it on the view: shown, with a range to move in,
// and moved by a page down (what a click below its thumb sends) and by its
// thumb dragged to the end, each moving the text with it.
void ExpectABarThatMovesTheText(const char* where) {
  SCOPED_TRACE(where);
  HWND view = g_browser.view;
  ASSERT_TRUE(view && IsWindowVisible(view));
  EXPECT_TRUE(GetWindowLongA(view, GWL_STYLE) & WS_VSCROLL) << "the view has no vertical bar";
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof bar;
  ASSERT_TRUE(GetScrollBarInfo(view, OBJID_VSCROLL, &bar));
  EXPECT_FALSE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) << "the bar is hidden";
  EXPECT_GT(bar.rcScrollBar.bottom - bar.rcScrollBar.top, 0) << "the bar takes no room";
  int low = 0, high = 0;
  GetScrollRange(view, SB_VERT, &low, &high);
  EXPECT_GT(high, low) << "the bar has no range";

  const long top = framescript::ViewFirstLine();
  const int before = GetScrollPos(view, SB_VERT);
  SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  Turns(3);
  EXPECT_GT(framescript::ViewFirstLine(), top) << "a page down leaves the text where it was";
  EXPECT_GT(GetScrollPos(view, SB_VERT), before) << "the thumb stays after a page down";
  SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, high), 0);
  SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  Turns(3);
  EXPECT_GT(framescript::ViewFirstLine(), 60) << "the thumb at the end shows the end";
  SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, low), 0);
  SendMessageA(view, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  Turns(3);
  EXPECT_EQ(framescript::ViewFirstLine(), 0) << "the thumb at the top shows the top";
}

void ShowLongMail() {
  ASSERT_GE(SelectMessage(kLongMail, g_browser.folder, 1), 0);
  ASSERT_TRUE(TurnUntil([] { return framescript::FindInView("Stage 120 ").line >= 0; }, 20000))
      << framescript::ViewText();
  Turns(5);
}

void Script() {
  g_ui.messageBox = testwin::BoxRecorder(IDOK);
  Turns(3);
  framescript::AnswerStartupBox();
  framescript::OpenFolder("mail/demo");
  ASSERT_NO_FATAL_FAILURE(ShowLongMail());
  ExpectABarThatMovesTheText("the browser as it opens");
  testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "view_scroll_browser.png");

  PostMessageA(g_shell.frame, WM_COMMAND, IDM_TILE, 0);
  Turns(10);
  ASSERT_NO_FATAL_FAILURE(ShowLongMail());
  ExpectABarThatMovesTheText("after Window > Tile");
  testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "view_scroll_tiled.png");
  SendMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class ViewScrollProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    const std::string imported =
        framescript::ImportIntoDemo(IMPORT32_EXE, data_, "local", "long.tmp", framescript::LongWalkMail(kLongMail));
    ASSERT_TRUE(imported.empty()) << imported;
  }
};

TEST_F(ViewScrollProgram, ALongMailShowsABarThatMovesItsText) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace
