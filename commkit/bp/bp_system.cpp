// Default services for the B-protocol code and the small helpers over them.
#include "commkit/bp/bp_system.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The protocol's file handles: numbers the one transfer under way hands about.
constexpr int kMaxFiles = 16;
// Each handle is an index into this table, and a null slot is free, so at most 16 files are open
// at once.
FILE* g_files[kMaxFiles];

// Any handle that is out of range or already closed maps to null, so the Stdio functions below
// answer -1 or 0 for it and never index past the table.
FILE* FileOf(int handle) { return handle >= 0 && handle < kMaxFiles ? g_files[handle] : nullptr; }

// Places an opened stream in the lowest free slot. A failed fopen gives -1; when all 16 slots are
// taken, the stream is closed again so it does not stay open without a handle.
int Adopt(FILE* f) {
  if (!f) return -1;
  for (int i = 0; i < kMaxFiles; ++i)
    if (!g_files[i]) {
      g_files[i] = f;
      return i;
    }
  std::fclose(f);
  return -1;
}

// Mode 3 uses "r+b", which keeps the existing contents; a resumed download depends on that. Any
// mode other than 2 or 3 opens nothing and returns -1.
int StdioOpen(const char* name, int mode) {
  if (!name) return -1;
  if (mode == 2) return Adopt(std::fopen(name, "rb"));
  if (mode == 3) return Adopt(std::fopen(name, "r+b"));
  return -1;
}
// "w+b" truncates a file that already exists, which matches the create contract.
int StdioCreate(const char* name) { return name ? Adopt(std::fopen(name, "w+b")) : -1; }
// The test file is closed at once and never takes a slot; a file that exists but cannot be opened
// for reading counts as absent.
int StdioExists(const char* name) {
  FILE* f = name ? std::fopen(name, "rb") : nullptr;
  if (!f) return 0;
  std::fclose(f);
  return 1;
}
int StdioRead(int h, void* buffer, unsigned count) {
  FILE* f = FileOf(h);
  if (!f || !buffer) return -1;
  std::fseek(f, 0, SEEK_CUR);  // a read may follow a write
  size_t n = std::fread(buffer, 1, count, f);
  // A stream error gives -1 even if some bytes arrived; end of file gives 0.
  return std::ferror(f) ? -1 : int(n);
}
int StdioWrite(int h, const void* buffer, unsigned count) {
  FILE* f = FileOf(h);
  if (!f || !buffer) return -1;
  std::fseek(f, 0, SEEK_CUR);
  // The fwrite count is returned as it is, so a short write shows up as a smaller count, not as
  // -1.
  return int(std::fwrite(buffer, 1, count, f));
}
// Measures the size by seeking to the end and then seeking back to the saved position, so a size
// query in the middle of a transfer leaves the next read where it was.
long StdioSize(int h) {
  FILE* f = FileOf(h);
  if (!f) return -1;
  long at = std::ftell(f);
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(f);
  std::fseek(f, at, SEEK_SET);
  return size;
}
int StdioSeekEnd(int h) {
  FILE* f = FileOf(h);
  return f && std::fseek(f, 0, SEEK_END) == 0 ? 1 : 0;
}
int StdioClose(int h) {
  FILE* f = FileOf(h);
  if (!f) return -1;
  // The slot is cleared before fclose, so the handle is free even when the close reports failure.
  g_files[h] = nullptr;
  return std::fclose(f) == 0 ? 0 : -1;
}
int StdioRemove(const char* name) { return name && std::remove(name) == 0 ? 1 : 0; }

uint32_t SteadyTicks() {
  using namespace std::chrono;
  // Truncating to 32 bits wraps the clock about every 49.7 days; BpPassed is built to tolerate the
  // wrap.
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
// calloc zero-fills, as the memAlloc contract requires, and a request for 0 bytes becomes 1.
void* CallocOne(size_t n) { return std::calloc(1, n ? n : 1); }
void FreeOne(void* block) { std::free(block); }

// The line that is not there.
int NoBufferByte(void*, uint8_t) { return 0; }
// With no port, nothing is ever pending, so a flush always reports success.
int NothingToFlush(void*) { return 1; }
int NoChar(void*) { return kBpNoChar; }
int NoCharWaiting(void*, int) { return kBpNoChar; }
int NoError(void*) { return 0; }
uint32_t NoSpeed(void*) { return 0; }
// Returning 0 means BpPing always sends its keep-alive notice through the default system.
int NotQuiet(void*) { return 0; }
int NoStopRequest(void*) { return 0; }
void NoClientWindow(void*, void*) {}
char* NoErrorText(void*) { return nullptr; }

// Returning 0 and writing nothing means AskWord reads 0, so the default system never asks to
// cancel.
intptr_t NoNotice(void*, unsigned, intptr_t) { return 0; }
// A result of 0 makes callers fall back to the built-in English texts.
int NoText(unsigned, char*, int) { return 0; }

template <typename T>
void FillIfEmpty(T& slot, T fallback) {
  if (!slot) slot = fallback;
}

}  // namespace

// The initialisers follow the declaration order of BpPortOps, BpFileOps and BpSystem, so
// reordering those fields silently pairs functions with the wrong slots.
const BpSystem kDefaultBpSystem = {
    BpPortOps{NoBufferByte, NothingToFlush, NoChar, NoCharWaiting, NoError, NoSpeed, NotQuiet, NoStopRequest,
              NoClientWindow, NoErrorText},
    BpFileOps{StdioOpen, StdioCreate, StdioExists, StdioRead, StdioWrite, StdioSize, StdioSeekEnd, StdioClose,
              StdioRemove},
    NoNotice,
    SteadyTicks,
    CallocOne,
    FreeOne,
    NoText,
};

namespace {
// BpSys hands out a reference to this copy, so callers see every later BpSetSystem.
BpSystem g_system = kDefaultBpSystem;
}  // namespace

BpFileOps BpStdioFileOps() {
  return BpFileOps{StdioOpen, StdioCreate,  StdioExists, StdioRead,  StdioWrite,
                   StdioSize, StdioSeekEnd, StdioClose,  StdioRemove};
}

const BpSystem& BpSys() { return g_system; }

void BpSetSystem(const BpSystem& system) {
  const BpSystem& d = kDefaultBpSystem;
  BpSystem s = system;
  BpPortOps& p = s.port;
  // Each port slot is filled on its own, so a caller may supply only the functions its line has.
  FillIfEmpty(p.bufferByte, d.port.bufferByte);
  FillIfEmpty(p.flushBuffer, d.port.flushBuffer);
  FillIfEmpty(p.getChar, d.port.getChar);
  FillIfEmpty(p.waitChar, d.port.waitChar);
  FillIfEmpty(p.getError, d.port.getError);
  FillIfEmpty(p.getSpeed, d.port.getSpeed);
  FillIfEmpty(p.isQuiet, d.port.isQuiet);
  FillIfEmpty(p.pollClient, d.port.pollClient);
  FillIfEmpty(p.setClientWindow, d.port.setClientWindow);
  FillIfEmpty(p.errorText, d.port.errorText);
  // Files and memory come as sets: handles and blocks of one set mean
  // nothing to another.
  if (!s.file.open) s.file = d.file;
  // When either memory function is missing, both are replaced: a caller that gives only memAlloc
  // ends up with calloc and free.
  if (!s.memAlloc || !s.memFree) {
    s.memAlloc = d.memAlloc;
    s.memFree = d.memFree;
  }
  FillIfEmpty(s.notify, d.notify);
  FillIfEmpty(s.ticks, d.ticks);
  FillIfEmpty(s.loadText, d.loadText);
  g_system = s;
}

intptr_t BpNotify(void* window, unsigned code, intptr_t lParam) { return g_system.notify(window, code, lParam); }

// A null port skips the quiet test and always notifies.
void BpPing(void* window, void* port) {
  if (port && g_system.port.isQuiet(port)) return;
  BpNotify(window, 513, 0);
}

char* BpStrDup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  // The copy comes from memAlloc, so it must be released with memFree. The result is null when the
  // input is null or the allocation fails.
  char* copy = static_cast<char*>(g_system.memAlloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

uint32_t BpDeadline(uint32_t milliseconds) { return g_system.ticks() + milliseconds; }
// Example: with deadline 0xFFFFFFF0 and ticks 0x00000010 after a wrap, the difference is 0x20,
// which is 32, so the deadline has passed; an unsigned comparison would call it still ahead.
bool BpPassed(uint32_t deadline) { return int32_t(g_system.ticks() - deadline) >= 0; }
