// Files dropped on the MessageBase window: queued for the import program as
// they are, or each made the body of a new message in the caret row's folder.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "app/status_bar.h"
#include "browser/browser_state.h"
#include "browser/drop_import.h"
#include "browser/mbw.h"
#include "compose/outgoing.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/service_keys.h"
#include "core/system_helpers.h"
#include "core/ui_seams.h"
#include "msgbase/change_detect.h"
#include "msgbase/import_queue.h"
#include "resources/browser_ids.h"

namespace {

// The delete box keeps its state for the run.
bool s_deleteAfterImport = false;

// Falls back to the executable's own handle when no instance was stored.
HINSTANCE Module() { return g_app.instance ? g_app.instance : GetModuleHandleA(nullptr); }

// lParam carries the target folder name; the service and folder are case-fixed in local copies, so
// the caller's string is left as it is.
void OnDropInit(HWND dialog, const char* target) {
  char service[SERVICE_KEY_MAX + 2] = "";
  getservice(service, target);
  char shown[120];
  lstrcpynA(shown, service, sizeof shown);
  SetDlgItemTextA(dialog, IDC_DROP_SERVICE, FixNameCase(shown));
  lstrcpynA(shown, target, sizeof shown);
  SetDlgItemTextA(dialog, IDC_DROP_FOLDER, FixNameCase(shown));
  // Each opening defaults to importing as messages, while the delete box comes back as last left.
  CheckRadioButton(dialog, IDC_DROP_MESSAGES, IDC_DROP_BODY, IDC_DROP_MESSAGES);
  CheckDlgButton(dialog, IDC_DROP_DELETE, s_deleteAfterImport ? BST_CHECKED : BST_UNCHECKED);
}

void OnDropOk(HWND dialog) {
  s_deleteAfterImport = IsDlgButtonChecked(dialog, IDC_DROP_DELETE) == BST_CHECKED;
  // The dialog's result is the chosen radio button's ID, which MbwDropFiles checks against both
  // choices.
  EndDialog(dialog, IsDlgButtonChecked(dialog, IDC_DROP_BODY) == BST_CHECKED ? IDC_DROP_BODY : IDC_DROP_MESSAGES);
}

std::vector<std::string> DroppedPaths(HDROP drop) {
  std::vector<std::string> paths;
  // Index 0xFFFFFFFF asks DragQueryFile for the file count; a path it cannot return (0) is
  // skipped.
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char path[MAX_PATH] = "";
    if (DragQueryFileA(drop, i, path, sizeof path)) paths.push_back(path);
  }
  return paths;
}

// One file as a message body appended to the scratch file; false when
// nothing was written (the file is then never erased).
bool WriteBody(const char* scratch, const char* folder, const std::string& path, bool importedFrom) {
  // An unreadable file must leave no opening line behind in the scratch.
  FILE* in = fopen_r(path.c_str(), FO_BINARY | FO_QUIET);
  if (!in) return false;
  FILE* out = fopen_alock(scratch, FO_BINARY);
  if (!out) {
    fileclose(in);
    return false;
  }
  bool ok;
  // A text file is copied while still open; for any other file the input is closed first and
  // UuencodeFile reopens it by path, followed by an "!end" line.
  if (IsDroppedTextFile(path.c_str())) {
    ok = WriteDroppedText(out, in, folder, path.c_str(), importedFrom);
    fileclose(in);
  } else {
    fileclose(in);
    ok = WriteDroppedFileHead(out, folder, path.c_str(), importedFrom) && UuencodeFile(path.c_str(), out) == 0 &&
         std::fputs("!end\r\n", out) >= 0;
  }
  // The flush runs even after a failed write, and its failure also makes the result false.
  ok = std::fflush(out) == 0 && ok;
  fileclose(out);
  return ok;
}

INT_PTR OnDropCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK: OnDropOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK DropFilesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnDropInit(dialog, reinterpret_cast<const char*>(lParam)); return TRUE;
    case WM_COMMAND: return OnDropCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

// Returns how many files were queued or written; a target without a service, or no scratch name
// for the body choice, does nothing and returns 0.
int ImportDroppedFiles(const char* target, const std::vector<std::string>& paths, int choice, bool deleteAfter) {
  char key[SERVICE_KEY_MAX + 1] = "";
  getservice(key, target);
  if (!key[0]) return 0;
  char folder[120];
  lstrcpynA(folder, target, sizeof folder);
  stripservice(folder);
  char scratch[MAX_PATH] = "";
  if (choice == IDC_DROP_BODY && !pendingtmpname(scratch, sizeof scratch)[0]) return 0;
  const bool importedFrom = DropWritesImportedFrom(target);
  int bodies = 0, handled = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    // Progress is the share of files started: with four files it shows 0, 25, 50 and 75, then
    // returns to 0.
    g_browserHooks.setStatusProgress(static_cast<int>(100 * i / paths.size()));
    const std::string& path = paths[i];
    if (choice == IDC_DROP_MESSAGES) {
      // Each file is queued on its own, with flag 2048 only when the user asked to delete after
      // import.
      if (QueueImport(key, path.c_str(), "messages", deleteAfter ? 2048 : 0)) ++handled;
      continue;
    }
    if (!WriteBody(scratch, folder, path, importedFrom)) continue;
    ++bodies;
    ++handled;
    // The source is erased only after its body was written to the scratch.
    if (deleteAfter) EraseFile(path.c_str());
  }
  g_browserHooks.setStatusProgress(0);
  // All bodies share one scratch file, queued once with flag 2048.
  if (bodies > 0) QueueImport(key, scratch, "messages", 2048);
  // The import program runs even when no file was handled.
  RunImportProgram();
  return handled;
}

void MbwDropFiles(HDROP drop) {
  // The target comes from the caret row only while at least one row is selected.
  const int caret = static_cast<int>(SendMessageA(g_mbw.list, LB_GETCARETINDEX, 0, 0));
  const int selected = static_cast<int>(SendMessageA(g_mbw.list, LB_GETSELCOUNT, 0, 0));
  std::string target;
  if (caret >= 0 && selected > 0) {
    target = MbwRowText(caret);
    // The row text from its second character up to the first tab names the folder; without a tab,
    // npos minus one takes the rest.
    target = target.substr(1, target.find('\t') - 1);
  }
  char key[SERVICE_KEY_MAX + 1] = "";
  if (!target.empty()) getservice(key, target.c_str());
  // Without a service there is nowhere to import; the drop handle is released and nothing is
  // shown.
  if (!key[0]) {
    DragFinish(drop);
    return;
  }
  if (g_shell.frame) SetForegroundWindow(g_shell.frame);
  const int choice = static_cast<int>(
      g_ui.dialogBox(Module(), "DropFiles", g_mbw.window, DropFilesProc, reinterpret_cast<LPARAM>(target.c_str())));
  // Paths are read after the dialog but before DragFinish, which frees the handle; a cancelled
  // dialog (0) returns only after that release.
  const std::vector<std::string> paths = DroppedPaths(drop);
  DragFinish(drop);
  if (choice != IDC_DROP_MESSAGES && choice != IDC_DROP_BODY) return;
  ImportDroppedFiles(target.c_str(), paths, choice, s_deleteAfterImport);
}
