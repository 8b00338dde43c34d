// The port object over the client-forwarded driver: opening, settings, byte
// I/O, waits, the output buffer and the data log.
#include <gtest/gtest.h>

#include <string.h>

#include "fake_client.h"
#include "port/port.h"

namespace {
struct ForwardedPort : ::testing::Test {
  FakeClient client;
  PortObject* port = nullptr;
  void SetUp() override {
    port = PortCreate(client.window);
    ASSERT_NE(port, nullptr);
    PortSetForwarded(port, 1);
  }
  void TearDown() override { PortDestroy(port); }
  // Passes the name, speed and parity with 8 data bits and the fixed values 0, 2 and 1, plus the
  // optional log path; only a return of exactly 1 counts as opened.
  bool Open(int32_t speed = 9600, const char* parity = "None", const char* log = nullptr, const char* name = "COM2") {
    return PortOpen(port, name, speed, 8, parity, 0, 2, 1, log) == 1;
  }
};

// Copies a heap text returned by the port and then frees it with ZrtMemFree, so callers compare
// plain strings; a null text becomes "(none)" so that a missing text still fails a comparison with
// a readable value.
std::string Take(char* text) {
  std::string copy = text ? text : "(none)";
  ZrtMemFree(reinterpret_cast<void**>(&text));
  return copy;
}

// The time stamp is the one column that differs from run to run.
std::string Untimed(std::string line) {
  // Only a line whose characters 2 and 5 are colons is treated as stamped; for example "12:34:56=>
  // 41." becomes "hh:mm:ss=> 41.", and a continuation line that starts with spaces is left alone.
  if (line.size() >= 8 && line[2] == ':' && line[5] == ':') line.replace(0, 8, "hh:mm:ss");
  return line;
}

// Splits log text at each CRLF and removes the time from every complete line; empty text gives no
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      // A trailing fragment with no CRLF is kept with a marker and is not untimed, so a missing
      // line end makes the comparison fail.
      lines.push_back(text.substr(at) + "<no CRLF>");
      break;
    }
    lines.push_back(Untimed(text.substr(at, end - at)));
    at = end + 2;
  }
  return lines;
}
}  // namespace

// A new port is closed, has no saved handle and no log, and reports no error until a read on the
// closed line sets 520; closing it then sends the client no close notice.
TEST_F(ForwardedPort, CreateStartsClosedWithDefaults) {
  EXPECT_EQ(PortIsOpen(port), 0);
  EXPECT_EQ(port->savedHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(PortGetKeepFirstFour(port), 1);
  EXPECT_EQ(PortGetLogState(port), 0);
  EXPECT_EQ(PortGetError(port), 0);
  uint8_t byte;
  EXPECT_EQ(PortRead(port, &byte, 1), 0);
  EXPECT_EQ(PortGetError(port), 520);
  PortClose(port);  // nothing to close
  EXPECT_EQ(client.notices[kNoticeFwdClose], 0);
}

TEST_F(ForwardedPort, OpenHandsTheClientTheSettingsAndMapsSpeeds) {
  struct Case {
    int32_t speed;
    const char* parity;
    bool opens;
    int32_t lineSpeed, parityIndex;
    uint16_t error;
  };
  // The 14400 and 28800 requests reach the client as 19200 and 38400, and 2000 is refused with
  // 516. Parity is matched without regard to case, but the client receives the name exactly as
  // given. Parity indexes run None 0, Odd 1, Even 2 and Space 4.
  const Case cases[] = {
      {9600, "None", true, 9600, 0, 0},      {14400, "even", true, 19200, 2, 0}, {28800, "ODD", true, 38400, 1, 0},
      {115200, "Space", true, 115200, 4, 0}, {2000, "None", false, 0, 0, 516},   {9600, "Parity", false, 0, 0, 517},
  };
  for (const Case& c : cases) {
    // Notices are cleared for each case, so the counts below belong to that case alone.
    client.notices.clear();
    EXPECT_EQ(Open(c.speed, c.parity), c.opens) << c.speed << c.parity;
    EXPECT_EQ(PortGetError(port), c.error) << c.speed << c.parity;
    EXPECT_EQ(PortIsOpen(port), c.opens);
    if (!c.opens) {
      // A refused open must stop before anything is forwarded to the client.
      EXPECT_EQ(client.notices[kNoticeFwdOpen], 0);
      continue;
    }
    EXPECT_EQ(client.notices[kNoticeFwdOpen], 1);
    EXPECT_STREQ(client.lastSettings.portName, "COM2");
    EXPECT_STREQ(client.lastSettings.parityName, c.parity);
    EXPECT_EQ(client.lastSettings.speed, c.lineSpeed);
    EXPECT_EQ(PortGetSettings(port)->speed, c.lineSpeed);
    EXPECT_EQ(PortGetSettings(port)->parityIndex, c.parityIndex);
    // COM2 is stored as port index 1.
    EXPECT_EQ(PortGetSettings(port)->portIndex, 1);
    PortClose(port);
    EXPECT_EQ(client.notices[kNoticeFwdClose], 1);
    // After a close with no log file, the log state reads 4.
    EXPECT_EQ(PortGetLogState(port), 4);
  }
}

TEST_F(ForwardedPort, OpenFailures) {
  EXPECT_FALSE(Open(9600, "None", nullptr, "COM9"));
  EXPECT_EQ(PortGetError(port), 513);
  // A bad name outweighs a bad parity, and the name's index is still set.
  EXPECT_FALSE(Open(9600, "Parity", nullptr, "COM9"));
  EXPECT_EQ(PortGetError(port), 513);
  // COM9 is stored as index 13 even though the open fails.
  EXPECT_EQ(PortGetSettings(port)->portIndex, 13);
  PortObject* fresh = PortCreate(client.window);  // no modem line chosen yet
  EXPECT_EQ(PortGetSettings(fresh)->tapiLineId, 0);
  PortDestroy(fresh);
  // When the client ignores the forwarded open, and when it refuses it, the test expects the same
  // 513 as for a bad name; the error text names the port that was asked for.
  client.handleForwarded = false;  // an ignored open fails as an invalid port
  EXPECT_FALSE(Open());
  EXPECT_EQ(PortGetError(port), 513);
  EXPECT_EQ(PortIsOpen(port), 0);
  client.handleForwarded = true;
  client.openAnswer = false;
  EXPECT_FALSE(Open());
  EXPECT_EQ(PortGetError(port), 513);
  EXPECT_EQ(Take(PortErrorText(port)), "Invalid port name: COM2");
}

TEST_F(ForwardedPort, ReadsGoThroughTheReceiveBuffer) {
  ASSERT_TRUE(Open());
  // The high half of the client's answer carries the byte count. The override only sets that
  // count, so the bytes are put into the port's receive buffer by hand.
  client.readAnswerOverride = 0x00050000;  // the client says five bytes came
  memcpy(port->receiveBuffer, "hello", 5);
  char buffer[16] = {};
  EXPECT_EQ(PortRead(port, buffer, 16), 5);
  EXPECT_STREQ(buffer, "hello");
  // The read asks the client for no more than 1024 bytes, even though the caller's buffer holds
  // 16.
  EXPECT_EQ(client.lastValue, 1024u);  // the maximum in the low half
  client.readAnswerOverride = 0;

  client.Feed("abc");
  EXPECT_EQ(PortAvailable(port), 3);
  EXPECT_EQ(PortGetChar(port), 'a');
  EXPECT_EQ(PortRead(port, buffer, 1), 1);
  EXPECT_EQ(buffer[0], 'b');
  EXPECT_EQ(PortWaitChar(port, 0), 'c');
  // The count grows by 5 from the first read and by 3 for a, b and c.
  EXPECT_EQ(PortBytesReceived(port), 8u);
  // Nothing waiting: 65535 at once, and no keep-alive for a zero wait.
  client.notices.clear();
  EXPECT_EQ(PortWaitChar(port, 0), 0xFFFF);
  EXPECT_EQ(client.notices[kNoticeKeepAlive], 0);
  // A client reporting more than the buffer holds is held to the maximum.
  client.readAnswerOverride = 0xFFFF0000;
  // A reported count of 65535 is cut to the 1024 that the buffer holds.
  EXPECT_EQ(PortAvailable(port), 1024);
}

TEST_F(ForwardedPort, WaitsPollTheClientAndStop) {
  ASSERT_TRUE(Open());
  // A wait without deadline ends when the client answers "stop".
  client.stopAfterPolls = 3;
  // A wait of -1 has no deadline. It ends only when the client answers the third stop poll, and it
  // sends keep-alives while it polls.
  EXPECT_EQ(PortWaitChar(port, -1), 0xFFFF);
  EXPECT_EQ(client.notices[kNoticeAskStop], 3);
  EXPECT_GE(client.notices[kNoticeKeepAlive], 2);
  // A quiet port sends no keep-alive.
  client.notices.clear();
  // With quiet set, a one-unit wait sends no keep-alive; once quiet is cleared, the same wait does
  // send one.
  port->quiet = 1;
  EXPECT_EQ(PortWaitChar(port, 1), 0xFFFF);
  EXPECT_EQ(client.notices[kNoticeKeepAlive], 0);
  port->quiet = 0;
  EXPECT_EQ(PortWaitChar(port, 1), 0xFFFF);
  EXPECT_GT(client.notices[kNoticeKeepAlive], 0);
  // Writes: a byte the client will not take is retried until the client stops it.
  client.notices.clear();
  client.stopAfterPolls = 2;
  client.handleForwarded = false;
  // The byte is refused while the client ignores writes. The call still returns 1 once the client
  // stops it after two polls, and 'x' never reaches the written data.
  EXPECT_EQ(PortPutCharWait(port, 'x', -1), 1);  // an ignored write counts the preset
  client.handleForwarded = true;
  EXPECT_EQ(PortPutCharWait(port, 'y', 0), 1);
  EXPECT_EQ(client.written, "y");
}

TEST_F(ForwardedPort, LostCarrierEndsReadsWhileWatched) {
  ASSERT_TRUE(Open());
  client.carrier = false;
  // Bit 0 of the modem status is always set and bit 1 follows the carrier, so the status is 1
  // without carrier and 3 with it.
  EXPECT_EQ(PortModemStatus(port), 1);  // bit 0 always, no carrier
  // With carrier watch on, a read fails with 523, and a wait returns 65535 before its deadline and
  // sets the same error.
  port->settings.carrierWatch = 1;
  char byte;
  EXPECT_EQ(PortRead(port, &byte, 1), 0);
  EXPECT_EQ(PortGetError(port), 523);
  EXPECT_EQ(PortWaitChar(port, 5), 0xFFFF);  // stops early on the lost line
  EXPECT_EQ(PortGetError(port), 523);
  client.carrier = true;
  EXPECT_EQ(PortModemStatus(port), 3);
}

TEST_F(ForwardedPort, OperationsReachTheClient) {
  ASSERT_TRUE(Open());
  PortBreak(port);
  EXPECT_EQ(client.notices[kNoticeFwdBreak], 1);
  PortSetFlow(port, 3);
  // The flow setting is forwarded to the client and also stored in the port's settings.
  EXPECT_EQ(client.lastArgument, 3u);
  EXPECT_EQ(PortGetSettings(port)->flowControl, 3);
  client.Feed("zz");
  EXPECT_EQ(PortAvailable(port), 2);
  PortPurge(port, 2);
  EXPECT_EQ(client.lastValue, 2u);
  // A purge with value 2 is forwarded to the client and also empties the bytes already in the
  // local receive buffer.
  EXPECT_EQ(PortAvailable(port), 0);  // the receive buffer went too
  // Setup on an open line applies the same speed mapping as open: 14400 goes out as 19200, Mark is
  // parity index 3, and an unsupported speed fails with 516.
  EXPECT_EQ(PortSetup(port, 14400, 7, "Mark", 1, 1, 0), 1);
  EXPECT_EQ(client.lastSettings.speed, 19200);
  EXPECT_EQ(PortGetSettings(port)->parityIndex, 3);
  EXPECT_EQ(PortGetSettings(port)->dataBits, 7);
  EXPECT_EQ(PortSetup(port, 2000, 7, "Mark", 1, 1, 0), 0);
  EXPECT_EQ(PortGetError(port), 516);

  // Detach keeps the handle aside; reattach brings it back.
  EXPECT_EQ(PortDetach(port, 1), 1);
  EXPECT_EQ(PortIsOpen(port), 0);
  EXPECT_EQ(PortDetach(port, 1), 0);
  EXPECT_EQ(PortGetError(port), 520);
  EXPECT_EQ(PortDetach(port, 0), 1);
  EXPECT_EQ(PortIsOpen(port), 1);
  EXPECT_EQ(PortDetach(port, 0), 0);
  EXPECT_EQ(PortGetError(port), 520);
  // Setting the client value returns the previous one, which is 0 on a new port.
  EXPECT_EQ(PortSetClientValue(port, 7), 0u);
  EXPECT_EQ(PortSetClientValue(port, 9), 7u);
  EXPECT_EQ(PortGetClientValue(port), 9u);
}

TEST_F(ForwardedPort, OutputBufferSendsOnePacketPerFlush) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(PortFlushBuffer(port), 1);  // nothing pending
  EXPECT_EQ(client.notices[kNoticeFwdWrite], 0);
  // The output buffer holds 2048 bytes and none of them are sent while it fills; the byte values
  // wrap through 0 to 255.
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(PortBufferByte(port, uint8_t(i)), 1);
  EXPECT_EQ(client.notices[kNoticeFwdWrite], 0);
  // A byte that finds the buffer full first sends all 2048 bytes as one write, then buffers
  // itself; the next flush sends that single byte.
  ASSERT_EQ(PortBufferByte(port, 0xEE), 1);  // the 2049th byte sends the first 2048
  EXPECT_EQ(client.notices[kNoticeFwdWrite], 1);
  EXPECT_EQ(client.written.size(), 2048u);
  EXPECT_EQ(PortFlushBuffer(port), 1);
  EXPECT_EQ(client.written.size(), 2049u);
  EXPECT_EQ(uint8_t(client.written.back()), 0xEE);
  EXPECT_EQ(PortBytesSent(port), 2049u);
}

TEST_F(ForwardedPort, DataLogGoldenLines) {
  TempDir dir;
  std::string log = dir.File("data.log");
  // With a log path the log state is 1 while open, and 4 after close.
  ASSERT_TRUE(Open(9600, "None", log.c_str()));
  EXPECT_EQ(PortGetLogState(port), 1);
  EXPECT_EQ(PortWrite(port, "AT\r", 3), 3);
  client.Feed("OK");
  char reply[4];
  EXPECT_EQ(PortRead(port, reply, 4), 2);
  PortClose(port);
  // Each open starts the log with 60 spaces. A line holds the time, "=> " for sent or "<= " for
  // received, and 16 three-character hex cells (dot-separated for sent, space-separated for
  // received). The cells are padded to 48 characters, followed by one space and the bytes as text
  // with CR shown as a dot. For example, "41.54.0D." is 9 characters, and 39 of padding plus the
  // separator make the 40 spaces.
  std::vector<std::string> expected = {
      std::string(60, ' '),
      "hh:mm:ss=> 41.54.0D." + std::string(40, ' ') + "AT.",
      "hh:mm:ss<= 4F 4B " + std::string(43, ' ') + "OK",
  };
  EXPECT_EQ(Lines(ReadWholeFile(log)), expected);
  EXPECT_EQ(PortGetLogState(port), 4);

  // Reopened, the log goes on at the end of the same file; sixteen bytes to
  // a line, the continuation without a time.
  ASSERT_TRUE(Open(9600, "None", log.c_str()));
  PortWrite(port, "0123456789ABCDEFG", 17);
  // While the log is paused the 0xFF byte is left out entirely. The 0x80 byte written after the
  // resume goes on another untimed line, with a dot for its text.
  PortLogControl(port, 2);  // pause: this byte is not logged
  PortWrite(port, "\xff", 1);
  PortLogControl(port, 1);
  PortWrite(port, "\x80", 1);
  PortClose(port);
  std::vector<std::string> lines = Lines(ReadWholeFile(log));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], std::string(60, ' '));
  EXPECT_EQ(lines[4], "hh:mm:ss=> 30.31.32.33.34.35.36.37.38.39.41.42.43.44.45.46. 0123456789ABCDEF");
  EXPECT_EQ(lines[5], std::string(11, ' ') + "47." + std::string(46, ' ') + "G");
  EXPECT_EQ(lines[6], std::string(11, ' ') + "80." + std::string(46, ' ') + ".");
}

TEST_F(ForwardedPort, LogLinesAndRawBlocksGoToTheClient) {
  ASSERT_TRUE(Open());
  // With log flags 3 the client receives both raw blocks and formatted lines. Each block is paired
  // with 1 for sent or 0 for received.
  PortSetLogFlags(port, 3);
  EXPECT_EQ(PortGetLogFlags(port), 3);
  PortWrite(port, "hi", 2);
  char buffer[4];
  // Only the first of two empty reads produces an empty received block.
  PortRead(port, buffer, 4);  // empty: reported once
  PortRead(port, buffer, 4);
  client.Feed("yo");
  PortRead(port, buffer, 4);
  ASSERT_EQ(client.rawBlocks.size(), 3u);
  EXPECT_EQ(client.rawBlocks[0], std::make_pair(1, std::string("hi")));
  EXPECT_EQ(client.rawBlocks[1], std::make_pair(0, std::string()));
  EXPECT_EQ(client.rawBlocks[2], std::make_pair(0, std::string("yo")));
  // Without a log file the lines still reach the client, whole.
  ASSERT_EQ(client.logLines.size(), 2u);
  EXPECT_EQ(client.logLines[0], std::string(60, ' '));
  EXPECT_EQ(Untimed(client.logLines[1]), "hh:mm:ss=> 68.69." + std::string(43, ' ') + "hi");
}

TEST_F(ForwardedPort, MemoryLogKeepsWhatFitsAndWritesItOut) {
  ASSERT_TRUE(Open());
  // The memory log gets 200 bytes. Each line is 60 characters plus CRLF, so the header, "one" and
  // "two" lines fill 186 bytes and a fourth line cannot fit.
  ASSERT_EQ(PortLogMemory(port, 200), 1);
  PortWrite(port, "one", 3);
  client.Feed("two");
  char buffer[4];
  PortRead(port, buffer, 4);
  // Turning from received back to sent completes the "two" line.
  PortWrite(port, "three", 5);              // turning writes the received line out
  PortWrite(port, "0123456789ABCDEF", 16);  // this line does not fit any more
  PortWrite(port, "!", 1);
  TempDir dir;
  std::string out = dir.File("memory.log");
  ASSERT_EQ(PortLogMemoryToFile(port, out.c_str()), 1);
  std::vector<std::string> lines = Lines(ReadWholeFile(out));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "hh:mm:ss=> 6F.6E.65." + std::string(40, ' ') + "one");
  EXPECT_EQ(lines[2], "hh:mm:ss<= 74 77 6F " + std::string(40, ' ') + "two");
  // Writing the memory log out to a file also releases it.
  EXPECT_EQ(port->memoryLog, nullptr);
}

TEST(PortSettingsRecord, DefaultsAndAccessorsCutTextsToTheirFields) {
  PortSettings settings;
  // Filling the record with 0x5A first shows that SettingsDefault sets every field checked below.
  memset(&settings, 0x5A, sizeof settings);
  SettingsDefault(&settings);
  EXPECT_STREQ(settings.portName, "COM1");
  EXPECT_STREQ(settings.parityName, "None");
  EXPECT_EQ(settings.speed, 0);
  EXPECT_EQ(settings.dataBits, 8);
  EXPECT_EQ(settings.stopBits, 0);
  EXPECT_EQ(settings.flowControl, 2);
  EXPECT_EQ(settings.carrierDetect, 1);
  EXPECT_EQ(settings.connectTimeout, 20);
  EXPECT_EQ(settings.tcpPort, 0);
  EXPECT_NE(settings.hostName[0], 0);
  EXPECT_EQ(settings.hostAddress[0], 0);
  EXPECT_EQ(settings.tapiLineName[0], 0);
  EXPECT_EQ(settings.tapiLineId, 0);
  EXPECT_EQ(settings.unused2, 0);

  struct TextField {
    void(ZRTAPI* set)(PortSettings*, const char*);
    char*(ZRTAPI* get)(PortSettings*);
    size_t longest;
  };
  // Each text setter cuts a 400-character input to the field's longest text, shown in the third
  // column. Each getter returns a heap copy that the test frees.
  const TextField fields[] = {
      {SettingsSetPortName, SettingsGetPortName, 80},  {SettingsSetParity, SettingsGetParity, 10},
      {SettingsSetHostName, SettingsGetHostName, 256}, {SettingsSetHostAddress, SettingsGetHostAddress, 15},
      {SettingsSetDunEntry, SettingsGetDunEntry, 80},
  };
  std::string tooLong(400, 'q');
  for (const TextField& field : fields) {
    field.set(&settings, tooLong.c_str());
    char* got = field.get(&settings);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(strlen(got), field.longest);
    ZrtMemFree(reinterpret_cast<void**>(&got));
    // A null input stores an empty text. The DUN entry alone then reads back as null rather than
    // as an empty string.
    field.set(&settings, nullptr);  // a missing text stores an empty one
    got = field.get(&settings);
    if (field.get == SettingsGetDunEntry) {
      EXPECT_EQ(got, nullptr);  // an empty entry name reads as none
    } else {
      EXPECT_STREQ(got, "");
    }
    ZrtMemFree(reinterpret_cast<void**>(&got));
  }
  // Nothing beyond the fields was touched.
  EXPECT_EQ(settings.speed, 0);
  EXPECT_EQ(settings.dataBits, 8);
  EXPECT_EQ(settings.winsockDescription[0], 0);
  EXPECT_EQ(settings.connectTimeout, 20);
  EXPECT_EQ(settings.tapiNumber[0], 0);
  EXPECT_EQ(settings.dialTapiThroughDun, 0);

  SettingsSetSpeed(&settings, 57600);
  SettingsSetDataBits(&settings, 7);
  SettingsSetStopBits(&settings, 2);
  SettingsSetFlow(&settings, 3);
  SettingsSetCarrier(&settings, 0);
  SettingsSetMethod(&settings, 1);
  SettingsSetConnectTimeout(&settings, 45);
  SettingsSetTcpPort(&settings, 4144);
  EXPECT_EQ(SettingsGetSpeed(&settings), 57600);
  EXPECT_EQ(SettingsGetDataBits(&settings), 7);
  EXPECT_EQ(SettingsGetStopBits(&settings), 2);
  EXPECT_EQ(SettingsGetFlow(&settings), 3);
  EXPECT_EQ(SettingsGetCarrier(&settings), 0);
  EXPECT_EQ(SettingsGetMethod(&settings), 1);
  EXPECT_EQ(SettingsGetConnectTimeout(&settings), 45);
  EXPECT_EQ(SettingsGetTcpPort(&settings), 4144);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&settings);
  // The speed sits little-endian at byte 92; 57600 needs three bytes. The TCP port takes two bytes
  // at 698, and the connect timeout one byte at 697.
  EXPECT_EQ(bytes[92] | bytes[93] << 8 | bytes[94] << 16, 57600);  // little-endian at 92
  EXPECT_EQ(bytes[698] | bytes[699] << 8, 4144);
  EXPECT_EQ(bytes[697], 45);
}

// Destroying a port that is still open sends the client's close notice. Destroying null must
// return without failing.
TEST(PortLife, DestroyingAnOpenPortClosesItsLine) {
  FakeClient client;
  PortObject* port = PortCreate(client.window);
  PortSetForwarded(port, 1);
  ASSERT_EQ(PortOpen(port, "COM1", 9600, 8, "None", 0, 0, 0, nullptr), 1);
  PortDestroy(port);
  EXPECT_EQ(client.notices[kNoticeFwdClose], 1);
  PortDestroy(nullptr);
}

// Opening from a whole record takes the name, speed, parity and host name from it. The lowercase
// "com4" is accepted as index 3, Odd maps to parity index 1, and 2400 reaches the client
// unchanged.
TEST_F(ForwardedPort, OpenWithSettingsUsesTheWholeRecord) {
  PortSettings settings;
  SettingsDefault(&settings);
  SettingsSetPortName(&settings, "com4");
  SettingsSetSpeed(&settings, 2400);
  SettingsSetParity(&settings, "Odd");
  SettingsSetHostName(&settings, "host.example");
  ASSERT_EQ(PortOpenWithSettings(port, &settings, nullptr), 1);
  EXPECT_EQ(PortGetSettings(port)->portIndex, 3);
  EXPECT_EQ(PortGetSettings(port)->parityIndex, 1);
  EXPECT_STREQ(PortGetSettings(port)->hostName, "host.example");
  EXPECT_STREQ(client.lastSettings.portName, "com4");
  EXPECT_EQ(client.lastSettings.speed, 2400);
}

// The log directory does not exist. The line still opens, but with error 521 and log state 0;
// writes still reach the client, and a resume with no file leaves the state at 0.
TEST_F(ForwardedPort, ALogThatCannotOpenLeavesTheLineOpen) {
  TempDir dir;
  std::string log = dir.File("no\\such\\dir\\data.log");
  ASSERT_TRUE(Open(9600, "None", log.c_str()));
  EXPECT_EQ(PortGetError(port), 521);
  EXPECT_EQ(PortGetLogState(port), 0);
  EXPECT_EQ(Take(PortErrorText(port)), "Error opening log file");
  EXPECT_EQ(PortWrite(port, "AT\r", 3), 3);
  EXPECT_EQ(client.written, "AT\r");
  PortLogControl(port, 1);  // no file: nothing to resume
  EXPECT_EQ(PortGetLogState(port), 0);
}
