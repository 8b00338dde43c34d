// The dial-up networking binding (loaded when first used, so the program runs
// where dial-up networking is missing) and the dial sharing of a run.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/ini.h"
#include "core/password_scramble.h"
#include "core/ras_records.h"
#include "core/profile_write.h"
#include "core/text1252.h"
#include "online/connect.h"
#include "online/dial_share.h"

namespace {

// One dial-up line is shared by the whole process.
DialShareState g_dialShare;

// Reads one key of fenwold.ini, giving an empty string when the key is missing; a value longer
// than 4095 characters is cut short.
std::string IniValue(const char* section, const char* key) {
  char ini[MAX_PATH], value[4096] = "";
  IniFilePath("fenwold.ini", ini, sizeof ini);
  GetPrivateProfileStringA(section, key, "", value, sizeof value, ini);
  return value;
}

// Service "net" reads section "Service net", and any other service reads "Comms <service> 1", for
// example "Comms quorl 1". It always returns true, with rasDial 0 when the key is missing, because
// atoi of "" is 0.
bool ServiceDialSettings(const char* service, DialSettings* out) {
  char section[64];
  if (SameText1252(service, "net"))
    snprintf(section, sizeof section, "Service %s", service);
  else
    snprintf(section, sizeof section, "Comms %s 1", service);
  out->rasDial = atoi(IniValue(section, "Ras Dial").c_str());
  out->entry = IniValue(section, "Ras Entry");
  out->user = IniValue(section, "Ras Username");
  return true;
}

}  // namespace

// The dial-up library is loaded once for the process.
CRasApi g_rasApi;

// Once module is set, a later call returns 1 at once. A load failure returns 0 and leaves module
// unset, so the next call tries again. GetEntryDialParams is not among the exports the result
// depends on.
int CRasApi::Load() {
  if (module) return 1;
  HMODULE loaded = LoadLibraryA("RASAPI32.DLL");
  if (reinterpret_cast<uintptr_t>(loaded) < 32) return 0;
  module = loaded;
  auto get = [&](const char* name) { return GetProcAddress(module, name); };
  // The typed exports go through void*: FARPROC stands for any export.
  auto typed = [&](const char* name) { return reinterpret_cast<void*>(get(name)); };
  dial = get("RasDialA");
  hangUp = get("RasHangUpA");
  getConnectStatus = reinterpret_cast<StatusProc>(typed("RasGetConnectStatusA"));
  getErrorString = get("RasGetErrorStringA");
  enumConnections = reinterpret_cast<EnumConnectionsProc>(typed("RasEnumConnectionsA"));
  enumEntries = reinterpret_cast<EnumEntriesProc>(typed("RasEnumEntriesA"));
  getEntryDialParams = reinterpret_cast<DialParamsProc>(typed("RasGetEntryDialParamsA"));
  return dial && hangUp && getConnectStatus && getErrorString && enumConnections && enumEntries ? 1 : 0;
}

// Assigning a default object clears the module and every export, so the wrappers fall back to
// their defaults afterwards.
void CRasApi::Release() {
  if (module) FreeLibrary(module);
  *this = CRasApi();
}

// Each wrapper returns the export's result, or a fallback when the export is missing. For
// EnumConnections that fallback is 0 with count untouched, which callers read as no connections.
DWORD CRasApi::GetConnectStatus(void* connection, void* status) {
  return getConnectStatus ? getConnectStatus(connection, status) : 0;
}
DWORD CRasApi::EnumConnections(void* buffer, DWORD* size, DWORD* count) {
  return enumConnections ? enumConnections(buffer, size, count) : 0;
}
DWORD CRasApi::EnumEntries(const char* reserved, const char* phonebook, void* buffer, DWORD* size, DWORD* count) {
  return enumEntries ? enumEntries(reserved, phonebook, buffer, size, count) : 0;
}
DWORD CRasApi::GetEntryDialParams(const char* phonebook, void* params, BOOL* passwordFound) {
  // A missing export gives 635, a non-zero result that callers treat as failure.
  return getEntryDialParams ? getEntryDialParams(phonebook, params, passwordFound) : 635;
}

int AlreadyConnected() {
  // The result of Load is not checked. Without the library the wrappers leave count at 0, and the
  // answer is 0.
  g_rasApi.Load();
  RasConnRecord connections[kRasConnectionsListed] = {};
  // Only the first record's size is set.
  connections[0].dwSize = sizeof connections[0];
  DWORD size = sizeof connections, count = 0;
  DWORD error = g_rasApi.EnumConnections(connections, &size, &count);
  DebugLogF("AlreadyConnected(): dwErr=0x%lx, dwConnections=%ld\n", static_cast<unsigned long>(error),
            static_cast<long>(count));
  if (error != 0 || count == 0) return 0;
  RasConnStatusRecord status = {};
  status.dwSize = sizeof status;
  // Only the first listed connection is examined.
  if (g_rasApi.GetConnectStatus(connections[0].hrasconn, &status) != 0) return 0;
  // The whole state, not the bit: the state after the connected one has it too.
  return status.rasconnstate == kRasConnectedState ? 1 : 0;
}

void OptimiseDials(char* list) {
  if (!list || !list[0]) {
    g_dialShare.sharingAllowed = false;
    return;
  }
  DebugLogF("OptimiseDials() before AlreadyConnected\n");
  bool connected = AlreadyConnected() != 0;
  DebugLogF("OptimiseDials() after AlreadyConnected\n");
  // Sharing is allowed only when no line was up before this run.
  g_dialShare.sharingAllowed = !connected;
  g_dialShare.lineKept = false;
  std::string ordered = OptimiseDialList(list, connected, ServiceDialSettings);
  // Copies at most the old length of the list.
  StrCopyN(list, ordered.c_str(), strlen(list));  // the same services: never longer
  DebugLogF("OptimiseDials() = '%s'\n", list);
}

void DialShareSuffix(char* out, const char* service, const char* list) {
  // The caller's out buffer must hold the whole suffix, and a null list counts as empty.
  std::string suffix = DialShareSuffixFor(&g_dialShare, service, list ? list : "", ServiceDialSettings);
  strcpy(out, suffix.c_str());
}

void SyncRasDialParams(const char* service, const char* entry) {
  char ini[MAX_PATH], section[64];
  IniFilePath("fenwold.ini", ini, sizeof ini);
  snprintf(section, sizeof section, "Service %s", service);
  WriteProfileKey(section, "Ras Entry", entry, ini);
  // The entry name is always recorded. The user and password are read only when Ras Dial is
  // non-zero.
  if (!GetPrivateProfileIntA(section, "Ras Dial", 0, ini)) return;
  // A local instance, loaded and released here, leaves the process-wide g_rasApi untouched.
  CRasApi own;
  own.Load();
  RasDialParamsRecord params = {};
  params.dwSize = sizeof params;
  StrCopyN(params.szEntryName, entry, sizeof params.szEntryName - 1);
  BOOL passwordFound = FALSE;
  if (own.GetEntryDialParams(nullptr, &params, &passwordFound) == 0) {
    const char* user = params.szUserName;
    const char* password = params.szPassword;
    // An empty user, or a password that is empty or not found, leaves the existing key as it is.
    if (user[0]) WriteProfileKey(section, "Ras Username", user, ini);
    if (passwordFound && password[0]) {
      char scrambled[1024];
      ScrambleIniPassword(password, scrambled, sizeof scrambled);
      WriteProfileKey(section, "Ras Password", scrambled, ini);
    }
  }
  own.Release();
}
