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
