/*
 * Turns the telephony library's call-state and reply messages into changes of a port's pending,
 * dialling, connected and result flags. It also picks the status text the client is shown, and
 * checks the client's line choice and the translated dialable string before either is used. The
 * functions read and change only their arguments, so the Win32 callback copies the port's flags
 * in, passes them through here and stores them back.
 */
#include "tapi_call.h"

#include <cstring>

#include "tapi_line.h"

TapiStateOutcome TapiApplyCallState(TapiCallFlags& flags, uint32_t state) {
  TapiStateOutcome outcome;
  switch (state) {
    case tapi::kStateIdle:
      // An idle state outside dialling ends the pending request; while dialling the request stays
      // pending, so only busy, connected or disconnected end the wait.
      if (!flags.dialling) flags.pending = false;
      flags.connected = false;
      break;
    case tapi::kStateDialTone: outcome.text = kTapiTextDialTone; break;
    case tapi::kStateDialing: outcome.text = kTapiTextDialling; break;
    case tapi::kStateRingBack: outcome.text = kTapiTextRingBack; break;
    case tapi::kStateBusy:
      if (flags.dialling) {
        flags.pending = false;
        flags.result = tapi::kErrOperationFailed;
        outcome.text = kTapiTextBusy;
      }
      break;
    case tapi::kStateConnected:
      if (flags.dialling) {
        flags.pending = false;
        flags.connected = true;
        outcome.text = kTapiTextConnected;
      }
      break;
    case tapi::kStateDisconnected:
      flags.pending = false;
      if (flags.dialling) flags.result = tapi::kErrOperationFailed;
      flags.connected = false;
      outcome.readStatus = true;
      break;
    default: break;
  }
  return outcome;
}

unsigned TapiDisconnectText(uint32_t state, uint32_t stateMode) {
  return state == tapi::kStateDisconnected && (stateMode & tapi::kDisconnectBusy) ? unsigned(kTapiTextBusy) : 0u;
}

void TapiApplyReply(TapiCallFlags& flags, int32_t result) {
  if (result == 0 && flags.dialling) return;
  flags.pending = false;
  flags.connected = false;
  if (result != 0) flags.result = tapi::kErrNoDevice;
}

int TapiChosenRow(int16_t answer, uint32_t rowCount) {
  // Any negative answer is a refusal; an answer of 3 with 3 rows is also -1, so the caller never
  // indexes past the list.
  if (answer < 0 || uint32_t(answer) >= rowCount) return -1;
  return answer;
}

bool TapiDialableFits(const char* dialable, size_t available, size_t fieldSize) {
  if (!dialable || fieldSize == 0) return false;
  size_t length = strnlen(dialable, available);
  // A string without its terminator inside the translation is not whole.
  if (length == available) return false;
  return length < fieldSize;
}

const char* TapiShownNumber(const char* dialable, const char* number) {
  for (const char* p = dialable; p && *p; ++p)
    if (*p >= '0' && *p <= '9') return p;
  return number ? number : "";
}
