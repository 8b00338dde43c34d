// Finding a folder's record in the conference list by its name. Portable.
#pragma once

#include "core/virtual_array.h"

// The array "Conferences" of 160-byte folder records whose name (101 bytes)
// comes first; null until the program's start-up installs the message base's
// (InstallConferenceList).
extern VirtualArray* g_conferenceList;
enum : int { CONF_NAME_SIZE = 101, CONF_RECORD_SIZE = 160 };

// True when the list holds the name (a local folder's also when written with
// "local:" in front): the pointer is then bound to that record; otherwise it
// is detached.
bool findconf(SmartPointer& pointer, const char* name);
