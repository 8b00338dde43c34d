// Pagination: the text is rewrapped (in chunks that yield to waiting input
// when asked) and the wrapped lines are cut into pages by the portable page
// layout, whose table painting, page motion and printing read. Beside it:
// placing a picture or object character.
#include "wrx/wrx_block.h"
#include "wrx/wrx_pagemodel.h"
#include "wrx/wrx_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

void NoChunkObserver(WrxWindow*, int32_t) {}

// Lines one step of an interruptible pass rewraps.
constexpr int32_t kChunkLines = 100;

uint32_t LineParaFlags(const WrxWindow* w, int32_t line) {
  const int32_t p = w->lines[line]->para;
  return p >= 0 && size_t(p) < w->paras.size() ? w->paras[size_t(p)].flags : 0u;
}

// A line's height on the screen page: the wrapper stores it in the
// formatting device's pixels.
int32_t LayoutLineHeight(WrxWindow* w, int32_t line) {
  const int32_t stored = w->lines[line]->height;
  if (stored > 0) return MulDiv(stored, w->resY ? w->resY : 96, DeviceResY(w));
  const bool pageMode = w->arg.pageMode;
  w->arg.pageMode = 0;  // measured from its fonts
  const int32_t h = GetLineHeight(w, line);
  w->arg.pageMode = pageMode;
  return h;
}

int32_t SectionOfLine(const WrxWindow* w, int32_t line) {
  for (size_t i = 1; i < w->sections.size(); ++i) {
    const WrxSection& s = w->sections[i];
    if (s.inUse && s.firstLine <= line && line <= s.lastLine) return int32_t(i);
  }
  return 0;
}

// Heights of the text of a header or footer group (its delimiters take none).
int32_t GroupHeight(WrxWindow* w, int32_t first, int32_t last, uint32_t paraFlag) {
  int32_t h = 0;
  if (first < 0) return 0;
  for (int32_t k = std::max(0, first); k <= last && k < w->lineCount; ++k) {
    const WrxLineInfo* info = w->lines[k]->info;
    if ((info && (info->flags & (LI_HEADER | LI_FOOTER))) || w->lines[k]->frame > 0) continue;
    if (LineParaFlags(w, k) & paraFlag) h += LayoutLineHeight(w, k);
  }
  return h;
}

// True when a key or mouse message waits: the pass stops and leaves it queued.
bool InputWaits(WrxWindow* w) {
  // One look at the queue's state spares the searches when nothing is there.
  if (!(HIWORD(GetQueueStatus(QS_KEY | QS_MOUSE | QS_POSTMESSAGE)) & (QS_KEY | QS_MOUSE | QS_POSTMESSAGE)))
    return false;
  MSG m;
  for (UINT msg : {UINT(WM_CHAR), UINT(WM_KEYDOWN), UINT(WM_NCHITTEST), UINT(WM_SETCURSOR), UINT(WM_NCMOUSEMOVE)})
    if (PeekMessageA(&m, w->hwnd, msg, msg, PM_NOREMOVE | PM_NOYIELD)) return true;
  return PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSEWHEEL, PM_NOREMOVE | PM_NOYIELD) != 0;
}

// A frame placed by its anchor paragraph stands where that paragraph now
// starts (`y`, pixels from the top margin): its page y is written back.
void AnchorFrame(WrxWindow* w, int32_t frame, int32_t y) {
  if (frame <= 0 || size_t(frame) >= w->frames.size() || !FrameWordValue(w, frame, 0)) return;
  if (FrameWordValue(w, frame, 10) & 0x60) return;  // placed by the page or the margin
  const int32_t pageY = MulDiv(y, 1440, w->resY ? w->resY : 96) + FrameWordValue(w, frame, 3);
  memcpy(w->frames[size_t(frame)].bytes + 4 * 2, &pageY, sizeof pageY);
}

// Each line's y on its page in device pixels from the top margin, where the
// page view draws it: the wrapper flows body text around the frames of a
// page by it. Lines beside frames that moved are noted for another wrap.
void PlaceLinesOnPages(WrxWindow* w, const std::vector<uint8_t>& framedPages) {
  w->besideFramesFirst = w->besideFramesLast = -1;
  const int32_t screenY = w->resY ? w->resY : 96, deviceY = DeviceResY(w);
  const std::vector<wrxpage::PageLine>& lines = w->layoutLines;
  auto isBody = [w](int32_t k) {
    const WrxLineInfo* info = w->lines[k]->info;
    return !(LineParaFlags(w, k) & 0x3000) && !(info && (info->flags & (LI_HEADER | LI_FOOTER)));
  };
  size_t column = 0;
  for (int32_t p = 0; p < w->pageCount; ++p) {
    const int32_t first = PageFirstLine(w, p), last = PageLastLine(w, p);
    const int32_t section = PageSection(w, p);
    int32_t hdrFirst, hdrLast;
    SectionHdrFtrGroup(w, section, false, &hdrFirst, &hdrLast);
    // The body starts under the header where the pages show it.
    const int32_t header = HdrFtrOnPages(w) ? GroupHeight(w, hdrFirst, hdrLast, PF_HEADER) : 0;
    int32_t columnTop = header, y = header, lowest = header;
    const bool framed = size_t(p) < framedPages.size() && framedPages[size_t(p)];
    for (int32_t k = first; k <= last && k < w->lineCount; ++k) {
      while (column < w->columnStarts.size() && w->columnStarts[column] < k) ++column;
      if (k > first && lines[size_t(k) - 1].info & LI_SECTBREAK) {
        columnTop = y = lowest;  // a section going on on this page starts under the one before
      } else if (k > first && column < w->columnStarts.size() && w->columnStarts[column] == k) {
        y = columnTop;
      }
      const int32_t at = MulDiv(y, deviceY, screenY);
      WrxLine* l = w->lines[k];
      if (l->pageY != at && framed && l->frame <= 0 && l->cell <= 0 && isBody(k)) {
        if (w->besideFramesFirst < 0) w->besideFramesFirst = k;
        w->besideFramesLast = k;
      }
      l->pageY = at;
      if (l->frame > 0 && isBody(k) && (k == 0 || w->lines[k - 1]->frame != l->frame)) AnchorFrame(w, l->frame, y);
      if (l->frame > 0 || !isBody(k)) continue;
      y += lines[size_t(k)].height;
      lowest = std::max(lowest, y);
    }
  }
}

// The rows' heights as laid out. A cell spanning rows raises its own row
// only by what the rows below it do not cover, so those are measured first
// without the spanning cells.
void SetRowHeights(WrxWindow* w, std::vector<wrxpage::PageLine>& lines) {
  std::vector<size_t> spanning;
  for (size_t k = 0; k < lines.size(); ++k) {
    const int32_t cell = lines[k].cell;
    if ((lines[k].info & LI_CELLEND) && TableCellValid(w, cell) && w->cells[size_t(cell)].rowSpan > 1 &&
        !lines[k].cellNoHeight)
      spanning.push_back(k);
  }
  auto store = [w, &lines]() {
    const std::vector<int32_t> heights = wrxpage::RowHeights(lines);
    for (size_t k = 0; k < lines.size(); ++k) {
      if (!(lines[k].info & LI_ROWEND) || !TableCellValid(w, lines[k].cell)) continue;
      const int32_t row = w->cells[size_t(lines[k].cell)].row;
      if (TableRowValid(w, row)) w->rows[size_t(row)].height = heights[k];
    }
  };
  if (spanning.empty()) return store();
  for (size_t k : spanning) lines[k].spannedBelow = INT32_MAX / 2;
  store();
  for (size_t k : spanning) {
    int32_t left = 0;
    lines[k].spannedBelow = SpannedRowsHeight(w, lines[k].cell, &left);
  }
  store();
}

void LimitMargins(float& first, float& second, float page) {
  const float room = page - 1.0f;
  if (first + second <= room) return;
  second = room - first;
  if (second < 0) first = std::max(0.0f, first + second), second = 0;
}

}  // namespace

const WrxPaginateHooks kDefaultPaginateHooks = {NoChunkObserver};
WrxPaginateHooks g_wrxPaginateHooks = kDefaultPaginateHooks;

int SetSectionPageSizes(WrxWindow* w) {
  if (w->sections.empty()) w->sections.resize(1);
  if (w->sectionPages.size() < w->sections.size()) w->sectionPages.resize(w->sections.size());
  // The window's paper, turned for a landscape section.
  for (size_t i = 0; i < w->sections.size(); ++i) {
    wrxsect::WrxSectionPage& p = w->sectionPages[i];
    const bool landscape = w->sections[i].orientation == 2;  // 1 (or 0 from old records) upright
    p.pageHeight = landscape ? w->paperWidth : w->paperHeight;
    p.pageWidth = landscape ? w->paperHeight : w->paperWidth;
    // Margins that leave less than an inch of text are cut: the right (or
    // bottom) one first, then the left (or top).
    WrxSection& s = w->sections[i];
    LimitMargins(s.leftMargin, s.rightMargin, p.pageWidth);
    LimitMargins(s.topMargin, s.bottomMargin, p.pageHeight);
  }
  return 1;
}

wrxpage::PageBox SectionPageBox(WrxWindow* w, int32_t section) {
  if (w->sections.empty() || w->sectionPages.size() < w->sections.size()) SetSectionPageSizes(w);
  const size_t i = size_t(std::clamp<int32_t>(section, 0, int32_t(w->sections.size()) - 1));
  const WrxSection& s = w->sections[i];
  const wrxsect::WrxSectionPage& p = w->sectionPages[i];
  const int32_t oneLine = std::max(1, w->fontCount > 0 ? w->fonts[0].lineHeight : 1);
  return wrxpage::MeasurePage(p.pageHeight, p.pageWidth, s.topMargin, s.bottomMargin, s.leftMargin, s.rightMargin,
                              s.columns, s.columnSpace, w->resX ? w->resX : 96, w->resY ? w->resY : 96, oneLine);
}

int32_t PageSection(const WrxWindow* w, int32_t page) {
  return w->lineCount > 0 ? SectionOfLine(w, std::min(PageFirstLine(w, page), w->lineCount - 1)) : 0;
}

int LayoutPages(WrxWindow* w) {
  w->layoutRunning = 1;
  SetSectionPageSizes(w);
  const int32_t oldPage = w->currentPage;
  std::vector<wrxpage::SectionSetup> setups;
  std::vector<wrxpage::PageLine>& lines = w->layoutLines;
  wrxpage::PageTable table;
  try {
    setups.resize(w->sections.size());
    for (size_t i = 0; i < w->sections.size(); ++i) {
      const wrxpage::PageBox box = SectionPageBox(w, int32_t(i));
      wrxpage::SectionSetup& s = setups[i];
      s.printableHeight = box.printableHeight;
      int32_t first, last;
      SectionHdrFtrGroup(w, int32_t(i), false, &first, &last);
      s.headerHeight = GroupHeight(w, first, last, PF_HEADER);
      SectionHdrFtrGroup(w, int32_t(i), true, &first, &last);
      s.footerHeight = GroupHeight(w, first, last, PF_FOOTER);
      // Headers and footers leave at least a line of body.
      const int32_t oneLine = std::max(1, w->fonts[0].lineHeight);
      if (s.headerHeight + s.footerHeight > s.printableHeight - oneLine)
        s.footerHeight = std::max(0, s.printableHeight - oneLine - s.headerHeight),
        s.headerHeight = std::min(s.headerHeight, std::max(0, s.printableHeight - oneLine));
      s.continuous = w->sections[i].continuous != 0;
      s.columns = box.columns;
    }
    lines.resize(size_t(w->lineCount));
    int32_t previousPara = -1;
    for (int32_t k = 0; k < w->lineCount; ++k) {
      const WrxLine* l = w->lines[k];
      wrxpage::PageLine& pl = lines[size_t(k)];
      pl.height = LayoutLineHeight(w, k);
      pl.info = l->info ? l->info->flags & 0x33e : 0u;
      pl.paraFlags = LineParaFlags(w, k);
      pl.paraFirst = k == 0 || (w->lines[k - 1]->flags & (LF_PARAEND | LF_MARKER)) || l->para != previousPara;
      pl.cell = l->cell;
      pl.frame = l->frame;
      pl.section = SectionOfLine(w, k);
      pl.cellExtra = pl.rowMinimum = 0;
      pl.cellNoHeight = false, pl.spannedBelow = 0;
      // A row takes the height its frames are drawn with: borders and
      // minimum height count too.
      if (TableCellValid(w, l->cell)) {
        const WrxCell& c = w->cells[size_t(l->cell)];
        const int32_t resY = w->resY ? w->resY : 96;
        if (pl.info & LI_ROWEND) {
          if (TableRowValid(w, c.row)) pl.rowMinimum = MulDiv(w->rows[size_t(c.row)].minHeight, resY, 1440);
        } else {
          const bool cellFirst = k == 0 || w->lines[k - 1]->cell != l->cell || (lines[size_t(k) - 1].info & LI_CELLEND);
          if (cellFirst) pl.cellExtra += CellEdgeHeight(w, l->cell, false);
          if (pl.info & LI_CELLEND) {
            pl.cellExtra += CellEdgeHeight(w, l->cell, true);
            pl.cellNoHeight = CellTakesNoHeight(w, l->cell);
          }
        }
      }
      previousPara = l->para;
    }
    SetRowHeights(w, lines);
    table = wrxpage::LayoutPages(lines, setups, w->resY ? w->resY : 96);
    std::vector<int32_t> tops(table.entries.size(), 0);
    w->pageTable = table.entries;
    for (size_t i = 0; i < w->sections.size(); ++i) {
      w->sections[i].endPage = i < table.sectionEndPages.size() ? table.sectionEndPages[i] : -1;
      w->sections[i].usedHeight = i < table.sectionUsedHeights.size() ? table.sectionUsedHeights[i] : 0;
      w->sectionPages[i].headerHeight = setups[i].headerHeight;
      w->sectionPages[i].footerHeight = setups[i].footerHeight;
    }
    w->columnStarts = table.columnStarts;
    w->pageCount = table.Pages();
    for (int32_t p = 0; p < w->pageCount; ++p)
      tops[size_t(p) + 1] = tops[size_t(p)] + SectionPageBox(w, PageSection(w, p)).height;
    w->pageTops = std::move(tops);
  } catch (const std::bad_alloc&) {
    w->pageTable.clear();
    w->pageTops.clear();
    w->pageCount = 0;
    w->layoutRunning = 0;
    return WrxErrorBox(w, 108, "LayoutPages");
  }
  // Each paragraph frame is on the page of its first line; one whose lines
  // are gone stands on no page, so no text flows around it. Drawing objects
  // keep the page they were put on.
  for (size_t f = 1; f < w->frames.size(); ++f) {
    int32_t flags = 0;
    memcpy(&flags, w->frames[f].bytes + 4 * 10, sizeof flags);
    if (flags & 0x380) continue;
    const int32_t none = -1;
    memcpy(w->frames[f].bytes + 4 * 9, &none, sizeof none);
  }
  std::vector<uint8_t> framedPages;
  for (int32_t k = 0; k < w->lineCount; ++k) {
    const int32_t f = w->lines[k]->frame;
    if (f <= 0 || size_t(f) >= w->frames.size() || (k > 0 && w->lines[k - 1]->frame == f)) continue;
    const int32_t page = PageOfLine(w, k);
    memcpy(w->frames[size_t(f)].bytes + 4 * 9, &page, sizeof page);
    if (FrameWordValue(w, f, 0) && !(FrameWordValue(w, f, 10) & 0x380)) {
      if (framedPages.size() <= size_t(page)) framedPages.resize(size_t(page) + 1, 0);
      framedPages[size_t(page)] = 1;
    }
  }
  PlaceLinesOnPages(w, framedPages);
  // A long layout keeps up with the mouse: one waiting move a new page, and
  // the pointer's shape taken from where it went.
  for (int32_t p = 1; p < w->pageCount; ++p) {
    MSG m;
    if (!PeekMessageA(&m, w->hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE | PM_NOYIELD)) break;
    if ((w->focused || w->trackPointer) && !w->preview) SetMouseCursor(w, m.lParam, 0);
  }
  w->pageTableCapacity = int32_t(w->pageTable.capacity());
  w->currentPage = PageOfLine(w, w->curLine);
  w->layoutRunning = 0;
  w->framesStale = 1;
  w->laidOutAt = w->modified;
  // The view needs a repaint when the cursor's page changed, frames may
  // have moved, or the cursor's page is not yet wrapped to its end.
  bool framed = false;
  for (int32_t k = 0; k < w->lineCount && !framed; ++k) framed = w->lines[k]->frame > 0;
  const int32_t nextFirst =
      w->currentPage + 1 < w->pageCount ? PageFirstLine(w, w->currentPage + 1) : w->lineCount;
  return w->currentPage != oldPage || framed || w->staleLine < nextFirst;
}

int32_t SumPageHeights(const WrxWindow* w, int32_t first, int32_t count) {
  if (first < 0 || w->pageCount <= 0 || w->pageTops.size() < size_t(w->pageCount) + 1) return 0;
  first = std::min(first, w->pageCount - 1);
  const int32_t end = std::clamp(first + std::max(0, count), first, w->pageCount);
  return w->pageTops[size_t(end)] - w->pageTops[size_t(first)];
}

int32_t GetPageWidthPixels(WrxWindow* w) { return SectionPageBox(w, PageSection(w, w->currentPage)).width; }

int Repaginate(WrxWindow* w, int interruptible, int fromPageStart, int32_t limit, int repaint) {
  if (!w->arg.wordWrap || !w->arg.printView || w->lineCount < 1) return 0;
  // The page view fitted to the window wraps to the window as it is now.
  if (w->arg.pageViewOption && !interruptible && !fromPageStart && !limit) SetWrxGeometry(w);
  if (interruptible) {
    if (w->paginatedAt == w->modified && w->staleLine >= w->lineCount - 1 && w->pageCount > 0) return 0;
    if (PaintBreakOff(w)) return 0;  // input first, however long the text
  }
  HCURSOR oldCursor = !interruptible && !(w->flags & 0x200) && w->busyCursor ? SetCursor(w->busyCursor) : nullptr;
  // The stretch is looked up in the pages: they must be those of the lines
  // as they are now, which an edit since the last pass may have moved.
  if (!interruptible && (fromPageStart || limit < 0)) LayoutPages(w);
  const int32_t savedModified = w->modified;
  const int32_t savedLine = w->curLine, savedCol = w->curCol;
  const long cursorAbs = RowColToAbs(w, w->curLine, w->curCol);
  // The stretch to rewrap.
  int32_t line = 0, stop = w->lineCount;
  if (interruptible) {
    line = std::max(0, w->staleLine - 1);
  } else if (fromPageStart && w->pageCount > 0) {
    int32_t p = PageOfLine(w, w->curLine), q = p + 1;
    while (p > 0 && w->pageTable[size_t(p)] >= 0) --p;
    while (q < w->pageCount && w->pageTable[size_t(q)] >= 0) ++q;
    line = PageFirstLine(w, p);
    stop = q < w->pageCount ? PageFirstLine(w, q) : w->lineCount;
  }
  if (limit > 0) {
    stop = std::min(stop, limit + 1);
  } else if (limit < 0 && -int64_t(limit) + 1 < w->pageCount) {
    stop = std::min(stop, PageFirstLine(w, -limit + 1) + 1);
  }
  // Back to the start of the paragraph the stretch begins in.
  while (line > 0 && !(w->lines[line - 1]->flags & (LF_PARAEND | LF_MARKER))) --line;
  const int32_t from = line;
  bool interrupted = false;
  int32_t chunks = 0;
  while (line < std::min(stop, w->lineCount)) {
    if (interruptible) {
      MSG m;
      if (w->lineCount >= 5000 && (HIWORD(GetQueueStatus(QS_TIMER)) & QS_TIMER))
        while (PeekMessageA(&m, w->hwnd, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD)) {}
      if (chunks > 0 && (w->lineCount >= 5000 ? InputWaits(w) : PaintBreakOff(w) != 0)) {
        interrupted = true;
        break;
      }
    }
    const int32_t count = interruptible ? kChunkLines : std::min(stop, w->lineCount) - line;
    // The text behind the chunk is found again after the chunk was
    // rewrapped, by its characters: wrapping moves none.
    const int32_t behind = std::min(line + count, w->lineCount);
    long chunkChars = 0;
    for (int32_t k = line; k < behind; ++k) chunkChars += w->lines[k]->length;
    const bool toEnd = behind >= w->lineCount;
    // The wrapper's range always reaches the cursor: it stands in the chunk meanwhile.
    w->curLine = line, w->curCol = 0;
    w->wrapLevel = 3;
    WordWrap(w, line, count);
    ++chunks;
    g_wrxPaginateHooks.chunkDone(w, line);
    if (toEnd) {
      line = w->lineCount;
      break;
    }
    int32_t next = line;
    for (long passed = 0; next < w->lineCount && passed + w->lines[next]->length <= chunkChars;)
      passed += w->lines[next++]->length;
    if (next >= w->lineCount) {
      line = w->lineCount;
      break;
    }
    while (next > 0 && !(w->lines[next - 1]->flags & (LF_PARAEND | LF_MARKER))) --next;
    line = std::max(next, line + 1);
  }
  // The cursor goes back to its character.
  if (cursorAbs >= 0) {
    AbsToRowCol(w, cursorAbs, &w->curLine, &w->curCol);
  } else {
    w->curLine = std::clamp(savedLine, 0, w->lineCount - 1), w->curCol = savedCol;
  }
  w->curLine = std::clamp(w->curLine, 0, w->lineCount - 1);
  // The first screen line stays in the text and no more than a screen above
  // the cursor, which rewrapping may have moved down by many lines.
  w->firstLine = std::clamp(w->firstLine, std::max(0, w->curLine - (std::max(1, w->linesPerWindow) - 1)),
                            w->lineCount - 1);
  // Wrapping may have left rows without their end or cells too narrow.
  CheckTableStructure(w);
  w->curLine = std::clamp(w->curLine, 0, w->lineCount - 1);
  w->firstLine = std::clamp(w->firstLine, 0, w->lineCount - 1);
  RecalcSections(w);
  int changed = LayoutPages(w);
  // Text beside a frame was wrapped where the lines stood before this
  // layout moved them: wrapped again where they stand now, until they stay
  // (a few rounds: a line that grows around a frame moves those below it).
  for (int round = 0; round < 3 && !interrupted && w->besideFramesFirst >= 0; ++round) {
    int32_t first = w->besideFramesFirst;
    while (first > 0 && !(w->lines[first - 1]->flags & (LF_PARAEND | LF_MARKER))) --first;
    const long cursor = RowColToAbs(w, w->curLine, w->curCol);
    w->curLine = first, w->curCol = 0;
    w->wrapLevel = 3;
    WordWrap(w, first, w->besideFramesLast - first + 1);
    if (cursor >= 0) AbsToRowCol(w, cursor, &w->curLine, &w->curCol);
    w->curLine = std::clamp(w->curLine, 0, w->lineCount - 1);
    RecalcSections(w);
    changed |= LayoutPages(w);
  }
  // The lines up to where wrapping stopped are current, when the stretch
  // began at or above the first stale line.
  if (from <= w->staleLine) {
    if (!interrupted && line >= w->lineCount) {
      w->modified = savedModified;  // rewrapping is no modification
      w->paginatedAt = w->modified;
      w->staleLine = w->lineCount;
    } else {
      w->staleLine = std::max(w->staleLine, line);
    }
  }
  if (oldCursor) SetCursor(oldCursor);
  if (repaint && (!interruptible || changed)) PaintWrx(w);
  return 1;
}

int InsertObjectChar(WrxWindow* w, int fontId, int repaint) {
  if (fontId <= 0 || fontId >= w->fontCount || !w->fonts[fontId].inUse ||
      !(w->fonts[fontId].style & wrxfmt::kPictureStyle))
    return 0;
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  WrxLine* l = w->lines[line];
  const int32_t col = std::clamp(w->curCol, 0, l->length);
  if (l->length + 1 > WRX_MAXLINELEN) return WrxErrorBox(w, 88, "WrxInsertObjectId");
  if (!ExpandFontCodes(w, line) || !AdjustFontCodes(w, line, col, 1, 'I')) {
    CompactFontCodes(w, line);
    return 0;
  }
  l = w->lines[line];
  l->text[col] = '_';
  IdArray(l)[col] = uint8_t(fontId);
  CompactFontCodes(w, line);
  SetLineFlagsFromText(w, line);
  SaveUndo(w, line, col, line, col, 'I');
  w->curLine = line;
  w->curCol = col + 1;
  if (line < w->staleLine) w->staleLine = line;
  FitPictFrame(w, line, 0);
  if (w->arg.wordWrap) WordWrap(w, line, 1);
  if (repaint) PaintWrx(w);
  return 1;
}

int WrxObjNoop(const void*) { return 1; }

int WrxInsertObjectId(HWND hwnd, int fontId, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  return InsertObjectChar(w, fontId, repaint);
}

int WrxRepaginate(HWND hwnd, int repaint) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  if (!w->arg.wordWrap) return 0;
  if (!w->arg.printView) {
    const int ok = WordWrap(w, 0, w->lineCount);
    if (repaint) PaintWrx(w);
    return ok;
  }
  Repaginate(w, 0, 0, 0, repaint);
  return 1;
}
