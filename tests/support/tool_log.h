// The calls the stand-in add-on tool wrote down: one block a call, its raw
// command line and the words the C runtime split it into.
#pragma once
#include <string>
#include <vector>

namespace testfs {

struct ToolCall {
  std::string line;
  std::vector<std::string> words;
};

// The whole calls in the log; a block still being written is left out.
std::vector<ToolCall> ReadToolCalls(const std::string& logPath);

}  // namespace testfs
