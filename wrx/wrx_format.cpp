// Reader and writer of the native document format. Every count, size and id
// read from a document is checked against the bytes present and the tables it
// names before it is used: documents come from anywhere.
#include "wrx/wrx_format.h"

#include "core/byte_find.h"

#include <algorithm>
#include <cstring>

namespace wrxfmt {
namespace {

// Bounded little-endian reader over the formatting section.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The position never passes size_, because every advance first checks n against left(), so this
  // subtraction cannot wrap.
  size_t left() const { return size_ - pos_; }
  // On failure nothing is copied and the position stays put; a zero-byte read succeeds without
  // touching memory.
  bool bytes(void* dest, size_t n) {
    if (n > left()) return false;
    if (n) std::memcpy(dest, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool skip(size_t n) {
    if (n > left()) return false;
    pos_ += n;
    return true;
  }
  bool u8(uint8_t& v) { return bytes(&v, 1); }
  bool i32(int32_t& v) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    // The value is built from the bytes in order, so it is little-endian on any host: bytes 01 02
    // 00 00 give 513.
    v = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
  }
  // A stored count of records of `recordSize` bytes: never more than the
  // bytes that remain can hold, so a hostile count cannot make us allocate.
  bool count(int32_t& n, size_t recordSize) {
    // A negative count is refused.
    if (!i32(n) || n < 0) return false;
    // For example, with 10 bytes left and 4-byte records, counts up to 2 pass. A record size of 0
    // lets any non-negative count through.
    return recordSize == 0 || static_cast<size_t>(n) <= left() / recordSize;
  }
  // The marker byte is consumed whatever its value. `old` reports the older marker even when
  // allowOld is false, and the call then fails.
  bool marker(bool allowOld, bool* old = nullptr) {
    uint8_t m;
    if (!u8(m)) return false;
    if (old) *old = (m == kOldTableMarker);
    return m == kTableMarker || (allowOld && m == kOldTableMarker);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void PutI32(std::vector<uint8_t>& out, int32_t v) {
  // The value is converted to unsigned so the right shifts of a negative value are well defined.
  uint32_t u = static_cast<uint32_t>(v);
  out.push_back(uint8_t(u));
  out.push_back(uint8_t(u >> 8));
  out.push_back(uint8_t(u >> 16));
  out.push_back(uint8_t(u >> 24));
}

template <typename T>
void PutRecord(std::vector<uint8_t>& out, const T& rec) {
  // Copies the record's bytes as they lie in memory. The records are packed, so this matches the
  // reader's copy of the same type.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&rec);
  out.insert(out.end(), p, p + sizeof(T));
}

void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads `n` records whose stored size may be shorter than ours (older
// versions); the rest of each record stays zero.
template <typename T>
bool ReadRecords(Reader& r, int32_t n, size_t storedSize, std::vector<T>& out) {
  // The records start value-initialised, which keeps every byte past storedSize at zero. `n` comes
  // from Reader::count, so it is not negative.
  out.assign(static_cast<size_t>(n), T{});
  for (auto& rec : out) {
    // A shorter stored record fills only its first bytes: a cell stored in 88 bytes leaves the
    // last word of the 92-byte record zero. A longer one has its extra bytes skipped.
    if (!r.bytes(&rec, std::min(storedSize, sizeof(T)))) return false;
    if (storedSize > sizeof(T) && !r.skip(storedSize - sizeof(T))) return false;
  }
  return true;
}

// Reads a table stored as a count and records, keeping at most `keep`
// records and skipping the excess so the tables after it stay in step.
template <typename T>
bool ReadTable(Reader& r, size_t storedSize, int32_t minCount, int32_t keep, std::vector<T>& out) {
  int32_t n;
  if (!r.marker(false) || !r.count(n, storedSize)) return false;
  int32_t kept = std::min(n, keep);
  if (!ReadRecords(r, kept, storedSize, out)) return false;
  // With 350 stored tab records and a keep of 300, 50 records are skipped. The product cannot
  // overflow, because count() bounded n by the bytes left.
  if (!r.skip(static_cast<size_t>(n - kept) * storedSize)) return false;
  // The padding only happens on a successful read: an empty table with minCount 1 comes back as
  // one zero record.
  if (static_cast<int32_t>(out.size()) < minCount) out.resize(static_cast<size_t>(minCount), T{});
  return true;
}

bool ReadFontEntry(Reader& r, int version, FontEntry& f) {
  // The whole 100-byte record is copied whatever the version; fields older versions lack are reset
  // below.
  if (!r.bytes(&f.rec, sizeof f.rec)) return false;
  if (version < 8) {
    f.rec.attribute = 1;
    f.rec.styleItem = 0;
  }
  // Only picture fonts carry data after the record.
  if (!(f.rec.style & kPictureStyle)) return true;
  if (f.rec.linkNameLength < 0) return false;
  // The stored length counts the terminating byte, so 0 and 1 both mean no name and nothing is
  // read.
  if (f.rec.linkNameLength > 1) {
    size_t n = static_cast<size_t>(f.rec.linkNameLength);
    // Checked before allocating, so a huge length cannot make the string grow.
    if (n > r.left()) return false;
    f.linkName.assign(n, '\0');
    if (!r.bytes(f.linkName.data(), n)) return false;
    // Trims at the first NUL: a stored length 6 holding "a.bmp" and its terminator gives "a.bmp".
    f.linkName.resize(strnlen(f.linkName.c_str(), n));
  }
  int32_t imageSize, infoSize;
  // After the name come height, width, image size and info size, then the image, info and object
  // bytes. This is the order EncodeFormatting writes.
  if (!r.i32(f.pictHeight) || !r.i32(f.pictWidth) || !r.i32(imageSize) || !r.i32(infoSize)) return false;
  if (imageSize < 0 || infoSize < 0 || f.rec.objectSize < 0) return false;
  if (static_cast<size_t>(imageSize) > r.left()) return false;
  f.image.resize(static_cast<size_t>(imageSize));
  if (!r.bytes(f.image.data(), f.image.size())) return false;
  if (static_cast<size_t>(infoSize) > r.left()) return false;
  f.info.resize(static_cast<size_t>(infoSize));
  if (!r.bytes(f.info.data(), f.info.size())) return false;
  if (f.rec.objectSize > 0) {
    if (static_cast<size_t>(f.rec.objectSize) > r.left()) return false;
    f.object.resize(static_cast<size_t>(f.rec.objectSize));
    if (!r.bytes(f.object.data(), f.object.size())) return false;
  }
  return true;
}

// Paragraph records of the older layouts: the 40-byte record before
// version 5 and the three-word record of the 190 layout.
bool ReadParagraphs(Reader& r, int version, bool oldLayout, std::vector<WrxParaRecord>& out) {
  // 32 bytes for the 190-marker layout, 72 bytes from version 5, 40 bytes before that.
  size_t stored = oldLayout ? 32 : version >= 5 ? sizeof(WrxParaRecord) : 40;
  int32_t n;
  if (!r.count(n, stored)) return false;
  // At least one record exists, so paragraph 0 is there even for a count of 0.
  out.assign(static_cast<size_t>(std::max(n, 1)), WrxParaRecord{});
  for (int32_t i = 0; i < n; ++i) {
    WrxParaRecord& p = out[static_cast<size_t>(i)];
    if (oldLayout) {
      // Three words, then 20 skipped bytes, make up the 32-byte record.
      if (!r.i32(p.leftIndent) || !r.i32(p.rightIndent) || !r.i32(p.flags) || !r.skip(20)) return false;
    } else {
      // A 40-byte record fills the first 40 bytes; the rest stay zero from the assign above.
      if (!r.bytes(&p, std::min(stored, sizeof p))) return false;
      if (version < 8) p.styleId = 0;
      std::memset(p.zero, 0, sizeof p.zero);
    }
  }
  for (auto& p : out)
    if (!(p.flags & (0x001 | 0x002 | 0x800))) p.flags |= 0x400;
  return true;
}

template <typename T>
int32_t ClampId(int32_t id, const std::vector<T>& table, bool& bad) {
  // Id 0 passes even for an empty table. With 3 entries, id 2 is kept, while id 5 or -1 becomes 0
  // and sets `bad`.
  if (id >= 0 && static_cast<size_t>(id) < std::max<size_t>(table.size(), 1)) return id;
  bad = true;
  return 0;
}

}  // namespace

WrxFontRecord EmptyFontRecord() {
  WrxFontRecord rec{};
  rec.attribute = 1;
  return rec;
}

bool ReadFileInfo(const uint8_t* data, size_t size, WrxFileInfo& info) {
  if (size >= kFileInfoSize) {
    // The block is the last kFileInfoSize bytes of the document.
    std::memcpy(&info, data + size - kFileInfoSize, kFileInfoSize);
    // The paren byte is checked too: a plain text whose 602nd byte from the
    // end happens to be 0xBA must not be taken for a native document.
    if (info.lead == kInfoLead && info.paren == kInfoParen) return true;
  }
  // On failure the caller still gets a block with the right lead and paren bytes and version 0.
  std::memset(&info, 0, sizeof info);
  info.lead = kInfoLead;
  info.paren = kInfoParen;
  info.version = 0;
  return false;
}

// Font ids, one run per line: a shared id, or one id per character.
static int ReadFontRuns(Reader& r, int version, const std::vector<int32_t>& lineLengths, Formatting& out) {
  // `out.lines` must already hold one entry per length; DecodeFormatting sizes it first.
  const size_t lineCount = lineLengths.size();
  for (size_t i = 0; i < lineCount; ++i) {
    int32_t n;
    // Before version 3 each run count is a single byte.
    if (version < 3) {
      uint8_t b;
      if (!r.u8(b)) return kErrCharFormatMissing;
      n = b;
    } else if (!r.i32(n)) {
      return kErrCharFormatMissing;
    }
    LineFormat& lf = out.lines[i];
    const int32_t length = lineLengths[i];
    // A count of 1 is always a shared id, even on a one-character line. A count of 0 on an empty
    // line means shared id 0, and no id byte follows.
    if (n == 1 || (n == 0 && length == 0)) {
      uint8_t id = 0;
      if (n == 1 && !r.u8(id)) return kErrCharFormatMissing;
      lf.shared = true;
      lf.sharedId = id >= kMaxFontIds ? 0 : id;
    } else if (n == length && n > 0) {
      lf.shared = false;
      lf.length = n;
      // The offset is taken before the pool grows. Each line's ids are contiguous in the pool.
      lf.idOffset = static_cast<uint32_t>(out.idPool.size());
      // Checked before resizing, so a long count cannot grow the pool past the bytes present.
      if (static_cast<size_t>(n) > r.left()) return kErrCharFormatMissing;
      out.idPool.resize(out.idPool.size() + static_cast<size_t>(n));
      // The pointer is taken after the resize, since resizing may move the pool.
      uint8_t* ids = out.idPool.data() + lf.idOffset;
      if (!r.bytes(ids, static_cast<size_t>(n))) return kErrCharFormatMissing;
      for (int32_t k = 0; k < n; ++k)
        if (ids[k] >= kMaxFontIds) ids[k] = 0;
    } else {
      // This line and every later one return to the default shared id 0, and the pool is emptied.
      for (size_t k = i; k < lineCount; ++k) out.lines[k] = LineFormat{};
      out.idPool.clear();
      return kErrCharFormatMissing;
    }
  }
  return kErrNone;
}

// The font table; ids beyond it fall back to the default font.
static int ReadFontTable(Reader& r, int version, Formatting& out, bool& badIds) {
  // The three-word records of the oldest layout are not read.
  bool old = false;
  uint8_t fontCount;
  // The 190 marker passes marker() but is refused here. The count must not exceed kMaxFontIds.
  if (!r.marker(true, &old) || old || !r.u8(fontCount) || fontCount > kMaxFontIds) return kErrFontTableIncomplete;
  // At least one entry, so font 0 exists for the fallbacks below.
  out.fonts.resize(std::max<size_t>(fontCount, 1));
  for (size_t id = 0; id < fontCount; ++id)
    if (!ReadFontEntry(r, version, out.fonts[id])) {
      // Keeps the entries read before the one that failed.
      out.fonts.resize(std::max<size_t>(id, 1));
      return kErrFontTableIncomplete;
    }
  // Ids beyond the table name nothing: they fall back to the default font.
  for (auto& lf : out.lines) {
    if (lf.shared) {
      // A bad id only sets the flag here; at the end of DecodeFormatting a clean read with the
      // flag set reports kErrNotNative.
      if (lf.sharedId >= out.fonts.size()) lf.sharedId = 0, badIds = true;
    }
  }
  for (auto& id : out.idPool)
    if (id >= out.fonts.size()) id = 0, badIds = true;
  // inUse is recomputed from the references. Lines with per-character ids mark font 0 here and
  // their own ids below, and font 0 is marked in any case. EncodeFormatting writes unmarked fonts
  // as empty records.
  for (size_t id = 0; id < out.fonts.size(); ++id) out.fonts[id].inUse = false;
  for (auto& lf : out.lines) out.fonts[lf.shared ? lf.sharedId : 0].inUse = true;
  for (uint8_t id : out.idPool) out.fonts[id].inUse = true;
  out.fonts[0].inUse = true;
  return kErrNone;
}

// The tables after the paragraphs, each kept only when whole, then the
// information block's lead byte.
static int ReadTrailingTables(Reader& r, int version, Formatting& out) {
  {
    // Tab records are 164 bytes before version 8. At most kMaxTabRecords are kept and at least one
    // is returned.
    size_t stored = version >= 8 ? sizeof(WrxTabRecord) : 164;
    if (!ReadTable(r, stored, 1, kMaxTabRecords, out.tabs)) {
      out.tabs.clear();
      // With no tab table left, every paragraph falls back to tab id 0.
      for (auto& p : out.paras) p.tabId = 0;
      return kErrTabTableMissing;
    }
  }
  if (!ReadTable(r, sizeof(WrxSectionRecord), 0, INT32_MAX, out.sections)) {
    out.sections.clear();
    return kErrSectionTableMissing;
  }
  if (version < 8)
    for (auto& s : out.sections) s.orientation = 1;
  if (!ReadTable(r, sizeof(WrxRowRecord), 1, INT32_MAX, out.rows)) {
    out.rows.clear();
    return kErrRowTableMissing;
  }
  // Cell records grew by one word in version 12.
  if (!ReadTable(r, version >= 12 ? sizeof(WrxCellRecord) : 88, 1, INT32_MAX, out.cells)) {
    out.cells.clear();
    return kErrCellTableMissing;
  }
  {
    // Frame records are 86 bytes from version 7, 68 in version 6 and 48 before.
    size_t stored = version >= 7 ? sizeof(WrxFrameRecord) : version >= 6 ? 68 : 48;
    if (!ReadTable(r, stored, 1, kMaxParaFrames, out.frames)) {
      out.frames.clear();
      return kErrFrameTableMissing;
    }
    for (auto& f : out.frames) {
      const int32_t one = 1;
      // Word 0 of every frame becomes 1, the padding slot 0 included.
      std::memcpy(f.bytes, &one, 4);
    }
  }
  if (!ReadTable(r, sizeof(WrxStyleRecord), 0, INT32_MAX, out.styles)) {
    out.styles.clear();
    return kErrStyleTableMissing;
  }
  uint8_t lead;
  // A separate lead byte stands before the block, as EncodeFormatting writes it.
  if (!r.u8(lead) || lead != kInfoLead) return kErrInfoMissing;
  if (r.left() != 0) return kErrInfoMissing;  // stray bytes before the block
  return kErrNone;
}

int DecodeFormatting(const uint8_t* data, size_t size, const std::vector<int32_t>& lineLengths, Formatting& out) {
  // Starts from defaults, so nothing from an earlier call stays in `out`.
  out = Formatting{};
  WrxFileInfo info;
  if (!ReadFileInfo(data, size, info)) return kErrNotNative;
  out.version = info.version;
  out.info = info;
  const int version = info.version;
  // The block is the document's last 602 bytes; the tables end before it.
  Reader r(data, size - kFileInfoSize);
  const size_t lineCount = lineLengths.size();
  out.lines.assign(lineCount, LineFormat{});

  if (int e = ReadFontRuns(r, version, lineLengths, out); e != kErrNone) return e;

  bool badIds = false;
  if (int e = ReadFontTable(r, version, out, badIds); e != kErrNone) return e;

  // Per-line paragraph, cell and frame ids.
  std::vector<int32_t> paraIds(lineCount, 0), cellIds(lineCount, 0), frameIds(lineCount, 0);
  bool lineIdsRead = true;
  if (!r.marker(true)) return kErrParaFormatMissing;
  for (size_t i = 0; i < lineCount && lineIdsRead; ++i) {
    // Before version 2 paragraph ids are single bytes. From version 11 each line adds cell and
    // frame words, so 3 lines of version 12 take 36 bytes.
    if (version < 2) {
      uint8_t b = 0;
      lineIdsRead = r.u8(b);
      paraIds[i] = b;
    } else {
      lineIdsRead = r.i32(paraIds[i]);
    }
    if (lineIdsRead && version >= 11) lineIdsRead = r.i32(cellIds[i]) && r.i32(frameIds[i]);
  }
  if (!lineIdsRead) return kErrParaFormatMissing;

  // Paragraph table.
  bool oldParas = false;
  // The marker chooses the layout: the 190 marker means 32-byte three-word records.
  if (!r.marker(true, &oldParas) || !ReadParagraphs(r, version, oldParas, out.paras)) {
    out.paras.clear();
    return kErrParaTableMissing;  // every line keeps paragraph 0
  }
  for (size_t i = 0; i < lineCount; ++i) {
    LineFormat& lf = out.lines[i];
    lf.para = ClampId(paraIds[i], out.paras, badIds);
    if (version < 11) {
      // Before version 11 the cell and frame ids come from the paragraph. The index is in range
      // because lf.para was just clamped and paras has at least one record.
      cellIds[i] = out.paras[static_cast<size_t>(lf.para)].cellWord;
      frameIds[i] = out.paras[static_cast<size_t>(lf.para)].placement;
    }
  }
  // Any nonzero placement becomes 1.
  if (version < 11)
    for (auto& p : out.paras)
      if (p.placement) p.placement = 1;

  // Runs whatever ReadTrailingTables returns, so ids are clamped even when a later table failed.
  // Returns earlier than this skip it.
  auto finish = [&](int code) {
    // Ids are checked against whatever tables were read; a table not read
    // leaves the window's own single default entry.
    for (size_t i = 0; i < lineCount; ++i) {
      out.lines[i].cell = ClampId(cellIds[i], out.cells, badIds);
      out.lines[i].frame = ClampId(frameIds[i], out.frames, badIds);
    }
    for (auto& p : out.paras) {
      p.tabId = ClampId(p.tabId, out.tabs, badIds);
      p.styleId = ClampId(p.styleId, out.styles, badIds);
    }
    // Any error met takes priority over the bad-id report.
    if (code == kErrNone && badIds) code = kErrNotNative;
    return code;
  };

  return finish(ReadTrailingTables(r, version, out));
}

void EncodeFormatting(const Formatting& in, std::vector<uint8_t>& out) {
  // Every run is written with a 4-byte count, the layout of version 3 and later.
  for (const LineFormat& lf : in.lines) {
    if (lf.shared) {
      PutI32(out, 1);
      out.push_back(lf.sharedId);
    } else {
      PutI32(out, lf.length);
      // Copies `length` ids starting at idOffset in the pool.
      out.insert(out.end(), in.idPool.begin() + lf.idOffset, in.idPool.begin() + lf.idOffset + lf.length);
    }
  }
  out.push_back(kTableMarker);
  // At most kMaxFontIds fonts are counted and written.
  out.push_back(static_cast<uint8_t>(std::min<size_t>(in.fonts.size(), kMaxFontIds)));
  for (size_t id = 0; id < in.fonts.size() && id < kMaxFontIds; ++id) {
    const FontEntry& f = in.fonts[id];
    if (!f.inUse) {
      // Unused fonts keep their slot as an empty record, so the ids after them keep their numbers.
      PutRecord(out, EmptyFontRecord());
      continue;
    }
    WrxFontRecord rec = f.rec;
    std::memset(rec.zero, 0, sizeof rec.zero);
    // Object type 3 is written as 0.
    if (rec.objectType == 3) rec.objectType = 0;
    const bool picture = (rec.style & kPictureStyle) != 0;
    // The length counts the terminator: "a.bmp" is stored as 6, and six bytes are written below.
    rec.linkNameLength = picture && !f.linkName.empty() ? static_cast<int32_t>(f.linkName.size() + 1) : 0;
    rec.objectSize = picture ? static_cast<int32_t>(f.object.size()) : 0;
    PutRecord(out, rec);
    if (!picture) continue;
    if (rec.linkNameLength > 1) out.insert(out.end(), f.linkName.c_str(), f.linkName.c_str() + f.linkName.size() + 1);
    PutI32(out, f.pictHeight);
    PutI32(out, f.pictWidth);
    PutI32(out, static_cast<int32_t>(f.image.size()));
    PutI32(out, static_cast<int32_t>(f.info.size()));
    PutBytes(out, f.image);
    PutBytes(out, f.info);
    PutBytes(out, f.object);
  }
  // Line ids always go out as three words per line, the version 11 layout.
  out.push_back(kTableMarker);
  for (const LineFormat& lf : in.lines) {
    PutI32(out, lf.para);
    PutI32(out, lf.cell);
    PutI32(out, lf.frame);
  }
  // Writes the marker, then a count of at least minCount and the records, padded with zero
  // records. An empty tab table goes out as a count of 1 and one zero record.
  auto table = [&out](const auto& records, size_t minCount) {
    using T = typename std::decay_t<decltype(records)>::value_type;
    out.push_back(kTableMarker);
    PutI32(out, static_cast<int32_t>(std::max(records.size(), minCount)));
    for (const auto& rec : records) PutRecord(out, rec);
    for (size_t i = records.size(); i < minCount; ++i) PutRecord(out, T{});
  };
  // The order matches what DecodeFormatting reads. The 191 marker makes paragraphs read back as
  // full 72-byte records.
  table(in.paras, 1);
  table(in.tabs, 1);
  table(in.sections, 0);
  table(in.rows, 1);
  table(in.cells, 1);
  table(in.frames, 1);
  table(in.styles, 0);
  out.push_back(kInfoLead);
  WrxFileInfo info = in.info;
  info.lead = kInfoLead;
  info.paren = kInfoParen;
  // The block is stamped with kFormatVersion whatever version `in` came from.
  info.version = kFormatVersion;
  PutRecord(out, info);
}

TextSplit SplitTextSection(const uint8_t* data, size_t size, bool fromBuffer, uint8_t delimiter,
                           const std::function<bool(const char*, size_t, bool)>& onLine) {
  TextSplit split;
  // Only a buffer read with delimiter 13 can turn out to use bare CR; files and other delimiters
  // keep crlf true.
  split.crlf = fromBuffer ? delimiter == 13 : true;
  // kMaxLineLength - 2 characters, that is 2044, per line at most.
  const size_t chunk = kMaxLineLength - 2;
  const size_t markerLength = sizeof kMarkerLine - 1;
  bool first = true;
  size_t pos = 0;
  while (pos < size) {
    // When no line end lies within the chunk, the line is the whole chunk, `ended` stays false and
    // the text continues on the next line.
    const size_t n = std::min(chunk, size - pos);
    const char* line = reinterpret_cast<const char*>(data + pos);
    size_t length = n, next = pos + n;
    bool ended = false;
    if (fromBuffer) {
      const char* hit = FindByte(line, char(delimiter), n);
      if (hit) {
        length = static_cast<size_t>(hit - line);
        next = pos + length + 1;
        ended = true;
        // Only the first delimiter of the buffer decides. A CR that is the last byte, or has no LF
        // after it, sets bare-CR mode for the whole buffer.
        if (first && delimiter == 13 && (next >= size || data[next] != '\n')) split.crlf = false;
        // In CR LF mode the LF is consumed too: "ab\r\ncd" gives the line "ab" and the next line
        // starts at 4.
        if (split.crlf && next < size && data[next] == '\n') ++next;
      }
    } else {
      // A CR LF pair must lie wholly inside the chunk to end the line.
      size_t i = 0;
      // The search stops short of the chunk's last byte, so a CR there cannot end the line. A lone
      // CR stays in the text and the search resumes after it.
      while (i + 1 < n) {
        const char* cr = FindByte(line + i, '\r', n - 1 - i);
        if (!cr) break;
        size_t j = static_cast<size_t>(cr - line);
        if (line[j + 1] == '\n') {
          length = j;
          next = pos + j + 2;
          ended = true;
          break;
        }
        i = j + 1;
      }
    }
    first = false;
    pos = next;
    // The marker line must match on its exact length. It is not passed to onLine, but `end`
    // already lies past its line end.
    if (length == markerLength && std::memcmp(line, kMarkerLine, markerLength) == 0) {
      split.markerMet = true;
      break;
    }
    // When onLine stops, `pos` is already past that line, so `end` includes it.
    if (!onLine(line, length, ended)) break;
  }
  split.end = pos;
  return split;
}

}  // namespace wrxfmt
