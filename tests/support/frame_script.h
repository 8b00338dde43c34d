// Runs the whole program in the test's process on its own message loop while
// a script on a fiber of its own posts menu commands, toolbar clicks and keys
// between the loop's turns, so every input goes through GetMessage, the
// accelerator tables and the frame as a user's would. A modal dialog the
// program opens runs its own loop, and the script goes on inside it.
// Windows only; link frame_script (which brings the program's libraries).
#pragma once
#include <windows.h>

#include <string>

#include "tests/support/time_scale.h"

namespace framescript {

// Runs the program with the command line until the script has run and
// closed the frame; false when the program ended before the script did.
bool RunScripted(const char* commandLine, void (*script)());

// Lets the program's loop (or an open dialog's) run until the next tick.
void Turn();
void Turns(int n);

template <typename Condition>
bool TurnUntil(Condition done, DWORD timeoutMs = 10000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start >= testtime::Scaled(timeoutMs)) return false;
    Turn();
  }
  return true;
}

// Answers No to a question the program asked at start-up, before a script
// put in its recorder (such as the shared debug report grown large), so that
// posted keys reach the program's own loop and the question is not taken
// for a dialog the script drives.
void AnswerStartupBox();

// The directory of the running test program, ending with a separator.
std::string TestProgramDirectory();

// The message view's first 40 lines as the user reads them, one a line.
std::string ViewText();

// Where a text first stands in the message view, as the control numbers its
// lines and columns; -1 for both when the view does not hold it.
struct ViewPlace {
  long line = -1;
  int column = -1;
};
ViewPlace FindInView(const char* text);

// A fresh data directory beside the test program (as the demo lies beside the
// program it runs), filled by mkdemo, and fenwold.ini beside the test program
// pointing at it, since the program reads its data directory from there: each
// such test program has a directory of its own. *data gets the directory with
// a trailing separator; an empty result is success, else the failed step.
std::string MakeDemoBesideProgram(const char* mkdemoExe, const char* import32Exe, std::string* data);

}  // namespace framescript
