/*
 * Tests the thread list by writing a small separator-format log for a folder, opening it through
 * the topic fixture, building the thread order and filling a VLB list control placed in a host
 * window. Each test then reads the rows back as message numbers through ReadSynNode, drives the
 * list with mouse messages, or samples painted pixels. The fixture and the tests share globals
 * (g_browser, g_topic, MessageOrder, LogCva and g_frameCommands), and SetUp and TearDown reset
 * each of them. A test must call Open first; after that, Read or flag edits on LogCva take effect
 * only when Reopen rebuilds the order.
 */
#include "browser/thread_list.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "browser/tests/screen_area.h"
#include "browser/thread_order.h"
#include "browser/thread_row_text.h"
#include "browser/vlb.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/tests/memory_log.h"
#include "msgbase/tests/topic_fixture.h"
#include "msgbase/topic_open.h"

namespace {

// kChat is added in SetUp with CONF_SCRAMBLED, so tests that write its log pass scrambled=true to
// Open; kNews is the plain folder.
const char kNews[] = "net:comp.test/all";
const char kChat[] = "quorl:chat/general";
// Every message carries this one date, so the chronological orders follow message numbers alone.
const char kDate[] = "Tue, 5 Mar 1996 14:07:33 -0500";

// A parent of 0 makes a root; any other value names the message this one replies to.
struct Msg {
  long number, parent;
  const char* author;
  const char* subject;
};

std::string Log(const char* folder, const std::vector<Msg>& messages) {
  std::string log;
  for (const Msg& m : messages) {
    std::string body = std::string("From: ") + m.author + "\nSubject: " + m.subject + "\n\nText of " +
                       std::to_string(m.number) + ".\n";
    log += SeparatorMessage(folder, m.number, m.author, kDate, body,
                            m.parent ? "Comment to " + std::to_string(m.parent) : "");
  }
  return log;
}

// Five threads, replies three deep.
const std::vector<Msg> kThreads = {
    {1, 0, "ann@x.org", "Welcome"},    {2, 1, "bob@x.org", "Re: Welcome"},  {3, 2, "cy@x.org", "Re: Welcome"},
    {4, 0, "dee@x.org", "Pictures"},   {5, 1, "eve@x.org", "Re: Welcome"},  {6, 3, "ann@x.org", "Re: Welcome"},
    {7, 0, "fay@x.org", "Lunch"},      {8, 4, "gus@x.org", "Re: Pictures"}, {9, 0, "hal@x.org", "Release notes"},
    {10, 7, "ivy@x.org", "Re: Lunch"}, {11, 0, "jo@x.org", "Questions"},    {12, 11, "ann@x.org", "Re: Questions"},
};

// Counts only the frame commands equal to kDownloadFileCommand (the hook adds the bool); SetUp
// resets it for each test.
int g_frameCommands;

// Forwards the list's WM_COMMAND, recognised by the child id kThreadListId, to ThreadListNotify
// with the high word of lParam, then lets DefWindowProcA handle the message as well.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == kThreadListId) ThreadListNotify(HIWORD(lParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

class ThreadListTest : public TopicFixture {
 protected:
  // Runs once for the suite, before any SetUp creates a "VLBCLASS" list or a "ThreadListHost"
  // window.
  static void SetUpTestSuite() {
    RegisterVlbClass(GetModuleHandleA(nullptr));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ThreadListHost";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    TopicFixture::SetUp();
    // Both folders are configured in every test; only the chat folder is scrambled.
    AddFolder(kNews, "news.log", 0);
    AddFolder(kChat, "chat.log", CONF_SCRAMBLED);
    // g_browser is reset before its fields are filled below, so nothing carries over from an
    // earlier test.
    g_browser = BrowserState();
    g_browserHooks.frameCommand = [](int id) { g_frameCommands += id == kDownloadFileCommand; };
    g_frameCommands = 0;
    host_ = CreateWindowA("ThreadListHost", "Thread list", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 420, nullptr,
                          nullptr, GetModuleHandleA(nullptr), nullptr);
    // The list gets kThreadListId as its child id, which is the id HostProc checks for.
    g_browser.list = CreateWindowA("VLBCLASS", "TpBrowse", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 620, 380, host_,
                                   reinterpret_cast<HMENU>(kThreadListId), GetModuleHandleA(nullptr), nullptr);
    g_browser.threadFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(g_browser.list, WM_SETFONT, reinterpret_cast<WPARAM>(g_browser.threadFont), 0);
    // Rows are painted by PaintThreadRow, so the pixel tests below see the real row painter.
    VlbCommand(g_browser.list, kVlbSetDrawCallback, 0, reinterpret_cast<LPARAM>(PaintThreadRow));
    g_browser.open = true;
    // The state icons are loaded here and freed in TearDown; PaintThreadRow and StateIconBitmap
    // rely on them.
    LoadStateIcons();
  }
  void TearDown() override {
    g_browser.open = false;
    DestroyWindow(host_);
    FreeStateIcons();
    // Closes the thread order's files; the tests that rewrite a .thr file call it themselves
    // before writing.
    ReleaseThreadOrder();
    g_browser = BrowserState();
    // Reopen changes this global, so it is put back to the threaded order for the next test.
    MessageOrder = kOrderThreads;
    TopicFixture::TearDown();
  }
  // The previous log is closed first, because each test may call Open more than once (for example
  // for the plain and then the scrambled folder). openName must be set before logopen, which has
  // to return 1.
  void Open(const char* folder, const char* file, const std::vector<Msg>& messages, int order, bool scrambled = false) {
    logclose();
    std::string log = Log(folder, messages);
    WriteWholeFile(Path(file), scrambled ? Scrambled(log) : log);
    lstrcpynA(g_topic.openName, folder, sizeof g_topic.openName);
    ASSERT_EQ(1, logopen());
    Reopen(order);
  }
  // Marks the listed messages read and every other unread.
  void Read(const std::vector<long>& numbers) {
    for (int i = 0; i < LogCva.Count(); ++i) {
      auto* rec = static_cast<MsgIndexRec*>(LogCva.At(i));
      rec->flags &= ~kMsgRead;
      for (long n : numbers)
        if (rec->number == n) rec->flags |= kMsgRead;
    }
  }
  void Reopen(int order) {
    // PrepareThreadOrder reads MessageOrder, so it has to be assigned first.
    MessageOrder = order;
    ASSERT_EQ(1, PrepareThreadOrder());
    FillThreadList();
    // Copies the open folder's name into g_browser.folder, truncated to that buffer.
    lstrcpynA(g_browser.folder, g_topic.openName, sizeof g_browser.folder);
  }
  // Maps each row to its node through kVlbRowValue, and each node to its message number.
  std::vector<long> Rows() {
    std::vector<long> out;
    int count = static_cast<int>(VlbCommand(g_browser.list, kVlbRowCount, 0, 0));
    for (int row = 0; row < count; ++row) {
      SynNode n;
      ReadSynNode(static_cast<int>(VlbCommand(g_browser.list, kVlbRowValue, 0, row)), &n);
      out.push_back(n.number);
    }
    return out;
  }
  int RowHeight() { return VlbStateOf(g_browser.list)->rowHeight; }
  // Aims 2 pixels below the top of the row and assumes the list is not scrolled. The down, up,
  // double-click and up messages follow the order Windows sends for a real double click, and each
  // is handled before SendMessageA returns.
  void DoubleClick(int row) {
    LPARAM at = MAKELPARAM(20, row * RowHeight() + 2);
    SendMessageA(g_browser.list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(g_browser.list, WM_LBUTTONUP, 0, at);
    SendMessageA(g_browser.list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(g_browser.list, WM_LBUTTONUP, 0, at);
  }
  HWND host_ = nullptr;
};

TEST_F(ThreadListTest, EachOrderListsItsRows) {
  struct Case {
    int order;
    std::vector<long> read;
    std::vector<long> rows;
  } cases[] = {
      {kOrderThreads, {}, {1, 2, 3, 6, 5, 4, 8, 7, 10, 9, 11, 12}},
      {kOrderRootsOnly, {}, {1, 4, 7, 9, 11}},
      {kOrderChronological, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {kOrderReverseChronological, {}, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      // Unread only: read parents leave their replies as roots.
      {kOrderUnreadOnly, {1, 2, 4, 9}, {3, 6, 5, 7, 10, 8, 11, 12}},
      {0, {}, {1, 4, 7, 9, 11}},  // a stored order of 0 reads as roots only
  };
  // The log is opened once; each case only rewrites the read flags and rebuilds the order.
  Open(kNews, "news.log", kThreads, kOrderThreads);
  for (const Case& c : cases) {
    Read(c.read);
    Reopen(c.order);
    EXPECT_EQ(c.rows, Rows()) << "order " << c.order;
  }
}

TEST_F(ThreadListTest, RootsOnlyDoubleClickExpandsAndCollapses) {
  Open(kNews, "news.log", kThreads, kOrderRootsOnly);
  // Row 0 is message 1; expanding it puts its thread, 1, 2, 3, 6 and 5, above the remaining roots.
  DoubleClick(0);
  EXPECT_EQ((std::vector<long>{1, 2, 3, 6, 5, 4, 7, 9, 11}), Rows());
  EXPECT_EQ(1, g_browser.currentMessage);
  EXPECT_EQ(0, CurrentThreadCollapsed());
  DoubleClick(3);  // message 6, a reply: collapses to the root
  EXPECT_EQ((std::vector<long>{1, 4, 7, 9, 11}), Rows());
  EXPECT_EQ(1, g_browser.currentMessage);
  EXPECT_EQ(0, VlbCommand(g_browser.list, kVlbCaret, 0, 0));
  // A single-message thread counts as collapsed: nothing to expand.
  DoubleClick(3);
  EXPECT_EQ(9, g_browser.currentMessage);
  EXPECT_EQ((std::vector<long>{1, 4, 7, 9, 11}), Rows());
  EXPECT_EQ(1, CurrentThreadCollapsed());
  // A library folder asks for the download instead.
  g_browser.libraryFolder = true;
  // Row 1 is message 4, which has a reply, yet the list stays collapsed and the download command
  // is sent once.
  DoubleClick(1);
  EXPECT_EQ(1, g_frameCommands);
  EXPECT_EQ((std::vector<long>{1, 4, 7, 9, 11}), Rows());
}

TEST_F(ThreadListTest, SelectMessageOpensItsThreadAndNextUnreadMoves) {
  Open(kNews, "news.log", kThreads, kOrderRootsOnly);
  ASSERT_EQ(1, SelectMessage(6, kNews, 1));
  EXPECT_EQ(6, g_browser.currentMessage);
  EXPECT_EQ((std::vector<long>{1, 2, 3, 6, 5, 4, 7, 9, 11}), Rows());
  // A number not in the folder is refused with 0.
  EXPECT_EQ(0, SelectMessage(99, kNews, 1));

  // Only 8, 10, 11 and 12 stay unread. In threaded order (1, 2, 3, 6, 5, 4, 8, 7, 10, 9, 11, 12),
  // each MarkReadAndAdvance from message 1 moves to the next of them.
  Read({1, 2, 3, 5, 6, 4, 7, 9});
  Reopen(kOrderThreads);
  SelectMessage(1, kNews, 1);
  struct Step {
    long current;
  } steps[] = {{8}, {10}, {11}, {12}};
  for (const Step& s : steps) {
    MarkReadAndAdvance(0);
    EXPECT_EQ(s.current, g_browser.currentMessage);
  }
  EXPECT_EQ(0, CountUnreadInThread(1, true));
  EXPECT_EQ(1, CountUnreadInThread(12, true)) << "12 is current but not yet marked";
}

// What the list shows at a point of its client area.
COLORREF ListPixel(int x, int y) {
  HDC dc = GetDC(g_browser.list);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(g_browser.list, dc);
  return colour;
}

TEST_F(ThreadListTest, AClickSelectsAndHighlightsTheRow) {
  Open(kNews, "news.log", kThreads, kOrderThreads);
  // Brings the host in front and handles its pending paints before any pixel is read.
  SetForegroundWindow(host_);
  testwin::PumpPending();
  const std::vector<long> rows = Rows();
  RECT client;
  GetClientRect(g_browser.list, &client);
  // The sampling column sits 4 pixels inside the right edge, where every row shows only its
  // background colour.
  const int h = RowHeight(), x = client.right - 4;  // right of every text
  for (int row : {3, 5}) {
    const LPARAM at = MAKELPARAM(client.right / 2, row * h + h / 2);
    PostMessageA(g_browser.list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(g_browser.list, WM_LBUTTONUP, 0, at);
    // The clicks are posted, so the caret changes only once the queue is pumped; this waits for
    // it.
    testwin::PumpUntil([row] { return VlbCommand(g_browser.list, kVlbCaret, 0, 0) == row; });
    // Paints the update before the pixels are read.
    UpdateWindow(g_browser.list);
    EXPECT_EQ(VlbCommand(g_browser.list, kVlbCaret, 0, 0), row);
    EXPECT_EQ(VlbCommand(g_browser.list, kVlbSelectedCount, 0, 0), 1);
    EXPECT_TRUE(VlbStateOf(g_browser.list)->table[row] & kVlbSelectedBit) << "row " << row << " is not marked selected";
    EXPECT_EQ(g_browser.currentMessage, rows[row]);
    EXPECT_EQ(ListPixel(x, row * h + h / 2), GetSysColor(COLOR_HIGHLIGHT))
        << "row " << row << " is not painted selected";
    for (int other : {0, 4, 6})
      EXPECT_EQ(ListPixel(x, other * h + h / 2), GetSysColor(COLOR_WINDOW))
          << "row " << other << " after a click on " << row;
  }
  // Creates the directory the screenshot is written to.
  CreateDirectoryA("screenshots", nullptr);
  EXPECT_TRUE(browsertest::SaveScreenArea(host_, "thread_list_click.png"));
}

TEST_F(ThreadListTest, ThreadSummaryAndSelectionWalk) {
  Open(kNews, "news.log", kThreads, kOrderRootsOnly);
  for (int i = 0; i < LogCva.Count(); ++i) {
    auto* rec = static_cast<MsgIndexRec*>(LogCva.At(i));
    // Message 2 is in message 3's thread (1, 2, 3, 6, 5), so that thread reports some kept.
    // Messages 4 and 8 make up the whole of the thread of 4, so both deleted bits are set.
    if (rec->number == 2) rec->flags |= kMsgKeep;
    if (rec->number == 4 || rec->number == 8) rec->flags |= kMsgMarkedForDeletion;
  }
  EXPECT_EQ(kSummarySomeKept, ThreadSummary(3));
  EXPECT_EQ(kSummaryAllDeleted | kSummarySomeDeleted, ThreadSummary(8));

  // Static so that the captureless callback passed to ApplyToSelection can reach it.
  static std::vector<long> visited;
  visited.clear();
  // Selects row 0 (message 1); the Control click then adds row 2 (message 7) in the roots-only
  // list.
  VlbCommand(g_browser.list, kVlbSelectRow, 0, 0);
  SendMessageA(g_browser.list, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(5, 2 * RowHeight() + 2));
  SendMessageA(g_browser.list, WM_LBUTTONUP, 0, 0);
  int count = ApplyToSelection(
      [](bool, int slot, int) { visited.push_back(static_cast<MsgIndexRec*>(LogCva.At(slot))->number); }, true);
  // Two selected rows, each a collapsed root, are visited as their full threads: 1, 2, 3, 6, 5 and
  // then 7, 10.
  EXPECT_EQ(2, count);
  EXPECT_EQ((std::vector<long>{1, 2, 3, 6, 5, 7, 10}), visited) << "collapsed roots stand for their threads";
}

TEST_F(ThreadListTest, RowCacheEvictsThe401stAndScrambledRowsReadRight) {
  std::vector<Msg> many;
  for (long i = 1; i <= 450; ++i) many.push_back({i, 0, "ann@x.org", "Many"});
  Open(kChat, "chat.log", many, kOrderThreads, true);
  char row[sizeof(ThreadRecord)];
  // Later counts are taken relative to this baseline, since opening the folder may already have
  // read the file.
  long reads = ThreadFileReads();
  // Fills every cache slot, each node read once from the file.
  for (int node = 0; node < kRowCacheRows; ++node) BuildThreadRow(row, node);
  EXPECT_EQ(reads + kRowCacheRows, ThreadFileReads());
  EXPECT_EQ(0, RowCacheSlotOf(0));
  BuildThreadRow(row, 0);
  EXPECT_EQ(reads + kRowCacheRows, ThreadFileReads()) << "a cached row is not read again";
  // The cache is full, so this node takes node 0's slot. Asking for node 0 again then costs a
  // second read, which gives the +2 below.
  BuildThreadRow(row, kRowCacheRows);  // the 401st takes the first row
  EXPECT_EQ(-1, RowCacheSlotOf(0));
  BuildThreadRow(row, 0);
  EXPECT_EQ(reads + kRowCacheRows + 2, ThreadFileReads());
  auto* record = reinterpret_cast<ThreadRecord*>(row);
  // The chat folder is scrambled, so this checks the cached record was unscrambled.
  EXPECT_STREQ("ann@x.org", record->author) << "the scrambled folder's record is turned back";
}

// Records read one after another skip the seek; any other order seeks. Each
// row must get its own record whichever way the rows are asked for.
TEST_F(ThreadListTest, RowsReadTheirOwnRecordsInAnyOrder) {
  std::vector<Msg> messages;
  // The authors are all built before any Msg points into them, so their c_str pointers stay valid
  // while messages is in use.
  std::vector<std::string> authors;
  for (long i = 1; i <= 24; ++i) authors.push_back("poster" + std::to_string(i) + "@x.org");
  for (long i = 1; i <= 24; ++i) messages.push_back({i, 0, authors[i - 1].c_str(), "Flat"});
  struct Case {
    const char* name;
    std::vector<int> nodes;
  } cases[] = {
      {"forward", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
      {"backward", {23, 22, 21, 20, 3, 2, 1, 0}},
      {"runs with jumps", {5, 6, 7, 0, 1, 2, 20, 21, 22, 23, 8, 9}},
      {"the last, then from the start", {23, 0, 1, 2}},
      {"on from where the last reading stopped, in a file opened anew", {3, 4, 0}},
  };
  for (bool scrambled : {false, true}) {
    Open(scrambled ? kChat : kNews, scrambled ? "chat.log" : "news.log", messages, kOrderChronological, scrambled);
    for (const Case& c : cases) {
      // Each case starts from an empty row cache and a fresh read position.
      Reopen(kOrderChronological);  // an empty row cache: every row below is read from the file
      for (int node : c.nodes) {
        ThreadRecord record;
        BuildThreadRow(reinterpret_cast<char*>(&record), node);
        SynNode n;
        ASSERT_TRUE(ReadSynNode(node, &n));
        // Compares by the node's message number, so a record read at the wrong offset shows up as
        // the wrong author.
        EXPECT_STREQ(authors[n.number - 1].c_str(), record.author) << c.name << ", node " << node;
      }
    }
  }
}

// A thread file from another program or version: every record's author and
// subject fill their fields (25 and 100 characters, no terminator), in a
// plain and in a scrambled folder. Each row reads them whole, and shows them
// whole.
TEST_F(ThreadListTest, FullAuthorAndSubjectFieldsAreReadWhole) {
  // 25 and 100 characters, each ending in 'Z' so that a lost last character is seen; together they
  // make exactly one ThreadRecord.
  const std::string author = std::string(24, 'a') + "Z", subject = std::string(99, 's') + "Z";
  const std::string full = author + subject;
  ASSERT_EQ(sizeof(ThreadRecord), full.size());
  for (bool scrambled : {false, true}) {
    Open(scrambled ? kChat : kNews, scrambled ? "chat.log" : "news.log",
         {{1, 0, "ann@x.org", "One"}, {2, 1, "bob@x.org", "Re: One"}, {3, 0, "cy@x.org", "Two"}}, kOrderChronological,
         scrambled);
    ReleaseThreadOrder();  // the thread file is closed while another program writes it
    const std::string thr = Path(scrambled ? "chat.thr" : "news.thr");
    const std::string record = scrambled ? Scrambled(full) : full;
    const std::string old = ReadWholeFile(thr);
    // The order wrote one record per message, so three messages make a file of three records.
    ASSERT_EQ(3 * sizeof(ThreadRecord), old.size()) << thr;
    ASSERT_TRUE(WriteWholeFile(thr, record + record + record));
    Reopen(kOrderChronological);
    for (int node = 0; node < 3; ++node) {
      ThreadRecord row;
      BuildThreadRow(reinterpret_cast<char*>(&row), node);
      // Compared with the field's full size, because the fields hold no terminator.
      EXPECT_EQ(author, std::string(row.author, sizeof row.author)) << scrambled << " node " << node;
      EXPECT_EQ(subject, std::string(row.subject, sizeof row.subject)) << scrambled << " node " << node;
      char shownAuthor[kShownAuthorSize], shownSubject[kShownSubjectSize];
      ShownAuthor(row, AuthorRulesOf(g_topic.openName, false, false, !scrambled), shownAuthor, sizeof shownAuthor);
      ShownSubject(row, shownSubject, sizeof shownSubject);
      // The shown buffers must hold the whole text and a terminator, so the string comparison sees
      // all 25 and 100 characters.
      EXPECT_EQ(author, shownAuthor);
      EXPECT_EQ(subject, shownSubject);
    }
    // Painting the rows reads nothing past the records.
    RedrawWindow(g_browser.list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
}

// A row refreshed for one message takes its author and subject from the
// message's own header and text, not from a thread file that lags behind the
// log: the same record the index walk made, in a plain and a scrambled folder.
TEST_F(ThreadListTest, ARefreshedRowTakesItsTextFromTheMessageHeader) {
  const std::string stale = std::string("stale@x.org") + std::string(14, '\0') + "Stale" + std::string(95, '\0');
  ASSERT_EQ(sizeof(ThreadRecord), stale.size());
  for (bool scrambled : {false, true}) {
    Open(scrambled ? kChat : kNews, scrambled ? "chat.log" : "news.log",
         {{1, 0, "ann@x.org", "One"}, {2, 1, "bob@x.org", "Re: One"}, {3, 0, "cy@x.org", "Two"}}, kOrderChronological,
         scrambled);
    ReleaseThreadOrder();
    const std::string thr = Path(scrambled ? "chat.thr" : "news.thr");
    // The file as the index walk wrote it, before it is overwritten; message k's record starts at
    // (k - 1) * sizeof(ThreadRecord).
    const std::string walked = ReadWholeFile(thr);
    ASSERT_EQ(3 * sizeof(ThreadRecord), walked.size()) << thr;
    const std::string record = scrambled ? Scrambled(stale) : stale;
    ASSERT_TRUE(WriteWholeFile(thr, record + record + record));
    Reopen(kOrderChronological);
    for (int node = 0; node < 3; ++node) {
      SynNode n;
      ASSERT_TRUE(ReadSynNode(node, &n));
      ThreadRecord row;
      BuildThreadRow(reinterpret_cast<char*>(&row), node);
      // Before the refresh the row still shows the stale file's author.
      EXPECT_STREQ("stale@x.org", row.author) << "the thread file's text before the refresh";
      RefreshThreadRow(n.number);
      BuildThreadRow(reinterpret_cast<char*>(&row), node);
      ThreadRecord expected;
      std::memcpy(&expected, walked.data() + (n.number - 1) * sizeof(ThreadRecord), sizeof expected);
      // The walked file is stored scrambled for the chat folder, so the expected record is turned
      // back before it is compared.
      if (scrambled) UnscrambleThreadRecord(&expected);
      EXPECT_STREQ(expected.author, row.author) << scrambled << " message " << n.number;
      EXPECT_STREQ(expected.subject, row.subject) << scrambled << " message " << n.number;
      EXPECT_NE(std::string("stale@x.org"), row.author);
    }
  }
}

TEST_F(ThreadListTest, MissingNumbersShowTheDatabaseErrorFourTimesARun) {
  // Message 3 is missing between 1 and 4.
  Open(kNews, "news.log", {{1, 0, "a@x", "One"}, {2, 0, "b@x", "Two"}, {4, 0, "c@x", "Four"}}, kOrderThreads);
  // All six lookups fail, but only four error boxes are recorded.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(-1, SynNodeOfMessage(3));
  EXPECT_EQ(-1, SynNodeOfMessage(5)) << "above the last number: no error";
  ASSERT_EQ(4u, Recorded().boxes.size());
  EXPECT_NE(std::string::npos,
            Recorded().boxes[0].find("error in your message database in folder 'net:comp.test/all'"));
  // Message 4 is the third node, since 3 has none.
  EXPECT_EQ(2, SynNodeOfMessage(4));
}

// The tree lines of the rows from `first` on as the list shows them, one
// word a row: per level, '|' for a line through the row, '`' for one that
// stops at its middle, '.' for none.
std::string TreeLines(int first, int last) {
  HDC dc = GetDC(g_browser.list);
  HGDIOBJ old = SelectObject(dc, g_browser.threadFont);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  // The same level width as the painter's: the average character width, at least 8 pixels.
  const int unit = tm.tmAveCharWidth < 8 ? 8 : tm.tmAveCharWidth;
  // The tree starts at g_user.threadNumber, or at 64 when that is 0.
  const int numberX = g_user.threadNumber ? static_cast<int>(g_user.threadNumber) : 64;
  const int h = VlbStateOf(g_browser.list)->rowHeight, top = VlbStateOf(g_browser.list)->top;
  const COLORREF line = GetSysColor(COLOR_GRAYTEXT);
  std::string out;
  for (int row = first; row <= last; ++row) {
    const int y = (row - top) * h;
    for (int level = 1; level <= 3; ++level) {
      const int x = numberX + (level - 1) * unit + unit / 2;
      // Samples one pixel below the top and two above the bottom of the row, in the middle of the
      // level's column. Each row adds three characters and a space, which is why callers step
      // through the text 4 characters at a time.
      const bool upper = GetPixel(dc, x, y + 1) == line, lower = GetPixel(dc, x, y + h - 2) == line;
      out += upper && lower ? '|' : upper ? '`' : '.';
    }
    out += ' ';
  }
  ReleaseDC(g_browser.list, dc);
  return out;
}

// The lines of a row depend on the messages after it, far past the rows on
// view; each way a paint can begin must show the same lines.
TEST_F(ThreadListTest, TreeLinesAreTheSameHoweverThePaintBegins) {
  const std::vector<Msg> messages = {
      {1, 0, "ann@x.org", "Tree"},     {2, 1, "bob@x.org", "Re: Tree"}, {3, 2, "cy@x.org", "Re: Tree"},
      {4, 3, "dee@x.org", "Re: Tree"}, {5, 2, "eve@x.org", "Re: Tree"}, {6, 1, "fay@x.org", "Re: Tree"},
      {7, 5, "gus@x.org", "Re: Tree"}, {8, 0, "hal@x.org", "Other"},
  };
  Open(kNews, "news.log", messages, kOrderThreads);
  // Depth first: 3's branch (3, 4) comes before 5's (5, 7), and 6, the second reply to 1, comes
  // after all of them.
  ASSERT_EQ((std::vector<long>{1, 2, 3, 4, 5, 7, 6, 8}), Rows());
  SetForegroundWindow(host_);
  testwin::PumpPending();
  // Rows 1 to 6: messages 2, 3, 4, 5, 7 and 6. Message 4 has no later
  // sibling though 7 is at its level further down.
  const std::string expected = "|.. ||. ||` |`. |.` `.. ";
  const int h = RowHeight();
  struct Case {
    const char* how;
    int top;
    std::vector<int> rows;  // repainted one at a time, in this order; empty: all at once
  } cases[] = {
      {"all rows at once", 0, {}},
      {"each row alone, from the bottom", 0, {6, 5, 4, 3, 2, 1}},
      {"each row alone, from the top", 0, {1, 2, 3, 4, 5, 6}},
      {"scrolled to the middle of the thread", 3, {}},
  };
  for (const Case& c : cases) {
    VlbCommand(g_browser.list, kVlbSetTopRow, 0, c.top);
    // Paints the whole list first; the rows of a case are then invalidated one by one, so each is
    // painted alone.
    InvalidateRect(g_browser.list, nullptr, FALSE);
    UpdateWindow(g_browser.list);
    for (int row : c.rows) {
      // 400 pixels wide covers the tree columns at every level that is checked.
      RECT r = {0, (row - c.top) * h, 400, (row - c.top + 1) * h};
      InvalidateRect(g_browser.list, &r, FALSE);
      UpdateWindow(g_browser.list);
    }
    // Row 0, the root, draws no lines, so comparison starts at row 1 or at the top row. With top
    // 3, it starts at offset 8, "||` |`. |.` `.. ".
    const int first = c.top > 1 ? c.top : 1;
    EXPECT_EQ(expected.substr(static_cast<size_t>(first - 1) * 4), TreeLines(first, 6)) << c.how;
  }
}

// The icons are the program's named bitmaps: magenta turns into the row's
// background (the thread colour, or the current row's), the picture keeps
// its colours, stretched to two average characters by the row's height.
TEST_F(ThreadListTest, StateIconsComeFromTheNamedBitmapsOnTheRowsBackground) {
  for (const char* name : {"folder", "openfold", "down", "header", "unread", "keep", "pdelete", "mark", "ghost",
                           "withdraw", "unreadt", "filedown", "keept", "deletet", "keepdelt", "download", "readlock",
                           "readlockt"})
    EXPECT_TRUE(FindResourceA(GetModuleHandleA(nullptr), name, MAKEINTRESOURCEA(2))) << name;
  const COLORREF backgrounds[2] = {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_HIGHLIGHT)};
  HDC screen = GetDC(nullptr);
  for (int selected = 0; selected < 2; ++selected) {
    HBITMAP icon = StateIconBitmap(kIconUnread, selected != 0);
    ASSERT_TRUE(icon);
    BITMAP info = {};
    GetObjectA(icon, sizeof info, &info);
    EXPECT_GE(info.bmWidth, 16);
    BITMAPINFO bits = {};
    bits.bmiHeader.biSize = sizeof bits.bmiHeader;
    bits.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks for a top-down DIB, so pixel (x, y) sits at y * width + x.
    bits.bmiHeader.biHeight = -info.bmHeight;
    bits.bmiHeader.biPlanes = 1;
    bits.bmiHeader.biBitCount = 32;
    std::vector<RGBQUAD> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    ASSERT_TRUE(GetDIBits(screen, icon, 0, info.bmHeight, pixels.data(), &bits, DIB_RGB_COLORS));
    auto at = [&](int x, int y) {
      const RGBQUAD& p = pixels[static_cast<size_t>(y) * info.bmWidth + x];
      return RGB(p.rgbRed, p.rgbGreen, p.rgbBlue);
    };
    // selected indexes backgrounds: 0 for the window colour, 1 for the highlight.
    EXPECT_EQ(backgrounds[selected], at(0, 0)) << "magenta corner, selected " << selected;
    EXPECT_EQ(RGB(0, 160, 0), at(info.bmWidth / 2, info.bmHeight / 2)) << "the green dot, selected " << selected;
  }
  ReleaseDC(nullptr, screen);
}

TEST_F(ThreadListTest, PaintsTreeLinesIconsAndText) {
  std::vector<Msg> messages = kThreads;
  // Adds a thirteenth message, a reply to 6, so the first thread goes four levels deep.
  messages.push_back({13, 6, "!kim@x.org", "Re: Welcome"});
  Open(kNews, "news.log", messages, kOrderThreads);
  Read({1, 2, 4});
  for (int i = 0; i < LogCva.Count(); ++i) {
    auto* rec = static_cast<MsgIndexRec*>(LogCva.At(i));
    if (rec->number == 5) rec->flags |= kMsgKeep;
    if (rec->number == 8) rec->flags |= kMsgMarkedForDeletion;
  }
  // Sets three digits for the number field in this screenshot.
  g_browser.numberDigits = 3;
  SelectMessage(3, kNews, 0);
  VlbCommand(g_browser.list, kVlbSelectedCount, 0, 0);
  // In threaded order with 13 after 6, row 9 holds message 10, a reply in the thread of 7, and
  // double-clicking a reply collapses its thread to the root.
  DoubleClick(9);  // collapse the third thread: it shows the folder icon
  SetFocus(g_browser.list);
  CreateDirectoryA("screenshots", nullptr);
  EXPECT_TRUE(browsertest::SaveScreenArea(host_, "thread_list.png"));
}

}  // namespace
