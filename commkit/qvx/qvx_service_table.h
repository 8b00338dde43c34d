// The host's service requests as data: one row per exported request, read
// by one encoder, one reply reader and one free walk. Portable.
//
// Request fields, in the order sent, separated by spaces:
//   b w l n t s d dt id q qn   byte, 16-bit, 32-bit, short number, 24-bit,
//                              string, date, date-time, object id,
//                              quadruple, quadruple with a short single form
//   Q      a name qualified with the session's prefix
//   =k     the fixed byte k (no argument)
//   P      a count byte and that many pairs {byte, string} (two arguments:
//          the count and a QvxServicePair array)
//   D      a count byte and that many deletions {reason, number, and a
//          date-time for reason 2} (the count and a QvxServiceDeletion array)
//   0:x    the field x is sent in mode 0 of a two-mode request only
//   >F     the packet so far is sent, the client is polled (an abort sends
//          function 5 naming the request and ends it), and function F of
//          the same class is begun; >F^ first awaits the request's
//          acknowledgement
// Every field takes one argument, except dt (packed low and high words)
// and P and D (a count and an array); d takes the packed day, month, year.
//
// Reply layouts describe the record as it is read and stored, packed:
//   b w l n t s d dt v id q qn  stored in 1, 2, 4, 2, 4, a pointer, 3, 6,
//                              15, 8, 8 and 8 bytes (v the 5-byte packed
//                              value, unpacked)
//   b4     a byte stored in 32 bits
//   pb     a packed byte stored as three bytes (bits 0-1, 2-5, 6)
//   pa     a packed 16-bit attribute stored as four bytes (bits 0-2, 3-5, 6, 7)
//   o      a sign byte (bit 0: negative) and a 16-bit magnitude, stored signed
//   G      the flags in force, stored as a byte (nothing is read)
//   !x     the field x is read and becomes the flags in force
//   ?HEX(...)   the fields inside are read only when the flags in force have
//               one of the bits of HEX; otherwise they stay zero
//   ?vN(...)    read only when the selected class's version is N or more
//   b[...] n[...] w[...]   a count (byte, short number or 16-bit), then that
//               many entries of the layout inside; stored as a 16-bit count
//               and a pointer to the entries (one block)
//   K[...] as b[...], but the count byte's bit 7 is a flag stored as a byte
//               before the count
//   c[...] as b[...], the count stored in a byte (the records of a message
//               header and of its further recipients keep it so)
//   Lw[...] as w[...], but each entry is a block of its own whose first
//               field links it to the next; the record keeps the first
//   n{...} as n[...], but the entries follow the 16-bit count in the
//               record's own block, which has room for one and grows to
//               the count; last in a layout, never nested
//   xN     N bytes of the reply kept as they came (a record the host names
//               but does not lay out); xN-M at least N and up to M of them,
//               in M bytes; fewer than N left fails the read
//   r      the rest of the reply as it came: a 16-bit length and the bytes,
//               in the record's own block; last in a layout, never nested
#pragma once
#include <cstddef>
#include <cstdint>

struct QvxSession;

namespace qvx {

enum class Form : uint8_t {
  kReply,       // request, await `reply`, the record of `layout`
  kAck,         // acknowledged: function 1 naming the request; true or false
  kAck4,        // acknowledged by function 4 naming the request
  kSend,        // sent only: the send's success
  kText,        // request, await `reply`, one string
  kTextPoll,    // as kText, then a client poll: an abort frees the string
  kData,        // function 4 naming F: the rest as an owned block and its length
  kAwait,       // no request: awaits `reply` to function f0 and reads the record
  kAwaitData,   // no request: collects the function-4 data of f0, as kData
  kCancel,      // function 5 naming f0 (a staged request's cancel), sent only
  kCancelText,  // function 5 naming f0, then the host's function 4: a string
  kRead,        // reads the record of `layout` from the reply in hand
  kFree,        // frees a record of the row `frees`, or of its own layout
  kReplyPoll,   // as kReply, then a client poll: an abort frees the record
                // and sends function 5 naming the request
  kBegin,       // begins the request and leaves it open, unsent
  kAppendAck,   // appends to the open request of f0, sends, awaits its ack
  kMore,        // function 4 naming f0 (the row's request starts with =f0),
                // then a client poll: an abort sends function 5 naming f0
  kAckReply,    // acknowledged, then awaits `reply` and reads the record
  kMorePoll,    // as kMore, but one unsolicited packet waiting on the link is
                // handled (QvxPoll) before the client is asked
};

// The class a row's request travels in when it is not a fixed one.
constexpr int16_t kNoticeClass = -1;

struct ServiceRow {
  uint16_t ordinal;
  const char* name;
  Form form;
  int16_t cls;     // a class number, or kNoticeClass
  uint8_t f0, f1;  // the request function; f1 non-zero makes a two-mode request
  uint8_t reply;   // the reply function of kReply, kText and kAwait
  const char* request;
  const char* layout;
  uint16_t frees;  // kFree: the ordinal whose record it frees
};

extern const ServiceRow kServiceRows[];
extern const size_t kServiceRowCount;
const ServiceRow* FindServiceRow(uint16_t ordinal);

// The bytes a layout's record takes; 0 for a layout that does not parse.
size_t LayoutSize(const char* layout);
// True when every request and layout text of the table parses.
bool TableParses(const char** badRow);

}  // namespace qvx

// A pair of a count-prefixed request list, and one deletion of class 2
// function 43. Plain words, the same on every target.
struct QvxServicePair {
  uint32_t byte;
  const char* text;
};
struct QvxServiceDeletion {
  uint32_t reason;
  uint32_t number;
  uint32_t dateTimeLow;  // the packed date-time, for reason 2
  uint32_t dateTimeHigh;
};

// The generic path: encodes the row's request from `args`, sends it,
// awaits and reads the reply. Records and strings come back as toolbox heap
// blocks; kAck, kAck4 and kSend give (void*)1 on success. `mode` selects
// the form of a two-mode request (0 full, 1 continuation, others: none, and
// nothing is sent). `length` receives the block length of kData.
void* QvxServiceCall(QvxSession* s, uint16_t ordinal, int mode, const uintptr_t* args, uint16_t* length = nullptr);
// Reads a record of `layout` from the reply in hand: none, with error 1287,
// when the reply runs short or a count exceeds the bytes left; 1280 when
// memory runs out. Nothing is left allocated on failure.
void* QvxReadLayout(QvxSession* s, const char* layout);
void QvxFreeLayout(void* record, const char* layout);
// The same into a caller's `room` bytes at `base`, which the layout must fit
// (else none, error 1287); the free leaves `base` itself alone.
bool QvxReadLayoutInto(QvxSession* s, const char* layout, void* base, size_t room);
void QvxFreeLayoutParts(void* base, const char* layout);
