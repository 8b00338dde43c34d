// The Internet service's settings: one table of keys in the service's
// section of the program's INI file, the page fields shown from it and the
// rules that store the fields back on OK. Portable.
#pragma once
#include <cstdint>
#include <string>

#include "core/ini.h"

enum : int { NET_MAIL_IMAP4 = 0, NET_MAIL_POP3 = 1, NET_MAIL_SMTP = 2, NET_MAIL_NONE = 3 };

constexpr int kNetKeyCount = 59;
// The most characters a password field takes so that its scrambled form
// ("$" and one character each, plus the end) fits a string key.
constexpr int kNetPasswordLimit = kIniStringValue - 2;
constexpr int kNetNumberDigits = 4;            // number and port fields
extern const char kNetOutgoingFromIncoming[];  // "<Using Incoming Server Address>"
extern const char kNetLoggingChoices[];        // the logging list, comma separated

struct NetSettings {
  using Text = char[kIniStringValue];
  Text smtpMailGateway, pop3Username, pop3Password, pop3Server, imapSocket, nntpServer, nntpAuthInfo, nntpAuthInfoUser,
      nntpAuthInfoPass, organization, realName, emailAddress, groupNames, socketLogFile, socketLogging, rasEntry,
      rasUsername, rasPassword, popSocket, smtpServerSocket, smtpClientSocket, nntpSocket, spoolPath, defaultUser,
      domains, forumFile, importLogsTo, nameServerAddress, smtpSendRoute, rasNumber, rasDomain;
  uint32_t smtpRxEnabled, smtpRxMaxSessions, pop3Enabled, pop3CheckTwice, imapEnabled, nntpEnabled, nntpConnectRetries,
      autoTerminateTime, filterCrossPosts, maxUUEncodeSize, maxMimeSize, rasDial, rasUseExisting, rasRetryCount,
      archiveDeleteAge, deleteMail, deleteOldMail, skipDuplicates, threadBySubject, threadMicrosoftMail,
      threadMailBySubject, mime, mailDelay, smtpRejectUnknownMail, sendModeReader, deleteTempFiles, importLogs,
      pop3RetryTime;
};

// The table over s in row order, ended by the "" row; table holds
// kNetKeyCount + 1 rows. In the file the three passwords are scrambled:
// NetPasswordsRead turns them plain after reading, NetPasswordsForWriting
// scrambles them before writing (and NetPasswordsRead again after).
void NetKeyTable(NetSettings* s, IniKey* table);
// What the dialog puts in place before reading; dataDir ends in a separator.
void NetDefaults(NetSettings* s, const char* dataDir, const char* service);
void NetPasswordsRead(NetSettings* s);
void NetPasswordsForWriting(NetSettings* s);

// What the pages show and hand back.
struct NetFields {
  int mailType = NET_MAIL_POP3;
  std::string incoming, outgoing, mailUser, mailPassword;
  bool mailDelay = false;
  std::string newsServer, newsUser, newsPassword;
  bool authInfo = false;
  std::string realName, email, organization, groupNames;
  std::string backupDays, logFile, logging;
  bool rasDial = false, rasUseExisting = false;
  std::string rasEntry, rasUser, rasPassword, redials;
};

NetFields NetFieldsFromSettings(const NetSettings& s);
// The outgoing field after the user picks another mail type.
std::string NetOutgoingForType(int type, const std::string& outgoing, const NetSettings& s);
// OK: 0 with everything stored and the fixed keys set, else the text id of
// the missing required name (5777 real name, 5778 address) with s untouched.
int NetStoreFields(NetSettings* s, const NetFields& f, const char* dataDir, const char* service);
// A typed number as the fields keep it: its first 4 characters, read as a
// decimal (a non-number is 0).
uint32_t NetNumberField(const std::string& text);

// The advanced dialogs.
struct NetAdvancedFields {
  bool checkTwice = false, deleteMail = false;
  std::string deleteDays, incomingPort, autoTerminate, maxSessions;
  std::string outgoingPort;
  bool threadMailBySubject = false, threadMicrosoftMail = false, mime = false;
  std::string maxUUEncode, maxMime;
  bool hasMime = true;  // the IMAP dialog has no MIME box and leaves the key
};
enum : int { NET_ADVANCED_IMAP = 0, NET_ADVANCED_POP3 = 1, NET_ADVANCED_SMTP = 2 };
// The mail dialog the type opens, -1 for none; sets the three enable flags
// from the type first.
int NetAdvancedForType(NetSettings* s, int type);
NetAdvancedFields NetAdvancedFieldsFrom(const NetSettings& s, int dialog);
void NetAdvancedStore(NetSettings* s, int dialog, const NetAdvancedFields& f);
