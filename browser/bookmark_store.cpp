/*
 * Keeps a table of bookmarked messages grouped by folder, each message carrying a bit mask of
 * bookmark sets, and moves it to and from text files. BookmarkTable holds folders in a vector,
 * found through an uppercase-name map and a remembered last index; each folder stores pairs in
 * slots with a number-to-slot index, and a freed slot has number -1. Load and import read lines
 * through ReadLine and ParseLine and can drop numbers outside the folder's range from
 * BookmarkFolderHooks; save and export write through WriteFileSafely. Only kBookmarkLastingBits
 * reach the bookmark file, which is why ClearBitsAndSave reloads after saving.
 */
#include "browser/bookmark_store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/folder_lookup.h"
#include "core/folder_names.h"
#include "core/lines.h"
#include "core/text1252.h"
#include "msgbase/conf_list.h"

namespace {

// Map key for folder names, so lookups ignore letter case under the 1252 rules.
std::string Key(const char* name) { return UpperText1252(name); }

// Range hook backed by the conference list: fails when there is no list or no conference of that
// name, otherwise reports its first and last message numbers.
bool ConferenceRange(const char* folder, long* first, long* last) {
  if (!g_conferenceList) return false;
  SmartPointer rec;
  if (!findconf(rec, folder)) return false;
  const auto* conf = static_cast<const ConfRec*>(rec.element);
  *first = conf->first;
  *last = conf->last;
  return true;
}

// One line of a file, at most kBookmarkLineMax characters; an over-long line,
// or one holding a NUL, is read to its end and reported as damage.
enum class Line { kText, kDamaged, kEnd };
// Returns kEnd only when the very first read hits EOF, so a last line without a newline is still
// returned. Once damaged, characters are consumed but no longer stored, leaving the next call at
// the next line.
Line ReadLine(FILE* file, char* buffer, size_t size) {
  size_t n = 0;
  bool damaged = false;
  int c = std::fgetc(file);
  if (c == EOF) return Line::kEnd;
  for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
    if (c == 0 || n + 1 >= size) damaged = true;
    if (!damaged) buffer[n++] = static_cast<char>(c);
  }
  // Drops one carriage return so CRLF files read like LF files.
  if (n && buffer[n - 1] == '\r') --n;
  buffer[n] = 0;
  return damaged ? Line::kDamaged : Line::kText;
}

// The next blank-separated word of the line, at most max characters.
bool Word(const char*& at, std::string* word, size_t max) {
  while (*at == ' ' || *at == '\t') ++at;
  const char* start = at;
  while (*at && *at != ' ' && *at != '\t') ++at;
  size_t n = static_cast<size_t>(at - start);
  if (!n || n > max) return false;
  word->assign(start, n);
  return true;
}

// Takes a word of up to 20 characters that strtoll must consume whole and that fits in 32 bits; a
// sign is accepted here, so "-5" parses and is rejected later by the number > 0 check.
bool Number(const char*& at, long* value) {
  std::string word;
  if (!Word(at, &word, 20)) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(word.c_str(), &end, 10);
  if (*end || errno || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<long>(v);
  return true;
}

// "folder number [mask]": false when the line does not give them.
bool ParseLine(const char* line, bool withMask, std::string* folder, long* number, long* mask) {
  const char* at = line;
  // Any words after the expected ones are ignored; "GENERAL 42 3" gives folder GENERAL, number 42,
  // mask 3.
  if (!Word(at, folder, kBookmarkFolderMax) || !Number(at, number)) return false;
  if (withMask && !Number(at, mask)) return false;
  // A local folder's bookmark written with "local:" in front (an earlier
  // release's names) is the bare folder's.
  *folder = BareLocalName(folder->c_str());
  return *number > 0;
}

// Blank lines skip parsing, leave the folder empty, and are passed over without counting as
// damage.
bool Blank(const char* line) {
  while (*line == ' ' || *line == '\t') ++line;
  return !*line;
}

// Whether the folder list keeps the line, remembering the previous folder's answer.
struct FolderMemo {
  const BookmarkFolderHooks& hooks;
  std::string name;
  bool known = false;
  long first = 0, last = 0;
  // Calls the range hook only when the folder differs from the previous call's, so a run of lines
  // for one folder costs one lookup. An unknown folder keeps nothing.
  bool Keeps(const std::string& folder, long number) {
    if (name.empty() || folder != name) {
      name = folder;
      known = hooks.range(folder.c_str(), &first, &last);
    }
    return known && number >= first && number <= last;
  }
};

}  // namespace

// Default hooks: message ranges come from the conference list.
const BookmarkFolderHooks kConferenceBookmarkFolders = {ConferenceRange};

// Gives the highest set index whose bit is in the argument, or 0 when none is.
int BookmarkSetOfBit(uint32_t bit) {
  int set = 0;
  for (int i = 0; i < kBookmarkSets; ++i)
    if (bit & BookmarkSetBit(i)) set = i;
  return set;
}

// Resetting last_ matters because it indexes folders_, which is now empty.
void BookmarkTable::Clear() {
  folders_.clear();
  byName_.clear();
  last_ = -1;
}

// last_ is updated from a const method, so repeated calls for one folder skip the map. A miss
// returns -1 and leaves last_ unchanged.
int BookmarkTable::Find(const char* folder) const {
  if (last_ >= 0 && static_cast<size_t>(last_) < folders_.size()) {
    // Asked for once a message while a search bookmarks a folder: compared in place.
    if (SameText1252(folders_[static_cast<size_t>(last_)].name, folder)) return last_;
  }
  auto it = byName_.find(Key(folder));
  if (it == byName_.end()) return -1;
  last_ = static_cast<int>(it->second);
  return last_;
}

// Rejects empty or over-long names and numbers outside 1..INT32_MAX. Returns false when the
// message already has any of the requested bits, and in that case adds none of them.
bool BookmarkTable::Add(const char* folder, long number, uint32_t bits) {
  if (!folder || !*folder || std::strlen(folder) > kBookmarkFolderMax || number <= 0 || number > INT32_MAX)
    return false;
  int at = Find(folder);
  // A new folder is appended, so existing folder indexes in byName_ and last_ stay valid.
  if (at < 0) {
    at = static_cast<int>(folders_.size());
    folders_.push_back({folder, {}, {}, 0});
    byName_[Key(folder)] = static_cast<size_t>(at);
    last_ = at;
  }
  Folder& f = folders_[static_cast<size_t>(at)];
  const auto n = static_cast<int32_t>(number);
  auto it = f.index.find(n);
  if (it != f.index.end()) {
    uint32_t& mask = f.pairs[it->second].mask;
    if (mask & bits) return false;
    mask |= bits;
    return true;
  }
  // The first free slot, looked for only above the slots known to be taken:
  // a search that bookmarks a whole folder adds in one pass, not one per pair.
  size_t slot = f.pairs.size();
  // Slots below inUseBelow are all taken. With pairs [5, -1, 7] and inUseBelow 1, the number goes
  // into slot 1 and inUseBelow becomes 2.
  for (size_t i = f.inUseBelow; i < f.pairs.size(); ++i)
    if (f.pairs[i].number == -1) {
      slot = i;
      break;
    }
  if (slot == f.pairs.size()) f.pairs.push_back({});
  f.pairs[slot] = {n, bits};
  f.index[n] = slot;
  f.inUseBelow = slot + 1;
  return true;
}

// Returns true whenever the pair exists, even if none of the bits were set. The pair is freed once
// no lasting bit is left, even if other bits remain.
bool BookmarkTable::Remove(const char* folder, long number, uint32_t bits) {
  int at = folder && *folder ? Find(folder) : -1;
  if (at < 0 || number <= 0 || number > INT32_MAX) return false;
  Folder& f = folders_[static_cast<size_t>(at)];
  auto it = f.index.find(static_cast<int32_t>(number));
  if (it == f.index.end()) return false;
  Pair& pair = f.pairs[it->second];
  pair.mask &= ~bits;
  if (!(pair.mask & kBookmarkLastingBits)) {
    pair = {-1, 0};
    // Lowering the bound keeps the rule that every slot below inUseBelow is taken.
    f.inUseBelow = std::min(f.inUseBelow, it->second);
    f.index.erase(it);
  }
  return true;
}

// Counts pairs that had any of the bits, including those freed as a result.
long BookmarkTable::RemoveEverywhere(uint32_t bits) {
  long touched = 0;
  for (Folder& f : folders_)
    for (size_t slot = 0; slot < f.pairs.size(); ++slot) {
      Pair& pair = f.pairs[slot];
      if (pair.number == -1 || !(pair.mask & bits)) continue;
      ++touched;
      pair.mask &= ~bits;
      if (!(pair.mask & kBookmarkLastingBits)) {
        // The index entry goes before the pair is overwritten, because the pair's number is the
        // key.
        f.index.erase(pair.number);
        pair = {-1, 0};
        f.inUseBelow = std::min(f.inUseBelow, slot);
      }
    }
  return touched;
}

// The empty-table check avoids a Find on a table with no folders.
bool BookmarkTable::Test(const char* folder, long number, uint32_t bits) const {
  if (!folder || !*folder || number <= 0 || number > INT32_MAX || folders_.empty()) return false;
  int at = Find(folder);
  if (at < 0) return false;
  const Folder& f = folders_[static_cast<size_t>(at)];
  auto it = f.index.find(static_cast<int32_t>(number));
  return it != f.index.end() && (f.pairs[it->second].mask & bits);
}

// Only lasting bits count here, and only live pairs (number above zero).
bool BookmarkTable::FolderHas(const char* folder, uint32_t bits) const {
  int at = folder && *folder ? Find(folder) : -1;
  if (at < 0) return false;
  for (const Pair& pair : folders_[static_cast<size_t>(at)].pairs)
    if (pair.number > 0 && (pair.mask & kBookmarkLastingBits & bits)) return true;
  return false;
}

// Counts pairs, not bits: a pair with two of the requested bits counts once.
long BookmarkTable::Count(uint32_t bits) const {
  long count = 0;
  for (const Folder& f : folders_)
    for (const Pair& pair : f.pairs)
      if (pair.number != -1 && (pair.mask & bits)) ++count;
  return count;
}

// Hands out the mask by reference so callers can change bits in place; freed slots are skipped.
void BookmarkTable::ForEach(const std::function<void(const std::string&, int32_t, uint32_t&)>& each) {
  for (Folder& f : folders_)
    for (Pair& pair : f.pairs)
      if (pair.number != -1) each(f.name, pair.number, pair.mask);
}

void BookmarkTable::ForEach(const std::function<void(const std::string&, int32_t, uint32_t)>& each) const {
  for (const Folder& f : folders_)
    for (const Pair& pair : f.pairs)
      if (pair.number != -1) each(f.name, pair.number, pair.mask);
}

// Stops and returns true as soon as the callback returns true.
bool BookmarkTable::Walk(const std::function<bool(const std::string&, int32_t, uint32_t&)>& each) {
  // A walk that opens folders may add to the table: go by index.
  for (size_t f = 0; f < folders_.size(); ++f)
    for (size_t p = 0; p < folders_[f].pairs.size(); ++p) {
      // The name is copied first because Add can grow folders_ and move the strings.
      const std::string name = folders_[f].name;
      Pair& pair = folders_[f].pairs[p];
      if (pair.number != -1 && each(name, pair.number, pair.mask)) return true;
    }
  return false;
}

// Steps through the set in table order. A visited bit marks each pair offered in this round, so
// repeated calls move forward instead of returning to the first bookmark.
bool ShowNextBookmarked(BookmarkTable* table, uint32_t setBit, const char* folder, long current,
                        const NextBookmarkedHooks& hooks) {
  const std::string open = folder ? folder : "";
  auto walk = [&] {
    return table->Walk([&](const std::string& name, int32_t number, uint32_t& mask) {
      if (!(mask & setBit) || (mask & kBookmarkVisitedBit)) return false;
      mask |= kBookmarkVisitedBit;
      // The message already open is marked visited but not shown again, so the next call moves
      // past it.
      if (number == current && Key(name.c_str()) == Key(open.c_str())) return false;
      return hooks.show(name, number);
    });
  };
  // When the first pass finds nothing, every visited bit is cleared so a second pass starts over.
  if (walk()) return true;
  const long inSet = table->Count(setBit);
  table->ForEach([](const std::string&, int32_t, uint32_t& mask) { mask &= ~kBookmarkVisitedBit; });
  // With an empty set there is no question and noMore reports it; declining the restart returns
  // false without calling noMore.
  if (inSet && !hooks.askRestart()) return false;
  if (inSet && walk()) return true;
  hooks.noMore();
  return false;
}

// Returns an empty path for a missing user. dataDir is used as given, with no separator added;
// dataDir "data/" and user "reader123" give "data/reader12.bmk".
std::string BookmarkFilePath(const char* dataDir, const char* user) {
  if (!user || !*user) return "";
  return std::string(dataDir ? dataDir : "") + std::string(user).substr(0, 8) + ".bmk";
}

// opened stays false if the file cannot be opened. kept counts lines handed to Add, including
// those whose bits were already present.
BookmarkLoad LoadBookmarkFile(const char* path, bool keepUnknown, BookmarkTable* table,
                              const BookmarkFolderHooks& folders) {
  BookmarkLoad load;
  FILE* file = std::fopen(path, "rb");
  if (!file) return load;
  load.opened = true;
  FolderMemo memo{folders, {}};
  char buffer[kBookmarkLineMax + 2];
  for (Line got; (got = ReadLine(file, buffer, sizeof buffer)) != Line::kEnd;) {
    std::string folder;
    long number = 0, mask = 0;
    // Over-long lines, NUL bytes and lines that fail ParseLine count as damaged and are skipped.
    if (got == Line::kDamaged || (!Blank(buffer) && !ParseLine(buffer, true, &folder, &number, &mask))) {
      ++load.damaged;
      continue;
    }
    if (folder.empty()) continue;
    // Bits outside kBookmarkLastingBits in the file are ignored, and a line with none of them is
    // skipped without being counted.
    const uint32_t lasting = static_cast<uint32_t>(mask) & kBookmarkLastingBits;
    if (!lasting) continue;
    // keepUnknown loads every line without asking the range hook.
    if (!keepUnknown && !memo.Keeps(folder, number)) {
      ++load.dropped;
      continue;
    }
    table->Add(folder.c_str(), number, lasting);
    ++load.kept;
  }
  std::fclose(file);
  return load;
}

// An empty result deletes the file instead of writing one. Deletion counts as success only if the
// file can no longer be opened afterwards.
bool SaveBookmarkFile(const char* path, const BookmarkTable& table, const SafeWriteHooks& hooks) {
  if (!table.Count(kBookmarkLastingBits)) {
    std::remove(path);
    FILE* still = std::fopen(path, "rb");
    if (!still) return true;
    std::fclose(still);
    return false;
  }
  return WriteFileSafely(
      path,
      [&](FILE* file) {
        bool ok = true;
        // Writes "folder number mask" with only lasting bits, the form LoadBookmarkFile reads.
        // After the first failed write the rest are skipped and false is returned.
        table.ForEach([&](const std::string& folder, int32_t number, uint32_t mask) {
          const uint32_t lasting = mask & kBookmarkLastingBits;
          if (lasting && ok)
            ok = std::fprintf(file, "%s %ld %ld\n", folder.c_str(), static_cast<long>(number),
                              static_cast<long>(lasting)) > 0;
        });
        return ok;
      },
      hooks);
}

// Clears the bits everywhere and saves. The table is then rebuilt from the file, so bits that are
// not lasting are gone and, unless keepUnknown is set, so are numbers outside their folder's
// range. If saving fails, the table keeps the cleared bits and is not reloaded.
bool ClearBitsAndSave(const char* path, uint32_t bits, bool keepUnknown, BookmarkTable* table,
                      const BookmarkFolderHooks& folders, const SafeWriteHooks& hooks) {
  table->RemoveEverywhere(bits);
  if (!SaveBookmarkFile(path, *table, hooks)) return false;
  table->Clear();
  LoadBookmarkFile(path, keepUnknown, table, folders);
  return true;
}

// Reads "folder number" lines into the given bits and always drops numbers outside the folder's
// range. Returns false only when the file cannot be opened; result is written only on success.
bool ImportBookmarkSet(const char* path, uint32_t bits, BookmarkTable* table, BookmarkImport* result,
                       const BookmarkFolderHooks& folders, const std::function<void(long, long)>& progress) {
  BookmarkImport counts;
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  long length = 0;
  // The length is measured only for progress reports and stays 0 if seeking fails.
  if (progress && std::fseek(file, 0, SEEK_END) == 0) {
    length = std::ftell(file);
    std::rewind(file);
  }
  FolderMemo memo{folders, {}};
  char buffer[kBookmarkLineMax + 2];
  long lines = 0;
  for (Line got; (got = ReadLine(file, buffer, sizeof buffer)) != Line::kEnd;) {
    // Reports every 201 lines, giving the position reached and the file length.
    if (progress && ++lines % 201 == 0) progress(std::ftell(file), length);
    std::string folder;
    long number = 0;
    if (got == Line::kDamaged || (!Blank(buffer) && !ParseLine(buffer, false, &folder, &number, nullptr))) {
      ++counts.damaged;
      continue;
    }
    if (folder.empty()) continue;
    if (!memo.Keeps(folder, number)) {
      ++counts.dropped;
      continue;
    }
    table->Add(folder.c_str(), number, bits);
    ++counts.added;
  }
  std::fclose(file);
  if (result) *result = counts;
  return true;
}

// Writes "folder number" for pairs with any of the bits, the form ImportBookmarkSet reads. Unlike
// SaveBookmarkFile, an empty set still writes a file.
bool ExportBookmarkSet(const char* path, uint32_t bits, const BookmarkTable& table, const SafeWriteHooks& hooks) {
  return WriteFileSafely(
      path,
      [&](FILE* file) {
        bool ok = true;
        table.ForEach([&](const std::string& folder, int32_t number, uint32_t mask) {
          if ((mask & bits) && ok) ok = std::fprintf(file, "%s %ld\n", folder.c_str(), static_cast<long>(number)) > 0;
        });
        return ok;
      },
      hooks);
}

// Each line yields the text from index 3 up to its last '#' as the folder and the digits after it
// as the number; "abcGENERAL#42" gives GENERAL and 42. The folder is not trimmed.
std::vector<PastedMessage> ParsePastedMessages(std::string_view text) {
  std::vector<PastedMessage> out;
  for (std::string_view line : SplitLines(text)) {
    const size_t hash = line.rfind('#');
    // hash > 3 makes the folder at least one character long.
    if (hash == std::string_view::npos || hash <= 3) continue;
    const std::string_view folder = line.substr(3, hash - 3);
    const std::string_view digits = line.substr(hash + 1);
    // Allowing at most nine digits keeps the number below 1,000,000,000, so the sum cannot
    // overflow.
    if (folder.size() > kBookmarkFolderMax || digits.empty() || digits.size() > 9) continue;
    long number = 0;
    bool ok = true;
    // A non-digit only clears ok, and the line is dropped after the loop.
    for (char c : digits) {
      if (c < '0' || c > '9') ok = false;
      number = number * 10 + (c - '0');
    }
    if (ok && number > 0) out.push_back({std::string(folder), number});
  }
  return out;
}

// Strips the directory at either kind of slash and cuts at the first dot; "sets/Work.bmk.txt"
// gives "Work". The result is capped at 79 characters.
std::string BookmarkSetNameOfFile(const char* path) {
  std::string name(path ? path : "");
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  if (name.size() > 79) name.resize(79);
  return name;
}

// Delete and keep are set exclusively of each other; with flags 0x0008, kMarkSetDelete returns
// 0x0002. An unknown command returns the flags unchanged.
uint16_t MarkSetFlags(int command, uint16_t flags) {
  constexpr uint16_t kRead = 0x0001, kDelete = 0x0002, kKeep = 0x0008, kLock = 0x1000;
  switch (command) {
    // Sets read and delete and clears keep in one step.
    case kMarkSetDeleteIgnored: return static_cast<uint16_t>((flags & ~kKeep) | kRead | kDelete);
    case kMarkSetRead: return flags | kRead;
    case kMarkSetUnread: return flags & ~kRead;
    case kMarkSetDelete: return static_cast<uint16_t>((flags | kDelete) & ~kKeep);
    case kMarkSetKeep: return static_cast<uint16_t>((flags | kKeep) & ~kDelete);
    // Read-lock and no-read-lock swap the lock bit against the read bit.
    case kMarkSetReadLock: return static_cast<uint16_t>((flags & ~kRead) | kLock);
    case kMarkSetNoDelete: return flags & ~kDelete;
    case kMarkSetNoKeep: return flags & ~kKeep;
    case kMarkSetNoReadLock: return static_cast<uint16_t>((flags & ~kLock) | kRead);
    default: return flags;
  }
}
