// The section and library lists other dialogs show.
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/settings.h"
#include "core/service_keys.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/folder_paths.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance.h"
#include "resources/subscribe_ids.h"
#include "subscribe/sections.h"
#include "subscribe/sections_dialogs.h"
#include "subscribe/sections_hooks.h"
#include "subscribe/subscribe_lists.h"

// The choice of library outlives the dialog that made it: the upload that follows reads it.
char g_chosenLibrary[260];
// SelectLibrary stores the chosen service's libs.lst here, cut to 259 characters, and
// SaveLibraryList writes to whatever path the last SelectLibrary left.
char g_libraryListPath[260];

namespace {
// The dialog templates "LibListsSel" and "SelLibrary" are loaded from this module; while
// g_app.instance is unset, the executable's own handle is used.
HINSTANCE Module() { return g_app.instance ? g_app.instance : GetModuleHandleA(nullptr); }

// Adapts DebugLog to the std::string callback that DvnNamParse and LoadSelectionList take.
void Log(const std::string& line) { DebugLog(line.c_str()); }


// The folder (empty: the current one) as service key and forum.
void SplitFolder(const char* folder, std::string* service, std::string* forum) {
  // A null or empty folder means the browser's current folder.
  std::string name = folder && folder[0] ? folder : g_browserOps.CurFolderName();
  // Every 0xFF byte is dropped from the name before the service key is split off.
  name.erase(std::remove(name.begin(), name.end(), '\xff'), name.end());
  *service = LowerText1252(ServiceKeyOf(name.c_str()));
  // Once the service key is removed, only the text before the first '/' is kept, so a topic's
  // folder gives its forum.
  std::string rest = WithoutServiceKey(name.c_str());
  rest = rest.substr(0, rest.find('/'));
  *forum = WithoutServiceKey(rest.c_str());
}

// Adds each row to either kind of control, picking the message from the window class name.
void AddRows(HWND control, const std::vector<std::string>& rows) {
  char cls[16] = "";
  GetClassNameA(control, cls, sizeof cls);
  // Only the first character of the class name decides: a class starting with 'C' or 'c' (such as
  // ComboBox) gets CB_ADDSTRING, and any other gets LB_ADDSTRING.
  const UINT add = (cls[0] == 'C' || cls[0] == 'c') ? CB_ADDSTRING : LB_ADDSTRING;
  for (const std::string& row : rows) SendMessageA(control, add, 0, reinterpret_cast<LPARAM>(row.c_str()));
}

// Shows the wait cursor from its construction until it leaves scope, early returns included, and
// then puts the previous cursor back.
struct HourGlass {
  HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ~HourGlass() { SetCursor(before); }
};

// What the module changes of the loaded service settings, given back.
struct ServiceSettingsKept {
  // The copy is taken at construction, so this must be declared before LoadServiceSettings; the
  // destructor restores g_service when the caller leaves scope.
  ServiceSettings kept = g_service;
  ~ServiceSettingsKept() { g_service = kept; }
};

// A null service is treated as an empty key; each of the two write failures gets its own warning
// box, and success is silent.
void WriteSectionCollectFile(const char* service, const char* selectionFile) {
  const std::string dir = ServiceDir(LowerText1252(service ? service : ""));
  switch (WriteCollectFile(dir.c_str(), selectionFile, g_app.userName, SelConf)) {
    case CollectWriteResult::CollectFailed: msgwarn("Can't create CONFS.DVN"); break;
    case CollectWriteResult::SelectionFailed: msgwarn("Can't create CONFS.SEL"); break;
    case CollectWriteResult::Written: break;
  }
}

// This reads g_service, so it gives the service's own selection file only after
// LoadServiceSettings for that service; with no forumFile set it falls back to confs.sel in the
// service folder.
std::string SelectionFileOf(const std::string& service) {
  return g_service.forumFile[0] ? std::string(g_service.forumFile) : ServiceDir(service) + "confs.sel";
}

// GetKeyState sets the high bit of its SHORT result while the key is down, so the value is
// negative exactly when Shift is held.
bool ShiftHeld() { return GetKeyState(VK_SHIFT) < 0; }

// --- LibListsSel -----------------------------------------------------------------------
struct LibListsSelRun {
  // Already resolved by RequestLibraryListSel, so an empty argument has become the current folder.
  std::string folder;
  // Blank-separated row numbers: the preselection going in and, after OK, the new choice.
  std::string sections;
};

void OnLibListsSelInit(HWND dialog, LibListsSelRun* run) {
  // The run pointer is stored so that OnLibListsSelOk can reach it later.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
  HWND list = GetDlgItem(dialog, IDC_LIBSEL_LIST);
  LoadListBox(list, run->folder.c_str(), "Libraries Available");
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char row[200] = "";
    // Rows of 200 or more characters would not fit with their terminator, so they are skipped and
    // never preselected.
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof row)) continue;
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
    const int number = RowNumber(row);
    // Each row whose number appears in the incoming list starts out selected; rows without a
    // number (RowNumber below 0) are left unselected.
    if (number >= 0 && ListHoldsNumber(run->sections, number)) SendMessageA(list, LB_SETSEL, TRUE, i);
  }
}

void OnLibListsSelOk(HWND dialog) {
  auto* run = reinterpret_cast<LibListsSelRun*>(GetWindowLongPtrA(dialog, DWLP_USER));
  HWND list = GetDlgItem(dialog, IDC_LIBSEL_LIST);
  std::string chosen;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETSEL gives a positive value for a selected row and LB_ERR for a bad index, so both
    // unselected and failing rows are skipped.
    if (SendMessageA(list, LB_GETSEL, i, 0) <= 0) continue;
    char row[200] = "";
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof row)) continue;
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
    const int number = RowNumber(row);
    if (number >= 0) chosen += std::to_string(number) + " ";
  }
  while (!chosen.empty() && chosen.back() == ' ') chosen.pop_back();
  if (run) run->sections = chosen;
  // RequestLibraryListSel copies sections back only when the result is 1.
  EndDialog(dialog, 1);
}

// --- SelLibrary -------------------------------------------------------------------------
// The library chosen last, offered again the next time the dialog opens.
int s_lastLibraryIndex = -1;
// Kept with the index so a reopened list whose rows have shifted does not preselect a different
// library.
std::string s_lastLibraryText;

void OnSelLibraryInit(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_SELLIB_LIST);
  const INT tabs[] = {140, 180};
  // Two tab stops, in dialog units, line up the tab-separated columns of the rows.
  SendMessageA(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs));
  // SelLibrary later uses the chosen row's index directly as an index into SelConf.
  AddRows(list, SectionRows(true, "Libraries Available"));
  if (s_lastLibraryIndex >= 0) {
    char row[200] = "";
    // The remembered row is reselected only when the text at that index still equals the
    // remembered text.
    if (SendMessageA(list, LB_GETTEXTLEN, s_lastLibraryIndex, 0) < static_cast<LRESULT>(sizeof row) &&
        SendMessageA(list, LB_GETTEXT, s_lastLibraryIndex, reinterpret_cast<LPARAM>(row)) != LB_ERR &&
        s_lastLibraryText == row)
      SendMessageA(list, LB_SETCURSEL, s_lastLibraryIndex, 0);
  }
}

void OnSelLibraryOk(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_SELLIB_LIST);
  const int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  char row[200] = "";
  // With no selection (LB_ERR) or an over-long row, the dialog ends with 0, just as it does on
  // Cancel.
  if (at < 0 || SendMessageA(list, LB_GETTEXTLEN, at, 0) >= static_cast<LRESULT>(sizeof row)) {
    EndDialog(dialog, 0);
    return;
  }
  SendMessageA(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(row));
  s_lastLibraryIndex = at;
  s_lastLibraryText = row;
  EndDialog(dialog, 1);
}
}  // namespace

// The default always cancels, so SelectLibrary returns false until a shell installs its own
// selectService.
const SectionHooks kDefaultSectionHooks = {[](const char*, char*, size_t, int) { return -1; }};
// A seam for the whole process, replaced by tests.
SectionHooks g_sectionHooks = kDefaultSectionHooks;

int LoadListBox(HWND control, const char* folder, const char* heading) {
  Log(std::string("LoadListBox: ") + (folder ? folder : "(null)") + ", " + (heading ? heading : "(null)") + "\n");
  std::string service, forum;
  SplitFolder(folder, &service, &forum);
  Log("LoadListBox: #1\n");
  // For example, forum "Chat" of service "dvn" reads chat.nam in that service's folder.
  const std::string path = ServiceDir(service) + LowerText1252(forum) + ".nam";
  // SelConf is emptied both before the parse and after the rows are added, so nothing from this
  // list stays behind for the next caller.
  SelConf.SetSize(0);
  Log("LoadListBox: #2\n");
  DvnNamParse(service.c_str(), path.c_str(), heading ? heading : "", 0, Log);
  Log("LoadListBox: #3\n");
  AddRows(control, SectionRows(folder != nullptr, heading));
  SelConf.SetSize(0);
  Log("LoadListBox: #4\n");
  return 1;
}

int ChooseFolderSections(HWND control, const char* folder) {
  std::string service, forum;
  SplitFolder(folder, &service, &forum);
  // Only the "dvn" service goes through the .nam parse; any other service reads the same path as a
  // plain section list under the "Message Sections" heading.
  if (service == "dvn") return LoadListBox(control, folder, "Message Sections Available");
  SelConf.SetSize(0);
  ReadPlainSectionList(forum.c_str(), (ServiceDir(service) + LowerText1252(forum) + ".nam").c_str());
  AddRows(control, SectionRows(true, "Message Sections"));
  SelConf.SetSize(0);
  return 1;
}

void SelectMessageSections(const char* service, const char* selectionFile) {
  const std::string key = LowerText1252(service ? service : "");
  // Restored when this function returns, after HourGlass has put the cursor back.
  ServiceSettingsKept kept;
  LoadServiceSettings(key.c_str());
  HourGlass wait;
  // The last flag is false for the "delnews" service or while Shift is held.
  LoadSelectionList("Message Sections", selectionFile, ServiceDir(key).c_str(), key != "delnews" && !ShiftHeld(),
                    Log);
  WriteSectionCollectFile(key.c_str(), selectionFile);
  SelConf.SetSize(0);
}

void EditMessageSections(const char* folder) {
  const std::string key = LowerText1252(ServiceKeyOf(folder ? folder : ""));
  // A folder with no service key does nothing at all.
  if (key.empty()) return;
  ServiceSettingsKept kept;
  LoadServiceSettings(key.c_str());
  const std::string selection = SelectionFileOf(key);
  HourGlass wait;
  LoadSelectionList("Message Sections", selection.c_str(), ServiceDir(key).c_str(), key != "delnews" && !ShiftHeld(),
                    Log);
  // Dropped before the collection file is written, so the rewritten file no longer collects this
  // folder.
  StopCollecting(WithoutServiceKey(folder).c_str());
  WriteSectionCollectFile(key.c_str(), selection.c_str());
  SelConf.SetSize(0);
}

static INT_PTR OnLibListsSelCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK: OnLibListsSelOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: break;
  }
  return FALSE;
}

INT_PTR CALLBACK LibListsSelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // lParam carries the &run that RequestLibraryListSel passed; returning TRUE lets the system
    // set the default focus.
    case WM_INITDIALOG: OnLibListsSelInit(dialog, reinterpret_cast<LibListsSelRun*>(lParam)); return TRUE;
    case WM_COMMAND: return OnLibListsSelCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

int RequestLibraryListSel(const char* folder, char* sections) {
  LibListsSelRun run;
  run.folder = folder && folder[0] ? folder : g_browserOps.CurFolderName();
  // At most 4095 characters are read, even when the buffer has no terminator within
  // kLibrarySectionsSize bytes.
  if (sections) run.sections.assign(sections, strnlen(sections, kLibrarySectionsSize - 1));
  const int result = static_cast<int>(
      g_ui.dialogBox(Module(), "LibListsSel", GetActiveWindow(), LibListsSelProc, reinterpret_cast<LPARAM>(&run)));
  // On Cancel (0) or a failed dialog, the caller's buffer is left unchanged; on OK the new choice
  // is cut to 4095 characters plus its terminator.
  if (result == 1 && sections) lstrcpynA(sections, run.sections.c_str(), static_cast<int>(kLibrarySectionsSize));
  return result;
}

bool SelectLibrary() {
  char service[64] = "";
  // A negative hook result means cancel; an empty key means local, and local is taken as "dvn"
  // below.
  if (g_sectionHooks.selectService("Library List", service, sizeof service, 0) < 0) return false;
  std::string key = LowerText1252(service);
  if (key.empty()) key = "dvn";
  // No ServiceSettingsKept is used here, so g_service stays loaded for this service after the
  // call.
  LoadServiceSettings(key.c_str());
  const std::string list = ServiceDir(key) + "libs.lst";
  lstrcpynA(g_libraryListPath, list.c_str(), sizeof g_libraryListPath);
  LoadSelectionList("Libraries Available", list.c_str(), ServiceDir(key).c_str(), !ShiftHeld(), Log);
  // SelConf is left filled on purpose: the SelLibrary dialog and SaveLibraryList both read it
  // after this.
  return SelConf.Count() > 0;
}

static INT_PTR OnSelLibraryCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDOK: OnSelLibraryOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDC_SELLIB_LIST:
      // A double-click on a row acts like OK; other list notifications are still reported as
      // handled.
      if (code == LBN_DBLCLK) OnSelLibraryOk(dialog);
      return TRUE;
    default: break;
  }
  return FALSE;
}

INT_PTR CALLBACK SelLibraryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: OnSelLibraryInit(dialog); return TRUE;
    case WM_COMMAND: return OnSelLibraryCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

int SelLibrary(char* out, size_t size) {
  const int result =
      static_cast<int>(g_ui.dialogBox(Module(), "SelLibrary", GetActiveWindow(), SelLibraryProc, 0));
  // The remembered index is checked against SelConf's current size before SelConf.At is used; any
  // failure empties g_chosenLibrary, so no stale library is uploaded to.
  if (result != 1 || s_lastLibraryIndex < 0 || s_lastLibraryIndex >= SelConf.Count()) {
    g_chosenLibrary[0] = 0;
    return 0;
  }
  auto* entry = static_cast<const SectionEntry*>(SelConf.At(s_lastLibraryIndex));
  // The entry's name field may have no terminator, so its length is bounded by the field's size.
  const std::string library = LibraryOfEntry(std::string(entry->name, strnlen(entry->name, sizeof entry->name)));
  lstrcpynA(g_chosenLibrary, library.c_str(), sizeof g_chosenLibrary);
  if (out && size) {
    std::string local = library;
    // The library name turned into a file name: each '!' becomes '_', then everything from the
    // first '.' is cut.
    std::replace(local.begin(), local.end(), '!', '_');
    lstrcpynA(out, local.c_str(), static_cast<int>(size));
    MakeLocalFolderName(out, size);
    if (char* dot = std::strchr(out, '.')) *dot = 0;
    // ".fil" is added only when it fits: with size 260, a 255-character name becomes 259
    // characters, but a 256-character name stays without it.
    if (std::strlen(out) + 4 < size) std::strcat(out, ".fil");
  }
  return 1;
}

void SaveLibraryList() {
  const std::string text = LibraryListText();
  // The write counts as done only when every byte of the text was written.
  const bool written = WriteFileSafely(
      g_libraryListPath, [&text](FILE* out) { return fwrite(text.data(), 1, text.size(), out) == text.size(); },
      *g_subscribeFileHooks.safeWrite);
  if (!written) msgwarn("Can't create CONFS.SEL");
  // SelConf is emptied whether or not the write worked, which ends the selection that
  // SelectLibrary started.
  SelConf.SetSize(0);
}

void AddSectionMaintenanceHooks(MaintenanceHooks& hooks) { hooks.editMessageSections = EditMessageSections; }
