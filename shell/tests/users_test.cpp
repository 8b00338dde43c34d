#include "shell/users.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Swap(const std::string& text) {
  std::string out;
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    out.push_back(static_cast<char>((b << 4 | b >> 4) & 0xff));
  }
  return out;
}

std::string Head(const std::string& name, const std::string& password, unsigned count) {
  std::string bytes(64, '\0');
  bytes.replace(0, 11, "Version5.00");
  bytes.replace(20, name.size(), Swap(name));
  bytes.replace(40, password.size(), Swap(password));
  bytes[60] = static_cast<char>(count & 0xff);
  bytes[61] = static_cast<char>(count >> 8);
  return bytes + std::string(160, 'r');
}

}  // namespace

TEST(UsersTest, NewNamesThatWouldMakeBadFilesAreRefused) {
  struct Case {
    std::string name;
    UserNameCheck check;
  } cases[] = {
      {"bob", UserNameCheck::Ok},
      {"Bob Smith", UserNameCheck::Ok},
      {std::string(19, 'b'), UserNameCheck::Ok},
      {std::string(20, 'b'), UserNameCheck::TooLong},
      {"", UserNameCheck::Empty},
      {"bo\tb", UserNameCheck::NotPrintable},
      {"fenwold", UserNameCheck::Reserved},
      {"FenWoldx", UserNameCheck::Reserved},
      {"fenwol", UserNameCheck::Ok},
      {"..\\admin", UserNameCheck::BadCharacter},
      {".hidden", UserNameCheck::BadCharacter},
      {"a/b", UserNameCheck::BadCharacter},
      {"c:x", UserNameCheck::BadCharacter},
      {"*", UserNameCheck::BadCharacter},
      {"who?", UserNameCheck::BadCharacter},
      {"a\"b", UserNameCheck::BadCharacter},
      {"a<b>", UserNameCheck::BadCharacter},
      {"a|b", UserNameCheck::BadCharacter},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckNewUserName(c.name), c.check) << c.name;
  EXPECT_EQ(CheckNewPassword(""), PasswordCheck::Empty);
  EXPECT_EQ(CheckNewPassword(std::string(19, 'p')), PasswordCheck::Ok);
  EXPECT_EQ(CheckNewPassword(std::string(20, 'p')), PasswordCheck::TooLong);
}

TEST(UsersTest, StemsDecideWhichUserIsMeant) {
  EXPECT_TRUE(SameUserStem("fredericka", "FREDERIC"));
  EXPECT_TRUE(SameUserStem("fredericka", "frederick"));
  // Only the first 8 characters of the one name against the other's whole
  // name would miss these.
  EXPECT_TRUE(SameUserStem("frederic", "frederickson"));
  EXPECT_FALSE(SameUserStem("bob", "bobby"));
  EXPECT_EQ(UserStem("frederickson"), "frederic");
  std::vector<std::string> files = UserSideFiles("frederic");
  ASSERT_EQ(files.size(), 6u);
  EXPECT_EQ(files.front(), "frederic.ini");
  EXPECT_EQ(files.back(), "frederic.odr");
}

TEST(UsersTest, AdministratorPasswordIsComparedAsLogInDoes) {
  struct Case {
    std::string held;
    std::string typed;
    bool match;
  } cases[] = {
      {"Secret4", "secret4", true},
      {"Secret4", "SECRET4", true},
      {"Secret4", "Secret6", false},  // 0x34 and 0x36 swapped differ only in case bit 0x20
      {"pa$$", "pa&&", false},
      {"abc", "abcd", false},
      {"", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdministratorPasswordMatches(c.typed, Swap(c.held)), c.match) << c.held << " / " << c.typed;
}

TEST(UsersTest, HeadIsReadAndOnlyThePasswordFieldRewritten) {
  std::string bytes = Head("bob", "old", 300);
  UserHead head;
  ASSERT_TRUE(ParseUserHead(bytes, &head));
  EXPECT_TRUE(IsCurrentUserFileVersion(head));
  EXPECT_EQ(head.name, "bob");
  EXPECT_EQ(head.password, "old");
  EXPECT_EQ(head.count, 300u);
  std::string changed = WithUserPassword(bytes, "newpassword");
  ASSERT_TRUE(ParseUserHead(changed, &head));
  EXPECT_EQ(head.password, "newpassword");
  EXPECT_EQ(head.name, "bob");
  EXPECT_EQ(changed.substr(60), bytes.substr(60));
  // A shorter password leaves nothing of the longer one.
  ASSERT_TRUE(ParseUserHead(WithUserPassword(changed, "x"), &head));
  EXPECT_EQ(head.password, "x");
  EXPECT_EQ(WithUserPassword(bytes, std::string(20, 'p')), bytes);
  EXPECT_FALSE(ParseUserHead(bytes.substr(0, 63), &head));
  // A full 20-byte name field has no terminator and stays within it.
  std::string full = Head(std::string(20, 'n'), "p", 0);
  ASSERT_TRUE(ParseUserHead(full, &head));
  EXPECT_EQ(head.name, std::string(20, 'n'));
}

TEST(UsersTest, ListsAndReportTexts) {
  EXPECT_TRUE(IsListedUserFile("bob.usr", "Bob"));
  EXPECT_FALSE(IsListedUserFile("default.usr", "quibrel"));
  EXPECT_FALSE(IsListedUserFile("x.usr", ""));
  EXPECT_EQ(WhoLine("bob", "Sat Dec 12 08:00:00 2026\n"), "bob\tSat Dec 12 08:00:00 2026 ");
  EXPECT_EQ(ParticipantReport("admin", "bob", true, {"pelmora/chatter", "pelmora/news"}),
            "!start actions/admin admin\nUser 'bob' has been joined to:\n   pelmora/chatter\n   pelmora/news\n!end\n");
  EXPECT_EQ(ParticipantReport("admin", "bob", false, {}), "!start actions/admin admin\n!end\n");
  EXPECT_EQ(ParticipantLoggedInReport("admin", "carol", false),
            "!start actions/admin admin\nUnable to remove user 'carol' because they were logged in.\n!end\n");
}
