// Safe rewrites of the message base's list files (Win32): every write is
// checked, and the old file stays until a complete new one exists.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/safe_write.h"
#include "core/virtual_array.h"

// Writes the list to a temporary file beside `path`, then replaces `path` by it.
bool ReplaceConfList(const char* path, VirtualArray& list, uint32_t header);
// Rewrites a held (exclusively open) list file, ending the hold: the new list
// is written whole beside it while the hold lasts, then the held file is
// closed (in every case) and replaced by it.
bool RewriteHeldConfList(FILE* held, const char* path, VirtualArray& list, uint32_t header);

// Takes the folder list's lock (kConfListLock beside `listPath`): unshared
// to change the list, shared to read it, waiting as fileopen waits while
// another program holds it. Taken again inside the process, it is the same
// lock, counted. False when it could not be had.
bool LockConfList(const char* listPath, bool update);
void UnlockConfList();
