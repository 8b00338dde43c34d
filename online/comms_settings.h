// The communication settings of the two dial-up conferencing services: the
// account section "[Service <svc>]" and the numbered connection sessions
// "[Comms <svc> <n>]" of the program's INI file as IniKey tables, their
// defaults, the stored forms the dialog reads and writes, and the rules of
// the dialog's buttons. Portable.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini.h"

constexpr int kCommsFirstSession = 1;
constexpr int kCommsLastSession = 19;
// The most characters a password field takes so that its scrambled form fits.
constexpr int kCommsPasswordLimit = kIniStringValue - 2;
constexpr int kCommsAckLimit = 20;

extern const char kCommsBaudRates[];  // the Baud Rate list, comma separated
extern const char kCommsPacketSizes[];
extern const char kCommsNetworks[];  // Dravenet's network list

struct CommsServiceSettings {
  using Text = char[kIniStringValue];
  Text name, pass, groupNames, mailName, personalAddress, workPath, forumFile, scriptDirectory, connectScript,
      disconnectScript, downloadDirectory;
  uint32_t skipDuplicates, fetchmail, capture, threadMicrosoftMail, threadBySubject, deleteMail, threadMailBySubject,
      setOptions, localHmn;
};

struct CommsSessionSettings {
  using Text = char[kIniStringValue];
  Text description, port, phone, parity, dial, ack, toneDial, pulseDial, connect, hangup, init, modem, directory,
      rasEntry, rasUsername, rasPassword, network, scriptname;
  uint32_t speed, bits, stop, dlDelay, retries, rasDial, rasUseExisting, flowControl, qvxPacketSize, qvxTimeout,
      sevenBit, blockWrite, oldZmodem;
};

// True for "dvn", the service whose pages and tables differ from Quorl's.
bool IsDravenetService(std::string_view service);

// The three tables of each section, in the order they are read; each ends
// with the "" row. Saving writes table 0 and then table 1 for Dravenet or
// table 2 for Quorl (CommsTablesToSave).
constexpr int kCommsTableRows = 24;  // room for the longest table and its end
void CommsServiceTable(CommsServiceSettings* s, int which, IniKey* out);
void CommsSessionTable(CommsSessionSettings* s, int which, IniKey* out);
std::vector<int> CommsTablesToSave(bool dravenet);

// What is put in place before reading; dataDir ends in a separator.
// telephony: the platform has the telephony modem interface.
void CommsServiceDefaults(CommsServiceSettings* s, const char* dataDir, std::string_view service);
void CommsSessionDefaults(CommsSessionSettings* s, const char* dataDir, std::string_view service, int session,
                          bool telephony);
// After reading: passwords made plain, the download directory given its
// trailing separator, an old numeric Port turned into its name.
void CommsServiceAfterRead(CommsServiceSettings* s);
void CommsSessionAfterRead(CommsSessionSettings* s);
// Before writing: passwords scrambled (one that scrambles to the bare marker
// is stored empty) and the download directory without its trailing
// separator. CommsServiceAfterRead/CommsSessionAfterRead undo it.
void CommsServiceForWriting(CommsServiceSettings* s);
void CommsSessionForWriting(CommsSessionSettings* s);
// "1".."4" are "COM1".."COM4", "5" "WINSOCK"; anything else is kept.
std::string CommsPortName(std::string_view stored);

// The Connect by list, and the service's host for WINSOCK.
std::string CommsPortList(bool telephony);
const char* CommsDefaultHost(std::string_view service);
const char* CommsDefaultPhone(std::string_view service);
// True when the download directory is created on saving (not a drive root,
// which is 1 to 4 characters).
bool CommsCreatesDownloadDirectory(std::string_view withoutSeparator);

// "[Comms <svc> <n>]".
std::string CommsSessionSection(std::string_view service, int session);
// The first session from 1 to 19 with a description (free: without one), 0
// when there is none. hasDescription tells whether a session's section holds
// the key.
int FindSession(bool wantFree, const std::function<bool(int session)>& hasDescription);

// The buttons of the Comms page. New takes a session number below 20, so it
// is offered while fewer than 19 sessions are listed.
struct CommsButtons {
  bool newSession, deleteSession, dialUp, modem, baudAndDial;
};
CommsButtons CommsButtonsFor(int listedSessions, std::string_view port);

// A modem's section of modems.ini: values through lookup (false when the key
// is not there), over the defaults; "Hangup", "Tone" and "Pulse" are stored
// without their "AT".
struct CommsModemStrings {
  std::string init, hangup, ack, tone, pulse;
  int flowControl = -1;  // -1 when the section names none
};
CommsModemStrings CommsModemFrom(bool dravenet, const std::function<bool(const char* key, std::string* value)>& lookup);

// A comma-separated list's items, empty ones kept out.
std::vector<std::string> SplitCommaList(std::string_view list);
