// Outside programs started and waited for while the windows stay alive, and
// the scheduler program.
#pragma once
#include <windows.h>

// 1 when the program was started and has ended (or a quit message ended the
// wait), 0 when it could not be started. With an output file, the child's
// error output goes into it and its other standard handles are none.
int RunAndWaitToFile(const char* commandLine, int showState, const char* outputFile);
int RunAndWait(const char* commandLine, int showState);
// The same with the child's three standard handles given (inheritable, or
// null for none), the caller keeping them.
int RunAndWaitWithHandles(const char* commandLine, int showState, HANDLE input, HANDLE output, HANDLE error);
// The error a failed start left (GetLastError of the start).
DWORD LastStartError();
void StartScheduler();
// The scheduler's command line; out holds at least 1024 bytes.
void SchedulerCommandLine(char* out, unsigned size);

struct ChildProcessHooks {
  // Starts a program shown so and returns at once, with WinExec's results
  // (above 31: started); tests see the scheduler's command line.
  unsigned (*winExec)(const char* commandLine, unsigned show);
};
extern ChildProcessHooks g_childProcessHooks;
extern const ChildProcessHooks kDefaultChildProcessHooks;
