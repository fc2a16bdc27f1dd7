/*
 * Decodes picture files, memory buffers and stored thumbnails into MSkBitmap and checks the size
 * and pixels that result, then checks the Environment helpers for digests, sizes and recovery.
 * Failure is handled in two ways: a failed decode empties the bitmap, while a failed thumbnail
 * load returns false and leaves the bitmap as it was. The fixture supplies a device root, so the
 * absolute device paths resolve to files the test has written.
 */
#include "player/library/BitmapFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Corpus.h"
#include "DeviceRootFixture.h"
#include "LogCapture.h"

namespace zelio {
namespace {

class BitmapFactoryTest : public test::DeviceRootTest {};

// The 300 x 200 source becomes 100 x 100, so the aspect ratio is not kept.
TEST_F(BitmapFactoryTest, DecodesAPictureFileStretchedToTheRequestedSize) {
  ASSERT_TRUE(corpus::makePicture(hostPath("/mnt/firstsd/a/cover.jpg"), 300, 200, "lime"));
  MSkBitmap bitmap;
  BitmapFactory::decodeFile(bitmap, "/mnt/firstsd/a/cover.jpg", 100, 100);
  ASSERT_EQ(bitmap.width, 100);
  ASSERT_EQ(bitmap.height, 100);
  const auto* px = reinterpret_cast<const uint8_t*>(bitmap.mBits);
  // JPEG is lossy, so red and green are checked against bounds instead of the exact 0 and 255 of
  // lime.
  EXPECT_LT(px[0], 40);   // R
  EXPECT_GT(px[1], 200);  // G
  EXPECT_EQ(px[3], 255);  // A
}

TEST_F(BitmapFactoryTest, NullPathAndUndecodableBytesEmptyTheBitmap) {
  MSkBitmap bitmap;
  const uint8_t dummy[16] = {1, 2, 3};
  // Filled again before each failing call, because the check for an empty bitmap would otherwise
  // pass on the result of the previous one. Two by two pixels of 4 bytes use all 16 bytes.
  bitmap.setPixels(dummy, 2, 2);
  test::LogCapture log;
  BitmapFactory::decodeFile(bitmap, "(null)", 100, 100);
  EXPECT_TRUE(bitmap.isEmpty());
  EXPECT_TRUE(log.contains("undecode"));

  bitmap.setPixels(dummy, 2, 2);
  writeFile("/mnt/firstsd/cover.jpg", "not a picture");
  BitmapFactory::decodeFile(bitmap, "/mnt/firstsd/cover.jpg", 100, 100);
  EXPECT_TRUE(bitmap.isEmpty());
  EXPECT_TRUE(log.contains("DecodeFile fail path=/mnt/firstsd/cover.jpg"));

  bitmap.setPixels(dummy, 2, 2);
  BitmapFactory::decodeBuffer(bitmap, dummy, sizeof dummy, 100, 100);
  EXPECT_TRUE(bitmap.isEmpty());
}

TEST_F(BitmapFactoryTest, ThumbnailFileRoundTripAndTruncatedFileLeavesBitmap) {
  makeDir("/data/.album_img");
  std::vector<uint8_t> pixels(4 * 4 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  MSkBitmap source;
  source.setPixels(pixels.data(), 4, 4);
  ASSERT_TRUE(source.saveToFile("/data/.album_img/T"));
  const std::string bytes = readFile("/data/.album_img/T");
  // Two 32-bit little-endian dimensions make 8 bytes, followed by 4 x 4 pixels of 4 bytes, which
  // make 64.
  ASSERT_EQ(bytes.size(), 8u + 64u);
  EXPECT_EQ(std::memcmp(bytes.data(), "\x04\0\0\0\x04\0\0\0", 8), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 8, pixels.data(), 64), 0);

  MSkBitmap same;
  ASSERT_TRUE(BitmapFactory::genBitmapFromFile(same, "/data/.album_img/T", 4, 4));
  EXPECT_EQ(std::memcmp(same.mBits, pixels.data(), 64), 0);
  MSkBitmap big;
  // A requested size that differs from the stored one rescales the thumbnail, each axis on its
  // own.
  ASSERT_TRUE(BitmapFactory::genBitmapFromFile(big, "/data/.album_img/T", 8, 2));
  EXPECT_EQ(big.width, 8);
  EXPECT_EQ(big.height, 2);

  // Forty bytes keep the header and 32 of the 64 pixel bytes, so the header promises more than the
  // file holds.
  writeFile("/data/.album_img/cut", bytes.substr(0, 40));
  // The explicit length is needed because the text starts with a zero byte, where a plain literal
  // would end.
  writeFile("/data/.album_img/zero", std::string("\0\0\0\0\x04\0\0\0", 8));
  for (const char* path :
       {"/data/.album_img/cut", "/data/.album_img/zero", "/data/.album_img/none"}) {
    EXPECT_FALSE(BitmapFactory::genBitmapFromFile(same, path, 4, 4)) << path;
    // The bitmap still has the width from the successful load above.
    EXPECT_EQ(same.width, 4);
  }
}

TEST_F(BitmapFactoryTest, SaveFailsCleanlyWhenTheFolderIsMissing) {
  const uint8_t px[4] = {1, 2, 3, 255};
  MSkBitmap bitmap;
  bitmap.setPixels(px, 1, 1);
  EXPECT_FALSE(bitmap.saveToFile("/data/.album_img/X"));
}

TEST(EnvironmentTest, Md5IsTheStandardDigestInUpperCaseHex) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {nullptr, "D41D8CD98F00B204E9800998ECF8427E"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
  };
  for (const Case& c : cases) {
    // 32 hex digits and the terminator.
    char out[33];
    Environment::MD5(c.text, out);
    EXPECT_STREQ(out, c.digest);
  }
  char a[33], b[33];
  Environment::MD5("/mnt/firstsd/A.mp3", a);
  Environment::MD5("/mnt/firstsd/a.mp3", b);
  EXPECT_STRNE(a, b);
}

TEST(EnvironmentTest, MemSizeText) {
  char text[32];
  // The argument counts KiB: 7864320 / 1048576 = 7.5.
  Environment::memSizeToStr(7864320, text);
  EXPECT_STREQ(text, "7.50G");
  Environment::memSizeToStr(0, text);
  EXPECT_STREQ(text, "0.00G");
}

TEST_F(BitmapFactoryTest, FileSizeAndSpace) {
  writeFile("/mnt/firstsd/f.bin", std::string(1234, 'x'));
  EXPECT_EQ(Environment::get_file_size("/mnt/firstsd/f.bin"), 1234);
  EXPECT_EQ(Environment::get_file_size("/mnt/firstsd/missing"), -1);
  EXPECT_EQ(Environment::get_file_size(nullptr), -1);
  uint32_t total = 0, avail = 0, free = 0;
  Environment::space_info("/mnt/firstsd", &total, &avail, &free);
  EXPECT_GT(total, 0u);
  EXPECT_GE(free, avail);
  Environment::space_info("/mnt/nothing-here", &total, &avail, &free);
  // The totals from the successful call are overwritten, so a stale value cannot pass for a
  // result.
  EXPECT_EQ(total, 0u);
}

TEST_F(BitmapFactoryTest, RecoveryWritesTheCommandAndRunsTheImagesReboot) {
  makeDir("/cache/recovery");
  // Stands in for the device's reboot program and records its arguments in the test root. It finds
  // that root through ZELIO_ROOT, which must be set before recovery runs.
  writeFile("/system/bin/reboot", "#!/bin/sh\necho \"$@\" > \"$ZELIO_ROOT/sim-reboot\"\n");
  ASSERT_EQ(chmod(hostPath("/system/bin/reboot").c_str(), 0755), 0);
  setenv("ZELIO_ROOT", root().c_str(), 1);
  Environment::recovery();
  EXPECT_EQ(readFile("/cache/recovery/command"), "--wipe_all");
  EXPECT_EQ(readFile("/sim-reboot"), "recovery\n");
  // The second command replaces the first in the file instead of being appended.
  Environment::install();
  EXPECT_EQ(readFile("/cache/recovery/command"), "--update_rkimage=/mnt/external_sd/update.img");
  // The environment belongs to the whole process and would otherwise carry over into later tests.
  unsetenv("ZELIO_ROOT");
}

TEST_F(BitmapFactoryTest, RecoveryWithoutTheFolderOnlyLogs) {
  test::LogCapture log;
  Environment::recovery();
  EXPECT_TRUE(log.contains("fopen error:/cache/recovery/command"));
}

}  // namespace
}  // namespace zelio
