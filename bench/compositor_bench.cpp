// Compositing speed: one frame made of three full-screen textures (an opaque background and
// two translucent layers) against moving the same bytes with memcpy.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CompositorFloor.h"

namespace zelio {
namespace {

using bench::composeFloorFrame;
using bench::FloorScene;
constexpr size_t kPixels = bench::kFramePixels;
constexpr size_t kTextures = bench::kFloorTextures;

// What the frame's bytes cost to move: one memcpy of a full screen per texture.
void copyFrame(std::vector<uint32_t>& frame, const std::vector<uint32_t>& source) {
  for (size_t layer = 0; layer < kTextures; ++layer) {
    std::memcpy(frame.data(), source.data(), kPixels * 4);
    benchmark::ClobberMemory();
  }
}

void BM_ComposeThreeFullScreenTextures(benchmark::State& state) {
  SurfaceEngine engine;
  const FloorScene scene;
  for (auto _ : state) composeFloorFrame(engine, scene);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextures * kPixels * 4));
}
BENCHMARK(BM_ComposeThreeFullScreenTextures)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state) {
  std::vector<uint32_t> frame(kPixels), source(kPixels, 0xFF123456u);
  for (auto _ : state) copyFrame(frame, source);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextures * kPixels * 4));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

// Both measured in the same run and printed side by side: frames per second of the
// compositor, of plain memcpy, and memcpy time / compositor time (1.0 = as fast as memcpy).
void BM_ComposeVersusMemcpy(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  SurfaceEngine engine;
  const FloorScene scene;
  std::vector<uint32_t> frame(kPixels), source(kPixels, 0xFF123456u);
  Clock::duration composeTime{}, copyTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    composeFloorFrame(engine, scene);
    const auto t1 = Clock::now();
    copyFrame(frame, source);
    const auto t2 = Clock::now();
    composeTime += t1 - t0;
    copyTime += t2 - t1;
  }
  const double frames = static_cast<double>(state.iterations());
  const double composeSeconds = std::chrono::duration<double>(composeTime).count();
  const double copySeconds = std::chrono::duration<double>(copyTime).count();
  state.counters["compose_fps"] = frames / composeSeconds;
  state.counters["memcpy_fps"] = frames / copySeconds;
  state.counters["memcpy/compose"] = copySeconds / composeSeconds;
}
BENCHMARK(BM_ComposeVersusMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelio
