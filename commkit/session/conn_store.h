// Stored connections: the session INI that names each connection's user,
// network, connector and modem sections, the modem database modem.db and the
// older account file DVN.INI. A load reads into a copy of the settings and
// takes it only when it succeeds; a save or delete changes a copy of the
// whole file and puts it in place only when every change was made, so the
// file is always as before or as after. Portable: files go through
// StoreHooks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/safe_write.h"

#include "commkit/session/conn_session.h"

constexpr uint32_t kConnErrIniFile = 788;
constexpr unsigned kNoticeMadeUpSections = 774;

struct StoreHooks {
  // The whole file. False when it cannot be read; *exists says whether it
  // is there at all.
  bool (*readFile)(const char* path, std::string* bytes, bool* exists);
  // Writes the bytes beside the file, then puts them in its place; false,
  // with the file as it was, when any step fails.
  bool (*replaceFile)(const char* path, const std::string& bytes);
  // The installed dial-up entry named in the registry; "" for none.
  std::string (*installedEntry)();
  // The first dial-up phonebook entry; "" for none.
  std::string (*firstDunEntry)();
  // Gives the installed entry the account's user id and password.
  void (*setDunDialParams)(const char* entry, const char* userId, const char* password);
  // The phone number a dial-up phonebook entry dials itself; false when the
  // entry cannot be read.
  bool (*entryPhone)(const char* entry, std::string* phone);
};
extern StoreHooks g_storeHooks;
// Writes the bytes to "<path>.new" and moves that over the file; the old
// file stays until the move.
bool StoreReplaceFile(const char* path, const std::string& bytes);
// The toolbox's file calls for a safe rewrite (conn_store_files.cpp natively,
// its _win32 twin on Windows): there the temporary file is private to one
// save, and the move waits while another program reads the old file.
extern const SafeWriteHooks kToolboxSafeWriteHooks;
// The installed dial-up entry's name from the registry (value Name under
// HKLM "Software\\Dravenet\\Installed Connectoid", at most 80 bytes); "" on
// failure, and always natively.
std::string StoreInstalledEntry();
// The separator a directory takes before a file name.
char StorePathSeparator();
// Stdio files (replaced with a rename), the registry's installed entry, no
// dial-up phonebook entries yet.
extern const StoreHooks kDefaultStoreHooks;

#pragma pack(push, 1)
// A listed connection; the list is built in reverse key order.
struct ConnListEntry {
  ConnListEntry* next;
  char name[81];
  int32_t tried;
};

// Notice 774: the connection's section names had to be made up. An answer
// of 0 abandons the load.
struct ConnMadeUpQuestion {
  const char* sessionName;
  const char* iniFile;
  const char* connectionName;
  int32_t unused;
  int32_t clientWord;
  int32_t answer;
  ConnSession* session;
};
#pragma pack(pop)

// The flag record of a save: which keys of each part are written.
enum : int { kSaveUser, kSaveNetwork, kSaveModem, kSaveConnector, kSaveOstrel, kSaveWords };

// The modem strings every connection starts from.
void FillModemDefaults(ConnSettings& settings);

// A password typed at the logon prompt is in the session INI while the
// login script runs (a dialler started by the script reads it there); the
// stored one is put back afterwards. False when there is nothing to store.
struct StoredPassword {
  std::string hex;
  bool present = false;
};
bool ConnStoreTypedPassword(ConnSession* s, StoredPassword* previous);
void ConnRestorePassword(ConnSession* s, const StoredPassword& previous);

// The flag record that saves what differs between two copies of the
// settings (the settings dialog's unchanged and edited copies): one bit per
// changed key, none when nothing changed.
void ConnChangedKeys(const ConnSettings& before, const ConnSettings& after, uint32_t flags[kSaveWords]);

// SessionHooks::loadConnection of the toolbox: the named connection of the
// session's own INI file.
int ConnLoadStoredConnection(ConnSession* s, const char* name);

extern "C" {
int BP_CALL ConnLoadSettings(ConnSession* s, const char* iniFile, const char* sessionName, const char* connection,
                             int ostrel, int ask, int32_t clientWord);
int BP_CALL ConnSaveSettings(ConnSession* s, const char* iniFile, const char* connection,
                             const uint32_t flags[kSaveWords], int ostrel);
int BP_CALL ConnSaveAll(ConnSession* s, const char* iniFile, const char* connection, int ostrel);
int BP_CALL ConnDeleteConnection(ConnSession* s, const char* connection, const char* iniFile);
ConnListEntry* BP_CALL ConnListConnections(const char* activeIniFile, const char* iniFile);
void BP_CALL ConnFreeList(ConnListEntry* list);
char* BP_CALL ConnGetActive(const char* iniFile);
int BP_CALL ConnSetActive(const char* name, const char* iniFile);
// The two Ostrel flags of the Ostrel section (Use-OTL-For-Mail, Enabled).
int BP_CALL ConnGetOstrelFlags(const char* iniFile, uint16_t* useForMail, uint16_t* enabled);
int BP_CALL ConnSetOstrelFlags(const char* iniFile, uint16_t useForMail, uint16_t enabled);
// Show-All-Ports of a section.
int BP_CALL ConnGetShowAllPorts(const char* iniFile, const char* section);
int BP_CALL ConnSetShowAllPorts(const char* iniFile, const char* section, int value);
// The first existing place of a file: a path with a directory as given; the
// word of the command text that ends with the name; the environment
// variable's file; ".\"; beside the command's program; its parent
// directory; the fallback directory. A heap copy, or none.
char* BP_CALL ConnFindFile(const char* fileName, const char* command, const char* variable, const char* fallback);
// The Modems key list: names each ended by a zero, then an empty one.
char* BP_CALL ModemList(ConnSession* s, const char* database);
int BP_CALL ModemLoad(ConnSession* s, const char* modem, const char* database);
}
