// Create New Folder, Select Service and Proxy Setup as their dialogs start:
// the folder the new one starts from when several are selected in the
// MessageBase window, the rights asked for it, the common dialog hook at
// opening (centred, texts expanded) and one help topic for one click on Help. The dialogs are made of
// the controls their procedures read, so no resources are needed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "core/appstate.h"
#include "core/rights.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "resources/options_ids.h"
#include "shell/options.h"
#include "subscribe/moderators.h"
#include "tests/support/files.h"

namespace {

constexpr int kDialogWidth = 240, kDialogHeight = 160;

// What the faked dialog box saw after its WM_INITDIALOG.
struct Seen {
  int shown = 0;
  std::string service, group, title;
  RECT place{};
  std::vector<std::pair<UINT, ULONG_PTR>> help;
};
Seen g_seen;

HWND Child(HWND dialog, const char* cls, int id, DWORD style = 0) {
  return CreateWindowA(cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 80, 80, dialog,
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

std::string Text(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// A dialog window at the screen's corner, titled as a template with the
// program's name to expand, holding the controls both procedures read.
HWND MakeDialog() {
  HWND dialog = CreateWindowExA(0, "#32770", "%PROGRAM% Chooser", WS_POPUP | WS_CAPTION, 0, 0, kDialogWidth,
                                kDialogHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  Child(dialog, "COMBOBOX", IDC_NEWFOLDER_SERVICE, CBS_DROPDOWNLIST | WS_VSCROLL);
  Child(dialog, "STATIC", IDC_NEWFOLDER_GROUP_LABEL);
  Child(dialog, "EDIT", IDC_NEWFOLDER_GROUP);
  Child(dialog, "EDIT", IDC_NEWFOLDER_FOLDER);
  Child(dialog, "BUTTON", IDOK);
  Child(dialog, "LISTBOX", IDC_SELSERVICE_LIST, LBS_NOTIFY);
  return dialog;
}

INT_PTR RunFaked(HINSTANCE, const char*, HWND, DLGPROC proc, LPARAM param) {
  ++g_seen.shown;
  HWND dialog = MakeDialog();
  proc(dialog, WM_INITDIALOG, 0, param);
  HWND services = GetDlgItem(dialog, IDC_NEWFOLDER_SERVICE);
  const LRESULT at = SendMessageA(services, CB_GETCURSEL, 0, 0);
  char service[64] = "";
  if (at != CB_ERR) SendMessageA(services, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(service));
  g_seen.service = service;
  g_seen.group = Text(GetDlgItem(dialog, IDC_NEWFOLDER_GROUP));
  g_seen.title = Text(dialog);
  GetWindowRect(dialog, &g_seen.place);
  // One click on Help.
  proc(dialog, WM_COMMAND, MAKEWPARAM(IDC_SELSERVICE_HELP, BN_CLICKED),
       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_SELSERVICE_HELP)));
  DestroyWindow(dialog);
  return -1;  // as Cancel
}

BOOL RecordHelp(HWND, const char*, UINT command, ULONG_PTR data) {
  g_seen.help.emplace_back(command, data);
  return TRUE;
}

int NoBox(HWND, const char*, const char*, UINT) { return IDOK; }

class NewFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.path();
    savedMain_ = g_main;
    savedDir_ = g_app.dataDir;
    savedUi_ = g_ui;
    savedBrowser_ = g_browserOps;
    savedShell_ = g_shellOps;
    savedRights_ = g_userRights;
    lstrcpynA(g_main.messagePath, data_.c_str(), sizeof g_main.messagePath);
    lstrcpynA(g_app.dataDir, data_.c_str(), sizeof g_app.dataDir);
    savedUser_ = g_app.userName;
    lstrcpynA(g_app.userName, "tester", sizeof g_app.userName);
    g_ui.dialogBox = RunFaked;
    g_ui.winHelp = RecordHelp;
    g_ui.messageBox = NoBox;
    g_seen = Seen();
    for (const char* key : {"dvn", "quorl"}) {
      CreateDirectoryA((data_ + key).c_str(), nullptr);
      ASSERT_TRUE(testfs::WriteWholeFile(data_ + key + "\\" + key + ".cnf", "; cnf\r\n"));
    }
    ForgetServiceDirScan();
    // Three folders, the MessageBase window active with the first two selected.
    Conferences.SetSize(0, true);
    for (const char* name : {"dvn:forum/sec", "quorl:chat/main", "quorl:other/x"}) {
      ConfRec rec = {};
      std::strcpy(rec.name, name);
      rec.selected = std::strcmp(name, "quorl:other/x") != 0;
      Conferences.Append(&rec);
    }
    g_browserOps.CurFolderName = [] { return ""; };  // as for several folders
    g_shellOps.ActiveChildKind = [] { return ActiveChild::MessageBase; };
    g_userRights.administratorMode = false;
    g_moderatorList.SetSize(0, true);
  }
  void TearDown() override {
    Conferences.SetSize(0, true);
    g_moderatorList.SetSize(0, true);
    g_userRights = savedRights_;
    g_shellOps = savedShell_;
    g_browserOps = savedBrowser_;
    g_ui = savedUi_;
    g_main = savedMain_;
    lstrcpynA(g_app.dataDir, savedDir_.c_str(), sizeof g_app.dataDir);
    lstrcpynA(g_app.userName, savedUser_.c_str(), sizeof g_app.userName);
    ForgetServiceDirScan();
  }

  testfs::TempDir dir_{"newfld"};
  std::string data_, savedDir_, savedUser_;
  MainSettings savedMain_;
  UiSeams savedUi_;
  BrowserOps savedBrowser_;
  ShellOps savedShell_;
  UserRights savedRights_;
};

bool Centred(const RECT& place) {
  const int x = (GetSystemMetrics(SM_CXSCREEN) - kDialogWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kDialogHeight) / 2;
  return place.left == x && place.top == y;
}

TEST_F(NewFolderTest, SeveralSelectedFoldersStartFromTheFirstAndAskItsRights) {
  // A user who may make groups starts from the first selected folder's
  // service and group.
  g_userRights.word = RIGHT_MODERATOR;
  NewFolder();
  ASSERT_EQ(g_seen.shown, 1);
  EXPECT_EQ(g_seen.service, "dvn");
  EXPECT_EQ(g_seen.group, "forum");
  EXPECT_EQ(g_seen.title, "Pelmora Chooser") << "the common hook expands the texts at opening";
  EXPECT_TRUE(Centred(g_seen.place)) << "the common hook centres the dialog at opening";

  // Without the right, a user who does not moderate that folder is refused
  // before anything opens...
  g_seen = Seen();
  g_userRights.word = RIGHT_CONNECT;
  NewFolder();
  EXPECT_EQ(g_seen.shown, 0) << "no rights for the first selected folder: nothing opens";

  // ...and one who moderates it gets the dialog.
  ASSERT_TRUE(AddModeratedTopic("tester", "dvn:forum"));
  NewFolder();
  EXPECT_EQ(g_seen.shown, 1);
  EXPECT_EQ(g_seen.group, "forum");
}

TEST_F(NewFolderTest, SelectServiceIsCentredAtOpeningAndOneHelpClickShowsOneTopic) {
  char service[16] = "";
  EXPECT_EQ(SelectService("", service, sizeof service, 1), -1);  // the faked box cancels
  ASSERT_EQ(g_seen.shown, 1);
  EXPECT_EQ(g_seen.title, "Pelmora Chooser");
  EXPECT_TRUE(Centred(g_seen.place));
  ASSERT_EQ(g_seen.help.size(), 1u) << "one click on Help, one help call";
  EXPECT_EQ(g_seen.help[0].first, static_cast<UINT>(HELP_CONTEXT));
}

TEST_F(NewFolderTest, ProxySetupIsCentredAtOpeningAndOneHelpClickShowsOneTopic) {
  DoProxySetup();  // the faked box cancels: nothing is written
  ASSERT_EQ(g_seen.shown, 1);
  EXPECT_EQ(g_seen.title, "Pelmora Chooser");
  EXPECT_TRUE(Centred(g_seen.place));
  ASSERT_EQ(g_seen.help.size(), 1u) << "one click on Help, one help call";
  EXPECT_EQ(g_seen.help[0].first, static_cast<UINT>(HELP_CONTEXT));
}

}  // namespace
