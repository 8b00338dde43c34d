// A thread file from anywhere, read record by record as the thread list
// reads it: each record lies in a heap block of exactly its size, so a read
// past a full field is caught, and what shows is bounded by the fields.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "browser/thread_row_text.h"
#include "msgbase/tests/memory_log.h"
#include "msgbase/topic_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool scrambled = data[0] & 1;
  const AuthorShowRules rules = AuthorRulesOf(data[0] & 2 ? "dvn:forum/s1" : "net:comp.x/all", data[0] & 4,
                                              data[0] & 8, data[0] & 16);
  MemoryLog file;
  file.bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  for (uint32_t offset = 0; offset < file.bytes.size() + sizeof(ThreadRecord); offset += sizeof(ThreadRecord)) {
    ThreadRecord read;
    const int ok = ReadThreadRecord(file.Source(), offset, false, &read);
    if (ok != (offset + sizeof(ThreadRecord) <= file.bytes.size() ? 1 : 0)) __builtin_trap();
    auto record = std::make_unique<ThreadRecord>(read);
    if (scrambled) UnscrambleThreadRecord(record.get());
    char author[kShownAuthorSize], subject[kShownSubjectSize];
    ShownAuthor(*record, rules, author, sizeof author);
    ShownSubject(*record, subject, sizeof subject);
    if (std::strlen(author) > 3 + sizeof record->author || std::strlen(subject) > sizeof record->subject)
      __builtin_trap();
    if (std::memcmp(subject, record->subject, std::strlen(subject)) != 0) __builtin_trap();
  }
  return 0;
}
