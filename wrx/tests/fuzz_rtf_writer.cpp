// Documents made from any bytes go through the RTF writer: its output always
// closes every group, keeps lines within 2048 characters, and a line break
// never cuts a token (the reader sees the same words with the breaks taken
// out).
#include "wrx/rtf_tokenizer.h"
#include "wrx/rtf_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each token becomes one string: a control token is its word followed by its parameter, and any
// other kind is its byte. If a line break split a word from its digits, the two lists would
// differ. An error token aborts, so any writer output the reader refuses shows up as a crash. The
// tokenizer's depth at the end goes back through depth.
std::vector<std::string> Tokens(const std::string& rtf, int* depth) {
  rtf::Tokenizer t(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
  std::vector<std::string> out;
  for (rtf::Token k = t.Next(); k.kind != rtf::TokenKind::kEnd; k = t.Next()) {
    if (k.kind == rtf::TokenKind::kError) abort();
    out.push_back(k.kind == rtf::TokenKind::kControl ? k.word + std::to_string(k.param) : std::string(1, char(k.byte)));
  }
  *depth = t.depth();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first four bytes pick the font count, point size, paragraph flags, indent and tab stop, so
  // shorter inputs are skipped.
  if (size < 4) return 0;
  wrxrtf::Document d;
  // The count is one to four fonts; data[0] = 6 gives 1 + 6 % 4 = 3.
  const int fonts = 1 + data[0] % 4;
  for (int k = 0; k < fonts; ++k) {
    wrxrtf::Font f;
    f.inUse = true, f.face = k % 2 ? "Arial" : "Times New Roman", f.pointSize = 8 + data[1] % 20;
    // The mask keeps the style inside 0x37F; a byte 0x85 gives 0x18F & 0x37F = 0x10F.
    f.style = uint32_t(data[k % size]) * 3 & 0x37F;
    f.text = uint32_t(data[(k + 2) % size]) << 8;
    d.fonts.push_back(f);
  }
  // Record 0 stays all default, and the copy pushed next carries flags from data[2..3] and tabId
  // 1, which is tabs[1], the stop set below.
  wrxfmt::WrxParaRecord p{};
  d.paras.push_back(p);
  p.flags = data[2] | (data[3] << 8), p.leftIndent = data[1] * 10, p.tabId = 1;
  d.paras.push_back(p);
  wrxpara::WrxTab t{};
  wrxpara::SetStop(t, data[3] * 20, data[2] % 4, data[1] % 3);
  // Tab set 0 is empty, so tabId 1 selects the one with a stop.
  d.tabs.push_back(wrxpara::WrxTab{});
  d.tabs.push_back(t);
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> ids;
  std::string cur;
  std::vector<uint8_t> curIds;
  // Text starts at byte 4. A byte 21 (0x15, the paragraph end in the writer tests) or reaching
  // 3001 characters ends a line, so long lines that must be broken occur.
  for (size_t k = 4; k < size; ++k) {
    cur.push_back(char(data[k]));
    // Each character's font id is reduced modulo the font count so it always indexes d.fonts.
    curIds.push_back(uint8_t(data[k] % fonts));
    if (data[k] == 21 || cur.size() > 3000) {
      texts.push_back(cur), ids.push_back(curIds);
      cur.clear(), curIds.clear();
    }
  }
  // The last piece is added even when empty, so there is always at least one line.
  texts.push_back(cur), ids.push_back(curIds);
  // A positioned frame, a text box, a rectangle and a line.
  d.frames.resize(5);
  for (int k = 1; k < 5; ++k) {
    wrxrtf::FrameBox& f = d.frames[size_t(k)];
    f.object = k - 1;
    f.width = data[k % size] * 10, f.height = data[(k + 1) % size] * 10;
    f.direction = data[1] % 4, f.outline = data[2] % 3, f.yBase = data[3] % 3;
  }
  for (size_t k = 0; k < texts.size(); ++k) {
    wrxrtf::Line l;
    // Line holds raw pointers into texts and ids, which are not resized after this loop. Lines
    // alternate between paragraph records 0 and 1.
    l.text = texts[k].data(), l.length = int32_t(texts[k].size()), l.ids = ids[k].data(), l.para = int32_t(k % 2);
    // Every value from 0 to 4 indexes d.frames.
    l.frame = int32_t(data[(k * 7 + 1) % size] % 5);
    d.lines.push_back(l);
  }
  d.wordWrap = data[0] & 1;
  const std::string rtf = wrxrtf::Write(d);
  size_t start = 0;
  // Every output line, the last included, must end in CRLF. A missing final CRLF (npos) aborts, as
  // does any line longer than 2048.
  while (start < rtf.size()) {
    const size_t end = rtf.find("\r\n", start);
    if (end == std::string::npos || end - start > 2048) abort();
    start = end + 2;
  }
  std::string stripped;
  for (char c : rtf)
    if (c != '\r' && c != '\n') stripped.push_back(c);
  int depthA = 0, depthB = 0;
  // Equal token lists mean every break fell between tokens. A final depth of 0 means every group
  // was closed.
  if (Tokens(rtf, &depthA) != Tokens(stripped, &depthB) || depthA != 0) abort();
  return 0;
}
