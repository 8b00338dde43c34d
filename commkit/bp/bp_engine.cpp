// B-protocol packet engine: framing, quoting, the receive state table, the
// send window and negotiation.
#include "commkit/bp/bp_engine.h"

#include <algorithm>
#include <cstring>

#include "commkit/bp/bp_check.h"

namespace {

const BpSystem& S() { return BpSys(); }
constexpr size_t kLinkBytes = sizeof(void*);

// Characters quoted from the start: ETX, ENQ, DLE, XON, XOFF, NAK and 30.
constexpr uint8_t kInitialQuoted[] = {3, 5, 16, 17, 19, 21, 30};

// Only bit 0x01 (characters 0–31) is set for the initial characters. Bit 0x10, which marks 128–159
// at index c − 128, starts clear, so no high character is quoted until negotiation sets one.
void ResetQuoteTable(BpEngine* e) {
  std::memset(e->quoteTable, 0, sizeof e->quoteTable);
  for (uint8_t c : kInitialQuoted) e->quoteTable[c] |= 1;
}

// In quote mode 3, used while a '+' packet is sent, every character in 0–31 and 128–159 is quoted.
// Otherwise the table decides: bit 0x01 at index c for 0–31, and bit 0x10 at index c − 128 for
// 128–159. Characters 32–127 are never quoted, apart from the trailer under CRC.
bool MustQuote(const BpEngine* e, uint8_t c) {
  // Framing characters are quoted whatever the table says; a table without
  // them would let data end a packet early.
  if (c == DLE || c == ETX || c == ENQ) return true;
  // Under CRC, BpFeed drops every raw trailer byte as event 9, so one inside the data only arrives
  // if quoted.
  if (c == kBpTrailer && e->method == kBpCrcX25) return true;
  if (c < 32) return e->quoteMode == 3 || (e->quoteTable[c] & 0x01);
  if (c >= 128 && c < 160) return e->quoteMode == 3 || (e->quoteTable[c - 128] & 0x10);
  return false;
}

void Out(BpEngine* e, uint8_t b) {
  if (e->port) S().port.bufferByte(e->port, b);
}

// A quoted character travels as DLE plus a shifted form. Characters 0–31 gain 64, so ETX 3 becomes
// 67, and 128–159 lose 32, so 144 becomes 112.
void OutQuoted(BpEngine* e, uint8_t c) {
  if (MustQuote(e, c)) {
    Out(e, DLE);
    Out(e, uint8_t(c < 32 ? c + 64 : c - 32));
  } else {
    Out(e, c);
  }
}

// Reverses OutQuoted. Below 96, masking with 0x9F clears bits 0x40 and 0x20, so 67 gives 3. From
// 96 up, adding 128 restores the high bit before masking: 112 gives 240, which masks to 144.
uint8_t Unquote(uint8_t q) { return uint8_t(q < 96 ? q & 0x9F : (q + 128) & 0x9F); }

// Writes the port's output buffer. A port that keeps refusing is given up on
// after a bounded time instead of being retried for ever.
bool Flush(BpEngine* e) {
  // Without a port nothing was buffered, so there is nothing to lose.
  if (!e->port) return true;
  uint32_t deadline = BpDeadline(30000);
  // The loop stops at the first success, after 100000 attempts, after 30 s, or at once on a port
  // error other than a send refusal. Every stop except success marks the link lost, and
  // BpSendPacket then refuses further packets.
  for (long tries = 0; tries < 100000; ++tries) {
    if (S().port.flushBuffer(e->port)) return true;
    int err = S().port.getError(e->port);
    if (err != 0 && err != kPortErrSend) break;
    if (BpPassed(deadline)) break;
  }
  e->error = kBpErrLost;
  return false;
}

// The deadline allows twice the packet's time on the line at ten bits a byte, but never less than
// 30 s. At 2400 bps, also used for an unknown or sub-300 speed, that is 240 bytes a second. So
// 1024 bytes give 2048 / 240 = 8 s, which is raised to 30 s.
void ArmAckDeadline(BpEngine* e, unsigned dataLength) {
  uint32_t speed = e->port ? S().port.getSpeed(e->port) : 0;
  if (speed < 300) speed = 2400;
  uint32_t bytesPerSecond = speed / 10;
  uint32_t seconds = std::max<uint32_t>(2 * dataLength / bytesPerSecond, 30);
  e->ackDeadline = BpDeadline(seconds * 1000);
  e->ackArmed = 1;
}

// Frames a packet as DLE 'B', the sequence digit, quoted data, ETX, the quoted check bytes and,
// under CRC, the trailer. The check covers the digit, the unquoted data and ETX, which is exactly
// what the receiver feeds through BpFeed. Quoting therefore never changes it.
void Transmit(BpEngine* e, uint16_t seq, const uint8_t* data, unsigned length) {
  uint8_t seqChar = uint8_t('0' + seq);
  e->sendCheck = BpCheckInitial(e->method);
  Out(e, DLE);
  Out(e, 'B');
  Out(e, seqChar);
  e->sendCheck = BpCheckUpdate(e->method, e->sendCheck, seqChar);
  for (unsigned i = 0; i < length; ++i) {
    e->sendCheck = BpCheckUpdate(e->method, e->sendCheck, data[i]);
    OutQuoted(e, data[i]);
  }
  Out(e, ETX);
  e->sendCheck = BpCheckUpdate(e->method, e->sendCheck, ETX);
  uint8_t check[2];
  int n = BpCheckTrailer(e->method, e->sendCheck, check);
  for (int i = 0; i < n; ++i) OutQuoted(e, check[i]);
  if (e->method == kBpCrcX25) Out(e, kBpTrailer);
  // A failed flush is only recorded in e->error. The deadline is armed either way.
  Flush(e);
  ArmAckDeadline(e, length);
}

void SendAck(BpEngine* e) {
  // An acknowledgement is DLE followed by the digit of the last accepted sequence number.
  const uint8_t ack[2] = {DLE, uint8_t('0' + e->recvSeq)};
  BpSendSignal(e, ack, 2);
}

// NAKs count toward retryLimit, and only Accept resets the count. After more than retryLimit
// rejections in a row the error becomes a protocol error, but the NAK is still sent.
void SendNak(BpEngine* e) {
  if (++e->nakRetries > e->retryLimit) e->error = kBpErrProtocol;
  BpNotify(e->window, 1025, 0);
  const uint8_t nak = NAK;
  BpSendSignal(e, &nak, 1);
}

// When BpAnswerAwaited reports the state as awaiting an answer, one ENQ is sent, otherwise two.
// The 30 s deadline is then rearmed. The flag makes a repeated acknowledgement trigger Retransmit
// in Acknowledgement.
void SendEnq(BpEngine* e) {
  if (++e->enqRetries > e->retryLimit) e->error = kBpErrProtocol;
  int count = BpAnswerAwaited(e->state) ? 1 : 2;
  for (int i = 0; i < count; ++i) {
    Out(e, ENQ);
    if (e->method == kBpCrcX25) Out(e, kBpTrailer);
  }
  Flush(e);
  BpNotify(e->window, 1026, 0);
  e->ackDeadline = BpDeadline(30000);
  e->ackArmed = 1;
  e->options |= kOptEnqAnswerAwaited;
  // Only Idle moves to EnqSent; a packet being parsed keeps its state.
  if (e->state == BpState::Idle) e->state = BpState::EnqSent;
}

// Handles a malformed reply to our ENQ. Unlike SendEnq, it counts against the NAK retries, sends a
// single ENQ and returns to EnqSent whatever the state was.
void ResendEnq(BpEngine* e) {
  if (++e->nakRetries > e->retryLimit) e->error = kBpErrProtocol;
  Out(e, ENQ);
  if (e->method == kBpCrcX25) Out(e, kBpTrailer);
  Flush(e);
  BpNotify(e->window, 1025, 0);
  e->state = BpState::EnqSent;
}

void AckLast(BpEngine* e) {
  SendAck(e);
  // An ENQ inside a packet means the sender gave that packet up.
  if (BpInsidePacket(e->state)) e->state = BpState::Idle;
}

// Abandons whatever was being parsed and clears the error. So a stray ETX or NAK after DLE also
// wipes an earlier report, such as receive-full.
void ToIdleClearing(BpEngine* e) {
  e->state = BpState::Idle;
  e->error = 0;
}

// sinceSend counts packets accepted since our last BpSendPacket. If ours are still unacknowledged
// after the peer has sent more than windowSize + 2 packets (7 with a window of 4), a timeout is
// reported and the count restarts.
void CheckStall(BpEngine* e) {
  e->state = BpState::AfterDle;
  if (e->outstanding && e->sinceSend > e->windowSize + 2) {
    e->error = kBpErrTimeout;
    e->sinceSend = 0;
  }
}

// DLE ';' asks us to wait. With packets outstanding, the acknowledgement deadline restarts at 30 s
// instead of expiring into an ENQ.
void WaitSignal(BpEngine* e) {
  if (e->outstanding) {
    e->ackDeadline = BpDeadline(30000);
    e->ackArmed = 1;
  }
  e->state = BpState::Idle;
}

// Begins a packet after DLE 'B': the receive check restarts and the slot at ringFill gets a
// buffer. If every slot holds an undelivered packet, or no buffer can be had, the packet is
// ignored and stays unacknowledged.
void StartPacket(BpEngine* e) {
  e->state = BpState::PacketStart;
  e->recvCheck = BpCheckInitial(e->method);
  if (e->ringReady >= kBpSlots) {  // nobody takes the packets: let it be sent again
    e->error = kBpErrRecvFull;
    e->state = BpState::Idle;
    return;
  }
  BpSlot& slot = e->ring[e->ringFill];
  if (!slot.buffer) slot.buffer = BpGetBuffer(e);
  if (!slot.buffer) {
    e->error = kBpErrMemory;
    e->state = BpState::Idle;
  }
}

// The digit enters the check before any data, as in Transmit; '3' gives sequence 3.
void Sequence(BpEngine* e, uint8_t c) {
  e->recvCheck = BpCheckUpdate(e->method, e->recvCheck, c);
  BpSlot& slot = e->ring[e->ringFill];
  slot.seq = uint16_t(c - '0');
  slot.length = 0;
  e->state = BpState::PacketData;
}

// A byte is kept only while the packet is under both the negotiated and the absolute size. One
// byte too many drops the packet with a NAK, and its remaining bytes are parsed from Idle.
void Data(BpEngine* e, uint8_t b) {
  BpSlot& slot = e->ring[e->ringFill];
  if (slot.length < e->packetSize && slot.length < kBpMaxPacketSize) {
    e->recvCheck = BpCheckUpdate(e->method, e->recvCheck, b);
    slot.buffer[slot.length++] = b;
  } else {
    e->state = BpState::Idle;
    SendNak(e);
  }
}

// Takes a packet whose check passed. The expected number is one past the last accepted, wrapping
// so that 9 is followed by 0. An 'F' failure packet is taken whatever its number. Advancing
// ringFill and ringReady publishes the slot to BpTakePacket.
bool Accept(BpEngine* e) {
  BpSlot& slot = e->ring[e->ringFill];
  uint16_t expected = uint16_t((e->recvSeq + 1) % 10);
  if (slot.seq == expected || (slot.length > 0 && slot.buffer[0] == 'F')) {
    e->recvSeq = slot.seq;
    if (!(e->options & kOptSeparateSeq)) e->sendSeq = slot.seq;
    e->lastDelivered = slot.seq;
    e->ringFill = uint16_t((e->ringFill + 1) % kBpSlots);
    e->ringReady++;
    e->sinceSend++;
    e->nakRetries = 0;
    return true;
  }
  // A packet we already have (the current one, or one of the window behind
  // it, sent again after a lost acknowledgement) is acknowledged again; a
  // NAK would only make the sender repeat its whole window once more.
  uint16_t behind = uint16_t((e->recvSeq + 10 - slot.seq) % 10);
  // The distance counts back modulo 10: recvSeq 1 and sequence 9 give (1 + 10 − 9) % 10 = 2.
  // ringFill does not move, so the next packet overwrites the duplicate.
  if (behind < kBpSlots) {
    SendAck(e);
    return false;
  }
  e->error = kBpErrProtocol;
  SendNak(e);
  return false;
}

// For the one-byte checksum, the received byte is compared directly. Other methods feed both
// trailer bytes into the running check and let BpCheckGood judge the result.
bool Check1(BpEngine* e, uint8_t b) {
  if (e->method == kBpChecksum) {
    e->state = BpState::Idle;
    if (b == e->recvCheck) return Accept(e);
    SendNak(e);
    return false;
  }
  e->recvCheck = BpCheckUpdate(e->method, e->recvCheck, b);
  e->state = BpState::Check2;
  return false;
}

bool Check2(BpEngine* e, uint8_t b) {
  e->recvCheck = BpCheckUpdate(e->method, e->recvCheck, b);
  e->state = BpState::Idle;
  if (BpCheckGood(e->method, e->recvCheck)) return Accept(e);
  SendNak(e);
  return false;
}

// Sends every unacknowledged packet again, oldest first, with its original number. Each Transmit
// rearms the acknowledgement deadline.
void Retransmit(BpEngine* e) {
  for (uint16_t i = 0; i < e->outstanding; ++i) {
    const BpSlot& slot = e->send[(e->sendOldest + i) % kBpSlots];
    Transmit(e, slot.seq, slot.buffer, slot.length);
  }
}

// Applies the parameters agreed in a '+' exchange. A pending size below 129 is ignored. The
// pending options replace the current ones, except that the negotiation bits are dropped and the
// ENQ-answer flag keeps its current value. Quote mode 4 makes MustQuote follow the table again.
void Adopt(BpEngine* e) {
  e->method = e->negotiatedMethod;
  if (e->pendingPacketSize >= 129 && e->pendingPacketSize != e->packetSize) e->packetSize = e->pendingPacketSize;
  uint16_t transient = e->options & kOptEnqAnswerAwaited;
  e->options =
      uint16_t((e->pendingOptions & ~(kOptPendingParams | kOptPlusUnacked | kOptWaitAfterEnq | kOptEnqAnswerAwaited)) |
               transient);
  e->pendingOptions = 0;
  e->quoteMode = 4;
}

// An acknowledgement equal to the previous one, arriving while an ENQ is being answered, makes the
// whole window go out again.
void Acknowledgement(BpEngine* e, uint16_t a) {
  e->pendingOptions |= kOptAckSeen;
  e->state = BpState::Idle;
  if ((e->options & kOptEnqAnswerAwaited) && a == e->lastAck) {
    e->options &= uint16_t(~kOptEnqAnswerAwaited);
    e->options |= kOptAckSeen;
    Retransmit(e);
    return;
  }
  e->lastAck = a;
  // The search runs from the newest packet backwards, so k = 0 is slot sendNext − 1. A match at k
  // acknowledges that packet and all older ones: outstanding − k buffers return to the pool and k
  // remain. For example, with 3 outstanding and the middle one acknowledged, k = 1 frees two. A
  // number that matches nothing only updates lastAck.
  for (uint16_t k = 0; k < e->outstanding; ++k) {
    uint16_t slotIndex = uint16_t((e->sendNext + 2 * kBpSlots - 1 - k) % kBpSlots);
    if (e->send[slotIndex].seq != a) continue;
    uint16_t released = uint16_t(e->outstanding - k);
    for (uint16_t i = 0; i < released; ++i) {
      BpSlot& s = e->send[(e->sendOldest + i) % kBpSlots];
      BpPutBuffer(e, s.buffer);
      s.buffer = nullptr;
    }
    // The slot after the acknowledged one becomes the oldest still unacknowledged.
    e->sendOldest = uint16_t((slotIndex + 1) % kBpSlots);
    e->outstanding = k;
    e->enqRetries = 0;
    e->ackTimeouts = 0;
    e->options &= uint16_t(~kOptWaitAfterEnq);
    // Negotiated values take effect on the first acknowledgement that releases packets while they
    // are pending.
    if (e->pendingOptions & kOptPendingParams) Adopt(e);
    return;
  }
}

// The quote level of a character for the short form of "+" packets.
int QuoteLevel(int c) {
  // Used when the peer's '+' packet is too short to carry quote bitmaps. It gives 0 for the
  // initially quoted controls, 1 for NUL, 2 for 145 and 147, and 3 otherwise. BpNegotiate keeps
  // the highest level over the quoted characters.
  if (c < 32) {
    if (c == 0) return 1;
    if (c == 3 || c == 5 || c == 16 || c == 17 || c == 19 || c == 21) return 0;
    return 3;
  }
  if (c == 145 || c == 147) return 2;
  return 3;
}

// Builds our 18-byte '+' packet. It holds the window twice (0 unless extended), the size in
// 128-byte blocks, the CRC method, the level code (0 becomes 1, 1 becomes 0) and the full-duplex
// flag. Two 4-byte bitmaps of the quoted characters 0–31 and 128–159 follow, most significant bit
// first, so character 3 sets 0x10 in byte 7.
void SendOwnPlus(BpEngine* e, int level, uint16_t window) {
  static constexpr uint8_t kLevelCode[4] = {1, 0, 2, 3};
  uint8_t p[18] = {};
  p[0] = '+';
  p[1] = p[2] = uint8_t((e->options & kOptExtended) ? window : 0);
  p[3] = uint8_t(e->pendingPacketSize / 128);
  p[4] = kBpCrcX25;
  p[5] = kLevelCode[std::clamp(level, 0, 3)];
  p[6] = (e->options & kOptFullDuplex) ? 1 : 0;
  for (int i = 0; i < 32; ++i) {
    if (e->quoteTable[i] & 0x01) p[7 + i / 8] |= uint8_t(0x80 >> (i % 8));
    if (e->quoteTable[i] & 0x10) p[11 + i / 8] |= uint8_t(0x80 >> (i % 8));
  }
  p[15] = 2;  // the level offered; the agreed one is the lower of both offers
  p[16] = 0;
  p[17] = 1;
  // The '+' packet itself goes out under the checksum with every control character quoted.
  // PlusUnacked is cleared only for BpSendPacket, which refuses while it is set. It is then set
  // again, so nothing else is sent until the acknowledgement triggers Adopt.
  e->method = kBpChecksum;
  e->quoteMode = 3;
  e->sendSeq = e->recvSeq;
  e->options &= uint16_t(~kOptPlusUnacked);
  BpSendPacket(e, p, sizeof p);
  e->options |= kOptPlusUnacked;
  e->pendingOptions |= kOptPendingParams;
}

// Reached on DLE '+' '+' DLE digit after our ENQ, which is the reply BpAnswerEnq gives from an
// extended peer. Both sequence numbers restart at the digit, the current parameters become the
// pending ones, and our '+' goes out at level 0.
void RestartSequence(BpEngine* e, uint16_t d) {
  e->sendSeq = e->recvSeq = d;
  e->state = BpState::Idle;
  e->pendingOptions = e->options;
  e->negotiatedMethod = e->method;
  e->pendingPacketSize = e->packetSize;
  SendOwnPlus(e, 0, e->windowSize);
}

// Our failure packet counts as answered only when the digit equals our current number: sendSeq
// with separate sequences, recvSeq otherwise. The returned 1 becomes BpFeed's result; any other
// digit keeps us waiting.
bool FailureAcknowledged(BpEngine* e, uint16_t d) {
  uint16_t current = (e->options & kOptSeparateSeq) ? e->sendSeq : e->recvSeq;
  if (d == current) {
    e->options |= kOptAckSeen;
    e->state = BpState::Idle;
    return true;
  }
  e->state = BpState::FailureSent;
  return false;
}

// Maps a byte to an event: 1 ETX, 2 DLE, 3 ENQ, 4 NAK, 5 'B', 6 ';', 7 '+', 8 a digit, 9 the
// trailer under CRC. Everything else gives 0, including every byte from 67 up.
int EventOf(const BpEngine* e, int c) {
  if (c >= 67) return 0;
  switch (c) {
    case ETX: return 1;
    case DLE: return 2;
    case ENQ: return 3;
    case NAK: return 4;
    case 'B': return 5;
    case ';': return 6;
    case '+': return 7;
    case kBpTrailer: return e->method == kBpCrcX25 ? 9 : 0;
    default: return (c >= '0' && c <= '9') ? 8 : 0;
  }
}

// Indexed by code − 1024, so 1028 reads "Protocol error"; the entry for 1040 is null.
const char* const kErrorTexts[] = {"Out of memory",
                                   "Protocol timeout",
                                   "Transfer cancelled",
                                   "Unexpected packet type",
                                   "Protocol error",
                                   "Connection lost",
                                   "Receive buffer full",
                                   "Empty error packet from remote",
                                   "Protocol out of sequence",
                                   "Remote is not responding",
                                   "Bad packet type",
                                   "Bad transfer direction",
                                   "Bad transfer type",
                                   "Transfer resume failure",
                                   "File error",
                                   "Send buffer full",
                                   nullptr,
                                   "Host aborted transfer",
                                   "Unknown B Protocol error"};

}  // namespace

const char* BpErrorString(unsigned code) {
  if (code < 1024 || code > 1042) return nullptr;
  return kErrorTexts[code - 1024];
}

// Signals are sent unquoted, followed by the trailer under CRC, and flushed at once.
void BpSendSignal(BpEngine* e, const uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i) Out(e, bytes[i]);
  if (e->method == kBpCrcX25) Out(e, kBpTrailer);
  Flush(e);
}

// The extended prefix DLE '+' '+' leads the peer's EnqSent states into RestartSequence with our
// current number.
void BpAnswerEnq(BpEngine* e) {
  if (e->options & kOptExtended) {
    Out(e, DLE);
    Out(e, '+');
    Out(e, '+');
  }
  const uint8_t ack[2] = {DLE, uint8_t('0' + e->recvSeq)};
  BpSendSignal(e, ack, 2);
}

void BpDestroy(BpEngine* e) {
  if (!e) return;
  BpRelease(e);
  S().memFree(e);
}

extern "C" {

// The tag is set only when allocation succeeds. Other fields are left as memAlloc returns them.
BpEngine* BP_CALL BpCreate() {
  auto* e = static_cast<BpEngine*>(S().memAlloc(sizeof(BpEngine)));
  if (e) e->tag = 1;
  return e;
}

// Nonzero window and packet sizes set earlier, for example by BpSetPacketSize, are kept; zero ones
// get defaults. Everything else is reset. Returns 0 when the first receive buffer cannot be
// allocated.
int BP_CALL BpInit(BpEngine* e, void* window, int extendedAllowed, void* port) {
  if (!e) return 0;
  e->window = window;
  e->port = port;
  e->state = BpState::Idle;
  if (!e->windowSize) e->windowSize = 4;
  if (!e->packetSize) e->packetSize = kBpDefaultPacketSize;
  e->pendingPacketSize = e->packetSize;
  e->retryLimit = 10;
  e->enqRetries = e->nakRetries = 0;
  e->quoteMode = 4;
  e->sendSeq = e->recvSeq = 0;
  e->lastAck = e->lastDelivered = e->sinceSend = 0;
  e->method = e->negotiatedMethod = kBpChecksum;
  ResetQuoteTable(e);
  e->options = extendedAllowed ? kOptExtended : 0;
  e->pendingOptions = 0;
  e->resumeLevel = 2;
  e->ackArmed = 0;
  e->ackTimeouts = 0;
  BpReset(e);
  return e->ring[e->ringFill].buffer != nullptr;
}

// The size is rounded down to a multiple of 128 within 128–2048, then one is added: 1000 gives
// 897, 5000 gives 2049 and 50 gives 129. Both windows are emptied.
void BP_CALL BpSetPacketSize(BpEngine* e, unsigned size) {
  if (!e) return;
  unsigned s = size < 2048 ? size / 128 * 128 : 2048;
  if (s < 128) s = 128;  // a packet must at least carry a type byte and data
  e->packetSize = uint16_t(s + 1);
  e->pendingPacketSize = e->packetSize;
  BpReset(e);
}

// Slot buffers return to the free list rather than being freed. The first receive buffer is
// preallocated for StartPacket.
void BP_CALL BpReset(BpEngine* e) {
  if (!e) return;
  for (BpSlot& s : e->send) {
    BpPutBuffer(e, s.buffer);
    s = BpSlot{};
  }
  for (BpSlot& s : e->ring) {
    BpPutBuffer(e, s.buffer);
    s = BpSlot{};
  }
  e->sendNext = e->sendOldest = e->outstanding = 0;
  e->ringFill = e->ringDeliver = e->ringReady = 0;
  e->error = 0;
  e->ring[0].buffer = BpGetBuffer(e);
}

void BP_CALL BpSetWindow(BpEngine* e, void* window, int alsoPort) {
  if (!e) return;
  e->window = window;
  if (alsoPort && e->port) S().port.setClientWindow(e->port, window);
}

// Reinitialises with the same window, port and extended flag, then answers as if to an ENQ,
// sending our sequence number, now 0.
void BP_CALL BpRestart(BpEngine* e) {
  if (!e) return;
  BpInit(e, e->window, (e->options & kOptExtended) != 0, e->port);
  BpAnswerEnq(e);
}

// Consumes one received byte. Returns 1 only when a packet passed its check and was accepted,
// ready for BpTakePacket, or when our failure packet was acknowledged.
int BP_CALL BpFeed(BpEngine* e, int ch) {
  if (!e) return 0;
  uint8_t c = uint8_t(ch);
  e->currentChar = c;
  int ev = EventOf(e, c);
  if (ev == 9) return 0;  // the trailer of method 2 carries nothing
  switch (e->state) {
    // Outside a packet only DLE, ENQ and NAK matter.
    case BpState::Idle:
      if (ev == 2)
        CheckStall(e);
      else if (ev == 3)
        AckLast(e);
      else if (ev == 4)
        SendEnq(e);
      return 0;
    case BpState::AfterDle:
      switch (ev) {
        case 1:
        case 4: ToIdleClearing(e); break;
        case 3: AckLast(e); break;
        case 5: StartPacket(e); break;
        case 6: WaitSignal(e); break;
        // DLE followed by a digit acknowledges that sequence number.
        case 8: Acknowledgement(e, uint16_t(c - '0')); break;
        // A DLE before anything else is line noise; staying here would let
        // a later data digit pass for an acknowledgement.
        case 0: e->state = BpState::Idle; break;
        default: break;
      }
      return 0;
    case BpState::PacketStart:
      if (ev == 8)
        Sequence(e, c);
      else if (ev == 3)
        AckLast(e);
      else
        ToIdleClearing(e);
      return 0;
    case BpState::PacketData:
      // An unquoted ETX ends the data and enters the check, as in Transmit.
      if (ev == 1) {
        e->recvCheck = BpCheckUpdate(e->method, e->recvCheck, ETX);
        e->state = BpState::Check1;
      } else if (ev == 2) {
        e->state = BpState::PacketDataDle;
      } else if (ev == 3) {
        AckLast(e);
      } else {
        Data(e, c);
      }
      return 0;
    // Any byte after a DLE inside data is unquoted, even a framing character.
    case BpState::PacketDataDle:
      e->state = BpState::PacketData;
      Data(e, Unquote(c));
      return 0;
    // Check bytes can arrive quoted too, hence a DLE state for each of them.
    case BpState::Check1:
      if (ev == 2) {
        e->state = BpState::Check1Dle;
        return 0;
      }
      if (ev == 3) {
        AckLast(e);
        return 0;
      }
      return Check1(e, c);
    case BpState::Check1Dle: return Check1(e, Unquote(c));
    case BpState::Check2:
      if (ev == 2) {
        e->state = BpState::Check2Dle;
        return 0;
      }
      return Check2(e, c);
    case BpState::Check2Dle: return Check2(e, Unquote(c));
    // After our ENQ, replies are parsed as in Idle, plus the '+' path of an extended peer's
    // answer.
    case BpState::EnqSent:
      if (ev == 2)
        e->state = BpState::EnqSentDle;
      else if (ev == 3)
        AckLast(e);
      else if (ev == 4)
        SendEnq(e);
      return 0;
    case BpState::EnqSentDle:
      switch (ev) {
        case 1:
        case 4: ResendEnq(e); break;
        case 3: AckLast(e); break;
        case 5: StartPacket(e); break;
        case 6: WaitSignal(e); break;
        case 7: e->state = BpState::EnqSentPlus; break;
        case 8: Acknowledgement(e, uint16_t(c - '0')); break;
        case 0: e->state = BpState::EnqSent; break;  // noise, as after a lone DLE when idle
        default: break;
      }
      return 0;
    // Only a second '+' continues the restart prefix. Any other byte counts as a malformed reply
    // and repeats the ENQ.
    case BpState::EnqSentPlus:
      if (ev == 3)
        AckLast(e);
      else if (ev == 1 || ev == 4)
        ToIdleClearing(e);
      else if (ev == 7)
        e->state = BpState::EnqSentPlusPlus;
      else
        ResendEnq(e);
      return 0;
    case BpState::EnqSentPlusPlus:
      if (ev == 3)
        AckLast(e);
      else if (ev == 1 || ev == 4)
        ToIdleClearing(e);
      else if (ev == 2)
        e->state = BpState::EnqSentPlusPlusDle;
      else
        ResendEnq(e);
      return 0;
    case BpState::EnqSentPlusPlusDle:
      if (ev == 3)
        AckLast(e);
      else if (ev == 1 || ev == 4)
        ToIdleClearing(e);
      else if (ev == 8)
        RestartSequence(e, uint16_t(c - '0'));
      else
        ResendEnq(e);
      return 0;
    // While our failure packet is unanswered, everything except DLE followed by a digit is
    // ignored.
    case BpState::FailureSent:
      if (ev == 2) e->state = BpState::FailureSentDle;
      return 0;
    case BpState::FailureSentDle:
      if (ev == 8) return FailureAcknowledged(e, uint16_t(c - '0'));
      e->state = BpState::FailureSent;
      return 0;
    default: e->state = BpState::Idle; return 0;
  }
}

// Hands over the oldest accepted packet. With packet given, the caller receives the buffer itself;
// with null it returns to the pool. Afterwards the slot at ringFill gets a buffer, or a memory
// error is recorded.
int BP_CALL BpTakePacket(BpEngine* e, int ack, uint16_t* length, uint8_t** packet) {
  if (!e || !e->ringReady) return 0;
  BpSlot& slot = e->ring[e->ringDeliver];
  if (length) *length = slot.length;
  if (packet)
    *packet = slot.buffer;
  else
    BpPutBuffer(e, slot.buffer);
  slot.buffer = nullptr;
  e->ringDeliver = uint16_t((e->ringDeliver + 1) % kBpSlots);
  e->ringReady--;
  if (ack) SendAck(e);
  BpSlot& fill = e->ring[e->ringFill];
  if (!fill.buffer) {
    fill.buffer = BpGetBuffer(e);
    if (!fill.buffer) e->error = kBpErrMemory;
  }
  return 1;
}

// Without an error code, sending is refused while waiting after an ENQ or once the link is lost.
// kBpErrSendFull is set while our '+' is unacknowledged or windowSize packets are outstanding. The
// data is copied into a pooled buffer that is held until acknowledged. Returns 0 when the flush
// fails.
int BP_CALL BpSendPacket(BpEngine* e, const uint8_t* bytes, unsigned length) {
  if (!e) return 0;
  if ((e->options & kOptWaitAfterEnq) || e->error == kBpErrLost) return 0;
  if ((e->options & kOptPlusUnacked) || e->outstanding >= e->windowSize) {
    e->error = kBpErrSendFull;
    return 0;
  }
  if (length > e->packetSize || (length && !bytes)) {
    e->error = kBpErrProtocol;
    return 0;
  }
  uint8_t* buffer = BpGetBuffer(e);
  if (!buffer) {
    e->error = kBpErrMemory;
    return 0;
  }
  e->error = 0;
  uint16_t seq;
  // Without separate sequences one counter serves both directions, so recvSeq advances as well.
  if (e->options & kOptSeparateSeq) {
    seq = e->sendSeq = uint16_t((e->sendSeq + 1) % 10);
  } else {
    seq = e->recvSeq = uint16_t((e->recvSeq + 1) % 10);
    e->sendSeq = seq;
  }
  if (length) std::memcpy(buffer, bytes, length);
  BpSlot& slot = e->send[e->sendNext];
  slot.seq = seq;
  slot.length = uint16_t(length);
  slot.buffer = buffer;
  e->sendNext = uint16_t((e->sendNext + 1) % kBpSlots);
  e->outstanding++;
  e->sinceSend = 0;
  Transmit(e, seq, buffer, length);
  return e->error == 0;
}

int BP_CALL BpSendFailure(BpEngine* e, int code, const char* text) {
  if (!e) return 0;
  uint8_t p[kBpMaxPacketSize];
  unsigned n = 0;
  p[n++] = 'F';
  p[n++] = uint8_t(code);
  if (text) {
    // The text is cut to leave room for the 'F' and code bytes within the packet size; no
    // terminator is sent.
    size_t len = std::min<size_t>(std::strlen(text), std::max<unsigned>(e->packetSize, 2) - 2);
    std::memcpy(p + n, text, len);
    n += unsigned(len);
  }
  uint16_t seq;
  if (e->options & kOptSeparateSeq) {
    seq = e->sendSeq = uint16_t((e->sendSeq + 1) % 10);
  } else {
    seq = e->recvSeq = uint16_t((e->recvSeq + 1) % 10);
    e->sendSeq = seq;
  }
  // The failure packet stays out of the send window, so it is never retransmitted.
  Transmit(e, seq, p, n);
  e->options &= uint16_t(~kOptAckSeen);
  e->state = BpState::FailureSent;
  // Returns 0 only when the flush lost the link.
  return e->error != kBpErrLost;
}

// DLE ';' makes the peer's WaitSignal restart its acknowledgement deadline.
void BP_CALL BpSendWait(BpEngine* e) {
  if (!e) return;
  const uint8_t wait[2] = {DLE, ';'};
  BpSendSignal(e, wait, 2);
}

// Must be polled. Once the deadline passes with packets outstanding, it disarms and counts the
// timeout. It then blocks new sends until an acknowledgement clears kOptWaitAfterEnq, and sends
// ENQ.
void BP_CALL BpCheckAckTimer(BpEngine* e) {
  if (!e || !e->outstanding || !e->ackArmed || !BpPassed(e->ackDeadline)) return;
  e->options |= kOptWaitAfterEnq;
  e->ackArmed = 0;
  e->ackTimeouts++;
  SendEnq(e);
}

// Answers the peer's '+' packet. Notification 1041 first lets the window change the current size,
// window and quote table. The peer's offer is then combined with ours: size and window take the
// smaller, method and resume level are capped at 2. Size and method wait in the pending fields
// until Adopt.
void BP_CALL BpNegotiate(BpEngine* e, uint8_t* packet, unsigned length) {
  if (!e) return;
  BpNegotiationRecord rec{};
  rec.packetSize = e->pendingPacketSize ? e->pendingPacketSize : e->packetSize;
  rec.window = e->windowSize;
  std::memcpy(rec.quoteTable, e->quoteTable, 32);
  uint16_t askedSize = rec.packetSize, askedWindow = rec.window;
  BpNotify(e->window, 1041, reinterpret_cast<intptr_t>(&rec));
  uint16_t ownSize = askedSize;
  if (rec.packetSize != askedSize) {
    // A changed size is rounded down to a multiple of 128 and made one larger, kept within 129 and
    // kBpMaxPacketSize, so 1000 gives 897.
    unsigned s = rec.packetSize / 128 * 128;
    ownSize = uint16_t(std::clamp<unsigned>(s + 1, 129, kBpMaxPacketSize));
  }
  uint16_t window = e->windowSize;
  if (rec.window != askedWindow) window = uint16_t(std::clamp<unsigned>(rec.window, 1, kBpSlots));
  std::memcpy(e->quoteTable, rec.quoteTable, 32);

  uint8_t p[18] = {};
  std::memcpy(p, packet, std::min<unsigned>(length, 18));

  // Without extended mode the window is fixed at 1.
  uint16_t own = (e->options & kOptExtended) ? window : 1;
  // For example, packetSize 1025 gives 8 blocks. If the peer offers 4, the pending size is 513,
  // unless ownSize is smaller, and never below 129.
  unsigned blocks = std::min<unsigned>(e->packetSize / 128, p[3]);
  e->pendingPacketSize = uint16_t(std::max<unsigned>(std::min<unsigned>(128 * blocks + 1, ownSize), 129));
  uint16_t newWindow = uint16_t(std::clamp<unsigned>(std::min<unsigned>(p[2], own), 1, kBpSlots));
  e->pendingOptions = e->options;
  e->negotiatedMethod = uint8_t(std::min<unsigned>(p[4], 2));
  // Separate sequence numbers are used only when both sides offer full duplex.
  if ((e->options & kOptFullDuplex) && p[6]) e->pendingOptions |= kOptSeparateSeq;
  e->resumeLevel = uint16_t(std::min<unsigned>({e->resumeLevel, p[15], 2u}));
  e->negotiated16 = std::min<uint16_t>(0, p[16]);
  e->negotiated17 = std::min<uint16_t>(1, p[17]);

  int level = 0;
  // A short offer, zero-filled past its length, carries no bitmaps, so our own quoting decides the
  // level sent back. A full offer adds the peer's quoted characters to ours; no bit is ever
  // removed.
  if (length < 18) {
    for (int i = 0; i < 32 && level < 3; ++i) {
      if (e->quoteTable[i] & 0x01) level = std::max(level, QuoteLevel(i));
      if (e->quoteTable[i] & 0x10) level = std::max(level, QuoteLevel(128 + i));
    }
  } else {
    for (int i = 0; i < 32; ++i) {
      if (p[7 + i / 8] & (0x80 >> (i % 8))) e->quoteTable[i] |= 0x01;
      if (p[11 + i / 8] & (0x80 >> (i % 8))) e->quoteTable[i] |= 0x10;
    }
  }
  SendOwnPlus(e, level, newWindow);
  // The window changes at once, unlike size and method.
  e->windowSize = newWindow;
}

// Pops a buffer from the free list, whose next pointer lives in the buffer's first bytes; those
// bytes are zeroed before use. When the list is empty, a new kBpBufferSize buffer is allocated,
// which may fail.
uint8_t* BP_CALL BpGetBuffer(BpEngine* e) {
  if (!e) return nullptr;
  if (e->freeList) {
    uint8_t* b = e->freeList;
    std::memcpy(&e->freeList, b, sizeof(uint8_t*));
    std::memset(b, 0, kLinkBytes);
    return b;
  }
  return static_cast<uint8_t*>(S().memAlloc(kBpBufferSize));
}

// Pushes the buffer by writing the old head into it. Null is ignored, so empty slots may be passed
// in.
void BP_CALL BpPutBuffer(BpEngine* e, uint8_t* buffer) {
  if (!e || !buffer) return;
  std::memcpy(buffer, &e->freeList, sizeof(uint8_t*));
  e->freeList = buffer;
}

// Frees only pooled buffers; buffers held by slots or callers are untouched.
void BP_CALL BpFreeBuffers(BpEngine* e) {
  if (!e) return;
  while (e->freeList) {
    uint8_t* b = e->freeList;
    std::memcpy(&e->freeList, b, sizeof(uint8_t*));
    S().memFree(b);
  }
}

// Unlike BpReset, this also frees the pool and leaves the receive ring without a buffer.
void BP_CALL BpRelease(BpEngine* e) {
  if (!e) return;
  for (BpSlot& s : e->send) {
    BpPutBuffer(e, s.buffer);
    s = BpSlot{};
  }
  for (BpSlot& s : e->ring) {
    BpPutBuffer(e, s.buffer);
    s = BpSlot{};
  }
  e->outstanding = e->ringReady = 0;
  BpFreeBuffers(e);
}

// An error flag, or a packet not starting with 'F', is answered with our own failure packet. A
// missing packet, or one holding only 'F', records an error. Otherwise the bytes after 'F' are
// returned in a memAlloc buffer.
char* BP_CALL BpFailureText(BpEngine* e, int errorFlag, unsigned length, const uint8_t* bytes) {
  if (!e) return nullptr;
  if (errorFlag) {
    e->error = kBpErrSequence;
    BpSendFailure(e, 'E', BpErrorString(kBpErrSequence));
    return nullptr;
  }
  if (length == 0 || !bytes) {
    e->error = kBpErrNotResponding;
    return nullptr;
  }
  if (bytes[0] != 'F') {
    e->error = kBpErrUnexpectedType;
    BpSendFailure(e, 'E', BpErrorString(kBpErrUnexpectedType));
    return nullptr;
  }
  if (length < 2) {
    e->error = kBpErrEmptyFailure;
    return nullptr;
  }
  char* text = static_cast<char*>(S().memAlloc(length));
  if (!text) return nullptr;
  std::memcpy(text, bytes + 1, length - 1);
  return text;
}

// A port error text takes precedence. Otherwise only codes 1024–1041, except kBpFinished, give
// text: first from loadText, cut to 83 characters, then from the table. Either way the result is
// copied by BpStrDup.
char* BP_CALL BpErrorText(BpEngine* e) {
  if (!e) return nullptr;
  if (e->port && S().port.getError(e->port))
    if (char* t = S().port.errorText(e->port)) return t;
  if (e->error == 0 || e->error == kBpFinished || e->error < 1024 || e->error > 1041) return nullptr;
  char text[84];
  if (S().loadText(e->error, text, sizeof text) > 0) {
    text[sizeof text - 1] = 0;
    return BpStrDup(text);
  }
  return BpStrDup(BpErrorString(e->error));
}

}  // extern "C"
