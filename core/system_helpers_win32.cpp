/*
 * Wraps the Win32 calls behind the shared helpers: a free scratch name under the message path's
 * pending directory, free disk space, working-set trimming, the wheel setting, two dialog-item
 * senders and the three file dialogs. Every dialog goes through RunDialog, which splits the
 * caller's path into a starting directory and file name, fills an OPENFILENAMEA, runs it through
 * g_systemHelperHooks.runFileDialog so tests can answer without a window, restores the current
 * directory and copies the choice back into the caller's 256-byte path. The FILEOPEN hook reads
 * and writes g_user.mime, a setting shared with the rest of the program.
 */
#include "core/system_helpers.h"

#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/appstate.h"
#include "core/fileio.h"
#include "core/file_exists.h"
#include "core/paths.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/user_settings.h"

namespace {

// The default dialog runner: save picks GetSaveFileNameA, otherwise GetOpenFileNameA; either
// returns nonzero only when the user confirmed a file.
BOOL RunFileDialog(OPENFILENAMEA* dialog, bool save) {
  return save ? GetSaveFileNameA(dialog) : GetOpenFileNameA(dialog);
}

// Size of the file and title buffers, and the 256 characters a caller's path must hold.
constexpr int kFileBuffer = 256;

// The initial directory and file name of a dialog from its initial path.
void SplitInitialPath(const char* path, char* directory, char* file) {
  directory[0] = file[0] = 0;
  // Both outputs were emptied first, so a null or empty path leaves the dialog with no starting
  // directory and no name; an existing directory is used whole, and a path with no backslash
  // counts as a bare file name.
  if (!path || !path[0]) return;
  if (DirectoryExists(path)) {
    lstrcpynA(directory, path, MAX_PATH);
    return;
  }
  const char* slash = std::strrchr(path, '\\');
  if (!slash) {
    lstrcpynA(file, path, kFileBuffer);
    return;
  }
  // Example: "C:\mail\a.txt" gives directory "C:\mail" and file "a.txt"; the directory part is cut
  // to MAX_PATH - 1 characters.
  size_t dirLength = static_cast<size_t>(slash - path);
  if (dirLength >= MAX_PATH) dirLength = MAX_PATH - 1;
  std::memcpy(directory, path, dirLength);
  directory[dirLength] = 0;
  lstrcpynA(file, slash + 1, kFileBuffer);
}

bool RunDialog(HWND owner, const char* title, char* path, const char* filter, const char* defaultExtension, DWORD flags,
               bool save, bool hook) {
  char savedDirectory[MAX_PATH];
  // Browsing in the dialog can change the process's current directory, so it is saved here and put
  // back once the dialog returns, whatever the user chose.
  GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
  char directory[MAX_PATH], file[kFileBuffer], dialogTitle[kFileBuffer] = "";
  SplitInitialPath(path, directory, file);

  OPENFILENAMEA ofn;
  std::memset(&ofn, 0, sizeof ofn);
  // The size of the first explorer-style structure: the dialogs keep the
  // plain look (no places bar) that the FILEOPEN template was laid out for.
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  ofn.hwndOwner = owner;
  ofn.hInstance = g_app.instance;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = kFileBuffer;
  ofn.lpstrFileTitle = dialogTitle;
  ofn.nMaxFileTitle = kFileBuffer;
  // An empty directory goes in as null, so the dialog picks its own starting folder.
  ofn.lpstrInitialDir = directory[0] ? directory : nullptr;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = defaultExtension;
  ofn.Flags = flags;
  // The template is looked up in g_app.instance, which is why hInstance was set; only callers that
  // ask get the hook.
  if (hook) {
    ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    ofn.lpfnHook = FileOpenHook;
    ofn.lpTemplateName = "FILEOPEN";
  }
  BOOL chosen = g_systemHelperHooks.runFileDialog(&ofn, save);
  SetCurrentDirectoryA(savedDirectory);
  if (!chosen) return false;
  // A multiple selection is the directory, a zero and the names.
  size_t length = std::strlen(file);
  if (length < kFileBuffer && file[length + 1] && (flags & OFN_ALLOWMULTISELECT))
    std::memcpy(path, file, kFileBuffer);
  else
    lstrcpynA(path, file, kFileBuffer);
  return true;
}

// PromptAttachFileName adds explorer style and multiple selection only when the major version is 4
// or later.
bool HasExplorerDialogs() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwMajorVersion >= 4;
}

}  // namespace

const SystemHelperHooks kDefaultSystemHelperHooks = {RunFileDialog};
// A seam for the whole process, replaced by tests.
SystemHelperHooks g_systemHelperHooks = kDefaultSystemHelperHooks;

namespace {

// Erase After is always hidden; the encoding group shows only with the Internet service, its radio
// starting from g_user.mime.
void OnFileOpenInitDialog(HWND dialog) {
  ShowWindow(GetDlgItem(dialog, IDC_FILEOPEN_ERASE_AFTER), SW_HIDE);
  if (HaveNet()) {
    CheckRadioButton(dialog, IDC_FILEOPEN_MIME, IDC_FILEOPEN_UUENCODE,
                     g_user.mime ? IDC_FILEOPEN_MIME : IDC_FILEOPEN_UUENCODE);
  } else {
    for (int id : {IDC_FILEOPEN_ENCODE_GROUP, IDC_FILEOPEN_MIME, IDC_FILEOPEN_UUENCODE})
      ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  }
}

}  // namespace

// The MIME choice is stored only when the user confirms a file, so Cancel leaves the setting as it
// was, and without the Internet service the hidden buttons are never read.
UINT_PTR CALLBACK FileOpenHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnFileOpenInitDialog(dialog); return 1;
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR*>(lParam)->code == CDN_FILEOK && HaveNet())
        g_user.mime = IsDlgButtonChecked(dialog, IDC_FILEOPEN_MIME) == BST_CHECKED;
      break;
  }
  return 0;
}

// The result is empty on every failure; a zero size leaves out untouched because not even a
// terminator fits.
char* pendingtmpname(char* out, size_t size) {
  if (size == 0) return out;
  out[0] = 0;
  char directory[MAX_PATH];
  if (!JoinPath(directory, sizeof directory, {g_main.messagePath, "pending"})) return out;
  if (filetime(directory) == static_cast<time_t>(-1)) makedir(directory);
  // 100000 names; give up rather than loop for ever in a full directory.
  for (int attempt = 0; attempt < 200000; ++attempt) {
    // rand() may give only 15 bits, so two draws are combined before taking the remainder: draws 3
    // and 7 give (3 << 15) ^ 7 = 98311, name msw98311.tmp.
    unsigned draw = (static_cast<unsigned>(std::rand()) << 15) ^ static_cast<unsigned>(std::rand());
    int number = static_cast<int>(draw % 100000);
    char name[16], candidate[MAX_PATH];
    snprintf(name, sizeof name, "msw%05d.tmp", number);
    // Every candidate has a five-digit name and the same length, so a path that does not fit size
    // bytes means none will, and the search stops at once.
    if (!JoinPath(candidate, sizeof candidate, {directory, name}) || std::strlen(candidate) >= size) return out;
    // filetime returns -1 when no such file exists, which makes the name free.
    if (filetime(candidate) == static_cast<time_t>(-1)) {
      std::strcpy(out, candidate);
      return out;
    }
  }
  return out;
}

// Free bytes on the current directory's drive (the null root), 0 when both calls fail.
double DiskFree() {
  typedef BOOL(WINAPI * FreeSpaceEx)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  // The Ex call exists on the 9x family and on NT builds 1000 and up (low 16 bits of the build
  // number); looking it up by name lets the program load where it is missing.
  bool hasEx = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ||
               (version.dwPlatformId == VER_PLATFORM_WIN32_NT && (version.dwBuildNumber & 0xFFFF) >= 1000);
  if (hasEx) {
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    FARPROC found = kernel ? GetProcAddress(kernel, "GetDiskFreeSpaceEx") : nullptr;
    if (!found && kernel) found = GetProcAddress(kernel, "GetDiskFreeSpaceExA");
    ULARGE_INTEGER available, total, totalFree;
    if (found && reinterpret_cast<FreeSpaceEx>(reinterpret_cast<void*>(found))(nullptr, &available, &total, &totalFree))
      return static_cast<double>(available.QuadPart);
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(nullptr, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return 0;
  // The first factor is a double, so the product cannot overflow 32 bits: 1000 free clusters × 8
  // sectors × 512 bytes = 4,096,000 bytes.
  return static_cast<double>(freeClusters) * sectorsPerCluster * bytesPerSector;
}

void TrimWorkingSet() {
  // Passing -1 for both sizes asks the system to swap out as much of the working set as it can.
  SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

int GetWheelScrollLines() {
  UINT lines = 0;
  // Three lines when the setting cannot be read.
  if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) return 3;
  return static_cast<int>(lines);
}

void FreeLib(HMODULE module) {
  if (module) FreeLibrary(module);
}

// Both senders pass value as wParam and return 1 whatever the control replies.
int SendDlgUser0(HWND dialog, int item, WPARAM value) {
  SendDlgItemMessageA(dialog, item, WM_USER, value, 0);
  return 1;
}

int SendDlgUser2(HWND dialog, int item, WPARAM value) {
  SendDlgItemMessageA(dialog, item, WM_USER + 2, value, 0);
  return 1;
}

// Opening requires an existing directory and file; hook adds the FILEOPEN template and its MIME
// choice.
bool PromptOpenFileName(HWND owner, const char* title, char* path, const char* filter, bool hook) {
  return RunDialog(owner, title, path, filter, nullptr,
                   OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER, false, hook);
}

bool PromptAttachFileName(HWND owner, const char* title, char* path) {
  DWORD flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (HasExplorerDialogs()) flags |= OFN_EXPLORER | OFN_ALLOWMULTISELECT;
  return RunDialog(owner, title, path, nullptr, nullptr, flags, false, false);
}

// Saving requires only an existing directory; the dialog adds defaultExtension to a name that has
// none.
bool PromptSaveFileName(HWND owner, const char* title, char* path, const char* filter, const char* defaultExtension) {
  return RunDialog(owner, title, path, filter, defaultExtension, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, true, false);
}
