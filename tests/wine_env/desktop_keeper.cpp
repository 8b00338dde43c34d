// Holds the Wine desktop open for a whole test session. Wine starts the
// desktop's process from whichever process first needs the desktop, handing
// it that process's standard error; started from a test, it kept the test's
// output pipe open for as long as other tests kept the desktop in use, and
// the test ran into its time limit long after it had passed. Started first,
// with no pipes, by scripts/wine-env.sh, this program makes the desktop then
// and keeps it until the server ends.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, "PelmoraDesktopKeeper");
  if (!stop || GetLastError() == ERROR_ALREADY_EXISTS) return 0;  // one is enough
  GetDesktopWindow();
  WaitForSingleObject(stop, INFINITE);
  return 0;
}
