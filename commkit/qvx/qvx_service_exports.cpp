// The thin exports of the host's service requests: each packs its
// arguments in order and takes the one table-driven path.
#include "commkit/qvx/qvx_services.h"

extern "C" {

void BP_CALL QvxC1F32Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 242, 0, a);
}

void* BP_CALL QvxC1F34(QvxSession* s, int mode, uint8_t a1, const char* a2) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2)};
  return QvxServiceCall(s, 243, mode, a);
}

void BP_CALL QvxC1F34Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 244, 0, a);
}

void* BP_CALL QvxC1F41(QvxSession* s, int mode, const char* a1, uint16_t a2, uint16_t a3) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3};
  return QvxServiceCall(s, 248, mode, a);
}

uint8_t* BP_CALL QvxC1F47(QvxSession* s, const char* a1, uint16_t a2, uint32_t a3, uint16_t* length) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3};
  return static_cast<uint8_t*>(QvxServiceCall(s, 249, 0, a, length));
}

void* BP_CALL QvxC1ReadEntry(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 253, 0, a);
}

void BP_CALL QvxC1ReadEntryFree(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 254, 0, a);
}

void* BP_CALL QvxC1F52(QvxSession* s, const char* a1, uint8_t a2, uint16_t a3) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3};
  return QvxServiceCall(s, 256, 0, a);
}

void BP_CALL QvxC1F52Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 255, 0, a);
}

void* BP_CALL QvxC8F32(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 420, 0, a);
}

void BP_CALL QvxC8F32Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 423, 0, a);
}

char* BP_CALL QvxC8F34(QvxSession* s, const uint16_t* a1) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1)};
  return static_cast<char*>(QvxServiceCall(s, 421, 0, a));
}

char* BP_CALL QvxC8F35(QvxSession* s, int mode, uint8_t a1, uint16_t a2) {
  const uintptr_t a[] = {a1, a2};
  return static_cast<char*>(QvxServiceCall(s, 422, mode, a));
}

void* BP_CALL QvxC2F32(QvxSession* s, const char* a1, const char* a2, uint16_t a3) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), reinterpret_cast<uintptr_t>(a2), a3};
  return QvxServiceCall(s, 260, 0, a);
}

void BP_CALL QvxC2F32Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 261, 0, a);
}

void* BP_CALL QvxC2F33(QvxSession* s, uint8_t a1, uint16_t a2, uint8_t a3, uint8_t count4,
                       const QvxServicePair* pairs4) {
  const uintptr_t a[] = {a1, a2, a3, count4, reinterpret_cast<uintptr_t>(pairs4)};
  return QvxServiceCall(s, 262, 0, a);
}

void BP_CALL QvxC2F33Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 263, 0, a);
}

void* BP_CALL QvxC2F35(QvxSession* s, uint16_t a1, uint16_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 264, 0, a);
}

void BP_CALL QvxC2F35Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 265, 0, a);
}

int BP_CALL QvxC2F39(QvxSession* s, uint16_t a1, uint8_t a2, uint32_t a3, uint16_t a4) {
  const uintptr_t a[] = {a1, a2, a3, a4};
  return QvxServiceCall(s, 268, 0, a) != nullptr;
}

char* BP_CALL QvxC2F39Text(QvxSession* s, uint16_t a1, uint8_t a2, uint32_t a3, uint16_t a4) {
  const uintptr_t a[] = {a1, a2, a3, a4};
  return static_cast<char*>(QvxServiceCall(s, 266, 0, a));
}

void* BP_CALL QvxC2F48Await(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 1011, 0, a);
}

void BP_CALL QvxC2F45Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 270, 0, a);
}

void* BP_CALL QvxC2F37(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 272, 0, a);
}

void BP_CALL QvxC2F37Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 273, 0, a);
}

void* BP_CALL QvxC2F43(QvxSession* s, uint8_t count1, const QvxServiceDeletion* entries1) {
  const uintptr_t a[] = {count1, reinterpret_cast<uintptr_t>(entries1)};
  return QvxServiceCall(s, 274, 0, a);
}

void BP_CALL QvxC2F43Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 275, 0, a);
}

void* BP_CALL QvxC2F46(QvxSession* s, uint16_t a1, uint16_t a2, uint8_t a3, uint16_t a4, uint8_t a5) {
  const uintptr_t a[] = {a1, a2, a3, a4, a5};
  return QvxServiceCall(s, 277, 0, a);
}

void BP_CALL QvxC2F46Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 278, 0, a);
}

int BP_CALL QvxC2F48(QvxSession* s, uint8_t a1, const char* a2, const char* a3, uint16_t a4, uint8_t a5) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2), reinterpret_cast<uintptr_t>(a3), a4, a5};
  return QvxServiceCall(s, 280, 0, a) != nullptr;
}

void* BP_CALL QvxC3F32(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 290, 0, a);
}

void BP_CALL QvxC3F32Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 291, 0, a);
}

void* BP_CALL QvxC3F99(QvxSession* s, const char* a1) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1)};
  return QvxServiceCall(s, 1090, 0, a);
}

void* BP_CALL QvxC3F34(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 292, 0, a);
}

void* BP_CALL QvxC3F128(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 323, 0, a);
}

void* BP_CALL QvxC3F102(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 347, 0, a);
}

void BP_CALL QvxC3ListFree(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 293, 0, a);
}

void* BP_CALL QvxC3F36(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 294, 0, a);
}

void BP_CALL QvxC3F36Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 295, 0, a);
}

char* BP_CALL QvxC3F50(QvxSession* s, int mode, uint8_t a1, uint16_t a2, uint16_t a3) {
  const uintptr_t a[] = {a1, a2, a3};
  return static_cast<char*>(QvxServiceCall(s, 296, mode, a));
}

void* BP_CALL QvxC3F40(QvxSession* s, uint32_t a1, uint16_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 301, 0, a);
}

void* BP_CALL QvxC3F41(QvxSession* s, uint32_t a1, uint16_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 302, 0, a);
}

void* BP_CALL QvxC3F56(QvxSession* s, uint32_t a1, uint16_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 303, 0, a);
}

void BP_CALL QvxC3ListFree42(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 304, 0, a);
}

char* BP_CALL QvxC3F43(QvxSession* s, int mode, uint32_t a1, uint32_t a2, uint16_t a3) {
  const uintptr_t a[] = {a1, a2, a3};
  return static_cast<char*>(QvxServiceCall(s, 305, mode, a));
}

void* BP_CALL QvxC3F44(QvxSession* s, uint32_t a1, uint8_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 306, 0, a);
}

void BP_CALL QvxC3F44Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 307, 0, a);
}

int BP_CALL QvxC3F57(QvxSession* s, uint32_t a1) {
  const uintptr_t a[] = {a1};
  return QvxServiceCall(s, 308, 0, a) != nullptr;
}

int BP_CALL QvxC3F46(QvxSession* s, const char* a1) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1)};
  return QvxServiceCall(s, 311, 0, a) != nullptr;
}

int BP_CALL QvxC3F47(QvxSession* s, const char* a1) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1)};
  return QvxServiceCall(s, 312, 0, a) != nullptr;
}

void* BP_CALL QvxC3F48(QvxSession* s, int mode, uint8_t a1, uint16_t a2, uint8_t a3, uint8_t a4, const char* a5) {
  const uintptr_t a[] = {a1, a2, a3, a4, reinterpret_cast<uintptr_t>(a5)};
  return QvxServiceCall(s, 313, mode, a);
}

void BP_CALL QvxC3F48Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 314, 0, a);
}

void* BP_CALL QvxC3F51(QvxSession* s, int mode, uint8_t a1, uint8_t a2, uint32_t a3, uint32_t a4, uint8_t a5,
                       uint8_t a6, uint8_t a7, const char* a8) {
  const uintptr_t a[] = {a1, a2, a3, a4, a5, a6, a7, reinterpret_cast<uintptr_t>(a8)};
  return QvxServiceCall(s, 316, mode, a);
}

void BP_CALL QvxC3F51Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 317, 0, a);
}

char* BP_CALL QvxC3F62(QvxSession* s, const char* a1) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1)};
  return static_cast<char*>(QvxServiceCall(s, 315, 0, a));
}

void* BP_CALL QvxC3F53(QvxSession* s, uint32_t a1, uint32_t dt2Low, uint16_t dt2High) {
  const uintptr_t a[] = {a1, dt2Low, dt2High};
  return QvxServiceCall(s, 318, 0, a);
}

void* BP_CALL QvxC3F60(QvxSession* s, uint32_t a1, uint32_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 319, 0, a);
}

void BP_CALL QvxC3F60Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 320, 0, a);
}

int BP_CALL QvxC3F55(QvxSession* s, uint8_t a1, uint16_t a2, uint32_t a3, uint32_t a4, const char* a5, uint32_t a6) {
  const uintptr_t a[] = {a1, a2, a3, a4, reinterpret_cast<uintptr_t>(a5), a6};
  return QvxServiceCall(s, 321, 0, a) != nullptr;
}

char* BP_CALL QvxC3F130(QvxSession* s, int mode, uint8_t a1, uint8_t a2, uint16_t a3, uint16_t a4) {
  const uintptr_t a[] = {a1, a2, a3, a4};
  return static_cast<char*>(QvxServiceCall(s, 322, mode, a));
}

void* BP_CALL QvxC3F131(QvxSession* s, int mode, uint8_t a1, uint8_t a2, uint32_t a3, uint8_t a4, uint16_t a5,
                        uint8_t a6, const char* a7) {
  const uintptr_t a[] = {a1, a2, a3, a4, a5, a6, reinterpret_cast<uintptr_t>(a7)};
  return QvxServiceCall(s, 324, mode, a);
}

void BP_CALL QvxC3F131Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 325, 0, a);
}

void* BP_CALL QvxC3F135(QvxSession* s, uint8_t a1, const char* a2, const char* a3) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2), reinterpret_cast<uintptr_t>(a3)};
  return QvxServiceCall(s, 327, 0, a);
}

char* BP_CALL QvxC3F143(QvxSession* s, int mode, uint32_t a1, uint32_t a2, uint16_t a3) {
  const uintptr_t a[] = {a1, a2, a3};
  return static_cast<char*>(QvxServiceCall(s, 329, mode, a));
}

void* BP_CALL QvxC3F138(QvxSession* s, uint8_t a1, uint8_t a2, const char* a3) {
  const uintptr_t a[] = {a1, a2, reinterpret_cast<uintptr_t>(a3)};
  return QvxServiceCall(s, 330, 0, a);
}

void BP_CALL QvxC3F138Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 331, 0, a);
}

int BP_CALL QvxC3F141(QvxSession* s, uint32_t a1) {
  const uintptr_t a[] = {a1};
  return QvxServiceCall(s, 335, 0, a) != nullptr;
}

int BP_CALL QvxC3F87(QvxSession* s, uint32_t a1, uint8_t a2, uint8_t a3, const char* a4, const char* a5, const char* a6,
                     uint8_t a7, uint32_t dt8Low, uint16_t dt8High) {
  const uintptr_t a[] = {a1,
                         a2,
                         a3,
                         reinterpret_cast<uintptr_t>(a4),
                         reinterpret_cast<uintptr_t>(a5),
                         reinterpret_cast<uintptr_t>(a6),
                         a7,
                         dt8Low,
                         dt8High};
  return QvxServiceCall(s, 1094, 0, a) != nullptr;
}

int BP_CALL QvxC3F90(QvxSession* s, uint32_t a1, uint8_t a2, uint8_t a3, const char* a4, uint8_t a5, uint32_t dt6Low,
                     uint16_t dt6High) {
  const uintptr_t a[] = {a1, a2, a3, reinterpret_cast<uintptr_t>(a4), a5, dt6Low, dt6High};
  return QvxServiceCall(s, 1095, 0, a) != nullptr;
}

int BP_CALL QvxC3F91(QvxSession* s, uint16_t a1, uint32_t a2, uint8_t a3, uint8_t a4, const char* a5) {
  const uintptr_t a[] = {a1, a2, a3, a4, reinterpret_cast<uintptr_t>(a5)};
  return QvxServiceCall(s, 1096, 0, a) != nullptr;
}

int BP_CALL QvxC3F75(QvxSession* s, uint8_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
  const uintptr_t a[] = {a1, a2, a3, a4};
  return QvxServiceCall(s, 1097, 0, a) != nullptr;
}

int BP_CALL QvxC3F146(QvxSession* s, uint32_t a1, uint32_t a2, uint8_t a3, const char* a4, const char* a5, uint8_t a6,
                      const char* a7, uint32_t a8, const char* a9, const char* a10, uint8_t a11, const char* a12,
                      const char* a13, uint32_t dt14Low, uint16_t dt14High, uint32_t dt15Low, uint16_t dt15High,
                      uint32_t a16) {
  const uintptr_t a[] = {a1,
                         a2,
                         a3,
                         reinterpret_cast<uintptr_t>(a4),
                         reinterpret_cast<uintptr_t>(a5),
                         a6,
                         reinterpret_cast<uintptr_t>(a7),
                         a8,
                         reinterpret_cast<uintptr_t>(a9),
                         reinterpret_cast<uintptr_t>(a10),
                         a11,
                         reinterpret_cast<uintptr_t>(a12),
                         reinterpret_cast<uintptr_t>(a13),
                         dt14Low,
                         dt14High,
                         dt15Low,
                         dt15High,
                         a16};
  return QvxServiceCall(s, 1098, 0, a) != nullptr;
}

int BP_CALL QvxC3F147(QvxSession* s, uint8_t a1, uint32_t dt2Low, uint16_t dt2High) {
  const uintptr_t a[] = {a1, dt2Low, dt2High};
  return QvxServiceCall(s, 1099, 0, a) != nullptr;
}

void* BP_CALL QvxC3F145(QvxSession* s, uint16_t a1, uint32_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 1100, 0, a);
}

int BP_CALL QvxC3F92(QvxSession* s, uint32_t dt1Low, uint16_t dt1High) {
  const uintptr_t a[] = {dt1Low, dt1High};
  return QvxServiceCall(s, 1103, 0, a) != nullptr;
}

int BP_CALL QvxC3F93(QvxSession* s, uint32_t a1, uint32_t a2, uint32_t a3, uint16_t a4, const char* a5) {
  const uintptr_t a[] = {a1, a2, a3, a4, reinterpret_cast<uintptr_t>(a5)};
  return QvxServiceCall(s, 1104, 0, a) != nullptr;
}

int BP_CALL QvxC3F85(QvxSession* s, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6,
                     uint32_t a7, uint32_t a8, uint32_t a9, uint32_t a10, uint32_t a11, uint32_t a12, uint8_t a13,
                     uint8_t a14, const char* a15) {
  const uintptr_t a[] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, reinterpret_cast<uintptr_t>(a15)};
  return QvxServiceCall(s, 1105, 0, a) != nullptr;
}

int BP_CALL QvxC3F79(QvxSession* s, uint8_t a1, uint8_t a2, uint8_t a3, const char* a4) {
  const uintptr_t a[] = {a1, a2, a3, reinterpret_cast<uintptr_t>(a4)};
  return QvxServiceCall(s, 1107, 0, a) != nullptr;
}

int BP_CALL QvxC3F101(QvxSession* s, uint8_t a1, uint8_t a2, uint8_t a3, const char* a4, uint8_t a5) {
  const uintptr_t a[] = {a1, a2, a3, reinterpret_cast<uintptr_t>(a4), a5};
  return QvxServiceCall(s, 1108, 0, a) != nullptr;
}

void* BP_CALL QvxC3F80(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 1109, 0, a);
}

int BP_CALL QvxC3F82(QvxSession* s, uint16_t a1, uint16_t a2, uint8_t a3, const char* a4, uint16_t a5) {
  const uintptr_t a[] = {a1, a2, a3, reinterpret_cast<uintptr_t>(a4), a5};
  return QvxServiceCall(s, 1110, 0, a) != nullptr;
}

void* BP_CALL QvxC3F95(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 1111, 0, a);
}

void BP_CALL QvxC3F95Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 1112, 0, a);
}

char* BP_CALL QvxC3F97(QvxSession* s, int mode, uint8_t a1, const char* a2, uint32_t a3, uint16_t a4) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2), a3, a4};
  return static_cast<char*>(QvxServiceCall(s, 1113, mode, a));
}

void* BP_CALL QvxC6F32(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 350, 0, a);
}

void BP_CALL QvxC6F32Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 351, 0, a);
}

int BP_CALL QvxC6F34(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 352, 0, a) != nullptr;
}

void* BP_CALL QvxC6F35(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 353, 0, a);
}

void BP_CALL QvxC6F35Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 354, 0, a);
}

void* BP_CALL QvxC6F37(QvxSession* s, uint8_t a1) {
  const uintptr_t a[] = {a1};
  return QvxServiceCall(s, 355, 0, a);
}

void BP_CALL QvxC6F37Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 356, 0, a);
}

char* BP_CALL QvxC6F44(QvxSession* s, int mode, uint32_t a1, uint32_t a2, uint16_t a3) {
  const uintptr_t a[] = {a1, a2, a3};
  return static_cast<char*>(QvxServiceCall(s, 362, mode, a));
}

int BP_CALL QvxC6F47(QvxSession* s, uint16_t a1, uint16_t a2, uint32_t a3) {
  const uintptr_t a[] = {a1, a2, a3};
  return QvxServiceCall(s, 365, 0, a) != nullptr;
}

void* BP_CALL QvxC6F48(QvxSession* s, uint16_t a1, uint32_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 366, 0, a);
}

void* BP_CALL QvxC6F50(QvxSession* s, uint16_t a1, const char* a2, uint8_t a3, uint32_t a4, uint8_t a5, uint8_t a6,
                       uint8_t a7, const char* a8) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2), a3, a4, a5, a6, a7, reinterpret_cast<uintptr_t>(a8)};
  return QvxServiceCall(s, 367, 0, a);
}

void* BP_CALL QvxC6F52(QvxSession* s, uint16_t a1) {
  const uintptr_t a[] = {a1};
  return QvxServiceCall(s, 368, 0, a);
}

void BP_CALL QvxC6F52Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 369, 0, a);
}

int BP_CALL QvxC6F54(QvxSession* s, uint16_t a1) {
  const uintptr_t a[] = {a1};
  return QvxServiceCall(s, 370, 0, a) != nullptr;
}

char* BP_CALL QvxC6F55(QvxSession* s, int mode, uint8_t a1, uint16_t a2) {
  const uintptr_t a[] = {a1, a2};
  return static_cast<char*>(QvxServiceCall(s, 371, mode, a));
}

void BP_CALL QvxSelF239Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 382, 0, a);
}

void* BP_CALL QvxSelF254(QvxSession* s, const uint8_t* a1) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1)};
  return QvxServiceCall(s, 383, 0, a);
}

int BP_CALL QvxSelF204(QvxSession* s, const uint8_t* a1, uint16_t a2, uint16_t a3, const char* a4, const uint16_t* a5) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3, reinterpret_cast<uintptr_t>(a4),
                         reinterpret_cast<uintptr_t>(a5)};
  return QvxServiceCall(s, 1153, 0, a) != nullptr;
}

int BP_CALL QvxSelF251(QvxSession* s, uint8_t a1, const uint8_t* a2) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2)};
  return QvxServiceCall(s, 384, 0, a) != nullptr;
}

int BP_CALL QvxSelF246(QvxSession* s, const uint8_t* a1, uint8_t a2, const char* a3) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, reinterpret_cast<uintptr_t>(a3)};
  return QvxServiceCall(s, 385, 0, a) != nullptr;
}

int BP_CALL QvxSelF246Ext(QvxSession* s, const uint8_t* a1, uint8_t a2, uint16_t a3, uint16_t a4, uint8_t a5,
                          uint16_t a6, uint16_t a7, uint8_t a8) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3, a4, a5, a6, a7, a8};
  return QvxServiceCall(s, 408, 0, a) != nullptr;
}

void* BP_CALL QvxSelF252(QvxSession* s, uint8_t a1, const uint16_t* a2) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2)};
  return QvxServiceCall(s, 388, 0, a);
}

void BP_CALL QvxSelF252Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 407, 0, a);
}

int BP_CALL QvxSelF235(QvxSession* s, const uint16_t* a1, uint32_t a2, uint32_t a3) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3};
  return QvxServiceCall(s, 389, 0, a) != nullptr;
}

int BP_CALL QvxSelF234(QvxSession* s, uint32_t a1, uint32_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 390, 0, a) != nullptr;
}

int BP_CALL QvxSelF233(QvxSession* s, uint8_t a1) {
  const uintptr_t a[] = {a1};
  return QvxServiceCall(s, 391, 0, a) != nullptr;
}

int BP_CALL QvxSelF247(QvxSession* s, uint8_t a1, const char* a2) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2)};
  return QvxServiceCall(s, 392, 0, a) != nullptr;
}

int BP_CALL QvxSelF247Ext(QvxSession* s, uint8_t a1, uint16_t a2, uint16_t a3, uint8_t a4, uint16_t a5, uint16_t a6,
                          uint8_t a7) {
  const uintptr_t a[] = {a1, a2, a3, a4, a5, a6, a7};
  return QvxServiceCall(s, 409, 0, a) != nullptr;
}

uint8_t* BP_CALL QvxSelRead(QvxSession* s) {
  const uintptr_t a[] = {0};
  return static_cast<uint8_t*>(QvxServiceCall(s, 386, 0, a));
}

void BP_CALL QvxSelReadFree(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 387, 0, a);
}

void* BP_CALL QvxSelReadQ(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 393, 0, a);
}

int BP_CALL QvxSelF250(QvxSession* s, uint8_t a1, uint16_t a2, const uint16_t* a3) {
  const uintptr_t a[] = {a1, a2, reinterpret_cast<uintptr_t>(a3)};
  return QvxServiceCall(s, 394, 0, a) != nullptr;
}

int BP_CALL QvxSelF249(QvxSession* s, uint32_t a1, uint32_t a2, uint16_t a3, uint16_t a4, uint32_t a5) {
  const uintptr_t a[] = {a1, a2, a3, a4, a5};
  return QvxServiceCall(s, 395, 0, a) != nullptr;
}

int BP_CALL QvxSelF248(QvxSession* s, const uint16_t* a1, uint16_t a2, const char* a3) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, reinterpret_cast<uintptr_t>(a3)};
  return QvxServiceCall(s, 396, 0, a) != nullptr;
}

int BP_CALL QvxSelF248Ext(QvxSession* s, const uint16_t* a1, uint16_t a2, uint16_t a3, uint16_t a4, uint8_t a5,
                          uint16_t a6, uint16_t a7, uint8_t a8) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3, a4, a5, a6, a7, a8};
  return QvxServiceCall(s, 410, 0, a) != nullptr;
}

int BP_CALL QvxSelF231(QvxSession* s, uint8_t a1) {
  const uintptr_t a[] = {a1};
  return QvxServiceCall(s, 397, 0, a) != nullptr;
}

int BP_CALL QvxSelF232(QvxSession* s, const char* a1) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1)};
  return QvxServiceCall(s, 398, 0, a) != nullptr;
}

void* BP_CALL QvxSelF243(QvxSession* s, const uint16_t* a1, const uint16_t* a2, uint16_t a3) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), reinterpret_cast<uintptr_t>(a2), a3};
  return QvxServiceCall(s, 399, 0, a);
}

void BP_CALL QvxSelF243Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 400, 0, a);
}

int BP_CALL QvxSelF203(QvxSession* s, uint8_t a1) {
  const uintptr_t a[] = {a1};
  return QvxServiceCall(s, 1154, 0, a) != nullptr;
}

void* BP_CALL QvxSelReadEntry(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 405, 0, a);
}

void BP_CALL QvxSelReadEntryFree(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 406, 0, a);
}

int BP_CALL QvxSelF202(QvxSession* s, uint8_t a1, uint16_t a2, const char* a3) {
  const uintptr_t a[] = {a1, a2, reinterpret_cast<uintptr_t>(a3)};
  return QvxServiceCall(s, 1156, 0, a) != nullptr;
}

int BP_CALL QvxSelF228(QvxSession* s, const uint8_t* a1, uint8_t a2, uint8_t a3) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3};
  return QvxServiceCall(s, 411, 0, a) != nullptr;
}

int BP_CALL QvxSelF226(QvxSession* s, const uint8_t* a1, const uint16_t* a2) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), reinterpret_cast<uintptr_t>(a2)};
  return QvxServiceCall(s, 412, 0, a) != nullptr;
}

int BP_CALL QvxSelF225(QvxSession* s, const uint8_t* a1, const uint16_t* a2, const uint16_t* a3, uint16_t a4,
                       uint16_t a5) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), reinterpret_cast<uintptr_t>(a2),
                         reinterpret_cast<uintptr_t>(a3), a4, a5};
  return QvxServiceCall(s, 413, 0, a) != nullptr;
}

int BP_CALL QvxSelF224(QvxSession* s, const uint8_t* a1, uint8_t a2, uint16_t a3, const char* a4) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3, reinterpret_cast<uintptr_t>(a4)};
  return QvxServiceCall(s, 415, 0, a) != nullptr;
}

int BP_CALL QvxSelF223(QvxSession* s, const uint8_t* a1, uint8_t a2, uint16_t a3, uint16_t a4) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3, a4};
  return QvxServiceCall(s, 416, 0, a) != nullptr;
}

void* BP_CALL QvxSelReadA(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 1020, 0, a);
}

void BP_CALL QvxSelReadAFree(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 1021, 0, a);
}

void* BP_CALL QvxSelReadB(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 1022, 0, a);
}

void BP_CALL QvxSelReadBFree(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 1023, 0, a);
}

int BP_CALL QvxSelF221(QvxSession* s, const uint8_t* a1, uint16_t a2) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2};
  return QvxServiceCall(s, 1024, 0, a) != nullptr;
}

int BP_CALL QvxSelF219(QvxSession* s, const uint8_t* a1, uint16_t a2, uint16_t a3) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3};
  return QvxServiceCall(s, 1025, 0, a) != nullptr;
}

int BP_CALL QvxSelF218(QvxSession* s, const uint8_t* a1, uint8_t a2, uint8_t a3, const char* a4, const char* a5) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3, reinterpret_cast<uintptr_t>(a4),
                         reinterpret_cast<uintptr_t>(a5)};
  return QvxServiceCall(s, 1026, 0, a) != nullptr;
}

void* BP_CALL QvxSelReadC(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 1027, 0, a);
}

void BP_CALL QvxSelReadCFree(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 1028, 0, a);
}

int BP_CALL QvxSelF217(QvxSession* s, const uint8_t* a1, uint8_t a2, uint8_t a3) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3};
  return QvxServiceCall(s, 1029, 0, a) != nullptr;
}

int BP_CALL QvxSelF216(QvxSession* s, const uint8_t* a1) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1)};
  return QvxServiceCall(s, 1030, 0, a) != nullptr;
}

int BP_CALL QvxSelF214(QvxSession* s, const uint8_t* a1) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1)};
  return QvxServiceCall(s, 1031, 0, a) != nullptr;
}

void* BP_CALL QvxSelReadD(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 1032, 0, a);
}

void BP_CALL QvxSelReadDFree(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 1033, 0, a);
}

int BP_CALL QvxSelF213(QvxSession* s, uint8_t a1, const uint16_t* a2) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2)};
  return QvxServiceCall(s, 1034, 0, a) != nullptr;
}

void* BP_CALL QvxSelF212(QvxSession* s, uint16_t a1) {
  const uintptr_t a[] = {a1};
  return QvxServiceCall(s, 1035, 0, a);
}

void BP_CALL QvxSelF212Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 1036, 0, a);
}

int BP_CALL QvxSelF210(QvxSession* s, const char* a1, uint32_t a2) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2};
  return QvxServiceCall(s, 1037, 0, a) != nullptr;
}

int BP_CALL QvxSelF208(QvxSession* s, const uint8_t* a1) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1)};
  return QvxServiceCall(s, 1039, 0, a) != nullptr;
}

int BP_CALL QvxSelF207(QvxSession* s, const uint8_t* a1, const char* a2, uint16_t a3, uint8_t a4, uint16_t a5,
                       const char* a6) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), reinterpret_cast<uintptr_t>(a2), a3, a4, a5,
                         reinterpret_cast<uintptr_t>(a6)};
  return QvxServiceCall(s, 1040, 0, a) != nullptr;
}

int BP_CALL QvxSelF206(QvxSession* s, const char* a1) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1)};
  return QvxServiceCall(s, 1041, 0, a) != nullptr;
}

void* BP_CALL QvxC10F40Default(QvxSession* s, uint8_t a2, uint16_t a3) {
  const uintptr_t a[] = {a2, a3};
  return QvxServiceCall(s, 853, 0, a);
}

void* BP_CALL QvxC10F40(QvxSession* s, uint8_t a1, uint8_t a2, uint16_t a3) {
  const uintptr_t a[] = {a1, a2, a3};
  return QvxServiceCall(s, 854, 0, a);
}

int BP_CALL QvxC10F42(QvxSession* s, uint8_t a1, const char* a2) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2)};
  return QvxServiceCall(s, 855, 0, a) != nullptr;
}

int BP_CALL QvxC10F44(QvxSession* s, uint8_t a1) {
  const uintptr_t a[] = {a1};
  return QvxServiceCall(s, 856, 0, a) != nullptr;
}

int BP_CALL QvxC10F50(QvxSession* s, const char* a1, uint16_t a2, uint8_t a3, uint32_t a4) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3, a4};
  return QvxServiceCall(s, 865, 0, a) != nullptr;
}

uint8_t* BP_CALL QvxC1F47Await(QvxSession* s, uint16_t* length) {
  const uintptr_t a[] = {0};
  return static_cast<uint8_t*>(QvxServiceCall(s, 250, 0, a, length));
}

int BP_CALL QvxC3F68(QvxSession* s, uint16_t a1, uint16_t a2, uint8_t a3, uint32_t a4) {
  const uintptr_t a[] = {a1, a2, a3, a4};
  return QvxServiceCall(s, 309, 0, a) != nullptr;
}

void* BP_CALL QvxC3F68Await(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 336, 0, a);
}

char* BP_CALL QvxC3F68Cancel(QvxSession* s) {
  const uintptr_t a[] = {0};
  return static_cast<char*>(QvxServiceCall(s, 310, 0, a));
}

int BP_CALL QvxC3F137(QvxSession* s, uint32_t a1, uint8_t a2, uint16_t a3, uint32_t a4) {
  const uintptr_t a[] = {a1, a2, a3, a4};
  return QvxServiceCall(s, 340, 0, a) != nullptr;
}

uint8_t* BP_CALL QvxC3F137Data(QvxSession* s, uint32_t a1, uint8_t a2, uint16_t a3, uint32_t a4, uint16_t* length) {
  const uintptr_t a[] = {a1, a2, a3, a4};
  return static_cast<uint8_t*>(QvxServiceCall(s, 346, 0, a, length));
}

uint8_t* BP_CALL QvxC3F137Await(QvxSession* s, uint16_t* length) {
  const uintptr_t a[] = {0};
  return static_cast<uint8_t*>(QvxServiceCall(s, 328, 0, a, length));
}

int BP_CALL QvxC3F137Cancel(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 342, 0, a) != nullptr;
}

int BP_CALL QvxC3F71(QvxSession* s, uint16_t a1, uint16_t a2, uint8_t a3, uint32_t a4, uint32_t a5) {
  const uintptr_t a[] = {a1, a2, a3, a4, a5};
  return QvxServiceCall(s, 1055, 0, a) != nullptr;
}

void* BP_CALL QvxC3F71Await(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 1053, 0, a);
}

int BP_CALL QvxC3F71Cancel(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 1054, 0, a) != nullptr;
}

int BP_CALL QvxC3F72(QvxSession* s, uint16_t a1, uint16_t a2, uint8_t a3, uint8_t a4, uint32_t a5) {
  const uintptr_t a[] = {a1, a2, a3, a4, a5};
  return QvxServiceCall(s, 1051, 0, a) != nullptr;
}

void* BP_CALL QvxC3F72Await(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 1052, 0, a);
}

int BP_CALL QvxC3F72Cancel(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 1050, 0, a) != nullptr;
}

int BP_CALL QvxC6F42(QvxSession* s, uint32_t a1, uint8_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 361, 0, a) != nullptr;
}

void* BP_CALL QvxC6F43Await(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 372, 0, a);
}

void BP_CALL QvxC6F43Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 360, 0, a);
}

int BP_CALL QvxC6F46(QvxSession* s, uint8_t a1, uint16_t a2, uint16_t a3, uint32_t a4) {
  const uintptr_t a[] = {a1, a2, a3, a4};
  return QvxServiceCall(s, 363, 0, a) != nullptr;
}

char* BP_CALL QvxC6F46Cancel(QvxSession* s) {
  const uintptr_t a[] = {0};
  return static_cast<char*>(QvxServiceCall(s, 364, 0, a));
}

void* BP_CALL QvxC3F88(QvxSession* s, uint8_t a1, uint16_t a2, uint32_t a3) {
  const uintptr_t a[] = {a1, a2, a3};
  return QvxServiceCall(s, 1091, 0, a);
}

void* BP_CALL QvxC3F83(QvxSession* s, uint16_t a1, uint32_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 1092, 0, a);
}

void* BP_CALL QvxC3F86(QvxSession* s, uint16_t a1, uint32_t a2, uint8_t a3, const char* a4, const char* a5) {
  const uintptr_t a[] = {a1, a2, a3, reinterpret_cast<uintptr_t>(a4), reinterpret_cast<uintptr_t>(a5)};
  return QvxServiceCall(s, 1093, 0, a);
}

void* BP_CALL QvxC3F76(QvxSession* s, uint16_t a1, const char* a2, uint16_t a3, const char* a4, uint16_t a5, uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9, uint32_t a10, uint32_t a11, const char* a12) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2), a3, reinterpret_cast<uintptr_t>(a4), a5, a6, a7, a8, a9, a10, a11, reinterpret_cast<uintptr_t>(a12)};
  return QvxServiceCall(s, 1101, 0, a);
}

void* BP_CALL QvxC3F77(QvxSession* s, uint16_t a1, const char* a2) {
  const uintptr_t a[] = {a1, reinterpret_cast<uintptr_t>(a2)};
  return QvxServiceCall(s, 1102, 0, a);
}

void* BP_CALL QvxC3F133(QvxSession* s, uint32_t a1, uint16_t a2) {
  const uintptr_t a[] = {a1, a2};
  return QvxServiceCall(s, 326, 0, a);
}

void* BP_CALL QvxC3F69(QvxSession* s, uint32_t a1, uint8_t a2, uint16_t a3, uint16_t a4, uint16_t a5) {
  const uintptr_t a[] = {a1, a2, a3, a4, a5};
  return QvxServiceCall(s, 343, 0, a);
}

void BP_CALL QvxC3F69Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 344, 0, a);
}

void BP_CALL QvxC3F69EntryFree(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 345, 0, a);
}

int BP_CALL QvxC3F78(QvxSession* s, uint8_t a1, uint8_t a2, uint8_t a3, const char* a4) {
  const uintptr_t a[] = {a1, a2, a3, reinterpret_cast<uintptr_t>(a4)};
  return QvxServiceCall(s, 1106, 0, a) != nullptr;
}

int BP_CALL QvxC3F140(QvxSession* s, uint8_t a1, uint32_t a2, uint8_t a3, uint8_t a4, const char* a5, const char* a6, const char* a7) {
  const uintptr_t a[] = {a1, a2, a3, a4, reinterpret_cast<uintptr_t>(a5), reinterpret_cast<uintptr_t>(a6), reinterpret_cast<uintptr_t>(a7)};
  return QvxServiceCall(s, 332, 0, a) != nullptr;
}

int BP_CALL QvxC3F140Next(QvxSession* s, const char* a1, const char* a2, const char* a3) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), reinterpret_cast<uintptr_t>(a2), reinterpret_cast<uintptr_t>(a3)};
  return QvxServiceCall(s, 333, 0, a) != nullptr;
}

int BP_CALL QvxC3F140More(QvxSession* s, const char* a1, uint8_t a2) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2};
  return QvxServiceCall(s, 334, 0, a) != nullptr;
}

void* BP_CALL QvxC6F39(QvxSession* s, uint16_t a1, uint8_t a2, uint32_t a3, uint8_t a4, uint8_t a5, uint8_t a6, uint8_t a7, uint32_t a8, uint32_t a9, const char* a10, const char* a11, uint8_t a12) {
  const uintptr_t a[] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, reinterpret_cast<uintptr_t>(a10), reinterpret_cast<uintptr_t>(a11), a12};
  return QvxServiceCall(s, 359, 0, a);
}

void BP_CALL QvxC6F41Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 357, 0, a);
}

void BP_CALL QvxC6F37EntryFree(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 358, 0, a);
}

void* BP_CALL QvxSelF209(QvxSession* s, const char* a1, uint16_t a2, uint8_t a3, uint16_t a4, const char* a5) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2, a3, a4, reinterpret_cast<uintptr_t>(a5)};
  return QvxServiceCall(s, 1038, 0, a);
}

int BP_CALL QvxC10F51More(QvxSession* s, const char* a1, uint8_t a2) {
  const uintptr_t a[] = {reinterpret_cast<uintptr_t>(a1), a2};
  return QvxServiceCall(s, 866, 0, a) != nullptr;
}

int BP_CALL QvxC10F53(QvxSession* s, uint8_t a1, uint32_t a2, const char* a3) {
  const uintptr_t a[] = {a1, a2, reinterpret_cast<uintptr_t>(a3)};
  return QvxServiceCall(s, 871, 0, a) != nullptr;
}

int BP_CALL QvxC10F38(QvxSession* s, uint8_t a1, uint8_t a2, uint16_t a3, const char* a4, uint16_t a5, uint16_t a6, uint8_t a7) {
  const uintptr_t a[] = {a1, a2, a3, reinterpret_cast<uintptr_t>(a4), a5, a6, a7};
  return QvxServiceCall(s, 857, 0, a) != nullptr;
}

void* BP_CALL QvxC10F38Await(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 858, 0, a);
}

void BP_CALL QvxC10F38Free(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 860, 0, a);
}

uint8_t* BP_CALL QvxC10F48(QvxSession* s, uint16_t a1, uint32_t a2, uint16_t* length) {
  const uintptr_t a[] = {a1, a2};
  return static_cast<uint8_t*>(QvxServiceCall(s, 863, 0, a, length));
}

uint8_t* BP_CALL QvxC10F48Await(QvxSession* s, uint16_t* length) {
  const uintptr_t a[] = {0};
  return static_cast<uint8_t*>(QvxServiceCall(s, 864, 0, a, length));
}

void* BP_CALL QvxC10ReadValue(QvxSession* s) {
  const uintptr_t a[] = {0};
  return QvxServiceCall(s, 872, 0, a);
}

void BP_CALL QvxC10ReadValueFree(void* record) {
  uintptr_t a[] = {reinterpret_cast<uintptr_t>(record)};
  QvxServiceCall(nullptr, 873, 0, a);
}

}  // extern "C"
