// Canvas raster speed on a full 480 x 800 screen, each reported against a memcpy of the
// same bytes (counter "x_memcpy": how many memcpy times one operation takes).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "canvas/Canvas.h"

namespace {

using zelio::bitBlt_32;

constexpr int kWidth = 480;
constexpr int kHeight = 800;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

using Clock = std::chrono::steady_clock;

// Median time of one memcpy of a full screen, in seconds.
double memcpySeconds() {
  static const double seconds = [] {
    std::vector<uint32_t> a(kPixels, 1), b(kPixels, 2);
    std::vector<double> runs;
    for (int i = 0; i < 41; ++i) {
      const auto start = Clock::now();
      std::memcpy(b.data(), a.data(), kPixels * 4);
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
      runs.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs[runs.size() / 2];
  }();
  return seconds;
}

// Runs `op` in the benchmark loop and reports its time relative to a memcpy.
template <typename Op>
void runAgainstMemcpy(benchmark::State& state, Op op) {
  const double baseline = memcpySeconds();
  const auto start = Clock::now();
  for (auto _ : state) {
    op();
    benchmark::ClobberMemory();
  }
  const double each = std::chrono::duration<double>(Clock::now() - start).count() /
                      double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["x_memcpy"] = each / baseline;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels) * 4);
}

// A source like an anti-aliased picture: mostly opaque or transparent, some edges.
std::vector<uint32_t> mixedSource() {
  std::vector<uint32_t> src(kPixels);
  for (size_t i = 0; i < kPixels; ++i) {
    const uint32_t alpha = (i % 7 == 0) ? uint32_t(i * 37 % 254 + 1) : (i % 3 == 0 ? 0 : 255);
    src[i] = (alpha << 24) | uint32_t(i * 2654435761u >> 8 & 0xFFFFFF);
  }
  return src;
}

std::vector<uint32_t> partialSource() {
  std::vector<uint32_t> src(kPixels);
  for (size_t i = 0; i < kPixels; ++i) {
    src[i] = (uint32_t(i % 253 + 1) << 24) | uint32_t(i * 2654435761u >> 8 & 0xFFFFFF);
  }
  return src;
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> a(kPixels, 1), b(kPixels, 2);
  runAgainstMemcpy(state, [&] { std::memcpy(b.data(), a.data(), kPixels * 4); });
}
BENCHMARK(BM_Memcpy);

void BM_AlphaOverMixed(benchmark::State& state) {
  const auto src = mixedSource();
  std::vector<uint32_t> dst(kPixels, 0xFF204060);
  runAgainstMemcpy(state, [&] {
    bitBlt_32(dst.data(), kWidth, 0, 0, kWidth, kHeight, const_cast<uint32_t*>(src.data()), kWidth,
              0, 0, zelio::RASTER_ALPHA_OVER, 0, nullptr);
  });
}
BENCHMARK(BM_AlphaOverMixed);

void BM_AlphaOverAllPartial(benchmark::State& state) {
  const auto src = partialSource();
  std::vector<uint32_t> dst(kPixels, 0x80204060);
  runAgainstMemcpy(state, [&] {
    bitBlt_32(dst.data(), kWidth, 0, 0, kWidth, kHeight, const_cast<uint32_t*>(src.data()), kWidth,
              0, 0, zelio::RASTER_ALPHA_OVER, 0, nullptr);
  });
}
BENCHMARK(BM_AlphaOverAllPartial);

void BM_SrcAlphaAllPartial(benchmark::State& state) {
  const auto src = partialSource();
  std::vector<uint32_t> dst(kPixels, 0xFF204060);
  runAgainstMemcpy(state, [&] {
    bitBlt_32(dst.data(), kWidth, 0, 0, kWidth, kHeight, const_cast<uint32_t*>(src.data()), kWidth,
              0, 0, zelio::RASTER_SRC_ALPHA, 0, nullptr);
  });
}
BENCHMARK(BM_SrcAlphaAllPartial);

void BM_Copy(benchmark::State& state) {
  const auto src = mixedSource();
  std::vector<uint32_t> dst(kPixels, 0);
  runAgainstMemcpy(state, [&] {
    bitBlt_32(dst.data(), kWidth, 0, 0, kWidth, kHeight, const_cast<uint32_t*>(src.data()), kWidth,
              0, 0, zelio::RASTER_COPY, 0, nullptr);
  });
}
BENCHMARK(BM_Copy);

void BM_Clear(benchmark::State& state) {
  std::vector<uint32_t> pixels(kPixels, 0);
  zelio::Bitmap bitmap(kWidth, kHeight, 32, pixels.data());
  zelio::Canvas canvas;
  canvas.select(&bitmap);
  runAgainstMemcpy(state, [&] { canvas.clear(0xff000000); });
}
BENCHMARK(BM_Clear);

void BM_FillRectHalfScreen(benchmark::State& state) {
  std::vector<uint32_t> pixels(kPixels, 0);
  zelio::Bitmap bitmap(kWidth, kHeight, 32, pixels.data());
  zelio::Canvas canvas;
  canvas.select(&bitmap);
  canvas.mViewRect.set(0, 0, kWidth, kHeight);
  zelio::Rect clip(0, 0, kWidth, kHeight);
  zelio::Rect rect(0, 0, kWidth, kHeight / 2);
  runAgainstMemcpy(state, [&] { canvas.fillRectColor32(clip, rect, 0xff102030); });
}
BENCHMARK(BM_FillRectHalfScreen);

}  // namespace
