#include "standin_host.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/process.h"

bool StandInHost::Start(const std::string& script) {
  std::string scriptFile = dir.File("host.script");
  FILE* f = fopen(scriptFile.c_str(), "wb");
  if (!f) return false;
  fputs(script.c_str(), f);
  fclose(f);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string exe = self;
  exe = exe.substr(0, exe.find_last_of("\\/") + 1) + "..\\..\\standins\\qvxhost\\qvxhost.exe";
  std::string command =
      "\"" + exe + "\" \"" + scriptFile + "\" \"" + dir.File("host.port") + "\" \"" + dir.File("host.log") + "\"";
  PROCESS_INFORMATION info = {};
  if (!testproc::Launch(exe.c_str(), command, 0, nullptr, &info).empty()) return false;
  CloseHandle(info.hThread);
  process = info.hProcess;
  for (int i = 0; i < 400 && !tcpPort; ++i) {
    tcpPort = atoi(ReadWholeFile(dir.File("host.port")).c_str());
    if (!tcpPort) Sleep(50);
  }
  return tcpPort != 0;
}

bool StandInHost::Heard(const std::string& entry) {
  for (int i = 0; i < 100; ++i) {
    std::string log = "\n" + Log();
    if (log.find("\n" + entry + "\n") != std::string::npos) return true;
    Sleep(50);
  }
  return false;
}

std::string StandInHost::Log() { return ReadWholeFile(dir.File("host.log")); }

StandInHost::~StandInHost() {
  if (process) {
    if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
    CloseHandle(process);
  }
}
