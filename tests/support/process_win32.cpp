#include "tests/support/process.h"

#include <windows.h>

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

}  // namespace testproc
