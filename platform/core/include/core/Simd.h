#pragma once

// Which vector instruction set the pixel kernels (compositor and canvas) run with. Chosen
// once, on first use, from what the CPU offers; every level gives the same pixels.
//
// The environment variable ZELIO_SIMD forces a lower level: "baseline" the vector set
// every CPU of the build's target has (SSE2 on x86-64, NEON on an ARMv7 NEON build),
// "scalar" plain C++ loops. Unset, empty or "best" takes the widest the CPU runs.

namespace zelio::simd {

enum class Level {
  Scalar,
  Sse2,
  Avx2,
  Neon,
  Avx512,  // AVX-512 F and BW
};

// The level the kernels run with in this process (read once, thread-safe).
Level active();

// The build's baseline vector level (Scalar on a target without one).
Level baseline();

// Whether this CPU and build can run `level` (tests run every supported level).
bool supported(Level level);

// "scalar", "sse2", "avx2", "neon" or "avx512".
const char* name(Level level);

// The level a kernel family without AVX-512 forms runs at: its AVX2 kernels for AVX-512.
constexpr Level withoutAvx512(Level level) { return level == Level::Avx512 ? Level::Avx2 : level; }

// One table of kernels per level; null for a level the build lacks, which then gets the
// scalar table. A family with no AVX-512 kernels (null) runs its AVX2 ones there.
template <typename Table>
struct Tables {
  const Table* scalar;
  const Table* sse2;
  const Table* avx2;
  const Table* neon;
  const Table* avx512;

  const Table& of(Level level) const {
    if (!avx512) level = withoutAvx512(level);
    const Table* table = level == Level::Sse2     ? sse2
                         : level == Level::Avx2   ? avx2
                         : level == Level::Neon   ? neon
                         : level == Level::Avx512 ? avx512
                                                  : scalar;
    return table ? *table : *scalar;
  }
};

}  // namespace zelio::simd
