// The QVX link: start-up line, packets, the link-control functions handled
// while a reply is awaited or the link is polled or held, and the link's
// errors and notices.
#include "commkit/qvx/qvx_link.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "commkit/qvx/qvx_internal.h"

namespace {

void NoMessages() {}
void NoYield() {}
void NoDebugOutput(const char*) {}
void NoQuiet(void*, int) {}
long NoOffset() { return 0; }
int NoHostName(void*, char*) { return 0; }
}  // namespace
// Each default hook does nothing: no messages are dispatched, yield returns at once, debug text is
// dropped, the port is never made quiet, the offset is 0 and no host name is written (0 returned).
const QvxHooks kDefaultQvxHooks{NoMessages, NoYield, NoDebugOutput, NoQuiet, NoOffset, NoHostName};
// Every hook call in this file goes through this mutable copy, so replacing a member here changes
// how all waits yield, dispatch messages and quiet the port.
QvxHooks g_qvxHooks = kDefaultQvxHooks;
namespace {

const BpSystem& S() { return BpSys(); }

constexpr uint8_t ACK = 6, ESC = 27;

// Indexed by code minus 1280 in TextOfCode, so the nine texts stand for codes 1280 through 1288 in
// order.
const char* const kErrorTexts[] = {
    "Out of memory",
    "Protocol timed out",
    "Application requested abort",
    "Application requested immediate abort",
    "Unexpected protocol packet received",
    "Protocol transport error",
    "Packet overflow detected",
    "Packet underflow detected",
    "Failure packet detected",
};

uint32_t Now() { return S().ticks(); }

// A null port reads as no character and reports no error, so wait loops run until their deadline
// instead of reading a port.
int GetChar(void* port) { return port ? S().port.getChar(port) : kBpNoChar; }
int PortError(void* port) { return port ? S().port.getError(port) : 0; }

bool Flush(void* port) { return port && S().port.flushBuffer(port); }

// A character written and pushed out, retried until `seconds` pass.
bool PutCharWait(void* port, uint8_t c, int seconds) {
  if (!port) return false;
  // The deadline is taken before the byte is buffered; only the flush is retried, and a port
  // reported lost ends the wait at once without waiting out the deadline.
  uint32_t deadline = BpDeadline(uint32_t(seconds) * 1000);
  if (!S().port.bufferByte(port, c)) return false;
  while (!Flush(port)) {
    if (BpPassed(deadline) || PortError(port) == kPortErrLost) return false;
    g_qvxHooks.yield();
  }
  return true;
}

// Unlike PutCharWait, the whole text is buffered and flushed once with no retry; an empty text
// only flushes.
bool WriteText(void* port, const char* text) {
  if (!port) return false;
  for (const char* p = text; *p; ++p)
    if (!S().port.bufferByte(port, uint8_t(*p))) return false;
  return Flush(port);
}

// Installed as the link's abort poll by QvxCreate, which also sets the link's owner to the
// session; nonzero means the client asked to abort.
int PollAbort(BpLinkSession* link) {
  auto* s = static_cast<QvxSession*>(link->owner);
  return s ? QvxPollClient(s) : 0;
}
void Idle(BpLinkSession*) { g_qvxHooks.yield(); }

bool IsNoticeFunction(uint8_t function) {
  switch (function) {
    case 215:
    case 218:
    case 220:
    case 222:
    case 236:
    case 240:
    case 245: return true;
    default: return false;
  }
}

// An unsolicited packet of the notice class, or class 1's function 50.
bool DeliverUnsolicited(QvxSession* s) {
  // The notice class is whatever QvxSetNoticeClass last set; with a callback the callback reads
  // the packet itself, otherwise the client gets code 1287 with the function number.
  if (s->packetClass == s->noticeClass && IsNoticeFunction(s->packetFunction)) {
    if (s->callback)
      s->callback(s);
    else
      QvxNotify(s, 1287, s->packetFunction);
    return true;
  }
  if (s->packetClass == 1 && s->packetFunction == 50) {
    QvxNotify(s, 1295, 0);
    return true;
  }
  return false;
}

// Keep-alive from the host: the client sees the running count and may stop.
bool CountKeepAlive(QvxSession* s) {
  // The count is raised before the client sees it, and the client gets a pointer to a local copy:
  // zeroing it stops the wait. Example: on the third keep-alive the client sees 3; writing 0 sets
  // the immediate-abort error and returns false.
  uint32_t count = ++s->keepAlives;
  QvxNotify(s, 1285, reinterpret_cast<intptr_t>(&count));
  if (count) return true;
  s->error = kQvxErrImmediateAbort;
  return false;
}

void NotifyOutOfTurn(QvxSession* s, uint8_t referred, int32_t* answer) {
  // The string is freed once the notice returns, so the client must copy it. A nonzero answer
  // keeps an awaited reply going (AwaitControl) or stops a polled packet being kept for rereading
  // (PollControl).
  char* text = QvxGetString(s);
  QvxTextNotice notice{text, referred, 0};
  QvxNotify(s, 1283, reinterpret_cast<intptr_t>(&notice));
  *answer = notice.answer;
  BpSys().memFree(text);
}

void NotifyFunction28(QvxSession* s) {
  uint8_t byte = QvxGetByte(s);
  char* text = QvxGetString(s);
  QvxTextNotice notice{text, byte, 0};
  QvxNotify(s, 1284, reinterpret_cast<intptr_t>(&notice));
  BpSys().memFree(text);
}

// Only marks the session inactive; the transport is not closed here. Callers pass 0 for function
// 11, 1 for function 3 and 2 for function 7.
void GoInactive(QvxSession* s, intptr_t why) {
  s->active = 0;
  QvxNotify(s, 1282, why);
}

bool RestartTransport(QvxSession* s) {
  // The acknowledgement goes out on the old transport before it is closed; the link error is
  // cleared so a failed start reports only its own error.
  QvxSendAck(s, s->packetClass, 12);
  QvxBpClose(&s->link);
  s->active = 0;
  s->link.error = 0;
  if (!QvxBpStart(&s->link)) {
    s->error = kQvxErrTransport;
    return false;
  }
  s->active = 1;
  QvxNotify(s, 1289, 0);
  return true;
}

enum class Step { kSuccess, kFail, kGoOn };

// One control function (below 32) received while awaiting reply P to
// request R; `wait` is the next receive's wait, changed by a restart.
Step AwaitControl(QvxSession* s, uint8_t& cls, uint8_t& request, uint8_t& reply, int& wait) {
  uint8_t function = s->packetFunction;
  switch (function) {
    case 1:
    case 4:
    case 5: {
      // Functions 1, 4 and 5 carry the function they refer to. Example: awaiting reply 1 to
      // request 11, function 1 with byte 11 succeeds, while function 1 with byte 15 fails as
      // unexpected.
      s->referredFunction = QvxGetByte(s);
      if (function == reply && s->referredFunction == request) return Step::kSuccess;
      // Only function 4 is offered to the client; a nonzero answer ignores the packet and keeps
      // waiting, and any other mismatch ends the wait.
      if (function == 4) {
        int32_t answer = 0;
        NotifyOutOfTurn(s, s->referredFunction, &answer);
        if (answer) return Step::kGoOn;
      }
      s->error = kQvxErrUnexpected;
      return Step::kFail;
    }
    case 2:
      // QvxReadFailure sets the failure error; the client is notified unless the referred function
      // equals the awaited reply function.
      QvxReadFailure(s);
      if (s->referredFunction != reply) QvxNotifyFailure(s);
      return Step::kFail;
    case 3: GoInactive(s, 1); return Step::kFail;
    case 6: QvxAnswerQuery(s); return Step::kGoOn;
    case 7: GoInactive(s, 2); return Step::kFail;
    case 8: {
      QvxAnswer8(s);
      // The wait goes on from where it was.
      uint32_t left = s->deadline - Now();
      // Rounds up to whole seconds: 2500 ms left gives 3. A deadline already passed makes the
      // unsigned difference wrap, its signed value is negative, and the wait becomes 0.
      wait = int32_t(left) > 0 ? int((left + 999) / 1000) : 0;
      return Step::kGoOn;
    }
    case 11:
      // Function 11 is success only when 11 itself is awaited, as in QvxAcceptSession; otherwise
      // it ends the session with reason 0.
      if (reply == 11) return Step::kSuccess;
      GoInactive(s, 0);
      return Step::kFail;
    case 12:
      if (!RestartTransport(s)) return Step::kFail;
      // Only the next receive gets the longer wait, since AwaitLoop resets `wait` after each
      // packet; with a 120-second timeout this is 960 seconds.
      wait = s->timeoutSeconds * 8;
      return Step::kGoOn;
    case 16: return CountKeepAlive(s) ? Step::kGoOn : Step::kFail;
    case 19: QvxReadNotice19(s); return Step::kGoOn;
    case 20: {
      // Choices other than 3, 4 and 5 leave the wait unchanged.
      int choice = QvxRunHostMenu(s);
      if (choice == 3) {
        // The host is asked for the session again; its acknowledgement is
        // the reply now awaited.
        if (!QvxSendControl(s, cls, 11, nullptr, 0)) return Step::kFail;
        request = 11;
        reply = 1;
        return Step::kGoOn;
      }
      if (choice == 4 || choice == 5) {
        // Choice 5 stops with function 7, choice 4 with function 3; the wait then reports success
        // even though the session is stopped.
        QvxStop(s, choice == 5);
        return Step::kSuccess;
      }
      return Step::kGoOn;
    }
    case 22: QvxAnswerListQuery(s); return Step::kGoOn;
    case 28: NotifyFunction28(s); return Step::kGoOn;
    case 29: QvxNotify(s, 1288, s->packetClass); return Step::kGoOn;
    default:
      // Remaining control functions match on function alone, whatever the packet's class.
      if (function == reply) return Step::kSuccess;
      s->error = kQvxErrUnexpected;
      return Step::kFail;
  }
}

// Returns 1 when the reply arrives and 0 on failure, with the cause in s->error. Link state 1 is
// set before each receive, so a client poll during it asks about an immediate abort (code 1281);
// the deadline is kept so function 8 can resume the remaining time.
int AwaitLoop(QvxSession* s, uint8_t cls, uint8_t request, uint8_t reply) {
  int wait = s->timeoutSeconds;
  for (;;) {
    s->linkState = 1;
    s->deadline = Now() + uint32_t(wait) * 1000;
    if (!QvxReceivePacket(s, wait)) return 0;
    wait = s->timeoutSeconds;
    // Data functions (32 and above) must match both class and function; control functions go to
    // AwaitControl, which may change request, reply and wait.
    if (s->packetFunction >= 32) {
      if (s->packetClass == cls && s->packetFunction == reply) return 1;
      // Notices and class 1's function 50 are delivered without ending the wait; any other data
      // packet fails it.
      if (DeliverUnsolicited(s)) continue;
      s->error = kQvxErrUnexpected;
      return 0;
    }
    switch (AwaitControl(s, cls, request, reply, wait)) {
      case Step::kSuccess: return 1;
      case Step::kFail: return 0;
      case Step::kGoOn: break;
    }
  }
}

// Handles a control packet that arrived with no reply awaited. Functions not listed here,
// including 1, 12, 16 and 29, are kept for rereading by the next QvxReceivePacket through the
// reparse flag.
void PollControl(QvxSession* s) {
  switch (s->packetFunction) {
    case 2:
      QvxReadFailure(s);
      QvxNotifyFailure(s);
      break;
    case 3: GoInactive(s, 1); break;
    case 4: {
      s->referredFunction = QvxGetByte(s);
      int32_t answer = 0;
      NotifyOutOfTurn(s, s->referredFunction, &answer);
      // A zero answer keeps the function 4 packet for the next receive instead of dropping it.
      if (!answer) s->reparse = 1;
      break;
    }
    // Function 5 is reported as reason 3 without reading its byte and without marking the session
    // inactive.
    case 5: QvxNotify(s, 1282, 3); break;
    case 6: QvxAnswerQuery(s); break;
    case 7: GoInactive(s, 2); break;
    case 8: QvxAnswer8(s); break;
    case 11: QvxNotify(s, 1282, 0); break;
    case 19: QvxReadNotice19(s); break;
    case 20: {
      int choice = QvxRunHostMenu(s);
      if (choice == 3) {
        // A whole reply wait runs inside the poll; its result is dropped and any failure stays in
        // s->error.
        if (QvxSendControl(s, s->packetClass, 11, nullptr, 0)) AwaitLoop(s, s->packetClass, 11, 1);
      } else if (choice == 4 || choice == 5) {
        QvxStop(s, choice == 5);
      }
      break;
    }
    case 22: QvxAnswerListQuery(s); break;
    case 28: NotifyFunction28(s); break;
    default: s->reparse = 1; break;
  }
}

// Text loaded through the system for the code comes first, then the built-in table; the result is
// a heap copy for the caller, or null for codes outside both.
char* TextOfCode(uint16_t code) {
  char buffer[256] = {};
  if (S().loadText(code, buffer, sizeof buffer) > 0) return BpStrDup(buffer);
  if (code >= 1280 && code <= 1288) return BpStrDup(kErrorTexts[code - 1280]);
  return nullptr;
}

}  // namespace

intptr_t QvxNotify(QvxSession* s, unsigned code, intptr_t lParam) { return BpNotify(s->window, code, lParam); }

bool QvxRestartTransport(QvxSession* s) { return RestartTransport(s); }

int QvxTakeInterim(QvxSession* s, int* wait) {
  // Data functions count only when they are notices; control functions 1, 2, 3, 4, 5, 7, 11 and 20
  // return 0 so the caller handles them itself.
  if (s->packetFunction >= 32) return DeliverUnsolicited(s) ? 1 : 0;
  switch (s->packetFunction) {
    case 6: QvxAnswerQuery(s); return 1;
    case 8: QvxAnswer8(s); return 1;
    case 12:
      if (!RestartTransport(s)) return -1;
      *wait = s->timeoutSeconds * 8;
      return 1;
    case 16: return CountKeepAlive(s) ? 1 : -1;
    case 19: QvxReadNotice19(s); return 1;
    case 22: QvxAnswerListQuery(s); return 1;
    case 28: NotifyFunction28(s); return 1;
    case 29: QvxNotify(s, 1288, s->packetClass); return 1;
    default: return 0;
  }
}

// Strings follow the same coding switches as the start-up line. A writer error such as overflow
// becomes the session's error. While `sending` is set, QvxReceivePacket returns 0, so a callback
// during the send cannot read a packet; any send failure is reported as a timeout.
bool QvxSendControl(QvxSession* s, uint8_t cls, uint8_t function, const uint8_t* bytes, unsigned count,
                    const char* text, bool withText) {
  if (!s) return false;
  if (!s->active || !s->link.queue) {
    s->error = kQvxErrTransport;
    return false;
  }
  uint8_t buffer[kQvxBufferSize];
  qvx::Writer w;
  qvx::Begin(w, buffer, sizeof buffer);
  qvx::WriteByte(w, cls);
  qvx::WriteByte(w, function);
  for (unsigned i = 0; i < count; ++i) qvx::WriteByte(w, bytes[i]);
  if (withText) {
    if (s->strings8)
      qvx::WriteString8(w, text);
    else
      qvx::WriteText6(w, text, s->chars8 != 0);
  }
  if (w.error) {
    s->error = w.error;
    return false;
  }
  s->sending = 1;
  int failed = QvxBpSend(&s->link, buffer, w.length);
  s->sending = 0;
  if (failed) {
    s->error = kQvxErrTimeout;
    return false;
  }
  return true;
}

char* QvxOwnedCopy(const std::string& text) {
  // The copy includes the terminator; a failed allocation returns null without setting an error.
  if (text.empty()) return nullptr;
  auto* copy = static_cast<char*>(S().memAlloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void QvxNoteReadError(QvxSession* s) {
  if (s->reader.error && !s->error) s->error = s->reader.error;
}

extern "C" {

// The link's window and timeout are copied here and again before each transport start. The reader
// starts over the receive buffer with length 0, so a read before the first packet runs past the
// end.
QvxSession* BP_CALL QvxCreate(void* window) {
  auto* s = static_cast<QvxSession*>(S().memAlloc(sizeof(QvxSession)));
  if (!s) return nullptr;
  s->window = window;
  s->timeoutSeconds = 120;
  s->link.window = window;
  s->link.timeoutSeconds = 120;
  s->link.owner = s;
  s->link.pollAbort = PollAbort;
  s->link.idle = Idle;
  qvx::Begin(s->writer, s->request, kQvxBufferSize);
  qvx::BeginRead(s->reader, s->receive, 0);
  return s;
}

void BP_CALL QvxDestroy(QvxSession* s) {
  if (!s) return;
  // The transport is closed only when an engine was set; the session owns the three texts freed
  // here.
  if (s->link.engine) QvxBpClose(&s->link);
  S().memFree(s->failureText);
  S().memFree(s->class1Text);
  S().memFree(s->decodedText);
  S().memFree(s);
}

int BP_CALL QvxStart(QvxSession* s, void* port, uint8_t capability, uint8_t mode) {
  if (!s) return kQvxStartRefused;
  s->port = port;
  s->link.port = port;
  s->packetClass = capability;
  s->transportVersion = 1;
  // Coding 3 means both eight-bit switches are on, 2 only chars8, 1 only strings8.
  int coding = (s->chars8 ? 2 : 0) + (s->strings8 ? 1 : 0);
  char line[64];
  std::snprintf(line, sizeof line, "#%d,%d,%d,%d,%d,%d;", capability, mode, s->transportVersion, 4, coding,
                s->startupOption);
  // The start-up line is followed by the sum of its byte values in decimal and a carriage return:
  // bytes adding to 1234 give "1234\r".
  unsigned sum = 0;
  for (const char* p = line; *p; ++p) {
    // Each character may take up to 10 seconds to go out; the sum is then written with no retry.
    if (!PutCharWait(port, uint8_t(*p), 10)) return kQvxStartLost;
    sum += uint8_t(*p);
  }
  char sumText[16];
  std::snprintf(sumText, sizeof sumText, "%u\r", sum);
  if (!WriteText(port, sumText)) return kQvxStartLost;

  uint32_t deadline = BpDeadline(uint32_t(s->timeoutSeconds) * 1000);
  int state = 0;
  for (;;) {
    int c = GetChar(port);
    if (c == kBpNoChar) {
      if (PortError(port) == kPortErrLost) return kQvxStartLost;
      if (BpPassed(deadline)) return kQvxStartNoAnswer;
      // The client can always end the wait, even before the host answers.
      if (QvxPollClient(s)) return kQvxStartAborted;
      g_qvxHooks.yield();
      continue;
    }
    // The high bit is dropped before matching, so a character with bit 7 set matches the same as
    // without it.
    c &= 0x7F;
    // ACK or NAK count only outside an escape sequence. ESC moves to state 1; '[' from state 0 or
    // 1 moves to 2; '>' in state 2 is a host query, so both ESC [ > and [ > match. Any other
    // character, including ACK after ESC, resets to 0.
    if (c == ACK && state == 0) {
      s->link.window = s->window;
      s->link.timeoutSeconds = s->timeoutSeconds;
      s->link.blockSize = s->blockSize;
      s->link.error = 0;
      // Settings are copied just before the start, since setters may have changed them after
      // QvxCreate.
      s->active = QvxBpStart(&s->link);
      // An abort asked while the transport came up wins over its outcome.
      if (s->link.error == kQvxErrAbort || s->error == kQvxErrAbort || s->error == kQvxErrImmediateAbort)
        return kQvxStartAborted;
      return s->active ? kQvxStartUp : kQvxStartNoTransport;
    }
    if (c == NAK && state == 0) return kQvxStartRefused;
    if (c == ESC && state == 0)
      state = 1;
    else if (c == '[' && state <= 1)
      state = 2;
    else if (c == '>' && state == 2)
      return kQvxStartHostQuery;
    else
      state = 0;
  }
}

int BP_CALL QvxPoll(QvxSession* s) {
  // `busy` keeps the poll from running inside a wait, a hold or another poll.
  if (!s || s->busy) return 0;
  s->busy = 1;
  int handled = 0;
  // A zero wait reads only what already arrived; the timeout this gives when nothing came is
  // cleared rather than reported. Link state 0 makes a client poll during the receive ask about an
  // idle abort (code 1280).
  if (QvxReceivePacket(s, 0)) {
    handled = 1;
    if (s->packetFunction >= 32) {
      // Data packets that are not notices are kept for the client's next receive.
      if (!DeliverUnsolicited(s)) s->reparse = 1;
    } else {
      PollControl(s);
    }
  } else if (s->error == kQvxErrTimeout) {
    s->error = 0;
  }
  s->linkState = 0;
  s->busy = 0;
  return handled;
}

void BP_CALL QvxStop(QvxSession* s, int final) {
  if (!s || !s->active) return;
  // The host is told function 7 when final, otherwise 3; the transport is closed whether or not
  // that send worked.
  QvxSendControl(s, s->packetClass, final ? 7 : 3, nullptr, 0);
  s->active = 0;
  QvxBpClose(&s->link);
}

// An acknowledgement is function 1 with one byte naming the function acknowledged.
int BP_CALL QvxSendAck(QvxSession* s, uint8_t cls, uint8_t function) { return QvxSendControl(s, cls, 1, &function, 1); }

// A failure is function 2 with the referred function and the code, then a string only when text is
// given.
int BP_CALL QvxSendFailure(QvxSession* s, uint8_t cls, uint8_t function, uint8_t code, const char* text) {
  uint8_t bytes[2] = {function, code};
  return QvxSendControl(s, cls, 2, bytes, 2, text, text != nullptr);
}

char* BP_CALL QvxGetPrefix(QvxSession* s) { return s ? BpStrDup(s->prefix) : nullptr; }

char* BP_CALL QvxQualifyName(QvxSession* s, const char* name) {
  if (!s || !name) return nullptr;
  // A colon anywhere marks the name as already qualified. Example: with prefix "AB:", "X" becomes
  // "AB:X" and "C:X" stays "C:X".
  std::string qualified = std::strchr(name, ':') ? std::string(name) : std::string(s->prefix) + name;
  auto* copy = static_cast<char*>(S().memAlloc(qualified.size() + 1));
  if (!copy) {
    s->error = kQvxErrMemory;
    return nullptr;
  }
  std::memcpy(copy, qualified.c_str(), qualified.size() + 1);
  return copy;
}

void BP_CALL QvxSetPrefix(QvxSession* s, const char* text) {
  if (!s || !text) return;
  size_t n = std::strlen(text);
  // Texts of up to three characters become the prefix with a colon added ("AB" gives "AB:");
  // longer texts leave the prefix unchanged.
  if (n > 3) return;
  std::memcpy(s->prefix, text, n);
  s->prefix[n] = ':';
  s->prefix[n + 1] = 0;
}

void BP_CALL QvxSetPrefixFrom(QvxSession* s, const char* text) {
  if (!s || !text) return;
  // Takes the text through a colon found in its first four characters ("AB:rest" gives "AB:");
  // with no such colon the prefix is unchanged.
  for (size_t i = 0; i < 4 && text[i]; ++i) {
    if (text[i] != ':') continue;
    std::memcpy(s->prefix, text, i + 1);
    s->prefix[i + 1] = 0;
    return;
  }
}

int BP_CALL QvxSelectClass(QvxSession* s, uint8_t cls, uint8_t a, uint8_t b, uint8_t c) {
  if (!s) return 0;
  uint8_t bytes[3] = {a, b, c};
  // Class 0 sends all three bytes, other classes only `a`; the class is recorded even when the
  // send fails, and class 0 also closes the transport.
  int sent = QvxSendControl(s, cls, 10, bytes, cls == 0 ? 3 : 1);
  s->packetClass = cls;
  if (cls == 0 && s->active) {
    s->active = 0;
    QvxBpClose(&s->link);
  }
  return sent;
}

int BP_CALL QvxRequest11(QvxSession* s, uint8_t cls) {
  if (!QvxSendControl(s, cls, 11, nullptr, 0)) return 0;
  // The host's acknowledgement of function 11 (function 1 referring to 11) is the reply awaited.
  return QvxAwaitReply(s, cls, 11, 1);
}

int BP_CALL QvxAcceptSession(QvxSession* s, uint8_t cls, uint8_t* byte, char** text) {
  if (!s) return 0;
  if (!s->active) {
    // When no transport is running yet, the host's start-up request is answered with two ACK
    // characters, then the transport is started with the session's current settings.
    if (!PutCharWait(s->port, ACK, 10) || !PutCharWait(s->port, ACK, 10)) {
      s->error = kQvxErrTransport;
      return 0;
    }
    s->link.port = s->port;
    s->link.window = s->window;
    s->link.timeoutSeconds = s->timeoutSeconds;
    s->link.blockSize = s->blockSize;
    if (!QvxBpStart(&s->link)) {
      s->error = s->link.error ? s->link.error : uint16_t(kQvxErrTransport);
      return 0;
    }
    s->active = 1;
  }
  // Request 0 with reply 11 means only function 11 ends the wait, through AwaitControl's case 11;
  // its byte and string are then read, the string passing to the caller when `text` is given.
  if (!QvxAwaitReply(s, cls, 0, 11)) {
    // A timeout marks the session inactive without closing the transport.
    if (s->error == kQvxErrTimeout) s->active = 0;
    return 0;
  }
  uint8_t value = QvxGetByte(s);
  char* string = QvxGetString(s);
  if (byte) *byte = value;
  if (text)
    *text = string;
  else
    S().memFree(string);
  return QvxSendAck(s, cls, 11);
}

int BP_CALL QvxHold(QvxSession* s, uint8_t cls) {
  if (!s) return 0;
  // Function 15 asks the host to hold. Link state 2 makes client polls ask neither abort question,
  // and aborts still arriving are cleared so the hold goes on. It ends on an acknowledgement of
  // 15, on function 7, on a receive failure or when the client stops the keep-alive count; other
  // packets are ignored.
  QvxSafeToRead(s);
  if (!QvxSendControl(s, cls, 15, nullptr, 0)) return 0;
  s->linkState = 2;
  s->link.linkState = 2;
  s->busy = 1;
  int held = 0;
  // Half the timeout, at least 1 second: 120 gives 60.
  int wait = std::max(1, s->timeoutSeconds / 2);
  for (;;) {
    if (!QvxReceivePacket(s, wait)) {
      if (s->error == kQvxErrAbort || s->error == kQvxErrImmediateAbort) {
        s->error = 0;
        continue;
      }
      break;
    }
    if (s->packetFunction == 1) {
      if (QvxGetByte(s) == 15) {
        held = 1;
        break;
      }
    } else if (s->packetFunction == 7) {
      GoInactive(s, 2);
      held = 1;
      break;
    } else if (s->packetFunction == 16) {
      if (!CountKeepAlive(s)) break;
    }
  }
  s->linkState = 0;
  s->link.linkState = 0;
  s->busy = 0;
  return held;
}

int BP_CALL QvxSend17(QvxSession* s, uint8_t cls, uint8_t byte) { return QvxSendControl(s, cls, 17, &byte, 1); }

int BP_CALL QvxPollClient(QvxSession* s) {
  if (!s) return 0;
  int32_t savedBusy = s->busy;
  s->busy = 1;
  // An abort already recorded in the error still counts; the client is asked only in link states 0
  // and 1, and an immediate abort takes precedence over an idle abort.
  bool idleAbort = s->error == kQvxErrAbort, immediateAbort = s->error == kQvxErrImmediateAbort;
  int32_t answer = 0;
  if (s->linkState == 0) {
    QvxNotify(s, 1280, reinterpret_cast<intptr_t>(&answer));
    if (answer) idleAbort = true;
  } else if (s->linkState == 1) {
    QvxNotify(s, 1281, reinterpret_cast<intptr_t>(&answer));
    if (answer) immediateAbort = true;
  }
  BpPing(s->window, s->port);
  if (immediateAbort)
    s->error = kQvxErrImmediateAbort;
  else if (idleAbort)
    s->error = kQvxErrAbort;
  // `busy` is restored, so a poll inside a wait leaves the wait marked busy.
  s->busy = savedBusy;
  return idleAbort || immediateAbort;
}

int BP_CALL QvxReceivePacket(QvxSession* s, int waitSeconds) {
  if (!s) return 0;
  if (!s->active || !s->link.queue) {
    s->error = kQvxErrTransport;
    return 0;
  }
  // During a send this returns 0 without setting an error.
  if (s->sending) return 0;
  // A kept packet is read again from the receive buffer without touching the port.
  if (s->reparse) {
    s->reparse = 0;
  } else {
    // The port is made quiet only for a zero-second wait and always released after the receive.
    g_qvxHooks.setPortQuiet(s->port, waitSeconds == 0);
    s->link.error = 0;
    s->link.linkState = s->linkState;
    long n = QvxBpReceive(&s->link, s->receive, sizeof s->receive, waitSeconds);
    g_qvxHooks.setPortQuiet(s->port, 0);
    if (n < 0) {
      // An abort recorded during the receive is kept; otherwise the link's error, or the transport
      // error when it has none, is reported.
      if (s->error != kQvxErrAbort && s->error != kQvxErrImmediateAbort)
        s->error = s->link.error ? s->link.error : uint16_t(kQvxErrTransport);
      return 0;
    }
    s->receivedLength = uint16_t(n);
  }
  // The reader covers the whole packet; after class and function it stands at the first argument
  // byte.
  qvx::BeginRead(s->reader, s->receive, s->receivedLength);
  if (s->receivedLength < 2) {
    s->error = kQvxErrUnderflow;
    return 0;
  }
  s->packetClass = qvx::ReadByte(s->reader);
  s->packetFunction = qvx::ReadByte(s->reader);
  return 1;
}

void BP_CALL QvxAnswerQuery(QvxSession* s) {
  if (!s) return;
  uint8_t b = QvxGetByte(s);
  // The high bit is a flag and the low seven bits go into the upper half of the notice word: byte
  // 0x85 gives 0x50080.
  uint32_t flag = b & 0x80, value = b & 0x7F;
  QvxWordsNotice notice{0, (value << 16) | flag, 1, s};
  QvxNotify(s, 1286, reinterpret_cast<intptr_t>(&notice));
  uint8_t six = 6;
  // The answer word starts at 1; only a flagged query whose answer the client cleared gets a
  // failure, referring to function 6 with code 0 and an empty string, instead of an
  // acknowledgement.
  if (notice.word2 || !flag) {
    QvxSendControl(s, s->packetClass, 1, &six, 1);
  } else {
    uint8_t bytes[2] = {6, 0};
    QvxSendControl(s, s->packetClass, 2, bytes, 2, "", true);
  }
}

int BP_CALL QvxAwaitReply(QvxSession* s, uint8_t cls, uint8_t request, uint8_t reply) {
  // A pending error blocks every wait until it is cleared, for example by QvxErrorText; if the
  // session is still busy after QvxSafeToRead, the wait fails as unexpected.
  if (!s || s->error) return 0;
  QvxSafeToRead(s);
  if (s->busy) {
    s->error = kQvxErrUnexpected;
    return 0;
  }
  s->busy = 1;
  int result = AwaitLoop(s, cls, request, reply);
  s->linkState = 0;
  s->link.linkState = 0;
  s->busy = 0;
  return result;
}

void BP_CALL QvxNotifyFailure(QvxSession* s) {
  if (!s) return;
  // A failure of class 3's function 137 has its own notice; all others go out with class and
  // referred function.
  if (s->packetClass == 3 && s->referredFunction == 137) {
    QvxNotify(s, 1290, 0);
    return;
  }
  QvxWordsNotice notice{0, s->packetClass, s->referredFunction, s};
  QvxNotify(s, 1297, reinterpret_cast<intptr_t>(&notice));
}

void BP_CALL QvxReadFailure(QvxSession* s) {
  if (!s) return;
  s->referredFunction = QvxGetByte(s);
  s->failureCode = QvxGetByte(s);
  // The previous failure text is freed before the new one is read, and the error becomes the
  // failure error so QvxErrorText returns the host's text.
  S().memFree(s->failureText);
  s->failureText = QvxGetString(s);
  s->error = kQvxErrFailure;
}

void BP_CALL QvxReadNotice19(QvxSession* s) {
  if (!s) return;
  uint8_t b = QvxGetByte(s);
  uint32_t code = b, number = 0, value = 0;
  // With the high bit set the code takes a second byte as its high byte (0x81 then 0x02 gives
  // 0x0281), followed by a short number and a long; otherwise the number and value stay 0.
  if (b & 0x80) {
    code = b | uint32_t(QvxGetByte(s)) << 8;
    number = QvxGetShortNumber(s);
    value = QvxGetLong(s);
  }
  QvxWordsNotice notice{number, code, value, s};
  QvxNotify(s, 1294, reinterpret_cast<intptr_t>(&notice));
}

void BP_CALL QvxAnswer8(QvxSession* s) {
  if (!s) return;
  uint8_t b = QvxGetByte(s);
  int32_t level;
  // The level offered to the client: for example 2 gives 4, 8 gives 0 and unlisted values give -1.
  switch (b) {
    case 1:
    case 7: level = 3; break;
    case 2: level = 4; break;
    case 3:
    case 9:
    case 10: level = 2; break;
    case 6:
    case 11: level = 1; break;
    case 8: level = 0; break;
    default: level = -1; break;
  }
  QvxWordsNotice notice{0, b, uint32_t(level), s};
  QvxNotify(s, 1296, reinterpret_cast<intptr_t>(&notice));
  level = int32_t(notice.word2);
  // The client may change the level; 1 or more is sent back in function 8, while 0 or less sends a
  // failure referring to function 8 with code 0.
  if (level >= 1) {
    uint8_t byte = uint8_t(level);
    QvxSendControl(s, s->packetClass, 8, &byte, 1);
  } else {
    uint8_t bytes[2] = {8, 0};
    QvxSendControl(s, s->packetClass, 2, bytes, 2);
  }
}

void BP_CALL QvxSetCallback(QvxSession* s, QvxCallback callback) {
  if (s) s->callback = callback;
}

// Reading the text clears the error and failure code. Codes 1280 to 1288 other than the transport
// error give the host's failure text when one is held (ownership passes to the caller) or the
// code's own text; anything else gives the engine's text when it has one, else the transport
// error's text.
char* BP_CALL QvxErrorText(QvxSession* s) {
  if (!s || !s->error) return nullptr;
  uint16_t code = s->error;
  s->error = 0;
  s->failureCode = 0;
  if (code >= 1280 && code <= 1288 && code != kQvxErrTransport) {
    if (s->failureText) {
      char* text = s->failureText;
      s->failureText = nullptr;
      return text;
    }
    return TextOfCode(code);
  }
  if (s->link.engine) {
    if (char* text = QvxBpErrorText(&s->link)) return text;
  }
  return TextOfCode(kQvxErrTransport);
}

int BP_CALL QvxSafeToRead(QvxSession* s) {
  if (!s || !s->busy) return 1;
  g_qvxHooks.debugOutput("In PQVXSafeToRead() while it's unsafe.\n\r");
  // Waits at most a fifth of the timeout, 24 seconds for 120, dispatching messages; returns 1 once
  // the session is no longer busy.
  uint32_t deadline = BpDeadline(uint32_t(s->timeoutSeconds / 5) * 1000);
  while (s->busy && !BpPassed(deadline)) {
    g_qvxHooks.dispatchMessages();
    if (s->busy) g_qvxHooks.yield();
  }
  return !s->busy;
}

// Accessors.
char* BP_CALL QvxGetClass1Text(QvxSession* s) { return s && s->class1Text ? BpStrDup(s->class1Text) : nullptr; }
uint8_t BP_CALL QvxGetPacketClass(QvxSession* s) { return s ? s->packetClass : 0; }
uint8_t BP_CALL QvxGetPacketFunction(QvxSession* s) { return s ? s->packetFunction : 0; }
void BP_CALL QvxSetNoticeClass(QvxSession* s, uint8_t cls) {
  if (s) s->noticeClass = cls;
}
uint8_t BP_CALL QvxGetNoticeClass(QvxSession* s) { return s ? s->noticeClass : 0; }
uint8_t BP_CALL QvxGetFailureCode(QvxSession* s) { return s ? s->failureCode : 0; }
void BP_CALL QvxSetTimeout(QvxSession* s, uint16_t seconds) {
  if (!s) return;
  // Never below 120 seconds: 30 gives 120, 300 stays 300.
  s->timeoutSeconds = std::max<uint16_t>(seconds, 120);
  s->link.timeoutSeconds = s->timeoutSeconds;
}
uint16_t BP_CALL QvxGetTimeout(QvxSession* s) { return s ? s->timeoutSeconds : 0; }
// Example: at position 5 of a 20-byte packet, a count of 3 sets the length to 8, and a count of
// 100 stops at 20.
void BP_CALL QvxSetBytesLeft(QvxSession* s, uint16_t count) {
  // Never past the packet in hand.
  if (s)
    s->reader.length = uint16_t(s->reader.position + std::min<unsigned>(count, s->receivedLength - s->reader.position));
}
uint16_t BP_CALL QvxGetBytesLeft(QvxSession* s) { return s ? s->reader.Left() : 0; }
// The buffer is one byte longer than the unread bytes, which are copied in; the reader is left at
// its end.
char* BP_CALL QvxGetRest(QvxSession* s) {
  if (!s) return nullptr;
  uint16_t left = s->reader.Left();
  auto* text = static_cast<char*>(S().memAlloc(size_t(left) + 1));
  if (!text) {
    s->error = kQvxErrMemory;
    return nullptr;
  }
  if (left) std::memcpy(text, s->reader.data + s->reader.position, left);
  s->reader.position = s->reader.length;
  return text;
}
void BP_CALL QvxSetChars8(QvxSession* s, int on) {
  if (s) s->chars8 = on != 0;
}
int BP_CALL QvxGetChars8(QvxSession* s) { return s ? s->chars8 : 0; }
void BP_CALL QvxSetStrings8(QvxSession* s, int on) {
  if (s) s->strings8 = on != 0;
}
int BP_CALL QvxGetStrings8(QvxSession* s) { return s ? s->strings8 : 0; }
void BP_CALL QvxSetClientValue(QvxSession* s, uint16_t value) {
  if (s) s->clientValue = value;
}
uint16_t BP_CALL QvxGetClientValue(QvxSession* s) { return s ? s->clientValue : 0; }
void* BP_CALL QvxGetPort(QvxSession* s) { return s ? s->port : nullptr; }
void BP_CALL QvxSetEngine(QvxSession* s, BpEngine* engine) {
  if (s) s->link.engine = engine;
}
BpEngine* BP_CALL QvxGetEngine(QvxSession* s) { return s ? s->link.engine : nullptr; }
// A null session reads as an out-of-memory error, and QvxHasError reports one.
uint16_t BP_CALL QvxGetError(QvxSession* s) { return s ? s->error : uint16_t(kQvxErrMemory); }
int BP_CALL QvxHasError(QvxSession* s) { return !s || s->error; }
uint8_t BP_CALL QvxGetClass1Byte(QvxSession* s) { return s ? s->class1Byte : 0; }
uint16_t BP_CALL QvxGetBlockSize(QvxSession* s) { return s ? s->blockSize : 0; }
// The size is also given to the link, so the next transport start uses it.
void BP_CALL QvxSetBlockSize(QvxSession* s, uint16_t size) {
  if (!s) return;
  s->blockSize = size;
  s->link.blockSize = size;
}
int BP_CALL QvxIsBusy(QvxSession* s) { return s ? s->busy : 0; }
void BP_CALL QvxSetPreferFunction20(QvxSession* s, int on) {
  if (s) s->preferFunction20 = on != 0;
}
int BP_CALL QvxGetPreferFunction20(QvxSession* s) { return s ? s->preferFunction20 : 0; }

}  // extern "C"
