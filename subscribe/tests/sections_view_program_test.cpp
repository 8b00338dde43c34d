// The Dravenet sections view of the subscribe window as a user meets it:
// opened from the menu, its second tab chosen, a forum's heading clicked and
// Resign pressed. The whole program runs in this process on a demo (see
// frame_script.h), so the list's rows and every box it shows can be read.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "core/ui_seams.h"
#include "resources/command_ids.h"
#include "resources/subscribe_ids.h"
#include "shell/frame.h"
#include "subscribe/subscribe_changes.h"
#include "subscribe/subscribe_window.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::TurnUntil;

std::string g_data;
std::vector<std::string> g_boxes;

// Every box is kept; the resignation is confirmed, a collection declined.
int Answer(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return std::string(text) == "Are you sure ?" ? IDYES : IDNO;
}

HWND SubscribeWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Harrow Mild", nullptr); }
HWND List() { return GetDlgItem(SubscribeWindow(), IDC_SUB_LIST); }

// The list's row height as the window measures it.
int RowHeight() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return std::max<int>(16, metrics.tmHeight + metrics.tmExternalLeading);
}

void Click(HWND window, int x, int y) {
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  framescript::Turns(3);
}

std::vector<uint32_t> Rows() {
  std::vector<uint32_t> rows;
  for (int i = 0; i < g_subscribeListHooks.rowCount(List()); ++i)
    rows.push_back(g_subscribeListHooks.rowValue(List(), i));
  return rows;
}

int OutOfRangeBoxes() {
  return static_cast<int>(std::count_if(g_boxes.begin(), g_boxes.end(), [](const std::string& text) {
    return text.find("out of range") != std::string::npos;
  }));
}

void SectionsScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = Answer;

  PostMessageA(g_shell.frame, WM_COMMAND, IDM_SUBSCRIBE, 0);  // as the menu sends it
  ASSERT_TRUE(TurnUntil([] { return SubscribeWindow() != nullptr; }));
  HWND window = SubscribeWindow();
  HWND chooser = GetDlgItem(window, IDC_SUB_SERVICE);
  const LRESULT dvn = SendMessageA(chooser, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Dvn"));
  ASSERT_NE(dvn, CB_ERR);
  SendMessageA(chooser, CB_SETCURSEL, static_cast<WPARAM>(dvn), 0);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SUB_SERVICE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(chooser));
  framescript::Turns(3);
  // The second tab, where the window draws it above the list.
  RECT list;
  GetWindowRect(List(), &list);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&list), 2);
  Click(window, list.left + 70 * LOWORD(GetDialogBaseUnits()) / 4 + 8, list.top - 4);
  ASSERT_TRUE(TurnUntil([] { return testwin::WindowTitle(SubscribeWindow()).find(" - [") != std::string::npos; }));
  // The two forums' headings, by their sections' places in the selection.
  ASSERT_EQ(Rows(), (std::vector<uint32_t>{0 | RowForumHeading, 2 | RowForumHeading}));

  // The last forum resigned: its rows go, and the paint that follows reads
  // only sections that are there.
  const int row = RowHeight();
  Click(List(), 100, row + row / 2);
  ASSERT_EQ(g_subscribeListHooks.selectedValues(List()), (std::vector<uint32_t>{2 | RowForumHeading}));
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SUB_RESIGN, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_SUB_RESIGN)));
  ASSERT_TRUE(TurnUntil([] { return !g_boxes.empty(); }));
  testwin::PaintNow(g_shell.frame);
  EXPECT_EQ(g_boxes.front(), "Are you sure ?");
  EXPECT_EQ(OutOfRangeBoxes(), 0) << g_boxes.back();
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{0 | RowForumHeading}));
  EXPECT_TRUE(testwin::SaveWindowPng(window, testwin::ScreenshotDirectory() + "sections_after_resign.png"));

  // Opened, the forum that stays shows its own rows and sections.
  Click(List(), 10, row / 2);
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{0 | RowForumHeading, 0 | RowWaiting, 0 | RowFromYou, 0, 1}));
  testwin::PaintNow(g_shell.frame);
  EXPECT_EQ(OutOfRangeBoxes(), 0) << g_boxes.back();

  PostMessageA(window, WM_COMMAND, IDOK, 0);  // Close
  ASSERT_TRUE(TurnUntil([] { return SubscribeWindow() == nullptr; }));
  EXPECT_EQ(testfs::ReadWholeFile(g_data + "dvn\\confs.sel"), "alpha/S0_One 3072\nalpha/S1_Two 3072\n");
  PostMessageA(g_shell.frame, WM_CLOSE, 0, 0);
}

class SectionsViewProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE));
    g_data = data_;
    ASSERT_TRUE(testfs::MakeDirectory(data_ + "dvn"));
    const std::pair<std::string, std::string> files[] = {
        {"dvn\\dvn.cnf", "; dvn service\r\n"},
        {"dvn\\conf.lis", "FORUMS.LST\n" + std::string(40, '-') + "\n" + "The first forum                    alpha\n" +
                              "General chat about things          general\n"},
        {"dvn\\alpha.nam", "#forum alpha\nMessage Sections Available:\n 0 One\n 1 Two\nLibraries Available:\n"},
        {"dvn\\general.nam", "#forum general\nMessage Sections Available:\n 0 Chat\n 1 Help\nLibraries Available:\n"},
        {"dvn\\confs.sel", "alpha/S0_One 3072\nalpha/S1_Two 3072\ngeneral/S0_Chat 3072\ngeneral/S1_Help 3072\n"},
    };
    for (const auto& [name, text] : files) ASSERT_TRUE(testfs::WriteWholeFile(data_ + name, text)) << name;
    const std::string ini = data_ + "fenwold.ini";
    for (const char* key : {"Name", "Pass"})
      ASSERT_TRUE(WritePrivateProfileStringA("Service dvn", key, "demo", ini.c_str()));
  }
};

TEST_F(SectionsViewProgram, ResigningTheLastForumRefillsTheRows) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", SectionsScript)) << "the program ended first";
}
}  // namespace
