// SmartPointer: a pointer to an array element that follows it while the
// array moves it, and lets go when the element goes.
#include "core/virtual_array.h"
#include "core/virtual_array_internal.h"

using virtual_array_internal::kModule;

// Unlinks this pointer from its buffer's lock list but leaves element as it was; Detach clears it,
// while Attach and Assign set it themselves.
void SmartPointer::Unbind() {
  if (!buffer) return;
  SmartPointer** link = &buffer->locks;
  while (*link && *link != this) link = &(*link)->next;
  if (*link) *link = next;
  next = nullptr;
  buffer = nullptr;
}

// The list is touched only when the buffer changes, so rebinding within the same buffer just moves
// element and never links this pointer twice.
void SmartPointer::BindInto(VirtualArrayBuffer* target, void* at) {
  if (buffer != target) {
    Unbind();
    next = target->locks;
    target->locks = this;
    buffer = target;
  }
  element = at;
}

SmartPointer& SmartPointer::Get(VirtualArray& array, int index) {
  Detach();
  Seek(array, index);
  return *this;
}

int SmartPointer::Seek(VirtualArray& array, int index) {
  if (index < 0 || index >= array.count_) {
    Detach();
    array.Fail(kModule, __LINE__, "SmartPointer, Array access out of range");
    return 0;
  }
  void* at = array.At(index);
  if (!at) {
    Detach();
    return 0;
  }
  // The buffer is read after At, which may have swapped another chunk out; binding then pins it
  // against GetFreeBuffer.
  BindInto(array.chunks_[index / array.perChunk_].buffer, at);
  return 1;
}

void SmartPointer::Assign(const SmartPointer& other) {
  if (&other == this) return;
  if (other.buffer) {
    BindInto(other.buffer, other.element);
  } else {
    Unbind();
    element = other.element;
  }
}

void SmartPointer::Attach(void* plain) {
  Unbind();
  element = plain;
}

void SmartPointer::Detach() {
  Unbind();
  element = nullptr;
}

int SmartPointer::Index(const VirtualArray& array) const {
  if (!buffer || !buffer->data || !buffer->owner) return -1;
  const auto* e = static_cast<const unsigned char*>(element);
  if (e < buffer->data || e >= buffer->data + array.chunkBytes_) return -1;
  const VirtualArrayChunk* owner = buffer->owner;
  if (!array.chunks_ || owner < array.chunks_ || owner >= array.chunks_ + array.chunkCount_) return -1;
  // Offset within the buffer over the element size, plus the chunk's first index: 8-byte elements
  // (8160 per chunk), 24 bytes into chunk 2, give 3 + 16320 = 16323.
  return static_cast<int>((e - buffer->data) / array.elementSize_ + (owner - array.chunks_) * array.perChunk_);
}
