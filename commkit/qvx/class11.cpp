// The supplemental application of class 11: the host offers entries for
// the client to mark and asks the client to start an application by name.
#include <cstring>

#include "commkit/qvx/qvx_internal.h"
#include "commkit/qvx/qvx_services.h"

namespace {

const BpSystem& S() { return BpSys(); }

constexpr uint8_t kClass = 11;

void FreeEntries(QvxC11Entry* entries, unsigned count) {
  if (!entries) return;
  for (unsigned i = 0; i < count; ++i) S().memFree(entries[i].text);
  S().memFree(entries);
}

// Function 32: the entries, the client's marks, function 33 with them.
void OfferEntries(QvxSession* s, QvxC11Record* record) {
  uint8_t count = QvxGetByte(s);
  // An entry takes at least three bytes: a count beyond the packet is not
  // allocated for.
  QvxC11Entry* entries = nullptr;
  if (!s->error && count && size_t(count) * 3 <= s->reader.Left()) {
    entries = static_cast<QvxC11Entry*>(S().memAlloc(sizeof(QvxC11Entry) * count));
    if (!entries) {
      s->error = kQvxErrMemory;
      char* text = QvxErrorText(s);
      QvxSendFailure(s, kClass, 32, 1, text);
      S().memFree(text);
      return;
    }
    std::memset(entries, 0, sizeof(QvxC11Entry) * count);
    for (unsigned i = 0; i < count; ++i) {
      entries[i].id = QvxGetWord(s);
      entries[i].text = QvxGetString(s);
    }
  } else if (count) {
    count = 0;
  }
  QvxC11Notice notice = {0, entries, count, record};
  QvxNotify(s, 2048, reinterpret_cast<intptr_t>(&notice));
  QvxBeginRequest(s, kClass, 33);
  QvxPutByte(s, uint8_t(notice.answer));
  for (unsigned i = 0; i < count; ++i)
    if (entries[i].marked) QvxPutWord(s, entries[i].id);
  QvxSendRequest(s);
  FreeEntries(entries, count);
}

// Function 34: the application's name; the client says whether it is
// defined and then starts it. The loop's end, or -1 to go on.
int StartApplication(QvxSession* s, QvxC11Record* record) {
  S().memFree(record->name);
  record->name = QvxGetString(s);
  char buffer[128] = {};
  QvxC11Buffer ask = {buffer, sizeof buffer, record};
  if (QvxNotify(s, 2049, reinterpret_cast<intptr_t>(&ask)) < 1) {
    QvxSendFailure(s, kClass, 34, 1, "Supplemental application not defined");
    return 1;
  }
  QvxC11Buffer start = {buffer, 0, record};
  intptr_t result = QvxNotify(s, 2050, reinterpret_cast<intptr_t>(&start));
  if (result == 2) QvxSendFailure(s, kClass, 34, 2, "Unable to start supplemental application");
  return result == 3 ? 7 : -1;
}

}  // namespace

extern "C" {

int BP_CALL QvxC11Run(QvxC11Record* record) {
  QvxSession* s = record ? record->session : nullptr;
  if (!s) return 7;
  for (;;) {
    s->error = 0;
    if (!QvxReceivePacket(s, s->timeoutSeconds)) return 7;
    uint8_t function = s->packetFunction;
    if (function == 3 || function == 7 || function == 11) return function;
    if (function == 12) {
      if (!QvxRestartTransport(s)) return 0;
      continue;
    }
    if (s->packetClass != kClass) continue;
    if (function == 32) {
      OfferEntries(s, record);
    } else if (function == 34) {
      int end = StartApplication(s, record);
      if (end >= 0) return end;
    }
  }
}

}  // extern "C"
