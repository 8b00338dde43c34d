// What the RTF reader read, put into the window: sections, paper, frames
// and the lines of the paragraphs.
#include "wrx/wrx_rtf_reader.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace wrxrtfread {

// Text left of the margin would be cut off at the window's edge: when
// paragraphs outside tables reach left of it, they all move right by the
// deepest amount. A whole document takes that amount off its sections' left
// margins, so the page looks as written; an insertion leaves the margins.
void RemoveNegativeIndents(WrxWindow* w, std::vector<Paragraph>& paragraphs, bool wholeDocument) {
  int32_t deepest = 0;
  for (const Paragraph& p : paragraphs) {
    if (p.cell || p.para < 0 || size_t(p.para) >= w->paras.size()) continue;
    const wrxfmt::WrxParaRecord& r = w->paras[size_t(p.para)];
    deepest = std::max({deepest, -r.leftIndent, -(r.leftIndent + r.firstIndent)});
  }
  if (deepest <= 0) return;
  std::map<int32_t, int32_t> moved;
  for (Paragraph& p : paragraphs) {
    if (p.cell || p.para < 0 || size_t(p.para) >= w->paras.size()) continue;
    auto it = moved.find(p.para);
    if (it == moved.end()) {
      wrxfmt::WrxParaRecord r = w->paras[size_t(p.para)];
      r.leftIndent = std::min(r.leftIndent + deepest, 31680);
      int32_t id = -1;
      for (size_t k = 0; k < w->paras.size() && id < 0; ++k)
        if (!memcmp(&w->paras[k], &r, sizeof r)) id = int32_t(k);
      if (id < 0 && w->paras.size() < 30000) {
        w->paras.push_back(r);
        id = int32_t(w->paras.size() - 1);
      }
      it = moved.emplace(p.para, id < 0 ? p.para : id).first;
    }
    p.para = it->second;
  }
  if (!wholeDocument) return;
  for (wrxfmt::WrxSectionRecord& s : w->sections)
    s.leftMargin = std::max(0.0f, s.leftMargin - float(deepest) / 1440.0f);
  w->sectionsStale = 1;
}

// The window numbers its sections by the breaks that end them and gives the
// text after the last break section 0. Columns narrower than 360 twips on an
// upright or lying Letter page are not kept.
void KeepSections(WrxWindow* w, const std::vector<ReadSection>& read) {
  w->sections.assign(read.size(), wrxfmt::WrxSectionRecord{});
  for (size_t k = 0; k < read.size(); ++k) {
    wrxfmt::WrxSectionRecord r = read[k].record;
    r.inUse = 1;
    r.firstLine = 0, r.lastLine = 0;
    if (r.orientation != 2) r.orientation = 1;
    const float page = r.orientation == 2 ? 11.0f : 8.5f;
    const float text = std::max(0.0f, page - r.leftMargin - r.rightMargin);
    while (r.columns > 1 && (text - r.columnSpace * float(r.columns - 1)) / float(r.columns) < 0.25f) --r.columns;
    w->sections[k + 1 == read.size() ? 0 : k + 1] = r;
  }
  w->sectionPages.clear();
  w->sectionsStale = 1;
}

// The document's paper becomes the window's: the printer's, when the window
// has one; else the page view and a later save follow it all the same, so a
// document opened without a printer keeps its paper.
void KeepPaper(WrxWindow* w, int32_t width, int32_t height) {
  const wrxsect::Paper paper = wrxsect::PaperFromTwips(width, height);
  if (w->printerAvailable) {
    // The printer turns the sheet for the section at the cursor, the first.
    const int32_t first = SectionAtLine(w, 0);
    const int32_t orientation =
        first >= 0 && size_t(first) < w->sections.size() && w->sections[size_t(first)].orientation == 2 ? 2 : 1;
    WrxSetPaper(w->hwnd, paper.code, paper.width, paper.height, orientation, 0);
    return;
  }
  w->paperSize = paper.code;
  w->paperWidth = float(paper.width) / 1440.0f;
  w->paperHeight = float(paper.height) / 1440.0f;
  SetSectionPageSizes(w);
}

// The break lines name the sections they end (lines are the paragraphs).
void MarkSectionBreaks(WrxWindow* w, const std::vector<ReadSection>& read) {
  for (size_t k = 0; k + 1 < read.size(); ++k) {
    const int32_t line = read[k].breakLine;
    if (line < 0 || line >= w->lineCount || !AllocLineInfo(w, line)) continue;
    w->lines[line]->info->flags |= LI_SECTBREAK;
    w->lines[line]->info->section = int32_t(k + 1);
  }
  w->sectionsStale = 1;
  RecalcSections(w);
}

void SetFrameWord(wrxfmt::WrxFrameRecord& r, int word, int32_t value) { memcpy(r.bytes + 4 * word, &value, 4); }

// A frame record for positioned paragraphs: x from the margin (or the
// page's edge), y from the top margin, in twips. A frame without a width
// takes the text's width right of x, at least 360 twips; a right or centred
// frame is placed in the text's width. -1 when the table is full.
int32_t MakeFrame(WrxWindow* w, const FrameProps& f) {
  const int slot = GetParaFrameSlot(w);
  if (slot <= 0) return -1;
  const wrxfmt::WrxSectionRecord s = w->sections.empty() ? wrxfmt::WrxSectionRecord{} : w->sections[0];
  const int32_t text = std::max<int32_t>(360, int32_t((w->paperWidth - s.leftMargin - s.rightMargin) * 1440.0f));
  int32_t x = f.x;
  const int32_t width = f.width > 0 ? f.width : std::max(360, text - x);
  if (f.right) x = std::max(0, text - width);
  if (f.centre) x = std::max(0, (text - width) / 2);
  wrxfmt::WrxFrameRecord& r = w->frames[size_t(slot)];
  r = wrxfmt::WrxFrameRecord{};
  SetFrameWord(r, 0, 1);
  SetFrameWord(r, 1, x);
  SetFrameWord(r, 2, f.y);
  SetFrameWord(r, 3, f.y);
  SetFrameWord(r, 4, width);
  SetFrameWord(r, 6, f.height);
  SetFrameWord(r, 7, f.height);
  SetFrameWord(r, 8, f.distance);
  // y counts from the page or from the top margin, as the writer puts it.
  SetFrameWord(r, 10, (f.fromPage ? 1 : 0) | (f.yBase == 1 ? 0x20 : f.yBase == 2 ? 0x40 : 0));
  return slot;
}

// A drawing object's frame record; -1 when the table is full.
int32_t MakeObjectFrame(WrxWindow* w, const DrawObject& o) {
  const int slot = GetParaFrameSlot(w);
  if (slot <= 0) return -1;
  // Measured from the page's edge, x is made to count from the margin.
  const float left = w->sections.empty() ? 0.0f : w->sections[0].leftMargin;
  const int32_t x = o.fromPage ? o.x - int32_t(std::lround(double(left) * 1440.0)) : o.x;
  const int32_t kind = o.kind == 1 ? 0x80 : o.kind == 2 ? 0x200 : 0x100;
  const int32_t flags = kind |
                        (o.yBase == 1   ? 0x20
                         : o.yBase == 2 ? 0x40
                                        : 0) |
                        (o.outline ? 0x400 : 0) | (o.outline == 2 ? 0x800 : 0);
  wrxfmt::WrxFrameRecord& r = w->frames[size_t(slot)];
  r = wrxfmt::WrxFrameRecord{};
  SetFrameWord(r, 0, 1);
  SetFrameWord(r, 1, x);
  SetFrameWord(r, 2, o.placed ? o.pageY : o.y);
  SetFrameWord(r, 3, o.y);
  SetFrameWord(r, 4, o.width);
  SetFrameWord(r, 5, std::max(40, o.margin));
  SetFrameWord(r, 6, o.height);
  SetFrameWord(r, 7, o.height);
  SetFrameWord(r, 8, 180);
  SetFrameWord(r, 10, flags);
  SetFrameWord(r, 12, o.kind == 3 ? o.direction : 0);
  SetFrameWord(r, 13, int32_t(o.fillColour));
  SetFrameWord(r, 14, o.fillPattern);
  SetFrameWord(r, 15, o.outlineWidth);
  SetFrameWord(r, 17, int32_t(o.outlineColour));
  return slot;
}

// Puts paragraphs into lines at `line` (replacing nothing), for a window
// without word wrap the paragraph ends taken off. Consecutive paragraphs
// with the same frame words share one frame.
// The paragraphs' texts and ids are handed over as their lines are made, so
// the lines take the memory the paragraphs give back.
int PlaceLines(WrxWindow* w, int32_t line, std::vector<Paragraph>& paragraphs, const std::vector<DrawObject>& objects) {
  const int32_t count = int32_t(paragraphs.size());
  if (count == 0) return 1;
  if (!ExpandLineArray(w, w->lineCount + count)) return WrxErrorBox(w, 86, nullptr);
  if (!ShiftLines(w, line, count, 'B')) return WrxErrorBox(w, 86, nullptr);
  int32_t frame = 0;
  for (int32_t k = 0; k < count; ++k) {
    Paragraph& p = paragraphs[size_t(k)];
    std::string text = std::move(p.text);
    std::vector<uint8_t> ids = std::move(p.ids);
    if (!w->arg.wordWrap && !text.empty() && uint8_t(text.back()) == w->paraEnd) {
      text.pop_back();
      ids.pop_back();
    }
    ids.push_back(0);
    SetWrxLine(w->hwnd, line + k, text.c_str(), ids.data());
    w->lines[line + k]->para = p.para;
    w->lines[line + k]->cell = p.cell;
    if (p.object >= 0 && size_t(p.object) < objects.size() && objects[size_t(p.object)].kind && !p.cell) {
      // The lines of one object share its frame.
      if (!(k > 0 && paragraphs[size_t(k - 1)].object == p.object && frame > 0))
        frame = MakeObjectFrame(w, objects[size_t(p.object)]);
      w->lines[line + k]->frame = std::max(0, frame);
    } else if (p.frame.set && !p.cell) {
      if (!(k > 0 && paragraphs[size_t(k - 1)].frame == p.frame && paragraphs[size_t(k - 1)].object < 0 && frame > 0))
        frame = MakeFrame(w, p.frame);
      w->lines[line + k]->frame = std::max(0, frame);
    }
    SetLineFlagsFromText(w, line + k);
  }
  return 1;
}

}  // namespace wrxrtfread
