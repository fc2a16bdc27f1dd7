#pragma once

// Row kernels of the compositor. The plain loops here are the reference; BlendKernels.cpp
// has their vector forms (same pixels), and activeKernels() the set this process runs.

#include <cstddef>
#include <cstdint>

#include "core/Simd.h"

namespace zelio::blend {

// x / 255 rounded to nearest, for two 16-bit lanes at once (each lane at most 255 * 255).
inline uint32_t divide255Lanes(uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Source-over of non-premultiplied pixels onto a frame row: colour = s * a + d * (1 - a),
// alpha = a + d.a * (1 - a). a = 255 gives s, a = 0 leaves d exactly as it was.
inline void blendRow(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t s = src[i];
    const uint32_t d = dst[i];
    const uint32_t a = s >> 24;
    const uint32_t ia = 255u - a;
    const uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia;
    // Alpha and green lanes; the source alpha lane counts as 255 so alpha composes "over".
    const uint32_t ag =
        (((s >> 8) & 0x000000FFu) | 0x00FF0000u) * a + ((d >> 8) & 0x00FF00FFu) * ia;
    dst[i] = divide255Lanes(rb) | (divide255Lanes(ag) << 8);
  }
}

// Copies count pixels and reports whether every one of them has alpha 255.
inline bool copyAndCheckOpaque(uint32_t* __restrict dst, const uint32_t* __restrict src,
                               size_t count) {
  uint32_t all = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t s = src[i];
    dst[i] = s;
    all &= s;
  }
  return (all >> 24) == 0xFFu;
}

// One set of row kernels. blendRow's rows never overlap (a texture onto the frame).
struct Kernels {
  void (*blendRow)(uint32_t* __restrict dst, const uint32_t* __restrict src, int count);
};

// The kernels of one instruction set (the plain loops for a level this build lacks).
const Kernels& kernels(simd::Level level);
// The kernels of simd::active(), chosen once.
const Kernels& activeKernels();

}  // namespace zelio::blend
