#include "subscribe/folder_info.h"

#include <algorithm>
#include <cstring>

#include "core/text1252.h"
#include "subscribe/subscribe_lists.h"

const char kInfoPendingText[] = "Information pending connection.\n";

namespace {
std::string ServiceOf(const char* folderName) {
  const char* colon = std::strchr(folderName, ':');
  return colon ? std::string(folderName, static_cast<size_t>(colon - folderName)) : std::string();
}

bool ReadLine(FILE* in, std::string* line, size_t max) { return ReadListLine(in, line, max); }

bool SameName(std::string name, const char* user) {
  while (!name.empty() && (name.back() == '\r' || name.back() == '\n' || name.back() == ' ')) name.pop_back();
  return !name.empty() && SameText1252(name, user);
}
}  // namespace

bool IsQuorlType(const char* service) {
  return SameText1252(service, "quorl") || SameText1252(service, "ouc") || SameText1252(service, "oud");
}

bool HasFolderInfo(const char* service) { return IsQuorlType(service) || SameText1252(service, "dvn"); }

std::string FolderConference(const char* folderName) {
  const char* colon = std::strchr(folderName, ':');
  std::string name = colon ? colon + 1 : folderName;
  return name.substr(0, name.find('/'));
}

std::string FolderInfoPath(const char* dataDir, const char* folderName, const char* baseName) {
  const std::string service = ServiceOf(folderName);
  if (SameText1252(service, "dvn")) {
    std::string forum = FolderConference(folderName);
    std::replace(forum.begin(), forum.end(), '!', '_');
    return std::string(dataDir) + service + "\\" + ForumNamFileName(forum.c_str());
  }
  std::string base = baseName;
  const size_t slash = base.find_last_of('\\');
  return std::string(dataDir) + (slash == std::string::npos ? base : base.substr(0, slash)) + ".nam";
}

std::string PendingInfoPath(const std::string& infoPath) {
  std::string pending = infoPath;
  if (!pending.empty()) pending.back() = 't';
  return pending;
}

std::string FolderInfoCommand(const char* service, const std::string& conference, const std::string& pendingPath) {
  if (SameText1252(service, "dvn")) return "updsect " + conference;
  if (SameText1252(service, "quorl")) return "showconf " + conference + " " + pendingPath;
  return "showconf " + pendingPath + " " + conference;
}

PendingInfo TakeInPendingInfo(const std::string& infoPath, const SafeWriteHooks& hooks) {
  const std::string pending = PendingInfoPath(infoPath);
  FILE* in = fopen(pending.c_str(), "rb");
  if (!in) return PendingInfo::None;
  std::string first;
  const bool any = ReadLine(in, &first, 100);
  fclose(in);
  if (!any || first + "\n" == kInfoPendingText) return PendingInfo::StillPending;
  return hooks.moveOver(pending.c_str(), infoPath.c_str()) ? PendingInfo::TakenIn : PendingInfo::Failed;
}

bool InfoNamesModerator(const char* service, FILE* info, const char* user) {
  std::string line;
  if (SameText1252(service, "dvn")) {
    while (ReadLine(info, &line, 400))
      if (!line.empty() && line[0] == '#') return ReadLine(info, &line, 400) && StartsWithNoCase(line.c_str(), "SYSOP");
    return false;
  }
  if (!user || !*user) return false;
  if (SameText1252(service, "quorl")) {
    if (!ReadLine(info, &line, 4096) || !ReadLine(info, &line, 4096)) return false;
    static const char kMarker[] = "Moderator (s) \t";
    if (line.compare(0, sizeof kMarker - 1, kMarker) != 0) return false;
    size_t pos = sizeof kMarker - 1;
    while (pos < line.size()) {
      const size_t end = line.find_first_of("., ", pos);
      if (SameName(line.substr(pos, end - pos), user)) return true;
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    return false;
  }
  while (ReadLine(info, &line, 4096)) {
    if (line.compare(0, 10, "Moderator ") != 0 || line.size() <= 11) continue;
    const size_t start = line.find_first_not_of(" :", 11);
    if (start == std::string::npos) continue;
    if (SameName(line.substr(start, line.find_first_of(" :", start) - start), user)) return true;
  }
  return false;
}
