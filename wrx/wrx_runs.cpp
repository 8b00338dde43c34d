// Appending a reader's text to the end of the document many runs at a time:
// the window is found once, the runs are first grouped into lines, so the
// line array grows once to the lines needed, and consecutive runs of one
// paragraph record share a line instead of each making its own. Their texts
// go into one block of the call's own (an arena counted by its lines, as word
// wrap makes them), in one copy when the runs lie one after another, as a
// reader gathers them: no heap block per line, and the first wrap reads each
// paragraph where it lies instead of copying it and freeing a block per line.
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

bool FontInUse(const WrxWindow* w, int id) { return id >= 0 && id < w->fontCount && w->fonts[id].inUse; }

// Text the one-line path of InsertWrxText would take whole: no control code
// but the tab, save one paragraph end at its close.
bool PlainRun(const WrxWindow* w, const char* t, int32_t n, int32_t limit) {
  if (n <= 0 || n >= limit) return false;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = uint8_t(t[i]);
    if (c < 32 && c != WRX_TAB && !(c == w->paraEnd && i == n - 1)) return false;
  }
  return true;
}

// The runs from `first` up to `end` as one line of `length` bytes; a run
// the general path takes is a line of its own with `plain` false.
struct PlannedLine {
  int first, end;
  int32_t length;
  bool plain, oneFont;
};

int FontOf(const WrxWindow* w, int id) {
  return FontInUse(w, id) ? id : (FontInUse(w, w->inputFont) ? w->inputFont : 0);
}

// The lines the runs make: plain runs of the same paragraph record that fit,
// up to the first that ends the paragraph; markers, line ends and long runs
// alone.
void PlanLines(const WrxWindow* w, const char* text, const WrxTextRun* runs, int count, int32_t limit,
               std::vector<PlannedLine>& plan) {
  for (int i = 0; i < count;) {
    const WrxTextRun& first = runs[i];
    if (!PlainRun(w, text + first.offset, first.length, limit)) {
      if (first.length > 0) plan.push_back({i, i + 1, first.length, false, true});
      ++i;
      continue;
    }
    int end = i;
    int32_t length = 0;
    bool oneFont = true;
    const int firstFont = FontOf(w, first.fontId);
    while (end < count) {
      const WrxTextRun& r = runs[end];
      const char* rt = text + r.offset;
      if (end > i && (r.paraId != first.paraId || length + r.length >= limit || !PlainRun(w, rt, r.length, limit)))
        break;
      length += r.length;
      if (FontOf(w, r.fontId) != firstFont) oneFont = false;
      ++end;
      if (uint8_t(rt[r.length - 1]) == w->paraEnd) break;
    }
    plan.push_back({i, end, length, true, oneFont});
    i = end;
  }
}

// Whether each run starts where the one before ends: then the lines' texts
// lie in `text` as they will in the arena, and one copy moves them all.
bool RunsAdjoin(const WrxTextRun* runs, int count) {
  if (runs[0].offset < 0) return false;
  for (int i = 0; i < count; ++i)
    if (runs[i].length < 0 || (i > 0 && runs[i].offset != runs[i - 1].offset + runs[i - 1].length)) return false;
  return true;
}

// The planned lines stored, their texts in `arena` (`block`: the runs' bytes
// copied whole, or null to copy them line by line from `next`): 1, or 0 when
// one could not be.
int StoreLines(WrxWindow* w, HWND hwnd, const char* text, const WrxTextRun* runs,
               const std::vector<PlannedLine>& plan, WrxTextArena* arena, const char* block, char* next) {
  for (const PlannedLine& p : plan) {
    const WrxTextRun& first = runs[p.first];
    if (!p.plain) {
      const std::string copy(text + first.offset, size_t(first.length));
      if (!InsertWrxText(hwnd, copy.c_str(), first.fontId, first.paraId, -1, -1, 0)) return 0;
      continue;
    }
    const int32_t line = w->lineCount;
    if (!ShiftLines(w, line, 1, 'B')) return 0;
    WrxLine* l = w->lines[line];
    uint8_t* ids = nullptr;
    if (!p.oneFont) {
      ids = static_cast<uint8_t*>(sAlloc(p.length + 2));
      if (!ids) {
        ShiftLines(w, line, 1, 'D');
        return WrxErrorBox(w, 108, "AppendWrxRuns");
      }
    }
    ++w->modified;  // as LineAlloc counts a line's change
    if (block) {
      l->text = const_cast<char*>(block) + (first.offset - runs[0].offset);
    } else {
      l->text = next;
      for (int k = p.first, at = 0; k < p.end; at += runs[k++].length)
        memcpy(next + at, text + runs[k].offset, size_t(runs[k].length));
      next += p.length;
    }
    l->length = p.length;
    l->arena = arena;
    l->flags |= LF_ARENATEXT;
    ++arena->lines;
    if (ids) {
      for (int k = p.first, at = 0; k < p.end; at += runs[k++].length)
        memset(ids + at, FontOf(w, runs[k].fontId), size_t(runs[k].length));
      ids[p.length] = ids[p.length + 1] = ids[p.length - 1];
      l->fontIds = reinterpret_cast<uintptr_t>(ids);
    } else {
      l->fontIds = MakeSharedIds(uint8_t(FontOf(w, first.fontId)));
    }
    if (first.paraId >= 0 && size_t(first.paraId) < w->paras.size()) l->para = first.paraId;
    SetLineFlagsFromText(w, line);
  }
  return 1;
}

}  // namespace

int AppendWrxRuns(HWND hwnd, const char* text, const WrxTextRun* runs, int count) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !text || !runs || count <= 0) return 0;
  const int32_t limit = w->arg.wordWrap ? (WRX_MAXLINELEN + 2) / 3 : WRX_MAXLINELEN - 2;
  std::vector<PlannedLine> plan;
  size_t bytes = 0;
  int32_t plainLines = 0;
  try {
    plan.reserve(size_t(count));
    PlanLines(w, text, runs, count, limit, plan);
  } catch (const std::bad_alloc&) {
    return WrxErrorBox(w, 108, "AppendWrxRuns");
  }
  for (int i = 0; i < count; ++i) bytes += size_t(std::max(0, runs[i].length));
  for (const PlannedLine& p : plan) plainLines += p.plain;
  // The array grows once, to the lines the plain runs make (the general
  // path grows it for its own).
  if (!ExpandLineArray(w, w->lineCount + plainLines)) return WrxErrorBox(w, 88, "AppendWrxRuns");
  auto* arena = static_cast<WrxTextArena*>(sAlloc(long(sizeof(WrxTextArena) + bytes)));
  if (!arena) return WrxErrorBox(w, 108, "AppendWrxRuns");
  // Held by this call too: a marker or line end taken by the general path
  // may change the lines already stored here.
  arena->lines = 1;
  char* next = reinterpret_cast<char*>(arena + 1);
  const char* block = nullptr;
  if (RunsAdjoin(runs, count)) {
    memcpy(next, text + runs[0].offset, bytes);
    block = next;
  }
  const int done = StoreLines(w, hwnd, text, runs, plan, arena, block, next);
  if (--arena->lines == 0) free(arena);
  return done;
}
