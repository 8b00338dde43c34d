// Starts a program and waits for it without a message loop: a test process
// has no windows whose messages would wake the program's own wait. Started
// as every test starts a program (testproc::Launch), so a start the busy
// system refuses once is tried again.
#pragma once
#include <windows.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/time_scale.h"

inline int RunChildAndWait(const char* commandLine, int) {
  PROCESS_INFORMATION pi = {};
  if (!testproc::Launch(nullptr, commandLine, 0, nullptr, &pi).empty()) return 0;
  WaitForSingleObject(pi.hProcess, testtime::Scaled(240000));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 1;
}

// Starts the program and does not wait for it.
inline int StartChild(const char* commandLine, int) {
  PROCESS_INFORMATION pi = {};
  if (!testproc::Launch(nullptr, commandLine, 0, nullptr, &pi).empty()) return 0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 1;
}
