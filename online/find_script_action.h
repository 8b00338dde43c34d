// Whether an action file already holds a script entry: the test that keeps a
// job or a list request from being queued twice. Portable.
#pragma once
#include <string_view>

// True when a header line of the text (";-;" or ";#;", read up to 1024
// characters) holds "script:\t<title>", "#:\t<arg1>" (or the same with "_"
// as blanks) and "#:\t<arg2>", all without regard to case; an empty argument
// matches any line.
bool ActionTextHasScript(std::string_view text, const char* title, const char* arg1, const char* arg2);
// The same for a file; false when it cannot be read.
bool ActionFileHasScript(const char* path, const char* title, const char* arg1, const char* arg2);
