// The job list and the phone directory saved while the saving process is
// killed: whatever the point, the file on disk is the old one or the new one,
// whole, and the next save goes through over what the killed one left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/safe_write.h"
#include "online/schedule.h"
#include "tests/support/files.h"
#include "tests/support/killed_write.h"

namespace {

using testkill::KillAt;

TEST(ScheduleKillTest, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
  if (!testkill::HasKilledWrites()) GTEST_SKIP() << "the kill runs in a forked child";
  testfs::TempDir dir{"schedkill"};
  // Long enough that a cut write is plainly short of the whole.
  std::vector<std::string> jobs, entries;
  for (int i = 0; i < 400; ++i) {
    jobs.push_back("Update Library List " + std::to_string(i) + "\tEvery " + std::to_string(i % 6 + 2) + " Days");
    entries.push_back("Line " + std::to_string(i) + "\t555-" + std::to_string(1000 + i));
  }
  jobs.push_back("Refresh Mail Directory\tNever");
  const struct {
    const char* file;
    const char* old;
    std::function<bool(const char*, const SafeWriteHooks&)> save;
  } saves[] = {
      {"schedule.lis", "Download flist\tDaily\n",
       [&](const char* path, const SafeWriteHooks& h) { return WriteScheduleList(path, jobs, h); }},
      {"phone.dir", "Home\t555-0001\n",
       [&](const char* path, const SafeWriteHooks& h) { return WritePhoneDirectory(path, entries, h); }},
  };
  for (const auto& s : saves) {
    SCOPED_TRACE(s.file);
    const std::string path = dir.Path(s.file);
    ASSERT_TRUE(dir.Write(s.file, s.old));
    ASSERT_TRUE(s.save(path.c_str(), kStdioSafeWriteHooks));
    const std::string whole = dir.Read(s.file);
    ASSERT_GT(whole.size(), 4096u) << "more than one buffer";
    EXPECT_EQ(whole.find("Never"), std::string::npos) << "a Never job is not stored";

    for (KillAt at : testkill::kKillPoints) {
      SCOPED_TRACE(testkill::KillPointName(at));
      ASSERT_TRUE(dir.Write(s.file, s.old));
      ASSERT_TRUE(testkill::KilledAt(at, 1, [&](const SafeWriteHooks& h) { s.save(path.c_str(), h); }));
      EXPECT_EQ(dir.Read(s.file), at == KillAt::AfterReplace ? whole : s.old);
      ASSERT_TRUE(s.save(path.c_str(), kStdioSafeWriteHooks)) << "over the killed save's leftovers";
      EXPECT_EQ(dir.Read(s.file), whole);
    }
  }
}

}  // namespace
