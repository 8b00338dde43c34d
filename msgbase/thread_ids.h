// The thread ids of a Dravenet library that the user asked to have
// refreshed: the sorted array "threadid" and its .tid text file. The list and
// the file form are portable; loading and saving need the file layer.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/virtual_array.h"

extern VirtualArray ThreadIds;  // "threadid": signed 32-bit ids, smaller first

int CompareThreadIds(const void* a, const void* b);
int ThreadIdSet(int32_t id, int add);

// One line's id: the decimal number it begins with (after blanks), 0 when it
// begins with none, cut to the 32-bit range.
int32_t ThreadIdOfLine(const char* line);
// Reads one id a line into the list (emptied first), each line as
// ThreadIdOfLine reads it; empty lines are passed over. False, with the list
// empty, only when the file or the list failed.
bool ReadThreadIdLines(FILE* stream, VirtualArray& list, void (*pump)());
// Writes "%ld\n" per id in list order; false on any short write.
bool WriteThreadIdLines(FILE* stream, VirtualArray& list, void (*pump)());

// Win32 builds only. A file that is there but could not be read is read
// again at the save, and its ids kept beside the list's: a save never drops
// ids it did not read.
int LoadThreadIds(const char* fileName);
int SaveThreadIds();
