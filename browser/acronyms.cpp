/*
 * Looks up a word in a table of lines, where each line holds a key, then blanks, then its text.
 * Only a line whose key equals the word exactly counts, and the last such line wins. An empty
 * word, or no match, gives an empty string.
 */
#include "browser/acronyms.h"
#include "core/lines.h"
#include "core/text1252.h"

#include <cstring>

std::string LookupAcronym(const std::string& fileText, const std::string& word) {
  std::string found;
  if (word.empty()) return found;
  for (std::string_view row : SplitLines(fileText)) {
    // Only the first 200 characters of a row are read, and trailing CR and LF are dropped.
    std::string line(row.substr(0, 200));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    size_t blank = 0;
    while (blank < line.size() && !IsBlankChar(line[blank])) ++blank;
    // A line with no blank after its key is skipped. So is a key that is only a prefix of the
    // word, or longer than it.
    if (blank == line.size() || line.compare(0, blank, word) != 0 || blank != word.size()) continue;
    size_t text = blank;
    while (text < line.size() && IsBlankChar(line[text])) ++text;
    if (text < line.size()) found = line.substr(text);
  }
  return found;
}
