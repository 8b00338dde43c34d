// The logged-in user's bookmarks and lasting ignore marks: one table of
// folders, each with its message numbers and their set masks, and the
// user's bookmark file it is loaded from and saved to. Portable.
//
// The file has one line per bookmarked message, "folder number mask", in
// table order (folders in the order they were first marked, messages in
// slot order), no header. The mask's bit 0 is the ignore flag of a thread
// root; bits 1 to 20 are the sets 0 to 19; bit 31 marks a bookmark already
// visited by Next Bookmarked and never reaches the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/safe_write.h"

constexpr uint32_t kBookmarkIgnoreBit = 1;
constexpr uint32_t kBookmarkVisitedBit = 0x80000000u;
constexpr uint32_t kBookmarkLastingBits = 0x1FFFFF;
constexpr int kBookmarkSets = 20;
// A folder name holds at most this many characters; a longer one in a file is damage.
constexpr size_t kBookmarkFolderMax = 99;
// A file line longer than this is damage and is skipped whole.
constexpr size_t kBookmarkLineMax = 255;

constexpr uint32_t BookmarkSetBit(int set) { return 1u << (set + 1); }
// The set whose bit the mask holds (the highest one), 0 when none.
int BookmarkSetOfBit(uint32_t bit);

// What a load or an import is allowed to keep: the folder's first..last
// message numbers, false when the folder is not in the folder list.
struct BookmarkFolderHooks {
  bool (*range)(const char* folder, long* first, long* last);
};
// The program's folder list (the conference list findconf searches).
extern const BookmarkFolderHooks kConferenceBookmarkFolders;

class BookmarkTable {
 public:
  struct Pair {
    int32_t number;  // -1: a free slot
    uint32_t mask;
  };
  struct Folder {
    std::string name;
    std::vector<Pair> pairs;                    // slot order, free slots kept for reuse
    std::unordered_map<int32_t, size_t> index;  // number -> slot
    size_t inUseBelow = 0;                      // every slot below it holds a pair
  };

  void Clear();
  // Sets bits on the message's pair, making folder and pair as needed.
  // False when the pair already had any of the bits (nothing changes then),
  // or the folder name or the number cannot be kept.
  bool Add(const char* folder, long number, uint32_t bits);
  // Clears bits on the message's pair; a pair left without lasting bits is
  // freed. True when the message had a pair.
  bool Remove(const char* folder, long number, uint32_t bits);
  // Clears bits on every pair of every folder; returns how many pairs had any.
  long RemoveEverywhere(uint32_t bits);
  bool Test(const char* folder, long number, uint32_t bits) const;
  // Any pair of the folder with a lasting bit among bits.
  bool FolderHas(const char* folder, uint32_t bits) const;
  // Pairs of the whole table with any of bits.
  long Count(uint32_t bits) const;
  // Every pair in table order, free slots left out; the mask may be changed.
  void ForEach(const std::function<void(const std::string& folder, int32_t number, uint32_t& mask)>& each);
  void ForEach(const std::function<void(const std::string& folder, int32_t number, uint32_t mask)>& each) const;
  // Every pair in table order until each returns true; true when one did.
  bool Walk(const std::function<bool(const std::string& folder, int32_t number, uint32_t& mask)>& each);
  const std::vector<Folder>& folders() const { return folders_; }

 private:
  int Find(const char* folder) const;
  std::vector<Folder> folders_;
  std::unordered_map<std::string, size_t> byName_;  // upper-cased name -> folder
  mutable int last_ = -1;                           // the folder last found, tried first
};

// Next Bookmarked Message: what it asks of the program.
struct NextBookmarkedHooks {
  // Opens the folder when it is not the open one and selects the message;
  // false when the message is not in the folder's index.
  bool (*show)(const std::string& folder, long number);
  // "End of bookmark set.  Continue from start of list?": true for Yes.
  bool (*askRestart)();
  // "There are no more unread bookmarks".
  void (*noMore)();
};
// Shows the current set's next bookmark not yet visited after the current
// message (folder empty when none is open), marking each pair it passes as
// visited. At the set's end the visited marks go and, with a set that is not
// empty, the restart question decides on one more walk from the start.
// True when a message was shown.
bool ShowNextBookmarked(BookmarkTable* table, uint32_t setBit, const char* folder, long current,
                        const NextBookmarkedHooks& hooks);

// "<dataDir><first 8 characters of the user>.bmk"; empty without a user.
std::string BookmarkFilePath(const char* dataDir, const char* user);

struct BookmarkLoad {
  bool opened = false;  // a missing file is no error: nothing is loaded
  long kept = 0;        // lines added to the table
  long dropped = 0;     // folder gone or number outside it
  long damaged = 0;     // lines that are not "folder number mask" or are too long
};
// Adds the file's bookmarks to table. keepUnknown keeps lines whose folder or
// number the folder list does not know. Damaged lines are skipped and counted
// and the rest is read.
BookmarkLoad LoadBookmarkFile(const char* path, bool keepUnknown, BookmarkTable* table,
                              const BookmarkFolderHooks& folders = kConferenceBookmarkFolders);
// Writes the table's lasting bookmarks through a temporary file that replaces
// the old one only when complete; with nothing to write the file is erased.
// False leaves the old file as it was.
bool SaveBookmarkFile(const char* path, const BookmarkTable& table,
                      const SafeWriteHooks& hooks = kDefaultSafeWriteHooks);

// Clears bits on every pair and writes the file. Only a good write is read
// back (which drops free slots and folders left without bookmarks): after a
// failed one the table stays as it is in memory, since reading the old file
// would lose everything not yet saved. False when the write failed.
bool ClearBitsAndSave(const char* path, uint32_t bits, bool keepUnknown, BookmarkTable* table,
                      const BookmarkFolderHooks& folders = kConferenceBookmarkFolders,
                      const SafeWriteHooks& hooks = kDefaultSafeWriteHooks);

// A set file: lines "folder number". The import adds the lines whose folder
// and number the folder list knows to bits and counts the rest; false when
// the file cannot be opened.
struct BookmarkImport {
  long added = 0;
  long dropped = 0;
  long damaged = 0;
};
// progress hears the file position and length every 201 lines, so that a
// long file can show how far it is and let the windows breathe.
bool ImportBookmarkSet(const char* path, uint32_t bits, BookmarkTable* table, BookmarkImport* result,
                       const BookmarkFolderHooks& folders = kConferenceBookmarkFolders,
                       const std::function<void(long position, long length)>& progress = {});
bool ExportBookmarkSet(const char* path, uint32_t bits, const BookmarkTable& table,
                       const SafeWriteHooks& hooks = kDefaultSafeWriteHooks);
// The set's name an import gives: the file name without its directory, cut at
// its first "." and to 79 characters.
std::string BookmarkSetNameOfFile(const char* path);

// The messages of pasted "500_MESSAGE" text: each line holding a "#" is three
// leading characters, the folder, "#" and the number. Lines whose folder does
// not fit a bookmark's name, or whose number is not a positive number, are
// skipped.
struct PastedMessage {
  std::string folder;
  long number;
};
std::vector<PastedMessage> ParsePastedMessages(std::string_view text);

// Marking every message of a set: the commands that change a message's index
// flags (read 0x0001, delete 0x0002, keep 0x0008, unread lock 0x1000), and
// the ones that work elsewhere (1 print, 9 delete ignored threads, 14508 and
// 14512 the thread root's ignore flag).
enum : int {
  kMarkSetPrint = 1,
  kMarkSetDeleteIgnored = 9,
  kMarkSetRead = 14504,
  kMarkSetUnread = 14505,
  kMarkSetDelete = 14506,
  kMarkSetKeep = 14507,
  kMarkSetIgnore = 14508,
  kMarkSetReadLock = 14509,
  kMarkSetNoDelete = 14510,
  kMarkSetNoKeep = 14511,
  kMarkSetNoIgnore = 14512,
  kMarkSetNoReadLock = 14513,
};
// The flags after the command; flags unchanged for a command that is not a
// flag change. Command 9 gives what each message of an ignored thread gets.
uint16_t MarkSetFlags(int command, uint16_t flags);
