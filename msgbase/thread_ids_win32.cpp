// Loading and saving a library's .tid file.
#include <windows.h>

#include <cstring>

#include "core/file_exists.h"
#include "core/fileio.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/text1252.h"
#include "msgbase/thread_ids.h"

namespace {
// The thread-id file of the open topic, one for the process.
char s_fileName[260] = "";
// The file was there at the load but its ids did not reach the list (held
// elsewhere, a read error): the save reads it again rather than lose them.
bool s_fileUnread = false;

// Adds the ids the file holds now to the list; false when it cannot be read.
bool KeepIdsOfFile() {
  FILE* file = fopen_rw(s_fileName, FO_QUIET);
  if (!file) return !PathExists(s_fileName);
  VirtualArray onDisk("threadid on disk", 4, CompareThreadIds);
  const bool ok = ReadThreadIdLines(file, onDisk, PumpMessages);
  fileclose(file);
  for (int i = 0; ok && i < onDisk.Count(); ++i) {
    int32_t id;
    std::memcpy(&id, onDisk.At(i), sizeof id);
    ThreadIdSet(id, 1);
  }
  return ok;
}
}  // namespace

int LoadThreadIds(const char* fileName) {
  ThreadIds.SetSize(0);
  StrCopyN(s_fileName, fileName ? fileName : "", sizeof s_fileName - 1);
  s_fileUnread = false;
  FILE* file = fopen_rw(s_fileName, FO_QUIET);
  if (!file) {
    s_fileUnread = PathExists(s_fileName);
    return 0;
  }
  bool ok = ReadThreadIdLines(file, ThreadIds, PumpMessages);
  fileclose(file);
  if (!ok) {
    s_fileUnread = true;
    return 0;
  }
  return 1;
}

int SaveThreadIds() {
  if (!s_fileName[0]) return 0;
  if (s_fileUnread && !KeepIdsOfFile()) {
    // Written now, the file would lose the ids it holds.
    WarnBoxF("Unable to write '%s'", s_fileName);
    return 0;
  }
  bool ok = WriteFileSafely(s_fileName, [](FILE* file) { return WriteThreadIdLines(file, ThreadIds, PumpMessages); });
  if (!ok) {
    WarnBoxF("Unable to write '%s'", s_fileName);
    return 0;
  }
  s_fileUnread = false;
  ThreadIds.SetSize(0);
  return 1;
}
