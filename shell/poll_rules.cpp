/*
 * Applies the poll's text rules: which action-file lines need a connection, the service phrase of
 * the outbasket question, whether a broadcast piece ends the program, and how a post-it log line
 * splits into fields and whether it is shown. OutbasketItemScan keeps one flag between calls, so
 * it must get an action file's lines in order. ParsePostitLine fills the PostitLine that
 * PostitConcernsUser then judges.
 */
#include "shell/poll_rules.h"

#include <cstring>

#include "core/folder_names.h"
#include "core/text1252.h"

bool OutbasketLineIsItem(const char* line) {
  static const char* const kDownloadOnly[] = {
      "script:\tDownload headers ",  "script:\tDownload messages ", "script:\tDownload roots ",
      "script:\tCollect newsgroup ", "script:\tDownload Usenet ",   "script:\tDownload waiting messages ",
      "script:\tFetch Mail",
  };
  if (std::strncmp(line, ";-;", 3) == 0) return false;
  for (const char* script : kDownloadOnly)
    if (std::strstr(line, script)) return false;
  return true;
}

bool OutbasketItemScan::Item(const char* line) {
  // The flag is set before the return below, so the ";#;" header itself is no item; a ";-;" line
  // clears the flag but OutbasketLineIsItem rejects it.
  if (std::strncmp(line, ";#;", 3) == 0) held_ = true;
  if (std::strncmp(line, ";-;", 3) == 0) held_ = false;
  return !held_ && OutbasketLineIsItem(line);
}

void JoinOutbasketServices(const char* const* names, int count, char* out, size_t size) {
  if (!size) return;
  out[0] = 0;
  for (int i = 0; i < count; ++i) {
    size_t length = std::strlen(out);
    // Checked only before each name, so one name can carry the text past 40 before ".." is added.
    if (length >= 40) {
      StrCatN(out, "..", size - 1 - length);
      break;
    }
    StrCatN(out, i == 0 ? " for " : ", ", size - 1 - std::strlen(out));
    // Each service as the folder names show it; the joining words stay.
    char name[64];
    StrCopyN(name, names[i], sizeof name - 1);
    StrLower1252(name);
    FixNameCase(name);
    StrCatN(out, name, size - 1 - std::strlen(out));
  }
  if (!out[0]) return;
  size_t length = std::strlen(out);
  // Text ending in ".." was cut short and gets no " and".
  if (out[length - 1] == '.') return;
  char* comma = std::strrchr(out, ',');
  if (!comma || length + 4 > size - 1) return;
  // Moves the tail after the last comma three bytes right, then " and" overwrites the comma: " for
  // a, b, c" becomes " for a, b and c". A single name has no comma, and without room the commas
  // stay.
  std::memmove(comma + 4, comma + 1, std::strlen(comma + 1) + 1);
  std::memcpy(comma, " and", 4);
}

BroadcastAction ClassifyBroadcastPiece(const char* piece, bool firstPiece, const char* userName) {
  if (!firstPiece) return BROADCAST_SHOW;
  if (StartsWithNoCase(piece, ".shutdown")) return BROADCAST_EXIT;
  if (!StartsWithNoCase(piece, ".zap ") || !userName || !userName[0]) return BROADCAST_SHOW;
  const char* named = piece + 5;
  if (!StartsWithNoCase(named, userName)) return BROADCAST_SHOW;
  // For user "bob", ".zap bob\r\n" exits but ".zap bobby" is shown.
  char after = named[std::strlen(userName)];
  return after == 0 || after == ' ' || after == '\r' || after == '\n' ? BROADCAST_EXIT : BROADCAST_SHOW;
}

bool ParsePostitLine(const char* line, PostitLine* out) {
  *out = PostitLine();
  char copy[200];
  StrCopyN(copy, line, sizeof copy - 1);
  copy[std::strcspn(copy, "\r\n")] = 0;
  char* blank = std::strchr(copy, ' ');
  if (!blank) return false;
  *blank = 0;
  StrCopyN(out->folder, copy, sizeof out->folder - 1);
  char* rest = blank + 1;
  char* second = std::strchr(rest, ' ');
  if (second) *second = 0;
  StrCopyN(out->number, rest, sizeof out->number - 1);
  if (second) StrCopyN(out->sender, second + 1, sizeof out->sender - 1);
  if (second) *second = ' ';
  *blank = ' ';
  // Searches the whole restored line, so for "mail/bob 12 alice smith" sender is "alice smith" and
  // lastWord "smith"; with no sender, lastWord is the number.
  const char* last = std::strrchr(copy, ' ');
  StrCopyN(out->lastWord, last + 1, sizeof out->lastWord - 1);
  return out->folder[0] != 0;
}

bool PostitConcernsUser(const PostitLine& line, const PostitContext& context) {
  const char* user = context.userName ? context.userName : "";
  const char* colon = std::strchr(line.folder, ':');
  char service[16] = "local";
  // A prefix of 16 or more characters leaves service as "local", so that folder takes the local
  // rules.
  if (colon && static_cast<size_t>(colon - line.folder) < sizeof service) {
    std::memcpy(service, line.folder, colon - line.folder);
    service[colon - line.folder] = 0;
  }
  if (!colon || SameText1252(service, "local")) {
    if (SameText1252(line.lastWord, user)) return false;
    const char* name = colon ? colon + 1 : line.folder;
    return StartsWithNoCase(name, "mail/") && SameText1252(name + 5, user);
  }
  if (line.lastWord[0] == '!' || std::strcmp(line.lastWord, "You") == 0) return false;
  if (context.serviceName && context.serviceName[0] && SameText1252(line.lastWord, context.serviceName)) return false;
  unsigned long flags = 0;
  if (!context.folderFlags || !context.folderFlags(line.folder, &flags)) return false;
  // A folder missing from the conference list, or with bit 0x0001 set, is not shown.
  return !(flags & 0x0001);
}
