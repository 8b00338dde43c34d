// The virtual array saved to and loaded from a stream.
#include "core/virtual_array.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/virtual_array_internal.h"

using virtual_array_internal::kModule;

int VirtualArray::WriteElements(FILE* stream) {
  // Only the used bytes are written: with count 10, element size 4 and 16-byte chunks, the writes
  // are 16, 16 and 8 bytes.
  int64_t left = static_cast<int64_t>(count_) * elementSize_;
  for (int k = 0; k < chunkCount_ && left > 0; ++k) {
    VirtualArrayBuffer* b = LoadChunk(k);
    // Returns 0 when a chunk cannot be loaded, with nothing more written.
    if (!b) return 0;
    size_t n = static_cast<size_t>(std::min<int64_t>(chunkBytes_, left));
    if (fwrite(b->data, 1, n, stream) != n) {
      Fail(kModule, __LINE__, "File write error");
      return 0;
    }
    left -= n;
  }
  return 1;
}

int VirtualArray::Save(FILE* stream) {
  const uint32_t n = static_cast<uint32_t>(count_);
  // Two 0xFF bytes tell Load that a four-byte little-endian count follows, so every save uses the
  // wide form.
  const unsigned char header[6] = {0xFF,
                                   0xFF,
                                   static_cast<unsigned char>(n),
                                   static_cast<unsigned char>(n >> 8),
                                   static_cast<unsigned char>(n >> 16),
                                   static_cast<unsigned char>(n >> 24)};
  if (fwrite(header, 1, sizeof header, stream) != sizeof header) {
    Fail(kModule, __LINE__, "File write error");
    return 0;
  }
  return WriteElements(stream);
}

namespace {
// False when a seekable stream holds fewer than `bytes` more bytes; a stream
// that cannot tell is given the benefit of the doubt (the reads still check).
bool StreamCanHold(FILE* stream, int64_t bytes) {
  long pos = ftell(stream);
  // The position is restored after the end is measured.
  if (pos < 0 || fseek(stream, 0, SEEK_END) != 0) return true;
  long end = ftell(stream);
  fseek(stream, pos, SEEK_SET);
  return end < 0 || static_cast<int64_t>(end) - pos >= bytes;
}
}  // namespace

bool VirtualArray::ReadStreamElements(FILE* stream, int n) {
  // The size check comes before SetSize, so a truncated stream or a bogus count fails without
  // growing the array; the product is taken in 64 bits.
  if (n < 0 || !StreamCanHold(stream, static_cast<int64_t>(n) * elementSize_)) {
    Fail(kModule, __LINE__, "File read error");
    return false;
  }
  if (!SetSize(n, true)) return false;
  // The array is marked sorted only if it has a compare function. The mark is cleared when a
  // chunk's first element does not come strictly after the previous chunk's last, so equal
  // elements at a seam clear it too.
  sorted_ = compare_ ? 1 : 0;
  int64_t left = static_cast<int64_t>(n) * elementSize_;
  for (int k = 0; k < chunkCount_ && left > 0; ++k) {
    VirtualArrayBuffer* b = LoadChunk(k);
    if (!b) return false;
    size_t bytes = static_cast<size_t>(std::min<int64_t>(chunkBytes_, left));
    if (fread(b->data, 1, bytes, stream) != bytes) {
      Fail(kModule, __LINE__, "File read error");
      return false;
    }
    left -= bytes;
    if (sorted_ && k > 0) {
      VirtualArrayBuffer* previous = LoadChunk(k - 1);  // chunk k stays: it was current
      if (!previous) return false;
      if (compare_(previous->data + (perChunk_ - 1) * static_cast<size_t>(elementSize_), chunks_[k].buffer->data) >= 0)
        sorted_ = 0;
    }
  }
  return true;
}

// A failed read leaves the array empty rather than half-filled.
int VirtualArray::ReadElements(FILE* stream, int n) {
  if (ReadStreamElements(stream, n)) return 1;
  SetSize(0);
  return 0;
}

int VirtualArray::Load(FILE* stream) {
  unsigned char marker[2];
  if (fread(marker, 1, 2, stream) != 2) {
    SetSize(0);
    return 0;
  }
  // The count is two little-endian bytes, so 05 00 gives 5. The value 0xFFFF means four more bytes
  // follow.
  uint32_t n = marker[0] | (marker[1] << 8);
  if (n == 0xFFFF) {
    unsigned char wide[4];
    if (fread(wide, 1, 4, stream) != 4) {
      SetSize(0);
      return 0;
    }
    n = wide[0] | (wide[1] << 8) | (wide[2] << 16) | (static_cast<uint32_t>(wide[3]) << 24);
    // Counts above INT_MAX are refused because ReadElements takes an int.
    if (n > static_cast<uint32_t>(INT_MAX)) {
      Fail(kModule, __LINE__, "File read error");
      SetSize(0);
      return 0;
    }
  }
  return ReadElements(stream, static_cast<int>(n));
}
