// Add-on tools: the installed list, one tool's settings, the words a tool
// is started with, and which tool a menu command or function key means.
// Portable.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Flags bits of a tool.
enum : unsigned {
  TOOL_MENU = 1,
  TOOL_BEFORE_CONNECT = 2,
  TOOL_AFTER_CONNECT = 8,
  TOOL_ADMIN_ONLY = 16,
  TOOL_AT_STARTUP = 32,
  TOOL_AT_SHUTDOWN = 64,
};

// Events a tool is told of.
enum ToolEvent {
  TOOL_EVENT_BEFORE_CONNECT = 0,
  TOOL_EVENT_AFTER_CONNECT = 2,
  TOOL_EVENT_CHOSEN = 3,
  TOOL_EVENT_SET_CHANGED = 4,
  TOOL_EVENT_REMOVED = 5,
  TOOL_EVENT_STARTUP = 6,
  TOOL_EVENT_SHUTDOWN = 7,
  TOOL_EVENT_INSTALL = 8,
};

// The name slots hold 19 characters; the menu, toolbar and manager tables
// hold 20 tools, and the ids after the last menu tool belong to other
// commands.
constexpr size_t TOOL_NAME_MAX = 19;
constexpr size_t TOOL_SLOTS = 20;
constexpr int TOOL_FIRST_MENU_ID = 1013;
// The function-key commands, F2 to F9.
constexpr int TOOL_FIRST_KEY_ID = 1005;
constexpr int TOOL_LAST_KEY_ID = 1012;

struct ToolInfo {
  std::string name;
  std::string program;
  std::string menu;
  std::string description;
  std::string bitmap;
  std::string hotKey;
  unsigned flags = 0;
};

// The Addons value: blanks removed, split at commas, empty names skipped,
// names longer than a slot passed over.
std::vector<std::string> SplitAddons(const std::string& value);
// The names written back, joined by ", ".
std::string JoinAddons(const std::vector<std::string>& names);
// The list without `name` (compared without regard to case).
std::vector<std::string> WithoutAddon(const std::vector<std::string>& names, const std::string& name);

// What the user is looking at, as a tool is told.
struct ToolContext {
  std::string service = "~";
  std::string conference = "~";
  std::string topic = "~";
  std::string author = "~";
  long number = 0;
  std::string user = "~";
};
// From the open folder's name ("service:conference/topic"; empty when none),
// the current message's author and number and the user's name.
ToolContext MakeToolContext(const std::string& folder, const std::string& author, long number, const std::string& user);

// One word of the line: in quotes, inner quotes dropped, so blanks stay in
// their word.
std::string QuoteToolWord(const std::string& word);
// The words after the program: unique name, tool name, event, 0, the
// context's five and the user's name, "VAZIDI".
std::string ToolArguments(const std::string& unique, const std::string& tool, int event, const ToolContext& context);
// For the events about the tool set: the context words are all "~"; an empty
// tool name (the install call) is "~" as well.
std::string ToolSetArguments(const std::string& unique, const std::string& tool, int event, const std::string& user);
// The program in quotes, then the arguments.
std::string ToolCommandLine(const std::string& program, const std::string& arguments);

// The tools whose Flags share a bit with `mask`, in list order.
std::vector<const ToolInfo*> ToolsForMask(const std::vector<ToolInfo>& tools, unsigned mask);
// The tools on the Tools menu and toolbar: those with a menu item, at most
// the 20 the tables hold.
std::vector<const ToolInfo*> MenuTools(const std::vector<ToolInfo>& tools);
// The tool a menu command starts; null for other ids.
const ToolInfo* ToolForMenuId(const std::vector<ToolInfo>& tools, int id);
// Whether the tool's hot key is the function-key command `id` (F4 is 1007).
bool ToolHotKeyMatches(const ToolInfo& tool, int id);
// The menu item's text: "&" before the first letter not yet in `used`, which
// gains it; the hot key after a tab.
std::string ToolMenuText(const ToolInfo& tool, std::string* used);
// The offered hot keys.
std::vector<std::string> ToolHotKeyChoices();
