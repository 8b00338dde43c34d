// A web browser of our own for the link tests: appends its command line, as
// it was given, to browser.log beside itself and ends.
#include <windows.h>

#include <stdio.h>
#include <string.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char log[MAX_PATH + 16] = {};
  DWORD n = GetModuleFileNameA(nullptr, log, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  char* slash = strrchr(log, '\\');
  strcpy(slash ? slash + 1 : log, "browser.log");
  FILE* file = fopen(log, "ab");
  if (!file) return 1;
  fprintf(file, "%s\n", GetCommandLineA());
  fclose(file);
  return 0;
}
