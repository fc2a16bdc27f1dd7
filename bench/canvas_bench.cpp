// Canvas raster speed on a full 480 x 800 screen, each reported against a memcpy of the
// same bytes (counter "x_memcpy": how many memcpy times one operation takes). The blends
// with a goal run once per instruction set this CPU has, each against a one-frame memcpy
// in the same loop ("ratio" beside "goal"), with pixman's "over" for comparison (pixman
// takes premultiplied pixels and has no over onto a translucent, non-premultiplied
// destination, so its pixels are not the canvas's: speed only).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FloorRatio.h"
#include "InsnMarks.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasPixel.h"
#include "core/Simd.h"

#if ZELIO_HAVE_PIXMAN
#include <pixman.h>
#endif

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

constexpr double kBlendGoal = 6.0;  // all-partial blends: at most 6 one-frame memcpys

// The floor of the all-partial blends: a one-frame memcpy that gives the destination back its
// first pixels (repeated "over" would make a translucent one opaque within a few rounds).
struct FreshDestination {
  explicit FreshDestination(uint32_t background) : fresh(kPixels, background), dst(fresh) {}
  std::vector<uint32_t> fresh;
  std::vector<uint32_t> dst;
  void operator()() { std::memcpy(dst.data(), fresh.data(), kPixels * 4); }
};

enum class Blend { AlphaOver, SrcAlpha };

// A full-screen blend of an all-partial source with the row kernels of one level.
void blendLevel(benchmark::State& state, Blend blend, zelio::simd::Level level) {
  const auto src = partialSource();
  const uint32_t background = blend == Blend::AlphaOver ? 0x80204060 : 0xFF204060;
  FreshDestination floor(background);
  std::vector<uint32_t>& dst = floor.dst;
  const zelio::pixel::RowKernels& kernels = zelio::pixel::rowKernels(level);
  const double goal = level == zelio::simd::Level::Scalar ? 0.0 : kBlendGoal;
  zelio::bench::againstFloor(
      state,
      [&] {
        for (int row = 0; row < kHeight; ++row) {
          uint32_t* d = dst.data() + size_t(row) * kWidth;
          const uint32_t* s = src.data() + size_t(row) * kWidth;
          if (blend == Blend::AlphaOver) {
            kernels.alphaOver(d, s, kWidth);
          } else {
            kernels.srcAlpha(d, s, kWidth);
          }
        }
        benchmark::DoNotOptimize(dst.data());
      },
      std::ref(floor), goal);
}

const bool kLevelsRegistered = [] {
  using zelio::simd::Level;
  for (Level level : {Level::Scalar, Level::Sse2, Level::Avx2, Level::Neon, Level::Avx512}) {
    if (!zelio::simd::supported(level)) continue;
    const std::string name = zelio::simd::name(level);
    benchmark::RegisterBenchmark(("BM_AlphaOverAllPartial/" + name).c_str(), blendLevel,
                                 Blend::AlphaOver, level);
    // Source-alpha has no AVX-512 form: at that level it is the AVX2 row again.
    if (level == Level::Avx512) continue;
    benchmark::RegisterBenchmark(("BM_SrcAlphaAllPartial/" + name).c_str(), blendLevel,
                                 Blend::SrcAlpha, level);
  }
  return true;
}();

// bitBlt_32 as the process runs it (kernels of simd::active()), onto a translucent
// destination and onto an opaque one (a picture drawn onto the screen), where "over" keeps
// the destination opaque and needs no division.
void alphaOverBitBlt(benchmark::State& state, uint32_t background) {
  const auto src = partialSource();
  FreshDestination floor(background);
  state.SetLabel(zelio::simd::name(zelio::simd::active()));
  zelio::bench::againstFloor(
      state,
      [&] {
        const zelio::bench::CountedRegion counted;
        bitBlt_32(floor.dst.data(), kWidth, 0, 0, kWidth, kHeight,
                  const_cast<uint32_t*>(src.data()), kWidth, 0, 0, zelio::RASTER_ALPHA_OVER, 0,
                  nullptr);
      },
      std::ref(floor), kBlendGoal);
}
void BM_AlphaOverAllPartialBitBlt(benchmark::State& state) { alphaOverBitBlt(state, 0x80204060); }
void BM_AlphaOverAllPartialOntoOpaque(benchmark::State& state) {
  alphaOverBitBlt(state, 0xFF204060);
}
BENCHMARK(BM_AlphaOverAllPartialBitBlt);
BENCHMARK(BM_AlphaOverAllPartialOntoOpaque);

#if ZELIO_HAVE_PIXMAN
void BM_OverAllPartialPixman(benchmark::State& state) {
  auto src = partialSource();
  FreshDestination floor(0x80204060);
  std::vector<uint32_t>& dst = floor.dst;
  pixman_image_t* source =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, src.data(), kWidth * 4);
  pixman_image_t* target =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
  state.SetLabel("pixman (premultiplied, not the same pixels)");
  zelio::bench::againstFloor(
      state,
      [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth,
                                 kHeight);
        benchmark::DoNotOptimize(dst.data());
      },
      std::ref(floor), 0.0);
  pixman_image_unref(source);
  pixman_image_unref(target);
}
BENCHMARK(BM_OverAllPartialPixman);
#endif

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
