// What the connection session runs on inside the toolbox: the port object,
// dranet.ini in the Windows directory, the client's delay and the platform;
// the stored connections' dial-up phonebook entries; the status window.
#include <string>

#include "commkit/session/conn_session.h"
#include "commkit/session/conn_store.h"
#include "conn_dialogs.h"
#include "port/port.h"
#include "toolbox_ini.h"

namespace {
// Every hook receives the port as an untyped pointer; this cast turns it back into the toolbox's
// port object.
PortObject* P(void* port) { return static_cast<PortObject*>(port); }

void* Create(void* window) { return PortCreate(static_cast<HWND>(window)); }
void Destroy(void* port) {
  if (port) PortDestroy(P(port));
}
void SetWindow(void* port, void* window) {
  if (port) PortSetWindow(P(port), static_cast<HWND>(window), 0);
}
int IsOpen(void* port) { return port && PortIsOpen(P(port)); }
int Open(void* port, const PortSettings* settings) {
  if (!port) return 0;
  // The log name is copied, with an empty string standing in when none is set, so the open call
  // always gets a valid C string.
  std::string log = P(port)->logFileName ? P(port)->logFileName : "";
  return PortOpenWithSettings(P(port), settings, log.c_str());
}
void Close(void* port) {
  if (port) PortClose(P(port));
}
void Break(void* port) {
  if (port) PortBreak(P(port));
}
uint16_t ModemStatus(void* port) { return port ? PortModemStatus(P(port)) : 0; }
int Setup8N1(void* port) {
  if (!port) return 0;
  const PortSettings& s = P(port)->settings;
  // Speed, flow control and carrier detect come from the stored settings. The framing is forced to
  // 8 data bits, no parity and 1 stop bit.
  return PortSetup(P(port), s.speed, 8, "None", 1, s.flowControl, s.carrierDetect);
}
// Only the data bits and a parity index of 0 are checked. Stop bits are not looked at, so a port
// set to 8N2 also reports true.
int Is8N1(void* port) { return port && P(port)->settings.dataBits == 8 && P(port)->settings.parityIndex == 0; }
int Logging(void* port) { return port && PortGetLogState(P(port)) == kLogActive; }
void LogControl(void* port, int mode) {
  if (port) PortLogControl(P(port), mode);
}
void CarrierWatch(void* port, int on) {
  if (port) P(port)->settings.carrierWatch = on;
}
int UsesCarrier(void* port) { return port && P(port)->settings.carrierDetect; }
void ApplySettings(void* port, const PortSettings* settings) {
  // The new settings are copied only while the port is closed. On an open port the call changes
  // nothing and reports nothing.
  if (port && !PortIsOpen(P(port))) P(port)->settings = *settings;
}
const char* Name(void* port) { return port ? P(port)->settings.portName : ""; }
void SetLogFile(void* port, const char* name) {
  if (!port) return;
  // The old name is freed first. A null or empty name therefore only drops the previous log file
  // name.
  ZrtMemFree(reinterpret_cast<void**>(&P(port)->logFileName));
  if (name && *name) P(port)->logFileName = StrDup(name);
}
int ClientOwned(void* port) { return port && P(port)->forwarded; }
void MemoryLogStart(void* port, uint32_t size) {
  if (port) PortLogMemory(P(port), size);
}
void MemoryLogToFile(void* port, const char* name) {
  if (port) PortLogMemoryToFile(P(port), name);
}
void MemoryLogDrop(void* port) {
  if (port) PortLogMemoryFree(P(port));
}
// The seconds are narrowed to 16 bits, so values above 65535 wrap.
void Delay(void* window, int seconds) { ClientDelay(static_cast<HWND>(window), uint16_t(seconds)); }

std::string ToolboxIni() {
  char directory[MAX_PATH] = {};
  // If the call fails, the zero-filled buffer leaves the path empty. It then becomes
  // "\dranet.ini".
  GetWindowsDirectoryA(directory, sizeof directory);
  std::string path = directory;
  // A separator is added only when one is missing: "C:\Windows" gives "C:\Windows\dranet.ini",
  // while a root such as "C:\" is used as it is.
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + "dranet.ini";
}
void IniGet(const char* section, const char* key, const char* fallback, char* buffer, int size) {
  // A null fallback becomes an empty string, so a missing key leaves the buffer empty rather than
  // undefined.
  GetPrivateProfileStringA(section, key, fallback ? fallback : "", buffer, DWORD(size), ToolboxIni().c_str());
}
int IniSet(const char* section, const char* key, const char* value) {
  // Any nonzero result from the write is reported as 1.
  return ToolboxIniWrite(section, key, value, ToolboxIni().c_str()) != 0;
}
void Platform(char out[4]) { PlatformCode(out); }
// The stored connections ask dial-up networking for its first phonebook
// entry and give the installed entry the account's user id and password.
std::string FirstDunEntry() {
  // Only the first C string of the returned names is copied. The buffer is freed after the copy,
  // and a null result yields an empty entry name.
  char* names = DunEntryNames();
  std::string first = names ? names : "";
  ZrtMemFree(reinterpret_cast<void**>(&names));
  return first;
}
void SetDunDialParams(const char* entry, const char* userId, const char* password) {
  DunSetDialParams(entry, userId, password, nullptr);
}
bool EntryPhone(const char* entry, std::string* phone) {
  // A null number means the entry has no phone number; in that case the output string is left
  // untouched.
  char* number = DunEntryPhone(entry);
  if (!number) return false;
  *phone = number;
  ZrtMemFree(reinterpret_cast<void**>(&number));
  return true;
}
// Wakes at once for any message of the thread, the socket events among them,
// so a longer pause costs no latency.
int Index(void* port) { return port ? P(port)->settings.portIndex : -1; }
// Without a port, 0 is reported as the last dial-up error.
uint32_t DialupError(void* port) { return port ? P(port)->dunLastError : 0; }
void ReadSettings(void* port, PortSettings* settings) {
  if (port) *settings = P(port)->settings;
}
void CloseStatus(ConnSession* s) {
  // Passing nullptr to the status call happens only while a status dialog exists, so with no
  // dialog open the call does nothing.
  if (s->statusDialog) ConnStatus(s, nullptr);
}
// No handles are waited on, so only a queued message or the 25 ms timeout ends the wait.
// MWMO_INPUTAVAILABLE also returns for input that is already queued but has been seen before.
void IdleWait() { MsgWaitForMultipleObjectsEx(0, nullptr, 25, QS_ALLINPUT, MWMO_INPUTAVAILABLE); }
}  // namespace

void SessionUseToolbox() {
  // The hooks are filled in by position, so this list must follow the field order of SessionHooks
  // exactly.
  g_sessionHooks = SessionHooks{Create,
                                Destroy,
                                SetWindow,
                                IsOpen,
                                Open,
                                Close,
                                Break,
                                ModemStatus,
                                Setup8N1,
                                Is8N1,
                                Logging,
                                LogControl,
                                CarrierWatch,
                                UsesCarrier,
                                ApplySettings,
                                Name,
                                SetLogFile,
                                ClientOwned,
                                MemoryLogStart,
                                MemoryLogToFile,
                                MemoryLogDrop,
                                Delay,
                                IniGet,
                                IniSet,
                                Platform,
                                ConnLoadStoredConnection,
                                ScriptStdioFiles(),
                                IdleWait,
                                Index,
                                DialupError,
                                CloseStatus,
                                ReadSettings};
  // The file and installed-entry hooks stay at their defaults; only the three dial-up phonebook
  // hooks are replaced with the functions above.
  g_storeHooks = StoreHooks{kDefaultStoreHooks.readFile,
                            kDefaultStoreHooks.replaceFile,
                            kDefaultStoreHooks.installedEntry,
                            FirstDunEntry,
                            SetDunDialParams,
                            EntryPhone};
}
