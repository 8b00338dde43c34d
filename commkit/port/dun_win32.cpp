// Dial-up networking through the system's dial-up library, bound at run time.
#include "dun.h"

#include <ras.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/text1252.h"
#include "driver_winsock.h"
#include "dun_logic.h"
#include "toolbox_ini.h"
#include "core/ras_records.h"

namespace {
typedef DWORD(WINAPI* CreateEntryFn)(HWND, LPCSTR);
typedef DWORD(WINAPI* EditEntryFn)(HWND, LPCSTR, LPCSTR);
typedef DWORD(WINAPI* GetDialParamsFn)(LPCSTR, RasDialParamsRecord*, LPBOOL);
typedef DWORD(WINAPI* SetDialParamsFn)(LPCSTR, RasDialParamsRecord*, BOOL);
typedef DWORD(WINAPI* DialFn)(LPRASDIALEXTENSIONS, LPCSTR, RasDialParamsRecord*, DWORD, LPVOID, LPHRASCONN);
typedef DWORD(WINAPI* HangUpFn)(HRASCONN);
typedef DWORD(WINAPI* ErrorStringFn)(UINT, LPSTR, DWORD);
typedef DWORD(WINAPI* ConnectStatusFn)(HRASCONN, RasConnStatusRecord*);
typedef DWORD(WINAPI* EnumConnectionsFn)(RasConnRecord*, LPDWORD, LPDWORD);
typedef DWORD(WINAPI* EnumEntriesFn)(LPCSTR, LPCSTR, LPRASENTRYNAMEA, LPDWORD, LPDWORD);
typedef DWORD(WINAPI* CountryInfoFn)(LPRASCTRYINFO, LPDWORD);
typedef DWORD(WINAPI* RenameEntryFn)(LPCSTR, LPCSTR, LPCSTR);
typedef DWORD(WINAPI* GetPropertiesFn)(LPCSTR, LPCSTR, LPRASENTRYA, LPDWORD, LPBYTE, LPDWORD);
typedef DWORD(WINAPI* SetPropertiesFn)(LPCSTR, LPCSTR, LPRASENTRYA, DWORD, LPBYTE, DWORD);
typedef DWORD(WINAPI* ValidateNameFn)(LPCSTR, LPCSTR);
typedef DWORD(WINAPI* EnumDevicesFn)(LPRASDEVINFOA, LPDWORD, LPDWORD);
typedef DWORD(WINAPI* DeleteEntryFn)(LPCSTR, LPCSTR);

struct DialUp {
  HMODULE library, helper;
  CreateEntryFn createEntry;
  EditEntryFn editEntry;
  GetDialParamsFn getDialParams;
  SetDialParamsFn setDialParams;
  DialFn dial;
  HangUpFn hangUp;
  ErrorStringFn errorString;
  ConnectStatusFn connectStatus;
  EnumConnectionsFn enumConnections;
  EnumEntriesFn enumEntries;
  CountryInfoFn countryInfo;
  RenameEntryFn renameEntry;
  GetPropertiesFn getProperties;
  SetPropertiesFn setProperties;
  ValidateNameFn validateName;
  EnumDevicesFn enumDevices;
  DeleteEntryFn deleteEntry;
};
// The dial-up library is loaded once for the process.
DialUp g_ras;
// The connection this toolbox dialled.
HRASCONN g_dialled;
// The autodial monitor, when the system's autodial dialled instead.
HWND g_monitor;

constexpr int kDialSeconds = 600;
constexpr int kHangUpSeconds = 30;
constexpr int kRetrySeconds = 3;

template <class F>
bool Take(F& slot, HMODULE module, const char* name) {
  slot = module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
  return slot != nullptr;
}

// The seven property functions: under their plain names in the library, or
// its later "A" names, or from the older helper library.
template <class F>
bool TakeProperty(F& slot, const char* name) {
  if (Take(slot, g_ras.library, name)) return true;
  std::string ansi = std::string(name) + "A";
  if (Take(slot, g_ras.library, ansi.c_str())) return true;
  return Take(slot, g_ras.helper, name);
}

bool Bound() {
  if (g_ras.library) return true;
  g_ras.library = LoadLibraryA("rasapi32.dll");
  if (!g_ras.library) return false;
  bool ok = Take(g_ras.createEntry, g_ras.library, "RasCreatePhonebookEntryA") &
            Take(g_ras.editEntry, g_ras.library, "RasEditPhonebookEntryA") &
            Take(g_ras.getDialParams, g_ras.library, "RasGetEntryDialParamsA") &
            Take(g_ras.setDialParams, g_ras.library, "RasSetEntryDialParamsA") &
            Take(g_ras.dial, g_ras.library, "RasDialA") & Take(g_ras.hangUp, g_ras.library, "RasHangUpA") &
            Take(g_ras.errorString, g_ras.library, "RasGetErrorStringA") &
            Take(g_ras.connectStatus, g_ras.library, "RasGetConnectStatusA") &
            Take(g_ras.enumConnections, g_ras.library, "RasEnumConnectionsA") &
            Take(g_ras.enumEntries, g_ras.library, "RasEnumEntriesA");
  CountryInfoFn probe = nullptr;
  if (!Take(probe, g_ras.library, "RasGetCountryInfo") && !Take(probe, g_ras.library, "RasGetCountryInfoA"))
    g_ras.helper = LoadLibraryA("rnaph.dll");
  ok = ok & TakeProperty(g_ras.countryInfo, "RasGetCountryInfo") & TakeProperty(g_ras.renameEntry, "RasRenameEntry") &
       TakeProperty(g_ras.getProperties, "RasGetEntryProperties") &
       TakeProperty(g_ras.setProperties, "RasSetEntryProperties") &
       TakeProperty(g_ras.validateName, "RasValidateEntryName") & TakeProperty(g_ras.enumDevices, "RasEnumDevices") &
       TakeProperty(g_ras.deleteEntry, "RasDeleteEntry");
  if (!ok) {
    if (g_ras.helper) FreeLibrary(g_ras.helper);
    FreeLibrary(g_ras.library);
    g_ras = DialUp{};
    return false;
  }
  return true;
}

int DefaultMessageBox(HWND owner, const char* text, const char* title, UINT flags) {
  return MessageBoxA(owner, text, title, flags);
}

int DefaultStartProgram(const char* commandLine) { return WinExec(commandLine, SW_SHOWMINNOACTIVE) > 31; }

std::string Text(unsigned id) {
  char text[400] = {};
  ZrtLoadStr(id, text, sizeof text);
  return text;
}

// What the dial callback reports, taken by the waiting thread, which sends
// the progress notices itself (the callback runs on the library's thread).
struct Progress {
  CRITICAL_SECTION lock;
  bool ready;
  bool done, failed;
  DWORD error;
  std::vector<unsigned> states;
  HANDLE news;  // set by each callback, so the waiting thread wakes at once
};
// The system's dial callback has no argument to carry it; one dial at a time.
Progress g_progress;

void ProgressReset() {
  if (!g_progress.ready) {
    InitializeCriticalSection(&g_progress.lock);
    g_progress.news = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_progress.ready = true;
  }
  EnterCriticalSection(&g_progress.lock);
  g_progress.done = g_progress.failed = false;
  g_progress.error = 0;
  g_progress.states.clear();
  LeaveCriticalSection(&g_progress.lock);
}

void WINAPI DialCallback(UINT, RASCONNSTATE state, DWORD error) {
  EnterCriticalSection(&g_progress.lock);
  if (error) {
    g_progress.failed = true;
    g_progress.error = error;
  }
  if (unsigned(state) & kRasStateDone) g_progress.done = true;
  g_progress.states.push_back(unsigned(state));
  LeaveCriticalSection(&g_progress.lock);
  SetEvent(g_progress.news);
}

void SendProgress(PortObject* port, const std::string& text) {
  if (!text.empty()) SendMessageA(port->client, WM_USER, kNoticeDunProgress, LPARAM(text.c_str()));
}

// Sends what the callback reported; true once the dial is done or failed.
bool TakeProgress(PortObject* port, const char* phone) {
  EnterCriticalSection(&g_progress.lock);
  std::vector<unsigned> states;
  states.swap(g_progress.states);
  bool over = g_progress.done || g_progress.failed;
  LeaveCriticalSection(&g_progress.lock);
  for (unsigned state : states) {
    unsigned id = DunProgressText(state);
    if (!id) continue;
    std::string text = Text(id);
    if (id == 600) {
      char formatted[600];
      FormatBounded(formatted, sizeof formatted, text.c_str(), phone);
      text = formatted;
    }
    SendProgress(port, text);
  }
  return over;
}

void SetFailure(PortObject* port, DWORD rasError) {
  port->error = kErrDunFailed;
  port->dunLastError = rasError + 4096;
  std::string text;
  if (unsigned id = DunErrorText(rasError)) {
    text = Text(id);
  } else {
    char system[256] = {};
    if (g_ras.errorString(UINT(rasError), system, sizeof system) != 0)
      FormatBounded(system, sizeof system, "%lu", (unsigned long)rasError);
    text = "Dial-Up Networking failed: " + std::string(system);
  }
  ZrtMemFree(reinterpret_cast<void**>(&port->pendingErrorText));
  port->pendingErrorText = StrDup(text.c_str());
}

bool Active(HRASCONN connection) {
  RasConnStatusRecord status = {};
  status.dwSize = sizeof status;
  return connection && g_ras.connectStatus(connection, &status) == 0;
}

// The first connection the system lists as active, whoever dialled it.
HRASCONN FirstActive() {
  std::vector<RasConnRecord> connections(8);
  for (int tries = 0; tries < 2; ++tries) {
    connections[0].dwSize = sizeof connections[0];
    DWORD bytes = DWORD(connections.size() * sizeof connections[0]), count = 0;
    DWORD result = g_ras.enumConnections(connections.data(), &bytes, &count);
    if (result == 0) return count ? static_cast<HRASCONN>(connections[0].hrasconn) : nullptr;
    if (result != 603 || bytes <= connections.size() * sizeof connections[0]) return nullptr;
    connections.resize(bytes / sizeof connections[0] + 1);
  }
  return nullptr;
}

// Hangs up and waits until the system reports the connection gone.
void HangUpAndWait(HRASCONN connection) {
  g_ras.hangUp(connection);
  uint32_t deadline = DeadlineIn(kHangUpSeconds * 10);
  while (Active(connection) && !TimeoutPassed(deadline)) WaitYield();
}

bool ReadEntry(const char* entry, RASENTRYA* properties) {
  memset(properties, 0, sizeof *properties);
  properties->dwSize = sizeof *properties;
  DWORD size = sizeof *properties;
  return g_ras.getProperties(nullptr, entry, properties, &size, nullptr, nullptr) == 0;
}

bool WriteEntryPhone(const char* entry, const char* phone) {
  RASENTRYA properties;
  if (!ReadEntry(entry, &properties)) return false;
  CopyBounded(properties.szLocalPhoneNumber, sizeof properties.szLocalPhoneNumber, phone);
  return g_ras.setProperties(nullptr, entry, &properties, sizeof properties, nullptr, 0) == 0;
}

const char kServiceAreaCode[] = "555";
const char kServiceNumber[] = "5550100";

bool Given(const char* text) { return text && *text; }

// An entry's properties: the first device the system lists (the first modem
// for `modemOnly`) unless a device is named, the service's number and script
// unless others are given.
bool WriteNewEntry(const char* entry, DWORD countryId, const char* areaCode, const char* phone, const char* device,
                   const char* script, bool useAreaCode, bool modemOnly) {
  RASENTRYA properties = {};
  properties.dwSize = sizeof properties;
  properties.dwfOptions = useAreaCode ? 281 : 280;
  properties.dwCountryID = 1;
  properties.dwCountryCode = 1;
  if (countryId) {
    alignas(8) uint8_t buffer[512] = {};
    auto* country = reinterpret_cast<RASCTRYINFO*>(buffer);
    country->dwSize = sizeof *country;
    country->dwCountryID = countryId;
    DWORD size = sizeof buffer;
    properties.dwCountryID = countryId;
    if (g_ras.countryInfo(country, &size) == 0) properties.dwCountryCode = country->dwCountryCode;
  }
  CopyBounded(properties.szAreaCode, sizeof properties.szAreaCode, Given(areaCode) ? areaCode : kServiceAreaCode);
  CopyBounded(properties.szLocalPhoneNumber, sizeof properties.szLocalPhoneNumber,
              Given(phone) ? phone : kServiceNumber);
  properties.dwFramingProtocol = 4;
  RASDEVINFOA devices[8] = {};
  devices[0].dwSize = sizeof devices[0];
  DWORD bytes = sizeof devices, count = 0;
  if (Given(device)) {
    CopyBounded(properties.szDeviceType, sizeof properties.szDeviceType, "modem");
    CopyBounded(properties.szDeviceName, sizeof properties.szDeviceName, device);
  } else if (g_ras.enumDevices(devices, &bytes, &count) == 0) {
    for (DWORD i = 0; i < count && i < sizeof devices / sizeof devices[0]; ++i) {
      if (modemOnly && !SameText1252(devices[i].szDeviceType, "modem")) continue;
      CopyBounded(properties.szDeviceType, sizeof properties.szDeviceType, devices[i].szDeviceType);
      CopyBounded(properties.szDeviceName, sizeof properties.szDeviceName, devices[i].szDeviceName);
      break;
    }
  }
  char path[MAX_PATH];
  if (Given(script)) {
    CopyBounded(path, sizeof path, script);
  } else {
    ToolboxServiceDir(path, sizeof path);
    AddBackslash(path);
    CopyBounded(path + strlen(path), sizeof path - strlen(path), "support\\smmzrt.scr");
  }
  CopyBounded(properties.szScript, sizeof properties.szScript, path);
  return g_ras.setProperties(nullptr, entry, &properties, sizeof properties, nullptr, 0) == 0;
}

bool CreateDefaultEntry(const char* entry) { return WriteNewEntry(entry, 0, "", "", "", "", true, true); }

bool WriteDialParams(const char* entry, const char* user, const char* password) {
  RasDialParamsRecord params = {};
  params.dwSize = sizeof params;
  CopyBounded(params.szEntryName, sizeof params.szEntryName, entry);
  CopyBounded(params.szUserName, sizeof params.szUserName, user ? user : "");
  CopyBounded(params.szPassword, sizeof params.szPassword, password ? password : "");
  return g_ras.setDialParams(nullptr, &params, FALSE) == 0;
}

// Reads the entry's dial parameters; offers to create a missing entry.
DWORD ReadDialParams(PortObject* port, const char* entry, RasDialParamsRecord* params) {
  memset(params, 0, sizeof *params);
  params->dwSize = sizeof *params;
  CopyBounded(params->szEntryName, sizeof params->szEntryName, entry);
  BOOL password = FALSE;
  DWORD result = g_ras.getDialParams(nullptr, params, &password);
  if (result != kRasErrorNoEntry) return result;
  char question[600];
  FormatBounded(question, sizeof question, Text(595).c_str(), entry);
  if (g_dunHooks.messageBox(port->client, question, Text(597).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return result;
  if (!CreateDefaultEntry(entry)) return result;
  g_ras.editEntry(port->client, nullptr, entry);
  return g_ras.getDialParams(nullptr, params, &password);
}

void MinimiseConnectedWindow(PortObject* port, const char* entry) {
  ClientDelay(port->client, 2);
  char title[400];
  FormatBounded(title, sizeof title, Text(598).c_str(), entry);
  HWND window = FindWindowA("#32770", title);
  if (window) ShowWindow(window, SW_MINIMIZE);
}

struct Users {
  std::vector<std::string> programs;
  unsigned ownWinsockCount = 0;  // this process's usage count of the winsock module
};

// A 16-bit winsock program, which the process list cannot show, as the
// linkwatch library sees it.
void AddSixteenBitUser(Users& users) {
  typedef BOOL(WINAPI * InUseFn)();
  if (HMODULE linkwatch = LoadLibraryA("LNKWCH32.DLL")) {
    auto inUse = reinterpret_cast<InUseFn>(reinterpret_cast<void*>(GetProcAddress(linkwatch, "SIOWinsock16InUse")));
    if (inUse && inUse()) users.programs.push_back(Text(603));
    FreeLibrary(linkwatch);
  }
}

// Programs other than this one that hold the winsock library, and how often
// this one holds it.
Users WinsockUsers() {
  Users users;
  DWORD self = GetCurrentProcessId();
  // Looked up when needed: older systems' kernels lack the process list.
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  typedef HANDLE(WINAPI * SnapshotFn)(DWORD, DWORD);
  typedef BOOL(WINAPI * ProcessFn)(HANDLE, LPPROCESSENTRY32);
  typedef BOOL(WINAPI * ModuleFn)(HANDLE, LPMODULEENTRY32);
  SnapshotFn snapshot = nullptr;
  ProcessFn processFirst = nullptr, processNext = nullptr;
  ModuleFn moduleFirst = nullptr, moduleNext = nullptr;
  bool listed = Take(snapshot, kernel, "CreateToolhelp32Snapshot") & Take(processFirst, kernel, "Process32First") &
                Take(processNext, kernel, "Process32Next") & Take(moduleFirst, kernel, "Module32First") &
                Take(moduleNext, kernel, "Module32Next");
  HANDLE processes = listed ? snapshot(TH32CS_SNAPPROCESS, 0) : INVALID_HANDLE_VALUE;
  if (processes != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32 process = {};
    process.dwSize = sizeof process;
    for (BOOL more = processFirst(processes, &process); more; more = processNext(processes, &process)) {
      bool own = process.th32ProcessID == self;
      if (!own && !DunProcessCounts(process.szExeFile)) continue;
      HANDLE modules = snapshot(TH32CS_SNAPMODULE, process.th32ProcessID);
      if (modules == INVALID_HANDLE_VALUE) continue;
      MODULEENTRY32 module = {};
      module.dwSize = sizeof module;
      for (BOOL next = moduleFirst(modules, &module); next; next = moduleNext(modules, &module)) {
        if (DunIsWinsockModule(module.szModule)) {
          if (own)
            users.ownWinsockCount = module.ProccntUsage;
          else
            users.programs.push_back(process.szExeFile);
          break;
        }
      }
      CloseHandle(modules);
    }
    CloseHandle(processes);
  }
  AddSixteenBitUser(users);
  return users;
}

std::string ForceSetting() {
  char path[MAX_PATH] = {};
  GetPrivateProfileStringA("JX3", "DVN", "", path, sizeof path, "dranet.ini");
  if (!*path) return "";
  char value[40] = {};
  GetPrivateProfileStringA("External Applications", "ForceDisconnect", "NORMAL", value, sizeof value, path);
  return value;
}

// The connection stays for the other programs: linkwatch hangs it up later.
// The count tells linkwatch how much winsock use is this process's own idle
// hold rather than a user's.
void KeepForLinkwatch(unsigned ownWinsockCount) {
  char number[20];
  FormatBounded(number, sizeof number, "%lu", (unsigned long)GetCurrentProcessId());
  ToolboxIniWrite("LinkwatchInfo", "ProcessID", number, "dranet.ini");
  FormatBounded(number, sizeof number, "%u", ownWinsockCount);
  ToolboxIniWrite("LinkwatchInfo", "IdleWinsockCount", number, "dranet.ini");
  g_dunHooks.startProgram("linkwatch.exe");
}
}  // namespace

void DunNoteAutodialMonitor(HWND monitor) { g_monitor = monitor; }

const DunHooks kDefaultDunHooks = {DefaultMessageBox, DefaultStartProgram};
// A seam for the whole process, replaced by tests.
DunHooks g_dunHooks = kDefaultDunHooks;

int DunHasConnection() {
  if (!Bound()) return 0;
  RasConnRecord connections[8] = {};
  connections[0].dwSize = sizeof connections[0];
  DWORD bytes = sizeof connections, count = 0;
  DWORD result = g_ras.enumConnections(connections, &bytes, &count);
  return (result == 0 || result == 603) && count > 0;
}

int DunDial(PortObject* port, const char* entry) {
  if (!port || !entry || !*entry || !Bound()) return 0;
  if (DunHasConnection()) return 1;
  RasDialParamsRecord params;
  DWORD result = ReadDialParams(port, entry, &params);
  if (result) {
    SetFailure(port, result);
    return 0;
  }
  RASENTRYA properties;
  char ownPhone[sizeof properties.szLocalPhoneNumber] = {};
  if (ReadEntry(entry, &properties)) CopyBounded(ownPhone, sizeof ownPhone, properties.szLocalPhoneNumber);
  const PortSettings& settings = port->settings;
  bool numberForCall = settings.dialTapiThroughDun && settings.tapiNumber[0];
  if (numberForCall) WriteEntryPhone(entry, settings.tapiNumber);

  int connected = 0;
  int attempts = 1 + port->dunRedialCount;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    ProgressReset();
    HRASCONN connection = nullptr;
    result = g_ras.dial(nullptr, nullptr, &params, 0, reinterpret_cast<LPVOID>(DialCallback), &connection);
    if (result) {
      SetFailure(port, result);
      break;
    }
    port->dunConnection = reinterpret_cast<uintptr_t>(connection);
    bool stopped = false, over = false;
    uint32_t deadline = DeadlineIn(kDialSeconds * 10);
    while (!(over = TakeProgress(port, ownPhone)) && !TimeoutPassed(deadline)) {
      if (PortPollClient(port)) {
        stopped = true;
        break;
      }
      WaitIdle(g_progress.news);
    }
    EnterCriticalSection(&g_progress.lock);
    bool done = g_progress.done && !g_progress.failed;
    DWORD error = g_progress.failed ? g_progress.error : 678;
    LeaveCriticalSection(&g_progress.lock);
    if (over && done) {
      g_dialled = connection;
      port->dunConnected = 1;
      MinimiseConnectedWindow(port, entry);
      connected = 1;
      break;
    }
    HangUpAndWait(connection);
    port->dunConnection = 0;
    if (stopped) {
      // The winsock open reads this error: a stopped dial is no failure to
      // try the next settings with.
      DialerAbortSet();
      port->error = kErrUserAbort;
      break;
    }
    SetFailure(port, error);
    if (!DunDialsAgain(error, false, attempts - attempt)) break;
    port->error = 0;
    ZrtMemFree(reinterpret_cast<void**>(&port->pendingErrorText));
    SendProgress(port, Text(613));
    ClientDelay(port->client, kRetrySeconds);
  }
  // The entry keeps its own number whatever became of the dial.
  if (numberForCall) WriteEntryPhone(entry, ownPhone);
  return connected;
}

int ZRTAPI DunHangUp(PortObject* port) {
  if (!Bound()) return 0;
  HRASCONN connection = port && port->dunConnection ? reinterpret_cast<HRASCONN>(port->dunConnection) : FirstActive();
  if (!connection) return 0;
  HangUpAndWait(connection);
  if (connection == g_dialled) g_dialled = nullptr;
  if (port) {
    port->dunConnection = 0;
    port->dunConnected = 0;
  }
  return 1;
}

void ZRTAPI DunDisconnect() {
  if (!Bound()) return;
  Users users = WinsockUsers();
  DunDisconnectFacts facts;
  HRASCONN active = FirstActive();
  facts.connectionUp = active != nullptr;
  facts.autodialMonitor = g_monitor != nullptr;
  facts.otherUsers = int(users.programs.size());
  facts.force = DunForceSetting(ForceSetting().c_str());
  DunDisconnectAction action = DunPlanDisconnect(facts);
  if (action == DunDisconnectAction::Ask) {
    std::string text = DunDeferredText(Text(604), users.programs, Text(611));
    int answer = g_dunHooks.messageBox(nullptr, text.c_str(), Text(605).c_str(), MB_YESNO | MB_ICONQUESTION);
    action = DunAfterAnswer(answer == IDYES);
  }
  if (action == DunDisconnectAction::HangUp) {
    HangUpAndWait(active);
    if (active == g_dialled) g_dialled = nullptr;
  } else if (action == DunDisconnectAction::Keep) {
    KeepForLinkwatch(users.ownWinsockCount);
  } else if (action == DunDisconnectAction::DisconnectMonitor || action == DunDisconnectAction::ReleaseMonitor) {
    if (action == DunDisconnectAction::DisconnectMonitor) PostMessageA(g_monitor, 1127, 0, 0);
    WinsockStopAutodialTimer();
    g_monitor = nullptr;
  }
}

char* ZRTAPI DunEntryNames() {
  if (!Bound()) return nullptr;
  DWORD bytes = 0, count = 0;
  RASENTRYNAMEA probe = {};
  probe.dwSize = sizeof probe;
  bytes = sizeof probe;
  DWORD result = g_ras.enumEntries(nullptr, nullptr, &probe, &bytes, &count);
  if ((result != 0 && result != 603) || count == 0) return nullptr;
  std::vector<RASENTRYNAMEA> names(count);
  names[0].dwSize = sizeof names[0];
  bytes = DWORD(names.size() * sizeof names[0]);
  if (g_ras.enumEntries(nullptr, nullptr, names.data(), &bytes, &count) != 0 || count == 0) return nullptr;
  size_t total = 1;
  for (DWORD i = 0; i < count; ++i) total += strlen(names[i].szEntryName) + 1;
  auto* list = static_cast<char*>(ZrtMemAlloc(uint32_t(total)));
  if (!list) return nullptr;
  char* at = list;
  for (DWORD i = 0; i < count; ++i) {
    size_t length = strlen(names[i].szEntryName) + 1;
    memcpy(at, names[i].szEntryName, length);
    at += length;
  }
  *at = 0;
  return list;
}

int ZRTAPI DunSetDialParams(const char* entry, const char* user, const char* password, const char* phone) {
  if (!Given(entry) || !Bound()) return 0;
  if (!WriteDialParams(entry, user, password)) return 0;
  if (Given(phone) && !WriteEntryPhone(entry, phone)) return 0;
  return 1;
}

int ZRTAPI DunCreateEntry(const char* entry, const char* user, const char* password, uint32_t countryId,
                          const char* areaCode, const char* phone, const char* device, const char* script,
                          int useAreaCode) {
  if (!Given(entry) || !Bound()) return 0;
  DWORD valid = g_ras.validateName(nullptr, entry);
  if (valid != 0 && valid != ERROR_ALREADY_EXISTS) return 0;
  if (!WriteNewEntry(entry, countryId, areaCode, phone, device, script, useAreaCode != 0, false)) return 0;
  if ((Given(user) || Given(password)) && !WriteDialParams(entry, user, password)) return 0;
  return 1;
}

int ZRTAPI DunDialEntry(PortObject* port, const char* entry, const char* user, const char* password) {
  if (!port || !Given(entry) || !Bound()) return 0;
  RasDialParamsRecord own = {};
  own.dwSize = sizeof own;
  CopyBounded(own.szEntryName, sizeof own.szEntryName, entry);
  BOOL hasPassword = FALSE;
  DWORD result = g_ras.getDialParams(nullptr, &own, &hasPassword);
  if (result) {
    SetFailure(port, result);
    return 0;
  }
  // The given account is for this call only.
  WriteDialParams(entry, user, password);
  int connected = DunDial(port, entry);
  g_ras.setDialParams(nullptr, &own, !hasPassword);
  return connected;
}

char* ZRTAPI DunEntryPhone(const char* entry) {
  if (!entry || !*entry || !Bound()) return nullptr;
  RASENTRYA properties;
  if (!ReadEntry(entry, &properties)) return nullptr;
  return StrDup(properties.szLocalPhoneNumber);
}
