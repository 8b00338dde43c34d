// A hostile reply read by the layout of every service request: counts past
// the packet, replies cut short and strings without their end must give
// none or a record, never a read outside the packet, and free to nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "commkit/qvx/qvx_service_table.h"
#include "commkit/qvx/qvx_services.h"
#include "commkit/qvx/qvx_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  QvxSession* s = QvxCreate(nullptr);
  if (!s) return 0;
  s->strings8 = data[0] & 1;
  s->classVersion = (data[0] >> 1) & 3;
  size_t n = size - 1 > kQvxBufferSize ? kQvxBufferSize : size - 1;
  std::memcpy(s->receive, data + 1, n);
  s->receivedLength = uint16_t(n);
  for (size_t i = 0; i < qvx::kServiceRowCount; ++i) {
    const qvx::ServiceRow& row = qvx::kServiceRows[i];
    if (!row.layout) continue;
    qvx::BeginRead(s->reader, s->receive, s->receivedLength);
    s->error = 0;
    void* record = QvxReadLayout(s, row.layout);
    if (record && s->error) std::abort();  // a record is only ever a whole reply's
    QvxFreeLayout(record, row.layout);
  }
  // The navigation answers, each read from the same bytes.
  for (uint8_t function : {9, 1, 39, 40, 45, 46, 57}) {
    qvx::BeginRead(s->reader, s->receive, s->receivedLength);
    s->error = 0;
    s->packetClass = 1;
    s->packetFunction = function;
    QvxNavigation nav = {};
    static const uint8_t kEmpty[sizeof nav.record] = {};
    if (!QvxReadNavigation(s, &nav) && (nav.text || nav.page || std::memcmp(nav.record, kEmpty, sizeof kEmpty)))
      std::abort();
    QvxC1Free39Parts(&nav);
  }
  // The class-10 readers: a code leaves nothing behind, a record frees whole.
  for (int reader = 0; reader < 3; ++reader) {
    qvx::BeginRead(s->reader, s->receive, s->receivedLength);
    s->error = 0;
    uint8_t flags, extra[2];
    if (reader == 0) {
      QvxC10F34* r = nullptr;
      if (QvxC10ReadF34(s, 1, &r, &flags, extra) && r) std::abort();
      QvxC10F34Free(r);
    } else if (reader == 1) {
      QvxC10F52* r = nullptr;
      if (QvxC10ReadF52(s, 1, &r, &flags, extra) && r) std::abort();
      QvxC10F52Free(r);
    } else {
      QvxC10F43* r = nullptr;
      if (QvxC10ReadF43(s, 1, &r) && r) std::abort();
      QvxC10F43Free(r);
    }
  }
  QvxDestroy(s);
  return 0;
}
