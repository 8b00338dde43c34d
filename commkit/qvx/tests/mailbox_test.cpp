// The mailbox against the stand-in host: listing with headers, further
// recipients in batches, sending with recipients and parts, retrieving and
// deleting, and each of its errors from a case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commkit/qvx/mailbox.h"
#include "commkit/qvx/tests/service_fixture.h"

namespace {

using namespace servicetest;

// What the client's callbacks saw, and how they answer.
struct Client {
  // Returned by Approve; the case that sets it to 0 expects the send to end with "Message send
  // surcharge was not approved".
  int approveAnswer = 1;
  std::vector<int> readAnswers;  // bytes per call; beyond the list, 0
  // Counts every ReadPart call, including those past readAnswers that return 0, so a part read as
  // 2000 and then 500 bytes ends with a third call.
  size_t reads = 0;
  // Returned by WriteData; 0 stops a retrieval with "Data write error".
  int writeAnswer = 1;
  // The bytes and calls WriteData saw; an empty final chunk adds a call but no bytes.
  std::string written;
  int writes = 0;
  // One entry per Lists call: the block's two counts added together.
  std::vector<unsigned> batches;
  int listsAnswer = 1;
  // How many entries the last approval carried.
  unsigned approvedNamed = 0;
};
// Records the approval's entry count and answers with approveAnswer.
int BP_CALL Approve(MailboxResults* results, void* context) {
  auto* c = static_cast<Client*>(context);
  c->approvedNamed = results->count;
  return c->approveAnswer;
}
int BP_CALL ReadPart(const MailboxPartDescriptor*, uint8_t* buffer, int size, void* context) {
  auto* c = static_cast<Client*>(context);
  // Answers from readAnswers in call order, then 0 once the list runs out; a negative answer skips
  // the clip and the fill and is returned as it is, which the read-error case relies on.
  int n = c->reads < c->readAnswers.size() ? c->readAnswers[c->reads] : 0;
  ++c->reads;
  if (n > size) n = size;
  // Fills with a repeating alphabet so the blocks carry recognisable bytes.
  for (int i = 0; i < n; ++i) buffer[i] = uint8_t('a' + i % 26);
  return n;
}
// The third argument is ignored; each call appends its bytes and answers writeAnswer.
int BP_CALL WriteData(const uint8_t* data, int length, int, void* context) {
  auto* c = static_cast<Client*>(context);
  c->written.append(reinterpret_cast<const char*>(data), size_t(length));
  ++c->writes;
  return c->writeAnswer;
}
int BP_CALL Lists(MailboxAddressBlock* block, void* context) {
  auto* c = static_cast<Client*>(context);
  // The batch size is the block's two counts summed, so a batch from either list is recorded the
  // same way.
  c->batches.push_back(block->counts[0] + block->counts[1]);
  return c->listsAnswer;
}

// Mailbox information: rights word and the first send's recipient limit.
std::string Info(unsigned rights, unsigned limit) {
  // A script line: when the host hears class 2 function 32 it sends function 42, with the rights
  // word after the date-time field and the limit as the last short.
  return "on 2 32 send * 42 1 2 3 0x45 x:c0538b71 w:" + std::to_string(rights) +
         " w:0 w:0 w:0 w:0 w:0 w:0 s:0 s:" + std::to_string(limit) + "\n";
}

// Every mailbox test loads its script through Open or Start; TearDown closes the mailbox before
// Service::TearDown destroys the session it was opened on.
struct MailboxTest : Service {
  Client c;
  Mailbox* m = nullptr;
  // The information line goes first in the script because MailboxOpen requests it at once; the
  // fourth callback is left null, and the test that needs it calls MailboxOpen itself.
  void Open(const std::string& script, unsigned rights = 0, unsigned limit = 2) {
    Start(Info(rights, limit) + script);
    m = MailboxOpen(s, "user", "box", 7, Approve, ReadPart, WriteData, nullptr, Lists);
    ASSERT_NE(m, nullptr) << QvxGetError(s);
  }
  void TearDown() override {
    MailboxClose(m);
    Service::TearDown();
  }
  // Frees the text through the counted heap, so reading an error leaves LiveBlocks unchanged; a
  // null text reads as "(none)".
  std::string Error() {
    char* text = MailboxErrorText(m);
    std::string got = text ? text : "(none)";
    BpSys().memFree(text);
    return got;
  }
};

// Without a write callback the open gives none, while a missing Lists callback is accepted; the
// script's second line makes the third open fail with the host's refusal.
TEST_F(MailboxTest, OpenNeedsItsCallbacksAndTheHostsInformation) {
  Start(Info(0, 5) + "on 2 32 fail 1 \"no mailbox\"");
  EXPECT_EQ(MailboxOpen(s, "u", "b", 0, Approve, ReadPart, nullptr, nullptr, nullptr), nullptr);
  m = MailboxOpen(s, "user", "box", 7, Approve, ReadPart, WriteData, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(HostHeard("2 32 7573657200626f78000700"));
  EXPECT_EQ(At<uint8_t>(MailboxInfo(m), 3), 1);  // the packed byte's fields
  EXPECT_EQ(At<uint8_t>(MailboxInfo(m), 4), 1);
  // The limit 5 passed to Info is read back as the short at offset 28 of the information record.
  EXPECT_EQ(At<uint16_t>(MailboxInfo(m), 28), 5);
  EXPECT_EQ(MailboxOpen(s, "user", "box", 7, Approve, ReadPart, WriteData, nullptr, nullptr), nullptr);
  EXPECT_EQ(QvxGetError(s), kQvxErrFailure);
}

// The list reply carries two entries, numbered 11 and 12, and each gets its own header request;
// the second header's flags word is 0, so that summary gets no header fields.
TEST_F(MailboxTest, ListBuildsSummariesFromEntriesAndHeaders) {
  Open(
      "on 2 33 send * 34 0x03 w:2 w:11 \"Ann\" \"ann@x\" \"c1\" x:c0538b71 w:12 \"Bob\" \"bob@x\" \"c2\" x:c0538b71\n"
      "on 2 35 send * 36 w:0x01d1 \"First\" w:3 1 \"n\" \"a@b\" \"more\" 1 2 l:300 \"p\" \"q\" 4 l:5\n"
      "on 2 35 send * 36 w:0x0000\n");
  // A search with no pairs is valid; a null search and one of 256 pairs are both refused, with the
  // same text.
  MailboxSearch search{0, nullptr};
  MailboxSummary* list = MailboxList(m, 1, 2, &search);
  ASSERT_NE(list, nullptr) << Error();
  EXPECT_TRUE(HostHeard("2 33 0102001b00"));
  EXPECT_TRUE(HostHeard("2 35 0b00f403"));  // part mask 1012
  EXPECT_EQ(std::string(list->senderName), "Ann");
  EXPECT_EQ(std::string(list->subject), "First");
  EXPECT_EQ(std::string(list->listText), "c1");
  EXPECT_EQ(std::string(list->headerText), "more");
  EXPECT_EQ(list->dateTime[2], 10);
  EXPECT_EQ(list->number, 11);
  ASSERT_EQ(list->counts[0], 1);
  EXPECT_EQ(std::string(list->lists[0][0].address), "a@b");
  ASSERT_EQ(list->partCount, 1);
  EXPECT_EQ(uint32_t(list->parts[0].size), 300u);
  EXPECT_EQ(std::string(list->parts[0].b), "q");
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(std::string(list->next->subject), "");  // the header has none
  EXPECT_EQ(list->next->next, nullptr);
  MailboxFreeList(list);
  EXPECT_EQ(MailboxList(m, 1, 2, nullptr), nullptr);
  EXPECT_EQ(Error(), "Invalid search parameters specified");
  // The request counts its entries in a byte: more would search for less.
  std::vector<QvxServicePair> many(256, QvxServicePair{1, "x"});
  MailboxSearch tooMany{256, many.data()};
  EXPECT_EQ(MailboxList(m, 1, 2, &tooMany), nullptr);
  EXPECT_EQ(Error(), "Invalid search parameters specified");
  EXPECT_EQ(LiveBlocks(), 2);  // the mailbox and its information
}

TEST_F(MailboxTest, AFailedCopyDropsTheSummariesBuilt) {
  Open(
      "on 2 33 send * 34 0 w:1 w:11 \"Ann\" \"ann@x\"\n"
      "on 2 35 send * 36 w:0x0001 \"First\"\n");
  MailboxSearch search{0, nullptr};
  g_failAfter = 4;  // the list, its entries, the header, and not the summary
  // Either failure point frees every summary built so far, so LiveBlocks drops back to the mailbox
  // and its information.
  EXPECT_EQ(MailboxList(m, 1, 2, &search), nullptr);
  g_failAfter = -1;
  EXPECT_EQ(m->error, kMailErrQvx + 0);
  EXPECT_EQ(LiveBlocks(), 2);
  // A later failure point gives the mailbox's own out-of-memory text rather than the session's
  // error.
  g_failAfter = 7;
  EXPECT_EQ(MailboxList(m, 1, 2, &search), nullptr);
  g_failAfter = -1;
  EXPECT_EQ(Error(), "Out of memory");
  EXPECT_EQ(LiveBlocks(), 2);
}

// Total 120 with 10 already in the header leaves 110 to fetch, so the batches are 50, 50 and 10,
// starting at 10, 60 and 110; the heard requests show these starts as 0a00, 3c00 and 6e00.
TEST_F(MailboxTest, RecipientsComeInBatchesOfFifty) {
  std::string batch50 = "on 2 46 send * 47 50", batch10 = "on 2 46 send * 47 10";
  for (int i = 0; i < 50; ++i) batch50 += " \"n\" \"a\"";
  for (int i = 0; i < 10; ++i) batch10 += " \"n\" \"a\"";
  Open(batch50 + " 0\n" + batch50 + " 0\n" + batch10 + " 0\n");
  MailboxSummary summary{};
  summary.number = 9;
  summary.totals[0] = 120;
  summary.counts[0] = 10;
  EXPECT_EQ(MailboxGetRecipients(m, &summary, 1, 0, &c), 1) << Error();
  EXPECT_EQ(c.batches, (std::vector<unsigned>{50, 50, 10}));
  EXPECT_TRUE(
      HostHeard("2 46 09000a00003200"
                "00"));
  EXPECT_TRUE(
      HostHeard("2 46 09003c00003200"
                "00"));
  EXPECT_TRUE(
      HostHeard("2 46 09006e00000a00"
                "00"));
  EXPECT_EQ(LiveBlocks(), 2);

  // A header carrying more than the total leaves nothing to fetch.
  size_t heard = host->log.size();
  summary.counts[0] = 130;
  // Even with nothing to fetch, the call still reports success.
  EXPECT_EQ(MailboxGetRecipients(m, &summary, 1, 0, &c), 1);
  Settle();
  EXPECT_EQ(host->log.size(), heard);
  // Neither list, or no callback: 1539.
  EXPECT_EQ(MailboxGetRecipients(m, &summary, 0, 0, &c), 0);
  EXPECT_EQ(Error(), "Invalid message retrieval parameters specified");
}

// Five second-list recipients are expected, but the host's batch holds none; the fetch ends with
// the session's error, and Lists is never called.
TEST_F(MailboxTest, AnEmptyBatchEndsTheFetch) {
  Open("on 2 46 send * 47 0 0\n");
  MailboxSummary summary{};
  summary.totals[1] = 5;
  EXPECT_EQ(MailboxGetRecipients(m, &summary, 0, 1, &c), 0);
  EXPECT_EQ(m->error, kMailErrQvx + 0);
  EXPECT_TRUE(c.batches.empty());
}

// Four recipients against a limit of 2: the first request names a and b, then c and d follow one
// per function-48 request with index bytes 00 and 01; the part of 2500 bytes goes out in
// function-4 blocks.
TEST_F(MailboxTest, SendCutsTheRecipientsAtTheLimitAndSendsThePartsInBlocks) {
  Open(
      "on 2 40 none\n"
      "on 2 48 none\n"
      "on 2 48 send * 45 l:7 s:0\n"
      "on 2 41 ack\n"
      "on 2 37 send * 38 1 2 3 0 x:c0538b71 \"sent\"\n");
  MailboxRecipient r4{nullptr, const_cast<char*>("d"), const_cast<char*>("d@x"), 0, 0};
  MailboxRecipient r3{&r4, const_cast<char*>("c"), const_cast<char*>("c@x"), 0, 0};
  MailboxRecipient r2{&r3, const_cast<char*>("b"), const_cast<char*>("b@x"), 0, 0};
  MailboxRecipient r1{&r2, const_cast<char*>("a"), const_cast<char*>("a@x"), 0x0102, 3};
  MailboxPartDescriptor part{2500, 1, 2};
  MailboxMessage message{};
  message.s1 = "Subject";
  message.s2 = "";
  message.recipients = &r1;
  message.recipientTotal = 4;
  message.partCount = 1;
  message.parts = &part;
  // The third read returns 0 and ends the part, so three reads produce two blocks.
  c.readAnswers = {2000, 500};
  void* confirmation = MailboxSend(m, &message, &c);
  ASSERT_NE(confirmation, nullptr) << Error();
  EXPECT_EQ(Str(confirmation, 12), "sent");
  QvxC2F37Free(confirmation);
  // Flag 16, the total, the first two recipients, the part.
  EXPECT_TRUE(
      HostHeard("2 40 1000"
                "5375626a65637400"
                "00"
                "0400"
                "02"
                "6100614078000201"
                "03"
                "6200624078000000"
                "00"
                "01"
                "c4090000"
                "01"
                "02000000"));
  EXPECT_TRUE(HostHeard("2 48 00630063407800000000"));
  EXPECT_TRUE(HostHeard("2 48 01640064407800000000"));
  EXPECT_TRUE(HostHeard("2 41 000000"));
  Settle();
  int blocks = 0;
  for (const auto& entry : host->log)
    if (entry.compare(0, 6, "2 4 29") == 0) ++blocks;
  EXPECT_EQ(blocks, 2);
  EXPECT_EQ(c.reads, 3u);
}

// The host counts the recipients the client adds after the message's own;
// the approval must see those it names, not an empty entry.
MailboxRecipient* BP_CALL MoreRecipients(void*) {
  // Builds recipient e from the counted heap; its next field stays null because CountedAlloc
  // zeroes each block, and LiveBlocks back at 2 shows the send frees it.
  auto* r = static_cast<MailboxRecipient*>(BpSys().memAlloc(sizeof(MailboxRecipient)));
  r->name = static_cast<char*>(BpSys().memAlloc(2));
  std::strcpy(r->name, "e");
  r->address = static_cast<char*>(BpSys().memAlloc(4));
  std::strcpy(r->address, "e@x");
  return r;
}
std::string namedAddress;
// Appends each result entry's recipient address, or "(none)" for an entry without one, so the
// order of the entries shows in the string.
int BP_CALL ApproveNamed(MailboxResults* results, void*) {
  namedAddress.clear();
  for (uint16_t i = 0; i < results->count; ++i)
    namedAddress += results->entries[i].recipient ? results->entries[i].recipient->address : "(none)";
  return 1;
}
// The total of 2 exceeds the single listed recipient, so the second comes from MoreRecipients and
// goes out by function 48 with index 01; the approval must resolve both problem entries, to a@x
// and e@x.
TEST_F(MailboxTest, AProblemWithARecipientTheClientAddedNamesThatRecipient) {
  Start(Info(0, 2) +
        "on 2 40 none\n"
        "on 2 48 send * 45 l:0 s:2 s:0 9 s:1 7\n");
  m = MailboxOpen(s, "user", "box", 7, ApproveNamed, ReadPart, WriteData, MoreRecipients, Lists);
  ASSERT_NE(m, nullptr);
  MailboxRecipient r1{nullptr, const_cast<char*>("a"), const_cast<char*>("a@x"), 0, 0};
  MailboxMessage message{};
  message.recipients = &r1;
  message.recipientTotal = 2;
  EXPECT_EQ(MailboxSend(m, &message, &c), nullptr);
  EXPECT_EQ(Error(), "Some specified addresses were invalid");
  EXPECT_TRUE(HostHeard("2 48 01650065407800000000"));
  EXPECT_EQ(namedAddress, "a@xe@x");
  EXPECT_EQ(LiveBlocks(), 2);
}

// The first request counts its recipients in a byte: a host limit past 255
// must not send a count that misreads the list.
TEST_F(MailboxTest, AHostLimitPastAByteStillCutsTheFirstRequestAt255) {
  // With 257 recipients and a limit of 300, the first request carries 255 (count byte ff); the
  // remaining 2 follow in two function-48 requests with indices 00 and 01.
  Open(
      "on 2 40 none\n"
      "on 2 48 none\n"
      "on 2 48 send * 45 l:0 s:0\n"
      "on 2 37 send * 38 1 2 3 0 x:c0538b71 \"ok\"\n",
      0, 300);
  // Recipients are chained through their first field, and the last one ends the chain with null.
  std::vector<MailboxRecipient> recipients(257);
  for (size_t i = 0; i < recipients.size(); ++i)
    recipients[i] = {i + 1 < recipients.size() ? &recipients[i + 1] : nullptr, const_cast<char*>("a"),
                     const_cast<char*>("a@x"), 0, 0};
  MailboxMessage message{};
  message.s1 = "";
  message.s2 = "";
  message.recipients = recipients.data();
  message.recipientTotal = 257;
  void* confirmation = MailboxSend(m, &message, &c);
  ASSERT_NE(confirmation, nullptr) << Error();
  QvxC2F37Free(confirmation);
  EXPECT_TRUE(HostHeardAny("2 40 1000000001" "01ff"));
  EXPECT_TRUE(HostHeard("2 48 00610061407800000000"));
  EXPECT_TRUE(HostHeard("2 48 01610061407800000000"));
}

TEST_F(MailboxTest, SendRefusals) {
  struct Case {
    unsigned rights, limit;
    const char* reply45;
    int approve;
    std::vector<int> reads;
    const char* error;
  } cases[] = {
      {1, 2, "", 1, {}, "This mailbox is not authorized to send"},
      {0, 0, "", 1, {}, "Invalid mailbox configuration"},
      {0, 2, "on 2 40 send * 45 l:0 s:1 s:0 9\n", 1, {}, "Some specified addresses were invalid"},
      {0, 2, "on 2 40 send * 45 l:0 s:0\n", 0, {}, "Message send surcharge was not approved"},
      {0, 2, "on 2 40 send * 45 l:0 s:0\non 2 41 ack\n", 1, {-1}, "Data read error"},
  };
  // Every case rebuilds the session and resets the Client, so the counts, answers and LiveBlocks
  // baseline do not carry over from one case to the next.
  for (const auto& k : cases) {
    MailboxClose(m);
    m = nullptr;
    Service::TearDown();
    Service::SetUp();
    c = Client{};
    Open(k.reply45, k.rights, k.limit);
    MailboxRecipient r1{nullptr, const_cast<char*>("a"), const_cast<char*>("a@x"), 0, 0};
    MailboxPartDescriptor part{10, 0, 0};
    MailboxMessage message{};
    message.recipients = &r1;
    message.recipientTotal = 1;
    message.partCount = 1;
    message.parts = &part;
    c.approveAnswer = k.approve;
    c.readAnswers = k.reads;
    EXPECT_EQ(MailboxSend(m, &message, &c), nullptr) << k.error;
    EXPECT_EQ(Error(), k.error);
    EXPECT_EQ(LiveBlocks(), 2) << k.error;
  }
}

// A part whose first read returns 0 is sent only in the function-41 request, with no class-2
// function-4 block after it.
TEST_F(MailboxTest, AReadCallbackEndingAtOnceSendsThePartWithoutBlocks) {
  Open("on 2 40 send * 45 l:0 s:0\non 2 41 ack\non 2 37 send * 38 1 2 3 0 x:c0538b71 \"ok\"\n");
  MailboxRecipient r1{nullptr, const_cast<char*>("a"), const_cast<char*>("a@x"), 0, 0};
  MailboxPartDescriptor part{0, 0, 0};
  MailboxMessage message{};
  message.recipients = &r1;
  message.recipientTotal = 1;
  message.partCount = 1;
  message.parts = &part;
  void* confirmation = MailboxSend(m, &message, &c);
  ASSERT_NE(confirmation, nullptr) << Error();
  QvxC2F37Free(confirmation);
  EXPECT_TRUE(HostHeard("2 41 000000"));
  EXPECT_FALSE(HostHeardAny("2 4 "));
}

// The chunks 0102 and 03 and then an empty reply are handed to WriteData in order; only after that
// does the deletion with reason 3 send function 43 for message 5.
TEST_F(MailboxTest, RetrieveHandsOverEachChunkThenAnEmptyOneAndDeletes) {
  Open(
      "on 2 49 send * 4 49 x:0102; send * 4 49 x:03; send * 4 49\n"
      "on 2 43 send * 44 1 w:5 0\n");
  QvxServiceDeletion deletion{3, 0, 0, 0};
  MailboxSummary summary{};
  summary.attribute[0] = 6;
  EXPECT_EQ(MailboxRetrieve(m, 5, &summary, &deletion, &c), 1) << Error();
  EXPECT_TRUE(HostHeard("2 49 050006d00703"));
  EXPECT_EQ(c.written, std::string("\x01\x02\x03", 3));
  EXPECT_EQ(c.writes, 3);  // two chunks and the empty end
  EXPECT_TRUE(HostHeard("2 43 01030500"));
}

// The first refused write stops the retrieval, and function 5 naming 49 (0x31) is sent to cancel
// it.
TEST_F(MailboxTest, RetrieveStopsWhenTheClientCannotWrite) {
  Open("on 2 49 send * 4 49 x:0102; send * 4 49 x:03; send * 4 49\n");
  c.writeAnswer = 0;
  QvxServiceDeletion deletion{1, 0, 0, 0};
  EXPECT_EQ(MailboxRetrieve(m, 5, nullptr, &deletion, &c), 0);
  EXPECT_EQ(Error(), "Data write error");
  EXPECT_TRUE(HostHeard("2 5 31"));
}

// Rights 4 refuse deletion for reason 1 without a request; reason 4 is sent, and the host's result
// 2 becomes "Could not delete message from the host".
TEST_F(MailboxTest, DeleteRightsAndResults) {
  Open(
      "on 2 43 send * 44 1 w:5 2\n"
      "on 2 43 fail 1 \"busy\"\n"
      "on 2 43 send * 44 2 w:5 0 w:6 0\n"
      "on 2 43 send * 44 2 w:5 0 w:6 1\n",
      4);
  QvxServiceDeletion reason1{1, 0, 0, 0};
  EXPECT_EQ(MailboxDelete(m, 5, &reason1), 0);
  EXPECT_EQ(Error(), "This mailbox is not authorized to delete messages");
  QvxServiceDeletion reason4{4, 0, 0, 0};
  EXPECT_EQ(MailboxDelete(m, 5, &reason4), 0);
  EXPECT_EQ(Error(), "Could not delete message from the host");
  // A failed request must not look like success.
  QvxServiceDeletion many[2] = {{3, 5, 0, 0}, {2, 6, 0x0b0a1e00, 0x380c}};
  EXPECT_EQ(MailboxDeleteMany(m, 2, many), nullptr);
  EXPECT_EQ(m->error, kMailErrQvx + 0);
  EXPECT_EQ(Error(), "busy");
  // When every entry of the reply carries 0, the call gives none and leaves no error; only the
  // next reply, which has a nonzero entry, yields a results record that must be freed.
  EXPECT_EQ(MailboxDeleteMany(m, 2, many), nullptr);
  EXPECT_EQ(m->error, 0);
  EXPECT_TRUE(HostHeard("2 43 02030500020600c0538b71"));
  void* results = MailboxDeleteMany(m, 2, many);
  ASSERT_NE(results, nullptr);
  QvxC2F43Free(results);
  EXPECT_EQ(LiveBlocks(), 2);
}

}  // namespace
