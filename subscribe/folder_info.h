// The information file a service keeps per conference or forum: where it
// lies, the pending file that stands for it until a connection brings the
// answer, the request that fetches it, and the moderators it names. Portable.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/safe_write.h"

// The services with information files.
bool HasFolderInfo(const char* service);
// A Quorl-type conference (its answer comes as a pending file).
bool IsQuorlType(const char* service);

// Dravenet: "<data><svc>\<forum with '!' as '_'>.nam"; the others:
// "<data><folder's base name up to its last backslash (or slash)>.nam".
std::string GetFolderNamFile(const char* dataDir, const char* folderName, const char* baseName);
// The same path ending in ".nat".
std::string PendingInfoPath(const std::string& infoPath);
// The conference (or forum) part of a folder name.
std::string FolderConference(const char* folderName);
// The internal command that fetches a folder's information.
std::string FolderInfoCommand(const char* service, const std::string& conference, const std::string& pendingPath);

extern const char kInfoPendingText[];  // "Information pending connection.\n"

enum class PendingInfo { None, StillPending, TakenIn, Failed };
// After a connection: an answer in the pending file replaces the information
// file whole; a pending file that still says it is pending changes nothing.
PendingInfo TakeInPendingInfo(const std::string& infoPath, const SafeWriteHooks& hooks);

// Whether the information text names the user as a moderator (Quorl, ouc and
// oud) or a sysop (Dravenet), names compared without regard to case and
// without their line ends.
bool InfoNamesModerator(const char* service, FILE* info, const char* user);
// Whether the user moderates a folder whose information file is infoPath:
// a Quorl-type mail folder always, else as its file names the user.
bool CheckFolderModerator(const char* service, const char* folderName, const std::string& infoPath, const char* user);

// One folder of the conference list, as the information passes see it.
struct InfoFolder {
  std::string name;      // "service:conference/topic"
  std::string baseName;  // its file base name
  uint32_t flags;
};
constexpr uint32_t kFolderModerated = 0x0008;
constexpr uint32_t kFolderNoInfo = 0x0800;

// Before a connection of a Quorl-type service: asks for the information of
// every conference that has neither file. queue hands one command to the
// outbasket for a folder and says whether it was queued; only then is the
// pending file written, so a failed request is asked again next time.
// Returns the requests queued. trace takes the lines of each conference's
// steps (its index and its information file) for the debug log.
int AddShow(const char* dataDir, const char* service, const std::vector<InfoFolder>& folders,
            const std::function<bool(const InfoFolder& folder, const std::string& command)>& queue,
            const std::function<void(const std::string& line)>& trace = nullptr);

// After a connection: takes the answers in and returns the indexes of the
// folders (every topic of a moderated conference) to flag as moderated.
// userName gives the user's name on a service.
std::vector<size_t> RefreshFolderInfo(const char* dataDir, const char* service, const std::vector<InfoFolder>& folders,
                                      const std::function<std::string(const char* service)>& userName,
                                      const SafeWriteHooks& hooks);
