// Compositing speed: one frame made of three full-screen textures (an opaque background and
// two translucent layers) against a memcpy of the same bytes (three full screens), with the
// blend kernels of each instruction set this CPU runs, the engine as the process runs it,
// and pixman's "over" on the same bytes for comparison (pixman takes premultiplied
// pixels, so its frame is not the compositor's: speed only).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Blend.h"
#include "CompositorFloor.h"
#include "FloorRatio.h"
#include "InsnMarks.h"
#include "SurfaceEngine.h"
#include "core/Simd.h"

#if ZELIO_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace zelio {
namespace {

constexpr int W = bench::kFrameWidth;
constexpr int H = bench::kFrameHeight;
constexpr size_t kPixels = bench::kFramePixels;
constexpr size_t kTextures = bench::kFloorTextures;
constexpr double kGoalBest = 3.0;      // with the widest instruction set the CPU has
constexpr double kGoalBaseline = 5.0;  // with the build's baseline set

const bench::FloorScene& scene() {
  static const bench::FloorScene s;
  return s;
}

// The floor: one memcpy of a full screen per texture.
struct MemcpyFloor {
  std::vector<uint32_t> frame = std::vector<uint32_t>(kPixels);
  std::vector<uint32_t> source = std::vector<uint32_t>(kPixels, 0xFF123456u);
  void operator()() {
    for (size_t layer = 0; layer < kTextures; ++layer) {
      std::memcpy(frame.data(), source.data(), kPixels * 4);
      benchmark::ClobberMemory();
    }
  }
};

// The engine as this process runs it (kernels of simd::active()).
void BM_ComposeEngine(benchmark::State& state) {
  SurfaceEngine engine;
  MemcpyFloor floor;
  const double goal = simd::active() == simd::baseline() ? kGoalBaseline : kGoalBest;
  state.SetLabel(simd::name(simd::withoutAvx512(simd::active())));  // no AVX-512 kernels
  const bench::FloorScene& layers = scene();  // made before the first frame is measured
  bench::againstFloor(
      state,
      [&] {
        const bench::CountedRegion counted;
        bench::composeFloorFrame(engine, layers);
      },
      floor, goal);
}
BENCHMARK(BM_ComposeEngine)->Unit(benchmark::kMillisecond);

// The engine's work with the kernels of one instruction set: the opaque layer copied (it
// replaces the clear), the translucent ones blended row by row.
void composeWith(const blend::Kernels& kernels, std::vector<uint32_t>& frame,
                 const bench::FloorScene& s) {
  std::memcpy(frame.data(), s.layers[0].getPixels(), kPixels * 4);
  for (size_t layer = 1; layer < kTextures; ++layer) {
    for (int row = 0; row < H; ++row) {
      kernels.blendRow(frame.data() + size_t(row) * W,
                       s.layers[layer].getPixels() + size_t(row) * W, W);
    }
  }
  benchmark::DoNotOptimize(frame.data());
}

void composeLevel(benchmark::State& state, simd::Level level) {
  std::vector<uint32_t> frame(kPixels);
  MemcpyFloor floor;
  const blend::Kernels& kernels = blend::kernels(level);
  const double goal = level == simd::Level::Scalar ? 0.0
                      : level == simd::baseline()  ? kGoalBaseline
                                                   : kGoalBest;
  bench::againstFloor(
      state, [&] { composeWith(kernels, frame, scene()); }, floor, goal);
}

// One benchmark per instruction set this CPU runs (the plain loops reported without goal).
const bool kLevelsRegistered = [] {
  for (simd::Level level :
       {simd::Level::Scalar, simd::Level::Sse2, simd::Level::Avx2, simd::Level::Neon}) {
    if (!simd::supported(level)) continue;
    benchmark::RegisterBenchmark((std::string("BM_ComposeKernels/") + simd::name(level)).c_str(),
                                 composeLevel, level)
        ->Unit(benchmark::kMillisecond);
  }
  // The SSE2 kernels again, right after AVX2 work in the same process (the engine's frame and
  // the AVX2 rows): an AVX2 kernel that hands over without clearing the upper halves makes
  // every legacy-SSE instruction after it pay, so this row's ratio is the plain SSE2 row's
  // only when every hand-over is clean.
  if (simd::supported(simd::Level::Avx2) && simd::supported(simd::Level::Sse2)) {
    benchmark::RegisterBenchmark("BM_ComposeKernels/sse2_after_avx2",
                                 [](benchmark::State& state) {
                                   SurfaceEngine engine;
                                   bench::composeFloorFrame(engine, scene());
                                   std::vector<uint32_t> frame(kPixels);
                                   composeWith(blend::kernels(simd::Level::Avx2), frame, scene());
                                   composeLevel(state, simd::Level::Sse2);
                                 })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

#if ZELIO_HAVE_PIXMAN
// pixman: the opaque layer with SRC, the translucent ones with OVER (premultiplied).
void BM_ComposePixman(benchmark::State& state) {
  std::vector<uint32_t> frame(kPixels);
  std::vector<uint32_t> layers[kTextures];
  pixman_image_t* images[kTextures];
  for (size_t i = 0; i < kTextures; ++i) {
    const uint32_t* pixels = scene().layers[i].getPixels();
    layers[i].assign(pixels, pixels + kPixels);
    images[i] = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, layers[i].data(), W * 4);
  }
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, frame.data(), W * 4);
  MemcpyFloor floor;
  state.SetLabel("pixman (premultiplied, not the same pixels)");
  bench::againstFloor(
      state,
      [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, images[0], nullptr, target, 0, 0, 0, 0, 0, 0, W, H);
        for (size_t i = 1; i < kTextures; ++i) {
          pixman_image_composite32(PIXMAN_OP_OVER, images[i], nullptr, target, 0, 0, 0, 0, 0, 0, W,
                                   H);
        }
        benchmark::DoNotOptimize(frame.data());
      },
      floor, 0.0);
  for (pixman_image_t* image : images) pixman_image_unref(image);
  pixman_image_unref(target);
}
BENCHMARK(BM_ComposePixman)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace zelio
