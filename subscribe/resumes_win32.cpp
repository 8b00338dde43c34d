// Users' resumes: the resumes window, the collection of a resume, the
// user's own resume.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_state.h"
#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "app/subscribe_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/service_keys.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/file_exists.h"
#include "core/dlg_items.h"
#include "msgbase/message_ops.h"
#include "msgbase/message_text.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "online/script_cmd.h"
#include "resources/subscribe_ids.h"
#include "subscribe/file_library.h"
#include "subscribe/file_window.h"
#include "subscribe/resumes.h"
#include "subscribe/sections_hooks.h"

namespace {
// FindMdiChild looks the open window up by this class name, so there is at most one resumes window
// at a time.
constexpr char kClassName[] = "Tollicks Pale Ale";
constexpr int kPlacementSlot = 20;  // the resumes window among the remembered window places

// Falls back to the executable's own module handle when the application's instance is not set.
HINSTANCE Module() { return g_app.instance ? g_app.instance : GetModuleHandleA(nullptr); }

// The service last chosen (lower case): Put Resume queues for it.
std::string s_service;

// The window's record: the service whose resumes it lists, fixed when it opens.
struct ResumesWindow {
  std::string service;  // lower case
};
// Callers test the result for null, as in CollectResume and ResumesWindowProc, before using the
// record.
ResumesWindow* WindowOf(HWND window) { return WindowRecord<ResumesWindow>(window); }

// What the Collect dialog asks for: a name on a service.
struct CollectRequest {
  std::string service;
  std::string name;
};

// Ends in a backslash, so callers append a file name or a search pattern directly.
std::string ResumesDir(const std::string& service) { return ServiceDir(service) + "%resumes\\"; }

// Returns at most 99 characters of the first line, with its line end when that fits; empty when
// the file cannot be opened or is empty.
std::string FirstLine(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return "";
  char line[100] = "";
  if (!std::fgets(line, sizeof line, in)) line[0] = 0;
  std::fclose(in);
  return line;
}


// The resume service: the open folder's, else the one the user picks.
bool ChooseService() {
  char chosen[64] = "";
  // A negative result is a cancelled choice and leaves s_service as it was.
  if (g_sectionHooks.selectService("Resumes", chosen, sizeof chosen, 0) < 0) return false;
  // An empty choice becomes "local"; any other choice is stored lower case.
  s_service = chosen[0] ? LowerText1252(chosen) : "local";
  return true;
}

bool TakeService() {
  // The service key of the folder open in the browser; when that folder has none, the user is
  // asked.
  const std::string service = LowerText1252(ServiceKeyOf(g_browserOps.CurFolderName()));
  if (service.empty()) return ChooseService();
  s_service = service;
  return true;
}

// My Resume's service: the open topic's ("local" for a folder without one),
// else the one the user picks.
bool TakeOpenTopicService() {
  // Without an open topic there is nothing to take a service from, so the user is asked.
  if (!g_topic.log) return ChooseService();
  const std::string service = LowerText1252(ServiceKeyOf(g_topic.openName));
  s_service = service.empty() ? "local" : service;
  return true;
}

bool SupportsResumes() {
  // Callers stop at false, and the warning has already been shown.
  if (ServiceFeatures(s_service.c_str()) & FEATURE_RESUMES) return true;
  msgwarn("This service does not support the collection of user resumes.");
  return false;
}

// Whose resume the current message's originator is; empty without one.
std::string ResumeAuthorName() {
  // Zero or a negative number means no current message, so there is no originator.
  const long number = g_browser.currentMessage;
  if (!g_topic.log || number <= 0) return "";
  // In a mail folder the originator is the From header reduced to a bare address; elsewhere it is
  // the message's author field.
  if (ismailfolder(g_topic.openName)) {
    char from[260] = "", bare[260] = "";
    if (!GetHeaderField(number, "From", from, sizeof from, false)) return "";
    BareAddress(from, bare, sizeof bare);
    return ResumeAuthor(true, bare, "");
  }
  std::string author;
  if (!ReadOpenMessageAuthor(number, &author)) return "";
  return ResumeAuthor(false, "", author);
}

// Rebuilds the list from the service's *.res files, one "name<tab>file" row each, and returns true
// only when the current message's originator got selected.
bool FillResumeList(const ResumesWindow* w, HWND list) {
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  const std::string dir = ResumesDir(w->service);
  WIN32_FIND_DATAA found;
  // The directory is searched by its path: the import queue counts on the
  // process's current directory staying where it is.
  HANDLE search = FindFirstFileA((dir + "*.res").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // Directories, names beginning with "." and names beginning with "%" never become rows.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == '.' ||
          found.cFileName[0] == '%')
        continue;
      const std::string file = found.cFileName;
      // The file's first line is read only for names longer than 11 characters: "smith.res" (9)
      // gets none, "longername.res" (14) does.
      const std::string name = ResumeListName(file, file.size() > 11 ? FirstLine(dir + file) : "");
      const std::string row = name + "\t" + file;
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // The originator's row when there is one, else the first.
  const std::string author = ResumeAuthorName();
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // A row matches when its text before the tab equals the author in any case: author "Ann" matches
  // "ann<tab>ann.res", since row[3] is the tab.
  for (int i = 0; !author.empty() && i < count; ++i) {
    const std::string row = ListRowText(list, i);
    if (row.size() > author.size() && row[author.size()] == '\t' && SameText1252(row.substr(0, author.size()), author)) {
      SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return true;
    }
  }
  // Without a match, the first row is selected and the list scrolls to its top.
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  SendMessageA(list, LB_SETTOPINDEX, 0, 0);
  return false;
}

INT_PTR OnCollectInit(HWND dialog, LPARAM lParam) {
  // The request pointer is kept with the dialog so that OnCollectCommand can reach the service
  // when OK is pressed.
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  std::string shown = reinterpret_cast<const CollectRequest*>(lParam)->name;
  // Every "!" is removed from the name shown: "ann!smith" appears as "annsmith".
  shown.erase(std::remove(shown.begin(), shown.end(), '!'), shown.end());
  // The limit of 99 characters fits the 100-byte buffer OnCollectCommand reads the name into.
  SendDlgItemMessageA(dialog, IDC_RESUMES_NAME, EM_LIMITTEXT, 99, 0);
  SetDlgItemTextA(dialog, IDC_RESUMES_NAME, shown.c_str());
  return TRUE;
}

INT_PTR OnCollectCommand(HWND dialog, int id) {
  if (id == IDOK) {
    char name[100] = "";
    GetDlgItemTextA(dialog, IDC_RESUMES_NAME, name, sizeof name);
    const auto* request = reinterpret_cast<const CollectRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // An empty name queues nothing, but the dialog still closes.
    if (name[0] && request) CollectResumeFor(request->service, name);
    EndDialog(dialog, 0);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK CollectResumeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnCollectInit(dialog, lParam);
    case WM_COMMAND: return OnCollectCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

// The request lives on this function's stack and is handed to the dialog by address; afterwards
// the list is refilled so that a newly written placeholder file appears.
void CollectResume(HWND window, const std::string& name) {
  CollectRequest request = {WindowOf(window)->service, name};
  g_ui.dialogBox(Module(), "Resumes", window, CollectResumeProc, reinterpret_cast<LPARAM>(&request));
  // The window may have closed while the dialog was up.
  HWND open = FindMdiChild(kClassName);
  if (const ResumesWindow* w = WindowOf(open)) FillResumeList(w, GetDlgItem(open, IDC_RESUMES_LIST));
}

struct ButtonDef {
  const char* text;
  int id;
};
constexpr ButtonDef kButtons[] = {{"&View", IDOK},
                                  {"Cl&ose", IDCANCEL},
                                  {"&Collect", IDC_RESUMES_COLLECT},
                                  {"Or&iginator", IDC_RESUMES_ORIGINATOR},
                                  {"&Delete", IDC_RESUMES_DELETE},
                                  {"&Help", IDC_RESUMES_HELP}};

// The row goes only with its file, and only a plain name is erased in the resumes folder.
void DeleteResume(const ResumesWindow* w, HWND list, int at, const std::string& file) {
  if (file.empty() || !IsPlainFileName(file)) return;
  EraseFile((ResumesDir(w->service) + file).c_str());
  SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // The selection stays at the same index, or moves to the new last row: deleting row 4 of 5
  // selects row 3.
  if (count) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at < count ? at : count - 1), 0);
}

// Splits the selected row at its first tab into name and file; a row without a tab gives an empty
// file, so View and Delete do nothing for it.
void OnCommand(HWND window, const ResumesWindow* w, int id, int code) {
  HWND list = GetDlgItem(window, IDC_RESUMES_LIST);
  const int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  const std::string row = ListRowText(list, at);
  const size_t tab = row.find('\t');
  const std::string name = row.substr(0, tab), file = tab == std::string::npos ? "" : row.substr(tab + 1);
  switch (id) {
    case IDC_RESUMES_LIST:
      // A double-click on a row acts as View.
      if (code == LBN_DBLCLK) OnCommand(window, w, IDOK, 0);
      return;
    case IDOK:
      if (!file.empty())
        g_fileListHooks.openFileList((ResumesDir(w->service) + file).c_str(), ("Resume: " + name).c_str());
      return;
    // The MDI client destroys the window, which sends WM_DESTROY and so frees the record.
    case IDCANCEL: SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0); return;
    case IDC_RESUMES_COLLECT: CollectResume(window, name); return;
    // An empty originator still opens the dialog, with an empty field that queues nothing on OK.
    case IDC_RESUMES_ORIGINATOR: CollectResume(window, ResumeAuthorName()); return;
    case IDC_RESUMES_DELETE: DeleteResume(w, list, at, file); return;
    default: return;
  }
}

// The list fills the space above one row of equal buttons. At width 400 and height 300, buttons
// are (396/6)-4 = 62 wide at x 4, 70, 136 and so on, and the list is 268 high with the buttons at
// y 272.
void Layout(HWND window, int width, int height) {
  const int buttonHeight = 24, gap = 4, count = static_cast<int>(sizeof kButtons / sizeof kButtons[0]);
  const int buttonWidth = std::max(40, (width - gap) / count - gap);
  const int listHeight = std::max(0, height - buttonHeight - 2 * gap);
  MoveWindow(GetDlgItem(window, IDC_RESUMES_LIST), 0, 0, width, listHeight, TRUE);
  for (int i = 0; i < count; ++i)
    MoveWindow(GetDlgItem(window, kButtons[i].id), gap + i * (buttonWidth + gap), listHeight + gap, buttonWidth,
               buttonHeight, TRUE);
}

// The service comes with the creation: OpenResumesWindow's parameter.
LRESULT OnCreate(HWND window, const CREATESTRUCTA* create) {
  // The record is attached before the children are made, because FillResumeList below reads its
  // service.
  auto* w = new ResumesWindow;
  // The parameter points at s_service's characters; assigning them to the record's string copies
  // them, so a later change of s_service leaves this window's service as it was.
  w->service = reinterpret_cast<const char*>(static_cast<const MDICREATESTRUCTA*>(create->lpCreateParams)->lParam);
  SetWindowRecord(window, w);
  // LBS_SORT keeps the rows in order of name, and LBS_USETABSTOPS lines each row's file up at the
  // tab stop set below.
  HWND list = CreateWindowA("LISTBOX", "",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_SORT | LBS_USETABSTOPS |
                                LBS_NOINTEGRALHEIGHT | WS_TABSTOP,
                            0, 0, 10, 10, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_RESUMES_LIST)),
                            Module(), nullptr);
  SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  const INT tab = 160;  // the file names in a column of their own
  SendMessageA(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
  for (const ButtonDef& b : kButtons) {
    HWND button = CreateWindowA("BUTTON", b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 10, 10,
                                window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), Module(), nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  }
  // The local service has nothing to collect from, so Collect and Originator are disabled.
  if (w->service == "local") {
    EnableWindow(GetDlgItem(window, IDC_RESUMES_COLLECT), FALSE);
    EnableWindow(GetDlgItem(window, IDC_RESUMES_ORIGINATOR), FALSE);
  }
  FillResumeList(w, list);
  SetFocus(list);
  return 0;
}

void OnDestroy(HWND window) {
  delete WindowOf(window);
  // Cleared so that messages after destruction find no record and skip their commands.
  SetWindowRecord(window, nullptr);
}

LRESULT CALLBACK ResumesWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null before OnCreate attaches the record, which is why WM_COMMAND checks it.
  const ResumesWindow* w = WindowOf(window);
  switch (message) {
    case WM_CREATE: return OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_SIZE:
      Layout(window, LOWORD(lParam), HIWORD(lParam));
      // Each size and move is stored in the placement slot that OpenResumesWindow reopens the
      // window at.
      KeepWindowPlace(window, kPlacementSlot);
      break;
    case WM_MOVE:
      KeepWindowPlace(window, kPlacementSlot);
      break;
    case WM_SETFOCUS: SetFocus(GetDlgItem(window, IDC_RESUMES_LIST)); return 0;
    case WM_COMMAND:
      if (w) OnCommand(window, w, LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_DESTROY: OnDestroy(window); break;
    default: break;
  }
  // Every message, including those handled above, also reaches the default MDI child handling.
  return DefChildProc(window, message, wParam, lParam);
}

// For local, the resumes folder plus a safe stem of the first 8 characters of the user name, so
// "Alexander" gives a stem made from "Alexande"; otherwise the service's resume.txt, the same path
// QueuePutResume sends.
std::string OwnResumePath() {
  if (s_service == "local")
    return ResumesDir("local") + SafeResumeStem(std::string(g_app.userName).substr(0, 8)) + ".res";
  return ServiceDir(s_service) + "resume.txt";
}
}  // namespace

HWND ResumesWindowHandle() { return FindMdiChild(kClassName); }

// Takes the first candidate stem whose file exists and either the name has at most 8 characters or
// the file's first word is the name; otherwise it takes the first candidate file that does not
// exist yet. It returns empty when every file exists and none matches.
std::string CollectResumeFor(const std::string& service, const std::string& name) {
  const std::string dir = ResumesDir(service);
  // The folder may already exist; the call's result is not checked.
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string chosen, free;
  for (const std::string& stem : ResumeStems(name)) {
    const std::string path = dir + SafeResumeStem(stem) + ".res";
    if (!PathExists(path)) {
      if (free.empty()) free = path;
      continue;
    }
    if (name.size() <= 8 || SameText1252(FirstWord(FirstLine(path)), name)) {
      chosen = path;
      break;
    }
  }
  if (chosen.empty()) chosen = free;
  if (chosen.empty()) return "";
  if (!PathExists(chosen)) {
    FILE* out = std::fopen(chosen.c_str(), "wb");
    if (out) {
      // The placeholder starts with the name, so its first word can match a later collection for
      // the same long name.
      std::fprintf(out, "%s\n\nResume is pending collection.\n", name.c_str());
      std::fclose(out);
    }
  }
  const std::string command = "rresume " + name + " " + chosen;
  // Queues "rresume <name> <path>" in the service's "c/t" folder, even when the placeholder could
  // not be written.
  AddFolderScriptCmd(service.c_str(), "c/t", command.c_str());
  return chosen;
}

void OpenResumesWindow() {
  // An open resumes window is closed first, so opening again can switch to another service.
  if (HWND open = FindMdiChild(kClassName))
    SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(open), 0);
  // The service is taken before any check, so a refused service still changes what Put Resume
  // queues for.
  if (!TakeService() || !SupportsResumes() || !g_shell.mdiClient) return;
  CreateDirectoryA(ResumesDir(s_service).c_str(), nullptr);
  // FixNameCase works on a writable, terminated buffer, so it gets a copy and s_service stays
  // lower case.
  std::vector<char> shown(s_service.begin(), s_service.end());
  shown.push_back(0);
  FixNameCase(shown.data());
  const std::string title = std::string("Resumes - ") + shown.data();
  OpenMdiChildAt(kClassName, title.c_str(), &g_windowPlacements[kPlacementSlot],
                 reinterpret_cast<LPARAM>(s_service.c_str()));
  // The menu is rebuilt now that the resumes window is open.
  g_serviceConfigHooks.rebuildMainMenu();
}

void ShowResume() {
  if (!TakeOpenTopicService() || !SupportsResumes()) return;
  const std::string path = OwnResumePath();
  // A missing resume on a non-local service only offers to queue a fetch; for local, the editor
  // opens on the missing file.
  if (!PathExists(path) && s_service != "local") {
    if (askyesno("Your resume does not exist locally.\n\nDo you want %PROGRAM% to fetch your resume ?"))
      AddFolderScriptCmd(s_service.c_str(), "c/t", ("getresume " + path).c_str());
    return;
  }
  std::vector<char> shown(s_service.begin(), s_service.end());
  shown.push_back(0);
  FixNameCase(shown.data());
  // Line ends made plain LF, written through a new file beside the resume so
  // that a failed write leaves it as it was.
  std::string text;
  if (FILE* in = std::fopen(path.c_str(), "rb")) {
    char line[4096];
    // A line longer than the buffer arrives in pieces, and only the piece holding the '\n' gets
    // one back, so long lines stay whole; "abc\r\n" becomes "abc\n".
    while (std::fgets(line, sizeof line, in)) {
      std::string piece = line;
      const bool ended = !piece.empty() && piece.back() == '\n';
      piece.erase(std::remove_if(piece.begin(), piece.end(), [](char c) { return c == '\r' || c == '\n'; }),
                  piece.end());
      text += piece;
      if (ended) text += '\n';
    }
    std::fclose(in);
    // The text always ends with a line end, unless it is empty.
    if (!text.empty() && text.back() != '\n') text += '\n';
    // The write counts as done only when every byte was written.
    WriteFileSafely(path.c_str(), [&](FILE* out) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); });
  }
  // The editor opens even when the file could not be read.
  g_fileListHooks.editPlainFile(path.c_str(), (std::string("Edit Resume - ") + shown.data()).c_str());
  // The editor now in front has commands of its own.
  g_topicOpenHooks.updateCommandStates();
}

int QueuePutResume() {
  // Returns 1 for local or before any service was chosen; otherwise AddFolderScriptCmd's result.
  if (s_service.empty() || s_service == "local") return 1;
  return AddFolderScriptCmd(s_service.c_str(), "c/t",
                            ("putresume " + ServiceDir(s_service) + "resume.txt").c_str());
}

void AddResumesWindowClass(WindowClassProcs& procs) { procs.resumes = ResumesWindowProc; }

void AddResumeOperations(SubscribeOps& ops) {
  ops.OpenResumesWindow = OpenResumesWindow;
  ops.ShowResume = ShowResume;
}
