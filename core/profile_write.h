// A settings (INI) file changed as the profile calls change it, but whole or
// nothing: the file is read, changed in memory and replaced through the safe
// rewrite, so a kill or a full disk leaves the old file or the new one, never
// a cut one. Lines the change does not touch keep their bytes. Portable; the
// Windows wrappers are in profile_write_win32.cpp (the program's) and
// commkit's toolbox_ini_win32.cpp (the toolbox's).
#pragma once
#include <cstddef>
#include <string>

#include "core/safe_write.h"

// A key set (value given), a key removed (value null) or a whole section
// removed (key null), as WritePrivateProfileString takes them.
struct ProfileChange {
  const char* section;
  const char* key;
  const char* value;
};

// Applies the change to the bytes of an INI file: sections and keys are found
// without regard to case (ASCII, as the profile calls do), the first of each
// name is the one changed; a new key goes after the last line of its section,
// a new section at the end; lines end as the file's do.
void ApplyProfileChange(std::string* text, const ProfileChange& change);

// "<path>.new": the temporary file of a profile rewrite (it never takes the
// name of another file that shares the stem). Empty when it does not fit.
void ProfileTempPath(const char* path, char* out, size_t size);

// Rewrites the file at path with the changes through its temporary file. The
// temporary file is made first and the file read after, so writers that wait
// for the temporary file see each other's changes. A missing file reads as
// empty; removals from a missing file write nothing. False when the file
// could not be read or any write failed: the old file then stands.
bool WriteProfileChanges(const char* path, const ProfileChange* changes, size_t count,
                         const SafeWriteHooks& hooks = kStdioSafeWriteHooks);

// The program's WritePrivateProfileString (Win32 builds only): the same
// arguments and meaning (a bare file name is in the Windows directory; a null
// section only flushes), the file replaced whole through ProfileTempPath.
// Nonzero once the change is on disk; zero leaves the old file as it was.
int WriteProfileKey(const char* section, const char* key, const char* value, const char* path);
// Several changes to one file in one rewrite.
bool WriteProfileKeys(const char* path, const ProfileChange* changes, size_t count);
