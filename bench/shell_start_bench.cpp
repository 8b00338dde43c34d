// What a user feels first: from process start until the frame has painted
// with the user logged in and the folder list loaded ("pl32.exe demo secret
// /NOBMP" on the demo data directory; the frame takes its "Pelmora:demo"
// title after its first paint), against a bare program that registers a
// class, creates a window and paints it once, started the same way in the
// same run. The best of five rounds counts. Each round closes the window the
// moment it appears, as a user may; a program that does not end then is a
// failure of the run.
// Usage: shell_start_bench <demo program directory> <bare_window.exe>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_check.h"

namespace {

using Clock = std::chrono::steady_clock;

// A box closes a little after its answer: it is not answered twice.
HWND g_answered = nullptr;

// Answers No to the program's question about a large report file.
BOOL CALLBACK AnswerLargeReportNo(HWND box, LPARAM) {
  char kind[16] = "", text[256] = "";
  GetClassNameA(box, kind, sizeof kind);
  if (std::strcmp(kind, "#32770") != 0 || box == g_answered) return TRUE;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    GetWindowTextA(child, text, sizeof text);
    if (std::strstr(text, "report file is getting quite large")) {
      std::fprintf(stderr, "shell_start_bench: answered No to \"%s\"\n", text);
      PostMessageA(box, WM_COMMAND, IDNO, 0);
      g_answered = box;
      break;
    }
  }
  return TRUE;
}

// Seconds from the start until the window appears, or a negative value;
// *closed tells whether the program ended when asked to close.
double TimeToWindow(const std::string& command, const std::string& directory, const char* className,
                    const char* title, bool* closed) {
  *closed = false;
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  Clock::time_point begin = Clock::now();
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &start, &process))
    return -1;
  double seconds = -1;
  HWND window = nullptr;
  while (std::chrono::duration<double>(Clock::now() - begin).count() < 60) {
    window = FindWindowA(className, title);
    if (window) {
      seconds = std::chrono::duration<double>(Clock::now() - begin).count();
      break;
    }
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_TIMEOUT) break;
    Sleep(1);
  }
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  // A close may rightly ask whether a report file that has grown large
  // (debug.txt at the drive's root is shared by every run on the machine)
  // should go: the question is answered No, as it is not the program's fault.
  Clock::time_point asked = Clock::now();
  g_answered = nullptr;
  *closed = false;
  while (std::chrono::duration<double>(Clock::now() - asked).count() < 20) {
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
      *closed = true;
      break;
    }
    EnumThreadWindows(process.dwThreadId, AnswerLargeReportNo, 0);
  }
  if (!*closed) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: shell_start_bench <demo program directory> <bare_window.exe>\n");
    return 2;
  }
  std::string programDir = argv[1];
  if (programDir.back() != '\\') programDir += '\\';
  std::string program = "\"" + programDir + "pl32.exe\" demo secret /NOBMP";
  std::string bare = std::string("\"") + argv[2] + "\"";
  double bestProgram = 1e9, bestBare = 1e9;
  for (int round = 0; round < 5; ++round) {
    bool bareClosed = false, programClosed = false;
    double b = TimeToWindow(bare, "", "PelmoraBare", "painted", &bareClosed);
    double p = TimeToWindow(program, programDir, "PL", "Pelmora:demo", &programClosed);
    if (BenchPlant()) programClosed = false;  // a program that stayed when closed
    if (!BenchCheck(b >= 0 && p >= 0, "%s did not come up", b < 0 ? "the bare program" : "pl32.exe") ||
        !BenchCheck(bareClosed && programClosed, "%s did not end when closed at its first paint",
                    bareClosed ? "pl32.exe" : "the bare program"))
      return BenchExitCode();
    if (b < bestBare) bestBare = b;
    if (p < bestProgram) bestProgram = p;
  }
  std::printf("bare program, start to first paint: %.1f ms\n", bestBare * 1000);
  std::printf("pl32.exe demo secret /NOBMP, start to logged-in frame: %.1f ms\n", bestProgram * 1000);
  std::printf("ratio: %.2f (goal: within 3)\n", bestProgram / bestBare);
  return BenchExitCode();
}
