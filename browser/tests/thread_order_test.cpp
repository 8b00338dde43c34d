/*
 * Tests for the thread ordering that turns the message index in LogCva into Synopsis nodes, for
 * the chronological order, and for the thread walk with its flag and unread helpers. Index() fills
 * LogCva, Scan() or ScanThreadOrder() builds the nodes through the Services() callbacks, and
 * Display() reads them back by following each thread's next ring and the nextRoot chain. The
 * callbacks read the global vectors and counters below, which SetUp() clears, so each test sets
 * them after SetUp and before it scans. Nodes are numbered by index slot, not by display order.
 */
#include "browser/thread_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/virtual_array.h"
#include "msgbase/conf_list.h"

namespace {

// Every debugLog text in call order; tests compare the whole sequence, so any added trace line
// changes the expectation.
std::vector<std::string> g_log;
int g_diskFull = 0;
// Thread root numbers that isIgnored reports and numbers that inCurrentSet reports; tests fill
// them before scanning.
std::vector<long> g_ignoredRoots;
std::vector<long> g_bookmarked;

ThreadOrderServices Services() {
  ThreadOrderServices s;
  // Only messages 13 and 14 get a nonzero kind; the involvement test expects 13 to come out with
  // kSynReplyQueued and 14 with kSynCancelQueued.
  s.ghostKind = [](long number) { return number == 13 ? 2 : number == 14 ? 1 : 0; };
  s.inCurrentSet = [](long number) {
    for (long b : g_bookmarked)
      if (b == number) return true;
    return false;
  };
  s.isIgnored = [](long number) {
    for (long r : g_ignoredRoots)
      if (r == number) return true;
    return false;
  };
  // Climbs commentTo links through LogCva until a parent of 0 or less, or a number with no record
  // (parent stays 0); the guard of 100 ends a loop of parents at whatever number it reached.
  s.threadRoot = [](long number) {
    // Follows the parents as the headers would.
    for (int guard = 0; guard < 100; ++guard) {
      long parent = 0;
      // A linear search, so if a number appears twice the last record's parent wins.
      for (int i = 0; i < LogCva.Count(); ++i) {
        auto* r = static_cast<MsgIndexRec*>(LogCva.At(i));
        if (r->number == number) parent = r->commentTo;
      }
      if (parent <= 0) return number;
      number = parent;
    }
    return number;
  };
  s.authorFlags = [](int) -> uint16_t { return 0; };
  s.debugLog = [](const char* text) { g_log.push_back(text); };
  s.diskFull = [] { ++g_diskFull; };
  return s;
}

// Field order matches MsgIndexRec, which Index() builds by aggregate initialisation.
struct Msg {
  int32_t number, commentTo;
  uint16_t flags;
};

class ThreadOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogCva.SetSize(0);
    Synopsis.SetSize(0);
    g_log.clear();
    g_diskFull = 0;
    g_ignoredRoots.clear();
    g_bookmarked.clear();
  }
  void TearDown() override {
    LogCva.SetSize(0);
    Synopsis.SetSize(0);
  }
  // Replaces the whole index; a message's slot is its position in the vector.
  void Index(const std::vector<Msg>& messages) {
    LogCva.SetSize(0);
    for (const Msg& m : messages) {
      MsgIndexRec r{m.number, m.commentTo, m.flags};
      LogCva.Append(&r);
    }
  }
  // A failed read fails the test and hands back a zeroed node.
  SynNode Node(int i) {
    SynNode n{};
    EXPECT_TRUE(ReadSynNode(i, &n));
    return n;
  }
  uint16_t Flags(int slot) { return static_cast<MsgIndexRec*>(LogCva.At(slot))->flags; }
  // Every node in display order, "level:number", threads in root order.
  std::string Display() {
    std::string out;
    if (Synopsis.Count() == 0) return out;
    // Node 0 is taken as the first root; a root's thread ends when next comes back to it, and a
    // nextRoot of 0 ends the roots. The shared guard caps all steps at 1000 so a ring that never
    // closes cannot hang the test.
    int root = 0;
    int guard = 0;
    do {
      int node = root;
      do {
        SynNode n = Node(node);
        out += (out.empty() ? "" : " ") + std::to_string(n.level) + ":" + std::to_string(n.number);
        node = n.next;
      } while (node != root && ++guard < 1000);
      root = Node(root).nextRoot;
    } while (root != 0 && ++guard < 1000);
    return out;
  }
  // Starts the scan at the first slot the mask leaves shown; kept asks to reuse the stored order.
  int Scan(uint16_t mask = 0, bool kept = false) {
    FirstShown f = FindFirstShown(mask);
    return ScanThreadOrder(Services(), f.slot, mask, kept);
  }
};

TEST_F(ThreadOrderTest, ThreadsAsTheEdgeCasesSay) {
  struct Case {
    const char* name;
    std::vector<Msg> index;
    uint16_t mask;
    std::string display;
  } cases[] = {
      {"two replies to one message: the second after all replies to the first",
       {{10, 0, 0}, {11, 10, 0}, {12, 10, 0}, {13, 11, 0}, {14, 0, 0}, {15, 13, 0}},
       0,
       "0:10 1:11 2:13 3:15 1:12 0:14"},
      {"a reply whose parent is older than the first shown message is a root",
       {{10, 0, kMsgRead}, {11, 10, 0}, {12, 11, 0}},
       kMsgRead,
       "0:11 1:12"},
      {"a reply to a hidden (read) parent is a root; read messages get no node and stay read",
       {{10, 0, 0}, {11, 10, kMsgRead}, {12, 11, 0}, {13, 10, 0}},
       kMsgRead,
       "0:10 1:13 0:12"},
      {"a reply to a deleted parent with Hide Deleted is a root",
       {{10, 0, 0}, {11, 10, kMsgMarkedForDeletion}, {12, 11, 0}},
       kMsgMarkedForDeletion,
       "0:10 0:12"},
      {"every message hidden: the first message starts the order all the same",
       {{10, 0, kMsgRead}, {11, 10, kMsgRead}},
       kMsgRead,
       "0:10"},
      {"a reply to a missing message is a root", {{10, 0, 0}, {12, 11, 0}}, 0, "0:10 0:12"},
      {"a message commenting on itself is a root", {{10, 0, 0}, {11, 11, 0}}, 0, "0:10 0:11"},
  };
  for (const Case& c : cases) {
    Synopsis.SetSize(0);
    Index(c.index);
    ASSERT_EQ(1, Scan(c.mask)) << c.name;
    EXPECT_EQ(c.display, Display()) << c.name;
    // After the first shown message a hidden one is marked read; the others
    // keep their flags.
    const int first = FindFirstShown(c.mask).slot;
    for (size_t i = 0; i < c.index.size(); ++i) {
      // Only slots after the first shown one are marked read; for "a reply to a deleted parent",
      // slot 1 carries kMsgMarkedForDeletion and ends with that flag plus kMsgRead, while slot 0
      // of "older than the first shown" keeps its read flag unchanged.
      const bool hidden = static_cast<int>(i) > first && (c.index[i].flags & c.mask);
      EXPECT_EQ(c.index[i].flags | (hidden ? kMsgRead : 0), Flags(static_cast<int>(i))) << c.name << " #" << i;
    }
  }
}

TEST_F(ThreadOrderTest, LinksFormRingsForEveryThreadAndTheRoots) {
  Index({{1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {4, 0, 0}, {5, 1, 0}, {6, 0, 0}});
  ASSERT_EQ(1, Scan());
  // Message 5 replies to 1 but is listed after 3, the last reply under 2, because a reply follows
  // every message below its earlier sibling.
  EXPECT_EQ("0:1 1:2 2:3 1:5 0:4 0:6", Display());
  SynNode root = Node(0);
  EXPECT_EQ(4, root.previous) << "a root's previous is its thread's last node (message 5)";
  EXPECT_EQ(5, root.previousRoot) << "node 0's previous root is the last root";
  EXPECT_EQ(0, Node(5).nextRoot);
  // A freshly built node has no row cached.
  EXPECT_EQ(-1, root.rowCacheSlot);
  EXPECT_EQ(2, Node(2).level);
  EXPECT_EQ((std::vector<std::string>{"syn_scan() before thread ordering\n", "syn_scan() before mark involvement\n",
                                      "syn_scan() after mark involvement\n"}),
            g_log);
  // Message 4 is at slot 3, which is also its node number.
  EXPECT_EQ(3, findsynnode(4)) << "the Synopsis is searched by number";
}

TEST_F(ThreadOrderTest, InvolvementIgnoreGroupGhostAndBookmarkFlags) {
  Index({{10, 0, 0},
         {11, 10, 0},
         {12, 11, kMsgByUser},
         {13, 0, 0},
         {14, 13, 0},
         {15, 0, 0},
         {16, 15, kMsgByGroupMember},
         {17, 0, 0}});
  // threadRoot maps 14 to 13, so the whole thread of 13 is ignored.
  g_ignoredRoots = {13};
  g_bookmarked = {17};
  ThreadOrderServices s = Services();
  s.folderHasIgnored = true;
  s.folderHasBookmarks = true;
  FirstShown f = FindFirstShown(0);
  ASSERT_EQ(1, ScanThreadOrder(s, f.slot, 0, false));
  // Message 12 carries kMsgByUser, and every node of its thread (slots 0 to 2) is marked involved,
  // the root included.
  for (int node : {0, 1, 2}) EXPECT_TRUE(Node(node).flags & kSynInvolved) << node;
  EXPECT_FALSE(Node(3).flags & kSynInvolved);
  for (int node : {3, 4}) {
    EXPECT_TRUE(Node(node).flags & kSynIgnored) << node;
    EXPECT_EQ(kMsgRead | kMsgIgnoredInView, Flags(node)) << "an ignored thread is read";
  }
  EXPECT_EQ(kSynReplyQueued, Node(3).flags & (kSynReplyQueued | kSynCancelQueued));
  EXPECT_EQ(kSynCancelQueued, Node(4).flags & (kSynReplyQueued | kSynCancelQueued));
  for (int node : {5, 6}) EXPECT_TRUE(Node(node).flags & kSynGroup) << node;
  // A bookmarked root on its own gets exactly kSynBookmarked and nothing else.
  EXPECT_EQ(kSynBookmarked, Node(7).flags);
  EXPECT_EQ(0, Node(0).flags & kSynBookmarked);
}

TEST_F(ThreadOrderTest, ChronologicalOrdersBothWays) {
  Index({{10, 0, 0}, {11, 10, kMsgRead}, {12, 10, 0}, {13, 0, kMsgRead}});
  ThreadOrderServices s = Services();
  // Every entry is a root at level 0; the order is index order.
  ASSERT_EQ(1, BuildChronologicalOrder(s, 0, 0, false));
  EXPECT_EQ("0:10 0:11 0:12 0:13", Display());
  EXPECT_EQ(2, findsynnode(12));
  ASSERT_EQ(1, BuildChronologicalOrder(s, 0, 0, true));
  EXPECT_EQ("0:13 0:12 0:11 0:10", Display());
  // In descending order 13, 12, 11, 10, message 12 is at position 1, which the search finds only
  // if it uses the same comparison.
  EXPECT_EQ(1, findsynnode(12)) << "searched with the descending comparison";
  // With kMsgRead hidden, 13 and 11 drop out of the descending order, leaving 12 then 10.
  ASSERT_EQ(1, BuildChronologicalOrder(s, 0, kMsgRead, true));
  EXPECT_EQ("0:12 0:10", Display()) << "a hidden last entry is not shown";
  EXPECT_EQ(kMsgRead, Flags(3)) << "and keeps its flags";
  // Slot 4 equals the record count, so the build refuses with 0.
  EXPECT_EQ(0, BuildChronologicalOrder(s, 4, 0, false)) << "first slot out of range";
}

TEST_F(ThreadOrderTest, KeptSynopsisIsNotRebuiltAndALoopStopsTheMarking) {
  Index({{1, 0, 0}, {2, 1, kMsgByUser}});
  ASSERT_EQ(1, Scan());
  // A stored thread whose links never come back to the root.
  SynNode n = Node(1);
  // Node 1's next now points at itself, so walking from root 0 never returns to 0; the scan must
  // still finish.
  n.next = 1;
  WriteSynNode(1, n);
  ThreadOrderServices s = Services();
  s.localService = true;  // forces the pass on a kept order
  s.authorFlags = [](int) -> uint16_t { return 0; };
  EXPECT_EQ(1, ScanThreadOrder(s, 0, 0, true));
  EXPECT_EQ(1, Node(1).next) << "the stored order is used as it stands";
}

// A stored order reused as it stands still traces the involvement pass, as
// the trace of a fresh order does; only the ordering line is missing.
TEST_F(ThreadOrderTest, AReusedOrderStillTracesTheInvolvementPass) {
  Index({{1, 0, 0}, {2, 1, 0}, {3, 0, 0}});
  ASSERT_EQ(1, Scan());
  // Drops the first scan's trace so only the reused order's lines are compared.
  g_log.clear();
  ThreadOrderServices s = Services();
  s.folderHasIgnored = false;
  s.localService = false;
  EXPECT_EQ(1, ScanThreadOrder(s, 0, 0, true));
  EXPECT_EQ((std::vector<std::string>{"syn_scan() before mark involvement\n", "syn_scan() after mark involvement\n"}),
            g_log);
  EXPECT_EQ("0:1 1:2 0:3", Display()) << "the stored order stands";
}

TEST_F(ThreadOrderTest, OrderValuesOutsideThreeToSevenReadAsRootsOnly) {
  // Values 3 to 7 pass through unchanged; anything else becomes kOrderRootsOnly.
  for (int v : {0, 2, 8, -1}) EXPECT_EQ(kOrderRootsOnly, NormaliseMessageOrder(v));
  for (int v : {3, 4, 5, 6, 7}) EXPECT_EQ(v, NormaliseMessageOrder(v));
}

}  // namespace

// The thread walk gives the root first, then each reply below its parent in
// depth-first order, whatever message of the thread it starts from; a reply
// at slot 0 (re-threaded under a later message) is walked like any other.
TEST_F(ThreadOrderTest, TheThreadWalkGivesEveryMessageOfTheThreadOnce) {
  struct Case {
    const char* name;
    std::vector<Msg> index;
    long from;
    std::vector<long> walked;  // numbers, in the order given
  };
  const std::vector<Case> cases = {
      {"from a leaf", {{1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 2, 0}, {5, 1, 0}, {6, 3, 0}}, 4, {1, 2, 4, 5}},
      {"other thread", {{1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 2, 0}, {5, 1, 0}, {6, 3, 0}}, 3, {3, 6}},
      {"missing parent ends the climb", {{2, 1, 0}, {3, 2, 0}}, 3, {2, 3}},
      {"stand-by parent is not climbed", {{1, 0, kMsgMissing}, {2, 1, 0}, {3, 2, 0}}, 3, {2, 3}},
      {"reply at slot 0", {{1, 9, 0}, {9, 0, 0}, {10, 9, 0}}, 10, {9, 1, 10}},
      {"loop of parents", {{1, 2, 0}, {2, 1, 0}}, 1, {2, 1}},
  };
  for (const Case& c : cases) {
    Index(c.index);
    std::vector<long> walked;
    // FirstInThread gives the root's slot or -1, and NextInThread gives -1 after the last; the cap
    // of 20 stops a walk that would repeat.
    for (int slot = FirstInThread(c.from); slot >= 0 && walked.size() < 20; slot = NextInThread())
      walked.push_back(static_cast<MsgIndexRec*>(LogCva.At(slot))->number);
    EXPECT_EQ(c.walked, walked) << c.name;
  }
  Index({{1, 0, kMsgMissing}});
  // A message flagged kMsgMissing gives -1 rather than a thread.
  EXPECT_EQ(-1, FirstInThread(1)) << "a stand-by message has no thread";
  EXPECT_EQ(-1, FirstInThread(7)) << "nor a number the folder lacks";
}

// Set and clear reach every message of the thread and no other; the unread
// count takes a message locked unread as unread.
TEST_F(ThreadOrderTest, ThreadFlagsAndUnreadCountCoverTheWholeThread) {
  Index({{1, 0, kMsgKeep}, {2, 1, kMsgKeep | kMsgRead}, {3, 0, kMsgKeep}, {4, 2, kMsgRead | kMsgUnreadLock}});
  // Message 4's thread is 1, 2 and 4 at slots 0, 1 and 3, so three records are changed and message
  // 3 at slot 2 is not.
  EXPECT_EQ(3, ClearThreadFlags(4, kMsgKeep));
  EXPECT_EQ(3, SetThreadFlags(2, kMsgRead | kMsgMarkedForDeletion));
  // kMsgTransient bits are masked out, so only the persistent flags are compared.
  EXPECT_EQ(kMsgRead | kMsgMarkedForDeletion, Flags(0) & ~kMsgTransient);
  EXPECT_EQ(kMsgRead | kMsgMarkedForDeletion, Flags(1) & ~kMsgTransient);
  EXPECT_EQ(kMsgKeep, Flags(2) & ~kMsgTransient) << "another thread is left alone";
  EXPECT_EQ(kMsgRead | kMsgMarkedForDeletion | kMsgUnreadLock, Flags(3) & ~kMsgTransient);
  // After the set, every message of thread 1 is read; only message 4, with kMsgUnreadLock, still
  // counts as unread.
  EXPECT_EQ(1, CountThreadUnreadInIndex(1)) << "only the locked one";
  // Message 3 is a thread of its own whose only flag left is kMsgKeep, so it counts as one unread.
  EXPECT_EQ(1, CountThreadUnreadInIndex(3));
}

// A thread deeper than the walk's stack is still walked to its end.
TEST_F(ThreadOrderTest, AThreadDeeperThanTheStackIsWalkedWhole) {
  std::vector<Msg> chain;
  // Message n replies to n minus 1, so message 1 is the root and 700 is 699 levels below it.
  for (int32_t n = 1; n <= 700; ++n) chain.push_back({n, n - 1, 0});
  chain.push_back({701, 1, 0});  // a second reply to the root, found after the deep branch
  Index(chain);
  long walked = 0, last = 0;
  for (int slot = FirstInThread(700); slot >= 0 && walked < 2000; slot = NextInThread()) {
    ++walked;
    last = static_cast<MsgIndexRec*>(LogCva.At(slot))->number;
  }
  // All 701 messages are walked once, and 701, the second reply to the root, comes last.
  EXPECT_EQ(701, walked);
  EXPECT_EQ(701, last);
}
