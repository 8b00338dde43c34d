// What the toolbox decides about a telephony call, apart from the calls
// into the library: how each call state moves the port's flags, which
// status text the client sees, and which answers and strings are sound.
#pragma once
#include <cstddef>
#include <cstdint>

struct TapiCallFlags {
  bool pending = false;   // from dialling until connected, busy, idle or disconnected
  bool dialling = false;  // while the toolbox waits for the call
  bool connected = false;
  uint32_t result = 0;  // the last TAPI result; a failure is negative
};

// Status text ids sent to the client by notice 528.
enum : unsigned {
  kTapiTextDialTone = 545,
  kTapiTextDialling = 546,
  kTapiTextRingBack = 547,
  kTapiTextConnected = 548,
  kTapiTextBusy = 549,
  kTapiTextStart = 558,
};

struct TapiStateOutcome {
  unsigned text = 0;        // status text to send, 0 for none
  bool readStatus = false;  // read the call status to learn why it ended
};

// A call-state message for the port's call.
TapiStateOutcome TapiApplyCallState(TapiCallFlags& flags, uint32_t state);
// The call status read after a disconnection: the text to send, 0 for none.
unsigned TapiDisconnectText(uint32_t state, uint32_t stateMode);
// A reply to the pending request: a success while dialling changes
// nothing; a success after dialling (the drop) ends the pending request; a
// failure ends the call and records that no line could serve it.
void TapiApplyReply(TapiCallFlags& flags, int32_t result);

// The client's answer to notice 529: the row to use, or -1 for a refusal
// (negative) or an index that names no row.
int TapiChosenRow(int16_t answer, uint32_t rowCount);

// The dialable string of a translation fits the settings' field of
// `fieldSize` bytes with its terminator; a number is never cut.
bool TapiDialableFits(const char* dialable, size_t available, size_t fieldSize);

// The part of the dialable string the client is shown while dialling: from
// its first digit on, or the number itself when the string has no digit.
const char* TapiShownNumber(const char* dialable, const char* number);
