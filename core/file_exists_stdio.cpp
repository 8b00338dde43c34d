/*
 * Answers the file_exists.h questions with the C library's stat. A null or empty path gives false,
 * or -1 from FileLength, before stat is called; a directory counts only for PathExists and
 * DirectoryExists.
 */
#include <sys/stat.h>

#include "core/file_exists.h"

bool PathExists(const char* path) {
  struct stat info;
  return path && *path && stat(path, &info) == 0;
}

bool FileExists(const char* path) {
  struct stat info;
  return path && *path && stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const char* path) {
  struct stat info;
  return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

long long FileLength(const char* path) {
  struct stat info;
  return path && *path && stat(path, &info) == 0 && !S_ISDIR(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
}
