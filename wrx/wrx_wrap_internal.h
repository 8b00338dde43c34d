// What word wrap's files share among themselves: the parse buffer, the
// wrapped lines, the gap in the line array and the steps the pass calls. Not
// for other modules.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/short_copy.h"
#include "wrx/wrx_block.h"

namespace wrxwrap {

// The plain way of SetPlainWordWrap.
extern bool g_plainWordWrap;

// A paragraph's characters, gathered line by line without a runtime call
// per line. Where the lines' texts already lie one after another in a shared
// block, the bytes are read where they lie instead (borrowed).
class TextBytes {
 public:
  void clear() { size_ = 0, borrowed_ = nullptr; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool borrowed() const { return borrowed_ != nullptr; }
  const char* data() const { return borrowed_ ? borrowed_ : bytes_.get(); }
  char operator[](size_t k) const { return data()[k]; }
  char back() const { return data()[size_ - 1]; }
  void push_back(char c) { Append(&c, 1); }
  // Only into an empty buffer.
  void Borrow(const char* from, size_t count) { borrowed_ = from, size_ = count; }
  // Whether `from` lies right after the borrowed bytes, which it may lengthen.
  bool Continues(const char* from) const { return borrowed_ && from == borrowed_ + size_; }
  void Lengthen(size_t count) { size_ += count; }
  void Append(const char* from, size_t count) {
    if (borrowed_) {
      // Gathered after all: the borrowed bytes are copied first.
      const char* before = borrowed_;
      const size_t length = size_;
      borrowed_ = nullptr, size_ = 0;
      Append(before, length);
    }
    if (size_ + count > capacity_) {
      // A batch holds a buffer per paragraph, most of them short: room for
      // a few lines to start with, not pages of fresh memory each.
      const size_t capacity = std::max(2 * capacity_, size_ + count + 256);
      std::unique_ptr<char[]> bigger(new char[capacity]);
      if (size_) memcpy(bigger.get(), bytes_.get(), size_);
      bytes_ = std::move(bigger);
      capacity_ = capacity;
    }
    CopyShort(bytes_.get() + size_, from, count);
    size_ += count;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  const char* borrowed_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

// A rewrap of many paragraphs keeps a gap of empty slots in the line array
// between the lines it has stored and the lines it has still to read, so
// that a batch that adds or removes lines moves only its own lines instead
// of every line after it. The lines before `at_` lie where the document
// numbers them, the others `size_` slots further on; the wrap reads every
// line through Line(). The document outside the pass never sees the gap:
// error reports are held while it is open (a message box would paint from
// the array) and it closes on every way out of the pass.
class LineGap {
 public:
  explicit LineGap(WrxWindow* w) : w_(w) {}
  LineGap(const LineGap&) = delete;
  LineGap& operator=(const LineGap&) = delete;
  ~LineGap() { Close(); }

  WrxLine* Line(int32_t k) const { return w_->lines[k < at_ ? k : k + size_]; }
  WrxLine* operator[](int32_t k) const { return Line(k); }
  // The lines from the first one still to read on, indexed as the document
  // numbers them: one array for the loops that read only those.
  WrxLine* const* Unread() const { return w_->lines + size_; }

  // Lines from `first` (the first line still to read) that stay as they are
  // cross the gap to the stored side.
  void PassBy(int32_t first, int32_t count) {
    if (size_ == 0) return;
    WrxLine** lines = w_->lines;
    memmove(lines + first, lines + first + size_, size_t(count) * sizeof *lines);
    std::fill(lines + first + count, lines + first + count + size_, nullptr);
    at_ = first + count;
  }

  // Stands for InsertDeleteLines after a batch read from `line` on: its
  // `consumed` lines become `produced`, taking new slots from the gap or
  // giving the ones left over to it, with the same effects on the count, the
  // sections, the stale line, the cursor and the first line shown. `toRead`
  // is about how many lines the pass has still to read, for the room the gap
  // opens with. False when memory ran out, with the document as it was.
  bool Store(int32_t line, int32_t consumed, int32_t produced, int32_t toRead) {
    if (size_ == 0) at_ = line;
    const int32_t change = produced - consumed;
    if (change > size_ && !Widen(change, toRead)) return false;
    PassBy(line, consumed);
    at_ = line + consumed;
    consumedSoFar_ += consumed;
    producedSoFar_ += produced;
    if (change > 0) {
      if (!Open(change)) return false;
    } else if (change < 0) {
      Remove(line + produced, -change);
    }
    w_->wrapInput += change;
    return true;
  }

  // Puts the lines still to read back after the stored ones.
  void Close() {
    if (size_ > 0) {
      WrxLine** lines = w_->lines;
      memmove(lines + at_, lines + at_ + size_, size_t(w_->lineCount - at_) * sizeof *lines);
      std::fill(lines + w_->lineCount, lines + w_->lineCount + size_, nullptr);
      size_ = 0;
    }
    if (holding_) {
      holding_ = false;
      ReleaseErrorReports();
    }
  }

 private:
  void Hold() {
    if (!holding_) HoldErrorReports(), holding_ = true;
  }

  // Makes the gap at least `need` slots, with room for as many more lines as
  // the pass has made so far per line read (a quarter at least), so that it
  // seldom needs widening again.
  bool Widen(int32_t need, int32_t toRead) {
    Hold();
    const int64_t read = std::max<int64_t>(1, consumedSoFar_);
    const int64_t grown = std::max<int64_t>(0, producedSoFar_ - consumedSoFar_);
    const int64_t rest = std::max<int64_t>(0, toRead);
    const double expected = double(rest) * double(grown) / double(read) * 1.25;
    const int64_t room = std::min(4 * rest, std::max(rest / 4, int64_t(std::min(expected, 1e15))));
    const int64_t wanted = std::min<int64_t>(need + room + 64, INT32_MAX / 2 - w_->lineCount);
    const int held = HeldErrorReports();
    int32_t size = int32_t(wanted);
    if (size < need || !ExpandLineArray(w_, w_->lineCount + size)) {
      // Without the room, as the per-batch move would have grown the array.
      DropHeldErrorReports(held);
      size = need;
      if (!ExpandLineArray(w_, w_->lineCount + size)) return false;
    }
    WrxLine** lines = w_->lines;
    memmove(lines + at_ + size, lines + at_ + size_, size_t(w_->lineCount - at_) * sizeof *lines);
    std::fill(lines + at_ + size_, lines + at_ + size, nullptr);
    size_ = size;
    return true;
  }

  // As ShiftLines opens `count` lines at `at_`, from the gap.
  bool Open(int32_t count) {
    const int32_t at = at_;
    w_->lineCount += count;
    for (int32_t i = at; i < at + count; ++i) {
      if (!InitLine(w_, i)) {
        for (int32_t k = at; k < i; ++k) FreeLine(w_, k);
        w_->lineCount -= count;
        return false;
      }
    }
    at_ += count;
    size_ -= count;
    if (at < w_->staleLine) w_->staleLine = at;
    AdjustSectionLines(w_, at - 1, count);
    return true;
  }

  // As ShiftLines deletes `count` lines from `from` (just before `at_`),
  // their slots joining the gap instead of the lines after them moving.
  void Remove(int32_t from, int32_t count) {
    Hold();
    for (int32_t i = from; i < from + count; ++i) FreeLine(w_, i);
    at_ = from;
    size_ += count;
    w_->lineCount -= count;
    if (std::max(0, from - 1) < w_->staleLine) w_->staleLine = std::max(0, from - 1);
    AdjustSectionLines(w_, from, -count);
    if (w_->lineCount == 0) {
      Close();
      w_->lineCount = 1;
      if (!InitLine(w_, 0)) return;
    }
    if (w_->curLine >= w_->lineCount) {
      w_->curLine = w_->lineCount - 1;
      const WrxLine* l = Line(w_->curLine);
      w_->curCol = l ? l->length : 0;
    }
    if (w_->firstLine >= w_->lineCount) w_->firstLine = w_->lineCount - 1;
  }

  WrxWindow* w_;
  int32_t at_ = 0, size_ = 0;
  int64_t consumedSoFar_ = 0, producedSoFar_ = 0;
  bool holding_ = false;
};

struct WrapBuffer {
  TextBytes text;
  WrxTextArena* arena = nullptr;  // of borrowed text; null for the document's bytes
  std::vector<uint8_t> ids;       // filled only when the fonts differ
  const uint8_t* idp = nullptr;   // the font id of each character
  bool oneFont = false;
  int32_t input = 0;  // last source line consumed
  int32_t para = 0, cell = 0, frame = 0;
  int32_t section = 0;
  bool endOfDocument = false;
  bool restyled = false;  // fonts were put under the paragraph's style
};

// One output line, as positions into the parse buffer.
struct WrapLine {
  // The tab widths past the line's count are never read: left unset, which
  // spares clearing them for every line.
  WrapLine() {}
  size_t start = 0, length = 0;
  uint32_t flags = 0;
  uint32_t infoFlags = 0;
  int32_t tabCount = 0;
  int32_t tabWidths[20];
  int32_t justifyExtra = 0, justifyRemainder = 0, spaces = 0, spacesBeforeTab = 0;
  bool boxed = false;                    // holds field text drawn in boxes
  int32_t gapColumn = -1, gapWidth = 0;  // x jumps over a frame before this character
  int32_t blockHeight = 0;
  int32_t height = -1;  // device pixels; -1 = not measured (no printer metrics)
};

constexpr DWORD kFieldStyle = 0x2000;
constexpr int32_t kBoxAllowanceTwips = 40;

inline int32_t Pixels(WrxWindow* w, int32_t twips) { return MulDiv(twips, w->resX ? w->resX : 96, 1440); }

inline bool EndsFill(const WrxWindow* w, uint8_t c) {
  return c == w->paraEnd || c == WRX_ROWEND || c == w->cellEnd || c == WRX_PAGEBREAK || c == WRX_HEADERDELIM ||
         c == WRX_FOOTERDELIM;
}

inline int32_t Capacity(const WrxWindow* w) { return std::max(w->wrapBufSize, 2 * WRX_MAXLINELEN + 2048); }

// One font id over and over, for the paragraphs of a pass that are in one
// font: their ids need not be gathered. One buffer per id, never moved, so
// that every paragraph of a batch may point into it.
class SameIds {
 public:
  explicit SameIds(const WrxWindow* w) : size_(size_t(Capacity(w)) + WRX_MAXLINELEN + 2) {}
  // Null when `count` is more than a buffer holds.
  const uint8_t* Get(uint8_t id, size_t count) {
    if (count > size_) return nullptr;
    if (buffers_[id].empty()) buffers_[id].assign(size_, id);
    return buffers_[id].data();
  }

 private:
  size_t size_;
  std::vector<uint8_t> buffers_[256];
};

inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

// One paragraph wrapped but not stored yet: its parse buffer, its lines, and
// how many of the document's lines it was taken from.
struct WrappedPara {
  WrapBuffer b;
  std::vector<WrapLine> lines;
  int32_t consumed = 0;
  bool paraStart = false;  // wrapped as a paragraph's start
  int32_t width = 0;       // the width it was wrapped at
};

// A wrapped line made ready in memory of its own, so that a pass that runs
// out of memory stops before it has touched the document. A line whose
// paragraph was borrowed where it lies keeps its text there, and holds its
// share of that block from here on, so that the lines it replaces cannot
// free it. A line that will take the place of an old line at least as long
// writes over the old line's buffers instead, and a line of one font keeps
// no font array: nothing to allocate, and nothing that can fail.
struct PreparedLine {
  char* text = nullptr;
  uint8_t* ids = nullptr;
  WrxLineInfo* info = nullptr;
  WrxTextArena* arena = nullptr;  // holds the text
  bool inBlock = false;           // the text lies in a shared block
  bool borrowed = false;          // ... the one it was read from
  bool reuseText = false, reuseIds = false, sharedIds = false;
  uint8_t sharedId = 0;
  uint32_t kept = 0;  // LF_KEEP of the paragraph's own line whose place it takes
};

// Gathers a paragraph into the parse buffer. `lines` from `first` on, as
// LineGap::Unread gives them.
void FillWrapBuffer(WrxWindow* w, WrxLine* const* lines, int32_t first, int32_t count, WrapBuffer& b, SameIds& same);

// Stores wrapped paragraphs in place of the lines they were taken from: 0,
// or the error to report.
int StoreBatch(WrxWindow* w, LineGap& lines, bool gapped, int32_t toRead, int32_t line, WrappedPara* paras,
               size_t count, std::vector<PreparedLine>& prepared);

// What a wrap pass reads besides the lines and their paragraph.
uint64_t PassDigest(const WrxWindow* w);
// The lines from `first` on that a rewrap would leave as they are, or 0.
int32_t UnchangedLines(const WrxWindow* w, WrxLine* const* lines, uint64_t pass, int32_t first, bool paraStart);
// Stamps the first line of each paragraph just stored from `line` on.
void StampBatch(WrxWindow* w, const LineGap& lines, uint64_t pass, int32_t line, const WrappedPara* paras,
                size_t count);

}  // namespace wrxwrap
