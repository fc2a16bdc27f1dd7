// Vector forms of the compositor's row kernels (Blend.h), one per instruction set, and the
// table that picks the one this process runs with.

#include "Blend.h"
#include "core/PixelLanes.h"
#include "core/Simd.h"

namespace zelio::blend {

namespace {

#if ZELIO_HAVE_SSE2
void blendRowSse2(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
  using namespace lanes::sse2;
  // The source alpha lane counts as 255 so that alpha composes "over" like the colours.
  const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = load(src + i);
    const __m128i d = load(dst + i);
    const __m128i sLow = low(s);
    const __m128i sHigh = high(s);
    const __m128i rLow = div255Round(mix(_mm_or_si128(sLow, alphaLanes), low(d), alphas(sLow)));
    const __m128i rHigh = div255Round(mix(_mm_or_si128(sHigh, alphaLanes), high(d), alphas(sHigh)));
    store(dst + i, pack(rLow, rHigh));
  }
  blendRow(dst + i, src + i, count - i);
}
#endif

#if ZELIO_HAVE_AVX2
ZELIO_AVX2 void blendRowAvx2(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
  using namespace lanes::avx2;
  const __m256i alphaLanes =
      _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i s = load(src + i);
    const __m256i d = load(dst + i);
    const __m256i sLow = low(s);
    const __m256i sHigh = high(s);
    const __m256i rLow = div255Round(mix(_mm256_or_si256(sLow, alphaLanes), low(d), alphas(sLow)));
    const __m256i rHigh =
        div255Round(mix(_mm256_or_si256(sHigh, alphaLanes), high(d), alphas(sHigh)));
    store(dst + i, pack(rLow, rHigh));
  }
  // The rest runs legacy-SSE code: clear the upper halves first (see ZELIO_AVX2).
  _mm256_zeroupper();
  blendRowSse2(dst + i, src + i, count - i);
}
#endif

#if ZELIO_HAVE_NEON
void blendRowNeon(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
  using namespace lanes::neon;
  const uint8x8_t opaque = vdup_n_u8(255);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint8x8x4_t s = load(src + i);
    uint8x8x4_t d = load(dst + i);
    const uint8x8_t a = s.val[3];
    d.val[0] = div255Round(mix(s.val[0], d.val[0], a));
    d.val[1] = div255Round(mix(s.val[1], d.val[1], a));
    d.val[2] = div255Round(mix(s.val[2], d.val[2], a));
    d.val[3] = div255Round(mix(opaque, d.val[3], a));
    store(dst + i, d);
  }
  blendRow(dst + i, src + i, count - i);
}
#endif

const Kernels kScalar{blendRow};
#if ZELIO_HAVE_SSE2
const Kernels kSse2{blendRowSse2};
#endif
#if ZELIO_HAVE_AVX2
const Kernels kAvx2{blendRowAvx2};
#endif
#if ZELIO_HAVE_NEON
const Kernels kNeon{blendRowNeon};
#endif

// Entries are positional: plain, SSE2, AVX2, NEON, AVX-512.
const simd::Tables<Kernels> kTables{&kScalar, ZELIO_IF_SSE2(&kSse2), ZELIO_IF_AVX2(&kAvx2),
                                    ZELIO_IF_NEON(&kNeon),
                                    nullptr};  // AVX-512 runs the AVX2 kernels

}  // namespace

const Kernels& kernels(simd::Level level) { return kTables.of(level); }

const Kernels& activeKernels() {
  // The level is asked for on the first call and the choice then stays for the life of the
  // process.
  static const Kernels& chosen = kernels(simd::active());
  return chosen;
}

}  // namespace zelio::blend
