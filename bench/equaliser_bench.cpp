// The equaliser on one output step of 16/44.1 stereo (100 ms, and for 16 bits also the two
// seconds the null sink takes at once) with all ten bands in use, against copying the same
// bytes in the same loop: 16-bit output (single precision, the kernels of every instruction
// set this CPU runs) and 32-bit output (double precision). Beside it the ReplayGain stage that
// runs where the equaliser is off (-6 dB; 16 bits dithered by the same kernels).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Dsp.h"
#include "EqKernels.h"
#include "FloorRatio.h"
#include "InsnMarks.h"
#include "ReplayGain.h"

namespace {

constexpr int kRate = 44100;
constexpr int64_t kFrames = kRate / 10;
// ReplayGain converts every sample to a float (double for 32 bits), multiplies, rounds (16 bits
// with dither) and clips: against copying the step (all in cache), at most 40 times (about
// a sixth of the equaliser's cost, under 0.01% of a core for 44.1 kHz stereo here).
constexpr double kReplayGainGoal = 40;
constexpr int kLevels[omxal::Equalizer::kBands] = {4, 3, -2, 1, -3, 2, 5, -4, 3, 2};

template <typename Sample>
std::vector<Sample> music(int shift, int64_t frames = kFrames) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int32_t> u(-8000, 8000);
  std::vector<Sample> pcm(static_cast<size_t>(frames) * 2);
  for (Sample& s : pcm) s = static_cast<Sample>(static_cast<int64_t>(u(rng)) << shift);
  return pcm;
}

template <typename Sample>
void equaliser(benchmark::State& state, int bits, int64_t frames) {
  omxal::Equalizer eq;
  eq.configure(kRate, 2);
  eq.setLevels(kLevels);
  const std::vector<Sample> source = music<Sample>(bits == 16 ? 0 : 16, frames);
  std::vector<Sample> pcm = source, copy(source.size());
  zelio::bench::againstFloor(
      state,
      [&] {
        std::memcpy(pcm.data(), source.data(), source.size() * sizeof(Sample));
        const zelio::bench::CountedRegion counted;
        eq.process(reinterpret_cast<uint8_t*>(pcm.data()), frames, bits);
        benchmark::DoNotOptimize(pcm.data());
      },
      [&] {
        std::memcpy(copy.data(), source.data(), source.size() * sizeof(Sample));
        benchmark::DoNotOptimize(copy.data());
      },
      0);
  state.counters["ns_per_frame"] = state.counters["us"] * 1000.0 / static_cast<double>(frames);
  // No AVX-512 kernels: that level runs the AVX2 ones.
  const auto level = zelio::simd::withoutAvx512(zelio::simd::active());
  state.SetLabel(bits == 16 ? zelio::simd::name(level) : "double");
}

// The argument is the step in milliseconds.
void BM_Equaliser16(benchmark::State& state) {
  equaliser<int16_t>(state, 16, kRate * state.range(0) / 1000);
}
void BM_Equaliser32(benchmark::State& state) { equaliser<int32_t>(state, 32, kFrames); }

// The cascade alone at each instruction set, on floats.
void BM_EqualiserCascade(benchmark::State& state) {
  const auto level = static_cast<zelio::simd::Level>(state.range(0));
  if (!zelio::simd::supported(level)) {
    state.SkipWithError("not on this CPU");
    return;
  }
  // Bells of +3 dB at the ten centres, Q 1.41 (as the equaliser designs them).
  omxal::eq::Cascade cascade;
  cascade.bands = omxal::Equalizer::kBands;
  for (int lane = 0; lane < 2 * cascade.bands; ++lane) {
    cascade.set(lane, 2 * M_PI * omxal::Equalizer::kFrequencies[lane / 2] / kRate,
                std::pow(10.0, 3 / 40.0), 1.41);
  }
  const std::vector<int16_t> pcm = music<int16_t>(0);
  std::vector<float> x(pcm.begin(), pcm.end()), y = x;
  for (float& v : x) v /= 32768.0f;
  const omxal::eq::FlushDenormals flush;
  const omxal::eq::Kernels& k = omxal::eq::kernels(level);
  zelio::bench::againstFloor(
      state,
      [&] {
        k.stereo(cascade, x.data(), kFrames);
        benchmark::DoNotOptimize(x.data());
      },
      [&] {
        std::memcpy(y.data(), x.data(), x.size() * sizeof(float));
        benchmark::DoNotOptimize(y.data());
      },
      0);
  state.counters["ns_per_frame"] = state.counters["us"] * 1000.0 / kFrames;
  state.SetLabel(zelio::simd::name(level));
}

// ReplayGain alone on a step of 100 ms, against copying it.
template <typename Sample>
void replayGain(benchmark::State& state, int bits) {
  omxal::GainStage gain;
  const double factor = omxal::gainFactor(-6.0);
  const std::vector<Sample> source = music<Sample>(bits == 16 ? 0 : 16);
  std::vector<Sample> pcm = source, copy(source.size());
  zelio::bench::againstFloor(
      state,
      [&] {
        std::memcpy(pcm.data(), source.data(), source.size() * sizeof(Sample));
        gain.process(reinterpret_cast<uint8_t*>(pcm.data()), kFrames, 2, bits, kRate, factor, 1);
        benchmark::DoNotOptimize(pcm.data());
      },
      [&] {
        std::memcpy(copy.data(), source.data(), source.size() * sizeof(Sample));
        benchmark::DoNotOptimize(copy.data());
      },
      kReplayGainGoal);
  state.counters["ns_per_frame"] = state.counters["us"] * 1000.0 / static_cast<double>(kFrames);
}
void BM_ReplayGain16(benchmark::State& state) { replayGain<int16_t>(state, 16); }
void BM_ReplayGain32(benchmark::State& state) { replayGain<int32_t>(state, 32); }

BENCHMARK(BM_ReplayGain16)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReplayGain32)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Equaliser16)->Arg(100)->Arg(2000)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Equaliser32)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EqualiserCascade)
    ->Arg(static_cast<int>(zelio::simd::Level::Scalar))
    ->Arg(static_cast<int>(zelio::simd::Level::Sse2))
    ->Arg(static_cast<int>(zelio::simd::Level::Avx2))
    ->Arg(static_cast<int>(zelio::simd::Level::Neon))
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
