// Runs the whole program in the test's process on its own message loop while
// a script on a fiber of its own posts menu commands, toolbar clicks and keys
// between the loop's turns, so every input goes through GetMessage, the
// accelerator tables and the frame as a user's would. A modal dialog the
// program opens runs its own loop, and the script goes on inside it.
#pragma once
#include <windows.h>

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
    if (GetTickCount() - start >= timeoutMs) return false;
    Turn();
  }
  return true;
}

}  // namespace framescript
