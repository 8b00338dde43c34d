// Stands in for the outside terminal engine, commkit's client: loads
// commkit.dll, finds every function it uses by ordinal, owns the client
// window, answers the toolbox's notices, and runs a script of steps.
//
//   enginetest <script>
//
// Script lines (arguments in double quotes may use \r \n \\ \" \xNN):
//   forward on|off                 the client supplies the line itself
//   rule "<heard>" "<answer>"      the client's own line answers what it hears
//   open <name> <speed> <bits> <parity> <stop> <flow> <carrier> [<log>]
//   open-fails <error> <name> <speed> <bits> <parity> <stop> <flow> <carrier>
//   error-text "<text>"            the port's error text
//   send "<text>"                  write to the port
//   expect "<text>" <seconds>      read until the text has come
//   close
//   trace <file>                   trace records go to this file
//   trace-enter <function> | trace-exit <function>
//   trace-string <label> "<text>" | trace-long <label> <number>
//   trace-binary <label> "<data>" <hex flag>
//   delete <file>                  start a file afresh
//   compare <file> <golden>        times at line starts are masked; a golden
//                                  path starting with @ is beside the script
//   host <host script>             starts qvxhost.exe (@ for beside the script)
//   connect                        the client's own line becomes a TCP
//                                  connection to that host
//   host-heard "<entry>"           the host's log holds the entry (10 s)
//   qvx-create                     a QVX session for the port
//   qvx-start <class> <mode> <result>
//   qvx-ask <class> <function> <reply> "<text>" ok|fail
//                                  a request with one string, and its await
//   qvx-string "<text>" | qvx-long <n>   read from the reply
//   qvx-error <code> "<text>"      the session's error and its text
//   qvx-stop <final>
//   notices <code> <count>         how many notices of that code came
//   allocator                      the toolbox's blocks come from this
//                                  program's counting allocator (ordinal 800);
//                                  the first step, before any block exists
//   blocks-mark | blocks <count>   blocks live now against the mark
//   abort-at <n> [<code>]          the n-th abort query (1280, 1281, or the
//                                  code given) from now on asks to abort; 0 never
//   call <ordinal> <expect> <argument>...
//       calls the export with the arguments in order: session, none, a
//       number, s:<text>, x:<hex bytes>, d:<day>.<month>.<year> (a packed
//       date), out (a word it writes, printed); expect record (kept for
//       free), true, none or a number
//       (kept passes the kept record; expect any takes whatever comes)
//   free <ordinal>                 frees the kept record through that export
//   kept-bytes <offset> <hex>      the kept record holds these bytes there;
//                                  the offset may add pointers ("46+3P")
//   ordinals <count>               the library exports that many ordinals
//   free-block                     frees the kept block with ZrtMemFree
//   keep-mailbox                   the kept record is the mailbox, passed as
//                                  mailbox; cb:approve, cb:read, cb:write
//                                  pass this program's mailbox callbacks
//   mail-written <bytes> <calls>   what the write callback was given
//   (mail-message passes a message of one recipient and a five-byte part)
//   tapi-devices "<rows>"          the modem lines our tapi32.dll lists (its
//                                  file format), its log in tapi.log here
//   tapi-number <number>           the number the telephony line dials
//   tapi-line <index>              the answer to the choice of a line (529)
//   tapi-asked <count>             how often the toolbox asked for a line
//   modem-heard "<text>"           the fake modem's log holds the text
//                                  (past the mark, if one was set)
//   tapi-modem-mark                modem-heard looks only at what comes next
//   tapi-session <number> <user id> <password>
//                                  a connection session on the telephony line
//                                  dialling that number
//   tapi-connect <logon script> ok|fail [<count>]   ConnConnect with that
//                                  script (@ for beside this one), capabilities
//                                  5 and 2 (the first <count> of them, 0 stays
//                                  at the host's prompt)
//   tapi-disconnect                ConnDisconnect, then the session goes
//   tapi-file <file> <bytes> [<seed>]   a file of that many varied bytes
//   tapi-transfer "<command>" ok|fail   the command goes to the host at its
//                                  prompt; its DLE "B" hands the line to a
//                                  B-protocol transfer (ordinals 130-135)
//   tapi-same <file> <file>        the two files hold the same bytes
//   conn-file <file> "<text>"      writes a file here; @port becomes the
//                                  stand-in host's TCP port
//   conn-create | conn-destroy     a connection session for the client
//   conn-load <ini> <connection>   loads a stored connection (ordinal 480)
//   conn-password "<text>"         what the client types at a prompt (771)
//   conn-watch <ini>               the INI as it is at the first keep-alive
//                                  while it holds a password
//   conn-connect <script> <expect> ConnConnect (430): 1 connected, 0 not
//   conn-disconnect
//   conn-name <connection>         the session's current connection
//   conn-shown "<text>" [no]       a status text (769) the client was shown
//                                  (or was not)
//   conn-asked <count>             prompts (771) the client answered
//   file-has <file> "<text>" yes|no, watched-has "<text>" yes|no
//   dun-book "<rows>"              the phonebook of our rasapi32.dll (its file
//                                  format), its log in ras.log here
//   dun-dials "<outcomes>"         each dial's outcome (the library's format)
//   dun-heard "<text>" yes|no      the dial-up library's log holds the text
//   dun-disconnect                 ends the toolbox's use of dial-up (86)
//   conn-status-mode <mode>        the status window's mode (ordinal 698)
//   conn-status "<text>"           shows the status window (ordinal 494)
//   conn-status-close              closes it
//   conn-pause                     waits the hold time, windows served
//   conn-settings <ini> <connection>  the settings dialog (ordinal 490)
//   conn-save-until-stopped <ini> <connection>  saves the user name "Save <n>"
//                                  again and again until ended from outside
//   conn-hold <seconds>            the toolbox's dialogs stay up this long,
//                                  then a password prompt gets the typed
//                                  password and OK, any other Cancel; 0: the
//                                  user answers them
// Every step prints one line; the exit code is the number of failed steps.
#include <winsock2.h>
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/time_scale.h"

namespace {
// How long the host's log may take to hold an entry.
constexpr DWORD kHostHeardMs = 10000;
struct PortObject;
struct QvxSession;
struct PortSettingsRecord;
#pragma pack(push, 1)
struct Block {
  uintptr_t word0, argument;
  uint32_t value;
  PortObject* port;
};
#pragma pack(pop)

// The toolbox's functions, by ordinal.
struct Toolbox {
  HMODULE dll = nullptr;
  PortObject*(WINAPI* PortCreate)(HWND);
  void(WINAPI* PortDestroy)(PortObject*);
  void(WINAPI* PortClose)(PortObject*);
  int(WINAPI* PortOpen)(PortObject*, const char*, int32_t, int32_t, const char*, int32_t, int32_t, int32_t,
                        const char*);
  uint16_t(WINAPI* PortWrite)(PortObject*, const void*, uint16_t);
  uint16_t(WINAPI* PortWaitChar)(PortObject*, int16_t);
  void(WINAPI* PortSetForwarded)(PortObject*, int);
  uint16_t(WINAPI* PortGetError)(PortObject*);
  char*(WINAPI* PortErrorText)(PortObject*);
  void(WINAPI* ZrtMemFree)(void**);
  int(WINAPI* TraceEnter)(const char*, const char*, int, const char*);
  int(WINAPI* TraceExit)(const char*, const char*, int, const char*);
  int(WINAPI* TraceString)(const char*, const char*, int, const char*, const char*);
  int(WINAPI* TraceBinary)(const char*, const char*, int, const char*, const void*, uint16_t, int);
  int(WINAPI* TraceLong)(const char*, const char*, int, const char*, int32_t);
  QvxSession*(WINAPI* QvxCreate)(HWND);
  void(WINAPI* QvxDestroy)(QvxSession*);
  int(WINAPI* QvxStart)(QvxSession*, PortObject*, uint8_t, uint8_t);
  void(WINAPI* QvxStop)(QvxSession*, int);
  void(WINAPI* QvxBeginRequest)(QvxSession*, uint8_t, uint8_t);
  void(WINAPI* QvxPutString)(QvxSession*, const char*);
  int(WINAPI* QvxSendRequest)(QvxSession*);
  int(WINAPI* QvxAwaitReply)(QvxSession*, uint8_t, uint8_t, uint8_t);
  char*(WINAPI* QvxGetString)(QvxSession*);
  uint32_t(WINAPI* QvxGetLong)(QvxSession*);
  uint16_t(WINAPI* QvxGetError)(QvxSession*);
  char*(WINAPI* QvxErrorText)(QvxSession*);
  int(WINAPI* ZrtSetAllocator)(void*(WINAPI*)(uint32_t), void(WINAPI*)(void*));

  template <class Fn>
  bool Find(Fn& function, int ordinal) {
    // Through void*: GetProcAddress gives every export as FARPROC.
    function = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(ordinal))));
    if (!function) printf("FAIL ordinal %d not found\n", ordinal);
    return function != nullptr;
  }
  // The telephony exports, found apart so a script without them still runs.
  PortSettingsRecord*(WINAPI* PortGetSettings)(PortObject*) = nullptr;
  void(WINAPI* SettingsSetTapiNumber)(PortSettingsRecord*, const char*) = nullptr;
  bool LoadTelephony() { return Find(PortGetSettings, 700) & Find(SettingsSetTapiNumber, 1013); }
  // A connection session over the telephony line.
  void*(WINAPI* ConnCreate)(HWND) = nullptr;
  void(WINAPI* ConnDestroy)(void*) = nullptr;
  int(WINAPI* ConnConnect)(void*, const char*, uint16_t, const uint8_t*, const char*, const char*) = nullptr;
  int(WINAPI* ConnDisconnect)(void*, const char*) = nullptr;
  PortSettingsRecord*(WINAPI* ConnPortSettings)(void*) = nullptr;
  void(WINAPI* ConnSetUserId)(void*, const char*) = nullptr;
  void(WINAPI* ConnSetPassword)(void*, const char*) = nullptr;
  void(WINAPI* ConnSetPhone)(void*, const char*) = nullptr;
  void(WINAPI* ConnSetConnectionType)(void*, uint32_t) = nullptr;
  uint16_t(WINAPI* ConnGetError)(void*) = nullptr;
  PortObject*(WINAPI* ConnGetPort)(void*) = nullptr;
  void*(WINAPI* BpTransferCreate)(HWND, int, PortObject*) = nullptr;
  void(WINAPI* BpTransferFree)(void*) = nullptr;
  int(WINAPI* BpTransferRun)(void*) = nullptr;
  int(WINAPI* BpTransferDone)(void*) = nullptr;
  void(WINAPI* SettingsSetPortName)(PortSettingsRecord*, const char*) = nullptr;
  bool LoadTelephonySession() {
    return LoadTelephony() & Find(ConnCreate, 433) & Find(ConnDestroy, 432) & Find(ConnConnect, 430) &
           Find(ConnDisconnect, 431) & Find(ConnPortSettings, 640) & Find(ConnSetUserId, 656) &
           Find(ConnSetPassword, 662) & Find(ConnSetConnectionType, 695) & Find(ConnGetError, 668) &
           Find(ConnSetPhone, 642) & Find(SettingsSetPortName, 705) & Find(ConnGetPort, 650) & Find(BpTransferCreate, 130) &
           Find(BpTransferFree, 131) & Find(BpTransferRun, 132) & Find(BpTransferDone, 135);
  }

  bool Load() {
    dll = LoadLibraryA("commkit.dll");
    if (!dll) {
      printf("FAIL commkit.dll not loaded (%lu)\n", GetLastError());
      return false;
    }
    return Find(PortCreate, 2) & Find(PortDestroy, 3) & Find(PortClose, 5) & Find(PortOpen, 8) & Find(PortWrite, 13) &
           Find(PortWaitChar, 19) & Find(PortSetForwarded, 83) & Find(PortGetError, 84) & Find(PortErrorText, 71) &
           Find(ZrtMemFree, 61) & Find(TraceEnter, 1080) & Find(TraceExit, 1081) & Find(TraceString, 1082) &
           Find(TraceBinary, 1083) & Find(TraceLong, 1086) & Find(QvxCreate, 151) & Find(QvxDestroy, 152) &
           Find(QvxStart, 153) & Find(QvxStop, 155) & Find(QvxBeginRequest, 191) & Find(QvxPutString, 197) &
           Find(QvxSendRequest, 200) & Find(QvxAwaitReply, 203) & Find(QvxGetString, 209) & Find(QvxGetLong, 206) &
           Find(QvxGetError, 619) & Find(QvxErrorText, 150) & Find(ZrtSetAllocator, 800);
  }
};

// The client's own line, used while the port is forwarded.
struct ClientLine {
  bool open = false;
  std::string heard;
  std::deque<char> pending;
  std::vector<std::pair<std::string, std::string>> rules;
  int keepAlives = 0;
  SOCKET socket = INVALID_SOCKET;  // when connected, the line is this connection
  std::vector<unsigned> notices;
  int abortAt = 0, abortQueries = 0;
  unsigned abortCode = 0;  // 1280 or 1281 alone (or the line's 512); 0 both
  int16_t tapiLine = 0;  // answer to notice 529
  int tapiAsked = 0;

  void Hear(const char* bytes, uint32_t count) {
    if (socket != INVALID_SOCKET) {
      for (uint32_t sent = 0; sent < count;) {
        int n = send(socket, bytes + sent, int(count - sent), 0);
        if (n <= 0) break;
        sent += uint32_t(n);
      }
      return;
    }
    heard.append(bytes, count);
    for (const auto& [trigger, answer] : rules) {
      size_t at = heard.find(trigger);
      if (at == std::string::npos) continue;
      pending.insert(pending.end(), answer.begin(), answer.end());
      heard.erase(0, at + trigger.size());
    }
  }
};

// The one line this test engine drives, reached from the toolbox's notices.
ClientLine g_line;

// A connection session's notices to the client: status texts, the prompts
// it answers with the typed password, and the watched INI at a keep-alive.
#pragma pack(push, 1)
struct PromptRecord {
  uint16_t maximum;
  const char* prompt;
  char* buffer;
  const char* title;
  int32_t hidden;
  int32_t field;
};
#pragma pack(pop)
struct ConnectionWatch {
  std::string password;
  int asked = 0;
  std::vector<std::string> shown;
  std::string watched, seen;
};
// The one session's answers and what it showed, reached from the notices.
ConnectionWatch g_conn;

// Answers the toolbox's dialogs of this thread after they have been up for
// the hold time: a password prompt (its hidden entry, 1102) with the typed
// password and OK, any other with Cancel.
int g_holdSeconds = 0;
HWND g_heldDialog = nullptr;
DWORD g_heldSince = 0;
BOOL CALLBACK FindHeldDialog(HWND window, LPARAM found) {
  char kind[16] = {};
  GetClassNameA(window, kind, sizeof kind);
  // The status window (its text is item 1120) stays; only questions are answered.
  if (IsWindowVisible(window) && strcmp(kind, "#32770") == 0 && IsWindowEnabled(window) && !GetDlgItem(window, 1120)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}
void CALLBACK AnswerHeldDialog(HWND, UINT, UINT_PTR, DWORD) {
  if (g_holdSeconds <= 0) return;
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindHeldDialog, reinterpret_cast<LPARAM>(&dialog));
  if (dialog != g_heldDialog) {
    g_heldDialog = dialog;
    g_heldSince = GetTickCount();
    return;
  }
  if (!dialog || GetTickCount() - g_heldSince < DWORD(g_holdSeconds) * 1000) return;
  HWND secret = GetDlgItem(dialog, 1102);
  if (secret && IsWindowVisible(secret)) {
    SetWindowTextA(secret, g_conn.password.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  } else if (GetDlgItem(dialog, IDCANCEL) && IsWindowVisible(GetDlgItem(dialog, IDCANCEL))) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  g_heldDialog = nullptr;
}
std::string ReadFileText(const std::string& path);

// A prompt: the typed password.
void AnswerPrompt(LPARAM lParam) {
  auto* prompt = reinterpret_cast<PromptRecord*>(lParam);
  ++g_conn.asked;
  if (prompt && prompt->buffer) {
    size_t n = std::min<size_t>(g_conn.password.size(), prompt->maximum);
    memcpy(prompt->buffer, g_conn.password.data(), n);
    prompt->buffer[n] = 0;
  }
}

// A keep-alive: the watched file is read once it holds the password.
void KeepAlive() {
  ++g_line.keepAlives;
  if (!g_conn.watched.empty() && g_conn.seen.empty()) {
    std::string text = ReadFileText(g_conn.watched);
    if (text.find("Password=") != std::string::npos) g_conn.seen = text;
  }
}

// A read: the bytes waiting, their count in the high half.
void ReadLine(Block* block) {
  auto* buffer = reinterpret_cast<char*>(uintptr_t(block->argument));
  uint32_t maximum = block->value & 0xFFFF, count = 0;
  if (g_line.socket != INVALID_SOCKET) {
    u_long waiting = 0;
    ioctlsocket(g_line.socket, FIONREAD, &waiting);
    int got = waiting ? recv(g_line.socket, buffer, int(std::min<u_long>(waiting, maximum)), 0) : 0;
    block->value = uint32_t(got > 0 ? got : 0) << 16;
    return;
  }
  while (count < maximum && !g_line.pending.empty()) {
    buffer[count++] = g_line.pending.front();
    g_line.pending.pop_front();
  }
  block->value = count << 16;
}

// The engine's notices arrive as WM_USER, their code in wParam.
void OnEngineNotice(WPARAM code, LPARAM lParam) {
  auto* block = reinterpret_cast<Block*>(lParam);
  if (code >= 1280) g_line.notices.push_back(unsigned(code));
  if ((code == 1280 || code == 1281 || (code == 512 && g_line.abortCode == 512)) &&
      (!g_line.abortCode || code == g_line.abortCode) && g_line.abortAt &&
      ++g_line.abortQueries == g_line.abortAt)
    *reinterpret_cast<int32_t*>(lParam) = 1;
  switch (code) {
    case 769:  // a status text
      if (lParam) g_conn.shown.push_back(reinterpret_cast<const char*>(lParam));
      break;
    case 771: AnswerPrompt(lParam); break;
    case 513: KeepAlive(); break;
    case 529:  // which telephony line: the row's index in the low 16 bits
      ++g_line.tapiAsked;
      block->value = uint16_t(g_line.tapiLine);
      break;
    case 518:
      g_line.open = true;
      block->value = 1;
      break;                                              // open
    case 517: g_line.open = false; break;                 // close
    case 520: block->value = 1; break;                    // probe
    case 519: block->value = 1; break;                    // set up
    case 521: block->value = g_line.open ? 2 : 0; break;  // modem status: carrier
    case 522:                                             // write
      g_line.Hear(reinterpret_cast<const char*>(uintptr_t(block->argument)), block->value);
      break;
    case 525: ReadLine(block); break;
    default: break;
  }
}

LRESULT CALLBACK ClientProcedure(HWND window, UINT message, WPARAM code, LPARAM lParam) {
  switch (message) {
    case WM_USER: OnEngineNotice(code, lParam); return 0;
    default: return DefWindowProcA(window, message, code, lParam);
  }
}

// The counting allocator: blocks of the toolbox's own kind, so one made
// before it was installed still frees.
long g_liveBlocks = 0;
void* WINAPI CountingAlloc(uint32_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
  void* pointer = block ? GlobalLock(block) : nullptr;
  if (pointer) ++g_liveBlocks;
  return pointer;
}
void WINAPI CountingFree(void* pointer) {
  HGLOBAL block = GlobalHandle(pointer);
  if (!block) return;
  --g_liveBlocks;
  GlobalUnlock(block);
  GlobalFree(block);
}

// The mailbox's callbacks: every send approved, no part data, written
// bytes counted.
long g_mailWritten = 0, g_mailWrites = 0;
int WINAPI MailApprove(void*, void*) { return 1; }
// One part's bytes, then its end.
long g_mailReads = 0;
int WINAPI MailReadPart(const void*, uint8_t* buffer, int size, void*) {
  if (g_mailReads++ || size < 5) return 0;
  memcpy(buffer, "hello", 5);
  return 5;
}

// A message as the mailbox takes it (its declaration, on either target):
// one recipient and one part of five bytes.
struct MailRecipient {
  MailRecipient* next;
  const char* name;
  const char* address;
  uint16_t attribute;
  uint8_t byte;
};
struct MailPart {
  uint32_t size, a, b;
};
struct MailMessage {
  int32_t firstOption;
  const char* s1;
  const char* s2;
  int32_t hasDateTime1, hasDateTime2;
  uint32_t dateTime1Low, dateTime2Low;
  uint16_t dateTime1High, dateTime2High;
  const char* text;
  MailRecipient* recipients;
  uint16_t recipientTotal;
  uint16_t partCount;
  const MailPart* parts;
};
// The one mail the mail steps send, whose pointers must outlive the call.
MailRecipient g_mailTo = {nullptr, "a", "a@x", 0, 0};
MailPart g_mailPart = {5, 1, 2};
MailMessage g_mailMessage = {0, "Hi", "", 0, 0, 0, 0, 0, 0, nullptr, &g_mailTo, 1, 1, &g_mailPart};
int WINAPI MailWriteData(const uint8_t*, int length, int, void*) {
  g_mailWritten += length;
  ++g_mailWrites;
  return 1;
}

// A call by ordinal with `count` word arguments: every export takes words
// of at most 32 bits, each in one slot on both targets.
template <size_t... I>
uintptr_t CallWith(FARPROC function, const uintptr_t* a, std::index_sequence<I...>) {
  using Fn = uintptr_t(WINAPI*)(decltype(I, uintptr_t())...);
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(function))(a[I]...);
}
template <size_t... N>
uintptr_t CallWords(FARPROC function, const std::vector<uintptr_t>& a, std::index_sequence<N...>) {
  using Caller = uintptr_t (*)(FARPROC, const uintptr_t*, const void*);
  static const Caller callers[] = {[](FARPROC f, const uintptr_t* w, const void*) {
    return CallWith(f, w, std::make_index_sequence<N>());
  }...};
  return a.size() < sizeof...(N) ? callers[a.size()](function, a.data(), nullptr) : 0;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
          word += line[i];
          continue;
        }
        char next = line[++i];
        if (next == 'r')
          word += '\r';
        else if (next == 'n')
          word += '\n';
        else if (next == 'x' && i + 2 < line.size()) {
          word += char(strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
          i += 2;
        } else
          word += next;
      }
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ') word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

std::string ReadFileText(const std::string& name) {
  std::string text;
  FILE* file = fopen(name.c_str(), "rb");
  if (!file) return text;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  fclose(file);
  return text;
}

// Times at the starts of lines differ from run to run.
std::string MaskTimes(const std::string& text) {
  std::string masked = text;
  for (size_t at = 0; at < masked.size();) {
    if (at + 8 <= masked.size() && masked[at + 2] == ':' && masked[at + 5] == ':' && isdigit(uint8_t(masked[at])))
      masked.replace(at, 8, "hh:mm:ss");
    size_t end = masked.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return masked;
}

std::string Printable(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else if (uint8_t(c) < 32)
      shown += '.';
    else
      shown += c;
  }
  return shown;
}

struct Runner {
  Toolbox toolbox;
  HWND client = nullptr;
  PortObject* port = nullptr;
  std::string scriptDir;
  std::string traceFile;
  int failures = 0;
  QvxSession* session = nullptr;
  uintptr_t kept = 0;   // the last record a call gave
  uintptr_t mailbox = 0;
  long blockMark = 0;
  HANDLE hostProcess = nullptr;
  std::string hostPort;  // as the host wrote it, once it listens

  // The port the host listens on, or empty while its file is not there
  // whole or cannot be read.
  static std::string PortInFile() {
    std::string port = ReadFileText("qvxhost.port");
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    return atoi(port.c_str()) > 0 ? port : std::string();
  }
  void* telephonySession = nullptr;
  size_t modemMark = 0;  // modem-heard looks past this much of the modem's log

  void Report(bool ok, const std::string& what) {
    printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    fflush(stdout);
    if (!ok) ++failures;
  }

  bool Open(const std::vector<std::string>& w, size_t from, const char* log) {
    return toolbox.PortOpen(port, w[from].c_str(), atol(w[from + 1].c_str()), atol(w[from + 2].c_str()),
                            w[from + 3].c_str(), atol(w[from + 4].c_str()), atol(w[from + 5].c_str()),
                            atol(w[from + 6].c_str()), log) == 1;
  }

  void Step(const std::vector<std::string>& w, const std::string& line) {
    const std::string& verb = w[0];
    if (verb.rfind("tapi-", 0) == 0 || verb == "modem-heard") return TelephonyStep(w, line);
    if (verb.rfind("conn-", 0) == 0 || verb == "file-has" || verb == "watched-has" || verb.rfind("dun-", 0) == 0)
      return ConnectionStep(w, line);
    auto argument = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
    if (verb == "forward") {
      toolbox.PortSetForwarded(port, argument(1) == "on");
      Report(true, line);
    } else if (verb == "rule" && w.size() >= 3) {
      g_line.rules.emplace_back(w[1], w[2]);
      Report(true, line);
    } else if (verb == "open" && w.size() >= 8) {
      bool ok = Open(w, 1, w.size() > 8 ? w[8].c_str() : nullptr);
      Report(ok, line + (ok ? "" : " (error " + std::to_string(toolbox.PortGetError(port)) + ")"));
    } else if (verb == "open-fails" && w.size() >= 9) {
      bool opened = Open(w, 2, nullptr);
      uint16_t error = toolbox.PortGetError(port);
      Report(!opened && error == atoi(w[1].c_str()), line + " (error " + std::to_string(error) + ")");
    } else if (verb == "error-text") {
      char* text = toolbox.PortErrorText(port);
      std::string got = text ? text : "(none)";
      toolbox.ZrtMemFree(reinterpret_cast<void**>(&text));
      Report(got == argument(1), line + " (got \"" + got + "\")");
    } else if (verb == "send") {
      std::string text = argument(1);
      bool ok = toolbox.PortWrite(port, text.data(), uint16_t(text.size())) == text.size();
      Report(ok, line);
    } else if (verb == "expect") {
      std::string wanted = argument(1), got;
      int seconds = atoi(argument(2).c_str());
      DWORD deadline = GetTickCount() + DWORD(seconds) * 1000;
      while (got.find(wanted) == std::string::npos && int32_t(GetTickCount() - deadline) < 0) {
        uint16_t byte = toolbox.PortWaitChar(port, 1);
        if (byte != 0xFFFF) got += char(byte);
      }
      Report(got.find(wanted) != std::string::npos, line + " (got \"" + Printable(got) + "\")");
    } else if (verb == "close") {
      toolbox.PortClose(port);
      Report(true, line);
    } else if (verb == "trace") {
      traceFile = argument(1);
      Report(true, line);
    } else if (verb == "trace-enter") {
      Report(toolbox.TraceEnter(traceFile.c_str(), "engine.c", 10, argument(1).c_str()) != 0, line);
    } else if (verb == "trace-exit") {
      Report(toolbox.TraceExit(traceFile.c_str(), "engine.c", 90, argument(1).c_str()) != 0, line);
    } else if (verb == "trace-string") {
      Report(toolbox.TraceString(traceFile.c_str(), "engine.c", 20, argument(1).c_str(), argument(2).c_str()) != 0,
             line);
    } else if (verb == "trace-long") {
      Report(toolbox.TraceLong(traceFile.c_str(), "engine.c", 30, argument(1).c_str(), atol(argument(2).c_str())) != 0,
             line);
    } else if (verb == "trace-binary") {
      std::string data = argument(2);
      Report(toolbox.TraceBinary(traceFile.c_str(), "engine.c", 40, argument(1).c_str(), data.data(),
                                 uint16_t(data.size()), atoi(argument(3).c_str())) != 0,
             line);
    } else if (verb == "delete") {
      DeleteFileA(argument(1).c_str());
      Report(GetFileAttributesA(argument(1).c_str()) == INVALID_FILE_ATTRIBUTES, line);
    } else if (verb == "compare") {
      std::string golden = argument(2);
      if (!golden.empty() && golden[0] == '@') golden = scriptDir + golden.substr(1);
      std::string expected = ReadFileText(golden), actual = MaskTimes(ReadFileText(argument(1)));
      bool ok = !expected.empty() && expected == actual;
      Report(ok, line);
      if (!ok) printf("---- got\n%s---- expected\n%s----\n", actual.c_str(), expected.c_str());
    } else if (verb == "host" || verb == "connect" || verb == "host-heard" || verb.rfind("qvx-", 0) == 0 ||
               verb == "notices" || verb == "call" || verb.rfind("free", 0) == 0 || verb == "allocator" ||
               verb.rfind("blocks", 0) == 0 || verb == "abort-at" || verb == "keep-mailbox" || verb == "mail-written" ||
               verb == "kept-bytes" || verb == "ordinals") {
      QvxStep(w, line, argument);
    } else {
      Report(false, "unknown step: " + line);
    }
  }

  void TelephonyStep(const std::vector<std::string>& w, const std::string& line) {
    const std::string& verb = w[0];
    std::string value = w.size() > 1 ? w[1] : std::string();
    if (verb == "tapi-devices") {
      char here[MAX_PATH];
      GetCurrentDirectoryA(sizeof here, here);
      std::string devices = std::string(here) + "\\tapi-devices.txt";
      FILE* file = fopen(devices.c_str(), "wb");
      if (file) {
        fwrite(value.data(), 1, value.size(), file);
        fclose(file);
      }
      SetEnvironmentVariableA("TAPI_STANDIN_DEVICES", devices.c_str());
      SetEnvironmentVariableA("TAPI_STANDIN_LOG", (std::string(here) + "\\tapi.log").c_str());
      Report(file != nullptr, line);
    } else if (verb == "tapi-number") {
      bool ok = toolbox.LoadTelephony();
      if (ok) toolbox.SettingsSetTapiNumber(toolbox.PortGetSettings(port), value.c_str());
      Report(ok, line);
    } else if (verb == "tapi-line") {
      g_line.tapiLine = int16_t(atoi(value.c_str()));
      Report(true, line);
    } else if (verb == "tapi-asked") {
      Report(g_line.tapiAsked == atoi(value.c_str()), line + " (" + std::to_string(g_line.tapiAsked) + ")");
    } else if (verb == "tapi-session" && w.size() >= 4) {
      bool ok = toolbox.LoadTelephonySession();
      if (ok) telephonySession = toolbox.ConnCreate(client);
      ok = ok && telephonySession;
      if (ok) {
        PortSettingsRecord* settings = toolbox.ConnPortSettings(telephonySession);
        toolbox.SettingsSetPortName(settings, "TELEPHONY");
        toolbox.SettingsSetTapiNumber(settings, value.c_str());
        // A connection dials the session's own number.
        toolbox.ConnSetPhone(telephonySession, value.c_str());
        toolbox.ConnSetUserId(telephonySession, w[2].c_str());
        toolbox.ConnSetPassword(telephonySession, w[3].c_str());
        toolbox.ConnSetConnectionType(telephonySession, 2);  // the line dials itself: no modem commands
      }
      Report(ok, line);
    } else if (verb == "tapi-connect" && w.size() >= 3 && telephonySession) {
      static const uint8_t capabilities[6] = {5, 0, 0, 2, 0, 0};
      uint16_t count = w.size() > 3 ? uint16_t(atoi(w[3].c_str())) : 2;
      int result = toolbox.ConnConnect(telephonySession, Beside(value).c_str(), count, capabilities, "PL:32:x,Pelmora",
                                       "data.log");
      bool ok = (result == 1) == (w[2] == "ok");
      std::string said = " (" + std::to_string(result) + ", error " +
                         std::to_string(toolbox.ConnGetError(telephonySession)) + ")";
      // A failure this far from the line says what the modem and the line heard.
      if (!ok) said += "\n  modem heard: \"" + Printable(ModemLogSinceMark()) + "\"\n  line: \"" +
                          Printable(TapiLog()) + "\"";
      Report(ok, line + said);
    } else if (verb == "tapi-disconnect" && telephonySession) {
      int result = toolbox.ConnDisconnect(telephonySession, nullptr);
      toolbox.ConnDestroy(telephonySession);
      telephonySession = nullptr;
      Report(result == 1, line);
    } else if (verb == "tapi-file" && w.size() >= 3) {
      std::string bytes(size_t(atol(w[2].c_str())), '\0');
      uint32_t state = w.size() > 3 ? uint32_t(atol(w[3].c_str())) : 12345u;
      for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 16);
      }
      FILE* file = fopen(value.c_str(), "wb");
      bool ok = file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
      if (file) fclose(file);
      Report(ok, line);
    } else if (verb == "tapi-transfer" && w.size() >= 3 && telephonySession) {
      PortObject* linePort = toolbox.ConnGetPort(telephonySession);
      std::string command = value + "\r";
      toolbox.PortWrite(linePort, command.data(), uint16_t(command.size()));
      // The terminal's part: DLE "B" hands the line over to the transfer.
      std::string got;
      DWORD deadline = GetTickCount() + 20000;
      while (got.find("\x10"
                      "B") == std::string::npos &&
             int32_t(GetTickCount() - deadline) < 0) {
        uint16_t byte = toolbox.PortWaitChar(linePort, 1);
        if (byte != 0xFFFF) got += char(byte);
      }
      int result = -1, done = 0;
      if (got.find("\x10"
                   "B") != std::string::npos) {
        void* transfer = toolbox.BpTransferCreate(client, 1, linePort);
        if (transfer) {
          result = toolbox.BpTransferRun(transfer);
          done = toolbox.BpTransferDone(transfer);
          toolbox.BpTransferFree(transfer);
        }
      }
      Report((result == 1) == (w[2] == "ok"),
             line + " (" + std::to_string(result) + ", done " + std::to_string(done) + ")");
    } else if (verb == "tapi-same" && w.size() >= 3) {
      std::string a = ReadFileText(value), b = ReadFileText(w[2]);
      Report(!a.empty() && a == b, line + " (" + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ")");
    } else if (verb == "modem-heard") {
      Report(ModemLogSinceMark().find(value) != std::string::npos, line);
    } else if (verb == "tapi-modem-mark") {
      const char* log = getenv("COMMKIT_TEST_MODEM_LOG");
      modemMark = log ? ReadFileText(log).size() : 0;
      Report(true, line);
    } else {
      Report(false, "unknown step: " + line);
    }
  }

  void* connection = nullptr;
  void ConnectionStep(const std::vector<std::string>& w, const std::string& line) {
    const std::string& verb = w[0];
    auto argument = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
    auto at = [&](int ordinal) {
      // Through void*: GetProcAddress gives every export as FARPROC.
      return reinterpret_cast<void*>(GetProcAddress(toolbox.dll, MAKEINTRESOURCEA(ordinal)));
    };
    auto has = [&](const std::string& text) {
      bool wanted = argument(w.size() - 1) != "no";
      return (text.find(argument(w.size() - 2)) != std::string::npos) == wanted;
    };
    if (verb == "conn-file") {
      std::string text = argument(2);
      for (size_t p; (p = text.find("@port")) != std::string::npos;) text.replace(p, 5, hostPort);
      FILE* file = fopen(argument(1).c_str(), "wb");
      if (file) {
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
      }
      Report(file != nullptr, line);
    } else if (verb == "conn-create") {
      connection = reinterpret_cast<void*(WINAPI*)(HWND)>(at(433))(client);
      Report(connection != nullptr, line);
    } else if (verb == "conn-destroy") {
      reinterpret_cast<void(WINAPI*)(void*)>(at(432))(connection);
      connection = nullptr;
      Report(true, line);
    } else if (verb == "conn-load") {
      auto load =
          reinterpret_cast<int(WINAPI*)(void*, const char*, const char*, const char*, int, int, int32_t)>(at(480));
      Report(load(connection, argument(1).c_str(), "engine", argument(2).c_str(), 0, 0, 0) == 1, line);
    } else if (verb == "conn-password") {
      g_conn.password = argument(1);
      Report(true, line);
    } else if (verb == "conn-watch") {
      g_conn.watched = argument(1);
      g_conn.seen.clear();
      Report(true, line);
    } else if (verb == "conn-connect") {
      auto connect = reinterpret_cast<int(WINAPI*)(void*, const char*, uint16_t, const uint8_t*, const char*,
                                                   const char*)>(at(430));
      const uint8_t capabilities[] = {5, 0, 0};
      g_conn.shown.clear();
      g_conn.asked = 0;
      int result = connect(connection, Beside(argument(1)).c_str(), 1, capabilities, "PL:32:x,Pelmora", "");
      int error = reinterpret_cast<uint16_t(WINAPI*)(void*)>(at(668))(connection);
      Report(result == atoi(argument(2).c_str()),
             line + " (result " + std::to_string(result) + ", error " + std::to_string(error) + ")");
    } else if (verb == "conn-disconnect") {
      reinterpret_cast<int(WINAPI*)(void*, const char*)>(at(431))(connection, nullptr);
      Report(true, line);
    } else if (verb == "conn-name") {
      char* name = reinterpret_cast<char*(WINAPI*)(void*)>(at(453))(connection);
      std::string got = TakeText(name);
      Report(got == argument(1), line + " (\"" + got + "\")");
    } else if (verb == "conn-shown") {
      bool found = std::find(g_conn.shown.begin(), g_conn.shown.end(), argument(1)) != g_conn.shown.end();
      std::string all;
      for (const std::string& text : g_conn.shown) all += " \"" + text + "\"";
      Report(found == (argument(2) != "no"), line + " (shown" + all + ")");
    } else if (verb == "conn-asked") {
      Report(g_conn.asked == atoi(argument(1).c_str()), line + " (" + std::to_string(g_conn.asked) + ")");
    } else if (verb == "conn-status-mode") {
      reinterpret_cast<void(WINAPI*)(void*, int32_t)>(at(698))(connection, atoi(argument(1).c_str()));
      Report(true, line);
    } else if (verb == "conn-status") {
      Report(reinterpret_cast<int(WINAPI*)(void*, const char*)>(at(494))(connection, argument(1).c_str()) == 1, line);
    } else if (verb == "conn-pause") {
      // The hold time with this program's windows served, so a window stays
      // in view before the next step.
      for (DWORD start = GetTickCount(); GetTickCount() - start < DWORD(g_holdSeconds) * 1000;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&message);
          DispatchMessageA(&message);
        }
        Sleep(20);
      }
      Report(true, line);
    } else if (verb == "conn-status-close") {
      reinterpret_cast<int(WINAPI*)(void*, const char*)>(at(494))(connection, nullptr);
      Report(true, line);
    } else if (verb == "conn-hold") {
      g_holdSeconds = atoi(argument(1).c_str());
      static UINT_PTR timer = SetTimer(nullptr, 0, 200, AnswerHeldDialog);
      Report(timer != 0, line);
    } else if (verb == "conn-settings") {
      auto settings =
          reinterpret_cast<int(WINAPI*)(void*, HWND, const char*, const char*, const char*, const char*)>(at(490));
      int result = settings(connection, nullptr, nullptr, argument(2).c_str(), argument(1).c_str(), nullptr);
      Report(true, line + " (result " + std::to_string(result) + ")");
    } else if (verb == "conn-save-until-stopped") {
      // Save after save of the user name "Save <n>" (ordinals 654, 482), for
      // a test that ends this process in the middle of one; it stops by
      // itself after many.
      auto setName = reinterpret_cast<void(WINAPI*)(void*, const char*)>(at(654));
      auto save = reinterpret_cast<int(WINAPI*)(void*, const char*, const char*, const uint32_t*, int)>(at(482));
      const uint32_t userName[5] = {1, 0, 0, 0, 0};
      for (int n = 1; n <= 100000; ++n) {
        setName(connection, ("Save " + std::to_string(n)).c_str());
        if (save(connection, argument(1).c_str(), argument(2).c_str(), userName, 0) != 1) {
          Report(false, line + " (save " + std::to_string(n) + " failed)");
          return;
        }
      }
      Report(true, line);
    } else if (verb == "dun-book") {
      // Our rasapi32.dll reads its phonebook and writes its log here.
      std::string rows = argument(1);
      FILE* file = fopen("ras-book.txt", "wb");
      if (file) {
        fwrite(rows.data(), 1, rows.size(), file);
        fclose(file);
      }
      char here[MAX_PATH];
      GetCurrentDirectoryA(sizeof(here), here);
      SetEnvironmentVariableA("RAS_STANDIN_BOOK", (std::string(here) + "\\ras-book.txt").c_str());
      SetEnvironmentVariableA("RAS_STANDIN_LOG", (std::string(here) + "\\ras.log").c_str());
      DeleteFileA("ras.log");
      Report(file != nullptr, line);
    } else if (verb == "dun-dials") {
      SetEnvironmentVariableA("RAS_STANDIN_DIALS", argument(1).c_str());
      Report(true, line);
    } else if (verb == "dun-heard") {
      Report(has(ReadFileText("ras.log")), line);
    } else if (verb == "dun-disconnect") {
      reinterpret_cast<void(WINAPI*)()>(at(86))();
      Report(true, line);
    } else if (verb == "file-has") {
      Report(has(ReadFileText(argument(1))), line);
    } else if (verb == "watched-has") {
      Report(has(g_conn.seen), line + (g_conn.seen.empty() ? " (never seen with a password)" : ""));
    } else {
      Report(false, "unknown step: " + line);
    }
  }

  std::string ModemLogSinceMark() const {
    const char* log = getenv("COMMKIT_TEST_MODEM_LOG");
    std::string heard = log ? ReadFileText(log) : std::string();
    return heard.size() > modemMark ? heard.substr(modemMark) : std::string();
  }

  // The last lines of what the telephony stand-in logged (set by tapi-devices).
  static std::string TapiLog() {
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("TAPI_STANDIN_LOG", path, sizeof path);
    std::string log = length && length < sizeof path ? ReadFileText(path) : std::string();
    return log.size() > 600 ? log.substr(log.size() - 600) : log;
  }

  std::string Beside(const std::string& name) {
    return !name.empty() && name[0] == '@' ? scriptDir + name.substr(1) : name;
  }

  // The host writes its port once it listens; a busy machine can take long
  // to start a process, so the wait lasts while the host runs, up to the
  // minute the host itself waits for a connection.
  bool StartHost(const std::string& hostScript, DWORD* waited) {
    DeleteFileA("qvxhost.port");
    DeleteFileA("qvxhost.log");
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string exe = self;
    exe = exe.substr(0, exe.find_last_of("\\/") + 1) + "..\\qvxhost\\qvxhost.exe";
    std::string command = "\"" + exe + "\" \"" + Beside(hostScript) + "\" qvxhost.port qvxhost.log";
    PROCESS_INFORMATION process = {};
    if (!testproc::Launch(exe.c_str(), command, 0, nullptr, &process).empty()) return false;
    CloseHandle(process.hThread);
    hostProcess = process.hProcess;
    const DWORD start = GetTickCount();
    // Read, not merely seen: just after the host's rename the file can be
    // there and still held, and a port read as empty would go into the INI.
    while ((hostPort = PortInFile()).empty()) {
      *waited = GetTickCount() - start;
      if (WaitForSingleObject(hostProcess, 50) == WAIT_OBJECT_0) {
        printf("the host ended before it listened\n");
        return false;
      }
      if (*waited >= testtime::Scaled(60000)) return false;
    }
    *waited = GetTickCount() - start;
    return true;
  }

  bool Connect() {
    int port = atoi(hostPort.c_str());
    if (!port) return false;
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      closesocket(s);
      return false;
    }
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    g_line.socket = s;
    return true;
  }

  bool HostHeard(const std::string& entry) {
    const DWORD start = GetTickCount();
    for (;;) {
      std::string log = "\n" + ReadFileText("qvxhost.log");
      if (log.find("\n" + entry + "\n") != std::string::npos) return true;
      if (GetTickCount() - start >= testtime::Scaled(kHostHeardMs)) return false;
      Sleep(50);
    }
  }

  std::string TakeText(char* text) {
    std::string got = text ? text : "(none)";
    toolbox.ZrtMemFree(reinterpret_cast<void**>(&text));
    return got;
  }

  void Call(const std::vector<std::string>& w, const std::string& line) {
    FARPROC function = w.size() > 2 ? GetProcAddress(toolbox.dll, MAKEINTRESOURCEA(atoi(w[1].c_str()))) : nullptr;
    if (!function) {
      Report(false, line + " (no such export)");
      return;
    }
    std::deque<std::string> held;  // strings and blocks live through the call
    std::deque<uint16_t> outs;
    std::vector<uintptr_t> words;
    for (size_t i = 3; i < w.size(); ++i) {
      const std::string& a = w[i];
      if (a == "session") {
        words.push_back(reinterpret_cast<uintptr_t>(session));
      } else if (a == "kept") {
        words.push_back(kept);
      } else if (a == "mailbox") {
        words.push_back(mailbox);
      } else if (a == "mail-message") {
        words.push_back(reinterpret_cast<uintptr_t>(&g_mailMessage));
      } else if (a == "cb:approve") {
        words.push_back(reinterpret_cast<uintptr_t>(&MailApprove));
      } else if (a == "cb:read") {
        words.push_back(reinterpret_cast<uintptr_t>(&MailReadPart));
      } else if (a == "cb:write") {
        words.push_back(reinterpret_cast<uintptr_t>(&MailWriteData));
      } else if (a == "none") {
        words.push_back(0);
      } else if (a == "out") {
        outs.push_back(0);
        words.push_back(reinterpret_cast<uintptr_t>(&outs.back()));
      } else if (a.rfind("s:", 0) == 0) {
        held.push_back(a.substr(2));
        words.push_back(reinterpret_cast<uintptr_t>(held.back().c_str()));
      } else if (a.rfind("x:", 0) == 0) {
        std::string bytes;
        for (size_t k = 2; k + 1 < a.size(); k += 2) bytes += char(strtoul(a.substr(k, 2).c_str(), nullptr, 16));
        held.push_back(bytes);
        words.push_back(reinterpret_cast<uintptr_t>(held.back().data()));
      } else if (a.rfind("d:", 0) == 0) {
        unsigned day = 0, month = 0, year = 0;
        sscanf(a.c_str() + 2, "%u.%u.%u", &day, &month, &year);
        words.push_back(day | month << 8 | year << 16);
      } else {
        words.push_back(uintptr_t(strtoul(a.c_str(), nullptr, 0)));
      }
    }
    uintptr_t result = CallWords(function, words, std::make_index_sequence<24>());
    const std::string& expect = w[2];
    std::string note = " (result " + std::to_string(result & 0xFFFFFFFF);
    for (uint16_t out : outs) note += ", out " + std::to_string(out);
    note += ", error " + std::to_string(session ? toolbox.QvxGetError(session) : 0) + ")";
    bool ok;
    if (expect == "record") {
      ok = result != 0;
      kept = result;
    } else if (expect == "any") {
      ok = true;
    } else if (expect == "true") {
      ok = uint32_t(result) == 1;
    } else if (expect == "none") {
      ok = uint32_t(result) == 0;
    } else {
      ok = uint32_t(result) == uint32_t(strtoul(expect.c_str(), nullptr, 0));
    }
    Report(ok, line + note);
  }

  template <class Argument>
  void QvxStep(const std::vector<std::string>& w, const std::string& line, Argument argument) {
    const std::string& verb = w[0];
    auto number = [&](size_t i) { return atoi(argument(i).c_str()); };
    if (verb == "host") {
      DWORD waited = 0;
      const bool started = StartHost(argument(1), &waited);
      Report(started, line + " (listening after " + std::to_string(waited) + " ms)");
    } else if (verb == "connect") {
      Report(Connect(), line);
    } else if (verb == "host-heard") {
      Report(HostHeard(argument(1)), line);
    } else if (verb == "notices") {
      long seen = std::count(g_line.notices.begin(), g_line.notices.end(), unsigned(number(1)));
      Report(seen == number(2), line + " (" + std::to_string(seen) + ")");
    } else if (verb == "qvx-create") {
      session = toolbox.QvxCreate(client);
      Report(session != nullptr, line);
    } else if (verb == "qvx-start") {
      int result = toolbox.QvxStart(session, port, uint8_t(number(1)), uint8_t(number(2)));
      Report(result == number(3), line + " (" + std::to_string(result) + ")");
    } else if (verb == "qvx-ask") {
      toolbox.QvxBeginRequest(session, uint8_t(number(1)), uint8_t(number(2)));
      toolbox.QvxPutString(session, argument(4).c_str());
      bool ok = toolbox.QvxSendRequest(session) &&
                toolbox.QvxAwaitReply(session, uint8_t(number(1)), uint8_t(number(2)), uint8_t(number(3)));
      Report(ok == (argument(5) == "ok"), line + " (error " + std::to_string(toolbox.QvxGetError(session)) + ")");
    } else if (verb == "qvx-string") {
      std::string got = TakeText(toolbox.QvxGetString(session));
      Report(got == argument(1), line + " (got \"" + got + "\")");
    } else if (verb == "qvx-long") {
      uint32_t got = toolbox.QvxGetLong(session);
      Report(got == uint32_t(strtoul(argument(1).c_str(), nullptr, 0)), line + " (got " + std::to_string(got) + ")");
    } else if (verb == "qvx-error") {
      uint16_t code = toolbox.QvxGetError(session);
      std::string text = TakeText(toolbox.QvxErrorText(session));
      Report(code == number(1) && text == argument(2), line + " (" + std::to_string(code) + " \"" + text + "\")");
    } else if (verb == "qvx-stop") {
      toolbox.QvxStop(session, number(1));
      Report(true, line);
    } else if (verb == "allocator") {
      Report(toolbox.ZrtSetAllocator(CountingAlloc, CountingFree) == 1, line);
    } else if (verb == "blocks-mark") {
      blockMark = g_liveBlocks;
      Report(true, line);
    } else if (verb == "blocks") {
      long live = g_liveBlocks - blockMark;
      Report(live == number(1), line + " (" + std::to_string(live) + ")");
    } else if (verb == "abort-at") {
      g_line.abortAt = number(1);
      g_line.abortCode = unsigned(number(2));
      g_line.abortQueries = 0;
      Report(true, line);
    } else if (verb == "call") {
      Call(w, line);
    } else if (verb == "keep-mailbox") {
      mailbox = kept;
      kept = 0;
      Report(mailbox != 0, line);
    } else if (verb == "mail-written") {
      Report(g_mailWritten == number(1) && g_mailWrites == number(2),
             line + " (" + std::to_string(g_mailWritten) + " bytes in " + std::to_string(g_mailWrites) + ")");
    } else if (verb == "kept-bytes") {
      // "N" or "N+kP": k pointers of this build past N bytes.
      char* rest = nullptr;
      size_t offset = strtoul(argument(1).c_str(), &rest, 10);
      if (rest && *rest == '+') offset += strtoul(rest + 1, nullptr, 10) * sizeof(void*);
      std::string expected = argument(2), got;
      const auto* bytes = reinterpret_cast<const uint8_t*>(kept);
      for (size_t i = 0; bytes && i < expected.size() / 2; ++i) {
        char hex[3];
        snprintf(hex, sizeof hex, "%02x", bytes[offset + i]);
        got += hex;
      }
      Report(bytes && got == expected, line + " (" + got + ")");
    } else if (verb == "ordinals") {
      // Every ordinal an export can have; none past them is exported.
      int count = 0;
      for (int ordinal = 1; ordinal < 4096; ++ordinal)
        if (GetProcAddress(toolbox.dll, MAKEINTRESOURCEA(ordinal))) ++count;
      Report(count == number(1), line + " (" + std::to_string(count) + ")");
    } else if (verb == "free-block") {
      toolbox.ZrtMemFree(reinterpret_cast<void**>(&kept));
      Report(true, line);
    } else if (verb == "free") {
      FARPROC function = GetProcAddress(toolbox.dll, MAKEINTRESOURCEA(number(1)));
      if (function) CallWords(function, {kept}, std::make_index_sequence<24>());
      kept = 0;
      Report(function != nullptr, line);
    } else {
      Report(false, "unknown step: " + line);
    }
  }

  int Run(const char* scriptName) {
    std::string script = ReadFileText(scriptName);
    if (script.empty()) {
      printf("FAIL no script %s\n", scriptName);
      return 1;
    }
    scriptDir = scriptName;
    size_t slash = scriptDir.find_last_of("\\/");
    scriptDir = slash == std::string::npos ? "" : scriptDir.substr(0, slash + 1);
    if (!toolbox.Load()) return 1;

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ClientProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "EngineTestClient";
    RegisterClassA(&windowClass);
    client = CreateWindowA(windowClass.lpszClassName, "engine", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           windowClass.hInstance, nullptr);
    port = toolbox.PortCreate(client);
    if (!port) {
      printf("FAIL no port object\n");
      return 1;
    }
    size_t at = 0;
    while (at < script.size()) {
      size_t end = script.find('\n', at);
      std::string line = script.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? script.size() : end + 1;
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      Step(Split(line), line);
    }
    if (session) toolbox.QvxDestroy(session);
    toolbox.PortClose(port);
    toolbox.PortDestroy(port);
    DestroyWindow(client);
    if (g_line.socket != INVALID_SOCKET) closesocket(g_line.socket);
    if (hostProcess) {
      if (WaitForSingleObject(hostProcess, testtime::Scaled(10000)) != WAIT_OBJECT_0) {
        TerminateProcess(hostProcess, 1);
        printf("FAIL the host did not end\n");
        ++failures;
      }
      CloseHandle(hostProcess);
    }
    printf("%d failed, %d keep-alive notices\n", failures, g_line.keepAlives);
    return failures;
  }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    printf("usage: enginetest <script>\n");
    return 2;
  }
  Runner runner;
  return runner.Run(argv[1]);
}
