// The cost of the QVX layer over the B-protocol message transport, both over
// one local socket to the stand-in host in the same run: 1) small
// acknowledged requests per second, 2) a 10 MB reply in 2,000-byte blocks,
// 3) class-3 function-40 requests with their list replies through the
// service table, 4) the mailbox's list of 250 and of 500 messages against
// the same round trips made raw.
// The raw figures send and take the same messages through the link's
// transport directly; the QVX figures build, send, await and read them.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "bench/bench_check.h"
#include "commkit/qvx/mailbox.h"
#include "commkit/qvx/qvx_link.h"
#include "standins/qvxhost/qvx_host.h"

namespace {

using Clock = std::chrono::steady_clock;
// Measures the QVX layer against raw B-protocol sends and receives over an AF_UNIX socket pair,
// with a QvxHost answering on its own thread. The port callbacks handed to BpSetSystem keep
// outgoing bytes in SocketEnd::out until a flush, and read incoming bytes without blocking into
// SocketEnd::in. The host thread feeds every byte it receives to QvxHost and ticks it until stop
// is set. Each figure alternates raw and QVX rounds and keeps the best time of each. The first
// wrong reply clears ok, which ends every later loop, and BenchCheck reports it at the end.
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr long kRequests = 3000;
// 5243 blocks of 2000 bytes make 10,486,000 bytes, just over 10 × 1,048,576.
constexpr long kBlocks = 5243;  // 10 MB in 2,000-byte blocks
constexpr unsigned kBlockBytes = 2000;

// One end of the socket: each side (client and host thread) has its own.
struct SocketEnd {
  // Each SocketEnd is used by one thread only, so its fields need no locking.
  int fd = -1;
  std::vector<uint8_t> out;
  uint8_t in[65536];
  // Bytes in[inRead, inFill) have been received but not yet handed out.
  size_t inFill = 0, inRead = 0;
  // Set to kPortErrLost once recv reports that the peer closed.
  int error = 0;
};
SocketEnd* End(void* port) { return static_cast<SocketEnd*>(port); }

// Only appends, so nothing reaches the socket until FlushBuffer sends the whole message in as few
// send calls as it can.
int BufferByte(void* port, uint8_t b) {
  End(port)->out.push_back(b);
  return 1;
}
int FlushBuffer(void* port) {
  SocketEnd* e = End(port);
  size_t sent = 0;
  while (sent < e->out.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
    ssize_t n = send(e->fd, e->out.data() + sent, e->out.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      // On any send error it waits up to 10 ms for room and retries the unsent remainder.
      pollfd p{e->fd, POLLOUT, 0};
      poll(&p, 1, 10);
      continue;
    }
    sent += size_t(n);
  }
  // Cleared only after every byte has gone.
  e->out.clear();
  return 1;
}
int GetChar(void* port) {
  SocketEnd* e = End(port);
  // The socket is read only once the buffer is empty. recv returns 0 when the peer closed, and -1
  // when nothing is waiting; both give kBpNoChar, but only the first records an error.
  if (e->inRead == e->inFill) {
    ssize_t n = recv(e->fd, e->in, sizeof e->in, MSG_DONTWAIT);
    if (n == 0) e->error = kPortErrLost;
    if (n <= 0) return kBpNoChar;
    e->inFill = size_t(n);
    e->inRead = 0;
  }
  return e->in[e->inRead++];
}
// Tries the buffer first, then polls up to seconds × 1000 ms and tries once more, so a timeout
// still yields kBpNoChar.
int WaitChar(void* port, int seconds) {
  int c = GetChar(port);
  if (c != kBpNoChar) return c;
  pollfd p{End(port)->fd, POLLIN, 0};
  poll(&p, 1, seconds * 1000);
  return GetChar(port);
}
int GetError(void* port) { return End(port)->error; }
uint32_t Speed(void*) { return 0; }
int Zero(void*) { return 0; }
void NoWindow(void*, void*) {}
char* NoText(void*) { return nullptr; }
intptr_t NoNotice(void*, unsigned, intptr_t) { return 0; }
// Milliseconds of the steady clock, truncated to 32 bits.
uint32_t Ticks() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}
// calloc hands out zeroed memory.
void* Alloc(size_t n) { return calloc(1, n); }
void Free(void* p) { free(p); }

constexpr const char* kListReply =
    "w:1 l:2 l:3 l:4 l:5 s:6 7 x:c0538b71 \"alpha\" \"beta\" \"gamma\" \"delta\" \"epsilon\" l:8 l:9 10";

// A message list of `count` entries (function 34) for the mailbox figures.
std::string MessageList(int count) {
  // For count 2 this gives: send * 34 0 w:2 w:1 "S" "a" w:2 "S" "a".
  std::string reply = "send * 34 0 w:" + std::to_string(count);
  for (int i = 0; i < count; ++i) reply += " w:" + std::to_string(i + 1) + " \"S\" \"a\"";
  return reply;
}

void HostThread(SocketEnd* end, std::atomic<bool>* stop) {
  QvxHost host(end);
  // Each "on" line pairs a class and function with its reply. The stream line sends kBlocks blocks
  // of kBlockBytes with function 43, which is what section 2 expects.
  std::string script = "on 5 40 send * 41 \"ok\" w:1\non 5 42 stream 5243 2000 5 43\n";
  script += std::string("on 3 40 send * 42 ") + kListReply + "\n";
  script += "on 2 32 send * 42 1 2 3 0 x:c0538b71 w:0 w:0 w:0 w:0 w:0 w:0 w:0 s:0 s:50\n";
  // Raw and mailbox rounds alternate: 250, 250, 500, 500, repeated.
  for (int round = 0; round < 3; ++round)
    for (int count : {250, 250, 500, 500}) script += "on 2 33 " + MessageList(count) + "\n";
  script +=
      "on 2 35 send * 36 w:0x0091 \"Subject line\" 1 \"Name\" \"name@host\" 1 1 l:1000 \"text\" \"plain\" 0 l:0\n";
  host.Load(script, nullptr);
  uint8_t chunk[65536];
  // The 1 ms poll lets Tick run about every millisecond even when no request is arriving.
  while (!stop->load()) {
    pollfd p{end->fd, POLLIN, 0};
    if (poll(&p, 1, 1) > 0) {
      ssize_t n = recv(end->fd, chunk, sizeof chunk, MSG_DONTWAIT);
      // The client closed its end, so the thread ends.
      if (n == 0) break;
      for (ssize_t i = 0; i < n; ++i) host.Feed(chunk[i]);
    }
    host.Tick();
  }
}

}  // namespace

int main() {
  // Value-initialised, so every member not set below is zero.
  BpSystem system{};
  system.port = BpPortOps{BufferByte, FlushBuffer, GetChar, WaitChar, GetError, Speed, Zero, Zero, NoWindow, NoText};
  system.file = BpStdioFileOps();
  system.notify = NoNotice;
  system.ticks = Ticks;
  system.memAlloc = Alloc;
  system.memFree = Free;
  // Installed before QvxCreate and QvxStart, the first calls of the session.
  BpSetSystem(system);

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 1;
  SocketEnd client, hostEnd;
  client.fd = fds[0];
  hostEnd.fd = fds[1];
  std::atomic<bool> stop{false};
  std::thread host(HostThread, &hostEnd, &stop);

  QvxSession* s = QvxCreate(nullptr);
  // On failure the host thread is stopped and joined first, because destroying a joinable
  // std::thread terminates the process.
  if (QvxStart(s, &client, 5, 0) != kQvxStartUp) {
    std::printf("the link did not come up\n");
    stop = true;
    host.join();
    return 1;
  }
  bool ok = true;

  // 1) Small requests: the same message both ways, its reply awaited.
  uint8_t request[] = {5, 40, 0x3e, 0x9a, 0x02};  // "Hi" in the 6-bit coding
  uint8_t reply[kQvxBufferSize];
  // Rounds alternate, and the best of each counts, so warming up favours neither.
  double rawSeconds = 1e9, qvxSeconds = 1e9;
  for (int round = 0; round < 3 && ok; ++round) {
    auto r0 = Clock::now();
    for (long i = 0; i < kRequests && ok; ++i) {
      // The second byte of a reply is its function, 41 in the host's script for 5 40.
      ok = QvxBpSend(&s->link, request, sizeof request) == 0 && QvxBpReceive(&s->link, reply, sizeof reply, 30) > 2 &&
           reply[1] == 41;
    }
    rawSeconds = std::min(rawSeconds, Seconds(r0, Clock::now()));
    auto q0 = Clock::now();
    for (long i = 0; i < kRequests && ok; ++i) {
      QvxBeginRequest(s, 5, 40);
      QvxPutString(s, "Hi");
      ok = QvxSendRequest(s) && QvxAwaitReply(s, 5, 40, 41);
      char* text = QvxGetString(s);
      ok = ok && text && std::strcmp(text, "ok") == 0 && QvxGetWord(s) == 1;
      // free(nullptr) does nothing, so a missing string is freed harmlessly.
      Free(text);
    }
    qvxSeconds = std::min(qvxSeconds, Seconds(q0, Clock::now()));
  }
  // Raw 1.00 s against QVX 1.10 s prints a cost of 10.0%.
  std::printf("small requests over a local socket: B protocol %.0f/s, QVX %.0f/s: QVX costs %.1f%%\n",
              kRequests / rawSeconds, kRequests / qvxSeconds, 100.0 * (qvxSeconds - rawSeconds) / rawSeconds);

  // 2) A 10 MB reply in 2,000-byte blocks.
  uint8_t bulk[] = {5, 42};
  double seconds[2] = {1e9, 1e9};
  for (int run = 0; run < 4 && ok; ++run) {
    // Runs 0 and 2 are raw and runs 1 and 3 are QVX, so each side gets the best of two.
    int qvx = run % 2;
    long blocks = 0;
    uint64_t bytes = 0;
    auto t0 = Clock::now();
    if (qvx) {
      QvxBeginRequest(s, 5, 42);
      ok = QvxSendRequest(s);
      for (; ok && blocks < kBlocks; ++blocks) {
        // The first block comes through QvxAwaitReply, which checks class and function. Later
        // blocks each need function 43. Adding 2 for the class and function bytes makes the QVX
        // count match the raw count of whole messages.
        ok = blocks == 0 ? QvxAwaitReply(s, 5, 42, 43) : QvxReceivePacket(s, 30) && QvxGetPacketFunction(s) == 43;
        bytes += QvxGetBytesLeft(s) + 2;
      }
    } else {
      ok = QvxBpSend(&s->link, bulk, sizeof bulk) == 0;
      for (; ok && blocks < kBlocks; ++blocks) {
        long n = QvxBpReceive(&s->link, reply, sizeof reply, 30);
        // Each raw message must be exactly 2000 bytes, header bytes included.
        ok = n == long(kBlockBytes);
        bytes += uint64_t(n);
      }
    }
    seconds[qvx] = std::min(seconds[qvx], Seconds(t0, Clock::now()));
    ok = ok && bytes == uint64_t(kBlocks) * kBlockBytes;
  }
  // 10,486,000 / 1,048,576 ≈ 10.0 MB.
  double mb = double(kBlocks) * kBlockBytes / 1048576.0;
  std::printf("10 MB reply in 2,000-byte blocks: B protocol %.1f MB/s, QVX %.1f MB/s: QVX costs %.1f%%\n",
              mb / seconds[0], mb / seconds[1], 100.0 * (seconds[1] - seconds[0]) / seconds[0]);

  // 3) Class 3 function 40 through the table against the same bytes raw.
  const uint8_t c3Request[] = {3, 40, 4, 3, 2, 1, 6, 5};
  rawSeconds = qvxSeconds = 1e9;
  for (int round = 0; round < 3 && ok; ++round) {
    auto r0 = Clock::now();
    for (long i = 0; i < kRequests && ok; ++i)
      ok = QvxBpSend(&s->link, c3Request, sizeof c3Request) == 0 &&
           QvxBpReceive(&s->link, reply, sizeof reply, 30) > 2 && reply[1] == 42;
    rawSeconds = std::min(rawSeconds, Seconds(r0, Clock::now()));
    auto q0 = Clock::now();
    for (long i = 0; i < kRequests && ok; ++i) {
      void* list = QvxC3F40(s, 0x01020304, 0x0506);
      ok = list != nullptr;
      // Called whatever QvxC3F40 returned, null included.
      QvxC3ListFree42(list);
    }
    qvxSeconds = std::min(qvxSeconds, Seconds(q0, Clock::now()));
  }
  std::printf("class-3 function-40 lists: B protocol %.0f/s, service table %.0f/s: ratio %.2f (at most 1.2)\n",
              kRequests / rawSeconds, kRequests / qvxSeconds, qvxSeconds / rawSeconds);

  // 4) The mailbox's list against 1 + n raw round trips of the same bytes.
  auto approve = [](MailboxResults*, void*) BP_CALL -> int { return 1; };
  auto readPart = [](const MailboxPartDescriptor*, uint8_t*, int, void*) BP_CALL -> int { return 0; };
  auto writeData = [](const uint8_t*, int, int, void*) BP_CALL -> int { return 1; };
  // Not opened once a reply has already failed, and a null m then keeps ok false.
  Mailbox* m = ok ? MailboxOpen(s, "user", "box", 0, approve, readPart, writeData, nullptr, nullptr) : nullptr;
  ok = m != nullptr;
  double listSeconds[2][2] = {{1e9, 1e9}, {1e9, 1e9}};  // [250 or 500][raw or mailbox]
  const uint8_t listRequest[] = {2, 33, 0, 0, 0, 27, 0};
  uint8_t headerRequest[] = {2, 35, 0, 0, 0xf4, 0x03};
  for (int round = 0; round < 3 && ok; ++round) {
    for (int size = 0; size < 2 && ok; ++size) {
      int count = size ? 500 : 250;
      auto r0 = Clock::now();
      ok = QvxBpSend(&s->link, listRequest, sizeof listRequest) == 0 &&
           QvxBpReceive(&s->link, reply, sizeof reply, 30) > 2 && reply[1] == 34;
      for (int i = 0; i < count && ok; ++i) {
        // The message number goes into bytes 2 and 3, low byte first: i = 299 sends 300 = 0x012C
        // as 0x2C 0x01.
        headerRequest[2] = uint8_t((i + 1) & 0xFF);
        headerRequest[3] = uint8_t((i + 1) >> 8);
        ok = QvxBpSend(&s->link, headerRequest, sizeof headerRequest) == 0 &&
             QvxBpReceive(&s->link, reply, sizeof reply, 30) > 2 && reply[1] == 36;
      }
      // Raw time covers one list round trip plus count header round trips, 251 or 501 in all.
      listSeconds[size][0] = std::min(listSeconds[size][0], Seconds(r0, Clock::now()));
      MailboxSearch search{0, nullptr};
      auto m0 = Clock::now();
      // Raw and mailbox requests alternate as 250, 250, 500, 500 each round, the order in which
      // the host's script holds its 2 33 replies.
      MailboxSummary* list = ok ? MailboxList(m, 0, 0, &search) : nullptr;
      listSeconds[size][1] = std::min(listSeconds[size][1], Seconds(m0, Clock::now()));
      int listed = 0;
      for (MailboxSummary* x = list; x; x = x->next) ++listed;
      if (BenchPlant()) --listed;  // a message missing from the list
      // Every message of the scripted list must appear once in the returned chain.
      ok = ok && listed == count;
      MailboxFreeList(list);
    }
  }
  MailboxClose(m);
  std::printf("mailbox list of 250: raw %.1f ms, mailbox %.1f ms: ratio %.2f (at most 1.25)\n",
              1000 * listSeconds[0][0], 1000 * listSeconds[0][1], listSeconds[0][1] / listSeconds[0][0]);
  // Linear work would give about 2.0 for twice the messages.
  std::printf("mailbox list of 500: %.1f ms, %.2f times the 250 (at most 2.2)\n", 1000 * listSeconds[1][1],
              listSeconds[1][1] / listSeconds[0][1]);
  std::printf("%s\n", ok ? "every reply intact" : "A REPLY WAS WRONG");

  // The session stops before the host thread is told to stop, so the link can still be answered
  // while it closes.
  QvxStop(s, 1);
  stop = true;
  host.join();
  QvxDestroy(s);
  // Closed only after the join, so the host thread never reads from a closed descriptor.
  close(fds[0]);
  close(fds[1]);
  BenchCheck(ok, "a reply was wrong or missing (the figures above stop where it was)");
  return BenchExitCode();
}
