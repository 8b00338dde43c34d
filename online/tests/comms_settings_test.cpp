/*
 * Checks the comms settings helpers against fixed results: the ini key tables of a service and of
 * a session, the defaults each service and session number gets, the round trip through stored
 * form, session lookup and button states, and modem section parsing. Each test fills plain
 * settings structs through the helpers and compares fields or key lists. Tables are read until an
 * entry whose key begins with a null character, so every table the helpers write must end with
 * such a row.
 */
#include "online/comms_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "core/password_scramble.h"

namespace {

// Gathers a table's keys in order, stopping at the first entry with an empty key; a table written
// without that end row would be read past its end.
std::vector<std::string> Keys(const IniKey* table) {
  std::vector<std::string> keys;
  for (; table->key[0]; ++table) keys.push_back(table->key);
  return keys;
}

TEST(CommsSettings, TablesKeepTheirOrderAndSavingPicksTheServicesSecondTable) {
  CommsServiceSettings service;
  CommsSessionSettings session;
  // One buffer of kCommsTableRows entries is reused for every table, so each call must rewrite it
  // up to and including its end row.
  IniKey t[kCommsTableRows];
  CommsServiceTable(&service, 0, t);
  EXPECT_EQ(Keys(t).front(), "Name");
  EXPECT_EQ(Keys(t).back(), "Download Directory");
  EXPECT_EQ(Keys(t).size(), 11u);
  CommsServiceTable(&service, 1, t);
  EXPECT_EQ(Keys(t),
            (std::vector<std::string>{"Mail Name", "Personal Address", "Forum File", "Set Options", "Script Directory",
                                      "Connect Script", "Disconnect Script", "Local HMN"}));
  CommsServiceTable(&service, 2, t);
  EXPECT_EQ(Keys(t), std::vector<std::string>{"Thread By Subject"});
  CommsSessionTable(&session, 0, t);
  EXPECT_EQ(Keys(t).size(), 23u);
  EXPECT_EQ(Keys(t).front(), "Description");
  EXPECT_EQ(Keys(t).back(), "Ras Password");
  CommsSessionTable(&session, 1, t);
  EXPECT_EQ(Keys(t), (std::vector<std::string>{"Network", "Flow Control", "QVX Packet Size", "QVX Timeout", "7 Bit"}));
  CommsSessionTable(&session, 2, t);
  EXPECT_EQ(Keys(t), (std::vector<std::string>{"Block Write", "Old Zmodem", "Scriptname"}));
  // Saving with true writes tables 0 and 1, with false tables 0 and 2, so the one-key "Thread By
  // Subject" table is saved only in the false case.
  EXPECT_EQ(CommsTablesToSave(true), (std::vector<int>{0, 1}));
  EXPECT_EQ(CommsTablesToSave(false), (std::vector<int>{0, 2}));
}

TEST(CommsSettings, DefaultsDifferByServiceAndSession) {
  struct Case {
    const char* service;
    int session;
    bool telephony;
    const char *description, *port, *init;
    // deleteMail also serves as the expected threadMailBySubject, since both are 1 for dvn and 0
    // for quorl.
    uint32_t speed, deleteMail;
  } cases[] = {
      {"dvn", 1, true, "DVN Connection", "TELEPHONY", "ATS0=0 Q0 V1 &C1&D2", 19200, 1},
      {"dvn", 1, false, "DVN Connection", "COM1", "ATS0=0 Q0 V1 &C1&D2", 19200, 1},
      {"quorl", 1, true, "Quorl Connection", "COM1", "AT&F", 38400, 0},
      {"quorl", 7, true, "Session Number 7", "COM1", "AT&F", 38400, 0},
  };
  // Session 1 takes its description from the service, other numbers get "Session Number N"; the
  // port is TELEPHONY only for dvn with telephony on, while quorl keeps COM1.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.service) + " " + std::to_string(c.session));
    CommsSessionSettings s;
    CommsSessionDefaults(&s, "C:\\data\\", c.service, c.session, c.telephony);
    EXPECT_STREQ(s.description, c.description);
    EXPECT_STREQ(s.port, c.port);
    EXPECT_STREQ(s.init, c.init);
    EXPECT_EQ(s.speed, c.speed);
    EXPECT_EQ(s.flowControl, 2u);
    EXPECT_EQ(s.qvxPacketSize, 1024u);
    // The directory is the data path, the service name and a backslash, e.g. "C:\data\dvn\".
    EXPECT_STREQ(s.directory, (std::string("C:\\data\\") + c.service + "\\").c_str());
    CommsServiceSettings v;
    CommsServiceDefaults(&v, "C:\\data\\", c.service);
    EXPECT_EQ(v.deleteMail, c.deleteMail);
    EXPECT_EQ(v.threadMailBySubject, c.deleteMail);
    EXPECT_EQ(v.fetchmail, 1u);
    EXPECT_EQ(v.localHmn, 0u);
    EXPECT_STREQ(v.downloadDirectory, "C:\\data\\download\\");
    EXPECT_STREQ(v.forumFile, (std::string("C:\\data\\") + c.service + "\\confs.sel").c_str());
  }
}

TEST(CommsSettings, StoredFormsRoundTrip) {
  CommsServiceSettings v;
  CommsServiceDefaults(&v, "C:\\data\\", "dvn");
  std::strcpy(v.pass, "Secret 1");
  // Writing puts a '$' marker first in the password and drops the download directory's trailing
  // backslash; reading back restores both.
  CommsServiceForWriting(&v);
  EXPECT_EQ(v.pass[0], '$');
  EXPECT_STREQ(v.downloadDirectory, "C:\\data\\download");
  CommsServiceAfterRead(&v);
  EXPECT_STREQ(v.pass, "Secret 1");
  EXPECT_STREQ(v.downloadDirectory, "C:\\data\\download\\");
  // An empty password is stored empty, not as the bare marker.
  v.pass[0] = 0;
  CommsServiceForWriting(&v);
  EXPECT_STREQ(v.pass, "");

  CommsSessionSettings s;
  CommsSessionDefaults(&s, "C:\\data\\", "quorl", 1, true);
  std::strcpy(s.rasPassword, "dial pw");
  CommsSessionForWriting(&s);
  char plain[64];
  // The RAS password is stored scrambled, so it is checked by unscrambling rather than by
  // comparing text.
  ASSERT_TRUE(UnscrambleIniPassword(s.rasPassword, plain, sizeof plain));
  EXPECT_STREQ(plain, "dial pw");
  EXPECT_STRNE(s.rasPassword, "dial pw");
  // The port is overwritten before each read, so the map's order does not matter: digits 1 and 4
  // become COM names, 5 becomes WINSOCK, 6 stays "6", and names stay as they are.
  for (const auto& [stored, shown] : std::map<std::string, std::string>{
           {"1", "COM1"}, {"4", "COM4"}, {"5", "WINSOCK"}, {"6", "6"}, {"COM2", "COM2"}, {"TELEPHONY", "TELEPHONY"}}) {
    std::strcpy(s.port, stored.c_str());
    CommsSessionAfterRead(&s);
    EXPECT_STREQ(s.port, shown.c_str()) << stored;
  }
}

TEST(CommsSettings, FindSessionAndButtons) {
  const auto listed = [](std::initializer_list<int> sessions) {
    return [sessions](int n) {
      for (int s : sessions)
        if (s == n) return true;
      return false;
    };
  };
  // With false the result is the lowest number in use, with true the lowest free one, and 0 when
  // there is none; {4, 2} gives 2 and {1, 2, 4} gives 3.
  EXPECT_EQ(FindSession(false, listed({})), 0);
  EXPECT_EQ(FindSession(true, listed({})), 1);
  EXPECT_EQ(FindSession(false, listed({4, 2})), 2);
  EXPECT_EQ(FindSession(true, listed({1, 2, 4})), 3);
  const auto every = [](int) { return true; };
  EXPECT_EQ(FindSession(true, every), 0) << "no session 0 or 20";

  struct Case {
    int listed;
    const char* port;
    CommsButtons want;
  } cases[] = {
      {1, "COM1", {true, false, false, true, true}},
      {2, "WINSOCK", {true, true, true, false, false}},
      {18, "TELEPHONY", {true, true, false, true, false}},
      {19, "COM4", {false, true, false, true, true}},
  };
  // Listing 19 turns off New, listing 1 turns off Delete, WINSOCK keeps dial-up but drops modem
  // and baud, and TELEPHONY keeps the modem without baud.
  for (const Case& c : cases) {
    const CommsButtons b = CommsButtonsFor(c.listed, c.port);
    SCOPED_TRACE(std::to_string(c.listed) + " " + c.port);
    EXPECT_EQ(b.newSession, c.want.newSession);
    EXPECT_EQ(b.deleteSession, c.want.deleteSession);
    EXPECT_EQ(b.dialUp, c.want.dialUp);
    EXPECT_EQ(b.modem, c.want.modem);
    EXPECT_EQ(b.baudAndDial, c.want.baudAndDial);
  }
}

TEST(CommsSettings, ModemSectionsFillOverTheDefaults) {
  const std::map<std::string, std::string> section = {
      {"Init", "\"AT&F&C1\""}, {"Hangup", "H"}, {"Tone", "DT"}, {"Flow Control", "1"}};
  // The lookup answers false for absent keys, which leaves those strings at their defaults.
  const CommsModemStrings m = CommsModemFrom(true, [&](const char* key, std::string* value) {
    auto at = section.find(key);
    if (at == section.end()) return false;
    *value = at->second;
    return true;
  });
  // Quotes around a value are removed, and a value lacking "AT" gets it in front, so "H" becomes
  // "ATH".
  EXPECT_EQ(m.init, "AT&F&C1");
  EXPECT_EQ(m.hangup, "ATH");
  EXPECT_EQ(m.tone, "ATDT");
  EXPECT_EQ(m.pulse, "ATDP") << "default";
  EXPECT_EQ(m.ack, "OK") << "default";
  EXPECT_EQ(m.flowControl, 1);
  const CommsModemStrings none = CommsModemFrom(false, [](const char*, std::string*) { return false; });
  EXPECT_EQ(none.init, "AT&F");
  EXPECT_EQ(none.flowControl, -1);
  // Empty items, including the one after a trailing comma, are dropped.
  EXPECT_EQ(SplitCommaList("a,,b,"), (std::vector<std::string>{"a", "b"}));
  // A drive root or a path that starts with two backslashes is not created.
  EXPECT_TRUE(CommsCreatesDownloadDirectory("C:\\dl"));
  EXPECT_FALSE(CommsCreatesDownloadDirectory("C:\\"));
  EXPECT_FALSE(CommsCreatesDownloadDirectory("\\\\x"));
}

}  // namespace
