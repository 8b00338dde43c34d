// The host directory as our engine reads it: whole files, their lines, the
// message files of a folder, names compared without case. Shared by the
// engine's ordinary reply and its catch-up.
#pragma once
#include <string>
#include <vector>

namespace enginehost {

// The file's bytes; *ok (when given) says whether it could be opened.
std::string ReadFile(const std::string& path, bool* ok = nullptr);

// The lines of text, without their CR LF or LF.
std::vector<std::string> SplitLines(const std::string& text);

std::string Lower(std::string text);

// The names of the folder's message files (*.txt), in order; the folder ends
// with a backslash.
std::vector<std::string> FolderFiles(const std::string& folder);

}  // namespace enginehost
