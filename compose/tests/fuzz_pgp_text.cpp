// Arbitrary lines through the key list and the report: ids are 8 characters,
// the report stays under its limit, quoting keeps every character.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "compose/pgp_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  PgpKeyListReader reader;
  for (const std::string& line : lines) {
    std::string id, user;
    if (reader.Line(line, &id, &user) && id.size() != 8) std::abort();
  }
  if (CollectPgpReport(lines, "bad phrase").size() >= 4095) std::abort();
  if (QuotePgpArgument(text).size() < text.size() + 2) std::abort();
  std::string zero = text.substr(0, text.find('\0'));
  (void)PgpHelpVersion(zero.c_str());
  (void)CleanPgpLine(zero.c_str());
  return 0;
}
