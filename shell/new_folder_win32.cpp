// Create New Folder: the folder is made by the import program, from a line of
// import text queued for it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/folder_paths.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/service_dirs.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/dlg_items.h"
#include "msgbase/change_detect.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "resources/options_ids.h"
#include "shell/options.h"
#include "shell/service_select.h"
#include "subscribe/moderators.h"

namespace {

constexpr uint32_t kNewFolderImportFlags = 2048;
// kServiceMax caps the service name taken from the list. kPartMax is both the edit limit and the
// cut applied to the group and folder texts before they are checked or used.
constexpr int kServiceMax = 9, kPartMax = 99;

// Set by NewFolder before the dialog opens and read once by FillServices. It is cleared first, so
// a folder from an earlier run never carries over.
std::string g_preselected;  // "service:group" or "group" of the folder the dialog starts from

// Empty when nothing is selected or the entry would not fit the 64-byte buffer. Create then queues
// the import for "local", while MakeNewFolder still receives the empty name.
std::string SelectedService(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_NEWFOLDER_SERVICE);
  const LRESULT at = SendMessageA(list, CB_GETCURSEL, 0, 0);
  char text[64] = "";
  if (at != CB_ERR &&
      SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) < static_cast<LRESULT>(sizeof text))
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return std::string(text).substr(0, kServiceMax);
}

// The OK button follows the same truncated texts that Create passes on, so it can only be enabled
// for what would actually be submitted.
void UpdateCreate(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, IDOK), NewFolderFieldsReady(DlgItemString(dialog, IDC_NEWFOLDER_GROUP).substr(0, kPartMax),
                                                              DlgItemString(dialog, IDC_NEWFOLDER_FOLDER).substr(0, kPartMax)));
}

// A linear, case-insensitive search of every conference record by name. Null entries are skipped.
bool FolderExists(const std::string& name) {
  for (int i = 0; i < Conferences.Count(); ++i)
    if (const auto* rec = static_cast<const ConfRec*>(Conferences.At(i)))
      if (SameText1252(rec->name, name.c_str())) return true;
  return false;
}

// Lists the data directory's service subdirectories in lower case, leaving out names that start
// with '.' or '%'. It then selects the service named in the preselection.
void FillServices(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_NEWFOLDER_SERVICE);
  bool local = false;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(DataDirPath("*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == '.' ||
          found.cFileName[0] == '%' || !IsServiceDir(found.cFileName))
        continue;
      const std::string name = LowerText1252(found.cFileName);
      local = local || name == "local";
      SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  // "local" is always offered, even when no directory of that name exists.
  if (!local) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("local"));
  const size_t colon = g_preselected.find(':');
  // A preselection without a colon is a local group. For example, "net:comp" selects "net" and
  // fills the group with "comp", while "comp" selects "local" and fills "comp". An unknown service
  // falls back to the first entry.
  const std::string service = colon == std::string::npos ? "local" : LowerText1252(g_preselected.substr(0, colon));
  const LRESULT at =
      SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(service.c_str()));
  SendMessageA(list, CB_SETCURSEL, at == CB_ERR ? 0 : static_cast<WPARAM>(at), 0);
  SetDlgItemTextA(dialog, IDC_NEWFOLDER_GROUP,
                  colon == std::string::npos ? g_preselected.c_str() : g_preselected.substr(colon + 1).c_str());
}

// The maker of a folder moderates its group, so that a reindex keeps the
// moderator's marks on it and the maker may erase others' messages there.
void ModerateNewGroup(const std::string& folder) {
  // If the list cannot be loaded, the user is warned and the new folder gets no moderator.
  if (!LoadModeratedList(1)) {
    msgwarn("Cannot lock MODERATE.WW");
    return;
  }
  // The moderator is added only in memory until SaveModeratedList succeeds. A failed save leaves
  // the file unchanged.
  AddModeratedTopic(g_app.userName, folder.c_str());
  if (!SaveModeratedList()) msgwarn("Could not write MODERATE.WW; the moderators are unchanged");
}

// The order matters: the name is checked against existing folders, then the import text is written
// to a pending temporary file, queued, and the import program run. Only after that is the group
// moderated. Every failure after the file exists deletes it.
void Create(HWND dialog) {
  const std::string service = SelectedService(dialog);
  std::string name, text;
  if (!MakeNewFolder(service, DlgItemString(dialog, IDC_NEWFOLDER_GROUP).substr(0, kPartMax),
                     DlgItemString(dialog, IDC_NEWFOLDER_FOLDER).substr(0, kPartMax), &name, &text))
    return;
  if (FolderExists(name)) {
    msgwarnid(IDS_NEWFOLDER_EXISTS);
    return;
  }
  char path[MAX_PATH];
  // An empty name means no temporary file could be named, so nothing is created.
  if (!pendingtmpname(path, sizeof path)[0]) return;
  FILE* file = std::fopen(path, "wb");
  if (!file) return;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The close is checked as well as the write, so a short write or a failed flush both discard the
  // file rather than queue a partial one.
  if (std::fclose(file) != 0 || !written) {
    DeleteFileA(path);
    return;
  }
  if (!QueueImport(service.empty() ? "local" : service.c_str(), path, "New Folder", kNewFolderImportFlags)) {
    DeleteFileA(path);
    return;
  }
  RunImportProgram();
  ModerateNewGroup(name);
  // The dialog stays open after a success. Only the folder field is cleared, and the focus returns
  // to it for the next folder.
  SetDlgItemTextA(dialog, IDC_NEWFOLDER_FOLDER, "");
  UpdateCreate(dialog);
  SetFocus(GetDlgItem(dialog, IDC_NEWFOLDER_FOLDER));
}

void OnNewFolderInitDialog(HWND dialog) {
  SendDlgItemMessageA(dialog, IDC_NEWFOLDER_GROUP, EM_LIMITTEXT, kPartMax, 0);
  SendDlgItemMessageA(dialog, IDC_NEWFOLDER_FOLDER, EM_LIMITTEXT, kPartMax, 0);
  FillServices(dialog);
  // Only users with the moderator right may edit the group. Others can type only the folder name
  // within the preselected group.
  const bool groups = HasRight(RIGHT_MODERATOR);
  EnableWindow(GetDlgItem(dialog, IDC_NEWFOLDER_GROUP), groups);
  EnableWindow(GetDlgItem(dialog, IDC_NEWFOLDER_GROUP_LABEL), groups);
  UpdateCreate(dialog);
  SetFocus(GetDlgItem(dialog, IDC_NEWFOLDER_FOLDER));
}

void OnNewFolderCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_NEWFOLDER_GROUP:
    case IDC_NEWFOLDER_FOLDER:
      if (code == EN_CHANGE) UpdateCreate(dialog);
      break;
    case IDOK: Create(dialog); break;
    case IDCANCEL: EndDialog(dialog, 0); break;
  }
}

INT_PTR CALLBACK NewFolderProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Runs for every message before the dialog's own handling.
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: OnNewFolderInitDialog(dialog); return FALSE;  // the focus is set
    case WM_COMMAND: OnNewFolderCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
  }
  return FALSE;
}

// The folder the dialog starts from: the first folder selected in the
// MessageBase window when it is active (several may be), else the open one.
std::string PreselectedFolder() {
  const char* current = g_browserOps.CurFolderName();  // marks the window's selection in the list
  // An open folder wins over any list selection. Otherwise the selection is used only when the
  // MessageBase window is the active child.
  if (current && current[0]) return current;
  if (g_shellOps.ActiveChildKind() != ActiveChild::MessageBase) return std::string();
  for (int i = 0; i < Conferences.Count(); ++i)
    if (const auto* rec = static_cast<const ConfRec*>(Conferences.At(i)))
      if (rec->selected) return std::string(rec->name, strnlen(rec->name, sizeof rec->name));
  return std::string();
}

}  // namespace

void NewFolder() {
  const std::string current = PreselectedFolder();
  g_preselected.clear();
  if (!current.empty()) {
    // Starting from a folder requires the moderator right or the right to moderate that folder's
    // topic. Without either, the dialog is not shown.
    if (!HasRight(RIGHT_MODERATOR) && !CanModerateTopic(current.c_str())) {
      msgwarnid(IDS_NEWFOLDER_NO_RIGHT);
      return;
    }
    g_preselected = current;
    // Keeps only the service and group part, for example "net:comp/lang" becomes "net:comp".
    const size_t cut = g_preselected.find_first_of("/\\ ");
    if (cut != std::string::npos) g_preselected.resize(cut);
  }
  g_ui.dialogBox(g_app.instance, "NEWFOLDER", g_shell.frame, NewFolderProc, 0);
}
