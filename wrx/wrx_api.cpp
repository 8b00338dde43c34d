// The host calls of the control that belong to the block itself: closing,
// buffers and files, the cursor, the field record, lines and text.
#include "wrx/wrx_block.h"
#include "wrx/wrx_notify.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

int GetLineSection(WrxWindow* w, int32_t line) {
  if (!w->arg.wordWrap || w->sections.size() < 2) return 0;
  for (size_t i = 1; i < w->sections.size(); ++i) {
    const auto& s = w->sections[i];
    if (s.inUse && s.firstLine <= line && line <= s.lastLine) return int(i);
  }
  return 0;
}

namespace {

// Must equal sizeof(WrxFieldRec); SetWrxField refuses a record whose size word differs.
constexpr int kFieldSize = 4416;
// One byte less than the 2048-byte text array of WrxFieldRec, so a copied line always leaves room
// for a terminating zero. SetWrxLine uses the same cap.
constexpr int kMaxSetLength = 2047;
// A message of the window itself. SetWrxCursorPos posts it rather than sends it, so it is handled
// only after the current call has returned to the message loop.
constexpr UINT kDeferredUpdate = 1034;

void Repaint(WrxWindow* w, int repaint) {
  if (repaint) PaintWrx(w);
}

// The font id for characters added beyond a line's old end: the id of the line's last character.
// An empty line gives 0, and so does a last character that is a picture or object, since such an
// id stands for one object character, not for text.
uint8_t LastUsableId(WrxWindow* w, const WrxLine* l, int32_t line) {
  if (l->length == 0) return 0;
  int id = GetCharFont(w, line, l->length - 1);
  return (w->fonts[id].style & wrxfmt::kPictureStyle) ? 0 : uint8_t(id);
}

// Range check before any index into `fonts`; a host-supplied id that is out of range or unused is
// treated as absent.
bool FontInUse(WrxWindow* w, int id) { return id >= 0 && id < w->fontCount && w->fonts[id].inUse; }

// Replaces a line's text (and, where given, its font ids). New characters
// beyond the old length take the id of the old last character.
int ReplaceLineText(WrxWindow* w, int32_t line, const char* text, int32_t length, const uint8_t* ids) {
  WrxLine* l = w->lines[line];
  const int32_t old = l->length;
  const uint8_t fill = LastUsableId(w, l, line);
  // Opens the line's font codes as one id per character. CompactFontCodes must follow on every
  // path, the failing one included, to give the line back its compact form.
  uint8_t* codes = OpenFontCodes(w, line);
  if (!codes || !LineAlloc(w, line, old, length)) {
    CompactFontCodes(w, line);
    return 0;
  }
  // Taken again after LineAlloc, because resizing the line may move its id array.
  codes = IdArray(l);
  if (length > 0) memcpy(l->text, text, size_t(length));
  // Only a line that grows gets filled; a shorter or equal length skips this loop.
  for (int32_t i = old; i < length; ++i) codes[i] = fill;
  // Given ids override per character, but only where they name a font in use; elsewhere the old or
  // filled id stays.
  if (ids)
    for (int32_t i = 0; i < length; ++i)
      if (FontInUse(w, ids[i])) codes[i] = ids[i];
  CompactFontCodes(w, line);
  SetLineFlagsFromText(w, line);
  // Lowers the mark of the first line whose layout is out of date, so later layout starts no later
  // than this line.
  if (line < w->staleLine) w->staleLine = line;
  return 1;
}

}  // namespace

// Replaces the whole flag word; it does not OR the bits in. The previous word is returned, so a
// caller adding one bit must combine it with the old flags itself.
DWORD SetWrxFlags(HWND hwnd, DWORD flags) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  DWORD old = w->flags;
  w->flags = flags;
  return old;
}

int CloseWrx(HWND hwnd, int save) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  return CloseWrxWindow(w, save, false);
}

// A read-only window, or one that is not modified, closes without saving or asking. Any path that
// returns 0 leaves the window open and untouched.
int CloseWrxWindow(WrxWindow* w, int save, bool destroying) {
  HWND hwnd = w->hwnd;
  const bool writable = !w->arg.readOnly;
  if (w->modified > 0 && writable) {
    if (save) {
      // A window being destroyed goes even when its file cannot be written.
      if (!WrxSave(w, w->arg.fileName) && !destroying) return 0;
    } else {
      // Cancel keeps the window. No sends WRXN_SAVEDECLINED and closes without saving. Yes saves,
      // and keeps the window if the save fails.
      int answer = WrxAsk(w, 127, "", MB_YESNOCANCEL);
      if (answer == IDCANCEL) return 0;
      if (answer == IDNO) {
        // The declined save is the parent's to hear, whoever else listens.
        HWND parent = w->arg.parent ? w->arg.parent : GetParent(hwnd);
        // Sent straight to the parent window with SendMessageA, not through NotifyHost, so an
        // installed notify procedure does not receive it.
        if (parent) SendMessageA(parent, WRXN_SAVEDECLINED, WPARAM(hwnd), 0);
      }
      if (answer == IDYES && !WrxSave(w, w->arg.fileName)) return 0;
    }
  }
  // Sent before teardown, so the host can still query the window while handling it.
  NotifyHost(w, WRXN_CLOSING, WPARAM(hwnd), 0);
  TearDownWrx(w, destroying);
  return 1;
}

WrxNotifyProc GetWrxMsgCallback(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  return w ? w->notify2 : nullptr;
}

int SetWrxNotifyProc(HWND hwnd, WrxNotifyProc proc) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  w->notify = proc;
  return 1;
}

// Returns the previous width. The new value is stored without a range check.
int SetWrxDefTabWidth(HWND hwnd, int twips, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  int old = w->defTabWidth;
  w->defTabWidth = twips;
  Repaint(w, repaint);
  return old;
}

// Any earlier buffer is freed first, so a pointer obtained earlier from WrxGetOutBuf becomes
// invalid. The new block has one byte more than asked for and stays locked until the next call.
// The result is 1 only when the lock succeeds.
int WrxAllocOutBuf(HWND hwnd, long size) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || size < 0) return 0;
  if (w->outBuf) {
    GlobalUnlock(w->outBuf);
    GlobalFree(w->outBuf);
    w->outBuf = nullptr;
    w->outPtr = nullptr;
  }
  w->outBuf = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(size) + 1);
  if (!w->outBuf) return 0;
  w->outPtr = GlobalLock(w->outBuf);
  return w->outPtr != nullptr;
}

void* WrxGetOutBuf(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  return w ? w->outPtr : nullptr;
}

int SetWrxBuffer(HWND hwnd, HGLOBAL buffer, long size, const char* title, int keep) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  const char oldKind = w->arg.inputKind;
  // A window that did not load from a buffer is switched to buffer input for this load only
  // (restored below). Its handle is cleared first, so the free below never touches a handle that a
  // file window held.
  if (oldKind != 'B') {
    w->arg.inputKind = 'B';
    w->arg.bufferHandle = nullptr;
    w->arg.bufferSize = 0;
    w->arg.lineDelimiter = 13;
  }
  HCURSOR cursor = SetCursor(w->busyCursor);
  ResetWrxDocument(w);
  // A different handle held from an earlier load is freed before the new one takes its place.
  if (w->arg.bufferHandle && w->arg.bufferHandle != buffer) GlobalFree(w->arg.bufferHandle);
  w->arg.bufferHandle = buffer;
  w->arg.bufferSize = size;
  const int ok = WrxRead(w, nullptr);
  // Which handle survives: keep 0 drops the reference without freeing it, so the caller still owns
  // it. Keep 1 on a buffer window leaves the handle held until the next load. Keep 1 on a window
  // that had loaded a file frees the buffer here.
  if (!keep || (oldKind == 'F')) {
    // The caller keeps its buffer unless it handed it over, also after a
    // failed load.
    if (keep && oldKind == 'F' && buffer) GlobalFree(buffer);
    w->arg.bufferHandle = nullptr;
    w->arg.bufferSize = 0;
  }
  // The title changes only on a successful read, but the window is repainted either way.
  if (ok && title) SetWindowTextA(hwnd, title);
  SetCursor(cursor);
  w->arg.inputKind = oldKind;
  PaintWrx(w);
  return ok;
}

int ReadWrxFile(HWND hwnd, const char* fileName) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  bool readOnlyFile = false;
  // The probe asks for write access first. Only when that fails is read access alone tried, and
  // success then makes the document read-only. A file that cannot be opened at all returns 0
  // before the current document is touched. A null or empty name skips the probe.
  if (fileName && *fileName) {
    // A file that can only be read loads read-only rather than not at all.
    HANDLE h = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      h = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) return 0;
      readOnlyFile = true;
    }
    CloseHandle(h);
  }
  const char oldKind = w->arg.inputKind;
  // A buffer kept from an earlier buffer load is freed, since the file replaces that document.
  if (oldKind != 'F' && w->arg.bufferHandle) {
    GlobalFree(w->arg.bufferHandle);
    w->arg.bufferHandle = nullptr;
    w->arg.bufferSize = 0;
  }
  HCURSOR cursor = SetCursor(w->busyCursor);
  ResetWrxDocument(w);
  // Names longer than 130 characters are cut to fit the 131-byte field.
  strncpy(w->arg.fileName, fileName ? fileName : "", sizeof w->arg.fileName - 1);
  w->arg.fileName[sizeof w->arg.fileName - 1] = 0;
  // Read-only when the host asked for it or when the file only allows reading; otherwise the
  // window becomes writable again.
  w->arg.readOnly = w->hostReadOnly || readOnlyFile;
  w->arg.inputKind = 'F';
  const int ok = WrxRead(w, w->arg.fileName);
  // The input kind is put back after the read, as SetWrxBuffer does.
  w->arg.inputKind = oldKind;
  SetCursor(cursor);
  PaintWrx(w);
  return ok;
}

// Applies to the section of the cursor line (section 0 without word wrap). Twips are stored as
// inches: left 1800 becomes 1.25. A negative value keeps that side. The change counts as a
// modification even when the values are equal.
int SetWrxMargins(HWND hwnd, int left, int right, int top, int bottom, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  auto& s = w->sections[size_t(GetLineSection(w, w->curLine))];
  if (left >= 0) s.leftMargin = float(left) / 1440.0f;
  if (right >= 0) s.rightMargin = float(right) / 1440.0f;
  if (top >= 0) s.topMargin = float(top) / 1440.0f;
  if (bottom >= 0) s.bottomMargin = float(bottom) / 1440.0f;
  ++w->modified;
  Repaint(w, repaint);
  return 1;
}

int SetWrxPaintFlag(HWND hwnd, int on) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  w->paintOn = on ? 1 : 0;
  return 1;
}

int GetWrxReadOnly(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  return w ? w->arg.readOnly : 0;
}

// Zero clears the modification count and firstModifyNotified together. Any other value adds one to
// the count rather than storing the value.
int SetWrxModify(HWND hwnd, int flag) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  if (flag == 0) {
    w->modified = 0;
    w->firstModifyNotified = 0;
  } else {
    ++w->modified;
  }
  return 1;
}

int WrxInsertBuffer(HWND hwnd, const char* text, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !text) return 0;
  const size_t length = strlen(text);
  // The length must fit the int32_t that InsertTextAt takes. Empty text succeeds without any edit.
  if (length > size_t(INT32_MAX)) return 0;
  if (length && !InsertTextAt(w, text, int32_t(length), nullptr, nullptr, 0)) return 0;
  if (repaint) {
    // Visible lines are recomputed from textHeight over the line height of font 0, each at least
    // 1: 300 / 16 gives 18.
    w->linesPerWindow = std::max<int32_t>(1, w->textHeight / std::max(1, w->fonts[0].lineHeight));
    PaintWrx(w);
  } else if (w->arg.wordWrap) {
    // Without a repaint, a word-wrap window is still rewrapped over the whole document, so later
    // calls see laid-out lines.
    WordWrap(w, 0, w->lineCount);
  }
  return 1;
}

// Replaces the characters from absolute position `start` through `end` inclusive. For example, 10
// and 14 replace 5 characters, and an `end` before `start` gives a count of 0, which is a pure
// insertion. The range must end inside the text, and `start` must map to a position exactly
// (checked by converting it there and back).
int ReplaceRange(WrxWindow* w, const char* text, long start, long end) {
  if (!text || start < 0 || w->lineCount < 1) return 0;
  const long count = std::max(0L, end - start + 1);
  const long length = long(strlen(text));
  const int32_t lastLine = w->lineCount - 1;
  if (start + count > RowColToAbs(w, lastLine, w->lines[lastLine]->length)) return 0;
  int32_t line, col;
  AbsToRowCol(w, start, &line, &col);
  if (RowColToAbs(w, line, col) != start) return 0;
  // The cursor and scroll state are saved and restored below, so the host's edit leaves the user's
  // view where it was.
  const int32_t savedLine = w->curLine, savedCol = w->curCol, savedFirst = w->firstLine;
  const int32_t savedScroll = w->vScrollPos, savedOffset = w->hOffset;
  // One step takes the whole replacement back: the range as it was, then
  // the text that stands there now. The pieces below record nothing.
  if (count > 0) {
    int32_t l2, c2;
    AbsToRowCol(w, start + count - 1, &l2, &c2);
    SaveUndo(w, line, col, l2, c2, 'D');
  }
  // Raised so that DeleteRange, DeleteCharBlock and WrxInsertBuffer below record no undo steps of
  // their own.
  ++w->undoBusy;
  bool ok = true;
  // The range's first characters are overwritten where they stand, line by
  // line, each keeping its font; a line's end (without word wrap) is no
  // character to overwrite, and the text goes on from there as its rest.
  const long overwrite = std::min(count, length);
  long done = 0;
  while (done < overwrite && ok) {
    int32_t l, c;
    AbsToRowCol(w, start + done, &l, &c);
    // Each pass covers at most the rest of one line. A pass that starts at a line's end gets n = 0
    // and stops the loop.
    const int32_t n = int32_t(std::min<long>(overwrite - done, long(w->lines[l]->length) - c));
    if (n <= 0) break;
    std::vector<uint8_t> ids(static_cast<size_t>(n));
    // The fonts are read before the delete, so the new characters take the font of the characters
    // they replace.
    for (int32_t k = 0; k < n; ++k) ids[size_t(k)] = uint8_t(GetCharFont(w, l, c + k));
    ok = DeleteRange(w, l, c, l, c + n) && InsertInLine(w, l, c, text + done, n, ids.data(), 0);
    done += n;
  }
  if (ok && done < count) {
    // What the text does not cover goes as a character block.
    const int32_t hilight = w->hilight;
    // Kind 2 is a character block. When the end position converts short of start + count, the
    // block is stretched to its line's end.
    w->hilight = 2;
    AbsToRowCol(w, start + done, &w->hlFirstLine, &w->hlFirstCol);
    AbsToRowCol(w, start + count, &w->hlLastLine, &w->hlLastCol);
    if (RowColToAbs(w, w->hlLastLine, w->hlLastCol) < start + count) w->hlLastCol = w->lines[w->hlLastLine]->length;
    ok = DeleteCharBlock(w, 0) != 0;
    if (!ok) w->hilight = hilight;
  }
  if (ok && done < length) {
    // The text's rest goes in after what it overwrote, as a host's buffer.
    AbsToRowCol(w, start + done, &w->curLine, &w->curCol);
    // Inserted at the first position the overwrite did not reach. The public call also rewraps a
    // word-wrap window.
    ok = WrxInsertBuffer(w->hwnd, text + done, 0) != 0;
  }
  --w->undoBusy;
  // Recorded only once undoBusy is back to its outer value. The insert step is then widened to the
  // whole new text: start 10 with length 4 gives end 13.
  if (length > 0 && SaveUndo(w, line, col, line, col, 'I') && !w->undoBusy && !w->undo.empty())
    w->undo.back().end = start + length - 1;
  // Clamped because deleting text can leave fewer lines than the saved cursor and top line
  // assumed.
  w->curLine = std::clamp(savedLine, 0, w->lineCount - 1), w->curCol = savedCol;
  w->firstLine = std::clamp(savedFirst, 0, w->lineCount - 1);
  w->vScrollPos = savedScroll, w->hOffset = savedOffset;
  ++w->modified;
  // Rewraps from the line before the edit, since shorter text may let that line take words back.
  if (w->arg.wordWrap) WordWrap(w, std::max(0, line - 1), w->lineCount - std::max(0, line - 1));
  return ok ? 1 : 0;
}

int WrxInsertString(HWND hwnd, const char* text, int fontId, int paraId, int repaint) {
  // Cell and frame -1 are out of range, so InsertWrxText leaves them as they are.
  return InsertWrxText(hwnd, text, fontId, paraId, -1, -1, repaint);
}

// Appends at the document's end, never at the cursor. Only the first `limit` characters are
// scanned: about a third of WRX_MAXLINELEN with word wrap, otherwise WRX_MAXLINELEN - 2.
int InsertWrxText(HWND hwnd, const char* text, int fontId, int paraId, int cellId, int frameId, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !text || !*text) return 0;
  const int32_t limit = w->arg.wordWrap ? (WRX_MAXLINELEN + 2) / 3 : WRX_MAXLINELEN - 2;
  int32_t n = 0, crs = 0, markers = 0;
  uint32_t flags = 0;
  for (; n < limit && text[n]; ++n) {
    const uint8_t c = uint8_t(text[n]);
    if (c == 13) ++crs;
    if (c == w->paraEnd || c == w->cellEnd || c == WRX_LINEBREAK) ++markers;
    if (c == w->cellEnd) flags |= LF_FOOTNOTE;  // 16
    if (c == WRX_ROWEND) flags |= LF_KEEP;      // 32
  }
  const bool atNul = text[n] == 0;
  const uint8_t last = n > 0 ? uint8_t(text[n - 1]) : 0;
  const bool crlfAtEnd = n >= 2 && text[n - 2] == 13 && text[n - 1] == 10;
  // One-line fast path: the text ends within the limit and has at most one line-ending mark, which
  // must be its last character or a final CR LF. "Hi\r\n" takes the fast path; "a\r\nb", or text
  // with both a CR LF and a paragraph mark, takes the general path.
  const bool fast = atNul && crs + markers <= 1 &&
                    (crs + markers == 0 || (crs == 1 && crlfAtEnd) ||
                     (markers == 1 && (last == w->paraEnd || last == w->cellEnd || last == WRX_LINEBREAK)));
  const bool paraOk = paraId >= 0 && size_t(paraId) < w->paras.size();
  if (fast) {
    // A line array that cannot grow is a failure the caller must see.
    if (!ExpandLineArray(w, w->lineCount + 1)) return WrxErrorBox(w, 88, "InsertWrxText");
    const int32_t line = w->lineCount;
    // Adds one empty line after the last.
    if (!ShiftLines(w, line, 1, 'B')) return 0;
    int32_t length = n;
    std::string copy(text, size_t(n));
    // CR LF is stripped. With word wrap the paragraph-end character takes its place: "Hi\r\n"
    // becomes "Hi" plus that mark (length 3). Without word wrap it becomes "Hi" (length 2).
    if (crlfAtEnd) {
      copy.resize(size_t(n - 2));
      if (w->arg.wordWrap) copy.push_back(char(w->paraEnd));
      length = int32_t(copy.size());
    }
    WrxLine* l = w->lines[line];
    if (length > 0 && !LineAlloc(w, line, 0, length)) {
      // Removes the line just added, so a failed append leaves the document as it was.
      ShiftLines(w, line, 1, 'D');
      return 0;
    }
    if (length > 0) memcpy(l->text, copy.data(), size_t(length));
    // Font choice: the requested id if in use, otherwise the input font if in use, otherwise 0.
    // The whole line shares that single id.
    const int id = FontInUse(w, fontId) ? fontId : (FontInUse(w, w->inputFont) ? w->inputFont : 0);
    l->fontIds = MakeSharedIds(uint8_t(id));
    if (paraOk) l->para = paraId;
    if (cellId >= 0 && size_t(cellId) < w->cells.size()) l->cell = cellId;
    if (frameId >= 0 && size_t(frameId) < w->frames.size()) l->frame = frameId;
    SetLineFlagsFromText(w, line);
    // ORed in after SetLineFlagsFromText, which would otherwise overwrite these bits.
    l->flags |= flags;
  } else {
    // The text goes in as typed at the end, with the call's font, paragraph,
    // cell and frame; the cursor and the input font stay the user's.
    WrxLine* lastLine = w->lines[w->lineCount - 1];
    const int32_t savedCell = lastLine->cell, savedFrame = lastLine->frame;
    const int32_t savedLine = w->curLine, savedRow = w->curRow, savedCol = w->curCol, savedFont = w->inputFont;
    if (cellId >= 0 && size_t(cellId) < w->cells.size()) lastLine->cell = cellId;
    if (frameId >= 0 && size_t(frameId) < w->frames.size()) lastLine->frame = frameId;
    if (FontInUse(w, fontId)) w->inputFont = fontId;
    w->curLine = w->lineCount - 1;
    w->curCol = lastLine->length;
    // A list of one paragraph id, or none when the id is out of range.
    const std::vector<int32_t> paras(paraOk ? 1 : 0, paraId);
    const size_t length = strlen(text);
    const int ok = InsertTextAt(w, text, int32_t(std::min<size_t>(length, INT32_MAX)), nullptr, paraOk ? &paras : nullptr, 0);
    lastLine = w->lines[w->lineCount - 1];
    lastLine->cell = savedCell;
    lastLine->frame = savedFrame;
    w->curLine = savedLine, w->curRow = savedRow, w->curCol = savedCol, w->inputFont = savedFont;
    if (!ok) return 0;
  }
  if (repaint) {
    // Visible lines are recomputed from the text rectangle's height over the line height of font
    // 0, each at least 1.
    w->linesPerWindow =
        std::max<int32_t>(1, (w->textRect.bottom - w->textRect.top) / std::max<int32_t>(1, w->fonts[0].lineHeight));
    PaintWrx(w);
  }
  return 1;
}

int SelectWrxText(HWND hwnd, long line1, int col1, long line2, int col2, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  int32_t l1 = int32_t(line1), c1 = col1, l2 = int32_t(line2), c2 = col2;
  // A negative column means the line argument is an absolute position: (120, -1, 135, -1) selects
  // absolute positions 120 to 135. Other values are stored as given, without clamping.
  if (c1 < 0) AbsToRowCol(w, line1, &l1, &c1);
  if (c2 < 0) AbsToRowCol(w, line2, &l2, &c2);
  w->hilight = 2;
  w->hlFirstLine = l1, w->hlFirstCol = c1, w->hlLastLine = l2, w->hlLastCol = c2;
  w->selecting = 0;
  Repaint(w, repaint);
  return 1;
}

int DeselectWrxText(HWND hwnd, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  w->hilight = 0;
  Repaint(w, repaint);
  return 1;
}

void ClampHostPosition(WrxWindow* w, long line, int col, int32_t* outLine, int32_t* outCol) {
  int32_t l = int32_t(std::clamp<long>(line, INT32_MIN, INT32_MAX)), c = col;
  if (col < 0) AbsToRowCol(w, line, &l, &c);
  if (l >= w->lineCount) {
    l = w->lineCount - 1;
    c = std::max(0, w->lines[l]->length - (w->arg.wordWrap ? 1 : 0));
  } else if (l < 0) {
    l = 0, c = 0;
  }
  *outLine = l;
  *outCol = std::clamp(c, 0, w->lines[l]->length);
}

int SetWrxCursorPos(HWND hwnd, long line, int col, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  int32_t l, c;
  ClampHostPosition(w, line, col, &l, &c);
  // Scrolls only when the line is off screen, and then centres it: 20 visible lines with target
  // 100 set the first line to 90, putting the cursor on row 10.
  if (l - w->firstLine < 0 || l - w->firstLine >= w->linesPerWindow)
    w->firstLine = std::max(0, l - w->linesPerWindow / 2);
  w->curLine = l;
  w->curCol = c;
  w->curRow = l - w->firstLine;
  w->rememberedX = -1;  // a vertical move goes on from here, not from where one began before
  if (repaint) {
    PaintWrx(w);
    PostMessageA(hwnd, kDeferredUpdate, 0, 0);
  }
  return 1;
}

int GetWrxCursorPos(HWND hwnd, long* line, int* col) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !line || !col) return 0;
  // The column is an input too: -1 asks for the absolute position in *line and leaves *col at -1.
  if (*col == -1) {
    *line = RowColToAbs(w, w->curLine, w->curCol);
  } else {
    *line = w->curLine;
    *col = w->curCol;
  }
  return 1;
}

// Outputs are written as 0, 0 even for a bad window, and 0 is returned.
int WrxPosToLineCol(HWND hwnd, long position, long* line, int* col) {
  WrxWindow* w = GetWrxWindow(hwnd);
  int32_t l = 0, c = 0;
  if (w) AbsToRowCol(w, position, &l, &c);
  if (line) *line = l;
  if (col) *col = c;
  return w ? 1 : 0;
}

int GetWrxFieldAt(HWND hwnd, WrxFieldRec* f, long lineArg) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !f) return 0;
  // A line out of range reads the cursor line instead.
  const int32_t line = lineArg < 0 || lineArg >= w->lineCount ? w->curLine : int32_t(lineArg);
  // Normalises the window's own highlight: no highlight zeroes all four bounds, and a line block
  // (kind 1) zeroes the columns.
  if (w->hilight == 0) w->hlFirstLine = w->hlFirstCol = w->hlLastLine = w->hlLastCol = 0;
  if (w->hilight == 1) w->hlFirstCol = w->hlLastCol = 0;
  // Zeroing the record leaves lineOperation at 0, so a record fetched and passed back to
  // SetWrxField changes no text unless the host sets an operation.
  memset(f, 0, sizeof *f);
  f->size = kFieldSize;
  f->cursorColumn = w->curCol;
  f->paintOn = w->paintOn;
  f->rewrapState = w->arg.wordWrap ? w->rewrapState : 0;
  f->cursorRow = w->curLine - w->firstLine;
  f->firstLine = w->firstLine;
  f->cursorLine = w->curLine;
  f->backColor = w->backColor;
  f->statusBackColor = w->statusBack;
  f->statusTextColor = w->statusText;
  f->highlightKind = w->hilight;
  f->highlightFirstColumn = w->hlFirstCol, f->highlightLastColumn = w->hlLastCol;
  f->highlightFirstLine = w->hlFirstLine, f->highlightLastLine = w->hlLastLine;
  f->selecting = w->selecting;
  const WrxLine* l = w->lines[line];
  const int32_t length = std::min(l->length, kMaxSetLength);
  if (length > 0) memcpy(f->text, l->text, size_t(length));
  for (int32_t i = 0; i < length; ++i) f->fontIds[i] = uint8_t(GetCharFont(w, line, i));
  const uint8_t fill = LastUsableId(w, l, line);
  // Ids past the copied text are filled with LastUsableId, so text a host appends before setting
  // the record back takes that font.
  for (int32_t i = length; i < int32_t(sizeof f->fontIds); ++i) f->fontIds[i] = fill;
  f->paragraphId = l->para;
  f->lineLength = length;
  f->reclaimIds = w->reclaimIds;
  f->protectedMarked = w->protectedMarked;
  f->linkByDoubleClick = w->linkDoubleClick;
  f->caretOnProtected = w->caretOnProtected;
  f->linkStyleMask = w->linkStyleMask;
  f->linkColor = w->linkColor;
  f->rulerSnap = w->rulerSnap;
  f->htmlEditing = w->htmlEditing;
  f->cellGridLines = w->gridLines;
  f->window = w->hwnd;
  f->dc = w->dc;
  f->textRect = w->textRect;
  f->innerTextRect = w->textRect;
  if (w->arg.border) {
    // The border inset is 75 twips in device pixels: at 96 dpi, MulDiv(75, 96, 1440) gives 5.
    const int dx = MulDiv(75, w->resX, 1440), dy = MulDiv(75, w->resY, 1440);
    InflateRect(&f->innerTextRect, -dx, -dy);
  }
  f->lineCount = w->lineCount;
  f->pointerLine = w->mouseLine;
  f->pointerColumn = w->mouseCol;
  f->limitWord = 200;
  f->paragraphCount = int32_t(w->paras.size());
  f->fontCount = w->fontCount;
  f->styleCount = int32_t(w->styles.size());
  // Rough capacity: 640 pixels at an average width of 8 gives 79.
  f->charsPerLine =
      std::max<int32_t>(1, (w->textRect.right - w->textRect.left) / std::max<int32_t>(1, w->avgCharWidth) - 1);
  f->linesPerWindow = w->linesPerWindow;
  f->horizontalOffset = w->hOffset;
  f->modified = w->modified;
  f->wordWrap = w->arg.wordWrap;
  // Paragraph fields stay 0 for a line whose paragraph id is out of range.
  if (l->para >= 0 && size_t(l->para) < w->paras.size()) {
    const auto& p = w->paras[size_t(l->para)];
    f->leftIndent = p.leftIndent, f->rightIndent = p.rightIndent, f->firstIndent = p.firstIndent;
    f->paragraphFlags = p.flags;
    f->tabId = p.tabId;
    f->paragraphWord10 = p.shading;
    f->spaceBefore = p.spaceBefore, f->spaceAfter = p.spaceAfter, f->lineSpacing = p.lineSpacing;
    f->paragraphStyleId = p.styleId;
    f->paragraphWord15 = p.numbering;
  }
  f->cellId = l->cell;
  f->frameId = l->frame;
  f->frameFlags = l->frame > 0 ? FrameWordValue(w, l->frame, 10) : 0;
  f->section = GetLineSection(w, line);
  const auto& s = w->sections[size_t(f->section)];
  // Inches back to rounded twips: 1.25 gives 1800.
  f->sectionMargins[0] = int32_t(lround(s.leftMargin * 1440.0));
  f->sectionMargins[1] = int32_t(lround(s.rightMargin * 1440.0));
  f->sectionMargins[2] = int32_t(lround(s.topMargin * 1440.0));
  f->sectionMargins[3] = int32_t(lround(s.bottomMargin * 1440.0));
  f->sectionColumns = s.columns;
  // Pages are 1-based; an unpaginated window reports page 1 of 1.
  f->currentPage = w->pageCount > 0 ? PageOfLine(w, line) + 1 : 1;
  f->pageCount = std::max<int32_t>(1, w->pageCount);
  f->printView = w->arg.printView, f->pageMode = w->arg.pageMode, f->pageViewOption = w->arg.pageViewOption;
  f->breakLinesShown = w->breakLinesShown;
  f->hiddenTextShown = w->hiddenShown;
  f->pointerX = w->mouseX, f->pointerY = w->mouseY;
  f->controlId = w->controlId;
  return 1;
}

int GetWrxField(HWND hwnd, WrxFieldRec* f) { return GetWrxFieldAt(hwnd, f, -1); }

// Repaints only the cursor (paintScope 1) unless some change below needs the whole window.
int SetWrxField(HWND hwnd, const WrxFieldRec* f) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !f) return 0;
  if (f->size != kFieldSize) return WrxErrorBox(w, 130, "SetWrxField");
  bool whole = false;
  w->paintScope = 1;  // cursor only
  w->curCol = f->cursorColumn;
  w->curLine = f->cursorLine;
  w->firstLine = f->firstLine;
  const int32_t clampedLine = std::clamp(w->curLine, 0, w->lineCount - 1);
  whole |= clampedLine != w->curLine;
  w->curLine = clampedLine;
  // The top line is clamped so that the cursor stays on screen: cursor 50 with 20 visible lines
  // and a given top of 10 becomes top 31, row 19, and a full repaint.
  int32_t first = std::clamp(w->firstLine, std::max(0, w->curLine - w->linesPerWindow + 1), w->curLine);
  whole |= first != w->firstLine;
  w->firstLine = first;
  const int32_t row = w->curLine - w->firstLine;
  whole |= row != f->cursorRow;
  w->curRow = row;
  if (w->curCol < 0) w->curCol = 0, whole = true;
  if (f->backColor != w->backColor || f->statusBackColor != w->statusBack || f->statusTextColor != w->statusText)
    whole = true;
  // On a background change, fonts and in-use cells that used the old background take the new one.
  // A font whose text colour equals the new background takes the old background as its text
  // colour, so its text stays visible.
  if (f->backColor != w->backColor) {
    const COLORREF oldBack = w->backColor, newBack = f->backColor;
    for (int id = 0; id < w->fontCount; ++id) {
      WrxFont& ft = w->fonts[id];
      if (!ft.inUse) continue;
      if (ft.backColor == oldBack) ft.backColor = newBack;
      if (ft.textColor == newBack) ft.textColor = oldBack;
    }
    for (size_t c = 1; c < w->cells.size(); ++c)
      if (w->cells[c].inUse && COLORREF(w->cells[c].colour) == oldBack) w->cells[c].colour = int32_t(newBack);
    w->backColor = newBack;
    if (w->hwnd) InvalidateRect(w->hwnd, nullptr, TRUE);
  }
  // Only the low 24 bits of the status colours are kept.
  w->statusBack = f->statusBackColor & 0xFFFFFF;
  w->statusText = f->statusTextColor & 0xFFFFFF;
  w->linkColor = f->linkColor;
  w->rulerSnap = f->rulerSnap;
  w->htmlEditing = f->htmlEditing;
  if (f->cellGridLines != w->gridLines) whole = true;
  w->gridLines = f->cellGridLines;
  w->caretOnProtected = f->caretOnProtected;
  w->hilight = f->highlightKind;
  w->hlFirstCol = f->highlightFirstColumn, w->hlLastCol = f->highlightLastColumn;
  w->hlFirstLine = f->highlightFirstLine, w->hlLastLine = f->highlightLastLine;
  w->selecting = f->selecting;
  w->linkStyleMask = f->linkStyleMask;
  w->linkDoubleClick = f->linkByDoubleClick;
  w->protectedMarked = f->protectedMarked;
  if (f->lineOperation >= 1 && f->lineOperation <= 3) {
    int32_t line = w->curLine;
    bool ready = true;
    // Operations 2 and 3 first add an empty line before or after the cursor line; with 3 the
    // edited line is the new one after it.
    if (f->lineOperation > 1) {
      if (!ExpandLineArray(w, w->lineCount + 1) || !ShiftLines(w, line, 1, f->lineOperation == 2 ? 'B' : 'A'))
        ready = false;
      else if (f->lineOperation == 3)
        ++line;
    }
    if (ready) {
      const int32_t length = std::clamp(f->lineLength, 0, kMaxSetLength);
      uint8_t ids[kMaxSetLength];
      // Ids that name no font in use become 0.
      for (int32_t i = 0; i < length; ++i) ids[i] = FontInUse(w, f->fontIds[i]) ? f->fontIds[i] : 0;
      WrxLine* l = w->lines[line];
      if (!OpenFontCodes(w, line) || !LineAlloc(w, line, l->length, length)) {
        CompactFontCodes(w, line);
      } else {
        if (length > 0) memcpy(l->text, f->text, size_t(length));
        memcpy(IdArray(l), ids, size_t(length));
        CompactFontCodes(w, line);
        SetLineFlagsFromText(w, line);
      }
      // An id equal to the count would name a paragraph past the table.
      if (f->paragraphId >= 0 && size_t(f->paragraphId) < w->paras.size()) l->para = f->paragraphId;
      whole = true;
    }
  }
  w->rewrapState = f->rewrapState;
  w->reclaimIds = f->reclaimIds;
  // Turning painting back on forces a whole repaint.
  if (f->paintOn && !w->paintOn) whole = true;
  w->paintOn = f->paintOn;
  if (whole) w->paintScope = 0;
  PaintWrx(w);
  return 1;
}

// Returns the full line length even when the copies were cut. A 10-character line with textSize 5
// gets 4 characters and a zero, and the call returns 10. Ids get no terminator.
int GetWrxLine(HWND hwnd, long line, char* text, int textSize, unsigned char* ids, int idsSize) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || line < 0 || line >= w->lineCount) return -1;
  const WrxLine* l = w->lines[line];
  if (text && textSize > 0) {
    const int n = std::min(l->length, textSize - 1);
    if (n > 0) memcpy(text, l->text, size_t(n));
    text[n] = 0;
  }
  if (ids && idsSize > 0) {
    const int n = std::min(l->length, idsSize);
    for (int i = 0; i < n; ++i) ids[i] = uint8_t(GetCharFont(w, int32_t(line), i));
  }
  return l->length;
}

int SetWrxLine(HWND hwnd, long line, const char* text, const unsigned char* ids) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  // A line equal to the count appends an empty line first; that counts as a modification.
  if (line == w->lineCount) {
    if (!ExpandLineArray(w, w->lineCount + 1)) return WrxErrorBox(w, 88, "SetWrxLine");
    if (!ShiftLines(w, w->lineCount, 1, 'B')) return 0;
    ++w->modified;
  }
  // Any other line out of range is a successful no-op.
  if (line < 0 || line >= w->lineCount) return 1;
  // Null text empties the line; longer text is cut to 2047 characters.
  const int32_t length = text ? int32_t(strnlen(text, kMaxSetLength)) : 0;
  return ReplaceLineText(w, int32_t(line), text, length, ids);
}

char* GetWrxSelText(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  // Needs a highlight that NormalizeBlock accepts.
  if (!w || w->hilight == 0 || !NormalizeBlock(w)) return nullptr;
  // A copy takes a footnote or field run whole, never half of it.
  if (w->hilight == 2 && !ExpandBlockToFields(w)) return nullptr;
  int32_t l1 = w->hlFirstLine, c1 = w->hlFirstCol, l2 = w->hlLastLine, c2 = w->hlLastCol;
  // A line block takes whole lines.
  if (w->hilight == 1) c1 = 0, c2 = w->lines[l2]->length;
  std::string out;
  for (int32_t line = l1; line <= l2; ++line) {
    const WrxLine* l = w->lines[line];
    const int32_t from = std::clamp(line == l1 ? c1 : 0, 0, l->length);
    const int32_t to = std::clamp(line == l2 ? c2 : l->length, from, l->length);
    if (to > from) out.append(l->text + from, size_t(to - from));
    // With word wrap, only a paragraph-end mark becomes CR LF, and wrapped lines join directly.
    // Without it, CR LF follows every line except a last one selected only in part. With lines
    // "ab" and "cd", (0,1) to (1,1) gives "b\r\nc".
    if (w->arg.wordWrap) {
      if (to > from && to == l->length && uint8_t(l->text[to - 1]) == w->paraEnd) {
        out.pop_back();
        out += "\r\n";
      }
    } else if (line < l2 || to == l->length) {
      out += "\r\n";
    }
  }
  // Allocated with sAlloc; the header has the caller free it with WrxMemFree.
  char* result = static_cast<char*>(sAlloc(long(out.size()) + 1));
  if (!result) return nullptr;
  memcpy(result, out.data(), out.size());
  result[out.size()] = 0;
  // A full repaint, since ExpandBlockToFields may have widened the highlight.
  w->paintScope = 0;
  PaintWrx(w);
  return result;
}

char* GetWrxWordAt(HWND hwnd, DWORD point) {
  // One static buffer for every window and call; each call overwrites the previous answer.
  static char word[256];
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return nullptr;
  word[0] = 0;
  // Looked up as a click would be, without taking the place of the last one.
  const int32_t mouseLine = w->mouseLine, mouseCol = w->mouseCol, mouseX = w->mouseX, mouseY = w->mouseY;
  const char mouseEdge = w->mouseEdge;
  MouseToLineCol(w, LPARAM(point), 0);
  const int32_t line = w->mouseLine, col = w->mouseCol;
  w->mouseLine = mouseLine, w->mouseCol = mouseCol, w->mouseX = mouseX, w->mouseY = mouseY;
  w->mouseEdge = mouseEdge;
  const WrxLine* l = w->lines[line];
  if (l->length == 0) return nullptr;
  // Letters, digits, '<' and '>' count as word characters. In "go home" at column 4, the word runs
  // from 3 to 7 and is "home".
  auto wordChar = [](char c) { return IsCharAlphaNumericA(c) || c == '<' || c == '>'; };
  int32_t begin = col;
  while (begin > 0 && wordChar(l->text[begin - 1])) --begin;
  int32_t end = col;
  while (end < l->length && wordChar(l->text[end])) ++end;
  // Null for an empty line or a word starting at or after the line's last character. A point
  // between words gives the empty string.
  if (begin >= l->length - 1) return nullptr;
  // Between words the answer is the empty word, not none.
  const int32_t n = std::clamp<int32_t>(end - begin, 0, int32_t(sizeof word) - 1);
  if (n > 0) memcpy(word, l->text + begin, size_t(n));
  word[n] = 0;
  return word;
}

int WrxSplitCell(HWND hwnd) {
  WrxWindow* w = GetWrxWindow(hwnd);
  // Only print-view windows split cells; others get 0.
  return w && w->arg.printView ? WrxSplitCell(w) : 0;  // tables are edited paginated
}
