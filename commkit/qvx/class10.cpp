// Class 10: the host drives an application through its own packets; the
// driver reads each into a record, asks the client through a notice and
// answers by the client's code.
#include <cstddef>
#include <cstring>

#include "commkit/qvx/qvx_internal.h"
#include "commkit/qvx/qvx_service_table.h"
#include "commkit/qvx/qvx_services.h"

// The 9-byte value of ordinal 872, which nodes of kinds 13 and 14 hold.
const char* C10ValueLayout() { return qvx::FindServiceRow(872)->layout; }

namespace {

// Shorthand for the system table whose memAlloc and memFree back every block this file allocates
// or frees, including the strings read from packets.
const BpSystem& S() { return BpSys(); }

// Sent in every ack, failure, control and request from this file, and each incoming packet with
// function 32 or above must carry it.
constexpr uint8_t kClass = 10;

// Reader results, which are also sent to the host as failure codes: 1 when an allocation fails, 4
// for a flags byte with bit 7 but not bit 6, and 7 for a count or read that runs past the packet.
enum : int { kOk = 0, kNoMemory = 1, kBadFlags = 4, kTooMany = 7 };

// The size can exceed sizeof(T) for records that end in an array. Zeroing leaves every pointer and
// count at null or 0, so the free functions can run on a record that was only partly filled.
template <class T>
T* Zeroed(size_t size = sizeof(T)) {
  void* block = S().memAlloc(size);
  if (block) std::memset(block, 0, size);
  return static_cast<T*>(block);
}

// A read past the packet: the record is not the host's, and the reader
// gives up with code 7.
bool Short(QvxSession* s) {
  // Callers make several reads and then check once: the session's error stays set after a short
  // read, so a single check covers them all.
  QvxNoteReadError(s);
  return s->error != 0;
}

// Reads v->count strings into a list appended at the tail. Each node holds its text inline, and a
// null string becomes an empty text. If an allocation fails, the list built so far is freed and
// the value is reset to empty, so the caller never sees a partial list.
int QvxC10ReadTextList(QvxSession* s, QvxC10Value* v) {
  for (unsigned i = 0; i < v->count; ++i) {
    char* text = QvxGetString(s);
    size_t length = text ? std::strlen(text) : 0;
    // The node is sized for the text plus its terminator. For "abc" that is offsetof(text) + 4
    // bytes, and the zeroing supplies the final 0.
    auto* node = Zeroed<QvxC10Text>(offsetof(QvxC10Text, text) + length + 1);
    if (!node) {
      S().memFree(text);
      QvxC10TextListFree(v->head);
      v->head = v->tail = nullptr;
      v->count = 0;
      return kNoMemory;
    }
    if (text) std::memcpy(node->text, text, length);
    S().memFree(text);
    if (v->tail)
      v->tail->next = node;
    else
      v->head = node;
    v->tail = node;
  }
  // The overrun check runs once, after every string has been read.
  return Short(s) ? kTooMany : kOk;
}

// One byte carries both counts: the low six bits give n, the choice bytes (0 to 63), and the top
// two bits give m, the strings (0 to 3). For example, 0x83 gives n = 3 and m = 2. n is checked
// against the bytes left before anything is allocated.
int ReadChoice(QvxSession* s, uint8_t owner, QvxC10Choice** out) {
  uint8_t b = QvxGetByte(s);
  unsigned n = b & 63, m = b >> 6;
  if (Short(s) || n > s->reader.Left()) return kTooMany;
  auto* choice = Zeroed<QvxC10Choice>(offsetof(QvxC10Choice, bytes) + n);
  auto* texts = Zeroed<QvxC10Texts>(offsetof(QvxC10Texts, strings) + sizeof(char*) * m);
  // Both blocks are released together, so neither is left behind when only one allocation
  // succeeded.
  if (!choice || !texts) {
    S().memFree(choice);
    S().memFree(texts);
    return kNoMemory;
  }
  choice->count = uint8_t(n);
  choice->owner = owner;
  choice->texts = texts;
  for (unsigned i = 0; i < n; ++i) choice->bytes[i] = QvxGetByte(s);
  texts->count = uint8_t(m);
  for (unsigned i = 0; i < m; ++i) texts->strings[i] = QvxGetString(s);
  *out = choice;
  // *out is already set, so after a short read the caller still holds the block and frees it with
  // the value.
  return Short(s) ? kTooMany : kOk;
}

int ReadBits(QvxSession* s, uint16_t max, uint8_t owner, QvxC10Bits** out) {
  // The count of bytes travels in one byte: more bits than it can count
  // are refused rather than wrapped.
  unsigned bytes = (unsigned(max) + 7) / 8;
  // The byte count is also checked against what the packet still holds, so a large max cannot
  // cause an allocation for bytes that are not there.
  if (bytes > 255 || bytes > s->reader.Left()) return kTooMany;
  auto* bits = Zeroed<QvxC10Bits>(offsetof(QvxC10Bits, bytes) + bytes);
  if (!bits) return kNoMemory;
  bits->max = max;
  bits->owner = owner;
  for (unsigned i = 0; i < bytes; ++i) bits->bytes[i] = QvxGetByte(s);
  *out = bits;
  return Short(s) ? kTooMany : kOk;
}

// A value record of functions 34 and 52: M, C, the texts, then the blocks
// the owner asks for.
int ReadValue(QvxSession* s, uint8_t owner, bool choice, bool bits, QvxC10Value** out) {
  // The value goes out through *out as soon as it exists, so after any later failure the caller
  // frees it along with whatever was read into it.
  auto* v = Zeroed<QvxC10Value>();
  if (!v) return kNoMemory;
  *out = v;
  v->max = QvxGetShortNumber(s);
  v->count = QvxGetByte(s);
  if (Short(s)) return kTooMany;
  // A max of 0 sets no limit. Otherwise a count above max is refused: max 3 with count 5 gives 7.
  if (v->max && v->max < v->count) return kTooMany;
  if (int code = QvxC10ReadTextList(s, v)) return code;
  // The record is packed: the blocks are read through locals.
  int code = kOk;
  if (choice) {
    QvxC10Choice* block = nullptr;
    code = ReadChoice(s, owner, &block);
    v->choice = block;
  }
  // The bit block is read only when the choice read succeeded, and its size comes from the max
  // read above.
  if (bits && !code) {
    QvxC10Bits* block = nullptr;
    code = ReadBits(s, v->max, owner, &block);
    v->bits = block;
  }
  return code;
}

// Turns an entry's kind byte into its flag word. Bits 4 and 5 always map to 1 and 2, and the low
// nibble decides what bits 6 and 7 add. The F34 reader takes 0x100 to ask for a choice block and 2
// for a bit block, so kinds 6 and 7 with bit 7 set get a choice block.
uint16_t EntryFlags(uint8_t k) {
  uint16_t flags = 0;
  if (k & 0x10) flags |= 1;
  if (k & 0x20) flags |= 2;
  switch (k & 15) {
    case 0: {
      static const uint16_t kTop[] = {0x200, 0x400, 0x800, 0};
      // k is a byte, so k >> 6 is 0 to 3 and stays inside kTop: 0x80 gives 0x800, while 0xC0 adds
      // nothing.
      flags |= kTop[k >> 6];
      break;
    }
    case 1:
    case 9:
    case 10:
      if (k & 0x40) flags |= 4;
      if (k & 0x80) flags |= 0x80;
      break;
    case 3:
      if (k & 0x40) flags |= 8;
      break;
    case 4:
      if (k & 0x40) flags |= 0x10;
      if (k & 0x80) flags |= 0x20;
      break;
    case 6:
      if (k & 0x40) flags |= 0x40;
      if (k & 0x80) flags |= 0x100;
      break;
    case 7:
      if (k & 0x40) flags |= 0x1000;
      if (k & 0x80) flags |= 0x100;
      break;
    default: break;
  }
  return flags;
}

// The head of functions 34 and 52 up to their flags byte: A, the 24-bit
// value, the string, then `between` bytes, then F and its extra bytes.
int ReadHead(QvxSession* s, uint8_t* first, uint32_t* value24, char** text, uint8_t* between, unsigned count,
             uint8_t* flags, uint8_t extra[2]) {
  *first = QvxGetByte(s);
  *value24 = QvxGetLong24(s);
  *text = QvxGetString(s);
  for (unsigned i = 0; i < count; ++i) between[i] = QvxGetByte(s);
  *flags = QvxGetByte(s);
  // Zeroed first so the caller sees zeros when bit 6 is clear and no extra bytes follow.
  extra[0] = extra[1] = 0;
  int code = kOk;
  // 0x80 alone is refused with 4, while 0xC0 reads the two extra bytes that the 2306 notice later
  // carries.
  if (*flags & 0x80 && !(*flags & 0x40)) {
    code = kBadFlags;
  } else if (*flags & 0x40) {
    extra[0] = QvxGetByte(s);
    extra[1] = QvxGetByte(s);
  }
  if (!code && Short(s)) code = kTooMany;
  // On any failure the string is freed and nulled, so callers release it only on success.
  if (code) {
    S().memFree(*text);
    *text = nullptr;
  }
  return code;
}

// The flag-gated fields that groups and nodes share, read in this order
// and stored packed alike: bits 0 and 1 each a byte held in 32 bits and a
// byte; bit 2 two bytes and a third with bit 3; bit 4 a short number and a
// second with bit 5; bit 6 as bit 2, with bit 7; bit 8 as bit 4, with bit 9.
#pragma pack(push, 1)
struct Flagged {
  // a1 and a2 hold a single byte widened to 32 bits, and b1 and b2 follow each as packed bytes.
  uint32_t a1;
  uint8_t b1;
  uint32_t a2;
  uint8_t b2;
  uint8_t c[3];
  uint16_t d[2];
  uint8_t e[3];
  uint16_t g[2];
};
#pragma pack(pop)
// The span from g1a to the end of g100 must equal Flagged, because PutFlagged copies the whole run
// in one piece. A change to either record's layout breaks the build instead of the data.
static_assert(offsetof(QvxC10Group, g100) + sizeof(uint16_t[2]) - offsetof(QvxC10Group, g1a) == sizeof(Flagged),
              "a group's flagged fields");
static_assert(offsetof(QvxC10Node, w200) + sizeof(uint16_t[2]) - offsetof(QvxC10Node, w2a) == sizeof(Flagged),
              "a node's flagged fields");

// Bit alone reads two bytes, and a third is read only when the bit above is also set: f = 4 fills
// c[0] and c[1], while f = 0xC fills all three.
void ReadBytes(QvxSession* s, unsigned f, unsigned bit, uint8_t* bytes) {
  if (!(f & bit)) return;
  bytes[0] = QvxGetByte(s);
  bytes[1] = QvxGetByte(s);
  if (f & bit << 1) bytes[2] = QvxGetByte(s);
}

Flagged ReadFlagged(QvxSession* s, unsigned f) {
  // Starts zeroed so fields whose bit is clear read as 0. The reads below follow the packet's
  // order and must stay in that order.
  Flagged r{};
  if (f & 1) r.a1 = QvxGetByte(s), r.b1 = QvxGetByte(s);
  if (f & 2) r.a2 = QvxGetByte(s), r.b2 = QvxGetByte(s);
  ReadBytes(s, f, 4, r.c);
  if (f & 0x10) {
    r.d[0] = QvxGetShortNumber(s);
    if (f & 0x20) r.d[1] = QvxGetShortNumber(s);
  }
  ReadBytes(s, f, 0x40, r.e);
  if (f & 0x100) {
    r.g[0] = QvxGetShortNumber(s);
    if (f & 0x200) r.g[1] = QvxGetShortNumber(s);
  }
  return r;
}

template <class T>
void PutFlagged(T* record, size_t offset, const Flagged& fields) {
  // The bytes are copied because the target is packed and may be unaligned.
  std::memcpy(reinterpret_cast<uint8_t*>(record) + offset, &fields, sizeof fields);
}

// Declared ahead because freeing a node frees its group, which frees that group's nodes in turn.
void FreeNode(QvxC10Node* node);

// The parts of nodes held in their record's block.
void FreeNodes(QvxC10Node* nodes, unsigned count) {
  // Only the nodes' contents are freed, since the array itself lies inside the group's or record's
  // block.
  for (unsigned i = 0; i < count; ++i) FreeNode(&nodes[i]);
}

// The kind decides what the attachment holds: kinds 5 and 11 a group, kinds 6 to 8 and 12 a value,
// and any other kind goes to QvxFreeLayout with the ordinal 872 layout.
void FreeNode(QvxC10Node* node) {
  S().memFree(node->text);
  S().memFree(node->w800text);
  switch (node->kind) {
    case 5:
    case 11: QvxC10GroupFree(static_cast<QvxC10Group*>(node->attachment)); break;
    case 6:
    case 7:
    case 8:
    case 12: QvxC10ValueFree(static_cast<QvxC10Value*>(node->attachment)); break;
    default: QvxFreeLayout(node->attachment, C10ValueLayout()); break;
  }
}

// Declared ahead because reading a node can read a group, which reads nodes again.
int ReadNodes(QvxSession* s, unsigned count, QvxC10Node* nodes, int depth);

// A read past the packet's end is caught before a block for nodes that
// cannot be there is allocated: a node takes at least six bytes.
bool TooManyNodes(QvxSession* s, unsigned count) { return size_t(count) * 6 > s->reader.Left(); }

int QvxC10ReadGroup(QvxSession* s, QvxC10Group** out, int depth) {
  // The depth limit bounds how far nested groups recurse.
  if (depth >= kQvxC10MaxDepth) return kTooMany;
  // The head is read first: its count sizes the block the nodes share.
  QvxC10Group head{};
  QvxC10Group* g = &head;
  uint16_t f = g->flags = QvxGetWord(s);
  PutFlagged(g, offsetof(QvxC10Group, g1a), ReadFlagged(s, f));
  // Slot and word are read only when exactly one of bits 10 and 11 is set, with slot 0 for bit 10
  // and slot 1 for bit 11. Both set or both clear reads neither.
  if (!(f & 0x400) != !(f & 0x800)) {
    g->slots[f & 0x400 ? 0 : 1] = QvxGetShortNumber(s);
    g->word = QvxGetWord(s);
  }
  g->count = QvxGetByte(s);
  // The count is checked before the shared block is allocated.
  if (Short(s) || TooManyNodes(s, g->count)) return kTooMany;
  g = Zeroed<QvxC10Group>(offsetof(QvxC10Group, nodes) + sizeof(QvxC10Node) * head.count);
  if (!g) return kNoMemory;
  // Only the head is copied, so the node array in the new block stays zeroed.
  std::memcpy(static_cast<void*>(g), &head, offsetof(QvxC10Group, nodes));
  *out = g;
  // *out is set before the nodes are read, so after a failure the caller's free reaches the nodes
  // read so far.
  return ReadNodes(s, g->count, g->nodes, depth + 1);
}

// The node's own fields come first and its attachment, chosen by kind, comes after. owner is the
// node's index in its parent and goes into any choice or bit block.
int QvxC10ReadNode(QvxSession* s, QvxC10Node* n, uint8_t owner, int depth) {
  n->kind = QvxGetByte(s);
  n->b = QvxGetByte(s);
  uint16_t w = n->w = QvxGetWord(s);
  n->text = QvxGetString(s);
  n->x = QvxGetByte(s);
  // W's flags for these fields sit one bit above a group's.
  PutFlagged(n, offsetof(QvxC10Node, w2a), ReadFlagged(s, w >> 1));
  // Bit 11 of w adds a string and two bytes, and bit 4 of z then fills zb.
  if (w & 0x800) {
    n->w800text = QvxGetString(s);
    n->w800b = QvxGetByte(s);
    n->z = QvxGetByte(s);
    if (n->z & 0x10)
      for (uint8_t& b : n->zb) b = QvxGetByte(s);
  }
  if (w & 0x1000) n->w1000 = QvxGetWord(s);
  // Checked before any attachment, so nothing is read for a node that already ran short.
  if (Short(s)) return kTooMany;
  switch (n->kind) {
    case 5:
    case 11: {
      QvxC10Group* group = nullptr;
      int code = QvxC10ReadGroup(s, &group, depth);
      n->attachment = group;
      return code;
    }
    case 6:
    case 7:
    case 8:
    case 12: {
      QvxC10Value* value = nullptr;
      // Bit 3 of x asks for a choice block and bit 1 for a bit block.
      int code = ReadValue(s, owner, n->x & 8, n->x & 2, &value);
      n->attachment = value;
      return code;
    }
    case 13:
    case 14:
      n->attachment = QvxReadLayout(s, C10ValueLayout());
      if (n->attachment) return kOk;
      // A null layout means failure, so the session's memory error becomes 1 and any other error
      // becomes 7.
      return s->error == kQvxErrMemory ? kNoMemory : kTooMany;
    default: return kOk;
  }
}

// Stops at the first failing node and leaves the later nodes zeroed for the free functions.
int ReadNodes(QvxSession* s, unsigned count, QvxC10Node* nodes, int depth) {
  for (unsigned i = 0; i < count; ++i)
    if (int code = QvxC10ReadNode(s, &nodes[i], uint8_t(i), depth)) return code;
  return kOk;
}

void FreeF43Entries(QvxC10F43Entry* entries, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    S().memFree(entries[i].text);
    QvxC10ValueFree(entries[i].value);
  }
}

}  // namespace

// Reads the head with three between bytes, unpacks them and reads the entries. The low six bits of
// flags give the entry count, 0 to 63. Each entry needs at least four bytes, so 10 entries need 40
// bytes left before the block is allocated.
int QvxC10ReadF34(QvxSession* s, uint16_t value32, QvxC10F34** out, uint8_t* flags, uint8_t extra[2]) {
  *out = nullptr;
  uint8_t first, between[3];
  uint32_t value24;
  char* text;
  if (int code = ReadHead(s, &first, &value24, &text, between, 3, flags, extra)) return code;
  unsigned count = *flags & 63;
  if (count * size_t(4) > s->reader.Left()) {
    S().memFree(text);
    return kTooMany;
  }
  auto* r = Zeroed<QvxC10F34>(offsetof(QvxC10F34, entries) + sizeof(QvxC10F34Entry) * count);
  if (!r) {
    S().memFree(text);
    return kNoMemory;
  }
  r->value32 = value32;
  r->first = first;
  r->value24 = value24;
  r->text = text;
  r->b6 = between[0] >> 6;
  r->b63 = between[0] & 63;
  r->d = between[1];
  r->e80 = between[2] & 0x80;
  r->e40 = between[2] & 0x40;
  r->e63 = between[2] & 63;
  r->count = uint8_t(count);
  int code = kOk;
  for (unsigned i = 0; !code && i < count; ++i) {
    QvxC10F34Entry& e = r->entries[i];
    uint8_t k = QvxGetByte(s);
    uint32_t t = QvxGetLong24(s);
    e.kind = k & 15;
    e.flags = EntryFlags(k);
    // t packs fields of 5, 7, 5 and 7 bits from the lowest bit up: t = 0x21 gives t[0] = 1 and
    // t[1] = 1.
    e.t[0] = t & 31;
    e.t[1] = (t >> 5) & 127;
    e.t[2] = (t >> 12) & 31;
    e.t[3] = (t >> 17) & 127;
    e.text = QvxGetString(s);
    if (Short(s)) code = kTooMany;
    // Only kinds 6 to 8 carry a value, and the entry's index is its owner.
    if (!code && e.kind >= 6 && e.kind <= 8) {
      QvxC10Value* value = nullptr;
      code = ReadValue(s, uint8_t(i), e.flags & 0x100, e.flags & 2, &value);
      e.value = value;
    }
  }
  // On failure the whole record is freed, including entries read so far, so the caller gets null.
  if (code) {
    QvxC10F34Free(r);
    return code;
  }
  *out = r;
  return kOk;
}

// Like F34 but with one between byte and a count byte of up to 255 nodes, each needing six bytes.
// The nodes are read from depth 0.
int QvxC10ReadF52(QvxSession* s, uint16_t value32, QvxC10F52** out, uint8_t* flags, uint8_t extra[2]) {
  *out = nullptr;
  uint8_t first, between[1];
  uint32_t value24;
  char* text;
  if (int code = ReadHead(s, &first, &value24, &text, between, 1, flags, extra)) return code;
  uint8_t count = QvxGetByte(s);
  if (Short(s) || TooManyNodes(s, count)) {
    S().memFree(text);
    return kTooMany;
  }
  auto* r = Zeroed<QvxC10F52>(offsetof(QvxC10F52, nodes) + sizeof(QvxC10Node) * count);
  if (!r) {
    S().memFree(text);
    return kNoMemory;
  }
  r->value32 = value32;
  r->first = first;
  r->value24 = value24;
  r->text = text;
  // f3 keeps the low two bits of flags, while f8 and f4 store bits 3 and 2 as 0 or 1.
  r->f3 = *flags & 3;
  r->f8 = *flags & 8 ? 1 : 0;
  r->f4 = *flags & 4 ? 1 : 0;
  r->b = between[0];
  r->count = count;
  int code = ReadNodes(s, count, r->nodes, 0);
  if (code) {
    QvxC10F52Free(r);
    return code;
  }
  *out = r;
  return kOk;
}

int QvxC10ReadF43(QvxSession* s, uint16_t value32, QvxC10F43** out) {
  *out = nullptr;
  uint8_t first = QvxGetByte(s);
  // The count is masked to 0 to 63, and each entry needs at least three bytes, which is checked
  // before allocating.
  unsigned count = QvxGetByte(s) & 63;
  uint8_t third = QvxGetByte(s) & 63;
  if (Short(s) || count * size_t(3) > s->reader.Left()) return kTooMany;
  auto* r = Zeroed<QvxC10F43>(offsetof(QvxC10F43, entries) + sizeof(QvxC10F43Entry) * count);
  if (!r) return kNoMemory;
  r->value32 = value32;
  r->first = first;
  r->count = uint8_t(count);
  r->third = third;
  int code = kOk;
  for (unsigned i = 0; !code && i < count; ++i) {
    QvxC10F43Entry& e = r->entries[i];
    uint8_t byte = QvxGetByte(s);
    e.id = byte & 63;
    // The low six bits give the id, bit 6 becomes flag 2 and bit 7 flag 1, so 0xC5 gives id 5 with
    // flags 3.
    e.flags = uint8_t((byte & 0x40 ? 2 : 0) | (byte & 0x80 ? 1 : 0));
    e.text = QvxGetString(s);
    uint8_t c = QvxGetByte(s);
    if (Short(s)) code = kTooMany;
    // A zero c means the entry has no value.
    if (code || !c) continue;
    auto* value = Zeroed<QvxC10Value>();
    e.value = value;
    if (!value) {
      code = kNoMemory;
      continue;
    }
    value->max = QvxGetShortNumber(s);
    value->count = c;
    // With bit 6 set the value holds bits sized by max; otherwise it holds c texts.
    if (byte & 0x40) {
      value->count = 0;  // a bit block, not texts
      QvxC10Bits* bits = nullptr;
      code = ReadBits(s, value->max, uint8_t(e.id - 1), &bits);
      value->bits = bits;
    } else {
      code = QvxC10ReadTextList(s, value);
    }
  }
  if (code) {
    QvxC10F43Free(r);
    return code;
  }
  *out = r;
  return kOk;
}

extern "C" {

// Each node holds its text inline, so one free per node is enough, and a null head frees nothing.
void BP_CALL QvxC10TextListFree(QvxC10Text* head) {
  while (head) {
    QvxC10Text* next = head->next;
    S().memFree(head);
    head = next;
  }
}

void BP_CALL QvxC10ChoiceFree(QvxC10Choice* choice) {
  if (!choice) return;
  if (QvxC10Texts* texts = choice->texts) {
    for (unsigned i = 0; i < texts->count; ++i) S().memFree(texts->strings[i]);
    S().memFree(texts);
  }
  S().memFree(choice);
}

// A value owns its text list, its choice block with that block's strings, and its bit block.
void BP_CALL QvxC10ValueFree(QvxC10Value* value) {
  if (!value) return;
  QvxC10TextListFree(value->head);
  QvxC10ChoiceFree(value->choice);
  S().memFree(value->bits);
  S().memFree(value);
}

void BP_CALL QvxC10F34Free(QvxC10F34* record) {
  if (!record) return;
  S().memFree(record->text);
  for (unsigned i = 0; i < record->count; ++i) {
    S().memFree(record->entries[i].text);
    QvxC10ValueFree(record->entries[i].value);
  }
  S().memFree(record);
}

void BP_CALL QvxC10GroupFree(QvxC10Group* group) {
  if (!group) return;
  // The nodes' contents are freed first, then the one block that holds them and the head.
  FreeNodes(group->nodes, group->count);
  S().memFree(group);
}

void BP_CALL QvxC10F52Free(QvxC10F52* record) {
  if (!record) return;
  S().memFree(record->text);
  FreeNodes(record->nodes, record->count);
  S().memFree(record);
}

void BP_CALL QvxC10F43Free(QvxC10F43* record) {
  if (!record) return;
  FreeF43Entries(record->entries, record->count);
  S().memFree(record);
}

// When both a window and a session are given, the session's window is replaced and the old one is
// saved for QvxC10DriverFree to put back.
QvxC10Driver* BP_CALL QvxC10DriverNew(void* window, QvxSession* session) {
  auto* driver = Zeroed<QvxC10Driver>();
  if (!driver) return nullptr;
  driver->session = session;
  if (window && session) {
    driver->savedWindow = session->window;
    session->window = window;
  }
  return driver;
}

void BP_CALL QvxC10DriverFree(QvxC10Driver* driver) {
  if (!driver) return;
  // The window is restored only when one was saved.
  if (driver->savedWindow && driver->session) driver->session->window = driver->savedWindow;
  S().memFree(driver);
}

}  // extern "C"

namespace {

// Loop results.
enum : int { kEnd0 = 0, kEnd1, kEnd2, kEnd3, kEnd4, kEnd5, kGoOn = -1 };

// Ties one run to its driver record and session. Each method reads from the session's current
// packet and answers on it. The driver's f34, f52, f43 and record16 slots hold the record the
// client is being told about.
struct Driver {
  QvxC10Driver* d;
  QvxSession* s;

  // The notice with its subject and preset; the client's code.
  uint32_t Notice(unsigned code, uintptr_t subject, uint32_t preset) {
    // The block lives on the stack, and the client's code is read back from it after QvxNotify
    // returns.
    QvxC10Notice block = {nullptr, subject, preset, d};
    QvxNotify(s, code, reinterpret_cast<intptr_t>(&block));
    return block.code;
  }
  // A notice about a byte carries the function-32 value and the byte.
  uint32_t ByteNotice(unsigned code, uint8_t byte) { return Notice(code, d->value32, byte); }
  // 0 sends an ack; any other code sends a failure carrying the code's low byte.
  void Answer(uint8_t function, uint32_t code) {
    if (code == 0)
      QvxSendAck(s, kClass, function);
    else
      QvxSendFailure(s, kClass, function, uint8_t(code), nullptr);
  }
  // Asks the client with 2309. A reply of 2 or 4 is sent back as a failure, 16 sends control 5
  // with the byte 37, and 17 to 22 end the loop with the results shown. Any other reply sends
  // nothing and the loop goes on.
  int Choice(uint8_t function, uint8_t byte) {
    uint32_t choice = ByteNotice(2309, byte);
    switch (choice) {
      case 2:
      case 4: Answer(function, choice); return kGoOn;
      case 16: {
        uint8_t named = 37;
        QvxSendControl(s, kClass, 5, &named, 1);
        return kGoOn;
      }
      case 17: return kEnd4;
      case 18: return kEnd5;
      case 20: return kEnd2;
      case 21: return kEnd1;
      case 22: return kEnd0;
      default: return kGoOn;
    }
  }
  // Functions 34 and 52 after their reader: the record's notice, then the
  // 2306 path when the client leaves it to the flags.
  int Record(uint8_t function, unsigned notice, void* record, uint8_t first, uint8_t flags, const uint8_t extra[2]) {
    uint32_t code = Notice(notice, reinterpret_cast<uintptr_t>(record), 0);
    if (code) {
      Answer(function, code);
      return kGoOn;
    }
    if (!(flags & 0x40)) {
      Answer(function, 0);
      return kGoOn;
    }
    // extra[1] goes in the top byte, extra[0] next and first in the low byte, so extra {0x12,
    // 0x34} with first 5 gives 0x34120005.
    code = Notice(2306, d->value32, uint32_t(extra[1]) << 24 | uint32_t(extra[0]) << 16 | first);
    if (code) {
      Answer(function, code);
      return kGoOn;
    }
    if (!(flags & 0x80)) {
      Answer(function, 0);
      return kGoOn;
    }
    return Choice(function, first);
  }

  // Functions 34 and 52: the reader's code answers the function; a record
  // read is kept for the client by `keep`, in place of the one before.
  template <class T, class Reader, class Keep>
  int Read(uint8_t function, unsigned notice, Reader read, Keep keep) {
    uint8_t flags, extra[2];
    T* record = nullptr;
    // The reader's code (1, 4 or 7) is sent as the failure, and the session's error is cleared so
    // later reads in this loop are not taken as short.
    if (int code = read(s, d->value32, &record, &flags, extra)) {
      s->error = 0;
      Answer(function, uint32_t(code));
      return kGoOn;
    }
    // The record is kept in the driver before the notice, replacing and freeing the earlier one,
    // so it stays there after the notice too.
    keep(record);
    return Record(function, notice, record, record->first, flags, extra);
  }

  void Start() {
    d->value32 = QvxGetWord(s);
    // 256 entries of five bytes {byte, 32-bit value}, filled by the client.
    static_assert(sizeof(uint8_t) + sizeof(uint32_t) == 5, "entry bytes");
    uint8_t area[256 * 5] = {};
    // The client fills the area and returns a code whose low byte is the entry count, at most 255,
    // which fits the 256 entries. Bytes 2 and 3 of the code go out first.
    uint32_t code = Notice(2304, reinterpret_cast<uintptr_t>(area), d->value32);
    unsigned count = code & 0xFF;
    QvxBeginRequest(s, kClass, 33);
    QvxPutByte(s, uint8_t(code >> 16));
    QvxPutByte(s, uint8_t(code >> 24));
    QvxPutByte(s, uint8_t(count));
    for (unsigned i = 0; i < count; ++i) {
      uint32_t value;
      // Copied because each value sits unaligned, one byte into its five-byte entry.
      std::memcpy(&value, area + 5 * i + 1, sizeof value);
      QvxPutByte(s, area[5 * i]);
      QvxPutLong24(s, value);
    }
    QvxSendRequest(s);
  }

  int Service(uint8_t function) {
    switch (function) {
      case 34:
        // The driver record is packed: its slots are written as fields, never through a reference.
        return Read<QvxC10F34>(34, 2305, QvxC10ReadF34, [this](QvxC10F34* r) {
          QvxC10F34Free(d->f34);
          d->f34 = r;
        });
      case 52:
        return Read<QvxC10F52>(52, 2317, QvxC10ReadF52, [this](QvxC10F52* r) {
          QvxC10F52Free(d->f52);
          d->f52 = r;
        });
      case 35: {
        uint8_t a = QvxGetByte(s), b = QvxGetByte(s), c = QvxGetByte(s);
        // c fills bits 24 to 31, the low seven bits of b fill bits 16 to 22 and a fills the low
        // byte. For example, a = 1, b = 0x82, c = 3 gives 0x03020001, and b's bit 7 then leads on
        // to Choice.
        uint32_t code = Notice(2306, d->value32, (uint32_t(c) << 8 | (b & 0x7F)) << 16 | a);
        if (code) {
          Answer(35, code);
          return kGoOn;
        }
        if (!(b & 0x80)) {
          Answer(35, 0);
          return kGoOn;
        }
        return Choice(35, a);
      }
      case 36: Answer(36, ByteNotice(2307, QvxGetByte(s))); return kGoOn;
      case 37: return Choice(37, QvxGetByte(s));
      case 43: {
        QvxC10F43* record = nullptr;
        int code = QvxC10ReadF43(s, d->value32, &record);
        if (code) {
          s->error = 0;
          Answer(43, uint32_t(code));
          return kGoOn;
        }
        // The record exists only while notice 2308 runs; afterwards it is freed and the slot is
        // cleared.
        d->f43 = record;
        uint32_t answer = Notice(2308, reinterpret_cast<uintptr_t>(record), 0);
        Answer(43, answer);
        QvxC10F43Free(record);
        d->f43 = nullptr;
        return kGoOn;
      }
      case 45:
        // Function 45 is answered only when the code is nonzero.
        if (uint32_t code = ByteNotice(2316, QvxGetByte(s))) Answer(45, code);
        return kGoOn;
      case 46:
      case 49: {
        auto* record = Zeroed<QvxC10Record16>();
        if (!record) {
          Answer(function, kNoMemory);
          return kGoOn;
        }
        record->value = QvxGetWord(s);
        if (function == 46) {
          record->byte = QvxGetByte(s);
          record->text = QvxGetString(s);
          record->f46.byte = QvxGetByte(s);
          record->f46.value24 = QvxGetLong24(s);
        } else {
          record->text = QvxGetString(s);
          record->text2 = QvxGetString(s);
        }
        // A short read is answered with 7 and the client is not told.
        uint32_t code = kTooMany;
        if (!Short(s)) {
          d->record16 = record;
          code = Notice(function == 46 ? 2310 : 2313, reinterpret_cast<uintptr_t>(record), 0);
          d->record16 = nullptr;
        }
        // The error is cleared after every read so the loop goes on, whatever the outcome.
        s->error = 0;
        S().memFree(record->text);
        if (function == 49) S().memFree(record->text2);
        S().memFree(record);
        // Function 46 is always answered, while 49 is answered only on failure.
        if (function == 46 || code) Answer(function, code);
        return kGoOn;
      }
      case 47: {
        uint16_t value = QvxGetWord(s);
        // A nonzero 2311 code is sent as a failure. Otherwise a nonzero reply to 2312 is acked,
        // and a zero reply sends nothing.
        if (uint32_t code = Notice(2311, value, 0)) {
          Answer(47, code);
        } else if (Notice(2312, value, 0)) {
          QvxSendAck(s, kClass, 47);
        }
        return kGoOn;
      }
      case 51: {
        uint16_t value = QvxGetWord(s);
        if (uint32_t code = Notice(2314, value, 0))
          Answer(51, code);
        else
          Notice(2315, value, 0);
        return kGoOn;
      }
      case 54: {
        uint8_t a = QvxGetByte(s), b = QvxGetByte(s);
        uint32_t c = QvxGetLong(s);
        uint32_t code = Notice(2318, uint32_t(b) << 16 | a, c);
        Answer(54, code);
        // A zero 2318 code is acked, and when 2319 then also returns 0 a second ack follows.
        if (!code && !Notice(2319, uint32_t(b) << 16 | a, c)) Answer(54, 0);
        return kGoOn;
      }
      // An unknown function ends the run with 3.
      default: s->error = kQvxErrUnexpected; return kEnd3;
    }
  }

  // Handles functions below 32 from any class. Functions 3 and 7 clear active and end with 2 and
  // 1, while 11 ends with 0 and leaves active set.
  int Control(uint8_t function) {
    switch (function) {
      case 3: s->active = 0; return kEnd2;
      case 7: s->active = 0; return kEnd1;
      case 11: return kEnd0;
      case 6: QvxAnswerQuery(s); return kGoOn;
      case 8: QvxAnswer8(s); return kGoOn;
      case 12:
        if (!QvxRestartTransport(s)) {
          s->error = kQvxErrTransport;
          return kEnd3;
        }
        return kGoOn;
      case 16: BpPing(s->window, s->port); return kGoOn;
      case 19: QvxReadNotice19(s); return kGoOn;
      case 20: {
        int choice = QvxRunHostMenu(s);
        // A menu choice of 3 ends with 4, and a choice of 4 or 5 ends with 5.
        if (choice == 3) return kEnd4;
        if (choice == 4 || choice == 5) return kEnd5;
        return kGoOn;
      }
      case 22: QvxAnswerListQuery(s); return kGoOn;
      case 28: {
        uint8_t byte = QvxGetByte(s);
        char* text = QvxGetString(s);
        QvxC10Notice block = {text, byte, 0, d};
        QvxNotify(s, 1284, reinterpret_cast<intptr_t>(&block));
        // The text is freed as soon as the notice returns, so the client has it only during notice
        // 1284.
        S().memFree(text);
        return kGoOn;
      }
      default: s->error = kQvxErrUnexpected; return kEnd3;
    }
  }
};

}  // namespace

extern "C" {

// Receives packets until a handler returns an end other than kGoOn, and returns that end. A null
// driver or session gives 3. Control functions are handled from any class. The first function of
// 32 or above must be 32, which starts the application, and later ones go to Service.
int BP_CALL QvxC10Run(QvxC10Driver* driver) {
  QvxSession* s = driver ? driver->session : nullptr;
  if (!s) return kEnd3;
  Driver run{driver, s};
  bool started = false;
  for (;;) {
    s->error = 0;
    if (!QvxReceivePacket(s, s->timeoutSeconds)) {
      // A quiet host is held and waited for again.
      if (s->error != kQvxErrTimeout) return kEnd3;
      s->error = 0;
      if (!QvxHold(s, kClass)) return kEnd3;
      continue;
    }
    uint8_t function = s->packetFunction;
    int end;
    if (function < 32) {
      end = run.Control(function);
    } else if (s->packetClass != kClass) {
      s->error = kQvxErrUnexpected;
      end = kEnd3;
    } else if (!started) {
      // Anything other than 32 before the start ends the run at once.
      if (function != 32) {
        s->error = kQvxErrUnexpected;
        return kEnd3;
      }
      started = true;
      run.Start();
      end = kGoOn;
    } else {
      end = run.Service(function);
    }
    if (end != kGoOn) return end;
  }
}

}  // extern "C"
