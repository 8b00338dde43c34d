// The logged-in user's bookmarks as the thread order, the list and the mark
// commands use them: the one bookmark table of the program, asked about the
// open folder and the current set.
#pragma once
#include "browser/bookmark_store.h"

// The program's table (loaded at log-in, saved at log-out and shutdown).
BookmarkTable& Bookmarks();
// Which folder the calls below mean (the open one).
void SetBookmarkFolder(const char* folder);
const char* BookmarkFolder();
// The current set, 0 to 19; other values are refused. Changing it strips
// the visited marks of Next Bookmarked.
void SetCurrentSet(int set);
int CurrentSet();
inline uint32_t CurrentSetBit() { return BookmarkSetBit(CurrentSet()); }
// Whether the message of the open folder is in the current bookmark set.
bool IsBookmarkedInSet(long number);
void SetBookmarkedInSet(long number, bool on);
// Whether the thread root carries the lasting ignore flag.
bool IsIgnored(long number);
void SetIgnored(long number, bool on);
// What the open folder has in the table: ignored messages, any entry at all.
void FolderBookmarkState(bool* hasIgnored, bool* hasEntries);
// Empties the table (a new user, or tests).
void ClearBookmarks();
