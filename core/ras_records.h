// The dial-up records that the program and the toolbox hand to the system's
// dial-up library, in the sizes of its first release, which every later
// release still accepts and which callers rely on: a 412-byte connection
// entry, a 160-byte connection status and 1052-byte dial parameters (in the
// 32-bit program). Both sides include this one definition, as does the test
// stand-in of the library.
#pragma once

#include <cstdint>

constexpr int kRasEntryNameSize = 256 + 1;
constexpr int kRasDeviceTypeSize = 16 + 1;
constexpr int kRasDeviceNameSize = 128 + 1;
constexpr int kRasPhoneNumberSize = 128 + 1;
constexpr int kRasUserNameSize = 256 + 1;
constexpr int kRasPasswordSize = 256 + 1;
constexpr int kRasDomainSize = 15 + 1;
// The connection entries listed at once when asking whether a line is up.
constexpr int kRasConnectionsListed = 4;
// The state value of a connection that is up.
constexpr uint32_t kRasConnectedState = 0x2000;

struct RasConnRecord {
  uint32_t dwSize;
  void* hrasconn;
  char szEntryName[kRasEntryNameSize];
  char szDeviceType[kRasDeviceTypeSize];
  char szDeviceName[kRasDeviceNameSize];
};

struct RasConnStatusRecord {
  uint32_t dwSize;
  uint32_t rasconnstate;
  uint32_t dwError;
  char szDeviceType[kRasDeviceTypeSize];
  char szDeviceName[kRasDeviceNameSize];
};

struct RasDialParamsRecord {
  uint32_t dwSize;
  char szEntryName[kRasEntryNameSize];
  char szPhoneNumber[kRasPhoneNumberSize];
  char szCallbackNumber[kRasPhoneNumberSize];
  char szUserName[kRasUserNameSize];
  char szPassword[kRasPasswordSize];
  char szDomain[kRasDomainSize];
};

#if UINTPTR_MAX == 0xffffffffu
static_assert(sizeof(RasConnRecord) == 412, "connection entry of the first dial-up release");
static_assert(sizeof(RasConnRecord) * kRasConnectionsListed == 1648, "connection list buffer");
static_assert(sizeof(RasConnStatusRecord) == 160, "connection status of the first dial-up release");
#endif
static_assert(sizeof(RasDialParamsRecord) == 1052, "dial parameters of the first dial-up release");
