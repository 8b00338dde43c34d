/*
 * Answers whether a header line of action text names a script with a given title and arguments,
 * either by scanning one text or file at a time or through ScriptActionIndex. The index keeps
 * lower-cased header lines and the text after every "script:\t" in them, and sorts that text on
 * the first titled look-up after an addition, so additions and look-ups may come in any order.
 * Matching is by case-folded substring throughout.
 */
#include "online/find_script_action.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/text1252.h"
#include "core/lines.h"

namespace {
std::string Pattern(const char* key, const char* value) {
  // An empty pattern is found at offset 0 of any line, which is how a null or empty value matches
  // everything.
  return value && *value ? LowerText1252(std::string(key) + value) : std::string();
}
}  // namespace

bool ActionTextHasScript(std::string_view text, const char* title, const char* arg1, const char* arg2) {
  const std::string titlePattern = Pattern("script:\t", title);
  const std::string argPattern = Pattern("#:\t", arg1);
  std::string blankPattern = argPattern;
  // Underscores in the argument become blanks, so "#:\tmy_list" also matches a line holding
  // "#:\tmy list".
  std::replace(blankPattern.begin(), blankPattern.end(), '_', ' ');
  const std::string secondPattern = Pattern("#:\t", arg2);
  for (std::string_view line : SplitLines(text)) {
    line = line.substr(0, 1024);
    // Only live (";-;") and held (";#;") entry headers count; body lines and other text are passed
    // over.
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

namespace {
constexpr std::string_view kTitleKey = "script:\t";
constexpr size_t kHeaderLimit = 1024;

bool ArgumentsMatch(const std::string& lower, const char* arg1, const char* arg2) {
  const std::string argPattern = Pattern("#:\t", arg1);
  std::string blankPattern = argPattern;
  std::replace(blankPattern.begin(), blankPattern.end(), '_', ' ');
  if (lower.find(argPattern) == std::string::npos && lower.find(blankPattern) == std::string::npos) return false;
  return lower.find(Pattern("#:\t", arg2)) != std::string::npos;
}
}  // namespace

void ScriptActionIndex::AddLine(std::string_view line) {
  const size_t index = lines_.size();
  lines_.push_back(LowerText1252(line));
  const std::string& lower = lines_.back();
  for (size_t at = lower.find(kTitleKey); at != std::string::npos; at = lower.find(kTitleKey, at + 1))
    titles_.push_back({lower.substr(at + kTitleKey.size()), index});
  sorted_ = false;
}

void ScriptActionIndex::AddText(std::string_view text) {
  for (std::string_view line : SplitLines(text)) {
    line = line.substr(0, kHeaderLimit);
    if (line.substr(0, 3) == ";-;" || line.substr(0, 3) == ";#;") AddLine(line);
  }
}

void ScriptActionIndex::AddEntry(const char* title, const char* arg1) {
  AddLine(std::string(";-;script:\t") + (title ? title : "") + "\t#:\t" + (arg1 ? arg1 : ""));
}

bool ScriptActionIndex::Has(const char* title, const char* arg1, const char* arg2) {
  // Without a title every stored line is tested, as the empty title pattern would match any line.
  if (!title || !*title) {
    for (const std::string& line : lines_)
      if (ArgumentsMatch(line, arg1, arg2)) return true;
    return false;
  }
  if (!sorted_) {
    std::sort(titles_.begin(), titles_.end(), [](const Title& a, const Title& b) { return a.rest < b.rest; });
    sorted_ = true;
  }
  // The title pattern is found in a line exactly where one of its
  // "script:\t" is followed by the title: the entries starting with it.
  const std::string want = LowerText1252(title);
  auto at = std::lower_bound(titles_.begin(), titles_.end(), want,
                             [](const Title& t, const std::string& w) { return t.rest < w; });
  // With title "Join", a line ";-;script:\tJoin Forum\t#:\tx" has the rest "join forum\t#:\tx",
  // which starts with "join" and so lies in this run; the scan ends at the first rest not starting
  // with the title.
  for (; at != titles_.end() && at->rest.compare(0, want.size(), want) == 0; ++at)
    if (ArgumentsMatch(lines_[at->line], arg1, arg2)) return true;
  return false;
}
