// Building requests and reading replies, and the generic requests several
// service classes share: attributes, options, the query and data requests,
// entry lists and pairs, and the host's menu and list query.
#include <cstddef>
#include <cstring>

#include "commkit/qvx/qvx_internal.h"
#include "commkit/qvx/qvx_link.h"

namespace {

const BpSystem& S() { return BpSys(); }

// The writer's error is copied only when the session has none yet, so the first failure is kept;
// later puts go on writing, and QvxSendRequest then refuses to send.
void NoteWriteError(QvxSession* s) {
  if (s->writer.error && !s->error) s->error = s->writer.error;
}

// Memory comes from the BpSystem allocator; on failure the session error becomes kQvxErrMemory and
// null is returned. Callers pass a larger size for records that end in a count-sized array.
template <class T>
T* AllocRecord(QvxSession* s, size_t size = sizeof(T)) {
  auto* record = static_cast<T*>(S().memAlloc(size));
  if (!record) s->error = kQvxErrMemory;
  return record;
}

// Reads one string per set bit of `bits` (lowest first) into the slot
// array at `slots`; the records are packed, so the slots are copied whole.
bool ReadSlots(QvxSession* s, uint32_t bits, int count, void* slots) {
  // Slots whose bit is clear stay null; `count` must not pass 10, the size of this array.
  char* local[10] = {};
  for (int i = 0; i < count; ++i)
    if (bits & (1u << i)) local[i] = QvxGetString(s);
  // The records are packed, so a pointer slot may be misaligned; copying the whole array avoids
  // storing through a misaligned pointer.
  std::memcpy(slots, local, sizeof(char*) * size_t(count));
  // False also when an error was already set before this call, not only from these reads.
  return s->error == 0;
}

void FreeSlots(const void* slots, int count) {
  char* local[10];
  // Copied out for the same alignment reason; every slot is handed to the allocator's free, the
  // null ones too.
  std::memcpy(local, slots, sizeof(char*) * size_t(count));
  for (int i = 0; i < count; ++i) S().memFree(local[i]);
}

template <class T>
void* SlotsOf(T* record) {
  // Works for any record with a `strings` array: QvxAttributes, QvxOptions and QvxRow26.
  return reinterpret_cast<uint8_t*>(record) + offsetof(T, strings);
}

bool SendAndAwait(QvxSession* s, uint8_t cls, uint8_t request, uint8_t reply) {
  // The await runs only if the send succeeded.
  return QvxSendRequest(s) && QvxAwaitReply(s, cls, request, reply);
}

// One attempt of the data request with function 14 or 20.
uint8_t* DataAttempt(QvxSession* s, uint8_t function, int mode, uint8_t a, uint16_t w, uint8_t count,
                     const QvxDataPair* pairs, uint16_t* length) {
  uint8_t cls = s->packetClass;
  // Mode 2 sends nothing but link function 5 naming the function, as the other abort paths here
  // do, and yields no block.
  if (mode == 2) {
    QvxSendControl(s, cls, 5, &function, 1);
    return nullptr;
  }
  // Mode 0 builds and sends the request; mode 1 skips to awaiting the reply of a request already
  // sent.
  if (mode == 0) {
    QvxBeginRequest(s, cls, function);
    QvxPutByte(s, a & 7);
    QvxPutWord(s, w);
    QvxPutByte(s, count);
    for (unsigned i = 0; i < count; ++i) {
      // Kind 0 puts the value shifted left one with bit 0 clear; any other kind shifts it five and
      // sets bit 0. Value 3 gives 6 with kind 0 and 97 otherwise; null pairs send 0.
      uint32_t value = pairs && pairs[i].kind == 0 ? pairs[i].value << 1 : (pairs ? pairs[i].value << 5 | 1 : 0);
      QvxPutLong(s, value);
    }
    if (!QvxSendRequest(s)) return nullptr;
  }
  if (!QvxAwaitReply(s, cls, function, 4)) return nullptr;
  // An empty reply returns null without setting an error, so callers cannot tell it from a failure
  // by the error alone.
  uint16_t left = s->reader.Left();
  if (!left) return nullptr;
  auto* block = AllocRecord<uint8_t>(s, left);
  if (!block) return nullptr;
  std::memcpy(block, s->reader.data + s->reader.position, left);
  // The reader is marked fully consumed, since the block took every remaining byte.
  s->reader.position = s->reader.length;
  *length = left;
  // A stop asked for by the client discards the data, clears the length and tells the host with
  // function 5.
  if (QvxPollClient(s)) {
    S().memFree(block);
    *length = 0;
    QvxSendControl(s, cls, 5, &function, 1);
    return nullptr;
  }
  return block;
}

}  // namespace

extern "C" {

void BP_CALL QvxBeginRequest(QvxSession* s, uint8_t cls, uint8_t function) {
  if (!s) return;
  // Restarts the writer on the request buffer, so a request begun but not yet sent is discarded.
  qvx::Begin(s->writer, s->request, kQvxBufferSize);
  qvx::WriteByte(s->writer, cls);
  qvx::WriteByte(s->writer, function);
  // Cleared after the header is written, so an error left by an earlier request does not block
  // this one.
  s->error = 0;
}

void BP_CALL QvxPutByte(QvxSession* s, uint8_t value) {
  if (!s) return;
  qvx::WriteByte(s->writer, value);
  NoteWriteError(s);
}
void BP_CALL QvxPutWord(QvxSession* s, uint16_t value) {
  if (!s) return;
  qvx::WriteWord(s->writer, value);
  NoteWriteError(s);
}
void BP_CALL QvxPutLong(QvxSession* s, uint32_t value) {
  if (!s) return;
  qvx::WriteLong(s->writer, value);
  NoteWriteError(s);
}
void BP_CALL QvxPutShortNumber(QvxSession* s, uint16_t value) {
  if (!s) return;
  qvx::WriteShortNumber(s->writer, value);
  NoteWriteError(s);
}
void BP_CALL QvxPutLong24(QvxSession* s, uint32_t value) {
  if (!s) return;
  qvx::WriteLong24(s->writer, value);
  NoteWriteError(s);
}
void BP_CALL QvxPutString(QvxSession* s, const char* text) {
  if (!s) return;
  // Eight-bit strings when strings8 is set, else the six-bit text encoding, whose character set
  // chars8 selects.
  if (s->strings8)
    qvx::WriteString8(s->writer, text);
  else
    qvx::WriteText6(s->writer, text, s->chars8 != 0);
  NoteWriteError(s);
}
void BP_CALL QvxPutStringPart(QvxSession* s, const char* text) {
  if (!s) return;
  // In eight-bit mode the bytes go out with no terminator, and a null text writes a single zero
  // byte, so pieces can be joined into one string.
  if (s->strings8) {
    if (text) {
      for (const char* p = text; *p; ++p) qvx::WriteByte(s->writer, uint8_t(*p));
    } else {
      qvx::WriteByte(s->writer, 0);
    }
  } else {
    qvx::WriteText6Piece(s->writer, text, s->chars8 != 0);
  }
  NoteWriteError(s);
}
void BP_CALL QvxPutText6(QvxSession* s, const char* text) {
  if (!s) return;
  // Always the six-bit encoding, whatever strings8 says.
  qvx::WriteText6(s->writer, text, s->chars8 != 0);
  NoteWriteError(s);
}
void BP_CALL QvxPutDateTime(QvxSession* s, uint32_t low, uint16_t high) {
  if (!s) return;
  qvx::WriteDateTime(s->writer, low, high);
  NoteWriteError(s);
}
void BP_CALL QvxPutDate(QvxSession* s, uint32_t date) {
  if (!s) return;
  // The date's three low bytes go out lowest first: 0x0A0B0C is passed as 0x0C, 0x0B, 0x0A.
  qvx::WriteDate(s->writer, uint8_t(date), uint8_t(date >> 8), uint8_t(date >> 16));
  NoteWriteError(s);
}

int BP_CALL QvxSendRequest(QvxSession* s) {
  // A request whose puts failed is never sent; the session must be active and have a message
  // queue.
  if (!s || s->error) return 0;
  if (!s->active || !s->link.queue) {
    s->error = kQvxErrTransport;
    return 0;
  }
  // `sending` marks the time spent inside the transport send.
  s->sending = 1;
  int failed = QvxBpSend(&s->link, s->request, s->writer.length);
  s->sending = 0;
  if (failed) {
    // Any failure of the transport send is reported as kQvxErrTimeout.
    s->error = kQvxErrTimeout;
    return 0;
  }
  return 1;
}

uint8_t BP_CALL QvxGetByte(QvxSession* s) {
  if (!s) return 0;
  uint8_t value = qvx::ReadByte(s->reader);
  QvxNoteReadError(s);
  return value;
}
uint16_t BP_CALL QvxGetWord(QvxSession* s) {
  if (!s) return 0;
  uint16_t value = qvx::ReadWord(s->reader);
  QvxNoteReadError(s);
  return value;
}
uint32_t BP_CALL QvxGetLong(QvxSession* s) {
  if (!s) return 0;
  uint32_t value = qvx::ReadLong(s->reader);
  QvxNoteReadError(s);
  return value;
}
uint16_t BP_CALL QvxGetShortNumber(QvxSession* s) {
  if (!s) return 0;
  uint16_t value = qvx::ReadShortNumber(s->reader);
  QvxNoteReadError(s);
  return value;
}
uint32_t BP_CALL QvxGetLong24(QvxSession* s) {
  if (!s) return 0;
  uint32_t value = qvx::ReadLong24(s->reader);
  QvxNoteReadError(s);
  return value;
}
char* BP_CALL QvxGetString(QvxSession* s) {
  if (!s) return nullptr;
  // The copy is the caller's to free with the allocator, as QvxQuery18 does.
  std::string text = s->strings8 ? qvx::ReadString8(s->reader) : qvx::ReadText6(s->reader);
  QvxNoteReadError(s);
  return QvxOwnedCopy(text);
}
char* BP_CALL QvxGetText6(QvxSession* s) {
  if (!s) return nullptr;
  std::string text = qvx::ReadText6(s->reader);
  QvxNoteReadError(s);
  // The session keeps its own copy of the last decoded text, replacing the previous one; the
  // caller gets a separate duplicate.
  S().memFree(s->decodedText);
  s->decodedText = QvxOwnedCopy(text);
  return s->decodedText ? BpStrDup(s->decodedText) : nullptr;
}
void BP_CALL QvxGetDate(QvxSession* s, uint8_t* date) {
  if (!s) return;
  uint8_t value[3];
  qvx::ReadDate(s->reader, value);
  QvxNoteReadError(s);
  // Reading into a local first means a null destination still consumes the date's bytes.
  if (date) std::memcpy(date, value, 3);
}
void BP_CALL QvxGetDateTime(QvxSession* s, uint8_t* dateTime) {
  if (!s) return;
  uint8_t value[6];
  qvx::ReadDateTime(s->reader, value);
  QvxNoteReadError(s);
  // Shifted by the local offset minus the host offset in minutes: host 60 and local 120 move it
  // forward 60 minutes.
  qvx::ShiftDateTime(value, s->localOffset - s->hostOffset);
  if (dateTime) std::memcpy(dateTime, value, 6);
}

QvxAttributes* BP_CALL QvxGetAttributes(QvxSession* s, uint8_t flags, uint16_t extension, uint8_t count,
                                        const char** names) {
  if (!s) return nullptr;
  uint8_t cls = s->packetClass;
  // Function 13 asks; the reply comes as function 14 with one record per name sent.
  QvxBeginRequest(s, cls, 13);
  QvxPutByte(s, flags);
  if (flags & 0x80) QvxPutWord(s, extension);
  QvxPutByte(s, count);
  for (unsigned i = 0; i < count; ++i) QvxPutString(s, names ? names[i] : nullptr);
  if (!SendAndAwait(s, cls, 13, 14)) return nullptr;
  QvxAttributes *first = nullptr, **link = &first;
  for (unsigned i = 0; i < count; ++i) {
    auto* record = AllocRecord<QvxAttributes>(s);
    if (!record) break;
    *link = record;
    link = &record->next;
    record->flags = QvxGetByte(s);
    if (record->flags & 0x80) record->extension = QvxGetWord(s);
    // The seven low flag bits pick slots 0 to 6 and the extension's low three bits slots 7 to 9.
    // Flags 0x85 with extension 3 give 0x185: slots 0, 2, 7 and 8.
    uint32_t bits = (record->flags & 0x7F) | uint32_t(record->extension & 7) << 7;
    if (!ReadSlots(s, bits, 10, SlotsOf(record))) break;
  }
  // On any error the records already linked are freed together with their strings.
  if (s->error) {
    QvxFreeAttributes(first);
    return nullptr;
  }
  return first;
}

void BP_CALL QvxFreeAttributes(QvxAttributes* list) {
  while (list) {
    QvxAttributes* next = list->next;
    FreeSlots(SlotsOf(list), 10);
    S().memFree(list);
    list = next;
  }
}

QvxOptions* BP_CALL QvxGetOptions(QvxSession* s, uint8_t selector, int kind, uint8_t a, uint8_t b, uint16_t c,
                                  uint16_t d, uint8_t count, const char** strings, const char* e) {
  // Any kind other than 0 or 1 is refused before anything is sent; kind 1 sends the selector byte
  // alone.
  if (!s || (kind != 0 && kind != 1)) return nullptr;
  uint8_t cls = s->packetClass;
  QvxBeginRequest(s, cls, 24);
  // The high bit marks the second kind; the selector rides in the low bits of both.
  QvxPutByte(s, uint8_t((selector & 0x7F) | (kind == 1 ? 0x80 : 0)));
  if (kind == 0) {
    QvxPutByte(s, a);
    QvxPutByte(s, b);
    QvxPutWord(s, c);
    QvxPutWord(s, d);
    QvxPutByte(s, count);
    for (unsigned i = 0; i < count; ++i) QvxPutString(s, strings ? strings[i] : nullptr);
    QvxPutString(s, e);
  }
  if (!SendAndAwait(s, cls, 24, 25)) return nullptr;
  // A reply with no bytes returns null without an error.
  if (!s->reader.Left()) return nullptr;
  uint16_t flags = QvxGetWord(s);
  uint8_t n = QvxGetByte(s);
  uint16_t width = QvxGetWord(s);
  QvxOptions *first = nullptr, **link = &first;
  // The reply header comes once and is copied into each of the n records; each record then reads
  // its strings by the low seven flag bits.
  for (unsigned i = 0; i < n && !s->error; ++i) {
    auto* record = AllocRecord<QvxOptions>(s);
    if (!record) break;
    *link = record;
    link = &record->next;
    record->flags = flags;
    record->count = n;
    record->width = width;
    ReadSlots(s, flags & 0x7F, 7, SlotsOf(record));
  }
  if (s->error) {
    QvxFreeOptions(first);
    return nullptr;
  }
  return first;
}

void BP_CALL QvxFreeOptions(QvxOptions* list) {
  while (list) {
    QvxOptions* next = list->next;
    FreeSlots(SlotsOf(list), 7);
    S().memFree(list);
    list = next;
  }
}

char* BP_CALL QvxQuery18(QvxSession* s, uint8_t mode, const char* s1, const char* s2, const char* s3) {
  if (!s) return nullptr;
  uint8_t cls = s->packetClass;
  QvxBeginRequest(s, cls, 18);
  QvxPutByte(s, mode);
  // Mode 1 sends three strings, mode 2 one, any other mode none; the answer comes as function 4
  // carrying one string.
  if (mode == 1 || mode == 2) QvxPutString(s, s1);
  if (mode == 1) {
    QvxPutString(s, s2);
    QvxPutString(s, s3);
  }
  if (!SendAndAwait(s, cls, 18, 4)) return nullptr;
  char* result = QvxGetString(s);
  if (s->error) {
    S().memFree(result);
    return nullptr;
  }
  return result;
}

QvxEntries* BP_CALL QvxReadEntries(QvxSession* s) {
  if (!s) return nullptr;
  // Reads from the packet in hand, without a request: the low four bits give up to 15 entries, and
  // bit 4 is kept as 16 or 0.
  uint8_t b = QvxGetByte(s);
  if (s->error) return nullptr;
  unsigned n = b & 15;
  auto* block = AllocRecord<QvxEntries>(s, sizeof(QvxEntries) + n * sizeof(QvxEntry));
  if (!block) return nullptr;
  block->count = uint8_t(n);
  block->flag = b & 16;
  for (unsigned i = 0; i < n && !s->error; ++i) {
    QvxEntry& entry = block->entries[i];
    uint8_t e = QvxGetByte(s);
    // A nonzero id reads `a`, then `b` when bit 6 is set; kind takes 4 from bit 6 and 8 from bit
    // 7, so 0xC5 gives id 5, both strings and kind 12. Id 0 reads only `b`, kind 3 or 1.
    entry.id = e & 63;
    if (entry.id) {
      entry.a = QvxGetString(s);
      if (e & 64) entry.b = QvxGetString(s);
      entry.kind = uint8_t((e & 64 ? 4 : 0) | (e & 128 ? 8 : 0));
    } else {
      entry.b = QvxGetString(s);
      entry.kind = e & 64 ? 3 : 1;
    }
  }
  if (s->error) {
    QvxFreeEntries(block);
    return nullptr;
  }
  return block;
}

void BP_CALL QvxFreeEntries(QvxEntries* block) {
  if (!block) return;
  for (unsigned i = 0; i < block->count; ++i) {
    S().memFree(block->entries[i].a);
    S().memFree(block->entries[i].b);
  }
  S().memFree(block);
}

int BP_CALL QvxSendPairs(QvxSession* s, const QvxPairs* block) {
  if (!s) return 0;
  // Function 30 with a count byte, then a byte and a string per pair; it is sent without awaiting
  // any reply.
  QvxBeginRequest(s, s->packetClass, 30);
  unsigned n = block ? block->count : 0;
  QvxPutByte(s, uint8_t(n));
  for (unsigned i = 0; i < n; ++i) {
    QvxPutByte(s, block->pairs[i].byte);
    QvxPutString(s, block->pairs[i].text);
  }
  return QvxSendRequest(s);
}

int BP_CALL QvxSend30End(QvxSession* s) {
  if (!s) return 0;
  QvxBeginRequest(s, s->packetClass, 30);
  // The same function 30 carrying the lone byte 16 in place of a count.
  QvxPutByte(s, 16);
  return QvxSendRequest(s);
}

void BP_CALL QvxFreePairs(QvxPairs* block) {
  if (!block) return;
  for (unsigned i = 0; i < block->count; ++i) S().memFree(block->pairs[i].text);
  S().memFree(block);
}

QvxReply26* BP_CALL QvxRequest26(QvxSession* s, uint8_t a, uint8_t b, int mode, uint32_t x, uint32_t y, uint8_t count,
                                 const QvxRequest26Entry* entries) {
  // A stop already asked for by the client refuses the request before anything is sent.
  if (!s || QvxPollClient(s)) return nullptr;
  uint8_t cls = s->packetClass;
  QvxBeginRequest(s, cls, 26);
  QvxPutByte(s, a);
  QvxPutByte(s, 0);
  QvxPutByte(s, b);
  if (mode == 0) {
    // At most 63 entries; each entry byte holds e0's low five bits and e1 in bits 5 to 7, so e0 3
    // and e1 2 give 0x43.
    unsigned n = count & 63;
    QvxPutByte(s, uint8_t(n));
    QvxPutLong(s, x);
    QvxPutLong(s, y);
    for (unsigned i = 0; i < n; ++i) {
      QvxPutByte(s, entries ? uint8_t((entries[i].e0 & 31) | entries[i].e1 << 5) : 0);
      QvxPutString(s, entries ? entries[i].text : nullptr);
    }
  } else if (mode == 1) {
    // Mode 1 sends 64 in place of the count; other modes send nothing after the third byte.
    QvxPutByte(s, 64);
  }
  if (!SendAndAwait(s, cls, 26, 27)) return nullptr;
  uint8_t byte = QvxGetByte(s);
  uint32_t value = QvxGetLong(s);
  uint16_t word = QvxGetWord(s);
  uint32_t p = QvxGetLong(s), q = QvxGetLong(s);
  uint8_t n = QvxGetByte(s);
  if (s->error) return nullptr;
  auto* block = AllocRecord<QvxReply26>(s, sizeof(QvxReply26) + n * sizeof(QvxRow26));
  if (!block) return nullptr;
  block->byte = byte;
  block->value = value;
  block->word = word;
  block->p = p;
  block->q = q;
  block->count = n;
  // The low six bits of p and bit 0 of q pick the seven string slots of every row.
  uint32_t bits = (p & 63) | (q & 1) << 6;
  for (unsigned i = 0; i < n && !s->error; ++i) ReadSlots(s, bits, 7, SlotsOf(&block->rows[i]));
  // The client is polled once more after the rows are read; a stop discards the whole reply.
  if (s->error || QvxPollClient(s)) {
    QvxFreeRequest26(block);
    return nullptr;
  }
  return block;
}

void BP_CALL QvxFreeRequest26(QvxReply26* block) {
  if (!block) return;
  for (unsigned i = 0; i < block->count; ++i) FreeSlots(SlotsOf(&block->rows[i]), 7);
  S().memFree(block);
}

uint8_t* BP_CALL QvxDataRequest(QvxSession* s, int mode, uint8_t a, uint16_t w, uint8_t count, const QvxDataPair* pairs,
                                uint16_t* length) {
  if (!s) return nullptr;
  // A missing length pointer is reported as kQvxErrMemory.
  if (!length) {
    s->error = kQvxErrMemory;
    return nullptr;
  }
  *length = 0;
  if (mode < 0 || mode > 2) return nullptr;
  // With preferFunction20 set, function 14 is never tried.
  if (s->preferFunction20) return DataAttempt(s, 20, mode, a, w, count, pairs, length);
  if (mode == 0) {
    s->function14Supported = 1;
    uint8_t* block = DataAttempt(s, 14, mode, a, w, count, pairs, length);
    // Only a failure or unexpected-reply error marks function 14 as unknown; any other failure
    // returns null with the flag still set.
    if (!block && (s->error == kQvxErrFailure || s->error == kQvxErrUnexpected)) s->function14Supported = 0;
    if (s->function14Supported) return block;
    // The host does not know function 14: the same request with 20.
    s->error = 0;
    return DataAttempt(s, 20, mode, a, w, count, pairs, length);
  }
  // Modes 1 and 2 keep to the function the last mode-0 request settled on.
  return DataAttempt(s, s->function14Supported ? 14 : 20, mode, a, w, count, pairs, length);
}

}  // extern "C"

// Reads a count, then an id and two strings per entry; a count of 0 hands the client a null menu.
int QvxRunHostMenu(QvxSession* s) {
  uint8_t n = QvxGetByte(s);
  QvxMenu* menu = nullptr;
  if (n) {
    menu = AllocRecord<QvxMenu>(s, sizeof(QvxMenu) + n * sizeof(QvxMenuEntry));
    if (menu) {
      menu->count = n;
      for (unsigned i = 0; i < n; ++i) {
        menu->entries[i].id = QvxGetByte(s);
        menu->entries[i].a = QvxGetString(s);
        menu->entries[i].b = QvxGetString(s);
      }
    }
  }
  // The choice starts at 1; the client may overwrite it during notice 1299.
  QvxMenuNotice notice{menu, 0, 1};
  QvxNotify(s, 1299, reinterpret_cast<intptr_t>(&notice));
  if (menu) {
    for (unsigned i = 0; i < menu->count; ++i) {
      S().memFree(menu->entries[i].a);
      S().memFree(menu->entries[i].b);
    }
    S().memFree(menu);
  }
  uint8_t twenty = 20;
  // Choice 0 acknowledges function 20, 2 sends function 5 naming 20, 3 and 5 send nothing, and any
  // other value, the untouched 1 included, sends link function 2 with bytes 20 and 0.
  switch (notice.choice) {
    case 0: QvxSendAck(s, s->packetClass, 20); break;
    case 2: QvxSendControl(s, s->packetClass, 5, &twenty, 1); break;
    case 3:
    case 5: break;
    default: {
      uint8_t bytes[2] = {20, 0};
      QvxSendControl(s, s->packetClass, 2, bytes, 2);
      break;
    }
  }
  return notice.choice;
}

void QvxAnswerListQuery(QvxSession* s) {
  uint32_t value = QvxGetLong(s);
  QvxListNotice notice{nullptr, value, 0, s};
  // The client may put an answer block in the notice; without one the host's value is echoed back
  // with no strings.
  QvxNotify(s, 1298, reinterpret_cast<intptr_t>(&notice));
  QvxListAnswer* answer = notice.answer;
  // Only when there is no answer and an error is set does function 2 go out with bytes 22 and 0.
  if (!answer && s->error) {
    uint8_t bytes[2] = {22, 0};
    QvxSendControl(s, s->packetClass, 2, bytes, 2);
    return;
  }
  uint8_t buffer[kQvxBufferSize];
  qvx::Writer w;
  qvx::Begin(w, buffer, sizeof buffer);
  qvx::WriteLong(w, answer ? answer->value : value);
  qvx::WriteWord(w, answer ? answer->count : 0);
  for (unsigned i = 0; answer && i < answer->count; ++i) {
    if (s->strings8)
      qvx::WriteString8(w, answer->strings[i]);
    else
      qvx::WriteText6(w, answer->strings[i], s->chars8 != 0);
  }
  // The answer block and its strings are freed here, once they have been written.
  if (answer) {
    for (unsigned i = 0; i < answer->count; ++i) S().memFree(answer->strings[i]);
    S().memFree(answer);
  }
  // An overflow of the local buffer records the writer's error and sends nothing.
  if (w.error) {
    s->error = w.error;
    return;
  }
  QvxSendControl(s, s->packetClass, 22, buffer, w.length);
}
