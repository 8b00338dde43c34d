/*
 * Works out each section's line range and its header and footer groups from per-line marks, keeps
 * those numbers in step when lines are inserted or deleted, and maps a paper size in twips to a
 * paper code. Recalc walks the marks once: it closes a section at each valid break, and section 0
 * takes whatever remains. AdjustLines shifts the stored numbers without reading any lines.
 */
#include "wrx/wrx_sectionmodel.h"

#include <cstdlib>
#include <utility>

namespace wrxsect {

RecalcResult Recalc(std::vector<wrxfmt::WrxSectionRecord>& sections, std::vector<WrxSectionPage>& pages,
                    const std::vector<LineMark>& lines) {
  RecalcResult r;
  // An empty table is given section 0. Every section's inUse is cleared, so a second break naming
  // the same section is ignored, and a section no break names stays unused.
  if (sections.empty()) sections.resize(1);
  if (pages.size() < sections.size()) pages.resize(sections.size());
  for (auto& s : sections) s.inUse = 0;
  int32_t hdrFirst = -1, hdrLast = -1, ftrFirst = -1, ftrLast = -1;
  int32_t first = 0, prev = -1;
  const int32_t count = int32_t(lines.size());
  // close gives section s the lines from first through last, plus the header and footer groups
  // gathered since the previous close, and then starts the next range just after last. A changed
  // range sets layoutChanged and lowers staleLine to the range's first line.
  auto close = [&](int32_t s, int32_t last) {
    wrxfmt::WrxSectionRecord& rec = sections[size_t(s)];
    rec.inUse = 1;
    if (rec.firstLine != first || rec.lastLine != last) {
      r.layoutChanged = true;
      if (first < r.staleLine) r.staleLine = first;
    }
    rec.firstLine = first, rec.lastLine = last;
    // A section whose orientation differs from the previous section's has continuous cleared.
    if (prev >= 0 && sections[size_t(prev)].orientation != rec.orientation) rec.continuous = 0;
    WrxSectionPage& p = pages[size_t(s)];
    p.prevSection = prev;
    p.hdrFirst = hdrFirst, p.hdrLast = hdrLast, p.ftrFirst = ftrFirst, p.ftrLast = ftrLast;
    hdrFirst = hdrLast = ftrFirst = ftrLast = -1;
    prev = s;
    first = last + 1;
  };
  for (int32_t k = 0; k < count; ++k) {
    const LineMark& m = lines[size_t(k)];
    if (m.flags & kHeaderDelim) {
      if (hdrFirst < 0) hdrFirst = k;
      hdrLast = k;
    }
    if (m.flags & kFooterDelim) {
      if (ftrFirst < 0) ftrFirst = k;
      ftrLast = k;
    }
    // A break of a section the table lacks, or of one already closed, is
    // no break of its own.
    if ((m.flags & kSectionBreak) && m.section > 0 && size_t(m.section) < sections.size() &&
        !sections[size_t(m.section)].inUse)
      close(m.section, k);
  }
  // Section 0 takes the lines after the last break, through the final line; with no lines at all
  // it gets 0..0.
  close(0, count > 0 ? count - 1 : 0);
  return r;
}

void AdjustLines(std::vector<wrxfmt::WrxSectionRecord>& sections, std::vector<WrxSectionPage>& pages, int32_t line,
                 int32_t count, int32_t lastLine) {
  auto move = [&](int32_t& v) {
    if (v > line) v = v + count < line ? line : v + count;
  };
  for (size_t k = 0; k < sections.size(); ++k) {
    wrxfmt::WrxSectionRecord& s = sections[k];
    if (!s.inUse) continue;
    move(s.firstLine);
    move(s.lastLine);
    if (k < pages.size()) {
      WrxSectionPage& p = pages[k];
      // A group number of -1 means the section has no such group, so it is left alone.
      for (int32_t* v : {&p.hdrFirst, &p.hdrLast, &p.ftrFirst, &p.ftrLast})
        if (*v >= 0) move(*v);
    }
  }
  if (!sections.empty()) sections[0].lastLine = lastLine;
}

Paper PaperFromTwips(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return Paper{};
  // The sides are compared shorter first, so a landscape 15840 x 12240 still matches code 1.
  if (width > height) std::swap(width, height);
  static const Paper kKnown[] = {{1, 12240, 15840}, {9, 11906, 16838}, {5, 12240, 20160}};
  for (const Paper& p : kKnown)
    if (std::abs(width - p.width) <= 20 && std::abs(height - p.height) <= 20) return p;
  return Paper{0, width, height};
}

}  // namespace wrxsect
