// A benchmark's checks of its own work: a figure counts only when the work
// was really done. Each failure is printed and counted; main returns
// BenchExitCode() so a run whose results did not check exits non-zero.
//
// With PELMORA_BENCH_PLANT=1 in the environment BenchPlant() is true, and a
// benchmark then spoils its own result just before it is checked (a byte of a
// decoded file, a line of a walk), so the plant test (bench/plant_test.sh) can
// show that each check fails on a wrong result. The checks themselves are
// never touched by it.
//
// A benchmark also marks its measured parts, BenchPartBegin() before and
// BenchPartEnd("label") after each, so bench/run.sh --instructions can count
// each part's instructions under callgrind. Outside valgrind (and where its
// header is missing, as on Windows) a mark costs a few instructions.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if !defined(_WIN32) && defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define PELMORA_BENCH_CALLGRIND 1
#endif
#endif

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

inline bool BenchPlant() {
  static const bool plant = [] {
    const char* value = std::getenv("PELMORA_BENCH_PLANT");
    return value && std::strcmp(value, "1") == 0;
  }();
  return plant;
}

inline int BenchExitCode() {
  if (BenchFailures() == 0) return 0;
  std::printf("%d check(s) failed: the figures above do not count\n", BenchFailures());
  return 1;
}

// The counts start again from zero: what ran before is no part's.
inline void BenchPartBegin() {
#ifdef PELMORA_BENCH_CALLGRIND
  CALLGRIND_ZERO_STATS;
#endif
}

// The instructions since BenchPartBegin() are one run of the part `label`;
// `against` names the part it is measured against, whose ratio run.sh prints
// (null for a part that is only a base or stands alone). A part run several
// times counts its fewest, as the timings keep their best.
inline void BenchPartEnd(const char* label, const char* against = nullptr) {
#ifdef PELMORA_BENCH_CALLGRIND
  char name[200];
  std::snprintf(name, sizeof name, "%s|%s", label, against ? against : "");
  CALLGRIND_DUMP_STATS_AT(name);
#else
  (void)label;
  (void)against;
#endif
}
