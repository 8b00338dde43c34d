// The service chooser's modes, the service count and new folders' names.
#include "shell/service_select.h"

#include <cstring>

#include "core/folder_names.h"
#include "core/service_keys.h"
#include "core/text1252.h"
#include "msgbase/import_text.h"

namespace {

bool Is(const std::string& dir, const char* key) { return sameservice(dir.c_str(), key); }

// These are the two services that kSelectNoNewsBit removes.
bool IsNewsService(const std::string& dir) { return Is(dir, "quorlnews") || Is(dir, "delnews"); }

// Modes 4 and 16 test bits 4 (value 16) and 2 (value 4) of the ServiceFeatures mask.
bool HasFeature(const std::string& dir, unsigned long bit) { return (ServiceFeatures(dir.c_str()) & bit) != 0; }

bool ModeTakes(const std::string& dir, int mode) {
  const int base = mode & ~kSelectNoNewsBit;
  // The no-news bit counts only on bases 0, 1, 2, 32 and 64: mode 9 is SELECT_ALL without
  // quorlnews and delnews, while mode 12 is base 4 and keeps them.
  const bool noNews = (mode & kSelectNoNewsBit) && (base == 0 || base == 1 || base == 2 || base == 32 || base == 64);
  if (noNews && IsNewsService(dir)) return false;
  switch (base) {
    case SELECT_ALL_BUT_LOCAL: return !Is(dir, "local") && !Is(dir, "msmail") && !Is(dir, "ccmail");
    case SELECT_ALL:
    case SELECT_ALL_TOO: return true;
    case SELECT_DVN: return Is(dir, "dvn");
    case SELECT_FEATURE_4: return HasFeature(dir, 1ul << 4);
    case SELECT_FEATURE_2: return HasFeature(dir, 1ul << 2);
    case SELECT_DVN_DELNEWS: return Is(dir, "dvn") || Is(dir, "delnews");
    case SELECT_NET: return Is(dir, "net");
    case SELECT_NET_QUORL_DVN: return Is(dir, "net") || Is(dir, "quorl") || Is(dir, "dvn");
    case SELECT_QUORL_DVN: return Is(dir, "quorl") || Is(dir, "dvn");
    // A base that is none of the listed modes, such as 3, offers no service.
    default: return false;
  }
}

bool FolderRuleApplies(int mode) {
  const int base = mode & ~kSelectNoNewsBit;
  // SELECT_ALL (1) filters by folders; SELECT_ALL_TOO (64) does not.
  return base != 0 && base != 2 && base != 32 && base != 0x100 && base != 0x200;
}

// A folder of the list belongs to the directory; local only when the list's
// first folder has no service prefix.
bool HasFolders(const std::string& dir, const std::vector<std::string>& folders) {
  // folders must not be empty here; both callers check that first.
  if (Is(dir, "local")) return std::strchr(folders.front().c_str(), ':') == nullptr;
  for (const std::string& folder : folders)
    if (folder.size() >= dir.size() && SameText1252(folder.substr(0, dir.size()), dir)) return true;
  return false;
}

char Clean(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  // The u < 32 test runs first, so a NUL never reaches strchr, which would match the terminator;
  // bytes from 128 up are kept.
  return u < 32 || u == 127 || std::strchr(" /,\\:", c) ? '_' : c;
}

// This is also true for empty text, which NewFolderFieldsReady rejects separately.
bool OnlyDots(const std::string& text) { return text.find_first_not_of('.') == std::string::npos; }

}  // namespace

std::vector<std::string> ServicesForMode(const std::vector<std::string>& dirs, int mode,
                                         const std::vector<std::string>& folders) {
  std::vector<std::string> out;
  for (const std::string& dir : dirs) {
    if (!ModeTakes(dir, mode)) continue;
    if (FolderRuleApplies(mode) && !folders.empty() && !HasFolders(dir, folders)) continue;
    out.push_back(dir);
  }
  return out;
}

int CountServiceDirs(const std::vector<std::string>& dirs, bool includeLocal, const std::vector<std::string>& folders) {
  int count = 0;
  for (const std::string& dir : dirs) {
    // Non-local directories always count: with dirs {local, dvn}, includeLocal true and folders
    // {"dvn:a/b"}, local is skipped and the count is 1.
    if (Is(dir, "local") && (!includeLocal || (!folders.empty() && !HasFolders(dir, folders)))) continue;
    ++count;
  }
  return count;
}

bool NewFolderFieldsReady(const std::string& group, const std::string& folder) {
  return !group.empty() && !folder.empty() && group.size() + folder.size() <= 90 && !OnlyDots(group) &&
         !OnlyDots(folder);
}

bool MakeNewFolder(const std::string& service, const std::string& group, const std::string& folder, std::string* name,
                   std::string* importText) {
  if (!NewFolderFieldsReady(group, folder)) return false;
  // After the 90-character check neither part exceeds 89, so this cut never shortens them.
  std::string g = group.substr(0, 99), f = folder.substr(0, 99);
  for (char& c : g) c = Clean(c);
  for (char& c : f) c = Clean(c);
  // Local folders carry no service prefix; the import program gives the
  // queued file's service to the others.
  const bool local = service.empty() || Is(service, "local");
  *name = local ? g + "/" + f : service.substr(0, 9) + ":" + g + "/" + f;
  *importText = NewFolderPragma(g, f);
  return true;
}
