/*
 * Keeps the program's one bookmark table, the open folder's name and the current set in a static
 * State made on first use. Every call below asks about or changes the folder last given to
 * SetBookmarkFolder, so that name must be set first.
 */
#include "browser/bookmarks.h"

#include <string>

namespace {

struct State {
  BookmarkTable table;
  std::string folder;
  int set = 0;
};
State& S() {
  static State state;
  return state;
}

// Removing goes through Remove, which frees a pair left with no lasting bits.
void SetBit(long number, uint32_t bit, bool on) {
  if (on)
    S().table.Add(S().folder.c_str(), number, bit);
  else
    S().table.Remove(S().folder.c_str(), number, bit);
}

}  // namespace

BookmarkTable& Bookmarks() { return S().table; }
void SetBookmarkFolder(const char* folder) { S().folder = folder ? folder : ""; }
const char* BookmarkFolder() { return S().folder.c_str(); }

void SetCurrentSet(int set) {
  // Choosing the set already current returns here, so its visited marks survive.
  if (set == S().set || set < 0 || set >= kBookmarkSets) return;
  S().set = set;
  // Visited marks belong to the previous set's Next Bookmarked walk, so all of them go.
  S().table.ForEach([](const std::string&, int32_t, uint32_t& mask) { mask &= ~kBookmarkVisitedBit; });
}
int CurrentSet() { return S().set; }

bool IsBookmarkedInSet(long number) { return S().table.Test(S().folder.c_str(), number, CurrentSetBit()); }
void SetBookmarkedInSet(long number, bool on) { SetBit(number, CurrentSetBit(), on); }
bool IsIgnored(long number) { return S().table.Test(S().folder.c_str(), number, kBookmarkIgnoreBit); }
void SetIgnored(long number, bool on) { SetBit(number, kBookmarkIgnoreBit, on); }

// Entries means any lasting bit, so the ignore flag and all 20 set bits count.
void FolderBookmarkState(bool* hasIgnored, bool* hasEntries) {
  *hasIgnored = S().table.FolderHas(S().folder.c_str(), kBookmarkIgnoreBit);
  *hasEntries = S().table.FolderHas(S().folder.c_str(), kBookmarkLastingBits);
}

void ClearBookmarks() { S().table.Clear(); }
