// The service requests that do more than their table row: the sign-on with
// its prefix and time offsets, the selected class's version handshake and
// its continuation refused below version 2, and the class-2 reply copied
// into the caller's buffer.
#include <cstring>

#include "commkit/qvx/qvx_internal.h"
#include "commkit/qvx/qvx_services.h"

namespace {

const BpSystem& S() { return BpSys(); }

// Where the sign-on record keeps what the session takes from it.
constexpr size_t kSignOnDateTime = 2;
constexpr size_t kSignOnS2 = 8 + sizeof(char*);
constexpr size_t kSignOnOffset = 14 + 7 * sizeof(char*);

}  // namespace

extern "C" {

void* BP_CALL QvxC1F32(QvxSession* s, uint16_t a1, const char* a2) {
  if (!s) return nullptr;
  // The host's date-time is shifted once the offsets are known, not by an
  // earlier sign-on's.
  s->hostOffset = s->localOffset = 0;
  const uintptr_t a[] = {uintptr_t(a1 | 0x1000), reinterpret_cast<uintptr_t>(a2)};
  auto* record = static_cast<uint8_t*>(QvxServiceCall(s, 241, 0, a));
  if (!record) return nullptr;
  char* s2;
  std::memcpy(&s2, record + kSignOnS2, sizeof s2);
  if (s2 && std::strlen(s2) <= 3) QvxSetPrefix(s, s2);
  uint16_t flags;
  std::memcpy(&flags, record, sizeof flags);
  if (flags & 0x1000) {
    std::memcpy(&s->hostOffset, record + kSignOnOffset, sizeof s->hostOffset);
    s->localOffset = int16_t(g_qvxHooks.utcOffsetMinutes());
    qvx::ShiftDateTime(record + kSignOnDateTime, s->localOffset - s->hostOffset);
  }
  return record;
}

void* BP_CALL QvxSelF239(QvxSession* s, int mode, uint16_t a1, uint16_t a2, const char* a3, const char* a4,
                         const uint8_t* a5) {
  if (!s || (mode == 1 && s->classVersion < 2)) return nullptr;
  const uintptr_t a[] = {a1, a2, reinterpret_cast<uintptr_t>(a3), reinterpret_cast<uintptr_t>(a4),
                         reinterpret_cast<uintptr_t>(a5)};
  return QvxServiceCall(s, 381, mode, a);
}

void BP_CALL QvxSelSetClass(QvxSession* s, uint8_t cls) {
  if (!s) return;
  s->noticeClass = cls;
  s->classVersion = 0;
}

// Offers the highest version first and steps down while the host refuses;
// the version accepted is the one the selected class's ids and quadruples
// are sent in from then on.
void* BP_CALL QvxSelF230(QvxSession* s, uint8_t version, uint8_t a2, const char* a3) {
  if (!s) return nullptr;
  char host[256] = {};
  if (!g_qvxHooks.portHostName(s->port, host)) host[0] = 0;
  for (uint8_t v = version;; --v) {
    if (QvxPollClient(s)) return nullptr;
    QvxBeginRequest(s, s->noticeClass, 230);
    QvxPutByte(s, v);
    QvxPutByte(s, a2);
    QvxPutString(s, a3);
    QvxPutString(s, host);
    if (QvxSendRequest(s) && QvxAwaitReply(s, s->noticeClass, 230, 229)) {
      s->classVersion = v;
      return QvxReadLayout(s, v == 1 ? "b b" : "w w q l l l l");
    }
    if (v < 2 || s->error != kQvxErrFailure) return nullptr;
  }
}

void BP_CALL QvxSelF230Free(void* record) { S().memFree(record); }

void BP_CALL QvxC2NoOp(QvxSession*) {}

int BP_CALL QvxSelF241(QvxSession* s, int mode, uint8_t a1, uint8_t a2, const char* a3, uint8_t a4, uint8_t a5,
                       const uint8_t* a6, uint8_t a7, uint8_t a8, uint8_t a9, uint8_t a10, const char* a11,
                       const uint8_t* a12, uint8_t a13, const char* a14, uint8_t a15, const char* a16) {
  if (mode < 0 || mode > 2) return 0;
  auto word = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  const uintptr_t a[] = {a1, a2,  word(a3),  a4,        a5,  word(a6),  a7,  a8,
                         a9, a10, word(a11), word(a12), a13, word(a14), a15, word(a16)};
  return QvxServiceCall(s, 1155, 0, a) != nullptr;
}

int BP_CALL QvxSelF241Mode0(QvxSession* s, uint8_t a1, uint8_t a2, const char* a3, uint8_t a4, uint8_t a5,
                            const uint8_t* a6, uint8_t a7, uint8_t a8, uint8_t a9, uint8_t a10, const char* a11,
                            const uint8_t* a12, uint8_t a13, const char* a14, uint8_t a15, const char* a16) {
  return QvxSelF241(s, 0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16);
}

int BP_CALL QvxSelF241Mode1(QvxSession* s, uint8_t a1, uint8_t a2, const char* a3, uint8_t a4, uint8_t a5,
                            const uint8_t* a6, uint8_t a7, uint8_t a8, uint8_t a9, uint8_t a10, const char* a11,
                            const uint8_t* a12, uint8_t a13, const char* a14, uint8_t a15, const char* a16) {
  return QvxSelF241(s, 1, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16);
}

int BP_CALL QvxSelF241Mode2(QvxSession* s, uint8_t a1, uint8_t a2, const char* a3, uint8_t a4, uint8_t a5,
                            const uint8_t* a6, uint8_t a7, uint8_t a8, uint8_t a9, uint8_t a10, const char* a11,
                            const uint8_t* a12, uint8_t a13, const char* a14, uint8_t a15, const char* a16) {
  return QvxSelF241(s, 2, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16);
}

// Which of the two ids goes empty is not known; the first, which the
// fields lead with. No id is sent as the empty one.
int BP_CALL QvxSelF241Mode2Blank(QvxSession* s, uint8_t a1, uint8_t a2, const char* a3, uint8_t a4, uint8_t a5,
                                 uint8_t a7, uint8_t a8, uint8_t a9, uint8_t a10, const char* a11, const uint8_t* a12,
                                 uint8_t a13, const char* a14, uint8_t a15, const char* a16) {
  return QvxSelF241(s, 2, a1, a2, a3, a4, a5, nullptr, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16);
}

int BP_CALL QvxC2F39Bytes(QvxSession* s, uint16_t a1, uint8_t a2, uint32_t a3, uint16_t a4, uint8_t* buffer) {
  if (!s || !buffer) return -1;
  if (QvxPollClient(s)) return -1;
  QvxBeginRequest(s, 2, 39);
  QvxPutWord(s, a1);
  QvxPutByte(s, a2);
  QvxPutLong24(s, a3);
  QvxPutWord(s, a4);
  if (!QvxSendRequest(s) || !QvxAwaitReply(s, 2, 39, 4)) return -1;
  // One packet at most: the caller's buffer is a packet's size.
  uint16_t left = s->reader.Left();
  if (left > kQvxBufferSize) left = kQvxBufferSize;
  std::memcpy(buffer, s->reader.data + s->reader.position, left);
  s->reader.position = uint16_t(s->reader.position + left);
  return left;
}

// The host's class-3 notice text, offered to the client three times over:
// notices 1291, 1292 and 1293 each carry it.
void BP_CALL QvxC3Notice(QvxSession* s) {
  if (!s) return;
  char* text = QvxGetString(s);
  for (unsigned code = 1291; code <= 1293; ++code) QvxNotify(s, code, reinterpret_cast<intptr_t>(text));
  S().memFree(text);
}

int BP_CALL QvxC3F137Again(QvxSession* s, uint32_t a1, uint8_t a2, uint16_t a3, uint32_t a4) {
  const uintptr_t a[] = {a1, uintptr_t(a2 | 1), a3, a4};
  return QvxServiceCall(s, 340, 0, a) != nullptr;
}

// Mode 0 sends the head and needs its acknowledgement; modes 0 and 1 then
// send the text (a string) or, without one, `length` raw bytes; mode 2
// cancels with function 5.
int BP_CALL QvxC2F41(QvxSession* s, int mode, uint8_t a1, const char* a2, const char* a3, const char* text,
                     const uint8_t* bytes, uint16_t length) {
  if (!s || mode < 0 || mode > 2) return 0;
  uint8_t function = 41;
  if (mode == 2) return QvxSendControl(s, 2, 5, &function, 1);
  if (QvxPollClient(s)) return 0;
  if (mode == 0) {
    QvxBeginRequest(s, 2, 41);
    QvxPutByte(s, a1);
    QvxPutString(s, a2);
    QvxPutString(s, a3);
    if (!QvxSendRequest(s) || !QvxAwaitReply(s, 2, 41, 1)) return 0;
  }
  QvxBeginRequest(s, 2, 4);
  QvxPutByte(s, function);
  if (text) {
    QvxPutString(s, text);
  } else if (bytes) {
    // Bytes past the packet set the overflow error, so the send refuses the
    // block instead of passing on part of it.
    for (uint16_t i = 0; i < length; ++i) QvxPutByte(s, bytes[i]);
  }
  return QvxSendRequest(s);
}

// Mode 0 sends the request and collects its data, 1 collects the next,
// 2 cancels with function 5. Reasons 0, 4 and 5 bring text: the block is
// then the string, and its length excludes the terminating zero.
uint8_t* BP_CALL QvxC2F49(QvxSession* s, int mode, uint16_t a1, uint8_t a2, uint16_t a3, uint8_t a4,
                          uint16_t* length) {
  if (length) *length = 0;
  if (!s || mode < 0 || mode > 2) return nullptr;
  uint8_t function = 49;
  if (mode == 2) {
    QvxSendControl(s, 2, 5, &function, 1);
    return nullptr;
  }
  if (mode == 0) {
    if (QvxPollClient(s)) return nullptr;
    QvxBeginRequest(s, 2, 49);
    QvxPutWord(s, a1);
    QvxPutByte(s, a2);
    QvxPutWord(s, a3);
    QvxPutByte(s, a4);
    if (!QvxSendRequest(s)) return nullptr;
  }
  if (!QvxAwaitReply(s, 2, 49, 4)) return nullptr;
  uint8_t* block = nullptr;
  uint16_t size = 0;
  if (a4 == 0 || a4 == 4 || a4 == 5) {
    char* text = s->reader.Left() ? QvxGetString(s) : nullptr;
    block = reinterpret_cast<uint8_t*>(text);
    size = text ? uint16_t(std::strlen(text)) : 0;
  } else if (uint16_t left = s->reader.Left()) {
    block = static_cast<uint8_t*>(S().memAlloc(left));
    if (!block) {
      s->error = kQvxErrMemory;
      return nullptr;
    }
    std::memcpy(block, s->reader.data + s->reader.position, left);
    s->reader.position = s->reader.length;
    size = left;
  }
  if (block && QvxPollClient(s)) {
    S().memFree(block);
    QvxSendControl(s, 2, 5, &function, 1);
    QvxHold(s, 2);
    return nullptr;
  }
  if (length) *length = size;
  return block;
}

void* BP_CALL QvxC2F40(QvxSession* s, uint16_t flags, const char* a1, const char* a2, uint32_t dt1Low,
                       uint16_t dt1High, uint32_t dt2Low, uint16_t dt2High, const char* text, uint8_t byteCount,
                       const uint8_t* bytes, uint16_t word, uint8_t recipientCount,
                       const QvxServiceRecipient* recipients, uint8_t attachmentCount,
                       const QvxServiceAttachment* attachments) {
  if (!s || QvxPollClient(s)) return nullptr;
  QvxBeginRequest(s, 2, 40);
  QvxPutWord(s, flags);
  QvxPutString(s, a1);
  QvxPutString(s, a2);
  if (flags & 1) QvxPutDateTime(s, dt1Low, dt1High);
  if (flags & 2) QvxPutDateTime(s, dt2Low, dt2High);
  if (flags & 4) {
    QvxPutString(s, text);
  } else if (flags & 32) {
    QvxPutString(s, text);
    QvxPutByte(s, byteCount);
    for (unsigned i = 0; i < byteCount; ++i) QvxPutByte(s, bytes ? bytes[i] : 0);
  }
  if (flags & 16) QvxPutWord(s, word);
  QvxPutByte(s, recipients ? recipientCount : 0);
  for (unsigned i = 0; recipients && i < recipientCount; ++i) {
    QvxPutString(s, recipients[i].name);
    QvxPutString(s, recipients[i].address);
    QvxPutWord(s, uint16_t(recipients[i].attribute));
    QvxPutByte(s, uint8_t(recipients[i].byte));
  }
  QvxPutByte(s, attachments ? attachmentCount : 0);
  for (unsigned i = 0; attachments && i < attachmentCount; ++i) {
    QvxPutLong(s, attachments[i].size);
    QvxPutByte(s, uint8_t(attachments[i].kind));
    QvxPutLong(s, attachments[i].value);
  }
  if (!QvxSendRequest(s)) return nullptr;
  // With flag 16 the recipients follow in function-48 batches; the reply
  // is awaited after them (QvxC2F48Await).
  if (flags & 16) return reinterpret_cast<void*>(1);
  if (!QvxAwaitReply(s, 2, 40, 45)) return nullptr;
  return QvxReadLayout(s, qvx::FindServiceRow(1011)->layout);
}

}  // extern "C"
