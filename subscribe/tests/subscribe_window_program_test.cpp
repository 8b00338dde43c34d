// The subscribe window's own commands as a user reaches them: Help by its
// button and by Alt+H, Update List on a service that brings its list without
// a request, the message pointer of the first of several chosen newsgroups,
// the smallest size the window takes, and a long list's first screenful
// shown before the rest. The whole program runs in this process on a demo
// (see frame_script.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "core/ui_seams.h"
#include "resources/command_ids.h"
#include "resources/subscribe_ids.h"
#include "shell/frame.h"
#include "subscribe/subscribe_window.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/frame_steps.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::TurnUntil;

std::vector<std::string> g_boxes;
std::vector<ULONG_PTR> g_helps;
std::vector<int> g_appends;
void (*g_append)(HWND, const int32_t*, int) = nullptr;

int Answer(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return IDNO;
}

HWND SubscribeWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Harrow Mild", nullptr); }
HWND List() { return GetDlgItem(SubscribeWindow(), IDC_SUB_LIST); }

void Choose(const char* service) {
  HWND window = SubscribeWindow();
  HWND chooser = GetDlgItem(window, IDC_SUB_SERVICE);
  const LRESULT at = SendMessageA(chooser, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service));
  ASSERT_NE(at, CB_ERR) << service;
  SendMessageA(chooser, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SUB_SERVICE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(chooser));
  framescript::Turns(3);
}

void Press(int button) {
  HWND window = SubscribeWindow();
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
  framescript::Turns(3);
}

// Alt and a letter as the keyboard gives them to the window with the focus.
void AltKey(HWND to, int key) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_MENU] = 0x80;
  SetKeyboardState(keys);
  PostMessageA(to, WM_SYSKEYDOWN, static_cast<WPARAM>(key), 0x20000001);
  PostMessageA(to, WM_SYSKEYUP, static_cast<WPARAM>(key), 0xE0000001);
  framescript::Turns(3);
  keys[VK_MENU] = 0;
  SetKeyboardState(keys);
}

void WindowScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = Answer;
  g_ui.winHelp = [](HWND, const char*, UINT, ULONG_PTR data) {
    g_helps.push_back(data);
    return TRUE;
  };
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_SUBSCRIBE, 0);  // as the menu sends it
  ASSERT_TRUE(TurnUntil([] { return SubscribeWindow() != nullptr; }));
  HWND window = SubscribeWindow();

  // The smallest size is counted in the system's dialog base units.
  MINMAXINFO limits = {};
  SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  const LONG units = GetDialogBaseUnits();
  EXPECT_EQ(limits.ptMinTrackSize.x, 55 * LOWORD(units));
  EXPECT_EQ(limits.ptMinTrackSize.y, 20 * HIWORD(units));

  // A long list: its first screenful goes in (and is drawn) before the rest.
  g_append = g_subscribeListHooks.append;
  g_subscribeListHooks.append = [](HWND list, const int32_t* values, int count) {
    g_appends.push_back(count);
    g_append(list, values, count);
  };
  ASSERT_NO_FATAL_FAILURE(Choose("Bix"));
  g_subscribeListHooks.append = g_append;
  // Each fill (the cleared filter refills too) goes in two steps.
  ASSERT_GE(g_appends.size(), 2u);
  ASSERT_EQ(g_appends.size() % 2, 0u);
  RECT inside;
  GetClientRect(List(), &inside);
  const size_t last = g_appends.size() - 2;
  EXPECT_GT(g_appends[last], 0);
  EXPECT_LE(g_appends[last], inside.bottom / 16 + 1);
  EXPECT_EQ(g_appends[last] + g_appends[last + 1], 200);
  EXPECT_EQ(g_subscribeListHooks.rowCount(List()), 200);

  // Update List on a service that asks for no list of its own still says when it comes.
  Press(IDC_SUB_UPDATE);
  ASSERT_EQ(g_boxes, (std::vector<std::string>{"The list will be updated on the next connection."}));

  // Help, by the button and by Alt+H.
  Press(IDC_SUB_HELP);
  EXPECT_EQ(g_helps.size(), 1u);
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(List()));
  AltKey(List(), 'H');
  EXPECT_EQ(g_helps.size(), 2u);

  // Two newsgroups chosen (Ctrl+A): Alt+P sets the pointer of the first.
  ASSERT_NO_FATAL_FAILURE(Choose("Net (Newsgroups)"));
  PostMessageA(window, WM_COMMAND, IDM_SELECT_ALL, 0);
  framescript::Turns(3);
  ASSERT_EQ(g_subscribeListHooks.selectedValues(List()).size(), 2u);
  ASSERT_NO_FATAL_FAILURE(framescript::FocusAsClicked(List()));
  AltKey(List(), 'P');
  HWND dialog = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (dialog = testwin::FindThreadDialog("Set Message Pointer")) != nullptr; }));
  char pointer[32] = "";
  GetDlgItemTextA(dialog, 4407, pointer, sizeof pointer);
  EXPECT_STREQ(pointer, "-000000050");
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([] { return testwin::FindThreadDialog("Set Message Pointer") == nullptr; }));

  PostMessageA(window, WM_COMMAND, IDOK, 0);  // Close
  ASSERT_TRUE(TurnUntil([] { return SubscribeWindow() == nullptr; }));
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class SubscribeWindowProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    ASSERT_TRUE(testfs::MakeDirectory(data_ + "bix"));
    ASSERT_TRUE(testfs::MakeDirectory(data_ + "net"));
    std::string conferences = "Bix conferences\n--\n";
    for (int i = 0; i < 200; ++i) conferences += "o conf" + std::to_string(1000 + i) + "         A conference\n";
    const std::pair<std::string, std::string> files[] = {
        {"bix\\bix.cnf", "; bix service\r\n"},
        {"bix\\conf.lis", conferences},
        {"net\\net.cnf", "; net service\r\n"},
        {"net\\conf.lis", "alt.one 0 0 y One\nalt.two 0 0 y Two\n"},
        {"net\\confs.sel", "alt.one -000000050 f\nalt.two 0000000000 h\n"},
    };
    for (const auto& [name, text] : files) ASSERT_TRUE(testfs::WriteWholeFile(data_ + name, text)) << name;
    ASSERT_TRUE(WritePrivateProfileStringA("Service net", "Nntp Enabled", "1", (data_ + "fenwold.ini").c_str()));
  }
};

TEST_F(SubscribeWindowProgram, HelpUpdatePointerAndSizeAsTheUserReachesThem) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", WindowScript)) << "the program ended first";
}
}  // namespace
