/*
 * Turns file-list lines of the form "c|name|description", "||text", ".||text" and "#||text" into
 * display text and back, and builds the text of upload and library-search actions: a header line
 * of tab-separated fields, then the same fields as escaped block lines. It also derives file
 * names, resume stems and first lines from message text, and writes list files through
 * WriteFileSafely. The functions keep no shared state, so any can be called alone. Printf, OneLine
 * and SplitFileLine are the common helpers that the formatting and action builders rely on.
 */
#include "subscribe/file_library.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/folder_names.h"
#include "core/lines.h"
#include "core/safe_write.h"
#include "core/text1252.h"
#include "online/action_file.h"
#include "online/schedule.h"

namespace {
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 512-byte stack buffer first. When vsnprintf reports a length of n >= 512, it
// formats again into a string of n + 1 characters and then trims the terminator; for example, a
// 600-character result is resized to 601 and then to 600. A negative n from an encoding error
// gives an empty string.
std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char small[512];
  va_list again;
  // The second pass needs its own copy, because the first vsnprintf consumes args and reusing it
  // would be undefined.
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(again);
    return out;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(&out[0], out.size(), format, again);
    out.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return out;
}

// The text after the first `skip` characters, or nothing.
std::string After(const std::string& line, size_t skip) { return line.size() > skip ? line.substr(skip) : ""; }

// A one-line field: line breaks and tabs would split the action.
std::string OneLine(std::string text) {
  // Keeps the length unchanged: each CR, LF and tab becomes one space.
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return text;
}

// "c|name|description": the name and the description.
void SplitFileLine(const std::string& line, std::string* name, std::string* description) {
  // The name runs between the first and second '|', and the description is everything after the
  // second. With one '|' the name runs to the end of the line; with none, both are empty. For
  // example, "f|a.zip|Tool|x" gives "a.zip" and "Tool|x".
  const size_t first = line.find('|');
  const size_t second = first == std::string::npos ? std::string::npos : line.find('|', first + 1);
  *name = first == std::string::npos ? "" : line.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                                                : second - first - 1);
  *description = second == std::string::npos ? "" : line.substr(second + 1);
}

// An empty line is never a file line.
bool IsFileLine(const std::string& line) { return !line.empty() && (line[0] == 'c' || line[0] == 'f'); }

void AppendBlockLine(std::string* out, const std::string& line) {
  *out += EscapeBlockLine(line.data(), line.size());
  *out += "\n";
}

// A description's lines, each of at most 80 characters (longer lines are
// wrapped at their last blank, or cut when they have none).
std::vector<std::string> DescriptionLines(const std::string& text) {
  // Empty text gives no lines: the loop pushes one empty line, which the final pop removes.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Only a CR directly before the LF is dropped; any other CR becomes a blank below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line)
      if (c == '\t' || c == '\r') c = ' ';
    while (line.size() > 80) {
      // A 100-character line with its last blank within the first 80 characters at index 70 yields
      // characters 0 to 69, and the next line starts at 71. With no blank there, or only one at
      // index 0, the cut is a hard one at 80.
      size_t cut = line.rfind(' ', 80);
      if (cut == std::string::npos || cut == 0) cut = 80;
      lines.push_back(line.substr(0, cut));
      // The blank at a soft cut is dropped, but the character at a hard cut stays for the next
      // line.
      line = line.substr(cut < line.size() && line[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  // Only one trailing empty line is removed, the one that a final newline produces.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}
}  // namespace

// An unknown kind gives an empty extension.
const char* FileListExtension(int kind) {
  switch (kind) {
    case kFileList: return ".fil";
    case kModList: return ".mod";
    case kFileDirectory: return ".fdr";
    case kFileDir: return ".dir";
    default: return "";
  }
}

// The data directory is prefixed as it is, with no separator added. A dot before the last
// separator belongs to a directory and is kept: "sub.x/topic" stays whole, while "topic.fil"
// becomes "topic". A base that is only an extension, such as ".fil", gives an empty result.
std::string TopicFileStem(const std::string& dataDir, const std::string& fileBase) {
  if (fileBase.empty()) return "";
  const size_t dot = fileBase.rfind('.');
  const size_t separator = fileBase.find_last_of("\\/");
  const std::string base =
      dot == std::string::npos || (separator != std::string::npos && dot < separator) ? fileBase : fileBase.substr(0, dot);
  if (base.empty()) return "";
  return dataDir + base;
}

// A new list's starting lines, written in the mod-line syntax that FormatFileListLine and
// ParseModLine read.
const char kLocalModTemplate[] =
    "#|| Consult your manual for details of how to set up flists.\n"
    "||\n"
    "||Filename        Size     Description\n"
    "||=============== ======== ==================================================\n"
    "||\n";

const char kServiceModTemplate[] =
    "#|| Consult your manual for details of how to set up flists.\n"
    "#|| Have you joined the Moderators topic yet?\n"
    "||\n"
    "||Filename        Size     Description\n"
    "||=============== ======== ==================================================\n"
    "||\n"
    "f|pk361.exe|The File Packer/Unpacker for unarcing all .ARC files\n"
    "f|pkz110.exe|The File Packer/Unpacker for unzipping all .ZIP files\n"
    "||\n";

// Names are padded or cut to 15 characters. The size is looked up only for plain names and only
// when sizeOf is set, and a negative size prints "n/a". For example, "f|a.zip|Tool" with size 1234
// gives "a.zip", padded to 15, then "    1234 Tool".
std::string FormatFileListLine(const std::string& line, const FileSizeOf& sizeOf) {
  if (line.empty()) return line;
  switch (line[0]) {
    case '#': return "NOTE: " + After(line, 3);
    case '.': return std::string(25, ' ') + After(line, 3);
    case '|': return After(line, 2);
    case 'c':
    case 'f': {
      std::string name, description;
      SplitFileLine(line, &name, &description);
      const int64_t size = IsPlainFileName(name) && sizeOf ? sizeOf(name) : -1;
      if (size < 0) return Printf("%-15.15s      n/a %s", name.c_str(), description.c_str());
      return Printf("%-15.15s %8lld %s", name.c_str(), static_cast<long long>(size), description.c_str());
    }
    default: return line;
  }
}

// Unlike FormatFileListLine, this drops '#' lines, lines with other leading characters and files
// whose size is unknown, and it indents '.' lines by 26 blanks rather than 25.
std::string FileListFromMod(const std::vector<std::string>& lines, const FileSizeOf& sizeOf) {
  std::string out;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (line[0] == '|') {
      out += After(line, 2) + "\n";
    } else if (line[0] == '.') {
      out += std::string(26, ' ') + After(line, 3) + "\n";
    } else if (IsFileLine(line)) {
      std::string name, description;
      SplitFileLine(line, &name, &description);
      const int64_t size = IsPlainFileName(name) && sizeOf ? sizeOf(name) : -1;
      if (size >= 0)
        out += Printf("%-15.15s %8lld %s\n", name.c_str(), static_cast<long long>(size), description.c_str());
    }
  }
  return out;
}

ModLine ParseModLine(const std::string& line) {
  ModLine mod;
  const char first = line.empty() ? 0 : line[0];
  // Any other first character, including none, is read as a file line, so "hello" gives type 'f'
  // with an empty name and comment.
  mod.type = first == '|' || first == '.' || first == '#' || first == 'c' ? first : 'f';
  if (mod.type == 'c' || mod.type == 'f') {
    SplitFileLine(line, &mod.name, &mod.comment);
  } else {
    // Skips the type character and every '|' after it: "#||note" gives "note", and "||x" gives
    // "x".
    size_t at = line.empty() ? 0 : 1;
    while (at < line.size() && line[at] == '|') ++at;
    mod.comment = line.substr(at);
  }
  return mod;
}

// Flattens the fields to one line so that the list keeps one entry per line.
std::string BuildModLine(const ModLine& line) {
  const std::string comment = OneLine(line.comment);
  switch (line.type) {
    case 'c':
    case 'f': {
      std::string name = OneLine(line.name);
      for (char& c : name)
        if (c == '|') c = '_';
      return std::string(1, line.type) + "|" + name + "|" + comment;
    }
    case '.': return ".||" + comment;
    case '#': return "#||" + comment;
    default: return "||" + comment;
  }
}

std::string LocalListing(const std::string& topic, const std::vector<LocalFile>& files, bool rightAligned) {
  std::string out = "Local File Directory '" + topic + "'\n\n";
  for (const LocalFile& file : files) {
    // Skips names starting with '.', which covers "." and "..". Names are cut to 12 characters.
    if (file.name.empty() || file.name[0] == '.') continue;
    out += Printf(rightAligned ? "%12.12s  %lld\n" : "%-12.12s  %lld\n", file.name.c_str(),
                  static_cast<long long>(file.size));
  }
  return out;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The check for characters below a blank must come first, because strchr also matches a zero
  // character against the string's terminator.
  for (const char c : name)
    if (static_cast<unsigned char>(c) < ' ' || std::strchr("\\/:*?\"<>|", c)) return false;
  return true;
}

bool ServiceTakesFileName(const std::string& name) {
  // Allows at most 14 characters and no blank.
  return !name.empty() && name.size() <= 14 && name.find(' ') == std::string::npos;
}

std::string FileNameOfPath(const std::string& path) {
  const size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string SuggestedFileName(const std::string& buffer, const std::string& filenameField,
                              const std::string& subject, const std::string& firstLine) {
  // The sources are tried in order: the buffer, then the filename field, then the subject. If the
  // chosen text has at most one character, the first line is used.
  std::string text = buffer;
  if (text.empty()) {
    text = !filenameField.empty() ? filenameField : subject;
    if (text.size() <= 1) text = firstLine;
  }
  size_t at = 0;
  static const char* const kPhrases[] = {"You have binmail", "File name", "Filename", "Binmail", "Title"};
  // The first phrase that matches, ignoring case, is skipped along with any colons and blanks
  // after it, so "Filename: report.txt more" gives "report.txt".
  for (const char* phrase : kPhrases)
    if (StartsWithNoCase(text, phrase)) {
      at = std::strlen(phrase);
      break;
    }
  while (at < text.size() && (text[at] == ':' || text[at] == ' ')) ++at;
  std::string name = text.substr(at);
  name = name.substr(0, name.find_first_of(" \r\n"));
  // A name without a dot is replaced by the alphanumeric word around the first line's first dot.
  // For example, "see data.zip now" has its dot at 8, the start moves back to 4, and the result is
  // "data.zip".
  if (name.find('.') == std::string::npos) {
    const size_t dot = firstLine.find('.');
    if (dot != std::string::npos) {
      size_t start = dot;
      while (start > 0 && IsAlnum1252(static_cast<unsigned char>(firstLine[start - 1]))) --start;
      std::string word = firstLine.substr(start);
      name = word.substr(0, word.find_first_of(" \r\n"));
    }
  }
  // Only one trailing dot is removed.
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

std::string UploadNotice(const std::string& folder, const std::string& fileName, int64_t size) {
  return "Upload Notification - " + OneLine(folder) + "\nFilename: " + OneLine(fileName) +
         "\nFile size: " + std::to_string(size) + "\nTopic: " + OneLine(folder) + "\n";
}

std::string DvnUploadAction(const DvnUpload& u) {
  const std::string user = OneLine(u.user), library = OneLine(u.library), path = OneLine(u.path),
                    keywords = OneLine(u.keywords), title = OneLine(u.title);
  // Each field is flattened by OneLine, so the header stays one line. The fields appear again
  // below as block lines, in the same order.
  std::string out = ";-; id:\t" + user + " type:\tscript script:\tUpload file priority:\t50 #:\t" + library +
                    " #:\t" + path + " #:\t" + std::to_string(u.type) + " #:\t" + keywords + " #:\t" + title + "\n";
  out += "6UploadFile\n";
  for (const std::string* field : {&library, &path}) AppendBlockLine(&out, *field);
  AppendBlockLine(&out, std::to_string(u.type));
  for (const std::string* field : {&keywords, &title}) AppendBlockLine(&out, *field);
  // The description is not flattened. It is split into lines of at most 80 characters, each
  // escaped on its own.
  for (const std::string& line : DescriptionLines(u.description)) AppendBlockLine(&out, line);
  out += "\n/EXIT\n";
  return out;
}

std::string UploadLibraryName(const std::string& chosenLibrary, const std::string& sectionRow) {
  std::string library = chosenLibrary;
  const size_t colon = library.find(':');
  // A prefix up to ':' is dropped only when the colon comes before the first '/', or when there is
  // no '/'. Then "srv:forum/old" with the row "New Files" gives "forum/New_Files".
  if (colon != std::string::npos && colon < library.find('/')) library = library.substr(colon + 1);
  const size_t slash = library.find('/');
  // With no '/', only the row is returned.
  std::string out = slash == std::string::npos ? "" : library.substr(0, slash + 1);
  std::string row = OneLine(sectionRow);
  for (char& c : row)
    if (c == ' ') c = '_';
  return out + row;
}

std::string LibrarySearchAction(const LibrarySearch& s) {
  const std::vector<std::string> values = {OneLine(s.sections), OneLine(s.fileName), OneLine(s.uploader),
                                           OneLine(s.ageStamp), OneLine(s.accesses), OneLine(s.keywords),
                                           OneLine(s.title),    OneLine(s.description), OneLine(s.collect),
                                           OneLine(s.replace)};
  const std::string forum = OneLine(s.forum);
  // After the forum, the header holds an empty slot and then the ten values. The body repeats the
  // forum, a blank line and the values in the same order.
  std::string out = ";-; id:\t" + OneLine(s.user) +
                    " type:\tscript script:\tRefresh Library List priority:\t40 #:\t" + forum + " #:\t";
  for (const std::string& value : values) out += " #:\t" + value;
  out += "\nNewSearchLibrary\n";
  AppendBlockLine(&out, forum);
  out += "\n";
  for (const std::string& value : values) AppendBlockLine(&out, value);
  return out;
}

std::string LibraryAgeStamp(const std::string& days, time_t now) {
  // Non-numeric or non-positive day counts give an empty stamp. For "7", the time goes back 7 ×
  // 86400 = 604800 seconds before it is formatted as two-digit year, month, day, hour and minute,
  // then ':'.
  const long count = std::strtol(days.c_str(), nullptr, 10);
  if (count <= 0) return "";
  const time_t then = now - static_cast<time_t>(count) * 86400;
  struct tm local = {};
#ifdef _WIN32
  if (localtime_s(&local, &then) != 0) return "";
#else
  if (!localtime_r(&then, &local)) return "";
#endif
  return Printf("%02d%02d%02d%02d%02d:", local.tm_year % 100, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min);
}

std::string LibraryAccessesArg(const std::string& accesses) {
  if (accesses.empty()) return "";
  const unsigned long n = std::strtoul(accesses.c_str(), nullptr, 10);
  // Zero, including unparsable text, gives an empty argument; any other count gives "N:".
  return n == 0 ? "" : std::to_string(n) + ":";
}

long LibraryAge(const std::vector<std::string>& stamps, const struct tm& today) {
  JobDate now;
  now.year = today.tm_year + 1900;
  now.month = today.tm_mon;
  now.mday = today.tm_mday;
  now.yday = today.tm_yday;
  now.wday = today.tm_wday;
  const long todayNumber = DayNumbersOf(now).day;
  // Gives the number of days, counted inclusively, from the oldest stamp to today: a stamp from
  // today gives 1 and one from yesterday gives 2. Unparsable stamps and future stamps are skipped,
  // and with none left the result is 0.
  long age = 0;
  for (const std::string& stamp : stamps) {
    JobDate date;
    if (!ParseJobStamp(stamp, &date)) continue;
    const long day = DayNumbersOf(date).day;
    if (day > todayNumber) continue;
    if (todayNumber - day + 1 > age) age = todayNumber - day + 1;
  }
  return age;
}

std::vector<std::string> ResumeStems(const std::string& name) {
  if (name.empty()) return {};
  // Names of up to 8 characters come back alone. Longer names give ten stems: the first 8
  // characters, then those characters with the eighth replaced by each digit from '0' to '8'. For
  // example, "longfilename" gives "longfile" and "longfil0" to "longfil8".
  if (name.size() <= 8) return {name};
  const std::string stem = name.substr(0, 8);
  std::vector<std::string> stems = {stem};
  for (char digit = '0'; digit <= '8'; ++digit) stems.push_back(stem.substr(0, 7) + digit);
  return stems;
}

std::string SafeResumeStem(const std::string& stem) {
  std::string out = stem;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < ' ' || std::strchr("\\/:*?\"<>|.", c)) c = '_';
  return out;
}

std::string FirstWord(const std::string& line) { return line.substr(0, line.find_first_of(" \r\n")); }

std::string ResumeListName(const std::string& fileName, const std::string& firstLine) {
  const std::string stem = fileName.substr(0, fileName.find('.'));
  std::string name = stem;
  // Only file names longer than 11 characters take the first word of the first line, unless that
  // line starts with "No ", ignoring case.
  if (fileName.size() > 11) {
    const std::string word = FirstWord(firstLine);
    if (!word.empty() && !StartsWithNoCase(firstLine, "No ")) name = word;
  }
  std::string lower = LowerText1252(name);
  // FixNameCase works on a zero-ended buffer, and the result is read back up to its first zero.
  std::vector<char> buffer(lower.begin(), lower.end());
  buffer.push_back(0);
  FixNameCase(buffer.data());
  return buffer.data();
}

bool WriteFileListLines(const std::string& path, const std::vector<std::string>& lines, const SafeWriteHooks& hooks) {
  return WriteFileSafely(
      path.c_str(),
      [&lines](FILE* out) {
        for (const std::string& line : lines)
          if (std::fwrite(line.data(), 1, line.size(), out) != line.size() || std::fputc('\n', out) == EOF) return false;
        return true;
      },
      hooks);
}

namespace {
std::vector<std::string> BodyLines(const std::string& body) {
  std::vector<std::string> lines;
  // Copies each view from SplitLines into a string the vector owns.
  for (std::string_view line : SplitLines(body)) lines.emplace_back(line);
  return lines;
}

bool IsFieldLine(const std::string& line) {
  const size_t colon = line.find(':');
  // A field line looks like "From: x". The colon must not be the first character and must be
  // followed by a blank, so "From:" alone and "Time:12" fail, and the name must not contain blanks
  // or tabs, so "Re : x" fails.
  if (colon == std::string::npos || colon == 0 || colon + 1 >= line.size() || line[colon + 1] != ' ') return false;
  for (size_t i = 0; i < colon; ++i)
    if (line[i] == ' ' || line[i] == '\t') return false;
  return true;
}
}  // namespace

std::string MessageFirstLine(const std::string& body) {
  const std::vector<std::string> lines = BodyLines(body);
  size_t at = 0;
  while (at < lines.size() && IsFieldLine(lines[at])) ++at;
  // A header block counts only when an empty line ends it.
  if (at > 0 && at < lines.size() && lines[at].empty()) return at + 1 < lines.size() ? lines[at + 1] : "";
  return lines.empty() ? "" : lines[0];
}

FinderFile ParseFinderMessage(const std::string& body) {
  const std::vector<std::string> lines = BodyLines(body);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Only the first "Forum Name: " line is used, because every path after it returns.
    if (line.compare(0, 12, "Forum Name: ") != 0) continue;
    std::string forum = line.substr(12, 20);
    forum = LowerText1252(forum.substr(0, forum.find(' ')));
    std::string number;
    const size_t open = line.rfind('(');
    // With no ')' after the '(', the number runs to the end of the line and then fails the digit
    // check. An empty number passes that check and gives "forum/L".
    if (open != std::string::npos) number = line.substr(open + 1, line.find(')', open) - open - 1);
    // The file name must be exactly two lines later, under a prefix of six blanks and "File: ".
    // The forum and the file are each the first word of the 20 characters after their prefix.
    if (i + 2 >= lines.size() || lines[i + 2].compare(0, 12, "      File: ") != 0) return {};
    std::string file = lines[i + 2].substr(12, 20);
    file = file.substr(0, file.find(' '));
    // Names come from a message: one that would leave its directory is no file.
    if (forum.empty() || !IsPlainFileName(file) || !IsPlainFileName(forum) ||
        number.find_first_not_of("0123456789") != std::string::npos)
      return {};
    return {forum + "/L" + number, file};
  }
  return {};
}

std::string ResumeAuthor(bool mailFolder, const std::string& bareFrom, const std::string& author) {
  // Outside a mail folder, only one leading '!' is dropped from the author.
  if (!mailFolder) return !author.empty() && author[0] == '!' ? author.substr(1) : author;
  // In a mail folder, the user is the text before '@' and after the first ':', so "svc:user@host"
  // gives "user".
  std::string user = bareFrom.substr(0, bareFrom.find('@'));
  const size_t colon = user.find(':');
  if (colon != std::string::npos) user = user.substr(colon + 1);
  return user;
}
