/*
 * Keeps the global ordered array of 32-bit thread ids and moves lists to and from text, one
 * decimal id per line. ThreadIdSet edits the global array in place. The line reader sorts what it
 * reads, and both readers and writers call the optional pump every 250 lines.
 */
#include "msgbase/thread_ids.h"

#include <climits>
#include <cstring>

VirtualArray ThreadIds("threadid", 4, CompareThreadIds);

namespace {
// Room for 199 characters, the newline and the terminator.
constexpr int kLineLimit = 199;
constexpr int kPumpEvery = 250;

int32_t IdAt(const void* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
}  // namespace

int CompareThreadIds(const void* a, const void* b) {
  if (!a || !b) return 0;
  int32_t x = IdAt(a), y = IdAt(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

int ThreadIdSet(int32_t id, int add) {
  // When the slot BinarySearch gives holds the id, the id is present. Otherwise an in-range slot
  // is the insertion point, and anything else falls back to InsertSorted.
  int at = ThreadIds.BinarySearch(&id);
  const bool inside = at >= 0 && at < ThreadIds.Count();
  const void* there = inside ? ThreadIds.At(at) : nullptr;
  const bool present = there && IdAt(there) == id;
  if (!add) {
    if (present) ThreadIds.RemoveAt(at);
    return 1;
  }
  if (present) return 1;
  if (inside)
    ThreadIds.InsertAt(at, &id);
  else
    ThreadIds.InsertSorted(&id);
  return 1;
}

// A line as a decimal number: leading blanks, a sign and the digits that
// follow; no digits read as 0, and a number past the 32-bit range as its end.
int32_t ThreadIdOfLine(const char* line) {
  while (*line == ' ' || *line == '\t') ++line;
  const bool negative = *line == '-';
  if (*line == '-' || *line == '+') ++line;
  int64_t value = 0;
  for (; *line >= '0' && *line <= '9'; ++line) {
    value = value * 10 + (*line - '0');
    // The cap is INT32_MAX + 1, so negation still reaches INT32_MIN. For example, "-2147483648"
    // gives INT32_MIN and "99999999999" gives INT32_MAX.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

bool ReadThreadIdLines(FILE* stream, VirtualArray& list, void (*pump)()) {
  list.SetSize(0);
  char line[kLineLimit + 2];
  int lines = 0;
  while (std::fgets(line, sizeof line, stream)) {
    if (pump && ++lines % kPumpEvery == 0) pump();
    size_t n = std::strcspn(line, "\r\n");
    line[n] = 0;
    // A line of only blanks is not empty and reads as 0.
    if (!n) continue;
    int32_t id = ThreadIdOfLine(line);
    // Either every line is appended or the list is left empty.
    if (!list.Append(&id)) {
      list.SetSize(0);
      return false;
    }
  }
  // fgets returns null both at the end and on an error.
  if (std::ferror(stream)) {
    list.SetSize(0);
    return false;
  }
  list.Sort(CompareThreadIds);
  return true;
}

bool WriteThreadIdLines(FILE* stream, VirtualArray& list, void (*pump)()) {
  for (int i = 0; i < list.Count(); ++i) {
    const void* p = list.At(i);
    if (!p || std::fprintf(stream, "%ld\n", static_cast<long>(IdAt(p))) < 0) return false;
    if (pump && (i + 1) % kPumpEvery == 0) pump();
  }
  // Flushing reports write failures that were still buffered.
  return std::fflush(stream) == 0;
}
