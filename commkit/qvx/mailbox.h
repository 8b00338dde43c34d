// The mailbox: the class-2 service requests as mail operations for the
// toolbox's client. Data moves through the client's callbacks in blocks of
// at most 2000 bytes; the mailbox keeps its own error (1536-1547). Portable.
#pragma once
#include <cstdint>

#include "commkit/qvx/qvx_services.h"

enum : uint16_t {
  kMailErrQvx = 1536,
  kMailErrMemory = 1537,
  kMailErrSearch = 1538,
  kMailErrRetrieval = 1539,
  kMailErrConfiguration = 1540,
  kMailErrNoSend = 1541,
  kMailErrNoDelete = 1542,
  kMailErrSurcharge = 1543,
  kMailErrAddresses = 1544,
  kMailErrRead = 1545,
  kMailErrWrite = 1546,
  kMailErrHostDelete = 1547,
};
constexpr int kMailBlockSize = 2000;
constexpr uint16_t kMailPartMask = 1012;
constexpr uint8_t kMailListSelector = 27;
constexpr unsigned kMailRecipientBatch = 50;

#pragma pack(push, 1)
// A part of a message as the header describes it (21 bytes on the client).
struct MailboxPart {
  uint8_t type;
  uint32_t size;
  char* a;
  char* b;
  uint32_t byte;
  uint32_t value;
};
#pragma pack(pop)
struct MailboxAddress {
  char* name;
  char* address;
};
// One listed message, made from its list entry and its header.
struct MailboxSummary {
  MailboxSummary* next;
  char* senderName;
  char* senderAddress;
  char* subject;  // "" when the header has none
  uint8_t dateTime[6];
  uint8_t headerDateTime[6];
  char* listText;
  char* headerText;
  uint16_t number;
  uint8_t attribute[4];
  uint32_t value;
  uint16_t totals[2];  // of the two address lists
  uint16_t counts[2];  // as far as the header carried them
  MailboxAddress* lists[2];
  uint16_t partCount;
  MailboxPart* parts;
};
// The recipients of a message to send (linked), and further batches the
// more-recipients callback gives.
struct MailboxRecipient {
  MailboxRecipient* next;
  char* name;
  char* address;
  uint16_t attribute;
  uint8_t byte;
};
struct MailboxResult {
  uint16_t code;
  MailboxRecipient* recipient;  // a copy of the list node
};
struct MailboxResults {
  uint32_t value;
  uint16_t count;
  MailboxResult* entries;
};
// A message to send.
struct MailboxPartDescriptor {
  uint32_t size;
  uint32_t a, b;
};
struct MailboxMessage {
  int32_t firstOption;
  const char* s1;
  const char* s2;
  int32_t hasDateTime1, hasDateTime2;
  uint32_t dateTime1Low, dateTime2Low;
  uint16_t dateTime1High, dateTime2High;
  const char* text;
  MailboxRecipient* recipients;
  uint16_t recipientTotal;  // more may come from the more-recipients callback
  uint16_t partCount;
  const MailboxPartDescriptor* parts;
};
// The two address lists a further recipients request brings.
struct MailboxAddressBlock {
  uint16_t counts[2];
  MailboxAddress* lists[2];
};
struct MailboxSearch {
  uint32_t count;
  const QvxServicePair* entries;
};

typedef int(BP_CALL* MailboxApprove)(MailboxResults* results, void* context);
typedef int(BP_CALL* MailboxReadPart)(const MailboxPartDescriptor* part, uint8_t* buffer, int size, void* context);
typedef int(BP_CALL* MailboxWriteData)(const uint8_t* data, int length, int reason, void* context);
typedef MailboxRecipient*(BP_CALL* MailboxMoreRecipients)(void* context);
typedef int(BP_CALL* MailboxRecipientLists)(MailboxAddressBlock* block, void* context);

struct Mailbox {
  QvxSession* session;
  uint16_t error;
  void* info;  // class 2 function 42
  MailboxApprove approve;
  MailboxReadPart readPart;
  MailboxWriteData writeData;
  MailboxMoreRecipients moreRecipients;  // optional
  MailboxRecipientLists recipientLists;  // optional
};

extern "C" {
Mailbox* BP_CALL MailboxOpen(QvxSession* s, const char* a, const char* b, uint16_t w, MailboxApprove approve,
                             MailboxReadPart readPart, MailboxWriteData writeData, MailboxMoreRecipients moreRecipients,
                             MailboxRecipientLists recipientLists);                                      // 520
void BP_CALL MailboxClose(Mailbox* m);                                                                   // 521
void* BP_CALL MailboxInfo(Mailbox* m);                                                                   // 530
MailboxSummary* BP_CALL MailboxList(Mailbox* m, uint8_t byte, uint16_t w, const MailboxSearch* search);  // 522
void BP_CALL MailboxFreeList(MailboxSummary* list);                                                      // 523
int BP_CALL MailboxGetRecipients(Mailbox* m, const MailboxSummary* summary, int first, int second,
                                 void* context);                                      // 531
void* BP_CALL MailboxSend(Mailbox* m, const MailboxMessage* message, void* context);  // 524
int BP_CALL MailboxRetrieve(Mailbox* m, uint16_t number, const MailboxSummary* summary,
                            const QvxServiceDeletion* deletion, void* context);                 // 525
int BP_CALL MailboxDelete(Mailbox* m, uint16_t number, const QvxServiceDeletion* deletion);     // 529
void* BP_CALL MailboxDeleteMany(Mailbox* m, uint8_t count, const QvxServiceDeletion* entries);  // 532
char* BP_CALL MailboxErrorText(Mailbox* m);                                                     // 526
void BP_CALL MailboxFreeRecipients(MailboxRecipient* list);                                     // 528
void BP_CALL MailboxFreeResults(MailboxResults* results);                                       // 527
}
