// Walks arbitrary bytes as a stored message with every setting the first
// bytes pick; files go to a scratch directory that is emptied each input.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "compose/mime_walker.h"
#include "core/device_names.h"
#include "tests/fuzz/scratch_file.h"

namespace {
// The input after the flag byte, read as a stream, with position as the read offset.
struct Bytes {
  const uint8_t* data;
  long size;
  long position = 0;
};
// Read copies what is left from the position, up to size bytes, and moves on; with size 10,
// position 7 and a 5-byte buffer it gives 3, then 0.
long Read(void* c, char* buffer, size_t size) {
  auto* b = static_cast<Bytes*>(c);
  long n = b->size - b->position;
  if (n <= 0) return 0;
  if (n > static_cast<long>(size)) n = static_cast<long>(size);
  std::memcpy(buffer, b->data + b->position, n);
  b->position += n;
  return n;
}
// Seek stores the offset as given and returns it; an offset at or past the end makes the next Read
// return 0.
long Seek(void* c, long offset) {
  static_cast<Bytes*>(c)->position = offset;
  return offset;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Needs one flag byte and at least one message byte.
  if (size < 2) return 0;
  {
    // Whatever a sender calls a file, its save name is a plain file's name.
    std::string name(reinterpret_cast<const char*>(data), size);
    std::string safe = SafeSaveName(name.c_str());
    if (IsDeviceFileName(safe.c_str())) __builtin_trap();
    if (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) __builtin_trap();
    // Every character must be printable and not one that Windows file names reserve.
    for (char c : safe)
      if (static_cast<unsigned char>(c) < 32 || std::strchr("\\/:*?\"<>|", c)) __builtin_trap();
  }
  // Static, so the directory is made once per process and reused; its files are removed after each
  // input.
  static const fuzzscratch::Dir scratch("fuzz_mime_walker");
  const std::string dir = scratch.path();
  // Bit 0 sets ownHeader, bits 1–2 the header mode, bit 3 decode, bit 4 avoidHtml, bit 5 the
  // stored copy and bit 7 source; bit 6 is not read. For example, 0x26 gives header mode 3 and a
  // stored copy.
  uint8_t flags = data[0];
  Bytes bytes{data + 1, static_cast<long>(size - 1)};
  auto reader = std::make_unique<LogReader>();
  LogReaderOpen(*reader, LogSource{&bytes, Read, Seek}, false);
  SavedNames saved;
  MimeWalk walk;
  walk.reader = reader.get();
  walk.remaining = bytes.size;
  walk.number = 1;
  walk.ownHeader = flags & 1;
  walk.source = (flags & 0x80) != 0;
  walk.options.headerMode = (flags >> 1) & 3;
  walk.options.decode = flags & 8;
  walk.options.avoidHtml = flags & 16;
  walk.options.warnBeforeOverwrite = 1;
  walk.options.decodePath = dir;
  walk.options.tempDir = dir;
  walk.saved = &saved;
  std::string stored;
  if (flags & 32) walk.stored = &stored;
  walk.out = MakeMimeOutput(nullptr);
  WalkMessage(walk);
  std::error_code ec;
  // The error_code forms keep a missing directory or a failed removal from throwing.
  for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
  return 0;
}
