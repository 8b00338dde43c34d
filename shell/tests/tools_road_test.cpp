// The Tools menu as a user meets it with more tools installed than it holds,
// and the demo's keyboard macro: the whole program runs in this process on a
// fresh demo (see frame_script.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "shell/frame.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;

// The data directory that MakeDemoBesideProgram fills in during SetUp. The ini path and TearDown's
// cleanup both start from it.
std::string g_data;
// More tools than the script expects on the menu, which it checks holds twenty.
constexpr int kInstalled = 25;

struct Item {
  int id;
  std::string text;
};

// The items of the menu and its pop-ups that name a tool, as shown without
// their "&".
std::vector<Item> ToolItems(HMENU menu) {
  // Pop-ups are walked where they stand, so the returned items keep the order the menu shows them
  // in.
  std::vector<Item> items;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      std::vector<Item> inner = ToolItems(sub);
      items.insert(items.end(), inner.begin(), inner.end());
      continue;
    }
    int id = static_cast<int>(GetMenuItemID(menu, i));
    char text[128] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    std::string shown;
    for (const char* c = text; *c; ++c)
      if (*c != '&') shown.push_back(*c);
    // Only texts beginning "Tool " count once every "&" is dropped, so "&Tool 01" counts as "Tool
    // 01".
    if (shown.rfind("Tool ", 0) == 0) items.push_back({id, shown});
  }
  return items;
}

// "#32768" is the system class of menu pop-up windows. The last visible one enumerated is kept,
// and TRUE keeps the enumeration going.
BOOL CALLBACK FindMenuWindow(HWND window, LPARAM found) {
  char name[32] = "";
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "#32768" && IsWindowVisible(window)) *reinterpret_cast<HWND*>(found) = window;
  return TRUE;
}

void Script() {
  // The menu is read only once the frame exists, has its menu and is idle, then a few more turns
  // let it settle.
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && GetMenu(g_shell.frame) && g_frame.idle; }));
  Turns(3);
  std::vector<Item> items = ToolItems(GetMenu(g_shell.frame));
  ASSERT_EQ(items.size(), 20u) << "the menu holds the first twenty tools";
  for (size_t i = 0; i < items.size(); ++i) {
    // The twenty items carry consecutive ids from 1013 and the texts "Tool 01" to "Tool 20". These
    // are the first twenty of the twenty-five installed, in install order.
    EXPECT_EQ(items[i].id, 1013 + static_cast<int>(i)) << items[i].text;
    char name[16];
    std::snprintf(name, sizeof name, "Tool %02d", static_cast<int>(i + 1));
    EXPECT_EQ(items[i].text, name);
  }
  // The demo's macro on the Macros menu: its Ctrl+B opens the address book.
  ASSERT_FALSE(FindWindowExA(g_shell.mdiClient, nullptr, "Brackle Stout", nullptr));
  SetForegroundWindow(g_shell.frame);
  SetFocus(g_shell.frame);
  // Posted rather than sent, so the frame handles the command in its own message loop while
  // TurnUntil turns it.
  PostMessageA(g_shell.frame, WM_COMMAND, 1264, 0);
  EXPECT_TRUE(TurnUntil([] { return FindWindowExA(g_shell.mdiClient, nullptr, "Brackle Stout", nullptr) != nullptr; }))
      << "the demo's macro did not open the address book";
  Turns(3);

  // The Tools menu as Alt+T opens it, for a person to look at.
  PostMessageA(g_shell.frame, WM_SYSKEYDOWN, 'T', 1 << 29);
  PostMessageA(g_shell.frame, WM_SYSKEYUP, 'T', (1 << 29) | (1u << 31) | (1 << 30));
  HWND popup = nullptr;
  // Waits at most 5000 ms and asserts nothing, since the picture is only for a person. Without a
  // menu window the screenshot is skipped.
  TurnUntil(
      [&popup] {
        EnumWindows(FindMenuWindow, reinterpret_cast<LPARAM>(&popup));
        return popup != nullptr;
      },
      5000);
  if (popup) {
    Turns(3);
    testwin::SaveWindowPng(popup, testwin::ScreenshotDirectory() + "tools_menu.png");
    // Closes the menu so that the script, and with it the program run, can end.
    EndMenu();
    Turns(2);
  }
}

class ToolsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty answer means success; otherwise it carries the reason shown by the assertion.
    const std::string failed = framescript::MakeDemoBesideProgram(MKDEMO_EXE, IMPORT32_EXE, &g_data);
    ASSERT_TRUE(failed.empty()) << failed;
    const std::string ini = g_data + "fenwold.ini";
    std::string names;
    // For n from 1 to 25 it writes section "Addon.tool01" and so on, each with a Program, Flags 1
    // and Menu "Tool 01". names grows to "tool01,tool02,…".
    for (int n = 1; n <= kInstalled; ++n) {
      char name[16], menu[16];
      std::snprintf(name, sizeof name, "tool%02d", n);
      std::snprintf(menu, sizeof menu, "Tool %02d", n);
      names += (names.empty() ? "" : ",") + std::string(name);
      const std::string section = std::string("Addon.") + name;
      ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), "Program", "C:\\nowhere\\tool.exe", ini.c_str()));
      ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), "Flags", "1", ini.c_str()));
      ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), "Menu", menu, ini.c_str()));
    }
    // The Main section's Addons list names every section written above, which is what installs the
    // tools.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Addons", names.c_str(), ini.c_str()));
  }
  void TearDown() override {
    std::error_code error;
    // Everything in the data directory except the .png screenshots is removed. Errors go into the
    // error_code, so a failed removal does not throw.
    for (const auto& entry : std::filesystem::directory_iterator(g_data, error))
      if (entry.path().extension() != ".png") std::filesystem::remove_all(entry.path(), error);
  }
};

TEST_F(ToolsRoad, TwentyFiveMenuToolsGiveTwentyItemsAndTheDemoMacroPlays) {
  // RunScripted starts the program with these arguments and runs Script. It answers false when the
  // program ended before the script did.
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended before the script did";
}

}  // namespace
