// Appending a reader's text to the end of the document many runs at a time:
// the window is found once, the line array grows once, and consecutive runs
// of one paragraph record share a line instead of each making its own.
// Their texts go one after another into one block of the call's own (an
// arena counted by its lines, as word wrap makes them): no heap block per
// line, and the first wrap reads each paragraph where it lies instead of
// copying it and freeing a block per line.
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The runs stored from `next` on in `arena`: 1, or 0 when one could not be.
int AppendRuns(WrxWindow* w, HWND hwnd, const char* text, const WrxTextRun* runs, int count, int32_t limit,
               WrxTextArena* arena, char* next) {
  for (int i = 0; i < count;) {
    const WrxTextRun& first = runs[i];
    const char* t = text + first.offset;
    if (!PlainRun(w, t, first.length, limit)) {
      // Markers, line ends and long runs take the general path, alone.
      if (first.length > 0) {
        const std::string copy(t, size_t(first.length));
        if (!InsertWrxText(hwnd, copy.c_str(), first.fontId, first.paraId, -1, -1, 0)) return 0;
      }
      ++i;
      continue;
    }
    // The runs this line takes: plain ones of the same paragraph record
    // that fit, up to the first that ends the paragraph.
    const bool paraOk = first.paraId >= 0 && size_t(first.paraId) < w->paras.size();
    int end = i;
    int32_t length = 0;
    bool oneFont = true;
    auto fontOf = [w](int id) { return FontInUse(w, id) ? id : (FontInUse(w, w->inputFont) ? w->inputFont : 0); };
    const int firstFont = fontOf(first.fontId);
    while (end < count) {
      const WrxTextRun& r = runs[end];
      const char* rt = text + r.offset;
      if (end > i && (r.paraId != first.paraId || length + r.length >= limit || !PlainRun(w, rt, r.length, limit)))
        break;
      length += r.length;
      if (fontOf(r.fontId) != firstFont) oneFont = false;
      ++end;
      if (uint8_t(rt[r.length - 1]) == w->paraEnd) break;
    }
    const int32_t line = w->lineCount;
    if (!ShiftLines(w, line, 1, 'B')) return 0;
    WrxLine* l = w->lines[line];
    uint8_t* ids = nullptr;
    if (!oneFont) {
      ids = static_cast<uint8_t*>(sAlloc(length + 2));
      if (!ids) {
        ShiftLines(w, line, 1, 'D');
        return WrxErrorBox(w, 108, "AppendWrxRuns");
      }
    }
    ++w->modified;  // as LineAlloc counts a line's change
    l->text = next;
    l->length = length;
    l->arena = arena;
    l->flags |= LF_ARENATEXT;
    ++arena->lines;
    next += length;
    int32_t at = 0;
    for (int k = i; k < end; ++k) {
      memcpy(l->text + at, text + runs[k].offset, size_t(runs[k].length));
      if (ids) memset(ids + at, fontOf(runs[k].fontId), size_t(runs[k].length));
      at += runs[k].length;
    }
    if (ids) {
      ids[length] = ids[length + 1] = ids[length - 1];
      l->fontIds = reinterpret_cast<uintptr_t>(ids);
    } else {
      l->fontIds = MakeSharedIds(uint8_t(firstFont));
    }
    if (paraOk) l->para = first.paraId;
    SetLineFlagsFromText(w, line);
    i = end;
  }
  return 1;
}

}  // namespace

int AppendWrxRuns(HWND hwnd, const char* text, const WrxTextRun* runs, int count) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !text || !runs || count <= 0) return 0;
  const int32_t limit = w->arg.wordWrap ? (WRX_MAXLINELEN + 2) / 3 : WRX_MAXLINELEN - 2;
  // At most one new line per run: the array grows once, not run by run.
  if (!ExpandLineArray(w, w->lineCount + count)) return WrxErrorBox(w, 88, "AppendWrxRuns");
  size_t bytes = 0;
  for (int i = 0; i < count; ++i) bytes += size_t(std::max(0, runs[i].length));
  auto* arena = static_cast<WrxTextArena*>(sAlloc(long(sizeof(WrxTextArena) + bytes)));
  if (!arena) return WrxErrorBox(w, 108, "AppendWrxRuns");
  // Held by this call too: a marker or line end taken by the general path
  // may change the lines already stored here.
  arena->lines = 1;
  char* next = reinterpret_cast<char*>(arena + 1);
  const int done = AppendRuns(w, hwnd, text, runs, count, limit, arena, next);
  if (--arena->lines == 0) free(arena);
  return done;
}
