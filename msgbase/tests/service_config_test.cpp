/*
 * Tests how service configuration lines are parsed into the global g_hconf tables. It covers
 * hconfpath's escape decoding, ParseScriptCommand splitting a command into number, menu name,
 * keyword and text, setting lines filling their slots, the forum-kind and delnews filters, the
 * command cap, and ReadServiceConfigLines' header lines. The fixture allocates and resets the
 * tables and sends status texts to StatusTexts, so each test starts empty and can check what was
 * said.
 */
#include "msgbase/service_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/tests/conf_test_util.h"

namespace {

// A function-local static, so the status lambda can reach it without capturing anything.
std::vector<std::string>& StatusTexts() {
  static std::vector<std::string> texts;
  return texts;
}

class ServiceConfigLines : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocServiceConfig());
    ResetScriptCommands();
    // Cleared by hand; the forum test also clears forumFirstKind itself after a reset before its
    // second read.
    g_hconf.forumFirstKind = g_hconf.forumOtherKind = false;
    g_hconf.qLine = false;
    context.status = [](const char* text) { StatusTexts().push_back(text); };
    StatusTexts().clear();
  }
  void TearDown() override { FreeServiceConfig(); }
  // Valid only once at least one command has been kept.
  const ScriptCommand& Last() { return g_hconf.commands[g_hconf.commandCount - 1]; }
  ServiceConfigContext context;
};

// The table records that \x20 is decoded in "abc\x20" but kept as letters at the start of "\x20
// inside", that an unknown escape keeps its letter, and that a trailing backslash, LF or CRLF is
// dropped.
TEST(ServiceConfigDecoding, LineEscapes) {
  struct Case {
    const char* line;
    const char* decoded;
  } cases[] = {
      {"abc\\x20\n", "abc "},       {"a\\nb\n", "a\nb"},  {"a\\\\b\n", "a\\b"},
      {"end\\\n", "end"},           {"\\q\\x\n", "qx"},   {"\\x20 inside\n", "x20 inside"},
      {"no newline", "no newline"}, {"crlf\r\n", "crlf"}, {"\n", ""},
  };
  for (const Case& c : cases) {
    // Large enough for every line in the table.
    char text[64];
    std::strcpy(text, c.line);
    hconfpath(text);
    EXPECT_STREQ(text, c.decoded) << c.line;
  }
}

// A line is a command letter, an optional signed number, a quoted menu name, a keyword and the
// text; a line with a keyword but no text is dropped, while a menu name alone ("-" or ".Section")
// is kept with an empty keyword.
TEST_F(ServiceConfigLines, ScriptCommandsAreSplitIntoTheirParts) {
  struct Case {
    const char* line;
    bool kept;
    int32_t number;
    const char* menuName;
    const char* keyword;
    const char* text;
  } cases[] = {
      {"Y5'&Mail\\tCtrl+M' MAIL send %s\n", true, 5, "&Mail\tCtrl+M", "MAIL", "send %s"},
      {"Y'-'\n", true, 0, "-", "", ""},
      {"Y'.Section'\n", true, 0, ".Section", "", ""},
      {"Y'Name' KEY\n", false, 0, "", "", ""},
      {"Y'Name' KEY   \n", false, 0, "", "", ""},
      {"A-12 NEG  text\\nmore\n", true, -12, "", "NEG", "text\nmore"},
      {"B'x' ABCDEFGHIJKLMNOP long keyword\n", true, 0, "x", "ABCDEFGHIJK", "long keyword"},
      {"\xc9'Accent' KEY text\n", true, 0, "Accent", "KEY", "text"},
      {"c'lower' KEY text\n", false, 0, "", "", ""},
      {"x'admin' KEY text\n", false, 0, "", "", ""},
      {"m'moderated' KEY text\n", false, 0, "", "", ""},
  };
  for (const Case& c : cases) {
    int before = g_hconf.commandCount;
    ParseScriptCommand(c.line, 0, context);
    ASSERT_EQ(g_hconf.commandCount, before + (c.kept ? 1 : 0)) << c.line;
    if (!c.kept) continue;
    const ScriptCommand& cmd = Last();
    EXPECT_EQ(cmd.number, c.number) << c.line;
    EXPECT_EQ(cmd.capital, 1) << c.line;
    EXPECT_STREQ(cmd.menuName, c.menuName) << c.line;
    EXPECT_STREQ(cmd.keyword, c.keyword) << c.line;
    EXPECT_STREQ(cmd.text, c.text) << c.line;
    // Each kept command puts its keyword into the menu at the same index with id index+1, and the
    // id-0 entry after it ends the list.
    EXPECT_STREQ(g_hconf.menu[before].text, c.keyword);
    EXPECT_EQ(g_hconf.menu[before].id, before + 1);
    EXPECT_EQ(g_hconf.menu[before + 1].id, 0) << "end pair";
  }
  std::string longName = "Y'" + std::string(80, 'n') + "' K t\n";
  ParseScriptCommand(longName.c_str(), 0, context);
  // A menu name of 80 characters is cut to 59.
  EXPECT_EQ(std::strlen(Last().menuName), 59u);
}

TEST_F(ServiceConfigLines, AdministratorAndModeratorLinesNeedTheirCondition) {
  // A nonzero force argument keeps an x line without administrator mode, and the command is stored
  // with capital 0.
  ParseScriptCommand("x'admin' ADM text\n", 1, context);  // forced
  EXPECT_EQ(g_hconf.commandCount, 1);
  EXPECT_EQ(Last().capital, 0);
  context.administratorMode = true;
  ParseScriptCommand("x'admin' ADM2 text\n", 0, context);
  context.moderatedFolder = true;
  // The m line is kept only once moderatedFolder is set, bringing the count to 3.
  ParseScriptCommand("m'mod' MOD text\n", 0, context);
  EXPECT_EQ(g_hconf.commandCount, 3);
  EXPECT_STREQ(Last().keyword, "MOD");
}

TEST_F(ServiceConfigLines, SettingLinesFillTheirSlots) {
  // The first letter picks the slot and the rest is decoded as text: "rrr" puts "rr" in slot R,
  // and the b line also takes X as its character, with its text cut to 19 characters.
  for (const char* line : {"bXjoin text that is longer than nineteen\n", "hlib\\x20\n", "iinfo\n", "nother\n",
                           "qafter\\nend\n", "rrr\n", "Zcancel %s\n"})
    ParseScriptCommand(line, 0, context);
  EXPECT_EQ(g_hconf.commandCount, 0);
  EXPECT_EQ(g_hconf.bLineChar, 'X');
  EXPECT_STREQ(g_hconf.bLineText, "join text that is l");
  EXPECT_STREQ(g_hconf.slots[HCONF_H], "lib ");
  EXPECT_STREQ(g_hconf.slots[HCONF_I], "info");
  EXPECT_STREQ(g_hconf.slots[HCONF_N], "other");
  EXPECT_STREQ(g_hconf.slots[HCONF_Q], "after\nend");
  EXPECT_TRUE(g_hconf.qLine);
  EXPECT_STREQ(g_hconf.slots[HCONF_R], "rr");
  EXPECT_STREQ(g_hconf.slots[HCONF_Z], "cancel %s");
  ResetScriptCommands();
  EXPECT_STREQ(g_hconf.slots[HCONF_R], "");
  EXPECT_STREQ(g_hconf.slots[HCONF_I], "");
  EXPECT_STREQ(g_hconf.slots[HCONF_H], "lib ");
}

TEST_F(ServiceConfigLines, ForumKindAndDelnewsFilters) {
  FILE* names = StreamOf("Forum\nline two\nVOZE FORUM here\n");
  // "VOZE FORUM" on the third line sets the first kind; in this file it is matched regardless of
  // case.
  ReadForumKind(names);
  std::fclose(names);
  EXPECT_TRUE(g_hconf.forumFirstKind);
  EXPECT_FALSE(g_hconf.forumOtherKind);
  // With the first kind only "(Voze)" commands are kept, and with the other kind only the rest, so
  // L2 survives here and L1 below.
  ParseScriptCommand("A'List (ascii)' L1 list\n", 0, context);
  ParseScriptCommand("A'List (Voze)' L2 list\n", 0, context);
  EXPECT_EQ(g_hconf.commandCount, 1);
  EXPECT_STREQ(Last().keyword, "L2");

  ResetScriptCommands();
  g_hconf.forumFirstKind = false;
  names = StreamOf("1\n2\n3\n4\n5\n6\nVoze forum\n");  // past the sixth line
  ReadForumKind(names);
  std::fclose(names);
  EXPECT_FALSE(g_hconf.forumFirstKind);
  EXPECT_TRUE(g_hconf.forumOtherKind);
  ParseScriptCommand("A'List (ascii)' L1 list\n", 0, context);
  ParseScriptCommand("A'List (VOZE)' L2 list\n", 0, context);
  EXPECT_EQ(g_hconf.commandCount, 1);
  EXPECT_STREQ(Last().keyword, "L1");

  ResetScriptCommands();
  // In a delnews folder, commands whose text holds %c or %n are dropped and the %s one is kept.
  context.delnewsFolder = true;
  for (const char* line : {"A'a' K1 get %c\n", "A'b' K2 get %n\n", "A'c' K3 get %s\n"})
    ParseScriptCommand(line, 0, context);
  EXPECT_EQ(g_hconf.commandCount, 1);
  EXPECT_STREQ(Last().keyword, "K3");
}

TEST_F(ServiceConfigLines, TableStopsAtTwoHundredCommandsAndReusesTexts) {
  // Two lines past the cap give two status messages, and the menu still ends with an id-0 entry at
  // the cap.
  for (int i = 0; i < MAX_SCRIPT_COMMANDS + 2; ++i) ParseScriptCommand("A'n' K text\n", 0, context);
  EXPECT_EQ(g_hconf.commandCount, MAX_SCRIPT_COMMANDS);
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>(2, "Too many script commands defined.")));
  EXPECT_EQ(g_hconf.menu[MAX_SCRIPT_COMMANDS].id, 0);
  ResetScriptCommands();
  ParseScriptCommand("A'n' K2 other\n", 0, context);
  // After a reset the new text is stored, not a leftover from the earlier table.
  EXPECT_STREQ(g_hconf.commands[0].text, "other");
}

TEST_F(ServiceConfigLines, HeaderLinesGoToTheirSlotsAndMissingOnesAreSaid) {
  FILE* file = StreamOf("h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nA'Go' GO go now\nrsetting\n");
  ReadServiceConfigLines(file, 0, context);
  std::fclose(file);
  // The eight header lines fill slots 0 to 4 and 6 to 8, and the r setting fills slot 5.
  const char* expected[HCONF_SLOTS] = {"h1", "h2", "h3", "h4", "h5", "setting", "h6", "h7", "h8"};
  for (int i = 0; i < 9; ++i) EXPECT_STREQ(g_hconf.slots[i], expected[i]) << i;
  EXPECT_EQ(g_hconf.commandCount, 1);
  EXPECT_TRUE(StatusTexts().empty());

  ResetScriptCommands();
  file = StreamOf("only\ntwo\n");
  ReadServiceConfigLines(file, 0, context);
  std::fclose(file);
  // With only two of the eight header lines present, the format error is said once for each of the
  // six missing lines.
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>(6, ".CNF file format error")));
  EXPECT_EQ(g_hconf.commandCount, 0);
}

}  // namespace
