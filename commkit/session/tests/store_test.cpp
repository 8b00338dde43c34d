// Stored connections: loading the current and the older layout, saving by
// the flag record, deleting, listing, the active connection, the modem
// database and the account file, over fixture files in a temporary
// directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commkit/session/conn_store.h"
#include "commkit/session/encodings.h"
#include "commkit/session/ini_text.h"
#include "tests/support/files.h"

#ifdef _WIN32
#include <direct.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

std::string Hex(const char* password) {
  char out[2 * kPasswordField + 1];
  PasswordToHex(password, out);
  return out;
}

std::vector<unsigned> g_notices;
int32_t g_answer774 = 0;
intptr_t Notify(void*, unsigned code, intptr_t lParam) {
  g_notices.push_back(code);
  if (code == kNoticeMadeUpSections) reinterpret_cast<ConnMadeUpQuestion*>(lParam)->answer = g_answer774;
  return 0;
}

// Fails the replace of the file, as a full disk or a killed process would.
bool RefuseReplace(const char*, const std::string&) { return false; }

const char kCurrent[] =
    "[Connections]\r\nAlpha=\r\nBeta=\r\n"
    "[Active Session]\r\nActive=Beta\r\n"
    "[Alpha]\r\nUser=U1\r\nNetwork-1=N1\r\nConnector=C1\r\nModem=M1\r\nModemV2=M2\r\nAlternate=Beta\r\n"
    "DialType=Pulse\r\n"
    "[U1]\r\nUsername=Ann\r\nUserID=70001,1\r\nLogonParams=GO\r\nQVXMaxTime=200\r\n"
    "[N1]\r\nName=Local\r\nPhone-1=555 0100\r\nRate=19200baud\r\nRetries=5\r\nDisableSecureLogin=yes\r\n"
    "[C1]\r\nPortID=COM2:\r\nCommType=Local\r\nFlowControl=7\r\nCheckCD=True\r\nHostIPName=elsewhere.example\r\n"
    "X121Addr=31342001234567\r\nTAPILineID=4001\r\nTAPILineName=Office modem\r\n"
    "[M1]\r\nSetName=Fast\r\nInit=ATZ\r\nInit2=AT&F1\r\nUseEC=on\r\n"
    "[Beta]\r\nUser=U1\r\nNetwork-1=N2\r\nConnector=C1\r\nModem=M1\r\nAlternate=[None]\r\nDialType=None\r\n"
    "[N2]\r\nName=Other\r\nRate=abc\r\n";

struct Store : ::testing::Test {
  testfs::TempDir dir{"store"};
  std::unique_ptr<ConnSession> s = std::make_unique<ConnSession>();
  std::string ini;

  void SetUp() override {
    std::memset(s.get(), 0, sizeof *s);
    g_storeHooks = kDefaultStoreHooks;
    g_sessionHooks = kDefaultSessionHooks;
    BpSystem system{};
    system.notify = Notify;
    BpSetSystem(system);
    g_notices.clear();
    g_answer774 = 0;
    ini = dir.Path("session.ini");
    ASSERT_TRUE(dir.Write("session.ini", std::string(kCurrent) + "[U1]\r\nPassword=" + Hex("secret") + "\r\n"));
  }
  void TearDown() override {
    BpSys().memFree(s->iniFile);
    g_storeHooks = kDefaultStoreHooks;
    BpSetSystem(kDefaultBpSystem);
  }
  int Load(const char* name, int ask = 0) { return ConnLoadSettings(s.get(), ini.c_str(), "sess", name, 0, ask, 7); }
};

TEST_F(Store, LoadsEveryKindOfKeyWithItsRules) {
  ASSERT_EQ(Load("Alpha"), 1);
  const ConnSettings& c = s->settings;
  EXPECT_STREQ(c.connectionName, "Alpha");
  EXPECT_STREQ(c.alternateName, "Beta");
  EXPECT_STREQ(c.userName, "Ann");
  EXPECT_STREQ(c.userId, "70001,1");
  EXPECT_STREQ(c.password, "secret");
  EXPECT_STREQ(c.hostCommand, "GO");
  EXPECT_EQ(+c.logonTimeout, 200);
  EXPECT_STREQ(c.networkName, "Local");
  EXPECT_STREQ(c.phone, "555 0100");
  EXPECT_STREQ(c.port.tapiNumber, "555 0100");
  EXPECT_EQ(+c.port.speed, 19200);  // leading digits
  EXPECT_EQ(+c.retries, 5);
  EXPECT_EQ(+c.languageId, 1);            // default
  EXPECT_EQ(+c.disableSecureLogin, 1u);   // "yes"
  EXPECT_STREQ(c.port.portName, "COM2");  // cut at the colon
  EXPECT_EQ(+c.port.portIndex, 1);
  EXPECT_STREQ(c.winsockCommType, "COM2");  // "Local" takes the port
  EXPECT_EQ(+c.port.flowControl, 2);        // 7 is out of range
  EXPECT_EQ(+c.port.carrierDetect, 1);
  EXPECT_STREQ(c.port.hostName, "gateway.dravenet.com");
  EXPECT_STREQ(c.port.x121Address, "31342001234567");
  EXPECT_EQ(+c.port.connectMethod, 2);
  EXPECT_EQ(+c.port.dialTapiThroughDun, 1);  // a number, no UseOurPhone
  EXPECT_EQ(+c.connectionType, 1u);
  EXPECT_STREQ(c.modemInit, "AT&F1");  // Init2 wins
  EXPECT_EQ(+c.init2Used, 1u);
  EXPECT_EQ(+c.errorCorrection, 1u);
  EXPECT_STREQ(c.modemAck, "OK");  // no modem.db: the defaults
  EXPECT_STREQ(s->iniFile, ini.c_str());

  ASSERT_EQ(Load("Beta"), 1);
  EXPECT_EQ(+s->settings.port.speed, 9600);  // "abc"
  EXPECT_EQ(+s->settings.connectionType, 2u);
  EXPECT_STREQ(s->settings.networkName, "Other");
  EXPECT_EQ(+s->settings.port.dialTapiThroughDun, 0);  // no number

  std::string off = kCurrent;
  off.insert(off.find("CheckCD=True\r\n"), "UseOurPhone=off\r\n");
  ASSERT_TRUE(dir.Write("session.ini", off));
  ASSERT_EQ(Load("Alpha"), 1);
  EXPECT_EQ(+s->settings.port.dialTapiThroughDun, 0);
}

// The winsock method as stored: only a missing value or the older layout's
// 668 gives dial-up networking (2); "0", the default winsock, stays 0, and
// survives a save and a load.
TEST_F(Store, WinsockMethodReadsAsStoredAndZeroSurvivesASave) {
  struct {
    const char* stored;  // null: no key
    int method;
  } cases[] = {{nullptr, 2}, {"", 2}, {"668", 2}, {"0", 0}, {"1", 1}, {"2", 2}};
  for (auto c : cases) {
    IniText text = IniText::Parse(dir.Read("session.ini"));
    if (c.stored)
      text.Set("C1", "WinsockToUse", c.stored);
    else
      text.RemoveKey("C1", "WinsockToUse");
    ASSERT_TRUE(dir.Write("session.ini", text.Serialise()));
    s->settings.port.connectMethod = -5;
    ASSERT_EQ(Load("Alpha"), 1);
    EXPECT_EQ(+s->settings.port.connectMethod, c.method) << (c.stored ? c.stored : "(none)");
  }

  ASSERT_EQ(Load("Alpha"), 1);
  const ConnSettings loaded = s->settings;
  s->settings.port.connectMethod = 0;
  uint32_t flags[kSaveWords];
  ConnChangedKeys(loaded, s->settings, flags);
  ASSERT_EQ(ConnSaveSettings(s.get(), ini.c_str(), "Alpha", flags, 0), 1);
  EXPECT_EQ(IniText::Parse(dir.Read("session.ini")).Get("C1", "WinsockToUse", "?"), "0");
  s->settings.port.connectMethod = -5;
  ASSERT_EQ(Load("Alpha"), 1);
  EXPECT_EQ(+s->settings.port.connectMethod, 0);
}

TEST_F(Store, PortIndexComesOnlyFromComOneToEight) {
  struct {
    const char* portId;
    int index;
  } cases[] = {{"COM1", 0}, {"com8:", 7}, {"COM9", -5}, {"C", -5}, {"CX", -5}, {"CONSOLE", -5}, {"WINSOCK", -5}};
  for (auto c : cases) {
    IniText text = IniText::Parse(dir.Read("session.ini"));
    text.Set("C1", "PortID", c.portId);
    ASSERT_TRUE(dir.Write("session.ini", text.Serialise()));
    s->settings.port.portIndex = -5;
    ASSERT_EQ(Load("Alpha"), 1);
    EXPECT_EQ(+s->settings.port.portIndex, c.index) << c.portId;
  }
}

// A refused question about made-up section names, or a file that cannot be
// read, leaves the session exactly as it was.
TEST_F(Store, RefusedOrFailedLoadLeavesTheSessionUnchanged) {
  ASSERT_TRUE(dir.Write("session.ini", "[Connections]\r\nGamma=\r\n[Gamma]\r\nDialType=Tone\r\n"));
  std::strcpy(s->settings.connectionName, "Before");
  std::strcpy(s->settings.userId, "kept");
  ConnSettings before = s->settings;
  EXPECT_EQ(Load("Gamma", 1), 0);
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0], kNoticeMadeUpSections);
  EXPECT_EQ(std::memcmp(&before, &s->settings, sizeof before), 0);

  EXPECT_EQ(ConnLoadSettings(s.get(), dir.Path("absent.ini").c_str(), "sess", "Gamma", 0, 0, 0), 0);
  EXPECT_EQ(s->error, kConnErrIniFile);
  EXPECT_EQ(std::memcmp(&before, &s->settings, sizeof before), 0);

  g_answer774 = 1;
  EXPECT_EQ(Load("Gamma", 1), 1);
  EXPECT_STREQ(s->settings.connectionName, "Gamma");
}

// While the client answers the question about made-up section names it may
// set the line up on the port: the load takes the port's settings then.
PortSettings g_portHeld;
TEST_F(Store, AnsweredQuestionTakesThePortSettingsBack) {
  ASSERT_TRUE(dir.Write("session.ini", "[Connections]\r\nGamma=\r\n[Gamma]\r\nDialType=Tone\r\n"));
  SessionHooks saved = g_sessionHooks;
  g_sessionHooks.portApplySettings = [](void*, const PortSettings* p) { g_portHeld = *p; };
  g_sessionHooks.portReadSettings = [](void*, PortSettings* p) { *p = g_portHeld; };
  BpSystem system{};
  system.notify = [](void*, unsigned code, intptr_t lParam) -> intptr_t {
    if (code != kNoticeMadeUpSections) return 0;
    g_portHeld.speed = 57600;
    std::snprintf(g_portHeld.portName, sizeof g_portHeld.portName, "COM3");
    reinterpret_cast<ConnMadeUpQuestion*>(lParam)->answer = 1;
    return 0;
  };
  BpSetSystem(system);
  EXPECT_EQ(Load("Gamma", 1), 1);
  EXPECT_EQ(+s->settings.port.speed, 57600);
  EXPECT_STREQ(s->settings.port.portName, "COM3");
  g_sessionHooks = saved;
}

// A save with one flag bit writes only that bit's keys: the file differs
// from the one before in those keys alone.
TEST_F(Store, SaveWritesOnlyTheKeysOfItsFlags) {
  struct {
    int word;
    uint32_t bit;
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {kSaveUser, 1u << 0, "U1", "Username", "Bob"},        {kSaveUser, 1u << 3, "U1", "LogonParams", "STOP"},
      {kSaveNetwork, 1u << 0, "N1", "Phone-1", "999"},      {kSaveNetwork, 1u << 5, "U1", "QVXMaxTime", "30"},
      {kSaveModem, 1u << 0, "Alpha", "DialType", "Manual"}, {kSaveModem, 1u << 10, "M1", "Success", "CONNECTED"},
      {kSaveConnector, 1u << 5, "C1", "FlowControl", "1"},
  };
  ASSERT_EQ(Load("Alpha"), 1);
  ConnSettings loaded = s->settings;
  for (auto c : cases) {
    s->settings = loaded;
    std::strcpy(s->settings.userName, "Bob");
    std::strcpy(s->settings.hostCommand, "STOP");
    std::strcpy(s->settings.phone, "999");
    s->settings.logonTimeout = 10;  // written as 30
    s->settings.connectionType = 3;
    std::strcpy(s->settings.modemSuccess, "CONNECTED");
    s->settings.port.flowControl = 1;
    IniText before = IniText::Parse(dir.Read("session.ini"));
    uint32_t flags[kSaveWords] = {};
    flags[c.word] = c.bit;
    ASSERT_EQ(ConnSaveSettings(s.get(), ini.c_str(), "Alpha", flags, 0), 1) << c.key;
    IniText after = IniText::Parse(dir.Read("session.ini"));
    EXPECT_EQ(after.Get(c.section, c.key, "?"), c.value) << c.key;
    // Everything else as before, apart from the keys every save writes.
    before.Set(c.section, c.key, c.value);
    for (const char* always : {"Name", "Rate"}) before.Set("N1", always, after.Get("N1", always, ""));
    EXPECT_EQ(after.Serialise(), before.Serialise()) << c.key;
    ASSERT_TRUE(
        dir.Write("session.ini",
                  IniText::Parse(std::string(kCurrent) + "[U1]\r\nPassword=" + Hex("secret") + "\r\n").Serialise()));
  }
}

// The Ostrel word: a save with one of its bits writes the Ostrel section
// alone, Enabled always and, as any Ostrel field is set, every Ostrel key.
TEST_F(Store, OstrelWordWritesTheOstrelSectionAlone) {
  ASSERT_EQ(Load("Alpha"), 1);
  std::strcpy(s->settings.ostrelAddress, "box");
  IniText before = IniText::Parse(dir.Read("session.ini"));
  uint32_t flags[kSaveWords] = {};
  flags[kSaveOstrel] = 1u << 2;
  ASSERT_EQ(ConnSaveSettings(s.get(), ini.c_str(), "Alpha", flags, 1), 1);
  IniText after = IniText::Parse(dir.Read("session.ini"));
  EXPECT_EQ(after.Get("Ostrel", "MailboxName", ""), "box");
  EXPECT_EQ(after.Get("Ostrel", "Enabled", ""), "ON");
  EXPECT_EQ(after.Keys("Ostrel"),
            (std::vector<std::string>{"Enabled", "UserID", "Password", "MailboxName", "MailboxPassword"}));
  after.RemoveSection("Ostrel");
  for (const char* always : {"Name", "Rate"}) before.Set("N1", always, after.Get("N1", always, ""));
  EXPECT_EQ(after.Serialise(), before.Serialise());
}

// The settings dialog's change flags: a change to one field gives the bit of
// its key, and the save with those flags changes that key alone.
TEST_F(Store, ChangedFieldsGiveTheBitsOfTheirKeys) {
  ASSERT_EQ(Load("Alpha"), 1);
  const ConnSettings loaded = s->settings;
  uint32_t flags[kSaveWords];
  ConnChangedKeys(loaded, loaded, flags);
  for (uint32_t word : flags) EXPECT_EQ(word, 0u);
  struct {
    void (*change)(ConnSettings&);
    int word;
    uint32_t bits;
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {[](ConnSettings& c) { std::strcpy(c.userName, "Bob"); }, kSaveUser, 1u << 0, "U1", "Username", "Bob"},
      {[](ConnSettings& c) { std::strcpy(c.userId, "7,7"); }, kSaveUser, 1u << 1, "U1", "UserID", "7,7"},
      {[](ConnSettings& c) { std::strcpy(c.alternateName, "[None]"); }, kSaveUser, 1u << 4, "Alpha", "Alternate",
       "[None]"},
      {[](ConnSettings& c) { std::strcpy(c.phone, "999"); }, kSaveNetwork, 1u << 0, "N1", "Phone-1", "999"},
      {[](ConnSettings& c) { c.retries = 9; }, kSaveNetwork, 1u << 4, "N1", "Retries", "9"},
      {[](ConnSettings& c) { c.connectionType = 3; }, kSaveModem, 1u << 0, "Alpha", "DialType", "Manual"},
      {[](ConnSettings& c) { std::strcpy(c.modemInit, "ATQ0"); }, kSaveModem, 1u << 9, "M1", "Init", "ATQ0"},
      {[](ConnSettings& c) { c.port.flowControl = 1; }, kSaveConnector, 1u << 5, "C1", "FlowControl", "1"},
      {[](ConnSettings& c) { std::strcpy(c.port.portName, "COM3"); }, kSaveConnector, 1u << 0, "C1", "PortID", "COM3:"},
      {[](ConnSettings& c) { c.port.dialTapiThroughDun = 0; }, kSaveConnector, 1u << 14, "C1", "UseOurPhone", "OFF"},
      {[](ConnSettings& c) { std::strcpy(c.port.x121Address, "2342 99"); }, kSaveConnector, 1u << 7, "C1", "X121Addr",
       "2342 99"},
  };
  for (auto c : cases) {
    s->settings = loaded;
    c.change(s->settings);
    ConnChangedKeys(loaded, s->settings, flags);
    for (int w = 0; w < kSaveWords; ++w) EXPECT_EQ(flags[w], w == c.word ? c.bits : 0u) << c.key << " word " << w;
    IniText before = IniText::Parse(dir.Read("session.ini"));
    ASSERT_EQ(ConnSaveSettings(s.get(), ini.c_str(), "Alpha", flags, 0), 1) << c.key;
    IniText after = IniText::Parse(dir.Read("session.ini"));
    before.Set(c.section, c.key, c.value);
    for (const char* always : {"Name", "Rate"}) before.Set("N1", always, after.Get("N1", always, ""));
    // Init replaces Init2; the port's group writes the winsock comm type with it.
    if (std::string(c.key) == "Init") before.RemoveKey("M1", "Init2");
    if (std::string(c.key) == "PortID") before.Set("C1", "WinsockCommType", "COM2");
    EXPECT_EQ(after.Serialise(), before.Serialise()) << c.key;
    ASSERT_TRUE(
        dir.Write("session.ini",
                  IniText::Parse(std::string(kCurrent) + "[U1]\r\nPassword=" + Hex("secret") + "\r\n").Serialise()));
  }
}

// The telephony line's name travels with its id; the second modem section's
// name is kept, and made up for a connection without one without asking.
TEST_F(Store, TelephonyLineNameAndSecondModemSection) {
  ASSERT_EQ(Load("Alpha"), 1);
  EXPECT_EQ(+s->settings.port.tapiLineId, 4001);
  EXPECT_STREQ(s->settings.port.tapiLineName, "Office modem");
  const ConnSettings loaded = s->settings;
  std::strcpy(s->settings.port.tapiLineName, "Second modem");
  uint32_t flags[kSaveWords];
  ConnChangedKeys(loaded, s->settings, flags);
  for (int w = 0; w < kSaveWords; ++w) EXPECT_EQ(flags[w], w == kSaveConnector ? 1u << 12 : 0u) << w;
  ASSERT_EQ(ConnSaveSettings(s.get(), ini.c_str(), "Alpha", flags, 0), 1);
  IniText after = IniText::Parse(dir.Read("session.ini"));
  EXPECT_EQ(after.Get("C1", "TAPILineName", ""), "Second modem");
  EXPECT_EQ(after.Get("C1", "TAPILineID", ""), "4001");
  EXPECT_EQ(after.Get("Alpha", "ModemV2", ""), "M2");
  ASSERT_EQ(Load("Alpha"), 1);
  EXPECT_STREQ(s->settings.port.tapiLineName, "Second modem");

  // A name as long as the field allows, and longer: cut to 254 characters.
  std::string longName(300, 'n');
  IniText file = IniText::Parse(dir.Read("session.ini"));
  file.Set("C1", "TAPILineName", longName);
  ASSERT_TRUE(dir.Write("session.ini", file.Serialise()));
  ASSERT_EQ(Load("Alpha"), 1);
  EXPECT_EQ(std::string(s->settings.port.tapiLineName), longName.substr(0, 254));

  // Beta names no ModemV2: no question, and its save leaves it so; a new
  // connection names all five sections.
  ASSERT_EQ(Load("Beta", 1), 1);
  EXPECT_TRUE(g_notices.empty());
  uint32_t none[kSaveWords] = {};
  ASSERT_EQ(ConnSaveSettings(s.get(), ini.c_str(), "Beta", none, 0), 1);
  ASSERT_EQ(ConnSaveSettings(s.get(), ini.c_str(), "Gamma", none, 0), 1);
  IniText saved = IniText::Parse(dir.Read("session.ini"));
  EXPECT_EQ(saved.Find("Beta", "ModemV2"), nullptr);
  EXPECT_EQ(saved.Get("Gamma", "ModemV2", ""), "ModemV2 (Gamma)");
  EXPECT_EQ(saved.Get("Gamma", "Modem", ""), "Modem (Gamma)");
}

TEST_F(Store, FailedReplaceLeavesTheFileAsBefore) {
  ASSERT_EQ(Load("Alpha"), 1);
  std::string before = dir.Read("session.ini");
  g_storeHooks.replaceFile = RefuseReplace;
  std::strcpy(s->settings.userName, "Changed");
  EXPECT_EQ(ConnSaveAll(s.get(), ini.c_str(), "Alpha", 1), 0);
  EXPECT_EQ(s->error, kConnErrIniFile);
  EXPECT_EQ(ConnDeleteConnection(s.get(), "Alpha", ini.c_str()), 0);
  EXPECT_EQ(ConnSetActive("Alpha", ini.c_str()), 0);
  EXPECT_EQ(dir.Read("session.ini"), before);
  EXPECT_FALSE(dir.Exists("session.ini.new"));

  // Nor does a save that would bring an older file to the current layout.
  const char older[] =
      "[Connections]\r\nPrimary Connection=Main\r\nSpare=\r\n"
      "[Main]\r\nUser=U\r\nNetwork-1=Net One\r\n[Spare]\r\nUser=U\r\nNetwork-1=Net Two\r\n";
  ASSERT_TRUE(dir.Write("session.ini", older));
  ASSERT_EQ(Load("Main"), 1);
  EXPECT_EQ(ConnSaveAll(s.get(), ini.c_str(), "Main", 0), 0);
  EXPECT_EQ(dir.Read("session.ini"), older);
}

#ifndef _WIN32
namespace {
int g_progress = -1;  // the saving child's end of the pipe
// Tells the parent that a save is about to replace the file, then does it.
bool SignalThenReplace(const char* path, const std::string& bytes) {
  char c = 'r';
  if (write(g_progress, &c, 1) != 1) _exit(3);
  return StoreReplaceFile(path, bytes);
}
}  // namespace

// A process killed while it rewrites the session INI leaves the file whole:
// as before that save or as after it, never a part of either; and the next
// save still works.
TEST_F(Store, AProcessKilledWhileSavingLeavesTheFileWhole) {
  IniText many = IniText::Parse(dir.Read("session.ini"));
  for (int i = 0; i < 200; ++i) {
    std::string name = "Spare " + std::to_string(i), user = "User of " + name;
    many.Set("Connections", name.c_str(), "");
    for (const char* key : {"Network-1", "Connector", "Modem"}) many.Set(name.c_str(), key, "N1");
    many.Set(name.c_str(), "User", user);
    many.Set(user.c_str(), "Username", "Member " + std::to_string(i));
    many.Set(user.c_str(), "UserID", "7" + std::to_string(i) + ",1");
  }
  ASSERT_TRUE(dir.Write("session.ini", many.Serialise()));
  ASSERT_EQ(Load("Alpha"), 1);
  uint32_t flags[kSaveWords] = {1u << 0};
  std::strcpy(s->settings.userName, "Save 0");
  ASSERT_EQ(ConnSaveSettings(s.get(), ini.c_str(), "Alpha", flags, 0), 1);
  const std::string saved = dir.Read("session.ini");
  auto as = [&](const std::string& name) {
    std::string text = saved;
    size_t at = text.find("Username=Save 0\r\n");
    return text.replace(at + 9, 6, name);
  };

  std::string previous = "Save 0";
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeEnds[0]);
      g_progress = pipeEnds[1];
      g_storeHooks.replaceFile = SignalThenReplace;
      for (int k = 1;; ++k) {
        std::snprintf(s->settings.userName, sizeof s->settings.userName, "Save %d", k);
        ConnSaveSettings(s.get(), ini.c_str(), "Alpha", flags, 0);
      }
    }
    close(pipeEnds[1]);
    // Killed as its first to fourth replace starts, some a moment later.
    char c;
    for (int n = 0; n <= round % 4; ++n) ASSERT_EQ(read(pipeEnds[0], &c, 1), 1);
    if (round >= 4) usleep(200);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeEnds[0]);
    EXPECT_TRUE(WIFSIGNALED(status));

    std::string after = dir.Read("session.ini");
    std::string name = IniText::Parse(after).Get("U1", "Username", "");
    ASSERT_EQ(name.rfind("Save ", 0), 0u) << name;
    if (name != previous) {
      EXPECT_LE(std::atoi(name.c_str() + 5), round % 4 + 1) << name;
    }
    EXPECT_TRUE(after == as(name)) << "the file is not a whole save of " << name;
    previous = name;
  }
  std::strcpy(s->settings.userName, "Save last");
  ASSERT_EQ(ConnSaveSettings(s.get(), ini.c_str(), "Alpha", flags, 0), 1);
  EXPECT_TRUE(dir.Read("session.ini") == as("Save last"));
  EXPECT_FALSE(dir.Exists("session.ini.new"));
}
#endif

// The older layout: the primary connection always, the network name from
// its section name, the dial text from the modem, "[None]" for no
// alternate; a save converts every connection and loses none.
TEST_F(Store, OlderLayoutIsReadAndSavedWithAllItsConnections) {
  ASSERT_TRUE(dir.Write("session.ini",
                        "[Connections]\r\nPrimary Connection=Main\r\nSpare=\r\n"
                        "[Main]\r\nUser=U\r\nNetwork-1=Net One\r\nConnector=C\r\nModem=M\r\n"
                        "[M]\r\nDial=Pulse\r\n[Net One]\r\nRate=2400\r\n"
                        "[Spare]\r\nUser=U\r\nNetwork-1=Net Two\r\nConnector=C\r\nModem=M2\r\n"
                        "[M2]\r\nDial=Tone\r\n"
                        "[Ostrel Connection]\r\nUser=User-OTL\r\n[User-OTL]\r\nUserID=OT1\r\nMailboxName=box\r\n"));
  ASSERT_EQ(ConnLoadSettings(s.get(), ini.c_str(), "sess", "Spare", 1, 0, 0), 1);
  EXPECT_STREQ(s->settings.connectionName, "Main");
  EXPECT_STREQ(s->settings.networkName, "Net");
  EXPECT_STREQ(s->settings.modemDial, "Pulse");
  EXPECT_EQ(+s->settings.connectionType, 1u);
  EXPECT_STREQ(s->settings.alternateName, "[None]");
  EXPECT_STREQ(s->settings.ostrelNumber, "OT1");
  EXPECT_STREQ(s->settings.ostrelAddress, "box");

  ASSERT_EQ(ConnSaveAll(s.get(), ini.c_str(), "Main", 1), 1);
  IniText after = IniText::Parse(dir.Read("session.ini"));
  EXPECT_EQ(after.Get("Main", "DialType", ""), "Pulse");
  EXPECT_EQ(after.Get("Spare", "DialType", ""), "Tone");
  EXPECT_EQ(after.Get("Net Two", "Name", ""), "Net");
  EXPECT_EQ(after.Get("Ostrel", "MailboxName", ""), "box");
  ConnListEntry* list = ConnListConnections(nullptr, ini.c_str());
  std::vector<std::string> names;
  for (ConnListEntry* e = list; e; e = e->next) names.push_back(e->name);
  ConnFreeList(list);
  EXPECT_EQ(names, (std::vector<std::string>{"Spare", "Main"}));
  // Read again, the file is in the current layout now.
  ASSERT_EQ(ConnLoadSettings(s.get(), ini.c_str(), "sess", "Spare", 0, 0, 0), 1);
  EXPECT_STREQ(s->settings.connectionName, "Spare");
}

TEST_F(Store, DeleteKeepsSectionsAnotherConnectionUses) {
  ASSERT_EQ(ConnDeleteConnection(s.get(), "Alpha", ini.c_str()), 1);
  IniText after = IniText::Parse(dir.Read("session.ini"));
  EXPECT_FALSE(after.HasSection("Alpha"));
  EXPECT_FALSE(after.HasSection("N1"));
  for (const char* shared : {"U1", "C1", "M1", "N2", "Beta"}) EXPECT_TRUE(after.HasSection(shared)) << shared;
  EXPECT_EQ(after.Keys("Connections"), (std::vector<std::string>{"Beta"}));
  EXPECT_EQ(ConnDeleteConnection(s.get(), "", ini.c_str()), 0);
  EXPECT_EQ(s->error, kConnErrIniFile);
}

TEST_F(Store, ListsEveryConnectionAndMarksTheActiveOne) {
  std::string text = "[Active Session]\r\nActive=C0431\r\n[Connections]\r\n";
  for (int i = 0; i < 600; ++i)
    text += "C" + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i) + "=\r\n";
  ASSERT_TRUE(dir.Write("many.ini", text));
  ConnListEntry* list = ConnListConnections(dir.Path("many.ini").c_str(), dir.Path("many.ini").c_str());
  int count = 0, marked = 0;
  std::string first;
  for (ConnListEntry* e = list; e; e = e->next, ++count) {
    if (!count) first = e->name;
    if (e->tried) {
      ++marked;
      EXPECT_STREQ(e->name, "C0431");
    }
  }
  ConnFreeList(list);
  EXPECT_EQ(count, 600);
  EXPECT_EQ(first, "C0599");
  EXPECT_EQ(marked, 1);

  char* active = ConnGetActive(ini.c_str());
  ASSERT_NE(active, nullptr);
  EXPECT_STREQ(active, "Beta");
  BpSys().memFree(active);
  EXPECT_EQ(ConnSetActive("Alpha", ini.c_str()), 1);
  EXPECT_EQ(IniText::Parse(dir.Read("session.ini")).Get("Active Session", "Active", ""), "Alpha");
}

// DVN.INI, an older client's account file: its Account section gives the
// password, and it never takes an active mark.
TEST_F(Store, AccountFileGivesThePasswordAndRefusesTheActiveMark) {
  std::string account = std::string(kCurrent) + "[Account 70001,1]\r\nPassword=" + Hex("fromaccount") + "\r\n";
  ASSERT_TRUE(dir.Write("DVN.INI", account));
  ASSERT_EQ(ConnLoadSettings(s.get(), dir.Path("DVN.INI").c_str(), "sess", "Alpha", 0, 0, 0), 1);
  EXPECT_STREQ(s->settings.password, "fromaccount");
  EXPECT_EQ(ConnSetActive("Alpha", dir.Path("DVN.INI").c_str()), 0);
  EXPECT_EQ(dir.Read("DVN.INI"), account);
}

TEST_F(Store, ModemDatabaseListsEveryModemAndLoadsOverHayes) {
  std::string db = "[Modems]\r\nHayes=Hayes Section\r\n";
  for (int i = 0; i < 3000; ++i) db += "Modem number " + std::to_string(i) + "=S" + std::to_string(i) + "\r\n";
  db += "[Hayes Section]\r\nAck=OK\r\nInit=ATZ\r\nECOn=\r\nHangup=ATH\r\n[S7]\r\nInit=AT7\r\nECOn=&Q5\r\n";
  ASSERT_TRUE(dir.Write("modem.db", db));
  s->iniFile = BpStrDup(ini.c_str());
  // The database lies in the session's directory, not beside the INI file.
  testfs::TempDir elsewhere{"store-dir"};
  ConnSetDirectory(s.get(), elsewhere.Path("").c_str());
  EXPECT_EQ(ModemList(s.get(), nullptr), nullptr);
  ConnSetDirectory(s.get(), dir.Path("").c_str());
  char* names = ModemList(s.get(), nullptr);
  ASSERT_NE(names, nullptr);
  int count = 0;
  const char* p = names;
  EXPECT_STREQ(p, "Hayes");
  for (; *p; p += std::strlen(p) + 1) ++count;
  BpSys().memFree(names);
  EXPECT_EQ(count, 3001);

  EXPECT_EQ(ModemLoad(s.get(), "Modem number 7", nullptr), 1);
  EXPECT_STREQ(s->settings.modemInit, "AT7");
  EXPECT_STREQ(s->settings.modemHangup, "ATH");  // from Hayes
  EXPECT_EQ(+s->settings.errorCorrection, 1u);
  ASSERT_TRUE(dir.Write("modem.db", "[Modems]\r\nOther=S\r\n"));
  EXPECT_EQ(ModemLoad(s.get(), "Other", nullptr), 0);
}

TEST_F(Store, OstrelFlagsAndShowAllPortsRoundTrip) {
  uint16_t forMail = 9, enabled = 9;
  EXPECT_EQ(ConnGetOstrelFlags(ini.c_str(), &forMail, &enabled), 1);
  EXPECT_EQ(forMail, 0);
  EXPECT_EQ(enabled, 0);
  ASSERT_EQ(ConnSetOstrelFlags(ini.c_str(), 1, 0), 1);
  EXPECT_NE(dir.Read("session.ini").find("[Ostrel]\r\nUse-OTL-For-Mail=ON\r\nEnabled=OFF\r\n"), std::string::npos);
  ConnGetOstrelFlags(ini.c_str(), &forMail, &enabled);
  EXPECT_EQ(forMail, 1);
  EXPECT_EQ(enabled, 0);

  EXPECT_EQ(ConnGetShowAllPorts(ini.c_str(), "Alpha"), 0);
  ASSERT_EQ(ConnSetShowAllPorts(ini.c_str(), "Alpha", 1), 1);
  EXPECT_EQ(ConnGetShowAllPorts(ini.c_str(), "alpha"), 1);
  EXPECT_EQ(ConnGetShowAllPorts(ini.c_str(), "Beta"), 0);
  // A failed write leaves the file as it was.
  std::string before = dir.Read("session.ini");
  g_storeHooks.replaceFile = RefuseReplace;
  EXPECT_EQ(ConnSetShowAllPorts(ini.c_str(), "Alpha", 0), 0);
  EXPECT_EQ(ConnSetOstrelFlags(ini.c_str(), 0, 1), 0);
  EXPECT_EQ(dir.Read("session.ini"), before);
}

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
#endif
}

std::string CurrentDirectory() {
  char path[4096] = {};
#ifdef _WIN32
  return _getcwd(path, int(sizeof path)) ? path : "";
#else
  return getcwd(path, sizeof path) ? path : "";
#endif
}
int ChangeDirectory(const std::string& path) {
#ifdef _WIN32
  return _chdir(path.c_str());
#else
  return chdir(path.c_str());
#endif
}

// ConnFindFile's places in their order: each row removes the place the row
// before found, so the next one answers.
TEST_F(Store, FindFileTriesItsPlacesInOrder) {
  ASSERT_TRUE(dir.MakeDir("app") && dir.MakeDir("app/bin") && dir.MakeDir("named") && dir.MakeDir("env") &&
              dir.MakeDir("here") && dir.MakeDir("fallback"));
  // ".\" is the directory the process works in.
  std::string workedIn = CurrentDirectory();
  ASSERT_EQ(ChangeDirectory(dir.Path("here")), 0);
  const std::string name = "findme-7Qx.cfg";
  std::string command = dir.Path("app/bin/prog.exe") + " /c " + dir.Path("named/") + "FINDME-7qx.cfg -x";
  SetVariable("PELMORA_FIND_TEST", dir.Path("env/" + name));
  struct Row {
    const char* file;  // relative to the directory; the place found
  } rows[] = {{"named/FINDME-7qx.cfg"},   {"env/findme-7Qx.cfg"}, {"here/findme-7Qx.cfg"},
              {"app/bin/findme-7Qx.cfg"}, {"app/findme-7Qx.cfg"}, {"fallback/findme-7Qx.cfg"}};
  for (const Row& row : rows) ASSERT_TRUE(dir.Write(row.file, "x"));
  for (const Row& row : rows) {
    char* found = ConnFindFile(name.c_str(), command.c_str(), "PELMORA_FIND_TEST", dir.Path("fallback/").c_str());
    ASSERT_NE(found, nullptr) << row.file;
    std::string place = std::string(row.file).rfind("here/", 0) == 0 ? std::string(".") + StorePathSeparator() + name
                                                                     : dir.Path(row.file);
    EXPECT_EQ(std::string(found), place);
    BpSys().memFree(found);
    std::remove(dir.Path(row.file).c_str());
  }
  EXPECT_EQ(ConnFindFile(name.c_str(), command.c_str(), "PELMORA_FIND_TEST", dir.Path("fallback/").c_str()), nullptr);
  // A name with a directory is that file only.
  ASSERT_TRUE(dir.Write("fallback/" + name, "x"));
  EXPECT_EQ(ConnFindFile(dir.Path("app/" + name).c_str(), command.c_str(), nullptr, dir.Path("fallback/").c_str()),
            nullptr);
  char* direct = ConnFindFile(dir.Path("fallback/" + name).c_str(), "", nullptr, nullptr);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::string(direct), dir.Path("fallback/" + name));
  BpSys().memFree(direct);
  SetVariable("PELMORA_FIND_TEST", "");
  ChangeDirectory(workedIn);
}

// Booleans in any case; anything else is off.
TEST(IniValues, BooleansAndTheProfileReadersRules) {
  IniText t = IniText::Parse("junk before a section\n[S]\nk = v1 \nK=second\nnovalue\n[s]\nother=2\n");
  EXPECT_EQ(t.Get("s", "K", ""), "v1");  // the first of two keys, sections merged
  EXPECT_EQ(t.Get("S", "other", ""), "2");
  t.Set("S", "k", "line\r\nInjected=1");
  EXPECT_EQ(IniText::Parse(t.Serialise()).Get("S", "Injected", "none"), "none");
}

}  // namespace
