#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/child_process.h"
#include "app/browser_ops.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/resstr.h"
#include "core/rights.h"

namespace {
// WinExec waits until the new program waits for input, up to half a minute
// for one that never does; a program started and forgotten is not waited for.
unsigned StartAndForget(const char* commandLine, unsigned show) {
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESHOWWINDOW;
  start.wShowWindow = static_cast<WORD>(show);
  std::vector<char> line(commandLine, commandLine + std::strlen(commandLine) + 1);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &start,
                      &process)) {
    // WinExec's codes, which the callers report.
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND: return 2;
      case ERROR_PATH_NOT_FOUND: return 3;
      case ERROR_BAD_EXE_FORMAT: return 11;
      default: return 0;
    }
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 33;
}
}  // namespace

const ChildProcessHooks kDefaultChildProcessHooks = {StartAndForget};
// A seam for the whole process, replaced by tests.
ChildProcessHooks g_childProcessHooks = kDefaultChildProcessHooks;

namespace {
// The last start's error, for the caller to report; one start at a time.
DWORD g_lastStartError = 0;
}

DWORD LastStartError() { return g_lastStartError; }

int RunAndWaitWithHandles(const char* commandLine, int showState, HANDLE input, HANDLE output, HANDLE error) {
  char directory[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof directory, directory);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESHOWWINDOW;
  start.wShowWindow = static_cast<WORD>(showState);
  if (showState == SW_HIDE || showState == SW_SHOWMINNOACTIVE) {
    start.dwFlags |= STARTF_USEPOSITION;
    start.dwX = start.dwY = 4000;
  }
  const bool handles = input || output || error;
  if (handles) {
    start.dwFlags |= STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = output;
    start.hStdError = error;
  }
  std::vector<char> line(commandLine, commandLine + std::strlen(commandLine) + 1);
  PROCESS_INFORMATION process = {};
  BOOL created = CreateProcessA(nullptr, line.data(), nullptr, nullptr, handles ? TRUE : FALSE,
                                NORMAL_PRIORITY_CLASS, nullptr, directory, &start, &process);
  if (!created) {
    g_lastStartError = GetLastError();
    return 0;
  }
  // The child's end wakes the wait as a message does: waiting on messages
  // alone, a child that ends while none comes (start-up has no timer yet)
  // would hold the program until the user moved the mouse.
  bool waiting = true;
  while (waiting) {
    const DWORD woken = MsgWaitForMultipleObjectsEx(1, &process.hProcess, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken != WAIT_OBJECT_0 + 1) break;  // the child ended, or the wait failed
    MSG msg;
    while (waiting && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The main loop must end too: it sees the quit through the flag.
        g_app.quitSeen = true;
        PostQuitMessage(static_cast<int>(msg.wParam));
        waiting = false;
        break;
      }
      // The wait keeps up the main loop's pre-translation, as the file layer's do.
      if (!g_fileIoHooks.preTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      MSG peek;
      if (!g_app.fatalError && g_browserOps.threadListRefillPending() &&
          !PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE))
        g_browserOps.fillThreadList();
      waiting = WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
    }
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}

int RunAndWaitToFile(const char* commandLine, int showState, const char* outputFile) {
  HANDLE output = nullptr;
  if (outputFile) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    output = CreateFileA(outputFile, GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) output = nullptr;
  }
  // With an output file the child's other handles are none, as before.
  int result = outputFile ? RunAndWaitWithHandles(commandLine, showState, nullptr, nullptr, output)
                          : RunAndWaitWithHandles(commandLine, showState, nullptr, nullptr, nullptr);
  if (output) CloseHandle(output);
  return result;
}

int RunAndWait(const char* commandLine, int showState) { return RunAndWaitToFile(commandLine, showState, nullptr); }

void SchedulerCommandLine(char* out, unsigned size) {
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  char* slash = std::strrchr(program, '\\');
  if (slash)
    slash[1] = 0;
  else
    program[0] = 0;
  // Quoted: a blank in either path must not start another program.
  std::snprintf(out, size, "\"%splschd%s.exe\" \"/INI=%s%s\" /ADMINMODE=%d", program, "32", g_app.dataDir,
                "fenwold.ini", g_userRights.administratorMode ? 1 : 0);
}

void StartScheduler() {
  char line[1024];
  SchedulerCommandLine(line, sizeof line);
  unsigned result = g_childProcessHooks.winExec(line, SW_SHOWNORMAL);
  if (result < 32 && result != 16) msgwarn("Error trying to start the Scheduler.");
}
