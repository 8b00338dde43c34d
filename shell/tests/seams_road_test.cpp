// Features that sat behind hooks the program never installed, reached as a
// user reaches them: the whole program runs in this process on a fresh demo
// (see frame_script.h) and a script posts commands, clicks and keys. One run
// of the program a process: each test is a run of its own (CMakeLists.txt).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/browser_state.h"
#include "app/shell_state.h"
#include "browser/bookmarks.h"
#include "browser/browser.h"
#include "compose/message_view.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "shell/frame.h"
#include "shell/status_bar.h"
#include "tests/support/files.h"
#include "tests/support/frame_script.h"
#include "tests/support/process.h"

namespace {

using framescript::Turns;
using framescript::TurnUntil;
using framescript::ViewText;

std::string g_data;

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void WaitIdle() {
  ASSERT_TRUE(TurnUntil([] { return g_shell.frame && GetMenu(g_shell.frame) && g_frame.idle; }));
  Turns(3);
}

// The message on show once its display is whole.
bool Showing(long number, const char* part) {
  return TurnUntil(
      [&] {
        return g_browser.open && g_browser.currentMessage == number && !MessageViewBuilding() && Has(ViewText(), part);
      },
      30000);
}

void Command(int id) { PostMessageA(g_shell.frame, WM_COMMAND, id, 0); }

// Hands a message to the import program as another program would, and lets
// it run to its end.
bool ImportFromOutside(const std::string& folder, long number, const std::string& body) {
  const std::string path = g_data + "outside.tmp";
  testfs::WriteWholeFile(path, ImportMessageText({folder, number, "erin", "Tue, 01 Dec 2026 10:00", 0}, body));
  const size_t colon = folder.find(':');
  const std::string service = colon == std::string::npos ? "local" : folder.substr(0, colon);
  if (!QueueImport(service.c_str(), path.c_str(), "messages", 0)) return false;
  return testproc::Run(IMPORT32_EXE, "import32.exe \"" + g_data + "\"").started;
}

std::vector<std::string> g_statusTexts;
void (*g_programStatusText)(const char*) = nullptr;
void RecordStatusText(const char* text) {
  if (text && *text) g_statusTexts.push_back(text);
  g_programStatusText(text);
}
bool StatusSaid(const char* part) {
  for (const std::string& text : g_statusTexts)
    if (Has(text, part)) return true;
  return false;
}

BOOL CALLBACK FindMenuWindow(HWND window, LPARAM found) {
  char name[32] = "";
  GetClassNameA(window, name, sizeof name);
  if (std::strcmp(name, "#32768") == 0 && IsWindowVisible(window)) *reinterpret_cast<HWND*>(found) = window;
  return TRUE;
}
HWND OpenMenuWindow() {
  HWND found = nullptr;
  EnumWindows(FindMenuWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// --- The scripts. ---

// View > Source shows the HTML mail as it is stored, then the next showing
// is the rendered one again.
void SourceScript() {
  WaitIdle();
  ASSERT_TRUE(Showing(2, "Club news")) << ViewText();
  EXPECT_FALSE(Has(ViewText(), "<h1>")) << "rendered, not as stored";
  Command(IDM_SOURCE);
  EXPECT_TRUE(TurnUntil([] { return Has(ViewText(), "<h1>Club news</h1>"); }, 20000)) << ViewText();
  EXPECT_TRUE(Has(ViewText(), "Content-Type: text/html")) << ViewText();
  EXPECT_FALSE(g_viewSource) << "the switch holds for the one showing";

  // An owner-drawn row of the thread list's id measured through the frame.
  MEASUREITEMSTRUCT measure = {};
  measure.CtlType = ODT_LISTBOX;
  measure.CtlID = 2000;
  EXPECT_TRUE(SendMessageA(g_shell.frame, WM_MEASUREITEM, 2000, reinterpret_cast<LPARAM>(&measure)));
  EXPECT_GT(measure.itemHeight, 0u);
}

// A text/rtf mail shows its text, not its RTF.
void RtfScript() {
  WaitIdle();
  ASSERT_TRUE(Showing(4, "Plain words")) << ViewText();
  const std::string shown = ViewText();
  EXPECT_TRUE(Has(shown, "Plain words and bold words.")) << shown;
  EXPECT_FALSE(Has(shown, "\\rtf1")) << shown;
  EXPECT_FALSE(Has(shown, "fonttbl")) << shown;
}

// Messages that arrive while the user reads wait on the status bar until
// Next Unread re-reads the folder list.
void ImportWaitingScript() {
  WaitIdle();
  g_programStatusText = g_ui.setStatusText;
  g_ui.setStatusText = RecordStatusText;
  g_user.alwaysRefreshUnread = 0;
  ASSERT_FALSE(g_topic.log) << "no folder open with /nowin";
  ASSERT_TRUE(ImportFromOutside("notes/demo", 0, "Subject: Arrived meanwhile\r\n\r\nNew while reading.\r\n"));
  PostMessageA(g_shell.frame, MSG_POLL_NOW, 0, 0);
  ASSERT_TRUE(TurnUntil([] { return g_importWaiting; }, 20000)) << "the status bar shows messages waiting";
  Command(IDM_NEXT_UNREAD_MESSAGE);
  EXPECT_TRUE(TurnUntil([] { return StatusSaid("folder list has been updated") && g_topic.log; }, 20000));
  EXPECT_FALSE(g_importWaiting) << "the waiting mark goes once the list is read again";
  g_ui.setStatusText = g_programStatusText;
}

// A right click on the status bar offers the named bookmark sets; choosing
// one makes it current.
void BookmarkMenuScript() {
  WaitIdle();
  // The user has named two sets.
  for (auto& name : g_bookSetNames) name[0] = 0;
  lstrcpynA(g_bookSetNames[0], "Keepers", sizeof g_bookSetNames[0]);
  lstrcpynA(g_bookSetNames[3], "Later", sizeof g_bookSetNames[3]);
  ASSERT_NE(CurrentSet(), 3);
  PostMessageA(g_shell.statusBar, WM_RBUTTONUP, 0, MAKELPARAM(20, 5));
  HWND popup = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (popup = OpenMenuWindow()) != nullptr; }, 10000)) << "no menu opened";
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
  ASSERT_TRUE(menu);
  ASSERT_EQ(GetMenuItemCount(menu), 2) << "the two named sets";
  char text[64] = "";
  GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Later");
  EXPECT_EQ(GetMenuItemID(menu, 1), static_cast<UINT>(IDM_BOOKMARK_SET_FIRST + 3));
  // The item chosen: the menu closes and the frame gets its command.
  const UINT chosen = GetMenuItemID(menu, 1);
  EndMenu();
  ASSERT_TRUE(TurnUntil([] { return OpenMenuWindow() == nullptr; }, 10000));
  Command(static_cast<int>(chosen));
  EXPECT_TRUE(TurnUntil([] { return CurrentSet() == 3; }, 10000)) << "set " << CurrentSet();
}

// While ReThread Messages asks, the frame's poll waits.
void ReThreadScript() {
  WaitIdle();
  ASSERT_TRUE(TurnUntil([] { return g_browser.open && g_browser.currentMessage == 3; }, 30000));
  Command(IDM_RETHREAD_MESSAGE);
  HWND dialog = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (dialog = FindWindowA(nullptr, "ReThread Messages")) != nullptr; }, 10000));
  Turns(3);
  const unsigned before = g_frame.pollCounter;
  for (int tick = 0; tick < 3; ++tick) SendMessageA(g_shell.frame, WM_TIMER, FRAME_TIMER, 0);
  EXPECT_EQ(g_frame.pollCounter, before) << "the poll ran while the dialog asked";
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(TurnUntil([] { return !FindWindowA(nullptr, "ReThread Messages"); }, 10000));
  Turns(3);
  const int polls = g_frame.polls;
  g_frame.pollNow = true;
  SendMessageA(g_shell.frame, WM_TIMER, FRAME_TIMER, 0);
  EXPECT_GT(g_frame.polls, polls) << "the poll runs again once the dialog is gone";
}

// Next Unread from the MessageBase window opens the next folder with unread
// messages and the keys go on to its thread list.
void NextUnreadFocusScript() {
  WaitIdle();
  g_user.showPostIts = 0;  // a note popping up would take the focus
  Command(IDM_MESSAGEBASE);
  ASSERT_TRUE(TurnUntil([] { return g_browserOps.mbwWindow() && g_frame.idle; }, 20000));
  Turns(5);
  ASSERT_FALSE(g_topic.log) << "no folder open with /nowin";
  Command(IDM_NEXT_UNREAD_MESSAGE);
  ASSERT_TRUE(TurnUntil([] { return g_topic.log && g_browser.open && g_frame.idle; }, 20000));
  Turns(10);
  HWND list = g_browserOps.threadList();
  ASSERT_TRUE(list);
  EXPECT_EQ(GetFocus(), list) << "the thread list takes the keys";

  // With the browser minimised, Next Unread reads on to the next folder and
  // brings the browser back.
  HWND browser = g_browserOps.browserWindow();
  ASSERT_TRUE(browser);
  const std::string first = g_topic.openName;
  SendMessageA(browser, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(TurnUntil([&] { return IsIconic(browser) != 0; }));
  for (int press = 0; press < 40 && g_topic.log && first == g_topic.openName; ++press) {
    Command(IDM_NEXT_UNREAD_MESSAGE);
    ASSERT_TRUE(TurnUntil([] { return g_frame.idle; }, 20000));
    Turns(2);
  }
  ASSERT_TRUE(g_topic.log) << "another folder of the demo has unread messages";
  ASSERT_NE(first, g_topic.openName);
  Turns(10);
  browser = g_browserOps.browserWindow();
  ASSERT_TRUE(browser);
  EXPECT_FALSE(IsIconic(browser)) << "the browser is restored";
  char focused[64] = "", parent[64] = "";
  GetClassNameA(GetFocus(), focused, sizeof focused);
  GetClassNameA(GetParent(GetFocus()), parent, sizeof parent);
  EXPECT_EQ(GetFocus(), g_browserOps.threadList()) << "the thread list takes the keys, not " << focused << " in "
                                                   << parent;
}

// User Management's Add empties and reads again the folder list under the
// open folder: afterwards the folder is still the current one, bound to its
// record, with its message on show.
bool AnswerNewUser(const char*, const char* prompt, char* answer, size_t size, bool) {
  std::snprintf(answer, size, "%s", Has(prompt, "Password") ? "pw" : "bob");
  return true;
}
void UsersKeepTheOpenFolderScript() {
  WaitIdle();
  ASSERT_TRUE(Showing(2, "")) << ViewText();
  char open[100];
  std::snprintf(open, sizeof open, "%s", g_topic.openName);
  Command(IDM_USERS);
  HWND users = nullptr;
  ASSERT_TRUE(TurnUntil([&] { return (users = FindWindowA("#32770", "User Management")) != nullptr; }, 20000));
  g_prompt.answer = AnswerNewUser;
  SendMessageA(users, WM_COMMAND, 4018, 0);
  g_prompt.answer = nullptr;
  PostMessageA(users, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(TurnUntil([&] { return !IsWindow(users) && g_frame.idle; }, 20000));
  Turns(5);
  EXPECT_TRUE(std::filesystem::exists(g_data + "bob.usr")) << "the user was added";
  ASSERT_TRUE(g_topic.log) << "the folder is open again";
  EXPECT_STREQ(g_topic.openName, open);
  ASSERT_TRUE(CurrentFolder.element) << "the open folder has its record";
  EXPECT_STREQ(static_cast<const ConfRec*>(CurrentFolder.element)->name, open);
  EXPECT_TRUE(Showing(2, "")) << "its message is on show again";
}

class SeamsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string failed = framescript::MakeDemoBesideProgram(MKDEMO_EXE, IMPORT32_EXE, &g_data);
    ASSERT_TRUE(failed.empty()) << failed;
  }
  void TearDown() override {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_data, error))
      std::filesystem::remove_all(entry.path(), error);
  }
  void Run(const char* commandLine, void (*script)()) {
    EXPECT_TRUE(framescript::RunScripted(commandLine, script)) << "the program ended before the script did";
  }
};

TEST_F(SeamsRoad, SourceShowsTheMessageAsStored) { Run("demo secret /NOBMP /go=pl:mail/demo#2", SourceScript); }

TEST_F(SeamsRoad, RtfMailShowsAsRichText) {
  lstrcpynA(g_app.dataDir, g_data.c_str(), sizeof g_app.dataDir);
  ASSERT_TRUE(
      ImportFromOutside("mail/demo", 4,
                        "From: erin@example.org\r\nTo: demo@example.org\r\nSubject: Rich text\r\n"
                        "MIME-Version: 1.0\r\nContent-Type: text/rtf\r\n\r\n"
                        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Plain words and {\\b bold words}.\\par}\r\n"));
  g_app.dataDir[0] = 0;
  Run("demo secret /NOBMP /go=pl:mail/demo#4", RtfScript);
}

TEST_F(SeamsRoad, NextUnreadReadsTheFolderListAgainWhileMessagesWait) {
  Run("demo secret /NOBMP /nowin", ImportWaitingScript);
}

TEST_F(SeamsRoad, StatusBarRightClickOffersTheNamedBookmarkSets) { Run("demo secret /NOBMP", BookmarkMenuScript); }

TEST_F(SeamsRoad, FramePollWaitsWhileReThreadAsks) {
  Run("demo secret /NOBMP /go=pl:notes/demo#3", ReThreadScript);
}

TEST_F(SeamsRoad, NextUnreadGivesTheThreadListTheKeys) { Run("demo secret /NOBMP /nowin", NextUnreadFocusScript); }

TEST_F(SeamsRoad, UserManagementKeepsTheOpenFolder) {
  Run("demo secret /NOBMP /go=pl:mail/demo#2", UsersKeepTheOpenFolderScript);
}

}  // namespace
