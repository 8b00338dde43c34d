// RTF out of a window: the whole document or the highlighted block, to a
// file (through the saving code), the window's output buffer or the
// clipboard. Pictures go out as metafiles: their own, or one drawing a DIB.
#include "wrx/rtf_writer.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_dib.h"
#include "wrx/wrx_picture.h"
#include "wrx/wrx_stylemodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The bits of a placeable-less metafile that draws a stored DIB. Reports
// what goes wrong, once: the conversion reports its own failures.
bool DibToMetafileBits(WrxWindow* w, int id, std::vector<uint8_t>& bits) {
  const WrxPictData* pict = w->fonts[id].pict;
  if (!pict || pict->image.empty() || pict->info.size() < wrxdib::kInfoHeaderSize)
    return WrxErrorBox(w, 51, "WriteRtfMetafile"), false;
  HMETAFILE mf = DibToMetafile(w, id);
  if (!mf) return false;
  HGLOBAL block = MetafileToBlock(mf);
  if (!block) {
    DeleteMetaFile(mf);
    return WrxErrorBox(w, 51, "WriteRtfMetafile"), false;
  }
  const size_t size = MetafileBlockBytes(block);
  const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
  if (p) bits.assign(p, p + size);
  GlobalUnlock(block);
  GlobalFree(block);
  if (!p || !size) return WrxErrorBox(w, 51, "WriteRtfMetafile"), false;
  return true;
}

void WritePicture(WrxWindow* w, wrxrtf::Output& out, int id, bool references) {
  const WrxFont& f = w->fonts[id];
  if (!f.pict) return;
  const WrxPictData& p = *f.pict;
  if (references) {
    out.Word("subpictid", id);
    return;
  }
  const int32_t resX = w->resX > 0 ? w->resX : 96, resY = w->resY > 0 ? w->resY : 96;
  const int32_t pxW = MulDiv(p.width, resX, 72), pxH = MulDiv(p.height, resY, 72);
  if (f.kind == 2) {
    out.Open();
    out.Raw("\\*");
    out.Word("kqcontrol");
    out.Word("kqctl");
    out.Word("picw", pxW);
    out.Word("pich", pxH);
    out.Word("picwgoal", long(p.width) * 20);
    out.Word("pichgoal", long(p.height) * 20);
    out.Word("kqpicalign", p.alignMode);
    for (uint8_t b : p.info) out.Hex(b);
    out.Close();
    return;
  }
  if (out.failed()) return;  // the first picture that failed was reported
  std::vector<uint8_t> bits;
  const bool metafile = f.kind == 1 || f.kind == 3;
  if (metafile) {
    // Its own bits, in the space it draws in.
    const size_t size = wrxdib::MetafileBytes(p.image.data(), p.image.size());
    if (!size) return WrxErrorBox(w, 51, "WriteRtfMetafile"), out.Fail();
    bits.assign(p.image.begin(), p.image.begin() + long(size));
  } else if (!DibToMetafileBits(w, id, bits)) {
    // A document saved without its picture would replace the one that has it.
    return out.Fail();
  }
  out.Open();
  out.Word("pict");
  if (f.kind == 3) {
    out.Word("wmetafile", 7);
    out.Word("picw", p.wordA);
    out.Word("pich", p.wordB);
  } else {
    // A DIB's metafile draws in the DIB's own pixels, whatever size it shows at.
    int32_t nativeW = metafile ? p.wordA : pxW, nativeH = metafile ? p.wordB : pxH;
    if (!metafile && p.info.size() >= 12) {
      int32_t dibW, dibH;
      memcpy(&dibW, p.info.data() + 4, 4);
      memcpy(&dibH, p.info.data() + 8, 4);
      if (dibW > 0 && dibH != 0) nativeW = dibW, nativeH = std::abs(dibH);
    }
    out.Word("wmetafile", 8);
    out.Word("picw", MulDiv(MulDiv(nativeW, 1440, resX), 2500, 1440));
    out.Word("pich", MulDiv(MulDiv(nativeH, 1440, resY), 2500, 1440));
  }
  // The size its document gave and the scale it shows at, while it shows at
  // that; a picture resized since goes at the size it shows (a scale of a
  // whole per cent would round it off).
  auto scaled = [](int32_t goal, int32_t scale, int32_t points, int32_t* goalOut, int32_t* scaleOut) {
    *goalOut = points * 20, *scaleOut = 100;
    if (goal > 0 && MulDiv(goal, scale, 100) / 20 == points) *goalOut = goal, *scaleOut = scale;
  };
  int32_t goalW, goalH, scaleX, scaleY;
  scaled(p.goalW, p.scaleX, p.width, &goalW, &scaleX);
  scaled(p.goalH, p.scaleY, p.height, &goalH, &scaleY);
  out.Word("picwgoal", goalW);
  out.Word("pichgoal", goalH);
  if (scaleX != 100) out.Word("picscalex", scaleX);
  if (scaleY != 100) out.Word("picscaley", scaleY);
  out.Word("kqpicalign", p.alignMode);
  for (uint8_t b : bits) out.Hex(b);
  out.Close();
}

}  // namespace

namespace {

// The writer's view of the window: its tables and lines (the lines' texts
// are not copied). `idStore` holds the filled id arrays of shared-id lines.
// 0 when the block cannot be written.
int DocumentOf(WrxWindow* w, int mode, wrxrtf::Document& d, std::vector<std::vector<uint8_t>>& idStore) {
  {
    d.fonts.resize(size_t(w->fontCount));
    for (int id = 0; id < w->fontCount; ++id) {
      const WrxFont& f = w->fonts[id];
      wrxrtf::Font& g = d.fonts[size_t(id)];
      g.inUse = f.inUse != 0;
      g.picture = (f.style & wrxfmt::kPictureStyle) != 0;
      g.face.assign(f.face, strnlen(f.face, 31));
      g.pitchFamily = uint8_t(f.face[31]);
      g.pointSize = f.pointSize;
      g.style = f.style;
      g.text = f.textColor, g.back = f.backColor;
      g.charStyle = f.attribute;
      g.kind = f.kind;
      if (f.pict) g.link = f.pict->linkName;
      if (mode != 4 && f.pict && (f.pict->objectType == 1 || f.pict->objectType == 2)) {
        g.objectKind = f.pict->objectType;
        g.objectData = &f.pict->object;
        WrxObjNoop(g.objectData);
      }
    }
    for (size_t k = 0; k < w->styles.size(); ++k) {
      const wrxstyle::WrxStyle st = wrxstyle::FromRecord(w->styles[k]);
      if (!st.inUse || !st.name[0]) continue;
      wrxrtf::Style x;
      x.id = int32_t(k);
      x.character = st.kind == wrxstyle::kCharStyle;
      x.name.assign(st.name, strnlen(st.name, sizeof st.name));
      x.face.assign(st.face, strnlen(st.face, sizeof st.face - 1));
      x.pointSize = st.pointSize;
      x.style = uint32_t(st.style);
      x.text = uint32_t(st.textColor);
      x.leftIndent = st.leftIndent, x.rightIndent = st.rightIndent, x.firstIndent = st.firstIndent;
      x.spaceBefore = st.spaceBefore, x.spaceAfter = st.spaceAfter, x.lineSpacing = st.lineSpacing;
      x.flags = st.flags;
      d.styles.push_back(x);
    }
    d.paras = w->paras;
    d.rows = w->rows;
    d.cells = w->cells;
    for (const auto& t : w->tabs) d.tabs.push_back(wrxpara::TabFromRecord(t));
    for (const auto& s : w->sections) {
      wrxrtf::Section x;
      x.left = s.leftMargin, x.right = s.rightMargin, x.top = s.topMargin, x.bottom = s.bottomMargin;
      x.columns = s.columns, x.columnSpace = s.columnSpace, x.continuous = s.continuous != 0;
      x.landscape = s.orientation == 2;
      d.sections.push_back(x);
    }
    // Paragraph frames and drawing objects (0x380).
    d.frames.resize(w->frames.size());
    for (size_t f = 1; f < w->frames.size(); ++f) {
      const int32_t id = int32_t(f);
      if (!FrameWordValue(w, id, 0)) continue;
      const int32_t flags = FrameWordValue(w, id, 10);
      wrxrtf::FrameBox& b = d.frames[f];
      b.x = FrameWordValue(w, id, 1), b.y = FrameWordValue(w, id, 2);
      b.width = std::max(0, FrameWordValue(w, id, 4)), b.height = std::max(0, FrameWordValue(w, id, 7));
      b.distance = std::max(0, FrameWordValue(w, id, 8));
      b.fromPage = (flags & 1) != 0;
      b.yBase = (flags & 0x20) ? 1 : (flags & 0x40) ? 2 : 0;
      if (!(flags & 0x380)) continue;
      b.object = (flags & 0x80) ? 1 : (flags & 0x200) ? 2 : 3;
      b.y = FrameWordValue(w, id, 3);
      b.pageY = FrameWordValue(w, id, 2);
      b.margin = std::max(0, FrameWordValue(w, id, 5));
      b.direction = FrameWordValue(w, id, 12) & 3;
      b.outline = (flags & 0x400) ? ((flags & 0x800) ? 2 : 1) : 0;
      b.outlineWidth = std::max(0, FrameWordValue(w, id, 15));
      b.outlineColour = uint32_t(FrameWordValue(w, id, 17)) & 0xFFFFFF;
      b.fillColour = uint32_t(FrameWordValue(w, id, 13)) & 0xFFFFFF;
      b.fillPattern = FrameWordValue(w, id, 14) ? 1 : 0;
    }
    d.background = w->backColor;
    d.paper = wrxsect::PaperFromTwips(int32_t(std::lround(double(w->paperWidth) * 1440.0)),
                                      int32_t(std::lround(double(w->paperHeight) * 1440.0)));
    d.wordWrap = w->arg.wordWrap != 0;
    d.paraEnd = w->paraEnd, d.cellEnd = w->cellEnd;
    idStore.resize(256);
    d.lineCount = w->lineCount;
    d.lineAt = [w, &idStore](int32_t i) {
      const WrxLine* l = w->lines[i];
      wrxrtf::Line x;
      x.text = l->text, x.length = l->length, x.para = l->para, x.cell = l->cell, x.frame = l->frame;
      if (l->info) x.section = l->info->section;
      if (IsSharedIds(l)) {
        // One filled array per shared id serves every line that has it.
        std::vector<uint8_t>& same = idStore[SharedId(l)];
        if (same.size() < size_t(std::max(l->length, WRX_MAXLINELEN)) + 2)
          same.assign(size_t(std::max(l->length, WRX_MAXLINELEN)) + 2, SharedId(l));
        x.ids = same.data();
      } else {
        x.ids = IdArray(l);
      }
      return x;
    };
    if (mode == 2 || mode == 4) {
      if (!NormalizeBlock(w)) return 0;
      d.block = true;
      d.firstLine = w->hlFirstLine, d.lastLine = w->hlLastLine;
      d.firstCol = w->hilight == 1 ? 0 : w->hlFirstCol;
      d.lastCol = w->hilight == 1 ? w->lines[w->hlLastLine]->length : w->hlLastCol;
    }
    const bool references = mode == 4;
    d.picture = [w, references](wrxrtf::Output& o, int id) { WritePicture(w, o, id, references); };
  }
  return 1;
}

}  // namespace

int RtfDocumentBytes(WrxWindow* w, int mode, std::string& out) {
  try {
    wrxrtf::Document d;
    std::vector<std::vector<uint8_t>> idStore;
    if (!DocumentOf(w, mode, d, idStore)) return 0;
    std::string bytes;
    if (!wrxrtf::WriteTo(d, [&bytes](const char* p, size_t n) { return bytes.append(p, n), true; })) return 0;
    out.swap(bytes);
  } catch (const std::bad_alloc&) {
    return WrxErrorBox(w, 108, "RtfWrite");
  }
  return 1;
}

int RtfDocumentTo(WrxWindow* w, int mode, const wrxrtf::Sink& sink) {
  try {
    wrxrtf::Document d;
    std::vector<std::vector<uint8_t>> idStore;
    if (!DocumentOf(w, mode, d, idStore)) return 0;
    return wrxrtf::WriteTo(d, sink) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return WrxErrorBox(w, 108, "RtfWrite");
  }
}

int RtfWrite(WrxWindow* w, int mode, const char* fileName) {
  if (mode == 0) {
    const int saved = w->arg.saveType;
    const char savedKind = w->arg.inputKind;
    w->arg.saveType = 3;
    w->arg.inputKind = 'F';
    const int ok = WrxSave(w, fileName);
    w->arg.saveType = saved;
    w->arg.inputKind = savedKind;
    return ok;
  }
  std::string bytes;
  if (!RtfDocumentBytes(w, mode, bytes)) return 0;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, bytes.size() + 1);
  void* p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return WrxErrorBox(w, 108, "RtfWrite(buf)");
  }
  memcpy(p, bytes.data(), bytes.size());
  static_cast<char*>(p)[bytes.size()] = 0;
  GlobalUnlock(h);
  if (mode == 1) {
    // Its own slot: the output buffer may hold a host's data (the HTML
    // reader keeps its block there).
    if (w->rtfBuf) GlobalFree(w->rtfBuf);
    w->rtfBuf = h;
    w->rtfSize = long(bytes.size());
    w->modified = 0;
    return 1;
  }
  if (mode == 2) {
    if (!SetClipboardData(RegisterClipboardFormatA("Rich Text Format"), h)) {
      GlobalFree(h);
      return 0;
    }
    return 1;
  }
  GlobalFree(h);
  return 1;
}
