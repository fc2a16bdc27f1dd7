// The equaliser's single-precision kernels (EqKernels.h): plain loops, then the SSE2, AVX2
// and NEON forms, then the table that picks one.

#include "EqKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/PixelLanes.h"

namespace omxal::eq {
namespace {

// --- Plain loops: what every vector form computes, lane for lane ---

void toFloatScalar(const int16_t* in, int64_t samples, float k, float* out) {
  for (int64_t i = 0; i < samples; ++i) out[i] = static_cast<float>(in[i]) * k;
}

inline float laneBand(Cascade& c, int lane, float v0) {
  return band(v0, c.s1[lane], c.s2[lane], c.a1[lane], c.a2[lane], c.g2[lane], c.m1[lane],
              c.p[lane]);
}

void stereoScalar(Cascade& c, float* x, int64_t frames) {
  for (int64_t f = 0; f < frames; ++f) {
    for (int ch = 0; ch < 2; ++ch) {
      float v = x[2 * f + ch];
      for (int b = 0; b < c.bands; ++b) v = laneBand(c, 2 * b + ch, v);
      x[2 * f + ch] = v;
    }
  }
}

inline uint32_t xorshift(uint32_t r) {
  r ^= r << 13;
  r ^= r >> 17;
  r ^= r << 5;
  return r;
}

constexpr float kDitherStep = 1.0f / 65536.0f;

inline int16_t ditheredInt16(float x, uint32_t r) {
  const auto d =
      static_cast<float>(static_cast<int32_t>(r >> 16) - static_cast<int32_t>(r & 0xFFFF));
  const float y = std::min(std::max(x * 32768.0f + d * kDitherStep, -32768.0f), 32767.0f);
  // Rounded to the nearest step by truncating a positive value.
  return static_cast<int16_t>(static_cast<int32_t>(y + 32768.5f) - 32768);
}

void toInt16Scalar(const float* x, int64_t samples, Dither& d, int16_t* out) {
  for (int64_t i = 0; i < samples; i += kDitherLanes) {
    const int64_t n = std::min<int64_t>(kDitherLanes, samples - i);
    for (int j = 0; j < kDitherLanes; ++j) d.state[j] = xorshift(d.state[j]);
    for (int j = 0; j < n; ++j) out[i + j] = ditheredInt16(x[i + j], d.state[j]);
  }
}

// The wavefront's start and end, in plain code. With `padded` bands, band b works on frame
// t - b at step t. fill() runs the steps before the first one where every band has a
// frame (frames 0 .. padded - 2 through the bands that reach them) and leaves in `last`
// each lane's latest output; drain() finishes the frames the last vector step left
// partly done, starting from `last`. Needs frames >= padded.
void fill(Cascade& c, const float* x, int padded, float* last) {
  std::fill(last, last + 2 * padded, 0.0f);
  for (int f = 0; f <= padded - 2; ++f) {
    for (int ch = 0; ch < 2; ++ch) {
      float v = x[2 * f + ch];
      for (int b = 0; b <= padded - 2 - f; ++b) {
        v = laneBand(c, 2 * b + ch, v);
        last[2 * b + ch] = v;
      }
    }
  }
}

void drain(Cascade& c, float* x, int64_t frames, int padded, const float* last) {
  for (int64_t f = frames - padded + 1; f < frames; ++f) {
    const int done = static_cast<int>(frames - 1 - f);  // the last band that has frame f
    for (int ch = 0; ch < 2; ++ch) {
      float v = last[2 * done + ch];
      for (int b = done + 1; b < padded; ++b) v = laneBand(c, 2 * b + ch, v);
      x[2 * f + ch] = v;
    }
  }
}

int paddedTo(int bands, int multiple) { return (bands + multiple - 1) / multiple * multiple; }

// Calls body.template operator()<N>() with N = regs, for 1 <= regs <= Max. The count of
// vectors is a constant in each loop so that the compiler keeps the states in registers:
// counted at run time, they went through memory on every frame, and each frame waited for
// the stores of the one before.
template <int Max, typename Body>
void withRegs(int regs, Body&& body) {
  if constexpr (Max > 0) {
    if (regs == Max) {
      body.template operator()<Max>();
    } else {
      withRegs<Max - 1>(regs, body);
    }
  }
}

// The wavefront on `Regs` vectors of four lanes (two bands of both channels), for an
// instruction set `L`: L::V, load, store, frame (a vector whose lanes 2 and 3 hold frame
// x[0..1]), join (lanes 2, 3 of the first and 0, 1 of the second), storeHigh (lanes 2 and 3)
// and band. `last` holds what fill() left; on return it holds what drain() starts from.
template <typename L, int Regs>
void wavefront4Steps(Cascade& c, float* x, int64_t frames, float* last) {
  using V = typename L::V;
  constexpr int padded = 2 * Regs;
  V v[Regs], s1[Regs], s2[Regs];
#pragma GCC unroll 8
  for (int k = 0; k < Regs; ++k) {
    v[k] = L::load(last + 4 * k);
    s1[k] = L::load(c.s1 + 4 * k);
    s2[k] = L::load(c.s2 + 4 * k);
  }
  for (int64_t t = padded - 1; t < frames; ++t) {
    // Lanes 2 and 3 of `prev` feed the first band: the frame coming in.
    V prev = L::frame(x + 2 * t);
#pragma GCC unroll 8
    for (int k = 0; k < Regs; ++k) {
      const V in = L::join(prev, v[k]);
      prev = v[k];
      v[k] = L::band(in, s1[k], s2[k], L::load(c.a1 + 4 * k), L::load(c.a2 + 4 * k),
                     L::load(c.g2 + 4 * k), L::load(c.m1 + 4 * k), L::load(c.p + 4 * k));
    }
    L::storeHigh(x + 2 * (t - padded + 1), v[Regs - 1]);
  }
#pragma GCC unroll 8
  for (int k = 0; k < Regs; ++k) {
    L::store(last + 4 * k, v[k]);
    L::store(c.s1 + 4 * k, s1[k]);
    L::store(c.s2 + 4 * k, s2[k]);
  }
}

// The wavefront with `bandsPer` bands to a vector: the plain start, the vector steps
// (steps.template operator()<Regs>(last) on Regs vectors) and the plain end.
template <int BandsPer, typename Steps>
void wavefront(Cascade& c, float* x, int64_t frames, Steps&& steps) {
  const int padded = paddedTo(c.bands, BandsPer);
  if (frames < padded || padded == 0) {
    stereoScalar(c, x, frames);
    return;
  }
  float last[2 * kMaxBands];
  fill(c, x, padded, last);
  withRegs<kMaxBands / BandsPer>(padded / BandsPer,
                                 [&]<int Regs>() { steps.template operator()<Regs>(last); });
  drain(c, x, frames, padded, last);
}

template <typename L>
void wavefront4(Cascade& c, float* x, int64_t frames) {
  wavefront<2>(c, x, frames,
               [&]<int Regs>(float* last) { wavefront4Steps<L, Regs>(c, x, frames, last); });
}

// --- SSE2: two bands of both channels per vector ---

#if ZELIO_HAVE_SSE2
void toFloatSse2(const int16_t* in, int64_t samples, float k, float* out) {
  const __m128 kk = _mm_set1_ps(k);
  int64_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
    _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), kk));
    _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), kk));
  }
  toFloatScalar(in + i, samples - i, k, out + i);
}

struct Sse2Lanes {
  using V = __m128;
  static V load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, V v) { _mm_storeu_ps(p, v); }
  static V frame(const float* x) {
    const V f = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(x));
    return _mm_movelh_ps(f, f);
  }
  static V join(V a, V b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 3, 2)); }
  static void storeHigh(float* p, V v) { _mm_storeh_pi(reinterpret_cast<__m64*>(p), v); }
  static V band(V v0, V& s1, V& s2, V a1, V a2, V g2, V m1, V p) {
    const V u = _mm_sub_ps(_mm_mul_ps(a1, s1), _mm_mul_ps(a2, s2));
    const V v1 = _mm_add_ps(u, _mm_mul_ps(a2, v0));
    s1 = _mm_sub_ps(_mm_add_ps(v1, v1), s1);
    s2 = _mm_add_ps(s2, _mm_mul_ps(g2, v1));
    return _mm_add_ps(_mm_mul_ps(p, v0), _mm_mul_ps(m1, u));
  }
};

void stereoSse2(Cascade& c, float* x, int64_t frames) { wavefront4<Sse2Lanes>(c, x, frames); }

inline __m128i xorshiftSse2(__m128i r) {
  r = _mm_xor_si128(r, _mm_slli_epi32(r, 13));
  r = _mm_xor_si128(r, _mm_srli_epi32(r, 17));
  return _mm_xor_si128(r, _mm_slli_epi32(r, 5));
}

inline __m128i ditheredSse2(__m128 x, __m128i r) {
  const __m128i d = _mm_sub_epi32(_mm_srli_epi32(r, 16), _mm_and_si128(r, _mm_set1_epi32(0xFFFF)));
  __m128 y = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(32768.0f)),
                        _mm_mul_ps(_mm_cvtepi32_ps(d), _mm_set1_ps(kDitherStep)));
  y = _mm_min_ps(_mm_max_ps(y, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
  return _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(y, _mm_set1_ps(32768.5f))),
                       _mm_set1_epi32(32768));
}

void toInt16Sse2(const float* x, int64_t samples, Dither& d, int16_t* out) {
  __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.state));
  __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.state + 4));
  for (int64_t i = 0; i < samples; i += 8) {
    r0 = xorshiftSse2(r0);
    r1 = xorshiftSse2(r1);
    const int64_t n = std::min<int64_t>(8, samples - i);
    float in[8] = {};
    const float* from = x + i;
    if (n < 8) {
      std::copy(x + i, x + i + n, in);
      from = in;
    }
    const __m128i packed = _mm_packs_epi32(ditheredSse2(_mm_loadu_ps(from), r0),
                                           ditheredSse2(_mm_loadu_ps(from + 4), r1));
    if (n == 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    } else {
      int16_t tail[8];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(tail), packed);
      std::copy(tail, tail + n, out + i);
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d.state), r0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d.state + 4), r1);
}
#endif

// --- AVX2: four bands of both channels per vector ---

#if ZELIO_HAVE_AVX2
ZELIO_AVX2 void toFloatAvx2(const int16_t* in, int64_t samples, float k, float* out) {
  const __m256 kk = _mm256_set1_ps(k);
  int64_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(v)), kk));
  }
  toFloatScalar(in + i, samples - i, k, out + i);
}

ZELIO_AVX2 inline __m256 bandAvx2(__m256 v0, __m256& s1, __m256& s2, __m256 a1, __m256 a2,
                                  __m256 g2, __m256 m1, __m256 p) {
  const __m256 u = _mm256_sub_ps(_mm256_mul_ps(a1, s1), _mm256_mul_ps(a2, s2));
  const __m256 v1 = _mm256_add_ps(u, _mm256_mul_ps(a2, v0));
  s1 = _mm256_sub_ps(_mm256_add_ps(v1, v1), s1);
  s2 = _mm256_add_ps(s2, _mm256_mul_ps(g2, v1));
  return _mm256_add_ps(_mm256_mul_ps(p, v0), _mm256_mul_ps(m1, u));
}

// The wavefront on `Regs` vectors of eight lanes (four bands of both channels); as
// wavefront4Steps.
template <int Regs>
ZELIO_AVX2 void stereoAvx2Steps(Cascade& c, float* x, int64_t frames, float* last) {
  constexpr int padded = 4 * Regs;
  __m256 v[Regs], s1[Regs], s2[Regs];
#pragma GCC unroll 4
  for (int k = 0; k < Regs; ++k) {
    v[k] = _mm256_loadu_ps(last + 8 * k);
    s1[k] = _mm256_loadu_ps(c.s1 + 8 * k);
    s2[k] = _mm256_loadu_ps(c.s2 + 8 * k);
  }
  for (int64_t t = padded - 1; t < frames; ++t) {
    // Lanes 6 and 7 of `prev` feed the first band: the frame coming in.
    double pair;
    std::memcpy(&pair, x + 2 * t, sizeof pair);
    __m256 prev = _mm256_castpd_ps(_mm256_set1_pd(pair));
#pragma GCC unroll 4
    for (int k = 0; k < Regs; ++k) {
      // Every lane pair takes the pair below it: lanes 6, 7 of `prev`, then 0..5 of v[k].
      const __m256 across = _mm256_permute2f128_ps(prev, v[k], 0x21);
      const __m256 in = _mm256_shuffle_ps(across, v[k], _MM_SHUFFLE(1, 0, 3, 2));
      prev = v[k];
      v[k] = bandAvx2(in, s1[k], s2[k], _mm256_loadu_ps(c.a1 + 8 * k),
                      _mm256_loadu_ps(c.a2 + 8 * k), _mm256_loadu_ps(c.g2 + 8 * k),
                      _mm256_loadu_ps(c.m1 + 8 * k), _mm256_loadu_ps(c.p + 8 * k));
    }
    _mm_storeh_pi(reinterpret_cast<__m64*>(x + 2 * (t - padded + 1)),
                  _mm256_extractf128_ps(v[Regs - 1], 1));
  }
#pragma GCC unroll 4
  for (int k = 0; k < Regs; ++k) {
    _mm256_storeu_ps(last + 8 * k, v[k]);
    _mm256_storeu_ps(c.s1 + 8 * k, s1[k]);
    _mm256_storeu_ps(c.s2 + 8 * k, s2[k]);
  }
}

void stereoAvx2(Cascade& c, float* x, int64_t frames) {
  wavefront<4>(c, x, frames,
               [&]<int Regs>(float* last) { stereoAvx2Steps<Regs>(c, x, frames, last); });
}

ZELIO_AVX2 void toInt16Avx2(const float* x, int64_t samples, Dither& d, int16_t* out) {
  __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d.state));
  for (int64_t i = 0; i < samples; i += 8) {
    r = _mm256_xor_si256(r, _mm256_slli_epi32(r, 13));
    r = _mm256_xor_si256(r, _mm256_srli_epi32(r, 17));
    r = _mm256_xor_si256(r, _mm256_slli_epi32(r, 5));
    const int64_t n = std::min<int64_t>(8, samples - i);
    float in[8] = {};
    const float* from = x + i;
    if (n < 8) {
      std::copy(x + i, x + i + n, in);
      from = in;
    }
    const __m256i dd =
        _mm256_sub_epi32(_mm256_srli_epi32(r, 16), _mm256_and_si256(r, _mm256_set1_epi32(0xFFFF)));
    __m256 y = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(from), _mm256_set1_ps(32768.0f)),
                             _mm256_mul_ps(_mm256_cvtepi32_ps(dd), _mm256_set1_ps(kDitherStep)));
    y = _mm256_min_ps(_mm256_max_ps(y, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f));
    const __m256i s = _mm256_sub_epi32(
        _mm256_cvttps_epi32(_mm256_add_ps(y, _mm256_set1_ps(32768.5f))), _mm256_set1_epi32(32768));
    const __m128i packed =
        _mm_packs_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    if (n == 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    } else {
      int16_t tail[8];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(tail), packed);
      std::copy(tail, tail + n, out + i);
    }
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d.state), r);
  _mm256_zeroupper();  // back to legacy-SSE code (see ZELIO_AVX2)
}
#endif

// --- NEON: two bands of both channels per vector ---

#if ZELIO_HAVE_NEON
void toFloatNeon(const int16_t* in, int64_t samples, float k, float* out) {
  int64_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    const int16x8_t v = vld1q_s16(in + i);
    vst1q_f32(out + i, vmulq_n_f32(vcvtq_f32_s32(vmovl_s16(vget_low_s16(v))), k));
    vst1q_f32(out + i + 4, vmulq_n_f32(vcvtq_f32_s32(vmovl_s16(vget_high_s16(v))), k));
  }
  toFloatScalar(in + i, samples - i, k, out + i);
}

struct NeonLanes {
  using V = float32x4_t;
  static V load(const float* p) { return vld1q_f32(p); }
  static void store(float* p, V v) { vst1q_f32(p, v); }
  static V frame(const float* x) {
    const float32x2_t f = vld1_f32(x);
    return vcombine_f32(f, f);
  }
  static V join(V a, V b) { return vextq_f32(a, b, 2); }
  static void storeHigh(float* p, V v) { vst1_f32(p, vget_high_f32(v)); }
  static V band(V v0, V& s1, V& s2, V a1, V a2, V g2, V m1, V p) {
    const V u = vsubq_f32(vmulq_f32(a1, s1), vmulq_f32(a2, s2));
    const V v1 = vaddq_f32(u, vmulq_f32(a2, v0));
    s1 = vsubq_f32(vaddq_f32(v1, v1), s1);
    s2 = vaddq_f32(s2, vmulq_f32(g2, v1));
    return vaddq_f32(vmulq_f32(p, v0), vmulq_f32(m1, u));
  }
};

void stereoNeon(Cascade& c, float* x, int64_t frames) { wavefront4<NeonLanes>(c, x, frames); }

inline uint32x4_t xorshiftNeon(uint32x4_t r) {
  r = veorq_u32(r, vshlq_n_u32(r, 13));
  r = veorq_u32(r, vshrq_n_u32(r, 17));
  return veorq_u32(r, vshlq_n_u32(r, 5));
}

inline int16x4_t ditheredNeon(float32x4_t x, uint32x4_t r) {
  const int32x4_t d = vsubq_s32(vreinterpretq_s32_u32(vshrq_n_u32(r, 16)),
                                vreinterpretq_s32_u32(vandq_u32(r, vdupq_n_u32(0xFFFF))));
  float32x4_t y = vaddq_f32(vmulq_n_f32(x, 32768.0f), vmulq_n_f32(vcvtq_f32_s32(d), kDitherStep));
  y = vminq_f32(vmaxq_f32(y, vdupq_n_f32(-32768.0f)), vdupq_n_f32(32767.0f));
  const int32x4_t s =
      vsubq_s32(vcvtq_s32_f32(vaddq_f32(y, vdupq_n_f32(32768.5f))), vdupq_n_s32(32768));
  return vqmovn_s32(s);
}

void toInt16Neon(const float* x, int64_t samples, Dither& d, int16_t* out) {
  uint32x4_t r0 = vld1q_u32(d.state);
  uint32x4_t r1 = vld1q_u32(d.state + 4);
  for (int64_t i = 0; i < samples; i += 8) {
    r0 = xorshiftNeon(r0);
    r1 = xorshiftNeon(r1);
    const int64_t n = std::min<int64_t>(8, samples - i);
    float in[8] = {};
    const float* from = x + i;
    if (n < 8) {
      std::copy(x + i, x + i + n, in);
      from = in;
    }
    const int16x8_t packed =
        vcombine_s16(ditheredNeon(vld1q_f32(from), r0), ditheredNeon(vld1q_f32(from + 4), r1));
    if (n == 8) {
      vst1q_s16(out + i, packed);
    } else {
      int16_t tail[8];
      vst1q_s16(tail, packed);
      std::copy(tail, tail + n, out + i);
    }
  }
  vst1q_u32(d.state, r0);
  vst1q_u32(d.state + 4, r1);
}
#endif

const Kernels kScalar{toFloatScalar, stereoScalar, toInt16Scalar};
#if ZELIO_HAVE_SSE2
const Kernels kSse2{toFloatSse2, stereoSse2, toInt16Sse2};
#endif
#if ZELIO_HAVE_AVX2
const Kernels kAvx2{toFloatAvx2, stereoAvx2, toInt16Avx2};
#endif
#if ZELIO_HAVE_NEON
const Kernels kNeon{toFloatNeon, stereoNeon, toInt16Neon};
#endif

const zelio::simd::Tables<Kernels> kTables{&kScalar, ZELIO_IF_SSE2(&kSse2), ZELIO_IF_AVX2(&kAvx2),
                                           ZELIO_IF_NEON(&kNeon),
                                           nullptr};  // AVX-512 runs the AVX2 kernels

}  // namespace

const Kernels& kernels(zelio::simd::Level level) { return kTables.of(level); }

const Kernels& activeKernels() {
  static const Kernels& chosen = kernels(zelio::simd::active());
  return chosen;
}

void Cascade::set(int lane, double w0, double a, double q) {
  // Trapezoidal state-variable form of the bilinear transform prewarped at w0 (the peaking
  // biquad's): g = tan(w0 / 2), damping k = 1 / (q a), bell m1 = k (a^2 - 1).
  const double g = std::tan(w0 / 2.0);
  const double k = 1.0 / (q * a);
  const double s = 1.0 / (1.0 + g * (g + k));
  const double m = k * (a * a - 1.0);
  a1[lane] = static_cast<float>(s);
  a2[lane] = static_cast<float>(g * s);
  g2[lane] = static_cast<float>(2.0 * g);
  m1[lane] = static_cast<float>(m);
  p[lane] = static_cast<float>(1.0 + m * g * s);
}

void channel(Cascade& c, float* x, int64_t frames, int stride) {
  for (int64_t f = 0; f < frames; ++f) {
    float v = x[f * stride];
    for (int b = 0; b < c.bands; ++b) v = laneBand(c, b, v);
    x[f * stride] = v;
  }
}

#if defined(__SSE2__)
// Flush to zero and denormals are zero (MXCSR bits 15 and 6).
FlushDenormals::FlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040u); }
FlushDenormals::~FlushDenormals() { _mm_setcsr(mSaved); }
#elif defined(__arm__) && defined(__ARM_FP)
// Flush to zero (FPSCR bit 24), which NEON always does.
FlushDenormals::FlushDenormals() : mSaved(__builtin_arm_get_fpscr()) {
  __builtin_arm_set_fpscr(mSaved | (1u << 24));
}
FlushDenormals::~FlushDenormals() { __builtin_arm_set_fpscr(mSaved); }
#elif defined(__aarch64__)
// Flush to zero (FPCR bit 24), for the scalar and the vector forms alike; the register's
// upper half is reserved and reads as zero.
namespace {
uint64_t readFpcr() {
  uint64_t value = 0;
  asm volatile("mrs %0, fpcr" : "=r"(value));
  return value;
}
void writeFpcr(uint64_t value) { asm volatile("msr fpcr, %0" : : "r"(value)); }
}  // namespace
FlushDenormals::FlushDenormals() : mSaved(static_cast<unsigned>(readFpcr())) {
  writeFpcr(mSaved | (1u << 24));
}
FlushDenormals::~FlushDenormals() { writeFpcr(mSaved); }
#else
FlushDenormals::FlushDenormals() = default;
FlushDenormals::~FlushDenormals() = default;
#endif

}  // namespace omxal::eq
