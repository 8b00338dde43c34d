// The stand-in host on a simulated line, a counted toolbox heap and record
// field readers, for the tests of the service requests and the mailbox.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "commkit/bp/bp_engine.h"
#include "commkit/bp/tests/sim_line.h"
#include "commkit/qvx/qvx_services.h"
#include "standins/qvxhost/qvx_host.h"

namespace servicetest {

// The toolbox heap, counted, with a switch that makes the next allocations fail.
// The engine's packet buffers are not counted: it keeps spare ones for reuse.
inline int g_blocks = 0;
inline int g_failAfter = -1;
inline std::set<void*> g_packetBuffers;
inline std::map<const void*, size_t> g_blockSizes;  // the size each counted block was asked for
inline void* CountedAlloc(size_t size) {
  if (g_failAfter == 0) return nullptr;
  if (g_failAfter > 0) --g_failAfter;
  void* block = std::calloc(1, size);
  if (size == kBpBufferSize)
    g_packetBuffers.insert(block);
  else
    ++g_blocks, g_blockSizes[block] = size;
  return block;
}
inline void CountedFree(void* block) {
  g_blockSizes.erase(block);
  if (block && !g_packetBuffers.erase(block)) --g_blocks;
  std::free(block);
}

struct Service : ::testing::Test {
  SimLine line;
  SimClient client;
  std::unique_ptr<QvxHost> host;
  QvxSession* s = nullptr;

  void SetUp() override {
    SimInstall(&line);
    BpSystem system = BpSys();
    system.memAlloc = CountedAlloc;
    system.memFree = CountedFree;
    BpSetSystem(system);
    g_failAfter = -1;
    host = std::make_unique<QvxHost>(&line.end[1]);
    line.end[1].onIdle = [this] {
      while (!line.end[1].in.empty()) {
        uint8_t c = line.end[1].in.front();
        line.end[1].in.pop_front();
        host->Feed(c);
      }
      host->Tick();
    };
    s = QvxCreate(&client);
  }
  void TearDown() override {
    QvxDestroy(s);
    line.end[1].onIdle = nullptr;
    host.reset();
    SimInstall(nullptr);
  }
  void Start(const std::string& script, bool strings8 = true) {
    std::string error;
    ASSERT_TRUE(host->Load(script, &error)) << error;
    QvxSetStrings8(s, strings8);
    ASSERT_EQ(QvxStart(s, &line.end[0], 5, 0), kQvxStartUp);
    baseline = g_blocks;  // the session's and the link's own blocks
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) line.Step(0);
  }
  bool HostHeard(const std::string& entry) {
    Settle();
    return std::find(host->log.begin(), host->log.end(), entry) != host->log.end();
  }
  bool HostHeardAny(const std::string& prefix) {
    Settle();
    for (const auto& entry : host->log)
      if (entry.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
  // Blocks left over by the requests since the link started.
  int LiveBlocks() const { return g_blocks - baseline; }
  void DropErrorText() { BpSys().memFree(QvxErrorText(s)); }
  int baseline = 0;
};

// A copy of a field of a byte-packed record, which the checks can take by
// reference.
template <class T>
T Val(T value) {
  return value;
}

template <class T>
T At(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}
inline std::string Str(const void* record, size_t offset) {
  const char* text = At<const char*>(record, offset);
  return text ? text : "(none)";
}
constexpr size_t P = sizeof(void*);

}  // namespace servicetest
