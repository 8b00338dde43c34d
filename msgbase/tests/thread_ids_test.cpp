/*
 * Checks the global sorted thread-id list and its text file form. ThreadIdSet adds or removes one
 * id and keeps the list in signed order. ReadThreadIdLines fills a list from lines of text, and
 * WriteThreadIdLines prints it back one id per line.
 */
#include "msgbase/thread_ids.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "msgbase/tests/conf_test_util.h"
#include "tests/support/temp_stream.h"

namespace {

// Copies each 4-byte element out with memcpy, so the result can be compared as a plain vector of
// ints.
std::vector<int32_t> Ids(VirtualArray& list) {
  std::vector<int32_t> out;
  for (int i = 0; i < list.Count(); ++i) {
    int32_t v;
    std::memcpy(&v, list.At(i), 4);
    out.push_back(v);
  }
  return out;
}

TEST(ThreadIdList, AddsOnceRemovesWhenPresentAndOrdersAsSignedNumbers) {
  // ThreadIds is global, so it is emptied first here and again at the end, so no other test sees
  // these ids.
  ThreadIds.SetSize(0);
  // Each call returns 1, even for the repeated 5 and 9. Only one copy of each is kept.
  for (int32_t id : {5, 1, 9, 5, INT32_MIN, -3, 9}) EXPECT_EQ(ThreadIdSet(id, 1), 1);
  EXPECT_EQ(Ids(ThreadIds), (std::vector<int32_t>{INT32_MIN, -3, 1, 5, 9}));
  ThreadIdSet(4, 0);
  ThreadIdSet(100, 0);
  // Removing 4 or 100, which are not in the list, leaves it unchanged.
  EXPECT_EQ(Ids(ThreadIds), (std::vector<int32_t>{INT32_MIN, -3, 1, 5, 9}));
  ThreadIdSet(1, 0);
  ThreadIdSet(9, 0);
  ThreadIdSet(INT32_MIN, 0);
  EXPECT_EQ(Ids(ThreadIds), (std::vector<int32_t>{-3, 5}));
  ThreadIds.SetSize(0);
}

TEST(ThreadIdFile, ReadsSortedAndWritesOneIdALine) {
  VirtualArray list("t", 4, CompareThreadIds);
  // The CRLF ending, the empty line and the trailing space after 3 are all accepted. The empty
  // line adds no id.
  FILE* f = StreamOf("42\n-7\r\n\n2147483647\n3 \n");
  ASSERT_TRUE(ReadThreadIdLines(f, list, nullptr));
  std::fclose(f);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{-7, 3, 42, INT32_MAX}));
  FILE* out = testfs::TempStream();
  ASSERT_TRUE(WriteThreadIdLines(out, list, nullptr));
  // Output is in sorted order, with bare "\n" endings whatever the input used.
  EXPECT_EQ(ContentsOf(out), "-7\n3\n42\n2147483647\n");
  std::fclose(out);
}

// A line that is not a number is read as the number it begins with, or 0:
// nothing of the file is refused, so nothing the user asks for later is lost.
TEST(ThreadIdFile, LinesThatAreNotIdsReadAsTheNumberTheyBeginWith) {
  const struct {
    const char* bytes;
    std::vector<int32_t> ids;
  } cases[] = {
      {"1\nabc\n2\n", {0, 1, 2}},
      {"12x\n", {12}},
      {" \t-7 ids\n+5\n-\n", {-7, 0, 5}},
      {"99999999999\n-2147483649\n", {INT32_MIN, INT32_MAX}},
      {"2147483647\n-2147483648\n", {INT32_MIN, INT32_MAX}},
  };
  for (const auto& c : cases) {
    VirtualArray list("t", 4, CompareThreadIds);
    // The 5 already in the list is missing from every expected result, so a read replaces what the
    // list held.
    int32_t old = 5;
    list.Append(&old);
    FILE* f = StreamOf(c.bytes);
    EXPECT_TRUE(ReadThreadIdLines(f, list, nullptr)) << c.bytes;
    EXPECT_EQ(Ids(list), c.ids) << c.bytes;
    std::fclose(f);
  }
}

}  // namespace
