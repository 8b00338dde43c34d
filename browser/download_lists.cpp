/*
 * Pulls file names for one folder out of two text lists: a downloaded-files list whose lines start
 * with a folder and a blank, and action files whose download script lines name the folder as a tab
 * argument and the file in the seventh tab field. Each text is split into lines with trailing
 * carriage returns removed before a line is parsed. ListHoldsName then looks a row's key up in
 * either result, case-blind in Windows-1252.
 */
#include "browser/download_lists.h"

#include <cstring>

#include "core/text1252.h"
#include "core/lines.h"

namespace {

template <typename Each>
void ForEachLine(const std::string& text, Each each) {
  for (std::string_view line : SplitLines(text)) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    each(std::string(line));
  }
}

}  // namespace

std::vector<std::string> ReadDownloadedFiles(const std::string& filesWw, const std::string& folder) {
  std::vector<std::string> out;
  ForEachLine(filesWw, [&](const std::string& line) {
    size_t blank = line.find(' ');
    // A line with no blank, or one starting with a blank, names no folder.
    if (blank == std::string::npos || blank == 0) return;
    if (!SameText1252(line.substr(0, blank).c_str(), folder.c_str())) return;
    // For "Lib/L3   tool.zip 1204" the folder is "Lib/L3" and the name "tool.zip"; extra blanks
    // between them are skipped.
    size_t start = line.find_first_not_of(' ', blank);
    if (start == std::string::npos) return;
    size_t stop = line.find(' ', start);
    out.push_back(line.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
  });
  return out;
}

std::vector<std::string> ReadQueuedDownloads(const std::string& actions, const std::string& folder,
                                             const std::string& otherFolder) {
  std::vector<std::string> out;
  const std::string wanted = "#:\t" + LowerText1252(folder), other = "#:\t" + LowerText1252(otherFolder);
  auto holdsArgument = [](const std::string& line, const std::string& argument) {
    for (size_t at = line.find(argument); at != std::string::npos; at = line.find(argument, at + 1)) {
      size_t end = at + argument.size();
      // The argument must end at the line's end or at a blank or tab, so "#:\tlib/l1" does not
      // match inside "#:\tlib/l12".
      if (end == line.size() || line[end] == ' ' || line[end] == '\t') return true;
    }
    return false;
  };
  ForEachLine(actions, [&](const std::string& raw) {
    // Only the first 300 characters are lowercased for the tests; the name is cut from the raw
    // line so its case is kept.
    const std::string line = LowerText1252(raw.substr(0, 300));
    if (line.compare(0, 3, ";-;") != 0 && line.compare(0, 3, ";#;") != 0) return;
    if (line.find("script:\tdownload file ") == std::string::npos) return;
    if (!holdsArgument(line, wanted) && (otherFolder.empty() || !holdsArgument(line, other))) return;
    size_t field = 0, at = 0;
    // Six tabs are passed, leaving at on the seventh field; a line with fewer tabs ends with npos
    // and is skipped.
    while (field < 6 && at != std::string::npos) {
      at = raw.find('\t', at);
      if (at != std::string::npos) ++at, ++field;
    }
    if (at == std::string::npos || at >= raw.size()) return;
    // The name stops at the next tab or blank; with neither, npos minus at exceeds the rest and
    // substr takes it all.
    std::string name = raw.substr(at, raw.find_first_of("\t ", at) - at);
    if (!name.empty()) out.push_back(name);
  });
  return out;
}

bool ListHoldsName(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& entry : list)
    if (SameText1252(entry.c_str(), name.c_str())) return true;
  return false;
}
