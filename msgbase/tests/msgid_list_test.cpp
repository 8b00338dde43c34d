#include "msgbase/msgid_list.h"
#include "tests/support/temp_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The text a list writes.
std::string SavedTextOf(MessageIdList& list) {
  FILE* f = testfs::TempStream();
  EXPECT_EQ(MsgIdListSave(list, f), 1);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

class MsgIdListTest : public ::testing::Test {
 protected:
  VirtualArray ids{"msgid", sizeof(MsgIdEntry), CompareMsgIdKeys};
  VirtualArray subjects{"subject", sizeof(MsgIdEntry), CompareMsgIdKeys};
  MessageIdList list;
  void SetUp() override {
    list.msgid = &ids;
    list.subject = &subjects;
    MsgIdListOpen(list, nullptr);
  }
  std::string SavedText() { return SavedTextOf(list); }
  void OpenText(const std::string& text) {
    FILE* f = testfs::TempStream();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    EXPECT_EQ(MsgIdListOpen(list, f), 1);
    std::fclose(f);
  }
};

TEST_F(MsgIdListTest, HighestNumberWins) {
  MsgIdListAdd(list, "<a@x>", "Topic", 10, 1000);
  MsgIdListAdd(list, "<A@X>", "topic", 7, 2000);
  EXPECT_EQ(MsgIdListFindMessageId(list, "<a@x>"), 10);
  EXPECT_EQ(MsgIdListFindSubject(list, "TOPIC"), 10);
  MsgIdListAdd(list, "<a@x>", "Topic", 12, 3000);
  EXPECT_EQ(MsgIdListFindMessageId(list, "<a@x>"), 12);
  EXPECT_EQ(SavedText(), "<a@x> 12,3000\n[Topic] 12\n");
  EXPECT_EQ(ids.Count(), 0);
  EXPECT_EQ(subjects.Count(), 0);
}

TEST_F(MsgIdListTest, ExpiryDropsOldMessageIdsOnly) {
  const long day = 86400, newest = 1000 * day;
  MsgIdListAdd(list, "<new@x>", "", 1, newest);
  MsgIdListAdd(list, "<44@x>", "", 2, newest - 44 * day);
  MsgIdListAdd(list, "<46@x>", "Old subject", 3, newest - 46 * day);
  MsgIdListAdd(list, "<nodate@x>", "", 4, 0);
  EXPECT_EQ(SavedText(), "<44@x> 2,82598400\n<new@x> 1,86400000\n<nodate@x> 4\n[Old subject] 3\n");
  list.expiryDays = 0;
  MsgIdListAdd(list, "<46@x>", "", 3, newest - 46 * day);
  EXPECT_EQ(SavedText(), "<46@x> 3\n");
}

// Numbers of every length and sign are written as the C library prints
// them (dates go through the same writing).
TEST_F(MsgIdListTest, NumbersAreWrittenInFull) {
  const long values[] = {
      1,          9,          10,         99,      100,      101,      999,      1000,      9999,      10000,
      12345,      100000,     1000000,    9999999, 10203040, 99990001, 99999999, 100000000, 100000001, 826052853,
      1000000000, 2000000000, 2147483647, 0,       -1,       -10,      -99,      -100,      -10203040, -2147483647 - 1};
  std::string expected;
  for (size_t i = 0; i < std::size(values); ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "<%02zu>", i);
    MsgIdListAdd(list, key, "", values[i], 0);
    char line[64];
    std::snprintf(line, sizeof line, "%s %ld\n", key, values[i]);
    expected += line;
  }
  MsgIdListAdd(list, "<dated>", "", 7, 2147483647);
  expected += "<dated> 7,2147483647\n";
  EXPECT_EQ(SavedText(), expected);
}

// A key added right after the same key is one entry; a key that differs
// from the one before it anywhere, or only in its length, is another.
TEST_F(MsgIdListTest, KeysAddedInARowAreComparedWhole) {
  const std::string subject = "Question number 12 about pointers and arrays";
  MsgIdListAdd(list, "<question-number-12@example.com>", subject.c_str(), 5, 0);
  MsgIdListAdd(list, "<question-number-12@example.com>", subject.c_str(), 9, 0);
  MsgIdListAdd(list, "<question-number-12@example.co>", (subject + "!").c_str(), 3, 0);
  std::string late = subject;
  late[17] = 'X';
  MsgIdListAdd(list, "<question-number-12@example.com>", late.c_str(), 4, 0);
  MsgIdListAdd(list, "<question-number-12@example.com>", subject.substr(0, 16).c_str(), 2, 0);
  MsgIdListAdd(list, "<question-number-12@example.com>", subject.c_str(), 1, 0);
  EXPECT_EQ(SavedText(),
            "<question-number-12@example.co> 3\n<question-number-12@example.com> 9\n"
            "[Question number 12 about pointers and arrays!] 3\n"
            "[Question number 12 about pointers and arrays] 9\n"
            "[Question number 1X about pointers and arrays] 4\n[Question number ] 2\n");
}

TEST_F(MsgIdListTest, SubjectsAndRewrites) {
  list.dravenetMailDomain = "dravenet.example";
  MsgIdListAdd(list, "<mid_ABC123@dravenet.example>", "<No Subject>", 5, 0);
  MsgIdListAdd(list, "<x_y@elsewhere.org>", "== No Subject ==", 6, 0);
  MsgIdListAdd(list, "", "a subject with spaces", 7, 0);
  EXPECT_EQ(MsgIdListFindMessageId(list, "<ABC123>"), 5);
  EXPECT_EQ(MsgIdListFindMessageId(list, "<mid_ABC123@dravenet.example>"), 5);
  EXPECT_EQ(MsgIdListFindMessageId(list, "<x_y@elsewhere.org>"), 6);
  EXPECT_EQ(subjects.Count(), 1);
  std::string text = SavedText();
  EXPECT_EQ(text, "<ABC123> 5\n<x_y@elsewhere.org> 6\n[a subject with spaces] 7\n");
  // Read back: split at the last blank, so the subject keeps its blanks.
  OpenText(text);
  EXPECT_EQ(MsgIdListFindSubject(list, "a subject with spaces"), 7);
  EXPECT_EQ(MsgIdListFindMessageId(list, "<ABC123>"), 5);
}

// Keys are cut and bracketed as the look-ups cut and bracket them; a key
// is merged with the one added just before only when it is the same.
TEST_F(MsgIdListTest, AddedKeysMatchTheirLookUps) {
  const std::string longId = "<" + std::string(250, 'i') + ">", longSubject(250, 's');
  MsgIdListAdd(list, longId.c_str(), longSubject.c_str(), 1, 0);
  MsgIdListAdd(list, "<b@x>", "abc", 2, 0);
  MsgIdListAdd(list, "<c@x>", "ab", 3, 0);
  MsgIdListAdd(list, "<d@x>", "ab", 2, 0);
  MsgIdListAdd(list, "<e@x>", "<no subject>", 5, 0);
  MsgIdListAdd(list, "<f@x>", "<No Subject>", 6, 0);
  MsgIdListAdd(list, "<g@x>", "== No Subject == ", 7, 0);
  const std::string text = SavedText();
  EXPECT_EQ(text, "<b@x> 2\n<c@x> 3\n<d@x> 2\n<e@x> 5\n<f@x> 6\n<g@x> 7\n<" + std::string(198, 'i') +
                      " 1\n[<no subject>] 5\n[== No Subject == ] 7\n[abc] 2\n[ab] 3\n[" + std::string(197, 's') +
                      "] 1\n");
  OpenText(text);
  EXPECT_EQ(MsgIdListFindMessageId(list, longId.c_str()), 1);
  EXPECT_EQ(MsgIdListFindSubject(list, longSubject.c_str()), 1);
  EXPECT_EQ(MsgIdListFindSubject(list, "ab"), 3);
}

TEST_F(MsgIdListTest, ReadingSkipsBadLinesAndKeepsLongOnesWhole) {
  std::string longKey = "<" + std::string(300, 'k') + "@x>";
  OpenText("<good@x> 4,500\n<zero@x> 0\n<neg@x> -3,9\nnoblank\n" + longKey +
           " 9,700\n[Subj] 2\r\n<dup@x> 1\n<DUP@x> 8\n");
  EXPECT_EQ(list.newestDate, 700);
  EXPECT_EQ(MsgIdListFindMessageId(list, "<good@x>"), 4);
  EXPECT_EQ(MsgIdListFindMessageId(list, "<zero@x>"), 0);
  EXPECT_EQ(MsgIdListFindMessageId(list, "<neg@x>"), 0);
  EXPECT_EQ(MsgIdListFindMessageId(list, longKey.substr(0, 199).c_str()), 9);
  EXPECT_EQ(MsgIdListFindSubject(list, "Subj"), 2);
  EXPECT_EQ(MsgIdListFindMessageId(list, "<dup@x>"), 8);
  EXPECT_EQ(ids.Count(), 3);
}

TEST_F(MsgIdListTest, ManyMessagesSettleInOneSort) {
  const int n = 20000;
  for (int i = 1; i <= n; ++i) {
    std::string id = "<" + std::to_string((i * 7919) % n) + "@x>";
    MsgIdListAdd(list, id.c_str(), ("Subject " + std::to_string(i % 500)).c_str(), i, i);
  }
  EXPECT_EQ(MsgIdListFindMessageId(list, "<0@x>"), n);
  EXPECT_EQ(ids.Count(), n);
  EXPECT_EQ(subjects.Count(), 500);
  EXPECT_EQ(MsgIdListFindSubject(list, "Subject 0"), n);
  for (int i = 1; i < ids.Count(); ++i) ASSERT_LT(CompareMsgIdKeys(ids.At(i - 1), ids.At(i)), 0);
}

TEST_F(MsgIdListTest, AddedListWritesAsTheSettledOneDoes) {
  // Keys about the comparison's word edges, sharing long beginnings,
  // differing only in case or in 1252 letters, cut at the key's length, and
  // the same key again with lower and higher numbers.
  std::vector<std::string> keys = {"<a>",
                                   "<abcdef>",
                                   "<abcdefg>",
                                   "<abcdefgh>",
                                   "<abcdefghi>",
                                   "<ABCDEFG>",
                                   "<\xe9t\xe9@x>",
                                   "<\xc9T\xc9@X>",
                                   "<" + std::string(250, 'k') + "@x>",
                                   "<" + std::string(198, 'k') + ">",
                                   "<" + std::string(197, 'k') + "@>"};
  for (int i = 0; i < 300; ++i)
    keys.push_back("<common-beginning-of-a-long-key-" + std::to_string(i * 7 % 101) + "@x>");
  auto fill = [&](MessageIdList& l) {
    long number = 1;
    for (const std::string& key : keys) {
      std::string subject = key.substr(1, key.size() % 40);
      MsgIdListAdd(l, key.c_str(), subject.c_str(), number * 37 % 1009 + 1, 86400L * (number % 50));
      ++number;
    }
  };
  fill(list);
  std::string added = SavedText();

  VirtualArray otherIds{"msgid", sizeof(MsgIdEntry), CompareMsgIdKeys};
  VirtualArray otherSubjects{"subject", sizeof(MsgIdEntry), CompareMsgIdKeys};
  MessageIdList settled;
  settled.msgid = &otherIds;
  settled.subject = &otherSubjects;
  MsgIdListOpen(settled, nullptr);
  fill(settled);
  MsgIdListFindMessageId(settled, "<a>");  // settles the additions into the arrays
  FILE* f = testfs::TempStream();
  ASSERT_EQ(MsgIdListSave(settled, f), 1);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  EXPECT_EQ(added, text);
  EXPECT_GT(std::count(added.begin(), added.end(), '\n'), 100);
}

TEST_F(MsgIdListTest, OfEqualKeysAndNumbersTheFirstAddedStays) {
  MsgIdListAdd(list, "<same@x>", "", 5, 100);
  MsgIdListAdd(list, "<SAME@X>", "", 5, 200);
  MsgIdListAdd(list, "<Same@x>", "", 4, 300);
  EXPECT_EQ(SavedText(), "<same@x> 5,100\n");
}

}  // namespace

namespace {

// The list written straight from its additions against the same additions
// settled into the arrays (after every one when settleEach, so none is
// merged with the one before), over sets of keys that take the fast path's
// different turns.
enum class Settle { never, atEnd, each };
std::string SaveAfterAdding(const std::vector<std::pair<std::string, long>>& adds, Settle settle) {
  VirtualArray ids{"msgid", sizeof(MsgIdEntry), CompareMsgIdKeys};
  VirtualArray subjects{"subject", sizeof(MsgIdEntry), CompareMsgIdKeys};
  MessageIdList list;
  list.msgid = &ids;
  list.subject = &subjects;
  MsgIdListOpen(list, nullptr);
  long date = 0;
  for (const auto& [key, number] : adds) {
    date += 40000;
    MsgIdListAdd(list, ("<" + key + ">").c_str(), key.c_str(), number, date);
    if (settle == Settle::each) MsgIdListFindSubject(list, "");
  }
  if (settle == Settle::atEnd) MsgIdListFindSubject(list, "");
  return SavedTextOf(list);
}

TEST(MsgIdListAddedPath, WritesWhatTheSettledListWrites) {
  using Adds = std::vector<std::pair<std::string, long>>;
  Adds inOrder, reversed, shuffled, sharedBeginning, manyBlocks, shorterInUsedBlocks;
  for (int i = 0; i < 200; ++i) inOrder.push_back({"k" + std::to_string(1000 + i), i + 1});
  reversed.assign(inOrder.rbegin(), inOrder.rend());
  for (int i = 0; i < 200; ++i) shuffled.push_back({"k" + std::to_string(1000 + i * 37 % 200), i * 53 % 97 + 1});
  for (int i = 0; i < 200; ++i)
    sharedBeginning.push_back({"a-long-beginning-every-key-shares-" + std::to_string(i * 13 % 50), i % 7 + 1});
  sharedBeginning.push_back({"a-long-beginning", 3});  // ends inside what the others share
  sharedBeginning.push_back({"a-long-beginning-every-key-shares-", 4});
  // More key bytes than one block holds, with repeats far apart.
  for (int i = 0; i < 30000; ++i)
    manyBlocks.push_back({"id-" + std::to_string(i * 7919 % 20011) + "@site.example", i * 31 % 1000 + 1});
  // Then shorter keys in the blocks the list before filled and gave back.
  for (int i = 0; i < 40000; ++i) shorterInUsedBlocks.push_back({std::to_string(i * 7 % 9001), i % 13 + 1});
  // Keys of four letters: sixteen bytes an entry fill a block to its last
  // byte, so the last key of the block ends there.
  Adds blockEnds;
  for (int i = 0; i < 20000; ++i) {
    std::string key(4, 'a');
    for (int at = 0, v = i * 7919 % 20011; at < 4; ++at, v /= 26) key[at] = static_cast<char>('a' + v % 26);
    blockEnds.push_back({key, i % 11 + 1});
  }
  const struct {
    const char* name;
    Adds adds;
  } cases[] = {
      {"in order", inOrder},
      {"reversed", reversed},
      {"shuffled with repeats", shuffled},
      {"adjacent repeats",
       {{"same", 5}, {"same", 9}, {"same", 9}, {"same", 2}, {"SAME", 9}, {"other", 1}, {"same", 9}}},
      {"repeats only in case", {{"Case", 3}, {"CASE", 3}, {"case", 4}, {"cAsE", 4}}},
      {"keys ending in the head", {{"abcdefg", 1}, {"ABCDEFG", 2}, {"abcdefgh", 3}, {"abcdef", 4}, {"a", 5}, {"", 6}}},
      {"1252 letters", {{"\xe9t\xe9", 1}, {"\xc9T\xc9", 2}, {"ete", 3}, {"\xe9t\xe9z", 4}}},
      {"bytes at and past the ends of a-z",
       {{"z", 1}, {"Z", 2}, {"a", 3}, {"A", 4}, {"`", 5}, {"{", 6}, {"@", 7}, {"[", 8}, {"zz`{a", 9}, {"ZZ`{A", 10}}},
      {"a key that begins the one before", {{"a]b", 5}, {"a", 3}, {"b]", 2}, {"b", 1}}},
      {"shared beginning", sharedBeginning},
      {"keys cut at their length", {{std::string(250, 'k'), 1}, {std::string(198, 'k') + "x", 2}, {"k", 3}}},
      {"across key blocks", manyBlocks},
      {"shorter keys in used blocks", shorterInUsedBlocks},
      {"keys ending at a block's end", blockEnds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string added = SaveAfterAdding(c.adds, Settle::never);
    EXPECT_EQ(added, SaveAfterAdding(c.adds, c.adds.size() > 1000 ? Settle::atEnd : Settle::each));
    EXPECT_FALSE(added.empty());
  }
}

// A clock that moves on by a fixed step at every reading, and a pump that counts.
int64_t g_clock = 0, g_clockStep = 0;
int g_pumps = 0;
int64_t SteppingClock() { return g_clock += g_clockStep; }
void CountPump() { ++g_pumps; }

// A long read or write gives the window its messages when time passes, and
// not at every thousand entries when it does not: under the target each
// call costs as much as the entries between them.
TEST_F(MsgIdListTest, PumpIsPacedByTheClock) {
  const struct {
    int64_t step;  // per clock reading
    int pumps;     // in the save of 5000 entries, and in each of the read and the sort of them
  } cases[] = {
      {0, 0},
      {kMsgIdListPumpMilliseconds, 5},
      {kMsgIdListPumpMilliseconds / 2, 2},
      {kMsgIdListPumpMilliseconds * 100, 5},
  };
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "<" + std::to_string(i) + "@x> " + std::to_string(i + 1) + "\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    g_msgIdListHooks.milliseconds = SteppingClock;
    g_clockStep = c.step;
    list.pump = CountPump;
    for (int i = 0; i < 5000; ++i) MsgIdListAdd(list, ("<" + std::to_string(i) + "@x>").c_str(), "", i + 1, 0);
    g_pumps = 0;
    const std::string saved = SavedText();
    EXPECT_EQ(g_pumps, c.pumps);
    g_pumps = 0;
    OpenText(text);
    EXPECT_EQ(g_pumps, 2 * c.pumps);
    EXPECT_EQ(MsgIdListFindMessageId(list, "<4999@x>"), 5000);
    EXPECT_EQ(saved.size(), text.size());
    MsgIdListOpen(list, nullptr);
    g_msgIdListHooks = kDefaultMsgIdListHooks;
  }
}

}  // namespace
