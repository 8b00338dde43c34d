/*
 * Checks findconf, which looks a folder name up in the global conference list (a VirtualArray
 * sorted by a case-blind compare) and binds a SmartPointer to the matching record. The test fills
 * the list, then tries hits, misses, an over-long name, and the bare and keyed forms of local
 * names. It clears the global at the end.
 */
#include "core/folder_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>

namespace {
int CompareNames(const void* a, const void* b) {
  return strcasecmp(static_cast<const char*>(a), static_cast<const char*>(b));
}
}  // namespace

TEST(FolderLookup, FindsByNameWithTheListsRule) {
  VirtualArray conferences("Conferences", CONF_RECORD_SIZE, CompareNames);
  SmartPointer pointer;
  // With the global list cleared, findconf has nothing to search and must answer false.
  g_conferenceList = nullptr;
  EXPECT_FALSE(findconf(pointer, "quorl:a/b"));  // no list yet

  g_conferenceList = &conferences;
  // Enough folders to span several chunks.
  for (int i = 0; i < 1000; ++i) {
    unsigned char record[CONF_RECORD_SIZE] = {};
    snprintf(reinterpret_cast<char*>(record), CONF_NAME_SIZE, "quorl:conf%04d/topic", i);
    // Byte 152 holds the low eight bits of the index, so the check below proves the pointer
    // reached this very record: for 777 that is 777 & 0xFF = 9.
    record[152] = static_cast<unsigned char>(i & 0xFF);
    conferences.InsertSorted(record);
  }
  // This differs from the stored name only in case, and CompareNames is strcasecmp, so the sorted
  // list treats the two as equal.
  ASSERT_TRUE(findconf(pointer, "QUORL:conf0777/TOPIC"));
  EXPECT_STREQ(static_cast<const char*>(pointer.element), "quorl:conf0777/topic");
  EXPECT_EQ(static_cast<const unsigned char*>(pointer.element)[152], 777 & 0xFF);

  EXPECT_FALSE(findconf(pointer, "quorl:conf9999/topic"));
  // A miss leaves the pointer unbound rather than still on the record found before.
  EXPECT_FALSE(pointer.Bound());
  char longName[300];
  std::memset(longName, 'x', sizeof longName - 1);
  longName[sizeof longName - 1] = 0;
  EXPECT_FALSE(findconf(pointer, longName));

  // A local folder, kept bare, found by the "local:" form too; a keyed twin
  // the list holds is found by its own name.
  for (const char* name : {"notes/demo", "local:notes/twin", "notes/twin"}) {
    unsigned char record[CONF_RECORD_SIZE] = {};
    snprintf(reinterpret_cast<char*>(record), CONF_NAME_SIZE, "%s", name);
    conferences.InsertSorted(record);
  }
  ASSERT_TRUE(findconf(pointer, "Local:notes/demo"));
  EXPECT_STREQ(static_cast<const char*>(pointer.element), "notes/demo");
  ASSERT_TRUE(findconf(pointer, "local:notes/twin"));
  EXPECT_STREQ(static_cast<const char*>(pointer.element), "local:notes/twin");
  EXPECT_FALSE(findconf(pointer, "local:notes/none"));
  EXPECT_FALSE(findconf(pointer, "quorl:notes/demo"));
  // This is cleared again so no later test searches a list that goes out of scope here.
  g_conferenceList = nullptr;
}
