#pragma once

// Lane helpers of the vector pixel kernels (compositor and canvas). A pixel is a 32-bit
// word 0xAARRGGBB; its bytes are widened to 16-bit lanes, where every product of two
// bytes fits (at most 255 * 255), so one instruction works on 8 (SSE2, NEON) or 16 (AVX2)
// channels at once. Each helper is the vector form of a scalar formula the kernels'
// tests check them against, exactly.
//
// x86: the sse2 helpers need nothing beyond x86-64; the avx2 ones (and kernels marked
// ZELIO_AVX512) are compiled for their set by attribute, so only code that checked the CPU
// (core/Simd.h) may call them. An AVX2 kernel that hands over to legacy-SSE or scalar code
// (its tail, a fall-back) clears the upper halves first with _mm256_zeroupper(): on many
// CPUs SSE code after dirty AVX state pays a transition on every instruction, and GCC does
// not insert vzeroupper before a tail call out of a target("avx2") function.
// ARM: the neon helpers work on planes of 8 pixels (one 8-byte vector per channel, as
// vld4 loads them).

#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#define ZELIO_HAVE_SSE2 1
#if defined(__GNUC__)
#define ZELIO_HAVE_AVX2 1
#define ZELIO_AVX2 __attribute__((target("avx2")))
#define ZELIO_HAVE_AVX512 1
#define ZELIO_AVX512 __attribute__((target("avx512f,avx512bw")))
#endif
#endif

#if defined(__ARM_NEON)
#include <arm_neon.h>
#define ZELIO_HAVE_NEON 1
#endif

// The argument where the build has the instruction set, else nullptr (kernel tables).
#if ZELIO_HAVE_SSE2
#define ZELIO_IF_SSE2(x) x
#else
#define ZELIO_IF_SSE2(x) nullptr
#endif
#if ZELIO_HAVE_AVX2
#define ZELIO_IF_AVX2(x) x
#else
#define ZELIO_IF_AVX2(x) nullptr
#endif
#if ZELIO_HAVE_AVX512
#define ZELIO_IF_AVX512(x) x
#else
#define ZELIO_IF_AVX512(x) nullptr
#endif
#if ZELIO_HAVE_NEON
#define ZELIO_IF_NEON(x) x
#else
#define ZELIO_IF_NEON(x) nullptr
#endif

namespace zelio::lanes {

#if ZELIO_HAVE_SSE2
namespace sse2 {

// Pixels 0-1 and 2-3 of four, each channel in a 16-bit lane.
inline __m128i low(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i high(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
inline __m128i pack(__m128i lo, __m128i hi) { return _mm_packus_epi16(lo, hi); }
inline __m128i load(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Every lane of a widened pixel set to that pixel's alpha lane.
inline __m128i alphas(__m128i wide) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF);
}
// x * k + y * (255 - k), lane by lane.
inline __m128i mix(__m128i x, __m128i y, __m128i k) {
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), k);
  return _mm_add_epi16(_mm_mullo_epi16(x, k), _mm_mullo_epi16(y, inverse));
}
// floor(t / 255) and round(t / 255) for 0 <= t <= 255 * 255: (u * 257) >> 16 with
// u = t + 1 and t + 128.
inline __m128i div255Floor(__m128i t) {
  return _mm_mulhi_epu16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_set1_epi16(257));
}
inline __m128i div255Round(__m128i t) {
  return _mm_mulhi_epu16(_mm_add_epi16(t, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

}  // namespace sse2
#endif

#if ZELIO_HAVE_AVX2
namespace avx2 {

// The sse2 helpers on eight pixels; unpacking and packing stay inside each 128-bit half,
// so pack(low(v), high(v)) gives the pixels back in order.
ZELIO_AVX2 inline __m256i low(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
ZELIO_AVX2 inline __m256i high(__m256i v) {
  return _mm256_unpackhi_epi8(v, _mm256_setzero_si256());
}
ZELIO_AVX2 inline __m256i pack(__m256i lo, __m256i hi) { return _mm256_packus_epi16(lo, hi); }
ZELIO_AVX2 inline __m256i load(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ZELIO_AVX2 inline void store(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
ZELIO_AVX2 inline __m256i alphas(__m256i wide) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(wide, 0xFF), 0xFF);
}
ZELIO_AVX2 inline __m256i mix(__m256i x, __m256i y, __m256i k) {
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), k);
  return _mm256_add_epi16(_mm256_mullo_epi16(x, k), _mm256_mullo_epi16(y, inverse));
}
ZELIO_AVX2 inline __m256i div255Floor(__m256i t) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(t, _mm256_set1_epi16(1)), _mm256_set1_epi16(257));
}
ZELIO_AVX2 inline __m256i div255Round(__m256i t) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(t, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

}  // namespace avx2
#endif

#if ZELIO_HAVE_NEON
namespace neon {

// Planes of 8 pixels: val[0] blue, [1] green, [2] red, [3] alpha.
inline uint8x8x4_t load(const uint32_t* p) { return vld4_u8(reinterpret_cast<const uint8_t*>(p)); }
inline void store(uint32_t* p, uint8x8x4_t v) { vst4_u8(reinterpret_cast<uint8_t*>(p), v); }

// x * k + y * (255 - k) in 16-bit lanes.
inline uint16x8_t mix(uint8x8_t x, uint8x8_t y, uint8x8_t k) {
  return vmlal_u8(vmull_u8(x, k), y, vsub_u8(vdup_n_u8(255), k));
}
// floor(t / 255) = (t + 1 + (t >> 8)) >> 8 and round(t / 255) = (u + (u >> 8)) >> 8
// with u = t + 128, narrowed to bytes.
inline uint8x8_t div255Floor(uint16x8_t t) {
  return vaddhn_u16(vaddq_u16(t, vdupq_n_u16(1)), vshrq_n_u16(t, 8));
}
inline uint8x8_t div255Round(uint16x8_t t) { return vraddhn_u16(t, vrshrq_n_u16(t, 8)); }

}  // namespace neon
#endif

}  // namespace zelio::lanes
