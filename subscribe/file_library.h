// The texts of a topic's file library: the .mod lines and their display and
// reader forms, the local listings, the names a transfer may use, the
// upload, library-list and resume texts. Portable.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The companion files of a topic, by kind.
enum FileListKind { kFileList = 0, kModList = 1, kFileDirectory = 2, kFileDir = 3 };
// ".fil", ".mod", ".fdr", ".dir"; empty for another kind.
const char* FileListExtension(int kind);
// The stem of a topic's files: the data directory and the topic's file base
// without its last ".". Empty for an empty base.
std::string TopicFileStem(const std::string& dataDir, const std::string& fileBase);

extern const char kLocalModTemplate[];
extern const char kServiceModTemplate[];

// A file's size in bytes, or -1 when it cannot be examined.
using FileSizeOf = std::function<int64_t(const std::string& name)>;

// What a list row shows for a .mod line.
std::string FormatFileListLine(const std::string& line, const FileSizeOf& sizeOf);
// The .fil a local topic's .mod gives its readers.
std::string FileListFromMod(const std::vector<std::string>& lines, const FileSizeOf& sizeOf);

// Replaces a .mod (or .fil) with these lines, each ended by "\n": through a
// new file beside it, so the old list stays whole until the new one is.
bool WriteFileListLines(const std::string& path, const std::vector<std::string>& lines,
                        const struct SafeWriteHooks& hooks);

// A .mod line parted for the edit dialog; type is the line's first
// character as the dialog picks it: 'c', 'f', '.', '|' or '#'.
struct ModLine {
  char type = 'f';
  std::string name;
  std::string comment;
};
ModLine ParseModLine(const std::string& line);
std::string BuildModLine(const ModLine& line);

// A local topic's listing of its files: the heading, then per file its
// name (left-aligned for the .fil, right-aligned for the .fdr) and size.
struct LocalFile {
  std::string name;
  int64_t size;
};
std::string LocalListing(const std::string& topic, const std::vector<LocalFile>& files, bool rightAligned);

// A file name that stays inside the directory it is joined to: not empty, no
// path separator, drive colon or "." and ".." alone.
bool IsPlainFileName(const std::string& name);
// A name the services take: at most 14 characters, no blank.
bool ServiceTakesFileName(const std::string& name);
// The name after the last "\\" (or "/").
std::string FileNameOfPath(const std::string& path);

// The file name a message suggests (SuggestFileName's text steps): from the
// buffer, else the "Filename" field, else the subject, else the first line.
std::string SuggestedFileName(const std::string& buffer, const std::string& filenameField,
                              const std::string& subject, const std::string& firstLine);

// The first text line of a message body: past a leading block of header
// fields ("Name: value" lines ended by an empty line), the first line.
std::string MessageFirstLine(const std::string& body);

// What a file finder's result message names: the forum and library
// ("forum/L3") and the file. Empty when the message names no file.
struct FinderFile {
  std::string library;
  std::string file;
};
FinderFile ParseFinderMessage(const std::string& body);

// One upload notice block of <user8>.ed.
std::string UploadNotice(const std::string& folder, const std::string& fileName, int64_t size);

// The "Upload file" action of a Dravenet upload (its header and body).
struct DvnUpload {
  std::string user, library, path, keywords, title, description;
  int type = 1;
};
std::string DvnUploadAction(const DvnUpload& upload);
// The library an upload names: the chosen library's forum part and the
// section row with blanks as "_".
std::string UploadLibraryName(const std::string& chosenLibrary, const std::string& sectionRow);

// The "Refresh Library List" action of a library search.
struct LibrarySearch {
  std::string user, forum, sections, fileName, uploader, ageStamp, accesses, keywords, title, description;
  std::string collect = "y", replace = "n";
};
std::string LibrarySearchAction(const LibrarySearch& search);
// The age argument: the local time `days` days before now as
// "yymmddhhmm:", empty unless days is a number above 0.
std::string LibraryAgeStamp(const std::string& days, time_t now);
// The accesses argument: "12:" for 12, empty for "0" or nothing.
std::string LibraryAccessesArg(const std::string& accesses);
// Days since the oldest of the libraries' "Last Updated" stamps, counting
// today as 1; 0 when none is readable or all lie ahead.
long LibraryAge(const std::vector<std::string>& stamps, const struct tm& today);

// The resume file stems tried for a user name: the name itself up to 8
// characters, else its first 8 and those with the 8th as "0".."8".
std::vector<std::string> ResumeStems(const std::string& name);
// A stem that a file name can hold: path and reserved characters as "_".
std::string SafeResumeStem(const std::string& stem);
// The name a resume file is listed under.
std::string ResumeListName(const std::string& fileName, const std::string& firstLine);
// Whose resume a message's originator is: in a mail folder the user part of
// the bare "From" address (no service prefix, cut at "@"), else the author
// less a leading "!".
std::string ResumeAuthor(bool mailFolder, const std::string& bareFrom, const std::string& author);
// The first line's name: cut at a blank, CR or LF.
std::string FirstWord(const std::string& line);
