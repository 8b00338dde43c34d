/*
 * Tests proxy settings through read and write callbacks keyed by ini names, using a map as the
 * store. The tests cover a round trip with a scrambled password, parsing of bad stored values and
 * cutting of overlong ones, the password limit that still fits a scrambled key, which fields each
 * proxy type enables, and the accepted port range.
 */
#include "shell/proxy_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Keys = std::map<std::string, std::string>;

// A missing key reads as an empty string, the same as a stored empty value.
ProxySettings Read(const Keys& keys) {
  return ReadProxySettings([&keys](const char* key) {
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
  });
}

Keys Written(const ProxySettings& settings) {
  Keys keys;
  WriteProxySettings(settings, [&keys](const char* key, const std::string& value) { keys[key] = value; });
  return keys;
}

TEST(ProxySettings, WrittenAndReadBackTheSame) {
  ProxySettings s;
  s.type = PROXY_SOCKS5;
  s.server = "gate.example";
  s.port = "1080";
  s.user = "me";
  // Includes a space, a tilde and an exclamation mark to exercise the scrambling.
  s.password = "Pa ss~word!";
  const Keys keys = Written(s);
  // The type is stored as its number.
  EXPECT_EQ(keys.at("Proxy Type"), "2");
  EXPECT_NE(keys.at("Proxy Password"), s.password) << "never stored plain";
  EXPECT_EQ(keys.at("Proxy Password")[0], '$');
  const ProxySettings back = Read(keys);
  EXPECT_EQ(back.type, s.type);
  EXPECT_EQ(back.server, s.server);
  EXPECT_EQ(back.port, s.port);
  EXPECT_EQ(back.user, s.user);
  EXPECT_EQ(back.password, s.password);
}

// With no proxy the server and user are still written, so they survive a later switch back. An
// empty password is stored as an empty value, not scrambled.
TEST(ProxySettings, EmptyPasswordIsAnEmptyValueAndDisabledFieldsStillWrite) {
  ProxySettings s;
  s.type = PROXY_NONE;
  s.server = "kept";
  s.user = "kept too";
  const Keys keys = Written(s);
  EXPECT_EQ(keys.at("Proxy Password"), "");
  EXPECT_EQ(keys.at("Proxy Server"), "kept");
  EXPECT_EQ(keys.at("Proxy User"), "kept too");
  EXPECT_EQ(keys.at("Proxy Type"), "0");
}

TEST(ProxySettings, BadStoredValuesReadSafely) {
  struct Case {
    const char* type;
    int read;
  };
  // Only "1" and "2" select a proxy; empty, out of range, negative or word values read as none.
  for (const Case& c : {Case{"", PROXY_NONE}, Case{"1", PROXY_WEB}, Case{"2", PROXY_SOCKS5}, Case{"3", PROXY_NONE},
                        Case{"-1", PROXY_NONE}, Case{"web", PROXY_NONE}})
    EXPECT_EQ(Read({{"Proxy Type", c.type}}).type, c.read) << c.type;
  // Values longer than a key holds are cut; a plain stored password reads as it is.
  const ProxySettings s = Read({{"Proxy Server", std::string(300, 's')}, {"Proxy Password", "plain"}});
  // A 300-character server name is cut to kProxyValueMax, and a password without the '$' mark
  // reads back unchanged.
  EXPECT_EQ(s.server.size(), static_cast<size_t>(kProxyValueMax));
  EXPECT_EQ(s.password, "plain");
}

TEST(ProxySettings, APasswordAtTheFieldLimitFitsItsKeyScrambled) {
  ProxySettings s;
  // ProxyPasswordLimit is the longest plain password whose scrambled form still fits
  // kProxyValueMax.
  s.password = std::string(ProxyPasswordLimit(), 'p');
  const Keys keys = Written(s);
  EXPECT_LE(keys.at("Proxy Password").size(), static_cast<size_t>(kProxyValueMax));
  EXPECT_EQ(Read(keys).password, s.password);
}

TEST(ProxySettings, EachTypeEnablesItsFieldsAndBringsItsPort) {
  struct Case {
    int type;
    bool server, user;
    const char* port;
  };
  for (const Case& c : {Case{PROXY_NONE, false, false, ""}, Case{PROXY_WEB, true, false, "8080"},
                        Case{PROXY_SOCKS5, true, true, "1080"}}) {
    EXPECT_EQ(ProxyServerEnabled(c.type), c.server) << c.type;
    EXPECT_EQ(ProxyUserEnabled(c.type), c.user) << c.type;
    EXPECT_STREQ(ProxyUsualPort(c.type), c.port) << c.type;
  }
}

// An empty port is left to the engines; anything else is a port number.
TEST(ProxySettings, PortAcceptedOnlyInThePortRange) {
  // Digits only, from 1 to 65535; a leading space, letters, 0 and anything larger are rejected.
  const struct {
    const char* port;
    bool accepted;
  } cases[] = {{"", true},       {"1", true},    {"8080", true},  {"65535", true}, {"0", false},
               {"65536", false}, {"99999", false}, {"80808080", false}, {"80a", false}, {" 80", false}};
  for (const auto& c : cases) EXPECT_EQ(ProxyPortAcceptable(c.port), c.accepted) << c.port;
}

}  // namespace
