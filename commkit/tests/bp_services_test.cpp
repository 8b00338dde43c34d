// The B-protocol code on the toolbox's own services: its export rows, its
// texts, and the port, file and notice functions it is handed at start-up.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "commkit/bp/bp_engine.h"
#include "commkit/qvx/mailbox.h"
#include "commkit/qvx/qvx_link.h"
#include "commkit/session/conn_session.h"
#include "commkit/session/conn_store.h"
#include "commkit/session/encodings.h"
#include "conn_dialogs.h"
#include "exports.h"
#include "fake_client.h"
#include "port/driver_winsock.h"
#include "port/port.h"

namespace {
struct TableRow {
  unsigned ordinal;
  const char* name;
  void* function;
};
// Each COMMKIT_EXPORTS entry becomes one row: the ordinal, the function's name turned into text by
// the # operator, and the function's address; the bytes argument is dropped.
#define COMMKIT_ROW(ordinal, name, bytes) {ordinal, #name, reinterpret_cast<void*>(&name)},
const TableRow kTable[] = {COMMKIT_EXPORTS(COMMKIT_ROW)};
#undef COMMKIT_ROW

// A row counts as part of the B-protocol library when its name starts with "Bp" or "QvxBp".
bool IsBpName(const char* name) { return strncmp(name, "Bp", 2) == 0 || strncmp(name, "QvxBp", 5) == 0; }

// Copies the returned text, then frees it with ZrtMemFree. A null pointer becomes "(none)", so
// cases expecting "(none)" are cases where no text comes back at all.
std::string Take(char* text) {
  if (!text) return "(none)";
  std::string copy = text;
  ZrtMemFree(reinterpret_cast<void**>(&text));
  return copy;
}
}  // namespace

// Two checks run here. The number of Bp-named rows in the table must equal kBpExportCount. Then
// each library entry, looked up by ordinal, must carry the same name and the same address.
TEST(BpExports, EveryRowOfTheLibraryIsInTheDllTableAndNoOther) {
  size_t bpRows = 0;
  for (const TableRow& row : kTable) bpRows += IsBpName(row.name);
  EXPECT_EQ(bpRows, kBpExportCount);
  for (size_t i = 0; i < kBpExportCount; ++i) {
    const BpExportEntry& bp = kBpExports[i];
    const TableRow* found = nullptr;
    for (const TableRow& row : kTable)
      if (row.ordinal == bp.ordinal) found = &row;
    ASSERT_NE(found, nullptr) << bp.ordinal << " " << bp.name;
    EXPECT_STREQ(found->name, bp.name) << bp.ordinal;
    EXPECT_EQ(found->function, bp.function) << bp.ordinal;
  }
}

TEST(BpServices, StringTableTextsAreTheLibrarysTexts) {
  // Covers the 19 ids from 1024 to 1042. Where BpErrorString has no text for an id, the string
  // table must give an empty string.
  for (unsigned id = 1024; id <= 1042; ++id) {
    char text[100];
    ZrtLoadStr(id, text, sizeof text);
    const char* builtIn = BpErrorString(id);
    EXPECT_STREQ(text, builtIn ? builtIn : "") << id;
  }
}

TEST(BpServices, ErrorTextComesFromThePortOrTheStringTable) {
  BpUseToolbox();
  FakeClient client;
  PortObject* port = PortCreate(client.window);
  PortSetForwarded(port, 1);
  ASSERT_EQ(PortOpen(port, "COM2", 9600, 8, "None", 0, 0, 0, nullptr), 1);
  BpEngine* e = BpCreate();
  ASSERT_TRUE(BpInit(e, client.window, 1, port));
  struct Case {
    uint16_t engineError;
    uint32_t portError;
    const char* text;
  };
  // Error 0 gives no text, and so do 1040 and 1042 even though they lie in the id range. When the
  // port also holds an error, as in the last case, the port's text is expected rather than the
  // engine's own.
  const Case cases[] = {
      {0, 0, "(none)"},
      {1033, 0, "Remote is not responding"},
      {1041, 0, "Host aborted transfer"},
      {1040, 0, "(none)"},
      {1042, 0, "(none)"},
      {1028, kErrLostConnection, "Lost connection to Dravenet"},
  };
  for (const Case& c : cases) {
    e->error = c.engineError;
    port->error = c.portError;
    EXPECT_EQ(Take(BpErrorText(e)), c.text) << c.engineError << " " << c.portError;
  }
  BpDestroy(e);
  PortDestroy(port);
}

TEST(BpServices, PortFunctionsReachTheLine) {
  BpUseToolbox();
  const BpSystem& sys = BpSys();
  FakeClient client;
  PortObject* port = PortCreate(client.window);
  PortSetForwarded(port, 1);
  ASSERT_EQ(PortOpen(port, "COM2", 19200, 8, "None", 0, 0, 0, nullptr), 1);

  // The bytes 16, 0 and 255 are included so that control, zero and high values each pass through
  // the buffer; every call returns 1.
  for (uint8_t b : {uint8_t(16), uint8_t('B'), uint8_t(0), uint8_t(255)}) EXPECT_EQ(sys.port.bufferByte(port, b), 1);
  EXPECT_EQ(client.written, "");  // nothing leaves before the flush
  EXPECT_EQ(sys.port.flushBuffer(port), 1);
  // The literal is split so that 'B' is not read as a further hex digit of "\x10". The length of 4
  // keeps the embedded zero byte.
  EXPECT_EQ(client.written, std::string("\x10"
                                        "B\0\xFF",
                                        4));

  // Split for the same reason: 'A' is a hex digit and would otherwise join "\xFF".
  client.Feed(
      std::string("\xFF"
                  "A",
                  2));
  EXPECT_EQ(sys.port.getChar(port), 255);  // a byte of 255 is not "nothing"
  EXPECT_EQ(sys.port.waitChar(port, 1), 'A');
  EXPECT_EQ(sys.port.getChar(port), kBpNoChar);
  // A negative wait returns kBpNoChar at once instead of blocking.
  EXPECT_EQ(sys.port.waitChar(port, -5), kBpNoChar);  // no endless wait
  EXPECT_EQ(sys.port.getError(port), 0);

  EXPECT_EQ(sys.port.getSpeed(port), 19200u);
  EXPECT_EQ(sys.port.isQuiet(port), 0);
  port->quiet = 1;
  EXPECT_EQ(sys.port.isQuiet(port), 1);

  // With the fake client set to stop after one poll, pollClient is expected to return 1.
  client.stopAfterPolls = 1;
  EXPECT_EQ(sys.port.pollClient(port), 1);

  FakeClient other;
  sys.port.setClientWindow(port, other.window);
  EXPECT_EQ(port->client, other.window);

  port->error = kErrPortNotOpen;
  EXPECT_EQ(Take(sys.port.errorText(port)), "Port not open");
  PortDestroy(port);
}

TEST(BpServices, NoticesGoToTheClientWindow) {
  BpUseToolbox();
  FakeClient client;
  EXPECT_EQ(BpNotify(client.window, 1030, 77), 0);
  EXPECT_EQ(BpNotify(nullptr, 1031, 0), 0);
  EXPECT_EQ(client.notices[1030], 1);
  EXPECT_EQ(client.notices.count(1031), 0u);
}

TEST(BpServices, FilesByHandleAndHeapBlocks) {
  BpUseToolbox();
  const BpSystem& sys = BpSys();
  TempDir dir;
  std::string name = dir.File("down.bin");
  EXPECT_EQ(sys.file.exists(name.c_str()), 0);
  // Opening a missing file in mode 2 fails with -1.
  EXPECT_EQ(sys.file.open(name.c_str(), 2), -1);

  int h = sys.file.create(name.c_str());
  ASSERT_GE(h, 0);
  // Byte i is (i * 13) mod 256, so a misplaced block shows up as a wrong value. The 70000 bytes
  // are more than 65535.
  std::vector<uint8_t> data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13);
  // More than one handle call can carry.
  EXPECT_EQ(sys.file.write(h, data.data(), unsigned(data.size())), int(data.size()));
  EXPECT_EQ(sys.file.size(h), long(data.size()));
  EXPECT_EQ(sys.file.close(h), 0);
  EXPECT_EQ(sys.file.exists(name.c_str()), 1);
  EXPECT_EQ(ReadWholeFile(name), std::string(data.begin(), data.end()));

  // Read and write: read the start, append at the end.
  h = sys.file.open(name.c_str(), 3);
  ASSERT_GE(h, 0);
  // The buffer is 10 bytes longer than the file, so a count equal to data.size() shows that the
  // read stops at the end of the file.
  std::vector<uint8_t> back(data.size() + 10);
  EXPECT_EQ(sys.file.read(h, back.data(), unsigned(back.size())), int(data.size()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  EXPECT_EQ(sys.file.seekEnd(h), 1);
  EXPECT_EQ(sys.file.write(h, "end", 3), 3);
  EXPECT_EQ(sys.file.close(h), 0);
  EXPECT_EQ(ReadWholeFile(name).size(), data.size() + 3);

  // A created file starts empty even where one existed.
  h = sys.file.create(name.c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(sys.file.size(h), 0);
  sys.file.close(h);
  EXPECT_EQ(sys.file.remove(name.c_str()), 1);
  EXPECT_EQ(sys.file.exists(name.c_str()), 0);
  EXPECT_EQ(sys.file.remove(name.c_str()), 0);
  // Handle -1 is rejected with -1 by both read and close.
  EXPECT_EQ(sys.file.read(-1, back.data(), 4), -1);
  EXPECT_EQ(sys.file.close(-1), -1);

  // The 64-byte block must come back zero-filled, and memFree is also called with null.
  auto* block = static_cast<uint8_t*>(sys.memAlloc(64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
  sys.memFree(block);
  sys.memFree(nullptr);
}
