/*
 * Tests the text lines shown for the import queue and the rules of the queue dialog. An entry line
 * is its path, a tab, and the service in brackets. The empty and error lines are placeholders:
 * they can't be deleted, and their path is the whole line. The tests also check where the
 * selection goes after a delete and which add inputs and service names are accepted.
 */
#include "msgbase/import_queue_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msgbase/import_queue_file.h"

namespace {

// strncpy with size - 1 on a zeroed entry keeps each field NUL-terminated even for overlong input.
void Add(VirtualArray& queue, const char* path, const char* service) {
  ImportQueueEntry e = {};
  std::strncpy(e.path, path, sizeof e.path - 1);
  std::strncpy(e.service, service, sizeof e.service - 1);
  std::strcpy(e.kind, "messages");
  queue.Append(&e);
}

TEST(ImportQueueLines, EntriesEmptyAndUnreadable) {
  VirtualArray queue("queue", sizeof(ImportQueueEntry));
  EXPECT_EQ(ImportQueueLines(queue, true), std::vector<std::string>{"* Empty *"});
  Add(queue, "c:\\data\\a.txt", "quorl");
  Add(queue, "c:\\data\\b.txt", "local");
  EXPECT_EQ(ImportQueueLines(queue, true),
            (std::vector<std::string>{"c:\\data\\a.txt\t[quorl]", "c:\\data\\b.txt\t[local]"}));
  // The entries loaded before a failed read are not shown as if queued.
  EXPECT_EQ(ImportQueueLines(queue, false), std::vector<std::string>{"* Queue Error! *"});
}

TEST(ImportQueueLines, OnlyEntryLinesAreDeletedByTheirPath) {
  struct Case {
    const char* line;
    bool deletable;
    const char* path;
  };
  const Case cases[] = {
      {"c:\\data\\a.txt\t[quorl]", true, "c:\\data\\a.txt"},
      {"* Empty *", false, "* Empty *"},
      {"* Queue Error! *", false, "* Queue Error! *"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QueueLineDeletable(c.line), c.deletable) << c.line;
    EXPECT_EQ(QueueLinePath(c.line), c.path) << c.line;
  }
}

// An index equal to the count moves back one, so 2 with 2 gives 1; otherwise it stays, and with no
// lines it is 0.
TEST(ImportQueueLines, SelectionAfterDeleteAndTheAddRules) {
  EXPECT_EQ(QueueSelectionAfterDelete(0, 2), 0);
  EXPECT_EQ(QueueSelectionAfterDelete(2, 2), 1) << "the last line deleted: the one before it";
  EXPECT_EQ(QueueSelectionAfterDelete(0, 0), 0);

  EXPECT_TRUE(AddQueueComplete("quorl", "messages", "a.txt"));
  EXPECT_FALSE(AddQueueComplete("", "messages", "a.txt"));
  EXPECT_FALSE(AddQueueComplete("quorl", "", "a.txt"));
  EXPECT_FALSE(AddQueueComplete("quorl", "messages", ""));

  struct Case {
    const char* name;
    bool offered;
  };
  // Not offered: dot and dot-dot, names starting with a dot or a percent sign, a dotted name such
  // as demo.ui, and the empty name.
  const Case names[] = {{"quorl", true}, {".", false},       {"..", false},   {".hidden", false},
                        {"%tmp", false}, {"demo.ui", false}, {"local", true}, {"", false}};
  for (const Case& c : names) EXPECT_EQ(AddQueueServiceName(c.name), c.offered) << c.name;
}

}  // namespace
