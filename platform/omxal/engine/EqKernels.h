// Single-precision kernels of the equaliser for 16-bit output: the conversion of samples to
// floats, the cascade of peaking filters and the dithered conversion back, each in plain
// C++ and in vector forms (SSE2, AVX2, NEON) that give the same bits.
//
// The filters run as trapezoidal state-variable filters (the same transfer function as the
// peaking biquads of Dsp.h, from the same bilinear transform): their states change by small
// steps even when a pole sits close to z = 1 (the low bands), so single precision stays far
// below a 16-bit step where the direct biquad forms would not.
//
// Stereo runs as a wavefront: the lanes of a vector hold both channels of consecutive bands,
// band b working on frame t - b while band b + 1 takes what band b gave one step before, so
// one vector operation advances 2 (SSE2, NEON) or 4 (AVX2) bands of both channels.
//
// The file is compiled without contraction of multiply and add (-ffp-contract=off): every
// form does the same roundings in the same order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/Simd.h"

namespace omxal::eq {

// Bands of the cascade, padded to a multiple of four for the widest vector.
constexpr int kMaxBands = 12;
// Independent dither generators, one per sample of a group of eight.
constexpr int kDitherLanes = 8;

// Coefficients and states per lane: lane 2 * band + channel (stereo) or lane `band` (one
// channel). Unused bands (p 1, everything else 0) pass samples through.
struct Cascade {
  Cascade() { std::fill(std::begin(p), std::end(p), 1.0f); }
  int bands = 0;  // in use, at most kMaxBands
  float a1[2 * kMaxBands] = {}, a2[2 * kMaxBands] = {}, g2[2 * kMaxBands] = {},
               m1[2 * kMaxBands] = {}, p[2 * kMaxBands];
  float s1[2 * kMaxBands] = {}, s2[2 * kMaxBands] = {};
  // Sets lane `lane` to a bell of gain `a` squared (a = 10^(dB/40)) at `w0` radians per
  // sample with quality `q`.
  void set(int lane, double w0, double a, double q);
};

// One band on one sample: the filter's two integrator states move by `v1`. The output,
// v0 + m1 * v1, is taken as p * v0 + m1 * u (p = 1 + m1 * a2), which waits for one product
// and one sum after the sample arrives instead of five steps.
inline float band(float v0, float& s1, float& s2, float a1, float a2, float g2, float m1, float p) {
  const float u = a1 * s1 - a2 * s2;
  const float v1 = u + a2 * v0;
  s1 = (v1 + v1) - s1;
  s2 = s2 + g2 * v1;
  return p * v0 + m1 * u;
}

// Triangular dither: eight xorshift32 generators; each step of all eight dithers eight
// samples (a tail takes the first lanes of one more step).
struct Dither {
  uint32_t state[kDitherLanes] = {0x9e3779b9u, 0x7f4a7c15u, 0x6a09e667u, 0xbb67ae85u,
                                  0x3c6ef372u, 0xa54ff53au, 0x510e527fu, 0x9b05688cu};
};

struct Kernels {
  // out[i] = in[i] * k.
  void (*toFloat)(const int16_t* in, int64_t samples, float k, float* out);
  // Interleaved stereo frames of `x` through the cascade, in place.
  void (*stereo)(Cascade& c, float* x, int64_t frames);
  // out[i] = x[i] * 32768 plus triangular dither, clipped to 16 bits and rounded.
  void (*toInt16)(const float* x, int64_t samples, Dither& d, int16_t* out);
};

const Kernels& kernels(zelio::simd::Level level);
// The kernels of the level this process runs with (core/Simd.h).
const Kernels& activeKernels();

// One channel of any layout (every `stride`-th sample of `x`, in place) in plain C++, with
// lane `band` of `c` for each band.
void channel(Cascade& c, float* x, int64_t frames, int stride);

// While alive, denormal floats count as zero (the states of a filter fed silence decay into
// them, and they are slow on most processors); every form runs under the same mode.
class FlushDenormals {
 public:
  FlushDenormals();
  ~FlushDenormals();
  FlushDenormals(const FlushDenormals&) = delete;
  FlushDenormals& operator=(const FlushDenormals&) = delete;

 private:
  unsigned mSaved = 0;
};

}  // namespace omxal::eq
