#pragma once

// Measures an operation against its floor (the cheapest way to move the same bytes) in the
// same benchmark loop, one after the other, and reports the median times and their ratio
// beside the goal, so every run prints each ratio against its floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace zelio::bench {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Counters: "us" and "floor_us" (median microseconds), "ratio" (us / floor_us) and "goal"
// (the largest ratio the target allows; 0 = none, reported for comparison only).
template <typename Op, typename Floor>
void againstFloor(benchmark::State& state, Op op, Floor floor, double goal) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> opTimes, floorTimes;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    op();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    floor();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    opTimes.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    floorTimes.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  const double opMedian = median(opTimes);
  const double floorMedian = median(floorTimes);
  state.counters["us"] = opMedian;
  state.counters["floor_us"] = floorMedian;
  state.counters["ratio"] = floorMedian > 0 ? opMedian / floorMedian : 0.0;
  state.counters["goal"] = goal;
}

}  // namespace zelio::bench
