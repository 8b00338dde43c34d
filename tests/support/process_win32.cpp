#include "tests/support/process.h"

#include <windows.h>

#include "tests/support/window_fixture.h"

namespace testproc {

Exit Run(const char* exe, const std::string& commandLine, const char* dir) {
  Exit exit;
  std::string line = commandLine;  // CreateProcess may write into it
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(exe, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir, &si, &pi)) {
    const DWORD error = GetLastError();
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    exit.error = std::string(exe) + " in " + (dir ? dir : "the current directory") + ": error " +
                 std::to_string(error) + " " + text;
    return exit;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  exit.started = true;
  exit.code = code;
  return exit;
}

long RunAndWait(const char* exe, const std::string& commandLine, const char* dir) {
  const Exit exit = Run(exe, commandLine, dir);
  return exit.started ? long(exit.code) : -1;
}

HWND StartProgramFrame(const std::string& dir, const std::string& words, PROCESS_INFORMATION* process) {
  std::string line = "\"" + dir + "pl32.exe\" " + words;  // CreateProcess may write into it
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &start, process))
    return nullptr;
  const std::string title = "Pelmora:" + words.substr(0, words.find(' '));
  for (int i = 0; i < 600; ++i) {
    if (HWND frame = testwin::VisibleWindowOf(process->dwProcessId, "PL", title.c_str())) return frame;
    if (WaitForSingleObject(process->hProcess, 100) != WAIT_TIMEOUT) return nullptr;
  }
  return nullptr;
}

}  // namespace testproc
