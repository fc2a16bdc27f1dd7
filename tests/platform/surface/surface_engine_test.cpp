/*
 * Drives the software compositor from outside: small textures with known colours are drawn into an
 * engine's frame, then single pixels are compared with values worked out here. The drawing tests
 * read the frame memory directly and need no device. The presenting tests go one step further,
 * through initialize and swapBuffer, and read the pixels back from a framebuffer file in the
 * fixture's device root. There the graphics folder must exist before initialize, and a swap must
 * come before the file is read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "DeviceRootFixture.h"
#include "SurfaceEngine.h"

namespace zelio {
namespace {

constexpr int W = SurfaceEngine::kScreenWidth;
constexpr int H = SurfaceEngine::kScreenHeight;

// The frame is W pixels a row with no padding, each 0xAARRGGBB. Nothing checks the range: x = W
// would read column 0 of the next row.
uint32_t pixel(const SurfaceEngine& engine, int x, int y) { return engine.getFrame()[y * W + x]; }

// The local vector may die on return because create copies the pixels.
SurfaceTexture solid(int width, int height, uint32_t color) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, color);
  SurfaceTexture texture;
  texture.create(width, height, pixels.data());
  return texture;
}

// Reference "over" of one channel as the compositor rounds it.
uint32_t mixChannel(uint32_t s, uint32_t d, uint32_t a) {
  // Adding 127 before the division rounds to the nearest value: 255 over 0 at alpha 128 is (32640
  // + 127) / 255 = 128. Alpha 0 gives exactly d and alpha 255 exactly s.
  return (s * a + d * (255 - a) + 127) / 255;
}

TEST(SurfaceTexture, CreateCopiesAndDetectsOpacityAssignmentTakesOver) {
  std::vector<uint32_t> pixels = {0xFF000001, 0xFF000002, 0xFF000003, 0x80000004};
  SurfaceTexture a;
  EXPECT_TRUE(a.isEmpty());
  ASSERT_EQ(a.create(2, 2, pixels.data()), 1);
  pixels[0] = 0;  // a copy, not a view
  EXPECT_EQ(a.getPixels()[0], 0xFF000001u);
  EXPECT_FALSE(a.isOpaque());
  // Starts at the second pixel, so it takes 0xFF000002 and 0xFF000003 and leaves out the
  // translucent last one. Creating again on a filled texture must work out the opacity afresh.
  ASSERT_EQ(a.create(1, 2, pixels.data() + 1), 1);
  EXPECT_TRUE(a.isOpaque());

  SurfaceTexture b;
  b = a;
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(b.getWidth(), 1);
  EXPECT_EQ(b.getHeight(), 2);
  b.destory();
  EXPECT_TRUE(b.isEmpty());

  Bitmap bitmap(2, 2, 16, pixels.data());
  EXPECT_EQ(b.create(bitmap), 0);  // only 32-bit bitmaps
  EXPECT_EQ(b.create(0, 5, pixels.data()), 0);
  EXPECT_TRUE(b.isEmpty());
}

TEST(SurfaceEngine, DrawClipsAtEveryScreenEdge) {
  SurfaceEngine engine;
  engine.clear();
  const SurfaceTexture texture = solid(100, 60, 0xFF112233);
  // 50 columns and 30 rows stay visible, so (49, 29) is the last pixel painted, and (50, 0) and
  // (0, 30) are the first ones outside.
  engine.drawTexture(texture, -50, -30, SE_MODE_BLEND);        // top-left corner
  engine.drawTexture(texture, W - 40, H - 20, SE_MODE_BLEND);  // bottom-right corner
  // Column W of one row is column 0 of the next in memory, so a missed clip here would also show
  // at (0, 30).
  engine.drawTexture(texture, W, 0, SE_MODE_BLEND);            // wholly outside
  engine.drawTexture(texture, -100, 0, SE_MODE_BLEND);         // wholly outside
  EXPECT_EQ(pixel(engine, 0, 0), 0xFF112233u);
  EXPECT_EQ(pixel(engine, 49, 29), 0xFF112233u);
  EXPECT_EQ(pixel(engine, 50, 0), 0xFF000000u);
  EXPECT_EQ(pixel(engine, 0, 30), 0xFF000000u);
  EXPECT_EQ(pixel(engine, W - 40, H - 20), 0xFF112233u);
  EXPECT_EQ(pixel(engine, W - 1, H - 1), 0xFF112233u);
  EXPECT_EQ(pixel(engine, W - 41, H - 1), 0xFF000000u);
}

TEST(SurfaceEngine, BlendsBySourceAlphaAndSceneModeCopies) {
  struct Case {
    uint32_t source;
    uint32_t frame;
  } cases[] = {
      {0x80FF0000, 0xFF0000FF},  // half red over blue
      {0x00FFFFFF, 0xFF123456},  // transparent: frame unchanged
      {0xFFABCDEF, 0xFF123456},  // opaque: source
      {0x40102030, 0x00000000},  // over a transparent frame
      {0xC0FFFFFF, 0x80808080},
  };
  for (const Case& c : cases) {
    SurfaceEngine engine;
    // clear takes red, green, blue, alpha as floats. Each byte / 255 must come back as the same
    // byte, or the expected blend would start from the wrong backdrop; the assertion below stops
    // the test if it does not.
    engine.clear(((c.frame >> 16) & 0xFF) / 255.0f, ((c.frame >> 8) & 0xFF) / 255.0f,
                 (c.frame & 0xFF) / 255.0f, (c.frame >> 24) / 255.0f);
    ASSERT_EQ(pixel(engine, 0, 0), c.frame);
    // A second opaque column keeps the texture from taking the opaque fast path.
    std::vector<uint32_t> pixels = {c.source, c.source};
    SurfaceTexture texture;
    texture.create(2, 1, pixels.data());
    engine.drawTexture(texture, 10, 10, SE_MODE_BLEND);
    const uint32_t a = c.source >> 24;
    // Alpha adds up instead of being mixed like the colours: 0xC0 over 0x80 is 192 + (128 * 63 +
    // 127) / 255 = 224.
    const uint32_t expectedAlpha = a + ((c.frame >> 24) * (255 - a) + 127) / 255;
    uint32_t expected = expectedAlpha << 24;
    for (int shift : {16, 8, 0}) {
      expected |= mixChannel((c.source >> shift) & 0xFF, (c.frame >> shift) & 0xFF, a) << shift;
    }
    EXPECT_EQ(pixel(engine, 10, 10), expected) << std::hex << c.source << " over " << c.frame;

    // Columns 20 and 21 were not touched by the blend at 10 and 11. The copy keeps the source's
    // alpha byte too.
    engine.drawTexture(texture, 20, 10, SE_MODE_SCENE);
    EXPECT_EQ(pixel(engine, 20, 10), c.source);
  }
}

TEST(SurfaceEngine, StretchesWithNearestPixelAndClipsTheSource) {
  SurfaceEngine engine;
  engine.clear();
  const std::vector<uint32_t> pixels = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  SurfaceTexture texture;
  texture.create(2, 2, pixels.data());
  engine.drawTexture(texture, 0, 0, 2, 2, 100, 100, 4, 4);
  // Low bytes of the expected pixels: doubling the size makes each source pixel a 2x2 block.
  const uint32_t expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(pixel(engine, 100 + x, 100 + y), 0xFF000000u | expected[y][x]) << x << "," << y;
    }
  }
  // A source rectangle reaching past the texture draws only the part that exists.
  engine.clear();
  // Only source pixel (1, 1), value 4, lies inside the 2x2 texture. The clip shrinks the
  // destination with the source, so one pixel is drawn, not a 3x3 block of it.
  engine.drawTexture(texture, 1, 1, 3, 3, 0, 0, 3, 3);
  EXPECT_EQ(pixel(engine, 0, 0), 0xFF000004u);
  EXPECT_EQ(pixel(engine, 1, 0), 0xFF000000u);
  EXPECT_EQ(pixel(engine, 0, 1), 0xFF000000u);
  // Destination partly off screen: no write outside the frame (checked by the sanitizer).
  engine.drawTexture(texture, 0, 0, 2, 2, W - 3, H - 3, 400, 400);
  // At 400 pixels for 2, the source column changes only after 200, so the three visible columns
  // and rows all show the first pixel.
  EXPECT_EQ(pixel(engine, W - 1, H - 1), 0xFF000001u);
}

TEST(SurfaceEngine, SceneCaptureAndScratchBitmap) {
  SurfaceEngine engine;
  engine.clear(0, 1, 0, 1);
  SurfaceTexture scene;
  engine.genSceneTexture(scene, 800, false);
  EXPECT_EQ(scene.getWidth(), W);
  EXPECT_EQ(scene.getHeight(), H);
  EXPECT_EQ(scene.getPixels()[W * H - 1], 0xFF00FF00u);

  // 200 x 100 at 32 bits is 80,000 bytes, but the storage behind the bitmap must hold
  // kDrawBufferBytes, which the memset below relies on.
  Bitmap* bitmap = engine.getDrawBitmap(200, 100);
  EXPECT_EQ(bitmap->getWidth(), 200);
  EXPECT_EQ(bitmap->getHeight(), 100);
  EXPECT_EQ(bitmap->getBitsPerPixel(), 32);
  // The resource loader fills up to a full screen plus 32 bytes whatever size was asked.
  memset(bitmap->getBits(), 0x7F, SurfaceEngine::kDrawBufferBytes);
}

class SurfacePresentTest : public test::DeviceRootTest {
 protected:
  std::string state() { return readFile("/dev/graphics/fb0.state"); }
  uint32_t framePixel(int buffer, int x, int y) {
    std::ifstream in(hostPath("/dev/graphics/fb0"), std::ios::binary);
    // Buffers lie one after the other in the file, 4 bytes a pixel.
    in.seekg(static_cast<std::streamoff>(buffer) * SurfaceEngine::kFrameBytes + (y * W + x) * 4);
    // Zeroed so that a missing or short file reads as 0, which differs from the opaque pixels
    // expected below.
    unsigned char bytes[4] = {};
    in.read(reinterpret_cast<char*>(bytes), 4);
    // The top byte is widened to unsigned first: as an int, 0xFF << 24 would not fit.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  }
};

TEST_F(SurfacePresentTest, FramesAlternateBuffersAndTheStateFileNamesTheLatest) {
  makeDir("/dev/graphics");
  SurfaceEngine engine;
  ASSERT_EQ(engine.initialize(), SE_SUCCESS);
  const SurfaceTexture texture = solid(10, 10, 0xFF102030);
  engine.clear();
  engine.drawTexture(texture, 5, 7, SE_MODE_BLEND);
  engine.swapBuffer();
  EXPECT_EQ(state(), "frame 1 buffer 0 blank 0\n");
  EXPECT_EQ(framePixel(0, 5, 7), 0xFF102030u);  // bytes B, G, R, A
  EXPECT_EQ(framePixel(0, 4, 7), 0xFF000000u);

  engine.clear(1, 1, 1, 1);
  engine.swapBuffer();
  EXPECT_EQ(state(), "frame 2 buffer 1 blank 0\n");
  EXPECT_EQ(framePixel(1, 5, 7), 0xFFFFFFFFu);
  EXPECT_EQ(framePixel(0, 5, 7), 0xFF102030u);  // the previous frame stays intact

  // Blanking rewrites the state file at once, without a swap, and leaves the frame and buffer
  // numbers alone.
  engine.setScreenBlank(true);
  EXPECT_EQ(state(), "frame 2 buffer 1 blank 1\n");
  EXPECT_EQ(std::filesystem::file_size(hostPath("/dev/graphics/fb0")),
            2u * SurfaceEngine::kFrameBytes);
}

TEST_F(SurfacePresentTest, WithoutAFramebufferFramesAreComposedAndNotShown) {
  // No /dev/graphics folder: fb0 cannot be created.
  SurfaceEngine engine;
  EXPECT_EQ(engine.initialize(), SE_CONTEXT_LOST);
  engine.clear();
  // A swap still counts the frame after initialize has failed.
  engine.swapBuffer();
  EXPECT_EQ(engine.getFrameCount(), 1u);
}

}  // namespace
}  // namespace zelio
