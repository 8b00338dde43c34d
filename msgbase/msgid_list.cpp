#include "msgbase/msgid_list.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/byte_find.h"
#include "core/text1252.h"
#include "msgbase/scan_text.h"

namespace {

// The 1252 upper-case map as a table: the sort compares keys millions of times.
struct UpperMap {
  unsigned char c[256];
  UpperMap() {
    for (int i = 0; i < 256; ++i) c[i] = ToUpper1252(static_cast<unsigned char>(i));
  }
};
const UpperMap kUpper;

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Calls a list's pump from a long loop: the clock is read every 1000
// entries, the pump called only when its period has passed.
class Pacer {
 public:
  explicit Pacer(void (*pump)()) : pump_(pump), since_(pump ? g_msgIdListHooks.milliseconds() : 0) {}
  void Step() {
    if (!pump_ || ++steps_ % 1000 != 0) return;
    const int64_t now = g_msgIdListHooks.milliseconds();
    if (now - since_ < kMsgIdListPumpMilliseconds) return;
    pump_();
    since_ = g_msgIdListHooks.milliseconds();
  }

 private:
  void (*pump_)();
  int64_t since_;
  long steps_ = 0;
};

// Additions are appended and settled in one sort when the list is next read
// or written, so a rebuild of n messages costs n log n, not n squared. Of a
// run of equal keys the entry with the highest number stays.
void Settle(VirtualArray& array, void (*pump)()) {
  array.Sort(CompareMsgIdKeys);
  int n = array.Count();
  if (n < 2) return;
  MsgIdEntry best, current;
  int kept = 0;
  bool haveBest = false;
  Pacer pacer(pump);
  auto keep = [&]() {
    void* slot = array.At(kept);
    if (!slot) return false;
    std::memcpy(slot, &best, sizeof best);
    ++kept;
    return true;
  };
  for (int i = 0; i < n; ++i) {
    const void* e = array.At(i);
    if (!e) return;
    std::memcpy(&current, e, sizeof current);
    if (haveBest && CompareMsgIdKeys(&best, &current) == 0) {
      if (current.number > best.number) best = current;
      continue;
    }
    if (haveBest && !keep()) return;
    best = current;
    haveBest = true;
    pacer.Step();
  }
  if (haveBest && !keep()) return;
  array.SetSize(kept);
}

void Append(MessageIdList& list, VirtualArray* array, const char* key, long number, long date) {
  if (!array) return;
  MsgIdEntry e = {};
  StrCopyN(e.key, key, sizeof e.key - 1);
  e.number = static_cast<int32_t>(number);
  e.date = static_cast<int32_t>(date);
  array->Append(&e);
  list.settled = false;
}

// Keys are cut to what an element holds.
constexpr size_t kMaxKeyLength = sizeof(MsgIdEntry::key) - 1;
static_assert(kMaxKeyLength <= MsgIdAdditions::kLongestKey);

void Add(MessageIdList& list, MsgIdAdditions& added, char open, const char* body, size_t n, char close, long number,
         long date) {
  list.settled = false;
  added.Add(body, n, static_cast<int32_t>(number), static_cast<int32_t>(date), open, close);
}

void Add(MessageIdList& list, MsgIdAdditions& added, const char* key, long number, long date) {
  size_t n = 0;
  while (n < kMaxKeyLength && key[n]) ++n;
  Add(list, added, 0, key, n, 0, number, date);
}

void MoveIntoArray(MessageIdList& list, MsgIdAdditions& added, VirtualArray* array) {
  if (array)
    added.ForEach([&](uint32_t, MsgIdAdditions::Entry e) { Append(list, array, e.Key(), e.Number(), e.Date()); });
  added.Clear();
}

void SettleBoth(MessageIdList& list) {
  if (list.settled) return;
  MoveIntoArray(list, list.addedIds, list.msgid);
  MoveIntoArray(list, list.addedSubjects, list.subject);
  if (list.msgid) Settle(*list.msgid, list.pump);
  if (list.subject) Settle(*list.subject, list.pump);
  list.settled = true;
}

// The radix sort's digits: eleven bits, so six passes order a head; the
// counts of every digit are taken in the pass that makes the heads.
constexpr int kDigitBits = 11;
constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;
constexpr uint32_t kDigitValues = 1u << kDigitBits;

// What the sort of the additions works in, kept from one list to the next;
// packed, as every byte of it is memory touched afresh.
#pragma pack(push, 4)
struct SortItem {
  uint64_t head;  // eight upper-cased bytes after the beginning all keys share, first highest
  uint32_t at;    // the entry
};
#pragma pack(pop)
static_assert(sizeof(SortItem) == 12);
struct SortBuffers {
  std::unique_ptr<SortItem[]> items, scratch;
  size_t capacity = 0;
  uint32_t counts[kDigits][kDigitValues];  // of each digit's values
  SortItem* next[kDigitValues];            // where the next item of each value goes
  // Room for n items in both, left as it is: every item is written before
  // it is read, and clearing would touch each page once more.
  void Reserve(size_t n) {
    if (n <= capacity) return;
    items.reset(new SortItem[n]);
    scratch.reset(new SortItem[n]);
    capacity = n;
  }
};

template <int digit>
inline uint32_t DigitOf(uint64_t head) {
  return static_cast<uint32_t>(head >> (digit * kDigitBits)) & (kDigitValues - 1);
}

// Counts a head's every digit.
template <int... digits>
inline void CountDigits(SortBuffers& buffers, uint64_t head, std::integer_sequence<int, digits...>) {
  ((++buffers.counts[digits][DigitOf<digits>(head)]), ...);
}

// Orders the first n items by one digit of their heads, keeping the order
// of equal digits, from the counts already taken; nothing when every head
// has the same digit.
template <int digit>
void RadixPass(SortBuffers& buffers, size_t n) {
  const SortItem* const from = buffers.items.get();
  const uint32_t* const counts = buffers.counts[digit];
  if (counts[DigitOf<digit>(from[0].head)] == n) return;
  SortItem* to = buffers.scratch.get();
  SortItem** const next = buffers.next;
  for (uint32_t v = 0; v < kDigitValues; ++v) {
    next[v] = to;
    to += counts[v];
  }
  // Two at a time: the loop's own steps are a good part of so short a body.
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const SortItem first = from[i], second = from[i + 1];
    *next[DigitOf<digit>(first.head)]++ = first;
    *next[DigitOf<digit>(second.head)]++ = second;
  }
  if (i < n) *next[DigitOf<digit>(from[i].head)]++ = from[i];
  std::swap(buffers.items, buffers.scratch);
}

// Sorts the first n items by their heads, keeping the order of equal
// heads: a digit a pass, the lowest first.
template <int... digits>
void RadixSortByHead(SortBuffers& buffers, size_t n, std::integer_sequence<int, digits...>) {
  (RadixPass<digits>(buffers, n), ...);
}

inline bool HasZeroByte(uint64_t w) { return ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) != 0; }

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The eight bytes of a word, the first read highest.
inline uint64_t FirstByteHighest(uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap64(word);
#else
  return word;
#endif
}

// a-z made A-Z in eight bytes below 0x80 at once: the 1252 map changes no
// other byte of them.
inline uint64_t UpperAscii8(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t fromA = word + (0x80 - 'a') * kOnes;      // high bit set at 'a' and above
  const uint64_t pastZ = word + (0x80 - 'z' - 1) * kOnes;  // and past 'z'
  return word - ((fromA & ~pastZ & kHighBits) >> 2);
}

// The table's upper case of eight bytes, not all below 0x80.
uint64_t Upper1252x8(uint64_t word) {
  uint64_t upper = 0;
  for (int shift = 56; shift >= 0; shift -= 8) upper = upper << 8 | kUpper.c[(word >> shift) & 0xFF];
  return upper;
}

// The head of an entry: its key's eight upper-cased bytes after the first
// `skip`, first highest, zeros past its end; `readable` bytes may be read
// from its key.
inline uint64_t HeadOf(MsgIdAdditions::Entry e, size_t readable, size_t skip) {
  const char* key = e.Key() + skip;
  const size_t rest = e.Length() - skip;
  uint64_t word = 0;
  if (readable - skip >= 8)
    std::memcpy(&word, key, 8);
  else
    std::memcpy(&word, key, std::min<size_t>(rest, 8));
  uint64_t head = FirstByteHighest(word);
  if (rest < 8) head &= ~(~0ull >> (8 * rest));
  return head & kHighBits ? Upper1252x8(head) : UpperAscii8(head);
}

// Calls write(entry) for the added entries in the arrays' order, one per key:
// of equal keys the first added with the highest number, as adding them one
// by one to a settled list would keep.
template <typename Write>
void ForEachSettled(const MsgIdAdditions& added, SortBuffers& buffers, Write write) {
  const size_t count = added.count;
  if (count == 0) return;
  auto bytes = [&](uint32_t at) { return reinterpret_cast<const unsigned char*>(added.Key(at)); };
  // Keys often share a long beginning (a site's Message-IDs, a series of
  // subjects): the heads start after it.
  const size_t shared = added.shared;
  buffers.Reserve(count);
  std::memset(buffers.counts, 0, sizeof buffers.counts);
  size_t filled = 0;
  added.ForEach([&](uint32_t at, MsgIdAdditions::Entry e) {
    const uint64_t head = HeadOf(e, added.ReadableAt(at), shared);
    buffers.items[filled++] = {head, at};
    CountDigits(buffers, head, std::make_integer_sequence<int, kDigits>());
  });
  // Beyond equal heads that do not end their keys.
  auto compareTails = [&](const SortItem& a, const SortItem& b) {
    for (const unsigned char *x = bytes(a.at) + shared + 8, *y = bytes(b.at) + shared + 8;; ++x, ++y) {
      const unsigned char cx = kUpper.c[*x], cy = kUpper.c[*y];
      if (cx != cy) return cx < cy ? -1 : 1;
      if (!cx) return 0;
    }
  };
  // Stable throughout, so equal keys stay in the order they were added.
  RadixSortByHead(buffers, count, std::make_integer_sequence<int, kDigits>());
  SortItem* const items = buffers.items.get();
  for (size_t i = 0; i < count;) {
    const uint64_t head = items[i].head;
    if (i + 1 == count || items[i + 1].head != head) {
      write(added.At(items[i++].at));
      continue;
    }
    size_t j = i + 2;
    while (j < count && items[j].head == head) ++j;
    // Keys that end in their head are the same when their heads are.
    const bool ended = HasZeroByte(head);
    if (!ended)
      std::stable_sort(items + i, items + j,
                       [&](const SortItem& a, const SortItem& b) { return compareTails(a, b) < 0; });
    for (size_t k = i; k < j;) {
      uint32_t best = items[k].at;
      size_t m = k + 1;
      for (; m < j && (ended || compareTails(items[k], items[m]) == 0); ++m)
        if (added.Number(items[m].at) > added.Number(best)) best = items[m].at;
      write(added.At(best));
      k = m;
    }
    i = j;
  }
}

// A whole line of any length; false at the end of the stream.
bool ReadWholeLine(FILE* stream, std::string& line) {
  line.clear();
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, stream)) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') return true;
  }
  return !line.empty();
}

// The short form of a Dravenet Message-ID: "<" the text after its first "_"
// up to the first at sign ">".
void DravenetShortForm(const char* id, const char* domain, char* out, size_t size) {
  // Copied and searched in one pass: every message of a rebuild comes here.
  const char* underscore = nullptr;
  size_t n = 0;
  for (; id[n] && n < size - 1; ++n) {
    out[n] = id[n];
    if (id[n] == '_' && !underscore) underscore = id + n;
  }
  out[n] = 0;
  if (!underscore && id[n]) underscore = std::strchr(id + n, '_');
  if (!domain || !domain[0]) return;
  if (!underscore || !stristr(id, domain)) return;
  const char* start = underscore + 1;
  const char* at = std::strchr(start, '@');
  n = at ? static_cast<size_t>(at - start) : std::strcspn(start, ">");
  if (n > size - 3) n = size - 3;
  out[0] = '<';
  std::memcpy(out + 1, start, n);
  out[n + 1] = '>';
  out[n + 2] = 0;
}

// "[subject]", cut to fit a key.
void SubjectKey(const char* subject, char* key, size_t size) {
  key[0] = '[';
  size_t n = 1;
  for (; *subject && n < size - 2; ++subject) key[n++] = *subject;
  key[n] = ']';
  key[n + 1] = 0;
}

// The file's lines gathered in one large buffer, so the stream sees a few
// large writes rather than one small one per entry.
class EntryWriter {
 public:
  explicit EntryWriter(FILE* stream) : stream_(stream) { buffer_.resize(kSize); }
  // Adds "key number" or "key number,date" and a LF; the key is the
  // length bytes at key (cut to what an element holds).
  void Entry(const char* key, size_t length, int32_t number, int32_t date, bool withDate) {
    if (used_ + kLongestLine > kSize) Flush();
    char* line = buffer_.data() + used_;
    size_t n = std::min(length, kMaxKeyLength);
    CopyScanBytes(line, key, n);
    line[n++] = ' ';
    n += Digits(number, line + n);
    if (withDate) {
      line[n++] = ',';
      n += Digits(date, line + n);
    }
    line[n++] = '\n';
    used_ += n;
  }
  // False when any write failed.
  bool Flush() {
    if (used_ && std::fwrite(buffer_.data(), 1, used_, stream_) != used_) ok_ = false;
    used_ = 0;
    return ok_;
  }

 private:
  static constexpr size_t kSize = 1 << 16;
  // With the bytes the last number's writing may pass the line's end.
  static constexpr size_t kLongestLine = kMaxKeyLength + 2 * 12 + 3 + 3;
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  static constexpr uint32_t kZeros = 0x30303030;
  // The four digits of x below 10,000, leading zeros and all, the first in
  // the lowest byte: the hundreds and the rest split into the halves of a
  // word, then the tens and ones into the bytes of each half. All of it in
  // 32-bit steps, which the target has.
  static uint32_t FourDigits(uint32_t x) {
    const uint32_t hundreds = (x * 5243) >> 19;
    const uint32_t pairs = hundreds | (x - hundreds * 100) << 16;
    const uint32_t tens = (pairs * 103) >> 10 & 0x000F000F;
    return tens | (pairs - tens * 10) << 8;
  }
  // v below 10,000 without leading zeros: its length. Four bytes are written.
  static size_t LeadingDigits(uint32_t v, char* out) {
    const size_t n = v < 100 ? (v < 10 ? 1 : 2) : v < 1000 ? 3 : 4;
    const uint32_t text = (FourDigits(v) | kZeros) >> (8 * (4 - n));
    std::memcpy(out, &text, 4);
    return n;
  }
  static void AllFourDigits(uint32_t v, char* out) {
    const uint32_t text = FourDigits(v) | kZeros;
    std::memcpy(out, &text, 4);
  }
  // Writes value in decimal and gives its length; up to three bytes past it
  // may be written.
  static size_t Digits(int32_t value, char* out) {
    size_t n = 0;
    if (value < 0) out[n++] = '-';
    const uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    if (v < 10000) return n + LeadingDigits(v, out + n);
    if (v < 100000000) {
      const uint32_t high = v / 10000;
      n += LeadingDigits(high, out + n);
      AllFourDigits(v - high * 10000, out + n);
      return n + 4;
    }
    const uint32_t top = v / 100000000, rest = v - top * 100000000, high = rest / 10000;
    n += LeadingDigits(top, out + n);
    AllFourDigits(high, out + n);
    AllFourDigits(rest - high * 10000, out + n + 4);
    return n + 8;
  }
#else
  static size_t DecimalLength(uint32_t v) {
    size_t n = 1;
    for (; v >= 10; v /= 10) ++n;
    return n;
  }
  static size_t Digits(int32_t value, char* out) {
    size_t sign = 0;
    if (value < 0) out[sign++] = '-';
    uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    const size_t n = sign + DecimalLength(v);
    char* end = out + n;
    while (v >= 100) {
      const uint32_t rest = v / 100;
      end -= 2;
      std::memcpy(end, kPairs + 2 * (v - rest * 100), 2);
      v = rest;
    }
    if (v >= 10)
      std::memcpy(end - 2, kPairs + 2 * v, 2);
    else
      end[-1] = static_cast<char>('0' + v);
    return n;
  }
#endif
  FILE* stream_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool ok_ = true;
};

long FindKey(VirtualArray* array, const char* key) {
  if (!array) return 0;
  MsgIdEntry probe = {};
  StrCopyN(probe.key, key, sizeof probe.key - 1);
  int i = array->Find(&probe, CompareMsgIdKeys);
  if (i < 0) return 0;
  const MsgIdEntry* e = static_cast<const MsgIdEntry*>(array->At(i));
  return e ? e->number : 0;
}

}  // namespace

const MsgIdListHooks kDefaultMsgIdListHooks = {SteadyMilliseconds};
MsgIdListHooks g_msgIdListHooks = kDefaultMsgIdListHooks;

namespace {
// Blocks of emptied additions, for the next list to fill: pages already
// touched cost far less on the target than fresh ones. Enough for the ids
// of a topic of about 100,000 messages; more are freed.
constexpr size_t kSpareBlocks = 32;
std::vector<std::unique_ptr<char[]>>& SpareBlocks() {
  static std::vector<std::unique_ptr<char[]>> spare;
  return spare;
}
}  // namespace

void MsgIdAdditions::Clear() {
  auto& spare = SpareBlocks();
  for (auto& block : blocks)
    if (spare.size() < kSpareBlocks) spare.push_back(std::move(block));
  blocks.clear();
  blockUsed.clear();
  count = 0;
  last = 0;
  shared = 0;
}

namespace {
// How many of the first `limit` bytes at a and b are the same: eight at a
// time, as a reply's subject is the whole length of the one before it.
size_t SameBytes(const char* a, const char* b, size_t limit) {
  uint64_t x, y;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The lowest byte of a word comes first.
  auto firstDifferent = [](uint64_t x, uint64_t y) { return static_cast<size_t>(LowestBit64(x ^ y) / 8); };
  size_t i = 0;
  for (; i + 8 <= limit; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return i + firstDifferent(x, y);
  }
  if (limit >= 8) {
    // The last eight again, over bytes already found the same.
    i = limit - 8;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    return x != y ? i + firstDifferent(x, y) : limit;
  }
#else
  size_t i = 0;
  for (; i + 8 <= limit; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
#endif
  while (i < limit && a[i] == b[i]) ++i;
  return i;
}
}  // namespace

void MsgIdAdditions::Add(const char* key, size_t n, int32_t number, int32_t date, char open, char close) {
  const size_t length = (open != 0) + n + (close != 0);
  if (count == 0) {
    shared = length;
  } else {
    // The bytes the key has the same as the newest one's, from the first.
    const Entry entry = At(last);
    const char* newest = entry.Key();
    const size_t newestLength = entry.Length();
    size_t same = 0, limit = std::min(n, newestLength);
    if (open) {
      // An empty key's terminator is no open.
      same = newest[0] == open;
      limit = same ? std::min(n, newestLength - 1) : 0;
    }
    same += SameBytes(newest + same, key, limit);
    if (same == length - (close != 0) && newestLength == length && (!close || newest[length - 1] == close)) {
      if (number > entry.Number()) SetNumberAndDate(last, number, date);
      return;
    }
    // What every key shares is what each shares with the one before it.
    if (same < shared) shared = same;
  }
  if (blocks.empty() || blockUsed.back() + kHead + length + 1 > kBlockSize) {
    auto& spare = SpareBlocks();
    if (spare.empty()) {
      blocks.emplace_back(new char[kBlockSize]);
    } else {
      blocks.push_back(std::move(spare.back()));
      spare.pop_back();
    }
    blockUsed.push_back(0);
  }
  const uint32_t at = static_cast<uint32_t>((blocks.size() - 1) * kBlockSize + blockUsed.back());
  char* to = blocks.back().get() + blockUsed.back();
  std::memcpy(to, &number, sizeof number);
  std::memcpy(to + 4, &date, sizeof date);
  to[kHead - 1] = static_cast<char>(length);
  char* text = to + kHead;
  if (open) *text++ = open;
  CopyScanBytes(text, key, n);
  if (close) text[n++] = close;
  text[n] = 0;
  blockUsed.back() += kHead + length + 1;
  ++count;
  last = at;
}

void MsgIdAdditions::SetNumberAndDate(uint32_t at, int32_t number, int32_t date) {
  char* to = blocks[at / kBlockSize].get() + at % kBlockSize;
  std::memcpy(to, &number, sizeof number);
  std::memcpy(to + 4, &date, sizeof date);
}

int CompareMsgIdKeys(const void* a, const void* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(static_cast<const MsgIdEntry*>(a)->key);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(static_cast<const MsgIdEntry*>(b)->key);
  for (size_t i = 0; i < sizeof(MsgIdEntry::key); ++i) {
    unsigned char cx = kUpper.c[x[i]], cy = kUpper.c[y[i]];
    if (cx != cy) return cx < cy ? -1 : 1;
    if (!cx) return 0;
  }
  return 0;
}

int MsgIdListOpen(MessageIdList& list, FILE* stream) {
  if (list.msgid) list.msgid->SetSize(0, true);
  if (list.subject) list.subject->SetSize(0, true);
  list.addedIds.Clear();
  list.addedSubjects.Clear();
  list.newestDate = 0;
  list.settled = true;
  if (!stream) return 0;
  std::string line;
  Pacer pacer(list.pump);
  while (ReadWholeLine(stream, line)) {
    pacer.Step();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    size_t blank = line.rfind(' ');
    if (blank == std::string::npos || blank == 0) continue;
    const char* tail = line.c_str() + blank + 1;
    char* end = nullptr;
    long number = std::strtol(tail, &end, 10);
    long date = *end == ',' ? std::strtol(end + 1, nullptr, 10) : 0;
    if (number <= 0) continue;
    if (date > list.newestDate) list.newestDate = static_cast<int32_t>(date);
    line.resize(blank);
    Append(list, line[0] == '<' ? list.msgid : list.subject, line.c_str(), number, date);
  }
  SettleBoth(list);
  return 1;
}

int MsgIdListAdd(MessageIdList& list, const char* messageId, const char* subject, long number, long date) {
  if (messageId && messageId[0]) {
    if (date > list.newestDate) list.newestDate = static_cast<int32_t>(date);
    if (list.msgid) {
      const size_t length = std::strlen(messageId);
      if (list.dravenetMailDomain && list.dravenetMailDomain[0] && std::memchr(messageId, '_', length)) {
        char key[200];
        DravenetShortForm(messageId, list.dravenetMailDomain, key, sizeof key);
        Add(list, list.addedIds, key, number, date);
      } else {
        // Nothing to rewrite: the key is the id itself, cut to fit.
        Add(list, list.addedIds, 0, messageId, std::min(length, kMaxKeyLength), 0, number, date);
      }
    }
  }
  if (subject && subject[0] && list.subject) {
    // "[subject]", cut to fit a key as SubjectKey cuts it.
    const size_t n = std::min(std::strlen(subject), kMaxKeyLength - 2);
    auto is = [&](const char* marker) { return n == std::strlen(marker) && std::memcmp(subject, marker, n) == 0; };
    if (!is("<No Subject>") && !is("== No Subject =="))
      Add(list, list.addedSubjects, '[', subject, n, ']', number, date);
  }
  return 1;
}

int MsgIdListSave(MessageIdList& list, FILE* stream) {
  if (!stream) return 0;
  // A list that was only added to (the index rebuild) is written straight
  // from its additions; one that was read or searched goes through the arrays.
  const bool onlyAdded = (!list.msgid || list.msgid->Count() == 0) && (!list.subject || list.subject->Count() == 0);
  if (!onlyAdded) SettleBoth(list);
  EntryWriter out(stream);
  // Kept from one save to the next, like the additions' blocks.
  static SortBuffers sortBuffers;
  bool ok = true;
  Pacer pacer(list.pump);
  const long oldest = list.expiryDays > 0 ? static_cast<long>(list.newestDate) - list.expiryDays * 86400L : 0;
  auto writeId = [&](const char* key, size_t length, int32_t number, int32_t date) {
    // Only a dated entry can be too old, and only it is written with its date.
    const bool dated = list.expiryDays > 0 && date;
    if (!dated || date > oldest) out.Entry(key, length, number, date, dated);
    pacer.Step();
  };
  auto writeSubject = [&](const char* key, size_t length, int32_t number, int32_t) {
    out.Entry(key, length, number, 0, false);
    pacer.Step();
  };
  auto writeList = [&](VirtualArray* array, const MsgIdAdditions& added, auto write) {
    if (!array || !ok) return;
    if (onlyAdded) {
      ForEachSettled(added, sortBuffers,
                     [&](MsgIdAdditions::Entry e) { write(e.Key(), e.Length(), e.Number(), e.Date()); });
      return;
    }
    for (int i = 0, n = array->Count(); i < n; ++i) {
      const MsgIdEntry* e = static_cast<const MsgIdEntry*>(array->At(i));
      if (!e) {
        ok = false;
        return;
      }
      write(e->key, ScanTextLength(e->key, kMaxKeyLength, sizeof e->key), e->number, e->date);
    }
  };
  writeList(list.msgid, list.addedIds, writeId);
  writeList(list.subject, list.addedSubjects, writeSubject);
  if (!out.Flush()) ok = false;
  if (std::fflush(stream) != 0) ok = false;
  if (list.msgid) list.msgid->SetSize(0, true);
  if (list.subject) list.subject->SetSize(0, true);
  list.addedIds.Clear();
  list.addedSubjects.Clear();
  list.settled = true;
  return ok ? 1 : 0;
}

long MsgIdListFindMessageId(MessageIdList& list, const char* messageId) {
  SettleBoth(list);
  char key[200];
  DravenetShortForm(messageId, list.dravenetMailDomain, key, sizeof key);
  return FindKey(list.msgid, key);
}

long MsgIdListFindSubject(MessageIdList& list, const char* subject) {
  SettleBoth(list);
  char key[200];
  SubjectKey(subject, key, sizeof key);
  return FindKey(list.subject, key);
}
