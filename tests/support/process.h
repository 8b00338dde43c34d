// Runs another of our programs (the import program, a stand-in) to its end.
// Windows only.
#pragma once
#include <windows.h>

#include <string>

#include "tests/support/time_scale.h"

namespace testproc {

// How a run ended: the program's exit code, or why it never started.
struct Exit {
  bool started = false;
  unsigned long code = 0;  // when started
  std::string error;       // when not: the system's reason
};

// CreateProcessA as every test starts another program: Wine now and then
// refuses a start on a busy machine, so a refused one is tried once more after
// a pause. Empty when it started (*process then holds it), else the system's
// reason with the command line. startup: how its window shows (null: as usual).
std::string Launch(const char* exe, const std::string& commandLine, DWORD flags, const char* dir,
                   PROCESS_INFORMATION* process, const STARTUPINFOA* startup = nullptr);

// Starts exe with the whole command line (argument 0 included) in dir (null:
// the test's own current directory, which the child then shares), and waits
// for its end.
Exit Run(const char* exe, const std::string& commandLine, const char* dir = nullptr);

// As Run; the exit code, or -1 when the program could not be started.
long RunAndWait(const char* exe, const std::string& commandLine, const char* dir = nullptr);

// Starts pl32.exe from dir (ending with a separator) with the words that
// follow its name ("demo secret /NOBMP"), and waits up to a minute (scaled:
// tests/support/time_scale.h) for the
// frame "Pelmora:<first word>" to show. Null when the program could not start
// or ended first; *process holds the program once it started, for the test to
// end at teardown (EndProgram).
HWND StartProgramFrame(const std::string& dir, const std::string& words, PROCESS_INFORMATION* process);
// As StartProgramFrame, the program put in the job (when not null) before it
// runs, so that what it starts is in the job too.
HWND StartProgramFrameInJob(const std::string& dir, const std::string& words, PROCESS_INFORMATION* process, HANDLE job);
// Ends a program still running by force and waits for its end, so that its
// files can be removed; then closes the handles. Nothing when none started.
void EndProgram(PROCESS_INFORMATION* process);

// Every program run shares the trace debug.txt at the root of its drive;
// past 5 MB the program asks at start-up whether to erase it, and a test that
// does not answer waits. Erased here once it passed a megabyte, so it never
// grows that far and a test still finds what its own run wrote.
void KeepDebugReportSmall(const std::string& dirOnDrive);

// pl32.exe run from outside as a user runs it, for the tests that drive the
// whole program: started from its directory, its frame and windows found,
// closed as the user closes it, and ended by force when the test stopped
// first (the object does so when it goes, before the test's directories,
// together with what the program started: engines, the import program, tools).
class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // As StartProgramFrame; the frame, or null.
  HWND Start(const std::string& dir, const std::string& words);
  bool Running() const;
  // Polls done while the program runs; false when it never held within
  // timeoutMs or the program ended first.
  template <typename Condition>
  bool WaitFor(Condition done, DWORD timeoutMs = 20000) const {
    const DWORD start = GetTickCount();
    for (;;) {
      if (done()) return true;
      if (!Running() || GetTickCount() - start >= testtime::Scaled(timeoutMs)) return false;
      Sleep(100);
    }
  }
  // The program's first visible top-level window of the class whose title
  // contains titlePart (either may be null), or 0.
  HWND Find(const char* className, const char* titlePart = nullptr) const;
  // The frame's MDI child of the class, or 0; the active one.
  HWND Child(const char* className) const;
  HWND ActiveChild() const;
  // Waits until the program took every message posted to it so far and asks
  // for the next one (in its frame's loop, or in a loop a command runs):
  // what a user's next step may count on.
  void Idle() const;
  // Closes the frame as the user does; true when the program ended within
  // timeoutMs.
  bool Close(DWORD timeoutMs = 30000);
  // Ends the program by force when it still runs and waits for its end.
  void Stop() { EndProgram(&process_); }

  HWND frame() const { return frame_; }
  HWND client() const { return client_; }
  DWORD id() const { return process_.dwProcessId; }
  DWORD threadId() const { return process_.dwThreadId; }
  HANDLE handle() const { return process_.hProcess; }

 private:
  PROCESS_INFORMATION process_ = {};
  HANDLE job_ = nullptr;
  HWND frame_ = nullptr;
  HWND client_ = nullptr;
};

}  // namespace testproc
