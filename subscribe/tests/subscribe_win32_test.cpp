// The subscription code's Windows side in the program's tables.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/subscribe_ops.h"
#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/message_ops.h"
#include "online/connect.h"
#include "subscribe/subscribe_changes.h"
#include "subscribe/subscribe_install.h"
#include "subscribe/subscribe_lists.h"
#include "tests/support/files.h"

namespace {
std::vector<std::string> s_commands;
std::vector<std::string> s_boxes;
const char* s_open = nullptr;

// The subscription code's members of the lower tables, as start-up puts them.
void InstallSubscribeParts() {
  AddSubscribeMessageBaseHooks(g_messageBaseHooks);
  AddSubscribeMessageOpsHooks(g_messageOpsHooks);
  AddSubscribeConnectHooks(g_connectHooks);
  g_subscribeChangeHooks = ProgramSubscribeChangeHooks();
}

TEST(SubscribeWin32Test, GetConferenceInformationQueuesTheOpenFoldersRequest) {
  testfs::TempDir dir("subwin32");
  char savedDir[sizeof g_app.dataDir];
  std::memcpy(savedDir, g_app.dataDir, sizeof savedDir);
  lstrcpynA(g_app.dataDir, dir.path().c_str(), sizeof g_app.dataDir);
  const SubscribeOps savedCommands = g_subscribeOps;
  const MessageOpsHooks savedOps = g_messageOpsHooks;
  const UiSeams savedUi = g_ui;
  const FolderNameHooks savedNames = g_folderNameHooks;
  InstallSubscribeParts();
  g_subscribeOps = SubscribeOperations();
  g_messageOpsHooks.makeScriptCmd = [](const char* command) {
    s_commands.push_back(command);
    return 2;
  };
  g_ui.messageBox = [](HWND, const char* text, const char*, UINT) {
    s_boxes.push_back(text);
    return IDOK;
  };
  g_folderNameHooks.openFolderName = [] { return s_open; };
  for (const char* name : {"quorl:conf/topic", "quorl:mail", "net:comp/lang"}) {
    ConfRec rec = {};
    lstrcpynA(rec.name, name, sizeof rec.name);
    std::string base = name;
    for (char& c : base)
      if (c == ':' || c == '/') c = '\\';
    lstrcpynA(rec.baseName, base.c_str(), sizeof rec.baseName);
    Conferences.Append(&rec);
  }

  for (const char* open : {"quorl:mail", "net:comp/lang", "quorl:conf/topic"}) {
    s_open = open;
    g_subscribeOps.MarkFolderForInfo();
  }
  EXPECT_EQ(s_commands, (std::vector<std::string>{"showconf conf " + dir.path() + "quorl\\conf.nat"}));
  // (The fixture has no service configuration, which the builder reports first.)
  ASSERT_FALSE(s_boxes.empty());
  EXPECT_EQ(s_boxes.back(), "Marked folder for collecting information");
  EXPECT_EQ(std::count(s_boxes.begin(), s_boxes.end(), s_boxes.back()), 1);

  Conferences.SetSize(0);
  g_folderNameHooks = savedNames;
  g_ui = savedUi;
  g_messageOpsHooks = savedOps;
  g_subscribeOps = savedCommands;
  std::memcpy(g_app.dataDir, savedDir, sizeof savedDir);
}
// After a connection the answer of a moderated conference replaces its
// information file and flags all its topics; a conference whose answer did
// not come keeps its file and flags.
TEST(SubscribeWin32Test, AConnectionsAnswersFlagEveryTopicOfAModeratedConference) {
  testfs::TempDir dir("subinfo");
  char savedDir[sizeof g_app.dataDir];
  std::memcpy(savedDir, g_app.dataDir, sizeof savedDir);
  lstrcpynA(g_app.dataDir, dir.path().c_str(), sizeof g_app.dataDir);
  const ConnectHooks savedConnect = g_connectHooks;
  const FolderNameHooks savedNames = g_folderNameHooks;
  g_folderNameHooks.openFolderName = []() -> const char* { return nullptr; };
  InstallSubscribeParts();
  CreateDirectoryA((dir.path() + "quorl").c_str(), nullptr);
  ASSERT_TRUE(testfs::WriteWholeFile(dir.path() + "fenwold.ini", "[Service quorl]\r\nName=Ann\r\n"));
  VirtualArray list("conf", sizeof(ConfRec));
  for (const char* name : {"quorl:chat/main", "quorl:chat/other", "quorl:games/main", "quorl:quiet/main"}) {
    ConfRec rec = {};
    lstrcpynA(rec.name, name, sizeof rec.name);
    std::string base = name;
    for (char& c : base)
      if (c == ':' || c == '/') c = '\\';
    lstrcpynA(rec.baseName, base.c_str(), sizeof rec.baseName);
    list.Append(&rec);
  }
  FILE* conf = std::fopen((dir.path() + "conf.ww").c_str(), "wb");
  ASSERT_TRUE(conf);
  ASSERT_TRUE(WriteConfList(conf, list, 0));
  std::fclose(conf);
  // chat: the answer names Ann among two moderators; games: someone else;
  // quiet: the request is still pending, over an old file.
  ASSERT_TRUE(testfs::WriteWholeFile(dir.path() + "quorl\\chat.nat", "Chat\nModerator (s) \tbob, ann\n"));
  ASSERT_TRUE(testfs::WriteWholeFile(dir.path() + "quorl\\games.nat", "Games\nModerator (s) \tbob\n"));
  ASSERT_TRUE(testfs::WriteWholeFile(dir.path() + "quorl\\quiet.nam", "Quiet\nModerator (s) \tcarol\n"));
  ASSERT_TRUE(testfs::WriteWholeFile(dir.path() + "quorl\\quiet.nat", "Information pending connection.\n"));

  g_connectHooks.refreshFolderInfo("quorl");

  EXPECT_EQ(testfs::ReadWholeFile(dir.path() + "quorl\\chat.nam"), "Chat\nModerator (s) \tbob, ann\n");
  EXPECT_FALSE(testfs::FileExists(dir.path() + "quorl\\chat.nat"));
  EXPECT_EQ(testfs::ReadWholeFile(dir.path() + "quorl\\quiet.nam"), "Quiet\nModerator (s) \tcarol\n");
  ASSERT_EQ(rdconfpuva(0), 1);
  std::vector<std::string> flagged;
  for (int i = 0; i < ConfPuva.Count(); ++i) {
    const ConfRec* rec = static_cast<const ConfRec*>(ConfPuva.At(i));
    if (rec && (rec->flags & 0x0008)) flagged.push_back(rec->name);
  }
  ConfPuva.SetSize(0);
  EXPECT_EQ(flagged, (std::vector<std::string>{"quorl:chat/main", "quorl:chat/other"}));

  g_folderNameHooks = savedNames;
  g_connectHooks = savedConnect;
  std::memcpy(g_app.dataDir, savedDir, sizeof savedDir);
}
// A connection holds confs.sel for itself: loading the list meanwhile says
// the service is busy, and afterwards the selection reads again.
TEST(SubscribeWin32Test, ASelectionHeldByAConnectionShowsAsBusy) {
  testfs::TempDir dir("subbusy");
  ASSERT_TRUE(testfs::WriteWholeFile(dir.path() + "conf.lis", "alt.test 0 0 y Testing\n"));
  ASSERT_TRUE(testfs::WriteWholeFile(dir.path() + "confs.sel", "alt.test 0000000000 f\n"));
  SubscribeLoad load;
  load.kind = SubscribeKindOf("net (Newsgroups)");
  load.serviceDir = dir.path();
  load.selectionPath = dir.path() + "confs.sel";
  HANDLE held = CreateFileA(load.selectionPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(LoadSubscribeLists(load).selectionBusy);
  CloseHandle(held);
  EXPECT_FALSE(LoadSubscribeLists(load).selectionBusy);
  ASSERT_EQ(g_subscribeList.Count(), 1);
  EXPECT_EQ(static_cast<const SubscribeEntry*>(g_subscribeList.At(0))->state, 3);
  g_subscribeList.SetSize(0, true);
}
}  // namespace
