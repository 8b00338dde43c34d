// Opening Options on 16,000 folders (the Read Order page lists them all),
// from the command to the dialog shown, against filling a plain list box
// with the same lines, in the same run; prints both and the ratio (the goal:
// within 2x). Fails when the page lists other lines than the plain list.
// Beside them its floor: the same dialog opened on no folders, as the first
// dialog of a fresh process as the timed one is, plus the plain fill; the
// dialog's own pages and controls cost that much whatever the folders.
// Usage: options_open_bench [data directory]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "app/shell_state.h"
#include "bench/bench_clock.h"
#include "core/appstate.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "resources/options_ids.h"
#include "shell/options.h"
#include "shell/options_model.h"
#include "shell/tab_ctrl.h"

namespace {

constexpr int kFolders = 16000;
constexpr UINT kShown = WM_APP + 7;

DLGPROC s_realProc = nullptr;
double s_start = 0, s_shown = 0;
LRESULT s_listed = 0;

// Runs the dialog's own procedure; the first message after the dialog is
// shown takes the time and the page's line count, then cancels.
INT_PTR CALLBACK TimedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kShown) {
    s_shown = Now();
    if (BenchPlant()) SendDlgItemMessageA(dialog, IDC_OPT_CANDIDATES, LB_DELETESTRING, 0, 0);  // a folder not listed
    s_listed = SendDlgItemMessageA(dialog, IDC_OPT_CANDIDATES, LB_GETCOUNT, 0, 0);
    return s_realProc(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  const INT_PTR result = s_realProc(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) PostMessageA(dialog, kShown, 0, 0);
  return result;
}

INT_PTR TimedDialogBox(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param) {
  s_realProc = proc;
  return DialogBoxParamA(module, name, owner, TimedProc, param);
}

std::vector<std::string> MakeFolders() {
  std::vector<OrderFolder> folders;
  for (int i = 0; i < kFolders; ++i) {
    ConfRec rec = {};
    std::snprintf(rec.name, sizeof rec.name, "%s:group%03d/topic%05d", i % 3 ? "quorl" : "net", i / 40, i);
    Conferences.Append(&rec);
    folders.push_back({rec.name, rec.flags});
  }
  return ReadOrderCandidates(folders);
}

}  // namespace

// Opens the dialog on no folders in this fresh process and writes its time
// in milliseconds to `result`.
int EmptyDialogRun(const char* dataDir, const char* result) {
  lstrcpynA(g_app.dataDir, dataDir, sizeof g_app.dataDir);
  if (!TabCtrlModule(g_app.instance)) return 1;
  g_ui.dialogBox = TimedDialogBox;
  s_start = Now();
  DoOptions(2);
  FILE* out = std::fopen(result, "wb");
  if (!out) return 1;
  std::fprintf(out, "%.6f %ld\n", (s_shown - s_start) * 1000.0, static_cast<long>(s_listed));
  return std::fclose(out) == 0 && s_shown != 0 ? 0 : 1;
}

// The empty dialog's time in a fresh copy of this program, in milliseconds;
// negative when it did not run.
double EmptyDialogInFreshProcess(const std::string& dataDir) {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string result = dataDir + "empty.txt";
  // The directory's last backslash doubled: before a quote it would escape it.
  std::string command = "\"" + std::string(self) + "\" --empty \"" + dataDir + "\\\" \"" + result + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  double ms = -1;
  long listed = -1;
  if (FILE* in = std::fopen(result.c_str(), "rb")) {
    if (std::fscanf(in, "%lf %ld", &ms, &listed) != 2) ms = -1;
    std::fclose(in);
  }
  DeleteFileA(result.c_str());
  return code == 0 ? ms : -1;
}

int main(int argc, char** argv) {
  g_app.instance = GetModuleHandleA(nullptr);
  if (argc == 4 && std::strcmp(argv[1], "--empty") == 0) return EmptyDialogRun(argv[2], argv[3]);
  // A data directory of its own: the page looks into it, and the directory
  // the bench was started from says nothing of the program.
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string dataDir = argc > 1 ? argv[1] : std::string(temp) + "options_open_bench_" + std::to_string(GetCurrentProcessId());
  if (dataDir.back() != '\\') dataDir += '\\';
  CreateDirectoryA(dataDir.c_str(), nullptr);
  lstrcpynA(g_app.dataDir, dataDir.c_str(), sizeof g_app.dataDir);
  if (!TabCtrlModule(g_app.instance)) {
    std::printf("the tab control class did not register\n");
    return 1;
  }
  const std::vector<std::string> lines = MakeFolders();
  g_ui.dialogBox = TimedDialogBox;

  s_start = Now();
  DoOptions(2);
  const double options = s_shown - s_start;

  HWND plain = CreateWindowExA(0, "LISTBOX", "", WS_POPUP | LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | WS_HSCROLL, 0,
                               0, 300, 400, nullptr, nullptr, g_app.instance, nullptr);
  const double start = Now();
  for (const std::string& line : lines) SendMessageA(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  const double fill = Now() - start;
  const LRESULT plainCount = SendMessageA(plain, LB_GETCOUNT, 0, 0);
  DestroyWindow(plain);
  // The best of three fresh processes: one start under Wine varies much.
  double empty = -1;
  for (int round = 0; round < 3; ++round) {
    const double ms = EmptyDialogInFreshProcess(dataDir);
    if (ms >= 0 && (empty < 0 || ms < empty)) empty = ms;
  }
  if (argc <= 1) RemoveDirectoryA(dataDir.c_str());  // its own directory, not one it was given

  std::printf("folders %d, lines %zu\n", kFolders, lines.size());
  std::printf("Options opened and shown: %.1f ms (%ld lines listed)\n", options * 1000.0, static_cast<long>(s_listed));
  std::printf("plain list box filled:    %.1f ms (%ld lines)\n", fill * 1000.0, static_cast<long>(plainCount));
  std::printf("ratio: %.2f (goal: within 2x)\n", fill > 0 ? options / fill : 0.0);
  const double least = empty / 1000.0 + fill, added = options - empty / 1000.0;
  std::printf("floor: the dialog on no folders in a fresh process %.1f ms (best of 3) and the plain fill, %.1f ms: "
              "%.2f times the plain fill; Options is %.2f times its floor, its folders add %.1f ms, %.2f times the "
              "plain fill\n",
              empty, least * 1000.0, fill > 0 ? least / fill : 0.0, least > 0 ? options / least : 0.0, added * 1000.0,
              fill > 0 ? added / fill : 0.0);
  BenchCheck(empty >= 0, "the dialog on no folders did not open in a fresh process");
  BenchCheck(s_shown != 0 && s_listed == plainCount && plainCount == static_cast<LRESULT>(lines.size()),
             "the page and the plain list do not hold the same lines");
  return BenchExitCode();
}
