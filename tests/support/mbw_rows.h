// The MessageBase window's rows as the program lists a data directory's
// folders, for the tests that drive the whole program and must know where a
// folder's row stands. Windows only; link frame_script (which brings the
// program's libraries).
#pragma once
#include <string>
#include <vector>

namespace testdemo {

// From the folder list of data (ending with a separator) in the program's
// order, lower case: a service row, a conference row, then the topic rows
// (empty for the first two). Empty when the list cannot be read.
std::vector<std::string> MessageBaseRows(const std::string& data);

}  // namespace testdemo
