// The host's service requests, one export each; every one goes through the
// table in qvx_service_table.cpp (QvxServiceCall). Arguments: the session,
// the mode of a two-mode request (0 the full request, 1 its continuation),
// the request's fields in the order sent (a date-time as its packed low and
// high words, a date as its packed day, month and year), out parameters
// last. Records come back as toolbox heap blocks that the family's free
// function releases; acknowledged and sent-only requests give 1 or 0.
#pragma once
#include <cstddef>
#include <cstdint>

#include "commkit/qvx/qvx_link.h"
#include "commkit/qvx/qvx_service_table.h"

// The size of a pointer: records handed to clients are checked against
// their 32-bit layouts with it.
constexpr size_t kQvxP = sizeof(void*);

extern "C" {
void* BP_CALL QvxC1F32(QvxSession* s, uint16_t a1, const char* a2);                                    // 241
void BP_CALL QvxC1F32Free(void* record);                                                               // 242
void* BP_CALL QvxC1F34(QvxSession* s, int mode, uint8_t a1, const char* a2);                           // 243
void BP_CALL QvxC1F34Free(void* record);                                                               // 244
void* BP_CALL QvxC1F41(QvxSession* s, int mode, const char* a1, uint16_t a2, uint16_t a3);             // 248
uint8_t* BP_CALL QvxC1F47(QvxSession* s, const char* a1, uint16_t a2, uint32_t a3, uint16_t* length);  // 249
void* BP_CALL QvxC1ReadEntry(QvxSession* s);                                                           // 253
void BP_CALL QvxC1ReadEntryFree(void* record);                                                         // 254
void* BP_CALL QvxC1F52(QvxSession* s, const char* a1, uint8_t a2, uint16_t a3);                        // 256
void BP_CALL QvxC1F52Free(void* record);                                                               // 255
void* BP_CALL QvxC8F32(QvxSession* s);                                                                 // 420
void BP_CALL QvxC8F32Free(void* record);                                                               // 423
char* BP_CALL QvxC8F34(QvxSession* s, const uint16_t* a1);                                             // 421
char* BP_CALL QvxC8F35(QvxSession* s, int mode, uint8_t a1, uint16_t a2);                              // 422
void* BP_CALL QvxC2F32(QvxSession* s, const char* a1, const char* a2, uint16_t a3);                    // 260
void BP_CALL QvxC2F32Free(void* record);                                                               // 261
void* BP_CALL QvxC2F33(QvxSession* s, uint8_t a1, uint16_t a2, uint8_t a3, uint8_t count4,
                       const QvxServicePair* pairs4);                                                      // 262
void BP_CALL QvxC2F33Free(void* record);                                                                   // 263
void* BP_CALL QvxC2F35(QvxSession* s, uint16_t a1, uint16_t a2);                                           // 264
void BP_CALL QvxC2F35Free(void* record);                                                                   // 265
int BP_CALL QvxC2F39(QvxSession* s, uint16_t a1, uint8_t a2, uint32_t a3, uint16_t a4);                    // 268
char* BP_CALL QvxC2F39Text(QvxSession* s, uint16_t a1, uint8_t a2, uint32_t a3, uint16_t a4);              // 266
void* BP_CALL QvxC2F48Await(QvxSession* s);                                                                // 1011
void BP_CALL QvxC2F45Free(void* record);                                                                   // 270
void* BP_CALL QvxC2F37(QvxSession* s);                                                                     // 272
void BP_CALL QvxC2F37Free(void* record);                                                                   // 273
void* BP_CALL QvxC2F43(QvxSession* s, uint8_t count1, const QvxServiceDeletion* entries1);                 // 274
void BP_CALL QvxC2F43Free(void* record);                                                                   // 275
void* BP_CALL QvxC2F46(QvxSession* s, uint16_t a1, uint16_t a2, uint8_t a3, uint16_t a4, uint8_t a5);      // 277
void BP_CALL QvxC2F46Free(void* record);                                                                   // 278
int BP_CALL QvxC2F48(QvxSession* s, uint8_t a1, const char* a2, const char* a3, uint16_t a4, uint8_t a5);  // 280
void* BP_CALL QvxC3F32(QvxSession* s);                                                                     // 290
void BP_CALL QvxC3F32Free(void* record);                                                                   // 291
void* BP_CALL QvxC3F99(QvxSession* s, const char* a1);                                                     // 1090
void* BP_CALL QvxC3F34(QvxSession* s);                                                                     // 292
void* BP_CALL QvxC3F128(QvxSession* s);                                                                    // 323
void* BP_CALL QvxC3F102(QvxSession* s);                                                                    // 347
void BP_CALL QvxC3ListFree(void* record);                                                                  // 293
void* BP_CALL QvxC3F36(QvxSession* s);                                                                     // 294
void BP_CALL QvxC3F36Free(void* record);                                                                   // 295
char* BP_CALL QvxC3F50(QvxSession* s, int mode, uint8_t a1, uint16_t a2, uint16_t a3);                     // 296
void* BP_CALL QvxC3F40(QvxSession* s, uint32_t a1, uint16_t a2);                                           // 301
void* BP_CALL QvxC3F41(QvxSession* s, uint32_t a1, uint16_t a2);                                           // 302
void* BP_CALL QvxC3F56(QvxSession* s, uint32_t a1, uint16_t a2);                                           // 303
void BP_CALL QvxC3ListFree42(void* record);                                                                // 304
char* BP_CALL QvxC3F43(QvxSession* s, int mode, uint32_t a1, uint32_t a2, uint16_t a3);                    // 305
void* BP_CALL QvxC3F44(QvxSession* s, uint32_t a1, uint8_t a2);                                            // 306
void BP_CALL QvxC3F44Free(void* record);                                                                   // 307
int BP_CALL QvxC3F57(QvxSession* s, uint32_t a1);                                                          // 308
int BP_CALL QvxC3F46(QvxSession* s, const char* a1);                                                       // 311
int BP_CALL QvxC3F47(QvxSession* s, const char* a1);                                                       // 312
void* BP_CALL QvxC3F48(QvxSession* s, int mode, uint8_t a1, uint16_t a2, uint8_t a3, uint8_t a4,
                       const char* a5);                                                 // 313
void BP_CALL QvxC3F48Free(void* record);                                                // 314
char* BP_CALL QvxC3F62(QvxSession* s, const char* a1);                                  // 315
// Its 32-byte block and its entries come as the host sent them (QvxC3F51Record).
void* BP_CALL QvxC3F51(QvxSession* s, int mode, uint8_t a1, uint8_t a2, uint32_t a3, uint32_t a4, uint8_t a5,
                       uint8_t a6, uint8_t a7, const char* a8);                         // 316
void BP_CALL QvxC3F51Free(void* record);                                                // 317
void* BP_CALL QvxC3F53(QvxSession* s, uint32_t a1, uint32_t dt2Low, uint16_t dt2High);  // 318
void* BP_CALL QvxC3F60(QvxSession* s, uint32_t a1, uint32_t a2);                        // 319
void BP_CALL QvxC3F60Free(void* record);                                                // 320
int BP_CALL QvxC3F55(QvxSession* s, uint8_t a1, uint16_t a2, uint32_t a3, uint32_t a4, const char* a5,
                     uint32_t a6);                                                                   // 321
char* BP_CALL QvxC3F130(QvxSession* s, int mode, uint8_t a1, uint8_t a2, uint16_t a3, uint16_t a4);  // 322
void* BP_CALL QvxC3F131(QvxSession* s, int mode, uint8_t a1, uint8_t a2, uint32_t a3, uint8_t a4, uint16_t a5,
                        uint8_t a6, const char* a7);                                      // 324
void BP_CALL QvxC3F131Free(void* record);                                                 // 325
void* BP_CALL QvxC3F135(QvxSession* s, uint8_t a1, const char* a2, const char* a3);       // 327
char* BP_CALL QvxC3F143(QvxSession* s, int mode, uint32_t a1, uint32_t a2, uint16_t a3);  // 329
void* BP_CALL QvxC3F138(QvxSession* s, uint8_t a1, uint8_t a2, const char* a3);           // 330
void BP_CALL QvxC3F138Free(void* record);                                                 // 331
int BP_CALL QvxC3F141(QvxSession* s, uint32_t a1);                                        // 335
int BP_CALL QvxC3F87(QvxSession* s, uint32_t a1, uint8_t a2, uint8_t a3, const char* a4, const char* a5, const char* a6,
                     uint8_t a7, uint32_t dt8Low, uint16_t dt8High);  // 1094
int BP_CALL QvxC3F90(QvxSession* s, uint32_t a1, uint8_t a2, uint8_t a3, const char* a4, uint8_t a5, uint32_t dt6Low,
                     uint16_t dt6High);                                                                 // 1095
int BP_CALL QvxC3F91(QvxSession* s, uint16_t a1, uint32_t a2, uint8_t a3, uint8_t a4, const char* a5);  // 1096
int BP_CALL QvxC3F75(QvxSession* s, uint8_t a1, uint32_t a2, uint32_t a3, uint32_t a4);                 // 1097
int BP_CALL QvxC3F146(QvxSession* s, uint32_t a1, uint32_t a2, uint8_t a3, const char* a4, const char* a5, uint8_t a6,
                      const char* a7, uint32_t a8, const char* a9, const char* a10, uint8_t a11, const char* a12,
                      const char* a13, uint32_t dt14Low, uint16_t dt14High, uint32_t dt15Low, uint16_t dt15High,
                      uint32_t a16);                                                                      // 1098
int BP_CALL QvxC3F147(QvxSession* s, uint8_t a1, uint32_t dt2Low, uint16_t dt2High);                      // 1099
void* BP_CALL QvxC3F145(QvxSession* s, uint16_t a1, uint32_t a2);                                         // 1100
int BP_CALL QvxC3F92(QvxSession* s, uint32_t dt1Low, uint16_t dt1High);                                   // 1103
int BP_CALL QvxC3F93(QvxSession* s, uint32_t a1, uint32_t a2, uint32_t a3, uint16_t a4, const char* a5);  // 1104
int BP_CALL QvxC3F85(QvxSession* s, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6,
                     uint32_t a7, uint32_t a8, uint32_t a9, uint32_t a10, uint32_t a11, uint32_t a12, uint8_t a13,
                     uint8_t a14, const char* a15);                                                      // 1105
int BP_CALL QvxC3F79(QvxSession* s, uint8_t a1, uint8_t a2, uint8_t a3, const char* a4);                 // 1107
int BP_CALL QvxC3F101(QvxSession* s, uint8_t a1, uint8_t a2, uint8_t a3, const char* a4, uint8_t a5);    // 1108
void* BP_CALL QvxC3F80(QvxSession* s);                                                                   // 1109
int BP_CALL QvxC3F82(QvxSession* s, uint16_t a1, uint16_t a2, uint8_t a3, const char* a4, uint16_t a5);  // 1110
void* BP_CALL QvxC3F95(QvxSession* s);                                                                   // 1111
void BP_CALL QvxC3F95Free(void* record);                                                                 // 1112
char* BP_CALL QvxC3F97(QvxSession* s, int mode, uint8_t a1, const char* a2, uint32_t a3, uint16_t a4);   // 1113
void* BP_CALL QvxC6F32(QvxSession* s);                                                                   // 350
void BP_CALL QvxC6F32Free(void* record);                                                                 // 351
int BP_CALL QvxC6F34(QvxSession* s);                                                                     // 352
void* BP_CALL QvxC6F35(QvxSession* s);                                                                   // 353
void BP_CALL QvxC6F35Free(void* record);                                                                 // 354
void* BP_CALL QvxC6F37(QvxSession* s, uint8_t a1);                                                       // 355
void BP_CALL QvxC6F37Free(void* record);                                                                 // 356
char* BP_CALL QvxC6F44(QvxSession* s, int mode, uint32_t a1, uint32_t a2, uint16_t a3);                  // 362
int BP_CALL QvxC6F47(QvxSession* s, uint16_t a1, uint16_t a2, uint32_t a3);                              // 365
void* BP_CALL QvxC6F48(QvxSession* s, uint16_t a1, uint32_t a2);                                         // 366
void* BP_CALL QvxC6F50(QvxSession* s, uint16_t a1, const char* a2, uint8_t a3, uint32_t a4, uint8_t a5, uint8_t a6,
                       uint8_t a7, const char* a8);                        // 367
void* BP_CALL QvxC6F52(QvxSession* s, uint16_t a1);                        // 368
void BP_CALL QvxC6F52Free(void* record);                                   // 369
int BP_CALL QvxC6F54(QvxSession* s, uint16_t a1);                          // 370
char* BP_CALL QvxC6F55(QvxSession* s, int mode, uint8_t a1, uint16_t a2);  // 371
void* BP_CALL QvxSelF239(QvxSession* s, int mode, uint16_t a1, uint16_t a2, const char* a3, const char* a4,
                         const uint8_t* a5);                 // 381
void BP_CALL QvxSelF239Free(void* record);                   // 382
void* BP_CALL QvxSelF254(QvxSession* s, const uint8_t* a1);  // 383
int BP_CALL QvxSelF204(QvxSession* s, const uint8_t* a1, uint16_t a2, uint16_t a3, const char* a4,
                       const uint16_t* a5);                                            // 1153
int BP_CALL QvxSelF251(QvxSession* s, uint8_t a1, const uint8_t* a2);                  // 384
int BP_CALL QvxSelF246(QvxSession* s, const uint8_t* a1, uint8_t a2, const char* a3);  // 385
int BP_CALL QvxSelF246Ext(QvxSession* s, const uint8_t* a1, uint8_t a2, uint16_t a3, uint16_t a4, uint8_t a5,
                          uint16_t a6, uint16_t a7, uint8_t a8);                      // 408
void* BP_CALL QvxSelF252(QvxSession* s, uint8_t a1, const uint16_t* a2);              // 388
void BP_CALL QvxSelF252Free(void* record);                                            // 407
int BP_CALL QvxSelF235(QvxSession* s, const uint16_t* a1, uint32_t a2, uint32_t a3);  // 389
int BP_CALL QvxSelF234(QvxSession* s, uint32_t a1, uint32_t a2);                      // 390
int BP_CALL QvxSelF233(QvxSession* s, uint8_t a1);                                    // 391
int BP_CALL QvxSelF247(QvxSession* s, uint8_t a1, const char* a2);                    // 392
int BP_CALL QvxSelF247Ext(QvxSession* s, uint8_t a1, uint16_t a2, uint16_t a3, uint8_t a4, uint16_t a5, uint16_t a6,
                          uint8_t a7);                                                                   // 409
void* BP_CALL QvxSelReadQ(QvxSession* s);                                                                // 393
// The reply's next 29 bytes as they came (zeros past its end; none when fewer
// than 26 are left), for a client that knows the 26- and 29-byte records.
uint8_t* BP_CALL QvxSelRead(QvxSession* s);                                                              // 386
void BP_CALL QvxSelReadFree(void* record);                                                               // 387
int BP_CALL QvxSelF250(QvxSession* s, uint8_t a1, uint16_t a2, const uint16_t* a3);                      // 394
int BP_CALL QvxSelF249(QvxSession* s, uint32_t a1, uint32_t a2, uint16_t a3, uint16_t a4, uint32_t a5);  // 395
int BP_CALL QvxSelF248(QvxSession* s, const uint16_t* a1, uint16_t a2, const char* a3);                  // 396
int BP_CALL QvxSelF248Ext(QvxSession* s, const uint16_t* a1, uint16_t a2, uint16_t a3, uint16_t a4, uint8_t a5,
                          uint16_t a6, uint16_t a7, uint8_t a8);                               // 410
int BP_CALL QvxSelF231(QvxSession* s, uint8_t a1);                                             // 397
int BP_CALL QvxSelF232(QvxSession* s, const char* a1);                                         // 398
void* BP_CALL QvxSelF243(QvxSession* s, const uint16_t* a1, const uint16_t* a2, uint16_t a3);  // 399
void BP_CALL QvxSelF243Free(void* record);                                                     // 400
int BP_CALL QvxSelF203(QvxSession* s, uint8_t a1);                                             // 1154
void* BP_CALL QvxSelReadEntry(QvxSession* s);                                                  // 405
void BP_CALL QvxSelReadEntryFree(void* record);                                                // 406
int BP_CALL QvxSelF202(QvxSession* s, uint8_t a1, uint16_t a2, const char* a3);                // 1156
int BP_CALL QvxSelF228(QvxSession* s, const uint8_t* a1, uint8_t a2, uint8_t a3);              // 411
int BP_CALL QvxSelF226(QvxSession* s, const uint8_t* a1, const uint16_t* a2);                  // 412
int BP_CALL QvxSelF225(QvxSession* s, const uint8_t* a1, const uint16_t* a2, const uint16_t* a3, uint16_t a4,
                       uint16_t a5);                                                                // 413
int BP_CALL QvxSelF224(QvxSession* s, const uint8_t* a1, uint8_t a2, uint16_t a3, const char* a4);  // 415
int BP_CALL QvxSelF223(QvxSession* s, const uint8_t* a1, uint8_t a2, uint16_t a3, uint16_t a4);     // 416
void* BP_CALL QvxSelReadA(QvxSession* s);                                                           // 1020
void BP_CALL QvxSelReadAFree(void* record);                                                         // 1021
void* BP_CALL QvxSelReadB(QvxSession* s);                                                           // 1022
void BP_CALL QvxSelReadBFree(void* record);                                                         // 1023
int BP_CALL QvxSelF221(QvxSession* s, const uint8_t* a1, uint16_t a2);                              // 1024
int BP_CALL QvxSelF219(QvxSession* s, const uint8_t* a1, uint16_t a2, uint16_t a3);                 // 1025
int BP_CALL QvxSelF218(QvxSession* s, const uint8_t* a1, uint8_t a2, uint8_t a3, const char* a4,
                       const char* a5);                                            // 1026
void* BP_CALL QvxSelReadC(QvxSession* s);                                          // 1027
void BP_CALL QvxSelReadCFree(void* record);                                        // 1028
int BP_CALL QvxSelF217(QvxSession* s, const uint8_t* a1, uint8_t a2, uint8_t a3);  // 1029
int BP_CALL QvxSelF216(QvxSession* s, const uint8_t* a1);                          // 1030
int BP_CALL QvxSelF214(QvxSession* s, const uint8_t* a1);                          // 1031
void* BP_CALL QvxSelReadD(QvxSession* s);                                          // 1032
void BP_CALL QvxSelReadDFree(void* record);                                        // 1033
int BP_CALL QvxSelF213(QvxSession* s, uint8_t a1, const uint16_t* a2);             // 1034
void* BP_CALL QvxSelF212(QvxSession* s, uint16_t a1);                              // 1035
void BP_CALL QvxSelF212Free(void* record);                                         // 1036
int BP_CALL QvxSelF210(QvxSession* s, const char* a1, uint32_t a2);                // 1037
int BP_CALL QvxSelF208(QvxSession* s, const uint8_t* a1);                          // 1039
int BP_CALL QvxSelF207(QvxSession* s, const uint8_t* a1, const char* a2, uint16_t a3, uint8_t a4, uint16_t a5,
                       const char* a6);                                                      // 1040
int BP_CALL QvxSelF206(QvxSession* s, const char* a1);                                       // 1041
// The reply's byte and its function-41 record as it came (QvxC10F41Record),
// one block: the client frees it with ZrtMemFree.
void* BP_CALL QvxC10F40Default(QvxSession* s, uint8_t a2, uint16_t a3);                      // 853
void* BP_CALL QvxC10F40(QvxSession* s, uint8_t a1, uint8_t a2, uint16_t a3);                 // 854
int BP_CALL QvxC10F42(QvxSession* s, uint8_t a1, const char* a2);                            // 855
int BP_CALL QvxC10F44(QvxSession* s, uint8_t a1);                                            // 856
int BP_CALL QvxC10F50(QvxSession* s, const char* a1, uint16_t a2, uint8_t a3, uint32_t a4);  // 865

uint8_t* BP_CALL QvxC1F47Await(QvxSession* s, uint16_t* length);                          // 250
int BP_CALL QvxC3F68(QvxSession* s, uint16_t a1, uint16_t a2, uint8_t a3, uint32_t a4);   // 309
void* BP_CALL QvxC3F68Await(QvxSession* s);                                               // 336
char* BP_CALL QvxC3F68Cancel(QvxSession* s);                                              // 310
int BP_CALL QvxC3F137(QvxSession* s, uint32_t a1, uint8_t a2, uint16_t a3, uint32_t a4);  // 340
uint8_t* BP_CALL QvxC3F137Data(QvxSession* s, uint32_t a1, uint8_t a2, uint16_t a3, uint32_t a4,
                               uint16_t* length);                                                     // 346
uint8_t* BP_CALL QvxC3F137Await(QvxSession* s, uint16_t* length);                                     // 328
int BP_CALL QvxC3F137Cancel(QvxSession* s);                                                           // 342
int BP_CALL QvxC3F71(QvxSession* s, uint16_t a1, uint16_t a2, uint8_t a3, uint32_t a4, uint32_t a5);  // 1055
void* BP_CALL QvxC3F71Await(QvxSession* s);                                                           // 1053
int BP_CALL QvxC3F71Cancel(QvxSession* s);                                                            // 1054
int BP_CALL QvxC3F72(QvxSession* s, uint16_t a1, uint16_t a2, uint8_t a3, uint8_t a4, uint32_t a5);   // 1051
void* BP_CALL QvxC3F72Await(QvxSession* s);                                                           // 1052
int BP_CALL QvxC3F72Cancel(QvxSession* s);                                                            // 1050
int BP_CALL QvxC6F42(QvxSession* s, uint32_t a1, uint8_t a2);                                         // 361
void* BP_CALL QvxC6F43Await(QvxSession* s);                                                           // 372
void BP_CALL QvxC6F43Free(void* record);                                                              // 360
int BP_CALL QvxC6F46(QvxSession* s, uint8_t a1, uint16_t a2, uint16_t a3, uint32_t a4);               // 363
char* BP_CALL QvxC6F46Cancel(QvxSession* s);                                                          // 364

void* BP_CALL QvxC3F88(QvxSession* s, uint8_t a1, uint16_t a2, uint32_t a3);  // 1091
void* BP_CALL QvxC3F83(QvxSession* s, uint16_t a1, uint32_t a2);  // 1092
void* BP_CALL QvxC3F86(QvxSession* s, uint16_t a1, uint32_t a2, uint8_t a3, const char* a4, const char* a5);  // 1093
void* BP_CALL QvxC3F76(QvxSession* s, uint16_t a1, const char* a2, uint16_t a3, const char* a4, uint16_t a5, uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9, uint32_t a10, uint32_t a11, const char* a12);  // 1101
void* BP_CALL QvxC3F77(QvxSession* s, uint16_t a1, const char* a2);  // 1102
void* BP_CALL QvxC3F133(QvxSession* s, uint32_t a1, uint16_t a2);  // 326
void* BP_CALL QvxC3F69(QvxSession* s, uint32_t a1, uint8_t a2, uint16_t a3, uint16_t a4, uint16_t a5);  // 343
void BP_CALL QvxC3F69Free(void* record);  // 344
void BP_CALL QvxC3F69EntryFree(void* record);  // 345
int BP_CALL QvxC3F78(QvxSession* s, uint8_t a1, uint8_t a2, uint8_t a3, const char* a4);  // 1106
int BP_CALL QvxC3F140(QvxSession* s, uint8_t a1, uint32_t a2, uint8_t a3, uint8_t a4, const char* a5, const char* a6, const char* a7);  // 332
int BP_CALL QvxC3F140Next(QvxSession* s, const char* a1, const char* a2, const char* a3);  // 333
int BP_CALL QvxC3F140More(QvxSession* s, const char* a1, uint8_t a2);  // 334
void* BP_CALL QvxC6F39(QvxSession* s, uint16_t a1, uint8_t a2, uint32_t a3, uint8_t a4, uint8_t a5, uint8_t a6, uint8_t a7, uint32_t a8, uint32_t a9, const char* a10, const char* a11, uint8_t a12);  // 359
void BP_CALL QvxC6F41Free(void* record);  // 357
void BP_CALL QvxC6F37EntryFree(void* record);  // 358
void* BP_CALL QvxSelF209(QvxSession* s, const char* a1, uint16_t a2, uint8_t a3, uint16_t a4, const char* a5);  // 1038
int BP_CALL QvxC10F51More(QvxSession* s, const char* a1, uint8_t a2);  // 866
int BP_CALL QvxC10F53(QvxSession* s, uint8_t a1, uint32_t a2, const char* a3);  // 871
int BP_CALL QvxC10F38(QvxSession* s, uint8_t a1, uint8_t a2, uint16_t a3, const char* a4, uint16_t a5, uint16_t a6, uint8_t a7);  // 857
void* BP_CALL QvxC10F38Await(QvxSession* s);  // 858
void BP_CALL QvxC10F38Free(void* record);  // 860
uint8_t* BP_CALL QvxC10F48(QvxSession* s, uint16_t a1, uint32_t a2, uint16_t* length);  // 863
uint8_t* BP_CALL QvxC10F48Await(QvxSession* s, uint16_t* length);  // 864
void* BP_CALL QvxC10ReadValue(QvxSession* s);  // 872
void BP_CALL QvxC10ReadValueFree(void* record);  // 873

// Class-1 navigation: the request's answer is one of several packets, read
// into the caller's navigation record (QvxC1New99 makes one; each request
// frees the parts of the previous answer first). The result says which.
enum : int {
  kQvxNavNone = 0,        // none of these, or the answer could not be read
  kQvxNavFunction9 = 2,   // k 0: text and byte kept in the session; k 1: `text`
  kQvxNavAck = 3,         // function 1
  kQvxNavPage = 4,        // function 39: `page`
  kQvxNavFunction40 = 5,  // `record`: s t b(E) w ?4(s) ?8(s) ?10(s) ?80(w(G) ?1(v) ?100(s) ?8(b[s s] v))
  kQvxNavFunction45 = 6,  // `record`: s b s s s
  kQvxNavFunction46 = 7,  // `record`: s t s b b t s
  kQvxNavFunction11 = 8,  // function 11
  kQvxNavFunction57 = 9,  // `record`: s w[s]
};
// Byte-packed records in the layout 32-bit clients read: the navigation
// record is 99 bytes, a page 50 bytes of head and 32 per item.
#pragma pack(push, 1)
struct QvxNavItem {  // 32 bytes
  uint8_t byte;
  uint8_t kind;   // bits 0-2 of the second byte
  uint8_t flags;  // bits 3-6
  char* text;
  char* text2;  // with bit 6
  uint8_t reserved[32 - 3 - 2 * sizeof(char*)];
};
struct QvxNavPage {  // 50 + 32 N bytes, N counted as 1 with F & 8
  uint8_t flags;  // F
  char* name;     // its prefix up to ":" became the session's name prefix
  uint32_t value;
  uint16_t count;  // N items
  char* text1;     // F & 1
  char* text2;     // F & 2
  char* text3;     // F & 8 with F & 4; else G & 0x100
  uint16_t number;
  char* text4;        // F & 8 with F & 4
  uint16_t more;      // G, without F & 8
  uint8_t packed[5];  // G & 1: the packed value as it came
  uint8_t byteCount;
  uint8_t* bytes;
  uint8_t byte;
  void* attributes4;  // G & 4, G & 8: b[s s] v
  void* attributes8;
  QvxNavItem items[1];  // N items, without F & 8
};
// The answers of functions 40, 45, 46 and 57 are read into `record` in the
// fields of their layouts (kQvxNavFunction40 and on).
struct QvxNavigation {  // 99 bytes
  uint8_t result;
  char* text;
  QvxNavPage* page;
  uint8_t record[90 + 6 * (sizeof(void*) - 4)];
};
#pragma pack(pop)
static_assert(sizeof(QvxNavItem) == 32, "navigation page item");
static_assert(offsetof(QvxNavPage, value) == 1 + kQvxP && offsetof(QvxNavPage, number) == 7 + 4 * kQvxP &&
                  offsetof(QvxNavPage, packed) == 11 + 5 * kQvxP && offsetof(QvxNavPage, items) == 18 + 8 * kQvxP,
              "navigation page");
static_assert(offsetof(QvxNavigation, record) == 1 + 2 * kQvxP && (kQvxP != 4 || sizeof(QvxNavigation) == 99),
              "navigation record");

// Records with parts the host sends unlaid-out: those parts come as the
// host sent them, after their length, at the end of the record's one block.
#pragma pack(push, 1)
struct QvxC3F51Record {  // class 3 function 52
  uint8_t b1, b2, b3;
  uint8_t block[32];
  char* s1;
  char* s2;
  char* s3;
  uint16_t n1, n2;
  uint8_t b4;
  uint32_t l1;
  uint16_t n3;
  uint8_t entryCount;
  uint16_t entryBytes;  // the entries' bytes that follow
  uint8_t entries[1];
};
struct QvxC10F41Record {  // class 10 function 41
  uint8_t first;
  uint16_t length;  // the function-41 record's bytes that follow
  uint8_t bytes[1];
};
#pragma pack(pop)
static_assert(offsetof(QvxC3F51Record, s1) == 35 && offsetof(QvxC3F51Record, n1) == 35 + 3 * kQvxP &&
                  offsetof(QvxC3F51Record, entries) == 49 + 3 * kQvxP,
              "class 3 function 52 record");
static_assert(offsetof(QvxC10F41Record, bytes) == 3, "class 10 function 41 record");
}  // extern "C"
// Reads the packet in hand (its class and function already read) into
// `nav`: the navigation result, 0 when the packet is none of these or cannot
// be read, and then nothing is left allocated in `nav`.
int QvxReadNavigation(QvxSession* s, QvxNavigation* nav);
extern "C" {
int BP_CALL QvxC1F36(QvxSession* s, const char* name, QvxNavigation* nav);                   // 245
int BP_CALL QvxC1F37(QvxSession* s, const char* text, uint16_t number, QvxNavigation* nav);  // 246
int BP_CALL QvxC1F38(QvxSession* s, const char* name, uint32_t value, QvxNavigation* nav);   // 247
QvxNavigation* BP_CALL QvxC1New99();                                                         // 251
void BP_CALL QvxC1Free39Parts(QvxNavigation* nav);                                           // 252
void BP_CALL QvxC1F39Free(QvxNavPage* page);                                                 // 240

// The supplemental application of class 11, run until the host ends it.
struct QvxC11Record {
  QvxSession* session;
  char* name;  // the application the host last named (function 34)
};
struct QvxC11Entry {
  uint16_t id;
  char* text;
  int32_t marked;  // set by the client: the entry's id goes into function 33
};
struct QvxC11Notice {  // 2048
  uint32_t answer;     // set by the client: the byte function 33 leads with
  QvxC11Entry* entries;
  uint32_t count;
  QvxC11Record* record;
};
struct QvxC11Buffer {  // 2049 (the client returns the size of the name it
                       // put in), 2050 (the client returns its result)
  char* buffer;
  uint32_t size;
  QvxC11Record* record;
};
// 3, 7 and 11 for those functions, 7 when a receive fails, 1 when the
// client knows no application, 0 when the transport does not restart.
int BP_CALL QvxC11Run(QvxC11Record* record);  // 1075

// A recipient and an attachment of class 2 function 40, in plain words.
struct QvxServiceRecipient {
  const char* name;
  const char* address;
  uint32_t attribute;  // the packed attribute, sent as 16 bits
  uint32_t byte;
};
struct QvxServiceAttachment {
  uint32_t size;
  uint32_t kind;  // sent as a byte
  uint32_t value;
};
// Class 2 function 40: the fields its flags name (1 and 2 the date-times,
// 4 the text, else 32 the text and `byteCount` bytes, zeros without
// `bytes`; 16 the word), the recipients and the attachments. The
// function-45 record (free with QvxC2F45Free), or (void*)1 with flag 16,
// whose reply comes after the function-48 batches.
void* BP_CALL QvxC2F40(QvxSession* s, uint16_t flags, const char* a1, const char* a2, uint32_t dt1Low,
                       uint16_t dt1High, uint32_t dt2Low, uint16_t dt2High, const char* text, uint8_t byteCount,
                       const uint8_t* bytes, uint16_t word, uint8_t recipientCount,
                       const QvxServiceRecipient* recipients, uint8_t attachmentCount,
                       const QvxServiceAttachment* attachments);  // 269

// Class 10: the host-driven application. Its records are read from the
// packet in hand; each reader gives a code: 0, 1 when memory runs out, 4
// for a flags byte with bit 7 but not bit 6, 7 for more texts than the
// maximum, a bit block beyond one byte's count, groups nested deeper than
// kQvxC10MaxDepth, or a packet that runs short. On a code nothing is left
// allocated. The records are byte-packed in the layout 32-bit clients
// read; arrays of entries and nodes follow their record's head in the same
// block, as many as its count says.
constexpr int kQvxC10MaxDepth = 16;
#pragma pack(push, 1)
struct QvxC10Text {  // a node of a text list: 5 + length bytes
  QvxC10Text* next;
  char text[1];  // the characters and their zero
};
struct QvxC10Texts {  // 1 + 4 m bytes
  uint8_t count;
  char* strings[1];  // count strings
};
struct QvxC10Choice {  // n + 6 bytes
  uint8_t count;  // n bytes
  uint8_t owner;  // the position of its entry or node, from 0
  QvxC10Texts* texts;
  uint8_t bytes[1];  // n bytes
};
struct QvxC10Bits {  // 3 bytes of head
  uint16_t max;  // bits
  uint8_t owner;
  uint8_t bytes[1];  // (max + 7) / 8 bytes
};
struct QvxC10Value {  // 19 bytes
  uint16_t max;   // the most texts allowed (0: any), and the bits of `bits`
  uint8_t count;  // texts
  QvxC10Text* head;
  QvxC10Text* tail;
  QvxC10Choice* choice;
  QvxC10Bits* bits;
};
struct QvxC10F34Entry {  // 18 bytes
  uint32_t kind;
  uint16_t flags;
  uint8_t t[4];  // the 24-bit value's fields: bits 0-4, 5-11, 12-16, 17-23
  char* text;
  QvxC10Value* value;  // kinds 6, 7 and 8
};
struct QvxC10F34 {   // 24 + 18 N bytes
  uint16_t value32;  // the driver's function-32 value
  uint8_t first;
  uint32_t value24;
  char* text;
  uint8_t b6, b63, d;
  uint32_t e80, e40;
  uint8_t e63, count;
  QvxC10F34Entry entries[1];  // count entries
};
struct QvxC10Node {  // 51 bytes
  uint32_t kind;
  uint8_t b;
  uint16_t w;  // the flags W
  char* text;
  uint8_t x;
  uint32_t w2a;
  uint8_t w2b;
  uint32_t w4a;
  uint8_t w4b;
  uint8_t w8[3];
  uint16_t w20[2];
  uint8_t w80[3];
  uint16_t w200[2];
  char* w800text;
  uint8_t w800b, z, zb[3];
  uint16_t w1000;
  void* attachment;  // kinds 5 and 11 a QvxC10Group, 6-8 and 12 a QvxC10Value, 13 and 14 the value of 872
};
struct QvxC10Group {  // 33 + 51 N bytes
  uint16_t flags;
  uint32_t g1a;
  uint8_t g1b;
  uint32_t g2a;
  uint8_t g2b;
  uint8_t g4[3];
  uint16_t g10[2];
  uint8_t g40[3];
  uint16_t g100[2];
  uint16_t slots[2];
  uint16_t word;
  uint8_t count;
  QvxC10Node nodes[1];  // count nodes
};
struct QvxC10F52 {  // 22 + 51 N bytes
  uint16_t value32;
  uint8_t first;
  uint32_t value24;
  char* text;
  uint8_t f3;
  uint32_t f8, f4;
  uint8_t b, count;
  QvxC10Node nodes[1];  // count nodes
};
struct QvxC10F43Entry {  // 10 bytes
  uint8_t id;
  uint8_t flags;  // 2 for bit 6 of the entry byte, 1 for bit 7
  char* text;
  QvxC10Value* value;
};
struct QvxC10F43 {  // 5 + 10 N bytes
  uint16_t value32;
  uint8_t first, count, third;
  QvxC10F43Entry entries[1];  // count entries
};
struct QvxC10Driver {  // 26 bytes
  void* savedWindow;  // the session's notice window it replaced, or none
  QvxSession* session;
  uint16_t value32;
  QvxC10F34* f34;  // left for the client, which frees them
  QvxC10F52* f52;
  QvxC10F43* f43;
  void* record16;  // functions 46 and 49, during their notice
};
// The record of functions 46 and 49 during their notice: 16 bytes, the
// fields of each at the offsets the client reads.
struct QvxC10Record16 {
  uint16_t value;
  uint8_t byte;  // function 46
  uint8_t reserved1;
  char* text;  // function 46: its string; 49: the first
  union {
    struct {
      uint8_t byte;
      uint8_t reserved[3];
      uint32_t value24;
    } f46;
    char* text2;  // function 49: the second string
  };
};
#pragma pack(pop)
// Byte-packed, so with 4-byte pointers these are the sizes 32-bit clients
// read; kQvxP is the size of a pointer.
static_assert(sizeof(QvxC10Value) == 3 + 4 * kQvxP && offsetof(QvxC10Value, head) == 3, "value record");
static_assert(offsetof(QvxC10Text, text) == kQvxP && offsetof(QvxC10Texts, strings) == 1, "text list and array");
static_assert(offsetof(QvxC10Choice, bytes) == 2 + kQvxP && offsetof(QvxC10Bits, bytes) == 3, "choice and bit blocks");
static_assert(sizeof(QvxC10F34Entry) == 10 + 2 * kQvxP && offsetof(QvxC10F34Entry, text) == 10, "function-34 entry");
static_assert(offsetof(QvxC10F34, text) == 7 && offsetof(QvxC10F34, e80) == 10 + kQvxP &&
                  offsetof(QvxC10F34, entries) == 20 + kQvxP,
              "function-34 record");
static_assert(sizeof(QvxC10Node) == 39 + 3 * kQvxP && offsetof(QvxC10Node, w2a) == 8 + kQvxP &&
                  offsetof(QvxC10Node, w800text) == 32 + kQvxP && offsetof(QvxC10Node, attachment) == 39 + 2 * kQvxP,
              "node");
static_assert(offsetof(QvxC10Group, slots) == 26 && offsetof(QvxC10Group, nodes) == 33, "group block");
static_assert(offsetof(QvxC10F52, f8) == 8 + kQvxP && offsetof(QvxC10F52, nodes) == 18 + kQvxP, "function-52 record");
static_assert(sizeof(QvxC10F43Entry) == 2 + 2 * kQvxP && offsetof(QvxC10F43, entries) == 5, "function-43 record");
static_assert(sizeof(QvxC10Record16) == 12 + kQvxP && offsetof(QvxC10Record16, text) == 4 &&
                  offsetof(QvxC10Record16, f46.value24) == 8 + kQvxP && offsetof(QvxC10Record16, text2) == 4 + kQvxP,
              "record of functions 46 and 49");
static_assert(sizeof(QvxC10Driver) == 2 + 6 * kQvxP && offsetof(QvxC10Driver, f34) == 2 + 2 * kQvxP, "driver record");
// Every class-10 notice points to one of these; the client sets `code`.
struct QvxC10Notice {
  char* text;          // notice 1284 only
  uintptr_t subject;   // the record or value the notice concerns
  uint32_t code;       // preset as the notice says
  QvxC10Driver* driver;
};
static_assert(kQvxP != 4 || sizeof(QvxC10Notice) == 16, "notice block");
// Readers of the packet in hand, for the driver and its tests.
int QvxC10ReadF34(QvxSession* s, uint16_t value32, QvxC10F34** out, uint8_t* flags, uint8_t extra[2]);
int QvxC10ReadF52(QvxSession* s, uint16_t value32, QvxC10F52** out, uint8_t* flags, uint8_t extra[2]);
int QvxC10ReadF43(QvxSession* s, uint16_t value32, QvxC10F43** out);
void BP_CALL QvxC10F43Free(QvxC10F43* record);                            // 861
void BP_CALL QvxC10GroupFree(QvxC10Group* group);                          // 862
void BP_CALL QvxC10TextListFree(QvxC10Text* head);                         // 851
void BP_CALL QvxC10ValueFree(QvxC10Value* value);                          // 852
void BP_CALL QvxC10ChoiceFree(QvxC10Choice* choice);                       // 867
void BP_CALL QvxC10F34Free(QvxC10F34* record);                             // 859
void BP_CALL QvxC10F52Free(QvxC10F52* record);                             // 870
QvxC10Driver* BP_CALL QvxC10DriverNew(void* window, QvxSession* session);  // 868
void BP_CALL QvxC10DriverFree(QvxC10Driver* driver);                       // 869
// Runs the application until it ends: 0 the host's function 11 or choice
// 22, 1 function 7 or choice 21, 2 function 3 or choice 20, 3 a failed
// receive or an unexpected packet, 4 choice 17 or the host menu's 3, 5
// choice 18 or the host menu's 4 and 5.
int BP_CALL QvxC10Run(QvxC10Driver* driver);  // 850

// By hand where the request does more than the table says.
void BP_CALL QvxSelSetClass(QvxSession* s, uint8_t cls);                               // 380
void* BP_CALL QvxSelF230(QvxSession* s, uint8_t version, uint8_t a2, const char* a3);  // 418
void BP_CALL QvxSelF230Free(void* record);                                             // 417
void BP_CALL QvxC2NoOp(QvxSession* s);                                                 // 279
// Function 241, sent only. Which fields a mode sends is not known, so modes 0
// to 2 send every field; another mode sends nothing and gives 0. Mode2Blank
// sends an empty id in place of the first.
int BP_CALL QvxSelF241(QvxSession* s, int mode, uint8_t a1, uint8_t a2, const char* a3, uint8_t a4, uint8_t a5,
                       const uint8_t* a6, uint8_t a7, uint8_t a8, uint8_t a9, uint8_t a10, const char* a11,
                       const uint8_t* a12, uint8_t a13, const char* a14, uint8_t a15, const char* a16);  // 1155
int BP_CALL QvxSelF241Mode0(QvxSession* s, uint8_t a1, uint8_t a2, const char* a3, uint8_t a4, uint8_t a5,
                            const uint8_t* a6, uint8_t a7, uint8_t a8, uint8_t a9, uint8_t a10, const char* a11,
                            const uint8_t* a12, uint8_t a13, const char* a14, uint8_t a15, const char* a16);  // 401
int BP_CALL QvxSelF241Mode1(QvxSession* s, uint8_t a1, uint8_t a2, const char* a3, uint8_t a4, uint8_t a5,
                            const uint8_t* a6, uint8_t a7, uint8_t a8, uint8_t a9, uint8_t a10, const char* a11,
                            const uint8_t* a12, uint8_t a13, const char* a14, uint8_t a15, const char* a16);  // 402
int BP_CALL QvxSelF241Mode2(QvxSession* s, uint8_t a1, uint8_t a2, const char* a3, uint8_t a4, uint8_t a5,
                            const uint8_t* a6, uint8_t a7, uint8_t a8, uint8_t a9, uint8_t a10, const char* a11,
                            const uint8_t* a12, uint8_t a13, const char* a14, uint8_t a15, const char* a16);  // 403
int BP_CALL QvxSelF241Mode2Blank(QvxSession* s, uint8_t a1, uint8_t a2, const char* a3, uint8_t a4, uint8_t a5,
                                 uint8_t a7, uint8_t a8, uint8_t a9, uint8_t a10, const char* a11, const uint8_t* a12,
                                 uint8_t a13, const char* a14, uint8_t a15,
                                 const char* a16);  // 404
// Copies the reply's remaining bytes, at most one packet: `buffer` must hold
// 4096 bytes. Their count, or -1.
// The notice text of the reply in hand, to notices 1291, 1292 and 1293.
void BP_CALL QvxC3Notice(QvxSession* s);                                               // 339
// Function 137 with bit 0 of its byte set.
int BP_CALL QvxC3F137Again(QvxSession* s, uint32_t a1, uint8_t a2, uint16_t a3, uint32_t a4);  // 341
// Mode 0: head (acknowledged), then the text or the raw bytes; mode 1 the
// text or bytes alone; mode 2 function 5 naming 41.
int BP_CALL QvxC2F41(QvxSession* s, int mode, uint8_t a1, const char* a2, const char* a3, const char* text,
                     const uint8_t* bytes, uint16_t length);  // 271
// Data of function 49: mode 0 requests and collects, 1 collects the next,
// 2 cancels. Reasons (a4) 0, 4 and 5 give the text as a string.
uint8_t* BP_CALL QvxC2F49(QvxSession* s, int mode, uint16_t a1, uint8_t a2, uint16_t a3, uint8_t a4,
                          uint16_t* length);  // 276
int BP_CALL QvxC2F39Bytes(QvxSession* s, uint16_t a1, uint8_t a2, uint32_t a3, uint16_t a4, uint8_t* buffer);  // 267
// Class 3 functions 38 and 39 with their long texts: the head is begun, not
// sent; the text follows in pieces (mode 0 the first, 1 the next, 2 cancels
// with function 5); a missing piece ends the text. `split` moves the text on
// into a function-4 packet before a packet's text reaches 508 bytes. A piece
// gives (void*)2 while more is wanted; the end gives the list (function 42).
int BP_CALL QvxC3F38(QvxSession* s, uint8_t a1, const char* a2, const char* a3, const char* a4, uint8_t a5);  // 297
void* BP_CALL QvxC3F38Text(QvxSession* s, int mode, const char* text, int split);                             // 298
void* BP_CALL QvxC3F38Run(QvxSession* s, uint8_t a1, const char* a2, const char* a3, const char* a4, uint8_t a5,
                          const char* text);                                                       // 337
int BP_CALL QvxC3F39(QvxSession* s, uint32_t a1, uint32_t a2, uint8_t a3);                         // 299
void* BP_CALL QvxC3F39Text(QvxSession* s, int mode, const char* text, int split);                  // 300
void* BP_CALL QvxC3F39Run(QvxSession* s, uint32_t a1, uint32_t a2, uint8_t a3, const char* text);  // 338
}  // extern "C"
