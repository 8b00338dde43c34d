/*
 * Exercises the message browser through real Win32 windows: each test gets a fresh frame and MDI
 * client, writes folder logs built by SeparatorMessage, opens them and checks rows, flags, pane
 * text, pixels, the clipboard and recorded boxes and status text. SetUp resets the browser and
 * shell globals, fixes the user's settings and placement, installs the browser's hooks and grants
 * the keep-and-delete right, and TearDown undoes each of these. OpenWithRead is the usual way in:
 * one logopen builds the index, chosen messages are flagged read in LogCva, then the browser is
 * closed and built again with browse. Tests that swap a hook or setting put it back before they
 * end, because every test shares these globals.
 */
#include "browser/browser.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "browser/bookmarks.h"
#include "browser/tests/browser_parts.h"
#include "browser/tests/screen_area.h"
#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/vlb.h"
#include "core/tests/ui_recorder.h"
#include "core/appstate.h"
#include "core/rights.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/message_ops.h"
#include "msgbase/tests/memory_log.h"
#include "msgbase/tests/topic_fixture.h"
#include "msgbase/topic_open.h"
#include "shell/commands.h"
#include "wrx/wrx.h"

namespace {

// The folder most tests open. kEmpty is opened with an empty log, and kDate gives every generated
// message the same date.
const char kNews[] = "net:comp.test/all";
const char kEmpty[] = "net:comp.empty/all";
const char kDate[] = "Tue, 5 Mar 1996 14:07:33 -0500";

// Builds one log entry with From and Subject headers and the body "Text.". A parent of 0 gives an
// empty reference, so the message is a root. Any other parent gives a reference such as "Comment
// to 1" for Message(2, 1, ...), which makes the entry a reply.
std::string Message(long number, long parent, const char* author, const char* subject) {
  std::string body = std::string("From: ") + author + "\nSubject: " + subject + "\n\nText.\n";
  return SeparatorMessage(kNews, number, author, kDate, body, parent ? "Comment to " + std::to_string(parent) : "");
}

// Three threads; 1, 2 and 4 will be read.
std::string Topic() {
  // The replies give three threads: 2 answers 1; 4 answers 3 and 5 answers 4; 6 stands alone. In
  // thread order the six rows are 1 to 6, and in roots-only order they are 1, 3, 6.
  return Message(1, 0, "ann@x.org", "Welcome") + Message(2, 1, "bob@x.org", "Re: Welcome") +
         Message(3, 0, "cy@x.org", "Pictures") + Message(4, 3, "dee@x.org", "Re: Pictures") +
         Message(5, 4, "eve@x.org", "Re: Pictures") + Message(6, 0, "fay@x.org", "Lunch");
}

// Collects the numbers the view's show hook receives, in call order. SetUp clears it, so a test
// sees only its own shows.
std::vector<long> g_shown;

// Passes every message to DefFrameProcA with the MDI client from g_shell. During the frame's own
// creation that client is still null, because SetUp makes it afterwards.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefFrameProcA(window, g_shell.mdiClient, message, wParam, lParam);
}

class BrowserWindowTest : public TopicFixture {
 protected:
  // Runs once for the whole suite, because a window class only needs registering once per process.
  // The background is given as a system colour index plus one, as Win32 requires for a
  // system-colour brush.
  static void SetUpTestSuite() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterBrowserClasses(instance);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "BrowserTestFrame";
    RegisterClassA(&wc);
  }
  // The order matters here. The folders must exist before any open, g_shell.frame is set before
  // the MDI client is made, and the user's settings are fixed before InstallBrowserParts. As a
  // result, every open in the test sees the same starting state.
  void SetUp() override {
    TopicFixture::SetUp();
    AddFolder(kNews, "news.log", 0);
    AddFolder(kEmpty, "empty.log", 0);
    g_browser = BrowserState();
    g_shown.clear();
    g_browserViewHooks = kDefaultBrowserViewHooks;
    // Replaces drawing with recording, so tests can ask which message the view was told to show.
    g_browserViewHooks.show = [](HWND, long number) { g_shown.push_back(number); };
    frame_ = CreateWindowA("BrowserTestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 760,
                           560, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Gives the MDI client no window menu, and it numbers its child windows from 1000.
    CLIENTCREATESTRUCT ccs = {nullptr, 1000};
    g_shell.frame = frame_;
    g_shell.mdiClient = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 740, 500,
                                      frame_, nullptr, GetModuleHandleA(nullptr), &ccs);
    // Gives the browser a fixed saved placement, so the pixel and layout checks do not depend on
    // settings left by an earlier run.
    g_windowPlacements[kBrowserPlacementSlot] = {0, 0, 700, 460, 0};
    g_user.readingMode = kOrderThreads;
    g_user.informationBarFlags = 115;  // the default: message, from, length, date, reply
    g_user.zoomMode = 0;
    InstallBrowserParts();
    g_browserOps = BrowserOperations();
    // The frame offers delete and keep only to a holder of their right.
    rights_ = g_userRights;
    g_userRights.word |= RIGHT_KEEP_DELETE;
  }
  // Undoes SetUp in reverse order: the rights first, then the log is closed while the windows
  // still exist, then the browser window (only if one was made) and the frame are destroyed, and
  // the globals are reset before the base fixture tears down.
  void TearDown() override {
    g_userRights = rights_;
    logclose();
    if (g_browser.window) DestroyWindow(g_browser.window);
    DestroyWindow(frame_);
    g_shell = ShellWindows();
    g_browser = BrowserState();
    TopicFixture::TearDown();
  }
  // The user's rights as they were before SetUp widened them; TearDown writes them back.
  UserRights rights_;
  void WriteTopic(const char* file, const std::string& log) { WriteWholeFile(Path(file), log); }
  // Opens the folder once to build its index, marks messages read, and
  // opens it again the way a user does.
  void OpenWithRead(const char* folder, const std::vector<long>& read) {
    // lstrcpynA truncates a name that is too long to the buffer size, so it cannot overrun it.
    lstrcpynA(g_topic.openName, folder, sizeof g_topic.openName);
    // This open builds the folder's index, and the loop below edits the records in that index.
    // Numbers that match no record are ignored, and an empty list leaves every message unread.
    ASSERT_EQ(1, logopen());
    for (int i = 0; i < LogCva.Count(); ++i) {
      auto* rec = static_cast<MsgIndexRec*>(LogCva.At(i));
      for (long n : read)
        if (rec->number == n) rec->flags |= kMsgRead;
    }
    // Closing and browsing again builds a new browser from the edited flags, the way a user
    // reopens a folder.
    CloseBrowser();
    browse();
  }
  // Turns the list's rows into message numbers in display order. Each row's value is a node index;
  // ReadSynNode loads that node, and the node's number is collected.
  std::vector<long> Rows() {
    std::vector<long> out;
    LRESULT count = VlbCommand(g_browser.list, kVlbRowCount, 0, 0);
    for (int row = 0; row < count; ++row) {
      SynNode n;
      ReadSynNode(static_cast<int>(VlbCommand(g_browser.list, kVlbRowValue, 0, row)), &n);
      out.push_back(n.number);
    }
    return out;
  }
  HWND frame_ = nullptr;
};

// With 1, 2 and 3 read, thread 1 has no unread message and thread 3's first unread one is 4, so 4
// is selected while all six rows stay visible.
TEST_F(BrowserWindowTest, OpeningSelectsTheFirstUnreadMessageOfTheFirstThreadThatHasOne) {
  WriteTopic("news.log", Topic());
  OpenWithRead(kNews, {1, 2, 3});
  ASSERT_TRUE(g_browser.open);
  ASSERT_TRUE(IsWindow(g_browser.window));
  char title[100];
  GetWindowTextA(g_browser.window, title, sizeof title);
  // The expected title capitalises each part of the name and shows its slash as a dot.
  EXPECT_STREQ("Net:Comp.Test.All", title) << "the name with its capitals";
  EXPECT_EQ(4, g_browser.currentMessage) << "thread 3 has the first unread message, 4";
  EXPECT_EQ((std::vector<long>{1, 2, 3, 4, 5, 6}), Rows());
  ShowCurrentMessage();
  ASSERT_FALSE(g_shown.empty());
  EXPECT_EQ(4, g_shown.back()) << "the view shows the selected message";
  const std::string bar = PaneBarText();
  // Searches the pane bar text for each label followed by its value.
  EXPECT_NE(std::string::npos, bar.find("message  \xFE"
                                        "4\xFE"))
      << bar;
  EXPECT_NE(std::string::npos, bar.find("from  \xFE"
                                        "dee@x.org\xFE"))
      << bar;
  RECT barRect;
  GetWindowRect(g_browser.paneBar, &barRect);
  EXPECT_TRUE(IsWindowVisible(g_browser.paneBar));
  UpdateWindow(g_browser.paneBar);
  {
    // Counts black pixels in the bar's top-left 400 by 24 area; more than 20 is taken as proof
    // that text was drawn.
    HDC dc = GetDC(g_browser.paneBar);
    int dark = 0;
    for (int x = 0; x < 400; ++x)
      for (int y = 0; y < 24; ++y) dark += GetPixel(dc, x, y) == RGB(0, 0, 0);
    ReleaseDC(g_browser.paneBar, dc);
    EXPECT_GT(dark, 20) << "the information text is drawn";
  }
  // Makes the output directory if needed, then saves an image of the frame.
  CreateDirectoryA("screenshots", nullptr);
  EXPECT_TRUE(browsertest::SaveScreenArea(frame_, "browser.png"));

  // Everything read: the last row.
  OpenWithRead(kNews, {1, 2, 3, 4, 5, 6});
  // With every message read, the last message, 6, is selected, and the caret sits on row 5 (rows
  // count from 0).
  EXPECT_EQ(6, g_browser.currentMessage);
  EXPECT_EQ(5, VlbCommand(g_browser.list, kVlbCaret, 0, 0));
}

// Closing removes the view's temporary file, named by the first eight
// characters of the user's name, and greys the folder commands at once.
TEST_F(BrowserWindowTest, ClosingDeletesTheViewFileAndRefreshesTheCommands) {
  WriteTopic("news.log", Topic());
  // Saves the user's name, because this test overwrites it and must restore it at the end.
  char user[sizeof g_app.userName];
  lstrcpynA(user, g_app.userName, sizeof user);
  lstrcpynA(g_app.userName, "Frederickson", sizeof g_app.userName);
  OpenWithRead(kNews, {});
  // The first eight characters of "Frederickson" give "Frederic.msg". The full-name file proves
  // that only the shortened name is removed.
  const std::string viewFile = std::string(g_app.dataDir) + "Frederic.msg";
  const std::string other = std::string(g_app.dataDir) + "Frederickson.msg";
  WriteWholeFile(viewFile, "view");
  WriteWholeFile(other, "kept");
  // The hook is a lambda that captures nothing, so the counter must be static for the lambda to
  // reach it.
  static int refreshes;
  refreshes = 0;
  g_topicOpenHooks.updateCommandStates = [] { ++refreshes; };
  CloseBrowser();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(viewFile.c_str()));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(other.c_str())) << "only the first eight characters name it";
  EXPECT_GE(refreshes, 1);
  lstrcpynA(g_app.userName, user, sizeof g_app.userName);
}

// The information text keeps 5 pixels from the bar's edge with the newer
// shell and 10 with the older one.
TEST_F(BrowserWindowTest, TheInformationTextsMarginFollowsTheShell) {
  WriteTopic("news.log", Topic());
  OpenWithRead(kNews, {});
  ShowCurrentMessage();
  ASSERT_TRUE(g_browser.paneBar);
  // The VLB hooks are saved so the test can change isNewShell and then put back the table it
  // found.
  const VlbHooks hooks = g_vlbHooks;
  // Repaints the bar, then scans columns 0 to 59, top to bottom within 3 pixels of each edge, and
  // returns the first column holding black. It returns -1 if there is none.
  auto firstInk = [] {
    InvalidateRect(g_browser.paneBar, nullptr, TRUE);
    UpdateWindow(g_browser.paneBar);
    RECT bar;
    GetClientRect(g_browser.paneBar, &bar);
    HDC dc = GetDC(g_browser.paneBar);
    int first = -1;
    // Between the edge lines at the top and the bottom.
    for (int x = 0; x < 60 && first < 0; ++x)
      for (int y = 3; y < bar.bottom - 3 && first < 0; ++y)
        if (GetPixel(dc, x, y) == RGB(0, 0, 0)) first = x;
    ReleaseDC(g_browser.paneBar, dc);
    return first;
  };
  g_vlbHooks.isNewShell = [] { return true; };
  const int newer = firstInk();
  g_vlbHooks.isNewShell = [] { return false; };
  const int older = firstInk();
  g_vlbHooks = hooks;
  // The older shell's text starts exactly 5 pixels further right: for example, ink at 6 with the
  // newer shell must be at 11 with the older.
  ASSERT_GE(newer, 5);
  EXPECT_EQ(newer + 5, older);
}

// Every piece chosen is shown, also one the message has no value for: these
// news messages name no recipients.
TEST_F(BrowserWindowTest, TheInformationBarShowsEveryChosenPiece) {
  WriteTopic("news.log", Topic());
  // Chooses four pieces. The expected order in the bar is to, subject, length, on.
  g_user.informationBarFlags = 0x04 | 0x08 | 0x10 | 0x20;
  OpenWithRead(kNews, {});
  ShowCurrentMessage();
  const std::string bar = PaneBarText();
  const size_t to = bar.find("to  \xFE\xFE  ");
  const size_t subject = bar.find("subject  \xFE" "Welcome\xFE  ");
  const size_t length = bar.find("length  \xFE");
  const size_t on = bar.find("on  \xFE");
  // The recipient piece comes first, at offset 0, with an empty value, because these messages name
  // no recipients.
  EXPECT_EQ(0u, to) << bar;
  EXPECT_LT(to, subject) << bar;
  EXPECT_LT(subject, length) << bar;
  EXPECT_LT(length, on) << bar;
  EXPECT_NE(std::string::npos, on) << bar;
}

// Building the browser (a new order, Options) shows the hourglass while the
// list is built, and ends it.
TEST_F(BrowserWindowTest, BuildingShowsTheHourglassWhileTheListIsBuilt) {
  WriteTopic("news.log", Topic());
  OpenWithRead(kNews, {});
  CloseBrowser();
  // -1 means the history hook never ran. Otherwise it holds the highest busy count seen while
  // browse pushed history.
  static int busyAtHistory;
  busyAtHistory = -1;
  const int before = g_app.busyCount;
  g_browserHooks.pushHistory = [](const char*, long) { busyAtHistory = std::max(busyAtHistory, g_app.busyCount); };
  browse();
  // Reinstalls the browser's state hooks, which removes the recording pushHistory.
  AddBrowserStateHooks(g_browserHooks);
  ASSERT_TRUE(g_browser.open);
  // The count is higher while the list is built and back to its old value afterwards, so each busy
  // step was ended.
  EXPECT_GT(busyAtHistory, before);
  EXPECT_EQ(before, g_app.busyCount);
}

// The view made for the browser takes no dropped files.
TEST_F(BrowserWindowTest, TheViewTakesNoDroppedFiles) {
  WriteTopic("news.log", Topic());
  // The view made here asks for dropped files, so a cleared style can only have come from the
  // browser.
  g_browserViewHooks.create = [](HWND browser) {
    return CreateWindowExA(WS_EX_ACCEPTFILES, "STATIC", "view", WS_CHILD, 0, 0, 10, 10, browser, nullptr, nullptr,
                           nullptr);
  };
  OpenWithRead(kNews, {});
  ASSERT_TRUE(g_browser.view);
  EXPECT_FALSE(GetWindowLongA(g_browser.view, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  g_browserViewHooks.create = kDefaultBrowserViewHooks.create;
}

TEST_F(BrowserWindowTest, AnEmptyFolderSaysSo) {
  WriteTopic("empty.log", "");
  OpenWithRead(kEmpty, {});
  ASSERT_TRUE(g_browser.open);
  // An empty folder puts this text in the bar and shows no message at all.
  EXPECT_STREQ("This folder is empty", PaneBarText());
  EXPECT_TRUE(g_shown.empty());
}

// Reopening gives the list the keys that were the browser's (its own pane
// or the window itself), and leaves them where the user typed elsewhere.
TEST_F(BrowserWindowTest, ReopeningTakesTheFocusOnlyFromTheBrowser) {
  WriteTopic("news.log", Topic());
  OpenWithRead(kNews, {});
  ASSERT_TRUE(g_browser.list);
  HWND elsewhere = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, frame_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(elsewhere);
  struct Case {
    const char* where;
    HWND focus;
    bool toList;
  } cases[] = {{"the list", g_browser.list, true}, {"the browser", g_browser.window, true}, {"an edit", elsewhere, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    SetFocus(c.focus == g_browser.list ? g_browser.list : c.focus);
    // Each case closes and reopens the browser with the focus set where the case puts it.
    CloseBrowser();
    browse();
    ASSERT_TRUE(g_browser.list);
    EXPECT_EQ(GetFocus() == g_browser.list, c.toList);
  }
  DestroyWindow(elsewhere);
}

TEST_F(BrowserWindowTest, AStoredOrderOfZeroOpensAsRootsOnlyAndClosingTakesThePanesDown) {
  WriteTopic("news.log", Topic());
  // A stored order of 0 opens as roots only, so only 1, 3 and 6 appear.
  g_user.readingMode = 0;
  OpenWithRead(kNews, {});
  EXPECT_EQ(kOrderRootsOnly, MessageOrder);
  EXPECT_EQ((std::vector<long>{1, 3, 6}), Rows());
  // Closing the log also closes the browser and takes its list down.
  logclose();
  EXPECT_FALSE(g_browser.open);
  EXPECT_EQ(nullptr, g_browser.list);
}

TEST_F(BrowserWindowTest, OrderCommandsRebuildTheListAroundTheCurrentMessage) {
  WriteTopic("news.log", Topic());
  OpenWithRead(kNews, {});
  SelectMessage(5, kNews, 1);
  // The test expects command 1792 to give reverse chronological order: all six rows from 6 down to
  // 1, and 5 stays current.
  SetMessageOrder(1792);
  EXPECT_EQ(kOrderReverseChronological, MessageOrder);
  EXPECT_EQ((std::vector<long>{6, 5, 4, 3, 2, 1}), Rows());
  EXPECT_EQ(5, g_browser.currentMessage);
  // The test expects 1789 to give roots only. Thread 3 is opened so the current message 5 stays
  // visible, which shows 4 and 5, while 2 stays hidden under 1.
  SetMessageOrder(1789);
  EXPECT_EQ((std::vector<long>{1, 3, 4, 5, 6}), Rows()) << "roots only, with 5's thread opened to show it";
  EXPECT_EQ(5, g_browser.currentMessage);
}

TEST_F(BrowserWindowTest, OwnLinksOpenTheFolderAtTheMessageAndOthersRunNothing) {
  WriteTopic("news.log", Topic());
  WriteTopic("empty.log", "");
  FollowLink("PL://net:comp.test/all#5");
  ASSERT_TRUE(g_browser.open);
  EXPECT_STREQ(kNews, g_topic.openName);
  EXPECT_EQ(5, g_browser.currentMessage);
  FollowLink("pl:net:comp.test/all#2");
  EXPECT_EQ(2, g_browser.currentMessage) << "the same folder stays open";
  FollowLink("http://example.com/");
  // A non-numeric message part and a foreign scheme change neither the folder nor the selection.
  FollowLink("pl:net:comp.test/all#x");
  EXPECT_STREQ(kNews, g_topic.openName);
  EXPECT_EQ(2, g_browser.currentMessage);
  // A link with no "#" part opens the folder itself, here the empty one.
  FollowLink("pl:net:comp.empty/all");
  EXPECT_STREQ(kEmpty, g_topic.openName);
  EXPECT_STREQ("This folder is empty", PaneBarText());
}

// Reads clipboard text in the named registered format, or CF_TEXT when the name is null. It
// returns an empty string if the clipboard cannot be opened or holds no data in that format.
std::string ClipboardFormat(const char* name) {
  UINT format = name ? RegisterClipboardFormatA(name) : CF_TEXT;
  std::string out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE h = GetClipboardData(format)) {
    if (const char* p = static_cast<const char*>(GlobalLock(h))) out = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

TEST_F(BrowserWindowTest, CopyPutsTextReferencesAndLinksOnTheClipboard) {
  std::string withId = SeparatorMessage(kNews, 1, "ann@x.org", kDate,
                                        "From: ann@x.org\nSubject: Hello\nMessage-ID: <abc@x.org>\n\nFirst line.\n");
  WriteTopic("news.log", withId + Message(2, 1, "bob@x.org", "Re: Hello"));
  OpenWithRead(kNews, {});
  VlbCommand(g_browser.list, kVlbSelectAll, 0, 0);
  // An argument of 0 copies the two selected messages and returns their count. An argument of 1
  // marks the messages as well, as the later check shows.
  EXPECT_EQ(2, CopyMessagesToClipboard(0));
  // One format lists a link per message by number, one per line.
  EXPECT_EQ("PL:net:comp.test/all#1\nPL:net:comp.test/all#2\n", ClipboardFormat("500_MESSAGE"));
  // The link format names message 1 by its Message-ID and message 2, which has none, by its
  // number, each link followed by a space.
  EXPECT_EQ("PL:net:comp.test/all#<abc@x.org> PL:net:comp.test/all#2 ", ClipboardFormat("500_MESSAGE_LINK"));
  const std::string text = ClipboardFormat(nullptr);
  // The plain-text copy has CRLF line ends, although the log was written with LF.
  EXPECT_NE(std::string::npos, text.find("First line.\r\n")) << text;
  for (int i = 0; i < LogCva.Count(); ++i)
    EXPECT_FALSE(static_cast<MsgIndexRec*>(LogCva.At(i))->flags & kMsgMarkedForDeletion) << "copy marks nothing";

  // A Quorl folder names its messages by number; a cut marks them.
  const char kChat[] = "quorl:chat/general";
  AddFolder(kChat, "chat.log", 0);
  WriteTopic("chat.log", SeparatorMessage(kChat, 7, "ann", kDate, "Hello.\n"));
  FollowLink("pl:quorl:chat/general#7");
  ASSERT_STREQ(kChat, g_topic.openName);
  EXPECT_EQ(1, CopyMessagesToClipboard(1));
  // A Quorl folder's link is the folder and the number joined by a colon, without the PL prefix.
  EXPECT_EQ("quorl:chat/general:7 ", ClipboardFormat("500_MESSAGE_LINK"));
  EXPECT_TRUE(static_cast<MsgIndexRec*>(LogCva.At(0))->flags & kMsgMarkedForDeletion);
}

// Returns the index flags for a message number, or 0 when the folder does not hold that number.
uint16_t FlagsOf(long number) {
  int slot = findmsgidx(static_cast<int32_t>(number));
  return slot >= 0 ? static_cast<MsgIndexRec*>(LogCva.At(slot))->flags : 0;
}

TEST_F(BrowserWindowTest, MarksToggleFromTheFirstMessageAndMoveByTheirSetting) {
  WriteTopic("news.log", Topic());
  // D moves to the next thread and K moves down one message, as the expectations below show.
  g_user.movementModeD = 2;
  g_user.movementModeK = 1;
  OpenWithRead(kNews, {});
  SelectMessage(1, kNews, 1);
  EXPECT_EQ(1, MarkDeleteCmd());
  EXPECT_TRUE(FlagsOf(1) & kMsgMarkedForDeletion);
  EXPECT_TRUE(FlagsOf(1) & kMsgRead);
  // Marking 1 also reads it, and the next thread's root, 3, becomes current.
  EXPECT_EQ(3, g_browser.currentMessage) << "Movement Mode D = 2: the next thread";
  // Thread 1 is collapsed after the mark, so row 2 (message 2) disappears.
  EXPECT_EQ((std::vector<long>{1, 3, 4, 5, 6}), Rows()) << "the marked thread is collapsed";

  // Two rows: both marked, the caret stays; the first decides the direction.
  VlbCommand(g_browser.list, kVlbSelectRow, 0, 0);
  SendMessageA(g_browser.list, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT,
               MAKELPARAM(5, VlbStateOf(g_browser.list)->rowHeight + 2));
  SendMessageA(g_browser.list, WM_LBUTTONUP, 0, 0);
  // Because 1 was already marked, the command clears the mark from both rows instead of toggling
  // each one, and the caret stays on row 1.
  EXPECT_EQ(2, MarkDeleteCmd());
  EXPECT_EQ(1, VlbCommand(g_browser.list, kVlbCaret, 0, 0));
  EXPECT_FALSE(FlagsOf(1) & kMsgMarkedForDeletion) << "1 was marked: the command clears";
  EXPECT_FALSE(FlagsOf(3) & kMsgMarkedForDeletion);

  // Keep moves down one; Unread never moves.
  SelectMessage(4, kNews, 1);
  // Keep moves one down, from 4 to 5. Unread clears the read flag and stays on 5.
  MarkKeepCmd();
  EXPECT_TRUE(FlagsOf(4) & kMsgKeep);
  EXPECT_EQ(5, g_browser.currentMessage);
  MarkUnreadCmd();
  EXPECT_EQ(5, g_browser.currentMessage);
  EXPECT_FALSE(FlagsOf(5) & kMsgRead);

  // Bookmark and ignore through the bookmark table.
  SelectMessage(6, kNews, 1);
  g_user.movementModeB = 0;
  MarkBookmarkCmd();
  EXPECT_TRUE(IsBookmarkedInSet(6));
  EXPECT_EQ(6, g_browser.currentMessage);
  // Ignoring a reply ignores its thread: the lasting flag goes on the root,
  // which the thread order asks; the same command on the reply takes it off.
  SelectMessage(5, kNews, 1);
  g_user.movementModeI = 0;
  MarkIgnoreCmd();
  EXPECT_TRUE(IsIgnored(3));
  EXPECT_FALSE(IsIgnored(5));
  // The second toggle is checked only if the first command left 5 selected.
  if (g_browser.currentMessage == 5) {
    MarkIgnoreCmd();
    EXPECT_FALSE(IsIgnored(3));
  }

  // Delete and keep need the keep-and-delete right or the moderation of the
  // topic, and nothing in the user's own mail folder; a moderated folder
  // asks nothing more of a holder of the right.
  const auto moderates = g_messageOpsHooks.canModerateTopic;
  struct Case {
    unsigned long word;
    bool moderator;
    uint32_t folderFlags;
    bool marks;
  };
  for (const Case& c :
       {Case{RIGHT_KEEP_DELETE, false, 0x0008, true}, Case{0, false, 0, false}, Case{0, true, 0, true}}) {
    g_userRights.administratorMode = false;
    g_userRights.word = c.word;
    g_messageOpsHooks.canModerateTopic =
        c.moderator ? +[](const char*) { return true; } : +[](const char*) { return false; };
    // Each case clears bit 0x0008 of the open folder's flags and then sets only its own folder
    // flags.
    g_topic.openFlags = (g_topic.openFlags & ~0x0008u) | c.folderFlags;
    SelectMessage(6, kNews, 1);
    g_user.movementModeD = 0;
    // The command toggles the flag, so when it acts the flag must end up opposite to this value,
    // and when it is refused it must stay the same.
    const bool before = FlagsOf(6) & kMsgMarkedForDeletion;
    EXPECT_EQ(c.marks ? 1 : 0, MarkDeleteCmd()) << c.word << " " << c.moderator;
    EXPECT_EQ(c.marks ? !before : before, (FlagsOf(6) & kMsgMarkedForDeletion) != 0) << c.word << " " << c.moderator;
  }
  g_topic.openFlags &= ~0x0008u;
  g_messageOpsHooks.canModerateTopic = moderates;
}

TEST_F(BrowserWindowTest, NextUnreadWithNoneLeftClosesTheBrowser) {
  WriteTopic("news.log", Topic());
  // K set to 4 moves to the next unread message. With all six read there is none, so the status
  // says so and both the browser and the log close.
  g_user.movementModeK = 4;
  OpenWithRead(kNews, {1, 2, 3, 4, 5, 6});
  HWND browser = g_browser.window;
  SelectMessage(2, kNews, 1);
  MarkKeepCmd();
  EXPECT_NE(Recorded().status.end(), std::find(Recorded().status.begin(), Recorded().status.end(), "No new messages"));
  EXPECT_FALSE(IsWindow(browser));
  EXPECT_FALSE(g_browser.open);
  EXPECT_EQ(nullptr, g_topic.log);
}

TEST_F(BrowserWindowTest, PaneKeysShiftTheTreeExpandAndPage) {
  WriteTopic("news.log", Topic());
  g_user.readingMode = kOrderRootsOnly;
  OpenWithRead(kNews, {});
  struct Step {
    const char* name;
    int key;
    bool ctrl;
    int offset;
    std::vector<long> rows;
  } steps[] = {
      {"Ctrl+Left at 0 changes nothing", VK_LEFT, true, 0, {1, 3, 6}},
      {"Ctrl+Right shifts the tree", VK_RIGHT, true, 1, {1, 3, 6}},
      {"Right expands the collapsed thread", VK_RIGHT, false, 1, {1, 2, 3, 6}},
  };
  SelectMessage(1, kNews, 1);
  for (const Step& s : steps) {
    // The keyboard state is set so the list sees Ctrl held or released when it handles the key.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = s.ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageA(g_browser.list, WM_KEYDOWN, s.key, 0);
    // At offset 0, Ctrl+Left stays at 0. Ctrl+Right shifts the tree to 1 without changing the
    // rows, and a plain Right expands thread 1 to show 2.
    EXPECT_EQ(s.offset, g_browser.levelOffset) << s.name;
    EXPECT_EQ(s.rows, Rows()) << s.name;
  }
  g_browser.levelOffset = 99;
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(g_browser.list, WM_KEYDOWN, VK_RIGHT, 0);
  // An offset of 99 is not raised any further.
  EXPECT_EQ(99, g_browser.levelOffset) << "Ctrl+Right at 99 changes nothing";
  // Without a view, Page Down moves the caret; on the last page to the last row.
  SendMessageA(g_browser.list, WM_KEYDOWN, VK_NEXT, 0);
  // With the view open, Page Down moves the caret to the last row, index 3 of the rows 1, 2, 3, 6,
  // so message 6 becomes current.
  EXPECT_EQ(3, VlbCommand(g_browser.list, kVlbCaret, 0, 0));
  EXPECT_EQ(6, g_browser.currentMessage);
  // Releases Ctrl so no later test sees it held down.
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

TEST_F(BrowserWindowTest, ZoomModesLayThePanesOut) {
  WriteTopic("news.log", Topic());
  // The view is given a border, so it has a measurable height whenever it is shown.
  g_browserViewHooks.create = [](HWND browser) {
    return CreateWindowA("STATIC", "view", WS_CHILD | WS_BORDER, 0, 0, 10, 10, browser, nullptr, nullptr, nullptr);
  };
  OpenWithRead(kNews, {});
  auto height = [](HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return r.bottom - r.top;
  };
  RECT client;
  GetClientRect(g_browser.window, &client);
  struct Case {
    int command;
    bool listShown, viewShown;
  } cases[] = {{1734, true, false}, {1735, false, true}, {1736, true, true}};
  for (const Case& c : cases) {
    SetZoomMode(ZoomModeOfCommand(c.command));
    EXPECT_EQ(c.listShown, height(g_browser.list) > 0) << c.command;
    // A height of more than 2 pixels counts as a shown view.
    EXPECT_EQ(c.viewShown, height(g_browser.view) > 2) << c.command;
    EXPECT_EQ(c.command == 1735, ViewHasFocus()) << c.command;
  }
  // In the mixed mode the list's height is a whole number of rows.
  EXPECT_EQ(0, height(g_browser.list) % VlbStateOf(g_browser.list)->rowHeight) << "mixed mode: whole rows";
  // 1737 maps to no zoom mode, so the result is -1.
  EXPECT_EQ(-1, ZoomModeOfCommand(1737));
  g_browserViewHooks.create = kDefaultBrowserViewHooks.create;
}

}  // namespace

namespace {

// Writes the messages from first to last inclusive, all of them roots with the same author and
// subject.
std::string Section(const char* folder, long first, long last) {
  std::string log;
  for (long n = first; n <= last; ++n) log += SeparatorMessage(folder, n, "ann", kDate, "Subject: s\n\nText.\n", "");
  return log;
}

TEST_F(BrowserWindowTest, OtherSectionsAndMessageIdsAreFoundAndDamagedFilesPassedOver) {
  const char* kTalk = "dvn:forum/S1_talk";
  const char* kBroken = "dvn:forum/S2_broken";
  const char* kMore = "dvn:forum/S3_more";
  AddFolder(kTalk, "s1.log", 0);
  AddFolder(kBroken, "s2.log", 0);
  AddFolder(kMore, "s3.log", 0);
  AddFolder("dvn:other/S1_x", "o1.log", 0);
  WriteTopic("s1.log", Section(kTalk, 1, 3));
  WriteTopic("s2.log", Section(kBroken, 20, 21));
  WriteTopic("s3.log", Section(kMore, 10, 12));
  // Opening and closing each folder writes its index file, which the searches below read.
  for (const char* folder : {kMore, kBroken, kTalk}) {  // each gets its index
    lstrcpynA(g_topic.openName, folder, sizeof g_topic.openName);
    ASSERT_EQ(1, logopen());
    logclose();
  }
  // Overwrites S2's index with 26 bytes of junk. The explicit length keeps the embedded zero byte
  // in the file.
  WriteTopic("s2.ind", std::string("\x07\x00garbage that is no index", 26));
  lstrcpynA(g_topic.openName, kTalk, sizeof g_topic.openName);
  ASSERT_EQ(1, logopen());
  // Finds which section of the forum holds a number: 11 is in S3 and 2 is in S1. 20 lies in S2,
  // whose index is unreadable, so that section is skipped. 99 is in no section, and both misses
  // give "".
  EXPECT_STREQ(kMore, FindMessageSection(11));
  EXPECT_STREQ(kTalk, FindMessageSection(2));
  EXPECT_STREQ("", FindMessageSection(20)) << "the damaged index is passed over";
  EXPECT_STREQ("", FindMessageSection(99));

  // Each id file line holds a message id, a space or tab, then a number. A line with no number
  // yields 0.
  WriteTopic("s2.id", "<a@x>\t5\r\n");
  WriteTopic("s3.id", "<zz@x> 7\r\n<a@x> 12\r\n<b@x>\t\r\n");
  // The buffer starts as a folder prefix and is filled in with the folder where the id was found.
  // Here "<a@x>" is found in S2 with number 5.
  char folder[100] = "dvn:forum/";
  EXPECT_EQ(0, FindMsgIdNumber(folder, sizeof folder, "<b@x>")) << "no number after the id";
  EXPECT_EQ(5, FindMsgIdNumber(folder, sizeof folder, "<a@x>"));
  EXPECT_STREQ(kBroken, folder);
  char other[100] = "dvn:forum/S3";
  // With the prefix "dvn:forum/S3" only S3 matches, which gives 12 and kMore.
  EXPECT_EQ(12, FindMsgIdNumber(other, sizeof other, "<a@x>"));
  EXPECT_STREQ(kMore, other);
  char none[100] = "dvn:other/";
  EXPECT_EQ(0, FindMsgIdNumber(none, sizeof none, "<a@x>"));
  // No folder under the prefix holds the id, so the result is 0 and the buffer is left unchanged.
  EXPECT_STREQ("dvn:other/", none);
}

TEST_F(BrowserWindowTest, CommandsAreInstalledAndAskAboutTheBrowser) {
  WriteTopic("news.log", Topic());
  OpenWithRead(kNews, {1});
  EXPECT_TRUE(BROWSER_OP_SET(MarkReadCommand));
  EXPECT_TRUE(BROWSER_OP_SET(SetZoomMode));
  // With only message 1 read, the open browser reports unread messages. The zoom mode set through
  // the operations table reads back the same, and is reset to 0 afterwards.
  EXPECT_TRUE(g_topicOpenHooks.browserOpen());
  EXPECT_TRUE(g_browserOps.TopicHasUnread());
  g_browserOps.SetZoomMode(1);
  EXPECT_EQ(1, g_browserOps.ZoomMode());
  g_browserOps.SetZoomMode(0);
  EXPECT_STREQ(kNews, SelFolderName());
}

TEST_F(BrowserWindowTest, AcronymTipsReadTheirFileOnlyWhenItChanges) {
  WriteTopic("acronyms.lst", "FAQ frequently asked\r\n");
  WriteTopic("news.log", Topic());
  OpenWithRead(kNews, {});
  ASSERT_TRUE(g_browser.view == nullptr || IsWindow(g_browser.view));
  // A plain static window made into a message view, so that acronym tips are handled on mouse
  // moves.
  HWND view = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 50, 50, g_browser.window, nullptr, nullptr, nullptr);
  SubclassMessageView(view);
  const long before = AcronymFileReads();
  for (int i = 0; i < 5; ++i) SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  // Five moves read the file at most once, so the reads are not repeated on every move.
  EXPECT_LE(AcronymFileReads() - before, 1) << "five moves, at most one read";
  // Changed within the same size, and so known by its time alone: written a
  // minute after the first.
  WIN32_FILE_ATTRIBUTE_DATA first;
  ASSERT_TRUE(GetFileAttributesExA(Path("acronyms.lst").c_str(), GetFileExInfoStandard, &first));
  // The new text only changes letter case, so the file keeps its size. Only its write time can
  // show that it changed.
  WriteTopic("acronyms.lst", "FAQ Frequently Asked\r\n");
  ULARGE_INTEGER later;
  later.LowPart = first.ftLastWriteTime.dwLowDateTime;
  later.HighPart = first.ftLastWriteTime.dwHighDateTime;
  // A minute is 60 seconds times 10,000,000 units of 100 ns.
  later.QuadPart += 60ull * 10000000;  // in 100 ns units
  FILETIME written = {later.LowPart, later.HighPart};
  HANDLE file = CreateFileA(Path("acronyms.lst").c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);
  SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  // Two reads in total also means the first five moves read the file exactly once.
  EXPECT_EQ(AcronymFileReads() - before, 2) << "a changed file is read again";
  EXPECT_EQ(0, SendMessageA(view, WM_PASTE, 0, 0));
  DestroyWindow(view);
}

}  // namespace

namespace {

TEST_F(BrowserWindowTest, NextNewMessageReadsRepliesThenPicksFoldersByConferenceAndOrder) {
  const char* kHere = "net:comp.test/all";
  WriteTopic("news.log", Topic());
  const char* kOther = "net:comp.test/other";
  const char* kFar = "net:zz.far/all";
  const char* kNear = "net:aa.near/all";
  // These three folders each hold one message. The empty folder is written too, and together they
  // cover the whole walk.
  AddFolder(kNear, "near.log", 0);
  AddFolder(kOther, "other.log", 0);
  AddFolder(kFar, "far.log", 0);
  WriteTopic("near.log", Section(kNear, 1, 1));
  WriteTopic("other.log", Section(kOther, 1, 1));
  WriteTopic("far.log", Section(kFar, 1, 1));
  WriteTopic("empty.log", "");
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<ConfRec*>(Conferences.At(i));
    // Every conference is marked as waiting. Far is given order 1 and near order 2, which sets the
    // order of the later switches.
    rec->waiting = 1;
    if (std::string(rec->name) == kFar) rec->order = 1;
    if (std::string(rec->name) == kNear) rec->order = 2;
  }
  // The parts and operations are rebuilt after the folders are added.
  InstallBrowserParts();
  g_browserOps = BrowserOperations();
  OpenWithRead(kHere, {1, 2, 4, 5, 6});
  ASSERT_EQ(3, g_browser.currentMessage);
  SelectMessage(1, kHere, 1);
  g_sameConferenceFirst = true;
  std::string walk;
  // The walk stops after six steps or as soon as no log is open.
  for (int step = 0; step < 6 && g_topic.log; ++step) {
    NextNewMessage();
    if (!g_topic.log) break;
    walk += std::string(g_topic.openName) + "#" + std::to_string(g_browser.currentMessage) + " ";
    // Reading each message and clearing its conference's waiting count keeps the walk from
    // returning to it.
    const int slot = findmsgidx(static_cast<int32_t>(g_browser.currentMessage));  // the user reads it
    if (slot >= 0) static_cast<MsgIndexRec*>(LogCva.At(slot))->flags |= kMsgRead;
    auto* rec = static_cast<ConfRec*>(Conferences.At(0));
    for (int i = 0; i < Conferences.Count(); ++i) {
      rec = static_cast<ConfRec*>(Conferences.At(i));
      if (SameText1252(rec->name, g_topic.openName)) rec->waiting = 0;
    }
    // The flag is true for steps 0 and 1. Step 0 stays in the folder and reads 3. Step 1 is the
    // first switch, so it goes to comp.test/other in the same conference. Later switches follow
    // display order: far, then near, then the empty folder.
    g_sameConferenceFirst = step == 0;  // only the first switch keeps to the conference
  }
  EXPECT_EQ("net:comp.test/all#3 net:comp.test/other#1 net:zz.far/all#1 net:aa.near/all#1 net:comp.empty/all#0 ", walk)
      << "unread 3 first, the same conference, then by display order";
  EXPECT_EQ("No new messages", Recorded().status.back());
}

// Next Unread Message as the dispatcher runs it for the menu item and the
// Enter key: each press leaves the message on show read and moves to the next
// unread one, and from the folder's last one to the next folder with unread
// messages.
TEST_F(BrowserWindowTest, NextUnreadMessageMovesOnThroughTheFolderAndThenToTheNext) {
  const char* kOther = "net:comp.test/other";
  AddFolder(kOther, "other.log", 0);
  WriteTopic("news.log", Topic());
  WriteTopic("other.log", Section(kOther, 1, 2));
  WriteTopic("empty.log", "");
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<ConfRec*>(Conferences.At(i));
    // Only the other folder has messages waiting, 2 of them.
    rec->waiting = std::string(rec->name) == kOther ? 2 : 0;
  }
  InstallBrowserParts();
  g_browserOps = BrowserOperations();
  OpenWithRead(kNews, {1, 2});
  ASSERT_EQ(3, g_browser.currentMessage);
  std::string walk;
  for (int press = 0; press < 5 && g_topic.log; ++press) {
    // The test expects command 1182 to read on from 3 through 4, 5 and 6, then move to the other
    // folder's 1 and 2.
    FrameCommand(1182, 0);
    walk += std::string(g_topic.openName) + "#" + std::to_string(g_browser.currentMessage) + " ";
  }
  EXPECT_EQ("net:comp.test/all#4 net:comp.test/all#5 net:comp.test/all#6 net:comp.test/other#1 net:comp.test/other#2 ",
            walk);

  // A message locked unread stays unread when the reader moves past it.
  logclose();
  lstrcpynA(g_topic.openName, kNews, sizeof g_topic.openName);
  ASSERT_EQ(1, logopen());
  for (int i = 0; i < LogCva.Count(); ++i) {
    auto* rec = static_cast<MsgIndexRec*>(LogCva.At(i));
    // Messages 1 and 2 are read and the rest unread. Number 4 is also locked unread.
    rec->flags = rec->number <= 2 ? rec->flags | kMsgRead : rec->flags & ~kMsgRead;
    if (rec->number == 4) rec->flags |= kMsgUnreadLock;
  }
  CloseBrowser();
  browse();
  ASSERT_EQ(3, g_browser.currentMessage);
  FrameCommand(1182, 0);
  EXPECT_EQ(4, g_browser.currentMessage);
  FrameCommand(1182, 0);
  // The press moves on from 4, but 4 keeps its unread flag; 3 was left read by the previous press.
  EXPECT_EQ(5, g_browser.currentMessage) << "moved past the locked message";
  EXPECT_FALSE(static_cast<MsgIndexRec*>(LogCva.At(findmsgidx(4)))->flags & kMsgRead);
  EXPECT_TRUE(static_cast<MsgIndexRec*>(LogCva.At(findmsgidx(3)))->flags & kMsgRead);
}

TEST_F(BrowserWindowTest, GotoFolderSwapsSectionAndLibrary) {
  const char* kSection = "dvn:forum/S3_talk";
  const char* kLibrary = "dvn:forum/L3_files";
  AddFolder(kSection, "s3.log", 0);
  AddFolder(kLibrary, "l3.log", 0);
  AddFolder("dvn:forum/L4_lone", "l4.log", 0);
  WriteTopic("s3.log", Section(kSection, 1, 2));
  WriteTopic("l3.log", Section(kLibrary, 1, 2));
  WriteTopic("l4.log", Section("dvn:forum/L4_lone", 1, 1));
  // The section and library sharing a number, S3 and L3, switch to each other. A null name
  // switches back from the open folder.
  GotoFolder(kSection);
  EXPECT_STREQ(kLibrary, g_topic.openName);
  GotoFolder(nullptr);
  EXPECT_STREQ(kSection, g_topic.openName);
  // L4 has no S4, so the folder stays as it was and a box explains why.
  GotoFolder("dvn:forum/L4_lone");
  EXPECT_STREQ(kSection, g_topic.openName);
  ASSERT_FALSE(Recorded().boxes.empty());
  EXPECT_EQ("There is no message section to switch to", Recorded().boxes.back());
}

}  // namespace

namespace {

TEST_F(BrowserWindowTest, TheSplitBarMovesInWholeLinesAndEscRestoresAColumn) {
  WriteTopic("news.log", Topic());
  OpenWithRead(kNews, {});
  RECT client;
  GetClientRect(g_browser.window, &client);
  const int line = VlbStateOf(g_browser.list)->rowHeight, header = BrowserHeaderHeight();
  // The positions cover a normal one, one 7 pixels lower, one near the top and one far past the
  // bottom.
  for (int y : {150, 157, 5, 30000}) {
    // The events are posted first so that DragSplitter's own loop finds a move followed by a
    // release.
    PostMessageA(g_browser.window, WM_MOUSEMOVE, 0, MAKELPARAM(100, y));
    PostMessageA(g_browser.window, WM_LBUTTONUP, 0, MAKELPARAM(100, y));
    DragSplitter();
    // The split position is the window ratio times the client height, rounded. It must lie a whole
    // number of rows below the header, leave at least one row above and below, and for 150 lie
    // within half a row of it.
    const int at = static_cast<int>(g_windowRatio * client.bottom + 0.5);
    EXPECT_EQ(0, (at - header) % line) << y;
    EXPECT_GE(at, header + line) << y;
    EXPECT_LE(at, client.bottom - line) << y;
    if (y == 150) {
      EXPECT_LE(std::abs(at - 150), line / 2 + 1);
    }
  }
  g_user.threadFrom = 172;
  PostMessageA(g_browser.window, WM_MOUSEMOVE, 0, MAKELPARAM(260, 5));
  // Esc during the column drag restores the column's old value, 172.
  PostMessageA(g_browser.window, WM_CHAR, 27, 0);
  DragColumnDivider(&g_user.threadFrom, 80);
  EXPECT_EQ(172u, g_user.threadFrom) << "Esc puts the column back";
  PostMessageA(g_browser.window, WM_MOUSEMOVE, 0, MAKELPARAM(260, 5));
  // The column ends where the last move put it, 260, even though the button was released at 262.
  PostMessageA(g_browser.window, WM_LBUTTONUP, 0, MAKELPARAM(262, 5));
  DragColumnDivider(&g_user.threadFrom, 80);
  EXPECT_EQ(260u, g_user.threadFrom);
  // A release at 10 with no move is clamped to the lower bound, 80.
  PostMessageA(g_browser.window, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  DragColumnDivider(&g_user.threadFrom, 80);
  EXPECT_EQ(80u, g_user.threadFrom) << "never left of its lower bound";
  g_user.threadFrom = 172;
  // A press on the divider in the caption strip starts the drag.
  PostMessageA(g_browser.window, WM_CHAR, 27, 0);
  SendMessageA(g_browser.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(172 + 2 + 3, 4));
  EXPECT_EQ(172u, g_user.threadFrom);
}

TEST_F(BrowserWindowTest, LinkNotificationsFollowTheirLinks) {
  WriteTopic("news.log", Topic());
  OpenWithRead(kNews, {});
  struct Case {
    const char* code;
    const char* text;
    long message;  // the message selected afterwards
  } cases[] = {
      {"", "PL://net:comp.test/all#5", 5},
      {"", "_", 5},  // nothing happens
      {"href=\"pl:net:comp.test/all#2\"", "shown", 2},
      {"http://example.org/", "x", 2},  // logged, nothing run
  };
  for (const Case& c : cases) {
    // Each case fills in the same static record and sends it as a link notification with
    // activation 1.
    static WrxLinkRec rec;
    rec = WrxLinkRec();
    lstrcpynA(rec.code, c.code, sizeof rec.code);
    lstrcpynA(rec.text, c.text, sizeof rec.text);
    rec.activation = 1;
    EXPECT_EQ(1, SendMessageA(g_browser.window, WRXN_LINK, 0, reinterpret_cast<LPARAM>(&rec))) << c.text;
    // An empty code uses the link text. "_" does nothing, a code holding href follows its target,
    // and an http link is only kept.
    EXPECT_EQ(c.message, g_browser.currentMessage) << c.code << c.text;
  }
  // The last http link is kept for Copy Shortcut, which puts it on the clipboard as text.
  EXPECT_STREQ("http://example.org/", BrowserLinkBuffer());
  SendMessageA(g_browser.window, WM_COMMAND, 14766, 0);  // Copy Shortcut
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE text = GetClipboardData(CF_TEXT);
  ASSERT_TRUE(text);
  EXPECT_STREQ("http://example.org/", static_cast<const char*>(GlobalLock(text)));
  GlobalUnlock(text);
  CloseClipboard();
}

TEST_F(BrowserWindowTest, PurgingViewedFilesKeepsWhatTheSettingsKeep) {
  SetSettingsUser("tester", 0);
  // The delete extensions list uses upper and lower case and a space after the semicolon.
  WriteTopic("tester.ini",
             "[Main]\r\nKeep Viewed Pictures=1\r\nViewed Delete Extensions=doc; XLS\r\nKeep Viewed Files=1\r\n");
  const char* names[] = {"a.tmp", "b.jpg", "c.doc", "d.xls", "e.txt", "noext"};
  for (const char* n : names) {
    WriteTopic(n, "x");
    AddViewedFile(Path(n).c_str());
  }
  PurgeViewedFiles();
  std::string left;
  for (const char* n : names)
    if (GetFileAttributesA(Path(n).c_str()) != INVALID_FILE_ATTRIBUTES) left += std::string(n) + " ";
  // The files a.tmp, c.doc and d.xls are deleted. The picture b.jpg is kept, and so are e.txt and
  // the file without an extension.
  EXPECT_EQ("b.jpg e.txt noext ", left);
  WriteTopic("tester.ini", "[Main]\r\n");
  AddViewedFile(Path("b.jpg").c_str());
  // Clearing forgets the list without deleting anything. The purge that follows has nothing to act
  // on, so b.jpg survives.
  ClearViewedFiles();
  PurgeViewedFiles();
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Path("b.jpg").c_str())) << "forgotten, not deleted";
  AddViewedFile(Path("b.jpg").c_str());
  // Added again, b.jpg is deleted under the bare settings.
  PurgeViewedFiles();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Path("b.jpg").c_str()));
  SetSettingsUser("", 0);
}

}  // namespace

namespace {

// The hooks below capture nothing, so they record through these globals.
std::vector<std::string> g_commands;
std::string g_typed;

TEST_F(BrowserWindowTest, GotoMessageTakesTheFirstNumberAndOffersToCollect) {
  const char* kQuorl = "quorl:chat/general";
  AddFolder(kQuorl, "quorl.log", 0);
  AddFolder("notes/local", "local.log", 0);
  WriteTopic("news.log", Topic());
  WriteTopic("local.log", Section("notes/local", 1, 2));
  std::string quorl;
  for (long n = 1; n <= 4; ++n)
    quorl +=
        SeparatorMessage(kQuorl, n, "ann", kDate, n == 4 ? "Subject: s\n\nSee # 2 or #3.\n" : "Subject: s\n\nText.\n",
                         n > 1 ? "Comment to 1" : "");
  WriteTopic("quorl.log", quorl);
  // Records each queued script command and returns 2.
  g_messageOpsHooks.makeScriptCmd = [](const char* command) {
    g_commands.push_back(command);
    return 2;
  };
  // Answers every prompt with whatever g_typed holds.
  g_prompt.answer = [](const char*, const char*, char* answer, size_t size, bool) {
    lstrcpynA(answer, g_typed.c_str(), static_cast<int>(size));
    return true;
  };
  // Accepts the offer to collect a message that was not found.
  Recorded().answer = IDYES;
  struct Case {
    const char* folder;
    const char* typed;
    long selected;        // the current message afterwards
    const char* box;      // what it said (box or status bar), "" nothing
    const char* command;  // queued, "" none
  } cases[] = {
      {kNews, "3 of 34", 3, "", ""},
      {kNews, "#0", 1, "Message not found!", ""},
      {kNews, "", 1, "", ""},
      {kNews, "77", 1, "", ""},  // a news folder: refilled, nothing asked
      {"notes/local", "9", 1, "Message not found!", ""},
      {kQuorl, "9", 1, "Message not found.\n\nCollect message from Service ?", "readnum chat/general 9"},
  };
  for (const Case& c : cases) {
    OpenWithRead(c.folder, {});
    SelectMessage(1, g_browser.folder, 1);
    Recorded().boxes.clear();
    Recorded().status.clear();
    g_commands.clear();
    g_typed = c.typed;
    GotoMessage(0, nullptr);
    EXPECT_EQ(c.selected, g_browser.currentMessage) << c.folder << " " << c.typed;
    // What was said is the last box. If there was none, it is the first non-empty status text.
    std::string said = Recorded().boxes.empty() ? "" : Recorded().boxes.back();
    for (const std::string& status : Recorded().status)
      if (!status.empty() && said.empty()) said = status;
    EXPECT_EQ(c.box, said) << c.typed;
    EXPECT_EQ(c.command, g_commands.empty() ? "" : g_commands.back()) << c.typed;
  }
  // The prompt proposes the number the current message points at, if any.
  static std::string proposed;
  // The prompt buffer arrives already filled with the proposal, so the hook records it and accepts
  // it unchanged.
  g_prompt.answer = [](const char*, const char*, char* answer, size_t, bool) {
    proposed = answer;
    return true;
  };
  for (long current : {4L, 1L}) {
    SelectMessage(current, g_browser.folder, 1);
    GotoMessage(0, nullptr);
    // Message 4's text "See # 2 or #3." gives the proposal "3", so "# 2" with its space is passed
    // over. Message 1 proposes nothing and stays.
    EXPECT_EQ(current == 4 ? "3" : "", proposed) << current;
    EXPECT_EQ(current == 4 ? 3 : 1, g_browser.currentMessage) << "the proposal taken as it stands";
  }
  // A message id not in the folder is collected by id.
  Recorded().boxes.clear();
  GotoMessage(0, "<abc@x>");
  ASSERT_FALSE(g_commands.empty());
  // The queued command names the folder as chat.general, followed by the id and two zeros.
  EXPECT_EQ("single chat.general <abc@x> 0 0", g_commands.back());
  g_prompt.answer = nullptr;
  g_messageOpsHooks = kDefaultMessageOpsHooks;
}

}  // namespace

namespace {

// Makes a popup menu with one "item" entry for each given id.
HMENU MenuOf(std::initializer_list<int> items) {
  HMENU menu = CreatePopupMenu();
  for (int id : items) AppendMenuA(menu, MF_STRING, id, "item");
  return menu;
}

// GetMenuState returns -1 for an id the menu does not hold, so -1 means the item was removed.
UINT State(HMENU menu, int id) { return GetMenuState(menu, id, MF_BYCOMMAND); }

TEST_F(BrowserWindowTest, ContextMenusFollowTheBrowsersState) {
  HMENU mvw = MenuOf({1205, 1134, 1137, 1140, 1785, 1786, 1787});
  // Header mode 1 checks 1786 and leaves 1785 unchecked.
  g_user.headerMode = 1;
  PrepareMvwMenu(mvw);
  EXPECT_TRUE(State(mvw, 1134) & MF_GRAYED) << "no folder open";
  EXPECT_EQ(static_cast<UINT>(-1), State(mvw, 1140)) << "no Quorl or Dravenet service: no download";
  EXPECT_TRUE(State(mvw, 1786) & MF_CHECKED);
  EXPECT_FALSE(State(mvw, 1785) & MF_CHECKED);
  DestroyMenu(mvw);

  WriteTopic("news.log", Topic());
  OpenWithRead(kNews, {});
  SetMessageOrder(1790);
  SetZoomMode(1);
  HMENU thread = MenuOf({1316, 1137, 1317, 1788, 1789, 1790, 1791, 1792, 1734, 1735, 1736});
  // Emptying the clipboard leaves nothing to paste, so 1317 is greyed.
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  PrepareThreadMenu(thread);
  EXPECT_FALSE(State(thread, 1137) & MF_GRAYED);
  EXPECT_TRUE(State(thread, 1317) & MF_GRAYED) << "nothing to paste";
  // Order 1790 and zoom mode 1 check 1790 and 1734. Zoom mode 0 later checks 1736.
  EXPECT_TRUE(State(thread, 1790) & MF_CHECKED);
  EXPECT_FALSE(State(thread, 1788) & MF_CHECKED);
  EXPECT_TRUE(State(thread, 1734) & MF_CHECKED);
  DestroyMenu(thread);
  HMENU zoom = MenuOf({1734, 1735, 1736, 1788, 1790});
  SetZoomMode(0);
  PrepareZoomMenu(zoom);
  EXPECT_TRUE(State(zoom, 1736) & MF_CHECKED);
  EXPECT_FALSE(State(zoom, 1734) & MF_CHECKED);
  DestroyMenu(zoom);
  g_user.headerMode = 0;
}

}  // namespace

namespace {

TEST_F(BrowserWindowTest, DownloadMarksMatchWholeNamesFromBothLists) {
  const char* kLibrary = "dvn:forum/L3_files";
  AddFolder(kLibrary, "l3.log", 0);
  WriteTopic("l3.log", Section(kLibrary, 1, 3));
  CreateDirectoryA(Path("dvn").c_str(), nullptr);
  // Lists library L3's files 1 and 21 and L4's file 3 as downloaded.
  WriteTopic("dvn\\files.ww", "forum/L3 1\r\nforum/L3 21\r\nforum/L4 3\r\n");
  // A queued download script entry for file 2 of forum/L3.
  WriteTopic("dvn\\dvn.bsc",
             ";-; id:\tme type:\tscript script:\tdownload file priority:\t50 #:\tforum/L3 #:\t2\r\nDownloadFile\r\n");
  OpenWithRead(kLibrary, {});
  ASSERT_TRUE(g_browser.open);
  EXPECT_TRUE(IsFileDownloaded(1));
  // Numbers are matched as whole names: 1 is listed and 2 is not, because "21" does not count.
  // File 3 belongs to L4. Only 2 is queued.
  EXPECT_FALSE(IsFileDownloaded(2)) << "\"2\" is not \"21\"";
  EXPECT_FALSE(IsFileDownloaded(3)) << "another library's file";
  EXPECT_TRUE(IsDownloadQueued(2));
  EXPECT_FALSE(IsDownloadQueued(1));
}

}  // namespace

namespace {

// A view that cannot be made leaves no half-built browser: the list and the
// bar made before it are gone and the folder is not shown.
TEST_F(BrowserWindowTest, AViewThatCannotBeMadeLeavesNoPanes) {
  WriteTopic("news.log", Topic());
  // The view cannot be made, so the list and bar already made are removed and the folder is not
  // shown.
  g_browserViewHooks.create = [](HWND) -> HWND { return nullptr; };
  OpenWithRead(kNews, {});
  EXPECT_FALSE(g_browser.open);
  EXPECT_FALSE(g_browser.list);
  EXPECT_FALSE(g_browser.paneBar);
  EXPECT_FALSE(g_browser.view);
  g_browserViewHooks.create = kDefaultBrowserViewHooks.create;
}

// A current message the log no longer holds is not shown: the bar and the
// view keep what they had, and the idle step stops asking.
TEST_F(BrowserWindowTest, AMessageThatCannotBeReadLeavesTheBarAndViewAsTheyWere) {
  WriteTopic("news.log", Topic());
  OpenWithRead(kNews, {});
  ShowCurrentMessage();
  ASSERT_EQ(1u, g_shown.size());
  const std::string bar = PaneBarText();
  const long shown = g_browser.lastShown;
  // 99 is not in the log. Showing it is skipped, the earlier bar text and last shown number stay,
  // and the pending refresh is dropped.
  g_browser.currentMessage = 99;
  g_browser.refreshPending = true;
  ShowCurrentMessage();
  EXPECT_EQ(1u, g_shown.size());
  EXPECT_EQ(bar, PaneBarText());
  EXPECT_EQ(shown, g_browser.lastShown);
  EXPECT_FALSE(g_browser.refreshPending);
}

// In the chronological order an ignored thread's messages stay unread; with
// bookmarks in the folder, opening passes over a root the user ignores.
TEST_F(BrowserWindowTest, OpeningPassesOverAnIgnoredRootWhenTheFolderHasBookmarks) {
  WriteTopic("news.log", Topic());
  g_user.readingMode = kOrderChronological;
  ClearBookmarks();
  // With bookmarks in kNews and root 1 ignored, opening passes over 1 and selects 2. Once the
  // bookmarks are cleared, 1 is selected again.
  SetBookmarkFolder(kNews);
  SetIgnored(1, true);
  OpenWithRead(kNews, {});
  EXPECT_EQ(2, g_browser.currentMessage) << "message 1, an ignored root, is passed over";
  ClearBookmarks();
  OpenWithRead(kNews, {});
  EXPECT_EQ(1, g_browser.currentMessage) << "without bookmarks the first unread message";
}

// The scheduler's instance opens its browser minimised, leaving the active
// window as it was.
TEST_F(BrowserWindowTest, TheSchedulersBrowserOpensMinimisedWithoutTakingTheActivation) {
  WriteTopic("news.log", Topic());
  char user[sizeof g_app.userName];
  lstrcpynA(user, g_app.userName, sizeof user);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefMDIChildProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "SchedulerTestChild";
  RegisterClassA(&wc);
  // An MDI child of a plain class, made active before the folder is opened.
  MDICREATESTRUCTA create = {"SchedulerTestChild", "Other", GetModuleHandleA(nullptr), 0, 0, 300, 200, 0, 0};
  HWND other = reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  ASSERT_TRUE(other);
  lstrcpynA(g_app.userName, "sched", sizeof g_app.userName);
  // The folder's open makes the browser: the window is new.
  lstrcpynA(g_topic.openName, kNews, sizeof g_topic.openName);
  // The open itself makes the browser. For the user "sched" it comes up minimised and "Other"
  // stays the active child.
  ASSERT_EQ(1, logopen());
  ASSERT_TRUE(IsWindow(g_browser.window));
  EXPECT_TRUE(IsIconic(g_browser.window));
  EXPECT_EQ(other, reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0)));
  // The browser and the child are removed and the browser state reset by hand, before the same
  // folder is opened again as another user.
  DestroyWindow(g_browser.window);
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(other), 0);
  g_browser = BrowserState();
  logclose();
  lstrcpynA(g_app.userName, "Frederickson", sizeof g_app.userName);
  ASSERT_EQ(1, logopen());
  ASSERT_TRUE(IsWindow(g_browser.window));
  // For any other user name the browser opens in its normal placement, not minimised.
  EXPECT_FALSE(IsIconic(g_browser.window)) << "anyone else's opens as placed";
  lstrcpynA(g_app.userName, user, sizeof g_app.userName);
}

}  // namespace
