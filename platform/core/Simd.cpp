/*
 * Settles the process's vector level once: active() caches the result of choose(), which follows
 * ZELIO_SIMD or else tries the CPU's sets from the widest down to the build's baseline.
 */
#include "core/Simd.h"

#include <cstdlib>
#include <cstring>

namespace zelio::simd {

namespace {

bool cpuRuns(Level level) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // callers may run before the constructors that would do it
  if (level == Level::Avx2) return __builtin_cpu_supports("avx2");
  if (level == Level::Avx512) {
    // Both are required because the AVX-512 kernels are compiled for F and BW together.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }
#endif
  (void)level;
  return false;
}

Level widest() {
  if (cpuRuns(Level::Avx512)) return Level::Avx512;
  if (cpuRuns(Level::Avx2)) return Level::Avx2;
  return baseline();
}

Level choose() {
  const char* forced = std::getenv("ZELIO_SIMD");
  if (forced && std::strcmp(forced, "baseline") == 0) return baseline();
  // Any other value, even "avx2", falls through to the widest level.
  if (forced && std::strcmp(forced, "scalar") == 0) return Level::Scalar;
  return widest();
}

}  // namespace

Level baseline() {
#if defined(__SSE2__)
  return Level::Sse2;
#elif defined(__ARM_NEON)
  return Level::Neon;
#else
  return Level::Scalar;
#endif
}

Level active() {
  // Changing the environment after the first call has no effect.
  static const Level level = choose();
  return level;
}

bool supported(Level level) {
  switch (level) {
    case Level::Scalar:
      return true;
    case Level::Sse2:
      // SSE2 and NEON are settled at compile time, so the build answers here, not a CPU probe.
      return baseline() == Level::Sse2;
    case Level::Avx2:
    case Level::Avx512:
      return cpuRuns(level);
    case Level::Neon:
      return baseline() == Level::Neon;
  }
  return false;
}

const char* name(Level level) {
  switch (level) {
    case Level::Scalar:
      return "scalar";
    case Level::Sse2:
      return "sse2";
    case Level::Avx2:
      return "avx2";
    case Level::Neon:
      return "neon";
    case Level::Avx512:
      return "avx512";
  }
  return "?";
}

}  // namespace zelio::simd
