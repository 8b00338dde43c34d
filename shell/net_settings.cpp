/*
 * Maps the Internet service's INI section to and from one NetSettings, and converts between those
 * settings and the flat field sets that the setup pages and advanced dialogs show. NetKeyTable
 * binds each key name to a field of one NetSettings, so the same table serves both reading and
 * writing. NetDefaults fills the struct before a read, and the password helpers turn the three
 * password fields between plain and scrambled around each file access. NetFieldsFromSettings
 * derives the mail type and shown servers from the enable flags, and NetStoreFields reverses that
 * on OK, recomputing the flags and overwriting a set of fixed keys. The advanced helpers do the
 * same for ports, deletion and size limits, choosing fields by which of the three mail dialogs is
 * open.
 */
#include "shell/net_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/password_scramble.h"

// Shown as the outgoing server while SMTP receiving is on; NetOutgoingForType treats any outgoing
// text starting with '<' as this marker and swaps the stored gateway back in.
const char kNetOutgoingFromIncoming[] = "<Using Incoming Server Address>";
// Split at the commas by the logging combo; "None" stands for an empty Socket Logging key, mapped
// that way in both NetFieldsFromSettings and NetStoreFields.
const char kNetLoggingChoices[] =
    "None,MailInState,MailOutState,MailIn,MailOut,Kill,Nntp,NntpGetWaiting,NntpGetMsg,NntpGroups,NntpPost,Parse,Ras,"
    "State,All";

namespace {

// snprintf writes at most kIniStringValue - 1 characters and always ends the text, so longer input
// is cut rather than run past a Text field.
void Put(char* dest, const std::string& text) { std::snprintf(dest, kIniStringValue, "%s", text.c_str()); }

std::string Number(uint32_t value) { return std::to_string(value); }

// The password's scrambled form, or the plain one when it would not fit.
void Scramble(char* field) {
  char out[kIniStringValue];
  if (ScrambleIniPassword(field, out, sizeof out)) std::memcpy(field, out, sizeof out);
}
// A field the helper reports it cannot unscramble is left exactly as it was read.
void Unscramble(char* field) {
  char out[kIniStringValue];
  if (UnscrambleIniPassword(field, out, sizeof out)) std::memcpy(field, out, sizeof out);
}

}  // namespace

// The table holds pointers into *s, so it is only usable while s lives and must be rebuilt for
// another NetSettings.
void NetKeyTable(NetSettings* s, IniKey* t) {
  // String rows pass the Text array itself (it decays to char*), flag and unsigned rows the
  // address of their uint32_t; the "" row with a null pointer ends the table.
  const IniKey rows[] = {
      {"Smtp Rx Enabled", &s->smtpRxEnabled, INI_FLAG, 0},
      {"Smtp Mail Gateway", s->smtpMailGateway, INI_STRING, 0},
      {"Smtp Rx Max Sessions", &s->smtpRxMaxSessions, INI_UNSIGNED, 0},
      {"Pop3 Enabled", &s->pop3Enabled, INI_FLAG, 0},
      {"Pop3 Username", s->pop3Username, INI_STRING, 0},
      {"Pop3 Password", s->pop3Password, INI_STRING, 0},
      {"Pop3 Server", s->pop3Server, INI_STRING, 0},
      {"Pop3 Check Twice", &s->pop3CheckTwice, INI_FLAG, 0},
      {"Imap Enabled", &s->imapEnabled, INI_FLAG, 0},
      {"Imap Socket", s->imapSocket, INI_STRING, 0},
      {"Nntp Enabled", &s->nntpEnabled, INI_FLAG, 0},
      {"Nntp Server", s->nntpServer, INI_STRING, 0},
      {"Nntp AuthInfo", s->nntpAuthInfo, INI_STRING, 0},
      {"Nntp AuthInfo User", s->nntpAuthInfoUser, INI_STRING, 0},
      {"Nntp AuthInfo Pass", s->nntpAuthInfoPass, INI_STRING, 0},
      {"Nntp Connect Retries", &s->nntpConnectRetries, INI_UNSIGNED, 0},
      {"Organization", s->organization, INI_STRING, 0},
      {"Real Name", s->realName, INI_STRING, 0},
      {"Email Address", s->emailAddress, INI_STRING, 0},
      {"Auto Terminate Time", &s->autoTerminateTime, INI_UNSIGNED, 0},
      {"Filter Cross Posts", &s->filterCrossPosts, INI_FLAG, 0},
      {"Group Names", s->groupNames, INI_STRING, 0},
      {"Max UUEncode Size", &s->maxUUEncodeSize, INI_UNSIGNED, 0},
      {"Max Mime Size", &s->maxMimeSize, INI_UNSIGNED, 0},
      {"Socket Log File", s->socketLogFile, INI_STRING, 0},
      {"Socket Logging", s->socketLogging, INI_STRING, 0},
      {"Ras Dial", &s->rasDial, INI_FLAG, 0},
      {"Ras Use Existing", &s->rasUseExisting, INI_FLAG, 0},
      {"Ras Entry", s->rasEntry, INI_STRING, 0},
      {"Ras Username", s->rasUsername, INI_STRING, 0},
      {"Ras Password", s->rasPassword, INI_STRING, 0},
      {"Ras Retry Count", &s->rasRetryCount, INI_UNSIGNED, 0},
      {"Archive Delete Age", &s->archiveDeleteAge, INI_UNSIGNED, 0},
      {"Delete Mail", &s->deleteMail, INI_FLAG, 0},
      {"Delete Old Mail", &s->deleteOldMail, INI_UNSIGNED, 0},
      {"Skip Duplicates", &s->skipDuplicates, INI_FLAG, 0},
      {"Thread By Subject", &s->threadBySubject, INI_FLAG, 0},
      {"Thread Microsoft Mail", &s->threadMicrosoftMail, INI_FLAG, 0},
      {"Thread Mail By Subject", &s->threadMailBySubject, INI_FLAG, 0},
      {"Pop Socket", s->popSocket, INI_STRING, 0},
      {"Smtp Server Socket", s->smtpServerSocket, INI_STRING, 0},
      {"Smtp Client Socket", s->smtpClientSocket, INI_STRING, 0},
      {"Nntp Socket", s->nntpSocket, INI_STRING, 0},
      {"Spool Path", s->spoolPath, INI_STRING, 0},
      {"Mime", &s->mime, INI_FLAG, 0},
      {"Mail Delay", &s->mailDelay, INI_FLAG, 0},
      {"Smtp Reject Unknown Mail", &s->smtpRejectUnknownMail, INI_FLAG, 0},
      {"Default User", s->defaultUser, INI_STRING, 0},
      {"Domains", s->domains, INI_STRING, 0},
      {"Send ModeReader", &s->sendModeReader, INI_FLAG, 0},
      {"Delete Temp Files", &s->deleteTempFiles, INI_FLAG, 0},
      {"Forum File", s->forumFile, INI_STRING, 0},
      {"Import Logs", &s->importLogs, INI_FLAG, 0},
      {"Import Logs To", s->importLogsTo, INI_STRING, 0},
      {"Name Server Address", s->nameServerAddress, INI_STRING, 0},
      {"Smtp Send Route", s->smtpSendRoute, INI_STRING, 0},
      {"Ras Number", s->rasNumber, INI_STRING, 0},
      {"Ras Domain", s->rasDomain, INI_STRING, 0},
      {"Pop3 Retry Time", &s->pop3RetryTime, INI_UNSIGNED, 0},
      {"", nullptr, 0, 0},
  };
  // Adding or removing a row without changing kNetKeyCount fails here, because callers size their
  // arrays as kNetKeyCount + 1.
  static_assert(sizeof rows / sizeof rows[0] == kNetKeyCount + 1, "one row per key and the end");
  // Copies every row including the end row, so table must have room for kNetKeyCount + 1 entries.
  std::memcpy(t, rows, sizeof rows);
}

// The memset zeroes every flag and empties every string, so only the keys set below start
// non-zero; for example imapEnabled and smtpRxEnabled start at 0, making POP3 the shown type.
void NetDefaults(NetSettings* s, const char* dataDir, const char* service) {
  std::memset(s, 0, sizeof *s);
  Put(s->smtpMailGateway, "post");
  s->pop3Enabled = 1;
  s->pop3CheckTwice = 1;
  Put(s->imapSocket, "143");
  s->nntpEnabled = 1;
  Put(s->nntpServer, "news");
  Put(s->nntpAuthInfo, "NO");
  s->nntpConnectRetries = 10;
  s->autoTerminateTime = 10;
  s->filterCrossPosts = 1;
  s->maxUUEncodeSize = 1000;
  s->maxMimeSize = 1000;
  s->archiveDeleteAge = 7;
  s->deleteMail = 1;
  s->deleteOldMail = 7;
  s->threadBySubject = 1;
  s->threadMicrosoftMail = 1;
  s->threadMailBySubject = 1;
  Put(s->popSocket, "110");
  Put(s->smtpServerSocket, "25");
  Put(s->smtpClientSocket, "25");
  Put(s->nntpSocket, "119");
  // Relies on dataDir ending in a separator: "data\" and "Net" give "data\Net\".
  Put(s->spoolPath, std::string(dataDir) + service + "\\");
}

// Called after each read and after each write, so the struct in memory always holds the plain
// passwords.
void NetPasswordsRead(NetSettings* s) {
  Unscramble(s->pop3Password);
  Unscramble(s->nntpAuthInfoPass);
  Unscramble(s->rasPassword);
}

// Leaves the fields scrambled; the caller must call NetPasswordsRead once the write is done.
void NetPasswordsForWriting(NetSettings* s) {
  Scramble(s->pop3Password);
  Scramble(s->nntpAuthInfoPass);
  Scramble(s->rasPassword);
}

NetFields NetFieldsFromSettings(const NetSettings& s) {
  NetFields f;
  // SMTP receiving wins over the other flags: the gateway becomes the incoming server and the
  // outgoing field shows the marker.
  if (s.smtpRxEnabled) {
    f.mailType = NET_MAIL_SMTP;
    f.incoming = s.smtpMailGateway;
    f.outgoing = kNetOutgoingFromIncoming;
  } else if (!s.pop3Enabled && !s.imapEnabled) {
    f.mailType = NET_MAIL_NONE;
    f.outgoing = s.smtpMailGateway;
  } else {
    // IMAP is checked first, so if both imapEnabled and pop3Enabled are set the page shows IMAP4;
    // both types keep their server in pop3Server.
    f.mailType = s.imapEnabled ? NET_MAIL_IMAP4 : NET_MAIL_POP3;
    f.incoming = s.pop3Server;
    f.outgoing = s.smtpMailGateway;
  }
  if (s.smtpRxEnabled || s.pop3Enabled || s.imapEnabled) {
    f.mailUser = s.pop3Username;
    f.mailPassword = s.pop3Password;
  }
  f.mailDelay = s.mailDelay != 0;
  f.newsServer = s.nntpServer;
  // Only the exact text "YES" counts as logging on; "NO", "yes" or an empty key all show the
  // no-logon choice.
  f.authInfo = std::strcmp(s.nntpAuthInfo, "YES") == 0;
  f.newsUser = s.nntpAuthInfoUser;
  f.newsPassword = s.nntpAuthInfoPass;
  f.realName = s.realName;
  f.email = s.emailAddress;
  f.organization = s.organization;
  f.groupNames = s.groupNames;
  f.backupDays = Number(s.archiveDeleteAge);
  f.logFile = s.socketLogFile;
  // An empty key shows as "None" so the logging combo finds a match.
  f.logging = s.socketLogging[0] ? s.socketLogging : "None";
  f.rasDial = s.rasDial != 0;
  f.rasUseExisting = s.rasUseExisting != 0;
  f.rasEntry = s.rasEntry;
  f.rasUser = s.rasUsername;
  f.rasPassword = s.rasPassword;
  f.redials = Number(s.rasRetryCount);
  return f;
}

std::string NetOutgoingForType(int type, const std::string& outgoing, const NetSettings& s) {
  if (type == NET_MAIL_SMTP) return kNetOutgoingFromIncoming;
  // Leaving SMTP leaves the marker in the field; its leading '<' makes the stored gateway come
  // back instead.
  if (!outgoing.empty() && outgoing[0] == '<') return s.smtpMailGateway;
  return outgoing;
}

uint32_t NetNumberField(const std::string& text) {
  // Only the first kNetNumberDigits characters count: "12345" becomes 1234, "12x" becomes 12, and
  // "" or "abc" become 0.
  const std::string digits = text.substr(0, kNetNumberDigits);
  return static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 10));
}

int NetStoreFields(NetSettings* s, const NetFields& f, const char* dataDir, const char* service) {
  // The required names are checked before anything is stored, so a refusal
  // leaves the settings as they were.
  if (f.realName.empty()) return 5777;
  if (f.email.empty()) return 5778;
  // All three flags start cleared so exactly one, or none, is set below from the chosen type.
  s->imapEnabled = s->pop3Enabled = s->smtpRxEnabled = 0;
  switch (f.mailType) {
    case NET_MAIL_IMAP4:
    case NET_MAIL_POP3:
      Put(s->pop3Server, f.incoming);
      // The flag is set only with an incoming server: POP3 with an empty server enables nothing
      // and reads back as NONE.
      if (!f.incoming.empty()) (f.mailType == NET_MAIL_IMAP4 ? s->imapEnabled : s->pop3Enabled) = 1;
      Put(s->smtpMailGateway, f.outgoing);
      break;
    case NET_MAIL_SMTP:
      Put(s->smtpMailGateway, f.incoming);
      // Likewise SMTP receiving turns on only when a gateway was typed.
      s->smtpRxEnabled = !f.incoming.empty();
      break;
    default: Put(s->smtpMailGateway, f.outgoing); break;
  }
  // User, password and delay are kept from the fields only for IMAP or POP3; other types keep the
  // old user and password but always clear the delay.
  if (s->pop3Enabled || s->imapEnabled) {
    Put(s->pop3Username, f.mailUser);
    Put(s->pop3Password, f.mailPassword);
    s->mailDelay = f.mailDelay;
  } else {
    s->mailDelay = 0;
  }
  // The terminate time is 0 unless receiving SMTP, and an SMTP setup that had 0 gets 10; any other
  // stored value is kept.
  if (!s->smtpRxEnabled)
    s->autoTerminateTime = 0;
  else if (s->autoTerminateTime == 0)
    s->autoTerminateTime = 10;
  Put(s->nntpServer, f.newsServer);
  s->nntpEnabled = !f.newsServer.empty();
  // With no news server the stored logon choice, user and password are left unchanged.
  if (!f.newsServer.empty()) {
    Put(s->nntpAuthInfo, f.authInfo ? "YES" : "NO");
    Put(s->nntpAuthInfoUser, f.newsUser);
    Put(s->nntpAuthInfoPass, f.newsPassword);
  }
  Put(s->realName, f.realName);
  Put(s->emailAddress, f.email);
  Put(s->organization, f.organization);
  std::string groups = f.groupNames;
  // "a;b" is stored as "a;b;", while an empty list stays empty.
  if (!groups.empty() && groups.back() != ';') groups += ';';
  Put(s->groupNames, groups);
  s->archiveDeleteAge = NetNumberField(f.backupDays);
  // 259 characters matches the log file field's limit of MAX_PATH - 1.
  Put(s->socketLogFile, f.logFile.substr(0, 259));
  // The inverse of NetFieldsFromSettings: choosing "None" stores an empty key.
  Put(s->socketLogging, f.logging == "None" ? "" : f.logging);
  Put(s->rasEntry, f.rasEntry);
  s->rasDial = f.rasDial;
  s->rasUseExisting = f.rasUseExisting;
  Put(s->rasUsername, f.rasUser);
  Put(s->rasPassword, f.rasPassword);
  s->rasRetryCount = NetNumberField(f.redials);
  // These keys are not shown on any page; every successful OK writes them with these fixed values,
  // whatever the file held.
  s->smtpRejectUnknownMail = 0;
  Put(s->defaultUser, "messages");
  Put(s->domains, "");
  s->sendModeReader = 1;
  s->deleteTempFiles = 1;
  // Same dataDir-plus-service rule as the spool path, ending in the confs.sel file name.
  Put(s->forumFile, std::string(dataDir) + service + "\\confs.sel");
  s->importLogs = 1;
  Put(s->importLogsTo, "actions/information");
  Put(s->nameServerAddress, "");
  Put(s->smtpSendRoute, "GATEWAY");
  Put(s->rasNumber, "");
  Put(s->rasDomain, "");
  s->pop3RetryTime = 10;
  return 0;
}

int NetAdvancedForType(NetSettings* s, int type) {
  // Exactly one flag is set for IMAP4, POP3 or SMTP and none for NONE; the change stays in the
  // settings even if the dialog is then cancelled, until NetStoreFields resets the flags on OK.
  s->imapEnabled = type == NET_MAIL_IMAP4;
  s->pop3Enabled = type == NET_MAIL_POP3;
  s->smtpRxEnabled = type == NET_MAIL_SMTP;
  switch (type) {
    case NET_MAIL_IMAP4: return NET_ADVANCED_IMAP;
    case NET_MAIL_POP3: return NET_ADVANCED_POP3;
    case NET_MAIL_SMTP: return NET_ADVANCED_SMTP;
    default: return -1;
  }
}

NetAdvancedFields NetAdvancedFieldsFrom(const NetSettings& s, int dialog) {
  NetAdvancedFields f;
  // The IMAP dialog has no MIME box, so hasMime is false only there.
  f.hasMime = dialog != NET_ADVANCED_IMAP;
  if (dialog == NET_ADVANCED_SMTP) {
    f.autoTerminate = Number(s.autoTerminateTime);
    f.maxSessions = Number(s.smtpRxMaxSessions);
    // The SMTP dialog's incoming port is the SMTP client socket; the other dialogs show the IMAP
    // or POP socket for their type.
    f.incomingPort = s.smtpClientSocket;
  } else {
    f.checkTwice = s.pop3CheckTwice != 0;
    f.deleteMail = s.deleteMail != 0;
    f.deleteDays = Number(s.deleteOldMail);
    f.incomingPort = dialog == NET_ADVANCED_IMAP ? s.imapSocket : s.popSocket;
  }
  f.outgoingPort = s.smtpServerSocket;
  f.threadMailBySubject = s.threadMailBySubject != 0;
  f.threadMicrosoftMail = s.threadMicrosoftMail != 0;
  f.mime = s.mime != 0;
  f.maxUUEncode = Number(s.maxUUEncodeSize);
  f.maxMime = Number(s.maxMimeSize);
  return f;
}

void NetAdvancedStore(NetSettings* s, int dialog, const NetAdvancedFields& f) {
  // Ports are cut to kNetNumberDigits characters but not parsed, so "80808" is stored as "8080"
  // and non-digits are kept as typed.
  const auto port = [](const std::string& text) { return text.substr(0, kNetNumberDigits); };
  if (dialog == NET_ADVANCED_SMTP) {
    s->autoTerminateTime = NetNumberField(f.autoTerminate);
    s->smtpRxMaxSessions = NetNumberField(f.maxSessions);
    Put(s->smtpClientSocket, port(f.incomingPort));
  } else {
    s->pop3CheckTwice = f.checkTwice;
    s->deleteMail = f.deleteMail;
    s->deleteOldMail = NetNumberField(f.deleteDays);
    Put(dialog == NET_ADVANCED_IMAP ? s->imapSocket : s->popSocket, port(f.incomingPort));
  }
  Put(s->smtpServerSocket, port(f.outgoingPort));
  s->threadMailBySubject = f.threadMailBySubject;
  s->threadMicrosoftMail = f.threadMicrosoftMail;
  // The IMAP dialog has no MIME box: its OK leaves the key as it was.
  if (dialog != NET_ADVANCED_IMAP) s->mime = f.mime;
  s->maxUUEncodeSize = NetNumberField(f.maxUUEncode);
  s->maxMimeSize = NetNumberField(f.maxMime);
}
