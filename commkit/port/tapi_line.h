// The telephony line interface as the toolbox and our stand-in library use
// it: the record layouts, codes and states, declared here for ourselves.
// Portable: fixed-width fields only, so the decisions built on it test natively.
#pragma once
#include <cstdint>

namespace tapi {
constexpr uint32_t kApiVersion = 0x10003;

// Result codes (negative as 32-bit signed numbers).
constexpr uint32_t kErrIncompatibleApiVersion = 0x8000000C;
constexpr uint32_t kErrNoDevice = 0x80000042;
constexpr uint32_t kErrNoMemory = 0x80000044;
constexpr uint32_t kErrOperationFailed = 0x80000048;
constexpr uint32_t kErrStructureTooSmall = 0x8000004D;

// Line messages handed to the callback.
constexpr uint32_t kMsgCallState = 2;
constexpr uint32_t kMsgReply = 12;

// Call states.
constexpr uint32_t kStateIdle = 0x1;
constexpr uint32_t kStateDialTone = 0x8;
constexpr uint32_t kStateDialing = 0x10;
constexpr uint32_t kStateRingBack = 0x20;
constexpr uint32_t kStateBusy = 0x40;
constexpr uint32_t kStateConnected = 0x100;
constexpr uint32_t kStateDisconnected = 0x4000;

constexpr uint32_t kDisconnectNormal = 0x1;
constexpr uint32_t kDisconnectBusy = 0x20;
constexpr uint32_t kDisconnectNoAnswer = 0x10;

constexpr uint32_t kBearerVoice = 0x1;
constexpr uint32_t kMediaDataModem = 0x10;
constexpr uint32_t kPrivilegeNone = 0x1;
constexpr uint32_t kCallParamIdle = 0x2;
constexpr uint32_t kAddressById = 0x1;
constexpr uint32_t kCallSelectCall = 0x4;
constexpr uint32_t kStringBinary = 0x4;
constexpr uint32_t kTranslateCancelCallWaiting = 0x2;
constexpr uint32_t kAllLineStates = 0xBFFFFF;
constexpr uint32_t kAllAddressStates = 0x1FF;

#pragma pack(push, 4)
struct DevCaps {
  uint32_t totalSize, neededSize, usedSize;
  uint32_t providerInfoSize, providerInfoOffset;
  uint32_t switchInfoSize, switchInfoOffset;
  uint32_t permanentLineId;
  uint32_t lineNameSize, lineNameOffset;
  uint32_t stringFormat;
  uint32_t addressModes;
  uint32_t numAddresses;
  uint32_t bearerModes;
  uint32_t maxRate;
  uint32_t mediaModes;
  uint32_t rest[43];  // the fields this program never reads
};

struct TranslateOutput {
  uint32_t totalSize, neededSize, usedSize;
  uint32_t dialableSize, dialableOffset;
  uint32_t displayableSize, displayableOffset;
  uint32_t currentCountry, destinationCountry, translateResults;
};

struct DialParams {
  uint32_t dialPause, dialSpeed, digitDuration, waitForDialtone;
};

struct CallParams {
  uint32_t totalSize;
  uint32_t bearerMode;
  uint32_t minRate, maxRate;
  uint32_t mediaMode;
  uint32_t callParamFlags;
  uint32_t addressMode;
  uint32_t addressId;
  DialParams dialParams;
  uint32_t sizesAndOffsets[16];
};

struct CallStatus {
  uint32_t totalSize, neededSize, usedSize;
  uint32_t callState, callStateMode;
  uint32_t callPrivilege, callFeatures;
  uint32_t devSpecificSize, devSpecificOffset;
};

struct VarString {
  uint32_t totalSize, neededSize, usedSize;
  uint32_t stringFormat, stringSize, stringOffset;
};

struct ExtensionId {
  uint32_t id[4];
};
#pragma pack(pop)

static_assert(sizeof(CallParams) == 112, "call parameters as the library reads them");
static_assert(sizeof(TranslateOutput) == 40, "translation header");
static_assert(sizeof(VarString) == 24, "variable string header");

// The modem's configuration for "comm/datamodem": a 12-byte header, then a
// communications configuration whose device-control block holds the speed.
constexpr uint32_t kDevConfigSpeedOffset = 12 + 8 + 4;
}  // namespace tapi
