#include "core/Simd.h"

#include <cstdlib>
#include <cstring>

namespace zelio::simd {

namespace {

Level widest() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // callers may run before the constructors that would do it
  if (__builtin_cpu_supports("avx2")) return Level::Avx2;
#endif
  return baseline();
}

Level choose() {
  const char* forced = std::getenv("ZELIO_SIMD");
  if (forced && std::strcmp(forced, "baseline") == 0) return baseline();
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
  static const Level level = choose();
  return level;
}

bool supported(Level level) {
  switch (level) {
    case Level::Scalar:
      return true;
    case Level::Sse2:
      return baseline() == Level::Sse2;
    case Level::Avx2:
      return widest() == Level::Avx2;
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
  }
  return "?";
}

}  // namespace zelio::simd
