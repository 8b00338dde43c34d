// The browser's command dialogs: forum sections, remote search, service
// directories and favourite places.
#include "browser/command_dialogs.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "browser/message_actions.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/rights.h"
#include "core/service_dirs.h"
#include "core/service_keys.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/dlg_items.h"
#include "msgbase/conf_list.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "online/script_cmd.h"
#include "resources/browser_ids.h"
#include "subscribe/sections_dialogs.h"

namespace {

// Runs three modal dialogs and fills a combo box with service directories. Each dialog's run state
// is handed over through the dialogBox lParam, and the WM_INITDIALOG handler stores it in
// DWLP_USER so the OK and Browse handlers can read it back. ChooseForumSections preselects the
// sections already named in the caller's string and rewrites that string on OK. RemoteSearch sends
// non-"dvn" folders a "rsearch" script command; for "dvn" folders it shows a dialog whose OK
// builds action lines, which are then written to a ".bsc" file in the service's data directory.
// The favourites dialog fills one combo per slot from Conferences, then saves the choices and
// rebuilds the main menu.
HINSTANCE Module() { return g_app.instance ? g_app.instance : GetModuleHandleA(nullptr); }

// --- Sections ------------------------------------------------------------------

struct SectionsRun {
  // Points at the caller's string, or at a local empty string when the caller passed null; only OK
  // overwrites it.
  std::string* sections;
  std::string forum;
};

void OnSectionsInit(HWND dialog, SectionsRun* run) {
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
  HWND list = GetDlgItem(dialog, IDC_SECTIONS_LIST);
  LoadListBox(list, ("dvn:" + run->forum).c_str(), "Message Sections Available");
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char item[200] = "";
    // LB_GETTEXTLEN leaves out the terminator, so only items shorter than 200 characters fit the
    // buffer; longer items are skipped and never preselected.
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof item)) continue;
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
    if (SectionChosen(*run->sections, SectionNumberOfItem(item))) SendMessageA(list, LB_SETSEL, TRUE, i);
  }
}

void OnSectionsOk(HWND dialog) {
  auto* run = reinterpret_cast<SectionsRun*>(GetWindowLongPtrA(dialog, DWLP_USER));
  HWND list = GetDlgItem(dialog, IDC_SECTIONS_LIST);
  std::vector<long> numbers;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETSEL gives a positive value for a selected item and 0 or LB_ERR otherwise, so both of
    // the latter are skipped.
    if (SendMessageA(list, LB_GETSEL, i, 0) <= 0) continue;
    char item[200] = "";
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof item)) continue;
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
    numbers.push_back(SectionNumberOfItem(item));
  }
  // Items skipped for length are missing from `numbers`, so the rebuilt text leaves their sections
  // out.
  if (run) *run->sections = SectionsText(numbers);
  EndDialog(dialog, 1);
}

// --- Remote search ---------------------------------------------------------------

struct SearchRun {
  std::string folder;  // the folder searched, with its service
  std::string result;  // the action lines, once OK was pressed
};

// Reads the current message's lines until a blank line or the guard's limit and returns the first
// non-empty SearchTextOfLine result. It is empty when there is no log, no current message, or the
// scan fails.
std::string CurrentMessageLine(const char* field, bool person) {
  const long number = g_browser.currentMessage;
  if (!g_topic.log || number <= 0 || !scanmsg(number)) return "";
  for (long guard = 0; g_logReader.remaining >= 1 && guard < 100000; ++guard) {
    const long n = readmsgline(g_logReader);
    if (n <= 0) break;
    g_logReader.remaining -= n;
    const std::string line(g_logReader.line, g_logReader.lineLength);
    if (line == "\n" || line == "\r\n") break;  // the end of the message's own header lines
    const std::string text = SearchTextOfLine(line, field, person);
    if (!text.empty()) return text;
  }
  return "";
}

void FillSearchText(HWND dialog, int radio) {
  // From is the fallback for any other id; `person` is true for From and To, false only for
  // Subject.
  const char* field = radio == IDC_SEARCH_TO ? "To: " : radio == IDC_SEARCH_SUBJECT ? "Subject: " : "From: ";
  SetDlgItemTextA(dialog, IDC_SEARCH_TEXT, CurrentMessageLine(field, radio != IDC_SEARCH_SUBJECT).c_str());
}

void OnSearchInit(HWND dialog, SearchRun* run) {
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
  // The sections box starts with the section of the searched folder, with the service key taken
  // off.
  SetDlgItemTextA(dialog, IDC_SEARCH_SECTIONS, SectionOfFolder(WithoutServiceKey(run->folder.c_str())).c_str());
  CheckRadioButton(dialog, IDC_SEARCH_FROM, IDC_SEARCH_SUBJECT, IDC_SEARCH_FROM);
  SendDlgItemMessageA(dialog, IDC_SEARCH_TEXT, EM_LIMITTEXT, 4096, 0);
  FillSearchText(dialog, IDC_SEARCH_FROM);
  char selected[81];
  // Text selected in the message view replaces the header field filled just above; the buffer
  // takes at most 80 characters.
  GetViewSelText(selected, sizeof selected);
  if (selected[0]) SetDlgItemTextA(dialog, IDC_SEARCH_TEXT, selected);
  HWND combo = GetDlgItem(dialog, IDC_SEARCH_LIMIT);
  // The combo's indexes line up with kSearchLimitCodes, which OnSearchOk indexes by the selection.
  for (const char* name : kSearchLimitNames) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

void OnSearchOk(HWND dialog) {
  auto* run = reinterpret_cast<SearchRun*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (!run) return;
  int limit = static_cast<int>(SendDlgItemMessageA(dialog, IDC_SEARCH_LIMIT, CB_GETCURSEL, 0, 0));
  // An index outside 0..9, including CB_ERR (-1) when nothing is selected, falls back to the first
  // entry.
  if (limit < 0 || limit > 9) limit = 0;
  const char* by = IsDlgButtonChecked(dialog, IDC_SEARCH_TO) == BST_CHECKED        ? "4"
                   : IsDlgButtonChecked(dialog, IDC_SEARCH_SUBJECT) == BST_CHECKED ? "2"
                                                                                   : "3";
  run->result = RemoteSearchLines(g_app.userName, ForumOf(WithoutServiceKey(run->folder.c_str())),
                                  DlgItemString(dialog, IDC_SEARCH_SECTIONS), kSearchLimitCodes[limit], by,
                                  DlgItemString(dialog, IDC_SEARCH_TEXT));
  EndDialog(dialog, IDOK);
}

void OnSearchBrowse(HWND dialog) {
  auto* run = reinterpret_cast<SearchRun*>(GetWindowLongPtrA(dialog, DWLP_USER));
  std::string sections = DlgItemString(dialog, IDC_SEARCH_SECTIONS);
  // Without run state the forum passed on is empty, so ChooseForumSections uses the open folder's
  // forum.
  const std::string forum = run ? ForumOf(WithoutServiceKey(run->folder.c_str())) : "";
  if (ChooseForumSections(&sections, forum.c_str())) SetDlgItemTextA(dialog, IDC_SEARCH_SECTIONS, sections.c_str());
}

// --- Favourites -------------------------------------------------------------------

void OnFavesInit(HWND dialog) {
  // Index 0 of each slot's combo is "<None>", followed by every conference whose flag bit 1 is
  // clear. `chosen` stays 0 unless the saved name matches; for example, a match on the third
  // conference added selects index 3.
  for (int i = 0; i < FAVOURITE_COUNT; ++i) {
    HWND combo = GetDlgItem(dialog, IDC_FAVE_FIRST + i);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("<None>"));
    int chosen = 0;
    for (int c = 0; c < Conferences.Count(); ++c) {
      auto* rec = static_cast<const ConfRec*>(Conferences.At(c));
      if (!rec || (rec->flags & 1)) continue;
      const int at = static_cast<int>(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rec->name)));
      // CB_ADDSTRING returns a negative value on failure, and an empty favourite never matches, so
      // such slots show "<None>".
      if (at >= 0 && g_favourites[i][0] && SameText1252(rec->name, g_favourites[i])) chosen = at;
    }
    SendMessageA(combo, CB_SETCURSEL, chosen, 0);
  }
}

void OnFavesOk(HWND dialog) {
  for (int i = 0; i < FAVOURITE_COUNT; ++i) {
    HWND combo = GetDlgItem(dialog, IDC_FAVE_FIRST + i);
    const int at = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    char name[kIniStringValue] = "";
    // Index 0 ("<None>"), CB_ERR and over-long text all leave `name` empty, which clears that
    // favourite.
    if (at > 0 && SendMessageA(combo, CB_GETLBTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof name))
      SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(name));
    // Copies at most FAVOURITE_MAX characters plus the terminator into the slot.
    lstrcpynA(g_favourites[i], name, FAVOURITE_MAX + 1);
  }
  WriteFavourites();
  // The menu is rebuilt only while the main frame exists.
  if (g_shell.frame) g_serviceConfigHooks.rebuildMainMenu();
  EndDialog(dialog, IDOK);
}

INT_PTR OnSectionsCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK: OnSectionsOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

INT_PTR OnSearchCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDOK: OnSearchOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case IDC_SEARCH_BROWSE: OnSearchBrowse(dialog); return TRUE;
    case IDC_SEARCH_FROM:
    case IDC_SEARCH_TO:
    case IDC_SEARCH_SUBJECT:
      if (code == BN_CLICKED) FillSearchText(dialog, id);
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR OnFavesCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK: OnFavesOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK MsgListsSelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnSectionsInit(dialog, reinterpret_cast<SectionsRun*>(lParam)); return TRUE;
    case WM_COMMAND: return OnSectionsCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

// Returns 1 only when the dialog ends with 1 (OK). Cancel ends with 0, and a dialogBox failure
// also maps to 0.
int ChooseForumSections(std::string* sections, const char* forum) {
  std::string empty;
  SectionsRun run = {sections ? sections : &empty,
                     forum ? std::string(forum) : ForumOf(WithoutServiceKey(g_topic.openName))};
  return static_cast<int>(g_ui.dialogBox(Module(), "MsgListsSel", GetActiveWindow(), MsgListsSelProc,
                                         reinterpret_cast<LPARAM>(&run))) == 1
             ? 1
             : 0;
}

INT_PTR CALLBACK DvnSearchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnSearchInit(dialog, reinterpret_cast<SearchRun*>(lParam)); return TRUE;
    case WM_COMMAND: return OnSearchCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

void RemoteSearch() {
  const char* folder = CurFolderName();
  if (!folder || !folder[0]) return;
  const std::string key = ServiceKeyOf(folder);
  // Other services get no dialog; the search is queued as a script command for the folder.
  if (!sameservice(folder, "dvn")) {
    AddFolderScriptCmd(key.c_str(), WithoutServiceKey(folder).c_str(), "rsearch");
    return;
  }
  SearchRun run;
  run.folder = folder;
  // Nothing is written when the dialog is cancelled or produced no lines.
  if (g_ui.dialogBox(Module(), "DvnSearch", g_app.mainWindow, DvnSearchProc, reinterpret_cast<LPARAM>(&run)) != IDOK ||
      run.result.empty())
    return;
  char path[MAX_PATH] = "";
  const std::string file = key + ".bsc";
  // For a key k the file is <dataDir>\k\k.bsc; a path too long for MAX_PATH ends the call
  // silently.
  if (!JoinPath(path, sizeof path, {g_app.dataDir, key.c_str(), file.c_str()})) return;
  FILE* out = fopen_alock(path, FO_QUIET);
  if (!out) {
    WarnBoxF("Can't open '%s'", path);
    return;
  }
  std::fputs(run.result.c_str(), out);
  fileclose(out);
}

namespace {
// The entry a restricted list offers for the user's own Internet account;
// empty without one. The caller's loaded service settings stay as they were.
std::string OwnNetEntry() {
  // ReadServiceSettings loads into the global g_serviceAddress, so the caller's copy is saved
  // first and restored on every path.
  const ServiceAddress kept = g_serviceAddress;
  std::string entry;
  if (ReadServiceSettings("net") && g_serviceAddress.popAccount[0])
    entry = std::string("net:") + g_serviceAddress.popAccount;
  g_serviceAddress = kept;
  return entry;
}
}  // namespace

void ScanNetFolders(HWND combo, const char* leaveOut, bool restricted) {
  // Unrestricted lists always add the directories; restricted lists add them only when
  // HasRight(32768) holds.
  const bool allowed = !restricted || HasRight(32768);
  char pattern[MAX_PATH];
  if (!JoinPath(pattern, sizeof pattern, {g_app.dataDir, "*"})) return;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // Skips plain files, names starting with '.' or '%', and directories IsServiceDir rejects.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == '.' ||
        found.cFileName[0] == '%' || !IsServiceDir(found.cFileName))
      continue;
    char name[MAX_PATH];
    lstrcpynA(name, found.cFileName, sizeof name);
    StrLower1252(name);
    // Matches the lower-case name plus ';' as a substring, so a `leaveOut` of "net;dvn;" skips
    // both "net" and "dvn".
    if (leaveOut && std::strstr(leaveOut, (std::string(name) + ";").c_str())) continue;
    // Tested before FixNameCase, which changes the letters' case.
    const bool net = !std::strcmp(name, "net");
    FixNameCase(name);
    if (allowed) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The own-account entry is added even when the directories themselves are withheld, so a
    // restricted user still sees "net:" plus their POP account.
    if (net && restricted) {
      const std::string own = OwnNetEntry();
      if (!own.empty()) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(own.c_str()));
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// The favourites dialog takes no run state and reads g_favourites directly.
INT_PTR CALLBACK FavesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: OnFavesInit(dialog); return TRUE;
    case WM_COMMAND: return OnFavesCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

// The dialog's result is ignored; the favourites are saved only inside the OK handler.
void EditFavourites() { g_ui.dialogBox(Module(), "Faves", g_app.mainWindow, FavesProc, 0); }
