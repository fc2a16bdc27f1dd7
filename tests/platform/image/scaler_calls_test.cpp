// What the decoder hands the scaler and how it reads the scaler's answer, seen by standing
// between the two: this program's own sws_scale records each call and forwards it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Corpus.h"
#include "DeviceRootFixture.h"
#include "image/ImageDecoder.h"
#include "image/ScaleBuffer.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

struct ScaleCall {
  uintptr_t src;
  uintptr_t dst;
};
std::vector<ScaleCall> gCalls;  // test thread only
bool gAnswerZero = false;       // answer 0 after converting, as FFmpeg 5.1's NEON paths do

}  // namespace

extern "C" int sws_scale(SwsContext* c, const uint8_t* const src[], const int srcStride[],
                         int srcSliceY, int srcSliceH, uint8_t* const dst[],
                         const int dstStride[]) {
  using Scale = int (*)(SwsContext*, const uint8_t* const[], const int[], int, int,
                        uint8_t* const[], const int[]);
  static const auto real = reinterpret_cast<Scale>(dlsym(RTLD_NEXT, "sws_scale"));
  gCalls.push_back({reinterpret_cast<uintptr_t>(src[0]), reinterpret_cast<uintptr_t>(dst[0])});
  const int height = real(c, src, srcStride, srcSliceY, srcSliceH, dst, dstStride);
  return gAnswerZero && height > 0 ? 0 : height;
}

namespace zelio::image {
namespace {

using test::TempDir;

bool aligned(uintptr_t address) { return address % kScaleAlignment == 0; }

class ScalerCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gAnswerZero = false;
  }
  void TearDown() override { gAnswerZero = false; }

  Pixels decode(const std::string& name, int width, int height) {
    const std::string path = dir.path() + "/" + name;
    EXPECT_TRUE(corpus::makePicture(path, width, height, "red")) << name;
    Pixels out;
    EXPECT_TRUE(decodeFile(path, out)) << name;
    return out;
  }

  TempDir dir;
};

// The scaler's SIMD stores carry alignment hints that fault on ARM for rows off such a
// boundary: the rows the decoder owns, written by a decode and read and written by a
// stretch, start on a 64-byte one whatever the picture's size.
TEST_F(ScalerCallsTest, TheDecodersOwnRowsStartOnTheScalersAlignment) {
  for (int width : {30, 400, 401}) {
    SCOPED_TRACE(width);
    gCalls.clear();
    const Pixels picture = decode("p" + std::to_string(width) + ".png", width, 300);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_TRUE(aligned(gCalls[0].dst));

    gCalls.clear();
    Pixels thumb;
    ASSERT_TRUE(stretch(picture, 97, 61, thumb));
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_TRUE(aligned(gCalls[0].src));
    EXPECT_TRUE(aligned(gCalls[0].dst));
  }
}

// A scaler that answers 0 for a conversion it finished (FFmpeg 5.1's NEON unscaled paths
// for widths that are multiples of 16, a 400 x 300 picture among them) still gives the
// picture; only a negative answer is a failure.
TEST_F(ScalerCallsTest, AZeroHeightAnswerAfterAConversionStillGivesThePicture) {
  gAnswerZero = true;
  for (const char* name : {"cover.png", "cover.jpg"}) {
    const Pixels picture = decode(name, 400, 300);
    ASSERT_EQ(picture.width, 400) << name;
    ASSERT_EQ(picture.height, 300) << name;
    const uint8_t* centre = &picture.rgba[(150 * 400 + 200) * 4];
    EXPECT_GT(centre[0], 200) << name;
    EXPECT_LT(centre[1], 40) << name;
    Pixels thumb;
    ASSERT_TRUE(stretch(picture, 100, 100, thumb)) << name;
    EXPECT_GT(thumb.rgba[(50 * 100 + 50) * 4], 200) << name;
  }
}

}  // namespace
}  // namespace zelio::image
