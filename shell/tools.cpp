/*
 * Helpers for external tools: splitting and joining comma lists of add-on names, building the
 * argument strings passed to a tool program, picking tools by flag mask, mapping menu ids and hot
 * keys back to tools, and making menu text with unique accelerators. Menu ids follow the order
 * MenuTools returns. ToolForMenuId must therefore see the same tool list that built the menu.
 */
#include "shell/tools.h"

#include <cstdlib>

#include "core/text1252.h"

// Spaces and tabs are dropped anywhere, even inside a name. Empty names and names longer than
// TOOL_NAME_MAX are skipped, so " a b, ,c" gives "ab" and "c".
std::vector<std::string> SplitAddons(const std::string& value) {
  std::vector<std::string> names;
  std::string name;
  auto flush = [&] {
    if (!name.empty() && name.size() <= TOOL_NAME_MAX) names.push_back(name);
    name.clear();
  };
  for (char c : value) {
    if (c == ' ' || c == '\t') continue;
    if (c == ',')
      flush();
    else
      name.push_back(c);
  }
  flush();
  return names;
}

// Joins with ", ". SplitAddons drops the added spaces, so splitting the result gives the names
// back when they hold no comma, space or tab.
std::string JoinAddons(const std::vector<std::string>& names) {
  std::string value;
  for (const std::string& name : names) {
    if (!value.empty()) value += ", ";
    value += name;
  }
  return value;
}

// Removes every name matching under SameText1252, not just the first.
std::vector<std::string> WithoutAddon(const std::vector<std::string>& names, const std::string& name) {
  std::vector<std::string> rest;
  for (const std::string& each : names)
    if (!SameText1252(each.c_str(), name.c_str())) rest.push_back(each);
  return rest;
}

namespace {

// An empty field becomes "~", so it still takes up one word in the argument line.
std::string OrTilde(const std::string& text) { return text.empty() ? "~" : text; }

}  // namespace

// The service is the text before the first ':'. The conference runs up to the first '/' or space
// after it, and the topic is the rest: "svc:conf/topic" gives svc, conf, topic. A folder with no
// ':' gives the whole folder as the service, with "~" for conference and topic. An empty folder
// sets only the user.
ToolContext MakeToolContext(const std::string& folder, const std::string& author, long number,
                            const std::string& user) {
  ToolContext context;
  context.user = OrTilde(user);
  if (folder.empty()) return context;
  size_t colon = folder.find(':');
  std::string rest = colon == std::string::npos ? std::string() : folder.substr(colon + 1);
  context.service = OrTilde(folder.substr(0, colon));
  size_t split = rest.find_first_of("/ ");
  context.conference = OrTilde(rest.substr(0, split));
  context.topic = OrTilde(split == std::string::npos ? std::string() : rest.substr(split + 1));
  context.author = OrTilde(author);
  context.number = number;
  return context;
}

// Double quotes inside the word are removed and the result is wrapped in quotes, so the word stays
// one argument.
std::string QuoteToolWord(const std::string& word) {
  std::string out = "\"";
  for (char c : word)
    if (c != '"') out.push_back(c);
  return out + "\"";
}

// The fields go in a fixed order with a literal 0 after the event. The service is not quoted; the
// other text fields are.
std::string ToolArguments(const std::string& unique, const std::string& tool, int event, const ToolContext& context) {
  return unique + " " + tool + " " + std::to_string(event) + " 0 " + context.service + " " +
         QuoteToolWord(context.conference) + " " + QuoteToolWord(context.topic) + " " + QuoteToolWord(context.author) +
         " " + std::to_string(context.number) + " " + QuoteToolWord(context.user) + " VAZIDI";
}

// Same layout as ToolArguments, with "~" for all five context fields.
std::string ToolSetArguments(const std::string& unique, const std::string& tool, int event, const std::string& user) {
  return unique + " " + OrTilde(tool) + " " + std::to_string(event) + " 0 ~ ~ ~ ~ ~ " + QuoteToolWord(OrTilde(user)) +
         " VAZIDI";
}

std::string ToolCommandLine(const std::string& program, const std::string& arguments) {
  return QuoteToolWord(program) + " " + arguments;
}

// Only the low 16 bits of the mask are tested.
std::vector<const ToolInfo*> ToolsForMask(const std::vector<ToolInfo>& tools, unsigned mask) {
  std::vector<const ToolInfo*> chosen;
  for (const ToolInfo& tool : tools)
    if (tool.flags & mask & 0xffff) chosen.push_back(&tool);
  return chosen;
}

std::vector<const ToolInfo*> MenuTools(const std::vector<ToolInfo>& tools) {
  std::vector<const ToolInfo*> chosen = ToolsForMask(tools, TOOL_MENU);
  if (chosen.size() > TOOL_SLOTS) chosen.resize(TOOL_SLOTS);
  return chosen;
}

const ToolInfo* ToolForMenuId(const std::vector<ToolInfo>& tools, int id) {
  std::vector<const ToolInfo*> menu = MenuTools(tools);
  if (id < TOOL_FIRST_MENU_ID || id - TOOL_FIRST_MENU_ID >= static_cast<int>(menu.size())) return nullptr;
  return menu[id - TOOL_FIRST_MENU_ID];
}

bool ToolHotKeyMatches(const ToolInfo& tool, int id) {
  if (tool.hotKey.size() < 2 || id < TOOL_FIRST_KEY_ID || id > TOOL_LAST_KEY_ID) return false;
  for (size_t i = 1; i < tool.hotKey.size(); ++i)
    if (tool.hotKey[i] < '0' || tool.hotKey[i] > '9') return false;
  // hotKey is one character followed by digits, such as "F4". The number must equal id -
  // TOOL_FIRST_KEY_ID + 2, so "F4" matches TOOL_FIRST_KEY_ID + 2 and "F9" matches
  // TOOL_FIRST_KEY_ID + 7.
  return std::atoi(tool.hotKey.c_str() + 1) == id - (TOOL_FIRST_KEY_ID - 2);
}

// Puts '&' before the first character whose uppercase form is alphabetic and not yet in *used. It
// then records that letter, so later tools sharing *used get other accelerators. Any hot key is
// added after a tab.
std::string ToolMenuText(const ToolInfo& tool, std::string* used) {
  std::string text;
  bool marked = false;
  for (char c : tool.menu) {
    unsigned char key = static_cast<unsigned char>(UpperChar1252(c));
    if (!marked && IsAlpha1252(key) && used->find(static_cast<char>(key)) == std::string::npos) {
      text.push_back('&');
      used->push_back(static_cast<char>(key));
      marked = true;
    }
    text.push_back(c);
  }
  if (!tool.hotKey.empty()) text += "\t" + tool.hotKey;
  return text;
}

std::vector<std::string> ToolHotKeyChoices() { return {"* None *", "F4", "F9"}; }
