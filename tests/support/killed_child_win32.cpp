/*
 * Lets a test kill a child run of its own executable in the middle of a save. The parent creates a
 * named manual-reset event and passes its name through an environment variable the child inherits.
 * It terminates the child once the child sets that event. IsKilledChild and ChildIsSaving are the
 * child's side of the same variable.
 */
#include "tests/support/killed_child.h"

#include <windows.h>

#include <string>

#include "tests/support/process.h"

namespace testkill {

namespace {
const char kEventVariable[] = "PELMORA_KILLED_CHILD_EVENT";
}

bool KillChildWhileSaving(const char* childTest) {
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) return false;
  static int serial;
  // The process id and a per-call counter keep event names distinct across test programs running
  // together and across repeated calls in one program.
  const std::string name =
      "PelmoraKilledChild" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
  HANDLE saving = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  if (!saving) return false;
  SetEnvironmentVariableA(kEventVariable, name.c_str());
  std::string command = std::string("\"") + self + "\" --gtest_filter=" + childTest;
  PROCESS_INFORMATION child = {};
  bool killed = false;
  if (testproc::Launch(self, command, 0, nullptr, &child).empty()) {
    HANDLE both[] = {saving, child.hProcess};
    // Only the event being signalled first counts; the child ending first, or 60 seconds passing,
    // leaves killed false.
    if (WaitForMultipleObjects(2, both, FALSE, 60000) == WAIT_OBJECT_0)
      killed = TerminateProcess(child.hProcess, 9) != 0;
    // The child's end is awaited in every case, so no child outlives the call.
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  SetEnvironmentVariableA(kEventVariable, nullptr);
  CloseHandle(saving);
  return killed;
}

bool IsKilledChild() { return GetEnvironmentVariableA(kEventVariable, nullptr, 0) > 0; }

void ChildIsSaving() {
  char name[128];
  DWORD length = GetEnvironmentVariableA(kEventVariable, name, sizeof name);
  if (length == 0 || length >= sizeof name) return;
  HANDLE saving = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
  if (!saving) return;
  SetEvent(saving);
  CloseHandle(saving);
}

}  // namespace testkill
