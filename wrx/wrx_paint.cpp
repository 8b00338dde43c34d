// The paint cycle of a control window: how much is drawn and when, the
// window's rectangles, scroll-bar thumbs, the caret, the background and its
// picture, and the picture slots that keep unchanged segments from being drawn
// again over a background picture or beside embedded control windows.
// Everything is drawn through the window's own DC, outside WM_PAINT.
#include "wrx/wrx_block.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// A zero resolution counts as unset, and 96 is used instead, so the MulDiv conversions to points
// further down never divide by zero.
int32_t ResX(const WrxWindow* w) { return w->resX ? w->resX : 96; }
int32_t ResY(const WrxWindow* w) { return w->resY ? w->resY : 96; }

// A null handle reads as hidden without asking the system.
bool Visible(const WrxWindow* w) { return w->hwnd && IsWindowVisible(w->hwnd); }

// Lines of the window's view that fit whole below the first screen line.
int32_t LastFittingLine(WrxWindow* w) {
  int32_t used = 0;
  int32_t line = w->firstLine;
  for (; line < w->lineCount; ++line) {
    used += GetLineHeight(w, line);
    // The loop stops at the first line that overflows the text height, and the line before it is
    // returned. Example: height 40, line heights 15, 15, 15 from firstLine 10: used becomes 15,
    // 30, 45, the loop breaks at 12, and 11 is returned. It is never below firstLine, so a single
    // line taller than the area still counts as fitting.
    if (used > w->textRect.bottom - w->textRect.top) break;
  }
  return std::max(w->firstLine, line - 1);
}

bool CharWaiting(WrxWindow* w) {
  MSG m;
  // PM_NOREMOVE leaves the character queued for the window's own message loop.
  return PeekMessageA(&m, w->hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE | PM_NOYIELD) != 0;
}

void SetViewOrigin(WrxWindow* w) {
  SetViewportOrgEx(w->dc, 0, 0, nullptr);
  // The window origin is shifted so that drawing in document coordinates lands scrolled. Outside
  // page mode, vertical scrolling goes by firstLine instead, so y stays 0.
  SetWindowOrgEx(w->dc, w->hOffset, w->arg.pageMode ? w->vScrollPos : 0, nullptr);
}

// Clamps the cursor and keeps it on screen outside page mode.
void PlaceCursorInView(WrxWindow* w) {
  // Needs lineCount of at least 1, which PaintWrx checks. With word wrap, the column stops at the
  // line's last character; an empty line gives 0 through max(0, -1). Without word wrap, the cursor
  // may sit past the text.
  w->curLine = std::clamp(w->curLine, 0, w->lineCount - 1);
  const int32_t length = w->lines[w->curLine]->length;
  if (w->arg.wordWrap)
    w->curCol = std::clamp(w->curCol, 0, std::max(0, length - 1));
  else
    w->curCol = std::clamp(w->curCol, 0, WRX_MAXLINELEN - 1);
  // Page mode scrolls by vScrollPos, so firstLine is left alone.
  if (w->arg.pageMode) return;
  w->firstLine = std::clamp(w->firstLine, 0, w->lineCount - 1);
  w->curRow = w->curLine - w->firstLine;
  // Example: linesPerWindow 20, firstLine 5, curLine 30 gives row 25. firstLine becomes 11, so the
  // cursor lands on row 19. Every row shifts, so scope 3 asks for a whole redraw.
  if (w->curRow >= w->linesPerWindow) {
    w->firstLine = w->curLine - (w->linesPerWindow - 1);
    w->paintScope = 3;
  }
  if (w->curLine < w->firstLine) {
    w->firstLine = w->curLine;
    w->paintScope = 3;
  }
  // Computed again because firstLine may have moved above.
  w->curRow = w->curLine - w->firstLine;
}

void FollowStretchedHighlight(WrxWindow* w) {
  // While selecting, the highlight's end follows the cursor, and scope 5 redraws from the row
  // above the cursor down, unless a whole redraw is already asked for.
  if (w->selecting && w->hilight) {
    w->hlLastLine = w->curLine;
    w->hlLastCol = w->curCol;
    if (w->paintScope != 3) w->paintScope = 5;
  } else if (w->hilight && w->hlFirstLine == w->hlLastLine && (w->hilight == 1 || w->hlFirstCol == w->hlLastCol)) {
    // Only a type-2 highlight whose two ends share both line and column is dropped; a type-1
    // highlight on one line is kept.
    if (w->hilight == 2) w->hilight = 0;
  }
}

void DrawPass(WrxWindow* w) {
  SetViewOrigin(w);
  // Rows the screen shows as this pass would draw them stay, and the caret
  // with them: hiding and showing it costs more than a page of text.
  const uint64_t page = ScreenRowsDigest(w);
  // A zero digest never skips, so a digest that could not be taken always draws.
  if (page && page == w->drawnPage) {
    ++w->paintsSkipped;
    return;
  }
  // Cleared before drawing, so that a partial pass leaves no match; only the whole-screen branch
  // records it again.
  w->drawnPage = 0;
  // A caret that the cursor's row will make anew at another height goes at
  // once; any other is hidden and shown again.
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  if (w->caretShown && !w->arg.pageMode && line >= w->firstLine && line < w->firstLine + w->linesPerWindow - 1 &&
      GetLineHeight(w, line) != w->caretHeight)
    HideWrxCaret(w);
  else
    SuspendWrxCaret(w);
  SetTextClipRgn(w);
  w->rowsDrawn = 0;
  if (w->arg.pageMode) {
    // Page mode rebuilds its screen lines, naming the cursor's line for scopes 2 and 6 and -1 for
    // all others.
    BuildScreenLines(w, (w->paintScope == 2 || w->paintScope == 6) ? w->curLine : -1);
  } else {
    int scope = w->paintScope;
    const int32_t row = w->curRow;
    // Scope 2 redraws only the cursor's row. It widens to 5 when that row lies outside the
    // screen-row table or its stored height differs from the line's current height, because a
    // changed height moves every row below it.
    if (scope == 2 && (row < 0 || row >= WRX_SCREENROWS || w->screenLines.height[row] != GetLineHeight(w, w->curLine)))
      scope = 5;
    if (scope == 2) {
      DrawScreenRows(w, row, row);
    } else if (scope == 5) {
      // Starts one row above the cursor's row, held at 0, so the row the cursor left is drawn too.
      DrawScreenRows(w, std::max(0, row - 1), 99);
    } else {
      DrawScreenRows(w, 0, 99);
      // Only rows drawn whole are known to be on the screen as they stand.
      w->drawnPage = page;
    }
  }
  // The clip is removed so that the ruler, status line and handles drawn next are not cut to the
  // text area.
  ClearClipRgn(w);
}

void NoteCaretFont(WrxWindow* w) {
  const WrxLine* l = w->lines[w->curLine];
  // A cursor past the line's end takes font 0.
  const int id = w->curCol < l->length ? GetCharFont(w, w->curLine, w->curCol) : 0;
  w->caretOnFootnote = (w->fonts[id].style & (0x800 | 0x1000)) != 0;
}

}  // namespace

void DBWinPrintf(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  // Output longer than the buffer is cut to 1023 characters plus the terminator.
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_wrxHooks.debugLine(line);
}

void PaintWrx(WrxWindow* w) {
  // Steps recorded between two repaint requests form one undo group, drawn
  // or not.
  ++w->undoGroup;
  if (!w->paintOn || !w->hwnd || !w->dc || !w->open || w->lineCount < 1) return;
  if (w->preview) {
    ForgetDrawnPage(w);
    return;  // the preview draws itself
  }
  // Header and footer groups are put in place before anything is laid out.
  if (w->hdrFtrPlacementPending) {
    w->hdrFtrPlacementPending = 0;
    // paintOn is off while the groups are placed, so any PaintWrx reached from inside returns at
    // the first check.
    w->paintOn = 0;
    FixHdrFtrPlacement(w, 0);
    w->paintOn = 1;
  }
  // A window not on the screen is laid out and drawn when it is shown (its
  // WM_PAINT refreshes it).
  if (!Visible(w)) return;
  // Read once and cleared. A commanded paint wraps even when typed characters are waiting.
  const bool byCommand = w->paintByCommand != 0;
  w->paintByCommand = 0;
  if (w->fontsStale) {
    // Fonts are rebuilt on the window's DC before anything is measured or wrapped.
    RecreateFonts(w, w->dc);
    w->fontsStale = 0;
  }
  // Scope 7, or a whole redraw over a background picture while slots are inactive, frees every
  // slot without restoring it and repaints the background. The text is then drawn over the bare
  // picture; scope 7 continues as 3.
  if (w->paintScope == 7 || (w->backgroundPicture && w->paintScope == 3 && !w->slotsActive)) {
    ClearPictSlots(w, 1);
    if (w->paintScope == 7) w->paintScope = 3;
  }
  // Whatever a paint changes, the scroll picture no longer shows.
  DropScrollPicture(w);
  SkipHiddenAtCursor(w);
  // Kept because paintScope is reset to 3 after each pass, while the ruler test below needs the
  // scope the call began with.
  const int startScope = w->paintScope;
  // Each repeat moves the first line down by one; the document bounds it.
  for (int32_t pass = 0; pass <= w->lineCount; ++pass) {
    // Wraps ten lines past what the window shows.
    const int32_t rows = w->linesPerWindow + 10;
    // A page whose lines a wrap at this width left, and that nothing changed
    // since, is drawn as it is: neither wrapped nor held for waiting keys.
    if (w->arg.wordWrap && w->rewrapState != 0 && !PassByUnchangedWrap(w, w->firstLine, rows)) {
      if (!byCommand && CharWaiting(w)) {
        // The wrap is put off and the pass draws the lines as they stand.
        w->deferredWrap = 1;
      } else {
        WordWrap(w, w->firstLine, rows);
        ++w->paintWraps;
      }
    }
    // The cursor is placed after wrapping, because a wrap can change line count and line lengths.
    PlaceCursorInView(w);
    FollowStretchedHighlight(w);
    ++w->paintGeneration;
    DrawPass(w);
    ShowObjectHandles(w);
    UpdateStatusLine(w);
    ShowWrxCaret(w);
    const int32_t section = SectionAtLine(w, w->curLine);
    // The ruler is redrawn when one is pending, when the call began as a whole redraw, or when the
    // cursor entered another section.
    if (w->rulerPending || startScope == 3 || section != w->rulerSection) {
      w->rulerSection = section;
      DrawRuler(w, 1);
    }
    SetScrollBarPos(w);
    // The caret was placed above; asking the focus again costs a round trip.
    if (w->caretShown) NoteCaretFont(w);
    RepaintOverlaps(w);
    // After a pass the next call defaults to a whole redraw unless a caller narrows it, and slots
    // count as active from here.
    w->paintScope = 3;
    w->rewrapState = 3;
    w->slotsActive = 1;
    // SkipHiddenAtCursor compares against these to tell which way the cursor moved.
    w->lastPaintLine = w->curLine, w->lastPaintCol = w->curCol, w->lastPaintPage = w->currentPage;
    w->lastPaintY = CalcLineY(w, w->curLine);
    w->motion = 0;
    // Once deleted, SetTextClipRgn falls back to the text rectangle.
    if (w->clipRgn) DeleteObject(w->clipRgn);
    w->clipRgn = nullptr;
    ++w->paintPasses;
    // Ends in page mode, when the cursor's line fits whole, or when firstLine has reached the
    // cursor. Otherwise the view scrolls one line and draws again. Example: a tall cursor line cut
    // off at the bottom moves firstLine from 10 to 11 and repeats; lineCount + 1 passes bound the
    // loop.
    if (w->arg.pageMode || w->curLine <= LastFittingLine(w) || w->firstLine >= w->curLine) break;
    ++w->firstLine;
    w->curRow = w->curLine - w->firstLine;
  }
}

int WrxRefreshWindow(HWND hwnd, int erase) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  // A host asks for a refresh when the screen may no longer show the page
  // (it painted over the window without invalidating it): every row is
  // drawn again.
  ForgetDrawnPage(w);
  if (erase) EraseWrxClient(w);
  if (w->fontsStale) {
    RecreateFonts(w, w->dc);
    w->fontsStale = 0;
  }
  SetWrxGeometry(w);
  // New geometry may hold fewer rows. Example: curRow 25 with 20 rows gives curRow 19 and
  // firstLine = curLine - 19.
  if (!w->arg.pageMode && w->curRow >= w->linesPerWindow) {
    w->curRow = w->linesPerWindow - 1;
    w->firstLine = std::max(0, w->curLine - w->curRow);
  }
  // Slots go, and the background is repainted, before PaintWrx draws text over it.
  ClearPictSlots(w, 1);
  DrawStatusLine(w);
  PaintWrx(w);
  // The toolbar and preview bar are windows of their own and repaint through their own WM_PAINT.
  if (w->toolbar) InvalidateRect(w->toolbar, nullptr, TRUE);
  if (w->previewBar) InvalidateRect(w->previewBar, nullptr, TRUE);
  return 1;
}

int WrxOnPaint(WrxWindow* w) {
  // What the screen showed there may be gone.
  ForgetDrawnPage(w);
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint validate the update region; the text itself is drawn afterwards
  // through w->dc, and only the preview uses ps.hdc.
  BeginPaint(w->hwnd, &ps);
  if (w->preview) {
    PaintPreview(w, ps.hdc);
    EndPaint(w->hwnd, &ps);
    return 1;
  }
  EndPaint(w->hwnd, &ps);
  // Set before the refresh so that it redraws the ruler as well.
  w->rulerPending = 1;
  w->rulerForced = 1;
  const int painted = WrxRefreshWindow(w->hwnd, 0);
  w->paletteChanged = 0;
  return painted;
}

int WrxSetHostData(HWND hwnd, HACCEL table) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  w->trackPointer = 1;
  if (table) w->accel = table;
  // Grows the line array by two entries beyond its current capacity.
  ExpandLineArray(w, w->lineCapacity + 2);
  return 1;
}

int SetWrxGeometry(WrxWindow* w) {
  GetClientRect(w->hwnd, &w->winRect);
  const RECT client = w->winRect;
  const int32_t lineHeight = std::max<int32_t>(1, w->charHeight + w->extLeading);
  // Example: an 800-pixel client at an average width of 8 gives 100 - 1 = 99 columns, never fewer
  // than 1.
  w->screenColumns = std::max<int32_t>(1, (client.right - client.left) / std::max<int32_t>(1, w->avgCharWidth) - 1);
  w->halfRuler = w->rulerHeight + 5;
  const int32_t toolbar = w->toolbar ? w->toolbarHeight : 0;
  w->rulerTop = client.top + toolbar;
  const int32_t ruler = w->arg.ruler ? 2 * w->halfRuler : 0;
  // The rows are those of the text area: the status line takes its own
  // height, which is more than a row of the window's font. Counted as one row,
  // the cursor stepping past the bottom scrolled one line short and the
  // paint drew the window a second time to catch up.
  const int32_t status = w->arg.statusLine ? w->statusHeight + 6 : 0;
  // Example: 600 high, toolbar 30, ruler 2 × (20 + 5) = 50, status 20 + 6 = 26, line height 16:
  // 494 / 16 = 30 rows.
  const int32_t rows = (client.bottom - client.top - ruler - toolbar - status) / lineHeight;
  w->linesPerWindow = std::max<int32_t>(1, rows);
  RECT text = client;
  if (w->arg.border && w->resX && w->resY) {
    // The border is 75 twips, at 1440 a inch, in pixels: MulDiv(75, 96, 1440) = 5 at 96. It is
    // applied only when both resolutions are known.
    const int32_t dx = MulDiv(75, w->resX, 1440), dy = MulDiv(75, w->resY, 1440);
    InflateRect(&text, -dx, -dy);
  }
  text.top += toolbar + ruler;
  if (w->arg.statusLine) text.bottom -= w->statusHeight + 6;
  // A window too small for its bars yields an empty text rectangle rather than an inverted one.
  if (text.bottom < text.top) text.bottom = text.top;
  if (text.right < text.left) text.right = text.left;
  w->textRect = text;
  w->textWidth = std::max<int32_t>(0, text.right - text.left - 1);
  w->textHeight = text.bottom - text.top;
  if (w->toolbar)
    SetWindowPos(w->toolbar, nullptr, text.left, 0, w->textWidth, w->toolbarHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  if (!w->arg.pageMode && w->textFrameCapacity > 0) {
    WrxTextFrame& f = w->textFrames[0];
    // Outside page mode, frame 0 is the text area: its screen height follows the window.
    f.width = f.height = 9999;
    f.screenHeight = w->textHeight;
  }
  if (w->dc) SetViewOrigin(w);
  if (w->backgroundPicture > 0 && w->backgroundMode == 1 && w->backgroundPicture < w->fontCount &&
      w->fonts[w->backgroundPicture].pict) {
    // Mode 1 sizes the picture in points to the text area: 480 pixels at 96 gives MulDiv(480, 72,
    // 96) = 360.
    w->fonts[w->backgroundPicture].pict->height = MulDiv(w->textHeight, 72, ResY(w));
    w->fonts[w->backgroundPicture].pict->width = MulDiv(w->textWidth, 72, ResX(w));
  }
  return 1;
}

int SetScrollBarPos(WrxWindow* w) {
  if (!w->hwnd) return 1;
  if (w->arg.vScroll) {
    int32_t pos = 0;
    if (w->arg.pageMode) {
      int32_t total = SumPageHeights(w, 0, w->pageCount);
      for (int32_t f = 0; f < w->textFrameCount && total == 0; ++f)
        total = std::max(total, FrameTop(w->textFrames[f]) + w->textFrames[f].screenHeight);
      // The thumb is a percentage. In page mode it is vScrollPos over the total height. When the
      // pages sum to zero, the first frame whose top plus screen height is positive gives the
      // total; the 64-bit product keeps the ×100 from overflowing.
      pos = total > 0 ? int32_t(std::min<int64_t>(100, int64_t(w->vScrollPos) * 100 / total)) : 0;
    } else if (w->lineCount > 1) {
      // Example: firstLine 50 of 200 lines gives 25. A view at the last line shows 100.
      pos = w->firstLine >= w->lineCount - 1 ? 100 : int32_t(int64_t(w->firstLine) * 100 / w->lineCount);
    }
    pos = std::clamp(pos, 0, 100);
    // SetScrollPos is called only on change, saving a redraw of the bar.
    if (pos != w->thumbV) {
      w->thumbV = pos;
      SetScrollPos(w->hwnd, SB_VERT, pos, TRUE);
    }
  }
  if (w->arg.hScroll) {
    int32_t pos = 0;
    int32_t widest = 0;
    const int32_t last = std::min(w->lineCount - 1, w->firstLine + w->linesPerWindow);
    // Measures the lines from firstLine through one row past the window, capped at the document's
    // end.
    for (int32_t line = w->firstLine; line <= last; ++line) widest = std::max(widest, GetLineWidth(w, line, 0, 1));
    if (w->hOffset > 0) {
      if (widest > w->textWidth + w->hOffset)
        pos = int32_t(int64_t(w->hOffset) * 100 / std::max<int32_t>(1, widest - w->textWidth));
      else
        pos = 100;
    }
    pos = std::clamp(pos, 0, 100);
    if (pos != w->thumbH) {
      w->thumbH = pos;
      SetScrollPos(w->hwnd, SB_HORZ, pos, TRUE);
    }
  }
  return 1;
}

int SetCaretToCursor(WrxWindow* w) {
  // With no caret shown there is nothing to move.
  if (!w->caretShown) return 1;
  ShowWrxCaret(w);
  NoteCaretFont(w);
  return 1;
}

int PaintBreakOff(WrxWindow* w) {
  MSG m;
  if (PeekMessageA(&m, w->hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE | PM_NOYIELD)) return 1;
  if (PeekMessageA(&m, w->hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD)) return 1;
  // Any mouse message in the range starting at WM_LBUTTONDOWN breaks off a paint.
  if (PeekMessageA(&m, w->hwnd, WM_LBUTTONDOWN, 0x020A, PM_NOREMOVE | PM_NOYIELD)) return 1;
  // Mouse moves count only while a type-2 highlight is being dragged.
  if (w->selecting && w->hilight == 2 &&
      PeekMessageA(&m, w->hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE | PM_NOYIELD))
    return 1;
  return 0;
}

int SetTextClipRgn(WrxWindow* w) {
  // A stored region takes precedence over the text rectangle.
  if (w->clipRgn) {
    SelectClipRgn(w->dc, w->clipRgn);
    return 1;
  }
  // The region stops one pixel short of the right edge.
  HRGN r = CreateRectRgn(w->textRect.left, w->textRect.top, w->textRect.right - 1, w->textRect.bottom);
  if (!r) return 0;
  SelectClipRgn(w->dc, r);
  // SelectClipRgn keeps a copy, so the region can be deleted at once.
  DeleteObject(r);
  return 1;
}

int ClearClipRgn(WrxWindow* w) {
  SelectClipRgn(w->dc, nullptr);
  return 1;
}

int EraseWrxClient(WrxWindow* w) {
  // SaveDC and RestoreDC give back the clip and origins that the erase resets.
  const int saved = SaveDC(w->dc);
  SelectClipRgn(w->dc, nullptr);
  SetViewportOrgEx(w->dc, 0, 0, nullptr);
  SetWindowOrgEx(w->dc, 0, 0, nullptr);
  RECT rc;
  GetClientRect(w->hwnd, &rc);
  SetBkColor(w->dc, w->backColor);
  // ETO_OPAQUE with an empty string fills the rectangle with the background colour.
  ExtTextOutA(w->dc, 0, 0, ETO_OPAQUE, &rc, "", 0, nullptr);
  RestoreDC(w->dc, saved);
  // The DC's cached run state is dropped, so the next run sets up the DC anew.
  w->run.valid = false;
  w->run.dcKnown = false;
  ForgetDrawnPage(w);
  return 1;
}

int SkipHiddenAtCursor(WrxWindow* w) {
  auto lineHidden = [w](int32_t line) {
    const WrxLineInfo* info = w->lines[line]->info;
    uint32_t mask = LI_HEADER | LI_FOOTER;
    // Outside page mode only header and footer lines hide; page mode adds more flags, and header
    // and footer lines unless they are being edited.
    if (w->arg.pageMode) mask |= 0x20 | LI_BLOCKED;
    if (info && (info->flags & mask)) return true;
    return w->arg.pageMode && !w->hdrFtrEdit && IsHdrFtrLine(w, line);
  };
  auto charHidden = [w](int32_t line, int32_t col) {
    // Nothing hides when hidden and footnote text are both shown. A column past the line's end is
    // never hidden.
    if (w->hiddenShown && w->footnoteShown) return false;
    if (col >= w->lines[line]->length) return false;
    return IsHiddenStyle(w, w->fonts[GetCharFont(w, line, col)].style) != 0;
  };
  int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1), col = w->curCol;
  if (!lineHidden(line) && !charHidden(line, col)) return 1;
  bool forward;
  // Motions 1 and 4 go forward and 2 and 3 go back; any other motion compares the cursor with its
  // position at the last paint.
  if (w->motion == 1 || w->motion == 4)
    forward = true;
  else if (w->motion == 2 || w->motion == 3)
    forward = false;
  else
    forward = RowColToAbs(w, w->curLine, w->curCol) > RowColToAbs(w, w->lastPaintLine, w->lastPaintCol);
  const int32_t startLine = line;
  // The guard bounds the walk to about four million steps.
  for (long guard = 0; guard < 4L * 1024 * 1024; ++guard) {
    if (forward) {
      if (col + 1 < w->lines[line]->length)
        ++col;
      else if (line + 1 < w->lineCount)
        ++line, col = 0;
      else
        return 1;  // nothing shown this way: the cursor stays
    } else {
      if (col > 0)
        --col;
      else if (line > 0)
        --line, col = std::max(0, w->lines[line]->length - 1);
      else
        return 1;
    }
    if (lineHidden(line) || charHidden(line, col)) continue;
    const bool wasFirst = w->curLine == w->firstLine;
    // After a vertical move onto another line, the column comes from the remembered x, unless that
    // character is hidden too.
    if (line != startLine &&
        (w->lastCommand == WRX_CMD_PAGEUP || w->lastCommand == WRX_CMD_PAGEDOWN || w->lastCommand == WRX_CMD_UP ||
         w->lastCommand == WRX_CMD_DOWN || w->motion == 3 || w->motion == 4) &&
        w->rememberedX >= 0) {
      const int32_t at = XToColumn(w, w->rememberedX, line);
      if (!charHidden(line, at)) col = at;
    }
    w->curLine = line, w->curCol = col;
    // A cursor that was on the view's first line takes the view along.
    if (wasFirst) w->firstLine = line;
    w->curRow = w->curLine - w->firstLine;
    return 1;
  }
  return 1;
}

int ClearPictSlots(WrxWindow* w, int repaintBackground) {
  // Slots are freed without restoring, since the background is repainted next.
  for (int i = 0; i < int(w->pictSlots.size()); ++i) FreePictSlot(w, i, 0);
  w->pictSlots.clear();
  w->slotsActive = 0;
  if (repaintBackground && w->dc && Visible(w)) PaintWrxBackground(w, w->dc);
  // Every row must be drawn again, because no slot records it any more.
  w->paintScope = 3;
  return 1;
}

int FreePictSlot(WrxWindow* w, int index, int restore) {
  // An index out of range, or a slot not in use, is ignored.
  if (index < 0 || index >= int(w->pictSlots.size())) return 1;
  PictSlot& s = w->pictSlots[size_t(index)];
  if (!s.inUse) return 1;
  // Puts back the pixels saved from under the segment when it was recorded.
  if (restore && s.saved) {
    HDC mem = CreateCompatibleDC(w->dc);
    if (mem) {
      HGDIOBJ old = SelectObject(mem, s.saved);
      BitBlt(w->dc, s.rect.left, s.rect.top, s.rect.right - s.rect.left, s.rect.bottom - s.rect.top, mem, 0, 0,
             SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    }
  }
  if (s.fontId > 0 && s.fontId < w->fontCount && w->fonts[s.fontId].kind == 2 && w->fonts[s.fontId].pict &&
      w->fonts[s.fontId].pict->control) {
    HWND control = w->fonts[s.fontId].pict->control;
    if (IsWindow(control)) ShowWindow(control, SW_HIDE);
    // An embedded control is hidden. Each edge of its slot lying outside the text rectangle sets a
    // bit: 1 left, 2 right, 4 top, 8 bottom.
    if (s.rect.left < w->textRect.left) w->overlapEdges |= 1;
    if (s.rect.right > w->textRect.right) w->overlapEdges |= 2;
    if (s.rect.top < w->textRect.top) w->overlapEdges |= 4;
    if (s.rect.bottom > w->textRect.bottom) w->overlapEdges |= 8;
  }
  if (s.saved) DeleteObject(s.saved);
  s = PictSlot{};
  return 1;
}

namespace {

// Slots are needed over a background picture and beside embedded controls.
bool SlotsNeeded(const WrxWindow* w) {
  // Needed for any background picture, or for any font in use that is a picture of kind 2 carrying
  // a control window.
  if (w->backgroundPicture > 0) return true;
  for (int id = 1; id < w->fontCount; ++id) {
    const WrxFont& f = w->fonts[id];
    if (f.inUse && (f.style & wrxfmt::kPictureStyle) && f.kind == 2 && f.pict && f.pict->control) return true;
  }
  return false;
}

bool SameSegment(const PictSlot& s, int32_t x, int32_t y, const RECT& r, int32_t count, const char* chars,
                 const WrxRunState& run) {
  // Compares position, rectangle, colours, font, box flags, paragraph, gap flag, and the stored
  // characters against the first count characters given.
  return s.inUse && s.count == count && s.x == x && s.y == y && EqualRect(&s.rect, &r) && s.text == run.text &&
         s.back == run.back && s.fontId == run.fontId && s.boxFlags == run.boxFlags && s.para == run.para &&
         s.inlineGap == run.inlineGap &&
         (count == 0 || s.chars.compare(0, std::string::npos, chars, size_t(count)) == 0);
}

bool Overlaps(const RECT& a, const RECT& b) {
  RECT i;
  return IntersectRect(&i, &a, &b) != 0;
}

}  // namespace

int RecordPictSlot(WrxWindow* w, int32_t x, int32_t y, const RECT* rect, int32_t count, const char* chars) {
  // Returns 1 when the segment needs no drawing: an empty rectangle, or one identical to a
  // recorded slot. It returns 0 when the caller draws it.
  if (w->offScreen) return 0;
  if (!w->slotsActive || w->pictSlots.empty()) {
    // When no slot is needed, any left over are dropped and a whole redraw is asked for.
    if (!SlotsNeeded(w)) {
      if (!w->pictSlots.empty()) {
        for (int i = 0; i < int(w->pictSlots.size()); ++i) FreePictSlot(w, i, 0);
        w->pictSlots.clear();
        w->paintScope = 3;
      }
      return 0;
    }
  }
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  int freeIndex = -1;
  for (int i = 0; i < int(w->pictSlots.size()); ++i) {
    PictSlot& s = w->pictSlots[size_t(i)];
    if (!s.inUse) {
      if (freeIndex < 0) freeIndex = i;
      continue;
    }
    if (SameSegment(s, x, y, *rect, count, chars, w->run)) return 1;
    // A slot from an earlier pass that the new segment overlaps is freed, restoring its pixels for
    // transparent runs; inline gaps stay. The lowest free index is reused.
    if (s.generation != w->paintGeneration && !s.inlineGap && (EqualRect(&s.rect, rect) || Overlaps(s.rect, *rect))) {
      FreePictSlot(w, i, w->run.transparent);
      if (freeIndex < 0 || i < freeIndex) freeIndex = i;
    }
  }
  if (freeIndex < 0) {
    if (int(w->pictSlots.size()) >= WRX_MAXPICTSLOTS) return 0;  // drawn, not recorded
    w->pictSlots.push_back(PictSlot{});
    freeIndex = int(w->pictSlots.size()) - 1;
  }
  PictSlot& s = w->pictSlots[size_t(freeIndex)];
  s.inUse = 1;
  s.chars.assign(chars ? chars : "", chars ? size_t(std::max(0, count)) : 0);
  s.count = count;
  s.x = x, s.y = y;
  s.rect = *rect;
  s.text = w->run.text, s.back = w->run.back;
  s.fontId = w->run.fontId;
  s.boxFlags = w->run.boxFlags;
  s.para = w->run.para;
  s.inlineGap = w->run.inlineGap;
  s.generation = w->paintGeneration;
  s.saved = nullptr;
  // For a transparent run, the pixels under the rectangle are saved before the text covers them,
  // so that FreePictSlot can put them back.
  if (w->run.transparent) {
    const int32_t width = rect->right - rect->left, height = rect->bottom - rect->top;
    HDC mem = CreateCompatibleDC(w->dc);
    HBITMAP bitmap = mem ? CreateCompatibleBitmap(w->dc, width, height) : nullptr;
    if (bitmap) {
      HGDIOBJ old = SelectObject(mem, bitmap);
      BitBlt(mem, 0, 0, width, height, w->dc, rect->left, rect->top, SRCCOPY);
      SelectObject(mem, old);
      s.saved = bitmap;
    }
    if (mem) DeleteDC(mem);
  }
  return 0;
}

int PaintWrxBackground(WrxWindow* w, HDC dc) {
  const int id = w->backgroundPicture;
  if (id <= 0 || id >= w->fontCount) return 1;
  SetViewOrigin(w);
  const int32_t scrollX = w->hOffset, scrollY = w->arg.pageMode ? w->vScrollPos : 0;
  const int32_t width = std::max(1, w->textWidth), height = std::max(1, w->textHeight);
  // A metafile paints only what it draws: what lay under it would show
  // through, so it gets the background first. On the window it is composed
  // aside, so the window never shows it half played.
  const bool metafile = w->fonts[id].kind == 1;
  const bool onWindow = dc == w->dc;
  if (!metafile && onWindow) {
    HideCaret(w->hwnd);
    // The window origin is shifted by the scroll, so the text's left plus scrollX lands at the
    // text's left on screen.
    DrawBackgroundPicture(w, dc, w->textRect.left + scrollX, w->textRect.top + scrollY);
    ShowCaret(w->hwnd);
  } else {
    HDC target = dc, mem = nullptr;
    HBITMAP composed = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    if (metafile && onWindow) {
      mem = CreateCompatibleDC(w->dc);
      if (!mem) return 0;
      composed = CreateCompatibleBitmap(w->dc, width, height);
      if (!composed) {
        DeleteDC(mem);
        return 0;
      }
      oldBitmap = SelectObject(mem, composed);
      target = mem;
    }
    if (metafile) {
      HBRUSH brush = CreateSolidBrush(w->backColor);
      if (brush) {
        const RECT all{0, 0, width, height};
        FillRect(target, &all, brush);
        DeleteObject(brush);
      }
    }
    const RECT textRect = w->textRect;
    const int32_t hOffset = w->hOffset, vScrollPos = w->vScrollPos;
    // The text rectangle and scroll are zeroed for the call, so the picture is laid out at 0,0 on
    // the target. They are restored right after.
    w->textRect = RECT{0, 0, width, height};
    w->hOffset = w->vScrollPos = 0;
    DrawBackgroundPicture(w, target, 0, 0);
    w->textRect = textRect;
    w->hOffset = hOffset, w->vScrollPos = vScrollPos;
    if (mem) {
      HideCaret(w->hwnd);
      BitBlt(w->dc, w->textRect.left + scrollX, w->textRect.top + scrollY, width, height, mem, 0, 0, SRCCOPY);
      ShowCaret(w->hwnd);
      SelectObject(mem, oldBitmap);
      DeleteObject(composed);
      DeleteDC(mem);
    }
  }
  // The background overwrote drawn rows, so the page digest no longer holds.
  ForgetDrawnPage(w);
  w->run.valid = false;
  w->run.dcKnown = false;
  return 1;
}

int DrawBackgroundPicture(WrxWindow* w, HDC dc, int32_t x, int32_t y) {
  const int id = w->backgroundPicture;
  if (id <= 0 || id >= w->fontCount) return 1;
  const int32_t width = std::max(1, PictureWidth(w, id)), height = std::max(1, PictureHeight(w, id));
  // The area covers textWidth + 1 by textHeight from x,y.
  const int32_t right = x + w->textWidth + 1, bottom = y + w->textHeight;
  if (w->backgroundMode == 2) {
    // Mode 2 tiles the picture. Example: 100 × 50 over 300 × 120 draws at columns x, +100, +200
    // and rows y, +50, +100, nine times.
    for (int32_t row = y; row < bottom; row += height)
      for (int32_t col = x; col < right; col += width) DrawPicture(w, dc, id, col, row, 1);
    return 1;
  }
  DrawPicture(w, dc, id, x, y, 1);
  // Mode 0 on the window draws the picture once and fills the rest with the background colour. The
  // right strip spans the full height, so it covers the lower-right corner. Other modes draw the
  // picture once without strips.
  if (w->backgroundMode == 0 && dc == w->dc) {
    HBRUSH brush = CreateSolidBrush(w->backColor);
    if (brush) {
      RECT rightStrip{x + width, y, right, bottom}, belowStrip{x, y + height, x + width, bottom};
      if (rightStrip.left < rightStrip.right) FillRect(dc, &rightStrip, brush);
      if (belowStrip.top < belowStrip.bottom) FillRect(dc, &belowStrip, brush);
      DeleteObject(brush);
    }
  }
  return 1;
}
