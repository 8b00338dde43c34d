// Stored connections in the session INI, the modem database and the account
// file.
#include "commkit/session/conn_store.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commkit/session/encodings.h"
#include "core/text1252.h"
#include "core/file_exists.h"
#include "commkit/session/ini_text.h"

namespace {

// Section and key names of the session INI.
constexpr char kConnections[] = "Connections";
// The Active key of this section names the connection in use; ActiveName falls back to the DVN
// Connection key and then the Primary Connection key of Connections when it is empty.
constexpr char kActiveSession[] = "Active Session";
constexpr char kActive[] = "Active";
// These three Connections keys hold a section name as their value. ConnectionNames lists that
// value in their place, and SectionOfKey gives the key itself when the value is empty.
constexpr char kDvnConnection[] = "DVN Connection";
constexpr char kPrimaryConnection[] = "Primary Connection";
constexpr char kOstrelConnection[] = "Ostrel Connection";
constexpr char kOstrelSection[] = "Ostrel";
// The older layout's Ostrel user section, used when the Ostrel connection's section names no User
// of its own.
constexpr char kOlderOstrelUser[] = "User-OTL";
// ConnSetActive refuses any file whose base name matches this, whatever directory it lies in.
constexpr char kAccountFile[] = "DVN.INI";
// Written as Alternate when no alternate connection is set. The older layout also reads an empty
// Alternate as this.
constexpr char kNone[] = "[None]";
// Joined to the session's directory by ModemDatabasePath when the caller names no database.
constexpr char kModemDatabase[] = "modem.db";
constexpr char kModems[] = "Modems";
// The database modem read when the modem section has no SetName, and the one ModemLoad always
// reads first.
constexpr char kDefaultModem[] = "Hayes";
// Host names outside the service's domain are replaced by its gateway.
constexpr char kDefaultGatewayHost[] = "gateway.dravenet.com";
// HostWithinDomain keeps a host equal to this, or one ending in a dot followed by it.
constexpr char kServiceDomain[] = "dravenet.com";
// Taken when Rate is missing or not above zero.
constexpr int kDefaultRate = 9600;
// Taken when FlowControl lies outside 0 to 3.
constexpr int kDefaultFlowControl = 2;
// Taken when WinsockToUse is missing or holds kOlderWinsockToUse.
constexpr int kDefaultWinsockToUse = 2;
constexpr int kOlderWinsockToUse = 668;
// The floor of the stored logon time-out: WriteConnection writes any value up to this as this
// value.
constexpr int kMinimumLogonSeconds = 30;

// The sections a connection names, with the words their made-up names use.
enum Part { kUser, kNetwork, kConnector, kModem, kParts };
// For a connection "Home" with no Modem key, NamesOf makes up "Modem (Home)" from the word at the
// same index.
constexpr const char* kPartKeys[kParts] = {"User", "Network-1", "Connector", "Modem"};
constexpr const char* kPartWords[kParts] = {"User", "Primary Network", "Connector", "Modem"};
// The connection's second modem section. Its name is made up when missing,
// as the others are, but a connection without it is not one whose names had
// to be made up: files saved before the key was written would otherwise ask
// the client about every connection.
constexpr char kModemV2Key[] = "ModemV2";

// ---------------------------------------------------------------- files

bool StdioRead(const char* path, std::string* bytes, bool* exists) {
  *exists = false;
  // exists turns true only once the open succeeds. A missing file gives false with exists false,
  // and an unreadable existing one gives false with exists true; the savers use this to create new
  // files but refuse broken ones.
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  *exists = true;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
  // A read error makes the result false, even though part of the bytes may already be appended.
  bool good = !std::ferror(f);
  std::fclose(f);
  return good;
}

// The default store hook for the first dial-up networking entry: none.
std::string NoEntry() { return {}; }

// The directory part of a path with its separator, "" for none.
std::string DirectoryOf(const std::string& path) {
  // The colon counts as a separator, so "C:name" gives "C:" and "dir\a.ini" gives "dir\".
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
// Default hooks: setting an entry's dial parameters does nothing, and no entry has a phone number.
void NoDialParams(const char*, const char*, const char*) {}
bool NoEntryPhone(const char*, std::string*) { return false; }

// Every file read, file write and dial-up networking query below goes through g_storeHooks, so
// replacing that table redirects all of them.
const StoreHooks& Hooks() { return g_storeHooks; }

// ---------------------------------------------------------------- texts

void CopyCut(char* field, size_t width, const std::string& text) {
  // Copies at most width - 1 bytes and always terminates, so a 25-character text in a 20-byte
  // field keeps its first 19. width must be at least 1.
  size_t n = std::min(text.size(), width - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

// Reads at most width bytes, so a field filled to its last byte without a terminator still gives a
// bounded text.
std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

bool ReadBool(const std::string& text) {
  // Only these four words are true. Anything else, including the empty text and "0", is false.
  return IniSameName(text, "TRUE") || IniSameName(text, "ON") || IniSameName(text, "YES") || IniSameName(text, "1");
}
const char* BoolText(bool on) { return on ? "ON" : "OFF"; }

// A stored number as the C library reads one: blanks, a sign, digits; held
// to a long.
long StoredNumber(const std::string& text) {
  const char* p = text.c_str();
  while (IsSpaceChar(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const uint64_t digits = ReadDigits(p);
  // A value past LONG_MAX is held at LONG_MAX before the sign is applied, so the result never
  // overflows a long.
  const long value = digits > static_cast<uint64_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(digits);
  return negative ? -value : value;
}
std::string NumberText(long value) { return std::to_string(value); }

std::string BaseName(const std::string& path) {
  // Uses the same separators as DirectoryOf: "C:\x\DVN.INI" gives "DVN.INI", and a name without
  // any separator gives itself.
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAccountFile(const char* path) { return IniSameName(BaseName(path), kAccountFile); }


// ---------------------------------------------------------------- the key table

enum class Kind { kText, kFlag, kNumber, kPassword };

// One stored key. part picks its section, offset and width locate its field inside ConnSettings,
// word picks the flags word, bits are the bits in that word that select the key for saving, and
// fallback is read when the key is missing. Rows may share bits (UserID and Password, or the two
// IP numbers) and are then saved together; a row whose bits are 0 is only ever read.
struct KeyRow {
  Part part;
  const char* key;
  Kind kind;
  size_t offset, width;
  int word;
  uint32_t bits;
  const char* fallback;
};

// Each macro expands to two initialisers, the field's offset and its width. PORT_FIELD adds the
// port record's offset inside ConnSettings to the member's offset inside PortSettings.
#define FIELD(member) offsetof(ConnSettings, member), sizeof(ConnSettings::member)
#define PORT_FIELD(member) offsetof(ConnSettings, port) + offsetof(PortSettings, member), sizeof(PortSettings::member)

// Keys with nothing special about them; the rest are read and written by
// hand below.
const KeyRow kKeys[] = {
    {kUser, "Username", Kind::kText, FIELD(userName), kSaveUser, 1u << 0, ""},
    {kUser, "UserID", Kind::kText, FIELD(userId), kSaveUser, 3u << 1, ""},
    {kUser, "Password", Kind::kPassword, FIELD(password), kSaveUser, 3u << 1, ""},
    {kUser, "LogonParams", Kind::kText, FIELD(hostCommand), kSaveUser, 1u << 3, ""},
    {kNetwork, "Phone-1", Kind::kText, FIELD(phone), kSaveNetwork, 1u << 0, ""},
    {kNetwork, "CountryID", Kind::kNumber, FIELD(countryId), kSaveNetwork, 1u << 2, "0"},
    {kNetwork, "LanguageID", Kind::kNumber, FIELD(languageId), kSaveNetwork, 1u << 3, "1"},
    {kNetwork, "Retries", Kind::kNumber, FIELD(retries), kSaveNetwork, 1u << 4, "3"},
    {kNetwork, "DisableSecureLogin", Kind::kFlag, FIELD(disableSecureLogin), kSaveNetwork, 1u << 6, "OFF"},
    {kModem, "Speaker", Kind::kNumber, FIELD(speaker), kSaveModem, 1u << 1 | 1u << 16, "1"},
    {kModem, "UseEC", Kind::kFlag, FIELD(errorCorrection), kSaveModem, 1u << 2, "OFF"},
    {kModem, "UseDC", Kind::kFlag, FIELD(compression), kSaveModem, 1u << 3, "OFF"},
    {kModem, "Ack", Kind::kText, FIELD(modemAck), kSaveModem, 1u << 4, ""},
    {kModem, "Tone", Kind::kText, FIELD(modemTone), kSaveModem, 1u << 6, ""},
    {kModem, "Pulse", Kind::kText, FIELD(modemPulse), kSaveModem, 1u << 7, ""},
    {kModem, "Reset", Kind::kText, FIELD(modemReset), kSaveModem, 1u << 8, ""},
    {kModem, "Success", Kind::kText, FIELD(modemSuccess), kSaveModem, 1u << 10, ""},
    {kModem, "Failure", Kind::kText, FIELD(modemFailure), kSaveModem, 1u << 11, ""},
    {kModem, "Prefix", Kind::kText, FIELD(modemPrefix), kSaveModem, 1u << 12, ""},
    {kModem, "Escape", Kind::kText, FIELD(modemEscape), kSaveModem, 1u << 13, ""},
    {kModem, "Hangup", Kind::kText, FIELD(modemHangup), kSaveModem, 1u << 14, ""},
    {kModem, "Suffix", Kind::kText, FIELD(modemSuffix), kSaveModem, 1u << 15, ""},
    {kModem, "SetName", Kind::kText, FIELD(modemName), kSaveModem, 1u << 17, ""},
    {kModem, "UserID", Kind::kText, FIELD(modemUserId), kSaveModem, 1u << 18, ""},
    {kModem, "Password", Kind::kPassword, FIELD(modemPassword), kSaveModem, 1u << 19, ""},
    {kModem, "ECOn", Kind::kText, FIELD(modemECOn), kSaveModem, 1u << 20, ""},
    {kModem, "DCOn", Kind::kText, FIELD(modemDCOn), kSaveModem, 1u << 21, ""},
    {kModem, "SoftwareFlowCntrl", Kind::kText, FIELD(modemFlow), kSaveModem, 1u << 22, ""},
    {kConnector, "CheckCD", Kind::kFlag, PORT_FIELD(carrierDetect), kSaveConnector, 1u << 6, "OFF"},
    {kConnector, "X121Addr", Kind::kText, PORT_FIELD(x121Address), kSaveConnector, 1u << 7, ""},
    {kConnector, "HostIPAddress", Kind::kText, PORT_FIELD(hostAddress), kSaveConnector, 1u << 9, ""},
    {kConnector, "IPConnectTimeout", Kind::kNumber, PORT_FIELD(connectTimeout), kSaveConnector, 1u << 10, "60"},
    {kConnector, "IPInboundPort", Kind::kNumber, PORT_FIELD(tcpPort), kSaveConnector, 1u << 10, "0"},
    {kConnector, "RNAPhonebookEntry", Kind::kText, PORT_FIELD(dunEntry), kSaveConnector, 1u << 13, ""},
};

// Ostrel fields, in the Ostrel section (or the older Ostrel user section).
const KeyRow kOstrelKeys[] = {
    {kUser, "UserID", Kind::kText, FIELD(ostrelNumber), kSaveOstrel, 1u << 0, ""},
    {kUser, "Password", Kind::kPassword, FIELD(ostrelPassword), kSaveOstrel, 1u << 1, ""},
    {kUser, "MailboxName", Kind::kText, FIELD(ostrelAddress), kSaveOstrel, 1u << 2, ""},
    {kUser, "MailboxPassword", Kind::kPassword, FIELD(ostrelIndividual), kSaveOstrel, 1u << 3, ""},
    {kUser, "UseForMail", Kind::kFlag, FIELD(ostrelForMail), kSaveOstrel, 0, "OFF"},
};

#undef FIELD
#undef PORT_FIELD

// The raw address of the row's field within the settings record.
uint8_t* At(ConnSettings& c, const KeyRow& row) { return reinterpret_cast<uint8_t*>(&c) + row.offset; }

// Widths 1 and 2 read as unsigned, and any other width as a signed 32-bit value. memcpy is used
// because the packed record leaves fields unaligned.
long GetNumber(const uint8_t* p, size_t width) {
  if (width == 1) return *p;
  if (width == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The value is cut to the field's width: 70000 put into a 2-byte field stores 4464.
void PutNumber(uint8_t* p, size_t width, long value) {
  if (width == 1) {
    *p = uint8_t(value);
  } else if (width == 2) {
    uint16_t v = uint16_t(value);
    std::memcpy(p, &v, 2);
  } else {
    int32_t v = int32_t(value);
    std::memcpy(p, &v, 4);
  }
}

// A missing key reads as the row's fallback. A password is decoded from hex into a buffer of
// kPasswordField + 1 bytes and then cut to the field's own width.
void ReadRow(const IniText& ini, const char* section, const KeyRow& row, ConnSettings& c) {
  std::string value = ini.Get(section, row.key, row.fallback);
  uint8_t* p = At(c, row);
  switch (row.kind) {
    case Kind::kText: CopyCut(reinterpret_cast<char*>(p), row.width, value); break;
    case Kind::kFlag: PutNumber(p, row.width, ReadBool(value) ? 1 : 0); break;
    case Kind::kNumber: PutNumber(p, row.width, StoredNumber(value)); break;
    case Kind::kPassword: {
      char plain[kPasswordField + 1];
      PasswordFromHex(value.c_str(), plain);
      CopyCut(reinterpret_cast<char*>(p), row.width, plain);
      break;
    }
  }
}

// Every kind writes its key, even when the field is empty: texts as they are, flags as ON or OFF,
// numbers in decimal and passwords as hex.
void WriteRow(IniText& ini, const char* section, const KeyRow& row, ConnSettings& c) {
  const uint8_t* p = At(c, row);
  switch (row.kind) {
    case Kind::kText: ini.Set(section, row.key, FieldText(reinterpret_cast<const char*>(p), row.width)); break;
    case Kind::kFlag: ini.Set(section, row.key, BoolText(GetNumber(p, row.width) != 0)); break;
    case Kind::kNumber: ini.Set(section, row.key, NumberText(GetNumber(p, row.width))); break;
    case Kind::kPassword: {
      char hex[2 * kPasswordField + 1];
      PasswordToHex(FieldText(reinterpret_cast<const char*>(p), row.width).c_str(), hex);
      ini.Set(section, row.key, hex);
      break;
    }
  }
}

// ---------------------------------------------------------------- the file's layout

// The section a Connections key names: its value, or the key itself.
std::string SectionOfKey(const IniText& ini, const std::string& key) {
  // "Primary Connection=Home" gives "Home"; with an empty value the key itself, "Primary
  // Connection", is the section.
  std::string value = ini.Get(kConnections, key.c_str(), "");
  return value.empty() ? key : value;
}

// The older layout: Connections lists Primary Connection, whose section has
// no DialType.
bool IsOlderLayout(const IniText& ini) {
  // A file without Primary Connection in Connections is never the older layout, whatever its
  // sections hold.
  if (!ini.Find(kConnections, kPrimaryConnection)) return false;
  return !ini.Find(SectionOfKey(ini, kPrimaryConnection).c_str(), "DialType");
}

bool IsSpecialKey(const std::string& key) {
  return IniSameName(key, kDvnConnection) || IniSameName(key, kPrimaryConnection) ||
         IniSameName(key, kOstrelConnection);
}

// The names of the connections, in key order.
std::vector<std::string> ConnectionNames(const IniText& ini) {
  // Ordinary keys are connection names themselves, and their values are not used here. Each
  // special key contributes the section it names.
  std::vector<std::string> names;
  for (const std::string& key : ini.Keys(kConnections))
    names.push_back(IsSpecialKey(key) ? SectionOfKey(ini, key) : key);
  return names;
}

std::string ActiveName(const IniText& ini) {
  std::string active = ini.Get(kActiveSession, kActive, "");
  if (active.empty()) active = ini.Get(kConnections, kDvnConnection, "");
  if (active.empty()) active = ini.Get(kConnections, kPrimaryConnection, "");
  return active;
}

// madeUp is true when any of the four parts had no key. The ModemV2 name is made up too, but it
// never sets madeUp.
struct SectionNames {
  std::string part[kParts];
  std::string modemV2;
  bool madeUp = false;
};

SectionNames NamesOf(const IniText& ini, const std::string& connection) {
  SectionNames names;
  for (int i = 0; i < kParts; ++i) {
    // An empty value counts as missing, the same as an absent key.
    names.part[i] = ini.Get(connection.c_str(), kPartKeys[i], "");
    if (names.part[i].empty()) {
      names.part[i] = std::string(kPartWords[i]) + " (" + connection + ")";
      names.madeUp = true;
    }
  }
  names.modemV2 = ini.Get(connection.c_str(), kModemV2Key, "");
  if (names.modemV2.empty()) names.modemV2 = std::string(kModemV2Key) + " (" + connection + ")";
  return names;
}

// The section named by the Ostrel Connection key of Connections, or that key's own name, supplies
// the User key; without one the older default section is used.
std::string OlderOstrelUserSection(const IniText& ini) {
  std::string connection = ini.Get(kConnections, kOstrelConnection, "");
  if (connection.empty()) connection = kOstrelConnection;
  std::string user = ini.Get(connection.c_str(), "User", "");
  return user.empty() ? kOlderOstrelUser : user;
}

// exists stays false when the file could not be opened, and ini then stays empty, which lets a
// caller start a new file.
struct LoadedFile {
  IniText ini;
  bool exists = false;
};

bool LoadFile(const char* path, LoadedFile* file) {
  std::string bytes;
  // A null or empty path fails before any hook is called, leaving exists false.
  if (!path || !*path) return false;
  if (!Hooks().readFile(path, &bytes, &file->exists)) return false;
  // The bytes are parsed only after a successful read; a failed read leaves the previous ini
  // untouched.
  file->ini = IniText::Parse(bytes);
  return true;
}

// The whole file is serialised and handed to the replaceFile hook in one piece.
bool StoreFile(const char* path, const IniText& ini) { return Hooks().replaceFile(path, ini.Serialise()); }

// ---------------------------------------------------------------- loading

std::string HostWithinDomain(const std::string& host) {
  // An empty or foreign host becomes the gateway host. A name that only ends in the domain's
  // letters, without the dot before them, is replaced too.
  if (host.empty()) return kDefaultGatewayHost;
  bool inside = IniSameName(host, kServiceDomain) || EndsWithNoCase(host, (std::string(".") + kServiceDomain).c_str());
  return inside ? host : kDefaultGatewayHost;
}

void ReadConnector(const IniText& ini, const char* section, ConnSettings& c) {
  PortSettings& p = c.port;
  // The PortID value is cut at its first colon, so "COM2:" stores "COM2" and sets index 1. Other
  // port names leave portIndex as it was.
  std::string portId = ini.Get(section, "PortID", "");
  portId = portId.substr(0, portId.find(':'));
  CopyCut(p.portName, sizeof p.portName, portId);
  // Only COM1 to COM8 are serial ports with an index.
  if (portId.size() == 4 && IniSameName(portId.substr(0, 3), "COM") && portId[3] >= '1' && portId[3] <= '8')
    p.portIndex = portId[3] - '1';
  std::string commType = ini.Get(section, "CommType", "");
  std::string winsockType = ini.Get(section, "WinsockCommType", "");
  // Only CommType WINSOCK sets commTypeWinsock. Local takes its winsock type from WinsockCommType
  // unless that is empty or is Local itself, in which case the port id is used.
  c.commTypeWinsock = IniSameName(commType, "WINSOCK") ? 1 : 0;
  if (IniSameName(commType, "Local"))
    CopyCut(c.winsockCommType, sizeof c.winsockCommType,
            !winsockType.empty() && !IniSameName(winsockType, "Local") ? winsockType : portId);
  else
    CopyCut(c.winsockCommType, sizeof c.winsockCommType, winsockType);
  long flow = StoredNumber(ini.Get(section, "FlowControl", "2"));
  p.flowControl = flow >= 0 && flow <= 3 ? int32_t(flow) : kDefaultFlowControl;
  long line = StoredNumber(ini.Get(section, "TAPILineID", ""));
  // A missing or zero line id is held as -1. WriteConnector writes any negative id back as 0, so
  // the two round-trip.
  p.tapiLineId = line == 0 ? -1 : int32_t(line);
  CopyCut(p.tapiLineName, sizeof p.tapiLineName, ini.Get(section, "TAPILineName", ""));
  // The stored host name always lies within the service's domain; see HostWithinDomain.
  CopyCut(p.hostName, sizeof p.hostName, HostWithinDomain(ini.Get(section, "HostIPName", "")));
  // "0" is a method of its own (the default winsock); only a missing value
  // or the older layout's number takes the default.
  const std::string method = ini.Get(section, "WinsockToUse", "");
  const long winsock = StoredNumber(method);
  p.connectMethod = method.empty() || winsock == kOlderWinsockToUse ? kDefaultWinsockToUse : int32_t(winsock);
  // Dial-up networking dials our number rather than the entry's own; on
  // unless said otherwise when there is a number (read before the connector).
  p.dialTapiThroughDun = ReadBool(ini.Get(section, "UseOurPhone", c.phone[0] ? "ON" : "OFF")) ? 1 : 0;
}

// Only keys present in the section override the record. Calling this over the database modem and
// then over the connection's modem section therefore layers the second on top of the first.
void ReadModemKeys(const IniText& ini, const char* section, ConnSettings& c) {
  for (const KeyRow& row : kKeys)
    if (row.part == kModem && ini.Find(section, row.key)) ReadRow(ini, section, row, c);
  // A non-empty Init2 wins over Init and marks init2Used. With neither key, the earlier init text
  // stays.
  std::string init2 = ini.Get(section, "Init2", "");
  if (!init2.empty()) {
    CopyCut(c.modemInit, sizeof c.modemInit, init2);
    c.init2Used = 1;
  } else if (const std::string* init = ini.Find(section, "Init")) {
    CopyCut(c.modemInit, sizeof c.modemInit, *init);
    c.init2Used = 0;
  }
}

// One modem of the database over the settings; false when it is not listed.
bool ReadDatabaseModem(const IniText& database, const std::string& modem, ConnSettings& c) {
  // The database's Modems section maps a modem name to the section that holds its keys.
  const std::string* section = database.Find(kModems, modem.c_str());
  if (!section) return false;
  ReadModemKeys(database, section->c_str(), c);
  // Error correction follows whether the modem has an ECOn command, overriding any UseEC just
  // read.
  c.errorCorrection = c.modemECOn[0] ? 1 : 0;
  return true;
}

// The modem database is named by the caller or lies in the session's
// directory.
std::string ModemDatabasePath(const ConnSettings& c, const char* database) {
  // With directory "C:\dvn" this gives "C:\dvn\modem.db"; with no directory it gives just
  // "modem.db".
  if (database && *database) return database;
  std::string path = FieldText(c.directory, sizeof c.directory);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + kModemDatabase;
}

// Fills a copy of the settings from the file; false when the client refused
// made-up section names.
bool ReadConnection(ConnSession* s, const IniText& ini, const char* iniFile, const char* sessionName,
                    const std::string& connection, int ostrel, int ask, int32_t clientWord, ConnSettings& c) {
  // The order of the parts matters. The network's phone is read before the connector, whose
  // UseOurPhone default depends on it. The modem is filled first from defaults or the database
  // entry, then from the connection's own section.
  bool older = IsOlderLayout(ini);
  SectionNames names = NamesOf(ini, connection);
  const char* conn = connection.c_str();
  CopyCut(c.connectionName, sizeof c.connectionName, connection);
  std::string alternate = ini.Get(conn, "Alternate", "");
  CopyCut(c.alternateName, sizeof c.alternateName, older && alternate.empty() ? kNone : alternate);

  const char* user = names.part[kUser].c_str();
  for (const KeyRow& row : kKeys)
    if (row.part == kUser) ReadRow(ini, user, row, c);
  // A non-empty password in the "Account <user id>" section overrides the one in the user section.
  std::string account = std::string("Account ") + FieldText(c.userId, sizeof c.userId);
  if (const std::string* stored = ini.Find(account.c_str(), "Password")) {
    char plain[kPasswordField + 1];
    PasswordFromHex(stored->c_str(), plain);
    if (plain[0]) CopyCut(c.password, sizeof c.password, plain);
  }
  // A missing value gives 120. The number is cut to 16 bits without a range check.
  c.logonTimeout = uint16_t(StoredNumber(ini.Get(user, "QVXMaxTime", "120")));

  const char* network = names.part[kNetwork].c_str();
  for (const KeyRow& row : kKeys)
    if (row.part == kNetwork) ReadRow(ini, network, row, c);
  // In the older layout the name is the section name up to its first blank, so "Primary Network
  // (Home)" gives "Primary".
  std::string networkName =
      older ? names.part[kNetwork].substr(0, names.part[kNetwork].find(' ')) : ini.Get(network, "Name", "");
  CopyCut(c.networkName, sizeof c.networkName, networkName);
  long rate = StoredNumber(ini.Get(network, "Rate", ""));
  c.port.speed = rate > 0 ? int32_t(rate) : kDefaultRate;
  // The TAPI line dials the network's phone number.
  CopyCut(c.port.tapiNumber, sizeof c.port.tapiNumber, FieldText(c.phone, sizeof c.phone));

  const char* connector = names.part[kConnector].c_str();
  ReadConnector(ini, connector, c);
  for (const KeyRow& row : kKeys)
    if (row.part == kConnector) ReadRow(ini, connector, row, c);
  // An empty entry takes the installed entry, else the first dial-up networking entry, else stays
  // empty.
  if (!c.port.dunEntry[0]) {
    std::string entry = Hooks().installedEntry();
    if (entry.empty()) entry = Hooks().firstDunEntry();
    CopyCut(c.port.dunEntry, sizeof c.port.dunEntry, entry);
  }

  const char* modem = names.part[kModem].c_str();
  std::string modemName = ini.Get(modem, "SetName", "");
  LoadedFile database;
  bool listed = false;
  if (LoadFile(ModemDatabasePath(c, nullptr).c_str(), &database))
    listed = ReadDatabaseModem(database.ini, modemName.empty() ? kDefaultModem : modemName, c);
  // Defaults fill the modem only when the database is missing or lacks the entry.
  if (!listed) FillModemDefaults(c);
  ReadModemKeys(ini, modem, c);
  std::string dial = older ? ini.Get(modem, "Dial", "") : ini.Get(conn, "DialType", "");
  CopyCut(c.modemDial, sizeof c.modemDial, dial);
  // Any dial text other than Pulse, None or Manual, including the empty text, means tone.
  c.connectionType = IniSameName(dial, "Pulse")    ? 1
                     : IniSameName(dial, "None")   ? 2
                     : IniSameName(dial, "Manual") ? 3
                                                   : 0;

  if (ostrel) {
    // In the older layout the Ostrel fields come from the older user section, while Enabled below
    // is still read from the Ostrel section.
    std::string section = older ? OlderOstrelUserSection(ini) : kOstrelSection;
    // Without the section, the Ostrel fields keep what the session already held.
    if (ini.HasSection(section.c_str()))
      for (const KeyRow& row : kOstrelKeys) ReadRow(ini, section.c_str(), row, c);
    c.ostrelEnabled = ReadBool(ini.Get(kOstrelSection, "Enabled", "OFF")) ? 1 : 0;
  }

  // Only a load with made-up names and ask set reaches the client.
  if (names.madeUp && ask) {
    // The client may set the line up while it answers: the port settings are
    // taken back from the port afterwards (an open line keeps its own).
    bool idle = !g_sessionHooks.portIsOpen(s->port);
    // The client sees this connection's settings on the port while it answers.
    if (idle) g_sessionHooks.portApplySettings(s->port, &c.port);
    ConnMadeUpQuestion question{sessionName, iniFile, c.connectionName, 0, clientWord, 0, s};
    BpNotify(s->window, kNoticeMadeUpSections, reinterpret_cast<intptr_t>(&question));
    // A refusal puts the port back to the session's current settings and leaves the copy unused.
    if (!question.answer) {
      if (idle) g_sessionHooks.portApplySettings(s->port, &s->settings.port);
      return false;
    }
    // After a yes, the copy takes whatever the client left on the port.
    if (idle) g_sessionHooks.portReadSettings(s->port, &c.port);
  }
  return true;
}

// ---------------------------------------------------------------- saving

// Brings an older file to the current layout, keeping every connection.
void ConvertOlderLayout(IniText& ini) {
  // Older keys stay where they are; only the keys the current layout needs are added.
  for (const std::string& connection : ConnectionNames(ini)) {
    const char* conn = connection.c_str();
    SectionNames names = NamesOf(ini, connection);
    if (!ini.Find(conn, "DialType")) {
      // The connection's dial type comes from its modem's Dial, with Tone when that is missing or
      // empty.
      std::string dial = ini.Get(names.part[kModem].c_str(), "Dial", "Tone");
      ini.Set(conn, "DialType", dial.empty() ? "Tone" : dial);
    }
    const char* network = names.part[kNetwork].c_str();
    // A network without Name gets its section name's first word, as the older layout read it.
    if (!ini.Find(network, "Name"))
      ini.Set(network, "Name", names.part[kNetwork].substr(0, names.part[kNetwork].find(' ')));
    if (ini.Get(conn, "Alternate", "").empty()) ini.Set(conn, "Alternate", kNone);
  }
  // Ostrel fields already in the Ostrel section win over those of the older user section.
  std::string olderOstrel = OlderOstrelUserSection(ini);
  for (const KeyRow& row : kOstrelKeys)
    if (const std::string* value = ini.Find(olderOstrel.c_str(), row.key))
      if (!ini.Find(kOstrelSection, row.key)) ini.Set(kOstrelSection, row.key, *value);
}

bool AnyOstrelField(const ConnSettings& c) {
  return c.ostrelNumber[0] || c.ostrelPassword[0] || c.ostrelAddress[0] || c.ostrelIndividual[0];
}

// The reverse of ReadConnection's dial-type choice; any other number is written as Tone.
const char* DialTypeText(uint32_t type) {
  switch (type) {
    case 1: return "Pulse";
    case 2: return "None";
    case 3: return "Manual";
    default: return "Tone";
  }
}

// A port named WINSOCK is that type, any COM-prefixed name is Local, and every other name is
// Int14.
const char* CommTypeText(const ConnSettings& c) {
  if (IniSameName(c.port.portName, "WINSOCK")) return "WINSOCK";
  if (IniSameName(std::string(c.port.portName).substr(0, 3), "COM")) return "Local";
  return "Int14";
}

// bits is the connector's flags word: bit 0 the port and comm types, 5 flow control, 8 the host
// name, 11 the winsock method, 12 the TAPI line and 14 UseOurPhone.
void WriteConnector(IniText& ini, const char* section, const uint32_t bits, ConnSettings& c) {
  PortSettings& p = c.port;
  if (bits & 1) {
    std::string portName = FieldText(p.portName, sizeof p.portName);
    // A Local port gets a colon appended, which ReadConnector cuts off again.
    ini.Set(section, "PortID", IniSameName(CommTypeText(c), "Local") ? portName + ":" : portName);
    ini.Set(section, "CommType", CommTypeText(c));
    ini.Set(section, "WinsockCommType", FieldText(c.winsockCommType, sizeof c.winsockCommType));
  }
  if (bits & 1u << 5) ini.Set(section, "FlowControl", NumberText(p.flowControl));
  if (bits & 1u << 8) ini.Set(section, "HostIPName", FieldText(p.hostName, sizeof p.hostName));
  if (bits & 1u << 11) ini.Set(section, "WinsockToUse", NumberText(p.connectMethod));
  if (bits & 1u << 12) {
    ini.Set(section, "TAPILineID", NumberText(p.tapiLineId < 0 ? 0 : p.tapiLineId));
    ini.Set(section, "TAPILineName", FieldText(p.tapiLineName, sizeof p.tapiLineName));
  }
  if (bits & 1u << 14) ini.Set(section, "UseOurPhone", BoolText(p.dialTapiThroughDun != 0));
}

// flags is changed in place. Made-up section names force every network, modem and connector key
// plus user bits 0 to 3. An empty modem acknowledgement fills the modem defaults and forces the
// whole modem. Any Ostrel text forces Ostrel bits 0 to 3.
void WriteConnection(IniText& ini, const std::string& connection, uint32_t flags[kSaveWords], int ostrel,
                     ConnSettings& c) {
  const char* conn = connection.c_str();
  SectionNames names = NamesOf(ini, connection);
  if (names.madeUp) {
    for (int w : {kSaveNetwork, kSaveModem, kSaveConnector}) flags[w] = 0xFFFFFFFFu;
    flags[kSaveUser] |= 0x0F;
  }
  if (!c.modemAck[0]) {
    FillModemDefaults(c);
    flags[kSaveModem] = 0xFFFFFFFFu;
  }
  if (AnyOstrelField(c)) flags[kSaveOstrel] |= 0x0F;

  bool listed = false;
  // Names are compared with IniSameName. A new connection is listed with an empty value.
  for (const std::string& name : ConnectionNames(ini)) listed = listed || IniSameName(name, conn);
  if (!listed) ini.Set(kConnections, conn, "");
  // User and Modem are written with every save; Network-1 and Connector only for made-up names or
  // when their own flag bits are set.
  ini.Set(conn, "User", names.part[kUser]);
  ini.Set(conn, "Modem", names.part[kModem]);
  // A new connection names all five; one saved without it stays so, as its
  // made-up name reads the same at every load.
  if (names.madeUp) ini.Set(conn, kModemV2Key, names.modemV2);
  if (names.madeUp || (flags[kSaveNetwork] & 1u << 1)) ini.Set(conn, "Network-1", names.part[kNetwork]);
  if (names.madeUp || (flags[kSaveConnector] & 1)) ini.Set(conn, "Connector", names.part[kConnector]);
  if (flags[kSaveUser] & 1u << 4) {
    std::string alternate = FieldText(c.alternateName, sizeof c.alternateName);
    ini.Set(conn, "Alternate", alternate.empty() ? kNone : alternate);
  }
  if (flags[kSaveModem] & 1) ini.Set(conn, "DialType", DialTypeText(c.connectionType));

  // A row is written when any of its bits is set in its word.
  for (const KeyRow& row : kKeys)
    if (flags[row.word] & row.bits) WriteRow(ini, names.part[row.part].c_str(), row, c);

  const char* user = names.part[kUser].c_str();
  // Values up to 30 are saved as 30: 20 gives 30, and 120 stays 120.
  if (flags[kSaveNetwork] & 1u << 5)
    ini.Set(user, "QVXMaxTime",
            NumberText(c.logonTimeout <= kMinimumLogonSeconds ? kMinimumLogonSeconds : c.logonTimeout));
  const char* network = names.part[kNetwork].c_str();
  // The network's name and rate are written with every save, flagged or not.
  ini.Set(network, "Name", FieldText(c.networkName, sizeof c.networkName));
  ini.Set(network, "Rate", NumberText(c.port.speed));
  const char* modem = names.part[kModem].c_str();
  if (flags[kSaveModem] & 1u << 9) {
    ini.Set(modem, "Init", FieldText(c.modemInit, sizeof c.modemInit));
    // Removing Init2 makes the next load take the Init just written.
    ini.RemoveKey(modem, "Init2");
  }
  WriteConnector(ini, names.part[kConnector].c_str(), flags[kSaveConnector], c);

  if (ostrel) {
    // Saving with ostrel always turns Ostrel on.
    ini.Set(kOstrelSection, "Enabled", "ON");
    for (const KeyRow& row : kOstrelKeys)
      if (flags[kSaveOstrel] & row.bits) WriteRow(ini, kOstrelSection, row, c);
  }
}

// Duplicates the text onto the BpSystem heap for the caller.
char* HeapCopy(const std::string& text) { return BpStrDup(text.c_str()); }

}  // namespace

bool StoreReplaceFile(const char* path, const std::string& bytes) {
  // The bytes go to path + ".new" first. The lambda reports true only when every byte was written.
  const std::string temporary = std::string(path) + ".new";
  return WriteFileSafelyVia(
      path, temporary.c_str(),
      [&](FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); },
      kToolboxSafeWriteHooks);
}

// Reads and replacements go through stdio, and the installed entry comes from StoreInstalledEntry.
// The other dial-up networking hooks find nothing.
const StoreHooks kDefaultStoreHooks = {StdioRead, StoreReplaceFile, StoreInstalledEntry,
                                       NoEntry,   NoDialParams,     NoEntryPhone};
StoreHooks g_storeHooks = kDefaultStoreHooks;

// Only these fields are set. The reset, prefix and compression commands and the modem's user id
// and password keep their values.
void FillModemDefaults(ConnSettings& c) {
  CopyCut(c.modemInit, sizeof c.modemInit, "AT&FATS0=0 Q0 V1 &C1&D2^M");
  CopyCut(c.modemSuccess, sizeof c.modemSuccess, "CONNECT");
  CopyCut(c.modemFailure, sizeof c.modemFailure, "NO CARRIER");
  CopyCut(c.modemAck, sizeof c.modemAck, "OK");
  CopyCut(c.modemTone, sizeof c.modemTone, "DT");
  CopyCut(c.modemPulse, sizeof c.modemPulse, "DP");
  CopyCut(c.modemEscape, sizeof c.modemEscape, "+++");
  CopyCut(c.modemHangup, sizeof c.modemHangup, "H0");
  CopyCut(c.modemSuffix, sizeof c.modemSuffix, "^M");
  CopyCut(c.modemECOn, sizeof c.modemECOn, "&I1");
  CopyCut(c.modemFlow, sizeof c.modemFlow, "None");
  CopyCut(c.modemDial, sizeof c.modemDial, "Tone");
  CopyCut(c.modemName, sizeof c.modemName, "Hayes");
  c.speaker = 1;
}

// Writes the session's typed password into the connection's user section and hands back what was
// there before, present or not, so ConnRestorePassword can undo it. It fails without an INI file,
// with an unreadable one, or with no connection name.
bool ConnStoreTypedPassword(ConnSession* s, StoredPassword* previous) {
  LoadedFile file;
  if (!s->iniFile || !LoadFile(s->iniFile, &file) || !s->settings.connectionName[0]) return false;
  SectionNames names = NamesOf(file.ini, s->settings.connectionName);
  const char* user = names.part[kUser].c_str();
  const std::string* stored = file.ini.Find(user, "Password");
  previous->present = stored != nullptr;
  previous->hex = stored ? *stored : "";
  char hex[2 * kPasswordField + 1];
  PasswordToHex(s->settings.password, hex);
  file.ini.Set(user, "Password", hex);
  return StoreFile(s->iniFile, file.ini);
}

// Restores the earlier password, or removes the key when there was none. A failed read or store is
// not reported.
void ConnRestorePassword(ConnSession* s, const StoredPassword& previous) {
  LoadedFile file;
  if (!s->iniFile || !LoadFile(s->iniFile, &file)) return;
  SectionNames names = NamesOf(file.ini, s->settings.connectionName);
  const char* user = names.part[kUser].c_str();
  if (previous.present)
    file.ini.Set(user, "Password", previous.hex);
  else
    file.ini.RemoveKey(user, "Password");
  StoreFile(s->iniFile, file.ini);
}

// Sets flags to exactly the keys whose fields differ between the two records, comparing byte by
// byte.
void ConnChangedKeys(const ConnSettings& before, const ConnSettings& after, uint32_t flags[kSaveWords]) {
  for (int w = 0; w < kSaveWords; ++w) flags[w] = 0;
  auto differs = [&](size_t offset, size_t width) {
    return std::memcmp(reinterpret_cast<const uint8_t*>(&before) + offset,
                       reinterpret_cast<const uint8_t*>(&after) + offset, width) != 0;
  };
  // A row's lowest bit selects all of its keys.
  for (const KeyRow* table : {kKeys, kOstrelKeys}) {
    // bits & (~bits + 1) below keeps only the lowest set bit, so UserID's 6 gives 2 and Speaker's
    // 0x10002 gives 2. Rows with no bits are skipped.
    size_t rows = table == kKeys ? sizeof kKeys / sizeof *kKeys : sizeof kOstrelKeys / sizeof *kOstrelKeys;
    for (size_t i = 0; i < rows; ++i)
      if (table[i].bits && differs(table[i].offset, table[i].width))
        flags[table[i].word] |= table[i].bits & (~table[i].bits + 1);
  }
#define CHANGED(member) differs(offsetof(ConnSettings, member), sizeof(ConnSettings::member))
#define PORT_CHANGED(member) \
  differs(offsetof(ConnSettings, port) + offsetof(PortSettings, member), sizeof(PortSettings::member))
  // These keys are saved by hand in WriteConnection and WriteConnector, under the same bits.
  if (CHANGED(alternateName)) flags[kSaveUser] |= 1u << 4;
  if (CHANGED(logonTimeout)) flags[kSaveNetwork] |= 1u << 5;
  if (CHANGED(connectionType)) flags[kSaveModem] |= 1u << 0;
  if (CHANGED(modemInit)) flags[kSaveModem] |= 1u << 9;
  // Any change of port or comm type selects PortID, CommType and WinsockCommType together.
  if (PORT_CHANGED(portName) || CHANGED(useWinsock) || CHANGED(commTypeWinsock) || CHANGED(winsockCommType))
    flags[kSaveConnector] |= 1u << 0;
  if (PORT_CHANGED(flowControl)) flags[kSaveConnector] |= 1u << 5;
  if (PORT_CHANGED(hostName)) flags[kSaveConnector] |= 1u << 8;
  if (PORT_CHANGED(connectMethod)) flags[kSaveConnector] |= 1u << 11;
  if (PORT_CHANGED(tapiLineId) || PORT_CHANGED(tapiLineName)) flags[kSaveConnector] |= 1u << 12;
  if (PORT_CHANGED(dialTapiThroughDun)) flags[kSaveConnector] |= 1u << 14;
  // The network's name and the line speed are written with any save.
  if (CHANGED(networkName) || PORT_CHANGED(speed)) flags[kSaveNetwork] |= 1u << 1;
#undef CHANGED
#undef PORT_CHANGED
}

int ConnLoadStoredConnection(ConnSession* s, const char* name) {
  // The stored name is reloaded with ask 0, so no question is put to the client.
  if (!s || !s->iniFile || !s->iniFile[0]) return 0;
  std::string path = s->iniFile;  // the load replaces the session's copy
  return ConnLoadSettings(s, path.c_str(), s->sessionName, name, s->ostrelMode, 0, 0);
}

extern "C" {

int BP_CALL ConnLoadSettings(ConnSession* s, const char* iniFile, const char* sessionName, const char* connection,
                             int ostrel, int ask, int32_t clientWord) {
  if (!s) return 0;
  LoadedFile file;
  // A missing or unreadable file is an INI error.
  if (!LoadFile(iniFile, &file)) {
    s->error = kConnErrIniFile;
    return 0;
  }
  const IniText& ini = file.ini;
  std::string name;
  // The older layout always loads the connection named by Primary Connection, ignoring the name
  // given. Otherwise the given name is used, then the session's current connection, then the
  // active one.
  if (IsOlderLayout(ini))
    name = SectionOfKey(ini, kPrimaryConnection);
  else if (connection && *connection)
    name = connection;
  else if (s->settings.connectionName[0])
    name = FieldText(s->settings.connectionName, sizeof s->settings.connectionName);
  else
    name = ActiveName(ini);
  if (name.empty()) {
    s->error = kConnErrIniFile;
    return 0;
  }
  // A copy, so that a refused or failed load leaves the session as it was.
  auto* copy = static_cast<ConnSettings*>(BpSys().memAlloc(sizeof(ConnSettings)));
  if (!copy) {
    s->error = kConnErrMemory;
    return 0;
  }
  std::memcpy(copy, &s->settings, sizeof *copy);
  bool taken = ReadConnection(s, ini, iniFile, sessionName, name, ostrel, ask, clientWord, *copy);
  if (taken) {
    std::memcpy(&s->settings, copy, sizeof *copy);
    char* path = BpStrDup(iniFile);
    // If the path cannot be duplicated, the old INI path stays.
    if (path) {
      BpSys().memFree(s->iniFile);
      s->iniFile = path;
    }
    // The new port settings are applied at once. A refusal returns 0 without setting an error.
    g_sessionHooks.portApplySettings(s->port, &s->settings.port);
  }
  BpSys().memFree(copy);
  return taken ? 1 : 0;
}

int BP_CALL ConnSaveSettings(ConnSession* s, const char* iniFile, const char* connection,
                             const uint32_t flags[kSaveWords], int ostrel) {
  if (!s) return 0;
  LoadedFile file;
  // A missing file is accepted and written fresh, but an existing one that cannot be read is an
  // error.
  if (!iniFile || !*iniFile || (!LoadFile(iniFile, &file) && file.exists)) {
    s->error = kConnErrIniFile;
    return 0;
  }
  std::string name =
      connection && *connection ? connection : FieldText(s->settings.connectionName, sizeof s->settings.connectionName);
  if (name.empty()) {
    s->error = kConnErrIniFile;
    return 0;
  }
  // An older file is converted before this connection is written into it.
  if (IsOlderLayout(file.ini)) ConvertOlderLayout(file.ini);
  uint32_t words[kSaveWords] = {};
  // Null flags select no keys; WriteConnection still writes the keys it always writes or forces.
  if (flags) std::memcpy(words, flags, sizeof words);
  ConnSettings& c = s->settings;
  WriteConnection(file.ini, name, words, ostrel, c);
  if (!StoreFile(iniFile, file.ini)) {
    s->error = kConnErrIniFile;
    return 0;
  }
  std::string installed = Hooks().installedEntry();
  // When the client flag is set and the saved entry is the installed one, the user id and password
  // also become that entry's dial parameters.
  if (s->clientFlag && !installed.empty() && IniSameName(installed, c.port.dunEntry))
    Hooks().setDunDialParams(installed.c_str(), c.userId, c.password);
  return 1;
}

int BP_CALL ConnSaveAll(ConnSession* s, const char* iniFile, const char* connection, int ostrel) {
  // Every bit of every word is set, so every key is written.
  const uint32_t all[kSaveWords] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  return ConnSaveSettings(s, iniFile, connection, all, ostrel);
}

int BP_CALL ConnDeleteConnection(ConnSession* s, const char* connection, const char* iniFile) {
  if (!connection || !*connection || !iniFile || !*iniFile) {
    if (s) s->error = kConnErrIniFile;
    return 0;
  }
  LoadedFile file;
  if (!LoadFile(iniFile, &file)) {
    if (s) s->error = kConnErrIniFile;
    return 0;
  }
  IniText& ini = file.ini;
  SectionNames names = NamesOf(ini, connection);
  // The user id is read before anything is removed, to decide on the Account section.
  std::string userId = ini.Get(names.part[kUser].c_str(), "UserID", "");
  // Sections another listed connection still names stay.
  bool used[kParts] = {};
  bool userIdShared = false;
  for (const std::string& other : ConnectionNames(ini)) {
    if (IniSameName(other, connection)) continue;
    SectionNames theirs = NamesOf(ini, other);
    for (int i = 0; i < kParts; ++i)
      if (IniSameName(theirs.part[i], names.part[i].c_str())) used[i] = true;
    // An Account section is kept while any other listed connection's user has the same UserID. An
    // empty id never removes one.
    if (IniSameName(ini.Get(theirs.part[kUser].c_str(), "UserID", ""), userId.c_str())) userIdShared = true;
  }
  if (!userIdShared && !userId.empty()) ini.RemoveSection(("Account " + userId).c_str());
  // Sections are compared by name, so a section shared with any other listed connection stays.
  for (int i : {kUser, kConnector, kModem, kNetwork})
    if (!used[i]) ini.RemoveSection(names.part[i].c_str());
  // The connection's own section and its Connections key are always removed.
  ini.RemoveSection(connection);
  ini.RemoveKey(kConnections, connection);
  if (!StoreFile(iniFile, ini)) {
    if (s) s->error = kConnErrIniFile;
    return 0;
  }
  return 1;
}

ConnListEntry* BP_CALL ConnListConnections(const char* activeIniFile, const char* iniFile) {
  LoadedFile file;
  // Returns null when the file cannot be read, and also when it lists no connections.
  if (!LoadFile(iniFile, &file)) return nullptr;
  std::string active;
  if (activeIniFile && *activeIniFile) {
    LoadedFile activeFile;
    // Only the active file's Active key marks an entry; no fallback key is read.
    if (LoadFile(activeIniFile, &activeFile)) active = activeFile.ini.Get(kActiveSession, kActive, "");
  }
  ConnListEntry* list = nullptr;
  for (const std::string& name : ConnectionNames(file.ini)) {
    auto* entry = static_cast<ConnListEntry*>(BpSys().memAlloc(sizeof(ConnListEntry)));
    if (!entry) {
      // A failed allocation frees the entries built so far.
      ConnFreeList(list);
      return nullptr;
    }
    CopyCut(entry->name, sizeof entry->name, name);
    entry->tried = !active.empty() && IniSameName(name, active.c_str()) ? 1 : 0;
    // Entries are prepended, so the list runs in the reverse of key order.
    entry->next = list;
    list = entry;
  }
  return list;
}

// Frees each entry of a list from ConnListConnections; null is an empty list.
void BP_CALL ConnFreeList(ConnListEntry* list) {
  while (list) {
    ConnListEntry* next = list->next;
    BpSys().memFree(list);
    list = next;
  }
}

char* BP_CALL ConnGetActive(const char* iniFile) {
  LoadedFile file;
  if (!LoadFile(iniFile, &file)) return nullptr;
  // Unlike ActiveName, only the Active key counts; without it the result is null.
  const std::string* active = file.ini.Find(kActiveSession, kActive);
  return active ? HeapCopy(*active) : nullptr;
}

int BP_CALL ConnSetActive(const char* name, const char* iniFile) {
  if (!iniFile || !*iniFile || IsAccountFile(iniFile)) return 0;
  LoadedFile file;
  // A missing file is created, while an existing unreadable one is left alone. A null name stores
  // the empty text.
  if (!LoadFile(iniFile, &file) && file.exists) return 0;
  file.ini.Set(kActiveSession, kActive, name ? name : "");
  return StoreFile(iniFile, file.ini) ? 1 : 0;
}

char* BP_CALL ModemList(ConnSession* s, const char* database) {
  LoadedFile file;
  // Without a session, the named database or modem.db in the current directory is used.
  std::string path =
      s ? ModemDatabasePath(s->settings, database) : std::string(database && *database ? database : kModemDatabase);
  if (!LoadFile(path.c_str(), &file)) return nullptr;
  std::string names;
  // The names come out NUL-separated, with one more NUL at the end: "A\0B\0\0". An empty Modems
  // section gives a block of one NUL.
  for (const std::string& key : file.ini.Keys(kModems)) {
    names += key;
    names += '\0';
  }
  names += '\0';
  auto* block = static_cast<char*>(BpSys().memAlloc(names.size()));
  if (block) std::memcpy(block, names.data(), names.size());
  return block;
}

int BP_CALL ModemLoad(ConnSession* s, const char* modem, const char* database) {
  if (!s) return 0;
  LoadedFile file;
  std::string path = ModemDatabasePath(s->settings, database);
  if (!LoadFile(path.c_str(), &file)) return 0;
  ConnSettings& c = s->settings;
  // The default modem is the base every named modem is layered on. A missing default fails; a
  // missing named modem does not.
  if (!ReadDatabaseModem(file.ini, kDefaultModem, c)) return 0;
  if (modem && *modem) ReadDatabaseModem(file.ini, modem, c);
  return 1;
}

int BP_CALL ConnGetOstrelFlags(const char* iniFile, uint16_t* useForMail, uint16_t* enabled) {
  LoadedFile file;
  // A failed load reads as both flags off, and the result is always 1.
  LoadFile(iniFile, &file);
  if (useForMail) *useForMail = ReadBool(file.ini.Get(kOstrelSection, "Use-OTL-For-Mail", "")) ? 1 : 0;
  if (enabled) *enabled = ReadBool(file.ini.Get(kOstrelSection, "Enabled", "")) ? 1 : 0;
  return 1;
}

int BP_CALL ConnSetOstrelFlags(const char* iniFile, uint16_t useForMail, uint16_t enabled) {
  LoadedFile file;
  // A missing file is created unless no path is given; an unreadable existing one fails.
  if (!LoadFile(iniFile, &file) && (file.exists || !iniFile || !*iniFile)) return 0;
  file.ini.Set(kOstrelSection, "Use-OTL-For-Mail", BoolText(useForMail != 0));
  file.ini.Set(kOstrelSection, "Enabled", BoolText(enabled != 0));
  return StoreFile(iniFile, file.ini) ? 1 : 0;
}

int BP_CALL ConnGetShowAllPorts(const char* iniFile, const char* section) {
  LoadedFile file;
  // A missing section name, file or key all read as off.
  if (!section || !*section || !LoadFile(iniFile, &file)) return 0;
  return ReadBool(file.ini.Get(section, "Show-All-Ports", "")) ? 1 : 0;
}

int BP_CALL ConnSetShowAllPorts(const char* iniFile, const char* section, int value) {
  LoadedFile file;
  if (!section || !*section) return 0;
  if (!LoadFile(iniFile, &file) && (file.exists || !iniFile || !*iniFile)) return 0;
  file.ini.Set(section, "Show-All-Ports", BoolText(value != 0));
  return StoreFile(iniFile, file.ini) ? 1 : 0;
}

char* BP_CALL ConnFindFile(const char* fileName, const char* command, const char* variable, const char* fallback) {
  if (!fileName || !*fileName) return nullptr;
  std::string name = fileName;
  // A name with a directory is only checked where it says.
  if (!DirectoryOf(name).empty()) return FileExists(name) ? HeapCopy(name) : nullptr;
  std::string text = command ? command : "";
  // The command text names the file itself: from the blank before it to its end.
  std::string upperText = text, upperName = name;
  // Both texts are upper-cased one byte at a time, so positions in the upper copy match those in
  // the original text.
  for (char& ch : upperText) ch = char(ToUpper1252(uint8_t(ch)));
  for (char& ch : upperName) ch = char(ToUpper1252(uint8_t(ch)));
  for (size_t at = upperText.find(upperName); at != std::string::npos; at = upperText.find(upperName, at + 1)) {
    size_t end = at + name.size();
    // A match must end at a blank or at the command's end. The candidate starts after the nearest
    // blank before it, so "prog.exe /s C:\data\x.scr" with name "x.scr" tries "C:\data\x.scr".
    if (end < text.size() && text[end] != ' ') continue;
    size_t blank = text.rfind(' ', at);
    std::string candidate =
        text.substr(blank == std::string::npos ? 0 : blank + 1, end - (blank == std::string::npos ? 0 : blank + 1));
    if (FileExists(candidate)) return HeapCopy(candidate);
  }
  if (variable && *variable) {
    // Next comes the file named by the environment variable.
    const char* value = std::getenv(variable);
    if (value && FileExists(value)) return HeapCopy(value);
  }
  // After that come the current directory, the program's directory and its parent, then the
  // fallback directory, in that order.
  std::vector<std::string> places = {std::string(".") + StorePathSeparator()};
  std::string program = text.substr(0, text.find(' '));
  std::string beside = DirectoryOf(program);
  if (!beside.empty()) {
    places.push_back(beside);
    // Dropping the trailing separator gives the parent: "C:\App\bin\" yields "C:\App\".
    std::string parent = DirectoryOf(beside.substr(0, beside.size() - 1));
    if (!parent.empty()) places.push_back(parent);
  }
  if (fallback && *fallback) {
    std::string directory = fallback;
    // A fallback without a trailing separator gets one.
    if (directory.back() != '\\' && directory.back() != '/') directory += StorePathSeparator();
    places.push_back(directory);
  }
  for (const std::string& place : places)
    if (FileExists(place + name)) return HeapCopy(place + name);
  return nullptr;
}

}  // extern "C"
