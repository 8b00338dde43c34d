/*
 * Tests how changes made in the subscribe window are applied. Joins and resignations are queued as
 * actions for each service, local folders are offered for deletion, and the selection and collect
 * files are written. Section modes are set from list rows, choices are removed and list refreshes
 * are queued. SetUp replaces every change hook with a recorder: questions go to s_asked and get
 * s_answer, notices go to s_told, deletions go to s_deleted, and actions go to s_queued as one
 * string of service, title, priority, command and bracketed arguments. Only names beginning with
 * 'c' have a local folder, and s_queueWorks and s_alreadyQueued make queuing fail or report an
 * action as already present. TearDown restores the default hooks and empties both global lists.
 */
#include "subscribe/subscribe_changes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {
std::vector<std::string> s_queued;
std::vector<std::string> s_asked;
std::vector<std::string> s_told;
std::vector<std::string> s_deleted;
bool s_answer = true;
bool s_queueWorks = true;
bool s_alreadyQueued = false;

// A null argument adds nothing, while an empty string still shows as ' []'.
std::string Arg(const char* a) { return a ? std::string(" [") + a + "]" : std::string(); }

class SubscribeChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_queued.clear(), s_asked.clear(), s_told.clear(), s_deleted.clear();
    s_answer = s_queueWorks = true;
    s_alreadyQueued = false;
    g_subscribeFileHooks = kDefaultSubscribeFileHooks;
    g_subscribeChangeHooks = kDefaultSubscribeChangeHooks;
    g_subscribeChangeHooks.ask = [](const char* text) {
      s_asked.push_back(text);
      return s_answer;
    };
    g_subscribeChangeHooks.tell = [](const char* text) { s_told.push_back(text); };
    g_subscribeChangeHooks.hasLocalFolder = [](const char*, const char* name) {
      return std::strncmp(name, "c", 1) == 0;
    };
    g_subscribeChangeHooks.deleteFolders = [](const std::vector<std::string>& names) {
      s_deleted.insert(s_deleted.end(), names.begin(), names.end());
    };
    g_subscribeChangeHooks.appendAction = [](const char* service, const char* title, int priority, const char* command,
                                             const char* a1, const char* a2, const char* a3, const char* a4) {
      if (!s_queueWorks) return false;
      s_queued.push_back(std::string(service) + " " + title + " " + std::to_string(priority) + " " + command + Arg(a1) +
                         Arg(a2) + Arg(a3) + Arg(a4));
      return true;
    };
    g_subscribeChangeHooks.findScriptAction = [](const char*, const char*, const char*, const char*) {
      return s_alreadyQueued;
    };
  }
  void TearDown() override {
    g_subscribeChangeHooks = kDefaultSubscribeChangeHooks;
    g_subscribeFileHooks = kDefaultSubscribeFileHooks;
    g_subscribeList.SetSize(0);
    g_subscribeSelConf.SetSize(0);
  }
  // Entries carry a current state, a saved state and a pointer, and days is always -1.
  void Add(const std::string& name, int state, int saved, int pointer = -1) {
    SubscribeEntry e = {};
    std::strcpy(e.name, name.c_str());
    e.state = state;
    e.savedState = saved;
    e.pointer = pointer;
    e.days = -1;
    g_subscribeList.InsertSorted(&e);
  }
  void AddSection(const char* name, uint32_t flags) {
    SectionEntry s = {};
    std::strcpy(s.name, name);
    s.flags = flags;
    g_subscribeSelConf.InsertSorted(&s);
  }
  uint32_t Flags(int i) { return static_cast<SectionEntry*>(g_subscribeSelConf.At(i))->flags; }
  // The kind comes from the chooser text, for example 'quorl (Conferences)'. The service directory
  // is the temporary directory, the selection path is forums.sel in it, and the user is 'me'.
  SubscribeContext Context(const char* chooser) {
    SubscribeContext c;
    c.kind = SubscribeKindOf(chooser);
    c.serviceDir = dir.path();
    c.selectionPath = dir.Path("forums.sel");
    c.userId = "me";
    return c;
  }
  testfs::TempDir dir{"subchanges"};
};

TEST_F(SubscribeChangesTest, ElevenResignedConferencesAskWithTenNamesAndDeleteOnYes) {
  for (int i = 0; i < 11; ++i) Add("conf" + std::string(1, static_cast<char>('a' + i)), 0, 3);
  Add("other", 0, 3);  // no local folder
  Add("kept", 3, 3);
  ASSERT_EQ(ApplySubscribeChanges(Context("quorl (Conferences)")), 2);
  ASSERT_EQ(s_asked.size(), 1u);
  const std::string& q = s_asked[0];
  EXPECT_EQ(q.rfind("You have resigned from some conferences.\n\nDo you wish to delete the following local folders "
                    "from your messagebase ?\n\nquorl:confa/*\n",
                    0),
            0u);
  EXPECT_NE(q.find("quorl:confj/*\n...", 0), std::string::npos);
  EXPECT_EQ(q.find("confk"), std::string::npos);
  EXPECT_EQ(s_deleted.size(), 12u);
  EXPECT_EQ(s_queued.size(), 12u);
  EXPECT_EQ(s_queued[0], "quorl Resign from conference 50 ResignConf [confa]");
}

// When the queue hook fails, the call returns 0 and the changes stay pending, so the next call
// writes them and returns 2. A third call finds nothing left and returns 0. A conference join goes
// as RecentJoin with the pointer first, empty when it is -1. A newsgroup join is JoinNewsgroup
// with the name and then the pointer.
TEST_F(SubscribeChangesTest, QuorlChangesAreQueuedOnceAndRetriedWhenNotWritten) {
  Add("news", 3, 0, 50);
  Add("joined", 3, 0);
  s_queueWorks = false;
  EXPECT_EQ(ApplySubscribeChanges(Context("quorl (Conferences)")), 0);
  s_queueWorks = true;
  EXPECT_EQ(ApplySubscribeChanges(Context("quorl (Conferences)")), 2);  // Save
  EXPECT_EQ(ApplySubscribeChanges(Context("quorl (Conferences)")), 0);  // then Close
  EXPECT_EQ(s_queued, (std::vector<std::string>{"quorl Join and set recent 50 RecentJoin [] [joined]",
                                                "quorl Join and set recent 50 RecentJoin [50] [news]"}));

  g_subscribeList.SetSize(0);
  s_queued.clear();
  Add("comp.lang.c", 3, 0, 20);
  Add("alt.old", 0, 2);
  EXPECT_EQ(ApplySubscribeChanges(Context("quorl (Newsgroups)")), 2);
  EXPECT_EQ(ApplySubscribeChanges(Context("quorl (Newsgroups)")), 0);
  EXPECT_EQ(s_queued, (std::vector<std::string>{"quorl Unsubscribe from a newsgroup 50 ResignNewsgroup [alt.old]",
                                                "quorl Subscribe to a newsgroup 50 JoinNewsgroup [comp.lang.c] [20]"}));
}

// For net, declining the question deletes nothing but still writes confs.sel in the service
// directory from the entries kept. Each line gives the pointer as a signed, zero-padded number
// followed by 'h'. With listEnabled false the call returns 0 and leaves the file as it was.
TEST_F(SubscribeChangesTest, NetWritesTheSelectionAndALeaveAloneIsNoChange) {
  Add("comp.left", 0, 3);
  Add("alt.kept", 2, 2, -100);
  s_answer = false;
  EXPECT_EQ(ApplySubscribeChanges(Context("net (Newsgroups)")), 0);
  EXPECT_EQ(s_asked.size(), 1u);  // the newsgroup had a local folder
  EXPECT_EQ(s_asked[0].rfind("You have unsubscribed from some newsgroups.\n\n", 0), 0u);
  EXPECT_NE(s_asked[0].find("net:comp/left\n"), std::string::npos);
  EXPECT_TRUE(s_deleted.empty());
  EXPECT_EQ(dir.Read("confs.sel"), "alt.kept -000000100 h\n");
  Add("alt.new", 3, 0, -50);
  EXPECT_EQ(ApplySubscribeChanges(Context("net (Newsgroups)")), 2);

  SubscribeContext busy = Context("net (Newsgroups)");
  busy.listEnabled = false;
  dir.Write("confs.sel", "untouched\n");
  Add("alt.more", 3, 0);
  EXPECT_EQ(ApplySubscribeChanges(busy), 0);
  EXPECT_EQ(dir.Read("confs.sel"), "untouched\n");
}

// The join is queued once as JoinForum with the forum, the handle and the pointer. Applying it
// deletes the forum's .nam file and writes confs.clt with a DownMessages block for the full
// section. It also writes the selection file, and reloading that file keeps the section.
TEST_F(SubscribeChangesTest, DravenetJoinQueuedOnceWithItsCollectFiles) {
  Add("Chat", 3, 0, 20);
  std::strcpy(static_cast<SubscribeEntry*>(g_subscribeList.At(0))->handle, "nick");
  AddSection("chat/S0_Unknown_Section_Name", SectionListed | SectionFull);
  dir.Write("chat.nam", "#forum chat\n");
  const SubscribeContext context = Context("dvn (Forums)");
  EXPECT_EQ(ApplySubscribeChanges(context), 2);
  EXPECT_EQ(ApplySubscribeChanges(context), 0);
  EXPECT_EQ(s_queued, (std::vector<std::string>{"dvn Join forum 50 JoinForum [chat] [nick] [20] []"}));
  EXPECT_FALSE(dir.Exists("chat.nam"));
  EXPECT_NE(dir.Read("confs.clt").find("DownMessages\nchat\nall\n"), std::string::npos);
  EXPECT_EQ(dir.Read("forums.sel"), "chat/S0_Unknown_Section_Name 3072\n");

  // Reopened before a connection: the join's sections are still collected.
  LoadSectionSelection(context.selectionPath.c_str(), context.serviceDir.c_str());
  EXPECT_EQ(g_subscribeSelConf.Count(), 1);

  // g_subscribeFileHooks.safeWrite keeps only the address of this struct.
  static SafeWriteHooks failing = kStdioSafeWriteHooks;
  failing.closeTemp = [](FILE* file) {
    fclose(file);
    return false;
  };
  g_subscribeFileHooks.safeWrite = &failing;
  // When the temporary file cannot be closed, the apply returns 1 and tells the user it cannot
  // create the file.
  EXPECT_EQ(ApplySubscribeChanges(context), 1);
  EXPECT_EQ(s_told, (std::vector<std::string>{"Can't create CONFS.DVN"}));
}

// A row value is a section index ORed with a row flag. A heading row with SectionFull sets full
// collection with SectionWaiting and SectionFromYou on both sections of forum a, which replaces
// SectionHeaders, and leaves b alone. A plain row changes only its own section. The Waiting row
// with 0 clears SectionWaiting across the forum, and a heading row with 0 leaves only
// SectionListed.
TEST_F(SubscribeChangesTest, SectionModesOnHeadingSpecialAndSectionRows) {
  AddSection("a/S0_X", SectionListed);
  AddSection("a/S1_Y", SectionListed | SectionHeaders);
  AddSection("b/S0_Z", SectionListed);
  SetSectionMode({0 | RowForumHeading}, SectionFull);
  EXPECT_EQ(Flags(0), SectionListed | SectionFull | SectionWaiting | SectionFromYou);
  EXPECT_EQ(Flags(1), SectionListed | SectionFull | SectionWaiting | SectionFromYou);
  EXPECT_EQ(Flags(2), +SectionListed);
  SetSectionMode({1}, SectionRoots);
  EXPECT_EQ(Flags(1), SectionListed | SectionRoots | SectionWaiting | SectionFromYou);
  SetSectionMode({1 | RowWaiting}, 0);
  EXPECT_EQ(Flags(0), SectionListed | SectionFull | SectionFromYou);
  SetSectionMode({1 | RowForumHeading}, 0);
  EXPECT_EQ(Flags(0), +SectionListed);
  EXPECT_EQ(Flags(1), +SectionListed);
}

// Declining the question removes nothing and returns false. Once confirmed, the heading row
// removes both sections of forum a along with section 1, leaving b/S0_Z, and forum A's state drops
// to 0. With false the call also succeeds, and B ends with state 0.
TEST_F(SubscribeChangesTest, RemovingChoicesAsksFirstAndTakesWholeForums) {
  Add("A", 3, 3);
  Add("B", 3, 3);
  AddSection("a/S0_X", SectionListed | SectionFull);
  AddSection("a/S1_Y", SectionListed | SectionFull);
  AddSection("b/S0_Z", SectionListed | SectionFull);
  s_answer = false;
  EXPECT_FALSE(RemoveSelectedChoices({1}, true));
  EXPECT_EQ(g_subscribeSelConf.Count(), 3);
  s_answer = true;
  EXPECT_TRUE(RemoveSelectedChoices({1, 0 | RowForumHeading}, true));
  ASSERT_EQ(g_subscribeSelConf.Count(), 1);
  EXPECT_STREQ(static_cast<SectionEntry*>(g_subscribeSelConf.At(0))->name, "b/S0_Z");
  EXPECT_EQ(+static_cast<SubscribeEntry*>(g_subscribeList.At(0))->state, 0);
  EXPECT_TRUE(RemoveSelectedChoices({1}, false));
  EXPECT_EQ(+static_cast<SubscribeEntry*>(g_subscribeList.At(1))->state, 0);
}

// Each kind queues its own list command. dvn sends GetForumList into conf.lis. net sends
// RefreshNewsgroups with conf.lis, the flag 'n' and desc.lis. The notice is told only once, by the
// first call, whose second argument is false.
TEST_F(SubscribeChangesTest, ListRefreshIsQueuedOncePerKind) {
  QueueListRefresh(Context("dvn (Forums)"), false);
  QueueListRefresh(Context("quorl (Conferences)"), true);
  QueueListRefresh(Context("quorl (Newsgroups)"), true);
  QueueListRefresh(Context("net (Newsgroups)"), true);
  const std::string d = dir.path();
  EXPECT_EQ(s_queued,
            (std::vector<std::string>{
                "dvn Collect forum list -41 GetForumList [" + d + "conf.lis]",
                "quorl Collect conference list 50 ConferenceList [" + d + "conf.lis]",
                "quorl Collect the newsgroup list 50 RefreshNewsgroups",
                "net Collect the newsgroup list 50 RefreshNewsgroups [" + d + "conf.lis] [n] [" + d + "desc.lis]",
            }));
  EXPECT_EQ(s_told, (std::vector<std::string>{"The list will be updated on the next connection."}));

  s_queued.clear();
  // When findScriptAction reports the action as already queued, nothing is queued again.
  s_alreadyQueued = true;
  QueueListRefresh(Context("dvn (Forums)"), false);
  EXPECT_TRUE(s_queued.empty());

  s_alreadyQueued = false;
  Add("alt.x", 0, 0);
  // With a net list that is not empty and the second argument false, the refresh is first asked
  // through askRefresh. The default answer queues nothing, while a new-only answer gives the 'y'
  // argument.
  QueueListRefresh(Context("net (Newsgroups)"), false);  // the dialog cancelled
  EXPECT_TRUE(s_queued.empty());
  g_subscribeChangeHooks.askRefresh = [](bool listEmpty, bool* newOnly, bool* descriptions) {
    *newOnly = true;
    *descriptions = true;
    return true;
  };
  QueueListRefresh(Context("net (Newsgroups)"), false);
  EXPECT_EQ(s_queued, (std::vector<std::string>{"net Collect the newsgroup list 50 RefreshNewsgroups [" + d +
                                                "conf.lis] [y] []"}));
}

// A kind without a list command queues nothing. It tells the notice when the second argument is
// false and stays silent when it is true. When queuing fails for every kind, no notice is told.
TEST_F(SubscribeChangesTest, UpdateListTellsOfEveryServiceButNotOfARequestNotWritten) {
  // A service without a list request of its own still hears when its list comes.
  QueueListRefresh(Context("bix (Conferences)"), false);
  EXPECT_TRUE(s_queued.empty());
  EXPECT_EQ(s_told, (std::vector<std::string>{"The list will be updated on the next connection."}));
  QueueListRefresh(Context("bix (Conferences)"), true);
  EXPECT_EQ(s_told.size(), 1u);

  s_told.clear();
  s_queueWorks = false;
  for (const char* service : {"dvn (Forums)", "quorl (Conferences)", "quorl (Newsgroups)"})
    QueueListRefresh(Context(service), false);
  EXPECT_TRUE(s_told.empty());
}
}  // namespace
