// The per-folder lists that map each Message-ID, and each subject, to the
// highest message number that carried it, kept in the folder's ".id" file.
// The index rebuild fills them; the browser looks messages up in them.
// Portable: the caller opens the file (with its share lock) and passes the stream.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/virtual_array.h"

#pragma pack(push, 1)
// One element of "msgid" (key a Message-ID, "<...>") or "subject" (key a
// subject in square brackets).
struct MsgIdEntry {
  char key[200];
  int32_t number;
  int32_t date;  // seconds since 1970; 0 none
};
#pragma pack(pop)
static_assert(sizeof(MsgIdEntry) == 208);

// Case-insensitive comparison of the keys: the order of both arrays.
int CompareMsgIdKeys(const void* a, const void* b);

// Entries added since the arrays were last settled, packed: a rebuild adds a
// short key or two per message, and the arrays' 208-byte records would cost
// ten times the memory and a sort of large records. Each entry is its number,
// its date, its key's length and its terminated key, one after another in
// blocks that never move, so growing copies nothing and no other memory is
// touched per entry: on the target every page first touched is costly.
struct MsgIdAdditions {
  static constexpr size_t kBlockSize = 1 << 18;
  static constexpr size_t kHead = 9;           // number, date and length before the key
  static constexpr size_t kLongestKey = 0xFF;  // what the length byte holds
  std::vector<std::unique_ptr<char[]>> blocks;
  std::vector<size_t> blockUsed;  // bytes in use of each block
  size_t count = 0;               // entries
  uint32_t last = 0;              // where the newest entry is, when count
  // Leading bytes every key has the same, case and all (at most the
  // shortest key's length): the sort looks only past them.
  size_t shared = 0;
  // An entry's parts, read from where it starts.
  struct Entry {
    const char* start;
    const char* Key() const { return start + kHead; }
    size_t Length() const { return static_cast<unsigned char>(start[kHead - 1]); }
    int32_t Number() const { return Field(0); }
    int32_t Date() const { return Field(4); }
    int32_t Field(size_t offset) const {
      int32_t value;
      std::memcpy(&value, start + offset, sizeof value);
      return value;
    }
  };
  Entry At(uint32_t at) const { return {blocks[at / kBlockSize].get() + at % kBlockSize}; }
  const char* Key(uint32_t at) const { return At(at).Key(); }
  int32_t Number(uint32_t at) const { return At(at).Number(); }
  // The bytes from Key(at) to the end of its block.
  size_t ReadableAt(uint32_t at) const { return kBlockSize - at % kBlockSize - kHead; }
  // Adds an entry whose key is open (unless 0), the n bytes at key and
  // close (unless 0), at most kLongestKey bytes in all. A key the same as
  // the newest entry's (a reply after the message it answers) is not stored
  // again: that entry takes the higher number and its date, as the settled
  // list would keep.
  void Add(const char* key, size_t n, int32_t number, int32_t date, char open = 0, char close = 0);
  // Calls visit(at, entry) for every entry in the order they were added.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (size_t b = 0; b < blocks.size(); ++b) {
      const char* block = blocks[b].get();
      for (size_t at = 0; at < blockUsed[b];) {
        const Entry entry{block + at};
        visit(static_cast<uint32_t>(b * kBlockSize + at), entry);
        at += kHead + entry.Length() + 1;
      }
    }
  }
  // Empties the additions; their blocks are kept for the next list's (up to
  // a bound), as a rebuild that runs again would otherwise touch every page
  // afresh.
  void Clear();

 private:
  void SetNumberAndDate(uint32_t at, int32_t number, int32_t date);
};

// The clock that paces a list's pump; tests replace it.
struct MsgIdListHooks {
  int64_t (*milliseconds)();  // a steady clock
};
extern const MsgIdListHooks kDefaultMsgIdListHooks;
extern MsgIdListHooks g_msgIdListHooks;
constexpr int64_t kMsgIdListPumpMilliseconds = 20;

struct MessageIdList {
  VirtualArray* msgid = nullptr;    // elements MsgIdEntry, compare CompareMsgIdKeys
  VirtualArray* subject = nullptr;  // the same
  int32_t newestDate = 0;           // newest date read or added
  int expiryDays = 45;              // 0 keeps every entry
  // The Dravenet service's mail domain: a Message-ID holding "_" and it is
  // stored in its short form. Empty turns the rewrite off.
  const char* dravenetMailDomain = "";
  // Called while lines or entries are read, settled or written, at most
  // once in kMsgIdListPumpMilliseconds: under the target one call costs
  // as much as the work of a thousand entries.
  void (*pump)() = nullptr;
  bool settled = true;       // both arrays sorted and free of duplicate keys, nothing added
  MsgIdAdditions addedIds, addedSubjects;
};

// Empties both arrays and reads the file's entries (stream null: nothing to
// read, 0). Lines are "key number" or "key number,date", split at the last blank.
int MsgIdListOpen(MessageIdList& list, FILE* stream);
// Adds a message: its Message-ID (when not empty) and its subject with reply
// prefixes already stripped (unless empty or a no-subject marker). A key
// already present keeps the higher number.
int MsgIdListAdd(MessageIdList& list, const char* messageId, const char* subject, long number, long date);
// Writes both lists (Message-IDs older than the expiry period before the
// newest date are dropped) and empties them: 1, or 0 when the stream is null
// or a write fails.
int MsgIdListSave(MessageIdList& list, FILE* stream);
// The number stored for a Message-ID, or for a subject (without brackets); 0 none.
long MsgIdListFindMessageId(MessageIdList& list, const char* messageId);
long MsgIdListFindSubject(MessageIdList& list, const char* subject);
