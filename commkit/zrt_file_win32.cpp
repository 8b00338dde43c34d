// File access by Win32 handle, and path joining and splitting.
#include "core/file_exists.h"
#include "internal.h"

#include <string.h>

namespace {
bool IsNone(HANDLE file) { return file == INVALID_HANDLE_VALUE; }
// A path ending in a backslash or a drive colon needs no added separator; an empty path never
// counts as ending in one.
bool EndsInSeparator(const char* path) {
  size_t length = strlen(path);
  return length && (path[length - 1] == '\\' || path[length - 1] == ':');
}
}  // namespace

void ZRTAPI ZrtNoOp() {}

// Reads one byte and steps back to find the end; an invalid handle counts as the end, and a failed
// read counts as not the end.
int ZRTAPI ZrtFileEof(HANDLE file) {
  if (IsNone(file)) return 1;
  char byte;
  DWORD got = 0;
  if (!ReadFile(file, &byte, 1, &got, nullptr)) return 0;
  if (got == 0) return 1;
  SetFilePointer(file, -1, nullptr, FILE_CURRENT);
  return 0;
}

int ZRTAPI ZrtFileRead(HANDLE file, void* buffer, uint16_t count) {
  DWORD got = 0;
  // Returns -1 for an invalid handle, a null buffer or a failed read; otherwise the byte count,
  // which may be below count.
  if (IsNone(file) || !buffer || !ReadFile(file, buffer, count, &got, nullptr)) return -1;
  return int(got);
}

int ZRTAPI ZrtFileWrite(HANDLE file, const void* buffer, uint16_t count) {
  DWORD put = 0;
  if (IsNone(file) || !buffer || !WriteFile(file, buffer, count, &put, nullptr)) return -1;
  return int(put);
}

long ZRTAPI ZrtFileTell(HANDLE file) {
  if (IsNone(file)) return -1;
  return long(SetFilePointer(file, 0, nullptr, FILE_CURRENT));
}

int ZRTAPI ZrtFileSeek(HANDLE file, long offset, int origin) {
  static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  // Origins 0, 1 and 2 pick the start, the current position and the end; any other origin fails.
  if (IsNone(file) || origin < 0 || origin > 2) return 0;
  SetLastError(NO_ERROR);
  DWORD result = SetFilePointer(file, offset, nullptr, methods[origin]);
  // The call counts as failed only when it returns INVALID_SET_FILE_POINTER and also set an error,
  // which is why the error is cleared before it.
  return !(result == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

// Low byte: 1 and 5 write, 2 reads, 3 and 7 read and write. High byte: 0x02 shares reading and
// writing, 0x04 writing only, 0x08 reading only, and any other value shares nothing. Bit 0x04
// starts at the end, so 0x0805 appends, shared for reading. Only existing files are opened.
HANDLE ZRTAPI ZrtFileOpen(const char* name, uint16_t mode) {
  DWORD access;
  switch (mode & 0xFF) {
    case 1:
    case 5: access = GENERIC_WRITE; break;
    case 2: access = GENERIC_READ; break;
    case 3:
    case 7: access = GENERIC_READ | GENERIC_WRITE; break;
    default: return INVALID_HANDLE_VALUE;
  }
  DWORD share;
  switch (mode >> 8) {
    case 0x02: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    case 0x04: share = FILE_SHARE_WRITE; break;
    case 0x08: share = FILE_SHARE_READ; break;
    default: share = 0; break;
  }
  if (!name) return INVALID_HANDLE_VALUE;
  HANDLE file = CreateFileA(name, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!IsNone(file) && (mode & 0x04)) SetFilePointer(file, 0, nullptr, FILE_END);
  return file;
}

HANDLE ZRTAPI ZrtFileCreate(const char* name) {
  if (!name) return INVALID_HANDLE_VALUE;
  // Replaces any existing file and holds it unshared for writing.
  return CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int ZRTAPI ZrtFileClose(HANDLE file) {
  // Returns 0 on success and -1 otherwise.
  if (IsNone(file) || !CloseHandle(file)) return -1;
  return 0;
}

long ZRTAPI ZrtFileSize(HANDLE file) {
  if (IsNone(file)) return -1;
  DWORD size = GetFileSize(file, nullptr);
  return size == INVALID_FILE_SIZE ? -1 : long(size);
}

int ZRTAPI ZrtFileExists(const char* name) {
  return PathExists(name) ? 1 : 0;
}

int ZRTAPI ZrtFileDelete(const char* name) {
  if (!name) return 0;
  return DeleteFileA(name);
}

// Adds a backslash unless the directory already ends in one or in a colon: "dir" and "a.txt" give
// "dir\a.txt", "C:" and "a.txt" give "C:a.txt"; destination must have room for the result.
int ZRTAPI MakePath(char* destination, const char* directory, const char* name) {
  if (!destination) return 0;
  const char* base = name ? name : "";
  if (directory && *directory) {
    // The destination may be the directory itself.
    if (destination != directory) strcpy(destination, directory);
    if (!EndsInSeparator(destination)) strcat(destination, "\\");
    strcat(destination, base);
  } else {
    strcpy(destination, base);
  }
  return 1;
}

void ZRTAPI AddBackslash(char* path) {
  if (path && *path && !EndsInSeparator(path)) strcat(path, "\\");
}

// Splits at the last backslash or colon, and the directory part keeps it: "C:\dir\a.txt" gives
// "C:\dir\" and "a.txt". With no separator the whole path is the name and the result is 0. '/' is
// not a separator here.
int ZRTAPI SplitPath(const char* path, char* directory, char* name) {
  if (directory) *directory = 0;
  if (name) *name = 0;
  if (!path) return 0;
  const char* split = nullptr;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == ':') split = p;
  if (!split) {
    if (name) strcpy(name, path);
    return 0;
  }
  if (directory) {
    memcpy(directory, path, size_t(split - path + 1));
    directory[split - path + 1] = 0;
  }
  if (name) strcpy(name, split + 1);
  return 1;
}

// Only backslashes count; with none, a nonempty destination is left as it is and an empty one
// becomes ".\".
void PathDirectory(char* destination, const char* path) {
  const char* last = strrchr(path, '\\');
  if (last) {
    memcpy(destination, path, size_t(last - path + 1));
    destination[last - path + 1] = 0;
  } else if (!*destination) {
    strcpy(destination, ".\\");
  }
}

char* PathWithDir(const char* path) {
  if (!path) return nullptr;
  // A separator after the first character keeps the path as it is; otherwise ".\" is put in front,
  // so "a.scr" becomes ".\a.scr", and the +3 covers the prefix and the null.
  if (*path && strpbrk(path + 1, "\\/:")) return StrDup(path);
  char* copy = static_cast<char*>(ZrtMemAlloc(uint32_t(strlen(path) + 3)));
  if (copy) {
    strcpy(copy, ".\\");
    strcat(copy, path);
  }
  return copy;
}

// Returns a zeroed 261-byte block to free with ZrtMemFree, or null with error 768. A null name, or
// a name too long for base, gives an empty path; with no script directory the name is copied as it
// is. Otherwise the name's own directory is dropped: "C:\scripts" and "old\logon.scr" give
// "C:\scripts\logon.scr".
char* SessionScriptPath(const char* scriptDirectory, const char* name, uint32_t* error) {
  char* path = static_cast<char*>(ZrtMemAlloc(261));
  if (!path) {
    if (error) *error = 768;
    return nullptr;
  }
  if (!name) return path;
  if (!scriptDirectory || !*scriptDirectory) {
    CopyBounded(path, 261, name);
    return path;
  }
  char directory[261];
  char base[261];
  if (strlen(name) >= sizeof base) return path;
  SplitPath(name, directory, base);
  // 600 bytes hold a 260-character directory, a separator and a 260-character base before the
  // result is cut to 261.
  char joined[600];
  CopyBounded(joined, 261, scriptDirectory);
  MakePath(joined, joined, base);
  CopyBounded(path, 261, joined);
  return path;
}
