#include "shell/net_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Section = std::map<std::string, std::string>;

// The profile reader and writer's rules for each row type, on a map.
void Write(NetSettings* s, Section* out, std::vector<std::string>* order = nullptr) {
  IniKey table[kNetKeyCount + 1];
  NetPasswordsForWriting(s);
  NetKeyTable(s, table);
  for (IniKey* row = table; row->key[0]; ++row) {
    const uint32_t number = row->type == INI_STRING ? 0 : *static_cast<uint32_t*>(row->target);
    (*out)[row->key] = row->type == INI_STRING ? static_cast<char*>(row->target)
                       : row->type == INI_FLAG ? (number ? "YES" : "NO")
                                               : std::to_string(number);
    if (order) order->push_back(row->key);
  }
  NetPasswordsRead(s);
}

void Read(const Section& in, NetSettings* s) {
  IniKey table[kNetKeyCount + 1];
  NetKeyTable(s, table);
  for (IniKey* row = table; row->key[0]; ++row) {
    auto it = in.find(row->key);
    if (it == in.end()) continue;
    if (row->type == INI_STRING)
      std::snprintf(static_cast<char*>(row->target), kIniStringValue, "%s", it->second.c_str());
    else if (row->type == INI_FLAG)
      *static_cast<uint32_t*>(row->target) = it->second[0] == 'Y' || it->second[0] == 'y' || it->second[0] == '1';
    else
      *static_cast<uint32_t*>(row->target) = static_cast<uint32_t>(std::strtoul(it->second.c_str(), nullptr, 10));
  }
  NetPasswordsRead(s);
}

NetSettings Fresh() {
  NetSettings s;
  NetDefaults(&s, "C:\\data\\", "net");
  return s;
}

NetFields Named(NetFields f) {
  f.realName = "Ann Example";
  f.email = "ann@example.org";
  return f;
}

TEST(NetSettings, TableBindsEachKeyOnceInRowOrder) {
  NetSettings s = Fresh();
  Section section;
  std::vector<std::string> order;
  Write(&s, &section, &order);
  ASSERT_EQ(order.size(), static_cast<size_t>(kNetKeyCount));
  EXPECT_EQ(section.size(), order.size()) << "no key twice";
  EXPECT_EQ(order.front(), "Smtp Rx Enabled");
  EXPECT_EQ(order[21], "Group Names");
  EXPECT_EQ(order[44], "Mime");
  EXPECT_EQ(order.back(), "Pop3 Retry Time");
  IniKey table[kNetKeyCount + 1];
  NetKeyTable(&s, table);
  std::set<void*> targets;
  for (IniKey* row = table; row->key[0]; ++row) targets.insert(row->target);
  EXPECT_EQ(targets.size(), static_cast<size_t>(kNetKeyCount)) << "every row its own variable";
  EXPECT_EQ(section.at("Spool Path"), "C:\\data\\net\\");
  EXPECT_EQ(section.at("Nntp Socket"), "119");
  EXPECT_EQ(section.at("Pop3 Enabled"), "YES");
  EXPECT_EQ(section.at("Pop3 Password"), "$") << "an empty password is the marker alone";
}

TEST(NetSettings, WrittenAndReadBackTheSameWithPasswordsNeverPlain) {
  NetSettings s = Fresh();
  NetFields f = Named(NetFieldsFromSettings(s));
  f.mailType = NET_MAIL_IMAP4;
  f.incoming = "imap.example.org";
  f.mailUser = "ann";
  f.mailPassword = "Se cret~1";
  f.newsServer = "news.example.org";
  f.authInfo = true;
  f.newsUser = "reader";
  f.newsPassword = "n3ws";
  f.rasDial = true;
  f.rasEntry = "Office";
  f.rasPassword = std::string(kNetPasswordLimit, 'p');
  ASSERT_EQ(NetStoreFields(&s, f, "C:\\data\\", "net"), 0);
  Section section;
  Write(&s, &section);
  for (const char* key : {"Pop3 Password", "Nntp AuthInfo Pass", "Ras Password"}) {
    EXPECT_EQ(section.at(key)[0], '$') << key;
  }
  EXPECT_NE(section.at("Pop3 Password"), "$Se cret~1");
  NetSettings back = Fresh();
  Read(section, &back);
  const NetFields again = NetFieldsFromSettings(back);
  EXPECT_EQ(again.mailType, NET_MAIL_IMAP4);
  EXPECT_EQ(again.incoming, "imap.example.org");
  EXPECT_EQ(again.mailPassword, "Se cret~1");
  EXPECT_EQ(again.newsPassword, "n3ws");
  EXPECT_TRUE(again.authInfo);
  EXPECT_EQ(again.rasPassword, f.rasPassword) << "the longest password the field takes still fits";
  EXPECT_EQ(again.rasEntry, "Office");
  EXPECT_EQ(std::string(back.forumFile), "C:\\data\\net\\confs.sel");
  Section second;
  Write(&back, &second);
  EXPECT_EQ(second, section);
}

TEST(NetSettings, MailTypeShownFromTheFlags) {
  struct Case {
    uint32_t smtp, pop3, imap;
    int type;
    const char *incoming, *outgoing;
  } cases[] = {
      {1, 1, 0, NET_MAIL_SMTP, "gate", kNetOutgoingFromIncoming},
      {0, 0, 0, NET_MAIL_NONE, "", "gate"},
      {0, 1, 1, NET_MAIL_IMAP4, "in", "gate"},
      {0, 1, 0, NET_MAIL_POP3, "in", "gate"},
  };
  for (const Case& c : cases) {
    NetSettings s = Fresh();
    std::strcpy(s.smtpMailGateway, "gate");
    std::strcpy(s.pop3Server, "in");
    std::strcpy(s.pop3Username, "who");
    s.smtpRxEnabled = c.smtp;
    s.pop3Enabled = c.pop3;
    s.imapEnabled = c.imap;
    const NetFields f = NetFieldsFromSettings(s);
    EXPECT_EQ(f.mailType, c.type);
    EXPECT_EQ(f.incoming, c.incoming);
    EXPECT_EQ(f.outgoing, c.outgoing);
    EXPECT_EQ(f.mailUser, c.type == NET_MAIL_NONE ? "" : "who");
  }
  NetSettings s = Fresh();
  EXPECT_EQ(NetOutgoingForType(NET_MAIL_SMTP, "out", s), kNetOutgoingFromIncoming);
  EXPECT_EQ(NetOutgoingForType(NET_MAIL_POP3, kNetOutgoingFromIncoming, s), "post");
  EXPECT_EQ(NetOutgoingForType(NET_MAIL_NONE, "out", s), "out");
}

TEST(NetSettings, OkRules) {
  {  // POP3 without a server: neither POP3 nor IMAP on, the delay off.
    NetSettings s = Fresh();
    NetFields f = Named(NetFieldsFromSettings(s));
    f.mailType = NET_MAIL_POP3;
    f.incoming.clear();
    f.mailDelay = true;
    ASSERT_EQ(NetStoreFields(&s, f, "C:\\d\\", "net"), 0);
    EXPECT_EQ(s.pop3Enabled, 0u);
    EXPECT_EQ(s.imapEnabled, 0u);
    EXPECT_EQ(s.mailDelay, 0u);
    EXPECT_EQ(s.autoTerminateTime, 0u) << "no SMTP receiving, no terminate time";
  }
  {  // SMTP with a server: on, and a terminate time of 0 becomes 10.
    NetSettings s = Fresh();
    s.autoTerminateTime = 0;
    NetFields f = Named(NetFieldsFromSettings(s));
    f.mailType = NET_MAIL_SMTP;
    f.incoming = "mx";
    ASSERT_EQ(NetStoreFields(&s, f, "C:\\d\\", "net"), 0);
    EXPECT_EQ(s.smtpRxEnabled, 1u);
    EXPECT_STREQ(s.smtpMailGateway, "mx");
    EXPECT_EQ(s.autoTerminateTime, 10u);
  }
  struct Groups {
    const char *typed, *stored;
  } groups[] = {{"staff", "staff;"}, {"staff;", "staff;"}, {"", ""}};
  for (const Groups& g : groups) {
    NetSettings s = Fresh();
    NetFields f = Named(NetFieldsFromSettings(s));
    f.groupNames = g.typed;
    f.logging = "None";
    ASSERT_EQ(NetStoreFields(&s, f, "C:\\d\\", "net"), 0);
    EXPECT_STREQ(s.groupNames, g.stored) << g.typed;
    EXPECT_STREQ(s.socketLogging, "") << "None stores empty";
  }
  {  // Without a news server only the server and the flag change.
    NetSettings s = Fresh();
    std::strcpy(s.nntpAuthInfo, "YES");
    NetFields f = Named(NetFieldsFromSettings(s));
    f.newsServer.clear();
    f.authInfo = false;
    ASSERT_EQ(NetStoreFields(&s, f, "C:\\d\\", "net"), 0);
    EXPECT_EQ(s.nntpEnabled, 0u);
    EXPECT_STREQ(s.nntpAuthInfo, "YES");
  }
}

TEST(NetSettings, MissingNameOrAddressStoresNothing) {
  for (int missing : {5777, 5778}) {
    NetSettings s = Fresh();
    std::strcpy(s.organization, "before");
    const NetSettings before = s;
    NetFields f = Named(NetFieldsFromSettings(s));
    f.mailType = NET_MAIL_SMTP;
    f.incoming = "changed";
    f.organization = "after";
    (missing == 5777 ? f.realName : f.email).clear();
    EXPECT_EQ(NetStoreFields(&s, f, "C:\\d\\", "net"), missing);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << missing;
  }
}

TEST(NetSettings, NumbersTakeFourCharacters) {
  EXPECT_EQ(NetNumberField("12345"), 1234u);
  EXPECT_EQ(NetNumberField("abc"), 0u);
  EXPECT_EQ(NetNumberField(""), 0u);
  NetSettings s = Fresh();
  NetFields f = Named(NetFieldsFromSettings(s));
  f.redials = "99999";
  f.backupDays = "x";
  ASSERT_EQ(NetStoreFields(&s, f, "C:\\d\\", "net"), 0);
  EXPECT_EQ(s.rasRetryCount, 9999u);
  EXPECT_EQ(s.archiveDeleteAge, 0u);
}

TEST(NetSettings, AdvancedDialogsPerType) {
  NetSettings s = Fresh();
  EXPECT_EQ(NetAdvancedForType(&s, NET_MAIL_NONE), -1);
  EXPECT_EQ(NetAdvancedForType(&s, NET_MAIL_SMTP), NET_ADVANCED_SMTP);
  EXPECT_EQ(s.smtpRxEnabled + s.pop3Enabled + s.imapEnabled, 1u);
  EXPECT_EQ(NetAdvancedForType(&s, NET_MAIL_IMAP4), NET_ADVANCED_IMAP);
  EXPECT_EQ(s.imapEnabled, 1u);
  EXPECT_EQ(s.pop3Enabled, 0u);

  s.mime = 1;
  NetAdvancedFields imap = NetAdvancedFieldsFrom(s, NET_ADVANCED_IMAP);
  EXPECT_FALSE(imap.hasMime);
  EXPECT_EQ(imap.incomingPort, "143");
  imap.mime = false;  // no box holds it
  imap.incomingPort = "99310";
  imap.deleteDays = "30";
  NetAdvancedStore(&s, NET_ADVANCED_IMAP, imap);
  EXPECT_EQ(s.mime, 1u) << "the IMAP dialog leaves MIME as it was";
  EXPECT_STREQ(s.imapSocket, "9931") << "ports keep 4 characters";
  EXPECT_STREQ(s.popSocket, "110");
  EXPECT_EQ(s.deleteOldMail, 30u);

  NetAdvancedFields pop = NetAdvancedFieldsFrom(s, NET_ADVANCED_POP3);
  EXPECT_EQ(pop.incomingPort, "110");
  pop.mime = false;
  NetAdvancedStore(&s, NET_ADVANCED_POP3, pop);
  EXPECT_EQ(s.mime, 0u);

  NetAdvancedFields smtp = NetAdvancedFieldsFrom(s, NET_ADVANCED_SMTP);
  EXPECT_EQ(smtp.incomingPort, "25");
  smtp.autoTerminate = "5";
  smtp.maxSessions = "3";
  smtp.incomingPort = "2525";
  NetAdvancedStore(&s, NET_ADVANCED_SMTP, smtp);
  EXPECT_EQ(s.autoTerminateTime, 5u);
  EXPECT_EQ(s.smtpRxMaxSessions, 3u);
  EXPECT_STREQ(s.smtpClientSocket, "2525");
  EXPECT_EQ(s.deleteOldMail, 30u) << "the SMTP dialog has no mail-deleting fields";
}

}  // namespace
