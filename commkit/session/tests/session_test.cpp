// The connection session over a simulated line: its accessors, sending with
// the escapes and the hidden-text filter, waiting for patterns, the host
// protocol's negotiation, and a whole logon against the stand-in host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commkit/bp/tests/sim_line.h"
#include "commkit/session/conn_session.h"
#include "commkit/session/conn_store.h"
#include "commkit/session/encodings.h"
#include "commkit/session/tests/standin_logon.h"
#include "standins/qvxhost/qvx_host.h"
#include "tests/support/files.h"

namespace {

// State the fake port hooks share with the tests; g_port points at the running fixture's instance.
struct FakePort {
  bool open = false;
  int breaks = 0;
  std::vector<int> logControls;
  bool logging = true;
  // Seconds asked of the Delay hook, summed.
  double delayed = 0;
  int index = 0;
  uint32_t dialupError = 0;
  int statusCloses = 0;
};
FakePort* g_port;
SimLine* g_sim;
std::map<std::string, std::string> g_ini;

// The port handle is the session's end of the simulated line, which is why ConnGetPort returns
// &line.end[0].
void* PortCreate(void*) { return &g_sim->end[0]; }
void PortDestroy(void*) {}
void PortSetWindow(void*, void*) {}
int PortIsOpen(void*) { return g_port->open; }
int PortOpen(void*, const PortSettings*) {
  g_port->open = true;
  return 1;
}
void PortClose(void*) { g_port->open = false; }
void PortBreak(void*) { ++g_port->breaks; }
uint16_t ModemStatus(void*) { return 2; }
int Yes(void*) { return 1; }
int No(void*) { return 0; }
int Logging(void*) { return g_port->logging; }
void LogControl(void*, int mode) { g_port->logControls.push_back(mode); }
void CarrierWatch(void*, int) {}
void ApplySettings(void*, const PortSettings*) {}
const char* Name(void*) { return "COM1"; }
void LogFile(void*, const char*) {}
void MemoryLog(void*, uint32_t) {}
void MemoryLogFile(void*, const char*) {}
// Advances the simulated clock as well as the count, so a delay spends simulated time rather than
// real time.
void Delay(void*, int seconds) {
  g_port->delayed += seconds;
  g_sim->now += seconds * 1000.0;
}
// INI entries are keyed "section/key"; a null key gives "section/", the prefix IniSet uses to drop
// a whole section.
std::string Key(const char* section, const char* key) { return std::string(section) + "/" + (key ? key : ""); }
// Copies the stored value or the fallback, cut by snprintf to size - 1 bytes plus the NUL.
void IniGet(const char* section, const char* key, const char* fallback, char* buffer, int size) {
  auto it = g_ini.find(Key(section, key));
  std::snprintf(buffer, size_t(size), "%s", it == g_ini.end() ? fallback : it->second.c_str());
}
// A null key erases every entry of the section, a null value erases one key, anything else stores
// the value; the result is always 1.
int IniSet(const char* section, const char* key, const char* value) {
  if (!key) {
    for (auto it = g_ini.begin(); it != g_ini.end();)
      it = it->first.rfind(std::string(section) + "/", 0) == 0 ? g_ini.erase(it) : std::next(it);
  } else if (!value) {
    g_ini.erase(Key(section, key));
  } else {
    g_ini[Key(section, key)] = value;
  }
  return 1;
}
void Platform(char out[4]) { std::memcpy(out, "WN4", 4); }
int Load(ConnSession*, const char*) { return 0; }
void Idle() {}
int Index(void*) { return g_port->index; }
uint32_t DialupError(void*) { return g_port->dialupError; }
void CloseStatus(ConnSession*) { ++g_port->statusCloses; }
void ReadSettings(void*, PortSettings*) {}
// The networks a test's own script reaches, listed at its end.
const std::string kNetworks = "!+N\nDravenetNet = 1; ! \"Dravenet\"\nInternetNet = 2; ! \"Internet\"\n!-N\n";

// Each test gets a simulated line with the session at end 0 and the host side at end 1, the hooks
// above installed, and a session created on its own client.
struct Session : ::testing::Test {
  SimLine line;
  SimClient client;
  FakePort port;
  ConnSession* s = nullptr;
  std::unique_ptr<QvxHost> host;
  std::function<void()> peer;  // a scripted host, when there is no QvxHost
  std::string heard;           // what reached the host's end
  testfs::TempDir dir{"session"};

  void SetUp() override {
    g_port = &port;
    g_sim = &line;
    g_ini.clear();
    SimInstall(&line);
    // The hooks are positional, so their order must follow the SessionHooks declaration.
    g_sessionHooks =
        SessionHooks{PortCreate,    PortDestroy, PortSetWindow, PortIsOpen, PortOpen,   PortClose,          PortBreak,
                     ModemStatus,   Yes,         Yes,           Logging,    LogControl, CarrierWatch,       No,
                     ApplySettings, Name,        LogFile,       No,         MemoryLog,  MemoryLogFile,      PortDestroy,
                     Delay,         IniGet,      IniSet,        Platform,   Load,       ScriptStdioFiles(), Idle,
                     Index,         DialupError, CloseStatus,   ReadSettings};
    // Runs whenever end 1 is idle: arrived bytes are added to heard and fed to the QvxHost if
    // there is one, the host is ticked and a hang-up marks end 0 lost, and only then the scripted
    // peer runs, so it sees heard with the latest bytes.
    line.end[1].onIdle = [this] {
      while (!line.end[1].in.empty()) {
        uint8_t c = line.end[1].in.front();
        line.end[1].in.pop_front();
        heard += char(c);
        if (host) host->Feed(c);
      }
      if (host) {
        host->Tick();
        if (host->hangUp) line.end[0].lost = true;
      }
      if (peer) peer();
    };
    s = ConnCreate(&client);
    ASSERT_NE(s, nullptr);
  }
  // The session is destroyed while the idle handler and host still exist; the hooks go back to
  // their defaults for the next test.
  void TearDown() override {
    ConnDestroy(s);
    line.end[1].onIdle = nullptr;
    host.reset();
    SimInstall(nullptr);
    g_sessionHooks = kDefaultSessionHooks;
  }
  // Writes from end 1, so the text reaches the session as if the host sent it.
  void HostSays(const std::string& text) { line.Write(1, std::vector<uint8_t>(text.begin(), text.end())); }
  // Steps the simulated line twenty times so pending bytes move across and the idle handler fills
  // heard.
  void Settle() {
    for (int i = 0; i < 20; ++i) line.Step(0);
  }
  bool HostLogged(const std::string& entry) const {
    return host && std::find(host->log.begin(), host->log.end(), entry) != host->log.end();
  }
  std::string HostLog() const {
    std::string all;
    if (host)
      for (const auto& l : host->log) all += l + " | ";
    return all;
  }
};

// Takes a string the session allocated, frees it with the system allocator and returns a copy;
// null becomes "(none)", so a test can tell null from empty.
std::string Take(char* text) {
  std::string s = text ? text : "(none)";
  BpSys().memFree(text);
  return s;
}

// For each text accessor a value ten characters too long must come back cut to the field size less
// one for the NUL, and a short value must come back whole; each number set to 40000 plus get must
// read back equal after conversion to its type.
TEST_F(Session, EveryAccessorRoundTripsAndCutsToItsField) {
#define CHECK_TEXT(Name, member, dup, set, kind)                                                 \
  if (set) {                                                                                     \
    std::string longer(sizeof s->settings.member + 10, 'x');                                     \
    longer[0] = #Name[0];                                                                        \
    ConnSet##Name(s, longer.c_str());                                                            \
    EXPECT_EQ(Take(ConnDup##Name(s)), longer.substr(0, sizeof s->settings.member - 1)) << #Name; \
    ConnSet##Name(s, "v");                                                                       \
    EXPECT_EQ(Take(ConnDup##Name(s)), "v") << #Name;                                             \
  }
  CONN_TEXT_ACCESSORS(CHECK_TEXT)
#undef CHECK_TEXT
#define CHECK_NUMBER(Name, member, type, get, set) \
  ConnSet##Name(s, type(40000 + get));             \
  EXPECT_EQ(ConnGet##Name(s), type(40000 + get)) << #Name;
  CONN_NUMBER_ACCESSORS(CHECK_NUMBER)
#undef CHECK_NUMBER

  ConnSetPassword(s, "abcdefghijklmnopqrstuvwxyz0123");
  // The password is cut to 24 characters.
  EXPECT_EQ(Take(ConnDupPassword(s)), "abcdefghijklmnopqrstuvwx");
  // An empty directory reads back as ".\\" and a null user name leaves the old one, while a null
  // phone empties the phone.
  ConnSetDirectory(s, "");
  EXPECT_EQ(Take(ConnDupDirectory(s)), ".\\");
  ConnSetUserName(s, "kept");
  ConnSetUserName(s, nullptr);
  EXPECT_EQ(Take(ConnDupUserName(s)), "kept");
  ConnSetPhone(s, nullptr);
  EXPECT_EQ(Take(ConnDupPhone(s)), "");
  EXPECT_EQ(Take(ConnDupLogoffCommand(s)), "");
  EXPECT_EQ(ConnSetLogoffCommand(s, "BYE\r"), 1);
  EXPECT_EQ(Take(ConnDupLogoffCommand(s)), "BYE\r");
  uint16_t mail = 9, enabled = 9;
  ConnSetOstrelWords(s, 1, 0);
  // With an output pointer null the getter reports 0; with both given it reports 1 and fills them.
  EXPECT_EQ(ConnGetOstrelWords(s, &mail, nullptr), 0);
  EXPECT_EQ(ConnGetOstrelWords(s, &mail, &enabled), 1);
  EXPECT_EQ(mail, 1);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(ConnPortSettings(s), &s->settings.port);
  EXPECT_EQ(ConnGetPort(s), &line.end[0]);
  ConnSetStatusMode(s, 2);
  EXPECT_EQ(ConnGetStatusMode(s), 2);
  EXPECT_EQ(ConnGetStatusOwner(nullptr), nullptr);
}

// Phonebook hook that knows only the entry Office.
bool OfficeEntryPhone(const char* entry, std::string* phone) {
  if (std::strcmp(entry, "Office") != 0) return false;
  *phone = "0800-DRAVE 42";
  return true;
}

// Only dial-up networking has a number to give: our own, or the phonebook
// entry's when the port settings leave the number to the entry; with the
// flag, its digits alone.
TEST_F(Session, DialupNumberIsOursOrThePhonebookEntrysByTheOption) {
  g_storeHooks.entryPhone = OfficeEntryPhone;
  // Only method 2 gives a number. With dialTapiThroughDun set it is the session's own phone,
  // otherwise the entry's; an unknown or empty entry gives null. digitsOnly keeps the digits
  // alone: "+1 (555) 010-7" becomes "15550107".
  struct Row {
    int32_t method, ourPhone;
    const char* entry;
    int digitsOnly;
    const char* number;  // null: none
  } rows[] = {
      {0, 1, "Office", 0, nullptr},
      {1, 1, "Office", 0, nullptr},
      {2, 1, "Office", 0, "+1 (555) 010-7"},
      {2, 1, "Office", 1, "15550107"},
      {2, 0, "Office", 0, "0800-DRAVE 42"},
      {2, 0, "Office", 1, "080042"},
      {2, 0, "Home", 0, nullptr},
      {2, 0, "", 0, nullptr},
  };
  ConnSetPhone(s, "+1 (555) 010-7");
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.method) + "/" + std::to_string(row.ourPhone) + "/" + row.entry);
    s->settings.port.connectMethod = row.method;
    s->settings.port.dialTapiThroughDun = row.ourPhone;
    std::strcpy(s->settings.port.dunEntry, row.entry);
    char* number = ConnDialupNumber(s, row.digitsOnly);
    if (row.number)
      EXPECT_EQ(Take(number), row.number);
    else
      EXPECT_EQ(number, nullptr);
  }
  // Restores the default store hooks this test replaced.
  g_storeHooks = kDefaultStoreHooks;
}

TEST_F(Session, SendingWithEscapesChecksumsAndHiddenText) {
  port.open = true;
  SendCtrlString(s, "AT^M~^\\x^m^^^");
  ConnSendChecked(s, "AB");
  // The \xFF\xFF pairs are dropped while the text between them is still sent; a single \xFF passes
  // through as data.
  SendRawString(s, "x\xFF\xFFhid\xFF\xFFy\xFFz");
  Settle();
  EXPECT_EQ(heard, "AT\rx\r^AB131xhidy\xFFz");
  EXPECT_EQ(port.breaks, 1);
  EXPECT_EQ(port.delayed, 2);
  EXPECT_EQ(port.logControls, (std::vector<int>{2, 1}));  // the hidden part never reaches the data log

  std::vector<std::string> shown;
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == kNoticeStatusText) shown.push_back(reinterpret_cast<const char*>(lParam));
    return 0;
  };
  // On the status line the bracketed text is removed along with its markers.
  ConnStatusText(s, "x\xFF\xFFhid\xFF\xFFy");
  EXPECT_EQ(shown, (std::vector<std::string>{"xy"}));
}

// Results are the 1-based index of the matching pattern, 0 on timeout. "AAAB" must match "AAB"
// although the first try fails after "AA", "abababc" likewise matches "ababc", and 0xC1 & 0x7F is
// 0x41, "A", so "\xC1BC" matches "abc" in any case.
TEST_F(Session, WaitForFindsOverlappingPatternsInAnyCase) {
  port.open = true;
  struct Case {
    const char* arriving;
    std::vector<const char*> patterns;
    int result;
  } cases[] = {
      {"AAAB", {"AAB"}, 1},
      {"xxuser id: ", {"Host Name:", "User ID:"}, 2},
      {"abababc", {"ababc"}, 1},
      {"nothing here", {"zzz"}, 0},
      {"\xC1"
       "BC",
       {"abc"},
       1},  // bytes are read as 7 bits
  };
  for (const Case& c : cases) {
    HostSays(c.arriving);
    EXPECT_EQ(ConnWaitFor(s, uint16_t(c.patterns.size()), 20, c.patterns.data()), c.result) << c.arriving;
    Settle();
  }
  HostSays("seen text");
  const char* none[] = {"zz"};
  ConnWaitFor(s, 1, 10, none);
  // After a wait the text it scanned stays in capture, matched or not.
  EXPECT_STREQ(s->capture, "seen text");

  // From here the client answers every abort question with yes.
  client.handler = [](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == kNoticeAbortQuestion) *reinterpret_cast<int32_t*>(lParam) = 1;
    return 0;
  };
  // A wait without patterns is a pause: the client is kept alive, never
  // asked whether to stop.
  g_sessionHooks.idleWait = [] { g_sim->Step(0); };
  int asked = client.Count(kNoticeAbortQuestion);
  EXPECT_EQ(ConnWaitFor(s, 0, 3, nullptr), 0);
  EXPECT_EQ(client.Count(kNoticeAbortQuestion), asked);
  EXPECT_GT(client.Count(513), 0);
  g_sessionHooks.idleWait = Idle;
  // The first wait with patterns asks, gets yes and returns -1; the next one is not asked again
  // and times out with 0.
  EXPECT_EQ(ConnWaitFor(s, 1, 100, none), -1);
  EXPECT_EQ(ConnWaitFor(s, 1, 5, none), 0);  // the abort was reported once

  // With the port closed a wait returns 0 and leaves kConnErrCommPort.
  port.open = false;
  EXPECT_EQ(ConnWaitFor(s, 1, 5, none), 0);
  EXPECT_EQ(uint32_t(s->error), kConnErrCommPort);
}

// 0 gives the default 120 seconds, the tested values 1 and 119 both give 90, and 150 is kept as
// given.
TEST_F(Session, LogonTimeoutOptions) {
  EXPECT_EQ(LogonSeconds(0), 120);
  EXPECT_EQ(LogonSeconds(1), 90);
  EXPECT_EQ(LogonSeconds(119), 90);
  EXPECT_EQ(LogonSeconds(150), 150);
}

// The answer keeps the text up to the second colon, puts the Platform hook's WN4 after it, keeps
// what follows the comma (an empty part became MS on the WINSOCK port) and appends a fixed tail;
// text without a colon gets the prefix "#NOSPEC::" in place of the part before the comma, and an
// empty text gives an empty answer.
TEST_F(Session, EscIAnswerFromTheApplicationText) {
  char out[256];
  struct Case {
    const char* application;
    const char* port;
    const char* answer;
  } cases[] = {
      {"PL:32:x,Pelmora 1.0", "COM1", "PL:32:WN4,Pelmora 1.0,AP,PB,LA1,CH1,CO0,+"},
      {"PL:32:x,", "WINSOCK", "PL:32:WN4,MS,AP,PB,LA1,CH1,CO0,+"},
      {"nocolon,tail", "COM1", "#NOSPEC::WN4,tail,AP,PB,LA1,CH1,CO0,+"},
      {"", "COM1", ""},
  };
  for (const Case& c : cases) {
    std::snprintf(s->settings.port.portName, sizeof s->settings.port.portName, "%s", c.port);
    BuildEscIAnswer(s, c.application, out, sizeof out);
    EXPECT_STREQ(out, c.answer) << c.application;
  }
}

// The host's ESC "[>" questions, answered from the capability table.
struct Negotiation : Session {
  std::string script;  // what the scripted host sends next, once
  // Gives the session a capability table in memory from the system allocator and a logon timeout
  // of 150, which QueriesAreAnsweredAndTheWaitGoesOn finds again as the link's timeoutSeconds.
  void SetUp() override {
    Session::SetUp();
    port.open = true;
    static const uint8_t table[] = {5, 0, 1, 2, 0, 0};
    s->capabilities = static_cast<uint8_t*>(BpSys().memAlloc(sizeof table));
    std::memcpy(s->capabilities, table, sizeof table);
    s->capabilityCount = 2;
    s->settings.logonTimeout = 150;
  }
};

// The peer appends "|" to heard after each reply it reacts to, so each of its two follow-ups is
// sent once and the final heard shows the three answers apart: "#5,2\r" to query 0, then "#\r" to
// query 7 and to the selection 5;6.
TEST_F(Negotiation, QueriesAreAnsweredAndTheWaitGoesOn) {
  HostSays("\x1b[>0q");
  peer = [this] {
    if (heard == "#5,2\r") {
      heard += "|";
      HostSays("\x1b[>7q");
    } else if (heard == "#5,2\r|#\r") {
      heard += "|";
      HostSays("\x1b[>5;6p");
    }
  };
  EXPECT_EQ(ConnNegotiate(s, "ESCI"), 0);
  Settle();
  EXPECT_EQ(uint32_t(s->error), kConnErrEscI);
  EXPECT_EQ(heard, "#5,2\r|#\r|#\r");
  EXPECT_EQ(unsigned(s->qvx->timeoutSeconds), 150u);
}

TEST_F(Negotiation, EscIIsAnsweredWithItsChecksumAndSilenceTimesOut) {
  HostSays("\x1bI");
  EXPECT_EQ(ConnNegotiate(s, "AB"), 0);
  EXPECT_EQ(uint32_t(s->error), kConnErrNoProtocol);
  Settle();
  EXPECT_EQ(heard, "AB131");
}

TEST_F(Negotiation, UnknownSelectionIsRefused) {
  HostSays("\x1b[>9;9p");
  EXPECT_EQ(ConnNegotiate(s, "x"), 0);
  EXPECT_EQ(uint32_t(s->error), kConnErrCapability);
  Settle();
  EXPECT_EQ(heard, "#\r");
}

// The selection 5;5 is accepted, unlike 5;6 and 9;9 above: state 2, and the host's first log entry
// begins "start #5,1".
TEST_F(Negotiation, SelectionStartsTheQvxLink) {
  host = std::make_unique<QvxHost>(&line.end[1]);
  HostSays("\x1b[>5;5p");
  ASSERT_EQ(ConnNegotiate(s, "x"), 1) << s->error << " " << HostLog();
  EXPECT_EQ(uint32_t(s->state), 2u);
  EXPECT_EQ(ConnLinkState(s), 2);
  EXPECT_EQ(host->log[0].substr(0, 10), "start #5,1");
}

// A login script that answers the stand-in host's prompts.
const std::string kLogonScript = std::string(
                                     "! Logon for the stand-in host\n"
                                     "!+N\nDravenetNet = 1; ! \"Dravenet\"\n!-N\n") +
                                 kStandInLogonBody;

// Each test logs on through a real script file in a temporary directory, with connection type 2
// and the credentials the loaded host accepts.
struct Logon : Session {
  std::string scriptPath;
  const uint8_t table[6] = {5, 0, 0, 2, 0, 0};
  void SetUp() override {
    Session::SetUp();
    NewHost();
    scriptPath = dir.Path("logon.scr");
    testfs::WriteWholeFile(scriptPath, kLogonScript);
    s->settings.connectionType = 2;
    ConnSetUserId(s, "12345,678");
    ConnSetPassword(s, "secret");
  }
  void NewHost() {
    host = std::make_unique<QvxHost>(&line.end[1]);
    std::string error;
    ASSERT_TRUE(host->Load("logon 12345,678 secret\n", &error)) << error;
  }
  // count says how many capability entries of table the session receives; 0 gives none.
  int Connect(uint16_t count = 2) {
    return ConnConnect(s, scriptPath.c_str(), count, table, "PL:32:x,Pelmora", "data.log");
  }
};

// The host log confirms each logon step and the capability answer; disconnect then stops the link,
// drops the state to 0 and closes the port.
TEST_F(Logon, ScriptDrivesTheHostToTheQvxStartAndDisconnectEndsTheLink) {
  ASSERT_EQ(Connect(), 1) << s->error << " " << Take(ScriptErrorText(s)) << " " << HostLog();
  EXPECT_EQ(uint32_t(s->state), 2u);
  EXPECT_TRUE(HostLogged("host DVN"));
  EXPECT_TRUE(HostLogged("user 12345,678"));
  EXPECT_TRUE(HostLogged("password ok"));
  EXPECT_TRUE(HostLogged("esci PL:32:WN4,Pelmora,AP,PB,LA1,CH1,CO0,+ ok")) << HostLog();
  EXPECT_TRUE(HostLogged("capabilities #5,2"));
  EXPECT_TRUE(HostLogged("link"));
  EXPECT_EQ(heard.find("secret\r") != std::string::npos, true);
  EXPECT_EQ(client.Count(kNoticeConnected), 1);
  EXPECT_EQ(client.Count(kNoticeLinkUp), 1);

  EXPECT_EQ(ConnDisconnect(s, nullptr), 1) << s->error;
  EXPECT_TRUE(HostLogged("stop")) << HostLog();
  EXPECT_EQ(uint32_t(s->state), 0u);
  EXPECT_FALSE(port.open);
}

// The status window goes when the run ends, whichever way, and when the
// line is disconnected; an alternate's attempt keeps it.
TEST_F(Logon, TheStatusWindowClosesWhenTheRunEnds) {
  // One close when the connect run ends, one for each disconnect even when the line is already
  // down, and one when a failing script ends the run.
  ASSERT_EQ(Connect(), 1) << s->error;
  EXPECT_EQ(port.statusCloses, 1);
  EXPECT_EQ(ConnDisconnect(s, nullptr), 1);
  EXPECT_EQ(port.statusCloses, 2);
  EXPECT_EQ(ConnDisconnect(s, nullptr), 1);  // already down
  EXPECT_EQ(port.statusCloses, 3);
  testfs::WriteWholeFile(scriptPath, std::string("send 1;\nreturn;\n") + kNetworks);
  EXPECT_EQ(Connect(), 0);
  EXPECT_EQ(port.statusCloses, 4);
}

TEST_F(Logon, WithoutCapabilitiesTheLogoffCommandIsSent) {
  // With no capabilities the session stays at state 1, and disconnecting sends /LOG\r, which the
  // host logs as a logoff.
  ASSERT_EQ(Connect(0), 1) << s->error;
  EXPECT_EQ(uint32_t(s->state), 1u);
  EXPECT_EQ(ConnLinkState(s), 1);
  EXPECT_EQ(ConnDisconnect(s, nullptr), 1);
  EXPECT_NE(heard.find("/LOG\r"), std::string::npos);
  EXPECT_TRUE(HostLogged("logoff")) << HostLog();
}

TEST_F(Logon, WrongPasswordEndsInTheScriptsFailure) {
  ConnSetPassword(s, "wrong");
  // The host asks for the user id again; the script waits for the ESC-I that
  // never comes.
  EXPECT_EQ(Connect(), 0);
  EXPECT_TRUE(HostLogged("password bad"));
  EXPECT_NE(s->error, 0u);
}

// %runs counts across attempts because globals outlive a run; with a host that never negotiates,
// the WINSOCK connection gives up after three runs.
TEST_F(Logon, AWinsockNegotiationThatFailsIsTriedOnlyAFewTimes) {
  host.reset();  // a host that never asks ESC-I or ESC "[>"
  testfs::WriteWholeFile(scriptPath, std::string("ifndef %runs = 0;\n%runs = %runs + 1;\ninit %Port, 9600;\nexit 0;\n") + kNetworks);
  std::snprintf(s->settings.port.portName, sizeof s->settings.port.portName, "WINSOCK");
  std::snprintf(s->settings.port.x121Address, sizeof s->settings.port.x121Address, "31342001234567");
  EXPECT_EQ(Connect(), 0);
  EXPECT_EQ(uint32_t(s->error), kConnErrNoProtocol);
  int32_t runs = 0;
  ASSERT_EQ(ScriptGetInt(s, "%runs", &runs), 1);
  EXPECT_EQ(runs, 3);
  // The script is given the connection's X.121 address.
  EXPECT_EQ(Take(ScriptGetString(s, "%X121Address")), "31342001234567");
}

// A line left at a host prompt (state 3): the first round runs as direct,
// the second with the connection's own type, which the session keeps after.
TEST_F(Logon, FromAHostPromptTheSecondRoundUsesTheConnectionsOwnType) {
  host.reset();
  // %rounds records each run's %DialType as a digit plus one. For type 1 the first round gives 0 *
  // 10 + 2 + 1 = 3 and the second 3 * 10 + 1 + 1 = 32, so in each case the first round sees 2 and
  // the second the connection's own type.
  testfs::WriteWholeFile(scriptPath, std::string("ifndef %rounds = 0;\n%rounds = %rounds * 10 + %DialType + 1;\nexit 1;\n") + kNetworks);
  struct {
    uint32_t type;
    int32_t rounds;
  } cases[] = {{0, 31}, {1, 32}, {2, 33}};
  for (auto c : cases) {
    s->settings.connectionType = c.type;
    ConnSetState(s, 3);
    EXPECT_EQ(Connect(), 0) << c.type;
    int32_t rounds = 0;
    ASSERT_EQ(ScriptGetInt(s, "%rounds", &rounds), 1) << c.type;
    EXPECT_EQ(rounds, c.rounds) << "type " << c.type;
    EXPECT_EQ(+s->settings.connectionType, c.type) << "the session keeps its own type";
    ScriptSetInt(s, "%rounds", 0);
  }
}

// The session's network must be one the script lists; a script that cannot
// be opened keeps its own error.
TEST_F(Logon, TheNetworkComesFromTheScriptsList) {
  const std::string kSeen = "%seen = %Network;\nexit 0;\n";
  // A listed network gives its number to %Network, also from a list whose only entry is Direct; a
  // name not in the list, a script without a list, or a malformed entry fails with kConnErrNetwork
  // before the script runs, so %seen keeps -1.
  struct {
    std::string script;
    const char* network;
    uint32_t error;
    int32_t number;
  } cases[] = {
      {kSeen + kNetworks, "Internet", 0, 2},
      {kSeen + "!+N\nDirectNet = 7; ! \"Direct\"\n!-N\n", "Direct", 0, 7},
      {kSeen + kNetworks, "Telenet", kConnErrNetwork, -1},
      {kSeen, "Dravenet", kConnErrNetwork, -1},
      {kSeen + "!+N\nA = ; ! \"Dravenet\"\n!-N\n", "Dravenet", kConnErrNetwork, -1},
  };
  for (const auto& c : cases) {
    testfs::WriteWholeFile(scriptPath, c.script);
    ConnSetNetworkName(s, c.network);
    s->settings.connectionType = 2;
    ScriptSetInt(s, "%seen", -1);
    EXPECT_EQ(Connect(0), c.error == 0 ? 1 : 0) << c.script;
    EXPECT_EQ(uint32_t(s->error), c.error) << c.script;
    int32_t seen = 0;
    ASSERT_EQ(ScriptGetInt(s, "%seen", &seen), 1);
    EXPECT_EQ(seen, c.number) << "the script runs only with its network: " << c.script;
    ConnDisconnect(s, nullptr);
  }
  // A missing script file reports kConnErrScriptFile, not the network error.
  EXPECT_EQ(ConnConnect(s, dir.Path("absent.scr").c_str(), 0, table, "PL:32:x,", "data.log"), 0);
  EXPECT_EQ(uint32_t(s->error), kConnErrScriptFile);
}

// After init opens the telephony line the call is up: %DialType says so, so
// the script skips the modem's dialling.
TEST_F(Logon, InitOnTheTelephonyLineMakesTheDialTypeDirect) {
  std::string script = dir.Path("dial.scr");
  testfs::WriteWholeFile(script, "init \"COM1\", 9600;\n%after = %DialType;\n");
  // port.index 8 makes init leave %DialType at 2; index 0 leaves it at 0.
  for (int index : {0, 8}) {
    port.index = index;
    port.open = false;
    ScriptSetInt(s, "%DialType", 0);
    ASSERT_EQ(ScriptRun(s, script.c_str()), 0) << Take(ScriptErrorText(s));
    int32_t after = -1;
    ASSERT_EQ(ScriptGetInt(s, "%after", &after), 1);
    EXPECT_EQ(after, index == 8 ? 2 : 0) << "port index " << index;
  }
}

// A failed dial-up networking dial reports the dialler's own error number.
TEST_F(Logon, TheDialupErrorIsReportedAsItsOwnNumber) {
  // The line's own error is set too, so the result shows the dialler's number takes precedence
  // over it; the error text is fetched and freed before the code is read.
  line.end[0].error = 596;
  port.dialupError = 678 + 4096;
  s->error = kConnErrConnect;
  BpSys().memFree(SessionErrorText(s));
  EXPECT_EQ(SessionErrorCode(s), 678u + 4096u);
  line.end[0].error = 0;
}

// The number set after loading is the one the telephony line dials.
TEST_F(Logon, TheSessionsPhoneNumberIsDialled) {
  // The number set through ConnSetPhone replaces the one already in the port settings when the
  // connection is made.
  std::snprintf(s->settings.port.tapiNumber, sizeof s->settings.port.tapiNumber, "555 0100");
  ConnSetPhone(s, "555 0199");
  ASSERT_EQ(Connect(0), 1) << s->error;
  EXPECT_STREQ(s->settings.port.tapiNumber, "555 0199");
}

TEST_F(Logon, MissingCredentialsArePromptedFor) {
  ConnSetUserId(s, "");
  ConnSetPassword(s, "");
  std::vector<int32_t> fields;
  // Answers the user id prompt (field 0) and the password prompt (field 1); the buffer holds
  // maximum characters plus the NUL.
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code != kNoticePrompt) return 0;
    auto* p = reinterpret_cast<ConnPrompt*>(lParam);
    fields.push_back(int32_t{p->field});
    std::snprintf(p->buffer, p->maximum + 1u, "%s", p->field == 0 ? "12345,678" : "secret");
    return 0;
  };
  ASSERT_EQ(Connect(), 1) << s->error;
  EXPECT_EQ(fields, (std::vector<int32_t>{0, 1}));
  // The password typed for the run is not kept after it; the user id is.
  EXPECT_STREQ(s->settings.password, "");
  EXPECT_STREQ(s->settings.userId, "12345,678");

  ConnDisconnect(s, nullptr);
  ConnSetUserId(s, "");
  client.handler = nullptr;
  // With no handler to answer, the empty user id fails the connect with kConnErrCredentials.
  EXPECT_EQ(Connect(), 0);
  EXPECT_EQ(uint32_t(s->error), kConnErrCredentials);
}

TEST_F(Logon, ScriptErrorsAndBadFilesGiveTheirErrors) {
  testfs::WriteWholeFile(scriptPath, std::string("send 1;\nreturn;\n") + kNetworks);
  EXPECT_EQ(Connect(), 0);
  EXPECT_EQ(uint32_t(s->error), kConnErrScript);
  // The script's error text is also written to the INI under Connect_Info/Event_Text.
  EXPECT_EQ(g_ini["Connect_Info/Event_Text"], "Error in logon.scr at line 2: Gosub stack underflow");
  EXPECT_EQ(Take(SessionErrorText(s)), "Error in logon.scr at line 2: Gosub stack underflow");

  EXPECT_EQ(ConnConnect(s, dir.Path("absent.scr").c_str(), 2, table, "PL:32:x,", "data.log"), 0);
  EXPECT_EQ(uint32_t(s->error), kConnErrScriptFile);
}

// Another program's window, named in dranet.ini by its 32-bit handle.
constexpr uintptr_t kWatcher = 0x5150;
std::vector<intptr_t> g_watched;
// The notify function in place before the test; every window but kWatcher is passed on to it.
intptr_t (*g_simNotify)(void*, unsigned, intptr_t);
intptr_t WatchingNotify(void* window, unsigned code, intptr_t lParam) {
  if (reinterpret_cast<uintptr_t>(window) != kWatcher) return g_simNotify(window, code, lParam);
  if (code == kNoticeStateChanged) g_watched.push_back(lParam);
  return 0;
}

TEST_F(Logon, ConnectionStateReachesTheNamedWindow) {
  BpSystem system = BpSys();
  g_simNotify = system.notify;
  system.notify = WatchingNotify;
  BpSetSystem(system);
  g_watched.clear();
  // Before an application window is named, setting the status returns 0 and writes nothing.
  EXPECT_EQ(ConnStateSetStatus(s, "ignored"), 0);
  EXPECT_EQ(g_ini.count("Connection State/StatusMsg"), 0u);

  // 0 stores the client's own address; a given handle is stored as its decimal value.
  EXPECT_EQ(ConnStateSetAppWindow(s, 0), 1);
  EXPECT_EQ(g_ini["Connection State/AppHWnd"], std::to_string(reinterpret_cast<uintptr_t>(&client)));
  ConnStateSetAppWindow(s, uint32_t(kWatcher));
  EXPECT_EQ(g_ini["Connection State/AppHWnd"], std::to_string(kWatcher));
  // The returned state comes from the script variable %State, and the watcher receives it as the
  // notice's value.
  ScriptSetInt(s, "%State", 4);
  EXPECT_EQ(ConnStateSetStatus(s, "Dialling"), 4);
  EXPECT_EQ(g_ini["Connection State/StatusMsg"], "Dialling");
  EXPECT_EQ(g_watched, (std::vector<intptr_t>{4}));
  EXPECT_EQ(Take(ConnStateGetStatus()), "Dialling");
  ConnStateClear();
  EXPECT_EQ(g_ini.count("Connection State/AppHWnd"), 0u);
  // A fresh process reads the text another one stored.
  g_ini["Connection State/StatusMsg"] = "From elsewhere";
  EXPECT_EQ(Take(ConnStateGetStatus()), "From elsewhere");
}

}  // namespace

namespace {

// Stored connections A and B that name each other as their alternate, and C
// with "[none]". A connection whose phone number is "dead" fails its script.
std::string ThreeConnections(const char* phoneA, const char* phoneB) {
  // Two hex digits for each byte of the password field, plus the NUL.
  char hex[2 * kPasswordField + 1];
  PasswordToHex("secret", hex);
  return std::string("[Connections]\r\nA=\r\nB=\r\nC=\r\n") +
         "[A]\r\nUser=U\r\nNetwork-1=NetA\r\nAlternate=B\r\nDialType=None\r\n"
         "[B]\r\nUser=U\r\nNetwork-1=NetB\r\nAlternate=A\r\nDialType=None\r\n"
         "[C]\r\nUser=U\r\nNetwork-1=NetA\r\nAlternate=[none]\r\nDialType=None\r\n"
         "[NetA]\r\nName=Dravenet\r\nPhone-1=" +
         phoneA + "\r\n[NetB]\r\nName=Dravenet\r\nPhone-1=" + phoneB +
         "\r\n[U]\r\nUserID=12345,678\r\nPassword=" + hex + "\r\n";
}

// Runs connections from a stored session INI: the script jumps to failed when %Phone is "dead",
// and every status text is kept so alternate attempts can be counted.
struct Alternates : Logon {
  std::vector<std::string> shown;
  void Use(const std::string& ini, const char* connection) {
    ASSERT_TRUE(dir.Write("session.ini", ini));
    testfs::WriteWholeFile(scriptPath, "if %Phone = \"dead\" goto failed;\n" + kLogonScript);
    g_sessionHooks.loadConnection = ConnLoadStoredConnection;
    client.handler = [this](unsigned code, intptr_t lParam) -> intptr_t {
      if (code == kNoticeStatusText) shown.push_back(reinterpret_cast<const char*>(lParam));
      return 0;
    };
    ASSERT_EQ(ConnLoadSettings(s, dir.Path("session.ini").c_str(), "sess", connection, 0, 0, 0), 1);
  }
  // Counts attempts on either alternate by their status texts.
  int Tries() const {
    return int(std::count(shown.begin(), shown.end(), "Trying alternate settings... B")) +
           int(std::count(shown.begin(), shown.end(), "Trying alternate settings... A"));
  }
};

}  // namespace

// A fails, so its alternate B is tried with B's settings; a connection
// loaded from the store logs on.
TEST_F(Alternates, AFailedConnectionFallsBackToItsAlternate) {
  // With both numbers good, A logs on by itself.
  Use(ThreeConnections("555", "555"), "A");
  ASSERT_EQ(Connect(), 1) << s->error << " " << HostLog();
  EXPECT_TRUE(HostLogged("password ok"));
  EXPECT_EQ(ConnDisconnect(s, nullptr), 1);

  // A's failure text is the report of A's attempt only: B logs on (to a
  // host that greets the new call).
  NewHost();
  // A's number fails, so B is tried once and the session ends as B.
  Use(ThreeConnections("dead", "555"), "A");
  EXPECT_EQ(Connect(), 1) << s->error << " " << HostLog();
  EXPECT_STREQ(s->settings.connectionName, "B");
  EXPECT_TRUE(HostLogged("password ok")) << HostLog();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Trying alternate settings... B"), 1);
  EXPECT_EQ(Tries(), 1);
}

// A, then B, then A again is not tried: the connection ends failed with A's
// settings back. "[none]" names no connection to try.
TEST_F(Alternates, EachConnectionIsTriedOnceAndNoneIsNeverTried) {
  // Both fail: B is tried once, A is not tried again, and the name returns to A.
  Use(ThreeConnections("dead", "dead"), "A");
  EXPECT_EQ(Connect(), 0);
  EXPECT_STREQ(s->settings.connectionName, "A");
  EXPECT_EQ(Tries(), 1);

  shown.clear();
  // C's alternate [none] starts no attempt.
  Use(ThreeConnections("dead", "555"), "C");
  EXPECT_EQ(Connect(), 0);
  EXPECT_STREQ(s->settings.connectionName, "C");
  EXPECT_EQ(Tries(), 0);
}

// A password typed at the prompt is in the session INI while the script
// runs (read when the script opens the port), and the stored one is back
// afterwards: none, or the empty one that made the prompt.
std::string g_iniPath, g_iniWhenOpened;
TEST_F(Alternates, ATypedPasswordIsStoredForTheRunOnly) {
  for (const char* stored : {"", "Password=\r\n"}) {
    SCOPED_TRACE(stored);
    std::string ini = ThreeConnections("555", "555");
    // The Password line is the INI's last, so cutting there removes only it; the loop runs once
    // with no stored password and once with an empty one.
    ini = ini.substr(0, ini.find("Password=")) + stored;
    Use(ini, "A");
    g_iniPath = dir.Path("session.ini");
    g_iniWhenOpened.clear();
    // The port-open hook reads the INI file at that moment, while the script runs.
    g_sessionHooks.portOpen = [](void*, const PortSettings*) -> int {
      g_iniWhenOpened = testfs::ReadWholeFile(g_iniPath);
      g_port->open = true;
      return 1;
    };
    client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
      if (code == kNoticePrompt) {
        auto* p = reinterpret_cast<ConnPrompt*>(lParam);
        std::snprintf(p->buffer, p->maximum + 1u, "%s", "secret");
      }
      return 0;
    };
    ASSERT_EQ(Connect(), 1) << s->error << " " << HostLog();
    char hex[2 * kPasswordField + 1];
    PasswordToHex("secret", hex);
    EXPECT_NE(g_iniWhenOpened.find(std::string("Password=") + hex), std::string::npos) << g_iniWhenOpened;
    std::string after = dir.Read("session.ini");
    // Afterwards the typed password is gone, and a Password= line is present exactly when one was
    // stored before.
    EXPECT_EQ(after.find(hex), std::string::npos) << after;
    EXPECT_EQ(after.find("Password=\r\n") != std::string::npos, *stored != 0) << after;
    EXPECT_EQ(after.find("Password=") != std::string::npos, *stored != 0) << after;
    ConnDisconnect(s, nullptr);
    NewHost();
  }
}
