/*
 * Reads microseconds from the installed source if there is one, else from the system wall clock,
 * which can jump when it is set.
 */
#include "party/Time.h"

#include <sys/time.h>

#include <atomic>

namespace zelio {

namespace {
std::atomic<Time::Source> gSource{nullptr};
}

uint64_t Time::getMicrosecond() {
  if (Source source = gSource.load(std::memory_order_relaxed)) return source();
  timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<uint64_t>(now.tv_sec) * 1000000ULL + static_cast<uint64_t>(now.tv_usec);
}

void Time::setSource(Source source) { gSource.store(source); }

}  // namespace zelio
