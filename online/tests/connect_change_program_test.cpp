// The Connect window's "Change..." for Dravenet in the whole program (see
// frame_script.h): the demo with a Dravenet service beside it, the window
// opened by the frame's Connect, Dravenet chosen, and a selections file
// taken in place of the system's file prompt; the service's collection file
// and the selections file are read afterwards. Connections through our engine
// then bring the chosen sections, and after Reconstruct Service only what
// lies above each forum's high number; commands of the service's menu
// carry the forum's web address and values chosen from the forum's libraries
// and the service's own lists.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/folder_lookup.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_text.h"
#include "msgbase/topic_open.h"
#include "online/connect_window.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "subscribe/subscribe_lists.h"
#include "tests/support/connect_script.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/window_fixture.h"

namespace {
using framescript::TurnUntil;

std::string g_data;
std::string g_selection;

std::vector<std::string> g_boxes;
int Record(HWND, const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return IDOK;
}
std::string Boxes() {
  std::string all;
  for (const std::string& box : g_boxes) all += "[" + box + "] ";
  return all;
}

constexpr int kServices = 4187, kForumFile = 4174, kChange = 5812, kActionsOnly = 4420;

HWND ConnectWindow() { return FindWindowExA(g_shell.mdiClient, nullptr, "Corrin Pale", nullptr); }

std::string Text(const std::string& path) {
  std::string text = testfs::ReadWholeFile(path);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

void ChangeScript() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && g_frame.idle; }));
  g_ui.messageBox = Record;
  g_user.showPostIts = 0;
  PostMessageA(g_shell.frame, WM_COMMAND, 1103, 0);
  ASSERT_TRUE(TurnUntil([] { return ConnectWindow() != nullptr; })) << "Connect opened no window";
  HWND window = ConnectWindow();
  HWND services = GetDlgItem(window, kServices);
  SendMessageA(services, LB_SETSEL, FALSE, -1);
  int dravenet = -1;
  for (int row = 0; row < SendMessageA(services, LB_GETCOUNT, 0, 0); ++row) {
    char text[32] = "";
    SendMessageA(services, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    if (lstrcmpiA(text, "dvn") == 0) dravenet = row;
  }
  ASSERT_GE(dravenet, 0) << "Dravenet is offered";
  SendMessageA(services, LB_SETSEL, TRUE, dravenet);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(kServices, LBN_SELCHANGE), reinterpret_cast<LPARAM>(services));
  ASSERT_TRUE(IsWindowVisible(GetDlgItem(window, kChange)));
  char shown[MAX_PATH] = "";
  GetDlgItemTextA(window, kForumFile, shown, sizeof shown);
  EXPECT_STREQ(shown, (g_data + "dvn\\confs.sel").c_str()) << "the service's own file when none is set";
  SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, testwin::ScreenshotDirectory() + "connect-window-forum-file.png"));

  // The system's file prompt answers with the fixture.
  g_connectWindowHooks.promptSelectionFile = [](HWND, char* path, size_t size) {
    lstrcpynA(path, g_selection.c_str(), static_cast<int>(size));
    return true;
  };
  PostMessageA(GetDlgItem(window, kChange), BM_CLICK, 0, 0);
  const std::string collection = g_data + "dvn\\confs.clt";
  ASSERT_TRUE(TurnUntil([&] { return testfs::FileExists(collection); })) << "confs.clt is written";
  const std::string clt = Text(collection);
  EXPECT_NE(clt.find("DownMessages"), std::string::npos) << clt;
  EXPECT_NE(clt.find("DownHeaders"), std::string::npos) << clt;
  const std::string sel = Text(g_selection);
  EXPECT_NE(sel.find("garden/S2_Roses " + std::to_string(SectionListed | SectionHeaders)), std::string::npos) << sel;
  // The forum whose section list is missing stays chosen for later.
  EXPECT_NE(sel.find("attic/S1_Old"), std::string::npos) << sel;
  g_connectWindowHooks = kDefaultConnectWindowHooks;
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
}

std::string HostFolder() { return g_data + "host\\dvn\\folders\\garden\\"; }

bool WriteHostMessage(const char* section, long number, const char* subject) {
  char name[16];
  std::snprintf(name, sizeof name, "%03ld.txt", number);
  return testfs::WriteWholeFile(
      HostFolder() + name,
      ImportMessageText({std::string("dvn:garden/") + section, number, "host", "Sat, 12 Dec 2026 10:00", 0},
                        std::string("Subject: ") + subject + "\r\n\r\nIn the garden.\r\n"));
}

// The folder's last number; -1 when the folder is not there.
long Last(const char* folder) {
  SmartPointer record;
  if (!findconf(record, folder)) return -1;
  return static_cast<const ConfRec*>(record.element)->last;
}

void CollectScript() {
  const char kGeneral[] = "dvn:garden/S1_General_Help", kRoses[] = "dvn:garden/S2_Roses";
  // The sections chosen through "Change..." arrive, whole or as headers.
  ASSERT_EQ(framescript::ConnectThroughWindow(g_data, {"dvn"}, IDOK), "") << Boxes();
  EXPECT_NE(testfs::ReadWholeFile(g_data + "host\\dvn\\sent.log").find("DownMessages"), std::string::npos);
  // The program takes the import's new folders in when it next reads its list.
  EXPECT_TRUE(TurnUntil([&] { return Last(kGeneral) == 1 && Last(kRoses) == 2; }, 60000))
      << Last(kGeneral) << " " << Last(kRoses);

  // Reconstruct: one set-high action for the forum, its highest number,
  // taken from every section, the one that asks for no information too.
  {
    SmartPointer roses;
    ASSERT_TRUE(findconf(roses, kRoses));
    static_cast<ConfRec*>(VirtArrTouch(roses))->flags |= 0x0800;
  }
  PostMessageA(g_shell.frame, WM_COMMAND, IDM_RECONSTRUCT, 0);
  framescript::ChooseService("Reconstruct Service", "dvn");
  const std::string actions = Text(g_data + "dvn\\dvn.bsc") + Text(g_data + "dvn.bsc");
  EXPECT_NE(actions.find("script:\tSet High Message Number priority:\t30 #:\tgarden #:\t2\nSetHigh\ngarden\n2\n"),
            std::string::npos)
      << actions;
  ASSERT_EQ(framescript::ConnectThroughWindow(g_data, {"dvn"}, kActionsOnly), "");
  EXPECT_EQ(Text(g_data + "host\\dvn\\pointers.lis"), "garden 2\n");

  // The host offers 2 again and a new 3: only 3 comes.
  ASSERT_TRUE(WriteHostMessage("S2_Roses", 2, "Pruning again"));
  ASSERT_TRUE(WriteHostMessage("S1_General_Help", 3, "Seeds"));
  ASSERT_EQ(framescript::ConnectThroughWindow(g_data, {"dvn"}, IDOK), "");
  // The list is read again when its marker's time (in whole seconds) moves; a
  // user who waits gives Refresh Folders now and then.
  int turns = 0;
  EXPECT_TRUE(TurnUntil(
      [&] {
        if (++turns % 100 == 0) PostMessageA(g_shell.frame, WM_COMMAND, IDM_REFRESH_FOLDERS, 0);
        return Last(kGeneral) == 3;
      },
      60000))
      << Last(kGeneral);
  EXPECT_EQ(Last(kRoses), 2);
  EXPECT_TRUE(testfs::FileExists(HostFolder() + "delivered\\003.txt"));
  EXPECT_TRUE(testfs::FileExists(HostFolder() + "002.txt")) << "2 lies below the forum's high number";
}

// A command of the service's menu whose statement carries the forum's web
// address (%r): from the service's forums page, else the gateway's form.
void WebAddressScript() {
  constexpr int kScriptItems = 1489;  // the service menu's first script command
  const char kGeneral[] = "dvn:garden/S1_General_Help";
  SwitchTopic(kGeneral);
  ASSERT_TRUE(TurnUntil([&] { return std::string(g_topic.openName) == kGeneral; }));
  ASSERT_TRUE(framescript::FullMenusShow(kScriptItems, "Web page")) << "the service menu's commands";
  const struct {
    const char* page;
    const char* address;
  } cases[] = {
      {"<li> GO GARDEN <a href=\"http://garden.example/home\">Garden</a>\r\n", "http://garden.example/home"},
      {"<li> GO ATTIC <a href=\"http://attic.example/\">Attic</a>\r\n", "http://gw.example/f/garden/index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    ASSERT_TRUE(testfs::WriteWholeFile(g_data + "dvn\\forums.htm", c.page));
    const size_t before = Text(g_data + "dvn\\dvn.bsc").size();
    PostMessageA(g_shell.frame, WM_COMMAND, kScriptItems, 0);
    const std::string statement = std::string("\nWeb\n") + c.address + "\n";
    EXPECT_TRUE(TurnUntil([&] { return Text(g_data + "dvn\\dvn.bsc").find(statement, before) != std::string::npos; }))
        << Text(g_data + "dvn\\dvn.bsc") << Boxes();
  }
}

std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = "";
    if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
      SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

// A command whose values are chosen from lists: the forum's libraries from
// its .nam, and the service's own list of new sections from userlist.ini.
void ListsScript() {
  constexpr int kPick = 1490, kFirstRow = 4254;  // the menu's second script command; the dialog's first row
  auto dialog = [] {
    HWND found = FindWindowA("#32770", "Pick");
    return found && IsWindowVisible(found) ? found : nullptr;
  };
  const size_t before = Text(g_data + "dvn\\dvn.bsc").size();
  PostMessageA(g_shell.frame, WM_COMMAND, kPick, 0);
  ASSERT_TRUE(TurnUntil([&] { return dialog() != nullptr; })) << "the command's dialog";
  HWND libraries = GetDlgItem(dialog(), kFirstRow), sections = GetDlgItem(dialog(), kFirstRow + 1);
  const std::vector<std::string> offered = ComboItems(libraries);
  ASSERT_EQ(offered.size(), 2u) << testing::PrintToString(offered);
  EXPECT_NE(offered[1].find("Seeds"), std::string::npos) << offered[1];
  EXPECT_EQ(ComboItems(sections), (std::vector<std::string>{"Bulbs", "Hedges"}));
  SendMessageA(libraries, CB_SETCURSEL, 1, 0);
  SendMessageA(sections, CB_SETCURSEL, 1, 0);
  PostMessageA(dialog(), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return dialog() == nullptr; }));
  const std::string added = Text(g_data + "dvn\\dvn.bsc").substr(before);
  EXPECT_NE(added.find("\nPick\n" + offered[1] + "\nHedges\n"), std::string::npos) << added;
}

// The frame closes however the script ended, answering no to its questions.
void Script() {
  ChangeScript();
  if (!::testing::Test::HasFatalFailure()) CollectScript();
  if (!::testing::Test::HasFatalFailure()) WebAddressScript();
  if (!::testing::Test::HasFatalFailure()) ListsScript();
  framescript::CloseAnsweringNo();
}

class ConnectChangeProgram : public framescript::DemoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeDemo(MKDEMO_EXE, IMPORT32_EXE, TERM32_EXE));
    g_data = data_;
    ASSERT_TRUE(testfs::MakeDirectory(data_ + "dvn"));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "dvn\\dvn.cnf", "; dvn service\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
                                                              "Q0'Web page' web Web\\n%r\\n\r\n"
                                                              "Q0'Pick' pick Pick\\n%z'libraries'\\n%z'New Section'\\n\r\n"));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "dvn\\userlist.ini", "[New Section]\r\n1=Bulbs\r\n2=Hedges\r\n"));
    ASSERT_TRUE(testfs::WriteWholeFile(data_ + "dvn\\garden.nam",
                                       "#forum Garden\nMessage Sections Available:\n 1 General Help\n 2 Roses\n"
                                       "Libraries Available:\n 1 Tools\n 2 Seeds\n"));
    g_selection = data_ + "mine.sel";
    ASSERT_TRUE(testfs::WriteWholeFile(
        g_selection, "garden/S1_General_Help " + std::to_string(SectionFull) + "\ngarden/S2_Roses " +
                         std::to_string(SectionHeaders) + "\nattic/S1_Old " + std::to_string(SectionFull) + "\n"));
    ASSERT_TRUE(WritePrivateProfileStringA("Service dvn", "Web Gateway", "http://gw.example/f/%s/index",
                                           (data_ + "fenwold.ini").c_str()));
    for (const char* key : {"Name", "Pass"})
      ASSERT_TRUE(WritePrivateProfileStringA("Service dvn", key, "demo", (data_ + "fenwold.ini").c_str()));
    // The forum's messages on the host, one in each chosen section.
    ASSERT_TRUE(testfs::MakeDirectory(data_ + "host\\dvn\\folders"));
    ASSERT_TRUE(testfs::MakeDirectory(HostFolder()));
    ASSERT_TRUE(WriteHostMessage("S1_General_Help", 1, "Welcome"));
    ASSERT_TRUE(WriteHostMessage("S2_Roses", 2, "Pruning"));
  }
};

TEST_F(ConnectChangeProgram, ChangeRebuildsDravenetsCollectionAndConnectionsBringTheChosenSectionsAboveTheHighNumber) {
  EXPECT_TRUE(framescript::RunScripted("demo secret /NOBMP", Script)) << "the program ended first";
}
}  // namespace
