// Whether the processor has the 16-byte vectors the readers' fast paths use.
// Portable: where the compiler cannot target them, there are none to ask for.
#pragma once

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define PELMORA_X86_VECTORS 1
#if defined(__SSE2__)
// Every line read asks: a build for vectors answers without a guard.
constexpr bool HaveSse2() { return true; }
#else
// Asked on first use, so a reader used while other modules start works too.
inline bool HaveSse2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
  }();
  return has;
}
#endif
#else
constexpr bool HaveSse2() { return false; }
#endif
