// Small shared helpers of the control and the host call that extracts,
// finds or replaces text by absolute character position.
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstring>
#include <string>

int WrxFindText(HWND hwnd, char* text, const char* replace, int flags, long start, long* position, long* length) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  w->searchFlags = flags;
  if (flags & 8) {
    // The caller's buffer size comes in *length: the copy never passes it.
    if (!text || !position || !length || *length <= 0) return 0;
    const long room = *length - 1;
    int32_t l1, c1, l2, c2;
    AbsToRowCol(w, start, &l1, &c1);
    AbsToRowCol(w, *position, &l2, &c2);
    long n = 0;
    if (l1 < l2 || (l1 == l2 && c1 <= c2 && start <= *position)) {
      for (int32_t line = l1; line <= l2 && n < room; ++line) {
        const WrxLine* l = w->lines[line];
        const int32_t from = line == l1 ? c1 : 0;
        const int32_t to = line == l2 ? std::min(c2, l->length - 1) : l->length - 1;
        for (int32_t c = from; c <= to && c < l->length && n < room; ++c) text[n++] = l->text[c];
      }
    }
    text[n] = 0;
    *length = n;
    return 1;
  }
  if (flags & 4) {
    // A range outside the document is refused rather than clamped: the
    // caller's positions no longer fit the text.
    if (!length || *length < 0 || start < 0 || w->arg.readOnly) return 0;
    const int32_t last = w->lineCount - 1;
    const long end = RowColToAbs(w, last, w->lines[last]->length);
    if (start + *length > end) return 0;
    // Caret codes stand for the characters a host cannot type (^p, ^t...).
    // The host's text is the window's replace string from now on.
    w->replaceText = replace ? replace : "";
    char expanded[2049];
    if (!ExpandCaretCodes(w, replace ? replace : "", expanded)) return 0;
    // One undo step takes the whole replacement back, and only it: the steps
    // before it close their group here, the repaint closes this one.
    ++w->undoGroup;
    if (!ReplaceRange(w, expanded, start, start + *length - 1)) return 0;
    PaintWrx(w);
    return 1;
  }
  if (flags & 2) {
    if (!text || !*text) return 0;
    // The host's find is the one Search Again repeats.
    w->searchText = text;
    char pattern[2049];
    if (!ExpandCaretCodes(w, text, pattern)) return 0;
    const int32_t savedLine = w->curLine, savedCol = w->curCol;
    int32_t l1, c1;
    AbsToRowCol(w, start, &l1, &c1);
    const int32_t last = w->lineCount - 1;
    const int found = WrxSearch(w, pattern, 'R', l1, c1, last, std::max(0, w->lines[last]->length - 1));
    if (found && position) *position = RowColToAbs(w, w->curLine, w->curCol);
    if (!found || !(flags & 1)) w->curLine = savedLine, w->curCol = savedCol;
    return found;
  }
  return 0;
}
