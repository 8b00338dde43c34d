/*
 * Parses the log into calls. A "line: " line starts a fresh call, a "word " line adds the text
 * after its ": ", and "end" completes the call.
 */
#include "tests/support/tool_log.h"

#include "tests/support/files.h"

namespace testfs {

std::vector<ToolCall> ReadToolCalls(const std::string& logPath) {
  std::vector<ToolCall> calls;
  std::string text = ReadWholeFile(logPath);
  size_t at = 0;
  ToolCall call;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without its newline is dropped, so a half-written block never reaches end.
    if (end == std::string::npos) break;
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("line: ", 0) == 0) {
      call = ToolCall();
      call.line = line.substr(6);
    } else if (line.rfind("word ", 0) == 0) {
      call.words.push_back(line.substr(line.find(": ") + 2));
    } else if (line == "end") {
      calls.push_back(call);
    }
  }
  return calls;
}

}  // namespace testfs
