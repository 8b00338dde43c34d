#include "standin_host.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/process.h"
#include "tests/support/time_scale.h"

bool StandInHost::Start(const std::string& script) {
  std::string scriptFile = dir.File("host.script");
  FILE* f = fopen(scriptFile.c_str(), "wb");
  if (!f) return false;
  fputs(script.c_str(), f);
  fclose(f);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string exe = self;
  // The host executable is found two folders above this test program's own folder.
  exe = exe.substr(0, exe.find_last_of("\\/") + 1) + "..\\..\\standins\\qvxhost\\qvxhost.exe";
  std::string command =
      "\"" + exe + "\" \"" + scriptFile + "\" \"" + dir.File("host.port") + "\" \"" + dir.File("host.log") + "\"";
  PROCESS_INFORMATION info = {};
  if (!testproc::Launch(exe.c_str(), command, 0, nullptr, &info).empty()) return false;
  CloseHandle(info.hThread);
  process = info.hProcess;
  // A busy machine can take long to start a process: the wait lasts while the
  // host runs, up to the minute it waits for a connection itself.
  const DWORD start = GetTickCount();
  // atoi gives 0 while the port file is missing or still empty, so polling goes on. An early exit
  // of the host, or a scaled minute without a port, ends the wait with false.
  while (!(tcpPort = atoi(ReadWholeFile(dir.File("host.port")).c_str()))) {
    if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0) return false;
    if (GetTickCount() - start >= testtime::Scaled(60000)) return false;
  }
  return true;
}

bool StandInHost::Heard(const std::string& entry) {
  const DWORD start = GetTickCount();
  for (;;) {
    std::string log = "\n" + Log();
    // Putting a newline before the log lets an entry on the first line match. Requiring a newline
    // after it means a line the host is still writing, or a longer line, does not count.
    if (log.find("\n" + entry + "\n") != std::string::npos) return true;
    if (GetTickCount() - start >= testtime::Scaled(10000)) return false;
    Sleep(50);
  }
}

std::string StandInHost::Log() { return ReadWholeFile(dir.File("host.log")); }

StandInHost::~StandInHost() {
  if (process) {
    if (WaitForSingleObject(process, testtime::Scaled(5000)) != WAIT_OBJECT_0) TerminateProcess(process, 1);
    CloseHandle(process);
  }
}
