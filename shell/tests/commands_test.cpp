// The dispatcher, menus, command states and toolbar driven by messages on a
// small MDI frame under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/subscribe_ops.h"
#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/maintenance_ops.h"
#include "app/online_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/rights.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/tests/ui_recorder.h"
#include "core/user_settings.h"
#include "msgbase/message_ops.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "shell/admin_tools.h"
#include "shell/commands.h"
#include "shell/commands_table.h"
#include "shell/menus.h"
#include "shell/tests/shell_test_host.h"
#include "shell/toolbar.h"
#include "tests/support/window_fixture.h"

namespace {

// Keeps a record, in call order, of which operations the tests put into the tables actually ran. A
// function-local static lives across tests, so SetUp clears it; the lambdas put into the tables
// capture nothing and reach it only through this accessor.
std::vector<std::string>& OperationsRun() {
  static std::vector<std::string> run;
  return run;
}

// Each test starts from a fresh temporary directory used as both data directory and message path.
// It also gets the user "tester" with full menus and default rights, every operation table at its
// defaults, empty favourite and book-set lists, and a new test frame. TearDown puts the tables and
// rights back, so nothing a test swapped in outlives it.
class ShellCommands : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Later paths are built as dir_ plus a bare name, such as "tester.ini", "general.log" or a
    // service key, so the directory returned here ends in a separator.
    dir_ = MakeTempDir("cmds");
    // Copying with "%s" through snprintf cuts the path to the field's size and always ends it with
    // a terminator.
    std::snprintf(g_app.dataDir, sizeof g_app.dataDir, "%s", dir_.c_str());
    std::snprintf(g_main.messagePath, sizeof g_main.messagePath, "%s", dir_.c_str());
    std::snprintf(g_app.userName, sizeof g_app.userName, "tester");
    g_user.fullMenus = 1;
    // Back to the default rights; each test adds the rights or administrator mode it needs.
    g_userRights = UserRights{};
    // Tests replace single members of these tables with recording lambdas; resetting every table
    // here keeps one test's replacements from running in the next.
    g_browserOps = kDefaultBrowserOps;
    g_composeOps = kDefaultComposeOps;
    g_onlineOps = kDefaultOnlineOps;
    g_subscribeOps = kDefaultSubscribeOps;
    g_maintenanceOps = kDefaultMaintenanceOps;
    g_shellOps = kDefaultShellOps;
    g_messageOpsHooks = kDefaultMessageOpsHooks;
    OperationsRun().clear();
    FrameCommandsSeen().clear();
    // Only the first character is cleared: an empty string marks an unused slot, and an unused
    // favourite makes no menu item.
    for (auto& f : g_favourites) f[0] = 0;
    for (auto& b : g_bookSetNames) b[0] = 0;
    // AddService calls this after each new directory too, so the next menu load looks at this
    // test's services rather than at what an earlier scan found.
    ForgetServiceDirScan();
    // The frame is made last, once the globals it may read are set.
    CreateTestFrame();
  }
  void TearDown() override {
    DestroyTestFrame();
    g_browserOps = kDefaultBrowserOps;
    g_composeOps = kDefaultComposeOps;
    g_onlineOps = kDefaultOnlineOps;
    g_subscribeOps = kDefaultSubscribeOps;
    g_maintenanceOps = kDefaultMaintenanceOps;
    g_shellOps = kDefaultShellOps;
    g_messageOpsHooks = kDefaultMessageOpsHooks;
    // Of the topic-open hooks only browserOpen is put back here; CyclesAndModesWrap changes it,
    // and FolderWalksHoldOffNestedDispatch saves and restores the whole set itself.
    g_topicOpenHooks.browserOpen = kDefaultTopicOpenHooks.browserOpen;
    g_userRights = UserRights{};
    ForgetServiceDirScan();
    UiTest::TearDown();
  }
  // A service directory holds the service's configuration file.
  void AddService(const char* key) {
    // Makes dir_<key>\<key>.cnf; for "quorl" that is the file quorl\quorl.cnf. The file is opened
    // for writing only so that it exists, and is left empty.
    CreateDirectoryA((dir_ + key).c_str(), nullptr);
    std::string config = dir_ + key + "\\" + key + ".cnf";
    if (FILE* f = std::fopen(config.c_str(), "w")) std::fclose(f);
    ForgetServiceDirScan();
  }
  std::string dir_;
};

// Every item of a menu, "id text" by id, walking the pop-ups.
void Dump(HMENU menu, std::vector<std::pair<int, std::string>>& out) {
  // A pre-order walk: a pop-up is recorded with id -1 and its text, then its own items follow
  // before the next sibling. Other items take GetMenuItemID's value, which is 0 for a separator.
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[256] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    if (HMENU sub = GetSubMenu(menu, i)) {
      out.push_back({-1, text});
      Dump(sub, out);
    } else {
      out.push_back({static_cast<int>(GetMenuItemID(menu, i)), text});
    }
  }
}
// The ids as a set, so repeats collapse, and -1 for pop-ups and 0 for separators may be members;
// FrameCommandIds drops them by keeping only positive ids.
std::set<int> MenuIds(HMENU menu) {
  std::vector<std::pair<int, std::string>> items;
  Dump(menu, items);
  std::set<int> ids;
  for (auto& item : items) ids.insert(item.first);
  return ids;
}
// Looks the item up by command id anywhere in the menu, pop-ups included; an id with no item
// leaves the text empty, which is how tests check that an item is absent.
std::string TextOf(HMENU menu, int id) {
  char text[256] = "";
  GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
  return text;
}
// Only the top-level titles, each followed by ";": a bar of File and Edit gives "&File;&Edit;".
std::string Titles(HMENU menu) {
  std::string titles;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64];
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    titles += std::string(text) + ";";
  }
  return titles;
}

TEST_F(ShellCommands, MenusFollowRightsServicesAndTheMenuSet) {
  AddService("quorl");
  AddService("local");
  // A plain user's rights word without administrator mode: items 1117, 1189, 1103 and 1115 stay
  // out of the menu while 1101 is in it.
  g_userRights.word = 0x10020;
  LoadMainMenu();
  std::set<int> user = MenuIds(g_shell.mainMenu);
  for (int id : {1117, 1189, 1103, 1115}) EXPECT_FALSE(user.count(id)) << id;
  EXPECT_TRUE(user.count(1101));
  EXPECT_EQ(Titles(g_shell.mainMenu), "&File;&Edit;&View;&Goto;&Message;&Special;&Tools;&Window;&Help;");

  // The same rights with administrator mode added. The menu is rebuilt from scratch, those four
  // items and 1184 appear, and 1101 is gone, so the user's set is not contained in the
  // administrator's.
  g_userRights.administratorMode = true;
  LoadMainMenu();
  std::set<int> admin = MenuIds(g_shell.mainMenu);
  for (int id : {1117, 1189, 1103, 1115, 1184}) EXPECT_TRUE(admin.count(id)) << id;
  EXPECT_FALSE(admin.count(1101));

  // Short menus with administrator mode still on: fewer items than the full administrator set,
  // with 1468 missing and 1733 kept.
  g_user.fullMenus = 0;
  LoadMainMenu();
  std::set<int> shortSet = MenuIds(g_shell.mainMenu);
  EXPECT_LT(shortSet.size(), admin.size());
  EXPECT_FALSE(shortSet.count(1468));
  EXPECT_TRUE(shortSet.count(1733));
}

TEST_F(ShellCommands, WithoutDravenetQuorlAndLocalTheSpecialMenuGoes) {
  // Only the "net" service directory exists here, none for "quorl" or "local", so the bar has no
  // &Special title; ExpectedMenuTitles must predict the same bar as the one built.
  AddService("net");
  LoadMainMenu();
  EXPECT_EQ(Titles(g_shell.mainMenu), "&File;&Edit;&View;&Goto;&Message;&Tools;&Window;&Help;");
  EXPECT_EQ(ExpectedMenuTitles(), Titles(g_shell.mainMenu));
}

TEST_F(ShellCommands, ListItemsCarryTheirNumbersAndShortcuts) {
  // Slot index 9 is shown as number 10: its item reads "&10 quorl:chat/general", with the mnemonic
  // on the 1. Book set 9 likewise reads "1&0 Later" with Alt+0.
  std::snprintf(g_favourites[9], sizeof g_favourites[9], "quorl:chat/general");
  std::snprintf(g_favourites[0], sizeof g_favourites[0], "quorl:news/today");
  std::snprintf(g_bookSetNames[9], sizeof g_bookSetNames[9], "Later");
  // Writes twenty-one one-byte macro files, macro00.kbd to macro20.kbd, in the data directory;
  // with that many the menu ends in "&More Macros...".
  for (int i = 0; i < 21; ++i) {
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%smacro%02d.kbd", dir_.c_str(), i);
    FILE* f = std::fopen(name, "w");
    std::fputs("x", f);
    std::fclose(f);
  }
  LoadMainMenu();
  HMENU menu = g_shell.mainMenu;
  EXPECT_EQ(TextOf(menu, 1486).substr(0, 4), "&10 ");
  EXPECT_NE(TextOf(menu, 1486).find("\tCtrl+10"), std::string::npos);
  EXPECT_EQ(TextOf(menu, 1808), "1&0 Later\tAlt+0");
  EXPECT_EQ(TextOf(menu, 1885), "&10 quorl:chat/general");
  EXPECT_EQ(TextOf(menu, 1886), "&Any Folder...");
  EXPECT_EQ(TextOf(menu, 1283), "&More Macros...");
  EXPECT_FALSE(TextOf(menu, 1264).empty());
  EXPECT_TRUE(TextOf(menu, 1478).empty());  // empty favourite slots make no item
  // Only EXPECT checks come before this, and they do not stop the test, so the files are deleted
  // whatever the results.
  for (int i = 0; i < 21; ++i) {
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%smacro%02d.kbd", dir_.c_str(), i);
    DeleteFileA(name);
  }
}

// The ids that reach the frame: the full menu with every item, the frame's
// accelerator tables and the glyph table.
std::set<int> FrameCommandIds() {
  // Collects the PL_FULL menu's items with ids above zero, minus 1796 to 1798, 1819, 1821 and
  // 1887. It then adds every command of the three accelerator tables and the toolbar glyph ids
  // that are neither retired nor the separator.
  std::set<int> ids;
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "PL_FULL");
  for (int id : MenuIds(menu))
    if (id > 0 && (id < 1796 || id > 1798) && id != 1819 && id != 1821 && id != 1887) ids.insert(id);
  // A menu loaded from the resources and not attached to a window must be destroyed by its caller.
  DestroyMenu(menu);
  for (const char* table : {"GlobalAcc", "MyAccelerators", "FlistAcc"}) {
    HACCEL accel = LoadAcceleratorsA(GetModuleHandleA(nullptr), table);
    EXPECT_NE(accel, nullptr) << table;
    ACCEL keys[100];
    // At most 100 entries per table are copied; n is the number actually copied.
    int n = CopyAcceleratorTableA(accel, keys, 100);
    for (int i = 0; i < n; ++i) ids.insert(keys[i].cmd);
  }
  int glyphs[400];
  int n = ToolbarGlyphIds(glyphs, 400);
  for (int i = 0; i < n; ++i)
    if (!IsRetiredToolbarId(glyphs[i]) && glyphs[i] != TOOLBAR_SEPARATOR) ids.insert(glyphs[i]);
  return ids;
}

TEST_F(ShellCommands, EveryCommandHasAHandlerOrSaysWhyNot) {
  // Administrator mode, so no command is turned away for lack of a right, and the refusals counted
  // below all say "not available yet".
  g_userRights.administratorMode = true;
  LoadMainMenu();
  int refused = 0;
  for (int id : FrameCommandIds()) {
    const CommandRow* row = FindCommandRow(id);
    ASSERT_NE(row, nullptr) << id;
    if (!row->available) continue;  // runs here, or forwards to a window when there is one
    // Cleared for each command so that back() is this command's own message.
    Recorded().status.clear();
    FrameCommand(id, 0);
    // Availability is read after running: a command that is available by now passes, and one that
    // is not must have said "not available yet" on the status line.
    if (CommandAvailable(id)) continue;
    ASSERT_FALSE(Recorded().status.empty()) << id;
    EXPECT_NE(Recorded().status.back().find("not available yet"), std::string::npos) << id;
    ++refused;
  }
  EXPECT_GT(refused, 100);
  // A refused command is disabled in the menu as well.
  UpdateCommandStates();
  // Item 1002 is grey while OpenAddressBook is unset in the compose table. Once a function is put
  // there, the next update enables the item, and running 1002 calls that function.
  EXPECT_TRUE(GetMenuState(g_shell.mainMenu, 1002, MF_BYCOMMAND) & MF_GRAYED);
  g_composeOps.OpenAddressBook = [] { OperationsRun().push_back("OpenAddressBook"); };
  UpdateCommandStates();
  EXPECT_FALSE(GetMenuState(g_shell.mainMenu, 1002, MF_BYCOMMAND) & MF_GRAYED);
  FrameCommand(1002, 0);
  EXPECT_EQ(OperationsRun(), std::vector<std::string>{"OpenAddressBook"});
}

// Without the rules library beside the program the seven rules commands stay
// grey in the menu and refused when posted.
TEST_F(ShellCommands, RulesCommandsNeedTheRulesLibrary) {
  // The rules operations are put into the shell table, yet with no rules library next to the
  // program each of the seven still counts as unavailable.
  AddRulesOperations(g_shellOps);
  LoadMainMenu();
  UpdateCommandStates();
  for (int id : {1721, 1856, 1724, 1857, 1858, 1997, 1998}) {
    EXPECT_FALSE(CommandAvailable(id)) << id;
    // GetMenuState returns -1 for an id the menu does not hold, so the grey check applies only to
    // items that are present.
    if (GetMenuState(g_shell.mainMenu, id, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
      EXPECT_TRUE(GetMenuState(g_shell.mainMenu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    }
    Recorded().status.clear();
    FrameCommand(id, 0);
    ASSERT_FALSE(Recorded().status.empty()) << id;
    EXPECT_NE(Recorded().status.back().find("not available yet"), std::string::npos) << id;
  }
}

TEST_F(ShellCommands, PostedCommandsNeedTheirRights) {
  // This word lacks RIGHT_REINDEX, so 1117, Reindex Folders, is refused.
  g_userRights.word = 0x10020;
  g_maintenanceOps.RebuildMessageBase = [] { OperationsRun().push_back("RebuildMessageBase"); };
  g_messageOpsHooks.makeScriptCmd = [](const char*) {
    OperationsRun().push_back("MakeScriptCmd");
    return 2;
  };
  // Any prompt a command raises is answered with "kill" and accepted, so a refusal cannot come
  // from a cancelled prompt; the 8 bytes hold "kill" and its terminator.
  g_prompt.answer = [](const char*, const char*, char* answer, size_t, bool) {
    std::snprintf(answer, 8, "kill");
    return true;
  };
  // Posted messages wait in the queue and run in posting order during the pump, so status[0] is
  // the answer to 1117. Each of the three adds exactly one status line, and none reaches an
  // operation.
  for (int id : {1117, 1859, 1223}) PostMessageA(g_shell.frame, WM_COMMAND, id, 0);
  PumpTestMessages();
  EXPECT_TRUE(OperationsRun().empty());
  ASSERT_EQ(Recorded().status.size(), 3u);
  EXPECT_EQ(Recorded().status[0], "Reindex Folders: you lack the right for it");
  // A refused command leaves no usrlock file in the data directory.
  EXPECT_EQ(GetFileAttributesA((dir_ + "usrlock").c_str()), INVALID_FILE_ATTRIBUTES);

  // A user script is the user's own line for the outbasket: no right needed.
  PostMessageA(g_shell.frame, WM_COMMAND, 1446, 0);
  PumpTestMessages();
  // The prompt answer stays set until the posted script command has run during the pump.
  g_prompt.answer = nullptr;
  EXPECT_EQ(OperationsRun(), std::vector<std::string>{"MakeScriptCmd"});
  OperationsRun().clear();

  // Adding this one right turns the same posted command into a call of RebuildMessageBase.
  g_userRights.word |= RIGHT_REINDEX;
  PostMessageA(g_shell.frame, WM_COMMAND, 1117, 0);
  PumpTestMessages();
  EXPECT_EQ(OperationsRun(), std::vector<std::string>{"RebuildMessageBase"});
}

// The proxy keys are the program's, shared by every user: only the
// administrator sets them, from the menu or by a posted command.
TEST_F(ShellCommands, ProxySetupNeedsTheAdministrator) {
  g_userRights.word = 0x10020;
  g_shellOps.ProxyDialog = [] { OperationsRun().push_back("ProxyDialog"); };
  // Posted through the queue rather than called, so the check that guards posted commands is what
  // turns it away.
  PostMessageA(g_shell.frame, WM_COMMAND, 1995, 0);
  PumpTestMessages();
  EXPECT_TRUE(OperationsRun().empty());
  g_userRights.administratorMode = true;
  PostMessageA(g_shell.frame, WM_COMMAND, 1995, 0);
  PumpTestMessages();
  EXPECT_EQ(OperationsRun(), std::vector<std::string>{"ProxyDialog"});
}

TEST_F(ShellCommands, CyclesAndModesWrap) {
  // The header mode steps by one per command and wraps after 2: 1 becomes 2, then 0, then 1 again.
  g_user.headerMode = 1;
  std::vector<int> modes;
  for (int i = 0; i < 3; ++i) {
    FrameCommand(1719, 0);
    modes.push_back(g_user.headerMode);
  }
  EXPECT_EQ(modes, (std::vector<int>{2, 0, 1}));
  // These are statics because the lambdas put into the browser table capture nothing. Each zoom
  // command reads ZoomMode and stores the next mode, wrapping after 2, so starting from 0 the
  // stored modes are 1, 2, 0.
  static int zoom = 0;
  static std::vector<int> zooms;
  zooms.clear();
  g_browserOps.ZoomMode = [] { return zoom; };
  g_browserOps.SetZoomMode = [](int mode) {
    zoom = mode;
    zooms.push_back(mode);
  };
  for (int i = 0; i < 3; ++i) FrameCommand(1737, 0);
  EXPECT_EQ(zooms, (std::vector<int>{1, 2, 0}));
  // The order in force already does nothing; another is stored.
  static int recreated = 0;
  // With the browser reported open, a change of reading order rebuilds it through RecreateBrowser.
  // readingMode 4 is the order 1788 selects, so nothing happens; 1790 stores 6 and rebuilds once.
  g_topicOpenHooks.browserOpen = [] { return true; };
  g_browserOps.RecreateBrowser = [] { ++recreated; };
  g_user.readingMode = 4;
  FrameCommand(1788, 0);
  EXPECT_EQ(recreated, 0);
  FrameCommand(1790, 0);
  EXPECT_EQ(g_user.readingMode, 6u);
  EXPECT_EQ(recreated, 1);
}

class ShellToolbar : public ShellCommands {
 protected:
  void WriteTools(const char* buttons, const char* tips) {
    std::string ini = dir_ + "tester.ini";
    WritePrivateProfileStringA("Tools", "Buttons", buttons, ini.c_str());
    WritePrivateProfileStringA("Tools", "Tips", tips, ini.c_str());
  }
  // Client coordinates of a button's middle, from the rectangle the layout gave its row.
  POINT Centre(int row) {
    const ToolbarRect& r = g_toolbarRows[row].rect;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Both messages are sent, so each is handled before SendMessage returns; the pump then runs
  // anything the release posted to the frame.
  void Click(POINT down, POINT up) {
    SendMessageA(g_shell.toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    SendMessageA(g_shell.toolbar, WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
    PumpTestMessages();
  }
};

TEST_F(ShellToolbar, StoredButtonsLoadAndClicksFollowTheStates) {
  // Stored ids need not be the rows' ids: 1191 loads as 1147 and 1257 as itself, and the list ends
  // after two rows, so 1100 gives no row. Tips "0" turns tooltips off.
  WriteTools("1191 1257 1100", "0");
  LoadToolbarSettings("tester");
  CreateToolbar();
  ASSERT_NE(g_shell.toolbar, nullptr);
  ASSERT_EQ(g_toolbarRows[0].id, 1147);
  ASSERT_EQ(g_toolbarRows[1].id, 1257);
  ASSERT_EQ(g_toolbarRows[2].id, 0);
  RECT frame;
  GetClientRect(g_shell.frame, &frame);
  // Gives the toolbar window the frame's width and the bar's height, so the buttons' centres lie
  // inside it.
  MoveToolbar(0, 0, frame.right, ToolbarThickness());

  SetToolbarState(1147, false);
  Click(Centre(0), Centre(0));
  EXPECT_TRUE(FrameCommandsSeen().empty());  // a disabled button beeps and sends nothing

  SetToolbarState(1147, true);
  // Pressed on the button and released at x 400, outside it, so no command follows.
  Click(Centre(0), POINT{400, 10});
  EXPECT_TRUE(FrameCommandsSeen().empty());  // released elsewhere

  Click(Centre(0), Centre(0));
  EXPECT_EQ(FrameCommandsSeen(), std::vector<int>{1147});

  Recorded().status.clear();
  // With tips off no tooltip window is made, and the button's name, "Save As..." for 1147, goes to
  // the status line instead.
  SendMessageA(g_shell.toolbar, WM_MOUSEMOVE, 0, MAKELPARAM(Centre(0).x, Centre(0).y));
  EXPECT_EQ(ToolTipWindow(), nullptr);
  ASSERT_FALSE(Recorded().status.empty());
  EXPECT_EQ(Recorded().status.back(), "Save As...");
}

TEST_F(ShellToolbar, DefaultToolbarWithTipsAndMenuShowsAndIsSaved) {
  AddService("quorl");
  AddService("local");
  // Several rights on top of the plain user's word. With Buttons empty the default toolbar is
  // built, and Tips "1" turns tooltips on.
  g_userRights.word = 0x10020 | RIGHT_REINDEX | RIGHT_PRUNE | RIGHT_CONNECT | RIGHT_IMPORT;
  WriteTools("", "1");
  LoadToolbarSettings("tester");
  CreateToolbar();
  RECT frame;
  GetClientRect(g_shell.frame, &frame);
  // WM_SIZE with the client size lays the toolbar out in the frame before any button rectangle is
  // used.
  SendMessageA(g_shell.frame, WM_SIZE, 0, MAKELPARAM(frame.right, frame.bottom));
  g_composeOps.NewMessage = [](const char*) {};
  LoadMainMenu();
  int firstButton = 0;
  // A tip shows only where the toolbar is the window under the pointer: the
  // frame stands on top, away from the corner other tests' windows take.
  SetWindowPos(g_shell.frame, HWND_TOPMOST, 300, 500, 0, 0, SWP_NOSIZE);
  SetFocus(g_shell.frame);
  // The pointer itself goes there too: a move the display reports from
  // wherever it really is would take the tip away again.
  POINT pointer = Centre(firstButton);
  // SetCursorPos takes screen coordinates while the WM_MOUSEMOVE below takes the toolbar's client
  // coordinates, hence two forms of the same point.
  ClientToScreen(g_shell.toolbar, &pointer);
  SetCursorPos(pointer.x, pointer.y);
  SendMessageA(g_shell.toolbar, WM_MOUSEMOVE, 0, MAKELPARAM(Centre(firstButton).x, Centre(firstButton).y));
  // The first button's tip shows its command's name below the pointer.
  ASSERT_TRUE(testwin::PumpUntil([] { return ToolTipWindow() && IsWindowVisible(ToolTipWindow()); })) << "no tip";
  HWND tip = ToolTipWindow();
  EXPECT_EQ(testwin::WindowTitle(tip), "Next Unread Message");
  RECT tipRect;
  ASSERT_TRUE(GetWindowRect(tip, &tipRect));
  // Below the pointer means the tip's top edge, in screen coordinates, lies beneath the pointer's
  // y.
  EXPECT_GT(tipRect.top, pointer.y);
  EXPECT_TRUE(testwin::PaintNow(tip));
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, "shell_toolbar.png"));
  SaveToolbarSettings("tester");
  char buttons[200];
  GetPrivateProfileStringA("Tools", "Buttons", "", buttons, sizeof buttons, (dir_ + "tester.ini").c_str());
  // The default buttons are written back as ids: three four-digit ids, each followed by a space,
  // make the first 15 characters, "1182 1257 1103 ".
  EXPECT_EQ(std::string(buttons).substr(0, 15), "1182 1257 1103 ");
}

// The bar's pixels as 32-bit rows.
std::vector<uint32_t> Pixels(HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks for top-down rows, so pixel (x, y) sits at index y * width + x; the
  // test turns an index back into x and y the same way.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  // GetDIBits needs the bitmap not to be selected into a device context, which is why the caller
  // takes both bitmaps out of their DCs before reading them.
  GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  return pixels;
}

// Every glyph on one bar, enabled and disabled in turn: the composed bar must
// show, pixel for pixel, what drawing each button's face on its own shows,
// also after the glyphs seen so far were kept and more were added.
TEST_F(ShellToolbar, AComposedBarShowsEachButtonsOwnFace) {
  // A single stored button for loading; the rows are then replaced by writing the button list
  // directly.
  WriteTools("1191", "0");
  LoadToolbarSettings("tester");
  int ids[400];
  int n = ToolbarGlyphIds(ids, 400);
  int used = 0;
  // At most TOOLBAR_MAX_ROWS - 1 buttons, leaving the last entry for the 0 that ends the list.
  for (int i = 0; i < n && used < TOOLBAR_MAX_ROWS - 1; ++i)
    // Macro and tool buttons draw pictures made at each paint, not glyphs.
    if (ids[i] != TOOLBAR_SEPARATOR && !IsRetiredToolbarId(ids[i]) &&
        !(ids[i] >= IDM_MACRO_SLOT_FIRST && ids[i] <= IDM_MACRO_SLOT_LAST) &&
        !(ids[i] >= IDM_TOOL_FIRST && ids[i] <= IDM_TOOL_LAST))
      g_toolbarButtons[used++] = ids[i];
  g_toolbarButtons[used] = 0;
  LayoutToolbar();
  ASSERT_GT(used, 100);
  int width = 0;
  // The bitmaps are made 8 pixels wider than the right edge of the rightmost button that
  // LayoutToolbar placed.
  for (int i = 0; g_toolbarRows[i].id; ++i) width = std::max(width, static_cast<int>(g_toolbarRows[i].rect.right) + 8);
  const int height = ToolbarThickness();

  // Without a toolbar window no button is under the pointer (raised), and no
  // view or reading order is current (pressed).
  HWND window = g_shell.toolbar;
  // Saved here and restored at the end, along with the zoom function and the reading mode, so
  // later tests see the frame's real toolbar.
  g_shell.toolbar = nullptr;
  auto zoomMode = g_browserOps.ZoomMode;
  g_browserOps.ZoomMode = [] { return -1; };
  int readingMode = g_user.readingMode;
  g_user.readingMode = 0;
  HDC screen = GetDC(nullptr);
  HDC painted = CreateCompatibleDC(screen), plain = CreateCompatibleDC(screen);
  HBITMAP paintedBitmap = CreateCompatibleBitmap(screen, width, height);
  HBITMAP plainBitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ oldPainted = SelectObject(painted, paintedBitmap), oldPlain = SelectObject(plain, plainBitmap);
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    // Pass p disables the rows where i + p is divisible by 3: pass 0 rows 0, 3, 6..., pass 1 rows
    // 2, 5..., pass 2 rows 1, 4.... Each button is thus drawn disabled once and enabled twice, and
    // passes 1 and 2 reuse glyphs already loaded.
    for (int i = 0; g_toolbarRows[i].id; ++i) g_toolbarRows[i].enabled = (i + pass) % 3 != 0;
    PaintToolbar(painted, width, height);

    RECT all = {0, 0, width, height};
    // The expected picture: the button-face colour over all, a shadow line on row 0 and a
    // highlight line on row 1, then each glyph's face at its row's place.
    FillRect(plain, &all, GetSysColorBrush(COLOR_BTNFACE));
    for (int y = 0; y < 2; ++y) {
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(y ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
      HGDIOBJ old = SelectObject(plain, pen);
      MoveToEx(plain, 0, y, nullptr);
      LineTo(plain, width, y);
      SelectObject(plain, old);
      DeleteObject(pen);
    }
    for (int i = 0; g_toolbarRows[i].id; ++i) {
      const ToolbarButton& row = g_toolbarRows[i];
      HBITMAP glyph = LoadToolbarGlyph(ToolbarGlyphName(row.id), !row.enabled, false);
      // A glyph that does not load is drawn as the "tspare" face, so the composed bar must make
      // the same choice.
      if (!glyph) glyph = LoadToolbarGlyph("tspare", !row.enabled, false);
      DrawButtonFace(plain, glyph, row.rect.left, row.rect.top, false, false);
      DeleteObject(glyph);
    }
    // Both bitmaps are taken out of their DCs for GetDIBits and put back for the next pass.
    SelectObject(painted, oldPainted);
    SelectObject(plain, oldPlain);
    std::vector<uint32_t> got = Pixels(screen, paintedBitmap, width, height);
    std::vector<uint32_t> wanted = Pixels(screen, plainBitmap, width, height);
    oldPainted = SelectObject(painted, paintedBitmap);
    oldPlain = SelectObject(plain, plainBitmap);
    // first starts at got.size(), meaning no difference was found; otherwise it ends as the lowest
    // differing index.
    size_t differ = 0, first = got.size();
    for (size_t k = 0; k < got.size(); ++k)
      if (got[k] != wanted[k]) {
        ++differ;
        first = std::min(first, k);
      }
    int at = -1;
    // Finds the button whose x range holds the first differing column, so the failure message can
    // name it.
    for (int i = 0; differ && g_toolbarRows[i].id; ++i)
      if (static_cast<int>(first % width) >= g_toolbarRows[i].rect.left &&
          static_cast<int>(first % width) < g_toolbarRows[i].rect.right)
        at = g_toolbarRows[i].id;
    EXPECT_EQ(differ, 0u) << "first at x " << first % width << ", y " << first / width << ", button " << at;
  }
  SelectObject(painted, oldPainted);
  SelectObject(plain, oldPlain);
  DeleteObject(paintedBitmap);
  DeleteObject(plainBitmap);
  DeleteDC(painted);
  DeleteDC(plain);
  ReleaseDC(nullptr, screen);
  // Drops the glyphs kept across the passes so they do not outlive the test.
  FlushToolbarGlyphs();
  g_shell.toolbar = window;
  g_browserOps.ZoomMode = zoomMode;
  g_user.readingMode = readingMode;
}

TEST_F(ShellToolbar, EveryGlyphLoadsInBothSizesAndDisabled) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  int ids[400];
  int n = ToolbarGlyphIds(ids, 400);
  for (int i = 0; i < n; ++i) {
    const char* name = ToolbarGlyphName(ids[i]);
    char large[16];
    // "%.8s" keeps at most eight characters of the name, so the large name with its "l" prefix
    // fits the 16-byte buffer: 1 + 8 + terminator is 10.
    std::snprintf(large, sizeof large, "l%.8s", name);
    for (const char* each : {name, static_cast<const char*>(large)}) {
      HBITMAP normal = LoadSysColorBitmap(instance, each, false);
      HBITMAP disabled = CreateDisabledBitmap(instance, each);
      EXPECT_NE(normal, nullptr) << each;
      EXPECT_NE(disabled, nullptr) << each;
      DeleteObject(normal);
      DeleteObject(disabled);
    }
  }
  // The button faces and the spare glyph, each in both sizes.
  for (const char* face : {"w95up", "w95down", "l95up", "l95down", "tspare", "ltspare"}) {
    HBITMAP bitmap = LoadSysColorBitmap(instance, face, true);
    EXPECT_NE(bitmap, nullptr) << face;
    DeleteObject(bitmap);
  }
}

}  // namespace

#include "shell/progress_bar.h"

namespace {

COLORREF PixelOf(HWND window, int x, int y) {
  // Reads one client pixel through the window's own DC and releases that DC before returning.
  HDC dc = GetDC(window);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

TEST_F(ShellCommands, ProgressBarFillsWithDarkBlueBlocks) {
  // The bars are windows of class "stext", which this call registers.
  ASSERT_TRUE(RegisterProgressBar(GetModuleHandleA(nullptr)));
  HWND bars[3];
  for (int i = 0; i < 3; ++i)
    bars[i] = CreateWindowExA(0, "stext", "", WS_CHILD | WS_VISIBLE, 10, 40 + i * 30, 300, 20, g_shell.frame, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  // 40 of 100, then advanced by 10 to 50 of 100, is about half of the 300-pixel bar. So x 5 and
  // one of x 140 or 141 are blue while x 250 is not; two neighbours are tried because the fill is
  // made of blocks.
  SendMessageA(bars[0], PROGRESS_SET_POSITION, 40, 0);  // of the default range 100
  SendMessageA(bars[0], PROGRESS_ADVANCE, 10, 0);
  SendMessageA(bars[1], PROGRESS_SET_RANGE, 10, 0);
  SendMessageA(bars[1], PROGRESS_SET_POSITION, 25, 0);  // past the range: full
  SendMessageA(bars[2], PROGRESS_SET_RANGE, 0, 0);
  SendMessageA(bars[2], PROGRESS_SET_POSITION, 1, 0);  // a range of 0 counts as 1
  for (HWND bar : bars) UpdateWindow(bar);
  PumpTestMessages();
  const COLORREF blue = RGB(0, 0, 127);
  EXPECT_EQ(PixelOf(bars[0], 5, 10), blue);
  EXPECT_EQ(PixelOf(bars[0], 140, 10) == blue || PixelOf(bars[0], 141, 10) == blue, true);
  EXPECT_NE(PixelOf(bars[0], 250, 10), blue);
  // For the two full bars it is enough that some pixel between x 280 and 296, near the right end,
  // is blue.
  for (HWND bar : {bars[1], bars[2]}) {
    bool anyNearEnd = false;
    for (int x = 280; x < 297; ++x) anyNearEnd |= PixelOf(bar, x, 10) == blue;
    EXPECT_TRUE(anyNearEnd);
  }
  EXPECT_TRUE(testwin::SaveWindowPng(g_shell.frame, "shell_progress.png"));
  for (HWND bar : bars) DestroyWindow(bar);
}

}  // namespace

namespace {

TEST_F(ShellCommands, OptionsPageListsTheMenuCommands) {
  // Administrator mode, so items such as 1117 are in the menu being listed.
  g_userRights.administratorMode = true;
  LoadMainMenu();
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 0, 0, 200, 300,
                              g_shell.frame, nullptr, GetModuleHandleA(nullptr), nullptr);
  // Each list entry holds a command id as its item data, and the list begins with the separator
  // entry.
  AddMenuCommands(list, g_shell.mainMenu);
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  std::vector<int> ids;
  for (int i = 0; i < count; ++i) ids.push_back(static_cast<int>(SendMessageA(list, LB_GETITEMDATA, i, 0)));
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), TOOLBAR_SEPARATOR);
  auto has = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  EXPECT_TRUE(has(1719));  // Full headers stands for the header cycle
  EXPECT_FALSE(has(1785));
  EXPECT_FALSE(has(1786));
  EXPECT_FALSE(has(7001 + 100));
  EXPECT_TRUE(has(1117));
  EXPECT_TRUE(has(1250));
  // Each entry draws its glyph and name.
  HDC dc = GetDC(list);
  // A draw request, made by hand, for item 1 holding command 1145 in a 200 by 26 rectangle.
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.itemID = 1;
  item.hDC = dc;
  item.rcItem = {0, 0, 200, 26};
  item.itemData = 1145;
  DrawCommandItem(&item);
  // At x 150 near the top the entry shows the window colour.
  EXPECT_EQ(GetPixel(dc, 150, 2), GetSysColor(COLOR_WINDOW));
  ReleaseDC(list, dc);
  DestroyWindow(list);
}

}  // namespace

#include "core/folder_names.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"

namespace {

// The keywords handed to the script maker, in call order; a static for the same reason as
// OperationsRun.
std::vector<std::string>& ScriptsQueued() {
  static std::vector<std::string> queued;
  return queued;
}

TEST_F(ShellCommands, ServiceScriptItemsRunByTheirText) {
  AddService("quorl");
  // The open topic is quorl:chat/general, with its log in the data directory, and the folder-name
  // hook reports the same name.
  FILE* log = std::fopen((dir_ + "general.log").c_str(), "w+");
  ASSERT_NE(log, nullptr);
  g_topic.log = log;
  std::snprintf(g_topic.openName, sizeof g_topic.openName, "quorl:chat/general");
  auto savedOpen = g_folderNameHooks.openFolderName;
  g_folderNameHooks.openFolderName = [] { return static_cast<const char*>("quorl:chat/general"); };
  const char* lines[][2] = {{"Read Resumes", "resume"}, {"-", ""}, {"Download Digest", "digest"}, {".", ""}};
  g_hconf.commandCount = 4;
  for (int i = 0; i < 4; ++i) {
    std::snprintf(g_hconf.commands[i].menuName, sizeof g_hconf.commands[i].menuName, "%s", lines[i][0]);
    std::snprintf(g_hconf.commands[i].keyword, sizeof g_hconf.commands[i].keyword, "%s", lines[i][1]);
  }
  ScriptsQueued().clear();
  g_messageOpsHooks.makeScriptCmd = [](const char* command) {
    ScriptsQueued().push_back(command);
    return 2;
  };
  LoadMainMenu();
  EXPECT_EQ(TextOf(g_shell.mainMenu, 1200), "&Resumes...\tCtrl+R");
  EXPECT_EQ(TextOf(g_shell.mainMenu, 1487), "My &Resume...");
  // Mnemonics skip letters the fixed items hold: "Read Resumes" cannot take R and so takes the e,
  // and "Download Digest" cannot take D and so takes the o.
  EXPECT_EQ(TextOf(g_shell.mainMenu, 1489), "R&ead Resumes");  // D, U and R belong to the fixed items
  EXPECT_EQ(TextOf(g_shell.mainMenu, 1491), "D&ownload Digest");
  // Running an item hands its keyword to makeScriptCmd: 1491 gives "digest", then 1489 gives
  // "resume".
  FrameCommand(1491, 0);
  FrameCommand(1489, 0);
  EXPECT_EQ(ScriptsQueued(), (std::vector<std::string>{"digest", "resume"}));
  Recorded().status.clear();
  FrameCommand(1600, 0);  // no such item: handed to the MDI system, nothing said
  EXPECT_TRUE(Recorded().status.empty());
  // Everything set up for the service is undone before the log is closed and deleted.
  g_hconf.commandCount = 0;
  g_folderNameHooks.openFolderName = savedOpen;
  g_topic.log = nullptr;
  g_topic.openName[0] = 0;
  std::fclose(log);
  DeleteFileA((dir_ + "general.log").c_str());
}

}  // namespace

// Next Folder, Next Unread and Show Browser walk the folders with nested
// message dispatch held off, and give it back afterwards.
TEST_F(ShellCommands, FolderWalksHoldOffNestedDispatch) {
  // A static so that the captureless hook can append to it. Each entry is g_app.quitSeen at the
  // moment the walk reaches nextNewMessage.
  static std::vector<bool> heldOff;
  heldOff.clear();
  // The whole hook set is saved and put back afterwards, since two of its members are replaced.
  const TopicOpenHooks saved = g_topicOpenHooks;
  g_topicOpenHooks.nextNewMessage = [] { heldOff.push_back(g_app.quitSeen); };
  // closeBrowser does nothing here, so the walk touches no browser window.
  g_topicOpenHooks.closeBrowser = [] {};
  g_app.quitSeen = false;
  // Each command must leave quitSeen false when it returns, while the hook saw it true during the
  // walk.
  for (int id : {IDM_NEXT_FOLDER, IDM_NEXT_UNREAD_MESSAGE, IDM_SHOW_BROWSER_OR_NEXT}) {
    FrameCommand(id, 0);
    EXPECT_FALSE(g_app.quitSeen) << id << ": the loop goes on afterwards";
  }
  g_topicOpenHooks = saved;
  EXPECT_EQ(heldOff, (std::vector<bool>{true, true, true}));
}
