// A topic's file library: the file window "Tandry Ale" and the transfers of
// library files, queued for a service or carried out at once on a local
// topic's .dir directory.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_ops.h"
#include "app/subscribe_ops.h"
#include "app/shell_state.h"
#include "app/status_bar.h"
#include "app/window_classes.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/dlg_items.h"
#include "core/file_exists.h"
#include "core/fileio.h"
#include "core/folder_lookup.h"
#include "core/folder_names.h"
#include "core/folder_paths.h"
#include "core/help.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/service_keys.h"
#include "core/system_helpers.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "app/browser_state.h"
#include "msgbase/message_ops.h"
#include "msgbase/change_detect.h"
#include "msgbase/conf_list.h"
#include "msgbase/import_queue.h"
#include "msgbase/import_text.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "online/script_cmd.h"
#include "resources/subscribe_ids.h"
#include "subscribe/file_library.h"
#include "subscribe/file_window.h"
#include "subscribe/sections_dialogs.h"

namespace {
// The window class name; FindMdiChild looks it up, and only one window of this class is ever open,
// since OpenModerateFileList activates an existing one instead of opening a second.
constexpr char kClassName[] = "Tandry Ale";
constexpr int kPlacementSlot = 18;  // "Moderate Flist" among the remembered window places
// The open-file dialog's filter: pairs of a label and its patterns, each ended by a NUL, with the
// whole list ended by the extra NUL the literal adds.
constexpr char kFilter[] =
    "All Files\0*.*\0Archive Files\0*.zip;*.lzh;*.arj\0Image Files\0*.gif;*.bmp;*.dib;*.pcx;*.jpg;*.png\0"
    "Executable Files\0*.exe;*.com;*.bat\0Text Files\0*.txt;*.log\0Document Files\0*.wri;*.doc\0";

// The instance the dialogs and child windows are created from, which falls back to the
// executable's own module when the application record holds none.
HINSTANCE Module() { return g_app.instance ? g_app.instance : GetModuleHandleA(nullptr); }

// The state of the open file window, allocated in OnCreate, kept in the window's extra bytes and
// deleted in OnDestroy; the list box rows and `lines` are kept index for index by AddRow,
// ReplaceRow and DeleteSelectedLine.
struct FileWindow {
  std::string topic;    // with its service
  std::string service;  // lower case
  std::string stem;
  bool local = false;
  // Set by every edit, insert or delete of a row; it decides whether Cancel asks before losing
  // changes and whether a service's list is sent back up.
  bool changed = false;
  HWND window = nullptr;
  HWND list = nullptr;
  std::vector<std::string> lines;  // the raw .mod line of each row
};
// The open window's record (kept in its extra bytes), or null.
FileWindow* OpenFileWindow() {
  // Null both when no window of the class is open and before WM_CREATE has stored the record in
  // the extra bytes.
  HWND window = FindMdiChild(kClassName);
  return window ? reinterpret_cast<FileWindow*>(GetWindowLongPtrA(window, 0)) : nullptr;
}

// Removes every 0xFF byte from a folder name, the byte the queued commands use to separate their
// fields; a null folder gives an empty name.
std::string Clean(const char* folder) {
  std::string name = folder ? folder : "";
  name.erase(std::remove(name.begin(), name.end(), '\xff'), name.end());
  return name;
}

std::string Stem(const std::string& folder) {
  char path[MAX_PATH] = "";
  // Kind -1 asks TopicFilePath for the bare stem, with no extension added; the result is empty
  // when the folder is not in the folder list.
  TopicFilePath(folder.c_str(), path, sizeof path, -1);
  return path;
}

std::string OpenFolderName() { return g_topic.openName; }

// The open folder's record says it holds files.
bool OpenFolderHasFiles() {
  // The record's flag bit for a folder with files, tested only for the folder that is currently
  // open.
  constexpr uint32_t kFilesFlag = 0x0100;
  SmartPointer found;
  // False when no folder is open or its record cannot be found.
  return g_topic.openName[0] && findconf(found, g_topic.openName) &&
         (static_cast<const ConfRec*>(found.element)->flags & kFilesFlag) != 0;
}

// The folder named, or the current one for an empty name.
std::string FolderOrCurrent(const char* folder) {
  std::string name = Clean(folder);
  // An empty or null name falls back to the open folder, which may itself be empty; callers treat
  // an empty result as "nothing to do".
  return name.empty() ? OpenFolderName() : name;
}

// The folder's service key, lower-cased; "local" for a local folder, which
// has no prefix.
std::string ServiceOfFolder(const std::string& folder) {
  // For example a folder carrying a service prefix gives that key in lower case, while a name with
  // no key gives "local".
  const std::string key = LowerText1252(ServiceKeyOf(folder.c_str()));
  return key.empty() ? "local" : key;
}

bool IsLocal(const std::string& folder) { return ServiceOfFolder(folder) == "local"; }

FileSizeOf DirSizes(const std::string& stem) {
  // Each size is looked up in the topic's .dir directory; a name that could leave it, such as
  // "..\x", gets -1 rather than being examined.
  return [stem](const std::string& name) { return IsPlainFileName(name) ? FileLength(stem + ".dir\\" + name) : -1; };
}

std::vector<LocalFile> DirFiles(const std::string& stem) {
  std::vector<LocalFile> files;
  WIN32_FIND_DATAA found;
  // No .dir directory, or an empty one, yields an empty listing.
  HANDLE search = FindFirstFileA((stem + ".dir\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    // Skips ".", "..", any other name starting with "." and every subdirectory, so only plain
    // files are listed.
    if (found.cFileName[0] == '.' || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // The size is put together from its high and low 32-bit halves so that files over 4 GB keep
    // their length.
    files.push_back({found.cFileName, (static_cast<int64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // Sorted by byte order of the names, so the order does not depend on what the directory search
  // returns first.
  std::sort(files.begin(), files.end(), [](const LocalFile& a, const LocalFile& b) { return a.name < b.name; });
  return files;
}

bool WriteText(const std::string& path, const std::string& text) {
  // Goes through WriteFileSafely; the result is true only when every byte of the text was written.
  return WriteFileSafely(path.c_str(),
                         [&text](FILE* out) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); });
}

// Reads a text file as lines without their CR or LF endings; *opened tells a missing file apart
// from an empty one, both of which give no lines.
std::vector<std::string> ReadLines(const std::string& path, bool* opened) {
  std::vector<std::string> lines;
  FILE* in = std::fopen(path.c_str(), "rb");
  *opened = in != nullptr;
  if (!in) return lines;
  std::string line;
  char block[4096];
  while (std::fgets(block, sizeof block, in)) {
    line += block;
    // A line longer than the 4096-byte block arrives in pieces; they are joined until a newline,
    // or the end of the file for a last line without one.
    if (line.back() != '\n' && !std::feof(in)) continue;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
    line.clear();
  }
  std::fclose(in);
  return lines;
}

// Hands a local topic's text to the import program as one message of it.
bool ImportIntoLocal(const std::string& folder, const std::string& stem, const std::string& text) {
  const std::string path = stem + ".fit";
  std::string body;
  for (char c : text) {
    // Each LF gets a CR in front of it, so the imported message has CR LF line ends.
    if (c == '\n') body += '\r';
    body += c;
  }
  // The text goes into the topic's .fit file as one block addressed to the folder without its
  // service key; if that write fails nothing is queued for import.
  if (!WriteText(path, DroppedTextBlock(WithoutServiceKey(folder.c_str()), "", body))) return false;
  QueueImport("local", path.c_str(), "messages", 2048);
  // The import program is started at once, so the new message appears without waiting for a later
  // import run.
  RunImportProgram();
  return true;
}

int Queue(const std::string& folder, const std::string& command) {
  const std::string service = ServiceOfFolder(folder);
  // The command is added for the folder's service under the folder's bare name; callers treat a
  // result of 2 as "queued".
  return AddFolderScriptCmd(service.c_str(), WithoutServiceKey(folder.c_str()).c_str(), command.c_str());
}

std::string Ask(const char* caption, const char* prompt, const std::string& suggestion) {
  char answer[260];
  lstrcpynA(answer, suggestion.c_str(), sizeof answer);
  // A cancelled prompt gives an empty answer, which every caller treats as giving up; answers are
  // cut to 259 characters.
  if (!askstrwnd(caption, prompt, answer, sizeof answer)) return "";
  return answer;
}

// A name for a library file, refused when it would leave the directory.
bool CheckedName(const std::string& name) {
  // Used on every name before it is joined to a .dir path or put in a command, so that a name such
  // as "..\x" is refused with a warning.
  if (IsPlainFileName(name)) return true;
  WarnBoxF("'%s' is not a file name of this library.", name.c_str());
  return false;
}

std::string TempDirectory() {
  for (const char* variable : {"TEMP", "TMP"}) {
    char value[MAX_PATH] = "";
    const DWORD n = GetEnvironmentVariableA(variable, value, sizeof value);
    // A variable that is not set (0) or too long for the buffer is skipped, and so is one that
    // names no existing directory.
    if (n == 0 || n >= sizeof value) continue;
    if (DirectoryExists(value)) {
      std::string dir = value;
      // Always ends in a backslash, so callers can append a file name directly.
      if (dir.back() != '\\') dir += '\\';
      return dir;
    }
  }
  // Used when neither TEMP nor TMP names an existing directory.
  return "C:\\";
}

// The file the list last suggested, handed to the upload dialog it opens next.
std::string g_suggestedFile;

// --- the Dravenet upload ---------------------------------------------------------------------
}  // namespace

// Defined outside the unnamed namespace so that other files can queue actions too.
bool AppendToActionFile(const std::string& path, const std::string& action) {
  // Opened with the file lock held for appending, quietly, so a failure shows only the warning
  // below.
  FILE* out = fopen_alock(path.c_str(), FO_QUIET);
  bool written = out && std::fwrite(action.data(), 1, action.size(), out) == action.size();
  // A failed flush also counts as a failed write, since buffered data may not have reached the
  // file yet.
  if (out) written = std::fflush(out) == 0 && written;
  if (out) fileclose(out);
  // The same warning covers an open that failed and a write or flush that failed.
  if (!written) WarnBoxF("Can't open '%s'", path.c_str());
  return written;
}

namespace {

// The upload type names, in the order the dialog lists them; the selected index goes into
// DvnUpload::type unchanged.
constexpr const char* kUploadTypes[] = {"Text (ANSI)",   "Binary",      "Image",       "Graphic:RLE",
                                        "Graphic:NAPLPS", "Graphic:GIF", "Graphic:JPEG", "Not yet implemented",
                                        "Not yet implemented", "Graphic:PNG"};

INT_PTR OnDvnAgreeCommand(HWND dialog, int id) {
  if (id == IDOK) {
    char text[20] = "";
    GetDlgItemTextA(dialog, IDC_DVNAGREE_TEXT, text, sizeof text);
    // Only the word AGREE, compared without regard to case, ends the dialog with 1; any other text
    // ends it with 0, the same as Cancel.
    EndDialog(dialog, SameText1252(text, "AGREE") ? 1 : 0);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK DvnAgreeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    // Limits the text to 19 characters, which is what the 20-byte buffer in OnDvnAgreeCommand can
    // hold.
    case WM_INITDIALOG: SendDlgItemMessageA(dialog, IDC_DVNAGREE_TEXT, EM_LIMITTEXT, 19, 0); return TRUE;
    case WM_COMMAND: return OnDvnAgreeCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

void OnDvnFulOk(HWND dialog) {
  // Nothing is checked or written unless the user typed AGREE in the agreement dialog.
  if (g_ui.dialogBox(Module(), "DVNAGREE", dialog, DvnAgreeProc, 0) != 1) return;
  DvnUpload upload;
  upload.path = DlgItemString(dialog, IDC_DVNFUL_FILE, 259);
  // Only the name part of the path is checked: at most 14 characters and no blank.
  if (!ServiceTakesFileName(FileNameOfPath(upload.path))) {
    msgwarn("The service does not support long filenames.\nPlease rename the file and try again.");
    return;
  }
  // A missing file (-1) and an empty file (0) are both refused here.
  if (FileLength(upload.path) <= 0) {
    msgwarn("File not found or other error");
    return;
  }
  HWND section = GetDlgItem(dialog, IDC_DVNFUL_SECTION);
  const int at = static_cast<int>(SendMessageA(section, CB_GETCURSEL, 0, 0));
  char row[200] = "";
  // The row text is copied only when it fits the buffer; otherwise, or when nothing is selected,
  // the row stays empty.
  if (at >= 0 && SendMessageA(section, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) < static_cast<LRESULT>(sizeof row))
    SendMessageA(section, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
  upload.user = g_app.userName;
  // For example a chosen library "forum/S3" and a row "L3 Some Files" give the forum part with the
  // row's blanks turned into "_".
  upload.library = UploadLibraryName(g_chosenLibrary, row);
  // A combo box with no selection returns -1; that is raised to 0, the first type.
  upload.type = std::max(0, static_cast<int>(SendDlgItemMessageA(dialog, IDC_DVNFUL_TYPE, CB_GETCURSEL, 0, 0)));
  upload.keywords = DlgItemString(dialog, IDC_DVNFUL_KEYWORDS, 199);
  upload.title = DlgItemString(dialog, IDC_DVNFUL_TITLE, 199);
  upload.description = DlgItemString(dialog, IDC_DVNFUL_DESCRIPTION, 1000);
  const std::string path = DataDirPath("dvn\\dvn.bsc");
  // The dialog stays open when the action could not be appended, so the user can try again after
  // the warning.
  if (AppendToActionFile(path, DvnUploadAction(upload))) EndDialog(dialog, 1);
}

// A library's letter and number ("L3") and the chosen one, which the
// selection list names with its section letter ("S3"): the same library.
bool SameLibrary(const std::string& row, const std::string& chosen) {
  // Only the letters L and S, in either case, count as a library prefix.
  auto letter = [](char c) { return c == 'L' || c == 'l' || c == 'S' || c == 's'; };
  if (row.size() < 2 || chosen.size() < 2 || !letter(row[0]) || !letter(chosen[0])) return false;
  // For example "L3" and "S3" match, while "L3" and "L30" do not, since the text after the letter
  // is compared whole and without regard to case.
  return SameText1252(row.substr(1), chosen.substr(1));
}

INT_PTR OnDvnFulInit(HWND dialog) {
  DebugLog("DvnFulProc: WM_INITDIALOG #1\n");
  HWND section = GetDlgItem(dialog, IDC_DVNFUL_SECTION);
  const std::string library = g_chosenLibrary;
  // The section list is filled from the dvn service's "Libraries Available" data for the chosen
  // library.
  LoadListBox(section, ("dvn:" + library).c_str(), "Libraries Available");
  DebugLog("DvnFulProc: WM_INITDIALOG #2\n");
  const size_t slash = library.find('/');
  // The part after the first "/", for example "S3" for "forum/S3"; a library with no "/" gives an
  // empty part, which SameLibrary never matches.
  const std::string mine = slash == std::string::npos ? "" : library.substr(slash + 1);
  const int count = static_cast<int>(SendMessageA(section, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char row[200] = "";
    // A row too long for the buffer is skipped and so cannot be preselected.
    if (SendMessageA(section, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof row)) continue;
    SendMessageA(section, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(row));
    const std::string text = row;
    // Rows are compared up to their first "_"; when several match, the last one stays selected.
    if (SameLibrary(text.substr(0, text.find('_')), mine)) SendMessageA(section, CB_SETCURSEL, i, 0);
  }
  // When no row matched, the first row is selected so that OK always has a section.
  if (SendMessageA(section, CB_GETCURSEL, 0, 0) < 0) SendMessageA(section, CB_SETCURSEL, 0, 0);
  DebugLog("DvnFulProc: WM_INITDIALOG #3\n");
  HWND type = GetDlgItem(dialog, IDC_DVNFUL_TYPE);
  for (const char* name : kUploadTypes) SendMessageA(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // The second type, "Binary", is preselected.
  SendMessageA(type, CB_SETCURSEL, 1, 0);
  DebugLog("DvnFulProc: WM_INITDIALOG #4\n");
  // The edit limits match the lengths OnDvnFulOk reads back with DlgItemString.
  SendDlgItemMessageA(dialog, IDC_DVNFUL_FILE, EM_LIMITTEXT, 259, 0);
  SendDlgItemMessageA(dialog, IDC_DVNFUL_KEYWORDS, EM_LIMITTEXT, 199, 0);
  SendDlgItemMessageA(dialog, IDC_DVNFUL_TITLE, EM_LIMITTEXT, 199, 0);
  SendDlgItemMessageA(dialog, IDC_DVNFUL_DESCRIPTION, EM_LIMITTEXT, 1000, 0);
  DebugLog("DvnFulProc: WM_INITDIALOG #5\n");
  // Starts with the file the list suggested, or a path handed to QueueFileUpload.
  SetDlgItemTextA(dialog, IDC_DVNFUL_FILE, g_suggestedFile.c_str());
  DebugLog("DvnFulProc: WM_INITDIALOG #6\n");
  return TRUE;
}

void BrowseForDvnFulFile(HWND dialog) {
  char chosen[MAX_PATH] = "";
  // A cancelled browse leaves the file field as it was.
  if (PromptOpenFileName(dialog, "Filename: ", chosen, kFilter, false))
    SetDlgItemTextA(dialog, IDC_DVNFUL_FILE, chosen);
}

INT_PTR OnDvnFulCommand(HWND dialog, int id) {
  switch (id) {
    // OK may leave the dialog open; OnDvnFulOk ends it only after the action has been appended.
    case IDOK: OnDvnFulOk(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDC_DVNFUL_BROWSE: BrowseForDvnFulFile(dialog); return TRUE;
    default: break;
  }
  return FALSE;
}

INT_PTR CALLBACK DvnFulProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return OnDvnFulInit(dialog);
    case WM_COMMAND: return OnDvnFulCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

// --- the file window --------------------------------------------------------------------------

struct ButtonDef {
  const char* text;
  int id;
};
// The window's buttons in layout order; Layout places them left to right and wraps them into rows
// under the list.
constexpr ButtonDef kButtons[] = {
    {"&OK", IDOK},
    {"Cancel", IDCANCEL},
    {"&Edit", IDC_FILES_EDIT},
    {"&Insert", IDC_FILES_INSERT},
    {"&Delete", IDC_FILES_DELETE},
    {"&Upload", IDC_FILES_UPLOAD},
    {"Do&wnload", IDC_FILES_DOWNLOAD},
    {"Er&ase", IDC_FILES_ERASE},
    {"&Rename", IDC_FILES_RENAME},
    {"&Get Flist", IDC_FILES_GET_FLIST},
    {"Get &Fdir", IDC_FILES_GET_FDIR},
    {"&View Fdir", IDC_FILES_VIEW_FDIR},
    {"&Help", IDC_FILES_HELP},
};

void AddRow(FileWindow* w, int at, const std::string& line) {
  // The row shows the line's display form, with sizes taken from the topic's .dir directory.
  const std::string shown = FormatFileListLine(line, DirSizes(w->stem));
  const int row = static_cast<int>(SendMessageA(w->list, LB_INSERTSTRING, static_cast<WPARAM>(at),
                                                reinterpret_cast<LPARAM>(shown.c_str())));
  // When the list box refuses the row, `lines` stays as it was, so the two stay in step.
  if (row < 0) return;
  // Inserted at the index the list box reports, not at `at`: for -1 the list box appends and
  // reports the new last index.
  w->lines.insert(w->lines.begin() + row, line);
}

void ReplaceRow(FileWindow* w, int at, const std::string& line) {
  SendMessageA(w->list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
  // The raw line is removed together with its row, so AddRow puts the new line back at the same
  // index.
  w->lines.erase(w->lines.begin() + at);
  AddRow(w, at, line);
}

int Selected(FileWindow* w) { return static_cast<int>(SendMessageA(w->list, LB_GETCURSEL, 0, 0)); }

void Fill(FileWindow* w) {
  SendMessageA(w->list, LB_RESETCONTENT, 0, 0);
  w->lines.clear();
  bool opened = false;
  // A missing .mod simply gives an empty list; the opened flag is not looked at here.
  for (const std::string& line : ReadLines(w->stem + ".mod", &opened)) AddRow(w, -1, line);
  // Selects the first row, so that the edit and transfer commands have something selected.
  SendMessageA(w->list, LB_SETCURSEL, 0, 0);
  // A freshly filled list counts as unchanged, so Cancel closes it without asking.
  w->changed = false;
}

void Layout(FileWindow* w, int width, int height) {
  const int buttonWidth = 76, buttonHeight = 24, gap = 4;
  // For example a width of 400 gives (400 - 4) / 80 = 4 buttons per row; there is always at least
  // one per row.
  const int perRow = std::max(1, (width - gap) / (buttonWidth + gap));
  const int count = static_cast<int>(sizeof kButtons / sizeof kButtons[0]);
  // Rounds up: 13 buttons at 4 per row need 4 rows.
  const int rows = (count + perRow - 1) / perRow;
  // With 4 rows the list keeps the height less 4 * 28 + 4 = 116 pixels, and never less than 0.
  const int listHeight = std::max(0, height - rows * (buttonHeight + gap) - gap);
  MoveWindow(w->list, 0, 0, width, listHeight, TRUE);
  for (int i = 0; i < count; ++i) {
    HWND button = GetDlgItem(w->window, kButtons[i].id);
    MoveWindow(button, gap + (i % perRow) * (buttonWidth + gap), listHeight + gap + (i / perRow) * (buttonHeight + gap),
               buttonWidth, buttonHeight, TRUE);
  }
}

bool WriteMod(FileWindow* w) {
  // WriteFileListLines goes through a new file, so a failed write leaves the old .mod whole.
  if (WriteFileListLines(w->stem + ".mod", w->lines, kDefaultSafeWriteHooks)) return true;
  WarnBoxF("Can't create file '%s'", (w->stem + ".mod").c_str());
  return false;
}

void BuildFileListFromMod(FileWindow* w) {
  bool opened = false;
  const std::vector<std::string> lines = ReadLines(w->stem + ".mod", &opened);
  // A .mod that cannot be read only puts a note in the status bar, and no .fil is written.
  if (!opened) {
    char note[MAX_PATH + 32];
    std::snprintf(note, sizeof note, "Can't open '%s'", (w->stem + ".mod").c_str());
    setstatus(note);
    return;
  }
  // For a local topic only: the readers' .fil is made from the .mod lines, with sizes from the
  // .dir directory.
  const std::string fil = FileListFromMod(lines, DirSizes(w->stem));
  if (!WriteText(w->stem + ".fil", fil)) {
    WarnBoxF("Can't create file '%s'", (w->stem + ".fil").c_str());
    return;
  }
  // The fresh .fil is then posted into the local topic as a message; that import step's result is
  // not checked.
  ImportIntoLocal(w->topic, w->stem, fil);
}

// --- ModInsert and DirList ------------------------------------------------------------------------
struct ModEdit {
  std::string line;
  bool inserting;
  std::string stem;  // the window's topic files, which Browse lists
};
// What DirList lists (the files of a topic's stem) and the name chosen.
struct DirListChoice {
  std::string stem;
  std::string chosen;
};

// Maps a .mod line's type character to its radio button; any other character selects the
// topic-file button, as 'f' does.
int RadioOf(char type) {
  switch (type) {
    case 'c': return IDC_MOD_POOL_FILE;
    case '.': return IDC_MOD_FILE_COMMENT;
    case '|': return IDC_MOD_TEXT_COMMENT;
    case '#': return IDC_MOD_NOTE;
    default: return IDC_MOD_TOPIC_FILE;
  }
}

// The reverse of RadioOf: with no other button checked the type is 'f'.
char TypeOfRadio(HWND dialog) {
  if (IsDlgButtonChecked(dialog, IDC_MOD_POOL_FILE) == BST_CHECKED) return 'c';
  if (IsDlgButtonChecked(dialog, IDC_MOD_FILE_COMMENT) == BST_CHECKED) return '.';
  if (IsDlgButtonChecked(dialog, IDC_MOD_TEXT_COMMENT) == BST_CHECKED) return '|';
  if (IsDlgButtonChecked(dialog, IDC_MOD_NOTE) == BST_CHECKED) return '#';
  return 'f';
}

INT_PTR OnDirListInit(HWND dialog, LPARAM lParam) {
  // The choice record is kept in the dialog so that OnDirListCommand can write the chosen name
  // into it.
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  const auto* choice = reinterpret_cast<const DirListChoice*>(lParam);
  // Without a .dir directory there is nothing to pick; the dialog ends with 0 after the note.
  if (!DirectoryExists(choice->stem + ".dir")) {
    msgnote("Topic has no files in it.");
    EndDialog(dialog, 0);
    return TRUE;
  }
  HWND list = GetDlgItem(dialog, IDC_DIRLIST_LIST);
  for (const LocalFile& file : DirFiles(choice->stem))
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(file.name.c_str()));
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  return TRUE;
}

INT_PTR OnDirListCommand(HWND dialog, int id, int code) {
  // OK and a double click on a row both take the selected row.
  if (id == IDOK || (id == IDC_DIRLIST_LIST && code == LBN_DBLCLK)) {
    HWND list = GetDlgItem(dialog, IDC_DIRLIST_LIST);
    const int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    char name[MAX_PATH] = "";
    auto* choice = reinterpret_cast<DirListChoice*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // The name is copied only when a row is selected and its text fits the buffer.
    if (at >= 0 && SendMessageA(list, LB_GETTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof name) && choice) {
      SendMessageA(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(name));
      choice->chosen = name;
    }
    // Ends with 1 whenever a row is selected, and with 0 when none is.
    EndDialog(dialog, at >= 0 ? 1 : 0);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK DirListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnDirListInit(dialog, lParam);
    case WM_COMMAND: return OnDirListCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    default: break;
  }
  return FALSE;
}

INT_PTR OnModInsertInit(HWND dialog, LPARAM lParam) {
  auto* edit = reinterpret_cast<ModEdit*>(lParam);
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  // The same dialog serves editing and inserting; only an insert changes the caption.
  if (edit->inserting) SetWindowTextA(dialog, loadstr(IDS_INSERT_FILE_LIST));
  const ModLine mod = ParseModLine(edit->line);
  CheckRadioButton(dialog, IDC_MOD_TOPIC_FILE, IDC_MOD_NOTE, RadioOf(mod.type));
  // The limits match the buffers StoreModLine reads into: a 15-character name and a 98-character
  // comment.
  SendDlgItemMessageA(dialog, IDC_MOD_NAME, EM_LIMITTEXT, 15, 0);
  SendDlgItemMessageA(dialog, IDC_MOD_COMMENT, EM_LIMITTEXT, 98, 0);
  SetDlgItemTextA(dialog, IDC_MOD_NAME, mod.name.c_str());
  SetDlgItemTextA(dialog, IDC_MOD_COMMENT, mod.comment.c_str());
  return TRUE;
}

// The line the dialog's fields make goes back to the edit it was opened for.
void StoreModLine(HWND dialog) {
  auto* edit = reinterpret_cast<ModEdit*>(GetWindowLongPtrA(dialog, DWLP_USER));
  char name[16] = "", comment[100] = "";
  GetDlgItemTextA(dialog, IDC_MOD_NAME, name, sizeof name);
  GetDlgItemTextA(dialog, IDC_MOD_COMMENT, comment, sizeof comment);
  ModLine mod;
  mod.type = TypeOfRadio(dialog);
  // The name is stored in lower case, whatever case was typed or browsed.
  mod.name = LowerText1252(name);
  mod.comment = comment;
  // Without the stored edit record the dialog's fields are read and then dropped.
  if (edit) edit->line = BuildModLine(mod);
}

void BrowseForModName(HWND dialog) {
  const auto* edit = reinterpret_cast<const ModEdit*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (!edit) return;
  // The directory list is opened over the window's own topic files.
  DirListChoice choice = {edit->stem, std::string()};
  if (g_ui.dialogBox(Module(), "DirList", dialog, DirListProc, reinterpret_cast<LPARAM>(&choice)) == 1)
    SetDlgItemTextA(dialog, IDC_MOD_NAME, choice.chosen.c_str());
}

INT_PTR OnModInsertCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK:
      // The line is built before the dialog ends, while the fields can still be read.
      StoreModLine(dialog);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDC_MOD_BROWSE: BrowseForModName(dialog); return TRUE;
    default: break;
  }
  return FALSE;
}

INT_PTR CALLBACK ModInsertProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnModInsertInit(dialog, lParam);
    case WM_COMMAND: return OnModInsertCommand(dialog, LOWORD(wParam));
    default: break;
  }
  return FALSE;
}

int EditFileListLine(bool inserting, FileWindow* w) {
  const int at = Selected(w);
  // Editing needs a selected row; an insert works without one.
  if (!inserting && (at < 0 || at >= static_cast<int>(w->lines.size()))) return 0;
  // An insert starts from a template line; an edit starts from the selected row's raw line.
  ModEdit edit = {inserting ? std::string("c|filename.exe|file description") : w->lines[static_cast<size_t>(at)],
                  inserting, w->stem};
  const int result = static_cast<int>(
      g_ui.dialogBox(Module(), "ModInsert", w->window, ModInsertProc, reinterpret_cast<LPARAM>(&edit)));
  // A cancelled dialog changes nothing, and the changed flag stays as it was.
  if (result != 1) return result;
  if (inserting) {
    // The new line goes in at the selected row and pushes that row down; with no selection it is
    // appended.
    AddRow(w, at, edit.line);
    // Selects the new row: the last one when it was appended, otherwise the index it was inserted
    // at.
    SendMessageA(w->list, LB_SETCURSEL, static_cast<WPARAM>(at < 0 ? w->lines.size() - 1 : static_cast<size_t>(at)),
                 0);
  } else {
    ReplaceRow(w, at, edit.line);
    SendMessageA(w->list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  w->changed = true;
  return result;
}

std::string SelectedSuggestion(FileWindow* w) {
  const int at = Selected(w);
  if (at < 0) return "";
  char row[4200] = "";
  // A row too long for the buffer gives no suggestion.
  if (SendMessageA(w->list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) >= static_cast<LRESULT>(sizeof row)) return "";
  SendMessageA(w->list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
  std::string text = row;
  // The shown row's text up to its first blank, taken as the file name the row starts with.
  return text.substr(0, text.find(' '));
}

// A local list is built from the edited lines at once; a service's list goes
// up, and comes back fresh, only when it changed.
void SaveAndClose(FileWindow* w) {
  // The .mod is always rewritten; when that fails the window stays open, holding the edits.
  if (!WriteMod(w)) return;
  if (w->local) {
    BuildFileListFromMod(w);
  } else if (w->changed) {
    Queue(w->topic, "putflist " + w->stem + ".mod");
    RequestFileList(w->topic.c_str());
  }
  DestroyWindow(w->window);
}

void CloseUnlessKept(FileWindow* w) {
  // Asks only when rows were changed; answering No keeps the window open.
  if (w->changed && !askyesno("Lose Changes ?")) return;
  DestroyWindow(w->window);
}

void DeleteSelectedLine(FileWindow* w) {
  const int at = Selected(w);
  if (at < 0) return;
  w->changed = true;
  SendMessageA(w->list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
  w->lines.erase(w->lines.begin() + at);
  const int count = static_cast<int>(w->lines.size());
  // The selection moves to the row that took the deleted one's place, or to the new last row; an
  // empty list has none.
  if (count) SendMessageA(w->list, LB_SETCURSEL, static_cast<WPARAM>(at < count ? at : count - 1), 0);
}

// Upload, download, erase or rename, offering the selected row's file.
void QueueFileCommand(FileWindow* w, int id) {
  // The transfer buttons need a selected row to take their suggestion from.
  if (Selected(w) < 0) return;
  // The operations below read this suggestion as the default name, in SuggestFileName and in
  // QueueFileRename's prompt.
  g_suggestedFile = SelectedSuggestion(w);
  const std::string topic = w->topic;
  // F1 in the prompts the operation asks explains that operation.
  PushHelpContext(static_cast<DWORD>(id));
  if (id == IDC_FILES_UPLOAD) QueueFileUpload(topic.c_str(), nullptr);
  if (id == IDC_FILES_DOWNLOAD) QueueFileDownload(topic.c_str(), nullptr);
  if (id == IDC_FILES_ERASE) QueueFileErase(topic.c_str(), nullptr);
  if (id == IDC_FILES_RENAME) QueueFileRename(topic.c_str(), nullptr, nullptr);
  PopHelpContext();
  // Cleared again so that a later operation from elsewhere does not use this row's name.
  g_suggestedFile.clear();
  // The record is only touched if this window is still the open file window after the operation's
  // dialogs.
  if (OpenFileWindow() == w && w->local) {
    // The sizes of the rows follow the files.
    const int at = Selected(w);
    // Copied first, because AddRow inserts into `lines`, which is cleared below.
    const std::vector<std::string> lines = w->lines;
    SendMessageA(w->list, LB_RESETCONTENT, 0, 0);
    w->lines.clear();
    for (const std::string& line : lines) AddRow(w, -1, line);
    // The selection is restored by index, since the list keeps the same lines in the same order.
    SendMessageA(w->list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
}

void ViewFileDirectory(FileWindow* w) {
  // A missing .fdr can be collected on request; the viewer opens only when the file exists.
  if (!PathExists(w->stem + ".fdr")) {
    if (askyesno("File Directory not found.\n\nCollect from service ?")) RequestFileDirectory();
    return;
  }
  char title[200];
  std::snprintf(title, sizeof title, "File Directory: %s", w->topic.c_str());
  // The .fdr is shown through the hooked file list viewer, titled with the topic.
  g_fileListHooks.openFileList((w->stem + ".fdr").c_str(), title);
}

void OnCommand(FileWindow* w, int id, int code) {
  switch (id) {
    case IDOK: SaveAndClose(w); return;
    case IDCANCEL: CloseUnlessKept(w); return;
    case IDC_FILES_LIST:
      // A double click on a row edits that row, as the Edit button does.
      if (code == LBN_DBLCLK) EditFileListLine(false, w);
      return;
    case IDC_FILES_EDIT: EditFileListLine(false, w); return;
    case IDC_FILES_INSERT: EditFileListLine(true, w); return;
    case IDC_FILES_DELETE: DeleteSelectedLine(w); return;
    case IDC_FILES_UPLOAD:
    case IDC_FILES_DOWNLOAD:
    case IDC_FILES_ERASE:
    case IDC_FILES_RENAME: QueueFileCommand(w, id); return;
    case IDC_FILES_GET_FLIST: RequestFileList(w->topic.c_str()); return;
    case IDC_FILES_GET_FDIR: RequestFileDirectory(); return;
    case IDC_FILES_VIEW_FDIR: ViewFileDirectory(w); return;
    case IDC_FILES_HELP: ShowHelp(IDC_FILES_HELP, nullptr); return;
    default: return;
  }
}

// The topic comes with the creation: OpenModerateFileList's parameter.
bool OnCreate(HWND window, const CREATESTRUCTA* create) {
  // Owned by the window: OnDestroy deletes it.
  auto* w = new FileWindow;
  const auto* mdi = static_cast<const MDICREATESTRUCTA*>(create->lpCreateParams);
  // The topic string passed through the MDI creation data is copied into the record.
  w->topic = reinterpret_cast<const char*>(mdi->lParam);
  w->service = ServiceOfFolder(w->topic);
  w->stem = Stem(w->topic);
  w->local = w->service == "local";
  w->window = window;
  // Stored before anything below runs, so the window procedure can find the record from then on.
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(w));
  char title[300];
  std::snprintf(title, sizeof title, "Moderate File List - %s", w->topic.c_str());
  SetWindowTextA(window, title);
  // A fixed-pitch font, so the columns of the formatted rows line up.
  HFONT font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
  w->list = CreateWindowA("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_BORDER | LBS_NOTIFY |
                                             LBS_NOINTEGRALHEIGHT | WS_TABSTOP,
                          0, 0, 10, 10, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FILES_LIST)),
                          Module(), nullptr);
  SendMessageA(w->list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Lets the list scroll sideways over 1200 pixels, for rows wider than the window.
  SendMessageA(w->list, LB_SETHORIZONTALEXTENT, 1200, 0);
  for (const ButtonDef& b : kButtons)
    CreateWindowA("BUTTON", b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 10, 10, window,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), Module(), nullptr);
  const std::string mod = w->stem + ".mod";
  // A missing .mod gets a template for a local topic, or, for a service, either a request for the
  // service's list or a template file.
  if (!PathExists(mod)) {
    if (w->local) {
      WriteText(mod, kLocalModTemplate);
    } else if (g_ui.messageBox(g_shell.frame, "No File List; Collect from the service?", g_app.programName,
                               MB_YESNO | MB_ICONQUESTION) == IDYES) {
      Queue(w->topic, "getflist " + mod);
      // The window closes straight after the request; the list is not filled and stays unchanged,
      // so the close does not ask.
      PostMessageA(window, WM_CLOSE, 0, 0);
      return true;
    } else {
      WriteText(mod, kServiceModTemplate);
    }
  }
  // Loads the rows from the .mod, whether it already existed or was just written from a template.
  Fill(w);
  return true;
}

void OnDestroy(HWND window, FileWindow* w) {
  // The extra bytes are cleared before the record is freed, so later messages find no record.
  SetWindowLongPtrA(window, 0, 0);
  delete w;
}

LRESULT CALLBACK FileWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_CREATE stores the record and again after WM_DESTROY, so each handler checks it.
  auto* w = reinterpret_cast<FileWindow*>(GetWindowLongPtrA(window, 0));
  switch (message) {
    // OnCreate returns true on every path; a false result would make it -1, failing the creation.
    case WM_CREATE: return OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lParam)) ? 0 : -1;
    case WM_SIZE:
      if (w) Layout(w, LOWORD(lParam), HIWORD(lParam));
      // Both size and move changes are saved into the window's placement slot.
      KeepWindowPlace(window, kPlacementSlot);
      break;
    case WM_MOVE:
      KeepWindowPlace(window, kPlacementSlot);
      break;
    case WM_SETFOCUS:
      // Focus passes to the list, so the keyboard works on the rows at once.
      if (w) SetFocus(w->list);
      return 0;
    case WM_COMMAND:
      if (w) OnCommand(w, LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CLOSE:
      // Closing the window goes the same way as Cancel, so unsaved changes are asked about.
      if (w) OnCommand(w, IDCANCEL, 0);
      return 0;
    case WM_DESTROY:
      if (w) OnDestroy(window, w);
      break;
    default: break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

void OpenFileListCommand(const char* topic) {
  // The shell hands the current service for the current folder.
  const std::string name = Clean(topic);
  // A name with neither ":" nor "/" opens the current folder instead; for example "general"
  // becomes "", while a name with a service prefix and forum part is kept.
  OpenModerateFileList(name.find(':') == std::string::npos && name.find('/') == std::string::npos ? "" : name.c_str());
}

void QueueDownloadCommand(const char* folder, const char* file) { QueueFileDownload(folder, file); }
void QueueUploadCommand(const char* folder, const char* file) { QueueFileUpload(folder, file); }
void QueueEraseCommand(const char* folder, const char* file) { QueueFileErase(folder, file); }
}  // namespace

// The defaults do nothing, so nothing opens until real hooks are installed.
const FileListHooks kDefaultFileListHooks = {[](const char*, const char*) {}, [] {}, [](const char*, const char*) {}};
// A seam for the whole process, replaced by tests.
FileListHooks g_fileListHooks = kDefaultFileListHooks;

void TopicFilePath(const char* folder, char* path, size_t size, int kind) {
  // With no buffer nothing is written; otherwise the path starts empty and stays empty when the
  // folder is not found.
  if (!path || !size) return;
  path[0] = 0;
  const std::string name = Clean(folder);
  for (int i = 0; i < Conferences.Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (!rec) break;
    // The record's names are fixed-size fields, so their length is taken with strnlen instead of
    // relying on a terminating NUL.
    if (!SameText1252(std::string(rec->name, strnlen(rec->name, sizeof rec->name)), name)) continue;
    const std::string stem =
        TopicFileStem(g_app.dataDir, std::string(rec->baseName, strnlen(rec->baseName, sizeof rec->baseName)));
    // A record with an empty base has no companion files.
    if (stem.empty()) return;
    const std::string full = stem + FileListExtension(kind);
    // A path that does not fit the buffer is left empty rather than cut short.
    if (full.size() < size) std::memcpy(path, full.c_str(), full.size() + 1);
    return;
  }
}

HWND ModerateFileListWindow() { return FindMdiChild(kClassName); }

bool OpenModerateFileList(const char* topic) {
  std::string name = FolderOrCurrent(topic);
  // An already open window is restored and activated, whatever topic is asked for.
  if (HWND open = FindMdiChild(kClassName)) {
    if (IsIconic(open)) ShowWindow(open, SW_RESTORE);
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(open), 0);
    return true;
  }
  if (name.empty()) return false;
  // A folder that is not in the folder list gets a warning and no window.
  if (Stem(name).empty()) {
    WarnBoxF("The folder '%s' is not in the folder list.", name.c_str());
    return false;
  }
  if (!g_shell.mdiClient) return false;
  // Only for the open folder of a service: when flag 8 of the open folder is clear the user is
  // asked before moderating.
  if (SameText1252(name, OpenFolderName()) && !(g_topic.openFlags & 8) && !IsLocal(name) &&
      !askyesno("You are not the moderator. Continue ?"))
    return false;
  // The topic name goes to OnCreate as the creation parameter.
  OpenMdiChildAt(kClassName, "Moderate File List", &g_windowPlacements[kPlacementSlot],
                 reinterpret_cast<LPARAM>(name.c_str()));
  g_serviceConfigHooks.rebuildMainMenu();
  // True only when the window survived creation.
  return FindMdiChild(kClassName) != nullptr;
}

bool RequestFileList(const char* folder) {
  const std::string name = FolderOrCurrent(folder);
  if (name.empty()) return false;
  if (!IsLocal(name)) {
    const std::string bare = WithoutServiceKey(name.c_str());
    // A mail folder asks for its mail directory, any other folder for the list of its bare name;
    // the result is true only when the command was queued.
    return Queue(name, ismailfolder(name.c_str()) ? std::string("maildir") : "flist " + bare) == 2;
  }
  const std::string stem = Stem(name);
  if (stem.empty()) return false;
  // For a local topic the .fil is built at once from the .dir directory's files, with left-aligned
  // names.
  const std::string fil = LocalListing(WithoutServiceKey(name.c_str()), DirFiles(stem), false);
  if (!WriteText(stem + ".fil", fil)) return false;
  return ImportIntoLocal(name, stem, fil);
}

bool RequestFileDirectory() {
  const FileWindow* w = OpenFileWindow();
  if (!w) return false;
  // Works on the open file window's topic only; a service's directory is queued for the window's
  // .fdr.
  if (!w->local) return Queue(w->topic, "fdir " + w->stem + ".fdr") == 2;
  // A local topic's .fdr is built at once, with right-aligned names.
  const std::string fdr = LocalListing(w->topic, DirFiles(w->stem), true);
  return WriteText(w->stem + ".fdr", fdr);
}

// The status bar's progress control (the program's "stext" class) and its
// messages: the range, the position.
constexpr int kCopyProgressId = 4303;
constexpr UINT kProgressSetRange = WM_USER, kProgressSetPosition = WM_USER + 2;

HWND ShowCopyProgress() {
  // Without a status bar there is no progress control, and the copy runs without one.
  HWND bar = g_shell.statusBar;
  if (!bar) return nullptr;
  RECT area;
  GetClientRect(bar, &area);
  HDC dc = GetDC(bar);
  // Measured in the status bar's own font, so the control is wide enough for 30 characters of it.
  HGDIOBJ before = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(bar, WM_GETFONT, 0, 0)));
  SIZE text = {};
  GetTextExtentPoint32A(dc, "123456789012345678901234567890", 30, &text);
  SelectObject(dc, before);
  ReleaseDC(bar, dc);
  // Never wider than the bar; the control sits at the bar's right edge, 2 pixels in.
  const int width = std::min<int>(text.cx, area.right);
  return CreateWindowA("stext", "", WS_CHILD | WS_VISIBLE, area.right - width - 2, 2, width, std::max(1L, area.bottom - 4),
                       bar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCopyProgressId)), Module(), nullptr);
}

namespace {
// fwrite with an element size of 1, so the result counts bytes, which CopyFileWithProgress
// compares with the block size.
size_t WriteBlock(const void* data, size_t size, FILE* out) { return std::fwrite(data, 1, size, out); }
}  // namespace
const CopyFileHooks kDefaultCopyFileHooks = {WriteBlock};
// A seam for the whole process, replaced by tests.
CopyFileHooks g_copyFileHooks = kDefaultCopyFileHooks;

int CopyFileWithProgress(const char* source, const char* destination) {
  HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Nobody may change the file while it is copied.
  FILE* in = fileopen(source, 0, "rb", LOCK_DENY_WRITE);
  if (!in) {
    SetCursor(before);
    WarnBoxF("Can't create file '%s'", source);
    return 0;
  }
  // Kept so that the status bar is given back its text once the copy ends.
  const std::string shownBefore = g_shellOps.statusBarText();
  char status[MAX_PATH + 40];
  std::snprintf(status, sizeof status, "Copying file '%s'...", FileNameOfPath(source).c_str());
  setstatus(status);
  // The range counts kilobytes; a file past the control's range moves it by
  // its share instead of overflowing.
  const int64_t blocks = std::max<int64_t>(1, FileLength(source) / 1024);
  // For example a 100 MB file has 102400 blocks and a range of 32767; a 500-byte file has 1 block
  // and a range of 1.
  const int range = static_cast<int>(std::min<int64_t>(blocks, 32767));
  HWND progress = ShowCopyProgress();
  if (progress) SendMessageA(progress, kProgressSetRange, static_cast<WPARAM>(range), 0);
  // The copy goes to a new file beside the destination, which takes its
  // place only when every block was written: a full disk leaves a file of
  // that name as it was and no part of the copy.
  bool opened = false;
  // The copy goes first into the destination's name with ".new" added.
  const std::string temp = std::string(destination) + ".new";
  const bool ok = WriteFileSafelyVia(destination, temp.c_str(), [&](FILE* out) {
    // Set when the new file could be created and the copy began; a false flag means the
    // destination could not be written at all.
    opened = true;
    char block[1024];
    int64_t copied = 0, shown = 0;
    for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) {
      // A short write ends the copy with false, so the new file does not take the destination's
      // place.
      if (g_copyFileHooks.write(block, n, out) != n) return false;
      ++copied;
      // One step a block, as the range counts them (its share past 32767).
      const int64_t position = std::min<int64_t>(range, copied * range / blocks);
      // The control is sent a position only when it changes, not once for every block.
      if (progress && position != shown) {
        shown = position;
        SendMessageA(progress, kProgressSetPosition, static_cast<WPARAM>(position), 0);
        UpdateWindow(progress);
      }
    }
    // A read error also fails the copy, even when every block read was written.
    return !std::ferror(in);
  });
  fileclose(in);
  if (progress) {
    // The control is set to its end before it is removed.
    SendMessageA(progress, kProgressSetPosition, 32767, 0);
    DestroyWindow(progress);
  }
  setstatus(shownBefore.c_str());
  SetCursor(before);
  // The warning here is only for a destination that could not be created; a failed write is shown
  // by the result alone.
  if (!opened) WarnBoxF("Can't create file '%s'", destination);
  return ok ? 1 : 0;
}

bool SuggestFileName(std::string* name, bool ask, const char* caption) {
  std::string filename, subject, firstLine;
  const long number = g_browser.currentMessage;
  // The message's fields are read only when no suggestion is set and a message is open in the
  // browser.
  if (g_suggestedFile.empty() && g_topic.log && number > 0) {
    char field[260] = "";
    if (GetHeaderField(number, "Filename", field, sizeof field, false)) filename = field;
    field[0] = 0;
    if (GetHeaderField(number, "Subject", field, sizeof field, false)) subject = field;
    std::string body;
    if (ReadOpenMessageBody(number, &body)) firstLine = MessageFirstLine(body);
  }
  *name = SuggestedFileName(g_suggestedFile, filename, subject, firstLine);
  // Holding Shift, or a call without ask, takes the suggestion as it is, without a prompt.
  if (!ask || (GetKeyState(VK_SHIFT) & 0x8000)) return !name->empty();
  *name = Ask(caption, "Filename: ", *name);
  return !name->empty();
}

int QueueFileFinderDownload(const char* service) {
  std::string body;
  // Needs an open message in the browser whose body can be read.
  if (!g_topic.log || g_browser.currentMessage <= 0 || !ReadOpenMessageBody(g_browser.currentMessage, &body)) return 0;
  const FinderFile found = ParseFinderMessage(body);
  if (found.file.empty()) {
    msgnote("The message names no library file.");
    return 0;
  }
  char section[64];
  std::snprintf(section, sizeof section, "Service %s", service);
  // The service's handle setting goes with the request as its last field.
  const std::string handle = GetIniString(section, "Handle");
  const std::string folder = std::string(service) + ":" + found.library;
  // The fields are separated by 0xFF bytes, which Clean removes from folder names so that a name
  // cannot add fields.
  if (Queue(folder, "!fffdl\xff" + found.library + "\xff" + found.file + "\xff" + handle) == 2) {
    char note[MAX_PATH + 40];
    std::snprintf(note, sizeof note, "File '%s' marked for download", found.file.c_str());
    setstatus(note);
  }
  // Returns 1 even when the request was not queued; the status note appears only for a queued one.
  return 1;
}

// Asked before a request without its file name on the open folder (the frame
// names the current folder itself) when its record does not say it has files;
// the Dravenet service says so itself. False when the user said No.
bool MayHaveFiles(const char* folder, const std::string& name) {
  // Only requests on the open folder are checked, whether it is named or given as empty; for any
  // other folder nothing is asked.
  const bool current = Clean(folder).empty() || SameText1252(name.c_str(), OpenFolderName().c_str());
  if (!current || sameservice(name.c_str(), "dvn") || OpenFolderHasFiles()) return true;
  return askyesno("Folder may not have files. Continue ?");
}

int QueueFileDownload(const char* folder, const char* file) {
  std::string name = FolderOrCurrent(folder);
  if (name.empty()) return 0;
  // The file finder's folder downloads the file its open result message names.
  if (StartsWithNoCase(name, "dvn:file_finder/")) return QueueFileFinderDownload("dvn");
  std::string fileName = file ? file : "";
  const std::string service = ServiceOfFolder(name);
  if (fileName.empty()) {
    // For one service only, a non-mail folder is checked for files before its user is asked for a
    // name.
    if (service == "quorl" && !ismailfolder(name.c_str()) && !MayHaveFiles(folder, name)) return 0;
    if (service == "dvn") {
      // The service's own command downloads the message's file; the
      // suggestion names it for the marks.
      if (g_suggestedFile.empty()) SuggestFileName(&g_suggestedFile, false, "Download File");
      // The dvn service's own command downloads the open message's file; it succeeds only when
      // queued (2).
      const int queued = Queue(name, "fdl");
      g_suggestedFile.clear();
      if (queued == 2) g_fileListHooks.QueueDownloadScript();
      return queued == 2 ? 1 : 0;
    }
  }
  char dirKey[64];
  std::snprintf(dirKey, sizeof dirKey, "Service %s", service.c_str());
  // The command names the directory as the setting gives it: a drive's root
  // keeps its backslash, since "C:" names the drive's current directory.
  const std::string dir = GetIniString(dirKey, "Download Directory");
  std::string downloads = dir;
  // A call without a file name asks for one, starting from the suggestion.
  if (fileName.empty() && !SuggestFileName(&fileName, true, "Download File")) return 0;
  if (!CheckedName(fileName)) return 0;
  if (service == "local") {
    const std::string stem = Stem(name);
    // A local topic's download is a copy from its .dir directory into the temporary directory.
    const std::string target = TempDirectory() + fileName;
    if (!stem.empty() && CopyFileWithProgress((stem + ".dir\\" + fileName).c_str(), target.c_str())) {
      char note[MAX_PATH + 40];
      std::snprintf(note, sizeof note, "File transferred to '%s'", target.c_str());
      setstatus(note);
    }
    // Returns 1 whether or not the copy succeeded; CopyFileWithProgress warns on its own failures.
    return 1;
  }
  if (!downloads.empty() && downloads.back() != '\\') downloads += '\\';
  const std::string local = downloads + fileName;
  if (PathExists(local)) {
    char question[MAX_PATH + 60];
    std::snprintf(question, sizeof question, "'%s' already exists locally\nContinue ?", local.c_str());
    // Answering No keeps the local file and queues nothing, yet the result is still 1.
    if (!askyesno(question)) return 1;
  }
  const std::string bare = WithoutServiceKey(name.c_str());
  // The dvn service also names the bare folder; a mail folder uses its own mail download command,
  // and any other folder the plain one.
  const std::string command = service == "dvn" ? "!fdl\xff" + bare + "\xff" + fileName + "\xff" + dir
                              : ismailfolder(name.c_str()) ? "!mailfdl\xff" + fileName + "\xff" + dir
                                                           : "!fdl\xff" + fileName + "\xff" + dir;
  if (Queue(name, command) == 2) {
    g_fileListHooks.QueueDownloadScript();
    char note[MAX_PATH + 40];
    std::snprintf(note, sizeof note, "File '%s' marked for download", fileName.c_str());
    setstatus(note);
  }
  return 1;
}

int QueueFileUpload(const char* folder, const char* file) {
  std::string name = FolderOrCurrent(folder);
  if (name.empty()) return 0;
  std::string path = file ? file : "";
  if (path.empty() && !MayHaveFiles(folder, name)) return 0;
  if (sameservice(name.c_str(), "dvn")) {
    DebugLog("dvnful: #1\n");
    // An upload to the dvn service needs a chosen library; with none, the user selects one and the
    // list of libraries is saved.
    if (!g_chosenLibrary[0]) {
      DebugLog("dvnful: #2\n");
      if (SelectLibrary()) {
        DebugLog("dvnful: #3\n");
        char local[MAX_PATH] = "";
        SelLibrary(local, sizeof local);
        DebugLog("dvnful: #4\n");
        SaveLibraryList();
      }
    }
    if (g_chosenLibrary[0]) {
      DebugLog("dvnful: #5\n");
      // A path handed in becomes the dialog's starting file.
      if (!path.empty()) g_suggestedFile = path;
      g_ui.dialogBox(Module(), "DVNFUL", g_shell.frame, DvnFulProc, 0);
      DebugLog("dvnful: #6\n");
    }
    // The chosen library is cleared after each upload, so the next one asks again.
    g_chosenLibrary[0] = 0;
    return 1;
  }
  if (path.empty()) {
    char chosen[MAX_PATH] = "";
    if (!PromptOpenFileName(g_shell.frame, "Upload file", chosen, kFilter, false)) return 0;
    path = chosen;
    // Only a file picked here is checked for a name the services take; a path handed in skips this
    // check.
    if (!ServiceTakesFileName(FileNameOfPath(path))) {
      msgwarn("The service does not support long filenames.\nPlease rename the file and try again.");
      return 0;
    }
  }
  const std::string fileName = FileNameOfPath(path);
  if (!CheckedName(fileName)) return 0;
  if (IsLocal(name)) {
    const std::string stem = Stem(name);
    if (stem.empty()) return 0;
    // The .dir directory is created if missing; when it already exists the call fails and that
    // failure is ignored.
    CreateDirectoryA((stem + ".dir").c_str(), nullptr);
    setstatus(CopyFileWithProgress(path.c_str(), (stem + ".dir\\" + fileName).c_str())
                  ? "File has been transferred successfully"
                  : "File not transferred");
    return 1;
  }
  bool moderates = false;
  // Every matching record is looked at, so the last match decides whether flag 8 marks the user as
  // the folder's moderator.
  for (int i = 0; i < Conferences.Count(); ++i) {
    const auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (rec && SameText1252(std::string(rec->name, strnlen(rec->name, sizeof rec->name)), name))
      moderates = (rec->flags & 8) != 0;
  }
  if (moderates) {
    // A moderator's upload uses the moderator's upload command with the full local path.
    if (Queue(name, "!modful\xff" + path) == 2) {
      char note[MAX_PATH + 40];
      std::snprintf(note, sizeof note, "File '%s' marked for upload", path.c_str());
      setstatus(note);
    }
    return 1;
  }
  // One notice block per upload: a second upload must not replace the first's.
  const std::string bare = WithoutServiceKey(name.c_str());
  // The notice file is named after the first 8 characters of the user name, with ".ed" added.
  const std::string notice = DataDirPath(std::string(g_app.userName).substr(0, 8) + ".ed");
  // Opened for appending, so each upload adds its own block after the earlier ones; a file that
  // cannot be opened just gets no notice.
  if (FILE* out = std::fopen(notice.c_str(), "ab")) {
    const std::string block = UploadNotice(bare, fileName, FileLength(path));
    std::fwrite(block.data(), 1, block.size(), out);
    std::fclose(out);
  }
  // The upload is queued after the notice; its result is not checked and 1 is returned either way.
  Queue(name, "!ful\xff" + path);
  return 1;
}

int QueueFileErase(const char* folder, const char* fileName) {
  std::string name = FolderOrCurrent(folder);
  if (name.empty()) return 0;
  std::string file = fileName ? fileName : "";
  if (file.empty() && !MayHaveFiles(folder, name)) return 0;
  // A call without a file name asks for one, starting from the suggestion.
  if (file.empty() && !SuggestFileName(&file, true, "Erase file")) return 0;
  if (file.empty() || !CheckedName(file)) return 0;
  if (IsLocal(name)) {
    const std::string path = Stem(name) + ".dir\\" + file;
    // EraseFile gives 0 when the file was removed; any other result is reported as the file not
    // being found.
    if (EraseFile(path.c_str()) == 0) {
      setstatus("File has been erased");
    } else {
      WarnBoxF("Can't find '%s'", path.c_str());
    }
    return 1;
  }
  // A mail folder uses the mail erase command, any other folder the moderator's erase command.
  if (Queue(name, (ismailfolder(name.c_str()) ? "mailera " : "modera ") + file) == 2)
    setstatus("File has been marked for deletion");
  return 1;
}

int QueueFileRename(const char* folder, const char* oldName, const char* newName) {
  std::string name = FolderOrCurrent(folder);
  if (name.empty()) return 0;
  std::string from = oldName ? oldName : "", to = newName ? newName : "";
  if (from.empty() && !MayHaveFiles(folder, name)) return 0;
  // The old name is asked with the list's suggestion as its default, the new one with an empty
  // field.
  if (from.empty()) from = Ask("Rename file", "Filename: ", g_suggestedFile);
  if (from.empty()) return 0;
  if (to.empty()) to = Ask("Rename file", "Filename: ", "");
  // Both names must stay inside the directory before anything is renamed or queued.
  if (to.empty() || !CheckedName(from) || !CheckedName(to)) return 0;
  if (IsLocal(name)) {
    const std::string stem = Stem(name);
    const std::string a = stem + ".dir\\" + from, b = stem + ".dir\\" + to;
    // filerename gives 0 on success; the warning names both full paths.
    if (filerename(a.c_str(), b.c_str()) == 0) {
      setstatus("File has been renamed");
    } else {
      WarnBoxF("Can't rename '%s' to '%s'", a.c_str(), b.c_str());
    }
    return 1;
  }
  // The service command takes the old and new names separated by a blank.
  if (Queue(name, "modren " + from + " " + to) == 2) setstatus("File has been marked for renaming");
  return 1;
}

// The file window's procedure goes into the shell's table of window classes.
void AddFileWindowClass(WindowClassProcs& procs) { procs.fileList = FileWindowProc; }

// The shell's commands reach these functions through the wrappers above; each wrapper drops the
// result.
void AddFileWindowOperations(SubscribeOps& ops) {
  ops.OpenModerateFileList = OpenFileListCommand;
  ops.QueueFileDownload = QueueDownloadCommand;
  ops.QueueFileUpload = QueueUploadCommand;
  ops.QueueFileErase = QueueEraseCommand;
}
