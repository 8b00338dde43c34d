// A simple messaging library for tests and the demo, over a mailbox file.
// Built twice: as MAPI32.DLL (settings MAPI_STANDIN_*, mailbox mapibox.txt)
// and as MAPIVI32.DLL (VIM_STANDIN_*, vimbox.txt). Settings:
//   <P>_STANDIN_BOX     the mailbox file; else the mailbox beside the library
//   <P>_STANDIN_LOG     every call is appended here, one line each
//   <P>_STANDIN_LOGON   a number: log-on fails with it
//   <P>_STANDIN_READ    "id" or "id:code": reading that message fails (code 2
//                       unless given); the message stays as it was
//   <P>_STANDIN_DROP    a function name: the library loads without it
// The mailbox: records of lines "message <id>", then any of "unread 1",
// "from <name>", "to <name>", "date <text>", "subject <text>",
// "attach <path>|<file name>", then "text" and the note's lines up to a line
// ".". A read without the peek flag marks the message read in the file.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "compose/mapi_calls.h"
#include "standins/shared/standin_log.h"

#ifdef MAPI_STANDIN_VIM
// PREFIX joins by literal concatenation, so PREFIX "BOX" becomes "MAPI_STANDIN_BOX" in one build
// and "VIM_STANDIN_BOX" in the other.
#define PREFIX "VIM_STANDIN_"
#define BOX_NAME "vimbox.txt"
#else
#define PREFIX "MAPI_STANDIN_"
#define BOX_NAME "mapibox.txt"
#endif

namespace {
// The library's own module and its one logged-on session: one per process.
HMODULE g_module;
// The handle MAPILogon hands out. Logoff, FindNext and ReadMail accept only this value, and only
// while g_loggedOn is set.
constexpr mapi::Session kSession = 0x5E55;
bool g_loggedOn;

// One mailbox record as ReadBox reads it. text holds the note with each line ended by CR LF, and
// files pairs each attachment's path with its file name.
struct Mail {
  std::string id, from, to, date, subject, text;
  bool unread = false;
  std::vector<std::pair<std::string, std::string>> files;
};

// Uses the BOX setting when it is set; otherwise it takes the library's own path and replaces its
// file name with BOX_NAME. An empty result means the mailbox cannot be opened: reads find no mail
// and writes fail.
std::string BoxPath() {
  std::string path = StandinEnv(PREFIX "BOX");
  if (!path.empty()) return path;
  char module[MAX_PATH];
  DWORD length = GetModuleFileNameA(g_module, module, sizeof module);
  // GetModuleFileNameA returns the buffer size when the name is cut short, hence the >= test.
  if (!length || length >= sizeof module) return {};
  path.assign(module, length);
  size_t slash = path.find_last_of("\\/");
  // Without a slash only BOX_NAME remains, which is opened relative to the current directory.
  return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + BOX_NAME;
}

// Rereads the mailbox on every call, and a missing file is an empty mailbox. A "text" line sets
// inText and a "." line clears it; every line in between goes to the current record's note.
std::vector<Mail> ReadBox() {
  std::vector<Mail> box;
  FILE* file = fopen(BoxPath().c_str(), "rb");
  if (!file) return box;
  char line[4096];
  bool inText = false;
  while (fgets(line, sizeof line, file)) {
    // Cuts at the first CR or LF, so LF and CR LF files read alike.
    line[strcspn(line, "\r\n")] = 0;
    std::string text = line;
    if (inText) {
      if (text == ".") {
        inText = false;
      } else if (!box.empty()) {
        box.back().text += text + "\r\n";
      }
      continue;
    }
    size_t blank = text.find(' ');
    // The key runs up to the first blank and the value is the rest, so a lone key has an empty
    // value.
    std::string key = text.substr(0, blank), value = blank == std::string::npos ? "" : text.substr(blank + 1);
    if (key == "message") {
      box.emplace_back();
      box.back().id = value;
    } else if (box.empty()) {
      continue;
    } else if (key == "unread") {
      // Only "1" means unread.
      box.back().unread = value == "1";
    } else if (key == "from") {
      box.back().from = value;
    } else if (key == "to") {
      box.back().to = value;
    } else if (key == "date") {
      box.back().date = value;
    } else if (key == "subject") {
      box.back().subject = value;
    } else if (key == "attach") {
      size_t bar = value.find('|');
      // Without a bar the whole value is the path and the file name is empty.
      box.back().files.emplace_back(value.substr(0, bar), bar == std::string::npos ? "" : value.substr(bar + 1));
    } else if (key == "text") {
      inText = true;
    }
  }
  fclose(file);
  return box;
}

// Rewrites the whole mailbox in the form ReadBox reads. Every record gets an "unread" line, and
// empty fields are left out. Returns false when the file cannot be opened or fclose fails, which
// also covers buffered write errors.
bool WriteBox(const std::vector<Mail>& box) {
  FILE* file = fopen(BoxPath().c_str(), "wb");
  if (!file) return false;
  for (const Mail& m : box) {
    fprintf(file, "message %s\r\nunread %d\r\n", m.id.c_str(), m.unread ? 1 : 0);
    if (!m.from.empty()) fprintf(file, "from %s\r\n", m.from.c_str());
    if (!m.to.empty()) fprintf(file, "to %s\r\n", m.to.c_str());
    if (!m.date.empty()) fprintf(file, "date %s\r\n", m.date.c_str());
    if (!m.subject.empty()) fprintf(file, "subject %s\r\n", m.subject.c_str());
    for (const auto& [path, name] : m.files) fprintf(file, "attach %s|%s\r\n", path.c_str(), name.c_str());
    fprintf(file, "text\r\n");
    std::string text = m.text;
    // Text from ReadBox already ends in CR LF. A text of at least two bytes that does not gets
    // one, so the "." starts its own line.
    if (!text.empty() && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
    fwrite(text.data(), 1, text.size(), file);
    fprintf(file, ".\r\n");
  }
  return fclose(file) == 0;
}

// One block holds the record and every text it points at, so one free
// releases it, as the interface's callers expect.
constexpr unsigned kMagic = 0x4D415049;
// Sits directly before the Message pointer handed out; MAPIFreeBuffer steps back sizeof(BlockHead)
// from that pointer to check magic.
struct BlockHead {
  unsigned magic;
  unsigned pad;
};

// Lays out one calloc'd block: head, Message, two RecipDesc (sender, then the one recipient), the
// FileDescs, then every string with its terminator. Example: subject "hi", text "x\r\n", empty
// date, from "ann" and to "bob" take 2+3+0+3+3 = 11 bytes plus 5 terminators.
mapi::Message* NewMessage(const Mail& m, bool withFiles) {
  size_t files = withFiles ? m.files.size() : 0;
  // With withFiles false, no FileDesc room is reserved and fileCount is 0.
  size_t size = sizeof(BlockHead) + sizeof(mapi::Message) + 2 * sizeof(mapi::RecipDesc) + files * sizeof(mapi::FileDesc);
  size_t textAt = size;
  // Five terminators are counted even though an empty subject or date is not stored, so those
  // bytes stay unused.
  size += m.subject.size() + m.text.size() + m.date.size() + m.from.size() + m.to.size() + 5;
  for (size_t i = 0; i < files; ++i) size += m.files[i].first.size() + m.files[i].second.size() + 2;
  // calloc zeroes the block, so fields not set below are zero or null.
  char* block = static_cast<char*>(calloc(1, size));
  if (!block) return nullptr;
  reinterpret_cast<BlockHead*>(block)->magic = kMagic;
  auto* message = reinterpret_cast<mapi::Message*>(block + sizeof(BlockHead));
  auto* recips = reinterpret_cast<mapi::RecipDesc*>(message + 1);
  auto* fileDescs = reinterpret_cast<mapi::FileDesc*>(recips + 2);
  char* text = block + textAt;
  // Copies a string with its terminator at the cursor, moves the cursor past it and returns where
  // it was put; strings lie in call order.
  auto put = [&text](const std::string& s) {
    char* at = text;
    memcpy(at, s.c_str(), s.size() + 1);
    text += s.size() + 1;
    return at;
  };
  // An empty subject or date becomes a null pointer. Note text, sender and recipient always get a
  // string, which may be empty.
  message->subject = m.subject.empty() ? nullptr : put(m.subject);
  message->noteText = put(m.text);
  message->dateReceived = m.date.empty() ? nullptr : put(m.date);
  message->flags = m.unread ? mapi::kUnread : 0;
  recips[0].name = put(m.from);
  // Only the recipient gets recipClass 1; the sender keeps the zero from calloc.
  recips[1].recipClass = 1;
  recips[1].name = put(m.to);
  message->originator = &recips[0];
  message->recipCount = 1;
  message->recips = &recips[1];
  message->fileCount = static_cast<ULONG>(files);
  message->files = files ? fileDescs : nullptr;
  for (size_t i = 0; i < files; ++i) {
    // Every attachment's position is -1 cast to ULONG.
    fileDescs[i].position = static_cast<ULONG>(-1);
    fileDescs[i].pathName = put(m.files[i].first);
    fileDescs[i].fileName = put(m.files[i].second);
  }
  // Returns the pointer just past the head; the caller gives that same pointer to MAPIFreeBuffer
  // to release the whole block.
  return message;
}

// The library loads without the named function, as an older or damaged
// system's library would: its address in the export table is cleared.
void DropExport(const std::string& name) {
  // Walks this module's PE export directory. A matching name's entry in the ordinal table gives
  // its slot in the function table, and that address is set to 0.
  auto* base = reinterpret_cast<BYTE*>(g_module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // A module with no export directory has nothing to drop.
  if (!dir.VirtualAddress) return;
  auto* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto* names = reinterpret_cast<DWORD*>(base + exports->AddressOfNames);
  auto* ordinals = reinterpret_cast<WORD*>(base + exports->AddressOfNameOrdinals);
  auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    if (name != reinterpret_cast<const char*>(base + names[i])) continue;
    DWORD* slot = &functions[ordinals[i]];
    DWORD old;
    // The slot is made writable first, since a loaded image's export table is normally read-only.
    // If the protection cannot be changed the export stays; afterwards the old protection is put
    // back.
    if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) {
      *slot = 0;
      VirtualProtect(slot, sizeof *slot, old, &old);
    }
  }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // The handle is stored first because DropExport, and later BoxPath, read it. The drop happens
    // at process attach, while the library is still being loaded.
    g_module = instance;
    std::string drop = StandinEnv(PREFIX "DROP");
    if (!drop.empty()) DropExport(drop);
  }
  return TRUE;
}

__declspec(dllexport) ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR, LPSTR, ULONG flags, ULONG, mapi::Session* session) {
  // With no LOGON setting the log-on succeeds. Otherwise the setting is read as a decimal number
  // and returned as the result.
  std::string refuse = StandinEnv(PREFIX "LOGON");
  ULONG result = refuse.empty() ? mapi::kSuccess : strtoul(refuse.c_str(), nullptr, 10);
  // Only a success sets g_loggedOn and writes the session; the call is logged with its flags and
  // result in every case.
  if (result == mapi::kSuccess) {
    g_loggedOn = true;
    if (session) *session = kSession;
  }
  StandinLog(PREFIX "LOG", "MAPILogon flags=%lu -> %lu", static_cast<unsigned long>(flags),
             static_cast<unsigned long>(result));
  return result;
}

__declspec(dllexport) ULONG WINAPI MAPILogoff(mapi::Session session, ULONG_PTR, ULONG, ULONG) {
  // Logging off clears g_loggedOn whatever the outcome. A wrong handle, or no earlier log-on,
  // gives kInvalidSession.
  ULONG result = g_loggedOn && session == kSession ? mapi::kSuccess : mapi::kInvalidSession;
  g_loggedOn = false;
  StandinLog(PREFIX "LOG", "MAPILogoff -> %lu", static_cast<unsigned long>(result));
  return result;
}

__declspec(dllexport) ULONG WINAPI MAPIFindNext(mapi::Session session, ULONG_PTR, LPSTR, LPSTR seed, ULONG, ULONG,
                                                LPSTR id) {
  if (!g_loggedOn || session != kSession) return mapi::kInvalidSession;
  // Each call rereads the mailbox. No seed, or an empty one, gives the first id; otherwise the id
  // after the seed is given. With ids a, b, c: seed "b" gives "c", while seed "c" or an unknown
  // seed gives kNoMessages.
  std::vector<Mail> box = ReadBox();
  size_t next = 0;
  if (seed && seed[0]) {
    while (next < box.size() && box[next].id != seed) ++next;
    next = next < box.size() ? next + 1 : box.size();
  }
  ULONG result = next < box.size() ? mapi::kSuccess : mapi::kNoMessages;
  // lstrcpynA counts the terminator, so at most 63 characters land in id.
  if (result == mapi::kSuccess) lstrcpynA(id, box[next].id.c_str(), 64);
  StandinLog(PREFIX "LOG", "MAPIFindNext seed=%s -> %lu %s", seed ? seed : "", static_cast<unsigned long>(result),
             result == mapi::kSuccess ? id : "");
  return result;
}

__declspec(dllexport) ULONG WINAPI MAPIReadMail(mapi::Session session, ULONG_PTR, LPSTR id, ULONG flags, ULONG,
                                                mapi::Message** message) {
  if (!g_loggedOn || session != kSession) return mapi::kInvalidSession;
  std::vector<Mail> box = ReadBox();
  // Stays kInvalidMessage for a null id or one not in the mailbox; only the first record with the
  // id is handled.
  ULONG result = mapi::kInvalidMessage;
  std::string fail = StandinEnv(PREFIX "READ");
  // failId is the text before the first colon, or the whole setting when it has none.
  std::string failId = fail.substr(0, fail.find(':'));
  for (Mail& m : box) {
    if (!id || m.id != id) continue;
    // A READ setting naming this id fails the read with kFailure, or with the code after the
    // colon. *message is left unset and the file untouched.
    if (!fail.empty() && failId == m.id) {
      size_t colon = fail.find(':');
      result = colon == std::string::npos ? mapi::kFailure : strtoul(fail.c_str() + colon + 1, nullptr, 10);
      break;
    }
    *message = NewMessage(m, !(flags & mapi::kSuppressAttach));
    if (!*message) {
      result = mapi::kInsufficientMemory;
      break;
    }
    result = mapi::kSuccess;
    // Only a read without kPeek of an unread record rewrites the mailbox. If that write fails the
    // call reports kFailure, though *message is already filled.
    if (!(flags & mapi::kPeek) && m.unread) {
      m.unread = false;
      if (!WriteBox(box)) result = mapi::kFailure;
    }
    break;
  }
  StandinLog(PREFIX "LOG", "MAPIReadMail id=%s flags=0x%lx -> %lu", id ? id : "", static_cast<unsigned long>(flags),
             static_cast<unsigned long>(result));
  return result;
}

__declspec(dllexport) ULONG WINAPI MAPIFreeBuffer(LPVOID memory) {
  ULONG result = mapi::kFailure;
  if (memory) {
    // Finds the head just before the pointer NewMessage handed out. Only a matching magic frees
    // the block, and magic is cleared before the free; null or any other pointer gives kFailure.
    auto* head = reinterpret_cast<BlockHead*>(static_cast<char*>(memory) - sizeof(BlockHead));
    if (head->magic == kMagic) {
      head->magic = 0;
      free(head);
      result = mapi::kSuccess;
    }
  }
  StandinLog(PREFIX "LOG", "MAPIFreeBuffer -> %lu", static_cast<unsigned long>(result));
  return result;
}

// The rest are bound by the program but never called: each says so.
#define NOT_CALLED(name)                                \
  __declspec(dllexport) ULONG WINAPI name() {            \
    StandinLog(PREFIX "LOG", "%s (not expected)", #name); \
    return mapi::kFailure;                              \
  }
// Each expands to an export that takes no arguments, logs its own name with "(not expected)" and
// returns kFailure.
NOT_CALLED(MAPISendMail)
NOT_CALLED(MAPISendDocuments)
NOT_CALLED(MAPISaveMail)
NOT_CALLED(MAPIDeleteMail)
NOT_CALLED(MAPIAddress)
NOT_CALLED(MAPIDetails)
NOT_CALLED(MAPIResolveName)

}  // extern "C"
