// The subscription code's Windows side in the program's tables.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands_hooks.h"
#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/message_ops.h"
#include "subscribe/subscribe_install.h"
#include "tests/support/files.h"

namespace {
std::vector<std::string> s_commands;
std::vector<std::string> s_boxes;
const char* s_open = nullptr;

TEST(SubscribeWin32Test, GetConferenceInformationQueuesTheOpenFoldersRequest) {
  testfs::TempDir dir("subwin32");
  char savedDir[sizeof g_app.dataDir];
  std::memcpy(savedDir, g_app.dataDir, sizeof savedDir);
  lstrcpynA(g_app.dataDir, dir.path().c_str(), sizeof g_app.dataDir);
  const CommandHooks savedCommands = g_commandHooks;
  const MessageOpsHooks savedOps = g_messageOpsHooks;
  const UiSeams savedUi = g_ui;
  const FolderNameHooks savedNames = g_folderNameHooks;
  InstallSubscribeHooks();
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
    g_commandHooks.MarkFolderForInfo();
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
  g_commandHooks = savedCommands;
  std::memcpy(g_app.dataDir, savedDir, sizeof savedDir);
}
}  // namespace
