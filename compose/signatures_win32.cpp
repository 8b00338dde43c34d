// Signatures: per folder, conference or service in the user's settings file,
// and the tagline a new message ends with.
#include <windows.h>

#include <cstring>
#include <ctime>
#include <string>

#include "compose/compose.h"
#include "compose/editor_text.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/folder_names.h"
#include "core/ini.h"
#include "core/profile_write.h"
#include "core/service_keys.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "msgbase/topic_open.h"

namespace {

// Builds the user's settings file path from at most the first eight characters of the user name
// plus ".ini", so "alexandra" gives "alexandr.ini"; the caller's buffer must hold MAX_PATH.
void UserIniPath(char* path) {
  char name[16];
  std::snprintf(name, sizeof name, "%.8s.ini", g_app.userName);
  IniFilePath(name, path, MAX_PATH);
}

// Reads from the [Signatures] section, giving an empty string when the key is missing; longer
// values are cut to 319 characters.
std::string ReadSig(const char* key) {
  char path[MAX_PATH], value[320] = "";
  UserIniPath(path);
  GetPrivateProfileStringA("Signatures", key, "", value, sizeof value, path);
  return value;
}

void ReplaceAll(std::string& text, const char* macro, const std::string& value) {
  size_t n = std::strlen(macro), at = 0;
  for (;;) {
    const char* found = stristr(text.c_str() + at, macro);
    if (!found) return;
    size_t pos = static_cast<size_t>(found - text.c_str());
    // The search resumes after the inserted value, so a value that contains the macro is not
    // expanded again.
    text.replace(pos, n, value);
    at = pos + value.size();
  }
}

std::string WindowsVersionText() {
  OSVERSIONINFOA v = {};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA(&v)) return "Unknown Windows type";
  char text[64];
  // Any 9x version other than 4.0 is reported as Win98.
  if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
    return v.dwMajorVersion == 4 && v.dwMinorVersion == 0 ? "Win95" : "Win98";
  if (v.dwPlatformId != VER_PLATFORM_WIN32_NT) return "Unknown Windows type";
  if (v.dwMajorVersion == 5)
    std::snprintf(text, sizeof text, "Windows 2000 build %ld", static_cast<long>(v.dwBuildNumber));
  else
    std::snprintf(text, sizeof text, "WinNT%ld build %ld", static_cast<long>(v.dwMajorVersion),
                  static_cast<long>(v.dwBuildNumber));
  return text;
}

// Signatures saved from the message base window for a conference were once
// keyed with the conference's "/" ("quorl:chat/"); they are still read.
std::string OldConferenceKey(const char* key) {
  // Keys that already hold a slash, and empty keys, have no old form; the empty result then looks
  // up an empty key.
  if (!key[0] || std::strchr(key, '/')) return "";
  return std::string(key) + "/";
}

}  // namespace

// Falls back from the exact name, to the name cut at its first '/', to that cut name's old form,
// to the service's key or "local"; out must hold 320 bytes.
const char* GetSig(const char* name, char* out) {
  char key[260];
  StrCopyN(key, name ? name : "", sizeof key - 1);
  DebugLogF("GetSig(%s)\n", key);
  std::string value = ReadSig(key);
  if (value.empty()) {
    // Cutting the key here also changes the old-form lookup below: "quorl:chat/x" is looked up as
    // "quorl:chat/" there.
    if (char* slash = std::strchr(key, '/')) *slash = 0;
    value = ReadSig(key);
  }
  if (value.empty()) value = ReadSig(OldConferenceKey(key).c_str());
  if (value.empty()) {
    char service[SERVICE_KEY_MAX + 1] = "";
    // The service is taken from the original name, not from the cut key.
    getservice(service, name);
    value = ReadSig(service[0] ? service : "local");
  }
  StrCopyN(out, DecodeSignature(value.c_str()).c_str(), 319);
  return out;
}

void SaveSig(const char* name, const char* text) {
  // With no name given, the open topic is used, but only while its log is open; if neither is
  // available, nothing is saved.
  const char* key = name && name[0] ? name : (g_topic.log ? g_topic.openName : "");
  if (!key[0]) return;
  char path[MAX_PATH];
  UserIniPath(path);
  std::string stored = EncodeSignature(text);
  // An empty encoding is passed as null, the same way the old key is dropped below.
  WriteProfileKey("Signatures", key, stored.empty() ? nullptr : stored.c_str(), path);
  // The key's old form goes, so that it cannot stand in for this one.
  const std::string old = OldConferenceKey(key);
  // The old key is written only when it exists.
  if (!old.empty() && !ReadSig(old.c_str()).empty()) WriteProfileKey("Signatures", old.c_str(), nullptr, path);
}

// Returns a static buffer that each call overwrites; the date stays empty if the time cannot be
// converted.
const char* FormatNowDate(bool universal, bool zone) {
  static char date[64];
  date[0] = 0;
  const time_t now = std::time(nullptr);
  if (struct tm* t = universal ? std::gmtime(&now) : std::localtime(&now))
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M", t);
  if (zone) {
    // The zone is appended within the 64-byte buffer and is cut short if it does not fit.
    StrCatN(date, " ", sizeof date - 1 - std::strlen(date));
    StrCatN(date, TimeZoneAbbrev(), sizeof date - 1 - std::strlen(date));
  }
  return date;
}

// Mail with no service uses "mail/<user>"; with a service outside a mail folder,
// "<service>:mail/messages". The result is a static buffer, empty when there is no key or
// signature.
const char* Tagline(bool mail) {
  static char out[1024];
  char name[260] = "";
  const char* topic = g_topic.log ? g_topic.openName : "";
  char service[SERVICE_KEY_MAX + 1] = "";
  getservice(service, topic);
  if (mail) {
    if (!service[0])
      std::snprintf(name, sizeof name, "mail/%s", g_app.userName);
    else if (!ismailfolder(topic))
      std::snprintf(name, sizeof name, "%s:mail/messages", service);
    else
      StrCopyN(name, topic, sizeof name - 1);
  } else {
    StrCopyN(name, topic, sizeof name - 1);
  }
  out[0] = 0;
  if (!name[0]) return out;
  char sig[320];
  std::string text = GetSig(name, sig);
  if (text.empty()) return out;
  ReplaceAll(text, "%VERSION%", "Pelmora 1.0");
  ReplaceAll(text, "%OS%", WindowsVersionText());
  // The time zone is added only for the "net" service.
  ReplaceAll(text, "%DATETIME%", FormatNowDate(false, sameservice(service, "net")));
  StrCopyN(out, text.c_str(), sizeof out - 1);
  return out;
}
