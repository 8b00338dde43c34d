// Golden packets per reply ordinal: the arguments, the request as the host
// hears it, the host's reply, and the record the call returns, written out
// as text. Every expectation here is written by hand from the field lists
// of the requests, and the record is read back through its own description
// of the stored fields, never through the service table under test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commkit/qvx/qvx_services.h"
#include "commkit/qvx/tests/service_fixture.h"

namespace {

using namespace servicetest;

// The stored fields of a record, as the client reads them:
//   b w l (1, 2, 4 bytes)  n (a short number, 2)  t (a 24-bit value, 4)
//   s (a string pointer, "-" when none)  d (day, month, year)
//   dt (six bytes)  pb (three bytes)  pa (four bytes)  o (signed 16-bit)
//   id (three words, two bytes)  q (four words)
//   xN (N bytes as they came)  r (a 16-bit length and that many bytes)
//   [...] a 16-bit count and a pointer to that many entries of the fields
//   inside, laid end to end; c[...] the same with the count in a byte;
//   {...} a 16-bit count and the entries right after it, in the record;
//   L[...] a 16-bit count and the first entry, each entry a block whose
//   first field points to the next.
class Dumper {
 public:
  explicit Dumper(const char* stored) {
    std::string word;
    for (const char* p = stored;; ++p) {
      if (*p && std::strchr(" []{}", *p) == nullptr) {
        word += *p;
        continue;
      }
      if (*p == '[' && (word == "c" || word == "L")) {
        words_.push_back(word + "[");
      } else {
        if (!word.empty()) words_.push_back(word);
        if (*p == '[' || *p == '{') words_.push_back(std::string(1, *p));
        if (*p == ']' || *p == '}') words_.push_back("]");
      }
      word.clear();
      if (!*p) break;
    }
  }
  // Frees the record by the description: its strings, its arrays' entries
  // and blocks, then the record; for the replies no family free is named for.
  void Free(void* record) {
    size_t at = 0;
    FreeFields(static_cast<uint8_t*>(record), at);
    BpSys().memFree(record);
  }
  std::string Text(const void* record) {
    size_t at = 0;
    std::string out;
    Fields(static_cast<const uint8_t*>(record), at, out);
    return out;
  }

 private:
  static size_t Size(const std::string& w) {
    static const std::pair<const char*, size_t> kSizes[] = {{"b", 1},  {"w", 2}, {"l", 4},  {"n", 2},
                                                            {"t", 4},  {"d", 3}, {"dt", 6}, {"pb", 3},
                                                            {"pa", 4}, {"o", 2}, {"id", 8}, {"q", 8}};
    for (const auto& size : kSizes)
      if (w == size.first) return size.second;
    if (w.size() > 1 && w[0] == 'x') return size_t(std::atoi(w.c_str() + 1));  // bytes as they came
    return w == "s" ? P : 0;
  }
  // The fields from word `at` to the closing bracket or the end; returns the bytes they take.
  size_t Fields(const uint8_t* record, size_t& at, std::string& out) {
    size_t offset = 0;
    for (; at < words_.size() && words_[at] != "]"; ++at) {
      const std::string& w = words_[at];
      std::string text;
      if (w == "L[") {  // a count, then the first entry; each links to the next
        uint16_t count = At<uint16_t>(record, offset);
        const uint8_t* node = At<const uint8_t*>(record, offset + 2);
        offset += 2 + P;
        size_t first = ++at;
        text = std::to_string(count) + "[";
        for (unsigned i = 0; node; ++i, node = At<const uint8_t*>(node, 0)) {
          at = first;
          std::string entry;
          Fields(node + P, at, entry);
          text += (i ? " | " : "") + entry;
        }
        if (!count) {
          at = first;
          std::string none;
          Fields(nullptr, at, none);
        }
        text += "]";
        out += (out.empty() ? "" : " ") + text;
        continue;
      }
      if (w == "[" || w == "c[" || w == "{") {
        const size_t countSize = w == "c[" ? 1 : 2;
        uint16_t count = countSize == 1 ? At<uint8_t>(record, offset) : At<uint16_t>(record, offset);
        const uint8_t* entries = w == "{" ? record + offset + 2 : At<const uint8_t*>(record, offset + countSize);
        offset += w == "{" ? 2 : countSize + P;
        size_t first = ++at, size = 0;
        text = std::to_string(count) + "[";
        for (unsigned i = 0; i < count || i == 0; ++i) {
          at = first;
          std::string entry;
          size = Fields(count ? entries + i * size : nullptr, at, entry);
          if (count) text += (i ? " | " : "") + entry;
          if (!count) break;
        }
        text += "]";
      } else if (!record) {
        offset += Size(w);
        continue;
      } else if (w == "r") {  // a 16-bit length and the bytes, last in the record
        uint16_t length = At<uint16_t>(record, offset);
        text = std::to_string(length) + ":";
        for (size_t i = 0; i < length; ++i)
          text += (i ? "." : "") + std::to_string(At<uint8_t>(record, offset + 2 + i));
        offset += 2 + length;
      } else if (w == "b") {
        text = std::to_string(At<uint8_t>(record, offset));
      } else if (w == "w" || w == "n") {
        text = std::to_string(At<uint16_t>(record, offset));
      } else if (w == "l" || w == "t") {
        text = std::to_string(At<uint32_t>(record, offset));
      } else if (w == "o") {
        text = std::to_string(At<int16_t>(record, offset));
      } else if (w == "s") {
        const char* s = At<const char*>(record, offset);
        text = s ? s : "-";
      } else if (w == "id") {
        text = std::to_string(At<uint16_t>(record, offset)) + "." + std::to_string(At<uint16_t>(record, offset + 2)) +
               "." + std::to_string(At<uint16_t>(record, offset + 4)) + "." +
               std::to_string(At<uint8_t>(record, offset + 6)) + "." + std::to_string(At<uint8_t>(record, offset + 7));
      } else if (w == "q") {
        for (int i = 0; i < 4; ++i) text += (i ? "." : "") + std::to_string(At<uint16_t>(record, offset + 2 * i));
      } else {  // d dt pb pa: their bytes
        for (size_t i = 0; i < Size(w); ++i) text += (i ? "." : "") + std::to_string(At<uint8_t>(record, offset + i));
      }
      if (w != "[" && w != "c[" && w != "{") offset += Size(w);
      out += (out.empty() ? "" : " ") + text;
    }
    return offset;
  }
  size_t FreeFields(uint8_t* record, size_t& at) {
    size_t offset = 0;
    for (; at < words_.size() && words_[at] != "]"; ++at) {
      const std::string& w = words_[at];
      if (w == "L[") {
        uint8_t* node = record ? At<uint8_t*>(record, offset + 2) : nullptr;
        offset += 2 + P;
        size_t first = ++at;
        FreeFields(nullptr, at);
        while (node) {
          uint8_t* next = At<uint8_t*>(node, 0);
          at = first;
          FreeFields(node + P, at);
          BpSys().memFree(node);
          node = next;
        }
        continue;
      }
      if (w == "{") {  // entries in the record itself, last: their strings
        uint16_t count = record ? At<uint16_t>(record, offset) : 0;
        size_t first = ++at, size = FreeFields(nullptr, at);
        for (unsigned i = 0; i < count; ++i) {
          at = first;
          FreeFields(record + offset + 2 + i * size, at);
        }
        continue;
      }
      if (w == "[" || w == "c[") {
        const size_t countSize = w == "c[" ? 1 : 2;
        uint16_t count = !record ? 0 : countSize == 1 ? At<uint8_t>(record, offset) : At<uint16_t>(record, offset);
        uint8_t* entries = record ? At<uint8_t*>(record, offset + countSize) : nullptr;
        offset += countSize + P;
        size_t first = ++at, size = FreeFields(nullptr, at);
        for (unsigned i = 0; i < count; ++i) {
          at = first;
          FreeFields(entries + i * size, at);
        }
        if (record) BpSys().memFree(entries);
        continue;
      }
      if (w == "s" && record) BpSys().memFree(At<char*>(record, offset));
      offset += Size(w);
    }
    return offset;
  }
  std::vector<std::string> words_;
};

// A record of one block, as a client frees it.
void BP_CALL FreeBlock(void* record) { BpSys().memFree(record); }

// 10:30 on 11 December 2026 as the host sends it, and as a record holds it.
#define HOST_TIME "x:c0538b71"
constexpr const char* kTime = "0.30.10.11.12.56";

struct Golden : Service {
  // A packet put in hand for the readers of the current reply.
  void InHand(const std::vector<uint8_t>& bytes) {
    std::memcpy(s->receive, bytes.data(), bytes.size());
    s->receivedLength = uint16_t(bytes.size());
    qvx::BeginRead(s->reader, s->receive, s->receivedLength);
    s->error = 0;
  }
};

struct Case {
  const char* rule;             // the host's answer: "on <class> <function> ..."; none for a reader
  std::vector<uint8_t> inHand;  // the packet a reader reads
  std::function<void*(QvxSession*)> call;
  const char* heard;   // the request as the host logs it
  const char* stored;  // the record's fields as stored
  std::string record;  // the record as text
  void(BP_CALL* free)(void*);
};

const uint8_t kId[8] = {1, 0, 2, 0, 3, 0, 4, 5};
const uint16_t kQuad[4] = {0x10, 0x20, 0x30, 0x40};
const QvxServicePair kPairs[2] = {{1, "k"}, {2, nullptr}};
const QvxServiceDeletion kDeletions[2] = {{1, 7, 0, 0}, {2, 8, 0x0b0c1e00, 0x380c}};

// The selected class runs as class 20. <I>, <Q> and <N> stand for an id, a
// quadruple and a quadruple with a short single form: at version 2 their
// eight bytes and four words, at version 1 the id's last byte and the
// fourth word (as a short number for <N>). In a record, <id> and <q>.
std::string ByVersion(std::string text, int version) {
  static const char* const kForms[][3] = {{"<I>", "05", "0100020003000405"},
                                          {"<Q>", "4000", "1000200030004000"},
                                          {"<N>", "40", "1000200030004000"},
                                          {"<id>", "0.0.0.0.5", "1.2.3.4.5"},
                                          {"<q>", "0.0.0.64", "16.32.48.64"}};
  for (const auto& form : kForms)
    for (size_t at; (at = text.find(form[0])) != std::string::npos;)
      text.replace(at, std::strlen(form[0]), form[version == 1 ? 1 : 2]);
  return text;
}

std::vector<Case> Cases() {
  const std::string t = kTime;
  // A block of 32 bytes 0 to 31, as the host sends it and as a record holds it.
  std::string k32, dotted32;
  for (int i = 0; i < 32; ++i) {
    static const char kHex[] = "0123456789abcdef";
    k32 += {kHex[i >> 4], kHex[i & 15]};
    dotted32 += (i ? "." : "") + std::to_string(i);
  }
  static const std::string kRule51 =
      "on 3 51 send * 52 1 2 3 x:" + k32 + " \"a\" \"b\" \"c\" s:4 s:300 5 l:6 s:7 2 x:aabbcc";
  static const std::string kRule59 = "on 3 59 send * 52 1 2 3 x:" + k32 + " \"a\" \"b\" \"c\" s:4 s:300 5 l:6 s:7 0";
  return {
      // Sign-on: flags 0x2c0 name S4, S5 and both arrays; the flags word goes
      // with bit 12 set.
      {"on 1 32 send * 33 w:0x2c0 " HOST_TIME
       " \"a\" \"bcd\" \"e\" s:300 \"f\" \"g\" 1 \"h\" \"i\" 5 1 2 \"j\" \"k\" \"l\"",
       {},
       [](QvxSession* s) { return QvxC1F32(s, 1, "ab"); },
       "1 32 0110616200",
       "w dt s s s n s s [s s n] [b s s s] o",
       "704 " + t + " a bcd e 300 f g 1[h i 5] 1[2 j k l] 0",
       QvxC1F32Free},
      {"on 1 34 send * 35 0x82 9 \"x\" \"y\" 3 1 \"p\" \"q\" 4",
       {},
       [](QvxSession* s) { return QvxC1F34(s, 0, 5, "ab"); },
       "1 34 05616200",
       "b [b s s b]",
       "1 2[9 x y 3 | 1 p q 4]",
       QvxC1F34Free},
      {"on 1 42 send * 4 42 7 \"a\" \"b\"",
       {},
       [](QvxSession* s) { return QvxC1F41(s, 1, "nm", 2, 0x0304); },
       "1 42 0403",
       "b s s",
       "7 a b",
       nullptr},
      {"on 1 52 send * 53 2 1 2 \"c\" \"d\" 3 4 \"e\" \"\"",
       {},
       [](QvxSession* s) { return QvxC1F52(s, "ab", 3, 300); },
       "1 52 61620003ac02",
       "[b b s s]",
       "2[1 2 c d | 3 4 e -]",
       QvxC1F52Free},
      {nullptr,
       {6, 7, 'e', 0},
       [](QvxSession* s) { return QvxC1ReadEntry(s); },
       nullptr,
       "b b s",
       "6 7 e",
       QvxC1ReadEntryFree},
      {"on 8 32 send * 33 1 2 3 \"a\" \"b\"",
       {},
       [](QvxSession* s) { return QvxC8F32(s); },
       "8 32 ",
       "b b b s s",
       "1 2 3 a b",
       QvxC8F32Free},

      // Class 2. The packed byte 0x5b: bits 0-1, 2-5 and 6.
      {"on 2 32 send * 42 1 2 3 0x5b " HOST_TIME " w:1 w:2 w:3 w:4 w:5 w:6 w:7 s:8 s:200",
       {},
       [](QvxSession* s) { return QvxC2F32(s, "a", "b", 0x0102); },
       "2 32 610062000201",
       "b b b pb dt w w w w w w w n n",
       "1 2 3 3.6.1 " + t + " 1 2 3 4 5 6 7 8 200",
       QvxC2F32Free},
      // Flags 0x1f name every field of an entry; the attribute 0xc5: bits
      // 0-2, 3-5, 6 and 7.
      {"on 2 33 send * 34 0x1f w:2 w:12 \"A\" \"B\" \"C\" " HOST_TIME
       " l:77 w:0xc5 l:9 w:13 \"D\" \"E\" \"F\" " HOST_TIME " l:78 w:1 l:10",
       {},
       [](QvxSession* s) { return QvxC2F33(s, 3, 0x0102, 27, 2, kPairs); },
       "2 33 0302011b02016b000200",
       "b L[b w s s s dt l pa l]",
       "31 2[31 12 A B C " + t + " 77 5.0.1.1 9 | 31 13 D E F " + t + " 78 1.0.0.0 10]",
       QvxC2F33Free},
      // Every flag of a header: 0x3ff.
      {"on 2 35 send * 36 w:0x3ff \"s1\" " HOST_TIME
       " \"s4\" w:0xc5 w:5 w:6 1 \"n\" \"a\" 1 \"m\" \"b\" \"s40\" " HOST_TIME " 1 2 l:3 \"p\" \"q\" 4 l:5",
       {},
       [](QvxSession* s) { return QvxC2F35(s, 12, 1012); },
       "2 35 0c00f403",
       "w s dt s pa w w c[s s] c[s s] s dt c[b l s s l l]",
       "1023 s1 " + t + " s4 5.0.1.1 5 6 1[n a] 1[m b] s40 " + t + " 1[2 3 p q 4 5]",
       QvxC2F35Free},
      // Only some flags: 0x12 is a date-time and the first address array, no limits.
      {"on 2 35 send * 36 w:0x12 " HOST_TIME " 1 \"n\" \"a\"",
       {},
       [](QvxSession* s) { return QvxC2F35(s, 1, 1012); },
       "2 35 0100f403",
       "w s dt s pa w w c[s s] c[s s] s dt c[b l s s l l]",
       "18 - " + t + " - 0.0.0.0 0 0 1[n a] 0[] - 0.0.0.0.0.0 0[]",
       QvxC2F35Free},
      {"on 2 37 send * 38 1 2 3 0x5b " HOST_TIME " \"z\"",
       {},
       [](QvxSession* s) { return QvxC2F37(s); },
       "2 37 ",
       "b b b pb dt s",
       "1 2 3 3.6.1 " + t + " z",
       QvxC2F37Free},
      // Deletions: reason 1 without a date-time, reason 2 with one.
      {"on 2 43 send * 44 2 w:7 0 w:8 3",
       {},
       [](QvxSession* s) { return QvxC2F43(s, 2, kDeletions); },
       "2 43 02010700020800c0638b71",
       "[w b]",
       "2[7 0 | 8 3]",
       QvxC2F43Free},
      {"on 2 46 send * 47 1 \"a\" \"b\" 2 \"c\" \"d\" \"e\" \"f\"",
       {},
       [](QvxSession* s) { return QvxC2F46(s, 1, 2, 3, 4, 5); },
       "2 46 010002000304000"
       "5",
       "c[s s] c[s s]",
       "1[a b] 2[c d | e f]",
       QvxC2F46Free},

      // The function-45 record holds its entries after the count, in one block.
      {"on 2 40 send * 45 l:7 s:3 s:0 1 s:1 2 s:300 3",
       {},
       [](QvxSession* s) {
         return QvxC2F40(s, 0, "x", "y", 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr);
       },
       "2 40 000078007900"
       "00"
       "00",
       "l {n b}",
       "7 3[0 1 | 1 2 | 300 3]",
       QvxC2F45Free},

      // Class 3.
      {"on 3 32 send * 33 l:1 " HOST_TIME " l:2 l:3 w:4 w:5 \"a\" \"b\" \"c\" l:6 w:7 \"d\" l:8 x:010000 x:020000 "
       "x:000001 s:9 s:10",
       {},
       [](QvxSession* s) { return QvxC3F32(s); },
       "3 32 ",
       "l dt l l w w s s s l w s l t t t n n",
       "1 " + t + " 2 3 4 5 a b c 6 7 d 8 1 2 65536 9 10",
       QvxC3F32Free},
      {"on 3 99 send * 100 w:1 x:020000 x:030000 x:040000 s:5 " HOST_TIME " l:6",
       {},
       [](QvxSession* s) { return QvxC3F99(s, "q"); },
       "3 99 7100",
       "w t t t n dt l",
       "1 2 3 4 5 " + t + " 6",
       nullptr},
      {"on 3 34 send * 35 2 1 2 \"a\" 3 4 \"b\"",
       {},
       [](QvxSession* s) { return QvxC3F34(s); },
       "3 34 ",
       "[b b s]",
       "2[1 2 a | 3 4 b]",
       QvxC3ListFree},
      {"on 3 36 send * 37 1 9 x:8b71 \"a\"",
       {},
       [](QvxSession* s) { return QvxC3F36(s); },
       "3 36 ",
       "[b d s]",
       "1[9 11.12.56 a]",
       QvxC3F36Free},
      {"on 3 41 send * 42 w:1 l:2 l:3 l:4 l:5 s:300 7 " HOST_TIME " \"a\" \"b\" \"c\" \"d\" \"e\" l:8 l:9 10",
       {},
       [](QvxSession* s) { return QvxC3F41(s, 0x01020304, 0x0506); },
       "3 41 040302010605",
       "w l l l l n b dt s s s s s l l b",
       "1 2 3 4 5 300 7 " + t + " a b c d e 8 9 10",
       QvxC3ListFree42},
      {"on 3 44 send * 45 s:1 2 l:3 \"a\" \"b\"",
       {},
       [](QvxSession* s) { return QvxC3F44(s, 7, 8); },
       "3 44 0700000008",
       "[b l s s]",
       "1[2 3 a b]",
       QvxC3F44Free},
      {"on 3 48 send * 49 w:1 l:2 1 \"a\" \"b\" \"c\" \"d\" w:3 x:010000 x:020000 x:030000 x:040000 x:050000 "
       "x:060000 " HOST_TIME " " HOST_TIME,
       {},
       [](QvxSession* s) { return QvxC3F48(s, 0, 1, 2, 3, 4, "ab"); },
       "3 48 010200030461620"
       "0",
       "w l [s s s s w t t t t t t dt dt]",
       "1 2 1[a b c d 3 1 2 3 4 5 6 " + t + " " + t + "]",
       QvxC3F48Free},
      // The 32-byte block and the entries after their count as they came;
      // both modes send every field.
      {kRule51.c_str(),
       {},
       [](QvxSession* s) { return QvxC3F51(s, 0, 1, 2, 3, 4, 5, 6, 7, "ab"); },
       "3 51 01020300000400000005060761620"
       "0",
       "b b b x32 s s s n n b l n b r",
       "1 2 3 " + dotted32 + " a b c 4 300 5 6 7 2 3:170.187.204",
       QvxC3F51Free},
      {kRule59.c_str(),
       {},
       [](QvxSession* s) { return QvxC3F51(s, 1, 1, 2, 3, 4, 5, 6, 7, "ab"); },
       "3 59 01020300000400000005060761620"
       "0",
       "b b b x32 s s s n n b l n b r",
       "1 2 3 " + dotted32 + " a b c 4 300 5 6 7 0 0:",
       QvxC3F51Free},
      {"on 3 53 send * 54 l:0x01020304",
       {},
       [](QvxSession* s) { return QvxC3F53(s, 0x030201, 0x0b0c1e00, 0x380c); },
       "3 53 010203c0638b71",
       "l",
       "16909060",
       nullptr},
      {"on 3 60 send * 61 1 2 s:3 s:200",
       {},
       [](QvxSession* s) { return QvxC3F60(s, 1, 2); },
       "3 60 01000002000000",
       "[b n n]",
       "1[2 3 200]",
       QvxC3F60Free},
      {"on 3 131 send * 132 1 w:2 1 \"a\" \"b\" 3 l:4 \"c\" " HOST_TIME " l:5 \"d\" \"e\" 6 \"f\" " HOST_TIME
       " \"g\" \"h\" " HOST_TIME " " HOST_TIME,
       {},
       [](QvxSession* s) { return QvxC3F131(s, 0, 1, 2, 3, 4, 5, 6, "ab"); },
       "3 131 0102030000040500066162"
       "00",
       "b w [s s b l s dt l s s b s dt s s dt dt]",
       "1 2 1[a b 3 4 c " + t + " 5 d e 6 f " + t + " g h " + t + " " + t + "]",
       QvxC3F131Free},
      {"on 3 133 send * 134 w:1 2 \"a\" \"b\" 3 l:4 \"c\" " HOST_TIME " l:5 \"d\" \"e\" 6 \"f\" " HOST_TIME
       " \"g\" \"h\" " HOST_TIME " " HOST_TIME,
       {},
       [](QvxSession* s) { return QvxC3F133(s, 9, 10); },
       "3 133 090000000a00",
       "w b s s b l s dt l s s b s dt s s dt dt",
       "1 2 a b 3 4 c " + t + " 5 d e 6 f " + t + " g h " + t + " " + t,
       nullptr},
      {"on 3 135 send * 136 l:1 l:2 3",
       {},
       [](QvxSession* s) { return QvxC3F135(s, 1, "a", "b"); },
       "3 135 0161006200",
       "l l b",
       "1 2 3",
       nullptr},
      {"on 3 138 send * 139 1 w:2 \"a\"",
       {},
       [](QvxSession* s) { return QvxC3F138(s, 1, 2, "a"); },
       "3 138 01026100",
       "[w s]",
       "1[2 a]",
       QvxC3F138Free},
      {"on 3 145 send * 148 s:1 l:2 3",
       {},
       [](QvxSession* s) { return QvxC3F145(s, 300, 4); },
       "3 145 ac0204000000",
       "n l b",
       "1 2 3",
       nullptr},
      {"on 3 80 send * 81 w:1 w:2 3 w:4",
       {},
       [](QvxSession* s) { return QvxC3F80(s); },
       "3 80 ",
       "w w b w",
       "1 2 3 4",
       nullptr},
      {"on 3 95 send * 96 1 l:2 \"a\"",
       {},
       [](QvxSession* s) { return QvxC3F95(s); },
       "3 95 ",
       "[l s]",
       "1[2 a]",
       QvxC3F95Free},
      {"on 3 88 send * 89 s:1 l:2 3 " HOST_TIME " " HOST_TIME,
       {},
       [](QvxSession* s) { return QvxC3F88(s, 1, 2, 3); },
       "3 88 010203000000",
       "[l b dt dt]",
       "1[2 3 " + t + " " + t + "]",
       nullptr},
      {"on 3 86 send * 84 s:1 l:2 3",
       {},
       [](QvxSession* s) { return QvxC3F86(s, 1, 2, 3, "a", "b"); },
       "3 86 01020000000361006200",
       "[l b]",
       "1[2 3]",
       nullptr},
      {"on 3 77 send * 104 s:1 \"a\" 2 \"b\"",
       {},
       [](QvxSession* s) { return QvxC3F77(s, 1, "c"); },
       "3 77 016300",
       "[s b s]",
       "1[a 2 b]",
       nullptr},
      {"on 3 69 send * 70 w:1 s:1 w:1 l:2 l:3 l:4 l:5 s:300 7 " HOST_TIME
       " \"a\" \"b\" \"c\" \"d\" \"e\" l:8 l:9 10 " HOST_TIME " l:11",
       {},
       [](QvxSession* s) { return QvxC3F69(s, 1, 2, 3, 4, 5); },
       "3 69 010000000203000405"
       "00",
       "w [w l l l l n b dt s s s s s l l b] dt l",
       "1 1[1 2 3 4 5 300 7 " + t + " a b c d e 8 9 10] " + t + " 11",
       QvxC3F69Free},

      // Staged: the request, then its await collects the reply.
      {"on 3 68 send * 42 w:1 l:2 l:3 l:4 l:5 s:300 7 " HOST_TIME " \"a\" \"b\" \"c\" \"d\" \"e\" l:8 l:9 10",
       {},
       [](QvxSession* s) { return QvxC3F68(s, 1, 2, 3, 4) ? QvxC3F68Await(s) : nullptr; },
       "3 68 010002000304000000",
       "w l l l l n b dt s s s s s l l b",
       "1 2 3 4 5 300 7 " + t + " a b c d e 8 9 10",
       QvxC3ListFree42},
      {"on 3 71 send * 42 w:1 l:2 l:3 l:4 l:5 s:300 7 " HOST_TIME " \"a\" \"b\" \"c\" \"d\" \"e\" l:8 l:9 10",
       {},
       [](QvxSession* s) { return QvxC3F71(s, 1, 2, 3, 4, 5) ? QvxC3F71Await(s) : nullptr; },
       "3 71 01000200030400000005000000",
       "w l l l l n b dt s s s s s l l b",
       "1 2 3 4 5 300 7 " + t + " a b c d e 8 9 10",
       QvxC3ListFree42},
      {"on 3 72 send * 42 w:1 l:2 l:3 l:4 l:5 s:300 7 " HOST_TIME " \"a\" \"b\" \"c\" \"d\" \"e\" l:8 l:9 10",
       {},
       [](QvxSession* s) { return QvxC3F72(s, 1, 2, 3, 4, 5) ? QvxC3F72Await(s) : nullptr; },
       "3 72 0100020003"
       "04"
       "05000000",
       "w l l l l n b dt s s s s s l l b",
       "1 2 3 4 5 300 7 " + t + " a b c d e 8 9 10",
       QvxC3ListFree42},
      {"on 6 42 send * 43 1 l:2 " HOST_TIME " 3 \"a\" l:4 \"b\"",
       {},
       [](QvxSession* s) { return QvxC6F42(s, 7, 8) ? QvxC6F43Await(s) : nullptr; },
       "6 42 0700000008",
       "b l dt b s l s",
       "1 2 " + t + " 3 a 4 b",
       QvxC6F43Free},
      // The function-41 record as it came, in the record's one block.
      {"on 10 40 send * 41 9 x:0102",
       {},
       [](QvxSession* s) { return QvxC10F40Default(s, 2, 300); },
       "10 40 0102ac02",
       "b r",
       "9 2:1.2",
       nullptr},
      {"on 10 40 send * 41 8",
       {},
       [](QvxSession* s) { return QvxC10F40(s, 5, 2, 3); },
       "10 40 050203",
       "b r",
       "8 0:",
       nullptr},
      {"on 10 38 send * 39 1 2 3 \"a\" 4 \"b\"",
       {},
       [](QvxSession* s) { return QvxC10F38(s, 1, 2, 300, "x", 4, 5, 6) ? QvxC10F38Await(s) : nullptr; },
       "10 38 0102ac027800040506",
       "b [b s]",
       "1 2[3 a | 4 b]",
       QvxC10F38Free},
      // Class 10's value: flag, digit, number, X and Y from its five bytes.
      {nullptr,
       {1, 2, 0x23, 0x01, 0x00, 0x10, 0x02},
       [](QvxSession* s) { return QvxC10ReadValue(s); },
       nullptr,
       "b b l b l l w",
       "1 2 1 2 9 145 33",
       QvxC10ReadValueFree},

      // Class 6.
      {"on 6 32 send * 33 1 \"a\" 2 3 " HOST_TIME " 4 5 6 7 8 9 x:8b71 \"b\" \"c\"",
       {},
       [](QvxSession* s) { return QvxC6F32(s); },
       "6 32 ",
       "b s b b dt b b b b b b d s s",
       "1 a 2 3 " + t + " 4 5 6 7 8 9 11.12.56 b c",
       QvxC6F32Free},
      {"on 6 35 send * 36 " HOST_TIME " 1 2 \"a\" \"b\"",
       {},
       [](QvxSession* s) { return QvxC6F35(s); },
       "6 35 ",
       "dt [b s s]",
       t + " 1[2 a b]",
       QvxC6F35Free},
      {"on 6 37 send * 38 1 w:1 \"a\" w:2 w:3 4 2 5 6",
       {},
       [](QvxSession* s) { return QvxC6F37(s, 9); },
       "6 37 09",
       "[w s w w b [b]]",
       "1[1 a 2 3 4 2[5 | 6]]",
       QvxC6F37Free},
      {"on 6 48 send * 49 w:1 w:2",
       {},
       [](QvxSession* s) { return QvxC6F48(s, 1, 0x380c0b); },
       "6 48 01008b71",
       "w w",
       "1 2",
       nullptr},
      {"on 6 52 send * 53 w:4 \"name\" 5 x:8b71 6 7 2 0xaa 0xbb",
       {},
       [](QvxSession* s) { return QvxC6F52(s, 0x0102); },
       "6 52 0201",
       "w s b d b b [b]",
       "4 name 5 11.12.56 6 7 2[170 | 187]",
       QvxC6F52Free},

      // The selected class.
      {"on 20 239 send * 238 1 l:2 w:3 x:<I> s:4 \"a\" w:5 6 x:<I> \"b\" l:7 x:<Q>"
       " s:8 \"c\"",
       {},
       [](QvxSession* s) { return QvxSelF239(s, 0, 1, 2, "a", "b", kId); },
       "20 239 0100020061006200<I>",
       "b l w id n s w b id s l q n s",
       "1 2 3 <id> 4 a 5 6 <id> b 7 <q> 8 c",
       QvxSelF239Free},
      {"on 20 254 send * 253 1 2 x:<I>",
       {},
       [](QvxSession* s) { return QvxSelF254(s, kId); },
       "20 254 <I>",
       "b b id",
       "1 2 <id>",
       nullptr},
      {"on 20 252 send * 237 1 x:<N> 2",
       {},
       [](QvxSession* s) { return QvxSelF252(s, 3, kQuad); },
       "20 252 03<N>",
       "b q b",
       "1 <q> 2",
       QvxSelF252Free},
      {"on 20 243 send * 242 1 \"a\" \"b\" \"c\" s:2 \"d\" \"e\"",
       {},
       [](QvxSession* s) { return QvxSelF243(s, kQuad, kQuad, 7); },
       "20 243 <Q><Q>0700",
       "b s s s n s s",
       "1 a b c 2 d e",
       QvxSelF243Free},
      {"on 20 212 send * 211 1 \"a\"",
       {},
       [](QvxSession* s) { return QvxSelF212(s, 2); },
       "20 212 0200",
       "b s",
       "1 a",
       QvxSelF212Free},
      {"on 20 209 ack; send * 201 x:<I>",
       {},
       [](QvxSession* s) { return QvxSelF209(s, "a", 1, 2, 3, "b"); },
       "20 209 6100010002036200",
       "id",
       "<id>",
       nullptr},
      {nullptr,
       {0x10, 0, 0x20, 0, 0x30, 0, 0x40, 0, 1, 0, 0, 0, 2, 0, 0, 0},
       [](QvxSession* s) { return QvxSelReadQ(s); },
       nullptr,
       "q l l",
       "16.32.48.64 1 2",
       nullptr},
      {nullptr,
       {1,    2, 1, 0, 2,   0, 3,   0, 4,   5, 0x10, 0,   0x20, 0,   0x30, 0,
        0x40, 0, 3, 0, 'a', 0, 'b', 0, 'c', 0, 4,    'd', 0,    'e', 0},
       [](QvxSession* s) { return QvxSelReadEntry(s); },
       nullptr,
       "b b id q w s s s n s s",
       "1 2 1.2.3.4.5 16.32.48.64 3 a b c 4 d e",
       QvxSelReadEntryFree},
      {nullptr,
       {1, 0, 2, 0, 3, 0, 4, 5, 1, 2, 0, 3, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0},
       [](QvxSession* s) { return QvxSelReadA(s); },
       nullptr,
       "id b w w s s s s",
       "1.2.3.4.5 1 2 3 a b c d",
       QvxSelReadAFree},
      {nullptr,
       {1, 0, 2, 0, 3, 0, 4, 5, 1, 2, 'a', 0, 'b', 0},
       [](QvxSession* s) { return QvxSelReadC(s); },
       nullptr,
       "id b b s s",
       "1.2.3.4.5 1 2 a b",
       QvxSelReadCFree},
      {nullptr,
       {1, 0, 2, 0, 3, 0, 4, 5, 6, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 0x10, 0, 0x20, 0, 0x30, 0, 0x40, 0},
       [](QvxSession* s) { return QvxSelReadB(s); },
       nullptr,
       "id b s s s s q",
       "1.2.3.4.5 6 a b c d 16.32.48.64",
       QvxSelReadBFree},
      // Records of 26 and 29 bytes, not laid out: as they came, 29 bytes' room.
      {nullptr,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30},
       [](QvxSession* s) { return static_cast<void*>(QvxSelRead(s)); },
       nullptr,
       "x29",
       "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29",
       QvxSelReadFree},
      {nullptr,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26},
       [](QvxSession* s) { return static_cast<void*>(QvxSelRead(s)); },
       nullptr,
       "x29",
       "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.0.0.0",
       QvxSelReadFree},
      {nullptr,
       {1, 0, 2, 0, 3, 0, 4, 5, 6, 7, 0, 'a', 0, 'b', 0, 8, 0},
       [](QvxSession* s) { return QvxSelReadD(s); },
       nullptr,
       "id b w s s w",
       "1.2.3.4.5 6 7 a b 8",
       QvxSelReadDFree},
  };
}

// Every case with 8-bit strings; then with 6-bit strings, where the host
// codes its strings alike and the record must read the same; then the
// selected class's cases at version 1.
TEST_F(Golden, EveryReplyOrdinalsRequestAndRecord) {
  enum Pass { k8Bit, k6Bit, kVersion1 };
  for (Pass pass : {k8Bit, k6Bit, kVersion1}) {
    const int version = pass == kVersion1 ? 1 : 2;
    std::vector<Case> cases;
    for (const Case& c : Cases())
      if (pass != kVersion1 || (c.rule && std::strncmp(c.rule, "on 20 ", 6) == 0)) cases.push_back(c);
    std::string script;
    for (const auto& c : cases)
      if (c.rule) script += ByVersion(c.rule, version) + "\n";
    TearDown();
    SetUp();
    Start(script, pass != k6Bit);
    QvxSelSetClass(s, 20);
    s->classVersion = uint8_t(version);
    for (const auto& c : cases) {
      std::string what = std::string(c.heard ? c.heard : c.stored) + " pass " + std::to_string(pass);
      int before = g_blocks;
      // A packet in hand is written with 8-bit strings.
      QvxSetStrings8(s, pass != k6Bit || !c.rule);
      if (!c.rule) InHand(c.inHand);
      void* record = c.call(s);
      ASSERT_NE(record, nullptr) << what << ": " << QvxGetError(s);
      if (c.heard && pass != k6Bit) {
        EXPECT_TRUE(HostHeard(ByVersion(c.heard, version))) << what << " heard " << host->log.back();
      }
      EXPECT_EQ(Dumper(c.stored).Text(record), ByVersion(c.record, version)) << what;
      if (c.free)
        c.free(record);
      else
        Dumper(c.stored).Free(record);
      EXPECT_EQ(g_blocks, before) << what;
    }
  }
}

// Entries linked one block each, and entries that grow their record: a
// reply cut short inside them, and memory failing at each allocation in
// turn, give none and leave no block.
TEST_F(Golden, LinkedAndGrowingEntriesLeaveNoBlockWhenAReadFails) {
  struct Case {
    const char* rule;
    std::function<void*(QvxSession*)> call;
    void(BP_CALL* free)(void*);
  } cases[] = {
      {"on 2 33 send * 34 0x01 w:3 w:12 \"A\" \"B\" \"C\" w:13 \"D\" \"E\" \"F\" w:14 \"G\" \"H\" \"I\"",
       [](QvxSession* s) { return QvxC2F33(s, 3, 0x0102, 27, 0, nullptr); }, QvxC2F33Free},
      {"on 2 40 send * 45 l:7 s:3 s:0 1 s:1 2 s:300 3",
       [](QvxSession* s) {
         return QvxC2F40(s, 0, "x", "y", 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr);
       },
       QvxC2F45Free},
      {"on 3 51 send * 52 1 2 3 x:00000000000000000000000000000000000000000000000000000000000000ff \"a\" \"b\" "
       "\"c\" s:4 s:5 6 l:7 s:8 2 x:aabb",
       [](QvxSession* s) { return QvxC3F51(s, 0, 1, 2, 3, 4, 5, 6, 7, "ab"); }, QvxC3F51Free},
      {"on 10 40 send * 41 9 x:0102", [](QvxSession* s) { return QvxC10F40(s, 1, 2, 3); }, FreeBlock},
  };
  for (const auto& c : cases) {
    // Cut short: the last entry's fields are missing.
    std::string rule = c.rule;
    std::string cut = rule.substr(0, rule.rfind(' ', rule.rfind(' ') - 1));
    TearDown();
    SetUp();
    Start(cut + "\n");
    EXPECT_EQ(c.call(s), nullptr) << cut;
    EXPECT_EQ(QvxGetError(s), kQvxErrUnderflow) << cut;
    DropErrorText();
    EXPECT_EQ(LiveBlocks(), 0) << cut;
    // Each allocation failing in turn, until the call needs no more.
    TearDown();
    SetUp();
    Start(rule + "\n");
    bool whole = false;
    for (int n = 0; n < 40 && !whole; ++n) {
      g_failAfter = n;
      void* record = c.call(s);
      g_failAfter = -1;
      whole = record != nullptr;
      if (whole)
        c.free(record);
      else
        DropErrorText();
      EXPECT_EQ(LiveBlocks(), 0) << rule << " failing after " << n;
    }
    EXPECT_TRUE(whole) << rule;
  }
}

}  // namespace
