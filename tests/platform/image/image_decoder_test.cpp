#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Corpus.h"
#include "DeviceRootFixture.h"
#include "image/ImageDecoder.h"

namespace zelio::image {
namespace {

using test::TempDir;

struct FormatCase {
  const char* extension;
  Format format;
};

class ImageFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Every supported format decodes to opaque RGBA of the picture's size and colour.
TEST_P(ImageFormatTest, DecodesFileAndBufferToOpaqueRgba) {
  TempDir dir;
  const std::string path = dir.path() + "/p." + GetParam().extension;
  ASSERT_TRUE(corpus::makePicture(path, 30, 20, "red"));
  const std::string bytes = corpus::readFile(path);
  EXPECT_EQ(sniff(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), GetParam().format);

  Pixels fromFile;
  ASSERT_TRUE(decodeFile(path, fromFile));
  Pixels fromBuffer;
  ASSERT_TRUE(
      decodeMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), fromBuffer));
  for (const Pixels* p : {&fromFile, &fromBuffer}) {
    ASSERT_EQ(p->width, 30);
    ASSERT_EQ(p->height, 20);
    ASSERT_EQ(p->rgba.size(), 30u * 20u * 4u);
    const uint8_t* centre = &p->rgba[(10 * 30 + 15) * 4];
    EXPECT_GT(centre[0], 200);  // red
    EXPECT_LT(centre[1], 40);
    EXPECT_LT(centre[2], 40);
    EXPECT_EQ(centre[3], 255);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFormatTest,
                         ::testing::Values(FormatCase{"jpg", Format::Jpeg},
                                           FormatCase{"png", Format::Png},
                                           FormatCase{"gif", Format::Gif},
                                           FormatCase{"bmp", Format::Bmp},
                                           FormatCase{"tiff", Format::Tiff}));

// A JPEG far larger than it will be shown decodes at the largest reduced scale that keeps
// twice the shown size; smaller ones, and other formats, decode at full size.
TEST(ImageDecoderTest, LargeJpegDecodesAtAReducedScaleForASmallPicture) {
  TempDir dir;
  struct Case {
    const char* name;
    int width, height, showW, showH, decodedW, decodedH;
  };
  const Case cases[] = {{"big.jpg", 1600, 1200, 100, 100, 400, 300},
                        {"mid.jpg", 600, 600, 100, 100, 300, 300},
                        {"wide.jpg", 1600, 300, 100, 100, 1600, 300},
                        {"near.jpg", 300, 200, 100, 100, 300, 200},
                        {"cover.jpg", 1000, 1000, 480, 480, 1000, 1000},
                        {"big.png", 1600, 1200, 100, 100, 1600, 1200}};
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/" + c.name;
    ASSERT_TRUE(corpus::makePicture(path, c.width, c.height, "green")) << c.name;
    const std::string bytes = corpus::readFile(path);
    Pixels out;
    ASSERT_TRUE(decodeMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out,
                             c.showW, c.showH))
        << c.name;
    EXPECT_EQ(out.width, c.decodedW) << c.name;
    EXPECT_EQ(out.height, c.decodedH) << c.name;
    const uint8_t* centre = &out.rgba[(static_cast<size_t>(out.height / 2) * out.width +
                                       static_cast<size_t>(out.width / 2)) *
                                      4];
    EXPECT_LT(centre[0], 40) << c.name;  // green (0, 128, 0)
    EXPECT_GT(centre[1], 100) << c.name;
    EXPECT_LT(centre[2], 40) << c.name;
  }
}

TEST(ImageDecoderTest, StretchesToTheExactSizeWithoutKeepingTheAspectRatio) {
  TempDir dir;
  const std::string path = dir.path() + "/wide.png";
  ASSERT_TRUE(corpus::makePicture(path, 300, 200, "blue"));
  Pixels source;
  ASSERT_TRUE(decodeFile(path, source));
  Pixels thumb;
  ASSERT_TRUE(stretch(source, 100, 100, thumb));
  EXPECT_EQ(thumb.width, 100);
  EXPECT_EQ(thumb.height, 100);
  EXPECT_GT(thumb.rgba[2], 200);  // blue reaches the very corner: no letterbox
  EXPECT_FALSE(stretch(source, 0, 100, thumb));
}

TEST(ImageDecoderTest, RejectsWhatIsNotAPicture) {
  TempDir dir;
  const std::string text = dir.path() + "/cover.jpg";
  corpus::writeFile(text, "this is not a picture at all");
  const std::string empty = dir.path() + "/empty.png";
  corpus::writeFile(empty, "");
  const std::string good = dir.path() + "/good.png";
  ASSERT_TRUE(corpus::makePicture(good, 64, 64));
  const std::string truncated = dir.path() + "/cut.png";
  corpus::writeFile(truncated, corpus::readFile(good).substr(0, 40));

  Pixels out;
  out.width = 7;
  for (const std::string& path :
       {text, empty, truncated, dir.path() + "/missing.jpg", dir.path()}) {
    EXPECT_FALSE(decodeFile(path, out)) << path;
  }
  EXPECT_EQ(out.width, 7);  // untouched
  EXPECT_FALSE(decodeMemory(nullptr, 0, out));
  const uint8_t jpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0};
  EXPECT_FALSE(decodeMemory(jpegStart, sizeof jpegStart, out));
}

TEST(ImageDecoderTest, AHugeSparseFileIsRejectedWithoutReadingIt) {
  TempDir dir;
  const std::string zeros = dir.path() + "/big.jpg";
  ASSERT_TRUE(corpus::makeSparse(zeros, 8LL << 30));
  const std::string header = dir.path() + "/big2.jpg";
  ASSERT_TRUE(corpus::makeSparse(header, 8LL << 30));
  {
    FILE* f = fopen(header.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    fwrite("\xFF\xD8\xFF\xE0", 1, 4, f);
    fclose(f);
  }
  const auto start = std::chrono::steady_clock::now();
  Pixels out;
  EXPECT_FALSE(decodeFile(zeros, out));
  EXPECT_FALSE(decodeFile(header, out));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace zelio::image
