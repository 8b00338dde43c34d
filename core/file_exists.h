// Whether something is on disk at a path. Portable header; one platform file
// per build answers it (the program's through the system's attributes, so a
// directory named with a trailing backslash is found as well).
#pragma once
#include <string>

// Anything at the path: a file or a directory.
bool PathExists(const char* path);
inline bool PathExists(const std::string& path) { return PathExists(path.c_str()); }
// A file, not a directory.
bool FileExists(const char* path);
inline bool FileExists(const std::string& path) { return FileExists(path.c_str()); }
// A directory, not a file.
bool DirectoryExists(const char* path);
inline bool DirectoryExists(const std::string& path) { return DirectoryExists(path.c_str()); }
// A file's length in bytes; -1 when no file is there (nothing, or a directory).
long long FileLength(const char* path);
inline long long FileLength(const std::string& path) { return FileLength(path.c_str()); }
