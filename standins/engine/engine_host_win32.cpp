/*
 * Small Windows helpers: read a whole file in binary, split text into lines with any trailing
 * carriage return dropped, lowercase text byte by byte, and list a folder's .txt file names in
 * sorted order.
 */
#include "standins/engine/engine_host.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace enginehost {

// ok only reports whether the file opened; on open failure an empty string comes back.
std::string ReadFile(const std::string& path, bool* ok) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (ok) *ok = file != nullptr;
  if (!file) return bytes;
  char block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  std::fclose(file);
  return bytes;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  // A final newline adds no empty line: "a\nb\n" gives {"a","b"}, "a\n\nb" keeps the empty middle
  // line, and empty text gives none.
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

std::string Lower(std::string text) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  // The folder is joined directly to the pattern, so it must end with a path separator.
  HANDLE search = FindFirstFileA((folder + "*.txt").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Sorting makes the order independent of the order the search returns names in.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace enginehost
