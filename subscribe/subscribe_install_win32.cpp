// The subscription code's Windows side: its questions as message boxes, the
// conference list's folders, the outbasket's queue.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/subscribe_ops.h"
#include "app/shell_state.h"
#include "app/window_classes.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance.h"
#include "msgbase/message_ops.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "online/connect.h"
#include "online/outbasket.h"
#include "online/script_cmd.h"
#include "resources/subscribe_ids.h"
#include "subscribe/file_window.h"
#include "subscribe/folder_info.h"
#include "subscribe/library_lists.h"
#include "subscribe/moderators.h"
#include "subscribe/resumes.h"
#include "subscribe/subscribe_changes.h"
#include "subscribe/subscribe_install.h"
#include "subscribe/subscribe_window.h"

namespace {
bool AskYesNo(const char* text) {
  return g_ui.messageBox(g_shell.frame, text, g_app.programName, MB_YESNO | MB_ICONQUESTION) == IDYES;
}
void Tell(const char* text) { g_ui.messageBox(g_shell.frame, text, g_app.programName, MB_OK | MB_ICONINFORMATION); }
bool HasLocalFolder(const char* service, const char* name) { return FolderExists(service, name) != 0; }

// "Update Newsgroups": the whole list or the new groups only, and with the
// descriptions or without. New only takes names only; a list still empty
// can only be collected whole.
struct RefreshChoice {
  bool listEmpty;
  bool* newOnly;
  bool* descriptions;
};
void FollowRefreshChoice(HWND dialog) {
  const bool newOnly = IsDlgButtonChecked(dialog, IDC_REFRESH_NEW) == BST_CHECKED;
  if (newOnly) CheckRadioButton(dialog, IDC_REFRESH_NAMES, IDC_REFRESH_DESCRIPTIONS, IDC_REFRESH_NAMES);
  EnableWindow(GetDlgItem(dialog, IDC_REFRESH_NAMES), !newOnly);
  EnableWindow(GetDlgItem(dialog, IDC_REFRESH_DESCRIPTIONS), !newOnly);
}
INT_PTR OnRefreshInit(HWND dialog, LPARAM lParam) {
  auto* choice = reinterpret_cast<RefreshChoice*>(lParam);
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  CheckRadioButton(dialog, IDC_REFRESH_NEW, IDC_REFRESH_ALL,
                   *choice->newOnly && !choice->listEmpty ? IDC_REFRESH_NEW : IDC_REFRESH_ALL);
  CheckRadioButton(dialog, IDC_REFRESH_NAMES, IDC_REFRESH_DESCRIPTIONS,
                   *choice->descriptions ? IDC_REFRESH_DESCRIPTIONS : IDC_REFRESH_NAMES);
  if (choice->listEmpty) {
    EnableWindow(GetDlgItem(dialog, IDC_REFRESH_NEW), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_REFRESH_ALL), FALSE);
  }
  FollowRefreshChoice(dialog);
  return TRUE;
}

INT_PTR OnRefreshCommand(HWND dialog, RefreshChoice* choice, int id) {
  switch (id) {
    case IDC_REFRESH_NEW:
    case IDC_REFRESH_ALL: FollowRefreshChoice(dialog); return TRUE;
    case IDOK:
      *choice->newOnly = !choice->listEmpty && IsDlgButtonChecked(dialog, IDC_REFRESH_NEW) == BST_CHECKED;
      *choice->descriptions = !*choice->newOnly && IsDlgButtonChecked(dialog, IDC_REFRESH_DESCRIPTIONS) == BST_CHECKED;
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK RefreshProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* choice = reinterpret_cast<RefreshChoice*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: return OnRefreshInit(dialog, lParam);
    case WM_COMMAND: return OnRefreshCommand(dialog, choice, LOWORD(wParam));
    default: return FALSE;
  }
}
bool AskRefresh(bool listEmpty, bool* newOnly, bool* descriptions) {
  RefreshChoice choice = {listEmpty, newOnly, descriptions};
  HINSTANCE module = g_app.instance ? g_app.instance : GetModuleHandleA(nullptr);
  return g_ui.dialogBox(module, "SubscribeRefresh", g_shell.frame, RefreshProc, reinterpret_cast<LPARAM>(&choice)) ==
         IDOK;
}

// Deletes the folders with the conference list held, as the resign dialog does.
void DeleteFolders(const std::vector<std::string>& prefixes) {
  wtuconf();
  if (rdconf(1)) {
    for (const std::string& prefix : prefixes) DeleteFolder(prefix.c_str(), true);
    wtconf();
  }
  rduconf();
  g_messageBaseHooks.refreshFolders();
  g_topicOpenHooks.updateFolderView();
}

void LoadModerators(int keepOpen) { LoadModeratedList(keepOpen); }

std::vector<InfoFolder> ConferenceFolders() {
  std::vector<InfoFolder> folders;
  for (int i = 0; i < Conferences.Count(); ++i) {
    const ConfRec* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec) break;
    folders.push_back({std::string(rec->name, strnlen(rec->name, sizeof rec->name)),
                       std::string(rec->baseName, strnlen(rec->baseName, sizeof rec->baseName)), rec->flags});
  }
  return folders;
}

// The information request of one folder: true when it was queued.
bool QueueFolderInfo(const char* folderName, const char* baseName) {
  const char* colon = std::strchr(folderName, ':');
  if (!colon || ismailfolder(folderName)) return false;
  const std::string service(folderName, static_cast<size_t>(colon - folderName));
  if (!HasFolderInfo(service.c_str())) return false;
  const std::string info = GetFolderNamFile(g_app.dataDir, folderName, baseName);
  const std::string command = FolderInfoCommand(service.c_str(), FolderConference(folderName), PendingInfoPath(info));
  return AddFolderScriptCmd(service.c_str(), folderName, command.c_str()) == 2;
}

// The frame's "Get Conference Information" for the open folder.
void MarkFolderForInfo() {
  const char* open = OpenFolderNameOrNull();
  if (!open) return;
  for (int i = 0; i < Conferences.Count(); ++i) {
    const ConfRec* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec || !SameText1252(rec->name, open)) continue;
    const std::string name(rec->name, strnlen(rec->name, sizeof rec->name));
    const std::string base(rec->baseName, strnlen(rec->baseName, sizeof rec->baseName));
    if (QueueFolderInfo(name.c_str(), base.c_str())) msgnote("Marked folder for collecting information");
    return;
  }
}

// Before a connection: the information requests of the service's conferences.
void AddShowFor(const char* service) {
  AddShow(
      g_app.dataDir, service, ConferenceFolders(),
      [service](const InfoFolder& folder, const std::string& command) {
        return AddFolderScriptCmd(service, folder.name.c_str(), command.c_str()) == 2;
      },
      [](const std::string& line) { DebugLog(line.c_str()); });
}

// After a connection: the service's arrived information files replace the
// old ones, and every topic of a conference the user moderates is flagged.
// The conference list stays held while it is read and written, since the
// import program may commit to it at the same time.
void RefreshFolderInfoFor(const char* service) {
  if (!HasFolderInfo(service) || !rdconfpuva(1)) return;
  std::vector<InfoFolder> folders;
  for (int i = 0; i < ConfPuva.Count(); ++i) {
    const ConfRec* rec = static_cast<const ConfRec*>(ConfPuva.At(i));
    if (!rec) break;
    folders.push_back({std::string(rec->name, strnlen(rec->name, sizeof rec->name)),
                       std::string(rec->baseName, strnlen(rec->baseName, sizeof rec->baseName)), rec->flags});
  }
  // The user's name on a service is the "Name" of that service's settings.
  const std::vector<size_t> moderated = RefreshFolderInfo(
      g_app.dataDir, service, folders,
      [](const char* key) {
        LoadServiceSettings(key);
        return std::string(g_service.name, strnlen(g_service.name, sizeof g_service.name));
      },
      kDefaultSafeWriteHooks);
  for (size_t index : moderated)
    if (ConfRec* rec = static_cast<ConfRec*>(ConfPuva.At(static_cast<int>(index)))) rec->flags |= kFolderModerated;
  wtconfpuva();
  ConfPuva.SetSize(0);
  // The open folder's service settings are the current ones again.
  if (const char* open = OpenFolderNameOrNull()) {
    const std::string name = open;
    LoadServiceSettings(name.substr(0, name.find(':')).c_str());
  }
}
}  // namespace

void AddSubscribeMessageBaseHooks(MessageBaseHooks& hooks) { hooks.isModeratedTopic = IsModeratedTopic; }
void AddSubscribeMessageOpsHooks(MessageOpsHooks& hooks) { hooks.canModerateTopic = CanModerateTopic; }

void AddSubscribeConnectHooks(ConnectHooks& hooks) {
  hooks.addShow = AddShowFor;
  hooks.refreshFolderInfo = RefreshFolderInfoFor;
}

void AddSubscribeWindowClasses(WindowClassProcs& procs) {
  AddSubscribeWindowClass(procs);
  AddFileWindowClass(procs);
  AddResumesWindowClass(procs);
}

SubscribeChangeHooks ProgramSubscribeChangeHooks() {
  SubscribeChangeHooks hooks = kDefaultSubscribeChangeHooks;
  hooks.ask = AskYesNo;
  hooks.tell = Tell;
  hooks.hasLocalFolder = HasLocalFolder;
  hooks.deleteFolders = DeleteFolders;
  hooks.appendAction = AppendAction;
  hooks.findScriptAction = FindScriptAction;
  hooks.askRefresh = AskRefresh;
  return hooks;
}

static void AddSubscribeOperations(SubscribeOps& ops) {
  ops.loadModeratedList = LoadModerators;
  ops.MarkFolderForInfo = MarkFolderForInfo;
}

SubscribeOps SubscribeOperations() {
  SubscribeOps ops = kDefaultSubscribeOps;
  AddSubscribeOperations(ops);
  AddSubscribeWindowOperations(ops);
  AddFileWindowOperations(ops);
  AddLibraryListOperations(ops);
  AddResumeOperations(ops);
  return ops;
}
