// Mark as Read (1172, and 1175 without the question): every message of the
// open topic, or of the folders selected in the MessageBase window while it
// is the active window.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/mark_all_read.h"
#include "browser/mbw.h"
#include "core/appstate.h"
#include "core/file_exists.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/read_state.h"
#include "msgbase/records.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "msgbase/user_info.h"

namespace {

bool AskYesNo(void*, const char* question) {
  return g_ui.messageBox(g_shell.frame, question, g_app.programName, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

ConfRec* OpenFolder() { return CurrentFolder.Bound() ? static_cast<ConfRec*>(CurrentFolder.element) : nullptr; }

void MarkOpenTopicRead() {
  for (int i = 0; i < LogCva.Count(); ++i)
    if (auto* r = static_cast<MsgIndexRec*>(LogCva.At(i))) r->flags |= kMsgRead;
  if (g_browser.list) InvalidateRect(g_browser.list, nullptr, FALSE);
}

// Erases the folder's user information file and the directories of its
// path that it leaves empty; nothing outside the user's ".ui" directory.
void EraseUserInfo(const char* userDir, const ConfRec& rec) {
  char base[sizeof rec.baseName + 1] = {};
  std::memcpy(base, rec.baseName, strnlen(rec.baseName, sizeof rec.baseName));
  std::string file;
  std::vector<std::string> directories;
  if (!UserInfoRemovals(base, &file, &directories)) return;
  char path[MAX_PATH];
  if (JoinPath(path, sizeof path, {userDir, file.c_str()}) && PathExists(path))
    EraseFile(path);
  for (const std::string& directory : directories)
    if (JoinPath(path, sizeof path, {userDir, directory.c_str()})) RemoveDirectoryA(path);  // only when empty
  // The user's own directory too, once it holds nothing more.
  RemoveDirectoryA(userDir);
}

int MarkSelectedFolders(int command) {
  if (command != kMarkAllReadWithoutAsking && !AskYesNo(nullptr, kMarkSelectedQuestion)) return 0;
  RefreshMbw();
  BeginWait();
  ConfRec* open = OpenFolder();
  std::vector<int> marked;
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<ConfRec*>(Conferences.At(i));
    if (!rec || !rec->selected) continue;
    if (rec == open) MarkOpenTopicRead();
    rec->readMark = rec->last;
    rec->waiting = 0;
    rec->flags &= ~CONF_HAS_USER_INFO;
    marked.push_back(i);
  }
  // The new marks are saved before the files that held the old ones go:
  // when they cannot be saved, the files keep what the user had read.
  if (!marked.empty() && wtuconf()) {
    char userDir[MAX_PATH];
    UserFilePath(g_app.userName, ".ui", userDir, sizeof userDir);
    for (int i : marked)
      if (auto* rec = static_cast<ConfRec*>(Conferences.At(i))) EraseUserInfo(userDir, *rec);
  }
  UpdateFolderView();
  MbwRepaintList();
  RestoreCursor();
  return 1;
}

void MarkAllReadCommand(int command) {
  if (g_shellOps.ActiveChildKind() == ActiveChild::MessageBase && g_mbw.window) {
    MarkSelectedFolders(command);
    return;
  }
  MarkAllReadRequest request;
  request.command = command;
  ConfRec* open = OpenFolder();
  // The question names the folder as the user sees it, not as it is stored.
  char shown[sizeof open->name + 1];
  lstrcpynA(shown, open ? open->name : g_topic.openName, sizeof shown);
  request.folderName = FixNameCase(shown);
  request.confirm = AskYesNo;
  if (!MarkAllRead(g_topic.log ? &LogCva : nullptr, request) || !g_topic.log) return;
  MarkOpenTopicRead();
  UpdateFolderView();
}

}  // namespace

void AddMarkAllReadOperations(BrowserOps& ops) { ops.MarkAllRead = MarkAllReadCommand; }
