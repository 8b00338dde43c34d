/*
 * Tests for reading and writing the subscribe lists. The first tests feed text lines to
 * ListLineReader, NetListLine, NetSelectionLine, SubscribeKindOf and ReadListLine directly. The
 * fixture tests run LoadSubscribeLists, LoadSectionSelection, WriteCollectFile, WriteNetSelection
 * and AddForumPlaceholder against files in a temporary directory, then check the shared
 * g_subscribeList and g_subscribeSelConf and the files left on disk. Failures are injected by
 * swapping entries of g_subscribeFileHooks, and the fixture puts the defaults back and empties
 * both lists around each test.
 */
#include "subscribe/subscribe_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {
using testfs::TempDir;

// One list form, the raw lines fed in order to a single reader, and one Describe string for each
// line that should yield an entry.
struct FormCase {
  ListForm form;
  std::vector<std::string> lines;
  // "name|description|closed readOnly moderated" per entry the lines give.
  std::vector<std::string> expected;
};

// The three flags are joined with no separator, so closed=1, readOnly=0, moderated=0 reads "100".
std::string Describe(const SubscribeEntry& e) {
  return std::string(e.name) + "|" + e.description + "|" + std::to_string(e.closed) + std::to_string(e.readOnly) +
         std::to_string(e.moderated);
}

TEST(ListFormsTest, EachFormSkipsItsHeadingAndKeepsTheRulesOfItsLines) {
  // 101 characters is one more than a name may hold, so that line gives no entry, while 100 fits.
  // The 400-character description comes back cut to 200.
  const std::string longName(101, 'x');
  const std::string fitName(100, 'y');
  const std::string longText(400, 'd');
  const std::vector<FormCase> cases = {
      {ListForm::QuorlConferences,
       {"Quorl conferences", "heading too", "------", "c secret          A closed one", "o open", "o -bad name",
        "x wrong kind", "o short x", "o averyveryverylongname text after"},
       {"secret|A closed one|100", "open||000", "short||000", "averyveryverylongname|text after|000"}},
      {ListForm::Net,
       {"comp.lang.c 10 1 y C language", "alt.ro 0 0 n", "alt.mod 0 0 m Moderated talk", "two blanks only",
        longName + " 0 0 y too long", fitName + " 0 0 y " + longText},
       {"comp.lang.c|C language|000", "alt.ro||010", "alt.mod|Moderated talk|001",
        fitName + "|" + std::string(200, 'd') + "|000"}},
      {ListForm::DravenetHeaded,
       {"FORUMS.LST of today", "more heading", std::string(40, '-'), "General chat about things          GENERAL extra",
        "short"},
       {"GENERAL|General chat about things|000"}},
      {ListForm::DravenetPlain,
       {"Forums", "--", std::string(50, ' ') + "Words  CHAT",
        std::string(20, 'a') + " " + std::string(40, 'b') + " ROOT", std::string(60, 'z')},
       {"ROOT|" + std::string(20, 'a') + " " + std::string(40, 'b') + "|000"}},
      {ListForm::QuorlNewsgroups,
       {"comp.os.linux\t \tLinux talk", "alt.bare", longName + " text"},
       {"comp.os.linux|Linux talk|000", "alt.bare||000"}},
  };
  // Each form gets a fresh reader, so heading lines it has skipped for one form have no effect on
  // the next.
  for (const FormCase& c : cases) {
    ListLineReader reader(c.form);
    std::vector<std::string> got;
    for (const std::string& line : c.lines) {
      // The entry is left uninitialised and is only described when Next returns true.
      SubscribeEntry entry;
      if (reader.Next(line.c_str(), &entry)) got.push_back(Describe(entry));
    }
    EXPECT_EQ(got, c.expected) << "form " << static_cast<int>(c.form);
  }
}

// readOnly and moderated both set are written as "n", so read-only takes precedence. Pointer -100
// becomes the signed ten-character field "-000000100". State 3 is written as "f" and state 2 as
// "h".
TEST(ListFormsTest, WrittenLinesKeepTheFormsTheyAreReadBackIn) {
  SubscribeEntry e = {};
  std::strcpy(e.name, "alt.test");
  e.readOnly = 1;
  e.moderated = 1;
  EXPECT_EQ(NetListLine(e), "alt.test 0 0 n\n");
  e.readOnly = 0;
  std::strcpy(e.description, "Tests");
  EXPECT_EQ(NetListLine(e), "alt.test 0 0 m Tests\n");
  e.pointer = -100;
  e.state = 3;
  EXPECT_EQ(NetSelectionLine(e), "alt.test -000000100 f\n");
  e.pointer = 0;
  e.state = 2;
  EXPECT_EQ(NetSelectionLine(e), "alt.test 0000000000 h\n");
}

// "quorl (Newsgroups)" is handled as a net kind in newsgroup mode rather than as Quorl. key holds
// the text before the parenthesis, "dvn" here.
TEST(ListFormsTest, ChooserTextSetsTheKind) {
  SubscribeKind k = SubscribeKindOf("quorl (Newsgroups)");
  EXPECT_TRUE(k.isNet && k.newsgroupMode && !k.isQuorl);
  k = SubscribeKindOf("quorl (Conferences)");
  EXPECT_TRUE(k.isQuorl && !k.isNet);
  k = SubscribeKindOf("dvn (Forums)");
  EXPECT_TRUE(k.isDravenet);
  EXPECT_STREQ(k.key, "dvn");
  EXPECT_TRUE(SubscribeKindOf("net (Newsgroups)").isNet);
}

// The 10000-character line comes back as its first 4096 characters, and the rest of it is thrown
// away rather than returned as extra lines. The CR and the trailing blanks are stripped, so "next
// 0 0 y   " reads as "next 0 0 y". A third read at end of file returns false.
TEST(ListFormsTest, LongLinesAreCutNotSplitIntoMoreLines) {
  TempDir dir("sublines");
  dir.Write("f", std::string(10000, 'a') + " 0 0 y x\r\nnext 0 0 y   \n");
  FILE* in = fopen(dir.Path("f").c_str(), "rb");
  ASSERT_TRUE(in);
  std::string line;
  ASSERT_TRUE(ReadListLine(in, &line));
  EXPECT_EQ(line.size(), 4096u);
  ASSERT_TRUE(ReadListLine(in, &line));
  EXPECT_EQ(line, "next 0 0 y");
  EXPECT_FALSE(ReadListLine(in, &line));
  fclose(in);
}

// Tests replace hooks with static failing ones and fill the global lists, which outlive the test,
// so both are reset here.
class SubscribeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { g_subscribeFileHooks = kDefaultSubscribeFileHooks; }
  void TearDown() override {
    g_subscribeFileHooks = kDefaultSubscribeFileHooks;
    g_subscribeList.SetSize(0);
    g_subscribeSelConf.SetSize(0);
  }
  // The service directory and confs.sel are both placed in this test's temporary directory.
  SubscribeLoad Load(const char* chooser) {
    SubscribeLoad load;
    load.kind = SubscribeKindOf(chooser);
    load.serviceDir = dir.path();
    load.selectionPath = dir.Path("confs.sel");
    return load;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < g_subscribeList.Count(); ++i)
      names.push_back(static_cast<SubscribeEntry*>(g_subscribeList.At(i))->name);
    return names;
  }
  SubscribeEntry* Entry(const char* name) {
    for (int i = 0; i < g_subscribeList.Count(); ++i) {
      auto* e = static_cast<SubscribeEntry*>(g_subscribeList.At(i));
      if (std::strcmp(e->name, name) == 0) return e;
    }
    return nullptr;
  }
  std::vector<std::string> Sections() {
    std::vector<std::string> names;
    for (int i = 0; i < g_subscribeSelConf.Count(); ++i) {
      auto* s = static_cast<SectionEntry*>(g_subscribeSelConf.At(i));
      names.push_back(std::string(s->name) + " " + std::to_string(s->flags));
    }
    return names;
  }
  void AddSection(const char* name, uint32_t flags) {
    SectionEntry s = {};
    std::strcpy(s.name, name);
    s.flags = flags;
    g_subscribeSelConf.InsertSorted(&s);
  }
  TempDir dir{"subscribe"};
};

// In desc.lis, the doubled tab before alpha's text is skipped, and lines for unknown groups or
// without a tab are ignored. extra.group, found only in the selection, joins the list. The
// 300-character name is dropped for being too long. The rewritten list merges the descriptions,
// writes "0 0" in place of alpha's "5 1", and keeps the timestamp 1000000 set here.
TEST_F(SubscribeFilesTest, NetSelectionAndDescriptionsGoIntoTheListWhichKeepsItsAge) {
  dir.Write("conf.lis", "zeta.group 0 0 y Zeta\nalpha.group 5 1 m\nbeta.group 0 0 n Beta\n");
  dir.Write("desc.lis", "alpha.group\t\tAlpha described\nunknown.group\tNobody\nno tab here\n");
  dir.Write("confs.sel", "beta.group -000000050 h\nextra.group 0000000000 f\n" + std::string(300, 'q') + " 0 f\n");
  ASSERT_TRUE(g_subscribeFileHooks.setModified(dir.Path("conf.lis").c_str(), 1000000));

  SubscribeLoadResult r = LoadSubscribeLists(Load("net (Newsgroups)"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"alpha.group", "beta.group", "extra.group", "zeta.group"}));
  EXPECT_EQ(r.listTime, 1000000);
  EXPECT_TRUE(r.rewroteList);
  EXPECT_FALSE(r.selectionBusy);
  SubscribeEntry* beta = Entry("beta.group");
  ASSERT_TRUE(beta);
  // Unary + promotes the fields to int, so gtest compares and prints them as numbers. "h" loads as
  // state 2 and "f" as state 3, and savedState starts equal to state.
  EXPECT_EQ(+beta->pointer, -50);
  EXPECT_EQ(+beta->state, 2);
  EXPECT_EQ(+beta->savedState, 2);
  EXPECT_EQ(+beta->readOnly, 1);
  EXPECT_EQ(+Entry("extra.group")->state, 3);
  EXPECT_STREQ(Entry("alpha.group")->description, "Alpha described");

  EXPECT_EQ(dir.Read("conf.lis"),
            "alpha.group 0 0 m Alpha described\nbeta.group 0 0 n Beta\nextra.group 0 0 y\nzeta.group 0 0 y Zeta\n");
  EXPECT_FALSE(dir.Exists("desc.lis"));
  int64_t size = 0;
  time_t modified = 0;
  ASSERT_TRUE(g_subscribeFileHooks.examine(dir.Path("conf.lis").c_str(), &size, &modified));
  EXPECT_EQ(modified, 1000000);
}

TEST_F(SubscribeFilesTest, AFailedListRewriteKeepsTheDescriptionsFile) {
  dir.Write("conf.lis", "a.group 0 0 y\n");
  dir.Write("desc.lis", "a.group\tA\n");
  // Static, so its address stays valid for as long as g_subscribeFileHooks points at it.
  static SafeWriteHooks failing = kStdioSafeWriteHooks;
  failing.closeTemp = [](FILE* file) {
    fclose(file);
    return false;
  };
  g_subscribeFileHooks.safeWrite = &failing;
  LoadSubscribeLists(Load("net (Newsgroups)"));
  EXPECT_EQ(dir.Read("conf.lis"), "a.group 0 0 y\n");
  EXPECT_TRUE(dir.Exists("desc.lis"));
}

// Every open fails, and only the confs.sel open flags busy. A missing list yields listTime -1 and
// a request for a quiet refresh.
TEST_F(SubscribeFilesTest, MissingListAsksForAQuietRefreshAndABusySelectionIsReported) {
  g_subscribeFileHooks.openRead = [](const char* path, bool* busy) -> FILE* {
    *busy = std::strstr(path, "confs.sel") != nullptr;
    return nullptr;
  };
  SubscribeLoadResult r = LoadSubscribeLists(Load("net (Newsgroups)"));
  EXPECT_EQ(r.listTime, -1);
  EXPECT_TRUE(r.queueQuietRefresh);
  EXPECT_TRUE(r.selectionBusy);
}

// "quorl:apple/news" matches the listed "Apple", which becomes joined (state 3), and
// "quorl:mine/t1" adds "mine" with the same saved state. "quorl:mail" and "quorl:actions/x" add no
// entry. In newsgroup mode, "USENET_comp.a/all" becomes "comp.a.all" next to comp.b from news.lis,
// while the plain conference folder adds nothing.
TEST_F(SubscribeFilesTest, JoinedQuorlFoldersJoinTheList) {
  dir.Write("conf.lis", "Quorl\n--\no zoo               Animals\no Apple\n");
  SubscribeLoad load = Load("quorl (Conferences)");
  load.folders = {"quorl:apple/news", "quorl:apple/misc", "quorl:mail", "quorl:actions/x", "quorl:mine/t1"};
  LoadSubscribeLists(load);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Apple", "mine", "zoo"}));
  EXPECT_EQ(+Entry("Apple")->state, 3);
  EXPECT_EQ(+Entry("mine")->savedState, 3);
  EXPECT_EQ(+Entry("zoo")->state, 0);

  dir.Write("news.lis", "comp.b\tB\n");
  load = Load("quorl (Newsgroups)");
  load.folders = {"quorl:USENET_comp.a/all", "quorl:apple/news"};
  LoadSubscribeLists(load);
  EXPECT_EQ(Names(), (std::vector<std::string>{"comp.a.all", "comp.b"}));
}

// The forum name is lowercased ("ABC" becomes "abc"), and spaces in section names become
// underscores. Section 3 keeps its stored choice under its new name. Section 2, listed after 12,
// gives no entry. Each listed section gains 2048 (0x0800): 1024 becomes 3072, and 0x0600 becomes
// 3584.
TEST_F(SubscribeFilesTest, SectionNamesMergeKeepingChoicesByNumber) {
  dir.Write("abc.nam",
            "#forum ABC\nMessage Sections Available:\n 0 General\n 3 New Name\n 12 Twelve\n 2 Backwards\n"
            "Libraries Available:\n 0 Files\n");
  dir.Write("confs.sel", "abc/S3_Old_Name 1024\nabc/S7_Gone 3072\nabc/S0_General 99999\n");
  LoadSectionSelection(dir.Path("confs.sel").c_str(), dir.path().c_str());
  // A stored number keeps only the user's choices (99999 & 0x3700 = 0x0600);
  // section 7, no longer listed, is gone with its choice.
  EXPECT_EQ(Sections(),
            (std::vector<std::string>{"abc/S0_General 3584", "abc/S3_New_Name 3072", "abc/S12_Twelve 2048"}));
}

// Both .nam files for abc contribute sections, and S1 takes its listed name "Same". newforum has
// no list yet, but it keeps its choice plus 2048, and the save below writes it back.
TEST_F(SubscribeFilesTest, EveryListIsMergedAndASectionNoListHoldsIsDropped) {
  // Joined, its list not yet there: its choice stays, written at the next save.
  dir.Write("confs.sel", "newforum/S0_Unknown_Section_Name 1024\nabc/S1_Old 1024\nabc/S7_Gone 1024\n");
  // Two lists name forum abc; both are read.
  dir.Write("abc.nam", "#forum abc\nMessage Sections Available:\n 1 Same\n 3 Third\n");
  dir.Write("abc2.nam", "#forum abc\nMessage Sections Available:\n 1 Same\n 2 More\n");
  LoadSectionSelection(dir.Path("confs.sel").c_str(), dir.path().c_str());
  EXPECT_EQ(Sections(), (std::vector<std::string>{"abc/S1_Same 3072", "abc/S2_More 2048", "abc/S3_Third 2048",
                                                  "newforum/S0_Unknown_Section_Name 3072"}));
  ASSERT_EQ(WriteCollectFile(dir.path().c_str(), dir.Path("confs.sel").c_str(), "me"), CollectWriteResult::Written);
  EXPECT_NE(dir.Read("confs.sel").find("newforum/S0_Unknown_Section_Name 3072\n"), std::string::npos);
}

// Only the first eight letters of the forum name are used for the file name, so the placeholder's
// file and the service's real list share one file.
TEST_F(SubscribeFilesTest, AForumsListIsNamedByItsFirstEightLettersInLowerCase) {
  EXPECT_EQ(ForumNamFileName("LongForumName"), "longforu.nam");
  EXPECT_EQ(ForumNamFileName("Chat"), "chat.nam");
  ASSERT_TRUE(
      AddForumPlaceholder(dir.path().c_str(), dir.Path("confs.sel").c_str(), "me", "longforumname", true, false));
  EXPECT_TRUE(dir.Exists("longforu.nam"));
  EXPECT_FALSE(dir.Exists("longforumname.nam"));
  // The service's list under the same name replaces the placeholder's sections.
  dir.Write("longforu.nam", "#forum longforumname\nMessage Sections Available:\n 0 Real\n");
  LoadSectionSelection(dir.Path("confs.sel").c_str(), dir.path().c_str());
  EXPECT_EQ(Sections(), (std::vector<std::string>{"longforumname/S0_Real 3072"}));
}

TEST_F(SubscribeFilesTest, DescriptionsThatNameNoGroupStillGo) {
  dir.Write("conf.lis", "a.group 0 0 y\n");
  dir.Write("desc.lis", "other.group\tNobody lists it\n");
  SubscribeLoadResult r = LoadSubscribeLists(Load("net (Newsgroups)"));
  EXPECT_TRUE(r.rewroteList);
  EXPECT_EQ(dir.Read("conf.lis"), "a.group 0 0 y\n");
  EXPECT_FALSE(dir.Exists("desc.lis"));
}

// A list of more than 300000 bytes gives rising percentages, each reported once, up to 100 and
// then a final 0. A one-line list reports only 0.
TEST_F(SubscribeFilesTest, ALargeListReportsItsProgressAndEndsAtNought) {
  std::string list;
  for (int i = 0; list.size() <= 300000; ++i) list += "group" + std::to_string(100000 + i) + " 0 0 y A group\n";
  dir.Write("conf.lis", list);
  // Static, because the captureless progress lambda cannot capture a local.
  static std::vector<int> seen;
  seen.clear();
  SubscribeLoad load = Load("net (Newsgroups)");
  load.progress = [](int percent) { seen.push_back(percent); };
  LoadSubscribeLists(load);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[seen.size() - 2], 100);
  EXPECT_EQ(seen.back(), 0);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end() - 1));
  // Values are told once each.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end() - 1), seen.end() - 1);

  seen.clear();
  dir.Write("conf.lis", "small.group 0 0 y\n");
  LoadSubscribeLists(load);
  EXPECT_EQ(seen, (std::vector<int>{0}));
}

// With both flags false, the collect line asks for sections 0 to 24 of "chat", and the selection
// gets 25 placeholder sections flagged 2560. After the second call, for "Other" with both flags
// true, the global list holds 25 sections headed by "other" with 3072.
TEST_F(SubscribeFilesTest, PlaceholderAppendsTheCollectActionAndTheSections) {
  ASSERT_TRUE(AddForumPlaceholder(dir.path().c_str(), dir.Path("sel.txt").c_str(), "me", "Chat", false, false));
  const std::string clt = dir.Read("confs.clt");
  EXPECT_EQ(
      clt.substr(0, clt.find('\n')),
      ";-; id:\tme type:\tscript script:\tDownload messages priority:\t90 #:\tchat #:\t 0 1 2 3 4 5 6 7 8 9 10 11 12 "
      "13 14 15 16 17 18 19 20 21 22 23 24");
  const std::string sel = dir.Read("sel.txt");
  EXPECT_EQ(sel.substr(0, sel.find('\n')), "chat/S0_Unknown_Section_Name 2560");
  EXPECT_TRUE(dir.Exists("chat.nam"));

  AddForumPlaceholder(dir.path().c_str(), dir.Path("sel.txt").c_str(), "me", "Other", true, true);
  EXPECT_EQ(g_subscribeSelConf.Count(), 25);
  EXPECT_EQ(Sections()[0], "other/S0_Unknown_Section_Name 3072");
}

// Forum "all" has every section full, so it collapses to "all". "mix" is split into one roots
// action, one headers action and one messages action, in that order. "wait" and "you" become
// waiting-message actions. "none" has flags 0, so it gets no action and is left out of the saved
// selection.
TEST_F(SubscribeFilesTest, CollectFileGroupsEachForumsSections) {
  const uint32_t listed = SectionListed;
  AddSection("all/S0_A", listed | SectionFull);
  AddSection("all/S1_B", listed | SectionFull);
  AddSection("mix/S0_A", listed | SectionFull | SectionFromYou);
  AddSection("mix/S1_B", listed | SectionHeaders);
  AddSection("mix/S2_C", listed | SectionRoots);
  AddSection("mix/S12Twelve", listed | SectionFull);
  AddSection("wait/S0_A", listed | SectionWaiting);
  AddSection("you/S0_A", listed | SectionFromYou);
  AddSection("none/S0_A", 0);
  const std::string text = CollectFileText("me");
  EXPECT_EQ(
      text,
      ";-; id:\tme type:\tscript script:\tDownload messages priority:\t90 #:\tall #:\tall\nDownMessages\nall\nall\n"
      ";-; id:\tme type:\tscript script:\tDownload roots priority:\t90 #:\tmix #:\t 2 y\nDownRoots\nmix\n 2 y\n"
      ";-; id:\tme type:\tscript script:\tDownload headers priority:\t90 #:\tmix #:\t 1 y\nDownHeaders\nmix\n 1 y\n"
      ";-; id:\tme type:\tscript script:\tDownload messages priority:\t90 #:\tmix #:\t 0 12 y\nDownMessages\nmix\n 0 "
      "12 y\n"
      ";-; id:\tme type:\tscript script:\tDownload waiting messages priority:\t90 #:\twait #:\t\nDownMessages\nwait\n\n"
      ";-; id:\tme type:\tscript script:\tDownload waiting messages priority:\t90 #:\tyou "
      "#:\ty\nDownMessages\nyou\ny\n");

  ASSERT_EQ(WriteCollectFile(dir.path().c_str(), dir.Path("sel").c_str(), "me"), CollectWriteResult::Written);
  EXPECT_EQ(dir.Read("confs.clt"), text);
  const std::string sel = dir.Read("sel");
  EXPECT_NE(sel.find("all/S0_A 3072\n"), std::string::npos);
  EXPECT_EQ(sel.find("none/"), std::string::npos);
}

// First, every close fails: the result is CollectFailed and both files keep their old text.
TEST_F(SubscribeFilesTest, FailedRewritesLeaveTheOldFilesWhole) {
  AddSection("f/S0_A", SectionListed | SectionFull);
  dir.Write("confs.clt", "old collect\n");
  dir.Write("sel", "old selection\n");
  static SafeWriteHooks failing = kStdioSafeWriteHooks;
  failing.closeTemp = [](FILE* file) {
    fclose(file);
    return false;
  };
  g_subscribeFileHooks.safeWrite = &failing;
  EXPECT_EQ(WriteCollectFile(dir.path().c_str(), dir.Path("sel").c_str(), "me"), CollectWriteResult::CollectFailed);
  EXPECT_EQ(dir.Read("confs.clt"), "old collect\n");
  EXPECT_EQ(dir.Read("sel"), "old selection\n");
  // Only the selection file failing is told as its own failure.
  static int closes = 0;
  // Now only the second close fails. The result is SelectionFailed, and the collect file written
  // first is also left old, so the pair is never half replaced.
  closes = 0;
  failing.closeTemp = [](FILE* file) {
    fclose(file);
    return ++closes != 2;
  };
  EXPECT_EQ(WriteCollectFile(dir.path().c_str(), dir.Path("sel").c_str(), "me"), CollectWriteResult::SelectionFailed);
  EXPECT_EQ(dir.Read("confs.clt"), "old collect\n");
  EXPECT_EQ(dir.Read("sel"), "old selection\n");
  failing.closeTemp = [](FILE* file) {
    fclose(file);
    return false;
  };

  // A failed net selection write keeps the old confs.sel, and savedState stays at 0 rather than
  // taking state 3.
  SubscribeEntry e = {};
  std::strcpy(e.name, "a.b");
  e.state = 3;
  g_subscribeList.Append(&e);
  dir.Write("confs.sel", "kept 0 f\n");
  EXPECT_FALSE(WriteNetSelection(dir.Path("confs.sel").c_str(), nullptr));
  EXPECT_EQ(dir.Read("confs.sel"), "kept 0 f\n");
  EXPECT_EQ(+static_cast<SubscribeEntry*>(g_subscribeList.At(0))->savedState, 0);
}

// a.new is newly chosen and counts as one change. b.kept is unchanged. c.left is left out of the
// file, and its savedState drops to 0.
TEST_F(SubscribeFilesTest, NetSelectionWritesChosenGroupsAndCountsChanges) {
  const struct {
    const char* name;
    int32_t pointer, state, saved;
  } rows[] = {{"a.new", -50, 3, 0}, {"b.kept", 0, 2, 2}, {"c.left", 0, 0, 3}};
  for (const auto& r : rows) {
    SubscribeEntry e = {};
    std::strcpy(e.name, r.name);
    e.pointer = r.pointer;
    e.state = r.state;
    e.savedState = r.saved;
    g_subscribeList.Append(&e);
  }
  int changed = -1;
  ASSERT_TRUE(WriteNetSelection(dir.Path("confs.sel").c_str(), &changed));
  EXPECT_EQ(changed, 1);  // a group only left is no change worth collecting
  EXPECT_EQ(dir.Read("confs.sel"), "a.new -000000050 f\nb.kept 0000000000 h\n");
  EXPECT_EQ(+Entry("c.left")->savedState, 0);
}

// Names up to about 4800 characters, mixed separators and embedded NULs go through every chooser
// kind, and every stored name must stay within 100 characters and every description within 200.
TEST_F(SubscribeFilesTest, HostileListsLoadSafely) {
  std::string hostile;
  for (int i = 0; i < 50; ++i)
    hostile += std::string(static_cast<size_t>(i * 97 % 5000), static_cast<char>('a' + i % 26)) +
               (i % 3 ? " 1 2 y " : "\t") + std::string(static_cast<size_t>(i * 31), 'z') + "\n";
  hostile += std::string("\0\0\0 0 0 y\n", 10);
  for (const char* chooser : {"net (Newsgroups)", "quorl (Conferences)", "quorl (Newsgroups)", "dvn (Forums)"}) {
    dir.Write("conf.lis", hostile);
    dir.Write("news.lis", hostile);
    dir.Write("confs.sel", hostile);
    dir.Write("desc.lis", hostile);
    dir.Write("x.nam", "#forum " + std::string(200, 'f') + "\nMessage Sections\n 1 " + std::string(300, 'n') + "\n");
    LoadSubscribeLists(Load(chooser));
    for (int i = 0; i < g_subscribeList.Count(); ++i) {
      auto* e = static_cast<SubscribeEntry*>(g_subscribeList.At(i));
      EXPECT_LE(strnlen(e->name, sizeof e->name), 100u);
      EXPECT_LE(strnlen(e->description, sizeof e->description), 200u);
    }
  }
}
}  // namespace
