// The RTF reader's pictures and objects: the hex digits of a picture's or
// an object's data and what they become in the window.
#include "wrx/wrx_rtf_reader.h"
#include "core/text1252.h"
#include "wrx/wrx_dib.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace wrxrtfread {

// Handles object and picture words; returning false passes the word on. Picture state lives in the
// reader's fields, so only one picture is read at a time.
bool Reader::PictureWord(GroupState& g, Word word, const rtf::Token& t) {
  const int32_t p = t.param;
  switch (word) {
    // An object shows its result (a picture), which keeps its data.
    case W_IGNORED:
      // An object starts only from text. objectDepth_ is its group's stack size, and Read calls
      // EndObject when a group of that size closes.
      if (g.dest != GroupState::kText) return true;
      objectDepth_ = stack_.size();
      // objectHalf_ of -1 means no hex digit is waiting for its pair.
      objectKind_ = 0, objectPicture_ = 0, objectHalf_ = -1;
      objectData_.clear();
      return true;
    case W_OBJEMB:
    case W_OBJAUTLINK:
      // Only inside an object: 1 for embedded, 2 for auto-linked, later stored as the picture's
      // objectType. EndObject keeps the data only when this is set.
      if (objectDepth_) objectKind_ = word == W_OBJEMB ? 1 : 2;
      return true;
    // Object data outside an object is skipped, and Read also skips groups opened inside the data.
    case W_OBJDATA: g.dest = objectDepth_ ? GroupState::kObjData : GroupState::kSkip; return true;
    // Groups opened inside the result inherit this flag, so a \pict there is read.
    case W_RESULT: g.objectResult = true; return true;
    // A picture the window holds, named by its id (a block kept for undo
    // refers to its pictures so).
    case W_SUBPICTID:
      // The id must be a used picture font below both fontCount and WRX_MAXFONTS; any other value
      // is ignored.
      if (g.dest == GroupState::kText && p > 0 && p < w_->fontCount && p < WRX_MAXFONTS && w_->fonts[p].inUse &&
          (w_->fonts[p].style & wrxfmt::kPictureStyle)) {
        Paragraph& para = Current();
        para.text.push_back('_');
        para.ids.push_back(uint8_t(p));
      }
      return true;
    case W_PICT:
      // An object's picture is its result; another one ends the object.
      if (objectDepth_ && !g.objectResult) {
        g.dest = GroupState::kSkip;
        return true;
      }
      [[fallthrough]];
    case W_KQCONTROL:
      g.dest = GroupState::kPicture;
      pict_.clear();
      // Every picture starts from these defaults, so values from an earlier picture do not carry
      // over; map mode 8 holds until \wmetafile names one.
      pictW_ = pictH_ = pictAlign_ = pictNativeW_ = pictNativeH_ = 0;
      pictScaleX_ = pictScaleY_ = 100;
      pictMapMode_ = 8;
      pictKind_ = word == W_KQCONTROL ? kControlPicture : kMetafilePicture;
      // EndPicture runs only when the group of this depth closes, not when a group nested inside
      // it does.
      pictDepth_ = stack_.size();
      return true;
    case W_DIBITMAP: pictKind_ = kDibPicture; return true;
    case W_WMETAFILE:
      pictKind_ = kMetafilePicture;
      pictMapMode_ = p;
      return true;
    // Sizes are clamped to 0..655340, that is 32767 * 20.
    case W_PICW: pictNativeW_ = std::clamp(p, 0, 32767 * 20); return true;
    case W_PICH: pictNativeH_ = std::clamp(p, 0, 32767 * 20); return true;
    // The scale is a percentage: a non-positive value means 100, and at most 10000 is taken.
    case W_PICSCALEX: pictScaleX_ = p > 0 ? std::min(p, 10000) : 100; return true;
    case W_PICSCALEY: pictScaleY_ = p > 0 ? std::min(p, 10000) : 100; return true;
    case W_KQCTL: pictKind_ = kControlPicture; return true;
    case W_PICWGOAL: pictW_ = std::clamp(p, 0, 32767 * 20); return true;
    case W_PICHGOAL: pictH_ = std::clamp(p, 0, 32767 * 20); return true;
    case W_PICALIGN: pictAlign_ = std::clamp(p, 0, 2); return true;
    default: return false;
  }
}

// A character that is not a hex digit, such as a line break in the data, is ignored. Two digits
// make one byte, high digit first, so 4 then a gives 0x4A; a lone digit waits in objectHalf_
// across calls.
void Reader::ObjectDigit(uint8_t c) {
  const int v = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
  if (v < 0) return;
  if (objectHalf_ < 0) {
    objectHalf_ = v;
  } else {
    objectData_.push_back(uint8_t(objectHalf_ * 16 + v));
    objectHalf_ = -1;
  }
}

// Attaches the object's bytes to its result picture when EndPicture recorded one and the object's
// kind is known; otherwise the data is dropped. swap moves the bytes over without copying.
void Reader::EndObject() {
  objectDepth_ = 0;
  if (objectPicture_ > 0 && objectPicture_ < w_->fontCount && objectKind_ && w_->fonts[objectPicture_].pict) {
    WrxPictData& pict = *w_->fonts[objectPicture_].pict;
    pict.objectType = objectKind_;
    pict.object.swap(objectData_);
  }
  objectData_.clear();
  objectPicture_ = 0;
}

// Pairs digits the same way as ObjectDigit, into pict_, with halfByte_ holding a lone digit.
void Reader::PictureDigit(uint8_t c) {
  int v = c >= '0' && c <= '9'   ? c - '0'
          : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                 : -1;
  if (v < 0) return;
  if (halfByte_ < 0) {
    halfByte_ = v;
  } else {
    pict_.push_back(uint8_t(halfByte_ * 16 + v));
    halfByte_ = -1;
  }
}

void Reader::EndPicture() {
  // A digit left over from an odd count is dropped, so it cannot pair with the next picture's
  // first digit.
  halfByte_ = -1;
  // Without a known resolution, 96 dots per inch is used.
  const int32_t resX = w_->resX > 0 ? w_->resX : 96, resY = w_->resY > 0 ? w_->resY : 96;
  // The size it shows at: its goal, scaled as its source scaled it.
  const int32_t goalW = std::min(MulDiv(pictW_, pictScaleX_, 100), 32767 * 20);
  const int32_t goalH = std::min(MulDiv(pictH_, pictScaleY_, 100), 32767 * 20);
  // Twips become device units: a goal of 1440 at \picscalex50 gives 720 twips, which is 48 at 96
  // dpi.
  const int32_t width = MulDiv(goalW, resX, 1440), height = MulDiv(goalH, resY, 1440);
  int id = 0;
  // No data, or no goal size after scaling, places nothing.
  if (pict_.empty() || goalW <= 0 || goalH <= 0) {
    id = 0;
  } else if (pictKind_ == kControlPicture) {
    id = ControlFromRecord(goalW, goalH);
  } else if (pictKind_ == kDibPicture) {
    wrxdib::Dib dib;
    if (wrxdib::ParsePackedDib(pict_.data(), pict_.size(), dib) == wrxdib::kDibOk) {
      const int32_t w = dib.width, h = dib.height;
      id = PictureFromDib(w_, std::move(dib.info), std::move(dib.bits), w, h, pictAlign_, 0, "ReadRtfPicture");
      if (id > 0) {
        // The picture's size in points is its goal in twips divided by 20, and at least 1.
        w_->fonts[id].pict->width = std::max(1, goalW / 20);
        w_->fonts[id].pict->height = std::max(1, goalH / 20);
        SizePictureForScreen(w_, id);
      }
    }
  } else {
    // Its own size: drawing units of an isotropic metafile as given, else
    // 1/2500 inch; it names the space the metafile draws in.
    RECT native{0, 0, 0, 0};
    if (pictNativeW_ > 0 && pictNativeH_ > 0) {
      const bool iso = pictMapMode_ == 7;
      native.right = iso ? pictNativeW_ : MulDiv(pictNativeW_, resX, 2500);
      native.bottom = iso ? pictNativeH_ : MulDiv(pictNativeH_, resY, 2500);
    }
    id = PictureFromMetafileBits(w_, pict_.data(), pict_.size(), width, height, pictAlign_,
                                 native.right > 0 && native.bottom > 0 ? &native : nullptr, pictMapMode_ == 7 ? 3 : 1);
  }
  pict_.clear();
  // The unscaled goal and the scale are stored separately, not as their product.
  if (id > 0 && pictKind_ != kControlPicture && w_->fonts[id].pict) {
    WrxPictData& kept = *w_->fonts[id].pict;
    kept.goalW = pictW_, kept.goalH = pictH_;
    kept.scaleX = pictScaleX_, kept.scaleY = pictScaleY_;
  }
  // A picture read in an object's result becomes the object's picture, for EndObject.
  if (id > 0 && objectDepth_ && Top().objectResult) objectPicture_ = id;
  if (id > 0) {
    Paragraph& p = Current();
    // A '_' stands for the picture in the text, and its id is the picture's font id.
    p.text.push_back('_');
    p.ids.push_back(uint8_t(id));
  }
}

// A control picture's data is a record: a 60-byte class name, then a 4-byte style and a 4-byte
// control id, so 68 bytes at least.
int Reader::ControlFromRecord(int32_t width, int32_t height) {
  if (pict_.size() < 68) return 0;
  // The buffer is 61 bytes and zeroed, so the name ends with a NUL even when all 60 bytes are
  // used.
  char className[61] = "";
  memcpy(className, pict_.data(), 60);
  uint32_t style = 0, controlId = 0;
  memcpy(&style, pict_.data() + 60, 4);
  memcpy(&controlId, pict_.data() + 64, 4);
  bool known = false;
  // Only these four class names make a control, and only the low 16 bits of the id are passed on.
  for (const char* c : {"Edit", "Button", "ComboBox", "ListBox"}) known = known || SameText1252(className, c);
  if (!known) return 0;
  const int id = WrxInsertControl(w_->hwnd, className, style, width, height, pictAlign_, int(controlId & 0xFFFF), 0);
  // An id outside 1..WRX_MAXFONTS-1 counts as no control.
  return id > 0 && id < WRX_MAXFONTS ? id : 0;
}

}  // namespace wrxrtfread
