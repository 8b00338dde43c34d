// Host-initiated file transfer and plain receive over a B-protocol engine.
#include "commkit/bp/bp_transfer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "commkit/bp/bp_check.h"
#include "core/text1252.h"

namespace {

// Short form for the system currently in force, fetched again at each use.
const BpSystem& S() { return BpSys(); }

// A null port behaves like a silent line.
int WaitChar(void* port, int seconds) {
  return port ? S().port.waitChar(port, seconds) : kBpNoChar;
}
// With no port there is no error to report, so a silent read gives -1, never -2.
int PortError(void* port) { return port ? S().port.getError(port) : 0; }

// The client answers by writing into the word that lParam points to; the notice's own return value
// is ignored, and a client that writes nothing leaves 0.
intptr_t AskWord(void* window, unsigned code) {
  int32_t word = 0;
  BpNotify(window, code, reinterpret_cast<intptr_t>(&word));
  return word;
}

// Reads the next packet, waiting up to `seconds` for each character.
// 0 for a packet, -1 for a silent line, -2 for a lost connection.
int ReadPacketRaw(BpEngine* e, int seconds, int ack, uint16_t* length, uint8_t** packet) {
  // Packets already in the ring are taken before more characters are read. Each character restarts
  // the wait, so a line that trickles in can keep this loop going past `seconds` in total.
  for (;;) {
    if (e->ringReady) {
      BpTakePacket(e, ack, length, packet);
      return 0;
    }
    int c = WaitChar(e->port, seconds);
    // Only the port's lost-connection error turns silence into -2.
    if (c == kBpNoChar) return PortError(e->port) == kPortErrLost ? -2 : -1;
    BpFeed(e, c);
    BpCheckAckTimer(e);
  }
}

void CloseFile(BpTransfer* t) {
  if (t->file >= 0) S().file.close(t->file);
  t->file = -1;
}

// The reason goes to the client with notice 1027 and, as a letter, to the
// host; the engine itself is left with 1028 (the transfer failed) and the
// transfer's status with the letter.
void Fail(BpTransfer* t, uint16_t error, char letter) {
  BpEngine* e = t->engine;
  e->error = error;
  const char* text = BpErrorString(error);
  BpNotify(t->window, 1027, reinterpret_cast<intptr_t>(text));
  if (letter) BpSendFailure(e, letter, text);
  // BpSendFailure still sees the specific error; only afterwards is it replaced with 1028.
  e->error = kBpErrProtocol;
  // Example: letter 'C' stores 67, while a call without a letter stores the error number itself.
  t->status = letter ? uint16_t(uint8_t(letter)) : error;
  CloseFile(t);
}

bool ReadFailed(BpTransfer* t, int result) {
  if (result == 0) return false;
  BpEngine* e = t->engine;
  // The file is not closed here; Download closes it itself after this returns true.
  t->status = kBpErrNotResponding;
  BpNotify(t->window, 1027, reinterpret_cast<intptr_t>(BpErrorString(kBpErrNotResponding)));
  e->error = result == -2 ? kBpErrLost : kBpErrTimeout;
  return true;
}

// Read and write hooks: the client may do the file access itself.
int FileHook(BpTransfer* t, unsigned code, uint8_t* buffer, unsigned count) {
  // The count is preset to count + 65536. A client that does the access replaces it with its own
  // result, so a value still above 65535 means the client did nothing and stdio does the work.
  // Example: 1024 becomes 66560, which is left untouched, so the file is read directly.
  BpFileHook hook{buffer, t->file, int32_t(count + 65536), t->engine};
  BpNotify(t->window, code, reinterpret_cast<intptr_t>(&hook));
  if (hook.count > 65535) {
    if (t->file < 0) return -1;
    return code == 1039 ? S().file.read(t->file, buffer, count) : S().file.write(t->file, buffer, count);
  }
  return hook.count;
}

// The direction values come from the callers: 0 for a fresh download, 1 for an upload, 4 while
// checking an existing file for a resume, and 2 once that resume goes on.
void TypeNotices(BpTransfer* t, bool binary, int direction) {
  BpNotify(t->window, 1032, binary ? 1 : 0);
  BpNotify(t->window, 1033, direction);
  BpNotify(t->window, 1034, t->engine->method);
}

// Waits until every sent packet is acknowledged.
bool DrainAcks(BpEngine* e, int seconds) {
  // There is no overall deadline, because every character restarts the wait. A false result leaves
  // packets still outstanding.
  while (e->outstanding) {
    int c = WaitChar(e->port, seconds);
    if (c == kBpNoChar) return false;
    BpFeed(e, c);
    BpCheckAckTimer(e);
  }
  return true;
}

// The name the host gave, unless the client replaced it: kept inside the
// download directory.
void FinalName(BpTransfer* t, const char* hostName) {
  // A name the client changed is used as it stands, with only its termination enforced; the host's
  // own name goes through BpSafeHostName.
  if (std::strncmp(t->name, hostName, kBpNameSize) != 0) {
    t->name[kBpNameSize - 1] = 0;
    return;
  }
  BpSafeHostName(hostName, t->name, kBpNameSize);
}

bool Resume(BpTransfer* t, bool binary) {
  BpEngine* e = t->engine;
  TypeNotices(t, binary, 4);
  // The check starts at the method's initial value and runs over the whole existing file, piece by
  // piece.
  e->sendCheck = BpCheckInitial(e->method);
  uint16_t reg = e->sendCheck;
  long total = 0;
  uint8_t block[kBpMaxPacketSize];
  // One byte of each data packet is its type, so a piece is packetSize - 1 bytes; the max with 2
  // keeps it at least 1. Example: 1025 gives 1024.
  unsigned piece = std::max<unsigned>(e->packetSize, 2) - 1;
  uint32_t keepAlive = BpDeadline(3000);
  for (;;) {
    int n = FileHook(t, 1039, block, piece);
    if (n < 0) {
      Fail(t, kBpErrFile, 'I');
      return false;
    }
    if (n == 0) break;
    // A hook that claims more than was asked is held to the piece size.
    n = std::min<int>(n, int(piece));
    reg = BpCheckBlock(e->method, reg, block, size_t(n));
    total += n;
    if (AskWord(t->window, 1024)) {
      Fail(t, kBpErrCancelled, 'A');
      return false;
    }
    BpNotify(t->window, 1030, n);
    if (BpPassed(keepAlive)) {  // a long check must not let the host time out
      BpSendWait(e);
      BpPing(t->window, t->port);
      keepAlive = BpDeadline(3000);
    }
  }
  e->sendCheck = reg;
  char text[48];
  // The total length and the check register, in decimal. Example: 2048 bytes with register 4660
  // send "Tr2048 4660".
  std::snprintf(text, sizeof text, "Tr%ld %u", total, unsigned(reg));
  if (!BpSendPacket(e, reinterpret_cast<const uint8_t*>(text), unsigned(std::strlen(text))) || !DrainAcks(e, 15)) {
    Fail(t, kBpErrResume, 0);
    return false;
  }
  // Later data is appended after the bytes already checked; the result of the seek is not tested.
  S().file.seekEnd(t->file);
  TypeNotices(t, binary, 2);
  return true;
}

// After the 'A' failure, the loop reads until a fed character leaves the engine Idle, or until 15
// seconds pass without a character.
void CancelDownload(BpTransfer* t) {
  Fail(t, kBpErrCancelled, 'A');
  BpEngine* e = t->engine;
  for (;;) {
    int c = WaitChar(e->port, 15);
    if (c == kBpNoChar) return;
    if (BpFeed(e, c) && e->state == BpState::Idle) return;
  }
}

int Download(BpTransfer* t, bool binary, const char* hostName) {
  BpEngine* e = t->engine;
  // The name buffer, asking = 1, and answer 0. Notice 1028 with asking set lets the client replace
  // the name; asking 0 later reports the final one.
  BpNameQuery query{t->name, 1, 0, t};
  BpNotify(t->window, 1028, reinterpret_cast<intptr_t>(&query));
  FinalName(t, hostName);
  bool resume = false;
  if (!t->name[0]) {
    Fail(t, kBpErrFile, 'C');
    return 0;
  }
  if (S().file.exists(t->name)) {
    query.answer = 0;
    // The resume level picks notice 1035 or 1036. Answer 2 cancels, and answer 1 resumes only at
    // level 2; any other case creates the file anew.
    BpNotify(t->window, e->resumeLevel == 2 ? 1035 : 1036, reinterpret_cast<intptr_t>(&query));
    t->name[kBpNameSize - 1] = 0;
    if (query.answer == 2) {
      Fail(t, kBpErrCancelled, 'C');
      return 0;
    }
    resume = query.answer == 1 && e->resumeLevel == 2;
  }
  t->file = resume ? S().file.open(t->name, 3) : S().file.create(t->name);
  if (t->file < 0) {
    Fail(t, kBpErrFile, 'C');
    return 0;
  }
  query.asking = 0;
  BpNotify(t->window, 1028, reinterpret_cast<intptr_t>(&query));
  t->name[kBpNameSize - 1] = 0;

  if (resume) {
    if (!Resume(t, binary)) return 0;
  } else {
    // Only a fresh download sends this acknowledgement of the request, which BpTransferRun held
    // back; a resume answers with the Tr packet instead.
    const uint8_t ack[2] = {DLE, uint8_t('0' + e->recvSeq)};
    BpSendSignal(e, ack, 2);
    TypeNotices(t, binary, 0);
  }

  for (;;) {
    if (AskWord(t->window, 1024)) {
      CancelDownload(t);
      return 0;
    }
    uint16_t length = 0;
    uint8_t* packet = nullptr;
    if (ReadFailed(t, ReadPacketRaw(e, 15, 1, &length, &packet))) {
      CloseFile(t);
      return 0;
    }
    // An empty packet gets type -1 and ends in the bad-type branch.
    int type = length ? packet[0] : -1;
    int sub = length > 1 ? packet[1] : -1;
    int result = -1;  // -1: go on
    if (type == 'F') {
      Fail(t, kBpErrProtocol, 0);
      result = 0;
    } else if (type == 'N') {
      unsigned n = length - 1u;
      int written = n ? FileHook(t, 1040, packet + 1, n) : 0;
      // A short write, or -1 from the hook, fails with 'I'.
      if (written < int(n)) {
        Fail(t, kBpErrFile, 'I');
        result = 0;
      } else {
        BpNotify(t->window, 1030, intptr_t(n));
      }
    } else if (type == 'T' && sub == 'C') {
      CloseFile(t);
      result = 1;
    } else if (type == 'T' && sub == 'I') {
      // A text from the fourth byte, then the size in decimal digits.
      unsigned i = 3;
      while (i < length && packet[i]) ++i;
      // Steps over the zero that ends the text; the size digits start after it.
      ++i;
      long long size = 0;
      for (int digits = 0; i < length && digits < 19 && std::isdigit(packet[i]); ++i, ++digits)
        size = size * 10 + (packet[i] - '0');
      BpNotify(t->window, 1029, intptr_t(size));
    } else if (type == 'T' && sub == 'f') {
      // The host asks for a restart, so the file is deleted, created empty, and the fresh-download
      // notices are sent again.
      CloseFile(t);
      S().file.remove(t->name);
      t->file = S().file.create(t->name);
      if (t->file < 0) {
        Fail(t, kBpErrFile, 'C');
        result = 0;
      } else {
        TypeNotices(t, binary, 0);
      }
    } else {
      Fail(t, kBpErrBadType, 'N');
      result = 0;
    }
    // Every packet goes back to the engine, whatever its type, before the loop either returns or
    // reads on.
    BpPutBuffer(e, packet);
    if (result >= 0) return result;
  }
}

// Sends one packet, taking in the host's acknowledgements meanwhile. A
// failure packet from the host ends the upload.
bool UploadSend(BpTransfer* t, const uint8_t* bytes, unsigned length) {
  BpEngine* e = t->engine;
  for (;;) {
    // At most one received packet is taken on each pass; any packet other than a failure is simply
    // released.
    if (e->ringReady) {
      uint16_t n = 0;
      uint8_t* packet = nullptr;
      BpTakePacket(e, 1, &n, &packet);
      if (n && packet[0] == 'F') {
        t->status = kBpErrHostAborted;
        t->failCode = n > 1 ? packet[1] : 0;
        // Any earlier failure text is released before the new one replaces it.
        S().memFree(t->failText);
        t->failText = BpFailureText(e, 0, n, packet);
        BpPutBuffer(e, packet);
        return false;
      }
      BpPutBuffer(e, packet);
    }
    if (BpSendPacket(e, bytes, length)) return true;
    // The host refusing the same window past the retry limit ends the
    // upload; a full window would otherwise hide it and be offered for ever.
    if (e->enqRetries > e->retryLimit || (e->error != kBpErrSendFull && !(e->options & kOptWaitAfterEnq))) {
      e->error = kBpErrProtocol;
      return false;
    }
    // Waiting for a character lets the host's acknowledgements free the window; 15 seconds of
    // silence ends the upload.
    int c = WaitChar(e->port, 15);
    if (c == kBpNoChar) {
      e->error = kBpErrProtocol;
      return false;
    }
    BpFeed(e, c);
    BpCheckAckTimer(e);
  }
}

int Upload(BpTransfer* t, bool binary, const char* hostName) {
  BpEngine* e = t->engine;
  TypeNotices(t, binary, 1);
  BpNameQuery query{t->name, 1, 1, t};
  BpNotify(t->window, 1028, reinterpret_cast<intptr_t>(&query));
  FinalName(t, hostName);
  query.asking = 0;
  BpNotify(t->window, 1028, reinterpret_cast<intptr_t>(&query));
  t->name[kBpNameSize - 1] = 0;
  t->file = S().file.open(t->name, 2);
  if (t->file < 0) {
    Fail(t, kBpErrFile, 'M');
    return 0;
  }
  // The notice carries -1 when the size cannot be found.
  BpNotify(t->window, 1029, intptr_t(S().file.size(t->file)));
  // Acknowledges the request packet that BpTransferRun left unacknowledged.
  const uint8_t ack[2] = {DLE, uint8_t('0' + e->recvSeq)};
  BpSendSignal(e, ack, 2);

  uint8_t packet[kBpMaxPacketSize];
  unsigned piece = std::max<unsigned>(e->packetSize, 2) - 1;
  for (;;) {
    packet[0] = 'N';
    int n = FileHook(t, 1039, packet + 1, piece);
    if (n < 0) {
      Fail(t, kBpErrFile, 'I');
      return 0;
    }
    // Zero bytes read means end of file, and the upload moves on to the closing packet.
    if (n < 1) break;
    n = std::min<int>(n, int(piece));
    if (!UploadSend(t, packet, unsigned(n) + 1)) {
      // After a host abort, the status set in UploadSend stands. Otherwise the failure is reported
      // without a letter; the second close then finds nothing left to close.
      if (t->status != kBpErrHostAborted) Fail(t, kBpErrProtocol, 0);
      CloseFile(t);
      return 0;
    }
    if (AskWord(t->window, 1024)) {
      Fail(t, kBpErrCancelled, 'A');
      return 0;
    }
    BpNotify(t->window, 1031, n);
  }
  CloseFile(t);
  const uint8_t done[2] = {'T', 'C'};
  if (!UploadSend(t, done, 2)) {
    e->error = kBpErrProtocol;
    BpNotify(t->window, 1027, reinterpret_cast<intptr_t>(BpErrorString(kBpErrProtocol)));
    return 0;
  }
  // Success needs every packet acknowledged, with each character arriving within 15 seconds.
  return DrainAcks(e, 15) ? 1 : 0;
}

// Compares the upper-cased part before the first dot or blank, up to 15 characters. Examples:
// "con.txt" gives "CON", which matches; "COM1" matches; "COM10" has n = 5 and does not.
bool IsDeviceName(const char* name) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
  char base[16] = {};
  size_t n = 0;
  while (name[n] && name[n] != '.' && name[n] != ' ' && n < sizeof base - 1) {
    base[n] = UpperChar1252(name[n]);
    ++n;
  }
  if (name[n] && name[n] != '.' && name[n] != ' ') return false;  // longer than any device
  for (const char* d : kDevices)
    if (std::strcmp(base, d) == 0) return true;
  if (n == 4 && (std::strncmp(base, "COM", 3) == 0 || std::strncmp(base, "LPT", 3) == 0) && base[3] >= '0' &&
      base[3] <= '9')
    return true;
  return false;
}

}  // namespace

// Keeps only the part after the last '/', '\\' or ':', puts '_' in front of a device name, and
// turns control characters and <>"|?* into '_'. Example: "a:\\dir\\nul.txt" becomes "_nul.txt". A
// buffer smaller than 3 gets an empty string.
void BpSafeHostName(const char* hostName, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  out[0] = 0;
  if (outSize < 3) return;
  const char* leaf = hostName ? hostName : "";
  for (const char* p = leaf; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') leaf = p + 1;
  size_t n = 0;
  if (IsDeviceName(leaf)) out[n++] = '_';
  for (const char* p = leaf; *p && n < outSize - 1; ++p) {
    uint8_t c = uint8_t(*p);
    bool bad = c < 32 || c == 127 || std::strchr("<>\"|?*", c);
    out[n++] = bad ? '_' : char(c);
  }
  // Trailing dots and blanks vanish on Windows; a name of dots alone is a directory.
  while (n > 0 && (out[n - 1] == '.' || out[n - 1] == ' ')) --n;
  // A name that is empty, or was only dots and blanks, becomes "_".
  if (n == 0) out[n++] = '_';
  out[n] = 0;
}

extern "C" {

BpTransfer* BP_CALL BpTransferCreate(void* window, int extendedAllowed, void* port) {
  // memAlloc zero-fills the block, so status, name and failText start out as 0 and null.
  auto* t = static_cast<BpTransfer*>(S().memAlloc(sizeof(BpTransfer)));
  if (!t) return nullptr;
  t->engine = BpCreate();
  if (!t->engine || !BpInit(t->engine, window, extendedAllowed, port)) {
    BpDestroy(t->engine);
    S().memFree(t);
    return nullptr;
  }
  t->file = -1;
  t->window = window;
  t->port = port;
  return t;
}

void BP_CALL BpTransferFree(BpTransfer* t) {
  if (!t) return;
  CloseFile(t);
  BpDestroy(t->engine);
  S().memFree(t->failText);
  S().memFree(t->name);
  S().memFree(t);
}

BpEngine* BP_CALL BpTransferEngine(BpTransfer* t) { return t ? t->engine : nullptr; }

int BP_CALL BpTransferReadPacket(BpTransfer* t, uint16_t* length, uint8_t** packet) {
  if (!t) return 0;
  // Returns 1 for a packet, which is acknowledged, and 0 for silence or a lost line.
  return !ReadFailed(t, ReadPacketRaw(t->engine, 15, 1, length, packet));
}

// Only a '+' negotiation whose packets were all acknowledged sets kBpFinished.
int BP_CALL BpTransferDone(BpTransfer* t) { return t && t->status == kBpFinished; }

int BP_CALL BpTransferRun(BpTransfer* t) {
  if (!t) return 0;
  BpEngine* e = t->engine;
  e->options &= uint16_t(~kOptFullDuplex);
  e->error = 0;
  t->status = 0;
  t->file = -1;
  S().memFree(t->name);
  // A fresh name buffer is allocated for each run and freed again before the run returns.
  t->name = static_cast<char*>(S().memAlloc(kBpNameSize));
  if (!t->name) {
    e->error = kBpErrMemory;
    return 0;
  }
  // Feeding DLE 'B' puts the engine in PacketStart, as if the host's packet header had arrived, so
  // the rest of the request is read from the port.
  BpFeed(e, DLE);
  BpFeed(e, 'B');
  uint16_t length = 0;
  uint8_t* packet = nullptr;
  // Not acknowledged yet: the answer to a download request depends on
  // whether it resumes.
  if (ReadFailed(t, ReadPacketRaw(e, 15, 0, &length, &packet))) return 0;
  int result = 0;
  int type = length ? packet[0] : -1;
  if (type == 'T') {
    int direction = length > 1 ? packet[1] : 0;
    int kind = length > 2 ? packet[2] : 0;
    if (direction != 'D' && direction != 'U') {
      Fail(t, kBpErrBadDirection, 'N');
    } else if (kind != 'A' && kind != 'B') {
      Fail(t, kBpErrBadTransferType, 'N');
    } else {
      char hostName[kBpNameSize] = {};
      // The host name runs from the fourth byte on, capped at kBpNameSize - 1. Example: a packet
      // of length 3 gives an empty name.
      unsigned n = std::min<unsigned>(length > 3 ? length - 3u : 0u, kBpNameSize - 1);
      std::memcpy(hostName, packet + 3, n);
      hostName[n] = 0;
      // Seeding t->name with the host's name lets FinalName tell whether the client changed it.
      std::memcpy(t->name, hostName, kBpNameSize);
      BpPutBuffer(e, packet);
      // Nulling the pointer keeps the shared release after the branch from handing the same buffer
      // back twice.
      packet = nullptr;
      result = direction == 'U' ? Upload(t, kind == 'B', hostName) : Download(t, kind == 'B', hostName);
    }
    BpPutBuffer(e, packet);
    CloseFile(t);
    // Ready for the next request: the re-init clears the engine's error as a
    // reset does; the reason went out with notice 1027 and stays in the status.
    BpInit(e, t->window, 1, t->port);
  } else if (type == '+') {
    const uint8_t ack[2] = {DLE, uint8_t('0' + e->recvSeq)};
    BpSendSignal(e, ack, 2);
    BpNegotiate(e, packet, length);
    BpPutBuffer(e, packet);
    // The run counts as finished only once the negotiation's packets are all acknowledged.
    if (DrainAcks(e, 15)) {
      t->status = kBpFinished;
      result = 1;
    }
  } else {
    BpPutBuffer(e, packet);
    Fail(t, kBpErrBadType, 'N');
  }
  S().memFree(t->name);
  t->name = nullptr;
  return result;
}

BpReceiver* BP_CALL BpReceiverCreate(void* window, int extendedAllowed, void* port) {
  auto* r = static_cast<BpReceiver*>(S().memAlloc(sizeof(BpReceiver)));
  if (!r) return nullptr;
  r->engine = BpCreate();
  if (!r->engine || !BpInit(r->engine, window, extendedAllowed, port)) {
    BpDestroy(r->engine);
    S().memFree(r);
    return nullptr;
  }
  r->window = window;
  r->port = port;
  return r;
}

void BP_CALL BpReceiverFree(BpReceiver* r) {
  if (!r) return;
  // Returns a packet left from the last run before the engine goes.
  if (r->engine) BpPutBuffer(r->engine, r->packet);
  BpDestroy(r->engine);
  S().memFree(r);
}

int BP_CALL BpReceiverRun(BpReceiver* r) {
  if (!r) return 0;
  BpEngine* e = r->engine;
  // Ten seconds for the ENQ in all: other characters do not extend the wait.
  uint32_t deadline = BpDeadline(10000);
  for (;;) {
    int32_t left = int32_t(deadline - S().ticks());
    if (left <= 0) return 5;
    // Rounds the remaining time up to whole seconds. Example: 1500 ms waits 2 seconds, and 1 ms
    // waits 1.
    int c = WaitChar(e->port, int((left + 999) / 1000));
    if (c == kBpNoChar) return 5;
    // The mask accepts an ENQ with the top bit set; 0x85 counts as ENQ.
    if ((c & 0x7F) == ENQ) break;
  }
  // Set before answering, so BpAnswerEnq gives the extended "+" "+" form.
  e->options |= kOptExtended;
  BpAnswerEnq(e);
  for (;;) {
    // The previous packet is released at the top of each pass, so the r->data the client saw stays
    // valid only until the next packet is read.
    BpPutBuffer(e, r->packet);
    r->packet = nullptr;
    r->data = nullptr;
    r->length = 0;
    uint16_t length = 0;
    int got = ReadPacketRaw(e, 10, 1, &length, &r->packet);
    if (got < 0) {
      r->status = got == -1 ? kBpErrTimeout : kBpErrLost;
      return 0;
    }
    uint8_t* p = r->packet;
    if (length == 0) {
      // An empty packet ends the run with status 3.
      r->status = 3;
      return 0;
    }
    if (p[0] == '+') {
      BpNegotiate(e, p, length);
      continue;
    }
    // The data after the type byte goes to the client with notice 1038. A cancel through 1024
    // gives status 4, and a zero answer to 1038 gives status 6; both send an 'A' failure.
    if (p[0] == 'L' || p[0] == 'M' || p[0] == 'N') {
      if (AskWord(r->window, 1024)) {
        e->error = kBpErrCancelled;
        BpSendFailure(e, 'A', BpErrorString(kBpErrCancelled));
        r->status = 4;
        return 0;
      }
      r->data = p + 1;
      r->length = uint16_t(length - 1);
      if (!BpNotify(r->window, 1038, reinterpret_cast<intptr_t>(r))) {
        BpSendFailure(e, 'A', BpErrorString(kBpErrCancelled));
        r->status = 6;
        return 0;
      }
      continue;
    }
    // "TC" or 'z' ends the run successfully.
    if ((p[0] == 'T' && length > 1 && p[1] == 'C') || p[0] == 'z') {
      r->status = 0;
      return 1;
    }
    // Any other type is treated as the host's failure packet. Its text is built and then released
    // at once.
    char* text = BpFailureText(e, 0, length, p);
    S().memFree(text);
    for (;;) {  // let the host see our failure packet before giving up
      int ch = WaitChar(e->port, 10);
      if (ch == kBpNoChar || (BpFeed(e, ch) && e->state == BpState::Idle)) break;
    }
    r->status = kBpErrProtocol;
    return 0;
  }
}

}  // extern "C"
