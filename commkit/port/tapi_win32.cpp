// The telephony modem line: the library is bound at run time, a data-modem
// line is chosen and dialled, and the call's communications handle goes to
// the serial driver.
#include "tapi.h"

#include <stdio.h>
#include <string.h>

#include "tapi_call.h"
#include "tapi_line.h"

namespace {
// Signatures of the telephony line functions as this code calls them: application, line and call
// handles travel as uintptr_t, and the record layouts come from tapi_line.h.
typedef void(CALLBACK* LineCallback)(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR);
typedef LONG(WINAPI* LineCloseFn)(uintptr_t line);
typedef LONG(WINAPI* LineDeallocateCallFn)(uintptr_t call);
typedef LONG(WINAPI* LineDropFn)(uintptr_t call, const char* userInfo, DWORD size);
typedef LONG(WINAPI* LineGetCallStatusFn)(uintptr_t call, tapi::CallStatus* status);
typedef LONG(WINAPI* LineGetDevCapsFn)(uintptr_t app, DWORD device, DWORD apiVersion, DWORD extVersion, void* caps);
typedef LONG(WINAPI* LineGetDevConfigFn)(DWORD device, tapi::VarString* config, const char* deviceClass);
typedef LONG(WINAPI* LineGetIdFn)(uintptr_t line, DWORD address, uintptr_t call, DWORD select, tapi::VarString* id,
                                  const char* deviceClass);
typedef LONG(WINAPI* LineInitializeFn)(uintptr_t* app, HINSTANCE instance, LineCallback callback, const char* name,
                                       DWORD* devices);
typedef LONG(WINAPI* LineMakeCallFn)(uintptr_t line, uintptr_t* call, const char* address, DWORD country,
                                     const tapi::CallParams* params);
typedef LONG(WINAPI* LineNegotiateFn)(uintptr_t app, DWORD device, DWORD low, DWORD high, DWORD* version,
                                      tapi::ExtensionId* extension);
typedef LONG(WINAPI* LineOpenFn)(uintptr_t app, DWORD device, uintptr_t* line, DWORD apiVersion, DWORD extVersion,
                                 DWORD_PTR instance, DWORD privileges, DWORD mediaModes,
                                 const tapi::CallParams* params);
typedef LONG(WINAPI* LineSetStatusMessagesFn)(uintptr_t line, DWORD lineStates, DWORD addressStates);
typedef LONG(WINAPI* LineShutdownFn)(uintptr_t app);
typedef LONG(WINAPI* LineTranslateFn)(uintptr_t app, DWORD device, DWORD apiVersion, const char* address, DWORD card,
                                      DWORD options, tapi::TranslateOutput* output);

// Entry points looked up by name in the loaded library; a zeroed record means nothing is bound,
// and Unbind restores that.
struct TapiLibrary {
  HMODULE module;
  LineCloseFn lineClose;
  LineDeallocateCallFn lineDeallocateCall;
  LineDropFn lineDrop;
  LineGetCallStatusFn lineGetCallStatus;
  LineGetDevCapsFn lineGetDevCaps;
  LineGetDevConfigFn lineGetDevConfig;  // the one that may be missing
  LineGetIdFn lineGetID;
  LineInitializeFn lineInitialize;
  LineMakeCallFn lineMakeCall;
  LineNegotiateFn lineNegotiateAPIVersion;
  LineOpenFn lineOpen;
  LineSetStatusMessagesFn lineSetStatusMessages;
  LineShutdownFn lineShutdown;
  LineTranslateFn lineTranslateAddress;
};

// The telephony library is loaded once for the process and counted by its users.
TapiLibrary g_tapi;
int g_tapiUses;

constexpr uint32_t kNoLibrary = 0x80000043;  // the driver is missing
// Each size is passed to the library as totalSize and is larger than its fixed header, so the
// variable part (line name, dialable string, device id, configuration) fits after the header.
constexpr DWORD kDevCapsBytes = 495;
constexpr DWORD kTranslateBytes = 168;
constexpr DWORD kCommIdBytes = 279;
constexpr DWORD kDevConfigBytes = 1024;
// Seconds to wait for the dial and for the drop; WaitPending multiplies them by 10 before
// DeadlineIn, so 60 becomes 600.
constexpr int kDialSeconds = 60;
constexpr int kDropSeconds = 5;

template <class F>
bool Find(F& slot, const char* name) {
  // GetProcAddress returns a generic function pointer; the cast through void* converts it to the
  // slot's own pointer type.
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g_tapi.module, name)));
  return slot != nullptr;
}

void Unbind() {
  if (g_tapi.module) FreeLibrary(g_tapi.module);
  // Resetting the whole record clears the module and every entry point, so the next Bound loads
  // afresh.
  g_tapi = TapiLibrary{};
}

bool Bound() {
  if (g_tapi.module) return true;
  g_tapi.module = LoadLibraryA("TAPI32.DLL");
  if (!g_tapi.module) return false;
  // Bitwise & rather than && makes every lookup run, so each slot is filled or null even after the
  // first missing name.
  bool all = Find(g_tapi.lineClose, "lineClose") & Find(g_tapi.lineDeallocateCall, "lineDeallocateCall") &
             Find(g_tapi.lineDrop, "lineDrop") & Find(g_tapi.lineGetCallStatus, "lineGetCallStatus") &
             Find(g_tapi.lineGetDevCaps, "lineGetDevCaps") & Find(g_tapi.lineGetID, "lineGetID") &
             Find(g_tapi.lineInitialize, "lineInitialize") & Find(g_tapi.lineMakeCall, "lineMakeCall") &
             Find(g_tapi.lineNegotiateAPIVersion, "lineNegotiateAPIVersion") & Find(g_tapi.lineOpen, "lineOpen") &
             Find(g_tapi.lineSetStatusMessages, "lineSetStatusMessages") & Find(g_tapi.lineShutdown, "lineShutdown") &
             Find(g_tapi.lineTranslateAddress, "lineTranslateAddress");
  // Looked up on its own and left out of all: when it is missing the slot stays null and binding
  // still succeeds; TapiModemSpeed checks the slot before using it.
  Find(g_tapi.lineGetDevConfig, "lineGetDevConfig");
  // A missing required entry unloads the library and clears every slot, so Bound returns false and
  // the next call tries to load it again.
  if (!all) Unbind();
  return g_tapi.module != nullptr;
}

// Library results are negative on failure; zero or a positive request id counts as success.
bool Failed(LONG result) { return result < 0; }

// Keeps the result of a failing call for PortErrorText.
bool Check(PortObject* port, LONG result) {
  if (!Failed(result)) return true;
  port->tapiLastResult = uint32_t(result);
  return false;
}

// Always returns false, so callers can write return Fail(port); a result of 0 leaves the stored
// library result as it was.
bool Fail(PortObject* port, uint32_t result = 0) {
  if (result) port->tapiLastResult = result;
  port->error = kErrTapi;
  return false;
}

// The callback and the decision functions share state only through the port's fields; FlagsOf
// copies them into TapiCallFlags, and StoreFlags writes them back after the decision.
TapiCallFlags FlagsOf(const PortObject* port) {
  TapiCallFlags flags;
  flags.pending = port->tapiCallPending != 0;
  flags.dialling = port->tapiDialling != 0;
  flags.connected = port->tapiConnected != 0;
  flags.result = port->tapiLastResult;
  return flags;
}

void StoreFlags(PortObject* port, const TapiCallFlags& flags) {
  port->tapiCallPending = flags.pending;
  port->tapiDialling = flags.dialling;
  port->tapiConnected = flags.connected;
  port->tapiLastResult = flags.result;
}

// Notice 528, only for a text that exists.
void SendStatus(PortObject* port, unsigned id, const char* tail = nullptr) {
  char text[200];
  if (ZrtLoadStr(id, text, sizeof text) <= 0) return;
  if (tail && *tail) {
    size_t used = strlen(text);
    // The tail is appended after a space in the room that remains, as with the dialling text
    // followed by the number being dialled.
    FormatBounded(text + used, sizeof text - used, " %s", tail);
  }
  // SendMessageA returns only after the client has handled the notice, so the stack buffer is
  // still valid while the client reads it.
  SendMessageA(port->client, WM_USER, kNoticeTapiStatus, LPARAM(text));
}

// The library calls back through a window of the thread that started the
// line application: its messages are taken here while the toolbox waits.
void TakeMessages() {
  MSG message;
  // Draining the thread's queue lets the library's window run TapiCallback, which updates
  // tapiCallPending.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // A quit taken from the queue is posted again so the application's own loop still sees it,
      // and draining stops there.
      PostQuitMessage(int(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool AskStop(PortObject* port) {
  uint32_t stop = 0;
  // The client sets stop to nonzero to end the wait.
  SendMessageA(port->client, WM_USER, kNoticeAskStop, LPARAM(&stop));
  return stop != 0;
}

// Waits while the call is pending; true when the deadline passed first.
bool WaitPending(PortObject* port, int seconds, bool askClient) {
  uint32_t deadline = DeadlineIn(uint32_t(seconds) * 10);
  for (;;) {
    TakeMessages();
    // Messages are taken before this check, so a callback that just ended the call is seen on the
    // same pass.
    if (!port->tapiCallPending) return false;
    if (TimeoutPassed(deadline)) return true;
    PortSendKeepAlive(port);
    // A stop by the client sets tapiUserAbort and returns false, the same value as a finished
    // wait; callers tell the two apart by that flag.
    if (askClient && AskStop(port)) {
      port->tapiUserAbort = 1;
      return false;
    }
    // The library's news comes as messages, which end the step at once.
    WaitIdle(nullptr);
  }
}

bool CallIsConnected(PortObject* port) {
  tapi::CallStatus status = {};
  status.totalSize = sizeof status;
  if (!Check(port, g_tapi.lineGetCallStatus(port->tapiCall, &status))) return false;
  return status.callState == tapi::kStateConnected;
}

HANDLE TapiCommHandle(PortObject* port) {
  // The call's comm/datamodem id comes back as a VarString whose string part holds a HANDLE;
  // alignas keeps the header's fields aligned inside a byte buffer.
  alignas(8) uint8_t buffer[kCommIdBytes] = {};
  auto* id = reinterpret_cast<tapi::VarString*>(buffer);
  id->totalSize = sizeof buffer;
  if (!Check(port, g_tapi.lineGetID(0, 0, port->tapiCall, tapi::kCallSelectCall, id, "comm/datamodem")))
    return INVALID_HANDLE_VALUE;
  // Offset and size come from the library, so they are checked to keep the copy inside the buffer;
  // on a 64-bit build, with 279 bytes and an 8-byte HANDLE, the offset may be at most 271.
  if (id->stringSize < sizeof(HANDLE) || id->stringOffset > sizeof buffer - sizeof(HANDLE)) return INVALID_HANDLE_VALUE;
  HANDLE handle;
  // memcpy is used because the offset need not be aligned for a HANDLE.
  memcpy(&handle, buffer + id->stringOffset, sizeof handle);
  // A null handle is mapped to INVALID_HANDLE_VALUE, so callers test a single value.
  return handle ? handle : INVALID_HANDLE_VALUE;
}

void ShutDownApp(PortObject* port) {
  if (!port->tapiLineApp) return;
  // The handle is cleared even when the shutdown fails, so the same application is never shut down
  // twice.
  if (!Check(port, g_tapi.lineShutdown(port->tapiLineApp))) port->error = kErrTapi;
  port->tapiLineApp = 0;
}

const TapiModemRow* ChooseRow(PortObject* port, const TapiModemList* list) {
  // A stored permanent line id other than -1 selects the matching row without asking; when no row
  // matches, the client is asked.
  int32_t stored = port->settings.tapiLineId;
  if (stored != -1) {
    for (uint32_t i = 0; i < list->count; ++i)
      if (list->rows[i].permanentLineId == uint32_t(stored)) return &list->rows[i];
  }
  NoticeBlock block = {uintptr_t(list), 0, 0, port};
  SendMessageA(port->client, WM_USER, kNoticeTapiChooseLine, LPARAM(&block));
  // Only the low 16 bits of the answer count, read as a signed index, so 0xFFFF becomes -1 and is
  // a refusal.
  int row = TapiChosenRow(int16_t(block.value & 0xFFFF), list->count);
  return row < 0 ? nullptr : &list->rows[row];
}

// Opens the chosen line, translates the number and places the call.
bool PlaceCall(PortObject* port, const TapiModemRow& row) {
  DWORD version = 0;
  tapi::ExtensionId extension = {};
  // Low and high are both kApiVersion, so a line that does not support exactly this version fails
  // here.
  if (!Check(port, g_tapi.lineNegotiateAPIVersion(port->tapiLineApp, row.deviceIndex, tapi::kApiVersion,
                                                  tapi::kApiVersion, &version, &extension)))
    return Fail(port);
  // The port pointer is the instance value that the library hands back to TapiCallback.
  if (!Check(port, g_tapi.lineOpen(port->tapiLineApp, row.deviceIndex, &port->tapiLine, version, 0, DWORD_PTR(port),
                                   tapi::kPrivilegeNone, tapi::kMediaDataModem, nullptr)))
    return Fail(port);

  PortSettings& settings = port->settings;
  alignas(8) uint8_t translated[kTranslateBytes] = {};
  auto* output = reinterpret_cast<tapi::TranslateOutput*>(translated);
  output->totalSize = sizeof translated;
  // The translation applies the dialling rules to the stored number; the dialable result lies
  // inside translated at dialableOffset.
  if (!Check(port, g_tapi.lineTranslateAddress(port->tapiLineApp, row.deviceIndex, version, settings.tapiNumber, 0,
                                               tapi::kTranslateCancelCallWaiting, output)))
    return Fail(port);
  // The offset must fall after the header and inside the buffer; otherwise the string would be
  // read from the header or from beyond the buffer.
  if (output->dialableOffset < sizeof(tapi::TranslateOutput) || output->dialableOffset >= sizeof translated)
    return Fail(port, tapi::kErrStructureTooSmall);
  const char* dialable = reinterpret_cast<const char*>(translated + output->dialableOffset);
  size_t available = sizeof translated - output->dialableOffset;
  // A dialable string longer than the field would be dialled cut short.
  if (!TapiDialableFits(dialable, available, sizeof settings.tapiDialable))
    return Fail(port, tapi::kErrStructureTooSmall);
  // Asks for every line and address state message, so the callback learns how the call progresses.
  Check(port, g_tapi.lineSetStatusMessages(port->tapiLine, tapi::kAllLineStates, tapi::kAllAddressStates));
  // Pending is set before the call is placed and cleared again if placing fails, so WaitPending
  // has a request to wait on.
  port->tapiCallPending = 1;
  // The dialable string is kept in the settings because both lineMakeCall and the dialling status
  // text read it from there.
  CopyBounded(settings.tapiDialable, sizeof settings.tapiDialable, dialable);

  tapi::CallParams params = {};
  params.totalSize = sizeof params;
  params.bearerMode = tapi::kBearerVoice;
  params.maxRate = 28800;
  params.mediaMode = tapi::kMediaDataModem;
  params.callParamFlags = tapi::kCallParamIdle;
  params.addressMode = tapi::kAddressById;
  // A positive result is the request id that the library's later reply carries; TapiCallback
  // matches replies against tapiRequest.
  LONG request = g_tapi.lineMakeCall(port->tapiLine, &port->tapiCall, settings.tapiDialable, 0, &params);
  if (!Check(port, request)) {
    port->tapiCallPending = 0;
    return Fail(port);
  }
  port->tapiRequest = request;
  // tapiDialling is set only for the wait, so call-state messages arriving during it can end the
  // request as busy or connected.
  port->tapiDialling = 1;
  SendStatus(port, kTapiTextStart);
  // The wait ends on connect, busy, disconnect, a failing reply, a stop by the client, or the
  // deadline.
  TapiWait(port, kDialSeconds);
  port->tapiDialling = 0;
  return true;
}
}  // namespace

void TapiUseAdd() { ++g_tapiUses; }

void TapiUseDrop() {
  // A drop with no matching add leaves the count at 0 rather than making it negative.
  if (g_tapiUses > 0 && --g_tapiUses == 0) Unbind();
}

int TapiLineAppStart(PortObject* port) {
  // An application already started for this port is reused.
  if (port->tapiLineApp) return 1;
  if (!Bound()) return Fail(port, kNoLibrary);
  DWORD devices = 0;
  uintptr_t app = 0;
  // The callback is registered under this module's instance handle when it is known, else under
  // the process's.
  LONG result = g_tapi.lineInitialize(&app, g_commkitInstance ? g_commkitInstance : GetModuleHandleA(nullptr),
                                      TapiCallback, "ZRT220B", &devices);
  if (!Check(port, result)) return 0;
  port->tapiLineApp = app;
  port->tapiDeviceCount = devices;
  // With zero devices the application is shut down at once and kErrNoDevice is recorded, so the
  // caller sees the reason for the failure.
  if (devices == 0) {
    ShutDownApp(port);
    port->tapiLastResult = tapi::kErrNoDevice;
    return 0;
  }
  return 1;
}

// Builds the list of data-modem lines: it starts the line application for the survey and shuts it
// down before returning, so TapiDial has to start it again to place a call.
TapiModemList* ZRTAPI TapiDataModems(PortObject* port) {
  if (!port) return nullptr;
  if (!TapiLineAppStart(port)) {
    Fail(port);
    return nullptr;
  }
  uint32_t devices = port->tapiDeviceCount;
  // One row of room per device, after the 4-byte count, with no padding because of the packed
  // layout; 3 devices take 4 + 3 * 268 = 808 bytes, and rows of skipped devices stay unused.
  auto* list = static_cast<TapiModemList*>(ZrtMemAlloc(sizeof(uint32_t) + devices * sizeof(TapiModemRow)));
  if (!list) {
    port->error = kErrOutOfMemory;
    ShutDownApp(port);
    return nullptr;
  }
  list->count = 0;
  // The list check ends the loop once an error has freed the list.
  for (uint32_t device = 0; device < devices && list; ++device) {
    DWORD version = 0;
    tapi::ExtensionId extension = {};
    LONG result = g_tapi.lineNegotiateAPIVersion(port->tapiLineApp, device, tapi::kApiVersion, tapi::kApiVersion,
                                                 &version, &extension);
    // A device that does not support this API version is skipped without failing the survey.
    if (uint32_t(result) == tapi::kErrIncompatibleApiVersion) continue;
    alignas(8) uint8_t buffer[kDevCapsBytes] = {};
    auto* caps = reinterpret_cast<tapi::DevCaps*>(buffer);
    caps->totalSize = sizeof buffer;
    // Any other failure fails the whole survey: the list is freed, and nullptr is returned after
    // the application is shut down.
    if (!Check(port, result) || !Check(port, g_tapi.lineGetDevCaps(port->tapiLineApp, device, version, 0, caps))) {
      port->error = kErrTapi;
      void* block = list;
      ZrtMemFree(&block);
      list = nullptr;
      break;
    }
    // Only lines offering a voice bearer and data-modem media become rows, so count may be less
    // than devices.
    if (!(caps->bearerModes & tapi::kBearerVoice) || !(caps->mediaModes & tapi::kMediaDataModem)) continue;
    TapiModemRow& row = list->rows[list->count++];
    row.deviceIndex = device;
    row.permanentLineId = caps->permanentLineId;
    row.apiVersion = version;
    row.name[0] = 0;
    // The name must lie past the 64 bytes of fields read here and start inside the buffer; the
    // copy is cut to what remains of the buffer and to 255 characters, so offset 400 with size 200
    // copies 95 bytes, then terminates.
    if (caps->lineNameSize && caps->lineNameOffset >= sizeof(tapi::DevCaps) - sizeof caps->rest &&
        caps->lineNameOffset < sizeof buffer) {
      size_t room = sizeof buffer - caps->lineNameOffset;
      size_t length = caps->lineNameSize < room ? caps->lineNameSize : room;
      if (length > sizeof row.name - 1) length = sizeof row.name - 1;
      memcpy(row.name, buffer + caps->lineNameOffset, length);
      row.name[length] = 0;
    }
  }
  // A survey with no qualifying line is a failure, recorded as kErrNoDevice.
  if (list && list->count == 0) {
    Fail(port, tapi::kErrNoDevice);
    void* block = list;
    ZrtMemFree(&block);
    list = nullptr;
  }
  ShutDownApp(port);
  return list;
}

// Reads the speed of the line whose permanent id is lineId from its comm/datamodem configuration;
// it returns 1 and sets found only when the speed was read.
int ZRTAPI TapiModemSpeed(PortObject* port, uint32_t lineId, uint32_t* speed, uint16_t* found) {
  if (!port || !speed || !found) return 0;
  TapiModemList* list = TapiDataModems(port);
  if (!list) return 0;
  int result = 0;
  // Without lineGetDevConfig the loop does not run and the result stays 0.
  for (uint32_t i = 0; i < list->count && g_tapi.lineGetDevConfig; ++i) {
    if (list->rows[i].permanentLineId != lineId) continue;
    alignas(8) uint8_t buffer[kDevConfigBytes] = {};
    auto* config = reinterpret_cast<tapi::VarString*>(buffer);
    config->totalSize = sizeof buffer;
    if (!Check(port, g_tapi.lineGetDevConfig(list->rows[i].deviceIndex, config, "comm/datamodem"))) break;
    // The string's size and the value's end inside the buffer are both checked before copying; a
    // stringOffset of 24 gives an end of 24 + 24 + 4 = 52.
    uint32_t end = config->stringOffset + tapi::kDevConfigSpeedOffset + sizeof(uint32_t);
    if (config->stringSize < tapi::kDevConfigSpeedOffset + sizeof(uint32_t) || end > sizeof buffer) break;
    memcpy(speed, buffer + config->stringOffset + tapi::kDevConfigSpeedOffset, sizeof *speed);
    *found = 1;
    result = 1;
    break;
  }
  void* block = list;
  ZrtMemFree(&block);
  return result;
}

void ZRTAPI TapiCallback(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2,
                         DWORD_PTR) {
  // instance is the port pointer given to lineOpen.
  auto* port = reinterpret_cast<PortObject*>(instance);
  if (!port) return;
  if (message == tapi::kMsgCallState) {
    // For call-state messages the device argument is the call handle, so messages about any other
    // call are ignored.
    if (!port->tapiCall || device != DWORD(port->tapiCall)) return;
    TapiCallFlags flags = FlagsOf(port);
    TapiStateOutcome outcome = TapiApplyCallState(flags, uint32_t(param1));
    StoreFlags(port, flags);
    // Only the dialling text carries a number: the dialable string from its first digit, or the
    // stored number if that string has no digit.
    if (outcome.text == kTapiTextDialling) {
      SendStatus(port, outcome.text, TapiShownNumber(port->settings.tapiDialable, port->settings.tapiNumber));
    } else if (outcome.text) {
      SendStatus(port, outcome.text);
    }
    // After a disconnect the call status gives the reason; a busy disconnect mode adds the busy
    // text.
    if (outcome.readStatus && g_tapi.lineGetCallStatus) {
      tapi::CallStatus status = {};
      status.totalSize = sizeof status;
      // A failed status read is ignored and does not change tapiLastResult.
      if (!Failed(g_tapi.lineGetCallStatus(port->tapiCall, &status))) {
        unsigned text = TapiDisconnectText(status.callState, status.callStateMode);
        if (text) SendStatus(port, text);
      }
    }
  } else if (message == tapi::kMsgReply) {
    // Replies to other requests are ignored; only the reply to the last lineMakeCall or lineDrop
    // changes the flags.
    if (int32_t(param1) != port->tapiRequest) return;
    TapiCallFlags flags = FlagsOf(port);
    TapiApplyReply(flags, int32_t(param2));
    StoreFlags(port, flags);
  }
}

void ZRTAPI SettingsSetTapiNumber(PortSettings* settings, const char* number) {
  if (!settings) return;
  // A number that does not fit is not stored cut short: it would dial
  // someone else.
  if (number && strlen(number) >= sizeof settings->tapiNumber) {
    // The stored number is emptied, so TapiDial fails on it rather than dialling an older number.
    settings->tapiNumber[0] = 0;
    return;
  }
  CopyBounded(settings->tapiNumber, sizeof settings->tapiNumber, number ? number : "");
}

void TapiWait(PortObject* port, int seconds) {
  // The abort flag is cleared first, so only a stop during this wait counts.
  port->tapiUserAbort = 0;
  // When the deadline passes first, an operation failure is recorded, even though the call may
  // still be pending.
  if (WaitPending(port, seconds, true)) port->tapiLastResult = tapi::kErrOperationFailed;
}

int TapiDial(PortObject* port) {
  // With no number stored, the port fails with kErrTapi and the last library result is left as it
  // was.
  if (!port->settings.tapiNumber[0]) return Fail(port);
  port->tapiLastResult = 0;
  port->tapiUserAbort = 0;
  TapiModemList* list = TapiDataModems(port);
  if (!list) return Fail(port);
  bool placed = false;
  // TapiDataModems shut the application down, so it is started again for the call.
  if (TapiLineAppStart(port)) {
    const TapiModemRow* row = ChooseRow(port, list);
    // An answer that names no row is a refusal, never a row past the list.
    placed = row ? PlaceCall(port, *row) : Fail(port);
  } else {
    Fail(port);
  }
  void* block = list;
  ZrtMemFree(&block);
  // Success needs a placed call, no stop by the client, no failing result and a connected state; a
  // wait that ended unconnected with no recorded cause gets kErrOperationFailed.
  if (!placed || port->tapiUserAbort || Failed(LONG(port->tapiLastResult)) || !port->tapiConnected) {
    if (!port->tapiConnected && !Failed(LONG(port->tapiLastResult)) && !port->tapiUserAbort)
      port->tapiLastResult = tapi::kErrOperationFailed;
    return 0;
  }
  // The communications handle is fetched only after connecting and becomes the port's handle for
  // the serial driver.
  HANDLE handle = TapiCommHandle(port);
  if (handle == INVALID_HANDLE_VALUE) return Fail(port);
  port->handle = handle;
  return 1;
}

void TapiHangUp(PortObject* port) {
  if (!g_tapi.module) return;
  if (port->tapiCall) {
    // The communications handle belongs to the call, so it is closed before the call is dropped
    // and deallocated.
    if (port->handle != INVALID_HANDLE_VALUE && port->handle != nullptr) CloseHandle(port->handle);
    port->handle = INVALID_HANDLE_VALUE;
    // The call is dropped only if the library still reports it connected; pending is set so
    // WaitPending waits up to 5 seconds for the drop's reply, without asking the client.
    if ((port->tapiConnected || port->tapiUserAbort) && CallIsConnected(port)) {
      port->tapiCallPending = 1;
      LONG request = g_tapi.lineDrop(port->tapiCall, nullptr, 0);
      if (!Check(port, request)) {
        port->error = kErrTapi;
      } else {
        port->tapiRequest = request;
        WaitPending(port, kDropSeconds, false);
      }
    }
    // The call is deallocated whether or not the drop was sent or answered.
    g_tapi.lineDeallocateCall(port->tapiCall);
    port->tapiCall = 0;
  }
  if (port->tapiLine) {
    if (!Check(port, g_tapi.lineClose(port->tapiLine))) port->error = kErrTapi;
    port->tapiLine = 0;
  }
  // Teardown goes call, then line, then application, and clears every call flag so a later dial
  // starts fresh.
  ShutDownApp(port);
  port->tapiCallPending = port->tapiDialling = port->tapiConnected = 0;
}

int TapiHasDataModem(PortObject* port) {
  // The probe restores the port's error and result afterwards, so finding no modem leaves no error
  // behind.
  uint32_t error = port->error, result = port->tapiLastResult;
  TapiModemList* list = TapiDataModems(port);
  port->error = error;
  port->tapiLastResult = result;
  if (!list) return 0;
  void* block = list;
  ZrtMemFree(&block);
  return 1;
}
