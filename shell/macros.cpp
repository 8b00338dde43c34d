#include "shell/macros.h"

namespace {

constexpr size_t kHeadSize = 4;
constexpr size_t kRecordSize = 20;
constexpr size_t kOldRecordSize = 10;
constexpr uint32_t kFirstKeyMessage = 256;  // WM_KEYFIRST
constexpr uint32_t kLastKeyMessage = 264;   // WM_KEYLAST

uint32_t Read16(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

uint32_t Read32(const std::string& bytes, size_t at) { return Read16(bytes, at) | Read16(bytes, at + 2) << 16; }

void Put16(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xff));
  out->push_back(static_cast<char>(value >> 8 & 0xff));
}

void Put32(std::string* out, uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

bool IsFormBytes(unsigned char first, unsigned char second) {
  return (first == 4 && second == 0) || (first == 3 && (second == 0 || second == 255));
}

}  // namespace

MacroFile ParseMacroFile(const std::string& bytes, bool nt) {
  MacroFile file;
  unsigned char first = bytes.size() > 0 ? static_cast<unsigned char>(bytes[0]) : 0;
  unsigned char second = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
  if (bytes.size() < 2 || !IsFormBytes(first, second)) {
    file.kind = MacroFileKind::Text;
    size_t end = bytes.find_first_of("\r\n");
    file.link = bytes.substr(0, end == std::string::npos ? bytes.size() : end);
    if (file.link.size() > MACRO_LINK_MAX) file.link.resize(MACRO_LINK_MAX);
    return file;
  }
  size_t recordSize = 0;
  if (nt ? (first == 4 && second == 0) : (first == 3 && second == 255))
    recordSize = kRecordSize;
  else if (!nt && first == 3 && second == 0)
    recordSize = kOldRecordSize;
  if (!recordSize) {
    file.kind = MacroFileKind::OtherVersion;
    return file;
  }
  if (bytes.size() < kHeadSize) return file;
  size_t count = Read16(bytes, 2);
  // A count past the table, or records past the file's end, load nothing.
  if (count > MACRO_MAX_EVENTS || bytes.size() - kHeadSize < count * recordSize) return file;
  file.events.resize(count);
  for (size_t i = 0; i < count; ++i) {
    size_t at = kHeadSize + i * recordSize;
    MacroEvent& event = file.events[i];
    if (recordSize == kRecordSize) {
      event.message = Read32(bytes, at);
      event.paramL = Read32(bytes, at + 4);
      event.paramH = Read32(bytes, at + 8);
      event.time = Read32(bytes, at + 12);
      event.window = Read32(bytes, at + 16);
    } else {
      event.message = Read16(bytes, at);
      event.paramL = Read16(bytes, at + 2);
      event.paramH = Read16(bytes, at + 4);
      event.time = Read32(bytes, at + 6);
    }
  }
  file.kind = MacroFileKind::Events;
  return file;
}

std::string SerializeMacroFile(const std::vector<MacroEvent>& events, bool nt) {
  std::string out;
  if (events.empty() || events.size() > MACRO_MAX_EVENTS) return out;
  out.push_back(static_cast<char>(nt ? 4 : 3));
  out.push_back(static_cast<char>(nt ? 0 : 255));
  Put16(&out, static_cast<uint32_t>(events.size()));
  for (const MacroEvent& event : events) {
    Put32(&out, event.message);
    Put32(&out, event.paramL);
    Put32(&out, event.paramH);
    Put32(&out, event.time);
    Put32(&out, event.window);
  }
  return out;
}

bool IsRecordedMacroEvent(const MacroEvent& event) {
  if (event.message < kFirstKeyMessage || event.message > kLastKeyMessage) return false;
  return (event.paramL & 0xff) != MACRO_RECORD_KEY && event.paramH != MACRO_RECORD_KEY;
}
