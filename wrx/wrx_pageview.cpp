// The page view: the page table that pagination fills, the frames of the
// pages on view with their rows in the screen-line table, and which page and
// which frame hold a line.
#include "wrx/wrx_block.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// A page that follows a hard break stores the complement of the break line,
// whose magnitude is again the page's first line.
int32_t EntryFirstLine(int32_t entry) {
  if (entry >= 0) return entry;
  const int64_t magnitude = -int64_t(entry);
  return magnitude > INT32_MAX ? INT32_MAX : int32_t(magnitude);
}

bool IsDelimiterLine(const WrxWindow* w, int32_t line) {
  const WrxLineInfo* info = w->lines[line]->info;
  return info && (info->flags & (LI_HEADER | LI_FOOTER));
}

// Words of a paragraph-frame record: in use, x and y (twips from the left
// margin, or the page, and from the top margin), width, height, page, flags.
constexpr int kFrameInUse = 0, kFrameX = 1, kFrameY = 2, kFrameWidth = 4, kFrameDistance = 5, kFrameHeight = 7,
              kFrameFlags = 10;
constexpr int kFrameTextDistance = kFrameDistance;  // the text's distance inside the frame
constexpr int32_t kFrameFitsLine = 0x10;            // the frame takes its one line's width once
constexpr int kFrameYFromAnchor = 3;                // y from the anchor paragraph (or page, or margin)
constexpr int32_t kFrameYFixed = 0x60;              // y counts from the page or the top margin
// The header's top edge stands this far (twips) above the top margin.
constexpr int32_t kHeaderLift = 40;

// Frames whose table would pass this many records are refused: no page view
// needs them, and the size stays far from overflowing.
constexpr int32_t kMaxTextFrames = 100000;

}  // namespace

bool IsHdrFtrLine(const WrxWindow* w, int32_t line) {
  if (line < 0 || line >= w->lineCount) return false;
  const int32_t p = w->lines[line]->para;
  return p >= 0 && size_t(p) < w->paras.size() && (w->paras[size_t(p)].flags & 0x3000);
}

int32_t PageFirstLine(const WrxWindow* w, int32_t page) {
  if (w->pageCount <= 0 || page <= 0) return 0;
  if (page >= w->pageCount) return w->lineCount;
  return std::min(EntryFirstLine(w->pageTable[size_t(page)]), w->lineCount);
}

int32_t PageLastLine(const WrxWindow* w, int32_t page) {
  const int32_t first = PageFirstLine(w, page);
  const int32_t next = page + 1 < w->pageCount ? PageFirstLine(w, page + 1) : w->lineCount;
  return std::max(first, next - 1);
}

int32_t PageOfLine(const WrxWindow* w, int32_t line) {
  if (w->pageCount <= 0 || line < 0) return 0;
  if (line >= w->lineCount) return w->pageCount - 1;
  // The last page whose first line is not beyond the line.
  int32_t low = 0, high = w->pageCount - 1;
  while (low < high) {
    const int32_t mid = low + (high - low + 1) / 2;
    if (PageFirstLine(w, mid) <= line)
      low = mid;
    else
      high = mid - 1;
  }
  return low;
}

namespace {

int32_t FirstFrameHolding(const WrxWindow* w, int32_t line) {
  for (int32_t f = 0; f < w->textFrameCount; ++f) {
    const WrxTextFrame& fr = w->textFrames[f];
    if (!fr.noText && fr.firstLine <= line && line <= fr.lastLine) return f;
  }
  return -1;
}

}  // namespace

int32_t GetLinePage(WrxWindow* w, int32_t line) {
  int32_t page;
  if (w->pageCount <= 0) {
    page = 0;
  } else if (w->hdrFtrEdit && IsHdrFtrLine(w, line) && FirstFrameHolding(w, line) >= 0) {
    // A header or footer shows on every page: the one being edited is here.
    page = std::clamp(w->currentPage, 0, w->pageCount - 1);
  } else {
    page = PageOfLine(w, line);
  }
  w->currentPage = page;
  return page;
}

int32_t GetPageLineNumber(WrxWindow* w) {
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  auto aside = [w](int32_t k) { return IsHdrFtrLine(w, k) || IsDelimiterLine(w, k); };
  if (w->hdrFtrEdit && aside(line)) {
    // Counted within its own header or footer, from the line after its delimiter.
    if (IsDelimiterLine(w, line)) return 1;
    int32_t number = 1;
    for (int32_t k = line; k > 0 && !IsDelimiterLine(w, k - 1) && IsHdrFtrLine(w, k - 1); --k) ++number;
    return number;
  }
  int32_t number = 0;
  for (int32_t k = PageFirstLine(w, PageOfLine(w, line)); k <= line; ++k)
    if (!w->hdrFtrEdit || !aside(k)) ++number;
  return std::max(number, 1);
}

int InitFrameSlot(WrxWindow* w, int32_t index) {
  if (index < 0 || index >= kMaxTextFrames) return 0;
  if (index >= w->textFrameCapacity) {
    int32_t capacity = w->textFrameCapacity;
    while (capacity <= index) capacity += capacity < 100 ? 20 : 50;
    const long bytes = long(capacity) * long(sizeof(WrxTextFrame));
    void* p = w->textFrames ? OurRealloc(w->textFrames, bytes) : OurAlloc(bytes);
    if (!p) return 0;
    w->textFrames = static_cast<WrxTextFrame*>(p);
    w->textFrameCapacity = capacity;
  }
  WrxTextFrame& f = w->textFrames[index];
  memset(&f, 0, sizeof f);
  // Out of every line's reach until the layout gives it lines.
  f.firstLine = f.lastLine = 9999;
  f.height = f.screenHeight = w->winRect.bottom - w->winRect.top;
  f.background = w->backColor;
  return 1;
}

void FreeTextFrames(WrxWindow* w) {
  OurFree(w->textFrames);
  w->textFrames = nullptr;
  w->textFrameCount = w->textFrameCapacity = 0;
  w->builtFrames = 0;
}

bool HdrFtrOnPages(const WrxWindow* w) { return w->hdrFtrShown || w->hdrFtrEdit || w->printing || w->preview; }

void SectionHdrFtrGroup(const WrxWindow* w, int32_t section, bool footer, int32_t* first, int32_t* last) {
  *first = *last = -1;
  // A section without a group of its own shows the nearest earlier one's.
  for (size_t steps = 0; section >= 0 && size_t(section) < w->sectionPages.size() && steps < w->sectionPages.size();
       ++steps) {
    const wrxsect::WrxSectionPage& sp = w->sectionPages[size_t(section)];
    if ((footer ? sp.ftrFirst : sp.hdrFirst) >= 0) {
      *first = footer ? sp.ftrFirst : sp.hdrFirst;
      *last = footer ? sp.ftrLast : sp.hdrLast;
      return;
    }
    section = sp.prevSection;
  }
}

int32_t PageTopY(const WrxWindow* w, int32_t page) {
  if (w->pageTops.empty()) return w->textRect.top;
  return w->textRect.top + w->pageTops[size_t(std::clamp<int32_t>(page, 0, int32_t(w->pageTops.size()) - 1))];
}

namespace {

uint32_t InfoFlags(const WrxWindow* w, int32_t line) {
  const WrxLineInfo* info = w->lines[line]->info;
  return info ? info->flags : 0u;
}

// Body text: not a header or footer line, not a delimiter.
bool BodyLine(const WrxWindow* w, int32_t line) { return !IsHdrFtrLine(w, line) && !IsDelimiterLine(w, line); }

// The text lines of a header or footer group (without its delimiters).
bool GroupText(const WrxWindow* w, int32_t first, int32_t last, int32_t* textFirst, int32_t* textLast) {
  *textFirst = *textLast = -1;
  if (first < 0) return false;
  for (int32_t k = first; k <= last && k < w->lineCount; ++k) {
    if (IsDelimiterLine(w, k) || !IsHdrFtrLine(w, k) || w->lines[k]->frame > 0) continue;
    if (*textFirst < 0) *textFirst = k;
    *textLast = k;
  }
  return *textFirst >= 0;
}

// The layout is redone when the lines changed since it was made.
bool LayoutCurrent(const WrxWindow* w) {
  return w->pageCount > 0 && !w->pageTable.empty() && w->pageTable.back() == w->lineCount &&
         w->laidOutAt == w->modified && w->pageTops.size() == size_t(w->pageCount) + 1;
}

int32_t ResY(const WrxWindow* w) { return w->resY ? w->resY : 96; }

// The height of a header or footer group's text, frames left out.
int32_t GroupTextHeight(WrxWindow* w, int32_t first, int32_t last) {
  int32_t textFirst, textLast, height = 0;
  if (!GroupText(w, first, last, &textFirst, &textLast)) return 0;
  for (int32_t k = textFirst; k <= textLast; ++k)
    if (w->lines[k]->frame <= 0) height += GetLineHeight(w, k);
  return height;
}

// A paragraph frame's box: the sides its first paragraph's border asks
// for, and its text kept the record's distance inside them.
void BoxParaFrame(const WrxWindow* w, WrxTextFrame& fr, int32_t id, int32_t resX, int32_t resY) {
  fr.paraFrame = id;
  const int32_t para = w->lines[fr.firstLine]->para;
  const int32_t flags = para >= 0 && size_t(para) < w->paras.size() ? w->paras[size_t(para)].flags : 0;
  const int32_t width = (flags & (PF_BORDERDOUBLE | PF_BORDERTHICK)) ? 30 : 15;
  const int32_t sides[4][2] = {{PF_BORDERTOP, 1}, {PF_BORDERBOTTOM, 2}, {PF_BORDERLEFT, 4}, {PF_BORDERRIGHT, 8}};
  int32_t around[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (!(flags & sides[i][0])) continue;
    fr.borderSides |= sides[i][1];
    fr.borderWidths[i] = around[i] = width;
  }
  // A text box drawn with its own outline: all four sides in its width.
  WrxObjectLook look{};
  if (ObjectLook(w, id, &look) && (look.kind & 0x80) && look.own) {
    fr.borderSides = look.outline ? 15 : 0;
    for (int i = 0; i < 4; ++i) fr.borderWidths[i] = around[i] = look.outline ? std::max(15, look.width) : 0;
  }
  const int32_t distance = FrameWordValue(w, id, kFrameDistance);
  fr.spaceAbove = MulDiv(distance + around[0], resY, 1440);
  fr.spaceBelow = MulDiv(distance + around[1], resY, 1440);
  fr.spaceLeft = MulDiv(distance + around[2], resX, 1440);
  fr.spaceRight = MulDiv(distance + around[3], resX, 1440);
}

class FrameBuilder {
 public:
  explicit FrameBuilder(WrxWindow* w) : w_(w) {}
  bool failed = false, full = false;

  int32_t Add(int32_t first, int32_t last, int32_t x, int32_t y, int32_t width, int32_t height, int32_t section) {
    if (failed) return -1;
    const int32_t f = w_->textFrameCount;
    if (!InitFrameSlot(w_, f)) {
      failed = true;
      full = f >= kMaxTextFrames;  // else the memory layer has told of it
      return -1;
    }
    WrxTextFrame& fr = w_->textFrames[f];
    fr.noText = first < 0 ? 1 : 0;
    fr.firstLine = first, fr.lastLine = last;
    fr.screenX = fr.x = x;
    fr.screenY = fr.y = y;
    fr.screenWidth = fr.width = std::max(1, width);
    fr.screenHeight = fr.height = std::max(0, height);
    fr.section = section;
    w_->textFrameCount = f + 1;
    return f;
  }

  void Page(int32_t page) {
    const int32_t section = PageSection(w_, page);
    wrxpage::PageBox box = SectionPageBox(w_, section);
    const int32_t top = PageTopY(w_, page);
    const int32_t bodyTop = top + box.top;
    const int32_t pageFrames = w_->textFrameCount;
    // The page's paper: what no text frame covers shows the background, and
    // so does the window beside the page.
    const int32_t paper = Add(-1, -1, 0, top, box.width, box.height, section);
    if (paper >= 0) w_->textFrames[paper].flags |= 1;
    int32_t hdrFirst = -1, hdrLast = -1, ftrFirst = -1, ftrLast = -1;
    if (HdrFtrOnPages(w_)) {
      SectionHdrFtrGroup(w_, section, false, &hdrFirst, &hdrLast);
      SectionHdrFtrGroup(w_, section, true, &ftrFirst, &ftrLast);
    }
    struct Framed {
      int32_t id, first, last, anchorY;
    };
    std::vector<Framed> framed;  // runs of lines in paragraph frames, with the y of their anchor
    auto frameLine = [&](int32_t k, int32_t anchorY) {
      const int32_t paraFrame = w_->lines[k]->frame;
      if (paraFrame <= 0 || !FrameWordValue(w_, paraFrame, kFrameInUse)) return false;
      if (!framed.empty() && framed.back().id == paraFrame && framed.back().last == k - 1)
        framed.back().last = k;
      else
        framed.push_back({paraFrame, k, k, anchorY});
      return true;
    };
    // A header or footer group from `groupTop`: its text in runs, and the
    // frames anchored in it apart from them.
    auto layGroup = [&](int32_t groupFirst, int32_t groupLast, int32_t groupTop) {
      int32_t y = groupTop, runFirst = -1, runTop = groupTop;
      auto closeRun = [&](int32_t k) {
        if (runFirst >= 0) Add(runFirst, k - 1, box.left, runTop, box.textWidth, y - runTop, section);
        runFirst = -1;
      };
      int32_t k = std::max(0, groupFirst);
      for (; k <= groupLast && k < w_->lineCount; ++k) {
        if (IsDelimiterLine(w_, k) || !IsHdrFtrLine(w_, k)) {
          closeRun(k);
        } else if (w_->lines[k]->frame > 0) {
          closeRun(k);
          frameLine(k, y);
        } else {
          if (runFirst < 0) runFirst = k, runTop = y;
          y += GetLineHeight(w_, k);
        }
      }
      closeRun(k);
    };
    const int32_t headerHeight = GroupTextHeight(w_, hdrFirst, hdrLast);
    const int32_t footerHeight = GroupTextHeight(w_, ftrFirst, ftrLast);
    // The header stands a little above the top margin, the body under it.
    if (hdrFirst >= 0) layGroup(hdrFirst, hdrLast, bodyTop - MulDiv(kHeaderLift, ResY(w_), 1440));
    // Body text in runs of lines, a column at a time.
    const int32_t first = PageFirstLine(w_, page), last = PageLastLine(w_, page);
    int32_t columnTop = bodyTop + headerHeight, y = columnTop, lowest = y, column = 0;
    int32_t runFirst = -1, runTop = y, currentSection = section;
    // The frames of the column being filled: when its section ends on the
    // page they are its last column, whose rows reach the window's right edge.
    int32_t columnFrames = w_->textFrameCount;
    auto close = [&](int32_t k) {
      if (runFirst < 0) return;
      const int32_t x = box.left + column * (box.columnWidth + box.columnSpace);
      const int32_t width = box.columns > 1 ? box.columnWidth : box.textWidth;
      Add(runFirst, k - 1, x, runTop, width, y - runTop, currentSection);
      runFirst = -1;
    };
    auto markLastColumn = [&] {
      for (int32_t f = columnFrames; f < w_->textFrameCount; ++f) w_->textFrames[f].flags |= 1;
    };
    auto columnStart = [&](int32_t k) {
      return std::binary_search(w_->columnStarts.begin(), w_->columnStarts.end(), k);
    };
    for (int32_t k = first; k <= last && k < w_->lineCount && !failed; ++k) {
      if (k > first && (InfoFlags(w_, k - 1) & LI_SECTBREAK)) {
        // A section that goes on on this page starts under the one before.
        close(k);
        markLastColumn();
        columnFrames = w_->textFrameCount;
        currentSection = GetLineSection(w_, k);
        box = SectionPageBox(w_, currentSection);
        box.left = SectionPageBox(w_, section).left;
        columnTop = y = lowest, column = 0;
      } else if (k > first && columnStart(k)) {
        close(k);
        columnFrames = w_->textFrameCount;
        ++column, y = columnTop;
      }
      if (!BodyLine(w_, k)) {
        close(k);
        continue;
      }
      // A paragraph frame's lines stand where the frame is placed, apart
      // from the flow.
      if (w_->lines[k]->frame > 0 && FrameWordValue(w_, w_->lines[k]->frame, kFrameInUse)) {
        close(k);
        frameLine(k, y);
        continue;
      }
      if (runFirst < 0) runFirst = k, runTop = y;
      y += GetLineHeight(w_, k);
      lowest = std::max(lowest, y);
    }
    close(last + 1);
    markLastColumn();
    const int32_t footerTop = bodyTop + SectionPageBox(w_, section).printableHeight - footerHeight;
    if (ftrFirst >= 0) layGroup(ftrFirst, ftrLast, footerTop);
    const int32_t resX = w_->resX ? w_->resX : 96, resY = ResY(w_);
    for (const Framed& r : framed) {
      const int32_t flags = FrameWordValue(w_, r.id, kFrameFlags);
      if ((flags & kFrameFitsLine) && r.first == r.last && size_t(r.id) < w_->frames.size()) {
        // Fitted to its one line once: its text, the paragraph's indents (a
        // hanging first line starts left of the left indent) and the text
        // distance on both sides; then it keeps that width.
        const WrxLine* l = w_->lines[r.first];
        const int32_t text = GetColumnX(w_, std::max(0, l->length - 1), r.first, 0) - GetColumnX(w_, 0, r.first, 0);
        const int32_t p = l->para;
        const wrxfmt::WrxParaRecord* para = p >= 0 && size_t(p) < w_->paras.size() ? &w_->paras[size_t(p)] : nullptr;
        const int32_t indents = para ? para->leftIndent + para->rightIndent + para->firstIndent : 0;
        const int32_t width = MulDiv(text, 1440, resX) + indents + 2 * FrameWordValue(w_, r.id, kFrameTextDistance) + 40;
        const int32_t cleared = flags & ~kFrameFitsLine;
        memcpy(w_->frames[size_t(r.id)].bytes + 4 * kFrameWidth, &width, 4);
        memcpy(w_->frames[size_t(r.id)].bytes + 4 * kFrameFlags, &cleared, 4);
        w_->staleLine = std::min(w_->staleLine, r.first);  // its line wraps at the new width
      }
      const bool fromPage = (FrameWordValue(w_, r.id, kFrameFlags) & 1) != 0;
      const int32_t x = (fromPage ? 0 : box.left) + MulDiv(FrameWordValue(w_, r.id, kFrameX), resX, 1440);
      // Placed by the page or the margin it keeps its page y; else it
      // stands below its anchor paragraph wherever that is now.
      const int32_t y = (FrameWordValue(w_, r.id, kFrameFlags) & kFrameYFixed)
                            ? bodyTop + MulDiv(FrameWordValue(w_, r.id, kFrameY), resY, 1440)
                            : r.anchorY + MulDiv(FrameWordValue(w_, r.id, kFrameYFromAnchor), resY, 1440);
      int32_t height = 0;
      for (int32_t k = r.first; k <= r.last; ++k) height += GetLineHeight(w_, k);
      const int32_t kind = FrameWordValue(w_, r.id, kFrameFlags) & 0x380;
      // A rectangle or a line shows its shape, not its paragraph's end.
      const bool shape = (kind & 0x300) != 0;
      if (shape) height = 0;
      height = std::max(height, MulDiv(FrameWordValue(w_, r.id, kFrameHeight), resY, 1440));
      const int32_t f =
          Add(r.first, r.last, x, y, MulDiv(FrameWordValue(w_, r.id, kFrameWidth), resX, 1440), height, currentSection);
      if (f >= 0) BoxParaFrame(w_, w_->textFrames[f], r.id, resX, resY);
      if (f >= 0 && shape) w_->textFrames[f].flags |= 8;
    }
    EndPage(top, box, section, pageFrames);
  }

 private:
  // The page ends with a line under the last frame. A paragraph frame
  // keeps its own height: an empty frame under everything ends the page.
  void EndPage(int32_t top, const wrxpage::PageBox& box, int32_t section, int32_t pageFrames) {
    if (!failed && w_->textFrameCount > 0 && w_->textFrames[w_->textFrameCount - 1].paraFrame > 0) {
      int32_t bottom = top;
      for (int32_t f = pageFrames; f < w_->textFrameCount; ++f)
        bottom = std::max(bottom, FrameTop(w_->textFrames[f]) + w_->textFrames[f].screenHeight);
      Add(-1, -1, 0, bottom, box.width, std::max(0, top + box.height - bottom), section);
    }
    if (!failed && w_->textFrameCount > 0) {
      WrxTextFrame& end = w_->textFrames[w_->textFrameCount - 1];
      end.screenHeight = end.height = std::max(end.screenHeight, top + box.height - FrameTop(end));
      end.endsAtBreak = 1;
    }
  }

  WrxWindow* w_;
};

}  // namespace

int CreateFrames(WrxWindow* w) {
  if (!w->arg.pageMode || !w->arg.printView || w->lineCount < 1) return 0;
  if (w->textFrameCount > 0 && !w->builtFrames) return 0;
  if (!LayoutCurrent(w) && !LayoutPages(w)) {
    if (!LayoutCurrent(w)) return 0;
  }
  if (w->pageCount <= 0) return 0;
  const int32_t viewTop = w->vScrollPos;
  const int32_t firstPage = wrxpage::PageAtY(w->pageTops, viewTop);
  const int32_t lastPage =
      std::min(w->pageCount - 1, wrxpage::PageAtY(w->pageTops, viewTop + std::max(1, w->textHeight)));
  w->textFrameCount = 0;
  w->builtFrames = 1;
  w->firstBuiltPage = firstPage, w->lastBuiltPage = lastPage;
  FrameBuilder build(w);
  for (int32_t p = firstPage; p <= lastPage && !build.failed; ++p) build.Page(p);
  w->framesStale = 0;
  // The frames made so far are shown; the rest of the view stays empty, and
  // a full table is told of once.
  if (build.full && !w->frameErrorShown) {
    w->frameErrorShown = 1;
    WrxErrorBox(w, 108, "CreateFrames");
  }
  return 1;
}

int32_t PageLineY(WrxWindow* w, int32_t line) {
  const int32_t page = PageOfLine(w, line);
  const int32_t section = PageSection(w, page);
  const wrxpage::PageBox box = SectionPageBox(w, section);
  int32_t y = PageTopY(w, page) + box.top;
  if (HdrFtrOnPages(w)) {
    int32_t first, last;
    SectionHdrFtrGroup(w, section, false, &first, &last);
    y += GroupTextHeight(w, first, last);
  }
  for (int32_t k = PageFirstLine(w, page); k < line && k < w->lineCount; ++k)
    if (BodyLine(w, k) && w->lines[k]->frame <= 0) y += GetLineHeight(w, k);
  return y;
}

int32_t FrameTop(const WrxTextFrame& f) { return f.screenY + f.originY; }
int32_t FrameTextTop(const WrxTextFrame& f) { return FrameTop(f) + f.spaceAbove; }
int32_t FrameLeft(const WrxTextFrame& f) { return f.pageX + f.screenX; }

int32_t LineYInFrame(WrxWindow* w, int32_t frame, int32_t line) {
  const WrxTextFrame& f = w->textFrames[frame];
  int32_t y = FrameTextTop(f);
  for (int32_t k = std::max(f.firstLine, 0); k < line && k < w->lineCount; ++k) y += GetLineHeight(w, k);
  return y;
}

int32_t GetLineFrameId(WrxWindow* w, int32_t line) {
  if (!w->arg.pageMode) return 0;
  if (line < 0 || line >= w->lineCount) return -1;
  // A header or footer drawn on each page stands in the frame being drawn.
  if (w->paintingFrame > 0 && w->paintingFrame <= w->textFrameCount) {
    const WrxTextFrame& fr = w->textFrames[w->paintingFrame - 1];
    if (!fr.noText && fr.firstLine <= line && line <= fr.lastLine) return w->paintingFrame - 1;
  }
  if (!IsHdrFtrLine(w, line)) return FirstFrameHolding(w, line);
  // Every page on view shows the header and footer. On the cursor's page
  // its own are meant: the ones that stand on that page; else the last on
  // view.
  const bool ownPage = w->currentPage == PageOfLine(w, w->curLine) && !w->pageTops.empty();
  int32_t found = -1;
  for (int32_t f = 0; f < w->textFrameCount; ++f) {
    const WrxTextFrame& fr = w->textFrames[f];
    if (fr.noText || line < fr.firstLine || line > fr.lastLine) continue;
    if (ownPage && wrxpage::PageAtY(w->pageTops, FrameTop(fr) - w->textRect.top) == w->currentPage) return f;
    found = f;
  }
  return found;
}

namespace {

// The line's row in the screen-line table, -1 when it has none.
int32_t ScreenRow(WrxWindow* w, int32_t line) {
  const int32_t f = GetLineFrameId(w, line);
  if (f < 0 || f >= w->textFrameCount) return -1;
  const WrxTextFrame& fr = w->textFrames[f];
  if (fr.noText || line < fr.firstLine || line > fr.lastLine) return -1;
  const int64_t row = int64_t(fr.rowBase) + (line - fr.firstLine);
  return row >= 0 && row < WRX_SCREENROWS ? int32_t(row) : -1;
}

}  // namespace

int32_t GetScreenLineX(WrxWindow* w, int32_t line) {
  const int32_t row = ScreenRow(w, line);
  return row < 0 ? 0 : w->screenLines.x[row];
}

int32_t GetScreenLineEntry(WrxWindow* w, int32_t line) {
  const int32_t row = ScreenRow(w, line);
  return row < 0 ? 0 : w->screenLines.height[row];
}
