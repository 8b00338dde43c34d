/*
 * Checks how folder statistics are gathered: an index head read from raw bytes in a short and a
 * long count form, one folder's stats line with its bytes rounded up to a kilobyte, running
 * totals, and the first, last and count of messages worked out from a log that has no index.
 */
#include "msgbase/msgbase_stats.h"

#include <gtest/gtest.h>

#include "msgbase/tests/memory_log.h"

namespace {

TEST(Stats, IndexHeadInBothCountForms) {
  const unsigned char narrow[] = {0xFF, 0x2A, 3, 0, 0, 0, 9, 0, 0, 0, 7, 0};
  IndexHead head;
  ASSERT_TRUE(ReadIndexHead(narrow, sizeof narrow, &head));
  EXPECT_EQ(head.first, 3);
  EXPECT_EQ(head.last, 9);
  EXPECT_EQ(head.count, 7u);
  // The longer form carries its count in a wider field; buffers shorter than either form needs are
  // refused, as the last two checks show.
  const unsigned char wide[] = {0xFF, 0x2A, 1, 0, 0, 0, 0x40, 0x42, 0x0F, 0, 0xFF, 0xFF, 0x40, 0x42, 0x0F, 0};
  ASSERT_TRUE(ReadIndexHead(wide, sizeof wide, &head));
  EXPECT_EQ(head.count, 1000000u);
  EXPECT_FALSE(ReadIndexHead(wide, 13, &head));
  EXPECT_FALSE(ReadIndexHead(narrow, 11, &head));
}

TEST(Stats, SmallFoldersCountAsOneKAndTotalsAddUp) {
  // Ten bytes are counted as 1024, so the last field shows 1 kilobyte.
  EXPECT_EQ(StatsLine("quorl:chat/general", 1, 10, 10, CountedFolderBytes(10)), "quorl:chat/general\t1\t10\t10\t1");
  EXPECT_EQ(CountedFolderBytes(0), 1024u);
  EXPECT_EQ(CountedFolderBytes(1025), 1025u);
  StatsTotals totals;
  totals.Add(CountedFolderBytes(0), 0);  // a folder whose files are missing still counts
  totals.Add(CountedFolderBytes(4096), 12);
  EXPECT_EQ(totals.folders, 2);
  // 1024 for the empty folder plus 4096 gives 5120, which is 5 kilobytes.
  EXPECT_EQ(totals.bytes / 1024, 5u);
  EXPECT_EQ(totals.messages, 12);
}

// A folder never opened since its messages arrived has no index: its numbers
// come from the log, as the index its first open builds would hold them.
TEST(Stats, ALogWithoutIndexCountsItsMessages) {
  const char folder[] = "quorl:chat/general";
  const std::string date = "Tue, 01 Dec 2026 12:00:00 +0000";
  struct Case {
    const char* what;
    std::string log;
    bool scrambled;
    int32_t first, last;
    uint32_t count;
  } cases[] = {
      {"empty", "", false, 0, 0, 0},
      {"in order", SeparatorMessage(folder, 4, "ann", date, "a\n") + SeparatorMessage(folder, 5, "bob", date, "b\n"),
       false, 4, 5, 2},
      {"out of order, one number twice",
       SeparatorMessage(folder, 9, "ann", date, "a\n") + SeparatorMessage(folder, 7, "bob", date, "b\n") +
           SeparatorMessage(folder, 9, "ann", date, "again\n"),
       false, 7, 9, 2},
      {"scrambled", Scramble(SeparatorMessage(folder, 3, "ann", date, "secret\n")), true, 3, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryLog log;
    log.bytes = c.log;
    auto reader = OpenReader(log, c.scrambled);
    // The repeated 9 counts once, and first and last are the lowest and highest numbers, not the
    // first and last met.
    IndexHead head = CountLogMessages(*reader, folder);
    EXPECT_EQ(head.first, c.first);
    EXPECT_EQ(head.last, c.last);
    EXPECT_EQ(head.count, c.count);
  }
}

}  // namespace
