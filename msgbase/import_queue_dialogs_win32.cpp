// The import queue dialogs: "Queue" lists the files waiting for the import
// program and deletes entries; "AddQueue" queues a file of the user's choice
// for a service, remembering the last values per service in the user's INI
// file.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/folder_paths.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/service_dirs.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/dlg_items.h"
#include "msgbase/change_detect.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_queue_dialogs.h"
#include "msgbase/import_queue_lines.h"
#include "resources/msgbase_ids.h"

namespace {

// The program's one queue dialog, and the service the caller chose before it opened.
HWND g_queueDialog = nullptr;
// Holds at most 9 characters and the NUL. ShowImportQueue copies in only a prefix shorter than the
// buffer, and FillServices lists no name longer than 9, so the service chosen here can match an
// entry in the list.
char g_preselectedService[10] = "";

// --- Queue ---

void RefreshList(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_QUEUE_LIST);
  DebugLog("RefreshList Before IMReadDoList()\n");
  // Reading without the lock leaves the file closed again at once, so the list shows the queue as
  // it stood on disk at this moment.
  if (!LockImportQueue(false)) {
    // The lines shown before stay, the error under them.
    DebugLog("RefreshList After IMReadDoList() #1\n");
    const std::string error = ImportQueueLines(ImportQueue, false)[0];
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(error.c_str()));
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    return;
  }
  DebugLog("RefreshList After IMReadDoList() #2\n");
  std::vector<std::string> lines = ImportQueueLines(ImportQueue, true);
  // Redraw stays off while the list is emptied and refilled, so it does not repaint once per row;
  // InvalidateRect below repaints it once after redraw is back on.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  DebugLog("RefreshList After LB_RESETCONTENT\n");
  // This only decides whether the loop writes its debug lines; the rows are added either way.
  const bool entries = ImportQueue.Count() > 0;
  if (entries) DebugLogF("RefreshList IMQueueSize > 0; IMQueueSize=%u\n", ImportQueue.Count());
  for (const std::string& line : lines) {
    if (entries) DebugLog("RefreshList for(i++)\n");
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  DebugLog("RefreshList Before LB_SETCURSEL\n");
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  // The first row is the one just selected, so the Delete button follows whether that row names an
  // entry that can be removed.
  EnableWindow(GetDlgItem(dialog, IDC_QUEUE_DELETE), QueueLineDeletable(lines[0]));
  DebugLog("RefreshList After UpdateButtons()\n");
}

void DeleteSelected(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_QUEUE_LIST);
  const int index = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  if (index < 0) return;
  // The row's own text is read back and filtered, so a row that names no deletable entry leaves
  // the queue untouched.
  const std::string line = ListRowText(list, index);
  if (!QueueLineDeletable(line)) return;
  // The result is not checked. The refresh that follows shows whatever the file now holds.
  UnqueueImport(QueueLinePath(line).c_str());
  RefreshList(dialog);
  // The refresh has selected row 0. The old index and the new row count pick the row to select
  // instead.
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  SendMessageA(list, LB_SETCURSEL, QueueSelectionAfterDelete(index, count), 0);
}

void AddToQueue(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_QUEUE_LIST);
  // RefreshList resets the selection to row 0. The index saved here is set again afterwards; it is
  // the same row position, not necessarily the same entry.
  const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
  HWND owner = GetFocus();
  // The add dialog is owned by the window that has the focus, or by the queue dialog when no
  // window has it.
  g_ui.dialogBox(g_app.instance, "AddQueue", owner ? owner : dialog, AddQueueDlgProc, 0);
  RefreshList(dialog);
  if (selected != LB_ERR) SendMessageA(list, LB_SETCURSEL, selected, 0);
}

void OpenQueue(HWND dialog) {
  // 15, 17 and 19 horizontal base units, in the dialog units the list takes
  // (four to a base unit).
  INT stops[3] = {15 * 4, 17 * 4, 19 * 4};
  SendDlgItemMessageA(dialog, IDC_QUEUE_LIST, LB_SETTABSTOPS, 3, reinterpret_cast<LPARAM>(stops));
  DebugLog("QueueProc Before RefreshList()\n");
  RefreshList(dialog);
  // When entries are already waiting, the import program is started as the queue dialog opens.
  if (!ImportQueueEmpty()) {
    DebugLog("QueueProc Before StartImporter()\n");
    RunImportProgram();
    DebugLog("QueueProc After StartImporter()\n");
  }
  // The handle is published only after the first fill, so the frame's refresh requests reach a
  // dialog whose list is already filled.
  g_queueDialog = dialog;
}

void RefreshListTraced(HWND dialog) {
  DebugLog("QueueProc IDD_REFRESH start\n");
  RefreshList(dialog);
  DebugLog("QueueProc IDD_REFRESH end\n");
}

INT_PTR OnQueueCommand(HWND dialog, int id) {
  switch (id) {
    case IDC_QUEUE_ADD: AddToQueue(dialog); return 1;
    case IDC_QUEUE_DELETE: DeleteSelected(dialog); return 1;
    case IDC_QUEUE_REFRESH: RefreshListTraced(dialog); return 1;
    case IDOK:
    case IDCANCEL:
      // The handle is cleared before the dialog ends, so the frame stops sending refresh commands
      // to it.
      g_queueDialog = nullptr;
      EndDialog(dialog, id);
      return 1;
  }
  // Zero lets the dialog manager handle any other command.
  return 0;
}

INT_PTR CALLBACK QueueProcBody(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The common hook answers &Help as every dialog's.
  DlgInitHook(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: OpenQueue(dialog); return 1;
    case WM_COMMAND: return OnQueueCommand(dialog, LOWORD(wParam));
    case WM_DESTROY:
      // The handle is cleared only when it still names this dialog.
      if (g_queueDialog == dialog) g_queueDialog = nullptr;
      return 0;
  }
  return 0;
}

// --- AddQueue ---

struct AddQueueValues {
  // These are the starting values. ServiceChanged shows them unchanged when no service is chosen.
  char fileName[260] = "";
  char mailName[260] = "messages";
  uint32_t deleteAfter = 0;
};
// The service whose values the open queue dialog shows, reached by its pages and their helpers.
char g_currentService[10] = "";

// For example, service "local" gives the section "Import local". The 32-byte buffer of
// TransferValues fits "Import " and a 9-character key.
void IniSection(const char* service, char* out, size_t size) { std::snprintf(out, size, "Import %s", service); }

// The INI name is at most the first 8 characters of the user name, then ".ini". For example,
// "abcdefghij" gives "abcdefgh.ini".
void UserIni(char* out, size_t size) { std::snprintf(out, size, "%.8s.ini", g_app.userName); }

void TransferValues(AddQueueValues& values, const char* service, bool write) {
  // The table ends with the entry that has an empty name and a null pointer. Each key is read into
  // or written from the field of values it points at.
  IniKey table[] = {{"Filename", values.fileName, INI_STRING, 0},
                    {"Mailname", values.mailName, INI_STRING, 0},
                    {"Delete", &values.deleteAfter, INI_FLAG, 0},
                    {"", nullptr, 0, 0}};
  char section[32], ini[32];
  IniSection(service, section, sizeof section);
  UserIni(ini, sizeof ini);
  if (write)
    writeini(ini, section, table);
  else
    readini(ini, section, table);
}

void ReadField(HWND dialog, int id, char* out, int size) {
  // The buffer is emptied first, so it holds an empty string even when no text is copied.
  out[0] = 0;
  GetDlgItemTextA(dialog, id, out, size);
}

// The service as the field shows it (an entry chosen or a key typed); while
// the list's selection changes, the edit part has not followed yet and the
// selected entry counts.
void TypedService(HWND dialog, char* out, int size, bool selectionChanging = false) {
  HWND combo = GetDlgItem(dialog, IDC_ADDQUEUE_SERVICE);
  const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  out[0] = 0;
  // CB_GETLBTEXT copies with no size limit, so the entry's length is checked against the buffer
  // first. A longer entry, or no selection, falls back to the field's text, cut to size.
  if (selectionChanging && selected != CB_ERR && SendMessageA(combo, CB_GETLBTEXTLEN, selected, 0) < size)
    SendMessageA(combo, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(out));
  else
    GetWindowTextA(combo, out, size);
}

// Saves the fields under the service shown so far and shows the values
// remembered for the service now chosen.
void ServiceChanged(HWND dialog) {
  // Empty when the add dialog has just opened (OpenAddQueue clears it), so the first call only
  // loads values and saves nothing.
  if (g_currentService[0]) {
    AddQueueValues values;
    // Mail names are read to 100 bytes, matching the 99-character limit OpenAddQueue sets on the
    // field.
    ReadField(dialog, IDC_ADDQUEUE_MAILNAME, values.mailName, 100);
    ReadField(dialog, IDC_ADDQUEUE_FILENAME, values.fileName, 260);
    // Values are stored in lower case, as AcceptAddQueue also stores them.
    StrLower1252(values.mailName);
    StrLower1252(values.fileName);
    values.deleteAfter = IsDlgButtonChecked(dialog, IDC_ADDQUEUE_DELETE) == BST_CHECKED;
    TransferValues(values, g_currentService, true);
  }
  // While CBN_SELCHANGE is handled the edit part still shows the old text, so the newly selected
  // entry is taken instead.
  TypedService(dialog, g_currentService, sizeof g_currentService, true);
  AddQueueValues values;
  // With no service chosen, the starting values of AddQueueValues are shown.
  if (g_currentService[0]) TransferValues(values, g_currentService, false);
  SetDlgItemTextA(dialog, IDC_ADDQUEUE_MAILNAME, values.mailName);
  SetDlgItemTextA(dialog, IDC_ADDQUEUE_FILENAME, values.fileName);
  CheckDlgButton(dialog, IDC_ADDQUEUE_DELETE, values.deleteAfter ? BST_CHECKED : BST_UNCHECKED);
}

void FillServices(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_ADDQUEUE_SERVICE);
  WIN32_FIND_DATAA found;
  std::string pattern = DataDirPath("*");
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // Only directories of the data directory are offered as services.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      // Names longer than 9 characters are skipped, since a service key must fit the 10-byte
      // service buffers.
      if (!AddQueueServiceName(found.cFileName) || std::strlen(found.cFileName) > 9) continue;
      if (!IsServiceDir(found.cFileName)) continue;
      char name[16];
      lstrcpynA(name, found.cFileName, sizeof name);
      // Names are shown in ASCII lower case, as keys are stored.
      for (char* p = name; *p; ++p) *p = static_cast<char>(ToLowerAscii(static_cast<unsigned char>(*p)));
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  const LRESULT at =
      SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(g_preselectedService));
  // The preselected service is chosen when the list has it; otherwise the first entry is.
  SendMessageA(combo, CB_SETCURSEL, at == CB_ERR ? 0 : at, 0);
}

void OpenAddQueue(HWND dialog) {
  // The data directory becomes the process's current directory, against which the system resolves
  // relative file names.
  SetCurrentDirectoryA(g_app.dataDir);
  // The limits of 99 and 259 leave room for the NUL in the 100- and 260-byte buffers that the
  // fields are read into.
  SendDlgItemMessageA(dialog, IDC_ADDQUEUE_MAILNAME, EM_LIMITTEXT, 99, 0);
  SendDlgItemMessageA(dialog, IDC_ADDQUEUE_FILENAME, EM_LIMITTEXT, 259, 0);
  FillServices(dialog);
  // g_currentService outlives each dialog. Clearing it keeps ServiceChanged from writing these
  // fields under the service of an earlier session.
  g_currentService[0] = 0;
  ServiceChanged(dialog);
  // Files dropped on the dialog now arrive as WM_DROPFILES; DropFile handles them.
  DragAcceptFiles(dialog, TRUE);
}

void UpdateOk(HWND dialog) {
  HWND ok = GetDlgItem(dialog, IDOK);
  // Nothing is done until both the OK button and the file field exist.
  if (!ok || !GetDlgItem(dialog, IDC_ADDQUEUE_FILENAME)) return;
  char service[10], mail[100], file[260];
  TypedService(dialog, service, sizeof service);
  ReadField(dialog, IDC_ADDQUEUE_MAILNAME, mail, sizeof mail);
  ReadField(dialog, IDC_ADDQUEUE_FILENAME, file, sizeof file);
  const BOOL complete = AddQueueComplete(service, mail, file);
  // EnableWindow is called only when the state actually changes.
  if (IsWindowEnabled(ok) != complete) EnableWindow(ok, complete);
}

void Browse(HWND dialog) {
  char path[260];
  ReadField(dialog, IDC_ADDQUEUE_FILENAME, path, sizeof path);
  // The prompt starts from the field's text. The filter pairs the label "All Files (*.*)" with the
  // pattern "*.*", ending in a double NUL. The field is changed only when the prompt returns true.
  if (PromptOpenFileName(dialog, "Filename: ", path, "All Files (*.*)\0*.*\0", false))
    SetDlgItemTextA(dialog, IDC_ADDQUEUE_FILENAME, path);
}

void DropFile(HWND dialog, HDROP drop) {
  char path[MAX_PATH];
  // Only the first dropped file is taken. DragFinish releases the drop handle whether or not a
  // name was read.
  if (DragQueryFileA(drop, 0, path, sizeof path)) SetDlgItemTextA(dialog, IDC_ADDQUEUE_FILENAME, path);
  DragFinish(drop);
}

void AcceptAddQueue(HWND dialog) {
  char service[10], mail[100], file[260];
  TypedService(dialog, service, sizeof service);
  ReadField(dialog, IDC_ADDQUEUE_MAILNAME, mail, sizeof mail);
  ReadField(dialog, IDC_ADDQUEUE_FILENAME, file, sizeof file);
  StrLower1252(service);
  StrLower1252(mail);
  StrLower1252(file);
  // A typed key must name a service the program has: the import program
  // would otherwise make folders for a service that does not exist.
  if (!AddQueueServiceName(service) || !IsServiceDir(service)) {
    SetFocus(GetDlgItem(dialog, IDC_ADDQUEUE_SERVICE));
    return;
  }
  const uint32_t flags =
      IsDlgButtonChecked(dialog, IDC_ADDQUEUE_DELETE) == BST_CHECKED ? uint32_t{IMPORT_DELETE_AFTER} : 0u;
  // The mail name goes in as the entry's kind. On failure (already queued, missing, or queue
  // unreadable) the dialog stays open with the file field focused.
  if (!QueueImport(service, file, mail, flags)) {
    SetFocus(GetDlgItem(dialog, IDC_ADDQUEUE_FILENAME));
    return;
  }
  // The values are remembered under the service the file was queued for.
  lstrcpynA(g_currentService, service, sizeof g_currentService);
  // The fields show the lower-cased values that were queued.
  SetDlgItemTextA(dialog, IDC_ADDQUEUE_MAILNAME, mail);
  SetDlgItemTextA(dialog, IDC_ADDQUEUE_FILENAME, file);
  AddQueueValues values;
  lstrcpynA(values.mailName, mail, sizeof values.mailName);
  lstrcpynA(values.fileName, file, sizeof values.fileName);
  values.deleteAfter = flags != 0;
  TransferValues(values, service, true);
  RunImportProgram();
  // Drops stop being accepted before the dialog ends, as on Cancel.
  DragAcceptFiles(dialog, FALSE);
  EndDialog(dialog, IDOK);
}

// Answers whether the command ended the dialog.
bool OnAddQueueCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_ADDQUEUE_SERVICE:
      // Only a change of selection swaps the remembered values. Typing a key does not save or load
      // anything.
      if (code == CBN_SELCHANGE) ServiceChanged(dialog);
      break;
    case IDC_ADDQUEUE_BROWSE: Browse(dialog); break;
    case IDOK: AcceptAddQueue(dialog); return true;
    case IDCANCEL:
      DragAcceptFiles(dialog, FALSE);
      EndDialog(dialog, IDCANCEL);
      return true;
  }
  return false;
}

INT_PTR CALLBACK AddQueueProcBody(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  INT_PTR result = 0;
  switch (message) {
    case WM_INITDIALOG:
      OpenAddQueue(dialog);
      result = 1;
      break;
    case WM_DROPFILES: DropFile(dialog, reinterpret_cast<HDROP>(wParam)); break;
    case WM_COMMAND:
      // A command that returns true skips UpdateOk below. Other commands count as handled.
      if (OnAddQueueCommand(dialog, LOWORD(wParam), HIWORD(wParam))) return 1;
      result = 1;
      break;
  }
  // UpdateOk runs after every message, so edits arriving as WM_COMMAND keep the OK button current.
  // IsWindow guards against a dialog already gone.
  if (IsWindow(dialog)) UpdateOk(dialog);
  return result;
}

}  // namespace

INT_PTR CALLBACK QueueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Both exported procedures pass each message to their body through GuardedDialogCall.
  return GuardedDialogCall(QueueProcBody, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK AddQueueDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedDialogCall(AddQueueProcBody, dialog, message, wParam, lParam);
}

void ShowImportQueue(HWND owner, const char* selectedFolder) {
  // The add dialog offers the service of the folder selected in the
  // MessageBase window first, else "local".
  // With several folders selected (names separated by blanks), the first counts.
  g_preselectedService[0] = 0;
  const char* colon = selectedFolder ? std::strchr(selectedFolder, ':') : nullptr;
  const char* blank = selectedFolder ? std::strchr(selectedFolder, ' ') : nullptr;
  // A blank before the colon means the first folder has no colon of its own. For example, "a b:c"
  // counts as no service.
  if (blank && colon > blank) colon = nullptr;
  // The key must be 1 to 9 characters. For example, "fido:inbox" gives "fido", while ":x" or a
  // 10-character key gives "local".
  if (colon && colon > selectedFolder && colon - selectedFolder < static_cast<int>(sizeof g_preselectedService)) {
    std::memcpy(g_preselectedService, selectedFolder, colon - selectedFolder);
    g_preselectedService[colon - selectedFolder] = 0;
    StrLower1252(g_preselectedService);
  } else {
    lstrcpynA(g_preselectedService, "local", sizeof g_preselectedService);
  }
  g_ui.dialogBox(g_app.instance, "Queue", owner, QueueProc, 0);
}

// Null before the dialog opens and again after OK, Cancel or its destruction.
HWND ImportQueueDialog() { return g_queueDialog; }
