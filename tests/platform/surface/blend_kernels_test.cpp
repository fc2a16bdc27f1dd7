// The compositor's vector blend kernels give exactly the pixels of the plain loop on every
// instruction set this CPU runs; textures of any size and position compose like the plain
// loop; a frame cleared under an opaque full-screen texture is never filled.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Blend.h"
#include "SurfaceEngine.h"
#include "core/Simd.h"

namespace zelio {
namespace {

using simd::Level;

constexpr int W = SurfaceEngine::kScreenWidth;
constexpr int H = SurfaceEngine::kScreenHeight;

uint32_t randomPixel(std::mt19937& random) {
  static const uint32_t kAlphas[] = {0, 1, 254, 255};
  const uint32_t pick = random() % 8;
  const uint32_t alpha = pick < 4 ? kAlphas[pick] : random() & 0xFF;
  return (alpha << 24) | (random() & 0x00FFFFFF);
}

std::vector<Level> vectorLevels() {
  std::vector<Level> levels;
  for (Level level : {Level::Sse2, Level::Avx2, Level::Neon}) {
    if (simd::supported(level)) levels.push_back(level);
  }
  return levels;
}

void expectSameBlend(Level level, const std::vector<uint32_t>& src, std::vector<uint32_t> dst,
                     int start, int n, const std::string& what) {
  std::vector<uint32_t> expected = dst;
  blend::blendRow(expected.data() + start, src.data() + start, n);
  blend::kernels(level).blendRow(dst.data() + start, src.data() + start, n);
  for (size_t i = 0; i < dst.size(); ++i) {
    ASSERT_EQ(dst[i], expected[i]) << simd::name(level) << " " << what << " pixel " << i;
  }
}

TEST(BlendKernels, RandomRowsOfEveryLengthAndStartMatchThePlainLoop) {
  std::mt19937 random(16);
  for (Level level : vectorLevels()) {
    for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 480}) {
      for (int start = 0; start < 9; ++start) {
        std::vector<uint32_t> src(520), dst(520);
        for (uint32_t& p : src) p = randomPixel(random);
        for (uint32_t& p : dst) p = randomPixel(random);
        expectSameBlend(level, src, dst, start, n,
                        "length " + std::to_string(n) + " start " + std::to_string(start));
      }
    }
  }
}

// Every source alpha with every pair of source and destination bytes: the rounding.
TEST(BlendKernels, EveryByteAndAlphaMatchesThePlainLoop) {
  std::vector<uint32_t> src(65536), dst(65536);
  for (Level level : vectorLevels()) {
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
      for (uint32_t i = 0; i < 65536; ++i) {
        const uint32_t s = i & 0xFF;
        const uint32_t d = i >> 8;
        src[i] = alpha << 24 | s << 16 | (255 - s) << 8 | s;
        dst[i] = d << 24 | d << 16 | (255 - d) << 8 | d;
      }
      expectSameBlend(level, src, dst, 0, 65536, "alpha " + std::to_string(alpha));
    }
  }
}

// The frame a sequence of draws should give, composed pixel by pixel with the plain loop.
struct Reference {
  std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(W) * H, 0xFF000000u);

  void draw(const std::vector<uint32_t>& pixels, int width, int height, int x, int y, bool copy) {
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) {
        const int fx = x + col, fy = y + row;
        if (fx < 0 || fy < 0 || fx >= W || fy >= H) continue;
        uint32_t& d = frame[size_t(fy) * W + fx];
        const uint32_t s = pixels[size_t(row) * width + col];
        if (copy) {
          d = s;
        } else {
          blend::blendRow(&d, &s, 1);
        }
      }
    }
  }
};

// Textures narrower than a vector, wider than the screen, off every edge and at negative
// positions compose like the plain loop with the kernels this process runs.
TEST(BlendKernels, TexturesOfAnySizeAndPlaceComposeLikeThePlainLoop) {
  struct Place {
    int width, height, x, y;
  };
  const Place kPlaces[] = {{1, 1, 0, 0},         {3, 2, 5, 7},       {7, 3, -2, -1},
                           {5, 4, W - 3, H - 2}, {W + 9, 2, -4, 10}, {9, 9, -20, -20},
                           {6, 6, W, 0},         {6, 6, 0, H},       {17, 5, -16, 100},
                           {W, H, 0, 0},         {W, H, -1, 1},      {33, 1, 200, -1}};
  std::mt19937 random(480);
  SurfaceEngine engine;
  Reference reference;
  engine.clear();
  for (const Place& p : kPlaces) {
    std::vector<uint32_t> pixels(size_t(p.width) * p.height);
    for (uint32_t& px : pixels) px = randomPixel(random);
    SurfaceTexture texture;
    ASSERT_EQ(texture.create(p.width, p.height, pixels.data()), 1);
    engine.drawTexture(texture, p.x, p.y, SE_MODE_BLEND);
    reference.draw(pixels, p.width, p.height, p.x, p.y, texture.isOpaque());
    ASSERT_EQ(std::vector<uint32_t>(engine.getFrame(), engine.getFrame() + size_t(W) * H),
              reference.frame)
        << p.width << "x" << p.height << " at " << p.x << "," << p.y << " with "
        << simd::name(simd::active());
  }
}

SurfaceTexture filled(int width, int height, uint32_t color) {
  std::vector<uint32_t> pixels(size_t(width) * height, color);
  SurfaceTexture texture;
  texture.create(width, height, pixels.data());
  return texture;
}

// A clear is replaced by an opaque texture that covers the frame, and settled for
// everything else: a smaller or translucent texture, a capture, reading the frame.
TEST(BlendKernels, AClearIsSkippedOnlyUnderAnOpaqueFullScreenTexture) {
  SurfaceEngine engine;
  const SurfaceTexture opaque = filled(W, H, 0xFF102030);
  const SurfaceTexture translucent = filled(W, H, 0x80FFFFFF);
  const SurfaceTexture corner = filled(2, 2, 0xFF00FF00);

  engine.clear(1.0f, 0.0f, 0.0f, 1.0f);
  engine.drawTexture(opaque, 0, 0, SE_MODE_BLEND);
  EXPECT_EQ(engine.getFrame()[0], 0xFF102030u);
  EXPECT_EQ(engine.getFrame()[size_t(W) * H - 1], 0xFF102030u);

  engine.clear(1.0f, 0.0f, 0.0f, 1.0f);  // red under a translucent white
  engine.drawTexture(translucent, 0, 0, SE_MODE_BLEND);
  EXPECT_EQ(engine.getFrame()[123], 0xFFFF8080u);

  engine.clear();  // a small opaque texture leaves the rest black
  engine.drawTexture(corner, 0, 0, SE_MODE_BLEND);
  EXPECT_EQ(engine.getFrame()[0], 0xFF00FF00u);
  EXPECT_EQ(engine.getFrame()[2], 0xFF000000u);

  engine.clear(0.0f, 0.0f, 1.0f, 1.0f);  // an opaque screen moved off by one does not cover
  engine.drawTexture(opaque, 1, 0, SE_MODE_BLEND);
  EXPECT_EQ(engine.getFrame()[0], 0xFF0000FFu);
  EXPECT_EQ(engine.getFrame()[1], 0xFF102030u);

  engine.clear(0.0f, 1.0f, 0.0f, 1.0f);  // a capture of a cleared frame holds the colour
  SurfaceTexture capture;
  engine.genSceneTexture(capture, H, false);
  EXPECT_EQ(capture.getPixels()[W * 10], 0xFF00FF00u);

  engine.clear();  // scene mode copies: a translucent full-screen capture replaces all
  engine.drawTexture(translucent, 0, 0, SE_MODE_SCENE);
  EXPECT_EQ(engine.getFrame()[7], 0x80FFFFFFu);
}

}  // namespace
}  // namespace zelio
