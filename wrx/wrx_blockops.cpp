// Deleting ranges and highlighted blocks of text.
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Inserts count characters at col, taking each font id from ids or, when ids is null, using fill
// for all of them. Returns 1 on success or when count is zero or less, and 0 when the line would
// grow too long or allocation fails. Example: "abc" with col 1, count 2 and "XY" becomes "aXYbc".
int InsertInLine(WrxWindow* w, int32_t line, int32_t col, const char* text, int32_t count, const uint8_t* ids,
                 uint8_t fill) {
  if (count <= 0) return 1;
  WrxLine* l = w->lines[line];
  col = std::clamp(col, 0, l->length);
  // The finished line may hold at most WRX_MAXLINELEN + 1 characters.
  if (l->length + count > WRX_MAXLINELEN + 1) return 0;
  // Font codes are edited as one id per character here and packed again afterwards, on both the
  // success path and the allocation failure path.
  if (!ExpandFontCodes(w, line)) return WrxErrorBox(w, 108, "InsertInLine");
  const int32_t old = l->length;
  if (!LineAlloc(w, line, old, old + count)) {
    CompactFontCodes(w, line);
    return 0;
  }
  uint8_t* codes = IdArray(l);
  // Both copies overlap, so memmove shifts the tail of text and ids right by count.
  memmove(l->text + col + count, l->text + col, size_t(old - col));
  memmove(codes + col + count, codes + col, size_t(old - col));
  memcpy(l->text + col, text, size_t(count));
  if (ids)
    memcpy(codes + col, ids, size_t(count));
  else
    memset(codes + col, fill, size_t(count));
  // An id beyond fontCount or naming a font not in use falls back to font 0.
  for (int32_t i = col; i < col + count; ++i)
    if (codes[i] >= w->fontCount || !w->fonts[codes[i]].inUse) codes[i] = 0;
  CompactFontCodes(w, line);
  SetLineFlagsFromText(w, line);
  // staleLine keeps the lowest line changed so far.
  if (line < w->staleLine) w->staleLine = line;
  return 1;
}

// Splits a line at col so that the text from col on starts a new line just below it. Returns 0
// when the line array can't grow or the insert fails. Example: "hello" split at 2 leaves "he" and
// a new line "llo", so tail is 3.
int SplitLineAt(WrxWindow* w, int32_t line, int32_t col) {
  if (!ExpandLineArray(w, w->lineCount + 1)) return 0;
  WrxLine* l = w->lines[line];
  col = std::clamp(col, 0, l->length);
  const int32_t tail = l->length - col;
  // The tail's text and font ids are copied before ShiftLines, because shifting can move the line
  // records.
  std::string text(l->text ? l->text + col : "", size_t(tail));
  std::vector<uint8_t> ids(static_cast<size_t>(tail));
  for (int32_t i = 0; i < tail; ++i) ids[size_t(i)] = uint8_t(GetCharFont(w, line, col + i));
  if (!ShiftLines(w, line, 1, 'A')) return 0;
  // The line pointer is fetched again after the shift.
  l = w->lines[line];
  WrxLine* n = w->lines[line + 1];
  // The new line takes the split line's paragraph, cell and frame.
  n->para = l->para, n->cell = l->cell, n->frame = l->frame;
  if (tail > 0) {
    if (!InsertInLine(w, line + 1, 0, text.data(), tail, ids.data(), 0)) {
      // On failure the added line is removed again, so the document keeps its line count.
      ShiftLines(w, line + 1, 1, 'D');
      return 0;
    }
    // The tail leaves the original line only after it has been copied to the new one.
    AdjustFontCodes(w, line, col, tail, 'D');
  }
  SetLineFlagsFromText(w, line);
  SetLineFlagsFromText(w, line + 1);
  // Block ends below the split move down with their text.
  if (w->hilight) {
    if (w->hlFirstLine > line) ++w->hlFirstLine;
    if (w->hlLastLine > line) ++w->hlLastLine;
  }
  return 1;
}

// Deletes from (l1, c1) up to but not including (l2, c2), joining the lines at the cut. It always
// returns 1, and an empty or reversed range changes nothing.
int DeleteRange(WrxWindow* w, int32_t l1, int32_t c1, int32_t l2, int32_t c2) {
  const int32_t last = w->lineCount - 1;
  l1 = std::clamp(l1, 0, last), l2 = std::clamp(l2, 0, last);
  if (l2 < l1 || (l2 == l1 && c2 <= c1)) return 1;
  c1 = std::clamp(c1, 0, w->lines[l1]->length);
  // Past a line's end (without word wrap) the line end goes too.
  if (c2 > w->lines[l2]->length) {
    // When c2 is past the line end and another line follows, the end moves to column 0 of that
    // next line, so the line break is deleted too. On the last line c2 is clamped instead.
    if (l2 < last)
      ++l2, c2 = 0;
    else
      c2 = w->lines[l2]->length;
  }
  // Within one line only the characters c1..c2 go.
  if (l1 == l2) {
    if (c2 > c1) AdjustFontCodes(w, l1, c1, c2 - c1, 'D');
    SetLineFlagsFromText(w, l1);
  } else if (c1 == 0 && c2 == 0) {
    // Whole lines go: the line after them stays as it is, with its own
    // paragraph, cell and frame.
    ShiftLines(w, l1, l2 - l1, 'D');
  } else {
    // Joining lines, for example "abcd" cut at 2 and "xyz" cut at 1: "cd" and the end line are
    // removed, then "yz" is put back at column 2, giving "abyz".
    WrxLine* end = w->lines[l2];
    const int32_t tail = end->length - c2;
    std::string text(end->text ? end->text + c2 : "", size_t(std::max(0, tail)));
    std::vector<uint8_t> ids(size_t(std::max(0, tail)));
    for (int32_t i = 0; i < tail; ++i) ids[size_t(i)] = uint8_t(GetCharFont(w, l2, c2 + i));
    const int32_t cut = w->lines[l1]->length - c1;
    if (cut > 0) AdjustFontCodes(w, l1, c1, cut, 'D');
    ShiftLines(w, l1 + 1, l2 - l1, 'D');
    if (tail > 0) InsertInLine(w, l1, c1, text.data(), tail, ids.data(), 0);
    SetLineFlagsFromText(w, l1);
    // The line that now follows the joined one gets its flags refreshed as well.
    if (l1 + 1 < w->lineCount) SetLineFlagsFromText(w, l1 + 1);
  }
  if (l1 < w->staleLine) w->staleLine = l1;
  ++w->modified;
  return 1;
}

// Orders the block's ends and clamps them to the document. Returns 0 when nothing is highlighted
// or when a character block turns out empty, which also clears the highlight.
int NormalizeBlock(WrxWindow* w) {
  if (!w->hilight) return 0;
  const int32_t last = w->lineCount - 1;
  w->hlFirstLine = std::clamp(w->hlFirstLine, 0, last);
  w->hlLastLine = std::clamp(w->hlLastLine, 0, last);
  w->selecting = 0;
  if (w->hilight == 1) {
    // In a line block (hilight 1) lines and columns are each ordered on their own.
    if (w->hlFirstLine > w->hlLastLine) std::swap(w->hlFirstLine, w->hlLastLine);
    if (w->hlFirstCol > w->hlLastCol) std::swap(w->hlFirstCol, w->hlLastCol);
    return 1;
  }
  w->hlFirstCol = std::max(0, w->hlFirstCol);
  w->hlLastCol = std::max(0, w->hlLastCol);
  // In a character block the begin and end swap as (line, column) pairs, so the begin always comes
  // first in text order.
  if (w->hlFirstLine > w->hlLastLine || (w->hlFirstLine == w->hlLastLine && w->hlFirstCol > w->hlLastCol)) {
    std::swap(w->hlFirstLine, w->hlLastLine);
    std::swap(w->hlFirstCol, w->hlLastCol);
  }
  // A begin column past its line's end stays at the end: the block then
  // starts with the line end, never with the line's last character.
  w->hlFirstCol = std::min(w->hlFirstCol, w->lines[w->hlFirstLine]->length);
  // The end column is also clamped to its line's length.
  w->hlLastCol = std::min(w->hlLastCol, w->lines[w->hlLastLine]->length);
  if (w->hlFirstLine == w->hlLastLine && w->hlFirstCol == w->hlLastCol) {
    w->hilight = 0;
    return 0;
  }
  return 1;
}

// Deletes the highlighted character block after widening it over field runs. Returns 0 when there
// is no character block or the block touches protected text, and 1 otherwise.
int DeleteCharBlock(WrxWindow* w, int repaint) {
  if (w->hilight != 2 || !NormalizeBlock(w) || !ExpandBlockToFields(w)) return 0;
  const int32_t l1 = w->hlFirstLine, c1 = std::min(w->hlFirstCol, w->lines[w->hlFirstLine]->length);
  const int32_t l2 = w->hlLastLine, c2 = w->hlLastCol;
  // A block empty within one line only clears the highlight.
  if (l1 == l2 && c2 <= c1) {
    w->hilight = 0;
    return 1;
  }
  if (IsProtectedBlock(w, l1, c1, l2, c2)) {
    WrxErrorBox(w, 32, "Text Protection Error");
    return 0;
  }
  // The range's lines after the first go with it.
  SaveDeleteUndo(w, l1, c1, l2, c2 - 1, l1 + 1, l2);
  NoteTableLinesGoing(w, l1, l2);
  // The joined line holds the end line's text up to its paragraph end, so it
  // belongs to that line's paragraph, cell and frame.
  const WrxLine* endLine = w->lines[l2];
  // These are read before DeleteRange, because that call removes the end line.
  const int32_t para = endLine->para, cell = endLine->cell, frame = endLine->frame;
  DeleteRange(w, l1, c1, l2, c2);
  if (l2 > l1) {
    WrxLine* joined = w->lines[l1];
    joined->para = para, joined->cell = cell, joined->frame = frame;
  }
  // When only one line is left, header and footer editing is switched off.
  if (w->lineCount == 1) w->hdrFtrEdit = 0;
  w->hilight = 0;
  w->curLine = l1, w->curCol = c1;
  if (w->arg.wordWrap) WordWrap(w, std::max(0, l1 - 1), 3);
  if (repaint) PaintWrx(w);
  return 1;
}

// Deletes the highlighted whole lines. Returns 0 when there is no line block.
int DeleteLineBlock(WrxWindow* w, int repaint) {
  if (w->hilight != 1) return 0;
  // The only line of a document is not deleted.
  if (w->lineCount < 2) {
    w->hilight = 0;
    if (repaint) PaintWrx(w);
    return 1;
  }
  if (!NormalizeBlock(w)) return 0;
  const int32_t l1 = w->hlFirstLine, l2 = w->hlLastLine;
  const bool whole = l2 >= w->lineCount - 1 && l1 == 0;
  // Every line goes, but the first when the block is the whole document.
  SaveDeleteUndo(w, l1, 0, l2, w->lines[l2]->length, whole ? l1 + 1 : l1, l2);
  NoteTableLinesGoing(w, l1, l2);
  if (!whole) {
    ShiftLines(w, l1, l2 - l1 + 1, 'D');
  } else {
    // What remains is a fresh line of the first paragraph.
    DeleteRange(w, 0, 0, l2, w->lines[l2]->length);
    WrxLine* fresh = w->lines[0];
    fresh->para = fresh->cell = fresh->frame = 0;
  }
  if (w->lineCount == 1) w->hdrFtrEdit = 0;
  ++w->modified;
  w->hilight = 0;
  // The cursor goes to the block's first line, clamped when the deleted lines ended the document.
  w->curLine = std::min(l1, w->lineCount - 1), w->curCol = 0;
  if (w->arg.wordWrap) WordWrap(w, std::max(0, w->curLine - 1), 3);
  if (repaint) PaintWrx(w);
  return 1;
}

// Deletes the window's highlighted block of either kind. It returns 1 without deleting when
// CheckHdrFtrDelete refuses, and 0 when the window or highlight is missing.
int WrxDeleteBlock(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !w->hilight) return 0;
  if (CheckHdrFtrDelete(w, 1)) return 1;
  ++w->modified;
  return w->hilight == 1 ? DeleteLineBlock(w, 1) : DeleteCharBlock(w, 1);
}

namespace {

constexpr DWORD kFieldStyles = 0x400 | 0x800 | 0x1000;

// Style bits of the font used by the character at (line, col).
DWORD CharStyle(WrxWindow* w, int32_t line, int32_t col) { return w->fonts[GetCharFont(w, line, col)].style; }

// Steps one character back or on through the text, across line ends; false
// at the text's ends.
bool StepBack(WrxWindow* w, int32_t& line, int32_t& col) {
  while (col <= 0) {
    if (line == 0) return false;
    --line;
    col = w->lines[line]->length;
  }
  --col;
  return true;
}

// Passes over line ends and empty lines. It returns false when no character follows, leaving col
// at or past the line end.
bool StepOn(WrxWindow* w, int32_t& line, int32_t& col) {
  ++col;
  while (col >= w->lines[line]->length) {
    if (line + 1 >= w->lineCount) return false;
    ++line, col = 0;
  }
  return true;
}

// The first character of the run of `bits` holding (line, col).
void RunStart(WrxWindow* w, DWORD bits, int32_t& line, int32_t& col) {
  // line and col change only on characters carrying bits, so they end on the earliest one in the
  // run.
  int32_t l = line, c = col;
  while (StepBack(w, l, c) && (CharStyle(w, l, c) & bits)) line = l, col = c;
}

// The position just past the run of `bits` holding (line, col).
void RunEnd(WrxWindow* w, DWORD bits, int32_t& line, int32_t& col) {
  int32_t l = line, c = col;
  while (StepOn(w, l, c) && (CharStyle(w, l, c) & bits)) line = l, col = c;
  // Example: the run covers columns 3..5 and the walk starts at 4, so the walk ends on 5 and ++col
  // gives 6.
  ++col;
}

// The characters of a block with their font ids, as the insertion core takes
// them (without word wrap a line end is CR LF), and its lines' paragraphs.
struct BlockCopy {
  std::vector<int32_t> lengths;  // characters taken from each line
  std::string text;
  std::vector<uint8_t> ids;
  std::vector<int32_t> paras;
};

// Example without word wrap: lines "abc" and "de", taken from (0, 1) to (1, 1), give the text
// "bc\r\nd" and lengths {2, 1}. The CR LF pair gets font ids 0.
BlockCopy CollectBlock(WrxWindow* w, int32_t l1, int32_t c1, int32_t l2, int32_t c2) {
  BlockCopy b;
  for (int32_t line = l1; line <= l2; ++line) {
    const WrxLine* l = w->lines[line];
    const int32_t from = line == l1 ? std::min(c1, l->length) : 0;
    const int32_t to = line == l2 ? std::min(c2, l->length) : l->length;
    for (int32_t c = from; c < to; ++c) {
      b.text.push_back(l->text[c]);
      b.ids.push_back(uint8_t(GetCharFont(w, line, c)));
    }
    b.lengths.push_back(std::max(0, to - from));
    b.paras.push_back(l->para);
    if (line < l2 && !w->arg.wordWrap) {
      b.text += "\r\n";
      b.ids.insert(b.ids.end(), 2, 0);
    }
  }
  return b;
}

void ShowCursorLine(WrxWindow* w) {
  w->curLine = std::clamp(w->curLine, 0, w->lineCount - 1);
  const int32_t rows = std::max(1, w->linesPerWindow);
  // A cursor outside the view is centred. With 20 rows and curLine 50, firstLine becomes 40 and
  // curRow becomes 10.
  if (w->curLine < w->firstLine || w->curLine >= w->firstLine + rows) w->firstLine = std::max(0, w->curLine - rows / 2);
  w->curRow = w->curLine - w->firstLine;
  w->hilight = 0;
}

}  // namespace

// Widens a character block so it doesn't cut a field run. Returns 0 when there is no character
// block or it is empty.
int ExpandBlockToFields(WrxWindow* w) {
  if (w->hilight != 2 || !NormalizeBlock(w)) return 0;
  int32_t l1 = w->hlFirstLine, c1 = w->hlFirstCol, l2 = w->hlLastLine, c2 = w->hlLastCol;
  if (c1 < w->lines[l1]->length) {
    const DWORD first = CharStyle(w, l1, c1);
    // A start inside a 0x800 or 0x1000 run moves back to that run's first character. A start on a
    // 0x400 run moves just past the run, and to the next line's start when that is a line end.
    if (first & (0x800 | 0x1000)) {
      RunStart(w, first & (0x800 | 0x1000), l1, c1);
    } else if (first & 0x400) {
      RunEnd(w, 0x400, l1, c1);
      if (c1 >= w->lines[l1]->length && l1 + 1 < w->lineCount) ++l1, c1 = 0;
    }
  }
  int32_t ll = l2, lc = c2;
  // (ll, lc) is the block's last character, and it is used only when it lies at or after the
  // start.
  if (StepBack(w, ll, lc) && (ll > l1 || (ll == l1 && lc >= c1))) {
    for (DWORD bits : {DWORD(0x400), DWORD(0x800), DWORD(0x1000)})
      if (CharStyle(w, ll, lc) & bits) RunEnd(w, bits, ll, lc), --lc;
    ++lc;
    // The end only moves outward, never inward.
    if (ll > l2 || (ll == l2 && lc > c2)) l2 = ll, c2 = lc;
  }
  w->hlFirstLine = l1, w->hlFirstCol = c1, w->hlLastLine = l2, w->hlLastCol = c2;
  return 1;
}

// Returns 1 when deleting the block is refused, showing an error box only when report is set.
// Returns 0 when the deletion is allowed, when no block is highlighted, or when flags bit 0x100 is
// set.
int CheckHdrFtrDelete(WrxWindow* w, int report) {
  if (!NormalizeBlock(w) || (w->flags & 0x100)) return 0;
  auto refuse = [w, report](int code) {
    if (report) WrxErrorBox(w, code, "Text Protection Error");
    return 1;
  };
  const int32_t l1 = w->hlFirstLine, l2 = w->hlLastLine, last = w->lineCount - 1;
  const WrxStyleMask protectedText = MakeStyleMask(w, 0x200);
  const bool lineBlock = w->hilight == 1;
  const bool everything =
      l1 == 0 && l2 == last && (lineBlock || (w->hlFirstCol == 0 && w->hlLastCol >= w->lines[last]->length));
  // Whole lines just after a header or footer line that don't end in one are refused with code 84.
  // This applies when they reach the document end or a section break follows them.
  if (!everything && l1 > 0 && IsHdrFtrLine(w, l1 - 1) && (lineBlock || w->hlFirstCol == 0) &&
      (lineBlock || w->hlLastCol >= w->lines[l2]->length) && !IsHdrFtrLine(w, l2)) {
    const bool beforeSection = l2 < last && w->lines[l2 + 1]->info && (w->lines[l2 + 1]->info->flags & LI_SECTBREAK);
    if (l2 == last || beforeSection) return refuse(84);
  }
  // In HTML editing, a character block that starts mid-line and spans lines of differing kinds is
  // refused.
  if (w->htmlEditing && !lineBlock && w->hlFirstCol > 0 && HtmlKindsDiffer(w, l1, l2)) return refuse(131);
  for (int32_t line = l1; line <= l2; ++line) {
    const WrxLine* l = w->lines[line];
    if (!everything && w->arg.pageMode && !w->hdrFtrEdit && IsHdrFtrLine(w, line)) return refuse(91);
    // Lines marked LI_HEADER or LI_FOOTER are refused even when the block covers the whole
    // document.
    if (l->info && (l->info->flags & (LI_HEADER | LI_FOOTER))) return refuse(91);
    const int32_t from = lineBlock || line > l1 ? 0 : w->hlFirstCol;
    const int32_t to = lineBlock || line < l2 ? l->length : std::min(w->hlLastCol, l->length);
    if (LineHasStyle(w, protectedText, line, from, to)) return refuse(32);
    // An empty line whose shared font is protected counts as protected text.
    if (IsSharedIds(l) && l->length == 0 && (w->fonts[SharedId(l)].style & 0x200)) return refuse(32);
  }
  return 0;
}

// Copies the highlighted lines below the cursor line, or below the block itself when the cursor is
// inside it. With move set, the source lines are deleted afterwards.
int CopyLineBlock(WrxWindow* w, int move) {
  if (w->hilight != 1 || !NormalizeBlock(w)) return 0;
  const int32_t l1 = w->hlFirstLine, l2 = w->hlLastLine, count = l2 - l1 + 1;
  if (!ExpandLineArray(w, w->lineCount + count + 1)) return WrxErrorBox(w, 88, "Block Size Error");
  int32_t after = w->curLine >= l1 && w->curLine <= l2 ? l2 : w->curLine;
  // The block is collected before ShiftLines renumbers the lines.
  const BlockCopy block = CollectBlock(w, l1, 0, l2, w->lines[l2]->length);
  if (!ShiftLines(w, after, count, 'A')) return WrxErrorBox(w, 88, "Block Size Error");
  size_t offset = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t target = after + 1 + k;
    const size_t length = size_t(block.lengths[size_t(k)]);
    WrxLine* t = w->lines[target];
    t->para = block.paras[size_t(k)];
    if (length) InsertInLine(w, target, 0, block.text.data() + offset, int32_t(length), block.ids.data() + offset, 0);
    // Without word wrap, offset also skips the CR LF pair that follows each line's text.
    offset += length + (w->arg.wordWrap ? 0 : 2);
  }
  const int32_t lastNew = after + count;
  SaveUndo(w, after + 1, 0, lastNew, w->arg.wordWrap ? w->lines[lastNew]->length - 1 : w->lines[lastNew]->length + 1,
           'I');
  int32_t first = after + 1;
  // A source block below the insertion point moves down by count lines.
  if (l1 > after) w->hlFirstLine += count, w->hlLastLine += count;
  if (move) {
    const int32_t sourceFirst = w->hlFirstLine;
    DeleteLineBlock(w, 0);
    if (first > sourceFirst) first -= count;
  }
  ++w->modified;
  w->curLine = first, w->curCol = 0;
  ShowCursorLine(w);
  if (w->arg.wordWrap) WordWrap(w, std::max(0, std::min(after, l1) - 1), w->lineCount);
  PaintWrx(w);
  return 1;
}

// Copies the highlighted characters to the cursor, using absolute offsets. Returns 0 when the
// block is empty or the cursor lies inside [begin, end).
int CopyCharBlock(WrxWindow* w, int move) {
  if (w->hilight != 2 || !NormalizeBlock(w)) return 0;
  const int32_t l1 = w->hlFirstLine, c1 = std::min(w->hlFirstCol, w->lines[w->hlFirstLine]->length);
  const int32_t l2 = w->hlLastLine, c2 = std::min(w->hlLastCol, w->lines[w->hlLastLine]->length);
  const long begin = RowColToAbs(w, l1, c1), end = RowColToAbs(w, l2, c2);
  long cursor = RowColToAbs(w, w->curLine, std::min(w->curCol, w->lines[w->curLine]->length));
  if (end <= begin || (begin <= cursor && cursor < end)) return 0;
  if (!ExpandLineArray(w, w->lineCount + (l2 - l1) + 1)) return WrxErrorBox(w, 88, "Block Size Error");
  const WrxLine* target = w->lines[w->curLine];
  const int32_t pad = std::max(0, w->curCol - target->length);
  // The lines the copy touches must stay within the line limit.
  const int32_t head = std::min(w->curCol, target->length) + pad,
                tail = target->length - std::min(w->curCol, target->length);
  const int32_t firstPart = (l1 == l2 ? c2 : w->lines[l1]->length) - c1;
  // Checks each line the copy produces. For a one-line block of 10 characters put at column 30 of
  // a 70-character line, 30 + 10 + 40 is compared with WRX_MAXLINELEN.
  const bool tooLong = l1 == l2 ? head + firstPart + tail > WRX_MAXLINELEN
                                : head + firstPart > WRX_MAXLINELEN || c2 + tail > WRX_MAXLINELEN;
  if (tooLong) return WrxErrorBox(w, 88, "Block Size Error");
  const BlockCopy block = CollectBlock(w, l1, c1, l2, c2);
  if (pad) {
    // Padding spaces take the font of the line's last character, or font 0 on an empty line or
    // after a picture.
    int id = target->length ? GetCharFont(w, w->curLine, target->length - 1) : 0;
    if (w->fonts[id].style & wrxfmt::kPictureStyle) id = 0;
    const std::string blanks(size_t(pad), ' ');
    if (!InsertInLine(w, w->curLine, target->length, blanks.data(), pad, nullptr, uint8_t(id))) return 0;
    // After padding, curCol exists in the text, so the cursor offset is taken again.
    cursor = RowColToAbs(w, w->curLine, w->curCol);
  }
  const int32_t savedInput = w->inputFont;
  w->hilight = 0;
  InsertTextAt(w, block.text.data(), int32_t(block.text.size()), block.ids.data(), nullptr, 1);
  w->inputFont = savedInput;
  // inserted is the cursor's advance across the inserted text.
  const long inserted = RowColToAbs(w, w->curLine, w->curCol) - cursor;
  long destination = cursor;
  if (move) {
    long b = begin, e = end;
    // A source that sits after the insertion point has shifted by inserted.
    if (begin >= cursor) b += inserted, e += inserted;
    w->hilight = 2;
    AbsToRowCol(w, b, &w->hlFirstLine, &w->hlFirstCol);
    AbsToRowCol(w, e, &w->hlLastLine, &w->hlLastCol);
    DeleteCharBlock(w, 0);
    // A source before the cursor pulls the destination back by its length. With begin 10, end 15
    // and cursor 40, the destination becomes 35.
    if (cursor > begin) destination -= end - begin;
  }
  AbsToRowCol(w, destination, &w->curLine, &w->curCol);
  ++w->modified;
  ShowCursorLine(w);
  if (w->arg.wordWrap) WordWrap(w, 0, w->lineCount);
  PaintWrx(w);
  return 1;
}
