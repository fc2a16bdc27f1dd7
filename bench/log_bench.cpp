// Cost of one log line through the filter and formatter, written to a sink that
// discards it so the speed of standard error is not measured.
#include <android/log.h>
#include <benchmark/benchmark.h>

#include <string>

#include "party/Log.h"

namespace zelio {
namespace {

void discard(int, const char*, const char*) {}

class DiscardingSink {
 public:
  DiscardingSink() { android_log_set_sink(discard); }
  ~DiscardingSink() { android_log_set_sink(nullptr); }
};

void BM_LogLine(benchmark::State& state) {
  DiscardingSink sink;
  int64_t lines = 0;
  for (auto _ : state) {
    ZLOGI("play %s track %d at %d ms", "/mnt/firstsd/Music/a.flac", 7, 123456);
    ++lines;
  }
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LogLine);

// A line far over the buffer, cut to fit.
void BM_LogOverlongLine(benchmark::State& state) {
  DiscardingSink sink;
  const std::string text(4000, 'x');
  for (auto _ : state) ZLOGI("%s", text.c_str());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogOverlongLine);

// A tagged info line that the filter drops.
void BM_LogFilteredOut(benchmark::State& state) {
  DiscardingSink sink;
  for (auto _ : state) log(LOG_INFO, "scanner", __FILE__, __FUNCTION__, __LINE__, "dropped %d", 1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogFilteredOut);

}  // namespace
}  // namespace zelio
