// conf.ww on disk: the readers with their held file, and the writers.
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/file_exists.h"
#include "msgbase/conf_files.h"
#include "msgbase/conf_list.h"
#include "msgbase/user_folders.h"
#include "resources/msgbase_ids.h"

namespace {
struct HeldList {
  FILE* file = nullptr;
  bool held = false;
  bool locked = false;   // holds the list's lock (kConfListLock) with the file
  bool damaged = false;  // the last read met a damaged file: writing it back would lose folders
};
// The folder lists are held open for the process while it keeps them, not by a window.
HeldList s_conferences;
HeldList s_puva;
uint32_t ConferenceListHeader = 0;  // conf.ww's header word, written back as read

void DataDirFileName(const char* name, char* out) { JoinPath(out, MAX_PATH, {g_app.dataDir, name}); }

void ReportDamaged(const char* path) { ReportDamagedConfList(path); }

void ReleaseHold(HeldList& list) {
  if (list.file) fileclose(list.file);
  list.file = nullptr;
  list.held = false;
  if (list.locked) UnlockConfList();
  list.locked = false;
}

// Reads conf.ww into `array`; shared by both readers. Returns the opened
// stream (held or to be closed by the caller), or null.
FILE* OpenList(const char* path, int mode, bool quiet) {
  int flags = FO_BINARY | (quiet ? FO_QUIET : 0);
  return mode == 1 ? fopen_rw(path, flags) : fopen_rlock(path, flags);
}

// Opens conf.ww under the list's lock: a hold (mode 1) keeps both until the
// write; a read lets the lock go with the file (CloseRead). A hold without
// the lock is no hold: another writer could start from the list it replaces.
FILE* OpenUnderLock(HeldList& list, const char* path, int mode) {
  const bool locked = LockConfList(path, mode == 1);
  if (!locked && mode == 1) return nullptr;
  FILE* file = OpenList(path, mode, true);
  if (file && mode == 1) {
    list.file = file;
    list.held = true;
    list.locked = true;
  } else if (locked && !file) {
    UnlockConfList();
  } else if (locked) {
    list.locked = true;  // until CloseRead
  }
  return file;
}

void CloseRead(HeldList& list, FILE* file) {
  fileclose(file);
  if (list.locked) UnlockConfList();
  list.locked = false;
}

// A write without a hold still keeps other writers out while it replaces the list.
bool ReplaceUnderLock(const char* path, VirtualArray& list, uint32_t header) {
  if (!LockConfList(path, true)) return false;
  const bool ok = ReplaceConfList(path, list, header);
  UnlockConfList();
  return ok;
}
}  // namespace

namespace {
// Rows of the message-base window hold indices into the list, so every read
// of it refills the window, whether or not the read succeeded.
int ConferencesReread(int result) {
  g_messageBaseHooks.fillList();
  return result;
}
}  // namespace

void ReportDamagedConfList(const char* path) {
  char text[MAX_PATH * 3 + 400];
  std::snprintf(text, sizeof text, "The folder list '%s' is damaged and was not read; it has not been changed.", path);
  // The backup a reindex made of the last list that read.
  char backup[MAX_PATH];
  StrCopyN(backup, path, sizeof backup - 1);
  if (char* slash = std::strrchr(backup, '\\'))
    slash[1] = 0;
  else
    backup[0] = 0;
  if (std::strlen(backup) + sizeof "confww.bak" <= sizeof backup) std::strcat(backup, "confww.bak");
  if (FileExists(backup)) {
    const char* note = loadstr(IDS_CONF_BACKUP_KEPT);
    size_t used = std::strlen(text);
    if (note && note[0]) {
      std::snprintf(text + used, sizeof text - used, "\n\n");
      used = std::strlen(text);
      std::snprintf(text + used, sizeof text - used, note, backup);
    }
  }
  // A run nobody watches ("/build", "/prune") must not stop at a box.
  if (g_app.unattended) {
    DebugLogF("Unattended: %s\n", text);
    return;
  }
  WarnBoxF("%s", text);
}

bool ConfListDamaged() {
  char path[MAX_PATH];
  DataDirFileName("conf.ww", path);
  FILE* file = fopen_rlock(path, FO_BINARY | FO_QUIET);
  if (!file) return false;
  bool damaged = false;
  if (_filelength(_fileno(file)) > 0) {
    VirtualArray list("conf.ww test", sizeof(ConfRec));
    damaged = ReadConfList(file, list, nullptr) == CONFFILE_CORRUPT;
  }
  fileclose(file);
  return damaged;
}

int rdconf(int mode) {
  DebugLog("rdconf: start\n");
  g_userFoldersMerged = false;
  if (mode == -1) {
    ReleaseHold(s_conferences);
    mode = 0;
  }
  if (s_conferences.held) {
    msgwarn("Error: attempting to lock twice");
    return 0;
  }
  InitDefaults();
  char path[MAX_PATH];
  DataDirFileName("conf.ww", path);
  ConferencesBusy = 1;
  FILE* file = OpenUnderLock(s_conferences, path, mode);
  CurrentFolder.Detach();
  Conferences.SetSize(0);
  if (!file) {
    s_conferences.held = false;
    ConferencesBusy = 0;
    DebugLog("rdconf: end\n");
    return ConferencesReread(0);
  }
  std::fseek(file, 0, SEEK_SET);
  uint32_t header = 0;
  // An empty file (as the log-in makes for a new message base) is an empty list.
  ConfFileResult result = _filelength(_fileno(file)) == 0 ? CONFFILE_OK : ReadConfList(file, Conferences, &header);
  if (result != CONFFILE_OK) {
    // Nothing may be written back from a list that was not read whole.
    if (mode == 1)
      ReleaseHold(s_conferences);
    else
      CloseRead(s_conferences, file);
    s_conferences.damaged = true;
    ConferencesBusy = 0;
    ReportDamaged(path);
    DebugLog("rdconf: end\n");
    return ConferencesReread(0);
  }
  ConferenceListHeader = header;
  s_conferences.damaged = false;
  // A full list is said too: a rebuild that reaches the limit leaves logs out.
  if (Conferences.Count() >= MAX_CONFERENCES) msgwarn("Too many folders!");
  for (int i = 0; i < Conferences.Count();) {
    ConfRec* rec = static_cast<ConfRec*>(Conferences.At(i));
    if (!rec) break;
    if (PassesFolderFilter(*rec))
      rec->flags |= CONF_FILTERED;
    else
      rec->flags &= ~CONF_FILTERED;
    if (!ConfRecUsable(*rec))
      Conferences.RemoveAt(i);
    else
      ++i;
  }
  if (mode != 1) CloseRead(s_conferences, file);
  ConferencesBusy = 0;
  DebugLog("rdconf: end\n");
  return ConferencesReread(1);
}

int wtconf() {
  DebugLog("wtconf: start\n");
  char path[MAX_PATH];
  DataDirFileName("conf.ww", path);
  if (s_conferences.damaged) {
    ReleaseHold(s_conferences);
    ReportDamaged(path);
    DebugLog("wtconf: end\n");
    return 0;
  }
  SortConfList(Conferences);
  ConferencesBusy = 1;
  FILE* held = s_conferences.file;
  s_conferences.file = nullptr;  // the rewrite closes it
  bool ok = held ? RewriteHeldConfList(held, path, Conferences, ConferenceListHeader)
                 : ReplaceUnderLock(path, Conferences, ConferenceListHeader);
  ReleaseHold(s_conferences);
  ConferencesBusy = 0;
  if (!ok) {
    WarnBoxF("Unable to write '%s'", path);
    DebugLog("wtconf: end\n");
    return 0;
  }
  char marker[MAX_PATH];
  DataDirFileName("confnew.ww", marker);
  if (FILE* touch = fopen_w(marker, FO_BINARY)) fileclose(touch);
  DebugLog("wtconf: end\n");
  return 1;
}

int rdconfpuva(int mode) {
  if (mode == -1) {
    ReleaseHold(s_puva);
    mode = 0;
  }
  if (s_puva.held) {
    msgwarn("Error: attempting to lock twice");
    return 0;
  }
  char path[MAX_PATH];
  DataDirFileName("conf.ww", path);
  FILE* file = OpenUnderLock(s_puva, path, mode);
  ConfPuva.SetSize(0);
  if (!file) {
    s_puva.held = false;
    WarnBoxF("Can't open '%s'", path);
    return 0;
  }
  std::fseek(file, 0, SEEK_SET);
  // An empty file (as the log-in makes for a new message base) is an empty list.
  ConfFileResult result = _filelength(_fileno(file)) == 0 ? CONFFILE_OK : ReadConfList(file, ConfPuva, nullptr);
  if (result != CONFFILE_OK) {
    if (mode == 1)
      ReleaseHold(s_puva);
    else
      CloseRead(s_puva, file);
    s_puva.damaged = true;
    ReportDamaged(path);
    return 0;
  }
  s_puva.damaged = false;
  for (int i = 0; i < ConfPuva.Count();) {
    ConfRec* rec = static_cast<ConfRec*>(ConfPuva.At(i));
    if (!rec) break;
    if (!rec->name[0] || !std::strchr(rec->name, '/'))
      ConfPuva.RemoveAt(i);
    else
      ++i;
  }
  if (mode != 1) CloseRead(s_puva, file);
  return 1;
}

int wtconfpuva() {
  char path[MAX_PATH];
  DataDirFileName("conf.ww", path);
  if (s_puva.damaged) {
    ReleaseHold(s_puva);
    ReportDamaged(path);
    return 0;
  }
  SortConfList(ConfPuva);
  FILE* held = s_puva.file;
  s_puva.file = nullptr;  // the rewrite closes it
  bool ok = held ? RewriteHeldConfList(held, path, ConfPuva, ConferenceListHeader)
                 : ReplaceUnderLock(path, ConfPuva, ConferenceListHeader);
  ReleaseHold(s_puva);
  if (!ok) {
    WarnBoxF("Unable to write '%s'", path);
    return 0;
  }
  char marker[MAX_PATH];
  DataDirFileName("confnew.ww", marker);
  if (FILE* touch = fopen_w(marker, FO_BINARY)) fileclose(touch);
  return 1;
}
