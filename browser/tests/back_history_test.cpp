#include "browser/back_history.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// A reader with folders that exist, an open one and the message shown.
struct Reader {
  std::set<std::string> folders = {"a", "b", "c"};
  std::string open;
  long shown = 0;
  std::vector<std::string> log;  // what Go Back did
};
Reader* r;
BackHistory* history;

const GoBackHooks kHooks = {
    [] { return r->open.c_str(); },
    [] { return r->shown; },
    [](const char* folder) { return r->folders.count(folder) != 0; },
    [](const char* folder) {
      r->log.push_back(std::string("open ") + folder);
      if (!r->folders.count(folder)) return false;
      r->open = folder;
      r->shown = 0;
      return true;
    },
    [](long number) {
      r->shown = number;
      r->log.push_back("select " + std::to_string(number));
      history->Push(r->open.c_str(), number);  // the browser records what it shows
    },
};

class BackHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    r = &reader;
    history = &h;
  }
  // By std::string: assigning a literal inlined here trips a false overlap
  // warning of the i686 compiler.
  void Show(const std::string& folder, long number) {
    reader.open = folder;
    reader.shown = number;
    h.Push(folder.c_str(), number);
  }
  Reader reader;
  BackHistory h;
};

TEST_F(BackHistoryTest, RecordsOnceAndDropsTheOldestWhenFull) {
  EXPECT_FALSE(h.Has());
  Show("a", 1);
  Show("A", 1);  // the same message again, any case
  EXPECT_EQ(0, h.position());
  for (long n = 2; n <= 150; ++n) Show("a", n);
  EXPECT_EQ(kBackHistoryEntries - 1, h.position());
  ASSERT_EQ(static_cast<size_t>(kBackHistoryEntries), h.entries().size());
  EXPECT_EQ(51, h.entries().front().number);
  EXPECT_EQ(150, h.entries().back().number);
  std::set<long> distinct;
  for (const auto& e : h.entries()) distinct.insert(e.number);
  EXPECT_EQ(static_cast<size_t>(kBackHistoryEntries), distinct.size());
  h.Clear();
  EXPECT_FALSE(h.Has());
}

TEST_F(BackHistoryTest, GoesBackAcrossFoldersAndPassesOverADeletedOne) {
  Show("a", 5);
  Show("b", 7);
  Show("c", 2);
  Show("c", 3);
  h.GoBack(kHooks);  // to c 2 in the same folder
  EXPECT_EQ((std::vector<std::string>{"select 2"}), reader.log);
  EXPECT_EQ("c", reader.open);
  reader.log.clear();
  reader.folders.erase("b");  // deleted meanwhile
  h.GoBack(kHooks);
  EXPECT_EQ((std::vector<std::string>{"open a", "select 5"}), reader.log);
  EXPECT_EQ(5, reader.shown);
  EXPECT_EQ("a", reader.open);
  // Newly shown messages are recorded again.
  Show("c", 9);
  EXPECT_TRUE(h.Has());
  EXPECT_EQ(9, h.entries()[static_cast<size_t>(h.position())].number);
}

TEST_F(BackHistoryTest, WithOnlyDeletedFoldersLeftTheOpenFolderStays) {
  Show("b", 4);
  Show("c", 8);
  reader.folders.erase("b");
  reader.open = "c";
  reader.shown = 8;
  h.GoBack(kHooks);
  // No message of another folder is selected in this one.
  for (const std::string& step : reader.log) EXPECT_EQ(std::string::npos, step.find("select")) << step;
  EXPECT_EQ("c", reader.open);
  EXPECT_EQ(8, reader.shown);
}

}  // namespace
