// Tip of the day: choosing a line of tips.txt and turning it into the text
// the tip window shows. Portable.
#pragma once
#include <string>
#include <vector>

// The file's lines, each without its line end and cut to 1023 characters.
std::vector<std::string> SplitTipLines(const std::string& fileText);

// Draws the next tip's line number, again while it is the line shown last
// (when there are two lines or more); an empty line drawn gives the first
// line, number 0. -1 when the file has no lines. `random` gives the C
// library's kind of numbers (0 and up).
int ChooseTipLine(const std::vector<std::string>& lines, int last, int (*random)());

// The line as the window shows it: each "\n" pair becomes a line break, the
// bytes LF CR.
std::string TipDisplayText(const std::string& line);
