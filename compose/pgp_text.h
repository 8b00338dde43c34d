// The text side of running the outside encryption program: its version, the
// report it writes, its key list, and the arguments handed to it.
#pragma once

#include <string>
#include <vector>

// The line up to its first CR or LF, BEL characters as blanks, then CR LF.
std::string CleanPgpLine(const char* line);

// The version the help file's first line names after " PGP " ("2.6.3" is
// 20603); 0 when it names none.
long PgpHelpVersion(const char* firstLine);

// What the program's report holds that the user must see: the "Error:" and
// "WARNING:" paragraphs (time-zone warnings left out), and badPhraseText for
// a line saying the secret key is unavailable; each line ends with LF and
// the whole stays under 4095 characters.
std::string CollectPgpReport(const std::vector<std::string>& lines, const char* badPhraseText);
// Whether a collected report holds an error rather than only warnings.
bool PgpReportFailed(const std::string& collected);

// One line of the key list: the column header starts the keys; after it, a
// key line gives its 8-character id and its user id. Short lines give
// nothing.
struct PgpKeyListReader {
  bool afterHeader = false;
  bool Line(const std::string& line, std::string* keyId, std::string* userId);
};

// One argument as the command-line parser of the started program reads it
// back whole: in double quotes, quotes and the backslashes before them
// escaped.
std::string QuotePgpArgument(const std::string& text);
