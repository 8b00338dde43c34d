// The lines of a text file shown by a list window: where each row begins,
// and a row's text as it is drawn, copied or handed to the window's owner.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace listlines {

// Finds the row starts of a file fed to it block by block. CR LF and LF CR
// are one line end, any other CR or LF one each; a line end that follows
// another begins a blank row, and a last line without a line end is a row.
class RowScanner {
 public:
  // `base` is the file offset of data[0]; starts found are appended.
  void Feed(const char* data, size_t size, uint32_t base, std::vector<uint32_t>* starts);

 private:
  char pendingEnd_ = 0;  // a CR or LF that the next character may pair with
  bool afterEnd_ = true;  // the next character begins a row
};

// A row as drawn: the bytes from its start up to the line end or the end of
// `size`, at most 101 characters, with the terminal's two cursor sequences
// taken out and tabs expanded to the next multiple of 8 columns.
std::string DrawnText(const char* data, size_t size);

// A row's line up to its line end, at most `limit` characters.
std::string LineText(const char* data, size_t size, size_t limit);

}  // namespace listlines
