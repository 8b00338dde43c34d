// A benchmark's checks of its own work: a figure counts only when the work
// was really done. Each failure is printed and counted; main returns
// BenchExitCode() so a run whose results did not check exits non-zero.
#pragma once
#include <cstdarg>
#include <cstdio>

inline int& BenchFailures() {
  static int failures = 0;
  return failures;
}

// True when `ok`; else prints "CHECK FAILED: " and the message, and counts it.
inline bool BenchCheck(bool ok, const char* format, ...) {
  if (ok) return true;
  ++BenchFailures();
  std::printf("CHECK FAILED: ");
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
  return false;
}

inline int BenchExitCode() {
  if (BenchFailures() == 0) return 0;
  std::printf("%d check(s) failed: the figures above do not count\n", BenchFailures());
  return 1;
}
