// The whole program on the demo (see frame_script.h), started with "/alt7":
// the keys of the outbasket and the file list windows reach them through the
// main loop, the browser keeps its maximised state for the next start, its
// cursor shows the wait, the toolbar's, tip's and preview's classes are the
// program's own from start-up, and the test switch's number reaches the menus.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/list_window.h"
#include "resources/browser_ids.h"
#include "core/appstate.h"
#include "core/resstr.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "online/outbasket_window.h"
#include "online/window_place.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "shell/menus.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

constexpr int kBrowserSlot = 10;
std::string g_data;

// A key pressed with Ctrl held, as the keyboard gives it to the focused window.
void PressCtrlKeyIn(HWND window, int key) {
  // Focus is given as a click would give it, so the keys below go to whichever control ends up
  // focused, found through GetFocus.
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(window));
  BYTE keys[256];
  GetKeyboardState(keys);
  // The high bit marks Ctrl as down in the thread's key state, so code that checks
  // GetKeyState(VK_CONTROL) while handling the keys sees a Ctrl chord.
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  // The keys are posted, not sent, so they pass through the program's main loop and its
  // translation, as typed keys do.
  PostMessageA(GetFocus(), WM_KEYDOWN, static_cast<WPARAM>(key), 0);
  PostMessageA(GetFocus(), WM_KEYUP, static_cast<WPARAM>(key), 0);
  // Ctrl must stay down while the loop turns and handles the posted keys; clearing it afterwards
  // keeps later key presses from being read as Ctrl chords.
  Turns(5);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

std::string ClipboardText() {
  std::string text;
  // An empty string comes back when the clipboard cannot be opened or holds no CF_TEXT.
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    // If the lock fails, text stays empty; the unlock still runs on the handle.
    if (const char* chars = static_cast<const char*>(GlobalLock(data))) text = chars;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

HWND OutbasketList() {
  HWND window = OutbasketWindow();
  // Null once the outbasket has closed, which the waits below rely on.
  return window ? GetDlgItem(window, kReviewList) : nullptr;
}

void ClassesAreTheProgramsOwn() {
  struct Expected {
    const char* name;
    UINT style;
    int extra;
  } const classes[] = {
      {"Quenby Gold", CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, static_cast<int>(3 * sizeof(LONG_PTR))},
      {"Haskel Dark", CS_BYTEALIGNCLIENT | CS_SAVEBITS, 0},
      {"Cellar Pike", CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, 0},
  };
  for (const Expected& e : classes) {
    SCOPED_TRACE(e.name);
    WNDCLASSA wc = {};
    // ASSERT ends the loop at the first class not registered under the program's instance;
    // SCOPED_TRACE names that class in the report.
    ASSERT_TRUE(GetClassInfoA(g_app.instance, e.name, &wc));
    EXPECT_EQ(wc.style, e.style);
    EXPECT_EQ(wc.cbWndExtra, e.extra);
    EXPECT_EQ(wc.hCursor, nullptr) << "the window sets its own cursor";
  }
}

void OutbasketKeys() {
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_REVIEW_OUTBASKET, 0);
  ASSERT_TRUE(TurnUntil([] { return OutbasketList() != nullptr; })) << "the outbasket did not open";
  Turns(5);
  HWND list = OutbasketList();
  // Only the rows the program listed are counted, so the Ctrl+A check holds for any number of rows
  // above zero.
  const int rows = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  ASSERT_GT(rows, 0) << "the test's actions are not listed";
  // Index -1 with FALSE clears every selection, so the count after Ctrl+A comes from the key
  // alone.
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  ASSERT_NO_FATAL_FAILURE(PressCtrlKeyIn(list, 'A'));
  EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), rows) << "Ctrl+A selects every row";
  // Maximised, the review is kept maximised and opens so again.
  SendMessageA(g_shell.mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(OutbasketWindow()), 0);
  Turns(3);
  // 3 is SW_SHOWMAXIMIZED, recorded in the placement kept for the review window's kind.
  EXPECT_EQ(g_windowPlacements[kReviewWindowKind].show, 3) << "the maximised review is not kept maximised";
  // F2 is Review Outbasket again, which ends the review.
  ASSERT_NO_FATAL_FAILURE(framescript::PressKeyIn(list, VK_F2));
  EXPECT_TRUE(TurnUntil([] { return OutbasketWindow() == nullptr; })) << "F2 left the outbasket open";
  // While the active MDI child is maximised, a new child opens maximised as well. Restoring it
  // first means the zoom checked at 123 can only come from the kept placement.
  BOOL maximised = FALSE;
  HWND active = reinterpret_cast<HWND>(
      SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised)));
  if (active && maximised) SendMessageA(g_shell.mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(active), 0);
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_REVIEW_OUTBASKET, 0);
  ASSERT_TRUE(TurnUntil([] { return OutbasketList() != nullptr; })) << "the outbasket did not open again";
  Turns(3);
  EXPECT_TRUE(IsZoomed(OutbasketWindow())) << "the review opened at a normal size";
  SendMessageA(g_shell.mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(OutbasketWindow()), 0);
  Turns(3);
  // 1 is SW_SHOWNORMAL: restoring the window updates the kept placement too.
  EXPECT_EQ(g_windowPlacements[kReviewWindowKind].show, 1);
  ASSERT_NO_FATAL_FAILURE(framescript::PressKeyIn(OutbasketList(), VK_F2));
  EXPECT_TRUE(TurnUntil([] { return OutbasketWindow() == nullptr; })) << "F2 left the outbasket open";
}

void FileListCopies() {
  const std::string path = g_data + "keys_list.txt";
  // Row 1 of the list is "second line", the row selected and copied below.
  ASSERT_TRUE(testfs::WriteWholeFile(path, "first line\r\nsecond line\r\nthird line\r\n"));
  ASSERT_TRUE(OpenFileList("Key Test List", path.c_str(), "Copy", "", "", nullptr, nullptr));
  HWND window = nullptr;
  // The window is assigned inside the lambda, so once the wait ends it holds the list window found
  // under the MDI client.
  ASSERT_TRUE(TurnUntil([&] { return (window = FindWindowExA(g_shell.mdiClient, nullptr, "Old Thistle", nullptr)); }));
  HWND list = GetDlgItem(window, IDC_FLIST_LIST);
  ASSERT_TRUE(list);
  SendMessageA(list, LB_SETSEL, TRUE, 1);
  // Emptying first means an earlier copy cannot satisfy the check at 142.
  EmptyTheClipboard();
  ASSERT_NO_FATAL_FAILURE(PressCtrlKeyIn(list, 'C'));
  EXPECT_NE(ClipboardText().find("second line"), std::string::npos)
      << "Ctrl+C in the list copied: " << ClipboardText();
  // Destroying the list window keeps it out of the browser checks that follow.
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
  Turns(3);
}

void BrowserPlaceAndCursor() {
  framescript::OpenFolder("mail/demo");
  HWND browser = g_browser.window;
  ASSERT_TRUE(browser);
  SendMessageA(g_shell.mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(browser), 0);
  Turns(3);
  // kBrowserSlot is the index of the browser's entry in g_windowPlacements; 3 and 1 read as at 112
  // and 126.
  EXPECT_EQ(g_windowPlacements[kBrowserSlot].show, 3) << "the maximised browser is not kept maximised";
  SendMessageA(g_shell.mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(browser), 0);
  Turns(3);
  EXPECT_EQ(g_windowPlacements[kBrowserSlot].show, 1);
  // Not maximised, the browser draws its edges: the dark outer line along
  // the bottom, below the message view.
  RedrawWindow(browser, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Turns(3);
  RECT inside;
  GetClientRect(browser, &inside);
  HDC dc = GetDC(browser);
  // The middle pixel of the last client row is sampled after a synchronous redraw of the browser
  // and all its children.
  const COLORREF bottom = GetPixel(dc, inside.right / 2, inside.bottom - 1);
  ReleaseDC(browser, dc);
  EXPECT_EQ(bottom, GetSysColor(COLOR_3DDKSHADOW)) << "no edge along the bottom of the browser";

  // Over the header strip between two dividers, while the program waits.
  RECT client;
  GetClientRect(browser, &client);
  // x is threadNumber plus 40, or 104 when threadNumber is 0 (64 + 40); y is 4 pixels into the
  // client area.
  POINT at = {static_cast<LONG>(g_user.threadNumber ? g_user.threadNumber : 64) + 40, 4};
  ClientToScreen(browser, &at);
  SetCursorPos(at.x, at.y);
  ASSERT_EQ(WindowFromPoint(at), browser) << "the header strip is not the browser's at " << at.x << "," << at.y;
  BeginWait();
  // WM_SETCURSOR is sent straight to the browser with HTCLIENT, so the cursor it picks can be read
  // at once with GetCursor.
  SendMessageA(browser, WM_SETCURSOR, reinterpret_cast<WPARAM>(browser), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT)) << "the browser hides the wait";
  EndWait();
  SendMessageA(browser, WM_SETCURSOR, reinterpret_cast<WPARAM>(browser), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
}

void Script() {
  // Every message box is answered No without showing, so no box blocks the script.
  g_ui.messageBox = [](HWND, const char*, const char*, UINT) { return IDNO; };
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  framescript::AnswerStartupBox();
  Turns(10);
  // 7 is the number given with the /alt7 switch on the command line at 221.
  EXPECT_EQ(g_menuState.testMenuSet, 7) << "/alt7 did not reach the menus";
  ASSERT_NE(g_fonts[0].font, nullptr) << "the appearance fonts were not made";
  // The find history is filled here so that the check at 227 shows the program emptying it on
  // exit.
  std::snprintf(g_findHistory[0], sizeof g_findHistory[0], "%s", "looked for");
  ClassesAreTheProgramsOwn();
  OutbasketKeys();
  FileListCopies();
  BrowserPlaceAndCursor();
  framescript::CloseAnsweringNo();
}

class KeysPlacesProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    MakeDemo(MKDEMO_EXE, IMPORT32_EXE);
    g_data = data_;
    // Both settings go into demo.ini before the program starts, so they apply from start-up.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Show Post Its", "NO", (data_ + "demo.ini").c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Maximised MDI", "NO", (data_ + "demo.ini").c_str()));
    CreateDirectoryA((data_ + "net").c_str(), nullptr);
    const std::string actions =
        ";-; id:\tdemo type:\tscript script:\tDownload messages priority:\t90 #:\tcomp.test\r\nDownload\r\n"
        "comp.test\r\n"
        ";-; id:\tdemo type:\tscript script:\tDownload headers priority:\t90 #:\tcomp.other\r\nHeaders\r\n"
        "comp.other\r\n";
    ASSERT_TRUE(testfs::AppendToFile(data_ + "net\\net.bsc", actions));
  }
  void TearDown() override {
    // Restores the message-box seam replaced at 185, so later tests get the default boxes.
    g_ui = kDefaultUiSeams;
    DemoTest::TearDown();
  }
};

TEST_F(KeysPlacesProgram, WindowsTakeTheirKeysAndKeepTheirPlaces) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP /alt7", Script)) << "the program ended before the script did";
  // What the program held is given back when it ends.
  EXPECT_EQ(g_shell.shadowBrush, nullptr) << "the status bar's brush";
  WNDCLASSA tab = {};
  EXPECT_FALSE(GetClassInfoA(g_app.instance, "FTTabCtrl", &tab)) << "the tab control's class";
  EXPECT_EQ(g_fonts[0].font, nullptr) << "the appearance fonts";
  EXPECT_EQ(g_findHistory[0][0], 0) << "the find history";
}

}  // namespace
