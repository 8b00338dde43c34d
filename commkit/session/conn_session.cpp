// The connection session: creation, the settings accessors, sending and
// waiting on the line, the connection state in dranet.ini and the script
// glue. The logon itself (connect, negotiate, log off) is in conn_logon.cpp.
#include "commkit/session/conn_session.h"
#include "commkit/session/conn_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commkit/session/encodings.h"
#include "core/text1252.h"

namespace {

// Room for the bytes one ConnWaitFor keeps; ConnCreate allocates one more byte so the capture can
// always end in a NUL.
constexpr size_t kCaptureSize = 2048;
constexpr char kStateSection[] = "Connection State";
// The status text last set, which the toolbox's one session hands out by pointer.
char g_statusBuffer[256];

// Do-nothing hooks: a session built on MakeDefaultHooks has no port, reports it closed, fails
// every open and returns empty names, so the send and wait paths run without a real line.
void* NoPort(void*) { return nullptr; }
void NoPortDestroy(void*) {}
void NoSetWindow(void*, void*) {}
int NotOpen(void*) { return 0; }
int NoOpen(void*, const PortSettings*) { return 0; }
void NoAction(void*) {}
uint16_t NoStatus(void*) { return 0; }
int Yes(void*) { return 1; }
void NoControl(void*, int) {}
void NoSettings(void*, const PortSettings*) {}
const char* NoName(void*) { return ""; }
void NoLogFile(void*, const char*) {}
void NoMemoryLog(void*, uint32_t) {}
void NoMemoryLogFile(void*, const char*) {}
// Waits by polling the clock rather than sleeping: each pass sends the window notice 513 and
// yields, so the window keeps being served during the pause.
void DelayByClock(void* window, int seconds) {
  uint32_t deadline = BpDeadline(uint32_t(seconds) * 1000);
  while (!BpPassed(deadline)) {
    BpNotify(window, 513, 0);
    g_qvxHooks.yield();
  }
}
// Hands back the fallback as if the key were missing; a null fallback gives an empty string, and a
// size of zero or less leaves the buffer untouched.
void NoIniGet(const char*, const char*, const char* fallback, char* buffer, int size) {
  if (size > 0) std::snprintf(buffer, size_t(size), "%s", fallback ? fallback : "");
}
int NoIniSet(const char*, const char*, const char*) { return 0; }
void DefaultPlatform(char out[4]) { std::memcpy(out, "W40", 4); }
void LinkYield() { g_qvxHooks.yield(); }
int NoIndex(void*) { return -1; }
uint32_t NoDialupError(void*) { return 0; }
void NoStatusWindow(ConnSession*) {}
void NoReadSettings(void*, PortSettings*) {}

// The order must follow the SessionHooks members one for one, because the braces fill them by
// position.
SessionHooks MakeDefaultHooks() {
  return SessionHooks{NoPort,
                      NoPortDestroy,
                      NoSetWindow,
                      NotOpen,
                      NoOpen,
                      NoAction,
                      NoAction,
                      NoStatus,
                      Yes,
                      Yes,
                      NotOpen,
                      NoControl,
                      NoControl,
                      NotOpen,
                      NoSettings,
                      NoName,
                      NoLogFile,
                      NotOpen,
                      NoMemoryLog,
                      NoMemoryLogFile,
                      NoAction,
                      DelayByClock,
                      NoIniGet,
                      NoIniSet,
                      DefaultPlatform,
                      ConnLoadStoredConnection,
                      ScriptStdioFiles(),
                      LinkYield,
                      NoIndex,
                      NoDialupError,
                      NoStatusWindow,
                      NoReadSettings};
}
}  // namespace
// g_sessionHooks starts as a copy of the defaults; since every call goes through H(), assigning
// new hooks here changes the behaviour of every later session call.
SessionHooks DefaultSessionHooks() { return MakeDefaultHooks(); }
const SessionHooks kDefaultSessionHooks = MakeDefaultHooks();
SessionHooks g_sessionHooks = kDefaultSessionHooks;
namespace {

const SessionHooks& H() { return g_sessionHooks; }

// Copies at most width-1 bytes and always ends with a NUL, so width must be at least 1; null text
// gives an empty string. For example, width 5 with "COM10" stores "COM1".
void CopyCut(char* destination, size_t width, const char* text) {
  if (!text) text = "";
  size_t n = std::min(std::strlen(text), width - 1);
  std::memcpy(destination, text, n);
  destination[n] = 0;
}

// Returns a heap copy that the caller frees; on allocation failure it returns null and records
// kConnErrMemory on the session, when one is given.
char* Dup(ConnSession* s, const char* text) {
  char* copy = BpStrDup(text ? text : "");
  if (!copy && s) s->error = kConnErrMemory;
  return copy;
}

// The bytes of one send pass through the hidden-text filter: a doubled 0xFF
// toggles a stretch that reaches the line but not the data log.
struct HiddenFilter {
  ConnSession* s;
  // Example: FF FF 'p' 'w' FF FF 'x' goes 0, 1, 2, 2, 2, 3, 0, then sends p, w and x, with logging
  // paused only while p and w pass.
  int state = 0;  // 0 plain, 1 held 0xFF, 2 hidden, 3 held 0xFF while hidden
  // Set only when logging was on and was paused, so the resume in case 3 and in the destructor
  // never resumes a log that was never paused.
  bool paused = false;
  // Once the port refuses a byte, every later byte of this send is dropped.
  bool stopped = false;

  void Put(uint8_t b) {
    // A false answer from bufferByte ends the send; SendCtrlString also checks this flag to stop
    // reading its text.
    if (!stopped && !BpSys().port.bufferByte(s->port, b)) stopped = true;
  }
  void Feed(uint8_t b) {
    if (stopped) return;
    switch (state) {
      case 0:
        if (b == 0xFF)
          state = 1;
        else
          Put(b);
        break;
      case 1:
        if (b == 0xFF) {
          state = 2;
          // Bytes queued before the hidden stretch are flushed first, so they still reach the log
          // before logging is paused (control 2); control 1 later resumes it.
          if (H().portLogging(s->port)) {
            BpSys().port.flushBuffer(s->port);
            H().portLogControl(s->port, 2);
            paused = true;
          }
        } else {
          // A lone 0xFF is not a marker: it is sent together with the byte that followed it.
          Put(0xFF);
          Put(b);
          state = 0;
        }
        break;
      case 2:
        if (b == 0xFF)
          state = 3;
        else
          Put(b);
        break;
      default:
        if (b == 0xFF) {
          BpSys().port.flushBuffer(s->port);
          if (paused) H().portLogControl(s->port, 1);
          paused = false;
          state = 0;
        } else {
          Put(0xFF);
          Put(b);
          state = 2;
        }
        break;
    }
  }
  void Flush() { BpSys().port.flushBuffer(s->port); }
  // Resumes the data log even when the text ends inside a hidden stretch, so a send never leaves
  // logging paused.
  ~HiddenFilter() {
    if (paused) H().portLogControl(s->port, 1);
  }
};

// Same marker rule as HiddenFilter, for text that is shown rather than sent: "ab" FF FF "pw" FF FF
// "c" gives "abc". Unlike the filter, a lone 0xFF is kept as it is.
std::string WithoutHidden(const char* text) {
  std::string out;
  bool hidden = false;
  for (size_t i = 0; text[i]; ++i) {
    if (uint8_t(text[i]) == 0xFF && uint8_t(text[i + 1]) == 0xFF) {
      hidden = !hidden;
      ++i;
      continue;
    }
    if (!hidden) out += text[i];
  }
  return out;
}

// The session's side of the login-script host table.
ConnSession* Session(void* context) { return static_cast<ConnSession*>(context); }

// Runs the wait and then hands the script everything received during it, up to kCaptureSize bytes,
// so the script can inspect what preceded the match.
int ScriptWait(void* context, const char* const* patterns, int count, uint16_t units, std::string* scanned) {
  ConnSession* s = Session(context);
  int got = ConnWaitFor(s, uint16_t(count), units, patterns);
  if (s->capture) scanned->assign(s->capture, s->captureCount);
  return got;
}

// Kinds the switch does not know are not sent at all but shown as status text.
void ScriptSend(void* context, int kind, const std::string& text) {
  ConnSession* s = Session(context);
  switch (kind) {
    case kScriptSendRaw: SendRawString(s, text.c_str()); break;
    case kScriptSendChecked: ConnSendChecked(s, text.c_str()); break;
    case kScriptSendControl: SendCtrlString(s, text.c_str()); break;
    default: ConnStatusText(s, text.c_str()); break;
  }
}

struct ClientPortBlock {
  uintptr_t unused0, unused1;
  uint32_t answer;
  ConnSession* session;
};

// Returns 1 when the line is ready, 0 when this try failed and -1 when the whole connection must
// end. The port settings are copied, so the name and speed the script gives never change the
// session's stored settings.
int ScriptInit(void* context, const std::string& portName, long speed) {
  ConnSession* s = Session(context);
  if (H().portIsClientOwned(s->port)) {
    if (H().portIsOpen(s->port)) {
      // The window fills in answer while handling the notice; the block lives on this stack, so it
      // is valid only during the BpNotify call.
      ClientPortBlock block{0, 0, 0, s};
      BpNotify(s->window, kNoticeClientPort, reinterpret_cast<intptr_t>(&block));
      if (block.answer == 0) {
        H().portClose(s->port);
        s->error = kConnErrCancelled;
        return -1;
      }
      return 1;
    }
  }
  PortSettings settings = s->settings.port;
  CopyCut(settings.portName, sizeof settings.portName, portName.c_str());
  // A speed of zero or less keeps the speed already in the settings.
  if (speed > 0) settings.speed = int32_t(speed);
  if (H().portOpen(s->port, &settings)) {
    // The telephony line has dialled already: the script must not send the
    // modem's dial commands over the call.
    if (H().portIndex(s->port) == kTelephonyPortIndex && s->script) s->script->SetInt(ScriptText(825), 2);
    return 1;
  }
  // A dial the user stopped ends the whole connection, not only this try:
  // no alternate is dialled after it.
  if (BpSys().port.getError(s->port) == 527) {
    s->error = kConnErrAborted;
    return -1;
  }
  return 0;
}

// Closes the port only; the stored settings stay as they were.
void ScriptReset(void* context) { H().portClose(Session(context)->port); }
// ConnCheckAbort may ask the window a question, so each poll can involve the user.
int ScriptPoll(void* context) { return ConnCheckAbort(Session(context)) ? 1 : 0; }

struct CommandBlock {
  ConnSession* session;
  uintptr_t unused;
  const char* text;
};
void ScriptCommand(void* context, const std::string& text) {
  ConnSession* s = Session(context);
  // The pointer to the text is valid only while the notice is being handled; the window must copy
  // anything it wants to keep.
  CommandBlock block{s, 0, text.c_str()};
  BpNotify(s->window, kNoticeScriptCommand, reinterpret_cast<intptr_t>(&block));
}
// The key is always 16 bytes; the caller's array must hold that many.
void ScriptKey(void* context, const uint8_t key[16]) { std::memcpy(Session(context)->sessionKey, key, 16); }

// Gives the script this session as its context and the file hooks in force at the time of the
// call.
ScriptHost HostFor(ConnSession* s) {
  return ScriptHost{s,          ScriptWait,    ScriptSend, ScriptInit,     ScriptReset,
                    ScriptPoll, ScriptCommand, ScriptKey,  H().scriptFiles};
}

}  // namespace

// Accessors.

#define CONN_DEFINE_TEXT(Name, member, dupOrdinal, setOrdinal, kind)                               \
  char* BP_CALL ConnDup##Name(ConnSession* s) { return s ? Dup(s, s->settings.member) : nullptr; } \
  void BP_CALL ConnSet##Name(ConnSession* s, const char* text) {                                   \
    if (!s || (kind == 1 && !text)) return;                                                        \
    if (kind == 2 && (!text || !*text)) text = ".\\";                                              \
    CopyCut(s->settings.member, sizeof s->settings.member, text);                                  \
  }
// Getters return 0 for a null session and setters ignore one. For the text pair above: kind 1
// ignores null text, kind 2 turns null or empty text into ".\\", and every kind cuts text to fit
// the field.
#define CONN_DEFINE_NUMBER(Name, member, type, getOrdinal, setOrdinal)              \
  type BP_CALL ConnGet##Name(ConnSession* s) { return s ? s->settings.member : 0; } \
  void BP_CALL ConnSet##Name(ConnSession* s, type value) {                          \
    if (s) s->settings.member = value;                                              \
  }
// Each list expands the matching macro once per field, giving one get-or-dup and one set function
// per setting.
CONN_TEXT_ACCESSORS(CONN_DEFINE_TEXT)
CONN_NUMBER_ACCESSORS(CONN_DEFINE_NUMBER)

void* BP_CALL ConnGetStatusOwner(ConnSession* s) { return s ? s->statusOwner : nullptr; }
void BP_CALL ConnSetStatusOwner(ConnSession* s, void* window) {
  if (s) s->statusOwner = window;
}
int32_t BP_CALL ConnGetStatusMode(ConnSession* s) { return s ? s->statusMode : 0; }
void BP_CALL ConnSetStatusMode(ConnSession* s, int32_t mode) {
  if (s) s->statusMode = mode;
}
void BP_CALL ConnSetDialogFlag(ConnSession* s, uint32_t value) {
  if (s) s->settings.dialogFlag = value;
}
void BP_CALL ConnSetClientFlag(ConnSession* s, int32_t value) {
  if (s) s->clientFlag = value;
}

// The caller frees the result; with no command stored it returns an empty string, not null.
char* BP_CALL ConnDupLogoffCommand(ConnSession* s) { return Dup(s, s && s->logoffCommand ? s->logoffCommand : ""); }

// The new copy is made before the old command is freed, so on a failed allocation the old command
// stays and 0 is returned.
int BP_CALL ConnSetLogoffCommand(ConnSession* s, const char* text) {
  if (!s) return 0;
  char* copy = BpStrDup(text ? text : "");
  if (!copy) {
    s->error = kConnErrMemory;
    return 0;
  }
  BpSys().memFree(s->logoffCommand);
  s->logoffCommand = copy;
  return 1;
}

// The stored values are cut to 16 bits; both output pointers are required, or nothing is written.
int BP_CALL ConnGetOstrelWords(ConnSession* s, uint16_t* mail, uint16_t* enabled) {
  if (!s || !mail || !enabled) return 0;
  *mail = uint16_t(s->settings.ostrelForMail);
  *enabled = uint16_t(s->settings.ostrelEnabled);
  return 1;
}

void BP_CALL ConnSetOstrelWords(ConnSession* s, uint16_t mail, uint16_t enabled) {
  if (!s) return;
  s->settings.ostrelForMail = mail;
  s->settings.ostrelEnabled = enabled;
}

PortSettings* BP_CALL ConnPortSettings(ConnSession* s) { return s ? &s->settings.port : nullptr; }
void* BP_CALL ConnGetPort(ConnSession* s) { return s ? s->port : nullptr; }
QvxSession* BP_CALL ConnGetQvx(ConnSession* s) { return s ? s->qvx : nullptr; }
uint16_t BP_CALL ConnGetError(ConnSession* s) { return s ? uint16_t(s->error) : 0; }

// With alsoChildren zero only the session's own window changes; otherwise the Qvx session, its
// link and the port are pointed at the same window.
void BP_CALL ConnSetWindow(ConnSession* s, void* window, int alsoChildren) {
  if (!s) return;
  s->window = window;
  if (!alsoChildren) return;
  if (s->qvx) {
    s->qvx->window = window;
    QvxBpSetWindow(&s->qvx->link, window, 1);
  }
  H().portSetWindow(s->port, window);
}

// Our own number unless the port settings leave the number to the
// phonebook entry, which then gives its own.
char* BP_CALL ConnDialupNumber(ConnSession* s, int digitsOnly) {
  // Only connect method 2 has a dial-up number; every other method gives null.
  if (!s || s->settings.port.connectMethod != 2) return nullptr;
  const PortSettings& p = s->settings.port;
  std::string dialled(s->settings.phone, strnlen(s->settings.phone, sizeof s->settings.phone));
  // When the phonebook does not have the entry or gives no number, entryPhone fails and no number
  // is returned at all, not even our own.
  if (!p.dialTapiThroughDun &&
      !g_storeHooks.entryPhone(std::string(p.dunEntry, strnlen(p.dunEntry, sizeof p.dunEntry)).c_str(), &dialled))
    return nullptr;
  std::string number;
  // With digitsOnly, "9,123-45" becomes "912345"; otherwise the number is kept as dialled.
  for (char c : dialled)
    if (!digitsOnly || (c >= '0' && c <= '9')) number += c;
  return Dup(s, number.c_str());
}

// Creation.

ConnSession* BP_CALL ConnCreate(void* window) {
  // The block comes from memAlloc, not new, so ConnSession is not constructed here; only the
  // members set below get values in this function.
  auto* s = static_cast<ConnSession*>(BpSys().memAlloc(sizeof(ConnSession)));
  if (!s) return nullptr;
  s->window = window;
  s->qvx = QvxCreate(window);
  s->script = new (std::nothrow) ScriptContext();
  s->capture = static_cast<char*>(BpSys().memAlloc(kCaptureSize + 1));
  // If any of the three fails, whatever did get allocated is released and no session is returned;
  // the port is created only after this check.
  if (!s->qvx || !s->script || !s->capture) {
    QvxDestroy(s->qvx);
    delete s->script;
    BpSys().memFree(s->capture);
    BpSys().memFree(s);
    return nullptr;
  }
  s->port = H().portCreate(window);
  ConnSettings& c = s->settings;
  // The port settings are cleared before the defaults are set, so every port field not set here
  // starts at zero.
  std::memset(&c.port, 0, sizeof c.port);
  CopyCut(c.port.portName, sizeof c.port.portName, "COM1");
  CopyCut(c.port.parityName, sizeof c.port.parityName, "None");
  c.port.speed = 9600;
  c.port.dataBits = 8;
  c.port.stopBits = 1;
  c.port.connectTimeout = 20;
  CopyCut(c.directory, sizeof c.directory, ".\\");
  CopyCut(c.networkName, sizeof c.networkName, "Dravenet");
  CopyCut(c.alternateName, sizeof c.alternateName, "[None]");
  c.languageId = 1;
  c.retries = 3;
  c.logonTimeout = 120;
  s->qvx->timeoutSeconds = 120;
  s->statusMode = 3;
  // Points into the session's own settings, so it stays valid exactly as long as the session.
  s->settingsView = c.phone;
  return s;
}

// Frees everything ConnCreate and the setters allocated; the port is destroyed through the hooks,
// so it must have come from the same hook set.
void BP_CALL ConnDestroy(ConnSession* s) {
  if (!s) return;
  BpSys().memFree(s->capabilities);
  QvxDestroy(s->qvx);
  H().portDestroy(s->port);
  delete s->script;
  BpSys().memFree(s->iniFile);
  BpSys().memFree(s->sessionName);
  BpSys().memFree(s->logoffCommand);
  BpSys().memFree(s->capture);
  BpSys().memFree(s->eventText);
  BpSys().memFree(s);
}

// Sending.

void SendRawString(ConnSession* s, const char* text) {
  if (!s || !text) return;
  // Goes through the filter so that text between FF FF markers reaches the line but not the data
  // log.
  HiddenFilter filter{s};
  for (const char* p = text; *p; ++p) filter.Feed(uint8_t(*p));
  filter.Flush();
}

void SendCtrlString(ConnSession* s, const char* text) {
  if (!s || !text) return;
  HiddenFilter filter{s};
  for (const char* p = text; *p && !filter.stopped; ++p) {
    uint8_t c = uint8_t(*p);
    // A '~' flushes what is queued and then waits one second, so the bytes before it go out before
    // the pause.
    if (c == '~') {
      filter.Flush();
      H().delaySeconds(s->window, 1);
      continue;
    }
    if (c != '^') {
      filter.Feed(c);
      continue;
    }
    // A '^' at the very end of the text is dropped.
    uint8_t next = uint8_t(*++p);
    if (next == 0) break;
    if (next == '\\') {
      filter.Flush();
      H().portBreak(s->port);
      H().delaySeconds(s->window, 1);
    } else if (next >= 64 && next <= 122 && next != '^') {
      filter.Feed(uint8_t(next - 64 > 31 ? next - 96 : next - 64));
    } else {
      filter.Feed(next);
    }
  }
  filter.Flush();
}

// Sends the text, then its byte sum modulo 65536 in decimal: "AB" goes out as "AB" followed by
// "131". Hidden markers are counted in the sum as well.
void BP_CALL ConnSendChecked(ConnSession* s, const char* text) {
  if (!s || !text) return;
  SendRawString(s, text);
  uint16_t sum = 0;
  for (const char* p = text; *p; ++p) sum = uint16_t(sum + uint8_t(*p));
  char digits[8];
  std::snprintf(digits, sizeof digits, "%u", unsigned(sum));
  SendRawString(s, digits);
}

// Hidden stretches are removed before the text reaches the window or dranet.ini.
void ConnStatusText(ConnSession* s, const char* text) {
  if (!s || !text) return;
  std::string shown = WithoutHidden(text);
  BpNotify(s->window, kNoticeStatusText, reinterpret_cast<intptr_t>(shown.c_str()));
  ConnStateSetStatus(s, shown.c_str());
}

// The check order matters: after one confirmed abort no more questions are asked and later calls
// return false. A pending one-shot abort, armed by ConnStateSetStatus, is taken once without
// asking the window.
bool ConnCheckAbort(ConnSession* s) {
  if (s->abortFlag) return false;
  if (s->oneShotAbort) {
    s->oneShotAbort = 0;
    return true;
  }
  int32_t answer = 0;
  BpNotify(s->window, kNoticeAbortQuestion, reinterpret_cast<intptr_t>(&answer));
  if (answer == 0) return false;
  s->abortFlag = 1;
  return true;
}

// Returns the 1-based number of the first pattern found. It returns 0 on timeout, when the line is
// lost or when the port is not open, and -1 when the user aborts. Matching ignores case and bit 7.
int16_t BP_CALL ConnWaitFor(ConnSession* s, uint16_t count, uint16_t units, const char* const* patterns) {
  if (!s) return 0;
  if (!H().portIsOpen(s->port)) {
    s->error = kConnErrCommPort;
    return 0;
  }
  // Each pattern keeps how much of it the text so far ends with; a mismatch
  // falls back along the pattern's own borders, so overlapping starts are
  // never lost ("AAB" is found in "AAAB").
  struct Matcher {
    std::string text;
    std::vector<size_t> border;
    size_t matched = 0;
  };
  // A null pattern array is treated as no patterns at all, whatever count says.
  std::vector<Matcher> m(patterns ? count : 0);
  for (size_t i = 0; i < m.size(); ++i) {
    for (const char* p = patterns[i] ? patterns[i] : ""; *p; ++p) m[i].text += char(ToUpper1252(uint8_t(*p) & 0x7F));
    const std::string& t = m[i].text;
    m[i].border.assign(t.size() + 1, 0);
    // Border table: border[k] is the length of the longest proper prefix of the pattern that also
    // ends its first k bytes. For "AAB" the table is 0, 0, 1, 0.
    for (size_t k = 1, b = 0; k < t.size(); ++k) {
      while (b > 0 && t[k] != t[b]) b = m[i].border[b];
      if (t[k] == t[b]) ++b;
      m[i].border[k + 1] = b;
    }
  }
  // The capture is restarted on every wait, so it holds only this wait's bytes.
  s->captureCount = 0;
  if (s->capture) s->capture[0] = 0;
  // BpDeadline takes the same scale as DelayByClock's seconds*1000, so one unit is a tenth of a
  // second: 50 units wait five seconds.
  uint32_t deadline = BpDeadline(uint32_t(units) * 100);
  for (;;) {
    // Without patterns no byte is read at all, so incoming data stays queued for whoever reads
    // next.
    int c = m.empty() ? kBpNoChar : BpSys().port.getChar(s->port);
    if (c == kBpNoChar) {
      if (BpPassed(deadline)) return 0;
      if (!m.empty() && BpSys().port.getError(s->port) == kPortErrLost) return 0;
      // A wait without patterns is a plain pause: only the keep-alive.
      if (!m.empty() && ConnCheckAbort(s)) return -1;
      BpPing(s->window, s->port);
      H().idleWait();
      continue;
    }
    uint8_t b = uint8_t(c & 0x7F);
    // Once 2048 bytes are kept, later bytes are still matched but no longer stored.
    if (s->capture && s->captureCount < kCaptureSize) {
      s->capture[s->captureCount++] = char(b);
      s->capture[s->captureCount] = 0;
    }
    char u = char(ToUpper1252(b));
    for (size_t i = 0; i < m.size(); ++i) {
      Matcher& p = m[i];
      if (p.text.empty()) continue;
      while (p.matched > 0 && p.text[p.matched] != u) p.matched = p.border[p.matched];
      if (p.text[p.matched] == u) ++p.matched;
      if (p.matched == p.text.size()) return int16_t(i + 1);
    }
  }
}

// Capabilities are 3-byte entries with a little-endian 16-bit id in the first two bytes; only the
// id is compared.
int BP_CALL ConnHasCapability(ConnSession* s, uint16_t capability) {
  if (!s || !s->capabilities) return 0;
  for (uint16_t i = 0; i < s->capabilityCount; ++i) {
    const uint8_t* e = s->capabilities + 3 * i;
    if (uint16_t(e[0] | e[1] << 8) == capability) return 1;
  }
  return 0;
}

int BP_CALL ConnHaveCredentials(ConnSession* s) {
  if (!s) return 0;
  std::string stop;
  // The script variable %StopAtHost set to "1" counts as having credentials even when no user ID
  // or password is stored.
  if (s->script && s->script->GetString("%StopAtHost", &stop) == 0 && stop == "1") return 1;
  return s->settings.userId[0] && s->settings.password[0];
}

// Only states 1 and 3 are accepted; each clears the Qvx active flag, so ConnLinkState cannot
// report 2 right after.
void BP_CALL ConnSetState(ConnSession* s, int32_t state) {
  if (!s || (state != 1 && state != 3)) return;
  s->state = state;
  if (s->qvx) s->qvx->active = 0;
}

// Gives 2 when the session state is 2 and Qvx is active, 1 when the state is at least 1 and the
// port is open, and 0 otherwise.
int BP_CALL ConnLinkState(ConnSession* s) {
  if (!s) return 0;
  if (s->state == 2 && s->qvx && s->qvx->active) return 2;
  if (s->state >= 1 && H().portIsOpen(s->port)) return 1;
  return 0;
}

// Connection state.

int32_t BP_CALL ConnStateSetStatus(ConnSession* s, const char* text) {
  // Returns the script's %State in every case, and 0 without a script; the status text is only
  // recorded when dranet.ini names a target window.
  int32_t state = 0;
  if (s && s->script) s->script->GetInt("%State", &state);
  char window[32];
  H().iniGet(kStateSection, "AppHWnd", "0", window, sizeof window);
  // A missing or non-numeric AppHWnd parses as 0, which turns off publishing.
  uintptr_t target = uintptr_t(std::strtoull(window, nullptr, 10));
  if (target == 0) return state;
  CopyCut(g_statusBuffer, sizeof g_statusBuffer, text ? text : "");
  H().iniSet(kStateSection, "StatusMsg", g_statusBuffer);
  intptr_t answer = BpNotify(reinterpret_cast<void*>(target), kNoticeStateChanged, state);
  // A nonzero reply from the target window arms the one-shot abort that ConnCheckAbort consumes on
  // its next call.
  if (s) s->oneShotAbort = answer != 0;
  return state;
}

int BP_CALL ConnStateSetAppWindow(ConnSession* s, uint32_t window) {
  // A zero window means "use this session's own window"; without a session, 0 is written.
  uintptr_t value = window ? window : (s ? reinterpret_cast<uintptr_t>(s->window) : 0);
  char text[32];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
  return H().iniSet(kStateSection, "AppHWnd", text);
}

char* BP_CALL ConnStateGetStatus() {
  // The ini is read only while the buffer is empty; the caller frees the returned copy.
  if (!g_statusBuffer[0]) H().iniGet(kStateSection, "StatusMsg", "", g_statusBuffer, sizeof g_statusBuffer);
  return BpStrDup(g_statusBuffer);
}

ConnSession* BP_CALL ConnSetStateFlag(ConnSession* s) {
  if (s) s->stateFlag = 1;
  return s;
}

// Emptying the buffer makes the next ConnStateGetStatus read dranet.ini again.
void ConnStateClear() {
  H().iniSet(kStateSection, nullptr, nullptr);
  g_statusBuffer[0] = 0;
}

// Scripts.

int BP_CALL ScriptRun(ConnSession* s, const char* name) {
  if (!s || !s->script) return kScriptBadFile;
  if (!name || !*name) {
    s->error = kConnErrScriptFile;
    return kScriptBadFile;
  }
  std::string path(name);
  // Splitting "C:\\s\\a.scr" gives the directory "C:\\s\\" and the file "a.scr". A bare name
  // leaves scriptDirectory as it was.
  size_t slash = path.find_last_of("\\/:");
  if (slash != std::string::npos) {
    std::string directory = path.substr(0, slash + 1);
    CopyCut(s->scriptDirectory, sizeof s->scriptDirectory, directory.c_str());
    s->script->SetString("%Dir", directory);
  }
  int stop = s->script->Run(HostFor(s), s->scriptDirectory, path.substr(slash == std::string::npos ? 0 : slash + 1));
  // Both stop codes are also recorded on the session, so SessionErrorText can report them later.
  if (stop == kScriptFailed) s->error = kConnErrScript;
  if (stop == kScriptBadFile) s->error = kConnErrScriptFile;
  return stop;
}

// Handing out the text also sets the stop code to kScriptRanOut; the text itself stays with the
// script.
char* BP_CALL ScriptErrorText(ConnSession* s) {
  if (!s || !s->script || s->script->errorText.empty()) return nullptr;
  char* copy = BpStrDup(s->script->errorText.c_str());
  s->script->stopCode = kScriptRanOut;
  return copy;
}

uint8_t BP_CALL ScriptExitCode(ConnSession* s) { return s && s->script ? s->script->exitCode : 0; }

int BP_CALL ScriptSetString(ConnSession* s, const char* name, const char* text) {
  if (!s || !s->script) {
    if (s) s->error = kConnErrMemory;
    return 0;
  }
  // Null text is stored as an empty string; a null name fails without recording an error.
  return name && s->script->SetString(name, text ? text : "");
}

int BP_CALL ScriptSetSecret(ConnSession* s, const char* name, const char* text) {
  if (!s || !s->script) {
    if (s) s->error = kConnErrMemory;
    return 0;
  }
  return name && s->script->SetSecret(name, text ? text : "");
}

int BP_CALL ScriptSetInt(ConnSession* s, const char* name, int16_t value) {
  if (!s || !s->script) return 0;
  return name && s->script->SetInt(name, value);
}

int BP_CALL ScriptGetInt(ConnSession* s, const char* name, int32_t* value) {
  if (!s || !s->script) return 0;
  if (!name || !value) {
    s->error = kConnErrParameters;
    return 0;
  }
  // A nonzero result from the script is kept as the session error and turns the return value into
  // 0.
  int error = s->script->GetInt(name, value);
  if (error) s->error = uint32_t(error);
  return error == 0;
}

char* BP_CALL ScriptGetString(ConnSession* s, const char* name) {
  if (!s || !s->script || !name) return nullptr;
  std::string text;
  int error = s->script->GetString(name, &text);
  if (error) {
    s->error = uint32_t(error);
    return nullptr;
  }
  return Dup(s, text.c_str());
}

// Builds the list in file order by appending through the tail pointer. On any failed allocation
// the part already built is freed and null is returned. The caller releases the list with
// ScriptFreeList.
ScriptNetwork* BP_CALL ScriptNetworkList(ConnSession* s, const char* fileName) {
  if (!s || !fileName) return nullptr;
  std::vector<ScriptNetworkEntry> entries;
  int direct = 0;
  int error = ScriptReadNetworkList(H().scriptFiles, fileName, &entries, &direct);
  if (error) {
    s->error = uint32_t(error);
    return nullptr;
  }
  s->directNetwork = direct;
  ScriptNetwork* head = nullptr;
  ScriptNetwork** tail = &head;
  for (const ScriptNetworkEntry& e : entries) {
    auto* node = static_cast<ScriptNetwork*>(BpSys().memAlloc(sizeof(ScriptNetwork)));
    char* name = node ? BpStrDup(e.name.c_str()) : nullptr;
    if (!name) {
      BpSys().memFree(node);
      ScriptFreeList(head);
      s->error = kConnErrMemory;
      return nullptr;
    }
    node->name = name;
    node->number = e.number;
    *tail = node;
    tail = &node->next;
  }
  return head;
}

// An empty list gives null without recording an error; only a read failure sets one.
char* BP_CALL ScriptFirstValue(ConnSession* s, const char* fileName) {
  if (!s || !fileName) return nullptr;
  std::vector<std::string> values;
  int error = ScriptReadValueList(H().scriptFiles, fileName, &values);
  if (error || values.empty()) {
    if (error) s->error = uint32_t(error);
    return nullptr;
  }
  return Dup(s, values[0].c_str());
}

void BP_CALL ScriptFreeList(ScriptNetwork* list) {
  while (list) {
    ScriptNetwork* next = list->next;
    BpSys().memFree(list->name);
    BpSys().memFree(list);
    list = next;
  }
}

// Reading the error clears it. Aborted and cancelled errors give no text. The first error shown is
// kept in lastError for SessionErrorCode, unless a Qvx or port error replaces it.
char* BP_CALL SessionErrorText(ConnSession* s) {
  if (!s) return nullptr;
  uint32_t error = s->error;
  s->error = 0;
  if (error == 0 || error == kConnErrAborted || error == kConnErrCancelled) return nullptr;
  if (!s->lastError) s->lastError = error;
  if (error == kConnErrQvx && s->qvx) {
    s->lastError = s->qvx->error;
    return QvxErrorText(s->qvx);
  }
  int portError = s->port ? BpSys().port.getError(s->port) : 0;
  if (portError) {
    // Port errors 577 to 615 and 527 are kept as they are, and every code of 616 or above is kept
    // as 616; any other port error leaves lastError unchanged.
    if ((portError >= 577 && portError <= 615) || portError == 527)
      s->lastError = uint32_t(portError);
    else if (portError >= 616)
      s->lastError = 616;
  }
  // For errors 768 to 799 the script's own message comes first and is used up once it is handed
  // out; otherwise the fixed text for that code is returned.
  if (error >= 768 && error <= 799) {
    if (s->script && !s->script->errorText.empty()) {
      char* text = BpStrDup(s->script->errorText.c_str());
      s->script->errorText.clear();
      return text;
    }
    return BpStrDup(ScriptText(error).c_str());
  }
  return s->qvx ? QvxErrorText(s->qvx) : nullptr;
}

// For 596, the dial-up layer's own error code takes precedence when it reports one.
uint32_t BP_CALL SessionErrorCode(ConnSession* s) {
  if (!s) return 0;
  if (s->lastError == 527) return kConnErrAborted;
  if (s->lastError == 615) return 15;
  if (s->lastError == 596 && s->port) {
    uint32_t dialup = H().portDialupError(s->port);
    if (dialup) return dialup;
  }
  return s->lastError;
}

// Sets the four result values before the script runs, so the script can compare its outcomes
// against them.
int RunLoginScript(ConnSession* s, const char* name, const char* escI) {
  if (!s->script) return kScriptFailed;
  s->script->SetInt("%Success", 0);
  s->script->SetInt("%Failure", 1);
  s->script->SetInt("%Cancel", 2);
  s->script->SetInt("%Fatal", 3);
  s->script->SetString(ScriptText(844), escI ? escI : "");
  return ScriptRun(s, name);
}
