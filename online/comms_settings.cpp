/*
 * Holds the defaults and the INI layout of communications settings per service and per session,
 * together with the small rules the settings dialogs apply. Each table function fills an IniKey
 * array whose rows point straight into a settings struct, so reading or writing through the table
 * reads or fills that struct's fields. The Defaults functions zero a struct and fill it. After
 * reading, the AfterRead functions unscramble passwords and normalise the download directory and
 * the port; before writing, the ForWriting functions scramble in place. A service matched by
 * IsDravenetService differs in several defaults and in which second table is saved.
 */
#include "online/comms_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/password_scramble.h"

// Comma-separated choice lists, in the form SplitCommaList takes apart.
const char kCommsBaudRates[] = "1200,2400,4800,9600,14400,19200,28800,38400,57600,115200";
const char kCommsPacketSizes[] = "512,1024,2048,4096";
const char kCommsNetworks[] = "Dravenet,Internet,Dravenet Direct,Public Data Network,X.25 Gateway";

namespace {

template <size_t N>
void Put(char (&dest)[N], std::string_view text) {
  // The result is always NUL-terminated, and longer text is cut to N - 1 bytes. text need not end
  // in NUL, since its size is passed.
  std::snprintf(dest, N, "%.*s", static_cast<int>(text.size()), text.data());
}

template <size_t N>
void Scramble(char (&field)[N]) {
  // The scrambled form goes to a buffer of the field's own size; on failure the field keeps its
  // plain text.
  char out[N];
  if (!ScrambleIniPassword(field, out, sizeof out)) return;
  // An empty password scrambles to the bare marker, which is stored empty.
  if (std::strcmp(out, "$") == 0) out[0] = 0;
  std::memcpy(field, out, sizeof out);
}
template <size_t N>
void Unscramble(char (&field)[N]) {
  char out[N];
  // When unscrambling fails, the field keeps its stored text unchanged.
  if (UnscrambleIniPassword(field, out, sizeof out)) std::memcpy(field, out, sizeof out);
}

template <size_t N>
void DropTrailingSeparator(char (&field)[N]) {
  // Removes at most one trailing backslash or slash; an empty field stays empty.
  const size_t length = std::strlen(field);
  if (length && (field[length - 1] == '\\' || field[length - 1] == '/')) field[length - 1] = 0;
}
template <size_t N>
void AddTrailingSeparator(char (&field)[N]) {
  const size_t length = std::strlen(field);
  // Adds a backslash only to a non-empty field that lacks a trailing separator and has room for it
  // and the NUL. A full field is left as it is.
  if (length && field[length - 1] != '\\' && field[length - 1] != '/' && length + 1 < N) {
    field[length] = '\\';
    field[length + 1] = 0;
  }
}

// Keeps at most kCommsTableRows - 1 rows and always ends with a row whose name is empty. For
// example, the eleven rows of service table 0 fill out[0] to out[10], and out[11] ends the list.
void Copy(const std::vector<IniKey>& rows, IniKey* out) {
  size_t i = 0;
  for (; i < rows.size() && i + 1 < static_cast<size_t>(kCommsTableRows); ++i) out[i] = rows[i];
  out[i] = {"", nullptr, 0, 0};
}

}  // namespace

bool IsDravenetService(std::string_view service) {
  // Matches exactly three bytes against "dvn", folding each byte with 0x20, so "DVN" and "Dvn"
  // match too.
  if (service.size() != 3) return false;
  const char want[] = "dvn";
  for (size_t i = 0; i < 3; ++i)
    if ((service[i] | 0x20) != want[i]) return false;
  return true;
}

void CommsServiceTable(CommsServiceSettings* s, int which, IniKey* out) {
  // which 0 and 1 pick the two larger tables, and any other value gives the one-row table.
  switch (which) {
    case 0:
      // Each row stores a field's address, so the table refers to s and is filled through it.
      Copy({{"Name", s->name, INI_STRING, 0},
            {"Pass", s->pass, INI_STRING, 0},
            {"Group Names", s->groupNames, INI_STRING, 0},
            {"Skip Duplicates", &s->skipDuplicates, INI_FLAG, 0},
            {"Thread Mail By Subject", &s->threadMailBySubject, INI_FLAG, 0},
            {"Thread Microsoft Mail", &s->threadMicrosoftMail, INI_FLAG, 0},
            {"Work Path", s->workPath, INI_STRING, 0},
            {"Fetchmail", &s->fetchmail, INI_FLAG, 0},
            {"Delete Mail", &s->deleteMail, INI_FLAG, 0},
            {"Capture", &s->capture, INI_FLAG, 0},
            {"Download Directory", s->downloadDirectory, INI_STRING, 0}},
           out);
      return;
    case 1:
      Copy({{"Mail Name", s->mailName, INI_STRING, 0},
            {"Personal Address", s->personalAddress, INI_STRING, 0},
            {"Forum File", s->forumFile, INI_STRING, 0},
            {"Set Options", &s->setOptions, INI_FLAG, 0},
            {"Script Directory", s->scriptDirectory, INI_STRING, 0},
            {"Connect Script", s->connectScript, INI_STRING, 0},
            {"Disconnect Script", s->disconnectScript, INI_STRING, 0},
            {"Local HMN", &s->localHmn, INI_FLAG, 0}},
           out);
      return;
    default: Copy({{"Thread By Subject", &s->threadBySubject, INI_FLAG, 0}}, out); return;
  }
}

void CommsSessionTable(CommsSessionSettings* s, int which, IniKey* out) {
  // As with the service tables, rows point into s; 0 and 1 pick the first two tables, and any
  // other value the three-row one.
  switch (which) {
    case 0:
      Copy({{"Description", s->description, INI_STRING, 0},
            {"Port", s->port, INI_STRING, 0},
            {"Phone", s->phone, INI_STRING, 0},
            {"Speed", &s->speed, INI_UNSIGNED, 0},
            {"Bits", &s->bits, INI_UNSIGNED, 0},
            {"Stop", &s->stop, INI_UNSIGNED, 0},
            {"Parity", s->parity, INI_STRING, 0},
            {"Dial", s->dial, INI_STRING, 0},
            {"Ack", s->ack, INI_STRING, 0},
            {"Tone Dial", s->toneDial, INI_STRING, 0},
            {"Pulse Dial", s->pulseDial, INI_STRING, 0},
            {"Connect", s->connect, INI_STRING, 0},
            {"Hangup", s->hangup, INI_STRING, 0},
            {"Init", s->init, INI_STRING, 0},
            {"DlDelay", &s->dlDelay, INI_UNSIGNED, 0},
            {"Retries", &s->retries, INI_UNSIGNED, 0},
            {"Modem", s->modem, INI_STRING, 0},
            {"Directory", s->directory, INI_STRING, 0},
            {"Ras Dial", &s->rasDial, INI_FLAG, 0},
            {"Ras Use Existing", &s->rasUseExisting, INI_FLAG, 0},
            {"Ras Entry", s->rasEntry, INI_STRING, 0},
            {"Ras Username", s->rasUsername, INI_STRING, 0},
            {"Ras Password", s->rasPassword, INI_STRING, 0}},
           out);
      return;
    case 1:
      Copy({{"Network", s->network, INI_STRING, 0},
            {"Flow Control", &s->flowControl, INI_UNSIGNED, 0},
            {"QVX Packet Size", &s->qvxPacketSize, INI_UNSIGNED, 0},
            {"QVX Timeout", &s->qvxTimeout, INI_UNSIGNED, 0},
            {"7 Bit", &s->sevenBit, INI_FLAG, 0}},
           out);
      return;
    default:
      Copy({{"Block Write", &s->blockWrite, INI_FLAG, 0},
            {"Old Zmodem", &s->oldZmodem, INI_FLAG, 0},
            {"Scriptname", s->scriptname, INI_STRING, 0}},
           out);
      return;
  }
}

// Table 0 is always saved. The second is table 1 for Dravenet and table 2 otherwise, so each
// service saves only one of the two.
std::vector<int> CommsTablesToSave(bool dravenet) { return {0, dravenet ? 1 : 2}; }

void CommsServiceDefaults(CommsServiceSettings* s, const char* dataDir, std::string_view service) {
  // Zeroing first leaves every field not set below empty or 0, including name, pass and
  // groupNames.
  std::memset(s, 0, sizeof *s);
  const std::string data = dataDir ? dataDir : "";
  const std::string svc(service);
  const bool dravenet = IsDravenetService(service);
  s->skipDuplicates = s->fetchmail = s->capture = s->threadMicrosoftMail = s->threadBySubject = 1;
  // Only these two flags depend on the service: set for Dravenet, clear for every other service.
  s->deleteMail = s->threadMailBySubject = dravenet ? 1 : 0;
  // Paths are appended to dataDir with no separator in between, so dataDir "D:\\q\\" gives
  // "D:\\q\\temp\\".
  Put(s->workPath, data + "temp\\");
  // The forum file sits in a folder named after the service, so service "dvn" gives
  // "<data>dvn\\confs.sel".
  Put(s->forumFile, data + svc + "\\confs.sel");
  Put(s->scriptDirectory, data + "scripts");
  Put(s->connectScript, data + "scripts\\connect.scr");
  Put(s->disconnectScript, data + "scripts\\disconct.scr");
  Put(s->downloadDirectory, data + "download\\");
}

void CommsSessionDefaults(CommsSessionSettings* s, const char* dataDir, std::string_view service, int session,
                          bool telephony) {
  std::memset(s, 0, sizeof *s);
  const bool dravenet = IsDravenetService(service);
  // Session 1 gets a service-specific name, and any other number gets "Session Number N".
  if (session == 1) {
    Put(s->description, dravenet ? "DVN Connection" : "Quorl Connection");
  } else {
    std::snprintf(s->description, sizeof s->description, "Session Number %u", static_cast<unsigned>(session));
  }
  // TELEPHONY applies only when the service is Dravenet and telephony is true; every other case
  // starts on COM1.
  Put(s->port, dravenet && telephony ? "TELEPHONY" : "COM1");
  Put(s->phone, CommsDefaultPhone(service));
  s->speed = dravenet ? 19200 : 38400;
  s->bits = 8;
  s->stop = 1;
  Put(s->parity, "N");
  Put(s->dial, "Tone");
  Put(s->ack, "OK");
  Put(s->toneDial, "ATDT");
  Put(s->pulseDial, "ATDP");
  Put(s->connect, "CONNECT");
  Put(s->hangup, "ATH0");
  Put(s->init, dravenet ? "ATS0=0 Q0 V1 &C1&D2" : "AT&F");
  s->dlDelay = 60;
  s->retries = 3;
  // The session directory is the service's folder under dataDir, ending in a backslash.
  Put(s->directory, std::string(dataDir ? dataDir : "") + std::string(service) + "\\");
  Put(s->network, "Dravenet");
  s->flowControl = 2;
  s->qvxPacketSize = 1024;
  s->qvxTimeout = 60;
  Put(s->scriptname, "quorl.scr");
}

void CommsServiceAfterRead(CommsServiceSettings* s) {
  // Runs after the table read: the stored password is unscrambled in place, and the download
  // directory regains the trailing backslash that writing drops.
  Unscramble(s->pass);
  AddTrailingSeparator(s->downloadDirectory);
}

void CommsSessionAfterRead(CommsSessionSettings* s) {
  Unscramble(s->rasPassword);
  // Stored port codes "1" to "5" become names, so "3" becomes "COM3"; a name already stored passes
  // through unchanged.
  Put(s->port, CommsPortName(s->port));
}

// Changes s in place, so afterwards pass holds the scrambled text and the download directory lacks
// its trailing separator.
void CommsServiceForWriting(CommsServiceSettings* s) {
  Scramble(s->pass);
  DropTrailingSeparator(s->downloadDirectory);
}

void CommsSessionForWriting(CommsSessionSettings* s) { Scramble(s->rasPassword); }

std::string CommsPortName(std::string_view stored) {
  // Only the single characters "1" to "4" map to COM ports, and "5" to WINSOCK; values such as
  // "COM2" or "6" are returned unchanged.
  if (stored.size() == 1 && stored[0] >= '1' && stored[0] <= '4') return "COM" + std::string(stored);
  if (stored == "5") return "WINSOCK";
  return std::string(stored);
}

std::string CommsPortList(bool telephony) {
  // TELEPHONY is offered only when telephony is true.
  return telephony ? "COM1,COM2,COM3,COM4,WINSOCK,TELEPHONY" : "COM1,COM2,COM3,COM4,WINSOCK";
}

const char* CommsDefaultHost(std::string_view service) {
  return IsDravenetService(service) ? "qvx.dravenet.example" : "quorl.example.net";
}

const char* CommsDefaultPhone(std::string_view service) { return IsDravenetService(service) ? "555-0140" : "555-0170"; }

bool CommsCreatesDownloadDirectory(std::string_view withoutSeparator) { return withoutSeparator.size() > 4; }

std::string CommsSessionSection(std::string_view service, int session) {
  // For example, service "dvn" and session 2 give the section "Comms dvn 2".
  return "Comms " + std::string(service) + " " + std::to_string(session);
}

int FindSession(bool wantFree, const std::function<bool(int session)>& hasDescription) {
  // With wantFree, returns the first session from kCommsFirstSession to kCommsLastSession that has
  // no description; without it, the first that has one. Returns 0 when none qualifies.
  for (int session = kCommsFirstSession; session <= kCommsLastSession; ++session)
    if (hasDescription(session) != wantFree) return session;
  return 0;
}

CommsButtons CommsButtonsFor(int listedSessions, std::string_view port) {
  // A COM port is exactly "COM1" to "COM4", so "COM5" or "com1" enable neither the modem button
  // nor the baud and dial buttons.
  const bool com = port.size() == 4 && port.substr(0, 3) == "COM" && port[3] >= '1' && port[3] <= '4';
  const bool winsock = port == "WINSOCK";
  CommsButtons b{};
  // New is offered while fewer than kCommsLastSession sessions are listed, and Delete only while
  // more than one is, so the last listed session cannot be deleted.
  b.newSession = listedSessions < kCommsLastSession;
  b.deleteSession = listedSessions > 1;
  b.dialUp = winsock;
  b.modem = com || port == "TELEPHONY";
  b.baudAndDial = com;
  return b;
}

CommsModemStrings CommsModemFrom(bool dravenet,
                                 const std::function<bool(const char* key, std::string* value)>& lookup) {
  // Starts from the same modem strings as CommsSessionDefaults, and each key the lookup finds
  // replaces one of them.
  CommsModemStrings m{dravenet ? "ATS0=0 Q0 V1 &C1&D2" : "AT&F", "ATH0", "OK", "ATDT", "ATDP"};
  std::string value;
  if (lookup("Init", &value)) {
    // Quote characters are removed from the Init value wherever they occur, so "\"AT&F\"" becomes
    // AT&F.
    m.init.clear();
    for (char c : value)
      if (c != '"') m.init += c;
  }
  // Hangup, Tone and Pulse values get "AT" in front, so "DT" becomes "ATDT"; Ack is taken as it
  // is.
  if (lookup("Hangup", &value)) m.hangup = "AT" + value;
  if (lookup("Ack", &value)) m.ack = value;
  if (lookup("Tone", &value)) m.tone = "AT" + value;
  if (lookup("Pulse", &value)) m.pulse = "AT" + value;
  // atoi gives 0 for a value that does not start with a number.
  if (lookup("Flow Control", &value)) m.flowControl = std::atoi(value.c_str());
  return m;
}

std::vector<std::string> SplitCommaList(std::string_view list) {
  std::vector<std::string> items;
  size_t start = 0;
  // The condition start <= size lets the text after the last comma be read. Empty items are
  // dropped, so "a,,b," gives a and b, and an empty list gives none.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) items.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return items;
}
