/*
 * Checks a folder's base name and lists the file and directories to remove, refusing names that
 * could leave the directory.
 */
#include "browser/mark_all_read.h"

#include <cstring>

bool UserInfoRemovals(const char* baseName, std::string* file, std::vector<std::string>* directories) {
  file->clear();
  directories->clear();
  if (!baseName || !baseName[0] || baseName[0] == '\\' || baseName[0] == '/') return false;
  if (std::strchr(baseName, ':') || std::strstr(baseName, "..")) return false;
  *file = baseName;
  // For "a\\b\\c.ui" the directories are "a\\b", then "a".
  for (size_t end = file->find_last_of("\\/"); end != std::string::npos && end > 0;
       end = file->find_last_of("\\/", end - 1)) {
    // "a\\b" holds an empty part: nothing to remove there.
    if ((*file)[end - 1] == '\\' || (*file)[end - 1] == '/') continue;
    directories->push_back(file->substr(0, end));
  }
  return true;
}
