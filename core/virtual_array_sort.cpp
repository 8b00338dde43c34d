// The virtual array's stable sort: each chunk sorted, then the chunks merged.
#include "core/virtual_array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/virtual_array_internal.h"

using virtual_array_internal::DropLocks;
using virtual_array_internal::kModule;

// ---- Sort -----------------------------------------------------------------
// A stable merge sort. The compare function is opaque and reached through a
// pointer, and what its calls cost is mostly the branch inside it that the
// processor guesses wrong: half the time when the outcome is a coin toss, as
// in an even merge or a quicksort's partition. So the merges are uneven, a
// run of a quarter's length into one of three quarters: the outcome leans to
// the long run and is guessed right more often, which more than pays for the
// extra comparisons. Equal keys keep their order, so a second sort by another
// key keeps the first order among equals.

namespace {

// Runs this short are sorted by insertion before the merging starts.
constexpr size_t kInsertionRun = 16;

// The shorter run's share of an uneven merge.
size_t ShortRun(size_t n) { return std::max<size_t>(1, n / 4); }

// N is the record width for the common small records, so that every move is a
// fixed-size copy; 0 takes the width `es` at run time.
template <size_t N>
constexpr size_t WidthOf(size_t es) {
  return N ? N : es;
}

// Straight insertion: its comparisons mostly come out the same way, so they
// are cheap, and the moves stay within a short run. `hold` takes one record.
template <size_t N>
void InsertionSort(unsigned char* a, size_t n, size_t es, VirtualArrayCompare cmp, unsigned char* hold) {
  const size_t w = WidthOf<N>(es);
  for (size_t i = 1; i < n; ++i) {
    unsigned char* p = a + i * w;
    if (cmp(p - w, p) <= 0) continue;
    memcpy(hold, p, w);
    do {
      memcpy(p, p - w, w);
      p -= w;
    } while (p != a && cmp(p - w, hold) > 0);
    memcpy(p, hold, w);
  }
}

// Merges two sorted runs into `out`, the left one first among equal keys.
template <size_t N>
void MergeRuns(const unsigned char* l, const unsigned char* lEnd, const unsigned char* r, const unsigned char* rEnd,
               unsigned char* out, size_t es, VirtualArrayCompare cmp) {
  const size_t w = WidthOf<N>(es);
  const size_t leftBytes = lEnd - l, rightBytes = rEnd - r;
  // Runs already in order across their seam, either way round, cost one or
  // two comparisons: sorted and reversed input sort in linear time.
  if (!leftBytes || !rightBytes || cmp(lEnd - w, r) <= 0) {
    memcpy(out, l, leftBytes);
    memcpy(out + leftBytes, r, rightBytes);
    return;
  }
  if (cmp(rEnd - w, l) < 0) {
    memcpy(out, r, rightBytes);
    memcpy(out + rightBytes, l, leftBytes);
    return;
  }
  while (l < lEnd && r < rEnd) {
    if (cmp(r, l) < 0) {
      memcpy(out, r, w);
      r += w;
    } else {
      memcpy(out, l, w);
      l += w;
    }
    out += w;
  }
  memcpy(out, l, lEnd - l);
  memcpy(out + (lEnd - l), r, rEnd - r);
}

// Sorts the n records at `a`, leaving them at `a` or, with `intoB`, at `b`;
// each holds n records and the other one is scratch.
template <size_t N>
void MergeSortInto(unsigned char* a, unsigned char* b, size_t n, bool intoB, size_t es, VirtualArrayCompare cmp) {
  const size_t w = WidthOf<N>(es);
  if (n <= kInsertionRun) {
    InsertionSort<N>(a, n, es, cmp, b);
    if (intoB) memcpy(b, a, n * w);
    return;
  }
  const size_t m = ShortRun(n);
  MergeSortInto<N>(a, b, m, !intoB, es, cmp);
  MergeSortInto<N>(a + m * w, b + m * w, n - m, !intoB, es, cmp);
  unsigned char* from = intoB ? a : b;
  MergeRuns<N>(from, from + m * w, from + m * w, from + n * w, intoB ? b : a, es, cmp);
}

// Sorts n records in place; `scratch` holds n records.
template <size_t N>
void MergeSort(unsigned char* data, size_t n, size_t es, VirtualArrayCompare cmp, unsigned char* scratch) {
  const size_t w = WidthOf<N>(es);
  size_t ordered = 1;
  while (ordered < n && cmp(data + (ordered - 1) * w, data + ordered * w) <= 0) ++ordered;
  if (ordered < n) MergeSortInto<N>(data, scratch, n, false, es, cmp);
}

// Merges sorted chunks into one run, in the chunks' own blocks: a block read
// to its end takes the next records out, so two spare blocks are all the
// merge needs beyond the array (a fresh block the size of the array would
// cost a page fault for each of its pages).
template <size_t N>
class ChunkMerger {
 public:
  ChunkMerger(size_t es, size_t perChunk, size_t count, VirtualArrayCompare cmp)
      : w_(WidthOf<N>(es)), perChunk_(perChunk), count_(count), cmp_(cmp) {}

  // `blocks` holds the chunks in order, each sorted, and on return the
  // merged order; `spare` holds at least two blocks, and as many on return.
  void Merge(std::vector<unsigned char*>& blocks, std::vector<unsigned char*>& spare) {
    blocks_ = &blocks;
    spare_ = &spare;
    out_.resize(blocks.size());
    MergeRange(0, blocks.size());
  }

 private:
  // A run's next record, in the run's blocks [block, endBlock).
  struct Cursor {
    size_t block, endBlock;
    const unsigned char* at;
    const unsigned char* end;
  };

  void MergeRange(size_t first, size_t last) {
    if (last - first < 2) return;
    const size_t middle = first + ShortRun(last - first);
    MergeRange(first, middle);
    MergeRange(middle, last);
    MergePair(first, middle, last);
  }

  size_t BlockBytes(size_t block) const { return std::min(perChunk_, count_ - block * perChunk_) * w_; }
  Cursor Start(size_t block, size_t endBlock) const {
    const unsigned char* at = (*blocks_)[block];
    return {block, endBlock, at, at + BlockBytes(block)};
  }
  // Past a block read to its end: the block is free for output. False at
  // the run's end.
  bool NextBlock(Cursor& c) {
    spare_->push_back((*blocks_)[c.block]);
    if (++c.block == c.endBlock) return false;
    c.at = (*blocks_)[c.block];
    c.end = c.at + BlockBytes(c.block);
    return true;
  }
  // The next output block, and its end in `end`. Each block taken here was
  // freed by the runs first, but for the two spares: output can lead what
  // the runs have freed by a block of each.
  unsigned char* NextOutput(unsigned char** end) {
    unsigned char* at = spare_->back();
    spare_->pop_back();
    out_[++outBlock_] = at;
    *end = at + BlockBytes(outBlock_);
    return at;
  }
  // Copies the rest of a run out, from `at` on.
  void Drain(Cursor& c, unsigned char* at, unsigned char* end) {
    for (;;) {
      if (at == end) at = NextOutput(&end);
      const size_t bytes = std::min<size_t>(c.end - c.at, end - at);
      memcpy(at, c.at, bytes);
      at += bytes;
      c.at += bytes;
      if (c.at == c.end && !NextBlock(c)) return;
    }
  }

  void MergePair(size_t first, size_t middle, size_t last) {
    std::vector<unsigned char*>& blocks = *blocks_;
    // Runs already in order across their seam keep their blocks.
    if (cmp_(blocks[middle - 1] + BlockBytes(middle - 1) - w_, blocks[middle]) <= 0) return;
    Cursor l = Start(first, middle), r = Start(middle, last);
    const VirtualArrayCompare cmp = cmp_;
    const size_t w = WidthOf<N>(w_);  // a constant for the typed widths
    outBlock_ = first - 1;
    unsigned char* end = nullptr;
    unsigned char* at = NextOutput(&end);
    for (;;) {
      // The cursors stay in locals here: the compare function could, for all
      // the compiler knows, reach any member.
      const unsigned char* lAt = l.at;
      const unsigned char* rAt = r.at;
      const unsigned char* lEnd = l.end;
      const unsigned char* rEnd = r.end;
      const unsigned char* outEnd = end;
      while (at != outEnd) {
        if (cmp(rAt, lAt) < 0) {
          memcpy(at, rAt, w);
          at += w;
          rAt += w;
          if (rAt == rEnd) break;
        } else {
          memcpy(at, lAt, w);
          at += w;
          lAt += w;
          if (lAt == lEnd) break;
        }
      }
      l.at = lAt;
      r.at = rAt;
      if (rAt == rEnd && !NextBlock(r)) {
        Drain(l, at, end);
        break;
      }
      if (lAt == lEnd && !NextBlock(l)) {
        Drain(r, at, end);
        break;
      }
      if (at == end) at = NextOutput(&end);
    }
    std::copy(out_.begin() + first, out_.begin() + last, blocks.begin() + first);
  }

  const size_t w_, perChunk_, count_;
  const VirtualArrayCompare cmp_;
  std::vector<unsigned char*>* blocks_ = nullptr;
  std::vector<unsigned char*>* spare_ = nullptr;
  std::vector<unsigned char*> out_;
  size_t outBlock_ = 0;
};

void SortRecords(unsigned char* data, int n, size_t es, VirtualArrayCompare cmp, unsigned char* scratch) {
  switch (es) {
    case 4: MergeSort<4>(data, n, es, cmp, scratch); return;
    case 8: MergeSort<8>(data, n, es, cmp, scratch); return;
    case 12: MergeSort<12>(data, n, es, cmp, scratch); return;
    case 16: MergeSort<16>(data, n, es, cmp, scratch); return;
    case 20: MergeSort<20>(data, n, es, cmp, scratch); return;
    case 24: MergeSort<24>(data, n, es, cmp, scratch); return;
    case 32: MergeSort<32>(data, n, es, cmp, scratch); return;
    default: MergeSort<0>(data, n, es, cmp, scratch); return;
  }
}

void MergeChunks(std::vector<unsigned char*>& blocks, std::vector<unsigned char*>& spare, size_t es, size_t perChunk,
                 size_t count, VirtualArrayCompare cmp) {
  switch (es) {
    case 4: ChunkMerger<4>(es, perChunk, count, cmp).Merge(blocks, spare); return;
    case 8: ChunkMerger<8>(es, perChunk, count, cmp).Merge(blocks, spare); return;
    case 12: ChunkMerger<12>(es, perChunk, count, cmp).Merge(blocks, spare); return;
    case 16: ChunkMerger<16>(es, perChunk, count, cmp).Merge(blocks, spare); return;
    case 20: ChunkMerger<20>(es, perChunk, count, cmp).Merge(blocks, spare); return;
    case 24: ChunkMerger<24>(es, perChunk, count, cmp).Merge(blocks, spare); return;
    case 32: ChunkMerger<32>(es, perChunk, count, cmp).Merge(blocks, spare); return;
    default: ChunkMerger<0>(es, perChunk, count, cmp).Merge(blocks, spare); return;
  }
}

// One sorted run of the merge: the current element lies in the resident
// chunk or in a window read ahead from the swap file.
struct Run {
  const unsigned char* current = nullptr;
  const unsigned char* windowEnd = nullptr;
  int32_t filePos = -1;  // next unread byte in the swap file (swapped runs)
  int64_t fileLeft = 0;  // bytes not yet read from the file
  std::vector<unsigned char> window;
};

// Reads a swapped run's next window; false when the file cannot be read.
bool RefillRun(Run& r, void* file, size_t windowBytes) {
  size_t bytes = static_cast<size_t>(std::min<int64_t>(r.fileLeft, static_cast<int64_t>(windowBytes)));
  if (!g_virtualArrayHooks.readSwap(file, r.filePos, r.window.data(), bytes)) return false;
  r.filePos += static_cast<int32_t>(bytes);
  r.fileLeft -= bytes;
  r.current = r.window.data();
  r.windowEnd = r.current + bytes;
  return true;
}

// The window each swapped run reads ahead: together about a megabyte, at
// least a page, at most a chunk, in whole elements.
size_t RunWindowBytes(int swapped, size_t chunkBytes, size_t es) {
  size_t windowBytes = swapped ? (1u << 20) / swapped : chunkBytes;
  windowBytes = std::max<size_t>(windowBytes, 4096);
  windowBytes = std::min<size_t>(windowBytes, chunkBytes);
  return std::max<size_t>(windowBytes / es, 1) * es;
}

// A loser tree over the runs' current elements: the top is the run whose
// element comes next; equal elements come in run order, so the merge is
// stable.
class LoserTree {
 public:
  LoserTree(std::vector<Run>& run, VirtualArrayCompare cmp) : cmp_(cmp) {
    const int runs = static_cast<int>(run.size());
    while (leaves_ < runs) leaves_ *= 2;
    current_.assign(leaves_, nullptr);
    for (int k = 0; k < runs; ++k) current_[k] = run[k].current;
    tree_.resize(leaves_);
    // Build bottom-up: winners climb, losers stay in the nodes.
    std::vector<int> winner(2 * leaves_);
    for (int i = 0; i < leaves_; ++i) winner[leaves_ + i] = i;
    for (int n = leaves_ - 1; n >= 1; --n) {
      int a = winner[2 * n], b = winner[2 * n + 1];
      if (Less(a, b)) {
        winner[n] = a;
        tree_[n] = b;
      } else {
        winner[n] = b;
        tree_[n] = a;
      }
    }
    top_ = leaves_ > 1 ? winner[1] : 0;
  }

  int Top() const { return top_; }

  // The top run moved on to `next` (none when it is spent).
  void Advance(const unsigned char* next) {
    current_[top_] = next;
    // Replay the winner's path; select rather than branch, as the outcome
    // of each comparison is a coin toss on random keys.
    int w = top_;
    for (int node = (leaves_ + w) / 2; node >= 1; node /= 2) {
      const int t = tree_[node];
      const bool swap = Less(t, w);
      tree_[node] = swap ? w : t;
      w = swap ? t : w;
    }
    top_ = w;
  }

 private:
  bool Less(int a, int b) const {
    const unsigned char* x = current_[a];
    const unsigned char* y = current_[b];
    if (!x) return false;
    if (!y) return true;
    int r = cmp_(x, y);
    return r < 0 || (r == 0 && a < b);
  }

  VirtualArrayCompare cmp_;
  int leaves_ = 1;
  // Current element of each run; none once a run (or a padding leaf) is spent.
  std::vector<const unsigned char*> current_;
  std::vector<int> tree_;
  int top_ = 0;
};

}  // namespace

void VirtualArray::Sort(VirtualArrayCompare compare) {
  for (int i = 0; i < bufferCount_; ++i) DropLocks(buffers_[i]);
  if (compare) compare_ = compare;
  if (!compare_) return;
  sorted_ = 1;
  if (chunkCount_ == 0) return;
  std::unique_ptr<unsigned char, decltype(&free)> scratch(static_cast<unsigned char*>(malloc(chunkBytes_)), free);
  if (!scratch) {
    Fail(kModule, __LINE__, "Out of memory for sorting");
    sorted_ = 0;
    return;
  }
  bool inOrder = true;
  if (!SortEachChunk(scratch.get(), &inOrder)) {
    sorted_ = 0;  // reported; the elements are all still there
    return;
  }
  if (chunkCount_ == 1 || inOrder) return;
  {
    unsigned char* block = scratch.release();
    const bool merged = MergeResidentChunks(&block);
    scratch.reset(block);
    if (merged) return;
  }
  // The array keeps its elements when the merge fails, sorted chunk by chunk
  // only.
  if (!MergeRuns()) sorted_ = 0;
}

// Runs: every chunk sorted in place. Chunks that follow on in order need no
// merge, so sorting a sorted array reads it once. False when a chunk cannot
// be loaded (reported).
bool VirtualArray::SortEachChunk(unsigned char* scratch, bool* inOrder) {
  const size_t es = elementSize_;
  std::vector<unsigned char> previousLast(es);
  for (int k = 0; k < chunkCount_; ++k) {
    VirtualArrayBuffer* b = LoadChunk(k);
    if (!b) return false;
    const int n = ChunkElements(k);
    SortRecords(b->data, n, es, compare_, scratch);
    if (k > 0 && *inOrder && compare_(previousLast.data(), b->data) > 0) *inOrder = false;
    memcpy(previousLast.data(), b->data + (n - 1) * es, es);
  }
  return true;
}

// Merge through a loser tree, reading swapped runs in windows, into a new
// array whose tables this one then takes over.
bool VirtualArray::MergeRuns() {
  const size_t es = elementSize_;
  const int runs = chunkCount_;
  int swapped = 0;
  for (int k = 0; k < runs; ++k)
    if (!chunks_[k].buffer) ++swapped;
  const size_t windowBytes = RunWindowBytes(swapped, chunkBytes_, es);

  std::vector<Run> run(runs);
  for (int k = 0; k < runs; ++k) {
    Run& r = run[k];
    const int64_t length = static_cast<int64_t>(ChunkElements(k)) * es;
    chunks_[k].mergeOffset = 0;
    chunks_[k].mergeLength = static_cast<int32_t>(length);
    if (chunks_[k].buffer) {
      r.current = chunks_[k].buffer->data;
      r.windowEnd = r.current + length;
    } else {
      r.window.resize(windowBytes);
      r.filePos = chunks_[k].filePos;
      r.fileLeft = length;
      if (!RefillRun(r, tempFile_, windowBytes)) {
        Fail(kModule, __LINE__, "Reading temporary file");
        return false;
      }
    }
  }

  VirtualArray merged("Temp sort", elementSize_, compare_, flags_);
  if (!merged.SetSize(count_, true)) return false;
  LoserTree tree(run, compare_);
  for (int c = 0; c < merged.chunkCount_; ++c) {
    VirtualArrayBuffer* out = merged.LoadChunk(c);
    if (!out) return false;
    unsigned char* dest = out->data;
    const int n = merged.ChunkElements(c);
    for (int s = 0; s < n; ++s, dest += es) {
      Run& r = run[tree.Top()];
      memcpy(dest, r.current, es);
      r.current += es;
      if (r.current >= r.windowEnd) {
        if (r.fileLeft > 0) {
          if (!RefillRun(r, tempFile_, windowBytes)) {
            Fail(kModule, __LINE__, "Reading temporary file");
            return false;
          }
        } else {
          r.current = nullptr;
        }
      }
      tree.Advance(r.current);
    }
  }
  TakeTablesOf(merged);
  return true;
}

// Takes over the other array's tables; the old ones go with it.
void VirtualArray::TakeTablesOf(VirtualArray& other) {
  std::swap(buffers_, other.buffers_);
  std::swap(bufferCount_, other.bufferCount_);
  std::swap(chunks_, other.chunks_);
  std::swap(chunkCount_, other.chunkCount_);
  std::swap(tempFile_, other.tempFile_);
  lastChunk_ = other.lastChunk_;
  other.lastChunk_ = -1;
}

// When every chunk is in memory, the sorted chunks merge in their own blocks
// and the buffers take the blocks in their new order; false, with nothing
// changed, leaves the merge that goes run by run through the swap file.
// `scratch` is a block of the caller's, which may come back as another one.
bool VirtualArray::MergeResidentChunks(unsigned char** scratch) {
  if (bufferCount_ < chunkCount_) return false;
  std::vector<unsigned char*> blocks(chunkCount_);
  for (int k = 0; k < chunkCount_; ++k) {
    if (!chunks_[k].buffer) return false;
    blocks[k] = chunks_[k].buffer->data;
  }
  auto* extra = static_cast<unsigned char*>(malloc(chunkBytes_));
  if (!extra) return false;
  std::vector<unsigned char*> spare = {*scratch, extra};
  MergeChunks(blocks, spare, elementSize_, perChunk_, count_, compare_);
  for (int k = 0; k < chunkCount_; ++k) {
    VirtualArrayBuffer* b = chunks_[k].buffer;
    b->memory = b->data = blocks[k];
  }
  *scratch = spare[0];
  free(spare[1]);
  return true;
}
