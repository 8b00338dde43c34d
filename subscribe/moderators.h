// Who moderates which conference: moderate.ww in the data directory, and the
// sorted list "Flists" the program asks. Every topic given here is first cut
// to its conference. Portable: the files and the user come through
// ModeratorListHooks.
#pragma once
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/virtual_array.h"

struct ModeratorEntry {
  char topic[101];
  char user[21];
};
static_assert(sizeof(ModeratorEntry) == 122, "the list's records keep their stored size");

struct ModeratorListHooks {
  std::string (*path)();                   // the data directory's moderate.ww
  FILE* (*openForEdit)(const char* path);  // update, held exclusively
  FILE* (*openForRead)(const char* path);  // reading, others kept from writing
  void (*close)(FILE* file);
  bool (*exists)(const char* path, time_t* modified);
  void (*seen)(time_t modified);  // the time the change test compares with; -1 none
  const char* (*userName)();      // the logged-in user
  // The user choice; false when cancelled. out holds size bytes.
  bool (*selectUser)(char* out, size_t size);
  const struct SafeWriteHooks* safeWrite;
};
extern ModeratorListHooks g_moderatorListHooks;
extern const ModeratorListHooks kDefaultModeratorListHooks;

extern VirtualArray g_moderatorList;  // "Flists"
int CompareModeratorEntries(const void* a, const void* b);

int ClearModeratedList();
// 0 when the list is already held for editing, or when keepOpen cannot hold
// an existing file (the save would wipe it); else 1.
int LoadModeratedList(int keepOpen);
// 1 written, 0 the file could not be written (it stays as it was).
int SaveModeratedList();
bool IsUserModerator(const char* topic, const char* user);
bool IsModeratedTopic(const char* topic);
bool CanModerateTopic(const char* topic);
int AddModeratedTopic(const char* user, const char* topic);
int RemoveModerator(const char* user, const char* topic);
