/*
 * Tests the user helpers from shell/users.h. They check new names and passwords, match name stems,
 * compare the administrator password, read and rewrite a user file's head, and make list and
 * report texts. They also join or resign chosen folders. Swap and Head build the head bytes the
 * parser reads, with name and password stored nibble-swapped. Lower lets the last test find a
 * folder whatever its case.
 */
#include "shell/users.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Exchanges the high and low four bits of every byte, so 0x41 becomes 0x14 and swapping twice
// gives the text back.
std::string Swap(const std::string& text) {
  std::string out;
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    out.push_back(static_cast<char>((b << 4 | b >> 4) & 0xff));
  }
  return out;
}

// A 64-byte head: the version text at 0, the swapped name from 20, the swapped password from 40,
// and the count little-endian at 60 and 61. 160 filler bytes follow. A count of 300, which is
// 0x012C, is stored as 0x2C then 0x01.
std::string Head(const std::string& name, const std::string& password, unsigned count) {
  std::string bytes(64, '\0');
  bytes.replace(0, 11, "Version5.00");
  bytes.replace(20, name.size(), Swap(name));
  bytes.replace(40, password.size(), Swap(password));
  bytes[60] = static_cast<char>(count & 0xff);
  bytes[61] = static_cast<char>(count >> 8);
  return bytes + std::string(160, 'r');
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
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
  // 19 characters fit and 20 are too long. "FenWoldx" is refused whatever the case while "fenwol"
  // passes, and a leading dot counts as a bad character.
  for (const Case& c : cases) EXPECT_EQ(CheckNewUserName(c.name), c.check) << c.name;
  EXPECT_EQ(CheckNewPassword(""), PasswordCheck::Empty);
  EXPECT_EQ(CheckNewPassword(std::string(19, 'p')), PasswordCheck::Ok);
  EXPECT_EQ(CheckNewPassword(std::string(20, 'p')), PasswordCheck::TooLong);
}

TEST(UsersTest, StemsDecideWhichUserIsMeant) {
  // The first eight characters match whatever their case: "fredericka" and "FREDERIC" share
  // "frederic". "bob" and "bobby" do not match, since the shorter names differ.
  EXPECT_TRUE(SameUserStem("fredericka", "FREDERIC"));
  EXPECT_TRUE(SameUserStem("fredericka", "frederick"));
  // Only the first 8 characters of the one name against the other's whole
  // name would miss these.
  EXPECT_TRUE(SameUserStem("frederic", "frederickson"));
  EXPECT_FALSE(SameUserStem("bob", "bobby"));
  EXPECT_EQ(UserStem("frederickson"), "frederic");
  // Six file names built on the stem, from "frederic.ini" to "frederic.odr".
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
  // The held password is passed swapped, as it lies in the file. The compare ignores case, a
  // different length never matches, and two empty passwords do not match.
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
  // Only the password field changes: the name still reads back, and every byte from 60 on is the
  // same.
  std::string changed = WithUserPassword(bytes, "newpassword");
  ASSERT_TRUE(ParseUserHead(changed, &head));
  EXPECT_EQ(head.password, "newpassword");
  EXPECT_EQ(head.name, "bob");
  EXPECT_EQ(changed.substr(60), bytes.substr(60));
  // A shorter password leaves nothing of the longer one.
  ASSERT_TRUE(ParseUserHead(WithUserPassword(changed, "x"), &head));
  EXPECT_EQ(head.password, "x");
  // A twenty-character password is refused, and the bytes come back unchanged.
  EXPECT_EQ(WithUserPassword(bytes, std::string(20, 'p')), bytes);
  // 63 bytes are one short of the 64-byte head, so parsing fails.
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
  // The name and time are joined by a tab, and the time's final newline becomes a blank.
  EXPECT_EQ(WhoLine("bob", "Sat Dec 12 08:00:00 2026\n"), "bob\tSat Dec 12 08:00:00 2026 ");
  // The folders as the program shows their names, not as stored.
  EXPECT_EQ(ParticipantReport("admin", "bob", true, {"quorl:chat/main", "local:club_news/walks"}),
            "!start actions/admin admin\nUser 'bob' has been joined to:\n   Quorl:Chat/Main\n"
            "   Local:Club News/Walks\n!end\n");
  // Resigning with no folders gives only the start and end lines.
  EXPECT_EQ(ParticipantReport("admin", "bob", false, {}), "!start actions/admin admin\n!end\n");
  EXPECT_EQ(ParticipantLoggedInReport("admin", "carol", false),
            "!start actions/admin admin\nUnable to remove user 'carol' because they were logged in.\n!end\n");
}

// A chosen folder the user lacks comes in with nothing read; one the user has
// only changes its resigned bit; the report names only real changes.
TEST(UsersTest, ParticipationChangesOnlyTheChosenFolders) {
  // Every record carries the same known numbers, so a test can tell which of them a new folder
  // kept and which it got fresh.
  auto rec = [](const char* name, uint32_t flags) {
    ConfRec r = {};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.first = 11;
    r.last = 40;
    r.readMark = 30;
    r.waiting = 3;
    r.userInfo = 40;
    r.order = 2;
    r.flags = flags;
    return r;
  };
  const std::vector<ConfRec> chosen = {rec("quorl:chat/main", CONF_RESIGNED | 0x20), rec("quorl:chat/other", 0)};
  struct Case {
    bool join;
    std::vector<ConfRec> user;
    std::vector<std::string> changed;
    std::vector<uint32_t> resigned;  // of each chosen folder afterwards
  } cases[] = {
      {true, {}, {"quorl:chat/main", "quorl:chat/other"}, {0, 0}},
      {false, {}, {}, {CONF_RESIGNED, CONF_RESIGNED}},
      {true, {rec("Quorl:Chat/Main", CONF_RESIGNED), rec("quorl:chat/other", 0)}, {"quorl:chat/main"}, {0, 0}},
      {false,
       {rec("quorl:chat/main", CONF_RESIGNED), rec("quorl:chat/other", 0), rec("quorl:misc/x", 0)},
       {"quorl:chat/other"},
       {CONF_RESIGNED, CONF_RESIGNED}},
  };
  for (const Case& c : cases) {
    std::vector<ConfRec> user = c.user;
    EXPECT_EQ(ApplyParticipation(user, chosen, c.join), c.changed);
    // The user's list grows only by chosen folders it lacked, so it holds at least the two chosen
    // ones.
    ASSERT_EQ(user.size(), std::max<size_t>(c.user.size(), 2));
    for (size_t i = 0; i < chosen.size(); ++i) {
      const ConfRec* found = nullptr;
      for (const ConfRec& r : user)
        if (Lower(r.name) == Lower(chosen[i].name)) found = &r;
      ASSERT_TRUE(found) << chosen[i].name;
      EXPECT_EQ(found->flags & CONF_RESIGNED, c.resigned[i]) << chosen[i].name;
      if (c.user.empty()) {
        // A folder new to the user gets readMark 10, one below first (11), and waiting 29, which
        // is last minus first (40 - 11). userInfo becomes 0 and order -1, whatever the chosen
        // record held.
        EXPECT_EQ(found->readMark, 10);
        EXPECT_EQ(found->waiting, 29);
        EXPECT_EQ(found->userInfo, 0u);
        EXPECT_EQ(found->order, -1);
      }
    }
  }
}
