// The section and library lists other dialogs show, driven as a user would:
// lists filled from a forum's .nam file, the libraries a search covers
// chosen, and the collection file rebuilt for a selection file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/settings.h"
#include "core/tests/ui_recorder.h"
#include "core/ui_seams.h"
#include "msgbase/maintenance.h"
#include "resources/subscribe_ids.h"
#include "subscribe/sections_dialogs.h"
#include "subscribe/subscribe_lists.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"

namespace {
// Two message sections and three libraries, so each check shows whether the rows come from the
// heading asked for.
const char kGarden[] =
    "#forum Garden\n"
    "Message Sections Available:\n"
    " 1 General Help\n"
    " 2 Roses\n"
    "Libraries Available:\n"
    " 1 Pictures\n"
    " 2 Sounds\n"
    " 3 Utilities\n";

// Reads every row of a list box or, when combo is true, of a combo box, through the matching count
// and text messages. Each row is read into a 200-byte buffer.
std::vector<std::string> Rows(HWND control, bool combo) {
  std::vector<std::string> rows;
  const int count = static_cast<int>(SendMessageA(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char row[200] = "";
    SendMessageA(control, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
    rows.push_back(row);
  }
  return rows;
}

class SectionsWin32Test : public UiTest {
 protected:
  // Points g_app.dataDir at the temporary directory so the code finds dvn\garden.nam there, and
  // routes dialog boxes through the test driver. The old data directory and the maintenance hooks
  // are saved so TearDown can put them back for later tests.
  void SetUp() override {
    UiTest::SetUp();
    std::memcpy(savedDir_, g_app.dataDir, sizeof savedDir_);
    lstrcpynA(g_app.dataDir, dir_.path().c_str(), sizeof g_app.dataDir);
    ASSERT_TRUE(dir_.MakeDir("dvn"));
    ASSERT_TRUE(dir_.Write("dvn\\garden.nam", kGarden));
    g_ui.dialogBox = testwin::DrivenDialogBox;
    savedMaintenance_ = g_maintenanceHooks;
  }
  void TearDown() override {
    testwin::ClearDialogDrivers();
    g_maintenanceHooks = savedMaintenance_;
    std::memcpy(g_app.dataDir, savedDir_, sizeof savedDir_);
    UiTest::TearDown();
  }
  testfs::TempDir dir_{"sectwin"};
  char savedDir_[sizeof g_app.dataDir];
  MaintenanceHooks savedMaintenance_;
};

// LoadListBox takes the forum from a service:forum name, with or without a section part and
// regardless of case. It fills the control with the rows under the given heading. A forum without
// a .nam file leaves the control empty.
TEST_F(SectionsWin32Test, ListAndComboBoxesShowTheForumsLibrariesOrSections) {
  HWND list = CreateWindowA("LISTBOX", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND combo = CreateWindowA("COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
  EXPECT_EQ(LoadListBox(list, "dvn:garden/S1_General_Help", "Libraries Available"), 1);
  EXPECT_EQ(Rows(list, false), (std::vector<std::string>{"L1_Pictures", "L2_Sounds", "L3_Utilities"}));
  LoadListBox(combo, "DVN:Garden", "Message Sections");
  EXPECT_EQ(Rows(combo, true), (std::vector<std::string>{"S1_General_Help", "S2_Roses"}));
  // A forum without a list adds nothing.
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  LoadListBox(list, "dvn:unknown", "Libraries Available");
  EXPECT_TRUE(Rows(list, false).empty());
  DestroyWindow(list);
  DestroyWindow(combo);
}

// The dialog opens with the libraries named in the string (1 and 3) selected. The driver clears L3
// and presses OK, so the string becomes '1' and the call returns 1.
TEST_F(SectionsWin32Test, TheLibrariesOfASearchComeUpChosenAndAChangeIsGivenBack) {
  char sections[kLibrarySectionsSize] = "1 3";
  testwin::DriveNextDialog([](HWND d) {
    HWND list = GetDlgItem(d, IDC_LIBSEL_LIST);
    EXPECT_EQ(Rows(list, false), (std::vector<std::string>{"L1_Pictures", "L2_Sounds", "L3_Utilities"}));
    EXPECT_GT(SendMessageA(list, LB_GETSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 1, 0), 0);
    EXPECT_GT(SendMessageA(list, LB_GETSEL, 2, 0), 0);
    char title[100] = "";
    GetWindowTextA(d, title, sizeof title);
    EXPECT_STREQ(title, "Select Library Lists to Search");
    EXPECT_TRUE(testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "liblistssel.png"));
    // LB_SETSEL takes the new state first and the row index second, so this clears row 2,
    // L3_Utilities.
    SendMessageA(list, LB_SETSEL, FALSE, 2);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(RequestLibraryListSel("dvn:garden", sections), 1);
  EXPECT_STREQ(sections, "1");
  // Cancel leaves the list as it was.
  testwin::DriveNextDialog([](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(RequestLibraryListSel("dvn:garden", sections), 0);
  EXPECT_STREQ(sections, "1");
}

// Selecting from the service's selection file writes confs.clt beside it, with DownMessages for
// the full section and DownHeaders for the roses. It also rewrites the file with SectionListed
// added. The maintenance hook then resigns the roses: DownHeaders leaves the .clt, the roses stay
// listed, and no message box appears.
TEST_F(SectionsWin32Test, ASelectionFileRebuildsTheCollectionAndAResignedSectionLeavesIt) {
  const std::string selection = dir_.Path("dvn\\confs.sel");  // the service's own selection file
  ASSERT_TRUE(testfs::WriteWholeFile(selection, "garden/S1_General_Help " + std::to_string(SectionFull) +
                                                    "\ngarden/S2_Roses " + std::to_string(SectionHeaders) + "\n"));
  SelectMessageSections("dvn", selection.c_str());
  std::string clt = dir_.Read("dvn\\confs.clt");
  EXPECT_NE(clt.find("DownMessages"), std::string::npos) << clt;
  EXPECT_NE(clt.find("DownHeaders"), std::string::npos) << clt;
  EXPECT_NE(testfs::ReadWholeFile(selection).find("garden/S2_Roses " + std::to_string(SectionListed | SectionHeaders)),
            std::string::npos);

  // Maintenance resigns the roses: they stay listed but are collected no more.
  AddSectionMaintenanceHooks(g_maintenanceHooks);
  g_maintenanceHooks.editMessageSections("dvn:garden/S2_Roses");
  clt = dir_.Read("dvn\\confs.clt");
  EXPECT_EQ(clt.find("DownHeaders"), std::string::npos) << clt;
  EXPECT_NE(testfs::ReadWholeFile(selection).find("garden/S2_Roses " + std::to_string(SectionListed) + "\n"),
            std::string::npos);
  EXPECT_TRUE(Recorded().boxes.empty());
}
}  // namespace
