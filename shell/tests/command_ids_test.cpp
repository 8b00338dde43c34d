// The menus and accelerator tables name their commands: every item and key of
// resources/*.rc takes its id from resources/command_ids.h (or IDOK and
// IDCANCEL), so the code, the menus and the dispatcher agree on one name per
// command. Reads the source files, so it runs in the native build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kResources = std::filesystem::path(PELMORA_SOURCE_DIR) / "resources";

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::map<std::string, int> CommandIds() {
  std::map<std::string, int> ids;
  const std::regex define(R"(#define (IDM_\w+) (\d+))");
  for (const std::string& line : Lines(kResources / "command_ids.h")) {
    std::smatch m;
    if (std::regex_match(line, m, define)) ids[m[1]] = std::stoi(m[2]);
  }
  return ids;
}

// A window's own key may reuse another command's id under a name of its own:
// "#define IDM_NEW IDM_OLD". These names resolve to the old one's value.
std::map<std::string, int> CommandIdsWithAliases() {
  std::map<std::string, int> ids = CommandIds();
  const std::regex alias(R"(#define (IDM_\w+) (IDM_\w+))");
  for (const std::string& line : Lines(kResources / "command_ids.h")) {
    std::smatch m;
    if (!std::regex_match(line, m, alias)) continue;
    auto target = ids.find(m[2]);
    if (target != ids.end()) ids[m[1]] = target->second;
  }
  return ids;
}

bool EndsWith(const std::string& text, const char* tail) {
  const std::string t(tail);
  return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// The id of a menu item or key: a name, or a range's first id plus an offset
// that stays inside the range. Empty when fine, else what is wrong.
std::string CheckIdExpression(const std::string& expression, const std::map<std::string, int>& ids) {
  if (expression == "IDOK" || expression == "IDCANCEL") return "";
  // The rich-text control's keys have names of their own in wrx_ids.h.
  static const std::regex wrxKey(R"(WRX_CMD_\w+)");
  if (std::regex_match(expression, wrxKey)) return "";
  std::smatch m;
  static const std::regex form(R"((IDM_\w+)(?: \+ (\d+))?)");
  if (!std::regex_match(expression, m, form)) return "not a command name: " + expression;
  const std::string name = m[1];
  auto found = ids.find(name);
  if (found == ids.end()) return "not in command_ids.h: " + name;
  if (!m[2].matched) return "";
  if (!EndsWith(name, "_FIRST")) return "offset from a name that starts no range: " + expression;
  auto last = ids.find(name.substr(0, name.size() - 6) + "_LAST");
  if (last == ids.end()) return "range without a _LAST: " + name;
  if (found->second + std::stoi(m[2].str()) > last->second) return "beyond its range: " + expression;
  return "";
}

TEST(CommandIds, NamesAreUniqueAndRangesWellFormed) {
  const std::map<std::string, int> ids = CommandIds();
  ASSERT_GT(ids.size(), 200u);
  std::map<int, std::string> byValue;
  for (const auto& [name, value] : ids) {
    if (name == "IDM_TIP_OFFSET") continue;
    if (EndsWith(name, "_FIRST")) {
      auto last = ids.find(name.substr(0, name.size() - 6) + "_LAST");
      ASSERT_NE(last, ids.end()) << name;
      EXPECT_LE(value, last->second) << name;
    }
    // A range's bounds may share a value with a command of their own; two
    // commands never do.
    if (EndsWith(name, "_FIRST") || EndsWith(name, "_LAST")) continue;
    auto [it, inserted] = byValue.emplace(value, name);
    EXPECT_TRUE(inserted) << name << " and " << it->second << " are both " << value;
  }
}

TEST(CommandIds, EveryMenuItemAndKeyOfTheResourcesIsNamed) {
  const std::map<std::string, int> ids = CommandIdsWithAliases();
  const std::regex blockStart(R"(^\w+ (MENU|ACCELERATORS)\s*$)");
  const std::regex menuItem(R"(^\s*MENUITEM "(?:[^"\\]|\\.)*", (.+?)\s*$)");
  const std::regex key(R"(^\s*(?:"[^"]+"|VK_\w+), ([^,]+), (?:VIRTKEY|ASCII).*$)");
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kResources)) {
    if (entry.path().extension() != ".rc") continue;
    const std::vector<std::string> lines = Lines(entry.path());
    std::string block;
    int depth = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const std::string where = entry.path().filename().string() + ":" + std::to_string(i + 1) + ": ";
      std::smatch m;
      if (block.empty()) {
        if (std::regex_match(line, m, blockStart)) block = m[1];
        continue;
      }
      const size_t first = line.find_first_not_of(" \t");
      const std::string word =
          first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(" \t") + 1 - first);
      if (word == "BEGIN") {
        ++depth;
        continue;
      }
      if (word == "END") {
        if (--depth == 0) block.clear();
        continue;
      }
      if (block == "MENU") {
        if (word.rfind("MENUITEM", 0) != 0 || word == "MENUITEM SEPARATOR") continue;
        ASSERT_TRUE(std::regex_match(line, m, menuItem)) << where << line;
      } else {
        ASSERT_TRUE(std::regex_match(line, m, key)) << where << line;
      }
      EXPECT_EQ(CheckIdExpression(m[1], ids), "") << where << line;
      ++checked;
    }
    EXPECT_EQ(depth, 0) << entry.path();
  }
  EXPECT_GT(checked, 400);
}

// The descriptions and tips of the commands are keyed by name too.
TEST(CommandIds, CommandTextsAreKeyedByName) {
  const std::map<std::string, int> ids = CommandIds();
  const std::regex entry(R"(^  (\w+(?: \+ \d+)?)(?: \+ IDM_TIP_OFFSET)? ".*$)");
  bool inTable = false;
  int checked = 0;
  for (const std::string& line : Lines(kResources / "menus.rc")) {
    if (line == "STRINGTABLE") inTable = true;
    if (!inTable || line == "STRINGTABLE" || line == "BEGIN") continue;
    if (line == "END") {
      inTable = false;
      continue;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
    const std::string id = m[1];
    if (id.rfind("IDS_", 0) != 0) {
      EXPECT_EQ(CheckIdExpression(id, ids), "") << line;
    }
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

}  // namespace
