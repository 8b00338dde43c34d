// Seconds of CPU this thread has used (user and kernel), for benchmarks built
// on both presets. On a loaded machine it moves far less than the wall clock;
// a plain read's kernel copy counts in it as the walk's own work does.
#pragma once
#ifdef _WIN32
#include "bench/bench_clock.h"

inline double BenchThreadCpu() { return ThreadCpuNow(); }
#else
#include <time.h>

inline double BenchThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
#endif
