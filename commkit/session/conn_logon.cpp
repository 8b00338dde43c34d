// The logon: a whole connection (login script, dialler results, alternate
// connections), the host protocol's negotiation, and the ways a connection
// ends (logoff, hang-up, disconnect, closing the link).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commkit/session/conn_session.h"
#include "commkit/session/conn_store.h"
#include "core/text1252.h"
#include "commkit/session/encodings.h"

namespace {

// Section name for every iniGet and iniSet here; its keys hold one attempt's dialler report and
// are cleared between attempts.
constexpr char kConnectInfo[] = "Connect_Info";
constexpr char kFailureLog[] = ".\\failure.log";
// Size passed to memoryLogStart when a connect run begins; the log is written to kFailureLog when
// the run fails and dropped once the connection is negotiated.
constexpr uint32_t kMemoryLogSize = 20000;
// A WINSOCK negotiation that fails is tried again, but not without end.
constexpr int kMaxNegotiations = 3;
// The Ostrel gateway's own account, used when no mailbox number is set.
constexpr char kOstrelDefaultAccount[] = "70006,101";
constexpr uint8_t kEsc = 27, kEnq = 5;

// Every port, ini, prompt and status call in this file goes through this global hook table.
const SessionHooks& H() { return g_sessionHooks; }

// Copies at most width-1 bytes and always terminates, so width must be at least 1; null text gives
// an empty field. Example: width 4 and "ABCDE" give "ABC".
void CopyCut(char* destination, size_t width, const char* text) {
  if (!text) text = "";
  size_t n = std::min(std::strlen(text), width - 1);
  std::memcpy(destination, text, n);
  destination[n] = 0;
}

// Returns a copy, so comparisons with "WINSOCK" are exact and case-sensitive, unlike the
// SameText1252 test in FinishConnected.
std::string PortNameOf(ConnSession* s) { return s->settings.port.portName; }

// Writes the in-memory port log that BeginConnect started.
void WriteFailureLog(ConnSession* s) { H().memoryLogToFile(s->port, kFailureLog); }

// Buffers byte by byte and gives up at the first byte the port refuses; the flush result decides
// success, so empty text only flushes.
bool PutText(ConnSession* s, const std::string& text) {
  for (char c : text)
    if (!BpSys().port.bufferByte(s->port, uint8_t(c))) return false;
  return BpSys().port.flushBuffer(s->port) != 0;
}

// Asks only when the field is empty and the prompt text exists. The record allows width-1
// characters and the buffer is width+1 zeroed bytes, so the reply is always terminated before
// CopyCut trims it. The result is whether the field holds text afterwards, so an empty or
// dismissed prompt counts as failure.
int PromptField(ConnSession* s, char* field, size_t width, unsigned promptId, int hidden, int number) {
  if (!field[0]) {
    std::string prompt = ScriptText(promptId);
    if (!prompt.empty()) {
      std::vector<char> buffer(width + 1, 0);
      ConnPrompt record{uint16_t(width - 1), prompt.c_str(), buffer.data(), nullptr, hidden, number};
      BpNotify(s->window, kNoticePrompt, reinterpret_cast<intptr_t>(&record));
      CopyCut(field, width, buffer.data());
    }
  }
  return field[0] != 0;
}

// names and tried are parallel and index-matched; loaded stays false when the session has no ini
// file or no alternate name, and TryAlternateConnection then refuses.
struct ConnectionList {
  std::vector<std::string> names;
  std::vector<bool> tried;
  bool loaded = false;
};

// Refused for connection type 3, a missing or unloaded list, an empty alternate name or "[None]".
// Loads the first untried entry matching the alternate (case-insensitive) over the current
// settings and marks it tried. Because each entry is used at most once, alternates that name each
// other cannot loop.
bool TryAlternateConnection(ConnSession* s, ConnectionList* list) {
  if (s->settings.connectionType == 3 || !list || !list->loaded) return false;
  const char* alternate = s->settings.alternateName;
  if (!alternate[0] || SameText1252(alternate, "[None]")) return false;
  for (size_t i = 0; i < list->names.size(); ++i) {
    if (!SameText1252(list->names[i].c_str(), alternate) || list->tried[i]) continue;
    ConnSettings saved = s->settings;
    std::string name = alternate;
    // A failed load returns false without marking the entry tried.
    if (!H().loadConnection(s, name.c_str())) return false;
    // In ostrelMode, the user id, password and host command that ConnConnectOstrel set survive the
    // load of the alternate.
    if (s->ostrelMode) {
      std::memcpy(s->settings.userId, saved.userId, sizeof saved.userId);
      std::memcpy(s->settings.password, saved.password, sizeof saved.password);
      std::memcpy(s->settings.hostCommand, saved.hostCommand, sizeof saved.hostCommand);
    }
    list->tried[i] = true;
    return true;
  }
  return false;
}

// A missing key reads as "0", and atoi gives 0 for non-numeric text, so an absent report counts as
// not set.
int ReadInfoInt(const char* key) {
  char text[32];
  H().iniGet(kConnectInfo, key, "0", text, sizeof text);
  return std::atoi(text);
}

}  // namespace

// 0 gives 120, 1 to 119 give 90, and 120 or more are used as given. Example: 30 gives 90 and 300
// gives 300.
uint16_t LogonSeconds(uint16_t option) {
  if (option == 0) return 120;
  if (option < 120) return 90;
  return option;
}

// Splits the application text at its first two colons and the first comma after them. Example:
// "X:Y:Z,Q" gives "X:Y:<platform>,Q" plus the tail. With only "X:Y", b stays empty and no comma is
// found, so the answer is "X::<platform>,". Text without a colon starts with "#NOSPEC". An empty
// application leaves out empty, and snprintf cuts the answer to size.
void BuildEscIAnswer(ConnSession* s, const char* application, char* out, size_t size) {
  if (size) out[0] = 0;
  if (!application || !*application) return;
  std::string text(application);
  size_t first = text.find(':');
  size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
  std::string a = first == std::string::npos ? "#NOSPEC" : text.substr(0, first);
  std::string b = second == std::string::npos ? "" : text.substr(first + 1, second - first - 1);
  size_t lastColon = second != std::string::npos ? second : first;
  size_t comma = text.find(',', lastColon == std::string::npos ? 0 : lastColon + 1);
  std::string last = comma == std::string::npos ? "" : text.substr(comma + 1);
  char platform[4];
  H().platformCode(platform);
  std::string answer = a + ":" + b + ":" + platform + "," + last;
  char tail[96];
  // The leading comma is added only when the answer does not already end in one; "MS," appears
  // only on a WINSOCK port.
  std::snprintf(tail, sizeof tail, "%s%sAP,PB,LA%d,CH1,CO%d,+", answer.back() == ',' ? "" : ",",
                PortNameOf(s) == "WINSOCK" ? "MS," : "", int(s->settings.languageId), int(s->settings.countryId));
  answer += tail;
  std::snprintf(out, size, "%s", answer.c_str());
}

// alternate only ever sets alternatePort here. The port name is swapped first, so a port changed
// away from WINSOCK is not forced to direct. A port that is WINSOCK afterwards always runs as type
// 2 on network "Internet".
void ApplyWinsockChoice(ConnSession* s, int alternate) {
  ConnSettings& c = s->settings;
  if (alternate) c.alternatePort = 1;
  if ((c.commTypeWinsock || PortNameOf(s) == "WINSOCK") && c.alternatePort && c.winsockCommType[0])
    CopyCut(c.port.portName, sizeof c.port.portName, c.winsockCommType);
  if (PortNameOf(s) == "WINSOCK") {
    c.connectionType = 2;
    CopyCut(c.networkName, sizeof c.networkName, "Internet");
  }
}

// With %StopAtHost equal to "1" no prompt is shown. Otherwise the user id is asked before the
// password, and each failure has its own error. On success, the script's variables get the current
// values either way, the password through SetSecret.
int PromptCredentials(ConnSession* s) {
  std::string stop;
  bool stopAtHost = s->script->GetString("%StopAtHost", &stop) == 0 && stop == "1";
  if (!stopAtHost) {
    if (!PromptField(s, s->settings.userId, sizeof s->settings.userId, 998, 0, 0)) {
      s->error = kConnErrUserId;
      return 0;
    }
    if (!PromptField(s, s->settings.password, sizeof s->settings.password, 999, 1, 1)) {
      s->error = kConnErrPassword;
      return 0;
    }
  }
  s->script->SetString(ScriptText(817), s->settings.userId);
  s->script->SetSecret(ScriptText(818), s->settings.password);
  return 1;
}

// Copies the settings into script variables. Fails on a memory error for the WINSOCK challenge,
// and when the script's network list cannot be read or does not hold the session's network.
int LoadScriptVariables(ConnSession* s) {
  ScriptContext& v = *s->script;
  ConnSettings& c = s->settings;
  char number[16];
  v.SetString(ScriptText(817), c.userId);
  v.SetSecret(ScriptText(818), c.password);
  v.SetString(ScriptText(841), c.hostCommand);
  std::snprintf(number, sizeof number, "%d", int(c.port.speed));
  v.SetString(ScriptText(819), number);
  v.SetString(ScriptText(820), c.port.portName);
  v.SetString(ScriptText(853), c.port.x121Address);
  v.SetString(ScriptText(821), c.phone);
  // Retries and connection type are narrowed to int16_t for the script.
  v.SetInt(ScriptText(824), int16_t(c.retries));
  v.SetString(ScriptText(842), s->scriptDirectory);
  v.SetInt(ScriptText(825), int16_t(c.connectionType));
  const struct {
    unsigned id;
    const char* text;
  } modem[] = {{827, c.modemPrefix},  {828, c.modemReset},   {838, c.modemInit},    {829, c.modemTone},
               {830, c.modemPulse},   {831, c.modemHangup},  {832, c.modemSuffix},  {833, c.modemEscape},
               {834, c.modemAck},     {835, c.modemSuccess}, {836, c.modemFailure}, {839, c.modemUserId},
               {840, c.modemPassword}};
  for (const auto& m : modem) v.SetString(ScriptText(m.id), m.text);
  v.SetString(ScriptText(837), c.speaker ? "ON" : "OFF");
  // The error-correction and compression strings are passed only when enabled; otherwise the
  // script gets empty text.
  v.SetString(ScriptText(851), c.errorCorrection ? c.modemECOn : "");
  v.SetString(ScriptText(852), c.compression ? c.modemDCOn : "");
  v.SetString("%BreakChar", "^\\");
  if (PortNameOf(s) == "WINSOCK") {
    // On WINSOCK only, a random block is Base64-encoded. The block is freed before the text is
    // checked, and the text is freed once the variable holds it.
    Block* challenge = BlockRandom(0);
    char* text = challenge ? BlockToBase64(challenge, 76) : nullptr;
    BlockFree(challenge);
    if (!text) {
      s->error = kConnErrMemory;
      return 0;
    }
    v.SetString(ScriptText(854), text);
    BpSys().memFree(text);
  }
  // The network's number from the script's own list: a script that lists
  // no such network cannot reach it.
  std::string script = s->sessionName ? s->sessionName : "";
  // A name with no path separator or colon is joined to scriptDirectory by plain concatenation, so
  // the directory must end in its own separator.
  if (script.find_first_of("\\/:") == std::string::npos) script = s->scriptDirectory + script;
  std::vector<ScriptNetworkEntry> networks;
  int direct = 0;
  int listError = ScriptReadNetworkList(H().scriptFiles, script, &networks, &direct);
  if (listError == 0) {
    bool found = false;
    for (const ScriptNetworkEntry& n : networks) {
      // Exact, case-sensitive match between the listed name and the session's network name; the
      // first match wins.
      if (n.name == c.networkName) {
        v.SetInt(ScriptText(823), int16_t(n.number));
        found = true;
        break;
      }
    }
    // An unlisted network whose name equals ScriptText(849) switches the session to direct and
    // takes the list's direct number.
    if (!found && ScriptText(849) == c.networkName) {
      c.connectionType = 2;
      v.SetInt(ScriptText(823), int16_t(direct));
      found = true;
    }
    if (!found) {
      s->error = kConnErrNetwork;
      return 0;
    }
  } else {
    // A script-file error is reported as such; any other read error is reported as a network
    // error.
    s->error = listError == kConnErrScriptFile ? kConnErrScriptFile : kConnErrNetwork;
    return 0;
  }
  return 1;
}

int ConnNegotiate(ConnSession* s, const char* escI) {
  std::vector<uint16_t> numbers;
  numbers.reserve(255);
  ConnStatusText(s, ScriptText(850).c_str());
  // ConnWaitFor takes tenths of a second, so 120 seconds become 1200.
  uint16_t seconds = LogonSeconds(s->settings.logonTimeout);
  if (s->qvx) s->qvx->timeoutSeconds = seconds;
  const char escBracket[] = {char(kEsc), '[', '>', 0};
  const char escI_[] = {char(kEsc), 'I', 0};
  const char enq[] = {char(kEnq), 0};
  const char* patterns[] = {escBracket, escI_, enq};
  auto stopWith = [&](uint32_t error) {
    s->error = error;
    if (error == kConnErrEscI || error == kConnErrCapability) PutText(s, "#\r");
    return 0;
  };
  for (;;) {
    // Negative means aborted, 0 means timed out, 1 to 3 name the matched pattern in order.
    int16_t got = ConnWaitFor(s, 3, uint16_t(seconds * 10), patterns);
    if (got < 0) return stopWith(kConnErrAborted);
    if (got == 0) return stopWith(kConnErrNoProtocol);
    if (got == 2) {
      ConnSendChecked(s, escI ? escI : "");
      continue;
    }
    if (got == 3) {
      SendCtrlString(s, "^P++^P0");
      continue;
    }
  readNumbers:
    // Starts with one zero entry. Digits build the last number and ';' starts a new one. Example:
    // "12;12p" gives {12, 12} with end 'p'.
    numbers.assign(1, 0);
    int end = 0;
    for (;;) {
      int c = BpSys().port.waitChar(s->port, 10);
      if (c == kBpNoChar) return stopWith(kConnErrPort);
      // The high bit is masked so that a parity bit does not change digits or terminators.
      c &= 0x7F;
      if (c >= '0' && c <= '9') {
        numbers.back() = uint16_t(numbers.back() * 10 + (c - '0'));
      } else if (c == ';') {
        if (numbers.size() > 254) return stopWith(kConnErrEscI);
        numbers.push_back(0);
      } else {
        end = c;
        break;
      }
    }
    // A query must carry exactly one number. 0 lists every capability id, for example "#1,5". A
    // known id is echoed as "#7". An unknown id gets "#" alone and leaves the capability error
    // set, but waiting goes on.
    if (end == 'q') {
      if (numbers.size() != 1) return stopWith(kConnErrEscI);
      std::string reply = "#";
      bool known = true;
      if (numbers[0] == 0) {
        for (uint16_t i = 0; i < s->capabilityCount; ++i) {
          // Each table entry is 3 bytes: a little-endian 16-bit id, then a mode byte.
          const uint8_t* e = s->capabilities + 3 * i;
          if (i) reply += ",";
          reply += std::to_string(unsigned(e[0] | e[1] << 8));
        }
      } else if (ConnHasCapability(s, numbers[0])) {
        reply += std::to_string(numbers[0]);
      } else {
        known = false;
      }
      if (!PutText(s, reply + "\r")) return stopWith(kConnErrPort);
      s->error = known ? 0u : uint32_t(kConnErrCapability);
      continue;
    }
    // Any other terminator is ignored and the loop waits for the next pattern.
    if (end != 'p') continue;
    if (numbers.size() > 2) return stopWith(kConnErrEscI);
    uint16_t capability = numbers[0], second = numbers.size() > 1 ? numbers[1] : 0;
    // Both numbers must match, so "7;7p" selects 7. A lone number passes only when it is 0,
    // because second defaults to 0.
    if (capability != second) return stopWith(kConnErrEscI);
    if (!ConnHasCapability(s, capability)) return stopWith(kConnErrCapability);
    // The link needs an 8N1 port; it is set up only when the port is not 8N1 already.
    if (!H().portIs8N1(s->port) && !H().portSetup8N1(s->port)) return stopWith(kConnErrSetPort);
    uint8_t mode = 255;
    for (uint16_t i = 0; i < s->capabilityCount; ++i) {
      const uint8_t* e = s->capabilities + 3 * i;
      // The last matching entry's mode wins; 255 would remain only without a match, which
      // ConnHasCapability has ruled out.
      if (uint16_t(e[0] | e[1] << 8) == capability) mode = e[2];
    }
    BpNotify(s->window, kNoticeLinkStarting, 0);
    int result = QvxStart(s->qvx, s->port, uint8_t(capability), mode);
    // A QVX error is recorded for every result, but kQvxStartUp clears it again.
    if (s->qvx->error) s->error = kConnErrQvx;
    switch (result) {
      case kQvxStartRefused: continue;
      case kQvxStartUp:
        s->error = 0;
        BpNotify(s->window, kNoticeLinkUp, 0);
        s->state = 2;
        return 1;
      // The host asked again: the next parameter string is read at once, without waiting for ESC [
      // > first.
      case kQvxStartHostQuery: goto readNumbers;
      case kQvxStartAborted: return stopWith(kConnErrAborted);
      case kQvxStartNoTransport: BpNotify(s->window, kNoticeLinkUp, 0); return stopWith(kConnErrConnect);
      case kQvxStartLost: return stopWith(kConnErrConnect);
      default: return stopWith(kConnErrNoProtocol);
    }
  }
}

// Carrier watch goes off first, even for a closed port. A hang-up script that runs to its end with
// exit code 0 only closes the port. Direct lines get three breaks one second apart. Modems get up
// to two rounds of escape and hang-up commands.
void ConnHangUp(ConnSession* s, const char* script) {
  H().portSetCarrierWatch(s->port, 0);
  if (!H().portIsOpen(s->port)) return;
  if (script && *script && RunLoginScript(s, script, nullptr) == 0 && s->script->exitCode == 0) {
    H().portClose(s->port);
    return;
  }
  ConnSettings& c = s->settings;
  if (c.connectionType == 2) {
    for (int i = 0; i < 3; ++i) {
      if (i) H().delaySeconds(s->window, 1);
      H().portBreak(s->port);
    }
    H().portClose(s->port);
    return;
  }
  ConnStatusText(s, ScriptText(847).c_str());
  // The escape wait uses all four patterns; the hang-up wait uses the first three, so a failure
  // reply ends the escape step but not the hang-up step.
  const char* patterns[] = {c.modemAck, "CARRIER LOST", "DISCONNECT", c.modemFailure};
  bool escape = c.modemEscape[0] != 0;
  for (int round = 0; round < 2; ++round) {
    if (escape) {
      H().delaySeconds(s->window, 3);
      SendCtrlString(s, c.modemEscape);
      // 50 tenths, which is five seconds. Carrier lost, disconnect or failure (2 to 4) means the
      // line is already gone, so the hang-up commands are skipped.
      int got = ConnWaitFor(s, 4, 50, patterns);
      if (got >= 2) break;
    }
    H().delaySeconds(s->window, 1);
    SendCtrlString(s, c.modemPrefix);
    SendCtrlString(s, c.modemHangup);
    SendCtrlString(s, c.modemSuffix);
    int got = ConnWaitFor(s, 3, 50, patterns);
    // Any reply, or the end of the second round, stops. Without a reply, the second round always
    // sends the escape string, even when modemEscape is empty.
    if (got != 0 || round == 1) {
      H().delaySeconds(s->window, 1);
      break;
    }
    escape = true;
  }
  H().portClose(s->port);
}

// Returns 0 only when the port is closed; otherwise 1, with s->error telling what happened. A
// WINSOCK port logs off as direct on "Internet". The type, the network and a non-zero earlier
// error are put back at the end.
int ConnLogoff(ConnSession* s, int hangUp, int closePort, const char* logoffScript) {
  if (!H().portIsOpen(s->port)) {
    s->error = kConnErrConnect;
    s->state = 0;
    return 0;
  }
  ConnSettings& c = s->settings;
  uint32_t savedType = c.connectionType;
  char savedNetwork[sizeof c.networkName];
  std::memcpy(savedNetwork, c.networkName, sizeof savedNetwork);
  uint32_t savedError = s->error;
  if (PortNameOf(s) == "WINSOCK") {
    c.connectionType = 2;
    CopyCut(c.networkName, sizeof c.networkName, "Internet");
  }
  if (!s->logoffCommand || !*s->logoffCommand) ConnSetLogoffCommand(s, "/LOG\r");
  ConnStatusText(s, ScriptText(846).c_str());
  bool active = s->qvx && s->qvx->active;
  // Bit 2 of the modem status clear on a carrier port means the link is gone, so it is treated as
  // inactive.
  if (active && H().portUsesCarrier(s->port) && !(H().portModemStatus(s->port) & 2)) {
    s->qvx->active = 0;
    active = false;
  }
  bool direct = c.connectionType == 2;
  bool ended = false;
  // Without a running link, an aborted connection is dropped at once: breaks and close for direct
  // lines, ConnHangUp otherwise.
  if (!s->capabilityCount || !active) {
    if (s->error == kConnErrAborted) {
      if (direct) {
        for (int i = 0; i < 3; ++i) {
          if (i) H().delaySeconds(s->window, 1);
          H().portBreak(s->port);
        }
        H().portClose(s->port);
        s->error = 0;
      } else {
        ConnHangUp(s, nullptr);
      }
      s->state = 0;
      ended = true;
    } else if (s->state != 3) {
      SendRawString(s, s->logoffCommand);
      if (!logoffScript) {
        const char* patterns[] = {"User ID:", "Host Name:"};
        // The logoff command is sent. When no logoff script follows, a login prompt within five
        // seconds leaves the session in state 3, otherwise state 0.
        s->state = ConnWaitFor(s, 2, 50, patterns) > 0 ? 3 : 0;
      }
    }
  } else {
    // The link is stopped and closed before the host is asked to log off.
    QvxStop(s->qvx, 1);
    QvxBpClose(&s->qvx->link);
    if (!logoffScript) {
      const char escI[] = {char(kEsc), 'I', 0};
      const char* patterns[] = {"Host Name:", escI};
      int got = ConnWaitFor(s, 2, 50, patterns);
      if (got == 2) {
        ConnSendChecked(s, "#ZRTEX:1D,PB,AP,+");
        SendRawString(s, "/off\r");
        got = ConnWaitFor(s, 1, 50, patterns);
      }
      if (got > 0) {
        s->state = 3;
        // A direct line back at the prompt is kept open and its error cleared; no prompt at all
        // forces a hang-up.
        if (direct) {
          hangUp = 0;
          s->error = 0;
        }
      } else {
        hangUp = 1;
      }
    }
  }
  if (!ended) {
    if (!hangUp) {
      if (logoffScript && *logoffScript) {
        BpNotify(s->window, kNoticeLinkStarting, 0);
        RunLoginScript(s, logoffScript, nullptr);
        BpNotify(s->window, kNoticeLinkUp, 0);
      }
      if (closePort) {
        H().portClose(s->port);
        s->state = 0;
      }
    } else {
      ConnHangUp(s, nullptr);
      s->state = 0;
    }
  }
  // A zero saved error does not clear an error raised during logoff.
  if (savedError) s->error = savedError;
  c.connectionType = savedType;
  std::memcpy(c.networkName, savedNetwork, sizeof savedNetwork);
  return 1;
}

namespace {
// The connection's own attempts disconnect with the status window kept, so
// its Cancel stays while an alternate is dialled; the run closes it at its end.
int Disconnect(ConnSession* s, const char* logoffScript, bool closeStatus) {
  // State 0 only closes what is still open; nothing is sent to the host.
  if (s->state == 0) {
    if (H().portIsOpen(s->port)) H().portClose(s->port);
    if (closeStatus) H().closeStatus(s);
    return 1;
  }
  // Status mode 3 holds during the logoff, which always hangs up and closes the port; the earlier
  // mode comes back afterwards.
  int32_t savedMode = s->statusMode;
  s->statusMode = 3;
  ConnLogoff(s, 1, 1, logoffScript);
  H().portSetCarrierWatch(s->port, 0);
  if (closeStatus) H().closeStatus(s);
  s->statusMode = savedMode;
  ConnStateClear();
  // Success is judged only by s->error after the logoff.
  return s->error == 0;
}
}  // namespace

int BP_CALL ConnDisconnect(ConnSession* s, const char* logoffScript) {
  // A null session returns 0.
  if (!s) return 0;
  return Disconnect(s, logoffScript, true);
}

// Acts only on an active link with capabilities. A non-direct line gets the escape and hang-up
// strings and is closed, then optionally disconnected. A direct line stays open and alsoDisconnect
// is ignored. Returns 1 whenever the link was active.
int BP_CALL ConnCloseLink(ConnSession* s, int alsoDisconnect) {
  if (!s || !s->capabilityCount || !s->qvx || !s->qvx->active) return 0;
  QvxStop(s->qvx, 1);
  if (H().portIsOpen(s->port) && s->settings.connectionType != 2) {
    SendCtrlString(s, s->settings.modemEscape);
    SendCtrlString(s, s->settings.modemPrefix);
    SendCtrlString(s, s->settings.modemHangup);
    SendCtrlString(s, s->settings.modemSuffix);
    H().portClose(s->port);
    if (alsoDisconnect) ConnDisconnect(s, nullptr);
  }
  return 1;
}

namespace {

// How one attempt at a connection ended: what the dialler and the script said.
enum class Outcome { kConnected, kCancelled, kFailed, kScriptFailed };

// What the steps of one ConnConnect call share.
struct ConnectRun {
  ConnSession* s;
  // A reference into the session, so every change here alters the session's settings.
  ConnSettings& c;
  // The status mode before the run, restored by Fail and FinishConnected.
  int32_t savedMode;
  ConnectionList list;
  // Reloaded when an alternate was tried and the run gives up.
  std::string firstConnection;
  // A direct round from state 3 is pending; cleared once it has run, or when the user cancels.
  bool fallback = false;
  uint32_t realType = 0;
  // From state 3 the first round runs as direct; the connection's own type
  // is put back for the second round and when the call ends.
  bool directForRun = false;
  // The dialler reported a script error: no fallback, no alternate.
  bool scriptErrFailure = false;

  explicit ConnectRun(ConnSession* session) : s(session), c(session->settings), savedMode(session->statusMode) {}
  // Always returns 0; the failure log is written only when asked.
  int Fail(bool writeLog) {
    if (writeLog) WriteFailureLog(s);
    s->statusMode = savedMode;
    return 0;
  }
  // Safe to call twice: it restores the type only while the direct round is still marked.
  void EndDirectRound() {
    if (directForRun) c.connectionType = realType;
    directForRun = false;
  }
};

// What a dialler (or the last attempt) reported in dranet.ini describes one
// attempt; the next one starts without it, or a failure text left by the
// connection that failed would end its alternate as failed too.
void ClearDiallerReport() {
  // A null value removes a key. Display_Con_Exceptions is set here and removed again by
  // ReadOutcome.
  for (const char* key : {"Cancelled", "Event_Text", "Script_Err", "Dialer_Err"})
    H().iniSet(kConnectInfo, key, nullptr);
  H().iniSet(kConnectInfo, "Display_Con_Exceptions", "1");
}

// Clears what the last connection left, ends a connection still up, and
// notes the alternate list and whether this is the fallback after a drop.
void BeginConnect(ConnectRun& run, const char* dataLog) {
  ConnSession* s = run.s;
  ConnSettings& c = run.c;
  // The abort flag and script error are reset before anything else.
  s->abortFlag = 0;
  s->scriptError = 0;
  H().portSetLogFile(s->port, dataLog);
  ClearDiallerReport();
  // The telephony line dials the number the session holds now, also one set
  // after the connection was loaded.
  CopyCut(c.port.tapiNumber, sizeof c.port.tapiNumber, c.phone);

  // The connections an alternate may name; the current one is tried.
  if (s->iniFile && s->iniFile[0] && c.alternateName[0]) {
    // Each listed connection is recorded, and the current one is marked tried so an alternate
    // naming it is skipped.
    ConnListEntry* entries = ConnListConnections(nullptr, s->iniFile);
    for (ConnListEntry* e = entries; e; e = e->next) {
      run.list.names.push_back(e->name);
      run.list.tried.push_back(SameText1252(e->name, c.connectionName));
    }
    ConnFreeList(entries);
    run.list.loaded = true;
  }
  run.firstConnection = c.connectionName;

  // A session still connected (state 1 or 2) is logged off, but neither hung up nor closed.
  if (s->state == 1 || s->state == 2) {
    ConnLogoff(s, 0, 0, nullptr);
    H().portSetCarrierWatch(s->port, 0);
  }
  run.realType = c.connectionType;
  // From state 3 the first round runs direct, as a fallback.
  if (s->state == 3) {
    c.connectionType = 2;
    run.fallback = true;
    run.directForRun = true;
  }
  // Modem defaults are filled only when the ack string is empty.
  if (!c.modemAck[0]) FillModemDefaults(c);
  H().memoryLogStart(s->port, kMemoryLogSize);
}

// Applies the port settings and runs the login script once; the settings the
// attempt changed are put back. False when the script could not start.
bool RunScriptOnce(ConnectRun& run, const char* name, const char* application, char* escI, size_t escISize,
                   int* result) {
  // useWinsock forces the WINSOCK port name before ApplyWinsockChoice can swap it. The settings
  // are applied to the port before any script variable is set.
  ConnSession* s = run.s;
  ConnSettings& c = run.c;
  char savedPort[sizeof c.port.portName];
  std::memcpy(savedPort, c.port.portName, sizeof savedPort);
  if (c.useWinsock) CopyCut(c.port.portName, sizeof c.port.portName, "WINSOCK");
  char savedNetwork[sizeof c.networkName];
  std::memcpy(savedNetwork, c.networkName, sizeof savedNetwork);
  uint32_t savedType = c.connectionType;
  ApplyWinsockChoice(s, int(c.alternatePort));
  H().portApplySettings(s->port, &c.port);

  BuildEscIAnswer(s, application, escI, escISize);
  if (application && *application) {
    std::string app(application);
    size_t colon = app.find(':');
    // Takes the text from index 1 up to the first colon. Example: "#ABC:1:2" gives "ABC"; without
    // a colon the rest of the text from index 1 is used; a text of one character gives "".
    s->script->SetString(
        ScriptText(856),
        app.size() > 1 ? app.substr(1, colon == std::string::npos ? std::string::npos : colon - 1) : "");
  }
  s->error = 0;
  BpSys().memFree(s->sessionName);
  s->sessionName = BpStrDup(name ? name : "");
  // Failures here and at the prompt return false with s->error set.
  if (!LoadScriptVariables(s)) return false;
  char previousPassword[sizeof c.password];
  std::memcpy(previousPassword, c.password, sizeof previousPassword);
  if (!PromptCredentials(s)) {
    s->error = kConnErrCredentials;
    return false;
  }
  // A password entered for this run (the script's, without its two markers
  // at each end) is the stored one only while the script runs.
  std::string entered;
  s->script->GetString(ScriptText(818), &entered);
  // Strips two characters from each end of the script's value. Example: "xxSECRETxx" gives
  // "SECRET"; fewer than 4 characters give "".
  entered = entered.size() >= 4 ? entered.substr(2, entered.size() - 4) : "";
  // The stored password is compared up to its array size, so it need not be terminated.
  bool changed = entered != std::string(previousPassword, strnlen(previousPassword, sizeof previousPassword));
  StoredPassword previous;
  bool stored = false;
  if (changed) {
    CopyCut(c.password, sizeof c.password, entered.c_str());
    // The typed password is stored for the run, and the previous one is restored after the script,
    // whatever its result.
    stored = ConnStoreTypedPassword(s, &previous);
  }
  *result = RunLoginScript(s, name, escI);
  if (changed) {
    std::memcpy(c.password, previousPassword, sizeof previousPassword);
    if (stored) ConnRestorePassword(s, previous);
  }
  // After a fallback round, the script variables are reloaded with the real type; savedType then
  // puts back the type this attempt started with.
  if (run.fallback) {
    c.connectionType = run.realType;
    LoadScriptVariables(s);
  }
  c.connectionType = savedType;
  std::memcpy(c.networkName, savedNetwork, sizeof savedNetwork);
  std::memcpy(c.port.portName, savedPort, sizeof savedPort);
  return true;
}

// The caller's capability table, kept for the negotiation. False when memory
// ran out (in the script or here); the port is closed then.
bool KeepCapabilities(ConnSession* s, int result, uint16_t count, const uint8_t* table) {
  // A memory error from the script or from earlier keeps the old table and closes the port.
  if (result == kScriptNoMemory) s->error = kConnErrMemory;
  if (s->error != kConnErrMemory) {
    BpSys().memFree(s->capabilities);
    s->capabilities = nullptr;
    s->capabilityCount = 0;
    // A zero count or null table leaves no capabilities, so FinishConnected skips the negotiation.
    if (count && table) {
      s->capabilities = static_cast<uint8_t*>(BpSys().memAlloc(size_t(count) * 3));
      if (!s->capabilities) {
        s->error = kConnErrMemory;
      } else {
        std::memcpy(s->capabilities, table, size_t(count) * 3);
        s->capabilityCount = count;
      }
    }
  }
  if (s->error != kConnErrMemory) return true;
  H().portClose(s->port);
  s->state = 0;
  return false;
}

// What a dialler left in dranet.ini, then the script's exit code.
Outcome ReadOutcome(ConnectRun& run, int* result) {
  ConnSession* s = run.s;
  Outcome outcome = Outcome::kFailed;
  bool decided = false;
  char event[501];
  H().iniGet(kConnectInfo, "Event_Text", "", event, sizeof event);
  // Priority is Dialer_Err, then Cancelled, then Script_Err, then Event_Text. Dialer_Err leaves
  // the outcome failed with the aborted error. Script_Err forces a ran-out result and blocks
  // fallback and alternates.
  if (ReadInfoInt("Dialer_Err")) {
    s->error = kConnErrAborted;
    decided = true;
  } else if (ReadInfoInt("Cancelled")) {
    outcome = Outcome::kCancelled;
    decided = true;
  } else if (ReadInfoInt("Script_Err")) {
    outcome = Outcome::kFailed;
    run.scriptErrFailure = true;
    *result = kScriptRanOut;
    decided = true;
  }
  // Event text counts only when no flag decided: it is kept as the session's event text and marks
  // a connect error.
  if (event[0] && !decided) {
    BpSys().memFree(s->eventText);
    s->eventText = BpStrDup(event);
    s->error = kConnErrConnect;
    decided = true;
  }
  H().iniSet(kConnectInfo, "Display_Con_Exceptions", nullptr);
  H().iniSet(kConnectInfo, "Dialer_Err", nullptr);
  H().iniSet(kConnectInfo, nullptr, nullptr);
  // The exit code is read only when nothing else decided and the script ran out: 0 connected, 2
  // cancelled, anything else failed.
  if (!decided && *result == kScriptRanOut) {
    uint8_t exitCode = s->script->exitCode;
    outcome = exitCode == 0 ? Outcome::kConnected : exitCode == 2 ? Outcome::kCancelled : Outcome::kFailed;
  }
  return outcome;
}

// The text of a script that ran out without connecting: the port's own error
// when the modem never initialised, otherwise the script's error variables.
void NoteConnectFailure(ConnSession* s) {
  int32_t initDone = 1;
  std::string text;
  // %_init read as 0 means the modem never initialised, so the port's error code and text are
  // used; a missing variable keeps initDone at 1.
  if (s->script->GetInt("%_init", &initDone) == 0 && initDone == 0) {
    s->scriptError = uint16_t(BpSys().port.getError(s->port));
    char* portText = BpSys().port.errorText(s->port);
    if (portText) text = portText;
    BpSys().memFree(portText);
  } else {
    s->script->GetString(ScriptText(816), &text);
    int32_t code = 0;
    if (s->script->GetInt("%ErrorCode", &code) == 0) s->scriptError = uint16_t(code);
  }
  s->error = kConnErrConnect;
  if (!text.empty()) {
    ConnStatusText(s, text.c_str());
    // Event text left by a dialler is kept; the new text only fills an empty one.
    if (!s->eventText) s->eventText = BpStrDup(text.c_str());
    H().iniSet(kConnectInfo, "Event_Text", text.c_str());
  }
}

// The error of a script that did not run to its end.
void NoteScriptFailure(ConnSession* s, int result) {
  switch (result) {
    case kScriptFailed: {
      char* text = ScriptErrorText(s);
      if (text) {
        ConnStatusText(s, text);
        H().iniSet(kConnectInfo, "Event_Text", text);
        // The text is handed to the script's errorText before it is freed.
        s->script->errorText = text;
        BpSys().memFree(text);
      }
      s->error = kConnErrScript;
      break;
    }
    case kScriptBadFile: s->error = kConnErrScriptFile; break;
    case kScriptReadError: s->error = kConnErrReadScript; break;
    default:
      // Any other result keeps an error already set.
      if (!s->error) s->error = kConnErrScript;
      break;
  }
}

// True when the attempt connected; otherwise the session's error says why.
bool SettleAttempt(ConnectRun& run, int result, Outcome outcome) {
  ConnSession* s = run.s;
  // error 0 with a finished script means success, a cancel or a connect failure. A non-zero error
  // with a finished script keeps that error. Any other result goes to NoteScriptFailure.
  if (s->error == 0 && result == kScriptRanOut) {
    if (outcome == Outcome::kConnected) {
      s->state = 1;
      BpNotify(s->window, kNoticeConnected, 0);
      return true;
    }
    if (outcome == Outcome::kCancelled) {
      s->error = kConnErrCancelled;
      run.fallback = false;
      // Writes Cancelled back so the dialler report still holds it when the run gives up.
      H().iniSet(kConnectInfo, "Cancelled", "1");
    } else {
      NoteConnectFailure(s);
    }
  } else if (s->error == 0 || result != kScriptRanOut) {
    NoteScriptFailure(s, result);
  }
  return false;
}

// A failed attempt: the line is dropped, then the real connection type is
// tried after a fallback, or else the alternate connection. False when there
// is nothing left to try; the first connection's settings are back then.
bool NextAttempt(ConnectRun& run) {
  ConnSession* s = run.s;
  ConnSettings& c = run.c;
  int32_t code = 0;
  // Only a script that set %ErrorCode records Script_Err.
  if (s->script->GetInt("%ErrorCode", &code) == 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(code));
    H().iniSet(kConnectInfo, "Script_Err", text);
  }
  // State 3 makes Disconnect log off with a hang-up instead of only closing the port; the error is
  // saved because that logoff changes it.
  s->state = 3;
  uint32_t error = s->error;
  Disconnect(s, nullptr, false);
  // The pending direct round falls back to the real type once, unless the dialler reported a
  // script error.
  if (run.fallback && !run.scriptErrFailure) {
    run.fallback = false;
    run.EndDirectRound();
    ClearDiallerReport();
    return true;
  }
  s->error = error;
  if (error == kConnErrCancelled || error == kConnErrAborted || run.scriptErrFailure ||
      !TryAlternateConnection(s, &run.list)) {
    // Giving up after an alternate reloads the first connection; the name comparison is
    // case-sensitive.
    if (run.list.loaded && run.firstConnection != c.connectionName) H().loadConnection(s, run.firstConnection.c_str());
    return false;
  }
  std::string shown = ScriptText(848);
  if (c.connectionName[0]) shown += std::string(" ") + c.connectionName;
  ConnStatusText(s, shown.c_str());
  // The alternate's own port choice is applied, then a two-second pause comes before the next
  // attempt.
  ApplyWinsockChoice(s, int(c.alternatePort));
  H().delaySeconds(s->window, 2);
  ClearDiallerReport();
  return true;
}

// Connected: carrier watch, then the host protocol's negotiation unless the
// script set up PPP. 1 done, 0 failed, -1 to negotiate again.
int FinishConnected(ConnectRun& run, const char* escI, int negotiation) {
  ConnSession* s = run.s;
  ConnSettings& c = run.c;
  // Direct lines never watch carrier; other lines watch it only when the port uses carrier and bit
  // 2 of the modem status is set now.
  if (c.connectionType == 2) {
    H().portSetCarrierWatch(s->port, 0);
  } else {
    H().portSetCarrierWatch(s->port, H().portUsesCarrier(s->port) && (H().portModemStatus(s->port) & 2));
  }
  uint16_t capabilities = s->capabilityCount;
  std::string ppp;
  // A non-empty PPP variable sets 8N1 and skips the negotiation, keeping any error already set;
  // otherwise the error is cleared first.
  if (s->script->GetString(ScriptText(855), &ppp) == 0 && !ppp.empty()) {
    H().portSetup8N1(s->port);
    capabilities = 0;
  } else {
    s->error = 0;
  }
  if (capabilities && !ConnNegotiate(s, escI)) {
    uint32_t error = s->error;
    Disconnect(s, nullptr, false);
    s->error = error;
    WriteFailureLog(s);
    // WINSOCK ports (case-insensitive) retry unless aborted. negotiation 0 and 1 return -1,
    // negotiation 2 gives 2 < 3 false and stops, so there are three negotiations at most.
    if (SameText1252(c.port.portName, "WINSOCK") && error != kConnErrAborted && negotiation + 1 < kMaxNegotiations)
      return -1;
    s->statusMode = run.savedMode;
    return 0;
  }
  s->statusMode = run.savedMode;
  // Success drops the memory log, so no failure log is written later.
  H().memoryLogDrop(s->port);
  return 1;
}

// ConnConnect's attempts, with the run's state in `run`.
int ConnectAttempts(ConnectRun& run, const char* name, uint16_t count, const uint8_t* table, const char* application,
                    const char* dataLog) {
  ConnSession* s = run.s;
  // Status mode 0 holds for the whole run. A missing script or port fails without a failure log.
  s->statusMode = 0;
  if (!s->script || !s->port) {
    s->error = kConnErrParameters;
    return run.Fail(false);
  }
  BeginConnect(run, dataLog);

  // Each renegotiation reruns the login script from the start with a fresh escI; BeginConnect runs
  // only once.
  for (int negotiation = 0;; ++negotiation) {
    char escI[512] = {};
    // Attempts repeat until one connects or nothing is left to try.
    for (;;) {
      int result = 0;
      if (!RunScriptOnce(run, name, application, escI, sizeof escI, &result)) return run.Fail(true);
      if (!KeepCapabilities(s, result, count, table)) return run.Fail(true);
      Outcome outcome = ReadOutcome(run, &result);
      if (SettleAttempt(run, result, outcome)) break;
      if (!NextAttempt(run)) return run.Fail(true);
    }
    int finished = FinishConnected(run, escI, negotiation);
    if (finished >= 0) return finished;
  }
}

}  // namespace

int BP_CALL ConnConnect(ConnSession* s, const char* name, uint16_t count, const uint8_t* table, const char* application,
                        const char* dataLog) {
  // A null session returns 0 without touching the status window.
  if (!s) return 0;
  ConnectRun run(s);
  const int result = ConnectAttempts(run, name, count, table, application, dataLog);
  // Connected or given up, the run is over: its status window goes.
  H().closeStatus(s);
  // Puts back the real connection type if the direct round never ended.
  run.EndDirectRound();
  return result;
}

// The prompts failing returns 0 before ostrelMode is set and without restoring anything.
int BP_CALL ConnConnectOstrel(ConnSession* s, const char* name, uint16_t count, const uint8_t* table,
                              const char* application, const char* dataLog) {
  if (!s) return 0;
  ConnSettings& c = s->settings;
  ConnSettings saved = c;
  // An empty ostrelNumber takes kOstrelDefaultAccount.
  if (!c.ostrelNumber[0]) CopyCut(c.ostrelNumber, sizeof c.ostrelNumber, kOstrelDefaultAccount);
  if (!PromptField(s, c.ostrelPassword, sizeof c.ostrelPassword, 1000, 1, 2)) {
    s->error = kConnErrOstrelPassword;
    return 0;
  }
  if (!PromptField(s, c.ostrelAddress, sizeof c.ostrelAddress, 1001, 0, 3)) {
    s->error = kConnErrOstrelMailbox;
    return 0;
  }
  if (!PromptField(s, c.ostrelIndividual, sizeof c.ostrelIndividual, 1002, 1, 4)) {
    s->error = kConnErrOstrelMailboxPassword;
    return 0;
  }
  CopyCut(c.userId, sizeof c.userId, c.ostrelNumber);
  CopyCut(c.password, sizeof c.password, c.ostrelPassword);
  const char* comma = std::strchr(c.ostrelNumber, ',');
  bool digitsOnly = true;
  if (comma)
    for (const char* p = comma + 1; *p; ++p)
      if (*p < '0' || *p > '9') digitsOnly = false;
  // The host command is set when there is no comma or only digits follow it. Example: "70006,101"
  // and "ABC" get it, "1,ab" gets an empty command.
  CopyCut(c.hostCommand, sizeof c.hostCommand, !comma || digitsOnly ? ";QVX*PC3" : "");
  // ostrelMode stays set after the call; TryAlternateConnection reads it.
  s->ostrelMode = 1;
  int result = ConnConnect(s, name, count, table, application, dataLog);
  // Only these four fields are restored; the number, password and address stay as prompted or
  // defaulted.
  std::memcpy(c.userId, saved.userId, sizeof c.userId);
  std::memcpy(c.password, saved.password, sizeof c.password);
  std::memcpy(c.hostCommand, saved.hostCommand, sizeof c.hostCommand);
  std::memcpy(c.ostrelIndividual, saved.ostrelIndividual, sizeof c.ostrelIndividual);
  return result;
}
