// Runs another of our programs (the import program, a stand-in) to its end.
// Windows only.
#pragma once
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

}  // namespace testproc
