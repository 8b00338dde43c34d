// The rebuild mode ("build" on the command line): the topics a rebuild of
// the message base handed back are imported to the logs they came from, and
// import.ok says that every one of them was.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "msgbase/conf_list.h"
#include "standins/import/import32.h"
#include "standins/import/import_parse.h"

namespace import32 {

// The path of the log a rebuilt topic gets: where the handed-back copy came
// from, relative to the data directory.
bool RebuildTarget(const std::string& copyPath, std::string* baseName) {
  std::string path = copyPath;
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of('\\');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  std::string dir = g_dir;
  auto strip = [&](const std::string& prefix) {
    if (path.size() > prefix.size() && !_strnicmp(path.c_str(), prefix.c_str(), prefix.size())) {
      *baseName = path.substr(prefix.size());
      return true;
    }
    return false;
  };
  bool inside = strip(dir) || (dir.size() > 2 && dir[1] == ':' && strip(dir.substr(2)));
  return inside && !baseName->empty() && baseName->size() < sizeof(ConfRec::baseName);
}

namespace {
constexpr const char* kLogExtensions[] = {"", ".r", ".c", ".rc"};

bool SameBase(const ConfRec& rec, const std::string& log) { return !_stricmp(BaseNameOf(rec).c_str(), log.c_str()); }
}  // namespace

std::string LogInPlace(const std::string& baseName) {
  for (const char* extension : kLogExtensions)
    if (Exists(g_dir + baseName + extension)) return baseName + extension;
  return {};
}

ConfRec* ListedUnderLog(ConfFile& conf, const std::string& baseName) {
  for (const char* extension : kLogExtensions)
    for (ConfRec& rec : conf.recs)
      if (SameBase(rec, baseName + extension)) return &rec;
  return nullptr;
}

namespace {
// A log no folder of the list names is listed under the folder its messages
// name, with their range.
bool ListFolderOfLog(ConfFile& conf, const std::string& log) {
  std::string bytes;
  // Read whole or not at all: a range from part of the log would number new messages over old ones.
  if (!ReadSmallFile(g_dir + log, &bytes) || static_cast<long long>(bytes.size()) != SizeOf(g_dir + log)) return false;
  size_t dot = log.find_last_of('.'), slash = log.find_last_of('\\');
  const bool scrambled = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                         log.find_first_of("cC", dot) != std::string::npos;
  if (scrambled)
    for (char& c : bytes)
      c = static_cast<char>((static_cast<unsigned char>(c) << 4) | (static_cast<unsigned char>(c) >> 4));
  ImportParseOptions options;
  options.logForm = true;
  ImportFile parsed = ParseImportText(bytes, options);
  if (parsed.messages.empty() || parsed.messages[0].folder.empty()) return false;
  const std::string folder = parsed.messages[0].folder;
  if (conf.Find(folder)) return false;  // the folder has another log: not a second one
  ConfRec rec = {};
  lstrcpynA(rec.name, folder.c_str(), sizeof rec.name);
  lstrcpynA(rec.baseName, log.c_str(), sizeof rec.baseName);
  for (const ImportedMessage& m : parsed.messages) {
    if (m.number <= 0) continue;
    if (rec.first == 0 || m.number < rec.first) rec.first = m.number;
    rec.last = std::max<int32_t>(rec.last, m.number);
    ++rec.waiting;
  }
  rec.flags = scrambled ? uint32_t{CONF_SCRAMBLED} : 0u;
  rec.order = -1;
  conf.Add(rec);
  return true;
}
}  // namespace

bool ListLogInPlace(const std::string& baseName, const std::string& log, std::string* error) {
  ConfFile conf;
  if (!conf.Open(error)) return false;
  if (ListedUnderLog(conf, baseName) || !ListFolderOfLog(conf, log)) return true;
  if (!conf.Save()) {
    *error = "can't write conf.ww";
    return false;
  }
  conf.Close();
  Touch("confnew.ww");
  AppendReport(log + ": its folder was listed again from the log");
  return true;
}

void BeginBuildMode() {
  if (g_buildMode) DeleteFileA(DataFile("import.ok").c_str());
}

// import.ok tells the rebuild that its topic was rebuilt.
void EndBuildMode() {
  if (g_buildMode && g_buildsDone > 0 && g_buildsFailed == 0) Touch("import.ok");
}

}  // namespace import32
