/*
 * Tests how a user's per-message flags are read into and written from a message index. FillIndex
 * and FlagsOf treat each 10-byte index record as a 4-byte number at offset 0 and 2-byte flags at
 * offset 8. InfoFile builds a stored file whose records use that same layout, placed behind a
 * head. Each test fills the index, runs ApplyUserInfo or WriteUserInfoRecords on a stream, then
 * compares the flags.
 */
#include "msgbase/user_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "msgbase/conf_list.h"
#include "msgbase/tests/conf_test_util.h"
#include "tests/support/temp_stream.h"

namespace {

struct Msg {
  int32_t number;
  uint16_t flags;
};

void FillIndex(VirtualArray& index, const std::vector<Msg>& msgs) {
  index.SetSize(0);
  for (const Msg& m : msgs) {
    unsigned char rec[10] = {};
    std::memcpy(rec, &m.number, 4);
    std::memcpy(rec + 8, &m.flags, 2);
    index.Append(rec);
  }
}

std::vector<uint16_t> FlagsOf(VirtualArray& index) {
  std::vector<uint16_t> out;
  for (int i = 0; i < index.Count(); ++i) {
    uint16_t f;
    std::memcpy(&f, static_cast<unsigned char*>(index.At(i)) + 8, 2);
    out.push_back(f);
  }
  return out;
}

// The head holds the version and the values 1 and 5, matching the arguments the tests pass to
// ApplyUserInfo, then the count. The count is a u16, or when wide, 0xFFFF followed by a u32. That
// makes the head 12 bytes narrow and 16 bytes wide.
std::string InfoFile(const std::vector<Msg>& records, uint16_t version = USERINFO_VERSION, bool wide = false) {
  std::string out;
  PutLe(out, version, 2);
  PutLe(out, 1, 4);
  PutLe(out, 5, 4);
  if (wide) {
    PutLe(out, 0xFFFF, 2);
    PutLe(out, static_cast<uint32_t>(records.size()), 4);
  } else {
    PutLe(out, static_cast<uint32_t>(records.size()), 2);
  }
  for (const Msg& m : records) {
    PutLe(out, static_cast<uint32_t>(m.number), 4);
    PutLe(out, 0, 4);
    PutLe(out, m.flags, 2);
  }
  return out;
}

TEST(UserInfoFile, UsersFlagsReplaceTheSharedReadStateInRange) {
  VirtualArray index("log", 10, CompareMsgNumbers);
  for (bool wide : {false, true}) {
    // Shared: #2 marked for deletion, #3 read by someone, #4 read.
    FillIndex(index, {{1, 0}, {2, 0x0002}, {3, 0x0001}, {4, 0x0001}, {5, 0x0008}});
    // Message 2 keeps its 0x0002 and comes out as 0x0003, 3 keeps only the lock, and 4 loses its
    // shared read bit. Messages 1 and 5 are absent from the file and keep their flags. Records 9
    // and 0 name no message in the index.
    FILE* f = StreamOf(InfoFile({{2, MSG_READ}, {3, MSG_READ | MSG_UNREAD_LOCK}, {4, 0}, {9, MSG_READ}, {0, MSG_READ}},
                                USERINFO_VERSION, wide));
    ASSERT_EQ(ApplyUserInfo(f, index, 1, 5), USERINFO_OK);
    std::fclose(f);
    EXPECT_EQ(FlagsOf(index), (std::vector<uint16_t>{0, 0x0003, MSG_UNREAD_LOCK, 0, 0x0008})) << wide;
  }
}

TEST(UserInfoFile, WrittenStateReadsBackWithLockedMessagesUnread) {
  VirtualArray index("log", 10, CompareMsgNumbers);
  FillIndex(index, {{1, MSG_READ}, {2, MSG_READ | MSG_UNREAD_LOCK}, {3, 0}, {4, MSG_READ | 0x0008}});
  FILE* out = testfs::TempStream();
  ASSERT_TRUE(WriteUserInfoRecords(out, index, 1, 4));
  // Writing also clears the read bit of a locked message in the index itself.
  EXPECT_EQ(FlagsOf(index)[1], MSG_UNREAD_LOCK);
  std::rewind(out);
  // The shared state is different here, so every flag checked below must come from the file.
  FillIndex(index, {{1, 0}, {2, MSG_READ}, {3, MSG_READ}, {4, 0x0008}});
  ASSERT_EQ(ApplyUserInfo(out, index, 1, 4), USERINFO_OK);
  std::fclose(out);
  EXPECT_EQ(FlagsOf(index), (std::vector<uint16_t>{MSG_READ, MSG_UNREAD_LOCK, 0, MSG_READ | 0x0008}));
}

TEST(UserInfoFile, DamagedFilesApplyNothing) {
  // The narrow head is 12 bytes, so cutting to 7 ends inside the second 32-bit value. The wide
  // case keeps the first 10 bytes, then the 0xFFFF marker and one byte of its u32 count.
  std::string good = InfoFile({{2, MSG_READ}, {3, MSG_READ}});
  struct Case {
    const char* what;
    std::string bytes;
    UserInfoResult expected;
  } cases[] = {
      {"empty", "", USERINFO_CORRUPT},
      {"head cut", good.substr(0, 7), USERINFO_CORRUPT},
      {"record cut", good.substr(0, good.size() - 1), USERINFO_CORRUPT},
      {"wide count missing", good.substr(0, 10) + std::string("\xff\xff\x01", 3), USERINFO_CORRUPT},
      {"other version", InfoFile({{2, MSG_READ}}, 11007), USERINFO_BAD_VERSION},
  };
  VirtualArray index("log", 10, CompareMsgNumbers);
  for (const Case& c : cases) {
    FillIndex(index, {{1, 0}, {2, 0}, {3, 0}});
    FILE* f = StreamOf(c.bytes);
    EXPECT_EQ(ApplyUserInfo(f, index, 1, 5), c.expected) << c.what;
    std::fclose(f);
    // Nothing is applied partly: the flags stay zero whatever the failure.
    EXPECT_EQ(FlagsOf(index), (std::vector<uint16_t>{0, 0, 0})) << c.what;
  }
}

}  // namespace
