// A telephony library for tests. What it knows comes from the environment:
//   TAPI_STANDIN_DEVICES  file of lines "name|permanent id|data, voice or old|COMn|speed"
//   TAPI_STANDIN_LOG      every call is appended here, one line each
//   TAPI_STANDIN_FAIL     names of functions that fail (comma separated)
// Callbacks are posted to a hidden window of the thread that called
// lineInitialize, so they arrive while that thread pumps its messages.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "standins/shared/standin_log.h"

#include "commkit/port/tapi_line.h"

namespace {
typedef void(CALLBACK* LineCallback)(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR);

struct Device {
  std::string name;
  uint32_t permanentId = 0;
  std::string kind;
  std::string port;
  uint32_t speed = 0;
};

struct Call {
  uintptr_t line = 0;
  std::string number;
  HANDLE comm = INVALID_HANDLE_VALUE;
  HANDLE stop = nullptr;
  HANDLE thread = nullptr;
  uint32_t state = 0, mode = 0;
  int32_t request = 0;
  bool hungUp = false;
};

struct Line {
  uintptr_t app = 0;
  DWORD device = 0;
  DWORD_PTR instance = 0;
  uintptr_t call = 0;
};

struct App {
  HWND window = nullptr;
  LineCallback callback = nullptr;
};

struct Message {
  LineCallback callback;
  DWORD device, message;
  DWORD_PTR instance, param1, param2, param3;
};

// Handles are indexes + a base, so a stale or foreign one is refused.
constexpr char kLog[] = "TAPI_STANDIN_LOG";
constexpr uintptr_t kAppBase = 0x100, kLineBase = 0x200, kCallBase = 0x300;
constexpr UINT kCallbackMessage = WM_APP + 1;
constexpr uint32_t kBadHandle = 0x80000035;  // invalid line handle, close enough for a refusal

// The library's devices, applications, lines and calls, shared by every
// caller in the process and its callback thread.
CRITICAL_SECTION g_lock;
std::vector<Device> g_devices;
std::vector<App*> g_apps;
std::vector<Line*> g_lines;
std::vector<Call*> g_calls;
int32_t g_lastRequest;

struct Lock {
  Lock() { EnterCriticalSection(&g_lock); }
  ~Lock() { LeaveCriticalSection(&g_lock); }
};

bool FailsOnDemand(const char* function) {
  std::string list = "," + StandinEnv("TAPI_STANDIN_FAIL") + ",";
  return list.find("," + std::string(function) + ",") != std::string::npos;
}

void ReadDevices() {
  g_devices.clear();
  std::string path = StandinEnv("TAPI_STANDIN_DEVICES");
  FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "rb");
  if (!file) return;
  char text[512];
  while (fgets(text, sizeof text, file)) {
    text[strcspn(text, "\r\n")] = 0;
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = text;; ++p) {
      if (*p == '|' || !*p) {
        fields.push_back(field);
        field.clear();
        if (!*p) break;
      } else {
        field += *p;
      }
    }
    if (fields.size() < 5) continue;
    Device device;
    device.name = fields[0];
    device.permanentId = uint32_t(strtoul(fields[1].c_str(), nullptr, 10));
    device.kind = fields[2];
    device.port = fields[3];
    device.speed = uint32_t(strtoul(fields[4].c_str(), nullptr, 10));
    g_devices.push_back(device);
  }
  fclose(file);
}

template <class T>
T* Find(std::vector<T*>& table, uintptr_t handle, uintptr_t base) {
  if (handle < base || handle >= base + table.size()) return nullptr;
  return table[handle - base];
}

void Deliver(Message* m) {
  m->callback(m->device, m->message, m->instance, m->param1, m->param2, m->param3);
  delete m;
}

LRESULT CALLBACK CallbackWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kCallbackMessage: Deliver(reinterpret_cast<Message*>(lParam)); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

void Post(const Line* line, DWORD device, DWORD message, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3) {
  App* app;
  {
    Lock lock;
    app = Find(g_apps, line->app, kAppBase);
  }
  if (!app || !app->window) return;
  auto* m = new Message{app->callback, device, message, line->instance, p1, p2, p3};
  if (!PostMessageA(app->window, kCallbackMessage, 0, LPARAM(m))) delete m;
}

void SetState(uintptr_t handle, Call* call, uint32_t state, uint32_t mode) {
  Line* line;
  {
    Lock lock;
    call->state = state;
    call->mode = mode;
    line = Find(g_lines, call->line, kLineBase);
  }
  StandinLog(kLog, "state %s %u", call->number.c_str(), state);
  if (line) Post(line, DWORD(handle), tapi::kMsgCallState, state, mode, 0);
}

bool Send(HANDLE comm, const char* text) {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD written = 0;
  BOOL done = WriteFile(comm, text, DWORD(strlen(text)), &written, &overlapped);
  if (!done && GetLastError() == ERROR_IO_PENDING) done = GetOverlappedResult(comm, &overlapped, &written, TRUE);
  CloseHandle(overlapped.hEvent);
  return done != FALSE;
}

// What the modem says next, at most `most` bytes; nothing once `stop` is
// set, so a dial that the modem never answers can still be dropped.
std::string Receive(HANDLE comm, HANDLE stop, DWORD most = 256) {
  char buffer[256];
  OVERLAPPED overlapped = {};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD read = 0;
  BOOL done = ReadFile(comm, buffer, most < sizeof buffer ? most : sizeof buffer, &read, &overlapped);
  if (!done && GetLastError() == ERROR_IO_PENDING) {
    HANDLE either[] = {overlapped.hEvent, stop};
    if (WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0) {
      done = GetOverlappedResult(comm, &overlapped, &read, FALSE);
    } else {
      CancelIo(comm);
      GetOverlappedResult(comm, &overlapped, &read, TRUE);
      done = FALSE;
    }
  }
  CloseHandle(overlapped.hEvent);
  return done ? std::string(buffer, read) : std::string();
}

// The modem's next line, read a byte at a time: what the far end sends
// straight after "CONNECT" belongs to the caller and stays on the line.
std::string ReceiveLine(HANDLE comm, HANDLE stop) {
  std::string line;
  while (line.empty() || line.back() != '\n') {
    std::string byte = Receive(comm, stop, 1);
    if (byte.empty()) break;
    line += byte;
  }
  return line;
}

// What the modem says until one of the answers comes, the time is up or the
// call is dropped.
std::string AwaitAnswer(Call* call, std::initializer_list<const char*> answers, DWORD ms) {
  std::string said;
  const DWORD by = GetTickCount() + ms;
  while (int32_t(GetTickCount() - by) < 0 && WaitForSingleObject(call->stop, 20) == WAIT_TIMEOUT) {
    said += Receive(call->comm, call->stop);
    for (const char* answer : answers)
      if (said.find(answer) != std::string::npos) return said;
  }
  return said;
}

// Waits for the modem's answer to the dial; silence reports nothing.
DWORD WINAPI Dial(void* parameter) {
  uintptr_t handle = uintptr_t(parameter);
  Call* call;
  {
    Lock lock;
    call = Find(g_calls, handle, kCallBase);
  }
  if (!call) return 0;
  SetState(handle, call, tapi::kStateDialTone, 0);
  // What the last call left on the line (the far end's hang-up, late answers
  // to the last hang-up) must not be read as this dial's answer: the modem
  // answers commands in order, so all of it comes before the answer to AT.
  PurgeComm(call->comm, PURGE_RXCLEAR);
  Send(call->comm, "AT\r");
  AwaitAnswer(call, {"OK"}, 5000);
  std::string command = "ATD" + call->number + "\r";
  Send(call->comm, command.c_str());
  SetState(handle, call, tapi::kStateDialing, 0);
  std::string answer;
  while (WaitForSingleObject(call->stop, 20) == WAIT_TIMEOUT) {
    answer += ReceiveLine(call->comm, call->stop);
    if (answer.find("CONNECT") != std::string::npos && answer.find('\n', answer.find("CONNECT")) != std::string::npos) {
      SetState(handle, call, tapi::kStateConnected, 0);
      return 0;
    }
    if (answer.find("BUSY") != std::string::npos) {
      SetState(handle, call, tapi::kStateBusy, 0);
      return 0;
    }
    if (answer.find("NO CARRIER") != std::string::npos || answer.find("NO ANSWER") != std::string::npos) {
      SetState(handle, call, tapi::kStateDisconnected, tapi::kDisconnectNoAnswer);
      return 0;
    }
  }
  return 0;
}

void StopDialling(Call* call) {
  if (!call->thread) return;
  SetEvent(call->stop);
  WaitForSingleObject(call->thread, INFINITE);
  CloseHandle(call->thread);
  call->thread = nullptr;
}

// Back to command mode and on-hook, as a modem is hung up.
void HangUp(Call* call) {
  StopDialling(call);
  if (call->comm == INVALID_HANDLE_VALUE) return;
  if (!call->hungUp) {
    Sleep(200);
    Send(call->comm, "+++");
    Sleep(200);
    Send(call->comm, "ATH\r");
    // The modem's answer, so it is not left on the line for the next call.
    ResetEvent(call->stop);
    AwaitAnswer(call, {"OK", "ERROR"}, 2000);
    StandinLog(kLog, "hang up %s", call->number.c_str());
    call->hungUp = true;
  }
  CloseHandle(call->comm);
  call->comm = INVALID_HANDLE_VALUE;
}

LONG Refuse(const char* function) {
  StandinLog(kLog, "%s failed", function);
  return LONG(tapi::kErrOperationFailed);
}
}  // namespace

extern "C" {
__declspec(dllexport) LONG WINAPI
    lineInitialize(uintptr_t* app, HINSTANCE instance, LineCallback callback, const char* name, DWORD* devices) {
  StandinLog(kLog, "lineInitialize %s", name ? name : "");
  if (FailsOnDemand("lineInitialize")) return Refuse("lineInitialize");
  if (!app || !callback || !devices) return LONG(kBadHandle);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = CallbackWindow;
  wc.hInstance = GetModuleHandleA("tapi32.dll");
  wc.lpszClassName = "TapiStandinCallbacks";
  RegisterClassA(&wc);
  auto* entry = new App;
  entry->window = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  entry->callback = callback;
  Lock lock;
  ReadDevices();
  g_apps.push_back(entry);
  *app = kAppBase + g_apps.size() - 1;
  *devices = DWORD(g_devices.size());
  (void)instance;
  return 0;
}

__declspec(dllexport) LONG WINAPI lineShutdown(uintptr_t app) {
  StandinLog(kLog, "lineShutdown");
  App* entry;
  {
    Lock lock;
    entry = Find(g_apps, app, kAppBase);
    if (!entry) return LONG(kBadHandle);
    g_apps[app - kAppBase] = nullptr;
  }
  if (entry->window) DestroyWindow(entry->window);
  delete entry;
  return FailsOnDemand("lineShutdown") ? Refuse("lineShutdown") : 0;
}

__declspec(dllexport) LONG WINAPI lineNegotiateAPIVersion(uintptr_t, DWORD device, DWORD low, DWORD high,
                                                          DWORD* version, tapi::ExtensionId* extension) {
  if (FailsOnDemand("lineNegotiateAPIVersion")) return Refuse("lineNegotiateAPIVersion");
  Lock lock;
  if (device >= g_devices.size()) return LONG(tapi::kErrNoDevice);
  if (g_devices[device].kind == "old" || low > tapi::kApiVersion || high < tapi::kApiVersion)
    return LONG(tapi::kErrIncompatibleApiVersion);
  if (version) *version = tapi::kApiVersion;
  if (extension) *extension = {};
  return 0;
}

__declspec(dllexport) LONG WINAPI lineGetDevCaps(uintptr_t, DWORD device, DWORD, DWORD, tapi::DevCaps* caps) {
  if (FailsOnDemand("lineGetDevCaps")) return Refuse("lineGetDevCaps");
  Lock lock;
  if (device >= g_devices.size()) return LONG(tapi::kErrNoDevice);
  if (!caps || caps->totalSize < sizeof(tapi::DevCaps)) return LONG(tapi::kErrStructureTooSmall);
  const Device& d = g_devices[device];
  uint32_t total = caps->totalSize;
  memset(caps, 0, sizeof *caps);
  caps->totalSize = total;
  caps->permanentLineId = d.permanentId;
  caps->bearerModes = tapi::kBearerVoice;
  caps->mediaModes = d.kind == "data" ? tapi::kMediaDataModem : 0x4;
  caps->numAddresses = 1;
  caps->maxRate = d.speed;
  uint32_t name = uint32_t(d.name.size() + 1);
  caps->neededSize = uint32_t(sizeof *caps) + name;
  if (caps->neededSize <= total) {
    caps->lineNameOffset = sizeof *caps;
    caps->lineNameSize = name;
    memcpy(reinterpret_cast<char*>(caps) + sizeof *caps, d.name.c_str(), name);
    caps->usedSize = caps->neededSize;
  } else {
    caps->usedSize = sizeof *caps;
  }
  return 0;
}

__declspec(dllexport) LONG WINAPI lineGetDevConfig(DWORD device, tapi::VarString* config, const char* deviceClass) {
  StandinLog(kLog, "lineGetDevConfig %lu %s", (unsigned long)device, deviceClass ? deviceClass : "");
  if (FailsOnDemand("lineGetDevConfig")) return Refuse("lineGetDevConfig");
  Lock lock;
  if (device >= g_devices.size()) return LONG(tapi::kErrNoDevice);
  if (!config || config->totalSize < sizeof *config) return LONG(tapi::kErrStructureTooSmall);
  uint8_t data[12 + sizeof(COMMCONFIG)] = {};
  COMMCONFIG comm = {};
  comm.dwSize = sizeof comm;
  comm.dcb.DCBlength = sizeof comm.dcb;
  comm.dcb.BaudRate = g_devices[device].speed;
  memcpy(data + 12, &comm, sizeof comm);
  config->neededSize = uint32_t(sizeof *config + sizeof data);
  config->stringFormat = tapi::kStringBinary;
  if (config->neededSize > config->totalSize) {
    config->usedSize = sizeof *config;
    config->stringSize = 0;
    return 0;
  }
  config->stringOffset = sizeof *config;
  config->stringSize = sizeof data;
  memcpy(reinterpret_cast<char*>(config) + sizeof *config, data, sizeof data);
  config->usedSize = config->neededSize;
  return 0;
}

__declspec(dllexport) LONG WINAPI lineOpen(uintptr_t app, DWORD device, uintptr_t* line, DWORD, DWORD,
                                           DWORD_PTR instance, DWORD privileges, DWORD media, const void*) {
  StandinLog(kLog, "lineOpen %lu privileges %lu media %lu", (unsigned long)device, (unsigned long)privileges,
             (unsigned long)media);
  if (FailsOnDemand("lineOpen")) return Refuse("lineOpen");
  Lock lock;
  if (!Find(g_apps, app, kAppBase) || !line) return LONG(kBadHandle);
  if (device >= g_devices.size()) return LONG(tapi::kErrNoDevice);
  auto* entry = new Line;
  entry->app = app;
  entry->device = device;
  entry->instance = instance;
  g_lines.push_back(entry);
  *line = kLineBase + g_lines.size() - 1;
  return 0;
}

__declspec(dllexport) LONG WINAPI lineTranslateAddress(uintptr_t, DWORD device, DWORD, const char* address, DWORD card,
                                                       DWORD options, tapi::TranslateOutput* output) {
  StandinLog(kLog, "lineTranslateAddress %s card %lu options %lu", address ? address : "", (unsigned long)card,
             (unsigned long)options);
  if (FailsOnDemand("lineTranslateAddress")) return Refuse("lineTranslateAddress");
  if (!address || !output || output->totalSize < sizeof *output) return LONG(tapi::kErrStructureTooSmall);
  {
    Lock lock;
    if (device >= g_devices.size()) return LONG(tapi::kErrNoDevice);
  }
  // Tone dialling, as the location's calling card says.
  std::string dialable = std::string("T") + address;
  uint32_t total = output->totalSize;
  memset(output, 0, sizeof *output);
  output->totalSize = total;
  uint32_t size = uint32_t(dialable.size() + 1);
  output->neededSize = uint32_t(sizeof *output) + 2 * size;
  output->usedSize = sizeof *output;
  // The dialable string comes first and is filled whenever it fits; the
  // displayable one only when there is room for both.
  char* base = reinterpret_cast<char*>(output);
  if (sizeof *output + size > total) return 0;
  output->dialableOffset = sizeof *output;
  output->dialableSize = size;
  memcpy(base + output->dialableOffset, dialable.c_str(), size);
  output->usedSize = output->dialableOffset + size;
  if (output->neededSize > total) return 0;
  output->displayableOffset = output->dialableOffset + size;
  output->displayableSize = size;
  memcpy(base + output->displayableOffset, dialable.c_str(), size);
  output->usedSize = output->neededSize;
  return 0;
}

__declspec(dllexport) LONG WINAPI lineSetStatusMessages(uintptr_t line, DWORD lineStates, DWORD addressStates) {
  StandinLog(kLog, "lineSetStatusMessages 0x%lX 0x%lX", (unsigned long)lineStates, (unsigned long)addressStates);
  if (FailsOnDemand("lineSetStatusMessages")) return Refuse("lineSetStatusMessages");
  Lock lock;
  return Find(g_lines, line, kLineBase) ? 0 : LONG(kBadHandle);
}

__declspec(dllexport) LONG WINAPI
    lineMakeCall(uintptr_t line, uintptr_t* call, const char* address, DWORD, const tapi::CallParams* params) {
  StandinLog(kLog, "lineMakeCall %s bearer %lu rate %lu media %lu flags %lu", address ? address : "",
             (unsigned long)(params ? params->bearerMode : 0), (unsigned long)(params ? params->maxRate : 0),
             (unsigned long)(params ? params->mediaMode : 0), (unsigned long)(params ? params->callParamFlags : 0));
  if (FailsOnDemand("lineMakeCall")) return Refuse("lineMakeCall");
  if (!call || !address) return LONG(kBadHandle);
  Line* entry;
  std::string port;
  {
    Lock lock;
    entry = Find(g_lines, line, kLineBase);
    if (!entry) return LONG(kBadHandle);
    port = g_devices[entry->device].port;
  }
  std::string device = "\\\\.\\" + port;
  HANDLE comm = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
  if (comm == INVALID_HANDLE_VALUE) {
    StandinLog(kLog, "lineMakeCall cannot open %s", port.c_str());
    return LONG(tapi::kErrOperationFailed);
  }
  COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, 5000};
  SetCommTimeouts(comm, &timeouts);
  auto* c = new Call;
  c->line = line;
  c->number = address;
  c->comm = comm;
  c->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  uintptr_t handle;
  int32_t request;
  {
    Lock lock;
    g_calls.push_back(c);
    handle = kCallBase + g_calls.size() - 1;
    entry->call = handle;
    request = c->request = ++g_lastRequest;
  }
  *call = handle;
  Post(entry, DWORD(line), tapi::kMsgReply, DWORD_PTR(request), 0, 0);
  c->thread = CreateThread(nullptr, 0, Dial, reinterpret_cast<void*>(handle), 0, nullptr);
  return request;
}

__declspec(dllexport) LONG WINAPI lineGetCallStatus(uintptr_t call, tapi::CallStatus* status) {
  if (FailsOnDemand("lineGetCallStatus")) return Refuse("lineGetCallStatus");
  Lock lock;
  Call* c = Find(g_calls, call, kCallBase);
  if (!c || !status) return LONG(kBadHandle);
  uint32_t total = status->totalSize;
  memset(status, 0, sizeof *status);
  status->totalSize = total;
  status->neededSize = status->usedSize = sizeof *status;
  status->callState = c->state;
  status->callStateMode = c->mode;
  return 0;
}

__declspec(dllexport) LONG WINAPI
    lineGetID(uintptr_t, DWORD, uintptr_t call, DWORD select, tapi::VarString* id, const char* deviceClass) {
  StandinLog(kLog, "lineGetID %s", deviceClass ? deviceClass : "");
  if (FailsOnDemand("lineGetID")) return Refuse("lineGetID");
  if (select != tapi::kCallSelectCall || !id || !deviceClass || strcmp(deviceClass, "comm/datamodem") != 0)
    return LONG(tapi::kErrOperationFailed);
  Lock lock;
  Call* c = Find(g_calls, call, kCallBase);
  if (!c || c->comm == INVALID_HANDLE_VALUE) return LONG(kBadHandle);
  std::string name = g_devices.empty() ? "" : g_devices[Find(g_lines, c->line, kLineBase)->device].port;
  uint32_t size = uint32_t(sizeof(HANDLE) + name.size() + 1);
  id->neededSize = uint32_t(sizeof *id) + size;
  id->stringFormat = tapi::kStringBinary;
  if (id->neededSize > id->totalSize) {
    id->usedSize = sizeof *id;
    id->stringSize = 0;
    return 0;
  }
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), c->comm, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return LONG(tapi::kErrOperationFailed);
  char* base = reinterpret_cast<char*>(id);
  id->stringOffset = sizeof *id;
  id->stringSize = size;
  memcpy(base + id->stringOffset, &copy, sizeof copy);
  memcpy(base + id->stringOffset + sizeof copy, name.c_str(), name.size() + 1);
  id->usedSize = id->neededSize;
  return 0;
}

__declspec(dllexport) LONG WINAPI lineDrop(uintptr_t call, const char*, DWORD) {
  StandinLog(kLog, "lineDrop");
  if (FailsOnDemand("lineDrop")) return Refuse("lineDrop");
  Call* c;
  Line* line;
  int32_t request;
  {
    Lock lock;
    c = Find(g_calls, call, kCallBase);
    if (!c) return LONG(kBadHandle);
    line = Find(g_lines, c->line, kLineBase);
    request = c->request = ++g_lastRequest;
  }
  HangUp(c);
  SetState(call, c, tapi::kStateIdle, 0);
  if (line) Post(line, DWORD(c->line), tapi::kMsgReply, DWORD_PTR(request), 0, 0);
  return request;
}

__declspec(dllexport) LONG WINAPI lineDeallocateCall(uintptr_t call) {
  StandinLog(kLog, "lineDeallocateCall");
  if (FailsOnDemand("lineDeallocateCall")) return Refuse("lineDeallocateCall");
  Lock lock;
  return Find(g_calls, call, kCallBase) ? 0 : LONG(kBadHandle);
}

__declspec(dllexport) LONG WINAPI lineClose(uintptr_t line) {
  StandinLog(kLog, "lineClose");
  Line* entry;
  Call* c;
  {
    Lock lock;
    entry = Find(g_lines, line, kLineBase);
    if (!entry) return LONG(kBadHandle);
    c = Find(g_calls, entry->call, kCallBase);
  }
  // A line closed with its call still up hangs the modem up.
  if (c) HangUp(c);
  return FailsOnDemand("lineClose") ? Refuse("lineClose") : 0;
}
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&g_lock);
  return TRUE;
}
