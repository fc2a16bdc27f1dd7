// The vector row kernels of the blending raster operations give exactly the pixels of the
// plain loops, on every instruction set this CPU runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "canvas/Canvas.h"
#include "canvas/CanvasPixel.h"
#include "core/Simd.h"

namespace zelio {
namespace {

using pixel::RowKernels;
using simd::Level;

std::vector<Level> vectorLevels() {
  std::vector<Level> levels;
  for (Level level : {Level::Sse2, Level::Avx2, Level::Neon, Level::Avx512}) {
    if (simd::supported(level)) levels.push_back(level);
  }
  return levels;
}

// Random pixels whose alpha is mostly one of the edge values 0, 1, 254 and 255.
uint32_t randomPixel(std::mt19937& random) {
  static const uint32_t kAlphas[] = {0, 1, 254, 255};
  const uint32_t pick = random() % 8;
  const uint32_t alpha = pick < 4 ? kAlphas[pick] : random() & 0xFF;
  return (alpha << 24) | (random() & 0x00FFFFFF);
}

enum class Op { ConstAlpha, SrcAlpha, SrcAlphaDim, AlphaOver };
constexpr Op kOps[] = {Op::ConstAlpha, Op::SrcAlpha, Op::SrcAlphaDim, Op::AlphaOver};

const char* opName(Op op) {
  switch (op) {
    case Op::ConstAlpha:
      return "const alpha";
    case Op::SrcAlpha:
      return "src alpha";
    case Op::SrcAlphaDim:
      return "src alpha dim";
    case Op::AlphaOver:
      return "alpha over";
  }
  return "";
}

void run(const RowKernels& k, Op op, uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  switch (op) {
    case Op::ConstAlpha:
      return k.constAlpha(d, s, n, alpha);
    case Op::SrcAlpha:
      return k.srcAlpha(d, s, n);
    case Op::SrcAlphaDim:
      return k.srcAlphaDim(d, s, n);
    case Op::AlphaOver:
      return k.alphaOver(d, s, n);
  }
}

// Runs the operation on the same row with the plain loops and with `level`; both rows
// must match pixel for pixel, and nothing outside the row may change.
void expectSameRow(Level level, Op op, const std::vector<uint32_t>& src,
                   const std::vector<uint32_t>& dst, int start, int n, uint32_t alpha,
                   const std::string& what) {
  std::vector<uint32_t> expected = dst;
  std::vector<uint32_t> actual = dst;
  run(pixel::rowKernels(Level::Scalar), op, expected.data() + start, src.data() + start, n, alpha);
  run(pixel::rowKernels(level), op, actual.data() + start, src.data() + start, n, alpha);
  for (size_t i = 0; i < dst.size(); ++i) {
    ASSERT_EQ(actual[i], expected[i])
        << simd::name(level) << " " << opName(op) << " " << what << " pixel " << i << " src "
        << std::hex << src[i] << " dst " << dst[i];
  }
}

TEST(RowKernelsTest, RandomRowsOfEveryLengthAndStartMatchThePlainLoops) {
  std::mt19937 random(16);
  constexpr int kRoom = 600;
  for (Level level : vectorLevels()) {
    for (Op op : kOps) {
      for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 480, 481}) {
        for (int start = 0; start < 9; ++start) {
          std::vector<uint32_t> src(kRoom), dst(kRoom);
          for (uint32_t& p : src) p = randomPixel(random);
          for (uint32_t& p : dst) p = randomPixel(random);
          const uint32_t alpha = random() % 4 == 0 ? (random() % 2) * 255 : random() & 0xFF;
          expectSameRow(level, op, src, dst, start, n, alpha,
                        "length " + std::to_string(n) + " start " + std::to_string(start));
        }
      }
    }
  }
}

// Every pair of source and destination alpha (the division of "over" and the edge cases
// of each operation), with random colours.
TEST(RowKernelsTest, EveryPairOfAlphasMatchesThePlainLoops) {
  std::mt19937 random(255);
  std::vector<uint32_t> src(65536), dst(65536);
  for (uint32_t i = 0; i < 65536; ++i) {
    src[i] = (i & 0xFF) << 24 | (random() & 0x00FFFFFF);
    dst[i] = (i >> 8) << 24 | (random() & 0x00FFFFFF);
  }
  for (Level level : vectorLevels()) {
    for (Op op : kOps) {
      for (uint32_t alpha : {0u, 1u, 128u, 254u, 255u}) {
        expectSameRow(level, op, src, dst, 0, 65536, alpha, "alpha pairs");
        if (op != Op::ConstAlpha) break;
      }
    }
  }
}

// Every source and destination byte for every weight: the rounding of the mix.
TEST(RowKernelsTest, EveryByteAndWeightMixesLikeThePlainLoops) {
  std::vector<uint32_t> src(65536), dst(65536);
  for (Level level : vectorLevels()) {
    for (uint32_t weight = 0; weight < 256; ++weight) {
      for (uint32_t i = 0; i < 65536; ++i) {
        const uint32_t s = i & 0xFF;
        const uint32_t d = i >> 8;
        src[i] = weight << 24 | s << 16 | (255 - s) << 8 | s;
        dst[i] = (255 - weight) << 24 | d << 16 | d << 8 | (255 - d);
      }
      expectSameRow(level, Op::SrcAlpha, src, dst, 0, 65536, 0, "weight " + std::to_string(weight));
      expectSameRow(level, Op::ConstAlpha, src, dst, 0, 65536, weight,
                    "weight " + std::to_string(weight));
      expectSameRow(level, Op::AlphaOver, src, dst, 0, 65536, 0,
                    "weight " + std::to_string(weight));
    }
  }
}

// A block onto an overlapping part of the same bitmap keeps the pixel-by-pixel result.
TEST(RowKernelsTest, OverlappingRowsKeepThePlainLoopsOrder) {
  std::mt19937 random(3);
  for (Level level : vectorLevels()) {
    for (Op op : kOps) {
      for (int shift : {-5, -1, 0, 1, 3, 8}) {
        std::vector<uint32_t> expected(64), actual;
        for (uint32_t& p : expected) p = randomPixel(random);
        actual = expected;
        const int from = 20, to = 20 + shift;
        run(pixel::rowKernels(Level::Scalar), op, expected.data() + to, expected.data() + from, 30,
            77);
        run(pixel::rowKernels(level), op, actual.data() + to, actual.data() + from, 30, 77);
        EXPECT_EQ(actual, expected) << simd::name(level) << " " << opName(op) << " shift " << shift;
      }
    }
  }
}

// bitBlt_32 and drawBitmap run the active kernels: blocks of every size and position,
// partly or wholly off the bitmap and with negative corners, give the pixels of the plain
// loops, and nothing outside the visible part changes.
TEST(RowKernelsTest, ClippedBlocksThroughTheCanvasMatchThePlainLoops) {
  constexpr int kW = 37, kH = 11;
  std::mt19937 random(7);
  struct Block {
    int x, y, w, h;
  };
  const Block kBlocks[] = {{0, 0, kW, kH},  {-3, -2, 10, 5}, {30, 8, 20, 20},
                           {-50, 0, 10, 3}, {0, 40, 5, 5},   {5, 5, 1, 1},
                           {2, 3, 0, 4},    {4, 1, 3, 0},    {-1, -1, kW + 2, kH + 2},
                           {36, 0, 1, kH},  {1, 1, 7, 9}};
  for (const Block& b : kBlocks) {
    std::vector<uint32_t> src(size_t(std::max(b.w, 0)) * std::max(b.h, 0) + 1);
    for (uint32_t& p : src) p = randomPixel(random);
    std::vector<uint32_t> pixels(kW * kH);
    for (uint32_t& p : pixels) p = randomPixel(random);
    std::vector<uint32_t> expected = pixels;
    for (int y = 0; y < b.h; ++y) {
      for (int x = 0; x < b.w; ++x) {
        const int px = b.x + x, py = b.y + y;
        if (px < 0 || py < 0 || px >= kW || py >= kH) continue;
        pixel::rowKernels(Level::Scalar)
            .alphaOver(&expected[size_t(py) * kW + px], &src[size_t(y) * b.w + x], 1);
      }
    }
    Bitmap bitmap(kW, kH, 32, pixels.data());
    Canvas canvas;
    canvas.select(&bitmap);
    canvas.mViewRect.set(0, 0, kW, kH);
    canvas.drawBitmap(reinterpret_cast<int*>(src.data()), b.x, b.y, b.w, b.h, false);
    EXPECT_EQ(pixels, expected) << "block " << b.x << "," << b.y << " " << b.w << "x" << b.h
                                << " with " << simd::name(simd::active());
  }
}

TEST(RowKernelsTest, TheEnvironmentForcesTheBaseline) {
  const char* forced = std::getenv("ZELIO_SIMD");
  if (forced && std::string(forced) == "baseline") {
    EXPECT_EQ(simd::active(), simd::baseline());
  } else {
    EXPECT_TRUE(simd::supported(simd::active()));
    EXPECT_NE(simd::active(), Level::Scalar) << "this build has a vector baseline";
  }
}

}  // namespace
}  // namespace zelio
