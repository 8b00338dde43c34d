/*
 * Tests the tool helpers from shell/tools.h. They read and rewrite the Addons list, build the
 * command line and argument words a tool starts with, map menu ids and hot keys to tools, and make
 * menu texts. Words splits a command line as the test expects the started program to see it. Tool
 * builds a ToolInfo from a name, flags, menu text and hot key.
 */
#include "shell/tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The words a started program sees: blanks split, quotes group and vanish.
std::vector<std::string> Words(const std::string& line) {
  // any marks that a word has begun, so a pair of quotes alone still gives an empty word, while
  // runs of blanks give none. For example, a "b c" "" gives a, "b c" and "".
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word.push_back(c);
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// Menu text and hot key default to empty, which is what non-menu tools and tools without keys are
// given.
ToolInfo Tool(const char* name, unsigned flags, const char* menu = "", const char* key = "") {
  ToolInfo tool;
  tool.name = name;
  tool.flags = flags;
  tool.menu = menu;
  tool.hotKey = key;
  return tool;
}

}  // namespace

TEST(ToolsTest, AddonsListIgnoresBlanksAndEmptyNames) {
  struct Case {
    std::string value;
    std::vector<std::string> names;
  } cases[] = {
      {"one,two,three", {"one", "two", "three"}},
      {" one , two ,three ", {"one", "two", "three"}},
      {"one,,two, ,", {"one", "two"}},
      {"", {}},
      {" , ", {}},
      {"ok," + std::string(20, 'x') + ",next", {"ok", "next"}},
  };
  // Blanks around names are trimmed, empty entries dropped, and a twenty-character name is dropped
  // as well.
  for (const Case& c : cases) EXPECT_EQ(SplitAddons(c.value), c.names) << c.value;
  // WithoutAddon matches "two" against "Two" whatever the case, and JoinAddons puts ", " between
  // the names left.
  EXPECT_EQ(JoinAddons(WithoutAddon({"one", "Two", "three"}, "two")), "one, three");
}

TEST(ToolsTest, ElevenWordsReachTheToolWhateverTheBlanks) {
  struct Case {
    const char* what;
    std::string folder, author, user;
    long number;
    std::vector<std::string> words;
  } cases[] = {
      {"no folder", "", "", "bob", 0, {"UNIQUE#7", "addtool", "3", "0", "~", "~", "~", "~", "0", "bob", "VAZIDI"}},
      {"a folder",
       "cix:pelmora/chatter",
       "fenn",
       "bob",
       42,
       {"UNIQUE#7", "addtool", "3", "0", "cix", "pelmora", "chatter", "fenn", "42", "bob", "VAZIDI"}},
      {"an author with blanks and quotes",
       "cix:pelmora/chatter",
       "Ann \"the\" Lee",
       "Bob Smith",
       -1,
       {"UNIQUE#7", "addtool", "3", "0", "cix", "pelmora", "chatter", "Ann the Lee", "-1", "Bob Smith", "VAZIDI"}},
      {"a conference without topic",
       "usenet:comp.lang.c",
       "",
       "bob",
       5,
       {"UNIQUE#7", "addtool", "3", "0", "usenet", "comp.lang.c", "~", "~", "5", "bob", "VAZIDI"}},
  };
  for (const Case& c : cases) {
    ToolContext context = MakeToolContext(c.folder, c.author, c.number, c.user);
    // The program path has blanks, so it must come back as one word: 1 + 11 = 12 words.
    std::string line = ToolCommandLine("C:\\Program Files\\Add Tool\\addtool.exe",
                                       ToolArguments("UNIQUE#7", "addtool", TOOL_EVENT_CHOSEN, context));
    // An empty folder gives four "~" for its parts and author. "cix:pelmora/chatter" splits into
    // three words, and quotes inside the author vanish while its blanks stay in one word.
    std::vector<std::string> words = Words(line);
    ASSERT_EQ(words.size(), 12u) << c.what << ": " << line;
    EXPECT_EQ(words[0], "C:\\Program Files\\Add Tool\\addtool.exe");
    EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.end()), c.words) << c.what << ": " << line;
  }
  // With an empty second argument its place also shows "~", and the user name with a blank stays
  // one word.
  EXPECT_EQ(Words(ToolSetArguments("UNIQUE#3", "", TOOL_EVENT_INSTALL, "Bob Smith")),
            (std::vector<std::string>{"UNIQUE#3", "~", "8", "0", "~", "~", "~", "~", "~", "Bob Smith", "VAZIDI"}));
}

TEST(ToolsTest, MenuIdsCountOnlyMenuToolsAndStopAtTheTable) {
  std::vector<ToolInfo> tools = {Tool("hidden", TOOL_BEFORE_CONNECT), Tool("first", TOOL_MENU, "First"),
                                 Tool("other", TOOL_AFTER_CONNECT),
                                 Tool("second", TOOL_MENU | TOOL_ADMIN_ONLY, "Second")};
  // Menu ids are counted over TOOL_MENU tools only, in list order: "first" gets 1013 and "second"
  // 1014, the other tools none.
  ASSERT_NE(ToolForMenuId(tools, 1013), nullptr);
  EXPECT_EQ(ToolForMenuId(tools, 1013)->name, "first");
  EXPECT_EQ(ToolForMenuId(tools, 1014)->name, "second");
  EXPECT_EQ(ToolForMenuId(tools, 1015), nullptr);
  EXPECT_EQ(ToolForMenuId(tools, 1012), nullptr);
  std::vector<ToolInfo> many;
  for (int i = 0; i < 25; ++i) many.push_back(Tool(("t" + std::to_string(i)).c_str(), TOOL_MENU, "T"));
  // Of twenty-five menu tools only TOOL_SLOTS get ids. 1032 still answers and 1033 does not, so
  // the ids run from 1013 to 1032, twenty of them.
  EXPECT_EQ(MenuTools(many).size(), TOOL_SLOTS);
  EXPECT_NE(ToolForMenuId(many, 1032), nullptr);
  EXPECT_EQ(ToolForMenuId(many, 1033), nullptr);  // never reaching 1100 on, other commands' ids
  EXPECT_EQ(ToolForMenuId(many, 1101), nullptr);
  // Counts the tools that carry any bit of the mask: "hidden" and "other".
  EXPECT_EQ(ToolsForMask(tools, TOOL_BEFORE_CONNECT | TOOL_AFTER_CONNECT).size(), 2u);
}

TEST(ToolsTest, HotKeysAndMenuTexts) {
  struct Case {
    const char* key;
    int id;
    bool match;
  } cases[] = {{"F9", 1012, true}, {"F4", 1007, true}, {"F2", 1005, true},  {"F9", 1011, false},
               {"", 1012, false},  {"F", 1003, false}, {"F1", 1004, false}, {"Fx", 1012, false}};
  // F2 with 1005 through F9 with 1012 match, each id being 1003 plus the key's number. F1 with
  // 1004, an empty key, a bare F and Fx do not match.
  for (const Case& c : cases) EXPECT_EQ(ToolHotKeyMatches(Tool("t", TOOL_MENU, "T", c.key), c.id), c.match) << c.key;
  std::string used;
  // used gathers the letters already taken. "Fetch Mail" takes F, so "Fix" gets i, and "fi" finds
  // both taken and stays bare. A hot key follows a tab.
  EXPECT_EQ(ToolMenuText(Tool("a", TOOL_MENU, "Fetch Mail", "F9"), &used), "&Fetch Mail\tF9");
  EXPECT_EQ(ToolMenuText(Tool("b", TOOL_MENU, "Fix"), &used), "F&ix");
  EXPECT_EQ(ToolMenuText(Tool("c", TOOL_MENU, "fi"), &used), "fi");
}
