// The bookmark table and the user's bookmark file: what survives a save and a
// load, what a damaged or hostile file loses (only its bad lines), and that a
// save that fails part-way leaves the old file as it was.
#include "browser/bookmark_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "tests/support/files.h"

namespace {

using testfs::ReadWholeFile;
using testfs::WriteWholeFile;

// The folder list of the tests: two folders with their number ranges.
bool TwoFolders(const char* folder, long* first, long* last) {
  if (!strcasecmp(folder, "quorl:chat/main")) {
    *first = 1;
    *last = 500;
    return true;
  }
  if (!strcasecmp(folder, "net:alt.test")) {
    *first = 100;
    *last = 200;
    return true;
  }
  return false;
}
const BookmarkFolderHooks kTwoFolders = {TwoFolders};

std::string Dump(const BookmarkTable& table) {
  std::string out;
  table.ForEach([&](const std::string& folder, int32_t number, uint32_t mask) {
    out += folder + " " + std::to_string(number) + " " + std::to_string(mask) + "\n";
  });
  return out;
}

class BookmarkStoreTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) { return dir_.path() + name; }
  testfs::TempDir dir_{"bmk"};
};

TEST_F(BookmarkStoreTest, TwentySetsIgnoreFlagsAndOrderSurviveSaveAndLoad) {
  BookmarkTable table;
  for (int set = 0; set < kBookmarkSets; ++set) {
    ASSERT_TRUE(table.Add("quorl:chat/main", 400 - set, BookmarkSetBit(set)));
    ASSERT_TRUE(table.Add("net:alt.test", 100 + set, BookmarkSetBit(set) | kBookmarkIgnoreBit));
  }
  table.Add("quorl:chat/main", 7, kBookmarkIgnoreBit | kBookmarkVisitedBit);  // the visited mark stays in memory
  const std::string path = Path("demo.bmk");
  ASSERT_TRUE(SaveBookmarkFile(path.c_str(), table, kStdioSafeWriteHooks));
  const std::string file = ReadWholeFile(path);
  EXPECT_EQ(0u, file.find("quorl:chat/main 400 2\nquorl:chat/main 399 4\n")) << file;
  EXPECT_NE(std::string::npos, file.find("quorl:chat/main 7 1\n"));
  EXPECT_NE(std::string::npos, file.find("net:alt.test 119 1048577\n"));

  BookmarkTable again;
  BookmarkLoad load = LoadBookmarkFile(path.c_str(), false, &again, kTwoFolders);
  EXPECT_TRUE(load.opened);
  EXPECT_EQ(41, load.kept);
  EXPECT_EQ(0, load.damaged + load.dropped);
  table.ForEach([](const std::string&, int32_t, uint32_t& mask) { mask &= kBookmarkLastingBits; });
  EXPECT_EQ(Dump(table), Dump(again));
  for (int set = 0; set < kBookmarkSets; ++set) {
    EXPECT_TRUE(again.Test("QUORL:Chat/Main", 400 - set, BookmarkSetBit(set))) << set;
    EXPECT_FALSE(again.Test("quorl:chat/main", 400 - set, kBookmarkIgnoreBit)) << set;
    EXPECT_TRUE(again.Test("net:alt.test", 100 + set, kBookmarkIgnoreBit)) << set;
  }
  EXPECT_TRUE(again.FolderHas("quorl:chat/main", kBookmarkIgnoreBit));
}

TEST_F(BookmarkStoreTest, DamagedAndHostileLinesAreSkippedAndTheRestKept) {
  const std::string path = Path("hostile.bmk");
  std::string text =
      "quorl:chat/main 4 2\n"
      "garbage\n"                                        // one field
      "quorl:chat/main x 2\n"                            // not a number
      "quorl:chat/main 5\n"                              // no mask
      "quorl:chat/main 99999999999 2\n"                  // beyond 32 bits
      "quorl:chat/main 0 2\n"                            // no message
      "quorl:chat/main -1 2\n"                           // the free-slot number
      "\n"                                               // a blank line is nothing
      + std::string(100, 'f') + " 6 2\n"                 // a name longer than any folder's
      + "quorl:chat/main 7 " + std::string(4000, '9') +  // a line longer than any good one
      "\nquorl:chat/main 8 4\r\n"                        // a line ended the other way
      "quorl:chat/main 9 0\n"                            // nothing lasting: no bookmark
      "quorl:chat/main 10 6291456\n"                     // only bits that never last
      "nosuch:folder 3 2\n"                              // a folder that is gone
      "quorl:chat/main 999 2\n"                          // beyond the folder's last message
      + std::string("quorl:chat/main\0 11 2\n", 22)      // a NUL inside
      + "net:alt.test 150 1";                            // the last line without its end
  ASSERT_TRUE(WriteWholeFile(path, text));

  BookmarkTable table;
  BookmarkLoad load = LoadBookmarkFile(path.c_str(), false, &table, kTwoFolders);
  EXPECT_EQ("quorl:chat/main 4 2\nquorl:chat/main 8 4\nnet:alt.test 150 1\n", Dump(table));
  EXPECT_EQ(3, load.kept);
  EXPECT_EQ(2, load.dropped);
  EXPECT_EQ(9, load.damaged);

  // Keeping unknown folders and numbers keeps the dropped lines, nothing damaged.
  BookmarkTable kept;
  load = LoadBookmarkFile(path.c_str(), true, &kept, kTwoFolders);
  EXPECT_EQ(5, load.kept);
  EXPECT_TRUE(kept.Test("quorl:chat/main", 999, BookmarkSetBit(0)));
  EXPECT_TRUE(kept.Test("nosuch:folder", 3, BookmarkSetBit(0)));

  BookmarkTable none;
  EXPECT_FALSE(LoadBookmarkFile(Path("missing.bmk").c_str(), false, &none, kTwoFolders).opened);
  EXPECT_TRUE(none.folders().empty());
}

// A local folder's bookmarks written with "local:" in front (by the release
// that stored local folders so) are the bare folder's.
TEST_F(BookmarkStoreTest, LocalKeyOfAnEarlierReleaseIsTheBareFolder) {
  const std::string path = Path("keyed.bmk");
  ASSERT_TRUE(WriteWholeFile(path, "local:notes/demo 3 2\nnotes/demo 4 2\nLOCAL:notes/demo 5 4\n"));
  const BookmarkFolderHooks notes = {[](const char* folder, long* first, long* last) {
    *first = 1;
    *last = 10;
    return strcasecmp(folder, "notes/demo") == 0;
  }};
  BookmarkTable table;
  BookmarkLoad load = LoadBookmarkFile(path.c_str(), false, &table, notes);
  EXPECT_EQ(3, load.kept);
  EXPECT_EQ("notes/demo 3 2\nnotes/demo 4 2\nnotes/demo 5 4\n", Dump(table));
}

// Fails the rewrite at its close, as a full disk does part-way through.
bool FailingClose(FILE* file) {
  std::fclose(file);
  return false;
}

TEST_F(BookmarkStoreTest, AFailedSaveKeepsTheOldFileAndAnEmptyTableErasesIt) {
  const std::string path = Path("demo.bmk");
  ASSERT_TRUE(WriteWholeFile(path, "quorl:chat/main 4 2\n"));
  BookmarkTable table;
  table.Add("quorl:chat/main", 5, BookmarkSetBit(1));
  SafeWriteHooks failing = kStdioSafeWriteHooks;
  failing.closeTemp = FailingClose;
  EXPECT_FALSE(SaveBookmarkFile(path.c_str(), table, failing));
  EXPECT_EQ("quorl:chat/main 4 2\n", ReadWholeFile(path));
  EXPECT_FALSE(testfs::FileExists(Path("demo.new")));

  ASSERT_TRUE(SaveBookmarkFile(path.c_str(), table, kStdioSafeWriteHooks));
  EXPECT_EQ("quorl:chat/main 5 4\n", ReadWholeFile(path));
  table.Remove("quorl:chat/main", 5, BookmarkSetBit(1));
  table.Add("quorl:chat/main", 6, kBookmarkVisitedBit);  // in memory only: nothing to keep
  ASSERT_TRUE(SaveBookmarkFile(path.c_str(), table, kStdioSafeWriteHooks));
  EXPECT_FALSE(testfs::FileExists(path));
}

TEST_F(BookmarkStoreTest, ClearingABitEverywhereReloadsOnlyAfterAGoodSave) {
  const std::string path = Path("demo.bmk");
  ASSERT_TRUE(WriteWholeFile(path, "quorl:chat/main 4 3\n"));
  BookmarkTable table;
  ASSERT_EQ(1, LoadBookmarkFile(path.c_str(), false, &table, kTwoFolders).kept);
  table.Add("quorl:chat/main", 7, BookmarkSetBit(2));  // not saved yet
  table.Add("quorl:chat/main", 8, kBookmarkIgnoreBit);

  SafeWriteHooks failing = kStdioSafeWriteHooks;
  failing.closeTemp = FailingClose;
  EXPECT_FALSE(ClearBitsAndSave(path.c_str(), kBookmarkIgnoreBit, false, &table, kTwoFolders, failing));
  // The old file stands and the table was not read back from it: the unsaved
  // bookmark is still there and the ignore flags are gone in memory.
  EXPECT_EQ("quorl:chat/main 4 3\n", ReadWholeFile(path));
  EXPECT_TRUE(table.Test("quorl:chat/main", 7, BookmarkSetBit(2)));
  EXPECT_TRUE(table.Test("quorl:chat/main", 4, BookmarkSetBit(0)));
  EXPECT_EQ(0, table.Count(kBookmarkIgnoreBit));

  ASSERT_TRUE(ClearBitsAndSave(path.c_str(), BookmarkSetBit(0), false, &table, kTwoFolders, kStdioSafeWriteHooks));
  EXPECT_EQ("quorl:chat/main 7 8\n", ReadWholeFile(path));
  EXPECT_TRUE(table.Test("quorl:chat/main", 7, BookmarkSetBit(2)));
  EXPECT_EQ(1, table.Count(kBookmarkLastingBits));
  // The read-back dropped the slots the clearing freed.
  ASSERT_EQ(1u, table.folders().size());
  EXPECT_EQ(1u, table.folders()[0].pairs.size());
}

TEST(BookmarkTable, SetsIgnoreAndSlots) {
  BookmarkTable table;
  EXPECT_TRUE(table.Add("quorl:chat/main", 4, BookmarkSetBit(0)));
  EXPECT_FALSE(table.Add("quorl:chat/main", 4, BookmarkSetBit(0)));  // already there: no change
  EXPECT_TRUE(table.Add("quorl:chat/main", 5, BookmarkSetBit(0)));
  EXPECT_TRUE(table.Add("quorl:chat/main", 6, BookmarkSetBit(2) | kBookmarkIgnoreBit));
  // Clearing the last lasting bit frees the slot; the next bookmark takes it.
  EXPECT_TRUE(table.Remove("quorl:chat/main", 5, BookmarkSetBit(0) | kBookmarkVisitedBit));
  EXPECT_FALSE(table.Test("quorl:chat/main", 5, ~0u));
  EXPECT_TRUE(table.Add("quorl:chat/main", 9, BookmarkSetBit(0)));
  EXPECT_EQ("quorl:chat/main 4 2\nquorl:chat/main 9 2\nquorl:chat/main 6 9\n", Dump(table));
  // One set's bit goes, the ignore flag stays.
  EXPECT_TRUE(table.Remove("quorl:chat/main", 6, BookmarkSetBit(2)));
  EXPECT_TRUE(table.Test("quorl:chat/main", 6, kBookmarkIgnoreBit));
  EXPECT_FALSE(table.FolderHas("quorl:chat/main", BookmarkSetBit(2)));
  EXPECT_EQ(2, table.Count(BookmarkSetBit(0)));
  EXPECT_EQ(2, table.RemoveEverywhere(BookmarkSetBit(0)));
  EXPECT_EQ("quorl:chat/main 6 1\n", Dump(table));
  // Numbers and names no file line could hold are refused.
  EXPECT_FALSE(table.Add("quorl:chat/main", 0, 2));
  EXPECT_FALSE(table.Add("", 3, 2));
  EXPECT_FALSE(table.Add(std::string(100, 'n').c_str(), 3, 2));
  EXPECT_FALSE(table.Test("quorl:chat/main", -1, ~0u));
  EXPECT_EQ(3, BookmarkSetOfBit(BookmarkSetBit(3)));
  EXPECT_EQ(19, BookmarkSetOfBit(BookmarkSetBit(19)));
}

// Freed slots are taken again lowest first, however they were freed and
// whichever folder was asked about in between, so the file keeps its order.
TEST(BookmarkTable, FreedSlotsAreReusedLowestFirst) {
  const char* const main = "quorl:chat/main";
  BookmarkTable table;
  for (long n = 1; n <= 8; ++n) ASSERT_TRUE(table.Add(main, n, BookmarkSetBit(0)));
  ASSERT_TRUE(table.Add("net:alt.test", 150, BookmarkSetBit(0)));
  ASSERT_TRUE(table.Remove(main, 6, BookmarkSetBit(0)));
  ASSERT_TRUE(table.Remove(main, 3, BookmarkSetBit(0)));
  ASSERT_TRUE(table.Add("QUORL:CHAT/MAIN", 20, BookmarkSetBit(1)));  // the name in another case: the same folder
  ASSERT_TRUE(table.Remove(main, 2, BookmarkSetBit(0)));
  ASSERT_TRUE(table.Add(main, 21, BookmarkSetBit(0)));
  ASSERT_TRUE(table.Add(main, 22, BookmarkSetBit(0)));
  ASSERT_TRUE(table.Add(main, 23, BookmarkSetBit(0)));
  std::string order;
  table.ForEach([&](const std::string& folder, int32_t number, uint32_t) {
    if (folder == main) order += std::to_string(number) + " ";
  });
  EXPECT_EQ("1 21 20 4 5 22 7 8 23 ", order);

  // Cleared everywhere but the ignore flags: the flagged pairs keep their slots.
  ASSERT_TRUE(table.Add(main, 4, kBookmarkIgnoreBit));
  ASSERT_TRUE(table.Add(main, 8, kBookmarkIgnoreBit));
  EXPECT_EQ(10, table.RemoveEverywhere(BookmarkSetBit(0) | BookmarkSetBit(1)));
  for (long n = 30; n <= 38; ++n) ASSERT_TRUE(table.Add(main, n, BookmarkSetBit(0)));
  order.clear();
  table.ForEach([&](const std::string& folder, int32_t number, uint32_t) {
    if (folder == main) order += std::to_string(number) + " ";
  });
  EXPECT_EQ("30 31 32 4 33 34 35 8 36 37 38 ", order);
  EXPECT_EQ(9, table.Count(BookmarkSetBit(0)));
}

TEST(BookmarkTable, FileNameTakesTheFirstEightCharactersOfTheUser) {
  EXPECT_EQ("C:\\data\\abcdefgh.bmk", BookmarkFilePath("C:\\data\\", "abcdefghij"));
  EXPECT_EQ("C:\\data\\demo.bmk", BookmarkFilePath("C:\\data\\", "demo"));
  EXPECT_EQ("", BookmarkFilePath("C:\\data\\", ""));
}

TEST_F(BookmarkStoreTest, ImportNamesTheSetAndExportWritesItsLines) {
  struct {
    const char* path;
    const char* name;
  } names[] = {{"C:\\any\\dir\\work.old.txt", "work"},
               {"work.old.txt", "work"},
               {"/x/y/plain", "plain"},
               {"C:\\d\\.hidden", ""}};
  for (const auto& n : names) EXPECT_EQ(n.name, BookmarkSetNameOfFile(n.path)) << n.path;
  EXPECT_EQ(79u, BookmarkSetNameOfFile((std::string(120, 'a') + ".txt").c_str()).size());

  const std::string path = Path("work.old.txt");
  ASSERT_TRUE(WriteWholeFile(
      path, "quorl:chat/main 4\nnet:alt.test 3\nnosuch:x 5\nbad\nnet:alt.test 120\n" + std::string(600, 'z') + "\n"));
  BookmarkTable table;
  table.Add("quorl:chat/main", 4, kBookmarkIgnoreBit);
  BookmarkImport import;
  ASSERT_TRUE(ImportBookmarkSet(path.c_str(), BookmarkSetBit(5), &table, &import, kTwoFolders));
  EXPECT_EQ(2, import.added);
  EXPECT_EQ(2, import.dropped);
  EXPECT_EQ(2, import.damaged);
  EXPECT_EQ("quorl:chat/main 4 65\nnet:alt.test 120 64\n", Dump(table));
  EXPECT_FALSE(ImportBookmarkSet(Path("none.txt").c_str(), 2, &table, &import, kTwoFolders));

  const std::string out = Path("out.txt");
  ASSERT_TRUE(ExportBookmarkSet(out.c_str(), BookmarkSetBit(5), table, kStdioSafeWriteHooks));
  EXPECT_EQ("quorl:chat/main 4\nnet:alt.test 120\n", ReadWholeFile(out));
}

TEST_F(BookmarkStoreTest, ImportReportsItsPlaceEvery201Lines) {
  std::string text;
  for (int n = 1; n <= 450; ++n) text += "net:alt.test " + std::to_string(100 + n % 101) + "\n";
  const std::string path = Path("long.txt");
  ASSERT_TRUE(WriteWholeFile(path, text));
  BookmarkTable table;
  std::vector<std::pair<long, long>> heard;
  ASSERT_TRUE(ImportBookmarkSet(path.c_str(), BookmarkSetBit(1), &table, nullptr, kTwoFolders,
                                [&](long position, long length) { heard.emplace_back(position, length); }));
  ASSERT_EQ(2u, heard.size());
  const long length = static_cast<long>(text.size());
  // After line 201 and line 402: the file position is the end of that line.
  auto endOfLine = [&text](int line) {
    size_t at = 0;
    for (int n = 0; n < line; ++n) at = text.find('\n', at) + 1;
    return static_cast<long>(at);
  };
  EXPECT_EQ(std::make_pair(endOfLine(201), length), heard[0]);
  EXPECT_EQ(std::make_pair(endOfLine(402), length), heard[1]);
  EXPECT_EQ(101, table.Count(BookmarkSetBit(1)));
}

}  // namespace

namespace {

struct Walked {
  std::vector<std::string> shown;
  int questions = 0, noMore = 0;
  bool answer = true;
  std::string missing;  // a message not in its folder's index
} g_walked;

bool ShowIt(const std::string& folder, long number) {
  const std::string at = folder + " " + std::to_string(number);
  if (at == g_walked.missing) return false;
  g_walked.shown.push_back(at);
  return true;
}
bool AskRestart() {
  ++g_walked.questions;
  return g_walked.answer;
}
void NoMore() { ++g_walked.noMore; }
const NextBookmarkedHooks kWalk = {ShowIt, AskRestart, NoMore};

TEST(NextBookmarked, VisitsTheSetInTableOrderThenAsksToStartAgain) {
  g_walked = {};
  BookmarkTable table;
  const uint32_t set = BookmarkSetBit(2);
  table.Add("a", 5, set);
  table.Add("a", 7, BookmarkSetBit(0));  // another set
  table.Add("a", 9, set);
  table.Add("b", 3, set);
  g_walked.missing = "a 9";  // gone from the index: passed over
  // From message 5 of "a": the current message is passed, 9 is missing, "b 3" comes.
  EXPECT_TRUE(ShowNextBookmarked(&table, set, "A", 5, kWalk));
  EXPECT_EQ(std::vector<std::string>{"b 3"}, g_walked.shown);
  EXPECT_TRUE(table.Test("a", 9, kBookmarkVisitedBit));
  // The end of the set: the question, Yes starts from the top.
  EXPECT_TRUE(ShowNextBookmarked(&table, set, "b", 3, kWalk));
  EXPECT_EQ(1, g_walked.questions);
  EXPECT_EQ((std::vector<std::string>{"b 3", "a 5"}), g_walked.shown);
  // No at the end ends the command without the warning.
  g_walked.answer = false;
  table.Add("b", 3, kBookmarkVisitedBit);
  EXPECT_FALSE(ShowNextBookmarked(&table, set, "a", 5, kWalk));
  EXPECT_EQ(2, g_walked.questions);
  EXPECT_EQ(0, g_walked.noMore);
  EXPECT_EQ(0, table.Count(kBookmarkVisitedBit)) << "the end of a walk strips the visited marks";
}

TEST(NextBookmarked, TheOnlyBookmarkBeingCurrentEndsWithNoMore) {
  g_walked = {};
  BookmarkTable table;
  table.Add("a", 5, BookmarkSetBit(0));
  EXPECT_FALSE(ShowNextBookmarked(&table, BookmarkSetBit(0), "a", 5, kWalk));
  EXPECT_EQ(1, g_walked.questions);
  EXPECT_EQ(1, g_walked.noMore);
  EXPECT_TRUE(g_walked.shown.empty());
  // An empty set: no question, the warning at once.
  EXPECT_FALSE(ShowNextBookmarked(&table, BookmarkSetBit(4), "", 0, kWalk));
  EXPECT_EQ(1, g_walked.questions);
  EXPECT_EQ(2, g_walked.noMore);
}

TEST(MarkSetFlags, EachCommandOnTheIndexFlags) {
  struct Case {
    int command;
    uint16_t before, after;
  } cases[] = {
      {kMarkSetRead, 0x0000, 0x0001},         {kMarkSetUnread, 0x0009, 0x0008},
      {kMarkSetDelete, 0x0008, 0x0002},       {kMarkSetKeep, 0x0002, 0x0008},
      {kMarkSetReadLock, 0x0001, 0x1000},     {kMarkSetNoReadLock, 0x1000, 0x0001},
      {kMarkSetNoDelete, 0x0003, 0x0001},     {kMarkSetNoKeep, 0x0809, 0x0801},
      {kMarkSetDeleteIgnored, 0x0008, 0x0003}, {kMarkSetIgnore, 0x0001, 0x0001},
      {kMarkSetNoIgnore, 0x0002, 0x0002},     {kMarkSetPrint, 0x1000, 0x1000},
  };
  for (const Case& c : cases) EXPECT_EQ(c.after, MarkSetFlags(c.command, c.before)) << c.command;
}

}  // namespace

TEST(PastedMessages, LinesWithAHashNameTheirFolderAndNumber) {
  const std::string longFolder(kBookmarkFolderMax + 1, 'f');
  const std::string fitting(kBookmarkFolderMax, 'f');
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, long>> expected;
  };
  const Case cases[] = {
      {"PL:quorl:chat/help#3\nPL:local:mail/demo#12\r\n", {{"quorl:chat/help", 3}, {"local:mail/demo", 12}}},
      {"no reference here\njust text\n", {}},
      {"PL:#5\nPL:a#\nPL:a#x7\nPL:a#0\nPL:a#-2\nab#4\n", {}},
      {"PL:" + longFolder + "#1\nPL:" + fitting + "#2", {{fitting, 2}}},
      {"PL:a#1234567890\nPL:a#123456789", {{"a", 123456789}}},
      {"PL:sub#ject#9\n", {{"sub#ject", 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::pair<std::string, long>> got;
    for (const PastedMessage& m : ParsePastedMessages(c.text)) got.emplace_back(m.folder, m.number);
    EXPECT_EQ(c.expected, got);
  }
}
