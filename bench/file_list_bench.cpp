// The file list window over a 100,000-line (6 MB) list, against one fread,
// memchr offsets and the same owner-drawn list box filled with them; and the
// file window's rows over a 20,000-line .mod with its 20,000 files (the .mod
// read, each line formatted with its file's size, into a list box), against
// one FindFirstFile walk and one sprintf a line into the same list box.
// Windows only (run under Wine); prints the ratios.
//   file_list_bench [directory]
// Wine looks a name that does not exist up by reading the whole directory,
// so making 20,000 files one by one under it costs minutes; bench/run.sh
// makes them outside Wine in a directory it hands over (topic.dir inside
// it), and the run makes only what is missing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/shell_state.h"
#include "app/window_classes.h"
#include "bench/bench_check.h"
#include "bench/bench_clock.h"
#include "bench/bench_dir.h"
#include "browser/list_window.h"
#include "subscribe/file_library.h"
#include "subscribe/file_window.h"

namespace {
constexpr int kListLines = 100000;
constexpr int kModLines = 20000;

LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefFrameProcA(w, g_shell.mdiClient, m, wp, lp);
}
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 13;
    return TRUE;
  }
  return DefWindowProcA(w, m, wp, lp);
}

HWND OwnerDrawList(HWND parent, bool strings) {
  return CreateWindowA("LISTBOX", "",
                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL |
                           (strings ? 0 : LBS_OWNERDRAWFIXED),
                       0, 0, 600, 400, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

double Best(int runs, double (*once)()) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, once());
  return best;
}

std::string g_dir, g_list, g_stem;

// The files' sizes as made: "data" cut to one to four bytes.
DWORD MadeSize(int i) { return DWORD(i % 4 + 1); }
HWND g_plainParent = nullptr;

double OpenWindow() {
  const double start = Now();
  if (!OpenFileList("bench", g_list.c_str(), "&Copy", "", "", nullptr, nullptr)) return 1e9;
  const double took = Now() - start;
  HWND w = FindWindowExA(g_shell.mdiClient, nullptr, "Old Thistle", nullptr);
  // Every line listed, the last one as written.
  HWND list = w ? FindWindowExA(w, nullptr, "LISTBOX", nullptr) : nullptr;
  if (BenchPlant() && list) SendMessageA(list, LB_DELETESTRING, 0, 0);  // a line the window lost
  const int rows = list ? int(SendMessageA(list, LB_GETCOUNT, 0, 0)) : -1;
  std::string last;
  BenchCheck(rows == kListLines && FileListRowText(list, rows - 1, 512, false, &last) &&
                 last.find("FILE099999.ZIP") != std::string::npos,
             "the list window holds %d rows (the last \"%s\"), not %d", rows, last.c_str(), kListLines);
  SendMessageA(g_shell.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
  return took;
}

double PlainOffsets() {
  const double start = Now();
  HWND list = OwnerDrawList(g_plainParent, false);
  FILE* f = std::fopen(g_list.c_str(), "rb");
  // The list's own size, as the window reads it: no larger buffer to clear.
  std::fseek(f, 0, SEEK_END);
  std::vector<char> data(static_cast<size_t>(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  const size_t n = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  for (size_t at = 0; at < n;) {
    SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(at));
    const void* end = std::memchr(data.data() + at, '\n', n - at);
    at = end ? static_cast<size_t>(static_cast<const char*>(end) - data.data()) + 1 : n;
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  const double took = Now() - start;
  const int rows = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  BenchCheck(rows == kListLines, "the plain list holds %d rows, not %d", rows, kListLines);
  DestroyWindow(list);
  return took;
}

// As the file window fills its rows: the .mod's lines, each formatted with
// its file's size asked of the system.
double FileWindowRows() {
  const double start = Now();
  HWND list = OwnerDrawList(g_plainParent, true);
  FILE* f = std::fopen((g_stem + ".mod").c_str(), "rb");
  std::vector<std::string> lines;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    size_t k = std::strlen(line);
    while (k && (line[k - 1] == '\n' || line[k - 1] == '\r')) line[--k] = 0;
    lines.push_back(line);
  }
  std::fclose(f);
  const std::string dir = g_stem + ".dir\\";
  int sized = 0;
  const FileSizeOf sizeOf = [&dir, &sized](const std::string& name) -> int64_t {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!IsPlainFileName(name) || !GetFileAttributesExA((dir + name).c_str(), GetFileExInfoStandard, &data)) return -1;
    ++sized;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  };
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  for (const std::string& l : lines)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FormatFileListLine(l, sizeOf).c_str()));
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  const double took = Now() - start;
  const int rows = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  BenchCheck(rows == kModLines && sized == kModLines, "the file window's rows: %d, %d of them sized, not %d", rows,
             sized, kModLines);
  DestroyWindow(list);
  return took;
}

double PlainDirWalk() {
  const double start = Now();
  HWND list = OwnerDrawList(g_plainParent, true);
  std::unordered_map<std::string, DWORD> sizes;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((g_stem + ".dir\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do sizes[found.cFileName] = found.nFileSizeLow;
    while (FindNextFileA(search, &found));
    FindClose(search);
  }
  FILE* f = std::fopen((g_stem + ".mod").c_str(), "rb");
  char line[512], row[600];
  int sized = 0;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  while (std::fgets(line, sizeof line, f)) {
    char* name = std::strchr(line, '|');
    char* desc = name ? std::strchr(name + 1, '|') : nullptr;
    if (!desc) continue;
    *desc++ = 0;
    desc[std::strcspn(desc, "\r\n")] = 0;
    const auto it = sizes.find(name + 1);
    if (it != sizes.end() && it->second == MadeSize(std::atoi(name + 2))) ++sized;
    std::snprintf(row, sizeof row, "%-15s %9lu %s", name + 1, it == sizes.end() ? 0ul : it->second, desc);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  std::fclose(f);
  const double took = Now() - start;
  DestroyWindow(list);
  return took;
}

void MakeFiles() {
  g_list = g_dir + "big.lst";
  FILE* f = std::fopen(g_list.c_str(), "wb");
  for (int i = 0; i < kListLines; ++i)
    std::fprintf(f, "FILE%06d.ZIP  %8d  12-03-96  A file of the library, number %06d\r\n", i, i * 37 % 999983, i);
  std::fclose(f);
  g_stem = g_dir + "topic";
  CreateDirectoryA((g_stem + ".dir").c_str(), nullptr);
  f = std::fopen((g_stem + ".mod").c_str(), "wb");
  for (int i = 0; i < kModLines; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.zip", i);
    std::fprintf(f, "f|%s|File number %d of the topic\n", name, i);
    const std::string path = g_stem + ".dir\\" + name;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) || data.nFileSizeLow != MadeSize(i)) {
      FILE* one = std::fopen(path.c_str(), "wb");
      BenchCheck(one && std::fwrite("data", 1, size_t(MadeSize(i)), one) == size_t(MadeSize(i)) &&
                     std::fclose(one) == 0,
                 "cannot write %s", path.c_str());
    }
  }
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const double setUpStart = Now();
  const bool given = argc > 1;
  g_dir = given ? std::string(argv[1]) : BenchTempPrefix() + "file_list_bench";
  if (g_dir.back() != '\\' && g_dir.back() != '/') g_dir += '\\';
  CreateDirectoryA(g_dir.c_str(), nullptr);
  MakeFiles();
  if (BenchFailures()) return BenchExitCode();
  WNDCLASSA frameClass = {};
  frameClass.lpfnWndProc = FrameProc;
  frameClass.hInstance = GetModuleHandleA(nullptr);
  frameClass.lpszClassName = "BenchFrame";
  RegisterClassA(&frameClass);
  WNDCLASSA plainClass = frameClass;
  plainClass.lpfnWndProc = PlainProc;
  plainClass.lpszClassName = "BenchPlain";
  RegisterClassA(&plainClass);
  AddListWindowClass(g_windowClassProcs);
  AddListWindowFileListHooks(g_fileListHooks);
  WNDCLASSA listClass = frameClass;
  listClass.lpfnWndProc = g_windowClassProcs.libraryList;
  listClass.lpszClassName = "Old Thistle";
  RegisterClassA(&listClass);
  HWND frame = CreateWindowA("BenchFrame", "bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
  CLIENTCREATESTRUCT client = {nullptr, 1};
  g_shell.frame = frame;
  g_shell.mdiClient = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800, 600,
                                    frame, nullptr, GetModuleHandleA(nullptr), &client);
  g_plainParent = CreateWindowA("BenchPlain", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ShowWindow(frame, SW_SHOW);
  const double setUp = Now() - setUpStart, measureStart = Now();

  const double window = Best(3, OpenWindow), plain = Best(3, PlainOffsets);
  std::printf("list window over %d lines: %.1f ms; fread + memchr offsets into an owner-drawn list: %.1f ms; "
              "ratio %.2f (goal 3)\n",
              kListLines, window * 1e3, plain * 1e3, window / plain);
  const double rows = Best(3, FileWindowRows), walk = Best(3, PlainDirWalk);
  std::printf("file window rows over %d .mod lines and files: %.1f ms; one directory walk and a sprintf a line: "
              "%.1f ms; ratio %.2f (goal 3)\n",
              kModLines, rows * 1e3, walk * 1e3, rows / walk);
  const double measured = Now() - measureStart;
  // The windows let go of the files first.
  DestroyWindow(frame);
  DestroyWindow(g_plainParent);
  const double cleanUpStart = Now();
  // A directory handed over is its maker's to remove.
  if (given) {
    DeleteFileA(g_list.c_str());
    DeleteFileA((g_stem + ".mod").c_str());
  } else {
    RemoveDirectoryTree(g_dir);
  }
  std::printf("set-up %.1f s, the measured rounds %.1f s, clean-up %.1f s\n", setUp, measured, Now() - cleanUpStart);
  return BenchExitCode();
}
