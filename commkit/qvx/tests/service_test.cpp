// The host's service requests: the table against the export table, and
// golden packets through the one request path against the stand-in host.
// Request bytes and replies are written out by hand from the encodings,
// never produced by the table under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commkit/exports.h"
#include "commkit/qvx/qvx_services.h"
#include "commkit/qvx/tests/service_fixture.h"

namespace {

using namespace servicetest;

TEST(ServiceTable, EveryRowParsesAndStandsInTheExportTable) {
  const char* bad = nullptr;
  EXPECT_TRUE(qvx::TableParses(&bad)) << bad;
  std::map<int, std::string> exports;
#define COMMKIT_ROW(ordinal, name, bytes) exports[ordinal] = #name;
  COMMKIT_EXPORTS(COMMKIT_ROW)
#undef COMMKIT_ROW
  std::set<int> seen;
  for (size_t i = 0; i < qvx::kServiceRowCount; ++i) {
    const qvx::ServiceRow& row = qvx::kServiceRows[i];
    EXPECT_TRUE(seen.insert(row.ordinal).second) << "twice: " << row.ordinal;
    EXPECT_EQ(exports[row.ordinal], row.name) << row.ordinal;
    if (row.form == qvx::Form::kFree && !row.layout) {
      const qvx::ServiceRow* owner = qvx::FindServiceRow(row.frees);
      ASSERT_NE(owner, nullptr) << row.name;
      EXPECT_NE(owner->layout, nullptr) << row.name;
    }
  }
}

TEST(ServiceTable, RecordSizesOfTheHostsLayouts) {
  // Sizes as the client's i686 build sees them (4-byte pointers), and the
  // same layouts with this build's pointers.
  struct Case {
    uint16_t ordinal;
    size_t fixed, pointers;  // bytes = fixed + pointers * pointer size
    size_t i686;
  } cases[] = {
      {241, 16, 7, 44},  // sign-on
      {350, 18, 3, 30},  // class 6 function 33
      {368, 10, 2, 18},  // class 6 function 53
      {272, 12, 1, 16},  // class 2 function 38
      {420, 3, 2, 11},   // class 8 function 33
      {264, 25, 6, 49},  // message header: its arrays' counts in a byte
      {277, 2, 2, 10},   // further recipients: {count, array, count, array}
      {1011, 9, 0, 9},   // function 45: 9 + 3 (K - 1) bytes, room for one entry
      // Sizes that differ from the host's documented ones (ARCHITECTURE.md
      // holds the table).
      {260, 30, 0, 30},   // mailbox information, documented as 32
      {290, 48, 4, 64},   // class 3 function 33, documented as 68
      {1090, 26, 0, 26},  // class 3 function 100, documented as 120
      {301, 36, 5, 56},   // the list of function 42, documented as 54
      {399, 3, 5, 23},    // selected class function 242, documented as 26
      {1022, 17, 4, 33},  // the selected class's record B, documented as 26
      {872, 17, 0, 17},   // class 10's value, documented as 9
      {316, 49, 3, 61},   // class 3 function 52, its entries' bytes after it
      {386, 29, 0, 29},   // the typed record's bytes, room for 29
      {853, 3, 0, 3},     // class 10 function 41, its record's bytes after it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.fixed + 4 * c.pointers, c.i686) << c.ordinal;
    EXPECT_EQ(qvx::LayoutSize(qvx::FindServiceRow(c.ordinal)->layout), c.fixed + P * c.pointers) << c.ordinal;
  }
}

TEST_F(Service, GoldenRequestsAndTheirRecords) {
  // 10:30 on 11 December 2026: first word 0x53c0, date word 0x718b.
  Start(
      "on 3 40 send * 42 w:1 l:2 l:3 l:4 l:5 s:300 7 x:c0538b71 \"a\" \"b\" \"c\" \"d\" \"e\" l:8 l:9 10\n"
      "on 1 34 send * 35 0x81 9 \"x\" \"y\" 3\n"
      "on 1 44 send * 35 0\n"
      "on 3 57 ack\n"
      "on 6 52 send * 53 w:4 \"name\" 5 x:8b71 6 7 2 0xaa 0xbb\n"
      "on 2 35 send * 36 w:0x0095 \"subj\" \"\" 1 \"n\" \"a@b\" 0\n"
      "on 3 62 send * 63 \"reply\"\n"
      "on 2 33 send * 34 0x05 w:1 w:12 \"A\" \"B\" \"C\" l:77\n");

  void* list = QvxC3F40(s, 0x01020304, 0x0506);
  ASSERT_NE(list, nullptr) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("3 40 040302010605"));
  EXPECT_EQ(At<uint16_t>(list, 0), 1);
  EXPECT_EQ(At<uint32_t>(list, 14), 5u);
  EXPECT_EQ(At<uint16_t>(list, 18), 300);
  EXPECT_EQ(At<uint8_t>(list, 20), 7);
  const uint8_t dt[6] = {0, 30, 10, 11, 12, 56};
  EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(list) + 21, dt, 6), 0);
  EXPECT_EQ(Str(list, 27), "a");
  EXPECT_EQ(Str(list, 27 + 4 * P), "e");
  EXPECT_EQ(At<uint32_t>(list, 27 + 5 * P + 4), 9u);
  EXPECT_EQ(At<uint8_t>(list, 27 + 5 * P + 8), 10);
  QvxC3ListFree42(list);

  // Two-mode: the full request, the continuation, and a mode that sends nothing.
  void* entries = QvxC1F34(s, 0, 5, "ab");
  ASSERT_NE(entries, nullptr);
  EXPECT_TRUE(HostHeard("1 34 05616200"));
  EXPECT_EQ(At<uint8_t>(entries, 0), 1);  // the count byte's flag
  ASSERT_EQ(At<uint16_t>(entries, 1), 1);
  const void* entry = At<const void*>(entries, 3);
  EXPECT_EQ(At<uint8_t>(entry, 0), 9);
  EXPECT_EQ(Str(entry, 1), "x");
  EXPECT_EQ(Str(entry, 1 + P), "y");
  EXPECT_EQ(At<uint8_t>(entry, 1 + 2 * P), 3);
  QvxC1F34Free(entries);
  entries = QvxC1F34(s, 1, 5, "ab");
  EXPECT_TRUE(HostHeard("1 44 05"));
  EXPECT_EQ(At<uint16_t>(entries, 1), 0);
  QvxC1F34Free(entries);
  size_t heard = host->log.size();
  EXPECT_EQ(QvxC1F34(s, 2, 5, "ab"), nullptr);
  Settle();
  EXPECT_EQ(host->log.size(), heard);

  EXPECT_EQ(QvxC3F57(s, 7), 1);
  EXPECT_TRUE(HostHeard("3 57 07000000"));

  // A counted list of bytes inside the record.
  void* c6 = QvxC6F52(s, 0x0102);
  ASSERT_NE(c6, nullptr);
  EXPECT_TRUE(HostHeard("6 52 0201"));
  EXPECT_EQ(Str(c6, 2), "name");
  const uint8_t date[3] = {11, 12, 56};
  EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(c6) + 3 + P, date, 3), 0);
  ASSERT_EQ(At<uint16_t>(c6, 8 + P), 2);
  const uint8_t* bytes = At<const uint8_t*>(c6, 10 + P);
  EXPECT_EQ(bytes[0], 0xaa);
  EXPECT_EQ(bytes[1], 0xbb);
  QvxC6F52Free(c6);

  // Flags choose the header's fields: 0x95 = 1, 4, 16, 128.
  void* header = QvxC2F35(s, 12, 1012);
  ASSERT_NE(header, nullptr) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("2 35 0c00f403"));
  EXPECT_EQ(Str(header, 2), "subj");
  EXPECT_EQ(At<uint8_t>(header, 2 + P), 0);  // no first date-time
  EXPECT_EQ(Str(header, 8 + P), "(none)");   // the flag-4 string: empty
  QvxC2F35Free(header);
  EXPECT_EQ(LiveBlocks(), 0);

  char* text = QvxC3F62(s, "q");
  EXPECT_STREQ(text, "reply");
  BpSys().memFree(text);

  // A pair whose string is missing goes as an empty string.
  QvxServicePair pairs[2] = {{1, "k"}, {2, nullptr}};
  void* messages = QvxC2F33(s, 3, 0x0102, 27, 2, pairs);
  ASSERT_NE(messages, nullptr) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("2 33 0302011b02016b000200"));
  EXPECT_EQ(At<uint8_t>(messages, 0), 5);
  // The entries are linked through their first field.
  const void* message = At<const void*>(messages, 3);
  EXPECT_EQ(At<const void*>(message, 0), nullptr);
  EXPECT_EQ(g_blockSizes.at(message), 21 + 4 * P);  // 37 bytes in a 32-bit client
  EXPECT_EQ(At<uint8_t>(message, P), 5);            // the list's flags on every entry
  EXPECT_EQ(At<uint16_t>(message, P + 1), 12);
  EXPECT_EQ(Str(message, 3 + 3 * P), "C");
  EXPECT_EQ(At<uint32_t>(message, 3 + 4 * P + 6), 77u);
  QvxC2F33Free(messages);
  EXPECT_EQ(LiveBlocks(), 0);
}

TEST_F(Service, SixBitStringsInARequest) {
  Start("on 3 46 ack", false);
  EXPECT_EQ(QvxC3F46(s, "ab"), 1);
  // a and b: codes 33 and 34 and the end code, three codes in three bytes.
  EXPECT_TRUE(HostHeard("3 46 a10800"));
}

TEST_F(Service, SelectedClassSendsIdsAndQuadruplesByItsVersion) {
  Start(
      "on 20 230 fail 1 \"no\"\n"
      "on 20 230 fail 1 \"no\"\n"
      "on 20 230 send * 229 1 2\n"
      "on 20 216 ack\n"
      "on 21 230 send * 229 w:1 w:2 w:3 w:4 w:5 w:6 l:7 l:8 l:9 l:10\n"
      "on 21 226 ack\n");
  QvxSelSetClass(s, 20);
  void* accepted = QvxSelF230(s, 3, 9, "v");
  ASSERT_NE(accepted, nullptr) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("20 230 0309760000"));
  EXPECT_TRUE(HostHeard("20 230 0209760000"));
  EXPECT_TRUE(HostHeard("20 230 0109760000"));
  EXPECT_EQ(s->classVersion, 1);
  EXPECT_EQ(At<uint8_t>(accepted, 1), 2);
  QvxSelF230Free(accepted);
  const uint8_t id[8] = {1, 0, 2, 0, 3, 0, 4, 5};
  EXPECT_EQ(QvxSelF216(s, id), 1);
  EXPECT_TRUE(HostHeard("20 216 05"));
  // The continuation of 239 needs version 2.
  EXPECT_EQ(QvxSelF239(s, 1, 0, 0, nullptr, nullptr, id), nullptr);

  QvxSelSetClass(s, 21);
  EXPECT_EQ(s->classVersion, 0);
  accepted = QvxSelF230(s, 2, 0, nullptr);
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(At<uint16_t>(accepted, 4 + 6), 6);  // the quadruple's fourth word
  QvxSelF230Free(accepted);
  const uint16_t q[4] = {0x10, 0x20, 0x30, 0x40};
  EXPECT_EQ(QvxSelF226(s, id, q), 1);
  EXPECT_TRUE(
      HostHeard("21 226 0100020003000405"
                "1000200030004000"));
  BpSys().memFree(s->failureText);  // the last refusal's text, kept for QvxErrorText
  s->failureText = nullptr;
  EXPECT_EQ(LiveBlocks(), 0);
}

// Which fields each mode of function 241 sends is not known: modes 0 to 2
// send them all, the blank form an empty first id; another mode sends nothing.
TEST_F(Service, Function241SendsEveryFieldInItsModesAndNothingInAnother) {
  Start("on 20 241 none\n");
  QvxSelSetClass(s, 20);
  s->classVersion = 2;
  const uint8_t id1[8] = {1, 0, 2, 0, 3, 0, 4, 5}, id2[8] = {6, 0, 7, 0, 8, 0, 9, 10};
  auto heard = [&](const char* first) {
    return "20 241 010261000304" + std::string(first) + "050607086200060007000800090a0963000a6400";
  };
  using Mode =
      int(BP_CALL*)(QvxSession*, uint8_t, uint8_t, const char*, uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t,
                    uint8_t, uint8_t, const char*, const uint8_t*, uint8_t, const char*, uint8_t, const char*);
  for (Mode mode : {QvxSelF241Mode0, QvxSelF241Mode1, QvxSelF241Mode2}) {
    size_t before = host->log.size();
    EXPECT_EQ(mode(s, 1, 2, "a", 3, 4, id1, 5, 6, 7, 8, "b", id2, 9, "c", 10, "d"), 1);
    Settle();
    ASSERT_EQ(host->log.size(), before + 1);
    EXPECT_EQ(host->log.back(), heard("0100020003000405"));
  }
  EXPECT_EQ(QvxSelF241Mode2Blank(s, 1, 2, "a", 3, 4, 5, 6, 7, 8, "b", id2, 9, "c", 10, "d"), 1);
  Settle();
  EXPECT_EQ(host->log.back(), heard("0000000000000000"));
  size_t before = host->log.size();
  for (int mode : {-1, 3})
    EXPECT_EQ(QvxSelF241(s, mode, 1, 2, "a", 3, 4, id1, 5, 6, 7, 8, "b", id2, 9, "c", 10, "d"), 0) << mode;
  Settle();
  EXPECT_EQ(host->log.size(), before);
  EXPECT_EQ(LiveBlocks(), 0);
}

// Records the host does not lay out are read against the reply's length.
TEST_F(Service, UnlaidRecordsAreBoundedByTheReply) {
  Start("on 3 51 send * 52 1 2 3 x:0102\n");
  EXPECT_EQ(QvxC3F51(s, 0, 1, 2, 3, 4, 5, 6, 7, "ab"), nullptr);  // 2 of the block's 32 bytes
  EXPECT_EQ(QvxGetError(s), kQvxErrUnderflow);
  DropErrorText();
  Settle();
  size_t heard = host->log.size();
  EXPECT_EQ(QvxC3F51(s, 2, 1, 2, 3, 4, 5, 6, 7, "ab"), nullptr);  // no such mode: nothing sent
  Settle();
  EXPECT_EQ(host->log.size(), heard);
  // The selected class's typed record: fewer than 26 bytes left is none.
  const uint8_t packet[25] = {1};
  std::memcpy(s->receive, packet, sizeof packet);
  s->receivedLength = sizeof packet;
  qvx::BeginRead(s->reader, s->receive, s->receivedLength);
  s->error = 0;
  EXPECT_EQ(QvxSelRead(s), nullptr);
  EXPECT_EQ(QvxGetError(s), kQvxErrUnderflow);
  EXPECT_EQ(s->reader.position, 0);
  EXPECT_EQ(LiveBlocks(), 0);
}

TEST_F(Service, VersionRefusedDownToOneGivesNone) {
  Start("on 20 230 fail 1 \"no\"");
  QvxSelSetClass(s, 20);
  EXPECT_EQ(QvxSelF230(s, 2, 0, nullptr), nullptr);
  EXPECT_TRUE(HostHeard("20 230 02000000"));
  EXPECT_TRUE(HostHeard("20 230 01000000"));
  EXPECT_EQ(QvxGetError(s), kQvxErrFailure);
}

TEST_F(Service, SignOnSetsThePrefixAndShiftsTheHostsTime) {
  // Flags 0x1040: S4 and S5, and the host's offset (-60 minutes).
  Start("on 1 32 send * 33 w:0x1040 x:c0538b71 \"one\" \"AB\" \"three\" s:5 \"four\" \"five\" 1 w:60");
  g_qvxHooks.utcOffsetMinutes = [] { return 60L; };
  void* record = QvxC1F32(s, 0x0001, "me");
  g_qvxHooks = kDefaultQvxHooks;
  ASSERT_NE(record, nullptr) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("1 32 01106d6500"));  // bit 12 always set
  char* prefix = QvxGetPrefix(s);
  EXPECT_STREQ(prefix, "AB:");
  BpSys().memFree(prefix);
  EXPECT_EQ(s->hostOffset, -60);
  EXPECT_EQ(s->localOffset, 60);
  // 10:30 moved by two hours.
  EXPECT_EQ(At<uint8_t>(record, 2 + 1), 30);
  EXPECT_EQ(At<uint8_t>(record, 2 + 2), 12);
  EXPECT_EQ(Str(record, 10 + 4 * P), "five");
  EXPECT_EQ(At<int16_t>(record, 14 + 7 * P), -60);
  QvxC1F32Free(record);
  EXPECT_EQ(LiveBlocks(), 0);
}

TEST_F(Service, DataFormAndClientAborts) {
  Start("on 1 47 send * 4 47 x:010203");
  uint16_t length = 0;
  uint8_t* block = QvxC1F47(s, "f", 1, 2, &length);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(HostHeard("1 47 66000100020000"));
  EXPECT_EQ(length, 3);
  EXPECT_EQ(block[2], 3);
  BpSys().memFree(block);

  // Aborted after its reply: the block is freed and function 5 names 47.
  int polls = 0;
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 1280 && ++polls == 2) *reinterpret_cast<int32_t*>(lParam) = 1;
    return 0;
  };
  EXPECT_EQ(QvxC1F47(s, "f", 1, 2, &length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(HostHeard("1 5 2f"));
  EXPECT_EQ(LiveBlocks(), 0);

  // Aborted before the request: nothing is sent.
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 1280) *reinterpret_cast<int32_t*>(lParam) = 1;
    return 0;
  };
  size_t heard = host->log.size();
  EXPECT_EQ(QvxC3F57(s, 1), 0);
  Settle();
  EXPECT_EQ(host->log.size(), heard);
}

TEST_F(Service, FaultyRepliesGiveNoneAndLeaveNoBlock) {
  struct Case {
    const char* reply;
    uint16_t error;
  } cases[] = {
      {"send * 42 w:1 l:2", kQvxErrUnderflow},                    // runs short
      {"send * 42 w:1 l:2 l:3 l:4 l:5 s:6 7", kQvxErrUnderflow},  // short in the date-time
      {"fail 3 \"gone\"", kQvxErrFailure},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    Start(std::string("on 3 40 ") + c.reply);
    EXPECT_EQ(QvxC3F40(s, 1, 2), nullptr) << c.reply;
    EXPECT_EQ(QvxGetError(s), c.error) << c.reply;
    DropErrorText();
    EXPECT_EQ(LiveBlocks(), 0) << c.reply;
  }
  // A count beyond the bytes left is refused before anything is allocated
  // for its entries.
  TearDown();
  SetUp();
  Start("on 3 34 send * 35 200 1 2 \"a\"\non 3 36 send * 37 2 1 x:8b71 \"a\" 2 x:8b71 \"b\"");
  int before = LiveBlocks();
  EXPECT_EQ(QvxC3F34(s), nullptr);
  EXPECT_EQ(QvxGetError(s), kQvxErrUnderflow);
  EXPECT_EQ(LiveBlocks(), before);
  // Memory running out part-way: 1280, and what was read is freed.
  g_failAfter = 2;
  EXPECT_EQ(QvxC3F36(s), nullptr);
  g_failAfter = -1;
  EXPECT_EQ(QvxGetError(s), kQvxErrMemory);
  EXPECT_EQ(LiveBlocks(), before);
}

}  // namespace

namespace {

TEST_F(Service, StagedRequestsAwaitAndCancelApart) {
  Start(
      "on 3 68 send * 42 w:1 l:2 l:3 l:4 l:5 s:6 7 x:c0538b71 \"a\" \"b\" \"c\" \"d\" \"e\" l:8 l:9 10\n"
      "on 3 5 send * 4 68 \"stopped\"\n"
      "on 6 46 send * 43 1 l:2 x:c0538b71 3 \"x\" l:4 \"y\"\n");
  EXPECT_EQ(QvxC3F68(s, 1, 2, 3, 4), 1);
  EXPECT_TRUE(HostHeard("3 68 010002000304000000"));
  void* list = QvxC3F68Await(s);
  ASSERT_NE(list, nullptr) << QvxGetError(s);
  EXPECT_EQ(Str(list, 27), "a");
  QvxC3ListFree42(list);
  char* text = QvxC3F68Cancel(s);
  EXPECT_TRUE(HostHeard("3 5 44"));
  EXPECT_STREQ(text, "stopped");
  BpSys().memFree(text);

  EXPECT_EQ(QvxC6F46(s, 1, 2, 3, 4), 1);
  void* record = QvxC6F43Await(s);
  ASSERT_NE(record, nullptr) << QvxGetError(s);
  EXPECT_EQ(Str(record, 12), "x");
  EXPECT_EQ(Str(record, 16 + P), "y");
  QvxC6F43Free(record);
  EXPECT_EQ(QvxC3F71Cancel(s), 1);
  EXPECT_TRUE(HostHeard("3 5 47"));
  EXPECT_EQ(LiveBlocks(), 0);
}

}  // namespace

namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST_F(Service, LongTextsGoInPiecesSplitBeforeAPacketsTextReaches508Bytes) {
  constexpr const char* kList =
      "send * 42 w:1 l:2 l:3 l:4 l:5 s:6 7 x:c0538b71 \"a\" \"b\" \"c\" \"d\" \"e\" l:8 l:9 10";
  struct Case {
    size_t length;
    size_t packets;  // the head's and the function-4 packets
    bool big;        // bit 7 of the head's last byte
  } cases[] = {{0, 1, false},   {408, 1, false},   {409, 1, false},  {410, 1, false},
               {818, 2, false}, {4095, 10, false}, {4096, 10, true}, {10000, 25, true}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    std::string script = c.packets == 1 ? std::string("on 3 38 ") + kList + "\n" : "on 3 38 none\n";
    for (size_t i = 1; i < c.packets; ++i)
      script += i + 1 == c.packets ? std::string("on 3 4 ") + kList + "\n" : "on 3 4 none\n";
    Start(script);
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text += char('a' + i % 26);
    void* list = QvxC3F38Run(s, 1, "x", "", "y", 2, text.c_str());
    ASSERT_NE(list, nullptr) << c.length << " " << QvxGetError(s);
    QvxC3ListFree42(list);
    Settle();
    // The packets' texts, in order, make the whole text; none reaches 508.
    std::string head =
        "3 38 01"
        "7800"
        "00"
        "7900" +
        std::string(c.big ? "82" : "02");
    std::string sent;
    size_t pieces = 0;
    for (const auto& entry : host->log) {
      std::string body;
      if (entry.compare(0, head.size(), head) == 0)
        body = entry.substr(head.size());
      else if (entry.compare(0, 6, "3 4 26") == 0)
        body = entry.substr(6);
      else
        continue;
      ++pieces;
      ASSERT_GE(body.size(), 2u);
      EXPECT_EQ(body.substr(body.size() - 2), "00") << c.length;
      body.erase(body.size() - 2);
      EXPECT_LT(body.size() / 2, 508u) << c.length;
      sent += body;
    }
    EXPECT_EQ(sent, Hex(text)) << c.length;
    EXPECT_EQ(pieces, c.packets) << c.length;
    EXPECT_EQ(LiveBlocks(), 0) << c.length;
  }
}

TEST_F(Service, ALongTextInOnePacketIsFollowedByAnEmptyContinuation) {
  Start(
      "on 3 39 none\non 3 4 send * 42 w:1 l:2 l:3 l:4 l:5 s:6 7 x:c0538b71 \"a\" \"b\" \"c\" \"d\" \"e\" l:8 l:9 10\n");
  ASSERT_EQ(QvxC3F39(s, 1, 2, 3), 1);
  std::string text(300, 'q');
  EXPECT_EQ(QvxC3F39Text(s, 0, text.c_str(), 0), reinterpret_cast<void*>(2));
  EXPECT_EQ(QvxC3F39Text(s, 1, text.c_str(), 0), reinterpret_cast<void*>(2));
  void* list = QvxC3F39Text(s, 1, nullptr, 0);
  ASSERT_NE(list, nullptr) << QvxGetError(s);
  QvxC3ListFree42(list);
  EXPECT_TRUE(HostHeard("3 39 010000000200000003" + Hex(text + text) + "00"));
  EXPECT_TRUE(HostHeard("3 4 27"));
  // Cancelled: function 5 naming 39.
  ASSERT_EQ(QvxC3F39(s, 1, 2, 3), 1);
  EXPECT_EQ(QvxC3F39Text(s, 2, nullptr, 0), nullptr);
  EXPECT_TRUE(HostHeard("3 5 27"));
}

}  // namespace

namespace {

TEST_F(Service, Class2Function39AsAcknowledgementTextAndBytes) {
  Start(
      "on 2 39 send * 4 39\n"
      "on 2 39 send * 4 39 \"body\"\n"
      "on 2 39 send * 4 39 x:0a0b0c\n"
      "on 2 39 fail 2 \"gone\"\n");
  EXPECT_EQ(QvxC2F39(s, 1, 2, 3, 4), 1);
  EXPECT_TRUE(
      HostHeard("2 39 010002030000"
                "0400"));
  char* text = QvxC2F39Text(s, 1, 2, 3, 4);
  EXPECT_STREQ(text, "body");
  BpSys().memFree(text);
  std::vector<uint8_t> buffer(4096, 0xee);
  EXPECT_EQ(QvxC2F39Bytes(s, 1, 2, 3, 4, buffer.data()), 3);
  EXPECT_EQ(buffer[2], 0x0c);
  EXPECT_EQ(buffer[3], 0xee);
  EXPECT_EQ(QvxC2F39Bytes(s, 1, 2, 3, 4, buffer.data()), -1);
  EXPECT_EQ(QvxGetError(s), kQvxErrFailure);
}

}  // namespace

namespace {

TEST_F(Service, CountedRepliesOfClass3AndClass6) {
  constexpr const char* kDateTime = "x:c0538b71";  // 10:30 on 11 December 2026
  Start(std::string("on 3 88 send * 89 s:1 l:5 9 ") + kDateTime + " " + kDateTime +
        "\n"
        "on 3 86 send * 84 s:0\n"
        "on 3 76 send * 104 s:1 \"x\" 2 \"y\"\n"
        "on 3 133 send * 134 w:1 2 \"a\" \"b\" 3 l:4 \"c\" " +
        kDateTime + " l:5 \"d\" \"e\" 6 \"f\" " + kDateTime + " \"g\" \"h\" " + kDateTime + " " + kDateTime +
        "\n"
        "on 6 39 none\n"
        "on 6 40 send * 41 1 2 w:3 1 4 w:5 1 l:6 " +
        kDateTime + " 7 \"r\" l:8 \"q\"\n");

  void* r = QvxC3F88(s, 7, 300, 0x01020304);
  ASSERT_NE(r, nullptr) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("3 88 07ac0204030201"));
  ASSERT_EQ(At<uint16_t>(r, 0), 1);
  const void* entry = At<const void*>(r, 2);
  EXPECT_EQ(At<uint32_t>(entry, 0), 5u);
  EXPECT_EQ(At<uint8_t>(entry, 4), 9);
  EXPECT_EQ(At<uint8_t>(entry, 11 + 4), 12);  // the second date-time's month
  BpSys().memFree(const_cast<void*>(entry));
  BpSys().memFree(r);

  r = QvxC3F86(s, 1, 2, 3, "a", "b");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(HostHeard("3 86 0102000000036100" "6200"));
  EXPECT_EQ(At<uint16_t>(r, 0), 0);
  BpSys().memFree(r);

  r = QvxC3F76(s, 1, "a", 2, "b", 3, 4, 5, 6, 7, 8, 9, "c");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(HostHeard("3 76 01006100020062000300" "040000050000060000070000080000090000" "6300"));
  entry = At<const void*>(r, 2);
  EXPECT_EQ(Str(entry, 0), "x");
  EXPECT_EQ(At<uint8_t>(entry, P), 2);
  EXPECT_EQ(Str(entry, P + 1), "y");
  BpSys().memFree(At<char*>(entry, 0));
  BpSys().memFree(At<char*>(entry, P + 1));
  BpSys().memFree(const_cast<void*>(entry));
  BpSys().memFree(r);

  // One function-132 record after a word and a byte.
  r = QvxC3F133(s, 5, 6);
  ASSERT_NE(r, nullptr) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("3 133 050000000600"));
  EXPECT_EQ(At<uint16_t>(r, 0), 1);
  EXPECT_EQ(Str(r, 3), "a");
  EXPECT_EQ(At<uint32_t>(r, 4 + 2 * P), 4u);
  EXPECT_EQ(Str(r, 8 + 2 * P), "c");
  EXPECT_EQ(Str(r, 25 + 7 * P), "h");  // the last string, before the two date-times
  for (size_t at : {size_t(3), 3 + P, 8 + 2 * P, 18 + 3 * P, 18 + 4 * P, 19 + 5 * P, 25 + 6 * P, 25 + 7 * P})
    BpSys().memFree(At<char*>(r, at));
  BpSys().memFree(r);

  // Function 39, then function 40 with its byte; the reply 41 answers both.
  void* c6 = QvxC6F39(s, 1, 2, 3, 4, 5, 6, 7, 0x380c0b, 0x380c0b, "a", "b", 9);
  ASSERT_NE(c6, nullptr) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("6 39 01000203000000040506078b718b7161006200"));
  EXPECT_TRUE(HostHeard("6 40 09"));
  EXPECT_EQ(At<uint16_t>(c6, 2), 3);
  ASSERT_EQ(At<uint16_t>(c6, 4), 1);
  entry = At<const void*>(c6, 6);
  EXPECT_EQ(At<uint16_t>(entry, 1), 5);
  const void* inner = At<const void*>(entry, 5);
  EXPECT_EQ(At<uint32_t>(inner, 0), 6u);
  EXPECT_EQ(Str(inner, 11), "r");
  EXPECT_EQ(Str(inner, 15 + P), "q");
  QvxC6F41Free(c6);
  EXPECT_EQ(LiveBlocks(), 0);
}

TEST_F(Service, RequestsInSeveralPacketsAndTheirAborts) {
  Start(
      "on 3 78 none\n"
      "on 3 4 send * 1 78\n"
      "on 3 4 send * 19 3\n"
      "on 3 140 ack\n"
      "on 10 53 ack\n"
      "on 10 4 none\n");
  // Function 78, then its text in function 4; the acknowledgement names 78.
  EXPECT_EQ(QvxC3F78(s, 1, 2, 3, "t"), 1) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("3 78 010203"));
  EXPECT_TRUE(HostHeard("3 4 4e7400"));

  // Function 140 begun, not sent; its strings complete and send it.
  size_t heard = host->log.size();
  EXPECT_EQ(QvxC3F140(s, 1, 2, 3, 4, "a", "b", "c"), 1);
  Settle();
  EXPECT_EQ(host->log.size(), heard);
  EXPECT_EQ(QvxC3F140Next(s, "x", "y", "z"), 1) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("3 140 0102000000030461006200630078007900" "7a00"));
  // Sent, the request is closed: a further call has nothing to complete.
  heard = host->log.size();
  EXPECT_EQ(QvxC3F140Next(s, "x", "y", "z"), 0);
  EXPECT_EQ(QvxGetError(s), kQvxErrUnexpected);
  Settle();
  EXPECT_EQ(host->log.size(), heard);
  s->error = 0;
  // The continuation of 140 polls the link: the host's notice that answers
  // it reaches the client before the call returns.
  int notices = client.Count(1294);
  EXPECT_EQ(QvxC3F140More(s, "m", 5), 1);
  EXPECT_TRUE(HostHeard("3 4 8c6d0005"));
  EXPECT_EQ(client.Count(1294), notices + 1);

  // Acknowledged, then the text in function 4 naming 53.
  EXPECT_EQ(QvxC10F53(s, 1, 2, "z"), 1) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("10 53 0102000000"));
  EXPECT_TRUE(HostHeard("10 4 357a00"));

  // A client abort after the continuation sends function 5 naming 51.
  int polls = 0;
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 1280 && ++polls == 2) *reinterpret_cast<int32_t*>(lParam) = 1;
    return 0;
  };
  EXPECT_EQ(QvxC10F51More(s, "m", 2), 0);
  EXPECT_TRUE(HostHeard("10 4 336d0002"));
  EXPECT_TRUE(HostHeard("10 5 33"));
  EXPECT_EQ(QvxGetError(s), kQvxErrAbort);
  EXPECT_EQ(LiveBlocks(), 0);
}

TEST_F(Service, ARecordAbortedAfterItsReplyIsFreedAndFunction5Sent) {
  constexpr const char* kList = "w:1 l:2 l:3 l:4 l:5 s:6 7 x:c0538b71 \"a\" \"b\" \"c\" \"d\" \"e\" l:8 l:9 10";
  Start(std::string("on 3 69 send * 70 w:4 s:1 ") + kList + " x:c0538b71 l:9\n");
  void* r = QvxC3F69(s, 1, 2, 3, 4, 5);
  ASSERT_NE(r, nullptr) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("3 69 010000000203000405" "00"));
  ASSERT_EQ(At<uint16_t>(r, 2), 1);
  EXPECT_EQ(Str(At<const void*>(r, 4), 27), "a");
  EXPECT_EQ(At<uint32_t>(r, 4 + P + 6), 9u);
  QvxC3F69Free(r);
  EXPECT_EQ(LiveBlocks(), 0);

  int polls = 0;
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 1280 && ++polls == 2) *reinterpret_cast<int32_t*>(lParam) = 1;
    return 0;
  };
  EXPECT_EQ(QvxC3F69(s, 1, 2, 3, 4, 5), nullptr);
  EXPECT_TRUE(HostHeard("3 5 45"));
  EXPECT_EQ(LiveBlocks(), 0);
}

TEST_F(Service, StagedClass10AndItsData) {
  Start(
      "on 10 38 send * 39 7 1 8 \"e\"\n"
      "on 10 48 send * 4 48 x:aabb\n");
  EXPECT_EQ(QvxC10F38(s, 1, 2, 3, "a", 4, 5, 6), 1);
  EXPECT_TRUE(HostHeard("10 38 010203610004050" "6"));
  void* r = QvxC10F38Await(s);
  ASSERT_NE(r, nullptr) << QvxGetError(s);
  EXPECT_EQ(At<uint8_t>(r, 0), 7);
  ASSERT_EQ(At<uint16_t>(r, 1), 1);
  EXPECT_EQ(Str(At<const void*>(r, 3), 1), "e");
  QvxC10F38Free(r);
  uint16_t length = 0;
  uint8_t* block = QvxC10F48(s, 1, 2, &length);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(HostHeard("10 48 0100020000"));
  EXPECT_EQ(length, 2);
  EXPECT_EQ(block[1], 0xbb);
  BpSys().memFree(block);
  EXPECT_EQ(LiveBlocks(), 0);
}

TEST_F(Service, SelectedClassAcknowledgedThenItsId) {
  Start("on 20 209 ack; send * 201 9\n");
  QvxSelSetClass(s, 20);
  void* id = QvxSelF209(s, "a", 2, 3, 4, "b");
  ASSERT_NE(id, nullptr) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("20 209 6100020003046200"));
  EXPECT_EQ(At<uint8_t>(id, 7), 9);  // version 0: the last byte alone
  BpSys().memFree(id);
  EXPECT_EQ(LiveBlocks(), 0);
}

TEST_F(Service, Class2TextPiecesAndDataByMode) {
  Start(
      "on 2 41 ack\n"
      "on 2 4 none\n"
      "on 2 49 send * 4 49 \"text\"; send * 4 49 x:0102\n"
      "on 3 62 send * 63 \"note\"\n");
  EXPECT_EQ(QvxC2F41(s, 0, 1, "a", "b", "t", nullptr, 0), 1) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("2 41 0161006200"));
  EXPECT_TRUE(HostHeard("2 4 297400"));
  const uint8_t raw[2] = {1, 2};
  EXPECT_EQ(QvxC2F41(s, 1, 0, nullptr, nullptr, nullptr, raw, 2), 1);
  EXPECT_TRUE(HostHeard("2 4 290102"));
  EXPECT_EQ(QvxC2F41(s, 2, 0, nullptr, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_TRUE(HostHeard("2 5 29"));
  size_t heard = host->log.size();
  EXPECT_EQ(QvxC2F41(s, 3, 0, nullptr, nullptr, "t", nullptr, 0), 0);
  Settle();
  EXPECT_EQ(host->log.size(), heard);
  // Raw bytes that do not fit one packet are refused, not cut short and
  // reported as sent.
  std::vector<uint8_t> big(5000, 7);
  EXPECT_EQ(QvxC2F41(s, 1, 0, nullptr, nullptr, nullptr, big.data(), uint16_t(big.size())), 0);
  EXPECT_EQ(QvxGetError(s), 1286);
  Settle();
  EXPECT_EQ(host->log.size(), heard);
  s->error = 0;

  // Reason 4 brings text; reason 1 raw bytes, collected by mode 1.
  uint16_t length = 0;
  uint8_t* block = QvxC2F49(s, 0, 1, 2, 3, 4, &length);
  ASSERT_NE(block, nullptr) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("2 49 010002030004"));
  EXPECT_EQ(length, 4);
  EXPECT_STREQ(reinterpret_cast<char*>(block), "text");
  BpSys().memFree(block);
  block = QvxC2F49(s, 1, 0, 0, 0, 1, &length);
  ASSERT_NE(block, nullptr) << QvxGetError(s);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(block[1], 2);
  BpSys().memFree(block);
  EXPECT_EQ(QvxC2F49(s, 2, 0, 0, 0, 0, &length), nullptr);
  EXPECT_TRUE(HostHeard("2 5 31"));

  // The class-3 notice text goes to the client three times.
  std::vector<std::string> notices;
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code >= 1291 && code <= 1293)
      notices.push_back(std::to_string(code) + " " + reinterpret_cast<const char*>(lParam));
    return 0;
  };
  QvxBeginRequest(s, 3, 62);
  ASSERT_TRUE(QvxSendRequest(s));
  ASSERT_TRUE(QvxAwaitReply(s, 3, 62, 63));
  QvxC3Notice(s);
  EXPECT_EQ(notices, (std::vector<std::string>{"1291 note", "1292 note", "1293 note"}));
  EXPECT_EQ(QvxC3F137Again(s, 1, 2, 3, 4), 1);
  EXPECT_TRUE(HostHeard("3 137 0100000003030004000000"));
  EXPECT_EQ(LiveBlocks(), 0);
}

}  // namespace

namespace {

TEST_F(Service, NavigationResultsByThePacketThatAnswers) {
  Start(
      "on 1 36 send * 9 0 \"kept\" 7\n"
      "on 1 37 send * 9 1 \"mine\"\n"
      "on 1 37 ack\n"
      "on 1 37 send * 39 3 \"AB:page\" x:050000 s:2 \"t1\" \"t2\" s:9 w:0x0104 \"t3\" 2 0xaa 0xbb 7 1 0x4a \"i1\" "
      "\"i1b\" 2 0x02 \"i2\" 1 \"k\" \"v\" x:0000000000\n"
      "on 1 37 send * 40 \"CD:n\" x:010000 0x84 w:3 \"e4\" w:0x0100 \"g\"\n"
      "on 1 37 send * 45 \"a\" 1 \"b\" \"c\" \"d\"\n"
      "on 1 37 send * 46 \"a\" x:010000 \"b\" 1 2 x:020000 \"c\"\n"
      "on 1 37 send * 11\n"
      "on 1 37 send * 57 \"a\" w:2 \"x\" \"y\"\n"
      "on 1 37 fail 1 \"no\"\n"
      "on 1 37 send 2 40 \"x\" x:010000 0 w:0\n"
      "on 1 37 send * 39 0 \"p\" x:000000 s:100 s:1 w:0 0 1\n"
      "on 1 38 send * 45 \"z\" 1 \"b\" \"c\" \"d\"\n");
  QvxNavigation* nav = QvxC1New99();
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(QvxC1F36(s, "n", nav), kQvxNavFunction9);
  EXPECT_TRUE(HostHeard("1 36 6e00"));
  char* kept = QvxGetClass1Text(s);
  EXPECT_STREQ(kept, "kept");
  BpSys().memFree(kept);
  EXPECT_EQ(QvxGetClass1Byte(s), 7);

  EXPECT_EQ(QvxC1F37(s, "t", 300, nav), kQvxNavFunction9);
  EXPECT_TRUE(HostHeard("1 37 7400ac02"));
  EXPECT_STREQ(nav->text, "mine");
  EXPECT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavAck);
  EXPECT_EQ(Val(nav->text), nullptr);  // the previous answer's parts are freed

  ASSERT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavPage) << QvxGetError(s);
  const QvxNavPage* page = nav->page;
  EXPECT_STREQ(page->name, "AB:page");
  EXPECT_EQ(Val(page->value), 5u);
  EXPECT_EQ(Val(page->count), 2);
  EXPECT_STREQ(page->text2, "t2");
  EXPECT_EQ(Val(page->number), 9);
  EXPECT_STREQ(page->text3, "t3");
  ASSERT_EQ(page->byteCount, 2);
  EXPECT_EQ(page->bytes[1], 0xbb);
  EXPECT_EQ(page->byte, 7);
  EXPECT_EQ(page->items[0].kind, 2);
  EXPECT_EQ(page->items[0].flags, 9);
  EXPECT_STREQ(page->items[0].text2, "i1b");
  EXPECT_EQ(Val(page->items[1].text2), nullptr);
  EXPECT_STREQ(page->items[1].text, "i2");
  ASSERT_NE(Val(page->attributes4), nullptr);
  EXPECT_EQ(Val(page->attributes8), nullptr);
  // The client's layouts (P is 4 there): a 99-byte navigation record; the
  // page one block of a 50-byte head and 32 bytes per item.
  EXPECT_EQ(g_blockSizes.at(nav), 67 + 8 * P);
  EXPECT_EQ(g_blockSizes.at(page), 18 + 8 * P + 2 * 32);
  EXPECT_EQ(At<uint16_t>(page, 1 + P + 4), 2);  // N
  EXPECT_EQ(At<uint16_t>(page, 7 + 4 * P), 9);  // the short number
  EXPECT_EQ(At<uint8_t>(page, 16 + 5 * P), 2);  // the count of bytes
  EXPECT_EQ(At<uint8_t>(page, 18 + 8 * P + 32 + 1), page->items[1].kind);
  EXPECT_EQ(Str(page, 18 + 8 * P + 32 + 3), "i2");
  char* prefix = QvxGetPrefix(s);
  EXPECT_STREQ(prefix, "AB:");
  BpSys().memFree(prefix);

  ASSERT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavFunction40) << QvxGetError(s);
  EXPECT_EQ(Str(nav->record, 0), "CD:n");
  EXPECT_EQ(At<uint8_t>(nav->record, P + 4), 0x84);
  EXPECT_EQ(Str(nav->record, P + 7), "e4");
  EXPECT_EQ(At<uint16_t>(nav->record, 7 + 4 * P), 0x100);
  EXPECT_EQ(Str(nav->record, 9 + 4 * P + 15), "g");
  EXPECT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavFunction45);
  EXPECT_EQ(Str(nav->record, P + 1), "b");
  EXPECT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavFunction46);
  EXPECT_EQ(At<uint32_t>(nav->record, 2 * P + 6), 2u);
  EXPECT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavFunction11);
  EXPECT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavFunction57);
  ASSERT_EQ(At<uint16_t>(nav->record, P), 2);
  EXPECT_EQ(Str(At<const void*>(nav->record, P + 2), P), "y");

  // None of these: a refusal, function 40 of another class, a page whose
  // item count runs past the packet.
  EXPECT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavNone);
  DropErrorText();
  s->error = 0;
  EXPECT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavNone);
  s->error = 0;
  EXPECT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavNone);
  EXPECT_EQ(QvxGetError(s), kQvxErrUnderflow);
  s->error = 0;

  // The name is qualified with the prefix function 40 set last.
  EXPECT_EQ(QvxC1F38(s, "n", 5, nav), kQvxNavFunction45);
  EXPECT_TRUE(HostHeard("1 38 43443a6e00050000"));

  QvxC1Free39Parts(nav);
  BpSys().memFree(nav);
  // The session's own: the refusal's text and the function-9 text.
  BpSys().memFree(s->failureText);
  BpSys().memFree(s->class1Text);
  s->failureText = s->class1Text = nullptr;
  EXPECT_EQ(LiveBlocks(), 0);
}

// A page with F & 8 carries no items, yet its block has room for one, as
// the client's layout says; with F & 4 two strings and a short number.
TEST_F(Service, NavigationPageWithoutItemsKeepsTheClientsSize) {
  Start("on 1 37 send * 39 12 \"p\" x:010000 s:5 \"a\" s:7 \"b\"\n");
  constexpr size_t P = sizeof(void*);
  QvxNavigation* nav = QvxC1New99();
  ASSERT_NE(nav, nullptr);
  ASSERT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavPage) << QvxGetError(s);
  const QvxNavPage* page = nav->page;
  EXPECT_EQ(g_blockSizes.at(page), 18 + 8 * P + 32);  // 82
  EXPECT_EQ(Val(page->count), 5);
  EXPECT_STREQ(page->text3, "a");
  EXPECT_EQ(Val(page->number), 7);
  EXPECT_STREQ(page->text4, "b");
  EXPECT_EQ(At<const void*>(page, 18 + 8 * P + 3), nullptr);
  QvxC1Free39Parts(nav);
  BpSys().memFree(nav);
  EXPECT_EQ(LiveBlocks(), 0);
}

// A silent host and a client that asks to stop at once while the answer is
// awaited: none, the immediate abort, and nothing of the previous answer.
TEST_F(Service, NavigationStopsAtOnceWhenTheClientAborts) {
  Start("on 1 37 send * 9 1 \"mine\"\n");
  QvxNavigation* nav = QvxC1New99();
  ASSERT_NE(nav, nullptr);
  ASSERT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavFunction9);
  int asked = 0;
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 1281 && ++asked) *reinterpret_cast<int32_t*>(lParam) = 1;
    return 0;
  };
  EXPECT_EQ(QvxC1F36(s, "n", nav), kQvxNavNone);
  EXPECT_EQ(QvxGetError(s), kQvxErrImmediateAbort);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(nav->result, kQvxNavNone);
  EXPECT_EQ(Val(nav->text), nullptr);
  BpSys().memFree(nav);
  EXPECT_EQ(LiveBlocks(), 0);
}

// The host's keep-alives, its function-28 text and its class notice on the
// way to the answer are taken as while awaiting any reply: the navigation
// goes on to the answer; a keep-alive count set to 0 stops it.
TEST_F(Service, NavigationGoesOnPastTheHostsInterimPackets) {
  Start(
      "on 1 37 send * 16; send * 28 3 \"wait\"; send * 29; send * 45 \"a\" 1 \"b\" \"c\" \"d\"\n"
      "on 1 36 send * 16; send * 45 \"z\" 1 \"b\" \"c\" \"d\"\n");
  std::vector<std::string> seen;
  bool stop = false;
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 1285) {
      seen.push_back("1285");
      if (stop) *reinterpret_cast<uint32_t*>(lParam) = 0;
    }
    if (code == 1284) seen.push_back(std::string("1284 ") + *reinterpret_cast<const char* const*>(lParam));
    if (code == 1288) seen.push_back("1288");
    return 0;
  };
  QvxNavigation* nav = QvxC1New99();
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(QvxC1F37(s, "t", 1, nav), kQvxNavFunction45) << QvxGetError(s);
  EXPECT_EQ(seen, (std::vector<std::string>{"1285", "1284 wait", "1288"}));
  stop = true;
  EXPECT_EQ(QvxC1F36(s, "n", nav), kQvxNavNone);
  EXPECT_EQ(QvxGetError(s), kQvxErrImmediateAbort);
  s->error = 0;
  QvxC1Free39Parts(nav);
  BpSys().memFree(nav);
  EXPECT_EQ(LiveBlocks(), 0);
}

}  // namespace

namespace {

TEST_F(Service, Class11MarksEntriesAndStartsTheApplicationByTheClientsAnswers) {
  Start(
      "on 11 99 send * 32 2 w:5 \"a\" w:6 \"b\"; send * 34 \"app\"\n"
      "on 11 98 send * 34 \"x\"; send * 3\n"
      "on 11 97 send * 34 \"y\"\n");
  QvxC11Record record = {s, nullptr};
  intptr_t defined = 0, started = 0;
  std::string offered;
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 2048) {
      auto* notice = reinterpret_cast<QvxC11Notice*>(lParam);
      for (unsigned i = 0; i < notice->count; ++i) offered += notice->entries[i].text;
      notice->entries[1].marked = 1;
      notice->answer = 1;
    }
    if (code == 2049) return defined;
    if (code == 2050) return started;
    return 0;
  };
  auto trigger = [&](uint8_t function) {
    QvxBeginRequest(s, 11, function);
    ASSERT_TRUE(QvxSendRequest(s));
  };
  // The client knows no application: a failure for 34 with code 1, and 1.
  trigger(99);
  EXPECT_EQ(QvxC11Run(&record), 1);
  EXPECT_EQ(offered, "ab");
  EXPECT_TRUE(HostHeard("11 33 010600"));
  EXPECT_TRUE(HostHeardAny("11 2 2201"));
  EXPECT_STREQ(record.name, "app");
  // It cannot start it: code 2, and the loop goes on to the host's end.
  defined = 5;
  started = 2;
  trigger(98);
  EXPECT_EQ(QvxC11Run(&record), 3);
  EXPECT_TRUE(HostHeardAny("11 2 2202"));
  // A result of 3 ends the loop with 7.
  started = 3;
  trigger(97);
  EXPECT_EQ(QvxC11Run(&record), 7);
  BpSys().memFree(record.name);
  EXPECT_EQ(LiveBlocks(), 0);
}

}  // namespace

namespace {

TEST_F(Service, Class2Function40SendsTheFieldsItsFlagsName) {
  Start("on 2 40 send * 45 l:7 s:1 s:0 3\n");
  const QvxServiceRecipient to[1] = {{"n", "a", 0x0102, 4}};
  const QvxServiceAttachment part[1] = {{300, 1, 9}};
  // Flags 0x21: the first date-time, then (no 4) the text with two zero bytes.
  void* reply = QvxC2F40(s, 0x21, "x", "y", 0x0b0c1e00, 0x380c, 0, 0, "t", 2, nullptr, 0, 1, to, 1, part);
  ASSERT_NE(reply, nullptr) << QvxGetError(s);
  // 12:30 on 11 December 2026: first word 0x63c0, date word 0x718b.
  EXPECT_TRUE(
      HostHeard("2 40 210078007900c0638b71"
                "7400020000"
                "01"
                "6e0061000201"
                "04"
                "01"
                "2c0100000109000000"));
  EXPECT_EQ(At<uint32_t>(reply, 0), 7u);
  ASSERT_EQ(At<uint16_t>(reply, 4), 1);
  QvxC2F45Free(reply);
  EXPECT_EQ(LiveBlocks(), 0);
}

}  // namespace

namespace {

// Class 10's readers over a packet put in hand directly, 8-bit strings.
struct Class10 : Service {
  void Load(const std::vector<uint8_t>& bytes) {
    QvxSetStrings8(s, 1);
    std::memcpy(s->receive, bytes.data(), bytes.size());
    s->receivedLength = uint16_t(bytes.size());
    qvx::BeginRead(s->reader, s->receive, s->receivedLength);
    s->error = 0;
  }
};

TEST_F(Class10, Function34RecordsAndTheirCodes) {
  int before = g_blocks;
  uint8_t flags, extra[2];
  QvxC10F34* r = nullptr;
  // A, 24-bit, "x", B, D, E, F: bit 7 without bit 6 is code 4 and no record.
  Load({5, 1, 0, 0, 'x', 0, 0x41, 2, 0xC3, 0x80});
  EXPECT_EQ(QvxC10ReadF34(s, 7, &r, &flags, extra), 4);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(g_blocks, before);

  struct Case {
    const char* what;
    std::vector<uint8_t> value;  // after the entry byte K, T and its string
    uint8_t k;
    int code;
    int texts;     // of a good record
    int bitBytes;  // -1: no bit block
  } cases[] = {
      {"maximum 2, three texts", {2, 3, 'a', 0, 'b', 0, 'c', 0}, 0x06, 7, 0, -1},
      {"maximum 0 allows any count", {0, 3, 'a', 0, 'b', 0, 'c', 0}, 0x06, 0, 3, -1},
      {"a missing text is empty", {0, 1, 0}, 0x06, 0, 1, -1},
      {"9 bits in 2 bytes", {9, 0, 0xff, 0x01}, 0x27, 0, 0, 2},
      {"0 bits, none", {0, 0}, 0x27, 0, 0, 0},
      {"2048 bits are beyond a byte's count", {0x80, 16, 0}, 0x27, 7, 0, -1},
      {"a choice block", {0, 0, 0x42, 9, 8, 'p', 0}, 0x86, 0, 0, -1},
      {"a text list running short", {0, 2, 'a', 0}, 0x06, 7, 0, -1},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> packet = {5, 1, 0, 0, 'x', 0, 0x41, 2, 0xC3, 0xC1, 9, 8, c.k, 0x21, 0x43, 0x05, 'e', 0};
    packet.insert(packet.end(), c.value.begin(), c.value.end());
    Load(packet);
    int code = QvxC10ReadF34(s, 7, &r, &flags, extra);
    EXPECT_EQ(code, c.code) << c.what;
    if (code) {
      EXPECT_EQ(r, nullptr) << c.what;
      EXPECT_EQ(g_blocks, before) << c.what;
      continue;
    }
    ASSERT_NE(r, nullptr) << c.what;
    EXPECT_EQ(extra[0], 9);
    EXPECT_EQ(extra[1], 8);
    EXPECT_EQ(r->value32, 7);
    EXPECT_EQ(r->first, 5);
    EXPECT_EQ(r->b6, 1);
    EXPECT_EQ(r->b63, 1);
    EXPECT_EQ(Val(r->e80), 0x80u);
    EXPECT_EQ(Val(r->e40), 0x40u);
    EXPECT_EQ(r->e63, 3);
    ASSERT_EQ(r->count, 1);
    const QvxC10F34Entry& e = r->entries[0];
    EXPECT_EQ(e.kind, uint32_t(c.k & 15)) << c.what;
    // T = 0x054321: bits 0-4, 5-11, 12-16, 17-23.
    EXPECT_EQ(e.t[0], 0x01);
    EXPECT_EQ(e.t[1], 0x19);
    EXPECT_EQ(e.t[2], 0x14);
    EXPECT_EQ(e.t[3], 0x02);
    ASSERT_NE(Val(e.value), nullptr) << c.what;
    int texts = 0;
    for (QvxC10Text* t = e.value->head; t; t = t->next) ++texts;
    EXPECT_EQ(texts, c.texts) << c.what;
    if (c.bitBytes >= 0) {
      ASSERT_NE(Val(e.value->bits), nullptr) << c.what;
      EXPECT_EQ(e.value->bits->max, c.value[0]) << c.what;
      EXPECT_EQ(e.value->bits->owner, 0);
    }
    if (c.k & 0x80) {
      ASSERT_NE(Val(e.value->choice), nullptr);
      EXPECT_EQ(e.value->choice->count, 2);
      EXPECT_EQ(e.value->choice->bytes[1], 8);
      EXPECT_STREQ(e.value->choice->texts->strings[0], "p");
    }
    QvxC10F34Free(r);
    EXPECT_EQ(g_blocks, before) << c.what;
  }
}

TEST_F(Class10, GroupsInsideGroupsAreReadAndFreedToABoundedDepth) {
  int before = g_blocks;
  // Head: A, 24-bit, "", B, F 0, one node.
  std::vector<uint8_t> head = {1, 0, 0, 0, 0, 2, 0, 1};
  auto node = [](uint8_t kind) { return std::vector<uint8_t>{kind, 0, 0, 0, 0, 0}; };
  auto group = [](uint8_t count) { return std::vector<uint8_t>{0, 0, count}; };
  // A node of kind 11 holding a group with a node of kind 5, whose group is empty.
  std::vector<uint8_t> packet = head;
  for (const auto& part : {node(11), group(1), node(5), group(0)}) packet.insert(packet.end(), part.begin(), part.end());
  Load(packet);
  QvxC10F52* r = nullptr;
  uint8_t flags, extra[2];
  ASSERT_EQ(QvxC10ReadF52(s, 3, &r, &flags, extra), 0);
  ASSERT_EQ(r->count, 1);
  auto* outer = static_cast<QvxC10Group*>(r->nodes[0].attachment);
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->count, 1);
  EXPECT_EQ(Val(outer->nodes[0].kind), 5u);
  auto* inner = static_cast<QvxC10Group*>(outer->nodes[0].attachment);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->count, 0);
  QvxC10F52Free(r);
  EXPECT_EQ(g_blocks, before);

  // Deeper than the bound: a code, everything freed, no stack spent on it.
  for (int depth : {kQvxC10MaxDepth + 1, 1000}) {
    packet = head;
    for (int i = 0; i < depth && packet.size() < kQvxBufferSize - 16; ++i)
      for (const auto& part : {node(5), group(1)}) packet.insert(packet.end(), part.begin(), part.end());
    Load(packet);
    EXPECT_EQ(QvxC10ReadF52(s, 3, &r, &flags, extra), 7) << depth;
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(g_blocks, before) << depth;
  }
}

// The fields a node's flags W and a group's flags G name, each at its own
// place: W's bits for them sit one above G's.
TEST_F(Class10, NodeAndGroupFieldsByTheirFlags) {
  struct Case {
    const char* what;
    std::vector<uint8_t> node;   // kind 11, b, W, "", X, then its fields
    std::vector<uint8_t> group;  // G, its fields, no nodes
    const char* nodeFields;      // w2a w2b w4a w4b w8[3] w20[2] w80[3] w200[2]
    const char* groupFields;     // g1a g1b g2a g2b g4[3] g10[2] g40[3] g100[2] slots[2] word
  } cases[] = {
      {"every field",
       {11, 0, 0xFE, 0x07, 0, 0, 10, 11, 12, 13, 14, 15, 16, 0xC8, 0x01, 5, 17, 18, 19, 0xAC, 0x02, 6},
       {0xFF, 0x07, 20, 21, 22, 23, 24, 25, 26, 7, 8, 27, 28, 29, 9, 0x81, 0x01, 10, 0x34, 0x12, 0},
       "10 11 12 13 14 15 16 200 5 17 18 19 300 6",
       "20 21 22 23 24 25 26 7 8 27 28 29 9 129 10 0 4660"},
      {"the first of each, the second slot",
       {11, 0, 0xA8, 0x02, 0, 0, 14, 15, 1, 17, 18, 2},
       {0x54, 0x09, 24, 25, 7, 27, 28, 9, 3, 0x02, 0x01, 0},
       "0 0 0 0 14 15 0 1 0 17 18 0 2 0",
       "0 0 0 0 24 25 0 7 0 27 28 0 9 0 0 3 258"},
      {"both slot flags: neither slot",
       {11, 0, 0, 0, 0, 0},
       {0x00, 0x0C, 0},
       "0 0 0 0 0 0 0 0 0 0 0 0 0 0",
       "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
  };
  int before = g_blocks;
  for (const auto& c : cases) {
    std::vector<uint8_t> packet = {1, 0, 0, 0, 0, 2, 0, 1};
    packet.insert(packet.end(), c.node.begin(), c.node.end());
    packet.insert(packet.end(), c.group.begin(), c.group.end());
    Load(packet);
    QvxC10F52* r = nullptr;
    uint8_t flags, extra[2];
    ASSERT_EQ(QvxC10ReadF52(s, 3, &r, &flags, extra), 0) << c.what;
    std::string node, group;
    auto add = [](std::string& out, unsigned v) { out += (out.empty() ? "" : " ") + std::to_string(v); };
    const QvxC10Node& n = r->nodes[0];
    for (unsigned v : {Val(n.w2a), unsigned(n.w2b), Val(n.w4a), unsigned(n.w4b), unsigned(n.w8[0]), unsigned(n.w8[1]),
                       unsigned(n.w8[2]), unsigned(Val(n.w20[0])), unsigned(Val(n.w20[1])), unsigned(n.w80[0]),
                       unsigned(n.w80[1]), unsigned(n.w80[2]), unsigned(Val(n.w200[0])), unsigned(Val(n.w200[1]))})
      add(node, v);
    const auto* g = static_cast<const QvxC10Group*>(n.attachment);
    ASSERT_NE(g, nullptr) << c.what;
    for (unsigned v : {Val(g->g1a), unsigned(g->g1b), Val(g->g2a), unsigned(g->g2b), unsigned(g->g4[0]),
                       unsigned(g->g4[1]), unsigned(g->g4[2]), unsigned(Val(g->g10[0])), unsigned(Val(g->g10[1])),
                       unsigned(g->g40[0]), unsigned(g->g40[1]), unsigned(g->g40[2]), unsigned(Val(g->g100[0])),
                       unsigned(Val(g->g100[1])), unsigned(Val(g->slots[0])), unsigned(Val(g->slots[1])),
                       unsigned(Val(g->word))})
      add(group, v);
    EXPECT_EQ(node, c.nodeFields) << c.what;
    EXPECT_EQ(group, c.groupFields) << c.what;
    EXPECT_EQ(g->count, 0) << c.what;
    QvxC10F52Free(r);
    EXPECT_EQ(g_blocks, before) << c.what;
  }
}

TEST_F(Class10, Function43EntriesWithTextsAndBits) {
  int before = g_blocks;
  // First byte, N = 2, third byte; entry 1: texts; entry 2 (bit 6): 9 bits.
  Load({4, 0xC2, 0xC5, 0x81, 'a', 0, 2, 0, 'x', 0, 'y', 0, 0x42, 'b', 0, 1, 9, 0xff, 0x01});
  QvxC10F43* r = nullptr;
  ASSERT_EQ(QvxC10ReadF43(s, 6, &r), 0) << QvxGetError(s);
  EXPECT_EQ(r->count, 2);
  EXPECT_EQ(r->third, 5);
  EXPECT_EQ(r->entries[0].id, 1);
  EXPECT_EQ(r->entries[0].flags, 1);
  EXPECT_STREQ(r->entries[0].value->head->next->text, "y");
  EXPECT_EQ(r->entries[1].flags, 2);
  ASSERT_NE(Val(r->entries[1].value->bits), nullptr);
  EXPECT_EQ(r->entries[1].value->bits->owner, 1);  // the id less one
  EXPECT_EQ(r->entries[1].value->bits->bytes[1], 1);
  QvxC10F43Free(r);
  EXPECT_EQ(g_blocks, before);
}

// Each record is one block of the size a 32-bit client reads (P is 4
// there), its entries or nodes following the head; the client finds the
// fields at fixed byte offsets.
TEST_F(Class10, RecordsAreSingleBlocksOfTheClientsLayout) {
  constexpr size_t P = sizeof(void*);
  auto size = [](const void* block) { return g_blockSizes.count(block) ? g_blockSizes.at(block) : size_t(0); };
  auto at = [](const void* record, size_t offset, auto value) {
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
  };
  int before = g_blocks;
  uint8_t flags, extra[2];

  // Function 34: one entry of kind 6 with a choice block of two bytes and one text.
  Load({5, 1, 0, 0, 'x', 0, 0x41, 2, 0xC3, 0xC1, 9, 8, 0x86, 0x21, 0x43, 0x05, 'e', 0, 0, 0, 0x42, 9, 8, 'p', 0});
  QvxC10F34* f34 = nullptr;
  ASSERT_EQ(QvxC10ReadF34(s, 7, &f34, &flags, extra), 0);
  EXPECT_EQ(size(f34), 20 + P + 10 + 2 * P);   // 24 + 18 N
  EXPECT_EQ(at(f34, 19 + P, uint8_t()), 1);    // N
  EXPECT_EQ(at(f34, 20 + P, uint32_t()), 6u);  // the entry's kind
  const QvxC10Value* value = at(f34, 20 + P + 10 + P, static_cast<const QvxC10Value*>(nullptr));
  ASSERT_EQ(value, Val(f34->entries[0].value));
  EXPECT_EQ(size(value), 3 + 4 * P);  // 19
  const QvxC10Choice* choice = at(value, 3 + 2 * P, static_cast<const QvxC10Choice*>(nullptr));
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(size(choice), 2 + P + 2);  // n + 6
  EXPECT_EQ(at(choice, 2 + P + 1, uint8_t()), 8);
  EXPECT_EQ(size(choice->texts), 1 + P);  // 4 m + 1
  QvxC10F34Free(f34);

  // Function 52: a node of kind 11 holding a group with one node of kind 5.
  Load({1, 0, 0, 0, 0, 2, 0, 1, 11, 0, 0, 0, 0, 0, 0, 0, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0});
  QvxC10F52* f52 = nullptr;
  ASSERT_EQ(QvxC10ReadF52(s, 3, &f52, &flags, extra), 0);
  EXPECT_EQ(size(f52), 18 + P + 39 + 3 * P);  // 22 + 51 N
  EXPECT_EQ(at(f52, 18 + P, uint32_t()), 11u);
  const void* outer = at(f52, 18 + P + 39 + 2 * P, static_cast<const void*>(nullptr));
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(size(outer), 33 + 39 + 3 * P);  // 33 + 51 N
  EXPECT_EQ(at(outer, 32, uint8_t()), 1);
  EXPECT_EQ(at(outer, 33, uint32_t()), 5u);
  const void* inner = at(outer, 33 + 39 + 2 * P, static_cast<const void*>(nullptr));
  EXPECT_EQ(size(inner), 33u);
  QvxC10F52Free(f52);

  // Function 43: a text entry and a bit block of 9 bits.
  Load({4, 0xC2, 0xC5, 0x81, 'a', 0, 2, 0, 'x', 0, 'y', 0, 0x42, 'b', 0, 1, 9, 0xff, 0x01});
  QvxC10F43* f43 = nullptr;
  ASSERT_EQ(QvxC10ReadF43(s, 6, &f43), 0);
  EXPECT_EQ(size(f43), 5 + 2 * (2 + 2 * P));            // 5 + 10 N
  EXPECT_EQ(at(f43, 5 + 2 + 2 * P, uint8_t()), 2);      // the second entry's id
  EXPECT_EQ(size(f43->entries[0].value->head), P + 2);  // 5 + length
  EXPECT_EQ(size(f43->entries[1].value->bits), 3u + 2);
  QvxC10F43Free(f43);

  QvxC10Driver* driver = QvxC10DriverNew(nullptr, s);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(size(driver), 2 + 6 * P);  // 26
  EXPECT_EQ(at(driver, P, static_cast<QvxSession*>(nullptr)), s);
  QvxC10DriverFree(driver);
  EXPECT_EQ(g_blocks, before);
}

TEST_F(Service, Class10RunAnswersByTheClientsCodes) {
  Start(
      "on 10 99 send * 32 w:7; send * 36 3; send * 34 5 x:000000 \"\" 0 0 0 0xC0 9 8; send * 3\n"
      "on 10 98 send * 32 w:1; send * 28 4 \"hi\"; send * 7\n"
      "on 10 97 send * 32 w:1; send * 20 0\n"
      "on 10 96 send * 32 w:1; send * 11\n"
      "on 10 95 send * 36 1\n");
  QvxC10Driver* driver = QvxC10DriverNew(nullptr, s);
  ASSERT_NE(driver, nullptr);
  std::vector<std::string> seen;
  uint32_t choice = 4;
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    auto* block = reinterpret_cast<QvxC10Notice*>(lParam);
    if (code == 2304) {
      uint8_t* area = reinterpret_cast<uint8_t*>(block->subject);
      area[0] = 1;
      const uint32_t value = 0x020304;
      std::memcpy(area + 1, &value, sizeof value);
      seen.push_back("2304 " + std::to_string(block->code));
      block->code = 0xBBAA0001;
    } else if (code >= 2304 && code <= 2319) {
      // The code word comes preset; the client answers 0 but for its choice.
      seen.push_back(std::to_string(code) + " " + std::to_string(block->code));
      block->code = code == 2309 ? choice : 0;
    } else if (code == 1284) {
      seen.push_back(std::string("1284 ") + block->text);
    } else if (code == 1299) {
      reinterpret_cast<QvxMenuNotice*>(lParam)->choice = 3;
    }
    return 0;
  };
  auto trigger = [&](uint8_t function) {
    QvxBeginRequest(s, 10, function);
    ASSERT_TRUE(QvxSendRequest(s));
  };
  trigger(99);
  EXPECT_EQ(QvxC10Run(driver), 2);  // function 3
  EXPECT_TRUE(HostHeard("10 33 aabb0101040302"));
  EXPECT_TRUE(HostHeard("10 1 24"));    // 36 answered with 0
  EXPECT_TRUE(HostHeard("10 2 2204"));  // 34 answered with the choice 4
  const uint32_t preset2306 = 8u << 24 | 9u << 16 | 5;
  EXPECT_EQ(seen, (std::vector<std::string>{"2304 7", "2307 3", "2305 0", "2306 " + std::to_string(preset2306),
                                            "2309 5"}));
  ASSERT_NE(Val(driver->f34), nullptr);  // left for the client
  QvxC10F34Free(driver->f34);
  driver->f34 = nullptr;

  // The host's control packets end the run with their results; 3 and 7
  // leave the link inactive, made active again here to go on.
  seen.clear();
  s->active = 1;
  trigger(98);
  EXPECT_EQ(QvxC10Run(driver), 1);  // function 7, after the text of 28
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "1284 hi");
  s->active = 1;
  trigger(97);
  EXPECT_EQ(QvxC10Run(driver), 4);  // the host menu's choice 3
  trigger(96);
  EXPECT_EQ(QvxC10Run(driver), 0);  // function 11
  // A first packet other than 32 is unexpected.
  trigger(95);
  EXPECT_EQ(QvxC10Run(driver), 3);
  EXPECT_EQ(QvxGetError(s), kQvxErrUnexpected);
  QvxC10DriverFree(driver);
  EXPECT_EQ(LiveBlocks(), 0);
}

// After a restart of the transport the run goes on; the records of 46 and
// 49 reach the client with their fields at its offsets.
TEST_F(Service, Class10RunRestartsAndHandsOverTheRecordsOf46And49) {
  Start(
      "on 10 94 send * 32 w:1; restart; send * 46 w:0x102 3 \"s\" 4 x:050607; send * 49 w:9 \"a\" \"b\"; send * 11\n");
  constexpr size_t P = sizeof(void*);
  QvxC10Driver* driver = QvxC10DriverNew(nullptr, s);
  ASSERT_NE(driver, nullptr);
  std::vector<std::string> seen;
  client.handler = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code < 2304 || code > 2319) return 0;
    auto* block = reinterpret_cast<QvxC10Notice*>(lParam);
    const void* record = reinterpret_cast<const void*>(block->subject);
    if (code == 2310) {
      EXPECT_EQ(record, Val(driver->record16));
      seen.push_back("46 " + std::to_string(At<uint16_t>(record, 0)) + " " + std::to_string(At<uint8_t>(record, 2)) +
                     " " + Str(record, 4) + " " + std::to_string(At<uint8_t>(record, 4 + P)) + " " +
                     std::to_string(At<uint32_t>(record, 8 + P)));
    } else if (code == 2313) {
      seen.push_back("49 " + std::to_string(At<uint16_t>(record, 0)) + " " + Str(record, 4) + " " + Str(record, 4 + P));
    }
    block->code = code == 2304 ? 0 : block->code;
    return 0;
  };
  auto trigger = [&](uint8_t function) {
    QvxBeginRequest(s, 10, function);
    ASSERT_TRUE(QvxSendRequest(s));
  };
  trigger(94);
  EXPECT_EQ(QvxC10Run(driver), 0) << QvxGetError(s);
  EXPECT_TRUE(HostHeard("restart"));
  EXPECT_TRUE(HostHeard("10 1 2e"));  // 46 answered with 0
  EXPECT_EQ(seen, (std::vector<std::string>{"46 258 3 s 4 " + std::to_string(0x070605), "49 9 a b"}));
  EXPECT_EQ(Val(driver->record16), nullptr);
  QvxC10DriverFree(driver);
  EXPECT_EQ(LiveBlocks(), 0);
}

}  // namespace

namespace {

// Request bytes per ordinal, written by hand from the field lists. In the
// selected class's rows I stands for an object id and Q for a quadruple
// (N its short form): at version 1 the last byte, the fourth word, the
// fourth as a short number; at version 2 all of them.
TEST_F(Service, GoldenRequestBytesPerOrdinal) {
  static const uint8_t id[8] = {1, 0, 2, 0, 3, 0, 4, 5};
  static const uint16_t q[4] = {0x10, 0x20, 0x30, 0x40};
  const auto ID = reinterpret_cast<uintptr_t>(id);
  const auto QD = reinterpret_cast<uintptr_t>(q);
  const auto AB = reinterpret_cast<uintptr_t>("ab");  // 8-bit: 616200
  constexpr uintptr_t DL = 0x0b0c1e00, DH = 0x380c;   // 12:30, 11 December 2026: c0638b71
  struct Case {
    uint16_t ordinal;
    std::vector<uintptr_t> args;
    const char* bytes;
  } cases[] = {
      {280, {1, AB, AB, 2, 3}, "01616200616200020003"},
      {311, {AB}, "616200"},
      {321, {1, 2, 3, 4, AB, 5}, "0102000300000400000061620005000"
                                 "0"},
      {335, {7}, "07000000"},
      {1094, {1, 2, 3, AB, AB, AB, 4, DL, DH}, "010000000203616200616200616200" "04c0638b71"},
      {1096, {1, 2, 3, 4, AB}, "010200000003" "04616200"},
      {1097, {1, 2, 3, 4}, "01020000000300000004000000"},
      {1103, {DL, DH}, "c0638b71"},
      {1104, {1, 2, 3, 4, AB}, "010000020000030000" "04616200"},
      {1107, {1, 2, 3, AB}, "010203616200"},
      {1108, {1, 2, 3, AB, 4}, "01020361620004"},
      {1110, {1, 2, 3, AB, 4}, "01000200036162000400"},
      {361, {1, 2}, "0100000002"},
      {363, {1, 2, 3, 4}, "0102000304000000"},
      {365, {1, 2, 3}, "01000203000000"},
      {370, {1}, "0100"},
      {855, {1, AB}, "01616200"},
      {856, {1}, "01"},
      {865, {AB, 1, 2, 3}, "61620001000203" "0000"},
      {384, {7, ID}, "07I"},
      {385, {ID, 3, AB}, "I03616200"},
      {408, {ID, 1, 2, 3, 4, 5, 6, 7}, "I0102000300040500060007"},
      {389, {QD, 1, 2}, "N0100000002000000"},
      {390, {1, 2}, "0100000002000000"},
      {391, {9}, "09"},
      {392, {1, AB}, "01616200"},
      {409, {1, 2, 3, 4, 5, 6, 7}, "0102000300040500060007"},
      {394, {1, 300, QD}, "01ac02N"},
      {395, {1, 2, 3, 4, 5}, "01000000020000000304" "05000000"},
      {396, {QD, 2, AB}, "Q0200616200"},
      {410, {QD, 1, 2, 3, 4, 5, 6, 7}, "Q01000200030004050006000" "7"},
      {397, {3}, "03"},
      {398, {AB}, "616200"},
      {1154, {4}, "04"},
      {1156, {1, 2, AB}, "0102616200"},
      {411, {ID, 1, 2}, "I0102"},
      {412, {ID, QD}, "IQ"},
      {413, {ID, QD, QD, 1, 2}, "IQQ01000200"},
      {415, {ID, 1, 2, AB}, "I010200616200"},
      {416, {ID, 1, 2, 3}, "I0102000300"},
      {1024, {ID, 2}, "I0200"},
      {1025, {ID, 1, 2}, "I01000200"},
      {1026, {ID, 1, 2, AB, AB}, "I0102616200616200"},
      {1029, {ID, 1, 2}, "I0102"},
      {1030, {ID}, "I"},
      {1031, {ID}, "I"},
      {1034, {1, QD}, "01Q"},
      {1037, {AB, 7}, "61620007000000"},
      {1039, {ID}, "I"},
      {1040, {ID, AB, 2, 3, 4, AB}, "I61620002000304616200"},
      {1041, {AB}, "616200"},
      {1153, {ID, 1, 2, AB, QD}, "I01020061620" "0Q"},
      {1155, {1, 2, AB, 3, 4, ID, 5, 6, 7, 8, AB, ID, 9, AB, 10, AB}, "01026162000304I05060708616200I096162000a616200"},
  };
  for (int version : {1, 2}) {
    TearDown();
    SetUp();
    std::string script;
    for (const auto& c : cases) {
      const qvx::ServiceRow* row = qvx::FindServiceRow(c.ordinal);
      ASSERT_NE(row, nullptr) << c.ordinal;
      int cls = row->cls == qvx::kNoticeClass ? 20 : row->cls;
      script += "on " + std::to_string(cls) + " " + std::to_string(row->f0) +
                (row->form == qvx::Form::kAck ? " ack\n" : " none\n");
    }
    Start(script);
    QvxSelSetClass(s, 20);
    s->classVersion = uint8_t(version);
    for (const auto& c : cases) {
      const qvx::ServiceRow* row = qvx::FindServiceRow(c.ordinal);
      if (row->cls != qvx::kNoticeClass && version == 2) continue;  // the fixed classes once
      int cls = row->cls == qvx::kNoticeClass ? 20 : row->cls;
      std::string expected;
      for (const char* p = c.bytes; *p; ++p) {
        if (*p == 'I')
          expected += version == 1 ? "05" : "0100020003000405";
        else if (*p == 'Q')
          expected += version == 1 ? "4000" : "1000200030004000";
        else if (*p == 'N')
          expected += version == 1 ? "40" : "1000200030004000";
        else
          expected += *p;
      }
      EXPECT_NE(QvxServiceCall(s, c.ordinal, 0, c.args.data()), nullptr) << c.ordinal << " " << QvxGetError(s);
      EXPECT_TRUE(HostHeard(std::to_string(cls) + " " + std::to_string(row->f0) + " " + expected))
          << c.ordinal << " at version " << version << ": " << host->log.back();
    }
    EXPECT_EQ(LiveBlocks(), 0);
  }
}

}  // namespace
