/*
 * Decides which files under the data directory are topic logs, turns a log's relative path into
 * its folder name, rejects base names that could leave the data directory, and checks a rebuilt
 * topic's index. LogKindOf checks the directory's shape, then passes the file name to
 * LogKindOfExtension. CheckIndexRecords returns the first fault it finds as a ready status line.
 */
#include "msgbase/reindex_rules.h"

#include <cstdio>
#include <cstring>

#include "core/folder_names.h"
#include "core/text1252.h"

// Only the text after the last backslash is searched for a dot, so a dot in a directory name is
// never read as an extension; no dot means a plain log.
LogKind LogKindOfExtension(const char* fileName) {
  const char* slash = std::strrchr(fileName, '\\');
  const char* base = slash ? slash + 1 : fileName;
  const char* dot = std::strrchr(base, '.');
  if (!dot) return kPlainLog;
  const char* ext = dot + 1;
  if (SameText1252(ext, "R")) return kPlainLog;
  if (SameText1252(ext, "C") || SameText1252(ext, "RC")) return kScrambledLog;
  return kNotALog;
}

LogKind LogKindOf(const char* relativeDir, const char* fileName) {
  if (!relativeDir || !fileName || !relativeDir[0] || !fileName[0]) return kNotALog;
  // A leading "%", any part starting with "%", or any dot in the directory rules it out.
  if (relativeDir[0] == '%' || std::strstr(relativeDir, "\\%") || std::strchr(relativeDir, '.')) return kNotALog;
  // The directory needs exactly one backslash after its first character and must not end in one:
  // "svc\conf" passes, while "svc" and "svc\conf\x" fail.
  int slashes = 0;
  for (const char* p = relativeDir + 1; *p; ++p) slashes += *p == '\\';
  if (slashes != 1 || relativeDir[std::strlen(relativeDir) - 1] == '\\') return kNotALog;
  return LogKindOfExtension(fileName);
}

std::string FolderNameOfEntry(const char* entry) {
  std::string name = entry ? entry : "";
  // The log's extension says only how it is stored.
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of("\\/");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  bool first = true;
  for (char& c : name) {
    // The first separator becomes ":" and later ones "/": "bix\general\chat.rc" becomes
    // "bix:general/chat".
    if (c == '\\' || c == '/') {
      c = first ? ':' : '/';
      first = false;
    }
    c = static_cast<char>(ToLower1252(static_cast<unsigned char>(c)));
  }
  // The local directory's folders carry no service prefix.
  const char* localDir = g_folderNameSettings.localDirName;
  if (!localDir || !*localDir) localDir = "local";
  const size_t colon = name.find(':');
  // Only a name with both a colon and a slash loses its prefix, e.g. "local:misc/notes" becomes
  // "misc/notes".
  if (colon != std::string::npos && name.find('/') != std::string::npos &&
      (SameText1252(name.substr(0, colon).c_str(), localDir) || SameText1252(name.substr(0, colon).c_str(), "local")))
    name.erase(0, colon + 1);
  return name;
}

bool IsSafeBaseName(const char* baseName) {
  if (!baseName || !baseName[0]) return false;
  if (baseName[0] == '\\' || baseName[0] == '/' || std::strchr(baseName, ':')) return false;
  const char* part = baseName;
  for (;;) {
    size_t length = std::strcspn(part, "\\/");
    // A zero length is an empty part, as in "a\\b", a trailing separator, or a leading one.
    if (length == 0) return false;
    // Dots alone name this or a parent directory (the system ignores extra ones).
    bool dotsOnly = true;
    for (size_t i = 0; i < length; ++i) dotsOnly = dotsOnly && (part[i] == '.' || part[i] == ' ');
    if (dotsOnly) return false;
    if (!part[length]) return true;
    part += length + 1;
  }
}

std::string CheckIndexRecords(const MsgIndexRec* records, size_t count, long folderFirst, long folderLast) {
  char line[160];
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && records[i].number <= records[i - 1].number) {
      std::snprintf(line, sizeof line, "Index error: message %ld is earlier than message %ld in the file\r\n",
                    static_cast<long>(records[i].number), static_cast<long>(records[i - 1].number));
      return line;
    }
    // A message may comment only on a lower number, so a commentTo of 0 passes for any positive
    // number.
    if (records[i].commentTo >= records[i].number) {
      std::snprintf(line, sizeof line, "Index error: message %ld claims to be a comment to message %ld\r\n",
                    static_cast<long>(records[i].number), static_cast<long>(records[i].commentTo));
      return line;
    }
  }
  // With no records there is no first or last number to compare against the folder's.
  if (count == 0) return "";
  if (folderFirst != records[0].number) {
    std::snprintf(line, sizeof line, "Index error 2: %ld %ld\r\n", folderFirst, static_cast<long>(records[0].number));
    return line;
  }
  if (folderLast != records[count - 1].number) {
    std::snprintf(line, sizeof line, "Index error 3: %ld %ld\r\n", folderLast,
                  static_cast<long>(records[count - 1].number));
    return line;
  }
  return "";
}
