/*
 * Table-driven checks of the name helpers: each case gives an input and the expected output, and
 * MakeSafeFileName is checked on a writable copy because it edits its argument in place.
 */
#include "browser/name_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The table expects path and wildcard marks to become underscores and letters to be lowered, high
// bytes included, while DEL and the listed punctuation pass through unchanged.
TEST(NameText, MakeSafeFileName) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Net:Comp.Lang C/All", "net_comp.lang c_all"},
      {"a*b?c\"d<e>f|g\\h", "a_b_c_d_e_f_g_h"},
      {"keep $%'-_@~`!()^#&. these", "keep $%'-_@~`!()^#&. these"},
      {"del\x7F", "del\x7F"},
      {"\xC9t\xE9", "\xE9t\xE9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string name = c.in;
    MakeSafeFileName(name.data());
    EXPECT_EQ(c.out, name) << c.in;
  }
}

// The tenth set listed keys "&10"; its Alt key is the digit 0.
TEST(NameText, BookmarkSetMenuText) {
  EXPECT_EQ("&1 Reading\tAlt+1", BookmarkSetMenuText(1, "Reading"));
  EXPECT_EQ("&10 Bookmark Set 10\tAlt+0", BookmarkSetMenuText(10, "Bookmark Set 10"));
}

TEST(NameText, HasUpperCase) {
  EXPECT_TRUE(HasUpperCase("John_Smith"));
  // A single high byte counts as upper case, so the check is not limited to ASCII.
  EXPECT_TRUE(HasUpperCase("\xC9"));
  EXPECT_FALSE(HasUpperCase("john_smith@x.org"));
  EXPECT_FALSE(HasUpperCase(""));
}

}  // namespace

// Underscores in the author turn into spaces for some folders and stay for others, and a leading
// "!...!" pair is dropped, so "!kr!_x" shows as "kr_x", while an inner '!' is kept.
TEST(NameText, BookmarkListAuthor) {
  const struct {
    const char* folder;
    const char* author;
    const char* shown;
  } cases[] = {
      {"quorl:chat/general", "ann_lee", "ann_lee"},
      {"quorl:mail/demo", "ann_lee", "ann lee"},
      {"dvn:forum/Messages_1", "Ann_Lee", "Ann Lee"},
      {"dvn:forum/L3_Files", "Ann_Lee", "Ann_Lee"},
      {"net:comp/lang.c", "!kr!_x", "kr_x"},
      {"local:mail/demo", "!a!b", "ab"},
      {"net:comp/lang.c", "a!b", "a!b"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, BookmarkListAuthor(c.folder, c.author)) << c.folder << " " << c.author;
}
