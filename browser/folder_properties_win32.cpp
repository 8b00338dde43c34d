// Folder Properties ("Options") for the topic folders selected in the
// MessageBase window, and the Local Moderators List ("ModList") it opens.
// Local encryption moves a folder's log to a new file name: the copy is made
// whole before the folder list names it, and the old log goes only after
// the list is written, so a failure anywhere leaves the folder readable.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "app/status_bar.h"
#include "browser/find.h"
#include "browser/mbw.h"
#include "core/appstate.h"
#include "core/folder_lookup.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/help.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/file_exists.h"
#include "core/dlg_items.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "resources/browser_ids.h"
#include "subscribe/moderators.h"

// A seam for the whole process, replaced by tests.
FolderPropertiesHooks g_folderPropertiesHooks = kDefaultFolderPropertiesHooks;

namespace {

// FALSE lets the copy overwrite an existing destination file.
bool CopyWhole(const char* from, const char* to) { return CopyFileA(from, to, FALSE) != 0; }

constexpr uint32_t kFolderFiles = 0x100, kFolderSpecial = 0x800, kFolderReadOnly = 0x10, kFolderSysop = 0x08;

struct Box {
  int id;
  uint32_t flag;
};
// Each box paired with its flag bit. InitProperties and ApplyFlags both walk this table, so a new
// box needs only a row here.
const Box kBoxes[] = {{IDC_PROP_FILES, kFolderFiles},
                      {IDC_PROP_SPECIAL, kFolderSpecial},
                      {IDC_PROP_READ_ONLY, kFolderReadOnly},
                      {IDC_PROP_SYSOP, kFolderSysop},
                      {IDC_PROP_ENCRYPT, CONF_SCRAMBLED}};

// Falls back to the executable's handle while g_app.instance is unset.
HINSTANCE Module() { return g_app.instance ? g_app.instance : GetModuleHandleA(nullptr); }

// Case-insensitive. Example: "Local:grp/a" becomes "grp/a".
std::string WithoutLocal(const std::string& name) {
  return StartsWithNoCase(name.c_str(), "local:") ? name.substr(6) : name;
}

bool IsQuorl(const std::string& name) { return StartsWithNoCase(name.c_str(), "quorl:"); }

// The folders the dialog works on: the selected topic rows, by full name,
// handed to it at WM_INITDIALOG.
const std::vector<std::string>& DialogFolders(HWND dialog) {
  // The pointer is stored by FolderPropertiesProc at WM_INITDIALOG, so this must not be called
  // before that message.
  return *reinterpret_cast<const std::vector<std::string>*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// findconf is given the name without its "local:" prefix; null when no folder matches.
const ConfRec* Lookup(const std::string& name) {
  SmartPointer found;
  return findconf(found, WithoutLocal(name).c_str()) ? static_cast<const ConfRec*>(found.element) : nullptr;
}


// The boxes show the flags of a single folder only; with several folders they keep the dialog's
// defaults.
void InitProperties(HWND dialog) {
  const std::vector<std::string>& folders = DialogFolders(dialog);
  const bool one = folders.size() == 1;
  const bool quorl = one && IsQuorl(folders[0]);
  if (quorl) {
    SetDlgItemTextA(dialog, IDC_PROP_MODERATORS, "Local Mo&ds...");
    SetDlgItemTextA(dialog, IDC_PROP_SYSOP, "M&oderate");
  }
  const ConfRec* rec = one ? Lookup(folders[0]) : nullptr;
  if (rec)
    for (const Box& box : kBoxes) CheckDlgButton(dialog, box.id, (rec->flags & box.flag) ? BST_CHECKED : BST_UNCHECKED);
  const bool mail = one && ismailfolder(WithoutLocal(folders[0]).c_str());
  if (mail) {
    // Every '*' is dropped from the shown list name. A leading '*' marks reply-to as off. Example:
    // "*list@x" shows "list@x" with the box unticked.
    const char* entry = MailingListsName(folders[0].c_str());
    std::string shown;
    for (const char* p = entry ? entry : ""; *p; ++p)
      if (*p != '*') shown += *p;
    SetDlgItemTextA(dialog, IDC_PROP_LIST, shown.c_str());
    CheckDlgButton(dialog, IDC_PROP_REPLY_TO, (entry && entry[0] == '*') ? BST_UNCHECKED : BST_CHECKED);
  }
  // The mail-only controls are disabled for other folders, and the moderators button works only
  // for a single folder.
  for (int id : {IDC_PROP_REPLY_TO, IDC_PROP_LIST_LABEL, IDC_PROP_LIST}) EnableWindow(GetDlgItem(dialog, id), mail);
  EnableWindow(GetDlgItem(dialog, IDC_PROP_MODERATORS), one);
}

// The stored name up to its first dot. Example: "abc.rc" gives "abc".
std::string Base(const ConfRec& rec) {
  std::string name(rec.baseName, strnlen(rec.baseName, sizeof rec.baseName));
  return name.substr(0, name.find('.'));
}


// The log's copy under its new name, and the thread file copied over itself,
// made before anything names them. False (with nothing left behind) when a
// copy fails.
bool CopyForEncryption(const ConfRec& rec, bool on, bool readOnly, std::string* newLog, std::string* failed) {
  const std::string base = Base(rec);
  const std::string oldLog(rec.baseName, strnlen(rec.baseName, sizeof rec.baseName));
  *newLog = base + (on ? (readOnly ? ".rc" : ".c") : (readOnly ? ".r" : ""));
  if (base.empty() || newLog->size() >= sizeof rec.baseName || SameText1252(newLog->c_str(), oldLog.c_str())) {
    *failed = oldLog;
    return false;
  }
  // The thread file is copied to .thc first. A later failure deletes only .thc and leaves .thr as
  // it was.
  const std::string thr = DataDirPath(base + ".thr"), thc = DataDirPath(base + ".thc");
  const bool thread = PathExists(thr);
  if (thread && !g_folderPropertiesHooks.copyFile(thr.c_str(), thc.c_str())) {
    DeleteFileA(thc.c_str());
    *failed = thr;
    return false;
  }
  if (!g_folderPropertiesHooks.copyFile(DataDirPath(oldLog).c_str(), DataDirPath(*newLog).c_str())) {
    DeleteFileA(DataDirPath(*newLog).c_str());
    if (thread) DeleteFileA(thc.c_str());
    *failed = DataDirPath(oldLog);
    return false;
  }
  // A failed move back still returns true; .thr stays as it was and the stray .thc is removed.
  if (thread && !MoveFileExA(thc.c_str(), thr.c_str(), MOVEFILE_REPLACE_EXISTING)) DeleteFileA(thc.c_str());
  return true;
}

// The boxes' flags onto the folder list, for the selected topics only; with
// several topics only the ticked boxes set anything.
void ApplyFlags(HWND dialog) {
  // With one folder, a box differs when its tick disagrees with the current flag. With several,
  // any ticked box counts. When nothing differs the folder list is neither read nor written.
  const std::vector<std::string>& folders = DialogFolders(dialog);
  const bool one = folders.size() == 1;
  const ConfRec* shown = one ? Lookup(folders[0]) : nullptr;
  bool differs = false;
  for (const Box& box : kBoxes) {
    const bool ticked = IsDlgChecked(dialog, box.id);
    differs = differs || (shown ? ticked != ((shown->flags & box.flag) != 0) : ticked);
  }
  if (!differs) return;
  // The folder list must load into ConfPuva, or nothing is applied.
  if (!rdconfpuva(1)) return;
  struct Move {
    std::string from, to;
  };
  std::vector<Move> moves;
  for (const std::string& folder : folders) {
    const std::string name = WithoutLocal(folder);
    // The conference prefix keeps its slash. Example: "grp/topic" gives "grp/". A name with no
    // slash gives an empty prefix, which touches no other folders.
    const std::string conference = name.substr(0, name.find('/') == std::string::npos ? 0 : name.find('/') + 1);
    ConfRec* self = nullptr;
    const bool sysop = IsDlgChecked(dialog, IDC_PROP_SYSOP);
    // The walk stops at the first empty entry.
    for (int i = 0; i < ConfPuva.Count(); ++i) {
      ConfRec* rec = static_cast<ConfRec*>(ConfPuva.At(i));
      if (!rec) break;
      if (SameText1252(rec->name, name.c_str())) self = rec;
      if (conference.empty() || !SameTextN1252(rec->name, conference.c_str(), conference.size())) continue;
      // The sysop box covers every topic of the conference, not just the selected ones. It is
      // cleared only when a single folder is edited.
      if (sysop)
        rec->flags |= kFolderSysop;
      else if (one)
        rec->flags &= ~kFolderSysop;
    }
    if (!self) continue;
    // Ticked boxes set their flag; unticked ones clear it only when a single folder is edited.
    for (uint32_t flag : {kFolderSpecial, kFolderFiles, kFolderReadOnly}) {
      const int id = flag == kFolderSpecial ? IDC_PROP_SPECIAL : flag == kFolderFiles ? IDC_PROP_FILES : IDC_PROP_READ_ONLY;
      if (IsDlgChecked(dialog, id))
        self->flags |= flag;
      else if (one)
        self->flags &= ~flag;
    }
    const bool encrypt = IsDlgChecked(dialog, IDC_PROP_ENCRYPT);
    // Skipped when the encryption state would not change. With several folders an unticked box
    // never decrypts.
    if (encrypt == ((self->flags & CONF_SCRAMBLED) != 0) || (!encrypt && !one)) continue;
    std::string newLog, failed;
    const std::string oldLog(self->baseName, strnlen(self->baseName, sizeof self->baseName));
    if (!CopyForEncryption(*self, encrypt, (self->flags & kFolderReadOnly) != 0, &newLog, &failed)) {
      char text[400];
      std::snprintf(text, sizeof text, "Could not copy %s; the encryption of %s is unchanged", failed.c_str(),
                    name.c_str());
      msgwarn(text);
      continue;
    }
    // Zeroing first means the new name leaves no tail of a longer old name. CopyForEncryption has
    // already kept the new name shorter than the field.
    std::memset(self->baseName, 0, sizeof self->baseName);
    std::memcpy(self->baseName, newLog.data(), newLog.size());
    if (encrypt)
      self->flags |= CONF_SCRAMBLED;
    else
      self->flags &= ~CONF_SCRAMBLED;
    moves.push_back({oldLog, newLog});
  }
  // Once the list naming the new logs is written, the old logs go. If the write fails, the new
  // copies are deleted instead, so the unchanged list still names existing files.
  if (wtconfpuva()) {
    for (const Move& move : moves) DeleteFileA(DataDirPath(move.from).c_str());
  } else {
    for (const Move& move : moves) DeleteFileA(DataDirPath(move.to).c_str());
  }
  // Empties ConfPuva so the next read starts afresh.
  ConfPuva.SetSize(0);
}

// The open log is closed before ApplyFlags may delete or rename its file. ApplyFlags runs between
// wtuconf and rduconf, and the topic position is restored afterwards.
void SaveProperties(HWND dialog) {
  const std::vector<std::string>& folders = DialogFolders(dialog);
  if (folders.size() == 1 && ismailfolder(WithoutLocal(folders[0]).c_str())) {
    char text[261] = "";
    GetDlgItemTextA(dialog, IDC_PROP_LIST, text, sizeof text);
    std::string value = TrimmedBlanks(text);
    // A leading '*' stores reply-to as off, as InitProperties reads it.
    if (!IsDlgChecked(dialog, IDC_PROP_REPLY_TO)) value = "*" + value;
    SetMailingListsName(folders[0].c_str(), value.c_str());
  }
  const TopicPosition position = SaveTopicPosition();
  if (g_topic.log) logclose();
  wtuconf();
  ApplyFlags(dialog);
  rduconf();
  RestoreTopicPosition(position);
  MbwRepaintList();
  RepaintStatusBar();
}

// ---- Local Moderators List ----

// The folder whose moderators the dialog lists, handed to it at WM_INITDIALOG.
std::string ModFolder(HWND dialog) { return reinterpret_cast<const char*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// Each .usr file in the data directory gives one user. The user goes into the moderators list or
// the others list, depending on the moderated list loaded first.
void FillModerators(HWND dialog) {
  const std::string folder = ModFolder(dialog);
  LoadModeratedList(0);
  HWND out = GetDlgItem(dialog, IDC_MODLIST_OTHERS), in = GetDlgItem(dialog, IDC_MODLIST_MODERATORS);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(DataDirPath("*.usr").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    FILE* file = std::fopen(DataDirPath(found.cFileName).c_str(), "rb");
    if (!file) continue;
    UserFileHead head = {};
    const UserFileResult read = ReadUserFileHead(file, &head);
    std::fclose(file);
    std::string stem = found.cFileName;
    // The file name before its first dot, compared with the stored name over at most 8 characters.
    stem = stem.substr(0, stem.find('.'));
    // A file whose stored name is not its own belongs to nobody listed.
    if (read != USERFILE_OK || !head.name[0] || !SameTextN1252(head.name, stem.c_str(), 8)) continue;
    const bool moderator = IsUserModerator(folder.c_str(), head.name);
    SendMessageA(moderator ? in : out, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(head.name));
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// LoadModeratedList(1) must succeed, or nothing is changed. Every row in the moderators list is
// added. A row in the others list is removed only if that user moderates the folder now.
void SaveModerators(HWND dialog) {
  const std::string folder = ModFolder(dialog);
  if (!LoadModeratedList(1)) {
    msgwarn("Cannot lock MODERATE.WW");
    return;
  }
  for (const std::string& user : ListRows(GetDlgItem(dialog, IDC_MODLIST_MODERATORS)))
    AddModeratedTopic(user.c_str(), folder.c_str());
  std::string kept;
  for (const std::string& user : ListRows(GetDlgItem(dialog, IDC_MODLIST_OTHERS))) {
    if (!IsUserModerator(folder.c_str(), user.c_str())) continue;
    // Users whose removal fails are gathered for one warning. Example: "ann, bob".
    if (!RemoveModerator(user.c_str(), folder.c_str())) kept += (kept.empty() ? "" : ", ") + user;
  }
  if (!SaveModeratedList()) msgwarn("Could not write MODERATE.WW; the moderators are unchanged");
  if (!kept.empty()) {
    char text[400];
    std::snprintf(text, sizeof text, "%s stays moderator: a conference keeps at least one moderator", kept.c_str());
    msgwarn(text);
  }
}

// The list and status bar show who moderates, whichever way the dialog ends.
void CloseModList(HWND dialog, int result) {
  // Called for both OK and Cancel, after SaveModerators on OK.
  MbwRepaintList();
  RepaintStatusBar();
  EndDialog(dialog, result);
}

// Add and Remove only move rows between the two lists; nothing is saved until OK.
INT_PTR OnModListCommand(HWND dialog, int id) {
  switch (id) {
    case IDC_MODLIST_ADD:
      MoveSelectedRows(GetDlgItem(dialog, IDC_MODLIST_OTHERS), GetDlgItem(dialog, IDC_MODLIST_MODERATORS));
      return TRUE;
    case IDC_MODLIST_REMOVE:
      MoveSelectedRows(GetDlgItem(dialog, IDC_MODLIST_MODERATORS), GetDlgItem(dialog, IDC_MODLIST_OTHERS));
      return TRUE;
    case IDOK:
      SaveModerators(dialog);
      CloseModList(dialog, IDOK);
      return TRUE;
    case IDCANCEL: CloseModList(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

// lParam is the folder name string from EditModerators, which stays valid while its dialogBox call
// lasts.
INT_PTR CALLBACK ModListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      FillModerators(dialog);
      return TRUE;
    case WM_COMMAND: return OnModListCommand(dialog, LOWORD(wParam));
    default: return FALSE;
  }
}

// Moderators belong to one conference, so several folders at once have none to edit.
void EditModerators(HWND dialog) {
  const std::vector<std::string>& folders = DialogFolders(dialog);
  if (folders.size() != 1) return;
  // The Local Moderators List gets the name without "local:", the form IsUserModerator is given
  // when the list is filled.
  const std::string folder = WithoutLocal(folders[0]);
  g_ui.dialogBox(Module(), "ModList", dialog, ModListProc, reinterpret_cast<LPARAM>(folder.c_str()));
}

// Moderator changes are saved by their own dialog, so Cancel here does not undo them.
INT_PTR OnPropertiesCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK:
      SaveProperties(dialog);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case IDC_PROP_MODERATORS: EditModerators(dialog); return TRUE;
    default: return FALSE;
  }
}

// lParam is stored before InitProperties reads it through DialogFolders.
INT_PTR CALLBACK FolderPropertiesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      InitProperties(dialog);
      return TRUE;
    case WM_COMMAND: return OnPropertiesCommand(dialog, LOWORD(wParam));
    default: return FALSE;
  }
}

}  // namespace

const FolderPropertiesHooks kDefaultFolderPropertiesHooks = {CopyWhole};

// Does nothing for an empty selection or during a long operation. The help context pushed here is
// popped on every path after it.
void OpenFolderProperties(const std::vector<std::string>& folders) {
  if (folders.empty()) return;
  if (g_messageBaseHooks.longOperation()) return;
  PushHelpContext(8021);
  // Without administrator rights, every selected folder must be moderated by the user; the first
  // one that is not gets a warning and stops the dialog from opening.
  if (!HasRight(RIGHT_ADMINISTRATOR)) {
    LoadModeratedList(0);
    for (const std::string& folder : folders) {
      if (IsModeratedTopic(WithoutLocal(folder).c_str())) continue;
      msgwarn("You must be the moderator or administrator if you want to do this.");
      PopHelpContext();
      return;
    }
  }
  // The address of the caller's vector is handed to the dialog and read through DialogFolders.
  g_ui.dialogBox(Module(), "Options", g_shell.frame, FolderPropertiesProc, reinterpret_cast<LPARAM>(&folders));
  PopHelpContext();
}
