// What other windows ask the browser about folders: the current and selected
// folder names, the status bar's counts, and finding a message in the other
// sections of a Dravenet forum or by its message id, and a folder's
// information file.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "browser/browser.h"
#include "browser/list_window.h"
#include "browser/mbw.h"
#include "browser/mbw_filter.h"
#include "browser/thread_list.h"
#include "core/appstate.h"
#include "core/folder_names.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/text1252.h"
#include "core/file_exists.h"
#include "msgbase/conf_list.h"
#include "msgbase/read_state.h"
#include "msgbase/topic_index.h"
#include "msgbase/topic_open.h"
#include "subscribe/folder_info.h"

namespace {

// True only when the MessageBase window exists and is the MDI client's active child; with no MDI
// client the message is never sent.
bool MbwActive() {
  return g_mbw.window && g_shell.mdiClient &&
         reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDIGETACTIVE, 0, 0)) == g_mbw.window;
}

// baseName may fill its field with no terminator, so strnlen bounds the copy to the field's size.
std::string BaseName(const ConfRec& rec) {
  return std::string(rec.baseName, strnlen(rec.baseName, sizeof rec.baseName));
}

// Builds the data directory path of the folder's base name with its extension replaced. False on
// an empty base name or when the joined path does not fit; out must hold MAX_PATH characters.
bool FolderFile(const ConfRec& rec, const char* extension, char* out) {
  const std::string base = BaseName(rec);
  if (base.empty() || !JoinPath(out, MAX_PATH, {g_app.dataDir, base.c_str()})) return false;
  setext(out, extension, MAX_PATH);
  return true;
}

// True when the folder's index lists the number; a damaged or missing index
// simply does not.
bool IndexHolds(const ConfRec& rec, long number) {
  // Reads the whole index into memory, with the log array ordered by message number so Find can
  // search it; the file is closed before the lookup.
  char path[MAX_PATH];
  if (!FolderFile(rec, ".ind", path)) return false;
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  VirtualArray index("section index", 12);
  VirtualArray numbers("section log cva", 10, CompareMsgNumbers);
  TopicIndexArrays arrays;
  arrays.index = &index;
  arrays.logCva = &numbers;
  arrays.logCvaByNumber = true;
  TopicIndexHeader header;
  const bool read = ReadTopicIndex(StdioSource(file), arrays, &header) == kIndexRead;
  std::fclose(file);
  if (!read) return false;
  // Only the number matters in the key. The slot's entry is compared again, so a slot that is not
  // an exact match counts as absent.
  MsgIndexRec key = {static_cast<int32_t>(number), 0, 0};
  const int slot = numbers.Find(&key);
  auto* entry = slot >= 0 ? static_cast<const MsgIndexRec*>(numbers.At(slot)) : nullptr;
  return entry && entry->number == number;
}

// Looks at the part after the first colon, up to a slash, backslash or blank. Example: "x:mail/in"
// gives "mail", length 4, so true; "x:mailbox" gives length 7, so it depends on the service checks
// alone.
bool IsMailName(const char* name) {
  const char* part = std::strchr(name, ':');
  part = part ? part + 1 : name;
  size_t length = std::strcspn(part, "/\\ ");
  return (length == 4 && (StartsWithNoCase(part, "mail") || StartsWithNoCase(part, "@ail"))) ||
         sameservice(name, "msmail") || sameservice(name, "ccmail");
}

}  // namespace

// Returns a static buffer that each call overwrites. It is empty before startup finishes, and when
// the MessageBase selection holds a blank, which is read as several folders.
const char* CurFolderName() {
  static char name[100];
  name[0] = 0;
  if (!g_shellOps.StartupFinished()) return name;
  if (MbwActive()) {
    RefreshMbw();
    const char* selected = MbwSelectedFolders();
    if (selected[0] && !std::strchr(selected, ' ')) lstrcpynA(name, selected, sizeof name);
  } else if (g_browser.open) {
    lstrcpynA(name, g_topic.openName, sizeof name);
  }
  return name;
}

// In the MessageBase window the caret row's folder counts only while at least one row is selected.
// An empty result falls back to "local" when a topic log is open.
const char* SelFolderName() {
  static char name[100];
  name[0] = 0;
  if (MbwActive()) {
    LRESULT caret = SendMessageA(g_mbw.list, LB_GETCARETINDEX, 0, 0);
    if (caret != LB_ERR && SendMessageA(g_mbw.list, LB_GETSELCOUNT, 0, 0) > 0)
      lstrcpynA(name, MbwRowFolder(static_cast<int>(caret)).c_str(), sizeof name);
  } else {
    lstrcpynA(name, g_topic.openName, sizeof name);
  }
  if (!name[0] && g_topic.log) lstrcpynA(name, "local", sizeof name);
  return name;
}

// Totals waiting messages over folders that are neither resigned nor filtered by the hook; a
// negative waiting count adds zero.
void UpdateFolderView() {
  long total = 0, mail = 0;
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || (rec->flags & CONF_RESIGNED)) continue;
    if (g_topicOpenHooks.resignFilter(rec)) continue;
    long waiting = rec->waiting > 0 ? rec->waiting : 0;
    // The open folder's stored count may be stale, so its unread messages are counted again from
    // the loaded log.
    if (g_topic.log && SameText1252(rec->name, g_topic.openName)) {
      UnreadCountOptions options;
      options.folderName = g_topic.openName;
      options.last = g_topic.last;
      waiting = countunread(LogCva, options, nullptr);
    }
    total += waiting;
    // Mail folders add to both the total and the mail count.
    if (IsMailName(rec->name)) mail += waiting;
  }
  g_statusCounts.total = total;
  g_statusCounts.mail = mail;
  // -1 marks a box with no value because no folder is being browsed.
  g_statusCounts.topic = g_browser.open ? LogCva.Count() : -1;
  // The thread box: how many messages the current message's thread holds.
  g_statusCounts.thread = g_browser.open && g_browser.currentMessage ? CountThreadMessages(g_browser.currentMessage) : -1;
  RepaintStatusBar();
  // The MessageBase window shows the same counts, and totals them per
  // conference and service: every count there is drawn again, not only the
  // rows that happen to repaint.
  g_topicOpenHooks.repaintList();
}

// Works only when the open folder's part after its first slash starts with S or s and a digit.
// Example: "x:forum/S3" gives the prefix "x:forum/", slash included. Every folder with that prefix
// is searched, the open one too, and the first whose index holds the number is returned.
const char* FindMessageSection(long number) {
  static char found[100];
  found[0] = 0;
  const char* slash = std::strchr(g_topic.openName, '/');
  if (!slash || (slash[1] != 'S' && slash[1] != 's') || slash[2] < '0' || slash[2] > '9') return found;
  const std::string forum(g_topic.openName, static_cast<size_t>(slash + 1 - g_topic.openName));
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || !StartsWithNoCase(rec->name, forum.c_str())) continue;
    if (IndexHolds(*rec, number)) {
      lstrcpynA(found, rec->name, sizeof found);
      break;
    }
  }
  return found;
}

// folder is read as a name prefix and, on success, overwritten with the matching folder's full
// name, cut to size. Returns 0 when nothing is found.
long FindMsgIdNumber(char* folder, size_t size, const char* messageId) {
  if (!folder || !messageId || !messageId[0]) return 0;
  const std::string prefix = folder;
  const size_t idLength = std::strlen(messageId);
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || !StartsWithNoCase(rec->name, prefix.c_str())) continue;
    char path[MAX_PATH];
    if (!FolderFile(*rec, ".id", path)) continue;
    FILE* file = std::fopen(path, "rb");
    if (!file) continue;
    char line[200];
    long number = 0;
    // A matching line is the id, then blanks or tabs, then digits. Example: "<a@b>  1234" gives
    // 1234. A line whose digits are missing is skipped.
    while (std::fgets(line, sizeof line, file)) {
      if (std::strncmp(line, messageId, idLength) != 0) continue;
      const char* digits = line + idLength;
      while (*digits == ' ' || *digits == '\t') ++digits;
      if (*digits < '0' || *digits > '9') continue;
      number = std::strtol(digits, nullptr, 10);
      break;
    }
    std::fclose(file);
    // A parsed 0 does not count as found, so the search goes on to the next folder.
    if (number > 0) {
      lstrcpynA(folder, rec->name, static_cast<int>(size));
      return number;
    }
  }
  return 0;
}

// The name is the line's text up to its first tab, or the whole line. It may match either a
// folder's full name or its stored name.
void ShowFolderInformation(const char* line) {
  if (!line) return;
  const char* tab = std::strchr(line, '\t');
  const std::string name(line, tab ? tab : line + std::strlen(line));
  const ConfRec* folder = nullptr;
  for (int i = 0; i < Conferences.Count() && !folder; ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    char full[120];
    if (!rec) continue;
    MbwFullName(rec->name, full, sizeof full);
    if (SameText1252(full, name.c_str()) || SameText1252(rec->name, name.c_str())) folder = rec;
  }
  const std::string path = folder ? GetFolderNamFile(g_app.dataDir, name.c_str(), BaseName(*folder).c_str()) : "";
  if (path.empty() || !PathExists(path)) {
    char text[300] =
        "You do not have that information locally.\n\n%PROGRAM% will collect it on the next connection if it's "
        "applicable.";
    // %PROGRAM% in the text is replaced before the warning is shown.
    ExpandTextMacros(text, sizeof text);
    msgwarn(text);
    return;
  }
  char title[200];
  std::snprintf(title, sizeof title, "Folder Information for %s", name.c_str());
  OpenFileList(title, path.c_str(), "&Copy", "", "", nullptr, nullptr);
}
