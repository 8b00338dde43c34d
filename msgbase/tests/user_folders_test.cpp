/*
 * Exercises three parts of the message base: the folder-name comparators, the reader and writer of
 * the user folder file, and the merge of a user's folder list with the full conference list. The
 * ordering tests check CompareFolderNames in both argument orders, and check that sorting with it
 * gives numbered sections before library folders. The file tests build byte images by hand and
 * read them into a VirtualArray through ReadUserFolders. They write the result back with
 * WriteUserFolders, read it again, and check that damaged images leave the list empty. The merge
 * tests share a fixture whose SetUp installs hook lambdas over static vectors, and whose TearDown
 * restores the default hooks so no stub reaches a later test.
 */
#include "msgbase/user_folders.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/folder_names.h"
#include "msgbase/tests/conf_test_util.h"
#include "tests/support/temp_stream.h"

namespace {

// Collapses a comparator result to -1, 0 or 1, so each case states only the direction and not
// whatever magnitude CompareFolderNames returns.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(FolderOrder, PairsCompareByTheFolderRules) {
  // The expected field is the sign of comparing a with b; the loop also requires the negated sign
  // for b with a.
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      // A forum's library folders after its section folders.
      {"dvn:forum/S1_Chat", "dvn:forum/L1_Files", -1},
      {"DVN:forum/l2_files", "dvn:forum/S9_Chat", 1},
      // "L" without a digit and "_" is an ordinary name.
      {"dvn:forum/Lounge", "dvn:forum/S1_Chat", -1},
      // Section numbers 10 to 29 after the single digits.
      {"dvn:forum/S2_a", "dvn:forum/S9_a", -1},
      {"dvn:forum/S9_a", "dvn:forum/S10_a", -1},
      {"dvn:forum/S10_a", "dvn:forum/S29_a", -1},
      // Names without a service key first; keys compare without case.
      {"local/x", "quorl:a/b", -1},
      {"QUORL:a/b", "quorl:a/b", 0},
      {"bix:z/z", "quorl:a/a", -1},
      {"quorl:Conf/Topic", "quorl:conf/topic", 0},
      {"quorl:conf/a", "quorl:conf/b", -1},
      // A composite folder (0xFF) moves its first character after the "/".
      {"quorl:a/\xff"
       "b",
       "quorl:a/z", 1},
      // "_" at the start of a part never reaches outside the name.
      {"_", "a", -1},
      {"q:_x", "q:_y", -1},
      {"q:/_", "q:/_", 0},
      {"a_", "a_", 0},
  };
  // Each pair runs in both orders, because a comparator used by std::sort must give opposite signs
  // for a strict pair and zero both ways for equal names.
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareFolderNames(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(CompareFolderNames(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
  }
}

// A plain strcmp would give L1 first and S10 before S2. The folder rules give S2, S9, S10 by
// number, with the library folder last.
TEST(FolderOrder, SectionsSortTwoNineTenAndLibrariesLast) {
  std::vector<std::string> names = {"dvn:forum/S10_Ten", "dvn:forum/L1_Lib", "dvn:forum/S2_Two", "dvn:forum/S9_Nine"};
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareFolderNames(a.c_str(), b.c_str()) < 0; });
  EXPECT_EQ(names, (std::vector<std::string>{"dvn:forum/S2_Two", "dvn:forum/S9_Nine", "dvn:forum/S10_Ten",
                                             "dvn:forum/L1_Lib"}));
}

// The two names share a 200-character part, so they differ only past the first hundred characters
// and compare equal.
TEST(FolderOrder, LongNamesAreComparedWithinTheirFirstHundredCharacters) {
  std::string a = "quorl:" + std::string(200, 'a') + "/x";
  std::string b = "quorl:" + std::string(200, 'a') + "/y";
  EXPECT_EQ(CompareFolderNames(a.c_str(), b.c_str()), 0);
  // CompareConfEntries orders records by their names. Given a null record, it returns 0 instead of
  // failing.
  ConfRec left = MakeConf("quorl:a/b", "x"), right = MakeConf("quorl:a/c", "y");
  EXPECT_LT(CompareConfEntries(&left, &right), 0);
  EXPECT_EQ(CompareConfEntries(nullptr, &right), 0);
}

// ---- The file --------------------------------------------------------------

std::string Swapped(const char* text) {
  // The buffer is one byte longer than USERFILE_FIELD and zero-filled, so strncpy always leaves a
  // terminator before nibbleswap runs.
  char field[USERFILE_FIELD + 1] = {};
  std::strncpy(field, text, USERFILE_FIELD);
  nibbleswap(field);
  // Returns exactly USERFILE_FIELD bytes, trailing zeros included. The writer stores the name
  // field in this form at offset 20, as the round-trip test checks.
  return std::string(field, USERFILE_FIELD);
}

// Builds a version-2 image with four parts: the version text padded to one field, the name and
// password fields, a 2-byte little-endian count, and the raw OldConfRec records. With three
// 20-byte fields, the count sits at bytes 60–61 and the records start at 62.
std::string UserFileV2(const char* name, const char* password, const std::vector<OldConfRec>& recs) {
  std::string out("Version2.00");
  out.resize(USERFILE_FIELD, '\0');
  out += Swapped(name) + Swapped(password);
  PutLe(out, static_cast<uint32_t>(recs.size()), 2);
  for (const OldConfRec& r : recs) out.append(reinterpret_cast<const char*>(&r), sizeof r);
  return out;
}

// Reading a version-2 file converts each old record with ConvertOldConfRec. The result must match
// that conversion byte for byte.
TEST(UserFile, VersionTwoReadsAndWritesBackAsVersionFive) {
  std::vector<OldConfRec> old = {MakeOldConf("quorl:a/one", "q1.log", 4, -1, 2),
                                 MakeOldConf("quorl:a/two", "q2.log", 5, 0x20, 3)};
  FILE* f = StreamOf(UserFileV2("alice", "secret", old));
  VirtualArray list("u", sizeof(ConfRec), CompareConfEntries);
  UserFileHead head = {};
  ASSERT_EQ(ReadUserFolders(f, list, &head), USERFILE_OK);
  std::fclose(f);
  EXPECT_EQ(head.version, USERFILE_VERSION_2);
  EXPECT_STREQ(head.name, "alice");
  EXPECT_STREQ(head.password, "secret");
  auto recs = RecordsOf(list);
  ASSERT_EQ(recs.size(), 2u);
  ConfRec expected;
  ConvertOldConfRec(old[0], &expected);
  EXPECT_EQ(std::memcmp(&recs[0], &expected, sizeof expected), 0);
  // Unary plus turns the record's field into a plain prvalue for EXPECT_EQ. The -1 given for the
  // first old record comes through as every flag bit set.
  EXPECT_EQ(+recs[0].flags, 0xFFFFFFFFu);

  // The writer always emits version 5: three 20-byte fields and a 4-byte count make a 64-byte
  // head, then one ConfRec per entry.
  FILE* out = testfs::TempStream();
  ASSERT_TRUE(WriteUserFolders(out, list, "alice", "secret"));
  std::string bytes = ContentsOf(out);
  EXPECT_EQ(bytes.substr(0, 12), std::string("Version5.00\0", 12));
  EXPECT_EQ(bytes.substr(20, 20), Swapped("alice"));
  EXPECT_EQ(bytes.size(), 64u + 2 * sizeof(ConfRec));
  // Writing leaves the stream at its end, so it is rewound before the reader looks for the version
  // text.
  std::rewind(out);
  VirtualArray again("u2", sizeof(ConfRec), CompareConfEntries);
  UserFileHead head5 = {};
  ASSERT_EQ(ReadUserFolders(out, again, &head5), USERFILE_OK);
  std::fclose(out);
  EXPECT_EQ(head5.version, USERFILE_VERSION_5);
  EXPECT_STREQ(head5.password, "secret");
  auto back = RecordsOf(again);
  ASSERT_EQ(back.size(), recs.size());
  // Byte-for-byte equality shows the version-5 round trip loses no field of any record.
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(std::memcmp(&back[i], &recs[i], sizeof(ConfRec)), 0);
}

// Each damaged image must be refused with its own result code. The list must stay empty rather
// than hold the records read before the damage.
TEST(UserFile, UnknownVersionsAndDamagedFilesAreRefused) {
  FILE* good = testfs::TempStream();
  VirtualArray one("u", sizeof(ConfRec), CompareConfEntries);
  ConfRec rec = MakeConf("quorl:a/b", "x");
  one.Append(&rec);
  one.Append(&rec);
  ASSERT_TRUE(WriteUserFolders(good, one, "bob", "pw"));
  std::string v5 = ContentsOf(good);
  std::fclose(good);
  std::string v3 = v5;
  // Index 7 is the major digit of "Version5.00", so this gives a well-formed head with an unknown
  // version.
  v3[7] = '3';
  std::string countTooBig = v5;
  // Byte 60 is the low byte of the 4-byte count. A count of 3 over two stored records runs past
  // the end of the file.
  countTooBig[60] = 3;
  struct Case {
    const char* what;
    std::string bytes;
    UserFileResult expected;
  } cases[] = {
      {"other version text", v3, USERFILE_BAD_VERSION},
      {"no version text", std::string(100, '\0'), USERFILE_BAD_VERSION},
      {"head cut short", v5.substr(0, 50), USERFILE_CORRUPT},
      {"count missing", v5.substr(0, 62), USERFILE_CORRUPT},
      {"count beyond the records", countTooBig, USERFILE_CORRUPT},
      {"record cut short", v5.substr(0, v5.size() - 3), USERFILE_CORRUPT},
      {"old version short of its count", UserFileV2("a", "b", {MakeOldConf("q:a/b", "x", 1, 0, 0)}).substr(0, 100),
       USERFILE_CORRUPT},
  };
  for (const Case& c : cases) {
    VirtualArray list("u", sizeof(ConfRec), CompareConfEntries);
    FILE* f = StreamOf(c.bytes);
    UserFileHead head = {};
    EXPECT_EQ(ReadUserFolders(f, list, &head), c.expected) << c.what;
    // This check runs in every case: a refused file adds nothing to the list.
    EXPECT_EQ(list.Count(), 0) << c.what;
    std::fclose(f);
  }
}

// ---- The merge -------------------------------------------------------------

struct MergeFixture : ::testing::Test {
  // Merge() passes user as both the source and the destination, so these tests cover the in-place
  // merge.
  VirtualArray user{"user", sizeof(ConfRec), CompareConfEntries};
  VirtualArray conf{"conf", sizeof(ConfRec), CompareConfEntries};
  // hasUserFile starts as null and gets its lambda in SetUp. userFlags and noAutoJoinTopic are set
  // per case in JoinRulesFollowTheUsersSettings.
  UserMergeContext context = {"alice", 0, false, nullptr};
  // The hooks are captureless lambdas, which cannot reach fixture members, so the data they
  // consult lives in these statics.
  static inline std::vector<std::string> s_userFiles;
  static inline std::vector<std::string> s_moderated;
  static inline bool s_long = false;

  // The statics outlive each fixture instance, so they are reset here; otherwise one test's
  // moderated topics or long-operation flag would leak into the next.
  void SetUp() override {
    s_userFiles = {"bob"};
    s_moderated.clear();
    s_long = false;
    context.hasUserFile = [](const char* name) {
      return std::find(s_userFiles.begin(), s_userFiles.end(), name) != s_userFiles.end();
    };
    g_messageBaseHooks.isModeratedTopic = [](const char* name) {
      return std::find(s_moderated.begin(), s_moderated.end(), name) != s_moderated.end();
    };
    g_messageBaseHooks.longOperation = [] { return s_long; };
  }
  // g_messageBaseHooks is global, so restoring it keeps the stubs from reaching tests outside this
  // fixture.
  void TearDown() override { g_messageBaseHooks = kDefaultMessageBaseHooks; }

  void Add(VirtualArray& list, const ConfRec& rec) { list.Append(&rec); }
  // Matches by exact strcmp, not by folder order. It returns null when no record of the user's
  // array has that name.
  const ConfRec* Find(const char* name) {
    for (int i = 0; i < user.Count(); ++i) {
      auto* rec = static_cast<const ConfRec*>(user.At(i));
      if (!std::strcmp(rec->name, name)) return rec;
    }
    return nullptr;
  }
  UserMergeResult Merge() { return MergeUserFolders(user, conf, user, context); }
};

// A matched folder takes first, last and baseName from the conference list, and keeps the user's
// readMark and order.
TEST_F(MergeFixture, MatchedFoldersTakeTheListsNumbersAndKeepTheUsersBits) {
  ConfRec mine = MakeConf("quorl:conf/one", "old.log", 1, 10, CONF_VISITED | 0x40 | 0x0100);
  mine.readMark = 8;
  mine.order = 4;
  Add(user, mine);
  ConfRec same = MakeConf("quorl:conf/one", "new.log", 2, 15, CONF_SCRAMBLED | CONF_RESIGNED | 0x0400);
  Add(conf, same);
  ConfRec unchanged = MakeConf("quorl:conf/two", "two.log", 1, 5, 0);
  Add(conf, unchanged);
  ConfRec mineTwo = unchanged;
  mineTwo.flags = CONF_VISITED;
  Add(user, mineTwo);

  UserMergeResult r = Merge();
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.added);
  const ConfRec* one = Find("quorl:conf/one");
  ASSERT_TRUE(one);
  EXPECT_EQ(+one->first, 2);
  EXPECT_EQ(+one->last, 15);
  EXPECT_STREQ(one->baseName, "new.log");
  EXPECT_EQ(+one->readMark, 8);
  EXPECT_EQ(+one->order, 4);
  // The list's bits outside 0x661 and the filter bit; the user's own 0x661
  // bits, less "visited" because the range moved.
  EXPECT_EQ(+one->flags, CONF_SCRAMBLED | 0x40u | CONF_FILTERED);
  // This record's range of 1 to 5 is the same in both lists, so its visited bit survives; both
  // matched records gain CONF_FILTERED.
  EXPECT_EQ(Find("quorl:conf/two")->flags, CONF_VISITED | CONF_FILTERED);
}

// Several records are dropped from the result. The folder gone from the list vanishes, as does the
// user's record with an empty base name, and "quorl:service" has no "/" so it is never added.
TEST_F(MergeFixture, NewFoldersJoinBesideJoinedTopicsAndVanishedOnesGo) {
  Add(user, MakeConf("quorl:conf/one", "one.log"));
  Add(user, MakeConf("quorl:gone/topic", "gone.log"));
  ConfRec noBase = MakeConf("quorl:conf/zzz", "");
  Add(user, noBase);
  Add(conf, MakeConf("quorl:other/topic", "other.log", 5, 9));
  Add(conf, MakeConf("quorl:conf/one", "one.log"));
  Add(conf, MakeConf("quorl:conf/two", "two.log", 3, 8));
  Add(conf, MakeConf("quorl:service", "svc.log"));  // not a folder

  UserMergeResult r = Merge();
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(r.added);
  EXPECT_EQ(NamesOf(user), (std::vector<std::string>{"quorl:conf/one", "quorl:conf/two", "quorl:other/topic"}));
  const ConfRec* two = Find("quorl:conf/two");
  EXPECT_EQ(two->flags & CONF_RESIGNED, 0u) << "joined: another topic of its conference is joined";
  // A new record with first 3 and last 8 gets readMark 2 and waiting 5, order -1 and userInfo 0.
  EXPECT_EQ(+two->readMark, 2);
  EXPECT_EQ(+two->waiting, 5);
  EXPECT_EQ(+two->order, -1);
  EXPECT_EQ(+two->userInfo, 0u);
  EXPECT_EQ(Find("quorl:other/topic")->flags & CONF_RESIGNED, CONF_RESIGNED) << "added but skipped";
}

TEST_F(MergeFixture, JoinRulesFollowTheUsersSettings) {
  struct Case {
    uint32_t userFlags;
    bool noAutoJoin;
    uint32_t expectedSkip;
  } cases[] = {{0, false, 0}, {0, true, CONF_RESIGNED}, {1, true, 0}};
  for (const Case& c : cases) {
    // Both arrays are emptied so each case starts from the same two lists.
    user.SetSize(0);
    conf.SetSize(0);
    Add(user, MakeConf("quorl:conf/one", "one.log"));
    Add(conf, MakeConf("quorl:conf/one", "one.log"));
    Add(conf, MakeConf("quorl:conf/two", "two.log"));
    context.userFlags = c.userFlags;
    context.noAutoJoinTopic = c.noAutoJoin;
    ASSERT_TRUE(Merge().ok);
    ASSERT_TRUE(Find("quorl:conf/two"));
    EXPECT_EQ(Find("quorl:conf/two")->flags & CONF_RESIGNED, c.expectedSkip) << c.userFlags << c.noAutoJoin;
  }
}

// Of the folders needing membership, the merge keeps three kinds: those in a conference the user
// has joined, a moderated topic, and mail folders under the user's own name or a name without a
// user file.
TEST_F(MergeFixture, MembershipFoldersMailAndModeratedTopics) {
  Add(user, MakeConf("quorl:joined/one", "j1.log"));
  // "bob" is in s_userFiles after SetUp, so this mail folder is dropped even though the user's own
  // list held it.
  Add(user, MakeConf("quorl:mail/bob", "mb.log"));  // someone else's, with their own folder file
  Add(conf, MakeConf("quorl:joined/one", "j1.log"));
  for (const char* name :
       {"quorl:joined/members", "quorl:closed/members", "quorl:closed/moderated", "quorl:mail/alice", "quorl:mail/bob",
        "quorl:mail/carol", "local:mail/carol", "msmail:alice/inbox", "msmail:bob/inbox", "msmail:mail/alice",
        "msmail:mail/bob", "ccmail:mail/alice", "ccmail:post/alice"})
    Add(conf, MakeConf(name, "x.log", 1, 3, CONF_NEEDS_MEMBERSHIP));
  s_moderated = {"quorl:closed/moderated"};

  UserMergeResult r = Merge();
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.changed);
  auto names = NamesOf(user);
  // Only membership is checked here, so a plain string sort makes the comparison independent of
  // folder order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ccmail:mail/alice", "msmail:alice/inbox", "msmail:mail/alice",
                                             "quorl:closed/moderated", "quorl:joined/members", "quorl:joined/one",
                                             "quorl:mail/alice", "quorl:mail/carol"}));
  EXPECT_EQ(Find("quorl:closed/moderated")->flags & CONF_RESIGNED, 0u);
}

// While the longOperation hook returns true, matched folders still merge, but nothing new is added
// and added stays false.
TEST_F(MergeFixture, NothingIsAddedDuringALongOperation) {
  Add(user, MakeConf("quorl:conf/one", "one.log"));
  Add(conf, MakeConf("quorl:conf/one", "one.log"));
  Add(conf, MakeConf("quorl:conf/two", "two.log"));
  s_long = true;
  UserMergeResult r = Merge();
  EXPECT_FALSE(r.added);
  EXPECT_EQ(NamesOf(user), (std::vector<std::string>{"quorl:conf/one"}));
}

// The merge puts the result in folder order. b/t is added resigned because no other topic of its
// conference is joined.
TEST_F(MergeFixture, ListsOutOfOrderAreMergedAsIfSorted) {
  for (const char* name : {"quorl:c/t", "quorl:a/t", "quorl:b/t"}) Add(conf, MakeConf(name, "x.log"));
  for (const char* name : {"quorl:c/t", "quorl:a/t"}) Add(user, MakeConf(name, "x.log"));
  ASSERT_TRUE(MergeUserFolders(user, conf, user, context).ok);
  EXPECT_EQ(NamesOf(user), (std::vector<std::string>{"quorl:a/t", "quorl:b/t", "quorl:c/t"}));
  EXPECT_EQ(Find("quorl:b/t")->flags & CONF_RESIGNED, CONF_RESIGNED);
}

// Lists on disk are in folder order, and the merge walks them as they are;
// a list out of order is sorted first. Both must give the same list, byte for
// byte, whichever array receives it.
TEST_F(MergeFixture, ListsInOrderMergeAsTheSameListsShuffled) {
  struct Case {
    const char* what;
    std::vector<ConfRec> mine, theirs;
  };
  std::vector<Case> cases = {
      {"numbers move, folders vanish, new ones join or are skipped",
       {MakeConf("quorl:conf/one", "one.log", 1, 9, CONF_VISITED), MakeConf("quorl:conf/three", "t.log"),
        MakeConf("quorl:gone/x", "g.log"), MakeConf("quorl:zzz/nobase", "")},
       {MakeConf("quorl:conf/one", "one.log", 2, 12), MakeConf("quorl:conf/two", "two.log", 4, 8),
        MakeConf("quorl:conf/three", "t.log"), MakeConf("quorl:new/topic", "n.log"), MakeConf("quorl:service", "s.log"),
        MakeConf("quorl:conf/four", "f.log", 1, 3, CONF_NEEDS_MEMBERSHIP)}},
      {"mail, membership and moderated folders",
       {MakeConf("quorl:mail/bob", "mb.log"), MakeConf("quorl:joined/one", "j.log")},
       {MakeConf("quorl:joined/one", "j.log"), MakeConf("quorl:mail/alice", "ma.log", 1, 3, CONF_NEEDS_MEMBERSHIP),
        MakeConf("quorl:mail/bob", "mb.log"), MakeConf("quorl:mail/carol", "mc.log"),
        MakeConf("msmail:alice/inbox", "ms.log"), MakeConf("msmail:bob/inbox", "mo.log"),
        MakeConf("quorl:closed/moderated", "cm.log", 1, 3, CONF_NEEDS_MEMBERSHIP),
        MakeConf("quorl:closed/other", "co.log", 1, 3, CONF_NEEDS_MEMBERSHIP)}},
      {"the folder order is not the plain order of the names",
       {MakeConf("DVN:Forum/S2_two", "a.log"), MakeConf("dvn:forum/L1_lib", "b.log"), MakeConf("plain/x", "c.log")},
       {MakeConf("dvn:forum/s2_two", "a.log", 3, 30), MakeConf("dvn:forum/S12_twelve", "d.log"),
        MakeConf("dvn:forum/L1_lib", "b.log", 5, 6), MakeConf("dvn:forum/S3_three", "e.log"),
        MakeConf("plain/x", "c.log"), MakeConf("search\xff result/x", "f.log")}},
      {"an empty list of the user's", {}, {MakeConf("quorl:a/1", "a.log"), MakeConf("quorl:b/1", "b.log")}},
      {"an empty conf.ww", {MakeConf("quorl:a/1", "a.log"), MakeConf("quorl:b/1", "b.log")}, {}},
  };
  s_moderated = {"quorl:closed/moderated"};
  // stable_sort keeps records that compare equal, such as names differing only in case, in their
  // input order, so both runs see the same sequence.
  auto byFolderOrder = [](std::vector<ConfRec> list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const ConfRec& a, const ConfRec& b) { return CompareConfEntries(&a, &b) < 0; });
    return list;
  };
  auto fill = [](VirtualArray& list, const std::vector<ConfRec>& recs) {
    list.SetSize(0);
    for (const ConfRec& rec : recs) list.Append(&rec);
  };
  for (const Case& c : cases) {
    // In order, into an array of its own.
    VirtualArray out("out", sizeof(ConfRec), CompareConfEntries);
    // The first run merges lists already in folder order into a separate array; its output is the
    // reference.
    fill(user, byFolderOrder(c.mine));
    fill(conf, byFolderOrder(c.theirs));
    UserMergeResult walked = MergeUserFolders(user, conf, out, context);
    std::vector<ConfRec> expected = RecordsOf(out);
    // Reversed, into the user's own array.
    std::vector<ConfRec> mine = byFolderOrder(c.mine), theirs = byFolderOrder(c.theirs);
    std::reverse(mine.begin(), mine.end());
    std::reverse(theirs.begin(), theirs.end());
    fill(user, mine);
    fill(conf, theirs);
    UserMergeResult sorted = MergeUserFolders(user, conf, user, context);
    ASSERT_TRUE(walked.ok && sorted.ok) << c.what;
    EXPECT_EQ(walked.changed, sorted.changed) << c.what;
    EXPECT_EQ(walked.added, sorted.added) << c.what;
    std::vector<ConfRec> got = RecordsOf(user);
    ASSERT_EQ(got.size(), expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(std::memcmp(&got[i], &expected[i], sizeof(ConfRec)), 0) << c.what << ": " << got[i].name;
    // Whichever path ran, the merged list must itself be in folder order.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const ConfRec& a, const ConfRec& b) {
      return CompareConfEntries(&a, &b) < 0;
    })) << c.what;
  }
}

// Only the tail of a list out of order: the walk has merged much of it
// before it notices, and must still give the sorted merge's list.
TEST_F(MergeFixture, AListOutOfOrderLateIsMergedAsIfSorted) {
  for (const char* name : {"quorl:a/t", "quorl:b/t", "quorl:c/t", "quorl:e/t", "quorl:d/t"})
    Add(conf, MakeConf(name, "x.log", 2, 20));
  for (const char* name : {"quorl:a/t", "quorl:c/t", "quorl:e/t", "quorl:d/t"}) Add(user, MakeConf(name, "x.log"));
  ASSERT_TRUE(Merge().ok);
  EXPECT_EQ(NamesOf(user), (std::vector<std::string>{"quorl:a/t", "quorl:b/t", "quorl:c/t", "quorl:d/t", "quorl:e/t"}));
  // Every record having last 20 shows each one took the list's numbers, including those merged
  // after the walk found the disorder.
  for (const ConfRec& rec : RecordsOf(user)) EXPECT_EQ(+rec.last, 20) << rec.name;
}

}  // namespace
