/*
 * Turns CatchUpFolder records into script text for two services. For Quorl it writes a command
 * script that rejoins each folder and can also list the message numbers a folder lacks. For
 * Dravenet, IsDvnForumSection filters the folders, and the survivors are merged per forum into
 * set-high entries built by FormatScriptEntry. The caller's holds and eachFolder callbacks are the
 * only outside state the code touches.
 */
#include "online/reconstruct.h"

#include <cstdio>

#include "core/text1252.h"
#include "online/action_file.h"

std::string QuorlCatchUpScript(const std::vector<CatchUpFolder>& folders, bool resetPointers,
                               void (*eachFolder)()) {
  std::string out;
  for (const CatchUpFolder& folder : folders) {
    if (eachFolder) eachFolder();
    char line[400];
    // Each folder's pointer moves to its last number; the folder name is stripped of its service
    // key by the caller.
    std::snprintf(line, sizeof line, "q\njoin %s\nno\nhea skip to %ld\n", folder.name.c_str(), folder.last);
    out += line;
    if (!resetPointers) continue;
    std::string numbers;
    // Numbers from first up to last−1 that holds reports absent are listed; with holds null every
    // message counts as held, so nothing is listed. For first 5, last 8 and only 6 absent, the
    // output is "file 6". A line is flushed once its numbers pass 70 characters.
    for (long n = folder.first; n < folder.last; ++n) {
      if (!folder.holds || folder.holds(folder.context, n)) continue;
      std::snprintf(line, sizeof line, " %ld", n);
      numbers += line;
      if (numbers.size() > 70) {
        out += "file" + numbers + "\n";
        numbers.clear();
      }
    }
    if (!numbers.empty()) out += "file" + numbers + "\n";
  }
  return out;
}

bool IsDvnForumSection(const std::string& name) {
  size_t slash = name.find('/');
  // "Chat/Lounge" passes this check, but "/x", "Chat" and "Chat/" do not.
  if (slash == 0 || slash == std::string::npos || slash + 1 >= name.size()) return false;
  std::string forum = LowerText1252(name.substr(0, slash));
  if (forum == "mail" || forum == "actions" || forum == "news") return false;
  if (name.find(':') != std::string::npos) return false;
  // A library folder: "/L" and its number.
  std::string rest = name.substr(slash + 1);
  // "Chat/L3" is a library folder; "Chat/L" and "Chat/Lounge" remain sections.
  if (rest.size() > 1 && (rest[0] == 'L' || rest[0] == 'l') && rest[1] >= '0' && rest[1] <= '9') return false;
  return true;
}

std::string DravenetSetHighActions(const std::string& userId, const std::vector<CatchUpFolder>& folders) {
  std::vector<std::pair<std::string, long>> forums;
  for (const CatchUpFolder& folder : folders) {
    if (!IsDvnForumSection(folder.name)) continue;
    std::string forum = folder.name.substr(0, folder.name.find('/'));
    bool found = false;
    // Forums match case-insensitively, keep their first spelling and take the highest last:
    // "Tech/a" at 40 and "TECH/b" at 55 give one action for "Tech" with 55.
    for (auto& [name, high] : forums)
      if (SameText1252(name, forum)) {
        if (folder.last > high) high = folder.last;
        found = true;
      }
    if (!found) forums.emplace_back(forum, folder.last);
  }
  std::string out;
  for (const auto& [forum, high] : forums) {
    char number[24];
    std::snprintf(number, sizeof number, "%ld", high);
    const char* args[4] = {forum.c_str(), number, nullptr, nullptr};
    out += FormatScriptEntry(userId.c_str(), "Set High Message Number", 30, "SetHigh", args);
  }
  return out;
}
