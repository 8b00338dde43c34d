#include "standins/shared/standin_log.h"

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>

namespace {
// Made when the library loads, before any thread of the client can log.
struct LogLock {
  CRITICAL_SECTION section;
  LogLock() { InitializeCriticalSection(&section); }
  ~LogLock() { DeleteCriticalSection(&section); }
} g_logLock;
}  // namespace

std::string StandinEnv(const char* name) {
  char value[1024];
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length && length < sizeof value ? std::string(value, length) : std::string();
}

void StandinLog(const char* logVariable, const char* format, ...) {
  std::string path = StandinEnv(logVariable);
  if (path.empty()) return;
  char line[600];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  EnterCriticalSection(&g_logLock.section);
  if (FILE* file = fopen(path.c_str(), "ab")) {
    fprintf(file, "%s\n", line);
    fclose(file);
  }
  LeaveCriticalSection(&g_logLock.section);
}
