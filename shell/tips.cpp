#include "shell/tips.h"
#include "core/lines.h"

namespace {
constexpr size_t kMaxTipLine = 1023;
// A random source that keeps returning the same bad number must not hang the
// dialog: after this many draws the first usable line other than the last wins.
constexpr int kMaxDraws = 1000;
}  // namespace

std::vector<std::string> SplitTipLines(const std::string& fileText) {
  std::vector<std::string> lines;
  for (std::string_view line : SplitLines(fileText)) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line.substr(0, kMaxTipLine));
  }
  return lines;
}

int ChooseTipLine(const std::vector<std::string>& lines, int last, int (*random)()) {
  const int count = static_cast<int>(lines.size());
  int usable = 0, firstOther = -1;
  for (int i = 0; i < count; ++i) {
    if (lines[i].empty()) continue;
    ++usable;
    if (i != last && firstOther < 0) firstOther = i;
  }
  if (usable == 0) return -1;
  if (usable == 1) return firstOther >= 0 ? firstOther : last;
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    int number = random() % count;
    if (number < 0) number = -number;
    if (number != last && !lines[number].empty()) return number;
  }
  return firstOther;
}

std::string TipDisplayText(const std::string& line) {
  std::string text;
  text.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
      text += "\r\n";
      ++i;
    } else {
      text += line[i];
    }
  }
  return text;
}
