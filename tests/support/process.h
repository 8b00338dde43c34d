// Runs another of our programs (the import program, a stand-in) to its end.
// Windows only.
#pragma once
#include <windows.h>

#include <string>

namespace testproc {

// How a run ended: the program's exit code, or why it never started.
struct Exit {
  bool started = false;
  unsigned long code = 0;  // when started
  std::string error;       // when not: the system's reason
};

// Starts exe with the whole command line (argument 0 included) in dir (null:
// the test's own current directory, which the child then shares), and waits
// for its end.
Exit Run(const char* exe, const std::string& commandLine, const char* dir = nullptr);

// As Run; the exit code, or -1 when the program could not be started.
long RunAndWait(const char* exe, const std::string& commandLine, const char* dir = nullptr);

// Starts pl32.exe from dir (ending with a separator) with the words that
// follow its name ("demo secret /NOBMP"), and waits up to a minute for the
// frame "Pelmora:<first word>" to show. Null when the program could not start
// or ended first; *process holds the program once it started, for the test to
// end at teardown.
HWND StartProgramFrame(const std::string& dir, const std::string& words, PROCESS_INFORMATION* process);

}  // namespace testproc
