#include "shell/tips.h"
#include "core/lines.h"

namespace {
constexpr size_t kMaxTipLine = 1023;
// A random source that keeps returning the last number must not hang the
// dialog: after this many draws the line after the last one wins.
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
  if (count == 0) return -1;
  int number = 0;
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    number = random() % count;
    if (number < 0) number = -number;
    if (number != last || count == 1) break;
  }
  if (number == last && count > 1) number = (last + 1) % count;
  return lines[number].empty() ? 0 : number;
}

std::string TipDisplayText(const std::string& line) {
  std::string text;
  text.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
      text += "\n\r";
      ++i;
    } else {
      text += line[i];
    }
  }
  return text;
}
