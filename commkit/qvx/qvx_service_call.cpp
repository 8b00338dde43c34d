// The one path every table row takes: the request's fields encoded from the
// caller's arguments, the send, the await, and the reply read into a record
// by its layout; and the free walk over the same layout.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "commkit/qvx/qvx_internal.h"
#include "commkit/qvx/qvx_link.h"
#include "commkit/qvx/qvx_service_table.h"

namespace {

const BpSystem& S() { return BpSys(); }

enum class K : uint8_t {
  b,
  w,
  l,
  n,
  t,
  s,
  d,
  dt,
  v,
  id,
  q,
  qn,
  b4,
  pb,
  pa,
  o,
  G,
  x,  // raw bytes kept as they came
  r,  // the rest of the reply, in the record's own block
  kGroup,
  kVersion,
  kArray,
};

struct Node {
  K kind = K::b;
  bool flags = false;    // the value read becomes the flags in force
  uint32_t mask = 0;     // kGroup: the bits; kVersion: the least version; x: the fewest bytes
  uint32_t most = 0;     // x: the most bytes, and the room they take
  K count = K::b;        // kArray: b, n, w, or pb for the flagged count byte
  bool narrow = false;   // kArray: the count is stored in a byte, not 16 bits
  bool inlined = false;  // kArray: the entries follow the count in the record's own block
  bool linked = false;   // kArray: each entry its own block, linked through its first field
  std::vector<Node> children;
  size_t size = 0;     // bytes in the record
  size_t entry = 0;    // kArray: bytes of an entry
  size_t minimum = 0;  // kArray: the fewest wire bytes of an entry
};

bool KindOf(const std::string& word, K* kind) {
  static const struct {
    const char* name;
    K kind;
  } kinds[] = {{"b", K::b},   {"w", K::w},   {"l", K::l},   {"n", K::n},   {"t", K::t}, {"s", K::s},
               {"d", K::d},   {"dt", K::dt}, {"v", K::v},   {"id", K::id}, {"q", K::q}, {"qn", K::qn},
               {"b4", K::b4}, {"pb", K::pb}, {"pa", K::pa}, {"o", K::o},   {"G", K::G}};
  for (const auto& k : kinds)
    if (word == k.name) {
      *kind = k.kind;
      return true;
    }
  return false;
}

// Parses the words of a layout up to the matching ")" or "]".
bool Parse(const char*& p, std::vector<Node>& out, char close) {
  for (;;) {
    while (*p == ' ') ++p;
    if (!*p) return close == 0;
    if (*p == ')' || *p == ']' || *p == '}') {
      if (*p != close) return false;
      ++p;
      return true;
    }
    Node node;
    if (*p == '?') {
      ++p;
      char* end = nullptr;
      if (*p == 'v') {
        node.kind = K::kVersion;
        node.mask = uint32_t(std::strtoul(p + 1, &end, 10));
      } else {
        node.kind = K::kGroup;
        node.mask = uint32_t(std::strtoul(p, &end, 16));
      }
      if (!end || *end != '(') return false;
      p = end + 1;
      if (!Parse(p, node.children, ')')) return false;
      out.push_back(std::move(node));
      continue;
    }
    if (*p == '!') {
      node.flags = true;
      ++p;
    }
    const char* start = p;
    while (*p && *p != ' ' && *p != '[' && *p != '{' && *p != ')' && *p != ']' && *p != '}') ++p;
    std::string word(start, p);
    if (*p == '[' || *p == '{') {
      node.inlined = *p++ == '{';
      node.kind = K::kArray;
      if (word == "b")
        node.count = K::b;
      else if (word == "c")
        node.count = K::b, node.narrow = true;
      else if (word == "n")
        node.count = K::n;
      else if (word == "w")
        node.count = K::w;
      else if (word == "Lw")
        node.count = K::w, node.linked = true;
      else if (word == "K")
        node.count = K::pb;
      else
        return false;
      if (!Parse(p, node.children, node.inlined ? '}' : ']')) return false;
    } else if (word.size() > 1 && word[0] == 'x') {
      // xN: N bytes; xN-M: at least N, up to M, in M bytes.
      char* end = nullptr;
      node.kind = K::x;
      node.mask = node.most = uint32_t(std::strtoul(word.c_str() + 1, &end, 10));
      if (*end == '-') node.most = uint32_t(std::strtoul(end + 1, &end, 10));
      if (*end || !node.mask || node.most < node.mask || node.most > 0xFFFF) return false;
    } else if (word == "r") {
      node.kind = K::r;
    } else if (!KindOf(word, &node.kind)) {
      return false;
    }
    out.push_back(std::move(node));
  }
}

size_t SizeOf(const std::vector<Node>& nodes);
size_t WireMinimum(const std::vector<Node>& nodes);

// Sizes worked out once, so reading a record does no arithmetic on layouts.
void Measure(std::vector<Node>& nodes);

// Entries in the record's own block grow it, so they come last, and only
// in the record itself.
bool InlinedLast(const std::vector<Node>& nodes, bool top) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    if (n.inlined && (!top || i + 1 != nodes.size() || n.count == K::pb || n.narrow)) return false;
    if (n.kind == K::r && (!top || i + 1 != nodes.size())) return false;
    if (!InlinedLast(n.children, false)) return false;
  }
  return true;
}

bool Compile(const char* layout, std::vector<Node>& nodes) {
  const char* p = layout ? layout : "";
  if (!Parse(p, nodes, 0) || !InlinedLast(nodes, true)) return false;
  Measure(nodes);
  return true;
}

// The parsed layouts, by the address of their text: every layout is a
// constant of the table or of its callers.
const std::vector<Node>* Compiled(const char* layout) {
  static std::unordered_map<const char*, std::vector<Node>> cache;
  auto found = cache.find(layout);
  if (found != cache.end()) return &found->second;
  std::vector<Node> nodes;
  if (!Compile(layout, nodes)) return nullptr;
  return &cache.emplace(layout, std::move(nodes)).first->second;
}

size_t NodeSize(const Node& n) {
  size_t size = 0;
  {
    switch (n.kind) {
      case K::b:
      case K::G: size += 1; break;
      case K::w:
      case K::n:
      case K::o: size += 2; break;
      case K::l:
      case K::t:
      case K::b4:
      case K::pa: size += 4; break;
      case K::s: size += sizeof(char*); break;
      case K::d:
      case K::pb: size += 3; break;
      case K::dt: size += 6; break;
      case K::v: size += 15; break;
      case K::x: size += n.most; break;
      case K::r: size += 2; break;
      case K::id:
      case K::q:
      case K::qn: size += 8; break;
      case K::kGroup:
      case K::kVersion: size += SizeOf(n.children); break;
      case K::kArray:
        // Entries in the record's block: room for one, more as the count asks.
        if (n.inlined)
          size += 2 + SizeOf(n.children);
        else
          size += (n.count == K::pb ? 1 : 0) + (n.narrow ? 1 : 2) + sizeof(void*);
        break;
    }
  }
  return size;
}

size_t SizeOf(const std::vector<Node>& nodes) {
  size_t size = 0;
  for (const Node& n : nodes) size += NodeSize(n);
  return size;
}

void Measure(std::vector<Node>& nodes) {
  for (Node& n : nodes) {
    Measure(n.children);
    n.size = NodeSize(n);
    if (n.kind == K::kArray) {
      n.entry = (n.linked ? sizeof(void*) : 0) + SizeOf(n.children);
      n.minimum = WireMinimum(n.children);
    }
  }
}

// The fewest bytes an entry of the layout takes on the wire, so a count
// can be held against the bytes left before anything is allocated.
size_t WireMinimum(const std::vector<Node>& nodes) {
  size_t size = 0;
  for (const Node& n : nodes) {
    switch (n.kind) {
      case K::b:
      case K::n:
      case K::s:
      case K::b4:
      case K::pb:
      case K::id:
      case K::qn: size += 1; break;
      case K::w:
      case K::d:
      case K::q:
      case K::pa: size += 2; break;
      case K::t:
      case K::o: size += 3; break;
      case K::l:
      case K::dt: size += 4; break;
      case K::v: size += 5; break;
      case K::x: size += n.mask; break;
      case K::r:
      case K::G:
      case K::kGroup:
      case K::kVersion: break;
      case K::kArray: size += 1; break;
    }
  }
  return size;
}

void Put16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }
// An array's count, in a byte where the record keeps it so.
void PutCount(uint8_t* at, bool narrow, uint32_t count) {
  if (narrow)
    *at = uint8_t(count);
  else
    Put16(at, uint16_t(count));
}
void Put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

// Reads a 16-bit quadruple: four words from version 2, else the single
// value (a short number for qn) into the fourth.
void ReadQuad(QvxSession* s, uint8_t* at, bool shortForm) {
  uint16_t q[4] = {};
  if (s->classVersion >= 2) {
    for (uint16_t& v : q) v = QvxGetWord(s);
  } else {
    q[3] = shortForm ? QvxGetShortNumber(s) : QvxGetWord(s);
  }
  std::memcpy(at, q, sizeof q);
}

void ReadId(QvxSession* s, uint8_t* at) {
  if (s->classVersion >= 2) {
    for (int i = 0; i < 3; ++i) Put16(at + 2 * i, QvxGetWord(s));
    at[6] = QvxGetByte(s);
  }
  at[7] = QvxGetByte(s);
}

void FreeNodes(const std::vector<Node>& nodes, uint8_t* base);

bool ReadNodes(QvxSession* s, const std::vector<Node>& nodes, uint8_t* base, uint32_t& flags,
               uint8_t** grow = nullptr);

// An array node: its count, then its entries inlined in the record, linked
// one by one, or in one block of their own; false as ReadNodes.
bool ReadArray(QvxSession* s, const Node& n, uint8_t*& base, size_t at, uint8_t* p, uint32_t flags,
               uint8_t** grow) {
  uint32_t count = 0;
  if (n.count == K::pb) {
    uint8_t byte = QvxGetByte(s);
    *p++ = byte >> 7;
    count = byte & 0x7F;
  } else {
    count = n.count == K::b ? QvxGetByte(s) : n.count == K::n ? QvxGetShortNumber(s) : QvxGetWord(s);
  }
  if (s->error) return false;
  size_t entry = n.entry, minimum = n.minimum;
  if (size_t(count) * minimum > s->reader.Left()) {
    s->error = kQvxErrUnderflow;
    return false;
  }
  if (n.inlined) {
    if (count > 1) {
      size_t room = at + 2 + entry * count;
      auto* bigger = grow ? static_cast<uint8_t*>(S().memAlloc(room)) : nullptr;
      if (!bigger) {
        s->error = uint16_t(grow ? int(kQvxErrMemory) : int(kQvxErrUnderflow));
        return false;
      }
      std::memset(bigger, 0, room);
      std::memcpy(bigger, base, at);
      S().memFree(base);
      *grow = base = bigger;
      p = base + at;
    }
    Put16(p, 0);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t entryFlags = flags;
      Put16(p, uint16_t(i + 1));  // the free walks what was read
      if (!ReadNodes(s, n.children, p + 2 + entry * i, entryFlags)) return false;
    }
    return true;
  }
  PutCount(p, n.narrow, count);
  if (n.linked) {
    // Each entry is allocated as it is read and appended, so the
    // free finds every one read so far from the head.
    uint8_t* tail = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
      auto* node = static_cast<uint8_t*>(S().memAlloc(entry));
      if (!node) {
        s->error = kQvxErrMemory;
        return false;
      }
      std::memset(node, 0, entry);
      std::memcpy(tail ? tail : p + 2, &node, sizeof node);
      tail = node;
      uint32_t entryFlags = flags;
      if (!ReadNodes(s, n.children, node + sizeof(void*), entryFlags)) return false;
    }
    return true;
  }
  if (!count || !entry) return true;
  auto* block = static_cast<uint8_t*>(S().memAlloc(entry * count));
  if (!block) {
    s->error = kQvxErrMemory;
    return false;
  }
  std::memcpy(p + (n.narrow ? 1 : 2), &block, sizeof block);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entryFlags = flags;
    if (!ReadNodes(s, n.children, block + entry * i, entryFlags)) {
      PutCount(p, n.narrow, i + 1);  // the free walks what was read
      return false;
    }
  }
  return true;
}

// Reads `nodes` into `base`; false once the reply ran short, a count was
// larger than the bytes left, or memory ran out (the session's error says
// which). What was allocated stays reachable from `base` for the free.
// Entries inlined in the record move it to a larger block, given back
// through `grow`; without it they must fit the one entry's room.
bool ReadNodes(QvxSession* s, const std::vector<Node>& nodes, uint8_t* base, uint32_t& flags, uint8_t** grow) {
  size_t at = 0;
  for (const Node& n : nodes) {
    uint8_t* p = base + at;
    uint32_t value = 0;
    switch (n.kind) {
      case K::b:
        value = QvxGetByte(s);
        *p = uint8_t(value);
        break;
      case K::b4:
        value = QvxGetByte(s);
        Put32(p, value);
        break;
      case K::w:
        value = QvxGetWord(s);
        Put16(p, uint16_t(value));
        break;
      case K::n:
        value = QvxGetShortNumber(s);
        Put16(p, uint16_t(value));
        break;
      case K::l:
        value = QvxGetLong(s);
        Put32(p, value);
        break;
      case K::t:
        value = QvxGetLong24(s);
        Put32(p, value);
        break;
      case K::s: {
        char* text = QvxGetString(s);
        std::memcpy(p, &text, sizeof text);
        break;
      }
      case K::d: QvxGetDate(s, p); break;
      case K::dt: QvxGetDateTime(s, p); break;
      case K::v: {
        qvx::Packed5 packed = qvx::ReadPacked5(s->reader);
        QvxNoteReadError(s);
        std::memcpy(p, &packed, sizeof packed);
        break;
      }
      case K::x: {
        // Bounded by the reply: too few bytes and the record is not the host's.
        uint16_t left = s->reader.Left();
        if (left < n.mask) {
          s->error = kQvxErrUnderflow;
          return false;
        }
        uint16_t take = uint16_t(left < n.most ? left : n.most);
        std::memcpy(p, s->reader.data + s->reader.position, take);
        s->reader.position = uint16_t(s->reader.position + take);
        break;
      }
      case K::r: {
        uint16_t left = s->reader.Left();
        if (!left) break;
        auto* bigger = grow ? static_cast<uint8_t*>(S().memAlloc(at + 2 + left)) : nullptr;
        if (!bigger) {
          s->error = uint16_t(grow ? int(kQvxErrMemory) : int(kQvxErrUnderflow));
          return false;
        }
        std::memcpy(bigger, base, at);
        S().memFree(base);
        *grow = base = bigger;
        p = base + at;
        Put16(p, left);
        std::memcpy(p + 2, s->reader.data + s->reader.position, left);
        s->reader.position = s->reader.length;
        break;
      }
      case K::id: ReadId(s, p); break;
      case K::q: ReadQuad(s, p, false); break;
      case K::qn: ReadQuad(s, p, true); break;
      case K::pb:
        value = QvxGetByte(s);
        p[0] = value & 3;
        p[1] = (value >> 2) & 15;
        p[2] = (value >> 6) & 1;
        break;
      case K::pa:
        value = QvxGetWord(s);
        p[0] = value & 7;
        p[1] = (value >> 3) & 7;
        p[2] = (value >> 6) & 1;
        p[3] = (value >> 7) & 1;
        break;
      case K::o: {
        uint8_t sign = QvxGetByte(s);
        uint16_t magnitude = QvxGetWord(s);
        int16_t offset = int16_t(sign & 1 ? -int(magnitude) : int(magnitude));
        std::memcpy(p, &offset, 2);
        break;
      }
      case K::G: *p = uint8_t(flags); break;
      case K::kGroup:
        if (flags & n.mask && !ReadNodes(s, n.children, p, flags)) return false;
        break;
      case K::kVersion:
        if (s->classVersion >= n.mask && !ReadNodes(s, n.children, p, flags)) return false;
        break;
      case K::kArray:
        if (!ReadArray(s, n, base, at, p, flags, grow)) return false;
        break;
    }
    if (n.flags) flags = value;
    if (s->error) return false;
    at += n.size;
  }
  return true;
}

void FreeNodes(const std::vector<Node>& nodes, uint8_t* base) {
  size_t at = 0;
  for (const Node& n : nodes) {
    uint8_t* p = base + at;
    if (n.kind == K::s) {
      char* text;
      std::memcpy(&text, p, sizeof text);
      S().memFree(text);
    } else if (n.kind == K::kGroup || n.kind == K::kVersion) {
      FreeNodes(n.children, p);
    } else if (n.kind == K::kArray && n.linked) {
      uint8_t* node;
      std::memcpy(&node, p + 2, sizeof node);
      while (node) {
        uint8_t* next;
        std::memcpy(&next, node, sizeof next);
        FreeNodes(n.children, node + sizeof(void*));
        S().memFree(node);
        node = next;
      }
    } else if (n.kind == K::kArray && n.inlined) {
      uint16_t count = uint16_t(p[0] | p[1] << 8);
      for (uint16_t i = 0; i < count; ++i) FreeNodes(n.children, p + 2 + n.entry * i);
    } else if (n.kind == K::kArray) {
      if (n.count == K::pb) ++p;
      uint16_t count = n.narrow ? *p : uint16_t(p[0] | p[1] << 8);
      uint8_t* block;
      std::memcpy(&block, p + (n.narrow ? 1 : 2), sizeof block);
      size_t entry = n.entry;
      if (block)
        for (uint16_t i = 0; i < count; ++i) FreeNodes(n.children, block + entry * i);
      S().memFree(block);
    }
    at += n.size;
  }
}

// Request encoding.
bool PutField(QvxSession* s, const std::string& word, const uintptr_t*& args) {
  auto next = [&]() { return *args++; };
  if (word == "b") {
    QvxPutByte(s, uint8_t(next()));
  } else if (word == "w") {
    QvxPutWord(s, uint16_t(next()));
  } else if (word == "l") {
    QvxPutLong(s, uint32_t(next()));
  } else if (word == "n") {
    QvxPutShortNumber(s, uint16_t(next()));
  } else if (word == "t") {
    QvxPutLong24(s, uint32_t(next()));
  } else if (word == "s") {
    QvxPutString(s, reinterpret_cast<const char*>(next()));
  } else if (word == "Q") {
    char* name = QvxQualifyName(s, reinterpret_cast<const char*>(next()));
    QvxPutString(s, name);
    S().memFree(name);
  } else if (word == "d") {
    QvxPutDate(s, uint32_t(next()));
  } else if (word == "dt") {
    uint32_t low = uint32_t(next());
    QvxPutDateTime(s, low, uint16_t(next()));
  } else if (word == "id") {
    uint8_t id[8] = {};
    if (auto* from = reinterpret_cast<const uint8_t*>(next())) std::memcpy(id, from, sizeof id);
    if (s->classVersion >= 2) {
      for (int i = 0; i < 3; ++i) QvxPutWord(s, uint16_t(id[2 * i] | id[2 * i + 1] << 8));
      QvxPutByte(s, id[6]);
    }
    QvxPutByte(s, id[7]);
  } else if (word == "q" || word == "qn") {
    uint16_t q[4] = {};
    if (auto* from = reinterpret_cast<const uint16_t*>(next())) std::memcpy(q, from, sizeof q);
    if (s->classVersion >= 2) {
      for (uint16_t v : q) QvxPutWord(s, v);
    } else if (word == "qn") {
      QvxPutShortNumber(s, q[3]);
    } else {
      QvxPutWord(s, q[3]);
    }
  } else if (word[0] == '=') {
    QvxPutByte(s, uint8_t(std::atoi(word.c_str() + 1)));
  } else if (word == "P") {
    auto count = uint8_t(next());
    auto* pairs = reinterpret_cast<const QvxServicePair*>(next());
    QvxPutByte(s, count);
    for (unsigned i = 0; i < count; ++i) {
      QvxPutByte(s, pairs ? uint8_t(pairs[i].byte) : 0);
      QvxPutString(s, pairs ? pairs[i].text : nullptr);
    }
  } else if (word == "D") {
    auto count = uint8_t(next());
    auto* entries = reinterpret_cast<const QvxServiceDeletion*>(next());
    QvxPutByte(s, count);
    for (unsigned i = 0; i < count && entries; ++i) {
      QvxPutByte(s, uint8_t(entries[i].reason));
      QvxPutWord(s, uint16_t(entries[i].number));
      if (entries[i].reason == 2) QvxPutDateTime(s, entries[i].dateTimeLow, uint16_t(entries[i].dateTimeHigh));
    }
  } else {
    return false;
  }
  return true;
}

// Encodes the request fields; a "0:" field is skipped outside mode 0. A
// ">F" word sends what was built and begins function F of class `cls`,
// after the acknowledgement of `named` with ">F^"; an abort asked for in
// between sends function 5 naming `named`.
bool PutFields(QvxSession* s, const char* request, int mode, const uintptr_t* args, uint8_t cls = 0,
               uint8_t named = 0) {
  const char* p = request ? request : "";
  while (*p) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    if (start == p) break;
    std::string word(start, p);
    if (word[0] == '>') {
      if (!QvxSendRequest(s)) return false;
      if (word.back() == '^' && !QvxAwaitReply(s, cls, named, 1)) return false;
      if (QvxPollClient(s)) {
        QvxSendControl(s, cls, 5, &named, 1);
        return false;
      }
      QvxBeginRequest(s, cls, uint8_t(std::atoi(word.c_str() + 1)));
      continue;
    }
    bool modeZeroOnly = word.compare(0, 2, "0:") == 0;
    if (modeZeroOnly) word.erase(0, 2);
    if (modeZeroOnly && mode != 0) {
      // Its argument is still in the list: step over it.
      args += word == "dt" || word == "P" || word == "D" ? 2 : word[0] == '=' ? 0 : 1;
      continue;
    }
    if (!PutField(s, word, args)) return false;
  }
  return true;
}

uint8_t ClassOf(QvxSession* s, const qvx::ServiceRow& row) {
  return row.cls == qvx::kNoticeClass ? s->noticeClass : uint8_t(row.cls);
}

void* Done(bool ok) { return ok ? reinterpret_cast<void*>(1) : nullptr; }

}  // namespace

namespace qvx {

size_t LayoutSize(const char* layout) {
  std::vector<Node> nodes;
  return Compile(layout, nodes) ? SizeOf(nodes) : 0;
}

bool TableParses(const char** badRow) {
  for (size_t i = 0; i < kServiceRowCount; ++i) {
    const ServiceRow& row = kServiceRows[i];
    std::vector<Node> nodes;
    bool ok = Compile(row.layout, nodes);
    if (ok && row.request) {
      const char* p = row.request;
      while (*p && ok) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        std::string word(start, p);
        if (word.compare(0, 2, "0:") == 0) word.erase(0, 2);
        static const char* known[] = {"b", "w", "l", "n", "t", "s", "Q", "d", "dt", "id", "q", "qn", "P", "D"};
        bool found = word.empty() || word[0] == '=' || (word[0] == '>' && std::atoi(word.c_str() + 1) > 0);
        for (const char* k : known) found = found || word == k;
        ok = found;
      }
    }
    if (!ok) {
      if (badRow) *badRow = row.name;
      return false;
    }
  }
  return true;
}

const ServiceRow* FindServiceRow(uint16_t ordinal) {
  for (size_t i = 0; i < kServiceRowCount; ++i)
    if (kServiceRows[i].ordinal == ordinal) return &kServiceRows[i];
  return nullptr;
}

}  // namespace qvx

void* QvxReadLayout(QvxSession* s, const char* layout) {
  const std::vector<Node>* compiled = s ? Compiled(layout) : nullptr;
  if (!compiled) return nullptr;
  const std::vector<Node>& nodes = *compiled;
  size_t size = SizeOf(nodes);
  auto* record = static_cast<uint8_t*>(S().memAlloc(size ? size : 1));
  if (!record) {
    s->error = kQvxErrMemory;
    return nullptr;
  }
  uint32_t flags = 0;
  // A reply that runs short reads as zeros; the record it would make is not
  // the host's answer, so it is dropped rather than handed over.
  if (!ReadNodes(s, nodes, record, flags, &record) || s->error) {
    if (!s->error) s->error = kQvxErrUnderflow;
    FreeNodes(nodes, record);
    S().memFree(record);
    return nullptr;
  }
  return record;
}

bool QvxReadLayoutInto(QvxSession* s, const char* layout, void* base, size_t room) {
  const std::vector<Node>* compiled = s ? Compiled(layout) : nullptr;
  if (!compiled) return false;
  auto* record = static_cast<uint8_t*>(base);
  std::memset(record, 0, room);
  if (SizeOf(*compiled) > room) {
    s->error = kQvxErrUnderflow;
    return false;
  }
  uint32_t flags = 0;
  if (!ReadNodes(s, *compiled, record, flags) || s->error) {
    if (!s->error) s->error = kQvxErrUnderflow;
    FreeNodes(*compiled, record);
    std::memset(record, 0, room);
    return false;
  }
  return true;
}

void QvxFreeLayoutParts(void* base, const char* layout) {
  if (!base || !layout) return;
  if (const std::vector<Node>* nodes = Compiled(layout)) FreeNodes(*nodes, static_cast<uint8_t*>(base));
}

void QvxFreeLayout(void* record, const char* layout) {
  if (!record) return;
  if (const std::vector<Node>* nodes = Compiled(layout)) FreeNodes(*nodes, static_cast<uint8_t*>(record));
  S().memFree(record);
}

void* QvxServiceCall(QvxSession* s, uint16_t ordinal, int mode, const uintptr_t* args, uint16_t* length) {
  const qvx::ServiceRow* row = qvx::FindServiceRow(ordinal);
  if (!row) return nullptr;
  if (row->form == qvx::Form::kFree) {
    const qvx::ServiceRow* owner = qvx::FindServiceRow(row->frees);
    const char* layout = row->layout ? row->layout : owner ? owner->layout : nullptr;
    if (layout && args) QvxFreeLayout(reinterpret_cast<void*>(args[0]), layout);
    return nullptr;
  }
  if (!s) return nullptr;
  if (length) *length = 0;
  if (row->form == qvx::Form::kRead) return QvxReadLayout(s, row->layout);
  uint8_t cls = ClassOf(s, *row);
  uint8_t function = row->f0;
  if (row->form == qvx::Form::kCancel || row->form == qvx::Form::kCancelText) {
    QvxBeginRequest(s, cls, 5);
    QvxPutByte(s, function);
    if (!QvxSendRequest(s)) return nullptr;
    if (row->form == qvx::Form::kCancel) return Done(true);
    if (!QvxAwaitReply(s, cls, function, 4)) return nullptr;
    return s->reader.Left() ? QvxGetString(s) : nullptr;
  }
  if (row->form == qvx::Form::kAppendAck) {
    // The open request of f0, begun by its kBegin row and not yet sent;
    // once sent it is closed, so a second call cannot send it again.
    if (s->writer.length < 2 || s->request[0] != cls || s->request[1] != function) {
      s->error = kQvxErrUnexpected;
      return nullptr;
    }
    bool sent = PutFields(s, row->request, mode, args, cls, function) && QvxSendRequest(s);
    s->writer.length = 0;
    if (!sent) return nullptr;
    return Done(QvxAwaitReply(s, cls, function, 1));
  }
  if (row->form != qvx::Form::kAwait && row->form != qvx::Form::kAwaitData) {
    if (row->f1) {
      if (mode != 0 && mode != 1) return nullptr;
      if (mode == 1) function = row->f1;
    }
    if (QvxPollClient(s)) return nullptr;
    bool more = row->form == qvx::Form::kMore || row->form == qvx::Form::kMorePoll;
    QvxBeginRequest(s, cls, more ? uint8_t(4) : function);
    if (!PutFields(s, row->request, mode, args, cls, function)) return nullptr;
    if (row->form == qvx::Form::kBegin) return Done(true);
    if (!QvxSendRequest(s)) return nullptr;
  }
  switch (row->form) {
    case qvx::Form::kSend: return Done(true);
    case qvx::Form::kMorePoll:
      QvxPoll(s);
      [[fallthrough]];
    case qvx::Form::kMore:
      if (QvxPollClient(s)) {
        QvxSendControl(s, cls, 5, &function, 1);
        return nullptr;
      }
      return Done(true);
    case qvx::Form::kAckReply:
      if (!QvxAwaitReply(s, cls, function, 1) || !QvxAwaitReply(s, cls, function, row->reply)) return nullptr;
      return QvxReadLayout(s, row->layout);
    case qvx::Form::kReplyPoll: {
      if (!QvxAwaitReply(s, cls, function, row->reply)) return nullptr;
      void* record = QvxReadLayout(s, row->layout);
      if (record && QvxPollClient(s)) {
        QvxFreeLayout(record, row->layout);
        QvxSendControl(s, cls, 5, &function, 1);
        return nullptr;
      }
      return record;
    }
    case qvx::Form::kAck: return Done(QvxAwaitReply(s, cls, function, 1));
    case qvx::Form::kAck4: return Done(QvxAwaitReply(s, cls, function, 4));
    case qvx::Form::kText:
    case qvx::Form::kTextPoll: {
      if (!QvxAwaitReply(s, cls, function, row->reply)) return nullptr;
      char* text = s->reader.Left() ? QvxGetString(s) : nullptr;
      if (row->form == qvx::Form::kTextPoll && QvxPollClient(s)) {
        S().memFree(text);
        return nullptr;
      }
      return text;
    }
    case qvx::Form::kData:
    case qvx::Form::kAwaitData: {
      if (!QvxAwaitReply(s, cls, function, 4)) return nullptr;
      uint16_t left = s->reader.Left();
      if (!left) return nullptr;
      auto* block = static_cast<uint8_t*>(S().memAlloc(left));
      if (!block) {
        s->error = kQvxErrMemory;
        return nullptr;
      }
      std::memcpy(block, s->reader.data + s->reader.position, left);
      s->reader.position = s->reader.length;
      if (QvxPollClient(s)) {
        S().memFree(block);
        QvxSendControl(s, cls, 5, &function, 1);
        return nullptr;
      }
      if (length) *length = left;
      return block;
    }
    case qvx::Form::kReply:
    case qvx::Form::kAwait:
      if (!QvxAwaitReply(s, cls, function, row->reply)) return nullptr;
      return QvxReadLayout(s, row->layout);
    default: return nullptr;
  }
}
