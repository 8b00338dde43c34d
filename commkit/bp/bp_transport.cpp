// B-protocol message transport and the link's engine start and close.
#include "commkit/bp/bp_transport.h"

#include <algorithm>
#include <cstring>

namespace {

// Carries whole messages over the B-protocol engine. Outgoing messages are cut into 'M' packets
// that end with an 'L' packet. Incoming data packets go onto a singly linked queue with a count of
// complete messages, and other packet types are handled on arrival. BpQueuePump reads one
// character with a wait, feeds it, runs the acknowledgement timer and asks the window whether to
// stop, and sending and closing use it to wait for the peer. QvxBpStart creates or reuses the
// session's engine and queue, waits for the host's ENQ and restarts the sequences, then feeds
// characters until the engine sets kOptSeparateSeq; FreeLink releases both on every failure.
const BpSystem& S() { return BpSys(); }

// A null port reads as kBpNoChar, so a session without a port only sees silence and falls through
// to its deadlines.
int GetChar(void* port) { return port ? S().port.getChar(port) : kBpNoChar; }
int WaitChar(void* port, int seconds) {
  return port ? S().port.waitChar(port, seconds) : kBpNoChar;
}
int PortError(void* port) { return port ? S().port.getError(port) : 0; }

// The queue takes ownership of the packet buffer. If the entry cannot be allocated, the buffer
// goes back to the engine and kBpErrMemory is set, so the packet is dropped rather than leaked.
void Append(BpMessageQueue* q, uint8_t* buffer, uint16_t length) {
  auto* entry = static_cast<BpQueueEntry*>(S().memAlloc(sizeof(BpQueueEntry)));
  if (!entry) {
    BpPutBuffer(q->engine, buffer);
    q->engine->error = kBpErrMemory;
    return;
  }
  entry->length = length;
  entry->buffer = buffer;
  if (q->last)
    q->last->next = entry;
  else
    q->first = entry;
  q->last = entry;
}

// Frees the packets of the first complete message.
void DropFirst(BpMessageQueue* q) {
  while (q->first) {
    BpQueueEntry* entry = q->first;
    // Only an 'L' packet ends a message, and a zero-length entry counts as a middle piece. For a
    // queue M, M, L, M, this frees the first three entries and leaves the trailing M.
    bool last = entry->length > 0 && entry->buffer[0] == 'L';
    q->first = entry->next;
    if (!q->first) q->last = nullptr;
    BpPutBuffer(q->engine, entry->buffer);
    S().memFree(entry);
    if (last) break;
  }
  // The count only falls while it is positive, so dropping a partial message when no message is
  // complete leaves it at zero.
  if (q->complete) q->complete--;
}

// Buffers go back to the engine before the queue itself is freed. Both pointers are nulled so
// later calls on the session see no link.
void FreeLink(BpLinkSession* s) {
  if (s->queue) {
    BpQueueFree(s->queue);
    BpQueueDestroy(s->queue);
    s->queue = nullptr;
  }
  BpDestroy(s->engine);
  s->engine = nullptr;
}

bool Aborted(BpLinkSession* s) { return s->pollAbort && s->pollAbort(s); }

void Restart(BpLinkSession* s) {
  BpRestart(s->engine);
  // BpRestart alone does not set the retry limit, so it is set again to 5 after every restart. The
  // queue reset also turns on kOptFullDuplex.
  s->engine->retryLimit = 5;
  BpQueueReset(s->queue);
}

}  // namespace

BpMessageQueue* BpQueueCreate(BpEngine* engine) {
  auto* q = static_cast<BpMessageQueue*>(S().memAlloc(sizeof(BpMessageQueue)));
  if (q) q->engine = engine;
  return q;
}

void BpQueueDestroy(BpMessageQueue* q) {
  if (q) S().memFree(q);
}

// Returns false when the port reports a lost line, when acknowledgement timeouts exceed
// retryLimit, on kBpErrLost, or when the window sets the stop flag. A read that finds no character
// is not a failure.
bool BpQueuePump(BpMessageQueue* q, int waitSeconds) {
  BpEngine* e = q->engine;
  int c = WaitChar(e->port, waitSeconds);
  if (c != kBpNoChar) {
    BpQueueFeed(q, c);
  } else if (PortError(e->port) == kPortErrLost) {
    e->error = kBpErrNotResponding;
    return false;
  }
  BpCheckAckTimer(e);
  // A peer that lets the deadline pass again and again is gone; stop
  // instead of asking for ever.
  if (e->ackTimeouts > e->retryLimit || e->error == kBpErrLost) return false;
  int32_t stop = 0;
  // The notice carries the address of a stop flag. The window may set it to nonzero to end the
  // pumping.
  BpNotify(e->window, 1037, reinterpret_cast<intptr_t>(&stop));
  return stop == 0;
}

extern "C" {

int BP_CALL BpQueueReset(BpMessageQueue* q) {
  if (!q) return 0;
  while (q->first) DropFirst(q);
  q->complete = 0;
  if (q->engine) q->engine->options |= kOptFullDuplex;
  return 1;
}

int BP_CALL BpQueueFree(BpMessageQueue* q) {
  if (!q) return 0;
  while (q->first) {
    BpQueueEntry* entry = q->first;
    q->first = entry->next;
    BpPutBuffer(q->engine, entry->buffer);
    S().memFree(entry);
  }
  q->last = nullptr;
  q->complete = 0;
  // Reports 1 only when the engine exists and has no packets awaiting acknowledgement.
  return q->engine && q->engine->outstanding == 0;
}

int BP_CALL BpQueueFeed(BpMessageQueue* q, int c) {
  if (!q || !q->engine) return 0;
  BpEngine* e = q->engine;
  int complete = 0;
  if (BpFeed(e, c)) {
    uint16_t length = 0;
    uint8_t* packet = nullptr;
    // The second argument 1 takes the packet with acknowledgement.
    if (BpTakePacket(e, 1, &length, &packet) && packet) {
      // The type is the first byte. An empty packet gets -1 and takes the default path as an
      // unexpected type.
      int type = length ? packet[0] : -1;
      switch (type) {
        case '+':
          BpNegotiate(e, packet, length);
          BpPutBuffer(e, packet);
          break;
        case 'F':
          BpNotify(e->window, 1025, 0);
          BpPutBuffer(e, packet);
          break;
        case 'L':
          Append(q, packet, length);
          // The count saturates at 255 instead of wrapping, while further 'L' packets are still
          // queued.
          if (q->complete < 255) q->complete++;
          complete = 1;
          break;
        case 'M': Append(q, packet, length); break;
        default:
          BpPutBuffer(e, packet);
          BpNotify(e->window, 1025, 0);
          // kBpErrUnexpectedType is set only long enough to send the 'E' failure packet with its
          // text. It is then replaced by kBpErrProtocol.
          e->error = kBpErrUnexpectedType;
          BpSendFailure(e, 'E', BpErrorString(kBpErrUnexpectedType));
          e->error = kBpErrProtocol;
          break;
      }
    }
  }
  BpPing(e->window, e->port);
  return complete;
}

int BP_CALL BpQueueSend(BpMessageQueue* q, const uint8_t* bytes, unsigned length) {
  if (!q || !q->engine || (length && !bytes)) return 0;
  BpEngine* e = q->engine;
  uint8_t packet[kBpMaxPacketSize];
  unsigned offset = 0;
  do {
    // Every packet carries one type byte, and the size is clamped to at least 2 so each piece
    // holds one data byte or more. With packetSize 129, 300 bytes go as M(128), M(128), L(44);
    // because of the do-while, a zero-length message still goes out as a single empty 'L'.
    unsigned piece = std::max<unsigned>(e->packetSize, 2) - 1;
    unsigned n = std::min(piece, length - offset);
    packet[0] = offset + n < length ? 'M' : 'L';
    if (n) std::memcpy(packet + 1, bytes + offset, n);
    for (;;) {
      if (BpSendPacket(e, packet, n + 1)) {
        // A zero-wait pump after each packet handles replies already waiting. A failed pump
        // abandons the rest of the message.
        if (!BpQueuePump(q, 0)) return 0;
        break;
      }
      // A full window and a wait for an ENQ's answer both clear as the
      // peer acknowledges; anything else ends the send.
      if (e->error != kBpErrSendFull && !(e->options & kOptWaitAfterEnq)) return 0;
      if (e->error == kBpErrLost) return 0;
      // Waits up to 2 seconds for a character, such as an acknowledgement that frees the window,
      // and then retries the same packet.
      if (!BpQueuePump(q, 2)) return 0;
    }
    offset += n;
  } while (offset < length);
  return 1;
}

int BP_CALL BpQueueCount(BpMessageQueue* q) { return q ? q->complete : 0; }

int BP_CALL BpQueueFirstLength(BpMessageQueue* q) {
  if (!q || !q->complete) return 0;
  int total = 0;
  for (BpQueueEntry* entry = q->first; entry; entry = entry->next) {
    // Stored lengths include the type byte. For an M of 129 and an L of 45, the result is 128 + 44
    // = 172.
    if (entry->length) total += entry->length - 1;
    if (entry->length && entry->buffer[0] == 'L') break;
  }
  return total;
}

// Copies at most size bytes of the first complete message. A message longer
// than the buffer stays queued and its full length is returned, so the caller
// sees that it did not fit instead of losing the tail.
long BP_CALL BpQueueTake(BpMessageQueue* q, uint8_t* buffer, unsigned size) {
  if (!q || !q->complete) return -1;
  long total = BpQueueFirstLength(q);
  long copied = 0;
  // Copying stops at size bytes, while total still counts the whole message.
  for (BpQueueEntry* entry = q->first; entry && copied < long(size); entry = entry->next) {
    long n = entry->length ? entry->length - 1 : 0;
    n = std::min<long>(n, long(size) - copied);
    if (n > 0 && buffer) std::memcpy(buffer + copied, entry->buffer + 1, size_t(n));
    copied += n;
    if (entry->length && entry->buffer[0] == 'L') break;
  }
  // The message leaves the queue only when it fit whole. A partial copy leaves it in place for the
  // caller to handle.
  if (total <= long(size)) DropFirst(q);
  return total;
}

int BP_CALL QvxBpStart(BpLinkSession* s) {
  if (!s) return 0;
  s->transportVersion = 1;
  // The error is preset so that the early allocation failures report kQvxErrMemory.
  s->error = kQvxErrMemory;
  if (!s->engine) {
    s->engine = BpCreate();
    if (!s->engine) return 0;
    // The block size is applied only to a newly created engine. An engine already on the session
    // goes through BpRelease instead.
    if (s->blockSize) BpSetPacketSize(s->engine, s->blockSize);
  } else {
    BpRelease(s->engine);
  }
  s->queue = BpQueueCreate(s->engine);
  if (!s->queue) {
    FreeLink(s);
    return 0;
  }
  // perChar is the silence allowed between characters, in milliseconds.
  uint32_t perChar = uint32_t(s->timeoutSeconds) * 1000;

  // The host opens with ENQ.
  uint32_t deadline = BpDeadline(perChar);
  for (;;) {
    int c = GetChar(s->port);
    if (c != kBpNoChar) {
      // The high bit is masked off before the comparison. Any other character re-arms the
      // per-character deadline, so steady noise keeps the wait going.
      if ((c & 0x7F) == ENQ) break;
      deadline = BpDeadline(perChar);
      continue;
    }
    if (BpPassed(deadline)) {
      s->error = kQvxErrTimeout;
      FreeLink(s);
      return 0;
    }
    if (Aborted(s)) {
      s->error = kQvxErrAbort;
      FreeLink(s);
      return 0;
    }
    BpPing(s->window, s->port);
  }

  // The engine is bound to the window and port only after the host's ENQ has arrived.
  BpInit(s->engine, s->window, 1, s->port);
  s->engine->retryLimit = 5;
  Restart(s);

  // The overall handshake limit is the session timeout capped at 60 seconds. For example, 90 gives
  // 60000 ms and 20 gives 20000 ms.
  uint32_t overall = BpDeadline(std::min<uint32_t>(s->timeoutSeconds, 60) * 1000);
  deadline = BpDeadline(perChar);
  for (;;) {
    // The handshake succeeds only once the engine has set kOptSeparateSeq while processing the
    // host's packets.
    if (s->engine->options & kOptSeparateSeq) {
      s->error = 0;
      return 1;
    }
    if (BpPassed(overall)) break;
    int c = GetChar(s->port);
    if (c == kBpNoChar) {
      if (BpPassed(deadline)) break;
      if (Aborted(s)) {
        s->error = kQvxErrAbort;
        break;
      }
      BpPing(s->window, s->port);
      continue;
    }
    deadline = BpDeadline(perChar);
    if (c == ENQ) {
      // The host did not hear our answer and starts over: so do we, or its
      // repeated "+" packet would look like a duplicate.
      Restart(s);
      continue;
    }
    BpQueueFeed(s->queue, c);
    // Any engine error ends the handshake. Every way out of this loop except the success return
    // frees the link.
    if (s->engine->error || !s->queue) break;
  }
  FreeLink(s);
  return 0;
}

int BP_CALL QvxBpSend(BpLinkSession* s, const uint8_t* bytes, unsigned length) {
  if (!s) return kQvxErrTimeout;
  // Every send failure is reported as kQvxErrTimeout, both on the session and as the return value.
  if (!s->queue || !BpQueueSend(s->queue, bytes, length)) {
    s->error = kQvxErrTimeout;
    return kQvxErrTimeout;
  }
  return 0;
}

long BP_CALL QvxBpReceive(BpLinkSession* s, uint8_t* buffer, unsigned size, int waitSeconds) {
  if (!s) return -1;
  if (!s->queue) {
    s->error = kQvxErrTransport;
    return -1;
  }
  // A negative wait is clamped to zero, so one empty read with no port error already ends in a
  // timeout.
  uint32_t deadline = BpDeadline(uint32_t(std::max(waitSeconds, 0)) * 1000);
  while (BpQueueCount(s->queue) == 0) {
    int c = GetChar(s->port);
    if (c != kBpNoChar) {
      BpQueueFeed(s->queue, c);
    } else {
      if (PortError(s->port)) {
        s->error = kQvxErrTransport;
        return -1;
      }
      if (BpPassed(deadline)) {
        s->error = kQvxErrTimeout;
        return -1;
      }
      if (Aborted(s)) return -1;
      // Only while linkState is 2 can the port's client poll end the wait, and it is reported as a
      // timeout.
      if (s->linkState == 2 && S().port.pollClient(s->port)) {
        s->error = kQvxErrTimeout;
        return -1;
      }
      if (s->idle) s->idle(s);
    }
    // The acknowledgement timer runs on every pass, whether or not a character came, so resends
    // and ENQs still go out while waiting.
    BpCheckAckTimer(s->engine);
    if (!s->queue) {
      s->error = kQvxErrTransport;
      return -1;
    }
  }
  if (Aborted(s)) return -1;
  long n = BpQueueTake(s->queue, buffer, size);
  if (n < 0) {
    s->error = kQvxErrTransport;
    return -1;
  }
  // A message larger than the buffer was left queued by BpQueueTake. It is dropped here so the
  // next receive does not return it again, and the call reports an overflow.
  if (n > long(size)) {  // longer than any packet the link can hold
    DropFirst(s->queue);
    s->error = kQvxErrOverflow;
    return -1;
  }
  return n;
}

void BP_CALL QvxBpClose(BpLinkSession* s) {
  if (!s) return;
  if (s->queue && s->engine) {
    uint32_t deadline = BpDeadline(uint32_t(s->timeoutSeconds) * 1000);
    // Waits until every outstanding packet is acknowledged, the session timeout passes, or a
    // one-second pump fails, and then frees the link either way.
    while (s->engine->outstanding && !BpPassed(deadline) && BpQueuePump(s->queue, 1)) {}
  }
  FreeLink(s);
}

void BP_CALL QvxBpSetVersion(BpLinkSession* s) {
  if (s) s->transportVersion = 1;
}

void BP_CALL QvxBpSetWindow(BpLinkSession* s, void* window, int alsoEngine) {
  if (!s) return;
  s->window = window;
  // The engine's window changes only when alsoEngine is nonzero and an engine exists.
  if (alsoEngine && s->engine) BpSetWindow(s->engine, window, 1);
}

char* BP_CALL QvxBpErrorText(BpLinkSession* s) { return s ? BpErrorText(s->engine) : nullptr; }

}  // extern "C"
