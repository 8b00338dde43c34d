// Seconds on the performance counter, for the Windows benchmarks' timings.
#pragma once
#include <windows.h>

#include <cstdint>

inline double Now() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(frequency.QuadPart);
}

// Seconds of CPU this thread has used (user and kernel): on a loaded machine
// it moves far less than the wall clock. Wine counts it in 10 ms steps, so it
// suits runs of a second or more.
inline double ThreadCpuNow() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& f) {
    return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
}
