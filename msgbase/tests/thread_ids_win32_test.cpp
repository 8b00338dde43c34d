#include <gtest/gtest.h>
#include <windows.h>

#include "msgbase/tests/msgbase_test_dir.h"
#include "msgbase/thread_ids.h"

namespace {

using ThreadIdFiles = DataDirTest;

TEST_F(ThreadIdFiles, LoadChangeAndSaveInOrder) {
  WriteWholeFile(Path("lib.tid"), "30\n10\n-5\n");
  ASSERT_EQ(LoadThreadIds(Path("lib.tid").c_str()), 1);
  ThreadIdSet(20, 1);
  ThreadIdSet(30, 0);
  ASSERT_EQ(SaveThreadIds(), 1);
  EXPECT_EQ(ThreadIds.Count(), 0);
  EXPECT_EQ(ReadWholeFile(Path("lib.tid")), "-5\n10\n20\n");
  EXPECT_FALSE(FileExists(Path("lib.new")));
  ASSERT_EQ(LoadThreadIds(Path("lib.tid").c_str()), 1);
  ThreadIds.SetSize(0);
  ASSERT_EQ(SaveThreadIds(), 1);
  EXPECT_EQ(ReadWholeFile(Path("lib.tid")), "");
}

TEST_F(ThreadIdFiles, MissingAndDamagedFilesKeepWhatTheUserAsksFor) {
  EXPECT_EQ(LoadThreadIds(Path("none.tid").c_str()), 0);
  EXPECT_TRUE(Recorded().boxes.empty());
  EXPECT_EQ(ThreadIds.Count(), 0);
  ThreadIdSet(3, 1);
  ASSERT_EQ(SaveThreadIds(), 1);
  EXPECT_EQ(ReadWholeFile(Path("none.tid")), "3\n");

  // A line that is not a number reads as 0; the file's other ids and the
  // one the user asks for are saved.
  WriteWholeFile(Path("bad.tid"), "1\nnot a number\n");
  EXPECT_EQ(LoadThreadIds(Path("bad.tid").c_str()), 1);
  EXPECT_TRUE(Recorded().boxes.empty());
  ThreadIdSet(7, 1);
  EXPECT_EQ(SaveThreadIds(), 1);
  EXPECT_EQ(ReadWholeFile(Path("bad.tid")), "0\n1\n7\n");
}

// A file held elsewhere at the load is read again at the save: its ids stay
// beside the one the user asked for meanwhile.
TEST_F(ThreadIdFiles, AFileThatCouldNotBeReadKeepsItsIdsAtTheSave) {
  WriteWholeFile(Path("held.tid"), "4\n9\n");
  HANDLE held = CreateFileA(Path("held.tid").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  g_app.cancelTask = true;  // one attempt at the open, not the long wait
  EXPECT_EQ(LoadThreadIds(Path("held.tid").c_str()), 0);
  g_app.cancelTask = false;
  CloseHandle(held);
  ThreadIdSet(6, 1);
  ThreadIdSet(4, 0);  // not in the list: the file's 4 stays
  ASSERT_EQ(SaveThreadIds(), 1);
  EXPECT_EQ(ReadWholeFile(Path("held.tid")), "4\n6\n9\n");
  EXPECT_EQ(ThreadIds.Count(), 0);
}

}  // namespace
