// Attachments of the open topic's messages: removing saved attachments from
// a stored message, joining message/partial parts, and text to the clipboard.
#include "compose/attachments.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compose/message_view.h"
#include "core/appstate.h"
#include "core/clipboard.h"
#include "core/debuglog.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/resstr.h"
#include "core/system_helpers.h"
#include "core/user_settings.h"
#include "msgbase/change_detect.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/msg_fields.h"
#include "msgbase/topic_open.h"

namespace {

// The log's own header of a message of the open topic.
bool StoredHeader(long number, MessageHeader* header) {
  int slot = msgindex(number, 1);
  if (slot < 0) return false;
  auto* rec = static_cast<IndexRec*>(IndexArray.At(slot));
  if (!rec || ReadMessageStartAt(g_logReader, static_cast<long>(rec->logOffset), header) != number) return false;
  size_t n = std::strlen(header->author);
  if (n && header->author[n - 1] == ',') header->author[n - 1] = 0;
  return true;
}

std::string ServiceOf(const char* folder) {
  const char* colon = std::strchr(folder, ':');
  return colon ? std::string(folder, colon) : std::string("local");
}

// Writes text to a new file in the pending directory: its path, or empty.
std::string WritePending(const std::string& text) {
  char path[MAX_PATH] = "";
  pendingtmpname(path, sizeof path);
  if (!path[0]) return "";
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    WarnBoxF("Can't open '%s'", path);
    return "";
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    WarnBoxF("Can't open '%s'", path);
    std::remove(path);
    return "";
  }
  return path;
}

std::string NowDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (std::tm* t = std::localtime(&now)) local = *t;
  return ImportDate(local);
}

}  // namespace

bool StoredMessageText(long number, std::string* text) {
  if (!scanmsg(number)) return false;
  text->clear();
  long remaining = g_logReader.remaining;
  while (remaining > 0) {
    long n = readmsgline(g_logReader);
    if (n <= 0) break;
    remaining -= n;
    text->append(g_logReader.line, g_logReader.lineLength);
  }
  return true;
}

namespace {

// A free "msw%d.tmp" in the data directory, created empty so that no other
// build takes it: its path, or empty.
std::string FreeDataTemp() {
  for (int tries = 0; tries < 1000; ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "msw%d.tmp", std::rand() % 100000);
    const std::string path = DataDirPath(name);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return "";
    }
    CloseHandle(file);
    return path;
  }
  return "";
}

}  // namespace

std::string RemovedAttachmentsText(const ImportMessage& message, const std::string& display) {
  // The message's first lines with its count as zeros, written over once
  // the text's length is known.
  std::string text = ImportMessageText(message, "");
  const size_t count = text.find(", 0 chars, ");
  if (count == std::string::npos) return "";
  text.replace(count, 11, ", 0000000000 chars, ");
  const size_t zeros = count + 2;
  const size_t bodyAt = text.size();
  // Blank lines above the first shown line are not the message's.
  size_t at = display.find_first_not_of("\r\n");
  if (at == std::string::npos) at = display.size();
  while (at < display.size()) {
    size_t end = display.find('\n', at);
    if (end == std::string::npos) end = display.size();
    std::string line = display.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    static const char kDecoded[] = "[Attachment decoded to FILE://";
    const size_t lead = sizeof kDecoded - 1;
    if (line.compare(0, lead, kDecoded) == 0 && line.size() > lead && line[lead] != '"') {
      const size_t close = line.rfind(']');
      if (close != std::string::npos && close > lead)
        line = line.substr(0, lead) + "\"" + line.substr(lead, close - lead) + "\"" + line.substr(close);
    }
    text += line + "\r\n";
    at = end + 1;
  }
  char digits[16];
  std::snprintf(digits, sizeof digits, "%010d", static_cast<int>(text.size() - bodyAt));
  text.replace(zeros, 10, digits);
  return text;
}

bool DecodeAttachments(HWND view, long number, bool noColonQuotes, bool ownHeader) {
  MessageHeader header;
  if (!g_topic.log || !IsWindow(view) || !StoredHeader(number, &header)) return false;
  // The display with every header field of the long list and the saved
  // files' notices is what the message keeps; then the usual display again.
  const uint32_t mode = g_user.headerMode;
  g_user.headerMode = 3;
  int unsaved = 0;
  const bool built = BuildDisplayOfSavedParts(view, noColonQuotes, ownHeader, number, &unsaved);
  const std::string display = built ? ViewControlText(view) : std::string();
  g_user.headerMode = mode;
  // Shown again as it was, its saved files named: nothing saved once more.
  int unsavedNow = 0;
  BuildDisplayOfSavedParts(view, noColonQuotes, ownHeader, number, &unsavedNow);
  if (!built || display.empty()) return false;
  if (unsaved > 0) {
    // An attachment not saved would leave the message as its only copy.
    msgwarn("Not every attachment of this message has been saved.\n\nDecode the message first, then remove its attachments.");
    return false;
  }
  const std::string text =
      RemovedAttachmentsText({g_topic.openName, number, header.author, header.dateText, header.parent > 0 ? header.parent : 0}, display);
  const std::string path = text.empty() ? std::string() : FreeDataTemp();
  if (path.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) {
    WarnBoxF("Can't open '%s'", path.c_str());
    std::remove(path.c_str());
    return false;
  }
  if (!QueueImport(ServiceOf(g_topic.openName).c_str(), path.c_str(), "messages", 0)) return false;
  RunImportProgram();
  msgnote(
      "The attachments have been removed from this message.\n\nTo reclaim the diskspace it is necessary to prune the "
      "messagebase.");
  return true;
}

std::string JoinedPartsText(const ImportMessage& message, const std::string& body) {
  std::string text = ImportMessageText(message, "");
  const size_t count = text.find(", 0 chars, ");
  if (count == std::string::npos) return text + body;
  // Ten zeros stand for the count until it is known; it is written over
  // them, padded with blanks.
  text.replace(count, 11, ", 0000000000 chars, ");
  text += body;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%-10lu", static_cast<unsigned long>(body.size()));
  text.replace(count + 2, 10, digits, 10);
  return text;
}

bool GetPartialInfo(long number, PartialInfo* info) {
  const char* folder = g_topic.openName;
  bool local = ServiceOf(folder) == "local";
  bool fits =
      local ? ismailfolder(folder) : (isnewsfolder(folder) || ismailfolder(folder) || ServiceOf(folder) == "dvn");
  if (!fits || !scanmsg(number)) return false;
  std::string header;
  long remaining = g_logReader.remaining;
  while (remaining > 0 && header.size() < kHeaderBufferSize) {
    long n = readmsgline(g_logReader);
    if (n <= 0) break;
    remaining -= n;
    header.append(g_logReader.line, g_logReader.lineLength);
    if (g_logReader.line[0] == '\r' || g_logReader.line[0] == '\n') break;
  }
  return ParsePartialHeader(header.c_str(), info);
}

std::string PartialPartText(long number) {
  std::string text;
  if (!StoredMessageText(number, &text)) return "";
  // The part's own header goes; what follows it (for part 1 the enclosed
  // message's header, then the body) is the part.
  size_t at = text.find("\r\n\r\n");
  size_t skip = 4;
  size_t lf = text.find("\n\n");
  if (lf != std::string::npos && (at == std::string::npos || lf < at)) {
    at = lf;
    skip = 2;
  }
  return at == std::string::npos ? "" : text.substr(at + skip);
}

bool JoinPartialMessage(const std::vector<long>& partsInOrder) {
  if (partsInOrder.empty()) return false;
  MessageHeader first;
  if (!StoredHeader(partsInOrder[0], &first)) return false;
  std::string body;
  for (long number : partsInOrder) body += PartialPartText(number);
  const char* folder = g_topic.openName[0] ? g_topic.openName : "local";
  std::string path = WritePending(JoinedPartsText({folder, 0, first.author, NowDate(), 0}, body));
  return !path.empty() && QueueImport(ServiceOf(folder).c_str(), path.c_str(), "messages", 0);
}

int ReassemblePartials() {
  BeginWait();
  struct Part {
    long number;
    PartialInfo info;
  };
  std::vector<Part> parts;
  for (long n = g_topic.first; g_topic.log && n > 0 && n <= g_topic.last; ++n) {
    if (msgindex(n, 1) < 0) continue;
    MsgIndexRec* rec = getmsghdr(n, 1);
    if (!rec || (rec->flags & kMsgMarkedForDeletion)) continue;
    PartialInfo info;
    if (!GetPartialInfo(n, &info)) continue;
    DebugLogF("msgno=%lu, partid=%s, partno=%d, total=%d", static_cast<unsigned long>(n), info.id.c_str(), info.number,
              info.total);
    parts.push_back({n, info});
  }
  if (parts.empty()) {
    EndWait();
    msgnote("No partial Mime messages in this topic");
    return 0;
  }
  std::map<std::string, std::map<int, long>> byId;
  std::map<std::string, int> totals;
  for (const Part& p : parts) {
    byId[p.info.id].emplace(p.info.number, p.number);
    totals[p.info.id] = p.info.total;
  }
  int joined = 0;
  for (auto& [id, numbers] : byId) {
    int total = totals[id];
    std::vector<long> order;
    for (int i = 1; i <= total; ++i) {
      auto it = numbers.find(i);
      if (it == numbers.end()) break;
      order.push_back(it->second);
    }
    if (static_cast<int>(order.size()) != total) continue;  // a part is missing: left alone
    if (JoinPartialMessage(order)) ++joined;
  }
  // The topic is opened again so its index sees what the import appends.
  logclose();
  logopen();
  RunImportProgram();
  EndWait();
  return joined;
}

bool CopyTextToClipboard(HWND owner, const char* text) {
  if (!OpenClipboardWaiting(owner)) return false;
  size_t n = std::strlen(text);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, n + 1);
  bool ok = false;
  if (block) {
    if (char* p = static_cast<char*>(GlobalLock(block))) {
      std::memcpy(p, text, n + 1);
      GlobalUnlock(block);
      EmptyClipboard();
      ok = SetClipboardData(CF_TEXT, block) != nullptr;
    }
    if (!ok) GlobalFree(block);
  }
  CloseClipboard();
  return ok;
}
