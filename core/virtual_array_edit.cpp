// The virtual array's element edits: search, insert, append, remove and the
// order check, with the pointers that sit on moved elements.
#include "core/virtual_array.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Moves the pointers of one buffer that sit on `from` to `to` in another.
void MoveLocks(VirtualArrayBuffer* source, const unsigned char* from, VirtualArrayBuffer* target, unsigned char* to) {
  SmartPointer** link = &source->locks;
  while (*link) {
    SmartPointer* p = *link;
    if (p->element == from) {
      *link = p->next;
      p->buffer = target;
      p->element = to;
      p->next = target->locks;
      target->locks = p;
    } else {
      link = &p->next;
    }
  }
}

// Shifts pointers of a buffer at or after `from` by `delta` bytes.
void ShiftLocks(VirtualArrayBuffer* buffer, const unsigned char* from, std::ptrdiff_t delta) {
  for (SmartPointer* p = buffer->locks; p; p = p->next)
    if (static_cast<unsigned char*>(p->element) >= from) p->element = static_cast<unsigned char*>(p->element) + delta;
}

// A copy of a caller's element, taken before a shift can move it (the element
// may live in the array itself).
class ElementCopy {
 public:
  ElementCopy(const void* element, int size) {
    if (!element) return;
    if (size <= static_cast<int>(sizeof(small_))) {
      data_ = small_;
    } else {
      heap_.resize(size);
      data_ = heap_.data();
    }
    memcpy(data_, element, size);
  }
  const unsigned char* get() const { return data_; }

 private:
  unsigned char small_[256];
  std::vector<unsigned char> heap_;
  unsigned char* data_ = nullptr;
};

}  // namespace

int VirtualArray::BinarySearch(const void* key, VirtualArrayCompare compare, int low, int high) {
  if (chunkCount_ == 0) return 0;
  VirtualArrayCompare cmp = compare ? compare : compare_;
  if (!cmp) return count_;
  if (!sorted_ || cmp != compare_) {
    for (int k = 0; k < chunkCount_; ++k) {
      VirtualArrayBuffer* b = LoadChunk(k);
      if (!b) return count_;
      const int n = ChunkElements(k);
      const unsigned char* e = b->data;
      for (int s = 0; s < n; ++s, e += elementSize_)
        if (cmp(e, key) == 0) return k * perChunk_ + s;
    }
    return count_;
  }

  int begin = 0, end = chunkCount_;
  if (low || high) {
    begin = std::min(std::max(low, 0) / perChunk_, chunkCount_ - 1);
    end = std::min(std::max(high, 0) / perChunk_ + 1, chunkCount_);
    if (end <= begin) end = begin + 1;
  }
  // The last chunk whose first element is not above the key.
  int l = begin, h = end;
  while (l < h) {
    int m = l + (h - l) / 2;
    VirtualArrayBuffer* b = LoadChunk(m);
    if (!b) return count_;
    int r = cmp(key, b->data);
    if (r < 0) {
      h = m;
    } else if (r > 0) {
      l = m + 1;
    } else {
      l = m + 1;
      break;
    }
  }
  int chunk = std::min(std::max(l - 1, begin), end - 1);
  VirtualArrayBuffer* b = LoadChunk(chunk);
  if (!b) return count_;
  const int base = chunk * perChunk_;
  if (cmp(key, b->data) <= 0) return base;
  const unsigned char* data = b->data;
  int lo = 0, hi = ChunkElements(chunk);
  while (lo < hi) {
    int m = lo + (hi - lo) / 2;
    int r = cmp(key, data + static_cast<size_t>(m) * elementSize_);
    if (r == 0) return base + m;
    if (r < 0)
      hi = m;
    else
      lo = m + 1;
  }
  return base + lo;
}

int VirtualArray::Find(const void* key, VirtualArrayCompare compare) {
  int i = BinarySearch(key, compare, 0, 0);
  if (i >= count_) return -1;
  VirtualArrayCompare cmp = compare ? compare : compare_;
  const void* e = At(i);
  return e && cmp && cmp(key, e) == 0 ? i : -1;
}

int VirtualArray::InsertSorted(const void* element) {
  int i = count_;
  if (compare_ && sorted_) {
    i = BinarySearch(element);
    if (i < count_) {
      const void* e = At(i);
      if (e && compare_(element, e) == 0) return i;
    }
  }
  return InsertAt(i, element) ? i : -1;
}

// Moves the elements from `index` to the end of chunk `top` up one slot (the
// last slot of chunk `top` is dropped), their pointers with them. A chunk that
// cannot be brought in stops it: *shiftedFrom is then the first index of the
// part already moved.
bool VirtualArray::ShiftUp(int index, int top, int* shiftedFrom) {
  const size_t es = elementSize_;
  const int ci = index / perChunk_;
  const int pi = index % perChunk_;
  for (int j = top; j > ci; --j) {
    VirtualArrayBuffer* bj = LoadChunk(j);
    if (!bj) {
      *shiftedFrom = (j + 1) * perChunk_;
      return false;
    }
    unsigned char* dj = bj->data;
    memmove(dj + es, dj, (perChunk_ - 1) * es);
    if (bj->locks) ShiftLocks(bj, dj, es);
    VirtualArrayBuffer* bp = LoadChunk(j - 1);  // chunk j stays: it is the current one
    if (!bp) {
      *shiftedFrom = j * perChunk_;
      return false;
    }
    unsigned char* lastOfPrevious = bp->data + (perChunk_ - 1) * es;
    memcpy(dj, lastOfPrevious, es);
    if (bp->locks) MoveLocks(bp, lastOfPrevious, bj, dj);
  }
  VirtualArrayBuffer* b = LoadChunk(ci);
  if (!b) {
    *shiftedFrom = (ci + 1) * perChunk_;
    return false;
  }
  unsigned char* at = b->data + pi * es;
  memmove(at + es, at, (perChunk_ - 1 - pi) * es);
  if (b->locks) ShiftLocks(b, at, es);
  return true;
}

int VirtualArray::InsertAt(int index, const void* element) {
  if (index < 0 || index > count_) {
    OutOfRange(index);
    return 0;
  }
  ElementCopy copy(element, elementSize_);
  if (!SetSize(count_ + 1)) return 0;
  const size_t es = elementSize_;
  int shiftedFrom;
  if (!ShiftUp(index, chunkCount_ - 1, &shiftedFrom)) return AbandonInsert(shiftedFrom);
  unsigned char* at = chunks_[index / perChunk_].buffer->data + (index % perChunk_) * es;  // current chunk
  if (!copy.get()) {
    memset(at, 0, es);
    return 1;
  }
  memcpy(at, copy.get(), es);
  if (sorted_ && compare_) {
    const void* prev = index > 0 ? At(index - 1) : nullptr;
    const void* self = At(index);
    if (prev && self && compare_(prev, self) > 0) sorted_ = 0;
    if (sorted_ && index < count_ - 1) {
      const void* next = At(index + 1);
      self = At(index);
      if (next && self && compare_(next, self) < 0) sorted_ = 0;
    }
  }
  return 1;
}

// An insert that could not bring in a chunk has shifted every element from
// `from` up by one; shifting them back down restores the array (the failure
// was reported where it happened).
int VirtualArray::AbandonInsert(int from) {
  if (from < count_)
    RemoveAt(from);
  else
    SetSize(count_ - 1);
  return 0;
}

int VirtualArray::Append(const void* element) {
  ElementCopy copy(element, elementSize_);
  if (!SetSize(count_ + 1)) return 0;
  void* slot = At(count_ - 1);
  if (!slot) {
    SetSize(count_ - 1);  // reported; no stray element stays behind
    return 0;
  }
  if (!copy.get()) {
    memset(slot, 0, elementSize_);
    return 1;
  }
  memcpy(slot, copy.get(), elementSize_);
  if (sorted_ && compare_ && count_ > 1) {
    const void* prev = At(count_ - 2);
    const void* self = At(count_ - 1);
    if (prev && self && compare_(prev, self) > 0) sorted_ = 0;
  }
  return 1;
}

int VirtualArray::AppendRun(const void* elements, int n) {
  if (n <= 0) return 1;
  const int first = count_;
  if (!SetSize(count_ + n)) return 0;
  const auto* from = static_cast<const unsigned char*>(elements);
  const size_t es = elementSize_;
  for (int done = 0; done < n;) {
    void* slot = At(first + done);
    if (!slot) {
      SetSize(first);  // reported; no stray elements stay behind
      return 0;
    }
    const int run = std::min(perChunk_ - (first + done) % perChunk_, n - done);
    memcpy(slot, from + static_cast<size_t>(done) * es, static_cast<size_t>(run) * es);
    done += run;
  }
  for (int i = first > 0 ? first : 1; sorted_ && compare_ && i < count_; ++i) {
    const void* prev = At(i - 1);
    const void* self = At(i);
    if (prev && self && compare_(prev, self) > 0) sorted_ = 0;
  }
  return 1;
}

int VirtualArray::RemoveAt(int index) {
  if (index < 0 || index >= count_) {
    OutOfRange(index);
    return 0;
  }
  const size_t es = elementSize_;
  const int ci = index / perChunk_;
  const int pi = index % perChunk_;
  VirtualArrayBuffer* b = LoadChunk(ci);
  if (!b) return 0;
  unsigned char* at = b->data + pi * es;
  if (b->locks) {
    SmartPointer** link = &b->locks;
    while (*link) {
      SmartPointer* p = *link;
      if (p->element == at) {
        *link = p->next;
        p->next = nullptr;
        p->buffer = nullptr;
        p->element = nullptr;
      } else {
        if (static_cast<unsigned char*>(p->element) > at) p->element = static_cast<unsigned char*>(p->element) - es;
        link = &p->next;
      }
    }
  }
  ElementCopy removed(at, elementSize_);
  memmove(at, at + es, (perChunk_ - 1 - pi) * es);
  for (int j = ci; j < chunkCount_ - 1; ++j) {
    VirtualArrayBuffer* bj = LoadChunk(j);
    VirtualArrayBuffer* bn = bj ? LoadChunk(j + 1) : nullptr;  // chunk j stays: it was current
    if (!bn) {
      // Reported; move the part already shifted back and put the element
      // where it was.
      int shiftedFrom;
      if (ShiftUp(index, j, &shiftedFrom)) memcpy(chunks_[ci].buffer->data + pi * es, removed.get(), es);
      return 0;
    }
    unsigned char* last = bj->data + (perChunk_ - 1) * es;
    unsigned char* first = bn->data;
    memcpy(last, first, es);
    if (bn->locks) {
      MoveLocks(bn, first, bj, last);
      ShiftLocks(bn, first + es, -static_cast<std::ptrdiff_t>(es));
    }
    memmove(first, first + es, (perChunk_ - 1) * es);
  }
  return SetSize(count_ - 1);
}

int VirtualArray::CheckOrderAt(int index) {
  if (!compare_) {
    sorted_ = 0;
    return 0;
  }
  if (!sorted_) return 0;
  if (index > 0) {
    const void* prev = At(index - 1);
    const void* self = At(index);
    if (prev && self && compare_(prev, self) > 0) {
      sorted_ = 0;
      return 0;
    }
  }
  if (index < count_ - 1) {
    const void* next = At(index + 1);
    const void* self = At(index);
    if (next && self && compare_(next, self) < 0) sorted_ = 0;
  }
  return sorted_;
}
