/*
 * Keeps each service's queued actions in two files. AppendAction adds entries to the append file
 * in the service's directory. The outbasket file in the data directory is the one loading reads,
 * after MergeAppendFile has moved the append file's bytes onto its end. COutbasket::Load gathers
 * the services that ServicesTaken finds, each behind a heading row, and orders the list. Save
 * rewrites one file per heading row through a temporary file. The connect lock is a temporary file
 * that g_connectLock keeps open between TakeConnectLock and ReleaseConnectLock.
 */
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/file_exists.h"
#include "core/fileio.h"
#include "core/folder_paths.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/service_dirs.h"
#include "core/text1252.h"
#include "msgbase/conf_files.h"
#include "online/find_script_action.h"
#include "online/outbasket.h"
#include "online/outbasket_order.h"

namespace {

struct ConnectLock {
  char path[MAX_PATH] = "";
  FILE* file = nullptr;
};
// The lock the process holds while it connects, one connection at a time.
ConnectLock g_connectLock;

// For service "cix", the outbasket file is "<data>cix.bsc" and the append file is
// "<data>cix\cix.bsc".
std::string OutbasketPath(const char* service) { return DataDirPath({(std::string(service) + ".bsc").c_str()}); }
std::string AppendPath(const char* service) { return DataDirPath({service, (std::string(service) + ".bsc").c_str()}); }

// Appends the file's bytes to the vector in 4096-byte blocks. It returns false on a read error,
// and whatever was read before the error stays in the vector.
bool ReadWhole(FILE* file, std::vector<char>* bytes) {
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) bytes->insert(bytes->end(), block, block + got);
  return !ferror(file);
}

// Whether the file's last byte ends a line (or the file is empty or absent),
// so an appended entry's header starts a line of its own.
bool EndsWithLineEnd(const char* path) {
  FILE* file = fopen_r(path, FO_BINARY | FO_QUIET);
  if (!file) return true;
  bool ends = true;
  // On an empty file the seek to one byte before the end fails, so ends stays true and no line end
  // is added.
  if (fseek(file, -1, SEEK_END) == 0) ends = fgetc(file) == '\n';
  fileclose(file);
  return ends;
}

// Moves the append file's entries to the end of the outbasket file. The
// append file goes only once every byte is written.
void MergeAppendFile(const char* service) {
  std::string outbasketPath = OutbasketPath(service), appendPath = AppendPath(service);
  // This is checked before the outbasket file is opened for appending, so the check sees the file
  // as it stood before the merge.
  bool needLineEnd = !EndsWithLineEnd(outbasketPath.c_str());
  // Not quiet: a missing file is silent in the file layer, a lasting lock is
  // told there.
  FILE* outbasket = fopen_alock(outbasketPath.c_str(), FO_BINARY);
  if (!outbasket) return;
  FILE* append = fopen_rlock(appendPath.c_str(), FO_BINARY);
  if (!append) {
    fileclose(outbasket);
    return;
  }
  // When the outbasket file's last byte is not '\n', a CRLF goes in first, so the first appended
  // header starts a line of its own.
  bool ok = !needLineEnd || fwrite("\r\n", 1, 2, outbasket) == 2;
  char block[4096];
  size_t got;
  while (ok && (got = fread(block, 1, sizeof block, append)) > 0) ok = fwrite(block, 1, got, outbasket) == got;
  // The flush is checked as well, because fwrite succeeding only means the bytes reached the
  // buffer. Erasing the append file on an unflushed write would lose entries.
  ok = ok && !ferror(append) && fflush(outbasket) == 0 && !ferror(outbasket);
  fileclose(append);
  fileclose(outbasket);
  if (ok)
    EraseFile(appendPath.c_str());
  else
    DebugLogF("outbasket: could not merge %s; it stays\n", appendPath.c_str());
}

bool IsServiceTaken(const char* name) {
  // These five names are never taken as services, whatever the case of their letters.
  static const char* const kLeftOut[] = {"local", "delnews", "quorlnews", "msmail", "ccmail"};
  for (const char* left : kLeftOut)
    if (SameText1252(name, left)) return false;
  return IsServiceDir(name);
}

// The service directories of the data directory, in directory order.
std::vector<std::string> ServicesTaken(const char* filter) {
  std::vector<std::string> services;
  // A filter is returned as given. It is not checked against the directory.
  if (filter && *filter) {
    services.push_back(filter);
    return services;
  }
  WIN32_FIND_DATAA found;
  std::string pattern = DataDirPath("*.*");
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return services;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == '.') continue;
    // Names longer than nine characters are skipped because the key buffer holds nine. Kept names
    // are lowercased, so "CIX" becomes "cix".
    if (strlen(found.cFileName) > 9 || !IsServiceTaken(found.cFileName)) continue;
    char key[10];
    StrCopyN(key, found.cFileName, sizeof key - 1);
    strlwr_ascii(key);
    services.push_back(key);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return services;
}

}  // namespace

bool AppendAction(const char* service, const char* title, int priority, const char* command, const char* arg1,
                  const char* arg2, const char* arg3, const char* arg4) {
  const char* args[4] = {arg1, arg2, arg3, arg4};
  // The entry carries the signed-in user's name. A null command becomes an empty one.
  std::string entry = FormatScriptEntry(g_app.userName, title, priority, command ? command : "", args);
  FILE* file = fopen_alock(AppendPath(service).c_str(), 0);
  if (!file) return false;
  bool ok = fwrite(entry.data(), 1, entry.size(), file) == entry.size() && fflush(file) == 0;
  fileclose(file);
  if (!ok) DebugLogF("outbasket: could not queue \"%s\" for %s\n", title ? title : "", service);
  return ok;
}

bool FindScriptAction(const char* service, const char* title, const char* arg1, const char* arg2) {
  return ActionFileHasScript(AppendPath(service).c_str(), title, arg1, arg2) ||
         ActionFileHasScript(OutbasketPath(service).c_str(), title, arg1, arg2);
}

ScriptActionIndex LoadScriptActionIndex(const char* service) {
  ScriptActionIndex index;
  for (const std::string& path : {AppendPath(service), OutbasketPath(service)}) {
    // Both files are opened here without the lock. A missing file is skipped, and a file that
    // fails to read adds nothing to the index.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) continue;
    std::vector<char> bytes;
    if (ReadWhole(file, &bytes)) index.AddText(std::string_view(bytes.data(), bytes.size()));
    std::fclose(file);
  }
  return index;
}

void MergeAppendedActions(const char* service) { MergeAppendFile(service); }

int LoadOutbasketFile(ActionList* list, const char* service, const char* fixedFile, std::string* problems) {
  std::string path = fixedFile && *fixedFile ? fixedFile : OutbasketPath(service);
  // Only a service's own file is merged first. A fixed file is read exactly as it stands.
  if (!(fixedFile && *fixedFile)) MergeAppendFile(service);
  FILE* file = fopen_rlock(path.c_str(), FO_BINARY);
  if (!file) return 0;
  std::vector<char> bytes;
  bool ok = ReadWhole(file, &bytes);
  fileclose(file);
  // An unreadable or empty file adds no records and returns 0. Load uses that 0 to take the
  // service's heading row out again.
  if (!ok || bytes.empty()) return 0;
  size_t before = list->records.size();
  std::string found;
  ParseActionFile(bytes.data(), bytes.size(), service, list, &found);
  // Records that were already in the list are left as they are; only the newly added ones get
  // descriptions.
  for (size_t i = before; i < list->records.size(); i++) DescribeAction(&list->records[i]);
  if (!found.empty()) {
    DebugLogF("outbasket: %s: %s", path.c_str(), found.c_str());
    // Each problem text is prefixed with the file's path, so problems from several services can
    // share one string.
    if (problems) *problems += path + ": " + found;
  }
  return static_cast<int>(list->records.size() - before);
}

bool SaveOutbasketFile(ActionList* list, const char* service, const char* fixedFile) {
  std::string path = fixedFile && *fixedFile ? fixedFile : OutbasketPath(service);
  std::string bytes = WriteActionFile(*list, service);
  char temp[MAX_PATH];
  TempPathBeside(path.c_str(), temp, sizeof temp);
  FILE* file = CreateTempBeside(temp);
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && fflush(file) == 0;
  // CloseTemp comes first in the expression, so the temporary file is closed even when the write
  // failed. The move is tried only when both steps worked.
  ok = CloseTemp(file) && ok;
  ok = ok && MoveOver(temp, path.c_str());
  if (!ok) {
    EraseFileOnce(temp);
    DebugLogF("outbasket: could not rewrite %s; the old file stays\n", path.c_str());
  }
  return ok;
}

const char kOutbasketNotSaved[] = "The outbasket could not be saved; the files stay as they were.";

// What the program's one outbasket review lists, read by the connection as well.
OutbasketReview g_outbasketReview;

int TakeConnectLock() {
  // Releasing first means a second take does not leave the earlier lock file open.
  ReleaseConnectLock();
  JoinPath(g_connectLock.path, sizeof g_connectLock.path, {g_app.dataDir, "connect.lck"});
  g_connectLock.file = fopen_wtemp(g_connectLock.path, 0);
  if (!g_connectLock.file) {
    // A failed open usually means another instance holds the lock. The cleared path lets
    // ReleaseConnectLock erase nothing.
    g_connectLock.path[0] = 0;
    return 0;
  }
  return 1;
}

void ReleaseConnectLock() {
  if (g_connectLock.file) {
    fileclose(g_connectLock.file);  // the file layer erases a temporary file
    g_connectLock.file = nullptr;
    EraseFileOnce(g_connectLock.path);
  }
  // The path is cleared even when no file was held, so a later release cannot erase a stale path.
  g_connectLock.path[0] = 0;
}

COutbasket::COutbasket(const char* filter, const char* fixed) {
  StrCopyN(serviceFilter, filter ? filter : "", sizeof serviceFilter - 1);
  StrCopyN(fixedFile, fixed ? fixed : "", sizeof fixedFile - 1);
}

void COutbasket::Load() {
  list.clear();
  problems.clear();
  if (fixedFile[0]) {
    // A fixed file gets a single heading row, under the filter's service. Its records keep file
    // order because OrderActions is never called.
    list.records.push_back(NewHeadingRow(serviceFilter));
    LoadOutbasketFile(&list, serviceFilter, fixedFile, &problems);
    return;
  }
  for (const std::string& service : ServicesTaken(serviceFilter)) {
    list.records.push_back(NewHeadingRow(service.c_str()));
    // A service that yields no records loses its heading row again. Save writes only services with
    // a heading row, so that service's file is not rewritten.
    if (LoadOutbasketFile(&list, service.c_str(), nullptr, &problems) == 0) list.records.pop_back();
  }
  OrderActions(&list);
}

bool COutbasket::Save() {
  bool ok = true;
  for (OutbasketAction& action : list.records)
    if (action.heading) ok = SaveOutbasketFile(&list, action.service, fixedFile[0] ? fixedFile : nullptr) && ok;
  return ok;
}

bool HasNewActions(const char* serviceFilter, const char* fixedFile) {
  if (fixedFile && *fixedFile) return false;
  for (const std::string& service : ServicesTaken(serviceFilter))
    if (PathExists(AppendPath(service.c_str()))) return true;
  return false;
}

bool SortActions(const char* serviceFilter) {
  COutbasket outbasket(serviceFilter, nullptr);
  outbasket.Load();
  // An empty list means no heading row survived, so nothing is written and nothing has failed.
  if (outbasket.list.records.empty()) return true;
  if (outbasket.Save()) return true;
  // The engine still gets the old file, unsorted; a run nobody watches
  // keeps the word in the trace (written by SaveOutbasketFile).
  if (!g_app.unattended) msgwarn(kOutbasketNotSaved);
  return false;
}
