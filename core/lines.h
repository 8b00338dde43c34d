// Cutting text into its lines. Portable.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The lines of text, each without its line feed and a carriage return before
// it; a last line without a line feed counts, an empty text has no lines.
// The views point into text.
std::vector<std::string_view> SplitLines(std::string_view text);

// The text with each line end (CR LF, CR or LF) written as CR LF, as Windows
// edit controls and the clipboard take lines.
std::string CrLfLines(std::string_view text);
