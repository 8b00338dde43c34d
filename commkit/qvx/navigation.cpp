// Class-1 navigation: functions 36, 37 and 38 are answered by one of
// several packets, read into the caller's navigation record; the call
// says which one arrived.
#include <cstddef>
#include <cstring>

#include "commkit/qvx/qvx_internal.h"
#include "commkit/qvx/qvx_services.h"

namespace {

const BpSystem& S() { return BpSys(); }

// The records of the packets that carry plain fields, in the table's notation.
constexpr const char* kNav40 = "s t !b w ?4(s) ?8(s) ?10(s) ?80(!w ?1(v) ?100(s) ?8(b[s s] v))";
constexpr const char* kNav45 = "s b s s s";
constexpr const char* kNav46 = "s t s b b t s";
constexpr const char* kNav57 = "s w[s]";
constexpr const char* kNavAttributes = "b[s s] v";

const char* LayoutOf(int result) {
  switch (result) {
    case kQvxNavFunction40: return kNav40;
    case kQvxNavFunction45: return kNav45;
    case kQvxNavFunction46: return kNav46;
    case kQvxNavFunction57: return kNav57;
    default: return nullptr;
  }
}

void* Zeroed(QvxSession* s, size_t size) {
  void* block = S().memAlloc(size);
  if (block)
    std::memset(block, 0, size);
  else
    s->error = kQvxErrMemory;
  return block;
}

// The page of function 39; none when the reply runs short, a count exceeds
// the bytes left, or memory runs out (the session's error says which).
QvxNavPage* ReadPage(QvxSession* s) {
  // The head up to the count sizes the block: its items follow the head.
  uint8_t flags = QvxGetByte(s);
  char* name = QvxGetString(s);
  uint32_t value = QvxGetLong24(s);
  uint16_t count = QvxGetShortNumber(s);
  QvxNoteReadError(s);
  // An item takes at least three bytes: held against what is left before
  // anything is allocated for them.
  if (!s->error && !(flags & 8) && size_t(count) * 3 > s->reader.Left()) s->error = kQvxErrUnderflow;
  size_t items = flags & 8 ? 1 : count;
  auto* page = s->error ? nullptr
                        : static_cast<QvxNavPage*>(Zeroed(s, offsetof(QvxNavPage, items) + sizeof(QvxNavItem) * items));
  if (!page) {
    S().memFree(name);
    return nullptr;
  }
  page->flags = flags;
  page->name = name;
  if (name) QvxSetPrefixFrom(s, name);
  page->value = value;
  page->count = count;
  if (page->flags & 1) page->text1 = QvxGetString(s);
  if (page->flags & 2) page->text2 = QvxGetString(s);
  if (page->flags & 8) {
    if (page->flags & 4) {
      page->text3 = QvxGetString(s);
      page->number = QvxGetShortNumber(s);
      page->text4 = QvxGetString(s);
    }
  } else if (!s->error) {
    page->number = QvxGetShortNumber(s);
    page->more = QvxGetWord(s);
    if (page->more & 1)
      for (uint8_t& b : page->packed) b = QvxGetByte(s);
    if (page->more & 0x100) page->text3 = QvxGetString(s);
    page->byteCount = QvxGetByte(s);
    if (!s->error && page->byteCount > s->reader.Left()) s->error = kQvxErrUnderflow;
    if (!s->error && page->byteCount) {
      page->bytes = static_cast<uint8_t*>(Zeroed(s, page->byteCount));
      for (unsigned i = 0; page->bytes && i < page->byteCount; ++i) page->bytes[i] = QvxGetByte(s);
    }
    page->byte = QvxGetByte(s);
    if (!s->error) {
      for (unsigned i = 0; i < count && !s->error; ++i) {
        QvxNavItem& item = page->items[i];
        item.byte = QvxGetByte(s);
        uint8_t kind = QvxGetByte(s);
        item.kind = kind & 7;
        item.flags = (kind >> 3) & 15;
        item.text = QvxGetString(s);
        if (kind & 0x40) item.text2 = QvxGetString(s);
      }
    }
    if (!s->error && page->more & 4) page->attributes4 = QvxReadLayout(s, kNavAttributes);
    if (!s->error && page->more & 8) page->attributes8 = QvxReadLayout(s, kNavAttributes);
  }
  QvxNoteReadError(s);
  if (s->error) {
    QvxC1F39Free(page);
    return nullptr;
  }
  return page;
}

// Reads the packet in hand into `nav`; the navigation result.
int ReadAnswer(QvxSession* s, QvxNavigation* nav) {
  uint8_t function = s->packetFunction;
  switch (function) {
    case 9: {
      uint8_t k = QvxGetByte(s);
      char* text = k <= 1 ? QvxGetString(s) : nullptr;
      uint8_t byte = k == 0 ? QvxGetByte(s) : 0;
      QvxNoteReadError(s);
      if (s->error) {
        S().memFree(text);
        return 0;
      }
      if (k == 0) {
        S().memFree(s->class1Text);
        s->class1Text = text;
        s->class1Byte = byte;
      } else {
        nav->text = text;
      }
      return kQvxNavFunction9;
    }
    case 1: return kQvxNavAck;
    case 39: nav->page = ReadPage(s); return nav->page ? kQvxNavPage : 0;
    case 11: return kQvxNavFunction11;
    case 40:
    case 45:
    case 46:
    case 57: {
      if (s->packetClass != 1) return 0;
      int result = function == 40 ? kQvxNavFunction40 : function == 45 ? kQvxNavFunction45
                   : function == 46                     ? kQvxNavFunction46
                                                        : kQvxNavFunction57;
      if (!QvxReadLayoutInto(s, LayoutOf(result), nav->record, sizeof nav->record)) return 0;
      if (result == kQvxNavFunction40) {
        char* name;
        std::memcpy(&name, nav->record, sizeof name);
        if (name) QvxSetPrefixFrom(s, name);
      }
      return result;
    }
    default: return 0;
  }
}

}  // namespace

int QvxReadNavigation(QvxSession* s, QvxNavigation* nav) {
  nav->result = uint8_t(ReadAnswer(s, nav));
  return nav->result;
}

namespace {

// Sends the built request and reads whichever answer comes; the link's
// queries and notices on the way are answered as while awaiting a reply.
int Navigate(QvxSession* s, QvxNavigation* nav) {
  if (!QvxSendRequest(s)) return 0;
  QvxSafeToRead(s);
  if (s->busy) {
    s->error = kQvxErrUnexpected;
    return 0;
  }
  s->busy = 1;
  int result = 0;
  int wait = s->timeoutSeconds;
  for (;;) {
    s->linkState = 1;
    if (!QvxReceivePacket(s, wait)) break;
    wait = s->timeoutSeconds;
    uint8_t function = s->packetFunction;
    // The answers themselves are read below, whatever their class.
    bool answer = function == 39 || function == 40 || function == 45 || function == 46 || function == 57;
    int interim = answer ? 0 : QvxTakeInterim(s, &wait);
    if (interim > 0) continue;
    if (interim < 0) break;
    if (function == 1) s->referredFunction = QvxGetByte(s);
    // A failure packet, and any packet not among the answers, gives 0.
    if (function == 2) QvxReadFailure(s);
    result = QvxReadNavigation(s, nav);
    break;
  }
  s->linkState = 0;
  s->link.linkState = 0;
  s->busy = 0;
  nav->result = uint8_t(result);
  return result;
}

bool Begin(QvxSession* s, QvxNavigation* nav, uint8_t function) {
  if (!s || !nav) return false;
  QvxC1Free39Parts(nav);
  if (QvxPollClient(s)) return false;
  QvxBeginRequest(s, 1, function);
  return true;
}

}  // namespace

extern "C" {

int BP_CALL QvxC1F36(QvxSession* s, const char* name, QvxNavigation* nav) {
  if (!Begin(s, nav, 36)) return 0;
  char* qualified = QvxQualifyName(s, name);
  QvxPutString(s, qualified);
  S().memFree(qualified);
  return Navigate(s, nav);
}

int BP_CALL QvxC1F37(QvxSession* s, const char* text, uint16_t number, QvxNavigation* nav) {
  if (!Begin(s, nav, 37)) return 0;
  QvxPutString(s, text);
  QvxPutShortNumber(s, number);
  return Navigate(s, nav);
}

int BP_CALL QvxC1F38(QvxSession* s, const char* name, uint32_t value, QvxNavigation* nav) {
  if (!Begin(s, nav, 38)) return 0;
  char* qualified = QvxQualifyName(s, name);
  QvxPutString(s, qualified);
  S().memFree(qualified);
  QvxPutLong24(s, value);
  return Navigate(s, nav);
}

QvxNavigation* BP_CALL QvxC1New99() {
  auto* nav = static_cast<QvxNavigation*>(S().memAlloc(sizeof(QvxNavigation)));
  if (nav) std::memset(nav, 0, sizeof *nav);
  return nav;
}

void BP_CALL QvxC1Free39Parts(QvxNavigation* nav) {
  if (!nav) return;
  S().memFree(nav->text);
  QvxC1F39Free(nav->page);
  QvxFreeLayoutParts(nav->record, LayoutOf(nav->result));
  std::memset(nav, 0, sizeof *nav);
}

void BP_CALL QvxC1F39Free(QvxNavPage* page) {
  if (!page) return;
  for (char* text : {page->name, page->text1, page->text2, page->text3, page->text4}) S().memFree(text);
  S().memFree(page->bytes);
  // The items were read only without F & 8.
  if (!(page->flags & 8))
    for (unsigned i = 0; i < page->count; ++i) {
      S().memFree(page->items[i].text);
      S().memFree(page->items[i].text2);
    }
  QvxFreeLayout(page->attributes4, kNavAttributes);
  QvxFreeLayout(page->attributes8, kNavAttributes);
  S().memFree(page);
}

}  // extern "C"
