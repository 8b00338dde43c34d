/*
 * Parses and sorts the link text found in message displays: program links are split into folder
 * and message number, raw link codes become link text, and plain text is sorted into link kinds.
 * It also swaps a forum's name between two joined forums and snaps a splitter position to whole
 * text lines. Other helpers pull a message number out of text or typed input, tell whether a path
 * runs as a program, and build a browser command line from a registry value and an address. Each
 * function works only on its arguments and keeps no state between calls.
 */
#include "browser/link_target.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text1252.h"

bool ParseProgramLink(const char* url, LinkTarget* out) {
  if (!url || (url[0] != 'p' && url[0] != 'P') || (url[1] != 'l' && url[1] != 'L') || url[2] != ':') return false;
  const char* name = url + 3;
  if (name[0] == '/' && name[1] == '/') name += 2;
  const char* hash = std::strrchr(name, '#');
  const size_t length = hash ? static_cast<size_t>(hash - name) : std::strlen(name);
  if (length == 0 || length >= sizeof out->folder) return false;
  long number = 0;
  if (hash) {
    char* end = nullptr;
    number = std::strtol(hash + 1, &end, 10);
    // The digits must run to the end and be positive, so "#", "#4a" and "#0" all fail.
    if (end == hash + 1 || *end || number <= 0) return false;
  }
  std::memcpy(out->folder, name, length);
  out->folder[length] = 0;
  out->number = number;
  return true;
}

// A non-empty code wins over the text, and text of "_" means there is no link.
bool BrowserLinkText(const char* code, const char* text, char* out, size_t size) {
  std::string link;
  if (!code || !code[0]) {
    if (!text || std::strcmp(text, "_") == 0) return false;
    link = text;
  } else {
    link = code;
    if (StartsWithNoCase(link.c_str(), "href=\"")) {
      link.erase(0, 6);
      link.erase(std::remove(link.begin(), link.end(), '"'), link.end());
    }
  }
  if (StartsWithNoCase(link.c_str(), "FILE://") && (link.size() == 7 || link[7] != '"'))
    link = link.substr(0, 7) + "\"" + link.substr(7) + "\"";
  // Fails without writing when out has no room for the terminator.
  if (link.empty() || link.size() + 1 > size) return false;
  std::memcpy(out, link.c_str(), link.size() + 1);
  return true;
}

int SnapSplitY(int y, int top, int headerHeight, int lineHeight, int clientHeight) {
  if (lineHeight <= 0) lineHeight = 1;
  if (y > 32000) y = 1;  // a position above the window
  int offset = ((y - top - headerHeight) + lineHeight / 2) / lineHeight * lineHeight;
  y = top + offset + headerHeight;
  if (y < top + headerHeight + lineHeight) y = top + headerHeight + lineHeight;
  // The lowest whole line that leaves a line below it.
  const int lowest = top + headerHeight + (clientHeight - lineHeight - top - headerHeight) / lineHeight * lineHeight;
  if (y > lowest) y = lowest;
  return y;
}

// Takes only the first '#' that has a digit after it. A result of 0 means either no number or one
// that is too large.
long FirstHashNumber(const char* text, size_t length) {
  for (size_t i = 0; i + 1 < length; ++i)
    if (text[i] == '#' && text[i + 1] >= '0' && text[i + 1] <= '9') {
      const char* p = text + i + 1;
      const uint64_t number = ReadDigits(p, text + length);
      return number > 999999999 ? 0 : static_cast<long>(number);  // no folder holds such a number
    }
  return 0;
}

// Skips any leading non-digits, so "msg 123" gives 123.
long GotoInputNumber(const char* text) {
  if (!text) return 0;
  while (*text && (*text < '0' || *text > '9')) ++text;
  const uint64_t number = ReadDigits(text);
  return number > 999999999 ? 0 : static_cast<long>(number);  // no folder holds such a number
}

namespace {

bool Prefixed(const std::string& text, const char* prefix, std::string* rest) {
  if (!StartsWithNoCase(text.c_str(), prefix)) return false;
  *rest = text.substr(std::strlen(prefix));
  return true;
}
std::string AfterSlashes(std::string rest) {
  if (rest.compare(0, 2, "//") == 0) rest.erase(0, 2);
  return rest;
}
std::string WithoutQuotes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  return text;
}

}  // namespace

// Rewrites only when exactly one forum is joined, and toward that one. For example, with
// joinedPelmora set, "PL:dvn:fenwold/a#3" becomes "PL:dvn:pelmora/a#3".
std::string SwapForumName(const std::string& link, bool joinedPelmora, bool joinedFenwold) {
  if (joinedPelmora == joinedFenwold) return link;
  const char* from = joinedPelmora ? "dvn:fenwold" : "dvn:pelmora";
  const char* to = joinedPelmora ? "dvn:pelmora" : "dvn:fenwold";
  size_t at = 0;
  if (StartsWithNoCase(link.c_str(), "PL://"))
    at = 5;
  else if (StartsWithNoCase(link.c_str(), "PL:"))
    at = 3;
  const size_t end = at + std::strlen(from);
  if (!StartsWithNoCase(link.c_str() + at, from)) return link;
  // The forum's whole name, not one that only begins with it.
  if (end < link.size() && link[end] != '/' && link[end] != '#') return link;
  return link.substr(0, at) + to + link.substr(end);
}

// Trims first, then tests in a fixed order. Bracketed notes come first, and a bracket without a
// closing ']' falls through to the tests below. "QuorlFILE:" is tested before "Quorl:", which
// would otherwise claim it as a program link.
LinkAction ClassifyLink(const char* link) {
  LinkAction a;
  std::string text = link ? link : "";
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  std::string rest;
  if (text.empty()) return a;
  if (text[0] == '[') {
    if (StartsWithNoCase(text.c_str(), "[Message contains PGP markers."))
      a.kind = LinkKind::Pgp;
    else if (StartsWithNoCase(text.c_str(), "[Double-click here to mark the message for collection]") ||
             StartsWithNoCase(text.c_str(), "[Mark the message for collection]"))
      a.kind = LinkKind::Collection;
    else if (text.back() == ']')
      a.kind = LinkKind::Attachment;
    if (a.kind != LinkKind::Nothing) return a;
  }
  if (Prefixed(text, "**COPIED FROM: >>>", &rest)) {
    a.kind = LinkKind::Program;
    a.rest = "Quorl:" + rest.substr(0, rest.find(' '));
    return a;
  }
  if (Prefixed(text, "QuorlFILE:", &rest)) {
    a.kind = LinkKind::Download;
    a.rest = "Quorl:" + AfterSlashes(rest);
    return a;
  }
  if (Prefixed(text, "MAILTO:", &rest)) return {LinkKind::Mailto, AfterSlashes(rest)};
  if (Prefixed(text, "DOWNLOAD:", &rest)) return {LinkKind::Download, AfterSlashes(rest)};
  if (Prefixed(text, "HELP:", &rest)) {
    rest = AfterSlashes(rest);
    std::replace(rest.begin(), rest.end(), '_', ' ');
    return {LinkKind::Help, rest};
  }
  if (Prefixed(text, "FILE:", &rest)) return {LinkKind::File, WithoutQuotes(AfterSlashes(rest))};
  if (Prefixed(text, "PL:", &rest)) return {LinkKind::Program, AfterSlashes(rest)};
  if (StartsWithNoCase(text.c_str(), "Quorl:")) return {LinkKind::Program, text};
  if (StartsWithNoCase(text.c_str(), "<URL:")) text.erase(0, 5);
  for (const char* web : {"HTTP://", "HTTPS://", "FTP://", "GOPHER://", "TELNET://"})
    if (StartsWithNoCase(text.c_str(), web)) return {LinkKind::Web, text};
  if (StartsWithNoCase(text.c_str(), "WWW.")) return {LinkKind::Web, "http://" + text};
  // "GO " is matched case-sensitively and "join " in any case; the kind's text is whatever follows
  // the first blank.
  if (text.compare(0, 3, "GO ") == 0 || StartsWithNoCase(text.c_str(), "join ")) {
    const size_t blank = text.find(' ');
    return {LinkKind::Forum, text.substr(blank + 1)};
  }
  // Last guesses: text with '@' and '.' but no ':' is a mail address, text with no dot is a forum
  // name, and anything else is web.
  const bool at = text.find('@') != std::string::npos, dot = text.find('.') != std::string::npos;
  if (at && dot && text.find(':') == std::string::npos) return {LinkKind::MailAddress, text};
  if (!dot) return {LinkKind::Forum, text};
  return {LinkKind::Web, text};
}

namespace {
// Whether the path's extension (after its last dot, in its last part) is one of the list.
template <size_t N>
bool ExtensionIn(const char* path, const char* const (&extensions)[N]) {
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  // Rejects a dot that lies in a directory name instead of the last part of the path.
  if (!dot || std::strpbrk(dot, "\\/")) return false;
  for (const char* e : extensions)
    if (SameText1252(dot, e)) return true;
  return false;
}
}  // namespace

// Matches these parts anywhere in the path, so "a.exe.txt" counts as well.
bool RunsWhenOpened(const char* path) {
  if (!path) return false;
  for (const char* part : {".exe", ".com", ".kbd"})
    if (stristr(path, part)) return true;
  return IsProgramFile(path);
}

bool IsProgramFile(const char* path) {
  static const char* const kPrograms[] = {".exe", ".com", ".bat", ".cmd", ".pif", ".scr", ".lnk"};
  return ExtensionIn(path, kPrograms);
}

std::string AddressScheme(const char* address) {
  const char* colon = address ? std::strchr(address, ':') : nullptr;
  // Defaults to "http" when there is no colon or nothing comes before it.
  if (!colon || colon == address) return "http";
  return std::string(address, static_cast<size_t>(colon - address));
}

bool BrowserCommandLine(const char* registryValue, const char* address, std::string* browser, std::string* line) {
  if (!registryValue || !address || !*address) return false;
  for (const char* c = address; *c; ++c)
    if (*c == '"' || static_cast<unsigned char>(*c) < ' ') return false;
  std::string command = registryValue;
  for (int n = 0; n < 2; ++n) {
    const size_t quote = command.find('"');
    if (quote != std::string::npos) command.erase(quote, 1);
  }
  const char* exe = stristr(command.c_str(), ".exe");
  if (!exe) return false;
  *browser = command.substr(0, static_cast<size_t>(exe - command.c_str()) + 4);
  while (!browser->empty() && browser->front() == ' ') browser->erase(0, 1);
  // A name must come before ".exe".
  if (browser->size() <= 4) return false;
  const bool blank = browser->find(' ') != std::string::npos;
  *line = (blank ? "\"" + *browser + "\"" : *browser) + " " + address;
  return true;
}
