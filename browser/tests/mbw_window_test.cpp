// The MessageBase window driven by messages under Wine: filling by filter
// set and depth, expanding, selecting, marking the selection, the tab strip
// and the buttons.
#include "browser/mbw.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/subscribe_ops.h"
#include "app/shell_state.h"
#include "app/browser_ops.h"
#include "browser/browser.h"
#include "browser/mbw_filter.h"
#include "browser/tests/browser_parts.h"
#include "browser/tests/screen_area.h"
#include "core/appstate.h"
#include "core/rights.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/tests/memory_log.h"
#include "msgbase/tests/topic_fixture.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"
#include "resources/subscribe_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/files.h"
#include "tests/support/window_fixture.h"

namespace {

// Hands every message to the default MDI frame procedure together with the shared MDI client, so
// the test frame can host the MessageBase window as an MDI child.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefFrameProcA(window, g_shell.mdiClient, message, wParam, lParam);
}

std::vector<std::string> g_switched;

// Gives each test a frame with an MDI client, the MessageBase hooks and operations installed, and
// a user named tester whose ini file holds the filter sets. TearDown destroys the windows and
// resets the shared globals.
class MbwWindowTest : public TopicFixture {
 protected:
  // Runs once per suite. It registers the frame class, and registers MbwWndProc under the class
  // name "Old Harl"; both use the application-workspace brush, written as COLOR_ + 1 as window
  // classes require.
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "MbwTestFrame";
    RegisterClassA(&wc);
    wc.lpfnWndProc = MbwWndProc;
    wc.lpszClassName = "Old Harl";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    TopicFixture::SetUp();
    AddMbwMessageBaseHooks(g_messageBaseHooks);
    AddMbwTopicOpenHooks(g_topicOpenHooks);
    AddMbwWindowClass(g_windowClassProcs);
    AddMbwOperations(g_browserOps);
    lstrcpynA(g_app.userName, "tester", sizeof g_app.userName);
    // Zeroes mbwState and hideButtons and fixes the window's placement at 420 by 360, so every
    // test starts from the same layout.
    g_user.messagebaseStyle = 2;
    g_user.mbwState = 0;
    g_user.hideButtons = 0;
    g_userFoldersMerged = true;
    g_windowPlacements[WINDOW_MESSAGE_BASE] = {0, 0, 420, 360, 0};
    frame_ = CreateWindowA("MbwTestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 460, 420,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // No window menu, and MDI children are numbered from 1000.
    CLIENTCREATESTRUCT ccs = {nullptr, 1000};
    g_shell.frame = frame_;
    g_shell.mdiClient = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 440, 380,
                                      frame_, nullptr, GetModuleHandleA(nullptr), &ccs);
    g_switched.clear();
  }
  void TearDown() override {
    // Destroyed only while a handle is recorded. The resets after it keep one test's filter sets
    // and shell handles out of the next test.
    if (g_mbw.window) DestroyWindow(g_mbw.window);
    DestroyWindow(frame_);
    g_shell = ShellWindows();
    g_mbwFilters = MbwFilterTable();
    g_userFoldersMerged = false;
    TopicFixture::TearDown();
  }
  // The user's MBW section, then the window.
  void Open(const std::vector<std::string>& sets) {
    // Each entry is a "name=pattern" line, optionally with a depth before the pattern as in
    // "Top=0,*"; the sets become tabs in the order given.
    std::string ini = "[MBW]\r\n";
    for (const std::string& s : sets) ini += s + "\r\n";
    WriteWholeFile(Path("tester.ini"), ini);
    OpenMbw();
    ASSERT_TRUE(g_mbw.window);
    // Lets the messages posted during creation run before the test looks at the rows.
    testwin::PumpPending();
  }
  void Add(const char* name, int waiting, uint32_t flags = 0) {
    AddFolder(name, "x.log", flags);
    // Relies on the new record being the last one in Conferences.
    static_cast<ConfRec*>(Conferences.At(Conferences.Count() - 1))->waiting = waiting;
  }
  // Each row's text is a key, a tab, then the index of its folder record in Conferences. The key
  // is a level digit (0 service, 1 conference, 2 folder) followed by a folder's full name, with
  // "local:" before a name that has no service.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    int n = static_cast<int>(SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      std::string t = MbwRowText(i);
      out.push_back(t.substr(0, t.find('\t')));
    }
    return out;
  }
  std::vector<int> Selected() {
    std::vector<int> out;
    int n = static_cast<int>(SendMessageA(g_mbw.list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      if (SendMessageA(g_mbw.list, LB_GETSEL, i, 0) > 0) out.push_back(i);
    return out;
  }
  int RowOf(const std::string& key) {
    std::vector<std::string> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == key) return static_cast<int>(i);
    return -1;
  }
  // Clicks the row's vertical middle at column x. Expanders sit further right at each level: 10
  // hits a service's, 30 a conference's and 50 a folder row's, while a click right of a row's
  // expander only selects.
  void ClickList(int row, int x) {
    RECT r;
    SendMessageA(g_mbw.list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM(x, (r.top + r.bottom) / 2);
    // Sent rather than posted, so the click is handled before this returns.
    SendMessageA(g_mbw.list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(g_mbw.list, WM_LBUTTONUP, 0, at);
  }
  // The id goes in the low word and the notification code in the high word, as a control would
  // send them.
  void Command(int id, int code = 0) { SendMessageA(g_mbw.window, WM_COMMAND, MAKEWPARAM(id, code), 0); }
  // Eight folders across the quorl, net and dvn services and the local notes. net:misc/test and
  // dvn:forum/L3_files have no waiting messages.
  void Demo() {
    Add("quorl:chat/general", 4);
    Add("quorl:chat/help", 1);
    Add("quorl:mail/demo", 2);
    Add("net:comp/lang.c", 3);
    Add("net:misc/test", 0);
    Add("notes/demo", 7);
    Add("dvn:forum/S3_talk", 5);
    Add("dvn:forum/L3_files", 0);
  }
  HWND frame_ = nullptr;
};

TEST_F(MbwWindowTest, DepthZeroShowsServicesAndTheExpanderOpensThem) {
  Demo();
  // Depth 0 fills one row per service, each labelled with its first folder.
  Open({"Top=0,*", "All=*"});
  EXPECT_EQ(
      (std::vector<std::string>{"0quorl:chat/general", "0net:comp/lang.c", "0local:notes/demo", "0dvn:forum/S3_talk"}),
      Rows());
  // A click at x 10 opens the service, and its conferences appear below it at level 1.
  ClickList(0, 10);
  EXPECT_EQ((std::vector<std::string>{"0quorl:chat/general", "1quorl:chat/general", "1quorl:mail/demo",
                                      "0net:comp/lang.c", "0local:notes/demo", "0dvn:forum/S3_talk"}),
            Rows());
  ClickList(1, 30);  // the conference's expander
  EXPECT_EQ("2quorl:chat/general", Rows()[2]);
  EXPECT_EQ("2quorl:chat/help", Rows()[3]);
  ClickList(1, 30);
  EXPECT_EQ("1quorl:mail/demo", Rows()[2]) << "a second click collapses it";
  ClickList(1, 50);
  EXPECT_EQ("1quorl:mail/demo", Rows()[2]) << "beyond the expander a click only selects";
  EXPECT_EQ((std::vector<int>{1}), Selected());
}

TEST_F(MbwWindowTest, TheSelectedFolderSurvivesARefillOrGivesWayToItsCounterpart) {
  Demo();
  Open({"All=*"});
  MbwSelectFolder("net:misc/test");
  ASSERT_EQ((std::vector<int>{RowOf("2net:misc/test")}), Selected());
  MbwFillList();
  EXPECT_EQ((std::vector<int>{RowOf("2net:misc/test")}), Selected());
  MbwSelectFolder("dvn:forum/S3_talk");
  static_cast<ConfRec*>(Conferences.At(6))->flags |= CONF_RESIGNED;  // the section vanished
  MbwFillList();
  // Once S3_talk is resigned, its row is gone and the selection moves to L3_files, the library
  // with the same number.
  EXPECT_EQ(-1, RowOf("2dvn:forum/S3_talk"));
  EXPECT_EQ((std::vector<int>{RowOf("2dvn:forum/L3_files")}), Selected());
}

// A vanished Dravenet section gives way to its own library, never to one
// whose number begins with the same digits ("L30_" before "L3_" in the list).
TEST_F(MbwWindowTest, AVanishedSectionGivesWayToTheLibraryOfItsOwnNumber) {
  struct Case {
    const char* gone;
    const char* counterpart;
  } cases[] = {
      {"dvn:forum/S3_talk", "dvn:forum/L3_files"},
      {"dvn:forum/L3_files", "dvn:forum/S3_talk"},
      {"dvn:forum/S30_chat", "dvn:forum/L30_more"},
  };
  Add("dvn:forum/L30_more", 0);
  Add("dvn:forum/S30_chat", 0);
  Add("dvn:forum/L3_files", 0);
  Add("dvn:forum/S3_talk", 5);
  Open({"All=*"});
  // Sets or clears CONF_RESIGNED on each record with the given name, leaving its other flags as
  // they were.
  auto resign = [](const char* name, bool on) {
    for (int i = 0; i < Conferences.Count(); ++i) {
      auto* rec = static_cast<ConfRec*>(Conferences.At(i));
      if (std::string(rec->name) != name) continue;
      rec->flags = on ? rec->flags | CONF_RESIGNED : rec->flags & ~CONF_RESIGNED;
    }
  };
  // Each case refills with all four folders joined, resigns the selected one and refills again. It
  // then checks that the row is gone and that the counterpart took the selection. The resignation
  // is undone before the next case.
  for (const Case& c : cases) {
    MbwFillList();
    MbwSelectFolder(c.gone);
    ASSERT_EQ((std::vector<int>{RowOf(std::string("2") + c.gone)}), Selected()) << c.gone;
    resign(c.gone, true);
    MbwFillList();
    ASSERT_EQ(-1, RowOf(std::string("2") + c.gone));
    EXPECT_EQ((std::vector<int>{RowOf(std::string("2") + c.counterpart)}), Selected()) << c.gone;
    resign(c.gone, false);
  }
}

TEST_F(MbwWindowTest, SelectingAFolderInACollapsedConferenceExpandsAndCentresIt) {
  // Forty conferences, net:conf100 to net:conf139, with one folder each, plus a second folder in
  // conf125: enough rows that the list must scroll to reach it.
  for (int c = 0; c < 40; ++c) {
    Add(("net:conf" + std::to_string(100 + c) + "/topic").c_str(), 0);
    if (c == 25) Add("net:conf125/zlast", 0);
  }
  // Depth 1 shows conferences but not their folders, so zlast has no row until its conference is
  // expanded.
  Open({"Shallow=1,*"});
  ASSERT_EQ(-1, RowOf("2net:conf125/zlast"));
  MbwSelectFolder("net:conf125/zlast");
  const int row = RowOf("2net:conf125/zlast");
  ASSERT_GT(row, 0) << "the conference was expanded";
  EXPECT_EQ((std::vector<int>{row}), Selected());
  RECT client;
  GetClientRect(g_mbw.list, &client);
  const int visible = client.bottom / MbwRowHeight();
  const int top = static_cast<int>(SendMessageA(g_mbw.list, LB_GETTOPINDEX, 0, 0));
  // With 20 visible rows, for example, the row may sit at most (20 - 1) / 2 + 1 = 10 below the top
  // row, and must not be the top row itself.
  EXPECT_LE(row - top, (visible - 1) / 2 + 1) << "the row is near the middle";
  EXPECT_GT(row - top, 0);
  // A folder hidden by the set cannot be selected.
  Add("net:conf150/hidden", 0, CONF_RESIGNED);
  MbwSelectFolder("net:conf150/hidden");
  EXPECT_EQ((std::vector<int>{row}), Selected());
}

TEST_F(MbwWindowTest, AWholeServiceMarksItsFoldersAndListsEachConferenceOnce) {
  Demo();
  Open({"All=*"});
  // Selects only the quorl service row.
  SendMessageA(g_mbw.list, LB_SETSEL, TRUE, RowOf("0quorl:chat/general"));
  EXPECT_EQ(-1, RefreshMbw());
  // Each quorl conference is listed once, as its name up to and including the slash. Its folders
  // get a selected value of 2, as the help folder at index 1 shows, while the net folder at index
  // 3 stays at 0.
  EXPECT_STREQ("quorl:chat/ quorl:mail/", MbwSelectedFolders());
  EXPECT_EQ(2, static_cast<ConfRec*>(Conferences.At(1))->selected);
  EXPECT_EQ(0, static_cast<ConfRec*>(Conferences.At(3))->selected);
  // News folders are taken one by one.
  SendMessageA(g_mbw.list, LB_SETSEL, FALSE, -1);
  SendMessageA(g_mbw.list, LB_SETSEL, TRUE, RowOf("0net:comp/lang.c"));
  RefreshMbw();
  EXPECT_STREQ("net:comp/lang.c net:misc/test", MbwSelectedFolders());
  SendMessageA(g_mbw.list, LB_SETSEL, FALSE, -1);
  SendMessageA(g_mbw.list, LB_SETSEL, TRUE, RowOf("0local:notes/demo"));
  RefreshMbw();
  EXPECT_STREQ("notes/", MbwSelectedFolders());
}

TEST_F(MbwWindowTest, TheSelectedFolderListHoldsEveryChosenFolder) {
  for (int i = 0; i < 5000; ++i) Add(("net:big.conference/topic.number." + std::to_string(i)).c_str(), 0);
  Open({"Net=net:*"});
  // Selects every row, so the text built must hold all 5000 names however long it grows.
  SendMessageA(g_mbw.list, LB_SETSEL, TRUE, -1);
  RefreshMbw();
  std::istringstream words(MbwSelectedFolders());
  std::string word;
  int count = 0;
  while (words >> word) ++count;
  EXPECT_EQ(5000, count);
}

TEST_F(MbwWindowTest, ARowWhoseFolderMovedDrawsOnlyItsBackgroundUntilTheRefill) {
  Demo();
  Open({"All=*"});
  ConfRec first = MakeConf("aaa:new/folder", "n.log", 0, 0, 0);
  first.waiting = 9;
  Conferences.InsertAt(0, &first);  // every row's index is now one short
  // The paint happens after the insert but before the refill, while each row's stored index points
  // at the wrong record.
  RedrawWindow(g_mbw.list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  MbwFillList();
  // After the refill the new aaa service takes rows 0 to 2 (service, conference, folder), which
  // pushes the quorl service row to 3.
  EXPECT_EQ("0aaa:new/folder", Rows()[0]);
  EXPECT_EQ("0quorl:chat/general", Rows()[3]);
}

TEST_F(MbwWindowTest, ReadingTheFolderListAgainRefillsTheWindow) {
  Demo();
  Open({"All=*"});
  // wtconf and rdconf report success with 1.
  ASSERT_EQ(1, wtconf());
  Add("aaa:new/folder", 9);
  ASSERT_EQ(1, wtconf());  // sorts the list under the window's rows
  // Reading the list back refills the window, so the added folder gets a row without an explicit
  // MbwFillList.
  ASSERT_EQ(1, rdconf(0));
  const int added = RowOf("0aaa:new/folder");
  ASSERT_NE(-1, added);
  const std::string row = MbwRowText(added);
  // The record index is the number after the row's tab.
  const int index = std::atoi(row.c_str() + row.find('\t') + 1);
  EXPECT_STREQ("aaa:new/folder", static_cast<ConfRec*>(Conferences.At(index))->name) << "the row names its folder";
  EXPECT_NE(-1, RowOf("0quorl:chat/general"));
  RedrawWindow(g_mbw.list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// A folder's count and its service's total change together: opening a folder
// (its live count takes the place of the stored one) and marking messages in
// it repaint every count, not only the rows that repaint for other reasons.
TEST_F(MbwWindowTest, AServiceTotalRepaintsWithItsFolders) {
  std::string log;
  for (long n = 1; n <= 3; ++n)
    log += SeparatorMessage("quorl:chat/general", n, "ann", "Tue, 01 Dec 2026 12:00:00 +0000", "text\n");
  WriteWholeFile(Path("general.log"), log);
  AddFolder("quorl:chat/general", "general.log", 0);  // the stored count says 0; the log holds 3 unread
  Add("quorl:chat/help", 1);
  Add("net:misc/test", 2);
  g_user.messagebaseUnread = 1;
  Open({"All=*"});
  // Paints at once, so nothing is pending before the folder is opened.
  RedrawWindow(g_mbw.list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const int service = RowOf("0quorl:chat/general");
  ASSERT_GE(service, 0);
  // Whether the service row's count is to be drawn again.
  auto serviceCountInvalid = [&] {
    RECT row;
    SendMessageA(g_mbw.list, LB_GETITEMRECT, service, reinterpret_cast<LPARAM>(&row));
    // Only the part of the row right of the count column is tested, so a repaint of the name alone
    // does not count.
    row.left = std::max<LONG>(row.left, g_mbw.countColumnLeft);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // NULLREGION means nothing is pending; otherwise the count area must intersect the pending
    // region.
    bool invalid = GetUpdateRgn(g_mbw.list, region, FALSE) != NULLREGION && RectInRegion(region, &row);
    DeleteObject(region);
    return invalid;
  };
  ASSERT_GT(g_mbw.countColumnLeft, 0) << "the counts were drawn";
  ASSERT_FALSE(serviceCountInvalid());

  lstrcpynA(g_topic.openName, "quorl:chat/general", sizeof g_topic.openName);
  // logopen opens the folder named in g_topic.openName and reports success with 1.
  ASSERT_EQ(1, logopen());
  EXPECT_TRUE(serviceCountInvalid()) << "opening the folder";
  // Clears the pending region, so the next check sees only what marking adds.
  RedrawWindow(g_mbw.list, nullptr, nullptr, RDW_UPDATENOW);
  ASSERT_FALSE(serviceCountInvalid());

  // Sets the read flag on the first message of the open log directly.
  static_cast<MsgIndexRec*>(LogCva.At(0))->flags |= kMsgRead;
  UpdateFolderView();  // what marking messages ends with
  EXPECT_TRUE(serviceCountInvalid()) << "marking a message read";
  RedrawWindow(g_mbw.list, nullptr, nullptr, RDW_UPDATENOW);
}

TEST_F(MbwWindowTest, TabsWrapAndShrinkAndTheButtonsHide) {
  Demo();
  Open({"All=*", "Libraries=Files", "Mail=*:mail/*"});
  ASSERT_EQ(3, g_mbwFilters.count);
  // 4388 moves to the next set and 4387 to the previous one; two steps from All reach Mail, at
  // index 2.
  Command(4388);
  Command(4388);
  EXPECT_EQ(2, g_mbwFilters.current);
  // Mail shows only quorl:mail/demo, at service, conference and folder level.
  EXPECT_EQ((std::vector<std::string>{"0quorl:mail/demo", "1quorl:mail/demo", "2quorl:mail/demo"}), Rows());
  Command(4388);
  EXPECT_EQ(0, g_mbwFilters.current) << "Ctrl+PgDn on the last tab wraps to the first";
  Command(4387);
  EXPECT_EQ(2, g_mbwFilters.current);
  // A click on the middle tab.
  const RECT& s = g_mbw.strip;
  // With three tabs, the strip's middle point falls on the second tab, index 1.
  SendMessageA(g_mbw.window, WM_LBUTTONUP, 0, MAKELPARAM((s.left + s.right) / 2, (s.top + s.bottom) / 2));
  EXPECT_EQ(1, g_mbwFilters.current);
  // The guard refuses a set change inside a fill.
  g_mbw.guard = true;
  Command(4388);
  EXPECT_EQ(1, g_mbwFilters.current);
  g_mbw.guard = false;

  Command(5953);  // hide the buttons
  EXPECT_FALSE(IsWindowVisible(g_mbw.search));
  SetFocus(g_mbw.list);
  Command(4405);  // Alt+C
  // With the buttons hidden, Alt+C leaves the focus where it was; once they are shown again, it
  // moves the focus to the search box.
  EXPECT_EQ(g_mbw.list, GetFocus());
  Command(5953);
  EXPECT_TRUE(IsWindowVisible(g_mbw.search));
  Command(4405);
  EXPECT_EQ(g_mbw.search, GetFocus());
}

TEST_F(MbwWindowTest, SearchSelectsTheFirstMatchAndEnterOpensTheTopic) {
  Demo();
  Open({"All=*"});
  g_switched.clear();
  const UserRights rights = g_userRights;
  // Adds the administrator right so Properties can be enabled; the saved rights are put back in
  // the block below.
  g_userRights.word |= RIGHT_ADMINISTRATOR;
  // Changing the search text selects the first folder row that matches it, here net:misc/test.
  SetWindowTextA(g_mbw.search, "misc/t");
  EXPECT_EQ((std::vector<int>{RowOf("2net:misc/test")}), Selected());
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(g_mbw.window, 1))) << "Open follows the selection";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(g_mbw.window, 4331))) << "Properties follows one selected topic";
  {
    // Properties is the administrator's: without the right it stays off.
    g_userRights.administratorMode = false;
    g_userRights.word = RIGHT_UNJOINED;
    // Recomputes the enabled state of the window's buttons after the rights change.
    MbwUpdateCommands(nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(g_mbw.window, 4331)));
    g_userRights = rights;
    MbwUpdateCommands(nullptr);
  }
  SetWindowTextA(g_mbw.search, "");
  SendMessageA(g_mbw.list, LB_SETSEL, FALSE, -1);
  SendMessageA(g_mbw.list, LB_SETSEL, TRUE, RowOf("2local:notes/demo"));
  SendMessageA(g_mbw.list, LB_SETCARETINDEX, RowOf("2local:notes/demo"), 0);
  // Emptied so the checks below see only what Enter asks for.
  lstrcpynA(g_topic.openName, "", sizeof g_topic.openName);
  Command(4403);  // Enter
  // The request names the folder without the "local:" its row shows.
  EXPECT_STREQ("notes/demo", g_topic.requestedName) << "the row's folder was asked for";
  // With nothing selected, Enter goes to the next folder with new messages.
  InstallBrowserParts();
  // From here the real browser operations run, so Enter with nothing selected takes their
  // next-new-messages path; quorl:chat/general is the first folder with waiting messages.
  g_browserOps = BrowserOperations();
  SendMessageA(g_mbw.list, LB_SETSEL, FALSE, -1);
  Command(4403);
  EXPECT_STREQ("quorl:chat/general", g_topic.openName);
}

// With no caret row (a set that shows nothing) Enter does nothing at all;
// while a walk over the folders runs, the window takes no command and no
// click, and the walk's folder stays open.
TEST_F(MbwWindowTest, NoCaretRowOrAWalkOverTheFoldersLeavesTheOpenFolderAlone) {
  Demo();
  // The Nothing set matches no folder, so the list stays empty and has no caret row.
  Open({"Nothing=nothing:*", "All=*"});
  InstallBrowserParts();
  g_browserOps = BrowserOperations();
  lstrcpynA(g_topic.openName, "", sizeof g_topic.openName);
  ASSERT_TRUE(Rows().empty());
  SetWindowTextA(g_mbw.search, "zz");
  Command(4403);  // Enter
  // IDOK is tried as well; neither route may open anything.
  Command(IDOK);
  EXPECT_STREQ("", g_topic.openName) << "no jump to the next new message";
  char typed[8] = "";
  GetWindowTextA(g_mbw.search, typed, sizeof typed);
  EXPECT_STREQ("zz", typed) << "the search box keeps its text";

  ASSERT_TRUE(MbwChangeSet(1));
  const int topic = RowOf("2local:notes/demo");
  ASSERT_GE(topic, 0);
  const auto longOperation = g_messageBaseHooks.longOperation;
  // A hook that always answers true makes the window act as if a walk over the folders were
  // running. The saved hook is restored before the last Enter.
  g_messageBaseHooks.longOperation = [] { return true; };
  SendMessageA(g_mbw.list, LB_SETSEL, FALSE, -1);
  SendMessageA(g_mbw.list, LB_SETSEL, TRUE, topic);
  SendMessageA(g_mbw.list, LB_SETCARETINDEX, topic, 0);
  g_topic.requestedName[0] = 0;
  Command(4403);
  Command(IDOK);
  // 4084 is the list's control id, so this is a double click reported by the list.
  Command(4084, LBN_DBLCLK);
  ClickList(topic, 50);  // the topic row's expander zone
  EXPECT_STREQ("", g_topic.requestedName) << "no folder opened under the walk";
  const int before = static_cast<int>(Rows().size());
  Command(4387);  // the previous set
  EXPECT_EQ(g_mbwFilters.current, 1) << "the set stays";
  EXPECT_EQ(static_cast<int>(Rows().size()), before);
  g_messageBaseHooks.longOperation = longOperation;
  Command(4403);
  EXPECT_STREQ("notes/demo", g_topic.requestedName) << "once the walk ends, Enter opens the row";
}

// While the shell holds back its command states (a window is being made),
// the window's creation and a new selection ask for them once it stands.
TEST_F(MbwWindowTest, CreationAndASelectionChangeFlagTheDeferredCommandStates) {
  Demo();
  // childBeingCreated makes the shell hold back its command states, so the window is expected to
  // set menuChangeRequested.
  g_shell.childBeingCreated = true;
  g_shell.menuChangeRequested = false;
  Open({"All=*"});
  EXPECT_TRUE(g_shell.menuChangeRequested) << "made while the shell defers";
  g_shell.menuChangeRequested = false;
  Command(4084, LBN_SELCHANGE);
  EXPECT_TRUE(g_shell.menuChangeRequested) << "a selection change while the shell defers";
  g_shell.childBeingCreated = false;
  g_shell.menuChangeRequested = false;
  Command(4084, LBN_SELCHANGE);
  EXPECT_FALSE(g_shell.menuChangeRequested) << "nothing deferred, nothing flagged";
}

// Selecting a set by name holds the guard while the window is made: a tab
// change that arrives during the window's first fill is refused.
bool g_probeChanged = true;
// Runs when the posted WM_USER is dispatched, and records whether switching to set 2 was allowed.
LRESULT CALLBACK SetChangeProbe(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) g_probeChanged = MbwChangeSet(2);
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(MbwWindowTest, ASetChangeDuringTheWindowsFirstFillIsRefused) {
  Demo();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SetChangeProbe;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MbwSetChangeProbe";
  RegisterClassA(&wc);
  // A hidden top-level window whose only job is to receive the posted message.
  HWND probe = CreateWindowA("MbwSetChangeProbe", "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(probe);
  // The order All, Mail, News puts Mail at index 1.
  WriteWholeFile(Path("tester.ini"), "[MBW]\r\nAll=*\r\nMail=*:mail/*\r\nNews=net:*\r\n");
  ASSERT_EQ(nullptr, g_mbw.window);
  // Posted before the window exists, so it is dispatched during MbwSelectFilterSet.
  PostMessageA(probe, WM_USER, 0, 0);
  EXPECT_TRUE(MbwSelectFilterSet("Mail"));
  // g_probeChanged starts true, so false shows that the probe both ran and was refused.
  EXPECT_FALSE(g_probeChanged) << "the change inside the first fill was refused";
  EXPECT_EQ(1, g_mbwFilters.current) << "the set asked for by name";
  EXPECT_FALSE(g_mbw.guard);
  DestroyWindow(probe);
}

TEST_F(MbwWindowTest, Screenshot) {
  Demo();
  Open({"All=*", "Messages=Messages", "Libraries=Files", "Mail=*:mail/*"});
  MbwSelectFolder("quorl:chat/help");
  MbwSelectFolder("notes/demo");
  // Repaints the frame and every child, so the saved picture shows the current rows.
  RedrawWindow(frame_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  testwin::PumpPending();
  EXPECT_TRUE(browsertest::SaveScreenArea(frame_, "mbw_window.png"));
}

// Rejoin Folders: the "Unjoined" dialog lists the resigned folders and
// rejoins the picked ones; under the "Resigned" set the selected folders are
// rejoined at once and leave the list. Without the right nothing happens.
TEST_F(MbwWindowTest, RejoinFromTheDialogAndFromTheResignedSet) {
  Add("quorl:chat/general", 4);
  Add("quorl:chat/old", 0, CONF_RESIGNED);
  Add("notes/gone", 0, CONF_RESIGNED);
  Open({"All=*", "Resigned=Resigned"});
  AddRejoinOperations(g_browserOps);
  const unsigned long savedRights = g_userRights.word;
  const auto savedDialog = g_ui.dialogBox;
  // DrivenDialogBox hands each dialog to the callback queued with DriveNextDialog; the saved hook
  // and rights are put back at the end.
  g_ui.dialogBox = testwin::DrivenDialogBox;
  auto resigned = [](int i) { return (static_cast<ConfRec*>(Conferences.At(i))->flags & CONF_RESIGNED) != 0; };

  g_userRights.word = RIGHT_UNJOINED;
  std::vector<std::string> listed;
  // Reads the dialog's list (control 4084) row by row, picks only local:notes/gone, then presses
  // OK.
  testwin::DriveNextDialog([&](HWND d) {
    HWND list = GetDlgItem(d, 4084);
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[128] = "";
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      listed.push_back(text);
      if (listed.back() == "local:notes/gone") SendMessageA(list, LB_SETSEL, TRUE, i);
    }
    testwin::PumpPending();
    EXPECT_TRUE(testwin::SaveWindowPng(d, testwin::ScreenshotDirectory() + "rejoin_unjoined.png"));
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  });
  Command(IDM_REJOIN_FOLDERS);
  EXPECT_EQ((std::vector<std::string>{"local:notes/gone", "quorl:chat/old"}), listed);
  // Index 2, notes/gone, is rejoined; index 1, quorl:chat/old, was not picked and stays resigned.
  EXPECT_FALSE(resigned(2));
  EXPECT_TRUE(resigned(1));

  // Set 1 is Resigned, which lists only resigned folders.
  ASSERT_TRUE(MbwChangeSet(1));
  testwin::PumpPending();
  const int row = RowOf("2quorl:chat/old");
  ASSERT_GE(row, 0) << ::testing::PrintToString(Rows());
  // x 60 is right of a folder row's expander, so the click only selects.
  ClickList(row, 60);
  g_userRights.word = 0;
  Command(IDM_REJOIN_FOLDERS);  // refused without the right
  EXPECT_TRUE(resigned(1));
  g_userRights.word = RIGHT_UNJOINED;
  Command(IDM_REJOIN_FOLDERS);  // no dialog: at once
  EXPECT_FALSE(resigned(1));
  EXPECT_EQ(-1, RowOf("2quorl:chat/old"));

  // With nothing resigned left, the dialog does not open.
  ASSERT_TRUE(MbwChangeSet(0));
  // Recorded() collects the message boxes shown; it is cleared so only this command's box is seen.
  Recorded().boxes.clear();
  Command(IDM_REJOIN_FOLDERS);
  EXPECT_EQ((std::vector<std::string>{"There are no unjoined folders to join"}), Recorded().boxes);
  g_ui.dialogBox = savedDialog;
  g_userRights.word = savedRights;
}

}  // namespace

namespace {

// Text of a dialog control, cut to fit 512 bytes.
std::string DialogItemText(HWND dialog, int id) {
  char text[512] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Refresh File Lists asks once per Dravenet forum, with every library the
// selection names in it; Cancel on a question ends the run.
TEST_F(MbwWindowTest, RefreshFileListsGathersEachForumsLibraries) {
  Demo();
  // Adds a second forum library, of number 7, and a library in another forum, garden.
  Add("dvn:forum/L7_more", 0);
  Add("dvn:garden/L2_seeds", 0);
  Open({"All=*"});
  auto savedDialog = g_ui.dialogBox;
  auto savedRequest = g_subscribeOps.RequestLibraryList;
  g_ui.dialogBox = testwin::DrivenDialogBox;
  // Library list requests are swallowed, so only the questions are recorded.
  g_subscribeOps.RequestLibraryList = [](const char*, int) {};
  // Replaces the selection with the rows of the given keys, failing the test if a key has no row.
  auto select = [&](std::initializer_list<const char*> rows) {
    SendMessageA(g_mbw.list, LB_SETSEL, FALSE, -1);
    for (const char* key : rows) {
      const int row = RowOf(key);
      ASSERT_GE(row, 0) << key << " in " << ::testing::PrintToString(Rows());
      SendMessageA(g_mbw.list, LB_SETSEL, TRUE, row);
    }
  };
  std::vector<std::string> asked;
  // Queues a driver for the next dialog that records what was asked and presses the given button.
  // A dialog with the sections control is recorded as its lower-cased title and its section
  // numbers; any other is recorded by its yes/no/all text.
  auto answer = [&](int button) {
    testwin::DriveNextDialog([&asked, button](HWND d) {
      const std::string sections = DialogItemText(d, IDC_LIBS_SECTIONS);
      std::string title = testwin::WindowTitle(d);
      for (char& c : title) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      asked.push_back(GetDlgItem(d, IDC_LIBS_SECTIONS) ? title + " [" + sections + "]"
                                                       : DialogItemText(d, IDC_YESNOALL_TEXT));
      SendMessageA(d, WM_COMMAND, button, 0);
    });
  };
  select({"2quorl:chat/general", "2dvn:forum/S3_talk", "2dvn:forum/L3_files", "2dvn:forum/L7_more",
          "2dvn:garden/L2_seeds"});
  // The answers are used in order: No to the quorl question, then Cancel on each forum's dialog.
  answer(IDNO);
  answer(IDCANCEL);
  answer(IDCANCEL);
  Command(IDM_REFRESH_WINDOW);
  ASSERT_EQ(asked.size(), 3u) << ::testing::PrintToString(asked);
  EXPECT_EQ(asked[0], "Collect file list for chat from service ?");
  // S3_talk and L3_files share number 3, so the forum dialog names 3 once, then 7. Cancel there
  // still leaves the garden forum to be asked.
  EXPECT_NE(asked[1].find("forum [3 7]"), std::string::npos) << asked[1];
  EXPECT_NE(asked[2].find("garden [2]"), std::string::npos) << asked[2];

  // Cancel on the Quorl question asks nothing more.
  asked.clear();
  answer(IDCANCEL);
  Command(IDM_REFRESH_WINDOW);
  EXPECT_EQ(asked, (std::vector<std::string>{"Collect file list for chat from service ?"}));
  // Drops any queued driver left unused, so it cannot answer a later dialog.
  testwin::ClearDialogDrivers();
  g_ui.dialogBox = savedDialog;
  g_subscribeOps.RequestLibraryList = savedRequest;
}

}  // namespace
