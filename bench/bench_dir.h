// A benchmark's data directory removed with everything below it, so a run
// leaves nothing behind in the temporary directory (Windows benchmarks).
#pragma once
#include <windows.h>

#include <string>

// The start of a file name in the temporary directory that is this process's
// own, so benchmarks sharing a Wine prefix may run at once.
inline std::string BenchTempPrefix() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + "pl" + std::to_string(GetCurrentProcessId()) + "_";
}

// "dir" ends in a backslash.
inline void RemoveDirectoryTree(const std::string& dir) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = dir + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryTree(path + "\\");
      } else {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(dir.c_str());
}
