// The proxy a connection goes through, as the Main keys of the program's INI
// file hold it for the engine programs. Portable.
#pragma once
#include <functional>
#include <string>

enum : int { PROXY_NONE = 0, PROXY_WEB = 1, PROXY_SOCKS5 = 2 };
constexpr int kProxyValueMax = 199;  // characters of each stored value

struct ProxySettings {
  int type = PROXY_NONE;
  std::string server, port, user, password;  // the password plain
};

using ProxyKeyReader = std::function<std::string(const char* key)>;  // "" when missing
using ProxyKeyWriter = std::function<void(const char* key, const std::string& value)>;

// A type that is no entry of the list reads as none.
ProxySettings ReadProxySettings(const ProxyKeyReader& read);
// Writes the five keys; the password scrambled, an empty one as an empty value.
void WriteProxySettings(const ProxySettings& settings, const ProxyKeyWriter& write);
// The port a type usually has ("" for none: the field keeps what it holds).
const char* ProxyUsualPort(int type);
bool ProxyServerEnabled(int type);
// The most digits the port field takes.
constexpr int kProxyPortDigits = 5;
// Whether OK may store the port: empty, or a number a port can have.
bool ProxyPortAcceptable(const std::string& port);
bool ProxyUserEnabled(int type);
// The most characters the password field takes so that its scrambled form fits.
int ProxyPasswordLimit();
