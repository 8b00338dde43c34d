// The linkwatch library: whether a 16-bit winsock program uses the
// connection, as LINKWATCH_16BIT ("1") says.
#include <windows.h>

extern "C" __declspec(dllexport) BOOL WINAPI SIOWinsock16InUse() {
  char value[8] = {};
  GetEnvironmentVariableA("LINKWATCH_16BIT", value, sizeof value);
  return value[0] == '1';
}
