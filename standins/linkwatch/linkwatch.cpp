// The linkwatch program: records that it started and the keys the toolbox
// left for it in [LinkwatchInfo] of dranet.ini, in the file LINKWATCH_LOG names.
#include <windows.h>

#include <stdio.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char log[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("LINKWATCH_LOG", log, sizeof log)) return 1;
  char process[32] = {}, count[32] = {};
  GetPrivateProfileStringA("LinkwatchInfo", "ProcessID", "", process, sizeof process, "dranet.ini");
  GetPrivateProfileStringA("LinkwatchInfo", "IdleWinsockCount", "", count, sizeof count, "dranet.ini");
  FILE* file = fopen(log, "ab");
  if (!file) return 1;
  fprintf(file, "started ProcessID=%s IdleWinsockCount=%s\n", process, count);
  fclose(file);
  return 0;
}
