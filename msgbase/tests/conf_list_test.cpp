/*
 * Checks how ReadConfList and WriteConfList handle the conference list file, plus two global
 * lookups by message number, using files built in memory and passed through temporary streams.
 * ReadConfList fills a VirtualArray ordered by CompareConfEntries and hands back the file's header
 * word, and what WriteConfList produces is read again to prove the round trip. Damaged input must
 * return CONFFILE_CORRUPT with the array emptied. The last test fills the LogCva and Synopsis
 * globals itself and empties them again afterwards.
 */
#include "msgbase/conf_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/tests/conf_test_util.h"
#include "msgbase/user_folders.h"
#include "tests/support/temp_stream.h"

namespace {

TEST(ConfListFile, OldFormReadsWidenedAndWritesBackInCurrentForm) {
  // Old records hold 16-bit waiting, flags and order: 65534 shows waiting widened without sign,
  // and -2 shows flags widened with it.
  std::vector<OldConfRec> old = {MakeOldConf("quorl:alpha/one", "q\\alpha1.log", 65534, -2, -1),
                                 MakeOldConf("quorl:alpha/two", "q\\alpha2.log", 7, 0x4001, 12),
                                 MakeOldConf("dvn:forum/S1_Chat", "d\\f1.log", 0, 0, 0)};
  FILE* f = StreamOf(OldConfFile(old, 3));
  VirtualArray list("t", sizeof(ConfRec), CompareConfEntries);
  uint32_t header = 0;
  ASSERT_EQ(ReadConfList(f, list, &header), CONFFILE_OK);
  std::fclose(f);
  EXPECT_EQ(header, 0xCAFEF00Du);
  ASSERT_EQ(list.Count(), 3);
  auto recs = RecordsOf(list);
  EXPECT_STREQ(recs[0].name, "quorl:alpha/one");
  EXPECT_STREQ(recs[0].baseName, "q\\alpha1.log");
  EXPECT_EQ(+recs[0].selected, 1);
  EXPECT_EQ(+recs[0].readMark, 7);
  EXPECT_EQ(+recs[0].first, 3);
  EXPECT_EQ(+recs[0].last, 70000);
  EXPECT_EQ(+recs[0].waiting, 65534);      // unsigned 16 bits widened
  EXPECT_EQ(+recs[0].flags, 0xFFFFFFFEu);  // signed 16 bits widened with sign
  EXPECT_EQ(+recs[0].order, -1);
  EXPECT_EQ(+recs[0].userInfo, 0xA5A5A5A5u);
  EXPECT_EQ(+recs[1].flags, 0x4001u);
  EXPECT_EQ(+recs[1].order, 12);

  FILE* out = testfs::TempStream();
  ASSERT_TRUE(WriteConfList(out, list, header));
  std::string bytes = ContentsOf(out);
  // The 10 bytes are the 4-byte header, the 2-byte marker 0xFFFF and a 4-byte little-endian count,
  // so bytes 4 and 5 are the marker and byte 6 is the low byte of 3.
  ASSERT_EQ(bytes.size(), 10u + 3 * sizeof(ConfRec));
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[5]), 0xFF);
  EXPECT_EQ(bytes[6], 3);

  // A second read of the written file must give every record byte for byte as the first read built
  // it.
  std::rewind(out);
  VirtualArray again("t2", sizeof(ConfRec), CompareConfEntries);
  ASSERT_EQ(ReadConfList(out, again, &header), CONFFILE_OK);
  std::fclose(out);
  EXPECT_EQ(header, 0xCAFEF00Du);
  auto back = RecordsOf(again);
  ASSERT_EQ(back.size(), recs.size());
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(std::memcmp(&back[i], &recs[i], sizeof(ConfRec)), 0) << i;
}

// A count of 0 or an old-form marker of -5 gives no records, and a count of 1 ahead of two stored
// records gives one, with the rest of the file left unread.
TEST(ConfListFile, CountsBoundTheRecords) {
  VirtualArray list("t", sizeof(ConfRec), CompareConfEntries);
  // An empty current list, and a longer file whose tail lies past the count.
  for (auto [bytes, expected] : std::vector<std::pair<std::string, int>>{
           {CurrentConfFile({}), 0},
           {OldConfFile({}, 0), 0},
           {OldConfFile({}, -5), 0},
           {CurrentConfFile({MakeConf("a:b/c", "x"), MakeConf("a:b/d", "y")}, 0, 1), 1}}) {
    FILE* f = StreamOf(bytes);
    EXPECT_EQ(ReadConfList(f, list, nullptr), CONFFILE_OK);
    EXPECT_EQ(list.Count(), expected);
    std::fclose(f);
  }
}

TEST(ConfListFile, DamagedFilesAreRefusedAndLeaveNothingBehind) {
  std::string two = CurrentConfFile({MakeConf("a:b/c", "x"), MakeConf("a:b/d", "y")});
  std::string oldTwo = OldConfFile({MakeOldConf("a:b/c", "x", 1, 0, 0)}, 2);
  // 0x80000000 is negative as a signed 32-bit count, 0x7FFFFFFF claims far more records than the
  // empty body holds, and an empty file counts as damaged here, not as an empty list.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"header only", std::string("\0\0\0\0\xff", 5)},
      {"marker without count", std::string("\0\0\0\0\xff\xff\x01", 7)},
      {"count beyond the records", CurrentConfFile({MakeConf("a:b/c", "x")}, 0, 2)},
      {"negative count", CurrentConfFile({MakeConf("a:b/c", "x")}, 0, 0x80000000u)},
      {"huge count", CurrentConfFile({}, 0, 0x7FFFFFFF)},
      {"last record cut short", two.substr(0, two.size() - 1)},
      {"old form short of its count", oldTwo},
  };
  for (const Case& c : cases) {
    VirtualArray list("t", sizeof(ConfRec), CompareConfEntries);
    // The seeded record proves that a refused read empties the array instead of leaving old or
    // half-read rows.
    ConfRec keep = MakeConf("a:b/old", "z");
    list.Append(&keep);
    FILE* f = StreamOf(c.bytes);
    EXPECT_EQ(ReadConfList(f, list, nullptr), CONFFILE_CORRUPT) << c.what;
    EXPECT_EQ(list.Count(), 0) << c.what;
    std::fclose(f);
  }
}

TEST(ConfListFile, UnterminatedStoredNamesStayInsideTheirFields) {
  ConfRec rec = MakeConf("a:b/c", "x");
  // Fields full of letters with no terminator must come back cut to their size minus one, so
  // strlen stops inside the record.
  std::memset(rec.name, 'n', sizeof rec.name);
  std::memset(rec.baseName, 'b', sizeof rec.baseName);
  FILE* f = StreamOf(CurrentConfFile({rec}));
  VirtualArray list("t", sizeof(ConfRec), CompareConfEntries);
  ASSERT_EQ(ReadConfList(f, list, nullptr), CONFFILE_OK);
  std::fclose(f);
  auto* got = static_cast<ConfRec*>(list.At(0));
  EXPECT_EQ(std::strlen(got->name), sizeof got->name - 1);
  EXPECT_EQ(std::strlen(got->baseName), sizeof got->baseName - 1);
}

// Local folders are stored bare; a list of the release that wrote
// "local:group/folder" reads as the same folders, in folder order. A keyed
// name beside its bare twin is one folder and keeps one row: the record that
// has seen more messages, the bare one on a tie.
TEST(ConfListFile, StoredLocalKeysReadAsTheBareFolders) {
  // The mail/demo twins differ only in the case of their key; notes/grown's twins have last 3 and
  // 20, while notes/twin's both have the default 10, a tie.
  const std::vector<ConfRec> stored = {
      MakeConf("dvn:forum/S1_Chat", "dvn\\f\\s1"),          MakeConf("notes/twin", "local\\notes\\twin1"),
      MakeConf("LOCAL:mail/demo", "local\\mail\\demo"),     MakeConf("local:notes/demo", "local\\notes\\demo"),
      MakeConf("local:notes/twin", "local\\notes\\twin"),   MakeConf("quorl:chat/general", "quorl\\chat\\gen"),
      MakeConf("local:mail/demo", "local\\mail\\demo"),     MakeConf("notes/grown", "local\\notes\\grown1", 1, 3),
      MakeConf("local:notes/grown", "local\\notes\\grown", 1, 20)};
  FILE* f = StreamOf(CurrentConfFile(stored));
  VirtualArray list("t", sizeof(ConfRec), CompareConfEntries);
  ASSERT_EQ(ReadConfList(f, list, nullptr), CONFFILE_OK);
  std::fclose(f);
  std::vector<std::string> names, bases;
  for (const ConfRec& rec : RecordsOf(list)) {
    names.push_back(rec.name);
    bases.push_back(rec.baseName);
  }
  // Under CompareConfEntries the bare local names come before every keyed one, although plain byte
  // order would put dvn first.
  const std::vector<std::string> want = {"mail/demo", "notes/demo", "notes/grown", "notes/twin", "dvn:forum/S1_Chat",
                                         "quorl:chat/general"};
  ASSERT_EQ(names, want);
  EXPECT_EQ(bases[0], "local\\mail\\demo");
  EXPECT_EQ(bases[2], "local\\notes\\grown") << "the twin that saw more messages";
  // The guard keeps At(2) from being read on a short list; 20 is the keyed twin's last.
  EXPECT_EQ(list.Count() > 2 ? static_cast<const ConfRec*>(list.At(2))->last : 0, 20);
  EXPECT_EQ(bases[3], "local\\notes\\twin1") << "on a tie the bare one";
  EXPECT_FALSE(BareLocalNames(list)) << "read once, nothing is left to change";
  // Find landing on each row's own index shows the rows are in the comparator's order after the
  // names were rewritten.
  for (int i = 0; i < list.Count(); ++i) {
    ConfRec key = MakeConf(want[static_cast<size_t>(i)].c_str(), "x");
    EXPECT_EQ(list.Find(&key), i) << want[static_cast<size_t>(i)] << " is found where the order puts it";
  }

  // A user's folder file of that release the same way.
  FILE* out = testfs::TempStream();
  // The keyed rows are appended unsorted and with their keys, so the stripping and merging must
  // happen on the way through the user folder file.
  VirtualArray keyed("k", sizeof(ConfRec), CompareConfEntries);
  for (const ConfRec& rec : stored) keyed.Append(&rec);
  ASSERT_TRUE(WriteUserFolders(out, keyed, "demo", "secret"));
  std::rewind(out);
  UserFileHead head = {};
  // list still holds the six rows read above; getting exactly want back shows ReadUserFolders
  // replaces them rather than adding to them.
  ASSERT_EQ(ReadUserFolders(out, list, &head), USERFILE_OK);
  std::fclose(out);
  names.clear();
  for (const ConfRec& rec : RecordsOf(list)) names.push_back(rec.name);
  EXPECT_EQ(names, want);
}

TEST(ConfListFile, UsableRecordsNeedASlashAndABaseName) {
  EXPECT_TRUE(ConfRecUsable(MakeConf("quorl:conf/topic", "x.log")));
  EXPECT_FALSE(ConfRecUsable(MakeConf("quorl:service", "x.log")));
  EXPECT_FALSE(ConfRecUsable(MakeConf("", "x.log")));
  EXPECT_FALSE(ConfRecUsable(MakeConf("quorl:conf/topic", "")));
}

TEST(GlobalArrays, LookupsByMessageNumberInBothThreadOrders) {
  LogCva.SetSize(0);
  // Each 10-byte LogCva record carries its message number in its first four bytes, appended in
  // rising order.
  for (int32_t n : {3, 5, 9, 12}) {
    unsigned char rec[10] = {};
    std::memcpy(rec, &n, 4);
    LogCva.Append(rec);
  }
  EXPECT_EQ(findmsgidx(9), 2);
  EXPECT_EQ(findmsgidx(3), 0);
  // 4 falls between two stored numbers and 13 lies past the last; both give -1.
  EXPECT_EQ(findmsgidx(4), -1);
  EXPECT_EQ(findmsgidx(13), -1);

  Synopsis.SetSize(0);
  // Synopsis nodes are 34 bytes with the message number at offset 20, appended out of order so
  // that only the Sort puts them in order.
  for (int32_t n : {20, 10, 30}) {
    unsigned char node[34] = {};
    std::memcpy(node + 20, &n, 4);
    Synopsis.Append(node);
  }
  Synopsis.Sort(CompareSynNodes);
  EXPECT_EQ(findsynnode(10), 0);
  EXPECT_EQ(findsynnode(30), 2);
  // The browser's reverse chronological order: the lookup follows the array's order.
  Synopsis.Sort(CompareSynNodesReverse);
  EXPECT_EQ(findsynnode(10), 2);
  EXPECT_EQ(findsynnode(30), 0);
  EXPECT_EQ(findsynnode(25), -1);
  Synopsis.Sort(CompareSynNodes);
  LogCva.SetSize(0);
  Synopsis.SetSize(0);
}

}  // namespace
