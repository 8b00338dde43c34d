// Chunked, swappable array of fixed-size records. Nearly every list of the
// program lives here, so the element paths stay short and the sort avoids
// per-element file calls. This file holds its life, its buffer pool and swap
// file, and its size.
#include "core/virtual_array.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/virtual_array_internal.h"

namespace virtual_array_internal {

void DropLocks(VirtualArrayBuffer* buffer) {
  SmartPointer* p = buffer->locks;
  while (p) {
    SmartPointer* next = p->next;
    p->next = nullptr;
    p->buffer = nullptr;
    p->element = nullptr;
    p = next;
  }
  buffer->locks = nullptr;
}

}  // namespace virtual_array_internal

namespace {

using virtual_array_internal::DropLocks;
using virtual_array_internal::kAccessorModule;
using virtual_array_internal::kModule;

constexpr uint64_t kOneMegabyte = 1048576;
constexpr int kMinBuffers = 3;

}  // namespace

VirtualArray::VirtualArray(const char* name, int elementSize, VirtualArrayCompare compare, uint32_t flags)
    : name_(name ? name : ""),
      flags_(flags),
      elementSize_(elementSize < 1 ? 1 : elementSize),
      compare_(compare),
      sorted_(compare ? 1 : 0) {
  perChunk_ = kMaxChunkBytes / elementSize_;
  if (perChunk_ < 1) perChunk_ = 1;  // oversized records get a chunk each
  chunkBytes_ = perChunk_ * elementSize_;
}

VirtualArray::~VirtualArray() {
  ClearAll();
  FreeSpare(0);
}

void VirtualArray::KeepBlocksWhenEmptied(bool keep) {
  keepBlocks_ = keep;
  if (!keep) FreeSpare(0);
}

// Frees spare blocks beyond the first `keep`.
void VirtualArray::FreeSpare(int keep) {
  while (spareCount_ > keep) free(spare_[--spareCount_]);
  if (spareCount_ == 0) {
    free(spare_);
    spare_ = nullptr;
    spareCapacity_ = 0;
  }
}

void VirtualArray::Fail(const char* module, unsigned line, const char* text) {
  char message[600];
  snprintf(message, sizeof message, "%s-%u: Virtual array %.200s - %.200s", module, line, name_, text);
  g_virtualArrayHooks.showError(message);
}

void* VirtualArray::OutOfRange(int index) {
  char message[600];
  snprintf(message, sizeof message, "%s-%u: Virtual array %.200s - %s", "Array access out of range",
           static_cast<unsigned>(index), name_, kAccessorModule);
  g_virtualArrayHooks.showError(message);
  return nullptr;
}

bool VirtualArray::EnsureTempFile() {
  if (tempFile_) return true;
  tempFile_ = g_virtualArrayHooks.createSwap();
  if (!tempFile_) {
    Fail(kModule, __LINE__, "Could not create temporary file");
    return false;
  }
  return true;
}

// Writes a buffer's chunk to its slot and unlinks the two. A failed write
// keeps the chunk in its buffer: its contents exist nowhere else.
bool VirtualArray::WriteBack(VirtualArrayBuffer* buffer) {
  VirtualArrayChunk* chunk = buffer->owner;
  if (!chunk) return true;
  if (!EnsureTempFile()) return false;
  int64_t pos = chunk->filePos;
  if (pos < 0) {
    pos = g_virtualArrayHooks.swapSize(tempFile_);
    if (pos < 0 || pos + chunkBytes_ > INT32_MAX) {
      Fail(kModule, __LINE__, "Writing temporary file");
      return false;
    }
  }
  if (!g_virtualArrayHooks.writeSwap(tempFile_, static_cast<int32_t>(pos), buffer->data, chunkBytes_)) {
    Fail(kModule, __LINE__, "Writing temporary file");
    return false;
  }
  chunk->filePos = static_cast<int32_t>(pos);
  chunk->buffer = nullptr;
  buffer->owner = nullptr;
  return true;
}

bool VirtualArray::ResizeBufferTable(int newCount) {
  if (newCount == 0) {
    free(buffers_);
    buffers_ = nullptr;
    return true;
  }
  void* table = realloc(buffers_, sizeof(VirtualArrayBuffer*) * newCount);
  if (!table) return newCount < bufferCount_;  // a shrink may keep the larger block
  buffers_ = static_cast<VirtualArrayBuffer**>(table);
  return true;
}

// One more buffer at the end of the pool.
bool VirtualArray::AddBuffer() {
  if (!ResizeBufferTable(bufferCount_ + 1)) return false;
  auto* buffer = static_cast<VirtualArrayBuffer*>(calloc(1, sizeof(VirtualArrayBuffer)));
  void* memory = nullptr;
  if (buffer) memory = spareCount_ > 0 ? spare_[--spareCount_] : g_virtualArrayHooks.allocateBuffer(chunkBytes_);
  if (!memory) {
    free(buffer);
    return false;
  }
  buffer->memory = memory;
  buffer->data = static_cast<unsigned char*>(memory);
  buffers_[bufferCount_++] = buffer;
  return true;
}

void VirtualArray::ReleaseBuffer(VirtualArrayBuffer* buffer) {
  DropLocks(buffer);
  if (buffer->owner) buffer->owner->buffer = nullptr;
  bool kept = false;
  if (emptying_) {
    if (spareCount_ == spareCapacity_) {
      int capacity = spareCapacity_ ? spareCapacity_ * 2 : 16;
      void* table = realloc(spare_, sizeof(void*) * capacity);
      if (table) {
        spare_ = static_cast<void**>(table);
        spareCapacity_ = capacity;
      }
    }
    if (spareCount_ < spareCapacity_) {
      spare_[spareCount_++] = buffer->memory;
      kept = true;
    }
  }
  if (!kept) free(buffer->memory);
  free(buffer);
}

void VirtualArray::FreeHeads(int from, int to) {
  for (int k = from; k < to; ++k) {
    free(chunks_[k].head);
    chunks_[k].head = nullptr;
  }
}

void VirtualArray::ClearAll() {
  for (int i = 0; i < bufferCount_; ++i) ReleaseBuffer(buffers_[i]);
  free(buffers_);
  buffers_ = nullptr;
  bufferCount_ = 0;
  if (chunks_) FreeHeads(0, chunkCount_);
  free(chunks_);
  chunks_ = nullptr;
  chunkCount_ = 0;
  count_ = 0;
  lastChunk_ = -1;
  sorted_ = compare_ ? 1 : 0;
  if (tempFile_) g_virtualArrayHooks.closeSwap(tempFile_);
  tempFile_ = nullptr;
}

VirtualArrayBuffer* VirtualArray::GetFreeBuffer() {
  if (bufferCount_ == chunkCount_) {
    for (int i = 0; i < bufferCount_; ++i)
      if (!buffers_[i]->owner) return buffers_[i];
  }
  int start = bufferCount_ > 1 ? 1 : 0;
  int examine = bufferCount_;
  if (lastChunk_ >= 0 && lastChunk_ < chunkCount_ && chunks_[lastChunk_].buffer) {
    VirtualArrayBuffer* current = chunks_[lastChunk_].buffer;
    for (int i = 0; i < bufferCount_; ++i)
      if (buffers_[i] == current) start = (i + 1) % bufferCount_;
    examine = bufferCount_ - 1;
  }
  VirtualArrayBuffer* chosen = nullptr;
  for (int n = 0; n < examine; ++n) {
    VirtualArrayBuffer* candidate = buffers_[(start + n) % bufferCount_];
    if (!candidate->locks) {
      chosen = candidate;
      break;
    }
  }
  if (!chosen) {
    // Every candidate is pinned by a caller's pointer: grow the pool rather
    // than pull an element from under a pointer still in use.
    if (!AddBuffer()) {
      Fail(kModule, __LINE__, "No free unlocked buffers");
      return nullptr;
    }
    chosen = buffers_[bufferCount_ - 1];
  }
  if (chosen->owner && !WriteBack(chosen)) return nullptr;
  return chosen;
}

VirtualArrayBuffer* VirtualArray::LoadChunk(int k) { return BringIn(k, 0); }

// A chunk never written starts cleared, apart from the first keepBytes that
// the caller overwrites at once.
VirtualArrayBuffer* VirtualArray::BringIn(int k, size_t keepBytes) {
  VirtualArrayChunk* chunk = &chunks_[k];
  if (chunk->buffer) {
    lastChunk_ = k;
    return chunk->buffer;
  }
  VirtualArrayBuffer* buffer = GetFreeBuffer();
  if (!buffer) return nullptr;
  if (chunk->filePos < 0) {
    if (keepBytes > static_cast<size_t>(chunkBytes_)) keepBytes = chunkBytes_;
    memset(buffer->data + keepBytes, 0, chunkBytes_ - keepBytes);
  } else if (!tempFile_ || !g_virtualArrayHooks.readSwap(tempFile_, chunk->filePos, buffer->data, chunkBytes_)) {
    // The chunk stays on disk; the buffer is left free rather than half-filled.
    Fail(kModule, __LINE__, "Reading temporary file");
    return nullptr;
  }
  buffer->owner = chunk;
  chunk->buffer = buffer;
  lastChunk_ = k;
  return buffer;
}

VirtualArrayBuffer* VirtualArray::ChunkBuffer(int k) { return LoadChunk(k); }

VirtualArrayBuffer* VirtualArray::ChunkBufferToFill(int k, size_t bytes) {
  if (k < 0 || k >= chunkCount_) return nullptr;
  return BringIn(k, bytes);
}

int VirtualArray::SetSize(int newCount, bool discard) {
  if (newCount < 0) return 0;
  if (newCount == count_) return 1;
  if (newCount == 0 && keepBlocks_) {
    // Keep as many blocks as the array used: spares beyond that go back.
    const int used = bufferCount_;
    FreeSpare(0);
    emptying_ = true;
    ClearAll();
    emptying_ = false;
    FreeSpare(used);
    return 1;
  }
  const int newChunks = newCount == 0 ? 0 : (newCount - 1) / perChunk_ + 1;
  if (newChunks == chunkCount_) {
    count_ = newCount;
    return 1;
  }
  const int oldChunks = chunkCount_;
  lastChunk_ = -1;
  int target = newChunks;

  if (newChunks > bufferCount_) {
    uint64_t memory = g_virtualArrayHooks.physicalMemory();
    if (memory > kOneMegabyte) memory -= kOneMegabyte;
    uint64_t allowed = memory / (chunkBytes_ + 256);
    if (allowed < static_cast<uint64_t>(newChunks - bufferCount_) && newChunks >= 4) {
      target = bufferCount_ + static_cast<int>(allowed);
      if (target < kMinBuffers) target = kMinBuffers;
    }
  } else {
    if (!discard) {
      for (int i = newChunks; i < bufferCount_; ++i) {
        VirtualArrayChunk* owner = buffers_[i]->owner;
        if (owner && owner - chunks_ < newChunks) target = i + 1;
      }
    }
    for (int i = target; i < bufferCount_; ++i) ReleaseBuffer(buffers_[i]);
    if (target < bufferCount_) {
      bufferCount_ = target;
      ResizeBufferTable(target);
    }
  }

  if (newChunks < oldChunks) FreeHeads(newChunks, oldChunks);

  if (newCount == 0) {
    ClearAll();
    return 1;
  }

  // Dropped chunks take their pointers with them.
  for (int i = 0; i < bufferCount_; ++i) {
    VirtualArrayBuffer* b = buffers_[i];
    if (b->owner && b->owner - chunks_ >= newChunks) {
      DropLocks(b);
      b->owner = nullptr;
    }
  }
  // Remember each buffer's chunk by index across the table's move.
  std::vector<int> ownerIndex(bufferCount_);
  for (int i = 0; i < bufferCount_; ++i)
    ownerIndex[i] = buffers_[i]->owner ? static_cast<int>(buffers_[i]->owner - chunks_) : -1;
  void* table = realloc(chunks_, sizeof(VirtualArrayChunk) * newChunks);
  if (!table) {
    if (newChunks > oldChunks) {
      Fail(kModule, __LINE__, "Out of memory for chunk table");
      return 0;
    }
    table = chunks_;  // a shrink keeps the larger block
  }
  chunks_ = static_cast<VirtualArrayChunk*>(table);
  for (int i = 0; i < bufferCount_; ++i) buffers_[i]->owner = ownerIndex[i] >= 0 ? &chunks_[ownerIndex[i]] : nullptr;
  for (int k = oldChunks; k < newChunks; ++k) {
    VirtualArrayChunk& c = chunks_[k];
    memset(&c, 0, sizeof c);
    c.filePos = -1;
    c.head = static_cast<unsigned char*>(malloc(elementSize_));
    if (!c.head) {
      FreeHeads(oldChunks, k);
      Fail(kModule, __LINE__, "Out of memory for chunk keys");
      return 0;
    }
  }

  if (discard) {
    for (int k = 0; k < newChunks; ++k) {
      chunks_[k].filePos = -1;
      chunks_[k].buffer = nullptr;
    }
    for (int i = 0; i < bufferCount_; ++i) {
      DropLocks(buffers_[i]);
      buffers_[i]->owner = nullptr;
    }
  }

  int result = 1;
  if (target < bufferCount_) {
    // Only buffers that hold no surviving chunk get here; write back any
    // that do, and keep the ones whose write fails.
    for (int i = target; i < bufferCount_; ++i)
      if (buffers_[i]->owner && !WriteBack(buffers_[i])) target = i + 1;
    for (int i = target; i < bufferCount_; ++i) ReleaseBuffer(buffers_[i]);
    if (target < bufferCount_) {
      bufferCount_ = target;
      ResizeBufferTable(target);
    }
  } else if (target > bufferCount_) {
    // A pool that cannot grow, or grows short of the target, is workable:
    // the chunks without a buffer swap. Only one under the minimum fails.
    if (ResizeBufferTable(target))
      while (bufferCount_ < target && AddBuffer()) {}
    if (bufferCount_ < kMinBuffers && bufferCount_ < target) {
      Fail(kModule, __LINE__, "Could not allocate enough buffers");
      result = 0;
    }
  }
  if (result && bufferCount_ < newChunks && !tempFile_) {
    if (!EnsureTempFile()) result = 0;
  }

  if (!result && newChunks > oldChunks) {
    // Give back the chunk records made for the growth: count is unchanged.
    FreeHeads(oldChunks, newChunks);
    chunkCount_ = oldChunks;
    return 0;
  }
  chunkCount_ = newChunks;
  count_ = newCount;
  return result;
}
