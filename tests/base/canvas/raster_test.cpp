/*
 * Checks pixel drawing at several levels, from one blended pixel up to images taken from a
 * resource file. The lowest tests call bitBlt_32 on small arrays and compare the result with
 * values worked out from each formula. The canvas tests bind a small bitmap over mPixels, draw
 * through mCanvas and read the pixels back, checking the returned value and the clipping together.
 * The resource tests open a generated file through gSessionLocal and point the shared stock bitmap
 * at their own pixels, so they must restore that bitmap before the pixels are freed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "CanvasTestSupport.h"
#include "DeviceRootFixture.h"
#include "canvas/Brush.h"
#include "canvas/Canvas.h"
#include "canvas/Region.h"
#include "party/DeviceRoot.h"
#include "party/Resource.h"
#include "party/Session.h"
#include "view/View.h"

namespace zelio {
namespace {

using test::CanvasTest;

// Both pixels are passed by value, so the 1 x 1 blit works on local copies and the blended
// destination is the return value. An operation that draws nothing therefore gives back dst
// unchanged.
uint32_t blendOne(unsigned long rop, uint32_t src, uint32_t dst, unsigned long alpha = 0) {
  bitBlt_32(&dst, 1, 0, 0, 1, 1, &src, 1, 0, 0, rop, alpha, nullptr);
  return dst;
}

struct RopCase {
  const char* name;
  unsigned long rop;
  uint32_t src;
  uint32_t dst;
  // Weight of the source from 0 to 255 for RASTER_CONST_ALPHA; the rows for other operations pass
  // 0.
  unsigned long alpha;
  // For "const alpha 100" red is (0x40 * 155 + 0x10 * 100) / 255 = 11520 / 255 = 45, or 0x2D, and
  // the top byte stays the destination's 0x80. For "half blend" red is (0x11 + 0xFF) / 2 = 0x88.
  uint32_t expected;
};

// Every value worked out by hand from the operation's formula.
const RopCase kRopCases[] = {
    {"copy", RASTER_COPY, 0x12345678, 0xFFFFFFFF, 0, 0x12345678},
    {"const alpha 100", RASTER_CONST_ALPHA, 0xFF102030, 0x80405060, 100, 0x802D3D4D},
    {"const alpha 0 keeps colour", RASTER_CONST_ALPHA, 0xFF102030, 0x80405060, 0, 0x80405060},
    {"half blend", RASTER_HALF_BLEND, 0xFF112233, 0x40FF0081, 0, 0x4088115A},
    {"src alpha partial", RASTER_SRC_ALPHA, 0x80FF0000, 0xFF0000FF, 0, 0xFF80007F},
    {"src alpha opaque copies", RASTER_SRC_ALPHA, 0xFF102030, 0x11223344, 0, 0xFF102030},
    {"src alpha transparent", RASTER_SRC_ALPHA, 0x00FFFFFF, 0x11223344, 0, 0x11223344},
    {"src alpha dim partial", RASTER_SRC_ALPHA_DIM, 0x80FF0000, 0xFF0000FF, 0, 0xFF3F007F},
    {"src alpha dim opaque", RASTER_SRC_ALPHA_DIM, 0xFFFF8041, 0x00000000, 0, 0xFF7F4020},
    {"src alpha dim transparent", RASTER_SRC_ALPHA_DIM, 0x00FF8041, 0x01020304, 0, 0x01020304},
    {"dim copy", RASTER_DIM_COPY, 0x80FF8041, 0xFFFFFFFF, 0, 0x807F4020},
    {"over: red 128 on transparent black", RASTER_ALPHA_OVER, 0x80FF0000, 0x00000000, 0,
     0x80FF0000},
    {"over: red 128 on opaque blue", RASTER_ALPHA_OVER, 0x80FF0000, 0xFF0000FF, 0, 0xFF80007F},
    {"over: white 64 on black 128", RASTER_ALPHA_OVER, 0x40FFFFFF, 0x80000000, 0, 0xA0666666},
    {"over: opaque source copies", RASTER_ALPHA_OVER, 0xFF010203, 0x80FFFFFF, 0, 0xFF010203},
    {"unknown operation does nothing", 0x12345678, 0xFF000000, 0x11223344, 0, 0x11223344},
};

TEST(BitBltTest, RasterOperationsGiveHandCheckedPixels) {
  for (const RopCase& c : kRopCases) {
    EXPECT_EQ(blendOne(c.rop, c.src, c.dst, c.alpha), c.expected) << c.name;
  }
}

TEST(BitBltTest, TransparentSourceNeverChangesTheDestination) {
  // Two of the sources carry colour under a zero alpha, so an operation that added the colour
  // without weighting it would show up.
  for (uint32_t src : {0x00000000u, 0x00FFFFFFu, 0x00123456u}) {
    for (uint32_t dst : {0x00000000u, 0xFF0000FFu, 0x7F808080u}) {
      EXPECT_EQ(blendOne(RASTER_ALPHA_OVER, src, dst), dst);
      EXPECT_EQ(blendOne(RASTER_SRC_ALPHA, src, dst), dst);
    }
  }
}

// The "over" operation against its formula written out plainly, for every pair of
// source and destination alpha.
TEST(BitBltTest, AlphaOverMatchesItsFormulaForEveryAlphaPair) {
  // The top byte of these colours is zero so that the loops can OR each alpha into it.
  const uint32_t colours[][2] = {{0x00FF8001, 0x0000FF7E}, {0x00123456, 0x00FEDCBA}};
  for (const auto& pair : colours) {
    // Alpha 0 and 255 are left to the hand-checked cases. Starting at 1 also keeps n at 1 or more,
    // so the division below can't be by zero; with a and da both 0, n would be 0.
    for (uint32_t a = 1; a < 255; ++a) {
      for (uint32_t da = 0; da < 256; ++da) {
        const uint32_t s = (a << 24) | pair[0];
        const uint32_t d = (da << 24) | pair[1];
        // n is the resulting alpha and w the source's share of the colour. With a = 64 and da =
        // 128, n = 255 - 191 * 127 / 255 = 160 and w = 64 * 255 / 160 = 102, which gives the
        // 0xA0666666 of the white on black case.
        const uint32_t n = 255 - ((255 - a) * (255 - da)) / 255;
        uint32_t w = (a * 255) / n;
        if (w > 255) w = 255;
        uint32_t expected = n << 24;
        for (int shift : {16, 8, 0}) {
          const uint32_t sc = (s >> shift) & 0xFF;
          const uint32_t dc = (d >> shift) & 0xFF;
          expected |= ((dc * (255 - w) + sc * w) / 255) << shift;
        }
        // ASSERT stops at the first mismatch; the loops make 130048 comparisons, and one fault
        // could otherwise flood the log.
        ASSERT_EQ(blendOne(RASTER_ALPHA_OVER, s, d), expected) << "a=" << a << " da=" << da;
      }
    }
  }
}

TEST(BitBltTest, BlockUsesBothStridesAndOffsets) {
  std::vector<uint32_t> src(4 * 3);
  for (size_t i = 0; i < src.size(); ++i) src[i] = 0xFF000000 | uint32_t(i);
  std::vector<uint32_t> dst(5 * 4, 0);
  // The strides 5 and 4 differ on purpose, so mixing them up moves the second row. Source pixel
  // (1, 1), index 5, must land at (3, 2), index 13.
  EXPECT_EQ(bitBlt_32(dst.data(), 5, 3, 2, 2, 2, src.data(), 4, 1, 1, RASTER_COPY, 0, nullptr), 1);
  std::vector<uint32_t> expected(5 * 4, 0);
  expected[2 * 5 + 3] = src[1 * 4 + 1];
  expected[2 * 5 + 4] = src[1 * 4 + 2];
  expected[3 * 5 + 3] = src[2 * 4 + 1];
  expected[3 * 5 + 4] = src[2 * 4 + 2];
  EXPECT_EQ(dst, expected);
}

using BindTest = CanvasTest;

TEST_F(BindTest, RenewSelectsTheStockObjectsAndTheViewRectangle) {
  bind(480, 800, 0);
  StockGraphic& stock = gSessionLocal.mStockGraphic;
  // Colour, mode and region are changed first, so the checks after renew prove a reset and not
  // just the values of a fresh canvas.
  mCanvas.setTextColor(0x123456);
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  Region region(Rect(0, 0, 5, 5));
  mCanvas.select(&region);
  const Rect place(10, 20, 110, 220);
  View view(nullptr, nullptr, &place, 0);
  mCanvas.renew(&view);
  EXPECT_EQ(mCanvas.mBitmap, &stock.mBitmap);
  EXPECT_EQ(mCanvas.mFont, &stock.mFont);
  EXPECT_EQ(mCanvas.mPen, &stock.mPen);
  EXPECT_EQ(mCanvas.mBrush, &stock.mBrush);
  EXPECT_EQ(mCanvas.mRegion, nullptr);
  EXPECT_EQ(mCanvas.mViewPos, Point(10, 20));
  EXPECT_EQ(mCanvas.mViewRect, view.mRect);
  EXPECT_EQ(mCanvas.mTextColor, 0u);
  EXPECT_EQ(mCanvas.mBkColor, 0xffffffu);
  EXPECT_EQ(mCanvas.mBkMode, TEXT_BK_OPAQUE);
  Rect clip;
  EXPECT_EQ(mCanvas.getClipRect(clip), 1);
  EXPECT_EQ(clip, view.mRect);

  mCanvas.renew(nullptr);
  EXPECT_EQ(mCanvas.mViewPos, Point(0, 0));
  // Without a view the rectangle covers the whole stock bitmap, and the origin goes back to (0,
  // 0).
  EXPECT_EQ(mCanvas.mViewRect, Rect(0, 0, 480, 800));
  Bitmap other;
  // select returns the object of the same kind that was selected before, so a caller can restore
  // it. The region starts from null here because renew dropped the one chosen earlier.
  EXPECT_EQ(mCanvas.select(&other), &stock.mBitmap);
  EXPECT_EQ(mCanvas.select(&region), nullptr);
  EXPECT_EQ(mCanvas.select(static_cast<Region*>(nullptr)), &region);
}

TEST_F(BindTest, ClipIsEmptyAsSoonAsOneIntersectionIs) {
  bind(100, 100, 0);
  Region far(Rect(200, 200, 300, 300));
  mCanvas.select(&far);
  // Starts with non-zero values to show that an empty result clears the rectangle as well as
  // returning 0.
  Rect clip(1, 2, 3, 4);
  EXPECT_EQ(mCanvas.getClipRect(clip), 0);
  EXPECT_EQ(clip, Rect(0, 0, 0, 0));
  Region init(Rect(10, 10, 50, 50));
  Region inner(Rect(20, 0, 100, 30));
  mCanvas.mInitRegion = &init;
  mCanvas.select(&inner);
  EXPECT_EQ(mCanvas.getClipRect(clip), 1);
  // The left edge 20 and bottom 30 come from inner, the top 10 and right 50 from init. The 100 x
  // 100 bitmap cuts nothing more.
  EXPECT_EQ(clip, Rect(20, 10, 50, 30));
}

using FillTest = CanvasTest;

TEST_F(FillTest, ClearWritesEveryPixelAndNeedsDepth32) {
  bind(3, 2, 0x12345678);
  EXPECT_EQ(mCanvas.clear(0xff000000), 1);
  EXPECT_EQ(mPixels, std::vector<uint32_t>(6, 0xff000000));

  // Shares the storage of the 32-bit bitmap, so a write by the refused call would be visible in
  // mPixels.
  Bitmap shallow(3, 2, 16, mPixels.data());
  mCanvas.select(&shallow);
  EXPECT_EQ(mCanvas.clear(0xffffffff), 0);
  EXPECT_EQ(mPixels, std::vector<uint32_t>(6, 0xff000000));
  mCanvas.select(static_cast<Bitmap*>(nullptr));
  EXPECT_EQ(mCanvas.clear(0xffffffff), 0);
}

TEST_F(FillTest, FillStoresTheColourAlphaIncludedWithoutBlending) {
  bind(4, 4, 0xFFFFFFFF);
  Brush brush;
  // The colour has alpha 0. A blending fill would leave the white background, while a plain store
  // leaves 0x00123456.
  brush.set(0, 0x00123456, 0);
  Rect rect(1, 1, 3, 3);
  EXPECT_EQ(mCanvas.fillRect(rect, brush), 1);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // The right and bottom edges are exclusive: Rect(1, 1, 3, 3) covers x and y 1 and 2, four
      // pixels.
      const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
      EXPECT_EQ(at(x, y), inside ? 0x00123456u : 0xFFFFFFFFu) << x << "," << y;
    }
  }
}

TEST_F(FillTest, FillIsClippedByBitmapRegionAndEmptyRectangles) {
  bind(4, 4, 0);
  Brush brush;
  brush.set(0, 0xFF00FF00, 0);
  // Only x 0 and 1 in row 0 remain once the negative part is cut off, which the next four checks
  // pin at the edges.
  Rect outside(-5, -5, 2, 1);
  EXPECT_EQ(mCanvas.fillRect(outside, brush), 1);
  EXPECT_EQ(at(0, 0), 0xFF00FF00u);
  EXPECT_EQ(at(1, 0), 0xFF00FF00u);
  EXPECT_EQ(at(2, 0), 0u);
  EXPECT_EQ(at(0, 1), 0u);

  const auto before = mPixels;
  // In turn a rectangle of zero width, an inverted one and one beyond the bitmap. Each must return
  // 0 and leave the pixels alone.
  for (Rect bad : {Rect(2, 2, 2, 3), Rect(3, 3, 1, 1), Rect(10, 10, 20, 20)}) {
    EXPECT_EQ(mCanvas.fillRect(bad, brush), 0);
  }
  EXPECT_EQ(mPixels, before);

  Region region(Rect(0, 2, 4, 4));
  mCanvas.select(&region);
  Rect all(0, 0, 4, 4);
  EXPECT_EQ(mCanvas.fillRect(all, brush), 1);
  EXPECT_EQ(at(3, 1), 0u);
  EXPECT_EQ(at(3, 2), 0xFF00FF00u);
}

TEST_F(FillTest, FrameRectDrawsTheInsideBorder) {
  bind(6, 5, 0);
  Brush brush;
  brush.set(0, 0xFFABCDEF, 0);
  // The border lies inside the rectangle: it spans x 1 to 4 and y 1 to 3, leaving a hole of two
  // pixels at (2, 2) and (3, 2).
  Rect rect(1, 1, 5, 4);
  EXPECT_EQ(mCanvas.frameRect(rect, brush), 1);
  const char* expected[] = {
      "......", ".XXXX.", ".X..X.", ".XXXX.", "......",
  };
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(at(x, y), expected[y][x] == 'X' ? 0xFFABCDEFu : 0u) << x << "," << y;
    }
  }
}

TEST_F(FillTest, FrameRectWithItsLeftColumnOutsideTheClipDrawsNothing) {
  bind(6, 5, 0);
  Brush brush;
  brush.set(0, 0xFFABCDEF, 0);
  // The clip starts at x 2 and the left edge of the frame is at x 1. Parts of the other three
  // edges are inside the clip, yet the expected result is 0 with no pixel written.
  Region region(Rect(2, 0, 6, 5));
  mCanvas.select(&region);
  Rect rect(1, 1, 5, 4);
  EXPECT_EQ(mCanvas.frameRect(rect, brush), 0);
  EXPECT_EQ(mPixels, std::vector<uint32_t>(30, 0));
}

using BitmapDrawTest = CanvasTest;

TEST_F(BitmapDrawTest, ClippedBitmapKeepsTheSourceOffset) {
  bind(4, 4, 0xFF000000);
  std::vector<int> src(9);
  // Each value is its index plus one, so a pixel found in the bitmap tells which source pixel (x,
  // y) it came from: y * 3 + x + 1.
  for (int i = 0; i < 9; ++i) src[i] = static_cast<int>(0xFF000000u | uint32_t(i + 1));
  src[4] = 0;  // fully transparent: leaves the destination
  EXPECT_EQ(mCanvas.drawBitmap(src.data(), -1, -1, 3, 3, false), 1);
  EXPECT_EQ(at(0, 0), 0xFF000000u);  // src (1, 1) is transparent
  EXPECT_EQ(at(1, 0), 0xFF000006u);  // src (2, 1)
  EXPECT_EQ(at(0, 1), 0xFF000008u);  // src (1, 2)
  EXPECT_EQ(at(1, 1), 0xFF000009u);  // src (2, 2)
  EXPECT_EQ(at(2, 0), 0xFF000000u);

  const auto before = mPixels;
  // A block off the bitmap or with a negative width counts as success with nothing to draw; only
  // the null source gives 0. drawImageResource differs, returning 0 when wholly outside.
  EXPECT_EQ(mCanvas.drawBitmap(src.data(), 10, 10, 3, 3, false), 1);
  EXPECT_EQ(mCanvas.drawBitmap(src.data(), 0, 0, -3, 3, false), 1);
  EXPECT_EQ(mCanvas.drawBitmap(nullptr, 0, 0, 3, 3, false), 0);
  EXPECT_EQ(mPixels, before);
}

// A resource file with one 3 x 2 image (id 1) whose pixel (0, 0) is transparent.
class ImageResourceTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    test::DeviceRootTest::SetUp();
    std::vector<uint32_t> pixels = {0x00FFFFFF, 0xFF000002, 0xFF000003,
                                    0xFF000004, 0xFF000005, 0xFF000006};
    const std::string file = test::resourceFile(3, 2, pixels, L"abc");
    writeFile("/system/zelio/apps/player.data", file);
    ASSERT_EQ(gSessionLocal.mResource.open("/system/zelio/apps/player.data"), 1);
    mPixels.assign(16, 0xFF0000FF);
    // The stock bitmap has to be set before renew, which takes the view rectangle from it; the
    // other order would clip to the previous bitmap's size.
    gSessionLocal.mStockGraphic.mBitmap.set(4, 4, 32, mPixels.data());
    mCanvas.renew(nullptr);
  }
  void TearDown() override {
    gSessionLocal.mResource.close();
    // Restored while mPixels still exists, so the shared bitmap never points at freed memory.
    gSessionLocal.mStockGraphic.mBitmap = mSavedStock;
    test::DeviceRootTest::TearDown();
  }

  Canvas mCanvas;
  std::vector<uint32_t> mPixels;
  // Initialised when the fixture is constructed, before SetUp replaces the stock bitmap.
  Bitmap mSavedStock = gSessionLocal.mStockGraphic.mBitmap;
};

TEST_F(ImageResourceTest, DrawsTheVisiblePartWithTheClippedSourceOffset) {
  EXPECT_EQ(mCanvas.drawImageResource(1, -1, 3, true), 1);
  // Only row 0 of the image is visible, columns 1 and 2 at x 0 and 1.
  EXPECT_EQ(mPixels[12], 0xFF000002u);
  EXPECT_EQ(mPixels[13], 0xFF000003u);
  EXPECT_EQ(mPixels[14], 0xFF0000FFu);
  // Index 8 is the pixel just above the image, and index 14 the one just right of its visible
  // part.
  EXPECT_EQ(mPixels[8], 0xFF0000FFu);
}

TEST_F(ImageResourceTest, AlphaChoosesOverOrCopy) {
  EXPECT_EQ(mCanvas.drawImageResource(1, 0, 0, true), 1);
  EXPECT_EQ(mPixels[0], 0xFF0000FFu);  // transparent pixel left the destination
  // Drawn over the earlier result, so pixel 0 changes only because the copy ignores the source
  // alpha.
  EXPECT_EQ(mCanvas.drawImageResource(1, 0, 0, false), 1);
  EXPECT_EQ(mPixels[0], 0x00FFFFFFu);  // copied as it is
  EXPECT_EQ(mPixels[5], 0xFF000005u);
}

TEST_F(ImageResourceTest, NothingDrawnForBadIdsOrWhollyOutside) {
  const auto before = mPixels;
  EXPECT_EQ(mCanvas.drawImageResource(0, 0, 0, true), 0);
  EXPECT_EQ(mCanvas.drawImageResource(-3, 0, 0, true), 0);
  EXPECT_EQ(mCanvas.drawImageResource(7, 0, 0, true), 0);
  // Both offsets sit exactly on the limit: x 4 is the first column past the bitmap, and an image
  // of 3 x 2 at (-3, -2) ends just before (0, 0).
  EXPECT_EQ(mCanvas.drawImageResource(1, 4, 0, true), 0);
  EXPECT_EQ(mCanvas.drawImageResource(1, -3, -2, false), 0);
  EXPECT_EQ(mPixels, before);
}

TEST_F(ImageResourceTest, TextureFromResourceTakesTheImage) {
  SurfaceTexture texture;
  // A refused id leaves the texture empty, so the later checks can only pass through the second
  // call.
  EXPECT_EQ(mCanvas.genTextureFromResource(texture, 0), 0);
  EXPECT_TRUE(texture.isEmpty());
  EXPECT_EQ(mCanvas.genTextureFromResource(texture, 1), 1);
  EXPECT_EQ(texture.getWidth(), 3);
  EXPECT_EQ(texture.getHeight(), 2);
  EXPECT_EQ(texture.getPixels()[5], 0xFF000006u);
}

}  // namespace
}  // namespace zelio
