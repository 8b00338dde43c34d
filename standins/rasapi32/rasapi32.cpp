// A dial-up library for tests. What it knows comes from the environment:
//   RAS_STANDIN_BOOK     phonebook file, lines "entry|phone|device|user|password";
//                        entries created or changed are written back
//   RAS_STANDIN_LOG      every call is appended here, one line each
//   RAS_STANDIN_DIALS    outcome of each dial in turn, comma separated: 0
//                        connects, a number fails with that error; past the
//                        list a dial connects; a new list starts counting anew;
//                        "hold" rings on until the dial is hung up
//   RAS_STANDIN_ACTIVE   "1": a connection is up as if autodial had dialled it
//   RAS_STANDIN_ISDN     "1": an ISDN adapter is listed before the modem
// Dials call back from a thread of their own with states 2, 19, 14, then done.
// Built with RAS_STANDIN_OLD it lacks the seven property functions, as an old
// system's library did; built with RAS_STANDIN_HELPER it is the helper
// library that had them, under their plain names.
#include <windows.h>
#include <ras.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/ras_records.h"
#include "standins/shared/standin_log.h"

namespace {
// Environment variable naming the file that StandinLog appends to, so each logged call lands there
// as one line.
constexpr char kLog[] = "RAS_STANDIN_LOG";
constexpr DWORD ERROR_BUFFER_TOO_SMALL = 603;
constexpr DWORD ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623;
// Records of any other size are refused, as the first release refused them.
constexpr DWORD kRasInvalidSize = 632;

// One phonebook line split into its five fields in file order; a line with fewer fields leaves the
// rest empty.
struct Entry {
  std::string name, phone, device, user, password;
};

// The library's phone book and its one connection, shared by every caller in
// the process and its dialing thread.
CRITICAL_SECTION g_lock;
// The book as last read. Every lookup rereads the file first, so edits made to the file between
// calls are seen, and each change is written straight back.
std::vector<Entry> g_book;
int g_dials;  // dials since the list of outcomes was set
// The RAS_STANDIN_DIALS value that g_dials counts against; when the variable changes, RasDialA
// resets the count to zero.
std::string g_dialsList;
// Makes each dial's handle distinct: the first dial gets 0x4001, the next 0x4002.
int g_handles;
// Handle of the latest dial, or null once it is hung up; a held dial's thread polls it to learn
// when to stop.
HRASCONN g_connection;
std::string g_connectionEntry;
// The previous dial thread; RasDialA waits for it to finish before starting the next.
HANDLE g_thread;

// Scoped holder of g_lock. It relies on DllMain having initialised the section when the process
// attached.
struct Lock {
  Lock() { EnterCriticalSection(&g_lock); }
  ~Lock() { LeaveCriticalSection(&g_lock); }
};

// Replaces g_book with the file's contents; if the variable is unset or the file cannot be opened,
// the book is left empty.
void ReadBook() {
  g_book.clear();
  std::string path = StandinEnv("RAS_STANDIN_BOOK");
  FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "rb");
  if (!file) return;
  char text[1024];
  while (fgets(text, sizeof text, file)) {
    // Cuts the line at its first CR or LF so the last field carries no line ending.
    text[strcspn(text, "\r\n")] = 0;
    // Starts with one empty field and opens a new one at each '|', so "a||c" gives "a", "", "c".
    std::vector<std::string> fields(1);
    for (const char* p = text; *p; ++p) {
      if (*p == '|')
        fields.emplace_back();
      else
        fields.back() += *p;
    }
    // Lines with no name, blank lines included, are skipped.
    if (fields[0].empty()) continue;
    // Pads short lines to five fields and drops any beyond the fifth, so "Work|555" gets an empty
    // device, user and password.
    fields.resize(5);
    g_book.push_back(Entry{fields[0], fields[1], fields[2], fields[3], fields[4]});
  }
  fclose(file);
}

// Rewrites the whole file from g_book in the same '|' layout ReadBook parses; with no variable
// set, nothing is stored.
void WriteBook() {
  std::string path = StandinEnv("RAS_STANDIN_BOOK");
  FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "wb");
  if (!file) return;
  for (const Entry& e : g_book)
    fprintf(file, "%s|%s|%s|%s|%s\n", e.name.c_str(), e.phone.c_str(), e.device.c_str(), e.user.c_str(),
            e.password.c_str());
  fclose(file);
}

// Rereads the book and matches names ignoring case. The pointer is into g_book, so it holds only
// until the next ReadBook or push_back; every caller here holds the lock meanwhile.
Entry* FindEntry(const char* name) {
  ReadBook();
  for (Entry& e : g_book)
    if (name && _stricmp(e.name.c_str(), name) == 0) return &e;
  return nullptr;
}

// snprintf truncates the text to fit and terminates it whenever size is above zero.
void Copy(char* destination, size_t size, const std::string& text) { snprintf(destination, size, "%s", text.c_str()); }

// DialThread checks for this value before its failure check, so a held dial never reports
// RASCS_Disconnected.
constexpr DWORD kHold = 0xFFFFFFFF;  // the dial never completes

// The outcome of the dial numbered `dial` (from 1).
DWORD Outcome(int dial) {
  // Walks the comma-separated items in turn. With "0,678,hold", dial 1 gets 0, dial 2 gets 678,
  // dial 3 gets kHold, and dial 4 runs past the end and gets 0; a non-numeric item reads as 0
  // through strtoul.
  std::string list = StandinEnv("RAS_STANDIN_DIALS");
  int at = 1;
  // The empty test gives 0 for every dial when no list is set.
  for (size_t start = 0; start <= list.size() && !list.empty(); ++at) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (at == dial) return item == "hold" ? kHold : DWORD(strtoul(item.c_str(), nullptr, 10));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return 0;
}

// Handed to DialThread, which deletes it on each of its exits.
struct Dial {
  RASDIALFUNC callback;
  DWORD error;
  HRASCONN connection;
};

// True while the dial's handle is still current. RasHangUpA clearing it, or a newer RasDialA
// replacing it, ends a held dial's wait.
bool StillDialling(HRASCONN connection) {
  Lock lock;
  return g_connection == connection;
}

// Reports each state through the caller's callback, 20 ms apart, from this thread. Both a held
// dial and a failed dial stop right after RASCS_ConnectDevice.
DWORD WINAPI DialThread(void* parameter) {
  auto* dial = static_cast<Dial*>(parameter);
  const RASCONNSTATE states[] = {RASCS_ConnectDevice, RASCS_StartAuthentication, RASCS_Authenticated};
  for (RASCONNSTATE state : states) {
    Sleep(20);
    dial->callback(WM_RASDIALEVENT, state, 0);
    if (dial->error == kHold) {
      // Nobody answers: no more news until the caller hangs up.
      while (StillDialling(dial->connection)) Sleep(50);
      delete dial;
      return 0;
    }
    // This check comes after the hold check because kHold is nonzero too.
    if (dial->error && state == RASCS_ConnectDevice) {
      dial->callback(WM_RASDIALEVENT, RASCS_Disconnected, dial->error);
      delete dial;
      return 0;
    }
  }
  {
    Lock lock;
    // An entry name cleared by a hang-up during the dial becomes "?", and RasEnumConnectionsA then
    // leaves that connection out.
    g_connectionEntry = g_connectionEntry.empty() ? "?" : g_connectionEntry;
  }
  // Reached only after all three states were reported without hold or failure.
  dial->callback(WM_RASDIALEVENT, RASCS_Connected, 0);
  delete dial;
  return 0;
}

// A window titled "Connected to <entry>" as the system shows after a dial.
DWORD WINAPI ConnectedWindow(void* parameter) {
  // Takes ownership of the title string allocated in RasDialA and frees it once the window exists.
  std::string* title = static_cast<std::string*>(parameter);
  // "#32770" is the system's dialog window class; the loop below runs until the window is gone or
  // the queue ends.
  HWND window = CreateWindowA("#32770", title->c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
  delete title;
  MSG message;
  while (window && IsWindow(window) && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
}  // namespace

#if defined(RAS_STANDIN_HELPER)
// The helper's names are the plain ones, which the header maps to its "A" names.
#undef RasGetEntryProperties
#undef RasSetEntryProperties
#undef RasGetCountryInfo
#undef RasRenameEntry
#undef RasValidateEntryName
#undef RasEnumDevices
#undef RasDeleteEntry
#define RAS_EXPORT
// Helper build: the seven property functions are exported under their plain names, and the rest
// are not exported.
#define PROPERTY_EXPORT __declspec(dllexport)
#define PROPERTY(name) name
#elif defined(RAS_STANDIN_OLD)
// Old build: the property functions are compiled under their "A" names but not exported.
#define RAS_EXPORT __declspec(dllexport)
#define PROPERTY_EXPORT
#define PROPERTY(name) name##A
#else
#define RAS_EXPORT __declspec(dllexport)
#define PROPERTY_EXPORT __declspec(dllexport)
#define PROPERTY(name) name##A
#endif

extern "C" {
// Follows the two-call size pattern: if bytes is too small, it is set to the needed size and the
// count is set too. For example, three entries need 3 * sizeof(RASENTRYNAMEA).
RAS_EXPORT DWORD WINAPI RasEnumEntriesA(LPCSTR, LPCSTR, LPRASENTRYNAMEA names, LPDWORD bytes, LPDWORD count) {
  StandinLog(kLog, "RasEnumEntriesA");
  Lock lock;
  ReadBook();
  if (!bytes || !count) return ERROR_INVALID_PARAMETER;
  DWORD needed = DWORD(g_book.size() * sizeof(RASENTRYNAMEA));
  *count = DWORD(g_book.size());
  if (*bytes < needed) {
    *bytes = needed;
    return ERROR_BUFFER_TOO_SMALL;
  }
  for (size_t i = 0; i < g_book.size(); ++i) {
    names[i].dwSize = sizeof(RASENTRYNAMEA);
    Copy(names[i].szEntryName, sizeof names[i].szEntryName, g_book[i].name);
  }
  *bytes = needed;
  return 0;
}

RAS_EXPORT DWORD WINAPI RasGetEntryDialParamsA(LPCSTR, LPRASDIALPARAMSA given, LPBOOL password) {
  auto* params = reinterpret_cast<RasDialParamsRecord*>(given);
  // The size is checked before logging and locking, so a wrong-sized record is refused with no log
  // line.
  if (params && params->dwSize != sizeof *params) return kRasInvalidSize;
  StandinLog(kLog, "RasGetEntryDialParamsA %s", params ? params->szEntryName : "");
  Lock lock;
  Entry* e = params ? FindEntry(params->szEntryName) : nullptr;
  if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  // The phone number always comes back empty here; the stored number is given out only by the
  // properties call.
  Copy(params->szPhoneNumber, sizeof params->szPhoneNumber, "");
  Copy(params->szUserName, sizeof params->szUserName, e->user);
  Copy(params->szPassword, sizeof params->szPassword, e->password);
  // The password counts as saved whenever the book holds a nonempty one.
  if (password) *password = !e->password.empty();
  return 0;
}

RAS_EXPORT DWORD WINAPI RasSetEntryDialParamsA(LPCSTR, LPRASDIALPARAMSA given, BOOL) {
  auto* params = reinterpret_cast<RasDialParamsRecord*>(given);
  if (params && params->dwSize != sizeof *params) return kRasInvalidSize;
  StandinLog(kLog, "RasSetEntryDialParamsA %s %s", params ? params->szEntryName : "", params ? params->szUserName : "");
  Lock lock;
  Entry* e = params ? FindEntry(params->szEntryName) : nullptr;
  if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  // The third argument is ignored, so user and password are stored either way.
  e->user = params->szUserName;
  e->password = params->szPassword;
  WriteBook();
  return 0;
}

PROPERTY_EXPORT DWORD WINAPI PROPERTY(RasGetEntryProperties)(LPCSTR, LPCSTR name, LPRASENTRYA entry, LPDWORD bytes,
                                                             LPBYTE, LPDWORD) {
  StandinLog(kLog, "RasGetEntryPropertiesA %s", name ? name : "");
  Lock lock;
  if (!bytes) return ERROR_INVALID_PARAMETER;
  // An empty name asks for the default entry's size. A null name falls through to FindEntry, which
  // matches nothing.
  if (name && !*name) {  // the default entry's size
    *bytes = sizeof(RASENTRYA);
    return entry && *bytes >= sizeof(RASENTRYA) ? 0 : ERROR_BUFFER_TOO_SMALL;
  }
  Entry* e = FindEntry(name);
  if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  if (!entry || *bytes < sizeof(RASENTRYA)) {
    *bytes = sizeof(RASENTRYA);
    return ERROR_BUFFER_TOO_SMALL;
  }
  // Only the phone, the device and the fixed type "modem" are filled; every other field is zero.
  memset(entry, 0, sizeof *entry);
  entry->dwSize = sizeof *entry;
  Copy(entry->szLocalPhoneNumber, sizeof entry->szLocalPhoneNumber, e->phone);
  Copy(entry->szDeviceName, sizeof entry->szDeviceName, e->device);
  Copy(entry->szDeviceType, sizeof entry->szDeviceType, "modem");
  return 0;
}

PROPERTY_EXPORT DWORD WINAPI PROPERTY(RasSetEntryProperties)(LPCSTR, LPCSTR name, LPRASENTRYA entry, DWORD, LPBYTE,
                                                             DWORD) {
  StandinLog(kLog, "RasSetEntryPropertiesA %s %s", name ? name : "", entry ? entry->szLocalPhoneNumber : "");
  Lock lock;
  if (!name || !*name || !entry) return ERROR_INVALID_PARAMETER;
  Entry* e = FindEntry(name);
  // A missing entry is created; an existing one keeps its user and password, and only its phone
  // and device change.
  if (!e) {
    g_book.push_back(Entry{name, "", "", "", ""});
    e = &g_book.back();
  }
  e->phone = entry->szLocalPhoneNumber;
  e->device = entry->szDeviceName;
  WriteBook();
  return 0;
}

// Only logs; the book is untouched.
RAS_EXPORT DWORD WINAPI RasCreatePhonebookEntryA(HWND, LPCSTR) {
  StandinLog(kLog, "RasCreatePhonebookEntryA");
  return 0;
}

// The user "edits" the entry: the test's book may already hold what the
// user would type; nothing changes here.
RAS_EXPORT DWORD WINAPI RasEditPhonebookEntryA(HWND, LPCSTR, LPCSTR name) {
  StandinLog(kLog, "RasEditPhonebookEntryA %s", name ? name : "");
  Lock lock;
  return FindEntry(name) ? 0 : ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
}

RAS_EXPORT DWORD WINAPI RasDialA(LPRASDIALEXTENSIONS, LPCSTR, LPRASDIALPARAMSA given, DWORD type, LPVOID notifier,
                                 LPHRASCONN connection) {
  auto* params = reinterpret_cast<RasDialParamsRecord*>(given);
  // Only notifier type 0 with a callback is accepted. The call returns at once, and progress
  // arrives later from DialThread.
  if (!params || !connection || type != 0 || !notifier) return ERROR_INVALID_PARAMETER;
  if (params->dwSize != sizeof *params) return kRasInvalidSize;
  DWORD error;
  std::string phone;
  {
    Lock lock;
    Entry* e = FindEntry(params->szEntryName);
    if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    phone = e->phone;
    // The variable is read on each dial, so a test can set a new list mid-process and have
    // counting restart at dial 1.
    if (StandinEnv("RAS_STANDIN_DIALS") != g_dialsList) {
      g_dialsList = StandinEnv("RAS_STANDIN_DIALS");
      g_dials = 0;
    }
    error = Outcome(++g_dials);
    // The new handle replaces any previous dial's, which ends a held dial still waiting.
    g_connection = reinterpret_cast<HRASCONN>(uintptr_t(0x4000 + ++g_handles));
    // The entry name kept here is what RasEnumConnectionsA lists and RasHangUpA logs.
    g_connectionEntry = params->szEntryName;
  }
  StandinLog(kLog, "RasDialA %s %s %s", params->szEntryName, phone.c_str(), params->szUserName);
  *connection = g_connection;
  auto* dial = new Dial{reinterpret_cast<RASDIALFUNC>(notifier), error, *connection};
  // The handle was already replaced above, so a previous held dial's thread ends its wait and this
  // join returns.
  if (g_thread) {
    WaitForSingleObject(g_thread, INFINITE);
    CloseHandle(g_thread);
  }
  g_thread = CreateThread(nullptr, 0, DialThread, dial, 0, nullptr);
  // A successful dial also opens a "Connected to <entry>" window on its own thread; that thread's
  // handle is closed at once and the thread runs on.
  if (error == 0) {
    auto* title = new std::string("Connected to " + std::string(params->szEntryName));
    HANDLE window = CreateThread(nullptr, 0, ConnectedWindow, title, 0, nullptr);
    if (window) CloseHandle(window);
  }
  return 0;
}

RAS_EXPORT DWORD WINAPI RasHangUpA(HRASCONN connection) {
  StandinLog(kLog, "RasHangUpA %s", connection == g_connection ? g_connectionEntry.c_str() : "(other)");
  Lock lock;
  // Only the current dial or the RAS_STANDIN_ACTIVE connection is affected; any other handle still
  // returns success.
  if (connection == g_connection) {
    g_connection = nullptr;
    g_connectionEntry.clear();
  } else if (StandinEnv("RAS_STANDIN_ACTIVE") == "1" && connection == reinterpret_cast<HRASCONN>(uintptr_t(0x4999))) {
    SetEnvironmentVariableA("RAS_STANDIN_ACTIVE", "hung up");
  }
  return 0;
}

RAS_EXPORT DWORD WINAPI RasGetConnectStatusA(HRASCONN connection, LPRASCONNSTATUSA given) {
  auto* status = reinterpret_cast<RasConnStatusRecord*>(given);
  Lock lock;
  if (!status) return ERROR_INVALID_PARAMETER;
  if (status->dwSize != sizeof *status) return kRasInvalidSize;
  // A dial counts as up as soon as RasDialA has returned its handle, before DialThread reports it
  // connected.
  bool up = (connection && connection == g_connection) ||
            (StandinEnv("RAS_STANDIN_ACTIVE") == "1" && connection == reinterpret_cast<HRASCONN>(uintptr_t(0x4999)));
  if (!up) return ERROR_INVALID_HANDLE;
  status->rasconnstate = kRasConnectedState;
  status->dwError = 0;
  return 0;
}

RAS_EXPORT DWORD WINAPI RasEnumConnectionsA(LPRASCONNA given, LPDWORD bytes, LPDWORD count) {
  auto* connections = reinterpret_cast<RasConnRecord*>(given);
  Lock lock;
  if (!bytes || !count) return ERROR_INVALID_PARAMETER;
  // Only the first record's dwSize is checked, as the caller's record size for the whole array.
  if (connections && connections[0].dwSize != sizeof *connections) return kRasInvalidSize;
  std::vector<std::pair<HRASCONN, std::string>> up;
  // The RAS_STANDIN_ACTIVE connection, when set, is listed first, under "Elsewhere".
  if (StandinEnv("RAS_STANDIN_ACTIVE") == "1")
    up.emplace_back(reinterpret_cast<HRASCONN>(uintptr_t(0x4999)), "Elsewhere");
  if (g_connection && g_connectionEntry != "?") up.emplace_back(g_connection, g_connectionEntry);
  DWORD needed = DWORD(up.size() * sizeof(RasConnRecord));
  *count = DWORD(up.size());
  if (*bytes < needed) {
    *bytes = needed;
    return ERROR_BUFFER_TOO_SMALL;
  }
  for (size_t i = 0; i < up.size(); ++i) {
    connections[i].dwSize = sizeof(RasConnRecord);
    connections[i].hrasconn = up[i].first;
    Copy(connections[i].szEntryName, sizeof connections[i].szEntryName, up[i].second);
  }
  *bytes = needed;
  return 0;
}

// The text is built from the number alone, so any code gets a message.
RAS_EXPORT DWORD WINAPI RasGetErrorStringA(UINT error, LPSTR text, DWORD size) {
  if (!text || !size) return ERROR_INVALID_PARAMETER;
  snprintf(text, size, "error %u of the stand-in", error);
  return 0;
}

// Fills one record with country code 1 and no next ID; bytes is left unchanged.
PROPERTY_EXPORT DWORD WINAPI PROPERTY(RasGetCountryInfo)(LPRASCTRYINFO info, LPDWORD bytes) {
  if (!info || !bytes) return ERROR_INVALID_PARAMETER;
  info->dwCountryCode = 1;
  info->dwNextCountryID = 0;
  return 0;
}

PROPERTY_EXPORT DWORD WINAPI PROPERTY(RasRenameEntry)(LPCSTR, LPCSTR from, LPCSTR to) {
  StandinLog(kLog, "RasRenameEntryA %s %s", from ? from : "", to ? to : "");
  Lock lock;
  Entry* e = FindEntry(from);
  // The new name is not checked against existing entries.
  if (!e || !to) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  e->name = to;
  WriteBook();
  return 0;
}

PROPERTY_EXPORT DWORD WINAPI PROPERTY(RasValidateEntryName)(LPCSTR, LPCSTR name) {
  Lock lock;
  // Empty names, and names holding '|' (which would split the book's line) or a slash or
  // backslash, are invalid; an existing name, compared ignoring case, gives ERROR_ALREADY_EXISTS.
  if (!name || !*name || strpbrk(name, "|\\/")) return ERROR_INVALID_NAME;
  return FindEntry(name) ? ERROR_ALREADY_EXISTS : 0;
}

// Two-call size pattern like RasEnumEntriesA; the ISDN adapter, when enabled, precedes the modem,
// which is always last.
PROPERTY_EXPORT DWORD WINAPI PROPERTY(RasEnumDevices)(LPRASDEVINFOA devices, LPDWORD bytes, LPDWORD count) {
  if (!bytes || !count) return ERROR_INVALID_PARAMETER;
  bool isdn = StandinEnv("RAS_STANDIN_ISDN") == "1";
  *count = isdn ? 2 : 1;
  if (!devices || *bytes < *count * sizeof(RASDEVINFOA)) {
    *bytes = *count * sizeof(RASDEVINFOA);
    return ERROR_BUFFER_TOO_SMALL;
  }
  LPRASDEVINFOA modem = devices;
  if (isdn) {
    devices[0].dwSize = sizeof(RASDEVINFOA);
    Copy(devices[0].szDeviceType, sizeof devices[0].szDeviceType, "isdn");
    Copy(devices[0].szDeviceName, sizeof devices[0].szDeviceName, "ISDN adapter");
    modem = devices + 1;
  }
  modem->dwSize = sizeof(RASDEVINFOA);
  Copy(modem->szDeviceType, sizeof modem->szDeviceType, "modem");
  Copy(modem->szDeviceName, sizeof modem->szDeviceName, "Office modem");
  return 0;
}

// Removes only the first case-insensitive match, then rewrites the file.
PROPERTY_EXPORT DWORD WINAPI PROPERTY(RasDeleteEntry)(LPCSTR, LPCSTR name) {
  StandinLog(kLog, "RasDeleteEntryA %s", name ? name : "");
  Lock lock;
  ReadBook();
  for (size_t i = 0; i < g_book.size(); ++i)
    if (name && _stricmp(g_book[i].name.c_str(), name) == 0) {
      g_book.erase(g_book.begin() + long(i));
      WriteBook();
      return 0;
    }
  return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
}
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  // The lock must exist before any export takes it, so it is initialised on process attach;
  // nothing here deletes it.
  if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&g_lock);
  return TRUE;
}
