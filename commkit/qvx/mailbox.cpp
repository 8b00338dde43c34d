// The mailbox over the class-2 requests: open, list with headers, further
// recipients, send with recipients and parts, retrieve and delete.
#include "commkit/qvx/mailbox.h"

#include <cstring>
#include <string>

#include "commkit/qvx/qvx_internal.h"
#include "commkit/qvx/qvx_service_table.h"

namespace {

// Presents the class-2 requests as mail operations on a Mailbox that holds the session, the
// function-32 info record and the client's callbacks. Each operation clears the mailbox's error
// first and sets it through Fail, so the error always belongs to the last call. Records from the
// layout reader are read by byte offset with At, and Take moves their arrays into the caller's
// structures before the record is freed. Listing joins the function-33 list with one function-35
// header per message. Sending goes function 40, then function-48 batches, approval, part uploads
// and the function-37 confirmation, while retrieval streams function-49 chunks into writeData and
// can delete through function 43.
const BpSystem& S() { return BpSys(); }
// The offsets below grow by this because the records keep pointer fields packed between byte-sized
// ones.
constexpr size_t P = sizeof(void*);

// memcpy reads a field at any offset, since packed record fields need not be aligned for T.
template <class T>
T At(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}
// Takes a pointer out of a record, leaving none behind for its free.
template <class T>
T* Take(void* record, size_t offset) {
  T* value = At<T*>(record, offset);
  std::memset(static_cast<uint8_t*>(record) + offset, 0, sizeof value);
  return value;
}

// Where the records of class 2 keep their fields.
namespace info {
// The info record's rights word and recipient limit: Rights tests bit 1 before sending and bit 4
// before deleting, and MailboxSend batches recipients by the limit.
constexpr size_t kRights = 12;
constexpr size_t kLimit = 28;
}  // namespace info
namespace entry {  // message list entry: the next entry, then G, the number, A, B, C, ...
// With 8-byte pointers: number at 9, A at 11, B at 19, C at 27, the six date-time bytes at 35,
// value at 41 and the four attribute bytes at 45.
constexpr size_t kNumber = P + 1, kA = P + 3, kB = 3 + 2 * P, kC = 3 + 3 * P, kDateTime = 3 + 4 * P, kValue = 9 + 4 * P,
                 kAttribute = 13 + 4 * P;
}  // namespace entry
namespace header {
// Its counted arrays keep their counts in a byte.
constexpr size_t kSubject = 2, kTotal1 = 12 + 2 * P, kTotal2 = 14 + 2 * P, kList1 = 16 + 2 * P, kList2 = 17 + 3 * P,
                 kText = 18 + 4 * P, kDateTime2 = 18 + 5 * P, kParts = 24 + 5 * P;
}  // namespace header

// Returns false so int-returning callers give 0; pointer-returning callers pair it with nullptr by
// the comma operator.
bool Fail(Mailbox* m, uint16_t error) {
  m->error = error;
  return false;
}

// A null text copies as an empty string, so a null result means only that allocation failed.
char* Copy(const char* text) {
  const char* from = text ? text : "";
  auto* copy = static_cast<char*>(S().memAlloc(std::strlen(from) + 1));
  if (copy) std::strcpy(copy, from);
  return copy;
}

// Each array loop tests its pointer first, so summaries whose arrays were never moved over are
// freed as well.
void FreeSummary(MailboxSummary* m) {
  S().memFree(m->senderName);
  S().memFree(m->senderAddress);
  S().memFree(m->subject);
  S().memFree(m->listText);
  S().memFree(m->headerText);
  for (int l = 0; l < 2; ++l) {
    for (uint16_t i = 0; m->lists[l] && i < m->counts[l]; ++i) {
      S().memFree(m->lists[l][i].name);
      S().memFree(m->lists[l][i].address);
    }
    S().memFree(m->lists[l]);
  }
  for (uint16_t i = 0; m->parts && i < m->partCount; ++i) {
    S().memFree(m->parts[i].a);
    S().memFree(m->parts[i].b);
  }
  S().memFree(m->parts);
  S().memFree(m);
}

// A summary from a list entry and the header (whose arrays move over).
MailboxSummary* Summarise(const void* listEntry, void* head) {
  // Every field FreeSummary touches is assigned before the check below, so a summary that fails
  // partway can be freed.
  auto* m = static_cast<MailboxSummary*>(S().memAlloc(sizeof(MailboxSummary)));
  if (!m) return nullptr;
  m->senderName = Copy(At<const char*>(listEntry, entry::kA));
  m->senderAddress = Copy(At<const char*>(listEntry, entry::kB));
  m->subject = Copy(At<const char*>(head, header::kSubject));
  const char* c = At<const char*>(listEntry, entry::kC);
  const char* h = At<const char*>(head, header::kText);
  // These two stay null when absent, unlike the sender and subject, which Copy turns into empty
  // strings; the check below tells absence apart from a failed copy.
  m->listText = c ? Copy(c) : nullptr;
  m->headerText = h ? Copy(h) : nullptr;
  std::memcpy(m->dateTime, static_cast<const uint8_t*>(listEntry) + entry::kDateTime, 6);
  std::memcpy(m->headerDateTime, static_cast<const uint8_t*>(head) + header::kDateTime2, 6);
  m->number = At<uint16_t>(listEntry, entry::kNumber);
  std::memcpy(m->attribute, static_cast<const uint8_t*>(listEntry) + entry::kAttribute, 4);
  m->value = At<uint32_t>(listEntry, entry::kValue);
  m->totals[0] = At<uint16_t>(head, header::kTotal1);
  m->totals[1] = At<uint16_t>(head, header::kTotal2);
  // The counts sit in single bytes before each array; Take clears the header's pointers so freeing
  // the header afterwards leaves the arrays to the summary.
  m->counts[0] = At<uint8_t>(head, header::kList1);
  m->lists[0] = Take<MailboxAddress>(head, header::kList1 + 1);
  m->counts[1] = At<uint8_t>(head, header::kList2);
  m->lists[1] = Take<MailboxAddress>(head, header::kList2 + 1);
  m->partCount = At<uint8_t>(head, header::kParts);
  m->parts = Take<MailboxPart>(head, header::kParts + 1);
  if (!m->senderName || !m->senderAddress || !m->subject || (c && !m->listText) || (h && !m->headerText)) {
    FreeSummary(m);
    return nullptr;
  }
  return m;
}

// Copies name and address, so the copy outlives both the message's list and the callback's
// batches.
MailboxRecipient* CopyRecipient(const MailboxRecipient* from) {
  auto* r = static_cast<MailboxRecipient*>(S().memAlloc(sizeof(MailboxRecipient)));
  if (!r) return nullptr;
  r->name = Copy(from->name);
  r->address = Copy(from->address);
  r->attribute = from->attribute;
  r->byte = from->byte;
  if (!r->name || !r->address) {
    MailboxFreeRecipients(r);
    return nullptr;
  }
  return r;
}

// Puts the fields in the order QvxC2F48 takes them in SendBatch.
void PutRecipient(QvxSession* s, const MailboxRecipient* r) {
  QvxPutString(s, r->name);
  QvxPutString(s, r->address);
  QvxPutWord(s, r->attribute);
  QvxPutByte(s, r->byte);
}

// Sends the recipients of one function-48 batch; `last` marks the final one.
bool SendBatch(Mailbox* m, const MailboxRecipient* r, unsigned count, bool last) {
  // Stops at count or the end of the list; only the final recipient of a last batch goes with 1,
  // so a last batch of 3 goes 0, 0, 1.
  for (unsigned i = 0; i < count && r; ++i, r = r->next) {
    bool end = last && (i + 1 == count || !r->next);
    if (!QvxC2F48(m->session, end ? 1 : 0, r->name, r->address, r->attribute, r->byte)) return false;
  }
  return true;
}

// One part: function 41 (acknowledged), then its blocks as function-4 packets.
bool SendPart(Mailbox* m, unsigned index, const MailboxPartDescriptor* part, void* context) {
  // Announces the part by index with two empty strings and waits for the acknowledgement before
  // any block is sent.
  QvxSession* s = m->session;
  QvxBeginRequest(s, 2, 41);
  QvxPutByte(s, uint8_t(index));
  QvxPutString(s, nullptr);
  QvxPutString(s, nullptr);
  if (!QvxSendRequest(s) || !QvxAwaitReply(s, 2, 41, 1)) return Fail(m, kMailErrQvx);
  uint8_t buffer[kMailBlockSize];
  for (;;) {
    // The callback returns the bytes read: negative fails the send, zero ends the part, and more
    // than 2000 is cut to 2000.
    int got = m->readPart(part, buffer, kMailBlockSize, context);
    if (got < 0) return Fail(m, kMailErrRead);
    if (got == 0) return true;
    if (got > kMailBlockSize) got = kMailBlockSize;
    QvxBeginRequest(s, 2, 4);
    QvxPutByte(s, 41);
    for (int i = 0; i < got; ++i) QvxPutByte(s, buffer[i]);
    if (!QvxSendRequest(s)) return Fail(m, kMailErrQvx);
  }
}

// Without an info record no rights bit counts as set.
bool Rights(const Mailbox* m, uint16_t bit) { return m->info && (At<uint16_t>(m->info, info::kRights) & bit); }

}  // namespace

extern "C" {

Mailbox* BP_CALL MailboxOpen(QvxSession* s, const char* a, const char* b, uint16_t w, MailboxApprove approve,
                             MailboxReadPart readPart, MailboxWriteData writeData, MailboxMoreRecipients moreRecipients,
                             MailboxRecipientLists recipientLists) {
  // The approve, readPart and writeData callbacks are required; moreRecipients and recipientLists
  // may be null.
  if (!s || !approve || !readPart || !writeData) return nullptr;
  auto* m = static_cast<Mailbox*>(S().memAlloc(sizeof(Mailbox)));
  if (!m) {
    // No mailbox exists yet to hold an error, so it goes on the session.
    s->error = kQvxErrMemory;
    return nullptr;
  }
  // When function 32 fails, its error stays on the session and the mailbox is freed.
  m->info = QvxC2F32(s, a, b, w);
  if (!m->info) {
    S().memFree(m);
    return nullptr;
  }
  m->session = s;
  m->approve = approve;
  m->readPart = readPart;
  m->writeData = writeData;
  m->moreRecipients = moreRecipients;
  m->recipientLists = recipientLists;
  return m;
}

// Frees the info record and the mailbox; the session stays open.
void BP_CALL MailboxClose(Mailbox* m) {
  if (!m) return;
  QvxC2F32Free(m->info);
  S().memFree(m);
}

void* BP_CALL MailboxInfo(Mailbox* m) { return m ? m->info : nullptr; }

// Builds one summary per listed message, in list order; any failure discards all of them and
// returns null with the mailbox's error set.
MailboxSummary* BP_CALL MailboxList(Mailbox* m, uint8_t byte, uint16_t w, const MailboxSearch* search) {
  if (!m) return nullptr;
  m->error = 0;
  // The request counts its entries in a byte.
  if (!search || search->count > 255) return Fail(m, kMailErrSearch), nullptr;
  void* list = QvxC2F33(m->session, byte, w, kMailListSelector, uint8_t(search->count), search->entries);
  if (!list) return Fail(m, kMailErrQvx), nullptr;
  // The list record keeps its entry count as a word at 1 and the first entry at 3; each entry
  // links to the next through its first pointer, and the loop stops at whichever ends first.
  uint16_t count = At<uint16_t>(list, 1);
  const uint8_t* e = At<const uint8_t*>(list, 3);  // the first of the linked entries
  MailboxSummary *head = nullptr, **tail = &head;
  for (uint16_t i = 0; e && i < count; ++i, e = At<const uint8_t*>(e, 0)) {
    void* h = QvxC2F35(m->session, At<uint16_t>(e, entry::kNumber), kMailPartMask);
    if (!h) {
      m->error = kMailErrQvx;
      break;
    }
    MailboxSummary* summary = Summarise(e, h);
    // Freed at once, after Summarise has moved the header's arrays out.
    QvxC2F35Free(h);
    if (!summary) {
      m->error = kMailErrMemory;
      break;
    }
    *tail = summary;
    tail = &summary->next;
  }
  QvxC2F33Free(list);
  if (m->error) {
    MailboxFreeList(head);
    return nullptr;
  }
  return head;
}

void BP_CALL MailboxFreeList(MailboxSummary* list) {
  while (list) {
    MailboxSummary* next = list->next;
    FreeSummary(list);
    list = next;
  }
}

// Fetches the rest of the chosen address lists through function 46 in batches of at most 50 from
// the count already held. With 10 held of 125, it asks for 50 from 10, 50 from 60 and 15 from 110,
// each start moved on by what the host actually brought.
int BP_CALL MailboxGetRecipients(Mailbox* m, const MailboxSummary* summary, int first, int second, void* context) {
  if (!m) return 0;
  m->error = 0;
  if (!summary || !m->recipientLists || (!first && !second)) return Fail(m, kMailErrRetrieval);
  const int chosen[2] = {first, second};
  for (int l = 0; l < 2; ++l) {
    if (!chosen[l]) continue;
    // A header that already carried the whole list (or more than its
    // total) leaves nothing to fetch.
    unsigned have = summary->counts[l], total = summary->totals[l];
    while (have < total) {
      unsigned batch = total - have < kMailRecipientBatch ? total - have : kMailRecipientBatch;
      void* block = QvxC2F46(m->session, summary->number, uint16_t(have), uint8_t(l), uint16_t(batch), 0);
      if (!block) return Fail(m, kMailErrQvx);
      // The block is {count byte, array} twice.
      unsigned brought = At<uint8_t>(block, l * (1 + P));
      MailboxAddressBlock addresses{};
      for (int k = 0; k < 2; ++k) {
        addresses.counts[k] = At<uint8_t>(block, k * (1 + P));
        addresses.lists[k] = At<MailboxAddress*>(block, k * (1 + P) + 1);
      }
      // The address arrays point into the block, which is freed right after the callback, so the
      // callback must copy what it keeps.
      int goOn = brought ? m->recipientLists(&addresses, context) : 1;
      QvxC2F46Free(block);
      // A batch that brings nothing would be asked for again for ever.
      if (!brought) return Fail(m, kMailErrQvx);
      if (!goOn) return Fail(m, kMailErrWrite);
      have += brought;
    }
  }
  if (QvxGetError(m->session)) return Fail(m, kMailErrQvx);
  return 1;
}

// Rights bit 1 forbids sending. The limit from the info record sizes the recipient batches, and
// flag 16 marks recipients beyond those in the first request.
void* BP_CALL MailboxSend(Mailbox* m, const MailboxMessage* message, void* context) {
  if (!m || !message) return nullptr;
  m->error = 0;
  if (!m->info) return Fail(m, kMailErrConfiguration), nullptr;
  if (Rights(m, 1)) return Fail(m, kMailErrNoSend), nullptr;
  unsigned limit = At<uint16_t>(m->info, info::kLimit);
  // Without room for one recipient the batches would never end.
  if (limit == 0) return Fail(m, kMailErrConfiguration), nullptr;
  // The first request counts its recipients in a byte.
  if (limit > 255) limit = 255;
  uint16_t flags = 0;
  if (message->firstOption) flags |= 8;
  if (message->hasDateTime1) flags |= 1;
  if (message->hasDateTime2) flags |= 2;
  if (message->text) flags |= 4;
  unsigned listed = 0;
  for (const MailboxRecipient* r = message->recipients; r; r = r->next) ++listed;
  unsigned first = listed;
  // With a limit of 100 and 250 listed, the request carries 100, and batches of 100 and 50 follow
  // through function 48.
  if (listed > limit) {
    first = limit;
    flags |= 16;
  }
  if (m->moreRecipients && message->recipientTotal > listed) flags |= 16;

  QvxSession* s = m->session;
  // The client's batches stay until the reply's problem recipients are
  // copied, since the reply counts them after the message's own.
  struct Batches {
    MailboxRecipient* head = nullptr;
    ~Batches() { MailboxFreeRecipients(head); }
  } kept;
  MailboxRecipient** keptTail = &kept.head;
  if (QvxPollClient(s)) return Fail(m, kMailErrQvx), nullptr;
  QvxBeginRequest(s, 2, 40);
  QvxPutWord(s, flags);
  QvxPutString(s, message->s1);
  QvxPutString(s, message->s2);
  if (flags & 1) QvxPutDateTime(s, message->dateTime1Low, message->dateTime1High);
  if (flags & 2) QvxPutDateTime(s, message->dateTime2Low, message->dateTime2High);
  if (flags & 4) QvxPutString(s, message->text);
  // The total sent is the larger of recipientTotal and the listed count, so a zero recipientTotal
  // with 250 listed sends 250.
  if (flags & 16) QvxPutWord(s, message->recipientTotal > listed ? message->recipientTotal : uint16_t(listed));
  QvxPutByte(s, uint8_t(first));
  const MailboxRecipient* r = message->recipients;
  for (unsigned i = 0; i < first; ++i, r = r->next) PutRecipient(s, r);
  // The part count goes as a byte, then each part's size, a as a byte, and b.
  QvxPutByte(s, uint8_t(message->partCount));
  for (unsigned i = 0; i < message->partCount; ++i) {
    QvxPutLong(s, message->parts[i].size);
    QvxPutByte(s, uint8_t(message->parts[i].a));
    QvxPutLong(s, message->parts[i].b);
  }
  if (!QvxSendRequest(s)) return Fail(m, kMailErrQvx), nullptr;

  void* reply = nullptr;
  if (flags & 16) {
    // The cut-off recipients in batches of the limit, then the client's.
    unsigned sent = first;
    bool more = m->moreRecipients && message->recipientTotal > listed;
    while (r) {
      unsigned batch = 0;
      // Counts up to the limit from r; after is the node that follows the batch, null when the
      // batch ends the list.
      for (const MailboxRecipient* q = r; q && batch < limit; q = q->next) ++batch;
      const MailboxRecipient* after = r;
      for (unsigned i = 0; i < batch; ++i) after = after->next;
      if (!SendBatch(m, r, batch, !after && !more)) return Fail(m, kMailErrQvx), nullptr;
      sent += batch;
      r = after;
    }
    // Asks the callback until recipientTotal is reached. An empty batch fails the send, which
    // keeps the loop from asking for ever.
    while (more && sent < message->recipientTotal) {
      MailboxRecipient* batch = m->moreRecipients(context);
      unsigned count = 0;
      for (MailboxRecipient* q = batch; q; q = q->next) ++count;
      // Each batch is linked onto the kept ones even when it fails, so the destructor frees it.
      bool ok = count && SendBatch(m, batch, count, sent + count >= message->recipientTotal);
      *keptTail = batch;
      while (*keptTail) keptTail = &(*keptTail)->next;
      if (!ok) return Fail(m, kMailErrQvx), nullptr;
      sent += count;
    }
    reply = QvxC2F48Await(s);
  } else {
    if (QvxAwaitReply(s, 2, 40, 45)) reply = QvxReadLayout(s, qvx::FindServiceRow(1011)->layout);
  }
  if (!reply) return Fail(m, kMailErrQvx), nullptr;

  // The reply names the recipients with problems.
  uint16_t named = At<uint16_t>(reply, 4);
  const uint8_t* codes = static_cast<const uint8_t*>(reply) + 6;  // {n, b} each, in the record
  auto* results = static_cast<MailboxResults*>(S().memAlloc(sizeof(MailboxResults)));
  bool built = results != nullptr;
  if (built) {
    results->value = At<uint32_t>(reply, 0);
    results->entries = named ? static_cast<MailboxResult*>(S().memAlloc(sizeof(MailboxResult) * named)) : nullptr;
    built = !named || results->entries;
    for (uint16_t i = 0; built && i < named; ++i) {
      // The index counts through the message's recipients and then on into the callback's batches:
      // with 250 listed, index 260 lands on the eleventh kept recipient; an index past both gives
      // a null recipient.
      uint16_t index = At<uint16_t>(codes, 3 * i);
      const MailboxRecipient* node = message->recipients;
      uint16_t k = 0;
      for (; node && k < index; ++k) node = node->next;
      for (node = node ? node : kept.head; node && k < index; ++k) node = node->next;
      results->entries[i].code = codes[3 * i + 2];
      results->entries[i].recipient = node ? CopyRecipient(node) : nullptr;
      built = !node || results->entries[i].recipient;
      // Kept current after each entry so that a failure frees only the entries already filled.
      results->count = uint16_t(i + 1);
    }
  }
  // Freed before approval: the results hold their own copies.
  QvxC2F45Free(reply);
  if (!built) {
    MailboxFreeResults(results);
    return Fail(m, kMailErrMemory), nullptr;
  }
  // The client sees the results even when recipients were named, but any named recipient fails the
  // send whatever the answer; parts go only when none were named and the client approved.
  int approved = m->approve(results, context);
  MailboxFreeResults(results);
  if (named) return Fail(m, kMailErrAddresses), nullptr;
  if (!approved) return Fail(m, kMailErrSurcharge), nullptr;

  // SendPart sets the mailbox's error itself.
  for (unsigned i = 0; i < message->partCount; ++i)
    if (!SendPart(m, i, &message->parts[i], context)) return nullptr;
  void* confirmation = QvxC2F37(s);
  if (!confirmation) m->error = kMailErrQvx;
  return confirmation;
}

// Requests function 49 in 2000-byte blocks and hands every chunk to writeData until an empty one
// comes, then calls writeData once with length 0 to mark the end. When a deletion is given, the
// message is deleted afterwards with its reason.
int BP_CALL MailboxRetrieve(Mailbox* m, uint16_t number, const MailboxSummary* summary,
                            const QvxServiceDeletion* deletion, void* context) {
  if (!m) return 0;
  m->error = 0;
  if (!m->info) return Fail(m, kMailErrConfiguration);
  QvxSession* s = m->session;
  uint8_t reason = deletion ? uint8_t(deletion->reason) : 0;
  if (QvxPollClient(s)) return Fail(m, kMailErrQvx);
  QvxBeginRequest(s, 2, 49);
  QvxPutWord(s, number);
  QvxPutByte(s, summary ? summary->attribute[0] : 0);
  QvxPutWord(s, kMailBlockSize);
  QvxPutByte(s, reason);
  if (!QvxSendRequest(s)) return Fail(m, kMailErrQvx);
  // Chunks until an empty one; reasons 0, 4 and 5 carry text.
  bool asText = reason == 0 || reason == 4 || reason == 5;
  for (;;) {
    if (!QvxAwaitReply(s, 2, 49, 4)) return Fail(m, kMailErrQvx);
    uint16_t left = s->reader.Left();
    if (!left) break;
    int goOn;
    if (asText) {
      char* text = QvxGetString(s);
      goOn = m->writeData(reinterpret_cast<const uint8_t*>(text ? text : ""), text ? int(std::strlen(text)) : 0, reason,
                          context);
      S().memFree(text);
    } else {
      // Raw chunks point into the reader's buffer and are consumed whole by moving the position to
      // the end.
      goOn = m->writeData(s->reader.data + s->reader.position, left, reason, context);
      s->reader.position = s->reader.length;
    }
    // A refusing callback cancels the transfer with a class-2 function-5 control naming 49.
    if (!goOn) {
      uint8_t function = 49;
      QvxSendControl(s, 2, 5, &function, 1);
      return Fail(m, kMailErrWrite);
    }
  }
  if (!m->writeData(reinterpret_cast<const uint8_t*>(""), 0, reason, context)) return Fail(m, kMailErrWrite);
  if (deletion) return MailboxDelete(m, number, deletion);
  return 1;
}

int BP_CALL MailboxDelete(Mailbox* m, uint16_t number, const QvxServiceDeletion* deletion) {
  if (!m || !deletion) return 0;
  m->error = 0;
  // Rights bit 4 forbids deleting, except for reasons 3 and 4.
  if (Rights(m, 4) && deletion->reason != 3 && deletion->reason != 4) return Fail(m, kMailErrNoDelete);
  QvxServiceDeletion one = *deletion;
  one.number = number;
  void* results = QvxC2F43(m->session, 1, &one);
  if (!results) return Fail(m, kMailErrQvx);
  // Succeeds when the result has no rows or the first row's status byte, at offset 2, is zero.
  bool deleted = At<uint16_t>(results, 0) == 0 || At<const uint8_t*>(results, 2)[2] == 0;
  QvxC2F43Free(results);
  return deleted ? 1 : Fail(m, kMailErrHostDelete);
}

// Returns the results only when some row has a nonzero status byte. A null return means either all
// succeeded, with the error 0, or the request failed, with the error set.
void* BP_CALL MailboxDeleteMany(Mailbox* m, uint8_t count, const QvxServiceDeletion* entries) {
  if (!m) return nullptr;
  m->error = 0;
  void* results = QvxC2F43(m->session, count, entries);
  // A failed request must not read as success: none with an error set.
  if (!results) return Fail(m, kMailErrQvx), nullptr;
  uint16_t n = At<uint16_t>(results, 0);
  const uint8_t* rows = At<const uint8_t*>(results, 2);
  for (uint16_t i = 0; i < n; ++i)
    if (rows[3 * i + 2]) return results;
  QvxC2F43Free(results);
  return nullptr;
}

// Prefers the session's text for QVX errors, then loadText by error number, then the table, where
// 1544 maps to index 8; the text is allocated with memAlloc.
char* BP_CALL MailboxErrorText(Mailbox* m) {
  if (!m || !m->error) return nullptr;
  if (m->error == kMailErrQvx) {
    char* text = QvxErrorText(m->session);
    if (text) return text;
  }
  static const char* const kTexts[] = {"QVX error",
                                       "Out of memory",
                                       "Invalid search parameters specified",
                                       "Invalid message retrieval parameters specified",
                                       "Invalid mailbox configuration",
                                       "This mailbox is not authorized to send",
                                       "This mailbox is not authorized to delete messages",
                                       "Message send surcharge was not approved",
                                       "Some specified addresses were invalid",
                                       "Data read error",
                                       "Data write error",
                                       "Could not delete message from the host"};
  char buffer[256];
  if (S().loadText && S().loadText(m->error, buffer, sizeof buffer) > 0) return Copy(buffer);
  return Copy(kTexts[m->error - kMailErrQvx]);
}

// Frees each node along with its name and address, following next.
void BP_CALL MailboxFreeRecipients(MailboxRecipient* list) {
  while (list) {
    MailboxRecipient* next = list->next;
    S().memFree(list->name);
    S().memFree(list->address);
    S().memFree(list);
    list = next;
  }
}

// Frees each entry's recipient copy up to count, then the entries and the results.
void BP_CALL MailboxFreeResults(MailboxResults* results) {
  if (!results) return;
  for (uint16_t i = 0; results->entries && i < results->count; ++i)
    MailboxFreeRecipients(results->entries[i].recipient);
  S().memFree(results->entries);
  S().memFree(results);
}

}  // extern "C"
