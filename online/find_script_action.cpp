#include "online/find_script_action.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/text1252.h"

namespace {
std::string Pattern(const char* key, const char* value) {
  return value && *value ? LowerText1252(std::string(key) + value) : std::string();
}
}  // namespace

bool ActionTextHasScript(std::string_view text, const char* title, const char* arg1, const char* arg2) {
  const std::string titlePattern = Pattern("script:\t", title);
  const std::string argPattern = Pattern("#:\t", arg1);
  std::string blankPattern = argPattern;
  std::replace(blankPattern.begin(), blankPattern.end(), '_', ' ');
  const std::string secondPattern = Pattern("#:\t", arg2);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, std::min<size_t>(end - pos, 1024));
    pos = end + 1;
    if (line.substr(0, 3) != ";-;" && line.substr(0, 3) != ";#;") continue;
    const std::string lower = LowerText1252(line);
    if (lower.find(titlePattern) == std::string::npos) continue;
    if (lower.find(argPattern) == std::string::npos && lower.find(blankPattern) == std::string::npos) continue;
    if (lower.find(secondPattern) == std::string::npos) continue;
    return true;
  }
  return false;
}

bool ActionFileHasScript(const char* path, const char* title, const char* arg1, const char* arg2) {
  FILE* in = fopen(path, "rb");
  if (!in) return false;
  std::string text;
  char block[4096];
  for (size_t got; (got = fread(block, 1, sizeof block, in)) > 0;) text.append(block, got);
  fclose(in);
  return ActionTextHasScript(text, title, arg1, arg2);
}
