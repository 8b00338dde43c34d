#include "core/lines.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text1252.h"

TEST(SplitLines, CutsAtLineFeedsAndDropsTheirCarriageReturns) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\r\ntwo\n\nfour", {"one", "two", "", "four"}},
      {"\n\n", {"", ""}},
      {"a\rb\n", {"a\rb"}},  // a lone carriage return is part of its line
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (std::string_view line : SplitLines(c.text)) got.emplace_back(line);
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

TEST(NoCaseHelpers, FoldByTheCodePageNotTheCLocale) {
  EXPECT_TRUE(ContainsNoCase("\x8Cuvre de \x8AKODA", "\x9Akoda"));
  EXPECT_TRUE(ContainsNoCase("anything", ""));
  EXPECT_FALSE(ContainsNoCase("ab", "abc"));
  EXPECT_TRUE(EndsWithNoCase("Photo.JPG", ".jpg"));
  EXPECT_FALSE(EndsWithNoCase("jpg", ".jpg"));
  EXPECT_EQ(CompareNoCase1252("apple", "APPLE"), 0);
  EXPECT_LT(CompareNoCase1252("apple", "Banana"), 0);
  EXPECT_LT(CompareNoCase1252("ab", "ABC"), 0);
  EXPECT_GT(CompareNoCase1252("\x9F", "y"), 0);
  EXPECT_EQ(TrimmedText(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimmedBlanks(" a\r\n "), "a\r\n");
  EXPECT_EQ(TrimmedText(" \r\n"), "");
}

// Every line end, of whichever kind, becomes one CR LF: a CR LF pair is not
// doubled and a lone CR or LF is not lost.
TEST(CrLfLines, EveryKindOfLineEndBecomesOneCrLf) {
  const struct {
    const char* text;
    const char* lines;
  } cases[] = {{"", ""},
               {"a", "a"},
               {"a\nb\n", "a\r\nb\r\n"},
               {"a\r\nb", "a\r\nb"},
               {"a\rb", "a\r\nb"},
               {"a\n\rb", "a\r\n\r\nb"},
               {"\r\n\r\n", "\r\n\r\n"},
               {"a\r", "a\r\n"}};
  for (const auto& c : cases) EXPECT_EQ(CrLfLines(c.text), c.lines) << c.text;
}
