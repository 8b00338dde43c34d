/*
 * Converts between raw style-table records and packed 192-byte WrxStyle items by byte copy, and
 * looks items up by name or finds free slots in such a table. The merge functions hold the rule
 * for applying a style: an attribute takes the new style's value when it equals the old style's
 * value or the window default, and is otherwise taken as set by hand and kept. ResetToDefaults
 * takes a paragraph style's values back out of a font before a character style is merged in. No
 * window state is touched; callers pass the table, the items and the defaults.
 */
#include "wrx/wrx_stylemodel.h"

#include <cstring>

#include "core/text1252.h"

namespace wrxstyle {

namespace {

// Faces compare by name only: the last byte is the character set.
bool SameFace(const char* a, const char* b) { return strncmp(a, b, 31) == 0; }

}  // namespace

// The memset clears bytes n..30 so the tail of a longer earlier name cannot survive; "Arial" gives
// n = 5 and clears 26 bytes, leaving byte 31 as it was.
void CopyFace(char (&face)[32], const char* from) {
  CopyText(face, sizeof face - 1, from);
  const size_t n = strlen(face);
  memset(face + n, 0, sizeof face - 1 - n);
}

// Forcing name[63] to 0 gives a bounded string even when the table bytes carry no terminator.
WrxStyle FromRecord(const wrxfmt::WrxStyleRecord& r) {
  WrxStyle s;
  memcpy(&s, r.bytes, sizeof s);
  s.name[63] = 0;
  return s;
}

// The inverse of FromRecord, a plain byte copy.
wrxfmt::WrxStyleRecord ToRecord(const WrxStyle& s) {
  wrxfmt::WrxStyleRecord r;
  memcpy(r.bytes, &s, sizeof r.bytes);
  return r;
}

// Zeroing the whole field first means strncpy's at most 63 characters always leave byte 63 as the
// terminator; a null name gives an empty name.
void SetName(WrxStyle& s, const char* name) {
  memset(s.name, 0, sizeof s.name);
  if (name) strncpy(s.name, name, 63);
}

// A linear scan: items not in use are skipped even when their name matches, and with duplicate
// names the lowest index wins.
int FindByName(const std::vector<wrxfmt::WrxStyleRecord>& table, const char* name) {
  if (!name) return -1;
  for (size_t k = 0; k < table.size(); ++k) {
    const WrxStyle s = FromRecord(table[k]);
    if (s.inUse && SameText1252(s.name, name)) return int(k);
  }
  return -1;
}

// Slots 0 and 1 are never returned, even when they are free.
int FreeSlot(const std::vector<wrxfmt::WrxStyleRecord>& table) {
  for (size_t k = kFirstFreeSlot; k < table.size(); ++k)
    if (!FromRecord(table[k]).inUse) return int(k);
  return -1;
}

// Face and size are taken when they equal the default or a value the old item set; for example
// f.pointSize 12, old 0, default 10, new 14 keeps 12 as hand-set, while f.pointSize 10 becomes 14.
// A new item that sets nothing hands back the default.
void MergeStyleFont(FontAttrs& f, const WrxStyle& oldItem, const WrxStyle& newItem, const Defaults& d) {
  const bool fontHasDefault = SameFace(f.face, d.face);
  const bool faceTaken = (oldItem.face[0] && SameFace(f.face, oldItem.face)) || fontHasDefault;
  if (faceTaken) CopyFace(f.face, newItem.face[0] ? newItem.face : d.face);
  if ((oldItem.pointSize && f.pointSize == oldItem.pointSize) || f.pointSize == d.pointSize)
    f.pointSize = newItem.pointSize ? newItem.pointSize : d.pointSize;
  // The old item's bits are cleared and the new item's are added except the non-style bits, so
  // such bits that the font has and the old item lacks stay.
  f.style = (f.style & ~oldItem.style) | (newItem.style & ~kNotStyleBits);
  if (f.textColor == oldItem.textColor || f.textColor == 0) f.textColor = newItem.textColor;
  if (f.backColor == oldItem.backColor || f.backColor == d.backColor) f.backColor = newItem.backColor;
}

// take swaps a value that equals the old item's, or, where the old item set 0, one still at
// paragraph 0's value. With old leftIndent 0, para0 720 and new 360, a value of 720 becomes 360
// and 500 stays.
void MergeStylePara(wrxfmt::WrxParaRecord& p, const WrxStyle& oldItem, const WrxStyle& newItem,
                    const wrxfmt::WrxParaRecord& para0) {
  auto take = [](int32_t& value, int32_t oldValue, int32_t newValue, int32_t base) {
    if (value == oldValue || (oldValue == 0 && value == base)) value = newValue;
  };
  take(p.leftIndent, oldItem.leftIndent, newItem.leftIndent, para0.leftIndent);
  take(p.rightIndent, oldItem.rightIndent, newItem.rightIndent, para0.rightIndent);
  take(p.firstIndent, oldItem.firstIndent, newItem.firstIndent, para0.firstIndent);
  take(p.shading, oldItem.shading, newItem.shading, para0.shading);
  take(p.spaceBefore, oldItem.spaceBefore, newItem.spaceBefore, para0.spaceBefore);
  take(p.spaceAfter, oldItem.spaceAfter, newItem.spaceAfter, para0.spaceAfter);
  take(p.lineSpacing, oldItem.lineSpacing, newItem.lineSpacing, para0.lineSpacing);
  take(p.tabId, oldItem.tabId, newItem.tabId, para0.tabId);
  // The header and footer flags are neither cleared nor added by a style.
  p.flags = (p.flags & ~(oldItem.flags & ~kNotStyleFlags)) | (newItem.flags & ~kNotStyleFlags);
}

// Text colour goes back to 0, automatic; face and size are reset only when the paragraph style set
// them.
void ResetToDefaults(FontAttrs& f, const WrxStyle& paraStyle, const Defaults& d) {
  if (paraStyle.face[0] && SameFace(f.face, paraStyle.face)) CopyFace(f.face, d.face);
  if (paraStyle.pointSize && f.pointSize == paraStyle.pointSize) f.pointSize = d.pointSize;
  f.style &= ~paraStyle.style;
  if (f.textColor == paraStyle.textColor) f.textColor = 0;
  if (f.backColor == paraStyle.backColor) f.backColor = d.backColor;
}

}  // namespace wrxstyle
