// Library lists: a Quorl topic's file list collected, a Dravenet forum's
// libraries searched through "LibLists".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/subscribe_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/dlg_items.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/service_keys.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/folder_paths.h"
#include "msgbase/topic_open.h"
#include "resources/subscribe_ids.h"
#include "subscribe/file_library.h"
#include "subscribe/file_window.h"
#include "subscribe/library_lists.h"
#include "subscribe/sections.h"
#include "subscribe/sections_dialogs.h"

namespace {
// Falls back to the executable's own module when the application has no instance recorded.
HINSTANCE Module() { return g_app.instance ? g_app.instance : GetModuleHandleA(nullptr); }

// What the dialogs keep from one use to the next.
struct LibrarySearchFields {
  // Every field of both dialogs is kept, so a second use opens with the previous answers.
  std::string forum, sections, fileName, uploader, age, accesses, keywords, title, description;
  bool collect = true, replace = false;
};
// Kept between uses of the dialogs, which are closed in between, so no window holds them.
LibrarySearchFields s_fields;
// Reset at the start of each run of folders, when RequestLibraryList is called with several equal
// to 2.
bool s_yesToAll;  // "All" answered for the rest of a run of folders

// The folder whose lists the dialog shows, handed to it at WM_INITDIALOG.
std::string DialogFolder(HWND dialog) {
  // The pointer set at WM_INITDIALOG refers to RequestLibraryList's string, which lives for the
  // whole modal dialog; before that an empty name is given.
  const char* folder = reinterpret_cast<const char*>(GetWindowLongPtrA(dialog, DWLP_USER));
  return folder ? folder : "";
}

// The directory of the service of the folder whose lists are shown.
std::string FolderServiceDir(HWND dialog) {
  return ServiceDir(LowerText1252(ServiceKeyOf(DialogFolder(dialog).c_str())));
}

// Days since the oldest update of the chosen libraries, from sched.ini.
void ShowAge(HWND dialog) {
  // E.g. sections "3 12" in forum "MyForum" read keys "myforum/L3" and "myforum/L12" under [Last
  // Updated] of the service's sched.ini; a missing key adds an empty stamp.
  const std::string ini = FolderServiceDir(dialog) + "sched.ini";
  std::vector<std::string> stamps;
  const std::string sections = DlgItemString(dialog, IDC_LIBS_SECTIONS, 4095);
  size_t at = 0;
  while (at < sections.size()) {
    const size_t end = sections.find(' ', at);
    const std::string number = sections.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Repeated blanks give empty numbers, which are skipped.
    at = end == std::string::npos ? sections.size() : end + 1;
    if (number.empty()) continue;
    char value[128] = "";
    const std::string key = LowerText1252(s_fields.forum) + "/L" + number;
    GetPrivateProfileStringA("Last Updated", key.c_str(), "", value, sizeof value, ini.c_str());
    stamps.push_back(value);
  }
  const time_t now = time(nullptr);
  struct tm today = {};
  localtime_s(&today, &now);
  const long age = LibraryAge(stamps, today);
  // A zero age leaves the field as it was, keeping what was typed or kept from the last use.
  if (age != 0) SetDlgItemTextA(dialog, IDC_LIBS_AGE, std::to_string(age).c_str());
}

void OnLibListsInit(HWND dialog, LPARAM folder) {
  SetWindowLongPtrA(dialog, DWLP_USER, folder);
  std::string forum = WithoutServiceKey(DialogFolder(dialog).c_str());
  const std::string topic = forum.find('/') == std::string::npos ? "" : forum.substr(forum.find('/') + 1);
  forum = forum.substr(0, forum.find('/'));
  s_fields.forum = forum;
  // FixNameCase changes the text in place, so a writable zero-terminated copy is made.
  std::vector<char> shown(forum.begin(), forum.end());
  shown.push_back(0);
  FixNameCase(shown.data());
  char title[200] = "";
  GetWindowTextA(dialog, title, sizeof title);
  SetWindowTextA(dialog, (std::string(title) + " - " + shown.data()).c_str());
  const std::string sections = LibrarySectionsOfFolder(WithoutServiceKey(DialogFolder(dialog).c_str()));
  // The sections of the folder replace the kept ones only when the folder is a topic and its
  // sections are known.
  if (!topic.empty() && !sections.empty()) s_fields.sections = sections;
  SetDlgItemTextA(dialog, IDC_LIBS_SECTIONS, s_fields.sections.c_str());
  SetDlgItemTextA(dialog, IDC_LIBS_FILENAME, s_fields.fileName.c_str());
  SetDlgItemTextA(dialog, IDC_LIBS_UPLOADER, s_fields.uploader.c_str());
  SetDlgItemTextA(dialog, IDC_LIBS_AGE, s_fields.age.c_str());
  SetDlgItemTextA(dialog, IDC_LIBS_ACCESSES, s_fields.accesses.c_str());
  SetDlgItemTextA(dialog, IDC_LIBS_KEYWORDS, s_fields.keywords.c_str());
  SetDlgItemTextA(dialog, IDC_LIBS_TITLE, s_fields.title.c_str());
  SetDlgItemTextA(dialog, IDC_LIBS_DESCRIPTION, s_fields.description.c_str());
  CheckDlgButton(dialog, IDC_LIBS_COLLECT, s_fields.collect ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_LIBS_REPLACE, s_fields.replace ? BST_CHECKED : BST_UNCHECKED);
  ShowAge(dialog);
  // Holding Shift sends OK at once, running the search with the fields as shown.
  if (GetKeyState(VK_SHIFT) < 0) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

void OnLibListsOk(HWND dialog) {
  // The fields are kept before the search is built, so they survive even when the append below
  // fails.
  s_fields.sections = DlgItemString(dialog, IDC_LIBS_SECTIONS, 4095);
  s_fields.fileName = DlgItemString(dialog, IDC_LIBS_FILENAME, 12);
  s_fields.uploader = DlgItemString(dialog, IDC_LIBS_UPLOADER, 12);
  s_fields.age = DlgItemString(dialog, IDC_LIBS_AGE, 9);
  s_fields.accesses = DlgItemString(dialog, IDC_LIBS_ACCESSES, 9);
  s_fields.keywords = DlgItemString(dialog, IDC_LIBS_KEYWORDS, 4095);
  s_fields.title = DlgItemString(dialog, IDC_LIBS_TITLE, 4095);
  s_fields.description = DlgItemString(dialog, IDC_LIBS_DESCRIPTION, 4095);
  s_fields.collect = IsDlgButtonChecked(dialog, IDC_LIBS_COLLECT) == BST_CHECKED;
  s_fields.replace = IsDlgButtonChecked(dialog, IDC_LIBS_REPLACE) == BST_CHECKED;
  LibrarySearch search;
  search.user = g_app.userName;
  search.forum = s_fields.forum;
  search.sections = s_fields.sections;
  search.fileName = s_fields.fileName;
  search.uploader = s_fields.uploader;
  search.ageStamp = LibraryAgeStamp(s_fields.age, time(nullptr));
  search.accesses = LibraryAccessesArg(s_fields.accesses);
  search.keywords = s_fields.keywords;
  search.title = s_fields.title;
  search.description = s_fields.description;
  search.collect = s_fields.collect ? "y" : "n";
  search.replace = s_fields.replace ? "y" : "n";
  const std::string key = LowerText1252(ServiceKeyOf(DialogFolder(dialog).c_str()));
  const std::string path = FolderServiceDir(dialog) + key + ".bsc";
  // The dialog closes with 1 only once the action was appended to "<key>.bsc"; otherwise it stays
  // open with the answers entered.
  if (AppendToActionFile(path, LibrarySearchAction(search))) EndDialog(dialog, 1);
}

void ChooseSections(HWND dialog) {
  char sections[kLibrarySectionsSize];
  // The field is copied into a fixed buffer, which the sections chooser edits in place.
  lstrcpynA(sections, DlgItemString(dialog, IDC_LIBS_SECTIONS, 4095).c_str(), sizeof sections);
  // The field and the age change only when the chooser answers 1.
  if (RequestLibraryListSel(DialogFolder(dialog).c_str(), sections) != 1) return;
  SetDlgItemTextA(dialog, IDC_LIBS_SECTIONS, sections);
  ShowAge(dialog);
}

INT_PTR OnLibListsCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK: OnLibListsOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDC_LIBS_BROWSE: ChooseSections(dialog); return TRUE;
    default: break;
  }
  return FALSE;
}

INT_PTR CALLBACK LibListsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnLibListsInit(dialog, lParam); return TRUE;
    case WM_COMMAND: return OnLibListsCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

INT_PTR OnYesNoAllCommand(HWND dialog, int id) {
  switch (id) {
    case IDYES:
    case IDNO:
    case IDC_YESNOALL_ALL:
    // The button id itself becomes the dialog's result, which RequestLibraryList compares with
    // IDYES and IDC_YESNOALL_ALL.
    case IDCANCEL: EndDialog(dialog, id); return TRUE;
    default: break;
  }
  return FALSE;
}

INT_PTR CALLBACK YesNoAllProc(HWND dialog, UINT message, WPARAM wParam, LPARAM question) {
  switch (message) {
    case WM_INITDIALOG:
      // The question text comes as the dialog's init parameter.
      SetDlgItemTextA(dialog, IDC_YESNOALL_TEXT, reinterpret_cast<const char*>(question));
      return TRUE;
    case WM_COMMAND: return OnYesNoAllCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

void Collect(const std::string& folder) {
  // The status line changes only when the file list was requested.
  if (RequestFileList(folder.c_str())) setstatus("File list marked for download");
}

// Drops the answer, as the operations table takes no result.
void RequestLibraryListCommand(const char* folder, int several) { RequestLibraryList(folder, several); }
}  // namespace

int RequestLibraryList(const char* folder, int several) {
  std::string name = folder ? folder : "";
  // The frame names the current service for the current folder.
  if (name.find(':') == std::string::npos && name.find('/') == std::string::npos) name = g_topic.openName;
  if (several == 2) s_yesToAll = false;
  if (sameservice(name.c_str(), "quorl")) {
    // After "All" in this run, further folders are collected without asking.
    if (s_yesToAll && several) {
      Collect(name);
      return IDC_YESNOALL_ALL;
    }
    std::string first = WithoutServiceKey(name.c_str());
    // E.g. "quorl:tech/news" asks about "tech"; a mail folder asks about "mail".
    first = ismailfolder(name.c_str()) ? "mail" : first.substr(0, first.find('/'));
    const std::string question = "Collect file list for " + first + " from service ?";
    int answer;
    if (several) {
      answer = static_cast<int>(g_ui.dialogBox(Module(), "YesNoAll", g_shell.frame, YesNoAllProc,
                                               reinterpret_cast<LPARAM>(question.c_str())));
      if (answer == IDC_YESNOALL_ALL) s_yesToAll = true;
    } else {
      answer = askyesno(question.c_str()) ? IDYES : IDNO;
    }
    if (answer == IDYES || answer == IDC_YESNOALL_ALL) Collect(name);
    return answer;
  }
  if (sameservice(name.c_str(), "dvn") && !ismailfolder(name.c_str())) {
    // The LibLists dialog's result, 1 after a recorded search and 0 after Cancel, is returned as
    // it is.
    return static_cast<int>(
        g_ui.dialogBox(Module(), "LibLists", g_shell.frame, LibListsProc, reinterpret_cast<LPARAM>(name.c_str())));
  }
  return -1;
}

// Registers the adapter, which discards the answer, as the subscribe operation.
void AddLibraryListOperations(SubscribeOps& ops) { ops.RequestLibraryList = RequestLibraryListCommand; }
