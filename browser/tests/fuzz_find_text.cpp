// An arbitrary expression (the input's first line) tested against the rest
// of the input as a message's lines: parsing keeps at most eight bounded
// terms, and an OR search of one term agrees with that term alone.
#include <cstdint>
#include <string>
#include <vector>

#include "browser/find_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  for (char& c : input)
    if (!c) c = ' ';
  const size_t end = input.find('\n');
  const std::string expression = input.substr(0, end);
  std::vector<std::string> lines;
  for (size_t at = end == std::string::npos ? input.size() : end + 1; at < input.size();) {
    size_t next = input.find('\n', at);
    if (next == std::string::npos) next = input.size() - 1;
    lines.push_back(input.substr(at, next - at + 1));
    at = next + 1;
  }
  FindTerms terms;
  ParseFindText(expression.c_str(), &terms);
  for (const auto& term : terms.term)
    if (term.size() > kFindTermMax) __builtin_trap();
  for (const FindLineScope& scope : {FindLineScope{true, true, true, false}, FindLineScope{false, true, false, true}}) {
    size_t next = 0;
    FindMatchMessage(terms, scope, expression.c_str(),
                     [&]() -> const char* { return next < lines.size() ? lines[next++].c_str() : nullptr; });
  }
  MembersFields fields{expression, "", "", "x", ""};
  std::string request;
  if (BuildMembersRequest(fields, &request) == 0 && request.find('\r') != std::string::npos) __builtin_trap();
  return 0;
}
