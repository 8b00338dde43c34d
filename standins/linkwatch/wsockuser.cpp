// A program that uses winsock: it holds WSOCK32.DLL until the event named on
// its command line is set (or a minute has passed), having first set the
// event named "<name>.ready".
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HMODULE winsock = LoadLibraryA("WSOCK32.DLL");
  if (!winsock) return 1;
  HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, argv[1]);
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (std::string(argv[1]) + ".ready").c_str());
  SetEvent(ready);
  WaitForSingleObject(quit, 60000);
  FreeLibrary(winsock);
  return 0;
}
