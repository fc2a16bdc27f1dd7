#pragma once

// Per-pixel arithmetic shared by the block transfers and the glyph compositing. Every
// function is inline so that the row loops calling them stay free of calls and can be
// vectorised.

#include <array>
#include <cstdint>

#include "core/Simd.h"

namespace zelio::pixel {

// floor(x / 255) for 0 <= x <= 65535 (every product of two bytes).
inline uint32_t div255(uint32_t x) { return (x * 0x8081u) >> 23; }

inline uint32_t alphaOf(uint32_t p) { return p >> 24; }

// (x * k + y * (255 - k)) / 255 for red, green and blue; the alpha byte of the result is 0.
// Red and blue share one word (16-bit lanes, no lane can carry into the next).
inline uint32_t mixColor(uint32_t x, uint32_t y, uint32_t k) {
  const uint32_t inv = 255 - k;
  uint32_t rb = (x & 0x00FF00FF) * k + (y & 0x00FF00FF) * inv;
  rb = ((rb + 0x00010001 + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  const uint32_t g = div255(((x >> 8) & 0xFF) * k + ((y >> 8) & 0xFF) * inv);
  return rb | (g << 8);
}

// Each colour byte halved, rounding down; alpha byte 0.
inline uint32_t halfColor(uint32_t p) { return (p >> 1) & 0x007F7F7F; }

// Tables of the "over" compositing of a source alpha a (1-254) over a destination alpha
// da: the new alpha n = 255 - (255 - a)(255 - da) / 255 and the source weight
// min(255, a * 255 / n). Indexed [a * 256 + da].
struct OverTables {
  std::array<uint8_t, 65536> alpha;
  std::array<uint8_t, 65536> weight;
};
const OverTables& overTables();

// Composites colour `src` (its own alpha byte ignored) with alpha a (1-254) over d.
// Over an opaque destination the new alpha stays 255 and the weight is a itself.
inline uint32_t over(uint32_t src, uint32_t a, uint32_t d, const OverTables& t) {
  if ((d >> 24) == 255) return 0xFF000000 | mixColor(src, d, a);
  const uint32_t index = (a << 8) | (d >> 24);
  const uint32_t n = t.alpha[index];
  const uint32_t w = t.weight[index];
  return (n << 24) | mixColor(src, d, w);
}

// Row kernels of the blending raster operations of bitBlt_32, d and s rows of n pixels
// (CanvasKernels.cpp): the plain loops and, per instruction set, vector forms with the
// same pixels.
struct RowKernels {
  void (*constAlpha)(uint32_t* d, const uint32_t* s, int n, uint32_t alpha);
  void (*srcAlpha)(uint32_t* d, const uint32_t* s, int n);
  void (*srcAlphaDim)(uint32_t* d, const uint32_t* s, int n);
  void (*alphaOver)(uint32_t* d, const uint32_t* s, int n);
};

// The kernels of one instruction set (the plain loops for a level this build lacks).
const RowKernels& rowKernels(simd::Level level);
// The kernels of simd::active(), chosen once.
const RowKernels& activeRowKernels();

}  // namespace zelio::pixel
