// The proxy settings: the five Main keys and the rules of the dialog's fields.
#include "shell/proxy_model.h"

#include <vector>

#include "core/password_scramble.h"
#include "core/text1252.h"

namespace {

// Strings longer than kProxyValueMax (199) characters are cut. Shorter ones pass through
// unchanged.
std::string Cut(const std::string& value) { return value.substr(0, kProxyValueMax); }

}  // namespace

ProxySettings ReadProxySettings(const ProxyKeyReader& read) {
  ProxySettings s;
  const std::string type = read("Proxy Type");
  // Only "1" and "2" pick a proxy type. Any other text, including a missing key, reads as none.
  s.type = type == "1" ? PROXY_WEB : type == "2" ? PROXY_SOCKS5 : PROXY_NONE;
  s.server = Cut(read("Proxy Server"));
  s.port = Cut(read("Proxy Port"));
  s.user = Cut(read("Proxy User"));
  const std::string stored = read("Proxy Password");
  std::vector<char> plain(stored.size() + 1);
  // The buffer is one byte longer than the stored text. A failed unscramble leaves the password
  // empty.
  s.password = UnscrambleIniPassword(stored.c_str(), plain.data(), plain.size()) ? plain.data() : "";
  return s;
}

void WriteProxySettings(const ProxySettings& settings, const ProxyKeyWriter& write) {
  write("Proxy Type", std::to_string(settings.type));
  write("Proxy Server", Cut(settings.server));
  write("Proxy Port", Cut(settings.port));
  write("Proxy User", Cut(settings.user));
  // The password is cut to 198 characters. The buffer of size + 2 leaves room for the one extra
  // scrambled character and the terminator.
  const std::string password = settings.password.substr(0, static_cast<size_t>(ProxyPasswordLimit()));
  std::vector<char> scrambled(password.size() + 2);
  const bool made = ScrambleIniPassword(password.c_str(), scrambled.data(), scrambled.size());
  const std::string stored = made ? scrambled.data() : "";
  // A failed scramble, and a scrambled result of "$", are both written as an empty value.
  write("Proxy Password", stored == "$" ? "" : stored);
}

const char* ProxyUsualPort(int type) { return type == PROXY_WEB ? "8080" : type == PROXY_SOCKS5 ? "1080" : ""; }
bool ProxyServerEnabled(int type) { return type == PROXY_WEB || type == PROXY_SOCKS5; }
bool ProxyUserEnabled(int type) { return type == PROXY_SOCKS5; }
// Its scrambled form is one character longer.
bool ProxyPortAcceptable(const std::string& port) {
  if (port.empty()) return true;
  // More than 5 characters is refused before any parsing.
  if (port.size() > static_cast<size_t>(kProxyPortDigits)) return false;
  const char* p = port.data();
  const uint64_t number = ReadDigits(p, port.data() + port.size());
  // p must reach the end, so any character ReadDigits does not consume refuses the port. "0" and
  // "70000" fail the range check.
  return p == port.data() + port.size() && number >= 1 && number <= 65535;
}

// One less than kProxyValueMax: 198.
int ProxyPasswordLimit() { return kProxyValueMax - 1; }
