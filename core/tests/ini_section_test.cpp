#include "core/ini_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The entries as the profile call hands them over: each ended by a null.
IniSectionText Section(std::initializer_list<const char*> entries) {
  std::string text;
  for (const char* entry : entries) {
    text += entry;
    text += '\0';
  }
  text += '\0';
  IniSectionText section;
  section.Assign(text.data(), text.size());
  return section;
}

TEST(IniSectionText, FindsTheFirstEntryOfAKeyWhateverItsCase) {
  IniSectionText section =
      Section({"Name=first", "Empty=", "Bare", "name=second", "Window Ratio=0.5", "B=x=y", "Bare=later"});
  struct Case {
    const char* key;
    const char* expected;  // null: the default applies
  } cases[] = {
      {"Name", "first"},  {"NAME", "first"}, {"Empty", ""},     {"Bare", nullptr},    {"Window Ratio", "0.5"},
      {"Window", nullptr}, {"Nam", nullptr}, {"B", "x=y"},      {"Missing", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) {
    const char* found = section.Find(c.key);
    if (!c.expected)
      EXPECT_EQ(found, nullptr) << c.key;
    else
      EXPECT_STREQ(found, c.expected) << c.key;
  }
}

TEST(IniSectionText, StopsAtTheEmptyEntryOrTheLengthGiven) {
  const char text[] = "A=1\0\0B=2\0";
  IniSectionText section;
  section.Assign(text, sizeof text);
  EXPECT_STREQ(section.Find("A"), "1");
  EXPECT_EQ(section.Find("B"), nullptr);

  // A buffer cut without its closing nulls reads no further than it goes.
  const char cut[] = {'A', '=', '1', 0, 'B', '=', '2'};
  section.Assign(cut, sizeof cut);
  EXPECT_STREQ(section.Find("A"), "1");
  EXPECT_EQ(section.Find("B"), nullptr);

  section.Assign("", 0);
  EXPECT_EQ(section.Find("A"), nullptr);
}

TEST(CopyProfileValue, TakesOffOnePairOfQuotesAndCutsToFit) {
  struct Case {
    const char* value;
    size_t size;
    const char* expected;
  } cases[] = {
      {"plain", 16, "plain"},
      {"\"quoted\"", 16, "quoted"},
      {"'single'", 16, "single"},
      {"\" 7\"", 16, " 7"},
      {"\"\"twice\"\"", 16, "\"twice\""},
      {"\"", 16, "\""},             // one quote alone stays
      {"\"x'", 16, "\"x'"},         // quotes that do not match stay
      {"'x", 16, "'x"},
      {"abcdefgh", 4, "abc"},       // cut to size - 1
      {"\"abcdefgh\"", 4, "abc"},   // cut: the closing quote was never copied
      {"\"abc\"", 4, "ab"},         // one short: the profile call takes one more off
      {"\"abc\"", 5, "abc"},
      {"", 4, ""},
  };
  for (const Case& c : cases) {
    char out[32];
    std::memset(out, '#', sizeof out);
    CopyProfileValue(c.value, out, c.size);
    EXPECT_STREQ(out, c.expected) << c.value << " in " << c.size;
  }
}

}  // namespace
