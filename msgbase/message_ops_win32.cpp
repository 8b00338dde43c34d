/*
 * Erases or cancels messages of the open topic and reads their headers and bodies. EraseMessage
 * picks one path by the folder. A composite folder (name holding '\xFF') queues a "modera" script
 * command, and a library folder is refused. A dvn folder with a cancel format appends to the
 * action file, and a net folder appends a CancelArticle entry once the sender proves to be the
 * user. Any other service queues "withdraw", and a local folder gets a withdrawal message imported
 * through a temporary file. Every read goes through ReadOpenMessage, which moves the shared
 * g_logReader with scanmsg, so each call changes where that reader stands. g_messageOpsHooks
 * supplies the outbasket side, and WriteBatchMessage writes to g_batchFile.
 */
#include "msgbase/message_ops.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/folder_paths.h"
#include "core/rights.h"
#include "core/service_keys.h"
#include "core/text1252.h"
#include "msgbase/change_detect.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"

namespace {
// Defaults: nothing is ever queued, nobody moderates, the action file comes from bscname, and the
// own address is empty, which makes CancelNewsMessage refuse every cancel.
int NotQueued(const char*) { return 0; }
bool NotModerator(const char*) { return false; }
// The open folder's service's action file.
const char* CurrentActionFile() {
  // Static, so the returned pointer outlives the call; each call overwrites the text the previous
  // one returned.
  static char path[MAX_PATH];
  return bscname(path, sizeof path);
}
void NoAddress(char* out, size_t size) {
  if (size) out[0] = 0;
}
}  // namespace

const MessageOpsHooks kDefaultMessageOpsHooks = {NotQueued, NotModerator, CurrentActionFile, nullptr, NoAddress};
// A seam for the whole process, replaced by tests; the batch file is one open for a whole command.
MessageOpsHooks g_messageOpsHooks = kDefaultMessageOpsHooks;
// Null between batch commands; WriteBatchMessage then writes nothing.
FILE* g_batchFile = nullptr;

namespace {

// The flag each withdrawal file is queued with in QueueImport.
constexpr uint32_t kDeleteAfterImport = 0x00000800;
// Header searches read no further than this; whole-message reads are bounded
// by the message's stated size.
constexpr size_t kMaxMessageRead = 4 * 1024 * 1024;

// The open topic's message: its parsed header and its body as read from the
// log. False when there is no topic or no such message.
bool ReadOpenMessage(long number, MessageHeader* header, std::string* headerLine, std::string* body, bool headerOnly) {
  // scanmsg must find the number and set cachedOffset; the parse at that offset must then yield
  // the same number, or the message counts as absent.
  if (!g_topic.log || !scanmsg(number)) return false;
  MessageHeader parsed;
  if (ReadMessageStartAt(g_logReader, g_topic.cachedOffset, &parsed) != number) return false;
  if (header) *header = parsed;
  if (headerLine) {
    // After the parse the reader's line holds the whole header block.
    headerLine->assign(g_logReader.line, std::min(g_logReader.lineLength, kHeaderBufferSize));
  }
  // Only the header was wanted: no body line is read.
  if (!body) return true;
  body->clear();
  // Reads line by line while the message's stated remainder lasts, stopping at a read of 0 or less
  // or once 4 MiB are gathered.
  while (g_logReader.remaining > 0 && body->size() < kMaxMessageRead) {
    long n = readmsgline(g_logReader);
    if (n <= 0) break;
    g_logReader.remaining -= n;
    body->append(g_logReader.line, g_logReader.lineLength);
    // A line under 3 bytes ("\n" or "\r\n") is taken as the header's end; it is appended before
    // the loop stops, so a header-only body ends with that empty line.
    if (headerOnly && n < 3) break;  // the empty line that ends the header
  }
  return true;
}

bool IsUser(const char* author) {
  // Trailing commas and blanks go before the compare, so "user1, " matches a user name "user1".
  std::string name = author;
  while (!name.empty() && (name.back() == ',' || name.back() == ' ')) name.pop_back();
  return SameText1252(name.c_str(), g_app.userName);
}

void NoteCancelled(long number) { MsgBoxF(MB_OK | MB_ICONINFORMATION, "Message %ld will be cancelled", number); }

FILE* OpenActionFile() {
  const char* path = g_messageOpsHooks.actionFile();
  // A null or empty path opens nothing; "ab" appends each entry after those already there.
  FILE* file = path && *path ? std::fopen(path, "ab") : nullptr;
  if (!file) WarnBoxF("Can't open '%s'", path ? path : "");
  return file;
}

bool WriteAndClose(FILE* file, const std::string& text) {
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // A failed close also counts, since buffered bytes are written then.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) WarnBoxF("Can't write '%s'", g_messageOpsHooks.actionFile());
  return ok;
}

int EraseComposite(long number) {
  std::string body;
  // The body here is the header block only; its first word, up to a blank, tab, CR or LF, names
  // what is erased: "alpha beta" gives the command "modera alpha".
  if (!ReadOpenMessage(number, nullptr, nullptr, &body, true)) return 0;
  std::string first = body.substr(0, body.find_first_of(" \t\r\n"));
  // At most 200 characters, so the question (26 fixed characters plus the word) fits its 260
  // bytes.
  if (first.empty() || first.size() > 200) return 0;
  char question[260];
  std::snprintf(question, sizeof question, "Do you want to erase '%s' ?", first.c_str());
  if (!askyesno(question)) return 0;
  std::string command = "modera " + first;
  // What the hook returns is not looked at: 1 follows whenever the user said yes.
  g_messageOpsHooks.makeScriptCmd(command.c_str());
  return 1;
}

int CancelTerminalMessage(long number, const char* format) {
  FILE* file = OpenActionFile();
  if (!file) return 0;
  char entry[512];
  // The ";-; id:" entry line, then the line CancelLine builds from the format, written and closed
  // together.
  std::snprintf(entry, sizeof entry, ";-; id:\t%s type:\tscript script:\tCancel message priority:\t60 #:\t%s #:\t%ld\n",
                g_app.userName, g_topic.openName, number);
  if (!WriteAndClose(file, entry + CancelLine(format, g_topic.openName, number) + "\n")) return 0;
  NoteCancelled(number);
  return 1;
}

int CancelNewsMessage(long number) {
  char groups[4096], from[4096], replyTo[4096], id[4096];
  // A missing field leaves its buffer empty, since GetHeaderField clears it before reading.
  GetHeaderField(number, "Newsgroups", groups, sizeof groups, false);
  GetHeaderField(number, "From", from, sizeof from, false);
  GetHeaderField(number, "Reply-To", replyTo, sizeof replyTo, false);
  GetHeaderField(number, "Message-ID", id, sizeof id, false);
  char own[512] = "";
  g_messageOpsHooks.ownAddress(own, sizeof own);
  char sender[4096];
  BareAddress(from, sender, sizeof sender);
  strtrim(sender);
  // Only the From address, stripped of name and comments and trimmed, matching the own address
  // compared as 1252 text lets the cancel go on.
  if (!own[0] || !SameText1252(sender, own)) {
    WarnBoxF("You cannot cancel other users messages");
    return 0;
  }
  FILE* file = OpenActionFile();
  if (!file) return 0;
  // The entry line, then "CancelArticle" and the groups, From, bare sender and Message-ID each on
  // its own line.
  std::string entry = std::string(";-; id:\t") + g_app.userName +
                      " type:\tscript script:\tCancel message priority:\t60 #:\t" + groups + " #:\t" + from + " #:\t" +
                      sender + " #:\t" + id + "\n" + "CancelArticle\n" + groups + "\n" + from + "\n" + sender + "\n" +
                      id + "\n";
  if (!WriteAndClose(file, entry)) return 0;
  NoteCancelled(number);
  return 1;
}

int WithdrawLocalMessage(long number) {
  MessageHeader header;
  std::string body;
  if (!ReadOpenMessage(number, &header, nullptr, &body, true)) return 0;
  const bool own = IsUser(header.author);
  // The user's own message, the cancel right, or moderating the topic each allow it.
  if (!own && !HasRight(RIGHT_CANCEL) && !g_messageOpsHooks.canModerateTopic(g_topic.openName)) {
    WarnBoxF("You cannot cancel other users messages");
    return 0;
  }
  std::time_t now = std::time(nullptr);
  // localtime's result is copied at once into local.
  std::tm local = *std::localtime(&now);
  std::string author = header.author;
  while (!author.empty() && (author.back() == ',' || author.back() == ' ')) author.pop_back();
  std::string date = ImportDate(local);
  // A parent of 0 or less is passed as 0.
  ImportMessage message{g_topic.openName, number, author, date, header.parent > 0 ? header.parent : 0};
  // The second argument is true when the withdrawn message is someone else's.
  std::string text = WithdrawalText(message, !own);

  char path[MAX_PATH];
  HANDLE file = INVALID_HANDLE_VALUE;
  // Up to 100 random names "msw<n>.tmp"; CREATE_NEW fails on a name already there, so no existing
  // file is overwritten. A path too long for MAX_PATH ends the tries.
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "msw%d.tmp", std::rand());
    if (!JoinPath(path, sizeof path, {g_app.dataDir, name})) break;
    file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    WarnBoxF("Can't create a temporary file in '%s'", g_app.dataDir);
    return 0;
  }
  DWORD written = 0;
  // A short write counts as a failure, as does a failed close below.
  bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  if (!CloseHandle(file)) ok = false;
  char service[SERVICE_KEY_MAX + 1] = "";
  getservice(service, g_topic.openName);
  if (!service[0]) lstrcpynA(service, "local", sizeof service);  // a local folder has no prefix
  // A file the queue did not take would never be imported: the erase failed.
  if (!ok || !QueueImport(service, path, "messages", kDeleteAfterImport)) {
    // The file goes in either case; only a write failure is reported here.
    DeleteFileA(path);
    if (!ok) WarnBoxF("Can't write '%s'", path);
    return 0;
  }
  // The queued withdrawal is handed straight to the import program.
  RunImportProgram();
  NoteCancelled(number);
  return 1;
}

}  // namespace

int EraseMessage(long number) {
  if (!g_topic.log) return 0;
  const char* folder = g_topic.openName;
  // '\xFF' in the name marks a composite folder, as FolderKindFromName also tests.
  if (std::strchr(folder, '\xFF')) return EraseComposite(number);
  if (IsDvnLibraryFolder(folder)) {
    WarnBoxF("Deleting files from library lists is not supported.");
    return 0;
  }
  char service[SERVICE_KEY_MAX + 1] = "";
  getservice(service, folder);
  if (!service[0]) lstrcpynA(service, "local", sizeof service);  // a local folder has no prefix
  if (SameText1252(service, "dvn")) {
    // The service file's "z" line holds the cancel format unless the caller supplies one.
    const char* format = g_messageOpsHooks.cancelFormat ? g_messageOpsHooks.cancelFormat()
                         : g_hconf.slots                ? g_hconf.slots[HCONF_Z]
                                                        : nullptr;
    // With no format, or an empty one, a dvn folder falls through to the "withdraw" script command
    // below.
    if (format && *format) return CancelTerminalMessage(number, format);
  }
  if (SameText1252(service, "net")) return CancelNewsMessage(number);
  if (!SameText1252(service, "local")) {
    // 2 means the command was queued; any other result erases nothing.
    if (g_messageOpsHooks.makeScriptCmd("withdraw") == 2) {
      NoteCancelled(number);
      return 1;
    }
    return 0;
  }
  return WithdrawLocalMessage(number);
}

bool ReadOpenMessageBody(long number, std::string* body) {
  // A null body returns false without reading.
  return body && ReadOpenMessage(number, nullptr, nullptr, body, false);
}

bool ReadOpenMessageAuthor(long number, std::string* author) {
  MessageHeader header;
  // With no body buffer, only the header is parsed.
  if (!author || !ReadOpenMessage(number, &header, nullptr, nullptr, true)) return false;
  *author = header.author;
  return true;
}

int GetHeaderField(long number, const char* field, char* buffer, size_t size, bool whole) {
  // Cleared first, so any failure leaves an empty text.
  if (buffer && size) buffer[0] = 0;
  std::string body;
  // Without whole, only lines up to the header's empty line are read; with it, the body too, up to
  // 4 MiB.
  if (!ReadOpenMessage(number, nullptr, nullptr, &body, !whole)) return 0;
  return FindHeaderField(body, field, buffer, size, whole);
}

void WriteBatchMessage(long number, bool logForm) {
  if (!g_batchFile) return;
  MessageHeader header;
  std::string headerLine, body;
  if (!ReadOpenMessage(number, &header, &headerLine, &body, false)) return;
  // The log form stays unless logForm is false and the folder is mail (memo) or news (rnews); mail
  // is tested first.
  BatchForm form = BatchForm::Log;
  if (!logForm && ismailfolder(g_topic.openName))
    form = BatchForm::Memo;
  else if (!logForm && isnewsfolder(g_topic.openName))
    form = BatchForm::Rnews;
  // The message's stated size goes into the memo or rnews head line.
  std::string text = BatchMessageText(form, headerLine, body, number, header.size);
  if (std::fwrite(text.data(), 1, text.size(), g_batchFile) != text.size())
    WarnBoxF("Can't write message %ld to the batch file", number);
}
