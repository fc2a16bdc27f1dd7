/*
 * Checks that pictures are recognised by their bytes, decoded to RGBA and stretched to a given
 * size. Most cases write a picture into a temporary folder, pass the file or its bytes to the
 * decoder and compare the size and a few sampled pixels of the result. Stretching is also run on
 * raw pixels in a guarded buffer, where a read past the end crashes the test. The last cases feed
 * input that must be refused, and check that the output stays as it was and that a huge file costs
 * little time. No state passes from one case to the next.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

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
  // sniff gets the bytes without the file name, so the format has to come from the content.
  EXPECT_EQ(sniff(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), GetParam().format);

  Pixels fromFile;
  ASSERT_TRUE(decodeFile(path, fromFile));
  Pixels fromBuffer;
  ASSERT_TRUE(
      decodeMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), fromBuffer));
  // Both ways of decoding must give the same size and colour, so one set of checks serves them.
  for (const Pixels* p : {&fromFile, &fromBuffer}) {
    ASSERT_EQ(p->width, 30);
    ASSERT_EQ(p->height, 20);
    ASSERT_EQ(p->rgba.size(), 30u * 20u * 4u);
    // Row 10, column 15 of a picture 30 wide: (10 x 30 + 15) x 4 = byte 1260 of 2400.
    const uint8_t* centre = &p->rgba[(10 * 30 + 15) * 4];
    // The limits are loose because JPEG is lossy and need not give back the exact colour. Alpha
    // has to be exactly 255.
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
  // Both decoded sides must stay at least twice the shown ones. For big.jpg that is 200: a quarter
  // gives 400 x 300, while an eighth gives 200 x 150 and is too low. wide.jpg stays whole because
  // half its height is 150, and cover.jpg because half of 1000 is below 960.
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
    // The centre is computed from the decoded size, not the original one. For 400 x 300 it is (150
    // x 400 + 200) x 4 = byte 240800.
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
  // 300 x 200 becomes 100 x 100, so the width shrinks to a third and the height to a half.
  ASSERT_TRUE(stretch(source, 100, 100, thumb));
  EXPECT_EQ(thumb.width, 100);
  EXPECT_EQ(thumb.height, 100);
  EXPECT_GT(thumb.rgba[2], 200);  // blue reaches the very corner: no letterbox
  // A target side of 0 is refused.
  EXPECT_FALSE(stretch(source, 0, 100, thumb));
}

// `size` bytes that end exactly where an inaccessible page begins, so a read past the end
// faults at once instead of going unnoticed in the heap's slack.
class GuardedBuffer {
 public:
  // The size is rounded up to whole pages and one more page is added as the guard. With 4096-byte
  // pages, 4 bytes need one page plus the guard, and the data starts at offset 4092.
  explicit GuardedBuffer(size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = (size + page - 1) / page;
    mLength = (pages + 1) * page;
    void* map = mmap(nullptr, mLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // On failure the constructor returns with mData still null, which the test checks before it
    // uses the buffer.
    if (map == MAP_FAILED) return;
    mMap = static_cast<uint8_t*>(map);
    // mMap is already set here, so the destructor still releases the mapping if the guard cannot
    // be set.
    if (mprotect(mMap + pages * page, page, PROT_NONE) != 0) return;
    mData = mMap + pages * page - size;
  }
  ~GuardedBuffer() {
    // munmap needs the start and length of the whole mapping, guard page included, not the address
    // handed out by data().
    if (mMap != nullptr) munmap(mMap, mLength);
  }
  // A copy would unmap the same pages a second time.
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  uint8_t* data() const { return mData; }

 private:
  uint8_t* mMap = nullptr;
  // Points into the mapping and owns nothing. It stays null until the guard page is in place.
  uint8_t* mData = nullptr;
  size_t mLength = 0;
};

// The caller's pixels are exactly width x height x 4 bytes (a thumbnail file's body, a
// decoded BMP): stretching reads none past their end, whatever the width.
TEST(ImageDecoderTest, StretchReadsNothingPastTheSourcePixels) {
  // Widths 1 to 33 fall on and around 4, 8, 16 and 32, so a row loop that reads in blocks of those
  // sizes would run into the guard page.
  for (int srcW = 1; srcW <= 33; ++srcW) {
    for (int srcH : {1, 4, 7}) {
      SCOPED_TRACE(testing::Message() << srcW << " x " << srcH);
      const size_t size = static_cast<size_t>(srcW) * srcH * 4;
      GuardedBuffer source(size);
      ASSERT_NE(source.data(), nullptr);
      // Only red and alpha are written; fresh anonymous memory is zero, so green and blue are 0
      // already.
      for (size_t i = 0; i < size; i += 4) {
        source.data()[i] = 0xFF;  // opaque red
        source.data()[i + 3] = 0xFF;
      }
      Pixels out;
      ASSERT_TRUE(stretch(source.data(), srcW, srcH, 100, 100, out));
      ASSERT_EQ(out.rgba.size(), 100u * 100u * 4u);
      EXPECT_EQ(out.rgba[(50 * 100 + 50) * 4], 0xFF);
      // The green byte of the very last pixel must be 0, so the colour holds up to the far corner.
      EXPECT_EQ(out.rgba[(99 * 100 + 99) * 4 + 1], 0);
      // The same output is used again for a smaller, uneven size. The pixel checked next is row 2,
      // column 1 of a picture 3 wide, at byte 28 of 60.
      ASSERT_TRUE(stretch(source.data(), srcW, srcH, 3, 5, out));
      EXPECT_EQ(out.rgba[(2 * 3 + 1) * 4], 0xFF);
    }
  }
}

TEST(ImageDecoderTest, RejectsWhatIsNotAPicture) {
  TempDir dir;
  // The name promises a JPEG, but the content is plain text.
  const std::string text = dir.path() + "/cover.jpg";
  corpus::writeFile(text, "this is not a picture at all");
  const std::string empty = dir.path() + "/empty.png";
  corpus::writeFile(empty, "");
  const std::string good = dir.path() + "/good.png";
  ASSERT_TRUE(corpus::makePicture(good, 64, 64));
  const std::string truncated = dir.path() + "/cut.png";
  // In a PNG the signature takes 8 bytes and the header chunk 25, so 40 bytes keep the picture's
  // size intact and cut off its pixel data.
  corpus::writeFile(truncated, corpus::readFile(good).substr(0, 40));

  Pixels out;
  // A marker value: the refused calls below must leave it in place.
  out.width = 7;
  // The last two paths are a file that does not exist and the folder itself.
  for (const std::string& path :
       {text, empty, truncated, dir.path() + "/missing.jpg", dir.path()}) {
    EXPECT_FALSE(decodeFile(path, out)) << path;
  }
  EXPECT_EQ(out.width, 7);  // untouched
  EXPECT_FALSE(decodeMemory(nullptr, 0, out));
  // The bytes begin like a JPEG but no picture follows, so recognising the format is not enough to
  // succeed.
  const uint8_t jpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0};
  EXPECT_FALSE(decodeMemory(jpegStart, sizeof jpegStart, out));
}

TEST(ImageDecoderTest, AHugeSparseFileIsRejectedWithoutReadingIt) {
  TempDir dir;
  const std::string zeros = dir.path() + "/big.jpg";
  // 8 GiB; the LL suffix is needed because the shift would overflow an int. The file is sparse, so
  // it takes up hardly any disk space.
  ASSERT_TRUE(corpus::makeSparse(zeros, 8LL << 30));
  const std::string header = dir.path() + "/big2.jpg";
  ASSERT_TRUE(corpus::makeSparse(header, 8LL << 30));
  {
    // "r+b" writes into the existing file without cutting it, so it keeps its 8 GiB and now starts
    // with the JPEG bytes. It is closed before the decoder opens it.
    FILE* f = fopen(header.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    fwrite("\xFF\xD8\xFF\xE0", 1, 4, f);
    fclose(f);
  }
  const auto start = std::chrono::steady_clock::now();
  Pixels out;
  EXPECT_FALSE(decodeFile(zeros, out));
  EXPECT_FALSE(decodeFile(header, out));
  // One limit covers both files. Reading 16 GiB would normally take far longer than five seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace zelio::image
