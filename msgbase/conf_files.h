// Safe rewrites of the message base's list files (Win32): every write is
// checked, and the old file stays until a complete new one exists.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/safe_write.h"
#include "core/virtual_array.h"

// Writes the list to a temporary file beside `path`, then replaces `path` by it.
bool ReplaceConfList(const char* path, VirtualArray& list, uint32_t header);
// Rewrites a held (exclusively open) list file in place without giving up the
// hold: a complete copy is written and checked beside it first, and the held
// file is grown to its new length before any record is overwritten.
bool RewriteHeldConfList(FILE* held, const char* path, VirtualArray& list, uint32_t header);
