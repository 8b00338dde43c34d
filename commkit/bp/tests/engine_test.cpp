/*
 * Unit tests for the B-protocol engine. Most tests put two engines on the ends of a simulated line
 * and move the bytes across by hand, so each step of framing, quoting, check methods, sequencing,
 * acknowledgement, ENQ recovery, failure packets, error texts and "+" negotiation can be checked
 * in turn. SetUp installs the simulated line as the system before the engines are created, and
 * TearDown destroys them before clearing it. A last test checks how a partly filled system table
 * is completed and how the default table is restored.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commkit/bp/bp_check.h"
#include "commkit/bp/bp_engine.h"
#include "commkit/bp/tests/sim_line.h"

namespace {

// Two engines on the two ends of a clean simulated line, fed by hand.
struct EnginePair : ::testing::Test {
  SimLine line;
  SimClient clientA, clientB;
  BpEngine* a = nullptr;
  BpEngine* b = nullptr;

  void SetUp() override {
    // The line must be installed before BpCreate and BpInit so the engines use the simulated port
    // calls, notices and clock.
    SimInstall(&line);
    a = BpCreate();
    b = BpCreate();
    ASSERT_TRUE(BpInit(a, &clientA, 1, &line.end[0]));
    ASSERT_TRUE(BpInit(b, &clientB, 1, &line.end[1]));
  }
  void TearDown() override {
    BpDestroy(a);
    BpDestroy(b);
    SimInstall(nullptr);
  }
  // Bytes that arrived at an end, taken off the line.
  std::vector<uint8_t> Arrived(int side) {
    // Moves whatever is due at the current simulated time into the end's input, copies it out and
    // empties that input.
    line.Deliver();
    std::vector<uint8_t> bytes(line.end[side].in.begin(), line.end[side].in.end());
    line.end[side].in.clear();
    return bytes;
  }
  // Feeds what arrived at an end into its engine; counts accepted packets.
  int FeedArrived(int side, BpEngine* e) {
    int accepted = 0;
    for (uint8_t c : Arrived(side)) accepted += BpFeed(e, c);
    return accepted;
  }
  std::vector<uint8_t> Take(BpEngine* e, int ack = 1) {
    uint16_t n = 0;
    uint8_t* p = nullptr;
    // Returns an empty vector when no packet is ready. Otherwise the bytes are copied and the
    // buffer is returned to the engine.
    if (!BpTakePacket(e, ack, &n, &p)) return {};
    std::vector<uint8_t> v(p, p + n);
    BpPutBuffer(e, p);
    return v;
  }
  void SetMethod(uint8_t m) { a->method = b->method = m; }
};

TEST_F(EnginePair, EveryByteValueCrossesInEachCheckMethod) {
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
  // Sends all 256 byte values in one packet under each check method with quote modes 3 and 4.
  for (uint8_t method : {kBpChecksum, kBpCrc16, kBpCrcX25}) {
    for (uint16_t quoteMode : {3, 4}) {
      SCOPED_TRACE(testing::Message() << "method " << int(method) << " quoting " << quoteMode);
      SetMethod(method);
      a->quoteMode = quoteMode;
      ASSERT_TRUE(BpSendPacket(a, all.data(), 256));
      std::vector<uint8_t> wire = Arrived(1);
      // Between the frame start and its end no framing character travels bare.
      size_t etx = 3;
      while (etx < wire.size() && wire[etx] != ETX) {
        EXPECT_NE(wire[etx], ENQ);
        if (wire[etx] == DLE) ++etx;
        ++etx;
      }
      ASSERT_LT(etx, wire.size());
      // The end position is 3 header bytes, plus 256 data bytes, plus one DLE per quoted byte: 64
      // under mode 3 and 7 under mode 4.
      EXPECT_EQ(etx, 3 + 256 + (quoteMode == 3 ? 64 : 7)) << "quoted bytes";
      int accepted = 0;
      for (uint8_t c : wire) accepted += BpFeed(b, c);
      EXPECT_EQ(accepted, 1);
      EXPECT_EQ(Take(b), all);
      // What comes back to a is only the acknowledgement, so no packet is accepted, but it clears
      // a's outstanding count.
      EXPECT_EQ(FeedArrived(0, a), 0);  // the acknowledgement
      EXPECT_EQ(a->outstanding, 0);
    }
  }
}

TEST_F(EnginePair, CorruptPacketIsRefusedUntilTheRetryLimit) {
  SetMethod(kBpCrc16);
  const uint8_t data[] = {'L', 'h', 'e', 'l', 'l', 'o'};
  ASSERT_TRUE(BpSendPacket(a, data, sizeof data));
  std::vector<uint8_t> wire = Arrived(1);
  // Eleven copies with one bit flipped in the body are each refused with a NAK. The error stays
  // zero for the first ten and becomes kBpErrProtocol on the eleventh.
  for (int round = 1; round <= 11; ++round) {
    std::vector<uint8_t> bad = wire;
    bad[5] ^= 0x01;
    int accepted = 0;
    for (uint8_t c : bad) accepted += BpFeed(b, c);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(Arrived(0), std::vector<uint8_t>{NAK});
    EXPECT_EQ(b->error, round > 10 ? kBpErrProtocol : 0) << round;
  }
  // One notice 1025 is sent per refused copy.
  EXPECT_EQ(clientB.Count(1025), 11);
  int accepted = 0;
  for (uint8_t c : wire) accepted += BpFeed(b, c);
  EXPECT_EQ(accepted, 1);
  // The intact copy is accepted and resets nakRetries to zero.
  EXPECT_EQ(b->nakRetries, 0);
}

TEST_F(EnginePair, RepeatedPacketIsAcknowledgedAgainNotDeliveredTwice) {
  const uint8_t data[] = {'L', 'x'};
  ASSERT_TRUE(BpSendPacket(a, data, sizeof data));
  std::vector<uint8_t> wire = Arrived(1);
  int accepted = 0;
  for (uint8_t c : wire) accepted += BpFeed(b, c);
  ASSERT_EQ(accepted, 1);
  Take(b);
  // The acknowledgement of sequence 1 is DLE '1'. The repeat gets the same acknowledgement again,
  // but no packet is delivered and ringReady stays 0.
  EXPECT_EQ(Arrived(0), (std::vector<uint8_t>{DLE, '1'}));
  accepted = 0;
  for (uint8_t c : wire) accepted += BpFeed(b, c);
  EXPECT_EQ(accepted, 0);
  EXPECT_EQ(b->ringReady, 0);
  EXPECT_EQ(Arrived(0), (std::vector<uint8_t>{DLE, '1'}));
  EXPECT_EQ(b->error, 0);
}

TEST_F(EnginePair, OutOfSequencePacketIsNaked) {
  const uint8_t data[] = {'L', 'x'};
  ASSERT_TRUE(BpSendPacket(a, data, sizeof data));
  Arrived(1);  // lost
  ASSERT_TRUE(BpSendPacket(a, data, sizeof data));
  // The first packet is discarded, so b sees a sequence gap. It answers NAK and sets
  // kBpErrProtocol.
  EXPECT_EQ(FeedArrived(1, b), 0);
  EXPECT_EQ(b->error, kBpErrProtocol);
  EXPECT_EQ(Arrived(0), std::vector<uint8_t>{NAK});
}

TEST_F(EnginePair, AcknowledgementReleasesThatPacketAndOlderOnes) {
  // With separate sequencing and sendSeq 1, the three packets carry 2, 3 and 4. Acknowledging 3
  // releases 2 and 3 and leaves 4 outstanding.
  a->options |= kOptSeparateSeq;
  a->sendSeq = 1;
  const uint8_t data[] = {'M', '.'};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(BpSendPacket(a, data, sizeof data));
  Arrived(1);
  ASSERT_EQ(a->outstanding, 3);
  BpFeed(a, DLE);
  BpFeed(a, '3');
  EXPECT_EQ(a->outstanding, 1);
  EXPECT_EQ(a->send[a->sendOldest].seq, 4);
  EXPECT_EQ(a->lastAck, 3);
  // A full window refuses further packets with 1039.
  a->windowSize = 2;
  ASSERT_TRUE(BpSendPacket(a, data, sizeof data));
  EXPECT_FALSE(BpSendPacket(a, data, sizeof data));
  EXPECT_EQ(a->error, kBpErrSendFull);
}

TEST_F(EnginePair, LostAcknowledgementIsRecoveredByEnqAfterTheDeadline) {
  const uint8_t data[] = {'L', 'y'};
  ASSERT_TRUE(BpSendPacket(a, data, sizeof data));
  ASSERT_TRUE(BpSendPacket(a, data, sizeof data));
  Arrived(1);  // both lost
  // Before the deadline the timer sends nothing. After 30 simulated seconds, a enters the wait for
  // the ENQ's answer, issues notice 1026 and refuses new packets.
  BpCheckAckTimer(a);
  EXPECT_TRUE(Arrived(1).empty());  // not yet due
  line.now += 30000;
  BpCheckAckTimer(a);
  EXPECT_TRUE(a->options & kOptWaitAfterEnq);
  EXPECT_EQ(clientA.Count(1026), 1);
  EXPECT_FALSE(BpSendPacket(a, data, sizeof data));  // waiting for the answer
  EXPECT_EQ(Arrived(1), (std::vector<uint8_t>{ENQ, ENQ}));
  BpFeed(b, ENQ);  // b answers with its last sequence: nothing came
  std::vector<uint8_t> answer = Arrived(0);
  EXPECT_EQ(answer, (std::vector<uint8_t>{DLE, '0'}));
  // DLE '0' tells a that nothing arrived, so a sends both packets again and b accepts two. Their
  // acknowledgement ends the ENQ wait.
  for (uint8_t c : answer) BpFeed(a, c);  // a sends both again
  EXPECT_EQ(FeedArrived(1, b), 2);
  Take(b);
  Take(b);
  FeedArrived(0, a);
  EXPECT_EQ(a->outstanding, 0);
  EXPECT_FALSE(a->options & kOptWaitAfterEnq);
  EXPECT_TRUE(BpSendPacket(a, data, sizeof data));
}

TEST_F(EnginePair, X25MethodFollowsEverySignalWithThe30Byte) {
  SetMethod(kBpCrcX25);
  // The data itself contains a 30, and the wire ends with a 30.
  const uint8_t data[] = {'L', 30, 'z'};
  ASSERT_TRUE(BpSendPacket(a, data, sizeof data));
  std::vector<uint8_t> wire = Arrived(1);
  EXPECT_EQ(wire.back(), 30);
  // Stray 30s between the characters change nothing.
  int accepted = 0;
  // Putting an extra 30 before every wire byte still gives exactly one accepted packet.
  for (uint8_t c : wire) {
    accepted += BpFeed(b, 30);
    accepted += BpFeed(b, c);
  }
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(Take(b), std::vector<uint8_t>(data, data + 3));
  EXPECT_EQ(Arrived(0), (std::vector<uint8_t>{DLE, '1', 30}));
  BpFeed(b, NAK);  // idle NAK: b asks with ENQ
  EXPECT_EQ(Arrived(0), (std::vector<uint8_t>{ENQ, 30, ENQ, 30}));
}

TEST_F(EnginePair, PacketSizeRoundsToBlocksOf128PlusOne) {
  struct {
    unsigned asked, got;
  } cases[] = {{300, 257}, {5000, 2049}, {2048, 2049}, {2047, 1921}, {129, 129}, {50, 129}};
  for (auto c : cases) {
    BpSetPacketSize(a, c.asked);
    EXPECT_EQ(a->packetSize, c.got) << c.asked;
  }
}

TEST_F(EnginePair, AckDeadlineFollowsTheLineSpeedButIsNeverUnder30Seconds) {
  struct {
    uint32_t speed;
    unsigned length;
    uint32_t seconds;
  } cases[] = {{110, 1000, 30}, {110, 2049, 30}, {300, 1000, 66}, {9600, 2000, 30}, {0, 1025, 30}};
  for (auto c : cases) {
    line.end[0].speed = c.speed;
    std::vector<uint8_t> data(c.length, 'a');
    BpSetPacketSize(a, 2048);
    ASSERT_TRUE(BpSendPacket(a, data.data(), unsigned(data.size())));
    EXPECT_EQ(a->ackDeadline - uint32_t(line.now), c.seconds * 1000) << c.speed << " " << c.length;
    // BpReset clears the outstanding packet, and Arrived throws away the bytes that were sent, so
    // each case starts fresh.
    BpReset(a);
    Arrived(1);
  }
}

TEST_F(EnginePair, FlushThatKeepsFailingEndsWithConnectionLost) {
  // Every flush on a's end fails, so the send fails with kBpErrLost, and later sends are refused
  // without another attempt.
  line.end[0].refuseWrites = true;
  const uint8_t data[] = {'L', 'q'};
  EXPECT_FALSE(BpSendPacket(a, data, sizeof data));
  EXPECT_EQ(a->error, kBpErrLost);
  EXPECT_FALSE(BpSendPacket(a, data, sizeof data));  // refused at once now
  char* text = BpErrorText(a);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Connection lost");
  // Error texts are allocated and must be freed with the system's memFree.
  BpSys().memFree(text);
}

TEST_F(EnginePair, FailurePacketIsTakenOutOfSequenceAndItsAckRecognised) {
  a->recvSeq = 6;  // whatever b expects, an "F" packet is taken
  ASSERT_TRUE(BpSendFailure(a, 'A', "Transfer cancelled"));
  EXPECT_EQ(a->state, BpState::FailureSent);
  EXPECT_EQ(FeedArrived(1, b), 1);
  std::vector<uint8_t> p = Take(b);
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(std::string(p.begin(), p.end()), "FATransfer cancelled");
  int done = 0;
  // A noise byte while a is in FailureSent is ignored. Only the acknowledgement completes, which
  // returns a to Idle with kOptAckSeen set.
  BpFeed(a, 'x');  // noise while waiting is ignored
  for (uint8_t c : Arrived(0)) done += BpFeed(a, c);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(a->state, BpState::Idle);
  EXPECT_TRUE(a->options & kOptAckSeen);
}

TEST_F(EnginePair, FailureTextOfAReceivedPacket) {
  struct Case {
    int flag;
    std::string bytes;
    const char* text;
    uint16_t error;
    bool failureSent;
  } cases[] = {
      {1, "Fxhello", nullptr, kBpErrSequence, true},   {0, "", nullptr, kBpErrNotResponding, false},
      {0, "Nxx", nullptr, kBpErrUnexpectedType, true}, {0, "F", nullptr, kBpErrEmptyFailure, false},
      {0, "FCdisk full", "Cdisk full", 0, false},
  };
  // a is reinitialised for each case. Flag 1 gives kBpErrSequence, an empty packet gives
  // kBpErrNotResponding, a non-'F' type gives kBpErrUnexpectedType, and a bare "F" gives
  // kBpErrEmptyFailure. Only the sequence and type errors send a failure packet back, and a full
  // 'F' packet yields the text after the 'F'.
  for (const Case& c : cases) {
    BpInit(a, &clientA, 1, &line.end[0]);
    char* t = BpFailureText(a, c.flag, unsigned(c.bytes.size()), reinterpret_cast<const uint8_t*>(c.bytes.data()));
    if (c.text) {
      ASSERT_NE(t, nullptr);
      EXPECT_STREQ(t, c.text);
    } else {
      EXPECT_EQ(t, nullptr) << c.bytes;
      EXPECT_EQ(a->error, c.error) << c.bytes;
    }
    BpSys().memFree(t);
    EXPECT_EQ(!Arrived(1).empty(), c.failureSent) << c.bytes;
  }
}

TEST_F(EnginePair, ErrorTextFollowsTheErrorBand) {
  struct {
    uint16_t error;
    const char* text;
  } cases[] = {{0, nullptr},
               {1040, nullptr},
               {1042, nullptr},
               {700, nullptr},
               {1024, "Out of memory"},
               {1033, "Remote is not responding"},
               {1041, "Host aborted transfer"}};
  // Only 1024, 1033 and 1041 have texts here. Zero, 700, 1040 and 1042 give null.
  for (auto c : cases) {
    a->error = c.error;
    char* t = BpErrorText(a);
    if (c.text) {
      ASSERT_NE(t, nullptr) << c.error;
      EXPECT_STREQ(t, c.text);
    } else {
      EXPECT_EQ(t, nullptr) << c.error;
    }
    BpSys().memFree(t);
  }
}

// A system with its own texts (the DLL's string table) supplies them; an id it
// has no text for falls back to the built-in one.
TEST_F(EnginePair, ErrorTextTakesTheSystemsTextsFirst) {
  BpSystem s = BpSys();
  // The loader returns 0 for 1033, so the built-in text is used for it. Its long text for other
  // ids must come back shortened to under 84 characters.
  s.loadText = [](unsigned id, char* buffer, int size) -> int {
    if (id == 1033) return 0;
    return std::snprintf(buffer, size_t(size), "text %u %s", id,
                         "padding to overrun a small buffer....................................................");
  };
  BpSetSystem(s);
  struct {
    uint16_t error;
    const char* text;
  } cases[] = {{1028, "text 1028 padding to overrun a small buffer"},
               {1033, "Remote is not responding"},
               {1040, nullptr},
               {0, nullptr}};
  for (auto c : cases) {
    a->error = c.error;
    char* t = BpErrorText(a);
    if (c.text) {
      ASSERT_NE(t, nullptr) << c.error;
      EXPECT_EQ(std::string(t).substr(0, std::strlen(c.text)), c.text);
      EXPECT_LT(std::strlen(t), 84u);
    } else {
      EXPECT_EQ(t, nullptr) << c.error;
    }
    BpSys().memFree(t);
  }
}

// "+" packets: the values are worked out at once but take effect only when
// the peer acknowledges our own "+" packet.
TEST_F(EnginePair, NegotiationIsAdoptedAtTheAcknowledgementOfOurPlusPacket) {
  // Full duplex is set so that the acknowledgement of a's own "+" turns on separate sequencing.
  a->options |= kOptFullDuplex;
  uint8_t shortPlus[10] = {'+', 3, 3, 4, 2, 0, 1, 0, 0, 0};
  BpNegotiate(a, shortPlus, sizeof shortPlus);
  EXPECT_EQ(clientA.Count(1041), 1);
  EXPECT_EQ(a->method, kBpChecksum);  // not yet
  // The window is taken at once. The packet size waits as pending at 4*128+1 = 513 until the
  // acknowledgement.
  EXPECT_EQ(a->windowSize, 3);
  EXPECT_EQ(a->pendingPacketSize, 513);
  EXPECT_TRUE(a->options & kOptPlusUnacked);
  EXPECT_FALSE(a->options & kOptSeparateSeq);
  const uint8_t data[] = {'L'};
  // Data is refused while kOptPlusUnacked is set.
  EXPECT_FALSE(BpSendPacket(a, data, 1));  // no data while our "+" is unacknowledged
  // Our "+" packet went out with every control character quoted.
  EXPECT_EQ(FeedArrived(1, b), 1);
  std::vector<uint8_t> own = Take(b);
  ASSERT_EQ(own.size(), 18u);
  EXPECT_EQ(own[0], '+');
  EXPECT_EQ(own[2], 3);
  EXPECT_EQ(own[3], 4);  // 513 / 128
  EXPECT_EQ(own[4], 2);
  EXPECT_EQ(own[5], 3);  // 30 is quoted by the initial table: quote level 3
  EXPECT_EQ(own[6], 1);
  EXPECT_EQ(own[7], 0x14);         // characters 3 and 5 (most significant bit: 0)...
  EXPECT_EQ(own[9], 0xD4);         // ...and 16, 17, 19, 21
  EXPECT_EQ(own[10], 0x02);        // 30
  EXPECT_EQ(a->quoteTable[0], 0);  // a short host packet adds no quoting
  // After the acknowledgement, the pending values take effect: X25 check, size 513, separate
  // sequencing, quote mode 4, and data may be sent.
  FeedArrived(0, a);
  EXPECT_EQ(a->method, kBpCrcX25);
  EXPECT_EQ(a->packetSize, 513);
  EXPECT_TRUE(a->options & kOptSeparateSeq);
  EXPECT_FALSE(a->options & kOptPlusUnacked);
  EXPECT_EQ(a->quoteMode, 4);
  EXPECT_TRUE(BpSendPacket(a, data, 1));
}

TEST_F(EnginePair, FullPlusPacketAddsTheHostsQuotedCharacters) {
  uint8_t plus[18] = {'+', 4, 4, 8, 1, 1, 0};
  plus[7] = 0x80;   // character 0
  plus[8] = 0x01;   // character 15
  plus[12] = 0x40;  // character 128 + 9
  BpNegotiate(a, plus, sizeof plus);
  // A host bitmap bit for a character below 128 sets bit 0 of that character's quoteTable entry.
  // Character 128 + 9 sets bit 0x10 of entry 9 instead.
  EXPECT_EQ(a->quoteTable[0] & 1, 1);
  EXPECT_EQ(a->quoteTable[15] & 1, 1);
  EXPECT_EQ(a->quoteTable[9] & 0x10, 0x10);
  EXPECT_EQ(a->quoteTable[1], 0);
  EXPECT_EQ(a->negotiatedMethod, kBpCrc16);
  FeedArrived(1, b);
  std::vector<uint8_t> own = Take(b);
  ASSERT_EQ(own.size(), 18u);
  EXPECT_EQ(own[5], 1);  // quote level 0 is sent as code 1
  // The host offered no resume: agreed on 0, while ours still offers 2.
  EXPECT_EQ(a->resumeLevel, 0);
  EXPECT_EQ(own[15], 2);
  EXPECT_EQ(own[17], 1);
}

TEST_F(EnginePair, ClientMayChangeSizeWindowAndQuotingInNotice1041) {
  // The client's changes in notice 1041 are still bounded. Asking 600 leaves the size at 513, and
  // asking a window of 9 leaves it at 5.
  clientA.handler = [](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 1041) {
      auto* rec = reinterpret_cast<BpNegotiationRecord*>(lParam);
      rec->packetSize = 600;
      rec->window = 9;
      rec->quoteTable[1] |= 1;
    }
    return 0;
  };
  uint8_t plus[18] = {'+', 5, 5, 16, 2, 0, 0};
  BpNegotiate(a, plus, sizeof plus);
  EXPECT_EQ(a->pendingPacketSize, 513);
  EXPECT_EQ(a->windowSize, 5);
  EXPECT_EQ(a->quoteTable[1] & 1, 1);
}

TEST_F(EnginePair, RestartAnswersTheHostsEnq) {
  // BpRestart sends DLE '+' '+' DLE '0'.
  BpRestart(a);
  EXPECT_EQ(Arrived(1), (std::vector<uint8_t>{DLE, '+', '+', DLE, '0'}));
  // The peer that sent ENQ restarts its sequences and sends its "+" packet.
  const uint8_t enq = ENQ;
  BpSendSignal(b, &enq, 1);
  b->state = BpState::EnqSent;
  // b, in EnqSent, reads that answer, goes Idle and sends its own "+" after an ENQ. a is fed from
  // the byte after that ENQ and accepts the "+" packet.
  for (uint8_t c : {DLE, uint8_t('+'), uint8_t('+'), DLE, uint8_t('0')}) BpFeed(b, c);
  EXPECT_EQ(b->state, BpState::Idle);
  EXPECT_TRUE(b->options & kOptPlusUnacked);
  std::vector<uint8_t> out = Arrived(0);
  ASSERT_GT(out.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{ENQ, DLE, 'B', '1'}));
  int accepted = 0;
  for (size_t i = 1; i < out.size(); ++i) accepted += BpFeed(a, out[i]);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(Take(a)[0], '+');
}

}  // namespace

// A system that fills only a few slots gets the line that is not there for
// the rest, so an engine on a port of that system sends into nothing and
// reports its own texts; the default table puts everything back in one line.
TEST(BpSystemTable, EmptySlotsTakeTheDefaultsAndTheDefaultTableResets) {
  // Only ticks is filled in. The empty slots get defaults whose port calls return no character, 0
  // or null, and whose notify returns 0.
  BpSystem partial{};
  partial.ticks = [] { return uint32_t(42); };
  BpSetSystem(partial);
  const BpSystem& s = BpSys();
  EXPECT_EQ(s.ticks(), 42u);
  EXPECT_EQ(s.port.getChar(nullptr), int(kBpNoChar));
  EXPECT_EQ(s.port.waitChar(nullptr, 1), int(kBpNoChar));
  EXPECT_EQ(s.port.bufferByte(nullptr, 'x'), 0);
  EXPECT_EQ(s.port.errorText(nullptr), nullptr);
  EXPECT_EQ(s.notify(nullptr, 513, 0), 0);

  int port = 0;
  SimClient client;
  BpEngine* e = BpCreate();
  // The port is a plain int with no real line behind it. BpAnswerEnq therefore sends into nothing,
  // and the error text comes from the built-in table.
  ASSERT_TRUE(BpInit(e, &client, 1, &port));
  BpAnswerEnq(e);
  e->error = 1033;
  char* text = BpErrorText(e);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Remote is not responding");
  BpSys().memFree(text);
  BpDestroy(e);

  // Installing kDefaultBpSystem replaces the custom ticks.
  BpSetSystem(kDefaultBpSystem);
  EXPECT_NE(BpSys().ticks, partial.ticks);
}
