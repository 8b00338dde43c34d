// The winsock line and the whole logon over loopback TCP against the
// stand-in host (qvxhost.exe), under the toolbox's own services.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>

#include "commkit/qvx/mailbox.h"
#include "commkit/session/conn_session.h"
#include "commkit/session/tests/standin_logon.h"
#include "fake_client.h"
#include "internal.h"
#include "port/driver_winsock.h"
#include "port/port.h"
#include "standin_host.h"

namespace {

// NewSession writes this to logon.scr; the comment line sits ahead of the shared logon body.
const std::string kLogonScript = std::string("! Logon for the stand-in host over the Internet\n") + kStandInLogonBody;

// The first address refuses (nothing listens on 127.0.0.2), the second is
// the stand-in host.
int TwoAddresses(PortObject*, const char*, uint32_t* addresses, int maximum) {
  // With room for fewer than two addresses, it reports none.
  if (maximum < 2) return 0;
  addresses[0] = htonl(0x7F000002);
  addresses[1] = htonl(INADDR_LOOPBACK);
  return 2;
}

struct Winsock : ::testing::Test {
  FakeClient client;
  TempDir dir;
  StandInHost host;

  void SetUp() override {
    BpUseToolbox();
    QvxUseToolbox();
    SessionUseToolbox();
    client.handleForwarded = false;
  }
  void TearDown() override {
    // Restores the default hooks so an address hook installed by one test does not carry into
    // later tests.
    g_winsockHooks = kDefaultWinsockHooks;
  }
  bool StartHost(const std::string& script) { return host.Start(script); }
  bool HostHeard(const std::string& entry) { return host.Heard(entry); }
  std::string HostLog() { return host.Log(); }

  // The user id and password here match the host script's "logon 12345,678 secret" line; the
  // connect timeout is 5.
  ConnSession* NewSession() {
    ConnSession* s = ConnCreate(client.window);
    PortSettings& p = s->settings.port;
    CopyBounded(p.portName, sizeof p.portName, "WINSOCK");
    CopyBounded(p.hostName, sizeof p.hostName, "host.test");
    p.tcpPort = uint16_t(host.tcpPort);
    p.connectTimeout = 5;
    ConnSetUserId(s, "12345,678");
    ConnSetPassword(s, "secret");
    ConnSetUseWinsock(s, 1);
    WriteScript();
    return s;
  }
  void WriteScript() {
    FILE* f = fopen(dir.File("logon.scr").c_str(), "wb");
    fputs(kLogonScript.c_str(), f);
    fclose(f);
  }
};

// The first byte, 5, matches the "capabilities #5" that the first test expects the host to hear.
const uint8_t kCapabilities[] = {5, 0, 0};

TEST_F(Winsock, LogonOverTheSecondAddressStartsTheLinkAndAHostThatHangsUpGives523) {
  // The host accepts the logon, then hangs up when it gets request 5 40, which the test sends
  // after logon.
  ASSERT_TRUE(StartHost("logon 12345,678 secret\non 5 40 close\n"));
  g_winsockHooks = WinsockHooks{TwoAddresses};
  ConnSession* s = NewSession();
  // With 1 and the capabilities the session ends in state 2; the disconnect test passes 0 and no
  // capabilities, and ends in state 1.
  int connected =
      ConnConnect(s, dir.File("logon.scr").c_str(), 1, kCapabilities, "PL:32:x,Pelmora", dir.File("data.log").c_str());
  ASSERT_EQ(connected, 1) << "error " << s->error << "\n" << HostLog();
  EXPECT_EQ(int(s->state), 2);
  EXPECT_TRUE(HostHeard("password ok"));
  std::string log = HostLog();
  EXPECT_NE(log.find("esci PL:32:W"), std::string::npos) << log;
  EXPECT_NE(log.find(",MS,AP,PB,LA1,CH1,CO0,+ ok"), std::string::npos) << log;
  EXPECT_TRUE(HostHeard("capabilities #5"));
  EXPECT_TRUE(HostHeard("link"));
  char address[32] = {};
  EXPECT_EQ(WinsockGetHostName(static_cast<PortObject*>(s->port), address), 1);
  EXPECT_STREQ(address, "127.0.0.1");

  // The host hangs up as it reads the request.
  QvxBeginRequest(s->qvx, 5, 40);
  QvxPutString(s->qvx, "hi");
  QvxSendRequest(s->qvx);
  auto* port = static_cast<PortObject*>(s->port);
  uint32_t error = port->error;
  // Polls for at most 10 seconds; subtracting DWORD tick counts stays correct even when
  // GetTickCount wraps.
  DWORD start = GetTickCount();
  while (!error && GetTickCount() - start < 10000) {
    // Each read lets the port take in what the host did, and the error is checked after every
    // read.
    PortGetChar(port);
    error = port->error;
    if (error) break;
    WaitYield();
  }
  EXPECT_EQ(error, 523u);
  ConnDestroy(s);
}

TEST_F(Winsock, DisconnectSendsTheLogoffCommand) {
  ASSERT_TRUE(StartHost("logon 12345,678 secret\n"));
  g_winsockHooks = WinsockHooks{TwoAddresses};
  ConnSession* s = NewSession();
  ASSERT_EQ(ConnConnect(s, dir.File("logon.scr").c_str(), 0, nullptr, "PL:32:x,Pelmora", ""), 1) << s->error;
  EXPECT_EQ(int(s->state), 1);
  EXPECT_EQ(ConnDisconnect(s, nullptr), 1) << s->error;
  EXPECT_TRUE(HostHeard("logoff")) << HostLog();
  // After a disconnect the port is closed.
  EXPECT_FALSE(PortIsOpen(static_cast<PortObject*>(s->port)));
  ConnDestroy(s);
}

TEST_F(Winsock, NamesAreLookedUpAndAnUnknownOneIsSaidSo) {
  ASSERT_TRUE(StartHost("start ack\n"));
  PortObject* port = PortCreate(client.window);
  PortSettings settings = {};
  SettingsDefault(&settings);
  CopyBounded(settings.portName, sizeof settings.portName, "WINSOCK");
  CopyBounded(settings.hostName, sizeof settings.hostName, "localhost");
  settings.tcpPort = uint16_t(host.tcpPort);
  settings.speed = 9600;
  settings.connectTimeout = 255;  // counts as 20 seconds
  ASSERT_EQ(PortOpenWithSettings(port, &settings, ""), 1) << port->error;
  EXPECT_TRUE(PortModemStatus(port) & 2);
  EXPECT_NE(port->settings.winsockDescription[0], 0);
  PortClose(port);
  EXPECT_EQ(PortIsOpen(port), 0);

  // An unknown name with a 1-second timeout fails, and the error text names the host.
  CopyBounded(settings.hostName, sizeof settings.hostName, "no-such-host.invalid");
  settings.connectTimeout = 1;
  EXPECT_EQ(PortOpenWithSettings(port, &settings, ""), 0);
  char* text = PortErrorText(port);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("no-such-host.invalid"), std::string::npos) << text;
  // The error text is a toolbox heap block; ZrtMemFree frees it and sets the pointer to null.
  ZrtMemFree(reinterpret_cast<void**>(&text));

  // The one address refuses (nothing listens on 127.0.0.2): after the last
  // address the error is a time-out.
  CopyBounded(settings.hostAddress, sizeof settings.hostAddress, "127.0.0.2");
  settings.connectTimeout = 5;
  EXPECT_EQ(PortOpenWithSettings(port, &settings, ""), 0);
  EXPECT_EQ(port->error, 582u);
  PortDestroy(port);
}

TEST(WinsockExports, ErrorIdsAndPortsWithoutAConnection) {
  // Error 590 maps to Winsock code 10061, and 1 maps to 0.
  EXPECT_EQ(WinsockErrorId(590), 10061);
  EXPECT_EQ(WinsockErrorId(1), 0);
  // On a port that was never opened both queries return 0 and set error 569; the error is reset
  // between them to show that the second call sets it too.
  PortObject* port = PortCreate(nullptr);
  char buffer[300];
  EXPECT_EQ(WinsockGetHostName(port, buffer), 0);
  EXPECT_EQ(port->error, 569u);
  port->error = 0;
  EXPECT_EQ(WinsockPeerIsServiceHost(port, buffer), 0);
  EXPECT_EQ(port->error, 569u);
  PortDestroy(port);
}

}  // namespace

// A client logs on, starts the link, makes service requests and reads its
// mailbox, all over loopback against the stand-in host.
int BP_CALL AcceptAll(MailboxResults*, void*) { return 1; }
// MailboxOpen's callbacks: AcceptAll accepts every result, NoParts reports no parts, and Collect
// appends each data chunk to the std::string passed as its context.
int BP_CALL NoParts(const MailboxPartDescriptor*, uint8_t*, int, void*) { return 0; }
int BP_CALL Collect(const uint8_t* data, int length, int, void* context) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), size_t(length));
  return 1;
}

TEST_F(Winsock, ServiceRequestsAndTheMailboxOverTheLink) {
  // Each "on" line answers one request the test makes, by class and number: 3 40, 3 57, the
  // version handshake 20 230 and 20 216, then the class-2 mailbox requests.
  ASSERT_TRUE(
      StartHost("logon 12345,678 secret\n"
                "on 3 40 send * 42 w:1 l:2 l:3 l:4 l:5 s:6 7 x:c0538b71 \"a\" \"b\" \"c\" \"d\" \"e\" l:8 l:9 10\n"
                "on 3 57 ack\n"
                "on 20 230 send * 229 w:1 w:2 w:3 w:4 w:5 w:6 l:7 l:8 l:9 l:10\n"
                "on 20 216 ack\n"
                "on 2 32 send * 42 1 2 3 0 x:c0538b71 w:0 w:0 w:0 w:0 w:0 w:0 w:0 s:0 s:5\n"
                "on 2 33 send * 34 0 w:1 w:11 \"Ann\" \"ann@x\"\n"
                "on 2 35 send * 36 w:0x0001 \"Hello\"\n"
                "on 2 49 send * 4 49 x:0102; send * 4 49\n"
                "on 2 43 send * 44 1 w:11 0\n"));
  g_winsockHooks = WinsockHooks{TwoAddresses};
  ConnSession* s = NewSession();
  ASSERT_EQ(
      ConnConnect(s, dir.File("logon.scr").c_str(), 1, kCapabilities, "PL:32:x,Pelmora", dir.File("data.log").c_str()),
      1)
      << "error " << s->error << "\n"
      << HostLog();
  QvxSession* q = s->qvx;  // strings in the 6-bit coding

  // Arguments go out little-endian: 0x01020304 and 0x0506 appear in the host log as 040302010605.
  void* list = QvxC3F40(q, 0x01020304, 0x0506);
  ASSERT_NE(list, nullptr) << QvxGetError(q) << "\n" << HostLog();
  QvxC3ListFree42(list);
  EXPECT_TRUE(HostHeard("3 40 040302010605"));
  // The 7 goes out as four bytes, 07000000.
  EXPECT_EQ(QvxC3F57(q, 7), 1);
  EXPECT_TRUE(HostHeard("3 57 07000000"));

  // The version handshake carries the line's own host name.
  QvxSelSetClass(q, 20);
  void* accepted = QvxSelF230(q, 2, 0, "v");
  ASSERT_NE(accepted, nullptr) << QvxGetError(q);
  QvxSelF230Free(accepted);
  EXPECT_TRUE(
      HostHeard("20 230 0200"
                "3600"
                "9174399003391100"));  // "v", "127.0.0.1"
  // The eight id bytes go out as they are, 0100020003000405.
  const uint8_t id[8] = {1, 0, 2, 0, 3, 0, 4, 5};
  EXPECT_EQ(QvxSelF216(q, id), 1);
  EXPECT_TRUE(HostHeard("20 216 0100020003000405"));

  Mailbox* m = MailboxOpen(q, "user", "box", 0, AcceptAll, NoParts, Collect, nullptr, nullptr);
  ASSERT_NE(m, nullptr) << QvxGetError(q);
  MailboxSearch search{0, nullptr};
  MailboxSummary* summaries = MailboxList(m, 0, 0, &search);
  ASSERT_NE(summaries, nullptr) << m->error;
  EXPECT_STREQ(summaries->subject, "Hello");
  std::string data;
  QvxServiceDeletion deletion{3, 0, 0, 0};
  // The data is the two bytes of the host's x:0102 reply, gathered by Collect; the second, empty 4
  // 49 reply adds nothing.
  EXPECT_EQ(MailboxRetrieve(m, summaries->number, summaries, &deletion, &data), 1) << m->error;
  EXPECT_EQ(data, std::string("\x01\x02", 2));
  EXPECT_TRUE(HostHeard("2 43 01030b00"));
  MailboxFreeList(summaries);
  MailboxClose(m);
  ConnDestroy(s);
}
