/*
 * Tests the join helpers: count parsing, how a typed name becomes a folder name, which names can
 * be joined, and what JoinUnlisted and JoinSelected change. Their effects show in the selection
 * file, the shared subscribe lists and the queued actions. The fixture swaps the appendAction hook
 * for one that records each action as text. After each test it restores the default hooks and
 * empties both global lists, so no state carries into the next test.
 */
#include "subscribe/join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {
// The appendAction hook set in SetUp records here; SetUp clears it for each test.
std::vector<std::string> s_queued;

class JoinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_queued.clear();
    g_subscribeFileHooks = kDefaultSubscribeFileHooks;
    g_subscribeChangeHooks = kDefaultSubscribeChangeHooks;
    g_subscribeChangeHooks.appendAction = [](const char* service, const char* title, int, const char* command,
                                             const char* a1, const char* a2, const char* a3, const char* a4) {
      std::string text = std::string(service) + " " + title + " " + command;
      // Null arguments are skipped, so "[]" shows an empty string that was passed, as in "[chat]
      // [nick] [] [7]".
      for (const char* a : {a1, a2, a3, a4})
        if (a) text += std::string(" [") + a + "]";
      s_queued.push_back(text);
      return true;
    };
  }
  void TearDown() override {
    g_subscribeChangeHooks = kDefaultSubscribeChangeHooks;
    g_subscribeFileHooks = kDefaultSubscribeFileHooks;
    g_subscribeList.SetSize(0);
    g_subscribeSelConf.SetSize(0);
  }
  SubscribeContext Context(const char* chooser) {
    SubscribeContext c;
    c.kind = SubscribeKindOf(chooser);
    c.serviceDir = dir.path();
    c.selectionPath = dir.Path("forums.sel");
    c.userId = "me";
    return c;
  }
  // Each test gets a fresh temporary directory, which Context uses as the service directory.
  testfs::TempDir dir{"join"};
};

TEST(JoinFieldsTest, CountsNamesAndWhatCanBeJoined) {
  EXPECT_EQ(ReadCount("50", 100), 50);
  // Empty or non-numeric text gives the default; "0" is kept; "99999999999" gives the default.
  EXPECT_EQ(ReadCount("", 100), 100);
  EXPECT_EQ(ReadCount("many", 5), 5);
  EXPECT_EQ(ReadCount("0", 100), 0);
  EXPECT_EQ(ReadCount("99999999999", 100), 100);
  const struct {
    const char *chooser, *typed, *name;
  } names[] = {
      {"quorl (Conferences)", " conf/topic ", "conf/topic"},
      {"dvn (Forums)", "dvn:Chat/S1_General", "chat"},
      {"net (Newsgroups)", "alt.test/extra", "alt.test"},
      {"quorl (Newsgroups)", "comp.a/b", "comp.a"},
  };
  // Surrounding spaces are trimmed. dvn keeps only the lowercased forum, and newsgroup kinds drop
  // anything after '/'.
  for (const auto& n : names) EXPECT_EQ(JoinName(SubscribeKindOf(n.chooser), n.typed), n.name) << n.typed;
  EXPECT_TRUE(IsJoinableName("alt.test"));
  for (const std::string& bad :
       {std::string(), std::string("alt test"), std::string("alt\ttest"), std::string(101, 'a')})
    EXPECT_FALSE(IsJoinableName(bad)) << bad;
}

TEST_F(JoinTest, NetJoinWithTheWindowClosedReplacesTheGroupsLine) {
  // The join matches "ALT.TEST" case-insensitively and rewrites its line as "alt.test -000000050
  // f": 50 last messages become a negative ten-digit pointer.
  dir.Write("confs.sel", "alt.other 0000000000 f\nALT.TEST 0000000000 h\n");
  JoinChoice choice;
  choice.lastMessages = true;
  choice.messages = 50;
  EXPECT_EQ(JoinUnlisted(Context("net (Newsgroups)"), "alt.test", choice, false, nullptr), JoinResult::Joined);
  EXPECT_EQ(dir.Read("confs.sel"), "alt.other 0000000000 f\nalt.test -000000050 f\n");
  EXPECT_EQ(JoinUnlisted(Context("net (Newsgroups)"), "alt bad", choice, false, nullptr), JoinResult::BadName);

  // An open that reports busy makes the join NotRecorded and leaves the file unchanged.
  g_subscribeFileHooks.openRead = [](const char*, bool* busy) -> FILE* {
    *busy = true;
    return nullptr;
  };
  EXPECT_EQ(JoinUnlisted(Context("net (Newsgroups)"), "alt.more", choice, false, nullptr), JoinResult::NotRecorded);
  EXPECT_EQ(dir.Read("confs.sel"), "alt.other 0000000000 f\nalt.test -000000050 f\n");
}

TEST_F(JoinTest, NetJoinWithTheWindowOpenGoesIntoItsList) {
  JoinChoice choice;
  choice.full = false;
  bool changed = false;
  // With the window open, the entry goes into g_subscribeList with state 2. Its pointer is 0
  // because no last count was chosen, and no selection file is written.
  EXPECT_EQ(JoinUnlisted(Context("net (Newsgroups)"), "alt.new", choice, true, &changed), JoinResult::Joined);
  EXPECT_TRUE(changed);
  ASSERT_EQ(g_subscribeList.Count(), 1);
  auto* e = static_cast<SubscribeEntry*>(g_subscribeList.At(0));
  EXPECT_EQ(+e->state, 2);
  EXPECT_EQ(+e->pointer, 0);
  EXPECT_FALSE(dir.Exists("confs.sel"));
}

TEST_F(JoinTest, DravenetUnlistedJoinQueuesAndWritesThePlaceholderAtOnce) {
  JoinChoice choice;
  choice.handle = "nick";
  choice.lastDays = true;
  choice.days = 7;
  // An unlisted forum queues a JoinForum action with forum, handle and day count. At the same time
  // it writes chat.nam, a DownMessages entry in confs.clt, and a forums.sel of 25 lines.
  EXPECT_EQ(JoinUnlisted(Context("dvn (Forums)"), "dvn:Chat/x", choice, false, nullptr), JoinResult::Joined);
  EXPECT_EQ(s_queued, (std::vector<std::string>{"dvn Join forum JoinForum [chat] [nick] [] [7]"}));
  EXPECT_TRUE(dir.Exists("chat.nam"));
  EXPECT_NE(dir.Read("confs.clt").find("DownMessages\nchat\n 0 1 2"), std::string::npos);
  const std::string sel = dir.Read("forums.sel");
  EXPECT_EQ(std::count(sel.begin(), sel.end(), '\n'), 25);
}

TEST_F(JoinTest, SelectedEntriesTakeTheCountTheirServiceExpects) {
  for (const char* name : {"a", "b"}) {
    SubscribeEntry e = {};
    std::strcpy(e.name, name);
    g_subscribeList.InsertSorted(&e);
  }
  JoinChoice choice;
  choice.lastMessages = true;
  choice.messages = 50;
  JoinSelected(Context("quorl (Conferences)"), {0}, choice);
  JoinSelected(Context("net (Newsgroups)"), {1}, choice);
  // A conference not joined before counts back from the end.
  EXPECT_EQ(+static_cast<SubscribeEntry*>(g_subscribeList.At(0))->pointer, -50);
  choice.lastMessages = false;
  JoinSelected(Context("quorl (Conferences)"), {0}, choice);
  EXPECT_EQ(+static_cast<SubscribeEntry*>(g_subscribeList.At(0))->pointer, 0);
  // One already joined takes the plain count, or -1 when none is chosen.
  static_cast<SubscribeEntry*>(g_subscribeList.At(0))->savedState = 3;
  JoinSelected(Context("quorl (Conferences)"), {0}, choice);
  EXPECT_EQ(+static_cast<SubscribeEntry*>(g_subscribeList.At(0))->pointer, -1);
  choice.lastMessages = true;
  // An already joined conference with a last count of 50 gets a pointer of +50, while the new
  // newsgroup "b" got -50 and state 3.
  JoinSelected(Context("quorl (Conferences)"), {0}, choice);
  EXPECT_EQ(+static_cast<SubscribeEntry*>(g_subscribeList.At(0))->pointer, 50);
  EXPECT_EQ(+static_cast<SubscribeEntry*>(g_subscribeList.At(1))->pointer, -50);
  EXPECT_EQ(+static_cast<SubscribeEntry*>(g_subscribeList.At(1))->state, 3);

  // A forum joined twice keeps one entry per section.
  JoinSelected(Context("dvn (Forums)"), {0}, choice);
  // The second join of the same forum adds no sections, so the count stays at 25.
  JoinSelected(Context("dvn (Forums)"), {0}, choice);
  EXPECT_EQ(g_subscribeSelConf.Count(), 25);
}

// A join on newsgroups already subscribed changes how they are collected and
// keeps where their collection stands; a new one starts where the join says.
TEST_F(JoinTest, ANetJoinKeepsThePointerOfANewsgroupAlreadySubscribed) {
  struct {
    const char* name;
    int32_t savedState, pointer;
    bool lastMessages;
    int32_t wantPointer;
  } cases[] = {
      {"held.all", 3, 0, true, 0},              // subscribed for everything: stays so
      {"held.mark", 2, -200, false, -200},      // a pointer of its own: kept
      {"held.moved", 3, 123456, true, 123456},  // moved on by connections: kept
      {"new.all", 0, 0, false, 0},
      {"new.last", 0, 0, true, -50},
  };
  for (const auto& c : cases) {
    SubscribeEntry e = {};
    std::strcpy(e.name, c.name);
    // Setting savedState and state together makes each entry look already subscribed.
    e.savedState = e.state = c.savedState;
    e.pointer = c.pointer;
    g_subscribeList.InsertSorted(&e);
  }
  for (const auto& c : cases) {
    JoinChoice choice;
    choice.full = false;
    choice.lastMessages = c.lastMessages;
    choice.messages = 50;
    SubscribeEntry key = {};
    std::strcpy(key.name, c.name);
    // InsertSorted decides each entry's place, so the index is looked up with Find.
    const int at = g_subscribeList.Find(&key);
    ASSERT_GE(at, 0) << c.name;
    JoinSelected(Context("net (Newsgroups)"), {at}, choice);
    const auto* e = static_cast<SubscribeEntry*>(g_subscribeList.At(at));
    EXPECT_EQ(+e->pointer, c.wantPointer) << c.name;
    // Every join leaves the newsgroup in state 2, whatever pointer it keeps.
    EXPECT_EQ(+e->state, 2) << c.name;
  }
}
}  // namespace
