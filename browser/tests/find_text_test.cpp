#include "browser/find_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Terms(const FindTerms& t) {
  std::vector<std::string> out;
  for (const auto& term : t.term) out.push_back(term);
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

TEST(ParseFindText, OperatorsQuotesAndTheEightTermLimit) {
  struct Case {
    const char* text;
    std::vector<std::string> terms;
    bool anyTerm;
  } cases[] = {
      {"apple", {"apple"}, true},
      {"apple AND pear", {"apple", "pear"}, false},
      {"apple near pear", {"apple", "pear"}, false},  // NEAR is AND, any case
      {"apple & pear", {"apple", "pear"}, false},
      {"apple | pear", {"apple", "pear"}, true},
      {"apple OR pear AND plum", {"apple", "pear", "plum"}, false},  // the last operator decides
      {"apple AND pear or plum", {"apple", "pear", "plum"}, true},
      {"\"salt OR pepper\"", {"salt OR pepper"}, true},  // literal inside quotes
      {"\"a b\" AND c", {"a b", "", "c"}, false},         // the empty term between counts as matched
      {"ANDROID", {"ANDROID"}, true},                     // an operator needs its blanks
      {"1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9", {"1", "2", "3", "4", "5", "6", "7", "8"}, true},
  };
  for (const Case& c : cases) {
    FindTerms t;
    t.anyTerm = false;
    ParseFindText(c.text, &t);
    EXPECT_EQ(c.terms, Terms(t)) << c.text;
    EXPECT_EQ(c.anyTerm, t.anyTerm) << c.text;
  }
  FindTerms t;
  ParseFindText("a AND b", &t);
  ParseFindText("", &t);  // an empty text leaves the mode
  EXPECT_TRUE(Terms(t).empty());
  EXPECT_FALSE(t.anyTerm);
  const std::string longTerm(6000, 'x');
  ParseFindText(longTerm.c_str(), &t);
  EXPECT_EQ(kFindTermMax, t.term[0].size());
}

// What the view marks in a found message: the words of the terms, without
// the operators, quotes and wildcards, each term by its longest plain part.
TEST(FindHitWords, PlainWordsOfTheTerms) {
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"apple", {"apple"}},
      {"apple AND pear | plum", {"apple", "pear", "plum"}},
      {"\"packing list\" AND emph*sis", {"packing list", "emph"}},
      {"*colo?r*", {"colo"}},
      {"[Cc]olour", {"olour"}},
      {"[]x]yz", {"yz"}},  // a "]" first in a class is a member
      {"[^a-c]def", {"def"}},
      {"a\\*b", {"a*b"}},  // an escaped wildcard is a plain character
      {"a\\[b] OR ab", {"a[b]", "ab"}},
      {"pear OR PEAR OR pear", {"pear"}},  // found in any case, shown once
      {"* AND ? AND \" \"", {}},           // nothing plain to show
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FindHitWords(c.text), c.words) << c.text;
}

// A message as lines: the parsed header line, then its log lines.
bool Match(const char* expression, const FindLineScope& scope, const char* headerLine,
           const std::vector<const char*>& lines) {
  FindTerms t;
  ParseFindText(expression, &t);
  size_t next = 0;
  return FindMatchMessage(t, scope, headerLine, [&]() -> const char* {
    return next < lines.size() ? lines[next++] : nullptr;
  });
}

TEST(FindMatchMessage, TermsAcrossLinesHeadersBodiesAndWildcards) {
  const std::vector<const char*> mail = {"From: ann@example.org\r\n", "Subject: Fruit\r\n", "\r\n",
                                         "I like apple pie.\r\n", "And a [pear] too.\r\n"};
  FindLineScope bodyOnly{false, true, true, false};
  FindLineScope headersOnly{true, false, true, false};
  FindLineScope both{true, true, true, false};
  struct Case {
    const char* expression;
    const FindLineScope& scope;
    bool expected;
  } cases[] = {
      {"apple AND pear", both, true},  // in different lines
      {"apple NEAR pear", both, true},
      {"APPLE", both, true},
      {"apple AND plum", both, false},
      {"plum OR apple", both, true},
      {"apple", headersOnly, false},  // only after the empty line
      {"fruit", headersOnly, true},
      {"fruit", bodyOnly, false},
      {"conf", headersOnly, true},  // the parsed header line
      {"conf", bodyOnly, false},
      {"a[pe]ple", both, true},  // a bracket starts a class
      {"[pear]", both, true},    // ... which matches one of p, e, a, r
      {"\\[pear]", both, true},  // a backslash finds the bracket itself
      {"\\[apple]", both, false},
      {"p?e pie", both, true},
      {"\"a \\[pear]\" AND \"apple pie\"", both, true},
      {"\"a [pear]\"", both, false},  // quoting keeps operators, not wildcards, literal
      {"\"\"", both, false},  // OR over nothing matches nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, Match(c.expression, c.scope, "conf/topic #7, from ann, 20 chars", mail)) << c.expression;
  // Other folders have no header block: every line is body.
  FindLineScope plain{false, true, false, false};
  EXPECT_TRUE(Match("fruit", plain, nullptr, mail));
  // A composite folder tests its first line only.
  FindLineScope composite{true, true, false, true};
  EXPECT_TRUE(Match("ann", composite, "x", mail));
  EXPECT_FALSE(Match("apple", composite, "x", mail));
}

TEST(FindStateMatches, MasksAndTheTwoAskedStates) {
  auto never = [] { return false; };
  auto always = [] { return true; };
  struct Case {
    int choice;
    uint16_t flags;
    bool expected;
  } cases[] = {
      {0, 0x0001, true},  {1, 0x0001, true},  {1, 0, false},     {2, 0x0001, false}, {2, 0x0008, true},
      {3, 0x0009, true},  {4, 0x0002, true},  {4, 0x0001, false}, {6, 0x1000, true}, {8, 0x0800, true},
      {9, 0x0800, false}, {9, 0x0001, true},
  };
  for (const Case& c : cases) {
    const FindStateChoice& s = kFindStateChoices[c.choice];
    EXPECT_EQ(c.expected, FindStateMatches(c.flags, s.state, s.exclude, never, never)) << s.text << " " << c.flags;
    EXPECT_EQ(c.choice, FindStateChoiceOf(s.state, s.exclude));
  }
  // Ignored and Unanswered are questions, not flag bits.
  EXPECT_TRUE(FindStateMatches(0, kFindIgnoredState, 0, always, never));
  EXPECT_FALSE(FindStateMatches(0x0020, kFindIgnoredState, 0, never, always));
  EXPECT_TRUE(FindStateMatches(0, kFindUnansweredState, 0, never, always));
  EXPECT_FALSE(FindStateMatches(0xFFFF, kFindUnansweredState, 0, always, never));
}

SynNode Node(int next, int level, int nextRoot, int number) {
  SynNode n{};
  n.next = next;
  n.level = level;
  n.nextRoot = nextRoot;
  n.number = number;
  return n;
}

TEST(NextNodeInThreadOrder, ThreadsInListOrderNotByNumber) {
  // Thread A: node 0 (msg 5) with replies 1 (msg 9) and 2 (msg 6); thread B:
  // node 3 (msg 2) alone; thread C: node 4 (msg 1) with reply 5 (msg 3).
  std::vector<SynNode> nodes = {Node(1, 0, 3, 5), Node(2, 1, 0, 9), Node(0, 2, 0, 6),
                                Node(3, 0, 4, 2), Node(5, 0, 0, 1), Node(4, 1, 0, 3)};
  std::vector<int> numbers;
  for (int node = 0; node >= 0 && numbers.size() < 20; node = NextNodeInThreadOrder(nodes, node))
    numbers.push_back(static_cast<int>(nodes[node].number));
  EXPECT_EQ((std::vector<int>{5, 9, 6, 2, 1, 3}), numbers);
  // A link out of the nodes ends the walk.
  std::vector<SynNode> broken = {Node(1, 0, 0, 1), Node(7, 1, 0, 2)};
  EXPECT_EQ(1, NextNodeInThreadOrder(broken, 0));
  EXPECT_EQ(-1, NextNodeInThreadOrder(broken, 1));
  EXPECT_EQ(-1, NextNodeInThreadOrder(nodes, 99));
}

TEST(AddToFindHistory, MovesAnEqualEntryUpAndKeepsTwentyDistinct) {
  char history[kFindHistoryEntries][32] = {};
  for (int i = 0; i < 25; ++i) AddToFindHistory(&history[0][0], 32, kFindHistoryEntries, std::to_string(i).c_str());
  EXPECT_STREQ("24", history[0]);
  EXPECT_STREQ("5", history[19]);
  AddToFindHistory(&history[0][0], 32, kFindHistoryEntries, "22");  // third
  EXPECT_STREQ("22", history[0]);
  EXPECT_STREQ("24", history[1]);
  EXPECT_STREQ("23", history[2]);
  EXPECT_STREQ("21", history[3]);
  EXPECT_STREQ("5", history[19]);  // nothing dropped
  for (int i = 0; i < kFindHistoryEntries; ++i)
    for (int j = i + 1; j < kFindHistoryEntries; ++j) EXPECT_STRNE(history[i], history[j]);
  AddToFindHistory(&history[0][0], 32, kFindHistoryEntries, std::string(100, 'y').c_str());
  EXPECT_EQ(31u, std::strlen(history[0]));
}

TEST(BuildMembersRequest, FieldsDotsAndRefusals) {
  struct Case {
    MembersFields fields;
    int expected;
    std::string request;
  } cases[] = {
      {{"Smith", "", "", "UK", ""}, 0, "!direct\xFFSmith\xFF.\xFF.\xFFUK\xFF."},
      {{"Smith", "Jo", "Leeds", "uk", "Yorks"}, 0, "!direct\xFFSmith\xFFJo\xFFLeeds\xFFuk\xFFYorks"},
      {{"Smith", "", "", "USA", ""}, 5, ""},
      {{"Smith", "", "", "usa", "CA"}, 0, "!direct\xFFSmith\xFF.\xFF.\xFFusa\xFF" "CA"},
      {{"Smith", "", "", "", ""}, 4, ""},
      {{"", "", "", "UK", ""}, 1, ""},
      {{"Sm\xFFith", "", "", "UK", ""}, 1, ""},
      {{"Smith", "J\ro", "", "UK", ""}, 2, ""},
      {{"Smith", "", "", "UK", "a\tb"}, 5, ""},
  };
  for (const Case& c : cases) {
    std::string request;
    EXPECT_EQ(c.expected, BuildMembersRequest(c.fields, &request)) << c.fields.lastname;
    EXPECT_EQ(c.request, request) << c.fields.lastname;
  }
}

}  // namespace
