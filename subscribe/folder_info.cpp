/*
 * Keeps each conference's or forum's information file on disk and reads its moderators from it.
 * AddShow runs before a Quorl-type connection: for each conference with neither an information nor
 * a pending file, it queues a fetch command and writes a pending file holding kInfoPendingText.
 * RefreshFolderInfo runs after the connection: for non-Dravenet services it first moves any
 * answered pending file over the information file, then checks whether the file names the user.
 * Both passes handle a conference once, at its first folder in a run of adjacent folders, so
 * topics of one conference need to be adjacent in the list.
 */
#include "subscribe/folder_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/folder_names.h"
#include "core/text1252.h"
#include "core/file_exists.h"
#include "subscribe/subscribe_lists.h"

// The marker written into a new pending file; TakeInPendingInfo compares the first line against
// this text to tell an unanswered request from an answer.
const char kInfoPendingText[] = "Information pending connection.\n";

namespace {
// Gives the text before the first colon, or an empty string when the name has no colon, so a bare
// name matches no service.
std::string ServiceOf(const char* folderName) {
  const char* colon = std::strchr(folderName, ':');
  return colon ? std::string(folderName, static_cast<size_t>(colon - folderName)) : std::string();
}

bool ReadLine(FILE* in, std::string* line, size_t max) { return ReadListLine(in, line, max); }

// A line of a list that names the user.
bool NamesUser(const std::string& line, const char* user) {
  // Trims before comparing, so separators and blanks around a name do not stop a match; an empty
  // piece never names anyone.
  const std::string name = TrimmedText(line);
  return !name.empty() && SameText1252(name, user);
}
}  // namespace

bool IsQuorlType(const char* service) {
  return SameText1252(service, "quorl") || SameText1252(service, "ouc") || SameText1252(service, "oud");
}

bool HasFolderInfo(const char* service) { return IsQuorlType(service) || SameText1252(service, "dvn"); }

std::string FolderConference(const char* folderName) {
  const char* colon = std::strchr(folderName, ':');
  // Takes the text after the first colon up to the first slash, e.g. "quorl:tech/news" gives
  // "tech"; a name without a colon is cut from its start.
  std::string name = colon ? colon + 1 : folderName;
  return name.substr(0, name.find('/'));
}

std::string GetFolderNamFile(const char* dataDir, const char* folderName, const char* baseName) {
  const std::string service = ServiceOf(folderName);
  // Dravenet keeps one file per forum in its own subdirectory, e.g. "dvn:My!Forum/x" gives dataDir
  // + "dvn\my_forum.nam"; the service part keeps the case it has in the folder name.
  if (SameText1252(service, "dvn")) {
    std::string forum = FolderConference(folderName);
    std::replace(forum.begin(), forum.end(), '!', '_');
    return std::string(dataDir) + service + "\\" + LowerText1252(forum) + ".nam";
  }
  // For the other services the folder's base name is cut at its last separator, e.g.
  // "quorl\tech\news" gives dataDir + "quorl\tech.nam"; a base with no separator is used whole.
  std::string base = baseName;
  const size_t slash = base.find_last_of("\\/");
  return std::string(dataDir) + (slash == std::string::npos ? base : base.substr(0, slash)) + ".nam";
}

std::string PendingInfoPath(const std::string& infoPath) {
  std::string pending = infoPath;
  // Replaces only the last character, turning ".nam" into ".nat"; an empty path stays empty.
  if (!pending.empty()) pending.back() = 't';
  return pending;
}

std::string FolderInfoCommand(const char* service, const std::string& conference, const std::string& pendingPath) {
  if (SameText1252(service, "dvn")) return "updsect " + conference;
  // Quorl takes the conference before the pending path, while ouc and oud take them the other way
  // round.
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
  // An empty pending file, or one whose first line still equals the marker (its newline added
  // back), means no answer came, so the information file is left alone.
  if (!any || first + "\n" == kInfoPendingText) return PendingInfo::StillPending;
  return hooks.moveOver(pending.c_str(), infoPath.c_str()) ? PendingInfo::TakenIn : PendingInfo::Failed;
}

bool InfoNamesModerator(const char* service, FILE* info, const char* user) {
  std::string line;
  // Dravenet ignores the user: the line after the first line starting with '#' must begin with
  // SYSOP, without regard to case.
  if (SameText1252(service, "dvn")) {
    while (ReadLine(info, &line, 400))
      if (!line.empty() && line[0] == '#') return ReadLine(info, &line, 400) && StartsWithNoCase(line.c_str(), "SYSOP");
    return false;
  }
  if (!user || !*user) return false;
  if (SameText1252(service, "quorl")) {
    // The moderators sit on the second line, after a fixed marker ending in a tab.
    if (!ReadLine(info, &line, 4096) || !ReadLine(info, &line, 4096)) return false;
    static const char kMarker[] = "Moderator (s) \t";
    if (line.compare(0, sizeof kMarker - 1, kMarker) != 0) return false;
    size_t pos = sizeof kMarker - 1;
    // Splits on '.', ',' and blanks, e.g. "jsmith, kdoe." gives "jsmith", "", "kdoe", ""; the
    // empty pieces never match.
    while (pos < line.size()) {
      const size_t end = line.find_first_of("., ", pos);
      if (NamesUser(line.substr(pos, end - pos), user)) return true;
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    return false;
  }
  // ouc and oud: any line starting "Moderator " and longer than 11 characters names one user, from
  // the twelfth character past any blanks or colons up to the next blank or colon.
  while (ReadLine(info, &line, 4096)) {
    if (line.compare(0, 10, "Moderator ") != 0 || line.size() <= 11) continue;
    const size_t start = line.find_first_not_of(" :", 11);
    if (start == std::string::npos) continue;
    if (NamesUser(line.substr(start, line.find_first_of(" :", start) - start), user)) return true;
  }
  return false;
}

namespace {
bool SameService(const std::string& folder, const char* service) {
  const size_t colon = folder.find(':');
  return colon != std::string::npos && SameText1252(std::string_view(folder).substr(0, colon), service);
}
}  // namespace

int AddShow(const char* dataDir, const char* service, const std::vector<InfoFolder>& folders,
            const std::function<bool(const InfoFolder& folder, const std::string& command)>& queue,
            const std::function<void(const std::string& line)>& trace) {
  // Only Quorl-type services fetch information this way; other services queue nothing and return
  // 0.
  if (!IsQuorlType(service)) return 0;
  char line[600];
  // The trace lines are formatted into a fixed 600-byte buffer, so a long path is cut short in the
  // log.
  auto log = [&] {
    if (trace) trace(line);
  };
  std::snprintf(line, sizeof line, "addshow: started\n");
  log();
  int queued = 0;
  std::string previous;
  for (size_t i = 0; i < folders.size(); ++i) {
    const InfoFolder& folder = folders[i];
    if (!SameService(folder.name, service) || isnewsfolder(folder.name.c_str()) || ismailfolder(folder.name.c_str()))
      continue;
    const std::string conference = FolderConference(folder.name.c_str());
    // A conference whose folder follows another of the same conference was already handled.
    if (SameText1252(conference, previous)) continue;
    previous = conference;
    std::snprintf(line, sizeof line, "addshow: before gfn(%d)\n", static_cast<int>(i));
    log();
    const std::string info = GetFolderNamFile(dataDir, folder.name.c_str(), folder.baseName.c_str());
    const std::string pending = PendingInfoPath(info);
    std::snprintf(line, sizeof line, "addshow: before fmtime(%s)\n", info.c_str());
    log();
    // The pending file is written only after queue accepts the command, so a refused request
    // leaves no pending file and is asked again on the next pass.
    if (!FileExists(info) && !FileExists(pending) && !(folder.flags & kFolderNoInfo) &&
        queue(folder, FolderInfoCommand(service, conference, pending))) {
      ++queued;
      if (FILE* out = fopen(pending.c_str(), "wb")) {
        fputs(kInfoPendingText, out);
        fclose(out);
      }
    }
    std::snprintf(line, sizeof line, "addshow: after fmtime(%s)\n", info.c_str());
    log();
  }
  std::snprintf(line, sizeof line, "addshow: completed\n");
  log();
  return queued;
}

bool CheckFolderModerator(const char* service, const char* folderName, const std::string& infoPath,
                          const char* user) {
  // A Quorl-type mail folder is always the user's own.
  if (ismailfolder(folderName) && !SameText1252(service, "dvn")) return true;
  FILE* in = fopen(infoPath.c_str(), "rb");
  // A missing or unreadable information file means not moderated.
  if (!in) return false;
  const bool found = InfoNamesModerator(service, in, user);
  fclose(in);
  return found;
}

std::vector<size_t> RefreshFolderInfo(const char* dataDir, const char* service, const std::vector<InfoFolder>& folders,
                                      const std::function<std::string(const char* service)>& userName,
                                      const SafeWriteHooks& hooks) {
  std::vector<size_t> moderated;
  if (!HasFolderInfo(service)) return moderated;
  const bool dravenet = SameText1252(service, "dvn");
  const std::string user = userName(service);
  std::string previous;
  bool isModerated = false;
  for (size_t i = 0; i < folders.size(); ++i) {
    const InfoFolder& folder = folders[i];
    if (!SameService(folder.name, service)) continue;
    const std::string conference = FolderConference(folder.name.c_str());
    if (!SameText1252(conference, previous)) {
      previous = conference;
      const std::string info = GetFolderNamFile(dataDir, folder.name.c_str(), folder.baseName.c_str());
      // The result is not checked; a still-pending or failed move leaves whatever information file
      // exists to be read below.
      if (!dravenet) TakeInPendingInfo(info, hooks);
      // Computed once per conference and reused for each following topic of it, so every topic of
      // a moderated conference is returned.
      isModerated = CheckFolderModerator(service, folder.name.c_str(), info, user.c_str());
    }
    if (isModerated) moderated.push_back(i);
  }
  return moderated;
}
