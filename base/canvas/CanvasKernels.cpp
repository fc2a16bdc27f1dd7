// Row kernels of the blending raster operations: the plain loops (the reference) and their
// vector forms, one per instruction set, with the same pixels. bitBlt_32 runs the set of
// pixel::activeRowKernels().

#include "canvas/CanvasPixel.h"
#include "core/PixelLanes.h"

namespace zelio::pixel {

const OverTables& overTables() {
  static const OverTables tables = [] {
    OverTables t{};
    for (uint32_t a = 0; a < 256; ++a) {
      for (uint32_t da = 0; da < 256; ++da) {
        const uint32_t n = 255 - ((255 - a) * (255 - da)) / 255;
        uint32_t w = n == 0 ? 0 : (a * 255) / n;
        if (w > 255) w = 255;
        t.alpha[(a << 8) | da] = static_cast<uint8_t>(n);
        t.weight[(a << 8) | da] = static_cast<uint8_t>(w);
      }
    }
    return t;
  }();
  return tables;
}

namespace {

// --- plain loops ---

// The mix is exact at the ends (k 0 keeps d, k 255 gives s), so only the alpha byte
// needs a choice and the loops stay free of branches.
void constAlphaScalar(uint32_t* d, const uint32_t* s, int n, uint32_t a) {
  for (int i = 0; i < n; ++i) d[i] = (d[i] & 0xFF000000) | mixColor(s[i], d[i], a);
}

void srcAlphaScalar(uint32_t* d, const uint32_t* s, int n) {
  for (int i = 0; i < n; ++i) {
    const uint32_t sv = s[i];
    const uint32_t a = alphaOf(sv);
    const uint32_t alpha = a == 255 ? 0xFF000000 : (d[i] & 0xFF000000);
    d[i] = alpha | mixColor(sv, d[i], a);
  }
}

void srcAlphaDimScalar(uint32_t* d, const uint32_t* s, int n) {
  for (int i = 0; i < n; ++i) {
    const uint32_t sv = s[i];
    const uint32_t a = alphaOf(sv);
    const uint32_t alpha = a == 255 ? 0xFF000000 : (d[i] & 0xFF000000);
    d[i] = alpha | mixColor(halfColor(sv), d[i], a);
  }
}

// Opaque and transparent source pixels (most of a picture) skip the arithmetic; the
// weight needs a division, so the partial ones go through the tables.
void alphaOverScalar(uint32_t* d, const uint32_t* s, int n) {
  const OverTables& t = overTables();
  for (int i = 0; i < n; ++i) {
    const uint32_t sv = s[i];
    const uint32_t a = alphaOf(sv);
    if (a == 255) {
      d[i] = sv;
    } else if (a != 0) {
      d[i] = over(sv, a, d[i], t);
    }
  }
}

// Vector loops read several pixels before writing them; rows that overlap other than
// exactly (a pixel onto itself) keep the pixel-by-pixel order of the plain loops.
bool overlapsShifted(const uint32_t* d, const uint32_t* s, int n) {
  return d != s && d < s + n && s < d + n;
}

// How the vector loops take each source pixel's weight and destination alpha.
enum class Weight {
  Constant,   // RASTER_CONST_ALPHA: the given alpha; the destination keeps its alpha
  Source,     // RASTER_SRC_ALPHA: the source alpha; 255 makes the destination opaque
  SourceDim,  // RASTER_SRC_ALPHA_DIM: the same with the source colours halved
};

#if ZELIO_HAVE_SSE2

// The colour of mix(s, d, k) with the alpha byte chosen as `Weight` says, four pixels.
template <Weight W>
inline __m128i mixFour(__m128i s, __m128i d, __m128i constant) {
  using namespace lanes::sse2;
  const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  __m128i colour = s;
  if constexpr (W == Weight::SourceDim) {
    colour = _mm_and_si128(_mm_srli_epi32(s, 1), _mm_set1_epi32(0x007F7F7F));
  }
  const __m128i kLow = W == Weight::Constant ? constant : alphas(low(s));
  const __m128i kHigh = W == Weight::Constant ? constant : alphas(high(s));
  const __m128i mixed = pack(div255Floor(mix(low(colour), low(d), kLow)),
                             div255Floor(mix(high(colour), high(d), kHigh)));
  __m128i alpha = _mm_and_si128(d, alphaByte);
  if constexpr (W != Weight::Constant) {
    const __m128i opaque =
        _mm_cmpeq_epi32(_mm_or_si128(s, _mm_set1_epi32(0x00FFFFFF)), _mm_set1_epi32(-1));
    alpha = _mm_or_si128(alpha, _mm_and_si128(opaque, alphaByte));
  }
  return _mm_or_si128(_mm_andnot_si128(alphaByte, mixed), alpha);
}

template <Weight W>
void mixRowSse2(uint32_t* d, const uint32_t* s, int n, uint32_t a) {
  using namespace lanes::sse2;
  const __m128i constant = _mm_set1_epi16(static_cast<short>(a));
  int i = 0;
  if (!overlapsShifted(d, s, n)) {
    for (; i + 4 <= n; i += 4) store(d + i, mixFour<W>(load(s + i), load(d + i), constant));
  }
  if constexpr (W == Weight::Constant) constAlphaScalar(d + i, s + i, n - i, a);
  if constexpr (W == Weight::Source) srcAlphaScalar(d + i, s + i, n - i);
  if constexpr (W == Weight::SourceDim) srcAlphaDimScalar(d + i, s + i, n - i);
}

void constAlphaSse2(uint32_t* d, const uint32_t* s, int n, uint32_t a) {
  mixRowSse2<Weight::Constant>(d, s, n, a);
}
void srcAlphaSse2(uint32_t* d, const uint32_t* s, int n) { mixRowSse2<Weight::Source>(d, s, n, 0); }
void srcAlphaDimSse2(uint32_t* d, const uint32_t* s, int n) {
  mixRowSse2<Weight::SourceDim>(d, s, n, 0);
}

// The constants of "over", made once per row and passed down (built where they are used,
// the compiler makes them again inside the loop).
struct OverLanes4 {
  __m128i byte;        // 255 in each 32-bit lane
  __m128i byteHalves;  // 255 in each 16-bit lane
  __m128i one;         // 1 in each 16-bit lane
  __m128i by257;       // 257 in each 16-bit lane
  __m128i alphaByte;   // 0xFF000000
};

inline OverLanes4 overLanes4() {
  OverLanes4 k{_mm_set1_epi32(255), _mm_set1_epi16(255), _mm_set1_epi16(1), _mm_set1_epi16(257),
               _mm_set1_epi32(static_cast<int>(0xFF000000u))};
  // Unknown values to the compiler, so it keeps them in registers.
  asm("" : "+x"(k.byte), "+x"(k.byteHalves), "+x"(k.one), "+x"(k.by257), "+x"(k.alphaByte));
  return k;
}

// floor(t / 255) in each 16-bit lane (t <= 65025).
inline __m128i div255FloorWith(const OverLanes4& k, __m128i t) {
  return _mm_mulhi_epu16(_mm_add_epi16(t, k.one), k.by257);
}

// mix(s, d, w) for four pixels, with each pixel's weight w (0-255) in the low 16 bits of
// its lane: red and blue sit in the two 16-bit halves of the lane, green and alpha in those
// of the lane shifted down a byte, so the weight (copied to both halves) applies to every
// channel without unpacking the pixels. The caller replaces the alpha byte.
inline __m128i mixWeighted(const OverLanes4& k, __m128i s, __m128i d, __m128i weight) {
  const __m128i weights = _mm_or_si128(weight, _mm_slli_epi32(weight, 16));
  const __m128i inverse = _mm_sub_epi16(k.byteHalves, weights);
  const __m128i rb =
      div255FloorWith(k, _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(s, k.byteHalves), weights),
                                       _mm_mullo_epi16(_mm_and_si128(d, k.byteHalves), inverse)));
  const __m128i ga =
      div255FloorWith(k, _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(s, 8), weights),
                                       _mm_mullo_epi16(_mm_srli_epi16(d, 8), inverse)));
  return _mm_or_si128(rb, _mm_slli_epi16(ga, 8));
}

// "Over" of four pixels, without branches: a = 255 gives n = 255 and weight 255 (d = s),
// a = 0 gives n = d.a and weight 0 (d unchanged). The weight a * 255 / n is at most 255;
// single precision divides such small integers exactly, so truncation gives the floor.
inline __m128i overFour(const OverLanes4& k, __m128i s, __m128i d) {
  const __m128i a = _mm_srli_epi32(s, 24);
  const __m128i da = _mm_srli_epi32(d, 24);
  // Products of two bytes fit the low 16-bit lane of each 32-bit lane.
  const __m128i rest = _mm_mullo_epi16(_mm_sub_epi32(k.byte, a), _mm_sub_epi32(k.byte, da));
  const __m128i n = _mm_sub_epi32(k.byte, div255FloorWith(k, rest));
  // n is 0 only when a is 0 too: 0 / 1 gives the weight 0.
  const __m128i divisor = _mm_or_si128(
      n, _mm_and_si128(_mm_cmpeq_epi32(n, _mm_setzero_si128()), _mm_srli_epi32(k.one, 16)));
  const __m128i weight = _mm_cvttps_epi32(
      _mm_div_ps(_mm_cvtepi32_ps(_mm_mullo_epi16(a, k.byte)), _mm_cvtepi32_ps(divisor)));
  return _mm_or_si128(_mm_andnot_si128(k.alphaByte, mixWeighted(k, s, d, weight)),
                      _mm_slli_epi32(n, 24));
}

// Over an opaque destination n is 255 and the weight is a itself (as in over()).
inline __m128i overOpaqueFour(const OverLanes4& k, __m128i s, __m128i d) {
  return _mm_or_si128(mixWeighted(k, s, d, _mm_srli_epi32(s, 24)), k.alphaByte);
}

inline bool opaqueFour(const OverLanes4& k, __m128i d) {
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, k.alphaByte), k.alphaByte)) == 0xFFFF;
}

void alphaOverSse2(uint32_t* d, const uint32_t* s, int n) {
  using namespace lanes::sse2;
  int i = 0;
  if (!overlapsShifted(d, s, n)) {
    const OverLanes4 k = overLanes4();
    for (; i + 4 <= n; i += 4) {
      const __m128i dv = load(d + i);
      const __m128i sv = load(s + i);
      store(d + i, opaqueFour(k, dv) ? overOpaqueFour(k, sv, dv) : overFour(k, sv, dv));
    }
  }
  alphaOverScalar(d + i, s + i, n - i);
}

#endif  // ZELIO_HAVE_SSE2

#if ZELIO_HAVE_AVX2

template <Weight W>
ZELIO_AVX2 inline __m256i mixEight(__m256i s, __m256i d, __m256i constant) {
  using namespace lanes::avx2;
  const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  __m256i colour = s;
  if constexpr (W == Weight::SourceDim) {
    colour = _mm256_and_si256(_mm256_srli_epi32(s, 1), _mm256_set1_epi32(0x007F7F7F));
  }
  const __m256i kLow = W == Weight::Constant ? constant : alphas(low(s));
  const __m256i kHigh = W == Weight::Constant ? constant : alphas(high(s));
  const __m256i mixed = pack(div255Floor(mix(low(colour), low(d), kLow)),
                             div255Floor(mix(high(colour), high(d), kHigh)));
  __m256i alpha = _mm256_and_si256(d, alphaByte);
  if constexpr (W != Weight::Constant) {
    const __m256i opaque = _mm256_cmpeq_epi32(_mm256_or_si256(s, _mm256_set1_epi32(0x00FFFFFF)),
                                              _mm256_set1_epi32(-1));
    alpha = _mm256_or_si256(alpha, _mm256_and_si256(opaque, alphaByte));
  }
  return _mm256_or_si256(_mm256_andnot_si256(alphaByte, mixed), alpha);
}

template <Weight W>
ZELIO_AVX2 void mixRowAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t a) {
  using namespace lanes::avx2;
  const __m256i constant = _mm256_set1_epi16(static_cast<short>(a));
  int i = 0;
  if (!overlapsShifted(d, s, n)) {
    for (; i + 8 <= n; i += 8) store(d + i, mixEight<W>(load(s + i), load(d + i), constant));
  }
  _mm256_zeroupper();  // the rest runs legacy-SSE code (see ZELIO_AVX2)
  mixRowSse2<W>(d + i, s + i, n - i, a);
}

ZELIO_AVX2 void constAlphaAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t a) {
  mixRowAvx2<Weight::Constant>(d, s, n, a);
}
ZELIO_AVX2 void srcAlphaAvx2(uint32_t* d, const uint32_t* s, int n) {
  mixRowAvx2<Weight::Source>(d, s, n, 0);
}
ZELIO_AVX2 void srcAlphaDimAvx2(uint32_t* d, const uint32_t* s, int n) {
  mixRowAvx2<Weight::SourceDim>(d, s, n, 0);
}

// OverLanes4 on eight pixels.
struct OverLanes8 {
  __m256i byte, byteHalves, one, by257, alphaByte;
};

ZELIO_AVX2 inline OverLanes8 overLanes8() {
  OverLanes8 k{_mm256_set1_epi32(255), _mm256_set1_epi16(255), _mm256_set1_epi16(1),
               _mm256_set1_epi16(257), _mm256_set1_epi32(static_cast<int>(0xFF000000u))};
  asm("" : "+x"(k.byte), "+x"(k.byteHalves), "+x"(k.one), "+x"(k.by257), "+x"(k.alphaByte));
  return k;
}

ZELIO_AVX2 inline __m256i div255FloorWith(const OverLanes8& k, __m256i t) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(t, k.one), k.by257);
}

// mixWeighted on eight pixels.
ZELIO_AVX2 inline __m256i mixWeightedEight(const OverLanes8& k, __m256i s, __m256i d,
                                           __m256i weight) {
  const __m256i weights = _mm256_or_si256(weight, _mm256_slli_epi32(weight, 16));
  const __m256i inverse = _mm256_sub_epi16(k.byteHalves, weights);
  const __m256i rb = div255FloorWith(
      k, _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(s, k.byteHalves), weights),
                          _mm256_mullo_epi16(_mm256_and_si256(d, k.byteHalves), inverse)));
  const __m256i ga =
      div255FloorWith(k, _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(s, 8), weights),
                                          _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inverse)));
  return _mm256_or_si256(rb, _mm256_slli_epi16(ga, 8));
}

ZELIO_AVX2 inline __m256i overEight(const OverLanes8& k, __m256i s, __m256i d) {
  const __m256i a = _mm256_srli_epi32(s, 24);
  const __m256i da = _mm256_srli_epi32(d, 24);
  const __m256i rest =
      _mm256_mullo_epi16(_mm256_sub_epi32(k.byte, a), _mm256_sub_epi32(k.byte, da));
  const __m256i n = _mm256_sub_epi32(k.byte, div255FloorWith(k, rest));
  // n is 0 only when a is 0 too: 0 / 1 gives the weight 0.
  const __m256i divisor = _mm256_max_epi32(n, _mm256_srli_epi32(k.one, 16));
  const __m256i weight = _mm256_cvttps_epi32(_mm256_div_ps(
      _mm256_cvtepi32_ps(_mm256_mullo_epi16(a, k.byte)), _mm256_cvtepi32_ps(divisor)));
  return _mm256_or_si256(_mm256_andnot_si256(k.alphaByte, mixWeightedEight(k, s, d, weight)),
                         _mm256_slli_epi32(n, 24));
}

// Over an opaque destination n is 255 and the weight is a itself (as in over()).
ZELIO_AVX2 inline __m256i overOpaqueEight(const OverLanes8& k, __m256i s, __m256i d) {
  return _mm256_or_si256(mixWeightedEight(k, s, d, _mm256_srli_epi32(s, 24)), k.alphaByte);
}

ZELIO_AVX2 void alphaOverAvx2(uint32_t* d, const uint32_t* s, int n) {
  using namespace lanes::avx2;
  int i = 0;
  if (!overlapsShifted(d, s, n)) {
    const OverLanes8 k = overLanes8();
    for (; i + 8 <= n; i += 8) {
      const __m256i dv = load(d + i);
      const __m256i sv = load(s + i);
      // Every alpha bit of the eight destination pixels set: all opaque.
      store(d + i, _mm256_testc_si256(dv, k.alphaByte) ? overOpaqueEight(k, sv, dv)
                                                       : overEight(k, sv, dv));
    }
  }
  _mm256_zeroupper();  // the rest runs legacy-SSE code (see ZELIO_AVX2)
  alphaOverSse2(d + i, s + i, n - i);
}

#endif  // ZELIO_HAVE_AVX2

#if ZELIO_HAVE_AVX512
// GCC 12's AVX-512 headers start some intrinsics from a deliberately undefined vector, which
// its own -Wmaybe-uninitialized then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// overEight on sixteen pixels (AVX-512 F and BW), with the same steps.
struct OverLanes16 {
  __m512i byte, byteHalves, one, by257, alphaByte;
};

ZELIO_AVX512 inline OverLanes16 overLanes16() {
  OverLanes16 k{_mm512_set1_epi32(255), _mm512_set1_epi16(255), _mm512_set1_epi16(1),
                _mm512_set1_epi16(257), _mm512_set1_epi32(static_cast<int>(0xFF000000u))};
  asm("" : "+v"(k.byte), "+v"(k.byteHalves), "+v"(k.one), "+v"(k.by257), "+v"(k.alphaByte));
  return k;
}

ZELIO_AVX512 inline __m512i div255FloorWith(const OverLanes16& k, __m512i t) {
  return _mm512_mulhi_epu16(_mm512_add_epi16(t, k.one), k.by257);
}

ZELIO_AVX512 inline __m512i mixWeightedSixteen(const OverLanes16& k, __m512i s, __m512i d,
                                               __m512i weight) {
  const __m512i weights = _mm512_or_si512(weight, _mm512_slli_epi32(weight, 16));
  const __m512i inverse = _mm512_sub_epi16(k.byteHalves, weights);
  const __m512i rb = div255FloorWith(
      k, _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(s, k.byteHalves), weights),
                          _mm512_mullo_epi16(_mm512_and_si512(d, k.byteHalves), inverse)));
  const __m512i ga =
      div255FloorWith(k, _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(s, 8), weights),
                                          _mm512_mullo_epi16(_mm512_srli_epi16(d, 8), inverse)));
  return _mm512_or_si512(rb, _mm512_slli_epi16(ga, 8));
}

ZELIO_AVX512 inline __m512i overSixteen(const OverLanes16& k, __m512i s, __m512i d) {
  const __m512i a = _mm512_srli_epi32(s, 24);
  const __m512i da = _mm512_srli_epi32(d, 24);
  const __m512i rest =
      _mm512_mullo_epi16(_mm512_sub_epi32(k.byte, a), _mm512_sub_epi32(k.byte, da));
  const __m512i n = _mm512_sub_epi32(k.byte, div255FloorWith(k, rest));
  // n is 0 only when a is 0 too: 0 / 1 gives the weight 0.
  const __m512i divisor = _mm512_max_epi32(n, _mm512_srli_epi32(k.one, 16));
  const __m512i weight = _mm512_cvttps_epi32(_mm512_div_ps(
      _mm512_cvtepi32_ps(_mm512_mullo_epi16(a, k.byte)), _mm512_cvtepi32_ps(divisor)));
  return _mm512_or_si512(_mm512_andnot_si512(k.alphaByte, mixWeightedSixteen(k, s, d, weight)),
                         _mm512_slli_epi32(n, 24));
}

ZELIO_AVX512 inline __m512i overOpaqueSixteen(const OverLanes16& k, __m512i s, __m512i d) {
  return _mm512_or_si512(mixWeightedSixteen(k, s, d, _mm512_srli_epi32(s, 24)), k.alphaByte);
}

ZELIO_AVX512 void alphaOverAvx512(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  if (!overlapsShifted(d, s, n)) {
    const OverLanes16 k = overLanes16();
    for (; i + 16 <= n; i += 16) {
      const __m512i dv = _mm512_loadu_si512(d + i);
      const __m512i sv = _mm512_loadu_si512(s + i);
      const bool opaque =
          _mm512_cmpeq_epi32_mask(_mm512_and_si512(dv, k.alphaByte), k.alphaByte) == 0xFFFF;
      _mm512_storeu_si512(d + i, opaque ? overOpaqueSixteen(k, sv, dv) : overSixteen(k, sv, dv));
    }
  }
  alphaOverAvx2(d + i, s + i, n - i);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif  // ZELIO_HAVE_AVX512

#if ZELIO_HAVE_NEON

template <Weight W>
void mixRowNeon(uint32_t* d, const uint32_t* s, int n, uint32_t a) {
  using namespace lanes::neon;
  const uint8x8_t constant = vdup_n_u8(static_cast<uint8_t>(a));
  const uint8x8_t opaque = vdup_n_u8(255);
  int i = 0;
  if (!overlapsShifted(d, s, n)) {
    for (; i + 8 <= n; i += 8) {
      uint8x8x4_t sv = load(s + i);
      uint8x8x4_t dv = load(d + i);
      const uint8x8_t k = W == Weight::Constant ? constant : sv.val[3];
      for (int c = 0; c < 3; ++c) {
        const uint8x8_t colour = W == Weight::SourceDim ? vshr_n_u8(sv.val[c], 1) : sv.val[c];
        dv.val[c] = div255Floor(mix(colour, dv.val[c], k));
      }
      if constexpr (W != Weight::Constant) {
        dv.val[3] = vbsl_u8(vceq_u8(sv.val[3], opaque), opaque, dv.val[3]);
      }
      store(d + i, dv);
    }
  }
  if constexpr (W == Weight::Constant) constAlphaScalar(d + i, s + i, n - i, a);
  if constexpr (W == Weight::Source) srcAlphaScalar(d + i, s + i, n - i);
  if constexpr (W == Weight::SourceDim) srcAlphaDimScalar(d + i, s + i, n - i);
}

void constAlphaNeon(uint32_t* d, const uint32_t* s, int n, uint32_t a) {
  mixRowNeon<Weight::Constant>(d, s, n, a);
}
void srcAlphaNeon(uint32_t* d, const uint32_t* s, int n) { mixRowNeon<Weight::Source>(d, s, n, 0); }
void srcAlphaDimNeon(uint32_t* d, const uint32_t* s, int n) {
  mixRowNeon<Weight::SourceDim>(d, s, n, 0);
}

// floor(numerator / divisor) for four lanes (numerator <= 65025, 1 <= divisor <= 255):
// a refined reciprocal estimate is off by at most one, and one step each way corrects it.
inline uint32x4_t divideFour(uint32x4_t numerator, uint32x4_t divisor) {
  const float32x4_t df = vcvtq_f32_u32(divisor);
  float32x4_t r = vrecpeq_f32(df);
  r = vmulq_f32(r, vrecpsq_f32(df, r));
  r = vmulq_f32(r, vrecpsq_f32(df, r));
  uint32x4_t q = vcvtq_u32_f32(vmulq_f32(vcvtq_f32_u32(numerator), r));
  // q + 1 while (q + 1) * divisor <= numerator; q - 1 while q * divisor > numerator.
  const uint32x4_t next = vaddq_u32(q, vdupq_n_u32(1));
  q = vbslq_u32(vcleq_u32(vmulq_u32(next, divisor), numerator), next, q);
  q = vbslq_u32(vcgtq_u32(vmulq_u32(q, divisor), numerator), vsubq_u32(q, vdupq_n_u32(1)), q);
  return q;
}

void alphaOverNeon(uint32_t* d, const uint32_t* s, int n) {
  using namespace lanes::neon;
  const uint8x8_t bytes = vdup_n_u8(255);
  int i = 0;
  if (!overlapsShifted(d, s, n)) {
    for (; i + 8 <= n; i += 8) {
      const uint8x8x4_t sv = load(s + i);
      uint8x8x4_t dv = load(d + i);
      const uint8x8_t a = sv.val[3];
      const uint8x8_t na =
          vsub_u8(bytes, div255Floor(vmull_u8(vsub_u8(bytes, a), vsub_u8(bytes, dv.val[3]))));
      const uint16x8_t numerator = vmull_u8(a, bytes);
      const uint16x8_t divisor = vmaxq_u16(vmovl_u8(na), vdupq_n_u16(1));
      const uint32x4_t wLow =
          divideFour(vmovl_u16(vget_low_u16(numerator)), vmovl_u16(vget_low_u16(divisor)));
      const uint32x4_t wHigh =
          divideFour(vmovl_u16(vget_high_u16(numerator)), vmovl_u16(vget_high_u16(divisor)));
      const uint8x8_t w = vmovn_u16(vcombine_u16(vmovn_u32(wLow), vmovn_u32(wHigh)));
      for (int c = 0; c < 3; ++c) dv.val[c] = div255Floor(mix(sv.val[c], dv.val[c], w));
      dv.val[3] = na;
      store(d + i, dv);
    }
  }
  alphaOverScalar(d + i, s + i, n - i);
}

#endif  // ZELIO_HAVE_NEON

const RowKernels kScalar{constAlphaScalar, srcAlphaScalar, srcAlphaDimScalar, alphaOverScalar};
#if ZELIO_HAVE_SSE2
const RowKernels kSse2{constAlphaSse2, srcAlphaSse2, srcAlphaDimSse2, alphaOverSse2};
#endif
#if ZELIO_HAVE_AVX2
const RowKernels kAvx2{constAlphaAvx2, srcAlphaAvx2, srcAlphaDimAvx2, alphaOverAvx2};
#endif
#if ZELIO_HAVE_AVX512
// "Over" is the one blend that gains from 16 pixels a vector; the others stay on AVX2.
const RowKernels kAvx512{constAlphaAvx2, srcAlphaAvx2, srcAlphaDimAvx2, alphaOverAvx512};
#endif
#if ZELIO_HAVE_NEON
const RowKernels kNeon{constAlphaNeon, srcAlphaNeon, srcAlphaDimNeon, alphaOverNeon};
#endif

const simd::Tables<RowKernels> kTables{&kScalar, ZELIO_IF_SSE2(&kSse2), ZELIO_IF_AVX2(&kAvx2),
                                       ZELIO_IF_NEON(&kNeon), ZELIO_IF_AVX512(&kAvx512)};

}  // namespace

const RowKernels& rowKernels(simd::Level level) { return kTables.of(level); }

const RowKernels& activeRowKernels() {
  static const RowKernels& chosen = rowKernels(simd::active());
  return chosen;
}

}  // namespace zelio::pixel
