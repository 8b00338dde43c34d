// Class 3 functions 38 and 39: a head and a long text sent in pieces, split
// over function-4 packets so no packet's text reaches 508 bytes, then the
// list reply.
#include <cstring>
#include <string>

#include "commkit/qvx/qvx_internal.h"
#include "commkit/qvx/qvx_services.h"

namespace {

// Sends class-3 functions 38 and 39 as a head request followed by a text streamed in pieces. The
// head call begins the request and records the function on the session, each text call appends a
// piece, and a call with no text ends the stream and returns the list reply read with kC3List. The
// session's longTextFunction ties the calls together, so pieces for a function that was not begun
// get null. longTextBytes counts the text in the current packet to decide when a function-4
// continuation packet starts, and the Run variants do all three steps in one call.
constexpr uint16_t kSplitAt = 508;
constexpr size_t kRunPiece = 409;
constexpr size_t kBigText = 4096;
constexpr const char* kC3List = "w l l l l n b dt s s s s s l l b";

// Fails without beginning when the session is null or QvxPollClient returns nonzero; otherwise the
// request stays open for the head fields and the pieces that follow.
bool Begun(QvxSession* s, uint8_t function) {
  if (!s || QvxPollClient(s)) return false;
  QvxBeginRequest(s, 3, function);
  s->longTextFunction = function;
  s->longTextBytes = 0;
  return true;
}

// Sends a class-3 function-5 control naming the function and clears the session's record, so later
// pieces are refused until a new head is begun.
void Cancel(QvxSession* s, uint8_t function) {
  QvxSendControl(s, 3, 5, &function, 1);
  s->longTextFunction = 0;
}

void* Piece(QvxSession* s, uint8_t function, int mode, const char* text, int split) {
  if (!s) return nullptr;
  if (mode == 2) {
    Cancel(s, function);
    return nullptr;
  }
  // Modes 0 and 1 are treated alike here; only mode 2 differs.
  if ((mode != 0 && mode != 1) || s->longTextFunction != function) return nullptr;
  if (!text) {
    QvxPutStringPart(s, nullptr);
    // Taken before the count is cleared and the packet sent, since it decides whether an empty
    // continuation packet must follow.
    bool full = s->longTextBytes >= kSplitAt;
    s->longTextFunction = 0;
    if (!QvxSendRequest(s)) return nullptr;
    if (full) {
      // The host takes a full packet as one that goes on: an empty one ends it.
      QvxBeginRequest(s, 3, 4);
      QvxPutByte(s, function);
      if (!QvxSendRequest(s)) return nullptr;
    }
    if (!QvxAwaitReply(s, 3, function, 42)) return nullptr;
    return QvxReadLayout(s, kC3List);
  }
  size_t length = std::strlen(text);
  // Splits only when the packet already holds text: 400 bytes held plus a 120-byte piece makes
  // 520, at least 508, so the 400 go out and the 120 start a function-4 packet. A single long
  // piece into an empty packet is not split.
  if (split && s->longTextBytes && s->longTextBytes + length >= kSplitAt) {
    QvxPutStringPart(s, nullptr);
    if (!QvxSendRequest(s)) return nullptr;
    QvxPoll(s);
    QvxBeginRequest(s, 3, 4);
    QvxPutByte(s, function);
    s->longTextBytes = 0;
  }
  QvxPutStringPart(s, text);
  s->longTextBytes = uint16_t(s->longTextBytes + length);
  if (QvxPollClient(s)) {  // 1282 or 1283 stays on the session
    uint16_t error = s->error;
    Cancel(s, function);
    // Cancel would otherwise leave the error the poll set overwritten, so it is saved around it.
    s->error = error;
    return nullptr;
  }
  // Any non-null value marks an accepted piece; only the end call returns a reply record.
  return reinterpret_cast<void*>(2);
}

// The whole text in pieces of 409 bytes, then the end.
void* Run(QvxSession* s, uint8_t function, const char* text) {
  // A null text is sent as one empty piece, since the loop runs at least once.
  std::string all = text ? text : "";
  void* result = nullptr;
  size_t at = 0;
  do {
    std::string piece = all.substr(at, kRunPiece);
    // First piece in mode 0, later ones in mode 1: 1000 bytes go as 409, 409 and 182 from offsets
    // 0, 409 and 818, and with split on each piece after the first meets 818 and opens its own
    // function-4 packet.
    result = Piece(s, function, at ? 1 : 0, piece.c_str(), 1);
    at += kRunPiece;
  } while (result && at < all.size());
  return result ? Piece(s, function, 1, nullptr, 1) : nullptr;
}

}  // namespace

extern "C" {

int BP_CALL QvxC3F38(QvxSession* s, uint8_t a1, const char* a2, const char* a3, const char* a4, uint8_t a5) {
  if (!Begun(s, 38)) return 0;
  QvxPutByte(s, a1);
  QvxPutString(s, a2);
  QvxPutString(s, a3);
  QvxPutString(s, a4);
  QvxPutByte(s, a5);
  return s->error == 0;
}
void* BP_CALL QvxC3F38Text(QvxSession* s, int mode, const char* text, int split) {
  return Piece(s, 38, mode, text, split);
}
void* BP_CALL QvxC3F38Run(QvxSession* s, uint8_t a1, const char* a2, const char* a3, const char* a4, uint8_t a5,
                          const char* text) {
  // Texts of 4096 bytes or more set the high bit of the head's last byte.
  bool big = text && std::strlen(text) >= kBigText;
  if (!QvxC3F38(s, a1, a2, a3, a4, uint8_t(big ? a5 | 0x80 : a5))) return nullptr;
  return Run(s, 38, text);
}

int BP_CALL QvxC3F39(QvxSession* s, uint32_t a1, uint32_t a2, uint8_t a3) {
  if (!Begun(s, 39)) return 0;
  QvxPutLong(s, a1);
  QvxPutLong(s, a2);
  QvxPutByte(s, a3);
  return s->error == 0;
}
void* BP_CALL QvxC3F39Text(QvxSession* s, int mode, const char* text, int split) {
  return Piece(s, 39, mode, text, split);
}
void* BP_CALL QvxC3F39Run(QvxSession* s, uint32_t a1, uint32_t a2, uint8_t a3, const char* text) {
  bool big = text && std::strlen(text) >= kBigText;
  if (!QvxC3F39(s, a1, a2, uint8_t(big ? a3 | 0x80 : a3))) return nullptr;
  return Run(s, 39, text);
}

}  // extern "C"
