// The advanced settings' language and country lists.
#include <gtest/gtest.h>

#include "commkit/session/country_list.h"

namespace {

// Flattens a list into "name=number;" pairs so a whole list is compared as one string; an empty
// list gives "", which the rows with no languages expect.
std::string Names(const std::vector<CountryListEntry>& list) {
  std::string out;
  for (const CountryListEntry& e : list) out += e.name + "=" + std::to_string(e.number) + ";";
  return out;
}

TEST(CountryLists, FileLinesGoToTheirListsWithTheirNumbers) {
  struct {
    const char* bytes;
    const char* languages;
    const char* countries;
  } rows[] = {
      {"L,English,1\r\nC,Netherlands,204\r\nL,Dutch,31\r\nC,Other,0", "English=1;Dutch=31;",
       "Netherlands=204;Other=0;"},
      // Other lines, a line without its number's comma, and lower case kinds
      // are not entries.
      {"; comment\r\nX,Nowhere,9\r\nl,english,1\r\nC,Broken\r\n\r\nC,Japan,440\r\n", "", "Japan=440;"},
      {"", "", ""},
  };
  // Each row is parsed on its own; the raw bytes go into the failure message to show which row
  // failed.
  for (const auto& row : rows) {
    CountryLists lists = ParseCountryFile(row.bytes);
    EXPECT_EQ(Names(lists.languages), row.languages) << row.bytes;
    EXPECT_EQ(Names(lists.countries), row.countries) << row.bytes;
  }
}

TEST(CountryLists, BuiltInListsKeepTheirOrder) {
  CountryLists lists = BuiltInCountryLists();
  EXPECT_EQ(Names(lists.languages), "English=1;French=6;German=7;Spanish=12;");
  // ASSERT stops the test here on a wrong count, so indexing element 39 and calling back() never
  // run on a shorter list.
  ASSERT_EQ(lists.countries.size(), 42u);
  EXPECT_EQ(Names({lists.countries.front()}), "Argentina=722;");
  EXPECT_EQ(Names({lists.countries[39]}), "United States=310;");
  EXPECT_EQ(Names({lists.countries.back()}), "Other=0;");
}

}  // namespace
