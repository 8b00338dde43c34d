/*
 * Gets a folder's first and last message numbers and message count, either by decoding a
 * little-endian index head or by scanning the topic log. It also formats a tab-separated
 * statistics line from those numbers and a byte size.
 */
#include "msgbase/msgbase_stats.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "msgbase/msg_fields.h"
#include "msgbase/topic_scan.h"

namespace {
// Builds the value from the last byte back to the first, so bytes {0x34, 0x12} give 0x1234.
uint32_t Le(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
}  // namespace

bool ReadIndexHead(const unsigned char* bytes, size_t size, IndexHead* head) {
  *head = IndexHead();
  if (!bytes || size < 12) return false;
  head->first = static_cast<int32_t>(Le(bytes + 2, 4));
  head->last = static_cast<int32_t>(Le(bytes + 6, 4));
  uint32_t count = Le(bytes + 10, 2);
  // A two-byte count of 0xFFFF marks a four-byte count that follows at offset 12, so 16 bytes are
  // needed.
  if (count == 0xFFFF) {
    if (size < 16) return false;
    count = Le(bytes + 12, 4);
  }
  head->count = count;
  return true;
}

IndexHead CountLogMessages(LogReader& reader, const char* folderName) {
  IndexHead head;
  std::vector<long> numbers;
  ScanOptions options;
  options.folderName = folderName ? folderName : "";
  options.kind = FolderKindFromName(options.folderName);
  options.parseDate = nullptr;  // only the numbers count
  ScanTopicLog(
      reader, options,
      [](void* context, const ScannedMessage& m) { static_cast<std::vector<long>*>(context)->push_back(m.number); },
      &numbers);
  // A number the log holds twice is one message of the index.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  // A log with no messages returns the default-built head.
  if (numbers.empty()) return head;
  head.first = static_cast<int32_t>(numbers.front());
  head.last = static_cast<int32_t>(numbers.back());
  head.count = static_cast<uint32_t>(numbers.size());
  return head;
}

// Any size up to 1024 counts as 1024, so StatsLine never shows fewer than 1 kilobyte.
uint64_t CountedFolderBytes(uint64_t bytes) { return bytes < 1025 ? 1024 : bytes; }

std::string StatsLine(const char* name, uint32_t first, uint32_t last, uint32_t messages, uint64_t countedBytes) {
  char line[160];
  // The kilobytes are truncated: 3000 bytes print as 2.
  std::snprintf(line, sizeof line, "%s\t%lu\t%lu\t%u\t%u", name ? name : "", static_cast<unsigned long>(first),
                static_cast<unsigned long>(last), messages, static_cast<unsigned>(countedBytes / 1024));
  return line;
}
