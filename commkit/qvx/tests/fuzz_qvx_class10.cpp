// The class-10 driver against a hostile host: the input is a run of packets
// the stand-in host sends after function 32, and the codes the client
// answers the driver's notices with. Short packets, counts past the packet,
// deep groups, control packets in between and any answer from the client
// must end the run with one of its results and leave no block behind.
//
// Input: byte 0 picks the client's answers; then packets, each a function
// byte (below 32 a control packet, 12 the host's restart, bit 7 sending it
// in class 3 instead), a 16-bit length, then that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "commkit/bp/tests/sim_line.h"
#include "commkit/qvx/qvx_link.h"
#include "commkit/qvx/qvx_services.h"
#include "standins/qvxhost/qvx_host.h"

namespace {

// The toolbox heap, counted; the engine keeps spare packet buffers for
// reuse, so those are not.
int g_blocks = 0;
std::set<void*> g_packetBuffers;
void* CountedAlloc(size_t size) {
  void* block = std::calloc(1, size);
  if (block && size == kBpBufferSize)
    g_packetBuffers.insert(block);
  else if (block)
    ++g_blocks;
  return block;
}
void CountedFree(void* block) {
  if (block && !g_packetBuffers.erase(block)) --g_blocks;
  std::free(block);
}

std::string Hex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) out += {kDigits[data[i] >> 4], kDigits[data[i] & 15]};
  return out;
}

// The host's turn: function 32 first, then the input's packets, then 11 to
// end a run that is still going.
std::string Script(const uint8_t* data, size_t size) {
  std::string line = "on 10 99 send * 32 w:7";
  size_t at = 0;
  while (at + 3 <= size) {
    uint8_t function = data[at];
    size_t length = data[at + 1] | data[at + 2] << 8;
    at += 3;
    size_t n = length < size - at ? length : size - at;
    if (function == 12) {
      line += "; restart";
    } else {
      bool other = function & 0x80;
      function &= 0x7F;
      line += "; send " + std::string(other ? "3 " : "* ") + std::to_string(function);
      if (n) line += " x:" + Hex(data + at, n);
    }
    at += n;
  }
  return line + "; send * 11\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 6000) return 0;
  SimLine line;
  line.maxRealSeconds = 20;
  SimInstall(&line);
  BpSystem saved = BpSys(), system = saved;
  system.memAlloc = CountedAlloc;
  system.memFree = CountedFree;
  BpSetSystem(system);
  // Everything the run allocated, the host's and the session's included,
  // is freed once both are gone: a transport that failed to restart may
  // leave the session with fewer blocks than it started with, never more.
  const int start = g_blocks;
  {
    QvxHost host(&line.end[1]);
    line.end[1].onIdle = [&] {
      while (!line.end[1].in.empty()) {
        uint8_t c = line.end[1].in.front();
        line.end[1].in.pop_front();
        host.Feed(c);
      }
      host.Tick();
    };
    std::string error;
    if (!host.Load(Script(data + 1, size - 1), &error)) std::abort();  // the script is ours
    SimClient client;
    const uint8_t answers = data[0];
    unsigned turn = 0;
    client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
      if (code == 1299) {
        reinterpret_cast<QvxMenuNotice*>(lParam)->choice = (answers + turn++) % 7;
      } else if (code >= 2304 && code <= 2319) {
        auto* block = reinterpret_cast<QvxC10Notice*>(lParam);
        if (code == 2304) {
          block->code = uint32_t(answers) << 16 | (answers & 7);  // a few entries of the zeroed area
        } else {
          // The choices that end the run and those that go on, and plain codes.
          static const uint32_t kCodes[] = {0, 0, 2, 4, 16, 17, 18, 20, 21, 22, 1, 9};
          block->code = kCodes[(answers + turn++) % (sizeof kCodes / sizeof kCodes[0])];
        }
      }
      return 0;
    };
    QvxSession* s = QvxCreate(&client);
    QvxSetStrings8(s, answers & 1);
    if (s && QvxStart(s, &line.end[0], 5, 0) == kQvxStartUp) {
      QvxBeginRequest(s, 10, 99);
      QvxSendRequest(s);
      QvxC10Driver* driver = QvxC10DriverNew(nullptr, s);
      if (driver) {
        int result = QvxC10Run(driver);
        if (result < 0 || result > 5) std::abort();
        QvxC10F34Free(driver->f34);
        QvxC10F52Free(driver->f52);
        if (driver->f43 || driver->record16) std::abort();  // the driver's own, freed by it
        QvxC10DriverFree(driver);
      }
    }
    QvxDestroy(s);
    line.end[1].onIdle = nullptr;
  }
  if (g_blocks != start) {
    std::fprintf(stderr, "the run left %d blocks\n", g_blocks - start);
    std::abort();
  }
  BpSetSystem(saved);
  SimInstall(nullptr);
  return 0;
}
