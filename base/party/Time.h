#pragma once

#include <cstdint>

#include "party/Object.h"

namespace zelio {

// Wall clock. Millisecond times everywhere are `getMicrosecond() / 1000` truncated to
// 32 bits and compared by unsigned subtraction.
class Time : public Object {
 public:
  static uint64_t getMicrosecond();
  static uint32_t getMillisecond() { return static_cast<uint32_t>(getMicrosecond() / 1000); }

  // Replaces the clock (tests drive timers with it); null restores gettimeofday.
  typedef uint64_t (*Source)();
  static void setSource(Source source);
};

}  // namespace zelio
