/*
 * Answers the file_exists.h questions from the attributes Windows keeps for a path, without
 * opening the file. A null or empty path gives false, or -1 from FileLength, before the system is
 * asked.
 */
#include "core/file_exists.h"

#include <windows.h>

bool PathExists(const char* path) { return path && *path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool FileExists(const char* path) {
  if (!path || !*path) return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const char* path) {
  if (!path || !*path) return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

long long FileLength(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !*path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  // The size comes in two 32-bit halves: a high half of 1 and a low half of 16 give 4294967312
  // bytes.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
