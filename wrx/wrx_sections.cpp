// Sections and the view switches, and the sizing of pictures on the screen.
#include "wrx/wrx_block.h"

#include <algorithm>

// A picture's font entry stands in for the picture: every character width becomes the picture's
// width and the line height becomes its height. Returns 0 for an id out of range or a font without
// the picture style. Negative sizes become 0.
int SetPictSize(WrxWindow* w, int id, int32_t height, int32_t width) {
  if (id < 0 || id >= w->fontCount) return 0;
  WrxFont& f = w->fonts[id];
  if (!(f.style & wrxfmt::kPictureStyle)) return 0;
  height = std::max(0, height), width = std::max(0, width);
  if (!f.widths) {
    // The 256-entry width table is allocated on first use; if allocation fails, WrxErrorBox
    // reports code 108.
    f.widths = static_cast<int32_t*>(sAlloc(256 * 4));
    if (!f.widths) return WrxErrorBox(w, 108, "SetPictSize");
  }
  for (int c = 0; c < 256; ++c) f.widths[c] = width;
  f.lineHeight = height;
  // The baseline follows the align mode. Mode 1 puts it at mid height (height 40 gives 20). Mode 2
  // caps it at font 0's line height. Any other mode, or no pict record, puts it at the full
  // height.
  const int mode = f.pict ? f.pict->alignMode : 0;
  if (mode == 1)
    f.baseLine = height / 2;
  else if (mode == 2)
    f.baseLine = std::min(height, w->fonts[0].lineHeight);
  else
    f.baseLine = height;
  return 1;
}

namespace {

// A delimiter line is exactly one byte long, and that byte is the given delimiter.
bool IsDelimiter(const WrxWindow* w, int32_t line, uint8_t delim) {
  const WrxLine* l = w->lines[line];
  return l->length == 1 && uint8_t(l->text[0]) == delim;
}

// The line's information flags as the sections read them: the delimiter
// lines' flags come from their text.
wrxsect::LineMark MarkOf(const WrxWindow* w, int32_t line) {
  wrxsect::LineMark m;
  const WrxLine* l = w->lines[line];
  if (l->info) {
    m.flags = l->info->flags & (LI_SECTBREAK | LI_HEADER | LI_FOOTER);
    m.section = l->info->section;
  }
  // The delimiter lines get their header or footer flag from their text, even when they have no
  // info record or their info lacks the flag.
  if (IsDelimiter(w, line, WRX_HEADERDELIM)) m.flags |= LI_HEADER;
  if (IsDelimiter(w, line, WRX_FOOTERDELIM)) m.flags |= LI_FOOTER;
  return m;
}

// Grows the page records to one per section, so AdjustLines also shifts every section's header and
// footer groups.
void EnsurePages(WrxWindow* w) {
  if (w->sectionPages.size() < w->sections.size()) w->sectionPages.resize(w->sections.size());
}

// The paragraph of a new header or footer group: the cursor's, with the one
// flag and without the other.
int32_t GroupPara(WrxWindow* w, int kind) {
  // The cursor line is clamped into the document. A paragraph id outside the table falls back to
  // paragraph 0's record as the template. kind 256 means a header; any other kind means a footer.
  const int32_t cur = w->lines[std::clamp(w->curLine, 0, w->lineCount - 1)]->para;
  wrxfmt::WrxParaRecord p = cur >= 0 && size_t(cur) < w->paras.size() ? w->paras[size_t(cur)] : w->paras[0];
  p.flags &= ~(PF_HEADER | PF_FOOTER);
  p.flags |= kind == 256 ? PF_HEADER : PF_FOOTER;
  return FindOrAddPara(w, cur, p);
}

bool HasGroup(const WrxWindow* w, int section, int kind) {
  // A section without a page record has no groups.
  if (size_t(section) >= w->sectionPages.size()) return false;
  const wrxsect::WrxSectionPage& p = w->sectionPages[size_t(section)];
  return kind == 256 ? p.hdrFirst >= 0 : p.ftrFirst >= 0;
}

// Paragraph and section changes lay out the pages between the hard breaks
// around the cursor again.
void RepaginateAround(WrxWindow* w) { Repaginate(w, 0, 1, 0, 0); }

// Deletes lines [first, first + count) and keeps the cursor and a block on
// the text they pointed at.
void DeleteGroup(WrxWindow* w, int32_t first, int32_t count) {
  auto shift = [&](int32_t& line) {
    if (line >= first + count)
      line -= count;
    else if (line >= first)
      line = first;
  };
  shift(w->curLine);
  if (w->hilight) shift(w->hlFirstLine), shift(w->hlLastLine);
  ShiftLines(w, first, count, 'D');
  // After the shift the cursor may lie past the end, so it is clamped and its column is cut to the
  // line's length.
  w->curLine = std::clamp(w->curLine, 0, w->lineCount - 1);
  w->curCol = std::min(w->curCol, w->lines[w->curLine]->length);
}

}  // namespace

// Sections exist only with word wrap. The marks for every line are rebuilt into the window's
// reused vector before Recalc runs. A layout change drops pageBreakMark and moves staleLine
// earlier. Returns 1 only when pageBreakMark changed.
int RecalcSections(WrxWindow* w) {
  if (!w->arg.wordWrap) return 0;
  std::vector<wrxsect::LineMark>& marks = w->sectionMarks;
  marks.resize(size_t(w->lineCount));
  for (int32_t k = 0; k < w->lineCount; ++k) marks[size_t(k)] = MarkOf(w, k);
  const int32_t before = w->pageBreakMark;
  const wrxsect::RecalcResult r = wrxsect::Recalc(w->sections, w->sectionPages, marks);
  if (r.layoutChanged) {
    w->pageBreakMark = -1;
    if (r.staleLine < w->staleLine) w->staleLine = r.staleLine;
  }
  w->sectionsStale = 0;
  return before != w->pageBreakMark;
}

void AdjustSectionLines(WrxWindow* w, int32_t from, int32_t count) {
  EnsurePages(w);
  // Line numbers shift at once against the current last line; sectionsStale stays set until
  // RecalcSections clears it.
  wrxsect::AdjustLines(w->sections, w->sectionPages, from, count, w->lineCount - 1);
  w->sectionsStale = 1;
}

// Inserts three lines at the section's first line: a delimiter, a line holding only a paragraph
// end, and another delimiter. The delimiters carry the header or footer info flag, and all three
// use the paragraph from GroupPara. A kind other than 256 (header) or 512 (footer), or a section
// out of range, returns 0.
int CreateHdrFtr(WrxWindow* w, int kind, int section) {
  if ((kind != 256 && kind != 512) || section < 0 || size_t(section) >= w->sections.size()) return 0;
  const wrxfmt::WrxSectionRecord& s = w->sections[size_t(section)];
  const int32_t at = std::clamp(s.firstLine, 0, w->lineCount);
  const bool cursorInside = w->curLine >= at && w->curLine <= s.lastLine;
  const uint8_t delim = kind == 256 ? WRX_HEADERDELIM : WRX_FOOTERDELIM;
  const int32_t para = GroupPara(w, kind);
  for (int k = 0; k < 3; ++k) {
    const uint8_t c = k == 1 ? w->paraEnd : delim;
    const uint32_t info = k == 1 ? 0u : uint32_t{kind == 256 ? LI_HEADER : LI_FOOTER};
    if (!InsertMarkerLine(w, at + k, c, 0, para, info, -1)) return 0;
  }
  // With reclaiming off the cursor keeps its text rather than entering the
  // new group.
  if (cursorInside && w->reclaimIds) {
    w->curLine = at + 1, w->curCol = 0;
  } else if (w->curLine >= at) {
    w->curLine += 3;
  }
  // The block's ends move the same way, so the block keeps the text it covered.
  if (w->hilight) {
    if (w->hlFirstLine >= at) w->hlFirstLine += 3;
    if (w->hlLastLine >= at) w->hlLastLine += 3;
  }
  ++w->modified;
  // The three new lines change the section ranges, so these are recomputed at once.
  RecalcSections(w);
  return 1;
}

// Needs page mode and word wrap. Showing adds the missing groups to each used section and also
// turns on hdrFtrEdit. Hiding deletes the groups that are still empty. Pages are laid out again
// only when groups changed or HdrFtrOnPages changed.
int ToggleHdrFtrView(WrxWindow* w) {
  if (!w->arg.pageMode || !w->arg.wordWrap) return 0;
  RecalcSections(w);
  const bool shownBefore = HdrFtrOnPages(w);
  bool changed = false;
  if (!w->hdrFtrShown) {
    for (size_t s = 0; s < w->sections.size(); ++s) {
      if (!w->sections[s].inUse) continue;
      // The footer group is inserted first and the header group after it at the same line, so the
      // header ends up above the footer.
      for (int kind : {512, 256})
        if (!HasGroup(w, int(s), kind)) changed |= CreateHdrFtr(w, kind, int(s)) != 0;
    }
    w->hdrFtrShown = 1;
    w->hdrFtrEdit = 1;
  } else {
    // Groups that hold nothing but their empty line go again.
    for (int32_t k = w->lineCount - 3; k >= 0; --k) {
      for (uint8_t delim : {WRX_HEADERDELIM, WRX_FOOTERDELIM}) {
        if (k + 2 < w->lineCount && IsDelimiter(w, k, delim) && IsDelimiter(w, k + 2, delim) &&
            w->lines[k + 1]->length == 1) {
          DeleteGroup(w, k, 3);
          changed = true;
          break;
        }
      }
    }
    w->hdrFtrShown = 0;
  }
  // The body moves up or down under the header: lines beside frames wrap again.
  if (changed || HdrFtrOnPages(w) != shownBefore) {
    RecalcSections(w);
    // A long document is laid out again by the post-command timer.
    if (w->lineCount < 5000) RepaginateAround(w);
  }
  PaintWrx(w);
  return 1;
}

int ToggleHdrFtrEdit(WrxWindow* w) {
  if (!w->arg.printView || !w->arg.wordWrap) return 0;
  const bool shownBefore = HdrFtrOnPages(w);
  if (!w->hdrFtrEdit) {
    RecalcSections(w);
    const int s = GetLineSection(w, 0);
    for (int kind : {512, 256})
      if (!HasGroup(w, s, kind)) CreateHdrFtr(w, kind, s);
    w->hdrFtrEdit = 1;
  } else {
    if (w->hdrFtrShown) ToggleHdrFtrView(w);
    w->hdrFtrEdit = 0;
  }
  if (w->arg.pageMode && HdrFtrOnPages(w) != shownBefore) {
    RecalcSections(w);
    RepaginateAround(w);
  }
  if (!w->arg.pageMode) return TogglePageMode(w);
  PaintWrx(w);
  return 1;
}

int TogglePageMode(WrxWindow* w) {
  if (!w->arg.printView) return 0;
  const int32_t row = w->curLine - w->firstLine;
  if (w->arg.pageMode) {
    // Leaving page mode first turns header and footer editing off, and hides the groups if they
    // are shown.
    if (w->hdrFtrEdit) {
      if (w->hdrFtrShown) ToggleHdrFtrView(w);
      w->hdrFtrEdit = 0;
    }
    w->arg.pageMode = 0;
  } else {
    w->arg.pageMode = 1;
    RecalcSections(w);
  }
  // The scroll picture is dropped and marked unprepared, since the layout is about to change.
  DropScrollPicture(w);
  w->scrollPicturePrepared = 0;
  // The cursor line keeps its place in the window.
  w->firstLine = std::clamp(w->curLine - std::max(0, row), 0, w->lineCount - 1);
  WrxRepaginate(w->hwnd, 0);
  WrxRefreshWindow(w->hwnd, 1);
  return 1;
}

// Turning the option on also enters page mode; when already in page mode with editing on, it turns
// editing off. staleLine 0 marks the whole document stale.
int TogglePageViewFlag(WrxWindow* w) {
  if (!w->arg.printView) return 0;
  if (!w->arg.pageViewOption) {
    w->arg.pageViewOption = 1;
    if (!w->arg.pageMode)
      TogglePageMode(w);
    else if (w->hdrFtrEdit)
      ToggleHdrFtrEdit(w);
  } else {
    w->arg.pageViewOption = 0;
  }
  w->staleLine = 0;
  WrxRefreshWindow(w->hwnd, 1);
  return 1;
}

int FixHdrFtrPlacement(WrxWindow* w, int repaint) {
  if (!w->arg.wordWrap) return 0;
  // The block is cleared because lines are about to be deleted and reinserted.
  w->hilight = 0;
  RecalcSections(w);
  bool moved = false;
  // From the last line up: header and footer lines below other text of their
  // section are taken out and put back at the section's start.
  int32_t k = w->lineCount - 1;
  while (k >= 0) {
    if (!IsHdrFtrLine(w, k)) {
      --k;
      continue;
    }
    int32_t first = k;
    while (first > 0 && IsHdrFtrLine(w, first - 1)) --first;
    const int section = GetLineSection(w, first);
    const int32_t start = w->sections[size_t(section)].firstLine;
    bool textAbove = false;
    // A run with only header or footer lines between its section's start and itself is already in
    // place, and scanning continues above it.
    for (int32_t j = start; j < first && !textAbove; ++j) textAbove = !IsHdrFtrLine(w, j);
    if (!textAbove) {
      k = first - 1;
      continue;
    }
    const int32_t count = k - first + 1;
    // The run's kind is read from the paragraph flags of its first line.
    const bool header = (w->paras[size_t(w->lines[first]->para)].flags & PF_HEADER) != 0;
    const uint8_t delim = header ? WRX_HEADERDELIM : WRX_FOOTERDELIM;
    if (count < 2) {
      // A stray line between ordinary text of its section.
      DeleteGroup(w, first, 1);
    } else {
      // Its first and last lines become the delimiters, a delimiter inside a
      // paragraph end; the group moves to the section's start.
      std::vector<std::string> texts;
      std::vector<int32_t> paras;
      for (int32_t j = first; j <= k; ++j) {
        const WrxLine* l = w->lines[j];
        // Texts and paragraph ids are copied before DeleteGroup removes the lines.
        std::string t(l->text ? l->text : "", size_t(l->length));
        if (j == first || j == k)
          t.assign(1, char(delim));
        else
          for (char& c : t)
            if (uint8_t(c) == WRX_HEADERDELIM || uint8_t(c) == WRX_FOOTERDELIM) c = char(w->paraEnd);
        texts.push_back(t);
        paras.push_back(l->para);
      }
      DeleteGroup(w, first, count);
      for (int32_t j = 0; j < count; ++j) {
        const std::string& t = texts[size_t(j)];
        const bool edge = j == 0 || j == count - 1;
        if (edge) {
          InsertMarkerLine(w, start + j, delim, 0, paras[size_t(j)], header ? LI_HEADER : LI_FOOTER, -1);
        } else {
          // Each middle line is inserted as an empty slot, filled with its text and zeroed ids,
          // and then given back its paragraph and its flags from the text. If growing or shifting
          // fails, the rest of the run is not reinserted.
          if (!ExpandLineArray(w, w->lineCount + 1) || !ShiftLines(w, start + j, 1, 'B')) break;
          std::vector<uint8_t> ids(t.size() + 1, 0);
          SetWrxLine(w->hwnd, start + j, t.c_str(), ids.data());
          w->lines[start + j]->para = paras[size_t(j)];
          SetLineFlagsFromText(w, start + j);
        }
      }
    }
    moved = true;
    RecalcSections(w);
    // Scanning resumes above where the run stood; min keeps k inside a document that has shrunk.
    k = std::min(first, w->lineCount) - 1;
  }
  if (moved) {
    RecalcSections(w);
    // Lines moved across a table: its rows and cells are checked again.
    CheckTableStructure(w);
    if (w->lineCount < 5000) RepaginateAround(w);
  }
  w->sectionsStale = 0;
  if (repaint) PaintWrx(w);
  return 1;
}

int WrxGetPageSection(HWND hwnd, int page) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !w->arg.wordWrap || page < 0 || page >= w->pageCount || size_t(page) >= w->pageTable.size()) return 0;
  const int32_t entry = w->pageTable[size_t(page)];
  const int32_t line = entry >= 0 ? entry : (entry == INT32_MIN ? INT32_MAX : -entry);
  return GetLineSection(w, line);
}

// Looks for a character whose font style has any mask bit (wantSet) or none of them. On success it
// writes the position and returns 1; on failure it returns 0 and leaves *line and *col unchanged.
// With wantSet, pictures are passed over unless the mask includes the picture style. A forward
// search includes the start position.
int WrxFindStyledChar(HWND hwnd, DWORD mask, int wantSet, long* line, int* col, int forward) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w || !line || !col) return 0;
  auto matches = [&](int32_t l, int32_t c) {
    const DWORD style = w->fonts[GetCharFont(w, l, c)].style;
    if (wantSet) {
      if ((style & wrxfmt::kPictureStyle) && !(mask & wrxfmt::kPictureStyle)) return false;
      return (style & mask) != 0;
    }
    return (style & mask) == 0;
  };
  int32_t l = int32_t(std::clamp<long>(*line, 0, w->lineCount - 1));
  int32_t c = std::clamp(*col, 0, w->lines[l]->length);
  if (forward) {
    for (; l < w->lineCount; ++l, c = 0)
      for (; c < w->lines[l]->length; ++c)
        if (matches(l, c)) return *line = l, *col = c, 1;
  } else {
    // The backward search starts at the start column, cut to the line's last character. Each
    // earlier line is then searched from its end, and an empty line gives c = -1, so it is
    // skipped.
    for (c = std::min(c, w->lines[l]->length - 1);; c = --l >= 0 ? w->lines[l]->length - 1 : -1) {
      if (l < 0) break;
      for (; c >= 0; --c)
        if (matches(l, c)) return *line = l, *col = c, 1;
    }
  }
  return 0;
}

// Without a highlighted block this returns 1. Otherwise, for each line from line1 to line2, it
// checks whether the character just before the line's end is the cell-end byte; on line2 the end
// is col2. For example, col2 5 checks character 4.
int BlockHasCellEnd(WrxWindow* w, int32_t line1, int32_t col1, int32_t line2, int32_t col2) {
  (void)col1;
  if (w->hilight == 0) return 1;
  if (line1 > line2) return 0;
  for (int32_t i = std::max(0, line1); i <= line2 && i < w->lineCount; ++i) {
    const WrxLine* l = w->lines[i];
    const int32_t end = std::min(i == line2 ? col2 : l->length, l->length);
    if (end > 0 && uint8_t(l->text[end - 1]) == w->cellEnd) return 1;
  }
  return 0;
}
