/*
 * Builds the text lines queued as outbasket scripts and reworks message header lines when messages
 * are copied or rethreaded. Each script action is one ";-; id:" line naming the user, the script
 * title and its priority, with every argument after " #:\t", followed by the script command and
 * the same arguments one per line. Every user-supplied field goes through ActionField first, so no
 * value can add a line or a tab. The remaining helpers reshape folder names, check Send To names,
 * pair search limits with their labels and read section selections, and none of them keeps state.
 */
#include "browser/message_actions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text1252.h"

namespace {

std::string Num(long n) { return std::to_string(n); }
// A negative value prints as its unsigned wraparound rather than with a minus sign.
std::string Unsigned(long n) { return std::to_string(static_cast<unsigned long>(n)); }

}  // namespace

// Tabs separate each label from its value and newlines end each argument, so removing CR, LF and
// tab keeps one field from splitting the action.
std::string ActionField(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n' && c != '\t') out += c;
  return out;
}

// Keeps the text before the first slash, or the whole name when there is none: "forum/topic" gives
// "forum".
std::string ForumOf(const std::string& folder) { return folder.substr(0, folder.find('/')); }

// Removes each "/." pair and then turns the remaining slashes into dots: "a/.b/c" becomes "ab/c"
// and then "ab.c".
std::string DottedGroup(const std::string& folder) {
  std::string out = folder;
  for (size_t at; (at = out.find("/.")) != std::string::npos;) out.erase(at, 2);
  for (char& c : out)
    if (c == '/') c = '.';
  return out;
}

// Uses only the first group before a comma and turns only its first dot into a slash: key "news"
// with "comp.lang.c,alt.x" gives "news:comp/lang.c".
std::string OriginOfNewsgroups(const std::string& key, const std::string& groups) {
  std::string group = groups.substr(0, groups.find(','));
  const size_t dot = group.find('.');
  if (dot != std::string::npos) group[dot] = '/';
  return key + ":" + group;
}

std::string FetchActionLines(const FetchRequest& r) {
  const std::string id = ActionField(r.user);
  const std::string folder = ActionField(r.folder);
  const std::string messageId = ActionField(r.messageId);
  // The script title and priority follow this prefix, and the arguments follow them, so every case
  // repeats its arguments in both the first line and the command lines.
  const std::string head = ";-; id:\t" + id + " type:\tscript script:\t";
  switch (r.kind) {
    case FetchKind::kMail:
      return head + "Fetch mail message priority:\t50 #:\t" + folder + " #:\t" + messageId + " #:\t" +
             Unsigned(r.number) + " #:\t" + Unsigned(r.commentTo) + "\n" + "GetMailMessage\n" + folder + "\n" +
             messageId + "\n" + Unsigned(r.number) + "\n" + Unsigned(r.commentTo) + "\n";
    case FetchKind::kDravenet: {
      // Every other request names its priority here; so does this one.
      const std::string forum = ForumOf(folder);
      // This kind sends the number signed and only the forum part of the folder.
      return head + "Fetch full message priority:\t30 #:\t" + forum + " #:\t" + Num(r.number) + "\n" + "FetchThread\n" +
             forum + "\n" + Num(r.number) + "\n";
    }
    case FetchKind::kNews: {
      const std::string group = DottedGroup(folder);
      return head + "Fetch full message priority:\t50 #:\t" + group + " #:\t" + messageId + " #:\t" +
             Unsigned(r.number) + " #:\t" + Unsigned(r.commentTo) + " #:\t" + folder + "\n" + "GetMessage\n" + group +
             "\n" + messageId + "\n" + Unsigned(r.number) + "\n" + Unsigned(r.commentTo) + "\n" + folder + "\n";
    }
    case FetchKind::kLibraryList: {
      const std::string forum = ForumOf(folder);
      // Eight empty arguments sit between the number and the closing "y" and "n", both in the "
      // #:\t" list and as eight blank lines.
      return head + "Refresh Library List priority:\t40 #:\t" + forum + " #:\t" + Num(r.number) +
             " #:\t #:\t #:\t #:\t #:\t #:\t #:\t #:\t #:\ty #:\tn\n" + "NewSearchLibrary\n" + forum + "\n" +
             Num(r.number) + "\n\n\n\n\n\n\n\n\ny\nn\n";
    }
  }
  // Reached only when kind holds a value that no case names.
  return "";
}

std::string ImportHeaderLine(const std::string& header, const std::string& source, const std::string& destination,
                             const std::string& openFolder, long number, std::string* note) {
  std::string line = header;
  // Only the first word, up to the first space, is lowercased.
  for (size_t i = 0; i < line.size() && line[i] != ' '; ++i) line[i] = LowerChar1252(line[i]);
  if (!source.empty()) {
    const size_t at = LowerText1252(line).find(LowerText1252(source));
    // Only the first match of source is replaced, and the match is found without regard to case.
    if (at != std::string::npos) line.replace(at, source.size(), destination);
  }
  note->clear();
  // When the destination matches the source, the note stays empty and no count is changed.
  if (SameText1252(source, destination)) return line;
  *note = "\r\n[This message was copied from PL://" + openFolder + "#" + Num(number) + "]\r\n";
  // The count names the characters of the body, which the note lengthens.
  if (line.compare(0, 3, ">>>") == 0) {
    // The one-line form states it in brackets after the author.
    const size_t open = line.find('(');
    const size_t close = open == std::string::npos ? std::string::npos : line.find(')', open);
    // The bracket must hold between one and ten characters, and all of them must be digits, or the
    // line is returned as it is.
    if (close == std::string::npos || close == open + 1 || close - open > 11) return line;
    for (size_t i = open + 1; i < close; ++i)
      if (line[i] < '0' || line[i] > '9') return line;
    // The new count is the old count plus the note length minus two. For example, 100 with a
    // 60-character note gives 158.
    const long count = std::strtol(line.c_str() + open + 1, nullptr, 10) + static_cast<long>(note->size()) - 2;
    line.replace(open + 1, close - open - 1, Num(count));
    return line;
  }
  const size_t at = line.find(" chars, ");
  if (at == std::string::npos) return line;
  size_t start = at;
  while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') --start;
  // The count must be the digits directly before " chars, " and must itself follow ", ", as in
  // "..., 120 chars, ...".
  if (start == at || start < 2 || line.compare(start - 2, 2, ", ") != 0) return line;
  const long count = std::strtol(line.c_str() + start, nullptr, 10) + static_cast<long>(note->size()) - 2;
  line.replace(start, at - start, Num(count));
  return line;
}

// Every byte from 0 through 32, including space, becomes an underscore, so "My Folder" becomes
// "My_Folder". Bytes above 127 are kept.
std::string CleanFolderName(const std::string& typed) {
  std::string out = typed;
  for (char& c : out)
    if (static_cast<unsigned char>(c) <= 32) c = '_';
  return out;
}

// Accepts a name with one colon that comes before its single slash, such as "svc:forum/topic". It
// refuses "forum/topic", "a:b:c/d" and names with no slash or two slashes. Colons after the slash
// are allowed.
bool ValidSendToName(const std::string& name) {
  const size_t firstColon = name.find(':');
  const size_t firstSlash = name.find('/');
  if (firstColon != std::string::npos) {
    const size_t second = name.find(':', firstColon + 1);
    if (second != std::string::npos && (firstSlash == std::string::npos || second < firstSlash)) return false;
  }
  if (firstSlash != std::string::npos && (firstColon == std::string::npos || firstSlash < firstColon)) return false;
  size_t slashes = 0;
  for (char c : name) slashes += c == '/';
  return slashes == 1;
}

// The two tables are parallel: the code at each index is the one sent for the label at the same
// index.
const char* const kSearchLimitCodes[10] = {"", "u", "1", "2", "3", "4", "5", "6", "7", "31"};
const char* const kSearchLimitNames[10] = {"All messages", "Unread only", "Last day",    "Last 2 days", "Last 3 days",
                                           "Last 4 days",  "Last 5 days", "Last 6 days", "Last week",   "Last month"};

std::string RemoteSearchLines(const std::string& user, const std::string& forum, const std::string& sections,
                              const std::string& limit, const std::string& searchBy, const std::string& text) {
  const std::string f = ActionField(forum), s = ActionField(sections), l = ActionField(limit),
                    b = ActionField(searchBy), t = ActionField(text);
  return ";-; id:\t" + ActionField(user) + " type:\tscript script:\tRemote Search priority:\t60 #:\t" + f + " #:\t" +
         s + " #:\t" + l + " #:\t" + b + " #:\t" + t + "\n" + "SearchForMessages\n" + f + "\n" + s + "\n" + l + "\n" +
         b + "\n" + t + "\n";
}

std::string RethreadHeader(const std::string& header, long parent) {
  if (header.compare(0, 3, ">>>") == 0) {
    // The parent is the line's fifth word, as the log reader takes it (folder,
    // number, author with size and date, time); a folder's service colon
    // comes before any time, so the words are counted, not the colons.
    const size_t end = header.find('\n');
    std::string line = header.substr(3, end == std::string::npos ? std::string::npos : end - 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t at = 0;
    // After four words, at marks the end of the fourth word. A line with fewer than four words
    // leaves the header unchanged.
    for (int word = 0; word < 4; ++word) {
      at = line.find_first_not_of(" \t", at);
      if (at == std::string::npos) return header;  // not a line the reader takes
      at = line.find_first_of(" \t", at);
      if (at == std::string::npos) at = line.size();
    }
    // Anything after the fourth word on the first line, including an older " c" parent, is
    // dropped. A parent of 0 leaves no link at all.
    std::string out = ">>>" + line.substr(0, at) + (parent ? " c" + Num(parent) : "") + "\n";
    if (end != std::string::npos) out += header.substr(end + 1);
    return out;
  }
  const size_t first = header.find('\n');
  const size_t second = first == std::string::npos ? std::string::npos : header.find('\n', first + 1);
  // The other form keeps only its first two lines. Whatever followed them is replaced by the
  // optional "Comment to" line and the separator.
  std::string out = header.substr(0, second);
  if (!out.empty() && out.back() == '\r') out.pop_back();
  out += parent ? "\nComment to " + Num(parent) + ".\n----------\n" : "\n----------\n";
  return out;
}

bool RethreadTarget(const std::string& typed, long own, long* parent) {
  // The text must begin with a digit, so "-3" and " 3" are refused. "12abc" reads as 12.
  if (typed.empty() || typed[0] < '0' || typed[0] > '9') return false;
  const long value = std::strtol(typed.c_str(), nullptr, 10);
  // A parent must be older than the message itself: with own 10, only 1 through 9 are accepted.
  if (value < 1 || value >= own) return false;
  *parent = value;
  return true;
}

long SectionNumberOfItem(const std::string& item) {
  // Skips the first character: "s12" gives 12. An empty or one-character item gives 0.
  return item.size() > 1 ? std::strtol(item.c_str() + 1, nullptr, 10) : 0;
}

bool SectionChosen(const std::string& selection, long number) {
  // Padding both sides with spaces matches whole numbers only: 2 is not found in "1 12".
  return (" " + selection + " ").find(" " + Num(number) + " ") != std::string::npos;
}

std::string SectionsText(const std::vector<long>& numbers) {
  std::string out;
  for (long n : numbers) out += Num(n) + " ";
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string SectionOfFolder(const std::string& folder) {
  const size_t slash = folder.find('/');
  // Returns empty when the slash is the last character. Otherwise the digits start two characters
  // after the slash: "forum/s12x" gives "12".
  if (slash == std::string::npos || slash + 2 >= folder.size() + 1) return "";
  std::string digits;
  for (size_t i = slash + 2; i < folder.size() && folder[i] >= '0' && folder[i] <= '9'; ++i) digits += folder[i];
  return digits;
}

std::string SearchTextOfLine(const std::string& line, const std::string& field, bool person) {
  if (!StartsWithNoCase(line, field)) return "";
  std::string text = line.substr(field.size());
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // A person field keeps only its last space-separated word, without brackets: "Joe Bloggs [jb]"
  // gives "jb".
  if (!person || text.find(' ') == std::string::npos) return text;
  std::string last = text.substr(text.rfind(' ') + 1);
  std::string out;
  for (char c : last)
    if (c != '[' && c != ']') out += c;
  return out;
}
