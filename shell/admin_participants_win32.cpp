// Modify Participants: the administrator (or a folder's moderator) joins users
// to the folders selected in the message-base window or removes them, and the
// outcome goes to "actions/admin" through the import program.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/file_exists.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/safe_write.h"
#include "core/text1252.h"
#include "core/folder_paths.h"
#include "core/dlg_items.h"
#include "msgbase/change_detect.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/user_folders.h"
#include "msgbase/user_info.h"
#include "resources/tools_ids.h"
#include "shell/admin_tools.h"
#include "shell/status_bar.h"
#include "shell/users.h"
#include "subscribe/moderators.h"

namespace {


// Copies of the conference records whose selected flag is set, in list order, with null entries
// skipped. An empty result makes the dialog cancel itself at start.
std::vector<ConfRec> SelectedFolders() {
  std::vector<ConfRec> chosen;
  for (int i = 0; i < Conferences.Count(); ++i)
    if (auto* rec = static_cast<const ConfRec*>(Conferences.At(i)))
      if (rec->selected) chosen.push_back(*rec);
  return chosen;
}

// The current user's folders are changed in memory in UpdateUsers, not through their user file.
bool IsCurrentUser(const std::string& name) { return SameText1252(name.c_str(), g_app.userName); }

// A user folder file of the current version, read whole; false otherwise.
bool ReadFolders(const std::string& path, UserFileHead* head, VirtualArray& list) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  UserFileResult result = ReadUserFolders(file, list, head);
  std::fclose(file);
  return result == USERFILE_OK;
}

// Participants hold the folder without the resigned bit.
void FillLists(HWND dialog, const ConfRec& subject) {
  HWND out = GetDlgItem(dialog, IDC_PARTICIPANTS_OUT);
  HWND in = GetDlgItem(dialog, IDC_PARTICIPANTS_IN);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(DataDirPath("*.usr").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    VirtualArray list("Participant's folders", sizeof(ConfRec));
    UserFileHead head = {};
    if (!ReadFolders(DataDirPath(found.cFileName), &head, list) || head.version != USERFILE_VERSION_5 || !head.name[0])
      continue;
    bool joined = false;
    // The loop stops at the first matching record.
    for (int i = 0; i < list.Count() && i < MAX_CONFERENCES && !joined; ++i) {
      auto* rec = static_cast<const ConfRec*>(list.At(i));
      joined = rec && SameText1252(rec->name, subject.name) && !(rec->flags & CONF_RESIGNED);
    }
    SendMessageA(joined ? in : out, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(head.name));
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Another user's folders change only while that user's lock is held here, and
// the file is replaced whole, so a failure anywhere leaves the old file.
std::string UpdateOtherUser(const std::string& name, bool join, const std::vector<ConfRec>& chosen) {
  // Every report names the acting user, taken from the application state.
  const std::string admin = g_app.userName;
  const std::string stem = UserStem(name);
  // Share mode 0 makes the open fail while anyone else holds the lock file. OPEN_ALWAYS creates
  // the file, and FILE_FLAG_DELETE_ON_CLOSE removes it at CloseHandle. A failure is reported as
  // the user being logged in, and their file is left untouched.
  HANDLE lock = CreateFileA(DataDirPath(stem + ".ulk").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock == INVALID_HANDLE_VALUE) return ParticipantLoggedInReport(admin, name, join);
  const std::string path = DataDirPath(stem + ".usr");
  VirtualArray list("Other user's conference list", sizeof(ConfRec), CompareConfEntries);
  UserFileHead head = {};
  FILE* file = std::fopen(path.c_str(), "rb");
  // A user file that cannot be opened counts as corrupt.
  UserFileResult read = file ? ReadUserFolders(file, list, &head) : USERFILE_CORRUPT;
  if (file) std::fclose(file);
  std::string report;
  // A bad version, or a good read of a version other than 5, gives an "out of date" report. Any
  // other failure gives an error report. In both cases nothing is written.
  if (read == USERFILE_BAD_VERSION || (read == USERFILE_OK && head.version != USERFILE_VERSION_5)) {
    report = ParticipantProblemReport(admin, name, join, "User file is out of date.");
  } else if (read != USERFILE_OK) {
    report = ParticipantProblemReport(admin, name, join, "error in conference file.");
  } else {
    std::vector<ConfRec> folders;
    for (int i = 0; i < list.Count(); ++i)
      if (auto* rec = static_cast<const ConfRec*>(list.At(i))) folders.push_back(*rec);
    // The changed names returned here go into the success report.
    std::vector<std::string> changed = ApplyParticipation(folders, chosen, join);
    VirtualArray result("Other user's conference list", sizeof(ConfRec), CompareConfEntries);
    for (const ConfRec& rec : folders) result.Append(&rec);
    // Writing happens only after sorting succeeds. The user's name and password are written back
    // unchanged from the header that was read.
    bool written = SortConfList(result) && WriteFileSafely(path.c_str(), [&](FILE* out) {
                     return WriteUserFolders(out, result, head.name, head.password);
                   });
    report = written ? ParticipantReport(admin, name, join, changed)
                     : ParticipantProblemReport(admin, name, join, "the user file could not be written.");
  }
  // The lock is closed on every path past its creation, which deletes the lock file.
  CloseHandle(lock);
  return report;
}

void UpdateUsers(const std::vector<std::string>& names, bool join, const std::vector<ConfRec>& chosen) {
  for (const std::string& name : names) {
    SetStatusText(("Updating user '" + name + "'...").c_str());
    // For the current user, only the selected records in the live list change. Joining clears
    // CONF_RESIGNED, dropping sets it, and no report is written.
    if (IsCurrentUser(name)) {
      for (int i = 0; i < Conferences.Count(); ++i) {
        auto* rec = static_cast<ConfRec*>(Conferences.At(i));
        if (!rec || !rec->selected) continue;
        if (join)
          rec->flags &= ~static_cast<uint32_t>(CONF_RESIGNED);
        else
          rec->flags |= CONF_RESIGNED;
      }
      continue;
    }
    // admin.rep is opened for appending, so the reports of all users in one apply pile up in one
    // file. If it cannot be opened, that user is skipped.
    FILE* report = std::fopen(DataDirPath("admin.rep").c_str(), "ab");
    if (!report) continue;
    std::string text = UpdateOtherUser(name, join, chosen);
    std::fwrite(text.data(), 1, text.size(), report);
    std::fclose(report);
  }
}

// Only the first selected folder decides who starts in which list.
void OnParticipantsInitDialog(HWND dialog) {
  std::vector<ConfRec> chosen = SelectedFolders();
  if (chosen.empty()) {
    EndDialog(dialog, IDCANCEL);
    return;
  }
  wtuconf();
  WriteUserInfo();
  BeginWait();
  FillLists(dialog, chosen.front());
  EndWait();
}

// The changes go out as a report imported into the local messages.
void ApplyParticipants(HWND dialog, HWND out, HWND in) {
  BeginWait();
  std::vector<ConfRec> chosen = SelectedFolders();
  UpdateUsers(ListRows(out), false, chosen);
  UpdateUsers(ListRows(in), true, chosen);
  std::string report = DataDirPath("admin.rep");
  // The report is queued for import and the import program run only when admin.rep exists after
  // the updates.
  if (PathExists(report)) {
    QueueImport("local", report.c_str(), "messages", 2048);
    RunImportProgram();
  }
  SetStatusText("");
  EndWait();
  EndDialog(dialog, IDOK);
}

// Handled commands return TRUE. Add moves the selected rows from "out" to "in", and Drop moves
// them back.
INT_PTR OnParticipantsCommand(HWND dialog, HWND out, HWND in, int id) {
  switch (id) {
    case IDC_PARTICIPANTS_ADD: MoveSelectedRows(out, in); return TRUE;
    case IDC_PARTICIPANTS_DROP: MoveSelectedRows(in, out); return TRUE;
    case IDOK: ApplyParticipants(dialog, out, in); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return FALSE;
}

// DlgInitHook sees every message before the switch.
INT_PTR CALLBACK ParticipantsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  HWND out = GetDlgItem(dialog, IDC_PARTICIPANTS_OUT);
  HWND in = GetDlgItem(dialog, IDC_PARTICIPANTS_IN);
  switch (message) {
    case WM_INITDIALOG: OnParticipantsInitDialog(dialog); return TRUE;
    case WM_COMMAND: return OnParticipantsCommand(dialog, out, in, LOWORD(wParam));
  }
  return FALSE;
}

// This needs the message-base window. Without RIGHT_PARTICIPANTS, every selected folder must be a
// moderated topic; the first one that is not stops with a warning.
void DoParticipants() {
  if (!g_messageBaseHooks.windowExists()) return;
  g_messageBaseHooks.selection();  // marks the window's selection in the list
  if (!HasRight(RIGHT_PARTICIPANTS)) {
    for (const ConfRec& rec : SelectedFolders()) {
      if (!IsModeratedTopic(rec.name)) {
        msgwarn("You must be the moderator or administrator if you want to do this.");
        return;
      }
    }
  }
  DialogBoxParamA(g_app.instance, "PARTICIPANTS", g_shell.frame, ParticipantsProc, 0);
}

}  // namespace

// Registers the command in the shell's operation table.
void AddParticipantOperations(ShellOps& ops) { ops.DoParticipants = DoParticipants; }
